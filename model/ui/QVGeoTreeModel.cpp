/*
 * Presents a TGeoTree to Qt views as three levels: one root, its layer nodes, and each layer's
 * object nodes. Every index carries its level and layer in its internalId, so parent() is found
 * without storing nodes. Object rows are copied per layer only when a view fetches that layer. The
 * model listens to the tree's events to keep those copies in step. Removals only mark a row dead
 * and post a queued Flush, which sweeps all dead rows at once. Additions made while the tree is
 * updating wait in Pending until that flush. During a sweep the gap fields hide rows already taken
 * out, so row counts match each signal.
 */
#include "QVGeoTreeModel.h"

#include "QVCmp.h"

#include "QVLanguage.h"

#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <exception>
#include <functional>

namespace {

// internalId of an index: 0 the root, 1 + L layer L's node, ObjectIdBase + L an object under
// layer L.
constexpr quintptr RootId = 0;
// A layer is a uint8_t, so layer ids run from 1 to 256. Objects therefore start at 257, and Level
// can split the two ranges with one comparison.
constexpr quintptr LayerIdBase = 1;
constexpr quintptr ObjectIdBase = 257;

// Icons are square, in pixels.
constexpr int ImageSize = 16;

// Gives each drawing a transparent 16x16 pixmap with antialiasing and the default ink pen, and no
// fill. Draw may change the pen and brush. The painter is ended before the pixmap is wrapped.
QIcon Drawn(const std::function<void(QPainter&)>& Draw)
{
    QPixmap pixmap(ImageSize, ImageSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 110), 1.4));
    p.setBrush(Qt::NoBrush);
    Draw(p);
    p.end();
    return QIcon(pixmap);
}

// data() picks images by their position in this list, so the order below must stay as numbered.
QList<QIcon> DrawImages()
{
    const QColor paper(250, 250, 245), ink(40, 60, 110), mark(200, 60, 40);
    QList<QIcon> images;
    // 0 the drawing: a sheet with a folded corner.
    images << Drawn([&](QPainter& p) {
        p.setBrush(paper);
        p.drawPolygon(QPolygonF({{3, 1.5}, {10, 1.5}, {13, 4.5}, {13, 14.5}, {3, 14.5}}));
        p.drawPolyline(QPolygonF({{10, 1.5}, {10, 4.5}, {13, 4.5}}));
    });
    // 1 a layer: two sheets lying one over the other.
    images << Drawn([&](QPainter& p) {
        p.setBrush(QColor(170, 200, 235));
        p.drawPolygon(QPolygonF({{1.5, 10}, {8, 7}, {14.5, 10}, {8, 13}}));
        p.setBrush(QColor(215, 230, 250));
        p.drawPolygon(QPolygonF({{1.5, 6}, {8, 3}, {14.5, 6}, {8, 9}}));
    });
    // 2 a point.
    images << Drawn([&](QPainter& p) {
        p.drawLine(QPointF(8, 2), QPointF(8, 14));
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        p.setBrush(mark);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(8, 8), 2.6, 2.6);
    });
    // 3 a line with its ends.
    images << Drawn([&](QPainter& p) {
        p.drawLine(QPointF(3, 13), QPointF(13, 3));
        p.setBrush(mark);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(3, 13), 1.8, 1.8);
        p.drawEllipse(QPointF(13, 3), 1.8, 1.8);
    });
    // 4 a rectangle.
    images << Drawn([](QPainter& p) { p.drawRect(QRectF(2.5, 4.5, 11, 7)); });
    // 5 an arc.
    images << Drawn([](QPainter& p) { p.drawArc(QRectF(2.5, 4.5, 11, 11), 0, 180 * 16); });
    // 6 a circle.
    images << Drawn([](QPainter& p) { p.drawEllipse(QRectF(2.5, 2.5, 11, 11)); });
    // 7 a curve: an ellipse.
    images << Drawn([](QPainter& p) { p.drawEllipse(QRectF(1.5, 4.5, 13, 7)); });
    // 8 a polyline.
    images << Drawn([](QPainter& p) { p.drawPolyline(QPolygonF({{1.5, 12}, {5, 4}, {9, 11}, {14.5, 3}})); });
    // 9 a spline.
    images << Drawn([](QPainter& p) {
        QPainterPath path(QPointF(1.5, 12));
        path.cubicTo(QPointF(4, 0), QPointF(11, 16), QPointF(14.5, 4));
        p.drawPath(path);
    });
    // 10 an image: a framed picture of a hill.
    images << Drawn([&](QPainter& p) {
        p.setBrush(paper);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.setBrush(QColor(90, 150, 90));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({{2, 13}, {7, 6}, {10, 10}, {12, 8}, {14, 13}}));
        p.setBrush(QColor(230, 180, 40));
        p.drawEllipse(QPointF(11.5, 5), 1.5, 1.5);
    });
    // 11 a container: a dashed box.
    images << Drawn([&](QPainter& p) {
        p.setPen(QPen(ink, 1.2, Qt::DashLine));
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
    });
    // 12 a block: a box with a smaller one inside.
    images << Drawn([&](QPainter& p) {
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(QColor(170, 200, 235));
        p.drawRect(QRectF(5, 5, 6, 6));
    });
    // 13 a text: an A in strokes, as the stroke fonts draw it.
    images << Drawn([](QPainter& p) {
        p.drawPolyline(QPolygonF({{3, 14}, {8, 2}, {13, 14}}));
        p.drawLine(QPointF(5, 10), QPointF(11, 10));
    });
    // 14 an STL surface: a triangle mesh.
    images << Drawn([&](QPainter& p) {
        p.setBrush(QColor(215, 230, 250));
        p.drawPolygon(QPolygonF({{1.5, 14}, {8, 2}, {14.5, 14}}));
        p.drawLine(QPointF(4.75, 8), QPointF(11.25, 8));
        p.drawLine(QPointF(4.75, 8), QPointF(8, 14));
        p.drawLine(QPointF(11.25, 8), QPointF(8, 14));
    });
    // 15 a hidden layer: the layer's sheets outlined only.
    images << Drawn([&](QPainter& p) {
        p.setPen(QPen(QColor(150, 160, 175), 1.0, Qt::DotLine));
        p.drawPolygon(QPolygonF({{1.5, 10}, {8, 7}, {14.5, 10}, {8, 13}}));
        p.drawPolygon(QPolygonF({{1.5, 6}, {8, 3}, {14.5, 6}, {8, 9}}));
    });
    return images;
}

// Comparator for lower_bound over a layer's rows. It relies on the rows being kept in ascending
// Handle order.
bool ByHandle(const TGeoObjectNode& Node, TTreeItemHandle Handle)
{
    return Node.Handle < Handle;
}

} // namespace

const QList<QIcon>& GeoTreeImages()
{
    // Drawn once, on the first call. QPixmap needs the GUI application to exist by then.
    static const QList<QIcon> images = DrawImages();
    return images;
}

TGeoTreeModel::TGeoTreeModel(TGeoTree& Tree, QObject* Parent) : QAbstractItemModel(Parent), Tree(Tree)
{
    // The model receives the tree's events from here on. The destructor unregisters it so the tree
    // never calls a freed model.
    Tree.SetListener(this);
}

TGeoTreeModel::~TGeoTreeModel()
{
    Tree.SetListener(nullptr);
}

// ---- structure

QModelIndex TGeoTreeModel::RootIndex() const
{
    // The root is the only top-level row and exists only while the tree has one.
    return Tree.HasRoot() ? createIndex(0, 0, RootId) : QModelIndex();
}

QModelIndex TGeoTreeModel::LayerIndex(uint8_t Layer) const
{
    // A negative position means the layer has no node in the tree, so there is no index.
    const int32_t position = Tree.LayerPosition(Layer);
    return position < 0 ? QModelIndex() : createIndex(position, 0, LayerIdBase + Layer);
}

// Reads the level from the id alone: invalid gives -1, 0 the root, ids below 257 layers, the rest
// objects. For example, id 3 is layer 2's node, and id 259 is an object under layer 2.
int TGeoTreeModel::Level(const QModelIndex& Index)
{
    if (!Index.isValid())
        return -1;
    const quintptr id = Index.internalId();
    return id == RootId ? 0 : id < ObjectIdBase ? 1 : 2;
}

// Meaningful only for levels 1 and 2; ids 3 and 259 both give layer 2.
uint8_t TGeoTreeModel::LayerOf(const QModelIndex& Index) const
{
    const quintptr id = Index.internalId();
    return static_cast<uint8_t>(id >= ObjectIdBase ? id - ObjectIdBase : id - LayerIdBase);
}

// While a layer is being flushed, rows already swept out are left out of the count. For example,
// 10 stored rows with the gap [4, 7) count as 7.
int TGeoTreeModel::LayerRowCount(uint8_t Layer) const
{
    const TLayerRows& l = Layers[Layer];
    size_t n = l.Rows.size();
    if (GapLayer == Layer)
        n -= GapEnd - GapBegin;
    return static_cast<int>(n);
}

// Maps a view row to its stored position by stepping over the gap. With the gap [4, 7), row 5
// reads position 8.
const TGeoObjectNode& TGeoTreeModel::Row(uint8_t Layer, size_t R) const
{
    const TLayerRows& l = Layers[Layer];
    if (GapLayer == Layer && R >= GapBegin)
        R += GapEnd - GapBegin;
    return l.Rows[R];
}

// Only column 0 exists. An object index keeps its layer in the id and its position in the row.
QModelIndex TGeoTreeModel::index(int R, int Column, const QModelIndex& Parent) const
{
    if (R < 0 || Column != 0)
        return {};
    switch (Level(Parent)) {
    case -1:
        return R == 0 && Tree.HasRoot() ? createIndex(0, 0, RootId) : QModelIndex();
    case 0:
        return R < Tree.LayerNodeCount() ? createIndex(R, 0, LayerIdBase + Tree.LayerAt(R)) : QModelIndex();
    case 1: {
        const uint8_t layer = LayerOf(Parent);
        return R < LayerRowCount(layer) ? createIndex(R, 0, ObjectIdBase + layer) : QModelIndex();
    }
    default:
        return {};
    }
}

// An object's parent is found from the layer in its id; a layer's parent is the root.
QModelIndex TGeoTreeModel::parent(const QModelIndex& Child) const
{
    switch (Level(Child)) {
    case 1:
        return RootIndex();
    case 2:
        return LayerIndex(LayerOf(Child));
    default:
        return {};
    }
}

// Only column 0 has children.
int TGeoTreeModel::rowCount(const QModelIndex& Parent) const
{
    if (Parent.column() > 0)
        return 0;
    switch (Level(Parent)) {
    case -1:
        return Tree.HasRoot() ? 1 : 0;
    case 0:
        return Tree.LayerNodeCount();
    case 1:
        return LayerRowCount(LayerOf(Parent));
    default:
        return 0;
    }
}

int TGeoTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

// An unread layer asks the tree for its count, so the expander shows without the rows being
// copied.
bool TGeoTreeModel::hasChildren(const QModelIndex& Parent) const
{
    if (Level(Parent) == 1) {
        const uint8_t layer = LayerOf(Parent);
        return Layers[layer].Fetched ? LayerRowCount(layer) > 0 : Tree.ObjectNodeCount(layer) > 0;
    }
    return rowCount(Parent) > 0;
}

bool TGeoTreeModel::canFetchMore(const QModelIndex& Parent) const
{
    if (Level(Parent) != 1)
        return false;
    const uint8_t layer = LayerOf(Parent);
    return !Layers[layer].Fetched && Tree.ObjectNodeCount(layer) > 0;
}

// Copies all object nodes of the layer at once.
void TGeoTreeModel::fetchMore(const QModelIndex& Parent)
{
    if (!canFetchMore(Parent))
        return;
    const uint8_t layer = LayerOf(Parent);
    std::vector<TGeoObjectNode> nodes;
    try {
        nodes = Tree.ObjectNodes(layer);
    } catch (const std::exception&) {
        // The drawing is being walked by an operation: the layer is read on the next request.
        return;
    }
    TLayerRows& l = Layers[layer];
    // With no nodes there is nothing to insert, since a range from 0 to -1 is not valid. The layer
    // is only marked read.
    if (nodes.empty()) {
        l.Fetched = true;
        return;
    }
    beginInsertRows(Parent, 0, static_cast<int>(nodes.size()) - 1);
    l.Rows = std::move(nodes);
    l.Fetched = true;
    endInsertRows();
}

QVariant TGeoTreeModel::data(const QModelIndex& Index, int Role) const
{
    // Per level: display text, icon and level for all three; the layer number + 1 or the object's
    // ID as node data for layers and objects.
    const int level = Level(Index);
    if (level < 0)
        return {};
    if (level == 0) {
        switch (Role) {
        case Qt::DisplayRole:
            return QString::fromStdString(GetLangMain("twGeo00"));
        case Qt::DecorationRole:
            return GeoTreeImages().at(GeoImageRoot);
        case NodeLevelRole:
            return 0;
        default:
            return {};
        }
    }
    if (level == 1) {
        const uint8_t layer = LayerOf(Index);
        switch (Role) {
        case Qt::DisplayRole:
            // The caption is looked up by the node's position under the root, not by its layer
            // number.
            return QString::fromStdString(Tree.LayerCaption(Index.row()));
        case Qt::DecorationRole: {
            const TQV_01Cmp* drawing = Tree.Drawing();
            // Without a drawing, a layer counts as shown.
            const bool hidden = drawing && !drawing->Layers.GetLayer(layer).Visible;
            return GeoTreeImages().at(hidden ? GeoImageLayerHidden : GeoImageLayer);
        }
        case NodeDataRole:
            return layer + 1;
        case NodeLevelRole:
            return 1;
        default:
            return {};
        }
    }
    const TGraphicObject* obj = ObjectAt(Index);
    // A dead row waiting for its flush shows nothing.
    if (!obj)
        return {};
    switch (Role) {
    case Qt::DisplayRole:
        return QString::fromStdString(GeoNodeCaption(*obj));
    case Qt::DecorationRole: {
        const TGeoNodeStyle* style = GeoNodeStyle(*obj);
        return style ? GeoTreeImages().at(style->Image) : QVariant();
    }
    case NodeDataRole:
        return obj->ID;
    case NodeLevelRole:
        return 2;
    default:
        return {};
    }
}

// Null for anything but an object row, for a row past the visible count, or for a dead row.
TGraphicObject* TGeoTreeModel::ObjectAt(const QModelIndex& Index) const
{
    if (Level(Index) != 2)
        return nullptr;
    const uint8_t layer = LayerOf(Index);
    if (Index.row() >= LayerRowCount(layer))
        return nullptr;
    return Row(layer, static_cast<size_t>(Index.row())).Obj;
}

// Returns the object's row, first reading its layer if needed. The handle must be live in the
// tree.
QModelIndex TGeoTreeModel::IndexOf(const TGraphicObject& Obj)
{
    const TTreeItemHandle handle = Obj.TreeNode;
    if (!Tree.IsLive(handle))
        return {};
    const uint8_t layer = HandleLayer(handle);
    const QModelIndex layerIndex = LayerIndex(layer);
    if (!layerIndex.isValid())
        return {};
    fetchMore(layerIndex);
    // Outside an update, flushing first drops dead rows and appends pending ones, so the position
    // found below is the one the views have.
    if (!Tree.Updating())
        Flush();
    const std::vector<TGeoObjectNode>& rows = Layers[layer].Rows;
    const auto it = std::lower_bound(rows.begin(), rows.end(), handle, ByHandle);
    // A missing handle, or a row whose object is not Obj, gives an invalid index.
    if (it == rows.end() || it->Handle != handle || it->Obj != &Obj)
        return {};
    return createIndex(static_cast<int>(it - rows.begin()), 0, ObjectIdBase + layer);
}

// ---- the tree's events

void TGeoTreeModel::BeginAddRoot()
{
    beginInsertRows({}, 0, 0);
}

void TGeoTreeModel::EndAddRoot()
{
    endInsertRows();
}

void TGeoTreeModel::BeginAddLayer(int32_t Position)
{
    // The new layer node goes in at Position under the root.
    beginInsertRows(RootIndex(), Position, Position);
}

void TGeoTreeModel::EndAddLayer()
{
    endInsertRows();
}

// Only the icons of the layer rows are refreshed, because a layer's visibility picks its icon.
void TGeoTreeModel::LayersShownChanged()
{
    const QModelIndex root = RootIndex();
    const int rows = rowCount(root);
    if (rows > 0)
        emit dataChanged(index(0, 0, root), index(rows - 1, 0, root), {Qt::DecorationRole});
}

void TGeoTreeModel::LayerCaptionChanged(int32_t Position)
{
    const QModelIndex i = index(Position, 0, RootIndex());
    emit dataChanged(i, i, {Qt::DisplayRole});
}

// Routes a new object node three ways: an unread layer only announces its first child, an update
// defers it to Pending, and otherwise it is appended as the layer's last visible row.
void TGeoTreeModel::ObjectNodeAdded(TGraphicObject& Obj)
{
    const uint8_t layer = HandleLayer(Obj.TreeNode);
    TLayerRows& l = Layers[layer];
    if (!l.Fetched) {
        // Nothing to show until the layer is read; only whether it has children changes.
        if (Tree.ObjectNodeCount(layer) == 1)
            ChildrenAppeared();
        return;
    }
    if (Tree.Updating()) {
        l.Pending.push_back({Obj.TreeNode, &Obj});
        return;
    }
    const int at = LayerRowCount(layer);
    beginInsertRows(LayerIndex(layer), at, at);
    l.Rows.push_back({Obj.TreeNode, &Obj});
    endInsertRows();
}

// An unread layer only announces losing its last child. Otherwise the node's object is cleared in
// Rows or in Pending. Only a row in Rows records the lowest dead position and posts a flush; a
// cleared Pending entry is dropped by ShowPending.
void TGeoTreeModel::ObjectNodeRemoved(TTreeItemHandle Handle)
{
    const uint8_t layer = HandleLayer(Handle);
    TLayerRows& l = Layers[layer];
    if (!l.Fetched) {
        if (Tree.ObjectNodeCount(layer) == 0)
            ChildrenAppeared();
        return;
    }
    // The row stays, without its object, until the next flush takes out all such rows at once.
    for (std::vector<TGeoObjectNode>* rows : {&l.Rows, &l.Pending}) {
        const auto it = std::lower_bound(rows->begin(), rows->end(), Handle, ByHandle);
        if (it == rows->end() || it->Handle != Handle)
            continue;
        it->Obj = nullptr;
        if (rows == &l.Rows) {
            l.FirstDead = std::min(l.FirstDead, static_cast<size_t>(it - rows->begin()));
            PostFlush();
        }
        return;
    }
}

// Starts the reset of the whole model; every index is invalid until EndClear.
void TGeoTreeModel::BeginClear()
{
    beginResetModel();
}

void TGeoTreeModel::EndClear()
{
    // Every layer goes back to unread with no rows, within the reset, so no view reads a stale
    // row.
    for (TLayerRows& l : Layers)
        l = TLayerRows();
    endResetModel();
}

// Used when a layer's having children changes while its rows are unread.
void TGeoTreeModel::ChildrenAppeared()
{
    // The views lay the layer out again and ask hasChildren anew; no index changes.
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

// At most one flush is queued at a time, and none is posted during a tree update. Many removals in
// one event are then swept together from the event loop.
void TGeoTreeModel::PostFlush()
{
    if (Tree.Updating() || FlushPosted)
        return;
    FlushPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { Flush(); }, Qt::QueuedConnection);
}

// ---- flushing

void TGeoTreeModel::Flush()
{
    // Cleared first, so a removal during or after this flush can post another one.
    FlushPosted = false;
    // For each layer, dead rows are swept before pending rows are appended, so the new rows get
    // final positions.
    for (int layer = 0; layer < static_cast<int>(Layers.size()); ++layer) {
        FlushLayer(static_cast<uint8_t>(layer));
        ShowPending(static_cast<uint8_t>(layer));
    }
}

// For example, rows [A, x, B, y, y] with x and y dead and FirstDead 1. First rows 3 to 4 are
// announced and i becomes 3. Then B moves to position 4 with the gap [2, 4). Next row 1 is
// announced and the gap becomes [1, 4). Finally B moves down to position 1, leaving [A, B].
void TGeoTreeModel::FlushLayer(uint8_t Layer)
{
    TLayerRows& l = Layers[Layer];
    if (l.FirstDead == NoRow)
        return;
    const QModelIndex parent = LayerIndex(Layer);
    std::vector<TGeoObjectNode>& v = l.Rows;
    // One sweep from the end: live rows move up to the end of the vector and each run of
    // deleted rows is announced as it is passed. Rows [i, t) are the gap between what is left
    // to sweep and what has been kept, so the rows a view sees stay in step at every signal.
    const size_t n = v.size();
    // i is where the unswept part ends and t is where the kept part starts. Rows before FirstDead
    // are never touched.
    size_t i = n, t = n;
    GapLayer = Layer;
    GapBegin = GapEnd = n;
    while (i > l.FirstDead) {
        if (v[i - 1].Obj) {
            v[--t] = v[--i];
            GapBegin = i;
            GapEnd = t;
            continue;
        }
        size_t a = i - 1;
        // Extends the run of dead rows downward, stopping at FirstDead or at a live row.
        while (a > l.FirstDead && !v[a - 1].Obj)
            --a;
        beginRemoveRows(parent, static_cast<int>(a), static_cast<int>(i - 1));
        i = a;
        // The gap grows between the begin and end signals, so the count drops exactly when the
        // removal ends.
        GapBegin = i;
        endRemoveRows();
    }
    std::move(v.begin() + static_cast<std::ptrdiff_t>(t), v.end(),
              v.begin() + static_cast<std::ptrdiff_t>(i));
    // Keeps the untouched prefix of i rows plus the n - t kept rows.
    v.resize(i + (n - t));
    GapLayer = -1;
    l.FirstDead = NoRow;
}

// Appends the deferred rows of a layer as one insertion. Entries whose object was removed while
// pending are dropped first.
void TGeoTreeModel::ShowPending(uint8_t Layer)
{
    TLayerRows& l = Layers[Layer];
    if (l.Pending.empty())
        return;
    std::vector<TGeoObjectNode> added;
    added.reserve(l.Pending.size());
    for (const TGeoObjectNode& node : l.Pending)
        if (node.Obj)
            added.push_back(node);
    l.Pending.clear();
    if (added.empty())
        return;
    const int at = LayerRowCount(Layer);
    beginInsertRows(LayerIndex(Layer), at, at + static_cast<int>(added.size()) - 1);
    l.Rows.insert(l.Rows.end(), added.begin(), added.end());
    endInsertRows();
}

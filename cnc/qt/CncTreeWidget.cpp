/*
 * Puts the CNC tree interface on a QTreeWidget. A node id is the item pointer cast, and the
 * operation and the image index live in two user-data roles of column 0. A delegate sizes wrapped
 * text to its column. User collapse and expand signals switch an operation's image through
 * FollowExpansion, while SetExpanded raises Setting so its own expanding leaves the images alone.
 * The signal connections are kept so that the destructor can disconnect them.
 */
#include "CncTreeWidget.h"

#include "UnitOpManager.h"

#include <QHeaderView>
#include <QIcon>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace {

constexpr int OperationRole = Qt::UserRole;
constexpr int ImageRole = Qt::UserRole + 1;

QTreeWidgetItem* Item(TTreeNodeId Node)
{
    // An id is the item pointer itself, so it is valid only while the item lives; DeleteNode ends
    // it for the node and its descendants.
    return reinterpret_cast<QTreeWidgetItem*>(Node);
}

TTreeNodeId Id(QTreeWidgetItem* Item)
{
    return reinterpret_cast<TTreeNodeId>(Item);
}

void ExpandAll(QTreeWidgetItem& Item, bool Expanded)
{
    Item.setExpanded(Expanded);
    for (int i = 0; i < Item.childCount(); ++i)
        ExpandAll(*Item.child(i), Expanded);
}

} // namespace

TCncTreeDelegate::TCncTreeDelegate(QTreeView& View) : QStyledItemDelegate(&View), View(View)
{
    connect(View.header(), &QHeaderView::sectionResized, this, [this] {
        // Many resizes in one pass collapse into one layout. The first resize sets LayoutDue and
        // queues a zero-delay timer, and later ones return. The timer clears the flag before
        // laying out, so the next resize queues again.
        if (std::exchange(LayoutDue, true))
            return;
        QTimer::singleShot(0, this, [this] {
            LayoutDue = false;
            this->View.doItemsLayout();
        });
    });
}

QSize TCncTreeDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    // Depth counts the ancestors, plus one when the root is decorated, and each level takes one
    // indentation off the column width. For example, column 300, indentation 20 and depth 2 give
    // 260. The width is at least 1, and the base sizeHint wraps the text at it.
    int depth = View.rootIsDecorated() ? 1 : 0;
    for (QModelIndex p = Index.parent(); p.isValid(); p = p.parent())
        ++depth;
    QStyleOptionViewItem option = Option;
    option.rect = QRect(0, 0, std::max(1, View.columnWidth(Index.column()) - depth * View.indentation()), 1);
    return QStyledItemDelegate::sizeHint(option, Index);
}

TCncTreeWidget::TCncTreeWidget(QTreeWidget& Tree, std::function<QIcon(int32_t)> Icon,
                               std::function<void()> ShowTab)
    : Tree(Tree), Icon(std::move(Icon)), ShowTab(std::move(ShowTab))
{
    // An operation's name wider than the tab goes on over more lines: the tree is often greyed,
    // and a greyed tree cannot be scrolled sideways.
    Tree.setWordWrap(true);
    // No elision, so long names wrap instead of being cut.
    Tree.setTextElideMode(Qt::ElideNone);
    // The one the main window's menus made and listen to stays.
    if (!dynamic_cast<TCncTreeDelegate*>(Tree.itemDelegate()))
        Tree.setItemDelegate(new TCncTreeDelegate(Tree));
    // These use the tree as context, so they would outlive this object; the destructor disconnects
    // them.
    Connections = {
        QObject::connect(&Tree, &QTreeWidget::itemCollapsed, &Tree,
                         [this](QTreeWidgetItem* item) { FollowExpansion(item, 1); }),
        QObject::connect(&Tree, &QTreeWidget::itemExpanded, &Tree,
                         [this](QTreeWidgetItem* item) { FollowExpansion(item, 2); }),
    };
}

TCncTreeWidget::~TCncTreeWidget()
{
    for (const QMetaObject::Connection& c : Connections)
        QObject::disconnect(c);
}

// A closed or an open folder for an operation, as its node is collapsed or expanded; a disabled
// operation keeps its own picture.
void TCncTreeWidget::FollowExpansion(QTreeWidgetItem* Item, int32_t Image)
{
    // A null item, an item without an operation, a disabled operation, or a change made inside
    // SetExpanded leaves the image unchanged.
    const TOpManagerField* op = Item ? OperationOf(*Item) : nullptr;
    if (op && !op->Disabled && !Setting)
        SetImage(Id(Item), Image);
}

TTreeNodeId TCncTreeWidget::Root() const
{
    // The first top-level item, or a null id when the tree is empty.
    return Id(Tree.topLevelItem(0));
}

TTreeNodeId TCncTreeWidget::AddRoot(const std::string& Text)
{
    auto* item = new QTreeWidgetItem(&Tree, QStringList(QString::fromStdString(Text)));
    return Id(item);
}

TTreeNodeId TCncTreeWidget::AddChild(TTreeNodeId Parent, const std::string& Text, int32_t Image,
                                     TOpManagerField* Operation)
{
    auto* item = new QTreeWidgetItem(Item(Parent), QStringList(QString::fromStdString(Text)));
    // The operation is stored as a bare pointer and not owned; OperationOf casts it back.
    item->setData(0, OperationRole, QVariant::fromValue(static_cast<void*>(Operation)));
    SetImage(Id(item), Image);
    return Id(item);
}

void TCncTreeWidget::DeleteNode(TTreeNodeId Node)
{
    delete Item(Node);
}

void TCncTreeWidget::SetText(TTreeNodeId Node, const std::string& Text)
{
    Item(Node)->setText(0, QString::fromStdString(Text));
}

void TCncTreeWidget::SetImage(TTreeNodeId Node, int32_t Image)
{
    QTreeWidgetItem* item = Item(Node);
    item->setData(0, ImageRole, Image);
    // Without Icon, the index is still stored for ImageOf.
    if (Icon)
        item->setIcon(0, Icon(Image));
}

void TCncTreeWidget::SetExpanded(TTreeNodeId Node, bool Expanded, bool Recursive)
{
    // The manager sets the picture it wants itself: only the user's collapsing and expanding
    // change it.
    const bool wasSetting = Setting;
    // The old value is saved and restored rather than cleared, so nested calls keep Setting raised
    // until the outermost one returns.
    Setting = true;
    if (Recursive)
        ExpandAll(*Item(Node), Expanded);
    else
        Item(Node)->setExpanded(Expanded);
    Setting = wasSetting;
}

void TCncTreeWidget::SetEnabled(bool Enabled)
{
    Tree.setEnabled(Enabled);
}

void TCncTreeWidget::ShowCncTab()
{
    if (ShowTab)
        ShowTab();
}

TOpManagerField* TCncTreeWidget::OperationOf(const QTreeWidgetItem& Item)
{
    return static_cast<TOpManagerField*>(Item.data(0, OperationRole).value<void*>());
}

int32_t TCncTreeWidget::ImageOf(const QTreeWidgetItem& Item)
{
    const QVariant v = Item.data(0, ImageRole);
    // An item never given an image, such as the root, yields -1.
    return v.isValid() ? v.toInt() : -1;
}

/*
 * Implements the layer dialog, its pen attribute dialog and the pen-width combo. Each showing of
 * the dialog snapshots all 256 layers and the current layer into FSaved and FSavedCurrent, then
 * fills the name column while FFilling is set, so the cellChanged handler ignores those writes.
 * Clicks and name edits change the drawing at once through StringGrid1SelectCell and
 * StringGrid1SetEditText. A rejected done() puts the snapshot back through Restore.
 * TLayerCellDelegate paints each row by reading the drawing and FSelected by reference, so a
 * viewport update is enough to show a change.
 */
#include "UnitLayer.h"

#include "ui_UnitLayer.h"
#include "ui_UnitLayerAttr.h"

#include "FileCommands.h"
#include "QVCmp.h"
#include "QVGeoTree.h"
#include "QVGeoTreeModel.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "QVTranslate.h"
#include "UnitMain.h"

#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>

namespace {

// The column order must match ColumnWidths and the heading labels array in FormShow, since all
// three are indexed by these values.
enum TLayerColumn { colNum, colCurr, colName, colVis, colCol, colPenW };
constexpr std::array<int, 6> ColumnWidths = {33, 53, 288, 64, 64, 64};

// The colour is packed with red in the low byte, green in the next and blue in the third; the top
// byte is ignored. For example, 0x00FFFF gives red 255, green 255, blue 0 (yellow), and 0xFF0000
// gives pure blue.
QColor ToQColor(int32_t C)
{
    return {C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF};
}

// The sample of a pen width: a black line of that width across Box at mid height.
void DrawPenSample(QPainter& P, const QRect& Box, int32_t Width)
{
    // A flat cap keeps the line inside the box ends; a square cap would run half the width past
    // each side.
    P.setPen(QPen(Qt::black, Width, Qt::SolidLine, Qt::FlatCap));
    const int y = Box.center().y();
    P.drawLine(Box.left(), y, Box.right(), y);
}

// The small pictures of the table: visible, hidden and the current layer's mark.
void DrawLayerMark(QPainter& P, const QRect& Cell, int Image)
{
    // The mark sits in a 12 by 12 square centred on the cell, whatever the cell's size.
    const QRect r(Cell.center().x() - 6, Cell.center().y() - 6, 12, 12);
    P.setRenderHint(QPainter::Antialiasing);
    switch (Image) {
    case 0: // visible: an open eye
        P.setPen(QPen(Qt::black, 1));
        P.setBrush(Qt::white);
        P.drawEllipse(r.adjusted(0, 3, 0, -3));
        P.setBrush(Qt::black);
        P.drawEllipse(r.center(), 2, 2);
        break;
    case 1: // hidden: a closed eye
        P.setPen(QPen(Qt::darkGray, 2));
        P.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
        break;
    default: // the current layer: a check mark
        P.setPen(QPen(Qt::black, 2));
        P.drawPolyline(
            QPolygon({QPoint(r.left() + 1, r.center().y()), QPoint(r.center().x() - 1, r.bottom() - 1),
                      QPoint(r.right(), r.top() + 1)}));
        break;
    }
    // Smoothing is switched back off, so later drawing on the same painter keeps sharp edges.
    P.setRenderHint(QPainter::Antialiasing, false);
}

// The pen-width combo's items: a framed sample line and the width as text beside it.
class TPenWidthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const QRect& r = Option.rect;
        const bool selected = Option.state & QStyle::State_Selected;
        P->fillRect(r, selected ? Option.palette.highlight() : Option.palette.base());
        // A 45-pixel box inset 3 pixels from the item; the width text starts 50 pixels in, just
        // past it.
        const QRect box(r.left() + 3, r.top() + 3, 45, r.height() - 6);
        // Row i shows width i + 1, the same mapping Tpenwidthcombo uses for Width and SetWidth.
        DrawPenSample(*P, box.adjusted(5, 0, -5, 0), Index.row() + 1);
        P->setPen(Qt::black);
        P->setBrush(Qt::NoBrush);
        P->drawRect(box);
        P->setPen(selected ? Option.palette.highlightedText().color() : Option.palette.text().color());
        P->drawText(r.adjusted(50, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const QSize s = QStyledItemDelegate::sizeHint(Option, Index);
        // 50 extra pixels make room for the sample box. The height of at least 18 leaves a
        // 12-pixel box after the 3-pixel margins, enough for the widest line of 10.
        return {s.width() + 50, std::max(s.height(), 18)};
    }
};

} // namespace

// The cells of the layer table that are pictures: the row's fill, then the column's content.
class TLayerCellDelegate : public QStyledItemDelegate {
public:
    // Both are held by reference, so the painting always uses the current layer and FSelected as
    // they are now. Both must outlive the delegate.
    TLayerCellDelegate(const TQV_01Cmp& Drawing, const int& Selected, QObject* Parent)
        : QStyledItemDelegate(Parent), Drawing(Drawing), Selected(Selected)
    {
    }
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const int layerIndex = Index.row();
        // The row number is the layer index; with 256 rows it fits uint8_t without wrapping.
        const TQV_21Layer& layer = Drawing.Layers.GetLayer(static_cast<uint8_t>(layerIndex));
        const QRect& r = Option.rect;
        QColor text = Option.palette.text().color();
        // The current layer's fill is checked first, so a row that is both current and selected
        // shows yellow, not blue.
        if (layerIndex == Drawing.CurrentLayer) {
            P->fillRect(r, ToQColor(0x00FFFF));
            text = Qt::black;
        } else if (layerIndex == Selected) {
            P->fillRect(r, ToQColor(0xFF0000));
            text = Qt::white;
        } else {
            P->fillRect(r, Option.palette.base());
        }
        // Save and restore keep the pen and brush set for one cell from leaking into the next cell
        // painted.
        P->save();
        switch (Index.column()) {
        case colCurr:
            if (layerIndex == Drawing.CurrentLayer)
                DrawLayerMark(*P, r, 2);
            break;
        case colVis:
            DrawLayerMark(*P, r, layer.Visible ? 0 : 1);
            break;
        case colCol: {
            const QRect swatch(r.center().x() - 24, r.center().y() - 8, 48, 16);
            P->fillRect(swatch, ToQColor(layer.Pen.Color()));
            P->setPen(Qt::black);
            P->drawRect(swatch);
            break;
        }
        case colPenW:
            // A 35-pixel sample starting 8 pixels in, then the number at 50 pixels, matching the
            // combo's layout.
            DrawPenSample(*P, QRect(r.left() + 8, r.top(), 35, r.height()), layer.Pen.Width());
            P->setPen(text);
            P->drawText(r.adjusted(50, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        QString::number(layer.Pen.Width()));
            break;
        // Only the number and name columns fall here; they show the item's own text.
        default:
            P->setPen(text);
            P->drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, Index.data().toString());
            break;
        }
        P->restore();
    }

private:
    const TQV_01Cmp& Drawing;
    const int& Selected;
};

// ---- the pen-width combo

Tpenwidthcombo::Tpenwidthcombo(QWidget* Parent) : QComboBox(Parent)
{
    // Items 0 to 9 carry the texts 1 to 10.
    for (int i = 1; i <= 10; ++i)
        addItem(QString::number(i));
    setItemDelegate(new TPenWidthDelegate(this));
    setMinimumWidth(110);
}

// ---- the attribute dialog

TfrmLayerAttr::TfrmLayerAttr(QWidget* Parent) : QDialog(Parent), ui(new Ui::TfrmLayerAttr)
{
    ui->setupUi(this);
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmLayerAttr::~TfrmLayerAttr() = default;

// The controls start from the layer's pen. Cancel leaves the layer untouched; only OK writes both
// colour and width and repaints the views.
bool TfrmLayerAttr::Execute(TQV_01Cmp& Drawing, uint8_t Layer, const QString& Caption,
                            const QString& GroupCaption)
{
    setWindowTitle(Caption);
    ui->grpLayerAttr->setTitle(GroupCaption);
    TQV_21Layer& layer = Drawing.Layers.GetLayer(Layer);
    ui->ColorBox1->SetSelected(layer.Pen.Color());
    ui->penwidthcombo1->SetWidth(layer.Pen.Width());
    if (exec() != QDialog::Accepted)
        return false;
    layer.Pen.SetColor(ui->ColorBox1->Selected());
    layer.Pen.SetWidth(ui->penwidthcombo1->Width());
    Drawing.RepaintViews();
    return true;
}

// ---- the layer dialog

TfrmLayer::TfrmLayer(TfrmMain& M, TQV_01Cmp& D, TGeoTree* T)
    : QDialog(&M), ui(new Ui::TfrmLayer), Main(M), Drawing(D), Tree(T), FAttr(new TfrmLayerAttr(this))
{
    ui->setupUi(this);
    QTableWidget* grid = ui->StringGrid1;
    grid->setColumnCount(6);
    // One row per layer index 0 to 255, created once and reused at each showing.
    grid->setRowCount(256);
    grid->verticalHeader()->hide();
    // Qt's selection is off; the delegate draws the selected row from FSelected instead.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int c = 0; c < 6; ++c)
        grid->setColumnWidth(c, ColumnWidths[static_cast<size_t>(c)]);
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < 256; ++row)
        for (int c = 0; c < 6; ++c) {
            // The number column's text is set once here. The other columns, except the name, are
            // painted from the drawing by the delegate.
            auto* item = new QTableWidgetItem(c == colNum ? QString::number(row) : QString());
            // Only the name is typed over.
            item->setFlags(c == colName ? Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::ItemIsEnabled);
            grid->setItem(row, c, item);
        }
    grid->setItemDelegate(new TLayerCellDelegate(Drawing, FSelected, grid));
    // 33 + 53 + 288 + 3 × 64 + 24 = 590 pixels. The three 64-pixel columns are counted through
    // ColumnWidths[3].
    grid->setMinimumWidth(ColumnWidths[0] + ColumnWidths[1] + ColumnWidths[2] + 3 * ColumnWidths[3] + 24);
    connect(grid, &QTableWidget::cellClicked, this,
            [this](int Row, int Column) { GuardedCall([&] { StringGrid1SelectCell(Row, Column); }); });
    connect(grid, &QTableWidget::cellChanged, this, [this](int Row, int Column) {
        // FFilling is set while the code itself writes names. Without this check, those writes
        // would rename layers again or re-enter StringGrid1SetEditText.
        if (!FFilling && Column == colName)
            GuardedCall([&] { StringGrid1SetEditText(Row, ui->StringGrid1->item(Row, Column)->text()); });
    });
    connect(ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btnSaveSettings, &QPushButton::clicked, this,
            [this] { GuardedCall([this] { btnSaveSettingsClick(); }); });
}

TfrmLayer::~TfrmLayer() = default;

void TfrmLayer::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Shows from the window system, such as restoring from minimized, are skipped, so the snapshot
    // is taken only when the program opens the dialog.
    if (!Event->spontaneous())
        GuardedCall([this] { FormShow(); });
}

void TfrmLayer::FormShow()
{
    TranslateComponents({this}, LanguageIni.get());
    QTableWidget* grid = ui->StringGrid1;
    // The translated texts of these labels become the table's headings, in TLayerColumn order.
    const std::array<QLabel*, 6> headings = {ui->lblLayerNum, ui->lblLayerCurr, ui->lblLayerName,
                                             ui->lblLayerVis, ui->lblLayerCol,  ui->lblLayerPenW};
    QStringList labels;
    for (QLabel* l : headings)
        labels.append(l->text());
    grid->setHorizontalHeaderLabels(labels);
    // Each opening starts with no row selected and records the current layer for Restore.
    FSelected = -1;
    FSavedCurrent = Drawing.CurrentLayer;
    FFilling = true;
    for (int n = 0; n < 256; ++n) {
        const TQV_21Layer& layer = Drawing.Layers.GetLayer(static_cast<uint8_t>(n));
        // FSaved is the per-layer copy that Restore writes back if the dialog is rejected.
        FSaved[static_cast<size_t>(n)] = {layer.Name, layer.Visible, layer.Pen.Color(), layer.Pen.Width()};
        grid->item(n, colName)->setText(QString::fromStdString(layer.Name));
    }
    FFilling = false;
    grid->viewport()->update();
}

void TfrmLayer::StringGrid1SelectCell(int Row, int Column)
{
    if (Row < 0 || Row >= 256)
        return;
    // A click on any column, even the number, selects its row.
    FSelected = Row;
    const auto index = static_cast<uint8_t>(Row);
    switch (Column) {
    case colCurr:
        // The current layer changes at once, and the main window's status bar is updated to match.
        Drawing.CurrentLayer = index;
        Main.CurrLayerInfo();
        break;
    case colVis: {
        TQV_21Layer& layer = Drawing.Layers.GetLayer(index);
        layer.Visible = !layer.Visible;
        ShowLayersShown();
        break;
    }
    case colCol:
    case colPenW:
        // Colour and width share one dialog, and its result is not used. The status bar colour is
        // then refreshed for the current layer, which may differ from the edited one.
        FAttr->Execute(Drawing, index, windowTitle(), ui->grpLayer->title());
        Main.CurrLayerCol(static_cast<uint32_t>(
            Drawing.Layers.GetLayer(static_cast<uint8_t>(Drawing.CurrentLayer)).Pen.Color()));
        break;
    default:
        break;
    }
    // The viewport repaint lets the delegate show the new selection, current mark or visibility.
    ui->StringGrid1->viewport()->update();
}

void TfrmLayer::StringGrid1SetEditText(int Row, const QString& Text)
{
    if (Row < 0 || Row >= 256)
        return;
    const auto index = static_cast<uint8_t>(Row);
    TQV_21Layer& layer = Drawing.Layers.GetLayer(index);
    layer.SetName(Text.toStdString());
    // Tree is null when there is no geometry page, so the rename reaches the tree only when it
    // exists.
    if (Tree)
        Tree->CambiaNomeInTree(index);
    // The cell shows the name as the layer keeps it (cut to 31 characters).
    const QString kept = QString::fromStdString(layer.Name);
    if (kept != Text) {
        // FFilling keeps this write from coming back through cellChanged.
        FFilling = true;
        ui->StringGrid1->item(Row, colName)->setText(kept);
        FFilling = false;
    }
}

void TfrmLayer::btnSaveSettingsClick()
{
    SaveLayerSettings(Drawing, LayersIniName());
}

void TfrmLayer::Restore()
{
    // All 256 layers are written back, whatever was touched, because the dialog does not track
    // which ones changed.
    for (int n = 0; n < 256; ++n) {
        const auto index = static_cast<uint8_t>(n);
        TQV_21Layer& layer = Drawing.Layers.GetLayer(index);
        const TLayerRec& saved = FSaved[static_cast<size_t>(n)];
        // The tree is told only of names that differ, so an unchanged layer causes no tree update.
        if (layer.Name != saved.Name) {
            layer.SetName(saved.Name);
            if (Tree)
                Tree->CambiaNomeInTree(index);
        }
        layer.Visible = saved.Visible;
        layer.Pen.SetColor(saved.Color);
        layer.Pen.SetWidth(saved.Width);
    }
    Drawing.CurrentLayer = FSavedCurrent;
    // Visible flags may have changed, so the views and the tree's layer pictures are refreshed.
    ShowLayersShown();
}

void TfrmLayer::ShowLayersShown()
{
    Drawing.RepaintViews();
    // The tree draws a layer's picture from its flag, but only when told: else a hidden layer
    // kept the picture of a shown one until something else repainted the tree.
    if (TGeoPage* page = Main.GeoPage())
        page->Model().LayersShownChanged();
}

void TfrmLayer::done(int Result)
{
    // Cancel, Esc and the close box all come here rejected.
    if (Result != QDialog::Accepted)
        GuardedCall([this] { Restore(); });
    // The status bar is refreshed on either outcome, after any Restore, so it shows the current
    // layer as kept.
    GuardedCall([this] { Main.CurrLayerInfo(); });
    // The base done runs last, so the dialog closes only after the layers are settled.
    QDialog::done(Result);
}

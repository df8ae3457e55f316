/*
 * Keeps the holding-tabs dialog and one operation's tab list in step. ShowFor takes the operation
 * and hooks the list's OnChanged so that any change to the list rebuilds the lines. Hiding the
 * dialog, showing it for another operation and destroying it all unhook the list, so a list never
 * calls into a dialog that no longer holds it. The edits and menu items write straight into the
 * list and redraw the view. Placing tabs starts an interactive move in the CAD program, and most
 * actions first cancel any operation still running there.
 */
#include "UnitCncTab.h"
#include "ui_CncTab.h"

#include "ParamControls.h"
#include "QVChainTasks.h"
#include "QVCmp.h"
#include "QVFormat.h"
#include "QVGuard.h"
#include "QVKeyFilters.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVServices.h"
#include "QVVariabili.h"
#include "UnitOpManager.h"
#include "UnitTabOps.h"

#include <QPainter>

namespace {

// The tab kind's picture: the side of a cut through the part with the tab left standing in it, the
// stock's whole height for a full tab, a thin bridge at the bottom for a partial one.
QPixmap TabKindPicture(bool Full, QSize Size)
{
    QPixmap picture(Size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = Size.width(), h = Size.height();
    // For a 100 x 50 picture the stock runs over x 6 to 94 and y 11 to 39, so it is 28 high.
    const QRectF stock(w * 0.06, h * 0.22, w * 0.88, h * 0.56);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(190, 190, 195));
    p.drawRect(stock);
    // The cut: the tool has gone through the stock but for the tab.
    const QRectF cut(w * 0.18, stock.top(), w * 0.64, stock.height());
    p.setBrush(Qt::white);
    p.drawRect(cut);
    // With that stock the cut spans x 18 to 82. The tab spans x 42 to 58 and sits on the stock's
    // bottom: 28 high when full, 8.4 high when partial.
    const double thick = Full ? stock.height() : stock.height() * 0.3;
    p.setBrush(QColor(230, 140, 40));
    p.drawRect(QRectF(w * 0.42, stock.bottom() - thick, w * 0.16, thick));
    return picture;
}

} // namespace

TfrmCncTab::TfrmCncTab(QWidget* Parent)
    : QDialog(Parent, Qt::Tool | Qt::WindowStaysOnTopHint), ui(std::make_unique<Ui::CncTab>())
{
    ui->setupUi(this);
    InstallKeyFilter(ui->txtTabWidth, SoloNumeriPos);
    InstallKeyFilter(ui->txtTabThick, SoloNumeriPos);
    ui->lstTabs->addAction(ui->mnuTabDel);
    ui->lstTabs->addAction(ui->mnuTabDelAll);
    // Both run once before the toggles are connected, as if full and manual were chosen, so the
    // picture and the field states are set from the start.
    FullClicked(true);
    ManualClicked(true);
    connect(ui->rbtTabFull, &QRadioButton::toggled, this,
            [this](bool On) { GuardedCall([&] { FullClicked(On); }); });
    connect(ui->rbtTabManual, &QRadioButton::toggled, this,
            [this](bool On) { GuardedCall([&] { ManualClicked(On); }); });
    connect(ui->sbtTabPos, &QPushButton::clicked, this, [this] { GuardedCall([&] { sbtTabPosClick(); }); });
    connect(ui->lstTabs, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* Item) { GuardedCall([&] { LstBoxClick(ui->lstTabs->row(Item)); }); });
    connect(ui->mnuTabDel, &QAction::triggered, this, [this] { GuardedCall([&] { mnuTabDelClick(); }); });
    connect(ui->mnuTabDelAll, &QAction::triggered, this,
            [this] { GuardedCall([&] { mnuTabDelAllClick(); }); });
    connect(ui->txtTabWidth, &QLineEdit::textChanged, this,
            [this] { GuardedCall([&] { txtTabWidthChange(); }); });
    connect(ui->txtTabThick, &QLineEdit::textChanged, this,
            [this] { GuardedCall([&] { txtTabThickChange(); }); });
    // OK closes and Cancel hides. For a dialog both end in hideEvent, which lets go of the
    // operation, so neither undoes what was already written into the list.
    connect(ui->sbtTabOk, &QPushButton::clicked, this, [this] {
        CancelTask();
        close();
    });
    connect(ui->sbtTabCancel, &QPushButton::clicked, this, [this] {
        CancelTask();
        hide();
    });
}

TfrmCncTab::~TfrmCncTab()
{
    // The list's hook captures this. Clearing it stops a list that outlives the dialog from
    // calling ShowLines on a destroyed object.
    if (TListaTab* tabs = Tabs())
        tabs->OnChanged = nullptr;
}

TListaTab* TfrmCncTab::Tabs() const
{
    // Null while no operation is held, and every handler checks it before touching the list.
    return FOp ? &FOp->Params->Tabs : nullptr;
}

void TfrmCncTab::FillFrom(const TListaTab& Tabs_)
{
    // The program fills the controls: no handler writes into the tab list meanwhile.
    TControlsFilling filling;
    ui->txtTabWidth->setText(QString::fromStdString(FormatCoordSp(Tabs_.TabWidth)).trimmed());
    ui->txtTabThick->setText(QString::fromStdString(FormatCoordSp(Tabs_.TabThickness)).trimmed());
    (Tabs_.FullTabs ? ui->rbtTabFull : ui->rbtTabPartial)->setChecked(true);
    // Called directly as well, because setChecked emits toggled only when the check state actually
    // changes, and the picture and field states must follow the list's kind.
    FullClicked(Tabs_.FullTabs != 0);
    ui->lstTabs->clear();
    for (const std::string& line : Tabs_.ListLines)
        ui->lstTabs->addItem(QString::fromStdString(line));
}

void TfrmCncTab::ShowFor(TOpManagerField& Op)
{
    // The previous operation's list is unhooked first, so it stops redrawing this dialog's lines.
    if (TListaTab* old = Tabs())
        old->OnChanged = nullptr;
    FOp = &Op;
    TListaTab& tabs = Op.Params->Tabs;
    tabs.OnChanged = [this] { ShowLines(); };
    if (tabs.Count() == 0)
        ui->lstTabs->clear();
    else
        ShowLines();
    // The radio button's current choice is written into the new operation's list, so the kind
    // shown wins over the one the list held.
    tabs.FullTabs = ui->rbtTabFull->isChecked() ? 1 : 0;
    if (parentWidget())
        move(parentWidget()->x() + 16, y());
    show();
    raise();
}

void TfrmCncTab::ShowLines()
{
    ui->lstTabs->clear();
    if (TListaTab* tabs = Tabs())
        for (const std::string& line : tabs->ListLines)
            ui->lstTabs->addItem(QString::fromStdString(line));
}

void TfrmCncTab::FullClicked(bool Full)
{
    ui->imgTab->setProperty("imageIndex", Full ? 9 : 10);
    ui->imgTab->setPixmap(TabKindPicture(Full, ui->imgTab->minimumSize()));
    ShowFieldStates({this}, TOperationEditor::TabKind(Full));
    // Writes only when ControlsReady is set and an operation is held, so the constructor's call,
    // made before any operation exists, writes nothing.
    if (ControlsReady && Tabs())
        Tabs()->FullTabs = Full ? 1 : 0;
}

void TfrmCncTab::ManualClicked(bool Manual)
{
    ShowFieldStates({this}, TOperationEditor::TabPlacing(Manual));
}

void TfrmCncTab::CancelTask()
{
    // The cancel event is sent only when the CAD program exists and an operation is running in it.
    if (CADProgram && CADProgram->OperationRunning)
        CADProgram->SendUserEvent(ueCancel);
}

void TfrmCncTab::sbtTabPosClick()
{
    if (!FOp)
        return;
    // Tabs sit on the operation's chains, so with no chain a warning is shown and nothing starts.
    if (FOp->Chains.Count() == 0) {
        MainWindow().MessageBox(GetLangString(459), GetLangString(450), TMsgIcon::Warning, TMsgButtons::Ok);
        return;
    }
    const std::optional<double> width = ParseUserNumber(ui->txtTabWidth->text().toStdString());
    // Written as !(x > 0) so that a NaN is refused as well as zero and negatives.
    if (!width || !(*width > 0)) {
        MainWindow().MessageBox("The tab width must be a number above 0.", GetLangString(450),
                                TMsgIcon::Warning, TMsgButtons::Ok);
        return;
    }
    if (!CADProgram)
        return;
    CancelTask();
    CADProgram->StartOperation(StateClass<TMuoveDinamico>(), std::make_unique<TMuoveDinamicoParam>(
                                                                 nullptr, Tabs()->FullTabs, *width, Tabs()));
}

void TfrmCncTab::LstBoxClick(int Row)
{
    CancelTask();
    TListaTab* tabs = Tabs();
    // Row indexes tabs->Tabs directly, so the lines must stay in the list's order. A row outside 0
    // to Count-1, or a missing drawing or view, does nothing.
    if (!tabs || Row < 0 || Row >= tabs->Count() || !::Drawing || !DrawingView)
        return;
    // The marker may be gone (the drawing was cleared): then there is nothing to show.
    if (TGraphicObject* marker = ::Drawing->GetObject(tabs->Tabs[static_cast<size_t>(Row)]->MarkerID))
        DrawingView->SetRubberBandObject(marker);
}

void TfrmCncTab::mnuTabDelClick()
{
    TListaTab* tabs = Tabs();
    // currentRow is -1 when no line is current, and then nothing is deleted.
    const int row = ui->lstTabs->currentRow();
    if (!tabs || row < 0 || !::Drawing)
        return;
    tabs->DeleteTab(*::Drawing, row);
    // The lines are rebuilt and the view redrawn after the list has changed.
    ShowLines();
    if (DrawingView)
        DrawingView->RebuildAll(false);
}

void TfrmCncTab::mnuTabDelAllClick()
{
    TListaTab* tabs = Tabs();
    if (!tabs || !::Drawing)
        return;
    tabs->DeleteAll(*::Drawing);
    ShowLines();
    if (DrawingView)
        DrawingView->RebuildAll(false);
}

void TfrmCncTab::txtTabWidthChange()
{
    if (!ControlsReady || !FOp)
        return;
    // A width being typed ("", ".") or of no size keeps the one the tabs have.
    const std::optional<double> width = ParseUserNumber(ui->txtTabWidth->text().toStdString());
    if (!width || *width <= 0)
        return;
    CancelTask();
    if (::Drawing)
        SetTabWidth(*::Drawing, FOp->Chains, FOp->Params->Tabs, *width);
    else
        FOp->Params->Tabs.TabWidth = *width;
    ShowLines();
    if (DrawingView)
        DrawingView->RebuildAll(false);
}

void TfrmCncTab::txtTabThickChange()
{
    if (!ControlsReady || !FOp)
        return;
    const std::optional<double> thickness = ParseUserNumber(ui->txtTabThick->text().toStdString());
    // A thickness of 0 is accepted while a width must be above 0. Unlike the width, a new
    // thickness neither cancels the task nor redraws anything.
    if (thickness && *thickness >= 0)
        FOp->Params->Tabs.TabThickness = *thickness;
}

void TfrmCncTab::hideEvent(QHideEvent* Event)
{
    // Hiding unhooks the list and drops the operation. The handlers then do nothing until ShowFor
    // is called again.
    QDialog::hideEvent(Event);
    if (TListaTab* tabs = Tabs())
        tabs->OnChanged = nullptr;
    FOp = nullptr;
}

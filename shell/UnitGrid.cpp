/*
 * The grid dialog edits the scene's grid steps, subdivisions, sizes, origin and visibility, and
 * the program's snap steps, while it is open; each edit goes straight to View or Prog. With a link
 * box checked, an X or Y value is copied to the other axis, and TRebuildOff keeps the grid to one
 * rebuild. On close, done calls FormClose: OK copies the live values into Config, and any other
 * result restores the snap steps, grid steps and subdivisions from Config. TSetGrid carries the
 * snap switch to the program, the configuration and its followers, and FBusy keeps the checkbox
 * from feeding back into it.
 */
#include "UnitGrid.h"

#include "ui_UnitGrid.h"

#include "QVCADPrg.h"
#include "QVFormat.h"
#include "QVGuard.h"
#include "QVKeyFilters.h"
#include "QVLanguage.h"
#include "QVScene.h"
#include "QVTranslate.h"
#include "UnitConfig.h"

#include <QPainter>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>

namespace {
// The frame inside the selector: its corners carry the buttons.
constexpr int FrameMargin = 10;

// A step or size: a positive number; none for a text that is no number or not above zero.
std::optional<double> PositiveValue(const QString& Text)
{
    const std::optional<double> v = ParseUserNumber(Text.toStdString());
    // The !(v > 0) form also rejects NaN, since any comparison with NaN is false.
    if (!v || !(*v > 0))
        return std::nullopt;
    return v;
}

// A subdivision count: a whole number from 0 up.
std::optional<int32_t> SubdivValue(const QString& Text)
{
    const std::optional<double> v = ParseUserNumber(Text.toStdString());
    // The range is checked before the cast, so the cast stays within int32_t range; for example
    // "-1" and "1001" fail the range and "2.5" fails the whole-number test.
    if (!v || *v < 0 || *v > 1000 || *v != static_cast<int32_t>(*v))
        return std::nullopt;
    return static_cast<int32_t>(*v);
}

void SetBoxText(QComboBox* Box, const std::string& Text)
{
    // Blocked so that filling a box does not fire currentTextChanged and run a change handler,
    // which also stops a linked copy from echoing back.
    const QSignalBlocker blocker(Box);
    Box->setEditText(QString::fromStdString(Text));
}

// The grid rebuilds again however the step change ends.
struct TRebuildOff {
    // Rebuilds stay off for the scope and come back on when it ends, even by an exception; the
    // flag is set to true rather than to its earlier value.
    explicit TRebuildOff(TQVScene& View) : View(View) { View.GridRebuildEnabled = false; }
    ~TRebuildOff() { View.GridRebuildEnabled = true; }
    TRebuildOff(const TRebuildOff&) = delete;
    TRebuildOff& operator=(const TRebuildOff&) = delete;
    TQVScene& View;
};
} // namespace

// ---- the origin selector

TOrigineComp::TOrigineComp(QWidget* Parent) : QWidget(Parent)
{
    setMinimumSize(150, 90);
    for (int i = 0; i < 5; ++i) {
        auto* b = new QRadioButton(this);
        // Button i stands for origin index i, placed by resizeEvent and matched by SetIndex and
        // Index.
        b->setObjectName(QString("rbtGridOrigin%1").arg(i));
        // Each button is a square as tall as its size hint.
        b->resize(b->sizeHint().height(), b->sizeHint().height());
        connect(b, &QRadioButton::clicked, this, [this, i] {
            if (OnClick)
                GuardedCall([&] { OnClick(i); });
        });
        FButtons[static_cast<size_t>(i)] = b;
    }
    FButtons[0]->setChecked(true);
}

void TOrigineComp::SetIndex(int32_t I)
{
    // An index outside 0 to 4 is ignored and the checked button stays.
    if (I >= 0 && I < 5)
        FButtons[static_cast<size_t>(I)]->setChecked(true);
}

int32_t TOrigineComp::Index() const
{
    for (int i = 0; i < 5; ++i)
        if (FButtons[static_cast<size_t>(i)]->isChecked())
            return i;
    // With no button checked, the index is 0.
    return 0;
}

void TOrigineComp::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // At the minimum size of 150 by 90 the frame spans x 10 to 139 and y 10 to 79, so button 4 is
    // centred near (74, 44) and the others on the frame's corners.
    const QRect f = rect().adjusted(FrameMargin, FrameMargin, -FrameMargin, -FrameMargin);
    const std::array<QPoint, 5> centres = {f.bottomLeft(), f.topLeft(), f.topRight(), f.bottomRight(),
                                           f.center()};
    for (size_t i = 0; i < 5; ++i) {
        QRadioButton* b = FButtons[i];
        b->move(centres[i] - QPoint(b->width() / 2, b->height() / 2));
    }
}

void TOrigineComp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect f = rect().adjusted(FrameMargin, FrameMargin, -FrameMargin, -FrameMargin);
    p.setPen(palette().color(QPalette::Mid));
    // The frame and its two centre lines join the five button positions.
    p.drawRect(f);
    p.drawLine(f.left(), f.center().y(), f.right(), f.center().y());
    p.drawLine(f.center().x(), f.top(), f.center().x(), f.bottom());
}

// ---- the snap switch

void TSetGrid::SetSnap(bool Value)
{
    // An unchanged value does nothing, so no follower runs.
    if (Value == FSnap)
        return;
    FSnap = Value;
    // Busy while followers run, so a follower that checks chkSnap2Grid does not come back here
    // through its toggled handler.
    FBusy = true;
    Prog.Snap2Grid = Value;
    Config.Snap2Grid = Value;
    for (const auto& f : Followers)
        GuardedCall([&] { f(Value); });
    FBusy = false;
}

// ---- the dialog

TfrmGrid::TfrmGrid(QWidget* Parent, TQVScene& V, TQV_00CADProg& P, TAppConfig& C, TSetGrid& S)
    : QDialog(Parent), ui(new Ui::TfrmGrid), View(V), Prog(P), Config(C), SetGrid(S)
{
    ui->setupUi(this);
    for (QComboBox* box : {ui->nol_cboGridX, ui->nol_cboGridY, ui->nol_cboGridSubX, ui->nol_cboGridSubY,
                           ui->nol_cboXSnap, ui->nol_cboYSnap}) {
        // Typed values are not added to the lists.
        box->setInsertPolicy(QComboBox::NoInsert);
        // Keys reach an editable combo box first, which hands them to its edit directly.
        InstallKeyFilter(box, SoloNumeriEMeno);
    }
    InstallKeyFilter(ui->txtGridSizeX, SoloNumeriPos);
    InstallKeyFilter(ui->txtGridSizeY, SoloNumeriPos);
    // Connects a box to a handler with its partner box and whether it is the X box.
    auto on = [this](QComboBox* Box, void (TfrmGrid::*Handler)(QComboBox*, QComboBox*, bool),
                     QComboBox* Other, bool X) {
        connect(Box, &QComboBox::currentTextChanged, this,
                [=, this] { GuardedCall([&] { (this->*Handler)(Box, Other, X); }); });
    };
    on(ui->nol_cboGridX, &TfrmGrid::StepChange, ui->nol_cboGridY, true);
    on(ui->nol_cboGridY, &TfrmGrid::StepChange, ui->nol_cboGridX, false);
    on(ui->nol_cboGridSubX, &TfrmGrid::SubdivChange, ui->nol_cboGridSubY, true);
    on(ui->nol_cboGridSubY, &TfrmGrid::SubdivChange, ui->nol_cboGridSubX, false);
    on(ui->nol_cboXSnap, &TfrmGrid::SnapChange, ui->nol_cboYSnap, true);
    on(ui->nol_cboYSnap, &TfrmGrid::SnapChange, ui->nol_cboXSnap, false);
    // textEdited fires only on the user's typing, not when FormShow sets the texts.
    connect(ui->txtGridSizeX, &QLineEdit::textEdited, this,
            [this](const QString& T) { GuardedCall([&] { SizeChange(true, T); }); });
    connect(ui->txtGridSizeY, &QLineEdit::textEdited, this,
            [this](const QString& T) { GuardedCall([&] { SizeChange(false, T); }); });
    // clicked fires only on the user's click, so FormShow's setChecked does not call ShowGrid.
    connect(ui->chkShowGrid, &QCheckBox::clicked, this, [this](bool On) {
        GuardedCall([&] {
            if (ShowGrid)
                ShowGrid(On);
            View.SetGridVisible(On);
        });
    });
    connect(ui->chkSnap2Grid, &QCheckBox::toggled, this, [this](bool On) {
        // toggled also fires on programmatic checks; while SetSnap is busy the change is already
        // under way, and otherwise SetSnap returns early when the value is unchanged.
        if (!SetGrid.Busy())
            SetGrid.SetSnap(On);
    });
    // The origin applies and the grid rebuilds at once; Config takes it only on OK.
    ui->pnlGridOrigin->OnClick = [this](int32_t I) {
        View.SetGridOrigin(I);
        View.RebuildGrid();
    };
    connect(ui->sbtOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->sbtCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmGrid::~TfrmGrid() = default;

void TfrmGrid::SetSnapChecked(bool Snap)
{
    ui->chkSnap2Grid->setChecked(Snap);
}

void TfrmGrid::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (!Event->spontaneous())
        GuardedCall([this] { FormShow(); });
}

void TfrmGrid::FormShow()
{
    TranslateComponents({this}, LanguageIni.get());
    // Loading the stored values fires no change handlers, because the edits and boxes are blocked.
    const QSignalBlocker bx(ui->txtGridSizeX), by(ui->txtGridSizeY);
    ui->txtGridSizeX->setText(QString::fromStdString(FormatCoord(Config.GridSizeX)));
    ui->txtGridSizeY->setText(QString::fromStdString(FormatCoord(Config.GridSizeY)));
    SetBoxText(ui->nol_cboGridX, FormatCoord(Config.GridX));
    SetBoxText(ui->nol_cboGridY, FormatCoord(Config.GridY));
    SetBoxText(ui->nol_cboGridSubX, std::to_string(Config.GridSubX));
    SetBoxText(ui->nol_cboGridSubY, std::to_string(Config.GridSubY));
    SetBoxText(ui->nol_cboXSnap, FormatCoord(Config.SnapX));
    SetBoxText(ui->nol_cboYSnap, FormatCoord(Config.SnapY));
    ui->pnlGridOrigin->SetIndex(Config.GridOrigin);
    ui->chkShowGrid->setChecked(Config.SGrid);
    ui->chkSnap2Grid->setChecked(Config.Snap2Grid);
}

void TfrmGrid::StepChange(QComboBox* Box, QComboBox* Other, bool XChanged)
{
    // A text that is no number or not above zero is ignored, and the view keeps its last step.
    if (const std::optional<double> v = PositiveValue(Box->currentText()))
        LinkedGridChange(Box, Other, XChanged, ui->chkUnisceGrid->isChecked(), &TQVScene::GridStepX,
                         &TQVScene::GridStepY, &TQVScene::SetGridStepX, &TQVScene::SetGridStepY, *v);
}

void TfrmGrid::SubdivChange(QComboBox* Box, QComboBox* Other, bool XChanged)
{
    if (const std::optional<int32_t> v = SubdivValue(Box->currentText()))
        LinkedGridChange(Box, Other, XChanged, ui->chkUnisceSubGrid->isChecked(), &TQVScene::GridSubdivX,
                         &TQVScene::GridSubdivY, &TQVScene::SetGridSubdivX, &TQVScene::SetGridSubdivY, *v);
}

// For example, with the link on and both steps at 2, typing 5 in X sets the Y box and
// SetGridStepY(5) with rebuilding off; then X, still 2, goes through SetGridStepX with rebuilding
// back on. If X already held 5 but Y did not, RebuildGrid is called directly; if neither changed,
// nothing rebuilds.
template <class T>
void TfrmGrid::LinkedGridChange(QComboBox* Box, QComboBox* Other, bool XChanged, bool Linked,
                                T TQVScene::*FieldX, T TQVScene::*FieldY, void (TQVScene::*SetX)(T),
                                void (TQVScene::*SetY)(T), T Value)
{
    TQVScene& view = View;
    auto field = [&view, FieldX, FieldY](bool X) { return view.*(X ? FieldX : FieldY); };
    auto set = [&view, SetX, SetY, Value](bool X) { (view.*(X ? SetX : SetY))(Value); };
    bool otherChanged = false;
    {
        const TRebuildOff off(View);
        if (Linked) {
            SetBoxText(Other, Box->currentText().toStdString());
            otherChanged = field(!XChanged) != Value;
            set(!XChanged);
        }
    }
    // One rebuild for both values.
    if (field(XChanged) != Value)
        set(XChanged);
    else if (otherChanged)
        View.RebuildGrid();
}

void TfrmGrid::SnapChange(QComboBox* Box, QComboBox* Other, bool XChanged)
{
    const std::optional<double> v = PositiveValue(Box->currentText());
    if (!v)
        return;
    (XChanged ? Prog.XSnap : Prog.YSnap) = *v;
    if (ui->chkUnisceSnap->isChecked()) {
        SetBoxText(Other, Box->currentText().toStdString());
        (XChanged ? Prog.YSnap : Prog.XSnap) = *v;
    }
}

void TfrmGrid::SizeChange(bool X, const QString& Text)
{
    // A plain double: GCC 12 at -O2 gives a false -Wdangling-pointer on the optional here.
    const double size = PositiveValue(Text).value_or(0);
    // value_or(0) turns an invalid text into 0, which this check rejects.
    if (size <= 0)
        return;
    if (X)
        View.SetGridSizeX(size);
    else
        View.SetGridSizeY(size);
    View.RebuildGrid();
}

void TfrmGrid::done(int Result)
{
    // Every way of closing reaches done, so FormClose runs first; any result other than Accepted
    // counts as cancelled.
    GuardedCall([&] { FormClose(Result != QDialog::Accepted); });
    QDialog::done(Result);
}

void TfrmGrid::FormClose(bool Cancelled)
{
    ShowStatusMessage("");
    if (Cancelled) {
        Prog.XSnap = Config.SnapX;
        Prog.YSnap = Config.SnapY;
        {
            // Steps and subdivisions are restored with rebuilding off, followed by one rebuild.
            const TRebuildOff off(View);
            View.SetGridStepX(Config.GridX);
            View.SetGridStepY(Config.GridY);
            View.SetGridSubdivX(Config.GridSubX);
            View.SetGridSubdivY(Config.GridSubY);
        }
        View.RebuildGrid();
        return;
    }
    // The live values of the view and the program become the configuration; Snap2Grid is taken
    // from the checkbox.
    Config.GridOrigin = View.GridOrigin;
    Config.GridSizeX = View.GetGridSizeX();
    Config.GridSizeY = View.GetGridSizeY();
    Config.GridX = View.GridStepX;
    Config.GridY = View.GridStepY;
    Config.GridSubX = View.GridSubdivX;
    Config.GridSubY = View.GridSubdivY;
    Config.SGrid = View.GridVisible;
    Config.SnapX = Prog.XSnap;
    Config.SnapY = Prog.YSnap;
    Config.Snap2Grid = ui->chkSnap2Grid->isChecked();
    View.RebuildGrid();
}

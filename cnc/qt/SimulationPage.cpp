/*
 * Builds the simulation page from its designer form, adds a stock panel of two groups with three
 * edits each, and wires the buttons, bars and check boxes to the attached simulator, most of them
 * through GuardedCall. The simulator calls back through the TSimPanel methods to refresh the memo,
 * status, Z gauge and solid controls. FPlaying, set by SetPlaying, decides which controls
 * SetPlaying and UpdateSolidControls leave enabled, while FPlayRunning only tracks when to tell
 * PlayRunning. Until Attach gives a simulator, the handlers that reach it do nothing.
 */
#include "SimulationPage.h"
#include "ui_SimulationPage.h"

#include "CADExceptions.h"
#include "LazyIcon.h"
#include "QVFormat.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "UnitConfig.h"
#include "UnitNcVisu.h"
#include "VertRuler.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <cmath>
#include <utility>

namespace {

// The simulation toolbars' pictures by their index in the page's image list.
QIcon SimIcon(const QWidget& W, int Index)
{
    // Only these eight indices have a picture; any other index, such as 4, 5 or 8, gets an empty
    // icon.
    static constexpr std::pair<int, QStyle::StandardPixmap> Pictures[] = {
        {0, QStyle::SP_MediaSkipBackward}, {1, QStyle::SP_MediaPlay},
        {2, QStyle::SP_MediaStop},         {3, QStyle::SP_MediaSeekForward},
        {6, QStyle::SP_ArrowRight},        {7, QStyle::SP_ArrowLeft},
        {9, QStyle::SP_TitleBarMaxButton}, {10, QStyle::SP_FileDialogDetailedView},
    };
    for (const auto& [index, picture] : Pictures)
        if (index == Index)
            return LazyStandardIcon(W, picture);
    return {};
}

// The index is also kept in the button's imageIndex property, so PlayImage can read back which
// picture the play button shows.
void SetImage(QToolButton* B, int Index)
{
    B->setIcon(SimIcon(*B, Index));
    B->setProperty("imageIndex", Index);
}

// The low byte is red, the next green, the third blue, and the top byte is ignored: 0x00FFFF gives
// red 255, green 255, blue 0.
QColor ColourOf(int32_t C)
{
    const auto v = uint32_t(C);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Only the palette's Window role changes; the other roles are kept.
void Fill(QWidget* W, const QColor& C)
{
    QPalette p = W->palette();
    p.setColor(QPalette::Window, C);
    W->setPalette(p);
}

// An empty translation for the key falls back to the given English text.
std::string Lang(const char* Key, const char* Fallback)
{
    const std::string t = GetLangToolWin(Key);
    return t.empty() ? Fallback : t;
}

} // namespace

TSimulationPage::TSimulationPage(QWidget* Parent)
    : QWidget(Parent), ui(std::make_unique<Ui::SimulationPage>())
{
    ui->setupUi(this);
    ui->pnlLimits->hide();
    ui->MemoNc->setContextMenuPolicy(Qt::NoContextMenu);
    // The image indices follow SimIcon's table: 7 and 6 are the arrows for previous and next
    // operation, 0 is to start, 1 is play and 3 is step.
    for (auto [button, image] : {std::pair{ui->sbtPrevOp, 7},
                                 {ui->sbtToStart, 0},
                                 {ui->sbtPlay, 1},
                                 {ui->sbtStep, 3},
                                 {ui->sbtNextOp, 6},
                                 {ui->sbtMatSize, 9},
                                 {ui->SpTBXItem4, 10},
                                 {ui->SpTBXItem2, 0},
                                 {ui->SpTBXItem3, 1}})
        SetImage(button, image);
    Fill(ui->pnlZMinRapido, Qt::yellow);
    Fill(ui->pnlZMinLavoro, Qt::cyan);
    ui->VertRuler1->SetTextUnit("mm");

    // The stock panel: the origin and the size, three values each.
    for (int n = 0; n < 2; ++n) {
        auto* group = new QGroupBox(ui->grpSimSol);
        // Group n = 0 holds the origin and n = 1 the size, side by side at x 8 and 96; their title
        // keys are SolSim100 and SolSim101.
        group->setObjectName(QString("grpStock%1").arg(n));
        group->setGeometry(n * 88 + 8, 70, 81, 92);
        // Shown with the taller page only: at 300 pixels the panel would be cut in half.
        group->hide();
        FStockGroups[size_t(n)] = group;
        group->setTitle(QString::fromStdString(
            Lang(("SolSim10" + std::to_string(n)).c_str(), n == 0 ? "Origin" : "Size")));
        for (int r = 0; r < 3; ++r) {
            // k runs 0 to 5, origin X Y Z then size X Y Z, the order FStockEdits and ShowStock
            // use; the label keys run SolSim110 to SolSim115.
            const int k = n * 3 + r;
            auto* label = new QLabel(group);
            label->setGeometry(4, r * 24 + 20, 20, 13);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            static const char* const Axes[] = {"X", "Y", "Z", "X", "Y", "Z"};
            label->setText(QString::fromStdString(Lang(("SolSim11" + std::to_string(k)).c_str(), Axes[k])));
            auto* edit = new QLineEdit(group);
            edit->setObjectName(QString("txtStock%1").arg(k));
            edit->setGeometry(24, r * 24 + 16, 50, 20);
            // Return in any one of the six edits applies all six together.
            connect(edit, &QLineEdit::returnPressed, this, [this] { GuardedCall([this] { ApplyStock(); }); });
            FStockEdits[size_t(k)] = edit;
        }
    }

    // One button both plays and stops, chosen by the simulator's Playing rather than by the
    // picture shown.
    connect(ui->sbtPlay, &QToolButton::clicked, this, [this] {
        GuardedCall([this] {
            if (FSim && FSim->Playing())
                sbtStopClick();
            else
                sbtPlayClick();
        });
    });
    connect(ui->sbtToStart, &QToolButton::clicked, this, [this] {
        if (FSim)
            GuardedCall([this] { FSim->Rewind(); });
    });
    // The toolbar's SpTBXItem2 rewinds just as sbtToStart does.
    connect(ui->SpTBXItem2, &QToolButton::clicked, this, [this] {
        if (FSim)
            GuardedCall([this] { FSim->Rewind(); });
    });
    connect(ui->sbtStep, &QToolButton::clicked, this, [this] {
        if (FSim)
            GuardedCall([this] { FSim->Step(); });
    });
    connect(ui->sbtNextOp, &QToolButton::clicked, this, [this] {
        if (FSim)
            GuardedCall([this] { FSim->NextOperation(true); });
    });
    connect(ui->sbtPrevOp, &QToolButton::clicked, this, [this] {
        if (FSim)
            GuardedCall([this] { FSim->NextOperation(false); });
    });
    // Not guarded, and applied at once, also while a play runs.
    connect(ui->TrackBar1, &QSlider::valueChanged, this, [this](int V) {
        if (FSim)
            FSim->SetSpeed(V);
    });
    connect(ui->chkGCodeSim, &QCheckBox::clicked, this, [this](bool C) {
        if (FSim)
            FSim->EchoBlocks = C;
    });
    connect(ui->chkTrueWidth, &QCheckBox::clicked, this, [this](bool C) {
        if (FSim)
            FSim->TrueWidth = C;
    });
    connect(ui->chkShowTool, &QCheckBox::clicked, this, [this](bool C) {
        if (FSim)
            GuardedCall([&] { FSim->SetShowTool(C); });
    });
    connect(ui->chkSolidSim, &QCheckBox::clicked, this,
            [this](bool C) { GuardedCall([&] { chkSolidSimClick(C); }); });
    connect(ui->TrackBarSol, &QSlider::valueChanged, this,
            [this](int V) { GuardedCall([&] { TrackBarSolChange(V); }); });
    connect(ui->SpTBXItem3, &QToolButton::clicked, this,
            [this] { GuardedCall([this] { SpTBXItem3Click(); }); });
    // The stock toggle and the two ruler bars work without a simulator: they only change the page
    // and its gauge.
    connect(ui->sbtMatSize, &QToolButton::toggled, this, [this](bool C) { sbtMatSizeClick(C); });
    connect(ui->TrackBarOffset, &QSlider::valueChanged, this, [this](int V) { TrackBarOffsetChange(V); });
    connect(ui->TrackBarSca, &QSlider::valueChanged, this, [this](int V) { TrackBarScaChange(V); });

    // Force applies the bar's start value even when it equals the ruler's factor, so the text
    // increment is set from the start; the offset and the enabled states follow.
    TrackBarScaChange(ui->TrackBarSca->value(), true);
    TrackBarOffsetChange(ui->TrackBarOffset->value());
    UpdateSolidControls();
}

TSimulationPage::~TSimulationPage() = default;

void TSimulationPage::Attach(TSimulatore2D* Simulator)
{
    // The page's check boxes and solid level are pushed into the simulator, while the speed goes
    // the other way, from the simulator to the bar; setting the bar sends the value back through
    // SetSpeed.
    FSim = Simulator;
    if (!FSim)
        return;
    FSim->EchoBlocks = ui->chkGCodeSim->isChecked();
    FSim->TrueWidth = ui->chkTrueWidth->isChecked();
    FSim->ShowTool = ui->chkShowTool->isChecked();
    FSim->SolidOn = ui->chkSolidSim->isChecked();
    FSim->SolidLevel = ui->TrackBarSol->value();
    ui->TrackBar1->setValue(FSim->SpeedLevel);
}

void TSimulationPage::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // The page opened: its speed bar shows the simulator's speed.
    if (FSim)
        ui->TrackBar1->setValue(FSim->SpeedLevel);
}

int TSimulationPage::PlayImage() const
{
    return ui->sbtPlay->property("imageIndex").toInt();
}

// ---------------------------------------------------------------- playing

void TSimulationPage::SetPlaying(bool Playing)
{
    // While playing, the button shows picture 2 with the Stop tip; otherwise it shows 1 with Play.
    FPlaying = Playing;
    SetImage(ui->sbtPlay, Playing ? 2 : 1);
    ui->sbtPlay->setToolTip(Playing ? "Stop" : "Play");
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->sbtToStart, ui->sbtStep, ui->sbtPrevOp, ui->sbtNextOp})
        w->setEnabled(!Playing);
    UpdateSolidControls();
}

void TSimulationPage::SetPlayRunning(bool Running)
{
    // PlayRunning is called only when the value actually changes, so a later reset of a flag that
    // is already false sends nothing.
    if (std::exchange(FPlayRunning, Running) != Running && PlayRunning)
        PlayRunning(Running);
}

void TSimulationPage::StartPlay(const std::function<void()>& Play)
{
    // The controls switch to playing before Play runs, since the play may already end inside this
    // call through PlayEnded.
    SetPlaying(true);
    SetPlayRunning(true);
    GuardedCall(Play);
    // The play goes on in the simulator's timer; one that did not start (the simulation had
    // finished) or ended in its first slice holds nothing.
    if (FSim && FSim->Playing())
        return;
    SetPlayRunning(false);
    // PlayEnded may already have reset the controls; they are set back only if they still show a
    // play.
    if (FPlaying)
        SetPlaying(false);
}

void TSimulationPage::sbtPlayClick()
{
    // The simulator refuses a play over one that runs.
    if (!FSim || !FSim->Active)
        return;
    StartPlay([this] { FSim->Play(); });
}

void TSimulationPage::sbtStopClick()
{
    // The controls are reset here whether or not the simulator reports the end.
    SetPlaying(false);
    if (FSim)
        FSim->Stop();
}

void TSimulationPage::SpTBXItem3Click()
{
    // The solid play needs the grid; without it the click does nothing.
    if (!FSim || !FSim->SolidSim())
        return;
    StartPlay([this] { FSim->PlaySolid(); });
}

// ---------------------------------------------------------------- TSimPanel

void TSimulationPage::SetupShown(bool Lathe, bool WidthAndSolidAllowed)
{
    // A lathe gets no Z depth gauge. The allowed flag is kept for UpdateSolidControls, and true
    // width is on only when it is both allowed and checked.
    ui->grpZDepth->setVisible(!Lathe);
    FWidthAndSolidAllowed = WidthAndSolidAllowed;
    ui->chkTrueWidth->setEnabled(WidthAndSolidAllowed);
    ui->chkSolidSim->setEnabled(WidthAndSolidAllowed);
    if (FSim)
        FSim->TrueWidth = WidthAndSolidAllowed && ui->chkTrueWidth->isChecked();
    UpdateSolidControls();
}

void TSimulationPage::MemoChanged()
{
    if (!FSim)
        return;
    // The whole memo is rebuilt from the simulator's lines on each change.
    QStringList lines;
    for (const std::string& l : FSim->MemoLines)
        lines.append(QString::fromStdString(l));
    ui->MemoNc->setPlainText(lines.join('\n'));
    // The newest block selected, at the end.
    QTextCursor c = ui->MemoNc->textCursor();
    // With the anchor at the end and the cursor moved back to the start of the last line, that
    // last line ends up selected.
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    ui->MemoNc->setTextCursor(c);
}

void TSimulationPage::StatusChanged()
{
    if (FSim)
        ui->txtSimStatus->setText(QString::fromStdString(FSim->StatusText));
}

void TSimulationPage::ZChanged(bool Rapid, bool NewMinRapid, bool NewMinFeed)
{
    if (!FSim)
        return;
    ui->txtCurrentZ->setText(QString::fromStdString(FormatCoord(FSim->CurrentZ)));
    // Without a configuration, rapid moves show 0x00FFFF and feed moves 0xFFFF00; through ColourOf
    // these become yellow and cyan.
    const int32_t colour = AppConfig ? (Rapid ? AppConfig->ToolPathG0Color : AppConfig->ToolPathG1Color)
                                     : (Rapid ? 0x00FFFF : 0xFFFF00);
    Fill(ui->pnlZAttiva, ColourOf(colour));
    // Each minimum label changes only when the simulator reports a new minimum.
    if (NewMinRapid)
        ui->stxLimZminRap->setText(QString::fromStdString(FormatCoord(FSim->MinRapidZ)));
    if (NewMinFeed)
        ui->stxLimZmin->setText(QString::fromStdString(FormatCoord(FSim->MinFeedZ)));
    ShowGauge();
}

void TSimulationPage::PlayEnded()
{
    SetPlaying(false);
    SetPlayRunning(false);
}

void TSimulationPage::SolidChanged()
{
    UpdateSolidControls();
    if (Repaint)
        Repaint();
}

// ---------------------------------------------------------------- Z gauge

int TSimulationPage::GaugePixels(double Z) const
{
    const TVertRuler& r = *ui->VertRuler1;
    // With factor 2, increment -5 and offset 100, Z 5 gives 2*5*10/-5 + 100 = 80; a negative
    // increment puts a higher Z nearer the top.
    const double v = r.ScalaFactor() * Z * 10 / r.ScalaTextIncrement() + r.ScalaOffset();
    // A zero increment gives an infinite or undefined value, which is drawn at row 0; the clamp
    // keeps lround's result within int.
    return std::isfinite(v) ? int(std::lround(std::clamp(v, -1e6, 1e6))) : 0;
}

void TSimulationPage::ShowGauge()
{
    if (!FSim)
        return;
    const int full = ui->pnlProfZ->height();
    // A current Z of exactly 9999 is drawn as 0.
    const double current = FSim->CurrentZ == 9999.0 ? 0 : FSim->CurrentZ;
    // The active bar grows from the top down to the current height's row, never past the gauge's
    // height.
    ui->pnlZAttiva->setGeometry(0, 0, ui->pnlProfZ->width(), std::clamp(GaugePixels(current), 0, full));
    // Each mark sits one row above its height's row, kept between 0 and two rows short of the
    // bottom.
    ui->pnlZMinRapido->move(0, std::clamp(GaugePixels(FSim->MinRapidZ) - 1, 0, full - 2));
    ui->pnlZMinLavoro->move(0, std::clamp(GaugePixels(FSim->MinFeedZ) - 1, 0, full - 2));
}

void TSimulationPage::TrackBarOffsetChange(int Position)
{
    ui->VertRuler1->SetScalaOffset(Position);
    ShowGauge();
}

void TSimulationPage::TrackBarScaChange(int Position, bool Force)
{
    TVertRuler& r = *ui->VertRuler1;
    // Unforced, an unchanged position does nothing.
    if (!Force && Position == r.ScalaFactor())
        return;
    r.SetScalaFactor(Position);
    static constexpr double Increments[] = {-10, -7, -5, -2};
    // Positions 1 to 4 take increments -10, -7, -5 and -2, so position 3 gives -5; any other
    // position gives -1.
    r.SetScalaTextIncrement(Position >= 1 && Position <= 4 ? Increments[Position - 1] : -1);
    ShowGauge();
}

// ---------------------------------------------------------------- material removal

void TSimulationPage::UpdateSolidControls()
{
    // on means the switch is checked and allowed, and grid means the simulator has a grid; every
    // control here is off during a play.
    const bool on = ui->chkSolidSim->isChecked() && FWidthAndSolidAllowed;
    const bool grid = FSim && FSim->SolidSim();
    ui->chkSolidSim->setEnabled(FWidthAndSolidAllowed && !FPlaying);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->sbtMatSize, ui->SpTBXItem4, ui->TrackBarSol})
        w->setEnabled(on && !FPlaying);
    // Rewind and solid play also need the grid to exist.
    ui->SpTBXItem2->setEnabled(on && grid && !FPlaying);
    ui->SpTBXItem3->setEnabled(on && grid && !FPlaying);
    // The stock edits follow the grid alone, not the switch.
    for (QLineEdit* e : FStockEdits)
        e->setEnabled(grid && !FPlaying);
    if (on)
        ShowStock();
}

void TSimulationPage::chkSolidSimClick(bool Checked)
{
    // During a play the click changes nothing.
    if (!FSim || FSim->Playing())
        return;
    FSim->SolidOn = Checked;
    // A new grid starts at the level bar's value; unchecking frees it.
    if (Checked)
        FSim->StartSolidSim(ui->TrackBarSol->value());
    else
        FSim->FreeSolidSim();
    UpdateSolidControls();
    if (Repaint)
        Repaint();
}

void TSimulationPage::TrackBarSolChange(int Position)
{
    if (!FSim)
        return;
    // The view is redrawn only when SetSolidLevel reports a change.
    if (FSim->SetSolidLevel(Position) && Repaint)
        Repaint();
}

void TSimulationPage::sbtMatSizeClick(bool Checked)
{
    // Checked gives a panel 390 and a page 400 high, room for the stock groups; unchecked gives
    // 290 and 300.
    ui->pnlSimula->resize(ui->pnlSimula->width(), Checked ? 390 : 290);
    resize(width(), Checked ? 400 : 300);
    for (QWidget* g : FStockGroups)
        g->setVisible(Checked);
    if (SetClientHeight)
        SetClientHeight(Checked ? 400 : 300);
    repaint();
    ShowStock();
}

void TSimulationPage::ShowStock()
{
    const TNcVisu* g = FSim ? FSim->SolidSim() : nullptr;
    if (!g)
        return;
    const auto texts = g->StockTexts();
    // StockTexts gives six texts in the order of FStockEdits.
    for (size_t i = 0; i < 6; ++i)
        FStockEdits[i]->setText(QString::fromStdString(texts[i]));
}

void TSimulationPage::ApplyStock()
{
    TNcVisu* g = FSim ? FSim->SolidSim() : nullptr;
    // Stock changes are refused during a play and when there is no grid.
    if (!g || FSim->Playing())
        return;
    std::array<std::string, 6> texts;
    for (size_t i = 0; i < 6; ++i)
        texts[i] = FStockEdits[i]->text().toStdString();
    // On refusal the exception carries the message, and the path clearing, refresh and redraw
    // below are skipped.
    if (!g->ApplyStock(texts))
        throw ECADCoreException(
            Lang("SolSimBad", "The stock needs six numbers, and sizes above 0. The stock was not changed."));
    // After a change the drawn path is cleared and the edits show the grid's own texts.
    FSim->ClearPath();
    ShowStock();
    if (Repaint)
        Repaint();
}

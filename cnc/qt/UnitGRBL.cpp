/*
 * Drives a GRBL controller window through a TGrblSession, together with TGRBLCont, which creates
 * the six work-offset buttons and six macro rows at run time and keeps the macros in an ini file.
 * ShowWithNewLink makes a fresh session and panel, points their callbacks back into the window,
 * and then shows it. A show the program asked for runs FormShow, which resets every control, and
 * such a hide runs FormHide, which closes the port and drops both objects. Each handler runs
 * inside GuardedCall and first checks Session, because Session is null while the window is hidden.
 * UpdateControls and EnaDisControlli choose which controls can be used, from the port state and
 * whether a file is streaming.
 */
#include "UnitGRBL.h"

#include "ui_UnitGRBL.h"

#include "IniFile.h"
#include "LazyIcon.h"
#include "QVFileDialog.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "QVServices.h"
#include "QVTranslate.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// The ini section that holds the macro lines. Its keys come from MacroKey.
const char* const MacroSection = "GRBLMacros";

// Builds the key for macro Index: 3 gives "Macro3". The constructor and the destructor both use
// it, so a saved macro comes back into the same row.
std::string MacroKey(int Index)
{
    return "Macro" + std::to_string(Index);
}

// A caption of the window's language section, or the English text when the file has none.
QString GrblCaption(const char* Key, const char* English)
{
    // An empty text from the language file counts as missing, so the English fallback is shown
    // instead.
    const std::string text = GetLangGRBLCaption(Key);
    return QString::fromStdString(text.empty() ? English : text);
}

// Wraps a handler so that a Qt signal runs it through GuardedCall. Work is captured by value, so
// whatever it captures must outlive the connection. Every use here captures this, and the
// connection is made with this as its context object.
template <class F> auto Guarded(F Work)
{
    return [Work] { GuardedCall(Work); };
}

} // namespace

// ---- TGRBLCont -------------------------------------------------------------------------------

TGRBLCont::TGRBLCont(QWidget* MdiGroup, QWidget* MacroGroup, std::string IniFile)
    : IniFileName(std::move(IniFile))
{
    // The ini file is read here only to fill the six macro edits. The object is local and is gone
    // when the constructor returns.
    TMemIniFile ini(IniFileName);
    ini.Load();
    // Index i, from 0 to 5, drives every control in the row: button G54+i, key Macro i, and macro
    // row i.
    for (int i = 0; i < 6; ++i) {
        // The buttons sit side by side, 28 pixels apart. For example, i = 2 gives "G56" at x = 8 +
        // 56 = 64.
        QPushButton* button = new QPushButton(QString("G%1").arg(54 + i), MdiGroup);
        button->setObjectName(QString("sbtGRBLG%1").arg(54 + i));
        button->setGeometry(8 + 28 * i, 162, 28, 25);
        button->setCheckable(true);
        // The button itself is the context object, so the connection ends when the destructor
        // deletes the button. OnWorkOffset may still be empty until the window assigns it.
        QObject::connect(button, &QPushButton::clicked, button, [this, i] {
            if (OnWorkOffset)
                OnWorkOffset(i);
        });
        button->show();
        WorkOffsetButtons[size_t(i)] = button;

        // The macro rows are 40 pixels apart: row 0 is at y 64 and row 5 at y 264.
        QLineEdit* edit = new QLineEdit(MacroGroup);
        edit->setObjectName(QString("txtGRBLMacro%1").arg(i));
        edit->setGeometry(8, 64 + 40 * i, 241, 21);
        // A missing key reads as empty text, so that row starts blank.
        edit->setText(QString::fromStdString(ini.ReadString(MacroSection, MacroKey(i), "")));
        edit->show();
        MacroEdits[size_t(i)] = edit;

        QPushButton* send = new QPushButton(MacroGroup);
        send->setObjectName(QString("sbtGRBLMacro%1").arg(i));
        send->setGeometry(256, 62 + 40 * i, 25, 25);
        send->setIcon(LazyStandardIcon(*send, QStyle::SP_MediaPlay));
        // Only the row index is reported. The window reads the row's text through Macro at the
        // moment it sends.
        QObject::connect(send, &QPushButton::clicked, send, [this, i] {
            if (OnMacro)
                OnMacro(i);
        });
        send->show();
        MacroButtons[size_t(i)] = send;
    }
    // Loading is not a change: the edits are hooked only now.
    for (QLineEdit* edit : MacroEdits)
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { Changed = true; });
}

// Saves the macros, then removes the panel's widgets from the window.
TGRBLCont::~TGRBLCont()
{
    // Only a user edit sets Changed, because textEdited does not fire for setText. Opening and
    // closing the window without typing therefore leaves the ini file untouched.
    if (Changed) {
        GuardedCall([&] {
            // Read again: the configuration or another window may have written the file since.
            TMemIniFile ini(IniFileName);
            ini.Load();
            // All six keys are written into the freshly loaded file, not only the edited one.
            // Macro(i) reads the edits, so this must run before the loop below deletes them.
            for (int i = 0; i < 6; ++i)
                ini.WriteString(MacroSection, MacroKey(i), Macro(i));
            ini.UpdateFile();
        });
    }
    // The widgets have the group boxes as parents, but they are deleted here explicitly. That
    // takes them out of the window when FormHide resets the panel, so the next ShowWithNewLink
    // panel starts with only its own six rows.
    for (size_t i = 0; i < 6; ++i) {
        delete WorkOffsetButtons[i];
        delete MacroEdits[i];
        delete MacroButtons[i];
    }
}

// Sets the exclusive check by hand. Index 2 checks G56 and unchecks the other five, and an Index
// outside 0..5 unchecks all six.
void TGRBLCont::ShowWorkOffset(int Index)
{
    for (int i = 0; i < 6; ++i)
        WorkOffsetButtons[size_t(i)]->setChecked(i == Index);
}

// Index must be in 0..5, because the array is indexed without a check.
std::string TGRBLCont::Macro(int Index) const
{
    return MacroEdits[size_t(Index)]->text().toStdString();
}

// Only the send buttons change. The edits stay editable while a file streams.
void TGRBLCont::EnableMacros(bool Enable)
{
    for (QPushButton* button : MacroButtons)
        button->setEnabled(Enable);
}

// ---- TfrmGRBL --------------------------------------------------------------------------------

TfrmGRBL::TfrmGRBL(QWidget* Parent)
    : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint), ui(new Ui::TfrmGRBL)
{
    ui->setupUi(this);
    // The window's places are laid out for a small font.
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    // This is the full-layout size. sbtGrblCompClick switches between it and the compact 164 by
    // 416.
    setFixedSize(482, 536);
    ui->SpTBXButton2->setIcon(LazyStandardIcon(*this, QStyle::SP_BrowserReload));
    ui->sbtGRBLReset->setIcon(LazyStandardIcon(*this, QStyle::SP_BrowserStop));
    for (const qint32 rate : TSerialPort::StandardBaudRates())
        ui->ComCombo2->addItem(QString::number(rate));
    ui->ComCombo2->setCurrentText("115200");
    // Plain text makes a file name show exactly as written and never be read as rich text.
    ui->lblGrblTxFile->setTextFormat(Qt::PlainText);

    connect(ui->SpTBXButton2, &QPushButton::clicked, this, Guarded([this] { FillPorts(); }));
    // false means the button toggles: it closes an open port and opens a closed one.
    connect(ui->sbtGRBLOpenPort, &QPushButton::clicked, this, Guarded([this] { GRBLOpenCloseCom(false); }));
    connect(ui->sbtGRBLReset, &QPushButton::clicked, this, Guarded([this] {
                if (Session)
                    Session->Link().Reset();
            }));
    // Builds a handler for any TGRBLCnc member that takes no arguments. The link is looked up at
    // click time, because each ShowWithNewLink replaces Session.
    const auto command = [this](bool (TGRBLCnc::*Run)()) {
        return Guarded([this, Run] {
            if (Session)
                (Session->Link().*Run)();
        });
    };
    connect(ui->sbtGRBL_cSH, &QPushButton::clicked, this, command(&TGRBLCnc::Home));
    connect(ui->sbtGRBL_cSX, &QPushButton::clicked, this, command(&TGRBLCnc::Unlock));
    connect(ui->sbtGRBL_cSGC, &QPushButton::clicked, this, command(&TGRBLCnc::ViewParameters));
    connect(ui->sbtGRBL_cSG, &QPushButton::clicked, this, command(&TGRBLCnc::ViewParserState));
    // The line is cleared only when SendCommand returns true, so a refused line stays in the box.
    connect(ui->Edit_data, &QLineEdit::returnPressed, this, Guarded([this] {
                if (Session && Session->Link().SendCommand(ui->Edit_data->text().toStdString()))
                    ui->Edit_data->clear();
            }));
    // The tag passed to Jog is the button's place in this array: sbtGRBLMovXM is 0 and
    // sbtGRBLMovZP is 5. Jog also receives the increment text from cboGRBLInc.
    const std::array<QPushButton*, 6> jogs = {ui->sbtGRBLMovXM, ui->sbtGRBLMovXP, ui->sbtGRBLMovYM,
                                              ui->sbtGRBLMovYP, ui->sbtGRBLMovZM, ui->sbtGRBLMovZP};
    for (int tag = 0; tag < 6; ++tag)
        connect(jogs[size_t(tag)], &QPushButton::clicked, this, Guarded([this, tag] {
                    if (Session)
                        Session->Link().Jog(tag, ui->cboGRBLInc->currentText().toStdString());
                }));
    // The tags are 0 to 3 in this order, so sbtGRBLZeroAll passes 3.
    const std::array<QPushButton*, 4> zeros = {ui->sbtGRBLZeroX, ui->sbtGRBLZeroY, ui->sbtGRBLZeroZ,
                                               ui->sbtGRBLZeroAll};
    for (int tag = 0; tag < 4; ++tag)
        connect(zeros[size_t(tag)], &QPushButton::clicked, this, Guarded([this, tag] {
                    if (Session)
                        Session->Link().Zero(tag);
                }));
    connect(ui->sbtGRBL_WPos, &QPushButton::clicked, this, Guarded([this] { sbtGRBL_WPosClick(); }));
    connect(ui->chkGRBLShowGPos, &QCheckBox::clicked, this, Guarded([this] { chkGRBLShowGPosClick(); }));
    // Verbose is a plain field of the link, so each new link starts without the box's old state.
    connect(ui->chkGRBLShowVOutput, &QCheckBox::clicked, this, Guarded([this] {
                if (Session)
                    Session->Link().Verbose = ui->chkGRBLShowVOutput->isChecked();
            }));
    connect(ui->chkGRBLCheck, &QCheckBox::clicked, this, Guarded([this] { chkGRBLCheckClick(); }));
    connect(ui->sbtGRBLOpen, &QPushButton::clicked, this, Guarded([this] { sbtGRBLOpenClick(); }));
    connect(ui->sbtGRBLLast, &QPushButton::clicked, this, Guarded([this] {
                // With no callback, or no file yet, the name is empty and nothing happens.
                const std::string last = LastGCodeFile ? LastGCodeFile() : std::string();
                if (!last.empty())
                    ChooseFile(last);
            }));
    connect(ui->sbtGRBLSend, &QPushButton::clicked, this, Guarded([this] {
                if (Session)
                    Session->Link().SendFile(ui->sbrGRBLPassN->value());
            }));
    connect(ui->sbtGRLBPause, &QPushButton::clicked, this, Guarded([this] { sbtGRLBPauseClick(); }));
    connect(ui->sbtGRLBAbort, &QPushButton::clicked, this, Guarded([this] {
                if (Session)
                    Session->Link().Abort();
            }));
    connect(ui->sbtGrblComp, &QPushButton::clicked, this, Guarded([this] { sbtGrblCompClick(); }));
    // Exit only hides the window. hideEvent then closes the port and drops the session.
    connect(ui->sbtGrblExit, &QPushButton::clicked, this, [this] { hide(); });
}

TfrmGRBL::~TfrmGRBL()
{
    // Routes through FormHide, so an open port is closed and the machine view ended even when the
    // window is destroyed while visible.
    FormHide();
}

void TfrmGRBL::ShowWithNewLink()
{
    // A visible window keeps its link. A second command only brings the window to the front.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // The session and panel exist before show(), so every handler finds them once the window is
    // up.
    Session = std::make_unique<TGrblSession>();
    Session->OnLine = [this](const QString& line) { AppendMemo(line); };
    Session->OnDropLines = [this](int count) { DropMemoLines(count); };
    Session->OnRows = [this](const QString& text) { ui->txtGRBLRowF->setText(text); };
    Session->OnReady = [this] { UpdateControls(); };
    Session->OnStreaming = [this](bool) { UpdateControls(); };
    Session->OnPolled = [this] { GuardedCall([&] { ShowStatus(); }); };
    // A lost port updates the controls exactly as a user close does.
    Session->OnLost = [this](const QString&) { ShowPortClosed(); };
    Session->OnSilence = [this](bool) { GuardedCall([&] { ShowStatus(); }); };
    // Each showing builds a new panel, which reads the macros again from MacroIniFile.
    // MacroIniFile must therefore be set before this call.
    Cont = std::make_unique<TGRBLCont>(ui->grpGRBLMdi, ui->grpGRBLMacros, MacroIniFile);
    Cont->OnWorkOffset = [this](int index) { GuardedCall([&] { WorkOffsetClick(index); }); };
    Cont->OnMacro = [this](int index) {
        GuardedCall([&] {
            // A macro goes out only on an open link. On a closed port the click does nothing.
            if (Session && Session->Link().IsOpen())
                Session->Link().SendMacro(Cont->Macro(index));
        });
    };
    show();
}

void TfrmGRBL::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // Spontaneous shows come from the window system, such as a restore after minimising. Only a
    // show the program asked for resets the window.
    if (!Event->spontaneous())
        GuardedCall([&] { FormShow(); });
}

void TfrmGRBL::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    // The same rule applies to hiding: minimising leaves the port open.
    if (!Event->spontaneous())
        FormHide();
}

void TfrmGRBL::FormShow()
{
    TranslateComponents({this}, LanguageIni.get());
    setWindowTitle(GrblCaption("frmGRBL", "GRBL"));
    ui->pgCtrlGrbl->setTabText(0, GrblCaption("tabGrblContr", "Machine Control"));
    ui->pgCtrlGrbl->setTabText(1, GrblCaption("tabGrblFile", "File"));
    ui->pgCtrlGrbl->setTabText(2, GrblCaption("tabGrblMacros", "Macros"));
    // The window always opens on the first tab.
    ui->pgCtrlGrbl->setCurrentIndex(0);
    FillPorts();
    // A new link starts cleared: the controls that mirror it start so too.
    ui->chkGRBLShowGPos->setChecked(false);
    ui->chkGRBLShowVOutput->setChecked(false);
    ui->chkGRBLCheck->setChecked(false);
    ui->sbtGRBL_WPos->setChecked(false);
    ui->sbtGRBL_WPos->setText(GrblCaption("sbtGRBL_WPos", "Work Coord's"));
    ui->sbtGRBL_WPos->setStyleSheet({});
    ui->sbtGRLBPause->setChecked(false);
    ui->sbtGRLBPause->setText("Pause");
    ui->lblGrblTxFile->clear();
    ui->lblGrblTxFile->setToolTip({});
    ui->txtGRBLRowF->setText("0");
    ui->MemoGrbl->clear();
    ui->lblGrblStat->setText("Idle");
    for (QLabel* label : {ui->lblGRBLX, ui->lblGRBLY, ui->lblGRBLZ})
        label->setText("0.000");
    ui->sbtGRBLOpenPort->setText(GrblCaption("sbtGRBLOpenPort", "Open"));
    // The controls stay off until a port opens. GRBLOpenCloseCom turns them on.
    EnaDisControlli(false);
    // The window always opens in the full layout.
    Compact = true;
    // Compact is set to true so that the toggle below makes it false and lays out the full window,
    // whatever layout the last showing ended in.
    sbtGrblCompClick();
}

void TfrmGRBL::FormHide()
{
    // true means an open port is closed, but a closed one is never opened while hiding.
    if (Session)
        GRBLOpenCloseCom(true);
    // Nothing of the link waits in a loop of its own: it can go at once.
    Cont.reset();
    Session.reset();
    // The view is ended only if this window started it, so HideMachineView is not called a second
    // time.
    if (MachineViewShown) {
        MachineViewShown = false;
        if (HideMachineView)
            HideMachineView();
    }
}

void TfrmGRBL::FillPorts()
{
    // The chosen port is kept across the refresh if it is still listed. Otherwise the combo's
    // first entry becomes current.
    const QString current = ui->ComCombo1->currentText();
    ui->ComCombo1->clear();
    ui->ComCombo1->addItems(TSerialPort::PortNames());
    if (!current.isEmpty() && ui->ComCombo1->findText(current) >= 0)
        ui->ComCombo1->setCurrentText(current);
}

void TfrmGRBL::EnaDisControlli(bool Enable)
{
    // grpGRBLPort is not in this list, so the port choice and the Open button stay usable while
    // the port is closed.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->sbtGRBLReset, ui->grpGRBLStatus, ui->grpGRBLOutput,
                                                      ui->grpGRBLFile, ui->grpGRBLCommand, ui->grpGRBLMdi})
        w->setEnabled(Enable);
    // After enabling, UpdateControls turns off again whatever a running stream forbids.
    if (Enable)
        UpdateControls();
}

// While a file streams, what would put lines between the file's lines is off; Pause, Abort and
// Reset stay.
void TfrmGRBL::UpdateControls()
{
    // While the port is closed there is nothing to do: EnaDisControlli(false) has already turned
    // the groups off.
    if (!Session || !Session->Link().IsOpen())
        return;
    const bool streaming = Session->Link().Streaming();
    ui->grpGRBLCommand->setEnabled(!streaming);
    ui->grpGRBLMdi->setEnabled(!streaming);
    ui->sbtGRBL_WPos->setEnabled(!streaming);
    ui->chkGRBLCheck->setEnabled(!streaming);
    ui->sbtGRBLOpen->setEnabled(!streaming);
    ui->sbtGRBLLast->setEnabled(!streaming);
    ui->sbrGRBLPassN->setEnabled(!streaming);
    // Send also needs a file to have been chosen.
    ui->sbtGRBLSend->setEnabled(!streaming && !Session->Link().GetFileName().empty());
    if (Cont)
        Cont->EnableMacros(!streaming);
}

void TfrmGRBL::GRBLOpenCloseCom(bool KeepClosed)
{
    if (!Session)
        return;
    // If either the session or the link is open, the port counts as open, and Close shuts both.
    if (Session->IsOpen() || Session->Link().IsOpen()) {
        Session->Close();
        ShowPortClosed();
        return;
    }
    if (KeepClosed)
        return;
    const QString port = ui->ComCombo1->currentText();
    // toInt gives 0 for a baud text that is not a number.
    if (port.isEmpty() || !Session->Open(port, ui->ComCombo2->currentText().toInt())) {
        // With no port listed the message is fixed. Otherwise the session says why Open failed.
        const QString why = port.isEmpty() ? QString("No serial port found.") : Session->ErrorText();
        AppendMemo(why);
        MainWindow().MessageBox(why.toStdString(), GetLangString(450), TMsgIcon::Error, TMsgButtons::Ok);
        return;
    }
    // The button now reads Close, so the next click takes the close branch above.
    ui->sbtGRBLOpenPort->setText(GrblCaption("sbtGRBLClosePort", "Close"));
    EnaDisControlli(true);
}

// Also serves as the OnLost handler, so a port that disappears turns the controls off just as a
// user close does.
void TfrmGRBL::ShowPortClosed()
{
    EnaDisControlli(false);
    ui->sbtGRBLOpenPort->setText(GrblCaption("sbtGRBLOpenPort", "Open"));
}

void TfrmGRBL::ShowStatus()
{
    // Silence takes precedence over any earlier status. The state reads "No answer" and the axes
    // keep their last values.
    if (Session && Session->Link().IsSilent()) {
        ui->lblGrblStat->setText("No answer");
        return;
    }
    // Until the first status report arrives, nothing changes.
    if (!Session || !Session->Link().HasStatus())
        return;
    const TGrblStatus& status = Session->Link().Status();
    ui->lblGrblStat->setText(QString::fromStdString(status.State));
    const std::array<QLabel*, 3> labels = {ui->lblGRBLX, ui->lblGRBLY, ui->lblGRBLZ};
    // Each axis is updated only if it is valid in this report, so a partial report leaves the
    // other axes showing their old text.
    for (size_t i = 0; i < 3; ++i)
        if (status.Valid[i])
            labels[i]->setText(QString::fromStdString(status.Text[i]));
    // The drawing moves only when all three axes are valid and ShowPosition, set by
    // chkGRBLShowGPos, is on.
    if (Session->Link().ShowPosition && status.AllValid() && MoveMachineView)
        MoveMachineView(status.Value[0], status.Value[1], status.Value[2]);
}

void TfrmGRBL::ChooseFile(const std::string& FileName)
{
    if (!Session)
        return;
    TGRBLCnc& link = Session->Link();
    // The label shows the name with its middle elided to fit the label's width. The tooltip keeps
    // the full path.
    link.SetFileName(FileName);
    const QString name = QString::fromStdString(FileName);
    ui->lblGrblTxFile->setText(
        ui->lblGrblTxFile->fontMetrics().elidedText(name, Qt::ElideMiddle, ui->lblGrblTxFile->width()));
    ui->lblGrblTxFile->setToolTip(name);
    // A negative count shows as 0 and keeps Send off. For example, 120 lines with none sent shows
    // "0 / 120".
    const int count = link.CountFileLines();
    ui->txtGRBLRowF->setText(QString("%1 / %2").arg(link.GetSentCount()).arg(std::max(count, 0)));
    UpdateControls();
    // UpdateControls returns early on a closed port, so Send's state is set again here from the
    // line count.
    ui->sbtGRBLSend->setEnabled(count >= 0 && !link.Streaming());
}

void TfrmGRBL::sbtGRBLOpenClick()
{
    TFileDialogRequest request;
    request.Caption = "G-Code files";
    request.Start = GCodeFolder ? GCodeFolder() : std::string();
    request.Filter = "G-Code files (*)";
    // An empty name means the dialog was cancelled.
    const std::string name = AskFileName(request);
    if (!name.empty())
        ChooseFile(name);
}

void TfrmGRBL::sbtGRBL_WPosClick()
{
    // Checked means machine coordinates, and the red text marks that mode.
    const bool machine = ui->sbtGRBL_WPos->isChecked();
    ui->sbtGRBL_WPos->setText(machine ? GrblCaption("sbtGRBL_MPos", "Machine Coord's")
                                      : GrblCaption("sbtGRBL_WPos", "Work Coord's"));
    ui->sbtGRBL_WPos->setStyleSheet(machine ? "color: red;" : "");
    if (Session)
        Session->Link().ReportMachinePosition(machine);
}

void TfrmGRBL::sbtGRLBPauseClick()
{
    // The button already shows its new checked state when this handler runs.
    const bool hold = ui->sbtGRLBPause->isChecked();
    if (!Session || !Session->Link().Pause(hold)) {
        // A resume refused while the port is open (an Abort waits for the machine) leaves it held.
        ui->sbtGRLBPause->setChecked(!hold && Session && Session->Link().IsOpen());
        return;
    }
    // On success the caption follows the state.
    ui->sbtGRLBPause->setText(hold ? "Resume" : "Pause");
}

void TfrmGRBL::chkGRBLShowGPosClick()
{
    const bool show = ui->chkGRBLShowGPos->isChecked();
    if (Session)
        Session->Link().ShowPosition = show;
    // MachineViewShown keeps Start and Hide paired, so repeated clicks in the same state call
    // neither again.
    if (show && !MachineViewShown) {
        MachineViewShown = true;
        if (StartMachineView)
            StartMachineView();
    } else if (!show && MachineViewShown) {
        MachineViewShown = false;
        if (HideMachineView)
            HideMachineView();
    }
}

void TfrmGRBL::chkGRBLCheckClick()
{
    // The box keeps the user's click only when ToggleCheckMode returns true. Otherwise it is
    // cleared.
    if (!Session || !Session->Link().ToggleCheckMode())
        ui->chkGRBLCheck->setChecked(false);
}

void TfrmGRBL::WorkOffsetClick(int Index)
{
    if (Session)
        Session->Link().SelectWorkOffset(Index);
    // The buttons show the offset the link now holds rather than the one clicked, so a refused
    // choice springs back.
    if (Cont && Session)
        Cont->ShowWorkOffset(Session->Link().WorkOffset);
}

void TfrmGRBL::sbtGrblCompClick()
{
    // Flips the flag first, then builds the layout for the new value.
    Compact = !Compact;
    if (!Compact) {
        ui->grpGRBLPort->show();
        ui->grpGRBLOutput->show();
        ui->pgCtrlGrbl->show();
        ui->sbtGRBLReset->move(8, 109);
        ui->grpGRBLStatus->move(8, 136);
        // Pause, Abort and the row counter move between the file group and the compact box by
        // reparenting. setParent hides a widget, which is why the loop below shows them again.
        ui->sbtGRLBPause->setParent(ui->grpGRBLFile);
        ui->sbtGRLBPause->move(8, 116);
        ui->sbtGRLBAbort->setParent(ui->grpGRBLFile);
        ui->sbtGRLBAbort->move(154, 116);
        ui->txtGRBLRowF->setParent(ui->grpGRBLFile);
        ui->txtGRBLRowF->setGeometry(112, 152, 161, 22);
        for (QWidget* w :
             std::initializer_list<QWidget*>{ui->sbtGRLBPause, ui->sbtGRLBAbort, ui->txtGRBLRowF})
            w->show();
        // By now the three children have moved out, so they survive the box. On the first showing
        // CompactBox is null, and deleting null does nothing.
        delete CompactBox;
        CompactBox = nullptr;
        ui->sbtGrblComp->setText(GrblCaption("sbtGrblComp", "Compact"));
        ui->sbtGrblComp->move(324, 502);
        ui->sbtGrblExit->move(402, 502);
        setFixedSize(482, 536);
        return;
    }
    ui->grpGRBLPort->hide();
    ui->grpGRBLOutput->hide();
    ui->pgCtrlGrbl->hide();
    ui->sbtGRBLReset->move(8, 8);
    ui->grpGRBLStatus->move(8, 35);
    // Compacting makes a new box each time, and expanding deletes it.
    CompactBox = new QGroupBox(GrblCaption("tabGrblFile", "File"), this);
    CompactBox->setObjectName("grpGRBLCompact");
    CompactBox->setGeometry(8, 268, 148, 104);
    ui->sbtGRLBPause->setParent(CompactBox);
    ui->sbtGRLBPause->move(16, 16);
    ui->sbtGRLBAbort->setParent(CompactBox);
    ui->sbtGRLBAbort->move(16, 48);
    ui->txtGRBLRowF->setParent(CompactBox);
    ui->txtGRBLRowF->setGeometry(8, 78, 132, 22);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->sbtGRLBPause, ui->sbtGRLBAbort, ui->txtGRBLRowF})
        w->show();
    CompactBox->show();
    ui->sbtGrblComp->setText(GrblCaption("sbtGrblExp", "Expand"));
    ui->sbtGrblComp->move(8, 382);
    ui->sbtGrblExit->move(84, 382);
    setFixedSize(164, 416);
}

void TfrmGRBL::AppendMemo(const QString& Line)
{
    ui->MemoGrbl->appendPlainText(Line);
}

void TfrmGRBL::DropMemoLines(int Count)
{
    QTextCursor cursor(ui->MemoGrbl->document());
    cursor.movePosition(QTextCursor::Start);
    // KeepAnchor selects from the start across Count blocks, together with their line ends. For
    // example, Count 3 drops the three oldest lines.
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, Count);
    cursor.removeSelectedText();
}

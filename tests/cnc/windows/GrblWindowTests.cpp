// The GRBL window driven through its controls against the fake controller: a program of the GRBL
// post streamed and the position shown, the jog, zero and work-offset buttons, the macros kept in
// the ini file, the layouts, and a port that cannot be opened.
#include "GrblPrograms.h"
#include "UnitGRBL.h"

#include "FakeGrbl.h"
#include "FakeServices.h"
#include "IniFile.h"
#include "QVFileDialog.h"
#include "QVLanguage.h"
#include "TempFolder.h"
#include "WaitForEvents.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace std::chrono_literals;

// Looks a widget up by its object name and records a failed expectation naming it when none is
// found; the pointer comes back either way, so a missing widget shows up as a named failure before
// any use of it.
template <class T> T* Find(QWidget& Window, const char* Name)
{
    T* w = Window.findChild<T*>(Name);
    EXPECT_NE(w, nullptr) << Name;
    return w;
}

// The window shown with the fake's port in the list, the file dialog and message boxes answered.
struct TWindowOnFake {
    // Main is declared before Services, so it is already constructed when its address is handed
    // over here.
    explicit TWindowOnFake(TFakeGrbl::TOptions Options = {}) : Grbl(Options), Services(&Main)
    {
        // The language file is opened only while LanguageIni is still empty, so later fixtures in
        // the same run reuse the first one.
        if (!LanguageIni)
            LanguageIni = OpenLanguageFile("languages/english");
        // Puts the fake's pseudo-terminal into the window's port list, which would otherwise not
        // offer it.
        TSerialPort::SetExtraPortNames(
            [this] { return QStringList{QString::fromStdString(Grbl.PortName())}; });
        // Every file dialog answers DialogAnswer, and an empty answer acts as a cancel. The
        // answerer it replaces is kept so that the destructor can put it back.
        PreviousAnswerer = SetFileDialogAnswerer([this](const TFileDialogRequest&) { return DialogAnswer; });
        // Set before the window is shown, so its macros are read from and written to the temporary
        // folder.
        Window.MacroIniFile = Folder.Path() + "/rastrel.ini";
        Window.ShowWithNewLink();
    }
    // Hiding the window drops its link and writes the macros back, so it comes before the
    // port-name and dialog hooks are taken away.
    ~TWindowOnFake()
    {
        Window.hide();
        SetFileDialogAnswerer(PreviousAnswerer);
        TSerialPort::SetExtraPortNames(nullptr);
    }
    void Click(const char* Name) { QTest::mouseClick(Find<QPushButton>(Window, Name), Qt::LeftButton); }
    // Picks the fake's port in the combo and clicks Open. It then waits until the link is ready
    // and owes no answers, which means the two connect lines have been answered.
    bool Connect()
    {
        Find<QComboBox>(Window, "ComCombo1")->setCurrentText(QString::fromStdString(Grbl.PortName()));
        Click("sbtGRBLOpenPort");
        return WaitFor([this] { return Link() && Link()->IsReady() && Link()->AnswersOwed() == 0; });
    }
    // Null after a hide, since hiding drops the link until the next ShowWithNewLink.
    TGRBLCnc* Link() { return Window.GrblLink() ? &Window.GrblLink()->Link() : nullptr; }
    // Waits until every sent line has been answered and the fake's machine has stopped moving, so
    // that positions and line lists can be read.
    bool Idle()
    {
        return WaitFor([this] { return Link()->AnswersOwed() == 0 && Grbl.State() == "Idle"; });
    }
    // The lines the controller took after the connect lines.
    std::vector<std::string> Lines()
    {
        // The first two lines are the connect lines, $10=2 and $G. The min covers a controller
        // that has taken fewer than two.
        std::vector<std::string> lines = Grbl.Lines();
        lines.erase(lines.begin(), lines.begin() + std::min<size_t>(2, lines.size()));
        return lines;
    }
    QString Memo() { return Find<QPlainTextEdit>(Window, "MemoGrbl")->toPlainText(); }

    // Members are constructed top to bottom and destroyed in reverse. Window goes first, while the
    // folder holding its ini file and the fake it talks to still exist.
    TTempFolder Folder;
    TFakeGrbl Grbl;
    TFakeMainWindow Main;
    TInstalledServices Services;
    TFileDialogAnswerer PreviousAnswerer;
    std::string DialogAnswer;
    TfrmGRBL Window;
};

} // namespace

// A program written with the GRBL post streams through the window with no error, and the window
// shows where the fake controller's machine stands.
TEST(GrblWindow, StreamsAProgramOfTheGrblPostAndShowsThePosition)
{
    TWindowOnFake w;
    ASSERT_TRUE(w.Connect()) << w.Memo().toStdString();
    const std::string file = w.Folder.Path() + "/part.nc";
    // The file name is passed to the post as well, since the writer takes it before writing the
    // program.
    const std::vector<std::string> program = GrblPostProgram(200, file);
    ASSERT_FALSE(program.empty());
    WriteProgram(file, program);
    w.DialogAnswer = file;
    w.Click("sbtGRBLOpen");
    // Before any run the row field shows 0 sent of the file's line count.
    EXPECT_EQ(Find<QLineEdit>(w.Window, "txtGRBLRowF")->text(), QString("0 / %1").arg(program.size()));
    ASSERT_TRUE(Find<QPushButton>(w.Window, "sbtGRBLSend")->isEnabled());
    w.Click("sbtGRBLSend");
    // Checked right after the click: the jog group is off while the stream runs.
    EXPECT_FALSE(Find<QWidget>(w.Window, "grpGRBLMdi")->isEnabled()) << "no jog into a running program";
    EXPECT_TRUE(Find<QPushButton>(w.Window, "sbtGRLBPause")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(w.Window, "sbtGRLBAbort")->isEnabled());
    // A 200-vertex contour with a planner can take a long time, so the wait is up to 60000 ms.
    ASSERT_TRUE(WaitFor([&] { return !w.Link()->Streaming(); }, 60000));
    EXPECT_EQ(w.Link()->StoppedAtLine(), 0) << w.Link()->StopReason();
    EXPECT_TRUE(Find<QWidget>(w.Window, "grpGRBLMdi")->isEnabled());
    EXPECT_EQ(w.Grbl.Log().find("error:"), std::string::npos) << w.Grbl.Log();
    EXPECT_EQ(w.Grbl.LostBytes(), 0u);
    ASSERT_TRUE(w.Idle());
    const std::array<double, 3> at = w.Grbl.WorkPosition();
    // Polled rather than read once, because the labels only change when a status report arrives.
    const auto shown = [&] {
        return Find<QLabel>(w.Window, "lblGRBLX")->text().toDouble() == at[0] &&
               Find<QLabel>(w.Window, "lblGRBLY")->text().toDouble() == at[1] &&
               Find<QLabel>(w.Window, "lblGRBLZ")->text().toDouble() == at[2];
    };
    EXPECT_TRUE(WaitFor(shown)) << Find<QLabel>(w.Window, "lblGRBLX")->text().toStdString();
    EXPECT_NE(at[0], 0.0) << "the program ends away from the origin";
    EXPECT_EQ(Find<QLabel>(w.Window, "lblGrblStat")->text(), "Idle");
    EXPECT_EQ(Find<QLineEdit>(w.Window, "txtGRBLRowF")->text(), QString("%1 / %1").arg(program.size()));
}

TEST(GrblWindow, JogZeroAndWorkOffsetButtonsWriteTheirLines)
{
    TWindowOnFake w;
    ASSERT_TRUE(w.Connect());
    // With a step of 2.5, Y minus writes G91G0Y-2.5 then G90. G56 writes G56 then $G, and zero all
    // writes G10L20P0X0Y0Z0 followed by G56 and $G again, seven lines in all.
    Find<QComboBox>(w.Window, "cboGRBLInc")->setCurrentText("2.5");
    w.Click("sbtGRBLMovYM");
    ASSERT_TRUE(w.Idle());
    w.Click("sbtGRBLG56");
    ASSERT_TRUE(w.Idle());
    EXPECT_TRUE(Find<QPushButton>(w.Window, "sbtGRBLG56")->isChecked());
    EXPECT_FALSE(Find<QPushButton>(w.Window, "sbtGRBLG54")->isChecked());
    w.Click("sbtGRBLZeroAll");
    ASSERT_TRUE(w.Idle());
    EXPECT_EQ(w.Lines(),
              (std::vector<std::string>{"G91G0Y-2.5", "G90", "G56", "$G", "G10L20P0X0Y0Z0", "G56", "$G"}));
    // A step that is not a positive number writes nothing.
    Find<QComboBox>(w.Window, "cboGRBLInc")->setCurrentText("1Z-50");
    w.Click("sbtGRBLMovZP");
    ASSERT_TRUE(w.Idle());
    // Still seven lines: the step 1Z-50 is refused and nothing more is written.
    EXPECT_EQ(w.Lines().size(), 7u);
    EXPECT_TRUE(w.Memo().contains("The jog step must be a positive number"));
}

TEST(GrblWindow, ShowingAlwaysGivesTheFullLayoutWithTheControlsOffAndCleared)
{
    TWindowOnFake w;
    ASSERT_TRUE(w.Connect());
    QTest::mouseClick(Find<QCheckBox>(w.Window, "chkGRBLShowVOutput"), Qt::LeftButton);
    w.Click("sbtGrblComp");
    EXPECT_TRUE(w.Window.IsCompact());
    // The compact layout is 164 by 416, and hiding then showing always brings back the full 482 by
    // 536.
    EXPECT_EQ(w.Window.size(), QSize(164, 416));
    EXPECT_FALSE(Find<QWidget>(w.Window, "pgCtrlGrbl")->isVisible());
    EXPECT_TRUE(Find<QPushButton>(w.Window, "sbtGRLBPause")->isVisible());
    w.Window.hide();
    EXPECT_EQ(w.Window.GrblLink(), nullptr);
    w.Window.ShowWithNewLink();
    EXPECT_FALSE(w.Window.IsCompact());
    EXPECT_EQ(w.Window.size(), QSize(482, 536));
    EXPECT_TRUE(Find<QWidget>(w.Window, "pgCtrlGrbl")->isVisible());
    // The new link is not open yet, so the command and file groups start disabled.
    EXPECT_FALSE(Find<QWidget>(w.Window, "grpGRBLMdi")->isEnabled());
    EXPECT_FALSE(Find<QWidget>(w.Window, "grpGRBLFile")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(w.Window, "chkGRBLShowVOutput")->isChecked());
    EXPECT_FALSE(w.Window.GrblLink()->Link().Verbose);
    EXPECT_EQ(Find<QPushButton>(w.Window, "sbtGRBLOpenPort")->text(), "Open");
}

TEST(GrblWindow, MacrosAreReadChangedAndWrittenBack)
{
    TWindowOnFake w;
    const std::string ini = w.Window.MacroIniFile;
    {
        // Written before the window is shown again, since the macros are read when it is shown.
        std::ofstream(ini) << "[Default]\nLanguage=English\n[GRBLMacros]\nMacro0=$H;G0X0Y0\n";
    }
    w.Window.hide();
    w.Window.ShowWithNewLink();
    TGRBLCont* panel = w.Window.Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Macro(0), "$H;G0X0Y0");
    // Hidden without an edit: nothing written.
    w.Window.hide();
    TMemIniFile before(ini);
    before.Load();
    // Macro1 was never in the file, so finding it absent shows that the first hide wrote nothing.
    EXPECT_FALSE(before.ValueExists("GRBLMacros", "Macro1"));
    w.Window.ShowWithNewLink();
    ASSERT_TRUE(w.Connect());
    QTest::keyClicks(w.Window.Panel()->MacroEdits[2], "G0X1;");
    // Macro 0 is $H;G0X0Y0. Only $H ends with a semicolon, so it is the only line sent.
    QTest::mouseClick(w.Window.Panel()->MacroButtons[0], Qt::LeftButton);
    ASSERT_TRUE(w.Idle());
    EXPECT_EQ(w.Lines(), std::vector<std::string>{"$H"}) << "text after the last ';' is not sent";
    // Another part of the program writes the file while the window is open.
    {
        // This write lands between the window's read and its write-back.
        TMemIniFile other(ini);
        other.Load();
        other.WriteString("Default", "Language", "Italian");
        other.UpdateFile();
    }
    w.Window.hide();
    TMemIniFile after(ini);
    after.Load();
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(after.ValueExists("GRBLMacros", "Macro" + std::to_string(i))) << i;
    EXPECT_EQ(after.ReadString("GRBLMacros", "Macro2", ""), "G0X1;");
    // The window's write-back keeps the language that another writer changed meanwhile.
    EXPECT_EQ(after.ReadString("Default", "Language", ""), "Italian");
}

TEST(GrblWindow, ChoosingAFileShowsTheLastRunsCountBesideItsLines)
{
    TWindowOnFake w;
    ASSERT_TRUE(w.Connect());
    // LinearMoves(79) gives the feed line plus 79 moves, 80 lines in all.
    w.DialogAnswer = WriteProgram(w.Folder.Path() + "/a.nc", LinearMoves(79));
    w.Click("sbtGRBLOpen");
    EXPECT_EQ(Find<QLineEdit>(w.Window, "txtGRBLRowF")->text(), "0 / 80");
    w.Click("sbtGRBLSend");
    ASSERT_TRUE(WaitFor([&] { return !w.Link()->Streaming(); }));
    w.DialogAnswer = WriteProgram(w.Folder.Path() + "/b.nc", LinearMoves(119));
    w.Click("sbtGRBLOpen");
    // After the 80-line run, choosing a 120-line file shows 80 / 120: the last run's count beside
    // the new file's lines.
    EXPECT_EQ(Find<QLineEdit>(w.Window, "txtGRBLRowF")->text(), "80 / 120");
    // A cancelled dialog changes nothing.
    w.DialogAnswer.clear();
    w.Click("sbtGRBLOpen");
    EXPECT_EQ(w.Link()->GetFileName(), w.Folder.Path() + "/b.nc");
}

TEST(GrblWindow, APortThatCannotBeOpenedIsReportedAndLeftClosed)
{
    TWindowOnFake w;
    // Replaces the fake's port with a device path that does not exist.
    TSerialPort::SetExtraPortNames([] { return QStringList{"/dev/rastrel-no-such-port"}; });
    w.Click("SpTBXButton2");
    Find<QComboBox>(w.Window, "ComCombo1")->setCurrentText("/dev/rastrel-no-such-port");
    w.Click("sbtGRBLOpenPort");
    // Main.Boxes collects the message boxes shown. Exactly one is expected, and it names the port.
    ASSERT_EQ(w.Main.Boxes.size(), 1u);
    EXPECT_NE(w.Main.Boxes[0].Text.find("/dev/rastrel-no-such-port"), std::string::npos)
        << w.Main.Boxes[0].Text;
    EXPECT_FALSE(w.Window.GrblLink()->IsOpen());
    EXPECT_FALSE(Find<QWidget>(w.Window, "grpGRBLMdi")->isEnabled());
    EXPECT_EQ(Find<QPushButton>(w.Window, "sbtGRBLOpenPort")->text(), "Open");
}

TEST(GrblWindow, AKilledControllerClosesThePortAndSaysSo)
{
    TFakeGrbl::TOptions options;
    options.BlockTime = 5ms;
    TWindowOnFake w(options);
    ASSERT_TRUE(w.Connect());
    w.DialogAnswer = WriteProgram(w.Folder.Path() + "/a.nc", LinearMoves(300));
    w.Click("sbtGRBLOpen");
    w.Click("sbtGRBLSend");
    // With 5 ms per block, the kill lands in the middle of the 301-line program.
    ASSERT_TRUE(WaitFor([&] { return w.Grbl.Lines().size() > 10; }));
    w.Grbl.Kill();
    ASSERT_TRUE(WaitFor([&] { return !w.Window.GrblLink()->IsOpen(); }));
    EXPECT_TRUE(w.Memo().contains("The connection to the controller was lost")) << w.Memo().toStdString();
    EXPECT_FALSE(Find<QWidget>(w.Window, "grpGRBLFile")->isEnabled());
    EXPECT_EQ(Find<QPushButton>(w.Window, "sbtGRBLOpenPort")->text(), "Open");
}

// A controller that hangs: the state shows that it does not answer and the memo says so; Abort and
// Reset still act, and once the controller speaks again the link connects anew (by its banner when
// the reset still reaches it, else by asking with $I).
TEST(GrblWindow, ASilentControllerIsSaidAndAbortAndResetStillAct)
{
    TWindowOnFake w;
    // Set before connecting. The second time, 500 ms, appears in the memo below as 0.5 s of
    // silence.
    w.Link()->Times = {300ms, 500ms};
    ASSERT_TRUE(w.Connect()) << w.Memo().toStdString();
    auto* state = Find<QLabel>(w.Window, "lblGrblStat");
    ASSERT_TRUE(WaitFor([&] { return state->text() == "Idle"; }));
    w.Grbl.SetSilent(true);
    ASSERT_TRUE(WaitFor([&] { return state->text() == "No answer"; })) << w.Memo().toStdString();
    EXPECT_TRUE(w.Memo().contains("The controller does not answer: nothing heard for 0.5 s"));
    ASSERT_TRUE(Find<QPushButton>(w.Window, "sbtGRLBAbort")->isEnabled());
    w.Click("sbtGRLBAbort");
    EXPECT_TRUE(w.Memo().contains("Abort: feed hold (!) sent."));
    ASSERT_TRUE(WaitFor([&] { return w.Memo().contains("did not report a hold"); }));
    ASSERT_TRUE(Find<QPushButton>(w.Window, "sbtGRBLReset")->isEnabled());
    w.Click("sbtGRBLReset");
    // Reset leaves the link not ready at once. It becomes ready again only after the controller is
    // heard once more.
    EXPECT_FALSE(w.Link()->IsReady());
    w.Grbl.SetSilent(false);
    ASSERT_TRUE(WaitFor([&] { return w.Link()->IsReady() && state->text() == "Idle"; }))
        << w.Memo().toStdString();
    EXPECT_TRUE(w.Memo().contains("The controller answers again."));
}

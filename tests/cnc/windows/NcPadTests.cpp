// The G-code editor through its commands and keys: tabs and their captions, every close path that
// ends in Cancel, the simulation's play and a tab closed under it, search and replace, go to line,
// printing to PDF (drawn back with pdftoppm), dropped files, and the base conversion.
#include "NcPadTools.h"
#include "UnitNcPad.h"

#include "FakeServices.h"
#include "QVFileDialog.h"
#include "TempFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class TFakeSimulation : public TNcPadSimulation {
public:
    void Start() override { ++Starts; }
    void End() override { ++Ends; }
    bool NeedsDialectWarning() const override { return Warn; }
    // Counts the play, sets the running flag and sends "-1.5" through ShowZ at once, which the
    // dialect test later reads back from txtCurrentZ. The play then stays in its loop until
    // something calls Stop.
    void Play(const QPointer<QPlainTextEdit>& Text, const std::function<void(const QString&)>& ShowZ) override
    {
        ++Plays;
        PlayRunning = true;
        ShowZ("-1.5");
        // The zero-delay timer makes DuringPlay run inside the loop below, while the play is still
        // running. This is how tests close a tab or the window, or press Stop, from within a play;
        // without a Stop, the loop never ends.
        if (DuringPlay)
            QTimer::singleShot(0, DuringPlay);
        // A play loop: it reads its text between moves and keeps the window alive.
        while (PlayRunning) {
            // Turning the event loop for up to 5 ms each pass keeps the window responsive and lets
            // the queued DuringPlay fire.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Text is a QPointer, so an editor deleted under the play reads as null here and is
            // not touched.
            if (Text)
                LinesRead += Text->document()->blockCount() > 0;
        }
    }
    void Step(QPlainTextEdit&) override { ++Steps; }
    void Rewind(QPlainTextEdit&) override { ++Rewinds; }
    void Stop() override { PlayRunning = false; }
    bool Running() const override { return PlayRunning; }
    int SpeedLevel() const override { return 5; }
    void SetSpeed(int Level) override { Speed = Level; }
    bool LimitsValid() const override { return true; }
    // Fixed limits with LimitsValid always true, so any play leaves the window with limits it can
    // show.
    TNcLimits Limits() const override { return {0, 10, 0, 20, -3, 2}; }

    // Counters the tests compare after the fact; for example, Starts and Ends each reach 1 over
    // one window's life.
    int Starts = 0, Ends = 0, Plays = 0, Steps = 0, Rewinds = 0, Speed = 0;
    long LinesRead = 0;
    bool Warn = false;
    bool PlayRunning = false;
    std::function<void()> DuringPlay;
};

// The editor shown with a fake simulation, its questions and dialogs answered by the test.
struct TEditor {
    // Services is built from Main here, which works because Main is declared before Services. The
    // answerer and the fake simulation are both set up before ShowNcEditor, so the window sees
    // them from its first moment.
    TEditor() : Services(&Main)
    {
        // Each file dialog is recorded in Requests and answered with whatever path the test put in
        // Answer at that moment. The previous answerer is kept so the destructor can put it back.
        Previous = SetFileDialogAnswerer([this](const TFileDialogRequest& r) {
            Requests.push_back(r);
            return Answer;
        });
        TNcPadServices services;
        services.Simulation = &Sim;
        services.PostName = "GRBL";
        ShowNcEditor("", services);
        // ncPadFrmMain is the window ShowNcEditor made. Holding it in a QPointer lets tests check
        // that it was freed.
        Window = ncPadFrmMain;
    }
    ~TEditor()
    {
        // The window may already be gone when a test closed it itself; otherwise any save question
        // is answered No, so the close cannot be held up by a changed text.
        if (Window) {
            Main.Answer = TMsgResult::No;
            Window->close();
        }
        // Deleting the window now runs its deferred deletion while Sim and Main still exist; the
        // members are destroyed only after this body.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetFileDialogAnswerer(Previous);
    }
    // Needs a live window; it dereferences the active editor without a check.
    QPlainTextEdit& Text() { return *Window->ActiveEditor(); }
    // Captions come in tab order, with a trailing "*" on a changed text, as the tests show.
    std::vector<std::string> Captions()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Window->TabCount(); ++i)
            out.push_back(Window->TabCaption(i));
        return out;
    }
    // Binary mode writes the bytes exactly as given, so "\r\n" reaches the disk unchanged; the
    // line-end and Latin-1 tests depend on this.
    std::string WriteFile(const std::string& Name, const std::string& Content)
    {
        const std::string path = Folder.Path() + "/" + Name;
        std::ofstream(path, std::ios::binary) << Content;
        return path;
    }
    // Real key events go through the editor's key handling, such as the indent kept on Enter and
    // the change mark, which setPlainText would bypass.
    void Type(const QString& Keys) { QTest::keyClicks(&Text(), Keys); }

    TTempFolder Folder;
    TFakeMainWindow Main;
    TInstalledServices Services;
    TFakeSimulation Sim;
    TFileDialogAnswerer Previous;
    std::string Answer;
    // One entry for each file dialog the window asked for, in order.
    std::vector<TFileDialogRequest> Requests;
    QPointer<TncPadFrmMain> Window;
};

// Read in binary so CRLF line ends and raw bytes are compared exactly.
std::string ReadAll(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Trace: the single unchanged Untitled1 is replaced by the opened file. The two News then give
// Untitled2 and Untitled3, one more than the tab count each time. Closing Untitled3 leaves two
// tabs, so the next New is named Untitled3 again.
TEST(NcPad, NewTabsAreNumberedByTheTabCount)
{
    TEditor e;
    ASSERT_TRUE(e.Window);
    EXPECT_EQ(e.Captions(), std::vector<std::string>{"Untitled1"});
    e.Answer = e.WriteFile("a.nc", "G0 X1\n");
    e.Window->ncPadOpenClick();
    EXPECT_EQ(e.Captions(), std::vector<std::string>{e.Answer}) << "an unchanged new text takes the file";
    e.Window->ncPadNewClick();
    e.Window->ncPadNewClick();
    EXPECT_EQ(e.Captions(), (std::vector<std::string>{e.Answer, "Untitled2", "Untitled3"}));
    e.Window->Close1Click(); // Untitled3, unchanged
    e.Window->ncPadNewClick();
    EXPECT_EQ(e.Captions().back(), "Untitled3");
    // Typing is what marks the tab changed, with "*" on the caption and "Modified" in status panel
    // 1.
    e.Type("G1");
    EXPECT_EQ(e.Captions().back(), "Untitled3*");
    EXPECT_EQ(e.Window->StatusText(1), "Modified");
}

TEST(NcPad, SavingWritesOnlyAChangedTextAndKeepsItsLineEnds)
{
    TEditor e;
    const std::string file = e.WriteFile("crlf.nc", "G0 X1\r\nG1 X2\r\n");
    e.Answer = file;
    e.Window->ncPadOpenClick();
    // The text is unchanged, so this save writes nothing; the status shows "Wrote " with no name.
    ASSERT_TRUE(e.Window->ncPadSaveClick());
    EXPECT_EQ(e.Window->StatusText(1), "Wrote ");
    // The caret goes after the last "\r\n", so "M2" becomes a final line with no line end, while
    // the earlier CRLFs are written back as they were read.
    e.Text().moveCursor(QTextCursor::End);
    e.Type("M2");
    ASSERT_TRUE(e.Window->ncPadSaveClick());
    EXPECT_EQ(e.Window->StatusText(1), QString::fromStdString("Wrote " + file));
    EXPECT_EQ(ReadAll(file), "G0 X1\r\nG1 X2\r\nM2");
    EXPECT_EQ(e.Captions(), std::vector<std::string>{file});
}

// A file that is not UTF-8 is read as Latin-1 and written back so, byte for byte; a character
// Latin-1 cannot hold is not turned into "?": the file is written as UTF-8 if the user agrees.
TEST(NcPad, AFileThatIsNotUtf8KeepsItsBytesAndLosesNoCharacter)
{
    TEditor e;
    const std::string bytes = "(Caf\xe9 \x80 \xff)\r\nG0 X1\r\n";
    e.Answer = e.WriteFile("latin1.nc", bytes);
    e.Window->ncPadOpenClick();
    // The CRLF pairs read as plain "\n" in the editor, while each high byte maps to one Latin-1
    // character.
    ASSERT_EQ(e.Text().toPlainText(), QString::fromLatin1("(Caf\xe9 \x80 \xff)\nG0 X1\n"));
    e.Answer = e.Folder.Path() + "/copy.nc";
    ASSERT_TRUE(e.Window->ncPadSaveasClick());
    EXPECT_EQ(ReadAll(e.Answer), bytes) << "saved unchanged";
    EXPECT_TRUE(e.Main.Boxes.empty());
    e.Text().moveCursor(QTextCursor::End);
    // Omega has no Latin-1 code, so the next save has to ask before it can write.
    e.Text().insertPlainText(QString::fromUtf8("(\xce\xa9)"));
    e.Main.Answer = TMsgResult::No;
    // Answering No makes the save return false and leaves the tab marked changed.
    EXPECT_FALSE(e.Window->ncPadSaveClick());
    EXPECT_EQ(ReadAll(e.Answer), bytes) << "nothing written without leave";
    ASSERT_EQ(e.Main.Boxes.size(), 1u);
    EXPECT_NE(e.Main.Boxes[0].Text.find("Latin-1"), std::string::npos);
    EXPECT_EQ(e.Captions(), std::vector<std::string>{e.Answer + "*"});
    e.Main.Answer = TMsgResult::Yes;
    // With Yes, each Latin-1 character above 0x7F turns into its two-byte UTF-8 form, and the CRLF
    // line ends are kept.
    ASSERT_TRUE(e.Window->ncPadSaveClick());
    EXPECT_EQ(ReadAll(e.Answer), "(Caf\xc3\xa9 \xc2\x80 \xc3\xbf)\r\nG0 X1\r\n(\xce\xa9)");
    // From now on the tab is UTF-8: no question at the next save.
    e.Text().insertPlainText("M2");
    ASSERT_TRUE(e.Window->ncPadSaveClick());
    // Still two boxes, so this save asked nothing.
    EXPECT_EQ(e.Main.Boxes.size(), 2u);
    EXPECT_EQ(ReadAll(e.Answer), "(Caf\xc3\xa9 \xc2\x80 \xc3\xbf)\r\nG0 X1\r\n(\xce\xa9)M2");
}

TEST(NcPad, EveryClosePathThatEndsInCancelKeepsTheText)
{
    TEditor e;
    e.Type("G0 X1");
    // Cancel at the question.
    e.Main.Answer = TMsgResult::Cancel;
    // Close1Click returns false when the text stays open.
    EXPECT_FALSE(e.Window->Close1Click());
    EXPECT_EQ(e.Captions(), std::vector<std::string>{"Untitled1*"});
    // Yes, then the Save As dialog cancelled.
    e.Main.Answer = TMsgResult::Yes;
    e.Answer.clear();
    EXPECT_FALSE(e.Window->Close1Click());
    EXPECT_EQ(e.Text().toPlainText(), "G0 X1");
    // The window's close: Cancel, and Yes with a cancelled Save As; the simulation goes on.
    for (const TMsgResult answer : {TMsgResult::Cancel, TMsgResult::Yes}) {
        e.Main.Answer = answer;
        // QWidget::close returns false when the close event is ignored, so the window stays
        // visible.
        EXPECT_FALSE(e.Window->close());
        EXPECT_TRUE(e.Window->isVisible());
        EXPECT_EQ(e.Sim.Ends, 0) << "the simulation ends only once the window closes";
    }
    // A Save As into a folder that cannot be written keeps the tab too.
    e.Main.Answer = TMsgResult::Yes;
    e.Answer = "/proc/rastrel-not-writable.nc";
    EXPECT_FALSE(e.Window->Close1Click());
    EXPECT_EQ(e.Captions(), std::vector<std::string>{"Untitled1*"});
    EXPECT_NE(e.Main.Boxes.back().Text.find("Cannot write"), std::string::npos);
    // No: the only tab is emptied.
    e.Main.Answer = TMsgResult::No;
    // No discards the text; the last tab is reset to an empty Untitled1 instead of being removed.
    EXPECT_TRUE(e.Window->Close1Click());
    EXPECT_EQ(e.Captions(), std::vector<std::string>{"Untitled1"});
    EXPECT_TRUE(e.Text().toPlainText().isEmpty());
    // The text is unchanged, so the window closes without a question.
    EXPECT_TRUE(e.Window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(e.Window) << "the closed window is freed";
    // Start once when the window is made and End once when it closes; none of the cancelled closes
    // ended the simulation.
    EXPECT_EQ(e.Sim.Starts, 1);
    EXPECT_EQ(e.Sim.Ends, 1);
}

TEST(NcPad, ShowingAFileAgainReplacesItsUnchangedTab)
{
    TEditor e;
    const std::string file = e.WriteFile("a.nc", "G0 X1\n");
    // With default services the same window is reused; the second show replaces the first,
    // unchanged tab, so only two tabs result.
    ShowNcEditor(file, {});
    ShowNcEditor(file, {});
    EXPECT_EQ(e.Captions(), (std::vector<std::string>{"Untitled1", file}));
    // The typing goes into the file's tab, which is active; a show after that adds a new tab and
    // leaves the changed one alone.
    e.Type("G1");
    ShowNcEditor(file, {});
    EXPECT_EQ(e.Captions(), (std::vector<std::string>{"Untitled1", file + "*", file}));
}

// A huge file of zeros was read whole and its allocation's failure ended the program: it is told
// by its first bytes. The file is sparse and takes no room on the disk.
TEST(NcPad, AFileThatCannotBeReadIsSaidAndOpensNothing)
{
    struct TCase {
        const char* Name;
        uintmax_t ZeroBytes; // the file, when there is one
        const char* Said;
    };
    const TCase cases[] = {
        {"missing.nc", 0, "Cannot open"},
        {"zeros.nc", uintmax_t(2) << 30, "zeros.nc\" is not a G-code file: it holds binary data."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditor e;
        e.Answer = e.Folder.Path() + "/" + c.Name;
        if (c.ZeroBytes) {
            // resize_file needs an existing file, so an empty one is made first; growing it then
            // gives a sparse file.
            std::ofstream(e.Answer).flush();
            std::filesystem::resize_file(e.Answer, c.ZeroBytes);
        }
        e.Window->ncPadOpenClick();
        ASSERT_EQ(e.Main.Boxes.size(), 1u);
        EXPECT_NE(e.Main.Boxes[0].Text.find(c.Said), std::string::npos) << e.Main.Boxes[0].Text;
        // Neither case opens a tab; only the first Untitled1 remains.
        EXPECT_EQ(e.Captions(), std::vector<std::string>{"Untitled1"});
    }
}

TEST(NcPad, EnterKeepsTheIndentOfTheLineBefore)
{
    TEditor e;
    e.Type("    G01 X1");
    // The new line copies the four leading spaces of the line before it.
    QTest::keyClick(&e.Text(), Qt::Key_Return);
    e.Type("Y2");
    EXPECT_EQ(e.Text().toPlainText(), "    G01 X1\n    Y2");
    QTextCursor cursor = e.Text().textCursor();
    // The caret goes inside the indent. The split leaves "  " above and "  G01 X1" below, and the
    // two copied spaces restore "    G01 X1"; the caret then stands after them, shown as col 2.
    cursor.setPosition(2);
    e.Text().setTextCursor(cursor);
    QTest::keyClick(&e.Text(), Qt::Key_Return);
    EXPECT_EQ(e.Text().toPlainText(), "  \n    G01 X1\n    Y2");
    EXPECT_EQ(e.Window->StatusText(0), "  ln 2 col 2");
}

TEST(NcPad, TheFirstPlayOfAnotherDialectWarnsAndTheNextPlays)
{
    TEditor e;
    e.Sim.Warn = true;
    // The first play of a foreign dialect only shows its warning and does not start.
    e.Window->sbtPlayClick();
    EXPECT_EQ(e.Sim.Plays, 0);
    ASSERT_EQ(e.Main.Boxes.size(), 1u);
    // Stop ends the fake's loop, so sbtPlayClick returns; no second warning is shown.
    e.Sim.DuringPlay = [&] { e.Window->sbtStopClick(); };
    e.Window->sbtPlayClick();
    EXPECT_EQ(e.Sim.Plays, 1);
    EXPECT_EQ(e.Main.Boxes.size(), 1u);
    EXPECT_EQ(e.Window->findChild<QLineEdit*>("txtCurrentZ")->text(), "-1.5");
}

// The text played is closed from within the play: the play stops and the control goes only after.
TEST(NcPad, ClosingTheTabBeingPlayedStopsThePlay)
{
    TEditor e;
    e.Text().setPlainText("G0 X1\nG1 X2 F100");
    e.Main.Answer = TMsgResult::No;
    // The new tab is Untitled2, and moving to the next tab wraps back to the first.
    e.Window->ncPadNewClick();
    e.Window->ncPadMovetoNextTabClick(); // back to the text
    // The tab is closed from within the running play; the later check that PlayRunning is false
    // shows that the close called Stop.
    e.Sim.DuringPlay = [&] { e.Window->Close1Click(); };
    e.Window->sbtPlayClick();
    EXPECT_EQ(e.Sim.Plays, 1);
    EXPECT_FALSE(e.Sim.PlayRunning);
    // The closed tab's widgets are freed only by the deferred deletion, so the captions are
    // checked after it runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(e.Captions(), std::vector<std::string>{"Untitled2"});
    // The window closed during a play waits for the play to return.
    e.Sim.DuringPlay = [&] { e.Window->close(); };
    e.Window->sbtPlayClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(e.Window);
    // The window close made mid-play is carried out once Play returns, and End runs once.
    EXPECT_EQ(e.Sim.Ends, 1);
}

TEST(NcPad, FindSelectsTheNextMatchAndHonoursMatchCase)
{
    TEditor e;
    // "G0 X1\n" is six characters long, so the matches start at 0, 6 ("g0") and 12.
    e.Text().setPlainText("G0 X1\ng0 X2\nG0 X3");
    e.Text().moveCursor(QTextCursor::Start);
    TncPadFindDialog& find = e.Window->FindDialog();
    find.txtFind->setText("G0");
    find.OnFind();
    EXPECT_EQ(e.Text().textCursor().selectionStart(), 0);
    EXPECT_EQ(e.Text().textCursor().selectionEnd(), 2);
    find.OnFind();
    EXPECT_EQ(e.Text().textCursor().selectionStart(), 6) << "case is ignored unless asked for";
    find.chkMatchCase->setChecked(true);
    find.OnFind();
    // With case matching on, the search from the "g0" selection skips to the "G0" at 12.
    EXPECT_EQ(e.Text().textCursor().selectionStart(), 12);
    // Nothing matches beyond 12, and the search does not wrap; a single box reports the failure.
    find.OnFind();
    ASSERT_EQ(e.Main.Boxes.size(), 1u);
    EXPECT_EQ(e.Main.Boxes[0].Text, "Unable to find \"G0\"");
}

TEST(NcPad, ReplaceAllReplacesFromTheCaretOnInOneUndo)
{
    struct TCase {
        const char* Name;
        const char* Text;
        int Caret;
        const char* What;
        const char* With;
        bool Whole, MatchCase;
        const char* Result;
    };
    // "into a longer text ends" shows that a replacement containing the search text is skipped
    // over, not searched again. "behind the first" starts at 2, so the X1 at 0 is kept.
    const TCase cases[] = {
        {"from the start", "X1 X1 X1", 0, "X1", "X2", false, false, "X2 X2 X2"},
        {"behind the first", "X1 X1 X1", 2, "X1", "X2", false, false, "X1 X2 X2"},
        {"into a longer text ends", "X X X", 0, "X", "XX", false, false, "XX XX XX"},
        {"whole words", "X1 X10 X1", 0, "X1", "X2", true, false, "X2 X10 X2"},
        {"match case", "x1 X1", 0, "X1", "X2", false, true, "x1 X2"},
        {"any case", "x1 X1", 0, "X1", "X2", false, false, "X2 X2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditor e;
        e.Text().setPlainText(c.Text);
        QTextCursor cursor = e.Text().textCursor();
        cursor.setPosition(c.Caret);
        e.Text().setTextCursor(cursor);
        TncPadFindDialog& replace = e.Window->ReplaceDialog();
        replace.txtFind->setText(c.What);
        replace.txtReplace->setText(c.With);
        replace.chkWholeWord->setChecked(c.Whole);
        replace.chkMatchCase->setChecked(c.MatchCase);
        QTest::mouseClick(replace.btnReplaceAll, Qt::LeftButton);
        EXPECT_EQ(e.Text().toPlainText().toStdString(), c.Result);
        EXPECT_TRUE(e.Main.Boxes.empty());
        // One undo restores the whole original, so Replace All is a single edit block.
        e.Text().undo();
        EXPECT_EQ(e.Text().toPlainText().toStdString(), c.Text);
    }
}

TEST(NcPad, ReplaceReplacesTheSelectedMatchAndSelectsTheNext)
{
    TEditor e;
    e.Text().setPlainText("X1 X1 X1");
    e.Text().moveCursor(QTextCursor::Start);
    TncPadFindDialog& replace = e.Window->ReplaceDialog();
    replace.txtFind->setText("X1");
    replace.txtReplace->setText("X2");
    QTest::mouseClick(replace.btnFindNext, Qt::LeftButton);
    // Replace acts on the selected match at 0-2, then selects the next X1, which starts at 3.
    QTest::mouseClick(replace.btnReplace, Qt::LeftButton);
    EXPECT_EQ(e.Text().toPlainText(), "X2 X1 X1");
    EXPECT_EQ(e.Text().textCursor().selectionStart(), 3);
    e.Text().setReadOnly(true);
    QTest::mouseClick(replace.btnReplaceAll, Qt::LeftButton);
    EXPECT_EQ(e.Text().toPlainText(), "X2 X1 X1") << "a read-only text is not replaced in";
}

TEST(NcPad, GoToLineKeepsTheCaretInTheText)
{
    TEditor e;
    e.Text().setPlainText("a\nb\nc\nd");
    for (const auto& [line, block] :
         std::vector<std::pair<long long, int>>{{3, 2}, {0, 0}, {1LL << 62, 3}, {1, 0}}) {
        e.Window->GoToLine(line);
        EXPECT_EQ(e.Text().textCursor().blockNumber(), block) << line;
    }
    // Through the dialog: digits only, OK only with a number.
    QTimer::singleShot(0, [&] {
        TncPadFrmGoLine* dialog = &e.Window->GoLineDialog();
        EXPECT_FALSE(dialog->Button1->isEnabled());
        QTest::keyClicks(dialog->Edit1, "x3");
        EXPECT_EQ(dialog->Edit1->text(), "3");
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    });
    e.Window->ncPadGototoLineClick();
    EXPECT_EQ(e.Text().textCursor().blockNumber(), 2);
}

namespace {

// Draws a PDF's pages with pdftoppm; answers the pages as pictures.
std::vector<QImage> PdfPages(const std::string& Pdf, const std::string& Folder)
{
    QProcess p;
    // Renders at 30 dpi to PNG files named from "page" inside Folder. The pdftoppm program must be
    // on the PATH.
    p.start("pdftoppm",
            {"-r", "30", "-png", QString::fromStdString(Pdf), QString::fromStdString(Folder + "/page")});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<std::string> names;
    // Every PNG in Folder is taken as a page, so the folder must hold no others; the print test
    // empties it before its second print.
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        if (entry.path().extension() == ".png")
            names.push_back(entry.path());
    // Sorted by file name, which puts the pages in the order of their names.
    std::sort(names.begin(), names.end());
    std::vector<QImage> pages;
    for (const std::string& name : names)
        pages.emplace_back(QString::fromStdString(name));
    return pages;
}

// The dark pixels in the band of the page between the fractions Top and Bottom of its height.
int Ink(const QImage& Page, double Top, double Bottom)
{
    int dark = 0;
    // The band covers rows from Top*height up to but not including Bottom*height; with a height of
    // 300, 0.94 to 1.0 scans rows 282 to 299. A pixel counts as ink when its gray value is under
    // 128.
    for (int y = int(Top * Page.height()); y < int(Bottom * Page.height()); ++y)
        for (int x = 0; x < Page.width(); ++x)
            dark += qGray(Page.pixel(x, y)) < 128;
    return dark;
}

} // namespace

TEST(NcPad, PrintsToPdfPageByPageWithItsHeader)
{
    TEditor e;
    QString text;
    for (int i = 1; i <= 150; ++i)
        text += QString("N%1 G1 X%2 Y%3\n").arg(i).arg(i * 0.5).arg(i * 0.25);
    // Blank and space-only lines at the end, which must not add a page with no ink.
    text += "\n\n\n   \n";
    e.Text().setPlainText(text);
    const std::string pdf = e.Folder.Path() + "/out.pdf";
    const auto previous = TncPadFrmMain::AskPrinter;
    // The static print hook is replaced so that printing goes to the PDF with no dialog; it is put
    // back at the end.
    TncPadFrmMain::AskPrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    };
    // FileNamePos 1 puts the file name in the footer, which the bottom-band check expects.
    e.Window->FileNamePos = 1;
    e.Window->ncPadPrintClick();
    const std::vector<QImage> pages = PdfPages(pdf, e.Folder.Path());
    ASSERT_GE(pages.size(), 2u) << "150 lines fill more than a page";
    for (const QImage& page : pages) {
        EXPECT_GT(Ink(page, 0.0, 0.06), 0) << "the page number in the header";
        EXPECT_GT(Ink(page, 0.94, 1.0), 0) << "the file name in the footer";
    }
    EXPECT_GT(Ink(pages.back(), 0.06, 0.94), 0) << "the trailing empty lines make no page of their own";
    // An empty text prints one page with its header, and nothing breaks.
    e.Window->ncPadNewClick();
    // The old PDF and the page PNGs are removed so the count below sees only the new print.
    std::filesystem::remove(pdf);
    for (const auto& entry : std::filesystem::directory_iterator(e.Folder.Path()))
        std::filesystem::remove(entry.path());
    e.Window->ncPadPrintClick();
    EXPECT_EQ(PdfPages(pdf, e.Folder.Path()).size(), 1u);
    TncPadFrmMain::AskPrinter = previous;
}

TEST(NcPad, OnlyTheFirstDroppedFileOpens)
{
    TEditor e;
    // DropFiles returns true when the drop was taken, although only the first file opens.
    EXPECT_TRUE(
        e.Window->DropFiles({QUrl::fromLocalFile(QString::fromStdString(e.WriteFile("1.nc", "G0\n"))),
                             QUrl::fromLocalFile(QString::fromStdString(e.WriteFile("2.nc", "G1\n"))),
                             QUrl::fromLocalFile(QString::fromStdString(e.WriteFile("3.nc", "G2\n")))}));
    EXPECT_EQ(e.Captions(), std::vector<std::string>{e.Folder.Path() + "/1.nc"});
    EXPECT_EQ(e.Text().toPlainText(), "G0\n");
}

TEST(NcPad, BaseConversionThroughItsDialog)
{
    TEditor e;
    e.Window->ncPadBaseconverterClick();
    TncPadFrmUtil* util = &e.Window->UtilDialog();
    EXPECT_TRUE(util->isVisible());
    // 255 gives eight ones in binary and FF in hex.
    util->Edit1->setText("255");
    util->ConvertDecimal();
    EXPECT_EQ(util->Edit2->text(), "11111111");
    EXPECT_EQ(util->Edit3->text(), "FF");
    util->Edit2->setText("101");
    util->ConvertBinary();
    EXPECT_EQ(util->Edit1->text(), "5");
    EXPECT_EQ(util->Edit3->text(), "5");
    util->Edit3->clear();
    // The hex edit turns letters to upper case and refuses the non-hex "g".
    QTest::keyClicks(util->Edit3, "ffg");
    EXPECT_EQ(util->Edit3->text(), "FF");
    util->ConvertHex();
    EXPECT_EQ(util->Edit1->text(), "255");
    // A value too large to convert is refused with one message box, and the other edits keep the
    // texts from the earlier conversion.
    util->Edit1->setText("99999999999");
    util->ConvertDecimal();
    ASSERT_EQ(e.Main.Boxes.size(), 1u);
    EXPECT_EQ(util->Edit2->text(), "11111111") << "the other edits keep their texts";
}

TEST(NcPad, TheKeyListNamesTheStepKey)
{
    // The list is matched by whole line text, so the exact F5 wording is checked.
    EXPECT_TRUE(TncPadFrmKList::Keys().contains("F5: One step of the simulation"));
    EXPECT_FALSE(TncPadFrmKList::Keys().contains("Encrypt"));
}

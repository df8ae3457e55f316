// The program's start and close: the close question, what Yes writes and when, the file named on
// the command line, a damaged block library.
#include "ShellFixture.h"

#include "CloseSignals.h"
#include "FileCommands.h"
#include "IniFile.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVFileDialog.h"
#include "QVLanguage.h"
#include "QVLayers.h"
#include "QVPrg2D.h"
#include "QVRegistry.h"
#include "QVScene.h"
#include "QVVariabili.h"
#include "SceneCamera.h"
#include "UnitConfig.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {
std::string WriteDrawing(const std::string& Folder, const std::vector<std::pair<TPoint2D, TPoint2D>>& Lines)
{
    // Run alone, a test writes its file before the program registers the classes.
    RegisterDrawingClasses();
    TQV_01Cmp2D d;
    for (const auto& [a, b] : Lines)
        d.AddObject(-1, std::make_unique<TLine2D>(-1, a, b));
    const std::string name = Folder + "/drawing.pnc";
    d.SaveToFile(name);
    return name;
}

std::string FileText(const std::string& Name)
{
    std::ifstream in(Name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

class StartAndClose : public TShellFixture {
public:
    // The program started, with a tracer's file in its private folder: a signal's close asks, and
    // a second signal comes while it does. Ends only by the signal.
    void SignalTwiceWhileTheCloseAsks()
    {
        Start();
        std::ofstream(TempPath + "csq.bmp") << "picture";
        const TCloseSignals closeSignals(Main());
        SetMessageAnswerer([](const TMessageRequest&) {
            std::fputs("the close asks\n", stderr);
            std::raise(SIGTERM);
            QApplication::processEvents();
            return TMsgResult::No;
        });
        std::raise(SIGTERM);
        QTest::qWait(5000);
        std::_Exit(0);
    }
};

TEST_F(StartAndClose, NoKeepsTheWindowAndTheDrawing)
{
    // A drawing as it was opened: the close question (one with changes asks to save them).
    Start(WriteDrawing(Data.Path(), {{{0, 0, 1}, {10, 0, 1}}}));
    Answers.push_back(TMsgResult::No);
    EXPECT_FALSE(Main().close());
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_EQ(Boxes[0].Text, GetLangString(451));
    EXPECT_EQ(Boxes[0].Caption, GetLangString(450));
    EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(Boxes[0].Icon, TMsgIcon::Warning);
    EXPECT_TRUE(Main().isVisible());
    ASSERT_NE(::Drawing, nullptr);
    EXPECT_EQ(::Drawing->ObjectsCount(), 1);
    EXPECT_NE(AppConfig, nullptr);
    EXPECT_FALSE(std::filesystem::exists(Data.Path() + "/rastrel.ini") &&
                 FileText(Data.Path() + "/rastrel.ini").find("[MRURF]") != std::string::npos);
}

TEST_F(StartAndClose, YesWritesTheSettingsBeforeAnythingIsFreed)
{
    Start();
    Main().AddRecentFile("/some/where/a.pnc");
    Main().AddRecentFile("/some/where/b.dxf");
    AppConfig->GridX = 7.5;
    std::string written;
    bool objectsAlive = false;
    Main().Hooks.BeforeRelease = [&] {
        written = FileText(Data.Path() + "/rastrel.ini");
        objectsAlive = AppConfig && ::Drawing && DrawingView && CADProgram && LanguageIni;
    };
    Answers.push_back(TMsgResult::Yes);
    EXPECT_TRUE(Main().close());
    EXPECT_TRUE(objectsAlive);
    EXPECT_NE(written.find("[Toolbar]"), std::string::npos) << written;
    EXPECT_NE(written.find("[MRURF]"), std::string::npos);
    EXPECT_NE(written.find("b.dxf"), std::string::npos);
    EXPECT_NE(written.find("7.5"), std::string::npos);
    // Afterwards the program-wide objects are gone.
    EXPECT_EQ(AppConfig, nullptr);
    EXPECT_EQ(::Drawing, nullptr);
    EXPECT_EQ(DrawingView, nullptr);
    EXPECT_EQ(CADProgram, nullptr);
    End();

    // The next start reads the recent files back.
    Boxes.clear();
    Start();
    EXPECT_EQ(Main().RecentFiles(), QStringList({"/some/where/b.dxf", "/some/where/a.pnc"}));
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(StartAndClose, TheCommandLineFileOpensAfterTheZoomToExtents)
{
    const std::string file =
        WriteDrawing(Data.Path(), {{{1000, 1000, 1}, {1100, 1000, 1}}, {{1000, 1000, 1}, {1000, 1050, 1}}});
    bool zoomedBeforeOpen = false;
    bool opened = false;
    Make(file);
    TfrmMain& m = Main();
    auto open = m.Hooks.OpenFile;
    m.Hooks.OpenFile = [&](const std::string& Name) {
        // The view already shows the empty drawing's grid area around the origin.
        const TPoint o = DrawingView->WorldToScreen({0, 0, 1});
        zoomedBeforeOpen =
            o.X > 0 && o.X < DrawingView->ViewerWidth() && o.Y > 0 && o.Y < DrawingView->ViewerHeight();
        open(Name);
        opened = true;
    };
    m.resize(1000, 700);
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }));
    EXPECT_TRUE(zoomedBeforeOpen);
    EXPECT_EQ(::Drawing->ObjectsCount(), 2);
    EXPECT_EQ(CurrentFile.FileName, file);
    EXPECT_TRUE(m.windowTitle().endsWith(QString::fromStdString(file)));
    // The opened drawing fills the view.
    const TPoint p = DrawingView->WorldToScreen({1050, 1025, 1});
    EXPECT_GT(p.X, 0);
    EXPECT_LT(p.X, DrawingView->ViewerWidth());
    EXPECT_TRUE(Boxes.empty());
}

// A name relative to the folder the program started in was kept as given: in the caption, the
// recent files and the open dialog's folder it named nothing once that folder was left.
TEST_F(StartAndClose, ACommandLineNameRelativeToTheStartFolderIsMadeWhole)
{
    const std::string file = WriteDrawing(Data.Path(), {{{0, 0, 1}, {10, 0, 1}}});
    const std::filesystem::path started = std::filesystem::current_path();
    std::filesystem::current_path(Data.Path());
    Make("./" + std::filesystem::path(file).filename().string());
    std::filesystem::current_path(started);
    Main().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    ASSERT_TRUE(QTest::qWaitFor([] { return ::Drawing->ObjectsCount() == 1; })) << CurrentFile.FileName;
    const std::string whole = std::filesystem::path(file).lexically_normal().string();
    EXPECT_EQ(CurrentFile.FileName, whole);
    EXPECT_EQ(Program->FileCommands().RecentFiles().Items().front(), whole);
    EXPECT_TRUE(Main().windowTitle().endsWith(QString::fromStdString(whole)));
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
}

TEST_F(StartAndClose, ABadFileOnTheCommandLineIsToldAndTheProgramRuns)
{
    std::ofstream(Data.Path() + "/bad.pnc") << "not a drawing";
    Start(Data.Path() + "/bad.pnc");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }));
    ASSERT_EQ(Boxes.size(), size_t{1});
    EXPECT_EQ(Boxes[0].Icon, TMsgIcon::Warning);
    EXPECT_NE(Boxes[0].Text.find(Data.Path() + "/bad.pnc"), std::string::npos) << Boxes[0].Text;
    EXPECT_EQ(::Drawing->ObjectsCount(), 0);
    EXPECT_TRUE(Main().isVisible());
}

// A block library that cannot be read as a file is told as every file reader tells it.
TEST_F(StartAndClose, ABlockLibraryThatIsNoFileIsToldByName)
{
    TfrmMain::BlockLibraryFolder = Data.Path();
    const std::string library = Data.Path() + "/Library.blk";
    std::filesystem::create_directories(library);
    Start();
    TfrmMain::BlockLibraryFolder.clear();
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_EQ(Boxes[0].Text, "Library.blk: Cannot read file \"" + library + "\". Is a directory");
    EXPECT_NE(InfoEdit, nullptr);
}

TEST_F(StartAndClose, ADamagedBlockLibraryIsToldAndTheStartGoesOn)
{
    TfrmMain::BlockLibraryFolder = Data.Path();
    std::ofstream(Data.Path() + "/Library.blk", std::ios::binary) << "QV-3.6" << std::string(3, '\xff');
    Start();
    TfrmMain::BlockLibraryFolder.clear();
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_NE(Boxes[0].Text.find("Library.blk"), std::string::npos);
    EXPECT_EQ(Boxes[0].Icon, TMsgIcon::Warning);
    // Everything the start makes after the library is there.
    EXPECT_NE(CADProgram, nullptr);
    EXPECT_NE(InfoEdit, nullptr);
    EXPECT_EQ(::Drawing->SourceBlocksCount(), 0);
}

// A settings file that cannot be read, or values in it that cannot be used, start the program with
// the defaults: the user is told once, naming the file or the values.
TEST_F(StartAndClose, ASettingsFileThatCannotBeUsedIsTold)
{
    const std::string ini = Data.Path() + "/rastrel.ini";
    enum TTold { Nothing, Unusable, Unreadable };
    const struct {
        const char* Name;
        std::function<void()> Write;
        TTold Told;
        std::string After; // the text after the language's words; for Unreadable, its start
    } cases[] = {
        {"good", [&] { std::ofstream(ini) << "[Default]\nSnapX=5\n"; }, Nothing, ""},
        {"values of no use", [&] { std::ofstream(ini) << "[Default]\nChainTol=abc\nGridX=0\nSnapX=5\n"; },
         Unusable, "ChainTol=abc\nGridX=0"},
        {"cut short", [&] { std::ofstream(ini) << "[Default]\nSnapX=5\nGridY="; }, Unusable, "GridY="},
        {"a folder", [&] { std::filesystem::create_directories(ini); }, Unreadable,
         "\"" + ini + "\" is not a file."},
        {"too large",
         [&] {
             std::ofstream(ini) << "[Default]\nSnapX=5\n";
             std::filesystem::resize_file(ini, uint64_t(17) << 20);
         },
         Unreadable, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(ini);
        c.Write();
        Boxes.clear();
        Start();
        if (c.Told == Nothing) {
            EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
            EXPECT_EQ(AppConfig->SnapX, 5);
        } else {
            ASSERT_EQ(Boxes.size(), 1U);
            EXPECT_EQ(Boxes[0].Icon, TMsgIcon::Warning);
            if (c.Told == Unusable) {
                EXPECT_EQ(Boxes[0].Text, GetLangString("SettingsUnusable") + "\n" + ini + "\n\n" + c.After);
            } else {
                const std::string start = GetLangString("SettingsUnreadable") + "\n\n" + c.After;
                EXPECT_EQ(Boxes[0].Text.substr(0, start.size()), start);
                EXPECT_NE(Boxes[0].Text.find(ini), std::string::npos);
            }
        }
        EXPECT_TRUE(Main().isVisible());
        Quit();
    }
}

TEST_F(StartAndClose, TheAxesFollowTheirSetting)
{
    {
        TMemIniFile ini(Data.Path() + "/rastrel.ini");
        ini.WriteBool("Default", "SAxis", false);
        ini.UpdateFile();
    }
    Start();
    ASSERT_FALSE(AppConfig->SAxis);
    EXPECT_FALSE(DrawingView->AxesVisible());
    EXPECT_FALSE(Form().sbtAxisOnOff->isChecked());
}

// "Layers.ini" came into force only after the first clear of the drawing: at start every layer
// had its default colour and name.
TEST_F(StartAndClose, TheLayerSettingsFileHoldsFromTheStart)
{
    std::ofstream(Data.Path() + "/Layers.ini") << "[LayersCol]\n0=255\n[LayersPen]\n3=4\n"
                                                  "[LayersName]\n0=Outline\n3=Holes\n";
    Start();
    const TQV_21Layer& outline = ::Drawing->Layers.GetLayer(0);
    EXPECT_EQ(outline.Name, "Outline");
    EXPECT_EQ(outline.Pen.Color(), 255);
    EXPECT_EQ(::Drawing->Layers.GetLayer(3).Name, "Holes");
    EXPECT_EQ(::Drawing->Layers.GetLayer(3).Pen.Width(), 4);
    EXPECT_EQ(::Drawing->Layers.GetLayer(4).Name, "Layer_4");
    // Settings from the file are no edit of the drawing.
    EXPECT_FALSE(outline.Modified);
    // The status bar shows the current layer's colour: red.
    const QColor shown = Main().findChild<QWidget*>("SpTBXCLCol")->palette().color(QPalette::Window);
    EXPECT_EQ(shown, QColor(255, 0, 0));
}

// The window's place kept from the last run was taken as it was: left on a screen since removed,
// or larger than this one, the window opened out of reach. It opens on the screen, and a place
// that fits is kept as it was.
TEST_F(StartAndClose, TheWindowOpensOnTheScreenWhereverItWasLeft)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    struct TCase {
        const char* Name;
        QRect Kept;
        bool KeptAsItWas;
    };
    const TCase cases[] = {
        {"on the screen", QRect(room.left() + 20, room.top() + 30, 810, 610), true},
        {"right of and below the screen", QRect(room.right() + 4000, room.bottom() + 3000, 810, 610), false},
        {"left of and above the screen", QRect(room.left() - 5000, room.top() - 900, 810, 610), false},
        {"larger than the screen", QRect(room.left(), room.top(), room.width() * 3, room.height() * 2),
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            TMemIniFile ini(Data.Path() + "/rastrel.ini");
            ini.WriteInteger("Default", "fWPL", c.Kept.left());
            ini.WriteInteger("Default", "fWPT", c.Kept.top());
            ini.WriteInteger("Default", "fWPW", c.Kept.width());
            ini.WriteInteger("Default", "fWPH", c.Kept.height());
            ini.UpdateFile();
        }
        Make();
        const QRect placed = Main().geometry();
        EXPECT_TRUE(room.contains(placed))
            << placed.x() << " " << placed.y() << " " << placed.width() << " " << placed.height();
        if (c.KeptAsItWas) {
            EXPECT_EQ(placed, c.Kept);
        }
        Quit();
    }
}

// The Exit command had no key: the desktop's Quit key (Ctrl+Q) closes through the same question.
TEST_F(StartAndClose, TheQuitKeyAsksAsExitDoes)
{
    Start();
    EXPECT_EQ(Main().Command("sbtExit")->shortcut(), QKeySequence(QKeySequence::Quit));
    Answers.push_back(TMsgResult::No);
    Main().Viewer()->setFocus();
    QTest::keyClick(Main().Viewer(), Qt::Key_Q, Qt::ControlModifier);
    // The command's close comes once the command has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }));
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_EQ(Boxes[0].Text, GetLangString(451));
    EXPECT_TRUE(Main().isVisible());
    Main().AddRecentFile("/some/where/q.pnc");
    Answers.push_back(TMsgResult::Yes);
    Main().Viewer()->setFocus();
    QTest::keyClick(Main().Viewer(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Boxes.size() == 2; }));
    EXPECT_FALSE(Main().isVisible());
    EXPECT_EQ(AppConfig, nullptr);
    EXPECT_NE(FileText(Data.Path() + "/rastrel.ini").find("q.pnc"), std::string::npos);
}

// While a command's pages showed, the Quit key did nothing: it was off with the file toolbar. It
// closes as the window's close box does, ending the command as its Cancel would.
TEST_F(StartAndClose, TheQuitKeyWorksWhileACommandsPagesShow)
{
    struct TCase {
        const char* Name;
        const char* Command;
    };
    const TCase cases[] = {
        {"an opened picture's placement", "sbtOpen"},
        {"the settings", "sbtSetting"},
        {"a text's pages and its task", "mnuTextSL"},
    };
    SetFileDialogAnswerer(
        [](const TFileDialogRequest&) { return std::string(RASTREL_BUILD_DIR "/bin/samples/lineart.bmp"); });
    struct TAnswered {
        ~TAnswered() { SetFileDialogAnswerer(nullptr); }
    } answered;
    Start();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        Main().Command(c.Command)->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(ToolWin().isVisible());
        const int objects = ::Drawing->ObjectsCount();
        Answers.push_back(TMsgResult::No);
        Main().activateWindow();
        Main().Viewer()->setFocus();
        QTest::keyClick(Main().Viewer(), Qt::Key_Q, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }));
        QApplication::processEvents();
        ASSERT_EQ(Boxes.size(), 1U);
        EXPECT_EQ(Boxes[0].Text, GetLangString(451));
        EXPECT_TRUE(Main().isVisible());
        EXPECT_FALSE(ToolWin().isVisible());
        EXPECT_FALSE(CADProgram->OperationRunning);
        EXPECT_EQ(::Drawing->ObjectsCount(), objects);
    }
    Answers.push_back(TMsgResult::Yes);
    Main().Command("sbtSetting")->trigger();
    Main().activateWindow();
    Main().Viewer()->setFocus();
    QTest::keyClick(Main().Viewer(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Main().isVisible(); }));
    EXPECT_EQ(AppConfig, nullptr);
}

// SIGTERM and SIGHUP ended the program at once: the drawing's changes, the settings and the recent
// files were lost. They close the window as Exit does, with its questions.
TEST_F(StartAndClose, ATermOrHangUpSignalClosesAsExitDoes)
{
    struct TCase {
        const char* Name;
        int Signal;
        bool Changed; // the drawing has changes not saved
        TMsgResult Answer;
        bool Closed;
    };
    const TCase cases[] = {
        {"term, kept", SIGTERM, false, TMsgResult::No, false},
        {"term, changes kept", SIGTERM, true, TMsgResult::Cancel, false},
        {"hang-up, closed", SIGHUP, false, TMsgResult::Yes, true},
        {"term, changes left", SIGTERM, true, TMsgResult::Discard, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(Data.Path() + "/rastrel.ini");
        Boxes.clear();
        Start();
        const TCloseSignals closeSignals(Main());
        if (c.Changed)
            ::Drawing->AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{5, 5, 1}));
        Main().AddRecentFile("/some/where/signal.pnc");
        Answers = {c.Answer};
        std::raise(c.Signal);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.empty(); }));
        QApplication::processEvents();
        ASSERT_EQ(Boxes.size(), 1U);
        EXPECT_EQ(Boxes[0].Buttons, c.Changed ? TMsgButtons::SaveDiscardCancel : TMsgButtons::YesNo);
        EXPECT_EQ(Main().isVisible(), !c.Closed);
        EXPECT_EQ(::Drawing != nullptr, !c.Closed);
        EXPECT_EQ(FileText(Data.Path() + "/rastrel.ini").find("signal.pnc") != std::string::npos, c.Closed);
        EXPECT_FALSE(Main().CloseUnderWay());
        Quit();
    }
}

// The first signal asks; a second one while the close asks ends the program at once, as the
// signal always did.
TEST_F(StartAndClose, ASecondSignalWhileTheCloseAsksEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SignalTwiceWhileTheCloseAsks(), ::testing::KilledBySignal(SIGTERM), "the close asks");
}

// The second signal ended the program before the close could remove its private temporary folder,
// with the tracer's files in it: each such end left one more behind.
TEST_F(StartAndClose, ASecondSignalLeavesNoTemporaryFolder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TTempFolder temp;
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before ? before : "";
    // The program that dies is started anew and makes its folder under this one.
    ::setenv("TMPDIR", temp.Path().c_str(), 1);
    EXPECT_EXIT(SignalTwiceWhileTheCloseAsks(), ::testing::KilledBySignal(SIGTERM), "the close asks");
    if (before)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    // The test's own folders stay, as the program ended before they could go; the program's private
    // folder ("rastrel-" and six letters) must not.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator(temp.Path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind("rastrel-", 0) == 0 && name.rfind("rastrel-test-", 0) != 0)
            left.push_back(name);
    }
    EXPECT_EQ(left, std::vector<std::string>{});
}

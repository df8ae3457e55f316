// The post editor and the post page, used as a user uses them: real clicks and keys, each change
// checked in the post file on disk.
#include "FakeServices.h"
#include "IniFile.h"
#include "PostPage.h"
#include "PostWriterHooks.h"
#include "QVFileDialog.h"
#include "QVLanguage.h"
#include "QVVariabili.h"
#include "TempFolder.h"
#include "UnitConfig.h"
#include "UnitGCodeOutput.h"
#include "UnitPst.h"
#include "UnitPstEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The post used by most tests: a five-line Start_of_file, one Cycle_2 line and an Empty section
// with no keys. Tests compare the file on disk to this exact text to show that nothing was
// written.
const char* const SmallPost = "[Default]\n"
                              "PstVersion=3\n"
                              "File_extension=nc\n"
                              "[Start_of_file]\n"
                              "1=%\n"
                              "2=G21 G90\n"
                              "3=(start)\n"
                              "4=M3\n"
                              "5=G0 Z5\n"
                              "[Cycle_2]\n"
                              "1=G81 [X] [Y]\n"
                              "[Empty]\n";

// A data folder of our own with a "pst" folder, its configuration and the services installed.
struct PostEditor : testing::Test {
    // The data-folder variable is set only around the construction of TAppConfig, so it is read
    // there and is unset again for the rest of the test. After that, "Small" is named as the
    // current post, and its help file gives text for one line section and one key.
    void SetUp() override
    {
        ::setenv("RASTREL_DATA_DIR", Data.Path().c_str(), 1);
        Config = std::make_unique<TAppConfig>();
        ::unsetenv("RASTREL_DATA_DIR");
        // The global configuration points at the fixture's own object, and TearDown sets it back
        // to null before that object is destroyed.
        AppConfig = Config.get();
        std::filesystem::create_directories(PstDir());
        Config->Pst = "Small";
        Write("Small.pst", SmallPost);
        Write("PstComment.txt", "[Start_of_file]\nDesc=Lines written at the start.\n1=The first line\n"
                                "[Default]\nPstVersion=The version of the post\n");
    }
    // The dialog answerer and the writer hooks may hold lambdas that capture the locals of a
    // finished test, so both are cleared here.
    void TearDown() override
    {
        SetFileDialogAnswerer(nullptr);
        WriterHooks = {};
        AppConfig = nullptr;
    }

    std::string PstDir() const { return Data.Path() + "/pst"; }
    void Write(const std::string& Name, const std::string& Text) const
    {
        std::ofstream(PstDir() + "/" + Name, std::ios::binary) << Text;
    }
    // Reads the raw bytes of a post, so a test can compare them exactly with SmallPost.
    std::string Post(const std::string& Name = "Small") const
    {
        return ReadFile(PstDir() + "/" + Name + ".pst");
    }

    // A missing control is recorded as a failure that names it, and null is returned; EXPECT
    // rather than ASSERT lets this work in a function that returns a value.
    template <class T> T* Control(const char* Name) const
    {
        T* w = Editor->findChild<T*>(Name);
        EXPECT_TRUE(w) << Name;
        return w;
    }
    // Each call builds a new editor, which reads the post named in the configuration at that
    // moment. Waiting for the window to become active lets the simulated mouse clicks and keys
    // reach it.
    void Open()
    {
        Editor = std::make_unique<TfrmPstEdit>(WriterHooks);
        Editor->show();
        Editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
    }
    // The grid and the tab bar are found by their object names, so renaming a control in the
    // editor breaks every test that uses it.
    QTableWidget* Grid() const { return Control<QTableWidget>("NiceGridPst"); }
    QTabBar* Tabs() const { return Control<QTabBar>("PstTab"); }
    // Gives the tab captions in tab-bar order, which is the order the editor shows the sections.
    std::vector<std::string> TabNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < Tabs()->count(); ++i)
            names.push_back(Tabs()->tabText(i).toStdString());
        return names;
    }
    // A tab can sit scrolled out of view and then has no usable rectangle, so it is made current
    // before the real click. An unknown name is recorded as a failure.
    void ClickTab(const std::string& Name) const
    {
        for (int i = 0; i < Tabs()->count(); ++i)
            if (Tabs()->tabText(i).toStdString() == Name) {
                Tabs()->setCurrentIndex(i); // scroll it into view first
                QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->tabRect(i).center());
                return;
            }
        ADD_FAILURE() << "no tab " << Name;
    }
    void Click(const char* Button) const { QTest::mouseClick(Control<QPushButton>(Button), Qt::LeftButton); }
    QPoint CellCentre(int Row) const
    {
        QApplication::processEvents(); // the grid lays out its new rows first
        return Grid()->visualRect(Grid()->model()->index(Row, 0)).center();
    }
    // Types Text over the cell of Row, as a user does: a click, F2, the text, Enter.
    void TypeInto(int Row, const QString& Text) const
    {
        // The click makes Row the current cell, and F2 opens its editor. The focused widget must
        // then be that editor and not the grid itself, or F2 did not open one. Ctrl+A selects the
        // old text so the typed text replaces it.
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, CellCentre(Row));
        QTest::keyClick(Grid(), Qt::Key_F2);
        QApplication::processEvents();
        QWidget* edit = QApplication::focusWidget();
        ASSERT_TRUE(edit);
        ASSERT_NE(edit, Grid());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, Text);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents(); // the cell takes the text once the editor has closed
    }
    // The context menu of a grid row and one of its items, clicked.
    void RowMenu(int Row, const char* Item) const
    {
        // The click makes Row current first, because the menu acts on the current row. The context
        // menu event is sent straight to the viewport. The popup it opens is found as the active
        // popup widget, and its item is matched by object name and clicked in the middle of its
        // rectangle.
        QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, CellCentre(Row));
        QContextMenuEvent event(QContextMenuEvent::Mouse, CellCentre(Row),
                                Grid()->viewport()->mapToGlobal(CellCentre(Row)));
        QApplication::sendEvent(Grid()->viewport(), &event);
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "no menu";
        for (QAction* a : menu->actions())
            if (a->objectName() == Item) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        ADD_FAILURE() << "no item " << Item;
    }

    // Members are destroyed in reverse order, so the editor, the hooks and the configuration go
    // before the temporary folder they refer to.
    TTempFolder Data;
    std::unique_ptr<TAppConfig> Config;
    TFakeMainWindow Window;
    // The services are installed on the fake window, which records every message box in Boxes for
    // the tests to count.
    TInstalledServices Installed{&Window};
    // What the program's writer and post processor would fill; the page and editor get them.
    TPostWriterHooks WriterHooks;
    TPostPageHooks PageHooks;
    std::unique_ptr<TfrmPstEdit> Editor;
};

// The file's own sections come first, in file order, and then every line section the file lacks.
// Default has two keys, PstVersion and File_extension, so row 1 is the extension, with its key as
// the row header.
TEST_F(PostEditor, ShowsTheFilesSectionsThenTheMissingLineSections)
{
    Open();
    EXPECT_EQ(TabNames(),
              (std::vector<std::string>{"Default", "Start_of_file", "Cycle_2", "Empty", "Tool_change",
                                        "End_of_file", "BeforeFirstFeedMove", "AfterFirstFeedMove",
                                        "BeforeLastFeedMove", "AfterLastFeedMove"}));
    // The first section is shown with its keys in the gutter.
    EXPECT_EQ(Grid()->rowCount(), 2);
    EXPECT_EQ(Grid()->verticalHeaderItem(1)->text(), "File_extension");
    EXPECT_EQ(Grid()->item(1, 0)->text(), "nc");
    EXPECT_EQ(Control<QGroupBox>("grpBtn")->title(), "Post Small");
}

// With no file for the post, only the line sections are shown, each as three empty rows.
TEST_F(PostEditor, AMissingPostShowsTheLineSectionsEmpty)
{
    Config->Pst = "Nowhere";
    Open();
    EXPECT_EQ(TabNames(), PstLineSections);
    for (const std::string& section : PstLineSections) {
        ClickTab(section);
        EXPECT_EQ(Grid()->rowCount(), 3) << section;
        EXPECT_EQ(Grid()->item(0, 0)->text(), "") << section;
    }
}

// Line sections number their rows from 1, so row 4 is headed "5". The help shows the section name,
// its Desc text, a blank line and then each key's help. Default has no Desc, so its help has an
// empty second line.
TEST_F(PostEditor, ALineSectionShowsItsHelpAndRowNumbers)
{
    Open();
    ClickTab("Start_of_file");
    EXPECT_EQ(Grid()->rowCount(), 5);
    EXPECT_EQ(Grid()->model()->headerData(4, Qt::Vertical).toString(), "5");
    EXPECT_EQ(Grid()->item(1, 0)->text(), "G21 G90");
    EXPECT_EQ(Grid()->horizontalHeaderItem(0)->text(), "Start_of_file");
    EXPECT_EQ(Control<QPlainTextEdit>("MemoPst")->toPlainText().toStdString(),
              "Start_of_file\nLines written at the start.\n\n1=The first line\n");
    ClickTab("Default");
    EXPECT_EQ(Control<QPlainTextEdit>("MemoPst")->toPlainText().toStdString(),
              "Default\n\nPstVersion=The version of the post\n");
}

// Row 2 is "(start)". After the delete the file has keys 1 to 4 with no gap where 3 was, and M3
// and G0 Z5 move down to 3 and 4.
TEST_F(PostEditor, DeletingARowAndSavingRenumbersTheLines)
{
    Open();
    ClickTab("Start_of_file");
    RowMenu(2, "mnuEdPstDel");
    EXPECT_EQ(Grid()->rowCount(), 4);
    Click("sbtPstSave");
    TMemIniFile saved(PstDir() + "/Small.pst");
    saved.Load();
    EXPECT_EQ(saved.ReadSectionValues("Start_of_file"),
              (std::vector<std::pair<std::string, std::string>>{
                  {"1", "%"}, {"2", "G21 G90"}, {"3", "M3"}, {"4", "G0 Z5"}}));
    // The other sections are as they were.
    EXPECT_EQ(saved.ReadString("Cycle_2", "1", ""), "G81 [X] [Y]");
}

// The new empty row goes at index 1, before "G21 G90". So the typed G17 is saved as key 2, the old
// key 2 becomes 3, and the last line moves from 5 to 6.
TEST_F(PostEditor, InsertingARowPutsItBeforeTheCurrentOne)
{
    Open();
    ClickTab("Start_of_file");
    RowMenu(1, "mnuEdPstIns");
    TypeInto(1, "G17");
    Click("sbtPstSave");
    TMemIniFile saved(PstDir() + "/Small.pst");
    saved.Load();
    EXPECT_EQ(saved.ReadString("Start_of_file", "2", ""), "G17");
    EXPECT_EQ(saved.ReadString("Start_of_file", "3", ""), "G21 G90");
    EXPECT_EQ(saved.ReadString("Start_of_file", "6", ""), "G0 Z5");
}

// Row 1 of Default is File_extension. Test stays off until the edit is saved, and Save calls
// ReloadPost exactly once.
TEST_F(PostEditor, TypingDisablesTestUntilSaved)
{
    int reloads = 0;
    WriterHooks.ReloadPost = [&reloads] { ++reloads; };
    Open();
    auto* test = Control<QPushButton>("sbtPstTest");
    auto* save = Control<QPushButton>("sbtPstSave");
    EXPECT_TRUE(test->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    TypeInto(1, "tap");
    EXPECT_FALSE(test->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(Control<QPushButton>("sbtPstSaveAs")->isEnabled());
    // Not on disk before Save.
    EXPECT_EQ(Post(), SmallPost);
    ASSERT_TRUE(Editor->isVisible());
    ASSERT_TRUE(save->isVisible());
    Click("sbtPstSave");
    EXPECT_TRUE(test->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(reloads, 1);
    TMemIniFile saved(PstDir() + "/Small.pst");
    saved.Load();
    EXPECT_EQ(saved.ReadString("Default", "File_extension", ""), "tap");
}

// Empty has no keys, so a typed row has no key name. The check is that the file holds no "=lost"
// line.
TEST_F(PostEditor, AnEmptyNamedSectionWritesNoNamelessKey)
{
    Open();
    ClickTab("Empty");
    EXPECT_EQ(Grid()->rowCount(), 3);
    TypeInto(0, "lost");
    Click("sbtPstSave");
    EXPECT_EQ(Post().find("=lost"), std::string::npos) << Post();
}

// Ok closes the editor and drops the unsaved edit, so the file still equals SmallPost.
TEST_F(PostEditor, ClosingDropsWhatWasNotSaved)
{
    Open();
    TypeInto(0, "9");
    Click("sbtPstOk");
    EXPECT_FALSE(Editor->isVisible());
    EXPECT_EQ(Post(), SmallPost);
}

// One Save As case. Written says whether the chosen file should exist, CurrentPost is the post the
// configuration should name afterwards, and Messages is the number of message boxes expected.
struct TSaveAsCase {
    const char* Name;
    std::string Chosen; // relative to the data folder; empty: the user cancels
    bool Written;
    std::string CurrentPost;
    size_t Messages;
};
// Makes gtest print a case by its name rather than by its bytes.
void PrintTo(const TSaveAsCase& c, std::ostream* out)
{
    *out << c.Name;
}

class PostEditorSaveAs : public PostEditor, public testing::WithParamInterface<TSaveAsCase> {};

TEST_P(PostEditorSaveAs, WritesOnlyAChosenPostInThePostFolder)
{
    const TSaveAsCase& c = GetParam();
    std::filesystem::create_directories(Data.Path() + "/elsewhere");
    std::vector<TFileDialogRequest> asked;
    // The fake dialog records each request. It answers with a path under the data folder, or with
    // empty text for a cancel.
    SetFileDialogAnswerer([&](const TFileDialogRequest& Request) {
        asked.push_back(Request);
        return c.Chosen.empty() ? std::string() : Data.Path() + "/" + c.Chosen;
    });
    Open();
    TypeInto(1, "tap");
    Click("sbtPstSaveAs");
    // The dialog must be asked once, as a save dialog that starts at the current post and adds
    // "pst" by default.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].Save);
    EXPECT_EQ(asked[0].Start, PstDir() + "/Small.pst");
    EXPECT_EQ(asked[0].DefaultSuffix, "pst");
    // The post the editor opened is never changed by Save As.
    EXPECT_EQ(Post(), SmallPost);
    if (!c.Chosen.empty()) {
        EXPECT_EQ(std::filesystem::exists(Data.Path() + "/" + c.Chosen), c.Written);
    }
    if (c.Written) {
        EXPECT_NE(ReadFile(Data.Path() + "/" + c.Chosen).find("File_extension=tap"), std::string::npos);
    }
    EXPECT_EQ(Config->Pst, c.CurrentPost);
    EXPECT_EQ(Window.Boxes.size(), c.Messages);
    // Test is enabled again only when Save As wrote a file; otherwise the edit is still unsaved.
    EXPECT_EQ(Control<QPushButton>("sbtPstTest")->isEnabled(), c.Written);
}

// A cancel writes nothing and keeps Small. A name inside pst is written and becomes the current
// post "Mine". A name in another folder is refused with one message box, and Small stays current.
const TSaveAsCase SaveAsCases[] = {
    {"cancelled", "", false, "Small", 0},
    {"a new post", "pst/Mine.pst", true, "Mine", 0},
    {"another folder", "elsewhere/Mine.pst", false, "Small", 1},
};
// gtest test names may not contain spaces, so each case's name has its spaces turned into
// underscores.
INSTANTIATE_TEST_SUITE_P(Choices, PostEditorSaveAs, testing::ValuesIn(SaveAsCases),
                         [](const testing::TestParamInfo<TSaveAsCase>& p) {
                             std::string name = p.param.Name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// The hook is told whether the cycle is wanted and returns the file whose text the help box then
// shows. On Default the contour is asked for (false); on Cycle_2 the button reads "Test cycle" and
// the cycle is asked for (true).
TEST_F(PostEditor, TestShowsTheProgramOfTheCycleOrTheContour)
{
    std::vector<bool> cycles;
    WriterHooks.WriteTest = [&](bool Cycle) {
        cycles.push_back(Cycle);
        const std::string file = Data.Path() + "/test.nc";
        std::ofstream(file) << (Cycle ? "G81 X0 Y0\n" : "G1 X5 Y0\n");
        return file;
    };
    Open();
    Click("sbtPstTest");
    EXPECT_EQ(Control<QPlainTextEdit>("MemoPst")->toPlainText(), "G1 X5 Y0\n");
    ClickTab("Cycle_2");
    EXPECT_EQ(Control<QPushButton>("sbtPstTest")->text(), "Test cycle");
    Click("sbtPstTest");
    EXPECT_EQ(Control<QPlainTextEdit>("MemoPst")->toPlainText(), "G81 X0 Y0\n");
    EXPECT_EQ(cycles, (std::vector<bool>{false, true}));
}

// The test through the program's own writer: the contour of the saved post, as the file beside
// this test expects it.
TEST_F(PostEditor, TestShowsTheProgramOfTheSavedPost)
{
    // The ISO post shipped with the program is copied into the temporary pst folder, so the test
    // runs the real post without touching the shipped one.
    Write("ISO.pst", ReadFile(ProgramFolder() + "/pst/ISO.pst"));
    Config->Pst = "ISO";
    TOpGCodeWriter writer;
    // The real writer fills the hooks, so Test runs the whole output path instead of a fake.
    InstallPostWriterHooks(WriterHooks, writer);
    Open();
    Click("sbtPstTest");
    std::string expected = ReadFile(std::string(RASTREL_TEST_DATA) + "/cnc/post-test-iso.nc");
    // Carriage returns are removed, so the expected file matches however its line endings were
    // stored.
    expected.erase(std::remove(expected.begin(), expected.end(), '\r'), expected.end());
    EXPECT_EQ(Control<QPlainTextEdit>("MemoPst")->toPlainText().toStdString(), expected);
    EXPECT_TRUE(Window.Boxes.empty());
    // The hooks are cleared here, while the local writer still exists, instead of being left for
    // TearDown.
    WriterHooks = {};
    RemoveTempPath();
}

// ---- The post page

struct PostPageTest : PostEditor {
    // Builds the page on the fixture's page hooks and writer hooks, and waits until it is active
    // so that keys reach it.
    void OpenPage()
    {
        Page = std::make_unique<TPostPage>(PageHooks, WriterHooks);
        Page->show();
        Page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Page.get()));
    }
    template <class T> T* PageControl(const char* Name) const
    {
        T* w = Page->findChild<T*>(Name);
        EXPECT_TRUE(w) << Name;
        return w;
    }
    // Chooses a post from the combo's list with the keyboard.
    void Choose(const QString& Name)
    {
        auto* combo = PageControl<QComboBox>("cboPostName");
        combo->setFocus();
        const int target = combo->findText(Name);
        ASSERT_GE(target, 0) << Name.toStdString();
        while (combo->currentIndex() < target)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > target)
            QTest::keyClick(combo, Qt::Key_Up);
    }
    std::unique_ptr<TPostPage> Page;
};

// Only .pst files are listed, without their extension, so notes.txt is left out. Alpha sorts
// first, and the current entry is the post named in the configuration.
TEST_F(PostPageTest, ListsThePostsOfThePostFolder)
{
    Write("Alpha.pst", "[Default]\nPstVersion=3\n");
    Write("notes.txt", "");
    OpenPage();
    auto* combo = PageControl<QComboBox>("cboPostName");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Alpha");
    EXPECT_EQ(combo->currentText(), "Small");
}

// Alpha has PstVersion 2 while Small has 3. Choosing Alpha changes the configuration, tells the
// writer and reloads, with one warning box. Choosing Small back reloads again but adds no box.
TEST_F(PostPageTest, AnOldPostIsWarnedOfOnce)
{
    Write("Alpha.pst", "[Default]\nPstVersion=2\n");
    std::vector<std::string> changed;
    int reloads = 0;
    WriterHooks.PostChanged = [&](const std::string& Name) { changed.push_back(Name); };
    WriterHooks.ReloadPost = [&] { ++reloads; };
    OpenPage();
    Choose("Alpha");
    EXPECT_EQ(Config->Pst, "Alpha");
    EXPECT_EQ(changed, std::vector<std::string>{"Alpha"});
    EXPECT_EQ(reloads, 1);
    ASSERT_EQ(Window.Boxes.size(), 1u);
    EXPECT_EQ(Window.Boxes[0].Icon, TMsgIcon::Warning);
    Choose("Small");
    EXPECT_EQ(Window.Boxes.size(), 1u);
    EXPECT_EQ(reloads, 2);
}

// The file is removed after the page has listed it. One Up from Small chooses Alpha, whose file is
// missing: one box names the file, nothing is reloaded or changed, and the combo goes back to
// Small.
TEST_F(PostPageTest, APostWhoseFileWentMissingIsReported)
{
    Write("Alpha.pst", "[Default]\nPstVersion=3\n");
    int reloads = 0;
    std::vector<std::string> changed;
    WriterHooks.ReloadPost = [&] { ++reloads; };
    WriterHooks.PostChanged = [&](const std::string& Name) { changed.push_back(Name); };
    OpenPage();
    std::filesystem::remove(PstDir() + "/Alpha.pst");
    // Alpha stands above the current post: one key chooses it, and the refusal puts the list back.
    auto* combo = PageControl<QComboBox>("cboPostName");
    ASSERT_EQ(combo->findText("Alpha") + 1, combo->currentIndex());
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);
    ASSERT_EQ(Window.Boxes.size(), 1u);
    EXPECT_NE(Window.Boxes[0].Text.find("Alpha.pst"), std::string::npos);
    EXPECT_EQ(reloads, 0);
    // The writer keeps its post, and the configuration, the tree and the list name that post.
    EXPECT_EQ(Config->Pst, "Small");
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(combo->currentText(), "Small");
}

// The extension is passed to the writer as typed, in capitals, once Return is pressed.
TEST_F(PostPageTest, TheExtensionIsTakenAsTyped)
{
    std::vector<std::string> extensions;
    WriterHooks.SetFileExtension = [&](const std::string& E) { extensions.push_back(E); };
    OpenPage();
    auto* ext = PageControl<QLineEdit>("txtPstExt");
    QTest::mouseClick(ext, Qt::LeftButton);
    QTest::keyClicks(ext, "TAP");
    QTest::keyClick(ext, Qt::Key_Return);
    EXPECT_EQ(extensions, std::vector<std::string>{"TAP"});
}

// The page is filled through the page hooks' Loaded, and the extension and the comment count are
// checked against the read post's own fields.
TEST_F(PostPageTest, ALoadedPostFillsThePage)
{
    OpenPage();
    TPostProcessor post;
    TMemIniFile ini;
    ini.Parse("[Default]\nFile_extension=TAP\n[Post Comment]\n1=For a small mill\n");
    post.ReadPost(ini, "Small", 0);
    PageHooks.Loaded(post);
    EXPECT_TRUE(PageControl<QRadioButton>("rbtPstInch")->isChecked());
    EXPECT_EQ(PageControl<QLineEdit>("txtPstExt")->text(), QString::fromStdString(post.FileExtension));
    ASSERT_EQ(PageControl<QListWidget>("lstPstCommento")->count(), static_cast<int>(post.PostComment.size()));
}

// The check runs from a zero-delay timer, in the first event loop that turns after the Edit click.
// The expectation after the click relies on that timer having run, and on its Ok click having
// closed the editor, before the click returns.
TEST_F(PostPageTest, TheEditButtonOpensTheEditorOnTheCurrentPost)
{
    OpenPage();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        TfrmPstEdit* editor = Page->Editor();
        shown = editor->isVisible();
        if (auto* tabs = editor->findChild<QTabBar*>("PstTab"))
            shown = shown && tabs->tabText(0) == "Default";
        QTest::mouseClick(editor->findChild<QPushButton*>("sbtPstOk"), Qt::LeftButton);
    });
    QTest::mouseClick(PageControl<QPushButton>("sbtPstEdit"), Qt::LeftButton);
    EXPECT_TRUE(shown);
}

} // namespace

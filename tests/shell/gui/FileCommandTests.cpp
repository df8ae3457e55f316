// The file commands from the main window's buttons: the dialogs answered by the test, the
// placement panel on the tool window, the caption and the recent files; the question before a
// drawing with changes not saved is closed or replaced.
#include "ShellFixture.h"

#include "DlgOpenGeo.h"
#include "FileCommands.h"
#include "FileSizeLimit.h"
#include "MainFileHost.h"
#include "QVCmp.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVGeoPage.h"
#include "QVGeoTree.h"
#include "QVGeoTreeModel.h"
#include "QVInfoEdit.h"
#include "QVInfoEditWidget.h"
#include "QVLanguage.h"
#include "QVRegistry.h"
#include "QVScene.h"
#include "QVServices.h"
#include "QVStock.h"
#include "QVSurf3D.h"
#include "SceneWidget.h"
#include "StlFixtures.h"
#include "UndoRecord.h"
#include "UndoRedo.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>

namespace {
const std::string DxfTwoLines = "0\nSECTION\n2\nENTITIES\n"
                                "0\nLINE\n8\n0\n10\n10\n20\n20\n11\n110\n21\n20\n"
                                "0\nLINE\n8\n0\n10\n10\n20\n70\n11\n110\n21\n70\n"
                                "0\nENDSEC\n0\nEOF\n";

std::string Write(const std::string& Name, const std::string& Text)
{
    std::ofstream(Name, std::ios::binary) << Text;
    return Name;
}

std::string FileBytes(const std::string& Name)
{
    std::ifstream in(Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TFileCommandFixture : public TShellFixture {
public:
    // The names the dialogs give, in order; an empty one is a cancel.
    std::deque<std::string> Names;
    std::vector<TFileDialogRequest> Dialogs;

    void SetUp() override
    {
        TShellFixture::SetUp();
        SetFileDialogAnswerer([this](const TFileDialogRequest& R) {
            Dialogs.push_back(R);
            if (Names.empty())
                return std::string();
            std::string name = Names.front();
            Names.pop_front();
            return name;
        });
    }
    void TearDown() override
    {
        TShellFixture::TearDown();
        SetFileDialogAnswerer(nullptr);
    }

    // A real click on a button of the file toolbar.
    void ClickButton(QAction* Action)
    {
        auto* button = qobject_cast<QToolButton*>(Form().tbrFile->widgetForAction(Action));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(4, button->height() / 2));
        QApplication::processEvents();
    }
    void AddLines(int Count)
    {
        for (int i = 0; i < Count; ++i)
            ::Drawing->AddObject(
                -1, std::make_unique<TLine2D>(-1, TPoint2D{0, double(i), 1}, TPoint2D{10, double(i), 1}));
    }
};
} // namespace

using FileCommandsFromButtons = TFileCommandFixture;

TEST_F(FileCommandsFromButtons, OpenADxfShowsItsObjectsAndThePlacementPanel)
{
    Start();
    const std::string dxf = Write(Data.Path() + "/lines.dxf", DxfTwoLines);
    Names.push_back(dxf);
    ClickButton(Form().sbtOpen);
    ASSERT_EQ(Dialogs.size(), 1U);
    EXPECT_FALSE(Dialogs[0].Save);
    EXPECT_EQ(::Drawing->ObjectsCount(), 2);
    EXPECT_EQ(CurrentFile.Kind, fkDxf);
    EXPECT_EQ(Main().windowTitle().toStdString(), AppTitle + " - " + dxf);
    EXPECT_EQ(Main().RecentFiles(), QStringList{QString::fromStdString(dxf)});
    // The panel is on the tool window's placement sheet, at its size.
    ASSERT_NE(DlgOpenGeo, nullptr);
    TDlgOpenGeo* panel = Main().FileHost().Panel();
    ASSERT_EQ(DlgOpenGeo, panel);
    EXPECT_TRUE(ToolWin().isVisible());
    EXPECT_EQ(panel->Page()->parentWidget(), ToolWin().Sheet("tabOpenR"));
    EXPECT_TRUE(panel->Page()->isVisible());
    EXPECT_EQ(ToolWin().windowTitle().toStdString(), GetLangToolWin("twOpDxf"));
    EXPECT_TRUE(Boxes.empty());
    QApplication::processEvents();
    EXPECT_TRUE(ToolWin().grab().toImage().save(RASTREL_BUILD_DIR "/shell-placement-panel.png"));

    // Done closes the tool window, which frees the panel.
    auto* done = ToolWin().findChild<QPushButton*>("sbtOpenDone");
    ASSERT_NE(done, nullptr);
    ASSERT_TRUE(done->isEnabled());
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_FALSE(ToolWin().isVisible());
    QApplication::processEvents();
    EXPECT_EQ(DlgOpenGeo, nullptr);
    EXPECT_EQ(Main().FileHost().Panel(), nullptr);
    EXPECT_EQ(::Drawing->ObjectsCount(), 2);
}

// Nothing on the placement panel is cut off: a size of 1083.733 shows its first digit, and the
// information lines show whole (the tree scrolls sideways rather than cut them).
TEST_F(FileCommandsFromButtons, ThePlacementPanelShowsItsNumbersAndLinesWhole)
{
    Start();
    Names.push_back(Write(Data.Path() + "/wide.dxf",
                          "0\nSECTION\n2\nENTITIES\n"
                          "0\nLINE\n8\n0\n10\n-12.5\n20\n20\n11\n1071.233\n21\n770.25\n"
                          "0\nENDSEC\n0\nEOF\n"));
    ClickButton(Form().sbtOpen);
    ASSERT_TRUE(Boxes.empty());
    QApplication::processEvents();
    auto* sizeX = ToolWin().findChild<QLineEdit*>("txtAttriba");
    ASSERT_NE(sizeX, nullptr);
    EXPECT_EQ(sizeX->text().toStdString(), "1083.733");
    int fields = 0;
    for (QLineEdit* edit : ToolWin().findChildren<QLineEdit*>()) {
        if (!edit->isVisible())
            continue;
        ++fields;
        SCOPED_TRACE(edit->objectName().toStdString());
        // Whole numbers of this size fit: the frame and the edit's own margins beside the text.
        const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        for (const QString& text : {edit->text(), QString("-1083.733")})
            EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(text) + 2 * frame + 4)
                << text.toStdString();
    }
    EXPECT_GE(fields, 5);
    auto* tree = ToolWin().findChild<QTreeWidget*>("tvOpenInfo");
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    QApplication::processEvents();
    int lines = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++lines) {
        int depth = 1; // the root's own branch mark
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        const QString text = (*it)->text(0);
        EXPECT_GE(tree->columnWidth(0),
                  depth * tree->indentation() + tree->fontMetrics().horizontalAdvance(text))
            << text.toStdString();
    }
    EXPECT_GE(lines, 6);
    EXPECT_TRUE(ToolWin().grab().toImage().save(RASTREL_BUILD_DIR "/shell-placement-wide-numbers.png"));
}

TEST_F(FileCommandsFromButtons, OpenAnSvgPlacesItAndABrokenOneIsTold)
{
    Start();
    const std::string svg = RASTREL_TEST_DATA "/svg/shapes.svg";
    Names.push_back(svg);
    ClickButton(Form().sbtOpen);
    ASSERT_TRUE(Boxes.empty()) << Boxes.back().Text;
    EXPECT_EQ(CurrentFile.Kind, fkSvg);
    EXPECT_EQ(::Drawing->ObjectsCount(), 6);
    EXPECT_EQ(Main().windowTitle().toStdString(), AppTitle + " - " + svg);
    EXPECT_TRUE(ToolWin().isVisible());
    EXPECT_EQ(ToolWin().windowTitle().toStdString(), GetLangToolWin("twOpSvg"));
    // The red rectangle on the layer of its colour.
    EXPECT_EQ(::Drawing->Layers.GetLayer(155).Pen.Color(), 0x2F2FFF);

    // Sized to 400 wide and placed by its bottom-left corner, then Done.
    auto* sizeX = ToolWin().findChild<QLineEdit*>("txtAttriba");
    ASSERT_NE(sizeX, nullptr);
    sizeX->selectAll();
    QTest::keyClick(sizeX, Qt::Key_Delete);
    QTest::keyClicks(sizeX, "360");
    auto* corner = ToolWin().findChild<QRadioButton*>("rbtOrigin1");
    ASSERT_NE(corner, nullptr);
    QTest::mouseClick(corner, Qt::LeftButton, Qt::NoModifier, QPoint(4, corner->height() / 2));
    QTest::mouseClick(ToolWin().findChild<QPushButton*>("sbtOpenApply"), Qt::LeftButton);
    QApplication::processEvents();
    TRect2D r;
    ::Drawing->GetExtents(r);
    EXPECT_NEAR(r.First.X, 0, 1e-9);
    EXPECT_NEAR(r.First.Y, 0, 1e-9);
    EXPECT_NEAR(r.Second.X - r.First.X, 360, 1e-6);
    EXPECT_TRUE(Main().grab().toImage().save(RASTREL_BUILD_DIR "/shell-svg-open.png"));
    EXPECT_TRUE(ToolWin().grab().toImage().save(RASTREL_BUILD_DIR "/shell-svg-placement-panel.png"));
    QTest::mouseClick(ToolWin().findChild<QPushButton*>("sbtOpenDone"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(ToolWin().isVisible());
    EXPECT_EQ(::Drawing->ObjectsCount(), 6);

    // A broken file after the placed drawing's changes were discarded: told with its name and
    // the reason, and the drawing is as it was.
    const std::string broken = Write(Data.Path() + "/broken.svg", "<svg><path d='M 0 0 L 5'/></svg>");
    Names.push_back(broken);
    Answers.push_back(TMsgResult::Discard);
    ClickButton(Form().sbtOpen);
    ASSERT_EQ(Boxes.size(), 2U);
    EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::SaveDiscardCancel);
    EXPECT_NE(Boxes[1].Text.find(broken), std::string::npos) << Boxes[1].Text;
    EXPECT_NE(Boxes[1].Text.find("A path's data ends before its command L has all its numbers."),
              std::string::npos)
        << Boxes[1].Text;
    EXPECT_EQ(::Drawing->ObjectsCount(), 6);
    EXPECT_EQ(CurrentFile.Kind, fkFailed);
    EXPECT_FALSE(ToolWin().isVisible());
    EXPECT_FALSE(Form().ProgressBar1->isVisible());
}

TEST_F(FileCommandsFromButtons, OpenAnStlShowsTheSurfaceInTheStockBoxAndPlacesIt)
{
    Start();
    const std::string stl = Write(Data.Path() + "/box.stl", AsciiStl(BoxMesh(0, 0, 0, 10, 20, 5)));
    Names.push_back(stl);
    ClickButton(Form().sbtOpen);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(CurrentFile.Kind, fkStl);
    ASSERT_EQ(::Drawing->ObjectsCount(), 1);
    TQV_STLSurf* surface = nullptr;
    {
        auto it = ::Drawing->ObjectsIterator();
        surface = dynamic_cast<TQV_STLSurf*>(it.First());
    }
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(ToolWin().windowTitle().toStdString(), GetLangToolWin("twOpStl"));
    // The mesh and the stock box around it in the 3D group, seen with the depth test.
    ASSERT_NE(DrawingView, nullptr);
    EXPECT_TRUE(DrawingView->Scene->DepthTest());
    ASSERT_NE(surface->Mesh.Get(), nullptr);
    EXPECT_EQ(surface->Mesh.Get()->Parent(), DrawingView->Group3D);
    ASSERT_NE(Grezzo, nullptr);
    EXPECT_DOUBLE_EQ(Grezzo->Height(), 5);

    // Z sized to 10 on the panel, then Apply: the surface and the stock box double.
    auto* sizeZ = ToolWin().findChild<QLineEdit*>("txtAttribc");
    ASSERT_NE(sizeZ, nullptr);
    sizeZ->selectAll();
    QTest::keyClick(sizeZ, Qt::Key_Delete);
    QTest::keyClicks(sizeZ, "10");
    auto* apply = ToolWin().findChild<QPushButton*>("sbtOpenApply");
    ASSERT_NE(apply, nullptr);
    QTest::mouseClick(apply, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(surface->Box3D.Second.X, 20);
    EXPECT_DOUBLE_EQ(surface->Box3D.Second.Z, 10);
    EXPECT_DOUBLE_EQ(Grezzo->Height(), 10);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Main().grab().toImage().save(RASTREL_BUILD_DIR "/shell-stl-open.png"));
    EXPECT_TRUE(ToolWin().grab().toImage().save(RASTREL_BUILD_DIR "/shell-stl-placement-panel.png"));

    // The file toolbar is off while the panel shows.
    EXPECT_FALSE(Form().sbtOpen->isEnabled());
    ToolWin().close();
    // Another file: the drawing is cleared (the surface's mesh goes) and the depth test is off.
    // The placement was an edit: it is discarded.
    const std::string dxf = Write(Data.Path() + "/lines.dxf", DxfTwoLines);
    Names.push_back(dxf);
    Answers.push_back(TMsgResult::Discard);
    ClickButton(Form().sbtOpen);
    EXPECT_EQ(CurrentFile.Kind, fkDxf);
    EXPECT_FALSE(DrawingView->Scene->DepthTest());
    for (int i = 0; i < DrawingView->Group3D->Count(); ++i)
        EXPECT_NE(DrawingView->Group3D->Child(i)->Kind(), TSceneNodeKind::Mesh);
}

TEST_F(FileCommandsFromButtons, NewAndOpenLeaveNothingOfAnOpenedSurfaceInTheView)
{
    struct TCase {
        const char* Name;
        bool New; // else another file is opened
    };
    for (const TCase& c : {TCase{"New", true}, TCase{"Open", false}}) {
        SCOPED_TRACE(c.Name);
        Start();
        Names.push_back(Write(Data.Path() + "/box.stl", AsciiStl(BoxMesh(0, 0, 0, 10, 20, 5))));
        ClickButton(Form().sbtOpen);
        ASSERT_EQ(CurrentFile.Kind, fkStl);
        QTest::mouseClick(ToolWin().findChild<QPushButton*>("sbtOpenDone"), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_NE(Grezzo, nullptr);
        ASSERT_DOUBLE_EQ(Grezzo->Height(), 5);

        Answers.push_back(TMsgResult::Yes);
        if (c.New) {
            ClickButton(Form().sbtNew);
        } else {
            Names.push_back(Write(Data.Path() + "/lines.dxf", DxfTwoLines));
            ClickButton(Form().sbtOpen);
            ASSERT_EQ(CurrentFile.Kind, fkDxf);
        }
        ASSERT_EQ(Answers.size(), 0U);
        // Neither the mesh nor the stock box sized to it is drawn any more.
        for (int i = 0; i < DrawingView->Group3D->Count(); ++i)
            EXPECT_NE(DrawingView->Group3D->Child(i)->Kind(), TSceneNodeKind::Mesh);
        ASSERT_NE(Grezzo, nullptr);
        EXPECT_DOUBLE_EQ(Grezzo->Height(), 0);
        EXPECT_DOUBLE_EQ(Grezzo->StockBox.Second.X - Grezzo->StockBox.First.X, 0);
        EXPECT_DOUBLE_EQ(Grezzo->StockBox.Second.Y - Grezzo->StockBox.First.Y, 0);
        Quit();
    }
}

// The desktop's keys for the file commands and Undo, pressed while the view has the focus.
TEST_F(FileCommandsFromButtons, TheDesktopKeysRunTheirCommands)
{
    struct TCase {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        // The lines in the drawing before the key: an open asks the clear question first.
        int Lines;
        int OpenDialogs, SaveDialogs, Questions;
        int LinesLeft;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const std::vector<TCase> cases = {
        {"Ctrl+O opens", Qt::Key_O, ctrl, 0, 1, 0, 0, 0},
        {"Ctrl+S saves", Qt::Key_S, ctrl, 2, 0, 1, 0, 2},
        {"Ctrl+Shift+S saves as", Qt::Key_S, ctrl | Qt::ShiftModifier, 2, 0, 1, 0, 2},
        // The clear question, answered No.
        {"Ctrl+N clears", Qt::Key_N, ctrl, 2, 0, 0, 1, 2},
        {"Ctrl+Z undoes the last line", Qt::Key_Z, ctrl, 2, 0, 0, 0, 1},
    };
    Start();
    ASSERT_NE(UndoRedo, nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        while (::Drawing->ObjectsCount() < c.Lines) {
            auto line = std::make_unique<TLine2D>(-1, TPoint2D{0, 5, 1}, TPoint2D{10, 5, 1});
            TUndoRecord(TUndoKind::NewObjects)
                .Added(*::Drawing->AddObject(-1, std::move(line)))
                .Push(*UndoRedo);
        }
        Dialogs.clear();
        Boxes.clear();
        Main().Viewer()->setFocus();
        QTest::keyClick(Main().Viewer(), c.Key, c.Modifiers);
        QApplication::processEvents();
        const auto count = [&](bool Save) {
            return int(std::count_if(Dialogs.begin(), Dialogs.end(),
                                     [&](const TFileDialogRequest& R) { return R.Save == Save; }));
        };
        EXPECT_EQ(count(false), c.OpenDialogs);
        EXPECT_EQ(count(true), c.SaveDialogs);
        EXPECT_EQ(int(Boxes.size()), c.Questions);
        EXPECT_EQ(::Drawing->ObjectsCount(), c.LinesLeft);
    }
}

// While the tool window shows a command's page, the main window's file, drawing and edit
// commands stay off, however the command ended its long job (an open's busy state ends after its
// page is up); closing the page brings them back.
TEST_F(FileCommandsFromButtons, TheToolbarsStayOffWhileACommandsPageShows)
{
    struct TCase {
        const char* Name;
        std::string File; // opened first; then Vectorize when Trace is set
        bool Trace;
    };
    Start();
    const std::vector<TCase> cases = {
        {"open DXF", Write(Data.Path() + "/lines.dxf", DxfTwoLines), false},
        {"open SVG", RASTREL_TEST_DATA "/svg/shapes.svg", false},
        {"open STL", Write(Data.Path() + "/box.stl", AsciiStl(BoxMesh(0, 0, 0, 10, 20, 5))), false},
        {"open BMP", RASTREL_BUILD_DIR "/bin/samples/lineart.bmp", false},
        {"vectorize", RASTREL_BUILD_DIR "/bin/samples/lineart.bmp", true},
    };
    const auto idle = [&] {
        std::string off;
        for (QWidget* w : std::initializer_list<QWidget*>{Form().tbrFile, Form().tbrCreate, Form().tbrEdit,
                                                          Form().tbrMRU, Form().pgCtrGeoCnc})
            if (!w->isEnabled())
                off += w->objectName().toStdString() + " ";
        for (QAction* a : {Form().sbtNew, Form().sbtOpen, Form().sbtSave, Form().sbtVect, Form().sbtUndo})
            if (!a->isEnabled())
                off += a->objectName().toStdString() + " ";
        return off;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (::Drawing->ObjectsCount() > 0)
            Answers.push_back(TMsgResult::Yes);
        Names.push_back(c.File);
        ClickButton(Form().sbtOpen);
        ASSERT_NE(CurrentFile.Kind, fkFailed);
        ASSERT_TRUE(Answers.empty());
        if (c.Trace) {
            QTest::mouseClick(ToolWin().findChild<QPushButton*>("sbtOpenDone"), Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_EQ(idle(), "");
            ClickButton(Form().sbtVect);
        }
        QApplication::processEvents();
        ASSERT_TRUE(ToolWin().isVisible());
        EXPECT_EQ(idle(),
                  "tbrFile tbrCreate tbrEdit tbrMRU pgCtrGeoCnc sbtNew sbtOpen sbtSave sbtVect sbtUndo ");
        EXPECT_TRUE(Form().tbrView->isEnabled());
        ToolWin().close();
        QApplication::processEvents();
        EXPECT_EQ(idle(), "");
    }
}

TEST_F(FileCommandsFromButtons, ADamagedFileIsToldWithItsNameAndChangesNothing)
{
    Start();
    // Merged into a drawing with objects: no clear question, and a damaged file leaves it.
    AddLines(3);
    const std::string bad = Write(Data.Path() + "/bad.pnc", "not a drawing at all");
    Names.push_back(bad);
    Form().mnuMerge->trigger();
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_NE(Boxes[0].Text.find(bad), std::string::npos) << Boxes[0].Text;
    EXPECT_EQ(::Drawing->ObjectsCount(), 3);

    // Opened after the question about the drawing's changes is answered Cancel: nothing happens
    // at all.
    Boxes.clear();
    const std::string dxf = Write(Data.Path() + "/cut.dxf", DxfTwoLines.substr(0, 60) + "0\nLINE\n10\nx\n");
    Names.push_back(dxf);
    Answers.push_back(TMsgResult::Cancel);
    ClickButton(Form().sbtOpen);
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::SaveDiscardCancel);
    EXPECT_EQ(Boxes[0].CheckText, GetLangString(723));
    EXPECT_EQ(::Drawing->ObjectsCount(), 3);

    // On a drawing without objects the damaged DXF is told and the drawing stays empty.
    Boxes.clear();
    ::Drawing->DeleteAllObjects();
    Names.push_back(dxf);
    ClickButton(Form().sbtOpen);
    ASSERT_FALSE(Boxes.empty());
    EXPECT_NE(Boxes.back().Text.find(dxf), std::string::npos) << Boxes.back().Text;
    EXPECT_EQ(::Drawing->ObjectsCount(), 0);
    EXPECT_EQ(DlgOpenGeo, nullptr);
    EXPECT_FALSE(ToolWin().isVisible());
}

// A damaged drawing opened in place of the drawing put the drawing back without its undo
// history: Ctrl+Z then did nothing.
TEST_F(FileCommandsFromButtons, CtrlZAfterAFailedOpenTakesBackTheEditBeforeIt)
{
    Start();
    ASSERT_NE(UndoRedo, nullptr);
    for (int i = 0; i < 2; ++i) {
        auto line = std::make_unique<TLine2D>(-1, TPoint2D{0, 5.0 * i, 1}, TPoint2D{10, 5.0 * i, 1});
        TUndoRecord(TUndoKind::NewObjects).Added(*::Drawing->AddObject(-1, std::move(line))).Push(*UndoRedo);
    }
    const std::string bad = Write(Data.Path() + "/cut.pnc", "not a drawing at all");
    Names.push_back(bad);
    Answers.push_back(TMsgResult::Discard);
    Main().Viewer()->setFocus();
    QTest::keyClick(Main().Viewer(), Qt::Key_O, Qt::ControlModifier);
    QApplication::processEvents();
    // The question about the changes, then the refusal.
    ASSERT_EQ(Boxes.size(), 2U);
    EXPECT_NE(Boxes.back().Text.find(bad), std::string::npos) << Boxes.back().Text;
    EXPECT_EQ(::Drawing->ObjectsCount(), 2);

    QTest::keyClick(Main().Viewer(), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(::Drawing->ObjectsCount(), 1);
}

TEST_F(FileCommandsFromButtons, SaveAsWritesAndRenamesOnlyWhenWritten)
{
    Start();
    AddLines(2);
    const std::string name = Data.Path() + "/saved.pnc";
    Names.push_back(name);
    ClickButton(Form().sbtSave);
    ASSERT_EQ(Dialogs.size(), 1U);
    EXPECT_TRUE(Dialogs[0].Save);
    ASSERT_TRUE(std::filesystem::exists(name));
    EXPECT_EQ(CurrentFile.FileName, name);
    EXPECT_EQ(Main().windowTitle().toStdString(), AppTitle + " - " + name);
    EXPECT_EQ(Main().RecentFiles().front().toStdString(), name);
    EXPECT_TRUE(Boxes.empty());

    // Into a folder that does not exist: told why, the old name, caption and file stay.
    const std::string bytes = FileBytes(name);
    Names.push_back(Data.Path() + "/saved.pnc/inside.pnc");
    Form().mnuSaveAs->trigger();
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_NE(Boxes[0].Text.find("inside.pnc"), std::string::npos) << Boxes[0].Text;
    EXPECT_EQ(CurrentFile.FileName, name);
    EXPECT_EQ(Main().windowTitle().toStdString(), AppTitle + " - " + name);
    EXPECT_EQ(FileBytes(name), bytes);

    // The saved file opens again through the recent-files menu, after the clear question, and
    // the property panel stops showing live values.
    ASSERT_NE(InfoEdit, nullptr);
    InfoEdit->SetReadOnly(true);
    ClickButton(Form().sbtNew);
    EXPECT_EQ(::Drawing->ObjectsCount(), 2); // answered No
    InfoEdit->SetVisible(true);
    Answers.push_back(TMsgResult::Yes);
    ClickButton(Form().sbtNew);
    EXPECT_EQ(::Drawing->ObjectsCount(), 0);
    EXPECT_TRUE(CurrentFile.FileName.empty());
    EXPECT_EQ(Main().windowTitle().toStdString(), AppTitle);
    // A new drawing: no property panel, the geometry tree at its root.
    EXPECT_FALSE(InfoEdit->Layout().GroupVisible);
    EXPECT_TRUE(Main().GeoPage()->Tree().HasRoot());
    QMenu* recent = Main().findChild<QMenu*>("mnuRecentF");
    ASSERT_NE(recent, nullptr);
    ASSERT_FALSE(recent->actions().isEmpty());
    EXPECT_EQ(recent->actions().front()->text().toStdString(), name);
    recent->actions().front()->trigger();
    EXPECT_EQ(::Drawing->ObjectsCount(), 2);
    EXPECT_EQ(CurrentFile.FileName, name);
    EXPECT_FALSE(InfoEdit->LiveInfo());
}

// A limit on the size of the files the program may write (ulimit -f) stops a save that would
// pass it: told why, the old file as it was, the drawing kept and still to be saved.
TEST_F(FileCommandsFromButtons, ASaveBeyondTheFileSizeLimitIsToldAndKeepsTheOldFile)
{
    Start();
    AddLines(2);
    const std::string name = Data.Path() + "/limited.pnc";
    Names.push_back(name);
    ClickButton(Form().sbtSave);
    ASSERT_TRUE(Boxes.empty());
    const std::string bytes = FileBytes(name);
    ASSERT_FALSE(bytes.empty());

    AddLines(400);
    {
        // The limit holds for this save only, also when a check below fails; what the signal of
        // a write past it does is the program's own choice.
        const TFileSizeLimit limit(bytes.size() + 1024, TFileSizeSignal::AsTheProgramSets);
        Names.push_back(name);
        ClickButton(Form().sbtSave);
    }
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_NE(Boxes[0].Text.find("limited.pnc"), std::string::npos) << Boxes[0].Text;
    EXPECT_EQ(FileBytes(name), bytes);
    // Nor is anything of the new file left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(Data.Path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    EXPECT_EQ(::Drawing->ObjectsCount(), 402);
    Boxes.clear();
    Answers.push_back(TMsgResult::Cancel);
    EXPECT_FALSE(Main().close());
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::SaveDiscardCancel);
}

TEST_F(FileCommandsFromButtons, EscOnTheBarStopsAnOpenAndTheDrawingStaysEmpty)
{
    Start();
    TQV_01Cmp2D lines;
    for (int i = 0; i < 400; ++i)
        lines.AddObject(-1,
                        std::make_unique<TLine2D>(-1, TPoint2D{double(i), 0, 1}, TPoint2D{double(i), 9, 1}));
    const std::string file = Data.Path() + "/many.pnc";
    lines.SaveToFile(file);
    // Every step of the bar looks at the events; the user pressed Esc as the open starts.
    uint32_t clock = 0;
    Main().ProgressBar().TickCount = [&] { return clock += 2000; };
    Names.push_back(file);
    QApplication::postEvent(&Main(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    Form().sbtOpen->trigger();
    // Told once, by the bar.
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_EQ(Boxes[0].Text.substr(0, GetLangString(720).size()), GetLangString(720));
    EXPECT_EQ(::Drawing->ObjectsCount(), 0);
    // The empty drawing keeps its tree's root.
    EXPECT_TRUE(Main().GeoPage()->Tree().HasRoot());
    EXPECT_EQ(CurrentFile.Kind, fkFailed);
    EXPECT_FALSE(Form().ProgressBar1->isVisible());
    EXPECT_TRUE(Form().tbrFile->isEnabled());

    // Without Esc it opens whole.
    Names.push_back(file);
    Form().sbtOpen->trigger();
    EXPECT_EQ(::Drawing->ObjectsCount(), 400);
    EXPECT_EQ(CurrentFile.FileName, file);
}

// What a new user does first: open the sample scan, keep its place, vectorize it, look at the
// traced lines and take them into the drawing.
TEST_F(FileCommandsFromButtons, TheSampleScanOpensAndTracesIntoTheDrawing)
{
    Start();
    Names.push_back(RASTREL_BUILD_DIR "/bin/samples/lineart.bmp");
    ClickButton(Form().sbtOpen);
    ASSERT_EQ(CurrentFile.Kind, fkBmp);
    ASSERT_EQ(::Drawing->ObjectsCount(), 1);
    QTest::mouseClick(ToolWin().findChild<QPushButton*>("sbtOpenDone"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_FALSE(ToolWin().isVisible());

    Form().sbtVect->trigger();
    ASSERT_TRUE(Boxes.empty()) << Boxes.back().Text;
    ASSERT_TRUE(ToolWin().isVisible());
    EXPECT_EQ(ToolWin().Pages()->currentWidget()->objectName(), "sheetVectorize");
    QTest::mouseClick(ToolWin().findChild<QPushButton*>("sbtPreviewVect"), Qt::LeftButton);
    ASSERT_TRUE(Boxes.empty()) << Boxes.back().Text;
    QTest::mouseClick(ToolWin().findChild<QPushButton*>("sbtVectDone"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_FALSE(ToolWin().isVisible());
    // The picture and, beside it, the traced lines.
    EXPECT_GT(::Drawing->ObjectsCount(), 10);
}

// Save as added ".pnc" after the dialog, which had asked about the name without it: an existing
// "name.pnc" was replaced without a question.
TEST_F(FileCommandsFromButtons, SaveAsAsksBeforeReplacingTheFileItsExtensionNames)
{
    Start();
    AddLines(2);
    const std::string kept = Write(Data.Path() + "/plan.pnc", "the user's other drawing");
    struct TCase {
        const char* Name;
        std::string Typed;
        std::deque<TMsgResult> Answers;
        bool Asked;
        std::string Written; // empty: nothing written
    };
    const TCase cases[] = {
        {"an existing file, No", Data.Path() + "/plan", {TMsgResult::No}, true, ""},
        {"a new name", Data.Path() + "/fresh", {}, false, Data.Path() + "/fresh.pnc"},
        {"an existing file, Yes", Data.Path() + "/plan", {TMsgResult::Yes}, true, kept},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string before = CurrentFile.FileName;
        Boxes.clear();
        Dialogs.clear();
        Answers = c.Answers;
        Names.push_back(c.Typed);
        ClickButton(Form().sbtSave);
        ASSERT_EQ(Dialogs.size(), 1U);
        // The dialog itself knows the extension, so that it asks about the whole name.
        EXPECT_EQ(Dialogs[0].DefaultSuffix, "pnc");
        ASSERT_EQ(Boxes.size(), c.Asked ? 1U : 0U);
        if (c.Asked) {
            EXPECT_NE(Boxes[0].Text.find(kept), std::string::npos) << Boxes[0].Text;
            EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::YesNo);
        }
        if (c.Written.empty()) {
            EXPECT_EQ(FileBytes(kept), "the user's other drawing");
            EXPECT_EQ(CurrentFile.FileName, before);
        } else {
            EXPECT_NE(FileBytes(c.Written), "the user's other drawing");
            EXPECT_EQ(CurrentFile.FileName, c.Written);
        }
    }
}

// After an open the property panel still showed an object of the drawing before, with an Apply
// that reached nothing.
TEST_F(FileCommandsFromButtons, AnOpenLeavesNoObjectOfTheDrawingBeforeInThePropertyPanel)
{
    Start();
    AddLines(2);
    QApplication::processEvents();
    TGeoPage& page = *Main().GeoPage();
    QTreeView* tree = page.TreeView();
    tree->expandAll();
    const QModelIndex node = page.Model().index(0, 0, page.Model().LayerIndex(0));
    ASSERT_TRUE(node.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
    ASSERT_NE(page.Panel().Entity, nullptr);
    ASSERT_TRUE(page.PanelWidget()->isVisible());
    ASSERT_EQ(page.PanelWidget()->ButtonCount(), 1); // Apply
    EXPECT_TRUE(page.PanelWidget()->Button(0)->isVisible());

    Names.push_back(Write(Data.Path() + "/lines.dxf", DxfTwoLines));
    Answers.push_back(TMsgResult::Discard); // the lines were never saved
    ClickButton(Form().sbtOpen);
    ASSERT_EQ(CurrentFile.Kind, fkDxf);
    QTest::mouseClick(ToolWin().findChild<QPushButton*>("sbtOpenDone"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(page.Panel().Entity, nullptr);
    EXPECT_FALSE(page.PanelWidget()->isVisible());
    EXPECT_EQ(page.PanelWidget()->ButtonCount(), 0);
}

// ---- a drawing with changes not saved

namespace {
std::string WriteLinesDrawing(const std::string& Name, int Lines)
{
    RegisterDrawingClasses();
    TQV_01Cmp2D d;
    for (int i = 0; i < Lines; ++i)
        d.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, double(i), 1}, TPoint2D{10, double(i), 1}));
    d.SaveToFile(Name);
    return Name;
}

// The questions about changes not saved among the boxes shown.
std::vector<const TMessageRequest*> SaveQuestions(const std::vector<TMessageRequest>& Boxes)
{
    std::vector<const TMessageRequest*> found;
    for (const TMessageRequest& box : Boxes)
        if (box.Buttons == TMsgButtons::SaveDiscardCancel)
            found.push_back(&box);
    return found;
}

enum class TCommand { Close, New, Open };
} // namespace

// Close, New and Open ask once whether to save a drawing with changes, and only a save that was
// written or a Discard lets the command go on.
using UnsavedChanges = TFileCommandFixture;

TEST_F(UnsavedChanges, CloseNewAndOpenAskOnceAndGoOnOnlyWhenSavedOrDiscarded)
{
    struct TCase {
        const char* Name;
        TCommand Command;
        TMsgResult Answer;
        bool SaveWritten; // the save dialog gives a name (else it is cancelled)
        bool GoesOn;
    };
    const TCase cases[] = {
        {"close, save", TCommand::Close, TMsgResult::Save, true, true},
        {"close, save cancelled", TCommand::Close, TMsgResult::Save, false, false},
        {"close, discard", TCommand::Close, TMsgResult::Discard, false, true},
        {"close, cancel", TCommand::Close, TMsgResult::Cancel, false, false},
        {"new, save", TCommand::New, TMsgResult::Save, true, true},
        {"new, save cancelled", TCommand::New, TMsgResult::Save, false, false},
        {"new, discard", TCommand::New, TMsgResult::Discard, false, true},
        {"new, cancel", TCommand::New, TMsgResult::Cancel, false, false},
        {"open, save", TCommand::Open, TMsgResult::Save, true, true},
        {"open, save cancelled", TCommand::Open, TMsgResult::Save, false, false},
        {"open, discard", TCommand::Open, TMsgResult::Discard, false, true},
        {"open, cancel", TCommand::Open, TMsgResult::Cancel, false, false},
    };
    const std::string other = WriteLinesDrawing(Data.Path() + "/other.pnc", 1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        const std::string question = GetLangString("SaveChanges");
        AddLines(3);
        Boxes.clear();
        Dialogs.clear();
        Names.clear();
        const std::string saved = Data.Path() + "/saved.pnc";
        std::filesystem::remove(saved);
        // The file to open is chosen before the question.
        if (c.Command == TCommand::Open)
            Names.push_back(other);
        if (c.Answer == TMsgResult::Save)
            Names.push_back(c.SaveWritten ? saved : std::string());
        Answers.push_back(c.Answer);

        bool closed = false;
        switch (c.Command) {
        case TCommand::Close:
            closed = Main().close();
            break;
        case TCommand::New:
            ClickButton(Form().sbtNew);
            break;
        case TCommand::Open:
            ClickButton(Form().sbtOpen);
            break;
        }

        const std::vector<const TMessageRequest*> questions = SaveQuestions(Boxes);
        ASSERT_EQ(questions.size(), 1U);
        const TMessageRequest& q = *questions[0];
        EXPECT_EQ(q.Text, question);
        // New and Open keep the clear question's choice about the machining operations.
        EXPECT_EQ(q.CheckText.empty(), c.Command == TCommand::Close);
        EXPECT_EQ(Boxes.size(), 1U) << "one question, no other box";
        EXPECT_EQ(std::filesystem::exists(saved), c.SaveWritten);
        EXPECT_TRUE(Names.empty());
        if (c.Command == TCommand::Close) {
            EXPECT_EQ(closed, c.GoesOn);
            EXPECT_EQ(Main().isVisible(), !c.GoesOn);
        } else if (!c.GoesOn) {
            EXPECT_EQ(::Drawing->ObjectsCount(), 3);
        } else if (c.Command == TCommand::New) {
            EXPECT_EQ(::Drawing->ObjectsCount(), 0);
        } else {
            EXPECT_EQ(::Drawing->ObjectsCount(), 1);
            EXPECT_EQ(CurrentFile.FileName, other);
        }
        if (c.Command != TCommand::Close && c.GoesOn) {
            // What replaced the drawing has nothing to save: the close asks as always.
            Boxes.clear();
            Answers.push_back(TMsgResult::No);
            EXPECT_FALSE(Main().close());
            ASSERT_EQ(Boxes.size(), 1U);
            EXPECT_EQ(Boxes[0].Text, GetLangString(451));
        }
        Quit();
    }
}

// A recent file removed since was found gone only after the drawing had been given up for it:
// now the user hears it is gone first, is asked nothing, and keeps the drawing.
TEST_F(UnsavedChanges, ARecentFileRemovedSinceIsToldBeforeAnythingIsAsked)
{
    Start();
    const std::string gone = WriteLinesDrawing(Data.Path() + "/gone.pnc", 1);
    Main().AddRecentFile(QString::fromStdString(gone));
    std::filesystem::remove(gone);
    AddLines(3);
    Boxes.clear();
    QMenu* recent = Main().findChild<QMenu*>("mnuRecentF");
    ASSERT_NE(recent, nullptr);
    ASSERT_FALSE(recent->actions().isEmpty());
    ASSERT_EQ(recent->actions().front()->text().toStdString(), gone);
    recent->actions().front()->trigger();
    ASSERT_EQ(Boxes.size(), 1U) << "no question before the file is found gone";
    EXPECT_TRUE(SaveQuestions(Boxes).empty());
    EXPECT_NE(Boxes[0].Text.find(gone), std::string::npos) << Boxes[0].Text;
    EXPECT_NE(Boxes[0].Text.find("No such file"), std::string::npos) << Boxes[0].Text;
    EXPECT_EQ(::Drawing->ObjectsCount(), 3);
    // The entry stays, for a file on a drive that is not mounted now.
    EXPECT_EQ(Main().RecentFiles().front().toStdString(), gone);
    Quit();
}

// A drawing opened or saved and not edited since asks only the close question; an edit makes it
// ask to save again, and saving it makes it quiet again.
TEST_F(UnsavedChanges, OnlyAnEditSinceTheLastOpenOrSaveCounts)
{
    const std::string file = WriteLinesDrawing(Data.Path() + "/two.pnc", 2);
    Start(file);
    ASSERT_EQ(::Drawing->ObjectsCount(), 2);
    Answers.push_back(TMsgResult::No);
    EXPECT_FALSE(Main().close());
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::YesNo);

    // A layer's colour is an edit the file keeps, though no object changed.
    Boxes.clear();
    ::Drawing->Layers.GetLayer(3).Pen.SetColor(0x123456);
    ::Drawing->Layers.GetLayer(3).Changed();
    Answers.push_back(TMsgResult::Cancel);
    EXPECT_FALSE(Main().close());
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::SaveDiscardCancel);

    Boxes.clear();
    Names.push_back(Data.Path() + "/again.pnc");
    ClickButton(Form().sbtSave);
    ASSERT_TRUE(std::filesystem::exists(Data.Path() + "/again.pnc"));
    Answers.push_back(TMsgResult::No);
    EXPECT_FALSE(Main().close());
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::YesNo);
}

// The question itself, with the answerer out of the way: its three buttons answer as they say.
TEST_F(UnsavedChanges, TheQuestionsButtonsAnswerAsTheySay)
{
    const TMessageAnswerer kept = SetMessageAnswerer(nullptr);
    for (const auto& [button, answer] : {std::pair{QMessageBox::Save, TMsgResult::Save},
                                         std::pair{QMessageBox::Discard, TMsgResult::Discard},
                                         std::pair{QMessageBox::Cancel, TMsgResult::Cancel}}) {
        bool clicked = false;
        QTimer::singleShot(0, [&, button = button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            ASSERT_NE(box->button(button), nullptr);
            QTest::mouseClick(box->button(button), Qt::LeftButton);
            clicked = true;
        });
        EXPECT_EQ(ShowMessageBox("text", "caption", TMsgIcon::Warning, TMsgButtons::SaveDiscardCancel),
                  answer);
        EXPECT_TRUE(clicked);
    }
    // Esc is the cautious answer.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_EQ(ShowMessageBox("text", "caption", TMsgIcon::Warning, TMsgButtons::SaveDiscardCancel),
              TMsgResult::Cancel);
    SetMessageAnswerer(kept);
}

// Open asks for the file first: a cancelled dialog asks nothing more, and a file that cannot be
// read leaves the drawing, its name and its changes as they were, whatever was answered.
TEST_F(UnsavedChanges, OpenKeepsTheDrawingUntilTheNewFileWasReadWhole)
{
    const std::string two = WriteLinesDrawing(Data.Path() + "/two.pnc", 2);
    const std::string bad = Data.Path() + "/cut.dxf";
    std::ofstream(bad) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\nx\n";
    Start(two);
    ASSERT_EQ(::Drawing->ObjectsCount(), 2);
    const QString caption = Main().windowTitle();

    ClickButton(Form().sbtOpen);
    EXPECT_EQ(Dialogs.size(), 1U);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(::Drawing->ObjectsCount(), 2);

    // Unchanged: the clear question, after the file was chosen; Yes, and the file is bad.
    Names.push_back(bad);
    Answers.push_back(TMsgResult::Yes);
    ClickButton(Form().sbtOpen);
    ASSERT_EQ(Boxes.size(), 2U);
    EXPECT_EQ(Boxes[0].Text, GetLangString(452));
    EXPECT_NE(Boxes[1].Text.find(bad), std::string::npos) << Boxes[1].Text;
    EXPECT_EQ(::Drawing->ObjectsCount(), 2);
    EXPECT_EQ(CurrentFile.FileName, two);
    EXPECT_EQ(Main().windowTitle(), caption);

    // Changed: Discard, and the file is bad: the edit is still there and still unsaved.
    AddLines(1);
    Boxes.clear();
    Names.push_back(bad);
    Answers.push_back(TMsgResult::Discard);
    ClickButton(Form().sbtOpen);
    ASSERT_EQ(Boxes.size(), 2U);
    EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::SaveDiscardCancel);
    EXPECT_EQ(::Drawing->ObjectsCount(), 3);
    Boxes.clear();
    Answers.push_back(TMsgResult::Cancel);
    EXPECT_FALSE(Main().close());
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_EQ(Boxes[0].Buttons, TMsgButtons::SaveDiscardCancel);
    EXPECT_EQ(::Drawing->ObjectsCount(), 3);
}

// The status bar names the layer that new objects go to, also after New and after an Open that
// brought a current layer of its own.
TEST_F(FileCommandsFromButtons, TheStatusBarNamesTheCurrentLayerAfterNewAndOpen)
{
    const std::string file = WriteLinesDrawing(Data.Path() + "/onzero.pnc", 2);
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "new");
        Start();
        ::Drawing->CurrentLayer = 4;
        Main().CurrLayerInfo();
        AddLines(1);
        Answers.push_back(TMsgResult::Discard);
        if (open) {
            Names.push_back(file);
            ClickButton(Form().sbtOpen);
            ASSERT_EQ(::Drawing->ObjectsCount(), 2);
        } else {
            ClickButton(Form().sbtNew);
            ASSERT_EQ(::Drawing->ObjectsCount(), 0);
        }
        const TLine2D* drawn =
            ::Drawing->AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{1, 1, 1}));
        EXPECT_EQ(Form().sbtLayer->text().toStdString(),
                  GetLangMain("309") + " " + std::to_string(drawn->Layer));
        Quit();
    }
}

// The status bar said "Opening the file..." while a picture was placed, and kept saying it
// after the placement panel was left by its close box, until some other message came.
TEST_F(FileCommandsFromButtons, TheOpeningMessageGoesWithThePlacementPanel)
{
    struct TCase {
        const char* Name;
        bool CloseBox;
    };
    for (const TCase c : {TCase{"Done", false}, TCase{"close box", true}}) {
        SCOPED_TRACE(c.Name);
        Start();
        Names.push_back(RASTREL_BUILD_DIR "/bin/samples/lineart.bmp");
        ClickButton(Form().sbtOpen);
        ASSERT_EQ(CurrentFile.Kind, fkBmp);
        ASSERT_TRUE(ToolWin().isVisible());
        EXPECT_EQ(Form().StatusBarMess->text().toStdString(), StatusMessages[1]);
        if (c.CloseBox)
            ToolWin().close();
        else
            QTest::mouseClick(ToolWin().findChild<QPushButton*>("sbtOpenDone"), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_FALSE(ToolWin().isVisible());
        EXPECT_EQ(Form().StatusBarMess->text().toStdString(), "");
        EXPECT_EQ(::Drawing->ObjectsCount(), 1);
        Quit();
    }
}

// A DXF or SVG file of which all was left out replaced the drawing with nothing and opened as if
// read: the drawing before it was gone, the empty one named after the file. With one shape read
// beside it the file opens, and what was left out is told.
TEST_F(FileCommandsFromButtons, AFileOfWhichAllWasLeftOutKeepsTheDrawing)
{
    const std::string farLine = "0\nLINE\n8\n0\n10\n1e308\n20\n0\n11\n-1e308\n21\n5\n";
    const std::string nearLine = "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n5\n";
    const auto dxf = [](const std::string& Entities) {
        return "0\nSECTION\n2\nENTITIES\n" + Entities + "0\nENDSEC\n0\nEOF\n";
    };
    const auto svg = [](const std::string& Shapes) {
        return "<svg xmlns='http://www.w3.org/2000/svg'><defs><path id='p' d='M0 0L1 1'/></defs>"
               "<use href='#p'/>" +
               Shapes + "</svg>";
    };
    struct TCase {
        const char* Name;
        const char* File;
        std::string Text;
        bool Opens;
    };
    for (const TCase& c : {TCase{"DXF, all left out", "file.dxf", dxf(farLine), false},
                           TCase{"DXF, one read", "file.dxf", dxf(farLine + nearLine), true},
                           TCase{"SVG, all left out", "file.svg", svg(""), false},
                           TCase{"SVG, one read", "file.svg", svg("<line x2='10'/>"), true}}) {
        SCOPED_TRACE(c.Name);
        Start();
        AddLines(3);
        const std::string file = Write(Data.Path() + "/" + c.File, c.Text);
        Names.push_back(file);
        Answers.push_back(TMsgResult::Discard);
        ClickButton(Form().sbtOpen);
        // The question about the changes, then what was left out.
        ASSERT_EQ(Boxes.size(), 2U);
        EXPECT_NE(Boxes[1].Text.find("eft out"), std::string::npos) << Boxes[1].Text;
        EXPECT_EQ(::Drawing->ObjectsCount(), c.Opens ? 1 : 3);
        EXPECT_EQ(CurrentFile.Kind != fkFailed, c.Opens);
        EXPECT_EQ(CurrentFile.FileName == file, c.Opens);
        EXPECT_EQ(ToolWin().isVisible(), c.Opens);
        Quit();
        Boxes.clear();
    }
}

// A file the open told of showed its box under the progress of the read: the bar at 100% and
// "Working... press Esc to stop." in the status bar while the box waited for OK, and the box
// of a DXF file of which all was left out began "Part of the DXF file was not imported.".
TEST_F(FileCommandsFromButtons, ABoxOfAnOpenShowsWithoutTheProgressOfTheRead)
{
    std::string lines;
    for (int i = 0; i < 300; ++i)
        lines +=
            "0\nLINE\n8\n0\n10\n" + std::to_string(i) + "\n20\n0\n11\n" + std::to_string(i) + "\n21\n5\n";
    const std::string farLine = "0\nLINE\n8\n0\n10\n1e308\n20\n0\n11\n-1e308\n21\n5\n";
    const std::string unread = "0\nHATCH\n8\n0\n";
    const auto dxf = [](const std::string& Entities) {
        return "0\nSECTION\n2\nENTITIES\n" + Entities + "0\nENDSEC\n0\nEOF\n";
    };
    struct TCase {
        const char* Name;
        const char* File;
        std::string Text;
        std::string Told; // the start of the box's text after the file's name, when it has one
        bool Opens;
    };
    const std::vector<TCase> cases = {
        {"DXF cut short", "cut.dxf", "0\nSECTION\n2\nENTITIES\n" + lines, "", false},
        {"DXF with a kind left out", "part.dxf", dxf(lines + unread),
         "Part of the DXF file was not imported.", true},
        {"DXF of which all was left out", "none.dxf", dxf(farLine + farLine + farLine),
         "Nothing of the DXF file was imported.", false},
        {"damaged drawing", "bad.pnc", "not a drawing at all", "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        struct TSeen {
            bool Bar;
            std::string Status, Text;
        };
        std::vector<TSeen> seen;
        const TMessageAnswerer fixture = SetMessageAnswerer(nullptr);
        SetMessageAnswerer([&](const TMessageRequest& R) {
            seen.push_back(
                {Form().ProgressBar1->isVisible(), Form().StatusBarMess->text().toStdString(), R.Text});
            return fixture(R);
        });
        const std::string file = Write(Data.Path() + "/" + c.File, c.Text);
        Names.push_back(file);
        ClickButton(Form().sbtOpen);
        SetMessageAnswerer(fixture);
        ASSERT_EQ(seen.size(), 1U);
        EXPECT_FALSE(seen[0].Bar);
        EXPECT_NE(seen[0].Status, GetLangString(445));
        const std::string told = seen[0].Text.substr(0, seen[0].Text.find(file) == 0 ? file.size() + 1 : 0);
        EXPECT_EQ(seen[0].Text.substr(told.size(), c.Told.size()), c.Told) << seen[0].Text;
        EXPECT_EQ(CurrentFile.FileName == file, c.Opens);
        EXPECT_FALSE(Form().ProgressBar1->isVisible());
        Quit();
        Boxes.clear();
    }
}

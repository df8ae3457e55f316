// The CNC tree's commands in the real main window on a drawing file with three operations. The
// main window keeps machining switched off; only the fixture here switches it on, so that the
// commands run as they would with machining on.
#include "ShellFixture.h"

#include "CncTreeWidget.h"
#include "Commands.h"
#include "GCodeOutput.h"
#include "MachiningMenus.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVFileDialog.h"
#include "QVGeoPage.h"
#include "QVGeoTreeModel.h"
#include "QVLanguage.h"
#include "QVVariabili.h"
#include "ShellSimulation.h"
#include "UndoRedo.h"
#include "UnitConfig.h"
#include "UnitGRBL.h"
#include "UnitNcPad.h"
#include "UnitOpManager.h"
#include "UnitPst.h"
#include "UnitSimulatore.h"
#include "UnitToolWin.h"
#include "WaitForEvents.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A writer that writes one line per operation, so that the output and the editor have a file.
class TLineWriter : public TGCodeOutput {
public:
    void Clear() override { Lines.clear(); }
    bool BeginProgram(TOpManagerField&) override
    {
        Lines.push_back("%");
        return true;
    }
    void EndProgram(TOpManagerField&) override { Lines.push_back("M30"); }
    void WriteContour(TOpManagerField& Op) override { Lines.push_back("(" + OperationCaption(Op) + ")"); }
    void WriteDrill(TOpManagerField& Op) override { WriteContour(Op); }
    void WriteRotary(TOpManagerField& Op) override { WriteContour(Op); }
    void WriteLathe(TOpManagerField& Op) override { WriteContour(Op); }
    void WriteLaserEngraving(TOpManagerField& Op) override { WriteContour(Op); }
    void WriteLaserCut(TOpManagerField& Op, int32_t) override { WriteContour(Op); }
    int32_t LineCount() const override { return int32_t(Lines.size()) - 1; }
    void SaveToFile() override
    {
        std::ofstream out(Name);
        for (const std::string& line : Lines)
            out << line << "\n";
    }
    std::string OutputFileName() const override { return Name; }
    void SetOutputFileName(const std::string& File) override { Name = File; }
    std::string FileExtension() const override { return "gc"; }
    TPostDialect Dialect() const override { return TPostDialect{}; }
    bool OneDepthPass() const override { return false; }
    double HomeX() const override { return 0; }
    double HomeZ() const override { return 0; }

    std::vector<std::string> Lines;
    std::string Name;
};

class MachiningCommands : public TShellFixture {
protected:
    void SetUp() override
    {
        TShellFixture::SetUp();
        Start(std::string(RASTREL_TEST_DATA) + "/cnc/ops-qv36.pnc");
        // The fixture alone switches machining on.
        Main().SwitchMachiningOn();
        Tree = Main().findChild<QTreeWidget*>("TreeCnc");
        Popup = Main().findChild<QMenu*>("PopupTreeCnc");
        ASSERT_NE(Tree, nullptr);
        ASSERT_NE(Popup, nullptr);
        Previous = GCodeWriter;
        GCodeWriter = &Writer;
    }
    void TearDown() override
    {
        GCodeWriter = Previous;
        SetFileDialogAnswerer(nullptr);
        if (ncPadFrmMain) {
            Answers.clear();
            ncPadFrmMain->close();
        }
        TShellFixture::TearDown();
    }
    QTreeWidgetItem* Operation(int Index) { return Tree->topLevelItem(0)->child(Index); }
    std::vector<std::string> Captions()
    {
        std::vector<std::string> out;
        for (int i = 0; i < Tree->topLevelItem(0)->childCount(); ++i)
            out.push_back(Operation(i)->text(0).toStdString());
        return out;
    }
    std::vector<std::string> ListOrder()
    {
        std::vector<std::string> out;
        for (const auto& op : OpManager.Operations)
            out.push_back(OperationTitle(*op));
        return out;
    }
    QAction* Item(const char* Name)
    {
        for (QAction* a : Popup->actions())
            if (a->objectName() == Name)
                return a;
        return nullptr;
    }
    // The pop-up opened on Node: the node selected and the items of its level shown.
    void PopupOn(QTreeWidgetItem* Node) { Main().Machining().PreparePopup(Node); }
    // A right click on Node and a click on the pop-up's item Name, as a user chooses it.
    void Choose(QTreeWidgetItem* Node, const char* Name)
    {
        Tree->scrollToItem(Node);
        const QPoint at = Tree->visualItemRect(Node).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, Tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(Tree->viewport(), &click);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(menu, Popup);
        QAction* item = Item(Name);
        ASSERT_NE(item, nullptr) << Name;
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << Name;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QApplication::processEvents();
    }
    void DoubleClick(QTreeWidgetItem* Node)
    {
        Tree->scrollToItem(Node);
        const QPoint at = Tree->visualItemRect(Node).center();
        QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Tree->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    TSimulatore2D& Sim() { return Program->ProgramObjects().Simulation->Simulator(); }
    // A click on the current node, which is selected already: the in-place editor once the click
    // is not the first of a double click; null when the node cannot be edited.
    QLineEdit* EditCurrent()
    {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {},
                          Tree->visualItemRect(Tree->currentItem()).center());
        QLineEdit* editor = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QLineEdit* e : Tree->viewport()->findChildren<QLineEdit*>())
                    if (e->isVisible())
                        editor = e;
                return editor != nullptr;
            },
            QApplication::doubleClickInterval() + 500);
        return editor;
    }
    std::vector<std::string> Shown()
    {
        std::vector<std::string> out;
        for (QAction* a : Popup->actions())
            if (a->isVisible())
                out.push_back(a->objectName().toStdString());
        return out;
    }

    QTreeWidget* Tree = nullptr;
    QMenu* Popup = nullptr;
    TLineWriter Writer;
    TGCodeOutput* Previous = nullptr;
};

} // namespace

TEST_F(MachiningCommands, DraggingAnOperationReordersTheTreeAndTheList)
{
    const std::vector<std::string> start = Captions();
    ASSERT_EQ(start.size(), 3u);
    // The first onto the second goes to the end.
    Tree->setCurrentItem(Operation(0));
    Main().Machining().TreeCncDragDrop(Operation(1));
    EXPECT_EQ(Captions(), (std::vector<std::string>{start[1], start[2], start[0]}));
    EXPECT_EQ(Tree->currentItem(), Operation(2));
    EXPECT_EQ(ListOrder(), Captions());
    // The third onto the first goes in front of it.
    Tree->setCurrentItem(Operation(2));
    Main().Machining().TreeCncDragDrop(Operation(0));
    EXPECT_EQ(Captions(), (std::vector<std::string>{start[0], start[1], start[2]}));
    EXPECT_EQ(ListOrder(), Captions());
    // A drop on the root or on a child node moves nothing.
    Tree->setCurrentItem(Operation(0));
    Main().Machining().TreeCncDragDrop(Tree->topLevelItem(0));
    Main().Machining().TreeCncDragDrop(Operation(1)->child(0));
    EXPECT_EQ(Captions(), start);
    EXPECT_EQ(TCncTreeWidget::OperationOf(*Operation(0)), OpManager.Operations[0].get());
}

TEST_F(MachiningCommands, ThePopupOffersTheItemsOfTheNodesLevel)
{
    PopupOn(nullptr);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"mnuSelPost", "mnuCncNew", "mnuEditNc"}));
    PopupOn(Tree->topLevelItem(0));
    EXPECT_EQ(Shown(), std::vector<std::string>{"mnuSelPost"});
    PopupOn(Operation(0));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"mnuDeleteOp", "mnuEditParam", "mnuShowNci", "mnuSimulate",
                                                 "mnuOpOnOff", "mnuPostThis", "mnuTp2Geo"}));
    PopupOn(Operation(0)->child(1));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"mnuEditParam", "mnuShowNci", "mnuSimulate"}));
}

TEST_F(MachiningCommands, DeleteAndDisableActOnTheOperationNode)
{
    // On a child node neither acts.
    PopupOn(Operation(0)->child(0));
    Item("mnuDeleteOp")->trigger();
    Item("mnuOpOnOff")->trigger();
    EXPECT_EQ(OpManager.Count(), 3);
    EXPECT_FALSE(OpManager.Operations[0]->Disabled);

    PopupOn(Operation(0));
    Item("mnuOpOnOff")->trigger();
    EXPECT_TRUE(OpManager.Operations[0]->Disabled);
    EXPECT_EQ(TCncTreeWidget::ImageOf(*Operation(0)), 5);
    EXPECT_FALSE(Operation(0)->isExpanded());
    // A disabled operation is not written: no file is asked for.
    int asked = 0;
    SetFileDialogAnswerer([&](const TFileDialogRequest&) {
        ++asked;
        return std::string();
    });
    Item("mnuPostThis")->trigger();
    EXPECT_EQ(asked, 0);
    Item("mnuOpOnOff")->trigger();
    EXPECT_FALSE(OpManager.Operations[0]->Disabled);
    EXPECT_TRUE(Operation(0)->isExpanded());

    const std::string second = Operation(1)->text(0).toStdString();
    Item("mnuDeleteOp")->trigger();
    EXPECT_EQ(OpManager.Count(), 2);
    EXPECT_EQ(Operation(0)->text(0).toStdString(), second);
    EXPECT_EQ(CurrentOp, nullptr);
}

// The paths shown go before the editor opens: its own simulation draws on the view.
TEST_F(MachiningCommands, PostThisWritesTheOperationAndOpensTheEditor)
{
    const std::string file = Data.Path() + "/part.gc";
    std::vector<TFileDialogRequest> requests;
    SetFileDialogAnswerer([&](const TFileDialogRequest& r) {
        requests.push_back(r);
        return file;
    });
    Choose(Operation(0), "mnuShowNci");
    ASSERT_TRUE(OpManager.Operations[0]->PathShown);
    PopupOn(Operation(0));
    Item("mnuPostThis")->trigger();
    EXPECT_FALSE(OpManager.Operations[0]->PathShown) << "the paths go before the editor opens";
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].Save);
    EXPECT_EQ(requests[0].Filter, "GCode files (*.gc)");
    EXPECT_EQ(CurrentOp, OpManager.Operations[0].get());
    EXPECT_EQ(Writer.Name, file);
    EXPECT_EQ(AppConfig->FilePath_Cnc, Data.Path() + "/");
    ASSERT_TRUE(ncPadFrmMain) << "the written program opens in the editor";
    EXPECT_EQ(ncPadFrmMain->TabCaption(ncPadFrmMain->TabCount() - 1), file);
    EXPECT_TRUE(ncPadFrmMain->ActiveEditor()->toPlainText().contains(
        QString::fromStdString("(" + OperationCaption(*OpManager.Operations[0]) + ")")));
}

TEST_F(MachiningCommands, NewAsksBeforeItDeletesEveryOperation)
{
    PopupOn(nullptr);
    Answers = {TMsgResult::No};
    Item("mnuCncNew")->trigger();
    EXPECT_EQ(OpManager.Count(), 3);
    Answers = {TMsgResult::Yes};
    Item("mnuCncNew")->trigger();
    EXPECT_EQ(OpManager.Count(), 0);
    EXPECT_EQ(Tree->topLevelItem(0)->childCount(), 0);
    // With no operation the output says so.
    Boxes.clear();
    EXPECT_FALSE(Main().Machining().ScriveIso(false));
    ASSERT_EQ(Boxes.size(), 1u);
}

TEST_F(MachiningCommands, TheGrblCommandShowsTheWindowWithANewLink)
{
    Main().Command("mnuCncGrbl")->trigger();
    // The window is found by its name; it is the GRBL window the program made at start.
    auto* found = Main().findChild<QWidget*>("frmGRBL");
    ASSERT_NE(found, nullptr);
    auto* grbl = static_cast<TfrmGRBL*>(found);
    EXPECT_TRUE(grbl->isVisible());
    EXPECT_NE(grbl->GrblLink(), nullptr);
    grbl->hide();
    EXPECT_EQ(grbl->GrblLink(), nullptr);
}

TEST_F(MachiningCommands, HelpOpensTheOnlinePageOfTheLanguage)
{
    std::vector<std::string> opened;
    Program->ProgramObjects().OpenDocument = [&](const std::string& Address) {
        opened.push_back(Address);
        return true;
    };
    Main().Command("mnuHelp")->trigger();
    AppConfig->Language = "ITALIAN";
    Main().Command("mnuTutor")->trigger();
    Main().Command("mnuWeb")->trigger();
    Program->ProgramObjects().OpenDocument = OpenWithDesktop;
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], OnlineHelpAddress("English", "intro.html"));
    EXPECT_NE(opened[0].find("/en/pelc3/intro.html"), std::string::npos);
    EXPECT_NE(opened[1].find("/it/pelc3/tutors.html"), std::string::npos);
}

// The editor opened by the machining commands plays its text on the program's simulator, and the
// GRBL window's position box starts the simulator's machine view.
TEST_F(MachiningCommands, TheEditorAndTheGrblWindowUseTheProgramsSimulator)
{
    const std::string file = Data.Path() + "/moves.nc";
    std::ofstream(file) << "G0 X0 Y0 Z5\nG1 Z-1 F100\nG1 X10\nG1 Y10\nG0 Z5\n";
    Main().Machining().EditNcFile(false, file);
    ASSERT_TRUE(ncPadFrmMain);
    QApplication::processEvents();
    auto* z = ncPadFrmMain->findChild<QLineEdit*>("txtCurrentZ");
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(z->isVisibleTo(ncPadFrmMain)) << "the simulation toolbar shows";
    ncPadFrmMain->ActiveEditor()->moveCursor(QTextCursor::Start);
    ncPadFrmMain->sbtPlayClick();
    ASSERT_TRUE(WaitFor([&] { return !Program->ProgramObjects().Simulation->Simulator().Playing(); }));
    EXPECT_FALSE(Program->ProgramObjects().Simulation->Simulator().Running);
    EXPECT_NE(z->text(), "0") << "the play wrote the current Z";

    auto* grbl = static_cast<TfrmGRBL*>(Main().findChild<QWidget*>("frmGRBL"));
    grbl->ShowWithNewLink();
    // The status group is off until a port opens; the box acts all the same.
    grbl->findChild<QWidget*>("grpGRBLStatus")->setEnabled(true);
    grbl->findChild<QCheckBox*>("chkGRBLShowGPos")->click();
    EXPECT_TRUE(Program->ProgramObjects().Simulation->Simulator().MachineView);
    grbl->hide();
    EXPECT_FALSE(Program->ProgramObjects().Simulation->Simulator().MachineView);
}

// A post file that is there but cannot be read, chosen again: the simulation of an operation and
// the editor's play are refused with the G-code writer's own message, and nothing is simulated in
// the defaults' dialect; once the post is read again, the operation simulates.
TEST_F(MachiningCommands, AnUnreadablePostRefusesTheSimulationsWithTheWritersMessage)
{
    const std::string post = TPostProcessor::PostFileName(AppConfig->DataDir, AppConfig->Pst);
    std::filesystem::remove_all(post);
    std::filesystem::create_directories(post);
    Boxes.clear();
    Program->ProgramObjects().PostWriterHooks.ReloadPost();
    const std::string fault = Previous->PostFault();
    ASSERT_NE(fault.find(".pst\" is not a file."), std::string::npos) << fault;
    const auto refused = [&] {
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, fault);
        EXPECT_EQ(Boxes[0].Caption, GetLangString(450));
        EXPECT_EQ(Boxes[0].Icon, TMsgIcon::Error);
        Boxes.clear();
    };

    Boxes.clear();
    Choose(Operation(0), "mnuSimulate");
    refused();
    EXPECT_FALSE(Sim().Active);

    const std::string file = Data.Path() + "/moves.nc";
    std::ofstream(file) << "G0 X0 Y0 Z5\nG1 Z-1 F100\nG1 X10\n";
    Main().Machining().EditNcFile(false, file);
    ASSERT_TRUE(ncPadFrmMain);
    QApplication::processEvents();
    refused();
    ncPadFrmMain->ActiveEditor()->moveCursor(QTextCursor::Start);
    ncPadFrmMain->sbtPlayClick();
    refused();
    EXPECT_FALSE(Sim().TextMode);
    EXPECT_EQ(Sim().ToolPos.Point.X, 0);
    ncPadFrmMain->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    std::filesystem::remove_all(post);
    Program->ProgramObjects().PostWriterHooks.ReloadPost();
    Boxes.clear();
    Choose(Operation(0), "mnuSimulate");
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Sim().Active);
    ToolWin().close();
}

// The editor closed while the program's simulator plays its text: the play stops at its next
// line, the text simulation ends with it, and the window goes once the play has ended.
TEST_F(MachiningCommands, ClosingTheEditorDuringAPlayEndsTheTextSimulation)
{
    const std::string file = Data.Path() + "/moves.nc";
    std::ofstream(file) << "G0 X0 Y0 Z5\nG1 Z-1 F100\nG1 X10\nG1 Y10\nG0 Z5\n";
    Main().Machining().EditNcFile(false, file);
    ASSERT_TRUE(ncPadFrmMain);
    QApplication::processEvents();
    TSimulatore2D& sim = Program->ProgramObjects().Simulation->Simulator();
    sim.SetSpeed(1); // 500 ms a line
    ncPadFrmMain->ActiveEditor()->moveCursor(QTextCursor::Start);
    ncPadFrmMain->sbtPlayClick();
    ASSERT_TRUE(sim.Playing());
    QPointer<TncPadFrmMain> pad = ncPadFrmMain.data();
    pad->close();
    EXPECT_TRUE(pad) << "the window stays for the play";
    ASSERT_TRUE(WaitFor([&] { return !sim.Playing(); }));
    EXPECT_FALSE(sim.Active);
    EXPECT_FALSE(sim.TextMode);
    EXPECT_LT(sim.LineIndex, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pad);
}

// A drop of an operation's node on another, as the tree receives it at the end of a drag.
TEST_F(MachiningCommands, ADropOnTheTreeMovesTheDraggedOperation)
{
    const std::vector<std::string> start = Captions();
    Tree->setCurrentItem(Operation(2));
    const QPoint at = Tree->visualItemRect(Operation(0)).center();
    QMimeData data;
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Tree->viewport(), &drop);
    EXPECT_EQ(Captions(), (std::vector<std::string>{start[2], start[0], start[1]}));
    EXPECT_EQ(ListOrder(), Captions());
}

// Edit the parameters, from the operation's node or from a child's, and the double click on the
// chains node open the operation on its pages; the double click on the toolpath node and
// Simulate show the simulation page with the operation set up.
// A result page (the explode count) leaves the file commands free. A double click on an
// operation's chains or toolpath takes its place, as every command's pages do; had the result
// stayed, the operation would be held by pages never shown, and a merge could free it under them.
TEST_F(MachiningCommands, ADoubleClickOnAnOperationTakesThePlaceOfAResultStillShown)
{
    for (const int child : {0, 1}) {
        SCOPED_TRACE(child);
        ToolWin().ShowPages({"tabExplode"}, "", 300, 200);
        ASSERT_TRUE(ToolWin().isVisible());
        ASSERT_TRUE(Main().Command("mnuMerge")->isEnabled());
        DoubleClick(Operation(0)->child(child));
        EXPECT_TRUE(ToolWin().isVisible());
        EXPECT_NE(ToolWin().Pages()->currentWidget(), ToolWin().Sheet("tabExplode"));
        EXPECT_FALSE(Main().Command("mnuMerge")->isEnabled()) << "the operation's pages hold the commands";
        ToolWin().close();
        QApplication::processEvents();
        EXPECT_EQ(CurrentOp, nullptr);
    }
}

TEST_F(MachiningCommands, EditAndSimulateOpenTheOperationsPages)
{
    TOpManagerField* first = OpManager.Operations[0].get();
    Choose(Operation(0)->child(1), "mnuEditParam");
    EXPECT_EQ(CurrentOp, first);
    EXPECT_TRUE(ToolWin().isVisible());
    EXPECT_FALSE(Main().Command("mnuEditParam")->isEnabled()) << "the commands wait for the pages";
    ToolWin().close();
    QApplication::processEvents();
    EXPECT_TRUE(Main().Command("mnuEditParam")->isEnabled());

    DoubleClick(Operation(1)->child(1));
    EXPECT_TRUE(Sim().Active);
    EXPECT_EQ(Sim().SimOp, OpManager.Operations[1].get());
    EXPECT_TRUE(ToolWin().isVisible());
    EXPECT_EQ(ToolWin().Pages()->currentWidget(), ToolWin().Sheet("tabSimulate"));
    ToolWin().close();
    QApplication::processEvents();
    EXPECT_FALSE(Sim().Active) << "hiding the page ends the simulation";

    Choose(Operation(0), "mnuSimulate");
    EXPECT_TRUE(Sim().Active);
    EXPECT_EQ(Sim().SimOp, first);
    ToolWin().close();
    QApplication::processEvents();

    DoubleClick(Operation(2)->child(0));
    EXPECT_EQ(CurrentOp, OpManager.Operations[2].get());
    EXPECT_TRUE(ToolWin().isVisible());
    ToolWin().close();
}

// Show the toolpath draws the operation's path with its machining time in the view's status
// text, and hides it the next time; the item is ticked while the path shows. The button below the
// tree hides every path, then shows the enabled operations' paths.
TEST_F(MachiningCommands, ToolpathsAreShownAndHiddenOneByOneAndAllAtOnce)
{
    TOpManagerField& first = *OpManager.Operations[0];
    Choose(Operation(0)->child(0), "mnuShowNci");
    EXPECT_TRUE(first.PathShown);
    EXPECT_GT(Sim().MachiningTime(), 0.0);
    EXPECT_EQ(DrawingView->StatusText->Text(), Sim().TimeText());
    PopupOn(Operation(0));
    EXPECT_TRUE(Item("mnuShowNci")->isChecked());
    Popup->close();
    Choose(Operation(0), "mnuShowNci");
    EXPECT_FALSE(first.PathShown);

    auto* paths = Main().findChild<QToolButton*>("sbtShowHidePath");
    ASSERT_NE(paths, nullptr);
    ASSERT_TRUE(paths->isEnabled());
    const std::vector<bool> disabled = {false, true, false};
    ASSERT_EQ(OpManager.Count(), 3);
    for (size_t i = 0; i < 3; ++i)
        ASSERT_EQ(bool(OpManager.Operations[i]->Disabled), disabled[i]) << i;
    // First all go, then the enabled ones come, then all go again.
    for (int click = 0; click < 3; ++click) {
        SCOPED_TRACE(click);
        QTest::mouseClick(paths, Qt::LeftButton);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(bool(OpManager.Operations[i]->PathShown), click == 1 && !disabled[i]) << i;
    }
}

// A click on the selected operation's node edits its description in place; the caption
// keeps the operation's title before it. The chains and toolpath nodes cannot be edited.
TEST_F(MachiningCommands, AnOperationsDescriptionIsEditedInPlace)
{
    TOpManagerField& first = *OpManager.Operations[0];
    const std::string title = OperationCaption(first);
    Tree->scrollToItem(Operation(0));
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualItemRect(Operation(0)).center());
    QLineEdit* editor = EditCurrent();
    ASSERT_NE(editor, nullptr) << "no editor on the operation's node";
    editor->selectAll();
    QTest::keyClicks(editor, QString::fromStdString(title + " roughing"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(first.Description, "roughing");
    EXPECT_EQ(Operation(0)->text(0).toStdString(), title + " roughing");
    // Typed without the title, the text is the description all the same.
    editor = EditCurrent();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "finish");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(first.Description, "finish");
    EXPECT_EQ(Operation(0)->text(0).toStdString(), title + " finish");

    const QString chains = Operation(0)->child(0)->text(0);
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {},
                      Tree->visualItemRect(Operation(0)->child(0)).center());
    EXPECT_EQ(EditCurrent(), nullptr);
    EXPECT_EQ(Operation(0)->child(0)->text(0), chains);
}

// Toolpath to geometry, confirmed with the drawing as the target, adds the toolpath's lines and
// arcs to the drawing; cancelled, it adds nothing; on a child node it does not show.
TEST_F(MachiningCommands, ToolpathToGeometryAddsThePathToTheDrawing)
{
    Tlp2DXF = false;
    const auto answer = [](const char* Button) {
        QTimer::singleShot(0, [Button] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            ASSERT_EQ(dialog->objectName(), "TLP2Geo");
            QTest::mouseClick(dialog->findChild<QPushButton*>(Button), Qt::LeftButton);
        });
    };
    const int before = ::Drawing->ObjectsCount();
    answer("sbtTlpCancel");
    Choose(Operation(0), "mnuTp2Geo");
    EXPECT_EQ(::Drawing->ObjectsCount(), before);
    answer("sbtTlpOk");
    Choose(Operation(0), "mnuTp2Geo");
    EXPECT_EQ(CurrentOp, OpManager.Operations[0].get());
    EXPECT_GT(::Drawing->ObjectsCount(), before);
    PopupOn(Operation(0)->child(1));
    EXPECT_FALSE(Item("mnuTp2Geo")->isVisible());
    Popup->close();
}

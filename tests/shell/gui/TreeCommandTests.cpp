// The trees' commands in the real main window: the geometry tree's layer and delete items, and the
// CNC tree's commands on a drawing file with three operations. The main window keeps machining
// switched off; only the fixture here unlocks the CNC sheet and the pop-up's items, so that the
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
#include "UndoRedo.h"
#include "UnitConfig.h"
#include "UnitGRBL.h"
#include "UnitNcPad.h"
#include "UnitOpManager.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>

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
        Form().SheetCnc->setEnabled(true);
        Tree = Main().findChild<QTreeWidget*>("TreeCnc");
        Popup = Main().findChild<QMenu*>("PopupTreeCnc");
        ASSERT_NE(Tree, nullptr);
        ASSERT_NE(Popup, nullptr);
        Tree->setEnabled(true);
        for (QAction* a : Popup->actions())
            a->setEnabled(true);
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
    EXPECT_EQ(Shown(), (std::vector<std::string>{"mnuDelete", "mnuEditParam", "mnuShowNci", "mnuSimulate",
                                                 "mnuOpOnOff", "mnuPostThis", "mnuTp2Geo"}));
    PopupOn(Operation(0)->child(1));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"mnuEditParam", "mnuShowNci", "mnuSimulate"}));
}

TEST_F(MachiningCommands, DeleteAndDisableActOnTheOperationNode)
{
    // On a child node neither acts.
    PopupOn(Operation(0)->child(0));
    Item("mnuDelete")->trigger();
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
    Item("mnuDelete")->trigger();
    EXPECT_EQ(OpManager.Count(), 2);
    EXPECT_EQ(Operation(0)->text(0).toStdString(), second);
    EXPECT_EQ(CurrentOp, nullptr);
}

TEST_F(MachiningCommands, PostThisWritesTheOperationAndOpensTheEditor)
{
    const std::string file = Data.Path() + "/part.gc";
    std::vector<TFileDialogRequest> requests;
    SetFileDialogAnswerer([&](const TFileDialogRequest& r) {
        requests.push_back(r);
        return file;
    });
    PopupOn(Operation(0));
    Item("mnuPostThis")->trigger();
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
    Main().findChild<QMenu*>("sbtCncMenu")->actions().at(2)->setEnabled(true);
    Main().findChild<QMenu*>("sbtCncMenu")->actions().at(2)->trigger();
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
    const auto previous = OpenDocument;
    OpenDocument = [&](const std::string& Address) {
        opened.push_back(Address);
        return true;
    };
    Main().Command("mnuHelp")->trigger();
    AppConfig->Language = "ITALIAN";
    Main().Command("mnuTutor")->trigger();
    Main().Command("mnuWeb")->trigger();
    OpenDocument = previous;
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], OnlineHelpAddress("English", "intro.html"));
    EXPECT_NE(opened[0].find("/en/pelc3/intro.html"), std::string::npos);
    EXPECT_NE(opened[1].find("/it/pelc3/tutors.html"), std::string::npos);
}

namespace {

class GeometryTreeCommands : public TShellFixture {};

} // namespace

// Hiding the other layers keeps the one picked; Show all brings back every layer of the tree; a
// pop-up on an object's node offers Delete, which deletes with an undo record.
TEST_F(GeometryTreeCommands, LayersAreHiddenAndShownAndAnObjectDeleted)
{
    Start();
    for (uint8_t layer : {0, 1, 2})
        ::Drawing->AddObjectToLayer(
            -1, layer, std::make_unique<TLine2D>(-1, TPoint2D{0, double(layer), 1}, TPoint2D{10, 5, 1}));
    DrawingView->RebuildAll(false);
    QApplication::processEvents();
    TGeoPage& page = *Main().GeoPage();
    TCommandContext context{Main(), Program->ProgramObjects()};
    const QModelIndex layer1 = page.Model().LayerIndex(1);
    ASSERT_TRUE(layer1.isValid());
    EXPECT_FALSE(TreeGeoPreparePopup(context, QModelIndex())) << "no menu on empty space";
    ASSERT_TRUE(TreeGeoPreparePopup(context, layer1));
    EXPECT_TRUE(Main().Command("mnuLayerHide")->isVisible());
    EXPECT_FALSE(Main().Command("mnuGeoDelete")->isVisible());
    Main().Command("mnuLayerHide")->trigger();
    for (uint8_t layer : {0, 1, 2})
        EXPECT_EQ(::Drawing->Layers.GetLayer(layer).Visible, layer == 1) << int(layer);
    Main().Command("mnuLayerOnOff")->trigger();
    EXPECT_FALSE(::Drawing->Layers.GetLayer(1).Visible);
    Main().Command("mnuLayerShow")->trigger();
    for (uint8_t layer : {0, 1, 2})
        EXPECT_TRUE(::Drawing->Layers.GetLayer(layer).Visible) << int(layer);

    page.TreeView()->expand(layer1);
    QApplication::processEvents();
    const QModelIndex object = page.Model().index(0, 0, layer1);
    ASSERT_TRUE(object.isValid());
    ASSERT_TRUE(TreeGeoPreparePopup(context, object));
    EXPECT_FALSE(Main().Command("mnuLayerHide")->isVisible());
    EXPECT_TRUE(Main().Command("mnuGeoDelete")->isVisible());
    const int before = ::Drawing->ObjectsCount();
    Main().Command("mnuGeoDelete")->trigger();
    EXPECT_EQ(::Drawing->ObjectsCount(), before - 1);
    UndoRedo->Undo();
    EXPECT_EQ(::Drawing->ObjectsCount(), before);
}

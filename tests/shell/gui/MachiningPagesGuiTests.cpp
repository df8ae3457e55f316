// A machining operation edited on its real pages in the real tool window (the test unlocks the
// CNC sheet the product keeps switched off), saved, and read back from the file.
#include "ShellFixture.h"

#include "CncTreeWidget.h"
#include "MachiningPages.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVFileDialog.h"
#include "QVVariabili.h"
#include "UnitOpManager.h"
#include "UnitToolWin.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <filesystem>

namespace {

class MachiningPagesGui : public TShellFixture {
protected:
    // Opens the operation of tree node Row by a double click on its chains node.
    void OpenOperation(int Row)
    {
        auto* tree = Main().findChild<QTreeWidget*>("TreeCnc");
        ASSERT_NE(tree, nullptr);
        Form().SheetCnc->setEnabled(true);
        tree->setEnabled(true);
        QTreeWidgetItem* chains = tree->topLevelItem(0)->child(Row)->child(0);
        tree->scrollToItem(chains);
        const QPoint at = tree->visualItemRect(chains).center();
        // A double click is a click and the second press that makes it double.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    // Brings the tool window's page of Tab to the front with a click on its tab.
    void ClickTab(const char* Sheet)
    {
        QTabWidget* pages = ToolWin().Pages();
        const int index = pages->indexOf(ToolWin().findChild<QWidget*>(Sheet));
        ASSERT_GE(index, 0);
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(index).center());
        ASSERT_EQ(pages->currentIndex(), index);
    }
    void Type(const char* Name, const char* Text)
    {
        auto* e = ToolWin().findChild<QLineEdit*>(Name);
        ASSERT_NE(e, nullptr) << Name;
        QTest::mouseDClick(e, Qt::LeftButton);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, Text);
    }
};

TEST_F(MachiningPagesGui, AnOperationEditedOnItsPagesIsSavedWithTheEdits)
{
    const std::string file = Data.Path() + "/ops.pnc";
    std::filesystem::copy_file(std::string(RASTREL_TEST_DATA) + "/cnc/ops-qv36.pnc", file);
    Start(file);
    ASSERT_EQ(OpManager.Count(), 3);
    OpenOperation(0);
    ASSERT_TRUE(ToolWin().isVisible());
    ASSERT_EQ(CurrentOp, OpManager.Operations[0].get());
    // A contour shows the tool, chain and contour pages, the tool page first.
    EXPECT_EQ(ToolWin().Pages()->currentWidget()->objectName().toStdString(), "sheetTool");
    EXPECT_TRUE(ToolWin().Pages()->tabBar()->isVisible());

    Type("txtUtName", "Edited mill");
    Type("txtDiametro", "8");
    ClickTab("sheetContour");
    Type("txtConZRapid", "7.5");
    Type("txtConZDepthTot", "-2.25");
    // Text that is not yet a number keeps the value before it.
    Type("txtConStockXY", "-.");
    auto* cancel = ToolWin().findChild<QPushButton*>("sbtConCancel");
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(ToolWin().isVisible());
    EXPECT_EQ(CurrentOp, nullptr);
    // The operation stays in the list when the window hides, and holds what was typed.
    ASSERT_EQ(OpManager.Count(), 3);
    EXPECT_EQ(OpManager.Operations[0]->Params->ZRapid, 7.5);
    EXPECT_EQ(OpManager.Operations[0]->Params->Tool->Name, "Edited mill");

    // The fixture holds operations only; the save command wants a drawing with something in it.
    ::Drawing->AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{10, 0, 1}));
    Boxes.clear();
    // The save asks where: the file it came from.
    SetFileDialogAnswerer([&](const TFileDialogRequest&) { return file; });
    Form().sbtSave->trigger();
    SetFileDialogAnswerer(nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(Boxes.empty());
    Quit();

    Start(file);
    ASSERT_EQ(OpManager.Count(), 3);
    const TOpManagerField& op = *OpManager.Operations[0];
    EXPECT_EQ(op.Params->ZRapid, 7.5);
    EXPECT_EQ(op.Params->ZDepthTot, -2.25);
    EXPECT_EQ(op.Params->StockXY, 0.2);
    EXPECT_EQ(op.Params->Tool->Name, "Edited mill");
    EXPECT_EQ(op.Params->Tool->Diameter, 8);
    auto* tree = Main().findChild<QTreeWidget*>("TreeCnc");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0).toStdString().find("Edited mill") != std::string::npos,
              true);
}

} // namespace

// Drawing files that carry machining operations, opened in the real main window: the CNC tab
// comes to the front and its tree lists each operation with its chains and toolpath nodes.
#include "ShellFixture.h"

#include "CncTreeWidget.h"
#include "UnitConfig.h"
#include "UnitOpManager.h"

#include <QDockWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

#include <string>
#include <vector>

namespace {

struct TTreeCase {
    const char* File;
    std::vector<std::string> Captions;
    std::vector<int> Toolpath; // the vertex count on each toolpath node
    std::vector<int> Images;
};

const TTreeCase Cases[] = {
    {"ops-qv36.pnc",
     {"Contour T3 D6 (Flat 6) outer", "Lathe finishing R0.4 (VNMG 0.4)",
      "Laser cut D0.2 (CO2 cut) cut \xC3\x84"},
     {4, 2, 3},
     {1, 5, 1}},
    {"ops-qv004.pnc", {"Pocket T5 D4 (Pocket 4) pocket"}, {3}, {1}},
    {"ops-qv003.pnc", {"Milling T1 D3 (Drill 3) holes", "Laser cut D0.2 (Laser) laser"}, {2, 3}, {1, 5}},
    {"ops-qv002.pnc", {"Contour T2 D2 (Flat 2) old contour"}, {0}, {1}},
    {"ops-qv001.pnc", {"Pocket T4 D4 (Flat 4)"}, {0}, {1}},
    {"ops-cad422.pnc", {"Contour T6 D6 (Flat 6)"}, {0}, {1}},
};

class MachiningTree : public TShellFixture {};

TEST_F(MachiningTree, EachFileVersionListsItsOperationsInTheCncTab)
{
    for (const TTreeCase& c : Cases) {
        SCOPED_TRACE(c.File);
        Start(std::string(RASTREL_TEST_DATA) + "/cnc/" + c.File);
        QApplication::processEvents();
        EXPECT_EQ(Form().pgCtrGeoCnc->currentWidget(), Form().SheetCnc);
        auto* tree = Main().findChild<QTreeWidget*>("TreeCnc");
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        EXPECT_EQ(root->text(0).toStdString(), "Post: " + AppConfig->Pst);
        ASSERT_EQ(root->childCount(), int(c.Captions.size()));
        ASSERT_EQ(OpManager.Count(), int(c.Captions.size()));
        for (int i = 0; i < root->childCount(); ++i) {
            QTreeWidgetItem* node = root->child(i);
            EXPECT_EQ(node->text(0).toStdString(), c.Captions[size_t(i)]);
            EXPECT_EQ(TCncTreeWidget::OperationOf(*node), OpManager.Operations[size_t(i)].get());
            EXPECT_EQ(TCncTreeWidget::ImageOf(*node), c.Images[size_t(i)]);
            EXPECT_FALSE(node->icon(0).isNull());
            ASSERT_EQ(node->childCount(), 2);
            EXPECT_EQ(node->child(0)->text(0).toStdString(), "Chains");
            EXPECT_EQ(node->child(1)->text(0).toStdString(),
                      "Toolpath (" + std::to_string(c.Toolpath[size_t(i)]) + ")");
            EXPECT_EQ(node->isExpanded(), c.Images[size_t(i)] != 5);
        }
        Quit();
        // The program's end takes the operations' nodes with the tree.
        EXPECT_EQ(OpManager.Tree(), nullptr);
    }
}

// A narrow tab cut the operations' names off at its edge; the tree is greyed while the machining
// part is switched off, so a name goes on over more lines, whole.
TEST_F(MachiningTree, OperationNamesShowWholeInANarrowTab)
{
    Start(std::string(RASTREL_TEST_DATA) + "/cnc/ops-qv36.pnc");
    // The dock as narrow as the user can make it, and kept so while the layouts that follow run.
    auto* dock = Main().findChild<QDockWidget*>("toolWin");
    ASSERT_NE(dock, nullptr);
    dock->setMaximumWidth(dock->minimumSizeHint().width());
    Main().resizeDocks({dock}, {dock->minimumSizeHint().width()}, Qt::Horizontal);
    auto* tree = Main().findChild<QTreeWidget*>("TreeCnc");
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->isVisible());
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 3);
    const QFontMetrics fm(tree->font());
    const auto room = [&](const QTreeWidgetItem* Node) {
        return tree->visualItemRect(Node).width() - tree->iconSize().width();
    };
    const auto needed = [&](const QTreeWidgetItem* Node) {
        return fm.boundingRect(QRect(0, 0, room(Node), 1000), Qt::TextWordWrap, Node->text(0)).height();
    };
    // The window's layout comes first, then the tree's, each when the event loop gets to it: on a
    // loaded machine that takes longer than any fixed wait.
    const bool laidOut = QTest::qWaitFor(
        [&] {
            for (int i = 0; i < root->childCount(); ++i)
                if (tree->visualItemRect(root->child(i)).height() < needed(root->child(i)))
                    return false;
            return true;
        },
        5000);
    EXPECT_TRUE(laidOut) << "the rows never grew to hold their names";
    bool wider = false;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* node = root->child(i);
        SCOPED_TRACE(node->text(0).toStdString());
        const QRect cell = tree->visualItemRect(node);
        EXPECT_LE(cell.right(), tree->viewport()->width()) << "the name runs past the tab's edge";
        wider = wider || fm.horizontalAdvance(node->text(0)) > room(node);
        EXPECT_GE(cell.height(), needed(node)) << "the name is cut off";
    }
    EXPECT_TRUE(wider) << "the tab is wide enough: nothing to show";
}

// An open replaces the operations of the drawing before; a merge adds the file's to them.
TEST_F(MachiningTree, OpenReplacesTheOperationsAndMergeAddsThem)
{
    const std::string folder = std::string(RASTREL_TEST_DATA) + "/cnc/";
    Start(folder + "ops-qv36.pnc");
    ASSERT_EQ(OpManager.Count(), 3);
    auto* tree = Main().findChild<QTreeWidget*>("TreeCnc");
    std::deque<std::string> names = {folder + "ops-qv004.pnc", folder + "ops-qv003.pnc"};
    SetFileDialogAnswerer([&](const TFileDialogRequest&) {
        std::string name = names.front();
        names.pop_front();
        return name;
    });
    Form().sbtOpen->trigger();
    QApplication::processEvents();
    EXPECT_EQ(OpManager.Count(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
    Form().mnuMerge->trigger();
    QApplication::processEvents();
    EXPECT_EQ(OpManager.Count(), 3);
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->child(2)->text(0).toStdString(), "Laser cut D0.2 (Laser) laser");
    SetFileDialogAnswerer(nullptr);
}

} // namespace

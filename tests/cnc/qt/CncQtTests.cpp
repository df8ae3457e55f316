// The CNC tree as the manager fills it on a real Qt tree, the comment edit binding through the
// tool window's enter and leave handlers, and the repetition panel of an operation's page.
#include "CncTreeWidget.h"
#include "CommentEditBinding.h"
#include "EnglishTexts.h"
#include "RepetitionPanel.h"
#include "UnitOpManager.h"

#include <QGroupBox>
#include <QIcon>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(CncTreeWidget, OperationsShowAsNodesWithTheirChildren)
{
    TEnglishTexts texts;
    QTreeWidget widget;
    int shown = 0;
    std::vector<int32_t> images;
    TCncTreeWidget tree(
        widget,
        [&](int32_t Image) {
            images.push_back(Image);
            return QIcon();
        },
        [&] { ++shown; });
    TOpManager manager;
    manager.InitTree(&tree);
    ASSERT_EQ(widget.topLevelItemCount(), 1);
    EXPECT_FALSE(widget.isEnabled());

    auto op = std::make_unique<TOpManagerField>(2);
    op->Description = "inner";
    op->Params->Tool->ToolNumber = 1;
    op->Params->Tool->Diameter = 3;
    op->Params->Tool->Name = "F3";
    TOpManagerField& added = manager.AddOperation(std::move(op));
    AddOperationNode(tree, added);
    auto disabled = std::make_unique<TOpManagerField>(1);
    disabled->Disabled = 1;
    AddOperationNode(tree, manager.AddOperation(std::move(disabled)));

    QTreeWidgetItem* root = widget.topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* node = root->child(0);
    EXPECT_EQ(node->text(0).toStdString(), "Pocket T1 D3 (F3) inner");
    EXPECT_EQ(TCncTreeWidget::OperationOf(*node), &added);
    EXPECT_EQ(TCncTreeWidget::ImageOf(*node), 1);
    EXPECT_TRUE(node->isExpanded());
    ASSERT_EQ(node->childCount(), 2);
    EXPECT_EQ(node->child(0)->text(0).toStdString(), "Chains");
    EXPECT_EQ(node->child(1)->text(0).toStdString(), "Toolpath (0)");
    EXPECT_EQ(TCncTreeWidget::OperationOf(*node->child(1)), nullptr);
    EXPECT_EQ(TCncTreeWidget::ImageOf(*root->child(1)), 5);
    EXPECT_FALSE(root->child(1)->isExpanded());
    EXPECT_NE(std::find(images.begin(), images.end(), 4), images.end());

    // Delete by identity takes the node with it.
    EXPECT_TRUE(manager.DeleteOperation(&added));
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(TCncTreeWidget::ImageOf(*root->child(0)), 5);
    manager.Clear();
    EXPECT_EQ(root->childCount(), 0);
    manager.InitTree(nullptr);
}

// Collapsing and expanding an operation's node with the keys shows its closed and its open
// folder; a disabled operation keeps its own picture.
TEST(CncTreeWidget, AnOperationNodeShowsWhetherItIsOpen)
{
    TEnglishTexts texts;
    QTreeWidget widget;
    TCncTreeWidget tree(
        widget, [](int32_t) { return QIcon(); }, nullptr);
    TOpManager manager;
    manager.InitTree(&tree);
    AddOperationNode(tree, manager.AddOperation(std::make_unique<TOpManagerField>(2)));
    auto disabled = std::make_unique<TOpManagerField>(1);
    disabled->Disabled = 1;
    AddOperationNode(tree, manager.AddOperation(std::move(disabled)));
    widget.setEnabled(true); // as the main window's tree is when it shows operations
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QTreeWidgetItem* node = widget.topLevelItem(0)->child(0);
    QTreeWidgetItem* off = widget.topLevelItem(0)->child(1);
    widget.setCurrentItem(node);
    QTest::keyClick(&widget, Qt::Key_Left);
    EXPECT_FALSE(node->isExpanded());
    EXPECT_EQ(TCncTreeWidget::ImageOf(*node), 1);
    QTest::keyClick(&widget, Qt::Key_Right);
    EXPECT_TRUE(node->isExpanded());
    EXPECT_EQ(TCncTreeWidget::ImageOf(*node), 2);
    widget.setCurrentItem(off);
    QTest::keyClick(&widget, Qt::Key_Right);
    EXPECT_TRUE(off->isExpanded());
    EXPECT_EQ(TCncTreeWidget::ImageOf(*off), 5);
    manager.Clear();
    manager.InitTree(nullptr);
}

TEST(CommentEditBinding, FirstEntryEmptiesTheEditAndLeavingStores)
{
    QLineEdit edit;
    edit.setText("comment");
    QPalette grey = edit.palette();
    grey.setColor(QPalette::Text, Qt::gray);
    edit.setPalette(grey);
    std::string target = "old";
    OpCommentEnter(); // no binding: nothing happens
    OpCommentExit();
    EXPECT_EQ(edit.text().toStdString(), "comment");
    OpCommentBinding = std::make_unique<TCommentEditBinding>(edit, target);
    OpCommentExit(); // not entered yet: nothing stored
    EXPECT_EQ(target, "old");
    OpCommentEnter();
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_EQ(edit.palette().color(QPalette::Text), edit.palette().color(QPalette::WindowText));
    QTest::keyClicks(&edit, "Mill 6");
    edit.insert(QString::fromUtf8(" \xC3\xA4"));
    OpCommentExit();
    EXPECT_EQ(target, "Mill 6 \xC3\xA4");
    OpCommentEnter(); // a second entry keeps the text
    EXPECT_EQ(edit.text().toStdString(), "Mill 6 \xC3\xA4");
    OpCommentBinding.reset();
}

// The panel is built once however often its page asks, widens its window while it shows, writes
// what is typed into the operation, and goes with the operation.
TEST(RepetitionPanel, ShowsOnceWritesTheEditsAndGivesTheWidthBack)
{
    TEnglishTexts texts;
    QWidget window;
    window.resize(500, 400);
    auto* sheet = new QWidget(&window);
    window.show();
    TParamTrasforma params;
    params.CountX = 3;
    params.DeltaX = 10;
    params.CountY = 2;
    params.DeltaY = 5;
    ShowOrHideRepetitionPanel(params, true, sheet);
    ShowOrHideRepetitionPanel(params, true, sheet); // the page's click after the button's
    EXPECT_EQ(window.width(), 660);
    EXPECT_EQ(params.Enabled, 1);
    ASSERT_NE(RepetitionPanel(), nullptr);
    EXPECT_EQ(sheet->findChildren<QGroupBox*>().size(), 1);
    EXPECT_EQ(RepetitionPanel()->geometry(), QRect(360, 8, 140, 258)); // a sheet without a layout
    EXPECT_EQ(RepetitionPanel()->title().toStdString(), "Repeat");
    const auto edit = [](const char* Name) { return RepetitionPanel()->findChild<QLineEdit*>(Name); };
    ASSERT_NE(edit("txtCncXformYDelta"), nullptr);
    EXPECT_EQ(edit("txtCncXformXStep")->text().toStdString(), "3");
    EXPECT_EQ(edit("txtCncXformXDelta")->text().toStdString(), "10");
    EXPECT_EQ(edit("txtCncXformYStep")->text().toStdString(), "2");
    EXPECT_EQ(edit("txtCncXformYDelta")->text().toStdString(), "5");

    struct TTyped {
        const char* Edit;
        const char* Keys;
        int32_t CountX;
        double DeltaY;
    };
    const TTyped typed[] = {
        {"txtCncXformXStep", "4", 4, 5},     {"txtCncXformXStep", "0", 4, 5}, // no copies is no count
        {"txtCncXformXStep", "x7", 7, 5},    {"txtCncXformYDelta", "-2,5", 7, -2.5},
        {"txtCncXformYDelta", "-", 7, -2.5}, // a number not yet whole changes nothing
    };
    for (const TTyped& t : typed) {
        SCOPED_TRACE(std::string(t.Edit) + " " + t.Keys);
        QTest::keyClick(edit(t.Edit), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit(t.Edit), t.Keys);
        EXPECT_EQ(params.CountX, t.CountX);
        EXPECT_EQ(params.DeltaY, t.DeltaY);
    }

    ShowOrHideRepetitionPanel(params, false, sheet);
    EXPECT_EQ(window.width(), 500);
    EXPECT_EQ(params.Enabled, 0);
    EXPECT_EQ(RepetitionPanel(), nullptr);
    ShowOrHideRepetitionPanel(params, false, sheet); // nothing shown: nothing changes
    EXPECT_EQ(window.width(), 500);

    // An operation read with its repetition on has no panel yet: hiding leaves it on.
    TParamTrasforma read;
    read.Enabled = 1;
    HideRepetitionPanel(read);
    EXPECT_EQ(read.Enabled, 1);
    EXPECT_EQ(window.width(), 500);

    auto gone = std::make_unique<TParamTrasforma>();
    ShowRepetitionPanel(*gone, sheet);
    EXPECT_EQ(window.width(), 660);
    gone.reset();
    EXPECT_EQ(RepetitionPanel(), nullptr);
    EXPECT_EQ(window.width(), 500);
}

} // namespace

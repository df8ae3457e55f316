// The CNC tree as the manager fills it on a real Qt tree, and the comment edit binding through the
// tool window's enter and leave handlers.
#include "CncTreeWidget.h"
#include "CommentEditBinding.h"
#include "EnglishTexts.h"
#include "UnitOpManager.h"

#include <QIcon>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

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

} // namespace

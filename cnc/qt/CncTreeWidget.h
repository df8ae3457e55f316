#pragma once
// The CNC tree on a QTreeWidget: a node is its QTreeWidgetItem, the operation rides in the
// item's user data, the images are the CNC image list's pictures by index.
#include "CncTree.h"

#include <QMetaObject>
#include <QStyledItemDelegate>

#include <array>
#include <functional>

class QIcon;
class QTreeWidget;
class QTreeView;
class QTreeWidgetItem;

// The CNC tree's item delegate: each item is as tall as its text wrapped at the width its column
// leaves it (the tree itself measures items as if they had any width), and the items are laid out
// again when that width changes.
class TCncTreeDelegate : public QStyledItemDelegate {
public:
    explicit TCncTreeDelegate(QTreeView& View);
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
    QTreeView& View;
    bool LayoutDue = false;
};

class TCncTreeWidget : public TCncTree {
public:
    // Tree is not owned and must outlive this object. Icon gives the picture of an image index
    // (none by default); ShowTab brings the tree's tab to the front. The tree's text wraps, with
    // a TCncTreeDelegate (the one it has, or a new one).
    // An enabled operation's node then shows image 1 when the user collapses it and 2 when the
    // user expands it.
    TCncTreeWidget(QTreeWidget& Tree, std::function<QIcon(int32_t)> Icon, std::function<void()> ShowTab);
    ~TCncTreeWidget() override;
    TCncTreeWidget(const TCncTreeWidget&) = delete;
    TCncTreeWidget& operator=(const TCncTreeWidget&) = delete;

    TTreeNodeId Root() const override;
    TTreeNodeId AddRoot(const std::string& Text) override;
    TTreeNodeId AddChild(TTreeNodeId Parent, const std::string& Text, int32_t Image,
                         TOpManagerField* Operation) override;
    void DeleteNode(TTreeNodeId Node) override;
    void SetText(TTreeNodeId Node, const std::string& Text) override;
    void SetImage(TTreeNodeId Node, int32_t Image) override;
    void SetExpanded(TTreeNodeId Node, bool Expanded, bool Recursive) override;
    void SetEnabled(bool Enabled) override;
    void ShowCncTab() override;

    // The operation of an item; null for the root and the child nodes.
    static TOpManagerField* OperationOf(const QTreeWidgetItem& Item);
    // The image index an item was given; -1 for none.
    static int32_t ImageOf(const QTreeWidgetItem& Item);

private:
    void FollowExpansion(QTreeWidgetItem* Item, int32_t Image);

    QTreeWidget& Tree;
    std::function<QIcon(int32_t)> Icon;
    std::function<void()> ShowTab;
    std::array<QMetaObject::Connection, 2> Connections;
    bool Setting = false; // inside SetExpanded
};

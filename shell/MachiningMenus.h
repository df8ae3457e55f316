#pragma once
// The CNC tree's events and the main window's machining commands: the tree's pop-up menu by the
// level of the node under the mouse, its commands on an operation (on and off, delete, output of
// that operation alone), the operations' order by dragging one onto another, the G-code output of
// all, the G-code editor and the GRBL window. The main window keeps machining switched off: the
// CNC sheet and the items stay disabled, yet all of it is wired and works on the operations a
// drawing file brought.
#include <QObject>
#include <QPoint>

#include <memory>
#include <string>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TOpManagerField;
class TfrmMain;
struct TProgramObjects;

class TMachiningMenus {
public:
    // The tree, its pop-up menu and the Machining drop-down are the main window's and outlive this.
    TMachiningMenus(TfrmMain& Main, TProgramObjects& Objects, QTreeWidget& Tree, QMenu& Popup,
                    QMenu& CncMenu);
    ~TMachiningMenus();
    TMachiningMenus(const TMachiningMenus&) = delete;
    TMachiningMenus& operator=(const TMachiningMenus&) = delete;

    // Shows the pop-up's items for the node at Pos (the tree's viewport) and the menu there.
    void TreeCncContextPopup(const QPoint& Pos);
    // The items the pop-up shows for Item (null: empty space), the node selected.
    void PreparePopup(QTreeWidgetItem* Item);
    // The selected operation node dropped on Target: it moves in front of a later target and
    // behind the last operation for an earlier one; the list follows the tree's order.
    void TreeCncDragDrop(QTreeWidgetItem* Target);

    void mnuOpOnOffClick();
    void mnuDeleteOpClick();
    void mnuPostThisClick();
    void mnuNewClick();
    void mnuEditNcClick();
    void mnuCncGrblClick();
    void mnuSelPostClick();
    // The G-code of every operation, or of CurrentOp alone, into a file the user names.
    bool ScriveIso(bool CurrentOnly);
    // Opens FileName in the built-in editor or in the configured external one.
    void EditNcFile(bool UseExternal, const std::string& FileName);

private:
    QTreeWidgetItem* SelectedOperationNode() const;
    void ShowItem(const char* Name, bool Show) const;

    // Drops on the tree's viewport: an operation dragged onto another.
    class TDropFilter : public QObject {
    public:
        explicit TDropFilter(TMachiningMenus& Menus) : Menus(Menus) {}
        bool eventFilter(QObject* Watched, QEvent* Event) override;

    private:
        TMachiningMenus& Menus;
    };

    TfrmMain& Main;
    TProgramObjects& Objects;
    QTreeWidget& Tree;
    QMenu& Popup;
    QMenu& CncMenu;
    std::unique_ptr<TDropFilter> DropFilter;
};

#pragma once
// The CNC tree's events and the main window's machining commands: the tree's pop-up menu by the
// level of the node under the mouse, its commands on an operation (edit, toolpath shown, simulate,
// on and off, delete, output of that operation alone, toolpath to geometry), the double click on
// an operation's child node, the caption edited in place, the operations' order by dragging one
// onto another, the G-code output of all, all toolpaths shown or hidden, the G-code editor and the
// GRBL window. The commands are the command table's (CommandsTrees.cpp calls them here). The main
// window keeps machining switched off: the CNC sheet and the commands stay disabled, yet all of it
// is wired and works on the operations a drawing file brought.
#include <QObject>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <string>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TNcPadSimulator;
class TOpManagerField;
class TfrmMain;
struct TProgramObjects;

class TMachiningMenus {
public:
    // The tree and its pop-up menu are the main window's and outlive this.
    TMachiningMenus(TfrmMain& Main, TProgramObjects& Objects, QTreeWidget& Tree, QMenu& Popup);
    ~TMachiningMenus();
    TMachiningMenus(const TMachiningMenus&) = delete;
    TMachiningMenus& operator=(const TMachiningMenus&) = delete;

    // Shows the pop-up's items for the node at Pos (the tree's viewport) and the menu there.
    void TreeCncContextPopup(const QPoint& Pos);
    // The items the pop-up shows for Item (null: empty space), the node selected.
    void PreparePopup(QTreeWidgetItem* Item);
    // The selected operation node dropped on Target: on a later operation it becomes the last one,
    // on an earlier one it goes in front of it; the list follows the tree's order.
    void TreeCncDragDrop(QTreeWidgetItem* Target);
    // On an operation's first child the operation opens for editing; on its second it is simulated.
    void TreeCncDblClick(QTreeWidgetItem* Item);

    // The commands; each answers whether it acted.
    bool mnuOpOnOffClick();
    bool mnuDeleteOpClick();
    bool mnuPostThisClick();
    bool mnuEditParamClick();
    bool mnuShowNciClick();
    bool mnuSimulateClick();
    bool mnuTP2GeoClick();
    bool sbtShowHidePathClick();
    bool mnuNewClick();
    bool mnuEditNcClick();
    bool mnuCncGrblClick();
    bool mnuSelPostClick();
    // The G-code of every operation, or of CurrentOp alone, into a file the user names.
    bool ScriveIso(bool CurrentOnly);
    // Opens FileName in the built-in editor or in the configured external one.
    void EditNcFile(bool UseExternal, const std::string& FileName);

private:
    // The selected node when it is an operation's; null otherwise.
    QTreeWidgetItem* SelectedOperationNode() const;
    // The operation of the selected node, or of its parent for a child node; null for none.
    TOpManagerField* SelectedOperation() const;
    // Opens Op for editing: the tabs of the operation shown before leave the view.
    void EditOperation(TOpManagerField& Op);
    bool Simulate(TOpManagerField& Op);
    void ShowItem(const char* Name, bool Show) const;
    // Only an operation's caption can be edited in place.
    void TreeCncClick(QTreeWidgetItem* Item);
    void TreeCncEdited(QTreeWidgetItem* Item);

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
    std::unique_ptr<TDropFilter> DropFilter;
    // The editor's simulation on the program's simulator, made with the editor's first window.
    std::unique_ptr<TNcPadSimulator> NcPadSim;
    // Show all or hide all toolpaths next: 1 hides them.
    uint8_t PathsToggle = 1;
};

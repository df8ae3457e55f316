#pragma once
// The G-code editor's commands as one table, in the form of the main window's: each command is one
// entry and one handler, and the editor makes one action per entry (TNcPadCommands), which its menu
// items, its context menus, its toolbar button and its shortcut share. UpdateEnabled is the one
// place that switches the actions.
//
// How to add a command: add its entry to NcPadCommandTable() in NcPadCommands.cpp (the menus list
// it by name in NcPadMenuLayouts() there) and write its handler beside the others, through the
// editor's public commands. Nothing else.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class QAction;
class QIcon;
class QMenu;
class QMenuBar;
class QWidget;
class TncPadFrmMain;

// When a command can run; its action is off otherwise.
enum class TNcPadNeeds : uint8_t {
    Nothing,   // at any time
    Selection, // a selection in the active text, as the Edit menu opens
    Clipboard, // text on the clipboard, as the Edit menu opens
    Stopped,   // no play of the simulation running
    Limits,    // a play has found the program's limits
    NotYet,    // never: an item shown for a command the editor does not offer
};

// What the enabling reads of the editor. The selection and the clipboard are as they were when the
// Edit menu last opened (both taken as there before it first opens).
struct TNcPadState {
    bool Selection = true;
    bool Clipboard = true;
    bool Playing = false;
    bool LimitsKnown = false;
};

// Runs the command; Checked is a switch's state after the click.
using TNcPadHandler = void (*)(TncPadFrmMain& Pad, bool Checked);

struct TNcPadCommand {
    // The action's objectName, and its button's.
    const char* Name;
    // The caption (none for a toolbar button, which shows its picture).
    const char* Text = nullptr;
    const char* Shortcut = nullptr;
    TNcPadNeeds Needs = TNcPadNeeds::Nothing;
    bool Checkable = false;
    bool Checked = false;
    // Exclusive choices share a group above 0 (the printout's page number, its file name).
    int8_t Group = 0;
    // The simulation toolbar's picture (-1: none); the hint is the language file's "<Name>.Hint".
    int8_t Icon = -1;
    // Null: the item does nothing yet.
    TNcPadHandler Run = nullptr;
};

// A menu of the menu bar or a sub-menu; its items name commands, other menus, or "-" a separator.
struct TNcPadMenu {
    const char* Name;
    const char* Title;
    std::vector<const char*> Items;
};

// The table in the order of the menus and the simulation toolbar.
const std::vector<TNcPadCommand>& NcPadCommandTable();
// The menu bar's menus, in their order, then their sub-menus.
const std::vector<TNcPadMenu>& NcPadMenuLayouts();

// The simulation's pictures by index (to start, play, stop, step, pause, limits); the simulation
// page's toolbar uses the same shapes.
QIcon NcPadSimIcon(QWidget& W, int Index);

// The one place that turns the table into the editor's actions: children of the editor window,
// each run under the guard, put in the menus of NcPadMenuLayouts on the menu bar.
class TNcPadCommands {
public:
    TNcPadCommands(TncPadFrmMain& Pad, QMenuBar& Bar);
    TNcPadCommands(const TNcPadCommands&) = delete;
    TNcPadCommands& operator=(const TNcPadCommands&) = delete;

    // The action of the command with that Name; null for none.
    QAction* Action(std::string_view Name) const;
    // A menu of NcPadMenuLayouts by name; null for none.
    QMenu* Menu(std::string_view Name) const;
    // Each action on when its entry's needs allow.
    void UpdateEnabled(const TNcPadState& State);

private:
    std::vector<std::pair<const TNcPadCommand*, QAction*>> Entries;
    std::vector<std::pair<const TNcPadMenu*, QMenu*>> Menus;
};

/*
 * Turns each entry of the command table into a QAction owned by the main window, hangs it on a
 * toolbar or on a form button of the same name, and builds the menus of MenuLayouts, making a
 * layout named after a command that command's drop-down. Entries, Menus and Choices are looked up
 * linearly by name, so construction must fill Entries before PlaceOnToolbars and BuildMenus run.
 * Running goes through Run: a button without a handler forwards to its current choice, and a
 * chosen item becomes its drop-down's face. The handler runs inside RunCommand and GuardedCall,
 * and if it answers true its listed pages open in the tool window. Choices and the recent-commands
 * toolbar are the state carried from one run to the next.
 */
#include "MainCommands.h"

#include "ProgramObjects.h"
#include "QVGeoPage.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVServices.h"
#include "QVVariabili.h"
#include "ShellIcons.h"
#include "UnitMain.h"
#include "UnitToolWin.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

TMainCommands::TMainCommands(TfrmMain& M, TProgramObjects& O) : Main(M), Objects(O)
{
    for (const TCommand& c : CommandTable()) {
        // Menus show MenuText when an entry has one and Text otherwise, while the icon text, which
        // the buttons show, always takes Text.
        auto* action = new QAction(QString::fromUtf8(c.MenuText ? c.MenuText : c.Text), &Main);
        action->setObjectName(c.Name);
        action->setIconText(QString::fromUtf8(c.Text));
        if (c.IconList)
            action->setIcon(ShellIcon(c.IconList, c.IconIndex));
        if (c.Shortcut) {
            action->setShortcut(QKeySequence(QString::fromUtf8(c.Shortcut)));
            // The key works anywhere in the window, also for a command that only a drop-down
            // menu shows (Save, Save as).
            Main.addAction(action);
        }
        action->setCheckable(c.Checkable);
        // The lambda keeps a reference to the table's entry itself, and Entries stores its
        // address, so every later lookup compares against the table's own strings.
        QObject::connect(action, &QAction::triggered, &Main, [this, &c](bool Checked) { Run(c, Checked); });
        Entries.push_back({&c, action});
    }
    // This order matters: widgetForAction in BuildMenus finds a toolbar button only after
    // addAction has made it here.
    PlaceOnToolbars();
    BuildMenus();
    // An item of a drop-down without a picture of its own shows its button's: on the recent
    // commands' bar it would otherwise be a button of text that widens the bar and moves the view
    // under the cursor.
    for (const TEntry& e : Entries)
        if (e.Action->icon().isNull())
            if (const TEntry* button = DropDownOf(*e.Command))
                e.Action->setIcon(button->Action->icon());
}

QAction* TMainCommands::Action(std::string_view Name) const
{
    // The first entry in table order whose Name or MenuName matches wins.
    for (const TEntry& e : Entries)
        if (Name == e.Command->Name || (e.Command->MenuName && Name == e.Command->MenuName))
            return e.Action;
    return nullptr;
}

QMenu* TMainCommands::Menu(std::string_view Name) const
{
    for (const auto& [layout, menu] : Menus)
        if (Name == layout->Name)
            return menu;
    return nullptr;
}

void TMainCommands::PlaceOnToolbars()
{
    for (const TEntry& e : Entries) {
        const char* toolbar = e.Command->Toolbar;
        if (!toolbar)
            continue;
        if (std::string_view(toolbar) == "tbrStatusBar" || std::string_view(toolbar) == "SheetCnc") {
            // The status bar's buttons and those below the CNC tree are the form's: each shows
            // the action of its name.
            if (auto* button = Main.findChild<QToolButton*>(e.Command->Name))
                button->setDefaultAction(e.Action);
        } else if (auto* bar = Main.findChild<QToolBar*>(toolbar)) {
            // A toolbar name with no matching QToolBar leaves the action on no toolbar, reachable
            // only through menus and shortcuts.
            bar->addAction(e.Action);
        }
    }
}

void TMainCommands::BuildMenus()
{
    for (const TMenuLayout& layout : MenuLayouts()) {
        auto* menu = new QMenu(QString::fromUtf8(layout.Title), &Main);
        // A drop-down is its button's; the others go by their own names.
        if (!Action(layout.Name))
            menu->setObjectName(layout.Name);
        Menus.emplace_back(&layout, menu);
    }
    // This second pass runs once every menu exists, so a layout can list another layout that
    // appears later in MenuLayouts. An item that names a menu is nested as a submenu before any
    // action of the same name is looked up.
    for (const auto& [layout, menu] : Menus) {
        for (const char* item : layout->Items) {
            if (QMenu* sub = Menu(item))
                menu->addMenu(sub);
            else if (QAction* action = Action(item))
                menu->addAction(action);
        }
        // A drop-down: the button runs its command, its arrow opens the menu.
        if (QAction* button = Action(layout->Name)) {
            // The same menu then shows wherever the action is placed, on a toolbar or on a form
            // button.
            button->setMenu(menu);
            for (QToolBar* bar : Main.findChildren<QToolBar*>())
                if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(button)))
                    b->setPopupMode(QToolButton::MenuButtonPopup);
            // The status bar's buttons are the form's own.
            if (auto* b = Main.findChild<QToolButton*>(layout->Name); b && b->defaultAction() == button)
                b->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

void TMainCommands::Translate()
{
    for (const TEntry& e : Entries) {
        const TCommand& c = *e.Command;
        const std::string caption = GetLangMainCaption(c.Name);
        if (!caption.empty())
            e.Action->setIconText(QString::fromStdString(caption));
        const std::string menuCaption = c.MenuName ? GetLangMainCaption(c.MenuName) : caption;
        if (!menuCaption.empty())
            e.Action->setText(QString::fromStdString(menuCaption));
        else if (c.MenuName)
            e.Action->setText(QString::fromUtf8(c.MenuText));
        const std::string hint = c.HintKey ? GetLangMain(c.HintKey) : GetLangMainHint(c.Name);
        if (!hint.empty())
            e.Action->setToolTip(QString::fromStdString(hint));
    }
}

void TMainCommands::UpdateEnabled(bool JobRunning, bool PagesShown, bool Released)
{
    for (const TEntry& e : Entries) {
        // Released switches every action off, whatever its needs. For example, a SwitchedOff
        // command stays disabled as long as MachiningOn is false, even with nothing running and no
        // pages shown.
        bool on = !Released;
        switch (e.Command->Needs) {
        case TCommandNeeds::Nothing:
            break;
        case TCommandNeeds::Drawing:
            on = on && !JobRunning;
            break;
        case TCommandNeeds::IdleProgram:
            on = on && !JobRunning && !PagesShown;
            break;
        case TCommandNeeds::SwitchedOff:
            on = on && MachiningOn && !JobRunning && !PagesShown;
            break;
        }
        e.Action->setEnabled(on);
    }
}

const TMainCommands::TEntry* TMainCommands::Entry(std::string_view Name) const
{
    for (const TEntry& e : Entries)
        if (Name == e.Command->Name)
            return &e;
    return nullptr;
}

const TMainCommands::TEntry* TMainCommands::DropDownOf(const TCommand& Command) const
{
    for (const auto& [layout, menu] : Menus) {
        const TEntry* button = Entry(layout->Name);
        // A layout counts as a drop-down only when its name is a command that sits on a toolbar,
        // and a button whose menu lists its own command is not its own drop-down.
        if (!button || !button->Command->Toolbar || button->Command == &Command)
            continue;
        for (const char* item : layout->Items)
            if (std::string_view(item) == Command.Name)
                return button;
    }
    return nullptr;
}

const TCommand* TMainCommands::ChoiceOf(const TEntry& Button) const
{
    // The last recorded choice comes first. Failing that, the first item of the button's layout
    // whose command has a handler is used.
    for (const auto& [button, choice] : Choices)
        if (button == Button.Command)
            return choice;
    for (const auto& [layout, menu] : Menus)
        if (std::string_view(layout->Name) == Button.Command->Name)
            for (const char* item : layout->Items)
                if (const TEntry* e = Entry(item); e && e->Command->Run)
                    return e->Command;
    return nullptr;
}

void TMainCommands::RecordRecent(QAction* Action)
{
    auto* bar = Main.findChild<QToolBar*>("tbrMRU");
    if (!bar)
        return;
    // Removing the action first keeps one button per command. The trimming loop then leaves at
    // most nine, so the bar holds ten after the insert: with ten already there, the oldest goes
    // and the new one becomes the first.
    bar->removeAction(Action);
    while (bar->actions().size() >= 10)
        bar->removeAction(bar->actions().back());
    const QList<QAction*> actions = bar->actions();
    // Inserting before null appends, which on an empty bar is the same as putting it first.
    bar->insertAction(actions.isEmpty() ? nullptr : actions.front(), Action);
}

void TMainCommands::RepeatLast()
{
    auto* bar = Main.findChild<QToolBar*>("tbrMRU");
    if (bar && !bar->actions().isEmpty())
        bar->actions().front()->trigger();
}

void TMainCommands::Run(const TCommand& Command, bool Checked)
{
    if (!Command.Run) {
        if (const TEntry* button = Entry(Command.Name))
            if (const TCommand* choice = ChoiceOf(*button))
                Run(*choice, Checked);
        return;
    }
    // The drop-down that offers the command shows it from now on.
    if (const TEntry* button = DropDownOf(Command)) {
        // Erasing before appending leaves a single choice per button.
        std::erase_if(Choices, [&](const auto& c) { return c.first == button->Command; });
        Choices.emplace_back(button->Command, &Command);
        if (const TEntry* item = Entry(Command.Name)) {
            // The button takes the item's menu text as its caption, so the face shows the choice's
            // menu wording rather than its short button text.
            button->Action->setIcon(item->Action->icon());
            button->Action->setIconText(item->Action->text());
            button->Action->setToolTip(item->Action->toolTip());
        }
    }
    Main.RunCommand([&] {
        GuardedCall([&] {
            // A result still shown goes: the command's own pages show in its place.
            if (Objects.ToolWin)
                Objects.ToolWin->CloseResult();
            if (Command.Tag != 0) {
                // The operation's end shows "486" once, at the next prompt.
                LayerOpPending = true;
                if (const TEntry* e = Entry(Command.Name))
                    RecordRecent(e->Action);
            }
            // The panel changes happen before the handler runs, so the handler sees the mode and
            // visibility its entry asked for.
            if (Command.PanelMode && Objects.GeoPage)
                Objects.GeoPage->Panel().SetMode(*Command.PanelMode);
            if (Command.PanelOff && Objects.GeoPage) {
                Objects.GeoPage->Panel().SetVisible(false);
                Objects.GeoPage->Panel().SetReadOnly(false);
            }
            // Unchanged leaves the program's snap setting as it was; any other value turns snap on
            // or off.
            if (Command.Snap != TCommandSnap::Unchanged && Objects.Prog)
                Objects.Prog->UsaSnap = Command.Snap == TCommandSnap::On;
            TCommandContext context{Main, Objects, Checked};
            // Pages open only when the handler reports that it acted and the entry lists tabs.
            if (Command.Run(context) && !Command.Pages.Tabs.empty()) {
                // The tab names are copied into strings of their own for ShowPages.
                const std::vector<std::string> tabs(Command.Pages.Tabs.begin(), Command.Pages.Tabs.end());
                ToolWindow().ShowPages(tabs, Command.Pages.CaptionKey, Command.Pages.Width,
                                       Command.Pages.Height);
            }
        });
    });
}

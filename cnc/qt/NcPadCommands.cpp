/*
 * Builds the pad window's commands from one static table. Each entry becomes a QAction with its
 * text, shortcut, check state, toolbar icon and handler, and the menu layouts then arrange those
 * actions by name into menus, sub-menus and the menu bar. The handlers in the unnamed namespace
 * each pass one action's trigger to the pad window or to its active editor. TNcPadCommands keeps
 * each table entry paired with its action, so the lookups by name and UpdateEnabled both work from
 * the entry's fields. An action's enabled state changes only when UpdateEnabled runs with a new
 * TNcPadState.
 */
#include "NcPadCommands.h"

#include "NcPadTools.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "UnitNcPad.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QStyle>

#include <algorithm>
#include <map>
#include <string>

namespace {

using P = TncPadFrmMain;

// ---- the handlers, one per command

void New(P& Pad, bool)
{
    Pad.ncPadNewClick();
}

void Open(P& Pad, bool)
{
    Pad.ncPadOpenClick(false);
}

void OpenReadOnly(P& Pad, bool)
{
    Pad.ncPadOpenClick(true);
}

void Save(P& Pad, bool)
{
    Pad.ncPadSaveClick();
}

void SaveAs(P& Pad, bool)
{
    Pad.ncPadSaveasClick();
}

void CloseTab(P& Pad, bool)
{
    Pad.Close1Click();
}

// Checked is the action's new check state, which the pad's toggle receives as it is.
void ToggleReadOnly(P& Pad, bool Checked)
{
    Pad.ncPadToggleReadonlyClick(Checked);
}

void Print(P& Pad, bool)
{
    Pad.ncPadPrintClick();
}

void PrinterSetup(P&, bool)
{
    QPrinter printer;
    P::AskPrinter(printer);
}

// The three page-number entries share group 1 and the file-name entries share group 2, so the pad
// sees position 0 for header, 1 for footer and 2 for none.
void PageNumberInHeader(P& Pad, bool)
{
    Pad.PageNumberPos = 0;
}

void PageNumberInFooter(P& Pad, bool)
{
    Pad.PageNumberPos = 1;
}

void NoPageNumber(P& Pad, bool)
{
    Pad.PageNumberPos = 2;
}

void FileNameInHeader(P& Pad, bool)
{
    Pad.FileNamePos = 0;
}

void FileNameInFooter(P& Pad, bool)
{
    Pad.FileNamePos = 1;
}

void NoFileName(P& Pad, bool)
{
    Pad.FileNamePos = 2;
}

void Exit(P& Pad, bool)
{
    Pad.close();
}

// The read-only test leaves a read-only editor's text unchanged. UpdateCaret runs either way, so
// the caret display follows any change.
void Cut(P& Pad, bool)
{
    if (!Pad.ActiveEditor()->isReadOnly())
        Pad.ActiveEditor()->cut();
    Pad.UpdateCaret();
}

void Copy(P& Pad, bool)
{
    Pad.ActiveEditor()->copy();
}

// Pastes the clipboard as plain text at the cursor, replacing any selection.
void Paste(P& Pad, bool)
{
    if (!Pad.ActiveEditor()->isReadOnly())
        Pad.ActiveEditor()->insertPlainText(QApplication::clipboard()->text());
    Pad.UpdateCaret();
}

void Undo(P& Pad, bool)
{
    Pad.ActiveEditor()->undo();
    Pad.UpdateCaret();
}

void Delete(P& Pad, bool)
{
    if (!Pad.ActiveEditor()->isReadOnly())
        Pad.ActiveEditor()->textCursor().removeSelectedText();
    Pad.UpdateCaret();
}

void SelectAll(P& Pad, bool)
{
    Pad.ActiveEditor()->selectAll();
    Pad.UpdateCaret();
}

void NextTab(P& Pad, bool)
{
    Pad.ncPadMovetoNextTabClick();
}

void Search(P& Pad, bool)
{
    Pad.FindDialog().show();
    Pad.FindDialog().raise();
}

// Repeats the last search through the find dialog's own OnFind. It does nothing while the find
// text is empty or no handler is set.
void SearchAgain(P& Pad, bool)
{
    TncPadFindDialog& find = Pad.FindDialog();
    if (!find.FindText().isEmpty() && find.OnFind)
        find.OnFind();
}

// Unlike Search, the replace dialog never opens over a read-only editor.
void Replace(P& Pad, bool)
{
    if (Pad.ActiveEditor()->isReadOnly())
        return;
    Pad.ReplaceDialog().show();
    Pad.ReplaceDialog().raise();
}

void GoToLine(P& Pad, bool)
{
    Pad.ncPadGototoLineClick();
}

// The dialog starts from the active editor's font. Only that editor takes the chosen font, and
// only on OK.
void Font(P& Pad, bool)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, Pad.ActiveEditor()->font(), &Pad);
    if (ok)
        Pad.ActiveEditor()->setFont(font);
}

void WordCount(P& Pad, bool)
{
    Pad.ncPadWordCountClick();
}

void AddLineNumbers(P& Pad, bool)
{
    Pad.ncPadAddlinenumbersClick();
}

void SimulationBar(P& Pad, bool Checked)
{
    Pad.ShowSimulationBar(Checked);
}

void FeedSpeed(P& Pad, bool)
{
    Pad.ncPadFeedSpeedClick();
}

void DateAndTime(P& Pad, bool)
{
    Pad.ncPadInsertdateandtimeClick();
}

void Shortcuts(P& Pad, bool)
{
    Pad.ncPadShortcutsClick();
}

void About(P& Pad, bool)
{
    Pad.ncPadAboutClick();
}

void ToStart(P& Pad, bool)
{
    Pad.sbtToStartClick();
}

void PlayOrStop(P& Pad, bool)
{
    Pad.sbtPlayOrStopClick();
}

void Step(P& Pad, bool)
{
    Pad.sbtStepClick();
}

void IsoLimits(P& Pad, bool Checked)
{
    Pad.sbtIsoLimitsClick(Checked);
}

} // namespace

// Each field left out of an entry keeps its default. An entry without Run gets no connection,
// Needs decides its enabling in UpdateEnabled, and a Group above zero puts it in that group's
// action group.
const std::vector<TNcPadCommand>& NcPadCommandTable()
{
    using N = TNcPadNeeds;
    // Being a function-local static, the table is built once and its entries never move. The
    // constructor therefore stores pointers to them for the program's life.
    static const std::vector<TNcPadCommand> table = {
        // File
        {.Name = "ncPadNew", .Text = "&New", .Shortcut = "Ctrl+N", .Run = New},
        {.Name = "ncPadOpen", .Text = "&Open...", .Shortcut = "Ctrl+O", .Run = Open},
        {.Name = "ncPadOpenReadonly", .Text = "Open &Read-Only", .Shortcut = "Ctrl+R", .Run = OpenReadOnly},
        {.Name = "ncPadSave", .Text = "&Save", .Shortcut = "Ctrl+S", .Run = Save},
        {.Name = "ncPadSaveas", .Text = "Save &As...", .Run = SaveAs},
        {.Name = "Close1", .Text = "&Close", .Shortcut = "Ctrl+W", .Run = CloseTab},
        {.Name = "ncPadToggleReadonly",
         .Text = "&Toggle Read-Only",
         .Checkable = true,
         .Run = ToggleReadOnly},
        {.Name = "ncPadPrint", .Text = "&Print", .Shortcut = "Ctrl+P", .Run = Print},
        {.Name = "Printersetup2", .Text = "&Printer Setup...", .Run = PrinterSetup},
        {.Name = "Printpagenumberinheader1",
         .Text = "Print page number in &header",
         .Checkable = true,
         .Checked = true,
         .Group = 1,
         .Run = PageNumberInHeader},
        {.Name = "Printpagenumberinfooter1",
         .Text = "Print page number in &footer",
         .Checkable = true,
         .Group = 1,
         .Run = PageNumberInFooter},
        {.Name = "Nopagenumber1",
         .Text = "&No page number",
         .Checkable = true,
         .Group = 1,
         .Run = NoPageNumber},
        {.Name = "Printfilenameinheader1",
         .Text = "Print filen&ame in header",
         .Checkable = true,
         .Group = 2,
         .Run = FileNameInHeader},
        {.Name = "Printfilenameinfooter1",
         .Text = "Print filename in f&ooter",
         .Checkable = true,
         .Group = 2,
         .Run = FileNameInFooter},
        {.Name = "Nofilename1",
         .Text = "No filenam&e",
         .Checkable = true,
         .Checked = true,
         .Group = 2,
         .Run = NoFileName},
        {.Name = "Exit1", .Text = "E&xit", .Shortcut = "F10", .Run = Exit},
        // Edit
        {.Name = "ncPadCut", .Text = "Cu&t", .Shortcut = "Ctrl+X", .Needs = N::Selection, .Run = Cut},
        {.Name = "ncPadCopy", .Text = "&Copy", .Shortcut = "Ctrl+C", .Needs = N::Selection, .Run = Copy},
        {.Name = "ncPadPaste", .Text = "&Paste", .Shortcut = "Ctrl+V", .Needs = N::Clipboard, .Run = Paste},
        {.Name = "ncPadUndo", .Text = "&Undo", .Shortcut = "Ctrl+Z", .Run = Undo},
        {.Name = "ncPadDelete", .Text = "De&lete", .Needs = N::Selection, .Run = Delete},
        {.Name = "ncPadSelectall", .Text = "Select &all", .Shortcut = "Ctrl+A", .Run = SelectAll},
        {.Name = "ncPadMovetoNextTab", .Text = "&Move to Next Tab", .Shortcut = "F4", .Run = NextTab},
        {.Name = "ncPadSearch", .Text = "&Search", .Shortcut = "Ctrl+F", .Run = Search},
        {.Name = "ncPadSearchAgain", .Text = "Search &Again", .Shortcut = "F3", .Run = SearchAgain},
        {.Name = "ncPadReplace", .Text = "&Replace", .Shortcut = "Ctrl+Alt+R", .Run = Replace},
        {.Name = "ncPadGototoLine", .Text = "&Go to Line", .Shortcut = "Ctrl+G", .Run = GoToLine},
        // The text's context menu only.
        {.Name = "ncPadPasteFormat", .Text = "Paste Text with &Format"},
        // Text
        {.Name = "ncPadFont", .Text = "&Font...", .Run = Font},
        {.Name = "ncPadWordCount", .Text = "&Word Count", .Needs = N::NotYet, .Run = WordCount},
        {.Name = "ncPadAddlinenumbers",
         .Text = "&Add Line Numbers",
         .Needs = N::NotYet,
         .Run = AddLineNumbers},
        // Tools
        {.Name = "mnuSimIso",
         .Text = "Simulate GCode",
         .Checkable = true,
         .Checked = true,
         .Run = SimulationBar},
        {.Name = "ncPadFeedSpeed", .Text = "Feed and Speed Calculator", .Run = FeedSpeed},
        {.Name = "ncPadInsertdateandtime",
         .Text = "&Insert Date and Time",
         .Needs = N::NotYet,
         .Run = DateAndTime},
        // Help
        {.Name = "ncPadShortcuts", .Text = "&Keyboard Shortcuts", .Run = Shortcuts},
        {.Name = "ncPadAbout", .Text = "&About", .Run = About},
        // The simulation toolbar
        {.Name = "sbtToStart", .Needs = N::Stopped, .Icon = 0, .Run = ToStart},
        {.Name = "sbtPlay", .Icon = 1, .Run = PlayOrStop},
        {.Name = "sbtStep", .Shortcut = "F5", .Needs = N::Stopped, .Icon = 3, .Run = Step},
        {.Name = "sbtSimPause", .Needs = N::NotYet, .Icon = 4},
        {.Name = "sbtIsoLimits", .Needs = N::Limits, .Checkable = true, .Icon = 5, .Run = IsoLimits},
    };
    return table;
}

const std::vector<TNcPadMenu>& NcPadMenuLayouts()
{
    // Items name a command, a menu, or "-" for a separator. "Printersetup1" matches no command, so
    // it resolves to the last layout and becomes the File menu's sub-menu.
    static const std::vector<TNcPadMenu> menus = {
        {"File1",
         "&File",
         {"ncPadNew", "ncPadOpen", "ncPadOpenReadonly", "ncPadSave", "ncPadSaveas", "Close1",
          "ncPadToggleReadonly", "-", "ncPadPrint", "Printersetup1", "-", "Exit1"}},
        {"Edit1",
         "&Edit",
         {"ncPadCut", "ncPadCopy", "ncPadPaste", "ncPadUndo", "-", "ncPadDelete", "ncPadSelectall",
          "ncPadMovetoNextTab", "-", "ncPadSearch", "ncPadSearchAgain", "ncPadReplace", "ncPadGototoLine"}},
        {"Text1", "Te&xt", {"ncPadFont", "ncPadWordCount", "ncPadAddlinenumbers"}},
        {"Tools1", "&Tools", {"mnuSimIso", "ncPadFeedSpeed", "ncPadInsertdateandtime"}},
        {"Help1", "&Help", {"ncPadShortcuts", "ncPadAbout"}},
        {"Printersetup1",
         "Printer Setup...",
         {"Printersetup2", "-", "Printpagenumberinheader1", "Printpagenumberinfooter1", "Nopagenumber1", "-",
          "Printfilenameinheader1", "Printfilenameinfooter1", "Nofilename1"}},
    };
    return menus;
}

QIcon NcPadSimIcon(QWidget& W, int Index)
{
    // Index must lie from 0 to 5. The table's Icon values 0, 1, 3, 4 and 5 pick skip back, play,
    // seek forward, pause and detailed view.
    static const QStyle::StandardPixmap Pictures[] = {
        QStyle::SP_MediaSkipBackward, QStyle::SP_MediaPlay,  QStyle::SP_MediaStop,
        QStyle::SP_MediaSeekForward,  QStyle::SP_MediaPause, QStyle::SP_FileDialogDetailedView};
    return W.style()->standardIcon(Pictures[Index]);
}

// The actions are children of Pad and the menus children of Bar, so Qt frees them with those
// widgets.
TNcPadCommands::TNcPadCommands(TncPadFrmMain& Pad, QMenuBar& Bar)
{
    // Groups are made on first use per group number. A QActionGroup is exclusive by default, so
    // checking one position unchecks the others in its group.
    std::map<int8_t, QActionGroup*> groups;
    for (const TNcPadCommand& c : NcPadCommandTable()) {
        auto* action = new QAction(&Pad);
        action->setObjectName(c.Name);
        if (c.Text)
            action->setText(c.Text);
        if (c.Shortcut)
            action->setShortcut(QKeySequence(c.Shortcut));
        action->setCheckable(c.Checkable);
        action->setChecked(c.Checked);
        // Only the toolbar entries carry an icon. Their tooltip comes from the language key Name
        // plus ".Hint", for example "sbtStep.Hint".
        if (c.Icon >= 0) {
            action->setIcon(NcPadSimIcon(Pad, c.Icon));
            action->setToolTip(QString::fromStdString(GetLangToolWin(std::string(c.Name) + ".Hint")));
        }
        if (c.Group > 0) {
            QActionGroup*& group = groups[c.Group];
            if (!group)
                group = new QActionGroup(&Pad);
            group->addAction(action);
        }
        // The lambda copies the function pointer and holds Pad by reference, which stays valid
        // because the action is Pad's child. Every run goes through GuardedCall.
        if (c.Run)
            QObject::connect(action, &QAction::triggered, &Pad,
                             [&Pad, run = c.Run](bool Checked) { GuardedCall([&] { run(Pad, Checked); }); });
        Entries.emplace_back(&c, action);
    }
    // The sub-menus first, so that a menu finds them; the menu bar takes the others in their order.
    const std::vector<TNcPadMenu>& layouts = NcPadMenuLayouts();
    // Every menu is made before any is filled, so a layout can name a sub-menu whose layout comes
    // later in the list.
    for (const TNcPadMenu& m : layouts) {
        auto* menu = new QMenu(&Bar);
        menu->setObjectName(m.Name);
        menu->setTitle(m.Title);
        Menus.emplace_back(&m, menu);
    }
    std::vector<QMenu*> subMenus;
    for (const auto& [layout, menu] : Menus)
        for (const char* item : layout->Items) {
            // A name is tried as a command first and as a menu second. A name that matches neither
            // adds nothing.
            if (std::string_view(item) == "-")
                menu->addSeparator();
            else if (QAction* a = Action(item))
                menu->addAction(a);
            else if (QMenu* sub = Menu(item)) {
                // QWidget::setParent with a parent alone resets the window flags. Passing the
                // menu's own flags keeps it a popup.
                sub->setParent(menu, sub->windowFlags());
                menu->addMenu(sub);
                subMenus.push_back(sub);
            }
        }
    // Only menus that no layout took as a sub-menu go on the bar, in layout order: File, Edit,
    // Text, Tools, Help.
    for (const auto& [layout, menu] : Menus)
        if (std::find(subMenus.begin(), subMenus.end(), menu) == subMenus.end())
            Bar.addMenu(menu);
    // A default-constructed state sets the starting enabling, and the NotYet commands are disabled
    // from the start.
    UpdateEnabled(TNcPadState{});
}

// Linear search by name returns the first match, or null when no command has that name.
QAction* TNcPadCommands::Action(std::string_view Name) const
{
    for (const auto& [command, action] : Entries)
        if (Name == command->Name)
            return action;
    return nullptr;
}

// This is the same search over the menu layouts, returning null for a command name or for "-".
QMenu* TNcPadCommands::Menu(std::string_view Name) const
{
    for (const auto& [layout, menu] : Menus)
        if (Name == layout->Name)
            return menu;
    return nullptr;
}

void TNcPadCommands::UpdateEnabled(const TNcPadState& State)
{
    for (const auto& [command, action] : Entries) {
        // Commands that need Nothing are never touched here, so they stay enabled as created. Each
        // of the others follows one field of State on every call.
        switch (command->Needs) {
        case TNcPadNeeds::Nothing:
            break;
        case TNcPadNeeds::Selection:
            action->setEnabled(State.Selection);
            break;
        case TNcPadNeeds::Clipboard:
            action->setEnabled(State.Clipboard);
            break;
        // To Start and Step are disabled while the simulation plays. Play, which also stops, stays
        // usable.
        case TNcPadNeeds::Stopped:
            action->setEnabled(!State.Playing);
            break;
        case TNcPadNeeds::Limits:
            action->setEnabled(State.LimitsKnown);
            break;
        // NotYet commands are disabled on every call, whatever the state.
        case TNcPadNeeds::NotYet:
            action->setEnabled(false);
            break;
        }
    }
}

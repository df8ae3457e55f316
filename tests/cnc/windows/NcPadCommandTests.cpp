// The G-code editor's command table and the window made from it: every menu item names a command,
// the menus show their items in order with their keys, and the one place that enables the actions
// follows the Edit menu's opening and the simulation's play.
#include "NcPadCommands.h"
#include "UnitNcPad.h"

#include "FakeServices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class TStillSimulation : public TNcPadSimulation {
public:
    void Start() override {}
    void End() override {}
    bool NeedsDialectWarning() const override { return false; }
    void Play(const QPointer<QPlainTextEdit>&, const std::function<void(const QString&)>&) override
    {
        if (DuringPlay)
            DuringPlay();
    }
    void Step(QPlainTextEdit&) override {}
    void Rewind(QPlainTextEdit&) override {}
    void Stop() override {}
    bool Running() const override { return false; }
    int SpeedLevel() const override { return 5; }
    void SetSpeed(int) override {}
    bool LimitsValid() const override { return true; }
    TNcLimits Limits() const override { return {}; }
    std::function<void()> DuringPlay;
};

// A menu's items as they read: captions, "-" for a separator, a sub-menu's title with ">".
std::string Items(const QMenu& Menu)
{
    std::string out;
    for (const QAction* a : Menu.actions()) {
        if (!out.empty())
            out += "|";
        out += a->isSeparator() ? std::string("-") : a->text().toStdString() + (a->menu() ? ">" : "");
    }
    return out;
}

// The editor shown with a simulation that plays at once; closed at the end, its text not saved.
struct TPad {
    TPad()
    {
        TNcPadServices s;
        s.Simulation = &Sim;
        ShowNcEditor("", s);
        Window = ncPadFrmMain;
    }
    ~TPad()
    {
        Main.Answer = TMsgResult::No;
        if (Window)
            Window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TFakeMainWindow Main;
    TInstalledServices Services{&Main};
    TStillSimulation Sim;
    QPointer<TncPadFrmMain> Window;
};

} // namespace

TEST(NcPadCommands, EveryMenuItemNamesOneCommandOrMenu)
{
    std::set<std::string> names, listed;
    for (const TNcPadCommand& c : NcPadCommandTable())
        EXPECT_TRUE(names.insert(c.Name).second) << "named twice: " << c.Name;
    std::set<std::string> menus;
    for (const TNcPadMenu& m : NcPadMenuLayouts())
        menus.insert(m.Name);
    for (const TNcPadMenu& m : NcPadMenuLayouts())
        for (const char* item : m.Items) {
            const std::string i = item;
            EXPECT_TRUE(i == "-" || names.count(i) || menus.count(i)) << m.Name << " lists " << i;
            EXPECT_TRUE(i == "-" || listed.insert(i).second) << "listed twice: " << i;
        }
    // Each command shows somewhere: in a menu, on the simulation toolbar, or in the text's own menu.
    for (const TNcPadCommand& c : NcPadCommandTable())
        EXPECT_TRUE(listed.count(c.Name) || c.Icon >= 0 || std::string(c.Name) == "ncPadPasteFormat")
            << c.Name;
}

TEST(NcPadCommands, TheWindowShowsTheMenusAndKeys)
{
    TPad p;
    TncPadFrmMain* pad = p.Window;
    ASSERT_TRUE(pad);

    auto* bar = pad->findChild<QMenuBar*>("menuBar");
    ASSERT_TRUE(bar);
    const std::vector<std::pair<const char*, const char*>> menus = {
        {"File1", "&New|&Open...|Open &Read-Only|&Save|Save &As...|&Close|&Toggle Read-Only|-|&Print|"
                  "Printer Setup...>|-|E&xit"},
        {"Printersetup1",
         "&Printer Setup...|-|Print page number in &header|Print page number in &footer|"
         "&No page number|-|Print filen&ame in header|Print filename in f&ooter|No filenam&e"},
        {"Edit1", "Cu&t|&Copy|&Paste|&Undo|-|De&lete|Select &all|&Move to Next Tab|-|&Search|Search &Again|"
                  "&Replace|&Go to Line"},
        {"Text1", "&Font...|&Word Count|&Add Line Numbers"},
        {"Tools1", "Simulate GCode|Feed and Speed Calculator|&Insert Date and Time"},
        {"Help1", "&Keyboard Shortcuts|&About"},
    };
    for (const auto& [name, items] : menus) {
        auto* menu = pad->findChild<QMenu*>(name);
        ASSERT_TRUE(menu) << name;
        EXPECT_EQ(Items(*menu), items) << name;
    }
    std::string titles;
    for (const QAction* a : bar->actions())
        titles += a->text().toStdString() + "|";
    EXPECT_EQ(titles, "&File|&Edit|Te&xt|&Tools|&Help|");

    const std::vector<std::pair<const char*, const char*>> keys = {
        {"ncPadNew", "Ctrl+N"},
        {"ncPadOpenReadonly", "Ctrl+R"},
        {"Close1", "Ctrl+W"},
        {"Exit1", "F10"},
        {"ncPadMovetoNextTab", "F4"},
        {"ncPadSearchAgain", "F3"},
        {"ncPadReplace", "Ctrl+Alt+R"},
        {"ncPadGototoLine", "Ctrl+G"},
        {"sbtStep", "F5"},
        {"ncPadSaveas", ""},
    };
    for (const auto& [name, key] : keys)
        EXPECT_EQ(pad->Command(name)->shortcut().toString().toStdString(), key) << name;
    EXPECT_TRUE(pad->Command("Printpagenumberinheader1")->isChecked());
    EXPECT_TRUE(pad->Command("Nofilename1")->isChecked());
    EXPECT_TRUE(pad->Command("mnuSimIso")->isChecked());
    // The page number's choices are exclusive.
    pad->Command("Nopagenumber1")->trigger();
    EXPECT_FALSE(pad->Command("Printpagenumberinheader1")->isChecked());
    EXPECT_EQ(pad->PageNumberPos, 2);
}

TEST(NcPadCommands, OneUpdateSwitchesTheActions)
{
    TPad p;
    TncPadFrmMain* pad = p.Window;
    ASSERT_TRUE(pad);
    for (const char* never :
         {"ncPadWordCount", "ncPadAddlinenumbers", "ncPadInsertdateandtime", "sbtSimPause"})
        EXPECT_FALSE(pad->Command(never)->isEnabled()) << never;
    EXPECT_FALSE(pad->Command("sbtIsoLimits")->isEnabled()) << "no play has found the limits";

    // The Edit menu's items follow the selection and the clipboard as it opens.
    QApplication::clipboard()->setText("");
    pad->ActiveEditor()->setPlainText("G0 X1");
    auto* edit = pad->findChild<QMenu*>("Edit1");
    emit edit->aboutToShow();
    EXPECT_FALSE(pad->Command("ncPadCut")->isEnabled());
    EXPECT_FALSE(pad->Command("ncPadPaste")->isEnabled());
    pad->ActiveEditor()->selectAll();
    QApplication::clipboard()->setText("G1");
    emit edit->aboutToShow();
    for (const char* on : {"ncPadCut", "ncPadCopy", "ncPadDelete", "ncPadPaste"})
        EXPECT_TRUE(pad->Command(on)->isEnabled()) << on;

    // During a play the rewind and the step are off; the play found the limits.
    bool stepOn = true;
    p.Sim.DuringPlay = [&] { stepOn = pad->findChild<QToolButton*>("sbtStep")->isEnabled(); };
    pad->sbtPlayClick();
    EXPECT_FALSE(stepOn);
    EXPECT_TRUE(pad->Command("sbtStep")->isEnabled());
    EXPECT_TRUE(pad->Command("sbtToStart")->isEnabled());
    EXPECT_TRUE(pad->Command("sbtIsoLimits")->isEnabled());
}

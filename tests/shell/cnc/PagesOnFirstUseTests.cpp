// The machining pages are made at their first use, not at the start: made later they carry the
// texts the rest of the tool window took (the language's, then the post's own), and what the
// drawing tools read of the chain page before they exist is what the pages say once made.
#include "ShellFixture.h"

#include "IniFile.h"
#include "MachiningHook.h"
#include "PostWriterHooks.h"
#include "ProgramObjects.h"
#include "QVLanguage.h"
#include "UnitConfig.h"
#include "UnitToolWin.h"

#include <QAbstractButton>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class PagesOnFirstUse : public TShellFixture {
protected:
    void SetUp() override
    {
        TShellFixture::SetUp();
        Start();
    }
    TProgramObjects& Objects() { return Program->ProgramObjects(); }
};

TEST_F(PagesOnFirstUse, PagesMadeLaterCarryTheLanguagesTextsAndThenThePostsOwn)
{
    EXPECT_EQ(Objects().MachiningPages, nullptr) << "the start leaves the hidden pages unmade";
    // The language names two of the chain page's buttons; the post names one of them again and
    // a third.
    LanguageIni->WriteString("frmToolWin", "sbtChainAll.Caption", "Language: all");
    LanguageIni->WriteString("frmToolWin", "sbtChainWSel.Caption", "Language: framed");
    // A post with texts of its own, chosen.
    const std::string pst = Data.Path() + "/pst/";
    std::filesystem::create_directories(pst);
    std::ofstream(pst + "Cutter.pst") << "[Default]\nPstVersion=3\n";
    std::ofstream(pst + "Cutter.lng") << "[frmToolWin]\nsbtChainSel.Caption=Post: selected\n"
                                         "sbtChainWSel.Caption=Post: framed\n";
    AppConfig->Pst = "Cutter";
    Objects().PostWriterHooks.ReloadPost();
    ASSERT_TRUE(AppConfig->PostLangApplied);

    Main().SwitchMachiningOn();
    ASSERT_NE(Objects().MachiningPages, nullptr);
    struct TCase {
        const char* Button;
        const char* Text;
    };
    const TCase cases[] = {
        {"sbtChainAll", "Language: all"},
        {"sbtChainWSel", "Post: framed"},
        {"sbtChainSel", "Post: selected"},
    };
    for (const TCase& c : cases) {
        auto* button = ToolWin().findChild<QAbstractButton*>(c.Button);
        ASSERT_NE(button, nullptr) << c.Button;
        EXPECT_EQ(button->text().toStdString(), c.Text) << c.Button;
    }
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(PagesOnFirstUse, TheToolWindowsFirstShowMakesThem)
{
    ASSERT_EQ(Objects().MachiningPages, nullptr);
    ToolWin().ShowPages({"tabOffset"}, "twOffset", 250, 200);
    EXPECT_NE(Objects().MachiningPages, nullptr);
    EXPECT_NE(ToolWin().findChild<QAbstractButton*>("rbtLatheURev"), nullptr);
    ToolWin().hide();
}

TEST_F(PagesOnFirstUse, TheChainPageReadsTheSameBeforeAndAfterThePagesAreMade)
{
    ASSERT_EQ(Objects().MachiningPages, nullptr);
    const int32_t side = ChainPage().Side();
    const double radius = ChainPage().PointRadius();
    Main().SwitchMachiningOn();
    ASSERT_NE(Objects().MachiningPages, nullptr);
    EXPECT_EQ(ChainPage().Side(), side);
    EXPECT_EQ(ChainPage().PointRadius(), radius);
}

} // namespace

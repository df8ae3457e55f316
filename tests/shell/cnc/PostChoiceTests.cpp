// The post chosen on the tool window's post page of the real program: a post with texts of its
// own (a ".lng" file beside it) puts them on the tool window, and the next post without such a
// file puts the language's texts back.
#include "ShellFixture.h"

#include "QVLanguage.h"
#include "UnitConfig.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class PostChoice : public TShellFixture {
protected:
    void SetUp() override
    {
        TShellFixture::SetUp();
        const std::string pst = Data.Path() + "/pst/";
        std::filesystem::create_directories(pst);
        std::ofstream(pst + "Cutter.pst") << "[Default]\nPstVersion=3\nDialect=LASER\n";
        std::ofstream(pst + "Cutter.lng") << "[frmToolWin]\ngrpCnc1a.Caption=Laser cutter post\n"
                                             "lblPstExt.Caption=Program extension\ngrpOffset.Caption=Gap\n";
        std::ofstream(pst + "Plain.pst") << "[Default]\nPstVersion=3\n";
        Start();
        Main().SwitchMachiningOn();
    }
    void TearDown() override
    {
        ToolWin().close();
        QApplication::processEvents();
        TShellFixture::TearDown();
    }
    // The post page shown by the button below the CNC tree.
    void OpenPostPage()
    {
        Form().pgCtrGeoCnc->setCurrentWidget(Form().SheetCnc);
        auto* button = Main().findChild<QToolButton*>("sbtChangePst");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ToolWin()));
    }
    // Chooses a post from the page's list with the keyboard.
    void Choose(const QString& Name)
    {
        auto* combo = ToolWin().findChild<QComboBox*>("cboPostName");
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(combo->isVisible());
        ToolWin().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ToolWin()));
        combo->setFocus();
        const int target = combo->findText(Name);
        ASSERT_GE(target, 0) << Name.toStdString();
        // The list shows the first post while the configured one is not in the folder: a key
        // chooses, so the list is moved off the post first.
        if (combo->currentIndex() == target)
            QTest::keyClick(combo, target + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
        while (combo->currentIndex() < target)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > target)
            QTest::keyClick(combo, Qt::Key_Up);
        ASSERT_EQ(AppConfig->Pst, Name.toStdString());
    }
};

TEST_F(PostChoice, APostsOwnTextsGoOnTheToolWindowUntilAnotherPostIsChosen)
{
    auto* group = ToolWin().findChild<QGroupBox*>("grpCnc1a");
    auto* extension = ToolWin().findChild<QLabel*>("lblPstExt");
    auto* offset = ToolWin().findChild<QGroupBox*>("grpOffset"); // on another page of the window
    ASSERT_NE(group, nullptr);
    ASSERT_NE(extension, nullptr);
    ASSERT_NE(offset, nullptr);
    struct TTexts {
        std::string Group, Extension, Offset;
    };
    const auto shown = [&] {
        return TTexts{group->title().toStdString(), extension->text().toStdString(),
                      offset->title().toStdString()};
    };
    const TTexts language = shown();
    ASSERT_EQ(language.Group, GetLangText("frmToolWin", "grpCnc1a.Caption"));
    OpenPostPage();
    struct TCase {
        const char* Post;
        TTexts Texts;
    };
    const TCase cases[] = {
        {"Cutter", {"Laser cutter post", "Program extension", "Gap"}},
        {"Plain", language},
        {"Cutter", {"Laser cutter post", "Program extension", "Gap"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Post);
        Choose(c.Post);
        const TTexts now = shown();
        EXPECT_EQ(now.Group, c.Texts.Group);
        EXPECT_EQ(now.Extension, c.Texts.Extension);
        EXPECT_EQ(now.Offset, c.Texts.Offset);
    }
    EXPECT_TRUE(Boxes.empty());
}

} // namespace

/*
 * Tests for the TAppConfDir folder group box. A fixture points TAppConfig at a fresh temporary
 * data folder through RASTREL_DATA_DIR and loads the English texts. The tests check the title, the
 * captions and the five folder texts built from that base. They then lay the box out on a shown
 * sheet and ask the style for the group box's title and frame, checking that each caption and line
 * edit sits inside the frame, below the title, one under the other.
 */
#include "AppConfDir.h"
#include "QVLanguage.h"
#include "UnitConfig.h"

#include "TempFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// A configuration whose data folder is a temporary one, and the English texts.
class AppConfDir : public ::testing::Test {
protected:
    AppConfDir()
    {
        ::setenv("RASTREL_DATA_DIR", Dir.Path().c_str(), 1);
        // The variable is set only around construction, so TAppConfig must read the data folder
        // while it is being built.
        Config = std::make_unique<TAppConfig>();
        ::unsetenv("RASTREL_DATA_DIR");
        // LanguageIni is shared, so the destructor resets it and the next test does not inherit
        // these texts.
        LanguageIni = OpenLanguageFile("languages/english");
        EXPECT_NE(LanguageIni, nullptr) << LanguageFileName;
    }
    ~AppConfDir() override { LanguageIni.reset(); }

    TTempFolder Dir;
    std::unique_ptr<TAppConfig> Config;
};

} // namespace

TEST_F(AppConfDir, ShowsTheFoldersWithEnglishCaptions)
{
    QWidget sheet;
    // Allocated with new because the sheet, as parent, deletes it.
    auto* panel = new TAppConfDir(&sheet, *Config);
    EXPECT_EQ(panel->parent(), &sheet);  // the sheet owns it
    EXPECT_EQ(panel->title(), "Folders");
    const auto* label = panel->findChild<QLabel*>("lblDir2");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Post-processors");
    const QString base = QString::fromStdString(Dir.Path());
    // Folders 0 and 4 both default to the samples folder under the data base.
    EXPECT_EQ(panel->FolderText(0), base + "/samples/");
    EXPECT_EQ(panel->FolderText(1), base + "/gcode/");
    EXPECT_EQ(panel->FolderText(2), base + "/pst/");
    EXPECT_EQ(panel->FolderText(3), base + "/tools/");
    EXPECT_EQ(panel->FolderText(4), base + "/samples/");
}

// The first caption ("Drawings") stood over the group's frame line: every caption and folder lies
// inside the frame, below its title, one under the other.
TEST_F(AppConfDir, TheCaptionsAndFoldersLieInsideTheFrameBelowItsTitle)
{
    QWidget sheet;
    sheet.resize(360, 600);
    auto* panel = new TAppConfDir(&sheet, *Config);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));

    // Fills the option the way a group box fills it for painting, so the style returns the same
    // title and frame rectangles it draws.
    QStyleOptionGroupBox option;
    option.initFrom(panel);
    option.text = panel->title();
    option.textAlignment = panel->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    const QRect title =
        panel->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, panel);
    const QRect frame =
        panel->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, panel);
    // Depending on the style, the title may sit on or below the frame's top line, so the lower of
    // the two is the limit.
    const int below = std::max(title.bottom(), frame.top());
    int previous = below;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto* label = panel->findChild<QLabel*>(QString("lblDir%1").arg(i));
        ASSERT_NE(label, nullptr);
        const QRect caption = label->geometry();
        EXPECT_GT(caption.top(), previous) << "over the title, the frame or the row before";
        EXPECT_GE(caption.height(), label->sizeHint().height());
        // Takes the i-th line edit as the one on caption i's row, so children must be created in
        // row order.
        const QWidget* edit = panel->findChildren<QLineEdit*>()[i];
        EXPECT_GT(edit->geometry().top(), caption.bottom());
        EXPECT_TRUE(frame.contains(edit->geometry())) << "outside the frame";
        // The next caption must start below this row's edit.
        previous = edit->geometry().bottom();
    }
}

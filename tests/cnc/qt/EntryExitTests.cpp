// The lead-in and lead-out dialog, the lathe move dialog and the insert dialog, driven with real
// clicks and keys.
#include "EnglishTexts.h"
#include "UnitEntryExit.h"
#include "UnitParametri.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Selects all and sends Backspace before typing the text key by key, so the edit's change handlers
// see every step a user's typing would, the empty and partial texts included.
void Retype(QLineEdit& Edit, const char* Text)
{
    Edit.selectAll();
    QTest::keyClick(&Edit, Qt::Key_Backspace);
    QTest::keyClicks(&Edit, Text);
}

TEST(FresaEntryExit, ArrowCopiesTheLeadInAndBadLengthsKeepTheirValues)
{
    TEnglishTexts texts;
    TParametriOperazione p(otContour);
    p.EntryKind = 1;
    p.EntryValue = 2.5;
    p.ExitKind = 0;
    p.ExitValue = 7;
    TFresaEntryExit dialog(nullptr, p);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("txtEntryValue")->text().toStdString(), "2.5");
    // The copy arrow gives side 1 the lead-in's kind and first value, 1 and 2.5, in place of the
    // exit's 0 and 7.
    QTest::mouseClick(dialog.findChild<QPushButton*>("sbtCopyEntry"), Qt::LeftButton);
    EXPECT_EQ(dialog.GetKind(1), 1);
    EXPECT_EQ(dialog.GetValue(1, 0), 2.5);
    // The field refuses what can never be a number; what it holds while typed may still be none.
    for (const char* bad : {"", ".", "1e-"}) {
        SCOPED_TRACE(bad);
        Retype(*dialog.findChild<QLineEdit*>("txtEntryValue"), bad);
        // A fresh record holding 4 shows that Store leaves the entry value alone while the field
        // holds no number.
        TParametriOperazione kept(otContour);
        kept.EntryValue = 4;
        dialog.Store(kept);
        EXPECT_EQ(kept.EntryValue, 4);
    }
    // The letter is refused as it is typed and the comma is read as the decimal point, so 3.5 is
    // stored; the kind 1 stored with it comes from the arrow click above.
    Retype(*dialog.findChild<QLineEdit*>("txtExitValue"), "3a,5");
    dialog.Store(p);
    EXPECT_EQ(p.ExitValue, 3.5);
    EXPECT_EQ(p.ExitKind, 1);
}

TEST(LatEntryExit, DirectionsComeFromTheMoveAndGoBackIntoIt)
{
    TEnglishTexts texts;
    const double s2 = std::sqrt(2.0);
    struct TCase {
        const char* Name;
        bool Exit;
        TVector2D Move;
        const char* Length;
        const char* Angle; // as the dialog shows it
        int Direction;     // the button nearest to it
    };
    // Worked case: the move (0.3, -1.7) has length sqrt(2.98) ≈ 1.726 and lies 80 degrees below
    // the X axis, so it shows as 280.008 and falls on button 6. A zero move shows 0, 0 and button
    // 0.
    const std::vector<TCase> cases = {
        {"default entry", false, {-2, 0}, "2", "180", 4},
        {"default exit", true, {s2, s2}, "2", "45", 1},
        {"30 degrees", false, {std::cos(M_PI / 6) * 3, std::sin(M_PI / 6) * 3}, "3", "30", 0},
        {"straight down", false, {0, -2}, "2", "270", 6},
        {"below the axis", true, {1, -1}, "1.414", "315", 7},
        {"between buttons below", false, {0.3, -1.7}, "1.726", "280.008", 6},
        {"no length", false, {0, 0}, "0", "0", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLatEntryExit dialog(nullptr, c.Exit, c.Move);
        EXPECT_EQ(dialog.Direction(), c.Direction);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(dialog.findChild<QRadioButton*>(QString("rbtDirection%1").arg(c.Direction))->isChecked());
        EXPECT_EQ(dialog.findChild<QLineEdit*>("txtMoveLength")->text().toStdString(), c.Length);
        EXPECT_EQ(dialog.findChild<QLineEdit*>("txtMoveAngle")->text().toStdString(), c.Angle);
        // Shown and closed with nothing chosen: the move is exactly what it was.
        QTest::mouseClick(dialog.findChild<QPushButton*>("sbtClose"), Qt::LeftButton);
        // Exact equality: closing without a choice must keep the move as given, not rebuild it
        // from the rounded length and angle shown.
        EXPECT_EQ(dialog.GetMove().X, c.Move.X);
        EXPECT_EQ(dialog.GetMove().Y, c.Move.Y);
    }
    // A new length alone keeps the move's own direction.
    TLatEntryExit longer(nullptr, false, {std::cos(M_PI / 6) * 3, std::sin(M_PI / 6) * 3});
    longer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&longer));
    // Only the length changes, so the 30-degree move of 3 becomes about (5.196, 3); it is
    // recomputed, hence the tolerance.
    Retype(*longer.findChild<QLineEdit*>("txtMoveLength"), "6");
    EXPECT_NEAR(longer.GetMove().X, std::cos(M_PI / 6) * 6, 1e-12);
    EXPECT_NEAR(longer.GetMove().Y, std::sin(M_PI / 6) * 6, 1e-12);
    // Choosing button 1 for the default entry gives 2 at 45 degrees.
    TLatEntryExit entry(nullptr, false, {-2, 0});
    entry.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&entry));
    // The length stays 2 and the direction becomes 45 degrees, giving (√2, √2).
    QTest::mouseClick(entry.findChild<QRadioButton*>("rbtDirection1"), Qt::LeftButton);
    EXPECT_NEAR(entry.GetMove().X, s2, 1e-12);
    EXPECT_NEAR(entry.GetMove().Y, s2, 1e-12);
}

TEST(LatToolGeoDef, EditsChangeTheToolAtOnce)
{
    TEnglishTexts texts;
    TDatiUtTornio tool;
    tool.Diameter = 0.4;
    tool.W1 = 10;
    // The dialog writes into this same record, so each check below reads the tool straight after a
    // single edit.
    TLatToolGeoDef dialog(nullptr, tool);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The nose radius is stored in the tool's Diameter field.
    Retype(*dialog.findChild<QLineEdit*>("txtNoseRadius"), "0.8");
    EXPECT_EQ(tool.Diameter, 0.8);
    Retype(*dialog.findChild<QLineEdit*>("txtNoseRadius"), ".");
    EXPECT_EQ(tool.Diameter, 0.8);
    Retype(*dialog.findChild<QLineEdit*>("txtInsertGeo3"), "55");
    EXPECT_EQ(tool.A2, 55.0f);
    dialog.findChild<QComboBox*>("cboInsertShape")->setCurrentIndex(1);
    EXPECT_EQ(tool.ToolType, 1);
    auto* left = dialog.findChild<QRadioButton*>("rbtInsertSide1");
    // Clicked six pixels in, on the button's mark, so that the click lands on the radio button
    // itself; it sets bit 2 of the tool's flags.
    QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(6, left->height() / 2));
    EXPECT_EQ(tool.Flags & 2, 2);
    Retype(*dialog.findChild<QLineEdit*>("txtInsertName"), "CNMG");
    EXPECT_EQ(tool.Name, "CNMG");
    // The sketch is drawn at any radius, a zero one included.
    Retype(*dialog.findChild<QLineEdit*>("txtNoseRadius"), "0");
    // A synchronous repaint with radius 0; the check is only that painting returns.
    dialog.repaint();
}

} // namespace

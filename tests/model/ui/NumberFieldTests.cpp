// A number field takes only text that reads wholly as a finite number in its range: what is
// typed or pasted beyond that is refused and the field keeps its text and so its value.
#include "QVKeyFilters.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

TEST(NumberField, TakesOnlyAFiniteNumberInItsRange)
{
    enum TWay { Typed, Pasted };
    struct TCase {
        TKeyFilterProc Kind;
        const char* Start;
        TWay Way;
        const char* Input;
        const char* Text; // the field's text after the input
        double Value;     // the number it reads as; NAN for none (only the start of one)
    };
    const TCase cases[] = {
        {SoloNumeriPos, "5", Typed, "1e3", "1e3", 1000},
        {SoloNumeriPos, "5", Pasted, "1e3", "1e3", 1000},
        {SoloNumeriPos, "5", Pasted, "1e400", "5", 5},
        // Each key that would leave the range is refused: the 0 after "1e4" again and again.
        {SoloNumeriPos, "5", Typed, "1e400", "1e4", 1e4},
        {SoloNumeriPos, "5", Pasted, "2000000000", "5", 5},
        {SoloNumeriPos, "5", Typed, "-5", "5", 5},
        {SoloNumeriPos, "5", Typed, "1e-3", "1e-3", 0.001},
        {SoloNumeriPos, "5", Typed, "1e", "1e", NAN},
        {SoloNumeriPos, "5", Typed, "1,25", "1.25", 1.25},
        {SoloNumeriPos, "5", Typed, "1.2.3", "1.23", 1.23},
        {SoloNumeriEMeno, "7", Typed, "-2.5e+2", "-2.5e+2", -250},
        {SoloNumeriEMeno, "7", Typed, "-", "-", NAN},
        {SoloNumeriEMeno, "7", Pasted, "12abc", "7", 7},
        {SoloNumeriEMeno, "7", Pasted, "inf", "7", 7},
        {SoloNumeriEMeno, "7", Pasted, "nan", "7", 7},
        {SoloNumeriEMeno, "7", Pasted, "-1e-400", "7", 7},
        {SoloNumeriEMeno, "7", Typed, "e5", "5", 5},
        {SoloNumeriEMenoInvio, "7", Typed, "3.5", "3.5", 3.5},
        {SoloNumeriInteri, "4", Typed, "1e3", "13", 13},
        {SoloNumeriInteri, "4", Typed, "2,5", "25", 25},
        {SoloNumeriInteri, "4", Pasted, "9999999999", "4", 4},
        {SoloNumeriInteri, "4", Pasted, "123456789", "123456789", 123456789},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Way == Typed ? "typed " : "pasted ") + c.Input + " over " + c.Start);
        QLineEdit field;
        InstallKeyFilter(&field, c.Kind);
        field.setText(c.Start);
        field.show();
        QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
        if (c.Way == Typed) {
            QTest::keyClicks(&field, c.Input);
        } else {
            QApplication::clipboard()->setText(c.Input);
            QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(field.text().toStdString(), c.Text);
        const std::optional<double> v = ParseUserNumber(field.text().toStdString());
        EXPECT_EQ(field.hasAcceptableInput(), !std::isnan(c.Value));
        if (std::isnan(c.Value)) {
            EXPECT_FALSE(v.has_value());
        } else {
            ASSERT_TRUE(v.has_value());
            EXPECT_DOUBLE_EQ(*v, c.Value);
        }
    }
}

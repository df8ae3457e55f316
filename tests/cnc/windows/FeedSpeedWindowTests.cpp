// The calculator window through its edits: results follow each typed value, the edit being typed
// in keeps what the user typed until the typing ends.
#include "UnitFeedSpeed.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QLineEdit* Edit(QWidget& W, const char* Name)
{
    return W.findChild<QLineEdit*>(Name);
}

void Type(QLineEdit* E, const QString& Text)
{
    E->setFocus();
    E->selectAll();
    QTest::keyClicks(E, Text);
}

} // namespace

TEST(FeedSpeedWindow, TypedValuesGiveTheResults)
{
    TfrmFeedSpeed window;
    window.show();
    EXPECT_EQ(Edit(window, "txtClipB")->text(), "S2387 F955");
    Type(Edit(window, "txtFSRpm"), "3000");
    EXPECT_EQ(Edit(window, "txtFSSFM")->text(), "37.699");
    EXPECT_EQ(Edit(window, "txtFSFeed")->text(), "955") << "the feed rate is not worked out again";
    EXPECT_EQ(Edit(window, "txtClipB")->text(), "S3000 F955");
    // Decimals are typed digit by digit: the edit keeps "0." while it is typed in.
    Type(Edit(window, "txtFSFeedT"), "0.05");
    EXPECT_EQ(Edit(window, "txtFSFeedT")->text(), "0.05");
    EXPECT_EQ(Edit(window, "txtFSFeed")->text(), "600");
    Type(Edit(window, "txtFSFeed"), "9.");
    EXPECT_EQ(Edit(window, "txtFSFeed")->text(), "9.");
    QTest::keyClick(Edit(window, "txtFSFeed"), Qt::Key_Return);
    EXPECT_EQ(Edit(window, "txtFSFeed")->text(), "9");
    // A comma is a point, and a diameter of 0 keeps the results.
    const QString before = Edit(window, "txtClipB")->text();
    Type(Edit(window, "txtFSDia"), "0");
    EXPECT_EQ(Edit(window, "txtClipB")->text(), before);
    Type(Edit(window, "txtFSDia"), "0,5");
    EXPECT_EQ(Edit(window, "txtFSDia")->text(), "0.5");
    QRadioButton* inch = window.findChild<QRadioButton*>("rbtFSinch");
    QTest::mouseClick(inch, Qt::LeftButton, {}, QPoint(6, inch->height() / 2));
    EXPECT_EQ(window.findChild<QLabel*>("lblFSSFM")->text(), "Cutting Speed (V) feet/min.:");
    EXPECT_EQ(window.findChild<QLabel*>("lblFSFeed")->text(), "Feedrate(F) inches/min.:");
}

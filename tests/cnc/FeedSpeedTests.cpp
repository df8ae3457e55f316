// The speed-and-feed calculator's sums, as the window's edits drive them.
#include "FeedSpeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The window shown with its default texts: 4 mm, 4 flutes, 0.1 mm per tooth, 30 m/min.
TFeedSpeed Defaults()
{
    TFeedSpeed calc;
    // The last argument picks metric units. False gives inches and feet per minute, as the inch
    // test shows.
    EXPECT_TRUE(calc.Show("4", "4", "0.1", "30", true));
    return calc;
}

std::string Whole(double Value)
{
    // nearbyint under the default rounding mode sends a half to its even neighbour, so 2.5 gives
    // 2.
    return std::to_string(static_cast<long long>(std::nearbyint(Value)));
}

} // namespace

TEST(FeedSpeed, TheDefaultsGiveTheSpeedAndFeedOfTheirTool)
{
    const TFeedSpeed calc = Defaults();
    // rpm = V·1000/(π·D) = 30000/(4π) ≈ 2387.3, shown as 2387. The feed is 0.1 × 4 flutes × rpm ≈
    // 954.9, shown as 955.
    const double rpm = 30 * 1000 / (4 * std::numbers::pi);
    const TFeedSpeedTexts t = calc.Texts();
    EXPECT_EQ(t.Rpm, Whole(rpm));
    EXPECT_EQ(t.Feed, Whole(0.4 * rpm));
    EXPECT_EQ(t.ClipB, "S" + Whole(rpm) + " F" + Whole(0.4 * rpm));
    EXPECT_EQ(t.FeedT, "0.1");
    EXPECT_EQ(t.Sfm, "30");
}

TEST(FeedSpeed, ATypedSpeedGivesTheCuttingSpeedAndKeepsTheFeed)
{
    TFeedSpeed calc = Defaults();
    const std::string feed = calc.Texts().Feed;
    ASSERT_TRUE(calc.RpmChanged("3000"));
    // The cutting speed is π·D·rpm/1000 = π·4·3000/1000 ≈ 37.699, written to three decimals.
    EXPECT_EQ(calc.Texts().Sfm, "37.699");
    EXPECT_EQ(calc.Texts().Feed, feed);
    // The cutting speed the calculator wrote reads back, also on a change of unit.
    EXPECT_TRUE(calc.UnitChanged(false, calc.Texts().Sfm));
    // In inches, rpm = V·12/(π·D): 37.699 × 12/(4π) ≈ 36.0, with the text read back as a float.
    EXPECT_EQ(calc.Texts().Rpm, Whole(37.699f * 12 / (4 * std::numbers::pi)));
}

TEST(FeedSpeed, ATypedCuttingSpeedKeepsTheFeedUntilTheFlutesChange)
{
    TFeedSpeed calc = Defaults();
    const std::string feed = calc.Texts().Feed;
    ASSERT_TRUE(calc.CuttingSpeedChanged("60"));
    // 60000/(4π) ≈ 4774.6, shown as 4775.
    const double rpm = 60 * 1000 / (4 * std::numbers::pi);
    EXPECT_EQ(calc.Texts().Rpm, Whole(rpm));
    EXPECT_EQ(calc.Texts().Feed, feed);
    ASSERT_TRUE(calc.FeedPerToothChanged("0.1", "2"));
    // With two flutes at the new speed, 0.1 × 2 × 4774.6 ≈ 954.9, so the text is 955 again.
    EXPECT_EQ(calc.Texts().Feed, Whole(0.2 * rpm));
}

TEST(FeedSpeed, InchesUseFeetPerMinute)
{
    TFeedSpeed calc;
    ASSERT_TRUE(calc.Show("0.5", "4", "0.1", "100", false));
    // 100 × 12/(π·0.5) ≈ 763.9, which rounds to 764.
    EXPECT_EQ(calc.Texts().Rpm, "764");
    EXPECT_EQ(calc.SfmLabel(), "Cutting Speed (V) feet/min.:");
    EXPECT_EQ(calc.FeedLabel(), "Feedrate(F) inches/min.:");
}

TEST(FeedSpeed, ATypedFeedRateGivesTheFeedPerTooth)
{
    TFeedSpeed calc = Defaults();
    ASSERT_TRUE(calc.FeedChanged("9."));
    EXPECT_EQ(calc.Texts().Feed, "9");
    // Fz = feed/rpm/flutes = 9/2387.3/4, kept as a float.
    EXPECT_FLOAT_EQ(calc.Fz, static_cast<float>(9 / calc.RPM / 4));
}

TEST(FeedSpeed, SwitchingTheUnitConvertsNothingTyped)
{
    TFeedSpeed calc = Defaults();
    ASSERT_TRUE(calc.UnitChanged(false, "30"));
    EXPECT_EQ(calc.Texts().Sfm, "30");
    // The 30 is now feet per minute and the 4 is inches: 360/(4π) ≈ 28.6, shown as 29.
    EXPECT_EQ(calc.Texts().Rpm, Whole(30 * 12 / (4 * std::numbers::pi)));
}

// A text that is not a number, or a sum that divides by zero, leaves every result as it was.
TEST(FeedSpeed, BadTextsAndZeroDivisorsKeepTheResults)
{
    TFeedSpeed calc = Defaults();
    const TFeedSpeedTexts before = calc.Texts();
    // A zero diameter divides by zero, and an empty text or a lone point is not a number.
    EXPECT_FALSE(calc.DiameterChanged("0"));
    EXPECT_FALSE(calc.DiameterChanged(""));
    EXPECT_FALSE(calc.DiameterChanged("."));
    EXPECT_FALSE(calc.CuttingSpeedChanged("1.2.3"));
    // The flute count must be a whole number.
    EXPECT_FALSE(calc.FeedPerToothChanged("0.1", "2.5"));
    EXPECT_FALSE(calc.FeedPerToothChanged("0.1", ""));
    EXPECT_EQ(calc.Texts().ClipB, before.ClipB);
    EXPECT_EQ(calc.Texts().FeedT, before.FeedT);
    // A speed of 0 is accepted, but a feed per tooth would then divide by it.
    ASSERT_TRUE(calc.RpmChanged("0"));
    EXPECT_FALSE(calc.FeedChanged("100")) << "no feed per tooth at no speed";
    EXPECT_EQ(calc.Texts().FeedT, before.FeedT);
    // Zero flutes are accepted in turn, and the feed then divides by them.
    ASSERT_TRUE(calc.FeedPerToothChanged("0.1", "0"));
    ASSERT_TRUE(calc.RpmChanged("1000"));
    EXPECT_FALSE(calc.FeedChanged("100")) << "no feed per tooth without flutes";
    EXPECT_TRUE(std::isfinite(calc.Fz));
}

TEST(FeedSpeed, SpeedsRoundHalvesToEven)
{
    TFeedSpeed calc = Defaults();
    ASSERT_TRUE(calc.RpmChanged("2.5"));
    EXPECT_EQ(calc.Texts().Rpm, "2");
    ASSERT_TRUE(calc.RpmChanged("3.5"));
    EXPECT_EQ(calc.Texts().Rpm, "4");
}

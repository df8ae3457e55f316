// The two interpreters that check our G-code read hand-written programs as a machine would.
#include "CaseName.h"
#include "GcodePeers.h"

#include <gtest/gtest.h>

namespace {

using K = TGcodeMove::TKind;

// Argument order follows TGcodeMove: kind, end, centre, direction, feed, then a last field left 0
// by all helpers; rapids carry no feed.
TGcodeMove Rapid(double x, double y, double z)
{
    return {K::Rapid, {x, y, z}, {}, 0, 0, 0};
}
TGcodeMove Line(double x, double y, double z, double feed)
{
    return {K::Line, {x, y, z}, {}, 0, feed, 0};
}
TGcodeMove Arc(std::array<double, 3> end, std::array<double, 3> centre, int direction, double feed)
{
    return {K::Arc, end, centre, direction, feed, 0};
}

// Centres tells the reader whether I, J and K are offsets from the arc's start or absolute
// positions.
struct TPeerCase {
    const char* Name;
    const char* Program;
    TArcCentres Centres;
    std::vector<TGcodeMove> Expected;
};

// From (10,0), a relative I5 and an absolute I15 both give the centre (15,0); G2 is expected as
// direction -1 and G3 as +1. "X10 Y4" keeps G1 and F200 from the line before. In incremental mode
// two moves of (2,1) end at (4,2). The helix's expected centre takes the end's Z of -2.
const TPeerCase PeerCases[] = {
    {"lines and a rapid",
     "G21 G90 G17\nG0 X0 Y0 Z5\nG1 Z-1 F100\nG1 X10 Y0 F200\nX10 Y4\nM2\n",
     TArcCentres::Relative,
     {Rapid(0, 0, 5), Line(0, 0, -1, 100), Line(10, 0, -1, 200), Line(10, 4, -1, 200)}},
    {"arcs both ways",
     "G21 G90 G17\nG1 X10 Y0 F200\nG2 X20 Y0 I5 J0\nG3 X10 Y0 I-5 J0\nM2\n",
     TArcCentres::Relative,
     {Line(10, 0, 0, 200), Arc({20, 0, 0}, {15, 0, 0}, -1, 200), Arc({10, 0, 0}, {15, 0, 0}, 1, 200)}},
    {"absolute centres",
     "G21 G90 G17\nG1 X10 Y0 F200\nG2 X20 Y0 I15 J0\nG3 X10 Y0 I15 J0\nM2\n",
     TArcCentres::Absolute,
     {Line(10, 0, 0, 200), Arc({20, 0, 0}, {15, 0, 0}, -1, 200), Arc({10, 0, 0}, {15, 0, 0}, 1, 200)}},
    {"relative centres declared",
     "G91.1 G21 G90\nG1 X10 Y0 F50\nG3 X0 Y10 I-10 J0\nM2\n",
     TArcCentres::Relative,
     {Line(10, 0, 0, 50), Arc({0, 10, 0}, {0, 0, 0}, 1, 50)}},
    {"absolute centres after a percent line",
     "%\nG21 G90\nG1 X1 F10\nG2 X3 Y0 I2 J0\n%\n",
     TArcCentres::Absolute,
     {Line(1, 0, 0, 10), Arc({3, 0, 0}, {2, 0, 0}, -1, 10)}},
    {"incremental moves",
     "G21 G91\nG1 X2 Y1 F30\nG1 X2 Y1\nG90\nM2\n",
     TArcCentres::Relative,
     {Line(2, 1, 0, 30), Line(4, 2, 0, 30)}},
    {"an arc in the XZ plane",
     "G21 G90 G18\nG1 X10 Z0 F100\nG2 X20 Z0 I5 K0\nM2\n",
     TArcCentres::Relative,
     {Line(10, 0, 0, 100), Arc({20, 0, 0}, {15, 0, 0}, -1, 100)}},
    {"a helix",
     "G21 G90 G17\nG1 X5 Y0 F80\nG3 X-5 Y0 Z-2 I-5 J0\nM2\n",
     TArcCentres::Relative,
     {Line(5, 0, 0, 80), Arc({-5, 0, -2}, {0, 0, -2}, 1, 80)}},
};

void PrintTo(const TPeerCase& c, std::ostream* out)
{
    *out << c.Name;
}

class GcodePeerCase : public testing::TestWithParam<TPeerCase> {};

TEST_P(GcodePeerCase, Rs274ReadsTheMoves)
{
    const TPeerCase& c = GetParam();
    const TPeerReading reading = ReadWithRs274(c.Program, c.Centres);
    ASSERT_TRUE(reading.Accepted) << reading.Error;
    // The two readers are held to different tolerances, 1e-4 here and 1e-9 below.
    EXPECT_TRUE(SameMoves(c.Expected, reading.Moves, 1e-4));
}

TEST_P(GcodePeerCase, GcodeToolpathReadsTheMoves)
{
    const TPeerCase& c = GetParam();
    const TPeerReading reading = ReadWithGcodeToolpath(c.Program, c.Centres);
    ASSERT_TRUE(reading.Accepted) << reading.Error;
    EXPECT_TRUE(SameMoves(c.Expected, reading.Moves, 1e-9));
}

INSTANTIATE_TEST_SUITE_P(Programs, GcodePeerCase, testing::ValuesIn(PeerCases), CaseName<TPeerCase>);

// Says is a piece of text the reader's error must contain.
struct TRefusedCase {
    const char* Name;
    const char* Program;
    TArcCentres Centres;
    const char* Says;
};

// What a controller refuses: the tests of our writer lean on rs274 to say so.
const TRefusedCase RefusedCases[] = {
    {"an arc whose end is off its circle", "G21 G90\nG1 X10 F200\nG2 X20 Y0 I3 J0\nM2\n",
     TArcCentres::Relative, "radius"},
    // Absolute centres read as relative ones put the centre far away: the fault of a post that
    // writes absolute centres without declaring them.
    {"absolute centres read as relative", "G21 G90\nG1 X10 F200\nG2 X20 Y0 I15 J0\nM2\n",
     TArcCentres::Relative, "radius"},
    {"relative centres read as absolute", "G21 G90\nG1 X10 F200\nG2 X20 Y0 I5 J0\nM2\n",
     TArcCentres::Absolute, "radius"},
    {"an unknown word", "G21 G90\nG1 X1 F100\nQ7\nM2\n", TArcCentres::Relative, "Q word"},
    {"a feed move without a feed", "G21 G90\nG1 X10\nM2\n", TArcCentres::Relative, "feed"},
    {"no program end", "G21 G90\nG1 X1 F100\n", TArcCentres::Relative, "program end"},
};

void PrintTo(const TRefusedCase& c, std::ostream* out)
{
    *out << c.Name;
}

class GcodeRefusedCase : public testing::TestWithParam<TRefusedCase> {};

TEST_P(GcodeRefusedCase, Rs274RefusesIt)
{
    const TRefusedCase& c = GetParam();
    const TPeerReading reading = ReadWithRs274(c.Program, c.Centres);
    EXPECT_FALSE(reading.Accepted);
    // The error text is printed when it lacks the expected words.
    EXPECT_NE(reading.Error.find(c.Says), std::string::npos) << reading.Error;
}

INSTANTIATE_TEST_SUITE_P(Programs, GcodeRefusedCase, testing::ValuesIn(RefusedCases), CaseName<TRefusedCase>);

TEST(GcodePeers, SameMovesNamesTheFirstDifference)
{
    // Each case changes one thing from expected, and the message must name that move and field.
    const std::vector<TGcodeMove> expected{Line(1, 0, 0, 100), Arc({2, 0, 0}, {1.5, 0, 0}, 1, 100)};
    struct {
        std::vector<TGcodeMove> Actual;
        const char* Says;
    } cases[] = {
        {{Line(1, 0, 0, 100), Arc({2, 0, 0}, {1.5, 0, 0}, -1, 100)}, "move 2: turns -1"},
        {{Line(1, 0, 0, 100), Arc({2, 0, 0}, {1.5, 0.1, 0}, 1, 100)}, "move 2: centre"},
        {{Line(1, 0.01, 0, 100), Arc({2, 0, 0}, {1.5, 0, 0}, 1, 100)}, "move 1: ends at"},
        {{Line(1, 0, 0, 90), Arc({2, 0, 0}, {1.5, 0, 0}, 1, 100)}, "move 1: feed 90"},
        {{Line(1, 0, 0, 100)}, "1 moves, expected 2"},
        {{Rapid(1, 0, 0), Arc({2, 0, 0}, {1.5, 0, 0}, 1, 100)}, "move 1: kind"},
    };
    for (const auto& c : cases) {
        // The 0.01 Y slip is ten times the 1e-3 tolerance, so it counts as a difference.
        const testing::AssertionResult result = SameMoves(expected, c.Actual, 1e-3);
        EXPECT_FALSE(result);
        EXPECT_NE(std::string(result.message()).find(c.Says), std::string::npos) << result.message();
    }
    // Identical moves pass even at zero tolerance.
    EXPECT_TRUE(SameMoves(expected, expected, 0));
}

} // namespace

// The G-code reader, line by line, in each dialect it reads.
#include "UnitLeggeGCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TReaderCase {
    const char* Name;
    std::vector<std::string> Lines; // the last line's result is checked
    TPostDialect Dialect = pdISO;
    bool DiameterMode = false;
    bool Incremental = false;
    bool Result = true;
    int32_t Motion = 0;
    double X = 0, Y = 0, Z = 0;
    double I = 0, J = 0, K = 0, R = 0;
    double Diameter = 0;
    uint8_t Kind = rkValue;
};

// Each entry uses designated initializers, which must follow the member order of TReaderCase.
// Fields left out keep their defaults, so a case states only what differs from ISO, a true result,
// rkValue and zeros. In the lathe cases, "X20 Z-5" in diameter mode is expected to leave -5 in X
// and 10, half of the 20, in Y.
const TReaderCase ReaderCases[] = {
    {.Name = "rapid", .Lines = {"G0 X10 Y5"}, .X = 10, .Y = 5},
    {.Name = "motion is modal", .Lines = {"G0 X10 Y5", "X20"}, .X = 20, .Y = 5},
    {.Name = "arc without R", .Lines = {"G2 X10 Y0 I5 J0"}, .Motion = 2, .X = 10, .I = 5},
    {.Name = "arc after an arc with R gets R 0",
     .Lines = {"G2 X10 Y0 R5", "G3 X0 Y0 I-5 J0"},
     .Motion = 3,
     .I = -5},
    {.Name = "other G codes are ignored", .Lines = {"G90 G1 X1"}, .Motion = 1, .X = 1},
    {.Name = "tool diameter", .Lines = {"(TLDIA=6.35)"}, .Diameter = 6.35, .Kind = rkDiameter},
    {.Name = "comment is not read", .Lines = {"G1 X5 (X9)"}, .Motion = 1, .X = 5},
    {.Name = "nothing after G28",
     .Lines = {"G0 X3 Y4", "G28 X0 Y0"},
     .Result = false,
     .X = 3,
     .Y = 4,
     .Kind = rkNothing},
    {.Name = "lathe in diameter mode",
     .Lines = {"X20 Z-5"},
     .Dialect = pdLathe,
     .DiameterMode = true,
     .X = -5,
     .Y = 10},
    {.Name = "lathe arc keeps its centre radius",
     .Lines = {"G2 X20 Z-5 I3 K-2"},
     .Dialect = pdLathe,
     .DiameterMode = true,
     .Motion = 2,
     .X = -5,
     .Y = 10,
     .I = 3,
     .K = -2},
    {.Name = "HEI centre line is no move",
     .Lines = {"CC X10 Y10"},
     .Dialect = pdHEI,
     .Result = false,
     .I = 10,
     .J = 10,
     .Kind = rkNothing},
    {.Name = "HEI clockwise circle",
     .Lines = {"C X20 Y10 DR-"},
     .Dialect = pdHEI,
     .Motion = 2,
     .X = 20,
     .Y = 10},
    {.Name = "incremental moves add up",
     .Lines = {"G0 X10 Y5 Z1", "X5", "Y-2 Z-1"},
     .Incremental = true,
     .X = 15,
     .Y = 3},
    {.Name = "CR LF line", .Lines = {"G1 X5 Y6\r\n"}, .Motion = 1, .X = 5, .Y = 6},
    {.Name = "diameter on a CR LF line", .Lines = {"(TLDIA=3)\r"}, .Diameter = 3, .Kind = rkDiameter},
    {.Name = "a move and a diameter on one line",
     .Lines = {"G0 X7 Y1", "G0 X0 (TLDIA=6)"},
     .Y = 1,
     .Diameter = 6,
     .Kind = rkDiameter},
    {.Name = "plus sign reads no number", .Lines = {"X+5"}, .Result = false, .Kind = rkNothing},
    {.Name = "two points read no number", .Lines = {"X1.2.3"}, .Result = false, .Kind = rkNothing},
    {.Name = "radius too small is read as written",
     .Lines = {"G2 X1 Y1 R0.1"},
     .Motion = 2,
     .X = 1,
     .Y = 1,
     .R = 0.1f},
    {.Name = "feed of zero is a value", .Lines = {"F0"}},
    {.Name = "binary bytes",
     .Lines = {std::string("\x01G\xff\x00X", 5) + "\x80"},
     .Result = false,
     .Kind = rkNothing},
    {.Name = "a megabyte line",
     .Lines = {[] {
         constexpr size_t Megabyte = size_t(1) << 20;
         std::string s;
         // Each pass adds three characters and stops once another "G1 " would leave no room for
         // the two characters of "X5". With 2^20 = 1048576, it ends after 349524 repeats, at
         // 1048572 characters.
         while (s.size() + 3 + 2 <= Megabyte)
             s += "G1 ";
         // Pads with two spaces to 1048574, so that appending "X5" makes the line exactly one
         // megabyte. The expected Motion 1 and X 5 come from the last "G1" and that final word.
         s.resize(Megabyte - 2, ' ');
         return s + "X5";
     }()},
     .Motion = 1,
     .X = 5},
};

// gtest finds this by argument-dependent lookup in the same namespace, so a failing case is shown
// by its name rather than as the bytes of the struct.
void PrintTo(const TReaderCase& C, std::ostream* Out)
{
    *Out << C.Name;
}

class ReaderLines : public testing::TestWithParam<TReaderCase> {};

} // namespace

// Each case gets a fresh reader, so nothing carries over between cases. The return value of only
// the last ParseLine is kept, while the modal state built up by the earlier lines stays in the
// reader and is checked field by field.
TEST_P(ReaderLines, ReadsTheLastLine)
{
    const TReaderCase& c = GetParam();
    TLeggeGCode r;
    r.Dialect = c.Dialect;
    r.DiameterMode = c.DiameterMode;
    r.IncrementalMode = c.Incremental;
    // Every case in the table has at least one line, so this starting value is always overwritten.
    bool result = false;
    for (const std::string& line : c.Lines)
        result = r.ParseLine(line);
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(r.Motion, c.Motion);
    EXPECT_DOUBLE_EQ(r.X, c.X);
    EXPECT_DOUBLE_EQ(r.Y, c.Y);
    EXPECT_DOUBLE_EQ(r.Z, c.Z);
    EXPECT_DOUBLE_EQ(r.I, c.I);
    EXPECT_DOUBLE_EQ(r.J, c.J);
    EXPECT_DOUBLE_EQ(r.K, c.K);
    EXPECT_DOUBLE_EQ(r.R, c.R);
    EXPECT_DOUBLE_EQ(r.ToolDiameter, c.Diameter);
    // Both kinds are compared as int, so a mismatch prints as a number.
    EXPECT_EQ(int(r.ReadKind), int(c.Kind));
}

INSTANTIATE_TEST_SUITE_P(GCodeReader, ReaderLines, testing::ValuesIn(ReaderCases),
                         [](const testing::TestParamInfo<TReaderCase>& I) {
                             // Test names may hold only letters, digits and underscores, so every
                             // other character becomes '_'; "CR LF line" becomes "CR_LF_line".
                             std::string n = I.param.Name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// A move with a diameter comment is both: the simulator needs the move as well as the tool.
TEST(GCodeReader, DiameterAndValueAreToldApart)
{
    TLeggeGCode r;
    ASSERT_TRUE(r.ParseLine("G0 X0 Y2 (TLDIA=6)"));
    EXPECT_TRUE(r.DiameterRead);
    EXPECT_TRUE(r.ValueRead);
    // A line with only a diameter must clear ValueRead even though the line before set it, so the
    // flags describe one line at a time.
    ASSERT_TRUE(r.ParseLine("(TLDIA=4)"));
    EXPECT_TRUE(r.DiameterRead);
    EXPECT_FALSE(r.ValueRead);
}

// Only an axis word moves the machine: the reader tells it from the other values of a line.
TEST(GCodeReader, AxisWordsAreToldFromOtherValues)
{
    const struct {
        const char* Line;
        bool Value, Axis;
    } cases[] = {
        {"F100", true, false},           {"G2 I5 J0", true, false},   {"G1 X1", true, true},
        {"G2 Z-1 F50", true, true},      {"(TLDIA=3)", false, false}, {"G81 R2", true, false},
        {"G0 Y2 (TLDIA=3)", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        TLeggeGCode r;
        // The priming move sets all three axes first, so the flags show only what the second line
        // added. "G2 I5 J0" reads values but no axis, and "G81 R2" shows that R is not an axis
        // word.
        r.ParseLine("G1 X9 Y9 Z9");
        r.ParseLine(c.Line);
        EXPECT_EQ(r.ValueRead, c.Value);
        EXPECT_EQ(r.AxisRead, c.Axis);
    }
}

// A post without a comment start writes no comments: nothing of the line is taken for one.
TEST(GCodeReader, EmptyCommentStartCutsNothing)
{
    TLeggeGCode r;
    // With an empty StartComment, no part of the line may be cut off as a comment, so X and Y must
    // still be read.
    r.StartComment.clear();
    EXPECT_TRUE(r.ParseLine("G1 X5 Y2"));
    EXPECT_DOUBLE_EQ(r.X, 5);
    EXPECT_DOUBLE_EQ(r.Y, 2);
}

// The conversational dialect's rapid word turns a line move into a rapid.
TEST(GCodeReader, RapidWordOfThePost)
{
    TLeggeGCode r;
    r.Dialect = pdHEI;
    r.FeedRapid = "FMAX";
    r.ParseLine("L X1");
    ASSERT_EQ(r.Motion, 1);
    // Adding the post's FeedRapid word to an L line turns it into a rapid. Motion 0 is also stored
    // as ModalMotion, not only for this line.
    r.ParseLine("L X5 FMAX");
    EXPECT_EQ(r.Motion, 0);
    EXPECT_EQ(r.ModalMotion, 0);
    EXPECT_DOUBLE_EQ(r.X, 5);
}

TEST(GCodeReader, CycleRPlane)
{
    TLeggeGCode r;
    // In a cycle line, R goes to CycleR as the retract plane while Z keeps the depth. The later
    // "X15", which has no G word, still reads as 81, so the cycle is modal.
    EXPECT_TRUE(r.ParseLine("G81 X5 Y5 Z-4 R2 F200"));
    EXPECT_EQ(r.Motion, 81);
    EXPECT_DOUBLE_EQ(r.CycleR, 2);
    EXPECT_DOUBLE_EQ(r.Z, -4);
    r.ParseLine("X15");
    EXPECT_EQ(r.Motion, 81);
}

/*
 * Checks how a writer built from a post given as ini text writes single words and template lines.
 * It covers axis, centre, feed and tool words with their formats, scales and modal memory, and the
 * forms of arc centres. It also checks that values that are not finite numbers are refused and
 * that numbers do not depend on the locale. The template tests cover keyword substitution and the
 * breaking of comment delimiters in text the user typed. Every case builds its own writer, so
 * modal memory and block numbers start over, and SCOPED_TRACE names the row that broke.
 */
#include "UnitGCode.h"

#include "IniFile.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// A writer with the post given as ini text, at the start of a program.
struct TWriter {
    // Reads the post under the name "Test", which "[postname]" writes back as TEST. It then clears
    // modal memory and the last absolute position, so a case's first word is written in full and
    // incremental words measure from the origin.
    explicit TWriter(const std::string& Post)
    {
        TMemIniFile ini;
        ini.Parse(Post);
        W.ReadPost(ini, "Test", 1);
        W.ResetModal();
        W.LastAbs = {0, 0, 0};
    }
    TScriveGCode W;
};

// The centre shares the point's Z. As the other tests show, Kind 0 is a straight move, 1 an arc
// written G3 and -1 one written G2. Tag is carried through, for example as the power
// "[laser_power]" writes.
TAVertice3d Vertex(double X, double Y, double Z = 0, int Kind = 0, double CX = 0, double CY = 0, int Tag = 0)
{
    return TAVertice3d::CreateFull(Kind, {X, Y, Z}, {CX, CY, Z}, Tag);
}

// Gives the values to one writer in order, so each word sees the modal and incremental state the
// earlier words left. The result lines up index for index with a case's Expected.
std::vector<std::string> Words(TScriveGCode& W, const std::function<std::string(TScriveGCode&, double)>& Word,
                               const std::vector<double>& Values)
{
    std::vector<std::string> out;
    for (double v : Values)
        out.push_back(Word(W, v));
    return out;
}

// Shorthands for the two axis words most rows use.
const auto X = [](TScriveGCode& W, double V) { return W.XWord(V); };
const auto Y = [](TScriveGCode& W, double V) { return W.YWord(V); };

} // namespace

// Each case: a post, a word, the values given in turn and the words written.
TEST(GCodeWords, AxisWords)
{
    struct TCase {
        const char* Name;
        const char* Post;
        std::function<std::string(TScriveGCode&, double)> Word;
        std::vector<double> Values;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {"zeros stripped", "[Default]\nDelZero=1\n", X, {10, 0.5, -2.25}, {"X10.", "X0.5", "X-2.25"}},
        {"not modal", "", X, {1, 1}, {"X1.000", "X1.000"}},
        {"modal", "[Default]\nXYZModal=1\n", X, {1, 1, 2}, {"X1.000", "", "X2.000"}},
        {"incremental",
         "[Default]\nXYZModal=1\nIncremental_mode=1\n",
         X,
         {1, 2, 2},
         {"X1.000", "X1.000", ""}},
        {"own scale", "[Y Axis]\nScale=2\n", Y, {5}, {"Y10.000"}},
        {"other axis unscaled", "[Y Axis]\nScale=2\n", X, {5}, {"X5.000"}},
        {"centre word takes the X scale",
         "[Y Axis]\nScale=2\n[X Axis]\nScale=3\n",
         [](TScriveGCode& W, double V) { return W.IWord(V) + " " + W.JWord(V); },
         {5},
         {"I15.000 J10.000"}},
        {"diameter",
         "[X Axis]\nX_Mode=Diameter\n",
         [](TScriveGCode& W, double V) { return W.XDiameterWord(V); },
         {12.5},
         {"X25.000"}},
        {"rotary and prefixed",
         "[Default]\nDelZero=1\n",
         [](TScriveGCode& W, double V) {
             // The prefixed value uses the dwell format, and DelZero strips it too: P-90.
             return W.RotaryWord(V) + " " + W.PrefixedValue("P", W.DwellFormat, V);
         },
         {-90},
         {"C-90. P-90."}},
        {"feed modal, never stripped",
         "[Default]\nDelZero=1\n",
         [](TScriveGCode& W, double V) { return W.FeedWord(V); },
         {50, 50, 25},
         {"F50.0", "", "F25.0"}},
        {"rapid feed without its word",
         "",
         [](TScriveGCode& W, double V) { return W.FeedWord(V); },
         {RapidFeedValue},
         {""}},
        {"rapid feed word",
         "[Feed]\nRapid=FMAX\n",
         [](TScriveGCode& W, double V) { return W.FeedWord(V); },
         {RapidFeedValue},
         {" FMAX"}},
        {"tool",
         "[Tool]\nFormat=2.2\n",
         [](TScriveGCode& W, double V) { return W.ToolWord(static_cast<int>(V)); },
         {3},
         {"T03"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new writer per row keeps one row's modal memory out of the next.
        TWriter w(c.Post);
        EXPECT_EQ(Words(w.W, c.Word, c.Values), c.Expected);
    }
}

TEST(GCodeWords, ModalMemoryResets)
{
    // XYZModal and G0Modal make the writer remember both the last X and the last motion code.
    TWriter w("[Default]\nXYZModal=1\nG0Modal=1\n");
    EXPECT_EQ(w.W.XWord(1), "X1.000");
    EXPECT_EQ(w.W.XWord(1), "");
    // After the reset, an unchanged X is written again.
    w.W.ResetModal();
    EXPECT_EQ(w.W.XWord(1), "X1.000");
    EXPECT_EQ(w.W.GWord(mtRapid), "G0");
    EXPECT_EQ(w.W.GWord(mtRapid), "");
    // A different motion code replaces the remembered one, so the G0 that follows is written
    // again.
    EXPECT_EQ(w.W.GWord(mtLinear), "G1");
    EXPECT_EQ(w.W.GWord(mtRapid), "G0");
}

// Incremental words move the machine by what they say: many small steps that each round to
// nothing still arrive where the path ends.
TEST(GCodeWords, IncrementalMovesDoNotDrift)
{
    TWriter w("[Default]\nIncremental_mode=1\n");
    double machine = 0;
    // Each step of 0.0004 is below the 0.001 that a three-place word can show. The written words
    // must still add up to within 0.0005 of the 0.04 reached after 100 steps, so rounding left out
    // of one word has to show up in a later one.
    for (int i = 1; i <= 100; ++i) {
        const std::string word = w.W.XWord(i * 0.0004);
        ASSERT_EQ(word[0], 'X');
        // Adds up the distance each word states, as a machine in incremental mode would.
        machine += std::stod(word.substr(1));
    }
    EXPECT_NEAR(machine, 0.04, 0.0005);
}

TEST(GCodeWords, ArcCentres)
{
    struct TCase {
        const char* Post;
        TAVertice3d End;
        std::string Expected;
    };
    // From (0,0) to (10,0) about (5,0), and a quarter and three quarters of a circle about (0,0).
    const TCase cases[] = {
        {"", Vertex(10, 0, 0, 1, 5, 0), "I5.000 J0.000"},
        {"[ArcDef]\nArcCenter=2\n", Vertex(10, 0, 0, 1, 5, 0), "I5.000 J0.000"},
        {"[ArcDef]\nArcCenter=3\n", Vertex(10, 0, 0, 1, 5, 0), "I-5.000 J0.000"},
        {"[ArcDef]\nArcCenter=4\n", Vertex(10, 0, 0, -1, 5, 0), "I5.000 J0.000"},
        {"[ArcDef]\nArcCenter=9\n", Vertex(10, 0, 0, 1, 5, 0), "I5.000 J0.000"},
        {"[ArcDef]\nArcCenter=2\nArcOutput=1\n", Vertex(10, 0, 0, 1, 5, 0), "R5.000"},
        {"[ArcDef]\nArcOutput=2\n", Vertex(0, 5, 0, 1, 0, 0), "R5.000"},
        {"[ArcDef]\nArcOutput=2\n", Vertex(0, -5, 0, 1, 0, 0), "R-5.000"},
        {"[ArcDef]\nArcOutput=2\n", Vertex(0, -5, 0, -1, 0, 0), "R5.000"},
    };
    // ArcCenter=3 writes the start less the centre, 0 − 5 = −5, and 9 falls back to the default
    // form. For radius words, the quarter circle counter-clockwise from (5,0) to (0,5) is R5. The
    // three quarters counter-clockwise to (0,-5) are R-5, while the clockwise way to (0,-5) is a
    // quarter again and gives R5.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Post);
        TWriter w(c.Post);
        // The quarter circles start at (5,0).
        w.W.LastPos = c.End.Centre.X == 0 ? Vertex(5, 0) : Vertex(0, 0);
        EXPECT_EQ(w.W.ArcCentreWords(c.End), c.Expected);
    }
}

TEST(GCodeWords, NotANumberIsRefused)
{
    TWriter w("");
    // Infinity is refused like NaN, and the refusal reaches axis, feed, centre and prefixed words
    // alike.
    EXPECT_THROW(w.W.XWord(std::nan("")), EGCodeError);
    EXPECT_THROW(w.W.ZWord(INFINITY), EGCodeError);
    EXPECT_THROW(w.W.FeedWord(std::nan("")), EGCodeError);
    EXPECT_THROW(w.W.IWord(std::nan("")), EGCodeError);
    EXPECT_THROW(w.W.PrefixedValue("P", w.W.DwellFormat, std::nan("")), EGCodeError);
}

TEST(GCodeWords, NumbersIgnoreTheLocale)
{
    // The name is copied into a string because the pointer setlocale returns may be overwritten by
    // its next call. The locale is put back before the check, so a failed expectation cannot leave
    // it changed for later tests.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_FAIL() << "the German locale is missing (scripts/install-deps makes it)";
    TWriter w("[Default]\nDelZero=1\n");
    // Under a locale whose decimal mark is a comma, every number must still be written with a
    // point.
    const std::string words = w.W.XWord(1.5) + w.W.FeedWord(1234.5) + w.W.IWord(-0.25);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(words, "X1.5F1234.5I-0.25");
}

// Template lines: literal text with keywords in brackets.
TEST(GCodeTemplates, Substitution)
{
    struct TCase {
        const char* Post;
        std::vector<std::string> Lines;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {"[Block Numbering]\nOutputSeq=1\nSeqStart=10\nSeqInc=5\n",
         {"[n]M3", "[n]", "[n]M5"},
         {"N10 M3", "N15 M5"}},
        {"[Block Numbering]\nOutputSeq=1\n", {"M30[n]"}, {"N1 M30"}},
        {"", {"[n]M30"}, {"M30"}},
        {"", {"[abc]", "[z]", "[X]"}, {"abc", "z", "X1.000"}},
        {"", {"[mm_inch] G90", "[units]", "([postname])"}, {" G90", "MM", "(TEST)"}},
        {"[Units]\nMM_GCode=G21\n", {"[mm_inch] G90[spindle_off][coolant_off]"}, {"G21 G90 M5 M9"}},
        {"", {"[if_gason]M7", "M3 [if_gason][gas_value]"}, {"M3 "}},
        {"", {"[progn]", "[laser_off]", "[laser_power]"}, {"O0001", "S0", "S7"}},
        {"[Default]\nSpaces=0\n", {"[x][y]"}, {"X1.000Y2.000"}},
        {"[Default]\nXYZModal=1\n", {"[x][x]", "[f_xrapid]"}, {"X1.000", "X1.000"}},
        // Brackets that do not pair end the line as plain text.
        {"", {"[abc", "]x[", "a[y]c[d"}, {"[abc", "]x[", "a Y2.000c[d"}},
    };
    // A line holding only [n] is dropped without using a number, so the block numbers go 10 then
    // 15. [n] puts its number at the start of the line wherever it stands, counting from 1 when
    // SeqStart is not set. An unknown keyword is written as its own text, and keywords match
    // regardless of case, as [X] shows. A false [if_gason] drops the rest of the line, or the
    // whole line when nothing comes before it.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lines.front());
        TWriter w(c.Post);
        // Tag 7 is what [laser_power] writes as S7.
        const TAVertice3d v = Vertex(1, 2, 3, 0, 0, 0, 7);
        TStringList out;
        w.W.RunSection(out, c.Lines, true, v);
        EXPECT_EQ(out, c.Expected);
    }
}

// Keywords that read the operation and its tool.
TEST(GCodeTemplates, OperationKeywords)
{
    struct TCase {
        const char* Name;
        std::function<void(TGCodeOpValues&)> Set;
        std::vector<std::string> Lines;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {"tool name", [](auto& o) { o.ToolName = "cut (6mm)"; }, {"([toolname])"}, {"(CUT  6MM )"}},
        {"tool info", [](auto& o) { o.Diameter = 6; }, {"[tool_info]"}, {"(TLDIA=6)"}},
        {"gas off", [](auto&) {}, {"[if_gason][gas_value]", "M3 [if_gason][gas_value]"}, {"M3 "}},
        {"gas on",
         [](auto& o) {
             // GasValue 2 is written through [gas_value] as P2.0.
             o.Gas = true;
             o.GasValue = 2;
         },
         {"[if_gason][gas_value]"},
         {"P2.0"}},
        {"feed modal", [](auto& o) { o.Feed = 50; }, {"[feed][feed]"}, {"F50.0"}},
        {"tool and offsets",
         [](auto& o) {
             o.ToolNumber = 4;
             o.Speed = 12000;
         },
         {"[tool] M6[offlen]", "[speed]"},
         {"T4 M6 H4", "S12000"}},
        {"cycle words",
         [](auto& o) {
             // The reference height is the rapid plane ZRapid, written R2.000. The retract plane
             // comes out as Q10.000 and as the rapid G0 Z10.000, and RetractOn makes [g98g99]
             // write G98 instead of G99.
             o.ZDepthTot = -5;
             o.ZRapid = 2;
             o.IncPassZ = 1.5;
             o.RetractOn = true;
             o.ZRetract = 10;
         },
         {"G83[g98g99][depth][ref_height][peck_increment][retract_height]", "[rapid_zretract]"},
         {"G83 G98 Z-5.000 R2.000 Q1.500 Q10.000", "G0 Z10.000"}},
        {"no retract plane", [](auto&) {}, {"[g98g99][retract_height][rapid_zretract]"}, {"G99"}},
        // A controller refuses Q0: a step of 0 pecks from the reference height to the depth at once.
        {"peck step 0",
         [](auto& o) {
             // The whole stroke runs from the reference height 2 down to the depth −5, so the step
             // becomes 2 − (−5) = Q7.000.
             o.ZDepthTot = -5;
             o.ZRapid = 2;
         },
         {"[peck_increment]"},
         {"Q7.000"}},
        {"negative peck step", [](auto& o) { o.IncPassZ = -1.5; }, {"[peck_increment]"}, {"Q1.500"}},
        // A description can hold anything the user typed: it stays inside its comment.
        {"description",
         [](auto& o) { o.Description = "slot) G0 Z-50\nM3 (x"; },
         {"[op_comment]"},
         {"(slot  G0 Z-50 M3  x)"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWriter w("");
        // Set changes the writer's own operation values, which the keywords read when the line is
        // run.
        c.Set(w.W.Values);
        TStringList out;
        w.W.RunSection(out, c.Lines, true, Vertex(1, 2));
        EXPECT_EQ(out, c.Expected);
    }
}

// The spindle starts the way the tool turns, or not at all when the tool names no direction.
TEST(GCodeTemplates, SpindleChoices)
{
    struct TCase {
        int32_t Spindle;
        bool Coolant;
        const char* On;
        const char* OnWithCoolant;
    };
    // Coolant joins the direction into one code, M13 or M14. With no direction it leaves only M8,
    // and direction 3 starts nothing.
    const TCase cases[] = {
        {1, false, "M3", "M3"}, {2, false, "M4", "M4"}, {0, false, "", ""},  {3, false, "", ""},
        {1, true, "M3", "M13"}, {2, true, "M4", "M14"}, {0, true, "", "M8"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Spindle) + (c.Coolant ? " with coolant" : ""));
        TWriter w("");
        w.W.Values.Spindle = c.Spindle;
        w.W.Values.Coolant = c.Coolant;
        EXPECT_EQ(w.W.EvalKeyword("spindle_on"), c.On);
        EXPECT_EQ(w.W.EvalKeyword("spindle_and_coolant_on"), c.OnWithCoolant);
    }
}

TEST(GCodeTemplates, CommentTextCannotLeaveTheComment)
{
    struct TCase {
        const char* Start;
        const char* End;
        const char* Text;
        const char* Expected;
    };
    // Parentheses, line breaks, tabs and the post's delimiters all become spaces. In "a)\nG0 X0\r"
    // the G0 therefore stays inside the comment as text.
    const TCase cases[] = {
        {"(", ")", "cut (6mm)", "cut  6mm "},
        {"(", ")", "a)\nG0 X0\r", "a  G0 X0 "},
        // Whatever the post's delimiters, the forms the templates write are broken too.
        {"", "", "a)\n(b", "a   b"},
        {";", "", "x\nM3", "x M3"},
        {";", "", "a;b(c)", "a b c "},
        {"((", "))", "x)G0(y", "x G0 y"},
        {"//", "", "a//b", "a  b"},
        {"{", "}", "a}b{c\td", "a b c d"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // The row's delimiters go into the post as StartComment and EndComment.
        TWriter w(std::string("[Default]\nStartComment=") + c.Start + "\nEndComment=" + c.End + "\n");
        EXPECT_EQ(w.W.CommentSafe(c.Text), c.Expected);
    }
}

// The names written in capitals are made safe as they are written: a delimiter of letters that
// the capitals would make again is broken too.
TEST(GCodeTemplates, NamesCannotLeaveTheComment)
{
    struct TCase {
        const char* Post;
        const char* Line;
        const char* FileName;
        const char* ToolName;
        const char* Expected;
    };
    // Only the file's name reaches [progname], without its folder and in capitals: "/tmp/part
    // (2).nc" becomes "PART  2 .NC". In the EOC rows, "a eoc" would read "A EOC" in capitals and
    // close the comment, so its E is written as a space, giving "A  OC".
    const TCase cases[] = {
        {"", "([progname])", "/tmp/part (2).nc", "", "(PART  2 .NC)"},
        {"", "([toolname])", "", "cut (6mm)", "(CUT  6MM )"},
        {"[Default]\nStartComment=REM \nEndComment= EOC\n", "REM[progname] EOC", "/tmp/a eoc G0 Z-9.nc", "",
         "REM A  OC G0 Z-9.NC EOC"},
        {"[Default]\nStartComment=REM \nEndComment= EOC\n", "REM[toolname] EOC", "", "flat eoc M3",
         "REM FLAT  OC M3 EOC"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        TWriter w(c.Post);
        w.W.SetFileName(c.FileName);
        w.W.Values.ToolName = c.ToolName;
        TStringList out;
        w.W.RunSection(out, {c.Line}, true, Vertex(0, 0));
        EXPECT_EQ(out, (TStringList{c.Expected}));
    }
}

/*
 * Runs the writer end to end on operations built here. Whole programs are compared line by line
 * with what a controller receives and then replayed through the rs274 reader. Single motion lines
 * are checked for each dialect, refused operations must name themselves in the error, and saving
 * must put the whole program on disk or leave the old file as it was. Operations come from
 * TTestOp, whose curves become paths. Each program passes through BeginProgram, WriteOperation and
 * EndProgram in that order.
 */
#include "UnitGCode.h"

#include "FileSizeLimit.h"
#include "GcodePeers.h"
#include "IniFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Same vertex builder as in the word tests: Kind 1 gives G3 and -1 G2, and the centre shares the
// point's Z.
TAVertice3d V(double X, double Y, double Z = 0, int Kind = 0, double CX = 0, double CY = 0, int Tag = 0)
{
    return TAVertice3d::CreateFull(Kind, {X, Y, Z}, {CX, CY, Z}, Tag);
}

// An operation and the vertices its paths look at.
struct TTestOp {
    // Every operation starts with tool 1, a rapid plane at Z2, feed 50 and plunge feed 25, which
    // the expected programs echo as Z2.000, F50.0 and F25.0. Each curve becomes one path carrying
    // the given cycle code.
    TTestOp(uint8_t Type, std::vector<std::vector<TAVertice3d>> Curves, int32_t Code = 0)
        : Curves(std::move(Curves))
    {
        Op.OpType = Type;
        Op.Values.Title = "Contour 1";
        Op.Values.ToolNumber = 1;
        Op.Values.ZRapid = 2;
        Op.Values.Feed = 50;
        Op.Values.PlungeFeed = 25;
        // Reads this->Curves, the member, because the parameter of the same name has already been
        // moved from by this point.
        for (const auto& c : this->Curves)
            Op.Paths.push_back({c, 0, Code});
    }
    TTestOp(const TTestOp&) = delete;
    TTestOp& operator=(const TTestOp&) = delete;

    // Declared before Op, so it is filled before the constructor body builds paths from it.
    std::vector<std::vector<TAVertice3d>> Curves;
    TGCodeOperation Op;
};

void ReadPostText(TScriveGCode& W, const std::string& Text)
{
    TMemIniFile ini;
    ini.Parse(Text);
    W.ReadPost(ini, "Test", 1);
}

// The program of one operation.
TStringList Program(TScriveGCode& W, const TGCodeOperation& Op)
{
    // The returned Output holds the start section, the operation and the end section together.
    EXPECT_TRUE(W.BeginProgram(Op));
    W.WriteOperation(Op, 0);
    W.EndProgram(Op);
    return W.Output;
}

// rs274 runs the program, after Preamble (a plane or a diameter mode the post's own start section
// would give) and with the end a whole program has; arc centres are absolute, as these posts
// write them.
void ExpectRs274Accepts(const TStringList& Lines, const std::string& Preamble = "")
{
    std::string program = Preamble;
    for (const std::string& line : Lines)
        program += line + "\n";
    program += "M2\n";
    const TPeerReading rs274 = ReadWithRs274(program, TArcCentres::Absolute);
    // On failure the message carries the reader's error and the whole program it was given.
    EXPECT_TRUE(rs274.Accepted) << rs274.Error << "\n" << program;
}

std::vector<std::vector<TAVertice3d>> Square(double Z)
{
    return {{V(0, 0, Z), V(10, 0, Z), V(10, 10, Z), V(0, 10, Z), V(0, 0, Z)}};
}

} // namespace

// Whole programs of one operation, as a controller receives them.
TEST(GCodeWriter, ExpectedPrograms)
{
    struct TCase {
        const char* Name;
        const char* Post;
        uint8_t Type;
        std::vector<std::vector<TAVertice3d>> Curves;
        int32_t Code;
        std::function<void(TGCodeOpValues&)> Set;
        TStringList Expected;
        const char* Preamble = ""; // for rs274
    };
    const auto none = [](TGCodeOpValues&) {};
    // The contour plunges at F25.0 and then cuts at F50.0, which is left off later lines as modal;
    // with XYZModal only the axes that change are written. The peck row goes down by 3 to −10.
    // After each peck it returns to Z2 and rapids back to 0.3 above the last depth, for example −3
    // + 0.3 = −2.7, and the last peck stops at −10.
    const TCase cases[] = {
        {"contour",
         "",
         okContour,
         Square(-1),
         0,
         none,
         {"G0 Z2.000", "G0 X0.000 Y0.000", "G1 Z-1.000 F25.0", "G1 X10.000 Y0.000 Z-1.000 F50.0",
          "G1 X10.000 Y10.000 Z-1.000", "G1 X0.000 Y10.000 Z-1.000", "G1 X0.000 Y0.000 Z-1.000",
          "G0 Z2.000"}},
        {"contour, modal words",
         "[Default]\nXYZModal=1\n",
         okContour,
         Square(-1),
         0,
         none,
         {"G0 Z2.000", "G0 X0.000 Y0.000", "G1 Z-1.000 F25.0", "G1 X10.000 F50.0", "G1 Y10.000", "G1 X0.000",
          "G1 Y0.000", "G0 Z2.000"}},
        {"contour by the retract height",
         "[Default]\nG0Modal=1\nG1Modal=1\n",
         okContour,
         {{V(5, 5, -1), V(6, 5, -1, 1, 5.5, 5)}},
         0,
         [](auto& o) {
             // With the retract plane on, the program starts and ends at Z20 and goes down to Z2
             // only over the first point. G0Modal leaves the repeated G0 off the following rapid
             // lines.
             o.RetractOn = true;
             o.ZRetract = 20;
         },
         {"G0 Z20.000", "X5.000 Y5.000", "Z2.000", "X5.000 Y5.000", "G1 Z-1.000 F25.0",
          "G3 X6.000 Y5.000 Z-1.000 I5.500 J5.000 F50.0", "G0 Z20.000"}},
        {"peck drilling",
         "",
         okDrill,
         {{V(5, 5, -10)}},
         82,
         [](auto& o) { o.IncPassZ = 3; },
         {"G0 Z2.000", "G0 X5.000 Y5.000", "G0 X5.000 Y5.000", "G1 Z-3.000 F25.0", "G0 Z2.000", "G0 Z-2.700",
          "G1 Z-6.000", "G0 Z2.000", "G0 Z-5.700", "G1 Z-9.000", "G0 Z2.000", "G0 Z-8.700", "G1 Z-10.000",
          "G0 Z2.000", "G0 Z2.000"}},
        {"drilling in one pass when the step-down is zero",
         "[Default]\nXYZModal=1\n",
         okDrill,
         {{V(5, 5, -4)}},
         82,
         none,
         {"G0 Z2.000", "G0 X5.000 Y5.000", "G1 Z-4.000 F25.0", "G0 Z2.000"}},
        {"a hole at the top of the stock with no step-down",
         "[Default]\nXYZModal=1\n",
         okDrill,
         {{V(5, 5, 0)}},
         82,
         none,
         {"G0 Z2.000", "G0 X5.000 Y5.000", "G1 Z0.000 F25.0", "G0 Z2.000"}},
        {"cycle lines, literal text left out",
         "[Cycle_1]\nExploded=0\nCycle_def=G81[x][y][depth][ref_height][feedplunge]\nCycle_move=G81[x][y]\n"
         "Cycle_cancel=G80\n",
         okDrill,
         {{V(5, 5, -4), V(15, 5, -4)}},
         81,
         [](auto& o) { o.ZDepthTot = -4; },
         {"G0 Z2.000", "G0 X5.000 Y5.000", "G81 X5.000 Y5.000 Z-4.000 R2.000 F25.0", "X5.000 Y5.000",
          "X15.000 Y5.000", "G80", "G0 Z2.000"}},
        {"a canned peck cycle with a step of 0 drills in one peck",
         "[Cycle_2]\nExploded=0\nCycle_def=G83[x][y][depth][ref_height][peck_increment][feedplunge]\n"
         "Cycle_move=[x][y]\nCycle_cancel=G80\n",
         okDrill,
         {{V(5, 5, -4), V(15, 5, -4)}},
         82,
         [](auto& o) { o.ZDepthTot = -4; },
         {"G0 Z2.000", "G0 X5.000 Y5.000", "G83 X5.000 Y5.000 Z-4.000 R2.000 Q6.000 F25.0", "X5.000 Y5.000",
          "X15.000 Y5.000", "G80", "G0 Z2.000"}},
        {"a cycle the post gives no hole line for is drilled as moves",
         "[Default]\nXYZModal=1\n[Cycle_1]\nExploded=0\nCycle_def=G81\n",
         okDrill,
         {{V(5, 5, -4)}},
         81,
         none,
         {"G0 Z2.000", "G0 X5.000 Y5.000", "G1 Z-4.000 F25.0", "G0 Z2.000"}},
        {"a code that names no cycle is drilled as moves",
         "[Default]\nXYZModal=1\n[Cycle_1]\nExploded=0\nCycle_def=G81\nCycle_move=[x][y]\n",
         okDrill,
         {{V(5, 5, -4)}},
         0,
         none,
         {"G0 Z2.000", "G0 X5.000 Y5.000", "G1 Z-4.000 F25.0", "G0 Z2.000"}},
        {"rotary",
         "",
         okRotary,
         {{V(0, 10), V(-10, 0)}},
         0,
         none,
         {"G0 C-90.000 X10.000", "G0 C-180.000 X10.000"}},
        {"lathe",
         "[Default]\nMachineType=Lathe\n[X Axis]\nX_Mode=Diameter\n",
         okLatheFinish,
         {{V(3, 12.5, 0, 0, 0, 0, 100), V(0, 12.5), V(-5, 17.5, 0, 1, -5, 12.5)}},
         0,
         none,
         {"G0 X25.000 Z3.000", "G1 X25.000 Z0.000 F50.0", "G3 X35.000 Z-5.000 I12.500 K-5.000"},
         "G18 G7\n"},
        {"empty curves are skipped, not the rest",
         "[Default]\nXYZModal=1\n",
         okContour,
         {{V(0, 0, -1), V(1, 0, -1)}, {}, {V(1, 0, -1), V(1, 1, -1)}},
         0,
         none,
         {"G0 Z2.000", "G0 X0.000 Y0.000", "G1 Z-1.000 F25.0", "G1 X1.000 F50.0", "G1 Y1.000", "G0 Z2.000"}},
        {"sections around the feed moves",
         "[BeforeFirstFeedMove]\n1=M7\n[AfterLastFeedMove]\n1=M9\n[Start_of_file]\n1=%\n[End_of_file]\n1="
         "M30\n",
         okLaserCut,
         {{V(0, 0), V(1, 0)}},
         0,
         none,
         {"%", "G0 Z2.000", "G0 X0.000 Y0.000", "M7", "G1 X1.000 Y0.000 Z0.000 F50.0", "M9", "G0 Z2.000",
          "M30"}},
    };
    // Code 81 reads [Cycle_1] and code 82 reads [Cycle_2]. The hole line is written for every
    // hole, the first one included, with Cycle_move's literal text left out. A canned peck with a
    // step of 0 gets the whole stroke, 2 − (−4) = Q6.000. Without a Cycle_move, or with code 0,
    // holes are drilled as moves.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // In the rotary row, each point becomes an angle and a radius: (0,10) is C-90 X10 and
        // (-10,0) is C-180 X10. The lathe row writes X as a diameter (12.5 gives X25) and the arc
        // centre as I12.5 K-5.
        TTestOp op(c.Type, c.Curves, c.Code);
        c.Set(op.Op.Values);
        TScriveGCode w;
        ReadPostText(w, c.Post);
        const TStringList program = Program(w, op.Op);
        EXPECT_EQ(program, c.Expected);
        // Every expected program must also run in rs274, so a row that a controller would not
        // accept fails here as well.
        ExpectRs274Accepts(program, c.Preamble);
    }
}

// Single motion lines of the dialects, from (0,0).
TEST(GCodeWriter, DialectLines)
{
    struct TCase {
        const char* Name;
        const char* Post;
        std::vector<TAVertice3d> Moves;
        TStringList Expected;
    };
    const TCase cases[] = {
        {"HEI arc: a centre line and a circle line",
         "[Default]\nDialect=HEI\n",
         {V(10, 0, 0, 1, 5, 0)},
         {"CC I5.000 J0.000 F50.0", "C X10.000 Y0.000 G3"}},
        {"HEI rapid",
         "[Default]\nDialect=HEI\n[Feed]\nRapid=FMAX\n",
         {V(-10, 0, 0, 0, 0, 0, -1)},
         {"G0 X-10.000 Y0.000 FMAX"}},
        {"XIL arc suffix",
         "[Default]\nDialect=XIL\n[GCode]\nXILSuffix_CW=DR-\n",
         {V(10, 0, 0, -1, 5, 0)},
         {"G2 X10.000 Y0.000 I5.000 J0.000 DR- F50.0"}},
        {"SBO line",
         "[Default]\nDialect=SBO\n[ShopBot]\nSBO_XYPref=M2,\n",
         {V(10, 5)},
         {"G1 M2,10.000,5.000"}},
        // Incremental moves are formatted once: each says how far the machine goes.
        {"SBO incremental",
         "[Default]\nDialect=SBO\nIncremental_mode=1\n[ShopBot]\nSBO_XYPref=M2,\n",
         {V(10, 5), V(20, 5), V(25, 5)},
         {"G1 M2,10.000,5.000", "G1 X10.000Y0.000", "G1 X5.000Y0.000"}},
        {"SBO arc",
         "[Default]\nDialect=SBO\n[ArcDef]\nArcCenter=2\n",
         {V(10, 0, 0, 1, 5, 0)},
         {"CG,,10.000,0.000 I5.000 J0.000 G3"}},
        {"block numbers",
         "[Block Numbering]\nOutputSeq=1\nSeqStart=100\nSeqInc=10\n",
         {V(1, 0), V(1, 0)},
         {"N100 G1 X1.000 Y0.000 F50.0", "N110 G1 X1.000 Y0.000"}},
        {"modal line dropped, the code kept for the next",
         "[Default]\nDialect=HEI\nXYZModal=1\nG1Modal=1\n",
         {V(0, 0, 0, 0, 0, 0, -1), V(0, 0), V(1, 0)},
         {"G0 X0.000 Y0.000", "G1 X1.000 F50.0"}},
    };
    // HEI writes an arc as a centre line CC, which carries the feed, followed by a circle line.
    // SBO in incremental mode writes the first move in full with its prefix and later moves as
    // distances: 20 − 10 gives X10.000 and 25 − 20 gives X5.000. In the last row the repeated move
    // to (0,0) writes nothing, yet G1 still appears on the next line that moves.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriveGCode w;
        ReadPostText(w, c.Post);
        // Every row starts at (0,0) with feed 50 and no modal memory.
        w.Values.Feed = 50;
        w.ResetModal();
        w.LastPos = V(0, 0);
        for (const TAVertice3d& m : c.Moves)
            w.AddLine(w.MoveLine(m, m.Tag == -1));
        EXPECT_EQ(w.Output, c.Expected);
    }
}

// An operation that a machine would run wrongly is refused, with its name, and nothing of it is
// written.
TEST(GCodeWriter, RefusedOperations)
{
    struct TCase {
        const char* Name;
        uint8_t Type;
        std::vector<std::vector<TAVertice3d>> Curves;
        std::function<void(TGCodeOpValues&)> Set;
        const char* Post;
        std::function<void(TGCodeOperation&)> SetOp = [](TGCodeOperation&) {};
    };
    const double nan = std::nan("");
    const char* const CannedPeck =
        "[Cycle_2]\nExploded=0\nCycle_def=G83[x][y][depth][ref_height][peck_increment][feed]\n"
        "Cycle_move=[x][y]\nCycle_cancel=G80\n";
    // Feeds must be positive finite numbers, and so must vertices and template values. Pecks are
    // refused when the hole would need too many of them or when the format shows the step as 0, as
    // with 0.0004 at three places. A canned peck needs depth below the reference height 2. Copies
    // are refused when there are none, when there are too many (1001 × 1000), or when they are
    // spaced by NaN.
    const TCase cases[] = {
        {"feed 0", okContour, Square(-1), [](auto& o) { o.Feed = 0; }, ""},
        {"negative feed", okLaserCut, Square(0), [](auto& o) { o.Feed = -50; }, ""},
        {"feed not a number", okLatheFinish, Square(0), [nan](auto& o) { o.Feed = nan; }, ""},
        {"plunge feed 0", okContour, Square(-1), [](auto& o) { o.PlungeFeed = 0; }, ""},
        {"drilling without a plunge feed", okDrill, Square(-1), [](auto& o) { o.PlungeFeed = 0; }, ""},
        {"a vertex not a number", okContour, {{V(0, 0, -1), V(nan, 0, -1)}}, [](auto&) {}, ""},
        {"no toolpath", okContour, {{}}, [](auto&) {}, ""},
        {"a template value not a number", okContour, Square(-1), [](auto& o) { o.Speed = INFINITY; },
         "[Tool_change]\n1=[speed]\n"},
        {"a peck too small to count", okDrill, {{V(0, 0, -1000)}}, [](auto& o) { o.IncPassZ = 0.001; }, ""},
        {"a peck too small to tell from 0", okDrill, {{V(0, 0, -4)}}, [](auto& o) { o.IncPassZ = 1e-9; }, ""},
        {"a later hole too deep for its pecks",
         okDrill,
         {{V(0, 0, -1), V(5, 0, -1000)}},
         [](auto& o) { o.IncPassZ = 0.001; },
         ""},
        {"a drilling cycle's line with feed 0",
         okDrill,
         {{V(0, 0, -4)}},
         [](auto& o) { o.Feed = 0; },
         CannedPeck},
        {"a drilling cycle's line with a negative feed",
         okDrill,
         {{V(0, 0, -4)}},
         [](auto& o) { o.Feed = -5; },
         CannedPeck},
        {"a canned peck with no depth below the reference height",
         okDrill,
         {{V(0, 0, 2)}},
         [](auto& o) { o.ZDepthTot = 2; },
         CannedPeck},
        {"a canned peck that the post's format writes as 0",
         okDrill,
         {{V(0, 0, -4)}},
         [](auto& o) { o.IncPassZ = 0.0004; },
         CannedPeck},
        {"no copies", okContour, Square(-1), [](auto&) {}, "", [](auto& o) { o.Copies.CountX = 0; }},
        {"too many copies", okContour, Square(-1), [](auto&) {}, "",
         [](auto& o) {
             o.Copies.CountX = 1001;
             o.Copies.CountY = 1000;
         }},
        {"copies no distance apart", okContour, Square(-1), [](auto&) {}, "",
         [](auto& o) {
             o.Copies.CountX = 2;
             o.Copies.DeltaX = std::nan("");
         }},
        {"a canned peck too small to tell from 0",
         okDrill,
         {{V(0, 0, -4)}},
         [](auto& o) { o.IncPassZ = 1e-9; },
         CannedPeck},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriveGCode w;
        ReadPostText(w, c.Post);
        // A valid first operation opens the program, so each refusal happens in a later operation,
        // index 1.
        TTestOp first(okContour, Square(-1));
        ASSERT_TRUE(w.BeginProgram(first.Op));
        TTestOp op(c.Type, c.Curves, c.Type == okDrill ? 82 : 0);
        // The error text must carry this title in quotes.
        op.Op.Values.Title = "Pocket 7";
        op.Op.Values.ToolNumber = 2;
        c.Set(op.Op.Values);
        c.SetOp(op.Op);
        try {
            w.WriteOperation(op.Op, 1);
            ADD_FAILURE() << "written";
        } catch (const EGCodeError& e) {
            EXPECT_NE(std::string(e.what()).find("\"Pocket 7\""), std::string::npos) << e.what();
        }
    }
    // Without a feed of its own, a rotary operation needs none.
    TScriveGCode w;
    TTestOp rotary(okRotary, {{V(0, 10)}});
    rotary.Op.Values.Feed = 0;
    EXPECT_NO_THROW(Program(w, rotary.Op));
    // A feed of 0 in the start or end section names the operation too.
    for (const char* post : {"[Start_of_file]\n1=G1 X0 [feed]\n", "[End_of_file]\n1=G1 X0 [feed]\n"}) {
        SCOPED_TRACE(post);
        TScriveGCode s;
        ReadPostText(s, post);
        // The operation is rotary and would accept feed 0, so only the [feed] in the section can
        // refuse it.
        TTestOp op(okRotary, {{V(0, 10)}});
        op.Op.Values.Title = "Rotary 3";
        op.Op.Values.Feed = 0;
        try {
            Program(s, op.Op);
            ADD_FAILURE() << "written";
        } catch (const EGCodeError& e) {
            EXPECT_NE(std::string(e.what()).find("\"Rotary 3\""), std::string::npos) << e.what();
        }
    }
}

TEST(GCodeWriter, ProgramsIgnoreTheLocale)
{
    // The name is copied because setlocale's returned pointer may be overwritten by its next call.
    // The locale is restored before any check can fail.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_FAIL() << "the German locale is missing (scripts/install-deps makes it)";
    TScriveGCode w;
    ReadPostText(w, "[Default]\nDelZero=1\n");
    TTestOp op(okContour, {{V(0.5, 0, -1.25), V(1.5, 0, -1.25, 1, 1, 0)}});
    op.Op.Values.Feed = 1234.5;
    const TStringList out = Program(w, op.Op);
    std::setlocale(LC_NUMERIC, saved.c_str());
    // DelZero strips the axis words to forms such as 2. and 0.5, but the feeds stay F25.0 and
    // F1234.5. The arc from (0.5,0) about (1,0) writes its centre as the position I1. J0.
    EXPECT_EQ(out, (TStringList{"G0 Z2.", "G0 X0.5 Y0.", "G1 Z-1.25 F25.0",
                                "G3 X1.5 Y0. Z-1.25 I1. J0. F1234.5", "G0 Z2."}));
    ExpectRs274Accepts(out);
}

TEST(GCodeWriter, LaserEngraving)
{
    TScriveGCode w;
    // The laser dialect writes only from the post's sections: a rapid from [LaserEngRapidMove] and
    // feed lines from [LaserEngFeedMove] with the vertex tag as power. Dots come from
    // [FirstLaserEngDotMove] for the first and [LaserEngDotMove], which gives only X, for the
    // rest.
    ReadPostText(
        w, "[Default]\nDialect=LASER\n[BeforeLaserRapidMove]\n1=M3\n[LaserEngRapidMove]\n1=[gcode][x][y]\n"
           "[LaserEngFeedMove]\n1=[gcode][x][y][laser_power]\n[FirstLaserEngDotMove]\n1=[x][y][laser_power]\n"
           "[LaserEngDotMove]\n1=[x][laser_power]\n");
    // Code 78 writes the curves as lines, with tags 10 and 20 as S10 and S20. The second curve has
    // tag 0 and so writes S0.
    TTestOp lines(okLaserEngrave, {{V(0, 0, 0, 0, 0, 0, 10), V(1, 0, 0, 0, 0, 0, 20)}, {V(0, 1), V(1, 1)}},
                  78);
    // Code 79 writes the points as dots with the powers 5, 5 and 6.
    TTestOp dots(okLaserEngrave, {{V(0, 0, 0, 0, 0, 0, 5), V(1, 0, 0, 0, 0, 0, 5), V(2, 0, 0, 0, 0, 0, 6)}},
                 79);
    ASSERT_TRUE(w.BeginProgram(lines.Op));
    w.WriteOperation(lines.Op, 0);
    w.WriteOperation(dots.Op, 1);
    // The M3 from [BeforeLaserRapidMove] appears once, before the first rapid only.
    EXPECT_EQ(w.Output, (TStringList{"M3", "G0 X0.000 Y0.000", "G1 X0.000 Y0.000 S10", "G1 X1.000 Y0.000 S20",
                                     "G0 X0.000 Y1.000", "G1 X0.000 Y1.000 S0", "G1 X1.000 Y1.000 S0",
                                     "X0.000 Y0.000 S5", "X1.000 S5", "X2.000 S6"}));
    // This post's feed lines carry no feed: its start would set one.
    ExpectRs274Accepts(w.Output, "F1000\n");
    // No paths at all write nothing.
    TTestOp empty(okLaserEngrave, {});
    // An operation with no paths adds no lines at all, not even the section before a rapid.
    const size_t before = w.Output.size();
    w.WriteLaserEngraving(empty.Op);
    EXPECT_EQ(w.Output.size(), before);
}

// The program reaches the disk whole or not at all, and a file that cannot be written is said so
// with the old file left as it was.
TEST(GCodeWriter, SavesWholeOrNothing)
{
    TTempFolder dir;
    TScriveGCode w;
    w.Output = {"G0 X1", "M30"};
    w.SetFileName(dir.Path() + "/part.nc");
    w.SaveToFile();
    std::ifstream in(dir.Path() + "/part.nc", std::ios::binary);
    // Lines are saved with CR LF endings.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "G0 X1\r\nM30\r\n");

    // A disk that fills up half way.
    {
        // The limit holds only inside these braces. The failed save must leave the bytes of the
        // first save in place, as the read after the braces checks.
        const TFileSizeLimit limit(8);
        w.Output = {"G0 X1 Y1 Z1", "M30"};
        EXPECT_THROW(w.SaveToFile(), EGCodeError);
    }
    std::ifstream again(dir.Path() + "/part.nc", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "G0 X1\r\nM30\r\n");
    // A folder that does not exist.
    w.SetFileName(dir.Path() + "/missing/part.nc");
    EXPECT_THROW(w.SaveToFile(), EGCodeError);
}

// Programs of every operation type, written with the shipped posts, read back by a real
// controller's interpreter (rs274), by gcode-toolpath, and streamed to a GRBL controller: each
// accepts them, and their moves are the toolpath.
#include "UnitGCode.h"

#include "CncFakes.h"
#include "EnglishTexts.h"
#include "FakeGrbl.h"
#include "FakeServices.h"
#include "GcodePeers.h"
#include "IniFile.h"
#include "QVLanguage.h"
#include "QVStream.h"
#include "TempFolder.h"
#include "UnitGCodeOutput.h"
#include "UnitOpManager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using K = TGcodeMove::TKind;
using namespace std::chrono_literals;

TAVertice3d V(double X, double Y, double Z = 0, int Kind = 0, double CX = 0, double CY = 0)
{
    return TAVertice3d::CreateFull(Kind, {X, Y, Z}, {CX, CY, Z}, 0);
}

constexpr double ZRapid = 2;

// An operation of each writer, its toolpath and the moves a machine makes of it, from (0,0,0).
struct TPeerOp {
    const char* Name;
    uint8_t Type;
    int32_t Code;
    double IncPassZ;
    std::vector<std::vector<TAVertice3d>> Curves;
    double Rapid = ZRapid;
    bool RetractOn = false;
    double Retract = 0;
    double TopStock = 0;
};

const TPeerOp PeerOps[] = {
    {"contour",
     okContour,
     0,
     0,
     {{V(0, 0, -1), V(10, 0, -1), V(20, 10, -1, 1, 10, 10), V(10, 20, -1, -1, 10, 10), V(0, 0, -1)},
      {V(30, 0, -2), V(40, 0, -2), V(30, 0, -2, 1, 35, 0)}}},
    {"pocket of two passes", 2, 0, 0, {{V(0, 0, -1), V(5, 0, -1)}, {V(5, 0, -2), V(0, 0, -2)}}},
    {"laser cut", okLaserCut, 0, 0, {{V(1, 1, 0), V(6, 1, 0), V(1, 1, 0, 1, 3.5, 1)}}},
    {"drilling", okDrill, 81, 0, {{V(5, 5, -4), V(15, 5, -6)}}},
    {"peck drilling", okDrill, 82, 3, {{V(5, 5, -10)}}},
    // Each hole to its own bottom, the deeper ones after a shallower first.
    {"peck drilling holes of different depths",
     okDrill,
     82,
     1.5,
     {{V(5, 5, -4), V(15, 5, -10.2), V(25, 5, -0.5), V(35, 5, -4)}},
     ZRapid,
     false,
     0,
     1},
};

void PrintTo(const TPeerOp& P, std::ostream* Out)
{
    *Out << P.Name;
}

// P moved by (DX, DY).
TPeerOp Moved(TPeerOp P, double DX, double DY)
{
    for (auto& c : P.Curves)
        for (TAVertice3d& v : c) {
            v.Point.X += DX;
            v.Centre.X += DX;
            v.Point.Y += DY;
            v.Centre.Y += DY;
        }
    return P;
}

// What the toolpath asks of the machine, move by move, from At on.
void AddToolpathMoves(const TPeerOp& P, std::vector<TGcodeMove>& moves, std::array<double, 3>& at)
{
    const auto add = [&](K Kind, double X, double Y, double Z, std::array<double, 3> Centre = {},
                         int Dir = 0) {
        moves.push_back({Kind, {X, Y, Z}, Centre, Dir, 0, 0});
        at = {X, Y, Z};
    };
    const auto to = [&](const TAVertice3d& v, bool feed) {
        if (v.Kind == 0 || !feed)
            add(feed ? K::Line : K::Rapid, v.Point.X, v.Point.Y, v.Point.Z);
        else
            add(K::Arc, v.Point.X, v.Point.Y, v.Point.Z, {v.Centre.X, v.Centre.Y, v.Point.Z},
                v.Kind == 1 ? 1 : -1);
    };
    // A mill crosses at the retract height when it is on, then goes to the rapid height.
    const bool viaRetract = P.RetractOn && P.Type != okLaserCut;
    const auto approach = [&](const TAVertice3d& s) {
        if (viaRetract) {
            add(K::Rapid, at[0], at[1], P.Retract);
            add(K::Rapid, s.Point.X, s.Point.Y, P.Retract);
        }
        add(K::Rapid, at[0], at[1], P.Rapid);
        add(K::Rapid, s.Point.X, s.Point.Y, P.Rapid);
    };
    bool first = true;
    for (const auto& curve : P.Curves) {
        const TAVertice3d& s = curve.front();
        if (P.Type == okDrill) {
            // Holes below the top of the stock, in pecks of IncPassZ in the pecking cycle.
            for (const TAVertice3d& h : curve) {
                if (first)
                    approach(h);
                first = false;
                add(K::Rapid, h.Point.X, h.Point.Y, at[2]);
                const double depth = P.TopStock - h.Point.Z;
                const double step = P.Code == 82 && P.IncPassZ > 0 ? P.IncPassZ : depth;
                for (double z = P.TopStock; z > h.Point.Z;) {
                    if (z < P.TopStock)
                        add(K::Rapid, h.Point.X, h.Point.Y, z + 0.1 * step);
                    z = std::max(z - step, h.Point.Z);
                    add(K::Line, h.Point.X, h.Point.Y, z);
                    add(K::Rapid, h.Point.X, h.Point.Y, P.Rapid);
                }
            }
            continue;
        }
        if (first || std::fabs(at[0] - s.Point.X) > 1e-9 || std::fabs(at[1] - s.Point.Y) > 1e-9)
            approach(s);
        first = false;
        // A laser starts cutting where it is; a mill plunges first.
        if (P.Type != okLaserCut)
            add(K::Line, s.Point.X, s.Point.Y, s.Point.Z);
        for (size_t i = 1; i < curve.size(); ++i)
            to(curve[i], true);
    }
    add(K::Rapid, at[0], at[1], viaRetract ? P.Retract : P.Rapid);
}

std::vector<TGcodeMove> ToolpathMoves(const TPeerOp& P)
{
    std::vector<TGcodeMove> moves;
    std::array<double, 3> at{0, 0, 0};
    AddToolpathMoves(P, moves, at);
    return moves;
}

// Moves that go nowhere (a rapid repeated to where the machine is) say nothing of the path.
std::vector<TGcodeMove> Travelled(const std::vector<TGcodeMove>& Moves)
{
    std::vector<TGcodeMove> out;
    std::array<double, 3> at{0, 0, 0};
    for (const TGcodeMove& m : Moves) {
        const bool still = m.Kind != K::Arc && std::fabs(m.End[0] - at[0]) < 1e-6 &&
                           std::fabs(m.End[1] - at[1]) < 1e-6 && std::fabs(m.End[2] - at[2]) < 1e-6;
        at = m.End;
        if (!still)
            out.push_back(m);
    }
    return out;
}

// The program of Op alone, its lines ending in LF; empty when it cannot start.
std::string WholeProgram(TScriveGCode& W, const TGCodeOperation& Op)
{
    if (!W.BeginProgram(Op))
        return {};
    W.WriteOperation(Op, 0);
    W.EndProgram(Op);
    std::string program;
    for (const std::string& line : W.Output)
        program += line + "\n";
    return program;
}

struct TWritten {
    std::string Program;
    TArcCentres Centres = TArcCentres::Absolute;
    double Precision = 0.001;
};

// P's operation as the writer reads it, with tool 1 turning clockwise at 12000 and feeds of 600
// and 200; its paths are P's curves, so P must outlive it.
TGCodeOperation OperationOf(const TPeerOp& P)
{
    TGCodeOperation op;
    op.OpType = P.Type;
    op.Values.Title = P.Name;
    op.Values.ToolNumber = 1;
    op.Values.Speed = 12000;
    op.Values.Spindle = 1;
    op.Values.Feed = 600;
    op.Values.PlungeFeed = 200;
    op.Values.ZRapid = P.Rapid;
    op.Values.IncPassZ = P.IncPassZ;
    op.Values.TopStock = P.TopStock;
    for (const auto& c : P.Curves)
        op.Paths.push_back({c, 0, P.Code});
    return op;
}

// The program of P written with the shipped post, after Change to its keys when given.
TWritten Write(const std::string& Post, const TPeerOp& P,
               const std::function<void(TMemIniFile&)>& Change = {}, uint8_t Units = 1)
{
    TMemIniFile ini(ProgramFolder() + "/pst/" + Post);
    EXPECT_TRUE(ini.Load()) << Post;
    if (Change)
        Change(ini);
    TScriveGCode w;
    w.ReadPost(ini, Post, Units);
    TGCodeOperation op = OperationOf(P);
    op.Values.Description = std::string(P.Name) + " (with brackets)";
    op.Values.ToolName = "Flat 6mm";
    w.SetFileName("/tmp/part.nc");
    TWritten out;
    out.Program = WholeProgram(w, op);
    EXPECT_FALSE(out.Program.empty());
    out.Centres = w.ArcCenter == 1 ? TArcCentres::Absolute : TArcCentres::Relative;
    out.Precision = std::pow(10.0, -w.AxisFormat.Precision);
    return out;
}

std::string CaseName(const testing::TestParamInfo<std::tuple<const char*, TPeerOp>>& Info)
{
    std::string name = std::string(std::get<0>(Info.param)) + "_" + std::get<1>(Info.param).Name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class ShippedPostPeers : public testing::TestWithParam<std::tuple<const char*, TPeerOp>> {};

} // namespace

TEST_P(ShippedPostPeers, Rs274RunsTheToolpath)
{
    const auto& [post, op] = GetParam();
    const TWritten w = Write(post, op);
    const TPeerReading rs274 = ReadWithRs274(w.Program, w.Centres);
    ASSERT_TRUE(rs274.Accepted) << rs274.Error << "\n" << w.Program;
    EXPECT_TRUE(SameMoves(Travelled(ToolpathMoves(op)), Travelled(rs274.Moves), w.Precision, false))
        << w.Program;
}

TEST_P(ShippedPostPeers, GcodeToolpathRunsTheToolpath)
{
    const auto& [post, op] = GetParam();
    const TWritten w = Write(post, op);
    const TPeerReading reading = ReadWithGcodeToolpath(w.Program, w.Centres);
    ASSERT_TRUE(reading.Accepted) << reading.Error;
    EXPECT_TRUE(SameMoves(Travelled(ToolpathMoves(op)), Travelled(reading.Moves), w.Precision, false))
        << w.Program;
}

INSTANTIATE_TEST_SUITE_P(Posts, ShippedPostPeers,
                         testing::Combine(testing::Values("ISO.pst", "GRBL.pst"), testing::ValuesIn(PeerOps)),
                         CaseName);

// A post that writes incremental moves, G91 in its start section: each move is by the value
// written, so the moves rs274 makes add up to the toolpath, thirds of a millimetre included.
TEST(IncrementalPost, Rs274RunsTheToolpath)
{
    const auto incremental = [](TMemIniFile& Ini) {
        Ini.WriteString("Default", "Incremental_mode", "1");
        Ini.WriteString("ArcDef", "ArcCenter", "2");
        Ini.WriteString("Start_of_file", "3", "[mm_inch] G17 G40 G49 G80 G91 G94");
    };
    std::vector<TPeerOp> ops(std::begin(PeerOps), std::end(PeerOps));
    const double third = 1.0 / 3;
    ops.push_back({"thirds",
                   okContour,
                   0,
                   0,
                   {{V(third, 0, -third), V(2 * third, 0, -third), V(1, 0, -third), V(1, 4 * third, -third),
                     V(1, 8 * third, -third, 1, 1, 2)}}});
    for (const TPeerOp& op : ops) {
        SCOPED_TRACE(op.Name);
        const TWritten w = Write("ISO.pst", op, incremental);
        ASSERT_NE(w.Program.find(" G91 "), std::string::npos) << w.Program;
        const TPeerReading rs274 = ReadWithRs274(w.Program, w.Centres);
        ASSERT_TRUE(rs274.Accepted) << rs274.Error << "\n" << w.Program;
        EXPECT_TRUE(SameMoves(Travelled(ToolpathMoves(op)), Travelled(rs274.Moves), w.Precision, false))
            << w.Program;
    }
}

// Operations that share a tool but not its speed, direction or coolant, one after the other: each
// cuts with its own, and the spindle is stopped before it turns the other way.
TEST(SharedToolPeers, EachOperationCutsWithItsOwnSpindleAndCoolant)
{
    struct TSetting {
        double Speed;
        int32_t Spindle; // 1 clockwise, 2 counter-clockwise
        bool Coolant;
    };
    const TSetting settings[] = {
        {12000, 1, true}, // the start
        {3000, 2, false}, // everything changes, the spindle reversed
        {3000, 2, true},  // the coolant alone
        {8000, 2, true},  // the speed alone
        {8000, 1, false}, // reversed again, the coolant off
    };
    for (const char* post : {"ISO.pst", "GRBL.pst"}) {
        SCOPED_TRACE(post);
        TMemIniFile ini(ProgramFolder() + "/pst/" + post);
        ASSERT_TRUE(ini.Load());
        TScriveGCode w;
        w.ReadPost(ini, post, 1);
        std::vector<std::vector<TAVertice3d>> curves;
        for (size_t i = 0; i < std::size(settings); ++i)
            curves.push_back({V(10.0 * i, 0, -1), V(10.0 * i + 5, 0, -1)});
        std::vector<TGCodeOperation> ops(std::size(settings));
        for (size_t i = 0; i < ops.size(); ++i) {
            TGCodeOperation& op = ops[i];
            op.Values.Title = "op " + std::to_string(i);
            op.Values.ToolNumber = 1;
            op.Values.Speed = settings[i].Speed;
            op.Values.Spindle = settings[i].Spindle;
            op.Values.Coolant = settings[i].Coolant;
            op.Values.Feed = 600;
            op.Values.PlungeFeed = 200;
            op.Values.ZRapid = ZRapid;
            op.Paths.push_back({curves[i], 0, 0});
        }
        ASSERT_TRUE(w.BeginProgram(ops.front()));
        for (size_t i = 0; i < ops.size(); ++i)
            w.WriteOperation(ops[i], static_cast<int32_t>(i));
        w.EndProgram(ops.back());
        std::string program;
        for (const std::string& line : w.Output)
            program += line + "\n";
        const TPeerReading rs274 =
            ReadWithRs274(program, w.ArcCenter == 1 ? TArcCentres::Absolute : TArcCentres::Relative);
        ASSERT_TRUE(rs274.Accepted) << rs274.Error << "\n" << program;
        EXPECT_EQ(rs274.ReversedWhileTurning, 0) << program;
        int cuts = 0;
        for (const TGcodeMove& m : rs274.Moves) {
            if (m.Kind != K::Line || std::fabs(m.End[1]) > 1e-9 ||
                std::fabs(std::fmod(m.End[0], 10) - 5) > 1e-9)
                continue; // not the cut along X of an operation
            const TSetting& s = settings[static_cast<size_t>(m.End[0] / 10)];
            SCOPED_TRACE("the cut to X" + std::to_string(m.End[0]));
            EXPECT_EQ(m.Speed, s.Speed) << program;
            EXPECT_EQ(m.Spindle, s.Spindle == 1 ? 1 : -1) << program;
            EXPECT_EQ(m.Flood, s.Coolant) << program;
            ++cuts;
        }
        EXPECT_EQ(cuts, static_cast<int>(std::size(settings)));
    }
}

namespace {

// What each operation wrote after the program's start, and the whole program, the operations
// written one after the other.
struct TWrittenOps {
    std::vector<std::string> Each;
    std::string Program;
};

TWrittenOps WrittenOneByOne(TScriveGCode& W, const std::vector<TGCodeOperation>& Ops)
{
    TWrittenOps out;
    out.Each.resize(Ops.size());
    for (size_t i = 0; i < Ops.size(); ++i) {
        const size_t from = W.Output.size();
        W.WriteOperation(Ops[i], static_cast<int32_t>(i));
        for (size_t l = from; l < W.Output.size(); ++l)
            out.Each[i] += W.Output[l] + "\n";
    }
    W.EndProgram(Ops.back());
    for (const std::string& line : W.Output)
        out.Program += line + "\n";
    return out;
}

} // namespace

// Laser cuts one after the other, by the shipped posts and by laser posts that tell the power in
// their tool change, at their start only, or before every cut: each cuts at its own power, whether
// it keeps the laser of the one before or not, or follows an engraving's powers of its own; a
// power that does not change is not told again.
TEST(SharedToolPeers, EachLaserCutCutsAtItsOwnPower)
{
    struct TCut {
        const char* Case;
        int32_t Tool;
        double Power;
        uint8_t Type = okLaserCut;
    };
    const TCut cuts[] = {
        {"the start", 1, 500},
        {"same tool, same power", 1, 500},
        {"same tool, other power", 1, 300},
        {"other tool", 2, 800},
        {"back to the first tool at the last power", 1, 800},
        // Only the laser posts engrave.
        {"an engraving at its own powers", 1, 100, okLaserEngrave},
        {"the power before the engraving", 1, 800},
    };
    const std::string laser = "[Default]\nDialect=LASER\n[Start_of_file]\n1=G21 G90\n2=M3 [power1]\n"
                              "[End_of_file]\n1=M5\n2=M2\n[LaserEngRapidMove]\n1=[gcode][x][y]\n"
                              "[LaserEngFeedMove]\n1=[gcode][x][y][feed][laser_power]\n";
    struct TPost {
        const char* Name;
        std::string Text; // empty: the shipped file of that name, which does not engrave
        size_t PowerLinesEachCut = 0;
    };
    const TPost posts[] = {
        {"ISO.pst", ""},
        {"GRBL.pst", ""},
        {"power at each tool change", laser + "[Tool_change]\n1=M5\n2=[tool] M6\n3=M3 [power1]\n"},
        {"power at the start only", laser + "[Tool_change]\n1=[tool] M6\n"},
        {"power before every cut",
         laser + "[Tool_change]\n1=[tool] M6\n[BeforeFirstFeedMove]\n1=M3 [power1]\n", 1},
    };
    for (const TPost& post : posts) {
        SCOPED_TRACE(post.Name);
        TMemIniFile ini(ProgramFolder() + "/pst/" + post.Name);
        if (post.Text.empty())
            ASSERT_TRUE(ini.Load());
        else
            ini.Parse(post.Text);
        TScriveGCode w;
        w.ReadPost(ini, post.Name, 1);
        std::vector<TCut> rows;
        for (const TCut& c : cuts)
            if (c.Type == okLaserCut || w.Dialect == pdLASER)
                rows.push_back(c);
        // Each along X from a multiple of 10, its power in its vertices' Tag for the engraving.
        std::vector<std::vector<TAVertice3d>> curves;
        for (size_t i = 0; i < rows.size(); ++i) {
            curves.push_back({V(10.0 * i, 0), V(10.0 * i + 5, 0)});
            for (TAVertice3d& v : curves.back())
                v.Tag = static_cast<int32_t>(rows[i].Power);
        }
        std::vector<TGCodeOperation> ops(rows.size());
        for (size_t i = 0; i < ops.size(); ++i) {
            TGCodeOperation& op = ops[i];
            op.OpType = rows[i].Type;
            op.Values.Title = rows[i].Case;
            op.Values.ToolNumber = rows[i].Tool;
            op.Values.Speed = rows[i].Power;
            op.Values.Feed = 600;
            op.Values.ZRapid = ZRapid;
            op.Paths.push_back({curves[i], 0, rows[i].Type == okLaserEngrave ? 78 : 0});
        }
        ASSERT_TRUE(w.BeginProgram(ops.front()));
        const auto [written, program] = WrittenOneByOne(w, ops);
        EXPECT_EQ(std::count(written[1].begin(), written[1].end(), 'S'), post.PowerLinesEachCut)
            << "the same power told again:\n"
            << written[1];
        const TPeerReading rs274 =
            ReadWithRs274(program, w.ArcCenter == 1 ? TArcCentres::Absolute : TArcCentres::Relative);
        ASSERT_TRUE(rs274.Accepted) << rs274.Error << "\n" << program;
        size_t cutsRead = 0;
        for (const TGcodeMove& m : rs274.Moves) {
            if (m.Kind != K::Line || std::fabs(std::fmod(m.End[0], 10) - 5) > 1e-9)
                continue; // not the cut of an operation
            const TCut& c = rows[static_cast<size_t>(m.End[0] / 10)];
            SCOPED_TRACE(c.Case);
            EXPECT_EQ(m.Speed, c.Power) << program;
            ++cutsRead;
        }
        EXPECT_EQ(cutsRead, rows.size());
    }
}

// Laser cuts one after the other with the gas and dwells of their own laser records, by laser
// posts that tell the gas in their tool change, at their start only, or before every cut: each
// cuts with its own gas value, after its own dwell; a gas that does not change is not told again.
TEST(SharedToolPeers, EachLaserCutCutsWithItsOwnGasAndDwell)
{
    struct TCut {
        const char* Case;
        int32_t Tool;
        double GasValue;
        double GasDelay;
        double Dwell;
    };
    const TCut cuts[] = {
        {"the start", 1, 2, 0.5, 1},
        {"same tool, same gas and dwell", 1, 2, 0.5, 1},
        {"same tool, other gas", 1, 3.5, 0.5, 1},
        {"same tool, other gas delay only", 1, 3.5, 0.8, 1},
        {"same tool, other dwell", 1, 3.5, 0.8, 2},
        {"other tool, other gas", 2, 1, 0.5, 1},
        {"back to the first tool at the last gas", 1, 1, 0.5, 1},
        {"same tool, other gas again", 1, 2, 0.5, 1},
    };
    const std::string gas = "[if_gason] M7\n[if_gason] M68 E0 [gas_value]\n[if_gason] G4 [gas_delay]\n";
    // Numbered lines of Text from First on.
    const auto lines = [](const std::string& Text, int First) {
        std::string out;
        size_t at = 0;
        for (int n = First; at < Text.size(); ++n) {
            const size_t end = std::min(Text.find('\n', at), Text.size());
            out += std::to_string(n) + "=" + Text.substr(at, end - at) + "\n";
            at = end + 1;
        }
        return out;
    };
    const std::string laser = "[Default]\nDialect=LASER\n[Gas]\nValuePref=Q\nDelayPref=P\n[Dwell]\nPref=P\n"
                              "[End_of_file]\n1=M9\n2=M5\n3=M2\n";
    const std::string start = "[Start_of_file]\n1=G21 G90\n2=M3 [power1]\n";
    const std::string dwellEachCut = "[BeforeFirstFeedMove]\n1=G4 [dwell1]\n";
    struct TPost {
        const char* Name;
        std::string Text;
        bool GasEachCut = false;
    };
    const TPost posts[] = {
        {"gas at each tool change",
         laser + start + lines(gas, 3) + "[Tool_change]\n1=[tool] M6\n" + lines(gas, 2) + dwellEachCut},
        {"gas at the start only",
         laser + start + lines(gas, 3) + "[Tool_change]\n1=[tool] M6\n" + dwellEachCut},
        {"gas before every cut",
         laser + start + "[Tool_change]\n1=[tool] M6\n[BeforeFirstFeedMove]\n" +
             lines(gas + "G4 [dwell1]", 1),
         true},
    };
    for (const TPost& post : posts) {
        SCOPED_TRACE(post.Name);
        TMemIniFile ini(post.Name);
        ini.Parse(post.Text);
        TScriveGCode w;
        w.ReadPost(ini, post.Name, 1);
        // Each along X from a multiple of 10.
        std::vector<std::vector<TAVertice3d>> curves;
        for (size_t i = 0; i < std::size(cuts); ++i)
            curves.push_back({V(10.0 * i, 0), V(10.0 * i + 5, 0)});
        std::vector<TGCodeOperation> ops(std::size(cuts));
        for (size_t i = 0; i < ops.size(); ++i) {
            TGCodeOperation& op = ops[i];
            op.OpType = okLaserCut;
            op.Values.Title = cuts[i].Case;
            op.Values.ToolNumber = cuts[i].Tool;
            op.Values.Speed = 500;
            op.Values.Feed = 600;
            op.Values.ZRapid = ZRapid;
            op.Values.Gas = true;
            op.Values.GasValue = cuts[i].GasValue;
            op.Values.GasDelay = cuts[i].GasDelay;
            op.Values.Dwell1 = cuts[i].Dwell;
            op.Paths.push_back({curves[i], 0, 0});
        }
        ASSERT_TRUE(w.BeginProgram(ops.front()));
        const auto [written, program] = WrittenOneByOne(w, ops);
        if (!post.GasEachCut) {
            EXPECT_EQ(written[1].find("M68"), std::string::npos) << "the same gas told again:\n"
                                                                 << written[1];
        }
        const TPeerReading rs274 = ReadWithRs274(program);
        ASSERT_TRUE(rs274.Accepted) << rs274.Error << "\n" << program;
        size_t cutsRead = 0;
        for (const TGcodeMove& m : rs274.Moves) {
            if (m.Kind != K::Line || std::fabs(std::fmod(m.End[0], 10) - 5) > 1e-9)
                continue; // not the cut of an operation
            const TCut& c = cuts[static_cast<size_t>(m.End[0] / 10)];
            SCOPED_TRACE(c.Case);
            EXPECT_TRUE(m.Mist) << program;
            EXPECT_NEAR(m.Aux, c.GasValue, 1e-9) << program;
            EXPECT_NEAR(m.DwellBefore, c.Dwell + (post.GasEachCut ? c.GasDelay : 0), 1e-9) << program;
            ++cutsRead;
        }
        EXPECT_EQ(cutsRead, std::size(cuts));
    }
}

namespace {

// Arcs one after the other about one centre in one direction, as one arc: the radius form writes
// long arcs in pieces.
std::vector<TGcodeMove> JoinedArcs(const std::vector<TGcodeMove>& Moves, double Tolerance)
{
    std::vector<TGcodeMove> out;
    for (const TGcodeMove& m : Moves) {
        if (!out.empty() && m.Kind == K::Arc && out.back().Kind == K::Arc &&
            m.Direction == out.back().Direction &&
            std::fabs(m.Centre[0] - out.back().Centre[0]) <= Tolerance &&
            std::fabs(m.Centre[1] - out.back().Centre[1]) <= Tolerance) {
            out.back().End = m.End;
            out.back().Centre[2] = m.Centre[2];
            continue;
        }
        out.push_back(m);
    }
    return out;
}

} // namespace

// Arcs written in the radius form, in millimetres and in inches: full circles, helices and half
// circles are accepted by rs274 and keep their centres within the post's precision.
TEST(RadiusArcPeers, Rs274RunsTheToolpath)
{
    std::vector<TPeerOp> ops(std::begin(PeerOps), std::end(PeerOps));
    ops.push_back({"a circle and a helix",
                   okContour,
                   0,
                   0,
                   {{V(10, 0, -1), V(10, 0, -1, 1, 5, 0), V(10, 0, -3, -1, 5, 0)}}});
    ops.push_back({"a laser's circle", okLaserCut, 0, 0, {{V(3, 1, 0), V(3, 1, 0, -1, 1.5, 1)}}});
    ops.push_back({"an arc of 151 degrees",
                   okContour,
                   0,
                   0,
                   {{V(10, 0, -1),
                     V(5 + 5 * std::cos(151 * M_PI / 180), 5 * std::sin(151 * M_PI / 180), -1, 1, 5, 0)}}});
    for (const char* arcOutput : {"1", "2"})
        for (const uint8_t units : {uint8_t(1), uint8_t(0)})
            for (const TPeerOp& op : ops) {
                SCOPED_TRACE(std::string(op.Name) + ", ArcOutput " + arcOutput + (units ? ", mm" : ", inch"));
                const TWritten w = Write(
                    "ISO.pst", op,
                    [&](TMemIniFile& Ini) { Ini.WriteString("ArcDef", "ArcOutput", arcOutput); }, units);
                const TPeerReading rs274 = ReadWithRs274(w.Program, w.Centres);
                ASSERT_TRUE(rs274.Accepted) << rs274.Error << "\n" << w.Program;
                EXPECT_TRUE(SameMoves(Travelled(ToolpathMoves(op)),
                                      JoinedArcs(Travelled(rs274.Moves), w.Precision), w.Precision, false))
                    << w.Program;
            }
}

// Arcs of a radius of a step or two of the post's last digit, in millimetres and inches: their
// words, rounded, name no centre a controller accepts, and rs274 refused them ("Zero-radius arc").
// Each is cut to its end, as a line or as an arc the controller reads, within a few steps of its
// path; the half circle after it stays the arc it is.
TEST(TinyArcPeers, Rs274CutsThemToTheirEnds)
{
    struct TCase {
        const char* Name;
        TAVertice3d Arc; // from (5, 0)
        uint8_t Units;   // 1 millimetres, 0 inches
    };
    const TCase cases[] = {
        {"a circle of radius 0.0004 mm", V(5, 0, -1, 2, 5.0004, 0), 1},
        {"three quarters of a circle of radius 0.001 mm", V(5.001, 0.001, -1, 1, 5.001, 0), 1},
        {"an arc from 0.0014 to 0.001 mm off its centre", V(5.0004, -0.001, -1, 2, 5.001, 0.0002), 1},
        {"a circle of radius 0.00004 inch", V(5, 0, -1, 1, 5.00004, 0), 0},
    };
    // A move's path within a few steps of the last digit: a tiny arc and the line to its end
    // are the same cut (a circle's line goes nowhere).
    const auto tinyAsLines = [](std::vector<TGcodeMove> Moves) {
        for (TGcodeMove& m : Moves)
            if (m.Kind == K::Arc && std::fabs(m.Centre[0] - 15) > 0.01)
                m = {K::Line, m.End};
        return Moves;
    };
    for (const char* post : {"ISO.pst", "GRBL.pst"})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(post) + ", " + c.Name);
            TPeerOp op{c.Name,
                       okContour,
                       0,
                       0,
                       {{V(0, 0, -1), V(5, 0, -1), c.Arc, V(10, 0, -1), V(20, 0, -1, 1, 15, 0)}}};
            const TWritten w = Write(post, op, {}, c.Units);
            const TPeerReading rs274 = ReadWithRs274(w.Program, w.Centres);
            EXPECT_TRUE(rs274.Accepted) << rs274.Error << "\n" << w.Program;
            EXPECT_TRUE(SameMoves(Travelled(tinyAsLines(ToolpathMoves(op))),
                                  Travelled(tinyAsLines(rs274.Moves)), w.Precision, false))
                << w.Program;
        }
}

// An operation repeated on a grid: rs274 reads every copy, each the toolpath moved by its place
// on the grid.
TEST(RepetitionPeers, EveryCopyIsCut)
{
    for (const TPeerOp& op : {PeerOps[0], PeerOps[1], PeerOps[2]}) {
        SCOPED_TRACE(op.Name);
        TMemIniFile ini(ProgramFolder() + "/pst/GRBL.pst");
        ASSERT_TRUE(ini.Load());
        TScriveGCode w;
        w.ReadPost(ini, "GRBL", 1);
        TGCodeOperation g = OperationOf(op);
        g.Copies.CountX = 3;
        g.Copies.CountY = 2;
        g.Copies.DeltaX = 50;
        g.Copies.DeltaY = -40;
        const std::string program = WholeProgram(w, g);
        std::vector<TGcodeMove> expected;
        std::array<double, 3> at{0, 0, 0};
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i)
                AddToolpathMoves(Moved(op, 50 * i, -40 * j), expected, at);
        const TPeerReading rs274 = ReadWithRs274(program, TArcCentres::Relative);
        ASSERT_TRUE(rs274.Accepted) << rs274.Error << "\n" << program;
        EXPECT_TRUE(SameMoves(Travelled(expected), Travelled(rs274.Moves), 0.001, false)) << program;
    }
}

// Posts and texts from anyone's files: descriptions, tool names and file names that try to close
// their comment and write a move, or are too long for a line. rs274 reads in each program exactly
// the toolpath's moves, or the post's warnings name what is wrong with it.
TEST(HostilePeers, TextFromFilesNeverBecomesCode)
{
    struct TPost {
        const char* Name;
        std::vector<std::pair<const char*, const char*>> Keys; // [Default] keys
        const char* Warning = nullptr;                         // the post is refused with it
    };
    const TPost posts[] = {
        {"as shipped", {}},
        {"no comment delimiters", {{"StartComment", ""}, {"EndComment", ""}}},
        {"semicolon comments", {{"StartComment", ";"}, {"EndComment", ""}}},
        {"a negative MaxLinesSection", {{"MaxLinesSection", "-1"}}},
        {"unpaired brackets", {{"MaxLinesSection", "30"}}, "[Start_of_file] 30=[tool M6"},
    };
    struct TText {
        const char* Name;
        std::string Description, ToolName, FileName;
    };
    const TText texts[] = {
        {"closing and opening", "x)\nG0 Z-50 (", "T) G0 Z-50 (", "/tmp/a) G0 Z-50 (.nc"},
        {"semicolons and braces", "a;G0 Z-50\r(b}", "}G0 Z-50{;", "/tmp/b;G0 Z-50.nc"},
        {"too long for a line", std::string(300, 'd') + ")G0 Z-50", std::string(300, 't'),
         "/tmp/" + std::string(200, 'f') + ".nc"},
    };
    for (const char* file : {"ISO.pst", "GRBL.pst"})
        for (const TPost& post : posts)
            for (const TText& text : texts) {
                SCOPED_TRACE(std::string(file) + ", " + post.Name + ", " + text.Name);
                TMemIniFile ini(ProgramFolder() + "/pst/" + file);
                ASSERT_TRUE(ini.Load());
                for (const auto& [key, value] : post.Keys)
                    ini.WriteString("Default", key, value);
                if (post.Warning)
                    ini.WriteString("Start_of_file", "30", "[tool M6");
                TScriveGCode w;
                w.ReadPost(ini, file, 1);
                if (post.Warning) {
                    ASSERT_EQ(w.Warnings.size(), 1u);
                    EXPECT_NE(w.Warnings[0].find(post.Warning), std::string::npos) << w.Warnings[0];
                    continue;
                }
                const TPeerOp& peer = PeerOps[0];
                TGCodeOperation op = OperationOf(peer);
                op.Values.Description = text.Description;
                op.Values.ToolName = text.ToolName;
                // A second operation with another tool runs the tool change's comments too.
                TGCodeOperation second = op;
                second.Values.ToolNumber = 2;
                w.SetFileName(text.FileName);
                std::string program;
                ASSERT_TRUE(w.BeginProgram(op));
                w.WriteOperation(op, 0);
                w.WriteOperation(second, 1);
                w.EndProgram(op);
                for (const std::string& line : w.Output) {
                    EXPECT_LE(line.size(), MaxLineLength) << line;
                    program += line + "\n";
                }
                const TPeerReading rs274 =
                    ReadWithRs274(program, w.ArcCenter == 1 ? TArcCentres::Absolute : TArcCentres::Relative);
                ASSERT_TRUE(rs274.Accepted) << rs274.Error << "\n" << program;
                std::vector<TGcodeMove> expected;
                std::array<double, 3> at{0, 0, 0};
                AddToolpathMoves(peer, expected, at);
                AddToolpathMoves(peer, expected, at);
                EXPECT_TRUE(SameMoves(Travelled(expected), Travelled(rs274.Moves), 0.001, false)) << program;
            }
}

// Values no controller reads are refused with the operation's name: a coordinate of more than 9
// digits before the point (a crafted file can carry 1e300), and block numbers past the largest a
// controller reads start again (this runs under the undefined-behaviour sanitizer).
TEST(HostilePeers, ValuesAControllerCannotRead)
{
    struct TCase {
        const char* Name;
        std::vector<TAVertice3d> Curve;
        bool Refused;
    };
    const TCase cases[] = {
        {"1e300", {V(0, 0, -1), V(1e300, 0, -1)}, true},
        {"ten digits", {V(0, 0, -1), V(0, 1234567890, -1)}, true},
        {"ten digits once rounded", {V(0, 0, -1), V(999999999.9996, 0, -1)}, true},
        {"a centre of ten digits", {V(0, 0, -1), V(1, 0, -1, 1, -2e9, 0)}, true},
        {"nine digits", {V(0, 0, -1), V(-999999999.9994, 0, -1)}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemIniFile ini(ProgramFolder() + "/pst/ISO.pst");
        ASSERT_TRUE(ini.Load());
        ini.WriteString("Block Numbering", "OutputSeq", "1");
        ini.WriteString("Block Numbering", "SeqStart", "2147483000");
        ini.WriteString("Block Numbering", "SeqInc", "1000");
        TScriveGCode w;
        w.ReadPost(ini, "ISO", 1);
        const TPeerOp peer{"Contour 9", okContour, 0, 0, {c.Curve}};
        const TGCodeOperation op = OperationOf(peer);
        if (c.Refused) {
            try {
                WholeProgram(w, op);
                ADD_FAILURE() << "written";
            } catch (const EGCodeError& e) {
                EXPECT_NE(std::string(e.what()).find("\"Contour 9\""), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("9 digits"), std::string::npos) << e.what();
            }
            continue;
        }
        const std::string program = WholeProgram(w, op);
        const TPeerReading rs274 = ReadWithRs274(program, TArcCentres::Absolute);
        ASSERT_TRUE(rs274.Accepted) << rs274.Error << "\n" << program;
        // Every line numbered, between 0 and the largest 32-bit number, starting again past it.
        int restarts = 0;
        for (size_t at = program.find('N'); at != std::string::npos; at = program.find("\nN", at + 1)) {
            const size_t digits = program[at] == 'N' ? at + 1 : at + 2;
            const long long n = std::stoll(program.substr(digits, 10));
            EXPECT_GE(n, 0);
            EXPECT_LE(n, 2147483647LL);
            restarts += n == 2147483000LL ? 1 : 0;
        }
        EXPECT_GE(restarts, 2) << program;
    }
}

namespace {

// A serial client that sends a line and waits for its answer.
class TLineClient {
public:
    explicit TLineClient(const std::string& Path) : Fd(::open(Path.c_str(), O_RDWR | O_NOCTTY))
    {
        termios raw{};
        ::tcgetattr(Fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(Fd, TCSANOW, &raw);
    }
    ~TLineClient() { ::close(Fd); }
    TLineClient(const TLineClient&) = delete;
    TLineClient& operator=(const TLineClient&) = delete;

    // The next line that arrives, or empty after three seconds of silence.
    std::string Next()
    {
        for (;;) {
            const size_t eol = Got.find('\n');
            if (eol != std::string::npos) {
                std::string line = Got.substr(0, eol);
                Got.erase(0, eol + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!line.empty())
                    return line;
                continue;
            }
            pollfd p{Fd, POLLIN, 0};
            char buf[256];
            if (::poll(&p, 1, 3000) <= 0)
                return {};
            const ssize_t n = ::read(Fd, buf, sizeof buf);
            if (n <= 0)
                return {};
            Got.append(buf, static_cast<size_t>(n));
        }
    }
    std::string Send(const std::string& Line)
    {
        const std::string bytes = Line + "\n";
        if (::write(Fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            return "write failed";
        for (std::string a = Next();; a = Next())
            if (a.empty() || a == "ok" || a.rfind("error:", 0) == 0)
                return a;
    }

private:
    int Fd;
    std::string Got;
};

} // namespace

// The GRBL post's programs stream to a GRBL controller without one refused line.
TEST(GrblPost, StreamsWithoutAnError)
{
    TFakeGrbl grbl;
    TLineClient port(grbl.PortName());
    for (std::string line = port.Next(); line.rfind("Grbl ", 0) != 0; line = port.Next())
        ASSERT_FALSE(line.empty()) << "no greeting";
    for (const TPeerOp& op : PeerOps) {
        SCOPED_TRACE(op.Name);
        const TWritten w = Write("GRBL.pst", op);
        size_t start = 0;
        for (size_t eol = w.Program.find('\n'); eol != std::string::npos; eol = w.Program.find('\n', start)) {
            const std::string line = w.Program.substr(start, eol - start);
            start = eol + 1;
            EXPECT_EQ(port.Send(line), "ok") << line;
        }
    }
    EXPECT_EQ(grbl.LostBytes(), 0u);
}

// Rotary turns and lathe passes, which the mill posts' table above does not hold: rs274 reads the
// turn's distance from the axis, and the lathe's X and Z (the drawing's Y and X) and arcs in the
// XZ plane.
TEST(LatheAndRotaryPeers, Rs274RunsTheToolpath)
{
    struct TCase {
        const char* Name;
        const char* Post;
        uint8_t Type;
        std::vector<TAVertice3d> Curve;
        std::vector<TGcodeMove> Expected;
    };
    TAVertice3d rapid = V(5, 20);
    rapid.Tag = 100;
    const char* lathePost =
        "[Default]\nMachineType=Lathe\n[Start_of_file]\n1=G18 G21 G90 G90.1\n[End_of_file]\n1=M2\n";
    const TCase cases[] = {
        {"rotary",
         "[Rotary Axis]\nPref=A\n[End_of_file]\n1=M2\n",
         okRotary,
         {V(0, 10), V(-10, 0)},
         {{K::Rapid, {10, 0, 0}, {}, 0, 0, -90}, {K::Rapid, {10, 0, 0}, {}, 0, 0, -180}}},
        {"lathe",
         lathePost,
         okLatheFinish,
         {rapid, V(0, 10), V(-5, 10), V(-10, 15, 0, -1, -10, 10)},
         {{K::Rapid, {20, 0, 5}, {}, 0, 0, 0},
          {K::Line, {10, 0, 0}, {}, 0, 0, 0},
          {K::Line, {10, 0, -5}, {}, 0, 0, 0},
          {K::Arc, {15, 0, -10}, {10, 0, -10}, -1, 0, 0}}},
        // Three quarters of a circle of radius 0.001 mm, a step of the last digit: its rounded
        // words name no centre rs274 accepts, and it is cut as the line to its end.
        {"lathe, a tiny arc",
         lathePost,
         okLatheFinish,
         {rapid, V(0, 10), V(-5, 10), V(-4.999, 10.001, 0, 1, -4.999, 10), V(-10, 10.001)},
         {{K::Rapid, {20, 0, 5}, {}, 0, 0, 0},
          {K::Line, {10, 0, 0}, {}, 0, 0, 0},
          {K::Line, {10, 0, -5}, {}, 0, 0, 0},
          {K::Line, {10.001, 0, -4.999}, {}, 0, 0, 0},
          {K::Line, {10.001, 0, -10}, {}, 0, 0, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TScriveGCode w;
        TMemIniFile ini;
        ini.Parse(c.Post);
        w.ReadPost(ini, c.Name, 1);
        TGCodeOperation op;
        op.OpType = c.Type;
        op.Values.Title = c.Name;
        op.Values.Feed = 100;
        op.Paths.push_back({c.Curve, 0, 0});
        const std::string program = WholeProgram(w, op);
        const TPeerReading rs274 = ReadWithRs274(program);
        ASSERT_TRUE(rs274.Accepted) << rs274.Error << "\n" << program;
        EXPECT_TRUE(SameMoves(c.Expected, rs274.Moves, 0.001, false)) << program;
        for (size_t i = 0; i < c.Expected.size() && i < rs274.Moves.size(); ++i)
            EXPECT_NEAR(rs274.Moves[i].A, c.Expected[i].A, 0.001) << program;
    }
}

// A laser engraving, written with a laser post, read back by rs274: the laser moves to each line's
// start and follows the line, its power in the S words.
TEST(LaserEngravingPeers, Rs274RunsTheToolpath)
{
    TScriveGCode w;
    TMemIniFile ini;
    ini.Parse("[Default]\nDialect=LASER\n[Start_of_file]\n1=G21 G90\n[BeforeLaserRapidMove]\n1=M3 S0\n"
              "[LaserEngRapidMove]\n1=[gcode][x][y]\n[LaserEngFeedMove]\n1=[gcode][x][y][feed][laser_power]\n"
              "[End_of_file]\n1=M5\n2=M2\n");
    w.ReadPost(ini, "laser", 1);
    const auto dot = [](double X, double Y, int32_t Power) {
        TAVertice3d v = V(X, Y);
        v.Tag = Power;
        return v;
    };
    TGCodeOperation op;
    op.OpType = okLaserEngrave;
    op.Values.Title = "engraving";
    op.Values.Feed = 1200;
    const std::vector<TAVertice3d> first = {dot(1, 1, 10), dot(6, 1, 200), dot(6, 4, 255)};
    const std::vector<TAVertice3d> second = {dot(2, 5, 0), dot(8, 5, 80)};
    op.Paths.push_back({first, 0, 78});
    op.Paths.push_back({second, 0, 78});
    const std::string program = WholeProgram(w, op);
    const TPeerReading rs274 = ReadWithRs274(program);
    ASSERT_TRUE(rs274.Accepted) << rs274.Error << "\n" << program;
    const std::vector<TGcodeMove> expected = {{K::Rapid, {1, 1, 0}, {}, 0, 0, 0},
                                              {K::Line, {6, 1, 0}, {}, 0, 0, 0},
                                              {K::Line, {6, 4, 0}, {}, 0, 0, 0},
                                              {K::Rapid, {2, 5, 0}, {}, 0, 0, 0},
                                              {K::Line, {8, 5, 0}, {}, 0, 0, 0}};
    EXPECT_TRUE(SameMoves(Travelled(expected), Travelled(rs274.Moves), 0.001, false)) << program;
}

namespace {

std::vector<uint8_t> FixtureBytes(const std::string& Name)
{
    std::ifstream f(std::string(RASTREL_TEST_DATA) + "/cnc/" + Name, std::ios::binary);
    EXPECT_TRUE(f.good()) << Name;
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A written program as the peers read it: lines ending in LF.
std::string ProgramText(const std::string& File)
{
    std::ifstream f(File, std::ios::binary);
    std::string text;
    for (char c : std::string(std::istreambuf_iterator<char>(f), {}))
        if (c != '\r')
            text += c;
    return text;
}

// A drawing's operation as the model of the moves above reads it.
TPeerOp PeerOpOf(const TOpManagerField& Op)
{
    const TParametriOperazione& p = *Op.Params;
    TPeerOp out{"fixture", Op.OpType, Op.Curves.empty() ? 0 : Op.Curves.front()->Code, p.IncPassZ, {}};
    for (const auto& c : Op.Curves)
        if (!c->Vertices.empty())
            out.Curves.push_back(c->Vertices);
    out.Rapid = p.ZRapid;
    out.RetractOn = p.RetractOn;
    out.Retract = p.ZRetract;
    out.TopStock = p.TopStock;
    return out;
}

} // namespace

// The drawing files' operations, written by the program's writer with GRBL.pst: rs274 and a GRBL
// controller accept each program, and its moves are the operations' toolpaths. The operations of
// a file of one family go into one program; a file that mixes families is written an operation
// at a time.
TEST(FixturePrograms, GrblPostRunsTheToolpath)
{
    const TEnglishTexts texts;
    TFakeMainWindow window;
    const TInstalledServices installed{&window};
    TOpGCodeWriter writer;
    const TInstalledWriter installedWriter{&writer};
    TMemIniFile ini(ProgramFolder() + "/pst/GRBL.pst");
    ASSERT_TRUE(ini.Load());
    writer.Writer.ReadPost(ini, "GRBL", 1);
    const TTempFolder dir;
    writer.Writer.SetFileName(dir.Path() + "/part.nc");

    TFakeGrbl grbl;
    TLineClient port(grbl.PortName());
    for (std::string line = port.Next(); line.rfind("Grbl ", 0) != 0; line = port.Next())
        ASSERT_FALSE(line.empty()) << "no greeting";

    int programs = 0;
    for (const char* file : {"ops-qv36.pnc", "ops-qv004.pnc", "ops-qv003.pnc"}) {
        SCOPED_TRACE(file);
        const std::vector<uint8_t> bytes = FixtureBytes(file);
        TStreamReader r(bytes);
        r.Seek(21); // the operations block after the empty drawing
        TOpManager manager;
        manager.LoadFromStream(r, std::string(bytes.begin(), bytes.begin() + 6), false);
        std::vector<std::vector<TOpManagerField*>> programOps;
        for (const auto& op : manager.Operations) {
            if (op->Disabled)
                continue;
            if (programOps.empty() || !manager.SameFamily())
                programOps.emplace_back();
            programOps.back().push_back(op.get());
        }
        ASSERT_FALSE(programOps.empty());
        for (const auto& ops : programOps) {
            std::vector<TGcodeMove> expected;
            std::array<double, 3> at{0, 0, 0};
            for (const TOpManagerField* op : ops) {
                // A repeated operation is cut at every place of its grid.
                const TParametriOperazione& p = *op->Params;
                const bool grid = p.Enabled && (op->OpType == otContour || op->OpType == otPocket ||
                                                op->OpType == otLaserCut || op->OpType == otLaserPocket);
                for (int j = 0; j < (grid ? p.CountY : 1); ++j)
                    for (int i = 0; i < (grid ? p.CountX : 1); ++i)
                        AddToolpathMoves(Moved(PeerOpOf(*op), i * p.DeltaX, j * p.DeltaY), expected, at);
            }
            bool written = false;
            TUserReports reports;
            if (manager.SameFamily()) {
                written = manager.WriteAllGCode(false, reports);
            } else {
                CurrentOp = ops.front();
                written = manager.WriteCurrentGCode(false, reports);
                CurrentOp = nullptr;
            }
            ASSERT_TRUE(written) << (reports.empty() ? std::string() : reports.back().Text);
            ++programs;
            const std::string program = ProgramText(writer.OutputFileName());
            const TPeerReading rs274 = ReadWithRs274(program, TArcCentres::Relative);
            ASSERT_TRUE(rs274.Accepted) << rs274.Error << "\n" << program;
            EXPECT_TRUE(SameMoves(Travelled(expected), Travelled(rs274.Moves), 0.001, false)) << program;
            size_t start = 0;
            for (size_t eol = program.find('\n'); eol != std::string::npos; eol = program.find('\n', start)) {
                const std::string line = program.substr(start, eol - start);
                start = eol + 1;
                EXPECT_EQ(port.Send(line), "ok") << line;
            }
        }
    }
    EXPECT_EQ(programs, 4); // the contour and the laser cut of the first file, one of each other
    EXPECT_EQ(grbl.LostBytes(), 0u);
}

// The NC-text simulation: lines of G-code played through the reader into the simulator, the
// arc centres it makes of them, and the limits and end point of whole programs against rs274's.
#include "SimTestSupport.h"

#include "GcodePeers.h"
#include "IniFile.h"
#include "QVFormat.h"
#include "QVLanguage.h"
#include "QVStream.h"
#include "UnitGCode.h"
#include "UnitGCodeOutput.h"
#include "UnitLeggeGCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

namespace {

using namespace simtest;

class TFakeEditor : public TNcTextSource {
public:
    explicit TFakeEditor(std::vector<std::string> L) : Lines(std::move(L)) {}
    int32_t LineCount() const override { return int32_t(Lines.size()); }
    std::string Line(int32_t Index) const override { return Lines[size_t(Index)]; }
    int32_t CaretLine() const override { return Caret; }
    void SelectLine(int32_t Index) override { Selected = Index; }
    void ScrollDown(int32_t N) override { Scrolled.push_back(N); }
    void ToTop() override { Caret = 0; }
    void PlayEnded() override { ++Ends; }
    void ShowCurrentZ(const std::string& Text) override { Zs.push_back(Text); }

    std::vector<std::string> Lines;
    int32_t Caret = 0;
    int32_t Selected = -1;
    std::vector<int32_t> Scrolled;
    std::vector<std::string> Zs;
    int Ends = 0;
};

struct TTextRig : TSimRig {
    TTextRig() { EXPECT_TRUE(Sim.StartTextSim(Reader)); }
    TLeggeGCode Reader;
};

std::vector<std::string> Numbered(int N)
{
    std::vector<std::string> lines;
    for (int i = 0; i < N; ++i)
        lines.push_back("G1 X" + std::to_string(i) + " Y0 Z-1 F100");
    return lines;
}

} // namespace

TEST(TextSim, PlayScrollsEveryFifteenLines)
{
    TTextRig rig;
    TFakeEditor editor(Numbered(40));
    rig.Sim.PlayText(editor);
    EXPECT_EQ(editor.Scrolled, (std::vector<int32_t>{15, 15}));
    EXPECT_EQ(editor.Ends, 1);
    EXPECT_EQ(rig.Sim.LineIndex, 0); // the next play starts at the top
    EXPECT_TRUE(rig.Sim.LimitsValid);
    EXPECT_FLOAT_EQ(rig.Sim.MaxX, 39);
}

// A play stopped during the event pump goes on where it stopped.
TEST(TextSim, StoppedPlayResumes)
{
    TTextRig rig;
    TFakeEditor editor(Numbered(20));
    rig.OnPump = [&] {
        if (rig.Sim.LineIndex == 12)
            rig.Sim.Stop();
    };
    rig.Sim.PlayText(editor);
    EXPECT_EQ(rig.Sim.LineIndex, 12);
    EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.X, 11);
    rig.OnPump = nullptr;
    rig.Sim.PlayText(editor);
    EXPECT_EQ(rig.Sim.LineIndex, 0);
    EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.X, 19);
}

// Closing the editor during a play: the end waits for the loop, which then ends the simulation.
TEST(TextSim, EndDuringAPlayWaitsForTheLoop)
{
    TTextRig rig;
    TFakeEditor editor(Numbered(20));
    rig.Sim.SetSpeed(1);
    rig.OnPump = [&] {
        rig.Sim.EndTextSim();
        EXPECT_TRUE(rig.Sim.Active);
    };
    rig.Sim.PlayText(editor);
    EXPECT_FALSE(rig.Sim.Active);
    EXPECT_FALSE(rig.Sim.TextMode);
    EXPECT_EQ(editor.Ends, 1);
}

TEST(TextSim, StepExecutesTheCaretLine)
{
    TTextRig rig;
    TFakeEditor editor({"G0 X1 Y1", "G1 X4 Y5 Z-1", "G1 X9"});
    editor.Caret = 1;
    rig.Sim.StepText(editor);
    EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.X, 4);
    EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.Z, -1);
    EXPECT_EQ(editor.Selected, 2);
    EXPECT_EQ(editor.Zs, (std::vector<std::string>{FormatCoord(-1)}));
}

// Arc centres from the reader: radii of both signs, a sweep over half a turn, the centre modes.
TEST(TextSim, ArcCentres)
{
    const struct {
        const char* Name;
        int32_t ArcCenter;
        TPostDialect Dialect;
        TVector3D Start;
        const char* Line;
        double CX, CY;
        int32_t Kind;
    } cases[] = {
        {"cw R5 on a diameter", 1, pdISO, {0, 0, 0}, "G2 X10 Y0 R5", 5, 0, -1},
        {"cw R-5 on a diameter", 1, pdISO, {0, 0, 0}, "G2 X10 Y0 R-5", 5, 0, -1},
        {"cw R positive, short way", 1, pdISO, {0, 0, 0}, "G2 X10 Y0 R10", 5, -8.660254, -1},
        {"cw R negative, long way", 1, pdISO, {0, 0, 0}, "G2 X10 Y0 R-10", 5, 8.660254, -1},
        {"ccw R positive, short way", 1, pdISO, {0, 0, 0}, "G3 X10 Y0 R10", 5, 8.660254, 1},
        {"ccw R negative, long way", 1, pdISO, {0, 0, 0}, "G3 X10 Y0 R-10", 5, -8.660254, 1},
        {"radius too small: centre on the chord", 1, pdISO, {0, 0, 0}, "G2 X1 Y1 R0.1", 0.5, 0.5, -1},
        {"absolute centre", 1, pdISO, {2, 1, 0}, "G3 X6 Y1 I4 J1", 4, 1, 1},
        {"centre from the start", 2, pdISO, {2, 1, 0}, "G3 X6 Y1 I2 J0", 4, 1, 1},
        {"start from the centre", 3, pdISO, {2, 1, 0}, "G3 X6 Y1 I-2 J0", 4, 1, 1},
        {"mode 4 is not read back", 4, pdISO, {2, 1, 0}, "G3 X6 Y1 I2 J0", 0, 0, 1},
        // Ends apart, but one point in single precision: no centre, a line vertex.
        {"chord lost in floats", 1, pdISO, {0, 0, 0}, "G2 X0.0000000000000000000000001 Y0 R5", 1e-25, 0, 0},
        // Lathe: X is a diameter along the drawing's Y, Z along its X; I and K from the start.
        {"lathe centre from the start", 2, pdLathe, {10, 5, 0}, "G3 X10 Z20 I0 K5", 15, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTextRig rig;
        rig.Reader.ArcCenter = c.ArcCenter;
        rig.Reader.Dialect = c.Dialect;
        rig.Reader.DiameterMode = c.Dialect == pdLathe;
        rig.Sim.LatheMode = c.Dialect == pdLathe;
        rig.Sim.ToolPos.Point = c.Start;
        ASSERT_TRUE(rig.Reader.ParseLine(c.Line));
        const TAVertice3d v = rig.Sim.ArcFromReader(rig.Reader, rig.Reader.Motion);
        EXPECT_NEAR(v.Centre.X, c.CX, 1e-4);
        EXPECT_NEAR(v.Centre.Y, c.CY, 1e-4);
        EXPECT_EQ(v.Kind, c.Kind);
    }
}

// Equal ends with a radius have no centre: the move is made straight, nothing turns into NaN.
TEST(TextSim, EqualEndsWithRadius)
{
    TTextRig rig;
    TFakeEditor editor({"G0 X3 Y4", "G2 X3 Y4 R5", "G3 X3 Y4 Z-2 R-1"});
    rig.Sim.PlayText(editor);
    EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.X, 3);
    EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.Z, -2);
    for (const TLineStrip* s : rig.Strips(*rig.Sim.TextOp))
        for (const TVector3f& p : s->Nodes())
            ASSERT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z));
    EXPECT_FLOAT_EQ(rig.Sim.MaxX, 3);
    EXPECT_FLOAT_EQ(rig.Sim.MinZ, -2);
}

// Lines that give no axis word move nothing: a feed or a centre alone while an arc is modal
// would otherwise run a whole circle about the last centre; a chord that vanishes in single
// precision makes a straight move, not a NaN centre.
TEST(TextSim, OnlyAxisWordsMove)
{
    const struct {
        const char* Name;
        std::vector<std::string> Lines;
        double EndX;
        float MinY, MaxY;
    } cases[] = {
        {"feed alone after an arc", {"G2 X10 Y0 I5 J0", "F100"}, 10, 0, 5},
        {"centre alone after an arc", {"G2 X10 Y0 I5 J0", "I5 J0", "G3 I15 J0"}, 10, 0, 5},
        {"chord lost in floats", {"G1 X0 Y0 Z0", "G2 X0.0000000000000000000000001 Y0 R5"}, 1e-25, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTextRig rig;
        TFakeEditor editor(c.Lines);
        rig.Sim.PlayText(editor);
        EXPECT_FLOAT_EQ(float(rig.Sim.ToolPos.Point.X), float(c.EndX));
        EXPECT_FLOAT_EQ(rig.Sim.MinY, c.MinY);
        EXPECT_FLOAT_EQ(rig.Sim.MaxY, c.MaxY);
        for (const TLineStrip* s : rig.Strips(*rig.Sim.TextOp))
            for (const TVector3f& p : s->Nodes())
                ASSERT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(p.Z));
    }
}

// A tool diameter comment changes the holes' circles from that line on, also when the line
// moves as well.
TEST(TextSim, DiameterCommentSizesTheHoles)
{
    TTextRig rig;
    TFakeEditor editor({"G0 X0 Y0 (TLDIA=6)", "G81 X10 Y0 Z-3 R2", "(TLDIA=2)", "G81 X20 Y0 Z-3 R2"});
    rig.Sim.PlayText(editor);
    EXPECT_DOUBLE_EQ(rig.Sim.TextOp->Params->Tool->Diameter, 2);
    std::vector<double> radii;
    for (const TLineStrip* s : rig.Strips(*rig.Sim.TextOp))
        if (s->LineWidth() == 2 && s->NodeCount() > 8) {
            float minX = 1e9f, maxX = -1e9f;
            for (const TVector3f& p : s->Nodes()) {
                minX = std::min(minX, p.X);
                maxX = std::max(maxX, p.X);
            }
            radii.push_back((maxX - minX) / 2);
        }
    ASSERT_EQ(radii.size(), 2u);
    EXPECT_NEAR(radii[0], 3, 1e-3);
    EXPECT_NEAR(radii[1], 1, 1e-3);
    // The first line moved too: to X0 Y0 at the rapid height the diameter set.
    EXPECT_FLOAT_EQ(rig.Sim.MaxZ, 5);
}

TEST(TextSim, LatheProgramUsesLatheMoves)
{
    TSimRig rig;
    TLeggeGCode reader;
    reader.Dialect = pdLathe;
    reader.DiameterMode = true;
    reader.ArcCenter = 2;
    ASSERT_TRUE(rig.Sim.StartTextSim(reader));
    EXPECT_TRUE(rig.Sim.LatheMode);
    TFakeEditor editor({"G0 X40 Z10", "G1 X20 Z-5", "G3 X20 Z-15 I0 K-5"});
    rig.Sim.PlayText(editor);
    EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.X, -15);
    EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.Y, 10);
    EXPECT_FLOAT_EQ(rig.Sim.MaxY, 20);
    for (const TLineStrip* s : rig.Strips(*rig.Sim.TextOp))
        for (const TVector3f& p : s->Nodes())
            EXPECT_EQ(p.Z, 0);
    rig.Sim.EndTextSim();
    EXPECT_FALSE(rig.Sim.Active);
}

TEST(TextSim, RefusedWhileASimulationIsActive)
{
    TSimRig rig;
    auto op = MakeOp(1, {{V(0, 0, -1)}});
    ASSERT_TRUE(rig.Sim.SetOperation(*op));
    TLeggeGCode reader;
    EXPECT_FALSE(rig.Sim.StartTextSim(reader));
    rig.Sim.Finish();
    EXPECT_TRUE(rig.Sim.StartTextSim(reader));
    EXPECT_FALSE(rig.Sim.SetOperation(*op));
}

namespace {

// Programs of the G-code writer, as the machining tests write them. Rotary programs are left out:
// the reader has no A axis, so it cannot replay their turns.
struct TProgram {
    const char* Name;
    uint8_t Type;
    int32_t Code;
    std::vector<std::vector<TAVertice3d>> Curves;
    double IncPassZ = 0;
};

const TProgram Programs[] = {
    {"contour",
     1,
     0,
     {{V(0, 0, -1), V(10, 0, -1), V(20, 10, -1, 1, 10, 10), V(10, 20, -1, -1, 10, 10), V(0, 0, -1)},
      {V(30, 0, -2), V(40, 0, -2), V(30, 0, -2, 1, 35, 0)}}},
    {"pocket", 2, 0, {{V(0, 0, -1), V(5, 0, -1), V(5, 5, -1)}, {V(5, 5, -2), V(0, 0, -2)}}},
    {"drilling", 3, 81, {{V(5, 5, -4), V(15, 5, -6)}}},
    {"peck drilling", 3, 82, {{V(5, 5, -10), V(15, 5, -7)}}, 3},
    {"laser cut", 9, 0, {{V(1, 1, 0), V(6, 1, 0), V(1, 1, 0, 1, 3.5, 1)}}},
};

TMemIniFile ShippedPost(const std::string& Post)
{
    TMemIniFile ini(ProgramFolder() + "/pst/" + Post);
    EXPECT_TRUE(ini.Load()) << Post;
    return ini;
}

TMemIniFile PostText(const std::string& Text)
{
    TMemIniFile ini;
    ini.Parse(Text);
    return ini;
}

// The program of Op, its lines ending as the writer saves them.
std::string ProgramText(TScriveGCode& W, const TGCodeOperation& Op)
{
    W.SetFileName("/tmp/part.nc");
    EXPECT_TRUE(W.BeginProgram(Op));
    W.WriteOperation(Op, 0);
    W.EndProgram(Op);
    std::string text;
    for (const std::string& line : W.Output)
        text += line + "\r\n";
    return text;
}

std::string Write(const TMemIniFile& Post, const TProgram& P)
{
    TScriveGCode w;
    w.ReadPost(Post, "post", 1);
    TGCodeOperation op;
    op.OpType = P.Type;
    op.Values.Title = P.Name;
    op.Values.ToolNumber = 1;
    op.Values.Speed = 12000;
    op.Values.Spindle = 1;
    op.Values.Feed = 600;
    op.Values.PlungeFeed = 200;
    op.Values.ZRapid = 2;
    op.Values.IncPassZ = P.IncPassZ;
    for (const auto& c : P.Curves)
        op.Paths.push_back({c, 0, P.Code});
    return ProgramText(w, op);
}

// The box of the moves rs274 makes: their ends, and the points where arcs cross the axes
// through their centres.
struct TBox {
    double Min[3] = {1e300, 1e300, 1e300}, Max[3] = {-1e300, -1e300, -1e300};
    void Add(double X, double Y, double Z)
    {
        const double p[3] = {X, Y, Z};
        for (int i = 0; i < 3; ++i) {
            Min[i] = std::min(Min[i], p[i]);
            Max[i] = std::max(Max[i], p[i]);
        }
    }
};

TBox MovesBox(const std::vector<TGcodeMove>& Moves)
{
    TBox box;
    std::array<double, 3> at{0, 0, 0};
    for (const TGcodeMove& m : Moves) {
        if (m.Kind == TGcodeMove::TKind::Arc) {
            const double cx = m.Centre[0], cy = m.Centre[1];
            const double r = std::hypot(at[0] - cx, at[1] - cy);
            double a0 = std::atan2(at[1] - cy, at[0] - cx), a1 = std::atan2(m.End[1] - cy, m.End[0] - cx);
            if (m.Direction < 0)
                std::swap(a0, a1);
            while (a1 <= a0 + 1e-12)
                a1 += 2 * std::numbers::pi;
            for (int k = -4; k <= 8; ++k) {
                const double a = k * std::numbers::pi / 2;
                if (a > a0 && a < a1)
                    box.Add(cx + r * std::cos(a), cy + r * std::sin(a), m.End[2]);
            }
        }
        box.Add(m.End[0], m.End[1], m.End[2]);
        at = m.End;
    }
    return box;
}

// Text, simulated with the post Post, spans the same box as the moves rs274 makes of it and ends
// where rs274 leaves the tool. A lathe program is compared in the drawing's plane: the lathe's Z
// along the drawing's X, its X along the drawing's Y.
void ExpectSimulationAsRs274(const TMemIniFile& Post, const std::string& Text)
{
    TLeggeGCode reader;
    reader.ReadPost(Post, "post", 1);
    TPeerReading rs274 =
        ReadWithRs274(Text, reader.ArcCenter == 1 ? TArcCentres::Absolute : TArcCentres::Relative);
    ASSERT_TRUE(rs274.Accepted) << rs274.Error << "\n" << Text;
    ASSERT_FALSE(rs274.Moves.empty());
    if (reader.Dialect == pdLathe)
        for (TGcodeMove& m : rs274.Moves) {
            m.End = {m.End[2], m.End[0], m.End[1]};
            m.Centre = {m.Centre[2], m.Centre[0], m.Centre[1]};
        }

    TSimRig rig;
    ASSERT_TRUE(rig.Sim.StartTextSim(reader));
    std::vector<std::string> lines;
    std::istringstream in(Text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    TFakeEditor editor(lines);
    rig.Sim.PlayText(editor);

    const TBox box = MovesBox(rs274.Moves);
    const double tol = 2e-3;
    EXPECT_NEAR(rig.Sim.MinX, box.Min[0], tol) << Text;
    EXPECT_NEAR(rig.Sim.MaxX, box.Max[0], tol);
    EXPECT_NEAR(rig.Sim.MinY, box.Min[1], tol);
    EXPECT_NEAR(rig.Sim.MaxY, box.Max[1], tol);
    EXPECT_NEAR(rig.Sim.MinZ, box.Min[2], tol);
    EXPECT_NEAR(rig.Sim.MaxZ, box.Max[2], tol);
    const auto& end = rs274.Moves.back().End;
    EXPECT_NEAR(rig.Sim.ToolPos.Point.X, end[0], tol);
    EXPECT_NEAR(rig.Sim.ToolPos.Point.Y, end[1], tol);
    EXPECT_NEAR(rig.Sim.ToolPos.Point.Z, end[2], tol);
}

class TextSimPeers : public testing::TestWithParam<std::tuple<const char*, TProgram>> {};

} // namespace

// The program of each milling and laser-cut type, written with each shipped post.
TEST_P(TextSimPeers, LimitsAndEndAsRs274)
{
    const auto& [post, program] = GetParam();
    const TMemIniFile ini = ShippedPost(post);
    ExpectSimulationAsRs274(ini, Write(ini, program));
}

INSTANTIATE_TEST_SUITE_P(Posts, TextSimPeers,
                         testing::Combine(testing::Values("ISO.pst", "GRBL.pst"),
                                          testing::ValuesIn(Programs)),
                         [](const testing::TestParamInfo<std::tuple<const char*, TProgram>>& I) {
                             std::string n =
                                 std::string(std::get<0>(I.param)) + "_" + std::get<1>(I.param).Name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

// The types that need a post of their own: a laser engraving with a laser post, a lathe finish
// with a lathe post (radii, arcs in the XZ plane).
TEST(TextSimPeersOwnPosts, LimitsAndEndAsRs274)
{
    TAVertice3d latheRapid = V(5, 20, 0);
    latheRapid.Tag = 100;
    const auto power = [](TAVertice3d Vertex, int32_t Power) {
        Vertex.Tag = Power;
        return Vertex;
    };
    const struct {
        const char* Post;
        TProgram Program;
    } cases[] = {
        {"[Default]\nDialect=LASER\n[Start_of_file]\n1=G21 G90\n[BeforeLaserRapidMove]\n1=M3 S0\n"
         "[LaserEngRapidMove]\n1=[gcode][x][y]\n[LaserEngFeedMove]\n1=[gcode][x][y][feed][laser_power]\n"
         "[End_of_file]\n1=M5\n2=M2\n",
         {"laser engraving",
          8,
          78,
          {{power(V(1, 1, 0), 10), power(V(6, 1, 0), 200), power(V(6, 4, 0), 255)},
           {power(V(2, 5, 0), 0), power(V(8, 5, 0), 80)}}}},
        {"[Default]\nMachineType=Lathe\n[Start_of_file]\n1=G18 G21 G90 G90.1\n[End_of_file]\n1=M2\n",
         {"lathe finish", 7, 0, {{latheRapid, V(0, 10, 0), V(-5, 10, 0), V(-10, 15, 0, -1, -10, 10)}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Program.Name);
        const TMemIniFile ini = PostText(c.Post);
        ExpectSimulationAsRs274(ini, Write(ini, c.Program));
    }
}

// The fixture drawings' operations, each written as the program does with GRBL.pst.
TEST(TextSimPeersOwnPosts, FixtureProgramsAsRs274)
{
    const TMemIniFile ini = ShippedPost("GRBL.pst");
    int programs = 0;
    for (const char* file : {"ops-qv36.pnc", "ops-qv004.pnc", "ops-qv003.pnc"}) {
        SCOPED_TRACE(file);
        std::ifstream f(std::string(RASTREL_TEST_DATA) + "/cnc/" + file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        ASSERT_GT(bytes.size(), 21u);
        TStreamReader r(bytes);
        r.Seek(21); // the operations block after the empty drawing
        TOpManager manager;
        manager.LoadFromStream(r, std::string(bytes.begin(), bytes.begin() + 6), false);
        for (const auto& op : manager.Operations) {
            if (op->Disabled)
                continue;
            SCOPED_TRACE(OperationTitle(*op));
            TScriveGCode w;
            w.ReadPost(ini, "GRBL", 1);
            ExpectSimulationAsRs274(ini, ProgramText(w, GCodeOperationOf(*op)));
            ++programs;
        }
    }
    EXPECT_EQ(programs, 4);
}

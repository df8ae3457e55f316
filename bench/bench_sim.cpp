// The toolpath simulator at its fastest level, each beside a reference measured in the same run:
// - NC-text simulation of a 1,000,000-line program, beside splitting the same text into lines
//   (the least any reader of the file does); "sim_over_split" is the ratio (goal: 3 or less);
// - ShowPath of a 1,000,000-vertex operation, beside reading its program's lines with the G-code
//   reader; "showpath_over_parse" (goal: 3 or less);
// - PlaySolid of 100,000 moves on a level-10 grid, beside one pass of a flat tool's arithmetic over
//   the same cells; "solid_over_pass";
// - the arrays of a 500 x 500 grid, which the view uploads after every change of the cells.
// Nothing is drawn: the scene is the recording one, so this is the simulator's own cost.
#include "SimRecordingScene.h"
#include "UnitLeggeGCode.h"
#include "UnitNcVisu.h"
#include "UnitOpManager.h"
#include "UnitSimulatore.h"
#include "UnitUtensili.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point Since)
{
    return std::chrono::duration<double>(Clock::now() - Since).count();
}

void Append(std::string& S, double V)
{
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::fixed, 3);
    S.append(buf, end);
}

// A program of N lines: mostly feed lines on a zig-zag, a rapid and an arc now and then.
std::string Program(int64_t N)
{
    std::string text;
    text.reserve(size_t(N) * 32);
    for (int64_t i = 0; i < N; ++i) {
        const double x = double(i % 1000) * 0.125, y = double(i) * 0.001;
        if (i % 100 == 0) {
            text += "G0 X";
            Append(text, x);
            text += " Y";
            Append(text, y);
            text += " Z2.000\r\n";
        } else if (i % 50 == 0) {
            text += "G2 X";
            Append(text, x);
            text += " Y";
            Append(text, y);
            text += " R5.000 F600.\r\n";
        } else {
            text += "G1 X";
            Append(text, x);
            text += " Y";
            Append(text, y);
            text += " Z-1.500 F600.\r\n";
        }
    }
    return text;
}

std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> lines;
    for (size_t start = 0; start < Text.size();) {
        size_t end = Text.find('\n', start);
        if (end == std::string::npos)
            end = Text.size();
        lines.emplace_back(Text, start, end - start);
        start = end + 1;
    }
    return lines;
}

class TLines : public TNcTextSource {
public:
    explicit TLines(std::vector<std::string> L) : Lines(std::move(L)) {}
    int32_t LineCount() const override { return int32_t(Lines.size()); }
    std::string Line(int32_t Index) const override { return Lines[size_t(Index)]; }
    int32_t CaretLine() const override { return 0; }
    std::vector<std::string> Lines;
};

TSimPacing NoWait()
{
    TSimPacing p;
    p.TickCount = [] { return uint64_t(0); };
    p.Sleep = [](uint32_t) {};
    p.ProcessMessages = [] {};
    return p;
}

void BM_TextSimulation(benchmark::State& State)
{
    const std::string text = Program(State.range(0));
    double sim = 0, split = 0;
    for (auto _ : State) {
        auto t = Clock::now();
        benchmark::DoNotOptimize(SplitLines(text).size());
        split += Seconds(t);

        t = Clock::now();
        TRecordingSimScene scene;
        TSimulatore2D s(scene, nullptr, NoWait());
        TLeggeGCode reader;
        s.StartTextSim(reader);
        TLines editor(SplitLines(text));
        s.PlayText(editor);
        benchmark::DoNotOptimize(s.MaxX);
        sim += Seconds(t);
    }
    State.counters["lines/s"] = benchmark::Counter(double(State.range(0)) * double(State.iterations()) / sim);
    State.counters["sim_over_split"] = sim / split;
}
BENCHMARK(BM_TextSimulation)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ShowPath(benchmark::State& State)
{
    const int64_t n = State.range(0);
    TOpManagerField op(1);
    op.Params->ZRapid = 2;
    op.Params->Tool->Feed = 600;
    // Curves of 1,000 vertices, as a pocket's passes come.
    for (int64_t c = 0; c < n / 1000; ++c) {
        auto curve = std::make_unique<TCurvaNci3d>();
        for (int64_t i = 0; i < 1000; ++i)
            curve->Vertices.push_back(TAVertice3d::CreateFull(
                0, {double(i) * 0.125, double(c) * 0.5 + (i % 2) * 0.1, -1.5}, {}, 0));
        op.Curves.push_back(std::move(curve));
    }
    // The program of the same vertices, one line each.
    std::string text;
    text.reserve(size_t(n) * 32);
    for (const auto& c : op.Curves)
        for (const TAVertice3d& v : c->Vertices) {
            text += "G1 X";
            Append(text, v.Point.X);
            text += " Y";
            Append(text, v.Point.Y);
            text += " Z-1.500\r\n";
        }
    const std::vector<std::string> lines = SplitLines(text);
    double show = 0, parse = 0;
    for (auto _ : State) {
        auto t = Clock::now();
        TLeggeGCode reader;
        for (const std::string& l : lines)
            reader.ParseLine(l);
        benchmark::DoNotOptimize(reader.X);
        parse += Seconds(t);

        t = Clock::now();
        TRecordingSimScene scene;
        TSimulatore2D s(scene, nullptr, NoWait());
        op.PathShown = 0;
        s.ShowPath(op, false);
        benchmark::DoNotOptimize(s.MaxX);
        show += Seconds(t);
    }
    State.counters["vertices/s"] = benchmark::Counter(double(n) * double(State.iterations()) / show);
    State.counters["showpath_over_parse"] = show / parse;
}
BENCHMARK(BM_ShowPath)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PlaySolid(benchmark::State& State)
{
    const int64_t n = State.range(0);
    TOpManagerField op(2);
    op.Params->ZRapid = 2;
    op.Params->CompOffset = 3;
    op.Params->Tool->Feed = 600;
    op.Params->Tool->Diameter = 6;
    // A pocket of 100 passes over 100 x 100, each of n / 100 moves.
    const int64_t per = n / 100;
    for (int64_t c = 0; c < 100; ++c) {
        auto curve = std::make_unique<TCurvaNci3d>();
        for (int64_t i = 0; i < per; ++i)
            curve->Vertices.push_back(TAVertice3d::CreateFull(
                0, {double(i) * 100.0 / double(per), double(c), -1.0 - double(c % 3)}, {}, 0));
        op.Curves.push_back(std::move(curve));
    }
    double solid = 0, pass = 0;
    for (auto _ : State) {
        TRecordingSimScene scene;
        TSimulatore2D s(scene, nullptr, NoWait());
        s.SolidOn = true;
        s.SolidLevel = 10;
        s.SetOperation(op);
        TNcVisu& g = *s.SolidSim();
        // The reference: every cell of every move's box visited once with a flat tool's arithmetic.
        auto t = Clock::now();
        double sum = 0;
        TAVertice3d from = op.Curves[0]->Vertices[0];
        for (const auto& c : op.Curves)
            for (const TAVertice3d& v : c->Vertices) {
                const double r = 3 + g.GridStep;
                const int32_t i0 = std::max(
                    0, int32_t((std::min(from.Point.X, v.Point.X) - r - g.StockOrigin.X) / g.GridStep));
                const int32_t i1 =
                    std::min(g.CountX - 1,
                             int32_t((std::max(from.Point.X, v.Point.X) + r - g.StockOrigin.X) / g.GridStep));
                const int32_t j0 = std::max(
                    0, int32_t((std::min(from.Point.Y, v.Point.Y) - r - g.StockOrigin.Y) / g.GridStep));
                const int32_t j1 =
                    std::min(g.CountY - 1,
                             int32_t((std::max(from.Point.Y, v.Point.Y) + r - g.StockOrigin.Y) / g.GridStep));
                for (int32_t i = i0; i <= i1; ++i)
                    for (int32_t j = j0; j <= j1; ++j) {
                        TNcCell& cell = g.Cell(i, j);
                        const double dx = i * g.GridStep + g.StockOrigin.X - v.Point.X;
                        const double dy = j * g.GridStep + g.StockOrigin.Y - v.Point.Y;
                        if (dx * dx + dy * dy <= 9)
                            sum += cell.Height;
                    }
                from = v;
            }
        benchmark::DoNotOptimize(sum);
        pass += Seconds(t);

        t = Clock::now();
        s.PlaySolid();
        solid += Seconds(t);
        s.Finish();
    }
    State.counters["moves/s"] = benchmark::Counter(double(n) * double(State.iterations()) / solid);
    State.counters["solid_over_pass"] = solid / pass;
}
BENCHMARK(BM_PlaySolid)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The arrays of a 500 x 500 grid, as the view needs them after every change of the cells.
void BM_BuildMesh(benchmark::State& State)
{
    TRect3D box;
    box.First = {0, 0, -20, 1};
    box.Second = {200, 200, 0, 1};
    TNcVisu grid(box, 10);
    grid.SetTool(0, 6, 0, 0, 0);
    grid.CutMove({10, 10, 0}, {10, 190, -5}, false);
    TNcMesh mesh;
    for (auto _ : State) {
        grid.BuildMesh(mesh);
        benchmark::DoNotOptimize(mesh.Positions.data());
    }
    State.counters["vertices"] = double(mesh.VertexCount());
}
BENCHMARK(BM_BuildMesh)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// An operation's toolpath into the drawing:
//   ToolpathToGeometry   1,000,000 toolpath vertices (lines, every tenth an arc, at a cutting
//                        depth) added to a drawing as lines and arcs;
//   FlatToolpathToGeometry  the same count of flat lines at Z 0: the plain lines' own work;
//   PlainLines           as many lines added straight through the drawing's AddObject: the floor.
// Printed after the runs: each toolpath against the plain lines (goal: within 1.5x). An arc, and a
// depth (a placement of its own for every piece), cost the drawing more than a flat line does.
// The holding tabs' width is bench_tabwidth's.
#include "KeepingReporter.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "UnitOpManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int32_t Curves = 1000;
constexpr int32_t VerticesPerCurve = 1000;

// Shaped: lines with every tenth an arc, at a cutting depth; else flat lines at Z 0, the same
// pieces as the plain lines.
TOpManagerField* MakeToolpath(bool Shaped)
{
    auto* o = new TOpManagerField(otContour);
    for (int32_t c = 0; c < Curves; ++c) {
        auto curve = std::make_unique<TCurvaNci3d>();
        curve->Vertices.reserve(VerticesPerCurve);
        for (int32_t v = 0; v < VerticesPerCurve; ++v) {
            const double x = v * 0.1, y = c * 0.5, z = Shaped ? -1 : 0;
            if (Shaped && v % 10 == 9)
                curve->AddVertex(TAVertice3d::CreateFull(1, {x, y, z}, {x - 0.05, y, z}, v));
            else
                curve->AddVertex(TAVertice3d::CreateFull(0, {x, y, z}, {0, 0, 0}, v));
        }
        o->Curves.push_back(std::move(curve));
    }
    return o;
}

// One drawing filled by Fill and freed, timing only the filling. A first round is not timed:
// the process's first pages cost the first run alone, and each run is to be timed on a heap that
// has served one drawing already.
template <class TFill> void TimeFilling(benchmark::State& State, TFill Fill)
{
    // Called with the timer stopped, and leaves it stopped.
    auto round = [&](bool Timed) {
        auto drawing = std::make_unique<TQV_01Cmp2D>();
        if (Timed)
            State.ResumeTiming();
        Fill(*drawing);
        if (Timed)
            State.PauseTiming();
        if (drawing->ObjectsCount() != Curves * (VerticesPerCurve - 1))
            State.SkipWithError("not every piece added");
    };
    bool first = true;
    for (auto _ : State) {
        State.PauseTiming();
        if (first)
            round(false);
        first = false;
        round(true);
        State.ResumeTiming();
    }
}

void ToolpathToGeometry(benchmark::State& State)
{
    static const TOpManagerField* const op = MakeToolpath(true);
    TimeFilling(State, [&](TQV_01Cmp2D& Drawing) { op->ToolpathToGeometry(Drawing); });
}

void FlatToolpathToGeometry(benchmark::State& State)
{
    static const TOpManagerField* const op = MakeToolpath(false);
    TimeFilling(State, [&](TQV_01Cmp2D& Drawing) { op->ToolpathToGeometry(Drawing); });
}

// A function of its own, so that a profiler can count it apart.
[[gnu::noinline]] void AddPlainLines(TQV_01Cmp2D& Drawing)
{
    for (int32_t c = 0; c < Curves; ++c)
        for (int32_t v = 1; v < VerticesPerCurve; ++v)
            Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{(v - 1) * 0.1, c * 0.5, 1},
                                                            TPoint2D{v * 0.1, c * 0.5, 1}));
}

void PlainLines(benchmark::State& State)
{
    TimeFilling(State, AddPlainLines);
}

BENCHMARK(ToolpathToGeometry)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FlatToolpathToGeometry)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PlainLines)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& s = reporter.Seconds;
    const double plain = s.count("PlainLines/iterations:3") ? s["PlainLines/iterations:3"] : 0;
    for (const char* name : {"ToolpathToGeometry", "FlatToolpathToGeometry"}) {
        const std::string key = std::string(name) + "/iterations:3";
        if (s.count(key) && plain > 0)
            std::printf("\n%d vertices: %s %.1f ms vs plain lines %.1f ms   ratio %.2f (goal <= 1.5)",
                        Curves * VerticesPerCurve, name, s[key] * 1e3, plain * 1e3, s[key] / plain);
    }
    std::printf("\n");
    return 0;
}

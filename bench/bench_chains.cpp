// Chains and offsets at the size of traced drawings.
// - Linking: N segments of one long outline, given in random order and direction, linked into one
//   chain, beside a sort of their 2N end points in the same run (the floor of any linking by
//   order). Reports the ratio, also of the times the thread ran (the machine may be busy with
//   other work), and, from 100,000 to 1,000,000 segments, how the time grows. Also beside the
//   sort: the segments copied into chain order by the order they were made in, into memory
//   already touched, a step that any linking takes beyond a sort, as its result is the chain.
//   And what linking costs in fresh memory: the kernel's time in it (nearly all of it taking new
//   pages) beside the sort, and its peak working memory a segment.
// - Offset: a closed traced outline of 100,000 vertices offset outwards through the integer
//   paths, beside the polygon-offset library's own offset of the same integer path.
// - Open offset: a long curled open path that crosses itself every hundred vertices, offset on
//   one side with its loops cut, beside the library's own offset of the same open path.
#include "FreshProcess.h"
#include "QVEntity.h"
#include "UnitCatena.h"
#include "UnitCurva.h"
#include "UnitIntPath.h"
#include "UnitOffset.h"

#include <polyclipping/clipper.hpp>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point From)
{
    return std::chrono::duration<double>(TClock::now() - From).count();
}

// The time this thread has run, page faults included: on a machine shared with other work the
// ratio of two such times still compares the work itself.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The time the kernel has spent for this thread: in linking, taking and clearing new pages.
double ThreadSystemSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_stime.tv_sec) + 1e-6 * static_cast<double>(u.ru_stime.tv_usec);
}

// A wandering outline of N unit-ish steps, cut into segments and shuffled.
TListEntXCatena ShuffledSegments(size_t N)
{
    std::mt19937 rng(static_cast<unsigned>(N));
    std::uniform_real_distribution<double> turn(-0.3, 0.3);
    std::vector<TVector2D> points{{0, 0}};
    double heading = 0;
    for (size_t i = 0; i < N; ++i) {
        heading += turn(rng);
        points.push_back({points.back().X + std::cos(heading), points.back().Y + std::sin(heading)});
    }
    TListEntXCatena list;
    list.Items.resize(N);
    for (size_t i = 0; i < N; ++i) {
        TEntXCatena& e = list.Items[i];
        e.EntityID = static_cast<int32_t>(i);
        e.StartPoint = points[i];
        e.EndPoint = points[i + 1];
        if (rng() % 2)
            e.SwapEnds();
    }
    // The first entry stays the start of the walk, as a picked entity is.
    std::shuffle(list.Items.begin() + 1, list.Items.end(), rng);
    return list;
}

void BM_LinkBesideSort(benchmark::State& State)
{
    const auto n = static_cast<size_t>(State.range(0));
    double link = 0, sort = 0, linkRun = 0, sortRun = 0, order = 0, linkSystem = 0, peak = 0;
    int32_t linked = 0;
    for (auto _ : State) {
        State.PauseTiming();
        TListEntXCatena list = ShuffledSegments(n);
        std::vector<TVector2D> ends;
        ends.reserve(2 * n);
        for (const TEntXCatena& e : list.Items) {
            ends.push_back(e.StartPoint);
            ends.push_back(e.EndPoint);
        }
        // Segment I of the outline has ID I.
        std::vector<uint32_t> chainOrder(n);
        for (size_t i = 0; i < n; ++i)
            chainOrder[static_cast<size_t>(list.Items[i].EntityID)] = static_cast<uint32_t>(i);
        std::vector<TEntXCatena> placed(n);
        State.ResumeTiming();
        auto t0 = TClock::now();
        for (size_t j = 0; j < n; ++j)
            placed[j] = list.Items[chainOrder[j]];
        order += Seconds(t0);
        benchmark::DoNotOptimize(placed.data());
        ResetPeakRss();
        const double resident = StatusBytes("VmRSS");
        const double s0 = ThreadSystemSeconds();
        t0 = TClock::now();
        double r0 = ThreadSeconds();
        linked = list.Link();
        link += Seconds(t0);
        linkRun += ThreadSeconds() - r0;
        linkSystem += ThreadSystemSeconds() - s0;
        peak = std::max(peak, StatusBytes("VmHWM") - resident);
        t0 = TClock::now();
        r0 = ThreadSeconds();
        std::sort(ends.begin(), ends.end(), [](const TVector2D& A, const TVector2D& B) {
            return A.X < B.X || (A.X == B.X && A.Y < B.Y);
        });
        sort += Seconds(t0);
        sortRun += ThreadSeconds() - r0;
        benchmark::DoNotOptimize(ends.data());
    }
    State.counters["linked"] = linked;
    State.counters["link_s"] = link / static_cast<double>(State.iterations());
    State.counters["sort_s"] = sort / static_cast<double>(State.iterations());
    State.counters["link/sort"] = link / sort;
    State.counters["run link/sort"] = linkRun / sortRun;
    State.counters["order/sort"] = order / sort;
    State.counters["link sys/sort"] = linkSystem / sort;
    State.counters["peak B/seg"] = peak / static_cast<double>(n);
}
BENCHMARK(BM_LinkBesideSort)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A traced-like closed outline: a circle of radius R at steps of about one unit with noise.
std::unique_ptr<TACurva> TracedOutline(size_t N)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> noise(-0.25, 0.25);
    const double r = static_cast<double>(N) / (2 * std::numbers::pi);
    auto c = std::make_unique<TACurva>();
    for (size_t i = 0; i < N; ++i) {
        const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(N);
        c->AddVertex(
            TAVertice::CreatePoint({(r + noise(rng)) * std::cos(a), (r + noise(rng)) * std::sin(a)}, 0));
    }
    c->AddVertex(c->Vertices.front());
    c->Closed = true;
    return c;
}

// Our offset of Source (closed or open) beside the library's own offset of the same integer path
// in the same run: for an open path ours is one-sided with its loops cut, the library's has both
// sides, butt ends, united.
void OffsetBesideClipper(benchmark::State& State, const TACurva& Source, bool Open)
{
    constexpr double distance = 2;
    double ours = 0, theirs = 0;
    size_t points = 0;
    for (auto _ : State) {
        TACurva chain;
        chain.Assign(Source);
        auto t0 = TClock::now();
        TOffsetResults results;
        if (Open)
            OffsetOpenChain(chain, distance, false, results);
        else
            OffsetClosedChain(chain, distance, false, results);
        ours += Seconds(t0);
        points = 0;
        for (const auto& r : results)
            points += static_cast<size_t>(r->Points().Count());

        ClipperLib::Path path;
        CurveToPath(Source, false, path);
        t0 = TClock::now();
        ClipperLib::ClipperOffset offsetter(10 * distance, 0.25);
        offsetter.AddPath(path, ClipperLib::jtMiter,
                          Open ? ClipperLib::etOpenButt : ClipperLib::etClosedPolygon);
        ClipperLib::Paths solution;
        offsetter.Execute(solution, static_cast<double>(ToIntCoord(distance)));
        theirs += Seconds(t0);
        benchmark::DoNotOptimize(solution.data());
    }
    State.counters["result_points"] = static_cast<double>(points);
    State.counters["ours_s"] = ours / static_cast<double>(State.iterations());
    State.counters["clipper_s"] = theirs / static_cast<double>(State.iterations());
    State.counters["ours/clipper"] = ours / theirs;
}

void BM_OffsetBesideClipper(benchmark::State& State)
{
    OffsetBesideClipper(State, *TracedOutline(static_cast<size_t>(State.range(0))), false);
}
BENCHMARK(BM_OffsetBesideClipper)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A long open path that crosses itself all along: a curled line (a point on a wheel's spoke
// beyond its rim, the wheel rolled up the Y axis, across the library's sweep), a loop every 100
// vertices.
void BM_OpenOffsetBesideClipper(benchmark::State& State)
{
    TACurva path;
    for (int64_t i = 0; i < State.range(0); ++i) {
        const double t = 2 * std::numbers::pi * static_cast<double>(i) / 100;
        path.AddVertex(TAVertice::CreatePoint({25 * std::sin(t), 10 * t + 25 * std::cos(t)}, 0));
    }
    OffsetBesideClipper(State, path, true);
}
BENCHMARK(BM_OpenOffsetBesideClipper)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();

#include "TraceRoughness.h"
#include "TraceRing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Turn from the direction a->b to b->c in degrees, anticlockwise positive.
double SignedTurn(TVector2D a, TVector2D b, TVector2D c)
{
    const double ux = b.X - a.X, uy = b.Y - a.Y, vx = c.X - b.X, vy = c.Y - b.Y;
    return 180 / std::numbers::pi * std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// Boundaries shorter than this are specks and letters' dots: too few pieces to show a wiggle.
constexpr size_t MinLength = 20;

// Clean drawings have below 0.05 wiggles per 100 pixels, scans whose edges wander by a pixel
// 0.5 and more; stray one-pixel bumps beyond the tips' mark a scan at the same rate. Jogs:
// drawings have below 0.02 per 100 pixels of edge, scans under light noise over a blur 0.05
// and more; but a page of thin strokes and small curves has few straight staircases where a
// jog would show, so they are also counted against the length of those: drawings have below
// 0.4 jogs per 100 of their steps, such scans 1.3 and more.
constexpr double RoughFrom = 0.1, JogsFrom = 0.04, SeenJogsFrom = 0.7;
// A few jogs fall where they may, as on a drawing's long gentle curves: too few to count.
constexpr double FewestJogs = 10;
// A drawing's stray one-pixel bumps (its notches, the ends of its short strokes) come to a
// tenth of its bumps at tips or less, on pages of marks, thin strokes, logos and text alike, and
// to a quarter on scans so light that they are traced as drawings: held against half. Fewer
// stray bumps than this are too few to count.
constexpr double DrawingStrayShare = 0.5, FewestStrayBumps = 10;
// Uneven staircases: drawings have below 0.001 per 100 pixels of edge (pages of marks, logos and
// text, at 300 and 600 dpi), 0.004 where large circles fill the page; blurred scans under light
// noise 0.016 and more. Fewer than this are too few to count, as on a small picture.
constexpr double UnevenFrom = 0.01, FewestUneven = 10;

// Appends a boundary's runs of steps in one direction, from a change of direction on so that no
// run is split, to the runs' directions and lengths; false where the boundary never turns.
bool AppendStepRuns(const TCrackPath& path, std::vector<int>& directions, std::vector<int>& lengths)
{
    const int n = int(path.size());
    // i runs at most once round past the end.
    auto direction = [&](int i) {
        const TPixelPoint u = path[size_t(RingIndex(i, n))], v = path[size_t(RingIndex(i + 1, n))];
        return (v.X - u.X + 1) + 3 * (v.Y - u.Y + 1);
    };
    int start = 0;
    while (start < n && direction(start) == direction(start + n - 1))
        ++start;
    if (start == n)
        return false;
    const size_t first = directions.size();
    for (int i = start; i < start + n; ++i) {
        const int d = direction(i);
        if (directions.size() > first && directions.back() == d) {
            ++lengths.back();
        } else {
            directions.push_back(d);
            lengths.push_back(1);
        }
    }
    return true;
}

// Whether the window's runs, marked longer or not, are balanced: every two pieces of the same
// number of runs hold as many longer ones, or one more. longerBefore[t]: how many of the first t
// runs are longer.
bool Balanced(const std::vector<int>& longerBefore)
{
    const size_t count = longerBefore.size() - 1;
    for (size_t piece = 1; piece < count; ++piece) {
        int least = 1 << 30, most = -1;
        for (size_t t = 0; t + piece <= count; ++t) {
            const int c = longerBefore[t + piece] - longerBefore[t];
            least = std::min(least, c);
            most = std::max(most, c);
        }
        if (most - least > 1)
            return false;
    }
    return true;
}

// The uneven staircases among a boundary's m runs of steps one way (see CountUnevenStaircases).
int UnevenStaircases(const int* runDirection, const int* runLength, size_t m)
{
    // Windows of seven runs: as short as an imbalance can show in, so that the small marks' short
    // edges hold some. Four runs either side of the window show the edge going on straight: a
    // digital circle slips a run where its longer runs pass half of them, and the runs beside
    // that slip hold more longer ones on one side than on the other.
    constexpr size_t Window = 7, Half = Window / 2, Beside = 4;
    int count = 0;
    std::vector<int> lengths, longerBefore;
    // The lengths of a stretch of runs one way between single steps the other: its windows of
    // two neighbouring lengths that are out of balance, each counted once.
    auto countStretch = [&]() {
        for (size_t j = Beside; j + Window + Beside <= lengths.size(); ++j) {
            const auto [lo, hi] =
                std::minmax_element(lengths.begin() + long(j), lengths.begin() + long(j + Window));
            if (*hi != *lo + 1)
                continue;
            // The runs beside the window: of its two lengths, as many longer ones either side.
            bool even = true;
            int longerLeft = 0, longerRight = 0;
            for (size_t t = 0; t < Beside && even; ++t) {
                const int left = lengths[j - 1 - t], right = lengths[j + Window + t];
                even = (left == *lo || left == *hi) && (right == *lo || right == *hi);
                longerLeft += left == *hi;
                longerRight += right == *hi;
            }
            if (!even || longerLeft != longerRight)
                continue;
            longerBefore.assign(1, 0);
            for (size_t t = j; t < j + Window; ++t)
                longerBefore.push_back(longerBefore.back() + (lengths[t] == *hi));
            const int first = longerBefore[Half], last = longerBefore[Window] - longerBefore[Window - Half];
            if (first == last && !Balanced(longerBefore)) {
                ++count;
                j += Window - 1;
            }
        }
        lengths.clear();
    };
    // The runs one way at even places, then at odd ones.
    for (size_t parity = 0; parity < 2; ++parity) {
        for (size_t k = parity; k + 1 < m; k += 2) {
            const bool staircase = runLength[k + 1] == 1 &&
                                   (k + 2 >= m || runDirection[k + 2] == runDirection[k]) &&
                                   (lengths.empty() || runDirection[k - 1] == runDirection[k + 1]);
            if (staircase)
                lengths.push_back(runLength[k]);
            else
                countStretch();
        }
        countStretch();
    }
    return count;
}

} // namespace

int CountWiggles(const std::vector<TVector2D>& p)
{
    // A wiggle turns by more than the polygon's own rounding and less than a corner.
    constexpr double MinTurn = 5, MaxTurn = 45;
    const int n = int(p.size());
    if (n < 5)
        return 0;
    std::vector<double> turn(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        turn[size_t(i)] =
            SignedTurn(p[size_t(RingIndex(i - 1, n))], p[size_t(i)], p[size_t(RingIndex(i + 1, n))]);
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const double a = turn[size_t(RingIndex(i - 1, n))], b = turn[size_t(i)],
                     c = turn[size_t(RingIndex(i + 1, n))];
        const bool gentle = std::max({std::abs(a), std::abs(b), std::abs(c)}) <= MaxTurn;
        count += gentle && std::abs(b) >= MinTurn && a * b < 0 && c * b < 0;
    }
    return count;
}

TPixelBumps CountPixelBumps(const TCrackPath& path)
{
    // How far either side of a bump its edge is followed: a tip's rise and fall show within
    // a few pixels, a straight run's steadiness too.
    constexpr int Reach = 7;
    TPixelBumps bumps;
    const int n = int(path.size());
    if (n < 4 * Reach)
        return bumps;
    // Indices run at most Reach and a few past either end.
    auto at = [&](int i) { return path[size_t(RingIndex(i, n))]; };
    auto step = [&](int i) {
        const TPixelPoint u = at(i), v = at(i + 1);
        return TPixelPoint{v.X - u.X, v.Y - u.Y};
    };
    // The steps from corner a to corner b, none the reverse of another.
    auto staircase = [&](int a, int b) {
        bool seen[3][3] = {};
        for (int i = a; i < b; ++i) {
            const TPixelPoint d = step(i);
            if (seen[1 - d.X][1 - d.Y])
                return false;
            seen[1 + d.X][1 + d.Y] = true;
        }
        return true;
    };
    auto along = [](TPixelPoint from, TPixelPoint to, TPixelPoint dir) {
        return (to.X - from.X) * dir.X + (to.Y - from.Y) * dir.Y;
    };
    // Steps i, i + 1 and i + 2, each taken once and moved on.
    TPixelPoint out, edge = step(0), back = step(1);
    for (int i = 0; i < n; ++i) {
        // Out by one step, one step along the edge, back by one: a pixel sticking out of the
        // edge or bitten out of it, no longer than one pixel.
        out = edge, edge = back, back = step(i + 2);
        if (back.X != -out.X || back.Y != -out.Y || step(i - 1) == out || step(i + 3) == back)
            continue;
        const TPixelPoint before = at(i - Reach), start = at(i), end = at(i + 3), after = at(i + 3 + Reach);
        // On an edge that goes on both sides, not on a stroke's end turning back, and that is
        // an edge there: a staircase of two directions, not a tangle of pixels.
        if (along(before, start, edge) <= 0 || along(end, after, edge) <= 0 || !staircase(i - Reach, i) ||
            !staircase(i + 3, i + 3 + Reach))
            continue;
        const bool tip = along(before, start, out) > 0 && along(end, after, out) < 0;
        (tip ? bumps.AtTips : bumps.Stray) += 1;
    }
    return bumps;
}

namespace {

// A boundary's runs of steps one way (AppendStepRuns), padded with JogReach of them either side,
// wrapped round: no division per look. Count: the runs without the padding.
struct TPaddedRuns {
    std::vector<int> Direction, Length;
    int Count = 0;
};

// Seventeen runs round a jog must form a staircase: eight either side.
constexpr int JogReach = 8;

// False where the boundary never turns.
bool PaddedStepRuns(const TCrackPath& path, TPaddedRuns& runs)
{
    constexpr int Reach = JogReach;
    const int n = int(path.size());
    // The runs go in after the room for the first padding; at most one run a step, so there is
    // room for all at once, not copied over as they grow.
    std::vector<int>& paddedDirection = runs.Direction;
    std::vector<int>& paddedLength = runs.Length;
    paddedDirection.reserve(size_t(n + 2 * Reach));
    paddedLength.reserve(size_t(n + 2 * Reach));
    paddedDirection.assign(size_t(Reach), 0);
    paddedLength.assign(size_t(Reach), 0);
    if (!AppendStepRuns(path, paddedDirection, paddedLength))
        return false;
    const int m = int(paddedDirection.size()) - Reach;
    runs.Count = m;
    // The last runs before the first, the first after the last, where there are enough to look
    // for jogs among.
    if (m < 2 * Reach + 1)
        return true;
    for (int k = 0; k < Reach; ++k) {
        paddedDirection[size_t(k)] = paddedDirection[size_t(m + k)];
        paddedLength[size_t(k)] = paddedLength[size_t(m + k)];
        paddedDirection.push_back(paddedDirection[size_t(Reach + k)]);
        paddedLength.push_back(paddedLength[size_t(Reach + k)]);
    }
    return true;
}

TStairJogs StairJogs(const TPaddedRuns& runs)
{
    constexpr int Reach = JogReach;
    TStairJogs out;
    const std::vector<int>& paddedDirection = runs.Direction;
    const std::vector<int>& paddedLength = runs.Length;
    const int m = runs.Count;
    if (m < 2 * Reach + 1)
        return out;
    auto len = [&](int i) { return paddedLength[size_t(i + Reach)]; };
    // Whether the runs at i + from, i + from + 2 ... i + Reach and as far on the other side take
    // two neighbouring lengths at most, of at least least: a straight edge's, not a curve's,
    // whose runs grow or shrink along it. lo and hi are their least and largest lengths.
    auto steady = [&](int i, int from, int least, int& lo, int& hi) {
        lo = 1 << 30;
        hi = 0;
        for (int k = from; k <= Reach; k += 2)
            for (const int at : {i - k, i + k}) {
                lo = std::min(lo, len(at));
                hi = std::max(hi, len(at));
            }
        return lo >= least && hi - lo <= 1;
    };
    // A staircase round run i: each of the runs from i - Reach to i + Reach - 2 goes the way of
    // the run two on. How many runs in a row up to each go so, counted once for all.
    std::vector<int> alike(paddedDirection.size() - 2);
    for (size_t k = 0, streak = 0; k < alike.size(); ++k) {
        streak = paddedDirection[k] == paddedDirection[k + 2] ? streak + 1 : 0;
        alike[k] = int(streak);
    }
    for (int i = 0; i < m; ++i) {
        if (alike[size_t(i + 2 * Reach - 2)] < 2 * Reach - 1)
            continue;
        int lo = 0, hi = 0;
        // A double step would show here: a single step between long runs of a straight edge.
        bool single = true;
        for (int k = 2; k < Reach && single; k += 2)
            single = len(i - k) == 1 && len(i + k) == 1;
        const bool doubleStepSite = single && steady(i, 3, 2, lo, hi);
        bool jog = doubleStepSite && len(i) == 2;
        // A run of a third length would show here: a long run between single steps.
        single = true;
        for (int k = 1; k < Reach && single; k += 2)
            single = len(i - k) == 1 && len(i + k) == 1;
        const bool runSite = single && steady(i, 4, 2, lo, hi);
        if (!jog && len(i) >= 2)
            jog = runSite && (len(i) < hi - 1 || len(i) > lo + 1);
        out.Jogs += jog;
        out.Seen += doubleStepSite || runSite ? len(i) : 0;
    }
    return out;
}

} // namespace

TStairJogs CountStairJogs(const TCrackPath& path)
{
    TPaddedRuns runs;
    if (path.size() < MinLength || !PaddedStepRuns(path, runs))
        return {};
    return StairJogs(runs);
}

int CountUnevenStaircases(const TCrackPath& path)
{
    TPaddedRuns runs;
    if (path.size() < MinLength || !PaddedStepRuns(path, runs))
        return 0;
    return UnevenStaircases(runs.Direction.data() + JogReach, runs.Length.data() + JogReach,
                            size_t(runs.Count));
}

void TEdgeRoughness::Add(const TCrackPath& path, const std::vector<TVector2D>& polygon)
{
    if (path.size() < MinLength)
        return;
    Length += double(path.size());
    Wiggles += CountWiggles(polygon);
    const TPixelBumps bumps = CountPixelBumps(path);
    TipBumps += bumps.AtTips;
    StrayBumps += bumps.Stray;
    // The runs of steps, found once for the jogs and the uneven staircases.
    TPaddedRuns runs;
    if (!PaddedStepRuns(path, runs))
        return;
    const TStairJogs jogs = StairJogs(runs);
    Jogs += jogs.Jogs;
    JogsSeen += jogs.Seen;
    Uneven +=
        UnevenStaircases(runs.Direction.data() + JogReach, runs.Length.data() + JogReach, size_t(runs.Count));
}

double TEdgeRoughness::StrayBumpsPerHundred() const
{
    // Bumps fall where they may: an excess within twice its chance spread (the square root of
    // the count) is no excess, as in a small picture with a bump or two.
    const double excess = StrayBumps - TipBumps;
    if (Length <= 0 || excess <= 2 * std::sqrt(StrayBumps + TipBumps))
        return 0;
    return 100 * excess / Length;
}

double TEdgeRoughness::WigglesPerHundred() const
{
    return Length > 0 ? 100 * Wiggles / Length : 0;
}

double TEdgeRoughness::JogsPerHundred() const
{
    return Length > 0 && Jogs >= FewestJogs ? 100 * Jogs / Length : 0;
}

double TEdgeRoughness::JogsPerHundredSeen() const
{
    return JogsSeen > 0 && Jogs >= FewestJogs ? 100 * Jogs / JogsSeen : 0;
}

double TEdgeRoughness::UnevenPerHundred() const
{
    return Length > 0 && Uneven >= FewestUneven ? 100 * Uneven / Length : 0;
}

bool TEdgeRoughness::JogsMarkAScan() const
{
    return JogsPerHundred() >= JogsFrom || JogsPerHundredSeen() >= SeenJogsFrom ||
           UnevenPerHundred() >= UnevenFrom;
}

double TEdgeRoughness::Tolerance(bool noiseMarksAScan) const
{
    // Below the wiggles' threshold, the straight-piece polygon follows edges that wander a
    // little better than a wide tolerance does; above it, the tolerance grows gently with the
    // wandering, as a small picture's count is only a rough measure. Stray one-pixel bumps mark
    // a scan however gently its edges wiggle, beyond the tips' or beyond a drawing's share of
    // them; so do jogs in the straight staircases of shallow edges, where a blurred scan's light
    // noise moves single pixels across the threshold.
    const double rate = WigglesPerHundred();
    if (rate < RoughFrom && StrayBumpsPerHundred() < RoughFrom && !JogsMarkAScan() && !BumpsOnSteadyEdges() &&
        !noiseMarksAScan)
        return 0;
    return std::clamp(0.65 + 0.25 * rate, 0.72, 0.9);
}

bool TEdgeRoughness::SteadyEdges() const
{
    return WigglesPerHundred() < RoughFrom;
}

bool TEdgeRoughness::BumpsOnSteadyEdges() const
{
    // Noise at the tips adds to their bumps too, so that a page of strokes with round ends,
    // whose tips are many, shows stray bumps within chance of its tips' count: held against a
    // drawing's share of the tips' count instead.
    const double expected = DrawingStrayShare * TipBumps;
    return SteadyEdges() && StrayBumps >= FewestStrayBumps &&
           StrayBumps - expected > 2 * std::sqrt(StrayBumps + expected);
}

bool TEdgeRoughness::JogsOnSteadyEdges() const
{
    return JogsMarkAScan() && SteadyEdges();
}

#include "TraceWander.h"
#include "TraceLineFit.h"
#include "TraceRing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

namespace {

// Sums for the least-squares parabola (x and y of the position t along the boundary) through
// points, taken relative to the point at t = 0 so that they stay small. The x and y sums stand
// side by side, so that the same step on both can be one instruction on the pair.
struct TPair {
    double X = 0, Y = 0;
};

struct TParabola {
    double S[5] = {};
    TPair R[3] = {}, Squares = {}; // sums of t^m times x and y, and of their squares
    int Count = 0;

    // A point's own sums only, for a window whose sums of powers of t come from a table. Weight
    // -1, with x and y negated, takes a point added before away again. Inlined: the sliding
    // windows take a point in and out at every step, and a call there costs a share of it.
    [[gnu::always_inline]] void AddPoint(double t, double x, double y, double weight = 1)
    {
        R[0].X += x;
        R[0].Y += y;
        R[1].X += t * x;
        R[1].Y += t * y;
        R[2].X += t * t * x;
        R[2].Y += t * t * y;
        Squares.X += weight * x * x;
        Squares.Y += weight * y * y;
        Count += int(weight);
    }

    void Add(double t, double x, double y)
    {
        double pw = 1;
        for (int m = 0; m < 5; ++m, pw *= t) {
            S[m] += pw;
            if (m < 3) {
                R[m].X += pw * x;
                R[m].Y += pw * y;
            }
        }
        Squares.X += x * x;
        Squares.Y += y * y;
        ++Count;
    }

    // Value and slope at t = 0, and the sum of the squares of the points' distances from the
    // curve (compared with Count times a squared tolerance: no root or division per window); a
    // line where the points are too few for a parabola.
    void Solve(TVector2D& value, TVector2D& slope, double& sumSquares) const
    {
        if (Count < 5) {
            TPair c[3] = {};
            const double inv = 1 / S[0];
            const double mt = S[1] * inv, vt = S[2] * inv - mt * mt;
            const double mx = R[0].X * inv, my = R[0].Y * inv;
            const double bx = vt > 1e-12 ? (R[1].X * inv - mt * mx) / vt : 0;
            const double by = vt > 1e-12 ? (R[1].Y * inv - mt * my) / vt : 0;
            c[0] = {mx - bx * mt, my - by * mt};
            c[1] = {bx, by};
            Finish(c, value, slope, sumSquares);
            return;
        }
        SolveWith(TInverse(S), value, slope, sumSquares);
    }

    // The cofactors of the symmetric system [S0 S1 S2; S1 S2 S3; S2 S3 S4] over its
    // determinant (Cramer's rule), which depend only on the sums of powers of t.
    struct TInverse {
        double C00 = 0, C01 = 0, C02 = 0, C11 = 0, C12 = 0, C22 = 0, Inv = 0;
        constexpr TInverse() = default;
        constexpr explicit TInverse(const double* s)
        {
            const double a00 = s[0], a01 = s[1], a02 = s[2], a11 = s[2], a12 = s[3], a22 = s[4];
            C00 = a11 * a22 - a12 * a12, C01 = a02 * a12 - a01 * a22, C02 = a01 * a12 - a02 * a11;
            C11 = a00 * a22 - a02 * a02, C12 = a01 * a02 - a00 * a12, C22 = a00 * a11 - a01 * a01;
            Inv = 1 / (a00 * C00 + a01 * C01 + a02 * C02);
        }
    };

    void SolveWith(const TInverse& m, TVector2D& value, TVector2D& slope, double& sumSquares) const
    {
        // A row of the inverse times the sums, for x and y alike.
        auto row = [&](double a, double b, double c) -> TPair {
            return {(a * R[0].X + b * R[1].X + c * R[2].X) * m.Inv,
                    (a * R[0].Y + b * R[1].Y + c * R[2].Y) * m.Inv};
        };
        const TPair c[3] = {row(m.C00, m.C01, m.C02), row(m.C01, m.C11, m.C12), row(m.C02, m.C12, m.C22)};
        Finish(c, value, slope, sumSquares);
    }

    // With the inverse of the window's system where it holds enough points for a parabola.
    void Fit(const TInverse* inverse, TVector2D& value, TVector2D& slope, double& sumSquares) const
    {
        if (inverse)
            SolveWith(*inverse, value, slope, sumSquares);
        else
            Solve(value, slope, sumSquares);
    }

private:
    void Finish(const TPair* c, TVector2D& value, TVector2D& slope, double& sumSquares) const
    {
        value = {c[0].X, c[0].Y};
        slope = {c[1].X, c[1].Y};
        // For least squares, the sum of squared residuals is the sum of squares less the
        // coefficients times the right-hand sides.
        const double sse = Squares.X - (c[0].X * R[0].X + c[1].X * R[1].X + c[2].X * R[2].X) + Squares.Y -
                           (c[0].Y * R[0].Y + c[1].Y * R[1].Y + c[2].Y * R[2].Y);
        sumSquares = std::max(0.0, sse);
    }
};

struct TLocalFit {
    TVector2D At, Slope;
};

// The widest reach of a window either side of its centre, in points.
constexpr int WidestReach = 22;

// For windows reaching back and on from their centre: the sums of t^m (m = 0..4) over the
// window, and the inverse of their system. They depend on the two reaches only.
struct TWindowTable {
    double S[WidestReach + 1][WidestReach + 1][5] = {};
    TParabola::TInverse Inverse[WidestReach + 1][WidestReach + 1];
    constexpr TWindowTable()
    {
        for (int back = 0; back <= WidestReach; ++back)
            for (int on = 0; on <= WidestReach; ++on) {
                double* s = S[back][on];
                for (int t = -back; t <= on; ++t)
                    for (int m = 0, pw = 1; m < 5; ++m, pw *= t)
                        s[m] += pw;
                if (back + on + 1 >= 5)
                    Inverse[back][on] = TParabola::TInverse(s);
            }
    }
};
constexpr TWindowTable WindowTable;

// Value and slope at the middle of a window reach points either side of it, and the sum of the
// squares of the points' distances from its parabola: the window's points added with AddPoint,
// its sums of powers of t and their system's inverse, the same for every such window, taken
// from the table.
void FitCentred(TParabola& sums, int reach, TVector2D& value, TVector2D& slope, double& sumSquares)
{
    const double* s = WindowTable.S[reach][reach];
    std::copy(s, s + 5, sums.S);
    sums.SolveWith(WindowTable.Inverse[reach][reach], value, slope, sumSquares);
}

// The sums of a window [Lo, Hi] of the path around a centre, kept up to date as the centre
// moves on a point at a time and the window's ends move on with it: each step recentres the
// sums on the new centre and adds or takes away the points that enter or leave, so a step
// costs the same whatever the window's size. The sums of powers of t depend only on the
// window's reach either side of the centre: they come from a table.
class TSlidingParabola {
public:
    TSlidingParabola(const std::vector<TVector2D>& points, TVector2D origin) : Path(points), Origin(origin) {}

    // The window's sums, and the inverse of their system when it holds enough points for a
    // parabola (else null).
    const TParabola& MoveTo(int centre, int lo, int hi, const TParabola::TInverse*& inverse)
    {
        constexpr int Refresh = 256; // steps before the sums are made afresh against drift
        if (Steps == 0 || centre != Centre + 1 || lo < Lo || hi < Hi || ++Steps > Refresh) {
            Sums = TParabola();
            Centre = centre;
            Lo = lo;
            Hi = lo - 1;
            Steps = 1;
        } else {
            // The centre one point on: every t becomes t - 1.
            ++Centre;
            TPair* r = Sums.R;
            r[2].X += r[0].X - 2 * r[1].X;
            r[2].Y += r[0].Y - 2 * r[1].Y;
            r[1].X -= r[0].X;
            r[1].Y -= r[0].Y;
        }
        for (; Lo < lo; ++Lo)
            Put(Lo, -1);
        for (; Hi < hi; ++Hi)
            Put(Hi + 1, 1);
        const double* s = WindowTable.S[Centre - Lo][Hi - Centre];
        std::copy(s, s + 5, Sums.S);
        inverse = Sums.Count >= 5 ? &WindowTable.Inverse[Centre - Lo][Hi - Centre] : nullptr;
        return Sums;
    }

private:
    void Put(int j, double sign)
    {
        // Windows run at most a boundary's length past either end: no division needed.
        const int n = int(Path.size());
        const int k = RingIndex(j, n);
        const TVector2D p = Path[size_t(k < 0 || k >= n ? ((j % n) + n) % n : k)];
        Sums.AddPoint(j - Centre, sign * (p.X - Origin.X), sign * (p.Y - Origin.Y), sign);
    }

    const std::vector<TVector2D>& Path;
    TVector2D Origin;
    TParabola Sums;
    int Centre = 0, Lo = 0, Hi = -1, Steps = 0;
};

// The parabola through the points around at, from no further back than from to no further on
// than to (indices, may run past the path's ends): windows doubling in size while the points
// stay within tolerance of the curve, the last of those.
// The boundary's corners are taken in groups of three, each group as their mean: a third of
// the work, and the mean of three steps of the staircase already lies closer to the edge than
// any one corner.
constexpr int Group = 3;

// Half-widths of the windows tried, in groups: about 6, 9, 18, 33 and 66 corners.
constexpr int Reaches[] = {2, 3, 6, 11, WidestReach};
// The wander estimate's windows are placed every EveryGroup groups.
constexpr int EveryGroup = 3;
// The shortest windows' spread (px) from which noise is strong: twice a clean edge's and more.
constexpr double StrongNoise = 0.15;

// Per window length (Reaches), how far the points may stray from the window's parabola (root
// mean square).
using TTolerances = std::array<double, std::size(Reaches)>;

TLocalFit FitAround(const std::vector<TVector2D>& path, int from, int to, int at,
                    const TTolerances& tolerance)
{
    const int n = int(path.size());
    const TVector2D origin = path[size_t(((at % n) + n) % n)];
    TParabola sums;
    int lo = at, hi = at - 1; // the points summed so far
    TLocalFit best{{double(origin.X), double(origin.Y)}, {0, 0}};
    for (size_t k = 0; k < std::size(Reaches); ++k) {
        const int reach = Reaches[k];
        const int newLo = std::max(from, at - reach), newHi = std::min(to, at + reach);
        if (newLo == lo && newHi == hi)
            break;
        for (int j = newLo; j <= newHi; ++j) {
            if (j >= lo && j <= hi)
                continue;
            const TVector2D p = path[size_t(((j % n) + n) % n)];
            sums.Add(j - at, p.X - origin.X, p.Y - origin.Y);
        }
        lo = newLo;
        hi = newHi;
        TVector2D value, slope;
        double sumSquares;
        sums.Solve(value, slope, sumSquares);
        if (sumSquares > tolerance[k] * tolerance[k] * sums.Count && k > 0)
            break;
        best = {{origin.X + value.X, origin.Y + value.Y}, slope};
    }
    return best;
}

// A measure of a turn by angle a (0 to pi) that grows with it as the angle does, from its
// cosine and sine times any one length: 0 straight on, 1 at a right angle, 2 turning back.
// Corners are found by comparing turns, which needs no arc tangent.
double TurnMeasure(double cosine, double sine)
{
    const double sum = std::abs(cosine) + sine;
    if (sum <= 0)
        return 0;
    return 1 - cosine / sum;
}

// The turn of the boundary at i between the chords reach corners back and on, as TurnMeasure.
double ChordTurn(const std::vector<TVector2D>& path, int i, int reach)
{
    const int n = int(path.size());
    const TVector2D a = path[size_t(RingIndex(i - reach, n))], b = path[size_t(i)],
                    c = path[size_t(RingIndex(i + reach, n))];
    const double ux = b.X - a.X, uy = b.Y - a.Y, vx = c.X - b.X, vy = c.Y - b.Y;
    return TurnMeasure(ux * vx + uy * vy, std::abs(ux * vy - uy * vx));
}

// Whether the boundary turns at i as a corner of the shape does: by about as much over
// chords twice as long, its sides running straight on. Round a stroke's round cap or a small
// curve it turns much further over the longer chords; at a speck stuck to the edge, or a
// notch bitten out of it, much less.
bool TurnHolds(const std::vector<TVector2D>& path, int i, int reach)
{
    const int n = int(path.size());
    auto turn = [&](int r) {
        const TVector2D a = path[size_t(((i - r) % n + n) % n)], b = path[size_t(i)],
                        c = path[size_t((i + r) % n)];
        const double ux = b.X - a.X, uy = b.Y - a.Y, vx = c.X - b.X, vy = c.Y - b.Y;
        return std::abs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
    };
    constexpr double Change = 1.4;
    const double near = turn(reach), far = turn(2 * reach);
    return far <= Change * near && near <= Change * far;
}

// The boundary's corners in groups of Group, each group as its mean.
std::vector<TVector2D> GroupedPath(const TCrackPath& crackPath)
{
    std::vector<TVector2D> path;
    path.reserve(crackPath.size() / Group);
    for (size_t k = 0; k + Group <= crackPath.size(); k += Group) {
        double x = 0, y = 0;
        for (size_t g = 0; g < Group; ++g) {
            x += crackPath[k + g].X;
            y += crackPath[k + g].Y;
        }
        path.push_back({x / Group, y / Group});
    }
    return path;
}

// The least turn of a corner (radians) over the short chords that find it: the threshold less
// what the pixel grid and the wandering make of so short a chord.
double LeastCornerTurn(double cornerDegrees)
{
    constexpr double ChordAllowance = 15;
    return std::clamp(cornerDegrees - ChordAllowance, 0.0, 180.0) * std::numbers::pi / 180;
}

// Where a grouped path turns as a vertex of the shape does, in order: the sharpest turn over
// chords of reach groups within reach either way, by least (radians) and more, and by about as
// much over chords twice as long (TurnHolds).
std::vector<int> VertexTurns(const std::vector<TVector2D>& path, int reach, double least)
{
    const int n = int(path.size());
    std::vector<double> turn(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        turn[size_t(i)] = ChordTurn(path, i, reach);
    const double leastTurn = TurnMeasure(std::cos(least), std::sin(least));
    std::vector<int> vertices;
    for (int i = 0; i < n; ++i) {
        if (turn[size_t(i)] < leastTurn)
            continue;
        bool peak = true;
        for (int d = -reach; d <= reach && peak; ++d) {
            const double other = turn[size_t((i + d + n) % n)];
            peak = d == 0 || other < turn[size_t(i)] || (other == turn[size_t(i)] && d > 0);
        }
        if (peak && TurnHolds(path, i, reach))
            vertices.push_back(i);
    }
    return vertices;
}

// The shape's corners along a grouped path, in order: the sharpest turn within a few pixels,
// where that turn reaches the threshold less what the pixel grid and the wandering make of so
// short a chord.
std::vector<int> ShapeCorners(const std::vector<TVector2D>& path, double cornerDegrees)
{
    constexpr int CornerReach = 2; // groups: six corners
    return VertexTurns(path, CornerReach, LeastCornerTurn(cornerDegrees));
}

// Whether a grouped boundary is a small dot's, ink within: short, and each of its points as far
// from their centre as the rest to within a little under half of that. The turn over chords
// twice as long, which tells a corner of the shape from a bend (TurnHolds), reaches round most
// of so short a boundary and holds where the noise turns it sharply.
bool SmallDot(const std::vector<TVector2D>& path)
{
    constexpr int MostGroups = 24; // a dot of about 9 px in radius
    constexpr double Round = 0.45; // of the mean distance from the centre
    const int n = int(path.size());
    if (n > MostGroups || n < 3)
        return false;
    TVector2D centre{0, 0};
    double twiceArea = 0;
    for (int i = 0; i < n; ++i) {
        const TVector2D a = path[size_t(i)], b = path[size_t(RingIndex(i + 1, n))];
        centre = {centre.X + a.X / n, centre.Y + a.Y / n};
        twiceArea += a.X * b.Y - b.X * a.Y;
    }
    // Outer boundaries run so that their area counts above 0; a hole's would be paper.
    if (twiceArea <= 0)
        return false;
    std::array<double, MostGroups> distance{};
    double mean = 0;
    for (int i = 0; i < n; ++i) {
        distance[size_t(i)] = std::hypot(path[size_t(i)].X - centre.X, path[size_t(i)].Y - centre.Y);
        mean += distance[size_t(i)] / n;
    }
    return std::all_of(distance.begin(), distance.begin() + n,
                       [&](double d) { return std::abs(d - mean) <= Round * mean; });
}

// The obtuse vertices of a small shape along a grouped path, in order, which the corners leave
// out: turns by half a corner's least and more over chords of four groups, about a side of the
// smallest marks' polygons, that hold over chords twice as long, which the noise's wiggles and
// a curve's even bend do not. None on a boundary too short for chords twice as long either way.
constexpr int VertexReach = 4;
std::vector<int> ObtuseVertices(const std::vector<TVector2D>& path, double cornerDegrees)
{
    if (int(path.size()) <= 8 * VertexReach)
        return {};
    return VertexTurns(path, VertexReach, 0.5 * LeastCornerTurn(cornerDegrees));
}

// The stops around each point of a path of n groups, unwrapped: the last before it and the
// first at or after it (stops in order; without any, -n and 2n).
void StopsAround(const std::vector<int>& stops, int n, std::vector<int>& before, std::vector<int>& after)
{
    before.assign(size_t(n), -n);
    after.assign(size_t(n), 2 * n);
    if (!stops.empty())
        for (int i = 0, next = 0; i < n; ++i) {
            while (next < int(stops.size()) && stops[size_t(next)] < i)
                ++next;
            before[size_t(i)] = next > 0 ? stops[size_t(next - 1)] : stops.back() - n;
            after[size_t(i)] = next < int(stops.size()) ? stops[size_t(next)] : stops.front() + n;
        }
}

// The widest reach of a point's window along a boundary of n groups without corners: a
// fourteenth of it either side, a seventh of the outline in all, however evenly it bends. A
// small logo's sides and arcs span few pixels, and a window round more of it carries the
// smoothing across its obtuse vertices and round its small radii. Short boundaries, a narrow
// stroke's or a dot's, keep windows of Reaches[2] up to a quarter of them: fewer points would
// not average the wandering out.
int OutlineReach(int n)
{
    return std::min(n / 4, std::max(n / 14, Reaches[2]));
}

// The value a number of quarters of the way up the values in sorted order (v reordered).
double Quartile(std::vector<double>& v, int quarters)
{
    const auto at = v.begin() + long(v.size() * size_t(quarters) / 4);
    std::nth_element(v.begin(), at, v.end());
    return *at;
}

// The values of a few points along a boundary, kept in sorted order as the stretch they come
// from moves on a few points at a time: each move takes out the values of the points left
// behind and puts in those of the points reached, which costs far less than finding the middle
// of all of them afresh.
class TSortedStretch {
public:
    void Insert(double v)
    {
        int k = Count;
        for (; k > 0 && Values[k - 1] > v; --k)
            Values[k] = Values[k - 1];
        Values[k] = v;
        ++Count;
    }
    // v must be one of the values held.
    void Remove(double v)
    {
        int k = 0;
        while (Values[k] != v)
            ++k;
        for (; k + 1 < Count; ++k)
            Values[k] = Values[k + 1];
        --Count;
    }
    int Count = 0;
    // The value at index Count / 2 in sorted order.
    double Middle() const { return Values[Count / 2]; }

private:
    double Values[2 * Reaches[2] + 1];
};

// The noise at each point of a grouped boundary (root mean square): the spread of the
// shortest windows about their fits, the median over a stretch around the point, so that a
// bend of the shape, which adds to the spread at a few points, does not count; windows end at
// the corners around the point (before, after) as in the smoothing, and reach at most h.
std::vector<double> LocalNoise(const std::vector<TVector2D>& path, const std::vector<int>& before,
                               const std::vector<int>& after, int h)
{
    const int n = int(path.size());
    constexpr double NoSpread = -1; // too few points for a parabola
    std::vector<double> spread(static_cast<size_t>(n));
    TSlidingParabola window(path, path[0]);
    const int reach = std::min(Reaches[0], h);
    for (int i = 0; i < n; ++i) {
        const TParabola::TInverse* inverse;
        const TParabola& sums = window.MoveTo(i, std::max(i - reach, before[size_t(i)]),
                                              std::min(i + reach, after[size_t(i)]), inverse);
        TVector2D value, slope;
        double sumSquares;
        sums.Fit(inverse, value, slope, sumSquares);
        spread[size_t(i)] = sums.Count >= 5 ? sumSquares / sums.Count : NoSpread;
    }
    // The median changes slowly along the boundary: taken at every third point, it holds for
    // the next two.
    constexpr int Stretch = Reaches[2], Every = 3;
    static_assert(Every <= 2 * Stretch + 1);
    std::vector<double> noise(static_cast<size_t>(n), 0);
    // The spread at point i + d of the stretch around i, if it has one (d from -Stretch to
    // Stretch: the stretch wraps round the boundary's ends once).
    const auto spreadAt = [&](int q, double& v) {
        const int j = q < 0 ? q + n : q >= n ? q - n : q;
        if (j < 0 || j >= n || spread[size_t(j)] == NoSpread)
            return false;
        v = spread[size_t(j)];
        return true;
    };
    TSortedStretch around;
    double v;
    for (int q = -Stretch; q <= Stretch; ++q)
        if (spreadAt(q, v))
            around.Insert(v);
    for (int i = 0; i < n; i += Every) {
        if (i > 0)
            for (int k = 0; k < Every; ++k) {
                if (spreadAt(i - Every - Stretch + k, v))
                    around.Remove(v);
                if (spreadAt(i + Stretch - Every + 1 + k, v))
                    around.Insert(v);
            }
        if (around.Count == 0)
            continue;
        std::fill(noise.begin() + i, noise.begin() + std::min(n, i + Every), std::sqrt(around.Middle()));
    }
    return noise;
}

// How the spread about a window's fit grows with the window's points for noise independent
// from point to point: the parabola takes three of their freedoms in each coordinate.
double WhiteGrowth(size_t k)
{
    const double shortest = 2 * Reaches[0] + 1, points = 2 * Reaches[k] + 1;
    return std::sqrt((points - 3) / points * shortest / (shortest - 3));
}

// How far the points of each window around a point may stray from its parabola: a few times
// the noise there, no less than what the pixel grid leaves nor the page's wandering. A longer
// window's many points tell a bend of the shape from the noise more surely than a short
// window's few: its tolerance is the shortest window's less the growth that such noise alone
// would bring.
TTolerances Tolerances(double noise, const TWanderScales& scales)
{
    constexpr double Allowance = 3, GridSpread = 0.2;
    TTolerances t;
    for (size_t k = 0; k < t.size(); ++k)
        t[k] = std::max(scales.Wander, Allowance * std::max(noise, GridSpread) / WhiteGrowth(k));
    return t;
}

// Under strong noise from pixel to pixel, windows grown as far as the noise allows still cut a
// little into where a thin stroke turns, ends or meets another, and there the points around all
// miss the boundary on the same side: each point of the smoothed outline moves half way back by
// the mean of what its own group and the two beside it (no corner among them) miss the
// boundary by. Along an even edge what they miss by is the noise's, and its mean small.
void PullTowardsTheEdge(const std::vector<TVector2D>& path, const std::vector<char>& corner,
                        const std::vector<int>& before, const std::vector<int>& after,
                        std::vector<TVector2D>& out)
{
    const int n = int(path.size());
    std::vector<TVector2D> missed(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        missed[size_t(i)] = {path[size_t(i)].X - out[size_t(i)].X, path[size_t(i)].Y - out[size_t(i)].Y};
    constexpr double Back = 0.5; // 0.35 and 0.65 gain less
    for (int i = 0; i < n; ++i) {
        if (corner[size_t(i)])
            continue;
        double x = 0, y = 0;
        int count = 0;
        for (int j = std::max(i - 1, before[size_t(i)] + 1); j <= std::min(i + 1, after[size_t(i)] - 1);
             ++j) {
            const TVector2D m = missed[size_t(RingIndex(j, n))];
            x += m.X;
            y += m.Y;
            ++count;
        }
        out[size_t(i)].X += Back * x / count;
        out[size_t(i)].Y += Back * y / count;
    }
}

// Where the line through a along u meets the line through b along v, put in meet when it lies
// within two pixels of near (else meet is kept): the vertex of two sides, which the smoothing
// rounds off.
void LinesMeetNear(TVector2D a, TVector2D u, TVector2D b, TVector2D v, TVector2D near, TVector2D& meet)
{
    const double cross = u.X * v.Y - u.Y * v.X;
    if (std::abs(cross) <= 1e-9)
        return;
    const double t = ((b.X - a.X) * v.Y - (b.Y - a.Y) * v.X) / cross;
    const TVector2D at{a.X + t * u.X, a.Y + t * u.Y};
    if (std::hypot(at.X - near.X, at.Y - near.Y) <= 2)
        meet = at;
}

// A side of a grouped boundary, the points between two stops: the line of least squares of
// their distances across it, its direction the boundary's way, and the parabola of those
// distances along it, which tells how the side bends.
struct TSideBend {
    TLineFit Line;
    int Points = 0;
    double AboutBend = 0; // the points' squared distances from the parabola, summed
    double Bend = 0;      // the parabola's square term, to the left of the way
    double Weight = 0;    // what the points tell of Bend: its variance is the noise's over Weight

    // Whether the side bends by more than the noise can hide: the parabola takes more from the
    // squares than the noise would.
    bool Bends() const { return Weight * Bend * Bend > Significant * AboutBend / (Points - 3); }

    static constexpr double Significant = 16; // squared: a bend within four standard errors of none
};

TSideBend SideBend(const std::vector<TVector2D>& path, int from, int to, std::vector<TVector2D>& side)
{
    const int n = int(path.size());
    side.clear();
    for (int j = from + 1; j < to; ++j)
        side.push_back(path[size_t(j % n)]);
    TSideBend s;
    s.Points = int(side.size());
    s.Line = LineThrough(side);
    TVector2D& u = s.Line.Dir;
    if ((side.back().X - side.front().X) * u.X + (side.back().Y - side.front().Y) * u.Y < 0)
        u = {-u.X, -u.Y};
    // Along the line the points' positions t sum to none and are independent of the distances
    // across it: the square term is the distances' regression on what of t * t the line's two
    // terms leave.
    double t2 = 0, t3 = 0;
    for (const TVector2D& q : side) {
        const double t = (q.X - s.Line.Mean.X) * u.X + (q.Y - s.Line.Mean.Y) * u.Y;
        t2 += t * t;
        t3 += t * t * t;
    }
    if (t2 <= 1e-12)
        return s;
    double qq = 0, qd = 0;
    for (const TVector2D& q : side) {
        const double dx = q.X - s.Line.Mean.X, dy = q.Y - s.Line.Mean.Y;
        const double t = dx * u.X + dy * u.Y, d = dy * u.X - dx * u.Y;
        const double square = t * t - t2 / s.Points - t3 / t2 * t;
        qq += square * square;
        qd += square * d;
    }
    if (qq <= 1e-12)
        return s;
    s.Weight = qq;
    s.Bend = qd / qq;
    s.AboutBend = std::max(0.0, s.Line.Across - qd * qd / qq);
    return s;
}

// Whether a side whose own bend the noise hides bends with its neighbours beyond the obtuse
// vertices at its ends, as a gentle curve that those vertices cut into short sides does: together
// they bend by more than the noise hides, and the side bends as much as they do. A straight side
// beside an arc bends less than the arc.
bool BendsWithItsNeighbours(const TSideBend& own, std::span<const TSideBend* const> neighbours)
{
    double weight = 0, bend = 0, aboutBend = own.AboutBend;
    int freedoms = own.Points - 3;
    for (const TSideBend* s : neighbours) {
        weight += s->Weight;
        bend += s->Bend * s->Weight;
        aboutBend += s->AboutBend;
        freedoms += s->Points - 3;
    }
    if (weight <= 0 || own.Weight <= 0)
        return false;
    bend /= weight;
    const double noise = aboutBend / freedoms, together = weight + own.Weight;
    const double pooled = (bend * weight + own.Bend * own.Weight) / together;
    const double differ = own.Bend - bend;
    return together * pooled * pooled > TSideBend::Significant * noise &&
           differ * differ <= TSideBend::Significant * noise * (1 / own.Weight + 1 / weight);
}

// A side of the shape, the stretch of a grouped boundary between two stops, that one straight
// line explains to within what the noise there explains, becomes that line: each smoothed point
// of the side moves onto it. The windows end at the corners, so near them each point's parabola
// is fitted from one side only, and a parabola's value at the end of its window swings with the
// noise several times as far as at its middle; the side's line averages all its points. A side
// that bends, an arc or a slow curve between corners, strays from its line further than the
// noise explains and keeps its windows. The stops may be a small shape's obtuse vertices too
// (corner flags those that are its corners), which windows may cross, waving along the side
// with the noise and rounding the vertex off: a side that ends at such a vertex is as long as
// the vertex's longer chords at least, over which the vertex was found to turn and its sides to
// run straight on (a shorter one may be a lobe's flank), and it may not bend with the sides
// beyond its vertices (BendsWithItsNeighbours). Where both sides of such a vertex become lines,
// the vertex becomes the point where they meet.
void StraightenSides(const std::vector<TVector2D>& path, const std::vector<int>& stops,
                     const std::vector<char>& corner, const std::vector<double>& noise,
                     const TWanderScales& scales, std::vector<TVector2D>& out)
{
    const int n = int(path.size());
    constexpr int FewestPoints = 5; // groups, for a parabola: a side of 15 corners and more
    const size_t count = stops.size();
    if (count < 2)
        return;
    // Side c runs from stop c to the next; measured where it holds enough points for a parabola.
    std::vector<TSideBend> sides(count);
    std::vector<TVector2D> side;
    auto ends = [&](size_t c) { return std::pair{stops[c], c + 1 < count ? stops[c + 1] : stops[0] + n}; };
    for (size_t c = 0; c < count; ++c)
        if (const auto [from, to] = ends(c); to - from - 1 >= FewestPoints)
            sides[c] = SideBend(path, from, to, side);
    std::vector<char> straightened(count, 0);
    for (size_t c = 0; c < count; ++c) {
        const auto [from, to] = ends(c);
        const int m = to - from - 1;
        const bool betweenCorners = corner[size_t(from)] && corner[size_t(to % n)];
        if (m < (betweenCorners ? FewestPoints : 2 * VertexReach))
            continue;
        const TSideBend& s = sides[c];
        const double tolerance = Tolerances(noise[size_t((from + m / 2 + 1) % n)], scales)[0];
        if (s.Line.Across > tolerance * tolerance * m || s.Bends())
            continue;
        const TSideBend* neighbours[2];
        size_t k = 0;
        const size_t previous = (c + count - 1) % count, following = (c + 1) % count;
        if (!corner[size_t(from)] && previous != c && sides[previous].Weight > 0)
            neighbours[k++] = &sides[previous];
        if (!corner[size_t(to % n)] && following != c && following != previous && sides[following].Weight > 0)
            neighbours[k++] = &sides[following];
        if (BendsWithItsNeighbours(s, {neighbours, k}))
            continue;
        straightened[c] = 1;
        const TVector2D mean = s.Line.Mean, u = s.Line.Dir;
        for (int j = from + 1; j < to; ++j) {
            TVector2D& o = out[size_t(j % n)];
            const double t = (o.X - mean.X) * u.X + (o.Y - mean.Y) * u.Y;
            o = {mean.X + t * u.X, mean.Y + t * u.Y};
        }
    }
    for (size_t c = 0; c < count; ++c) {
        const size_t previous = (c + count - 1) % count;
        const int at = stops[c];
        if (corner[size_t(at)] || previous == c || !straightened[c] || !straightened[previous])
            continue;
        const TLineFit &l = sides[previous].Line, &r = sides[c].Line;
        LinesMeetNear(l.Mean, l.Dir, r.Mean, r.Dir, path[size_t(at)], out[size_t(at)]);
    }
}

} // namespace

std::vector<TVector2D> WanderFreePolygon(const TCrackPath& crackPath, const TWanderScales& scales,
                                         double cornerDegrees, bool stopAtVertices, bool straightenAtVertices,
                                         std::vector<char>& corner)
{
    const std::vector<TVector2D> path = GroupedPath(crackPath);
    const int n = int(path.size());
    std::vector<int> corners = ShapeCorners(path, cornerDegrees);
    // One or two corners on a small dot are where the noise turned it sharply: their sides'
    // tangents would meet in pointed tips. A small square or triangle keeps its three and more.
    if (corners.size() < 3 && SmallDot(path))
        corners.clear();
    corner.assign(size_t(n), 0);
    for (const int i : corners)
        corner[size_t(i)] = 1;
    // Each point's window reaches no corner beyond the ones around it; without corners, no
    // further than OutlineReach.
    const int h = corners.empty() ? OutlineReach(n) : n;
    // The corners around each point, unwrapped: the last before it and the first at or after it.
    std::vector<int> before, after;
    StopsAround(corners, n, before, after);
    const std::vector<double> noise = LocalNoise(path, before, after, h);
    // The long windows, which reach past a small shape's side, stop at its obtuse vertices too
    // where asked (longBefore, longAfter); the shorter ones follow the vertex's own turn.
    constexpr size_t FirstLong = 3;
    std::vector<int> longBefore, longAfter, stops = corners;
    if (stopAtVertices || straightenAtVertices) {
        stops = ObtuseVertices(path, cornerDegrees);
        stops.insert(stops.end(), corners.begin(), corners.end());
        std::sort(stops.begin(), stops.end());
        stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
    }
    if (stopAtVertices)
        StopsAround(stops, n, longBefore, longAfter);
    std::vector<TVector2D> out(static_cast<size_t>(n));
    const TVector2D origin = path[0];
    std::vector<TSlidingParabola> windows;
    windows.reserve(std::size(Reaches));
    for (size_t k = 0; k < std::size(Reaches); ++k)
        windows.emplace_back(path, origin);
    // Under strong noise from pixel to pixel, a point whose shortest window strays from its
    // parabola well beyond what the noise there explains lies where the shape turns more sharply
    // than that window follows: a thin stroke's round end, or where thin strokes meet. The
    // parabola would cut the turn short, and the stroke's end with it; the point keeps its place,
    // the mean of its three corners.
    const bool strongNoise = scales.StrongPixelNoise();
    constexpr double SharpTurn = 0.7; // of the shortest window's tolerance: 0.5 and 0.6 hold too
                                      // many points on the noise's own bumps
    // The noise holds for a few points at a time: their tolerances are made once.
    TTolerances tolerance{};
    double toleranceNoise = -1;
    for (int i = 0; i < n; ++i) {
        if (noise[size_t(i)] != toleranceNoise) {
            toleranceNoise = noise[size_t(i)];
            tolerance = Tolerances(toleranceNoise, scales);
        }
        if (corner[size_t(i)]) {
            // Where the tangents of the two sides meet, held within two pixels of the boundary.
            const int prev = before[size_t(i)];
            const int following = i + 1 < n ? after[size_t(i + 1)] : corners.front() + n;
            const TLocalFit l = FitAround(path, std::max(i - h, prev), i, i, tolerance);
            const TLocalFit r = FitAround(path, i, std::min(i + h, following), i, tolerance);
            out[size_t(i)] = {0.5 * (l.At.X + r.At.X), 0.5 * (l.At.Y + r.At.Y)};
            LinesMeetNear(l.At, l.Slope, r.At, r.Slope, path[size_t(i)], out[size_t(i)]);
            continue;
        }
        // The windows doubling in size while the points stay within what the noise explains.
        TVector2D at = path[size_t(i)];
        bool growing = true;
        // But for strong noise the shortest window never stops the growth: its fit is wanted
        // only where the next window's stops it, and most points' next window holds.
        const TParabola* shortest = nullptr;
        const TParabola::TInverse* shortestInverse = nullptr;
        for (size_t k = 0; k < std::size(Reaches); ++k) {
            const int reach = std::min(Reaches[k], h);
            const TParabola::TInverse* inverse;
            const bool longStops = stopAtVertices && k >= FirstLong;
            const int from = longStops ? longBefore[size_t(i)] : before[size_t(i)];
            const int to = longStops ? longAfter[size_t(i)] : after[size_t(i)];
            const TParabola& sums =
                windows[k].MoveTo(i, std::max(i - reach, from), std::min(i + reach, to), inverse);
            if (!growing)
                continue; // moved all the same, to stay in step
            if (k == 0 && !strongNoise) {
                shortest = &sums;
                shortestInverse = inverse;
                continue;
            }
            TVector2D value, slope;
            double sumSquares;
            sums.Fit(inverse, value, slope, sumSquares);
            const double allowed = tolerance[k] * tolerance[k] * sums.Count;
            if (k == 0 ? sumSquares > SharpTurn * SharpTurn * allowed : sumSquares > allowed) {
                growing = false;
                if (k == 1 && shortest) {
                    shortest->Fit(shortestInverse, value, slope, sumSquares);
                    at = {origin.X + value.X, origin.Y + value.Y};
                }
            } else {
                at = {origin.X + value.X, origin.Y + value.Y};
            }
        }
        out[size_t(i)] = at;
    }
    // A small shape's sides between its obtuse vertices are its polygon's sides too.
    StraightenSides(path, stops, corner, noise, scales, out);
    if (strongNoise)
        PullTowardsTheEdge(path, corner, before, after, out);
    return out;
}

double BoundarySpread(const TCrackPath& crackPath)
{
    const std::vector<TVector2D> path = GroupedPath(crackPath);
    const int n = int(path.size());
    const int reach = Reaches[0];
    if (n < 2 * reach + 1)
        return 0;
    std::vector<double> spread(static_cast<size_t>(n));
    TSlidingParabola window(path, path[0]);
    for (int i = 0; i < n; ++i) {
        const TParabola::TInverse* inverse;
        const TParabola& sums = window.MoveTo(i, i - reach, i + reach, inverse);
        TVector2D value, slope;
        double sumSquares;
        sums.Fit(inverse, value, slope, sumSquares);
        spread[size_t(i)] = sumSquares / sums.Count;
    }
    const auto middle = spread.begin() + long(n / 2);
    std::nth_element(spread.begin(), middle, spread.end());
    return std::sqrt(*middle);
}

TWanderEstimate::TWanderEstimate(double cornerDegrees) : CornerDegrees(cornerDegrees) {}

void TWanderEstimate::Add(const TCrackPath& crackPath)
{
    ShortLowerQuartile = WideLowerQuartile = -1;
    // The spread around the parabola through 17 neighbours, every eight corners.
    constexpr int Reach = 8, Every = 8;
    const int corners = int(crackPath.size());
    if (corners >= 8 * Reach)
        for (int i = 0; i < corners; i += Every) {
            const TPixelPoint origin = crackPath[size_t(i)];
            TParabola sums;
            for (int j = i - Reach; j <= i + Reach; ++j) {
                const TPixelPoint p = crackPath[size_t(RingIndex(j, corners))];
                sums.AddPoint(j - i, p.X - origin.X, p.Y - origin.Y);
            }
            TVector2D value, slope;
            double sumSquares;
            FitCentred(sums, Reach, value, slope, sumSquares);
            Spread.push_back(std::sqrt(sumSquares / sums.Count));
        }
    AddShortAndWide(GroupedPath(crackPath));
}

void TWanderEstimate::AddShortAndWide(const std::vector<TVector2D>& path)
{
    const int n = int(path.size());
    const int widest = n / 4; // no window round the most of a small shape
    if (widest < Reaches[0])
        return;
    MeasurableGroups += n;
    // No window across a corner, where the spread is the shape's.
    const std::vector<int> corners = ShapeCorners(path, CornerDegrees);
    std::vector<int> nextCorner(static_cast<size_t>(n)); // the first at or after each point, unwrapped
    for (int i = n - 1, c = corners.empty() ? 3 * n : corners.front() + n; i >= 0; --i) {
        if (std::binary_search(corners.begin(), corners.end(), i))
            c = i;
        nextCorner[size_t(i)] = c;
    }
    for (int i = 0; i < n; i += EveryGroup)
        for (const int scale : {0, 1}) {
            const int reach = scale == 0 ? Reaches[0] : Reaches[2];
            if (reach > widest || nextCorner[size_t((i - reach + n) % n)] + (i - reach < 0 ? -n : 0) <= i + reach)
                continue;
            TParabola sums;
            for (int j = i - reach; j <= i + reach; ++j) {
                const TVector2D p = path[size_t(RingIndex(j, n))];
                sums.AddPoint(j - i, p.X - path[size_t(i)].X, p.Y - path[size_t(i)].Y);
            }
            TVector2D value, slope;
            double sumSquares;
            FitCentred(sums, reach, value, slope, sumSquares);
            (scale == 0 ? Short : Wide).push_back(sumSquares / sums.Count);
        }
}

double TWanderEstimate::ShortQuartile()
{
    if (ShortLowerQuartile < 0)
        ShortLowerQuartile = Quartile(Short, 1);
    return ShortLowerQuartile;
}

double TWanderEstimate::WideQuartile()
{
    if (WideLowerQuartile < 0)
        WideLowerQuartile = Quartile(Wide, 1);
    return WideLowerQuartile;
}

// The least and most a window's points may stray from its parabola however the page wanders.
constexpr double LeastWander = 0.5, MostWander = 1.7;

double TWanderEstimate::Tolerance()
{
    if (Spread.empty())
        return LeastWander;
    // A clean digital edge spreads by 0.39 px around its parabola (the staircase); the scan's
    // own wandering adds to that in squares. A window may grow while its spread stays within
    // a tolerance that grows with the wandering: fitted on scans from mild to harsh.
    const auto middle = Spread.begin() + long(Spread.size() / 2);
    std::nth_element(Spread.begin(), middle, Spread.end());
    constexpr double GridSpread = 0.39;
    const double noise = std::sqrt(std::max(0.0, *middle * *middle - GridSpread * GridSpread));
    const double wander = std::clamp(0.17 + 4.0 * noise, LeastWander, MostWander);
    if (Short.empty() || Wide.empty())
        return wander;
    // That spread counts noise of each pixel on its own as wandering too, which it is not:
    // short and wide windows see such noise alike, and wide ones gain little by averaging it
    // while they smooth across the vertices and small radii of small shapes. Noise correlated
    // along the edge, a wandering over several pixels, is followed by short windows and left
    // in wide ones: the spread grows threefold and more from the short window to the wide one,
    // and windows must grow wide to average it out. So the tolerance is held to what that
    // growth explains, in the lower quartile at each window length, the even stretches, where
    // the spread is the noise's and the grid's, not the shape's.
    const double growth = std::sqrt(WideQuartile() / std::max(ShortQuartile(), 1e-6));
    return std::clamp(std::min(wander, 0.45 * (growth - 1)), LeastWander, MostWander);
}

TWanderScales TWanderEstimate::Scales()
{
    TWanderScales scales;
    scales.Wander = Tolerance();
    if (!Short.empty() && !Wide.empty()) {
        scales.Noise = std::sqrt(ShortQuartile());
        scales.Growth = std::sqrt(WideQuartile() / std::max(ShortQuartile(), 1e-6));
        scales.Measured = EveryGroup * double(Short.size()) / MeasurableGroups;
        scales.TypicalSpread = std::sqrt(Quartile(Short, 2));
    }
    return scales;
}

double TWanderScales::ThinTolerance() const
{
    // The wandering over a stretch as long as a straight piece of a thin stroke's side: with
    // light noise the pieces follow the pixels, with heavy or correlated noise they average it.
    constexpr double Allowance = 1.5, Least = 0.3, Most = 1.2;
    return std::clamp(Allowance * Noise * Growth, Least, Most);
}

TWanderScales TWanderScales::WithoutWandering() const
{
    TWanderScales scales = *this;
    scales.Growth = std::min(Growth, WhiteGrowth(std::size(Reaches) - 1));
    // The wandering that growth explains (Tolerance) is below the least.
    scales.Wander = LeastWander;
    return scales;
}

bool TWanderScales::StrongPixelNoise() const
{
    constexpr double MostGrowth = 2.6;
    return Noise >= StrongNoise && Growth <= MostGrowth;
}

bool TWanderScales::MarksAScan() const
{
    constexpr double MostOfTheEdge = 0.5;
    return Noise >= StrongNoise && Growth >= WhiteGrowth(2) && Measured >= MostOfTheEdge;
}

bool TWanderScales::WindowsSmooth(double boundarySpread) const
{
    // Windows sized by the noise at each place follow strokes down to the thinnest, whose
    // straight pieces, held to a tolerance that grows with the noise (ThinTolerance), run on
    // across their bends and round their ends. A boundary more jagged than the page's noise
    // explains is strokes and gaps that the noise merged into one blot, or a speck: windows
    // would grow as far as its spread allows and fill its notches in, while straight pieces
    // keep them. The boundary's spread is a middle value, so it is weighed against the page's
    // middle one: held to the lower quartile, many boundaries of ordinary strokes and curves,
    // whose spread sits only a little above the page's middle, kept the straight pieces.
    constexpr double Explained = 1.5;
    return boundarySpread <= Explained * TypicalSpread;
}

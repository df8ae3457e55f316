// Centre lines in stages: thinning (TraceThinning), the skeleton's graph with spurs pruned and
// crossings merged (TraceSkeletonGraph), then the geometry of each chain here: straight pieces
// moved to the middle of the stroke, the part near junctions and ends dropped where thinning
// bends away from the true line, junctions placed where the strokes' lines cross (at the tip,
// where a stroke turns back on itself), ends carried out to the stroke's true end, and bends
// that thinning rounds folded back into corners.
#include "TraceCentreLine.h"

#include "TraceDots.h"
#include "TraceFit.h"
#include "TraceLineFit.h"
#include "TraceSkeletonGraph.h"
#include "TraceThinning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

namespace {

TVector2D Unit(TVector2D from, TVector2D to)
{
    const double l = Distance(from, to);
    return l > 1e-9 ? TVector2D{(to.X - from.X) / l, (to.Y - from.Y) / l} : TVector2D{0, 0};
}

// Whether the pixel holding p is ink: where lines of strokes meet or end, they are in the ink.
bool InkAt(const TMonoBitmap& ink, TVector2D p)
{
    return ink.Ink(int(std::floor(p.X)), int(std::floor(p.Y)));
}

// Half the stroke's width at p across the direction dir, measured to both edges.
double HalfWidthAcross(const TMonoBitmap& ink, TVector2D p, TVector2D dir, double limit)
{
    double left = 0, right = 0;
    InkReachBothWays(ink, p, {-dir.Y, dir.X}, limit, left, right);
    return 0.5 * (left + right);
}

// A chain on its way to a centre line. Its ends are junctions (node >= 0 with three branches
// or more), stroke ends (Free), or none (closed).
struct TCentreChain {
    std::vector<TVector2D> Points;
    bool Closed = false;
    int NodeA = -1, NodeB = -1;
    bool FreeA = false, FreeB = false;
    double Radius = 1;  // half the stroke's width along it
    bool Dropped = false;
    bool FromEdges = false; // its line was found from its ink's outer edges: it stays
};

// How far p lies from the middle of the stroke along normal, to the side normal points to,
// up to maxShift: averaged over five places along the stroke, as one measurement is quantised
// to a quarter pixel and follows the staircase. False where nothing could be measured.
bool OffsetFromMiddle(const TMonoBitmap& ink, TVector2D p, TVector2D along, double maxShift, double& offset)
{
    const TVector2D normal{-along.Y, along.X};
    double sum = 0;
    int count = 0;
    for (int k = -2; k <= 2; ++k) {
        const TVector2D o{p.X + k * along.X, p.Y + k * along.Y};
        double forward, backward;
        if (!InkReachBothWays(ink, o, normal, 64, forward, backward))
            continue;
        // A side reaching much further than the other has met another stroke, or missed
        // a small hole: that measurement is left out.
        const double twice = backward - forward;
        if (std::abs(twice) > 2 * maxShift + 1)
            continue;
        sum += 0.5 * twice;
        ++count;
    }
    if (count == 0)
        return false;
    offset = sum / count;
    return true;
}

// Moves each straight piece across the stroke to the middle between its two edges, measured
// at points along it; a vertex becomes the meeting point of its two moved pieces, or where
// they turn little, the mean of their moves. Near a folded corner the edges across are those
// of the joint, not of the piece's stroke: there nothing is measured.
void CentrePieces(const TMonoBitmap& ink, std::vector<TVector2D>& p, const std::vector<char>& folded,
                  bool closed, double radius)
{
    // Thinning of thick ink strays from the middle by a fraction of the width; further than
    // that a measurement has met another stroke.
    const double maxShift = std::max(1.0, 0.3 * radius);
    const int n = int(p.size());
    const int edges = closed ? n : n - 1;
    if (edges < 1)
        return;
    // Each piece's direction and move, in one block: a page has some ten thousand chains.
    struct TPieceMove {
        TVector2D Dir, Move;
    };
    std::vector<TPieceMove> pieces(static_cast<size_t>(edges));
    for (int k = 0; k < edges; ++k) {
        const TVector2D a = p[size_t(k)], b = p[size_t((k + 1) % n)];
        const TVector2D u = Unit(a, b);
        pieces[size_t(k)].Dir = u;
        const double len = Distance(a, b);
        double sum = 0, offset = 0;
        int count = 0;
        const double from = folded[size_t(k)] ? std::min(len, 2 * radius + 2) : 0;
        const double to = folded[size_t((k + 1) % n)] ? std::max(from, len - 2 * radius - 2) : len;
        // Five measurements a pixel apart cover a short piece; a longer one gets them at a
        // quarter and three quarters of its length too.
        for (const double f : {0.25, 0.5, 0.75})
            if (to > from && (to - from >= 8 || f == 0.5) &&
                OffsetFromMiddle(ink,
                                 {a.X + (from + f * (to - from)) * u.X, a.Y + (from + f * (to - from)) * u.Y},
                                 u, maxShift, offset)) {
                sum += offset;
                ++count;
            }
        const double shift = count ? std::clamp(-sum / count, -maxShift, maxShift) : 0.0;
        pieces[size_t(k)].Move = {-u.Y * shift, u.X * shift};
    }
    // Each vertex moves by what its own pieces measured: it is rewritten in place.
    for (int i = 0; i < n; ++i) {
        const int in = closed ? (i + edges - 1) % edges : i - 1, outEdge = closed || i < edges ? i : -1;
        if (in < 0 || outEdge < 0) {  // an end of an open chain
            const TVector2D m = pieces[size_t(in < 0 ? outEdge : in)].Move;
            p[size_t(i)] = {p[size_t(i)].X + m.X, p[size_t(i)].Y + m.Y};
            continue;
        }
        const TVector2D u = pieces[size_t(in)].Dir, v = pieces[size_t(outEdge)].Dir;
        const TVector2D mu = pieces[size_t(in)].Move, mv = pieces[size_t(outEdge)].Move;
        const double cross = u.X * v.Y - u.Y * v.X;
        TVector2D q{p[size_t(i)].X + 0.5 * (mu.X + mv.X), p[size_t(i)].Y + 0.5 * (mu.Y + mv.Y)};
        if (std::abs(cross) > 0.3) {
            // Where the moved lines through p + mu (along u) and p + mv (along v) meet.
            const TVector2D a{p[size_t(i)].X + mu.X, p[size_t(i)].Y + mu.Y}, b{p[size_t(i)].X + mv.X, p[size_t(i)].Y + mv.Y};
            const double t = ((b.X - a.X) * v.Y - (b.Y - a.Y) * v.X) / cross;
            const TVector2D meet{a.X + t * u.X, a.Y + t * u.Y};
            if (Distance(meet, q) <= 2 * maxShift)
                q = meet;
        }
        p[size_t(i)] = q;
    }
}

// The corners that fitting a chain's points keeps: an open chain's two ends. One vector serves
// every fit of every chain, as a page has some ten thousand of them.
class TChainEnds {
public:
    const std::vector<char>& Of(size_t points, bool closed)
    {
        Flags.assign(points, 0);
        if (!closed && points > 0)
            Flags.front() = Flags.back() = 1;
        return Flags;
    }

private:
    std::vector<char> Flags;
};

// Thinning rounds a bend where two straight strokes meet, cutting inside it by up to
// half the width. A short run of pieces between two long straight ones, which together turn
// by a clear angle, is folded into the corner where the long pieces' lines meet. The long
// pieces are judged on a coarser polygon, straight to within a tenth of the width (a thick
// stroke's skeleton wanders by more than the half pixel of the fine one); its vertices are
// vertices of the fine polygon, whose run between them becomes the corner.
void FoldBends(const TMonoBitmap& ink, std::vector<TVector2D>& fine, std::vector<char>& folded, bool closed,
               double radius, TChainEnds& ends)
{
    constexpr double MinTurn = 0.4;  // radians
    constexpr double MaxBendWidths = 8;  // longest bend, in stroke half-widths
    constexpr double JointWidening = 1.1;
    constexpr double RoundJointShortfall = 0.05;
    constexpr double ThickRadius = 6; // thinner strokes' round joints are cut by a pixel at most
    const double legTolerance = std::clamp(0.1 * radius, 0.5, 1.5);
    bool changed = true;
    std::vector<int> place;
    while (changed && fine.size() >= 4) {
        changed = false;
        const std::vector<TVector2D> p = FitWithin(fine, ends.Of(fine.size(), closed), closed, legTolerance);
        if (p.size() < 4)
            return;
        // Where each coarse vertex lies in the fine polygon.
        place.clear();
        place.reserve(p.size());
        for (size_t k = 0, f = 0; k < p.size(); ++k) {
            while (f < fine.size() && (fine[f].X != p[k].X || fine[f].Y != p[k].Y))
                ++f;
            place.push_back(int(f));
        }
        if (place.back() >= int(fine.size()))
            return;
        const int n = int(p.size()), fn = int(fine.size());
        const int edges = closed ? n : n - 1;
        auto at = [&](int i) { return p[size_t((i % n + n) % n)]; };
        for (int i = closed ? 0 : 1; i < edges && !changed; ++i) {
            // The bend runs from vertex i to vertex j; edge (i - 1, i) comes in, (j, j + 1)
            // goes out.
            const double in = Distance(at(i - 1), at(i));
            double window = 0;
            for (int j = i + 1; j < (closed ? i + n - 2 : n - 1); ++j) {
                window += Distance(at(j - 1), at(j));
                if (window > MaxBendWidths * radius + 2)
                    break;
                const double out = Distance(at(j), at(j + 1));
                if (in < std::max(radius, 0.5 * window) || out < std::max(radius, 0.5 * window))
                    continue;
                const TVector2D u = Unit(at(i - 1), at(i)), v = Unit(at(j), at(j + 1));
                const double cross = u.X * v.Y - u.Y * v.X, dot = u.X * v.X + u.Y * v.Y;
                const double turn = std::abs(std::atan2(cross, dot));
                if (turn < MinTurn || std::abs(cross) < 1e-9)
                    continue;
                // Two strokes meeting at an inner angle 2a are rounded off over about
                // r / tan(a) on either side of their corner.
                const double a = 0.5 * (std::numbers::pi - turn);
                if (window > 2 * radius * (1 + 1 / std::tan(a)) + 2)
                    continue;
                const double t = ((at(j).X - at(i).X) * v.Y - (at(j).Y - at(i).Y) * v.X) / cross;
                const TVector2D corner{at(i).X + t * u.X, at(i).Y + t * u.Y};
                const TVector2D middle{0.5 * (at(i).X + at(j).X), 0.5 * (at(i).Y + at(j).Y)};
                // The corner of two strokes lies in their joint's ink; where the lines meet out
                // on the paper, as at a cusp whose legs run on nearly parallel, the bend is none.
                if (t < 0 || Distance(corner, middle) > window + 2 * radius || !InkAt(ink, corner))
                    continue;
                // Where strokes meet at a sharp joint, the ink is wider than either stroke;
                // along a curved stroke it is not. At a round joint it is not wider, but the
                // corner lies in the middle of the ink, as deep as the stroke's half-width,
                // where the lines meeting at a curve's bend lie outside its middle.
                // The bend's vertices are read in place unless they wrap round a closed chain.
                std::vector<TVector2D> wrapped;
                if (j >= n)
                    for (int k = i; k <= j; ++k)
                        wrapped.push_back(at(k));
                const std::span<const TVector2D> bend =
                    j < n ? std::span<const TVector2D>(p).subspan(size_t(i), size_t(j - i + 1)) : wrapped;
                const TVector2D inBend = PointAlong(bend, 0.5 * window);
                if (InkRadius(ink, int(std::floor(inBend.X)), int(std::floor(inBend.Y))) <
                        JointWidening * radius &&
                    (radius < ThickRadius ||
                     InkRadius(ink, int(std::floor(corner.X)), int(std::floor(corner.Y))) <
                         radius - std::max(1.5, RoundJointShortfall * radius)))
                    continue;
                // Vertices i..j become the corner.
                const int first = place[size_t(i % n)],
                          span = ((place[size_t(j % n)] - first) % fn + fn) % fn;
                std::vector<TVector2D> q;
                std::vector<char> qf;
                for (int k = 0; k < fn; ++k) {
                    const int from_i = ((k - first) % fn + fn) % fn;
                    if (from_i == 0) {
                        q.push_back(corner);
                        qf.push_back(1);
                    } else if (from_i > span) {
                        q.push_back(fine[size_t(k)]);
                        qf.push_back(folded[size_t(k)]);
                    }
                }
                fine.swap(q);
                folded.swap(qf);
                changed = true;
                break;
            }
        }
    }
}

// Straight pieces through the pixel centres within half a pixel (a straight stroke is a
// staircase within half a pixel of its line), ends kept.
std::vector<TVector2D> StraightPieces(const std::vector<TVector2D>& p, bool closed, TChainEnds& ends)
{
    constexpr double SkeletonStraightness = 0.5;
    return FitWithin(p, ends.Of(p.size(), closed), closed, SkeletonStraightness);
}

// Strokes at least this half-wide have their middle lines placed on the ridge of the ink
// (FollowRidge); on thinner ones the pixel grid is coarser than the error.
constexpr double RidgeRadius = 8;

// The middle of a stroke is where the ink reaches furthest to either side: the centres of the
// widest discs inside the ink. A thick stroke drawn along a polygon has a corner there at every
// vertex, which thinning and straight pieces round off by a few pixels. Points every few pixels
// along the chain move across it, along the normal (at a vertex, the bisector), to where the
// ink is deepest; the chain becomes the straight pieces through them. A stroke end moves too,
// with the half-width behind it, where thinning hooks it off the middle; an end at a junction
// stays. Where the deepest place
// lies at the end of the search, the line has met other ink, and the point stays.
void FollowRidge(const TMonoBitmap& ink, std::vector<TVector2D>& p, bool closed, double radius, bool freeA,
                 bool freeB)
{
    constexpr double AloneWidening = 1.1;
    const int n = int(p.size());
    if (radius < RidgeRadius || n < 2)
        return;
    const double spacing = std::max(2.5, 0.05 * radius), reach = 0.2 * radius + 2, step = 0.5;
    const int edges = closed ? n : n - 1;
    std::vector<TVector2D> moved;
    std::vector<char> ends;
    auto ridge = [&](TVector2D q, TVector2D normal) {
        // Where the ink across is much wider than the stroke, the stroke runs into other ink
        // (a joint, a bend folding back on itself): the deepest place there is no middle of it.
        double along = 0, against = 0;
        if (!InkReachBothWays(ink, q, normal, 4 * radius + 8, along, against) ||
            along + against > 2 * AloneWidening * radius + 2)
            return q;
        // The depth across a stroke running alone rises to its middle line and falls beyond:
        // from the middle between the edges, uphill in half pixels to the top; then the top of
        // the parabola through the depths a pixel either side of it. A place is that of the
        // pixel centre whose depth is measured, across the line, so that it does not snap to
        // the grid.
        // The search steps by half pixels and looks again a pixel either side of the top: each
        // pixel's depth is measured once and then remembered, for the last few pixels met.
        struct TDepth {
            int X, Y;
            double Radius;
        };
        std::array<TDepth, 8> met;
        size_t metCount = 0;
        auto depth = [&](double t, double& at) {
            const int x = int(std::floor(q.X + t * normal.X)), y = int(std::floor(q.Y + t * normal.Y));
            at = (x + 0.5 - q.X) * normal.X + (y + 0.5 - q.Y) * normal.Y;
            for (size_t k = 0; k < std::min(metCount, met.size()); ++k)
                if (met[k].X == x && met[k].Y == y)
                    return met[k].Radius;
            const double found = InkRadius(ink, x, y);
            met[metCount++ % met.size()] = {x, y, found};
            return found;
        };
        double t = 0.5 * (along - against), at = 0, d = depth(t, at);
        for (const double dir : {step, -step}) {
            for (double next = depth(t + dir, at); next > d && std::abs(t + dir) <= reach;
                 next = depth(t + dir, at)) {
                t += dir;
                d = next;
            }
        }
        if (std::abs(t) > reach - step)
            return q;
        double x0 = 0, x1 = 0, x2 = 0;
        const double y0 = depth(t - 1, x0), y1 = depth(t, x1), y2 = depth(t + 1, x2);
        const double denom = (x0 - x1) * (x0 - x2) * (x1 - x2);
        double top = x1;
        if (std::abs(denom) > 1e-6) {
            const double a = (x2 * (y1 - y0) + x1 * (y0 - y2) + x0 * (y2 - y1)) / denom;
            const double b = (x2 * x2 * (y0 - y1) + x1 * x1 * (y2 - y0) + x0 * x0 * (y1 - y2)) / denom;
            if (a < 0)
                top = std::clamp(-b / (2 * a), std::min(x0, x2), std::max(x0, x2));
        }
        return TVector2D{q.X + top * normal.X, q.Y + top * normal.Y};
    };

    // Along a straight piece the middle is already found; only around a vertex where the line
    // turns, within a half-width either way, is it looked at again. The steps of a slanted
    // straight stroke's pieces turn one way and back, and add up to nothing.
    constexpr double LeastTurn = 0.15; // radians
    std::vector<double> turn(size_t(n), 0), at(size_t(n), 0);
    for (int k = closed ? 0 : 1; k < (closed ? n : n - 1); ++k) {
        const TVector2D w = Unit(p[size_t((k + n - 1) % n)], p[size_t(k)]),
                        u = Unit(p[size_t(k)], p[size_t((k + 1) % n)]);
        turn[size_t(k)] = std::atan2(w.X * u.Y - w.Y * u.X, w.X * u.X + w.Y * u.Y);
    }
    for (int k = 1; k < n; ++k)
        at[size_t(k)] = at[size_t(k - 1)] + Distance(p[size_t(k - 1)], p[size_t(k)]);
    std::vector<char> turns(size_t(n), 0);
    for (int k = 0, lo = 0, hi = 0; k < n; ++k) {
        while (at[size_t(k)] - at[size_t(lo)] > radius)
            ++lo;
        while (hi + 1 < n && at[size_t(hi + 1)] - at[size_t(k)] <= radius)
            ++hi;
        double sum = 0;
        for (int j = lo; j <= hi; ++j)
            sum += turn[size_t(j)];
        turns[size_t(k)] = std::abs(sum) >= LeastTurn && turn[size_t(k)] != 0;
    }
    for (int k = 0; k < edges; ++k) {
        const int next = (k + 1) % n;
        const TVector2D a = p[size_t(k)], b = p[size_t(next)];
        const TVector2D u = Unit(a, b);
        // At the vertex: across the bisector of the pieces meeting there.
        TVector2D across{-u.Y, u.X};
        if (turns[size_t(k)]) {
            const TVector2D w = Unit(p[size_t((k + n - 1) % n)], a);
            const TVector2D mean = Unit({0, 0}, {u.X + w.X, u.Y + w.Y});
            if (mean.X != 0 || mean.Y != 0)
                across = {-mean.Y, mean.X};
        }
        const bool end = !closed && k == 0;
        moved.push_back(turns[size_t(k)] || (end && freeA) ? ridge(a, across) : a);
        ends.push_back(end);
        const double len = Distance(a, b);
        const int pieces = std::max(1, int(std::round(len / spacing)));
        for (int i = 1; i < pieces; ++i) {
            const double f = double(i) / pieces;
            const double along = at[size_t(k)] + f * len;
            if ((turns[size_t(k)] && f * len <= radius) || (turns[size_t(next)] && (1 - f) * len <= radius) ||
                (freeA && along <= radius) || (freeB && at.back() - along <= radius)) {
                moved.push_back(ridge({a.X + f * (b.X - a.X), a.Y + f * (b.Y - a.Y)}, {-u.Y, u.X}));
                ends.push_back(0);
            }
        }
    }
    if (!closed) {
        const TVector2D u = Unit(p[size_t(n - 2)], p.back());
        moved.push_back(freeB ? ridge(p.back(), {-u.Y, u.X}) : p.back());
        ends.push_back(1);
    }
    constexpr double RidgeStraightness = 0.5;
    p = FitWithin(moved, ends, closed, RidgeStraightness);
}

// Cuts off the start of an open chain up to where it leaves the circle of the given radius
// around centre; all but the last point when it never does.
void TrimStart(std::vector<TVector2D>& p, TVector2D centre, double radius)
{
    size_t k = 0;
    while (k + 1 < p.size() && Distance(p[k + 1], centre) < radius)
        ++k;
    if (k + 1 >= p.size()) {
        p.erase(p.begin(), p.end() - 1);
        return;
    }
    // Where the piece from p[k] to p[k + 1] crosses the circle.
    const TVector2D a = p[k], b = p[k + 1];
    const double dx = b.X - a.X, dy = b.Y - a.Y, fx = a.X - centre.X, fy = a.Y - centre.Y;
    const double qa = dx * dx + dy * dy, qb = 2 * (fx * dx + fy * dy), qc = fx * fx + fy * fy - radius * radius;
    const double disc = std::max(0.0, qb * qb - 4 * qa * qc);
    const double t = qa > 0 ? std::clamp((-qb + std::sqrt(disc)) / (2 * qa), 0.0, 1.0) : 0.0;
    p.erase(p.begin(), p.begin() + long(k));
    p[0] = {a.X + t * dx, a.Y + t * dy};
}

// How far thinning bends away from the true line around a junction.
double JunctionReach(const TSkeletonNode& n) { return 1.5 * n.Radius + n.Spread + 1; }

// Stage: each chain as straight pieces along the middle of its stroke, without the parts
// near junctions and stroke ends where thinning leaves the true line. A lone stroke shorter
// than it is wide is a blob and goes to onBlob instead.
std::vector<TCentreChain> CentreChains(const TMonoBitmap& ink, const TSkeletonGraph& g,
                                       std::vector<TSkeletonChain> chains,
                                       const std::function<void(int, int)>& onBlob)
{
    std::vector<TCentreChain> out;
    out.reserve(chains.size());
    // Scratch for every chain: the ends fitting keeps, and the corners bends are folded into.
    TChainEnds ends;
    std::vector<char> folded;
    for (TSkeletonChain& sc : chains) {
        if (sc.Points.size() < 2)
            continue;
        TCentreChain c;
        c.Closed = sc.Closed;
        const TVector2D mid = sc.Points[sc.Points.size() / 2];
        // The stroke's half-width: the median of five places along it, as one place may be
        // where it meets another.
        double radii[5];
        for (int k = 0; k < 5; ++k) {
            const TVector2D q = sc.Points[(sc.Points.size() - 1) * size_t(2 * k + 1) / 10];
            radii[k] = InkRadius(ink, int(q.X), int(q.Y));
        }
        std::nth_element(radii, radii + 2, radii + 5);
        c.Radius = std::max(0.5, radii[2]);
        if (!sc.Closed) {
            c.FreeA = g.Degree(sc.A) == 1;
            c.FreeB = g.Degree(sc.B) == 1;
            c.NodeA = c.FreeA ? -1 : sc.A;
            c.NodeB = c.FreeB ? -1 : sc.B;
            // A lone stub: the skeleton of a blob that is no stroke.
            if (c.FreeA && c.FreeB && PolylineLength(sc.Points) < 2.0 * c.Radius) {
                onBlob(int(mid.X), int(mid.Y));
                continue;
            }
        }
        c.Points.assign(sc.Points.begin(), sc.Points.end());
        if (!c.Closed) {
            for (const bool atA : {true, false}) {
                if (!atA)
                    std::reverse(c.Points.begin(), c.Points.end());
                const int node = atA ? c.NodeA : c.NodeB;
                const bool free = atA ? c.FreeA : c.FreeB;
                if (node >= 0)
                    TrimStart(c.Points, g.Nodes[size_t(node)].Pos, JunctionReach(g.Nodes[size_t(node)]));
                else if (free)
                    TrimStart(c.Points, c.Points.front(), std::min(std::max(0.5 * c.Radius, 2.0), 0.25 * PolylineLength(c.Points)));
                if (!atA)
                    std::reverse(c.Points.begin(), c.Points.end());
            }
        }
        c.Points = StraightPieces(c.Points, c.Closed, ends);
        folded.assign(c.Points.size(), 0);
        FoldBends(ink, c.Points, folded, c.Closed, c.Radius, ends);
        CentrePieces(ink, c.Points, folded, c.Closed, c.Radius);
        // Measuring the middle is quantised: pieces that now line up again are merged.
        c.Points = StraightPieces(c.Points, c.Closed, ends);
        FollowRidge(ink, c.Points, c.Closed, c.Radius, c.FreeA, c.FreeB);
        out.push_back(std::move(c));
    }
    return out;
}

// The line in which a chain arrives at one of its ends: through its last point, in the
// direction of its last stretch of about a stroke width.
struct TEndLine {
    TVector2D At, Dir;
    double Support = 0;  // length of chain behind it
};

// A thick stroke's chain lies on the ridge of its ink, the hook of thinning at its end gone:
// a stretch of a half-width behind its end is its line there.
bool OnRidge(const TCentreChain& c)
{
    return c.Radius >= RidgeRadius;
}

TEndLine EndLine(const TCentreChain& c, bool atA)
{
    // Measured from the end: at B on a reversed copy, at A on the chain itself.
    std::vector<TVector2D> reversed;
    if (!atA)
        reversed.assign(c.Points.rbegin(), c.Points.rend());
    const std::span<const TVector2D> p = atA ? std::span<const TVector2D>(c.Points) : reversed;
    const double len = PolylineLength(p);
    // A thin stroke's end hooks off by a pixel or so: its direction needs a longer stretch. A
    // thick one's end lies on the ridge and may follow a bend shortly before it.
    const bool free = atA ? c.FreeA : c.FreeB;
    const double stretch = free ? std::max(8.0, 3 * c.Radius) : std::max(3.0, 2 * c.Radius);
    const TVector2D back = PointAlong(p, std::min(len, free && OnRidge(c) ? c.Radius : stretch));
    return {p.front(), Unit(back, p.front()), std::min(len, 2 * c.Radius)};
}

// Where the lines through a along u and through b along v meet; false when nearly parallel.
bool Meet(TVector2D a, TVector2D u, TVector2D b, TVector2D v, TVector2D& at)
{
    const double cross = u.X * v.Y - u.Y * v.X;
    if (std::abs(cross) < 0.25)
        return false;
    const double t = ((b.X - a.X) * v.Y - (b.Y - a.Y) * v.X) / cross;
    at = {a.X + t * u.X, a.Y + t * u.Y};
    return true;
}

// The direction in which an arm truly arrives at a bar, judged from the ink: the stretch of
// the arm inside the junction's reach, which thinning bends, may turn from the part of the
// chain before it (a letter's bowl meeting its stem). Lines from at turned either way from dir
// are walked up to the bar's edge; along the right one the ink reaches the stroke's half-width
// to either side, on the side that does not run into the bar or another stroke at least. Answers
// dir where no turned line is clearly better.
TVector2D ArmDirection(const TMonoBitmap& ink, TVector2D at, TVector2D dir, double radius, TVector2D barAt,
                       TVector2D barDir, double barRadius)
{
    constexpr double MostTurn = 0.7, TurnStep = 0.05; // radians
    constexpr double Step = 2;                        // pixels between measurements
    // The mean misfit along u; false where u meets no bar far enough ahead, and where the misfit
    // cannot come below worse, which is seen as soon as the sum so far reaches it: each
    // measurement only adds to the sum, and their count is known beforehand.
    auto misfit = [&](TVector2D u, double worse, double& score) {
        TVector2D meet;
        if (!Meet(at, u, barAt, barDir, meet))
            return false;
        const double toBar = (meet.X - at.X) * u.X + (meet.Y - at.Y) * u.Y;
        const double sine = std::abs(u.X * barDir.Y - u.Y * barDir.X); // of the angle to the bar
        const double before = toBar - (barRadius + 1) / std::max(sine, 0.3);
        if (before < 3 * Step)
            return false;
        int count = 0;
        for (double s = Step; s <= before; s += Step)
            ++count;
        const TVector2D normal{-u.Y, u.X};
        double sum = 0;
        for (double s = Step; s <= before; s += Step) {
            if (sum / count >= worse)
                return false;
            const TVector2D q{at.X + s * u.X, at.Y + s * u.Y};
            double left = 0, right = 0;
            if (!InkReachBothWays(ink, q, normal, 4 * radius + 4, left, right)) {
                sum += radius;
                continue;
            }
            sum += std::min(std::abs(left - radius), std::abs(right - radius));
        }
        score = sum / count;
        return true;
    };
    double best = 0;
    if (!misfit(dir, std::numeric_limits<double>::infinity(), best))
        return dir;
    TVector2D out = dir;
    const double start = best;
    // A turned line is taken only where it fits clearly better than dir, and then the best one.
    // No misfit is below 0 (unless the radius is): where that bar is not above 0, none passes.
    const double clearly = std::min(start - 1, 0.75 * start);
    if (clearly <= 0 && radius >= 0)
        return dir;
    for (double turn = -MostTurn; turn <= MostTurn + 1e-9; turn += TurnStep) {
        const TVector2D u{dir.X * std::cos(turn) - dir.Y * std::sin(turn),
                          dir.X * std::sin(turn) + dir.Y * std::cos(turn)};
        const double worse = radius >= 0 ? std::min(best, clearly) : std::numeric_limits<double>::infinity();
        double score;
        if (misfit(u, worse, score) && score < best) {
            best = score;
            out = u;
        }
    }
    return best < start - 1 && best < 0.75 * start ? out : dir;
}

// Where an arm meets a bar at a slant, its line near the bar lies in the joint's ink and is
// seen poorly, while its edges are seen well where they leave the bar's side: along a line just
// off that side, the arm's ink is one run whose middle lies on the arm's middle line and whose
// length is its width over the sine of the angle between arm and bar. The junction is placed
// from that run when it agrees with the line's meeting point, meet, to within the arm's width.
TVector2D MeetAtBarSide(const TMonoBitmap& ink, TVector2D meet, TVector2D bar, double barRadius,
                        TVector2D armDir, double armRadius)
{
    constexpr double Off = 1.5;          // pixels off the bar's side
    constexpr double Sample = 0.25;      // pixels between samples along it
    constexpr double MaxDisagree = 0.26; // radians between the run's angle and the line's
    TVector2D normal{-bar.Y, bar.X};     // towards the side the arm comes from
    if (normal.X * armDir.X + normal.Y * armDir.Y > 0)
        normal = {-normal.X, -normal.Y};
    const double sine = std::abs(armDir.X * bar.Y - armDir.Y * bar.X);
    const double cosine = armDir.X * bar.X + armDir.Y * bar.Y; // the arm's drift along the bar
    if (sine < 0.3 || armRadius < 2)
        return meet;
    // Where the arm's line crosses the line off the bar's side, and the run of ink there.
    const double d = barRadius + Off;
    const TVector2D c{meet.X + d * normal.X - d * cosine / sine * bar.X,
                      meet.Y + d * normal.Y - d * cosine / sine * bar.Y};
    auto inkAt = [&](double s) {
        return ink.Ink(int(std::floor(c.X + s * bar.X)), int(std::floor(c.Y + s * bar.Y)));
    };
    if (!inkAt(0))
        return meet;
    const double most = 2 * armRadius / sine + armRadius;
    double lo = 0, hi = 0;
    while (lo > -most && inkAt(lo - Sample))
        lo -= Sample;
    while (hi < most && inkAt(hi + Sample))
        hi += Sample;
    if (lo <= -most || hi >= most)
        return meet;
    const double runSine = std::min(1.0, 2 * armRadius / (hi - lo + Sample));
    const double runAngle = std::asin(runSine), lineAngle = std::asin(std::min(1.0, sine));
    if (std::abs(runAngle - lineAngle) > MaxDisagree)
        return meet;
    // Near a right angle the run's length hardly changes with the angle: there the line's
    // angle holds.
    constexpr double SteepSine = 0.9;
    const double useSine = runSine < SteepSine ? runSine : sine;
    const double drift = (cosine < 0 ? -1 : 1) * std::sqrt(std::max(0.0, 1 - useSine * useSine)) / useSine;
    const double mid = 0.5 * (lo + hi);
    const TVector2D m{c.X + mid * bar.X, c.Y + mid * bar.Y};
    const TVector2D at{m.X - d * normal.X + d * drift * bar.X, m.Y - d * normal.Y + d * drift * bar.Y};
    return Distance(at, meet) <= armRadius ? at : meet;
}

// A chain's arrival at a junction: the line in which it comes in, and whether it has one of
// its own (a chain all within the junction's bend has none).
struct TArrival {
    size_t Chain;
    bool AtA;
    TEndLine Line;
    bool HasLine;
    bool FromLink = false; // the line runs from the junction at the chain's other end
};

// A stroke that turns back on itself, its legs parting at a small angle, is one wedge of ink
// from the tip to where the legs part: thinning runs one branch down the wedge's middle to a
// junction there, and often a second one from it into the notch between the legs. The legs'
// lines both run on to the tip, the centre of the cap at the end of the middle branch.
class TCusp {
public:
    TCusp(const TMonoBitmap& ink, const TSkeletonNode& node, const std::vector<TArrival>& at,
          std::vector<TCentreChain>& chains)
        : Ink(ink), Node(node), At(at), Chains(chains)
    {
        // A link between junctions that were merged into this one comes back to it: no arm.
        for (const TArrival& a : at)
            if (chains[a.Chain].NodeA != chains[a.Chain].NodeB)
                Arms.push_back(a);
    }

    // The tip, with the middle branch and a notch branch dropped; or the junction's own place
    // where it is no cusp. The legs' lines are found from the wedge's outer edges; failing
    // that, from the chains' arrivals.
    TVector2D Tip()
    {
        if (Arms.size() != 3 && Arms.size() != 4)
            return Node.Pos;
        for (size_t tip = 0; tip < Arms.size(); ++tip) {
            TVector2D centre;
            if (FreeFar(Arms[tip]) && (FromOuterEdges(tip, false, centre) ||
                                       FromOuterEdges(tip, true, centre) || FromArrivals(tip, centre)))
                return centre;
        }
        return Node.Pos;
    }

private:
    static constexpr double MaxApart = 0.9; // radians between the legs

    TVector2D FarEnd(const TArrival& t) const
    {
        const TCentreChain& c = Chains[t.Chain];
        return t.AtA ? c.Points.back() : c.Points.front();
    }
    bool FreeFar(const TArrival& t) const
    {
        const TCentreChain& c = Chains[t.Chain];
        return t.AtA ? c.FreeB : c.FreeA;
    }
    // The short branch into the notch between the legs points away from the tip.
    bool IsNotch(const TArrival& a, TVector2D out) const
    {
        const TVector2D to = Unit(Node.Pos, FarEnd(a));
        return FreeFar(a) && PolylineLength(Chains[a.Chain].Points) < 2 * Node.Radius + 2 &&
               to.X * out.X + to.Y * out.Y < 0;
    }
    void DropTipAndNotch(size_t tip, const std::vector<size_t>& notch)
    {
        Chains[Arms[tip].Chain].Dropped = true;
        for (const TArrival& a : At)
            if (Chains[a.Chain].NodeA == Chains[a.Chain].NodeB)
                Chains[a.Chain].Dropped = true;
        for (const size_t i : notch)
            Chains[Arms[i].Chain].Dropped = true;
    }

    // Legs that overlap for most of their length: thinning bends what is left of their chains,
    // but each leg's outer edge is straight and lies one half-width from its middle line. The
    // legs are the two arms reaching furthest from the junction; any other is the notch's.
    // Legs that bend soon after they part, as a letter's strokes running on into its next
    // parts, are measured near the tip only, up to the junction where they part (near).
    bool FromOuterEdges(size_t tip, bool near, TVector2D& centre)
    {
        const TVector2D far = FarEnd(Arms[tip]);
        const TVector2D out = Unit(Node.Pos, far);
        // The furthest first, and of equals the first met; found in one pass, as most calls
        // end soon after.
        size_t legs[2] = {tip, tip};
        double legReach[2] = {-1, -1};
        for (size_t i = 0; i < Arms.size(); ++i) {
            const double d = i != tip ? Distance(Node.Pos, FarEnd(Arms[i])) : -1;
            if (d > legReach[0]) {
                legs[1] = legs[0], legReach[1] = legReach[0];
                legs[0] = i, legReach[0] = d;
            } else if (d > legReach[1]) {
                legs[1] = i, legReach[1] = d;
            }
        }
        auto isLeg = [&](size_t i) { return i == tip || i == legs[0] || i == legs[1]; };
        for (size_t i = 0; i < Arms.size(); ++i)
            if (!isLeg(i) && !IsNotch(Arms[i], out))
                return false;
        TVector2D ends[2], dirs[2], points[2];
        double r = 1e300;
        for (int k = 0; k < 2; ++k) {
            const TArrival& a = Arms[legs[size_t(k)]];
            const TCentreChain& c = Chains[a.Chain];
            ends[k] = near ? (a.AtA ? c.Points.front() : c.Points.back()) : FarEnd(a);
            dirs[k] = Unit(far, ends[k]);
            // A free leg's width across its end, where it runs alone; else along its chain.
            // One stroke has one width: where the legs' end caps run into each other, the
            // wider measurement spans both.
            r = std::min(r, FreeFar(a) && !near ? HalfWidthAcross(Ink, ends[k], dirs[k], 4 * c.Radius + 8)
                                                : c.Radius);
        }
        const double reach = Distance(far, Node.Pos); // of the legs measured near the tip
        // Legs side by side near the tip make a wedge wider than either leg before they part; a
        // stroke that forks, as a Y's stem, is one leg wide up to the fork.
        if (const TVector2D before{far.X + 0.75 * (Node.Pos.X - far.X), far.Y + 0.75 * (Node.Pos.Y - far.Y)};
            near && HalfWidthAcross(Ink, before, out, 4 * r + 8) < 1.25 * r + 0.5)
            return false;
        const double cross = dirs[0].X * dirs[1].Y - dirs[0].Y * dirs[1].X;
        if (std::abs(std::atan2(cross, dirs[0].X * dirs[1].X + dirs[0].Y * dirs[1].Y)) > MaxApart || r < 1)
            return false;
        // The junction lies in the wedge between the legs.
        const TVector2D j = Unit(far, Node.Pos);
        if ((dirs[0].X * j.Y - dirs[0].Y * j.X) * (j.X * dirs[1].Y - j.Y * dirs[1].X) < 0)
            return false;
        // Each leg's outer side faces away from the other leg; a second round starts from
        // the first round's lines.
        for (int round = 0; round < 2; ++round)
            for (int k = 0; k < 2; ++k) {
                const TVector2D other = dirs[1 - k];
                TVector2D outward{-dirs[k].Y, dirs[k].X};
                if (outward.X * other.X + outward.Y * other.Y > 0)
                    outward = {-outward.X, -outward.Y};
                if (!LegFromOuterEdge(far, dirs[k], near ? reach + r : Distance(far, ends[k]), outward, r,
                                      points[k]))
                    return false;
            }
        // The tip: where the legs' lines meet, moved along the line halfway between them to
        // the cap's half-width back from the ink's end.
        const double c2 = dirs[0].X * dirs[1].Y - dirs[0].Y * dirs[1].X;
        if (std::abs(c2) < 1e-3)
            return false;
        const double s =
            ((points[1].X - points[0].X) * dirs[1].Y - (points[1].Y - points[0].Y) * dirs[1].X) / c2;
        const TVector2D meet{points[0].X + s * dirs[0].X, points[0].Y + s * dirs[0].Y};
        const TVector2D way = Unit({0, 0}, {-dirs[0].X - dirs[1].X, -dirs[0].Y - dirs[1].Y});
        if (!InkAt(Ink, meet) || Distance(meet, far) > 2 * r + 2)
            return false;
        const double edge = InkReach(Ink, meet, way, 4 * r + 8);
        centre = {meet.X + (edge - r) * way.X, meet.Y + (edge - r) * way.Y};
        if (Distance(centre, meet) > 0.5 * r + 1)
            return false;
        // Each leg runs straight from the tip as far as its chain keeps to the leg's line.
        for (int k = 0; k < 2; ++k) {
            const TArrival& a = Arms[legs[size_t(k)]];
            TCentreChain& c = Chains[a.Chain];
            std::vector<TVector2D> p = c.Points;
            if (!a.AtA)
                std::reverse(p.begin(), p.end());
            auto offLine = [&](TVector2D q) {
                return std::abs((q.X - points[k].X) * dirs[k].Y - (q.Y - points[k].Y) * dirs[k].X);
            };
            size_t keep = 0;
            while (keep + 1 < p.size() && offLine(p[keep]) <= 0.1 * r + 1)
                ++keep;
            p.erase(p.begin(), p.begin() + long(keep));
            // A leg measured near the tip keeps its line as far as it was measured, where it
            // may bend away to the rest of its chain.
            const TVector2D level{meet.X + reach * dirs[k].X, meet.Y + reach * dirs[k].Y};
            if (near && (p[0].X - level.X) * dirs[k].X + (p[0].Y - level.Y) * dirs[k].Y > 0)
                p.insert(p.begin(), level);
            if (p.size() == 1) {
                const double along = (p[0].X - points[k].X) * dirs[k].X + (p[0].Y - points[k].Y) * dirs[k].Y;
                p[0] = {points[k].X + along * dirs[k].X, points[k].Y + along * dirs[k].Y};
                // A straight leg's free end: too little of it runs alone to place the end
                // from a stretch behind it, so its line is carried to the end here.
                if (FreeFar(a)) {
                    EndLeg(p[0], dirs[k], r);
                    (a.AtA ? c.FreeB : c.FreeA) = false;
                }
            }
            if (!a.AtA)
                std::reverse(p.begin(), p.end());
            c.Points = std::move(p);
            c.FromEdges = true;
        }
        std::vector<size_t> notch;
        for (size_t i = 0; i < Arms.size(); ++i)
            if (!isLeg(i))
                notch.push_back(i);
        DropTipAndNotch(tip, notch);
        return true;
    }

    // Carries a leg's end at on along its line dir to the stroke's end: the centre of a round
    // cap, the middle of a flat end. Across a round cap, 0.3 half-widths before its edge, the
    // ink reaches 0.71 of the half-width r to either side; across a flat end, all of it. The
    // nearer side is the one measured, as the other leg's cap may lie close beside it.
    void EndLeg(TVector2D& at, TVector2D dir, double r) const
    {
        if (!InkAt(Ink, at))
            return;
        const double edge = InkReach(Ink, at, dir, 4 * r + 8);
        const TVector2D probe{at.X + (edge - 0.3 * r) * dir.X, at.Y + (edge - 0.3 * r) * dir.Y};
        double left = 0, right = 0;
        if (!InkReachBothWays(Ink, probe, {-dir.Y, dir.X}, 4 * r + 8, left, right))
            return;
        const bool round = std::min(left, right) < 0.85 * r;
        const double to = round ? edge - r : edge;
        if (to > 0)
            at = {at.X + to * dir.X, at.Y + to * dir.Y};
    }

    // A leg's line from its outer edge: points of the edge, found by rays outward across the
    // line through from along dir, moved in by the half-width r (least squares). The rays
    // leave out the caps at both ends, len apart. False where the edge is no straight line (a
    // curved leg, or no cusp at all).
    bool LegFromOuterEdge(TVector2D from, TVector2D& dir, double len, TVector2D outward, double r,
                          TVector2D& at) const
    {
        constexpr double Straightness = 0.05; // most mean distance from the line, in half-widths
        constexpr int Rays = 24;
        const double step = std::max({1.0, 0.1 * r, (len - 2 * r) / Rays});
        std::vector<TVector2D> centres;
        for (double s = r; s <= len - r; s += step) {
            const TVector2D q{from.X + s * dir.X, from.Y + s * dir.Y};
            if (!InkAt(Ink, q))
                return false;
            const double reach = InkReach(Ink, q, outward, 4 * r + 8);
            centres.push_back({q.X + (reach - r) * outward.X, q.Y + (reach - r) * outward.Y});
        }
        if (centres.size() < 5)
            return false;
        const TLineFit line = LineThrough(centres);
        at = line.Mean;
        TVector2D u = line.Dir;
        if (u.X * dir.X + u.Y * dir.Y < 0)
            u = {-u.X, -u.Y};
        double off = 0;
        for (const TVector2D& c : centres)
            off += std::abs((c.X - at.X) * u.Y - (c.Y - at.Y) * u.X);
        if (off / double(centres.size()) > Straightness * r + 0.5)
            return false;
        dir = u;
        return true;
    }

    // Legs whose chains arrive at the junction with lines of their own aiming at the tip, as
    // where they overlap for a short way; a fourth arm may only be the short branch into the
    // notch.
    bool FromArrivals(size_t tip, TVector2D& centre)
    {
        constexpr double OnLine = 0.5;   // the tip's distance from a leg's line, in half-widths
        constexpr double Towards = 0.94; // cosine of the largest angle from a leg's way to the tip
        const TVector2D far = FarEnd(Arms[tip]);
        const TVector2D out = Unit(Node.Pos, far);
        std::vector<size_t> legs, notch;
        for (size_t i = 0; i < Arms.size(); ++i) {
            if (i == tip)
                continue;
            const TArrival& a = Arms[i];
            const TCentreChain& c = Chains[a.Chain];
            const TVector2D to = Unit(a.Line.At, far);
            const double off =
                std::abs((far.X - a.Line.At.X) * a.Line.Dir.Y - (far.Y - a.Line.At.Y) * a.Line.Dir.X);
            if (a.HasLine && to.X * a.Line.Dir.X + to.Y * a.Line.Dir.Y >= Towards &&
                off <= OnLine * c.Radius + 1)
                legs.push_back(i);
            else if (IsNotch(a, out))
                notch.push_back(i);
        }
        if (legs.size() != 2 || legs.size() + notch.size() + 1 != Arms.size())
            return false;
        const TVector2D u = Arms[legs[0]].Line.Dir, v = Arms[legs[1]].Line.Dir;
        if (std::abs(std::atan2(u.X * v.Y - u.Y * v.X, u.X * v.X + u.Y * v.Y)) > MaxApart)
            return false;
        // The tip's cap: round, its centre half the legs' width short of the ink's end.
        const double r = std::min(Chains[Arms[legs[0]].Chain].Radius, Chains[Arms[legs[1]].Chain].Radius);
        // Out along the legs' way: the middle branch may be too short to show one.
        const TVector2D way = Unit({0, 0}, {u.X + v.X, u.Y + v.Y});
        const double edge = InkReach(Ink, far, way, 4 * r + 8);
        const double to = std::max(0.0, edge - r);
        centre = {far.X + to * way.X, far.Y + to * way.Y};
        // Legs that part clearly cross at the tip more precisely than the cap's edge shows it.
        if (TVector2D meet; Meet(Arms[legs[0]].Line.At, u, Arms[legs[1]].Line.At, v, meet) &&
                            Distance(meet, centre) <= 0.5 * r && InkAt(Ink, meet))
            centre = meet;
        DropTipAndNotch(tip, notch);
        return true;
    }

    const TMonoBitmap& Ink;
    const TSkeletonNode& Node;
    const std::vector<TArrival>& At;
    std::vector<TCentreChain>& Chains;
    std::vector<TArrival> Arms;
};

// Stage: every junction becomes the one point closest to the lines in which its chains
// arrive (least squares, held near the junction's pixels where the lines are nearly
// parallel); each chain is carried straight on to it, so all of them share that point.
// Where two strokes meet at a sharp angle, thinning leaves a branch out to the tip of the
// corner: a stroke end that lies where the other two strokes' lines meet. That branch goes,
// and the corner is the meeting point.
void PlaceJunctions(const TMonoBitmap& ink, const TSkeletonGraph& g, std::vector<TCentreChain>& chains)
{
    std::vector<std::vector<TArrival>> arrivals(g.Nodes.size());
    for (size_t ci = 0; ci < chains.size(); ++ci) {
        const TCentreChain& c = chains[ci];
        for (const bool atA : {true, false}) {
            const int node = atA ? c.NodeA : c.NodeB;
            if (node < 0 || c.Closed)
                continue;
            TEndLine l = EndLine(c, atA);
            const TSkeletonNode& n = g.Nodes[size_t(node)];
            // A chain that lies all within the junction's bend has no line of its own.
            bool hasLine =
                l.Support >= std::max(2.0, 0.5 * n.Radius) && Distance(l.At, n.Pos) >= 0.5 * JunctionReach(n);
            // A short link to another junction, as a letter's stem between the places where its
            // bowl meets it: what is left of it lies on the way from the other junction.
            const int other = atA ? c.NodeB : c.NodeA;
            bool fromLink = false;
            if (!hasLine && other >= 0 && other != node) {
                const TVector2D from = g.Nodes[size_t(other)].Pos;
                if (Distance(from, l.At) >= 2 * c.Radius && Distance(l.At, n.Pos) >= 0.5 * n.Radius) {
                    l.Dir = Unit(from, l.At);
                    hasLine = fromLink = true;
                }
            }
            std::vector<TArrival>& at = arrivals[size_t(node)];
            if (at.empty())
                at.reserve(4); // most junctions have three arms: one allocation, not three
            at.push_back({ci, atA, l, hasLine, fromLink});
        }
    }
    // Each arm's direction as the ink shows it where it meets the arm it crosses most steeply.
    // A link's line, from junction to junction, is no stretch of its own to judge.
    std::vector<TVector2D> dirs; // of one junction's arms, reused
    for (std::vector<TArrival>& at : arrivals) {
        if (at.size() < 3)
            continue;
        dirs.clear();
        for (const TArrival& t : at) {
            dirs.push_back(t.Line.Dir);
            if (!t.HasLine || t.FromLink)
                continue;
            const TArrival* across = nullptr;
            double steepest = 0.5; // sine of the least angle to an arm it meets
            for (const TArrival& o : at) {
                const double sine = std::abs(t.Line.Dir.X * o.Line.Dir.Y - t.Line.Dir.Y * o.Line.Dir.X);
                if (&o != &t && o.HasLine && !o.FromLink && sine > steepest) {
                    steepest = sine;
                    across = &o;
                }
            }
            if (across)
                dirs.back() = ArmDirection(ink, t.Line.At, t.Line.Dir, chains[t.Chain].Radius,
                                           across->Line.At, across->Line.Dir, chains[across->Chain].Radius);
        }
        for (size_t i = 0; i < at.size(); ++i)
            at[i].Line.Dir = dirs[i];
    }
    std::vector<TVector2D> point(g.Nodes.size());
    for (size_t k = 0; k < g.Nodes.size(); ++k) {
        const TSkeletonNode& n = g.Nodes[k];
        const std::vector<TArrival>& at = arrivals[k];
        point[k] = n.Pos;
        if (at.size() == 3)
            for (size_t tip = 0; tip < 3; ++tip) {
                const TArrival& t = at[tip];
                const TCentreChain& c = chains[t.Chain];
                const TArrival &a = at[(tip + 1) % 3], &b = at[(tip + 2) % 3];
                TVector2D corner;
                if (!(t.AtA ? c.FreeB : c.FreeA) || !a.HasLine || !b.HasLine ||
                    !Meet(a.Line.At, a.Line.Dir, b.Line.At, b.Line.Dir, corner))
                    continue;
                const TVector2D far = t.AtA ? c.Points.back() : c.Points.front();
                // A tip points out of the corner, away from both strokes; a short stroke that
                // runs on past a joint (a letter's stem above its bowl) points elsewhere.
                const TVector2D outwards =
                    Unit({0, 0}, {a.Line.Dir.X + b.Line.Dir.X, a.Line.Dir.Y + b.Line.Dir.Y});
                const TVector2D out = Unit(n.Pos, far);
                constexpr double TipAlong = 0.87; // cosine of the largest angle off the way out
                if (out.X * outwards.X + out.Y * outwards.Y >= TipAlong &&
                    Distance(corner, far) <= n.Radius + 1 &&
                    Distance(corner, n.Pos) <= 4 * JunctionReach(n)) {
                    chains[t.Chain].Dropped = true;
                    point[k] = corner;
                    break;
                }
            }
        if (point[k].X == n.Pos.X && point[k].Y == n.Pos.Y)
            point[k] = TCusp(ink, n, at, chains).Tip();
        if (point[k].X != n.Pos.X || point[k].Y != n.Pos.Y)
            continue;
        // A T: two of the three chains run on in one line, the bar, and the third meets it.
        // Thinning puts the junction off the bar, into the stem, and bends the bar's chains
        // down to it; where they are short, as on a thick T, their lines near the junction are
        // that bend. The bar's line through their far ends is sound.
        if (at.size() == 3)
            for (size_t stem = 0; stem < 3; ++stem) {
                const TArrival &a = at[(stem + 1) % 3], &b = at[(stem + 2) % 3], &t = at[stem];
                if (!t.HasLine)
                    continue;
                auto ends = [&](const TArrival& arm, TVector2D& near, TVector2D& far) {
                    const std::vector<TVector2D>& q = chains[arm.Chain].Points;
                    near = arm.AtA ? q.front() : q.back();
                    far = arm.AtA ? q.back() : q.front();
                };
                TVector2D nearA, farA, nearB, farB;
                ends(a, nearA, farA);
                ends(b, nearB, farB);
                const TVector2D ua = Unit(nearA, farA), ub = Unit(nearB, farB);
                constexpr double InLine = 0.966; // cosine of the largest angle between the pieces
                // A stub (a stem running on past a joint) is too short to show a direction of
                // its own, and thinning bends it towards the joint: its end lies roughly ahead of
                // the other piece, whose line is the bar's.
                constexpr double StubInLine = 0.866;
                auto stub = [&](const TArrival& arm, TVector2D near, TVector2D far, TVector2D otherNear,
                                TVector2D otherFar) {
                    const TCentreChain& c = chains[arm.Chain];
                    const TVector2D ahead = Unit(otherFar, otherNear), to = Unit(otherNear, far);
                    return (arm.AtA ? c.FreeB : c.FreeA) && Distance(near, far) < 2 * c.Radius &&
                           ahead.X * to.X + ahead.Y * to.Y >= StubInLine;
                };
                const bool stubA = stub(a, nearA, farA, nearB, farB),
                           stubB = !stubA && stub(b, nearB, farB, nearA, farA);
                const TVector2D bar = stubA   ? Unit(farB, nearB)
                                      : stubB ? Unit(nearA, farA)
                                              : Unit(farB, farA);
                const TVector2D through = stubB ? farA : farB;
                if ((!stubA && ua.X * bar.X + ua.Y * bar.Y < InLine) ||
                    (!stubB && -(ub.X * bar.X + ub.Y * bar.Y) < InLine) ||
                    (!stubA && !stubB && -(ua.X * ub.X + ua.Y * ub.Y) < InLine))
                    continue;
                TVector2D meet;
                if (Meet(through, bar, t.Line.At, t.Line.Dir, meet) &&
                    Distance(meet, n.Pos) <= JunctionReach(n) + n.Radius && InkAt(ink, meet)) {
                    point[k] = MeetAtBarSide(ink, meet, bar,
                                             std::min(chains[a.Chain].Radius, chains[b.Chain].Radius),
                                             t.Line.Dir, chains[t.Chain].Radius);
                    break;
                }
            }
        if (point[k].X != n.Pos.X || point[k].Y != n.Pos.Y)
            continue;
        double q00 = 0, q01 = 0, q11 = 0, r0 = 0, r1 = 0;
        int lines = 0;
        for (const TArrival& a : at) {
            if (!a.HasLine)
                continue;
            const double nx = -a.Line.Dir.Y, ny = a.Line.Dir.X, d = nx * a.Line.At.X + ny * a.Line.At.Y;
            q00 += nx * nx;
            q01 += nx * ny;
            q11 += ny * ny;
            r0 += nx * d;
            r1 += ny * d;
            ++lines;
        }
        if (lines < 2)
            continue;
        constexpr double Pull = 0.02;
        q00 += Pull;
        q11 += Pull;
        r0 += Pull * n.Pos.X;
        r1 += Pull * n.Pos.Y;
        const double det = q00 * q11 - q01 * q01;
        const TVector2D p{(r0 * q11 - r1 * q01) / det, (q00 * r1 - q01 * r0) / det};
        if (Distance(p, n.Pos) <= JunctionReach(n) + n.Radius && InkAt(ink, p))
            point[k] = p;
    }
    for (TCentreChain& c : chains) {
        if (c.Closed || c.Dropped)
            continue;
        if (c.NodeA >= 0)
            c.Points.insert(c.Points.begin(), point[size_t(c.NodeA)]);
        if (c.NodeB >= 0)
            c.Points.push_back(point[size_t(c.NodeB)]);
    }
}

// How far from at, along the stroke's middle line dir, the stroke truly ends: at the middle of
// a flat end's edge, or at the centre of a round cap. Both are judged from the ink: the
// stroke's area over a stretch behind at gives its half-width better than any one measurement
// across, the area beyond at gives the end under either shape, and each shape, placed there
// or a little either way, is compared with the ink pixel by pixel; the one that differs in
// fewer pixels is taken. Where both differ alike, as for strokes a few pixels wide whose
// round and flat ends may be the very same pixels, the end is put between the two. The stretch
// behind stops where the ink across it widens: a short arm's stretch would otherwise reach
// into the junction it leaves. A stub past a joint starts in the joint's ink, which reaches
// further to one side: there the nearer side gives the half-width.
double EndDistance(const TMonoBitmap& ink, TVector2D at, TVector2D dir, double edge, double limit)
{
    constexpr double StubWidening = 1.25;
    double left = 0, right = 0;
    InkReachBothWays(ink, at, {-dir.Y, dir.X}, limit, left, right);
    const double guess = std::max(left, right) > StubWidening * std::min(left, right) + 1
                             ? std::min(left, right)
                             : 0.5 * (left + right);
    if (guess <= 0)
        return edge;
    const TVector2D normal{-dir.Y, dir.X};
    const double band = guess + 1.5, far = edge + 2;
    double behind = std::max(2 * guess, 8.0);
    for (double back = 2; back < behind; back += 2)
        if (HalfWidthAcross(ink, {at.X - back * dir.X, at.Y - back * dir.Y}, dir, band + 2) >
            1.1 * guess + 1) {
            behind = std::max(4.0, back);
            break;
        }
    // The pixels whose centres lie in the box from behind to far along dir, band across.
    const double xs[4] = {at.X + band * normal.X - behind * dir.X, at.X - band * normal.X - behind * dir.X,
                          at.X + far * dir.X + band * normal.X, at.X + far * dir.X - band * normal.X};
    const double ys[4] = {at.Y + band * normal.Y - behind * dir.Y, at.Y - band * normal.Y - behind * dir.Y,
                          at.Y + far * dir.Y + band * normal.Y, at.Y + far * dir.Y - band * normal.Y};
    const int x0 = int(std::floor(*std::min_element(xs, xs + 4))),
              x1 = int(std::ceil(*std::max_element(xs, xs + 4)));
    const int y0 = int(std::floor(*std::min_element(ys, ys + 4))),
              y1 = int(std::ceil(*std::max_element(ys, ys + 4)));
    // The run of pixels ahead of at in each row, looked at once the half-width is known.
    struct TAheadRun {
        int Y, From, To;
    };
    std::vector<TAheadRun> aheadRuns;
    aheadRuns.reserve(size_t(y1 - y0 + 1));
    int stretch = 0, area = 0; // ink pixels behind at, and beyond it
    const int width = ink.Width();
    // Ink pixels of row y from x = from to x = to, wherever they lie: outside the picture all
    // is paper.
    auto inkIn = [&](int y, int from, int to) {
        return y >= 0 && y < ink.Height() ? ink.InkCountInRow(y, std::max(from, 0), std::min(to, width - 1))
                                          : 0;
    };
    for (int y = y0; y <= y1; ++y) {
        // Along and across are linear in x: the row's pixels inside the box form one run.
        const double dy = y + 0.5 - at.Y, dx0 = x0 + 0.5 - at.X;
        double lo = x0, hi = x1;
        auto clip = [&](double value0, double slope, double min, double max) {
            if (std::abs(slope) < 1e-12) {
                if (value0 < min || value0 > max)
                    hi = lo - 1;
                return;
            }
            double a = x0 + (min - value0) / slope, b = x0 + (max - value0) / slope;
            if (a > b)
                std::swap(a, b);
            // Kept within the box, so that a steep edge gives no coordinate beyond int.
            lo = std::max(lo, std::ceil(std::clamp(a, x0 - 1.0, x1 + 1.0) - 1e-9));
            hi = std::min(hi, std::floor(std::clamp(b, x0 - 1.0, x1 + 1.0) + 1e-9));
        };
        clip(dx0 * dir.X + dy * dir.Y, dir.X, -behind, far);
        clip(dx0 * normal.X + dy * normal.Y, normal.X, -band, band);
        auto along = [&](int x) { return (x + 0.5 - at.X) * dir.X + dy * dir.Y; };
        auto inBox = [&](int x) {
            const double dx = x + 0.5 - at.X;
            const double a = dx * dir.X + dy * dir.Y, across = dx * normal.X + dy * normal.Y;
            return !(a < -behind || a > far || std::abs(across) > band);
        };
        // Each bound of the box holds on one side of a place in the row, as the rounded sums
        // grow or shrink with x: the pixels inside are the run with its ends trimmed exactly.
        int first = int(lo), last = int(hi);
        while (first <= last && !inBox(first))
            ++first;
        while (last >= first && !inBox(last))
            --last;
        if (first > last)
            continue;
        // Likewise the pixels ahead of at are one end of the run: pixels are only counted, a
        // word at a time.
        const bool aheadRight = dir.X > 0 || (dir.X == 0 && along(first) >= 0);
        int split = aheadRight ? first : first - 1; // the first pixel ahead from that end, on
        if (dir.X != 0) {
            split = int(
                std::clamp(std::floor(x0 - (dx0 * dir.X + dy * dir.Y) / dir.X), double(first), double(last)));
            if (aheadRight) {
                while (split <= last && along(split) < 0)
                    ++split;
                while (split > first && along(split - 1) >= 0)
                    --split;
            } else {
                while (split >= first && along(split) < 0)
                    --split;
                while (split < last && along(split + 1) >= 0)
                    ++split;
            }
        }
        const TAheadRun ahead{y, aheadRight ? split : first, aheadRight ? last : split};
        stretch += inkIn(y, aheadRight ? first : split + 1, aheadRight ? split - 1 : last);
        if (ahead.From <= ahead.To) {
            area += inkIn(y, ahead.From, ahead.To);
            aheadRuns.push_back(ahead);
        }
    }
    const double r = stretch / (2 * behind);
    if (r <= 0)
        return edge;
    // Each shape, placed with its end at e, holds the pixels within r across whose threshold
    // is at most e: the distance along for a flat end, less the cap's reach at that distance
    // across for a round one. Misses for seven places a quarter pixel apart come from one count
    // of thresholds per place.
    constexpr int Steps = 3;
    double ends[2] = {area / (2 * r),
                      std::max(0.0, (area - 0.5 * std::numbers::pi * r * r) / (2 * r))}; // flat, round
    // By shape, the samples by the first place that holds them; both shapes in one pass.
    int inkFrom[2][2 * Steps + 2] = {}, paperFrom[2][2 * Steps + 2] = {};
    int outsideInk = 0;
    for (const auto& [y, from, to] : aheadRuns) {
        const double dy = y + 0.5 - at.Y;
        auto across = [&](int x) { return (x + 0.5 - at.X) * normal.X + dy * normal.Y; };
        // The pixels within r across are again one run of the row's, the rest only counted.
        int first = from, last = to;
        while (first <= last && std::abs(across(first)) > r)
            ++first;
        while (last >= first && std::abs(across(last)) > r)
            --last;
        outsideInk += inkIn(y, from, to) - inkIn(y, first, last);
        // Pixels a pixel or more short of both ends hold at every place of either shape: they
        // are only counted. As along grows or shrinks with x, they are one end of the run.
        const double shortOf = std::min(ends[0], ends[1]) - 1;
        auto isShort = [&](int x) { return (x + 0.5 - at.X) * dir.X + dy * dir.Y < shortOf; };
        int shortFrom = first, shortTo = first - 1;
        if (first <= last && dir.X == 0) {
            if (isShort(first))
                shortTo = last;
        } else if (first <= last) {
            const double edgeX = at.X - 0.5 + (shortOf - dy * dir.Y) / dir.X;
            if (dir.X > 0) {
                shortTo = int(std::clamp(std::floor(edgeX), first - 1.0, double(last)));
                while (shortTo >= first && !isShort(shortTo))
                    --shortTo;
                while (shortTo < last && isShort(shortTo + 1))
                    ++shortTo;
            } else {
                shortFrom = int(std::clamp(std::ceil(edgeX), double(first), last + 1.0));
                while (shortFrom <= last && !isShort(shortFrom))
                    ++shortFrom;
                while (shortFrom > first && isShort(shortFrom - 1))
                    --shortFrom;
                shortTo = last;
            }
        }
        if (shortFrom <= shortTo) {
            const int inkShort = inkIn(y, shortFrom, shortTo);
            for (int shape = 0; shape < 2; ++shape) {
                inkFrom[shape][0] += inkShort;
                paperFrom[shape][0] += shortTo - shortFrom + 1 - inkShort;
            }
            (shortFrom == first ? first : last) = shortFrom == first ? shortTo + 1 : shortFrom - 1;
        }
        const uint64_t* const row = y >= 0 && y < ink.Height() ? ink.Row(y) : nullptr;
        for (int x = first; x <= last; ++x) {
            const double dx = x + 0.5 - at.X;
            const double qAlong = dx * dir.X + dy * dir.Y, qAcross = dx * normal.X + dy * normal.Y;
            const bool isInk = row && x >= 0 && x < width && ((row[x >> 6] >> (x & 63)) & 1u);
            const double thresholds[2] = {qAlong, qAlong - std::sqrt(r * r - qAcross * qAcross)};
            for (int shape = 0; shape < 2; ++shape) {
                // The first place that holds it, rounded up; clamped before the conversion.
                const double place =
                    std::clamp((thresholds[shape] - ends[shape]) / 0.25, -Steps - 1.0, Steps + 1.0);
                int k = int(place);
                k += k < place;
                k = std::max(k, -Steps) + Steps;
                ++(isInk ? inkFrom : paperFrom)[shape][k];
            }
        }
    }
    int misses[2];
    for (int shape = 0; shape < 2; ++shape) {
        const double first = ends[shape];
        misses[shape] = -1;
        int inkLeft = 0, paperIn = 0;
        for (const int count : inkFrom[shape])
            inkLeft += count;
        for (int k = -Steps; k <= Steps; ++k) {
            inkLeft -= inkFrom[shape][k + Steps];
            paperIn += paperFrom[shape][k + Steps];
            const double end = first + 0.25 * k;
            const int m = outsideInk + inkLeft + paperIn;
            if (end >= 0 && (misses[shape] < 0 || m < misses[shape] || (m == misses[shape] && k == 0))) {
                misses[shape] = m;
                ends[shape] = end;
            }
        }
    }
    if (misses[0] == misses[1])
        return 0.5 * (ends[0] + ends[1]);
    return misses[0] < misses[1] ? ends[0] : ends[1];
}

// A straight stroke's end: the end part of the chain, where thinning hooks towards a corner of
// a flat end, gives way to the least-squares line of the stretch behind it, carried on to the
// stroke's true end. False where the chain bends there; it is left as it is. p is the chain's
// points from that end on.
bool ExtendStraightStart(const TMonoBitmap& ink, const TCentreChain& c, std::vector<TVector2D>& p)
{
    constexpr double MaxBend = 0.09; // radians between the two halves of the stretch
    const double len = PolylineLength(p);
    double from = std::min(1.5 * c.Radius + 1, 0.4 * len),
           to = std::min(from + std::max(4 * c.Radius, 20.0), 0.8 * len);
    auto bends = [&] {
        const TVector2D d1 = Unit(PointAlong(p, 0.5 * (from + to)), PointAlong(p, from));
        const TVector2D d2 = Unit(PointAlong(p, to), PointAlong(p, 0.5 * (from + to)));
        return std::abs(std::atan2(d1.X * d2.Y - d1.Y * d2.X, d1.X * d2.X + d1.Y * d2.Y)) > MaxBend;
    };
    // A stroke that bends shortly before its end: the stretch of a half-width behind it, where
    // it lies on the ridge.
    if (bends()) {
        if (!OnRidge(c))
            return false;
        from = 0;
        to = std::min(c.Radius, 0.8 * len);
    }
    // Points every pixel along [from, to], in one walk along the chain.
    std::vector<TVector2D> samples;
    samples.reserve(size_t(std::max(0.0, to - from)) + 2);
    {
        double t = from, run = 0;
        for (size_t i = 1; i < p.size() && t <= to; ++i) {
            const double l = Distance(p[i - 1], p[i]);
            for (; t <= to && t <= run + l; t += 1) {
                const double f = l > 0 ? (t - run) / l : 0;
                samples.push_back(
                    {p[i - 1].X + f * (p[i].X - p[i - 1].X), p[i - 1].Y + f * (p[i].Y - p[i - 1].Y)});
            }
            run += l;
        }
    }
    if (samples.size() < 3)
        return false;
    const TLineFit line = LineThrough(samples);
    TVector2D u = line.Dir;
    const double mx = line.Mean.X, my = line.Mean.Y;
    const TVector2D outwards = Unit(PointAlong(p, to), PointAlong(p, from));
    if (u.X * outwards.X + u.Y * outwards.Y < 0)
        u = {-u.X, -u.Y};
    const TVector2D at = PointAlong(p, from);
    const double t0 = (at.X - mx) * u.X + (at.Y - my) * u.Y;
    const TVector2D start{mx + t0 * u.X, my + t0 * u.Y};
    const double limit = 4 * c.Radius + 8;
    const double end = EndDistance(ink, start, u, InkReach(ink, start, u, limit), limit);
    // A flat end lies on the ink's edge, so a pixel short of it is looked at.
    if (!InkAt(ink, {start.X + (end - 1) * u.X, start.Y + (end - 1) * u.Y}))
        return false; // the line fitted behind misses the end's ink: the stroke bends there
    // The chain up to from goes; start and the end come in its place.
    size_t k = 0;
    for (double run = 0; k + 1 < p.size() && run + Distance(p[k], p[k + 1]) <= from; ++k)
        run += Distance(p[k], p[k + 1]);
    p.erase(p.begin(), p.begin() + long(k + 1));
    p.insert(p.begin(), {{start.X + end * u.X, start.Y + end * u.Y}, start});
    return true;
}

// The chain's points are turned round in place for its B end, not copied.
bool ExtendStraightEnd(const TMonoBitmap& ink, TCentreChain& c, bool atA)
{
    if (!atA)
        std::reverse(c.Points.begin(), c.Points.end());
    const bool extended = ExtendStraightStart(ink, c, c.Points);
    if (!atA)
        std::reverse(c.Points.begin(), c.Points.end());
    return extended;
}

// A stub from a junction to a stroke end, little longer than its stroke is wide, as a letter's stem
// running on past its bowl: thinning leaves it a few points that give no direction. Where
// another stroke comes into the junction in about the stub's line, the stub carries that
// stroke's line on.
void AlignStub(const std::vector<TCentreChain>& chains, TCentreChain& c)
{
    constexpr double InLine = 0.75; // cosine of the largest angle between stub and stroke
    const bool freeAtA = c.FreeA && c.NodeB >= 0, freeAtB = c.FreeB && c.NodeA >= 0;
    if (c.Closed || (!freeAtA && !freeAtB) || c.Points.size() < 2)
        return;
    const double len = PolylineLength(c.Points);
    if (len >= 2.5 * c.Radius)
        return;
    const int node = freeAtA ? c.NodeB : c.NodeA;
    const TVector2D junction = freeAtA ? c.Points.back() : c.Points.front();
    const TVector2D end = freeAtA ? c.Points.front() : c.Points.back();
    const TVector2D stub = Unit(junction, end);
    TVector2D best{0, 0};
    double bestDot = InLine;
    for (const TCentreChain& o : chains) {
        if (&o == &c || o.Dropped || o.Closed || (o.NodeA != node && o.NodeB != node))
            continue;
        for (const bool atA : {true, false}) {
            if ((atA ? o.NodeA : o.NodeB) != node)
                continue;
            std::vector<TVector2D> q = o.Points;
            if (!atA)
                std::reverse(q.begin(), q.end());
            const double along = std::min(PolylineLength(q), 3 * o.Radius);
            if (along < 2 * o.Radius)
                continue;
            const TVector2D through = Unit(PointAlong(q, along), q.front());
            const double dot = through.X * stub.X + through.Y * stub.Y;
            if (dot > bestDot) {
                bestDot = dot;
                best = through;
            }
        }
    }
    if (bestDot <= InLine)
        return;
    const TVector2D moved{junction.X + len * best.X, junction.Y + len * best.Y};
    c.Points = freeAtA ? std::vector<TVector2D>{moved, junction} : std::vector<TVector2D>{junction, moved};
}

// Stage: a stroke end is carried on in the chain's last direction to where the stroke truly
// ends: to the middle of a flat end's edge, or to the centre of a round cap, which is half a
// width short of the edge. A straight stroke's end is placed from its ink (ExtendStraightEnd);
// on a bend, a cap is round when the stroke narrows before its edge.
void ExtendEnds(const TMonoBitmap& ink, std::vector<TCentreChain>& chains)
{
    for (TCentreChain& c : chains) {
        if (c.Closed || c.Dropped)
            continue;
        AlignStub(chains, c);
        for (const bool atA : {true, false}) {
            if (!(atA ? c.FreeA : c.FreeB) || ExtendStraightEnd(ink, c, atA))
                continue;
            const TEndLine l = EndLine(c, atA);
            if (l.Dir.X == 0 && l.Dir.Y == 0)
                continue;
            const double limit = 4 * c.Radius + 8;
            const double edge = InkReach(ink, l.At, l.Dir, limit);
            const double half = HalfWidthAcross(ink, l.At, l.Dir, limit);
            double to;
            if (half < 2) {
                to = edge - 0.5 * half;  // too narrow to tell: between the two
            } else {
                // Across a round cap, 0.3 half-widths before its edge, the stroke is 0.71 of
                // its half-width; across a flat end, all of it.
                const TVector2D probe{l.At.X + (edge - 0.3 * half) * l.Dir.X, l.At.Y + (edge - 0.3 * half) * l.Dir.Y};
                const bool round = HalfWidthAcross(ink, probe, l.Dir, limit) < 0.85 * half;
                to = round ? edge - half : edge;
            }
            if (to <= 0)
                continue;
            const TVector2D end{l.At.X + to * l.Dir.X, l.At.Y + to * l.Dir.Y};
            if (atA)
                c.Points.insert(c.Points.begin(), end);
            else
                c.Points.push_back(end);
        }
    }
}

// A chain's half-width measured across it to the ink's edges at five places, the median:
// its radius is measured to pixel centres, which a thick stroke's edges do not share.
double MeasuredHalfWidth(const TMonoBitmap& ink, const TCentreChain& c)
{
    const double len = PolylineLength(c.Points);
    double halves[5];
    for (int k = 0; k < 5; ++k) {
        const double s = len * (2 * k + 1) / 10;
        const TVector2D u =
            Unit(PointAlong(c.Points, std::max(0.0, s - 1)), PointAlong(c.Points, std::min(len, s + 1)));
        halves[k] = HalfWidthAcross(ink, PointAlong(c.Points, s), u, 4 * c.Radius + 8);
    }
    std::nth_element(halves, halves + 2, halves + 5);
    return halves[2] > 0 ? halves[2] : c.Radius;
}

// The open chains at each junction, by node; dropped ones left out.
std::vector<std::vector<size_t>> ChainsAtJunctions(const std::vector<TCentreChain>& chains)
{
    std::vector<std::vector<size_t>> atNode;
    for (size_t ci = 0; ci < chains.size(); ++ci) {
        const TCentreChain& c = chains[ci];
        if (c.Dropped || c.Closed)
            continue;
        for (const int node : {c.NodeA, c.NodeB})
            if (node >= 0) {
                if (size_t(node) >= atNode.size())
                    atNode.resize(size_t(node) + 1);
                std::vector<size_t>& at = atNode[size_t(node)];
                if (at.empty())
                    at.reserve(4); // most junctions have three chains: one allocation, not three
                at.push_back(ci);
            }
    }
    return atNode;
}

// Stage: thinning bends an arm's line within a junction's reach, where the chain was cut back
// and carried straight on to the junction. Where one of the arm's edges runs on smoothly into
// the junction, the arm's line runs on half a width in from it: it is walked from the cut end
// in steps, each point placed from the edge or edges that still follow on from the step before,
// until neither does or the walk comes level with the junction. The arm then goes on straight to
// the junction from there. Where an edge runs on past the junction, the arm's stroke merges into
// another one at a small angle, as a script letter's upstroke into the stem it is drawn back
// down: the walk goes on, and where it reaches that stroke's line, the arm ends there on it.
void FollowEdgesIntoJunctions(const TMonoBitmap& ink, std::vector<TCentreChain>& chains)
{
    const std::vector<std::vector<size_t>> atNode = ChainsAtJunctions(chains);
    for (TCentreChain& c : chains) {
        if (c.Closed || c.Dropped || c.FromEdges)
            continue;
        // On thin strokes the edges are too coarse to walk along.
        const double r = c.Radius;
        if (r < 4)
            continue;
        for (const bool atA : {true, false}) {
            if ((atA ? c.NodeA : c.NodeB) < 0)
                continue;
            std::vector<TVector2D> p = c.Points;
            if (!atA)
                std::reverse(p.begin(), p.end());
            // p: junction point first, then the cut end and the chain behind it.
            if (p.size() < 3)
                continue;
            const TVector2D junction = p[0];
            TVector2D at = p[1];
            const std::vector<TVector2D> behind(p.begin() + 1, p.end());
            TVector2D dir = Unit(PointAlong(behind, std::min(2 * r, PolylineLength(behind))), at);
            if (dir.X == 0 && dir.Y == 0)
                continue;
            const double step = std::max(1.0, 0.2 * r);
            const double limit = 4 * r + 8;
            double left = 0, right = 0;
            TVector2D n{-dir.Y, dir.X};
            if (!InkReachBothWays(ink, at, n, limit, left, right) ||
                std::abs(left + right - 2 * r) > 0.3 * r + 2)
                continue;
            // The half-width across the stroke where the walk starts, which the edges are
            // measured against: the chain's radius is measured to pixel centres.
            const double half = 0.5 * (left + right);
            const int node = atA ? c.NodeA : c.NodeB;
            // The line of another chain at the junction that the walk has reached, if any:
            // the point on it, within a stroke's few widths of the junction.
            auto reached = [&](TVector2D q, double within, TVector2D& on) {
                for (const size_t o : atNode[size_t(node)]) {
                    const TCentreChain& other = chains[o];
                    if (&other == &c || other.NodeA == other.NodeB ||
                        (other.NodeA != node && other.NodeB != node))
                        continue;
                    std::vector<TVector2D> line = other.Points;
                    if (other.NodeA != node)
                        std::reverse(line.begin(), line.end());
                    for (size_t i = 0; i + 1 < line.size() && Distance(line[0], line[i]) < 6 * r; ++i) {
                        const TVector2D a = line[i], b = line[i + 1];
                        const double len2 = (b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y);
                        const double t =
                            len2 > 0
                                ? std::clamp(((q.X - a.X) * (b.X - a.X) + (q.Y - a.Y) * (b.Y - a.Y)) / len2,
                                             0.0, 1.0)
                                : 0;
                        const TVector2D foot{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
                        if (Distance(foot, q) <= within) {
                            on = foot;
                            return true;
                        }
                    }
                }
                return false;
            };
            std::vector<TVector2D> walk;
            size_t level = 0;                     // the walk's points short of the junction
            bool past = false;                    // the walk has come level with the junction
            bool merged = false;                  // the walk ends on another chain's line
            double slopeLeft = 0, slopeRight = 0; // how far each edge moved in the step before
            for (int k = 0; k < 400; ++k) {
                const TVector2D q{at.X + step * dir.X, at.Y + step * dir.Y};
                // Level with the junction the walk ends, unless it goes on into another stroke.
                // A walk that is on another chain's line there already runs straight on through
                // the junction, as along the bar of a T: it ends.
                if (!past && (junction.X - q.X) * dir.X + (junction.Y - q.Y) * dir.Y < step) {
                    past = true;
                    level = walk.size();
                    if (TVector2D on; reached(q, 0.25 * r + 1, on))
                        break;
                }
                if (past && Distance(junction, q) > 6 * r)
                    break;
                n = {-dir.Y, dir.X};
                double l = 0, rr = 0;
                if (!InkReachBothWays(ink, q, n, limit, l, rr))
                    break;
                // An edge follows on when it moves as it did the step before, to within a
                // quarter pixel's measure and a little turn: at a corner it turns at once.
                const double slack = 0.3 * step + 0.75;
                const bool leftOn = std::abs(l - left - slopeLeft) <= slack && l <= 2 * half,
                           rightOn = std::abs(rr - right - slopeRight) <= slack && rr <= 2 * half;
                slopeLeft = leftOn ? 0.5 * (slopeLeft + l - left) : 0;
                slopeRight = rightOn ? 0.5 * (slopeRight + rr - right) : 0;
                TVector2D next;
                if (leftOn && rightOn)
                    next = {q.X + 0.5 * (l - rr) * n.X, q.Y + 0.5 * (l - rr) * n.Y};
                else if (leftOn)
                    next = {q.X + (l - half) * n.X, q.Y + (l - half) * n.Y};
                else if (rightOn)
                    next = {q.X - (rr - half) * n.X, q.Y - (rr - half) * n.Y};
                else
                    break;
                // Measured again from the placed point, so the edges are tracked, not the probe.
                if (!InkReachBothWays(ink, next, n, limit, left, right))
                    break;
                walk.push_back(next);
                if (TVector2D on; past && Distance(junction, next) > r && reached(next, 0.05 * r + 0.5, on)) {
                    walk.back() = on;
                    merged = true;
                    break;
                }
                if (walk.size() >= 3)
                    dir = Unit(walk[walk.size() - 3], walk.back());
                at = next;
            }
            if (past && !merged)
                walk.resize(level);
            if (walk.size() < 2)
                continue;
            std::vector<TVector2D> fitted{p[1]};
            fitted.insert(fitted.end(), walk.begin(), walk.end());
            fitted = FitWithin(fitted, std::vector<char>(fitted.size(), 0), false, 0.03 * r + 0.25);
            // Merged, the arm ends on the other stroke's line, past the junction.
            std::vector<TVector2D> out;
            if (!merged)
                out.push_back(junction);
            out.insert(out.end(), fitted.rbegin(), fitted.rend());
            out.insert(out.end(), p.begin() + 2, p.end());
            if (!atA)
                std::reverse(out.begin(), out.end());
            c.Points = std::move(out);
        }
    }
}

// Points along a polyline at distances from its start that never decrease, as PointAlong
// gives them, each found from where the one before was instead of from the start.
class TWalkAlong {
public:
    explicit TWalkAlong(const std::vector<TVector2D>& p) : P(p) {}
    TVector2D At(double s)
    {
        for (; I < P.size(); ++I) {
            const double l = Distance(P[I - 1], P[I]);
            if (s - Before <= l && l > 0) {
                const double t = (s - Before) / l;
                return {P[I - 1].X + (P[I].X - P[I - 1].X) * t, P[I - 1].Y + (P[I].Y - P[I - 1].Y) * t};
            }
            Before += l;
        }
        return P.back();
    }

private:
    const std::vector<TVector2D>& P;
    size_t I = 1;      // the segment that holds the last point given
    double Before = 0; // the polyline's length up to that segment's start
};

// Stage: a stretch of a chain whose ink is wider than the strokes it meets, at most twice as
// wide, and widening along the way, is two strokes side by side that part at a small angle: a
// letter's stem drawn up and back down over itself, or a bowl whose side runs into its stem.
// Thinning leaves one line down the middle; each stroke's line lies half a width in from its
// own outer edge. The stretch becomes two lines through the points so found on either side,
// which leave the chain's line and come back to it where the strokes merge.
void SplitDoubledStretches(const TMonoBitmap& ink, std::vector<TCentreChain>& chains)
{
    constexpr double Smooth = 0.03; // error of the sides' polygons, in half-widths
    // The chains at each junction.
    const size_t count = chains.size();
    const std::vector<std::vector<size_t>> atNode = ChainsAtJunctions(chains);
    std::vector<double> halves(count, 0); // measured when first needed
    for (size_t ci = 0; ci < count; ++ci) {
        const TCentreChain& chain = chains[ci];
        if (chain.Closed || chain.Dropped || chain.FromEdges || (chain.NodeA < 0 && chain.NodeB < 0))
            continue;
        // One stroke's half-width: the narrowest of the chains met at the ends. Only a chain
        // wider than that may hold two strokes.
        double narrowest = 1e300;
        for (const int node : {chain.NodeA, chain.NodeB})
            if (node >= 0)
                for (const size_t o : atNode[size_t(node)])
                    if (o != ci)
                        narrowest = std::min(narrowest, chains[o].Radius);
        if (chain.Radius < narrowest + 1)
            continue;
        // Measured across the chains long enough to run alone for a while: a short one lies
        // within its junctions, whose ink does not show its width.
        double r = 1e300;
        for (const bool shortToo : {false, true})
            for (const int node : {chain.NodeA, chain.NodeB})
                if (node >= 0 && r > 1e299)
                    for (const size_t o : atNode[size_t(node)])
                        if (o != ci &&
                            (shortToo || PolylineLength(chains[o].Points) >= 4 * chains[o].Radius)) {
                            if (halves[o] == 0)
                                halves[o] = MeasuredHalfWidth(ink, chains[o]);
                            r = std::min(r, halves[o]);
                        }
        const double len = PolylineLength(chain.Points);
        if (r > 1e299 || r < 1.5 || len < 2 * r)
            continue;
        const double apart = std::max(3.0, 0.25 * r); // least gap between the two lines
        const double step = std::max(1.0, 0.25 * r);
        struct TPlace {
            double S, Gap;
            TVector2D Side[2];
        };
        std::vector<std::vector<TPlace>> runs(1);
        TWalkAlong behind(chain.Points), here(chain.Points), ahead(chain.Points);
        for (double s = r; s <= len - r; s += step) {
            const TVector2D q = here.At(s);
            const TVector2D u = Unit(behind.At(s - step), ahead.At(s + step));
            const TVector2D n{-u.Y, u.X};
            double left = 0, right = 0;
            const bool two = InkReachBothWays(ink, q, n, 4 * r + 8, left, right) &&
                             left + right >= 2 * r + apart && left + right <= 4 * r + 2 &&
                             std::min(left, right) >= r - 1;
            TPlace place{s,
                         left + right - 2 * r,
                         {{q.X + (left - r) * n.X, q.Y + (left - r) * n.Y},
                          {q.X - (right - r) * n.X, q.Y - (right - r) * n.Y}}};
            // A side that jumps has met other ink.
            const bool jumps = two && !runs.back().empty() &&
                               (Distance(place.Side[0], runs.back().back().Side[0]) > 2 * step + 1 ||
                                Distance(place.Side[1], runs.back().back().Side[1]) > 2 * step + 1);
            if ((!two || jumps) && !runs.back().empty())
                runs.emplace_back();
            if (two)
                runs.back().push_back(place);
        }
        std::erase_if(runs, [&](const std::vector<TPlace>& run) {
            if (run.size() < 4 || run.back().S - run.front().S < 2 * r)
                return true;
            // Strokes side by side part: the gap between them grows along the way.
            double least = 1e300, most = 0;
            for (const TPlace& p : run) {
                least = std::min(least, p.Gap);
                most = std::max(most, p.Gap);
            }
            return most - least < apart;
        });
        if (runs.empty())
            continue;
        // Where a lone stretch reaches a junction at which the two other chains leave to
        // either side of it, each side runs on into the chain on its side: the strokes part
        // there, and no junction is left. arms[end][k]: the chain to side k at A (end 0) or B.
        int arms[2][2] = {{-1, -1}, {-1, -1}};
        for (int end = 0; end < 2 && runs.size() == 1; ++end) {
            const int node = end == 0 ? chain.NodeA : chain.NodeB;
            if (node < 0 || atNode[size_t(node)].size() != 3)
                continue;
            const double s = end == 0 ? runs[0].front().S : runs[0].back().S;
            const TVector2D at = PointAlong(chain.Points, s),
                            u = Unit(PointAlong(chain.Points, s - step), PointAlong(chain.Points, s + step));
            int found[2] = {-1, -1};
            for (const size_t o : atNode[size_t(node)]) {
                const TCentreChain& arm = chains[o];
                if (o == ci || arm.NodeA == arm.NodeB || arm.Points.size() < 2)
                    continue;
                const TVector2D q = arm.NodeA == node ? arm.Points[1] : arm.Points[arm.Points.size() - 2];
                found[u.X * (q.Y - at.Y) - u.Y * (q.X - at.X) > 0 ? 0 : 1] = int(o);
            }
            if (found[0] >= 0 && found[1] >= 0) {
                arms[end][0] = found[0];
                arms[end][1] = found[1];
            }
        }
        std::vector<TVector2D> rest = chain.Points; // what is left of the chain, from A on
        double cut = 0;                             // arc length of the chain at rest's start
        std::vector<std::vector<TVector2D>> lines;
        for (const std::vector<TPlace>& run : runs) {
            std::vector<TVector2D> side[2];
            const TVector2D from = PointAlong(chain.Points, run.front().S),
                            to = PointAlong(chain.Points, run.back().S);
            for (int k = 0; k < 2; ++k) {
                if (arms[0][k] < 0)
                    side[k].push_back(from);
                // Smoothed over a few places: the edges are measured to a quarter pixel.
                for (size_t i = 0; i < run.size(); ++i) {
                    const size_t lo = i >= 2 ? i - 2 : 0, hi = std::min(run.size() - 1, i + 2);
                    TVector2D m{0, 0};
                    for (size_t j = lo; j <= hi; ++j)
                        m = {m.X + run[j].Side[k].X, m.Y + run[j].Side[k].Y};
                    side[k].push_back({m.X / double(hi - lo + 1), m.Y / double(hi - lo + 1)});
                }
                if (arms[1][k] < 0)
                    side[k].push_back(to);
                side[k] = FitWithin(side[k], std::vector<char>(side[k].size(), 0), false, Smooth * r + 0.25);
                // The chain on this side takes the side's end in place of the junction.
                for (int end = 0; end < 2; ++end)
                    if (const int o = arms[end][k]; o >= 0) {
                        TCentreChain& arm = chains[size_t(o)];
                        const int node = end == 0 ? chain.NodeA : chain.NodeB;
                        (arm.NodeA == node ? arm.Points.front() : arm.Points.back()) =
                            end == 0 ? side[k].front() : side[k].back();
                    }
            }
            // The chain up to the stretch, then one side; the other side is a chain of its own.
            std::vector<TVector2D> before;
            double at = cut;
            for (size_t i = 0; i < rest.size() && arms[0][0] < 0; ++i) {
                before.push_back(rest[i]);
                if (i + 1 == rest.size() || (at += Distance(rest[i], rest[i + 1])) > run.front().S)
                    break;
            }
            before.insert(before.end(), side[0].begin(), side[0].end());
            lines.push_back(std::move(before));
            lines.push_back(std::move(side[1]));
            // The chain after the stretch.
            std::vector<TVector2D> after{to};
            double walked = cut;
            for (size_t j = 0; j + 1 < rest.size(); ++j) {
                walked += Distance(rest[j], rest[j + 1]);
                if (walked > run.back().S)
                    after.push_back(rest[j + 1]);
            }
            rest = std::move(after);
            cut = run.back().S;
        }
        if (arms[1][0] >= 0)
            rest.clear();
        if (lines.empty())
            continue;
        // The pieces join end to end: the first keeps the chain's place, the rest follow it.
        if (rest.size() >= 2)
            lines.push_back(std::move(rest));
        const TCentreChain model = chain;
        for (size_t k = 0; k < lines.size(); ++k) {
            TCentreChain piece = model;
            piece.Points = std::move(lines[k]);
            if (k == 0)
                chains[ci] = std::move(piece);
            else
                chains.push_back(std::move(piece));
        }
    }
}

// Stage: the skeletons of dots go. A round blob thins to a pixel, a stub, a small loop or a
// knot of short branches, whichever its pixels give: any group of connected chains that is
// short beside the ink's depth along it is looked at as a whole.
std::vector<TSkeletonChain> DropDots(const TMonoBitmap& ink, std::vector<TSkeletonChain> chains,
                                     const std::function<bool(int, int)>& takeDot)
{
    // Groups of chains that share nodes, by union-find over the chains.
    std::vector<size_t> group(chains.size());
    for (size_t i = 0; i < chains.size(); ++i)
        group[i] = i;
    auto root = [&](size_t i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    std::vector<std::pair<int, size_t>> byNode; // node, chain
    for (size_t i = 0; i < chains.size(); ++i)
        for (const int node : {chains[i].A, chains[i].B})
            if (node >= 0)
                byNode.push_back({node, i});
    std::sort(byNode.begin(), byNode.end());
    for (size_t k = 1; k < byNode.size(); ++k)
        if (byNode[k].first == byNode[k - 1].first)
            group[root(byNode[k].second)] = root(byNode[k - 1].second);
    // Per group: its length, and its deepest point.
    struct TGroup {
        double Length = 0, Depth = -1, Bound = -1;
        int X = 0, Y = 0;
    };
    std::vector<TGroup> groups(chains.size());
    for (size_t i = 0; i < chains.size(); ++i)
        groups[root(i)].Length += PolylineLength(chains[i].Points);
    // The depth changes by at most the distance moved: a few points spread along a group bound
    // its depth from above, which rules out most groups, long beside their depth, at little cost.
    auto step = [&](size_t i) { return std::max<size_t>(2, size_t(groups[root(i)].Length / 8)); };
    auto isDot = [](const TGroup& gr, double depth) { return depth >= 0 && gr.Length < 4 * (depth + 1); };
    for (size_t i = 0; i < chains.size(); ++i) {
        TGroup& gr = groups[root(i)];
        const TSkeletonPoints& p = chains[i].Points;
        const size_t s = step(i);
        for (size_t k = 0; k < p.size(); k += s) {
            k = std::min(k, p.size() - 1); // the last point is one of them
            gr.Bound = std::max(gr.Bound, InkRadius(ink, int(p[k].X), int(p[k].Y)) + double(s));
            if (k + 1 == p.size())
                break;
        }
    }
    for (size_t i = 0; i < chains.size(); ++i) {
        TGroup& gr = groups[root(i)];
        if (!isDot(gr, gr.Bound))
            continue;
        for (size_t k = 0; k < chains[i].Points.size(); k += 2) {
            const int x = int(chains[i].Points[k].X), y = int(chains[i].Points[k].Y);
            if (const double depth = InkRadius(ink, x, y); depth > gr.Depth) {
                gr.Depth = depth;
                gr.X = x;
                gr.Y = y;
            }
        }
    }
    std::vector<char> dot(chains.size(), 0);
    for (size_t i = 0; i < chains.size(); ++i)
        if (root(i) == i && isDot(groups[i], groups[i].Depth))
            dot[i] = takeDot(groups[i].X, groups[i].Y);
    std::vector<TSkeletonChain> kept;
    for (size_t i = 0; i < chains.size(); ++i)
        if (!dot[root(i)])
            kept.push_back(std::move(chains[i]));
    return kept;
}

} // namespace

void TraceCentreLines(const TMonoBitmap& bitmap,
                      const std::function<void(const std::vector<TVector2D>&, bool)>& onChain,
                      const std::function<void(int, int)>& onBlob,
                      const std::function<void(TVector2D)>& onDot,
                      const std::function<void(double)>& progress)
{
    // Round blobs met on the way, with a pixel of each; shapes looked at are set in looked.
    struct TFoundDot {
        TDot Dot;
        int X, Y;
    };
    std::vector<TFoundDot> dots;
    TMonoBitmap looked;
    auto takeDot = [&](int x, int y) {
        if (looked.Width() == 0)
            looked = TMonoBitmap(bitmap.Width(), bitmap.Height());
        if (looked.Ink(x, y)) // seen before: a dot taken then, or a shape that is none
            return std::any_of(dots.begin(), dots.end(), [&](const TFoundDot& d) {
                return Distance(d.Dot.Centre, {x + 0.5, y + 0.5}) <= d.Dot.Radius + 2;
            });
        TDot dot;
        if (!FindRoundBlob(bitmap, x, y, looked, dot))
            return false;
        dots.push_back({dot, x, y});
        return true;
    };
    TSkeletonGraph graph = BuildSkeletonGraph(ThinToSkeleton(bitmap, progress), bitmap, [&](int x, int y) {
        if (!takeDot(x, y))
            onBlob(x, y);
    });
    PruneSpurs(graph, bitmap);
    MergeJunctions(graph);
    if (progress)
        progress(0.9);
    std::vector<TCentreChain> chains =
        CentreChains(bitmap, graph, DropDots(bitmap, JoinChains(graph), takeDot), onBlob);
    PlaceJunctions(bitmap, graph, chains);
    ExtendEnds(bitmap, chains);
    FollowEdgesIntoJunctions(bitmap, chains);
    SplitDoubledStretches(bitmap, chains);
    // A round area much wider than the picture's strokes is a filled area, not a dot: it keeps
    // its outline. The strokes' half-width is that of the widest tenth of their length, each
    // chain measured once, as its points are handed on: a second pass over a page's points
    // read them all from memory again.
    std::vector<std::pair<double, double>> radii; // half-width, length
    double total = 0;
    for (const TCentreChain& c : chains) {
        if (c.Dropped)
            continue;
        const double length = PolylineLength(c.Points);
        if (c.Points.size() >= 2 && length > 0)
            onChain(c.Points, c.Closed);
        radii.push_back({c.Radius, length});
        total += length;
    }
    std::sort(radii.begin(), radii.end());
    double typical = 0;
    for (double run = 0; const auto& [r, len] : radii) {
        typical = r;
        if ((run += len) >= 0.9 * total)
            break;
    }
    constexpr double WidestDot = 6; // in strokes' half-widths
    for (const TFoundDot& d : dots) {
        if (!radii.empty() && d.Dot.Radius > WidestDot * typical + 4)
            onBlob(d.X, d.Y);
        else
            onDot(d.Dot.Centre);
    }
}

// The fit grows each edge from its first vertex as far as the cone of directions that pass
// within the tolerance of every point so far stays open (cone intersection, as in the classic
// fast polygonal approximations), and never across a corner.
#include "TraceFit.h"

#include "TraceCorners.h"
#include "TraceRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Corner cutting (Chaikin) in CutPasses passes at once, point by point: each pass takes the
// points of the one before as they come and gives its own, so no polygon between the passes is
// built. A pass keeps the corners, and puts a point a quarter of the way along each edge from
// either end that is no corner; the ends of an open chain stay, as corners.
template <int CutPasses> class TCornerCutting {
public:
    // For points to cut: each pass gives two points at most an edge, and an open chain's end.
    // The output is sized for the most it may hold, written through pointers and then cut to
    // what it holds: a push would check the room at every point.
    TCornerCutting(bool closed, size_t points)
        : Closed(closed), Out((points << CutPasses) + CutPasses), OutCorner(Out.size()), OutAt(Out.data()),
          OutCornerAt(OutCorner.data())
    {
    }

    // The next point of the polygon to cut, and whether it is a corner.
    void Add(TVector2D point, char corner) { Put<0>(point, corner); }

    // Ends each pass in turn (a closed polygon's last edge runs back to its first point), and
    // hands over the points and their corner flags.
    void Finish(std::vector<TVector2D>& points, std::vector<char>& corner)
    {
        End<0>();
        Out.resize(size_t(OutAt - Out.data()));
        OutCorner.resize(Out.size());
        points.swap(Out);
        corner.swap(OutCorner);
    }

private:
    struct TPass {
        TVector2D First, Last;
        char FirstCorner = 0, LastCorner = 0;
        bool Started = false;
    };

    template <int Pass> void Put(TVector2D point, char corner)
    {
        if constexpr (Pass == CutPasses) {
            *OutAt++ = point;
            *OutCornerAt++ = corner;
        } else {
            TPass& pass = Passes[Pass];
            if (pass.Started) {
                Edge<Pass>(pass.Last, pass.LastCorner, point, corner);
            } else {
                pass.Started = true;
                pass.First = point;
                pass.FirstCorner = corner;
            }
            pass.Last = point;
            pass.LastCorner = corner;
        }
    }

    template <int Pass> void Edge(TVector2D a, char aCorner, TVector2D b, char bCorner)
    {
        if (aCorner)
            Put<Pass + 1>(a, aCorner);
        else
            Put<Pass + 1>({a.X + (b.X - a.X) * 0.25, a.Y + (b.Y - a.Y) * 0.25}, 0);
        if (!bCorner)
            Put<Pass + 1>({b.X + (a.X - b.X) * 0.25, b.Y + (a.Y - b.Y) * 0.25}, 0);
    }

    template <int Pass> void End()
    {
        if constexpr (Pass < CutPasses) {
            const TPass& pass = Passes[Pass];
            if (Closed)
                Edge<Pass>(pass.Last, pass.LastCorner, pass.First, pass.FirstCorner);
            else
                Put<Pass + 1>(pass.Last, 1);
            End<Pass + 1>();
        }
    }

    bool Closed;
    TPass Passes[CutPasses];
    std::vector<TVector2D> Out;
    std::vector<char> OutCorner;
    TVector2D* OutAt;
    char* OutCornerAt;
};

// A vertex's edge to the next and how far its rounding may reach along its edges: one vector of
// them for a polygon, not two.
struct TVertexReach {
    double Len, Reach;
};

// The polygon with the points that keep each rounding near its vertex (at the fractions of
// its edges that the edges' lengths and the vertices' reaches give) goes straight into the
// corner cutting.
// Flattened: the points of the last pass are most of the work, and each is one store.
template <int CutPasses>
[[gnu::flatten]] void CutCorners(std::vector<TVector2D>& p, std::vector<char>& corner, bool closed,
                                 const std::vector<TVertexReach>& vertex)
{
    const int n = int(p.size());
    auto inset = [&](int v, int edge) {
        const double l = vertex[size_t(edge)].Len, r = vertex[size_t(v)].Reach;
        return r < 0.5 * l - 1e-9 ? r / l : -1.0;
    };
    const int edges = closed ? n : n - 1;
    size_t points = closed ? 0 : 1;
    for (int i = 0; i < edges; ++i)
        points += 1 + (inset(i, i) >= 0) + (inset(RingIndex(i + 1, n), i) >= 0);
    TCornerCutting<CutPasses> cutting(closed, points);
    for (int i = 0; i < edges; ++i) {
        const int j = RingIndex(i + 1, n);
        cutting.Add(p[i], corner[i]);
        const TVector2D a = p[i], b = p[j];
        if (const double f = inset(i, i); f >= 0)
            cutting.Add({a.X + (b.X - a.X) * f, a.Y + (b.Y - a.Y) * f}, 0);
        if (const double f = inset(j, i); f >= 0)
            cutting.Add({b.X + (a.X - b.X) * f, b.Y + (a.Y - b.Y) * f}, 0);
    }
    if (!closed)
        cutting.Add(p[n - 1], 1);
    cutting.Finish(p, corner);
}

} // namespace

void SmoothPolygon(std::vector<TVector2D>& p, std::vector<char>& corner, bool closed, int level,
                   TCutPasses passes)
{
    const int n = int(p.size());
    if (level <= 0 || n < 3)
        return;
    std::vector<TVector2D> q;
    for (int pass = 1; pass < level; ++pass) {
        q = p;
        for (int i = 0; i < n; ++i) {
            if (corner[i])
                continue;
            const TVector2D a = q[(i + n - 1) % n], b = q[i], c = q[(i + 1) % n];
            p[i] = {0.25 * a.X + 0.5 * b.X + 0.25 * c.X, 0.25 * a.Y + 0.5 * b.Y + 0.25 * c.Y};
        }
    }
    // Smoothing is for the pixel staircase, not for the shape: the rounding of a smooth vertex
    // may pass at most a pixel inside it. A rounding that touches both edges at distance r
    // from a vertex turning by t passes 0.5 r sin(t / 2) inside it, so where r would come
    // out too large, extra points on the edges keep the curve on them until close to the
    // vertex. Gentle vertices, as on the polygon of a circle, still round over whole edges.
    // Each edge's length and each vertex's reach once: every one serves two edges.
    constexpr double MaxInset = 1.0;
    std::vector<TVertexReach> vertex(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int next = RingIndex(i + 1, n);
        vertex[size_t(i)].Len = std::hypot(p[next].X - p[i].X, p[next].Y - p[i].Y);
    }
    for (int i = 0; i < n; ++i) {
        const int prev = RingIndex(i - 1, n), next = RingIndex(i + 1, n);
        const double lenPrev = vertex[size_t(prev)].Len, len = vertex[size_t(i)].Len;
        double& reach = vertex[size_t(i)].Reach;
        reach = 1e300;
        if (corner[i] || (!closed && (i == 0 || i == n - 1)))
            continue;
        // A vertex that turns so gently that its rounding would reach past the middle of
        // both its edges adds no points: told from the cosine of its turn, without the
        // angle. The margin covers that cosine's rounding where it nears 1.
        const TVector2D a = p[prev], b = p[i], c = p[next];
        const double cosine = ((b.X - a.X) * (c.X - b.X) + (b.Y - a.Y) * (c.Y - b.Y)) / (lenPrev * len);
        const double halfSine = std::sqrt(std::max(0.0, 0.5 * (1 - cosine)));
        if (std::max(halfSine + 1e-7, 1e-6) < 4 * MaxInset / std::max(lenPrev, len))
            continue;
        const double half = 0.5 * TurnDegrees(a, b, c) * std::numbers::pi / 180;
        reach = 2 * MaxInset / std::max(std::sin(half), 1e-6);
    }
    // Three passes bring every turn down to an eighth, close enough to the curve for fitting
    // where the edges are sharp; two, to a quarter, where noise moves them by more.
    if (passes == TCutPasses::Two)
        CutCorners<2>(p, corner, closed, vertex);
    else
        CutCorners<3>(p, corner, closed, vertex);
}

namespace {

// Number of points after `from` that the edge starting there may cover (1 at least).
int GrowEdge(const std::vector<TVector2D>& p, int from, int maxSteps, double tol)
{
    const int n = int(p.size());
    const TVector2D s = p[from];
    // The cone runs anticlockwise from lo to hi; it never opens to half a turn or more. It is
    // set by the first point further than tol: the points before it, and the first test, need
    // no cone.
    double loX = 0, loY = 0, hiX = 0, hiY = 0, farthest = 0;
    bool coneSet = false;
    int best = 1;
    // Point k, at offset (ux, uy) and distance d; sn and cs the sine and cosine of the angle
    // within which a direction passes within tol of it. False where the edge ends.
    auto take = [&](int k, double ux, double uy, double d, double sn, double cs) {
        if (d < farthest - tol)
            return false; // the outline doubles back
        farthest = std::max(farthest, d);
        if (d <= tol) {
            best = k;
            return true;
        }
        if (coneSet && (loX * uy - loY * ux < 0 || ux * hiY - uy * hiX < 0))
            return false;
        best = k;
        // Directions that pass within tol of the point: u turned either way by asin(tol / d).
        const double cwX = ux * cs + uy * sn, cwY = uy * cs - ux * sn;
        const double ccwX = ux * cs - uy * sn, ccwY = uy * cs + ux * sn;
        if (!coneSet) {
            loX = cwX, loY = cwY, hiX = ccwX, hiY = ccwY;
            coneSet = true;
            return true;
        }
        if (loX * cwY - loY * cwX > 0)
            loX = cwX, loY = cwY;
        if (hiX * ccwY - hiY * ccwX < 0)
            hiX = ccwX, hiY = ccwY;
        return loX * hiY - loY * hiX >= 0; // empty: no later point can be reached
    };
    // Two points at a time: their offsets, distances, sines and cosines share each root and
    // division. No more: an edge of a smoothed curve covers a handful of points, and those worked
    // out past its end are lost. Past the last point the second is the ring's next, and unused.
    // from is below n and maxSteps at most n: one wrap at most, and the indices only grow, so
    // that only the ring's end is looked at. at is point k's index.
    const auto onRing = [n](int i) { return i < n ? i : i - n; };
    for (int k = 1, at = onRing(from + 1); k <= maxSteps; k += 2) {
        double x[2], y[2], d[2], sn[2], cs[2];
        const int next = onRing(at + 1);
        x[0] = p[at].X - s.X, y[0] = p[at].Y - s.Y;
        x[1] = p[next].X - s.X, y[1] = p[next].Y - s.Y;
        at = onRing(next + 1);
        for (int j = 0; j < 2; ++j) {
            d[j] = std::sqrt(x[j] * x[j] + y[j] * y[j]);
            sn[j] = tol / d[j];
            cs[j] = std::sqrt(1 - sn[j] * sn[j]);
        }
        if (!take(k, x[0], y[0], d[0], sn[0], cs[0]) || k == maxSteps ||
            !take(k + 1, x[1], y[1], d[1], sn[1], cs[1]))
            break;
    }
    return best;
}

// The first of the points from .. total - 1, counted on from start round a ring of corner.size()
// points, that is a corner; total where none is. Corners are few among the smoothed points: a
// search of the bytes finds them in far fewer steps than a look at each.
int NextCorner(const std::vector<char>& corner, int start, int from, int total)
{
    const int n = int(corner.size());
    const char* flags = corner.data();
    // The points up to the ring's end, then on from its first.
    const int first = start + from, end = std::min(start + total, n);
    if (first < end)
        if (const void* at = std::memchr(flags + first, 1, size_t(end - first)))
            return int(static_cast<const char*>(at) - flags) - start;
    const int wrapped = std::max(first, n) - n, wrappedEnd = start + total - n;
    if (wrapped < wrappedEnd)
        if (const void* at = std::memchr(flags + wrapped, 1, size_t(wrappedEnd - wrapped)))
            return int(static_cast<const char*>(at) - flags) + n - start;
    return total;
}

} // namespace

std::vector<TVector2D> FitWithin(const std::vector<TVector2D>& p, const std::vector<char>& corner, bool closed,
                                 double tol)
{
    const int n = int(p.size());
    if (n < 3)
        return p;
    std::vector<TVector2D> out;
    // At most a vertex a point: room for all at once, not copied over as the edges come.
    out.reserve(size_t(n));
    // The first corner, found once by a search of the bytes (as NextCorner does).
    const void* firstCorner = std::memchr(corner.data(), 1, corner.size());
    const bool anyCorner = firstCorner != nullptr;
    const int start = closed && anyCorner ? int(static_cast<const char*>(firstCorner) - corner.data()) : 0;
    const int total = closed ? n : n - 1;
    // A closed outline without corners needs three edges at least.
    const int cap = closed && !anyCorner ? std::max(1, n / 3) : total;
    int covered = 0;
    int nextCorner = 0;  // points covered when the next corner (or the end) is reached
    // start is below n and covered below total: one wrap at most.
    while (covered < total) {
        const int i = RingIndex(start + covered, n);
        out.push_back(p[i]);
        if (nextCorner <= covered)
            nextCorner = NextCorner(corner, start, covered + 1, total);
        covered += GrowEdge(p, i, std::min(cap, nextCorner - covered), tol);
    }
    if (!closed)
        out.push_back(p[n - 1]);
    return out;
}

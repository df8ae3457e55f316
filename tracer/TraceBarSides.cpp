#include "TraceBarSides.h"

#include "TraceFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Bars up to this wide (pixels) count as thin: their sides are near enough to share noise
// statistics and far enough apart to be told from one another.
constexpr double WidestBar = 7;
// The outlines are worked on with their points this far apart at most (pixels): the bars'
// noise is correlated over a few pixels along them, and fewer points cost less.
constexpr double Spacing = 3;
// How far off the normal the other side's point may lie: half the spacing and a little.
constexpr double OffNormal = 1.6;
// How far from where the pixels cross the other side's point may lie.
constexpr double Near = 2;

// The largest whole number not above v, as int(std::floor(v)) gives, without the library call
// that the searches below would make millions of times.
int Floor(double v)
{
    const int whole = int(v);
    return whole - (v < whole ? 1 : 0);
}

// A point of an outline; the point itself is read from the outline, which keeps the
// page's references small.
struct TPointRef {
    int Outline, Index;
};

// The outlines' points in square cells of the picture, for the look-up across a bar.
class TPointCells {
public:
    static constexpr int Cell = 4;

    TPointCells(const std::vector<TBarOutline>& outlines, int width, int height)
        : Outlines(outlines), Columns(width / Cell + 3), Rows(height / Cell + 3)
    {
        // Counted into the cell after each, summed, then each point placed at its cell's
        // next free place, which leaves every cell's start one cell on: moved back after.
        First.assign(size_t(Columns) * size_t(Rows) + 1, 0);
        size_t total = 0;
        for (const TBarOutline& o : outlines) {
            total += o.Points.size();
            for (const TVector2D& p : o.Points)
                ++First[CellOf(p) + 1];
        }
        for (size_t c = 1; c < First.size(); ++c)
            First[c] += First[c - 1];
        Refs.resize(total);
        for (int k = 0; k < int(outlines.size()); ++k)
            for (int i = 0; i < int(outlines[size_t(k)].Points.size()); ++i) {
                const TVector2D p = outlines[size_t(k)].Points[size_t(i)];
                Refs[First[CellOf(p)]++] = {k, i};
            }
        for (size_t c = First.size() - 1; c > 0; --c)
            First[c] = First[c - 1];
        First[0] = 0;
    }

    // Every point in the cells that the box [x0, x1] x [y0, y1] touches, with its reference.
    template <class TVisit> void Visit(double x0, double y0, double x1, double y1, TVisit visit) const
    {
        const int cx0 = Clamp(x0, Columns), cx1 = Clamp(x1, Columns);
        const int cy0 = Clamp(y0, Rows), cy1 = Clamp(y1, Rows);
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx) {
                const size_t c = size_t(cy) * size_t(Columns) + size_t(cx);
                for (uint32_t r = First[c]; r < First[c + 1]; ++r) {
                    const TPointRef ref = Refs[r];
                    visit(Outlines[size_t(ref.Outline)].Points[size_t(ref.Index)], ref);
                }
            }
    }

private:
    static int Clamp(double v, int count) { return std::clamp(Floor(v / Cell) + 1, 0, count - 1); }
    size_t CellOf(const TVector2D& p) const
    {
        return size_t(Clamp(p.Y, Rows)) * size_t(Columns) + size_t(Clamp(p.X, Columns));
    }

    const std::vector<TBarOutline>& Outlines;
    int Columns, Rows;
    std::vector<uint32_t> First; // the first reference of each cell, and one past the last
    std::vector<TPointRef> Refs;
};

// The unit tangent of a closed outline at i, from its neighbours.
TVector2D Tangent(const std::vector<TVector2D>& points, size_t i)
{
    const size_t n = points.size();
    const TVector2D a = points[(i + n - 1) % n], b = points[(i + 1) % n];
    const double dx = b.X - a.X, dy = b.Y - a.Y, length = std::hypot(dx, dy);
    if (length <= 0)
        return {0, 0};
    return {dx / length, dy / length};
}

// The other side of a thin bar from a point: where a bar's sides face each other.
struct TAcross {
    double Width = 0; // 0: none
    int Side = 0;     // +1 a bar of ink, -1 a gap of paper
    TVector2D Normal; // towards the other side
};

// The outline with points Spacing apart at most, added along its edges, so that the other
// side of a bar finds a point near its normal. Corners stay.
TBarOutline Resampled(const TBarOutline& o)
{
    const size_t n = o.Points.size();
    std::vector<int> steps(n);
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) {
        const TVector2D a = o.Points[i], b = o.Points[(i + 1) % n];
        steps[i] = std::max(1, int(std::ceil(std::hypot(b.X - a.X, b.Y - a.Y) / Spacing)));
        total += size_t(steps[i]);
    }
    TBarOutline even;
    even.Points.reserve(total);
    even.Corner.reserve(total);
    for (size_t i = 0; i < n; ++i) {
        const TVector2D a = o.Points[i], b = o.Points[(i + 1) % n];
        even.Points.push_back(a);
        even.Corner.push_back(o.Corner[i]);
        for (int s = 1; s < steps[i]; ++s) {
            const double f = double(s) / steps[i];
            even.Points.push_back({a.X + (b.X - a.X) * f, a.Y + (b.Y - a.Y) * f});
            even.Corner.push_back(0);
        }
    }
    return even;
}

// The points of a closed outline along its side from a point, either way as far as a given
// distance along it, never past a corner: each with its signed distance along the side.
class TSideWalk {
public:
    // arc: room for the distances along the outline, kept from outline to outline.
    TSideWalk(const TBarOutline& outline, std::vector<double>& arc) : Outline(outline), Arc(arc)
    {
        const std::vector<TVector2D>& points = outline.Points;
        const size_t n = points.size();
        Arc.assign(n + 1, 0);
        for (size_t i = 0; i < n; ++i) {
            const TVector2D a = points[i], b = points[(i + 1) % n];
            Arc[i + 1] = Arc[i] + std::hypot(b.X - a.X, b.Y - a.Y);
        }
    }

    template <class TVisit> void Visit(int i, double reach, TVisit visit) const
    {
        const int n = int(Outline.Points.size());
        const double length = Arc[size_t(n)];
        for (const int step : {-1, 1})
            for (int d = step, j = i; std::abs(d) < n / 2; d += step) {
                j += step; // i + d, round the outline
                if (j < 0)
                    j += n;
                else if (j >= n)
                    j -= n;
                // The distance along the side from i to j, walked the way of step.
                double walked = step > 0 ? Arc[size_t(j)] - Arc[size_t(i)] : Arc[size_t(i)] - Arc[size_t(j)];
                if (walked < 0)
                    walked += length;
                if (Outline.Corner[size_t(j)] || walked > reach)
                    break;
                visit(size_t(j), step * walked);
            }
    }

private:
    const TBarOutline& Outline;
    std::vector<double>& Arc; // the distance along the outline from its first point
};

// The least-squares parabola through offsets of a bar's centre from a point, at distances t
// along the side; its value at t = 0.
class TCentreFit {
public:
    void Add(double t, double offset)
    {
        double power = 1;
        for (int m = 0; m < 5; ++m, power *= t) {
            S[m] += power;
            if (m < 3)
                R[m] += power * offset;
        }
    }

    // The value at the point, or fallback with too few points to tell a parabola.
    double At(double fallback) const
    {
        if (S[0] < 5)
            return fallback;
        const double c00 = S[2] * S[4] - S[3] * S[3], c01 = S[2] * S[3] - S[1] * S[4];
        const double c02 = S[1] * S[3] - S[2] * S[2];
        const double det = S[0] * c00 + S[1] * c01 + S[2] * c02;
        if (std::abs(det) <= 1e-9)
            return fallback;
        return (c00 * R[0] + c01 * R[1] + c02 * R[2]) / det;
    }

private:
    double S[5] = {}, R[3] = {}; // sums of t^m, and of t^m times the offset
};

// The other sides of outline k's points, into across: worked out one outline at a time, as
// only that outline's are wanted at once.
void FindAcross(const std::vector<TBarOutline>& outlines, size_t k, const TPointCells& cells,
                const TMonoBitmap& bitmap, std::vector<TAcross>& across)
{
    // Each point's other side: the nearest outline point along its normal within WidestBar,
    // on the ink side or the paper side, whichever bar is the narrower, if that point's side
    // runs back the other way.
    const TBarOutline& o = outlines[k];
    across.assign(o.Points.size(), TAcross());
    for (size_t i = 0; i < o.Points.size(); ++i) {
        if (o.Corner[i])
            continue;
        const TVector2D p = o.Points[i], t = Tangent(o.Points, i);
        for (const int side : {1, -1}) {
            // Ink lies on the right of the walk on screen, y downwards.
            const TVector2D d{-t.Y * side, t.X * side};
            // Where the picture's pixels cross to the other side along the normal: the
            // other side's point is looked for near there only. A bar wider than one
            // found on the other side of the point would not be taken.
            const double widest = across[i].Width == 0 ? WidestBar : across[i].Width + Near;
            double crossing = 0;
            for (double s = 0.5; s < widest && crossing == 0; s += 1)
                if (bitmap.Ink(Floor(p.X + d.X * s), Floor(p.Y + d.Y * s)) != (side > 0))
                    crossing = s;
            if (crossing == 0)
                continue;
            const TVector2D c{p.X + d.X * crossing, p.Y + d.Y * crossing};
            double nearest = WidestBar;
            TPointRef hit{-1, -1};
            cells.Visit(c.X - Near, c.Y - Near, c.X + Near, c.Y + Near, [&](TVector2D at, TPointRef r) {
                const double vx = at.X - p.X, vy = at.Y - p.Y;
                const double along = vx * d.X + vy * d.Y;
                if (along <= 0.5 || along >= nearest || std::abs(vx * d.Y - vy * d.X) > OffNormal)
                    return;
                nearest = along;
                hit = r;
            });
            if (hit.Outline < 0)
                continue;
            const TBarOutline& other = outlines[size_t(hit.Outline)];
            const TVector2D u = Tangent(other.Points, size_t(hit.Index));
            constexpr double Facing = -0.8; // sides running back within about 37 degrees
            if (other.Corner[size_t(hit.Index)] || u.X * t.X + u.Y * t.Y > Facing)
                continue;
            // The width to the other side's tangent line, not to its nearest point, which may
            // lie a pixel along the bar.
            const TVector2D q = other.Points[size_t(hit.Index)];
            const double turn = d.X * u.Y - d.Y * u.X;
            const double span = ((q.X - p.X) * u.Y - (q.Y - p.Y) * u.X) / turn;
            if (span <= 0.5 || span >= WidestBar)
                continue;
            TAcross& a = across[i];
            if (a.Width == 0 || span < a.Width)
                a = {span, side, d};
        }
    }
}

} // namespace

void ShareBarSides(std::vector<TBarOutline>& given, const TMonoBitmap& bitmap, double errorThreshold)
{
    std::vector<TBarOutline> outlines;
    outlines.reserve(given.size());
    for (const TBarOutline& o : given)
        outlines.push_back(Resampled(o));
    const TPointCells cells(outlines, bitmap.Width(), bitmap.Height());

    // Each paired point set half the bar's width from its centre: the width the median over
    // the side's neighbours that face a bar of the same kind and about the same width (a bar's
    // width changes slowly), the centre a parabola through the middles of the shorter stretch
    // around it (a bar's centre line bends); no corner between.
    constexpr double WidthReach = 30, CentreReach = 8; // pixels along the side either way
    constexpr double Alike = 1.5;                      // widths further apart belong to an end or a joint
    constexpr int Fewest = 4;                          // neighbours with a width, for the median to hold
    constexpr double FarthestMove = 1;
    // Room kept from outline to outline.
    std::vector<TAcross> across;
    std::vector<double> widths, arc;
    std::vector<TVector2D> moves, movedPoints;
    for (size_t k = 0; k < outlines.size(); ++k) {
        const TBarOutline& o = outlines[k];
        FindAcross(outlines, k, cells, bitmap, across);
        const TSideWalk walk(o, arc);
        const int n = int(o.Points.size());
        moves.assign(size_t(n), TVector2D{0, 0});
        // The median changes slowly along the side: taken afresh every few points, it holds
        // for the points between that face a bar of the same kind and about its width.
        constexpr int Every = 4;
        int medianAt = -Every;
        double median = 0;
        for (int i = 0; i < n; ++i) {
            const TAcross& a = across[size_t(i)];
            if (a.Width == 0)
                continue;
            const auto alike = [&](const TAcross& b) {
                return b.Width != 0 && b.Side == a.Side && std::abs(b.Width - a.Width) <= Alike;
            };
            const TAcross& last = across[size_t(std::max(medianAt, 0))];
            if (i - medianAt >= Every || !alike(last) || std::abs(median - a.Width) > Alike) {
                widths.clear();
                widths.push_back(a.Width);
                walk.Visit(i, WidthReach, [&](size_t j, double) {
                    if (alike(across[j]))
                        widths.push_back(across[j].Width);
                });
                if (int(widths.size()) <= Fewest)
                    continue;
                const auto middle = widths.begin() + long(widths.size() / 2);
                std::nth_element(widths.begin(), middle, widths.end());
                median = *middle;
                medianAt = i;
            }
            const TVector2D p = o.Points[size_t(i)];
            TCentreFit centre;
            centre.Add(0, 0.5 * a.Width);
            walk.Visit(i, CentreReach, [&](size_t j, double t) {
                const TAcross& b = across[j];
                if (!alike(b))
                    return;
                const TVector2D q = o.Points[j];
                const double mx = q.X + b.Normal.X * 0.5 * b.Width - p.X;
                const double my = q.Y + b.Normal.Y * 0.5 * b.Width - p.Y;
                centre.Add(t, mx * a.Normal.X + my * a.Normal.Y);
            });
            const double move =
                std::clamp(centre.At(0.5 * a.Width) - 0.5 * median, -FarthestMove, FarthestMove);
            moves[size_t(i)] = {a.Normal.X * move, a.Normal.Y * move};
        }
        if (std::all_of(moves.begin(), moves.end(), [](TVector2D m) { return m.X == 0 && m.Y == 0; }))
            continue;
        movedPoints.resize(size_t(n));
        for (size_t i = 0; i < size_t(n); ++i)
            movedPoints[i] = {o.Points[i].X + moves[i].X, o.Points[i].Y + moves[i].Y};
        // Fitted at once, which holds only the fit for the whole page.
        given[k].Points = FitWithin(movedPoints, o.Corner, true, errorThreshold);
    }
}

void TThinShare::Add(const TCrackPath& path, const TMonoBitmap& bitmap)
{
    constexpr size_t Every = 8;
    const size_t n = path.size();
    for (size_t i = 0; i < n; i += Every) {
        const TPixelPoint a = path[i], b = path[(i + 1) % n];
        const int dx = b.X - a.X, dy = b.Y - a.Y;
        // The pixels either side of the crack from a to b: ink on the right of the walk on
        // screen, y downwards, in the direction (-dy, dx).
        const int inkX = std::min(a.X, b.X) - (dy > 0 ? 1 : 0), inkY = std::min(a.Y, b.Y) - (dx < 0 ? 1 : 0);
        const int paperX = inkX + dy, paperY = inkY - dx;
        auto changesBack = [&](int x, int y, int stepX, int stepY) {
            const bool ink = bitmap.Ink(x, y);
            for (int k = 1; k < int(WidestBar); ++k)
                if (bitmap.Ink(x + k * stepX, y + k * stepY) != ink)
                    return true;
            return false;
        };
        ++Looked;
        Thin += changesBack(inkX, inkY, -dy, dx) || changesBack(paperX, paperY, dy, -dx);
    }
}

double TThinShare::Share() const
{
    return Looked == 0 ? 0 : double(Thin) / double(Looked);
}

#include "TraceBarSides.h"

#include "TraceRing.h"

#include <algorithm>
#include <cmath>

namespace {

// Bars up to this wide (pixels) count as thin: their sides are near enough to share noise
// statistics and far enough apart to be told from one another.
constexpr double WidestBar = 7;
// The bar is measured across at points this far apart along the side (pixels): the bars' noise
// is correlated over a few pixels along them, and the points between move as their neighbours.
constexpr double Spacing = 2.5;
// How far the pixels may change colour from the smoothed side, either way, for that change to
// be the side's own: the smoothing takes the side at most about this far off its pixels.
constexpr double OwnSide = 1;

// The largest whole number not above v, as int(std::floor(v)) gives, without the library call
// that the walks below would make a million times a page.
int Floor(double v)
{
    const int whole = int(v);
    return whole - (v < whole ? 1 : 0);
}

// How far from p along the unit direction d, from `from` on, the line first enters a pixel
// whose colour is not `ink`; 0 if it does not before `limit`.
double ColourEnds(const TMonoBitmap& bitmap, TVector2D p, TVector2D d, double from, double limit, bool ink)
{
    const double ox = p.X + d.X * from, oy = p.Y + d.Y * from;
    int x = Floor(ox), y = Floor(oy);
    constexpr double Never = 1e30;
    const int stepX = d.X > 0 ? 1 : -1, stepY = d.Y > 0 ? 1 : -1;
    const double acrossX = d.X != 0 ? std::abs(1 / d.X) : Never, acrossY = d.Y != 0 ? std::abs(1 / d.Y) : Never;
    // The distances along the line to the next column and row of pixels.
    double nextX = d.X > 0 ? (x + 1 - ox) * acrossX : d.X < 0 ? (ox - x) * acrossX : Never;
    double nextY = d.Y > 0 ? (y + 1 - oy) * acrossY : d.Y < 0 ? (oy - y) * acrossY : Never;
    double s = from;
    while (s < limit) {
        if (bitmap.Ink(x, y) != ink)
            return s;
        if (nextX < nextY) {
            s = from + nextX;
            nextX += acrossX;
            x += stepX;
        } else {
            s = from + nextY;
            nextY += acrossY;
            y += stepY;
        }
    }
    return 0;
}

// The other side of a thin bar from a point of its side: where a bar's sides face each other.
struct TAcross {
    double Width = 0; // 0: none
    int Side = 0;     // +1 a bar of ink, -1 a gap of paper
    TVector2D Normal; // towards the other side
};

// The bar a side point at p, its unit tangent t, faces: on its ink side or its paper side,
// whichever is the narrower, where the pixels change colour at the point's side and back within
// a thin bar's width.
TAcross FindAcross(TVector2D p, TVector2D t, const TMonoBitmap& bitmap)
{
    TAcross found;
    for (const int side : {1, -1}) {
        // Ink lies on the right of the walk on screen, y downwards.
        const TVector2D d{-t.Y * side, t.X * side};
        const bool ink = side > 0;
        // Into the bar's colour near the side, out of it again within the bar's width.
        const double enter = ColourEnds(bitmap, p, d, -OwnSide, OwnSide, !ink);
        if (enter == 0)
            continue;
        const double widest = found.Width == 0 ? WidestBar : found.Width;
        const double leave = ColourEnds(bitmap, p, d, enter + 1e-6, widest, ink);
        if (leave <= 0.5)
            continue;
        found = {leave, side, d};
    }
    return found;
}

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

// A point of the outline where the bar is measured across.
struct TStation {
    int Index;                   // of the point on the outline
    double FromLast;             // the distance along the side from the station before
    bool CornerBefore;           // a corner lies between it and the station before
    TAcross Across;
    TVector2D Move{0, 0};
};

// The stations either way of station i within reach along the side, no corner between.
template <class TVisit> void VisitAlong(const std::vector<TStation>& stations, int i, double reach, TVisit visit)
{
    const int n = int(stations.size());
    double walked = 0;
    for (int d = 1, j = i; d < n / 2; ++d) { // backwards
        if (stations[size_t(j)].CornerBefore)
            break;
        walked += stations[size_t(j)].FromLast;
        j = RingIndex(j - 1, n);
        if (walked > reach)
            break;
        visit(stations[size_t(j)], -walked);
    }
    walked = 0;
    for (int d = 1, j = i; d < n / 2; ++d) { // forwards
        j = RingIndex(j + 1, n);
        if (stations[size_t(j)].CornerBefore)
            break;
        walked += stations[size_t(j)].FromLast;
        if (walked > reach)
            break;
        visit(stations[size_t(j)], walked);
    }
}

} // namespace

void ShareBarSides(std::vector<TVector2D>& polygon, const std::vector<char>& corner, const TMonoBitmap& bitmap)
{
    const int n = int(polygon.size());
    if (n < 8)
        return;
    // The stations, Spacing apart along the side, at none of the corners.
    std::vector<TStation> stations;
    double sinceLast = 0;
    bool cornerSince = false;
    for (int i = 0; i < n; ++i) {
        const TVector2D a = polygon[size_t(RingIndex(i - 1, n))], b = polygon[size_t(i)];
        sinceLast += std::sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y));
        if (corner[size_t(i)]) {
            cornerSince = true;
            continue;
        }
        if (!stations.empty() && sinceLast < Spacing)
            continue;
        stations.push_back({i, sinceLast, cornerSince, {}, {}});
        sinceLast = 0;
        cornerSince = false;
    }
    const int count = int(stations.size());
    if (count < 5)
        return;
    // The first station's distance and corner from the last, round the outline.
    stations[0].FromLast = sinceLast + stations[0].FromLast;
    stations[0].CornerBefore = cornerSince || stations[0].CornerBefore;
    for (TStation& s : stations) {
        // The tangent over the points a pixel or so either side.
        const TVector2D a = polygon[size_t(RingIndex(s.Index - 1, n))];
        const TVector2D b = polygon[size_t(RingIndex(s.Index + 1, n))];
        const double dx = b.X - a.X, dy = b.Y - a.Y, length = std::sqrt(dx * dx + dy * dy);
        if (length > 0)
            s.Across = FindAcross(polygon[size_t(s.Index)], {dx / length, dy / length}, bitmap);
    }

    // Each station facing a bar set half the bar's width from its centre: the width the median
    // over the side's neighbours that face a bar of the same kind and about the same width (a
    // bar's width changes slowly), the centre a parabola through the middles of the shorter
    // stretch around it (a bar's centre line bends); no corner between.
    constexpr double WidthReach = 30, CentreReach = 8; // pixels along the side either way
    constexpr double Alike = 1.5;                      // widths further apart belong to an end or a joint
    constexpr int Fewest = 4;                          // neighbours with a width, for the median to hold
    constexpr double FarthestMove = 1;
    std::vector<double> widths;
    bool moved = false;
    for (int i = 0; i < count; ++i) {
        TStation& s = stations[size_t(i)];
        const TAcross& a = s.Across;
        if (a.Width == 0)
            continue;
        const auto alike = [&](const TAcross& b) {
            return b.Width != 0 && b.Side == a.Side && std::abs(b.Width - a.Width) <= Alike;
        };
        widths.clear();
        widths.push_back(a.Width);
        VisitAlong(stations, i, WidthReach, [&](const TStation& o, double) {
            if (alike(o.Across))
                widths.push_back(o.Across.Width);
        });
        if (int(widths.size()) <= Fewest)
            continue;
        const auto middle = widths.begin() + long(widths.size() / 2);
        std::nth_element(widths.begin(), middle, widths.end());
        const double median = *middle;
        const TVector2D p = polygon[size_t(s.Index)];
        TCentreFit centre;
        centre.Add(0, 0.5 * a.Width);
        VisitAlong(stations, i, CentreReach, [&](const TStation& o, double t) {
            const TAcross& b = o.Across;
            if (!alike(b))
                return;
            const TVector2D q = polygon[size_t(o.Index)];
            const double mx = q.X + b.Normal.X * 0.5 * b.Width - p.X;
            const double my = q.Y + b.Normal.Y * 0.5 * b.Width - p.Y;
            centre.Add(t, mx * a.Normal.X + my * a.Normal.Y);
        });
        const double move = std::clamp(centre.At(0.5 * a.Width) - 0.5 * median, -FarthestMove, FarthestMove);
        s.Move = {a.Normal.X * move, a.Normal.Y * move};
        moved = moved || move != 0;
    }
    if (!moved)
        return;
    // The points between move in proportion along the side from one station's move to the
    // next one's; a corner holds still, so the points beside it move towards nothing.
    std::vector<double> arc(size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i) {
        const TVector2D p = polygon[size_t(i)], q = polygon[size_t(RingIndex(i + 1, n))];
        arc[size_t(i) + 1] = arc[size_t(i)] + std::sqrt((q.X - p.X) * (q.X - p.X) + (q.Y - p.Y) * (q.Y - p.Y));
    }
    struct TAnchor {
        int Index;
        TVector2D Move;
    };
    std::vector<TAnchor> anchors;
    anchors.reserve(size_t(count) * 2);
    for (int i = 0, k = 0; i < n; ++i)
        if (k < count && stations[size_t(k)].Index == i)
            anchors.push_back({i, stations[size_t(k++)].Move});
        else if (corner[size_t(i)])
            anchors.push_back({i, {0, 0}});
    std::vector<TVector2D> shifts(size_t(n), TVector2D{0, 0});
    const double length = arc[size_t(n)];
    for (size_t k = 0; k < anchors.size(); ++k) {
        const TAnchor from = anchors[k], to = anchors[(k + 1) % anchors.size()];
        shifts[size_t(from.Index)] = from.Move;
        double span = arc[size_t(to.Index)] - arc[size_t(from.Index)];
        if (span <= 0)
            span += length;
        for (int i = RingIndex(from.Index + 1, n); i != to.Index; i = RingIndex(i + 1, n)) {
            double along = arc[size_t(i)] - arc[size_t(from.Index)];
            if (along < 0)
                along += length;
            const double f = span > 0 ? along / span : 0;
            shifts[size_t(i)] = {from.Move.X * (1 - f) + to.Move.X * f, from.Move.Y * (1 - f) + to.Move.Y * f};
        }
    }
    for (int i = 0; i < n; ++i) {
        polygon[size_t(i)].X += shifts[size_t(i)].X;
        polygon[size_t(i)].Y += shifts[size_t(i)].Y;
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

#include "TraceDots.h"

#include "TraceSkeletonGraph.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double MinRadius = 2;
// A dot whose boundary is too short for the scan's smoothing to tell its curve from its
// wandering: below this radius its turns along a few pixels look like corners.
constexpr double MaxDotRadius = 8;

// How far a round blob's edge may stray from its circle: as a scanned dot's, and by more on
// larger shapes.
double RoundTolerance(double radius)
{
    return std::max(WanderingDotEdge, 0.125 * radius);
}

} // namespace

bool FindRoundBlob(const TMonoBitmap& ink, int x0, int y0, TMonoBitmap& done, TDot& dot)
{
    if (!ink.Ink(x0, y0) || done.Ink(x0, y0))
        return false;
    struct TPixel {
        int X, Y;
    };
    std::vector<TPixel> stack{{x0, y0}}, edge;
    done.Set(x0, y0, true);
    double sx = 0, sy = 0;
    size_t area = 0;
    while (!stack.empty()) {
        const TPixel p = stack.back();
        stack.pop_back();
        ++area;
        sx += p.X + 0.5;
        sy += p.Y + 0.5;
        if (!ink.Ink(p.X - 1, p.Y) || !ink.Ink(p.X + 1, p.Y) || !ink.Ink(p.X, p.Y - 1) ||
            !ink.Ink(p.X, p.Y + 1))
            edge.push_back(p);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = p.X + dx, y = p.Y + dy;
                if (ink.Ink(x, y) && !done.Ink(x, y)) {
                    done.Set(x, y, true);
                    stack.push_back({x, y});
                }
            }
    }
    const double radius = std::sqrt(double(area) / std::numbers::pi);
    if (radius < MinRadius)
        return false;
    const TVector2D c{sx / double(area), sy / double(area)};
    const double tolerance = RoundTolerance(radius);
    // The farthest pixel reaches half a pixel beyond its centre.
    double farthest = 0;
    for (const TPixel& p : edge)
        farthest = std::max(farthest, std::hypot(p.X + 0.5 - c.X, p.Y + 0.5 - c.Y) + 0.5);
    if (farthest > radius + tolerance)
        return false;
    // The nearest background from the pixel that holds the centre: a ring's hole is there, a
    // scanned dot's pinholes lie nearer its edge.
    constexpr double HoleFree = 0.6; // of the radius, around the centre
    const double nearest = InkRadius(ink, int(std::floor(c.X)), int(std::floor(c.Y))) + 0.5;
    if (nearest < HoleFree * radius)
        return false;
    dot = {c, radius};
    return true;
}

bool FindRoundBoundary(const TCrackPath& path, double wander, TDot& dot)
{
    // The corners of a dot's boundary lie within MaxDotRadius + wander of its centre, so no
    // two of them further apart than twice that (and a pixel for the roundings): a boundary
    // with corners a quarter of the way round further from its first, as most of a page's,
    // is no dot, told without its sums.
    const double apart = 2 * (MaxDotRadius + wander) + 1;
    for (size_t quarter = 1, n = path.size(); n >= 4 && quarter < 4; ++quarter) {
        const TPixelPoint a = path[0], b = path[quarter * n / 4];
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        if (dx * dx + dy * dy > apart * apart)
            return false;
    }
    // The area and centroid of the boundary's polygon.
    double area2 = 0, cx = 0, cy = 0;
    for (size_t i = 0, n = path.size(); i < n; ++i) {
        const TPixelPoint a = path[i], b = path[i + 1 < n ? i + 1 : 0];
        const double cross = double(a.X) * b.Y - double(b.X) * a.Y;
        area2 += cross;
        cx += (a.X + b.X) * cross;
        cy += (a.Y + b.Y) * cross;
    }
    if (area2 == 0)
        return false;
    const double radius = std::sqrt(std::abs(area2) / 2 / std::numbers::pi);
    // Larger shapes show their corners above the wandering: a polygon of many sides is no
    // circle.
    if (radius < MinRadius || radius > MaxDotRadius)
        return false;
    const TVector2D c{cx / (3 * area2), cy / (3 * area2)};
    for (const TPixelPoint& p : path)
        if (std::abs(std::hypot(p.X - c.X, p.Y - c.Y) - radius) > wander)
            return false;
    dot = {c, radius};
    return true;
}

std::vector<TVector2D> CirclePoints(const TDot& dot)
{
    const int n = std::max(8, int(std::ceil(2 * std::numbers::pi * dot.Radius)));
    std::vector<TVector2D> points;
    points.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        points.push_back({dot.Centre.X + dot.Radius * std::cos(a), dot.Centre.Y + dot.Radius * std::sin(a)});
    }
    return points;
}

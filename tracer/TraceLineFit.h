#pragma once
// The least-squares line of a set of points: through their mean, along the eigenvector of the
// greater eigenvalue of their scatter matrix, at half the angle of (xx - yy, 2 xy) where xx, xy
// and yy are the points' second moments about their mean; the lesser eigenvalue is what their
// squared distances from that line add up to. Callers that keep running sums and callers that
// hold the points feed the same solve of that 2x2 matrix.
#include "QVTypes.h"

#include <algorithm>
#include <cmath>
#include <span>

struct TLineFit {
    TVector2D Mean;
    TVector2D Dir;     // unit; X >= 0, the sign of Y that of xy: callers choose a way along it
    double Across = 0; // the least eigenvalue: sums of squares in, their sum out; means in, its mean
};

// The line's direction, from the angle itself. The centre lines seek ends and junctions along
// it, where a pixel's edge may lie exactly in the way and the last bits decide which pixel is
// met: they keep the bits they were measured with.
inline TVector2D LineDirection(double xx, double xy, double yy)
{
    const double angle = 0.5 * std::atan2(2 * xy, xx - yy);
    return {std::cos(angle), std::sin(angle)};
}

// The same direction from roots, within the last bits of LineDirection's and without its
// trigonometry, for a search that solves one line for every trial.
inline TVector2D LineDirectionFromRoots(double xx, double xy, double yy)
{
    // The root of the squares, not hypot: a spread of pixels is far from overflow.
    const double c2 = xx - yy, s2 = 2 * xy, r = std::sqrt(c2 * c2 + s2 * s2);
    if (r <= 1e-12)
        return {1, 0};
    return {std::sqrt(std::max(0.0, 0.5 * (1 + c2 / r))),
            std::copysign(std::sqrt(std::max(0.0, 0.5 * (1 - c2 / r))), s2)};
}

// The line of points whose mean is mean and whose second moments about it are xx, xy and yy
// (sums or means).
inline TLineFit LineOfScatter(TVector2D mean, double xx, double xy, double yy)
{
    const double c2 = xx - yy, s2 = 2 * xy, r = std::sqrt(c2 * c2 + s2 * s2);
    return {mean, LineDirection(xx, xy, yy), std::max(0.0, 0.5 * (xx + yy - r))};
}

// The line of points (at least one), in two passes: the mean first, then the moments about it.
inline TLineFit LineThrough(std::span<const TVector2D> points)
{
    double mx = 0, my = 0;
    for (const TVector2D& q : points) {
        mx += q.X;
        my += q.Y;
    }
    mx /= double(points.size());
    my /= double(points.size());
    double xx = 0, xy = 0, yy = 0;
    for (const TVector2D& q : points) {
        const double dx = q.X - mx, dy = q.Y - my;
        xx += dx * dx;
        xy += dx * dy;
        yy += dy * dy;
    }
    return LineOfScatter({mx, my}, xx, xy, yy);
}

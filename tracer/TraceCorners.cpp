#include "TraceCorners.h"
#include "TraceRing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Deg = 180.0 / std::numbers::pi;

double Len(TVector2D a, TVector2D b) { return std::hypot(b.X - a.X, b.Y - a.Y); }

// The most GridAllowance gives.
constexpr double MaxAllowance = 8.0;

// A direction measured on an edge of length L is uncertain by about atan(0.5 / L).
double GridAllowance(double lenIn, double lenOut)
{
    return std::min(MaxAllowance, Deg * (std::atan(0.5 / std::max(lenIn, 0.5)) + std::atan(0.5 / std::max(lenOut, 0.5))));
}

// Whether turn >= degrees - allowance(), where the allowance lies between 0 and MaxAllowance:
// a turn beyond either end of that range is told without it (its arc tangents).
template <class Allowance> bool AtLeastLessAllowance(double turn, double degrees, Allowance allowance)
{
    if (turn >= degrees)
        return true;
    if (turn < degrees - MaxAllowance)
        return false;
    return turn >= degrees - allowance();
}

bool Intersect(TVector2D a0, TVector2D a1, TVector2D b0, TVector2D b1, TVector2D& x)
{
    const double dax = a1.X - a0.X, day = a1.Y - a0.Y, dbx = b1.X - b0.X, dby = b1.Y - b0.Y;
    const double den = dax * dby - day * dbx;
    if (std::abs(den) < 1e-12)
        return false;
    const double t = ((b0.X - a0.X) * dby - (b0.Y - a0.Y) * dbx) / den;
    x = {a0.X + t * dax, a0.Y + t * day};
    return true;
}

} // namespace

double TurnDegrees(TVector2D a, TVector2D b, TVector2D c)
{
    const double ux = b.X - a.X, uy = b.Y - a.Y, vx = c.X - b.X, vy = c.Y - b.Y;
    return Deg * std::abs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
}

std::vector<char> FindCorners(std::vector<TVector2D>& p, bool closed, double cornerDegrees)
{
    int n = int(p.size());
    std::vector<char> corner(n, 0);
    if (n < 3) {
        std::fill(corner.begin(), corner.end(), 1);
        return corner;
    }
    // Indices run at most a few past either end.
    auto at = [&](int i) -> TVector2D& { return p[RingIndex(i, n)]; };
    // A turn well below the threshold less the most the grid allows is no corner: told from
    // the edges' cross and dot products alone, with no angle and no lengths. The half-degree
    // margin covers the rounding of the angle.
    const double clearlyBelow = cornerDegrees - MaxAllowance - 0.5;
    const double tanBelow = clearlyBelow > 0 && clearlyBelow < 89 ? std::tan(clearlyBelow / Deg) : 0;
    auto isCorner = [&](int i) {
        if (!closed && (i == 0 || i == n - 1))
            return true;
        const TVector2D a = at(i - 1), b = at(i), c = at(i + 1);
        const double ux = b.X - a.X, uy = b.Y - a.Y, vx = c.X - b.X, vy = c.Y - b.Y;
        const double dot = ux * vx + uy * vy;
        if (dot > 0 && std::abs(ux * vy - uy * vx) < dot * tanBelow)
            return false;
        const double t = TurnDegrees(at(i - 1), at(i), at(i + 1));
        return AtLeastLessAllowance(
            t, cornerDegrees, [&] { return GridAllowance(Len(at(i - 1), at(i)), Len(at(i), at(i + 1))); });
    };

    // Fold short bevels into a corner first: the point a bevel folds into is a corner.
    constexpr double ShortEdge = 2.0, LongEdge = 3.0, MaxMove = 2.0;
    if (n >= 5) {
        std::vector<char> removed(n, 0);
        std::vector<char>& moved = corner;
        const int first = closed ? 0 : 1, last = closed ? n - 1 : n - 3;
        for (int j = first; j <= last; ++j) {
            const int j1 = RingIndex(j + 1, n);
            if (removed[j] || moved[j] || moved[j1] || removed[j1])
                continue;
            const TVector2D a0 = at(j - 1), a1 = at(j), b0 = at(j + 1), b1 = at(j + 2);
            // Most edges are clearly long, or clearly short: told from the squared length,
            // without the root, which only lengths near the limit need.
            const double bevelX = b0.X - a1.X, bevelY = b0.Y - a1.Y;
            const double bevelSquared = bevelX * bevelX + bevelY * bevelY;
            if (bevelSquared > ShortEdge * ShortEdge * (1 + 1e-9) ||
                (bevelSquared >= ShortEdge * ShortEdge * (1 - 1e-9) && Len(a1, b0) >= ShortEdge))
                continue;
            auto squared = [](TVector2D a, TVector2D b) {
                return (b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y);
            };
            if (squared(a0, a1) < LongEdge * LongEdge * (1 - 1e-9) ||
                squared(b0, b1) < LongEdge * LongEdge * (1 - 1e-9))
                continue;
            const double lin = Len(a0, a1);
            if (lin < LongEdge)
                continue;
            const double lout = Len(b0, b1);
            if (lout < LongEdge)
                continue;
            const TVector2D mid{0.5 * (a1.X + b0.X), 0.5 * (a1.Y + b0.Y)};
            const TVector2D far{mid.X + (b1.X - b0.X), mid.Y + (b1.Y - b0.Y)};
            const TVector2D back{mid.X - (a1.X - a0.X), mid.Y - (a1.Y - a0.Y)};
            const double t = TurnDegrees(back, mid, far);
            if (!AtLeastLessAllowance(t, cornerDegrees, [&] { return GridAllowance(lin, lout); }))
                continue;
            TVector2D x;
            if (!Intersect(a0, a1, b0, b1, x) || Len(x, mid) > MaxMove)
                continue;
            p[j] = x;
            moved[j] = 1;
            removed[j1] = 1;
        }
        // The points kept, and their flags, moved up over the removed ones in place.
        int kept = 0;
        for (int i = 0; i < n; ++i)
            if (!removed[i]) {
                p[kept] = p[i];
                corner[kept] = moved[i];
                ++kept;
            }
        n = kept;
        p.resize(size_t(n));
        corner.resize(size_t(n));
    }
    for (int i = 0; i < n; ++i)
        if (!corner[i])
            corner[i] = n < 3 || isCorner(i);
    return corner;
}

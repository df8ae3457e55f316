#include "TracePixelSides.h"
#include "TraceRing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace {

// Points no further apart than this along the outline, each answering for the pixel centres
// within half of it along the outline from itself.
constexpr double Spacing = 0.5;
// How far a centre must lie on its own side: beyond the fit's error threshold (0.1 px by
// default), which may move the outline again by that much.
constexpr double Clearance = 0.15;
// No point moves further than a pixel: a pixel centre further off is no pixel of this edge.
constexpr double MostShift = 1;
// The points move again from where the first move left them, made dense again: a point moved
// by up to a pixel lies beside other pixel centres than before.
constexpr int Passes = 2;

// Bits of a pixel's 3x3 block (TMonoBitmap::Block): the pixel, and its four neighbours.
constexpr unsigned Centre = 1u << 4, FourNeighbours = 1u << 1 | 1u << 3 | 1u << 5 | 1u << 7;

// A pixel with at most one of its four neighbours of its own kind sticks out of an edge or is
// bitten out of it by one pixel: the noise's, not the drawing's.
constexpr bool OnePixelSpike(unsigned block)
{
    const int inkNeighbours = std::popcount(block & FourNeighbours);
    return ((block & Centre) != 0 ? inkNeighbours : 4 - inkNeighbours) <= 1;
}

// OnePixelSpike of every 3x3 block: looked up for every pixel beside every point.
constexpr std::array<bool, 512> OnePixelSpikes = [] {
    std::array<bool, 512> spikes{};
    for (unsigned block = 0; block < 512; ++block)
        spikes[block] = OnePixelSpike(block);
    return spikes;
}();

// The points of the outline no further apart than Spacing, with their corner flags.
void MakeDense(std::vector<TVector2D>& p, std::vector<char>& corner, bool closed)
{
    const size_t n = p.size();
    std::vector<TVector2D> dense;
    std::vector<char> denseCorner;
    dense.reserve(4 * n);
    denseCorner.reserve(4 * n);
    for (size_t i = 0; i < (closed ? n : n - 1); ++i) {
        const TVector2D a = p[i], b = p[(i + 1) % n];
        dense.push_back(a);
        denseCorner.push_back(corner[i]);
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        const int parts = int(std::ceil(std::sqrt(dx * dx + dy * dy) / Spacing));
        for (int k = 1; k < parts; ++k) {
            const double f = double(k) / parts;
            dense.push_back({a.X + dx * f, a.Y + dy * f});
            denseCorner.push_back(0);
        }
    }
    if (!closed) {
        dense.push_back(p.back());
        denseCorner.push_back(corner.back());
    }
    p.swap(dense);
    corner.swap(denseCorner);
}

// How far a point of the outline at moves along its outward normal (the tangent turned to the
// left on screen) for the pixel centres beside it to keep their sides.
double OutwardShift(TVector2D at, TVector2D tangent, const TMonoBitmap& bitmap)
{
    const double tx = tangent.X, ty = tangent.Y, nx = ty, ny = -tx;
    // The point must move outward by at least least and at most most.
    double least = -MostShift, most = MostShift;
    const int px = int(std::floor(at.X)), py = int(std::floor(at.Y));
    for (int y = py - 1; y <= py + 1; ++y)
        for (int x = px - 1; x <= px + 1; ++x) {
            const double dx = x + 0.5 - at.X, dy = y + 0.5 - at.Y;
            if (std::abs(dx * tx + dy * ty) > 0.5 * Spacing)
                continue;
            const unsigned block = bitmap.Block(x, y);
            if (OnePixelSpikes[block])
                continue;
            // A centre further off than the point may move is no pixel of this edge: the other
            // side of a thin stroke, whose limit would only meet this side's.
            const double outward = dx * nx + dy * ny;
            if (std::abs(outward) > MostShift + Clearance)
                continue;
            if ((block & Centre) != 0)
                least = std::max(least, outward + Clearance);
            else
                most = std::min(most, outward - Clearance);
        }
    // Ink and background centres too close for both to keep their clearance: midway.
    return least > most ? 0.5 * (least + most) : std::clamp(0.0, least, most);
}

} // namespace

void KeepPixelSides(std::vector<TVector2D>& p, std::vector<char>& corner, bool closed,
                    const TMonoBitmap& bitmap)
{
    if (p.size() < 3)
        return;
    for (int pass = 0; pass < Passes; ++pass) {
        MakeDense(p, corner, closed);
        const int n = int(p.size());
        // Each point's move along its outward normal, from the outline as it was.
        std::vector<TVector2D> move(static_cast<size_t>(n), TVector2D{0, 0});
        for (int i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
            const TVector2D a = p[size_t(RingIndex(i - 1, n))], b = p[size_t(RingIndex(i + 1, n))];
            const double length = std::sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y));
            if (length < 1e-9)
                continue;
            const TVector2D tangent{(b.X - a.X) / length, (b.Y - a.Y) / length};
            // Ink lies on the right of the walk on screen (Y down): outward is to the left.
            const double shift = OutwardShift(p[size_t(i)], tangent, bitmap);
            move[size_t(i)] = {tangent.Y * shift, -tangent.X * shift};
        }
        for (int i = 0; i < n; ++i) {
            p[size_t(i)].X += move[size_t(i)].X;
            p[size_t(i)].Y += move[size_t(i)].Y;
        }
    }
}

#include "TracePixelSides.h"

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

} // namespace

void KeepPixelSides(std::vector<TVector2D>& p, std::vector<char>& corner, bool closed,
                    const TMonoBitmap& bitmap)
{
    if (p.size() < 3)
        return;
    MakeDense(p, corner, closed);
    const int n = int(p.size());
    // Each point's move along its outward normal, from the outline as it was.
    std::vector<TVector2D> move(static_cast<size_t>(n), TVector2D{0, 0});
    for (int i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
        const TVector2D a = p[size_t(i > 0 ? i - 1 : n - 1)], b = p[size_t(i + 1 < n ? i + 1 : 0)],
                        at = p[size_t(i)];
        const double length = std::sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y));
        if (length < 1e-9)
            continue;
        const double tx = (b.X - a.X) / length, ty = (b.Y - a.Y) / length;
        // Ink lies on the right of the walk on screen (Y down): outward is to the left.
        const double nx = ty, ny = -tx;
        // The point must move outward by at least least and at most most.
        double least = -MostShift, most = MostShift;
        const int px = int(std::floor(at.X)), py = int(std::floor(at.Y));
        // The pixel centres' offsets along and across, by column and by row.
        double alongX[3], alongY[3], outX[3], outY[3];
        for (int k = 0; k < 3; ++k) {
            const double dx = px - 1 + k + 0.5 - at.X, dy = py - 1 + k + 0.5 - at.Y;
            alongX[k] = dx * tx;
            outX[k] = dx * nx;
            alongY[k] = dy * ty;
            outY[k] = dy * ny;
        }
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                if (std::abs(alongX[column] + alongY[row]) > 0.5 * Spacing)
                    continue;
                const unsigned block = bitmap.Block(px - 1 + column, py - 1 + row);
                if (OnePixelSpikes[block])
                    continue;
                const double outward = outX[column] + outY[row];
                if ((block & Centre) != 0)
                    least = std::max(least, outward + Clearance);
                else
                    most = std::min(most, outward - Clearance);
            }
        // Ink and background centres too close for both to keep their clearance: midway.
        const double shift = least > most ? 0.5 * (least + most) : std::clamp(0.0, least, most);
        move[size_t(i)] = {nx * shift, ny * shift};
    }
    for (int i = 0; i < n; ++i) {
        p[size_t(i)].X += move[size_t(i)].X;
        p[size_t(i)].Y += move[size_t(i)].Y;
    }
}

#include "TracePixelSides.h"
#include "TraceRing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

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
// Where the outline turns by more than this over TipReach either way (a stroke's round end, a
// serif, a small radius), a one-pixel spike or notch is the drawing's: the blur leaves such a
// tip one pixel wide. Along a side that runs on it is the noise's.
constexpr double TipReach = 2, TipTurnCos = 0.866; // 30 degrees

// Bits of a pixel's 3x3 block (TMonoBitmap::Block): the pixel, and its four neighbours.
constexpr unsigned Centre = 1u << 4, FourNeighbours = 1u << 1 | 1u << 3 | 1u << 5 | 1u << 7;

// A pixel with at most one of its four neighbours of its own kind sticks out of an edge or is
// bitten out of it by one pixel: the noise's, not the drawing's.
constexpr bool OnePixelSpike(unsigned block)
{
    const int inkNeighbours = std::popcount(block & FourNeighbours);
    return ((block & Centre) != 0 ? inkNeighbours : 4 - inkNeighbours) <= 1;
}

// The points of the outline no further apart than Spacing, with their corner flags, and with
// whether each stayed where it was in the last pass (none yet in the first: still empty); a
// point put between two is new.
void MakeDense(std::vector<TVector2D>& p, std::vector<char>& corner, std::vector<char>& still, bool closed)
{
    const size_t n = p.size(), edges = closed ? n : n - 1;
    // Each edge's parts first, so that the points are written in place.
    std::vector<int> parts(edges);
    size_t total = closed ? 0 : 1;
    for (size_t i = 0; i < edges; ++i) {
        const TVector2D a = p[i], b = p[i + 1 < n ? i + 1 : 0];
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        // Rounded up without a call: the parts of an edge are few.
        const double length = std::sqrt(dx * dx + dy * dy) / Spacing;
        parts[i] = int(length);
        parts[i] += parts[i] < length;
        total += size_t(std::max(1, parts[i]));
    }
    std::vector<TVector2D> dense(total);
    std::vector<char> denseCorner(total, 0), denseStill(still.empty() ? 0 : total, 0);
    size_t m = 0;
    for (size_t i = 0; i < edges; ++i) {
        const TVector2D a = p[i], b = p[i + 1 < n ? i + 1 : 0];
        denseCorner[m] = corner[i];
        if (!still.empty())
            denseStill[m] = still[i];
        dense[m++] = a;
        const double dx = b.X - a.X, dy = b.Y - a.Y;
        for (int k = 1; k < parts[i]; ++k) {
            const double f = double(k) / parts[i];
            dense[m++] = {a.X + dx * f, a.Y + dy * f};
        }
    }
    if (!closed) {
        denseCorner[m] = corner.back();
        if (!still.empty())
            denseStill[m] = still.back();
        dense[m] = p.back();
    }
    p.swap(dense);
    corner.swap(denseCorner);
    still.swap(denseStill);
}

// The 5x5 block around (x, y), row by row from the top-left, 5 bits a row: the 3x3 blocks of
// the nine pixels around (x, y) in one read of the rows.
uint32_t Block5(const TMonoBitmap& bitmap, int x, int y)
{
    const int bit = x & 63;
    uint32_t m = 0;
    if (x >= 0 && (x >> 6) < bitmap.WordsPerRow() && bit >= 2 && bit <= 61 && y >= 2 &&
        y + 2 < bitmap.Height()) {
        // One row's word to the next, a row's words apart: no product a row.
        const size_t words = size_t(bitmap.WordsPerRow());
        const uint64_t* at = bitmap.Row(y - 2) + (x >> 6);
        const int shift = bit - 2;
        for (int r = 0; r < 5; ++r, at += words)
            m |= uint32_t(*at >> shift & 31u) << (5 * r);
        return m;
    }
    // Near a word's end, or the picture's: each row's five bits from the words that hold them,
    // nothing outside the picture (whose padding bits are clear).
    const int first = x - 2, words = bitmap.WordsPerRow();
    for (int r = 0; r < 5; ++r) {
        const int row = y - 2 + r;
        if (row < 0 || row >= bitmap.Height())
            continue;
        const uint64_t* bits = bitmap.Row(row);
        uint64_t five = 0;
        if (first >= 0) {
            const int word = first >> 6, shift = first & 63;
            if (word < words)
                five = bits[word] >> shift;
            if (shift > 59 && word + 1 < words)
                five |= bits[word + 1] << (64 - shift);
        } else if (first > -5) {
            five = bits[0] << -first;
        }
        m |= uint32_t(five & 31u) << (5 * r);
    }
    return m;
}

// The nine pixels around the middle of a Block5, as bits of it: bit 5 * (j + 1) + i + 1 for the
// pixel at column i and row j (0 to 2).
constexpr uint32_t NineMiddle = 0b111u << 6 | 0b111u << 11 | 0b111u << 16;

// Those of the nine pixels that are no OnePixelSpike, all at once: a pixel's four neighbours
// are the bits 5 and 1 either side of its own.
constexpr uint32_t NoSpikes(uint32_t block5)
{
    const uint32_t n = ~(block5 ^ block5 << 5), s = ~(block5 ^ block5 >> 5);
    const uint32_t w = ~(block5 ^ block5 << 1), e = ~(block5 ^ block5 >> 1);
    // Two of the four neighbours of the pixel's own kind, or more.
    const uint32_t twoAlike = (n & s) | (w & e) | ((n | s) & (w | e));
    return twoAlike & NineMiddle;
}

// NoSpikes agrees with OnePixelSpike on every 3x3 block, checked on the middle pixel.
static_assert([] {
    for (unsigned block = 0; block < 512; ++block) {
        const uint32_t block5 = (block & 7u) << 6 | (block >> 3 & 7u) << 11 | (block >> 6 & 7u) << 16;
        if (((NoSpikes(block5) >> 12 & 1u) != 0) == OnePixelSpike(block))
            return false;
    }
    return true;
}());

// The last Block5 read and its NoSpikes, for the next point of the outline: the points lie half
// a pixel apart, and most pixels along an edge hold two or more of them.
class TLastBlock5 {
public:
    // The block around (x, y), and in noSpikes those of its nine middle pixels that are no
    // one-pixel spike or notch.
    uint32_t At(const TMonoBitmap& bitmap, int x, int y, uint32_t& noSpikes)
    {
        if (x != X || y != Y) {
            X = x;
            Y = y;
            Block = Block5(bitmap, x, y);
            Kept = NoSpikes(Block);
        }
        noSpikes = Kept;
        return Block;
    }

private:
    int X = std::numeric_limits<int>::min(), Y = 0;
    uint32_t Block = 0, Kept = 0;
};

// How far a point of the outline at moves along its outward normal (the tangent turned to the
// left on screen) for the pixel centres beside it to keep their sides.
template <typename TAtTip>
double OutwardShift(TVector2D at, TVector2D tangent, const TMonoBitmap& bitmap, TLastBlock5& blocks,
                    const TAtTip& atTip)
{
    const double tx = tangent.X, ty = tangent.Y, nx = ty, ny = -tx;
    // Rounded down as the truncation, one less where that lies above: a point of the outline
    // lies within a pixel or two of the picture.
    int px = int(at.X), py = int(at.Y);
    px -= at.X < px;
    py -= at.Y < py;
    uint32_t noSpikes = 0;
    const uint32_t block5 = blocks.At(bitmap, px, py, noSpikes);
    // Each centre's offsets along the tangent and the normal, from its column's and row's parts.
    // The centres' places are whole numbers and a half, exact in a double: each is the one before
    // plus one, not a whole number turned into a double each time.
    double alongX[3], alongY[3], outX[3], outY[3];
    double columnX = px - 0.5, rowY = py - 0.5;
    for (int k = 0; k < 3; ++k, columnX += 1, rowY += 1) {
        const double dx = columnX - at.X, dy = rowY - at.Y;
        alongX[k] = dx * tx, outX[k] = dx * nx;
        alongY[k] = dy * ty, outY[k] = dy * ny;
    }
    constexpr double None = std::numeric_limits<double>::infinity();
    // The point must move outward by at least least and at most most.
    double least = -MostShift, most = MostShift;
    // Whether the point lies at a tip is asked only beside a spike or notch: few points are.
    const uint32_t edge = noSpikes != NineMiddle && atTip() ? NineMiddle : noSpikes;
    // A centre counts when it lies within half the spacing along the outline and is no one-pixel
    // spike or notch, which are the noise's but at a tip. A centre further off than the point
    // may move is no pixel of this edge: the other side of a thin stroke, whose limit would only
    // meet this side's. Weighed without a branch: which ones count follows no pattern.
    auto weigh = [&](int i, int j) {
        const int bit = 5 * (j + 1) + i + 1;
        const double outward = outX[i] + outY[j];
        const bool counts = (edge >> bit & 1u) != 0 && !(std::abs(outward) > MostShift + Clearance);
        const bool ink = (block5 >> bit & 1u) != 0;
        least = std::max(least, counts && ink ? outward + Clearance : -None);
        most = std::min(most, counts && !ink ? outward - Clearance : None);
    };
    auto near = [&](int i, int j) { return !(std::abs(alongX[i] + alongY[j]) > 0.5 * Spacing); };
    // Along the tangent's main direction neighbouring centres lie 0.7 apart and more, further
    // than the spacing: of each line of three centres that way, one at most is near enough.
    const bool rows = std::abs(tx) >= std::abs(ty);
    for (int line = 0; line < 3; ++line) {
        auto nearAt = [&](int k) { return rows ? near(k, line) : near(line, k); };
        const int k = nearAt(0) ? 0 : nearAt(1) ? 1 : nearAt(2) ? 2 : 3;
        if (k < 3 && rows)
            weigh(k, line);
        else if (k < 3)
            weigh(line, k);
    }
    // Ink and background centres too close for both to keep their clearance: midway.
    return least > most ? 0.5 * (least + most) : std::clamp(0.0, least, most);
}

// Whether the outline turns at point i by more than TipTurnCos allows, between its chords to the
// points TipReach along it either way (none at an open outline's ends).
bool AtTip(const std::vector<TVector2D>& p, int i, bool closed)
{
    const int n = int(p.size());
    auto reach = [&](int step) -> int {
        double length = 0;
        int j = i;
        for (int k = 1; k < n && length < TipReach; ++k) {
            const int next = i + step * k;
            if (!closed && (next < 0 || next >= n))
                return -1;
            const TVector2D a = p[size_t(RingIndex(next - step, n))], b = p[size_t(RingIndex(next, n))];
            length += std::sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y));
            j = RingIndex(next, n);
        }
        return j;
    };
    const int before = reach(-1), after = reach(1);
    if (before < 0 || after < 0)
        return false;
    const TVector2D a = p[size_t(before)], m = p[size_t(i)], b = p[size_t(after)];
    const double ux = m.X - a.X, uy = m.Y - a.Y, vx = b.X - m.X, vy = b.Y - m.Y;
    const double lengths = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
    return lengths > 0 && ux * vx + uy * vy < TipTurnCos * lengths;
}

} // namespace

void KeepPixelSides(std::vector<TVector2D>& p, std::vector<char>& corner, bool closed,
                    const TMonoBitmap& bitmap)
{
    if (p.size() < 3)
        return;
    // Whether each point stayed where it was in the pass before. A point that stayed, between
    // two neighbours that stayed and are still its neighbours (no point put between), finds
    // the same tangent at the same place as before: it stays again, without a look at the
    // pixels. Most points of a smooth edge are so.
    std::vector<char> still;
    TLastBlock5 blocks;
    for (int pass = 0; pass < Passes; ++pass) {
        MakeDense(p, corner, still, closed);
        const int n = int(p.size());
        const bool knownStill = !still.empty();
        std::vector<char> stays(size_t(n), 1);
        // Each point moves along its outward normal, found from the outline as it was: the
        // point before it as it was is kept aside, and the first point's as it was for the
        // last point's move.
        const int from = closed ? 0 : 1, to = closed ? n : n - 1;
        const TVector2D first = p[0];
        TVector2D before = p[size_t(RingIndex(from - 1, n))];
        for (int i = from; i < to; ++i) {
            const TVector2D a = before, b = i + 1 < n ? p[size_t(i + 1)] : first;
            before = p[size_t(i)];
            if (knownStill && still[size_t(i)] && still[size_t(RingIndex(i - 1, n))] &&
                still[size_t(RingIndex(i + 1, n))])
                continue;
            const double length = std::sqrt((b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y));
            if (length < 1e-9)
                continue;
            const TVector2D tangent{(b.X - a.X) / length, (b.Y - a.Y) / length};
            // Ink lies on the right of the walk on screen (Y down): outward is to the left.
            // The points before this one have moved already, by a pixel at most: the outline's
            // turn over a few pixels hardly changes.
            const double shift =
                OutwardShift(p[size_t(i)], tangent, bitmap, blocks, [&] { return AtTip(p, i, closed); });
            TVector2D& point = p[size_t(i)];
            const TVector2D was = point;
            point.X += tangent.Y * shift;
            point.Y += -tangent.X * shift;
            stays[size_t(i)] = point.X == was.X && point.Y == was.Y;
        }
        still.swap(stays);
    }
}

#pragma once
// Where a scanned bitmap's topology differs from the clean page's: gaps merged, holes lost or
// gained, strokes broken, specks left. A tracer of the bitmap keeps its components and holes,
// so its error there is bound to stay; the rest of the error, on edges that are merely out of
// place, is what a better tracer could win back. The benchmark splits every tracer's error
// into the two.
#include "MonoBitmap.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace topology_floor {

struct TPixel {
    int X, Y;
};

// The pieces a picture of one value (ink or paper) has within a box that reach a pixel marked
// in touch; ink joins across corners, paper only across sides, as the tracer's boundaries do.
inline int PiecesTouching(const TMonoBitmap& b, bool ink, int x0, int y0, int x1, int y1,
                          const std::vector<char>& touch, std::vector<char>& seen, std::vector<TPixel>& stack)
{
    const int bw = x1 - x0 + 1;
    std::fill(seen.begin(), seen.end(), 0);
    int pieces = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const size_t at = size_t(y - y0) * bw + size_t(x - x0);
            if (seen[at] || b.Ink(x, y) != ink)
                continue;
            bool touches = false;
            seen[at] = 1;
            stack.assign(1, {x, y});
            while (!stack.empty()) {
                const TPixel p = stack.back();
                stack.pop_back();
                touches = touches || touch[size_t(p.Y - y0) * bw + size_t(p.X - x0)];
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int qx = p.X + dx, qy = p.Y + dy;
                        if ((!ink && dx != 0 && dy != 0) || qx < x0 || qy < y0 || qx > x1 || qy > y1)
                            continue;
                        const size_t q = size_t(qy - y0) * bw + size_t(qx - x0);
                        if (!seen[q] && b.Ink(qx, qy) == ink) {
                            seen[q] = 1;
                            stack.push_back({qx, qy});
                        }
                    }
            }
            pieces += touches;
        }
    return pieces;
}

// The places (a mask of the page) where the bitmap's topology differs from the clean page's.
// Each piece of the difference (8-connected, ink missing and ink added taken apart) is looked at
// in its box, grown by a few pixels: where the pieces of ink or of paper next to it number
// otherwise in the clean page than in the bitmap, it is such a place. An edge merely moved
// leaves those numbers alone. The mask is grown by Spread pixels, as a tracer's error spills a
// pixel beside the bitmap's.
inline TMonoBitmap TopologyPlaces(const TMonoBitmap& clean, const TMonoBitmap& bitmap)
{
    constexpr int Margin = 3, Spread = 1;
    const int w = clean.Width(), h = clean.Height();
    TMonoBitmap places(w, h);
    std::vector<char> done(size_t(w) * size_t(h), 0), touch, seen;
    std::vector<TPixel> piece, stack;
    auto differs = [&](int x, int y) { return clean.Ink(x, y) != bitmap.Ink(x, y); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (done[size_t(y) * w + x] || !differs(x, y))
                continue;
            const bool missing = clean.Ink(x, y);
            piece.clear();
            stack.assign(1, {x, y});
            done[size_t(y) * w + x] = 1;
            int x0 = x, y0 = y, x1 = x, y1 = y;
            while (!stack.empty()) {
                const TPixel p = stack.back();
                stack.pop_back();
                piece.push_back(p);
                x0 = std::min(x0, p.X), x1 = std::max(x1, p.X), y0 = std::min(y0, p.Y),
                y1 = std::max(y1, p.Y);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int qx = p.X + dx, qy = p.Y + dy;
                        if (qx < 0 || qy < 0 || qx >= w || qy >= h || done[size_t(qy) * w + qx] ||
                            !differs(qx, qy) || clean.Ink(qx, qy) != missing)
                            continue;
                        done[size_t(qy) * w + qx] = 1;
                        stack.push_back({qx, qy});
                    }
            }
            x0 = std::max(0, x0 - Margin), y0 = std::max(0, y0 - Margin);
            x1 = std::min(w - 1, x1 + Margin), y1 = std::min(h - 1, y1 + Margin);
            const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
            touch.assign(size_t(bw) * size_t(bh), 0);
            seen.resize(touch.size());
            for (const TPixel& p : piece)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int qx = p.X + dx, qy = p.Y + dy;
                        if (qx >= x0 && qy >= y0 && qx <= x1 && qy <= y1)
                            touch[size_t(qy - y0) * bw + size_t(qx - x0)] = 1;
                    }
            bool changed = false;
            for (const bool ink : {true, false})
                changed = changed || PiecesTouching(clean, ink, x0, y0, x1, y1, touch, seen, stack) !=
                                         PiecesTouching(bitmap, ink, x0, y0, x1, y1, touch, seen, stack);
            if (!changed)
                continue;
            for (const TPixel& p : piece)
                for (int dy = -Spread; dy <= Spread; ++dy)
                    for (int dx = -Spread; dx <= Spread; ++dx)
                        if (p.X + dx >= 0 && p.Y + dy >= 0 && p.X + dx < w && p.Y + dy < h)
                            places.Set(p.X + dx, p.Y + dy, true);
        }
    return places;
}

// A mask filtered along rows, then along columns, by a window of 2 reach + 1 pixels: a pixel
// stays set where every pixel of its square is (all, with pixels outside the picture counted as
// outside) or where any is (!all).
inline std::vector<char> SquareFilter(const std::vector<char>& v, int w, int h, int reach, bool all,
                                      bool outside)
{
    std::vector<char> across(v.size()), out(v.size());
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<char>& from = pass == 0 ? v : across;
        std::vector<char>& to = pass == 0 ? across : out;
        const int len = pass == 0 ? w : h, lines = pass == 0 ? h : w;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) { return size_t(pass == 0 ? l * w + i : i * w + l); };
            // The set pixels in the window, kept as it slides.
            int set = 0;
            auto value = [&](int i) { return i < 0 || i >= len ? outside : from[at(i)] != 0; };
            for (int i = -reach; i <= reach; ++i)
                set += value(i);
            for (int i = 0; i < len; ++i) {
                to[at(i)] = all ? set == 2 * reach + 1 : set > 0;
                set += value(i + reach + 1) - value(i - reach);
            }
        }
    }
    return out;
}

// The pixels of one value (ink or paper) of the clean page in parts narrower than a square of
// side narrow: what an opening by that square takes away.
inline std::vector<char> NarrowOf(const TMonoBitmap& clean, int narrow, bool ink)
{
    const int w = clean.Width(), h = clean.Height(), reach = narrow / 2;
    std::vector<char> v(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v[size_t(y) * w + x] = clean.Ink(x, y) == ink;
    const std::vector<char> opened =
        SquareFilter(SquareFilter(v, w, h, reach, true, !ink), w, h, reach, false, false);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = v[i] && !opened[i];
    return v;
}

// The clean page's thin parts: ink of strokes and paper of gaps narrower than a square of side
// narrow, grown by a pixel so that an edge moved off a thin stroke counts with it.
inline TMonoBitmap ThinParts(const TMonoBitmap& clean, int narrow)
{
    const int w = clean.Width(), h = clean.Height();
    std::vector<char> thin = NarrowOf(clean, narrow, true);
    const std::vector<char> thinPaper = NarrowOf(clean, narrow, false);
    for (size_t i = 0; i < thin.size(); ++i)
        thin[i] = thin[i] || thinPaper[i];
    const std::vector<char> grown = SquareFilter(thin, w, h, 1, false, false);
    TMonoBitmap out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (grown[size_t(y) * w + x])
                out.Set(x, y, true);
    return out;
}

// Pixels of a result that differ from the clean page: inside the topology places, and outside
// them on the thin parts and elsewhere.
struct TSplitError {
    size_t Inside = 0, Thin = 0, Wide = 0;
    size_t Outside() const { return Thin + Wide; }
};

inline TSplitError SplitError(const TMonoBitmap& clean, const TMonoBitmap& result, const TMonoBitmap& places,
                              const TMonoBitmap& thin)
{
    TSplitError e;
    for (int y = 0; y < clean.Height(); ++y)
        for (int x = 0; x < clean.Width(); ++x)
            if (clean.Ink(x, y) != result.Ink(x, y))
                ++(places.Ink(x, y) ? e.Inside : thin.Ink(x, y) ? e.Thin : e.Wide);
    return e;
}

// The kinds of feature of the clean page an error pixel lies by: each edge pixel (ink or paper
// with a side neighbour of the other) is given the kind of the place it lies on, and every pixel
// within Near of an edge takes the kind of the nearest edge pixel. Thin ink (as ThinParts, before
// growing, away from wide ink) is a bar, or a bar's end where a ring round it crosses ink once;
// thin paper and the ink beside it a gap; the rest is straight where the ink around an edge
// pixel is as along a straight edge, else bent (corners, small radii, curves).
enum class TFeature : unsigned char { Far, Bar, BarEnd, Gap, Straight, Bent };
constexpr const char* FeatureNames[] = {"far", "bar", "bar end", "gap", "straight", "bent"};
constexpr int FeatureCount = 6;

inline std::vector<TFeature> FeatureMap(const TMonoBitmap& clean, int narrow)
{
    const int w = clean.Width(), h = clean.Height();
    const size_t size = size_t(w) * size_t(h);
    // Thin ink and paper, less what lies within half the width of wide ink or paper: the tips
    // of a wide shape's corners, which the opening takes away too, are its corners.
    auto awayFromWide = [&](bool ink) {
        std::vector<char> thin = NarrowOf(clean, narrow, ink), wide(size);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wide[size_t(y) * w + x] = clean.Ink(x, y) == ink && !thin[size_t(y) * w + x];
        const std::vector<char> nearWide = SquareFilter(wide, w, h, narrow / 2, false, false);
        for (size_t i = 0; i < size; ++i)
            thin[i] = thin[i] && !nearWide[i];
        return thin;
    };
    const std::vector<char> thinInk = awayFromWide(true), thinPaper = awayFromWide(false);
    // The shortest run of ink through an ink pixel, across rows, columns and diagonals: about
    // the width of the bar it lies in.
    auto inkAcross = [&](int x, int y) {
        double least = 1e9;
        for (const TPixel d : {TPixel{1, 0}, TPixel{0, 1}, TPixel{1, 1}, TPixel{1, -1}}) {
            int run = 1;
            for (const int sign : {-1, 1})
                for (int k = 1; clean.Ink(x + sign * k * d.X, y + sign * k * d.Y); ++k)
                    ++run;
            least = std::min(least, run * std::hypot(d.X, d.Y));
        }
        return least;
    };
    // The runs of ink on a ring round a pixel, a little wider than the bar beside it: two round
    // the side of a bar, one round its end.
    auto runsAround = [&](int x, int y, double radius) {
        constexpr int Steps = 48;
        int runs = 0;
        bool last = false, first = false;
        for (int k = 0; k <= Steps; ++k) {
            const double a = 2 * 3.14159265358979 * k / Steps;
            const bool in = clean.Ink(int(std::floor(x + 0.5 + radius * std::cos(a))),
                                      int(std::floor(y + 0.5 + radius * std::sin(a))));
            if (k == 0)
                first = in;
            else if (in && !last)
                ++runs;
            last = in;
        }
        return runs + (first && runs == 0);
    };
    // The share of ink in a disc around a point, half along a straight edge.
    constexpr double Radius = 5.5;
    auto inkAround = [&](double cx, double cy) {
        int in = 0, all = 0;
        for (int y = int(cy - Radius); y <= int(cy + Radius) + 1; ++y)
            for (int x = int(cx - Radius); x <= int(cx + Radius) + 1; ++x)
                if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= Radius * Radius) {
                    ++all;
                    in += clean.Ink(x, y);
                }
        return double(in) / all;
    };
    std::vector<TFeature> kind(size, TFeature::Far);
    std::vector<TPixel> front;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool ink = clean.Ink(x, y);
            const TPixel side[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            bool edge = false, byThinInk = false, byThinPaper = false;
            TPixel inkSide{x, y}; // the pixel whose bar a paper pixel lies beside
            TPixel across{x, y};  // a neighbour on the other side of the edge
            for (const TPixel& n : side) {
                if (n.X < 0 || n.Y < 0 || n.X >= w || n.Y >= h || clean.Ink(n.X, n.Y) == ink)
                    continue;
                edge = true;
                across = n;
                if (thinInk[size_t(n.Y) * w + n.X] && !byThinInk)
                    inkSide = n;
                byThinInk = byThinInk || thinInk[size_t(n.Y) * w + n.X];
                byThinPaper = byThinPaper || thinPaper[size_t(n.Y) * w + n.X];
            }
            if (!edge)
                continue;
            const size_t i = size_t(y) * w + x;
            TFeature k;
            if ((ink && thinInk[i]) || (!ink && byThinInk)) {
                const double radius = inkAcross(inkSide.X, inkSide.Y) + 2;
                k = runsAround(x, y, radius) <= 1 ? TFeature::BarEnd : TFeature::Bar;
            } else if ((!ink && thinPaper[i]) || (ink && byThinPaper)) {
                k = TFeature::Gap;
            } else {
                // Round the middle of the side it shares with the other side's pixel.
                const double share = inkAround(0.5 * (x + across.X) + 0.5, 0.5 * (y + across.Y) + 0.5);
                k = std::abs(share - 0.5) < 0.06 ? TFeature::Straight : TFeature::Bent;
            }
            kind[i] = k;
            front.push_back({x, y});
        }
    // Grown out from the edges a ring at a time.
    constexpr int Near = 3;
    for (int ring = 0; ring < Near; ++ring) {
        std::vector<TPixel> next;
        for (const TPixel& p : front)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = p.X + dx, y = p.Y + dy;
                    if (x < 0 || y < 0 || x >= w || y >= h || kind[size_t(y) * w + x] != TFeature::Far)
                        continue;
                    kind[size_t(y) * w + x] = kind[size_t(p.Y) * w + p.X];
                    next.push_back({x, y});
                }
        front = std::move(next);
    }
    return kind;
}

} // namespace topology_floor

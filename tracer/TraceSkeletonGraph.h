#pragma once
// Centre-line stage 2: the skeleton as a graph of nodes (stroke ends and junctions) and the
// branches between them, cleaned of the spurs that outline bumps and flat stroke ends leave,
// with junctions that belong to one crossing merged, and joined into chains.
#include "MonoBitmap.h"
#include "QVTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <span>
#include <vector>

// Pixel centres along the skeleton. A page's skeleton has some hundred thousand of them; they
// come from the graph's own memory, mapped in huge pages (on some machines the first touch of
// each small page of the heap cost more than the walk that fills it).
using TSkeletonPoints = std::pmr::vector<TVector2D>;

struct TSkeletonNode {
    TVector2D Pos;             // an end's pixel centre, or the middle of a junction's pixels
    double Radius = 0;         // half the stroke width there
    double Spread = 0;         // how far the merged junctions around Pos reach
    std::vector<int> Branches; // live branches ending here; a loop on the node twice
};

struct TSkeletonBranch {
    int A = -1, B = -1;              // nodes at its ends; both -1 for a loop without nodes
    TSkeletonPoints Points;          // pixel centres from A to B, node positions included
    bool Alive = true;
};

struct TSkeletonGraph {
    // Holds the points of the branches and of the chains joined from them, which must not
    // outlive it; first, so that it goes last.
    std::unique_ptr<std::pmr::monotonic_buffer_resource> PointMemory;
    std::vector<TSkeletonNode> Nodes;
    std::vector<TSkeletonBranch> Branches;
    int Degree(int node) const { return int(Nodes[size_t(node)].Branches.size()); }
};

// A run of branches through nodes of two branches: open between ends and junctions, or
// closed. A and B are the nodes at its ends (-1 when closed).
struct TSkeletonChain {
    TSkeletonPoints Points;
    bool Closed = false;
    int A = -1, B = -1;
};

// Half the stroke width at an ink pixel: the distance from its centre to the nearest
// background pixel's centre, less half a pixel. Found row by row from the pixel outwards
// with whole words of ink at a time, so it costs about the width, not the area.
double InkRadius(const TMonoBitmap& ink, int x, int y);

// Distance from p along the unit direction dir to the edge of the ink, to a quarter pixel;
// 0 when p is not on ink. Stops at limit.
double InkReach(const TMonoBitmap& ink, TVector2D p, TVector2D dir, double limit);

// The ink's words read directly, for rays that centre lines cast some million times a page.
// Shifted by Offset, every coordinate that can be inside the picture is positive, so
// truncation floors it; a negative one fails the bounds test as a large unsigned one.
class TInkProbe {
public:
    explicit TInkProbe(const TMonoBitmap& ink)
        : W(unsigned(ink.Width())), H(unsigned(ink.Height())), Words(size_t(ink.WordsPerRow())),
          Bits(ink.Height() > 0 ? ink.Row(0) : nullptr)
    {
    }
    struct TPixel {
        unsigned X, Y;
    };
    static TPixel At(double x, double y)
    {
        return {unsigned(int(x + Offset) - int(Offset)), unsigned(int(y + Offset) - int(Offset))};
    }
    bool Ink(TPixel q) const
    {
        return q.X < W && q.Y < H && ((Bits[q.Y * Words + (q.X >> 6)] >> (q.X & 63)) & 1u);
    }

    // InkReach from a point known to be on ink.
    double Reach(TVector2D p, TVector2D dir, double limit) const
    {
        // x and y side by side: one multiply, add and truncation for both, each the same
        // rounding as alone.
        const TPair from{p.X + Offset, p.Y + Offset}, step{dir.X, dir.Y};
        auto at = [&](TPair t) {
            const TIntPair q = __builtin_convertvector(from + t * step, TIntPair) - int(Offset);
            return TPixel{unsigned(q[0]), unsigned(q[1])};
        };
        // No point probed lies two steps past limit or further, and the pixels probed move one
        // way only, as the sums do: where the pixel there is inside the picture, every one probed
        // is, and most rays, well inside, are walked without the test of the bounds.
        if (limit >= 0 && limit < 1e6)
            if (const TPixel last = at(TPair{limit + 2, limit + 2}); last.X < W && last.Y < H)
                return Walk(limit, [&](TPair t) { return InkInside(at(t)); });
        return Walk(limit, [&](TPair t) { return Ink(at(t)); });
    }

private:
    // A distance along the ray in both lanes, as x and y are multiplied by it at once.
    using TPair = double __attribute__((vector_size(16)));
    using TIntPair = int __attribute__((vector_size(8)));

    bool InkInside(TPixel q) const { return (Bits[q.Y * Words + (q.X >> 6)] >> (q.X & 63)) & 1u; }

    // Whole steps while inkAt(t) holds, then quarters.
    template <class F> static double Walk(double limit, F inkAt)
    {
        TPair t{0, 0};
        while (t[0] < limit && inkAt(t + 1))
            t += 1;
        for (int k = 0; k < 3 && inkAt(t + 0.25); ++k)
            t += 0.25;
        return std::min(limit, t[0] + 0.125);
    }

    static constexpr double Offset = 1024;
    unsigned W, H;
    size_t Words;
    const uint64_t* Bits;
};

// InkReach along dir and against it; false (and nothing set) when p is not on ink. Inline, as
// centre lines call it some million times a page.
inline bool InkReachBothWays(const TMonoBitmap& ink, TVector2D p, TVector2D dir, double limit, double& along,
                             double& against)
{
    const TInkProbe probe(ink);
    if (!probe.Ink(TInkProbe::At(p.X, p.Y)))
        return false;
    along = probe.Reach(p, dir, limit);
    against = probe.Reach(p, {-dir.X, -dir.Y}, limit);
    return true;
}

// Plain sqrt rather than hypot: centre lines measure millions of short distances, none near
// overflow.
inline double Distance(TVector2D a, TVector2D b)
{
    const double dx = a.X - b.X, dy = a.Y - b.Y;
    return std::sqrt(dx * dx + dy * dy);
}

double PolylineLength(std::span<const TVector2D> p);

// The point at arc length s from the start of p (the last point when p is shorter).
TVector2D PointAlong(std::span<const TVector2D> p, double s);

// Nodes and branches of a one-pixel skeleton of ink (used up on the way). A skeleton pixel
// without neighbours is handed to onDot (a blob thinned down to a dot).
TSkeletonGraph BuildSkeletonGraph(TMonoBitmap skeleton, const TMonoBitmap& ink,
                                  const std::function<void(int x, int y)>& onDot);

// Removes spurs: branches from a junction to a stroke end that reach less far out of the
// stroke they leave than half its width further (a bump of the outline, or the fork that a
// flat stroke end thins to). Real branches, as long as the stroke is wide, stay. A node left
// with two branches joins them into one.
void PruneSpurs(TSkeletonGraph& g, const TMonoBitmap& ink);

// Junctions joined by a branch shorter than the stroke is wide are one crossing (thinning
// splits an X into two forks): they become one node.
void MergeJunctions(TSkeletonGraph& g);

// The branches' points move into the chains, which keep them in the graph's memory.
std::vector<TSkeletonChain> JoinChains(TSkeletonGraph& g);

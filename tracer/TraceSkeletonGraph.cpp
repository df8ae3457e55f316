#include "TraceSkeletonGraph.h"

#include "ObjectMemory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Neighbours P2..P9: north, then clockwise on screen.
constexpr int NX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int NY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Number of ink pixels in row y from x on, going right (step 1) or left (step -1), up to cap.
int InkRun(const TMonoBitmap& b, int x, int y, int step, int cap)
{
    if (y < 0 || y >= b.Height())
        return 0;
    const uint64_t* row = b.Row(y);
    int n = 0;
    while (n < cap) {
        const int at = x + step * n;
        if (at < 0 || at >= b.Width())
            break;
        // Whole words at a time: the ink from `at` on, up to the end of its word.
        const int bit = at & 63, room = step > 0 ? 64 - bit : bit + 1;
        const int run = step > 0 ? std::countr_one(row[at >> 6] >> bit) : std::countl_one(row[at >> 6] << (63 - bit));
        n += run;
        if (run < room)
            break;
    }
    return std::min(n, cap);
}

// Set bits of a byte, as the target may lack a population count instruction.
constexpr auto NeighbourCount = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned m = 0; m < 256; ++m)
        t[m] = uint8_t(std::popcount(m));
    return t;
}();

// Node pixels by key, open addressing with linear probing; grows at half full.
class TNodePixels {
public:
    int Find(uint64_t key) const
    {
        if (Slots.empty())
            return -1;
        for (size_t i = Hash(key);; i = (i + 1) & (Slots.size() - 1)) {
            if (Slots[i].Node < 0)
                return -1;
            if (Slots[i].Key == key)
                return Slots[i].Node;
        }
    }
    void Add(uint64_t key, int node)
    {
        if (2 * (Count + 1) > Slots.size()) {
            std::vector<TSlot> old(std::max<size_t>(64, 2 * Slots.size()));
            old.swap(Slots);
            Shift = 64 - std::countr_zero(Slots.size());
            Count = 0;
            for (const TSlot& s : old)
                if (s.Node >= 0)
                    Add(s.Key, s.Node);
        }
        size_t i = Hash(key);
        while (Slots[i].Node >= 0)
            i = (i + 1) & (Slots.size() - 1);
        Slots[i] = {key, node};
        ++Count;
    }

private:
    struct TSlot {
        uint64_t Key = 0;
        int Node = -1;
    };
    // The top bits of the product, which every bit of the key reaches: lower ones saw only the
    // lowest bits of y, and the pixels of a column's nodes piled up in long probes.
    size_t Hash(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15u) >> Shift); }
    std::vector<TSlot> Slots;
    int Shift = 64; // 64 less the bits of a slot's index
    size_t Count = 0;
};

void Unlink(TSkeletonGraph& g, int node, int branch)
{
    std::vector<int>& at = g.Nodes[size_t(node)].Branches;
    at.erase(std::find(at.begin(), at.end(), branch));
}

// A node with two different branches: they become one.
void JoinThrough(TSkeletonGraph& g, int node)
{
    std::vector<int>& at = g.Nodes[size_t(node)].Branches;
    if (at.size() != 2 || at[0] == at[1])
        return;
    TSkeletonBranch& first = g.Branches[size_t(at[0])];
    TSkeletonBranch& second = g.Branches[size_t(at[1])];
    const int secondIndex = at[1];
    // first runs into the node, second out of it.
    if (first.A == node) {
        std::reverse(first.Points.begin(), first.Points.end());
        std::swap(first.A, first.B);
    }
    if (second.B == node) {
        std::reverse(second.Points.begin(), second.Points.end());
        std::swap(second.A, second.B);
    }
    first.Points.insert(first.Points.end(), second.Points.begin() + 1, second.Points.end());
    first.B = second.B;
    second.Alive = false;
    second.Points = {};
    at.clear();
    std::replace(g.Nodes[size_t(first.B)].Branches.begin(), g.Nodes[size_t(first.B)].Branches.end(), secondIndex,
                 int(&first - g.Branches.data()));
}

// A stem running on past a joint where another stroke comes in at a slant (a letter's stem
// above its bowl): of the junction's other two branches, the spur carries one on in line and
// turns clearly away from the other. Gives the half-width of the one it carries on, measured
// away from the joint, which widens the ink; 0 for any other spur. A spur at a bend points
// between its two branches alike, one at a bump across both.
double RunsOnFrom(const TSkeletonGraph& g, const TMonoBitmap& ink, int junction, int spur, TVector2D tip)
{
    constexpr double InLine = 0.6;  // cosine of the largest angle off the line carried on
    constexpr double Unequal = 0.5; // least difference of the cosines to the two branches
    const TSkeletonNode& j = g.Nodes[size_t(junction)];
    if (j.Branches.size() != 3)
        return 0;
    const TVector2D out{tip.X - j.Pos.X, tip.Y - j.Pos.Y};
    const double outLen = std::hypot(out.X, out.Y);
    double along[2], radius[2];
    int k = 0;
    for (const int bi : j.Branches) {
        if (bi == spur)
            continue;
        if (k == 2)
            return 0; // a loop on the junction
        const TSkeletonBranch& br = g.Branches[size_t(bi)];
        const double len = PolylineLength(br.Points);
        const double s = std::min(0.5 * len, 2 * j.Radius);
        const TVector2D q = PointAlong(br.Points, br.A == junction ? s : len - s);
        const double d = Distance(q, j.Pos);
        if (d < 1e-9 || outLen < 1e-9)
            return 0;
        along[k] = -((q.X - j.Pos.X) * out.X + (q.Y - j.Pos.Y) * out.Y) / (d * outLen);
        radius[k] = InkRadius(ink, int(q.X), int(q.Y));
        ++k;
    }
    if (k != 2)
        return 0;
    const int on = along[0] > along[1] ? 0 : 1;
    return along[on] >= InLine && along[on] - along[1 - on] >= Unequal ? radius[on] : 0;
}

// The large blocks of the graph's point memory: huge pages where the system gives them.
class TLargeArrayMemory : public std::pmr::memory_resource {
    void* do_allocate(size_t bytes, size_t) override { return AllocateLargeArray(bytes); }
    void do_deallocate(void* p, size_t bytes, size_t) noexcept override { FreeLargeArray(p, bytes); }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override
    {
        return this == &other;
    }
};

// Calls f(x, y) for every skeleton pixel, row by row, except those with exactly two
// neighbours, the inside of a branch: they are found 64 at a time, the eight words of
// neighbours summed bit by bit.
template <class F> void ForEachPixelNotOfTwo(const TMonoBitmap& skel, F f)
{
    const int words = skel.WordsPerRow(), h = skel.Height();
    const std::vector<uint64_t> none(size_t(words), 0);
    for (int y = 0; y < h; ++y) {
        const uint64_t* up = y > 0 ? skel.Row(y - 1) : none.data();
        const uint64_t* mid = skel.Row(y);
        const uint64_t* down = y + 1 < h ? skel.Row(y + 1) : none.data();
        for (int w = 0; w < words; ++w) {
            if (!mid[w])
                continue;
            auto west = [&](const uint64_t* r) { return (r[w] << 1) | (w > 0 ? r[w - 1] >> 63 : 0); };
            auto east = [&](const uint64_t* r) { return (r[w] >> 1) | (w + 1 < words ? r[w + 1] << 63 : 0); };
            uint64_t ones = 0, twos = 0, more = 0;
            for (const uint64_t m :
                 {up[w], east(up), east(mid), east(down), down[w], west(down), west(mid), west(up)}) {
                const uint64_t carry = ones & m;
                ones ^= m;
                more |= twos & carry;
                twos ^= carry;
            }
            for (uint64_t bits = mid[w] & ~(twos & ~ones & ~more); bits; bits &= bits - 1)
                f(w * 64 + std::countr_zero(bits), y);
        }
    }
}

std::pmr::memory_resource& LargeArrayMemory()
{
    static TLargeArrayMemory memory;
    return memory;
}

// The block the graph's points start in.
struct TPointBlock {
    explicit TPointBlock(size_t bytes) : Bytes(bytes), Data(AllocateLargeArray(bytes)) {}
    ~TPointBlock() { FreeLargeArray(Data, Bytes); }
    TPointBlock(const TPointBlock&) = delete;
    TPointBlock& operator=(const TPointBlock&) = delete;
    size_t Bytes;
    void* Data;
};

// The graph's point memory, given its first block rather than asking its upstream for one:
// a block from upstream keeps its bookkeeping at its far end, and that one write there took a
// fresh huge page of its own.
class TPointMemory : TPointBlock, public std::pmr::monotonic_buffer_resource {
public:
    explicit TPointMemory(size_t bytes)
        : TPointBlock(bytes), monotonic_buffer_resource(Data, Bytes, &LargeArrayMemory())
    {
    }
};

// Longest ink runs InkRadius follows.
constexpr int RunCap = 1 << 14;

// The nearer end of the ink run through column x of a row, 0 where the row has no ink there:
// most runs of a stroke end in the word that holds x, read once for all of it. Inlined, as
// InkRadius reads two rows at each distance.
[[gnu::always_inline]] inline int64_t NearerRunEnd(const TMonoBitmap& b, int x, int bit, int row)
{
    const uint64_t w = b.Row(row)[x >> 6];
    if (!(w >> bit & 1u))
        return 0;
    const int right = bit < 63 ? std::countr_one(w >> (bit + 1)) : 0;
    const int left = bit > 0 ? std::countl_one(w << (64 - bit)) : 0;
    // A run that ends in the word is known; one that reaches the word's end is at least
    // as long as counted, and is followed on only where it may still be the shorter.
    const bool rightEnds = right < 63 - bit, leftEnds = left < bit;
    if (rightEnds && (leftEnds || right <= left))
        return 1 + std::min(right, left);
    if (leftEnds && left <= right)
        return 1 + left;
    // The side known to end is not read again, and the other is followed no further than
    // the shorter run, from the next word on: the rest of this one is ink.
    auto toRight = [&](int cap) {
        const int known = 63 - bit;
        return known >= cap ? cap : known + InkRun(b, (x | 63) + 1, row, 1, cap - known);
    };
    auto toLeft = [&](int cap) {
        const int known = bit;
        return known >= cap ? cap : known + InkRun(b, (x & ~63) - 1, row, -1, cap - known);
    };
    if (rightEnds)
        return 1 + toLeft(right);
    if (leftEnds)
        return 1 + toRight(left);
    return 1 + toLeft(toRight(RunCap));
}

} // namespace

double InkRadius(const TMonoBitmap& b, int x, int y)
{
    if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height())
        return 0;
    const int bit = x & 63;
    const int64_t h0 = NearerRunEnd(b, x, bit, y);
    if (h0 == 0)
        return 0;
    int64_t best = std::min(int64_t(RunCap) * RunCap, h0 * h0);
    // Rows d above and below at once: only the nearer of their ends can lower best.
    for (int d = 1; int64_t(d) * d < best; ++d) {
        const int64_t up = y - d >= 0 ? NearerRunEnd(b, x, bit, y - d) : 0,
                      down = y + d < b.Height() ? NearerRunEnd(b, x, bit, y + d) : 0;
        const int64_t h = std::min(up, down);
        best = std::min(best, int64_t(d) * d + h * h);
    }
    return std::sqrt(double(best)) - 0.5;
}

double InkReach(const TMonoBitmap& ink, TVector2D p, TVector2D dir, double limit)
{
    const TInkProbe probe(ink);
    return probe.Ink(TInkProbe::At(p.X, p.Y)) ? probe.Reach(p, dir, limit) : 0;
}

TVector2D PointAlong(std::span<const TVector2D> p, double s)
{
    for (size_t i = 1; i < p.size(); ++i) {
        const double l = Distance(p[i - 1], p[i]);
        if (s <= l && l > 0)
            return {p[i - 1].X + (p[i].X - p[i - 1].X) * s / l, p[i - 1].Y + (p[i].Y - p[i - 1].Y) * s / l};
        s -= l;
    }
    return p.back();
}

double PolylineLength(std::span<const TVector2D> p)
{
    double s = 0;
    for (size_t i = 1; i < p.size(); ++i)
        s += Distance(p[i - 1], p[i]);
    return s;
}

TSkeletonGraph BuildSkeletonGraph(TMonoBitmap skel, const TMonoBitmap& ink, const std::function<void(int, int)>& onDot)
{
    TSkeletonGraph g;
    // Room for every skeleton pixel about three times over (branches, then the chains joined
    // from them): pages of it that are never used are never touched.
    g.PointMemory = std::make_unique<TPointMemory>(3 * sizeof(TVector2D) * skel.InkCount() + 4096);
    auto count = [&](int x, int y) { return NeighbourCount[skel.Neighbours(x, y)]; };
    auto key = [](int x, int y) { return (uint64_t(uint32_t(y)) << 32) | uint32_t(x); };

    // Nodes: stroke ends (one neighbour) and junction clusters (three or more, touching
    // junction pixels merged into one node at their middle). Their pixels are few, so they are
    // kept in a small hash table rather than a picture-sized one; nodePixels lists them row by
    // row once all are found.
    TNodePixels nodeOf;
    std::vector<uint64_t> nodePixels;
    std::vector<char> isEnd;  // per node
    std::vector<std::pair<int, int>> stack;
    ForEachPixelNotOfTwo(skel, [&](int x, int y) {
        const int c = count(x, y);
        if (c == 0)
            onDot(x, y);
        if (c == 0 || nodeOf.Find(key(x, y)) >= 0)
            return;
        const int id = int(g.Nodes.size());
        TSkeletonNode& node = g.Nodes.emplace_back();
        isEnd.push_back(c == 1);
        nodeOf.Add(key(x, y), id);
        nodePixels.push_back(key(x, y));
        if (c == 1) {
            node.Pos = {x + 0.5, y + 0.5};
            node.Radius = InkRadius(ink, x, y);
            return;
        }
        stack.assign(1, {x, y});
        double sx = 0, sy = 0, radius = 0;
        int members = 0;
        while (!stack.empty()) {
            const auto [px, py] = stack.back();
            stack.pop_back();
            sx += px + 0.5;
            sy += py + 0.5;
            ++members;
            radius = std::max(radius, InkRadius(ink, px, py));
            for (int k = 0; k < 8; ++k) {
                const int qx = px + NX[k], qy = py + NY[k];
                if (skel.Ink(qx, qy) && nodeOf.Find(key(qx, qy)) < 0 && count(qx, qy) >= 3) {
                    nodeOf.Add(key(qx, qy), id);
                    nodePixels.push_back(key(qx, qy));
                    stack.push_back({qx, qy});
                }
            }
        }
        node.Pos = {sx / members, sy / members};
        node.Radius = radius;
    });
    std::sort(nodePixels.begin(), nodePixels.end());
    auto nodeAt = [&](int x, int y) { return nodeOf.Find(key(x, y)); };

    // Branches: walk from each node through two-neighbour pixels to the next node. The nodes'
    // pixels are taken out of the skeleton first, and walked pixels as they are walked, so
    // what is left of it is what no walk has met.
    for (const uint64_t np : nodePixels)
        skel.Set(int(uint32_t(np)), int(np >> 32), false);
    std::vector<TVector2D> points; // of the branch being walked, reused
    auto walk = [&](int x, int y, int px, int py, TSkeletonBranch& br) {
        // (px, py) is the pixel we came from; (x, y) the first pixel of the branch.
        points.assign(br.Points.begin(), br.Points.end());
        for (;;) {
            if (!skel.Ink(x, y)) { // a node
                br.B = nodeAt(x, y);
                points.push_back(g.Nodes[size_t(br.B)].Pos);
                break;
            }
            skel.Set(x, y, false);
            points.push_back({x + 0.5, y + 0.5});
            // Onwards to the first unvisited neighbour in the order of NX, NY that is no node,
            // else to the last node among them.
            unsigned next = skel.Neighbours(x, y);
            int k = -1;
            if (next) {
                k = std::countr_zero(next);
            } else {
                for (int j = 0; j < 8; ++j)
                    if (!(x + NX[j] == px && y + NY[j] == py) && nodeAt(x + NX[j], y + NY[j]) >= 0)
                        k = j;
            }
            if (k < 0)
                break;  // back at the start of a loop
            px = x;
            py = y;
            x += NX[k];
            y += NY[k];
        }
        br.Points.assign(points.begin(), points.end());
    };
    for (const uint64_t np : nodePixels) {
        const int x = int(uint32_t(np)), y = int(np >> 32), id = nodeAt(x, y);
        for (int k = 0; k < 8; ++k) {
            const int qx = x + NX[k], qy = y + NY[k];
            if (!skel.Ink(qx, qy)) {
                const int other = nodeAt(qx, qy);
                if (other < 0 || other == id || !isEnd[size_t(id)])
                    continue;  // no skeleton or walked, inside a junction, or a link recorded from the end
            }
            TSkeletonBranch br{.Points = TSkeletonPoints(g.PointMemory.get())};
            br.A = id;
            br.Points.push_back(g.Nodes[size_t(id)].Pos);
            walk(qx, qy, x, y, br);
            if (br.B < 0)
                continue;
            const int index = int(g.Branches.size());
            for (const int end : {br.A, br.B}) {
                std::vector<int>& at = g.Nodes[size_t(end)].Branches;
                if (at.empty())
                    at.reserve(4); // a junction's three branches in one allocation
                at.push_back(index);
            }
            g.Branches.push_back(std::move(br));
        }
    }
    // What is left are loops without any node.
    skel.ForEachInk([&](int x, int y) {
        if (!skel.Ink(x, y))
            return;  // walked since the row was read
        TSkeletonBranch br{.Points = TSkeletonPoints(g.PointMemory.get())};
        walk(x, y, -1, -1, br);
        if (br.Points.size() >= 3)
            g.Branches.push_back(std::move(br));
    });
    return g;
}

namespace {

// Whether a closed polygon holds the centre of any background pixel.
bool EnclosesBackground(std::span<const TVector2D> p, const TMonoBitmap& ink)
{
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const TVector2D& q : p) {
        x0 = std::min(x0, q.X);
        y0 = std::min(y0, q.Y);
        x1 = std::max(x1, q.X);
        y1 = std::max(y1, q.Y);
    }
    for (int y = int(std::floor(y0)); y <= int(std::ceil(y1)); ++y)
        for (int x = int(std::floor(x0)); x <= int(std::ceil(x1)); ++x) {
            if (ink.Ink(x, y))
                continue;
            const double cx = x + 0.5, cy = y + 0.5;
            bool inside = false;
            for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
                if ((p[i].Y > cy) != (p[j].Y > cy) &&
                    cx < p[j].X + (cy - p[j].Y) * (p[i].X - p[j].X) / (p[i].Y - p[j].Y))
                    inside = !inside;
            if (inside)
                return true;
        }
    return false;
}

} // namespace

void PruneSpurs(TSkeletonGraph& g, const TMonoBitmap& ink)
{
    // A branch from a junction back to itself around no hole in the ink is a knot that
    // thinning leaves at a flat stroke end or in a blot: it goes first. Knots are a few pixels
    // round; a longer loop holds a hole, and is not searched for one.
    for (int bi = 0; bi < int(g.Branches.size()); ++bi) {
        TSkeletonBranch& br = g.Branches[size_t(bi)];
        if (!br.Alive || br.A < 0 || br.A != br.B)
            continue;
        if (PolylineLength(br.Points) > 4 * (g.Nodes[size_t(br.A)].Radius + 1) ||
            EnclosesBackground(br.Points, ink))
            continue;
        br.Alive = false;
        Unlink(g, br.A, bi);
        Unlink(g, br.A, bi);
        br.Points = {};
        JoinThrough(g, br.A);
    }

    // Most of a branch's reach out of its stroke that still counts as a bump, in stroke
    // half-widths beyond the junction's.
    constexpr double BumpReach = 1.75;
    constexpr double PixelNoise = 1.5;  // the corner pixels of a thin stroke's end
    struct TSpur {
        int Branch, Junction;
        double Reach;
    };
    std::vector<TSpur> spurs;
    for (int round = 0; round < 4; ++round) {
        spurs.clear();
        for (int bi = 0; bi < int(g.Branches.size()); ++bi) {
            TSkeletonBranch& br = g.Branches[size_t(bi)];
            if (!br.Alive || br.A < 0 || br.A == br.B)
                continue;
            const int da = g.Degree(br.A), db = g.Degree(br.B);
            if ((da == 1) == (db == 1) || std::max(da, db) < 3)
                continue;
            const bool endAtB = db == 1;
            const int junction = endAtB ? br.A : br.B;
            // Pixel centres past the first are a pixel or more apart: a branch of many reaches
            // too far to be a spur, whatever lies beyond its end.
            if (double(br.Points.size()) - 3 >= BumpReach * g.Nodes[size_t(junction)].Radius + PixelNoise)
                continue;
            const TSkeletonNode& end = g.Nodes[size_t(endAtB ? br.B : br.A)];
            // How far the ink goes from the junction along the branch: its length, and on
            // from its end in the direction the branch ends with.
            std::vector<TVector2D> fromEnd(br.Points.begin(), br.Points.end());
            if (endAtB)
                std::reverse(fromEnd.begin(), fromEnd.end());
            const double len = PolylineLength(fromEnd);
            const TVector2D back = PointAlong(fromEnd, std::min(0.5 * len, std::max(2.0, 1.5 * end.Radius)));
            const double dl = Distance(back, end.Pos);
            double beyond = end.Radius;
            if (dl > 1e-9)
                beyond = InkReach(ink, end.Pos, {(end.Pos.X - back.X) / dl, (end.Pos.Y - back.Y) / dl},
                                  4 * g.Nodes[size_t(junction)].Radius + 8);
            const double reach = len + beyond;
            // Where a stem runs on past a slanting joint, the junction's circle is wider than
            // the stem: its end is a bump only while it reaches out of that circle by less than
            // it would out of the stem.
            const TSkeletonNode& j = g.Nodes[size_t(junction)];
            const TVector2D tip = dl > 1e-9 ? TVector2D{end.Pos.X + beyond * (end.Pos.X - back.X) / dl,
                                                        end.Pos.Y + beyond * (end.Pos.Y - back.Y) / dl}
                                            : end.Pos;
            const double runsOn = RunsOnFrom(g, ink, junction, bi, tip);
            const double stroke = runsOn > 0 ? std::min(j.Radius, runsOn) : j.Radius;
            if (reach < std::min(BumpReach * j.Radius, j.Radius + (BumpReach - 1) * stroke) + PixelNoise)
                spurs.push_back({bi, junction, reach});
        }
        if (spurs.empty())
            return;
        std::sort(spurs.begin(), spurs.end(), [](const TSpur& a, const TSpur& b) { return a.Reach < b.Reach; });
        // At each junction the spurs go shortest first, as long as a branch stays: of a
        // junction made of spurs only, the one reaching furthest is its stroke.
        bool removed = false;
        for (const TSpur& s : spurs) {
            TSkeletonBranch& br = g.Branches[size_t(s.Branch)];
            if (!br.Alive || g.Degree(s.Junction) < 2)
                continue;
            br.Alive = false;
            Unlink(g, br.A, s.Branch);
            Unlink(g, br.B, s.Branch);
            br.Points = {};
            removed = true;
        }
        for (int n = 0; n < int(g.Nodes.size()); ++n)
            JoinThrough(g, n);
        if (!removed)
            return;
    }
}

void MergeJunctions(TSkeletonGraph& g)
{
    for (int bi = 0; bi < int(g.Branches.size()); ++bi) {
        TSkeletonBranch& br = g.Branches[size_t(bi)];
        if (!br.Alive || br.A < 0 || br.A == br.B || g.Degree(br.A) < 3 || g.Degree(br.B) < 3)
            continue;
        TSkeletonNode& a = g.Nodes[size_t(br.A)];
        TSkeletonNode& b = g.Nodes[size_t(br.B)];
        const double len = PolylineLength(br.Points);
        if (len >= 1.5 * std::max(a.Radius, b.Radius) + 1)
            continue;
        const int keep = br.A, gone = br.B;
        br.Alive = false;
        br.Points = {};
        Unlink(g, keep, bi);
        Unlink(g, gone, bi);
        a.Spread = std::max({a.Spread, b.Spread, 0.5 * len});
        a.Pos = {0.5 * (a.Pos.X + b.Pos.X), 0.5 * (a.Pos.Y + b.Pos.Y)};
        a.Radius = std::max(a.Radius, b.Radius);
        for (const int other : b.Branches) {
            TSkeletonBranch& o = g.Branches[size_t(other)];
            if (o.A == gone)
                o.A = keep;
            if (o.B == gone)
                o.B = keep;
            a.Branches.push_back(other);
        }
        b.Branches.clear();
    }
    for (int n = 0; n < int(g.Nodes.size()); ++n)
        JoinThrough(g, n);
}

std::vector<TSkeletonChain> JoinChains(TSkeletonGraph& g)
{
    std::vector<TSkeletonChain> chains;
    // A chain takes over its first branch's points, which needs the same memory.
    std::pmr::memory_resource* const memory =
        g.PointMemory ? g.PointMemory.get() : std::pmr::get_default_resource();
    std::vector<char> used(g.Branches.size(), 0);
    // From a node along a branch, on through nodes of two branches.
    auto follow = [&](int node, int bi, TSkeletonChain& chain) {
        chain.A = node;
        for (;;) {
            used[size_t(bi)] = 1;
            TSkeletonBranch& br = g.Branches[size_t(bi)];
            const bool forward = br.A == node;
            if (chain.Points.empty()) {
                chain.Points = std::move(br.Points);
                if (!forward)
                    std::reverse(chain.Points.begin(), chain.Points.end());
            } else if (forward) {
                chain.Points.insert(chain.Points.end(), br.Points.begin() + 1, br.Points.end());
            } else {
                chain.Points.insert(chain.Points.end(), br.Points.rbegin() + 1, br.Points.rend());
            }
            const int other = forward ? br.B : br.A;
            const std::vector<int>& at = g.Nodes[size_t(other)].Branches;
            const int next = at.size() == 2 ? (at[0] == bi ? at[1] : at[0]) : -1;
            if (next < 0 || used[size_t(next)]) {
                chain.B = other;
                if (next >= 0) {  // round to the start
                    chain.Closed = true;
                    chain.A = chain.B = -1;
                    chain.Points.pop_back();
                }
                return;
            }
            node = other;
            bi = next;
        }
    };
    for (int n = 0; n < int(g.Nodes.size()); ++n) {
        if (g.Degree(n) == 2 || g.Degree(n) == 0)
            continue;
        for (const int bi : g.Nodes[size_t(n)].Branches)
            if (!used[size_t(bi)]) {
                TSkeletonChain& c = chains.emplace_back(TSkeletonChain{.Points = TSkeletonPoints(memory)});
                follow(n, bi, c);
            }
    }
    for (int bi = 0; bi < int(g.Branches.size()); ++bi) {
        TSkeletonBranch& br = g.Branches[size_t(bi)];
        if (!br.Alive || used[size_t(bi)])
            continue;
        TSkeletonChain& c = chains.emplace_back(TSkeletonChain{.Points = TSkeletonPoints(memory)});
        if (br.A < 0) {
            used[size_t(bi)] = 1;
            c.Points = std::move(br.Points);
            c.Closed = true;
            continue;
        }
        follow(br.A, bi, c);
    }
    return chains;
}

#include "UnitCatena.h"

#include "ObjectMemory.h"
#include "QVCmp.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVFormat.h"
#include "QVGeometry.h"
#include "QVIntersect.h"
#include "QVLanguage.h"
#include "QVList.h"
#include "QVScene.h"
#include "QVSplines.h"
#include "QVVariabili.h"
#include "SceneCamera.h"
#include "UnitConfig.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>
#include <type_traits>
#include <utility>

TListaCatene PtAlongChains;
std::unique_ptr<TListaCatene> SortBackupChains;

namespace {

TVector2D World(const TObject2D& Obj, const TPoint2D& P)
{
    return ObjectPointToWorld(P, Obj);
}

TVector2D World(const TObject2D& Obj, double X, double Y)
{
    return ObjectPointToWorld({X, Y, 1}, Obj);
}

bool OnVisibleLayer(TQV_01Cmp2D& Drawing, const TGraphicObject& Obj)
{
    return Obj.Visible && Drawing.Layers.GetLayer(Obj.Layer).Visible;
}

// The first and last profile points of an outline, in world coordinates.
void ProfileEnds(TOutline2D& Outline, TVector2D& First, TVector2D& Last)
{
    TProfileUse use(Outline);
    const TPointsSet2D* points = Outline.GetProfilePoints();
    const int32_t n = Outline.GetProfileCount();
    if (!points || n < 1)
        return;
    First = World(Outline, points->Points()[0]);
    Last = World(Outline, points->Points()[static_cast<size_t>(n - 1)]);
}

void AddProfileToChain(TOutline2D& Outline, bool Reversed, TACurva& Chain)
{
    TProfileUse use(Outline);
    const TPointsSet2D* points = Outline.GetProfilePoints();
    const int32_t n = points ? Outline.GetProfileCount() : 0;
    if (n < 2)
        return;
    const auto& p = points->Points();
    if (!Reversed)
        for (int32_t i = 1; i < n; ++i)
            Chain.AddVertex(TAVertice::CreatePoint(World(Outline, p[static_cast<size_t>(i)]), 0));
    else
        for (int32_t i = n - 2; i >= 0; --i)
            Chain.AddVertex(TAVertice::CreatePoint(World(Outline, p[static_cast<size_t>(i)]), 0));
}

// Room for N elements in an array for up to millions of points. From a few hundred kilobytes
// on, at least LargeArrayMinBytes, so that the array takes huge pages: on some machines each
// first touch of a 4 KiB page costs about as much as linking a hundred points.
template <class V> void ReserveFor(V& Array, size_t N)
{
    using T = typename V::value_type;
    Array.reserve(N * sizeof(T) >= (size_t{256} << 10) ? std::max(N, LargeArrayMinBytes / sizeof(T)) : N);
}

template <class V> void SizeFor(V& Array, size_t N)
{
    ReserveFor(Array, N);
    Array.resize(N);
}

// The end points of the entries sorted by the buckets of a grid: every point within ChainTol of
// a query point lies in one of the one to four cells that the query's square of half-width
// ChainTol overlaps. Point K is entry K/2's start (K even) or end; a point's place is its index in
// that order. Cells side by side have buckets side by side, so a walk along a chain goes between
// nearby places, and what a step of it reads is indexed by place: where the walk goes on (the
// other end of the one entry that meets the point there) and the other end of the point's own
// entry. The sort is a radix sort of 8-byte records and the rest are passes in place order or
// point order, all in one block of about 20 bytes a point that each phase uses in turn, as the
// kernel hands out fresh memory slowly on some machines: a million pieces given in random order
// link in about the time of sorting their ends, the ratio not growing with their number.
class TEndPoints {
public:
    // A number for each of millions of points: in huge pages, fresh from the kernel and written
    // once, as taking them 4 KiB at a time costs more than the linking on some machines.
    using TPointNumbers = std::vector<uint32_t, TZeroedArrayAllocator<uint32_t>>;

    static constexpr uint32_t NoPoint = ~uint32_t{0};
    static constexpr uint32_t SeveralPoints = NoPoint - 1;

    TEndPoints(const std::vector<TEntXCatena>& Items, double Tol)
        : Items(Items), Tol(Tol), Reach(std::max(Tol, 0.0)), PerCell(1 / CellSize(Items, Tol))
    {
        const size_t n = Items.size() * 2;
        // About two points a bucket, so that few cells share one and a walk reads few others.
        while ((size_t{2} << Bits) < n)
            ++Bits;
        BlockBits = std::clamp((Bits - 2) / 2, 1, 15);
        const size_t buckets = size_t{1} << Bits;
        // Room for the entries too: once linked, they are put in order through it.
        const size_t words = (Items.size() * sizeof(TEntXCatena) + sizeof(uint32_t) - 1) / sizeof(uint32_t);
        SizeFor(Memory, std::max(4 * n + buckets + 1, words));
        Sorted = Memory.data();
        Places = Sorted + 2 * n;
        Beyonds = Places + n;
        First = Beyonds + n;
        SortByBucket();
        FindMeetingPoints();
    }
    // Holds pointers into its own memory.
    TEndPoints(const TEndPoints&) = delete;
    TEndPoints& operator=(const TEndPoints&) = delete;

    const TVector2D& Point(uint32_t K) const
    {
        const TEntXCatena& e = Items[K / 2];
        return (K % 2) ? e.EndPoint : e.StartPoint;
    }

    // The point at a place, and the place of a point.
    uint32_t PointAt(uint32_t Place) const { return Sorted[2 * size_t{Place}]; }
    uint32_t PlaceOf(uint32_t K) const { return Places[K]; }
    // The place of the other end of the entry at Place.
    uint32_t OtherEnd(uint32_t Place) const { return Sorted[2 * size_t{Place} + 1]; }
    // When just one other point lies within ChainTol of the point at Place on both axes, the
    // place of the other end of its entry: where a walk along a plain chain goes on from Place.
    // NoPoint for no such point, SeveralPoints for more.
    uint32_t Beyond(uint32_t Place) const { return Beyonds[Place]; }

    // The memory of all of the above, room for the entries, to be used once they are no longer
    // read.
    std::span<uint32_t> Room() { return Memory; }

    // Calls Visit with the place of every point within ChainTol of P on both axes.
    template <class F> void Around(const TVector2D& P, F Visit) const
    {
        const int64_t x0 = CellOf(P.X - Reach), x1 = CellOf(P.X + Reach);
        const int64_t y0 = CellOf(P.Y - Reach), y1 = CellOf(P.Y + Reach);
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y) {
                const size_t b = Bucket(x, y);
                for (uint32_t i = First[b]; i < First[b + 1]; ++i) {
                    const TVector2D& q = Point(PointAt(i));
                    if (Near(q, P) && CellOf(q.X) == x && CellOf(q.Y) == y)
                        Visit(i);
                }
            }
    }

private:
    // Within ChainTol on both axes. A bucket may hold other cells, so a point also counts only
    // in its own cell (broken coordinates pass this test, but lie in their own cells).
    bool Near(const TVector2D& Q, const TVector2D& P) const
    {
        return !(std::fabs(Q.X - P.X) > Tol) & !(std::fabs(Q.Y - P.Y) > Tol);
    }

    // Sorted: the points in bucket order, each bucket's points in point order (a radix sort of
    // the buckets' bits from the lowest digit up). First: where each bucket starts. The sort's
    // records are pairs of numbers, the point and, until FindMeetingPoints, its bucket in place
    // of the other end's place; they go back and forth between Sorted and the room of Places and
    // Beyonds, as many passes there as back, and end in Sorted.
    void SortByBucket()
    {
        const size_t n = Items.size() * 2;
        const int passes = Bits <= 22 ? 2 : 4;
        const int digitBits = (Bits + passes - 1) / passes;
        const uint32_t digitMask = (uint32_t{1} << digitBits) - 1;
        const auto digit = [&](uint32_t Bucket, int Pass) {
            return (Bucket >> (Pass * digitBits)) & digitMask;
        };
        std::vector<uint32_t> counts(static_cast<size_t>(passes) << digitBits, 0);
        const auto count = [&](uint32_t Bucket) {
            for (int p = 0; p < passes; ++p)
                ++counts[(static_cast<size_t>(p) << digitBits) + digit(Bucket, p)];
        };
        for (uint32_t i = 0; i < Items.size(); ++i) {
            const TEntXCatena& e = Items[i];
            const uint32_t start = Bucket(CellOf(e.StartPoint.X), CellOf(e.StartPoint.Y));
            const uint32_t end = Bucket(CellOf(e.EndPoint.X), CellOf(e.EndPoint.Y));
            uint32_t* at = Sorted + 4 * size_t{i};
            at[0] = 2 * i;
            at[1] = start;
            at[2] = 2 * i + 1;
            at[3] = end;
            count(start);
            count(end);
        }
        uint32_t* from = Sorted;
        uint32_t* to = Places;
        for (int p = 0; p < passes; ++p) {
            uint32_t* place = &counts[static_cast<size_t>(p) << digitBits];
            uint32_t sum = 0;
            for (size_t d = 0; d <= digitMask; ++d)
                sum += std::exchange(place[d], sum);
            for (size_t i = 0; i < n; ++i) {
                const uint32_t point = from[2 * i], bucket = from[2 * i + 1];
                uint32_t* at = to + 2 * size_t{place[digit(bucket, p)]++};
                at[0] = point;
                at[1] = bucket;
            }
            std::swap(from, to);
        }
        const size_t buckets = size_t{1} << Bits;
        size_t b = 0;
        for (uint32_t i = 0; i < n; ++i)
            for (const size_t at = OtherEnd(i); b <= at;)
                First[b++] = i;
        while (b <= buckets)
            First[b++] = static_cast<uint32_t>(n);
    }

    // Bucket by bucket. A point whose square lies in its own cell, as nearly all do, meets only
    // points of its own bucket, compared here without the grid's look-up.
    void FindMeetingPoints()
    {
        struct TLocal {
            TVector2D At;
            int64_t X = 0, Y = 0;
            // The point's square of half-width ChainTol lies in its cell.
            bool Inside = false;
        };
        const size_t n = Items.size() * 2;
        // No point placed yet; what the sort left there is no place.
        std::fill(Places, Places + n, NoPoint);
        // Beyonds: the place of the meeting point first, the place beyond it once every place
        // is known.
        // The points of a few thousand buckets at a time: fetched in a tight loop first, a
        // little ahead, as they are read in no order.
        constexpr uint32_t chunk = 4096, ahead = 64;
        std::vector<TLocal> local;
        const size_t buckets = size_t{1} << Bits;
        for (size_t b = 0; b < buckets;) {
            size_t e = b + 1;
            while (e < buckets && First[e + 1] - First[b] <= chunk)
                ++e;
            const uint32_t base = First[b], end = First[e];
            local.resize(end - base);
            for (uint32_t i = base; i < end; ++i) {
                if (i + ahead < n) {
                    const uint32_t k = PointAt(i + ahead);
                    __builtin_prefetch(&Point(k));
                    __builtin_prefetch(&Places[k], 1);
                }
                const uint32_t k = PointAt(i);
                local[i - base].At = Point(k);
                // The other end's number shares the cache line: once it is placed, both ends
                // learn each other's place.
                const uint32_t other = Places[k ^ 1];
                Places[k] = i;
                if (other != NoPoint) {
                    Sorted[2 * size_t{i} + 1] = other;
                    Sorted[2 * size_t{other} + 1] = i;
                }
            }
            for (TLocal& l : local) {
                l.X = CellOf(l.At.X);
                l.Y = CellOf(l.At.Y);
                l.Inside = InOwnCell(l.At.X, l.X) && InOwnCell(l.At.Y, l.Y);
            }
            for (; b < e; ++b) {
                const uint32_t from = First[b], to = First[b + 1];
                for (uint32_t i = from; i < to; ++i) {
                    const TLocal& p = local[i - base];
                    uint32_t count = 0, last = NoPoint;
                    const auto add = [&](uint32_t Q, bool Meets) {
                        count += Meets;
                        last = Meets ? Q : last;
                    };
                    if (p.Inside) {
                        // Without a branch on each outcome, which is any; done at a second
                        // meeting point, as a pile of thousands meeting at one spot is.
                        for (uint32_t j = from; j < to && count < 2; ++j) {
                            const TLocal& q = local[j - base];
                            add(j, (j != i) & Near(q.At, p.At) & (q.X == p.X) & (q.Y == p.Y));
                        }
                    } else {
                        Around(p.At, [&](uint32_t Q) { add(Q, Q != i); });
                    }
                    Beyonds[i] = count == 0 ? NoPoint : count == 1 ? last : SeveralPoints;
                }
            }
        }
        for (size_t i = 0; i < n; ++i)
            if (Beyonds[i] < SeveralPoints)
                Beyonds[i] = OtherEnd(Beyonds[i]);
    }

    // About twice as wide as an entity is long, so that a walk along a chain stays in a cell for
    // a step or two and goes on to a neighbour, and never narrower than a few ChainTol. The
    // length is the mean of some thousands of entries spread over the list: the size weighs on
    // the time only, not worth reading all of millions of entries once more.
    static double CellSize(const std::vector<TEntXCatena>& Items, double Tol)
    {
        constexpr size_t samples = 8192;
        const size_t stride = std::max<size_t>(1, Items.size() / samples);
        double sum = 0;
        size_t n = 0;
        for (size_t i = 0; i < Items.size(); i += stride) {
            const TEntXCatena& e = Items[i];
            const double dx = e.EndPoint.X - e.StartPoint.X, dy = e.EndPoint.Y - e.StartPoint.Y;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (std::isfinite(d)) {
                sum += d;
                ++n;
            }
        }
        const double mean = n > 0 ? sum / static_cast<double>(n) : 0;
        return std::max({4 * Tol, 2 * mean, 1e-9});
    }

    // Whether CellOf(V - Reach) and CellOf(V + Reach) are both C, the cell of V: told without
    // rounding down, as the two lie on either side of V.
    bool InOwnCell(double V, int64_t C) const
    {
        const auto c = static_cast<double>(C);
        return std::fabs(c) < FarCell && (V - Reach) * PerCell >= c && (V + Reach) * PerCell < c + 1;
    }

    int64_t CellOf(double V) const
    {
        // A product, not a quotient: as monotonic, which is all the grid needs, and cheaper.
        const double c = std::floor(V * PerCell);
        // Far or broken coordinates share the edge cells; the exact test sorts them out.
        return static_cast<int64_t>(std::clamp(std::isfinite(c) ? c : 0.0, -FarCell, FarCell));
    }

    // A cell's bucket. Within a block of cells the coordinates' bits interleaved, so that cells
    // side by side have buckets side by side; each block at an offset of its own, so that no
    // regular layout of far cells piles into one bucket.
    uint32_t Bucket(int64_t X, int64_t Y) const
    {
        const auto spread = [](uint64_t V) {
            V = (V | (V << 8)) & 0x00FF00FF;
            V = (V | (V << 4)) & 0x0F0F0F0F;
            V = (V | (V << 2)) & 0x33333333;
            return (V | (V << 1)) & 0x55555555;
        };
        const uint64_t x = static_cast<uint64_t>(X), y = static_cast<uint64_t>(Y);
        const uint64_t mask = (uint64_t{1} << BlockBits) - 1;
        uint64_t block = (x >> BlockBits) * 0x9E3779B97F4A7C15ull ^ (y >> BlockBits) * 0xC2B2AE3D27D4EB4Full;
        block ^= block >> 29;
        return static_cast<uint32_t>(((spread(x & mask) | (spread(y & mask) << 1)) + block) &
                                     ((uint64_t{1} << Bits) - 1));
    }

    const std::vector<TEntXCatena>& Items;
    // The cells' width is 1 / PerCell.
    double Tol, Reach, PerCell;
    static constexpr double FarCell = 1e15;
    int Bits = 4;
    int BlockBits = 1;
    // Sorted, Places, Beyonds and First, one after the other.
    TPointNumbers Memory;
    // By place: the point there and the place of the other end of its entry, side by side.
    uint32_t* Sorted = nullptr;
    // By place.
    uint32_t* Beyonds = nullptr;
    // By point.
    uint32_t* Places = nullptr;
    // The first place of each bucket, and one past the last.
    uint32_t* First = nullptr;
};

// Greedy end-to-start linking over the entries' end points. Each run starts at the earliest
// entry not yet linked and takes, at every step, the earliest free entry whose start (tested
// first) or end meets the current end: what a scan of the list in order would take.
class TLinker {
public:
    // Set on a run's entry that the walk turned: the first entry walked from its end, or a later
    // one entered by its end.
    static constexpr uint32_t Turned = uint32_t{1} << 31;

    explicit TLinker(const std::vector<TEntXCatena>& Items) : Ends(Items, ChainTol())
    {
        SizeFor(Taken, Items.size() * 2);
    }

    // Appends to Run the run from entry First: entry indices in linking order, with Turned.
    void Run(uint32_t First, TEndPoints::TPointNumbers& Run)
    {
        // The walk keeps the place at which it left each entry, then turns them into entries.
        const size_t start = Run.size();
        uint32_t at = Ends.PlaceOf(First * 2 + 1);
        Take(at);
        Run.push_back(at);
        int turns = 0;
        for (;;) {
            uint32_t next = Ends.Beyond(at);
            if (next == TEndPoints::SeveralPoints) {
                next = Earliest(at);
                if (next != TEndPoints::NoPoint)
                    next = Ends.OtherEnd(next);
            } else if (next != TEndPoints::NoPoint && Taken[next]) {
                next = TEndPoints::NoPoint;
            }
            if (next != TEndPoints::NoPoint) {
                Take(next);
                Run.push_back(next);
                at = next;
                continue;
            }
            if (Run.size() - start > 1)
                break;
            // Nothing beyond the first entry's end: try from its other end once.
            at = Ends.OtherEnd(at);
            Run[start] = at;
            if (++turns == 2)
                break;
        }
        // An entry left by its start was walked from its end.
        for (size_t i = start; i < Run.size(); ++i) {
            const uint32_t k = Ends.PointAt(Run[i]);
            Run[i] = k / 2 | (k % 2 ? 0 : Turned);
        }
    }

    // Entry K of a run as the walk left it: a turned first entry has its direction flipped, a
    // later one entered by its end is walked from it.
    static TEntXCatena Walked(const TEntXCatena& Entry, uint32_t K, bool First)
    {
        TEntXCatena e = Entry;
        if (K & Turned) {
            e.Reversed = First ? static_cast<uint8_t>(!e.Reversed) : uint8_t{1};
            e.SwapEnds();
        }
        return e;
    }

    bool IsTaken(uint32_t I) const { return Taken[Ends.PlaceOf(I * 2)] != 0; }
    // The end points' memory, room for the entries: when linking is done.
    std::span<uint32_t> Room() { return Ends.Room(); }

private:
    // Marks both ends of the entry at Place.
    void Take(uint32_t Place)
    {
        Taken[Place] = 1;
        Taken[Ends.OtherEnd(Place)] = 1;
    }

    // The place of the earliest free entry's point that meets the point at At, its start before
    // its end.
    uint32_t Earliest(uint32_t At) const
    {
        uint32_t best = NoEntry, bestAt = TEndPoints::NoPoint;
        Ends.Around(Ends.Point(Ends.PointAt(At)), [&](uint32_t Place) {
            const uint32_t k = Ends.PointAt(Place);
            const uint32_t entry = k / 2;
            if (entry > best || Taken[Place])
                return;
            if (entry < best || k % 2 == 0) {
                best = entry;
                bestAt = Place;
            }
        });
        return bestAt;
    }

    static constexpr uint32_t NoEntry = ~uint32_t{0};
    TEndPoints Ends;
    // By place: the entry of the point there is linked into a run.
    std::vector<uint8_t, TZeroedArrayAllocator<uint8_t>> Taken;
};

// Puts the entries in Order: Items[j] becomes the old Items[Order[j]], as the walk left it. The
// entries are read in no order, so each is fetched well ahead and copied in order to Room, the
// linking's own memory, already touched and no longer needed, which then goes back over the
// items in one pass.
void Rearrange(std::vector<TEntXCatena>& Items, const TEndPoints::TPointNumbers& Order,
               std::span<std::byte> Room)
{
    static_assert(std::is_trivially_copyable_v<TEntXCatena>);
    constexpr size_t ahead = 32;
    const size_t n = Order.size();
    std::byte* const room = Room.data();
    for (size_t j = 0; j < n; ++j) {
        if (j + ahead < n)
            __builtin_prefetch(&Items[Order[j + ahead] & ~TLinker::Turned]);
        const uint32_t from = Order[j];
        const TEntXCatena e = TLinker::Walked(Items[from & ~TLinker::Turned], from, j == 0);
        std::memcpy(room + j * sizeof e, &e, sizeof e);
    }
    std::memcpy(Items.data(), room, n * sizeof(TEntXCatena));
}

void AddChainNode(TLineStrip& Strip, const TVector2D& P, double Z)
{
    Strip.AddNode(P.X, P.Y, Z);
}

double ChainMarkerRadius(bool PointsMode)
{
    if (PointsMode)
        return ChainPage().PointRadius();
    TCurrentOperation* op = Machining().CurrentOp();
    return op ? op->LatheToolSize() : 0;
}

} // namespace

// ---- candidates ---------------------------------------------------------------------------------

TEntXCatena TEntXCatena::Create(TObject2D& Entity)
{
    TEntXCatena e;
    e.EntityID = Entity.ID;
    e.Layer = Entity.Layer;
    if (auto* line = dynamic_cast<TLine2D*>(&Entity)) {
        if (line->Points().Count() < 2)
            return e.EntityID = -1, e;
        e.StartPoint = World(Entity, line->Points().Points()[0]);
        e.EndPoint = World(Entity, line->Points().Points()[1]);
    } else if (auto* frame = dynamic_cast<TFrame2D*>(&Entity)) {
        if (frame->Points().Count() < 2)
            return e.EntityID = -1, e;
        e.StartPoint = e.EndPoint = World(Entity, frame->Points().Points()[0]);
    } else if (auto* arc = dynamic_cast<TArco2D*>(&Entity)) {
        TArcInfo2D info;
        arc->GetArcInfo2D(info);
        e.StartPoint = {info.StartPt.X, info.StartPt.Y};
        e.EndPoint = {info.EndPt.X, info.EndPt.Y};
    } else if (auto* circle = dynamic_cast<TCerchio2D*>(&Entity)) {
        double cx = 0, cy = 0, r = 0;
        circle->GetCircleParams(cx, cy, r);
        e.StartPoint = e.EndPoint = World(Entity, cx + r, cy);
    } else if (auto* polyline = dynamic_cast<TPolyline2D*>(&Entity)) {
        const auto& p = polyline->Points().Points();
        if (p.empty())
            return e.EntityID = -1, e;
        e.StartPoint = World(Entity, p.front());
        e.EndPoint = World(Entity, p.back());
    } else if (auto* curve = dynamic_cast<TCurve2D*>(&Entity)) {
        ProfileEnds(*curve, e.StartPoint, e.EndPoint);
    } else {
        e.EntityID = -1;
    }
    return e;
}

void TEntXCatena::SwapEnds()
{
    std::swap(StartPoint, EndPoint);
}

// ---- emitters -----------------------------------------------------------------------------------

void AddLineToChain(const TObject2D& Line, bool Reversed, TACurva& Chain)
{
    const auto& p = static_cast<const TPrimitive2D&>(Line).Points().Points();
    if (p.size() >= 2)
        Chain.AddVertex(TAVertice::CreatePoint(World(Line, p[Reversed ? 0 : 1]), 0));
}

void AddFrameToChain(const TObject2D& Frame, bool /*Reversed*/, TACurva& Chain)
{
    const auto& p = static_cast<const TPrimitive2D&>(Frame).Points().Points();
    if (p.size() < 2)
        return;
    const double x0 = p[0].X, y0 = p[0].Y, x1 = p[1].X, y1 = p[1].Y;
    for (const auto& [x, y] : {std::pair{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
        Chain.AddVertex(TAVertice::CreatePoint(World(Frame, x, y), 0));
}

void AddArcToChain(const TObject2D& Arc, bool Reversed, TACurva& Chain)
{
    TArcInfo2D info;
    static_cast<const TArco2D&>(Arc).GetArcInfo2D(info);
    const TVector2D c{info.Center.X, info.Center.Y};
    const TVector2D p =
        Reversed ? TVector2D{info.StartPt.X, info.StartPt.Y} : TVector2D{info.EndPt.X, info.EndPt.Y};
    const int32_t kind = Reversed ? -1 : 1;
    if (IsEqual(info.Sweep, 2 * std::numbers::pi)) {
        // A full turn as two half arcs: a single arc vertex cannot tell a full turn from none.
        const TVector2D half{2 * c.X - p.X, 2 * c.Y - p.Y};
        Chain.AddVertex(TAVertice::CreateFull(kind, half, c, 0));
    }
    Chain.AddVertex(TAVertice::CreateFull(kind, p, c, 0));
}

void AddCircleToChain(const TObject2D& Circle, bool /*Reversed*/, TACurva& Chain)
{
    double cx = 0, cy = 0, r = 0;
    static_cast<const TCerchio2D&>(Circle).GetCircleParams(cx, cy, r);
    const TVector2D c = World(Circle, cx, cy);
    Chain.AddVertex(TAVertice::CreateFull(1, World(Circle, cx - r, cy), c, 0));
    Chain.AddVertex(TAVertice::CreateFull(1, World(Circle, cx + r, cy), c, 0));
}

void AddPolylineToChain(const TObject2D& Polyline, bool Reversed, TACurva& Chain)
{
    const auto& p = static_cast<const TPrimitive2D&>(Polyline).Points().Points();
    const int32_t n = static_cast<int32_t>(p.size());
    if (n < 2)
        return;
    if (!Reversed)
        for (int32_t i = 1; i < n; ++i)
            Chain.AddVertex(TAVertice::CreatePoint(World(Polyline, p[static_cast<size_t>(i)]), 0));
    else
        for (int32_t i = n - 2; i >= 0; --i)
            Chain.AddVertex(TAVertice::CreatePoint(World(Polyline, p[static_cast<size_t>(i)]), 0));
}

void AddCurveToChain(TObject2D& Curve, bool Reversed, TACurva& Chain)
{
    if (auto* outline = dynamic_cast<TOutline2D*>(&Curve))
        AddProfileToChain(*outline, Reversed, Chain);
}

void AddEntityToChain(TObject2D& Entity, bool Reversed, TACurva& Chain)
{
    if (dynamic_cast<TLine2D*>(&Entity))
        AddLineToChain(Entity, Reversed, Chain);
    else if (dynamic_cast<TFrame2D*>(&Entity))
        AddFrameToChain(Entity, Reversed, Chain);
    else if (dynamic_cast<TArco2D*>(&Entity))
        AddArcToChain(Entity, Reversed, Chain);
    else if (dynamic_cast<TCerchio2D*>(&Entity))
        AddCircleToChain(Entity, Reversed, Chain);
    else if (dynamic_cast<TPolyline2D*>(&Entity))
        AddPolylineToChain(Entity, Reversed, Chain);
    else if (dynamic_cast<TCurve2D*>(&Entity))
        AddCurveToChain(Entity, Reversed, Chain);
}

// ---- the candidate list -------------------------------------------------------------------------

TListEntXCatena TListEntXCatena::CreateFrom(TQV_01Cmp2D& Drawing, const TEntXCatena& Entry)
{
    TListEntXCatena list;
    list.Items.push_back(Entry);
    list.AddCandidates(Drawing);
    return list;
}

void TListEntXCatena::AddCandidates(TQV_01Cmp2D& Drawing)
{
    if (Items.empty())
        return;
    const int32_t first = Items.front().EntityID;
    TGraphicObjIterator it = Drawing.ObjectsIterator();
    for (TGraphicObject* obj = it.First(); obj; obj = it.Next()) {
        auto* o2 = dynamic_cast<TObject2D*>(obj);
        if (!o2 || obj->ID == first || !OnVisibleLayer(Drawing, *obj))
            continue;
        TEntXCatena e = TEntXCatena::Create(*o2);
        if (e.Chainable())
            Items.push_back(e);
    }
}

int32_t TListEntXCatena::Link()
{
    if (Items.size() < 2)
        return 1;
    // The run, then the rest in list order.
    TEndPoints::TPointNumbers order;
    ReserveFor(order, Items.size());
    TLinker linker(Items);
    linker.Run(0, order);
    const auto length = static_cast<int32_t>(order.size());
    for (uint32_t k = 0; k < Items.size(); ++k)
        if (!linker.IsTaken(k))
            order.push_back(k);
    Rearrange(Items, order, std::as_writable_bytes(linker.Room()));
    return length;
}

void TListEntXCatena::TrimToChain()
{
    const int32_t n = Link();
    Items.resize(std::min(Items.size(), static_cast<size_t>(n)));
}

void TListEntXCatena::BuildChains(TQV_01Cmp2D& Drawing, TListaCatene& Chains)
{
    // One grid for all runs: each run starts at the earliest entry left, as linking the rest of
    // the list again would.
    TLinker linker(Items);
    TEndPoints::TPointNumbers order;
    for (uint32_t first = 0; first < Items.size(); ++first) {
        if (linker.IsTaken(first))
            continue;
        order.clear();
        linker.Run(first, order);
        TListEntXCatena run;
        run.Items.reserve(order.size());
        for (uint32_t k : order)
            run.Items.push_back(TLinker::Walked(Items[k & ~TLinker::Turned], k, run.Items.empty()));
        run.MakeChain(Drawing, Chains);
    }
    Items.clear();
}

void TListEntXCatena::MakeChain(TQV_01Cmp2D& Drawing, TListaCatene& Chains) const
{
    auto chain = std::make_unique<TCatena>();
    chain->BuildFromEntities(Drawing, Items);
    if (chain->Closed && chain->IsClockwise())
        chain->Reverse();
    chain->Reversed = false;
    Chains.AddChain(std::move(chain));
}

TListEntXCatena TListEntXCatena::ExtractLayer(int32_t Layer, int32_t& NextLayer)
{
    TListEntXCatena taken;
    std::vector<TEntXCatena> rest;
    NextLayer = 9999;
    for (const TEntXCatena& e : Items)
        if (e.Layer == Layer) {
            taken.Items.push_back(e);
        } else {
            rest.push_back(e);
            NextLayer = std::min<int32_t>(NextLayer, e.Layer);
        }
    Items = std::move(rest);
    return taken;
}

// ---- one chain ----------------------------------------------------------------------------------

void TCatena::BuildFromEntities(TQV_01Cmp2D& Drawing, const std::vector<TEntXCatena>& Entries)
{
    if (Entries.empty())
        return;
    AddVertex(TAVertice::CreatePoint(Entries.front().StartPoint, 0));
    for (const TEntXCatena& e : Entries)
        if (TObject2D* obj = Drawing.GetObject(e.EntityID))
            AddEntityToChain(*obj, e.Reversed != 0, *this);
    if (Count() > 1 && IsSamePointTol(Vertices.front().Point, Vertices.back().Point, ChainTol()))
        Closed = true;
    ID = ChainIDs.NextID();
}

TLineStrip* TCatena::PathStrip(TQVScene& View)
{
    if (auto* strip = static_cast<TLineStrip*>(PathLines.Get()))
        return strip;
    if (!View.ChainGroup)
        return nullptr;
    auto* strip = View.ChainGroup->Add<TLineStrip>();
    const int32_t color = AppConfig ? AppConfig->ChainColor : 0xFF0000;
    const int32_t width = AppConfig ? AppConfig->ChainLW : 2;
    strip->SetColor(SceneColorFromTColor(static_cast<uint32_t>(color)));
    strip->SetLineWidth(static_cast<float>(width));
    PathLines = strip->Handle();
    return strip;
}

TLineStrip* TCatena::MarkStrip(TQVScene& View)
{
    if (auto* strip = static_cast<TLineStrip*>(MarkLines.Get()))
        return strip;
    if (!View.ChainMarksGroup)
        return nullptr;
    auto* strip = View.ChainMarksGroup->Add<TLineStrip>();
    const int32_t width = AppConfig ? AppConfig->ChainLW : 2;
    strip->SetColor(SceneColorFromTColor(0x00FFFF));
    strip->SetLineWidth(static_cast<float>(std::max(width / 2, 1)));
    MarkLines = strip->Handle();
    return strip;
}

void TCatena::DrawPointMarker(TLineStrip& Strip, const TVector2D& P, bool PointsMode)
{
    const double r = ChainMarkerRadius(PointsMode);
    if (PointsMode && r > 0) {
        // The tool's circle, closed on its first point.
        constexpr int steps = 36;
        for (int i = 0; i <= steps; ++i) {
            const double a = 2 * std::numbers::pi * i / steps;
            Strip.AddNode(P.X + r * std::cos(a), P.Y + r * std::sin(a), 0);
        }
    }
    const double h = 1.5 * r;
    for (const auto& [x, y] :
         {std::pair{P.X + h, P.Y}, {P.X - h, P.Y}, {P.X, P.Y}, {P.X, P.Y + h}, {P.X, P.Y - h}, {P.X, P.Y}})
        Strip.AddNode(x, y, 0);
}

void TCatena::BuildLines(TQVScene& View, bool PointsMode)
{
    TLineStrip* strip = PathStrip(View);
    if (!strip)
        return;
    constexpr double z = 0.0025;
    if (Count() < 2) {
        if (Count() == 1 && (PointsMode || ID == 70000))
            DrawPointMarker(*strip, Vertices[0].Point, PointsMode);
        return;
    }
    if (PointsMode)
        DrawPointMarker(*strip, Vertices[0].Point, true);
    AddChainNode(*strip, Vertices[0].Point, z);
    for (size_t i = 1; i < Vertices.size(); ++i) {
        const TAVertice& v = Vertices[i];
        if (v.Kind == 0) {
            AddChainNode(*strip, v.Point, z);
        } else {
            TArrayOfPoint2d points;
            ArcToPoints2D(v.Centre, Vertices[i - 1].Point, v.Point, v.Kind != 1, points);
            for (const TPoint2D& p : points)
                strip->AddNode(p.X, p.Y, z);
        }
        if (PointsMode)
            DrawPointMarker(*strip, v.Point, true);
    }
}

void TCatena::DrawDirectionMark(TQVScene& View, bool AtEnd, int32_t Side)
{
    if (Count() < 2)
        return;
    TLineStrip* strip = MarkStrip(View);
    if (!strip || !View.Camera)
        return;
    TAVertice a = Vertices[0], b = Vertices[1];
    if (AtEnd) {
        a = Vertices.back();
        b = Vertices[Vertices.size() - 2];
        b.Kind = -a.Kind;
        b.Centre = a.Centre;
        a.Kind = 0;
    }
    const TVector2D p = a.Point;
    TVector2D d = VertexTangent(p, a, b);
    const double len = std::hypot(d.X, d.Y);
    if (len == 0)
        return;
    d = {d.X / len, d.Y / len};
    const double s = 1.0 / static_cast<float>(View.Camera->SceneScale);
    const double h = 0.66 * s;
    const TVector2D tip{p.X + d.X * s, p.Y + d.Y * s};
    const TVector2D base{p.X + d.X * h, p.Y + d.Y * h};
    const TVector2D w1{base.X + d.Y * h / 5, base.Y - d.X * h / 5};
    const TVector2D w2{base.X - d.Y * h / 5, base.Y + d.X * h / 5};
    for (const TVector2D& q : {p, tip, w1, w2, tip})
        AddChainNode(*strip, q, 0.005);
    double sign = Side == 1 ? -1 : Side == 2 ? 1 : 0;
    if (sign == 0)
        return;
    if (AtEnd)
        sign = -sign;
    // The same arrow shrunk to 0.6 and turned a quarter towards the side, about P.
    const double ang = sign * std::numbers::pi / 2;
    const auto map = [&](const TVector2D& q) {
        const double x = (q.X - p.X) * 0.6, y = (q.Y - p.Y) * 0.6;
        return TVector2D{p.X + x * std::cos(ang) - y * std::sin(ang),
                         p.Y + x * std::sin(ang) + y * std::cos(ang)};
    };
    for (const TVector2D& q : {p, map(tip), map(w1), map(w2), map(tip)})
        AddChainNode(*strip, q, 0);
}

TCatena::~TCatena()
{
    for (TSceneNodeHandle* lines : {&PathLines, &MarkLines})
        if (TSceneNode* node = lines->Get(); node && node->Parent())
            node->Parent()->Delete(node);
}

void TCatena::ClearDisplay()
{
    if (auto* strip = static_cast<TLineStrip*>(PathLines.Get()))
        strip->ClearNodes();
    ClearMarks();
}

void TCatena::ClearMarks()
{
    if (auto* strip = static_cast<TLineStrip*>(MarkLines.Get()))
        strip->ClearNodes();
}

// ---- chain lists --------------------------------------------------------------------------------

TCatena* TListaCatene::AddChain(std::unique_ptr<TCatena> C)
{
    return static_cast<TCatena*>(Add(std::move(C)));
}

void TListaCatene::CopyFrom(const TListaCatene& Source)
{
    for (const auto& c : Source.Items) {
        auto copy = std::make_unique<TCatena>();
        copy->Assign(*c);
        AddChain(std::move(copy));
    }
    Reversed = Source.Reversed;
}

namespace {
int32_t CurrentSide()
{
    return ChainPage().Side();
}
} // namespace

void TListaCatene::DeleteAll()
{
    if (Items.empty())
        return;
    DeleteAllQuiet();
    DrawMarks(CurrentSide(), false);
    UpdateInfo();
}

void TListaCatene::DeleteAllQuiet()
{
    Items.clear();
}

void TListaCatene::DeleteLast()
{
    if (Items.empty())
        return;
    Items.pop_back();
    DrawMarks(CurrentSide(), false);
    UpdateInfo();
}

void TListaCatene::Redraw(bool PointsMode)
{
    for (int32_t i = 0; i < Count(); ++i) {
        Chain(i).ClearDisplay();
        if (DrawingView)
            Chain(i).BuildLines(*DrawingView, PointsMode);
    }
    DrawMarks(PointsMode ? 0 : CurrentSide(), false);
    UpdateInfo();
    if (DrawingView) {
        if (DrawingView->ChainGroup)
            DrawingView->ChainGroup->SetDirty();
        DrawingView->Repaint();
    }
}

void TListaCatene::DrawMarks(int32_t Side, bool ClearFirst)
{
    for (int32_t i = 0; i < Count(); ++i) {
        if (ClearFirst)
            Chain(i).ClearMarks();
        if (DrawingView)
            Chain(i).DrawDirectionMark(*DrawingView, Reversed != 0, Side);
    }
}

std::string TListaCatene::InfoText(bool Drilling) const
{
    if (Drilling) {
        size_t n = 0;
        for (const auto& c : Items)
            n += c->Vertices.size();
        return n > 0 ? std::to_string(n) + " " + GetLangString(725) : std::string();
    }
    int32_t closed = 0, open = 0;
    for (const auto& c : Items)
        (c->Closed ? closed : open)++;
    std::string text;
    if (closed > 0)
        text = std::to_string(closed) + " " + GetLangString(718);
    if (open > 0) {
        if (!text.empty())
            text += " - ";
        text += std::to_string(open) + " " + GetLangString(719);
    }
    return text;
}

void TListaCatene::UpdateInfo()
{
    TCurrentOperation* op = Machining().CurrentOp();
    if (!op || InfoLabel.empty())
        return;
    ChainPage().ShowInfo(InfoLabel, InfoText(op->OpType() == 3));
}

void TListaCatene::SortNearest(const TVector2D& StartPoint, bool Sort)
{
    if (!Sort) {
        RestoreUnsorted();
        return;
    }
    if (!SortBackupChains) {
        SortBackupChains = std::make_unique<TListaCatene>();
        SortBackupChains->CopyFrom(*this);
    }
    std::vector<TAVertice> all;
    for (const auto& c : Items)
        all.insert(all.end(), c->Vertices.begin(), c->Vertices.end());
    Items.clear();
    if (all.empty())
        return; // no empty chain for an empty list
    TVector2D current = StartPoint;
    for (size_t r = 0; r < all.size(); ++r) {
        size_t best = r;
        float bestDist = std::numeric_limits<float>::infinity();
        for (size_t k = r; k < all.size(); ++k) {
            // Single precision, and the last of equally near vertices wins, as the drilling
            // order has always been.
            const float d = static_cast<float>(VectorDistance2D(current, all[k].Point));
            if (d <= bestDist) {
                bestDist = d;
                best = k;
            }
        }
        std::swap(all[r], all[best]);
        current = all[r].Point;
    }
    auto chain = std::make_unique<TCatena>();
    chain->Vertices = std::move(all);
    AddChain(std::move(chain));
}

void TListaCatene::RestoreUnsorted()
{
    if (!SortBackupChains)
        return;
    DeleteAllQuiet();
    CopyFrom(*SortBackupChains);
    SortBackupChains.reset();
}

TCatena* FindChainById(TListaCatene& List, int32_t ID)
{
    for (int32_t i = 0; i < List.Count(); ++i)
        if (List.Chain(i).ID == ID)
            return &List.Chain(i);
    return nullptr;
}

void ShowChainLayers(TQVScene& View)
{
    if (View.ChainGroup)
        View.ChainGroup->SetVisible(true);
    if (View.ChainMarksGroup)
        View.ChainMarksGroup->SetVisible(true);
}

void ClearChainDisplay(TListaCatene& List)
{
    for (int32_t i = 0; i < List.Count(); ++i)
        List.Chain(i).ClearDisplay();
    if (DrawingView && DrawingView->ChainGroup)
        DrawingView->ChainGroup->SetDirty();
}

void ClearChainMarks(TListaCatene& List)
{
    for (int32_t i = 0; i < List.Count(); ++i)
        List.Chain(i).ClearMarks();
    if (DrawingView && DrawingView->ChainMarksGroup)
        DrawingView->ChainMarksGroup->SetDirty();
}

// ---- holes --------------------------------------------------------------------------------------

namespace {
bool HolePasses(const THoleFilter& Filter, double Radius)
{
    return !Filter.Enabled || IsEqualTol(2 * Radius, Filter.Diameter, Filter.Tolerance);
}

// Centre and radius from control points 0 and 1.
bool CentreAndRadius(const TObject2D& Obj, TVector2D& Centre, double& Radius)
{
    const auto& p = static_cast<const TPrimitive2D&>(Obj).Points().Points();
    if (p.size() < 2)
        return false;
    Centre = World(Obj, p[0]);
    Radius = VectorDistance2D(Centre, World(Obj, p[1]));
    return true;
}
} // namespace

void AddPointHole(const TObject2D& Point, TACurva& Chain)
{
    const auto& p = static_cast<const TPrimitive2D&>(Point).Points().Points();
    if (!p.empty())
        Chain.AddVertex(TAVertice::CreatePoint(World(Point, p[0]), 0));
}

void AddArcHole(const TObject2D& Arc, const THoleFilter& Filter, TACurva& Chain)
{
    const auto& arc = static_cast<const TArco2D&>(Arc);
    if (!IsEqual(arc.StartAngle(), arc.EndAngle()))
        return;
    TVector2D c;
    double r = 0;
    if (CentreAndRadius(Arc, c, r) && HolePasses(Filter, r))
        Chain.AddVertex(TAVertice::CreatePoint(c, 0));
}

void AddCircleHole(const TObject2D& Circle, const THoleFilter& Filter, TACurva& Chain)
{
    TVector2D c;
    double r = 0;
    if (CentreAndRadius(Circle, c, r) && HolePasses(Filter, r))
        Chain.AddVertex(TAVertice::CreatePoint(c, 0));
}

bool AddHole(const TObject2D& Obj, int32_t Kinds, const THoleFilter& Filter, TACurva& Chain)
{
    if (dynamic_cast<const TPunto2D*>(&Obj)) {
        if (Kinds != HolePoints)
            return false;
        AddPointHole(Obj, Chain);
    } else if (dynamic_cast<const TArco2D*>(&Obj)) {
        if (!(Kinds & HoleArcs))
            return false;
        AddArcHole(Obj, Filter, Chain);
    } else if (dynamic_cast<const TCerchio2D*>(&Obj)) {
        if (!(Kinds & HoleCircles))
            return false;
        AddCircleHole(Obj, Filter, Chain);
    } else {
        return false;
    }
    return true;
}

// ---- the chain commands' work -------------------------------------------------------------------

void ChainAll(TQV_01Cmp2D& Drawing, TListaCatene& List, bool LayerPriority)
{
    TListEntXCatena candidates;
    int32_t layer = 99999;
    {
        TGraphicObjIterator it = Drawing.ObjectsIterator();
        for (TGraphicObject* obj = it.First(); obj; obj = it.Next()) {
            auto* o2 = dynamic_cast<TObject2D*>(obj);
            if (!o2 || !OnVisibleLayer(Drawing, *obj))
                continue;
            TEntXCatena e = TEntXCatena::Create(*o2);
            if (!e.Chainable())
                continue;
            candidates.Items.push_back(e);
            layer = std::min<int32_t>(layer, e.Layer);
        }
    }
    while (!candidates.Items.empty()) {
        int32_t next = 9999;
        TListEntXCatena part;
        if (LayerPriority)
            part = candidates.ExtractLayer(layer, next);
        else
            std::swap(part, candidates);
        if (!part.Items.empty())
            part.BuildChains(Drawing, List);
        layer = next;
    }
    List.Redraw(false);
}

void ChainAllHoles(TQV_01Cmp2D& Drawing, TListaCatene& List, const THoleFilter& Filter, int32_t Kinds)
{
    auto chain = std::make_unique<TCatena>();
    {
        TGraphicObjIterator it = Drawing.ObjectsIterator();
        for (TGraphicObject* obj = it.First(); obj; obj = it.Next())
            if (auto* o2 = dynamic_cast<TObject2D*>(obj); o2 && OnVisibleLayer(Drawing, *obj))
                AddHole(*o2, Kinds, Filter, *chain);
    }
    if (chain->Count() > 0)
        List.AddChain(std::move(chain));
    List.Redraw(true);
}

void ChainSelection(TQV_01Cmp2D& Drawing, const std::vector<int32_t>& IDs, TListaCatene& List)
{
    TListEntXCatena candidates;
    for (int32_t id : IDs)
        if (TObject2D* obj = Drawing.GetObject(id)) {
            TEntXCatena e = TEntXCatena::Create(*obj);
            if (e.Chainable())
                candidates.Items.push_back(e);
        }
    if (!candidates.Items.empty())
        candidates.BuildChains(Drawing, List);
}

bool ChainFromEntity(TQV_01Cmp2D& Drawing, TObject2D& Entity, TListaCatene& List)
{
    const TEntXCatena entry = TEntXCatena::Create(Entity);
    if (!entry.Chainable())
        return false;
    TListEntXCatena candidates = TListEntXCatena::CreateFrom(Drawing, entry);
    candidates.TrimToChain();
    candidates.MakeChain(Drawing, List);
    return true;
}

bool HoleChainOfSelection(TQV_01Cmp2D& Drawing, const std::vector<int32_t>& IDs, int32_t Kinds,
                          const THoleFilter& Filter, TListaCatene& List)
{
    auto chain = std::make_unique<TCatena>();
    for (int32_t id : IDs)
        if (TObject2D* obj = Drawing.GetObject(id); obj && OnVisibleLayer(Drawing, *obj))
            AddHole(*obj, Kinds, Filter, *chain);
    if (chain->Count() == 0)
        return false;
    List.AddChain(std::move(chain));
    return true;
}

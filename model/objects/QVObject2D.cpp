#include "QVObject2D.h"

#include "CADExceptions.h"
#include "QVGeom2D.h"
#include "QVGeometry.h"
#include "QVStream.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <vector>

struct TObject2D::TSide {
    // Rows are many after an edit of a large drawing (a translate of half of it): they come from
    // the object memory as the objects do.
    static void* operator new(size_t size) { return AllocateObjectMemory(size); }
    static void operator delete(void* p, size_t size) noexcept { FreeObjectMemory(p, size); }

    // The model transform exists only while an operation previews a change, so it is kept
    // apart: the row of a placed object holds its base and no room for a second matrix.
    struct TModel {
        static void* operator new(size_t size) { return AllocateObjectMemory(size); }
        static void operator delete(void* p, size_t size) noexcept { FreeObjectMemory(p, size); }
        TMatrix4 M;
    };

    const TObject2DHandler* Handler = nullptr;
    std::unique_ptr<TModel> Model;
    // Never changed once kept, and shared: an edit gives many objects the same base (a translate
    // of half the drawing), which is then kept once and not in each row.
    std::shared_ptr<const TMatrix4> Base;
};

namespace {

// The sides of all objects, by object: open addressing with linear probing in one flat table of
// a power-of-two size, at most three quarters full, so that a row is found in about one read
// even when half a million objects have one. A row points to its side, which stays where it is
// while rows come and go.
class TSideTable {
public:
    std::mutex Mutex;

    TObject2D::TSide* Find(const TObject2D* Obj) const
    {
        if (Slots.empty())
            return nullptr;
        for (size_t i = SlotOf(Obj);; i = Next(i)) {
            if (Slots[i].Key == Obj)
                return Slots[i].Side;
            if (!Slots[i].Key)
                return nullptr;
        }
    }

    // Asks for the slot where Obj's row is, or would go, to be fetched into the cache. Made
    // without the lock, so the table's place is read from copies kept for it: a place gone stale
    // since fetches nothing useful, and a fetch never faults.
    void Prefetch(const TObject2D* Obj) const
    {
        const TSlot* slots = PublishedSlots.load(std::memory_order_relaxed);
        if (slots)
            __builtin_prefetch(slots + SlotOf(Obj, PublishedShift.load(std::memory_order_relaxed)), 1);
    }

    // Room for More rows beyond those there are, made at once: a table grown step by step moves
    // every row again at each step.
    void Reserve(size_t More)
    {
        size_t size = Slots.empty() ? 64 : Slots.size();
        while ((Used + More) * 4 > size * 3)
            size *= 2;
        if (size > Slots.size())
            Grow(size);
    }

    // M as a base to keep: the one kept last when it has the same bits (a -0 is not a 0), else a
    // copy of M.
    std::shared_ptr<const TMatrix4> Share(const TMatrix4& M)
    {
        const auto sameBits = [](double a, double b) {
            return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
        };
        if (!LastBase || !std::equal(M.M.begin(), M.M.end(), LastBase->M.begin(), sameBits)) {
            // Through Assign, so a locked source does not make a locked base.
            auto copy = std::make_shared<TMatrix4>();
            copy->Assign(&M);
            LastBase = std::move(copy);
        }
        return LastBase;
    }

    // Obj has no row yet: an object's row goes with the object, so no row is left for its
    // address.
    void Add(const TObject2D* Obj, TObject2D::TSide* Side)
    {
        if ((Used + 1) * 4 > Slots.size() * 3)
            Grow(Slots.empty() ? 64 : 2 * Slots.size());
        size_t i = SlotOf(Obj);
        for (; Slots[i].Key; i = Next(i))
            RASTREL_ASSERT(Slots[i].Key != Obj);
        Slots[i] = {Obj, Side};
        ++Used;
    }

    // Obj's row goes; nothing when it has none.
    void Remove(const TObject2D* Obj)
    {
        if (Slots.empty())
            return;
        size_t hole = SlotOf(Obj);
        while (Slots[hole].Key != Obj) {
            if (!Slots[hole].Key)
                return;
            hole = Next(hole);
        }
        // The rows after it that probed past the hole move back into it, so that every row
        // stays reachable from its home slot without marks for removed rows.
        for (size_t i = Next(hole); Slots[i].Key; i = Next(i)) {
            const size_t home = SlotOf(Slots[i].Key);
            const bool homeAfterHole = hole <= i ? hole < home && home <= i : hole < home || home <= i;
            if (!homeAfterHole) {
                Slots[hole] = Slots[i];
                hole = i;
            }
        }
        Slots[hole] = {};
        if (--Used == 0) {
            TArray().swap(Slots); // a freed drawing leaves no table behind
            LastBase.reset();
            Publish();
        }
    }

private:
    struct TSlot {
        const TObject2D* Key;
        TObject2D::TSide* Side;
    };

    // Fibonacci hashing of the address: objects sit at a fixed stride, which the product spreads.
    static size_t SlotOf(const TObject2D* Obj, unsigned Shift)
    {
        return static_cast<size_t>((reinterpret_cast<uint64_t>(Obj) * 0x9E3779B97F4A7C15ull) >> Shift);
    }
    size_t SlotOf(const TObject2D* Obj) const { return SlotOf(Obj, Shift); }
    void Publish()
    {
        PublishedSlots.store(Slots.data(), std::memory_order_relaxed);
        PublishedShift.store(Shift, std::memory_order_relaxed);
    }
    size_t Next(size_t i) const { return (i + 1) & (Slots.size() - 1); }

    // Size is a power of two that holds every row.
    void Grow(size_t size)
    {
        TArray bigger(size);
        std::swap(Slots, bigger);
        Shift = 64 - static_cast<unsigned>(std::countr_zero(size));
        Used = 0;
        for (const TSlot& slot : bigger)
            if (slot.Key)
                Add(slot.Key, slot.Side);
        Publish();
    }

    // Vacant slots are zero bytes: a new table takes its pages only as rows fill them.
    using TArray = std::vector<TSlot, TZeroedArrayAllocator<TSlot>>;
    TArray Slots;
    size_t Used = 0;
    unsigned Shift = 64;
    // The base Share gave last.
    std::shared_ptr<const TMatrix4> LastBase;
    // Slots' place and Shift, for Prefetch.
    std::atomic<const TSlot*> PublishedSlots{nullptr};
    std::atomic<unsigned> PublishedShift{64};
};

TSideTable& Sides()
{
    static TSideTable* const table = new TSideTable; // used by objects freed at exit
    return *table;
}

// Found, Obj's row, or a new one added to the table; the caller holds the table's lock.
TObject2D::TSide& RowOf(TSideTable& Table, const TObject2D* Obj, TObject2D::TSide* Found)
{
    if (Found)
        return *Found;
    std::unique_ptr<TObject2D::TSide> side(new TObject2D::TSide);
    Table.Add(Obj, side.get());
    return *side.release();
}

} // namespace

bool IsOldTransformTag(const std::string& versionTag) { return versionTag.compare("QV-002") <= 0; }

TObject2D::TObject2D(int32_t id) : TGraphicObject(id) {}

TObject2D::TObject2D(int32_t id, int32_t color, uint8_t lineWidth, const TMatrix4& transform)
    : TGraphicObject(id)
{
    SetModelTransform(transform);
    UseLayerStyle = false;
    LineWidth = lineWidth;
    Color = color;
}

TObject2D::TObject2D(TStreamReader& stream, const std::string& versionTag) : TGraphicObject(stream, versionTag)
{
    if (IsOldTransformTag(versionTag)) {
        TTransform2D t;
        for (double& v : t)
            v = stream.ReadDouble();
        SetBaseTransform2D(t);
    } else {
        TMatrix4 m;
        m.LoadFromStream(stream);
        SetBaseTransform(m);
    }
}

TObject2D::~TObject2D()
{
    if (FSide)
        DropSide(FSide);
}

std::unique_ptr<TGraphicObject> TObject2D::CreateSameClass(int32_t id) const
{
    return std::make_unique<TObject2D>(id);
}

TObject2D::TSide* TObject2D::Side() const
{
    if (!FSide)
        return nullptr;
    TSideTable& table = Sides();
    const std::lock_guard lock(table.Mutex);
    TSide* side = table.Find(this);
    RASTREL_ASSERT(side);
    return side;
}

TObject2D::TSide& TObject2D::MakeSide()
{
    TSide* found = Side();
    TSideTable& table = Sides();
    const std::lock_guard lock(table.Mutex);
    return RowOf(table, this, found);
}

void TObject2D::DropSide(uint8_t bits)
{
    TSide* side = Side();
    if (!side)
        return;
    FSide &= static_cast<uint8_t>(~bits);
    if (bits & OwnHandlerBit)
        side->Handler = nullptr;
    if (bits & TransformsBit) {
        side->Base.reset();
        side->Model.reset();
    }
    if (FSide)
        return;
    TSideTable& table = Sides();
    {
        const std::lock_guard lock(table.Mutex);
        table.Remove(this);
    }
    delete side;
}

void TObject2D::ExpectSides(size_t Count)
{
    TSideTable& table = Sides();
    const std::lock_guard lock(table.Mutex);
    table.Reserve(Count);
}

void TObject2D::PrefetchSide() const
{
    Sides().Prefetch(this);
}

const TObject2D::TSide* TObject2D::Transforms() const
{
    return FSide & TransformsBit ? Side() : nullptr;
}

const TMatrix4* TObject2D::BaseTransform() const
{
    const TSide* side = Transforms();
    return side && side->Base ? &*side->Base : nullptr;
}

const TMatrix4* TObject2D::ModelTransform() const
{
    const TSide* side = Transforms();
    return side && side->Model ? &side->Model->M : nullptr;
}

const TObject2DHandler* TObject2D::Handler() const
{
    return FSide & OwnHandlerBit ? Side()->Handler : ClassHandler();
}

void TObject2D::SetHandler(const TObject2DHandler* handler)
{
    if (handler == ClassHandler()) {
        DropSide(OwnHandlerBit);
        return;
    }
    MakeSide().Handler = handler;
    FSide |= OwnHandlerBit;
}

void TObject2D::SaveToStream(TStreamWriter& stream)
{
    TGraphicObject::SaveToStream(stream);
    const TSide* side = Transforms();
    if (side && side->Model) {
        SetBaseTransform(GetModelTransform());
        side = Transforms();
    }
    (side && side->Base ? *side->Base : IdentityMatrix).SaveToStream(stream);
}

void TObject2D::Assign(const TGraphicObject& source)
{
    if (&source == this)
        return;
    TGraphicObject::Assign(source);
    const auto* other = dynamic_cast<const TObject2D*>(&source);
    if (!other)
        return;
    SetBaseTransform(other->GetModelTransform());
    Box = other->Box;
    SetHandler(other->Handler());
}

TMatrix4 TObject2D::GetModelTransform() const
{
    // A lone matrix is returned as it stands: cheaper, and exact even for values that a product
    // with the identity would not keep (an infinity times 0 is NaN).
    const TSide* side = Transforms();
    const TMatrix4* base = side && side->Base ? &*side->Base : nullptr;
    const TMatrix4* model = side && side->Model ? &side->Model->M : nullptr;
    if (!base)
        return model ? *model : IdentityMatrix;
    if (!model)
        return *base;
    TMatrix4 combined;
    combined.Multiply(*base, *model);
    return combined;
}

void TObject2D::DrawOverlayTransformed(TCanvas2D& canvas, const TMatrix4& m)
{
    TMatrix4 placement;
    placement.Multiply(m, GetModelTransform());
    DrawOverlayAt(canvas, placement);
}

TMatrix4 TObject2D::GetModelTransformIn(const TMatrix4& outer) const
{
    TMatrix4 combined;
    combined.Multiply(GetModelTransform(), outer);
    return combined;
}

void TObject2D::SetModelTransform(const TMatrix4& m)
{
    const TMatrix4* base = BaseTransform();
    StoreTransforms(base ? std::optional<TMatrix4>(*base) : std::nullopt, m);
    UpdateBox();
}

bool TObject2D::IsVisibleIn(const TRect2D& r) const
{
    return Visible && Box.First.X <= r.Second.X && Box.Second.X >= r.First.X && Box.First.Y <= r.Second.Y &&
           Box.Second.Y >= r.First.Y;
}

void TObject2D::TransformBy(const TMatrix4& m)
{
    const TMatrix4* model = ModelTransform();
    if (!model) {
        SetModelTransform(m);
        return;
    }
    TMatrix4 product;
    product.Multiply(*model, m);
    SetModelTransform(product);
}

void TObject2D::ApplyTransform() { SetBaseTransform(GetModelTransform()); }

void TObject2D::CommitTransform(const TMatrix4& m)
{
    const TMatrix4* base = BaseTransform();
    std::optional<TMatrix4> placed;
    if (m.IsEqual(IdentityMatrix)) {
        if (base)
            placed = *base;
    } else if (base) {
        placed.emplace().Multiply(*base, m);
    } else {
        placed = m;
    }
    StoreTransforms(placed, std::nullopt);
    UpdateBox();
}

int32_t TObject2D::HitTest(const TPoint2D& pt, double& dist, double aperture)
{
    dist = NoHitDistance;
    if (!Enabled)
        return HitMiss;
    int32_t result = HitMiss;
    if (PointClipCode2D(InflateRect2D(Box, aperture), pt) == 0) {
        result = HitInsideBox;
        dist = aperture;
    }
    if (const TObject2DHandler* handler = Handler())
        result = std::max(result, handler->PickControlPoint(*this, pt, dist, aperture));
    return result;
}

void TObject2D::SetBaseTransform(const TMatrix4& m) { StoreTransforms(m, std::nullopt); }

void TObject2D::SetBaseTransform2D(const TTransform2D& t) { SetBaseTransform(TMatrix4::CreateFrom2D(t)); }

void TObject2D::ResetTransform()
{
    DropSide(TransformsBit);
    UpdateBox();
}

TPoint2D TObject2D::WorldToObject(const TPoint2D& p) const
{
    TMatrix4 inverse;
    inverse.Invert(GetModelTransform());
    return inverse.TransformPoint2D(p);
}

void TObject2D::MoveBy(const TPoint2D& target, const TPoint2D& origin)
{
    const TPoint2D t = CartesianPoint2D(target);
    const TPoint2D o = CartesianPoint2D(origin);
    TransformBy(TMatrix4::CreateTranslation(t.X - o.X, t.Y - o.Y, 0));
}

void TObject2D::StoreTransforms(std::optional<TMatrix4> base, std::optional<TMatrix4> model)
{
    // Copies through Assign, so a locked source does not make a locked transform.
    const auto kept = [](const std::optional<TMatrix4>& m) -> std::optional<TMatrix4> {
        if (!m || m->IsEqual(IdentityMatrix))
            return std::nullopt;
        TMatrix4 copy;
        copy.Assign(&*m);
        return copy;
    };
    base = kept(base);
    model = kept(model);
    if (!base && !model) {
        DropSide(TransformsBit);
        return;
    }
    TSide* found = Side();
    TSideTable& table = Sides();
    std::unique_lock lock(table.Mutex);
    // The row is made, when there is none, under the lock that shares the base: one lock for
    // both, as a large edit stores half a million bases.
    TSide& side = RowOf(table, this, found);
    side.Base = base ? table.Share(*base) : nullptr;
    lock.unlock();
    if (!model)
        side.Model.reset();
    else if (side.Model)
        side.Model->M = *model;
    else
        side.Model.reset(new TSide::TModel{*model});
    FSide |= TransformsBit;
}

std::unique_ptr<TGraphicObject> TObject3D::CreateSameClass(int32_t id) const
{
    return std::make_unique<TObject3D>(id);
}

void TObject3D::SetBox3D(const TRect3D& b)
{
    Box3D = b;
    Box = MakeRect2D(b.First.X, b.First.Y, b.Second.X, b.Second.Y);
}

#include "QVObject2D.h"

#include "CADExceptions.h"
#include "QVGeom2D.h"
#include "QVGeometry.h"
#include "QVStream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

struct TObject2D::TPlacement {
    // Placements are many after an edit that gives each object its own (a rotation of objects
    // that were placed apart): they come from the object memory as the objects do.
    static void* operator new(size_t size) { return AllocateObjectMemory(size); }
    static void operator delete(void* p, size_t size) noexcept { FreeObjectMemory(p, size); }

    std::optional<TMatrix4> Base;
    // Only while an operation previews a change.
    std::optional<TMatrix4> Model;
    // The objects that hold it, and the thread's last placement made (LastMade).
    std::atomic<size_t> Refs{1};
};

namespace {

using TPlacement = TObject2D::TPlacement;

TPlacement* Hold(TPlacement* p)
{
    if (p)
        p->Refs.fetch_add(1, std::memory_order_relaxed);
    return p;
}

// Lets go of N references to P (null: nothing); the last one frees it.
void Release(TPlacement* p, size_t n = 1)
{
    if (p && p->Refs.fetch_sub(n, std::memory_order_acq_rel) == n)
        delete p;
}

// Both none, or both matrices of the same bits (a -0 is not a 0).
bool SameBits(const std::optional<TMatrix4>& a, const std::optional<TMatrix4>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    const auto sameBits = [](double x, double y) {
        return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
    };
    return !a || std::equal(a->M.begin(), a->M.end(), b->M.begin(), sameBits);
}

// The placement this thread made last, held, so that the next one alike is that one again: the
// pieces of a toolpath at one depth, or the objects of a preview, share one.
struct TLastPlacement {
    TPlacement* P = nullptr;
    TLastPlacement() = default;
    TLastPlacement(const TLastPlacement&) = delete;
    TLastPlacement& operator=(const TLastPlacement&) = delete;
    ~TLastPlacement() { Release(P); }
};
thread_local TLastPlacement LastMade;

// The placement of Base and Model with a reference for the caller; null when both are the exact
// identity or none. Copied through Assign, so a locked source does not make a locked transform.
TPlacement* PlacementOf(const TMatrix4* base, const TMatrix4* model)
{
    const auto kept = [](const TMatrix4* m) -> std::optional<TMatrix4> {
        if (!m || m->IsEqual(IdentityMatrix))
            return std::nullopt;
        TMatrix4 copy;
        copy.Assign(m);
        return copy;
    };
    std::optional<TMatrix4> b = kept(base), m = kept(model);
    if (!b && !m)
        return nullptr;
    TPlacement*& last = LastMade.P;
    if (last && SameBits(last->Base, b) && SameBits(last->Model, m))
        return Hold(last);
    auto* made = new TPlacement{b, m};
    Release(last);
    last = Hold(made);
    return made;
}

// The objects' own pick handlers, by object.
struct TOwnHandlers {
    std::mutex Mutex;
    std::unordered_map<const TObject2D*, const TObject2DHandler*> Rows;
};

TOwnHandlers& OwnHandlers()
{
    static TOwnHandlers* const table = new TOwnHandlers; // used by objects freed at exit
    return *table;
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
    Release(FPlacement);
    if (FOwnHandler) {
        TOwnHandlers& table = OwnHandlers();
        const std::lock_guard lock(table.Mutex);
        table.Rows.erase(this);
    }
}

std::unique_ptr<TGraphicObject> TObject2D::CreateSameClass(int32_t id) const
{
    return std::make_unique<TObject2D>(id);
}

void TObject2D::TakePlacement(TPlacement* p)
{
    Release(std::exchange(FPlacement, p));
}

const TMatrix4* TObject2D::BaseTransform() const
{
    return FPlacement && FPlacement->Base ? &*FPlacement->Base : nullptr;
}

const TMatrix4* TObject2D::ModelTransform() const
{
    return FPlacement && FPlacement->Model ? &*FPlacement->Model : nullptr;
}

const TObject2DHandler* TObject2D::Handler() const
{
    if (!FOwnHandler)
        return ClassHandler();
    TOwnHandlers& table = OwnHandlers();
    const std::lock_guard lock(table.Mutex);
    return table.Rows.at(this);
}

void TObject2D::SetHandler(const TObject2DHandler* handler)
{
    // Nearly every object keeps its class's handler: the table and its lock stay out of it (every
    // copy of an object sets the source's handler).
    if (!FOwnHandler && handler == ClassHandler())
        return;
    TOwnHandlers& table = OwnHandlers();
    const std::lock_guard lock(table.Mutex);
    if (handler == ClassHandler()) {
        if (FOwnHandler)
            table.Rows.erase(this);
        FOwnHandler = false;
        return;
    }
    table.Rows.insert_or_assign(this, handler);
    FOwnHandler = true;
}

void TObject2D::SaveToStream(TStreamWriter& stream)
{
    TGraphicObject::SaveToStream(stream);
    if (ModelTransform())
        SetBaseTransform(GetModelTransform());
    const TMatrix4* base = BaseTransform();
    (base ? *base : IdentityMatrix).SaveToStream(stream);
}

void TObject2D::Assign(const TGraphicObject& source)
{
    if (&source == this)
        return;
    TGraphicObject::Assign(source);
    const TObject2D* other = AssignSourceAs(*this, source);
    if (!other)
        return;
    if (other->ModelTransform())
        SetBaseTransform(other->GetModelTransform());
    else
        TakePlacement(Hold(other->FPlacement)); // the source's placement as it stands, shared
    Box = other->Box;
    SetHandler(other->Handler());
}

TMatrix4 TObject2D::GetModelTransform() const
{
    // A lone matrix is returned as it stands: cheaper, and exact even for values that a product
    // with the identity would not keep (an infinity times 0 is NaN).
    const TMatrix4* base = BaseTransform();
    const TMatrix4* model = ModelTransform();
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
    TakePlacement(PlacementOf(BaseTransform(), &m));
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
    TObject2D* self = this;
    CommitTransform({&self, 1}, m);
}

namespace {

// The placement an object placed by From has once M is committed: its base followed by M, no
// model transform.
TPlacement* Committed(const TPlacement* from, const TMatrix4& m, bool identity)
{
    const TMatrix4* base = from && from->Base ? &*from->Base : nullptr;
    if (identity || !base)
        return PlacementOf(identity ? base : &m, nullptr);
    TMatrix4 placed;
    placed.Multiply(*base, m);
    return PlacementOf(&placed, nullptr);
}

// How the box of an object placed by From, whose box follows its placement, is had once M is
// committed.
enum class TBoxAfter : uint8_t {
    Compute, // from the geometry
    Keep,    // the combined transform does not change: the preview showed M
    Map,     // through M: without a placement the box is the object's own box
};

// Only where the result is the box the geometry gives, to the bit: an object placed already
// would have its box rounded once more than its geometry's.
TBoxAfter BoxAfter(const TPlacement* from, const TMatrix4& m, bool identity)
{
    if (from && from->Model)
        return SameBits(from->Model, m) ? TBoxAfter::Keep : TBoxAfter::Compute;
    // A commit of nothing is cheap to follow from the geometry, and a box set aside by
    // SetBaseTransform is then brought up to date.
    return identity || from ? TBoxAfter::Compute : TBoxAfter::Map;
}

} // namespace

void TObject2D::CommitTransform(std::span<TObject2D* const> objects, const TMatrix4& m,
                                const std::function<void(std::span<TObject2D* const>)>& beforeBlock)
{
    const bool identity = m.IsEqual(IdentityMatrix);
    // A block of objects takes its placements first, with the boxes that follow from the boxes
    // they had, and then each tells of its box, computing it first where it does not follow
    // (both may call out, to a change handler). In the first step a run of objects that had one
    // placement takes one new placement, and the references of the run are counted at its end.
    constexpr size_t block = 256;
    // Set for each object of a block before it is read: not cleared, as a commit of one object
    // (a toolpath's every piece) would clear it each time.
    std::array<bool, block> boxFound; // NOLINT(cppcoreguidelines-pro-type-member-init)
    for (size_t first = 0; first < objects.size(); first += block) {
        const std::span<TObject2D* const> part =
            objects.subspan(first, std::min(block, objects.size() - first));
        if (beforeBlock)
            beforeBlock(part);
        TPlacement* from = nullptr;
        TPlacement* to = nullptr;
        TBoxAfter boxAfter = TBoxAfter::Compute;
        size_t run = 0;
        const auto endRun = [&] {
            if (to && run > 1)
                to->Refs.fetch_add(run - 1, std::memory_order_relaxed); // one came with it
            Release(from, run);
            run = 0;
        };
        for (size_t i = 0; i < part.size(); ++i) {
            TObject2D* o = part[i];
            // The objects lie far apart: those a few ahead are asked for while this one changes.
            if (first + i + 16 < objects.size())
                PrefetchObject(objects[first + i + 16]);
            if (run == 0 || o->FPlacement != from) {
                endRun();
                from = o->FPlacement;
                to = Committed(from, m, identity);
                boxAfter = BoxAfter(from, m, identity);
            }
            o->FPlacement = to;
            ++run;
            boxFound[i] = boxAfter != TBoxAfter::Compute && o->BoxFollowsPlacement();
            if (boxFound[i] && boxAfter == TBoxAfter::Map)
                o->Box = TransformBox2D(o->Box, m);
        }
        endRun();
        for (size_t i = 0; i < part.size(); ++i) {
            if (boxFound[i])
                part[i]->BoxComputed();
            else
                part[i]->UpdateBox();
        }
    }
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

void TObject2D::SetBaseTransform(const TMatrix4& m)
{
    TakePlacement(PlacementOf(&m, nullptr));
}

void TObject2D::SetBaseTransform2D(const TTransform2D& t) { SetBaseTransform(TMatrix4::CreateFrom2D(t)); }

void TObject2D::ResetTransform()
{
    TakePlacement(nullptr);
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

std::unique_ptr<TGraphicObject> TObject3D::CreateSameClass(int32_t id) const
{
    return std::make_unique<TObject3D>(id);
}

void TObject3D::SetBox3D(const TRect3D& b)
{
    Box3D = b;
    Box = MakeRect2D(b.First.X, b.First.Y, b.Second.X, b.Second.Y);
}

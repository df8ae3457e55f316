/*
 * Primitives hold their control points in a point set and place the box of those points through
 * the model transform. Constructors and Assign fill or copy the set with change events off or
 * notified once, then UpdateBox. A polyline may instead hold a bulged or curve path and make its
 * points only when needed: lent for one hit test, put in place for a run of profile uses, or
 * filled in for good. At the last profile use, the lent points are dropped if they still match the
 * path; if they were edited, the path is discarded.
 */
#include "QVEntity.h"

#include "QVGeom2D.h"
#include "QVGeometry.h"
#include "QVStream.h"

#include <algorithm>
#include <bit>
#include <string>

namespace {

// Change events of a point set off for a fill, on again however the fill ends.
class TEventsOff {
public:
    explicit TEventsOff(TPointsSetBase& Set) : Set(Set) { Set.SetDisableEvents(true); }
    // Events end up on whatever state they had before the guard began.
    ~TEventsOff() { Set.SetDisableEvents(false); }
    TEventsOff(const TEventsOff&) = delete;
    TEventsOff& operator=(const TEventsOff&) = delete;

private:
    TPointsSetBase& Set;
};

}  // namespace

// Returns the index of the control point nearest to Pt within Aperture and no farther than Dist,
// and lowers Dist to its distance; HitMiss, with Dist unchanged, when none qualifies.
int32_t TPrimitive2DHandler::PickControlPoint(const TObject2D& Obj, const TPoint2D& Pt, double& Dist,
                                              double Aperture) const
{
    const auto* prim = dynamic_cast<const TPrimitive2D*>(&Obj);
    if (!prim)
        return HitMiss;
    // Without a transform the points are compared as stored, and no matrix is applied.
    const bool transformed = Obj.HasTransform();
    const TMatrix4 m = transformed ? Obj.GetModelTransform() : IdentityMatrix;
    int32_t result = HitMiss;
    const TPointsView points = prim->Points().Points();
    for (size_t j = 0; j < points.size(); ++j) {
        const TPoint2D p = transformed ? m.TransformPoint2D(points[j]) : points[j];
        double d;
        // Dist shrinks with each hit and ties pass, so the last of the nearest points wins: with
        // Dist 5 and points at 3 then 2, the result is the second point's index and Dist becomes
        // 2.
        if (NearPoint2D(p, Pt, d, Aperture) && d <= Dist) {
            result = static_cast<int32_t>(j);
            Dist = d;
        }
    }
    return result;
}

const TObject2DHandler* PrimitiveHandler()
{
    // One handler for all primitives, made on the first call.
    static const TPrimitive2DHandler handler;
    return &handler;
}

// TPrimitive2D

TPrimitive2D::TPrimitive2D(int32_t id, int capacity) : TObject2D(id)
{
    CreatePointsSet(capacity);
    // The box of no points, as ComputeBox gives it; a new object has no change handler to call.
    SetBox(MakeRect2D(0, 0, 0, 0));
}

TPrimitive2D::TPrimitive2D(int32_t id, int capacity, int32_t color, uint8_t lineWidth, const TMatrix4& transform)
    : TObject2D(id, color, lineWidth, transform)
{
    CreatePointsSet(capacity);
    // The box of no points, as ComputeBox gives it; a new object has no change handler to call.
    SetBox(MakeRect2D(0, 0, 0, 0));
}

TPrimitive2D::TPrimitive2D(TStreamReader& stream, const std::string& versionTag)
    : TPrimitive2D(stream, versionTag, TPointsSetBase::MaxPoints, "TPrimitive2D")
{
}

TPrimitive2D::TPrimitive2D(TStreamReader& stream, const std::string& versionTag, int maxPoints,
                           const char* className)
    : TObject2D(stream, versionTag)
{
    // Reads the point count ahead and seeks back, so ReadFromStream still reads the whole record
    // from its start.
    const size_t start = stream.Position();
    const uint16_t count = stream.ReadUInt16();
    stream.Seek(start);
    // A fixed shape passes its own limit, so a record with more points than the class holds is
    // refused before any point is read.
    if (count > maxPoints)
        stream.Fail(std::string("a ") + className + " holds at most " + std::to_string(maxPoints) +
                    " points, the record gives " + std::to_string(count));
    FPoints.ReadFromStream(stream);
    // Points the set back at its owner, as CreatePointsSet does for the other constructors.
    FPoints.OwnerObject = this;
}

std::unique_ptr<TGraphicObject> TPrimitive2D::CreateSameClass(int32_t id) const
{
    return std::make_unique<TPrimitive2D>(id);
}

void TPrimitive2D::ComputeBox()
{
    // An empty set gives the zero box, which no transform moves.
    if (FPoints.Count() == 0)
        SetBox(MakeRect2D(0, 0, 0, 0));
    else
        PlacePointsBox(FPoints.GetBox());
}

void TPrimitive2D::PlacePointsBox(const TRect2D& box)
{
    // A placement without a preview is used where it lies, not copied: every box of a large
    // edit is computed here.
    const TMatrix4* base = BaseTransform();
    // Three cases: no transform keeps the box as it is; a base placement with no model transform
    // of its own is applied in place; otherwise the combined model transform is used.
    if (!HasTransform())
        SetBox(box);
    else if (base && !ModelTransform())
        SetBox(TransformRect2D(box, *base));
    else
        SetBox(TransformRect2D(box, GetModelTransform()));
}

void TPrimitive2D::SaveToStream(TStreamWriter& stream)
{
    SaveWithPoints(stream, FPoints.Points());
}

// Lets a subclass save points its set does not hold, such as a polyline's path points.
void TPrimitive2D::SaveWithPoints(TStreamWriter& stream, TPointsView points)
{
    TObject2D::SaveToStream(stream);
    SavePointsRecord(stream, points, FPoints.Growable);
}

void TPrimitive2D::Assign(const TGraphicObject& source)
{
    if (&source == this)
        return;
    TObject2D::Assign(source);
    // From any primitive source the points are cleared here; each subclass then copies only from a
    // source of its own kind.
    if (AssignSourceAs<TPrimitive2D>(*this, source))
        FPoints.Clear();
}

void TPrimitive2D::CreatePointsSet(int32_t capacity)
{
    FPoints.Reset(capacity);
    FPoints.OwnerObject = this;
}

void TPrimitive2D::AppendPoints(TPointsView points)
{
    // One by one rather than AddPoints, which would reserve room for as many points again and
    // let a fixed set take more than its class holds.
    for (const TPoint2D& p : points)
        FPoints.Put(FPoints.Count(), p);
}

void TPrimitive2D::FillPoints(TPointsView points, bool growable)
{
    {
        // Events stay off while the points go in and Growable is set, and come back on before the
        // single UpdateBox.
        TEventsOff off(FPoints);
        AppendPoints(points);
        FPoints.Growable = growable;
    }
    UpdateBox();
}

void TPrimitive2D::CopyPointsFrom(const TPrimitive2D& source, int maxPoints, bool growable)
{
    TPointsView points = source.Points().Points();
    // A negative maxPoints copies every point; otherwise only the first ones are copied, e.g. 2
    // for a line.
    if (maxPoints >= 0 && points.size() > static_cast<size_t>(maxPoints))
        points = points.first(static_cast<size_t>(maxPoints));
    // Room for them all at once: a copied line keeps its two points in itself, where growing
    // point by point would move them to an array of three.
    FPoints.Assign(points);
    FPoints.Growable = growable;
    // One change notice for the whole copy.
    FPoints.NotifyChange();
}

int32_t TPrimitive2D::HitTestOpenLine(const TPoint2D& pt, double& dist, double aperture)
{
    const int32_t r = TObject2D::HitTest(pt, dist, aperture);
    // Any result of the box test other than HitInsideBox is final: the outline is tested only
    // inside the box.
    if (r != HitInsideBox)
        return r;
    double d;
    // The points are tested as an open line through the model transform; dist is capped at the
    // aperture, and the code is never below HitInsideBox.
    const int32_t code = PolylineHitTest(FPoints.Points(), pt, false, GetModelTransform(), aperture, d);
    dist = std::min(aperture, d);
    return std::max(HitInsideBox, code);
}

// TPunto2D

TPunto2D::TPunto2D(int32_t id, const TPoint2D& p) : TPrimitive2D(id, 1)
{
    // A point holds one point in a fixed set.
    FillPoints(std::span<const TPoint2D>(&p, 1), false);
}

std::unique_ptr<TGraphicObject> TPunto2D::CreateSameClass(int32_t id) const
{
    return std::make_unique<TPunto2D>(id);
}

void TPunto2D::Assign(const TGraphicObject& source)
{
    if (&source == this)
        return;
    TPrimitive2D::Assign(source);
    if (const TPunto2D* other = AssignSourceAs(*this, source))
        CopyPointsFrom(*other, 1, false);
}

int32_t TPunto2D::HitTest(const TPoint2D& pt, double& dist, double aperture)
{
    return HitTestOpenLine(pt, dist, aperture);
}

// TLine2D

TLine2D::TLine2D(int32_t id, const TPoint2D& p1, const TPoint2D& p2) : TPrimitive2D(id, 2)
{
    const TPoint2D points[] = {p1, p2};
    // Both ends go into a fixed set of two.
    FillPoints(points, false);
}

TLine2D::TLine2D(int32_t id, const TPoint2D& p1, const TPoint2D& p2, int32_t color, uint8_t lineWidth,
                 const TMatrix4& transform)
    : TPrimitive2D(id, 2, color, lineWidth, transform)
{
    const TPoint2D points[] = {p1, p2};
    FillPoints(points, false);
}

std::unique_ptr<TGraphicObject> TLine2D::CreateSameClass(int32_t id) const
{
    return std::make_unique<TLine2D>(id);
}

void TLine2D::Assign(const TGraphicObject& source)
{
    if (&source == this)
        return;
    TPrimitive2D::Assign(source);
    if (const TLine2D* other = AssignSourceAs(*this, source))
        CopyPointsFrom(*other, 2, false);
}

int32_t TLine2D::HitTest(const TPoint2D& pt, double& dist, double aperture)
{
    return HitTestOpenLine(pt, dist, aperture);
}

// TOutline2D

bool TOutline2D::IsClosed()
{
    // The profile is read within a use, so a curve that does not keep its profile can answer too.
    TProfileUse use(*this);
    const TPointsSet2D* profile = GetProfilePoints();
    // Fewer than three profile points never count as closed, even when the first and last
    // coincide.
    if (!profile || profile->Count() < 3)
        return false;
    return IsSamePoint2D(profile->Get(0), profile->Get(profile->Count() - 1));
}

// TPolyline2D

TPolyline2D::TPolyline2D(int32_t id, TPointsView points)
    : TOutline2D(id, static_cast<int>(std::min<size_t>(points.size(), TPointsSetBase::MaxPoints)))
{
    // The capacity is the point count capped at MaxPoints; the set is marked growable once the
    // points are in.
    FillPoints(points, true);
}

TPolyline2D::TPolyline2D(int32_t id, TPointsView points, int32_t color, uint8_t lineWidth,
                         const TMatrix4& transform)
    : TOutline2D(id, static_cast<int>(std::min<size_t>(points.size(), TPointsSetBase::MaxPoints)), color,
                 lineWidth, transform)
{
    FillPoints(points, true);
}

TPolyline2D::TPolyline2D(int32_t id, TBulgedPath path)
    : TOutline2D(id), FPath(std::make_unique<TKeptPath>(TKeptPath{std::move(path)}))
{
    // No points are put in the set: the box is taken from the path's points.
    UpdateBox();
}

TPolyline2D::TPolyline2D(int32_t id, TCurvePath path)
    : TOutline2D(id), FPath(std::make_unique<TKeptPath>(TKeptPath{std::move(path)}))
{
    UpdateBox();
}

std::unique_ptr<TGraphicObject> TPolyline2D::CreateSameClass(int32_t id) const
{
    return std::make_unique<TPolyline2D>(id);
}

void TPolyline2D::Assign(const TGraphicObject& source)
{
    if (&source == this)
        return;
    // The path is dropped first, so a source without one leaves none behind.
    FPath.reset();
    TPrimitive2D::Assign(source);
    const TPolyline2D* polyline = AssignSourceAs(*this, source);
    if (polyline && polyline->FPath) {
        // A copy keeps the path too, as lean as its source.
        FPath = std::make_unique<TKeptPath>(TKeptPath{polyline->FPath->Path, polyline->FPath->Count});
        PointSet().Growable = true;
        UpdateBox();
    } else if (polyline || dynamic_cast<const TLine2D*>(&source)) {
        // A polyline without a path, or a line, gives all its points to a growable set.
        CopyPointsFrom(static_cast<const TPrimitive2D&>(source), -1, true);
    }
}

int32_t TPolyline2D::HitTest(const TPoint2D& pt, double& dist, double aperture)
{
    // Path points are put in the set for the test only and dropped when it ends.
    const TLentPoints lent(*this);
    return HitTestOpenLine(pt, dist, aperture);
}

void TPolyline2D::ComputeBox()
{
    // Straight from the path's points: the set need not hold them for the box.
    if (KeepsPathOnly()) {
        // The path's points go into a temporary vector and never into the set.
        std::vector<TPoint2D> points;
        MakePathPoints(points);
        PlacePointsBox(PointsBox(points));
        return;
    }
    TPrimitive2D::ComputeBox();
}

void TPolyline2D::SaveToStream(TStreamWriter& stream)
{
    // The record the set would write of the path's points.
    if (KeepsPathOnly()) {
        std::vector<TPoint2D> points;
        MakePathPoints(points);
        SaveWithPoints(stream, points);
        return;
    }
    TPrimitive2D::SaveToStream(stream);
}

void TPolyline2D::CreatePointsSet(int32_t capacity)
{
    // A new set replaces whatever the path would give, so the path goes too.
    FPath.reset();
    TPrimitive2D::CreatePointsSet(capacity);
}

int32_t TPolyline2D::GetProfileCount() const
{
    // The count recorded at the last MakePathPoints, without making the points again.
    if (KeepsPathOnly())
        return FPath->Count;
    return PointSet().Count();
}

bool TPolyline2D::BoxFollowsPlacement() const
{
    // Any polyline that carries a path has a box that follows its placement.
    return FPath || TPrimitive2D::BoxFollowsPlacement();
}

void TPolyline2D::MakePathPoints(std::vector<TPoint2D>& points)
{
    if (const auto* bulged = std::get_if<TBulgedPath>(&FPath->Path))
        BulgedPathToPoints(*bulged, points);
    else
        CurvePathToPoints(std::get<TCurvePath>(FPath->Path), points);
    // Each making records how many points the path gave, which GetProfileCount reports.
    FPath->Count = static_cast<int32_t>(points.size());
}

void TPolyline2D::PutPathPoints()
{
    std::vector<TPoint2D> points;
    MakePathPoints(points);
    // Sized as a polyline made of the points is.
    PointSet().SetCapacity(static_cast<int>(points.size()));
    AppendPoints(points);
}

void TPolyline2D::FillDeferredPoints()
{
    // Without a path the set already holds the points; with one, they are put in for good and the
    // path is dropped.
    if (!FPath)
        return;
    PutPathPoints();
    FPath.reset();
}

TPolyline2D::TLentPoints::TLentPoints(const TPolyline2D& polyline)
    : Polyline(const_cast<TPolyline2D&>(polyline)), Lent(polyline.KeepsPathOnly())
{
    if (Lent)
        Polyline.PutPathPoints();
}

TPolyline2D::TLentPoints::~TLentPoints()
{
    if (Lent)
        Polyline.DropLentPoints();
}

void TPolyline2D::DropLentPoints()
{
    TPointsSet2D& set = PointSet();
    // Growable and DisableEvents are kept across the reset that empties the set.
    const bool growable = set.Growable, eventsOff = set.DisableEvents;
    set.Reset(0);
    set.Growable = growable;
    set.DisableEvents = eventsOff;
}

void TPolyline2D::BeginUseProfilePoints()
{
    // Only the first use, with an empty set, puts the path's points in and marks them as lent;
    // later nested uses only count.
    if (!FPath || FPath->ProfileUses++ > 0 || PointSet().Count() > 0)
        return;
    PutPathPoints();
    FPath->LentForUses = true;
}

void TPolyline2D::EndUseProfilePoints()
{
    // A path put in place during the uses has none open.
    if (!FPath || FPath->ProfileUses == 0 || --FPath->ProfileUses > 0 || !FPath->LentForUses)
        return;
    FPath->LentForUses = false;
    // If the set was emptied during the uses, the path stays as it is.
    if (PointSet().Count() == 0)
        return;
    std::vector<TPoint2D> points;
    MakePathPoints(points);
    const TPointsView held = PointSet().Points();
    bool same = held.size() == points.size();
    // Bit for bit, so that a changed sign of zero counts as a change: the saved bytes would differ.
    const auto bits = [](double V) { return std::bit_cast<uint64_t>(V); };
    for (size_t i = 0; same && i < points.size(); ++i) {
        const TPoint2D p = held[i];
        same = bits(p.X) == bits(points[i].X) && bits(p.Y) == bits(points[i].Y) &&
               bits(p.W) == bits(points[i].W);
    }
    // Unchanged points are dropped and the path is kept; points changed during the uses stay, and
    // the path is discarded, so the edit is what the polyline holds.
    if (same)
        DropLentPoints();
    else
        FPath.reset();
}

// TPolygon2D

std::unique_ptr<TGraphicObject> TPolygon2D::CreateSameClass(int32_t id) const
{
    return std::make_unique<TPolygon2D>(id);
}

int32_t TPolygon2D::HitTest(const TPoint2D& /*pt*/, double& dist, double /*aperture*/)
{
    // A polygon is never picked: the distance is set to NoHitDistance and the result is HitMiss.
    dist = NoHitDistance;
    return HitMiss;
}

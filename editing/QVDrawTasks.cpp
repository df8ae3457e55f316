// The drawing tasks: sized and unsized primitives, angled curves, three-point arcs, placing a
// finished object and exploding a placed container.
#include "QVDrawTasks.h"

#include "CADExceptions.h"
#include "QVCmp.h"
#include "QVContainer.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVGeometry.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVServices.h"
#include "QVSplines.h"
#include "QVTasks.h"
#include "QVVariabili.h"
#include "UndoRecord.h"
#include "UndoRedo.h"

#include <utility>
#include <vector>

namespace {

// The prompts of the drawing tasks.
constexpr size_t PromptPlace = 3, PromptPoints = 4, PromptCentre = 5, PromptAngles = 6, PromptCorner = 7;
// PromptPicked shows PromptSecond after the first pick and PromptNext after any later pick.
constexpr size_t PromptNext = 6, PromptSecond = 15;

// True only for a user-defined event whose key is the given code, so a mouse or paint event never
// matches even when its Key happens to hold the same number.
bool UserCode(TCADPrgEvent Event, int32_t Key, TCADUserEvent Code)
{
    return Event == ceUserDefined && Key == Code;
}

// Compares X and Y exactly, with no tolerance, and ignores the third component.
bool Distinct(const TPoint2D& A, const TPoint2D& B)
{
    return A.X != B.X || A.Y != B.Y;
}

// Adds the entity to the drawing of the view with one record of new objects.
TObject2D& AddWithUndo(TQV_00CADProg& CADPrg, std::unique_ptr<TObject2D> Entity)
{
    // If there is no view or no drawing it throws, and the entity, already moved into the
    // parameter, is destroyed with it.
    TQVScene* view = CADPrg.ViewPort();
    if (!view || !view->Drawing)
        throw ECADCoreException("The drawing task has no drawing to add to");
    // The lock is held across both adding the object and pushing its record.
    TEventsLock lock(CADPrg);
    // -1 asks the drawing for a new ID rather than the entity's own.
    TObject2D* added = view->Drawing->AddObject(-1, std::move(Entity));
    // Without an undo stack the object is still added, but nothing can undo it.
    if (UndoRedo)
        TUndoRecord(TUndoKind::NewObjects).Added(*added).Push(*UndoRedo);
    return *added;
}

} // namespace

// Decides whether a finished entity is worth adding. Points and objects that are not primitives
// always pass, and primitives with fewer than two points never do. For example, a frame from (0,0)
// to (5,0) has no height and fails, and a line from (1,1) to (1,1) fails.
bool HasShape(TObject2D& Obj)
{
    // A point entity counts as shaped whatever its points hold.
    if (dynamic_cast<TPunto2D*>(&Obj))
        return true;
    auto* prim = dynamic_cast<TPrimitive2D*>(&Obj);
    // Anything that is not a primitive is taken as it is, without checks.
    if (!prim)
        return true;
    const TPointsSet2D& pts = prim->Points();
    // For example, an unsized primitive finished after a single click.
    if (pts.Count() < 2)
        return false;
    const TPoint2D a = pts.Get(0), b = pts.Get(1);
    // Frames and ellipses span a box between their two corners.
    if (dynamic_cast<TFrame2D*>(&Obj) || dynamic_cast<TEllipse2D*>(&Obj) ||
        dynamic_cast<TEllipseOpen2D*>(&Obj))
        return a.X != b.X && a.Y != b.Y;
    // Circles and arcs need a radius, lines a length; polylines and splines two distinct vertices.
    if (dynamic_cast<TLine2D*>(&Obj) || dynamic_cast<TCerchio2D*>(&Obj) || dynamic_cast<TArco2D*>(&Obj))
        return Distinct(a, b);
    // Each later vertex is compared with vertex 0 only. (0,0),(0,0),(3,0) passes at i = 2, while a
    // set whose every vertex equals the first fails.
    for (int i = 1; i < pts.Count(); ++i)
        if (Distinct(pts.Get(0), pts.Get(i)))
            return true;
    return false;
}

// ---- the parameters ----

TQV_40EntityParam::TQV_40EntityParam(TCADStateClass AfterState, std::unique_ptr<TObject2D> Entity)
    : TQV_00CommonParam(AfterState), Entity(std::move(Entity))
{
}

TQV_40EntityParam::~TQV_40EntityParam() = default;

// CurrentPoint is the index of the point the next click fixes. OrtoAllowed lets PointFollowing
// constrain that point against the one before it.
TQV_40DrawUnSizedPrimitiveParam::TQV_40DrawUnSizedPrimitiveParam(TCADStateClass AfterState,
                                                                 std::unique_ptr<TPrimitive2D> Primitive,
                                                                 uint16_t CurrentPoint, bool OrtoAllowed)
    : TQV_40EntityParam(AfterState, std::move(Primitive)), CurrentPoint(CurrentPoint),
      OrtoAllowed(OrtoAllowed)
{
}

// The entity was built from a TPrimitive2D, so the downcast holds as long as Entity still owns it.
// After Complete moves the entity out, this must not be called.
TPrimitive2D& TQV_40DrawUnSizedPrimitiveParam::Primitive() const
{
    return static_cast<TPrimitive2D&>(*Entity);
}

// The base initializer runs first, so the inherited Primitive() already has its entity.
// PointsCount fixes the number of clicks: a primitive built with two points takes two.
TQV_40DrawSizedPrimitiveParam::TQV_40DrawSizedPrimitiveParam(TCADStateClass AfterState,
                                                             std::unique_ptr<TPrimitive2D> Primitive,
                                                             uint16_t CurrentPoint, bool OrtoAllowed)
    : TQV_40DrawUnSizedPrimitiveParam(AfterState, std::move(Primitive), CurrentPoint, OrtoAllowed),
      PointsCount(static_cast<uint16_t>(TQV_40DrawUnSizedPrimitiveParam::Primitive().Points().Count()))
{
}

// Same as the sized parameter, but the entity is an open ellipse, and the angled task keeps its
// click counter in CurrentPoint.
TQV_40DrawEOPrimitiveParam::TQV_40DrawEOPrimitiveParam(TCADStateClass AfterState,
                                                       std::unique_ptr<TEllipseOpen2D> Primitive)
    : TQV_40EntityParam(AfterState, std::move(Primitive))
{
}

TEllipseOpen2D& TQV_40DrawEOPrimitiveParam::Primitive() const
{
    return static_cast<TEllipseOpen2D&>(*Entity);
}

// IsArc false makes Shape give the curve start and end angles of 0 instead of the angles through
// the three points.
TQV_40DrawArcoPrimitiveParam::TQV_40DrawArcoPrimitiveParam(TCADStateClass AfterState,
                                                           std::unique_ptr<TArco2D> Arc, bool IsArc)
    : TQV_40EntityParam(AfterState, std::move(Arc)), IsArc(IsArc)
{
}

TArco2D& TQV_40DrawArcoPrimitiveParam::Primitive() const
{
    return static_cast<TArco2D&>(*Entity);
}

// ---- what the tasks share ----

TDrawTask::TDrawTask(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    // Every draw task starts with the program's last snapped point reset, but only when the
    // program is a TQV_00Prog.
    if (TQV_00Prog* prog = Prog())
        prog->LastSnappedPoint = {1e8, 1e8, 1};
}

// Returns null when the program is not a TQV_00Prog. Every caller checks for this, so snapping
// memory and ortho are then skipped.
TQV_00Prog* TDrawTask::Prog() const
{
    return dynamic_cast<TQV_00Prog*>(&CADPrg);
}

// With an entity, the snapped world point is turned into the entity's object coordinates, because
// the points written into its point set are in that space. Without one, the world point comes back
// unchanged.
TPoint2D TDrawTask::SnappedPoint() const
{
    const TPoint2D p = SnappedCursor(CADPrg);
    return Entity() ? Entity()->WorldToObject(p) : p;
}

// Called after each accepted click, so the program remembers where the last click snapped.
void TDrawTask::AfterClick()
{
    if (TQV_00Prog* prog = Prog())
        prog->GetSnappedPoint(prog->LastSnappedPoint);
}

// Picked is the count of points fixed so far, after the increment.
void TDrawTask::PromptPicked(uint16_t Picked)
{
    SetDescription(StatePrompts[Picked == 1 ? PromptSecond : PromptNext]);
}

// Adjusts P in place relative to Ref. Without a TQV_00Prog, P is left as it is.
void TDrawTask::Ortho(const TPoint2D& Ref, TPoint2D& P) const
{
    if (TQV_00Prog* prog = Prog())
        prog->ApplyOrtho(Ref, P);
}

// The constraint needs a fixed point before the current one. With CurrentPoint 2, the cursor is
// constrained against point 1, and at 0 it is never constrained.
TPoint2D TDrawTask::PointFollowing(const TQV_40DrawUnSizedPrimitiveParam& P) const
{
    TPoint2D q = SnappedPoint();
    if (P.OrtoAllowed && P.CurrentPoint > 0)
        Ortho(P.Primitive().Points().Get(P.CurrentPoint - 1), q);
    return q;
}

// Moves the floating point and redraws the preview in one step, so callers never leave the two out
// of step.
void TDrawTask::PlacePoint(TPointsSet2D& Points, uint16_t Index, const TPoint2D& P)
{
    Points.SetPoint(Index, P);
    ShowRubberBand();
}

// Sets the rubber band on each call, so a repaint or a new point restores a preview that something
// else has cleared.
void TDrawTask::ShowRubberBand()
{
    if (TQVScene* view = CADPrg.ViewPort(); view && Entity()) {
        view->ShowControlPoints = true;
        view->SetRubberBandObject(Entity());
    }
}

// Clears the rubber band only when it is this task's entity (or there is no entity), so an object
// another task set stays. The overlay is reset either way.
void TDrawTask::HideRubberBand()
{
    if (TQVScene* view = CADPrg.ViewPort()) {
        if (!Entity() || view->RubberBandObject == Entity())
            view->RubberBandObject = nullptr;
        view->ResetOverlay();
    }
}

// The preview is hidden before the parameter, which holds the entity, is freed.
void TDrawTask::OnStop()
{
    HideRubberBand();
    FreeParam();
}

// Every task handles ueCancel first. True means the event is consumed and Cancel has set
// NextState.
bool TDrawTask::Cancelled(TCADPrgEvent Event, int32_t Key, TCADStateClass& NextState)
{
    if (!UserCode(Event, Key, ueCancel))
        return false;
    HideRubberBand();
    Cancel(NextState);
    return true;
}

// Has two outcomes, and both return true. If the parameter names an AfterState, the entity stays
// in the parameter for that state, with nothing added and no undo record. Otherwise a shaped
// entity is added with one record, a shapeless one is dropped, and the task ends.
bool TDrawTask::Complete(TCADStateClass& NextState)
{
    if (Param && Param->AfterState) {
        HideRubberBand();
        NextState = Param->AfterState;
        return true;
    }
    HideRubberBand();
    if (Entity() && HasShape(*Entity()))
        AddWithUndo(CADPrg, std::move(EntityParam()->Entity));
    // Ends the task even when the entity was added.
    Cancel(NextState);
    return true;
}

// ---- sized primitives ----

TQV_40DrawSizedPrimitive::TQV_40DrawSizedPrimitive(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                                   TCADStateClass& NextState)
    : TDrawTask(CADPrg, StateParam, NextState)
{
    // A count of zero would let the first click complete a primitive with no point set, so it is
    // rejected here.
    auto* p = dynamic_cast<TQV_40DrawSizedPrimitiveParam*>(Param);
    if (!p || !p->Entity || p->PointsCount == 0)
        throw ECADCoreException("TQV2D_DrawSizedPrimitiveParam: Invalid param");
    SetDescription(StatePrompts[PromptPoints]);
}

bool TQV_40DrawSizedPrimitive::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState,
                                       int32_t Key, TCADStateClass& NextState)
{
    if (Cancelled(Event, Key, NextState))
        return true;
    if (!Param)
        return false;
    if (UserCode(Event, Key, ueDone))
        return Complete(NextState);
    TQV_40DrawSizedPrimitiveParam& p = P();
    TPointsSet2D& pts = p.Primitive().Points();
    // A point entity follows the cursor even before the first click, since its only point is the
    // one being placed.
    const bool isPoint = dynamic_cast<TPunto2D*>(&p.Primitive()) != nullptr;
    const auto constrained = [&] { return PointFollowing(p); };
    switch (Event) {
    case ceMouseMove:
        // Other primitives have no anchored point before the first click, so they show no preview.
        if (p.CurrentPoint > 0 || isPoint)
            PlacePoint(pts, p.CurrentPoint, constrained());
        return false;
    case ceMouseDown: {
        if (MouseButton != cmbLeft)
            return false;
        const TPoint2D q = constrained();
        // The first click puts every point at q, so the preview starts collapsed and each later
        // click fixes one more. For a two-point line: click 1 sets points 0 and 1, moving drags
        // point 1, and click 2 fixes it, making CurrentPoint 2, which completes.
        if (p.CurrentPoint == 0)
            for (uint16_t i = 0; i < p.PointsCount; ++i)
                pts.SetPoint(i, q);
        else
            pts.SetPoint(p.CurrentPoint, q);
        AfterClick();
        ++p.CurrentPoint;
        if (p.CurrentPoint >= p.PointsCount)
            return Complete(NextState);
        PromptPicked(p.CurrentPoint);
        // Until the mouse moves, the next point sits on the click itself.
        PlacePoint(pts, p.CurrentPoint, q);
        return false;
    }
    // After the first click, a repaint brings back a preview that the repaint erased.
    case cePaint:
        if (p.CurrentPoint > 0)
            ShowRubberBand();
        return false;
    default:
        return false;
    }
}

// ---- unsized primitives ----

TQV_40DrawUnSizedPrimitive::TQV_40DrawUnSizedPrimitive(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                                       TCADStateClass& NextState)
    : TDrawTask(CADPrg, StateParam, NextState)
{
    // The sized parameter derives from the unsized one, so the first cast alone would also accept
    // it, and it is rejected explicitly.
    auto* p = dynamic_cast<TQV_40DrawUnSizedPrimitiveParam*>(Param);
    if (!p || !p->Entity || dynamic_cast<TQV_40DrawSizedPrimitiveParam*>(Param))
        throw ECADCoreException("TQV2D_DrawUnSizedPrimitive: Invalid param");
    SetDescription(StatePrompts[PromptPoints]);
    // Any points the primitive came with are discarded, so the vertex count grows only with
    // clicks.
    p->Primitive().Points().Clear();
    p->CurrentPoint = 0;
}

bool TQV_40DrawUnSizedPrimitive::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState,
                                         int32_t Key, TCADStateClass& NextState)
{
    if (Cancelled(Event, Key, NextState))
        return true;
    if (!Param)
        return false;
    TQV_40DrawUnSizedPrimitiveParam& p = P();
    TPointsSet2D& pts = p.Primitive().Points();
    const auto constrained = [&] { return PointFollowing(p); };
    switch (Event) {
    case ceMouseMove:
        if (p.CurrentPoint > 0)
            PlacePoint(pts, p.CurrentPoint, constrained());
        return false;
    case ceMouseDown: {
        if (MouseButton != cmbLeft)
            return false;
        const TPoint2D q = constrained();
        // Only the first click appends. Later clicks overwrite the floating point at CurrentPoint,
        // which then becomes fixed.
        if (p.CurrentPoint == 0)
            pts.Add(q);
        else
            pts.SetPoint(p.CurrentPoint, q);
        AfterClick();
        // A second click on the same spot adds no vertex.
        if (p.CurrentPoint == 0 || !IsSamePoint2D(q, pts.Get(p.CurrentPoint - 1)))
            ++p.CurrentPoint;
        PromptPicked(p.CurrentPoint);
        PlacePoint(pts, p.CurrentPoint, q);
        return false;
    }
    case cePaint:
        if (p.CurrentPoint > 0)
            ShowRubberBand();
        return false;
    case ceUserDefined:
        switch (Key) {
        case ueDone:
            // When an AfterState is set, the points pass on untouched. The Count check makes sure
            // a floating point exists at CurrentPoint before it is compared.
            if (!p.AfterState && p.CurrentPoint > 0 && pts.Count() > p.CurrentPoint &&
                IsSamePoint2D(pts.Get(p.CurrentPoint), pts.Get(p.CurrentPoint - 1)))
                // The floating point still on the last click would be a segment of no length.
                pts.Delete(p.CurrentPoint);
            // A spline takes its precision from the low 16 bits of MaxCurveSeg.
            if (auto* spline = dynamic_cast<TBSpline2D*>(&p.Primitive()))
                spline->SetPrecision(static_cast<uint16_t>(MaxCurveSeg() & 0xFFFF));
            return Complete(NextState);
        case ueClosePolygon:
            // Closing needs at least three fixed vertices. With two, the event is ignored and
            // drawing goes on.
            if (!p.AfterState && p.CurrentPoint <= 2)
                return false;
            // The floating point becomes a copy of the first vertex, which closes the outline.
            if (!p.AfterState)
                pts.SetPoint(p.CurrentPoint, pts.Get(0));
            return Complete(NextState);
        case ueRemoveLastPoint:
            // With CurrentPoint 3 (points 0 to 2 fixed, 3 floating), point 3 is deleted and the
            // counter drops to 2, so point 2 floats and follows the mouse. A single fixed vertex
            // is never removed.
            if (p.CurrentPoint > 1) {
                pts.Delete(p.CurrentPoint);
                --p.CurrentPoint;
                ShowRubberBand();
            }
            return false;
        default:
            return false;
        }
    default:
        return false;
    }
}

// ---- angled curves ----

TQV_40DrawAngledPrimitive::TQV_40DrawAngledPrimitive(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                                     TCADStateClass& NextState, uint16_t& CurrentPoint,
                                                     size_t FirstPrompt)
    : TDrawTask(CADPrg, StateParam, NextState), CurrentPoint(&CurrentPoint)
{
    // CurrentPoint points into the parameter, so the click count lives with the parameter, not
    // with this state.
    SetDescription(StatePrompts[FirstPrompt]);
}

bool TQV_40DrawAngledPrimitive::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState,
                                        int32_t Key, TCADStateClass& NextState)
{
    if (Cancelled(Event, Key, NextState))
        return true;
    if (!Param)
        return false;
    if (UserCode(Event, Key, ueDone))
        return Complete(NextState);
    // The derived constructors check the entity's type before this runs.
    auto& curve = static_cast<TAngledCurve2D&>(*Entity());
    TPointsSet2D& pts = curve.Points();
    uint16_t& cp = *CurrentPoint;
    switch (Event) {
    case ceMouseMove:
        if (cp > 0)
            PlacePoint(pts, cp, SnappedPoint());
        return false;
    case ceMouseDown: {
        if (MouseButton != cmbLeft)
            return false;
        const TPoint2D q = SnappedPoint();
        // Four clicks in all: points 0 and 1 shape the curve, and points 2 and 3 give its two
        // angles.
        pts.SetPoint(cp, q);
        AfterClick();
        ++cp;
        if (cp >= 4)
            return Complete(NextState);
        // From the third click on, the clicks are angles, so the curve starts at 0 to 0 before
        // they are placed.
        if (cp == 2) {
            // Both angle points come onto the curve at angle 0.
            curve.SetStartAngle(0);
            curve.SetEndAngle(0);
            SetDescription(StatePrompts[PromptAngles]);
        } else {
            PromptPicked(cp);
        }
        PlacePoint(pts, cp, q);
        return false;
    }
    case cePaint:
        if (cp > 0)
            ShowRubberBand();
        return false;
    default:
        return false;
    }
}

namespace {

// The parameter's point counter, once the parameter is of the task's class with its curve.
template <class TParam, class TCurve>
uint16_t& CurrentPointOf(TQV_00CADPrgParam* Param, const char* InvalidParam)
{
    // This runs inside the base initializer's arguments, so a wrong parameter throws before
    // TDrawTask's constructor resets the snapped point.
    auto* p = dynamic_cast<TParam*>(Param);
    if (!p || !dynamic_cast<TCurve*>(p->Entity.get()))
        throw ECADCoreException(InvalidParam);
    return p->CurrentPoint;
}

} // namespace

// The open ellipse starts by asking for a corner.
TQV_40DrawEOPrimitive::TQV_40DrawEOPrimitive(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                             TCADStateClass& NextState)
    : TQV_40DrawAngledPrimitive(CADPrg, StateParam, NextState,
                                CurrentPointOf<TQV_40DrawEOPrimitiveParam, TEllipseOpen2D>(
                                    StateParam, "TQV_40DEOPP: Invalid param"),
                                PromptCorner)
{
}

// The arc starts by asking for its centre.
TQV_40DrawArcoPrimitive::TQV_40DrawArcoPrimitive(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                                 TCADStateClass& NextState)
    : TQV_40DrawAngledPrimitive(CADPrg, StateParam, NextState,
                                CurrentPointOf<TQV_40DrawArcoPrimitiveParam, TArco2D>(
                                    StateParam, "TQV2D_DrawArcoPrimitive: Invalid param"),
                                PromptCentre)
{
}

// ---- three-point arcs ----

TQV_40DrawArco3Pt::TQV_40DrawArco3Pt(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                     TCADStateClass& NextState)
    : TDrawTask(CADPrg, StateParam, NextState)
{
    auto* p = dynamic_cast<TQV_40DrawArcoPrimitiveParam*>(Param);
    if (!p || !dynamic_cast<TArco2D*>(p->Entity.get()))
        throw ECADCoreException("TQV_40DrawArco3Pt: Invalid param");
    SetDescription(StatePrompts[PromptPoints]);
}

// Returns false for collinear points or when no centre can be found, and leaves the arc as it was.
// Otherwise it sets the centre into Centre and the radius. A full circle gets the angles 0 and 0.
bool TQV_40DrawArco3Pt::Shape(const TPoint2D& A, const TPoint2D& B, const TPoint2D& C)
{
    TArco2D& arc = P().Primitive();
    if (IsCollinear({A.X, A.Y}, {B.X, B.Y}, {C.X, C.Y}) || !Arc3PtSetCenter(arc, A, B, C, Centre))
        return false;
    Arc3PtSetRadius(arc, A, B, C);
    if (P().IsArc) {
        Arc3PtSetAngles(arc, A, B, C, Centre);
    } else {
        arc.SetStartAngle(0);
        arc.SetEndAngle(0);
    }
    return true;
}

bool TQV_40DrawArco3Pt::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState, int32_t Key,
                                TCADStateClass& NextState)
{
    if (Cancelled(Event, Key, NextState))
        return true;
    if (!Param)
        return false;
    // The counter is kept in the parameter. Points holds the clicks, and cp is 0 to 2 when a click
    // is stored.
    uint16_t& cp = P().CurrentPoint;
    switch (Event) {
    case ceMouseDown: {
        if (MouseButton != cmbLeft)
            return false;
        const TPoint2D v = SnappedPoint();
        AfterClick();
        Points[cp] = v;
        ++cp;
        if (cp < 3) {
            PromptPicked(cp);
            return false;
        }
        // Only the third click decides whether the three points shape an arc.
        Shaped = Shape(Points[0], Points[1], Points[2]);
        // When they do not, a warning is shown, nothing is added, and the task ends.
        if (!Shaped) {
            HideRubberBand();
            {
                TEventsLock lock(CADPrg);
                CADPrg.Refuse({{"469"}, TMsgIcon::Warning});
            }
            Cancel(NextState);
            return true;
        }
        return Complete(NextState);
    }
    case ceMouseMove: {
        // Two points and the cursor define the preview, and the cursor on the line of the first
        // two leaves it as it was. After the first click the preview spans the first point and
        // the cursor: a third point a quarter turn round the middle of the two puts them on a
        // diameter.
        if (cp == 0)
            return false;
        // With Points[0] = (0,0) and the cursor at (4,0): m = (2,0) and quarter = (2,2). The
        // circle through the three points has centre (2,0) and radius 2.
        const TPoint2D v = SnappedPoint();
        if (cp == 1) {
            const TPoint2D m{(Points[0].X + v.X) / 2, (Points[0].Y + v.Y) / 2, 1};
            const TPoint2D quarter{m.X - (v.Y - m.Y), m.Y + (v.X - m.X), 1};
            // If the cursor is on the first point, Shape fails and the last preview stays.
            if (Shape(Points[0], quarter, v)) {
                Previewed = true;
                ShowRubberBand();
            }
        } else if (cp == 2 && Shape(Points[0], Points[1], v)) {
            // Setting Shaped here lets Done finish the arc through the cursor's last position
            // without a third click.
            Shaped = true;
            ShowRubberBand();
        }
        return false;
    }
    case cePaint:
        if (Shaped || Previewed)
            ShowRubberBand();
        return false;
    case ceUserDefined:
        // Only an arc that has been shaped can be finished. A two-point preview alone cancels the
        // task.
        if (Key != ueDone)
            return false;
        if (Shaped)
            return Complete(NextState);
        HideRubberBand();
        Cancel(NextState);
        return true;
    default:
        return false;
    }
}

// ---- placing a finished object ----

TQV_40PositionObject::TQV_40PositionObject(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                           TCADStateClass& NextState)
    : TQV_40PositionObject(CADPrg, StateParam, NextState, "TQV_40PositionObject: Invalid param")
{
}

// Each derived task passes its own message for a wrong parameter.
TQV_40PositionObject::TQV_40PositionObject(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                           TCADStateClass& NextState, const char* InvalidParam)
    : TDrawTask(CADPrg, StateParam, NextState)
{
    auto* p = dynamic_cast<TQV_40PositionObjectParam*>(Param);
    if (!p || !p->Entity)
        throw ECADCoreException(InvalidParam);
    SetDescription(StatePrompts[PromptPlace]);
}

// The point that is moved onto the cursor. For lines, circles and arcs it is their first point in
// world coordinates. For a container it is the box corner less the base point: a box from (10,10)
// with base point (2,3) gives (8,7). For anything else it is the box corner.
TPoint2D TQV_40PositionObject::Reference() const
{
    TObject2D& obj = *Entity();
    TPoint2D r{obj.Box.First.X, obj.Box.First.Y, 1};
    auto* prim = dynamic_cast<TPrimitive2D*>(&obj);
    if (prim && prim->Points().Count() > 0 &&
        (dynamic_cast<TLine2D*>(&obj) || dynamic_cast<TCerchio2D*>(&obj) || dynamic_cast<TArco2D*>(&obj)))
        r = obj.GetModelTransform().TransformPoint2D(prim->Points().Get(0));
    else if (auto* c = dynamic_cast<TContainer2D*>(&obj))
        r = {r.X - c->BasePoint.X, r.Y - c->BasePoint.Y, 1};
    return r;
}

void TQV_40PositionObject::Follow()
{
    // Runs on every mouse move and on the placing click, so the object tracks the snapped cursor
    // through Reference.
    Entity()->MoveBy(SnappedCursor(CADPrg), Reference());
}

bool TQV_40PositionObject::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState, int32_t Key,
                                   TCADStateClass& NextState)
{
    if (Cancelled(Event, Key, NextState))
        return true;
    if (!Param)
        return false;
    switch (Event) {
    case ceMouseMove:
        Follow();
        ShowRubberBand();
        return false;
    case ceMouseDown:
        if (MouseButton != cmbLeft)
            return false;
        // When handing over to an AfterState, the object stays where the last move put it.
        // Otherwise it moves once more, onto the click's snapped point.
        if (!Param->AfterState)
            Follow();
        AfterClick();
        return Complete(NextState);
    case cePaint:
        // The preview is restored only once the entity carries a transform.
        if (Entity()->HasTransform())
            ShowRubberBand();
        return false;
    default:
        return false;
    }
}

// ---- placing a container for an input panel ----

TQV_40PosizionaContainer::TQV_40PosizionaContainer(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                                   TCADStateClass& NextState)
    : TQV_40PositionObject(CADPrg, StateParam, NextState, "TQV_40PosizionaContainer: Invalid param")
{
    // The panel's fields are the derived parameter's: the base one has none to read.
    if (!dynamic_cast<TQV_40PositionContainerParam*>(Param))
        throw ECADCoreException("TQV_40PosizionaContainer: Invalid param");
}

// Only a left click that ends placement is handled here. Every other event, and a click with an
// AfterState, goes to the base class.
bool TQV_40PosizionaContainer::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState Shift,
                                       int32_t Key, TCADStateClass& NextState)
{
    if (Event != ceMouseDown || MouseButton != cmbLeft || !Param || Param->AfterState)
        return TQV_40PositionObject::OnEvent(Event, MouseButton, Shift, Key, NextState);
    Follow();
    AfterClick();
    // The position reported to the panel is the reference point after the last Follow.
    const TPoint2D placed = Reference();
    auto& p = static_cast<TQV_40PositionContainerParam&>(*Param);
    // The callbacks are moved into locals before Cancel, so they are called from these copies
    // whatever Cancel does to the parameter.
    const std::function<void(double, double)> show = std::move(p.ShowPosition);
    const std::function<void()> apply = std::move(p.Apply);
    // The preview goes before the panel builds the real object.
    HideRubberBand();
    Cancel(NextState);
    TEventsLock lock(CADPrg);
    // Either callback may be empty and is then skipped. The position is shown before the panel
    // applies its object.
    if (show)
        show(placed.X, placed.Y);
    if (apply)
        apply();
    return true;
}

// ---- exploding a placed container ----

TQV_40ExplodeContainer::TQV_40ExplodeContainer(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                               TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    // The parameter must hold a container, and a Target, if set, must be that same container.
    auto* p = dynamic_cast<TQV_40EntityParam*>(Param);
    auto* container = p ? dynamic_cast<TContainer2D*>(p->Entity.get()) : nullptr;
    if (!container || (p->Target && p->Target != container))
        throw ECADCoreException("TQV_40ExplodeContainer: Invalid param");
    TQVScene* view = CADPrg.ViewPort();
    if (!view || !view->Drawing)
        throw ECADCoreException("TQV_40ExplodeContainer: no drawing");
    // The container goes with this state whatever happens; its children leave it one by one.
    std::unique_ptr<TObject2D> owned = std::move(p->Entity);
    // Target is cleared together with the entity, so the parameter keeps no pointer to the
    // container being destroyed.
    p->Target = nullptr;
    // The container's transform is read once, before any child leaves it.
    const TMatrix4 m = container->GetModelTransform();
    std::vector<TGraphicObject*> added;
    {
        TEventsLock lock(CADPrg);
        // The loop relies on RemoveCurrent leaving the next child current, and it ends when the
        // container is empty.
        TExclusiveGraphicObjIterator it = container->Objects.GetExclusiveIterator();
        it.First();
        while (it.Current()) {
            std::unique_ptr<TGraphicObject> child = it.RemoveCurrent();
            // Children that are not 2D objects are added with no transform applied.
            if (auto* child2D = dynamic_cast<TObject2D*>(child.get())) {
                // Where the container shows it: its own placement, then the container's.
                child2D->SetModelTransform(m);
                child2D->ApplyTransform();
            }
            // A new ID: the child's own may be taken in the drawing already.
            added.push_back(view->Drawing->AddObject(-1, std::move(child)));
        }
    }
    // All the children share one undo record. An empty container adds nothing and pushes no
    // record.
    if (!added.empty() && UndoRedo) {
        TUndoRecord record(TUndoKind::NewObjects);
        for (TGraphicObject* o : added)
            record.Added(*o);
        record.Push(*UndoRedo);
    }
    // The view is repainted before the state ends, since the children were added outside any task
    // preview.
    CADPrg.RepaintAfterOperation();
    // The operation ends here, so the host hears of its end.
    Cancel(NextState);
}

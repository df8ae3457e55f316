/*
 * The 2D interaction program turns the cursor into the point that tasks receive, first snapping it
 * to the grid and then, through SnapFilter, to a feature of the object under the cursor.
 * ObjectSnapFilter picks an object within SnapAperture, chooses a point from SnapMode and the
 * object's class, sets the viewer cursor, and stores LastSnappedPoint, which GetSnappedPoint
 * passes to the next filter call. The mouse handlers update CursorPoint, call the optional filters
 * and the view's handler, and then defer to the base program. The constructor installs the default
 * snap filter and the suspension hook, and the destructor clears the global CADProgram.
 */
#include "QVPrg2D.h"

#include "DocumentContext.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVGeometry.h"
#include "QVScene.h"
#include "QVServices.h"
#include "QVVariabili.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// One grid coordinate: the quotient kept in single precision and rounded halves to even, as
// the grid has always snapped; a coordinate too far out for the grid stays as it is.
double SnapToStep(double V, double Step)
{
    // For V = 25 and Step = 10 the quotient is 2.5, which rounds to 2, giving 20. For V = 35 it is
    // 3.5, which rounds to 4, giving 40.
    const auto q = static_cast<float>(V / Step);
    // A quotient that overflows float becomes infinite, and the coordinate is then returned
    // unsnapped.
    if (!std::isfinite(q))
        return V;
    return static_cast<double>(std::nearbyint(q)) * Step;
}

// Distances are compared as stored, in single precision.
float SingleDistance(const TPoint2D& A, const TPoint2D& B)
{
    return static_cast<float>(Distance2D(A, B));
}

struct TSnapCandidate {
    TPoint2D Point;
    int32_t Cursor;
};

// The first candidate strictly nearer than every earlier one, from 9999999.1234 on; the first
// when none is nearer than that.
const TSnapCandidate& Nearest(const TPoint2D& Pt, std::initializer_list<TSnapCandidate> Candidates)
{
    const TSnapCandidate* best = Candidates.begin();
    // Because the comparison is strict, ties keep the earlier candidate, so the list order
    // decides. For a line in auto mode, an end listed before the midpoint wins a tie.
    float bestDist = 9999999.1234f;
    for (const TSnapCandidate& c : Candidates) {
        const float d = SingleDistance(Pt, c.Point);
        if (d < bestDist) {
            bestDist = d;
            best = &c;
        }
    }
    return *best;
}

TPoint2D ControlPoint(const TPrimitive2D& Obj, int Index)
{
    // The stored points are in model coordinates; passing them through the model transform gives
    // the world points the snap returns.
    return Obj.GetModelTransform().TransformPoint2D(Obj.Points().Get(Index));
}

} // namespace

TQV_00Prog::TQV_00Prog()
{
    XSnap = 10.0;
    YSnap = 10.0;
    // By default the snap filter is the object snap. It is a field, so it can be replaced.
    SnapFilter = [](TQV_00Prog& Sender, TQV_00State* State, const TPoint2D& LastPt, TPoint2D& Pt) {
        Sender.ObjectSnapFilter(State, LastPt, Pt);
    };
    // Frames leave their box figures off the live panel while a zoom or pan runs inside a task.
    if (TDocumentContext& context = DocumentContext(); !context.InteractionSuspended)
        context.InteractionSuspended = [] { return CADProgram && CADProgram->IsSuspended; };
}

TQV_00Prog::~TQV_00Prog()
{
    // Shutdown runs before the global pointer is cleared.
    Shutdown();
    if (CADProgram == this)
        CADProgram = nullptr;
}

void TQV_00Prog::SetCursorPoint(const TPoint2D& Pt)
{
    CursorPoint = CartesianPoint2D(Pt);
}

void TQV_00Prog::GetSnappedPoint(TPoint2D& Pt)
{
    // The grid acts on the raw cursor point, and an axis whose step is 0 is left as it is.
    Pt = CursorPoint;
    if (Snap2Grid) {
        if (XSnap != 0)
            Pt.X = SnapToStep(Pt.X, XSnap);
        if (YSnap != 0)
            Pt.Y = SnapToStep(Pt.Y, YSnap);
    }
    Pt.W = 1;
    // The filter runs only when a mode is set, UsaSnap is on and a filter exists. It receives the
    // previous snapped point.
    if (SnapMode != smNone && UsaSnap && SnapFilter)
        SnapFilter(*this, CurrentState(), LastSnappedPoint, Pt);
}

void TQV_00Prog::ApplyOrtho(const TPoint2D& Ref, TPoint2D& P) const
{
    if (UseOrto)
        OrthoPoint(Ref, P);
}

void TQV_00Prog::ObjectSnapFilter(TQV_00State*, const TPoint2D&, TPoint2D& Pt)
{
    int32_t code = HitMiss;
    // Without a viewport nothing is picked, so the cursor becomes the cross and the grid-snapped
    // point stands.
    TObject2D* o = ViewPort() ? ViewPort()->PickObject(Pt, SnapAperture, false, code) : nullptr;
    if (!o) {
        SetViewerCursor(crCroce);
        return;
    }
    // A mode that has nothing to give for the class keeps the point and the cursor.
    const auto take = [&](const TSnapCandidate& c) {
        Pt = c.Point;
        SetViewerCursor(c.Cursor);
    };
    // A code of 0 or more is what the polyline and curve branches read as a point index. Here such
    // a code, or an outline hit, means the cursor is on the object.
    const bool onIt = code == HitOutline || code >= 0;
    const auto refuse = [&] { SetViewerCursor(crCroce); };
    if (auto* point = dynamic_cast<TPunto2D*>(o)) {
        if (!onIt)
            refuse();
        else if (SnapMode == smPoint || SnapMode == smAuto)
            take({ControlPoint(*point, 0), crCropt});
    } else if (auto* line = dynamic_cast<TLine2D*>(o)) {
        if (!onIt) {
            refuse();
        } else {
            // In end-point mode the distances are compared in single precision with a strict test,
            // so a tie goes to p2.
            const TPoint2D p1 = ControlPoint(*line, 0), p2 = ControlPoint(*line, 1);
            const TPoint2D m{(p1.X + p2.X) * 0.5, (p1.Y + p2.Y) * 0.5, 1};
            if (SnapMode == smEndPoint)
                take({SingleDistance(Pt, p1) < SingleDistance(Pt, p2) ? p1 : p2, crCropf});
            else if (SnapMode == smMidPoint)
                take({m, crCromp});
            else if (SnapMode == smAuto)
                take(Nearest(Pt, {{p1, crCropf}, {p2, crCropf}, {m, crCromp}}));
        }
    } else if (auto* polyline = dynamic_cast<TPolyline2D*>(o)) {
        // Only a vertex snaps; a segment gives nothing.
        if (code < 0 || code >= polyline->Points().Count())
            refuse();
        else if (SnapMode == smEndPoint || SnapMode == smAuto)
            take({ControlPoint(*polyline, code), crCropf});
    } else if (auto* circle = dynamic_cast<TCerchio2D*>(o)) {
        if (!onIt) {
            refuse();
        } else {
            const TPoint2D c = ControlPoint(*circle, 0);
            // The radius is the distance from the centre to the second control point, rounded to
            // float.
            const auto r = static_cast<double>(SingleDistance(c, ControlPoint(*circle, 1)));
            // The rightmost point, where the outline starts, and the leftmost, its middle.
            const TPoint2D a{c.X + r, c.Y, c.W}, b{c.X - r, c.Y, c.W};
            if (SnapMode == smEndPoint)
                take({a, crCropf});
            else if (SnapMode == smMidPoint)
                take({b, crCromp});
            else if (SnapMode == smCenter)
                take({c, crCroct});
            else if (SnapMode == smAuto)
                take(Nearest(Pt, {{c, crCroct}, {a, crCropf}, {b, crCromp}}));
        }
    } else if (auto* arc = dynamic_cast<TArco2D*>(o)) {
        // An arc is caught also when the cursor is only inside its box.
        if (!(onIt || code == HitInsideBox)) {
            refuse();
        } else {
            TArcInfo2D info;
            arc->GetArcInfo2D(info);
            if (SnapMode == smEndPoint)
                take({SingleDistance(Pt, info.StartPt) < SingleDistance(Pt, info.EndPt) ? info.StartPt
                                                                                        : info.EndPt,
                      crCropf});
            else if (SnapMode == smMidPoint)
                take({arc->PointAtParam(0.5), crCromp});
            else if (SnapMode == smCenter)
                take({info.Center, crCroct});
            else if (SnapMode == smAuto)
                take(Nearest(Pt, {{info.Center, crCroct},
                                  {info.StartPt, crCropf},
                                  {info.EndPt, crCropf},
                                  {arc->PointAtParam(0.5), crCromp}}));
        }
    } else if (auto* curve = dynamic_cast<TCurve2D*>(o)) {
        if (code < 0 || code >= curve->Points().Count())
            refuse();
        else if (SnapMode == smEndPoint || SnapMode == smAuto)
            take({ControlPoint(*curve, code), crCropf});
    } else {
        // Any other class is refused and the point is kept.
        refuse();
    }
    // W is reset and LastSnappedPoint is stored even when the mode left the point unchanged, so
    // the next call's LastPt is this result.
    Pt.W = 1;
    LastSnappedPoint = Pt;
}

bool TQV_00Prog::ViewPortMouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    if (TQVScene* view = ViewPort()) {
        const TPoint3D w = view->ScreenToWorld(X, Y);
        // CursorPoint is set before the filters and the base call, so they all see the point of
        // this move.
        CursorPoint = TPoint2D{w.X, w.Y, 1};
        if (view->OnMouseMove2D) {
            TViewerMouseEvent e;
            e.Shift = Shift & ssShift;
            e.Ctrl = Shift & ssCtrl;
            e.Alt = Shift & ssAlt;
            e.LeftDown = Shift & ssLeft;
            e.RightDown = Shift & ssRight;
            e.MiddleDown = Shift & ssMiddle;
            e.X = X;
            e.Y = Y;
            view->OnMouseMove2D(*view, e, w.X, w.Y);
        }
    }
    if (MouseMoveFilter)
        MouseMoveFilter(*this, CurrentState(), CursorPoint, X, Y);
    return TQV_00CADProg::ViewPortMouseMove(Shift, X, Y);
}

bool TQV_00Prog::ViewPortMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    // The filter receives CursorPoint as the last mouse move left it.
    if (MouseButtonFilter)
        MouseButtonFilter(*this, CurrentState(), Button, CursorPoint, X, Y);
    TQV_00CADProg::ViewPortMouseDown(Button, Shift, X, Y);
    // The placement panel's origin: a left click in the idle state, snapped as configured.
    if (DlgOpenGeo && DlgOpenGeo->PickArmed && Button == mbLeft && !OperationRunning) {
        TPoint2D p;
        GetSnappedPoint(p);
        DlgOpenGeo->PickArmed = false;
        DlgOpenGeo->SetOriginPoint(p);
        DlgOpenGeo->ApplyClick();
    }
    // The press is always reported as handled, whatever the base call answered, unlike in
    // ViewPortMouseUp.
    return true;
}

bool TQV_00Prog::ViewPortMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (MouseButtonFilter)
        MouseButtonFilter(*this, CurrentState(), Button, CursorPoint, X, Y);
    return TQV_00CADProg::ViewPortMouseUp(Button, Shift, X, Y);
}

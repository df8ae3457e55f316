// What points, lines, polylines and polygons put into the view and onto its overlay.
#include "DocumentContext.h"
#include "QVCurves.h"
#include "QVDisplay.h"
#include "QVEntity.h"

namespace {

TPointsView ControlPoints(const TPrimitive2D& prim)
{
    return prim.Points().Points();
}

// The scene points of a primitive: its control points (or those given for them) through its
// combined transform.
TLineStrip* ControlPointStrip(TPrimitive2D& prim, TSceneGroup& group, TPointsView points)
{
    return AddLineStrip(group, points, prim.GetModelTransform(), EntityLineStyle(prim));
}

TLineStrip* ControlPointStrip(TPrimitive2D& prim, TSceneGroup& group)
{
    return ControlPointStrip(prim, group, ControlPoints(prim));
}

// Markers when asked, and the control points as an open line.
void DrawMarkersAndLine(const TPrimitive2D& prim, TCanvas2D& canvas, bool showControlPoints)
{
    const TMatrix4 m = prim.GetModelTransform();
    if (showControlPoints)
        DrawPointMarkers(canvas, ControlPoints(prim), m);
    DrawWorldPolyline(canvas, ControlPoints(prim), m);
}

// A line being drawn or dragged shows its length and angle on the property panel.
void ShowLiveSegment(const TLine2D& line)
{
    TLiveInfoPanel* panel = DocumentContext().LiveInfoPanel;
    if (panel && panel->LiveInfo() && line.Points().Count() >= 2 && !InteractionIsSuspended())
        panel->ShowSegmentInfo(line.Points().Get(0), line.Points().Get(1));
}

// A cross of two 11-pixel lines on the point.
void DrawCross(TCanvas2D& canvas, const TPoint2D& world)
{
    const TPoint s = ViewWorldToScreen(world);
    canvas.Line(s.X - 5, s.Y, s.X + 5, s.Y);
    canvas.Line(s.X, s.Y - 5, s.X, s.Y + 5);
}

}  // namespace

void TPrimitive2D::DrawOverlay(TCanvas2D& canvas, bool)
{
    DrawPointMarkers(canvas, ControlPoints(*this), GetModelTransform());
}

TRect TPrimitive2D::GetScreenRect() const { return ScreenRectOf(ControlPoints(*this), GetModelTransform()); }

TSceneNode* TPunto2D::BuildGLIn(TSceneGroup& group)
{
    if (Points().Count() < 1)
        return nullptr;
    return AddRoundPoint(group, Points().Get(0), GetModelTransform(), LayerSceneColor(*this), 5);
}

TSceneNode* TPunto2D::BuildGLHighlightIn(TSceneGroup& group) { return BuildGLIn(group); }

void TPunto2D::DrawOverlay(TCanvas2D& canvas, bool)
{
    if (Points().Count() >= 1)
        DrawCross(canvas, MapPoint(GetModelTransform(), Points().Get(0)));
}

void TPunto2D::DrawOverlayAt(TCanvas2D& canvas, const TMatrix4& placement)
{
    if (Points().Count() >= 1)
        DrawCross(canvas, MapPoint(placement, Points().Get(0)));
}

TSceneNode* TLine2D::BuildGLIn(TSceneGroup& group) { return ControlPointStrip(*this, group); }

TSceneNode* TLine2D::BuildGLHighlightIn(TSceneGroup& group) { return ControlPointStrip(*this, group); }

void TLine2D::DrawOverlay(TCanvas2D& canvas, bool showControlPoints)
{
    DrawMarkersAndLine(*this, canvas, showControlPoints);
    ShowLiveSegment(*this);
}

void TLine2D::ComputeBox()
{
    TPrimitive2D::ComputeBox();
    // Also when no paint follows: a typed point ends the line before the overlay shows it.
    ShowLiveSegment(*this);
}

void TLine2D::DrawOverlayAt(TCanvas2D& canvas, const TMatrix4& placement)
{
    DrawWorldPolyline(canvas, ControlPoints(*this), placement);
}

TSceneNode* TPolyline2D::BuildGLIn(TSceneGroup& group)
{
    // Straight from the path's points: the set need not hold them for the strip.
    if (KeepsPathOnly()) {
        std::vector<TPoint2D> points;
        MakePathPoints(points);
        return ControlPointStrip(*this, group, points);
    }
    return ControlPointStrip(*this, group);
}

TSceneNode* TPolyline2D::BuildGLHighlightIn(TSceneGroup& group)
{
    return TPolyline2D::BuildGLIn(group);
}

void TPolyline2D::DrawOverlay(TCanvas2D& canvas, bool showControlPoints)
{
    const TLentPoints lent(*this);
    DrawMarkersAndLine(*this, canvas, showControlPoints);
}

void TPolyline2D::DrawOverlayAt(TCanvas2D& canvas, const TMatrix4& placement)
{
    const TLentPoints lent(*this);
    DrawWorldPolyline(canvas, ControlPoints(*this), placement);
}

TRect TPolyline2D::GetScreenRect() const
{
    const TLentPoints lent(*this);
    return TPrimitive2D::GetScreenRect();
}

TSceneNode* TPolygon2D::BuildGLIn(TSceneGroup& group)
{
    return AddFilledPolygon(group, ControlPoints(*this), GetModelTransform(), FillColor(*this, 0.5f));
}

// What curves and texts put into the view and onto its overlay, and the conversions of lines,
// frames and curves into polylines.
#include "QVCurves.h"
#include "QVDisplay.h"
#include "QVScene.h"
#include "QVVectText.h"

namespace {

// The profile's points, or an empty view when the curve gives no profile set; callers hold a
// profile use around it, because a curve that does not keep its profile raises outside one.
TPointsView ProfileOf(TCurve2D& curve)
{
    const TPointsSet2D* profile = curve.GetProfilePoints();
    return profile ? profile->Points() : TPointsView();
}

// A new polyline through the points mapped by M.
std::unique_ptr<TPolyline2D> PolylineThrough(TPointsView points, const TMatrix4& m)
{
    std::vector<TPoint2D> world;
    world.reserve(points.size());
    // Each point goes through M, so the new polyline (ID -1) holds world coordinates and is made
    // without a transform of its own.
    for (const TPoint2D& p : points)
        world.push_back(MapPoint(m, p));
    return std::make_unique<TPolyline2D>(-1, world);
}

std::unique_ptr<TPolyline2D> ProfilePolyline(TCurve2D& curve)
{
    // The use stays open until the polyline is made, so a profile built for it lasts while its
    // points are read and is freed afterwards.
    TProfileUse use(curve);
    return PolylineThrough(ProfileOf(curve), curve.GetModelTransform());
}

}  // namespace

TLineStrip* TCurve2D::BuildProfileGL(TSceneGroup& group, const TLineStyle& style)
{
    TProfileUse use(*this);
    // The strip follows the profile through the model transform, within a use, so curves that do
    // not keep their profile draw too.
    return AddLineStrip(group, ProfileOf(*this), GetModelTransform(), style);
}

// The object's own style; a frame overrides this to draw in its layer's pen.
TSceneNode* TCurve2D::BuildGLIn(TSceneGroup& group) { return BuildProfileGL(group, EntityLineStyle(*this)); }

void TCurve2D::DrawOverlay(TCanvas2D& canvas, bool showControlPoints)
{
    // Control-point markers come from the primitive overlay before the profile is drawn.
    if (showControlPoints)
        TPrimitive2D::DrawOverlay(canvas, showControlPoints);
    TProfileUse use(*this);
    DrawWorldPolyline(canvas, ProfileOf(*this), GetModelTransform());
}

void TCurve2D::DrawOverlayAt(TCanvas2D& canvas, const TMatrix4& placement)
{
    TProfileUse use(*this);
    // The placement replaces the model transform for the profile.
    DrawWorldPolyline(canvas, ProfileOf(*this), placement);
}

TSceneNode* TFrame2D::BuildGLIn(TSceneGroup& group) { return BuildProfileGL(group, LayerLineStyle(*this)); }

TSceneNode* TFrame2D::BuildGLHighlightIn(TSceneGroup& group) { return BuildProfileGL(group, EntityLineStyle(*this)); }

TSceneNode* TCerchio2D::BuildGLHighlightIn(TSceneGroup& group) { return BuildProfileGL(group, EntityLineStyle(*this)); }

TSceneNode* TEllipse2D::BuildGLHighlightIn(TSceneGroup& group) { return BuildProfileGL(group, EntityLineStyle(*this)); }

TSceneNode* TArco2D::BuildGLHighlightIn(TSceneGroup& group) { return BuildProfileGL(group, EntityLineStyle(*this)); }

TSceneNode* TCerchio2D::BuildFilledGLIn(TSceneGroup& group)
{
    // Bracketed, so a circle that does not keep its profile fills as well.
    TProfileUse use(*this);
    auto* polygon = AddFilledPolygon(group, ProfileOf(*this), GetModelTransform(), FillColor(*this, 0.1f));
    // An empty handle when no polygon was added, so GLObject never keeps an earlier node.
    GLObject = polygon ? polygon->Handle() : TSceneNodeHandle();
    return polygon;
}

void TCerchio2D::BuildFilledGL()
{
    // Without a view or a target group nothing is built.
    if (DrawingView && DrawingView->TargetGroup)
        BuildFilledGLIn(*DrawingView->TargetGroup);
}

TSceneNode* TJustifiedVectText2D::BuildGLIn(TSceneGroup& group)
{
    // Strokes take the line object's own colour and width, not the layer's pen; none of them is
    // the text's display object.
    BuildTextGL([&group](TPointsView stroke) { AddLineStrip(group, stroke, IdentityMatrix, {}); });
    // Null: none of the strokes is the text's display object.
    return nullptr;
}

void TJustifiedVectText2D::DrawOverlay(TCanvas2D& canvas, bool showControlPoints)
{
    if (showControlPoints)
        TPrimitive2D::DrawOverlay(canvas, showControlPoints);
    // The text box is in the text's own space: its corners go through the transform once.
    const TRect2D box = GetTextBox();
    DrawWorldPolyline(canvas, BoxOutline(box.First, box.Second), GetModelTransform());
}

void TJustifiedVectText2D::DrawOverlayAt(TCanvas2D& canvas, const TMatrix4& placement)
{
    // Without both corners there is no box to draw.
    if (Points().Count() < 2)
        return;
    // The corners here are control points 0 and 1, not GetTextBox.
    DrawWorldPolyline(canvas, BoxOutline(Points().Get(0), Points().Get(1)), placement);
}

std::unique_ptr<TPolyline2D> LineToPolyline(const TLine2D& line)
{
    auto poly = PolylineThrough(line.Points().Points(), line.GetModelTransform());
    // The polyline is given the line's layer; the line itself is left as it is.
    poly->Layer = line.Layer;
    return poly;
}

std::unique_ptr<TPolyline2D> FrameToPolyline(const TFrame2D& frame)
{
    // A frame short of two corners gives an empty polyline with no layer set.
    if (frame.Points().Count() < 2)
        return std::make_unique<TPolyline2D>(-1);
    // The corners are taken as Cartesian points: (0, 0) and (4, 2) give (0, 0), (0, 2), (4, 2),
    // (4, 0), (0, 0) before the transform.
    const auto outline = BoxOutline(CartesianPoint2D(frame.Points().Get(0)), CartesianPoint2D(frame.Points().Get(1)));
    auto poly = PolylineThrough(outline, frame.GetModelTransform());
    poly->Layer = frame.Layer;
    return poly;
}

std::unique_ptr<TPolyline2D> CurveToPolyline(TCurve2D& curve)
{
    auto poly = ProfilePolyline(curve);
    poly->Layer = curve.Layer;
    return poly;
}

// No layer is set on the result.
std::unique_ptr<TPolyline2D> CurveProfileToPolyline(TCurve2D& curve) { return ProfilePolyline(curve); }

TPolyline2D* PrimitiveToPolyline(TPrimitive2D& prim, std::unique_ptr<TPolyline2D>& created)
{
    // Cleared first, so a polyline or an unknown primitive returns with Created empty.
    created.reset();
    // A frame is tested before curves because it is a curve too: it becomes its five corners, not
    // its profile points.
    if (auto* line = dynamic_cast<TLine2D*>(&prim))
        created = LineToPolyline(*line);
    else if (auto* frame = dynamic_cast<TFrame2D*>(&prim))
        created = FrameToPolyline(*frame);
    else if (auto* poly = dynamic_cast<TPolyline2D*>(&prim))
        return poly;
    else if (auto* curve = dynamic_cast<TCurve2D*>(&prim))
        created = CurveToPolyline(*curve);
    // For a polyline the object itself is returned and Created stays empty, so the caller owns
    // nothing new.
    return created.get();
}

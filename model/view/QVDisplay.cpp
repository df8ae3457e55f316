/*
 * Turns graphic objects into scene nodes of the global DrawingView and into screen drawing.
 * BuildGL and BuildGLHighlight choose the view's drawing or highlight group, store it as the
 * view's TargetGroup, and keep the handle of the node the object's BuildGLIn or BuildGLHighlightIn
 * adds. When group.BatchShapes is set, the Add helpers append to the batch at the group's end and
 * return null; otherwise they create a node of their own and style it. The style helpers take
 * color and width from the object itself or from its layer, and the canvas helpers map world
 * points through the matrix and the view to pixels.
 */
#include "QVDisplay.h"

#include "QVCmp.h"
#include "QVCmpOps.h"
#include "QVObject2D.h"
#include "QVScene.h"
#include "SceneBatch.h"

#include <algorithm>
#include <vector>

// Without a view, every point maps to a default TPoint.
TPoint ViewWorldToScreen(const TPoint2D& p) { return DrawingView ? DrawingView->WorldToScreen(p) : TPoint{}; }

namespace {

// The view's group of that kind made the target, or null without a view.
TSceneGroup* TargetGroup(TSceneGroup* TQVScene::*group)
{
    // Both the view and the chosen group must exist. The member pointer lets one function serve
    // either group.
    if (!DrawingView || !(DrawingView->*group))
        return nullptr;
    // The group is stored on the view as well as returned, so it stays the view's TargetGroup
    // after the build.
    DrawingView->TargetGroup = DrawingView->*group;
    return DrawingView->TargetGroup;
}

TSceneNodeHandle HandleOf(TSceneNode* node) { return node ? node->Handle() : TSceneNodeHandle(); }

}  // namespace

void TGraphicObject::BuildGL()
{
    if (TSceneGroup* group = TargetGroup(&TQVScene::DrawingGroup))
        GLObject = HandleOf(BuildGLIn(*group));
}

void TGraphicObject::BuildGLHighlight()
{
    // An object without a highlight keeps its normal display object.
    if (TSceneGroup* group = TargetGroup(&TQVScene::HighlightGroup))
        if (TSceneNode* node = BuildGLHighlightIn(*group))
            GLObject = node->Handle();
}

TSceneColor LayerSceneColor(const TGraphicObject& obj)
{
    // An object without an owning drawing is drawn opaque black.
    if (!obj.Owner)
        return {0, 0, 0, 1};
    const std::array<float, 4> c = GetLayerGLColor(obj.Owner->Layers.GetLayer(obj.Layer));
    return {c[0], c[1], c[2], c[3]};
}

TLineStyle LayerLineStyle(const TGraphicObject& obj)
{
    TLineStyle style;
    style.Color = LayerSceneColor(obj);
    // Without an owner the style keeps TLineStyle's default width.
    if (const TQV_01Cmp* drawing = obj.Owner)
        style.Width = float(drawing->Layers.GetLayer(obj.Layer).Pen.Width());
    return style;
}

TLineStyle EntityLineStyle(const TObject2D& obj)
{
    // With UseLayerStyle, the object's own Color and LineWidth are ignored.
    if (obj.UseLayerStyle)
        return LayerLineStyle(obj);
    return {SceneColorFromTColor(uint32_t(obj.Color)), float(obj.LineWidth)};
}

// CartesianPoint2D turns the transformed point back into plain X and Y.
TPoint2D MapPoint(const TMatrix4& m, const TPoint2D& p) { return CartesianPoint2D(m.TransformPoint2D(p)); }

namespace {

// A point mapped by M when Moved (the product is left out for the identity, which most objects
// have).
TPoint2D ScenePoint(const TPoint2D& p, const TMatrix4& m, bool moved)
{
    return moved ? MapPoint(m, p) : CartesianPoint2D(p);
}

// The points mapped by M as the scene's single-precision nodes.
template <class TAdd> void ForEachScenePoint(TPointsView points, const TMatrix4& m, TAdd add)
{
    // The identity test runs once per call, not once per point.
    const bool moved = !m.IsEqual(IdentityMatrix);
    for (const TPoint2D& p : points) {
        const TPoint2D w = ScenePoint(p, m, moved);
        add(w.X, w.Y);
    }
}

} // namespace

TLineStrip* AddLineStrip(TSceneGroup& group, TPointsView points, const TMatrix4& m, const TLineStyle& style)
{
    // A batched strip returns no node to the caller. Its points are mapped one by one as the batch
    // asks for each index.
    if (group.BatchShapes) {
        const bool moved = !m.IsEqual(IdentityMatrix);
        BatchAtEnd(group).AddStrip(style.Color, style.Width, points.size(), [&](size_t i) {
            const TPoint2D w = ScenePoint(points[i], m, moved);
            return TVector3f{float(w.X), float(w.Y), 0.0f};
        });
        return nullptr;
    }
    auto* strip = group.Add<TLineStrip>();
    std::vector<TVector3f> nodes;
    nodes.reserve(points.size());
    ForEachScenePoint(points, m, [&nodes](double x, double y) {
        nodes.push_back({float(x), float(y), 0.0f});
    });
    strip->AddNodes(nodes);
    // A separate strip shows only its line, not markers at its points.
    strip->SetNodesShown(false);
    strip->SetColor(style.Color);
    strip->SetLineWidth(style.Width);
    return strip;
}

TPolygonNode* AddFilledPolygon(TSceneGroup& group, TPointsView points, const TMatrix4& m,
                               const TSceneColor& color)
{
    if (group.BatchShapes) {
        // Unlike strips, a batched polygon takes its points as a finished vector, so they are all
        // mapped first.
        std::vector<TVector3f> nodes;
        nodes.reserve(points.size());
        ForEachScenePoint(points, m, [&nodes](double x, double y) {
            nodes.push_back({float(x), float(y), 0.0f});
        });
        BatchAtEnd(group).AddPolygon(nodes, color, true);
        return nullptr;
    }
    auto* polygon = group.Add<TPolygonNode>();
    ForEachScenePoint(points, m, [polygon](double x, double y) { polygon->AddNode(x, y, 0); });
    // Blending lets the color's alpha show, such as the ownAlpha that FillColor puts on an
    // object's own color.
    polygon->SetBlended(true);
    polygon->SetColor(color);
    return polygon;
}

TPointCloud* AddRoundPoint(TSceneGroup& group, const TPoint2D& point, const TMatrix4& m,
                           const TSceneColor& color, float size)
{
    // The single point is always mapped through m, without the identity shortcut.
    const TPoint2D p = MapPoint(m, point);
    if (group.BatchShapes) {
        BatchAtEnd(group).AddPoint(p.X, p.Y, 0, color, size, true);
        return nullptr;
    }
    auto* cloud = group.Add<TPointCloud>();
    cloud->AddPoint(p.X, p.Y, 0);
    cloud->SetPointSize(size);
    cloud->SetSmooth(true);
    cloud->SetColor(color);
    return cloud;
}

TSceneColor FillColor(const TObject2D& obj, float ownAlpha)
{
    // ownAlpha applies only to the object's own color; a layer color keeps the layer's alpha.
    return obj.UseLayerStyle ? LayerSceneColor(obj) : SceneColorFromTColor(uint32_t(obj.Color), ownAlpha);
}

void DrawWorldPolyline(TCanvas2D& canvas, TPointsView points, const TMatrix4& m)
{
    std::vector<TPoint> screen;
    screen.reserve(points.size());
    for (const TPoint2D& p : points)
        screen.push_back(ViewWorldToScreen(MapPoint(m, p)));
    canvas.Polyline(screen);
}

void DrawPointMarkers(TCanvas2D& canvas, TPointsView points, const TMatrix4& m)
{
    for (const TPoint2D& p : points) {
        const TPoint s = ViewWorldToScreen(MapPoint(m, p));
        // Each marker is a 7×7 pixel square centred on the point, closed by repeating its first
        // corner.
        const std::vector<TPoint> square{
            {s.X - 3, s.Y - 3}, {s.X + 3, s.Y - 3}, {s.X + 3, s.Y + 3}, {s.X - 3, s.Y + 3}, {s.X - 3, s.Y - 3}};
        canvas.Polyline(square);
    }
}

TRect ScreenRectOf(TPointsView points, const TMatrix4& m)
{
    // An empty list gives a default TRect.
    if (points.empty())
        return {};
    const TPoint first = ViewWorldToScreen(MapPoint(m, points.front()));
    // The rect starts as the first point and grows to take in each other point. Screen points
    // (5,9) and (2,12) give Left 2, Top 9, Right 5, Bottom 12.
    TRect r{first.X, first.Y, first.X, first.Y};
    for (const TPoint2D& p : points.subspan(1)) {
        const TPoint s = ViewWorldToScreen(MapPoint(m, p));
        r.Left = std::min(r.Left, s.X);
        r.Top = std::min(r.Top, s.Y);
        r.Right = std::max(r.Right, s.X);
        r.Bottom = std::max(r.Bottom, s.Y);
    }
    return r;
}

std::array<TPoint2D, 5> BoxOutline(const TPoint2D& p0, const TPoint2D& p1)
{
    // The outline is closed: from p0 it goes through (p0.X, p1.Y), p1 and (p1.X, p0.Y), then back
    // to p0. The two built corners get 1 as their third component.
    return {p0, TPoint2D{p0.X, p1.Y, 1}, p1, TPoint2D{p1.X, p0.Y, 1}, p0};
}

/*
 * Turns simulated moves into scene nodes in a group fetched from FGroup for each node added. Feed
 * moves chain into one open line strip until a rapid, an arc or Forget breaks the chain, while
 * rapids and arcs get strips of their own. Swept bands and filled holes become polygons, and laser
 * points go into one point cloud. The open strip and the cloud are held by handles that come back
 * empty once the view deletes them.
 */
#include "SimPathDrawing.h"

#include "QVGeometry.h"
#include "UnitConfig.h"

#include <algorithm>

namespace {

struct TPathStyle {
    int32_t Colour, Width;
};

TPathStyle RapidStyle()
{
    // Without AppConfig the fixed colour and width below are used.
    return AppConfig ? TPathStyle{AppConfig->ToolPathG0Color, AppConfig->ToolPathG0LW}
                     : TPathStyle{0x00FFFF, 1};
}
TPathStyle FeedStyle()
{
    return AppConfig ? TPathStyle{AppConfig->ToolPathG1Color, AppConfig->ToolPathG1LW}
                     : TPathStyle{0xFFFF00, 2};
}
TPathStyle ArcStyle()
{
    return AppConfig ? TPathStyle{AppConfig->ToolPathG2Color, AppConfig->ToolPathG2LW}
                     : TPathStyle{0x0000FF, 2};
}

TSceneColor FeedColour()
{
    return SceneColorFromTColor(uint32_t(FeedStyle().Colour));
}

// The points of the arc from Start to V about V's centre; a whole circle (equal ends) in two
// halves, which the arc tessellation alone would give as a single point.
TArrayOfPoint2d ArcPoints(const TVector2D& Start, const TAVertice3d& V)
{
    const TVector2D c{V.Centre.X, V.Centre.Y};
    const TVector2D e{V.Point.X, V.Point.Y};
    // Any Kind other than 1, including 0 and -1, runs clockwise.
    const bool cw = V.Kind != 1;
    TArrayOfPoint2d points;
    if (IsSamePoint(Start, e)) {
        // The point opposite Start across the centre splits the circle: Start (1,0) about (0,0)
        // gives (-1,0).
        const TVector2D opposite{2 * c.X - Start.X, 2 * c.Y - Start.Y};
        TArrayOfPoint2d second;
        ArcToPoints2D(c, Start, opposite, cw, points);
        ArcToPoints2D(c, opposite, e, cw, second);
        points.insert(points.end(), second.begin(), second.end());
        return points;
    }
    ArcToPoints2D(c, Start, e, cw, points);
    return points;
}

} // namespace

void TSimPathDrawing::Forget()
{
    // With both handles empty, the next Feed starts a new strip and AddLaserPoints returns false
    // until BeginLaserPoints runs again.
    FLines.Reset();
    FLaserPoints.Reset();
    FFeedOpen = false;
}

void TSimPathDrawing::BeginPolyline(int32_t Colour, int32_t Width, const TVector3D& At)
{
    auto* lines = FGroup().Add<TLineStrip>();
    lines->SetColor(SceneColorFromTColor(uint32_t(Colour)));
    lines->SetLineWidth(float(Width));
    lines->AddNode(At.X, At.Y, At.Z);
    // The new strip replaces the one AddPoint extends; the old one stays in the group as drawn.
    FLines = lines->Handle();
}

void TSimPathDrawing::AddPoint(double X, double Y, double Z)
{
    // A strip deleted by the view leaves the handle empty and the point is dropped.
    if (auto* lines = static_cast<TLineStrip*>(FLines.Get()))
        lines->AddNode(X, Y, Z);
}

void TSimPathDrawing::Rapid(const TVector3D& From, const TVector3D& To)
{
    const TPathStyle st = RapidStyle();
    BeginPolyline(st.Colour, st.Width, From);
    AddPoint(To.X, To.Y, To.Z);
    // A rapid ends the feed chain, so the next feed begins a strip of its own at its From.
    FFeedOpen = false;
}

void TSimPathDrawing::Feed(const TVector3D& From, const TVector3D& To)
{
    // A cleared group also forces a new strip, since the old handle no longer resolves.
    if (!FFeedOpen || !FLines) {
        const TPathStyle st = FeedStyle();
        BeginPolyline(st.Colour, st.Width, From);
        FFeedOpen = true;
    }
    AddPoint(To.X, To.Y, To.Z);
}

void TSimPathDrawing::Arc(const TVector3D& From, const TVector2D& Start, const TAVertice3d& V)
{
    const double cz = V.Centre.Z;
    const TPathStyle st = ArcStyle();
    // The strip starts at From's X and Y but the centre's Z, so the whole arc lies flat at that
    // height.
    BeginPolyline(st.Colour, st.Width, {From.X, From.Y, cz});
    for (const TPoint2D& p : ArcPoints(Start, V))
        AddPoint(p.X, p.Y, cz);
    FFeedOpen = false;
}

// The right side forwards, the half circle about B, the left side back, the half circle about A.
void TSimPathDrawing::Band(const TVector2D& A, const TVector2D& B, double Z, double Radius)
{
    const double r = Radius;
    const double len = VectorDistance2D(A, B);
    // Equal ends give no direction for the sides, so nothing is drawn.
    if (len <= 0)
        return;
    // A=(0,0), B=(10,0), r=1 gives n=(0,-1): sides at y=-1 and y=1, caps through (11,0) and
    // (-1,0).
    const TVector2D n{(B.Y - A.Y) / len * r, -(B.X - A.X) / len * r}; // to the right
    auto* poly = FGroup().Add<TPolygonNode>();
    poly->SetColor(FeedColour());
    const TVector2D ar{A.X + n.X, A.Y + n.Y}, br{B.X + n.X, B.Y + n.Y};
    const TVector2D bl{B.X - n.X, B.Y - n.Y}, al{A.X - n.X, A.Y - n.Y};
    TArrayOfPoint2d half;
    poly->AddNode(ar.X, ar.Y, Z);
    poly->AddNode(br.X, br.Y, Z);
    // Both caps use the non-clockwise direction, as ArcPoints does for Kind 1, so each bulges away
    // from the segment.
    ArcToPoints2D(B, br, bl, false, half);
    for (const TPoint2D& p : half)
        poly->AddNode(p.X, p.Y, Z);
    poly->AddNode(al.X, al.Y, Z);
    half.clear();
    ArcToPoints2D(A, al, ar, false, half);
    for (const TPoint2D& p : half)
        poly->AddNode(p.X, p.Y, Z);
}

// Between the radii R + r and R - r, closed by half circles about the arc's ends; an inner radius
// not above 0 shrinks the inner arc to its start.
void TSimPathDrawing::RingBand(const TAVertice3d& From, const TAVertice3d& V, double Radius)
{
    const double r = Radius;
    const TVector2D c{V.Centre.X, V.Centre.Y};
    const TVector2D s{From.Point.X, From.Point.Y}, e{V.Point.X, V.Point.Y};
    // The ring's radius comes from From's point; a From at the centre draws nothing.
    const double radius = VectorDistance2D(c, s);
    if (radius <= 0)
        return;
    const bool cw = V.Kind != 1;
    const auto scaled = [&](const TVector2D& p, double rr) {
        const double d = VectorDistance2D(c, p);
        // Moves p along its ray from c to distance rr: c=(0,0), s=(5,0), rr=6 gives (6,0); p at c
        // stays c.
        return d > 0 ? TVector2D{c.X + (p.X - c.X) / d * rr, c.Y + (p.Y - c.Y) / d * rr} : c;
    };
    const double z = V.Centre.Z;
    auto* poly = FGroup().Add<TPolygonNode>();
    poly->SetColor(FeedColour());
    const TVector2D so = scaled(s, radius + r), eo = scaled(e, radius + r);
    const double inner = radius - r;
    const TVector2D si = inner > 0 ? scaled(s, inner) : s, ei = inner > 0 ? scaled(e, inner) : s;
    TArrayOfPoint2d pts;
    poly->AddNode(so.X, so.Y, z);
    ArcToPoints2D(c, so, eo, cw, pts);
    for (const TPoint2D& p : pts)
        poly->AddNode(p.X, p.Y, z);
    pts.clear();
    // Half circle about the end, from the outer to the inner side.
    ArcToPoints2D(e, eo, inner > 0 ? ei : TVector2D{2 * e.X - eo.X, 2 * e.Y - eo.Y}, cw, pts);
    for (const TPoint2D& p : pts)
        poly->AddNode(p.X, p.Y, z);
    pts.clear();
    // The inner arc runs against the path's direction, from the end back to the start.
    if (inner > 0) {
        ArcToPoints2D(c, ei, si, !cw, pts);
        for (const TPoint2D& p : pts)
            poly->AddNode(p.X, p.Y, z);
        pts.clear();
    }
    ArcToPoints2D(s, si, so, cw, pts);
    for (const TPoint2D& p : pts)
        poly->AddNode(p.X, p.Y, z);
}

void TSimPathDrawing::HoleCircle(const TAVertice3d& V, double Radius, bool Filled)
{
    const double r = Radius;
    if (IsEqual(r, 0))
        return;
    const TVector2D c{V.Point.X, V.Point.Y};
    const TVector2D start{c.X + r, c.Y};
    TArrayOfPoint2d pts;
    // Two half circles, since equal ends would give the tessellation a single point.
    ArcToPoints2D(c, start, {c.X - r, c.Y}, false, pts);
    TArrayOfPoint2d back;
    ArcToPoints2D(c, {c.X - r, c.Y}, start, false, back);
    pts.insert(pts.end(), back.begin(), back.end());
    // A filled hole is a polygon; an outline is a strip of width 2 beginning at the rightmost
    // point.
    if (Filled) {
        auto* poly = FGroup().Add<TPolygonNode>();
        poly->SetColor(FeedColour());
        for (const TPoint2D& p : pts)
            poly->AddNode(p.X, p.Y, V.Point.Z);
        return;
    }
    auto* circle = FGroup().Add<TLineStrip>();
    circle->SetColor(FeedColour());
    circle->SetLineWidth(2);
    circle->AddNode(start.X, start.Y, V.Point.Z);
    for (const TPoint2D& p : pts)
        circle->AddNode(p.X, p.Y, V.Point.Z);
}

TPointCloud& TSimPathDrawing::BeginLaserPoints(double SpotDiameter, double PixelSize)
{
    auto* cloud = FGroup().Add<TPointCloud>();
    const double d = SpotDiameter, px = PixelSize;
    // Point size in pixels is spot over pixel size, clamped to 1..256: 0.2 at 0.1 gives 2; a pixel
    // size of 0 or less gives 1.
    cloud->SetPointSize(float(std::clamp(px > 0 ? d / px : 1.0, 1.0, 256.0)));
    cloud->SetColor(FeedColour());
    FLaserPoints = cloud->Handle();
    return *cloud;
}

bool TSimPathDrawing::AddLaserPoints(const TCurvaNci3d& Curve)
{
    auto* cloud = static_cast<TPointCloud*>(FLaserPoints.Get());
    if (!cloud)
        return false;
    for (const TAVertice3d& v : Curve.Vertices)
        cloud->AddPoint(v.Point.X, v.Point.Y, 0);
    return true;
}

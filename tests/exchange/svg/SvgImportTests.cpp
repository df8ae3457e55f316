// SVG documents into the drawing: the layer and pen chosen by fill colour, each shape's objects
// with Y turned upwards, transforms applied as SVG means them (also to circles and arcs, which
// stay true circles and arcs while the transform keeps them round), the progress, and files that
// cannot be read adding nothing.
#include "SvgException.h"
#include "SvgParser.h"
#include "SvgPathRenderer.h"
#include "UnitSVG.h"

#include "ExpectError.h"
#include "QVCmp.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVLayers.h"
#include "QVVariabili.h"
#include "SavedBytes.h"
#include "SvgFixtures.h"
#include "TempFolder.h"
#include "UnitCurva.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Doc(const std::string& Body)
{
    return "<svg xmlns='http://www.w3.org/2000/svg'>" + Body + "</svg>";
}

void Import(TQV_01Cmp2D& Drawing, const std::string& Text, const TSvgProgress& Progress = {})
{
    path_renderer paths;
    svg_parser parser(paths);
    parser.parse_text(Text);
    ImportSvgPaths(Drawing, paths, Progress);
}

std::vector<TGraphicObject*> Objects(TQV_01Cmp2D& Drawing)
{
    std::vector<TGraphicObject*> all;
    auto it = Drawing.ObjectsIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next())
        all.push_back(o);
    return all;
}

// A drawing made from the document of Body, and its objects in order.
struct TImported {
    explicit TImported(const std::string& Body)
    {
        Import(Drawing, Doc(Body));
        All = Objects(Drawing);
    }
    TQV_01Cmp2D Drawing;
    std::vector<TGraphicObject*> All;
};

std::vector<TVector2D> PointsOf(TGraphicObject* Obj)
{
    std::vector<TVector2D> v;
    auto* p = dynamic_cast<TPolyline2D*>(Obj);
    if (!p)
        return v;
    for (const TPoint2D& q : p->Points().Points())
        v.push_back({q.X, q.Y});
    return v;
}

void ExpectPoints(TGraphicObject* Obj, const std::vector<TVector2D>& Expected, double Tol = 1e-9)
{
    const std::vector<TVector2D> got = PointsOf(Obj);
    ASSERT_EQ(got.size(), Expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].X, Expected[i].X, Tol) << "point " << i;
        EXPECT_NEAR(got[i].Y, Expected[i].Y, Tol) << "point " << i;
    }
}

// The point halfway along an arc, and its centre and radius.
struct TArcFacts {
    TVector2D Start, End, Middle, Centre;
    double Radius;
};

TArcFacts ArcOf(TGraphicObject* Obj)
{
    auto* a = dynamic_cast<TArco2D*>(Obj);
    EXPECT_NE(a, nullptr);
    if (!a)
        return {};
    TArcInfo2D info;
    a->GetArcInfo2D(info);
    const TPoint2D m = a->PointAtParam(0.5);
    return {{info.StartPt.X, info.StartPt.Y},
            {info.EndPt.X, info.EndPt.Y},
            {m.X, m.Y},
            {info.Center.X, info.Center.Y},
            info.Radius};
}

void ExpectNear(const TVector2D& A, TVector2D B, double Tol = 1e-9)
{
    EXPECT_NEAR(A.X, B.X, Tol);
    EXPECT_NEAR(A.Y, B.Y, Tol);
}

} // namespace

TEST(SvgImport, TheFillColourChoosesTheLayerAndItsPen)
{
    struct TCase {
        const char* Name;
        const char* Body;
        int Layer;
        int32_t Pen; // 0x00BBGGRR
    };
    const std::vector<TCase> cases = {
        {"no fill colour", "<line x2='1'/>", 35, 0x2F2F2F},
        {"red", "<line x2='1' fill='#ff0000'/>", 155, 0x2F2FFF},
        {"white", "<line x2='1' fill='white'/>", 179, 0xFFFFFF},
        {"from the style", "<line x2='1' style='fill:rgb(104,52,0)'/>", 35 + 60 + 5, 0x2F6397},
        {"from the group", "<g fill='#0000ff'><line x2='1'/></g>", 39, 0xFF2F2F},
        {"fill none keeps the colour", "<g fill='#ff0000'><line x2='1' fill='none' stroke='blue'/></g>", 155,
         0x2F2FFF},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImported imported(c.Body);
        const std::vector<TGraphicObject*>& all = imported.All;
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0]->Layer, c.Layer);
        EXPECT_EQ(imported.Drawing.Layers.GetLayer(static_cast<uint8_t>(c.Layer)).Pen.Color(), c.Pen);
        EXPECT_EQ(imported.Drawing.CurrentLayer, c.Layer);
    }
    // Each channel in five steps.
    EXPECT_EQ(SvgLayerOfColor(51, 52, 207), 35 + 0 + 5 + 3);
    EXPECT_EQ(SvgPenOfColor(51, 52, 207), 47 | 99 << 8 | 203 << 16);
}

TEST(SvgImport, ShapesBecomeObjectsWithYUp)
{
    TImported imported("<rect x='0' y='0' width='10' height='5'/>"
                       "<line x1='0' y1='0' x2='10' y2='10'/>"
                       "<polyline points='0,0 10,10'/>"
                       "<circle cx='5' cy='5' r='2'/>");
    const std::vector<TGraphicObject*>& all = imported.All;
    ASSERT_EQ(all.size(), 4u);
    ExpectPoints(all[0], {{0, 0}, {10, 0}, {10, -5}, {0, -5}, {0, 0}});
    ExpectPoints(all[1], {{0, 0}, {10, -10}});
    ExpectPoints(all[2], {{0, 0}, {10, -10}});
    auto* circle = dynamic_cast<TCerchio2D*>(all[3]);
    ASSERT_NE(circle, nullptr);
    double cx = 0, cy = 0, r = 0;
    circle->GetCircleParams(cx, cy, r);
    EXPECT_DOUBLE_EQ(cx, 5);
    EXPECT_DOUBLE_EQ(cy, -5);
    EXPECT_DOUBLE_EQ(r, 2);
}

TEST(SvgImport, PathsOfCurvesAndArcs)
{
    {
        SCOPED_TRACE("a circular arc stays an arc, bulging as a viewer shows it");
        TImported imported("<path d='M 0 0 A 5 5 0 0 1 10 0'/>");
        const std::vector<TGraphicObject*>& all = imported.All;
        ASSERT_EQ(all.size(), 1u);
        const TArcFacts a = ArcOf(all[0]);
        EXPECT_NEAR(a.Radius, 5, 1e-9);
        ExpectNear(a.Centre, {5, 0});
        ExpectNear(a.Middle, {5, 5});
        ExpectNear(a.Start, {10, 0});
        ExpectNear(a.End, {0, 0});
    }
    {
        SCOPED_TRACE("an elliptical arc is a polyline along the ellipse");
        TImported imported("<path d='M 0 0 A 10 5 0 0 1 20 0'/>");
        const std::vector<TGraphicObject*>& all = imported.All;
        ASSERT_EQ(all.size(), 1u);
        const std::vector<TVector2D> p = PointsOf(all[0]);
        ASSERT_GE(p.size(), 3u);
        ExpectNear(p.front(), {0, 0});
        ExpectNear(p.back(), {20, 0});
        for (const TVector2D& v : p)
            EXPECT_NEAR((v.X - 10) * (v.X - 10) / 100 + v.Y * v.Y / 25, 1, 1e-9);
    }
    {
        SCOPED_TRACE("two arcs in a row are the halves of one circle");
        TImported imported("<path d='M 0 10 A 5 5 0 0 1 10 10 A 5 5 0 0 1 0 10'/>");
        const std::vector<TGraphicObject*>& all = imported.All;
        ASSERT_EQ(all.size(), 2u);
        const TArcFacts a = ArcOf(all[0]), b = ArcOf(all[1]);
        ExpectNear(a.Centre, {5, -10});
        ExpectNear(b.Centre, {5, -10});
        ExpectNear(a.Middle, {5, -5});
        ExpectNear(b.Middle, {5, -15});
    }
    {
        SCOPED_TRACE("a line after an arc starts at its end; a close returns to the move");
        TImported imported("<path d='M 0 0 L 0 10 A 5 5 0 0 0 10 10 L 10 0 Z'/>");
        const std::vector<TGraphicObject*>& all = imported.All;
        ASSERT_EQ(all.size(), 3u);
        ExpectPoints(all[0], {{0, 0}, {0, -10}});
        ExpectNear(ArcOf(all[1]).Middle, {5, -15});
        ExpectPoints(all[2], {{10, -10}, {10, 0}, {0, 0}});
    }
    {
        SCOPED_TRACE("a quadratic curve is flattened into 50 points");
        TImported imported("<path d='M 0 0 Q 10 20 20 0 L 30 0'/>");
        const std::vector<TGraphicObject*>& all = imported.All;
        ASSERT_EQ(all.size(), 1u);
        const std::vector<TVector2D> p = PointsOf(all[0]);
        ASSERT_EQ(p.size(), 51u);
        ExpectNear(p[0], {0, 0});
        ExpectNear(p[49], {20, 0});
        ExpectNear(p[50], {30, 0});
    }
}

TEST(SvgImport, DegenerateAndEmptyPaths)
{
    struct TCase {
        const char* Name;
        const char* Body;
        size_t Objects;
    };
    const std::vector<TCase> cases = {
        {"a move and a close", "<path d='M0 0 Z'/>", 0},
        {"two moves: nothing for the first", "<path d='M0 0 M 5 5 L 6 6'/>", 1},
        {"an empty rect does not give the next shape twice",
         "<rect width='0' height='1'/><rect width='1' height='1'/>", 1},
        {"an arc to its own start is left out", "<path d='M1 1 A 5 5 0 0 1 1 1'/>", 0},
        {"an arc of radius 0 is a line", "<path d='M0 0 A 0 5 0 0 1 10 0'/>", 1},
        {"drawing before any move starts at zero", "<path d='L 5 5 Q 6 6 7 5'/>", 1},
        {"drawing on after a close starts a new polyline", "<path d='M0 0 L 5 0 Z L 0 5'/>", 2},
        {"a circle of radius 0", "<circle r='0'/>", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImported imported(c.Body);
        EXPECT_EQ(imported.All.size(), c.Objects);
        for (TGraphicObject* o : imported.All) {
            const std::vector<TVector2D> p = PointsOf(o);
            for (const TVector2D& v : p)
                EXPECT_TRUE(std::isfinite(v.X) && std::isfinite(v.Y));
        }
    }
    TImported imported("<path d='M0 0 A 0 5 0 0 1 10 0'/><path d='M0 0 L 5 0 Z L 0 5'/>");
    const std::vector<TGraphicObject*>& all = imported.All;
    ASSERT_EQ(all.size(), 3u);
    ExpectPoints(all[0], {{0, 0}, {10, 0}});
    ExpectPoints(all[1], {{0, 0}, {5, 0}, {0, 0}});
    ExpectPoints(all[2], {{0, 0}, {0, -5}});
}

TEST(SvgImport, ALongPathGoesInPiecesThatShareTheirEnds)
{
    // A polyline holds at most 65535 points.
    const TImported imported("<path d='M0 0" + RepeatText(" l1 0", 70000) + "'/>");
    ASSERT_EQ(imported.All.size(), 2u);
    const std::vector<TVector2D> a = PointsOf(imported.All[0]), b = PointsOf(imported.All[1]);
    ASSERT_EQ(a.size(), 65535u);
    ASSERT_EQ(b.size(), 70001u - 65534u);
    ExpectNear(a.back(), b.front());
    ExpectNear(b.back(), {70000, 0});
}

TEST(SvgImport, TransformsAsSvgMeansThem)
{
    // Each row's shape, as SVG places it, then turned Y up.
    struct TCase {
        const char* Name;
        const char* Body;
        std::vector<TVector2D> Points;
    };
    const std::vector<TCase> cases = {
        {"rotate(90)", "<line x2='10' transform='rotate(90)'/>", {{0, 0}, {0, -10}}},
        {"rotate(90,0,0)", "<line x2='10' transform='rotate(90,0,0)'/>", {{0, 0}, {0, -10}}},
        {"the same matrix", "<line x2='10' transform='matrix(0,1,-1,0,0,0)'/>", {{0, 0}, {0, -10}}},
        {"rotate about a point", "<line x1='10' x2='20' transform='rotate(90 10 0)'/>", {{10, 0}, {10, -10}}},
        {"rotate then translate",
         "<line x2='10' transform='translate(5,0) rotate(90)'/>",
         {{5, 0}, {5, -10}}},
        {"skewX", "<line y2='10' transform='skewX(45)'/>", {{0, 0}, {10, -10}}},
        {"a group's and its own",
         "<g transform='translate(0,100) scale(1,-1)'><line x2='10' y2='10'/></g>",
         {{0, -100}, {10, -90}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImported imported(c.Body);
        const std::vector<TGraphicObject*>& all = imported.All;
        ASSERT_EQ(all.size(), 1u);
        ExpectPoints(all[0], c.Points);
    }
}

TEST(SvgImport, CirclesAndArcsUnderTransforms)
{
    struct TCase {
        const char* Name;
        const char* Transform;
        bool Arc;         // still a true arc (else a polyline along it)
        TVector2D Centre; // of the arc, when it is one
        double Radius;
        TVector2D Middle; // the point halfway along
    };
    // M 0 0 A 5 5 0 0 1 10 0: the upper half of the circle about (5, 0) as the file is seen.
    const std::vector<TCase> cases = {
        {"none", "", true, {5, 0}, 5, {5, 5}},
        {"scale(2)", "scale(2)", true, {10, 0}, 10, {10, 10}},
        {"mirrored in Y", "matrix(1,0,0,-1,0,0)", true, {5, 0}, 5, {5, -5}},
        {"mirrored in X", "scale(-1,1)", true, {-5, 0}, 5, {-5, 5}},
        {"turned", "rotate(90)", true, {0, -5}, 5, {5, -5}},
        {"stretched", "scale(2,1)", false, {}, 0, {10, 5}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImported imported(std::string("<path d='M 0 0 A 5 5 0 0 1 10 0' transform='") + c.Transform + "'/>");
        const std::vector<TGraphicObject*>& all = imported.All;
        ASSERT_EQ(all.size(), 1u);
        if (c.Arc) {
            const TArcFacts a = ArcOf(all[0]);
            ExpectNear(a.Centre, c.Centre);
            EXPECT_NEAR(a.Radius, c.Radius, 1e-9);
            ExpectNear(a.Middle, c.Middle);
        } else {
            const std::vector<TVector2D> p = PointsOf(all[0]);
            ASSERT_GE(p.size(), 3u);
            ExpectNear(p.front(), {0, 0});
            ExpectNear(p.back(), {20, 0});
            // The polyline's top is the stretched arc's.
            double top = -1;
            for (const TVector2D& v : p)
                top = std::max(top, v.Y);
            EXPECT_NEAR(top, c.Middle.Y, ArcTolerance);
        }
    }
    // A circle keeps its radius under a uniform scale and becomes an ellipse under another.
    TImported imported("<circle cx='1' cy='1' r='2' transform='rotate(30) scale(3)'/>"
                       "<circle cx='0' cy='0' r='2' transform='scale(2,1)'/>");
    const std::vector<TGraphicObject*>& all = imported.All;
    ASSERT_EQ(all.size(), 2u);
    auto* circle = dynamic_cast<TCerchio2D*>(all[0]);
    ASSERT_NE(circle, nullptr);
    double cx = 0, cy = 0, r = 0;
    circle->GetCircleParams(cx, cy, r);
    EXPECT_NEAR(r, 6, 1e-9);
    const std::vector<TVector2D> ring = PointsOf(all[1]);
    ASSERT_GE(ring.size(), 4u);
    ExpectNear(ring.front(), ring.back());
    for (const TVector2D& v : ring)
        EXPECT_NEAR(v.X * v.X / 16 + v.Y * v.Y / 4, 1, 1e-9);
}

namespace {

// An ellipse in the drawing's frame: centre, radii along X and Y.
struct TEllipse {
    double Cx, Cy, A, B;
    TVector2D At(double T) const { return {Cx + A * std::cos(T), Cy + B * std::sin(T)}; }
    // The distance of P from the ellipse, by Newton's method on the parameter of its foot.
    double Distance(const TVector2D& P) const
    {
        double t = std::atan2((P.Y - Cy) / B, (P.X - Cx) / A);
        for (int i = 0; i < 50; ++i) {
            const TVector2D e = At(t);
            const double dx = e.X - P.X, dy = e.Y - P.Y;
            const double tx = -A * std::sin(t), ty = B * std::cos(t);
            const double f = dx * tx + dy * ty;
            const double df = tx * tx + ty * ty + dx * -A * std::cos(t) + dy * -B * std::sin(t);
            if (df == 0)
                break;
            t -= f / df;
        }
        const TVector2D e = At(t);
        return std::hypot(e.X - P.X, e.Y - P.Y);
    }
};

} // namespace

TEST(SvgImport, EllipsesTakeThePointsTheirSizeNeeds)
{
    // Each chord lies within the curve tolerance of the ellipse; a small ellipse takes few
    // points, a large one at most the configured curve segments and its two ends.
    struct TCase {
        const char* Name;
        const char* Body;
        TEllipse Ellipse;
        size_t MaxPoints;
    };
    const std::vector<TCase> cases = {
        {"an elliptical arc", "<path d='M 0 0 A 10 5 0 0 1 20 0'/>", {10, 0, 10, 5}, 120},
        {"a tiny one, its radii enlarged to reach",
         "<path d='M 0 0 A 0.3 0.2 0 0 1 1 0'/>",
         {0.5, 0, 0.5, 1. / 3},
         20},
        {"turned a quarter", "<path d='M 0 0 A 10 5 90 0 1 0 20'/>", {0, -10, 5, 10}, 120},
        {"a circular arc stretched",
         "<path d='M 0 0 A 5 5 0 0 1 10 0' transform='scale(2,1)'/>",
         {10, 0, 10, 5},
         120},
        {"a circle stretched", "<circle r='2' transform='scale(2,1)'/>", {0, 0, 4, 2}, 120},
        {"a large arc keeps every curve segment",
         "<path d='M 0 0 A 1000 500 0 0 1 2000 0'/>",
         {1000, 0, 1000, 500},
         202},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImported imported(c.Body);
        ASSERT_EQ(imported.All.size(), 1u);
        const std::vector<TVector2D> p = PointsOf(imported.All[0]);
        ASSERT_GE(p.size(), 3u);
        EXPECT_LE(p.size(), c.MaxPoints);
        double farthest = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_LT(c.Ellipse.Distance(p[i]), 1e-9 * std::max(1.0, c.Ellipse.A)) << "point " << i;
            if (i > 0)
                farthest = std::max(
                    farthest, c.Ellipse.Distance({(p[i - 1].X + p[i].X) / 2, (p[i - 1].Y + p[i].Y) / 2}));
        }
        if (p.size() < 202) {
            EXPECT_LE(farthest, ArcTolerance * 1.001);
        }
    }
    // 200,000 tiny arcs take memory by their size, not 202 points each.
    TImported many("<path d='M0 0" + RepeatText(" a.6 .4 0 0 1 1 .2", 2000) + "'/>");
    size_t points = 0;
    for (TGraphicObject* o : many.All)
        points += PointsOf(o).size();
    EXPECT_EQ(many.All.size(), 2000u);
    EXPECT_LT(points, 2000u * 20);
}

namespace {

// The world points of an object's profile.
std::vector<TPoint2D> Profile(TGraphicObject& Obj)
{
    std::vector<TPoint2D> out;
    const TProfileUse use(dynamic_cast<TOutline2D&>(Obj));
    const TMatrix4 m = Obj.GetModelTransform();
    for (const TPoint2D& p : Obj.GetProfilePoints()->Points())
        out.push_back(CartesianPoint2D(m.TransformPoint2D(p)));
    return out;
}

void ExpectSameBits(const TPoint2D& A, const TPoint2D& B)
{
    EXPECT_EQ(std::bit_cast<uint64_t>(A.X), std::bit_cast<uint64_t>(B.X));
    EXPECT_EQ(std::bit_cast<uint64_t>(A.Y), std::bit_cast<uint64_t>(B.Y));
    EXPECT_EQ(std::bit_cast<uint64_t>(A.W), std::bit_cast<uint64_t>(B.W));
}

} // namespace

// A polyline of curves keeps the path's steps in place of its points: every read that keeps
// nothing (box, pick, profile, saving, a copy) must give what a polyline of its points gives,
// and leave it lean.
TEST(SvgImport, CurvePolylinesKeepTheirPathAndReadAsTheirPoints)
{
    struct TCase {
        const char* Name;
        const char* Body;
        // The polylines that keep their path, of those made.
        size_t Kept, Made;
    };
    const std::vector<TCase> cases = {
        {"a cubic curve, open", "<path d='M 0 0 C 10 20 30 20 40 0'/>", 1, 1},
        {"a quadratic curve and lines, closed", "<path d='M 0 0 Q 10 20 20 0 L 20 -10 Z'/>", 1, 1},
        {"smooth curves after lines, skewed and scaled",
         "<g transform='matrix(.3 .7 -1.2 .4 5 6)'><path d='M1 1 L3 1 C3 5 7 5 9 1 S12 -3 15 1 T20 2'/></g>",
         1, 1},
        {"mirrored and moved, closed by its last curve",
         "<g transform='scale(1 -1) translate(3 4)'><path d='M 0 0 C 10 20 30 20 0 0 Z'/></g>", 1, 1},
        {"an elliptical arc, then a line from its end", "<path d='M 0 0 A 100 50 30 0 1 200 30 L 210 40'/>",
         1, 2},
        {"a circle stretched into an ellipse",
         "<g transform='scale(1 3)'><circle cx='3' cy='4' r='200'/></g>", 1, 1},
        {"a curve drawn on after a close, without a move", "<path d='M 0 0 L 5 0 Z C 1 5 4 5 5 0'/>", 1, 2},
        {"a curve whose points all lie at its start, then a line",
         "<path d='M 0 0 C 0 0 0 0 0 0 L 1 1 C 1 3 3 3 3 1'/>", 1, 1},
        {"lines only: the points themselves", "<path d='M 0 0 L 5 0 L 5 5'/>", 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImported imported(c.Body);
        ASSERT_EQ(imported.All.size(), c.Made);
        size_t kept = 0;
        for (TGraphicObject* o : imported.All) {
            auto* poly = dynamic_cast<TPolyline2D*>(o);
            ASSERT_NE(poly, nullptr);
            const bool keeps = poly->KeepsPath();
            kept += keeps ? 1 : 0;
            // The points, from a copy, which keeps the path as its source does until its points
            // are taken.
            auto copy = CopyGraphicObject(*poly);
            auto& copied = dynamic_cast<TPolyline2D&>(*copy);
            EXPECT_EQ(copied.KeepsPath(), keeps);
            const std::vector<uint8_t> copySaved = Saved(copied);
            const std::vector<TPoint2D> points(copied.Points().Points().begin(),
                                               copied.Points().Points().end());
            ASSERT_GE(points.size(), 2u);
            TPolyline2D plain(poly->ID, points);
            plain.Layer = poly->Layer;

            EXPECT_EQ(Saved(*poly), Saved(plain));
            EXPECT_EQ(copySaved, Saved(copied));
            const TRect2D box = poly->Box, plainBox = plain.Box;
            ExpectSameBits(box.First, plainBox.First);
            ExpectSameBits(box.Second, plainBox.Second);
            EXPECT_EQ(poly->GetProfileCount(), static_cast<int32_t>(points.size()));
            const std::vector<TPoint2D> profile = Profile(*poly), plainProfile = Profile(plain);
            ASSERT_EQ(profile.size(), plainProfile.size());
            for (size_t i = 0; i < profile.size(); ++i)
                ExpectSameBits(profile[i], plainProfile[i]);
            EXPECT_EQ(poly->IsClosed(), plain.IsClosed());
            // Beside a point halfway along: its segments are picked, not just the box.
            const TPoint2D mid = points[points.size() / 2];
            const TPoint2D near = MakePoint2D(mid.X + 0.01, mid.Y);
            double dist = 1e9, plainDist = 1e9;
            const int32_t hit = poly->HitTest(near, dist, 0.1);
            EXPECT_GE(hit, HitOutline);
            EXPECT_EQ(hit, plain.HitTest(near, plainDist, 0.1));
            EXPECT_EQ(dist, plainDist);
            EXPECT_EQ(poly->KeepsPath(), keeps) << "a read kept the points";

            // The point set taken: the points stay, and they are the copy's.
            const TPointsView taken = poly->Points().Points();
            EXPECT_FALSE(poly->KeepsPath());
            ASSERT_EQ(taken.size(), points.size());
            for (size_t i = 0; i < points.size(); ++i)
                ExpectSameBits(taken[i], points[i]);
        }
        EXPECT_EQ(kept, c.Kept);
    }
}

// A point changed while a profile use had the points lent stays, and the path goes.
TEST(SvgImport, ACurvePolylineChangedDuringAProfileUseKeepsTheChange)
{
    TImported imported("<path d='M 0 0 C 10 20 30 20 40 0'/>");
    auto* poly = dynamic_cast<TPolyline2D*>(imported.All.at(0));
    ASSERT_TRUE(poly && poly->KeepsPath());
    {
        const TProfileUse outer(*poly);
        const TProfileUse inner(*poly);
        poly->GetProfilePoints()->SetPoint(0, MakePoint2D(-5, 0));
    }
    EXPECT_FALSE(poly->KeepsPath());
    EXPECT_EQ(poly->Points().Get(0).X, -5);
    EXPECT_EQ(poly->Points().Count(), 50);
    EXPECT_EQ(poly->Box.First.X, -5);
}

// The curve's points lie closer together than the tolerance, which drops every other one: a
// tolerance changed later (a change of unit) leaves the points as the import made them.
TEST(SvgImport, ACurvePolylineKeepsThePointsOfTheToleranceItWasReadWith)
{
    TImported imported("<path d='M 0 0 C 0.001 0 0.002 0 0.003 0 L 1 1'/>");
    auto* poly = dynamic_cast<TPolyline2D*>(imported.All.at(0));
    ASSERT_TRUE(poly && poly->KeepsPath());
    const std::vector<uint8_t> saved = Saved(*poly);
    const int32_t count = poly->GetProfileCount();
    EXPECT_LT(count, 40);
    double fine = 1e-9;
    SystemTolRef = &fine;
    EXPECT_EQ(Saved(*poly), saved);
    EXPECT_EQ(static_cast<int32_t>(Profile(*poly).size()), count);
    EXPECT_EQ(poly->Points().Count(), count);
    ResetToleranceRefs();
}

TEST(SvgImport, ProgressEveryFiftyPaths)
{
    std::string body;
    for (int i = 0; i < 120; ++i)
        body += "<line x1='" + std::to_string(i) + "' x2='" + std::to_string(i + 1) + "'/>";
    TQV_01Cmp2D drawing;
    std::vector<int> steps;
    Import(drawing, Doc(body), [&](int P) { steps.push_back(P); });
    EXPECT_EQ(steps, (std::vector<int>{0, 42, 84}));
    EXPECT_EQ(drawing.ObjectsCount(), 120);
}

TEST(SvgImport, ProgressWhileReadingAndInsideALongPath)
{
    const TTempFolder folder;
    const std::string name = folder.Path() + "/long.svg";
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "<line x2='" + std::to_string(i) + "'/>";
    // One path of 300,000 lines, then two hundred short shapes.
    std::ofstream(name) << Doc("<path d='M0 0" + RepeatText("h1", 300000) + "'/>" + lines);
    TQV_01Cmp2D drawing;
    std::vector<int> steps;
    ImportSvg(drawing, name, [&](int P) { steps.push_back(P); });
    // The reading goes up to 49 and the conversion from 50 to 100.
    const auto conversion = std::find(steps.begin(), steps.end(), 50);
    ASSERT_NE(conversion, steps.end());
    EXPECT_TRUE(std::all_of(steps.begin(), conversion, [](int P) { return P < 50; }));
    EXPECT_GE(conversion - steps.begin(), 2);
    // 50 + (1, 51, 101, 151, 201) * 100 / 201 / 2 every fifty paths, and inside the long path
    // every 65536 vertices, so that a break is heard there too.
    EXPECT_EQ(std::vector<int>(conversion, steps.end()),
              (std::vector<int>{50, 50, 50, 50, 50, 62, 75, 87, 100}));
}

TEST(SvgImport, ABreakStopsTheReadingOrTheConversion)
{
    // What the progress raises ends the import at once: while the file is read nothing is added.
    const TTempFolder folder;
    const std::string name = folder.Path() + "/lines.svg";
    std::string lines;
    for (int i = 0; i < 200; ++i)
        lines += "<line x2='" + std::to_string(i + 1) + "'/>";
    std::ofstream(name) << Doc(lines);
    struct TBreak {};
    for (const auto& [at, objects] : std::vector<std::pair<int, int>>{{0, 0}, {20, 0}, {62, 50}}) {
        SCOPED_TRACE(at);
        TQV_01Cmp2D drawing;
        EXPECT_THROW(ImportSvg(drawing, name,
                               [at = at](int P) {
                                   if (P >= at)
                                       throw TBreak{};
                               }),
                     TBreak);
        EXPECT_EQ(drawing.ObjectsCount(), objects);
    }
}

TEST(SvgImport, AFileThatCannotBeReadAddsNothing)
{
    const TTempFolder folder;
    struct TCase {
        const char* Name;
        std::string Text;
        std::string Message;
        // The shapes before the one that stops the import.
        int Kept = 0;
    };
    // Shapes that reach beyond any drawing, through their numbers or their transforms, stop at
    // that shape as infinite ones do: the view would show nothing and the placement size them
    // beyond any number the user can type.
    const std::string far = "A shape's coordinates lie beyond \u00B11e12, too far to be drawn.";
    const std::vector<TCase> cases = {
        {"cut.svg", Doc("<line x2='1'/>").substr(0, 30),
         "Line 1: The file is not well-formed XML (unclosed token)."},
        {"late error.svg", Doc("<line x2='1'/><path d='M0 0 L'/>"),
         "Line 1: A path's data ends before its command L has all its numbers."},
        {"huge.svg", Doc("<line x2='1'/><line x1='-1e308' x2='1e308' transform='scale(10)'/>"), far, 1},
        {"far path.svg", Doc("<line x2='1'/><path d='M 0 0 L 1e300 0'/>"), far, 1},
        {"far curve.svg", Doc("<line x2='1'/><path d='M 0 0 C 0 1e13 1 1e13 1 0'/>"), far, 1},
        {"far circle.svg", Doc("<line x2='1'/><circle r='2e12'/>"), far, 1},
        {"far arc.svg", Doc("<line x2='1'/><path d='M 0 0 A 1e13 1e13 0 1 1 1 0'/>"), far, 1},
        {"far scale.svg", Doc("<line x2='1'/><line x2='1000' transform='scale(1e10)'/>"), far, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string name = folder.Path() + "/" + c.Name;
        std::ofstream(name) << c.Text;
        TQV_01Cmp2D drawing;
        try {
            ImportSvg(drawing, name);
            ADD_FAILURE() << "no exception";
        } catch (const Esvg_exception& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.Message.size()), c.Message) << e.what();
        }
        // A file that does not parse adds nothing; out-of-range points stop at that shape.
        EXPECT_EQ(drawing.ObjectsCount(), c.Kept);
    }
    // Up to the bound a shape is drawn.
    const std::string name = folder.Path() + "/at the bound.svg";
    std::ofstream(name) << Doc("<path d='M -1e12 0 L 1e12 0'/>");
    TQV_01Cmp2D drawing;
    ImportSvg(drawing, name);
    EXPECT_EQ(drawing.ObjectsCount(), 1);
}

TEST(SvgImport, AnIconsMaskedPiecesAreLeftOutAndTold)
{
    // The picture lies in the 16 x 16 box; its masked pieces of other states hundreds of units away.
    TQV_01Cmp2D drawing;
    const TTempFolder folder;
    const std::string leftOut = ImportSvg(drawing, std::string(RASTREL_TEST_DATA) + "/svg/symbolic-icon.svg");
    TRect2D r{};
    drawing.GetExtents(r);
    EXPECT_NEAR(r.First.X, 0, 1e-9);
    EXPECT_NEAR(r.First.Y, -16, 1e-9);
    EXPECT_NEAR(r.Second.X, 16, 1e-9);
    EXPECT_NEAR(r.Second.Y, -1, 1e-9);
    EXPECT_EQ(leftOut,
              "Left out: 2 parts of the drawing shown through a mask, which this program does not read.");
    // Copies made by use elements are not read, and told; those inside definitions draw nothing.
    std::ofstream(folder.Path() + "/uses.svg") << Doc(
        "<defs><path id='p' d='M0 0L1 1'/><use href='#p'/></defs><use href='#p'/><use href='#p' x='5'/>"
        "<g mask='url(#m)'/>");
    EXPECT_EQ(ImportSvg(drawing, folder.Path() + "/uses.svg"),
              "Left out: 1 part of the drawing shown through a mask, which this program does not read.\n"
              "Left out: 2 copies of other parts that the file makes with use elements, which this program "
              "does not "
              "read.");
    // A file that masks nothing has nothing to tell.
    std::ofstream(folder.Path() + "/plain.svg") << Doc("<line x2='1'/>");
    EXPECT_EQ(ImportSvg(drawing, folder.Path() + "/plain.svg"), "");
}

// Shapes SVG draws that a reader may pass over by mistake: ellipses, rounded corners of
// rectangles; and shapes it does not draw at all (display none, visibility hidden), which hidden
// layers of drawing programs hold.
TEST(SvgImport, EllipsesRoundedCornersAndWhatIsNotShown)
{
    // Curves are chords within the curve tolerance.
    const auto extents = [](TImported& I, double X1, double Y1, double X2, double Y2) {
        TRect2D r{};
        I.Drawing.GetExtents(r);
        EXPECT_NEAR(r.First.X, X1, 0.01);
        EXPECT_NEAR(r.First.Y, Y1, 0.01);
        EXPECT_NEAR(r.Second.X, X2, 0.01);
        EXPECT_NEAR(r.Second.Y, Y2, 0.01);
    };
    const auto count = [](TImported& I, std::string_view Class) {
        return std::count_if(I.All.begin(), I.All.end(),
                             [&](TGraphicObject* o) { return o->ClassName() == Class; });
    };
    struct TCase {
        const char* Name;
        const char* Body;
        std::function<void(TImported&)> Check;
    };
    const std::vector<TCase> cases = {
        {"ellipse", "<ellipse cx='20' cy='10' rx='10' ry='5'/>",
         [&](TImported& I) {
             ASSERT_FALSE(I.All.empty());
             extents(I, 10, -15, 30, -5);
             for (TGraphicObject* o : I.All)
                 for (const TVector2D& p : PointsOf(o))
                     EXPECT_NEAR(std::hypot((p.X - 20) / 10, (p.Y + 10) / 5), 1, 1e-9);
         }},
        {"ellipse of equal radii is a circle", "<ellipse cx='5' cy='5' rx='4' ry='4'/>",
         [&](TImported& I) {
             ASSERT_EQ(I.All.size(), 1u);
             auto* circle = dynamic_cast<TCerchio2D*>(I.All[0]);
             ASSERT_NE(circle, nullptr);
             double cx = 0, cy = 0, r = 0;
             circle->GetCircleParams(cx, cy, r);
             EXPECT_DOUBLE_EQ(cx, 5);
             EXPECT_DOUBLE_EQ(cy, -5);
             EXPECT_DOUBLE_EQ(r, 4);
         }},
        {"ellipse without a radius", "<ellipse cx='5' cy='5' rx='4'/>",
         [](TImported& I) { EXPECT_TRUE(I.All.empty()); }},
        {"rounded rectangle", "<rect width='10' height='6' rx='2'/>",
         [&](TImported& I) {
             // The one radius serves both ways: four quarter circles between the sides.
             EXPECT_EQ(count(I, "TArco2D"), 4);
             extents(I, 0, -6, 10, 0);
             for (TGraphicObject* o : I.All)
                 for (const TVector2D& p : PointsOf(o))
                     EXPECT_FALSE(std::abs(p.X) < 1e-9 && std::abs(p.Y) < 1e-9) << "the sharp corner";
         }},
        {"rounded rectangle of radii larger than half its sides",
         "<rect width='10' height='4' rx='8' ry='9'/>",
         [&](TImported& I) {
             // Radii 5 and 2: ellipse quarters, and no straight piece longer than a point along X.
             EXPECT_EQ(count(I, "TArco2D"), 0);
             extents(I, 0, -4, 10, 0);
             for (TGraphicObject* o : I.All)
                 for (const TVector2D& p : PointsOf(o))
                     EXPECT_LE(std::hypot((p.X - 5) / 5, (p.Y + 2) / 2), 1 + 1e-9);
         }},
        {"a negative radius is none", "<rect width='10' height='6' rx='-2'/>",
         [](TImported& I) {
             ASSERT_EQ(I.All.size(), 1u);
             ExpectPoints(I.All[0], {{0, 0}, {10, 0}, {10, -6}, {0, -6}, {0, 0}});
         }},
        {"not displayed",
         "<g style='display:none'><line x2='1'/><line x2='4' style='display:inline'/></g>"
         "<line x2='2' display='none'/><line x2='3'/>",
         [](TImported& I) {
             ASSERT_EQ(I.All.size(), 1u);
             ExpectPoints(I.All[0], {{0, 0}, {3, 0}});
         }},
        {"hidden, and a part of it visible again",
         "<g visibility='hidden'><line x2='1'/><line x2='2' style='visibility:visible'/></g>"
         "<line x2='3' visibility='collapse'/>",
         [](TImported& I) {
             ASSERT_EQ(I.All.size(), 1u);
             ExpectPoints(I.All[0], {{0, 0}, {2, 0}});
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TImported imported(c.Body);
        c.Check(imported);
    }
}

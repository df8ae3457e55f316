/*
 * Builds point grids, bolt circles, lines, circles and arcs from typed values, and scans the
 * drawing for the report, small entities and end points. Each typed value goes through Finite or
 * Single, so values that are not finite become 0, and each count goes through PatternCount, which
 * caps it. The grid and the bolt circle are TContainer2D objects whose base point is set to the
 * lower left of their box. StartPlacing hands any of these objects to the positioning task. Each
 * of the three scans walks ObjectsIterator and applies its own visibility rules.
 */
#include "QVPatterns.h"

#include "QVCmp.h"
#include "QVContainer.h"
#include "QVCurves.h"
#include "QVDrawTasks.h"
#include "QVEntity.h"
#include "QVGeometry.h"
#include "QVList.h"
#include "QVSplines.h"
#include "QVVectText.h"
#include "UnitCatena.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

double Finite(double V)
{
    return std::isfinite(V) ? V : 0;
}

// A typed value as a 4-byte float holds it; one beyond its range counts as 0.
double Single(double V)
{
    // Finite is applied again after the cast because a finite double beyond float's range becomes
    // infinite as a float: 1e39 becomes infinity, then 0.
    return Finite(static_cast<double>(static_cast<float>(Finite(V))));
}

double Radians(double Deg)
{
    return Deg * Pi / 180;
}

} // namespace

int32_t PatternCount(double Value)
{
    // The negated comparison also catches NaN, since NaN > 0 is false, so NaN gives 0.
    if (!(Value > 0))
        return 0;
    // The value is truncated and then capped: 2.9 gives 2, and 1e9 gives 10000.
    return static_cast<int32_t>(std::min(std::trunc(Value), static_cast<double>(MaxPatternCount)));
}

std::unique_ptr<TContainer2D> MakePointGrid(double Dx, double Dy, double N, double M, double AngleDeg)
{
    const double dx = Single(Dx), dy = Single(Dy);
    const int32_t n = PatternCount(Single(N));
    // The row count is cut so that n * m never exceeds MaxGridPoints: with n = 10000, m is at most
    // 10. With n = 0, m is 0 and no division by zero happens.
    const int32_t m = std::min(PatternCount(Single(M)), n > 0 ? MaxGridPoints / n : 0);
    double a = Single(AngleDeg);
    // A negative angle is moved up by one turn, pointing the same way: -30 becomes 330.
    if (a < 0)
        a += 360;
    a = Radians(a);
    auto grid = std::make_unique<TContainer2D>(-1);
    // These are the unrotated width and height; with n or m at 0 they go negative, but the loops
    // then make no points.
    const double w = (n - 1) * dx, h = (m - 1) * dy;
    const auto rot = [&](double X, double Y) {
        return TVector2D{X * std::cos(a) - Y * std::sin(a), X * std::sin(a) + Y * std::cos(a)};
    };
    double minX = 0, minY = 0;
    // The lowest x and y over the rotated corners give the box's lower left. For a = 90, w = 20
    // and h = 10 the corners are (0,0), (0,20), (-10,0) and (-10,20), so the base point is
    // (-10,0).
    for (const TVector2D& c : {rot(0, 0), rot(w, 0), rot(0, h), rot(w, h)}) {
        minX = std::min(minX, c.X);
        minY = std::min(minY, c.Y);
    }
    grid->SetBasePoint(minX, minY);
    for (int32_t i = 0; i < m; ++i)
        for (int32_t j = 0; j < n; ++j) {
            // Since cos(a+π/2) = -sin a and sin(a+π/2) = cos a, each point equals rot(j*dx, i*dy):
            // j steps along a row and i steps across rows.
            const double x = std::cos(a) * j * dx + std::cos(a + Pi / 2) * i * dy;
            const double y = std::sin(a) * j * dx + std::sin(a + Pi / 2) * i * dy;
            grid->Objects.Add(std::make_unique<TPunto2D>(-1, TPoint2D{x, y, 1}));
        }
    grid->UpdateBox();
    return grid;
}

std::unique_ptr<TContainer2D> MakeBoltCircle(double R, double A0Deg, double StepDeg, double K, double D)
{
    const double r = Single(R), d = Single(D);
    double step = Single(StepDeg);
    // A step of -90 becomes 270; with K = 4 the points fall at 0, 270, 540 and 810 degrees, which
    // are 0, 270, 180 and 90.
    if (step < 0)
        step += 360;
    const double a0 = Radians(Single(A0Deg));
    step = Radians(step);
    const int32_t k = PatternCount(Single(K));
    auto bolt = std::make_unique<TContainer2D>(-1);
    for (int32_t i = 0; i < k; ++i) {
        const double a = a0 + i * step;
        const TPoint2D p{r * std::cos(a), r * std::sin(a), 1};
        bolt->Objects.Add(std::make_unique<TPunto2D>(-1, p));
        // The circle is given by its centre and a point d/2 to the right of it, so d is its
        // diameter. A d of 0 or less leaves only points.
        if (d > 0)
            bolt->Objects.Add(std::make_unique<TCerchio2D>(-1, p, TPoint2D{p.X + d / 2, p.Y, 1}));
    }
    bolt->UpdateBox();
    // The base point is set after UpdateBox because it reads Box. With k = 0 the box is not read
    // and the base point is (0,0).
    bolt->SetBasePoint(k > 0 ? bolt->Box.First.X : 0, k > 0 ? bolt->Box.First.Y : 0);
    return bolt;
}

std::unique_ptr<TLine2D> MakePolarLine(double Length, double AngleDeg)
{
    const double l = Single(Length), a = Radians(Single(AngleDeg));
    // For l = 10 and 90 degrees the end is about (0,10).
    return std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{l * std::cos(a), l * std::sin(a), 1});
}

std::unique_ptr<TCerchio2D> MakeCircleByDiameter(double D)
{
    // Only Finite is applied here, so D keeps double precision, unlike the grid's values.
    return std::make_unique<TCerchio2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{Finite(D) / 2, 0, 1});
}

std::unique_ptr<TArco2D> MakePolarArc(double D, double StartDeg, double EndDeg)
{
    return std::make_unique<TArco2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{Finite(D) / 2, 0, 1},
                                     Radians(Finite(StartDeg)), Radians(Finite(EndDeg)));
}

void StartPlacing(TQV_00CADProg& Prog, std::unique_ptr<TObject2D> Obj)
{
    // Only a container gets TQV_40ExplodeContainer as the next state and becomes Target; any other
    // object passes null for both.
    auto* container = dynamic_cast<TContainer2D*>(Obj.get());
    auto param = std::make_unique<TQV_40PositionObjectParam>(
        container ? StateClass<TQV_40ExplodeContainer>() : nullptr, std::move(Obj));
    param->Target = container;
    Prog.StartOperation(StateClass<TQV_40PositionObject>(), std::move(param));
}

TDrawingReport MakeDrawingReport(TQV_01Cmp2D& Drawing)
{
    TDrawingReport r;
    {
        TGraphicObjIterator it = Drawing.ObjectsIterator();
        for (TGraphicObject* obj = it.First(); obj; obj = it.Next()) {
            // An invisible object counts nowhere, not even in Hidden. A visible object on a hidden
            // layer counts only in Hidden.
            if (!obj->Visible)
                continue;
            if (!Drawing.Layers.GetLayer(obj->Layer).Visible) {
                ++r.Hidden;
                continue;
            }
            const auto* prim = dynamic_cast<const TPrimitive2D*>(obj);
            // The point count is read for every primitive but added only for ellipses, polylines
            // and splines; the other classes add fixed counts.
            const int32_t own = prim ? prim->Points().Count() : 0;
            // The tests run in order and the first match wins, so each object counts once. An
            // object matching no test is counted in no category.
            if (dynamic_cast<const TLine2D*>(obj)) {
                ++r.Lines;
                r.TotalPoints += 2;
            } else if (dynamic_cast<const TPunto2D*>(obj)) {
                ++r.Points;
                r.TotalPoints += 1;
            } else if (dynamic_cast<const TFrame2D*>(obj)) {
                ++r.Rectangles;
                r.TotalPoints += 4;
            } else if (dynamic_cast<const TArco2D*>(obj) || dynamic_cast<const TCerchio2D*>(obj)) {
                ++r.ArcsAndCircles;
                r.TotalPoints += 2;
            } else if (dynamic_cast<const TEllipse2D*>(obj)) {
                ++r.Ellipses;
                r.TotalPoints += own;
            } else if (dynamic_cast<const TPolyline2D*>(obj)) {
                ++r.Polylines;
                r.TotalPoints += own;
            } else if (dynamic_cast<const TBSpline2D*>(obj)) {
                ++r.Splines;
                r.TotalPoints += own;
            } else if (dynamic_cast<const TContainer2D*>(obj) || dynamic_cast<const TBlock2D*>(obj)) {
                ++r.Containers;
            } else if (dynamic_cast<const TJustifiedVectText2D*>(obj)) {
                ++r.Texts;
            }
        }
    }
    // The extents of an empty drawing are zero, not whatever the box held before.
    if (Drawing.ObjectsCount() > 0)
        Drawing.GetExtents(r.Extents);
    return r;
}

TSmallEntities FindSmallEntities(TQV_01Cmp2D& Drawing, double Threshold)
{
    TSmallEntities small;
    TGraphicObjIterator it = Drawing.ObjectsIterator();
    for (TGraphicObject* obj = it.First(); obj; obj = it.Next()) {
        const auto* o2 = dynamic_cast<const TObject2D*>(obj);
        // Objects that are not 2D, and points, are never reported.
        if (!o2 || dynamic_cast<const TPunto2D*>(obj))
            continue;
        // What the user can neither see nor select is left alone, as a window selection leaves
        // it: a hidden object, one on a hidden or locked layer.
        const TQV_21Layer& layer = Drawing.Layers.GetLayer(o2->Layer);
        if (!o2->Visible || !layer.Visible || !layer.Active)
            continue;
        const TRect2D& b = o2->Box;
        // The absolute value makes the corner order irrelevant, and both sides must be under the
        // threshold. With Threshold 1, a 0.5 by 2 box is not small.
        const double w = std::abs(b.Second.X - b.First.X), h = std::abs(b.Second.Y - b.First.Y);
        if (w < Threshold && h < Threshold) {
            small.IDs.push_back(obj->ID);
            // IDs and Centres grow together, so the same index refers to the same object in both.
            small.Centres.push_back({(b.First.X + b.Second.X) / 2, (b.First.Y + b.Second.Y) / 2});
        }
    }
    return small;
}

std::vector<TVector2D> EntityEndPoints(TQV_01Cmp2D& Drawing)
{
    std::vector<TVector2D> ends;
    TGraphicObjIterator it = Drawing.ObjectsIterator();
    for (TGraphicObject* obj = it.First(); obj; obj = it.Next()) {
        auto* o2 = dynamic_cast<TObject2D*>(obj);
        // Invisible objects and objects on hidden layers are skipped; unlike FindSmallEntities,
        // locked layers still count here.
        if (!o2 || !obj->Visible || !Drawing.Layers.GetLayer(obj->Layer).Visible)
            continue;
        const TEntXCatena e = TEntXCatena::Create(*o2);
        // Each chainable entity adds two points, its start and then its end.
        if (!e.Chainable())
            continue;
        ends.push_back(e.StartPoint);
        ends.push_back(e.EndPoint);
    }
    return ends;
}

// The editing tools' geometry: tables of picked pairs with their expected results (parallel and
// tangent cases, circles, faults), and seeded random cases checked for what each tool promises:
// a fillet arc touches both entities where they now end, trimmed and extended ends lie on the
// other entity, broken pieces cover the original, a join covers both inputs.
#include "EditGeometry.h"

#include "QVVariabili.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

// Pi is used to convert the tables' degrees to radians. Eps is the tolerance for values a table
// gives exactly, such as radii and sweeps.
constexpr double Pi = std::numbers::pi;
constexpr double Eps = 1e-9;

// Builds a segment whose A is the first point and B the second. ExpectLine and the trim and fillet
// checks compare A and B in that order, so the order of the arguments matters.
TEditShape L(double X1, double Y1, double X2, double Y2)
{
    return TEditShape::Line({X1, Y1}, {X2, Y2});
}
// An arc from degrees to degrees, counter-clockwise.
TEditShape A(double CX, double CY, double R, double FromDeg, double SweepDeg)
{
    // Start and Sweep are stored in radians. For example, A(0, 0, 1, 90, 90) has Start π/2 and
    // Sweep π/2, so it runs from (0, 1) to (-1, 0).
    return TEditShape::OfArc({{CX, CY}, R, FromDeg * Pi / 180, SweepDeg * Pi / 180});
}
TEditShape Circle(double CX, double CY, double R)
{
    // A full turn of 360 degrees. The circle tests expect IsFullCircle to hold for such a shape
    // and treat its angle-0 point, (CX + R, CY), as where it is cut open.
    return A(CX, CY, R, 0, 360);
}

double Dist(const TVector2D& P, const TVector2D& Q)
{
    // Plain Euclidean distance, computed with hypot.
    return std::hypot(P.X - Q.X, P.Y - Q.Y);
}

// Distance of P from the shape's infinite line or full circle.
double OffCarrier(const TEditShape& S, const TVector2D& P)
{
    // For an arc only the radial gap counts and the angular range is ignored. For example, P = (4,
    // 0) against any arc of radius 2 about the origin gives |4 - 2| = 2.
    if (S.IsArc)
        return std::fabs(Dist(P, S.Arc.Centre) - S.Arc.Radius);
    const double dx = S.B.X - S.A.X, dy = S.B.Y - S.A.Y;
    // The cross product of the direction with P - A, divided by the length, is the perpendicular
    // distance. For (0,0)-(10,0) and P = (3, 4): |10·4 - 0| / 10 = 4.
    return std::fabs(dx * (P.Y - S.A.Y) - dy * (P.X - S.A.X)) / std::hypot(dx, dy);
}

// Distance of P from the shape itself (segment, or arc by its angular range).
double OffShape(const TEditShape& S, const TVector2D& P)
{
    if (!S.IsArc) {
        const double dx = S.B.X - S.A.X, dy = S.B.Y - S.A.Y;
        // t is the projection parameter of P along A→B. Clamping it to [0, 1] makes points beyond
        // an end measure to that end. For (0,0)-(10,0) and P = (12, 3): t = 1.2 becomes 1, so the
        // distance is hypot(2, 3) from (10, 0).
        double t = ((P.X - S.A.X) * dx + (P.Y - S.A.Y) * dy) / (dx * dx + dy * dy);
        t = std::clamp(t, 0.0, 1.0);
        return Dist(P, {S.A.X + t * dx, S.A.Y + t * dy});
    }
    // AngleFromStart's value is compared with the sweep. Up to the sweep, plus a 1e-12 slack, P
    // lies within the arc's range and its radial gap is the distance.
    const double t = AngleFromStart(S.Arc, P);
    if (t <= S.Arc.Sweep + 1e-12 || IsFullCircle(S.Arc))
        return OffCarrier(S, P);
    // Outside the angular range the nearest point of the arc is one of its two ends.
    return std::min(Dist(P, ArcStartPoint(S.Arc)), Dist(P, ArcEndPoint(S.Arc)));
}

// Start first, then end, for both kinds. The break test relies on this order when it chains each
// piece's end to the next piece's start.
std::vector<TVector2D> Ends(const TEditShape& S)
{
    if (S.IsArc)
        return {ArcStartPoint(S.Arc), ArcEndPoint(S.Arc)};
    return {S.A, S.B};
}

void ExpectPoint(const TVector2D& P, double X, double Y, const std::string& What)
{
    // Absolute tolerance per coordinate. What names the failing point in the message.
    EXPECT_NEAR(P.X, X, 1e-9) << What;
    EXPECT_NEAR(P.Y, Y, 1e-9) << What;
}

void ExpectLine(const TEditShape& S, double X1, double Y1, double X2, double Y2, const std::string& What)
{
    // ASSERT in a void helper stops only this helper when it fails. The calling test goes on to
    // its next check.
    ASSERT_FALSE(S.IsArc) << What;
    ExpectPoint(S.A, X1, Y1, What + " A");
    ExpectPoint(S.B, X2, Y2, What + " B");
}

// ---- fillet ----

struct TFilletCase {
    // Labels the case in failure messages.
    const char* Name;
    // The two picked entities, passed to Fillet in this order.
    TEditShape S1, S2;
    // The pick points. They choose which corner gets the fillet and which parts are kept.
    TVector2D P1, P2;
    double Radius;
    // The fault the table expects. None means success.
    TEditFault Fault;
    // Expected fillet arc centre (when it succeeds).
    TVector2D Centre;
};

TEST(EditGeometry, FilletTable)
{
    // Worked centres. For crossing lines y = 0 and x = 5, the picks (2, 0) and (5, 3) choose the
    // upper left quadrant, so radius 1 gives (4, 1). For line and circle, the offset line y = 1
    // meets the circle of radius 2 + 1 = 3 about (5, 3) where (x - 5)² + 4 = 9, so x = 5 ± √5, and
    // the left pick takes 5 - √5. For two circles, the centre lies 2 from both (0, 0) and (3, 0):
    // x = 1.5, y = √(4 - 2.25) = √1.75.
    const TFilletCase cases[] = {
        {"crossing lines, upper left corner",
         L(0, 0, 10, 0),
         L(5, -5, 5, 5),
         {2, 0},
         {5, 3},
         1,
         TEditFault::None,
         {4, 1}},
        {"lines that do not reach",
         L(0, 0, 3, 0),
         L(5, 2, 5, 5),
         {1, 0},
         {5, 4},
         1,
         TEditFault::None,
         {4, 1}},
        {"crossing lines, lower right corner",
         L(0, 0, 10, 0),
         L(5, -5, 5, 5),
         {8, 0},
         {5, -3},
         1,
         TEditFault::None,
         {6, -1}},
        {"parallel lines", L(0, 0, 10, 0), L(0, 2, 10, 2), {1, 0}, {1, 2}, 1, TEditFault::Parallel, {}},
        {"antiparallel lines", L(0, 0, 10, 0), L(10, 2, 0, 2), {1, 0}, {1, 2}, 1, TEditFault::Parallel, {}},
        {"pick on the other line",
         L(0, 0, 10, 0),
         L(5, -5, 5, 5),
         {5, 0},
         {5, 3},
         1,
         TEditFault::PickOnEntity,
         {}},
        {"radius 0", L(0, 0, 10, 0), L(5, -5, 5, 5), {2, 0}, {5, 3}, 0, TEditFault::ZeroRadius, {}},
        {"negative radius", L(0, 0, 10, 0), L(5, -5, 5, 5), {2, 0}, {5, 3}, -1, TEditFault::ZeroRadius, {}},
        {"zero-length line", L(1, 1, 1, 1), L(5, -5, 5, 5), {1, 1}, {5, 3}, 1, TEditFault::Degenerate, {}},
        {"line and circle, tangent offsets",
         L(0, 0, 10, 0),
         Circle(5, 3, 1),
         {1, 0},
         {4, 3},
         1,
         TEditFault::None,
         {5, 1}},
        {"line and circle",
         L(0, 0, 10, 0),
         Circle(5, 3, 2),
         {1, 0},
         {4, 3},
         1,
         TEditFault::None,
         {5 - std::sqrt(5.0), 1}},
        {"line and circle far away",
         L(0, 0, 10, 0),
         Circle(5, 30, 1),
         {1, 0},
         {5, 29},
         1,
         TEditFault::NoCentre,
         {}},
        {"circle and line (swapped order)",
         Circle(5, 3, 2),
         L(0, 0, 10, 0),
         {4, 3},
         {1, 0},
         1,
         TEditFault::None,
         {5 - std::sqrt(5.0), 1}},
        {"two circles, tangent offsets",
         Circle(0, 0, 1),
         Circle(4, 0, 1),
         {0, 1},
         {4, 1},
         1,
         TEditFault::None,
         {2, 0}},
        {"two circles",
         Circle(0, 0, 1),
         Circle(3, 0, 1),
         {0, 1},
         {3, 1},
         1,
         TEditFault::None,
         {1.5, std::sqrt(1.75)}},
        {"concentric circles", Circle(0, 0, 1), Circle(0, 0, 5), {1, 0}, {5, 0}, 1, TEditFault::NoCentre, {}},
        {"zero-radius arc", A(0, 0, 0, 0, 90), L(0, 0, 10, 0), {0, 0}, {5, 0}, 1, TEditFault::Degenerate, {}},
    };
    for (const TFilletCase& c : cases) {
        // The last argument false asks for the trimming fillet. The construction test passes true
        // and expects the entities back untouched.
        const TCornerResult r = Fillet(c.S1, c.S2, c.P1, c.P2, c.Radius, false);
        EXPECT_EQ(r.Fault, c.Fault) << c.Name;
        // Either fault differing from None skips the geometry, so a wrong fault is reported once
        // and the arc of a failed result is never read.
        if (r.Fault != TEditFault::None || c.Fault != TEditFault::None)
            continue;
        ExpectPoint(r.Arc.Centre, c.Centre.X, c.Centre.Y, c.Name);
        EXPECT_NEAR(r.Arc.Radius, c.Radius, Eps) << c.Name;
        // The fillet arc is expected to be the short turn around the corner, never more than a
        // half turn.
        EXPECT_LT(r.Arc.Sweep, Pi + Eps) << c.Name;
    }
}

TEST(EditGeometry, FilletOfCrossingLinesCutsBothArmsAtTheTangentPoints)
{
    // The tangent points are (4, 0) and (5, 1). The pick (2, 0) lies left of the corner and the
    // pick (5, 3) above it, so those arms are the ones that stay.
    const TCornerResult r = Fillet(L(0, 0, 10, 0), L(5, -5, 5, 5), {2, 0}, {5, 3}, 1, false);
    ASSERT_EQ(r.Fault, TEditFault::None);
    ExpectLine(r.First, 0, 0, 4, 0, "first");
    ExpectLine(r.Second, 5, 1, 5, 5, "second");
    // Both lines were cut, so both are reported as changed.
    EXPECT_TRUE(r.FirstChanged && r.SecondChanged);
    // The quarter turn from (4, 0) to (5, 1) about (4, 1).
    ExpectPoint(ArcStartPoint(r.Arc), 4, 0, "arc start");
    ExpectPoint(ArcEndPoint(r.Arc), 5, 1, "arc end");
}

TEST(EditGeometry, APickBetweenTheCornerAndTheTangentPointKeepsItsArm)
{
    // Radius 25: the tangent point on the vertical line is (0, 25); the pick at (0, 10) lies on
    // the upper arm, which stays (from the tangent point up), not the lower one through the corner.
    const TCornerResult r = Fillet(L(-40, 0, 40, 0), L(0, -40, 0, 40), {-30, 0}, {0, 10}, 25, false);
    ASSERT_EQ(r.Fault, TEditFault::None);
    // The centre is (-25, 25), so the horizontal tangent point is (-25, 0). The pick at -30 lies
    // to its left, so the left part stays.
    ExpectLine(r.First, -40, 0, -25, 0, "horizontal");
    ExpectLine(r.Second, 0, 25, 0, 40, "vertical");
}

// Every field is compared whatever the kind, so the arc fields of a line (and the A, B of an arc)
// must come through unchanged too.
void ExpectSameShape(const TEditShape& Got, const TEditShape& Want, const std::string& What)
{
    ASSERT_EQ(Got.IsArc, Want.IsArc) << What;
    ExpectPoint(Got.A, Want.A.X, Want.A.Y, What + " A");
    ExpectPoint(Got.B, Want.B.X, Want.B.Y, What + " B");
    ExpectPoint(Got.Arc.Centre, Want.Arc.Centre.X, Want.Arc.Centre.Y, What + " centre");
    EXPECT_NEAR(Got.Arc.Radius, Want.Arc.Radius, Eps) << What;
    EXPECT_NEAR(Got.Arc.Start, Want.Arc.Start, Eps) << What;
    EXPECT_NEAR(Got.Arc.Sweep, Want.Arc.Sweep, Eps) << What;
}

// Each pair of kinds: the entities come back as they were, in their order, with the full circle
// at the fillet's centre.
TEST(EditGeometry, FilletConstructionLeavesTheEntitiesAndGivesAFullCircle)
{
    struct TCase {
        const char* Name;
        TEditShape S1, S2;
        TVector2D P1, P2;
        // The expected centre of the full circle, the same as the trimming fillet's centre for the
        // same picks.
        TVector2D Centre;
    } cases[] = {
        {"two lines", L(0, 0, 10, 0), L(5, -5, 5, 5), {2, 0}, {5, 3}, {4, 1}},
        {"line and arc", L(0, 0, 10, 0), A(5, 3, 2, 180, 180), {1, 0}, {4, 3}, {5 - std::sqrt(5.0), 1}},
        {"arc and line", A(5, 3, 2, 180, 180), L(0, 0, 10, 0), {4, 3}, {1, 0}, {5 - std::sqrt(5.0), 1}},
        {"two arcs", A(0, 0, 1, 0, 180), A(3, 0, 1, 0, 180), {0, 1}, {3, 1}, {1.5, std::sqrt(1.75)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // With the last argument true, the entities must come back unchanged and in order. The
        // fillet is expected as a whole circle of radius 1 at the corner's centre.
        const TCornerResult r = Fillet(c.S1, c.S2, c.P1, c.P2, 1, true);
        ASSERT_EQ(r.Fault, TEditFault::None);
        EXPECT_FALSE(r.FirstChanged || r.SecondChanged);
        ExpectSameShape(r.First, c.S1, "first");
        ExpectSameShape(r.Second, c.S2, "second");
        EXPECT_TRUE(IsFullCircle(r.Arc));
        EXPECT_NEAR(r.Arc.Radius, 1, Eps);
        ExpectPoint(r.Arc.Centre, c.Centre.X, c.Centre.Y, "centre");
    }
}

// A circle is cut open at its angle-0 point and at the tangent or cut point; the part that holds
// the pick stays, running counter-clockwise from its start to its end.
TEST(EditGeometry, FilletAndTrimCutACircleIntoAnArc)
{
    struct TCase {
        const char* Name;
        // Chooses Fillet with radius 1 when true, Trim when false.
        bool Fillet;
        TEditShape Line, Circle;
        TVector2D PickLine, PickCircle;
        // Whether the circle is expected to be opened into an arc.
        bool Cut;
        // The expected ends of the resulting arc. They are equal when the circle stays whole.
        TVector2D Start, End;
    } cases[] = {
        {"fillet: the arc runs from angle 0 to the tangent point",
         true,
         L(0, 0, 10, 0),
         Circle(5, 3, 1),
         {1, 0},
         {4, 3},
         true,
         {6, 3},
         {5, 2}},
        {"trim, upper pick: the upper half",
         false,
         L(0, 0, 2, 0),
         Circle(5, 0, 1),
         {1, 0},
         {4.5, 0.8},
         true,
         {6, 0},
         {4, 0}},
        {"trim, lower pick: the lower half",
         false,
         L(0, 0, 2, 0),
         Circle(5, 0, 1),
         {1, 0},
         {4.5, -0.8},
         true,
         {4, 0},
         {6, 0}},
        {"trim at the angle-0 point: the circle stays whole",
         false,
         L(8, 0, 10, 0),
         Circle(5, 0, 1),
         {9, 0},
         {5.5, 0.8},
         false,
         {6, 0},
         {6, 0}},
    };
    // Worked. For the fillet, the centre is (5, 1), so the tangent point on the circle is (5, 2),
    // and the kept arc runs from the angle-0 point (6, 3) counter-clockwise through the pick (4,
    // 3). For the trim, the line y = 0 meets the circle at (4, 0) and (6, 0). An upper pick keeps
    // 0 to 180 degrees, a lower pick keeps 180 to 360 degrees. In the last case the only cut is at
    // (6, 0), the angle-0 point itself.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both argument orders are run, so the result must not depend on which entity is passed
        // first.
        for (const bool circleFirst : {false, true}) {
            const TCornerResult r =
                circleFirst ? (c.Fillet ? Fillet(c.Circle, c.Line, c.PickCircle, c.PickLine, 1, false)
                                        : Trim(c.Circle, c.Line, c.PickCircle, c.PickLine))
                            : (c.Fillet ? Fillet(c.Line, c.Circle, c.PickLine, c.PickCircle, 1, false)
                                        : Trim(c.Line, c.Circle, c.PickLine, c.PickCircle));
            ASSERT_EQ(r.Fault, TEditFault::None);
            const TEditShape& circle = circleFirst ? r.First : r.Second;
            // The circle's changed flag must equal Cut. The line is extended or trimmed to reach
            // the circle in each case, so it is expected to change.
            EXPECT_EQ(circleFirst ? r.FirstChanged : r.SecondChanged, c.Cut);
            EXPECT_TRUE(circleFirst ? r.SecondChanged : r.FirstChanged);
            ASSERT_TRUE(circle.IsArc);
            EXPECT_EQ(IsFullCircle(circle.Arc), !c.Cut);
            ExpectPoint(ArcStartPoint(circle.Arc), c.Start.X, c.Start.Y, "start");
            ExpectPoint(ArcEndPoint(circle.Arc), c.End.X, c.End.Y, "end");
        }
    }
}

TEST(EditGeometry, FilletShortensAnArcOnlyWhereTheTangentPointLiesOnIt)
{
    // The lower left quarter of the circle about (5, 3) holds the tangent point (at about 222
    // degrees): the part before it goes.
    const TEditShape quarter = A(5, 3, 2, 180, 90);
    const TCornerResult cut =
        Fillet(L(0, 0, 10, 0), quarter, {1, 0}, ArcPoint(quarter.Arc, 250 * Pi / 180), 1, false);
    ASSERT_EQ(cut.Fault, TEditFault::None);
    EXPECT_TRUE(cut.SecondChanged);
    // The end at 270 degrees, (5, 1), stays, so its y of 1 shows that only the start moved.
    EXPECT_NEAR(ArcEndPoint(cut.Second.Arc).Y, 1, Eps);
    // The upper half does not meet the offset line on its side of the chord: no fillet.
    EXPECT_EQ(Fillet(L(0, 0, 10, 0), A(5, 3, 2, 0, 180), {1, 0}, {5, 5}, 1, false).Fault,
              TEditFault::NoCentre);
    // Two arcs: the tangent point on the first (at about 41 degrees) lies outside it, so it stays.
    const TCornerResult kept = Fillet(A(0, 0, 1, 60, 90), Circle(3, 0, 1), {0, 1}, {3, 1}, 1, false);
    ASSERT_EQ(kept.Fault, TEditFault::None);
    // The pick (0, 1), at 90 degrees, lies on the arc from 60 to 150 degrees, while the tangent
    // point lies before it. The arc is left whole.
    EXPECT_FALSE(kept.FirstChanged);
}

// ---- trim ----

struct TTrimCase {
    // Labels the case in failure messages.
    const char* Name;
    TEditShape S1, S2;
    TVector2D P1, P2;
    // Trim takes no radius, so the table holds only the expected fault.
    TEditFault Fault;
};

TEST(EditGeometry, TrimTable)
{
    // Worked. The line y = 0 meets the upper arc about (5, 0) at its ends (3, 0) and (7, 0). At y
    // = 5 the line passes above the arc's top at y = 2. The arcs of radius 2 about (0, 0) and (3,
    // 0) cross at x = 1.5, y = ±√1.75, which lies on the right half of the first arc and the left
    // half of the second. The quarter arcs meet only at their shared end (1, 0), which is expected
    // to count as no crossing.
    const TTrimCase cases[] = {
        {"crossing lines", L(0, 0, 10, 0), L(5, -5, 5, 5), {2, 0}, {5, 3}, TEditFault::None},
        {"lines that do not meet", L(0, 0, 3, 0), L(5, 2, 5, 5), {1, 0}, {5, 4}, TEditFault::None},
        {"parallel lines", L(0, 0, 10, 0), L(0, 1, 10, 1), {1, 0}, {1, 1}, TEditFault::Parallel},
        {"line through an arc", L(0, 0, 10, 0), A(5, 0, 2, 0, 180), {1, 0}, {5, 2}, TEditFault::None},
        {"line short of a circle", L(0, 0, 2, 0), Circle(5, 0, 1), {1, 0}, {5, 1}, TEditFault::None},
        {"line missing the arc", L(0, 5, 10, 5), A(5, 0, 2, 0, 180), {1, 5}, {5, 2}, TEditFault::NoCrossing},
        {"crossing arcs", A(0, 0, 2, -90, 180), A(3, 0, 2, 90, 180), {2, 0}, {1, 0}, TEditFault::None},
        {"arcs meeting at an end",
         A(0, 0, 1, 0, 90),
         A(2, 0, 1, 90, 90),
         {0, 1},
         {2, 1},
         TEditFault::NoCrossing},
        {"zero-length line", L(0, 0, 0, 0), L(5, -5, 5, 5), {0, 0}, {5, 3}, TEditFault::Degenerate},
    };
    for (const TTrimCase& c : cases) {
        // The table checks only the fault. The geometry of successful trims is checked by the
        // named and random tests.
        const TCornerResult r = Trim(c.S1, c.S2, c.P1, c.P2);
        EXPECT_EQ(r.Fault, c.Fault) << c.Name;
    }
}

TEST(EditGeometry, TrimKeepsThePickedSideEvenNearAnEnd)
{
    // The pick lies next to end A; the crossing lies inside: the part with the pick stays
    // (the end beyond the crossing goes), whichever end the pick is near.
    const TCornerResult r = Trim(L(0, 0, 10, 0), L(5, -5, 5, 5), {0.0001, 0}, {5, 4.9999});
    // The trim must not pick the part by the nearer end. The pick at 0.0001 keeps 0 to 5, and the
    // pick at 4.9999 keeps 0 to 5 of the vertical line.
    ASSERT_EQ(r.Fault, TEditFault::None);
    ExpectLine(r.First, 0, 0, 5, 0, "first");
    ExpectLine(r.Second, 5, 0, 5, 5, "second");
    // Lines that do not reach are both extended to the crossing.
    const TCornerResult e = Trim(L(0, 0, 3, 0), L(5, 2, 5, 5), {1, 0}, {5, 4});
    ExpectLine(e.First, 0, 0, 5, 0, "extended first");
    ExpectLine(e.Second, 5, 0, 5, 5, "extended second");
}

// ---- break ----

struct TBreakCase {
    const char* Name;
    TEditShape S1, S2;
    // The expected piece counts of CutShape for each entity. Zero means the crossing list itself
    // must be empty.
    size_t Pieces1, Pieces2;
};

TEST(EditGeometry, BreakTable)
{
    // The line counts follow from the crossings. A T touch cuts the horizontal line at (5, 0) but
    // meets the vertical one at its end, giving 2 and 1. The line y = 1 crosses the upper arc
    // twice at x = ±√3, giving 3 and 3. The circle counts match a circle also being split at its
    // angle-0 point: crossings at 60 and 300 degrees give three pieces, a single touch at 90
    // degrees gives two, and crossings at 0 and 180 degrees give two.
    const TBreakCase cases[] = {
        {"crossing lines", L(0, 0, 10, 0), L(5, -5, 5, 5), 2, 2},
        {"T touch", L(0, 0, 10, 0), L(5, 0, 5, 5), 2, 1},
        {"shared end", L(0, 0, 10, 0), L(10, 0, 10, 5), 0, 0},
        {"line through an arc twice", L(-5, 1, 5, 1), A(0, 0, 2, 0, 180), 3, 3},
        {"line through a circle's centre", L(-5, 0, 5, 0), Circle(0, 0, 2), 3, 2},
        {"line touching a circle", L(-5, 2, 5, 2), Circle(0, 0, 2), 2, 2},
        {"two circles", Circle(0, 0, 2), Circle(2, 0, 2), 3, 3},
        {"arc starting on a line", L(-5, 0, 5, 0), A(0, 0, 2, 0, 90), 2, 1},
    };
    for (const TBreakCase& c : cases) {
        // One crossing list is used to cut both shapes, so each shape is cut at the same points.
        const std::vector<TVector2D> xs = ShapeCrossings(c.S1, c.S2);
        if (c.Pieces1 == 0) {
            EXPECT_TRUE(xs.empty()) << c.Name;
            continue;
        }
        EXPECT_EQ(CutShape(c.S1, xs).size(), c.Pieces1) << c.Name;
        EXPECT_EQ(CutShape(c.S2, xs).size(), c.Pieces2) << c.Name;
    }
}

TEST(EditGeometry, PolylineCrossingThroughAVertexCutsOnce)
{
    // Q runs through P's vertex (5, 0): one cut of P there, no piece of no length.
    const std::vector<TVector2D> p{{0, 0}, {5, 0}, {10, 0}}, q{{5, -5}, {5, 5}};
    std::vector<TCutPoint> cp, cq;
    // The cut points of each polyline are filled into cp and cq. The vertex crossing must be
    // reported once, not once per segment that meets there.
    CrossPolylines(p, q, cp, cq);
    EXPECT_EQ(cp.size(), 1U);
    EXPECT_EQ(cq.size(), 1U);
    const auto pieces = CutPolyline(p, cp);
    ASSERT_EQ(pieces.size(), 2U);
    // Two points per piece means the shared vertex was not repeated into a zero-length segment.
    EXPECT_EQ(pieces[0].size(), 2U);
    EXPECT_EQ(pieces[1].size(), 2U);
    EXPECT_EQ(CutPolyline(q, cq).size(), 2U);
}

// ---- divide, join, extend ----

TEST(EditGeometry, DivideHalves)
{
    // Divide returns a pair, taken apart here by a structured binding.
    const auto [l1, l2] = Divide(L(0, 0, 10, 0));
    ExpectLine(l1, 0, 0, 5, 0, "first half");
    ExpectLine(l2, 5, 0, 10, 0, "second half");
    const auto [c1, c2] = Divide(Circle(0, 0, 1));
    EXPECT_NEAR(c1.Arc.Sweep, Pi, Eps);
    // The circle is split at π: the first half has sweep π and the second starts at (-1, 0).
    ExpectPoint(ArcStartPoint(c2.Arc), -1, 0, "second half of the circle");
}

struct TJoinCase {
    const char* Name;
    TEditShape S1, S2;
    // The expected fault, checked for both argument orders.
    TEditFault Fault;
    // Read only when the join succeeds.
    double Length; // of the joined shape
};

TEST(EditGeometry, JoinTable)
{
    const TJoinCase cases[] = {
        {"collinear with a gap", L(0, 0, 2, 0), L(5, 0, 8, 0), TEditFault::None, 8},
        {"overlapping", L(0, 0, 5, 0), L(3, 0, 8, 0), TEditFault::None, 8},
        {"one inside the other", L(0, 0, 8, 0), L(3, 0, 4, 0), TEditFault::None, 8},
        {"not collinear", L(0, 0, 2, 0), L(5, 1, 8, 1), TEditFault::NotCollinear, 0},
        {"arcs end to start", A(0, 0, 1, 0, 90), A(0, 0, 1, 90, 90), TEditFault::None, Pi},
        {"arcs start to end", A(0, 0, 1, 90, 90), A(0, 0, 1, 0, 90), TEditFault::None, Pi},
        {"arcs with a gap", A(0, 0, 1, 0, 45), A(0, 0, 1, 90, 45), TEditFault::None, 0.75 * Pi},
        {"arcs covering the circle", A(0, 0, 1, 0, 200), A(0, 0, 1, 180, 200), TEditFault::None, 2 * Pi},
        {"arcs of other circles", A(0, 0, 1, 0, 90), A(0, 0, 2, 90, 90), TEditFault::NotConcentric, 0},
    };
    for (const TJoinCase& c : cases) {
        // Order 0 passes S1 first and order 1 swaps the inputs. Both must give the same fault and
        // length.
        for (int order = 0; order < 2; ++order) {
            const TJoinResult r = order == 0 ? Join(c.S1, c.S2) : Join(c.S2, c.S1);
            EXPECT_EQ(r.Fault, c.Fault) << c.Name << " order " << order;
            if (r.Fault == TEditFault::None) {
                EXPECT_NEAR(ShapeLength(r.Joined), c.Length, 1e-9) << c.Name << " order " << order;
            }
        }
    }
}

struct TExtendCase {
    const char* Name;
    TEditShape S;
    double Length;
    // The pick chooses which end moves.
    TVector2D Pick;
    TEditFault Fault;
    // The expected length after the change. It is read only on success.
    double NewLength;
};

TEST(EditGeometry, ExtendTable)
{
    // Worked. Lengthening by 2 moves an end to 12. Shortening by 3 leaves 7. Shortening by 15
    // moves the end to -5, past the other end, leaving a line of length 5. Shortening by exactly
    // 10 leaves nothing. An arc of 300 degrees on a unit circle grows by π/2, which is 90 degrees,
    // and is capped at the full 2π. An arc is not turned round, so any shortening by its length or
    // more faults.
    const TExtendCase cases[] = {
        {"line near its second end", L(0, 0, 10, 0), 2, {9, 0}, TEditFault::None, 12},
        {"line picked in the middle", L(0, 0, 10, 0), 2, {5, 0}, TEditFault::None, 12},
        {"line shortened", L(0, 0, 10, 0), -3, {9, 0}, TEditFault::None, 7},
        {"line turned round past its other end", L(0, 0, 10, 0), -15, {9, 0}, TEditFault::None, 5},
        {"line shortened to nothing", L(0, 0, 10, 0), -10, {9, 0}, TEditFault::TooShort, 0},
        {"length 0", L(0, 0, 10, 0), 0, {9, 0}, TEditFault::ZeroLength, 0},
        {"zero-length line", L(1, 1, 1, 1), 2, {1, 1}, TEditFault::Degenerate, 0},
        {"arc of 300 degrees by 90 more", A(0, 0, 1, 0, 300), Pi / 2, {1, 0}, TEditFault::None, 2 * Pi},
        {"arc shortened by its length", A(0, 0, 1, 0, 90), -Pi / 2, {1, 0}, TEditFault::TooShort, 0},
        {"arc shortened by more than its length", A(0, 0, 1, 0, 90), -5, {1, 0}, TEditFault::TooShort, 0},
        {"full circle", Circle(0, 0, 1), 1, {1, 0}, TEditFault::FullCircle, 0},
    };
    for (const TExtendCase& c : cases) {
        const TExtendResult r = Extend(c.S, c.Length, c.Pick);
        EXPECT_EQ(r.Fault, c.Fault) << c.Name;
        if (r.Fault == TEditFault::None) {
            EXPECT_NEAR(ShapeLength(r.Shape), c.NewLength, 1e-9) << c.Name;
        }
    }
    // Picked exactly in the middle, the first end grows; an arc picked near its start grows back.
    ExpectLine(Extend(L(0, 0, 10, 0), 2, {5, 0}).Shape, -2, 0, 10, 0, "middle pick");
    // The pick (1, 0.1) is nearer the arc's start (1, 0), so the start moves back by 90 degrees to
    // (0, -1) while the end (0, 1) stays.
    const TExtendResult back = Extend(A(0, 0, 1, 0, 90), Pi / 2, {1, 0.1});
    ExpectPoint(ArcEndPoint(back.Shape.Arc), 0, 1, "end stays");
    ExpectPoint(ArcStartPoint(back.Shape.Arc), 0, -1, "start grows back");
    // With both points equal, ExtendPoint's result is expected to test false.
    EXPECT_FALSE(ExtendPoint({1, 1}, {1, 1}, 2));
}

// ---- constructions ----

TEST(EditGeometry, Constructions)
{
    // The foot may lie beyond the line's end.
    ExpectLine(PerpendicularLine(L(0, 0, 2, 0), {3, 4}).Shape, 3, 4, 3, 0, "perpendicular");
    // Faults are checked for a pick on the line, for a zero-length line, and for a pick at a
    // circle's centre.
    EXPECT_EQ(PerpendicularLine(L(0, 0, 2, 0), {1, 0}).Fault, TEditFault::PickOnEntity);
    EXPECT_EQ(PerpendicularLine(L(0, 0, 0, 0), {1, 0}).Fault, TEditFault::Degenerate);
    EXPECT_EQ(PerpendicularLine(Circle(0, 0, 5), {0, 0}).Fault, TEditFault::PickAtCentre);
    // The pick (0, 10) lies 5 from the circle of radius 5, and that gap is the expected radius.
    const TConstructResult touch = TouchingCircle(Circle(0, 0, 5), {0, 10});
    ASSERT_EQ(touch.Fault, TEditFault::None);
    EXPECT_NEAR(touch.Shape.Arc.Radius, 5, Eps);
    EXPECT_EQ(TouchingCircle(L(0, 0, 2, 0), {1, 0}).Fault, TEditFault::PickOnEntity);

    const TEditArc c1 = Circle(0, 0, 1).Arc, c2 = Circle(4, 0, 1).Arc;
    // Unit circles about (0, 0) and (4, 0): the upper outer tangent runs from (0, 1) to (4, 1).
    // The picks choose the tangent among the four.
    ExpectLine(TangentLine2Circles(c1, c2, {0, 1}, {4, 1}).Shape, 0, 1, 4, 1, "upper outer tangent");
    // An inner tangent crosses between the circles, so its first end is above the axis and its
    // second below.
    const TEditShape inner = TangentLine2Circles(c1, c2, {0, 1}, {4, -1}).Shape;
    EXPECT_GT(inner.A.Y, 0);
    EXPECT_LT(inner.B.Y, 0);
    EXPECT_EQ(TangentLine2Circles(c1, Circle(0, 0, 3).Arc, {0, 1}, {0, 3}).Fault, TEditFault::Concentric);
    // The unit circle about the origin lies inside the circle of radius 3 about (0.5, 0), since
    // 0.5 < 3 - 1, so no common tangent exists.
    EXPECT_EQ(TangentLine2Circles(c1, Circle(0.5, 0, 3).Arc, {0, 1}, {0, 3}).Fault, TEditFault::NoTangent);

    const TEditArc r5 = Circle(0, 0, 5).Arc;
    // The expected lines are horizontal, of length 10, touching the circle of radius 5 at its top
    // or bottom. The side follows the pick's sign of y.
    ExpectLine(TangentLineAtAngle(r5, 10, 0, {0, 8}).Shape, 0, 5, 10, 5, "tangent above");
    ExpectLine(TangentLineAtAngle(r5, 10, 0, {0, -8}).Shape, 0, -5, 10, -5, "tangent below");
    // With the second argument 0 the call faults with ZeroLength.
    EXPECT_EQ(TangentLineAtAngle(r5, 0, 0, {0, 8}).Fault, TEditFault::ZeroLength);
}

// ---- seeded random cases ----

struct TRandom {
    // A fixed seed per test makes every run draw the same cases, so a failing case number can be
    // reproduced.
    std::mt19937 Gen;
    explicit TRandom(unsigned Seed) : Gen(Seed) {}
    // A fresh uniform distribution on [Lo, Hi) draws from the shared generator each call.
    double U(double Lo, double Hi) { return std::uniform_real_distribution<double>(Lo, Hi)(Gen); }
    // A point in the square from -50 to 50 on each axis.
    TVector2D P() { return {U(-50, 50), U(-50, 50)}; }
    TEditShape Shape(bool Arc)
    {
        if (!Arc)
            return TEditShape::Line(P(), P());
        // Radius from 1 to 30, start anywhere, sweep from 0.2 up to nearly a full turn.
        return TEditShape::OfArc({P(), U(1, 30), U(0, 2 * Pi), U(0.2, 2 * Pi)});
    }
    // A point on the shape (not at an end).
    TVector2D On(const TEditShape& S)
    {
        // t stays between 5% and 95% of the length or sweep, keeping picks away from the ends.
        const double t = U(0.05, 0.95);
        if (!S.IsArc)
            return {S.A.X + t * (S.B.X - S.A.X), S.A.Y + t * (S.B.Y - S.A.Y)};
        // ArcPoint takes an absolute angle, so the offset is added to Start.
        return ArcPoint(S.Arc, S.Arc.Start + t * S.Arc.Sweep);
    }
};

// Where the infinite lines of two (not parallel) lines cross.
TVector2D Crossing(const TEditShape& L1, const TEditShape& L2)
{
    const TVector2D u{L1.B.X - L1.A.X, L1.B.Y - L1.A.Y}, v{L2.B.X - L2.A.X, L2.B.Y - L2.A.Y};
    const TVector2D w{L2.A.X - L1.A.X, L2.A.Y - L1.A.Y};
    // Solves A1 + t·u = A2 + s·v with 2D cross products: t = (w × v) / (u × v). For (0,0)-(10,0)
    // and (5,-5)-(5,5): w × v = 5·10 = 50 and u × v = 100, so t = 0.5, giving (5, 0). The caller
    // uses it only for two lines that Fillet accepted.
    const double t = (w.X * v.Y - w.Y * v.X) / (u.X * v.Y - u.Y * v.X);
    return {L1.A.X + t * u.X, L1.A.Y + t * u.Y};
}

// The point of the arc's ends that is nearer to P.
const TVector2D& NearerEnd(const std::vector<TVector2D>& E, const TVector2D& P)
{
    // A tie goes to E[1]. The returned reference points into E, so the caller uses it within the
    // same expression that makes E.
    return Dist(E[0], P) < Dist(E[1], P) ? E[0] : E[1];
}

TEST(EditGeometry, RandomFilletsTouchBothEntitiesWhereTheyEnd)
{
    // The geometric checks use the program's own tolerance from SystemTol.
    const double tol = SystemTol();
    TRandom rnd(20261211);
    int done = 0;
    for (int i = 0; i < 3000; ++i) {
        // Each i mod 3 gives a kind: 0 is two lines, 1 is a line and an arc, 2 is two arcs.
        const TEditShape s1 = rnd.Shape(i % 3 == 2), s2 = rnd.Shape(i % 3 != 0);
        const TVector2D p1 = rnd.On(s1), p2 = rnd.On(s2);
        const double radius = rnd.U(0.5, 10);
        const TCornerResult r = Fillet(s1, s2, p1, p2, radius, false);
        // Random cases that fault (parallel lines, no centre) are skipped. done counts the checked
        // ones, and more than 500 of the 3000 are required at the end.
        if (r.Fault != TEditFault::None)
            continue;
        ++done;
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_NEAR(r.Arc.Radius, radius, 1e-9);
        const std::vector<TVector2D> arcEnds = Ends(TEditShape::OfArc(r.Arc));
        // Each entity's carrier passes through one end of the fillet arc, and touches it there:
        // the radius to that end is perpendicular to a line, along the radius of an arc.
        for (int k = 0; k < 2; ++k) {
            const TEditShape& s = k == 0 ? s1 : s2;
            const TEditShape& out = k == 0 ? r.First : r.Second;
            const bool changed = k == 0 ? r.FirstChanged : r.SecondChanged;
            const TVector2D t =
                OffCarrier(s, arcEnds[0]) < OffCarrier(s, arcEnds[1]) ? arcEnds[0] : arcEnds[1];
            EXPECT_LE(OffCarrier(s, t), tol);
            const TVector2D rt{t.X - r.Arc.Centre.X, t.Y - r.Arc.Centre.Y};
            if (!s.IsArc) {
                const TVector2D d{s.B.X - s.A.X, s.B.Y - s.A.Y};
                // The dot product of the fillet radius with the line direction, over the line's
                // length, is zero when that radius is perpendicular to the line.
                EXPECT_LE(std::fabs(rt.X * d.X + rt.Y * d.Y) / std::hypot(d.X, d.Y), tol);
            } else {
                const TVector2D rc{t.X - s.Arc.Centre.X, t.Y - s.Arc.Centre.Y};
                // The cross product of the fillet radius with the entity's radius at t is zero
                // when both lie along one direction, so the circles touch at t.
                EXPECT_LE(std::fabs(rt.X * rc.Y - rt.Y * rc.X) / std::hypot(rc.X, rc.Y), tol);
            }
            // A changed entity now ends at its tangent point and keeps the picked part: an arc
            // or a line beside an arc still holds its pick; of two lines, each keeps the arm on
            // its pick's side of the corner.
            if (changed) {
                const TVector2D pick = k == 0 ? p1 : p2;
                // The changed entity's nearer end must coincide with the tangent point.
                EXPECT_LE(Dist(NearerEnd(Ends(out), t), t), tol);
                if (s1.IsArc || s2.IsArc) {
                    EXPECT_LE(OffShape(out, pick), tol);
                } else {
                    const TVector2D x = Crossing(s1, s2);
                    const TVector2D mid{(out.A.X + out.B.X) / 2 - x.X, (out.A.Y + out.B.Y) / 2 - x.Y};
                    // The kept segment's midpoint, taken from the corner, must point to the pick's
                    // side: the dot product is zero or more.
                    EXPECT_GE(mid.X * (pick.X - x.X) + mid.Y * (pick.Y - x.Y), 0);
                }
            }
        }
    }
    EXPECT_GT(done, 500);
}

TEST(EditGeometry, RandomTrimsEndOnTheOtherEntity)
{
    const double tol = SystemTol();
    TRandom rnd(7);
    int done = 0;
    for (int i = 0; i < 3000; ++i) {
        const TEditShape s1 = rnd.Shape(i % 3 == 2), s2 = rnd.Shape(i % 3 != 0);
        const TVector2D p1 = rnd.On(s1), p2 = rnd.On(s2);
        const TCornerResult r = Trim(s1, s2, p1, p2);
        if (r.Fault != TEditFault::None)
            continue;
        ++done;
        SCOPED_TRACE("case " + std::to_string(i));
        // Some end of each result lies on both carriers: the cut point.
        for (const TEditShape* out : {&r.First, &r.Second}) {
            const std::vector<TVector2D> e = Ends(*out);
            // The summed distances to both carriers are near zero only at the cut point, hence the
            // 2·tol limit for the smaller sum.
            const double off0 = OffCarrier(s1, e[0]) + OffCarrier(s2, e[0]);
            const double off1 = OffCarrier(s1, e[1]) + OffCarrier(s2, e[1]);
            EXPECT_LE(std::min(off0, off1), 2 * tol);
        }
        // Each trimmed entity must still hold its pick.
        EXPECT_LE(OffShape(r.First, p1), tol);
        EXPECT_LE(OffShape(r.Second, p2), tol);
    }
    EXPECT_GT(done, 500);
}

TEST(EditGeometry, RandomBreaksCoverTheOriginal)
{
    TRandom rnd(99);
    int done = 0;
    for (int i = 0; i < 3000; ++i) {
        const TEditShape s1 = rnd.Shape(i % 3 == 2), s2 = rnd.Shape(i % 3 != 0);
        const std::vector<TVector2D> xs = ShapeCrossings(s1, s2);
        // Pairs without crossings have nothing to cut. More than 200 cut pairs are required.
        if (xs.empty())
            continue;
        ++done;
        SCOPED_TRACE("case " + std::to_string(i));
        for (const TEditShape* s : {&s1, &s2}) {
            const std::vector<TEditShape> pieces = CutShape(*s, xs);
            double total = 0;
            for (size_t k = 0; k < pieces.size(); ++k) {
                total += ShapeLength(pieces[k]);
                // No piece may be as short as the tolerance or shorter.
                EXPECT_GT(ShapeLength(pieces[k]), SystemTol());
                // Each piece starts where the one before ends.
                if (k > 0) {
                    EXPECT_LE(Dist(Ends(pieces[k - 1])[1], Ends(pieces[k])[0]), 1e-7);
                }
            }
            // Pieces laid end to end must add up to the original length.
            EXPECT_NEAR(total, ShapeLength(*s), 1e-7);
        }
    }
    EXPECT_GT(done, 200);
}

TEST(EditGeometry, RandomJoinsCoverBothInputs)
{
    const double tol = SystemTol();
    TRandom rnd(5);
    for (int i = 0; i < 2000; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        TEditShape s1, s2;
        // Even cases take two segments on one infinite line, with t from -1 to 1 along a→b, so
        // they may overlap, leave a gap or contain one another. Odd cases take two arcs on one
        // circle.
        if (i % 2 == 0) {
            // Two pieces of one line.
            const TVector2D a = rnd.P(), b = rnd.P();
            const auto at = [&](double t) { return TVector2D{a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)}; };
            s1 = TEditShape::Line(at(rnd.U(-1, 1)), at(rnd.U(-1, 1)));
            s2 = TEditShape::Line(at(rnd.U(-1, 1)), at(rnd.U(-1, 1)));
        } else {
            const TVector2D c = rnd.P();
            const double r = rnd.U(1, 20);
            s1 = TEditShape::OfArc({c, r, rnd.U(0, 2 * Pi), rnd.U(0.1, 3)});
            s2 = TEditShape::OfArc({c, r, rnd.U(0, 2 * Pi), rnd.U(0.1, 3)});
        }
        const TJoinResult r = Join(s1, s2);
        // Degenerate results are skipped. Any other fault fails, since the inputs are collinear or
        // concentric by construction.
        if (r.Fault == TEditFault::Degenerate)
            continue;
        ASSERT_EQ(r.Fault, TEditFault::None);
        for (const TEditShape* s : {&s1, &s2})
            for (const TVector2D& e : Ends(*s))
                EXPECT_LE(OffShape(r.Joined, e), 1e-6 + tol);
        // The join must have the same length in either argument order.
        EXPECT_NEAR(ShapeLength(Join(s2, s1).Joined), ShapeLength(r.Joined), 1e-7);
    }
}

TEST(EditGeometry, RandomExtensionsChangeTheLengthByTheLengthGiven)
{
    TRandom rnd(3);
    for (int i = 0; i < 2000; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const TEditShape s = rnd.Shape(i % 2 == 1);
        const double length = rnd.U(-5, 5);
        const TExtendResult r = Extend(s, length, rnd.On(s));
        if (r.Fault != TEditFault::None)
            continue;
        // An arc's length is capped at its circumference. A line shortened past its other end
        // turns round, so its length is the absolute value, as in ExtendTable's case that shortens
        // by 15.
        const double want = s.IsArc ? std::min(ShapeLength(s) + length, 2 * Pi * s.Arc.Radius)
                                    : std::fabs(ShapeLength(s) + length);
        EXPECT_NEAR(ShapeLength(r.Shape), want, 1e-7);
    }
}

} // namespace

/*
 * Tests the tolerance-driven geometry in QVGeometry.h: tolerant comparisons, circle and line
 * sides, quadrants, sweeps, arc flattening, nearest points, offsets, vertex tangents and box
 * transforms. The GeometryTest fixture aims the global references SystemTolRef, ChainTolRef and
 * SimulTolRef at its own fields in SetUp. A test can then change SysTol, ChTol or SimTol mid-body,
 * and the next call reads the new value. TearDown restores the defaults before the fields are
 * destroyed. A file-local helper computes the expected box of a transformed rectangle, so
 * TransformRect2D and TransformBox2D can be compared bit for bit.
 */
#include "QVGeometry.h"
#include "QVVariabili.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;
const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Publishes its own tolerances for the test and puts the defaults back afterwards.
class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The references must be set before any test body runs, because the functions under test
        // read the tolerances through them.
        SystemTolRef = &SysTol;
        ChainTolRef = &ChTol;
        SimulTolRef = &SimTol;
    }
    // Without this reset, the references would still point into a destroyed fixture when later
    // tests run.
    void TearDown() override { ResetToleranceRefs(); }

    // The tests show which value drives what: ChTol drives IsCollinear, SimTol drives
    // ArcToPoints2D, and SysTol drives the tolerant comparisons.
    double SysTol = 0.0001;
    double ChTol = 0.0025;
    double SimTol = 0.025;
};

} // namespace

TEST_F(GeometryTest, TolerantComparisons)
{
    // Values a power of two apart so that "exactly SystemTol apart" survives rounding.
    SysTol = 0.0625;
    // A difference of exactly 0.0625 counts as equal, so the tolerance is inclusive. For the same
    // reason 1 passes as greater or equal to 1.0625, but not to 1.125.
    EXPECT_TRUE(IsEqual(1, 1.0625));
    EXPECT_FALSE(IsDifferent(1, 1.0625));
    EXPECT_TRUE(IsGreaterOrEqual(1, 1.0625));
    EXPECT_FALSE(IsGreaterOrEqual(1, 1.125));

    // A square window, not a distance.
    EXPECT_TRUE(IsSamePoint({0, 0}, {0.9 * SysTol, 0.9 * SysTol}));
    // (2, 4, 2) is (1, 2) after dividing by W, while (2, 4, 1) is not.
    EXPECT_TRUE(IsSamePoint2D({2, 4, 2}, {1, 2, 1}));
    EXPECT_FALSE(IsSamePoint2D({2, 4, 2}, {2, 4, 1}));

    // The tolerance is read at each call.
    SysTol = 0.01;
    EXPECT_FALSE(IsEqual(1, 1.0625));
}

TEST_F(GeometryTest, CircleSideIsStrictInsideAndTolerantOutside)
{
    const double eps = 1e-9;
    // With SysTol 0.0001, a point 1e-9 inside still reports -1, but a point 1e-9 outside reports 0
    // (on the circle). Only a clear outside point such as 6 gives 1.
    EXPECT_EQ(CircleSide({0, 0}, {5 - eps, 0}, 5), -1);
    EXPECT_EQ(CircleSide({0, 0}, {5 + eps, 0}, 5), 0);
    EXPECT_EQ(CircleSide({0, 0}, {6, 0}, 5), 1);
}

TEST_F(GeometryTest, CollinearComparesTwiceTheAreaWithChainTol)
{
    // The area term is base 10 times height 0.0002, which is 0.002 and within ChTol 0.0025. A
    // height of 0.0003 gives 0.003, which is not.
    EXPECT_TRUE(IsCollinear({0, 0}, {10, 0}, {5, 0.0002})); // area term 0.002
    EXPECT_FALSE(IsCollinear({0, 0}, {10, 0}, {5, 0.0003}));
}

TEST_F(GeometryTest, QuadrantsOwnTheirPositiveAxes)
{
    struct Case {
        double x, y;
        int quadrant;
    };
    // The origin is quadrant 0. Each quadrant includes the positive axis at its start: +X is 1, +Y
    // is 2, -X is 3 and -Y is 4.
    const std::vector<Case> cases = {{0, 0, 0},  {1, 0, 1}, {0, 1, 2},   {-1, 0, 3},
                                     {0, -1, 4}, {1, 1, 1}, {-1, -1, 3}, {1, -1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(Quadrant(c.x, c.y), c.quadrant);
    }
}

TEST_F(GeometryTest, AnglesAndSweeps)
{
    // PointsAngle returns values in [0, 2 Pi) and the signed form returns (-Pi, Pi], so straight
    // down is 3 Pi / 2 and -Pi / 2 respectively.
    EXPECT_DOUBLE_EQ(PointsAngle({0, 0}, {0, -1}), 3 * Pi / 2);
    EXPECT_DOUBLE_EQ(PointsAngleSigned({0, 0}, {0, -1}), -Pi / 2);

    struct Case {
        const char* name;
        int dir;
        double start, end, sweep;
    };
    // Equal angles sweep a full turn in either direction. Clockwise from 0 to Pi / 2 is 3 Pi / 2.
    // Direction 0 gives 2 Pi - 0.5 for 1.0 to 0.5, the same as the counter-clockwise sweep.
    const std::vector<Case> cases = {
        {"equal angles are a full turn", 1, 1.0, 1.0, 2 * Pi},
        {"quarter counter-clockwise", 1, 0, Pi / 2, Pi / 2},
        {"three quarters clockwise", -1, 0, Pi / 2, 3 * Pi / 2},
        {"clockwise equal angles", -1, 1.0, 1.0, 2 * Pi},
        {"other direction is the plain difference", 0, 1.0, 0.5, 2 * Pi - 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(ArcSweep(c.dir, c.start, c.end), c.sweep);
    }
    // Passing true here matches direction -1 of ArcSweep.
    EXPECT_DOUBLE_EQ(ArcSweepCW(true, 0, Pi / 2), 3 * Pi / 2);
    EXPECT_DOUBLE_EQ(AngleBetween({1, 0}, {-1, 0}), Pi);
    // A zero-length vector yields exactly 0 instead of a division by zero.
    EXPECT_EQ(AngleBetween({0, 0}, {1, 0}), 0);
    // Parallel vectors whose rounded cosine exceeds 1 still give an angle, not NaN.
    EXPECT_FALSE(std::isnan(AngleBetween({0.1, 0.3}, {0.3, 0.9})));
}

TEST_F(GeometryTest, ArcToPointsCounts)
{
    struct Case {
        const char* name;
        TVector2D centre, start, end;
        bool clockwise;
        double tol;
        size_t count;
    };
    // The counts fit steps whose sagitta r(1 - cos(step / 2)) is at most tol. For radius 10 and
    // tol 0.025, each step is at most about 0.141 rad, so Pi / 2 takes 12 steps with one point
    // each. Radius 1000 at 0.001 would need over 1000 steps, so the count caps at 200. A tolerance
    // of zero, a negative one or NaN asks for the 200 cap. Zero sweep, zero radius, non-finite
    // input or a tolerance of twice the radius or more leave a single point.
    const std::vector<Case> cases = {
        {"quarter of radius 10", {0, 0}, {10, 0}, {0, 10}, false, 0.025, 12},
        {"half of radius 1000 is capped", {0, 0}, {1000, 0}, {-1000, 0}, false, 0.001, 200},
        {"start equals end", {0, 0}, {10, 0}, {10, 0}, false, 0.025, 1},
        {"radius 0", {3, 3}, {3, 3}, {3, 3}, false, 0.025, 1},
        {"radius 0 at the end only", {0, 0}, {5, 0}, {0, 0}, true, 0.025, 1},
        {"tolerance twice the radius", {0, 0}, {1, 0}, {-1, 0}, false, 2, 1},
        {"tolerance far above the radius", {0, 0}, {1, 0}, {0, -1}, false, 1e300, 1},
        {"tolerance zero asks for the finest", {0, 0}, {1, 0}, {0, 1}, false, 0, 200},
        {"negative tolerance", {0, 0}, {1, 0}, {0, 1}, true, -1, 200},
        {"NaN tolerance is not positive", {0, 0}, {1, 0}, {0, 1}, true, NaN, 200},
        {"tolerance zero, no sweep", {0, 0}, {1, 0}, {1, 0}, false, 0, 1},
        {"NaN centre", {NaN, 0}, {1, 0}, {0, 1}, false, 0.025, 1},
        {"infinite end", {0, 0}, {1, 0}, {Inf, 1}, false, 0.025, 1},
        {"huge radius, tiny tolerance", {0, 0}, {1e150, 0}, {0, 1e150}, false, 1e-300, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Three points are already present, so a count of 1 shows the call replaces the contents
        // rather than appending.
        TArrayOfPoint2d pts(3);
        ArcToPoints2DTol(c.centre, c.start, c.end, c.clockwise, c.tol, pts);
        EXPECT_EQ(pts.size(), c.count);
    }
}

TEST_F(GeometryTest, ArcToPointsFollowsTheArc)
{
    struct Case {
        const char* name;
        TVector2D start, end;
        bool clockwise;
        TVector2D firstSide; // a point near the first step
    };
    // firstSide shows that pts[0] is the first step past the start, on the side the direction
    // implies. Clockwise from (10, 0) to (0, 10) takes the 3 Pi / 2 way round.
    const std::vector<Case> cases = {
        {"counter-clockwise", {10, 0}, {0, 10}, false, {10, 1}},
        {"clockwise the long way", {10, 0}, {0, 10}, true, {10, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TArrayOfPoint2d pts;
        ArcToPoints2D({0, 0}, c.start, c.end, c.clockwise, pts);
        for (const TPoint2D& p : pts) {
            EXPECT_NEAR(std::hypot(p.X, p.Y), 10, 1e-12);
            EXPECT_EQ(p.W, 1);
        }
        EXPECT_NEAR(pts.back().X, c.end.X, 1e-9);
        EXPECT_NEAR(pts.back().Y, c.end.Y, 1e-9);
        EXPECT_LT(std::hypot(pts[0].X - c.firstSide.X, pts[0].Y - c.firstSide.Y), 2);
        // Every chord stays within the tolerance of the arc.
        const double chordHalfAngle = std::asin(std::hypot(pts[0].X - 10, pts[0].Y) / 20);
        EXPECT_LE(10 * (1 - std::cos(chordHalfAngle)), SimTol);
    }
    // The configured tolerance is read at each call, and the Tol form leaves it alone.
    TArrayOfPoint2d pts;
    // A tolerance of 0.5 gives a coarse count to compare against a Tol call at 0.001. That call
    // must not write SimTol.
    SimTol = 0.5;
    ArcToPoints2D({0, 0}, {10, 0}, {0, 10}, false, pts);
    const size_t coarse = pts.size();
    ArcToPoints2DTol({0, 0}, {10, 0}, {0, 10}, false, 0.001, pts);
    EXPECT_GT(pts.size(), coarse);
    EXPECT_EQ(SimTol, 0.5);
    TArrayOfPoint2d one;
    // When start equals end, the single output point is the start itself.
    ArcToPoints2D({0, 0}, {10, 0}, {10, 0}, false, one);
    EXPECT_EQ(one[0].X, 10);
    EXPECT_NEAR(one[0].Y, 0, 1e-15);
}

TEST_F(GeometryTest, NearestOnArcUsesTheChordSideRule)
{
    struct Case {
        const char* name;
        TVector2D start, end, p, nearest;
    };
    // The counter-clockwise quarter from (10, 0) to (0, 10) about the origin.
    const std::vector<Case> cases = {
        {"radial projection", {10, 0}, {0, 10}, {20, 20}, {10 / std::sqrt(2.0), 10 / std::sqrt(2.0)}},
        {"beyond the start", {10, 0}, {0, 10}, {5, -10}, {10, 0}},
        {"beyond, equally far: the end", {10, 0}, {0, 10}, {-10, -10}, {0, 10}},
        {"closed arc: always the projection", {10, 0}, {10, 0}, {-20, 0}, {-10, 0}},
        {"P at the centre: the start", {10, 0}, {0, 10}, {0, 0}, {10, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TVector2D q = NearestOnArc({0, 0}, c.start, c.end, c.p);
        EXPECT_NEAR(q.X, c.nearest.X, 1e-12);
        EXPECT_NEAR(q.Y, c.nearest.Y, 1e-12);
    }
}

TEST_F(GeometryTest, LinesAndSides)
{
    double a, b, c;
    // For (0, 0) to (10, 0) the coefficients are a 0, b -10 and c 0. At (5, 3), a x + b y + c =
    // -30, and dividing by the length 10 gives -3.
    LineEquation({0, 0}, {10, 0}, a, b, c);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, -10);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(LineDistance({5, 3}, a, b, c), -3); // left of P1->P2 is negative
    // With a and b both zero, the distance is 0 rather than a division by zero.
    EXPECT_EQ(LineDistance({5, 3}, 0, 0, 1), 0);
    const TVector2D foot = LineProjection({5, 3}, a, b, c);
    EXPECT_EQ(foot.X, 5);
    EXPECT_EQ(foot.Y, 0);

    TVector2D q1, q2;
    // An offset of +2 moves (0, 0) to (10, 0) up to y = 2. A zero-length segment is returned
    // unmoved.
    OffsetSegment({0, 0}, {10, 0}, 2, q1, q2);
    EXPECT_EQ(q1.Y, 2);
    EXPECT_EQ(q2.X, 10);
    EXPECT_EQ(q2.Y, 2);
    OffsetSegment({1, 1}, {1, 1}, 2, q1, q2);
    EXPECT_EQ(q1.X, 1);
    EXPECT_EQ(q1.Y, 1);

    // Both ends count as inside, and 0.001 past B does not.
    EXPECT_TRUE(IsProjectionInside({0, 0}, {10, 0}, {0, 5}));
    EXPECT_TRUE(IsProjectionInside({0, 0}, {10, 0}, {10, 5}));
    EXPECT_FALSE(IsProjectionInside({0, 0}, {10, 0}, {10.001, 5}));

    // Side 1 accepts the right of (0, 0) to (10, 0) and points on the line. Side -1 rejects a
    // right-hand point.
    EXPECT_TRUE(IsOnSide({0, 0}, {10, 0}, {5, -1}, 1));
    EXPECT_TRUE(IsOnSide({0, 0}, {10, 0}, {5, 0}, 1));
    EXPECT_FALSE(IsOnSide({0, 0}, {10, 0}, {5, -1}, -1));
    EXPECT_TRUE(IsRightOf({5, -1, 1}, {0, 0, 1}, {10, 0, 1}));
    // The V form is strict, so a point on the line is not to the right.
    EXPECT_FALSE(IsRightOfV({5, 0}, {0, 0}, {10, 0}));

    // The result lies 15 from (0, 0) on the ray through (10, 0), past the first point. Identical
    // points return that point.
    const TVector2D beyond = PointAtDistance({10, 0}, {0, 0}, 15);
    EXPECT_EQ(beyond.X, 15);
    const TVector2D same = PointAtDistance({1, 1}, {1, 1}, 5);
    EXPECT_EQ(same.X, 1);
    double x, y;
    // Projection is onto the infinite line, so (15, 4) lands at (15, 0), beyond the second point.
    // A zero-length line returns its point.
    ProjectOnLineXY(0, 0, 10, 0, 15, 4, x, y);
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 0);
    ProjectOnLineXY(2, 2, 2, 2, 15, 4, x, y);
    EXPECT_EQ(x, 2);
}

TEST_F(GeometryTest, NearestOnSegment)
{
    struct Case {
        const char* name;
        TVector2D a, b, p, nearest;
    };
    // Projections outside the segment clamp to the nearer end, and a zero-length segment returns
    // A.
    const std::vector<Case> cases = {
        {"before A", {0, 0}, {10, 0}, {-5, 3}, {0, 0}},
        {"after B", {0, 0}, {10, 0}, {15, 3}, {10, 0}},
        {"inside", {0, 0}, {10, 0}, {4, 3}, {4, 0}},
        {"degenerate segment", {2, 2}, {2, 2}, {4, 3}, {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TVector2D q = NearestOnSegment(c.a, c.b, c.p);
        EXPECT_EQ(q.X, c.nearest.X);
        EXPECT_EQ(q.Y, c.nearest.Y);
    }
}

TEST_F(GeometryTest, FarthestPointKeepsTheFirstOnTies)
{
    TVector2D p{0, 0};
    // The distances are 1, 3, 3 and 1, so the first maximum, index 1, wins and p is overwritten
    // with (0, 3).
    EXPECT_EQ(FarthestPoint(p, {{1, 0}, {0, 3}, {3, 0}, {0, 1}}), 1);
    EXPECT_EQ(p.Y, 3);
    TVector2D same{2, 2};
    EXPECT_EQ(FarthestPoint(same, {{2, 2}, {2, 2}}), 0);
}

TEST_F(GeometryTest, OrthoPointKeepsTheLargerOffset)
{
    struct Case {
        const char* name;
        TPoint2D p, out;
    };
    // Relative to (1, 1), whichever offset is larger keeps its coordinate and the other snaps to
    // the base. (10, 3) has dx 9 and dy 2, so Y becomes 1. The tie (5, 5) snaps X. (20, 6, 2) is
    // divided to (10, 3) and comes back with W 1.
    const std::vector<Case> cases = {
        {"horizontal", {10, 3, 1}, {10, 1, 1}},
        {"vertical", {3, 10, 1}, {1, 10, 1}},
        {"tie is vertical", {5, 5, 1}, {1, 5, 1}},
        {"homogeneous input", {20, 6, 2}, {10, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPoint2D p = c.p;
        OrthoPoint({1, 1, 1}, p);
        EXPECT_EQ(p.X, c.out.X);
        EXPECT_EQ(p.Y, c.out.Y);
        EXPECT_EQ(p.W, c.out.W);
    }
}

TEST_F(GeometryTest, VertexTangentFollowsTheKind)
{
    const TAVertice prev = TAVertice::CreatePoint({10, 0}, 0);
    struct Case {
        const char* name;
        int32_t kind;
        TVector2D tangent;
    };
    // With prev at (10, 0), cur at (0, 10) and centre at the origin, a line gives the chord cur -
    // prev = (-10, 10). An arc gives the perpendicular to the radius at (10, 0), of length 10.
    // Kind 2 behaves as -1.
    const std::vector<Case> cases = {
        {"line", 0, {-10, 10}},
        {"counter-clockwise arc", 1, {0, 10}},
        {"clockwise arc", -1, {0, -10}},
        {"any other kind is clockwise", 2, {0, -10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TAVertice cur = TAVertice::CreateFull(c.kind, {0, 10}, {0, 0}, 0);
        const TVector2D t = VertexTangent({10, 0}, prev, cur);
        EXPECT_NEAR(t.X, c.tangent.X, 1e-12);
        EXPECT_NEAR(t.Y, c.tangent.Y, 1e-12);
    }
}

TEST_F(GeometryTest, Boxes)
{
    // Corners are reordered per axis: (5, 1) and (2, 4) become (2, 1) and (5, 4).
    const TRect2D n = NormalizeRect2D(MakeRect2D(5, 1, 2, 4));
    EXPECT_EQ(n.First.X, 2);
    EXPECT_EQ(n.First.Y, 1);
    EXPECT_EQ(n.Second.X, 5);
    EXPECT_EQ(n.Second.Y, 4);

    // The corners (0, 0), (2, 0), (2, 1) and (0, 1) turn by 90 degrees to (0, 0), (0, 2), (-1, 2)
    // and (-1, 0), giving the box (-1, 0) to (0, 2). The tolerance covers cos(90 degrees) not
    // being exactly zero.
    const TRect2D t = TransformRect2D(MakeRect2D(0, 0, 2, 1), TMatrix4::CreateRotation(true, 90));
    EXPECT_NEAR(t.First.X, -1, 1e-15);
    EXPECT_NEAR(t.First.Y, 0, 1e-15);
    EXPECT_NEAR(t.Second.X, 0, 1e-15);
    EXPECT_NEAR(t.Second.Y, 2, 1e-15);

    // The second box has unordered corners, X 3 to 2 and Y -1 to 0.5. The expected union of -1 to
    // 1 in Y and up to 3 in X shows it still uses the true extremes.
    const TRect2D u = UnionRect2D(MakeRect2D(0, 0, 1, 1), MakeRect2D(3, -1, 2, 0.5));
    EXPECT_EQ(u.First.Y, -1);
    EXPECT_EQ(u.Second.X, 3);
    EXPECT_EQ(u.Second.Y, 1);
}

namespace {

// The box of the two diagonals' corners through M in homogeneous form, as every box is mapped
// (a committed transform keeps an object's box only where it is this, to the bit).
TRect2D HomogeneousBox(const TRect2D& R, const TMatrix4& M)
{
    // W is divided out of the input corners first, and again from each transformed corner, because
    // a perspective matrix can give W other than 1.
    const TRect2D c = CartesianRect2D(R);
    const TPoint2D a1 = CartesianPoint2D(M.TransformPoint2D(c.First));
    const TPoint2D a2 = CartesianPoint2D(M.TransformPoint2D(c.Second));
    const TPoint2D b1 = CartesianPoint2D(M.TransformPoint2D({c.First.X, c.Second.Y, 1}));
    const TPoint2D b2 = CartesianPoint2D(M.TransformPoint2D({c.Second.X, c.First.Y, 1}));
    // Operand order is kept as written because std::min and std::max return their first argument
    // when the comparison is false. That decides the result for NaN and for -0.0 against 0.0,
    // which the bit comparison can see.
    const auto axis = [](double A1, double A2, double B1, double B2, double& First, double& Second) {
        const double aLo = std::min(A1, A2), aHi = std::max(A2, A1);
        const double bLo = std::min(B1, B2), bHi = std::max(B2, B1);
        First = std::min(aLo, bLo);
        Second = std::max(aHi, bHi);
    };
    // The result's W values are copied from the first diagonal's transformed corners.
    TRect2D r{{0, 0, a1.W}, {0, 0, a2.W}};
    axis(a1.X, a2.X, b1.X, b2.X, r.First.X, r.Second.X);
    axis(a1.Y, a2.Y, b1.Y, b2.Y, r.First.Y, r.Second.Y);
    return r;
}

} // namespace

TEST_F(GeometryTest, TransformRect2DGivesTheHomogeneousBoxToTheBit)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TMatrix4 perspective;
    perspective.M[3] = 0.25; // W' = X / 4 + 1
    TMatrix4 shear;
    shear.M[4] = 0.5;
    const std::vector<std::pair<const char*, TMatrix4>> matrices = {
        {"identity", TMatrix4()},
        {"translation", TMatrix4::CreateTranslation(10, -20.5, 0)},
        {"translation by zeros", TMatrix4::CreateTranslation(-0.0, 0.0, 0)},
        {"rotation", TMatrix4::CreateRotation(true, 33)},
        {"quarter turn", TMatrix4::CreateRotation(true, 90)},
        {"mirror", TMatrix4::CreateMirror(1)},
        {"scale", TMatrix4::CreateScale(-3, 1e-300, 1)},
        {"shear", shear},
        {"perspective", perspective},
    };
    // The boxes cover signed zeros, an infinite side, a NaN, corners of W 2 and a corner of W 0,
    // where bit-exact equality is hardest to keep.
    const std::vector<std::pair<const char*, TRect2D>> boxes = {
        {"plain", MakeRect2D(1, 2, 3, 5)},
        {"negative zeros", MakeRect2D(-0.0, -0.0, 0.0, -0.0)},
        {"a point", MakeRect2D(7, 7, 7, 7)},
        {"huge", MakeRect2D(-1e308, -1e308, 1e308, 1e308)},
        {"an infinite side", MakeRect2D(0, 0, inf, 1)},
        {"a NaN", MakeRect2D(nan, 0, 1, 1)},
        {"corners of W 2", {{2, 4, 2}, {6, 8, 2}}},
        {"a corner at infinity", {{1, 1, 0}, {2, 2, 1}}},
    };
    // Comparing bit patterns tells -0.0 from 0.0 and lets identical NaNs match, which EXPECT_EQ on
    // doubles would not.
    const auto bits = [](const TRect2D& r) {
        return std::vector<uint64_t>{
            std::bit_cast<uint64_t>(r.First.X),  std::bit_cast<uint64_t>(r.First.Y),
            std::bit_cast<uint64_t>(r.First.W),  std::bit_cast<uint64_t>(r.Second.X),
            std::bit_cast<uint64_t>(r.Second.Y), std::bit_cast<uint64_t>(r.Second.W)};
    };
    for (const auto& [matrixName, m] : matrices)
        for (const auto& [boxName, box] : boxes) {
            SCOPED_TRACE(std::string(matrixName) + ", " + boxName);
            // Each of the 9 matrices is paired with each of the 8 boxes, and both the rect and the
            // box form are checked.
            EXPECT_EQ(bits(TransformRect2D(box, m)), bits(HomogeneousBox(box, m)));
            // As an object keeps it: the corners' W dropped.
            const TBox2D kept(box);
            EXPECT_EQ(bits(TransformBox2D(kept, m)), bits(HomogeneousBox(kept, m)));
        }
}

TEST_F(GeometryTest, TransformRect3DUsesAllEightCorners)
{
    // Regression: two diagonals alone miss the corners that a Z-into-X shear makes extreme.
    TMatrix4 shear;
    shear.M[8] = -1; // X' = X - Z
    shear.M[9] = 1;  // Y' = Y + Z
    // For the unit cube, the main diagonal maps to (0, 0, 0) and (0, 2, 1), with no X span. The
    // corners (0, y, 1) reach X -1 and (1, y, 0) reach X 1, and Y runs from 0 to 2.
    const TRect3D box = TransformRect3D(MakeRect3D(0, 0, 0, 1, 1, 1), shear);
    EXPECT_EQ(box.First.X, -1);
    EXPECT_EQ(box.Second.X, 1);
    EXPECT_EQ(box.First.Y, 0);
    EXPECT_EQ(box.Second.Y, 2);
    EXPECT_EQ(box.First.Z, 0);
    EXPECT_EQ(box.Second.Z, 1);
}

/*
 * Checks offsetting of drawing objects: MakeOffset on lines, arcs, circles, frames, polylines,
 * polygons, open and closed ellipses and splines, OffsetClosedChain on a chain too long for one
 * polyline, and TQVClipperOffset::CutLoops against a plain reference scan. Table tests fix exact
 * results for simple shapes. Seeded tests build random shapes from fixed seeds and measure the
 * results against the source's outline with the distance helpers here. They check that piece
 * midpoints lie at the offset distance, that no corner comes closer, that open results start and
 * end square to the source, and that nothing crosses itself.
 */
#include "QVCmp.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVGeometry.h"
#include "QVIntersect.h"
#include "QVSplines.h"
#include "UnitCurva.h"
#include "UnitOffset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

// Builds a point whose third coordinate is 1, the form all points here take.
TPoint2D P(double X, double Y)
{
    return {X, Y, 1};
}

// Returns a primitive's stored points as 2D vectors, with no model transform applied.
std::vector<TVector2D> Outline(const TPrimitive2D& E)
{
    std::vector<TVector2D> v;
    for (const TPoint2D& p : E.Points().Points())
        v.push_back({p.X, p.Y});
    return v;
}

// Gives the least distance from Q to the segments of Poly. Closed adds the segment from the last
// point back to the first through (i + 1) % n: with 4 points the loop runs i = 0 to 3, and segment
// 3 joins Poly[3] to Poly[0]. An open list of fewer than two points gives 1e300.
double DistanceToPolyline(const TVector2D& Q, const std::vector<TVector2D>& Poly, bool Closed)
{
    double best = 1e300;
    const size_t n = Poly.size();
    for (size_t i = 0; i + 1 < n + (Closed ? 1 : 0); ++i) {
        const TVector2D& a = Poly[i];
        const TVector2D& b = Poly[(i + 1) % n];
        best = std::min(best, VectorDistance2D(Q, NearestOnSegment(a, b, Q)));
    }
    return best;
}

TEST(TOffset, LinesArcsAndCirclesTable)
{
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TObject2D>()> Make;
        bool Side;
        std::function<void(TObject2D&)> Check;
    };
    // The line (0,0)-(10,0) offset by 2 lands at y = 2 with side false and at y = -2 with side
    // true.
    const auto line = [] { return std::make_unique<TLine2D>(-1, P(0, 0), P(10, 0)); };
    // The arc has centre (1,1), radius 5 and spans 0 to pi/2. Side true moves out to radius 7,
    // side false in to radius 3, and the angles are kept.
    const auto arc = [] { return std::make_unique<TArco2D>(-1, P(1, 1), P(6, 1), 0, Pi / 2); };
    // The circle has centre (1,1) and its point (1,6) gives radius 5, so the offsets by 2 give
    // radii 7 and 3.
    const auto circle = [] { return std::make_unique<TCerchio2D>(-1, P(1, 1), P(1, 6)); };
    const auto lineIs = [](double Y) {
        return [Y](TObject2D& r) {
            auto& l = dynamic_cast<TLine2D&>(r);
            EXPECT_NEAR(l.Points().Get(0).X, 0, 1e-12);
            EXPECT_NEAR(l.Points().Get(0).Y, Y, 1e-12);
            EXPECT_NEAR(l.Points().Get(1).X, 10, 1e-12);
            EXPECT_NEAR(l.Points().Get(1).Y, Y, 1e-12);
        };
    };
    const auto arcRadius = [](double R) {
        return [R](TObject2D& r) {
            TArcInfo2D info;
            dynamic_cast<TArco2D&>(r).GetArcInfo2D(info);
            EXPECT_NEAR(info.Radius, R, 1e-9);
            EXPECT_NEAR(info.Center.X, 1, 1e-12);
            EXPECT_NEAR(info.StartAngle, 0, 1e-9);
            EXPECT_NEAR(info.EndAngle, Pi / 2, 1e-9);
        };
    };
    const auto circleRadius = [](double R) {
        return [R](TObject2D& r) {
            TPoint2D c;
            double radius = 0;
            dynamic_cast<TCerchio2D&>(r).GetGeometry(c, radius);
            EXPECT_NEAR(radius, R, 1e-9);
            EXPECT_NEAR(c.X, 1, 1e-12);
            EXPECT_NEAR(c.Y, 1, 1e-12);
        };
    };
    const TCase cases[] = {
        {"line left", line, false, lineIs(2)},
        {"line right", line, true, lineIs(-2)},
        {"arc out", arc, true, arcRadius(7)},
        {"arc in", arc, false, arcRadius(3)},
        {"circle out, its point above the centre", circle, true, circleRadius(7)},
        {"circle in", circle, false, circleRadius(3)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto obj = c.Make();
        // Every result must come back as one new object (ID -1), not using the layer style, with
        // colour 0x0000FF.
        TOffsetResults r = MakeOffset(*obj, 2, c.Side);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0]->ID, -1);
        EXPECT_FALSE(r[0]->UseLayerStyle);
        EXPECT_EQ(r[0]->Color, 0x0000FF);
        c.Check(*r[0]);
    }
}

// Each case must give no result. With side false the arc and the circle go inward: radius 5 less 5
// leaves 0, and radius 5 less 6 is negative.
TEST(TOffset, NothingLeftTable)
{
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TObject2D>()> Make;
        double Distance;
    } cases[] = {
        {"line of no length", [] { return std::make_unique<TLine2D>(-1, P(3, 3), P(3, 3)); }, 2},
        {"arc offset past its centre", [] { return std::make_unique<TArco2D>(-1, P(0, 0), P(5, 0), 0, 1); },
         5},
        {"circle offset past its centre", [] { return std::make_unique<TCerchio2D>(-1, P(0, 0), P(5, 0)); },
         6},
        {"a point", [] { return std::make_unique<TPunto2D>(-1, P(0, 0)); }, 1},
        {"distance not a number", [] { return std::make_unique<TLine2D>(-1, P(0, 0), P(1, 0)); },
         std::nan("")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto obj = c.Make();
        EXPECT_TRUE(MakeOffset(*obj, c.Distance, false).empty());
    }
}

TEST(TOffset, ClosedSquaresTable)
{
    // The square is traced from (0,0) up to (0,10), across to (10,10) and down to (10,0), which is
    // clockwise with Y up, then closed by repeating its first point. The polygon case takes only
    // the first four points.
    const std::vector<TPoint2D> cw = {P(0, 0), P(0, 10), P(10, 10), P(10, 0), P(0, 0)};
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TObject2D>()> Make;
        bool Side;
        // Every coordinate of the result must equal Lo or Hi. Growing the 10 by 10 square by 1
        // puts them at -1 and 11, and shrinking it puts them at 1 and 9.
        double Lo, Hi;
    } cases[] = {
        {"frame grows", [] { return std::make_unique<TFrame2D>(-1, P(0, 0), P(10, 10)); }, false, -1, 11},
        {"frame shrinks", [] { return std::make_unique<TFrame2D>(-1, P(0, 0), P(10, 10)); }, true, 1, 9},
        {"clockwise polyline grows", [&] { return std::make_unique<TPolyline2D>(-1, cw); }, false, -1, 11},
        {"polygon shrinks", [&] { return std::make_unique<TPolygon2D>(-1, std::span(cw).first(4)); }, true, 1,
         9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto obj = c.Make();
        TOffsetResults r = MakeOffset(*obj, 1, c.Side);
        ASSERT_EQ(r.size(), 1u);
        const std::vector<TVector2D> v = Outline(*r[0]);
        // Sharp corners: four distinct corners, closed on the first.
        ASSERT_EQ(v.size(), 5u);
        for (const TVector2D& q : v) {
            EXPECT_TRUE(std::abs(q.X - c.Lo) < 1e-9 || std::abs(q.X - c.Hi) < 1e-9) << q.X;
            EXPECT_TRUE(std::abs(q.Y - c.Lo) < 1e-9 || std::abs(q.Y - c.Hi) < 1e-9) << q.Y;
        }
        EXPECT_NEAR(v.front().X, v.back().X, 1e-12);
    }
}

// The inner side of an L: one polyline whose corner is the crossing of the two offset legs, and
// no closing side.
TEST(TOffset, OpenLCutsItsInnerLoop)
{
    // The L runs from (0,10) down to the origin and on to (10,0). Side true puts the legs at x = 1
    // and y = 1, meeting at (1,1). Side false puts them at x = -1 and y = -1, meeting at (-1,-1).
    TPolyline2D l(-1, std::vector<TPoint2D>{P(0, 10), P(0, 0), P(10, 0)});
    for (bool side : {false, true}) {
        TOffsetResults r = MakeOffset(l, 1, side);
        ASSERT_EQ(r.size(), 1u);
        const std::vector<TVector2D> v = Outline(*r[0]);
        ASSERT_EQ(v.size(), 3u) << side;
        // A positive delta goes to the right of the way along the path.
        const double s = side ? 1 : -1;
        EXPECT_NEAR(v[0].X, s, 1e-9);
        EXPECT_NEAR(v[0].Y, 10, 1e-9);
        EXPECT_NEAR(v[1].X, s, 1e-9);
        EXPECT_NEAR(v[1].Y, s, 1e-9);
        EXPECT_NEAR(v[2].X, 10, 1e-9);
        EXPECT_NEAR(v[2].Y, s, 1e-9);
    }
}

// In "one loop", the first segment (0,10)-(10,10) is crossed by the last segment at (5,10), so the
// points between are dropped. "touching ends only" comes back unchanged, and a single point gives
// an empty path.
TEST(TOffset, CutLoopsTable)
{
    using ClipperLib::IntPoint;
    using ClipperLib::Path;
    struct TCase {
        const char* Name;
        Path In, Want;
    } cases[] = {
        {"straight", {{0, 0}, {10, 0}, {20, 0}}, {{0, 0}, {10, 0}, {20, 0}}},
        {"one loop", {{0, 10}, {10, 10}, {10, 0}, {5, 0}, {5, 20}}, {{0, 10}, {5, 10}, {5, 20}}},
        {"touching ends only", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
        {"one point", {{3, 3}}, {}},
        {"a later piece ending on AB, past a zigzag",
         {{0, 0}, {9, 0}, {9, 5}, {8, 6}, {7, 5}, {6, 6}, {5, 5}, {4, 6}, {3, 5}, {2, 6}, {4, 0}},
         {{0, 0}, {4, 0}, {4, 0}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TQVClipperOffset::CutLoops(c.In), c.Want);
    }
}

// What cutting the loops must give, found by the plain scan: for each segment, the last later
// segment it crosses.
ClipperLib::Path ScanCutLoops(ClipperLib::Path S)
{
    const auto v = [](const ClipperLib::IntPoint& p) {
        return TVector2D{static_cast<double>(p.X), static_cast<double>(p.Y)};
    };
    ClipperLib::Path out;
    for (size_t pos = 1; pos < S.size();) {
        if (out.empty())
            out.push_back(S[pos - 1]);
        size_t hit = 0;
        TVector2D x;
        for (size_t i = S.size() - 1; i > pos && !hit; --i)
            if (SegmentsIntersect(v(S[pos - 1]), v(S[pos]), v(S[i - 1]), v(S[i]), x))
                hit = i;
        if (!hit) {
            out.push_back(S[pos++]);
            continue;
        }
        // For the "one loop" case the crossing is (5,10). It becomes S[3], pos jumps to 4, and the
        // result is (0,10), (5,10), (5,20).
        const ClipperLib::IntPoint xr(std::llround(x.X), std::llround(x.Y));
        out.push_back(xr);
        S[hit - 1] = xr;
        pos = hit;
    }
    return out;
}

// Seeded tangles, cut as the plain scan cuts them: steps on a small lattice (crossings, overlaps,
// shared and repeated points), and long paths with large coordinates that wander or run on with
// small curls.
TEST(TOffset, CutLoopsMatchesTheScanOfEverySegment)
{
    // Seeds divisible by 3 give 2 to 61 points on a lattice of side 2 to 13. The rest walk 100 to
    // 999 steps of 40000 from (-5e7,3e7), turning up to ±1.2 radians a step. For seeds of
    // remainder 1 the turns reach ±1.5 and the heading is damped by 0.8 each step, which makes
    // curls.
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        ClipperLib::Path path;
        if (seed % 3 == 0) {
            const int side = 2 + static_cast<int>(rng() % 12);
            const size_t n = 2 + rng() % 60;
            for (size_t i = 0; i < n; ++i)
                path.emplace_back(static_cast<ClipperLib::cInt>(rng() % static_cast<unsigned>(side)),
                                  static_cast<ClipperLib::cInt>(rng() % static_cast<unsigned>(side)));
        } else {
            const bool curls = seed % 3 == 1;
            std::uniform_real_distribution<double> turn(curls ? -1.5 : -1.2, curls ? 1.5 : 1.2);
            double x = -5e7, y = 3e7, heading = 0;
            const size_t n = 100 + rng() % 900;
            for (size_t i = 0; i < n; ++i) {
                heading = (curls ? 0.8 : 1) * heading + turn(rng);
                x += 40000 * std::cos(heading);
                y += 40000 * std::sin(heading);
                path.emplace_back(std::llround(x), std::llround(y));
            }
        }
        EXPECT_EQ(TQVClipperOffset::CutLoops(path), ScanCutLoops(path));
    }
}

// Random convex outlines and ellipses: every side of the result lies at the offset distance from
// the source, inside and outside.
TEST(TOffset, SeededOutlinesKeepTheirDistance)
{
    // There are 12 rounds of n = 8 + round points at radius 50. Each angle is shifted by up to 0.2
    // of the spacing, and the first point is repeated to close the outline. Every third round uses
    // an ellipse with X half-widths of 20 to 40 and Y of ±20 instead.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> radius(20, 40), jitter(-0.2, 0.2);
    for (int round = 0; round < 12; ++round) {
        const int n = 8 + round;
        std::vector<TPoint2D> pts;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * Pi * (i + 0.5 + jitter(rng)) / n;
            pts.push_back(P(50 * std::cos(a), 50 * std::sin(a)));
        }
        pts.push_back(pts.front());
        std::unique_ptr<TOutline2D> source;
        if (round % 3 == 2)
            source = std::make_unique<TEllipse2D>(-1, P(-radius(rng), -20), P(radius(rng), 20));
        else
            source = std::make_unique<TPolyline2D>(-1, pts);
        std::vector<TVector2D> src;
        {
            // src is read inside the TProfileUse's scope, the GetProfileCount points of
            // GetProfilePoints. It is taken before any offset is made.
            TProfileUse use(*source);
            for (int i = 0; i < source->GetProfileCount(); ++i) {
                const TPoint2D& q = source->GetProfilePoints()->Points()[static_cast<size_t>(i)];
                src.push_back({q.X, q.Y});
            }
        }
        for (bool side : {false, true}) {
            // The distance grows from 1 in round 0 to 3.75 in round 11.
            const double d = 1 + round * 0.25;
            TOffsetResults r = MakeOffset(*source, d, side);
            ASSERT_EQ(r.size(), 1u) << round;
            const std::vector<TVector2D> v = Outline(*r[0]);
            ASSERT_GT(v.size(), 3u);
            for (size_t i = 0; i + 1 < v.size(); ++i) {
                const TVector2D mid{(v[i].X + v[i + 1].X) / 2, (v[i].Y + v[i + 1].Y) / 2};
                EXPECT_NEAR(DistanceToPolyline(mid, src, true), d, 2e-3)
                    << round << " side " << side << " " << i;
                // Every corner at least as far as the offset: joins never cut into the band.
                EXPECT_GE(DistanceToPolyline(v[i], src, true), d - 2e-3);
            }
        }
    }
}

} // namespace

namespace {

// An outline longer than one polyline holds comes back as consecutive pieces sharing their ends.
TEST(TOffset, ALongOutlineIsSplitIntoJoinedPolylines)
{
    // 70000 vertices alternate between radius 5000 and 5003 around the origin. The last, i = n,
    // falls on angle 0 again, which closes the chain on its first point.
    TACurva chain;
    constexpr int n = 70000;
    // A fine zigzag: no three points in a row are collinear, so none is dropped.
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * Pi * (i % n) / n, r = 5000 + 3 * (i % 2);
        chain.AddVertex(TAVertice::CreatePoint({r * std::cos(a), r * std::sin(a)}, 0));
    }
    TOffsetResults r;
    OffsetClosedChain(chain, 1, false, r);
    // Exactly two polylines must come back: the first full at MaxPoints, the second starting where
    // the first ends and ending at the first's start.
    ASSERT_EQ(r.size(), 2u) << r[0]->Points().Count();
    const std::vector<TVector2D> a = Outline(*r[0]), b = Outline(*r[1]);
    EXPECT_EQ(a.size(), size_t{TPointsSet2D::MaxPoints});
    EXPECT_EQ(a.back().X, b.front().X);
    EXPECT_EQ(a.back().Y, b.front().Y);
    EXPECT_NEAR(b.back().X, a.front().X, 1e-9);
    // An offset of 1 from the outer radius 5003 puts the result near 5004 from the origin, inside
    // the ±5 allowed around 5005.
    EXPECT_NEAR(VectorDistance2D(a[100], {0, 0}), 5005, 5);
}

} // namespace

namespace {

// The smallest radius of the circles through three consecutive points of a curve's outline.
double SmallestRadius(const std::vector<TVector2D>& P)
{
    double least = 1e300;
    for (size_t i = 1; i + 1 < P.size(); ++i) {
        const double a = VectorDistance2D(P[i - 1], P[i]), b = VectorDistance2D(P[i], P[i + 1]),
                     c = VectorDistance2D(P[i - 1], P[i + 1]);
        const double twiceArea = std::abs((P[i].X - P[i - 1].X) * (P[i + 1].Y - P[i - 1].Y) -
                                          (P[i].Y - P[i - 1].Y) * (P[i + 1].X - P[i - 1].X));
        if (twiceArea > 0)
            least = std::min(least, a * b * c / (2 * twiceArea));
    }
    return least;
}

// Counts only a proper crossing. Touching, a shared end or collinear pieces make a product of 0
// and do not count.
bool SegmentsCross(const TVector2D& A, const TVector2D& B, const TVector2D& C, const TVector2D& D)
{
    const auto side = [](const TVector2D& P, const TVector2D& Q, const TVector2D& R) {
        return (Q.X - P.X) * (R.Y - P.Y) - (Q.Y - P.Y) * (R.X - P.X);
    };
    return side(A, B, C) * side(A, B, D) < 0 && side(C, D, A) * side(C, D, B) < 0;
}

// Seeded open polylines (turns of up to 50 degrees, so that no part of the path comes near
// another), open ellipses and splines, offset on both sides: the result starts and ends square to
// the source's ends, runs along the source at the distance (the middle of every piece at the
// distance, every corner at least that far, a miter corner no further than its turn makes it), has
// no loop left, and misses no part of the source.
TEST(TOffset, SeededOpenPathsAndCurvesKeepTheirDistanceOnBothSides)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    const double degree = Pi / 180;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<TOutline2D> source;
        // widestTurn is the largest change of heading between pieces. It bounds how far a miter
        // corner may reach: distance/cos(turn/2). For example, distance 1 and a 60-degree turn
        // allow 1/cos 30° ≈ 1.155.
        double distance = 0.5 + 1.5 * unit(rng), widestTurn = 0;
        switch (round % 3) {
        case 0: { // a polyline wandering to the right
            std::vector<TPoint2D> pts = {P(0, 0)};
            double heading = 0;
            const int n = 3 + static_cast<int>(rng() % 20);
            for (int i = 0; i < n; ++i) {
                const double turn = (unit(rng) * 100 - 50) * degree;
                // The heading stays within ±60 degrees. The first piece has no piece before it, so
                // its heading is not counted as a turn.
                const double next = std::clamp(heading + turn, -60 * degree, 60 * degree);
                if (i > 0)
                    widestTurn = std::max(widestTurn, std::abs(next - heading));
                heading = next;
                const double length = 5 + 10 * unit(rng);
                pts.push_back(
                    P(pts.back().X + length * std::cos(heading), pts.back().Y + length * std::sin(heading)));
            }
            source = std::make_unique<TPolyline2D>(-1, pts);
            break;
        }
        case 1: { // an open ellipse of up to 300 degrees
            // Half axes a of 20 to 30 and b of 15 to 20. The arc starts anywhere and spans 60 to
            // 300 degrees.
            const double a = 20 + 10 * unit(rng), b = 15 + 5 * unit(rng), start = 2 * Pi * unit(rng);
            source = std::make_unique<TEllipseOpen2D>(-1, P(-a, -b), P(a, b), start,
                                                      start + (60 + 240 * unit(rng)) * degree);
            break;
        }
        default: { // a spline over a gentle wave
            std::vector<TPoint2D> pts;
            // Six points at x = 0, 12, …, 60, with y from -8 to 8.
            for (int i = 0; i < 6; ++i)
                pts.push_back(P(12 * i, 16 * unit(rng) - 8));
            source = std::make_unique<TBSpline2D>(-1, pts);
            break;
        }
        }
        std::vector<TVector2D> src;
        {
            TProfileUse use(*source);
            for (int i = 0; i < source->GetProfileCount(); ++i) {
                const TPoint2D& q = source->GetProfilePoints()->Points()[static_cast<size_t>(i)];
                src.push_back({q.X, q.Y});
            }
        }
        ASSERT_GE(src.size(), 2u);
        // A curve bends gently: its turns come from its outline's points, the distance stays
        // below its tightest bend.
        if (round % 3 != 0) {
            for (size_t i = 1; i + 1 < src.size(); ++i) {
                const double h0 = std::atan2(src[i].Y - src[i - 1].Y, src[i].X - src[i - 1].X);
                const double h1 = std::atan2(src[i + 1].Y - src[i].Y, src[i + 1].X - src[i].X);
                widestTurn = std::max(widestTurn, std::abs(std::remainder(h1 - h0, 2 * Pi)));
            }
            // Keeping the distance at most half the tightest circumradius stops the inner offset
            // of a curve folding over itself.
            distance = std::min(distance, SmallestRadius(src) / 2);
        }
        const double tol = 2e-3, farthest = distance / std::cos(widestTurn / 2) + tol;
        for (bool side : {false, true}) {
            SCOPED_TRACE(side ? "side true" : "side false");
            TOffsetResults r = MakeOffset(*source, distance, side);
            ASSERT_EQ(r.size(), 1u);
            const std::vector<TVector2D> v = Outline(*r[0]);
            ASSERT_GE(v.size(), 2u);
            // The point at the distance square to the piece From-To through At; side false lies
            // on the right of the way along the path.
            const double s = side ? 1 : -1;
            // Returns At moved by distance along the unit normal of From-To. For From-To along +X,
            // s = -1 gives (At.X, At.Y - distance), on the right of the way.
            const auto square = [&](const TVector2D& At, const TVector2D& From, const TVector2D& To) {
                const double len = VectorDistance2D(From, To);
                return TVector2D{At.X - s * (To.Y - From.Y) / len * distance,
                                 At.Y + s * (To.X - From.X) / len * distance};
            };
            const TVector2D first = square(src[0], src[0], src[1]);
            const TVector2D last = square(src.back(), src[src.size() - 2], src.back());
            EXPECT_NEAR(v.front().X, first.X, tol);
            EXPECT_NEAR(v.front().Y, first.Y, tol);
            EXPECT_NEAR(v.back().X, last.X, tol);
            EXPECT_NEAR(v.back().Y, last.Y, tol);
            for (size_t i = 0; i < v.size(); ++i) {
                // Each corner lies no nearer than distance - tol and no farther than the miter
                // bound.
                const double corner = DistanceToPolyline(v[i], src, false);
                EXPECT_GE(corner, distance - tol) << i;
                EXPECT_LE(corner, farthest) << i;
                if (i + 1 < v.size()) {
                    const TVector2D mid{(v[i].X + v[i + 1].X) / 2, (v[i].Y + v[i + 1].Y) / 2};
                    EXPECT_NEAR(DistanceToPolyline(mid, src, false), distance, tol) << i;
                }
                // k starts at i + 2 to skip the neighbour piece, which shares an end with piece i.
                for (size_t k = i + 2; k + 1 < v.size(); ++k)
                    EXPECT_FALSE(SegmentsCross(v[i], v[i + 1], v[k], v[k + 1])) << i << " crosses " << k;
            }
            // The point square to the middle of every piece of the source lies on the result.
            for (size_t i = 0; i + 1 < src.size(); ++i) {
                const TVector2D mid{(src[i].X + src[i + 1].X) / 2, (src[i].Y + src[i + 1].Y) / 2};
                EXPECT_LT(DistanceToPolyline(square(mid, src[i], src[i + 1]), v, false), tol)
                    << "piece " << i;
            }
        }
    }
}

} // namespace

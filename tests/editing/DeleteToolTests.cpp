// Delete and polyline simplification: what goes, what stays, the undo records, and the points
// the tolerance keeps.
#include "EditingFixture.h"

#include "Bitmap32.h"
#include "QVBitmap2D.h"
#include "QVCurves.h"
#include "QVDeleteTools.h"
#include "QVEntity.h"
#include "QVInfoEdit.h"
#include "QVTasks.h"
#include "UndoRedo.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using TDeleteTools = TEditingUndoFixture;

// Returns the brace list as a vector, so the test tables can write point lists inline as arguments
// of type std::vector<TVector2D>.
std::vector<TVector2D> V(std::initializer_list<TVector2D> L)
{
    return L;
}

// Long spans are searched through boxes over runs of points: a zigzag that dies down, whose every
// point is farther than the tolerance, and a long straight run with one small bump half way.
std::vector<TVector2D> DyingZigzag(int N)
{
    // Point i sits at x=i and alternates sides with height N-i. For N=5 that gives (0,5), (1,-4),
    // (2,3), (3,-2), (4,1). The smallest height is 1 at the last point, which is still above the
    // 0.5 tolerance used below.
    std::vector<TVector2D> pts;
    for (int i = 0; i < N; ++i)
        pts.push_back({double(i), (i % 2 ? -1.0 : 1.0) * double(N - i)});
    return pts;
}

std::vector<TVector2D> BumpedLine(int N)
{
    // Only point N/2 is raised, by 0.5. With tolerance 0.4 the bump is kept. Then the chord
    // (0,0)-(2500,0.5) passes 0.4998 above point 2499, so that point is kept too, and 2501 is kept
    // the same way.
    std::vector<TVector2D> pts;
    for (int i = 0; i < N; ++i)
        pts.push_back({double(i), i == N / 2 ? 0.5 : 0.0});
    return pts;
}

TEST(SimplifyPoints, KeepsThePointsFartherThanTheTolerance)
{
    struct TCase {
        const char* Name;
        std::vector<TVector2D> Points;
        double Tol;
        std::vector<TVector2D> Kept;
    };
    const auto zigzag = V({{0, 0}, {1, 0.05}, {2, 0}, {3, 0.05}, {4, 0}});
    // Each case pairs input, tolerance and the exact expected points. The rule is that a point is
    // dropped when its distance is at most the tolerance. Beyond an end, (12,0.1) is only 0.1 from
    // the line through (0,0) and (10,0), but hypot(2,0.1) ≈ 2.002 from the end (10,0), so it stays
    // at tolerance 1.
    const std::vector<TCase> cases = {
        {"a flat zigzag within the tolerance", zigzag, 0.1, V({{0, 0}, {4, 0}})},
        {"the same zigzag beyond it", zigzag, 0.01, zigzag},
        {"foot points are exact: 0.3 from the chord, tolerance 0.4", V({{0, 0}, {10.4, 0.3}, {20, 0}}), 0.4,
         V({{0, 0}, {20, 0}})},
        {"the same with tolerance 0.2", V({{0, 0}, {10.4, 0.3}, {20, 0}}), 0.2,
         V({{0, 0}, {10.4, 0.3}, {20, 0}})},
        {"a point exactly at the tolerance is dropped", V({{0, 0}, {5, 0.5}, {10, 0}}), 0.5,
         V({{0, 0}, {10, 0}})},
        {"beyond an end the distance is to that end", V({{0, 0}, {12, 0.1}, {10, 0}}), 1,
         V({{0, 0}, {12, 0.1}, {10, 0}})},
        {"two points come back unchanged", V({{0, 0}, {3, 4}}), 10, V({{0, 0}, {3, 4}})},
        {"one point gives none", V({{1, 1}}), 1, {}},
        {"a long zigzag dying down keeps every point", DyingZigzag(5000), 0.5, DyingZigzag(5000)},
        {"a long line with a bump within the tolerance keeps its ends", BumpedLine(5000), 1,
         V({{0, 0}, {4999, 0}})},
        {"the same beyond it, with the points beside the bump", BumpedLine(5000), 0.4,
         V({{0, 0}, {2499, 0}, {2500, 0.5}, {2501, 0}, {4999, 0}})},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Kept points are compared with exact equality, so the simplified result must consist of
        // input points unchanged, not recomputed ones.
        const std::vector<TVector2D> kept = SimplifyPoints(c.Points, c.Tol);
        ASSERT_EQ(kept.size(), c.Kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].X, c.Kept[i].X);
            EXPECT_EQ(kept[i].Y, c.Kept[i].Y);
        }
    }
}

// The distance of P from the segment A-B.
double SegmentDistance(const TVector2D& P, const TVector2D& A, const TVector2D& B)
{
    // The method projects P onto the line A-B and clamps the parameter t to [0,1], so points
    // beyond an end are measured to that end. For P=(12,0.1), A=(0,0) and B=(10,0), t=1.2 clamps
    // to 1, giving about 2.0025. A zero-length segment gives the distance to A.
    const double ux = B.X - A.X, uy = B.Y - A.Y, l2 = ux * ux + uy * uy;
    double t = l2 > 0 ? ((P.X - A.X) * ux + (P.Y - A.Y) * uy) / l2 : 0;
    t = std::fmax(0, std::fmin(1, t));
    return std::hypot(P.X - (A.X + t * ux), P.Y - (A.Y + t * uy));
}

TEST(SimplifyPoints, EveryDroppedPointLiesWithinTheToleranceOfItsSpan)
{
    // A noisy walk, as traced outlines are; the ends are kept, and each dropped point lies within
    // the tolerance of the kept segment it falls between.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 0.3);
    std::vector<TVector2D> pts;
    double y = 0;
    // X rises by 0.1 per point, so X alone orders the points and identifies the kept ones.
    for (int i = 0; i < 20000; ++i) {
        y += noise(rng);
        pts.push_back({i * 0.1, y});
    }
    for (const double tol : {0.05, 0.5, 5.0}) {
        SCOPED_TRACE(tol);
        const std::vector<TVector2D> kept = SimplifyPoints(pts, tol);
        ASSERT_GE(kept.size(), 2u);
        // Comparing X is enough, because each X belongs to exactly one input point.
        EXPECT_EQ(kept.front().X, pts.front().X);
        EXPECT_EQ(kept.back().X, pts.back().X);
        size_t k = 0;
        for (const TVector2D& p : pts) {
            // This loop advances k to the kept segment whose X range holds p, which relies on X
            // increasing. A point equal to a kept vertex stays with the segment that ends there,
            // where its distance is 0.
            while (k + 1 < kept.size() && p.X > kept[k + 1].X)
                ++k;
            // Points with no kept vertex after them, which is only the last one, have no segment
            // to be measured against.
            if (k + 1 < kept.size()) {
                // The 1e-9 allowance covers rounding in the distance computation.
                EXPECT_LE(SegmentDistance(p, kept[k], kept[k + 1]), tol + 1e-9);
            }
        }
    }
}

TEST_F(TDeleteTools, DeleteTakesAllButImagesWithOneRecordEach)
{
    const TMemoryBitmap32 picture(2, 2);
    TObject2D* line = Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{10, 0, 1}));
    TObject2D* image =
        Drawing.AddObject(-1, std::make_unique<TBitmap2D>(-1, TPoint2D{20, 0, 1}, TPoint2D{30, 10, 1}, picture));
    // The arc goes on layer 3 so that undo can be checked to restore its layer, not only the
    // object.
    TObject2D* arc = Drawing.AddObjectToLayer(
        -1, 3, std::make_unique<TArco2D>(-1, TPoint2D{50, 0, 1}, TPoint2D{55, 0, 1}, 0, 1.5));
    // The IDs are taken before the delete so the objects can be looked up again after undo without
    // touching the deleted pointers.
    const int32_t lineID = line->ID, arcID = arc->ID;
    RunOn(StateClass<TMyCancella>(), {line, image, arc});
    EXPECT_EQ(Drawing.ObjectsCount(), 1);
    EXPECT_EQ(Drawing.GetObject(image->ID), image);
    // Two deleted objects give two records; the kept image adds none.
    EXPECT_EQ(Undo.RecordCount(), 2);
    Undo.Undo();
    Undo.Undo();
    EXPECT_EQ(Drawing.ObjectsCount(), 3);
    ASSERT_NE(Drawing.GetObject(arcID), nullptr);
    EXPECT_EQ(Drawing.GetObject(arcID)->Layer, 3);
    EXPECT_NE(Drawing.GetObject(lineID), nullptr);
}

TEST_F(TDeleteTools, AnEmptySelectionDeletesNothing)
{
    Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{10, 0, 1}));
    // An empty selection must leave the drawing as it was and write no undo record.
    RunOn(StateClass<TMyCancella>(), {});
    EXPECT_EQ(Drawing.ObjectsCount(), 1);
    EXPECT_EQ(Undo.RecordCount(), 0);
}

TEST_F(TDeleteTools, SimplifyReplacesPolylinesOnTheirLayersAndUndoBringsThemBack)
{
    // This is the zigzag from the SimplifyPoints table, which at tolerance 0.1 comes down to its
    // two ends.
    const TPoint2D zig[] = {{0, 0, 1}, {1, 0.05, 1}, {2, 0, 1}, {3, 0.05, 1}, {4, 0, 1}};
    TObject2D* poly = Drawing.AddObjectToLayer(-1, 4, std::make_unique<TPolyline2D>(-1, zig));
    // The line is selected too but is not a polyline, so the object count stays at 2.
    TObject2D* line = Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 5, 1}, TPoint2D{9, 5, 1}));
    const int32_t polyID = poly->ID;
    // The tolerance is the panel's first value; the counts come back to the panel.
    TInfoEdit panel(true);
    // The panel is a local object, so the global pointer is cleared right after the run to keep it
    // from outliving the panel.
    InfoEdit = &panel;
    panel.SetMode(TPanelMode::Simplify);
    std::string tol = "0.1";
    panel.SetValue(0, tol);
    RunOn(StateClass<TMyRiducePoly>(), {poly, line});
    InfoEdit = nullptr;
    ASSERT_GE(panel.Layout().Cells.size(), 3u);
    // The panel reports the point count before simplifying in row 1 and after it in row 2: 5 and
    // then 2.
    EXPECT_EQ(panel.Layout().Cells[1][0], "5");
    EXPECT_EQ(panel.Layout().Cells[2][0], "2");
    // The polyline is replaced by a new object rather than edited, so its old ID is gone.
    EXPECT_EQ(Drawing.GetObject(polyID), nullptr);
    EXPECT_EQ(Drawing.ObjectsCount(), 2);
    EXPECT_EQ(Undo.RecordCount(), 1);
    {
        // Every polyline left must be the replacement, on the original's layer 4 and holding two
        // points.
        TGraphicObjIterator it = Drawing.ObjectsIterator();
        for (TGraphicObject* o = it.First(); o; o = it.Next())
            if (auto* p = dynamic_cast<TPolyline2D*>(o)) {
                EXPECT_EQ(p->Layer, 4);
                EXPECT_EQ(p->Points().Count(), 2);
            }
    }
    // The single record restores the original under its own ID with all five points, and removes
    // the replacement, so the count stays 2.
    Undo.Undo();
    ASSERT_NE(Drawing.GetObject(polyID), nullptr);
    EXPECT_EQ(static_cast<TPolyline2D*>(Drawing.GetObject(polyID))->Points().Count(), 5);
    EXPECT_EQ(Drawing.ObjectsCount(), 2);
}

} // namespace

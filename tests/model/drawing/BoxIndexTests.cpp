// The drawing's box index against a walk over every object: through additions, removals,
// transforms and clears it hands out every object whose box comes near the place asked about, in
// drawing order; and the view's window selection through it selects what a walk would.
#include "FakeView.h"
#include "QVBoxIndex.h"
#include "QVCmp.h"
#include "QVCmpOps.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVGeometry.h"
#include "QVScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Boxes that touch or overlap R, walking every object.
std::vector<TObject2D*> Walk(TQV_01Cmp2D& D, const TRect2D& R)
{
    // The reference result: an object counts when its box overlaps R or touches it on any edge,
    // because all four comparisons are inclusive.
    std::vector<TObject2D*> out;
    TGraphicObjIterator it = D.ObjectsIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next()) {
        auto* obj = dynamic_cast<TObject2D*>(o);
        const TRect2D b = NormalizeRect2D(obj->Box);
        if (b.First.X <= R.Second.X && b.Second.X >= R.First.X && b.First.Y <= R.Second.Y &&
            b.Second.Y >= R.First.Y)
            out.push_back(obj);
    }
    return out;
}

// Each object's place in the drawing.
std::unordered_map<const TObject2D*, size_t> Positions(TQV_01Cmp2D& D)
{
    std::unordered_map<const TObject2D*, size_t> position;
    TGraphicObjIterator it = D.ObjectsIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next())
        position.emplace(static_cast<TObject2D*>(o), position.size());
    return position;
}

// Every object of Want is in Got, and Got is in drawing order.
void ExpectCovers(const std::vector<TObject2D*>& Got, const std::vector<TObject2D*>& Want,
                  const std::unordered_map<const TObject2D*, size_t>& Position)
{
    // Equal places pass the order check. Got may also hold objects Walk did not report, so the
    // index is only required to hand out a superset of them.
    size_t last = 0;
    for (TObject2D* o : Got) {
        auto p = Position.find(o);
        ASSERT_NE(p, Position.end()) << "not an object of the drawing";
        EXPECT_GE(p->second, last) << "out of drawing order";
        last = p->second;
    }
    const std::unordered_set<const TObject2D*> got(Got.begin(), Got.end());
    for (TObject2D* o : Want)
        EXPECT_TRUE(got.count(o)) << "object " << o->ID << " missing";
}

// The fixed seed makes every run draw the same objects and the same queries.
struct TBoxIndexFixture : ::testing::Test {
    TQV_01Cmp2D Drawing;
    std::mt19937 Random{7};

    TObject2D* AddRandom()
    {
        std::uniform_real_distribution<double> at(-500, 500), size(0, 8);
        const double x = at(Random), y = at(Random);
        // Each of the four cases is equally likely. Case 2 falls through to a short line nineteen
        // times in twenty, so about half of all objects are short lines.
        switch (Random() % 4) {
        case 0:
            return Drawing.AddObject(-1, std::make_unique<TPunto2D>(-1, TPoint2D{x, y, 1}));
        case 1:
            return Drawing.AddObject(
                -1, std::make_unique<TCerchio2D>(-1, TPoint2D{x, y, 1}, TPoint2D{x + size(Random), y, 1}));
        case 2:
            // Now and then one that spans much of the drawing.
            if (Random() % 20 == 0)
                return Drawing.AddObject(
                    -1, std::make_unique<TLine2D>(-1, TPoint2D{-600, y, 1}, TPoint2D{600, -y, 1}));
            [[fallthrough]];
        default:
            return Drawing.AddObject(
                -1, std::make_unique<TLine2D>(-1, TPoint2D{x, y, 1},
                                              TPoint2D{x + size(Random), y - size(Random), 1}));
        }
    }

    void CheckQueries(int Count)
    {
        const auto position = Positions(Drawing);
        // Query centres reach past the ±500 where objects are placed, so some queries fall on
        // empty ground.
        std::uniform_real_distribution<double> at(-700, 700), half(0, 30);
        for (int i = 0; i < Count; ++i) {
            // Every tenth query uses a half-size of 400, which covers a large part of the drawing;
            // the others use at most 30.
            const double x = at(Random), y = at(Random), h = i % 10 == 0 ? 400 : half(Random);
            const TRect2D r{{x - h, y - h, 1}, {x + h, y + h, 1}};
            std::vector<TObject2D*> got;
            ASSERT_TRUE(Drawing.BoxIndex().ObjectsNear(r, got));
            ExpectCovers(got, Walk(Drawing, r), position);
            // ObjectsAt with the centre and h must find everything the walk finds in the same
            // square of half-side h.
            ASSERT_TRUE(Drawing.BoxIndex().ObjectsAt({x, y, 1}, h, got));
            ExpectCovers(got, Walk(Drawing, r), position);
        }
    }
};

TEST_F(TBoxIndexFixture, KeepsInStepWithTheDrawing)
{
    for (int i = 0; i < 2000; ++i)
        AddRandom();
    CheckQueries(100);
    // This is taken after the first queries, so it counts the build those queries caused.
    const int32_t builds = Drawing.BoxIndex().Builds();

    // A few changes are made in place.
    for (int i = 0; i < 50; ++i)
        AddRandom();
    // These are IDs 0, 97, …, 1940, which makes 21 deletions.
    for (int32_t id = 0; id < 2000; id += 97)
        Drawing.DeleteObject(id);
    // Moving these by (2000, -300) puts them outside every query, so the index must forget where
    // they were.
    Drawing.TransformObjects({5, 6, 7, 2010}, TMatrix4::CreateTranslation(2000, -300, 0));
    {
        // The iterator is scoped so the drawing is no longer walked exclusively when the queries
        // run; while it is, the index is not built (see the test below).
        auto it = Drawing.ObjectsExclusiveIterator();
        it.Search(8);
        Drawing.ExtractCurrentObject(it);
    }
    // Object 9 may not be a line. When it is, its end point is changed directly on the object
    // rather than through a call on the drawing.
    auto* moved = dynamic_cast<TLine2D*>(Drawing.GetObject(9));
    if (moved)
        moved->Points().SetPoint(1, {650, 650, 1});
    CheckQueries(100);
    // None of the changes since the first queries made the index build again.
    EXPECT_EQ(Drawing.BoxIndex().Builds(), builds);

    Drawing.TransformObjects({-1}, TMatrix4::CreateScale(3, 3, 1));
    CheckQueries(50);

    Drawing.DeleteAllObjects();
    std::vector<TObject2D*> got;
    // A box of ±1e9 would reach any object placed by AddRandom, so an empty result shows the clear
    // left nothing behind.
    ASSERT_TRUE(Drawing.BoxIndex().ObjectsNear({{-1e9, -1e9, 1}, {1e9, 1e9, 1}}, got));
    EXPECT_TRUE(got.empty());
    for (int i = 0; i < 500; ++i)
        AddRandom();
    CheckQueries(50);
}

TEST_F(TBoxIndexFixture, BoxesOutOfTheOrdinaryAreStillFound)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    TObject2D* nanBox = Drawing.AddObject(-1, std::make_unique<TPunto2D>(-1, TPoint2D{nan, 0, 1}));
    TObject2D* infinite =
        Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{-inf, 0, 1}, TPoint2D{0, 0, 1}));
    TObject2D* huge =
        Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{-1e300, 1, 1}, TPoint2D{1e300, 1, 1}));
    TObject2D* tiny = Drawing.AddObject(-1, std::make_unique<TPunto2D>(-1, TPoint2D{1e-9, 1e-9, 1}));
    std::vector<TObject2D*> got;
    // The infinite line ends at the origin, the huge one passes at y = 1, and tiny lies within 2
    // of the origin. The order expected is the order of addition.
    ASSERT_TRUE(Drawing.BoxIndex().ObjectsAt({0, 0, 1}, 2, got));
    // The walk's box test never excludes a box that is not a number, and neither does the index.
    EXPECT_EQ(got, (std::vector<TObject2D*>{nanBox, infinite, huge, tiny}));
}

TEST_F(TBoxIndexFixture, NotBuiltWhileTheDrawingIsWalkedExclusively)
{
    AddRandom();
    auto it = Drawing.ObjectsExclusiveIterator();
    std::vector<TObject2D*> got;
    // False reports that the index was not built, and got stays empty.
    EXPECT_FALSE(Drawing.BoxIndex().ObjectsAt({0, 0, 1}, 1000, got));
    EXPECT_TRUE(got.empty());
}

TEST_F(TBoxIndexFixture, WindowSelectionThroughTheIndexSelectsWhatAWalkSelects)
{
    TRecordingViewer viewer(900, 700);
    TQVScene view;
    view.AttachViewer(&viewer);
    view.AttachDrawing(&Drawing);
    TForwardOnlyView walk(view);
    for (int i = 0; i < 1500; ++i)
        AddRandom();
    Drawing.GetObject(10)->Visible = false;
    Drawing.GetObject(11)->Layer = 3;
    Drawing.Layers.GetLayer(3).Visible = false;
    // Windows may start or end off the 900 × 700 screen, and their corners come in either order.
    std::uniform_int_distribution<int> px(-50, 950);
    size_t selected = 0;
    for (int zoom = 0; zoom < 3; ++zoom) {
        // The half-width shrinks from 600 to 300 to 200, so the same pixels cover ever smaller
        // parts of the drawing.
        view.ZoomToBox({{-600.0 / (zoom + 1), -400, 0, 1}, {600.0 / (zoom + 1), 400, 0, 1}});
        for (int i = 0; i < 20; ++i) {
            const TRect window{px(Random), px(Random), px(Random), px(Random)};
            TGraphicObjList fast(false), slow(false);
            // The same window is selected once through the indexed view and once through walk, and
            // the IDs must match in order.
            Drawing.View = &view;
            SelectObjectsInScreenRect(Drawing, fast, window, 0, false);
            Drawing.View = &walk;
            SelectObjectsInScreenRect(Drawing, slow, window, 0, false);
            std::vector<int32_t> a, b;
            auto ia = fast.GetIterator();
            for (TGraphicObject* o = ia.First(); o; o = ia.Next())
                a.push_back(o->ID);
            auto ib = slow.GetIterator();
            for (TGraphicObject* o = ib.First(); o; o = ib.Next())
                b.push_back(o->ID);
            EXPECT_EQ(a, b);
            selected += a.size();
            // Object 10 is hidden and object 11 is on hidden layer 3, so neither may be selected.
            EXPECT_EQ(std::count(a.begin(), a.end(), 10) + std::count(a.begin(), a.end(), 11), 0);
        }
    }
    Drawing.View = &view;
    // Over 60 windows, more than 1000 selections make sure the comparisons were not made on empty
    // results.
    EXPECT_GT(selected, 1000u);
}

} // namespace

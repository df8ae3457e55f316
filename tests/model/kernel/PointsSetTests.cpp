/*
 * Tests for the 2D and 3D point sets. They cover capacity growth, points kept first in the set
 * itself and then in an array of their own, the count set by Put, and change notifications that
 * reach an owner. They also cover out-of-bound errors that change nothing, the 65535-point limit,
 * held-back events, CopyFrom, bounding boxes, the stream form and arc conversion. CountedSet links
 * a set to an owner whose handler counts calls, so a test can check how many notifications an
 * operation sent. Row builds points along the X axis, and OutOfBoundText turns an ECADOutOfBound
 * into its message so cases can compare texts.
 */
#include "CADExceptions.h"
#include "QVGeometry.h"
#include "QVPointsSet.h"
#include "QVStream.h"
#include "QVSys.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A set of the given points whose change notifications reach an owner that counts them.
struct CountedSet {
    explicit CountedSet(std::vector<TPoint2D> points) : Set(0)
    {
        // The owner and its handler are attached only after AddPoints, so filling the set is not
        // counted and Notified starts at 0.
        Set.AddPoints(points);
        Set.OwnerObject = &Owner;
        // Set.OwnerObject and this handler both point into this object, so a CountedSet must stay
        // where it was built and must not be copied or moved.
        Owner.SetOnChange([this](TGraphicObject&) { ++Notified; });
    }
    // Tests compare only X, since every point from Row has a different X.
    std::vector<double> Xs() const
    {
        std::vector<double> xs;
        for (const TPoint2D& p : Set.Points())
            xs.push_back(p.X);
        return xs;
    }
    TGraphicObject Owner{1};
    TPointsSet2D Set;
    int Notified = 0;
};

// Row(3) gives (0,0,1), (1,0,1), (2,0,1); every W is 1.
std::vector<TPoint2D> Row(int n)
{
    std::vector<TPoint2D> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({double(i), 0, 1});
    return pts;
}

// Returns "no error" when nothing throws, so a case that should fail shows up as a text mismatch;
// other exception types pass through.
template <typename F> std::string OutOfBoundText(F f)
{
    try {
        f();
    } catch (const ECADOutOfBound& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

// Starting from capacity 0, each growth gives twice the old capacity plus one: 0 to 1, 1 to 3,
// then 3 holds and 3 to 7 on the fourth point.
TEST(PointsSet, GrowthDoublesFromZero)
{
    TPointsSet2D set(0);
    std::vector<int> capacities;
    for (int i = 0; i < 4; ++i) {
        set.Add({double(i), 0, 1});
        capacities.push_back(set.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{1, 3, 3, 7}));
    EXPECT_EQ(set.Count(), 4);
}

TEST(PointsSet, PointsStayAsTheSetGrowsOutOfItselfAndIsReset)
{
    // Two points live in the set itself and more in an array of their own: every point, W
    // included, stays across each move between the two.
    for (const int n : {1, 2, 3, 4, 8, 70}) {
        // Counts 1 and 2 stay inside the set, 3 forces the first move out, and 70 takes several
        // growths; W alternates between 1 and 0.5 so any W lost in a move shows.
        TPointsSet2D set(0);
        for (int i = 0; i < n; ++i)
            set.Add({double(i), -double(i), i % 2 ? 0.5 : 1.0});
        ASSERT_EQ(set.Count(), n);
        for (int i = 0; i < n; ++i) {
            const TPoint2D p = set.Get(i);
            EXPECT_EQ(p.X, i) << n;
            EXPECT_EQ(p.Y, -i) << n;
            EXPECT_EQ(p.W, i % 2 ? 0.5 : 1.0) << n;
        }
        // Reset empties the set and sets its capacity to 2, so the third Add below must grow it
        // again.
        set.Reset(2);
        EXPECT_EQ(set.Count(), 0);
        EXPECT_EQ(set.Capacity(), 2);
        set.Add({7, 8, 1});
        set.Add({9, 10, 2});
        set.Add({11, 12, 1});
        EXPECT_EQ(set.Get(0).X, 7);
        EXPECT_EQ(set.Get(1).W, 2);
        EXPECT_EQ(set.Get(2).Y, 12);
    }
}

TEST(PointsSet, PutSetsTheCount)
{
    TPointsSet2D set(4);
    // On an empty set, Put at index 2 makes the count index plus one (3), filling slots 0 and 1.
    set.Put(2, {5, 5, 1});
    EXPECT_EQ(set.Count(), 3);
    EXPECT_EQ(set.Get(0).W, 1); // slots made by the set hold (0, 0, 1)
    // Regression: a growable Put far past the capacity raised the count by one only, losing
    // the point.
    set.Put(10, {7, 7, 1});
    // Index 10 is past capacity 4: the set grows and the count becomes 11, with slots 3 to 9
    // filled by the set.
    EXPECT_EQ(set.Count(), 11);
    EXPECT_EQ(set.Get(10).X, 7);
}

TEST(PointsSet, OperationsAndTheirNotifications)
{
    struct Case {
        const char* name;
        std::function<void(TPointsSet2D&)> op;
        std::vector<double> xs;
        int notified;
    };
    // Put, Clear and SetCapacity send no notification; every other case sends exactly one.
    const std::vector<Case> cases = {
        {"add",
         [](TPointsSet2D& s) {
             s.Add({9, 0, 1});
         },
         {0, 1, 2, 9},
         1},
        {"set point",
         [](TPointsSet2D& s) {
             s.SetPoint(1, {9, 0, 1});
         },
         {0, 9, 2},
         1},
        {"put",
         [](TPointsSet2D& s) {
             s.Put(1, {9, 0, 1});
         },
         {0, 9, 2},
         0},
        {"add points", [](TPointsSet2D& s) { s.AddPoints(Row(2)); }, {0, 1, 2, 0, 1}, 1},
        {"insert first",
         [](TPointsSet2D& s) {
             s.Insert(0, {9, 0, 1});
         },
         {9, 0, 1, 2},
         1},
        {"insert in the middle",
         [](TPointsSet2D& s) {
             s.Insert(2, {9, 0, 1});
         },
         {0, 1, 9, 2},
         1},
        {"delete first", [](TPointsSet2D& s) { s.Delete(0); }, {1, 2}, 1},
        {"delete last", [](TPointsSet2D& s) { s.Delete(2); }, {0, 1}, 1},
        {"clear", [](TPointsSet2D& s) { s.Clear(); }, {}, 0},
        {"set capacity", [](TPointsSet2D& s) { s.SetCapacity(100); }, {0, 1, 2}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own fresh three-point set, so cases cannot affect each other.
        CountedSet s(Row(3));
        c.op(s.Set);
        EXPECT_EQ(s.Xs(), c.xs);
        EXPECT_EQ(s.Notified, c.notified);
    }
}

TEST(PointsSet, ErrorsChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(TPointsSet2D&)> op;
        std::string text;
    };
    // A fixed Add or Insert fails inside Put, so its message names Put and not the called method.
    const std::vector<Case> cases = {
        {"get past the count", [](TPointsSet2D& s) { s.Get(3); }, "TPointsSet2D.Get: Index out of bound"},
        {"get negative", [](TPointsSet2D& s) { s.Get(-1); }, "TPointsSet2D.Get: Index out of bound"},
        {"insert at the count", [](TPointsSet2D& s) { s.Insert(3, {}); },
         "TPointsSet2D.Insert: Vector out of bound"},
        {"delete past the count", [](TPointsSet2D& s) { s.Delete(3); },
         "TPointsSet2D.Delete: Vector out of bound"},
        {"fixed: add past the capacity", [](TPointsSet2D& s) { s.Add({}); },
         "TPointsSet2D.Put: Vector out of bound"},
        {"fixed: insert into a full set", [](TPointsSet2D& s) { s.Insert(0, {}); },
         "TPointsSet2D.Put: Vector out of bound"},
        // Regression: a fixed set grew when handed more points than it had room for.
        {"fixed: add points past the capacity", [](TPointsSet2D& s) { s.AddPoints(Row(1)); },
         "TPointsSet2D.AddPoints: Vector out of bound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountedSet s(Row(3));
        // AddPoints grew the set to exactly 3 points, so with growth off it is full and any
        // addition must fail.
        s.Set.Growable = false;
        EXPECT_EQ(OutOfBoundText([&] { c.op(s.Set); }), c.text);
        EXPECT_EQ(s.Xs(), (std::vector<double>{0, 1, 2}));
        EXPECT_EQ(s.Set.Capacity(), 3);
        EXPECT_EQ(s.Notified, 0);
    }
    // The failed Put stored nothing, so the count stays 0 and Get(0) is out of bound too.
    TPointsSet3D set3(1);
    set3.Growable = false;
    EXPECT_EQ(OutOfBoundText([&] { set3.Put(1, {}); }), "TPointsSet3D.Put: Vector out of bound");
    EXPECT_EQ(OutOfBoundText([&] { set3.Get(0); }), "TPointsSet3D.Get: Index out of bound");

    TPointsSet2D fixed(4);
    fixed.Growable = false;
    // A run that exactly fills the capacity is accepted.
    fixed.AddPoints(Row(4)); // what fits is taken
    EXPECT_EQ(fixed.Count(), 4);
}

TEST(PointsSet, HoldsAtMost65535Points)
{
    // Regression: 16-bit counts wrapped around and the next store ran past the buffer.
    TPointsSet2D set(40000);
    // The count becomes 40000, filling the capacity; the next Add grows it, and the growth is
    // capped at 65535 instead of twice plus one.
    set.Put(39999, {});
    set.Add({1, 1, 1});
    EXPECT_EQ(set.Capacity(), 65535);
    // Tops the set up to exactly 65535 points, the most it can hold.
    set.AddPoints(Row(65535 - set.Count()));
    EXPECT_EQ(set.Count(), 65535);
    EXPECT_EQ(OutOfBoundText([&] { set.Add({}); }), "TPointsSet2D.Put: Vector out of bound");
    EXPECT_EQ(OutOfBoundText([&] { set.AddPoints(Row(1)); }), "TPointsSet2D.AddPoints: Vector out of bound");
    EXPECT_EQ(OutOfBoundText([&] { set.Insert(0, {}); }), "TPointsSet2D.Put: Vector out of bound");
    EXPECT_EQ(set.Count(), 65535);
    // A capacity above the limit is refused at construction.
    EXPECT_THROW(TPointsSet2D big(65536), ECADOutOfBound);
}

TEST(PointsSet, EventsCanBeHeldBackAndDoNotReEnter)
{
    CountedSet s(Row(1));
    // While events are off, Add and Delete send nothing, and turning events back on does not
    // replay them.
    s.Set.SetDisableEvents(true);
    s.Set.Add({});
    s.Set.Delete(0);
    EXPECT_EQ(s.Notified, 0);
    s.Set.SetDisableEvents(false);
    s.Set.Add({});
    EXPECT_EQ(s.Notified, 1);

    // An owner that changes the set is not told again of its own change.
    int calls = 0;
    // The handler itself adds a point; that inner Add must not call the handler again.
    s.Owner.SetOnChange([&](TGraphicObject&) {
        ++calls;
        s.Set.Add({});
    });
    s.Set.Add({});
    EXPECT_EQ(calls, 1);

    // Events are on again after the owner's update fails.
    s.Owner.SetOnChange([](TGraphicObject&) { throw std::runtime_error("handler"); });
    // The handler's exception passes out of Add, yet DisableEvents is false again afterwards.
    EXPECT_THROW(s.Set.Add({}), std::runtime_error);
    EXPECT_FALSE(s.Set.DisableEvents);
}

TEST(PointsSet, CopyFromStopsAtTheSourceEnd)
{
    TPointsSet2D source(0);
    source.AddPoints(Row(5));
    CountedSet target({});
    // The requested range runs past the five source points, so only those five are appended; the
    // capacity still grows to 10 for the request, and one notification is sent.
    target.Set.CopyFrom(source, 0, 9);
    EXPECT_EQ(target.Xs(), (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(target.Set.Capacity(), 10);
    EXPECT_EQ(target.Notified, 1);

    CountedSet part(Row(3));
    part.Set.CopyFrom(source, 3, 4);
    EXPECT_EQ(part.Xs(), (std::vector<double>{0, 1, 2, 3, 4}));

    CountedSet failing({});
    // Asking for more than 65535 points throws and leaves the target empty, but the notification
    // is still sent.
    EXPECT_THROW(failing.Set.CopyFrom(source, 0, 70000), ECADOutOfBound);
    EXPECT_EQ(failing.Set.Count(), 0);
    EXPECT_EQ(failing.Notified, 1);
}

TEST(PointsSet, Boxes)
{
    TPointsSet2D set(0);
    // With no points the box is all zeros.
    const TRect2D empty = set.GetBox();
    EXPECT_EQ(empty.First.X, 0);
    EXPECT_EQ(empty.Second.Y, 0);
    set.Add({0, 0, 1});
    set.Add({4, 2, 2});
    // Points are divided by W before boxing: (4,2,2) becomes (2,1), so Second is (2,1) with W 1.
    const TRect2D box = set.GetBox();
    EXPECT_EQ(box.First.X, 0);
    EXPECT_EQ(box.First.Y, 0);
    EXPECT_EQ(box.Second.X, 2);
    EXPECT_EQ(box.Second.Y, 1);
    EXPECT_EQ(box.Second.W, 1);

    TPointsSet3D set3(2);
    set3.Put(0, {1, -1, 6, 2});
    set3.Put(1, {0, 2, -1, 1});
    // (1,-1,6,2) becomes (0.5,-0.5,3) and (0,2,-1,1) stays (0,2,-1): the minimum is X 0, Y -0.5, Z
    // -1, and the maximum has X 0.5, Z 3.
    const TRect3D box3 = set3.GetBox();
    EXPECT_EQ(box3.First.X, 0);
    EXPECT_EQ(box3.First.Y, -0.5);
    EXPECT_EQ(box3.First.Z, -1);
    EXPECT_EQ(box3.Second.X, 0.5);
    EXPECT_EQ(box3.Second.Z, 3);
}

TEST(PointsSet, StreamForm)
{
    TPointsSet2D set(5);
    set.Add({1, 2, 1});
    TStreamWriter w;
    set.SaveToStream(w);
    // Layout: a two-byte count, 24 bytes for each 2D point, then one byte for Growable; the
    // capacity of 5 is not written.
    EXPECT_EQ(w.Bytes(), HexBytes("0100 000000000000F03F 0000000000000040 000000000000F03F 01"));

    TStreamReader r(w.Bytes());
    const auto back = TPointsSet2D::CreateFromStream(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back->Count(), 1);
    // The capacity is not stored, so a loaded set has exactly as much room as its count.
    EXPECT_EQ(back->Capacity(), 1);
    EXPECT_TRUE(back->Growable);
    EXPECT_EQ(back->Get(0).Y, 2);

    TPointsSet3D set3(2);
    set3.Growable = false;
    set3.Put(0, {1, 2, 3, 1});
    // -0.0 must come back bit for bit, which the byte comparison of the saved-again stream checks.
    set3.Put(1, {-0.0, 0.5, 0.25, 2});
    TStreamWriter w3;
    set3.SaveToStream(w3);
    // A 3D point takes 32 bytes: 2 + 2 * 32 + 1 = 67.
    ASSERT_EQ(w3.Size(), 2u + 2 * 32 + 1);
    TStreamReader r3(w3.Bytes());
    const auto back3 = TPointsSet3D::CreateFromStream(r3);
    TStreamWriter again;
    back3->SaveToStream(again);
    EXPECT_EQ(again.Bytes(), w3.Bytes());
    EXPECT_FALSE(back3->Growable);
}

TEST(PointsSet, AnOddWStaysThroughEveryChange)
{
    // Points are kept without their W while it is 1; the first other W, at any count and on
    // either side of the move out of the set itself, must not lose the points before it or the
    // W of any point after it.
    struct Case {
        const char* name;
        std::function<void(TPointsSet2D&)> change;
        std::vector<TPoint2D> expected;
    };
    // Only odd has a W other than 1.
    const TPoint2D a{1, 2, 1}, b{3, 4, 1}, odd{5, 6, 0.5}, c{7, 8, 1};
    const std::vector<Case> cases = {
        {"added first", [&](TPointsSet2D& s) { s.Add(odd); }, {odd}},
        {"added inline",
         [&](TPointsSet2D& s) {
             s.Add(a);
             s.Add(odd);
         },
         {a, odd}},
        {"added on the heap",
         [&](TPointsSet2D& s) {
             s.Add(a);
             s.Add(b);
             s.Add(odd);
             s.Add(c);
         },
         {a, b, odd, c}},
        {"put far",
         [&](TPointsSet2D& s) {
             s.Add(a);
             // Index 4 fills slots 1 to 3 with (0,0,1), which must keep W 1 beside the odd point.
             s.Put(4, odd);
         },
         {a, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, odd}},
        {"added as a run",
         [&](TPointsSet2D& s) {
             s.AddPoints(std::vector<TPoint2D>{a, odd, b});
         },
         {a, odd, b}},
        {"inserted",
         [&](TPointsSet2D& s) {
             s.Add(a);
             s.Add(b);
             s.Insert(1, odd);
             s.Insert(0, c);
         },
         {c, a, odd, b}},
        {"deleted before",
         [&](TPointsSet2D& s) {
             s.AddPoints(std::vector<TPoint2D>{a, odd, b});
             s.Delete(0);
         },
         {odd, b}},
        {"copied",
         [&](TPointsSet2D& s) {
             TPointsSet2D source(0);
             source.AddPoints(std::vector<TPoint2D>{a, odd, b});
             s.Add(c);
             // Appends source points 1 and 2 after c; the range past the source end is cut off.
             s.CopyFrom(source, 1, 5);
         },
         {c, odd, b}},
        {"reset to plain",
         [&](TPointsSet2D& s) {
             s.Add(odd);
             // Reset drops the odd point, so a plain point added afterwards must read back with W
             // 1.
             s.Reset(1);
             s.Add(a);
         },
         {a}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TPointsSet2D set(0);
        t.change(set);
        const std::vector<TPoint2D> got(set.Points().begin(), set.Points().end());
        ASSERT_EQ(got.size(), t.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].X, t.expected[i].X) << i;
            EXPECT_EQ(got[i].Y, t.expected[i].Y) << i;
            EXPECT_EQ(got[i].W, t.expected[i].W) << i;
            // Get must report the same W as the Points() view.
            EXPECT_EQ(set.Get(static_cast<int>(i)).W, t.expected[i].W) << i;
        }
        // The stream form is the points with their W, whatever the set keeps.
        TStreamWriter w;
        set.SaveToStream(w);
        TStreamReader r(w.Bytes());
        TStreamWriter again;
        TPointsSet2D::CreateFromStream(r)->SaveToStream(again);
        EXPECT_EQ(again.Bytes(), w.Bytes());
        // Every 2D point costs 24 bytes in the stream, whatever W it has.
        ASSERT_EQ(w.Size(), 2u + 24 * got.size() + 1);
    }
}

TEST(PointsSet, BadStreamsAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each case ends too early; "count without points" claims 65535 points but holds none.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"count without points", HexBytes("FFFF")},
        {"point cut short", HexBytes("0100 000000000000F03F 0000000000000040")},
        {"growable byte missing", HexBytes("0100 000000000000F03F 0000000000000040 000000000000F03F")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStreamReader r(c.bytes);
        // 2D and 3D readers must both refuse the short input with ECADFileNotValid.
        EXPECT_THROW(TPointsSet2D::CreateFromStream(r), ECADFileNotValid);
        TStreamReader r3(c.bytes);
        EXPECT_THROW(TPointsSet3D::CreateFromStream(r3), ECADFileNotValid);
    }
}

TEST(PointsSet, ArcToPointsSet)
{
    TArrayOfPoint2d pts;
    ArcToPoints2DTol({0, 0}, {10, 0}, {0, 10}, false, 0.025, pts);
    // The set must hold the same points as ArcToPoints2DTol produces for the same arguments, and
    // it must be growable.
    const auto set = ArcToPointsSet2D({0, 0}, {10, 0}, {0, 10}, false, 0.025);
    ASSERT_EQ(set->Count(), static_cast<int>(pts.size()));
    EXPECT_TRUE(set->Growable);
    for (int i = 0; i < set->Count(); ++i)
        EXPECT_EQ(set->Get(i).X, pts[i].X);
}

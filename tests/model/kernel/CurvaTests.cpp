/*
 * Checks TACurva, a path of TAVertice entries, together with the TSpan helpers, TAArco, the ID
 * counters and TArea. Each vertex gives the end point of the element that ends there: Kind 0 for a
 * line, and 1 or -1 for a counter-clockwise or clockwise arc about Centre. The helpers build
 * vertices and fill curves. RoundTrip saves a curve, adds a marker byte and reads it back under a
 * tag, and requires exactly the marker to be left unread. Tests cover reversing, orientation and
 * signed area, moving a closed path's start, old and current stream forms, recovery from short
 * streams, nearest points, arc angles, areas and boxes, and ID counting.
 */
#include "CADExceptions.h"
#include "ExpectError.h"
#include "QVStream.h"
#include "TestBytes.h"
#include "UnitCurva.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

TAVertice Line(double X, double Y)
{
    return TAVertice::CreatePoint({X, Y}, 0);
}

// Kind 1 is a counter-clockwise arc and -1 a clockwise one, ending at (X, Y) about (CX, CY).
TAVertice Arc(int32_t Kind, double X, double Y, double CX, double CY)
{
    return TAVertice::CreateFull(Kind, {X, Y}, {CX, CY}, 0);
}

// Appends to any vertices already present; it never clears the curve.
void Fill(TACurva& C, const std::vector<TAVertice>& Vertices, bool Closed = false)
{
    for (const TAVertice& v : Vertices)
        C.AddVertex(v);
    C.Closed = Closed;
}

void ExpectPoint(const TVector2D& P, double X, double Y)
{
    EXPECT_NEAR(P.X, X, 1e-12);
    EXPECT_NEAR(P.Y, Y, 1e-12);
}

// The unit square, counter-clockwise or clockwise, its start repeated at the end.
void Square(TACurva& C, bool Clockwise)
{
    // Clockwise order here is (0, 0), (0, 1), (1, 1), (1, 0); both orders end by repeating (0, 0),
    // making five vertices.
    if (Clockwise)
        Fill(C, {Line(0, 0), Line(0, 1), Line(1, 1), Line(1, 0), Line(0, 0)}, true);
    else
        Fill(C, {Line(0, 0), Line(1, 0), Line(1, 1), Line(0, 1), Line(0, 0)}, true);
}

// A curve saved and read back with a tag; a marker byte follows the curve, as more data always
// does in a drawing file.
void RoundTrip(TACurva& Source, TACurva& Target, std::string_view Tag)
{
    TStreamWriter w;
    Source.SaveToStream(w);
    w.WriteByte(0xEE);
    TStreamReader r(w.Bytes());
    Target.LoadFromStream(r, Tag);
    // One byte left means the load read exactly the bytes the save wrote, no more and no fewer.
    EXPECT_EQ(r.Remaining(), 1u);
}

}  // namespace

// Reversing lines and arcs, the orientation of open and closed paths, moving a closed path's
// start, the stream form with and without the reversed flag and the ID, a direction set through a
// point with its sweep, and the box of an arc across two quadrants: one row each.
TEST(Curva, EdgeCases)
{
    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"reversing a line and a counter-clockwise arc",
         [] {
             TACurva c;
             // Reversing moves each element's Kind and Centre onto the vertex at the element's
             // other end and flips the arc's sign. The arc from (1, 0) to (2, 1) becomes Kind -1
             // ending at (1, 0), and the first line then ends at (0, 0).
             Fill(c, {Line(0, 0), Line(1, 0), Arc(1, 2, 1, 1, 1)});
             c.Reverse();
             ASSERT_EQ(c.Count(), 3);
             ExpectPoint(c.Vertices[0].Point, 2, 1);
             EXPECT_EQ(c.Vertices[1].Kind, -1);
             ExpectPoint(c.Vertices[1].Point, 1, 0);
             ExpectPoint(c.Vertices[1].Centre, 1, 1);
             EXPECT_EQ(c.Vertices[2].Kind, 0);
             ExpectPoint(c.Vertices[2].Point, 0, 0);
             EXPECT_TRUE(c.Reversed);
             c.Reverse();
             EXPECT_FALSE(c.Reversed);
             EXPECT_EQ(c.Vertices[2].Kind, 1);
             ExpectPoint(c.Vertices[2].Point, 2, 1);
             ExpectPoint(c.Vertices[2].Centre, 1, 1);
             EXPECT_EQ(c.Vertices[1].Kind, 0);
             for (const TAVertice& v : c.Vertices)
                 EXPECT_EQ(v.ID, -1);
         }},
        {"orientation of closed and open squares",
         [] {
             TACurva ccw, cw, open;
             Square(ccw, false);
             Square(cw, true);
             Square(open, true);
             open.Closed = false;
             // The counter-clockwise unit square gives -1, so in this code counter-clockwise means
             // negative area. An open path is never reported as clockwise.
             EXPECT_DOUBLE_EQ(ccw.SignedArea(), -1);
             EXPECT_FALSE(ccw.IsClockwise());
             EXPECT_TRUE(cw.IsClockwise());
             EXPECT_FALSE(open.IsClockwise());
         }},
        {"SetStartIndex 2 on a closed square",
         [] {
             TACurva c;
             Square(c, false);
             // With the start repeated at the end, starting at index 2 makes (1, 1) both first and
             // last; the count and the area stay the same.
             c.SetStartIndex(2);
             ASSERT_EQ(c.Count(), 5);
             const double expected[5][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}};
             for (int i = 0; i < 5; ++i)
                 ExpectPoint(c.Vertices[i].Point, expected[i][0], expected[i][1]);
             EXPECT_DOUBLE_EQ(c.SignedArea(), -1);
         }},
        {"the reversed flag is saved and read with the current tag",
         [] {
             TACurva c, back;
             Fill(c, {Line(0, 0), Line(1, 0)});
             c.ID = 7;
             c.Reverse();
             TStreamWriter w;
             c.SaveToStream(w);
             EXPECT_EQ(c.SavedReversed, 1);
             // Only the leading 11 bytes are pinned; these hold the reversed flag and the ID 7.
             EXPECT_EQ(std::vector<uint8_t>(w.Bytes().begin(), w.Bytes().begin() + 11),
                       HexBytes("01000000 00 0100 07000000"));
             RoundTrip(c, back, "QV-3.6");
             EXPECT_TRUE(back.Reversed);
             EXPECT_EQ(back.ID, 7);
             EXPECT_EQ(back.Count(), 2);
         }},
        {"the old form holds neither the reversed flag nor the ID",
         [] {
             // Read under the old tag, the ID stays 0 and Reversed stays false, while the vertex's
             // own Tag and ID are still read.
             const std::vector<uint8_t> bytes = HexBytes("00000000 01"
                                                         "00000000 0000000000000040 0000000000000000"
                                                         "0000000000000000 0000000000000000"
                                                         "03000000 05000000 EE");
             TStreamReader r(bytes);
             TACurva c;
             c.LoadFromStream(r, "CAD422");
             EXPECT_EQ(c.ID, 0);
             EXPECT_FALSE(c.Reversed);
             EXPECT_TRUE(c.Closed);
             ASSERT_EQ(c.Count(), 1);
             ExpectPoint(c.Vertices[0].Point, 2, 0);
             EXPECT_EQ(c.Vertices[0].Tag, 3);
             EXPECT_EQ(c.Vertices[0].ID, 5);
         }},
        {"SetDirectionThrough and Sweep of a quarter circle",
         [] {
             // A quarter from (1, 0) to (0, 1) about the origin, created clockwise. A point at 45°
             // lies on the short counter-clockwise way, so the sweep becomes π/2. Clockwise, the
             // same ends sweep 3π/2, which passes through (-1, 0).
             TAArco a = TAArco::CreateFromPoints({1, 0}, {0, 1}, {0, 0}, false, 0);
             a.SetDirectionThrough({std::sqrt(0.5), std::sqrt(0.5)});
             EXPECT_TRUE(a.CCW);
             EXPECT_NEAR(a.Sweep(), Pi / 2, 1e-12);
             a.CCW = false;
             EXPECT_NEAR(a.Sweep(), 3 * Pi / 2, 1e-12);
             a.SetDirectionThrough({-1, 0});
             EXPECT_FALSE(a.CCW);
         }},
        {"AddToBox of a counter-clockwise arc from 80 to 190 degrees",
         [] {
             const double r = 2, a80 = 80 * Pi / 180, a190 = 190 * Pi / 180;
             const TVector2D start = {r * std::cos(a80), r * std::sin(a80)};
             TABox box;
             // From 80° counter-clockwise to 190° the arc crosses 90° and 180°, so the box reaches
             // those axis points. The start keeps the largest X (cos 80° > cos 190°) and the end
             // the lowest Y (sin 190° < 0).
             TSpan::AddToBox(start, Arc(1, r * std::cos(a190), r * std::sin(a190), 0, 0), box);
             EXPECT_NEAR(box.MinX, -2, 1e-12);  // the point at 180 degrees
             EXPECT_NEAR(box.MaxY, 2, 1e-12);   // the point at 90 degrees
             EXPECT_NEAR(box.MaxX, start.X, 1e-12);
             EXPECT_NEAR(box.MinY, r * std::sin(a190), 1e-12);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(Curva, StreamThatEndsWithinOrRightAfterTheVerticesEmptiesTheCurve)
{
    TACurva source;
    Fill(source, {Line(0, 0), Line(1, 0), Line(1, 1)});
    TStreamWriter w;
    source.SaveToStream(w);
    const std::vector<uint8_t> whole = w.Bytes();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> hugeCount = whole;
    // The leading count is overwritten with a value far larger than the bytes can hold.
    hugeCount[0] = hugeCount[1] = hugeCount[2] = 0xFF;
    hugeCount[3] = 0x7F;
    const std::vector<Case> cases = {
        {"ends right after the vertices", whole},
        {"ends inside the last vertex", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
        {"count beyond the bytes", hugeCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TACurva target;
        // The target starts with one vertex and is closed, so the checks below show that a failed
        // load clears both.
        target.AddVertex(Line(5, 5));
        target.Closed = true;
        TStreamReader r(c.bytes);
        // Even the complete bytes fail when the stream ends right after the vertices; RoundTrip
        // always leaves a byte after them.
        ExpectError<ECADFileNotValid>([&] { target.LoadFromStream(r, "QV-3.6"); },
                                      "A record in it is cut short or holds values that cannot be.");
        EXPECT_EQ(target.Count(), 0);
        EXPECT_FALSE(target.Closed);
    }
}

TEST(Curva, LoadingAppendsAndLegacyCurveReadsItsTail)
{
    TACurva source;
    Fill(source, {Line(0, 0), Arc(-1, 2, 0, 1, 0)}, true);
    source.ID = 3;
    TStreamWriter w;
    source.SaveToStream(w);
    // After the curve, TCurvaNci reads one double and one 32-bit integer of its own; the final 0
    // byte must stay unread.
    w.WriteDouble(2.5);
    w.WriteInt32(9);
    w.WriteByte(0);

    TStreamReader r(w.Bytes());
    TCurvaNci legacy;
    legacy.AddVertex(Line(7, 7));
    legacy.LoadFromStream(r, "QV-002");
    // Loading appends: the one existing vertex plus the two read gives three, and the clockwise
    // arc read last sits at index 2.
    EXPECT_EQ(legacy.Count(), 3);
    EXPECT_EQ(legacy.Vertices[2].Kind, -1);
    EXPECT_EQ(legacy.ID, 3);
    EXPECT_EQ(legacy.LegacyValue, 2.5);
    EXPECT_EQ(legacy.LegacyCode, 9);
    EXPECT_EQ(r.Remaining(), 1u);

    // An empty curve (count - 1 = -1) has no vertices to check against the stream's end.
    TACurva empty, back;
    TStreamWriter e;
    empty.SaveToStream(e);
    TStreamReader er(e.Bytes());
    // Unlike the curves above, an empty curve loads even when nothing follows it, and reaches the
    // end of the stream.
    back.LoadFromStream(er, "QV-3.6");
    EXPECT_EQ(back.Count(), 0);
    EXPECT_TRUE(er.AtEnd());
}

TEST(Curva, AssignCopiesAllButReversed)
{
    TACurva source, target;
    Fill(source, {Line(0, 0), Arc(1, 2, 0, 1, 0)}, true);
    source.ID = 4;
    source.SavedReversed = 1;
    source.Vertices[1].ID = 12;
    target.Reversed = true;
    target.AddVertex(Line(9, 9));
    // Assign replaces the vertices, leaving 2 rather than 3, and copies ID, Closed, SavedReversed
    // and the vertex IDs. The target keeps its own Reversed.
    target.Assign(source);
    EXPECT_EQ(target.Count(), 2);
    EXPECT_EQ(target.Vertices[1].ID, 12);
    EXPECT_EQ(target.ID, 4);
    EXPECT_TRUE(target.Closed);
    EXPECT_EQ(target.SavedReversed, 1);
    EXPECT_TRUE(target.Reversed);
}

// A rotation of the start must not invent elements: an out-of-range index or an open curve
// leaves the curve as it is.
TEST(Curva, SetStartIndexLeavesBadRequestsAlone)
{
    struct Case {
        const char* name;
        int32_t n;
        bool closed;
    };
    // Index 0 would change nothing; negative, count-sized or larger indices and open curves are
    // all refused, leaving the square unchanged.
    const std::vector<Case> cases = {
        {"zero", 0, true}, {"negative", -1, true}, {"count", 5, true}, {"beyond", 9, true}, {"open", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TACurva curve;
        Square(curve, false);
        curve.Closed = c.closed;
        curve.SetStartIndex(c.n);
        ASSERT_EQ(curve.Count(), 5);
        ExpectPoint(curve.Vertices[0].Point, 0, 0);
        ExpectPoint(curve.Vertices[2].Point, 1, 1);
    }
}

TEST(Curva, SetStartIndexOnAnArcKeepsTheArcAsClosingElement)
{
    // A circle of two half arcs about the origin: start at the point of the first arc.
    TACurva c;
    // A circle of two counter-clockwise half arcs: from (1, 0) to (-1, 0), then back to (1, 0).
    Fill(c, {Line(1, 0), Arc(1, -1, 0, 0, 0), Arc(1, 1, 0, 0, 0)}, true);
    const double area = c.SignedArea();
    // Starting at (-1, 0), the first vertex becomes a plain point and the last vertex is an arc
    // ending back at (-1, 0). The area stays -π.
    c.SetStartIndex(1);
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Vertices[0].Kind, 0);
    ExpectPoint(c.Vertices[0].Point, -1, 0);
    EXPECT_EQ(c.Vertices[2].Kind, 1);
    ExpectPoint(c.Vertices[2].Point, -1, 0);
    EXPECT_NEAR(c.SignedArea(), area, 1e-12);
    EXPECT_NEAR(area, -Pi, 1e-12);
}

TEST(Curva, NearestPoint)
{
    TACurva c;
    // Two lines at the same distance from (1, 1), then a clockwise half circle from (2, 2)
    // over the top to (4, 2) about (3, 2).
    Fill(c, {Line(0, 0), Line(2, 0), Line(2, 2), Arc(-1, 4, 2, 3, 2)});
    struct Case {
        const char* name;
        TVector2D p;
        double distance;
        TVector2D point;
        int32_t index;
    };
    // The index is that of the vertex ending the nearest element. For (1, 1), both (1, 0) on the
    // first segment and (2, 1) on the second lie at distance 1, and the first wins. For (3.9, 0.5)
    // the nearest point of the full circle lies on its lower half, which is not part of the arc,
    // so the arc's end (4, 2) is taken.
    const std::vector<Case> cases = {
        {"a tie keeps the earlier segment", {1, 1}, 1, {1, 0}, 1},
        {"on the clockwise arc, not on the rest of its circle", {3, 3.5}, 0.5, {3, 3}, 3},
        {"below the clockwise arc: its nearer end", {3.9, 0.5}, std::hypot(0.1, 1.5), {4, 2}, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TCurveHit hit;
        c.NearestPoint(k.p, hit);
        EXPECT_NEAR(hit.Distance, k.distance, 1e-12);
        ExpectPoint(hit.Point, k.point.X, k.point.Y);
        EXPECT_EQ(hit.Index, k.index);
    }

    TACurva single;
    single.AddVertex(Line(0, 0));
    TCurveHit hit;
    hit.Distance = 3;
    hit.Index = 42;
    // A single vertex has no element to measure. Distance is set to 1e8 and the Index passed in is
    // left as it was.
    single.NearestPoint({0, 0}, hit);
    EXPECT_EQ(hit.Distance, 1e8);
    EXPECT_EQ(hit.Index, 42);
}

TEST(Span, AngleAndArea)
{
    struct Case {
        const char* name;
        TVector2D start;
        TAVertice v;
        double angle;
        double area;
    };
    // Angles are signed, positive counter-clockwise. The line areas fit (x2 - x1)(y1 + y2) / 2, so
    // the line to (2, 2) gives 2, and the four sides of the counter-clockwise unit square sum to
    // -1. An arc whose start and end coincide gives neither angle nor area.
    const std::vector<Case> cases = {
        {"line", {0, 0}, Line(2, 2), 0, 2},
        {"counter-clockwise quarter", {1, 0}, Arc(1, 0, 1, 0, 0), Pi / 2, -Pi / 4},
        {"clockwise quarter", {0, 1}, Arc(-1, 1, 0, 0, 0), -Pi / 2, Pi / 4},
        {"counter-clockwise three quarters", {1, 0}, Arc(1, 0, -1, 0, 0), 3 * Pi / 2, -3 * Pi / 4},
        {"counter-clockwise half", {1, 0}, Arc(1, -1, 0, 0, 0), Pi, -Pi / 2},
        {"clockwise half", {1, 0}, Arc(-1, -1, 0, 0, 0), -Pi, Pi / 2},
        {"no sweep", {1, 0}, Arc(1, 1, 0, 0, 0), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(TSpan::SpanAngle(c.start, c.v), c.angle, 1e-12);
        EXPECT_NEAR(TSpan::SpanArea(c.start, c.v), c.area, 1e-12);
    }
    // The thresholds of nearly equal and nearly opposite directions.
    const double tiny = 1e-6;  // cos(1e-6) = 1 - 5e-13, above the threshold
    // A nearly equal direction gives 0 rather than a full turn, and a nearly opposite one with
    // direction -1 gives exactly -π. At 1e-4 the turn is real, so direction -1 takes the long way
    // round, -(2π - 1e-4).
    EXPECT_EQ(TSpan::AngleBetween({1, 0}, {std::cos(tiny), std::sin(tiny)}, 1), 0);
    EXPECT_EQ(TSpan::AngleBetween({1, 0}, {-std::cos(tiny), std::sin(tiny)}, -1), -Pi);
    EXPECT_NEAR(TSpan::AngleBetween({1, 0}, {std::cos(1e-4), std::sin(1e-4)}, -1), -(2 * Pi - 1e-4), 1e-9);
}

TEST(Span, AddToBoxAddsTheAxesTheArcCrosses)
{
    struct Case {
        const char* name;
        double fromDeg, toDeg;
        int32_t kind;
        TABox expected;
    };
    auto box = [](double minX, double minY, double maxX, double maxY) {
        TABox b;
        b.Valid = true;
        b.MinX = minX, b.MinY = minY, b.MaxX = maxX, b.MaxY = maxY;
        return b;
    };
    const double s = std::sqrt(0.5);
    // Each case is an arc on the unit circle. The box starts from the two ends and grows to ±1 on
    // each axis direction the arc passes. Clockwise from 45° to 135°, it passes 0°, -90° and
    // -180°, so only MaxY stays at the ends' value s.
    const std::vector<Case> cases = {
        {"line: the two ends", 45, 135, 0, box(-s, s, s, s)},
        {"counter-clockwise across +Y", 45, 135, 1, box(-s, s, s, 1)},
        {"clockwise the long way round", 45, 135, -1, box(-1, -1, 1, s)},
        {"counter-clockwise across +X from below", -45, 45, 1, box(s, -s, 1, s)},
        {"within one quadrant", 10, 80, 1, box(std::cos(80 * Pi / 180), std::sin(10 * Pi / 180),
                                                std::cos(10 * Pi / 180), std::sin(80 * Pi / 180))},
        // Both ends in one quadrant, the arc around all others.
        {"counter-clockwise almost a full turn", 80, 10, 1, box(-1, -1, 1, 1)},
        {"clockwise almost a full turn", 10, 80, -1, box(-1, -1, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double a = c.fromDeg * Pi / 180, b = c.toDeg * Pi / 180;
        TABox got;
        TSpan::AddToBox({std::cos(a), std::sin(a)}, Arc(c.kind, std::cos(b), std::sin(b), 0, 0), got);
        EXPECT_TRUE(got.Valid);
        EXPECT_NEAR(got.MinX, c.expected.MinX, 1e-12);
        EXPECT_NEAR(got.MinY, c.expected.MinY, 1e-12);
        EXPECT_NEAR(got.MaxX, c.expected.MaxX, 1e-12);
        EXPECT_NEAR(got.MaxY, c.expected.MaxY, 1e-12);
    }
}

TEST(Arco, AnglesAndPoints)
{
    // The Z of 5 does not enter the angles. Counter-clockwise from -π/2 to π sweeps 3π/2, so
    // PointAt(0.5) lies at π/4, which is (√2, √2) on radius 2. MaxRadius is 1000 and Tag takes the
    // last argument.
    TAArco ccw = TAArco::CreateFrom3D({0, -2, 5}, {-2, 0, 5}, {0, 0, 5}, true, 3);
    ccw.ComputeAngles();
    EXPECT_NEAR(ccw.StartAngle, -Pi / 2, 1e-12);
    EXPECT_NEAR(ccw.EndAngle, Pi, 1e-12);
    EXPECT_NEAR(ccw.Radius(), 2, 1e-12);
    EXPECT_EQ(ccw.MaxRadius, 1000);
    EXPECT_EQ(ccw.Tag, 3);
    ExpectPoint(ccw.PointAt(0.5), std::sqrt(2), std::sqrt(2));

    // Clockwise from π to -π/2 also sweeps 3π/2, passing π/2 and 0, so its halfway point is again
    // at π/4.
    TAArco cw = TAArco::CreateFromPoints({-2, 0}, {0, -2}, {0, 0}, false, 0);
    cw.ComputeAngles();
    EXPECT_NEAR(cw.StartAngle, Pi, 1e-12);
    EXPECT_NEAR(cw.EndAngle, -Pi / 2, 1e-12);
    EXPECT_NEAR(cw.Sweep(), 3 * Pi / 2, 1e-12);
    ExpectPoint(cw.PointAt(0.5), std::sqrt(2), std::sqrt(2));
    ExpectPoint(cw.PointAt(1), 0, -2);
}

TEST(Curva, IdsAreCountedFromOne)
{
    TGestioneID ids;
    EXPECT_EQ(ids.NextID(), 1);
    EXPECT_EQ(ids.NextID(), 2);
    // ChainIDs is shared by the whole program, so only the step from its current Counter is
    // checked, not an absolute value.
    const int32_t next = ChainIDs.Counter + 1;
    EXPECT_EQ(ChainIDs.NextID(), next);
}

// An ID read from a file moves the counter past it; a smaller, negative or the largest ID does
// not (counting on from the largest would overflow).
TEST(Curva, IdsReadKeepTheCounterPastThem)
{
    // Next is the larger of Counter and Read, plus 1. Negative values and INT32_MAX leave the
    // counter alone: {7, INT32_MAX} gives 8.
    const struct {
        int32_t Counter, Read, Next;
    } cases[] = {
        {3, 10, 11}, {10, 3, 11}, {10, 10, 11},
        {0, -1, 1},  {0, 0, 1},   {7, std::numeric_limits<int32_t>::max(), 8},
    };
    for (const auto& c : cases) {
        TGestioneID ids;
        ids.Counter = c.Counter;
        ids.KeepPast(c.Read);
        EXPECT_EQ(ids.NextID(), c.Next) << c.Counter << " " << c.Read;
    }
}

TEST(Curva, AreaImposesItsToleranceWhileItExists)
{
    const double before = ArcTolerance;
    {
        // The TArea sets the shared ArcTolerance, and its destruction at the end of the scope
        // restores the previous value.
        TArea area(0.5);
        EXPECT_EQ(ArcTolerance, 0.5);
        // AddCurve takes ownership of the curve, which is then kept in Curves.
        area.AddCurve(std::make_unique<TACurva>());
        EXPECT_EQ(area.Curves.size(), 1u);
    }
    EXPECT_EQ(ArcTolerance, before);
}

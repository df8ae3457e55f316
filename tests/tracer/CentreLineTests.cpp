// Centre-line tracing: strokes of known middle lines, checked by sampling the traced lines.
#include "StrokePictures.h"
#include "TraceCentreLine.h"
#include "TracerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

struct TSeg {
    double X0, Y0, X1, Y1;  // image coordinates (Y down)
};

bool NearSegments(double x, double y, const std::vector<TSeg>& segs, double halfWidth)
{
    for (const TSeg& s : segs)
        if (SegmentDistance(x, y, s.X0, s.Y0, s.X1, s.Y1) <= halfWidth)
            return true;
    return false;
}

double DistanceToSegments(double x, double y, const std::vector<TSeg>& segs)
{
    double d = 1e300;
    for (const TSeg& s : segs)
        d = std::min(d, SegmentDistance(x, y, s.X0, s.Y0, s.X1, s.Y1));
    return d;
}

struct TStrokeCase {
    const char* Name;
    int W, H;
    double HalfWidth;
    std::vector<TSeg> Middle;
    size_t Polylines;  // expected count after junctions and pruning
};

std::vector<TStrokeCase> StrokeCases()
{
    return {
        {"thin horizontal line", 60, 20, 0.5, {{5, 10, 55, 10}}, 1},
        {"thick horizontal stroke", 80, 30, 4, {{8, 15, 72, 15}}, 1},
        {"thick slanted stroke", 90, 90, 3.5, {{10, 15, 80, 70}}, 1},
        {"crossing", 90, 90, 3, {{10, 45, 80, 45}, {45, 10, 45, 80}}, 4},
        {"T junction", 90, 60, 2.5, {{10, 12, 80, 12}, {45, 12, 45, 50}}, 3},
        {"L corner", 70, 70, 3, {{10, 60, 60, 60}, {10, 10, 10, 60}}, 1},
    };
}

// Every output vertex and every sample along output edges, in image coordinates.
std::vector<TVector2D> Samples(const TTraceResult& r, int h)
{
    std::vector<TVector2D> out;
    for (const TTracedPolyline& p : r.Polylines) {
        const size_t n = p.Points.size(), edges = p.Closed ? n : n - 1;
        for (size_t i = 0; i < edges; ++i) {
            const TVector2D a = p.Points[i], b = p.Points[(i + 1) % n];
            const int steps = std::max(1, int(std::hypot(b.X - a.X, b.Y - a.Y) * 2));
            for (int k = 0; k <= steps; ++k)
                out.push_back({a.X + (b.X - a.X) * k / steps, h - (a.Y + (b.Y - a.Y) * k / steps)});
        }
    }
    return out;
}

} // namespace

TEST(CentreLine, FollowsTheMiddleOfStrokes)
{
    TTraceParams params = TraceDefaults();
    params.CentreLine = true;
    for (const TStrokeCase& c : StrokeCases()) {
        SCOPED_TRACE(c.Name);
        const TMonoBitmap img = MakeImage(c.W, c.H, [&](double x, double y) { return NearSegments(x, y, c.Middle, c.HalfWidth); });
        const TTraceResult r = Trace(img, params);
        const std::vector<TVector2D> s = Samples(r, c.H);
        ASSERT_FALSE(s.empty());
        double sum = 0, worst = 0;
        for (const TVector2D& p : s) {
            const double d = DistanceToSegments(p.X, p.Y, c.Middle);
            sum += d;
            worst = std::max(worst, d);
        }
        std::printf("%s: %zu polylines, %zu vertices, mean %.3f worst %.3f\n", c.Name, r.Polylines.size(), r.VertexCount(), sum / s.size(), worst);
        EXPECT_EQ(r.Polylines.size(), c.Polylines);
        EXPECT_LE(sum / double(s.size()), 0.5);
        EXPECT_LE(worst, c.HalfWidth + 1.5);
    }
}

TEST(CentreLine, RingGivesOneClosedLineAndABlobItsOutline)
{
    TTraceParams params = TraceDefaults();
    params.CentreLine = true;
    const TMonoBitmap ring = MakeImage(80, 80, [](double x, double y) {
        const double d = std::hypot(x - 40, y - 40);
        return d >= 18 && d <= 23;
    });
    const TTraceResult r = Trace(ring, params);
    ASSERT_EQ(r.Polylines.size(), 1u);
    EXPECT_TRUE(r.Polylines[0].Closed);
    double sum = 0;
    const std::vector<TVector2D> s = Samples(r, 80);
    for (const TVector2D& p : s)
        sum += std::abs(std::hypot(p.X - 40, p.Y - 40) - 20.5);
    EXPECT_LE(sum / double(s.size()), 0.5);

    // A filled square thins to a dot: it is traced by its outline instead.
    const TMonoBitmap blob = MakeImage(60, 60, [](double x, double y) { return x > 15 && x < 45 && y > 12 && y < 42; });
    const TTraceResult b = Trace(blob, params);
    ASSERT_EQ(b.Polylines.size(), 1u);
    EXPECT_TRUE(b.Polylines[0].Closed);
    EXPECT_LE(OutlineError(blob, b), 0.01);
}

namespace {

struct TKindLimits {
    const char* Kind;
    double TracedToTrue, TrueToTraced, WithinTwo;  // means in pixels, share of the true line
};

// Scores of every picture of the generated set, summed per shape kind.
std::vector<std::pair<std::string, TCentreLineScore>> ScoreSet(const std::vector<double>& widths, const std::vector<TCap>& caps)
{
    std::vector<std::pair<std::string, TCentreLineScore>> kinds;
    TTraceParams params = TraceDefaults();
    params.CentreLine = true;
    for (const double w : widths)
        for (const TCap cap : caps)
            for (const TStrokePicture& p : StrokePictureSet(w, cap)) {
                if (cap != TCap::Round && p.Kind == "ring")
                    continue;
                auto it = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == p.Kind; });
                if (it == kinds.end())
                    it = kinds.insert(kinds.end(), {p.Kind, {}});
                it->second.Add(ScoreTrace(p, Trace(p.Bits, params)));
            }
    return kinds;
}

void ExpectWithin(const std::vector<std::pair<std::string, TCentreLineScore>>& kinds, const std::vector<TKindLimits>& limits)
{
    for (const auto& [kind, s] : kinds) {
        SCOPED_TRACE(kind);
        std::printf("%-9s traced-to-true %.2f px, true-to-traced %.2f px, within 2 px %.1f%%\n", kind.c_str(), s.TracedToTrue,
                    s.TrueToTraced, 100 * s.WithinTwo);
        const auto l = std::find_if(limits.begin(), limits.end(), [&](const TKindLimits& k) { return kind == k.Kind; });
        ASSERT_NE(l, limits.end());
        EXPECT_LE(s.TracedToTrue, l->TracedToTrue);
        EXPECT_LE(s.TrueToTraced, l->TrueToTraced);
        EXPECT_GE(s.WithinTwo, l->WithinTwo);
    }
}

} // namespace

TEST(CentreLine, NarrowStrokesOfEveryKindAndCap)
{
    ExpectWithin(ScoreSet({3, 8, 20}, {TCap::Round, TCap::Square, TCap::Butt}),
                 {{"straight", 0.5, 0.5, 0.98},
                  {"curved", 0.6, 0.6, 0.97},
                  {"T", 0.5, 0.5, 0.97},
                  {"X", 0.5, 0.5, 0.98},
                  {"Y", 0.5, 0.6, 0.95},
                  {"corner", 0.5, 0.6, 0.95},
                  {"ring", 0.6, 0.6, 0.98},
                  {"text", 0.8, 0.9, 0.9}});
}

TEST(CentreLine, WideStrokesOfEveryKind)
{
    // Strokes 50 and 100 pixels wide, where thinning alone strays by several pixels.
    ExpectWithin(ScoreSet({50, 100}, {TCap::Round}),
                 {{"straight", 0.5, 0.5, 0.98},
                  {"curved", 1.0, 1.0, 0.9},
                  {"T", 0.5, 0.8, 0.95},
                  {"X", 0.5, 0.5, 0.98},
                  {"Y", 0.5, 1.0, 0.93},
                  {"corner", 0.6, 0.6, 0.95},
                  {"ring", 1.2, 1.0, 0.9},
                  {"text", 1.8, 2.6, 0.85}});
}

TEST(CentreLine, OpenEndsReachTheTrueEndWithinOnePixel)
{
    // Round caps end at the cap's centre, square and butt ends at the middle of the end edge.
    TTraceParams params = TraceDefaults();
    params.CentreLine = true;
    struct TCase {
        double Width, Tolerance;
    };
    // Round and flat ends of a stroke a few pixels wide differ by a pixel or two of ink, at
    // times by none: there the end is only known to about a pixel and a half.
    // Steep strokes too (x and y swapped), whose ends face more along a column than a row.
    struct TSlope {
        double Slope;
        bool Steep;
    };
    const std::vector<TSlope> slopes{{0.0, false}, {0.2, false}, {0.45, false},
                                     {1.0, false}, {0.45, true}, {0.2, true}};
    for (const TCase& c : std::vector<TCase>{{3, 1.5}, {5, 2}, {6, 1}, {10, 1}, {15, 1}, {40, 1}, {90, 1}})
        for (const TCap cap : {TCap::Round, TCap::Square, TCap::Butt})
            for (const auto& [slope, steep] : slopes) {
                const int side = int(6 * c.Width) + 40;
                const double half = side / 2.0, reach = side / 2.0 - c.Width - 4;
                auto at = [steep](double x, double y) { return steep ? TVector2D{y, x} : TVector2D{x, y}; };
                const TStrokePicture p = DrawStrokes(
                    "straight", "stroke", side, side, c.Width, cap,
                    {{{at(half - reach, half + slope * reach), at(half + reach, half - slope * reach)}}});
                SCOPED_TRACE("width " + std::to_string(c.Width) + ", slope " + std::to_string(slope) +
                             (steep ? " steep" : "") +
                             (cap == TCap::Round    ? ", round"
                              : cap == TCap::Square ? ", square"
                                                    : ", butt"));
                const std::vector<TStrokeLine> traced = TracedLines(Trace(p.Bits, params), p.Bits.Height());
                ASSERT_EQ(traced.size(), 1u);
                const TStrokeLine& t = traced[0];
                const TVector2D a = p.Truth[0].Points.front(), b = p.Truth[0].Points.back();
                const TVector2D u = t.Points.front(), v = t.Points.back();
                const double direct = std::max(std::hypot(u.X - a.X, u.Y - a.Y), std::hypot(v.X - b.X, v.Y - b.Y));
                const double swapped = std::max(std::hypot(u.X - b.X, u.Y - b.Y), std::hypot(v.X - a.X, v.Y - a.Y));
                EXPECT_LE(std::min(direct, swapped), c.Tolerance);
            }
}

TEST(CentreLine, JunctionsAreOnePointWhereTheLinesCross)
{
    TTraceParams params = TraceDefaults();
    params.CentreLine = true;
    // Flat ends of narrow strokes as well: a Y's stem, with its arms parting at a small angle,
    // is no stroke turned back on itself.
    struct TCase {
        double Width;
        TCap Cap;
    };
    for (const TCase& c : {TCase{6, TCap::Round}, TCase{30, TCap::Round}, TCase{80, TCap::Round},
                           TCase{8, TCap::Butt}, TCase{12, TCap::Square}, TCase{12, TCap::Butt}})
        for (const TStrokePicture& p : StrokePictureSet(c.Width, c.Cap)) {
            if (p.Kind != "T" && p.Kind != "X" && p.Kind != "Y")
                continue;
            SCOPED_TRACE(p.Name + ", cap " + std::to_string(int(c.Cap)));
            // Where the first two strokes' lines cross.
            const TVector2D a0 = p.Truth[0].Points[0], a1 = p.Truth[0].Points[1];
            const TVector2D b0 = p.Truth[1].Points[0], b1 = p.Truth[1].Points[1];
            const double ux = a1.X - a0.X, uy = a1.Y - a0.Y, vx = b1.X - b0.X, vy = b1.Y - b0.Y;
            const double t = ((b0.X - a0.X) * vy - (b0.Y - a0.Y) * vx) / (ux * vy - uy * vx);
            const TVector2D meet{a0.X + t * ux, a0.Y + t * uy};
            // Every stroke's line ends at the junction: an X gives four lines, not two
            // junctions joined by a short piece.
            const std::vector<TStrokeLine> traced = TracedLines(Trace(p.Bits, params), p.Bits.Height());
            ASSERT_EQ(traced.size(), p.Kind == "X" ? 4u : 3u);
            TVector2D shared{};
            int most = 0;
            for (const TVector2D cand : {traced[0].Points.front(), traced[0].Points.back()}) {
                int n = 0;
                for (const TStrokeLine& l : traced)
                    n += (l.Points.front().X == cand.X && l.Points.front().Y == cand.Y) ||
                         (l.Points.back().X == cand.X && l.Points.back().Y == cand.Y);
                if (n > most) {
                    most = n;
                    shared = cand;
                }
            }
            EXPECT_EQ(most, int(traced.size()));
            EXPECT_LE(std::hypot(shared.X - meet.X, shared.Y - meet.Y), 1.0);
        }
}

TEST(CentreLine, BumpsArePrunedAndBranchesAsLongAsTheWidthKept)
{
    TTraceParams params = TraceDefaults();
    params.CentreLine = true;
    for (const double w : {6.0, 20.0, 60.0}) {
        SCOPED_TRACE("width " + std::to_string(w));
        const int side = int(8 * w) + 20;
        const double y = side / 2.0, x0 = w, x1 = side - w;
        // A bump of a third of the width on the stroke's side: one line.
        const TMonoBitmap bump = MakeImage(side, side, [&](double x, double yy) {
            return SegmentDistance(x, yy, x0, y, x1, y) <= w / 2 || InDisc(x, yy, side / 2.0, y - w / 2, w / 3);
        });
        EXPECT_EQ(Trace(bump, params).Polylines.size(), 1u);
        // A branch reaching a width out of the stroke: three lines.
        const TMonoBitmap branch = MakeImage(side, side, [&](double x, double yy) {
            return SegmentDistance(x, yy, x0, y, x1, y) <= w / 2 || SegmentDistance(x, yy, side / 2.0, y, side / 2.0, y - w) <= w / 2;
        });
        EXPECT_EQ(Trace(branch, params).Polylines.size(), 3u);
    }
}

TEST(CentreLine, RingWithAOnePixelHoleIsAClosedLine)
{
    TTraceParams params = TraceDefaults();
    params.CentreLine = true;
    for (const double r : {4.0, 10.0, 30.0}) {
        SCOPED_TRACE("radius " + std::to_string(r));
        const int side = int(2 * r) + 10;
        TMonoBitmap img = MakeImage(side, side, [&](double x, double y) { return InDisc(x, y, side / 2.0, side / 2.0, r); });
        img.Set(side / 2, side / 2, false);
        const TTraceResult t = Trace(img, params);
        ASSERT_EQ(t.Polylines.size(), 1u);
        EXPECT_TRUE(t.Polylines[0].Closed);
    }
}

namespace {

// Thick strokes with round caps and joints, as stroke icons draw them: what their centre
// lines must come to.
struct TThickCase {
    const char* Name;
    double Width;
    std::vector<TStrokeLine> Strokes;
    size_t Polylines; // lines and points traced
    double MeanError; // mean distance both ways between traced and true lines, px
    double EndError;  // how far each true stroke end may lie from a traced end, px
    TCap Cap = TCap::Round;
    int Side = 170; // of the square picture
};

std::vector<TThickCase> ThickCases()
{
    return {
        // A dot, a stroke of no length: its centre, as one point.
        {"dot", 30, {{{{61.3, 58.6}}}}, 1, 0.3, 0.5},
        {"small dot", 9, {{{{20.4, 21.7}}}}, 1, 0.3, 0.5},
        // Rounded joints: the line goes round the bend through the joint's centre.
        {"rounded bend of 70 degrees", 36, {{{{20, 40}, {100, 62}, {145, 140}}}}, 1, 0.8, 1.5},
        {"rounded bend of 120 degrees", 30, {{{{25, 30}, {130, 60}, {30, 110}}}}, 1, 0.8, 1.5},
        // Joints: one point where the lines meet, on the bar of a T, no spur towards a corner of
        // the ink; and the arms' round caps reached, though the junction is close behind them.
        {"thick T", 34, {{{{20, 40}, {150, 40}}}, {{{85, 40}, {85, 150}}}}, 3, 0.6, 1.5},
        {"thick T with short arms", 44, {{{{30, 40}, {140, 40}}}, {{{85, 40}, {85, 140}}}}, 3, 0.6, 1.5},
        {"thick X", 30, {{{{25, 25}, {145, 145}}}, {{{25, 145}, {145, 25}}}}, 4, 0.6, 1.5},
        {"thick X with short arms", 40, {{{{40, 40}, {130, 130}}}, {{{40, 130}, {130, 40}}}}, 4, 0.6, 1.5},
        {"thick plus", 44, {{{{25, 85}, {145, 85}}}, {{{85, 25}, {85, 145}}}}, 4, 0.6, 1.5},
        // A thin stroke turning back in a tight U between legs that part at a slant: the
        // legs' lines meet out on the paper, where no corner of the ink is.
        {"thin stroke turning back in a tight U",
         3,
         {{{{49.6, 11},
            {46.7, 18.1},
            {43.9, 22.4},
            {41, 25.3},
            {38.1, 26.7},
            {36.7, 26.7},
            {35.3, 25.3},
            {35.3, 21},
            {36.7, 13.9}}}},
         1,
         0.4,
         1.5,
         TCap::Round,
         60},
        // A stroke turning back on itself, its legs 20 and 16 degrees apart: two lines from
        // the tip's centre, no branch down the wedge where the legs overlap nor into the notch
        // where they part.
        {"thick stroke turning back at a cusp of 20 degrees",
         30,
         {{{{58.6, 181.4}, {200, 40}, {119.7, 212.2}}}},
         2,
         0.6,
         1.5,
         TCap::Round,
         240},
        {"thick stroke turning back at a cusp of 16 degrees",
         60,
         {{{{46.8, 476.1}, {330, 40}, {193.2, 487.6}}}},
         2,
         0.6,
         1.5,
         TCap::Round,
         540},
        // Legs that overlap for three quarters of their length: thinning bends what is left of
        // them, and their lines come from the wedge's straight outer edges.
        {"thick stroke turning back, its legs overlapping for three quarters of their length",
         60,
         {{{{286.6, 110}, {50, 150}, {286.6, 190}}}},
         2,
         0.4,
         1.5,
         TCap::Round,
         340},
        {"slanted thick stroke turning back, its legs overlapping for three quarters of their length",
         90,
         {{{{311.6, 176}, {70, 80}, {242.8, 274.3}}}},
         2,
         0.4,
         1.5,
         TCap::Round,
         340},
        // Script letters' curves are polygons of sides shorter than their strokes are wide: the
        // middle of the ink has a corner at every vertex, which thinning rounds off.
        {"thick stroke along a polygon of short sides",
         120,
         {{{{100, 300}, {250, 300}, {350, 340}, {450, 420}, {500, 520}}}},
         1,
         0.6,
         1.5,
         TCap::Round,
         640},
        {"thick stroke along a polygon turning one way",
         120,
         {{{{80, 200}, {180, 160}, {300, 150}, {400, 180}, {480, 260}, {520, 380}}}},
         1,
         0.6,
         1.5,
         TCap::Round,
         640},
        // A round cap's centre is where the line ends.
        {"round-capped ends", 40, {{{{35, 60}, {140, 95}}}}, 1, 0.5, 1.0},
        // A letter's bowl turning into its stem within the joint's reach: the bowl arrives in
        // the direction of its last stretch, not of the curve before it, and the stem runs on
        // past the joint towards its cap (the ends of this one within a few pixels).
        {"bowl turning into a stem",
         36,
         {{{{120, 25}, {120, 150}}}, {{{25, 40}, {60, 40}, {85, 50}, {120, 85}}}},
         3,
         0.6,
         5},
        // A letter's flat-ended stem running on past the joints where its bowl comes in at a
        // slant: the joints' ink is wider than either stroke, yet the stem's ends are no bumps.
        {"flat-ended stem running on past its bowl",
         60,
         {{{{382.9, 40}, {382.9, 440}}},
          {{{382.9, 125.7},
            {325.7, 68.6},
            {268.6, 40},
            {182.9, 40},
            {125.7, 68.6},
            {68.6, 125.7},
            {40, 211.4},
            {40, 268.6},
            {68.6, 354.3},
            {125.7, 411.4},
            {182.9, 440},
            {268.6, 440},
            {325.7, 411.4},
            {382.9, 354.3}}}},
         4,
         0.8,
         3,
         TCap::Butt,
         480},
    };
}

} // namespace

TEST(CentreLine, ThickRoundStrokesDotsBendsJointsAndEnds)
{
    TTraceParams params = TraceDefaults();
    params.CentreLine = true;
    for (const TThickCase& c : ThickCases()) {
        SCOPED_TRACE(c.Name);
        const TStrokePicture p = DrawStrokes("thick", c.Name, c.Side, c.Side, c.Width, c.Cap, c.Strokes);
        const TTraceResult r = Trace(p.Bits, params);
        const TCentreLineScore s = ScoreTrace(p, r);
        std::printf("%s: %zu polylines, %.2f %.2f px\n", c.Name, r.Polylines.size(), s.TracedToTrue,
                    s.TrueToTraced);
        EXPECT_EQ(r.Polylines.size(), c.Polylines);
        EXPECT_LE(s.TracedToTrue, c.MeanError);
        EXPECT_LE(s.TrueToTraced, c.MeanError);
        // Every true end has a traced end (or point) near it.
        const std::vector<TStrokeLine> traced = TracedLines(r, p.Bits.Height());
        for (const TStrokeLine& t : c.Strokes)
            for (const TVector2D end : {t.Points.front(), t.Points.back()}) {
                double nearest = 1e9;
                for (const TStrokeLine& l : traced)
                    for (const TVector2D q : {l.Points.front(), l.Points.back()})
                        nearest = std::min(nearest, std::hypot(q.X - end.X, q.Y - end.Y));
                EXPECT_LE(nearest, c.EndError) << "end at " << end.X << ", " << end.Y;
            }
    }
}

TEST(CentreLine, LinesStayInTheInk)
{
    // Handwriting at widths where strokes merge and pass over themselves; their joints, tips and
    // ends are all inside the ink.
    struct TCase {
        const char* Name;
        int Side;
        std::vector<TStrokeLine> Strokes;
        std::vector<double> Scales; // of the drawing and its width
    };
    const std::vector<TCase> cases{
        // An a: its bowl, then a stem that goes up past the bowl and back down over itself.
        {"a written in one stroke",
         240,
         {{{{130.6, 59.1},  {119.1, 36.3},  {96.3, 24.9},  {73.4, 24.9},   {50.6, 36.3},  {39.1, 47.7},
            {27.7, 70.6},   {27.7, 93.4},   {39.1, 116.3}, {62, 127.7},    {84.9, 127.7}, {107.7, 116.3},
            {119.1, 93.4},  {142, 24.9},    {130.6, 82},   {130.6, 116.3}, {142, 127.7},  {153.4, 127.7},
            {176.3, 116.3}, {187.7, 104.9}, {210.6, 70.6}}}},
         {1, 2.5}},
        // An R whose last stroke ends against the bowl of the a after it: a notch of paper
        // between the cap and the bowl, where the lines of the strokes that meet would cross.
        {"R touching an a",
         480,
         {{{{130.6, 40.6},  {142.0, 52.0},  {142.0, 86.3},  {130.6, 132.0}, {119.1, 166.3}, {107.7, 189.1},
            {84.9, 223.4},  {62.0, 246.3},  {39.1, 257.7},  {27.7, 257.7},  {16.3, 246.3},  {16.3, 212.0},
            {27.7, 154.9},  {39.1, 120.6},  {50.6, 97.7},   {73.4, 63.4},   {96.3, 40.6},   {119.1, 29.1},
            {153.4, 17.7},  {199.1, 17.7},  {222.0, 29.1},  {233.4, 40.6},  {244.9, 63.4},  {244.9, 97.7},
            {233.4, 120.6}, {222.0, 132.0}, {199.1, 143.4}, {164.9, 143.4}, {130.6, 132.0}, {142.0, 143.4},
            {153.4, 166.3}, {153.4, 223.4}, {164.9, 246.3}, {187.7, 257.7}, {210.6, 246.3}, {222.0, 234.9},
            {244.9, 200.6}}},
          {{{370.6, 189.1}, {359.1, 166.3}, {336.3, 154.9}, {313.4, 154.9}, {290.6, 166.3}, {279.1, 177.7},
            {267.7, 200.6}, {267.7, 223.4}, {279.1, 246.3}, {302.0, 257.7}, {324.9, 257.7}, {347.7, 246.3},
            {359.1, 223.4}, {382.0, 154.9}, {370.6, 212.0}, {370.6, 246.3}, {382.0, 257.7}, {393.4, 257.7},
            {416.3, 246.3}, {427.7, 234.9}, {450.6, 200.6}}}},
         {1}},
    };
    TTraceParams params = TraceDefaults();
    params.CentreLine = true;
    for (const TCase& c : cases)
        for (const double scale : c.Scales)
            for (const TCap cap : {TCap::Round, TCap::Square, TCap::Butt}) {
                std::vector<TStrokeLine> strokes = c.Strokes;
                for (TStrokeLine& l : strokes)
                    for (TVector2D& q : l.Points)
                        q = {scale * q.X, scale * q.Y};
                const int side = int(c.Side * scale);
                const TStrokePicture p = DrawStrokes("text", c.Name, side, side, 24 * scale, cap, strokes);
                SCOPED_TRACE(std::string(c.Name) + ", scale " + std::to_string(scale) + ", cap " +
                             std::to_string(int(cap)));
                for (const TStrokeLine& l : TracedLines(Trace(p.Bits, params), p.Bits.Height()))
                    for (const TVector2D& q : l.Points) {
                        // A flat end lies on the edge of the ink: a pixel's leeway.
                        bool near = false;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                near =
                                    near || p.Bits.Ink(int(std::floor(q.X)) + dx, int(std::floor(q.Y)) + dy);
                        EXPECT_TRUE(near) << "vertex at " << q.X << ", " << q.Y;
                    }
            }
}

namespace {

// A script letter in font units (Y down) drawn as the words of the benchmark are: the stroke
// a tenth of the capital height (21 units), the letter in a square picture.
TStrokePicture ScriptLetter(const std::vector<std::vector<TVector2D>>& strokes, double width, TCap cap)
{
    const double scale = 10 * width / 21, margin = 20 + width;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const std::vector<TVector2D>& s : strokes)
        for (const TVector2D& q : s) {
            x0 = std::min(x0, q.X);
            y0 = std::min(y0, q.Y);
            x1 = std::max(x1, q.X);
            y1 = std::max(y1, q.Y);
        }
    std::vector<TStrokeLine> lines;
    for (const std::vector<TVector2D>& s : strokes) {
        TStrokeLine& l = lines.emplace_back();
        for (const TVector2D& q : s)
            l.Points.push_back({margin + (q.X - x0) * scale, margin + (q.Y - y0) * scale});
    }
    const int side = int(2 * margin + (std::max(x1 - x0, y1 - y0) + 1) * scale);
    return DrawStrokes("text", "letter", side, side, width, cap, std::move(lines));
}

// A script a in one stroke: its bowl closes, runs up into the stem and back down over itself,
// and leaves; where the bowl starts and where it turns up lie in the stem's ink.
const std::vector<TVector2D> ScriptA{{3, 3},  {2, 1},  {0, 0},  {-2, 0}, {-4, 1}, {-5, 2}, {-6, 4},
                                     {-6, 6}, {-5, 8}, {-3, 9}, {-1, 9}, {1, 8},  {2, 6},  {4, 0},
                                     {3, 5},  {3, 8},  {4, 9},  {5, 9},  {7, 8},  {8, 7},  {10, 4}};

} // namespace

TEST(CentreLine, ScriptLetterJointsKeepToTheirStrokes)
{
    // At these widths the a's joints are closer together than a few widths: the stem between
    // them is too short to show its own line, and every bend of the polygon is a bend of the
    // line.
    struct TCase {
        double Width;
        double TracedToTrue, TrueToTraced; // most mean distances, px
    };
    TTraceParams params = TraceDefaults();
    params.CentreLine = true;
    for (const TCase& c : {TCase{6, 0.6, 0.8}, TCase{12, 0.8, 1.15}})
        for (const TCap cap : {TCap::Round, TCap::Square, TCap::Butt}) {
            SCOPED_TRACE("width " + std::to_string(c.Width) + ", cap " + std::to_string(int(cap)));
            const TStrokePicture p = ScriptLetter({ScriptA}, c.Width, cap);
            const TCentreLineScore s = ScoreTrace(p, Trace(p.Bits, params));
            std::printf("a, width %.0f: %.2f %.2f px, %.1f%% within 2 px\n", c.Width, s.TracedToTrue,
                        s.TrueToTraced, 100 * s.WithinTwo);
            EXPECT_LE(s.TracedToTrue, c.TracedToTrue);
            EXPECT_LE(s.TrueToTraced, c.TrueToTraced);
        }
}

TEST(CentreLine, ThickScriptLettersKeepEachStrokeThroughItsJoints)
{
    // Thick script letters whose strokes run into each other at small angles: the a's stem
    // drawn up and back down over itself, the d's second stroke leaving its stem, the g's
    // descender crossing its own stem; bowls curve into every joint. Each stroke's line keeps
    // to its own middle up to the joint, and side by side strokes keep a line each.
    const std::vector<TVector2D> bowl{{3, 3},  {2, 1},  {0, 0},  {-2, 0}, {-4, 1}, {-5, 2},
                                      {-6, 4}, {-6, 6}, {-5, 8}, {-3, 9}, {-1, 9}, {1, 8}};
    auto with = [&](std::vector<TVector2D> to) {
        std::vector<TVector2D> s = bowl;
        s.insert(s.end(), to.begin(), to.end());
        return s;
    };
    const std::vector<TVector2D> descender{{4, 0},   {2, 7},   {-2, 18}, {-3, 20}, {-5, 21},
                                           {-6, 20}, {-6, 18}, {-5, 15}, {-2, 12}, {1, 10},
                                           {3, 9},   {6, 7},   {9, 4}};
    const std::vector<std::vector<TVector2D>> a{ScriptA},
        d{with({{2, 6}, {8, -12}}), {{4, 0}, {3, 5}, {3, 8}, {4, 9}, {5, 9}, {7, 8}, {8, 7}, {10, 4}}},
        g{with({{2, 7}}), descender};
    struct TCase {
        const char* Name;
        const std::vector<std::vector<TVector2D>>* Strokes;
        double Width;
        double TracedToTrue, TrueToTraced; // most mean distances, px
        double Within;                     // least share of the true line within 2 px
    };
    const TCase cases[] = {
        {"a", &a, 24, 1.2, 1.5, 0.78}, {"a", &a, 60, 3.3, 3.0, 0.7},   {"d", &d, 24, 1.1, 1.1, 0.84},
        {"d", &d, 60, 2.7, 2.2, 0.8},  {"g", &g, 24, 1.0, 0.95, 0.88}, {"g", &g, 60, 3.1, 2.0, 0.76},
    };
    TTraceParams params = TraceDefaults();
    params.CentreLine = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + ", width " + std::to_string(c.Width));
        const TStrokePicture p = ScriptLetter(*c.Strokes, c.Width, TCap::Round);
        const TCentreLineScore s = ScoreTrace(p, Trace(p.Bits, params));
        std::printf("%s, width %.0f: %.2f %.2f px, %.1f%% within 2 px\n", c.Name, c.Width, s.TracedToTrue,
                    s.TrueToTraced, 100 * s.WithinTwo);
        EXPECT_LE(s.TracedToTrue, c.TracedToTrue);
        EXPECT_LE(s.TrueToTraced, c.TrueToTraced);
        EXPECT_GE(s.WithinTwo, c.Within);
    }
}

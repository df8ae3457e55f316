// Outline tracing measured by rendering back: the traced polygons, filled even-odd, must give
// the picture again.
#include "ScanSimulation.h"
#include "TracerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct TShapeCase {
    const char* Name;
    int W, H;
    std::function<bool(double, double)> Inside;
    double MaxError;  // differing pixels per ink pixel at the defaults
};

std::vector<TShapeCase> ShapeCases()
{
    return {
        {"disc", 120, 120, [](double x, double y) { return InDisc(x, y, 60.3, 59.7, 41.2); }, 0.01},
        {"ring", 140, 140, [](double x, double y) {
             return InDisc(x, y, 70, 70, 60) && !InDisc(x, y, 70.4, 69.8, 35.5); }, 0.01},
        {"square", 80, 80, [](double x, double y) { return x > 10 && x < 60 && y > 15 && y < 65; }, 0.01},
        {"rotated rectangle", 140, 140, [](double x, double y) {
             return InRotatedRect(x, y, 70, 70, 50, 22, 27); }, 0.01},
        {"nested rings", 160, 160, [](double x, double y) {
             const double d = std::hypot(x - 80, y - 80);
             return d < 75 && !(d < 55 && d >= 40) && !(d < 25 && d >= 12); }, 0.01},
        {"touching the border", 60, 40, [](double x, double y) { return x < 30 || InDisc(x, y, 60, 40, 18); }, 0.01},
        {"full", 30, 20, [](double, double) { return true; }, 0.0},
    };
}

} // namespace

TEST(Outline, RendersBackWithinOnePercent)
{
    for (const TShapeCase& c : ShapeCases()) {
        SCOPED_TRACE(c.Name);
        const TMonoBitmap img = MakeImage(c.W, c.H, c.Inside);
        const TTraceResult r = Trace(img, TraceDefaults());
        const double err = OutlineError(img, r);
        std::printf("%s: error %.4f, %zu polylines, %zu vertices\n", c.Name, err, r.Polylines.size(), r.VertexCount());
        EXPECT_LE(err, c.MaxError);
        for (const TTracedPolyline& p : r.Polylines)
            EXPECT_TRUE(p.Closed);
    }
}

TEST(Outline, SharpCornersStaySharpAtNinetyAndBelow)
{
    for (double corner : {90.0, 60.0, 30.0})
        for (double angle : {0.0, 8.0, 27.0, 45.0, 63.0}) {
            SCOPED_TRACE("corner threshold " + std::to_string(corner) + ", angle " + std::to_string(angle));
            const double cx = 70, cy = 70, hw = 45, hh = 25;
            const TMonoBitmap img = MakeImage(140, 140, [&](double x, double y) { return InRotatedRect(x, y, cx, cy, hw, hh, angle); });
            TTraceParams p = TraceDefaults();
            p.CornerThreshold = corner;
            const TTraceResult r = Trace(img, p);
            ASSERT_EQ(r.Polylines.size(), 1u);
            EXPECT_EQ(r.Polylines[0].Points.size(), 4u);
            const double a = angle * std::numbers::pi / 180;
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) {
                    const double tx = cx + sx * hw * std::cos(a) - sy * hh * std::sin(a);
                    const double ty = 140 - (cy + sx * hw * std::sin(a) + sy * hh * std::cos(a));
                    double best = 1e9;
                    for (const TVector2D& v : r.Polylines[0].Points)
                        best = std::min(best, std::hypot(v.X - tx, v.Y - ty));
                    EXPECT_LE(best, 0.8) << "corner " << sx << "," << sy;
                }
            EXPECT_LE(OutlineError(img, r), 0.01);
        }
}

TEST(Outline, GentleTurnsAreSmoothedAboveTheThreshold)
{
    // A regular octagon turns by 45 degrees at each vertex: smoothed at the default 90, kept
    // at 40.
    const TMonoBitmap img = MakeImage(140, 140, [](double x, double y) {
        const double u = std::abs(x - 70), v = std::abs(y - 70);
        return u <= 55 && v <= 55 && u + v <= 55 * std::sqrt(2.0);
    });
    TTraceParams p = TraceDefaults();
    EXPECT_GT(Trace(img, p).VertexCount(), 8u);
    p.CornerThreshold = 40;
    EXPECT_EQ(Trace(img, p).VertexCount(), 8u);
}

TEST(Outline, DiscVerticesLieWithinTheThresholdOfTheCircle)
{
    for (double e : {0.1, 0.5, 1.0, 3.0})
        for (double radius : {12.3, 30.0, 47.6}) {
            SCOPED_TRACE("E " + std::to_string(e) + ", radius " + std::to_string(radius));
            const TMonoBitmap img = MakeImage(110, 110, [&](double x, double y) { return InDisc(x, y, 55.2, 54.6, radius); });
            TTraceParams p = TraceDefaults();
            p.ErrorThreshold = e;
            const TTraceResult r = Trace(img, p);
            ASSERT_EQ(r.Polylines.size(), 1u);
            EXPECT_GE(r.Polylines[0].Points.size(), 3u);
            for (const TVector2D& v : r.Polylines[0].Points)
                EXPECT_LE(std::abs(std::hypot(v.X - 55.2, (110 - v.Y) - 54.6) - radius), e + 0.5);
        }
}

TEST(Outline, GlyphsAndLines)
{
    struct TCase {
        const char* Name;
        int W, H;
        std::function<bool(double, double)> Inside;
        double MaxError;
    };
    auto seg = [](double x, double y, double x0, double y0, double x1, double y1, double hw) {
        return SegmentDistance(x, y, x0, y0, x1, y1) <= hw;
    };
    const std::vector<TCase> cases = {
        {"glyph O", 80, 100, [](double x, double y) {
             const double u = (x - 40) / 30, v = (y - 50) / 42, i = (x - 40) / 19, j = (y - 50) / 31;
             return u * u + v * v <= 1 && i * i + j * j > 1; }, 0.015},
        {"glyph A", 90, 100, [&](double x, double y) {
             return seg(x, y, 10, 90, 45, 10, 5) || seg(x, y, 45, 10, 80, 90, 5) || seg(x, y, 25, 60, 65, 60, 4); }, 0.02},
        {"glyph e", 90, 90, [&](double x, double y) {
             const double d = std::hypot(x - 45, y - 45);
             return (d <= 38 && d >= 28 && !(y > 48 && x > 45 && x < 90 && y < 62)) || (y >= 40 && y <= 48 && x >= 10 && x <= 80); }, 0.02},
        {"one-pixel horizontal line", 60, 10, [](double x, double y) { return y > 4 && y < 5 && x > 3 && x < 57; }, 0.0},
        {"one-pixel vertical line", 10, 60, [](double x, double y) { return x > 4 && x < 5 && y > 3 && y < 57; }, 0.0},
        {"thick slanted stroke", 100, 100, [&](double x, double y) { return seg(x, y, 10, 20, 90, 75, 4); }, 0.02},
        {"thin slanted stroke", 100, 100, [&](double x, double y) { return seg(x, y, 10, 20, 90, 75, 1.2); }, 0.08},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TMonoBitmap img = MakeImage(c.W, c.H, c.Inside);
        const TTraceResult r = Trace(img, TraceDefaults());
        std::printf("%s: error %.4f, %zu vertices\n", c.Name, OutlineError(img, r), r.VertexCount());
        EXPECT_LE(OutlineError(img, r), c.MaxError);
    }
}

TEST(Outline, EmptyAndFullPictures)
{
    EXPECT_TRUE(Trace(TMonoBitmap(50, 40), TraceDefaults()).Polylines.empty());
    EXPECT_TRUE(Trace(TMonoBitmap(0, 0), TraceDefaults()).Polylines.empty());
    const TTraceResult full = Trace(MakeImage(50, 40, [](double, double) { return true; }), TraceDefaults());
    ASSERT_EQ(full.Polylines.size(), 1u);
    ASSERT_EQ(full.Polylines[0].Points.size(), 4u);
    for (const TVector2D& v : full.Polylines[0].Points) {
        EXPECT_NEAR(v.X, v.X < 25 ? 0 : 50, 1e-9);
        EXPECT_NEAR(v.Y, v.Y < 20 ? 0 : 40, 1e-9);
    }
}

TEST(Outline, InkMeetingAtACornerIsOneShape)
{
    // Ink touching only diagonally joins; background touching only diagonally does not.
    TMonoBitmap twoPixels(6, 6);
    twoPixels.Set(2, 2, true);
    twoPixels.Set(3, 3, true);
    EXPECT_EQ(Trace(twoPixels, TraceDefaults()).Polylines.size(), 1u);

    TMonoBitmap twoHoles = MakeImage(8, 8, [](double x, double y) { return x > 1 && x < 7 && y > 1 && y < 7; });
    twoHoles.Set(3, 3, false);
    twoHoles.Set(4, 4, false);
    EXPECT_EQ(Trace(twoHoles, TraceDefaults()).Polylines.size(), 3u);
}

TEST(Outline, NoiseStaysInsideThePictureInBothModes)
{
    // Random specks of every size: every corner case of the staircase at once.
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    TMonoBitmap img(97, 61);
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x)
            if (next() % 100 < 45)
                img.Set(x, y, true);
    for (bool centre : {false, true}) {
        SCOPED_TRACE(centre ? "centre lines" : "outlines");
        TTraceParams p = TraceDefaults();
        p.CentreLine = centre;
        const TTraceResult r = Trace(img, p);
        ASSERT_FALSE(r.Polylines.empty());
        for (const TTracedPolyline& pl : r.Polylines) {
            EXPECT_GE(pl.Points.size(), 2u);
            for (const TVector2D& v : pl.Points) {
                EXPECT_TRUE(v.X >= -1.5 && v.X <= 97 + 1.5 && v.Y >= -1.5 && v.Y <= 61 + 1.5) << v.X << " " << v.Y;
            }
        }
        if (!centre) {
            std::printf("noise: error %.4f\n", OutlineError(img, r));
            EXPECT_LE(OutlineError(img, r), 0.15);
        }
    }
}

namespace {

// Inside the regular polygon of n vertices on a circle of radius r, the first at angle turn.
bool InRegularPolygon(double x, double y, double cx, double cy, double r, int n, double turn)
{
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const double ai = turn + 2 * std::numbers::pi * i / n, aj = turn + 2 * std::numbers::pi * j / n;
        const double xi = cx + r * std::cos(ai), yi = cy + r * std::sin(ai);
        const double xj = cx + r * std::cos(aj), yj = cy + r * std::sin(aj);
        if ((yi > y) != (yj > y) && x < xj + (y - yj) * (xi - xj) / (yi - yj))
            in = !in;
    }
    return in;
}

} // namespace

TEST(Outline, ScannedPageIsCloserToTheCleanDrawingThanTheScanIs)
{
    // Pages of shapes and letter strokes, mostly straight or mostly curved, degraded with a
    // fixed seed and despeckled; each trace filled back is scored against the clean page, as is
    // the scanned bitmap itself.
    auto seg = [](double x, double y, double x0, double y0, double x1, double y1, double hw) {
        return SegmentDistance(x, y, x0, y0, x1, y1) <= hw;
    };
    const TMonoBitmap letters = MakeImage(220, 150, [&](double x, double y) {
        return InDisc(x, y, 40, 40, 28) || (InDisc(x, y, 110, 40, 28) && !InDisc(x, y, 110, 40, 16)) ||
               InRotatedRect(x, y, 180, 40, 26, 14, 20) || seg(x, y, 15, 135, 40, 80, 4) || seg(x, y, 40, 80, 65, 135, 4) ||
               seg(x, y, 27, 112, 53, 112, 3.5) || seg(x, y, 85, 80, 85, 135, 4) || seg(x, y, 85, 80, 115, 80, 4) ||
               seg(x, y, 85, 107, 110, 107, 4) || seg(x, y, 85, 135, 115, 135, 4) ||
               (InDisc(x, y, 165, 108, 28) && !InDisc(x, y, 165, 108, 19) && !(x > 175 && y > 95 && y < 121));
    });
    // Logos: an ellipse, a crescent, a flower, a ring and a thick S of two arcs.
    const TMonoBitmap logos = MakeImage(220, 150, [&](double x, double y) {
        const double ex = (x - 40) / 30, ey = (y - 38) / 20;
        const double fa = std::atan2(y - 40, x - 180), fd = std::hypot(x - 180, y - 40);
        const double sd = std::hypot(x - 110, y - 50), sa = std::atan2(y - 50, x - 110);
        const double td = std::hypot(x - 110, y - 98), ta = std::atan2(y - 98, x - 110);
        return ex * ex + ey * ey <= 1 || (InDisc(x, y, 45, 110, 27) && !InDisc(x, y, 57, 104, 22)) ||
               (fd <= 27 * (0.8 + 0.2 * std::cos(5 * fa)) && fd >= 7) ||
               (InDisc(x, y, 180, 112, 26) && !InDisc(x, y, 181, 111, 15)) ||
               (std::abs(sd - 20) <= 5 && !(sa > 0 && sa < 1.4)) ||
               (std::abs(td - 20) <= 5 && !(ta < 0 && ta > -1.4) && x < 130);
    });
    // Small polygons, rectangles and obtuse ones, whose sides run straight between vertices that
    // turn by 40 to 72 degrees, below the corner threshold.
    const TMonoBitmap polygons = MakeImage(220, 150, [&](double x, double y) {
        return InRotatedRect(x, y, 40, 38, 30, 18, 12) || InRegularPolygon(x, y, 110, 40, 30, 6, 0.2) ||
               InRegularPolygon(x, y, 180, 40, 28, 5, 0.5) ||
               (InRegularPolygon(x, y, 45, 110, 32, 8, 0.1) &&
                !InRegularPolygon(x, y, 45, 110, 22, 8, 0.1)) ||
               InRotatedRect(x, y, 115, 112, 28, 14, -25) || InRegularPolygon(x, y, 182, 110, 27, 7, 0.3);
    });
    // Where the scan's edges are ragged, the trace must follow the clean edge more closely
    // than the scan does, by a margin that only averaging the wandering out reaches, on curves
    // as on straight runs; where they are not, it may add its own fill-back error of a small
    // page (about one percent, mostly at letter corners). Ragged pages are few pixels of edge
    // each: their errors are summed over four seeds.
    struct TCase {
        const char* Page;
        TScanDegradation Degradation;
        int Seeds;
        double MaxRatio, Allowance;  // trace error <= MaxRatio * scan error + Allowance
    };
    const std::vector<TCase> cases = {
        {"letters", {"blur", 1.2, 0, 1.5, 0, 0, 1}, 1, 1.0, 0.015},
        {"letters", {"blur and ragged edges", 1.0, 0.3, 2.0, 0, 0, 1}, 4, 0.84, 0},
        {"letters", {"specks and holes", 0.8, 0, 1.5, 2, 0, 3}, 1, 1.0, 0.02},
        {"letters", {"JPEG", 1.0, 0, 1.5, 0, 60, 4}, 1, 1.0, 0.015},
        {"letters", {"office scan", 1.0, 0.3, 2.0, 0.3, 75, 1}, 4, 0.87, 0},
        {"logos", {"light scan", 0.8, 0.2, 2.0, 0.2, 90, 11}, 4, 1.0, 0.01},
        {"logos", {"office scan", 1.0, 0.3, 2.0, 0.3, 75, 1}, 4, 0.88, 0},
        {"logos", {"heavy scan", 1.6, 0.4, 2.0, 0.8, 50, 21}, 4, 0.78, 0},
        // Under noise from pixel to pixel the long windows grew across the polygons' obtuse
        // vertices and rounded them off, and the sides between came out as slow waves: the trace
        // was hardly closer to the drawing than the scan.
        {"polygons",
         {.Name = "noise from pixel to pixel", .BlurSigma = 1.0, .Seed = 4, .PageNoise = 0.15},
         4,
         0.75,
         0},
    };
    std::printf("%-8s %-24s %10s %10s %8s\n", "page", "degradation", "scan", "trace", "ratio");
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Page) + ", " + c.Degradation.Name);
        const std::string page = c.Page;
        const TMonoBitmap& clean = page == "logos" ? logos : page == "polygons" ? polygons : letters;
        const double ink = double(clean.InkCount());
        double scanError = 0, traceError = 0;
        for (int k = 0; k < c.Seeds; ++k) {
            TScanDegradation d = c.Degradation;
            d.Seed += uint32_t(k);
            TMonoBitmap scan = DegradeScan(clean, d);
            Despeckle(scan, 4);
            scanError += double(DifferingPixels(clean, scan)) / ink / c.Seeds;
            const TTraceResult r = Trace(scan, TraceDefaults());
            traceError +=
                double(DifferingPixels(clean, Rasterise(r, clean.Width(), clean.Height()))) / ink / c.Seeds;
        }
        std::printf("%-8s %-24s %10.4f %10.4f %8.3f\n", c.Page, c.Degradation.Name, scanError, traceError,
                    traceError / scanError);
        EXPECT_GT(scanError, 0.0);
        EXPECT_LE(traceError, c.MaxRatio * scanError + c.Allowance);
    }
}

TEST(Outline, ScannedDetailsComeCloserToTheCleanShapeThanTheScan)
{
    // Details that a scan's trace used to lose, each scored against its clean shape beside the
    // despeckled scan itself, over the part of the picture that holds them: round stroke ends
    // and round dots must not come out with corners and pointed tips; a page under noise from
    // pixel to pixel, whose edges hardly wiggle but carry one-pixel spikes and notches, must be
    // smoothed as a scan.
    // A ring on the right gives the small pictures enough edge to be judged scans by.
    auto stroke = [](double x, double y, double x0, double y0, double x1, double y1, double hw) {
        return SegmentDistance(x, y, x0, y0, x1, y1) <= hw;
    };
    auto ring = [](double x, double y) { return InDisc(x, y, 195, 80, 36) && !InDisc(x, y, 195, 80, 22); };
    // Parallel bars at an angle (degrees), period px apart, within a square from `from` to `to`.
    auto lattice = [](double x, double y, double degrees, double period, double halfWidth, double from,
                      double to) {
        const double a = degrees * std::numbers::pi / 180;
        return x > from && x < to && y > from && y < to &&
               std::abs(std::remainder(x * std::cos(a) + y * std::sin(a), period)) <= halfWidth;
    };
    // Small polygons of five to nine sides, two of them frames, one with a round hole.
    auto obtuseLogos = [](double x, double y) {
        return InRegularPolygon(x, y, 40, 40, 30, 6, 0.3) || InRegularPolygon(x, y, 110, 40, 30, 8, 0.1) ||
               (InRegularPolygon(x, y, 180, 42, 32, 5, 0.5) && !InDisc(x, y, 180, 42, 12)) ||
               InRegularPolygon(x, y, 40, 110, 28, 7, 0.2) ||
               (InRegularPolygon(x, y, 110, 110, 32, 6, 0) && !InRegularPolygon(x, y, 110, 110, 18, 6, 0)) ||
               InRegularPolygon(x, y, 180, 110, 30, 9, 0.4);
    };
    // Small lettering in rows, letters 10 to 18 px high with strokes 1.6 to 3.2 px wide, of the
    // first `kinds` kinds of letter in turn.
    auto smallLetters = [&](double x, double y, int kinds) {
        const int col = int((x - 4) / 22), row = int((y - 4) / 26), k = row * 14 + col;
        if (x < 4 || y < 4 || col >= 14)
            return false;
        const double hw = 0.8 + 0.135 * (k % 7) + 0.1 * (k % 3), cap = 10 + (k * 7 % 9);
        const double x0 = 8 + 22 * col, y1 = 26 + 26 * row, y0 = y1 - cap, ym = (y0 + y1) / 2, wd = cap * 0.6;
        switch (k % kinds) {
        case 0: { // a bowl with a stem on either side
            const double r = cap * 0.3, cx = x0 + r + 1, cy = y1 - r, sx = k % 4 < 2 ? cx - r : cx + r;
            return std::abs(std::hypot(x - cx, y - cy) - r) <= hw || stroke(x, y, sx, cy, sx, y0, hw);
        }
        case 1:
            return stroke(x, y, x0, y0, x0, y1, hw) || stroke(x, y, x0, y0, x0 + wd, y0, hw) ||
                   stroke(x, y, x0, ym, x0 + wd * 0.8, ym, hw) || stroke(x, y, x0, y1, x0 + wd, y1, hw);
        case 2:
            return stroke(x, y, x0, y1, x0 + wd / 2, y0, hw) ||
                   stroke(x, y, x0 + wd / 2, y0, x0 + wd, y1, hw) ||
                   stroke(x, y, x0 + wd * 0.25, ym + 2, x0 + wd * 0.75, ym + 2, hw);
        case 3: // a stem with serifs
            return stroke(x, y, x0 + wd / 2, y0, x0 + wd / 2, y1, hw * 1.4) ||
                   stroke(x, y, x0, y0, x0 + wd, y0, hw * 0.7) || stroke(x, y, x0, y1, x0 + wd, y1, hw * 0.7);
        case 4: // a dot over a stem
            return InDisc(x, y, x0 + 3, y0 + 1, hw + 0.8) || stroke(x, y, x0 + 3, y0 + 5, x0 + 3, y1, hw);
        default: { // an open bowl
            const double r = cap * 0.35, cx = x0 + r + 1, cy = y1 - r;
            return std::abs(std::hypot(x - cx, y - cy) - r) <= hw && x < cx + r * 0.6;
        }
        }
    };
    struct TCase {
        const char* Name;
        std::function<bool(double, double)> Inside;
        TScanDegradation Degradation;
        int ScoredWidth; // columns from the left that hold the details
        int Width = 240, Height = 160;
        int Seeds = 1; // pages scored, each on its own, from the degradation's seed on
        // The most of the scan's error the trace may keep.
        double Within = 1;
    };
    const TScanDegradation wandering{
        .Name = "edges wander", .BlurSigma = 1.0, .NoiseAmplitude = 0.3, .NoiseGrain = 2.0, .Seed = 3};
    const TScanDegradation pixelNoise{
        .Name = "noise from pixel to pixel", .BlurSigma = 1.0, .Seed = 3, .PageNoise = 0.2};
    const std::vector<TCase> cases = {
        {"strokes 6 to 11 px wide with round ends",
         [&](double x, double y) {
             for (int k = 0; k < 12; ++k) {
                 const double cx = 22 + 40 * (k % 3) + 0.4 * k, cy = 20 + 40 * (k / 3) + 0.2 * k, a = 0.3 * k,
                              half = 10 + (k % 3) * 2;
                 if (stroke(x, y, cx - half * std::cos(a), cy - half * std::sin(a), cx + half * std::cos(a),
                            cy + half * std::sin(a), 3 + (k % 4) * 0.9))
                     return true;
             }
             return ring(x, y);
         },
         wandering, 150},
        // Some of these pages (seeds 16, 20, 23) show stray spikes within chance of their tips'
        // and too few wiggles: traced as drawings, they came out further from the dots than the
        // scan.
        {"round dots 3 to 8 px in radius",
         [&](double x, double y) {
             for (int k = 0; k < 25; ++k)
                 if (InDisc(x, y, 20 + 28 * (k % 5) + 0.3 * k, 20 + 30 * (k / 5) + 0.1 * k,
                            3 + (k % 5) * 1.3))
                     return true;
             return ring(x, y);
         },
         pixelNoise, 150, 240, 160, 21},
        {"small page under noise from pixel to pixel",
         [&](double x, double y) {
             return InDisc(x, y, 40, 40, 28) || (InDisc(x, y, 110, 40, 28) && !InDisc(x, y, 110, 40, 16)) ||
                    InRotatedRect(x, y, 170, 45, 22, 14, 20) || stroke(x, y, 20, 110, 180, 95, 7) ||
                    InRotatedRect(x, y, 100, 125, 40, 6, -4);
         },
         {.Name = "noise from pixel to pixel", .BlurSigma = 1.0, .Seed = 7, .PageNoise = 0.3},
         240},
        // Polygons of five to nine sides turn by 40 to 72 degrees at each vertex, below the
        // corner threshold: under edge noise from pixel to pixel, windows that grew as far as
        // that noise's spread allowed rounded every vertex of so small a shape into an arc.
        {"small logos with obtuse corners under edge noise from pixel to pixel",
         obtuseLogos,
         {.Name = "edge noise from pixel to pixel",
          .BlurSigma = 1.0,
          .NoiseAmplitude = 0.2,
          .NoiseGrain = 0,
          .SpecksPerKilopixel = 0.3,
          .JpegQuality = 75,
          .Seed = 2},
         240},
        // Light noise from pixel to pixel leaves the scan's pixels right but for stray spikes and
        // notches: smoothing the outlines as far as their wandering allowed moved them across
        // pixel centres along the sides, round the small radii and past the obtuse vertices,
        // and lost more pixels of the drawing than the noise had.
        {"small marks with obtuse corners and small radii under light noise from pixel to pixel",
         [&](double x, double y) {
             const double u = x - 110, v = y - 40;
             const double c = std::cos(0.4), s = std::sin(0.4);
             const double ru = std::abs(u * c + v * s) - 24, rv = std::abs(-u * s + v * c) - 14;
             const bool rounded = (ru <= 0 && rv <= 4) || (rv <= 0 && ru <= 4) ||
                                  (ru > 0 && rv > 0 && ru * ru + rv * rv <= 16);
             return InRegularPolygon(x, y, 40, 40, 26, 7, 0.3) || rounded ||
                    (InRegularPolygon(x, y, 180, 42, 30, 9, 0.5) &&
                     !InRegularPolygon(x, y, 180, 42, 22, 9, 0.5)) ||
                    (InDisc(x, y, 45, 115, 28) && !InDisc(x, y, 45, 115, 22)) ||
                    InRegularPolygon(x, y, 45, 115, 17, 5, 0.2) ||
                    (InRegularPolygon(x, y, 120, 115, 30, 6, 0.1) &&
                     !InRegularPolygon(x, y, 120, 115, 19, 6, 0.1));
         },
         {.Name = "light noise from pixel to pixel",
          .BlurSigma = 1.0,
          .JpegQuality = 90,
          .Seed = 2,
          .PageNoise = 0.12},
         240},
        // Lighter noise over a blur moves single pixels across the threshold, leaving jogs in the
        // straight staircases of shallow edges but too few spikes to count: the pixels are right
        // all the same. Smoothed as far as the edges seemed to wander, off the pixels' sides, the
        // page came out four times as far from the drawing as the scan.
        {"long shallow bars beside rings under light noise that leaves jogs and no spikes",
         [&](double x, double y) {
             for (int k = 0; k < 7; ++k) {
                 const double a = 0.07 + 0.045 * k, cy = 45 + 82 * k, dx = 125 * std::cos(a),
                              dy = 125 * std::sin(a);
                 if (stroke(x, y, 150 - dx, cy - dy, 150 + dx, cy + dy, 3.5 + 0.5 * (k % 3)))
                     return true;
             }
             for (int k = 0; k < 60; ++k) {
                 const double cx = 330 + 50 * (k % 13) + 0.3 * k, cy = 30 + 50 * (k / 13) + 0.2 * k;
                 if (InDisc(x, y, cx, cy, 21) && !InDisc(x, y, cx, cy, 15))
                     return true;
             }
             return false;
         },
         {.Name = "light noise over a blur",
          .BlurSigma = 1.0,
          .JpegQuality = 85,
          .Seed = 3,
          .PageNoise = 0.04},
         960,
         960,
         600},
        // Small lettering under light noise from pixel to pixel: its own bends spread the shortest
        // windows about their fits as far as strong noise would, but that spread grows far to the
        // wide windows, which strong noise does not make it do. Taken for neither light nor strong
        // noise, the outlines were smoothed as far as the edges seemed to wander, across the
        // letters' bends and round ends, and came out more than twice as far from the letters as
        // the scan.
        {"small lettering under light noise from pixel to pixel",
         [&](double x, double y) { return smallLetters(x, y, 6); },
         {.Name = "light noise from pixel to pixel",
          .BlurSigma = 1.1,
          .JpegQuality = 85,
          .Seed = 2,
          .PageNoise = 0.06},
         320,
         320,
         240,
         3},
        // Small lettering of bowls with stems and of stems with bars under blur alone: the bends
        // spread the shortest windows as far as strong noise does over half of the edge, so the
        // page was taken for a scan, and with no spikes to mark light noise it was smoothed by
        // windows sized by that spread, four times as far from the letters as the scan.
        {"small lettering under blur alone",
         [&](double x, double y) { return smallLetters(x, y, 2); },
         {.Name = "blur alone", .BlurSigma = 1.0},
         320,
         320,
         240},
        // A small lattice of thin diagonal bars under strong noise from pixel to pixel: its
        // bars' sides show too few wiggles and spikes to count, and traced as a drawing it came
        // out no closer to the bars than its noisy pixels, on some pages further.
        {"thin diagonal lattice under strong noise from pixel to pixel",
         [&](double x, double y) { return lattice(x, y, 40, 9, 1.5, 8, 72); },
         {.Name = "strong noise from pixel to pixel", .BlurSigma = 1.4, .Seed = 5, .PageNoise = 0.3},
         80,
         80,
         80,
         8},
        // A lattice of 5 px bars under grained noise, whose sides share a width: each side was
        // measured across along the normal of its nearest points, which the corner cutting
        // places a fraction of a pixel apart, tilted by the outline's smallest wiggles; the bars
        // came out too wide, further from the drawing than the scan.
        {"lattice of 5 px bars under grained noise",
         [&](double x, double y) { return lattice(x, y, 35, 10, 2.5, 6, 154); },
         {.Name = "grained noise",
          .BlurSigma = 1.0,
          .JpegQuality = 80,
          .Seed = 5,
          .PageNoise = 0.1,
          .PageNoiseGrain = 2},
         160,
         160,
         160},
        // Small polygons that turn by 40 to 72 degrees at each vertex, below the corner threshold,
        // on a page of small marks (a lattice of thin bars beside them) under grained noise: the
        // page's wandering let the long windows grow across the vertices, whose turn the grain's
        // wiggles hid from their spread, and rounded them off.
        {"small logos with obtuse corners beside thin bars under grained noise",
         [&](double x, double y) { return lattice(x - 240, y, 60, 8, 1.5, 10, 150) || obtuseLogos(x, y); },
         {.Name = "grained noise",
          .BlurSigma = 1.0,
          .JpegQuality = 80,
          .Seed = 1,
          .PageNoise = 0.15,
          .PageNoiseGrain = 2},
         240,
         400},
        // Short thin dashes with round ends under strong noise from pixel to pixel: the shortest
        // window's parabola, which no noise held back, ran across each round end and cut the
        // dash short: pages of seeds 13 and 22 came out further from the dashes than the scan.
        {"short thin dashes with round ends under strong noise from pixel to pixel",
         [&](double x, double y) {
             for (int k = 0; k < 24; ++k) {
                 const double cx = 14 + 22 * (k % 6) + 0.3 * k, cy = 14 + 24 * (k / 6) + 0.2 * k, a = 0.5 * k,
                              half = 4 + (k % 3);
                 if (stroke(x, y, cx - half * std::cos(a), cy - half * std::sin(a), cx + half * std::cos(a),
                            cy + half * std::sin(a), 1.2 + 0.3 * (k % 3)))
                     return true;
             }
             return ring(x, y);
         },
         {.Name = "strong noise from pixel to pixel", .BlurSigma = 1.0, .Seed = 11, .PageNoise = 0.2},
         150,
         240,
         160,
         12},
        // Small frames of obtuse polygons and turned bars under light noise from pixel to pixel:
        // the spread about the fits grows from the short windows to the wide ones along their
        // bends as under noise correlated along the edge, and windows and straight pieces held
        // to that growth cut across the vertices and the thin frames' sides, further from the
        // shapes than the scan.
        {"small obtuse polygon frames and bars under light noise from pixel to pixel",
         [&](double x, double y) {
             for (int k = 0; k < 12; ++k) {
                 const double cx = 30 + 52 * (k % 6), cy = 50 + 110 * (k / 6);
                 if (k % 2 == 0 ? InRegularPolygon(x, y, cx, cy, 22, 6 + k / 2, 0.3 * k) &&
                                      !InRegularPolygon(x, y, cx, cy, 16, 6 + k / 2, 0.3 * k)
                                : InRotatedRect(x, y, cx, cy, 22, 12, 20.0 * k))
                     return true;
             }
             return false;
         },
         {.Name = "light noise from pixel to pixel",
          .BlurSigma = 1.0,
          .JpegQuality = 85,
          .Seed = 1,
          .PageNoise = 0.08},
         320,
         320,
         240,
         4},
        // Lattices of thin bars at four angles under strong noise from pixel to pixel, which
        // grows the spread from the short windows to the wide ones nearly as grain does: the
        // bars' two sides shared their noise only above one growth, all the way, and neither
        // way came as close to the bars as sides shared half way.
        {"thin lattices at four angles under strong noise from pixel to pixel",
         [&](double x, double y) {
             return lattice(x, y, 35, 9, 1.2, 4, 116) || lattice(x - 120, y, 100, 7, 0.9, 4, 116) ||
                    lattice(x, y - 120, 60, 10, 1.5, 4, 116) ||
                    lattice(x - 120, y - 120, 150, 8, 1.1, 4, 116);
         },
         {.Name = "strong noise from pixel to pixel",
          .BlurSigma = 1.0,
          .JpegQuality = 75,
          .Seed = 51,
          .PageNoise = 0.25},
         240,
         240,
         240,
         2,
         0.55},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TMonoBitmap clean = MakeImage(c.Width, c.Height, c.Inside);
        for (int k = 0; k < c.Seeds; ++k) {
            TScanDegradation d = c.Degradation;
            d.Seed += uint32_t(k);
            TMonoBitmap scan = DegradeScan(clean, d);
            Despeckle(scan, 4);
            const TMonoBitmap traced = Rasterise(Trace(scan, TraceDefaults()), clean.Width(), clean.Height());
            double scanDiffers = 0, traceDiffers = 0, ink = 0;
            for (int y = 0; y < clean.Height(); ++y)
                for (int x = 0; x < c.ScoredWidth; ++x) {
                    scanDiffers += scan.Ink(x, y) != clean.Ink(x, y);
                    traceDiffers += traced.Ink(x, y) != clean.Ink(x, y);
                    ink += clean.Ink(x, y);
                }
            std::printf("%-44s seed %u scan %.4f trace %.4f\n", c.Name, d.Seed, scanDiffers / ink,
                        traceDiffers / ink);
            EXPECT_LT(traceDiffers, c.Within * scanDiffers) << "seed " << d.Seed;
        }
    }
}

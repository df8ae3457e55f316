// One small test per pipeline stage: decompose, polygon, roughness, corners, smoothing and fit,
// thinning, the skeleton's graph, output.
#include "ScanSimulation.h"
#include "TraceBarSides.h"
#include "TraceCorners.h"
#include "TraceDecompose.h"
#include "TraceDots.h"
#include "TraceFit.h"
#include "TraceOutput.h"
#include "TracePixelSides.h"
#include "TracePolygon.h"
#include "TraceRoughness.h"
#include "TraceSkeletonGraph.h"
#include "TraceThinning.h"
#include "TraceWander.h"
#include "TracerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

double SignedArea(const TCrackPath& p)
{
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const TPixelPoint u = p[i], v = p[(i + 1) % p.size()];
        a += double(u.X) * v.Y - double(v.X) * u.Y;
    }
    return a / 2;
}

} // namespace

TEST(Decompose, FindsEveryBoundaryOnceWithOuterAndHolesOpposite)
{
    // A ring holding a dot inside its hole, and a square touching the right border.
    const TMonoBitmap img = MakeImage(60, 40, [](double x, double y) {
        const double d = std::hypot(x - 20, y - 20);
        return (d < 15 && d >= 9) || d < 4 || (x > 45 && y > 10 && y < 30);
    });
    std::vector<double> areas;
    DecomposeOutlines(img, [&](const TCrackPath& p) {
        for (size_t i = 0; i < p.size(); ++i) {
            const TPixelPoint a = p[i], b = p[(i + 1) % p.size()];
            EXPECT_EQ(std::abs(a.X - b.X) + std::abs(a.Y - b.Y), 1);  // unit steps, closed
        }
        areas.push_back(SignedArea(p));
    });
    ASSERT_EQ(areas.size(), 4u);
    // Outer boundaries have one sign, holes the other; the areas add up to the ink.
    int outer = 0;
    double total = 0;
    for (double a : areas) {
        outer += a > 0;
        total += a;
    }
    EXPECT_EQ(outer, 3);
    EXPECT_DOUBLE_EQ(total, double(img.InkCount()));
}

TEST(Polygon, RectangleGivesItsFourCorners)
{
    const TMonoBitmap img = MakeImage(30, 20, [](double x, double y) { return x > 3 && x < 25 && y > 5 && y < 16; });
    DecomposeOutlines(img, [&](const TCrackPath& p) {
        const std::vector<TVector2D> poly = StraightPolygon(p);
        ASSERT_EQ(poly.size(), 4u);
        for (const TVector2D& v : poly) {
            EXPECT_NEAR(v.X, v.X < 14 ? 3 : 25, 1e-9);
            EXPECT_NEAR(v.Y, v.Y < 10 ? 5 : 16, 1e-9);
        }
    });
}

TEST(Polygon, DigitalStraightEdgesStayLongPieces)
{
    // A large square turned by 20 degrees: its sides are staircases, but each must be covered
    // by few pieces that lie within a pixel of the true side.
    const TMonoBitmap img = MakeImage(200, 200, [](double x, double y) { return InRotatedRect(x, y, 100, 100, 70, 70, 20); });
    DecomposeOutlines(img, [&](const TCrackPath& p) {
        const std::vector<TVector2D> poly = StraightPolygon(p);
        EXPECT_LE(poly.size(), 12u);
        for (const TVector2D& v : poly) {
            const double a = 20 * std::numbers::pi / 180, dx = v.X - 100, dy = v.Y - 100;
            const double u = std::abs(dx * std::cos(a) + dy * std::sin(a)), w = std::abs(-dx * std::sin(a) + dy * std::cos(a));
            EXPECT_NEAR(std::max(u, w), 70, 1.0);
        }
    });
}

namespace {

// A bar whose top edge wanders between two rows of pixels around its line y = 20.3, the way a
// scanned edge does; the other edges are straight.
constexpr double BarTop = 20.3;

TMonoBitmap WanderingBar()
{
    return MakeImage(240, 40, [](double x, double y) {
        const double wander = 0.5 * std::sin(x / 1.3) + 0.25 * std::sin(x / 2.9 + 1);
        return x > 10 && x < 230 && y > BarTop + wander && y < 34;
    });
}

// How far the polygon's vertices along the top edge stray from its true line, and how many
// there are.
void TopEdge(const std::vector<TVector2D>& poly, double& worst, int& count)
{
    worst = 0;
    count = 0;
    for (const TVector2D& v : poly)
        if (v.Y < 27 && v.X > 14 && v.X < 226) {
            worst = std::max(worst, std::abs(v.Y - BarTop));
            ++count;
        }
}

} // namespace

TEST(Polygon, WanderingEdgeAveragesOutToItsLine)
{
    DecomposeOutlines(WanderingBar(), [&](const TCrackPath& p) {
        double straightWorst, wanderingWorst;
        int straightCount, wanderingCount;
        TopEdge(StraightPolygon(p), straightWorst, straightCount);
        TopEdge(WanderingPolygon(p, 0.8), wanderingWorst, wanderingCount);
        // The straight polygon follows the wander; the other one stays near the line with
        // far fewer vertices.
        EXPECT_GT(straightWorst, 0.6);
        EXPECT_GT(straightCount, 20);
        EXPECT_LE(wanderingWorst, 0.3);
        EXPECT_LE(wanderingCount, 3);
    });
    // Corners still come where the edges meet.
    const TMonoBitmap rect =
        MakeImage(60, 40, [](double x, double y) { return x > 5 && x < 55 && y > 8 && y < 32; });
    DecomposeOutlines(rect, [&](const TCrackPath& p) {
        const std::vector<TVector2D> poly = WanderingPolygon(p, 0.8);
        for (const TVector2D corner :
             {TVector2D{5, 8}, TVector2D{55, 8}, TVector2D{55, 32}, TVector2D{5, 32}}) {
            double best = 1e9;
            for (const TVector2D& v : poly)
                best = std::min(best, std::hypot(v.X - corner.X, v.Y - corner.Y));
            EXPECT_LE(best, 1.0) << corner.X << "," << corner.Y;
        }
    });
}

TEST(Roughness, WigglesTellScannedEdgesFromCleanOnes)
{
    struct TCase {
        const char* Name;
        TMonoBitmap Picture;
        bool Rough;
    };
    const std::vector<TCase> cases = {
        {"disc", MakeImage(120, 120, [](double x, double y) { return InDisc(x, y, 60.3, 59.7, 41.2); }),
         false},
        {"turned square",
         MakeImage(200, 200, [](double x, double y) { return InRotatedRect(x, y, 100, 100, 70, 70, 20); }),
         false},
        {"strokes",
         MakeImage(120, 120,
                   [](double x, double y) {
                       return SegmentDistance(x, y, 10, 20, 110, 75) <= 3 ||
                              SegmentDistance(x, y, 20, 110, 100, 10) <= 2;
                   }),
         false},
        {"wandering bar", WanderingBar(), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEdgeRoughness roughness;
        DecomposeOutlines(c.Picture, [&](const TCrackPath& p) { roughness.Add(p, StraightPolygon(p)); });
        EXPECT_EQ(roughness.Tolerance() > 0, c.Rough) << roughness.WigglesPerHundred();
    }
    // A wiggle is a gentle turn against both neighbours; steady turning and corners are none.
    // Here the second and third vertices of the zigzag; the fourth has a corner beside it.
    EXPECT_EQ(CountWiggles({{0, 0}, {10, 0}, {20, 1}, {30, 0}, {40, 1}, {50, 0}, {50, 20}, {0, 20}}), 2);
    EXPECT_EQ(CountWiggles({{0, 0}, {10, 0}, {20, 1}, {30, 3}, {40, 6}, {40, 20}, {0, 20}}), 0);
}

TEST(Roughness, JogsInStraightStaircasesMarkLightNoiseOverABlurredScan)
{
    // A bar turned by 20 degrees: its long sides are straight staircases of runs of 2 and 3.
    auto bar = [](double x, double y) { return InRotatedRect(x, y, 150, 100, 120, 30, 20); };
    const TMonoBitmap straight = MakeImage(300, 200, bar);
    // One pixel of the upper side moved across it, as light noise over a blur moves one: the
    // last of a run where the side steps down, so that the run shortens and the next grows.
    TMonoBitmap moved = straight;
    auto top = [&](int x) {
        int y = 0;
        while (!straight.Ink(x, y))
            ++y;
        return y;
    };
    for (int x = 140; x < 160; ++x)
        if (top(x - 1) == top(x) && top(x + 1) == top(x) + 1) {
            moved.Set(x, top(x), false);
            break;
        }
    // Blurred shallow bars under noise so light that their edges neither wiggle nor carry
    // one-pixel spikes and notches: only the jogs tell them from a drawing.
    const TMonoBitmap clean = MakeImage(480, 320, [](double x, double y) {
        for (int k = 0; k < 12; ++k)
            if (InRotatedRect(x, y, 120 + 240 * (k % 2), 25 + 25 * (k / 2), 100, 3 + k % 3, 12 + 2 * k))
                return true;
        return false;
    });
    const TMonoBitmap scan = DegradeScan(
        clean,
        {.Name = "very light noise", .BlurSigma = 1.0, .JpegQuality = 80, .Seed = 5, .PageNoise = 0.05});
    struct TCase {
        const char* Name;
        TMonoBitmap Picture;
        bool Jogs, Rough;
    };
    const std::vector<TCase> cases = {
        {"straight bar", straight, false, false},
        {"a pixel moved on its side", moved, true, false},
        {"large disc, runs growing along it",
         MakeImage(440, 440, [](double x, double y) { return InDisc(x, y, 220.3, 219.6, 205); }), false,
         false},
        {"blurred bars under very light noise", scan, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int jogs = 0;
        TEdgeRoughness roughness;
        DecomposeOutlines(c.Picture, [&](const TCrackPath& p) {
            jogs += CountStairJogs(p).Jogs;
            roughness.Add(p, StraightPolygon(p));
        });
        EXPECT_EQ(jogs > 0, c.Jogs) << jogs;
        EXPECT_EQ(roughness.Tolerance() > 0, c.Rough)
            << roughness.JogsPerHundred() << " " << roughness.WigglesPerHundred() << " "
            << roughness.StrayBumpsPerHundred();
    }
}

TEST(Roughness, DrawingsEdgesShowNoUnevenStaircases)
{
    // A drawing's straight edges are digital lines at every angle, its longer runs spread as
    // evenly as the slope allows; a digital circle's runs slip where the longer ones pass half of
    // them, large circles' most like a line's. None of them is taken for the bunching that light
    // noise leaves (see the page of small bars and lattices among the outline tests): a slip or
    // so on a picture is too few to count.
    auto rings = [](double x, double y) {
        const double d = std::hypot(x - 550.3, y - 550.6);
        for (const double r : {520.0, 430.0, 350.0, 280.5})
            if (d <= r && d >= r - 10)
                return true;
        return false;
    };
    struct TCase {
        std::string Name;
        TMonoBitmap Picture;
    };
    std::vector<TCase> cases = {
        {"disc of radius 205",
         MakeImage(440, 440, [](double x, double y) { return InDisc(x, y, 220.3, 219.6, 205); })},
        {"small disc", MakeImage(80, 80, [](double x, double y) { return InDisc(x, y, 40.2, 39.7, 31); })},
        {"rings of radius 280 to 520", MakeImage(1100, 1100, rings)},
    };
    for (int degrees = 3; degrees < 90; degrees += 7)
        cases.push_back(
            {"bar turned by " + std::to_string(degrees), MakeImage(300, 300, [degrees](double x, double y) {
                 return InRotatedRect(x, y, 150, 150, 130, 20, degrees);
             })});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int uneven = 0;
        TEdgeRoughness roughness;
        DecomposeOutlines(c.Picture, [&](const TCrackPath& p) {
            uneven += CountUnevenStaircases(p);
            roughness.Add(p, StraightPolygon(p));
        });
        EXPECT_EQ(roughness.UnevenPerHundred(), 0) << uneven;
        EXPECT_EQ(roughness.Tolerance(), 0);
    }
}

TEST(Roughness, StraySpikesBeyondADrawingsShareOfItsTipsMarkLightNoise)
{
    // Short strokes with round ends, 3 to 5 px wide, at many angles, one in each cell of 40 px:
    // a page of many tips, where a drawing has one-pixel bumps too. Under light noise over a
    // blur the stray bumps came within chance of the tips' and the jogs were too few to count,
    // so the page was traced as a drawing and came out twice as far from it as the scan.
    const TMonoBitmap clean = MakeImage(960, 640, [](double x, double y) {
        const int k = int(y) / 40 * 24 + int(x) / 40;
        const double cx = 20 + 40 * (k % 24) + 0.37 * (k % 7), cy = 20 + 40 * (k / 24) + 0.23 * (k % 5);
        const double a = 0.47 * k, half = 9 + (k % 4) * 2;
        return SegmentDistance(x, y, cx - half * std::cos(a), cy - half * std::sin(a),
                               cx + half * std::cos(a), cy + half * std::sin(a)) <= 1.5 + 0.5 * (k % 3);
    });
    const TScanDegradation light{
        .Name = "light noise over a blur", .BlurSigma = 0.9, .JpegQuality = 85, .Seed = 3, .PageNoise = 0.07};
    TMonoBitmap scan = DegradeScan(clean, light);
    Despeckle(scan, 4);
    struct TCase {
        const char* Name;
        const TMonoBitmap& Picture;
        bool Scan;
    };
    for (const TCase& c : {TCase{"the drawing", clean, false}, TCase{"its light scan", scan, true}}) {
        SCOPED_TRACE(c.Name);
        TEdgeRoughness roughness;
        DecomposeOutlines(c.Picture, [&](const TCrackPath& p) { roughness.Add(p, StraightPolygon(p)); });
        EXPECT_EQ(roughness.Tolerance() > 0, c.Scan);
        EXPECT_EQ(roughness.BumpsOnSteadyEdges(), c.Scan);
    }
}

TEST(Corners, TurnsAgainstTheThreshold)
{
    auto regular = [](int n, double r) {
        std::vector<TVector2D> p;
        for (int i = 0; i < n; ++i)
            p.push_back({r * std::cos(2 * std::numbers::pi * i / n), r * std::sin(2 * std::numbers::pi * i / n)});
        return p;
    };
    struct TCase {
        const char* Name;
        int Sides;
        double Threshold;
        int Corners;
    };
    for (const TCase& c : std::vector<TCase>{{"square at 90", 4, 90, 4}, {"octagon at 90", 8, 90, 0},
                                              {"octagon at 40", 8, 40, 8}, {"square at 180", 4, 180, 0}}) {
        SCOPED_TRACE(c.Name);
        std::vector<TVector2D> p = regular(c.Sides, 50);
        const std::vector<char> corner = FindCorners(p, true, c.Threshold);
        EXPECT_EQ(std::count(corner.begin(), corner.end(), 1), c.Corners);
    }
}

TEST(Corners, ShortBevelFoldsIntoOneCorner)
{
    // A right angle whose tip is cut by a one-pixel bevel.
    std::vector<TVector2D> p = {{0, 0}, {20, 0}, {20.7, 0.7}, {20.7, 20}, {0, 20}};
    const std::vector<char> corner = FindCorners(p, true, 90);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_NEAR(p[1].X, 20.7, 1e-9);
    EXPECT_NEAR(p[1].Y, 0, 1e-9);
    EXPECT_TRUE(corner[1]);
}

TEST(Fit, DropsOnlyPointsWithinTheTolerance)
{
    // A wobbly line: within 0.08 of straight, then a bump of 1.
    std::vector<TVector2D> p;
    for (int i = 0; i <= 100; ++i)
        p.push_back({double(i), (i % 2 ? 0.08 : 0.0) + (i >= 60 && i <= 62 ? 1.0 : 0.0)});
    std::vector<char> ends(p.size(), 0);
    ends.front() = ends.back() = 1;
    for (double tol : {0.1, 2.0}) {
        SCOPED_TRACE(tol);
        const std::vector<TVector2D> f = FitWithin(p, ends, false, tol);
        EXPECT_EQ(f.size(), tol < 1 ? 6u : 2u);
        for (const TVector2D& q : p) {
            double best = 1e9;
            for (size_t i = 0; i + 1 < f.size(); ++i)
                best = std::min(best, SegmentDistance(q.X, q.Y, f[i].X, f[i].Y, f[i + 1].X, f[i + 1].Y));
            EXPECT_LE(best, tol + 1e-9);
        }
    }
}

TEST(PixelSides, AnOutlineCuttingIntoItsPixelsIsMovedBackOverThem)
{
    // A disc's outline run inside it, and a ring's hole outline run into its ink, each by 0.8 px
    // all round: afterwards every pixel centre near the outline lies on its own side, for an
    // outer boundary and for a hole alike (they run opposite ways, ink on their right).
    struct TCase {
        const char* Name;
        double Inner, Outer; // the ink between these radii round (8, 8)
        double Outline;      // the radius of the outline given
        bool Hole;
    };
    const std::vector<TCase> cases = {{"disc", 0, 5.2, 4.4, false}, {"ring's hole", 3.2, 7.5, 4.0, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TMonoBitmap bits = MakeImage(16, 16, [&](double x, double y) {
            return InDisc(x, y, 8, 8, c.Outer) && !InDisc(x, y, 8, 8, c.Inner);
        });
        std::vector<TVector2D> outline;
        for (int i = 0; i < 40; ++i) {
            // Clockwise on screen (Y down) round an outer boundary, the other way round a hole.
            const double a = (c.Hole ? -1 : 1) * 2 * std::numbers::pi * i / 40;
            outline.push_back({8 + c.Outline * std::cos(a), 8 + c.Outline * std::sin(a)});
        }
        std::vector<char> corner(outline.size(), 0);
        KeepPixelSides(outline, corner, true, bits);
        ASSERT_EQ(corner.size(), outline.size());
        const double edge = c.Hole ? c.Inner : c.Outer;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                if (std::abs(std::hypot(px - 8, py - 8) - edge) > 1.5)
                    continue;
                EXPECT_EQ(InPolygon(outline, px, py), bits.Ink(x, y) != c.Hole) << x << ", " << y;
            }
    }
}

TEST(PixelSides, AStrokesOnePixelTipIsKeptAndAStraySpikeOnItsSideIsLeft)
{
    // A bar 3 px wide whose round end the blur left as a tip one pixel wide, and a stray pixel
    // of noise on its long side; its outline rounded off short of the tip, as the smoothing
    // leaves it. The tip is the drawing's, where the outline turns; the spike on the straight
    // side is the noise's, left to the smoothing.
    const TMonoBitmap bits = MakeImage(24, 12, [](double x, double y) {
        return (x > 2 && x < 20 && y > 5 && y < 8) || (x > 20 && x < 21 && y > 6 && y < 7) ||
               (x > 10 && x < 11 && y > 4 && y < 5);
    });
    std::vector<TVector2D> outline;
    // Clockwise on screen (Y down), ink on the right: along the top, round the end, back.
    for (int i = 0; i <= 16; ++i)
        outline.push_back({2.0 + i, 5});
    for (int i = 1; i < 12; ++i) {
        const double a = -std::numbers::pi / 2 + std::numbers::pi * i / 12;
        outline.push_back({18.5 + 1.5 * std::cos(a), 6.5 + 1.5 * std::sin(a)});
    }
    for (int i = 16; i >= 0; --i)
        outline.push_back({2.0 + i, 8});
    std::vector<char> corner(outline.size(), 0);
    KeepPixelSides(outline, corner, true, bits);
    struct TCase {
        const char* Name;
        int X, Y;
        bool Inside;
    };
    const std::vector<TCase> cases = {{"the tip", 20, 6, true}, {"the stray spike", 10, 4, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(InPolygon(outline, c.X + 0.5, c.Y + 0.5), c.Inside);
    }
}

TEST(PixelSides, PixelsAcrossThePicturesOtherEdgeLeaveAnOutlineAtItsLeftEdgeAlone)
{
    // A block at the left edge of a picture one word wide, its outline run a little past that
    // edge as a smoothing may leave it: the pixels left of the picture are paper, whatever lies
    // at the right edge of the rows above, which a read before the row's first word would see.
    auto outlineBeside = [](bool rightStripe) {
        TMonoBitmap bits(64, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 64; ++x)
                bits.Set(x, y, (x < 4 && y >= 2 && y < 6) || (rightStripe && x >= 61));
        std::vector<TVector2D> outline = {{-0.6, 2}, {4, 2}, {4, 6}, {-0.6, 6}};
        std::vector<char> corner(outline.size(), 1);
        KeepPixelSides(outline, corner, true, bits);
        return outline;
    };
    const std::vector<TVector2D> plain = outlineBeside(false), striped = outlineBeside(true);
    ASSERT_EQ(plain.size(), striped.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].X, striped[i].X) << i;
        EXPECT_EQ(plain[i].Y, striped[i].Y) << i;
    }
}

TEST(BarSides, SidePointsThatJitterAlongACleanBarLandOnItsEdge)
{
    // A bar of clean pixels whose upper side points jitter up and down from point to point, as
    // a smoothed side does under noise from pixel to pixel, the lower side straight. The bar's
    // pixels say where its edge is; taking a share of each neighbour's move put the jitter back
    // in, and the side came out no closer to the edge than it went in.
    struct TCase {
        const char* Name;
        double Width, Jitter; // px
    };
    const std::vector<TCase> cases = {
        {"5 px bar", 5, 0.25},
        {"3 px bar", 3, 0.3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        constexpr double Left = 10, Right = 150, Top = 20, Spacing = 2.6;
        const double bottom = Top + c.Width;
        const TMonoBitmap bar = MakeImage(
            160, 40, [&](double x, double y) { return x > Left && x < Right && y > Top && y < bottom; });
        // Clockwise on screen, ink on the right of the walk: the upper side left to right, the
        // lower one back.
        std::vector<TVector2D> outline;
        std::vector<char> corner;
        for (int k = 0; Left + k * Spacing < Right; ++k) {
            const double jitter = k == 0 ? 0 : (k % 2 == 0 ? c.Jitter : -c.Jitter);
            outline.push_back({Left + k * Spacing, Top + jitter});
            corner.push_back(k == 0);
        }
        outline.push_back({Right, Top});
        corner.push_back(1);
        for (int k = 0; Right - k * Spacing > Left; ++k) {
            outline.push_back({Right - k * Spacing, bottom});
            corner.push_back(k == 0);
        }
        // How far the upper side's points away from the bar's ends stray from their own line.
        auto jitter = [&](const std::vector<TVector2D>& points) {
            std::vector<double> ys;
            for (const TVector2D& p : points)
                if (p.X > Left + 20 && p.X < Right - 20 && p.Y < Top + 0.5 * c.Width)
                    ys.push_back(p.Y);
            double mean = 0, squares = 0;
            for (const double y : ys)
                mean += y / double(ys.size());
            for (const double y : ys)
                squares += (y - mean) * (y - mean);
            return std::sqrt(squares / double(ys.size()));
        };
        const double before = jitter(outline);
        ShareBarSides(outline, corner, bar);
        EXPECT_LT(jitter(outline), 0.5 * before);
    }
}

// Small round dots under fine grain, each boundary smoothed on its own as a scan's that is not
// round enough to be taken for a circle: the grain turns a dot's edge sharply here and there, and
// over chords twice as long, which reach round most of so short a boundary, the turn held. One
// dot in three came out with a corner or two, pointed tips where the sides' tangents met. A few
// that the grain leaves with three corners, or far from round, may keep them.
TEST(Wander, SmallDotsUnderFineGrainGetNoCorners)
{
    const TMonoBitmap clean = MakeImage(160, 160, [](double x, double y) {
        for (int k = 0; k < 25; ++k)
            if (InDisc(x, y, 16 + 30 * (k % 5) + 0.3 * k, 16 + 30 * (k / 5) + 0.1 * k, 3 + (k % 5) * 0.7))
                return true;
        return false;
    });
    constexpr double CornerDegrees = 90;
    int dots = 0, withCorners = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        TMonoBitmap scan = DegradeScan(clean, {.Name = "fine grain",
                                               .BlurSigma = 1.0,
                                               .JpegQuality = 80,
                                               .Seed = seed,
                                               .PageNoise = 0.2,
                                               .PageNoiseGrain = 1.0});
        Despeckle(scan, 4);
        DecomposeOutlines(scan, [&](const TCrackPath& p) {
            if (p.size() < size_t(MinWanderCorners) || SignedArea(p) <= 0)
                return;
            std::vector<char> corner;
            WanderFreePolygon(p, TWanderScales{}, CornerDegrees, false, true, corner);
            ++dots;
            withCorners += std::count(corner.begin(), corner.end(), 1) > 0;
        });
    }
    ASSERT_GE(dots, 100);
    EXPECT_LE(withCorners, dots / 25);
}

TEST(Smooth, CornersStayAndCurvesRoundOff)
{
    std::vector<TVector2D> p = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<char> corner = {1, 0, 1, 0};
    SmoothPolygon(p, corner, true, 1);
    EXPECT_NEAR(p[0].X, 0, 1e-12);
    EXPECT_NEAR(p[0].Y, 0, 1e-12);
    for (const TVector2D& v : p)  // rounded inside the square, never outside
        EXPECT_TRUE(v.X >= -1e-12 && v.X <= 10 + 1e-12 && v.Y >= -1e-12 && v.Y <= 10 + 1e-12);
    // The smooth vertex at (10, 0) is cut: no point is left there.
    for (const TVector2D& v : p)
        EXPECT_GT(std::hypot(v.X - 10, v.Y), 0.2);
    std::vector<TVector2D> q = {{0, 0}, {10, 0}, {10, 10}};
    std::vector<char> qc = {0, 0, 0};
    SmoothPolygon(q, qc, true, 0);
    EXPECT_EQ(q.size(), 3u);  // level 0 keeps the polygon
}

TEST(Thinning, LeavesOnePixelWideConnectedLines)
{
    const TMonoBitmap img = MakeImage(80, 60, [](double x, double y) {
        return SegmentDistance(x, y, 10, 30, 70, 30) <= 5 || SegmentDistance(x, y, 40, 5, 40, 55) <= 3;
    });
    const TMonoBitmap skel = ThinToSkeleton(img);
    size_t count = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            if (!skel.Ink(x, y))
                continue;
            ++count;
            EXPECT_TRUE(img.Ink(x, y));
            // No 2x2 block of skeleton pixels anywhere.
            EXPECT_FALSE(skel.Ink(x + 1, y) && skel.Ink(x, y + 1) && skel.Ink(x + 1, y + 1));
        }
    EXPECT_GT(count, 90u);
    // A 2x2 block keeps a pixel (Zhang-Suen would erase it).
    TMonoBitmap block(6, 6);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            block.Set(x, y, true);
    EXPECT_GE(ThinToSkeleton(block).InkCount(), 1u);
}

TEST(Thinning, TileParallelRuleMatchesThePixelRule)
{
    // Every 3x3 block, centred on both sides of tile edges across and down the picture.
    for (int x : {1, 6, 7, 8, 9, 63, 64, 127, 128})
        for (int y : {1, 7, 8, 15, 16})
            for (unsigned block = 0; block < 512; ++block) {
                TMonoBitmap b(130, 18);
                for (int k = 0; k < 9; ++k)
                    if (block & (1u << k))
                        b.Set(x + k % 3 - 1, y + k / 3 - 1, true);
                for (int pass = 0; pass < 2; ++pass)
                    ASSERT_EQ(ThinningRemovesAt(b, x, y, pass), ThinningRemoves(block, pass))
                        << "x " << x << ", y " << y << ", block " << block << ", pass " << pass;
            }
}

TEST(Thinning, RuleIsGuoHallsOnEveryBlock)
{
    // The rule counted out plainly, one neighbourhood at a time, for every 3x3 block and both
    // passes: the word-parallel logic is easy to get subtly wrong when rearranged.
    for (unsigned block = 0; block < 512; ++block) {
        auto at = [&](int dx, int dy) { return int(block >> (3 * (dy + 1) + dx + 1) & 1u); };
        // P2..P9: north, then clockwise.
        const int p[10] = {0,        0,        at(0, -1), at(1, -1), at(1, 0),
                           at(1, 1), at(0, 1), at(-1, 1), at(-1, 0), at(-1, -1)};
        // Guo-Hall 1989: a pixel goes when it joins exactly one run of ink around it, and it
        // has two or three neighbours counted by either pairing of the eight.
        int crossings = 0, n1 = 0, n2 = 0;
        for (int k : {2, 4, 6, 8}) {
            crossings += !p[k] && (p[k + 1] || p[k == 8 ? 2 : k + 2]);
            n1 += p[k == 2 ? 9 : k - 1] || p[k];
            n2 += p[k] || p[k + 1];
        }
        const int fewest = std::min(n1, n2);
        for (int pass = 0; pass < 2; ++pass) {
            const bool side = pass == 0 ? (p[2] || p[3] || !p[5]) && p[4] : (p[6] || p[7] || !p[9]) && p[8];
            const bool removes = at(0, 0) && crossings == 1 && fewest >= 2 && fewest <= 3 && !side;
            ASSERT_EQ(ThinningRemoves(block, pass), removes) << "block " << block << ", pass " << pass;
        }
    }
}

namespace {

// The plain parallel algorithm: every pixel decided on the picture before the pass.
TMonoBitmap ThinnedPixelByPixel(TMonoBitmap ref)
{
    for (int pass = 0, quiet = 0; quiet < 2; pass ^= 1) {
        std::vector<std::pair<int, int>> gone;
        for (int y = 0; y < ref.Height(); ++y)
            for (int x = 0; x < ref.Width(); ++x)
                if (ThinningRemoves(ref.Block(x, y), pass))
                    gone.push_back({x, y});
        for (const auto& [x, y] : gone)
            ref.Set(x, y, false);
        quiet = gone.empty() ? quiet + 1 : 0;
    }
    return ref;
}

} // namespace

TEST(Thinning, ThickInkGivesTheSameSkeletonAsThePixelByPixelRule)
{
    // A filled disc with strokes through it, a short thick bar, and scattered ink around them:
    // the tiles near the border change for many passes, and a tile left out of a pass after a
    // change beside it would keep pixels that the rule removes.
    const TMonoBitmap img = MakeImage(150, 110, [](double x, double y) {
        const unsigned noise = ((unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u)) >> 11;
        return InDisc(x, y, 60, 55, 38) || SegmentDistance(x, y, 3, 20, 146, 90) <= 2.5 ||
               SegmentDistance(x, y, 20, 104, 140, 6) <= 1 || InRotatedRect(x, y, 128, 30, 12, 7, 35) ||
               ((x < 30 || x > 100 || y > 80) && noise % 100 < 60);
    });
    // Thinning what is already thin only drops the staircase elbows.
    EXPECT_EQ(ThinToSkeleton(img), ThinToSkeleton(ThinnedPixelByPixel(img)));
}

TEST(Thinning, InkInTheLastTilesGivesTheSameSkeletonAsThePixelByPixelRule)
{
    // Pictures a whole number of words wide and tiles high, with thick ink up to their right
    // and bottom edges: the last tiles are examined beside the frame and the ones past it.
    for (const auto& [w, h] : {std::pair{64, 8}, std::pair{128, 16}, std::pair{192, 24}}) {
        const TMonoBitmap img = MakeImage(w, h, [&](double x, double y) {
            return (x > w - 30 && y > 2) || SegmentDistance(x, y, 0, h, w, 0) <= 2.5;
        });
        EXPECT_EQ(ThinToSkeleton(img), ThinToSkeleton(ThinnedPixelByPixel(img))) << w << " x " << h;
    }
}

TEST(Thinning, ElbowsGoAsPixelByPixelInRowOrder)
{
    // Scattered ink of several densities across word ends: each pixel is decided on the picture
    // as the pixels before it left it, so that of two elbows side by side only the first goes.
    for (const unsigned density : {15u, 35u, 55u})
        for (const int width : {63, 64, 130}) {
            const TMonoBitmap img = MakeImage(width, 40, [&](double x, double y) {
                const unsigned hash =
                    ((unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u) ^ density) * 2654435761u;
                return (hash >> 16) % 100 < density;
            });
            TMonoBitmap ref = img;
            for (int y = 0; y < ref.Height(); ++y)
                for (int x = 0; x < ref.Width(); ++x) {
                    if (!ref.Ink(x, y))
                        continue;
                    const unsigned m = ref.Neighbours(x, y);
                    for (int k = 0; k < 8; k += 2) {
                        const unsigned a = 1u << k, diag = 1u << ((k + 1) & 7), b = 1u << ((k + 2) & 7);
                        const unsigned opp =
                            (1u << ((k + 4) & 7)) | (1u << ((k + 5) & 7)) | (1u << ((k + 6) & 7));
                        if ((m & a) && (m & b) && !(m & diag) && !(m & opp)) {
                            ref.Set(x, y, false);
                            break;
                        }
                    }
                }
            TMonoBitmap fast = img;
            DropElbows(fast);
            EXPECT_EQ(fast, ref) << "density " << density << ", width " << width;
            EXPECT_NE(ref, img) << "density " << density << ", width " << width;
        }
}

TEST(Output, FlipsToYUpAndKeepsShortPolylinesWhole)
{
    TTraceResult r;
    EmitPolyline(r, {{1, 2}, {3, 2}, {3, 5}}, true, 10);
    ASSERT_EQ(r.Polylines.size(), 1u);
    EXPECT_TRUE(r.Polylines[0].Closed);
    EXPECT_EQ(r.Polylines[0].Points[0].Y, 8);
    EXPECT_EQ(r.Polylines[0].Points[2].Y, 5);
    // Exactly at the limit a closed outline still fits (its reader adds the closing point).
    std::vector<TVector2D> many(MaxPolylinePoints - 1, TVector2D{0, 0});
    EmitPolyline(r, many, true, 10);
    EXPECT_EQ(r.Polylines.size(), 2u);
    EXPECT_TRUE(r.Polylines[1].Closed);
}

TEST(MonoBitmap, InkCountInARowMatchesItsPixelsAcrossWordEnds)
{
    // Every run of a row, ends within a word, on its first and last bits and words apart.
    std::mt19937 random(11);
    for (const int w : {64, 150, 193}) {
        TMonoBitmap img(w, 2);
        for (int x = 0; x < w; ++x)
            img.Set(x, 1, random() % 3 != 0);
        for (int from = 0; from < w; ++from)
            for (int to = from - 1; to < w; ++to) {
                int expected = 0;
                for (int x = from; x <= to; ++x)
                    expected += img.Ink(x, 1);
                ASSERT_EQ(img.InkCountInRow(1, from, to), expected) << w << ": " << from << ".." << to;
                ASSERT_EQ(img.InkCountInRow(0, from, to), 0);
            }
    }
}

TEST(SkeletonGraph, InkRadiusIsHalfTheStrokeWidth)
{
    // A bar 21 pixels tall: from its middle row the nearest background is 11 rows away.
    const TMonoBitmap img = MakeImage(80, 40, [](double x, double y) { return x > 5 && x < 75 && y > 9 && y < 30; });
    EXPECT_NEAR(InkRadius(img, 40, 19), 10.5, 1e-9);
    EXPECT_NEAR(InkRadius(img, 5, 19), 0.5, 1e-9);
    EXPECT_EQ(InkRadius(img, 2, 2), 0);
    EXPECT_NEAR(InkReach(img, {40.5, 19.5}, {1, 0}, 100), 34.5, 0.25);
}

TEST(SkeletonGraph, InkRadiusIsTheDistanceToTheNearestPaperAcrossWords)
{
    // Runs of ink across the ends of 64-pixel words and up to the picture's edges, where the
    // radius follows a run on from word to word: every ink pixel's radius against the nearest
    // paper pixel found by looking at all of them (beyond the picture all is paper).
    std::mt19937 random(7);
    for (const int w : {150, 193}) {
        const int h = 24;
        TMonoBitmap img(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.Set(x, y, random() % 40 != 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!img.Ink(x, y))
                    continue;
                int64_t best = std::min({int64_t(x + 1) * (x + 1), int64_t(w - x) * (w - x),
                                         int64_t(y + 1) * (y + 1), int64_t(h - y) * (h - y)});
                for (int py = 0; py < h; ++py)
                    for (int px = 0; px < w; ++px)
                        if (!img.Ink(px, py))
                            best = std::min(best, int64_t(px - x) * (px - x) + int64_t(py - y) * (py - y));
                ASSERT_EQ(InkRadius(img, x, y), std::sqrt(double(best)) - 0.5) << x << ", " << y;
            }
    }
}

TEST(SkeletonGraph, RaysInInkThatFillsThePictureStopAtItsEdge)
{
    // Rays whose furthest probe lies inside the picture skip the test of its bounds: one that
    // may leave it must still stop at its edge (and read nothing beyond the last row).
    const TMonoBitmap img = MakeImage(40, 30, [](double, double) { return true; });
    struct TCase {
        TVector2D Dir;
        double Limit, Expected, Tolerance;
    };
    const TCase cases[] = {
        {{1, 0}, 5, 5, 0},               // the limit comes first
        {{1, 0}, 100, 19.5, 0.25},       // the right edge
        {{-1, 0}, 100, 20.5, 0.25},      // the left edge
        {{0, 1}, 14, 14, 0},             // just short of the bottom edge
        {{0, 1}, 14.4, 14.4, 0.25},      // at the bottom edge
        {{0, 1}, 100, 14.5, 0.25},       // past the bottom edge
        {{0, -1}, 100, 15.5, 0.25},      // the top edge
        {{0.6, 0.8}, 100, 18.125, 0.35}, // slanting out through the bottom row
    };
    for (const TCase& c : cases) {
        double along = 0, against = 0;
        ASSERT_TRUE(InkReachBothWays(img, {20.5, 15.5}, c.Dir, c.Limit, along, against));
        EXPECT_NEAR(along, c.Expected, c.Tolerance) << c.Dir.X << ", " << c.Dir.Y << " up to " << c.Limit;
        EXPECT_NEAR(InkReach(img, {20.5, 15.5}, c.Dir, c.Limit), along, 1e-12);
    }
}

TEST(SkeletonGraph, CrossingBecomesOneJunctionAndBumpsGo)
{
    // A thick X thins to two forks joined by a short piece; a bump on an arm leaves a spur.
    const TMonoBitmap img = MakeImage(160, 160, [](double x, double y) {
        return SegmentDistance(x, y, 20, 20, 140, 140) <= 12 || SegmentDistance(x, y, 20, 140, 140, 20) <= 12 ||
               InDisc(x, y, 50, 42, 7);
    });
    TSkeletonGraph g = BuildSkeletonGraph(ThinToSkeleton(img), img, [](int, int) {});
    PruneSpurs(g, img);
    MergeJunctions(g);
    int junctions = 0, ends = 0;
    for (int n = 0; n < int(g.Nodes.size()); ++n) {
        junctions += g.Degree(n) >= 3;
        ends += g.Degree(n) == 1;
    }
    EXPECT_EQ(junctions, 1);
    EXPECT_EQ(ends, 4);
    EXPECT_EQ(JoinChains(g).size(), 4u);
}

TEST(SkeletonGraph, KnotAtAFlatEndGoesAndTheEndIsFree)
{
    // A slanted stroke with butt ends: thinning ties a small knot of pixels at each end, a loop
    // round no hole, which made the ends junctions that were never carried to the true end.
    const TMonoBitmap img = MakeImage(88, 88, [](double x, double y) {
        const double dx = 64, dy = -28.8, l = std::hypot(dx, dy);
        const double t = ((x - 12) * dx + (y - 58.4) * dy) / (l * l);
        return t >= 0 && t <= 1 && std::abs((x - 12) * dy - (y - 58.4) * dx) / l <= 4;
    });
    TSkeletonGraph g = BuildSkeletonGraph(ThinToSkeleton(img), img, [](int, int) {});
    int knots = 0;
    for (const TSkeletonBranch& b : g.Branches)
        knots += b.Alive && b.A >= 0 && b.A == b.B;
    EXPECT_GE(knots, 1);
    PruneSpurs(g, img);
    const std::vector<TSkeletonChain> chains = JoinChains(g);
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(g.Degree(chains[0].A), 1);
    EXPECT_EQ(g.Degree(chains[0].B), 1);
}

TEST(Dots, RoundBlobsAreDotsAndOtherShapesAreNot)
{
    struct TCase {
        const char* Name;
        std::function<bool(double, double)> Inside;
        bool Dot;
        TVector2D Centre;
    };
    const std::vector<TCase> cases = {
        {"disc", [](double x, double y) { return InDisc(x, y, 30.3, 29.6, 12); }, true, {30.3, 29.6}},
        {"disc with a ragged edge",
         [](double x, double y) {
             return InDisc(x, y, 30, 30, 12 + 0.8 * std::sin(5 * std::atan2(y - 30, x - 30)));
         },
         true,
         {30, 30}},
        {"disc with a pinhole near its edge",
         [](double x, double y) { return InDisc(x, y, 30, 30, 14) && !(int(x) == 29 && int(y) == 41); },
         true,
         {30, 30}},
        {"speck", [](double x, double y) { return InDisc(x, y, 30, 30, 1.2); }, false, {}},
        {"square",
         [](double x, double y) { return std::abs(x - 30) < 14 && std::abs(y - 30) < 14; },
         false,
         {}},
        {"ring",
         [](double x, double y) { return InDisc(x, y, 30, 30, 14) && !InDisc(x, y, 30, 30, 5); },
         false,
         {}},
        {"short stroke",
         [](double x, double y) { return SegmentDistance(x, y, 15, 30, 45, 30) <= 6; },
         false,
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TMonoBitmap img = MakeImage(60, 60, c.Inside);
        TMonoBitmap done(60, 60);
        TDot dot;
        EXPECT_EQ(FindRoundBlob(img, 30, 30, done, dot), c.Dot);
        if (c.Dot) {
            EXPECT_LE(std::hypot(dot.Centre.X - c.Centre.X, dot.Centre.Y - c.Centre.Y), 0.25);
        }
        // A shape looked at once is not looked at again.
        EXPECT_FALSE(FindRoundBlob(img, 30, 30, done, dot));
    }
}

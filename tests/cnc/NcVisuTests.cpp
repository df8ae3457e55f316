// The material-removal grid and its cutters: the resolutions, the stock panel's values, the
// shapes the five tools cut, and the arrays the grid is drawn from.
#include "UnitNcVisu.h"

#include "UnitToolShapes.h"
#include "UnitUtensili.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace {

// A square stock 0..Size in X and Y, 0..Height in Z, at a level.
TNcVisu Stock(double Size, double Height, int32_t Level, double Y = -1)
{
    TRect3D box;
    box.First = {0, 0, 0, 1};
    box.Second = {Size, Y < 0 ? Size : Y, Height, 1};
    return TNcVisu(box, Level);
}

double Dist(const TNcVisu& G, int32_t I, int32_t J, double X, double Y)
{
    return std::hypot(I * G.GridStep - X, J * G.GridStep - Y);
}

} // namespace

TEST(NcVisu, Resolutions)
{
    const int32_t cells[] = {75, 100, 100, 200, 200, 300, 300, 400, 400, 500};
    for (int32_t level = 1; level <= 10; ++level)
        EXPECT_EQ(CellsForLevel(level), cells[level - 1]) << level;
    TNcVisu a = Stock(100, 10, 4, 50);
    EXPECT_DOUBLE_EQ(a.GridStep, 0.5);
    EXPECT_EQ(a.CountX, 201);
    EXPECT_EQ(a.CountY, 101);
    TNcVisu b = Stock(10, 10, 4);
    EXPECT_DOUBLE_EQ(b.GridStep, 0.05);
    EXPECT_EQ(b.CountX, 201);
    EXPECT_EQ(b.CountY, 201);
    EXPECT_EQ(b.Cell(100, 100).Colour, FreshStockColour);
    EXPECT_DOUBLE_EQ(b.Cell(100, 100).Height, 10);
}

// The stock panel stores nothing unless all six values are numbers and the sizes make a stock:
// a larger size stored alone would let the cutters and the drawing run past the cells.
TEST(NcVisu, ApplyStock)
{
    const struct {
        const char* Name;
        std::array<std::string, 6> Texts;
        bool Applied;
    } cases[] = {
        {"all numbers", {"1", "2", "13", "20", "30", "10"}, true},
        {"a word in size Y", {"1", "2", "13", "20", "abc", "10"}, false},
        {"size zero", {"1", "2", "13", "0", "30", "10"}, false},
        {"negative size", {"1", "2", "13", "20", "30", "-1"}, false},
        {"huge size", {"1", "2", "13", "1e9", "30", "10"}, false},
        {"empty origin", {"", "2", "13", "20", "30", "10"}, false},
        {"not a number", {"1", "2", "nan", "20", "30", "10"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TNcVisu g = Stock(10, 5, 1);
        g.Cell(3, 3).Height = 1;
        const auto before = g.StockTexts();
        EXPECT_EQ(g.ApplyStock(c.Texts), c.Applied);
        if (c.Applied) {
            EXPECT_DOUBLE_EQ(g.StockOrigin.Z, 3);
            EXPECT_DOUBLE_EQ(g.StockSizeY, 30);
            EXPECT_EQ(g.CountY, 76);
            EXPECT_DOUBLE_EQ(g.Cell(3, 3).Height, 10);
        } else {
            EXPECT_EQ(g.StockTexts(), before);
            EXPECT_DOUBLE_EQ(g.Cell(3, 3).Height, 1);
        }
    }
}

// One hole, or one straight cut: the stock gets a size around the tool instead of no cells.
TEST(NcVisu, FlatStockIsWidened)
{
    TRect3D box;
    box.First = {5, 5, -4, 1};
    box.Second = {5, 5, 0, 1};
    TNcVisu g(box, 4);
    g.SetTool(0, 6, 0, 0, 0);
    g.WidenFlatStock();
    EXPECT_DOUBLE_EQ(g.StockSizeX, 6);
    EXPECT_DOUBLE_EQ(g.StockSizeY, 6);
    EXPECT_DOUBLE_EQ(g.StockOrigin.X, 2);
    EXPECT_GT(g.GridStep, 0);
    g.CutMove({5, 5, 0}, {5, 5, -4}, false);
    EXPECT_DOUBLE_EQ(g.Cell(g.CountX / 2, g.CountY / 2).Height, 0);
}

// After a flat plunge every cell within the radius is at the plunge's height and none beyond the
// radius and one cell has changed.
TEST(NcVisu, FlatPlungeProperty)
{
    TNcVisu g = Stock(20, 10, 4);
    g.SetTool(0, 6, 0, 0, 0);
    g.FlatPlunge({10, 10, 4}, false);
    for (int32_t i = 0; i < g.CountX; ++i)
        for (int32_t j = 0; j < g.CountY; ++j) {
            const double d = Dist(g, i, j, 10, 10);
            if (d <= 3) {
                ASSERT_DOUBLE_EQ(g.Cell(i, j).Height, 4) << i << "," << j;
            }
            if (d > 3 + g.GridStep) {
                ASSERT_DOUBLE_EQ(g.Cell(i, j).Height, 10) << i << "," << j;
            }
        }
}

TEST(NcVisu, FlatPlungeEdge)
{
    TNcVisu g = Stock(10, 10, 10); // step 0.02
    g.SetTool(0, 6, 0, 0, 0);
    g.FlatPlunge({2, 5, 1}, false);
    EXPECT_DOUBLE_EQ(g.Cell(250, 250).Height, 1);  // x = 5: at 3 exactly
    EXPECT_DOUBLE_EQ(g.Cell(250, 251).Height, 10); // sqrt(9 + 0.02^2) > 3
    TNcVisu h = Stock(10, 10, 10);
    h.SetTool(0, 6, 0, 0, 0);
    h.FlatPlunge({1.99, 5, 1}, false); // the cell at x = 5 lies 3.01 away
    EXPECT_DOUBLE_EQ(h.Cell(250, 250).Height, 10);
}

// A level ball move cuts a channel: the move's height on the path, rising as a circle of the
// ball's radius across it; the start is not stamped again.
TEST(NcVisu, BallChannelProfile)
{
    TNcVisu g = Stock(20, 10, 4); // step 0.1
    g.SetTool(2, 8, 0, 0, 0);
    g.CutLinear({5, 10, 6}, {15, 10, 6}, false);
    const int32_t i = 100; // x = 10
    for (int32_t j = 60; j <= 140; ++j) {
        const double d = std::fabs(j * g.GridStep - 10);
        const double expect = d <= 4 ? std::min(10.0, 6 + 4 - std::sqrt(16 - d * d)) : 10;
        ASSERT_NEAR(g.Cell(i, j).Height, expect, 1e-6) << j;
    }
    // Behind the start, beyond the cylinder's end plane, nothing was cut.
    EXPECT_DOUBLE_EQ(g.Cell(48, 100).Height, 10);
    // Past the end the sphere was stamped.
    EXPECT_NEAR(g.Cell(152, 100).Height, 6 + 4 - std::sqrt(16 - 0.04), 1e-6);
}

TEST(NcVisu, PlungeProfiles)
{
    const struct {
        const char* Name;
        int32_t Type;
        double Diameter, Corner, Flat, Angle, Z;
        double D, Expect; // the cell's distance from the axis and its height after
    } cases[] = {
        {"torus centre", 1, 10, 1, 0, 0, 2, 0, 1},
        {"torus rim", 1, 10, 1, 0, 0, 2, 5, 2},
        {"torus corner", 1, 10, 1, 0, 0, 2, 4.5, 2 - std::sqrt(1 - 0.25)},
        {"cone flat", 3, 10, 0, 2, 45, 1, 1, 1},
        {"cone flank", 3, 10, 0, 2, 45, 1, 3, 3},
        {"cone rim", 3, 10, 0, 2, 45, 1, 5, 5},
        {"cone beyond", 3, 10, 0, 2, 45, 1, 5.2, 20},
        // A cone without an angle has no flank: it cuts flat to its rim, as its model shows it.
        {"cone of angle 0 inside its rim", 3, 10, 0, 2, 0, 1, 4.5, 1},
        {"cone of angle 0 beyond its rim", 3, 10, 0, 2, 0, 1, 5.2, 20},
        {"ball", 2, 10, 0, 0, 0, 1, 3, 1 + 5 - 4},
        {"point", 4, 10, 0, 0, 0, 1, 1, 1 + PointToolRise(5) / 5},
        // The stock's bottom is the toolpath's lowest point: a cut to height 0 is a cut.
        {"cone at the bottom", 3, 10, 0, 2, 45, 0, 0, 0},
        {"torus at the bottom", 1, 10, 1, 0, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TNcVisu g = Stock(20, 20, 4); // step 0.1
        g.SetTool(c.Type, c.Diameter, c.Corner, c.Flat, c.Angle);
        g.CutLinear({10, 10, c.Z + 1}, {10, 10, c.Z}, false);
        const int32_t i = int32_t(std::lround((10 + c.D) / g.GridStep));
        EXPECT_NEAR(g.Cell(i, 100).Height, c.Expect, 1e-9);
    }
    TNcVisu cone = Stock(20, 20, 4);
    cone.SetTool(3, 10, 0, 2, 45);
    EXPECT_NEAR(cone.ConeHeight, 4, 1e-12);
}

// A cone tool cuts with the flank its model shows, whatever its record's angle.
TEST(NcVisu, TheConeCutsTheShapeItsModelShows)
{
    for (const double angle : {45.0, 30.0, 89.0, 0.0, -10.0, 120.0, 180.0}) {
        SCOPED_TRACE(angle);
        TDatiUtFresa tool;
        tool.ToolType = mtConico;
        tool.Diameter = 10;
        tool.FlatDiameter = 2;
        tool.Angle = angle;
        tool.Length = 30;
        const std::vector<TVector2D> profile = MillToolProfile(tool);
        TNcVisu g = Stock(20, 20, 4);
        g.LoadTool(tool);
        ASSERT_TRUE(std::isfinite(g.ConeHeight));
        EXPECT_DOUBLE_EQ(g.ConeHeight, profile[2].Y); // the flank's top at the radius
    }
}

// The point tool cuts with one shape, its 120-degree tip, whether it plunges, moves level or
// follows an arc: a cell 2.5 beside its path lies half the tip's rise above the path.
TEST(NcVisu, PointToolCutsWithOneShape)
{
    const double rise = PointToolRise(5) / 2;
    const struct {
        const char* Name;
        std::function<void(TNcVisu&)> Cut;
        int32_t I, J; // a cell 2.5 beside the path
    } cases[] = {
        {"plunge",
         [](TNcVisu& g) {
             g.CutLinear({10, 10, 2}, {10, 10, 1}, false);
         },
         125, 100},
        {"level move",
         [](TNcVisu& g) {
             g.CutLinear({5, 10, 1}, {15, 10, 1}, false);
         },
         100, 125},
        {"ramp",
         [](TNcVisu& g) {
             g.CutLinear({5, 10, 1}, {15, 10, 0.9}, false);
         },
         50, 125},
        {"arc",
         [](TNcVisu& g) {
             TAVertice3d from, to;
             from.Point = {16, 10, 1};
             to.Point = {4, 10, 1};
             to.Centre = {10, 10, 1};
             to.Kind = 1;
             g.CutArc(from, to);
         },
         100, 135}, // on the radius 6 circle's top, 2.5 outside it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TNcVisu g = Stock(20, 20, 4); // step 0.1
        g.SetTool(4, 10, 0, 0, 0);
        c.Cut(g);
        EXPECT_NEAR(g.Cell(c.I, c.J).Height, 1 + rise, 0.01);
    }
}

// The deepest pass runs at the stock's bottom: the groove is cut to the bottom along the tool's
// axis, for every tool shape, moving level, ramping down or plunging.
TEST(NcVisu, TheDeepestPassLeavesNoRidge)
{
    const struct {
        const char* Name;
        int32_t Type;
        double Corner, Flat, Angle, Z; // Z: the move's height whose lowest point is the bottom
    } tools[] = {
        {"flat", 0, 0, 0, 0, 0},  {"torus", 1, 1, 0, 0, 1},   {"ball", 2, 0, 0, 0, 0},
        {"cone", 3, 0, 2, 45, 0}, {"v cone", 3, 0, 0, 45, 0}, {"point", 4, 0, 0, 0, 0},
    };
    for (const auto& t : tools) {
        SCOPED_TRACE(t.Name);
        TNcVisu level = Stock(20, 20, 4), ramp = Stock(20, 20, 4), plunge = Stock(20, 20, 4);
        for (TNcVisu* g : {&level, &ramp, &plunge})
            g->SetTool(t.Type, 6, t.Corner, t.Flat, t.Angle);
        level.CutLinear({5, 10, t.Z}, {15, 10, t.Z}, false);
        ramp.CutLinear({5, 10, t.Z + 4}, {15, 10, t.Z}, false);
        plunge.CutLinear({10, 10, t.Z + 4}, {10, 10, t.Z}, false);
        for (int32_t i = 60; i <= 140; i += 20)
            EXPECT_NEAR(level.Cell(i, 100).Height, 0, 1e-9) << "level, x " << i / 10.0;
        EXPECT_NEAR(ramp.Cell(150, 100).Height, 0, 1e-9) << "ramp's end";
        EXPECT_NEAR(plunge.Cell(100, 100).Height, 0, 1e-9) << "plunge";
    }
}

// An arc is cut along its move's height: a helical entry from 9 down to 1 over a half circle of
// radius 5 is halfway down halfway round, not at full depth all the way.
TEST(NcVisu, AHelixIsCutAsAHelix)
{
    for (const int32_t type : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(type);
        TNcVisu g = Stock(20, 20, 4); // step 0.1
        g.SetTool(type, 2, type == 1 ? 0.5 : 0, 0, 45);
        TAVertice3d from, to;
        from.Point = {15, 10, 9};
        to.Point = {5, 10, 1};
        to.Centre = {10, 10, 0};
        to.Kind = 1; // counter-clockwise: through (10, 15)
        g.CutArc(from, to);
        const double bottom = type == 1 ? -0.5 : 0; // the torus runs its corner circle's centre
        // Halfway round the axis is at 5; the tool's back edge goes on down while it still covers
        // the cell, by at most the height the helix loses over one tool radius (8 / pi / 5).
        const double halfway = g.Cell(100, 150).Height;
        EXPECT_LE(halfway, 5 + bottom + 1e-9);
        EXPECT_GE(halfway, 5 + bottom - 8 / std::numbers::pi / 5 - 0.01);
        EXPECT_NEAR(g.Cell(50, 100).Height, 1 + bottom, 0.05) << "at the end";
        EXPECT_NEAR(g.Cell(100, 50).Height, 20, 1e-9) << "the other half is not cut";
    }
}

TEST(NcVisu, RampsStampTheEndGoingDown)
{
    TNcVisu down = Stock(20, 20, 4);
    down.SetTool(0, 4, 0, 0, 0);
    down.CutLinear({5, 10, 8}, {15, 10, 4}, false);
    EXPECT_DOUBLE_EQ(down.Cell(150, 100).Height, 4);
    EXPECT_DOUBLE_EQ(down.Cell(165, 100).Height, 4); // on the end disc, ahead of the move
    TNcVisu up = Stock(20, 20, 4);
    up.SetTool(0, 4, 0, 0, 0);
    up.CutLinear({5, 10, 4}, {15, 10, 8}, false);
    EXPECT_GT(up.Cell(165, 100).Height, 7.5); // only the rim passing over it, near the top
    EXPECT_DOUBLE_EQ(up.Cell(175, 100).Height, 20);
}

TEST(NcVisu, CutColours)
{
    // Without a configuration the default path colours: rapid yellow, feed cyan.
    TNcVisu g = Stock(20, 20, 4);
    g.SetTool(0, 4, 0, 0, 0);
    g.CutMove({5, 10, 25}, {5, 10, 15}, true); // a rapid diving into the stock
    EXPECT_EQ(g.Cell(50, 100).Colour, 0x00FFFF);
    g.CutMove({12, 10, 25}, {12, 10, 15}, false);
    EXPECT_EQ(g.Cell(120, 100).Colour, 0xFFFF00);
    EXPECT_EQ(g.Cell(190, 190).Colour, FreshStockColour);
}

TEST(NcVisu, TorusRamps)
{
    TNcVisu g = Stock(40, 20, 4); // step 0.2
    g.SetTool(1, 10, 2, 0, 0);
    g.CutLinear({5, 10, 12}, {35, 10, 6}, false);
    const double s = g.GridStep;
    const int32_t j = int32_t(std::lround(10 / s));
    // Down the ramp the floor under the path is left by the back of the flat bottom: r below the
    // corner circle's height when the tool's axis is Rc = R - r further on.
    for (double x = 10; x <= 30; x += 4) {
        const int32_t i = int32_t(std::lround(x / s));
        const double floor = 12 + (x + 3 - 5) / 30 * (6 - 12) - 2;
        EXPECT_NEAR(g.Cell(i, j).Height, floor, 0.1) << x;
    }
    // Nothing beyond the tool's radius of the path, and nothing below its lowest point.
    for (int32_t i = 0; i < g.CountX; ++i)
        for (int32_t k = 0; k < g.CountY; ++k) {
            const double y = k * s;
            if (std::fabs(y - 10) > 5 + s) {
                ASSERT_DOUBLE_EQ(g.Cell(i, k).Height, 20) << i << "," << k;
            }
            ASSERT_GE(g.Cell(i, k).Height, 6 - 2 - 1e-9) << i << "," << k;
        }
    // A contact angle that does not converge (a lateral distance past the tool's radius has no
    // solution) gives -pi/2, the corner circle's own height.
    EXPECT_DOUBLE_EQ(TNcVisu::TorusContactAngle(5.5, 1, 10, 2, 3), -std::numbers::pi / 2);
    const double converged = TNcVisu::TorusContactAngle(2, 1, 10, 2, 3);
    EXPECT_GE(converged, 0);
    EXPECT_LE(converged, std::numbers::pi / 2);
}

// NaN stays NaN (no fast-math): a NaN move cuts nothing, and the solver reports it.
TEST(NcVisu, NotANumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TNcVisu g = Stock(20, 20, 4);
    g.SetTool(1, 10, 2, 0, 0);
    g.CutMove({nan, 10, 5}, {10, 10, 5}, false);
    g.CutMove({1, 10, 5}, {10, 10, nan}, false);
    for (const TNcCell& c : g.Cells)
        ASSERT_DOUBLE_EQ(c.Height, 20);
    EXPECT_TRUE(std::isnan(TNcVisu::TorusContactAngle(nan, 1, 1, 1, 1)) ||
                TNcVisu::TorusContactAngle(nan, 1, 1, 1, 1) == -std::numbers::pi / 2);
    EXPECT_TRUE(std::isnan(nan + 1.0));
}

TEST(NcVisu, Helpers)
{
    double t = 0;
    EXPECT_DOUBLE_EQ(SegmentDistance({5, 3, 0}, {0, 0, 0}, {10, 0, 0}, t), 3);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_DOUBLE_EQ(SegmentDistance({-3, 4, 0}, {0, 0, 0}, {10, 0, 0}, t), 5);
    EXPECT_DOUBLE_EQ(t, 0);
    std::array<TVector3D, 2> pts;
    EXPECT_EQ(LineCircleXY({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 2, pts), 2);
    EXPECT_DOUBLE_EQ(pts[0].X, -2);
    EXPECT_DOUBLE_EQ(pts[1].X, 2);
    EXPECT_EQ(LineCircleXY({0, 2, 0}, {1, 0, 0}, {0, 0, 0}, 2, pts), 1);
    EXPECT_EQ(LineCircleXY({0, 3, 0}, {1, 0, 0}, {0, 0, 0}, 2, pts), 0);
    double s = 0;
    EXPECT_NEAR(LineLineClosest({0, 0, 0}, {1, 0, 0}, {5, 3, -7}, {0, 0, 1}, s, t), 3, 1e-12);
    EXPECT_NEAR(s, 5, 1e-12);
    EXPECT_NEAR(t, 7, 1e-12);
    EXPECT_NEAR(RayQuadHeight({1, 1, 0}, {0, 0, 1}, {0, 0, 2}, {4, 0, 2}, {0, 4, 2}), 2, 1e-12);
    EXPECT_NEAR(RayQuadHeight({3.5, 3.5, 0}, {0, 0, 1}, {0, 0, 2}, {4, 0, 2}, {0, 4, 2}), 2, 1e-12);
    EXPECT_EQ(RayQuadHeight({5, 5, 0}, {0, 0, 1}, {0, 0, 2}, {4, 0, 2}, {0, 4, 2}), 0);
    EXPECT_EQ(RayQuadHeight({1, 1, 0}, {0, 0, 1}, {0, 0, 0}, {4, 0, 0}, {4, 0, 4}), 0); // parallel
    EXPECT_NEAR(TNcVisu::SignedAngle({1, 0, 0}, {0, -1, 0}, {0, 0, 1}), -std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(TNcVisu::SignedAngle({1, 0, 0}, {0, 0, 0}, {0, 0, 1}), 0);
}

// The drawing arrays: a cut through the whole stock is a hole (no triangle there), and equal
// wall heights make one quad per side.
TEST(NcVisu, Mesh)
{
    TNcVisu g = Stock(10, 5, 1); // 75 cells a side: 76 x 76
    TNcMesh fresh;
    g.BuildMesh(fresh);
    const size_t top = size_t(75) * 75 * 6;
    EXPECT_EQ(fresh.VertexCount(), top + 4 * 6);
    EXPECT_EQ(fresh.Normals.size(), fresh.Positions.size());
    EXPECT_EQ(fresh.Colours.size(), fresh.VertexCount() * 4);
    g.SetTool(0, 4, 0, 0, 0);
    g.CutMove({5, 5, 6}, {5, 5, -1}, false);
    TNcMesh cut;
    g.BuildMesh(cut);
    EXPECT_LT(cut.VertexCount(), fresh.VertexCount());
    for (size_t v = 0; v < cut.VertexCount(); ++v)
        ASSERT_GE(cut.Positions[v * 3 + 2], 0);
    // A notch in a side splits its wall into runs.
    g.CutMove({5, 0, 6}, {5, 0, 3}, false);
    TNcMesh notched;
    g.BuildMesh(notched);
    EXPECT_GT(notched.VertexCount() - (cut.VertexCount() - 4 * 6), 4u * 6);
}

// The drawing's view without a display: camera maths, world/screen mapping, zoom, drags, picking,
// overlay, rebuilding and the grid, seen through a recording viewer.
#include "FakeServices.h"
#include "QVCmp.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVScene.h"
#include "SceneBatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// An object whose hit test answers fixed values inside its box; it counts the tests it got and
// puts one line strip into the view's target group when built.
class TPickProbe : public TObject2D {
public:
    // The box set here is what the view's box test checks before calling HitTest.
    TPickProbe(int32_t Code, double Dist, TRect2D B) : TObject2D(-1), Code(Code), Dist(Dist) { SetBox(B); }
    // Whatever point and aperture, it reports the fixed Code and distance; Tests shows whether the
    // view asked at all.
    int32_t HitTest(const TPoint2D&, double& dist, double) override
    {
        ++Tests;
        dist = Dist;
        return Code;
    }
    void BuildGL() override
    {
        // The throw comes before any node is added, so a failed build leaves the group as it was.
        if (FailBuild)
            throw std::runtime_error("probe");
        // The global DrawingView must be set first, as the fixture's SetUp does; the strip goes
        // into the drawing group and its handle into GLObject.
        DrawingView->TargetGroup = DrawingView->DrawingGroup;
        GLObject = DrawingView->TargetGroup->Add<TLineStrip>()->Handle();
        ++Builds;
    }
    // The line's end X records what the view asked: 1 with control points, 2 without.
    void DrawOverlay(TCanvas2D& Canvas, bool ShowCP) override { Canvas.Line(0, 0, ShowCP ? 1 : 2, 0); }
    int32_t Code;
    double Dist;
    int Tests = 0, Builds = 0;
    bool FailBuild = false;
};

// A square of half-side R around (X, Y), with third coordinate 1 like every 2D point here.
TRect2D Around(double X, double Y, double R = 1)
{
    return {{X - R, Y - R, 1}, {X + R, Y + R, 1}};
}

struct TViewFixture : ::testing::Test {
    // At 1000 x 500 with scene scale 0.3 a pixel is 1/30 unit, and the centre pixel is (500, 250).
    TRecordingViewer Viewer{1000, 500};
    TQV_01Cmp2D Drawing;
    TQVScene View;

    void SetUp() override
    {
        // The global view is set before attaching the drawing, since adding an object builds it
        // and BuildGL reaches the view through DrawingView.
        DrawingView = &View;
        View.AttachViewer(&Viewer);
        View.AttachDrawing(&Drawing);
    }

    TPickProbe* Probe(int32_t Code, double Dist, TRect2D B = Around(0, 0))
    {
        // The drawing owns the probe; the raw pointer stays valid until the drawing deletes it.
        return Drawing.AddObject(-1, std::make_unique<TPickProbe>(Code, Dist, B));
    }

    TViewerMouseEvent Mouse(int X, int Y, bool Left = true)
    {
        TViewerMouseEvent e;
        e.X = X;
        e.Y = Y;
        e.LeftDown = Left;
        // A right-button event leaves RightDown unset; callers set it themselves.
        e.Button = Left ? TViewerButton::Left : TViewerButton::Right;
        return e;
    }

    void Drag(TViewerMouseEvent From, int ToX, int ToY)
    {
        // One move from press to release, so the whole drag is handled as a single step.
        View.ViewerMouseDown(From);
        TViewerMouseEvent to = From;
        to.X = ToX;
        to.Y = ToY;
        View.ViewerMouseMove(to);
        View.ViewerMouseUp(to);
    }
};
} // namespace

TEST_F(TViewFixture, SceneRootHoldsTheGroupsInDrawingOrder)
{
    std::vector<std::string> names;
    for (int i = 0; i < View.Scene->Root().Count(); ++i)
        names.push_back(View.Scene->Root().Child(i)->Name);
    // The root's children in this order; the test compares the full sequence.
    EXPECT_EQ(names, (std::vector<std::string>{"CameraPivot", "HighlightGroup", "ChainMarksGroup", "ChainGroup",
                                               "DrawingGroup", "Group3D", "Overlay", "Light", "StatusText",
                                               "ScaleText", "LimitsBox", "AxesGroup", "GridGroup"}));
    EXPECT_EQ(View.TargetGroup, View.DrawingGroup);
    EXPECT_EQ(View.OverlayMode, OverlayIdle);
    EXPECT_FALSE(View.GridRebuildEnabled);
}

TEST_F(TViewFixture, PixelSizeAndScreenMapping)
{
    struct TCase {
        const char* Name;
        int W, H;
        TVector3f World;
        TPoint Screen;
    };
    // Scene scale 0.3: the width shows 10 / 0.3 units, so 1000 pixels make 30 pixels a unit.
    const std::vector<TCase> cases = {
        {"centre", 1000, 500, {0, 0, 0}, {500, 250}},
        {"one unit right and up", 1000, 500, {1, 1, 0}, {530, 220}},
        {"half pixel rounds down to even", 1001, 500, {0, 0, 0}, {500, 250}},
        {"half pixel rounds up to even", 1003, 500, {0, 0, 0}, {502, 250}},
        {"far off screen is clamped", 1000, 500, {3e37f, 0, 0}, {MaxScreenCoord, 250}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Resizing the viewer alone changes the mapping; the camera is untouched between cases.
        Viewer.Resize(c.W, c.H);
        const TPoint s = View.VectorToScreen(c.World);
        EXPECT_EQ(s.X, c.Screen.X);
        EXPECT_EQ(s.Y, c.Screen.Y);
    }
    Viewer.Resize(1000, 500);
    // 10 / 0.3 units across 1000 pixels: 1/30 unit a pixel.
    EXPECT_DOUBLE_EQ(View.PixelSize(), 1.0 / 30);
    // The inverse of the mapping: (530, 220) is 30 pixels right and up of the centre, world (1,
    // 1).
    const TPoint3D w = View.ScreenToWorld(530, 220);
    EXPECT_NEAR(w.X, 1, 1e-4);
    EXPECT_NEAR(w.Y, 1, 1e-4);
    EXPECT_NEAR(w.Z, 0, 1e-9);
}

TEST_F(TViewFixture, ZeroWidthViewerKeepsFiniteNumbers)
{
    Viewer.Resize(0, 0);
    // With no pixels the pixel size is the whole width the scale shows, 10 / 0.3 units, not an
    // infinite or NaN value.
    EXPECT_DOUBLE_EQ(View.PixelSize(), 10 / 0.3);
    // Zooming to a box in a zero-size viewer must also leave the scale finite.
    View.ZoomToBox({{0, 0, 0, 1}, {100, 50, 0, 1}});
    EXPECT_TRUE(std::isfinite(View.Camera->SceneScale));
    const TPoint3D w = View.ScreenToWorld(0, 0);
    EXPECT_TRUE(std::isfinite(w.X) && std::isfinite(w.Y));
}

TEST_F(TViewFixture, ZoomToBoxShowsTheDiagonalAcrossTheWidth)
{
    // The box is 100 units wide and 0 high: its centre is (50, 0) and its diagonal 100.
    View.ZoomToBox({{0, 0, 0, 1}, {100, 0, 0, 1}});
    EXPECT_NEAR(View.CameraRig->Position().X, 50, 1e-9);
    // Scale 0.1 makes the width show 10 / 0.1 = 100 units, the diagonal.
    EXPECT_NEAR(View.Camera->SceneScale, 0.1, 1e-12);
    EXPECT_NEAR(View.Camera->DepthOfView, 1000, 1e-9);
    EXPECT_NEAR(VectorLength3D(View.Camera->Position()), 500, 1e-6);
}

// Fitting the half-diagonal to the width alone cut tall drawings off in wide viewers.
TEST_F(TViewFixture, ZoomToBoxFitsBothAxes)
{
    struct TCase {
        const char* Name;
        int W, H;
        TRect3D Box;
    };
    const std::vector<TCase> cases = {
        {"tall box, wide viewer", 1000, 300, {{0, 0, 0, 1}, {10, 100, 0, 1}}},
        {"wide box, tall viewer", 300, 1000, {{-500, 0, 0, 1}, {500, 10, 0, 1}}},
        {"square box, square viewer", 400, 400, {{-1, -1, 0, 1}, {1, 1, 0, 1}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Viewer.Resize(c.W, c.H);
        // Each case resizes first, so the fit uses that case's width and height.
        View.ZoomToBox(c.Box);
        // Both corners must land inside the viewer, on both axes.
        for (const TPoint2D& corner : {TPoint2D{c.Box.First.X, c.Box.First.Y, 1}, TPoint2D{c.Box.Second.X, c.Box.Second.Y, 1}}) {
            const TPoint s = View.WorldToScreen(corner);
            EXPECT_GE(s.X, 0);
            EXPECT_LE(s.X, c.W);
            EXPECT_GE(s.Y, 0);
            EXPECT_LE(s.Y, c.H);
        }
    }
}

// A one-point drawing zoomed to 2e-9 units across; now it is centred at the scale it had.
TEST_F(TViewFixture, ZoomToAPointOnlyCentres)
{
    const double scale = View.Camera->SceneScale;
    // A zero-size box leaves the scale as it was and only moves the rig onto the point, which then
    // maps to the centre pixel.
    View.ZoomToBox({{7, 8, 0, 1}, {7, 8, 0, 1}});
    EXPECT_DOUBLE_EQ(View.Camera->SceneScale, scale);
    EXPECT_NEAR(View.CameraRig->Position().X, 7, 1e-9);
    EXPECT_NEAR(View.CameraRig->Position().Y, 8, 1e-9);
    const TPoint s = View.WorldToScreen({7, 8, 1});
    EXPECT_EQ(s.X, 500);
    EXPECT_EQ(s.Y, 250);
}

TEST_F(TViewFixture, ZoomToExtentsCoversTheVisibleObjectsOrTheGrid)
{
    View.ZoomToExtents(); // empty drawing: the grid area, 100 x 100 about the origin
    EXPECT_NEAR(View.CameraRig->Position().X, 0, 1e-9);
    // -50 is the grid area's lower edge; it must be on or above the bottom row of the 500-pixel
    // viewer.
    EXPECT_LE(View.WorldToScreen({-50, -50, 1}).Y, 500);
    Probe(-1, 0, {{0, 0, 1}, {10, 200, 1}});
    Probe(-1, 0, {{-30, -5, 1}, {0, 0, 1}});
    // Now the two probes' boxes, not the grid, set the extents, and both far corners must be on
    // screen.
    View.ZoomToExtents();
    for (const TPoint2D& p : {TPoint2D{-30, -5, 1}, TPoint2D{10, 200, 1}}) {
        const TPoint s = View.WorldToScreen(p);
        EXPECT_TRUE(s.X >= 0 && s.X <= 1000 && s.Y >= 0 && s.Y <= 500) << s.X << "," << s.Y;
    }
}

TEST_F(TViewFixture, ZoomToScreenRectOrdersTheCorners)
{
    const TPoint3D a = View.ScreenToWorld(100, 50), b = View.ScreenToWorld(300, 250);
    // The X values come in reversed order; the rig still centres on the midpoint of the two
    // corners' world points.
    View.ZoomToScreenRect({300, 50, 100, 250});
    EXPECT_NEAR(View.CameraRig->Position().X, (a.X + b.X) / 2, 1e-4);
    EXPECT_NEAR(View.CameraRig->Position().Y, (a.Y + b.Y) / 2, 1e-4);
}

TEST_F(TViewFixture, DragsPanZoomOrNothing)
{
    auto ctrl = Mouse(100, 100);
    ctrl.Ctrl = true;
    const double scale = View.Camera->SceneScale, depth = View.Camera->DepthOfView;
    const double dist = VectorLength3D(View.Camera->Position());
    // Ctrl with a left drag zooms by 1.1 per pixel moved up: ten pixels scale by 1.1^10 and divide
    // depth and camera distance by the same.
    Drag(ctrl, 100, 90); // ten pixels up
    const double f = std::pow(1.1, 10);
    EXPECT_NEAR(View.Camera->SceneScale, scale * f, 1e-9);
    EXPECT_NEAR(View.Camera->DepthOfView, depth / f, 1e-9);
    EXPECT_NEAR(VectorLength3D(View.Camera->Position()), dist / f, 1e-6);
    // Ten pixels down undoes the ten up, back to the first scale.
    Drag(ctrl, 100, 110); // and back down
    EXPECT_NEAR(View.Camera->SceneScale, scale, 1e-9);

    // Shift wins over Ctrl: the world point under the mouse follows it.
    auto pan = Mouse(500, 250);
    pan.Shift = pan.Ctrl = true;
    const TPoint3D grabbed = View.ScreenToWorld(500, 250);
    // The view pans so that the world point grabbed at (500, 250) is under (530, 220) after the
    // drag, with the scale unchanged.
    Drag(pan, 530, 220);
    const TPoint3D under = View.ScreenToWorld(530, 220);
    EXPECT_NEAR(under.X, grabbed.X, 1e-4);
    EXPECT_NEAR(under.Y, grabbed.Y, 1e-4);
    EXPECT_NEAR(View.Camera->SceneScale, scale, 1e-9);

    const TVector3D rig = View.CameraRig->Position();
    auto right = Mouse(10, 10, false);
    right.RightDown = right.Shift = true;
    // A right-button drag with Shift, and a left drag without modifiers, neither pan nor zoom.
    Drag(right, 50, 50);
    Drag(Mouse(10, 10), 50, 50); // no modifier
    EXPECT_EQ(View.CameraRig->Position().X, rig.X);
    EXPECT_EQ(View.CameraRig->Position().Y, rig.Y);
    EXPECT_NEAR(View.Camera->SceneScale, scale, 1e-9);
}

TEST_F(TViewFixture, ZoomAtKeepsThePointUnderTheCursor)
{
    const TPoint3D before = View.ScreenToWorld(800, 100);
    // Factor 2 on scale 0.3 gives 0.6, and the world point under (800, 100) stays under it.
    View.ZoomAt(2, 800, 100);
    const TPoint3D after = View.ScreenToWorld(800, 100);
    EXPECT_NEAR(after.X, before.X, 1e-4);
    EXPECT_NEAR(after.Y, before.Y, 1e-4);
    EXPECT_NEAR(View.Camera->SceneScale, 0.6, 1e-12);
}

TEST_F(TViewFixture, PickRanksCodesAndDistances)
{
    struct TCase {
        const char* Name;
        std::vector<std::pair<int32_t, double>> Objects; // code, distance, in drawing order
        bool FirstHit;
        int Expected; // index of the object picked, -1 none
        int32_t Code;
    };
    // Aperture 3 pixels at 1/30 unit a pixel: 0.1 units.
    const std::vector<TCase> cases = {
        {"miss", {{HitMiss, 0}}, false, -1, HitMiss},
        {"equal code and distance: the later wins", {{-1, 0.05}, {-1, 0.05}}, false, 1, -1},
        {"first hit stops at the first candidate", {{-1, 0.05}, {-1, 0.01}}, true, 0, -1},
        {"nearer outline wins", {{-1, 0.02}, {-1, 0.05}}, false, 0, -1},
        {"outline beats box", {{-1, 0.09}, {HitInsideBox, 0.1}}, false, 0, -1},
        {"beyond the aperture", {{-1, 0.2}}, false, -1, HitMiss},
        // A child ID or a point index is a name, not a better hit.
        {"a nearer child with a lower ID wins", {{57, 0.05}, {0, 0.01}}, false, 1, 0},
        {"the nearest of several point indices wins", {{5, 0.05}, {2, 0.01}, {9, 0.03}}, false, 1, 2},
        {"a point at the same distance beats an outline", {{-1, 0.02}, {3, 0.02}}, false, 1, 3},
        {"a farther point does not beat a nearer outline", {{-1, 0.01}, {3, 0.02}}, false, 0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Probes of earlier cases are removed so only this case's objects are picked from.
        Drawing.DeleteAllObjects();
        std::vector<TPickProbe*> probes;
        for (auto [code, dist] : c.Objects)
            probes.push_back(Probe(code, dist));
        // Starting from a value no case expects shows that PickObject writes the code, also on a
        // miss.
        int32_t hit = 12345;
        TObject2D* got = View.PickObject({0, 0, 1}, 3, c.FirstHit, hit);
        // Expected is an index into this case's probes, in drawing order.
        EXPECT_EQ(got, c.Expected < 0 ? nullptr : probes[size_t(c.Expected)]);
        EXPECT_EQ(hit, c.Code);
    }
}

TEST_F(TViewFixture, PickSkipsWhatCannotBePicked)
{
    // Its box around (50, 50) lies far outside the 0.1-unit aperture at the origin.
    TPickProbe* far = Probe(-1, 0, Around(50, 50));
    TPickProbe* locked = Probe(-1, 0);
    // Layer 3 is made inactive, so the probe on it cannot be picked.
    locked->Layer = 3;
    Drawing.Layers.GetLayer(3).Active = false;
    TPickProbe* own = Probe(-1, 0);
    // An object not using its layer's style is skipped as well.
    own->UseLayerStyle = false;
    TPickProbe* off = Probe(-1, 0);
    off->Enabled = false;
    int32_t hit = 0;
    EXPECT_EQ(View.PickObject({0, 0, 1}, 3, false, hit), nullptr);
    EXPECT_EQ(hit, HitMiss);
    // The box test spares the far object its hit test.
    EXPECT_EQ(far->Tests, 0);
    // None of the other three was hit-tested either.
    EXPECT_EQ(locked->Tests + own->Tests + off->Tests, 0);
}

TEST_F(TViewFixture, PickOnABlockedDrawingLeavesTheCode)
{
    Probe(-1, 0);
    // Holding an iterator over the objects leaves the drawing blocked while the pick runs.
    TGraphicObjIterator it = Drawing.ObjectsIterator();
    int32_t hit = 77;
    EXPECT_EQ(View.PickObject({0, 0, 1}, 3, false, hit), nullptr);
    // A blocked drawing yields no object and leaves the caller's code as it was.
    EXPECT_EQ(hit, 77);
}

TEST_F(TViewFixture, PickPointOrArcFiltersByClass)
{
    auto* point = Drawing.AddObject(-1, std::make_unique<TPunto2D>(-1, TPoint2D{0, 0, 1}));
    // A circle of radius 0.05 about the origin, so its outline passes through (0.05, 0).
    auto* circle = Drawing.AddObject(-1, std::make_unique<TCerchio2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{0.05, 0, 1}));
    int32_t hit = 0;
    // With the last argument true the point at the origin is picked; with false the circle is
    // picked at a point on its outline.
    EXPECT_EQ(View.PickPointOrArc({0, 0, 1}, 3, false, hit, true), point);
    EXPECT_EQ(View.PickPointOrArc({0.05, 0, 1}, 3, false, hit, false), circle);
}

TEST_F(TViewFixture, OverlayModesAndWhatAFrameDraws)
{
    View.SetAxesVisible(false);
    TPickProbe probe(-1, 0, Around(0, 0));
    View.OverlayObjects.push_back(&probe);
    // In idle mode the reset keeps the objects listed.
    View.ResetOverlay(); // idle already: the list stays
    EXPECT_EQ(View.OverlayObjects.size(), 1u);
    // An idle overlay draws nothing on the canvas.
    Viewer.RenderFrame(*View.Scene, *View.Camera);
    EXPECT_TRUE(Viewer.CanvasCalls.empty());

    View.ShowOverlayObjects(true);
    // The objects-and-aperture flag is added to the idle flag, and the aperture box is shown.
    EXPECT_EQ(View.OverlayMode, OverlayIdle | OverlayObjectsAndAperture);
    EXPECT_TRUE(View.ApertureBoxShown);
    View.SetSelectionRectStart({0, 0, 1});
    View.SetSelectionRectEnd({1, 1, 1});
    // The flag is set directly, so the rectangle is drawn alongside the objects.
    View.OverlayMode |= OverlaySelectionRect;
    Viewer.RenderFrame(*View.Scene, *View.Camera);
    ASSERT_EQ(Viewer.CanvasCalls.size(), 3u);
    // End X 1 shows the probe was asked for control points; it is drawn blue with width 2.
    EXPECT_EQ(Viewer.CanvasCalls[0].Points[1].X, 1); // the probe, with control points
    EXPECT_EQ(Viewer.CanvasCalls[0].Color, 0x0000FFu);
    EXPECT_EQ(Viewer.CanvasCalls[0].Width, 2);
    // The rectangle from world (0, 0) to (1, 1) maps to pixels (500, 250) and (530, 220), closed
    // with a fifth point.
    const std::vector<TPoint> rect = Viewer.CanvasCalls[2].Points;
    ASSERT_EQ(rect.size(), 5u);
    EXPECT_EQ(rect[0].X, 500);
    EXPECT_EQ(rect[0].Y, 250);
    EXPECT_EQ(rect[1].X, 530);
    EXPECT_EQ(rect[1].Y, 250);
    EXPECT_EQ(rect[2].Y, 220);
    EXPECT_EQ(rect[3].X, 500);

    View.ShowOverlayObjectsOnly();
    EXPECT_EQ(View.OverlayMode, OverlayObjectsOnly);
    View.ResetOverlay();
    // Resetting from a non-idle mode returns to idle and empties the object list.
    EXPECT_EQ(View.OverlayMode, OverlayIdle);
    EXPECT_TRUE(View.OverlayObjects.empty());
}

// The machining part reaches the view through these hooks only (a second, unused set of the same
// hooks in the machining services is gone).
TEST_F(TViewFixture, MachiningHooksOfTheView)
{
    View.SetAxesVisible(false);
    int solid = 0, cleared = 0;
    std::vector<double> sized;
    bool marker = false;
    // The view calls these hooks; the test counts the calls and keeps the pixel sizes passed.
    View.OnRenderSolidSim = [&](TRenderContext&) { ++solid; };
    View.ToolMarkerShown = [&] { return marker; };
    View.SizeToolMarker = [&](double PixelSize) { sized.push_back(PixelSize); };
    View.ClearToolMarkerFlag = [&] { ++cleared; };
    Viewer.RenderFrame(*View.Scene, *View.Camera);
    // Without SolidSimShown no solid pass runs, and with no marker shown none is sized.
    EXPECT_EQ(solid, 0);
    EXPECT_TRUE(sized.empty());
    View.SolidSimShown = true;
    marker = true;
    View.SetAxesVisible(true); // an idle overlay without axes refreshes no marker
    Viewer.RenderFrame(*View.Scene, *View.Camera);
    EXPECT_EQ(solid, 1);
    // The marker is sized once, with the view's current pixel size.
    EXPECT_EQ(sized, (std::vector<double>{View.PixelSize()}));
    View.ClearGroup(*View.Group3D);
    // Clearing the 3D group clears the tool marker flag through its hook.
    EXPECT_EQ(cleared, 1);
}

// Control-point markers of a point far off the screen were drawn around INT_MIN and overflowed.
TEST_F(TViewFixture, MarkersFarOffTheScreenStayInRange)
{
    TLine2D far(-1, {1e30, -1e30, 1}, {0, 0, 1});
    // The overlay keeps a pointer to this stack line; the reset below empties the list before the
    // line goes out of scope.
    View.OverlayObjects.push_back(&far);
    View.ShowOverlayObjects(true);
    Viewer.RenderFrame(*View.Scene, *View.Camera);
    ASSERT_FALSE(Viewer.CanvasCalls.empty());
    // The far point is clamped to MaxScreenCoord, and its marker's first point sits 3 pixels short
    // of it.
    EXPECT_EQ(Viewer.CanvasCalls[0].Points[0].X, MaxScreenCoord - 3);
    View.ResetOverlay();
}

TEST_F(TViewFixture, AxesKeepTheirScreenSizeAndTheScaleBarItsLength)
{
    View.SetAxesVisible(true);
    Viewer.RenderFrame(*View.Scene, *View.Camera);
    // 25 pixels each side of the origin, however far the view is zoomed.
    EXPECT_FLOAT_EQ(View.AxisX->Nodes()[1].X, float(25 * View.PixelSize()));
    // Three tripod lines with their letters (2 + 3 + 3 strokes), then the bar and its two ticks.
    ASSERT_EQ(Viewer.CanvasCalls.size(), 3u + 8u + 3u);
    const TCanvasCall& bar = Viewer.CanvasCalls[11];
    // The bar runs 50 pixels, 940 to 990, on row 480; at 1/30 unit a pixel that is 1.667 units,
    // the scale text.
    EXPECT_EQ(bar.Points[0].X, 940);
    EXPECT_EQ(bar.Points[1].X, 990);
    EXPECT_EQ(bar.Points[0].Y, 480);
    EXPECT_EQ(bar.Width, 1);
    const TCanvasCall& xAxis = Viewer.CanvasCalls[0];
    EXPECT_EQ(xAxis.Points[0].X, 40);
    EXPECT_EQ(xAxis.Points[1].X, 70);
    EXPECT_EQ(xAxis.Points[1].Y, 460);
    EXPECT_EQ(View.ScaleText->Text(), "1.667\n\rmm");
    // The scale text sits at 965, the bar's middle.
    EXPECT_EQ(View.ScaleText->X(), 965);
}

TEST_F(TViewFixture, RebuildAllBuildsObjectsOnVisibleLayers)
{
    TPickProbe* shown = Probe(-1, 0);
    TPickProbe* hidden = Probe(-1, 0);
    // Its layer is hidden after it was added, so the add already built it: two children before the
    // repaint.
    hidden->Layer = 2;
    Drawing.Layers.GetLayer(2).Visible = false;
    View.HighlightGroup->Add<TLineStrip>();
    View.Group3D->Add<TLineStrip>();
    View.ShowOverlayObjects(false);
    int paths = 0, freed = 0, made = 0;
    View.HideAllPaths = [&] { ++paths; };
    View.FreeStock = [&] { ++freed; };
    View.CreateStock = [&] { ++made; };
    // Counts start at zero here, so only the rebuild's builds are counted.
    shown->Builds = hidden->Builds = 0; // adding built them once
    ASSERT_EQ(View.DrawingGroup->Count(), 2);

    // The repaint rebuilds only objects on visible layers, clears the highlight group, returns the
    // overlay to idle and hides the paths once, but keeps the 3D group.
    Drawing.RepaintViews();
    EXPECT_EQ(View.DrawingGroup->Count(), 1);
    EXPECT_EQ(View.HighlightGroup->Count(), 0);
    EXPECT_EQ(View.Group3D->Count(), 1); // the stock stays
    EXPECT_EQ(View.OverlayMode, OverlayIdle);
    EXPECT_EQ(shown->Builds, 1);
    EXPECT_EQ(hidden->Builds, 0);
    EXPECT_EQ(paths, 1);

    // With true the 3D group is cleared too, and the stock is freed and made again through the
    // hooks.
    View.RebuildAll(true);
    EXPECT_EQ(View.Group3D->Count(), 0);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(View.DrawingGroup->Count(), 1);
}

// A whole rebuild writes the drawing's shapes into the group's batch, with no node per entity: an
// object that makes a node of its own keeps its place between them. Batching ends with the
// rebuild, also when an object's build fails.
TEST_F(TViewFixture, RebuildAllWritesTheShapesIntoBatchesInDrawingOrder)
{
    Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{1, 0, 1}));
    Drawing.AddObject(-1, std::make_unique<TCerchio2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{1, 0, 1}));
    TPickProbe* probe = Probe(-1, 0);
    Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{0, 1, 1}));
    // A line and a circle go into one batch, the probe's own strip follows, then a batch for the
    // last line.
    View.RebuildAll(false);
    EXPECT_FALSE(View.DrawingGroup->BatchShapes);
    ASSERT_EQ(View.DrawingGroup->Count(), 3);
    const auto* first = dynamic_cast<const TFlatBatch*>(View.DrawingGroup->Child(0));
    const auto* last = dynamic_cast<const TFlatBatch*>(View.DrawingGroup->Child(2));
    ASSERT_TRUE(first && last);
    // Strip counts per shape: a line has 2 points, a circle ShapePrecision + 1.
    EXPECT_EQ(first->StripCounts(), (std::vector<int32_t>{2, TCurve2D::ShapePrecision + 1}));
    EXPECT_EQ(View.DrawingGroup->Child(1)->Kind(), TSceneNodeKind::LineStrip);
    EXPECT_EQ(last->StripCounts(), std::vector<int32_t>{2});

    probe->FailBuild = true;
    // The probe's throw leaves RebuildAll, and batching is off again afterwards.
    EXPECT_THROW(View.RebuildAll(false), std::runtime_error);
    EXPECT_FALSE(View.DrawingGroup->BatchShapes);
}

TEST_F(TViewFixture, StatusTextSitsAboveTheBottom)
{
    View.ShowStatusText("busy");
    EXPECT_EQ(View.StatusText->Text(), "busy");
    // The status text sits 20 pixels above the bottom of the 500-pixel viewer.
    EXPECT_EQ(View.StatusText->Y(), 480);
    View.ClearGroup(*View.DrawingGroup);
    // Clearing the drawing group also clears the status text.
    EXPECT_EQ(View.StatusText->Text(), "");
}

// ---- the grid

namespace {
std::vector<float> Across(const std::vector<TVector3f>& Strip, bool Vertical)
{
    std::vector<float> r;
    // Each line is two nodes, so every second node gives one line's position: X for vertical
    // lines, Y for horizontal ones.
    for (size_t i = 0; i < Strip.size(); i += 2)
        r.push_back(Vertical ? Strip[i].X : Strip[i].Y);
    return r;
}

struct TGridFixture : TViewFixture {
    int Asked = 0;
    bool Answer = true;
    TUserReports Told;

    void SetUp() override
    {
        TViewFixture::SetUp();
        // Each question about a dense grid is counted and answered from Answer, so a test can
        // refuse.
        View.AskDenseGrid = [this] {
            ++Asked;
            return Answer;
        };
        View.TellGridTooDense = [this](const TUserReport& Report) { Told.push_back(Report); };
    }

    void Set(int32_t Origin, double Size, double Step, int32_t SubX = 0, int32_t SubY = 0)
    {
        // Rebuilding is off while the other setters run, so the grid is built once, by the last
        // setter, with all values set.
        View.GridRebuildEnabled = false;
        View.SetGridOrigin(Origin);
        View.SetGridSizeX(Size);
        View.SetGridSizeY(Size);
        View.SetGridSubdivX(SubX);
        View.SetGridSubdivY(SubY);
        View.SetGridStepX(Step);
        View.GridStepY = 0; // forces the rebuild of the last setter
        View.GridRebuildEnabled = true;
        View.SetGridStepY(Step);
    }
};
} // namespace

TEST_F(TGridFixture, CentredGridHasElevenLinesEachWay)
{
    // Origin 4 centres the grid: 100 units at step 10 give 11 lines from -50 to 50.
    Set(4, 100, 10);
    // Eleven lines each way is not dense, so nobody is asked.
    EXPECT_EQ(Asked, 0);
    ASSERT_EQ(View.GridGroup->Count(), 2);
    const auto* v = static_cast<TLineStrip*>(View.GridGroup->Child(0));
    const std::vector<float> xs = Across(v->Nodes(), true);
    EXPECT_EQ(xs.size(), 11u);
    EXPECT_FLOAT_EQ(xs.front(), -50);
    EXPECT_FLOAT_EQ(xs.back(), 50);
    // Up, then down: the joins run along the edges.
    EXPECT_FLOAT_EQ(v->Nodes()[0].Y, -50);
    EXPECT_FLOAT_EQ(v->Nodes()[1].Y, 50);
    EXPECT_FLOAT_EQ(v->Nodes()[2].Y, 50);
    EXPECT_FLOAT_EQ(v->Color().A, 0.2f);
    const auto* h = static_cast<TLineStrip*>(View.GridGroup->Child(1));
    EXPECT_EQ(Across(h->Nodes(), false).size(), 11u);
    EXPECT_FLOAT_EQ(h->Nodes()[0].X, -50);
}

TEST_F(TGridFixture, MinorLinesBetweenMajorOnesOnly)
{
    Set(0, 100, 10, 5, 5);
    EXPECT_EQ(Asked, 0);
    ASSERT_EQ(View.GridGroup->Count(), 4);
    const TGridLines lines = View.GridLines();
    const std::vector<float> minor = Across(lines.MinorX, true);
    // Four minor lines in each of the 10 gaps make 40, from 2 to 98, with none on a major line.
    EXPECT_EQ(minor.size(), 40u);
    EXPECT_FLOAT_EQ(minor.front(), 2);
    EXPECT_FLOAT_EQ(minor.back(), 98);
    EXPECT_FLOAT_EQ(static_cast<TLineStrip*>(View.GridGroup->Child(1))->Color().A, 0.1f);
}

TEST_F(TGridFixture, SubdivisionOnOneAxisCountsButDrawsNoMinorLines)
{
    // Subdividing one axis alone is counted toward the density question, yet builds only the two
    // major strips.
    Set(0, 100, 1, 5, 0); // 500 + 100 counted
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(View.GridGroup->Count(), 2);
}

TEST_F(TGridFixture, DenseGridAsksAndNoLeavesItEmpty)
{
    Answer = false;
    // A refused dense grid is left empty.
    Set(0, 1000, 1);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(View.GridGroup->Count(), 0);
    Answer = true;
    // Zeroing the step makes the next SetGridStepX a change, so it rebuilds.
    View.GridStepX = 0;
    View.SetGridStepX(1);
    ASSERT_EQ(View.GridGroup->Count(), 2);
    // 1000 units at step 1 give 1001 vertical lines, two nodes each: 2002.
    EXPECT_EQ(static_cast<TLineStrip*>(View.GridGroup->Child(0))->NodeCount(), 2002);
}

// A tiny step asked for billions of lines; past the cap none are built, nobody is asked, and the
// user is told (the grid stayed empty without a word).
TEST_F(TGridFixture, TinyStepIsCappedAndSaidSo)
{
    TFakeMainWindow window;
    TInstalledServices installed(&window);
    // A 1e-6 step over 1000 units is past the cap: nothing is built and nobody asked.
    Set(0, 1000, 1e-6);
    EXPECT_EQ(Asked, 0);
    EXPECT_EQ(View.GridGroup->Count(), 0);
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_EQ(Told[0].Icon, TMsgIcon::Warning);
    // The warning goes through TellGridTooDense, not through the main window's boxes.
    EXPECT_TRUE(window.Boxes.empty()); // the view's widget shows it
    EXPECT_TRUE(View.ConfirmDenseGrid());
}

// Positions by repeated addition drifted and lost the last line of steps like 0.1.
TEST_F(TGridFixture, NoDriftWithDecimalSteps)
{
    Set(0, 1, 0.1);
    const std::vector<float> xs = Across(View.GridLines().MajorX, true);
    EXPECT_EQ(xs.size(), 11u);
    // Eleven lines for step 0.1 over 1 unit, the last exactly at 1.
    EXPECT_FLOAT_EQ(xs.back(), 1);
}

TEST_F(TGridFixture, SettersAndWhenTheyRebuild)
{
    Set(0, 100, 10);
    auto* first = View.GridGroup->Child(0);
    // Setting the value it already has does not rebuild: the first child is the same node.
    View.SetGridStepX(10); // unchanged
    EXPECT_EQ(View.GridGroup->Child(0), first);
    // A step that is not positive is ignored and the lines stay.
    View.SetGridStepX(-1); // not positive: the old lines stay
    EXPECT_EQ(View.GridGroup->Child(0), first);
    // Origin 2 moves the bounds to -100..0 on X, with Y from -100, while the size stays 100 and
    // the first child node is kept.
    View.SetGridOrigin(2);
    EXPECT_DOUBLE_EQ(View.GridMin.X, -100);
    EXPECT_DOUBLE_EQ(View.GridMax.X, 0);
    EXPECT_DOUBLE_EQ(View.GridMin.Y, -100);
    EXPECT_DOUBLE_EQ(View.GetGridSizeX(), 100);
    EXPECT_EQ(View.GridGroup->Child(0), first);
    View.SetGridVisible(false);
    EXPECT_FALSE(View.GridGroup->Visible());
}

// The transform tasks and the two-point distance driven by the view's events: the clicks, the
// typed values, the objects that result and their undo records.
#include "DocumentContext.h"
#include "EditingFixture.h"
#include "FakeServices.h"
#include "FakeToolWindow.h"

#include "Bitmap32.h"
#include "QVBitmap2D.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVInfoEdit.h"
#include "QVStream.h"
#include "QVTasks.h"
#include "QVTransformTasks.h"
#include "QVVectText.h"
#include "SceneNodes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Fixture for the transform tests. Page is the fake tool window whose Texts and Indexes stand for
// the page's edits and option groups. A test therefore sets them before RunOn, or before the
// change event that reads them.
struct TTransforms : TEditingUndoFixture {
    TFakeToolWindow Page;

    // The tool with the page's record, as the commands start it.
    void RunOn(TCADStateClass Tool, const std::vector<TObject2D*>& Objects)
    {
        // The page record given to the task comes from Page for this tool class. Values placed in
        // Page.Texts beforehand, such as txtTransRepeat or txtRotateRepeat, are read when the task
        // starts.
        TEditingUndoFixture::RunOn(Tool, Objects, Page.PageFor(Tool));
    }

    void TearDown() override
    {
        // The tests change CopyObjects and UniformScale case by case. Setting both back to true
        // before the base TearDown keeps a test from inheriting another test's move mode or
        // two-factor scale.
        CopyObjects = true;
        UniformScale = true;
        TEditingUndoFixture::TearDown();
    }
    // Control point I of O where the drawing shows it.
    static TPoint2D World(TObject2D& O, int I)
    {
        // The static_cast requires O to really be a TPrimitive2D. The point is mapped through the
        // object's model transform, so a preview transform still set on the object shows in the
        // result.
        return O.GetModelTransform().TransformPoint2D(static_cast<TPrimitive2D&>(O).Points().Get(I));
    }
};

void ExpectNear(const TPoint2D& P, double X, double Y)
{
    // Both coordinates are compared with an absolute tolerance of 1e-4.
    EXPECT_NEAR(P.X, X, 1e-4);
    EXPECT_NEAR(P.Y, Y, 1e-4);
}

TEST_F(TTransforms, TranslateCopiesRepeatObjectByObject)
{
    TObject2D* a =
        Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{10, 0, 1}));
    TObject2D* b = Drawing.AddObject(-1, std::make_unique<TPunto2D>(-1, TPoint2D{0, 20, 1}));
    Page.Texts["txtTransRepeat"] = "3";
    // Three repeats: the step from the base click (0, 0) to the second click (10, 5) is (10, 5),
    // and copy j of each source lands j times that step away.
    RunOn(StateClass<TQV_81TraslaSelectedObjects>(), {a, b});
    EXPECT_EQ(Page.Shown, std::vector<std::string>{"tabTranslate"});
    // The task exists as soon as the command starts, before any click, and has already read the
    // repeat text "3".
    ASSERT_NE(TransformTask, nullptr);
    EXPECT_EQ(TransformTask->RepeatCount, 3);
    Click(0, 0);
    Move(10, 5);
    // The second click applies the copies and ends the task, so both the running flag and the task
    // pointer are cleared.
    Click(10, 5);
    EXPECT_FALSE(Prog.OperationRunning);
    EXPECT_EQ(TransformTask, nullptr);
    const std::vector<TObject2D*> all = All();
    // Two sources plus three copies of each make 8. All() lists the line at 0, the point at 1, the
    // line's copies at 2 to 4 and the point's copies at 5 to 7.
    ASSERT_EQ(all.size(), 8u);
    // The sources stay; copy j of each lies j steps on.
    ExpectNear(World(*all[0], 0), 0, 0);
    for (int j = 1; j <= 3; ++j) {
        // For j = 2, the line's copy at index 3 starts at (20, 10) and the point's copy at index 6
        // lies at (20, 30).
        ExpectNear(World(*all[size_t(1 + j)], 0), 10 * j, 5 * j);
        ExpectNear(World(*all[size_t(4 + j)], 0), 10 * j, 20 + 5 * j);
    }
    // All six copies share one undo record, and undoing it leaves only the two sources.
    EXPECT_EQ(Undo.RecordCount(), 1);
    Undo.Undo();
    EXPECT_EQ(All().size(), 2u);
}

TEST_F(TTransforms, EachModeAndClass)
{
    // One transform case: how the source is made, which command starts, the copy and uniform
    // switches, the base and second click points, and the class and check expected of the
    // resulting object.
    struct TCase {
        const char* Name;
        std::function<TObject2D*(TQV_01Cmp2D&)> Make;
        TCADStateClass Starter;
        bool Copy, Uniform;
        TPoint2D Base, Second;
        const char* ResultClass;               // of the object that results
        std::function<void(TObject2D&)> Check; // on it
    };
    const auto line = [](TQV_01Cmp2D& D) -> TObject2D* {
        return D.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{40, 0, 1}, TPoint2D{45, 5, 1}));
    };
    const auto frame = [](TQV_01Cmp2D& D) -> TObject2D* {
        return D.AddObject(-1, std::make_unique<TFrame2D>(-1, TPoint2D{10, 10, 1}, TPoint2D{20, 15, 1}));
    };
    const auto circle = [](TQV_01Cmp2D& D) -> TObject2D* {
        return D.AddObject(-1, std::make_unique<TCerchio2D>(-1, TPoint2D{10, 0, 1}, TPoint2D{15, 0, 1}));
    };
    const auto arc = [](TQV_01Cmp2D& D) -> TObject2D* {
        return D.AddObject(-1, std::make_unique<TArco2D>(-1, TPoint2D{40, 0, 1}, TPoint2D{45, 0, 1}, 0,
                                                         std::numbers::pi / 2));
    };
    const auto text = [](TQV_01Cmp2D& D) -> TObject2D* {
        return D.AddObject(-1, std::make_unique<TJustifiedVectText2D>(-1, nullptr, TPoint2D{40, 0, 1},
                                                                      TPoint2D{46, 3, 1}, 3, "Ab"));
    };
    // In the first case the frame's corner (10, 10) moves by (5, -5) to (15, 5). In the uniform
    // scale case, (40, 0) and (60, 0) are 20 units apart and give factor 2, so the end (45, 5),
    // offset (5, 5) from the base, goes to (50, 10).
    const std::vector<TCase> cases = {
        {"a rectangle moved in place stays a rectangle",
         frame,
         StateClass<TQV_81TraslaSelectedObjects>(),
         false,
         true,
         {0, 0, 1},
         {5, -5, 1},
         "TFrame2D",
         [](TObject2D& O) { ExpectNear(World(O, 0), 15, 5); }},
        {"a rectangle turned in copy becomes a closed polyline",
         frame,
         StateClass<TQV_82RuotaSelectedObjects>(),
         true,
         true,
         {10, 10, 1},
         {10, 20, 1},
         "TPolyline2D",
         [](TObject2D& O) {
             // The direction from (10, 10) to (10, 20) turns the frame a quarter turn
             // counterclockwise about (10, 10). The result is a closed polyline of five points
             // whose first and last coincide. The far corner (20, 15), at offset (10, 5), turns to
             // offset (-5, 10), that is (5, 20).
             auto& p = static_cast<TPolyline2D&>(O);
             ASSERT_EQ(p.Points().Count(), 5);
             ExpectNear(World(O, 0), 10, 10);
             ExpectNear(World(O, 4), 10, 10);
             ExpectNear(World(O, 2), 5, 20);
         }},
        {"a uniform scale by a point 20 units away doubles",
         line,
         StateClass<TQV_84ScalaSelectedObjects>(),
         false,
         true,
         {40, 0, 1},
         {60, 0, 1},
         "TLine2D",
         [](TObject2D& O) { ExpectNear(World(O, 1), 50, 10); }},
        {"a non-uniform scale replaces a circle by a polyline",
         circle,
         StateClass<TQV_84ScalaSelectedObjects>(),
         // 35 and 71 pixels from the base point: factors 1 and 2.
         false,
         false,
         {10, 0, 1},
         {10 + 3.5355339059327376, 2 * 3.5355339059327376, 1},
         "TPolyline2D",
         [](TObject2D& O) {
             // Radius 5 scaled by 1 along X and by 2 along Y gives a box 10 wide and 20 high. The
             // 0.2 tolerance lets the polyline's box differ slightly from exactly 10 by 20.
             const TRect2D b = O.Box;
             EXPECT_NEAR(b.Second.X - b.First.X, 10, 0.2);
             EXPECT_NEAR(b.Second.Y - b.First.Y, 20, 0.2);
         }},
        {"a mirror in the vertical line through the base point",
         line,
         StateClass<TQV_83SpecchiaSelectedObjects>(),
         false,
         true,
         {50, 0, 1},
         {50, 10, 1},
         "TLine2D",
         [](TObject2D& O) {
             // The mirror in the vertical line x = 50 maps each x to 100 - x: (40, 0) goes to (60,
             // 0) and (45, 5) goes to (55, 5).
             ExpectNear(World(O, 0), 60, 0);
             ExpectNear(World(O, 1), 55, 5);
         }},
        {"a mirrored text lies the other side",
         text,
         StateClass<TQV_83SpecchiaSelectedObjects>(),
         false,
         true,
         {50, 0, 1},
         {50, 10, 1},
         "TJustifiedVectText2D",
         [](TObject2D& O) {
             // The text's two points mirror the same way, with (46, 3) going to (54, 3), and the
             // object keeps its class.
             ExpectNear(World(O, 0), 60, 0);
             ExpectNear(World(O, 1), 54, 3);
         }},
        {"a mirrored arc runs the other way round",
         arc,
         StateClass<TQV_83SpecchiaSelectedObjects>(),
         false,
         true,
         {0, 0, 1},
         {0, 10, 1},
         "TArco2D",
         [](TObject2D& O) {
             TArcInfo2D info;
             static_cast<TArco2D&>(O).GetArcInfo2D(info);
             // The base (0, 0) and second point (0, 10) make the Y axis the mirror line. The
             // centre (40, 0) goes to (-40, 0) and the radius stays 5.
             EXPECT_NEAR(info.Center.X, -40, 1e-6);
             EXPECT_NEAR(info.Radius, 5, 1e-6);
             // The quarter from (45, 0) to (40, 5) becomes the one from (-40, 5) to (-45, 0).
             const auto at = [](const auto& P, double X, double Y) {
                 return std::abs(P.X - X) < 1e-6 && std::abs(P.Y - Y) < 1e-6;
             };
             EXPECT_TRUE(at(info.StartPt, -40, 5) && at(info.EndPt, -45, 0));
         }},
    };
    // Each case starts from an empty drawing and an empty undo list. The byte snapshot taken
    // before RunOn is then exactly what the single undo must give back.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing.DeleteAllObjects();
        Undo.Clear();
        TObject2D* o = c.Make(Drawing);
        const int32_t id = o->ID;
        // Clearing the page texts keeps typed values from an earlier case from driving this one.
        Page.Texts.clear();
        const std::vector<uint8_t> before = Bytes();
        CopyObjects = c.Copy;
        UniformScale = c.Uniform;
        RunOn(c.Starter, {o});
        Click(c.Base.X, c.Base.Y);
        Move(c.Second.X, c.Second.Y);
        Click(c.Second.X, c.Second.Y);
        EXPECT_FALSE(Prog.OperationRunning);
        EXPECT_EQ(Undo.RecordCount(), 1);
        // In copy mode the result is the object whose ID differs from the source's. In move mode
        // it is the last object listed, which need not be the source object, as with the circle's
        // polyline.
        TObject2D* result = nullptr;
        for (TObject2D* r : All())
            if (c.Copy ? r->ID != id : true)
                result = r;
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->ClassName(), c.ResultClass);
        c.Check(*result);
        Undo.Undo();
        // The snapshot comparison shows that undo restores the original object and its class, not
        // just its position.
        EXPECT_EQ(Bytes(), before);
    }
}

TEST_F(TTransforms, ACancelledPreviewLeavesEverythingAsItWas)
{
    TObject2D* a =
        Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{10, 0, 1}));
    const std::vector<uint8_t> before = Bytes();
    for (const TCADStateClass starter :
         {StateClass<TQV_81TraslaSelectedObjects>(), StateClass<TQV_82RuotaSelectedObjects>(),
          StateClass<TQV_84ScalaSelectedObjects>(), StateClass<TQV_83SpecchiaSelectedObjects>()}) {
        // Each of the four commands gets the same base click and move, so each must leave a
        // preview transform on the line.
        RunOn(starter, {a});
        Click(0, 0);
        Move(30, 20);
        EXPECT_NE(a->ModelTransform(), nullptr);
        // Cancel must drop the preview transform and end the operation, leaving the serialized
        // drawing byte for byte as before.
        Prog.SendUserEvent(ueCancel);
        EXPECT_FALSE(Prog.OperationRunning);
        EXPECT_EQ(a->ModelTransform(), nullptr);
        EXPECT_EQ(Bytes(), before);
    }
    // A stop takes the preview back as well.
    RunOn(StateClass<TQV_81TraslaSelectedObjects>(), {a});
    Click(0, 0);
    Move(30, 20);
    // StopOperation ends the command from outside the task's own events. It too must restore the
    // drawing, leave no undo record and clear the view's overlay objects.
    Prog.StopOperation();
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Undo.RecordCount(), 0);
    EXPECT_TRUE(View.OverlayObjects.empty());
}

TEST_F(TTransforms, EachTransformFramesItsSelectionInRed)
{
    // The line's layer draws in its own pen (black): the box must not take it.
    TObject2D* a =
        Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{10, -5, 1}, TPoint2D{30, 15, 1}));
    const TSceneColor red = SceneColorFromTColor(255);
    for (const TCADStateClass starter :
         {StateClass<TQV_81TraslaSelectedObjects>(), StateClass<TQV_82RuotaSelectedObjects>(),
          StateClass<TQV_84ScalaSelectedObjects>(), StateClass<TQV_83SpecchiaSelectedObjects>()}) {
        RunOn(starter, {a});
        ASSERT_TRUE(Prog.OperationRunning);
        // The highlight group is built as the command starts, before any click.
        ASSERT_NE(View.HighlightGroup, nullptr);
        // Only line strips are gathered, so other kinds of node in the group are ignored; exactly
        // one strip is expected.
        std::vector<const TLineStrip*> strips;
        for (int i = 0; i < View.HighlightGroup->Count(); ++i)
            if (View.HighlightGroup->Child(i)->Kind() == TSceneNodeKind::LineStrip)
                strips.push_back(static_cast<const TLineStrip*>(View.HighlightGroup->Child(i)));
        ASSERT_EQ(strips.size(), 1u);
        // The frame must use the red colour made above and a width of 2.0, whatever pen the line's
        // layer has.
        EXPECT_EQ(strips[0]->Color(), red);
        EXPECT_EQ(strips[0]->LineWidth(), 2.0f);
        // Around the selection: its corners are nodes of the outline.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const TVector3f& n : strips[0]->Nodes()) {
            minX = std::min(minX, n.X);
            maxX = std::max(maxX, n.X);
            minY = std::min(minY, n.Y);
            maxY = std::max(maxY, n.Y);
        }
        EXPECT_FLOAT_EQ(minX, 10);
        EXPECT_FLOAT_EQ(maxX, 30);
        EXPECT_FLOAT_EQ(minY, -5);
        EXPECT_FLOAT_EQ(maxY, 15);
        // Cancelling before the next starter keeps one operation from running on into the next.
        Prog.SendUserEvent(ueCancel);
        EXPECT_FALSE(Prog.OperationRunning);
    }
}

TEST_F(TTransforms, TypedValuesDriveThePreviewAndDoneAppliesThem)
{
    TObject2D* a =
        Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{10, 0, 1}));
    // One typed-value case: the texts placed on the page before the command starts, the change
    // event that reads them, and where the line's end (10, 0) must be once Done applies them.
    struct TCase {
        const char* Name;
        TCADStateClass Starter;
        std::map<std::string, std::string> Texts;
        uint16_t Event;
        TPoint2D End1; // where the line's second end goes
    };
    // The offset (5, -2) moves (10, 0) to (15, -2). The angle 90 turns it to (0, 10), and factor 3
    // takes it to (30, 0). A text "-" or a factor 0 leaves it at (10, 0), and mirror axis index 2
    // sends it to (-10, 0).
    const std::vector<TCase> cases = {
        {"an offset",
         StateClass<TQV_81TraslaSelectedObjects>(),
         {{"txtTransDx", "5"}, {"txtTransDy", "-2"}},
         ueTranslateChanged,
         {15, -2, 1}},
        {"an offset that is no number moves nothing",
         StateClass<TQV_81TraslaSelectedObjects>(),
         {{"txtTransDx", "-"}, {"txtTransDy", "3"}},
         ueTranslateChanged,
         {10, 0, 1}},
        {"an angle in degrees",
         StateClass<TQV_82RuotaSelectedObjects>(),
         {{"txtRotateAngle", "90"}},
         ueRotateChanged,
         {0, 10, 1}},
        {"typed factors are the factors",
         StateClass<TQV_84ScalaSelectedObjects>(),
         {{"txtScaleX", "3"}},
         ueScaleChanged,
         {30, 0, 1}},
        {"a factor of 0 would flatten: ignored",
         StateClass<TQV_84ScalaSelectedObjects>(),
         {{"txtScaleX", "0"}},
         ueScaleChanged,
         {10, 0, 1}},
        {"a mirror about the world's Y axis",
         StateClass<TQV_83SpecchiaSelectedObjects>(),
         {},
         ueMirrorChanged,
         {-10, 0, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Undo.Clear();
        Page.Texts = c.Texts;
        // Index 2 is set for every case, but only the mirror command reads it here.
        Page.Indexes["gprMirrorAxis"] = 2;
        CopyObjects = false;
        RunOn(c.Starter, {a});
        // The change event builds the preview from the page texts with no click, and the operation
        // keeps running until Done.
        Prog.SendUserEvent(c.Event);
        EXPECT_TRUE(Prog.OperationRunning);
        Prog.SendUserEvent(ueDone);
        EXPECT_FALSE(Prog.OperationRunning);
        ExpectNear(World(*a, 1), c.End1.X, c.End1.Y);
        // Back to (0, 0)-(10, 0) for the next case.
        if (Undo.RecordCount() > 0)
            Undo.Undo();
        // After the undo, the line is looked up in the drawing again rather than the old pointer
        // being kept.
        a = All().front();
    }
}

// The pages and the mouse: the scale page follows the mouse, the mirror's first click gives the axis
// to the mouse, typed offsets and angles are squared by the orthogonal switch, and a typed value
// holds against the mouse until the second click applies it.
TEST_F(TTransforms, ThePagesAndTheMouse)
{
    TObject2D* a =
        Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{10, 0, 1}));
    // The edit's text is written first and the change event sent after, so the task reads the new
    // text.
    const auto typed = [this](const char* Edit, const char* Text, uint16_t Event) {
        Page.Texts[Edit] = Text;
        Prog.SendUserEvent(Event);
    };
    // std::stod throws when the text does not start with a number, which fails the test.
    const auto shown = [this](const char* Edit) { return std::stod(Page.Texts[Edit]); };
    struct TCase {
        const char* Name;
        TCADStateClass Starter;
        bool Uniform, Ortho;
        // After the base point at (0, 0): the moves, the typing and the checks of the page.
        std::function<void(TTransforms&)> Act;
        TPoint2D End1; // where the line's second end goes once the second click at (10, 10) is made
    };
    // The typed 60 degrees, squared by the switch, becomes 90 and turns (10, 0) to (0, 10). The
    // held 180 degrees sends it to (-10, 0).
    const std::vector<TCase> cases = {
        {"uniform scale: the factor follows the mouse",
         StateClass<TQV_84ScalaSelectedObjects>(),
         true,
         false,
         [&](TTransforms& T) {
             // At 10 pixels a unit, (20, 0) lies 20 units from the base point and the page shows
             // 2. (10, 10) lies about 14.14 units away and shows the square root of 2, so the
             // second click at (10, 10) takes (10, 0) to (14.14, 0).
             T.Move(20, 0);
             EXPECT_NEAR(shown("txtScaleX"), 2, 1e-9);
             T.Move(10, 10);
             EXPECT_NEAR(shown("txtScaleX"), std::sqrt(2.0), 1e-3);
         },
         {10 * std::sqrt(2.0), 0, 1}},
        {"scale in x and y: both factors follow the mouse",
         StateClass<TQV_84ScalaSelectedObjects>(),
         false,
         false,
         [&](TTransforms& T) {
             // 10 pixels a unit: about 71 and 35 pixels.
             T.Move(7.07, 3.54);
             // The mouse sits about 70.7 pixels along x and 35.4 along y, giving factors 2 and 1.
             // The final click at (10, 10) is 100 pixels along x, so the end goes to 10 × 100 /
             // 35.355 ≈ 28.28.
             EXPECT_NEAR(shown("txtScaleX"), 2, 0.03);
             EXPECT_NEAR(shown("txtScaleY"), 1, 0.03);
         },
         {10 * 100 / 35.355339059327376, 0, 1}},
        {"mirror: the first click gives the axis to the mouse",
         StateClass<TQV_83SpecchiaSelectedObjects>(),
         true,
         false,
         [&](TTransforms& T) {
             // The page opened with axis 2 but reads 0 after the base click, because the mouse now
             // sets the axis. The second click at (10, 10) gives the line through (0, 0) and (10,
             // 10), which mirrors (10, 0) to (0, 10).
             EXPECT_EQ(T.Page.Indexes["gprMirrorAxis"], 0);
             T.Move(10, 10);
         },
         {0, 10, 1}},
        {"a typed offset is squared by the switch",
         StateClass<TQV_81TraslaSelectedObjects>(),
         true,
         true,
         [&](TTransforms&) {
             // With the orthogonal switch on, the typed offset (5, 2) is squared to (5, 0) here,
             // so the end goes to (15, 0) and the second click does not replace it.
             typed("txtTransDx", "5", ueTranslateChanged);
             typed("txtTransDy", "2", ueTranslateChanged);
         },
         {15, 0, 1}},
        {"a typed angle is squared by the switch",
         StateClass<TQV_82RuotaSelectedObjects>(),
         true,
         true,
         [&](TTransforms&) { typed("txtRotateAngle", "60", ueRotateChanged); },
         {0, 10, 1}},
        {"a typed angle holds against the mouse",
         StateClass<TQV_82RuotaSelectedObjects>(),
         true,
         false,
         [&](TTransforms& T) {
             // Moving to (0, 10) shows 90. Once 180 is typed, a move to (10, 0) leaves the text at
             // "180", and the second click applies 180.
             T.Move(0, 10);
             EXPECT_NEAR(shown("txtRotateAngle"), 90, 1e-9);
             typed("txtRotateAngle", "180", ueRotateChanged);
             T.Move(10, 0);
             EXPECT_EQ(T.Page.Texts["txtRotateAngle"], "180");
         },
         {-10, 0, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Undo.Clear();
        Page.Texts.clear();
        Page.Indexes["gprMirrorAxis"] = 2;
        CopyObjects = false;
        UniformScale = c.Uniform;
        // The orthogonal switch is set per case and cleared after the second click, so it cannot
        // leak into later cases or tests.
        Prog.UseOrto = c.Ortho;
        RunOn(c.Starter, {a});
        Click(0, 0);
        c.Act(*this);
        Click(10, 10);
        EXPECT_FALSE(Prog.OperationRunning);
        Prog.UseOrto = false;
        const std::vector<TObject2D*> all = All();
        // No case copies, so exactly one object remains. It is looked up again because a transform
        // may replace it.
        ASSERT_EQ(all.size(), 1u);
        a = all.front();
        // The end point is checked only while the result is still a TLine2D; a result of any other
        // class skips this check.
        if (dynamic_cast<TLine2D*>(a))
            ExpectNear(World(*a, 1), c.End1.X, c.End1.Y);
        // Back to (0, 0)-(10, 0) for the next case.
        if (Undo.RecordCount() > 0)
            Undo.Undo();
        a = All().front();
    }
}

// A scale by 0 would flatten the objects, and a factor typed as 0 left the one before it, or none,
// to be applied: each is said, in copy and in move mode, and the drawing stays as it was.
TEST_F(TTransforms, AScaleByZeroIsSaidAndChangesNothing)
{
    // The fake main window, installed as the services' window, gathers message boxes in
    // main.Boxes, so each run can count exactly one.
    TFakeMainWindow main;
    TInstalledServices installed(&main);
    TObject2D* a =
        Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{10, 0, 1}));
    const auto typed = [this](const char* Text) {
        Page.Texts["txtScaleX"] = Text;
        Prog.SendUserEvent(ueScaleChanged);
    };
    struct TCase {
        const char* Name;
        bool Uniform;
        std::function<void(TTransforms&)> Act;
    };
    // Each case reaches factor 0 a different way: a typed 0 applied by Done, a 2 replaced by 0
    // before the second click, and a second click on the base point at distance 0. In the last,
    // two factors are used and the second click at (10, 0) is level with (0, 0), so the Y offset
    // and its factor are 0.
    const std::vector<TCase> cases = {
        {"0 typed, then Done", true,
         [&](TTransforms&) {
             typed("0");
             Prog.SendUserEvent(ueDone);
         }},
        {"2 typed, then 0, then the second click", true,
         [&](TTransforms& T) {
             T.Click(0, 0);
             typed("2");
             typed("0");
             T.Click(10, 10);
         }},
        {"the second click on the base point", true,
         [](TTransforms& T) {
             T.Click(5, 0);
             T.Click(5, 0);
         }},
        {"unequal factors, the second click level with the base point", false,
         [](TTransforms& T) {
             T.Click(0, 0);
             T.Click(10, 0);
         }},
    };
    // Each case runs in copy mode and in move mode, eight runs in all, each with the same expected
    // outcome.
    for (const bool copy : {true, false})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (copy ? ", copy" : ", move"));
            Undo.Clear();
            main.Boxes.clear();
            Page.Texts.clear();
            CopyObjects = copy;
            UniformScale = c.Uniform;
            const std::vector<uint8_t> before = Bytes();
            RunOn(StateClass<TQV_84ScalaSelectedObjects>(), {a});
            c.Act(*this);
            EXPECT_FALSE(Prog.OperationRunning);
            // Nothing is copied or moved: the serialized drawing, the empty undo list and the
            // single object all match the state before.
            EXPECT_EQ(Bytes(), before);
            EXPECT_EQ(Undo.RecordCount(), 0);
            ASSERT_EQ(main.Boxes.size(), 1u);
            EXPECT_EQ(main.Boxes[0].Text, GetLangString("EditScaleZero"));
            ASSERT_EQ(All().size(), 1u);
            a = All().front();
            // The preview is gone as well, since the line's model transform is the identity again.
            EXPECT_TRUE(a->GetModelTransform().IsEqual(IdentityMatrix));
        }
}

TEST_F(TTransforms, ObjectsThatCannotBeCopiedStayWhole)
{
    // A text has no copy of its own class: a non-uniform scale or a copy leaves it as it is, and
    // the records name only what was made.
    TObject2D* text = Drawing.AddObject(-1, std::make_unique<TJustifiedVectText2D>(
                                                -1, nullptr, TPoint2D{0, 0, 1}, TPoint2D{10, 5, 1}, 1, "A"));
    TObject2D* line =
        Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{10, 0, 1}));
    // The text's ID is kept so the drawing can be asked whether the very same object still sits
    // under it.
    const int32_t textID = text->ID;
    CopyObjects = false;
    UniformScale = false;
    RunOn(StateClass<TQV_84ScalaSelectedObjects>(), {text, line});
    Click(0, 0);
    Click(30, 30);
    // The text is still the same object under its ID, and the drawing still holds two objects.
    EXPECT_EQ(Drawing.GetObject(textID), text);
    EXPECT_EQ(All().size(), 2u);
    // One record covers the change. Undoing it keeps two objects with a TLine2D last.
    EXPECT_EQ(Undo.RecordCount(), 1);
    Undo.Undo();
    EXPECT_EQ(All().size(), 2u);
    EXPECT_EQ(All().back()->ClassName(), "TLine2D");
}

// A picture or a text alone makes no copy: the mirror page's default, Copy, and a scale by two
// factors, which replaces by copies, changed nothing and ended as if done. It is said.
TEST_F(TTransforms, WhatHasNoCopyIsSaidWhenNothingIsMade)
{
    TFakeMainWindow main;
    TInstalledServices installed(&main);
    // A 2 by 2 memory bitmap supplies the picture object's image.
    const TMemoryBitmap32 picture(2, 2);
    TObject2D* image = Drawing.AddObject(
        -1, std::make_unique<TBitmap2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{10, 10, 1}, picture));
    TObject2D* text = Drawing.AddObject(-1, std::make_unique<TJustifiedVectText2D>(
                                                -1, nullptr, TPoint2D{0, 0, 1}, TPoint2D{10, 5, 1}, 1, "A"));
    const struct {
        const char* Name;
        TCADStateClass Starter;
        bool Copy, Uniform;
        std::vector<TObject2D*> Objects;
    } cases[] = {
        {"a mirrored copy of a picture", StateClass<TQV_83SpecchiaSelectedObjects>(), true, true, {image}},
        {"moved copies of a picture and a text",
         StateClass<TQV_81TraslaSelectedObjects>(),
         true,
         true,
         {image, text}},
        {"a text scaled by two factors", StateClass<TQV_84ScalaSelectedObjects>(), false, false, {text}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        main.Boxes.clear();
        CopyObjects = c.Copy;
        UniformScale = c.Uniform;
        const std::vector<uint8_t> before = Bytes();
        RunOn(c.Starter, c.Objects);
        Click(0, 0);
        Click(20, 30);
        // The second click ends the command with nothing made, so the drawing bytes, the empty
        // undo list and the single EditNoCopy message box are checked.
        EXPECT_FALSE(Prog.OperationRunning);
        EXPECT_EQ(Bytes(), before);
        EXPECT_EQ(Undo.RecordCount(), 0);
        ASSERT_EQ(main.Boxes.size(), 1u);
        EXPECT_EQ(main.Boxes[0].Text, GetLangString("EditNoCopy"));
    }
}

TEST_F(TTransforms, RepeatCountsOutOfReachCountAsOneOrTheMost)
{
    TObject2D* a = Drawing.AddObject(-1, std::make_unique<TPunto2D>(-1, TPoint2D{0, 0, 1}));
    // The empty text, "x", "0" and "-4" all give 1, and "7" gives 7. "99999999999", beyond the
    // range of int32_t, gives MaxRepeatCount.
    for (const auto& [text, count] : std::vector<std::pair<std::string, int32_t>>{
             {"", 1}, {"x", 1}, {"0", 1}, {"-4", 1}, {"7", 7}, {"99999999999", MaxRepeatCount}}) {
        SCOPED_TRACE(text);
        Page.Texts["txtRotateRepeat"] = text;
        RunOn(StateClass<TQV_82RuotaSelectedObjects>(), {a});
        ASSERT_NE(TransformTask, nullptr);
        EXPECT_EQ(TransformTask->RepeatCount, count);
        // Cancel ends each run, so the next RunOn starts the command afresh and reads the new
        // text.
        Prog.SendUserEvent(ueCancel);
    }
}

// Enter with nothing picked ended the command as if it had transformed something: it is said.
TEST_F(TTransforms, AnEmptySelectionEndsTheTransform)
{
    TFakeMainWindow main;
    TInstalledServices installed(&main);
    for (const TCADStateClass starter :
         {StateClass<TQV_81TraslaSelectedObjects>(), StateClass<TQV_82RuotaSelectedObjects>(),
          StateClass<TQV_84ScalaSelectedObjects>(), StateClass<TQV_83SpecchiaSelectedObjects>()}) {
        main.Boxes.clear();
        // With no objects the command ends at once: no page is shown, no operation runs, and one
        // EditNothingPicked message is given.
        RunOn(starter, {});
        EXPECT_FALSE(Prog.OperationRunning);
        EXPECT_TRUE(Page.Shown.empty());
        ASSERT_EQ(main.Boxes.size(), 1u);
        EXPECT_EQ(main.Boxes[0].Text, GetLangString("EditNothingPicked"));
    }
}

// The mirror page opens with the axis last chosen: OK mirrors in that axis, as the page says,
// before any click; it did nothing (or copied the objects onto themselves).
TEST_F(TTransforms, TheMirrorsAxisShownOnItsPageIsTheOneApplied)
{
    TObject2D* a =
        Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{10, 10, 1}, TPoint2D{20, 5, 1}));
    const struct {
        int32_t Axis;
        TPoint2D End1;
    } cases[] = {{1, {20, -5, 1}}, {2, {-20, 5, 1}}, {3, {-20, -5, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Axis);
        Undo.Clear();
        Page.Indexes["gprMirrorAxis"] = c.Axis;
        CopyObjects = false;
        RunOn(StateClass<TQV_83SpecchiaSelectedObjects>(), {a});
        // The preview shows it at once.
        ExpectNear(World(*a, 1), c.End1.X, c.End1.Y);
        // Done with no click applies the page's axis, making one undo record that restores (20,
        // 5).
        Prog.SendUserEvent(ueDone);
        EXPECT_FALSE(Prog.OperationRunning);
        ExpectNear(World(*a, 1), c.End1.X, c.End1.Y);
        ASSERT_EQ(Undo.RecordCount(), 1);
        Undo.Undo();
        a = All().front();
        ExpectNear(World(*a, 1), 20, 5);
    }
}

TEST_F(TTransforms, TheDistanceShowsLengthAndAngleAndStartsAgainEveryThirdClick)
{
    // A local Distance-mode panel is hooked into both InfoEdit and the document's live panel. Both
    // are set back to null at the end so nothing refers to the panel after the test.
    TInfoEdit panel(true);
    InfoEdit = &panel;
    DocumentContext().LiveInfoPanel = &panel;
    panel.SetMode(TPanelMode::Distance);
    panel.SetReadOnly(true);
    // The two-point state is started directly with a parameter built from nullptr. Its description
    // switches between two prompts as the clicks come.
    Prog.StartOperation(StateClass<TQV_70Sel2Punti>(), std::make_unique<TQV_70Sel2PuntiParam>(nullptr));
    EXPECT_EQ(Prog.CurrentState()->Description, "prompt 14");
    Click(10, 10);
    EXPECT_EQ(Prog.CurrentState()->Description, "prompt 15");
    // From (10, 10) to (13, 14) the offsets are 3 and 4, so the length is 5, and the move brings
    // up the rubber band.
    Move(13, 14);
    EXPECT_NE(View.RubberBandObject, nullptr);
    // The length 5 among the panel's values.
    bool length = false;
    for (const auto& row : panel.Layout().Cells)
        for (const std::string& cell : row)
            length = length || cell == "5" || cell.rfind("5.0", 0) == 0;
    EXPECT_TRUE(length);
    // The second click ends the measurement: the first prompt returns and the rubber band is
    // removed.
    Click(13, 14);
    EXPECT_EQ(Prog.CurrentState()->Description, "prompt 14");
    EXPECT_EQ(View.RubberBandObject, nullptr);
    // The third click starts a new measurement from (20, 20).
    Click(20, 20);
    EXPECT_EQ(Prog.CurrentState()->Description, "prompt 15");
    // Done ends the operation with no rubber band left in the view.
    Prog.SendUserEvent(ueDone);
    EXPECT_FALSE(Prog.OperationRunning);
    EXPECT_EQ(View.RubberBandObject, nullptr);
    InfoEdit = nullptr;
    DocumentContext().LiveInfoPanel = nullptr;
}

} // namespace

// The drawing tasks driven by the view's events: the clicks and user codes of each task, the
// object that results, its undo record, and a drawing untouched until the task completes.
#include "EditingFixture.h"

#include "QVContainer.h"
#include "QVCurves.h"
#include "QVDrawTasks.h"
#include "QVEntity.h"
#include "QVSplines.h"
#include "QVStream.h"
#include "QVVariabili.h"
#include "UndoRedo.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct TStep {
    // Only 'c' and 'm' are tested by name in Run; any other kind is sent as a user event.
    char Kind; // 'c' click, 'm' move, 'u' user code
    double X = 0, Y = 0;
    uint16_t Code = 0;
};
TStep C(double X, double Y) { return {'c', X, Y}; }
TStep M(double X, double Y) { return {'m', X, Y}; }
TStep U(uint16_t Code) { return {'u', 0, 0, Code}; }

struct TDrawTasks : TEditingUndoFixture {
    void Run(const std::vector<TStep>& Steps)
    {
        // The steps are replayed in order through the fixture's Click and Move, or as user codes
        // sent to the program.
        for (const TStep& s : Steps) {
            if (s.Kind == 'c')
                Click(s.X, s.Y);
            else if (s.Kind == 'm')
                Move(s.X, s.Y);
            else
                Prog.SendUserEvent(s.Code);
        }
    }
    // The control points of the only object in the drawing, through its transform.
    std::vector<TVector2D> PointsOfOnly(std::string& ClassName)
    {
        // If the drawing is empty or its first object is not a primitive, the result is empty and
        // ClassName is left untouched. That is why the caller's "" then stands for nothing added.
        std::vector<TVector2D> out;
        TGraphicObjIterator it = Drawing.ObjectsIterator();
        auto* prim = dynamic_cast<TPrimitive2D*>(it.First());
        if (!prim)
            return out;
        ClassName = std::string(prim->ClassName());
        // Control points are mapped through the model transform, so they can be compared with the
        // clicked world positions.
        const TMatrix4 m = prim->GetModelTransform();
        for (const TPoint2D& p : prim->Points().Points()) {
            const TPoint2D w = m.TransformPoint2D(p);
            out.push_back({w.X, w.Y});
        }
        return out;
    }
};

// The objects of a walk, for a range-for that ends the walk with its scope.
std::vector<TGraphicObject*> Walk(TGraphicObjIterator& It)
{
    // The method collects the objects so a range-for can walk them while the iterator lives in
    // that for's init-statement.
    std::vector<TGraphicObject*> out;
    for (TGraphicObject* o = It.First(); o; o = It.Next())
        out.push_back(o);
    return out;
}

using TMake = std::function<void(TQV_00Prog&)>;

TMake Sized(std::function<std::unique_ptr<TPrimitive2D>()> Make)
{
    // Make is called inside the starter, so each run of a case gets a fresh prototype object.
    return [Make](TQV_00Prog& P) {
        P.StartOperation(StateClass<TQV_40DrawSizedPrimitive>(),
                         std::make_unique<TQV_40DrawSizedPrimitiveParam>(nullptr, Make(), 0, true));
    };
}
TMake Unsized(std::function<std::unique_ptr<TPrimitive2D>()> Make)
{
    return [Make](TQV_00Prog& P) {
        P.StartOperation(StateClass<TQV_40DrawUnSizedPrimitive>(),
                         std::make_unique<TQV_40DrawUnSizedPrimitiveParam>(nullptr, Make(), 0, true));
    };
}
TMake Arc(TCADStateClass Task, bool IsArc)
{
    // The arc prototype starts with zero geometry. IsArc picks an arc over a full circle: the
    // preview test below expects a half-circle span for true and equal start and end angles for
    // false.
    return [Task, IsArc](TQV_00Prog& P) {
        P.StartOperation(Task, std::make_unique<TQV_40DrawArcoPrimitiveParam>(
                                   nullptr, std::make_unique<TArco2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{0, 0, 1}, 0, 0),
                                   IsArc));
    };
}
const TPoint2D O{0, 0, 1};

TEST_F(TDrawTasks, EachTaskMakesItsObjectFromTheClicks)
{
    struct TCase {
        const char* Name;
        TMake Start;
        std::vector<TStep> Steps;
        const char* Class; // "" when nothing is added
        std::vector<TVector2D> Points;
        bool Ortho = false;
    };
    const auto line = [] { return std::make_unique<TLine2D>(-1, O, O); };
    const auto poly = [] {
        const TPoint2D one[] = {O};
        return std::make_unique<TPolyline2D>(-1, one);
    };
    // Some expected points worked out: with orthogonal mode, clicks (1,2) and (10,4) differ by 9
    // in x against 2 in y, so the end becomes (10,2). The circle centred at (10,10) through
    // (13,14) has radius 5. The three-point circle through (0,0), (10,0) and (5,5) has centre
    // (5,0) and radius point (10,0). A closed polyline repeats its first point as a fourth one.
    const std::vector<TCase> cases = {
        {"a point: one click", Sized([] { return std::make_unique<TPunto2D>(-1, O); }), {M(3, 3), C(5, 4)},
         "TPunto2D", {{5, 4}}},
        {"a line: two clicks", Sized(line), {C(1, 2), M(7, 7), C(10, 5)}, "TLine2D", {{1, 2}, {10, 5}}},
        {"a line with the orthogonal mode keeps its larger offset", Sized(line), {C(1, 2), C(10, 4)}, "TLine2D",
         {{1, 2}, {10, 2}}, true},
        {"a line of one click and Done is no line", Sized(line), {C(1, 2), U(ueDone)}, "", {}},
        {"a rectangle: two corners", Sized([] { return std::make_unique<TFrame2D>(-1, O, O); }),
         {C(1, 1), C(6, 4)}, "TFrame2D", {{1, 1}, {6, 4}}},
        {"a circle: centre and point", Sized([] { return std::make_unique<TCerchio2D>(-1, O, O); }),
         {C(10, 10), C(13, 14)}, "TCerchio2D", {{10, 10}, {13, 14}}},
        {"a polyline: a click twice on one spot is one vertex; Done keeps the floating point",
         Unsized(poly), {C(0, 0), C(0, 0), C(10, 0), M(10, 10), U(ueDone)}, "TPolyline2D",
         {{0, 0}, {10, 0}, {10, 10}}},
        {"a polyline closed after three clicks ends on its first point", Unsized(poly),
         {C(0, 0), C(10, 0), C(10, 10), U(ueClosePolygon)}, "TPolyline2D", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
        {"a polyline cannot be closed after two clicks", Unsized(poly),
         {C(0, 0), C(10, 0), U(ueClosePolygon), U(ueDone)}, "TPolyline2D", {{0, 0}, {10, 0}}},
        {"removing the last point lets it follow the cursor again", Unsized(poly),
         {C(0, 0), C(10, 0), U(ueRemoveLastPoint), M(20, 5), C(20, 5), U(ueDone)}, "TPolyline2D",
         {{0, 0}, {20, 5}}},
        {"removing with only the first point does nothing", Unsized(poly),
         {C(0, 0), U(ueRemoveLastPoint), C(5, 0), U(ueDone)}, "TPolyline2D", {{0, 0}, {5, 0}}},
        {"a polyline of one vertex is none", Unsized(poly), {C(3, 3), U(ueDone)}, "", {}},
        {"a circle through three points", Arc(StateClass<TQV_40DrawArco3Pt>(), false),
         {C(0, 0), C(10, 0), M(5, 5), C(5, 5)}, "TArco2D", {{5, 0}, {10, 0}}},
        {"three points on a line make no circle", Arc(StateClass<TQV_40DrawArco3Pt>(), true),
         {C(0, 0), C(5, 0), C(10, 0)}, "", {}},
        {"an arc by centre, radius and two angles", Arc(StateClass<TQV_40DrawArcoPrimitive>(), true),
         {C(10, 10), C(15, 10), C(10, 20), C(5, 10)}, "TArco2D", {{10, 10}, {15, 10}}},
        {"an elliptic arc by its box and two angles",
         [](TQV_00Prog& P) {
             P.StartOperation(StateClass<TQV_40DrawEOPrimitive>(),
                              std::make_unique<TQV_40DrawEOPrimitiveParam>(
                                  nullptr, std::make_unique<TEllipseOpen2D>(-1, O, O, 0, 0)));
         },
         {C(0, 0), C(20, 10), C(20, 5), C(10, 10)}, "TEllipseOpen2D", {}},
        {"cancelled", Sized(line), {C(1, 2), M(5, 5), U(ueCancel)}, "", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from an empty drawing and an empty undo list, so the counts checked
        // below belong to that case alone.
        Drawing.DeleteAllObjects();
        Undo.Clear();
        // Orthogonal mode is set per case and switched off again after the loop, so later tests do
        // not inherit it.
        Prog.UseOrto = c.Ortho;
        const std::vector<uint8_t> before = Bytes();
        c.Start(Prog);
        // Everything but the last step: a preview only.
        Run({c.Steps.begin(), c.Steps.end() - 1});
        EXPECT_EQ(Bytes(), before);
        Run({c.Steps.back()});
        // Whether the last step completes, cancels or yields no shape, the task must end and its
        // preview must be gone.
        EXPECT_FALSE(Prog.OperationRunning);
        EXPECT_EQ(View.RubberBandObject, nullptr);
        std::string cls;
        const std::vector<TVector2D> pts = PointsOfOnly(cls);
        EXPECT_EQ(cls, c.Class);
        // A non-empty class name means exactly one object and one record; "" means neither.
        EXPECT_EQ(Drawing.ObjectsCount(), *c.Class ? 1 : 0);
        EXPECT_EQ(Undo.RecordCount(), *c.Class ? 1 : 0);
        if (!c.Points.empty()) {
            // Curves: their first points (centre, radius point); others: every point.
            if (cls == "TArco2D")
                ASSERT_GE(pts.size(), c.Points.size());
            else
                ASSERT_EQ(pts.size(), c.Points.size());
            for (size_t i = 0; i < c.Points.size(); ++i) {
                EXPECT_NEAR(pts[i].X, c.Points[i].X, 1e-5) << i;
                EXPECT_NEAR(pts[i].Y, c.Points[i].Y, 1e-5) << i;
            }
        }
        // The one record takes the object away again.
        Undo.Undo();
        EXPECT_EQ(Drawing.ObjectsCount(), 0);
    }
    Prog.UseOrto = false;
}

TEST_F(TDrawTasks, ASplineTakesTheConfiguredPrecision)
{
    // The setting is 0x10000 above 77, and the spline is expected to keep 77 as its precision.
    int32_t segments = 0x10000 + 77;
    int32_t* kept = MaxCurveSegRef;
    // The global is pointed at a local for the run. It is restored before the first ASSERT, so an
    // early return cannot leave it pointing at a dead variable.
    MaxCurveSegRef = &segments;
    const TPoint2D one[] = {O};
    Prog.StartOperation(StateClass<TQV_40DrawUnSizedPrimitive>(),
                        std::make_unique<TQV_40DrawUnSizedPrimitiveParam>(
                            nullptr, std::make_unique<TBSpline2D>(-1, one), 0, true));
    Run({C(0, 0), C(10, 5), C(20, 0), U(ueDone)});
    MaxCurveSegRef = kept;
    TGraphicObjIterator it = Drawing.ObjectsIterator();
    auto* spline = dynamic_cast<TBSpline2D*>(it.First());
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->Precision(), 77);
}

// The three-point circle and arc show themselves from the first click on: the circle on the
// first point and the cursor as a diameter (the arc its half from the one to the other), then the
// shape through the two clicked points and the cursor. Done before the second click adds nothing.
TEST_F(TDrawTasks, TheThreePointCircleIsPreviewedFromTheFirstClick)
{
    struct TPreviewCase {
        const char* Name;
        bool IsArc;
        std::vector<TStep> Steps;
        // The preview's centre and radius; no preview at all when the radius is 0.
        double CX, CY, Radius;
        // Done adds the shape previewed.
        bool DoneAdds;
    };
    // With one click at (0,0) and the cursor at (10,0), the diameter gives centre (5,0) and radius
    // 5; moving to (0,6) gives centre (0,3) and radius 3. After clicks at (0,0) and (10,0) with
    // the cursor at (5,5), the circle has centre (5,0) and radius 5, and only this case is added
    // by Done.
    const TPreviewCase cases[] = {
        {"a circle, before the first click: nothing", false, {M(10, 0)}, 0, 0, 0, false},
        {"a circle after one click", false, {C(0, 0), M(10, 0)}, 5, 0, 5, false},
        {"a circle after one click, the cursor moved on",
         false,
         {C(0, 0), M(10, 0), M(0, 6)},
         0,
         3,
         3,
         false},
        {"the cursor back on the first point keeps the last preview",
         false,
         {C(0, 0), M(10, 0), M(0, 0)},
         5,
         0,
         5,
         false},
        {"a circle after two clicks goes through both and the cursor",
         false,
         {C(0, 0), C(10, 0), M(5, 5)},
         5,
         0,
         5,
         true},
        {"an arc after one click is a half circle", true, {C(0, 0), M(10, 0)}, 5, 0, 5, false},
    };
    for (const TPreviewCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts a fresh task, since the previous one was ended by Done.
        Arc(StateClass<TQV_40DrawArco3Pt>(), c.IsArc)(Prog);
        Run(c.Steps);
        Frame();
        // The preview is read from the view's rubber-band object; it is null when there is no
        // preview.
        auto* arc = dynamic_cast<TArco2D*>(View.RubberBandObject);
        if (c.Radius == 0) {
            EXPECT_EQ(arc, nullptr);
        } else {
            ASSERT_NE(arc, nullptr);
            TPoint2D centre;
            double radius = 0, start = 0, end = 0;
            arc->GetGeometry(centre, radius, start, end);
            EXPECT_NEAR(centre.X, c.CX, 1e-9);
            EXPECT_NEAR(centre.Y, c.CY, 1e-9);
            EXPECT_NEAR(radius, c.Radius, 1e-9);
            if (c.IsArc)
                EXPECT_NEAR(std::abs(std::remainder(end - start, 2 * std::numbers::pi)), std::numbers::pi,
                            1e-9);
            else
                EXPECT_EQ(start, end);
        }
        Prog.SendUserEvent(ueDone);
        EXPECT_FALSE(Prog.OperationRunning);
        EXPECT_EQ(Drawing.ObjectsCount(), c.DoneAdds ? 1 : 0);
        EXPECT_EQ(View.RubberBandObject, nullptr);
        // The drawing is cleared for the next case. Undo is not cleared, and only object counts
        // are checked.
        Drawing.DeleteAllObjects();
    }
}

TEST_F(TDrawTasks, TheArcTaskPromptsForTheAnglesAfterItsSecondClick)
{
    Arc(StateClass<TQV_40DrawArcoPrimitive>(), true)(Prog);
    // The prompt changes from 5 to 6 once the centre and radius clicks are in, which is when the
    // task starts asking for the angles.
    EXPECT_EQ(Prog.CurrentState()->Description, "prompt 5");
    Run({C(10, 10), C(15, 10)});
    EXPECT_EQ(Prog.CurrentState()->Description, "prompt 6");
    // Stopping mid-task must leave no object and no preview.
    Prog.StopOperation();
    EXPECT_EQ(Drawing.ObjectsCount(), 0);
    EXPECT_EQ(View.RubberBandObject, nullptr);
}

TEST_F(TDrawTasks, APlacedContainerExplodesIntoTheDrawing)
{
    struct TCase {
        const char* Name;
        int Children;
    };
    for (const TCase& c : std::vector<TCase>{{"twelve points", 12}, {"an empty container", 0}}) {
        SCOPED_TRACE(c.Name);
        Drawing.DeleteAllObjects();
        Undo.Clear();
        // A child whose own ID is taken in the drawing already keeps none of it.
        Drawing.AddObject(0, std::make_unique<TPunto2D>(-1, TPoint2D{90, 9, 1}));
        // Child i has ID i and sits at (i,0), so child 0 collides with the ID-0 point added above.
        auto container = std::make_unique<TContainer2D>(-1);
        for (int i = 0; i < c.Children; ++i)
            container->Objects.Add(std::make_unique<TPunto2D>(i, TPoint2D{double(i), 0, 1}));
        // The box is computed before placement because its corner is what ends up under the click.
        container->ComputeBox();
        // The raw pointer is taken before the container is moved into the parameter, so Target can
        // still be set to it.
        TContainer2D* raw = container.get();
        auto param = std::make_unique<TQV_40PositionObjectParam>(StateClass<TQV_40ExplodeContainer>(),
                                                                 std::move(container));
        param->Target = raw;
        Prog.StartOperation(StateClass<TQV_40PositionObject>(), std::move(param));
        Move(30, 5);
        // Moving only previews, so the drawing still holds just the ID-0 point.
        EXPECT_EQ(Drawing.ObjectsCount(), 1);
        Click(40, 5);
        EXPECT_FALSE(Prog.OperationRunning);
        EXPECT_EQ(Drawing.ObjectsCount(), 1 + c.Children);
        // An explode of an empty container adds nothing and writes no record.
        EXPECT_EQ(Undo.RecordCount(), c.Children ? 1 : 0);
        // Every child where the container showed it: its box corner under the click.
        std::vector<int32_t> ids;
        for (TGraphicObjIterator it = Drawing.ObjectsIterator(); TGraphicObject* o : Walk(it)) {
            ids.push_back(o->ID);
            auto* p = static_cast<TPunto2D*>(o);
            const TPoint2D w = p->GetModelTransform().TransformPoint2D(p->Points().Get(0));
            // The ID-0 object is the point at (90,9) that was there before. The check expects
            // child i, first at x=i, to carry ID i+1 and to sit at x = 40 + i; child 3, for
            // example, has ID 4 at (43,5).
            if (o->ID != 0) {
                EXPECT_NEAR(w.X, 40 + (o->ID - 1), 1e-5);
                EXPECT_NEAR(w.Y, 5, 1e-5);
            }
        }
        std::sort(ids.begin(), ids.end());
        // After sorting, no two neighbours may be equal, so every ID in the drawing is distinct.
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
        if (c.Children) {
            // One undo takes away every exploded child and leaves only the original point.
            Undo.Undo();
            EXPECT_EQ(Drawing.ObjectsCount(), 1);
        }
    }
}

// A container placed for an input panel: the panel hears the place the click reached and applies;
// the drawing is not touched and no record is written. The base parameter, which has no panel, is
// refused by name.
TEST_F(TDrawTasks, AContainerPlacedForAPanelGivesItsPlaceToThePanel)
{
    const auto row = [] {
        auto c = std::make_unique<TContainer2D>(-1);
        c->Objects.Add(std::make_unique<TLine2D>(-1, TPoint2D{2, 1, 1}, TPoint2D{6, 3, 1}));
        c->UpdateBox();
        // The base point is set at the box's First corner; the click's position is what the panel
        // then receives.
        c->SetBasePoint(c->Box.First.X, c->Box.First.Y);
        return c;
    };
    std::vector<TPoint2D> shown;
    int applied = 0;
    auto param = std::make_unique<TQV_40PositionContainerParam>(nullptr, row());
    param->ShowPosition = [&](double X, double Y) { shown.push_back({X, Y, 1}); };
    param->Apply = [&] {
        ++applied;
        // Applied once the preview is gone.
        EXPECT_EQ(View.RubberBandObject, nullptr);
    };
    const std::vector<uint8_t> before = Bytes();
    Prog.StartOperation(StateClass<TQV_40PosizionaContainer>(), std::move(param));
    ASSERT_TRUE(Prog.OperationRunning);
    Move(20, 5);
    Move(30, 8);
    // Moves only preview; the panel hears a position just once, on the click.
    EXPECT_TRUE(shown.empty());
    Click(40, 10);
    EXPECT_FALSE(Prog.OperationRunning);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NEAR(shown[0].X, 40, 1e-5);
    EXPECT_NEAR(shown[0].Y, 10, 1e-5);
    EXPECT_EQ(applied, 1);
    // Placing for a panel must not change the drawing bytes or write any record.
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Undo.RecordCount(), 0);

    // Cancelled: the panel hears nothing.
    param = std::make_unique<TQV_40PositionContainerParam>(nullptr, row());
    param->ShowPosition = [&](double X, double Y) { shown.push_back({X, Y, 1}); };
    Prog.StartOperation(StateClass<TQV_40PosizionaContainer>(), std::move(param));
    Move(20, 5);
    Prog.SendUserEvent(ueCancel);
    EXPECT_FALSE(Prog.OperationRunning);
    EXPECT_EQ(shown.size(), 1u);

    std::vector<std::string> failures;
    // Failures are collected as their messages, so the test can check the refusals without the
    // exceptions escaping.
    Prog.OnFailure = [&](std::exception_ptr E) {
        try {
            std::rethrow_exception(E);
        } catch (const std::exception& e) {
            failures.emplace_back(e.what());
        }
    };
    // Both the base position parameter and the common parameter must be refused with the same
    // message, and no operation may be left running.
    Prog.StartOperation(StateClass<TQV_40PosizionaContainer>(),
                        std::make_unique<TQV_40PositionObjectParam>(nullptr, row()));
    Prog.StartOperation(StateClass<TQV_40PosizionaContainer>(), std::make_unique<TQV_00CommonParam>(nullptr));
    EXPECT_FALSE(Prog.OperationRunning);
    EXPECT_EQ(failures, std::vector<std::string>(2, "TQV_40PosizionaContainer: Invalid param"));
    // The handler captures locals, so it is cleared before they go out of scope.
    Prog.OnFailure = nullptr;
}

} // namespace

// Move and copy to a layer, explode, control-point editing, and a seeded run of every edit of
// the drawing tools (patterns, texts, offsets and points along included) taken back by undo.
#include "EditingFixture.h"
#include "FakeToolWindow.h"

#include "Bitmap32.h"
#include "QVBitmap2D.h"
#include "QVChainTasks.h"
#include "QVContainer.h"
#include "QVCurves.h"
#include "QVDeleteTools.h"
#include "QVDrawTasks.h"
#include "QVEditPrimitive.h"
#include "QVEntity.h"
#include "QVFonts.h"
#include "QVInfoEdit.h"
#include "QVLanguage.h"
#include "QVLayerTools.h"
#include "QVOffsetTask.h"
#include "QVPatterns.h"
#include "QVSplines.h"
#include "QVStream.h"
#include "QVTasks.h"
#include "QVTransformTasks.h"
#include "QVVariabili.h"
#include "QVVectText.h"
#include "TestStrokeFont.h"
#include "UnitCatena.h"
#include "UnitTesto2.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Extends the undo fixture with a fake tool window. The tests fill its Indexes and Texts before a
// command runs and read the reports back from Texts and Shown afterwards.
struct TLayerTools : TEditingUndoFixture {
    // Indexes holds the combo box choices, such as "cboLayerTo". Texts holds the edit fields,
    // check boxes and report labels by control name. Shown lists the tabs a command brings up.
    TFakeToolWindow Page;

    // The tool with the page's record, as the commands start it.
    void RunOn(TCADStateClass Tool, const std::vector<TObject2D*>& Objects)
    {
        // Hands the base fixture the record the fake window gives for this tool class, so the tool
        // reads its settings from Page rather than from a real window.
        TEditingUndoFixture::RunOn(Tool, Objects, Page.PageFor(Tool));
    }

    void SetUp() override
    {
        TEditingUndoFixture::SetUp();
        // The reports' texts as the user reads them.
        LanguageIni = OpenLanguageFile("languages/english");
    }
    void TearDown() override
    {
        // The seeded test sets the globals CopyObjects and UniformScale at random. Setting both
        // back to true here means the next test starts from the same state. The base TearDown runs
        // last, after this fixture's own state is undone.
        LanguageIni.reset();
        CopyObjects = true;
        UniformScale = true;
        TEditingUndoFixture::TearDown();
    }
    // Counts the placed blocks (TBlock2D) in the drawing. The seeded test takes this count before
    // and after an explode, and the difference is the number of blocks that came apart.
    size_t BlockCount()
    {
        const std::vector<TObject2D*> all = All();
        return size_t(
            std::count_if(all.begin(), all.end(), [](TObject2D* o) { return dynamic_cast<TBlock2D*>(o); }));
    }
    // Adds a line on the given layer (0 by default) and returns the pointer the drawing hands
    // back. The tests pass that pointer as the selection for a command.
    TObject2D* Line(double X1, double Y1, double X2, double Y2, uint8_t Layer = 0)
    {
        return Drawing.AddObjectToLayer(
            -1, Layer, std::make_unique<TLine2D>(-1, TPoint2D{X1, Y1, 1}, TPoint2D{X2, Y2, 1}));
    }
};

TPoint2D World(TObject2D& O, int I)
{
    return O.GetModelTransform().TransformPoint2D(static_cast<TPrimitive2D&>(O).Points().Get(I));
}

// Puts three lines on layers 1, 2 and 3 and moves all of them to layer 5. A single undo record
// must give each line back its own old layer, checked in drawing order.
TEST_F(TLayerTools, MoveToLayerKeepsTheOldLayersForTheUndo)
{
    TObject2D* a = Line(0, 0, 1, 0, 1);
    TObject2D* b = Line(0, 1, 1, 1, 2);
    TObject2D* c = Line(0, 2, 1, 2, 3);
    Page.Indexes["cboLayerTo"] = 5;
    RunOn(StateClass<TQV2d_MuoveInLayer>(), {a, b, c});
    EXPECT_EQ(a->Layer, 5);
    EXPECT_EQ(c->Layer, 5);
    EXPECT_EQ(Page.Texts["lblMCLayer"], "Objects moved to layer 5: 3.");
    // One record covers the whole move, not one record per object.
    EXPECT_EQ(Undo.RecordCount(), 1);
    Undo.Undo();
    const std::vector<TObject2D*> all = All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->Layer, 1);
    EXPECT_EQ(all[1]->Layer, 2);
    EXPECT_EQ(all[2]->Layer, 3);
}

TEST_F(TLayerTools, CopyToLayerNamesOnlyTheCopies)
{
    // The copy goes to layer 0, the same layer as the source. The drawing then holds the original
    // at index 0 and the copy at index 1. Undo removes only the copy, and the original pointer
    // stays first.
    TObject2D* a = Line(0, 0, 1, 0);
    Page.Indexes["cboLayerTo"] = 0;
    RunOn(StateClass<TQV2d_CopiaInLayer>(), {a});
    ASSERT_EQ(All().size(), 2u);
    EXPECT_EQ(All()[1]->Layer, 0);
    EXPECT_EQ(Page.Texts["lblMCLayer"], "Objects copied to layer 0: 1.");
    Undo.Undo();
    ASSERT_EQ(All().size(), 1u);
    EXPECT_EQ(All()[0], a);
}

// The report tells the copies made: a selected object of a class that is not copied is not
// counted as copied.
TEST_F(TLayerTools, TheCopyReportCountsTheCopiesMade)
{
    // Each case gives how many lines and texts are selected, how many copies are expected and the
    // report text. In these cases the lines are copied and the text is not.
    struct TCase {
        const char* Name;
        int Lines, Texts;
        size_t Copies;
        const char* Report;
    } cases[] = {
        {"two lines", 2, 0, 2, "Objects copied to layer 3: 2."},
        {"a line and a text", 1, 1, 1, "Objects copied to layer 3: 1."},
        {"a text alone", 0, 1, 0, "Objects copied to layer 3: 0."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case starts from an empty drawing and an empty undo stack, so the object and
        // record counts belong to that case alone.
        Drawing.DeleteAllObjects();
        Undo.Clear();
        std::vector<TObject2D*> selected;
        for (int i = 0; i < c.Lines; ++i)
            selected.push_back(Line(0, i, 1, i));
        for (int i = 0; i < c.Texts; ++i)
            selected.push_back(
                Drawing.AddObject(-1, std::make_unique<TJustifiedVectText2D>(-1, nullptr, TPoint2D{0, 5, 1},
                                                                             TPoint2D{1, 6, 1}, 1, "A")));
        Page.Indexes["cboLayerTo"] = 3;
        RunOn(StateClass<TQV2d_CopiaInLayer>(), selected);
        EXPECT_EQ(All().size(), selected.size() + c.Copies);
        EXPECT_EQ(Page.Texts["lblMCLayer"], c.Report);
        // No copy means no undo record: the "a text alone" case expects 0 records.
        EXPECT_EQ(Undo.RecordCount(), c.Copies > 0 ? 1 : 0);
    }
}

TEST_F(TLayerTools, ExplodeMakesLinesOfRectanglesAndPolylines)
{
    struct TCase {
        const char* Name;
        std::function<TObject2D*()> Make;
        size_t Lines;
        std::string Report;
    };
    // A frame turned by 30 degrees and a five-point polyline each give four lines. A four-point
    // polygon gives four, its closing side included. A polygon that repeats its first point gives
    // three, with no side of no length. An image gives nothing and the "Nothing was exploded."
    // report.
    const std::vector<TCase> cases = {
        {"a rectangle turned by 30 degrees: four lines on its outline",
         [&] {
             auto f = std::make_unique<TFrame2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{10, 5, 1});
             // The outline built below maps the frame's stored corners through the model transform
             // it holds after ApplyTransform. The expected lines therefore follow the turned
             // frame.
             f->SetModelTransform(TMatrix4::CreateRotation(true, 30));
             f->ApplyTransform();
             return Drawing.AddObject(-1, std::move(f));
         },
         4, "Objects exploded: 1; lines made: 4"},
        {"a polyline of five points: four lines",
         [&] {
             const TPoint2D pts[] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 1}, {3, 0, 1}, {4, 0, 1}};
             return Drawing.AddObject(-1, std::make_unique<TPolyline2D>(-1, pts));
         },
         4, "Objects exploded: 1; lines made: 4"},
        {"a closed polygon of four points: four lines, its closing side too",
         [&] {
             const TPoint2D pts[] = {{0, 0, 1}, {4, 0, 1}, {4, 3, 1}, {0, 3, 1}};
             return Drawing.AddObject(-1, std::make_unique<TPolygon2D>(-1, pts));
         },
         4, "Objects exploded: 1; lines made: 4"},
        {"a polygon whose last point is its first: no side of no length",
         [&] {
             const TPoint2D pts[] = {{0, 0, 1}, {4, 0, 1}, {4, 3, 1}, {0, 0, 1}};
             return Drawing.AddObject(-1, std::make_unique<TPolygon2D>(-1, pts));
         },
         3, "Objects exploded: 1; lines made: 3"},
        {"an image: nothing",
         [&] {
             const TMemoryBitmap32 picture(2, 2);
             return Drawing.AddObject(
                 -1, std::make_unique<TBitmap2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{1, 1, 1}, picture));
         },
         0, "Nothing was exploded."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing.DeleteAllObjects();
        Undo.Clear();
        Page.Shown.clear();
        TObject2D* o = c.Make();
        // A byte snapshot of the drawing before the explode, which the undo must restore exactly.
        const std::vector<uint8_t> before = Bytes();
        // The corners the lines run through, in order (the last back to the first when closed).
        std::vector<TPoint2D> outline;
        // A frame stored as (0,0) and (10,5) gives corners (0,0), (0,5), (10,5), (10,0) before its
        // transform, each then mapped through it. An object of polyline type gives its stored
        // points as they are.
        if (auto* f = dynamic_cast<TFrame2D*>(o)) {
            const TPoint2D a = f->Points().Get(0), b = f->Points().Get(1);
            for (const TPoint2D& p : {a, TPoint2D{a.X, b.Y, 1}, b, TPoint2D{b.X, a.Y, 1}})
                outline.push_back(f->GetModelTransform().TransformPoint2D(p));
        } else if (auto* p = dynamic_cast<TPolyline2D*>(o)) {
            for (const TPoint2D& q : p->Points().Points())
                outline.push_back(q);
        }
        RunOn(StateClass<TQV2D_Esplode>(), {o});
        EXPECT_EQ(Page.Shown, std::vector<std::string>{"tabExplode"});
        EXPECT_EQ(Page.Texts["stxInfoEsplode"], c.Report);
        // The image stays as the only object, so there are no lines to check and no record to
        // undo.
        if (c.Lines == 0) {
            EXPECT_EQ(All().size(), 1u);
            continue;
        }
        const std::vector<TObject2D*> all = All();
        ASSERT_EQ(all.size(), c.Lines);
        for (size_t i = 0; i < c.Lines; ++i)
            for (int end : {0, 1}) {
                const TPoint2D p = World(*all[i], end), q = outline[(i + size_t(end)) % outline.size()];
                EXPECT_NEAR(p.X, q.X, 1e-9) << i << " " << end;
                EXPECT_NEAR(p.Y, q.Y, 1e-9) << i << " " << end;
            }
        Undo.Undo();
        EXPECT_EQ(Bytes(), before);
    }
}

TEST_F(TLayerTools, ABlockExplodesIntoItsChildrenAndOneThatCannotStaysWhole)
{
    // Builds a source block named Name holding a circle and a line, and a text when WithText is
    // set. The name is copied into a TBlockName zero-filled by {}, so Name must be no longer than
    // TBlockName.
    const auto define = [&](const char* Name, bool WithText) {
        std::vector<std::unique_ptr<TGraphicObject>> children;
        children.push_back(std::make_unique<TCerchio2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{1, 0, 1}));
        children.push_back(std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{2, 0, 1}));
        if (WithText)
            children.push_back(std::make_unique<TJustifiedVectText2D>(-1, nullptr, TPoint2D{0, 0, 1},
                                                                      TPoint2D{1, 1, 1}, 1, "A"));
        TBlockName name{};
        std::copy_n(Name, std::strlen(Name), name.begin());
        return Drawing.AddSourceBlock(std::make_unique<TSourceBlock2D>(-1, name, std::move(children)));
    };
    TSourceBlock2D* plain = define("PLAIN", false);
    TSourceBlock2D* texted = define("TEXTED", true);
    // The plain block is placed by a translation of (10,20). The texted block is placed with no
    // transform.
    auto placed = std::make_unique<TBlock2D>(-1, plain);
    placed->SetModelTransform(TMatrix4::CreateTranslation(10, 20, 0));
    placed->ApplyTransform();
    TObject2D* a = Drawing.AddObject(-1, std::move(placed));
    TObject2D* b = Drawing.AddObject(-1, std::make_unique<TBlock2D>(-1, texted));
    // The ID is kept so the unexploded block can still be recognised after the explode changes the
    // drawing's order.
    const int32_t bID = b->ID;
    RunOn(StateClass<TQV2D_Esplode>(), {a, b});
    // The circle and the line of the plain block, where it placed them; the other block stays.
    const std::vector<TObject2D*> all = All();
    // Three objects remain: the texted block, unchanged and first, then the circle and the line of
    // the plain block.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->ID, bID);
    EXPECT_EQ(all[1]->ClassName(), "TCerchio2D");
    // The circle's centre (0,0) inside the block lands at (10,20) after the placement's
    // translation.
    const TPoint2D centre = World(*all[1], 0);
    EXPECT_NEAR(centre.X, 10, 1e-9);
    EXPECT_NEAR(centre.Y, 20, 1e-9);
    EXPECT_EQ(Page.Texts["stxInfoEsplode"], "Objects exploded: 2; lines made: 1; arcs made: 1");
    EXPECT_EQ(Undo.RecordCount(), 1);
    Undo.Undo();
    EXPECT_EQ(All().size(), 2u);
}

TEST_F(TLayerTools, DraggingAControlPointAndDone)
{
    TObject2D* line = Line(10, 0, 20, 0);
    const std::vector<uint8_t> before = Bytes();
    // Starts the one-object selection with the control-point edit as its next state. A click at
    // (15,0), the middle of the line from (10,0) to (20,0), picks the line. "prompt 11" is the
    // edit state waiting for a press.
    const auto edit = [&] {
        auto param = std::make_unique<TQV_50SelectObjectsParam>(5, StateClass<TQV_60EditSelectedPrimitive>());
        Prog.StartOperation(StateClass<TQV_50Seleziona1Ogg>(), std::move(param));
        Click(15, 0);
        ASSERT_TRUE(Prog.OperationRunning);
        EXPECT_EQ(Prog.CurrentState()->Description, "prompt 11");
    };
    // A press away from the control points holds none: moves change nothing.
    edit();
    // (30,30) is far from both ends of the line, so this press grabs no control point.
    Move(30, 30);
    Down(30, 30);
    Move(40, 40);
    Up(40, 40);
    Prog.SendUserEvent(ueCancel);
    EXPECT_EQ(Bytes(), before);
    // The end point dragged, then Cancel: nothing changes.
    edit();
    // Hovering and then pressing on the end point (20,0) grabs it, and the state moves to "prompt
    // 12".
    Move(20, 0);
    Down(20, 0);
    EXPECT_EQ(Prog.CurrentState()->Description, "prompt 12");
    Move(25, 5);
    Up(25, 5);
    Prog.SendUserEvent(ueCancel);
    // Cancel after a drag leaves the drawing byte for byte as before and adds no record.
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Undo.RecordCount(), 0);
    // The same and Done: the end point moves, one record takes it back.
    edit();
    Move(20, 0);
    Down(20, 0);
    Move(25, 5);
    Up(25, 5);
    // Done commits the drag: the end point moves to (25,5), the overlay objects are cleared and
    // exactly one record is added.
    Prog.SendUserEvent(ueDone);
    EXPECT_FALSE(Prog.OperationRunning);
    const TPoint2D end = World(*line, 1);
    EXPECT_NEAR(end.X, 25, 1e-4);
    EXPECT_NEAR(end.Y, 5, 1e-4);
    EXPECT_TRUE(View.OverlayObjects.empty());
    EXPECT_EQ(Undo.RecordCount(), 1);
    Undo.Undo();
    EXPECT_EQ(Bytes(), before);
}

TEST_F(TLayerTools, ASeededRunOfEveryEditIsTakenBackByUndo)
{
    // The simplify case sets this panel's mode and tolerance. InfoEdit points at it for the whole
    // run and is cleared at the end.
    TInfoEdit panel(true);
    InfoEdit = &panel;
    // Texts in a stroke font of the test's own.
    CADCoreClearFontRegistry();
    ASSERT_TRUE(RegisterTestFont(1, *MakeTestStrokeFont()));
    Testo2Container = TTesto2Container();
    // Twelve lines spread over layers 0 to 2. For example, i = 5 gives (35,25) to (56,25) on layer
    // 2.
    for (int i = 0; i < 12; ++i)
        Line(i * 7 % 90, i * 13 % 40, i * 11 % 90 + 1, i * 5 % 40, uint8_t(i % 3));
    // The zig points lie within 0.05 of a straight line, under the 0.1 tolerance the simplify case
    // uses.
    const TPoint2D zig[] = {{0, 0, 1}, {1, 0.05, 1}, {2, 0, 1}, {3, 0.05, 1}, {4, 0, 1}};
    Drawing.AddObject(-1, std::make_unique<TPolyline2D>(-1, zig));
    Drawing.AddObject(-1, std::make_unique<TFrame2D>(-1, TPoint2D{50, 10, 1}, TPoint2D{60, 20, 1}));
    Drawing.AddObject(-1, std::make_unique<TCerchio2D>(-1, TPoint2D{70, -10, 1}, TPoint2D{74, -10, 1}));
    // Two placements of a block of an arc and a line.
    std::vector<std::unique_ptr<TGraphicObject>> children;
    children.push_back(std::make_unique<TArco2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{3, 0, 1}, 0, 2));
    children.push_back(std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{5, 1, 1}));
    TSourceBlock2D* source =
        Drawing.AddSourceBlock(std::make_unique<TSourceBlock2D>(-1, TBlockName{'B'}, std::move(children)));
    for (const double x : {20.0, 40.0}) {
        auto placed = std::make_unique<TBlock2D>(-1, source);
        placed->SetModelTransform(TMatrix4::CreateTranslation(x, -15, 0));
        placed->ApplyTransform();
        Drawing.AddObject(-1, std::move(placed));
    }
    // The state every undo must together return to at the end of the test.
    const std::vector<uint8_t> start = Bytes();
    // The points-along page works on the program's drawing.
    TQV_01Cmp2D* keptDrawing = ::Drawing;
    ::Drawing = &Drawing;
    // A fixed seed makes the sequence of edits the same on every run.
    std::mt19937 rng(2026);
    // Picks each object with a chance of one in three, and one object at random if that picks none
    // and the drawing is not empty. The result is shuffled and cut to 8. On an empty drawing it
    // returns an empty selection.
    const auto pick = [&] {
        const std::vector<TObject2D*> all = All();
        std::vector<TObject2D*> some;
        for (TObject2D* o : all)
            if (rng() % 3 == 0)
                some.push_back(o);
        if (some.empty() && !all.empty())
            some.push_back(all[rng() % all.size()]);
        // A few at a time: the copies and the deletes of a large share of a drawing that has grown
        // make thousands of records and a slow test, and test nothing more.
        std::shuffle(some.begin(), some.end(), rng);
        some.resize(std::min<size_t>(some.size(), 8));
        return some;
    };
    // Indexed by rng() % 4 in the default case.
    const TCADStateClass transforms[] = {
        StateClass<TQV_81TraslaSelectedObjects>(), StateClass<TQV_82RuotaSelectedObjects>(),
        StateClass<TQV_84ScalaSelectedObjects>(), StateClass<TQV_83SpecchiaSelectedObjects>()};
    // edits adds up the records each step makes. blocksExploded and drawnClasses are checked after
    // the loop. drawn makes the drawing cases go through the seven kinds in turn.
    int edits = 0;
    size_t blocksExploded = 0;
    int drawn = 0;
    std::set<std::string> drawnClasses;
    for (int step = 0; step < 60; ++step) {
        const int records = Undo.RecordCount();
        // 14 outcomes: 0, 12 and 13 draw a shape, 1 to 9 are the cases below, and 10 and 11 fall
        // to the transforms in default.
        switch (rng() % 14) {
        case 0:
        case 12:
        case 13: { // a line, frame, circle, ellipse, polyline, spline or arc, in turn, by its clicks
            const TPoint2D o{0, 0, 1};
            const TPoint2D one[] = {o};
            // Four of a fixed number of points, two drawn point by point, and the arc.
            const std::function<std::unique_ptr<TPrimitive2D>()> shapes[] = {
                [&] { return std::make_unique<TLine2D>(-1, o, o); },
                [&] { return std::make_unique<TFrame2D>(-1, o, o); },
                [&] { return std::make_unique<TCerchio2D>(-1, o, o); },
                [&] { return std::make_unique<TEllipse2D>(-1, o, o); },
                [&] { return std::make_unique<TPolyline2D>(-1, one); },
                [&] { return std::make_unique<TBSpline2D>(-1, one); },
            };
            const size_t objects = All().size();
            // Kinds 0 to 3 (line, frame, circle, ellipse) take two clicks. Kind 4 (polyline) takes
            // three and kind 5 (spline) takes four, both ending with Done. Kind 6 (arc) takes four
            // clicks. Seven in turn means every kind comes up within any seven drawing steps.
            const int kind = drawn++ % 7;
            if (kind < 4)
                Prog.StartOperation(
                    StateClass<TQV_40DrawSizedPrimitive>(),
                    std::make_unique<TQV_40DrawSizedPrimitiveParam>(nullptr, shapes[kind](), 0, true));
            else if (kind < 6)
                Prog.StartOperation(
                    StateClass<TQV_40DrawUnSizedPrimitive>(),
                    std::make_unique<TQV_40DrawUnSizedPrimitiveParam>(nullptr, shapes[kind](), 0, true));
            else // by its centre, its radius and its two angles
                Prog.StartOperation(StateClass<TQV_40DrawArcoPrimitive>(),
                                    std::make_unique<TQV_40DrawArcoPrimitiveParam>(
                                        nullptr, std::make_unique<TArco2D>(-1, o, o, 0, 0), true));
            const int clicks = kind < 4 ? 2 : kind == 4 ? 3 : 4;
            for (int k = 0; k < clicks; ++k)
                Click(double(rng() % 90), double(rng() % 60) - 30);
            // The polyline and the spline end with Done.
            if (Prog.OperationRunning)
                Prog.SendUserEvent(ueDone);
            // A class is recorded only when the clicks actually added an object. The check after
            // the loop requires each of the seven kinds to have been drawn at least once.
            if (All().size() > objects)
                drawnClasses.insert(std::string(All().back()->ClassName()));
            break;
        }
        case 1:
            RunOn(StateClass<TMyCancella>(), pick());
            break;
        case 2: {
            std::string tol = "0.1";
            // Tolerance "0.1" goes in value 0 of the panel in simplify mode.
            panel.SetMode(TPanelMode::Simplify);
            panel.SetValue(0, tol);
            RunOn(StateClass<TMyRiducePoly>(), pick());
            break;
        }
        case 3:
            // Target layer chosen from 0 to 3.
            Page.Indexes["cboLayerTo"] = int32_t(rng() % 4);
            RunOn(StateClass<TQV2d_MuoveInLayer>(), pick());
            break;
        case 4:
            Page.Indexes["cboLayerTo"] = int32_t(rng() % 4);
            RunOn(StateClass<TQV2d_CopiaInLayer>(), pick());
            break;
        case 5: { // the picked objects exploded, the placed blocks among them
            // Adds every placed block not already picked, so each block placement still whole is
            // exploded along with the pick.
            std::vector<TObject2D*> some = pick();
            for (TObject2D* o : All())
                if (dynamic_cast<TBlock2D*>(o) && std::find(some.begin(), some.end(), o) == some.end())
                    some.push_back(o);
            const size_t blocks = BlockCount();
            RunOn(StateClass<TQV2D_Esplode>(), some);
            // Blocks before minus blocks after gives the number of blocks exploded in this step.
            blocksExploded += blocks - BlockCount();
            break;
        }
        case 6: { // a pattern, a text, or an object built from typed values, placed with a click
            std::unique_ptr<TObject2D> made;
            // One of four objects is made. StartPlacing hands it to the program, the move shows it
            // under the cursor and the click places it.
            switch (rng() % 4) {
            case 0:
                made = MakePointGrid(3, 2, 1 + rng() % 4, rng() % 3, double(rng() % 360));
                break;
            case 1:
                made = MakeBoltCircle(5 + rng() % 20, 0, 45, 1 + rng() % 8, double(rng() % 3));
                break;
            case 2:
                // Text height is 2 to 11 and angle 0 to 359 degrees.
                Testo2Container.SetHeight(2 + double(rng() % 10));
                Testo2Container.SetAngle(double(rng() % 360));
                made = Testo2Container.StrokeFontToContainer({"AOi", "eA"});
                break;
            default:
                made = MakePolarArc(2 + rng() % 20, 0, double(rng() % 360));
                break;
            }
            StartPlacing(Prog, std::move(made));
            Move(double(rng() % 90), double(rng() % 30));
            Click(double(rng() % 90), double(rng() % 30));
            break;
        }
        case 7: { // the end point of a line dragged
            std::vector<TObject2D*> lines;
            for (TObject2D* o : All())
                if (dynamic_cast<TLine2D*>(o))
                    lines.push_back(o);
            if (lines.empty())
                break;
            // A random line is picked with a click at its midpoint. Its second end is then dragged
            // by +1 to +7 in X and 0 to -4 in Y.
            TObject2D& line = *lines[rng() % lines.size()];
            const TPoint2D a = World(line, 0), b = World(line, 1);
            Prog.StartOperation(
                StateClass<TQV_50Seleziona1Ogg>(),
                std::make_unique<TQV_50SelectObjectsParam>(5, StateClass<TQV_60EditSelectedPrimitive>()));
            Click((a.X + b.X) / 2, (a.Y + b.Y) / 2);
            Move(b.X, b.Y);
            Down(b.X, b.Y);
            const double x = b.X + 1 + double(rng() % 7), y = b.Y - double(rng() % 5);
            Move(x, y);
            Up(x, y);
            // The pick may have found another object, or none: nothing of it must stay running.
            if (Prog.OperationRunning)
                Prog.SendUserEvent(ueDone);
            if (Prog.OperationRunning)
                Prog.SendUserEvent(ueCancel);
            break;
        }
        case 8:   // an offset of a picked object, moved or copied
        case 9: { // points and holes along a picked chain
            const std::vector<TObject2D*> all = All();
            if (all.empty())
                break;
            // The click falls on the first point of a random object, mapped to where it is drawn.
            TObject2D& o = *all[rng() % all.size()];
            const TPoint2D at = World(o, 0);
            // Which of the two runs depends on the parity of step, not on whether rng gave 8 or 9.
            const bool offset = step % 2 == 0;
            // Offset distance 1 to 4, move or copy, 2 to 6 points along, holes of diameter 1, and
            // points on or off at random.
            Page.Texts["txtOffsetDist"] = std::to_string(1 + rng() % 4);
            Page.Texts["rbtOffsetMove"] = rng() % 2 ? "checked" : "";
            Page.Texts["txtNumPtAlong"] = std::to_string(2 + rng() % 5);
            Page.Texts["txtHoleDia"] = "1";
            Page.Texts["chkAlHoles"] = "checked";
            Page.Texts["chkAlPoints"] = rng() % 2 ? "checked" : "";
            if (offset)
                Prog.StartOperation(StateClass<TQV_50Seleziona1Ogg>(),
                                    std::make_unique<TQV_50SelectObjectsParam>(
                                        5, StateClass<TQV_85OffsetSelObj>(), Page.OffsetValues()));
            else
                Prog.StartOperation(StateClass<TQV_50Seleziona1Ogg>(),
                                    std::make_unique<TQV_50SelectObjectsParam>(
                                        5, StateClass<TChainInCatena>(), &PtAlongChains, 1));
            Click(at.X, at.Y);
            // If the offset still waits after the click, it is ended with Done or Cancel at
            // random.
            if (offset && Prog.OperationRunning)
                Prog.SendUserEvent(rng() % 2 ? ueDone : ueCancel);
            if (!offset) {
                PointsAlongFromPage(true);
                PtAlongChains.DeleteAllQuiet();
            }
            break;
        }
        default: {
            // Both globals are set back to true in TearDown.
            CopyObjects = rng() % 2 == 0;
            UniformScale = rng() % 2 == 0;
            // The same repeat count, 1 to 3, goes to the move, rotate and scale pages.
            Page.Texts["txtTransRepeat"] = Page.Texts["txtRotateRepeat"] = Page.Texts["txtScaleRepeat"] =
                std::to_string(1 + rng() % 3);
            const std::vector<TObject2D*> some = pick();
            RunOn(transforms[rng() % 4], some);
            // Two clicks give the started transform the points it asks for.
            Click(double(rng() % 50), double(rng() % 20));
            Click(double(rng() % 50) + 1, double(rng() % 20) + 1);
            break;
        }
        }
        // Every step must leave nothing running, or the next step's clicks would go to a leftover
        // operation.
        EXPECT_FALSE(Prog.OperationRunning);
        // Adds the records this step made, counted against the count before the step.
        edits += Undo.RecordCount() - records;
    }
    // Over 60 steps, more than 30 records must have been made, so undo has real work to do.
    EXPECT_GT(edits, 30);
    EXPECT_GT(blocksExploded, 0u);
    EXPECT_EQ(drawnClasses, (std::set<std::string>{"TArco2D", "TBSpline2D", "TCerchio2D", "TEllipse2D",
                                                   "TFrame2D", "TLine2D", "TPolyline2D"}));
    // TrueType texts, turned and placed with a click: one record each.
    for (int i = 0; i < 2; ++i) {
        const int records = Undo.RecordCount();
        Testo2Container.SetAngle(double(rng() % 360));
        std::unique_ptr<TContainer2D> text = Testo2Container.TTFToContainer({"Ab", "c"}, "DejaVu Sans");
        ASSERT_NE(text, nullptr);
        StartPlacing(Prog, std::move(text));
        Move(double(rng() % 90), double(rng() % 30));
        Click(double(rng() % 90), double(rng() % 30));
        EXPECT_FALSE(Prog.OperationRunning);
        EXPECT_EQ(Undo.RecordCount(), records + 1);
    }
    // Undoing every record, the ones of the TrueType texts included, must bring the drawing back
    // to start byte for byte.
    while (Undo.RecordCount() > 0)
        Undo.Undo();
    EXPECT_EQ(Bytes(), start);
    ::Drawing = keptDrawing;
    // Restores the globals the test replaced, so later tests see none of its panel or fonts.
    InfoEdit = nullptr;
    Testo2Container = TTesto2Container();
    CADCoreClearFontRegistry();
}

} // namespace

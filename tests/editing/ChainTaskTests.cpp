// The offset, chain and points-along tasks driven through the interaction program as the commands
// start them, and the pattern and report computations of the drawing commands.
#include "EditingFixture.h"

#include "FakeServices.h"
#include "FakeToolWindow.h"
#include "QVChainTasks.h"
#include "QVContainer.h"
#include "QVCurves.h"
#include "QVDrawTasks.h"
#include "QVEntity.h"
#include "QVFonts.h"
#include "QVOffsetTask.h"
#include "QVPatterns.h"
#include "QVRegistry.h"
#include "QVScenePreview.h"
#include "QVTasks.h"
#include "QVVariabili.h"
#include "TestStrokeFont.h"
#include "UndoRedo.h"
#include "UnitCatena.h"
#include "UnitTab.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The tool window's controls as a test sets them.
class TFakePage : public TToolWindowServices {
public:
    // Pages are never really shown or hidden here, so ShowPages and Hide do nothing and IsShowing
    // always answers true, letting the tasks treat the page as open.
    void ShowPages(const std::vector<std::string>&, const std::string&, int32_t, int32_t) override {}
    void Hide() override {}
    bool IsShowing() const override { return true; }
    // A control that no test has set answers the empty string, since find misses in Texts.
    std::string ControlText(const std::string& Name) const override
    {
        const auto it = Texts.find(Name);
        return it == Texts.end() ? std::string() : it->second;
    }
    void SetControlText(const std::string& Name, const std::string& Text) override { Texts[Name] = Text; }
    // A check box that was never set reads as unchecked.
    bool ControlChecked(const std::string& Name) const override
    {
        const auto it = Checks.find(Name);
        return it != Checks.end() && it->second;
    }
    // List controls are not modelled: the index is always -1, the item list is empty, and setting
    // either changes nothing.
    int32_t ControlItemIndex(const std::string&) const override { return -1; }
    void SetControlItemIndex(const std::string&, int32_t) override {}
    std::vector<std::string> ControlItems(const std::string&) const override { return {}; }
    void SetControlVisible(const std::string&, bool) override {}
    void FocusControl(const std::string&) override {}

    // Control texts by control name, written by the tests before a pick and by the tasks when they
    // report values back, such as txtLength and txtBtPoints.
    std::map<std::string, std::string> Texts;
    // Check box states by control name; a name that is absent reads as false.
    std::map<std::string, bool> Checks;

    // The offset page's values as they stand now.
    TOffsetPageValues* OffsetValues()
    {
        // Rebuilt from Texts and Checks on every call, so a pick started after a test changed the
        // page sees the new distance and the new move choice.
        Offset = {ControlText("txtOffsetDist"), ControlChecked("rbtOffsetMove")};
        // The pointer stays valid while the page lives, because Offset is a member; each call
        // overwrites what it points at.
        return &Offset;
    }

private:
    TOffsetPageValues Offset;
};

// Installs the fake page as the tool window services and swaps the global UndoRedo log and the
// global Drawing for the fixture's own; TearDown puts both back.
struct TTasks : TEditingFixture {
    TFakePage Page;
    TUndoRedo Log;
    // The globals as they were before SetUp, kept so TearDown can restore them for later tests.
    TUndoRedo* KeptLog = nullptr;
    TQV_01Cmp2D* KeptDrawing = nullptr;

    void SetUp() override
    {
        TEditingFixture::SetUp();
        RegisterDrawingClasses();
        SetToolWindowServices(&Page);
        // The log is attached to the fixture's drawing before it replaces the global, so the
        // records the tasks take undo on the same drawing the tests inspect.
        Log.AttachDrawing(&Drawing);
        KeptLog = UndoRedo;
        UndoRedo = &Log;
        KeptDrawing = ::Drawing;
        ::Drawing = &Drawing;
    }
    void TearDown() override
    {
        // A running operation is stopped first, so its end still runs while the fake page, the log
        // and the drawing are installed. PtAlongChains is a global list and is emptied so no chain
        // carries over to the next test.
        Prog.StopOperation();
        PtAlongChains.DeleteAllQuiet();
        ::Drawing = KeptDrawing;
        UndoRedo = KeptLog;
        Log.AttachDrawing(nullptr);
        SetToolWindowServices(nullptr);
        TEditingFixture::TearDown();
    }

    // Where the points-along page previews its points; null for none.
    TViewPreview* AlongPreview = nullptr;

    // The one-object pick whose result goes to Tool, as the commands start it.
    void PickOne(TCADStateClass Tool, double X, double Y, void* List = nullptr, uint8_t Mode = 0)
    {
        // The offset command hands its page's values over with the pick.
        if (Tool == StateClass<TQV_85OffsetSelObj>() && !List)
            List = Page.OffsetValues();
        auto param = std::make_unique<TQV_50SelectObjectsParam>(5, Tool, List, Mode);
        // The points-along page shows the points of the chain picked.
        if (List == &PtAlongChains && Mode == 1)
            param->OnToolDone = [this] { PointsAlongFromPage(false, AlongPreview); };
        // A failed ASSERT_TRUE returns from this helper only, so the click below is skipped when
        // the operation does not start.
        ASSERT_TRUE(Prog.StartOperation(StateClass<TQV_50Seleziona1Ogg>(), std::move(param)));
        // The click at X, Y is what picks the object; the task then waits for the next user event.
        Click(X, Y);
    }
};

// Each case offsets a line from (10,0) to (50,0). The page says 2, but the test then sets the
// distance to 3 on the live parameter and flips the side, so the result lies at Y = -3. Move
// leaves 1 object; copy leaves the original plus the copy, 2.
TEST_F(TTasks, OffsetMoveAndCopyEachUndoneAtOnce)
{
    struct TCase {
        bool Move;
        int32_t Objects;
    } cases[] = {{true, 1}, {false, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Move);
        // The drawing and the log are emptied per case, so the counts and the single Undo see only
        // this case's work.
        Drawing.DeleteAllObjects();
        Log.Clear();
        Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{10, 0, 1}, TPoint2D{50, 0, 1}));
        Page.Texts["txtOffsetDist"] = "2";
        Page.Checks["rbtOffsetMove"] = c.Move;
        PickOne(StateClass<TQV_85OffsetSelObj>(), 30, 0);
        ASSERT_NE(OffsetParam, nullptr);
        OffsetParam->SetDistance(3);
        OffsetParam->ToggleSide();
        Prog.SendUserEvent(ueDone);
        // The global parameter is cleared once ueDone ends the task.
        EXPECT_EQ(OffsetParam, nullptr);
        EXPECT_EQ(Drawing.ObjectsCount(), c.Objects);
        // found ends as the style flag of the last line lying at Y = -3, so the result line must
        // use its layer's style.
        bool found = false;
        {
            TGraphicObjIterator it = Drawing.ObjectsIterator();
            for (TGraphicObject* o = it.First(); o; o = it.Next())
                if (auto* l = dynamic_cast<TLine2D*>(o); l && std::abs(l->Points().Get(0).Y + 3) < 1e-9)
                    found = l->UseLayerStyle;
        }
        EXPECT_TRUE(found);
        // One Undo must take back the whole offset, moved line or added copy alike, leaving the
        // single original line.
        Log.Undo();
        EXPECT_EQ(Drawing.ObjectsCount(), 1);
    }
}

// "Move" with nothing to offset to keeps the picked object and says so, where the task's end alone
// read as done; a distance that is no number starts nothing.
TEST_F(TTasks, OffsetThatMakesNothingKeepsTheObject)
{
    // The fake main window collects message boxes; TInstalledServices installs it for this scope
    // only.
    TFakeMainWindow main;
    TInstalledServices installed(&main);
    // A circle of radius 2, centred at (30,0) and passing through (32,0). The test expects an
    // offset of 5 from it to make no object.
    Drawing.AddObject(-1, std::make_unique<TCerchio2D>(-1, TPoint2D{30, 0, 1}, TPoint2D{32, 0, 1}));
    Page.Texts["txtOffsetDist"] = "5";
    Page.Checks["rbtOffsetMove"] = true;
    PickOne(StateClass<TQV_85OffsetSelObj>(), 32, 0);
    ASSERT_NE(OffsetParam, nullptr);
    Prog.SendUserEvent(ueDone);
    EXPECT_EQ(Drawing.ObjectsCount(), 1);
    EXPECT_EQ(Log.RecordCount(), 0);
    EXPECT_EQ(main.Boxes.size(), 1u);

    // "1..2" does not parse as a number, so the pick starts no offset and OffsetParam stays null.
    Page.Texts["txtOffsetDist"] = "1..2";
    PickOne(StateClass<TQV_85OffsetSelObj>(), 32, 0);
    EXPECT_EQ(OffsetParam, nullptr);
}

TEST_F(TTasks, PointsAlongFromThePickedChain)
{
    // Two lines joined at (50,0), 40 along X and then 20 up, make one chain of length 60.
    for (const auto& [x1, y1, x2, y2] : {std::array{10.0, 0.0, 50.0, 0.0}, {50, 0, 50, 20}})
        Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{x1, y1, 1}, TPoint2D{x2, y2, 1}));
    // Four points over an open chain of 60 are 60 / (4 - 1) = 20 apart, matching the expected
    // txtBtPoints.
    Page.Texts["txtNumPtAlong"] = "4";
    Page.Texts["txtHoleDia"] = "1";
    Page.Checks["chkAlHoles"] = true;
    TViewPreview preview(View);
    AlongPreview = &preview;
    // Mode 1 with PtAlongChains makes PickOne attach the preview callback, so the preview and the
    // page's fields are filled before any commit.
    PickOne(StateClass<TChainInCatena>(), 30, 0, &PtAlongChains, 1);
    ASSERT_EQ(PtAlongChains.Count(), 1);
    EXPECT_EQ(preview.Count(), 4u);
    EXPECT_EQ(Page.Texts["txtLength"], "60");
    EXPECT_EQ(Page.Texts["txtBtPoints"], "20");
    // The preview added nothing to the drawing. Only the commit below adds entities, taking 2
    // objects to 6, and one Undo takes them all back.
    EXPECT_EQ(Drawing.ObjectsCount(), 2);
    const TPtAlong done = PointsAlongFromPage(true, AlongPreview);
    EXPECT_EQ(done.Entities, 4);
    EXPECT_EQ(Drawing.ObjectsCount(), 6);
    Log.Undo();
    EXPECT_EQ(Drawing.ObjectsCount(), 2);
    // The preview is local to this test, so the pointer is cleared before the preview goes out of
    // scope.
    AlongPreview = nullptr;
}

// What the view shows of chains: the nodes of every line set in the chain and mark groups.
size_t ChainNodesShown(TQVScene& View)
{
    // Only line strips among the two groups' children add their nodes; any other kind of child
    // adds nothing.
    size_t n = 0;
    for (TSceneGroup* group : {View.ChainGroup, View.ChainMarksGroup})
        for (int i = 0; i < group->Count(); ++i)
            if (auto* strip = dynamic_cast<TLineStrip*>(group->Child(i)))
                n += static_cast<size_t>(strip->NodeCount());
    return n;
}

// The same for the chains of a list alone.
size_t ListNodesShown(TListaCatene& List)
{
    // Each handle is taken to hold a line strip, and an empty handle adds nothing.
    size_t n = 0;
    for (int32_t i = 0; i < List.Count(); ++i)
        for (const TSceneNodeHandle* lines : {&List.Chain(i).PathLines, &List.Chain(i).MarkLines})
            if (auto* strip = static_cast<TLineStrip*>(lines->Get()))
                n += static_cast<size_t>(strip->NodeCount());
    return n;
}

// A chain that is freed, however the list lets it go, takes its path and arrow with it: after a
// full redraw of the view only the chains still in the list are drawn.
TEST_F(TTasks, FreedChainsLeaveNothingDrawn)
{
    // The two lines do not touch, so each becomes a chain of its own.
    std::vector<TObject2D*> lines;
    for (const auto& [x1, y1, x2, y2] : {std::array{10.0, 0.0, 30.0, 0.0}, {50, 10, 70, 10}})
        lines.push_back(
            Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{x1, y1, 1}, TPoint2D{x2, y2, 1})));
    // Each case acts on a list of two drawn chains and names how many must be left. After a full
    // rebuild, the nodes the view draws must equal the nodes the list's chains hold.
    struct TCase {
        const char* Name;
        std::function<void(TTasks&)> Act;
        int32_t ChainsLeft;
    } cases[] = {
        {"DeleteAll", [](TTasks&) { PtAlongChains.DeleteAll(); }, 0},
        {"DeleteLast", [](TTasks&) { PtAlongChains.DeleteLast(); }, 1},
        {"SortNearest",
         [](TTasks&) {
             // Sorts from a far corner. True keeps a copy of the chains, and the later case's call
             // with false goes back to that copy.
             PtAlongChains.SortNearest({-9999, 9999}, true);
             PtAlongChains.Redraw(true);
         },
         1},
        {"SortNearest then back",
         [](TTasks&) {
             PtAlongChains.SortNearest({-9999, 9999}, true);
             PtAlongChains.Redraw(true);
             PtAlongChains.SortNearest({}, false);
             PtAlongChains.Redraw(false);
         },
         2},
        // The points-along page's Cancel, and the page hiding after it.
        {"Cancel on the page",
         [](TTasks&) {
             // DeleteAll and then ClearChainDisplay, in the order that the page's Cancel and its
             // hiding run.
             PtAlongChains.DeleteAll();
             ClearChainDisplay(PtAlongChains);
         },
         0},
        // The points-along pick replaces the chain it had.
        {"a second pick",
         [](TTasks& T) { T.PickOne(StateClass<TChainInCatena>(), 60, 10, &PtAlongChains, 1); }, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from an empty list, which must leave nothing drawn.
        PtAlongChains.DeleteAllQuiet();
        ASSERT_EQ(ChainNodesShown(View), 0u);
        // Two chains drawn, one from each line.
        for (TObject2D* line : lines)
            ChainFromEntity(Drawing, *line, PtAlongChains);
        // Draws both chains, so the view holds nodes before the action.
        PtAlongChains.Redraw(false);
        ASSERT_EQ(PtAlongChains.Count(), 2);
        ASSERT_GT(ChainNodesShown(View), 0u);
        c.Act(*this);
        // SortBackupChains is a global copy kept by a sort. It is reset before the rebuild so only
        // chains in the list remain, and the next case starts without it.
        SortBackupChains.reset();
        // A full rebuild redraws from what is left; a freed chain whose path or arrow stayed in
        // the view's groups would show up here as extra nodes.
        View.RebuildAll(false);
        EXPECT_EQ(PtAlongChains.Count(), c.ChainsLeft);
        EXPECT_EQ(ChainNodesShown(View), ListNodesShown(PtAlongChains));
        // Both ways: no chains left means nothing drawn, and chains left means something drawn.
        EXPECT_EQ(c.ChainsLeft == 0, ChainNodesShown(View) == 0);
    }
    PtAlongChains.DeleteAllQuiet();
    EXPECT_EQ(ChainNodesShown(View), 0u);
}

// The page's count as the points-along tool takes it: whole, at most 100,000 points, -1 at least.
TEST_F(TTasks, ThePagesPointCountIsTakenWithinItsBounds)
{
    // 12.7 is cut to 12; any count above 100000, even 1e300, which is far beyond int range, is
    // held at 100000; a negative count becomes -1; text that is no number makes the call answer
    // false.
    struct TCase {
        const char* Typed;
        bool Taken;
        int32_t Count;
    } cases[] = {
        {"4", true, 4},        {"12.7", true, 12},      {"100000", true, 100000}, {"100001", true, 100000},
        {"1e9", true, 100000}, {"1e300", true, 100000}, {"-7", true, -1},         {"x", false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        Page.Texts["txtNumPtAlong"] = c.Typed;
        // A valid hole diameter, so the count alone decides whether the page is taken.
        Page.Texts["txtHoleDia"] = "1";
        TPtAlongOptions options;
        ASSERT_EQ(PtAlongOptionsFromPage(options), c.Taken);
        if (c.Taken) {
            EXPECT_EQ(options.Count, c.Count);
        }
    }
}

TEST_F(TTasks, AnUnchainablePickIsSaidAndChainsNothing)
{
    TFakeMainWindow main;
    TInstalledServices installed(&main);
    // A point cannot be chained, so the pick leaves the list empty and shows exactly one message
    // box.
    Drawing.AddObject(-1, std::make_unique<TPunto2D>(-1, TPoint2D{30, 0, 1}));
    TListaCatene list;
    PickOne(StateClass<TChainInCatena>(), 30, 0, &list, 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(main.Boxes.size(), 1u);
}

// ---- patterns and reports -----------------------------------------------------------------------

std::vector<TPoint2D> PointsOf(TContainer2D& C)
{
    // The positions of a container's point children in iteration order; other children, such as
    // circles, are skipped.
    std::vector<TPoint2D> v;
    TGraphicObjIterator it = C.Objects.GetIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next())
        if (auto* p = dynamic_cast<TPunto2D*>(o))
            v.push_back(p->Points().Get(0));
    return v;
}

TEST(TPatterns, GridsAndBoltCirclesTable)
{
    struct TCase {
        const char* Name;
        std::unique_ptr<TContainer2D> Made;
        TPoint2D Base;
        std::vector<TPoint2D> Points;
        int32_t Children;
    };
    // Worked cases: at 90 degrees the grid's second point lies at (0,10) and the base at (-5,0);
    // 2.9 per row counts as 2; a step of 1e39 is taken as 0, so both points sit at the origin; a
    // bolt circle of radius 50 in 90-degree steps puts its points on the axes, each with a hole of
    // diameter 6, giving 8 children and a base of -50 - 3 = -53.
    TCase cases[] = {
        {"3 x 2 grid",
         MakePointGrid(10, 5, 3, 2, 0),
         {0, 0, 1},
         {{0, 0, 1}, {10, 0, 1}, {20, 0, 1}, {0, 5, 1}, {10, 5, 1}, {20, 5, 1}},
         6},
        {"the same at 90 degrees", MakePointGrid(10, 5, 3, 2, 90), {-5, 0, 1}, {{0, 0, 1}, {0, 10, 1}}, 6},
        {"2.9 points per row are 2", MakePointGrid(10, 5, 2.9, 1, 0), {0, 0, 1}, {{0, 0, 1}, {10, 0, 1}}, 2},
        {"a count of 1e9 is capped", MakePointGrid(1, 1, 1e9, 1, 0), {0, 0, 1}, {{0, 0, 1}}, MaxPatternCount},
        {"no rows", MakePointGrid(1, 1, 3, 0, 0), {0, -1, 1}, {}, 0},
        {"10,000 rows of 10,000 are cut to the grid's cap",
         MakePointGrid(1, 1, 1e4, 1e4, 0),
         {0, 0, 1},
         {{0, 0, 1}, {1, 0, 1}},
         MaxGridPoints},
        {"a step too large for single precision counts as 0",
         MakePointGrid(1e39, 5, 2, 1, 0),
         {0, 0, 1},
         {{0, 0, 1}, {0, 0, 1}},
         2},
        {"bolt circle",
         MakeBoltCircle(50, 0, 90, 4, 6),
         {-53, -53, 1},
         {{50, 0, 1}, {0, 50, 1}, {-50, 0, 1}, {0, -50, 1}},
         8},
        {"a step of -90 is 270", MakeBoltCircle(50, 0, -90, 2, 0), {0, -50, 1}, {{50, 0, 1}, {0, -50, 1}}, 2},
        {"a first angle that is not a number counts as 0",
         MakeBoltCircle(10, std::nan(""), 90, 1, 0),
         {10, 0, 1},
         {{10, 0, 1}},
         1},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Made->Objects.Count(), c.Children);
        // The box of a circle is its profile's, a polygon within the curve tolerance.
        EXPECT_NEAR(c.Made->BasePoint.X, c.Base.X, 0.01);
        EXPECT_NEAR(c.Made->BasePoint.Y, c.Base.Y, 0.01);
        const std::vector<TPoint2D> got = PointsOf(*c.Made);
        // Only as many points as both lists hold are compared; the child count checked above
        // catches a wrong total.
        for (size_t i = 0; i < c.Points.size() && i < got.size(); ++i) {
            EXPECT_NEAR(got[i].X, c.Points[i].X, 1e-4) << i;
            EXPECT_NEAR(got[i].Y, c.Points[i].Y, 1e-4) << i;
        }
    }
    // A count that is NaN or negative gives no pattern.
    EXPECT_EQ(PatternCount(std::nan("")), 0);
    EXPECT_EQ(PatternCount(-3), 0);
}

TEST(TPatterns, ObjectsFromTypedValuesTable)
{
    struct TCase {
        const char* Name;
        std::unique_ptr<TObject2D> Made;
        TPoint2D First, Second; // a line's ends; a circle's or an arc's centre and radius point
        bool HasShape;
    };
    // A line of 2 at -45 degrees ends at (sqrt 2, -sqrt 2); an arc of diameter 20 has radius 10,
    // so its radius point is (10,0); a length of 0, 1e39 or infinity leaves both points at the
    // origin and no shape.
    TCase cases[] = {
        {"line of 30 at 90 degrees", MakePolarLine(30, 90), {0, 0, 1}, {0, 30, 1}, true},
        {"line at -45 degrees", MakePolarLine(2, -45), {0, 0, 1}, {std::sqrt(2.0), -std::sqrt(2.0), 1}, true},
        {"line of no length", MakePolarLine(0, 30), {0, 0, 1}, {0, 0, 1}, false},
        {"line too long for single precision", MakePolarLine(1e39, 0), {0, 0, 1}, {0, 0, 1}, false},
        {"circle of diameter 16", MakeCircleByDiameter(16), {0, 0, 1}, {8, 0, 1}, true},
        {"circle of infinite diameter", MakeCircleByDiameter(INFINITY), {0, 0, 1}, {0, 0, 1}, false},
        {"arc of diameter 20", MakePolarArc(20, 0, 90), {0, 0, 1}, {10, 0, 1}, true},
        {"arc of diameter 0", MakePolarArc(0, 0, 90), {0, 0, 1}, {0, 0, 1}, false},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case makes a primitive with at least two points.
        auto& prim = static_cast<TPrimitive2D&>(*c.Made);
        EXPECT_NEAR(prim.Points().Get(0).X, c.First.X, 1e-5);
        EXPECT_NEAR(prim.Points().Get(0).Y, c.First.Y, 1e-5);
        EXPECT_NEAR(prim.Points().Get(1).X, c.Second.X, 1e-5);
        EXPECT_NEAR(prim.Points().Get(1).Y, c.Second.Y, 1e-5);
        EXPECT_EQ(HasShape(*c.Made), c.HasShape);
    }
    double cx = 0, cy = 0, r = 0, sa = 0, ea = 0;
    // Angles go in as degrees and come out as radians: 30 becomes pi/6 and 120 becomes 2pi/3.
    MakePolarArc(20, 30, 120)->GetArcParams(cx, cy, r, sa, ea);
    EXPECT_NEAR(sa, std::numbers::pi / 6, 1e-12);
    EXPECT_NEAR(ea, 2 * std::numbers::pi / 3, 1e-12);
}

TEST(TReports, DrawingReportAndSmallEntities)
{
    TQV_01Cmp2D drawing;
    // An empty drawing reports zero counts and zero extents.
    TDrawingReport empty = MakeDrawingReport(drawing);
    EXPECT_EQ(empty.Lines + empty.Points + empty.Containers + empty.Texts + empty.Hidden, 0);
    EXPECT_EQ(empty.Extents.First.X, 0);
    EXPECT_EQ(empty.Extents.Second.Y, 0);

    // This line is exactly 0.025 wide; the next is 0.02 by 0.01, centred at (0.01, 0.005). With a
    // threshold of 0.025 only the second counts as small, and it has ID 1.
    drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{0.025, 0, 1}));
    drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{0.02, 0.01, 1}));
    drawing.AddObject(-1, std::make_unique<TPunto2D>(-1, TPoint2D{5, 5, 1}));
    drawing.AddObject(-1, std::make_unique<TCerchio2D>(-1, TPoint2D{5, 5, 1}, TPoint2D{6, 5, 1}));
    auto* hidden = drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{1, 1, 1}));
    // Layer 4 is hidden, so this line counts as Hidden and not among Lines, giving 2 lines, 1
    // point, 1 circle and 1 hidden.
    hidden->Layer = 4;
    drawing.Layers.GetLayer(4).Visible = false;
    const TDrawingReport r = MakeDrawingReport(drawing);
    EXPECT_EQ(r.Lines, 2);
    EXPECT_EQ(r.Points, 1);
    EXPECT_EQ(r.ArcsAndCircles, 1);
    EXPECT_EQ(r.Hidden, 1);
    // 7 adds up as 2 + 2 for the visible lines, 1 for the point and 2 for the circle.
    EXPECT_EQ(r.TotalPoints, 7);
    // The extents reach X = 6, the right edge of the circle centred at 5 with radius 1.
    EXPECT_NEAR(r.Extents.Second.X, 6, 1e-9);

    // As wide as the threshold is not small; a point never is.
    const TSmallEntities small = FindSmallEntities(drawing, 0.025);
    ASSERT_EQ(small.IDs.size(), 1u);
    EXPECT_EQ(small.IDs[0], 1);
    EXPECT_NEAR(small.Centres[0].X, 0.01, 1e-12);

    EXPECT_EQ(EntityEndPoints(drawing).size(), 6u);
}

// The small objects that the delete-small page finds and deletes are those the user sees and
// could select: it took them from hidden and locked layers too.
TEST(TReports, SmallEntitiesLeaveWhatIsHiddenOrLocked)
{
    const struct {
        const char* Name;
        bool ObjectVisible, LayerVisible, LayerActive;
        bool Found;
    } cases[] = {
        {"shown", true, true, true, true},
        {"hidden object", false, true, true, false},
        {"hidden layer", true, false, true, false},
        {"locked layer", true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TQV_01Cmp2D drawing;
        TGraphicObject* line =
            drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{0.01, 0, 1}));
        line->Layer = 3;
        line->Visible = c.ObjectVisible;
        drawing.Layers.GetLayer(3).Visible = c.LayerVisible;
        drawing.Layers.GetLayer(3).Active = c.LayerActive;
        EXPECT_EQ(FindSmallEntities(drawing, 0.025).IDs.size(), c.Found ? 1u : 0u);
    }
}

} // namespace

namespace {

// The machining part's current operation as the tab placement reads it.
class TFakeOperation : public TCurrentOperation, public TMachiningServices {
public:
    // Only the chain list and the tab list carry state. CurrentOp answers this object, so once it
    // is installed as the machining services, it is the current operation too.
    uint8_t OpType() const override { return 1; }
    TListaCatene* Chains() override { return &List; }
    bool LayerPriority() const override { return false; }
    THoleFilter HoleFilter() const override { return {}; }
    TListaTab* Tabs() override { return &TabList; }
    TEtichetta* Label() override { return nullptr; }
    double LatheToolSize() const override { return 0; }
    TCurrentOperation* CurrentOp() override { return this; }

    // The chains that tabs are projected onto and the tabs placed, reached through Chains() and
    // Tabs().
    TListaCatene List;
    TListaTab TabList;
};

// Without machining installed there is no operation, and the stand-in comes back when one is removed.
TEST(MachiningHook, StandInHasNoOperation)
{
    // Before any services are set, the default gives no current operation.
    EXPECT_EQ(Machining().CurrentOp(), nullptr);
    TFakeOperation op;
    SetMachiningServices(&op);
    EXPECT_EQ(Machining().CurrentOp(), &op);
    // Clearing the hook puts the default back.
    SetMachiningServices(nullptr);
    EXPECT_EQ(Machining().CurrentOp(), nullptr);
}

// With and without a stroke font for the markers' text: the mouse moves between the clicks
// move the marker under the mouse, without a font too.
TEST_F(TTasks, TabsArePlacedClickByClickAndTheLastOneIsDropped)
{
    // A single segment from (10,0) to (90,0) with ID 5, which every placed tab must name.
    TFakeOperation op;
    SetMachiningServices(&op);
    auto chain = std::make_unique<TCatena>();
    chain->AddVertex(TAVertice::CreatePoint({10, 0}, 0));
    chain->AddVertex(TAVertice::CreatePoint({90, 0}, 0));
    chain->ID = 5;
    op.List.AddChain(std::move(chain));
    const std::unique_ptr<TVectFont> font = MakeTestStrokeFont();
    struct TCase {
        int Clicks;
        bool Font;
        int32_t Tabs;
    } cases[] = {{1, true, 0}, {3, true, 2}, {3, false, 2}, {1, false, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Clicks) + (c.Font ? " clicks, a font" : " clicks, no font"));
        // Clears the previous case's tabs and markers, and the font registry, so only a case with
        // Font has a font.
        op.TabList.DeleteAll(Drawing);
        CADCoreClearFontRegistry();
        if (c.Font) {
            ASSERT_TRUE(RegisterTestFont(1, *font));
        }
        ASSERT_TRUE(Prog.StartOperation(StateClass<TMuoveDinamico>(),
                                        std::make_unique<TMuoveDinamicoParam>(nullptr, 1, 4, &op.TabList)));
        for (int i = 0; i < c.Clicks; ++i) {
            // The clicks fall at X = 20, 40 and 60 with Y = 3, and the moves around them go before
            // and after each click.
            Move(15 + 20 * i, 4);
            Click(20 + 20 * i, 3);
            Move(25 + 20 * i, 2);
        }
        // A move after the last click, with the operation still expected to be running until
        // ueDone.
        Move(80, 2);
        ASSERT_TRUE(Prog.OperationRunning);
        Prog.SendUserEvent(ueDone);
        ASSERT_EQ(op.TabList.Count(), c.Tabs);
        // Each kept tab leaves one marker container in the drawing.
        EXPECT_EQ(Drawing.ObjectsCount(), c.Tabs); // the markers
        if (c.Tabs > 0) {
            EXPECT_EQ(op.TabList.Tabs[0]->ChainID, 5);
            EXPECT_NEAR(op.TabList.Tabs[0]->ChainPoint.Y, 0, 1e-9);
            // The first click at (20,3) projects onto the chain on Y = 0, about three units away.
            EXPECT_NEAR(op.TabList.Tabs[0]->Distance, 3, 0.2);
            // A point, a circle, and the text when there is a font to write it in.
            auto* marker = dynamic_cast<TContainer2D*>(Drawing.GetObject(op.TabList.Tabs[0]->MarkerID));
            ASSERT_NE(marker, nullptr);
            // A point and a circle, plus the text when a font is registered: 3 children, else 2.
            EXPECT_EQ(marker->Objects.Count(), c.Font ? 3 : 2);
        }
    }
    // Deleting the tabs also removes their markers, so the drawing ends empty; the font registry
    // and the hook are then reset for later tests.
    op.TabList.DeleteAll(Drawing);
    EXPECT_EQ(Drawing.ObjectsCount(), 0);
    CADCoreClearFontRegistry();
    SetMachiningServices(nullptr);
}

} // namespace

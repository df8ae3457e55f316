// The drawing and editing commands used as a user does: toolbar buttons, shortcuts, clicks on the
// view and the Enter and Esc keys, all real events; the objects that result and their undo.
#include "ShellFixture.h"

#include "QVCmp.h"
#include "QVContainer.h"
#include "QVCurves.h"
#include "QVDrawTasks.h"
#include "QVEntity.h"
#include "QVFileDialog.h"
#include "QVGeoPage.h"
#include "QVInfoEdit.h"
#include "QVInfoEditWidget.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVTasks.h"
#include "QVVariabili.h"
#include "SavedBytes.h"
#include "SceneWidget.h"
#include "UndoRedo.h"

#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// The program-wide objects, as the program publishes them.
struct TPublished {
    TQV_00Prog* Prog = CADProgram;
    TQV_01Cmp2D* Drawing = ::Drawing;
    TUndoRedo* UndoLog = UndoRedo;
};

struct DrawCommands : TShellFixture {
    TPublished O() { return {}; }

    QPoint ViewPoint(double X, double Y) const
    {
        const TPoint p = DrawingView->WorldToScreen({X, Y, 1});
        return {p.X, p.Y};
    }
    // The system's events through the main window, at a world point of the view.
    void ViewMouse(QTest::MouseAction Action, double X, double Y)
    {
        TSceneWidget* viewer = Main().Viewer();
        QTest::mouseEvent(Action, Main().windowHandle(),
                          Action == QTest::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier,
                          viewer->mapTo(&Main(), ViewPoint(X, Y)));
    }
    void ViewClick(double X, double Y)
    {
        ViewMouse(QTest::MouseMove, X, Y);
        ViewMouse(QTest::MouseClick, X, Y);
        // Clicks far apart in time: no double clicks.
        QTest::qWait(QApplication::doubleClickInterval() / 2 + 10);
    }
    void Key(Qt::Key K)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &Main(), K);
    }
    void Button(QToolBar* Bar, const char* Name)
    {
        auto* b = qobject_cast<QToolButton*>(Bar->widgetForAction(Main().Command(Name)));
        ASSERT_NE(b, nullptr) << Name;
        // The button's own part, not its drop-down arrow.
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(4, b->height() / 2));
    }
    std::vector<TObject2D*> Objects()
    {
        std::vector<TObject2D*> out;
        TGraphicObjIterator it = O().Drawing->ObjectsIterator();
        for (TGraphicObject* o = it.First(); o; o = it.Next())
            out.push_back(static_cast<TObject2D*>(o));
        return out;
    }
    std::vector<std::string> RecentNames()
    {
        std::vector<std::string> out;
        for (QAction* a : Form().tbrMRU->actions())
            out.push_back(a->objectName().toStdString());
        return out;
    }
    // Within a pixel of where it was clicked.
    void ExpectAt(const TPoint2D& P, double X, double Y)
    {
        const double pixel = DrawingView->PixelSize();
        EXPECT_NEAR(P.X, X, pixel);
        EXPECT_NEAR(P.Y, Y, pixel);
    }
};

TEST_F(DrawCommands, ALineByItsShortcutThenEnterRepeatsItAndEscCancels)
{
    Start();
    QTest::keyClick(&Main(), Qt::Key_F4);
    ASSERT_TRUE(O().Prog->OperationRunning);
    ViewClick(10, 10);
    ViewMouse(QTest::MouseMove, 30, 20);
    ViewClick(30, 20);
    EXPECT_FALSE(O().Prog->OperationRunning);
    ASSERT_EQ(Objects().size(), 1u);
    auto* line = dynamic_cast<TLine2D*>(Objects()[0]);
    ASSERT_NE(line, nullptr);
    ExpectAt(line->Points().Get(0), 10, 10);
    ExpectAt(line->Points().Get(1), 30, 20);
    EXPECT_EQ(O().UndoLog->RecordCount(), 1);
    // The recorded command's end is told once.
    EXPECT_EQ(Form().StatusBarMess->text().toStdString(), GetLangString(486));
    EXPECT_EQ(RecentNames(), std::vector<std::string>{"mnuLineEndPt"});
    // Enter with nothing running draws another line; its prompt replaces the message.
    Key(Qt::Key_Return);
    ASSERT_TRUE(O().Prog->OperationRunning);
    EXPECT_NE(Form().StatusBarMess->text().toStdString(), GetLangString(486));
    ViewClick(40, 0);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(O().Prog->OperationRunning);
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_EQ(DrawingView->RubberBandObject, nullptr);
    EXPECT_EQ(O().UndoLog->RecordCount(), 1);
    Button(Form().tbrEdit, "sbtUndo");
    EXPECT_EQ(O().UndoLog->RecordCount(), 0);
    EXPECT_TRUE(Objects().empty());
}

// One drawing command as a user gives it: the command, then clicks on the view ('c'), moves of
// the mouse ('m'), Enter ('e') or Esc ('x'); the object that results (its class, empty when none)
// and its first points in the drawing.
struct TDrawStep {
    char Kind;
    double X = 0, Y = 0;
};
struct TDrawCase {
    const char* Command;
    std::vector<TDrawStep> Steps;
    const char* Class;
    std::vector<TPoint2D> Points;
};

TEST_F(DrawCommands, EachDrawingCommandFromItsClicksAndKeys)
{
    const auto c = [](double X, double Y) { return TDrawStep{'c', X, Y}; };
    const auto m = [](double X, double Y) { return TDrawStep{'m', X, Y}; };
    const TDrawStep enter{'e'}, esc{'x'};
    const TDrawCase cases[] = {
        {"mnuPointPosition", {m(3, 3), c(5, 4)}, "TPunto2D", {{5, 4, 1}}},
        {"mnuLineEndPt", {c(-10, 5), m(0, 0), c(20, -5)}, "TLine2D", {{-10, 5, 1}, {20, -5, 1}}},
        {"sbtRectangle", {c(-20, -10), c(10, 15)}, "TFrame2D", {{-20, -10, 1}, {10, 15, 1}}},
        {"mnuCircleCtPt", {c(10, 10), c(13, 14)}, "TCerchio2D", {{10, 10, 1}, {13, 14, 1}}},
        // The centre of the circle through three points, and the first of them.
        {"mnuCircle3Pt", {c(0, 0), c(20, 0), m(10, 10), c(10, 10)}, "TArco2D", {{10, 0, 1}, {20, 0, 1}}},
        {"mnuArcCtPtSaEa",
         {c(10, 10), c(20, 10), c(10, 20), c(0, 10)},
         "TArco2D",
         {{10, 10, 1}, {20, 10, 1}}},
        {"mnuArc3Pt", {c(-20, 0), c(0, 20), c(20, 0)}, "TArco2D", {{0, 0, 1}}},
        {"mnuEllipseClose", {c(-20, -10), c(20, 10)}, "TEllipse2D", {}},
        {"mnuEllipseOpen", {c(-20, -10), c(20, 10), c(20, 0), c(0, 10)}, "TEllipseOpen2D", {}},
        // Enter keeps the point under the cursor as the last vertex.
        {"sbtPoly",
         {c(0, 0), c(20, 0), c(20, 20), m(0, 20), enter},
         "TPolyline2D",
         {{0, 0, 1}, {20, 0, 1}, {20, 20, 1}, {0, 20, 1}}},
        {"sbtSpline",
         {c(-30, 0), c(-10, 20), c(10, -20), m(30, 0), enter},
         "TBSpline2D",
         {{-30, 0, 1}, {-10, 20, 1}, {10, -20, 1}, {30, 0, 1}}},
        // Esc half way leaves nothing behind.
        {"mnuLineEndPt", {c(-10, 5), m(0, 0), esc}, "", {}},
        {"sbtPoly", {c(0, 0), c(20, 0), m(20, 20), esc}, "", {}},
        {"mnuArcCtPtSaEa", {c(10, 10), c(20, 10), m(10, 20), esc}, "", {}},
        // Three points on one line make no circle: the user is told, nothing is drawn.
        {"mnuCircle3Pt", {c(0, 0), c(10, 0), c(20, 0)}, "", {}},
    };
    Start();
    for (const TDrawCase& k : cases) {
        SCOPED_TRACE(k.Command + std::string(" ") + (*k.Class ? k.Class : "nothing"));
        O().Drawing->DeleteAllObjects();
        O().UndoLog->Clear();
        Boxes.clear();
        DrawingView->RebuildAll(false);
        DrawingView->ZoomToBox({{-50, -50, 0, 1}, {50, 50, 0, 1}});
        QApplication::processEvents();
        const std::vector<uint8_t> before = Saved(*O().Drawing);
        Main().Command(k.Command)->trigger();
        ASSERT_TRUE(O().Prog->OperationRunning);
        for (size_t i = 0; i < k.Steps.size(); ++i) {
            // Until the last step the object is only a preview: the drawing is as it was.
            EXPECT_EQ(Saved(*O().Drawing), before) << "before step " << i;
            const TDrawStep& s = k.Steps[i];
            if (s.Kind == 'c')
                ViewClick(s.X, s.Y);
            else if (s.Kind == 'm')
                ViewMouse(QTest::MouseMove, s.X, s.Y);
            else
                Key(s.Kind == 'e' ? Qt::Key_Return : Qt::Key_Escape);
        }
        EXPECT_FALSE(O().Prog->OperationRunning);
        EXPECT_EQ(DrawingView->RubberBandObject, nullptr);
        const std::vector<TObject2D*> objects = Objects();
        if (!*k.Class) {
            EXPECT_TRUE(objects.empty());
            EXPECT_EQ(Saved(*O().Drawing), before);
            EXPECT_EQ(O().UndoLog->RecordCount(), 0);
            continue;
        }
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(objects[0]->ClassName(), k.Class);
        auto& prim = static_cast<TPrimitive2D&>(*objects[0]);
        ASSERT_GE(prim.Points().Count(), int32_t(k.Points.size()));
        // Clicks land on whole pixels; a centre found from three of them within two.
        const double tol = 2 * DrawingView->PixelSize();
        for (size_t i = 0; i < k.Points.size(); ++i) {
            const TPoint2D p = prim.GetModelTransform().TransformPoint2D(prim.Points().Get(int32_t(i)));
            EXPECT_NEAR(p.X, k.Points[i].X, tol) << i;
            EXPECT_NEAR(p.Y, k.Points[i].Y, tol) << i;
        }
        EXPECT_EQ(RecentNames().front(), k.Command);
        ASSERT_EQ(O().UndoLog->RecordCount(), 1);
        Button(Form().tbrEdit, "sbtUndo");
        EXPECT_EQ(Saved(*O().Drawing), before);
    }
}

// The status bar asks for the point still to pick: the first, then the second, then the next
// ones; not "the first point" again while the second is picked.
TEST_F(DrawCommands, ThePromptAsksForThePointStillToPick)
{
    Start();
    const std::string first = GetLangString("474"), second = GetLangString("485"),
                      next = GetLangString("476");
    const struct {
        const char* Command;
        std::vector<std::string> Prompts; // before the first click, then after each click
    } cases[] = {
        {"mnuLineEndPt", {first, second}},
        {"sbtRectangle", {first, second}},
        {"mnuCircleCtPt", {first, second}},
        {"mnuEllipseClose", {first, second}},
        {"mnuCircle3Pt", {first, second, next}},
        {"mnuArc3Pt", {first, second, next}},
        {"sbtPoly", {first, second, next, next}},
        {"sbtSpline", {first, second, next}},
        {"mnuArcCtPtSaEa", {GetLangString("475"), second, next, next}},
        {"mnuEllipseOpen", {GetLangString("482"), second, next, next}},
    };
    DrawingView->ZoomToBox({{-50, -50, 0, 1}, {50, 50, 0, 1}});
    const TPoint2D clicks[] = {{-20, -10, 1}, {20, 10, 1}, {20, 0, 1}, {0, 15, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        Main().Command(c.Command)->trigger();
        ASSERT_TRUE(O().Prog->OperationRunning);
        for (size_t i = 0; i < c.Prompts.size(); ++i) {
            EXPECT_EQ(Form().StatusBarMess->text().toStdString(), c.Prompts[i]) << "after " << i << " clicks";
            if (i + 1 < c.Prompts.size())
                ViewClick(clicks[i].X, clicks[i].Y);
        }
        Key(Qt::Key_Escape);
        EXPECT_FALSE(O().Prog->OperationRunning);
    }
}

// "Done." tells that a command has done its work: not after Esc, the status bar's Cancel or the
// pop-up's Cancel ended it.
TEST_F(DrawCommands, DoneIsToldOnlyWhenTheCommandWasNotCancelled)
{
    const struct {
        const char* Name;
        std::function<void(DrawCommands&)> End;
        bool Done;
    } cases[] = {
        {"the second point", [](DrawCommands& T) { T.ViewClick(30, 20); }, true},
        {"Esc", [](DrawCommands& T) { T.Key(Qt::Key_Escape); }, false},
        {"the status bar's Cancel",
         [](DrawCommands& T) { QTest::mouseClick(T.Form().sbtCancel, Qt::LeftButton); }, false},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Main().Command("mnuLineEndPt")->trigger();
        ViewClick(10, 10);
        ViewMouse(QTest::MouseMove, 30, 20);
        c.End(*this);
        EXPECT_FALSE(O().Prog->OperationRunning);
        EXPECT_EQ(Form().StatusBarMess->text().toStdString() == GetLangString(486), c.Done)
            << Form().StatusBarMess->text().toStdString();
    }
}

// The polyline's page of buttons under the tree goes with its task: it stayed through every
// later command.
TEST_F(DrawCommands, ThePolylinesButtonsGoWithItsTask)
{
    Start();
    TInfoEditWidget* panel = Main().GeoPage()->PanelWidget();
    for (const bool done : {true, false}) {
        SCOPED_TRACE(done ? "done" : "cancelled");
        Main().Command("sbtPoly")->trigger();
        ASSERT_TRUE(O().Prog->OperationRunning);
        EXPECT_EQ(panel->ButtonCount(), 2);
        ViewClick(0, 0);
        ViewClick(20, 0);
        Key(done ? Qt::Key_Return : Qt::Key_Escape);
        EXPECT_FALSE(O().Prog->OperationRunning);
        EXPECT_EQ(panel->ButtonCount(), 0);
        // Nor does a later command that has no page of its own bring them back.
        Main().Command("mnuZoomIn")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(panel->ButtonCount(), 0);
        EXPECT_NE(InfoEdit->Layout().Caption, GetLangString(1600));
    }
}

TEST_F(DrawCommands, APolylineIsDeletedAndUndoBringsItBack)
{
    Start();
    Button(Form().tbrCreate, "sbtPoly");
    ViewClick(0, 0);
    ViewClick(20, 0);
    ViewClick(20, 20);
    Key(Qt::Key_Return);
    ASSERT_EQ(Objects().size(), 1u);
    auto* poly = dynamic_cast<TPolyline2D*>(Objects()[0]);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->Points().Count(), 3);
    const int32_t id = poly->ID;
    // Delete by its drop-down button: pick the polyline, then Enter.
    Button(Form().tbrEdit, "sbtDelete");
    ViewClick(10, 0);
    Key(Qt::Key_Return);
    EXPECT_TRUE(Objects().empty());
    EXPECT_EQ(RecentNames(), (std::vector<std::string>{"mnuDelete", "sbtPoly"}));
    Button(Form().tbrEdit, "sbtUndo");
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0]->ID, id);
}

TEST_F(DrawCommands, AToolWindowTaskEndsOnce)
{
    // A task whose end hides the tool window: the hide cancels whatever runs, and that must not
    // reach the task that has just ended.
    Start();
    Main().ToolWinTasks.push_back(StateClass<TQV_40DrawSizedPrimitive>());
    int ends = 0;
    auto handler = O().Prog->OnEndOperation;
    O().Prog->OnEndOperation = [&](TQV_00CADProg& P, TCADStateClass Op, TQV_00CADPrgParam* Param) {
        ++ends;
        handler(P, Op, Param);
    };
    QTest::keyClick(&Main(), Qt::Key_F4);
    ToolWin().ShowPages({"tabTranslate"}, "twTrans", 250, 214);
    ASSERT_TRUE(ToolWin().isVisible());
    ViewClick(10, 10);
    ViewClick(30, 20);
    EXPECT_FALSE(ToolWin().isVisible());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_FALSE(O().Prog->OperationRunning);
    O().Prog->OnEndOperation = handler;
}

TEST_F(DrawCommands, ADropDownRepeatsItsLastChoice)
{
    Start();
    Main().Command("mnuCircle3Pt")->trigger();
    Key(Qt::Key_Escape);
    // The Arc button now shows and runs the three-point circle.
    EXPECT_EQ(Main().Command("sbtArc")->toolTip(), Main().Command("mnuCircle3Pt")->toolTip());
    Button(Form().tbrCreate, "sbtArc");
    ViewClick(0, 0);
    ViewClick(10, 0);
    ViewClick(5, 5);
    ASSERT_EQ(Objects().size(), 1u);
    auto* arc = dynamic_cast<TArco2D*>(Objects()[0]);
    ASSERT_NE(arc, nullptr);
    ExpectAt(arc->Points().Get(0), 5, 0);
}

TEST_F(DrawCommands, ALineIsDrawnMovedDeletedAndBothUndone)
{
    Start();
    QTest::keyClick(&Main(), Qt::Key_F4);
    ViewClick(10, 10);
    ViewClick(30, 10);
    ASSERT_EQ(Objects().size(), 1u);
    const int32_t id = Objects()[0]->ID;
    // Transform: pick the line, Enter; the page shows; move (not copy) by (0, 20).
    Button(Form().tbrEdit, "sbtXform");
    ViewClick(20, 10);
    Key(Qt::Key_Return);
    ASSERT_TRUE(ToolWin().isVisible());
    auto* move = ToolWin().findChild<QRadioButton*>("rbtTransMove");
    ASSERT_NE(move, nullptr);
    QTest::mouseClick(move, Qt::LeftButton, Qt::NoModifier, QPoint(5, move->height() / 2));
    ViewClick(10, 10);
    ViewMouse(QTest::MouseMove, 10, 30);
    ViewClick(10, 30);
    EXPECT_FALSE(ToolWin().isVisible());
    ASSERT_EQ(Objects().size(), 1u);
    auto* line = static_cast<TLine2D*>(Objects()[0]);
    ExpectAt(line->GetModelTransform().TransformPoint2D(line->Points().Get(0)), 10, 30);
    // Delete it.
    Button(Form().tbrEdit, "sbtDelete");
    ViewClick(20, 30);
    Key(Qt::Key_Return);
    EXPECT_TRUE(Objects().empty());
    // Two undos: back, and back where it was drawn.
    Button(Form().tbrEdit, "sbtUndo");
    ASSERT_EQ(Objects().size(), 1u);
    Button(Form().tbrEdit, "sbtUndo");
    ASSERT_EQ(Objects().size(), 1u);
    line = static_cast<TLine2D*>(Objects()[0]);
    EXPECT_EQ(line->ID, id);
    ExpectAt(line->GetModelTransform().TransformPoint2D(line->Points().Get(0)), 10, 10);
}

TEST_F(DrawCommands, AToolThatRefusesWhatWasPickedSaysSoAndTheProgramIsIdle)
{
    // Control points are for primitives: a container picked is refused with a message, and the
    // program is idle again.
    Start();
    std::vector<std::unique_ptr<TGraphicObject>> children;
    children.push_back(std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{20, 0, 1}));
    ::Drawing->AddObject(-1, std::make_unique<TContainer2D>(-1, std::move(children)));
    DrawingView->RebuildAll(false);
    Main().Command("mnuMoveNode")->trigger();
    ASSERT_TRUE(O().Prog->OperationRunning);
    ViewClick(10, 0);
    QApplication::processEvents();
    EXPECT_FALSE(O().Prog->OperationRunning);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "TQV_51EditSelectedPrimitive: Invalid param");
    // A command that failed is not done.
    EXPECT_NE(Form().StatusBarMess->text().toStdString(), GetLangString(486));
}

TEST_F(DrawCommands, TheRecentBarKeepsTenNewestFirstAndEnterWithNoneDoesNothing)
{
    Start();
    Key(Qt::Key_Return);
    EXPECT_FALSE(O().Prog->OperationRunning);
    EXPECT_TRUE(RecentNames().empty());
    const std::vector<std::string> commands = {"mnuPointPosition", "mnuLineEndPt",    "sbtRectangle",
                                               "mnuCircleCtPt",    "mnuCircle3Pt",    "mnuArcCtPtSaEa",
                                               "mnuArc3Pt",        "mnuEllipseClose", "mnuEllipseOpen",
                                               "sbtPoly",          "sbtSpline",       "mnuLineEndPt"};
    for (const std::string& name : commands)
        Main().Command(name)->trigger();
    Key(Qt::Key_Escape);
    // The line again moved to the front, not twice; the point, the oldest, fell off.
    EXPECT_EQ(RecentNames(),
              (std::vector<std::string>{"mnuLineEndPt", "sbtSpline", "sbtPoly", "mnuEllipseOpen",
                                        "mnuEllipseClose", "mnuArc3Pt", "mnuArcCtPtSaEa", "mnuCircle3Pt",
                                        "mnuCircleCtPt", "sbtRectangle"}));
}

TEST_F(DrawCommands, SnapOrthoAndWindowSelectionSwitches)
{
    Start();
    // One snap item at most; each sets what the program snaps to.
    struct TSnapCase {
        const char* Item;
        int32_t Mode;
    };
    for (const TSnapCase& c : {TSnapCase{"mnuSnapEnd", smEndPoint}, TSnapCase{"mnuSnapMid", smMidPoint},
                               TSnapCase{"mnuSnapCenter", smCenter}, TSnapCase{"mnuSnapPoint", smPoint},
                               TSnapCase{"mnuSnapAuto", smAuto}}) {
        SCOPED_TRACE(c.Item);
        Main().Command(c.Item)->trigger();
        EXPECT_EQ(O().Prog->SnapMode, c.Mode);
        for (const char* other : {"mnuSnapEnd", "mnuSnapMid", "mnuSnapCenter", "mnuSnapPoint", "mnuSnapAuto"})
            EXPECT_EQ(Main().Command(other)->isChecked(), std::string(other) == c.Item) << other;
    }
    // Unchecking the checked one snaps to nothing.
    Main().Command("mnuSnapAuto")->trigger();
    EXPECT_EQ(O().Prog->SnapMode, smNone);

    Main().Command("mnuOrtho")->trigger();
    EXPECT_TRUE(O().Prog->UseOrto);
    Main().Command("sbtUseOrtho")->trigger();
    EXPECT_FALSE(O().Prog->UseOrto);

    // The transform's selection: one by one, or by a window while the switch is on; commands
    // without a window form keep theirs.
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window);
        Main().Command("mnuWinSelect")->setChecked(window);
        Main().Command("mnuTranslate")->trigger();
        EXPECT_EQ(O().Prog->CurrentOperation,
                  window ? StateClass<TQV_51WinSelectObjects>() : StateClass<TQV_50SelectObjects>());
        Main().Command("mnuDelete")->trigger();
        EXPECT_EQ(O().Prog->CurrentOperation, StateClass<TQV_50SelectObjects>());
        Key(Qt::Key_Escape);
    }
    Main().Command("mnuWinSelect")->setChecked(false);
}

TEST_F(DrawCommands, ThePopUpOffersDoneWhileATaskRunsAndNoZoomInsideAZoom)
{
    Start();
    auto* popup = Main().findChild<QMenu*>("PopupDestro");
    ASSERT_NE(popup, nullptr);
    // What the pop-up offers, as it shows; it closes again at once.
    const auto offered = [&](const char* Name) {
        popup->popup(Main().mapToGlobal(QPoint(200, 200)));
        const bool on = Main().Command(Name)->isEnabled();
        popup->close();
        return on;
    };
    EXPECT_FALSE(offered("mnuDone"));
    EXPECT_TRUE(offered("mnuZoomIn"));
    QTest::keyClick(&Main(), Qt::Key_F4);
    EXPECT_TRUE(offered("mnuDone"));
    EXPECT_TRUE(offered("mnuZoomWindow"));
    // A zoom window inside the line: the line waits, and no zoom starts inside the zoom.
    Main().Command("mnuZoomWindow")->trigger();
    ASSERT_TRUE(O().Prog->IsSuspended);
    EXPECT_FALSE(offered("mnuZoomIn"));
    EXPECT_FALSE(offered("mnuPan"));
    // Closed, the pop-up leaves the buttons as they were.
    EXPECT_TRUE(Main().Command("sbtZoomIn")->isEnabled());
    Key(Qt::Key_Escape);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(O().Prog->OperationRunning);
    // A pan started alone.
    Main().Command("mnuPan")->trigger();
    ASSERT_TRUE(O().Prog->OperationRunning);
    EXPECT_FALSE(offered("mnuAutozoom"));
    Key(Qt::Key_Escape);
    EXPECT_TRUE(offered("mnuAutozoom"));
}

TEST_F(DrawCommands, CommandsWithPagesOrPicksOnlyHideThePanelWhileTheyRun)
{
    Start();
    QTest::keyClick(&Main(), Qt::Key_F4);
    ASSERT_NE(InfoEdit, nullptr);
    EXPECT_TRUE(InfoEdit->Layout().GroupVisible);
    Key(Qt::Key_Escape);
    // (The offset's page would stay open after Esc: its own test closes it.)
    for (const char* name : {"mnuTranslate", "mnuRotate", "mnuMirror", "mnuScale", "mnuExplode",
                             "mnuMoveNode", "mnuLinePerp", "mnuArcTangent1", "mnuOffset"}) {
        SCOPED_TRACE(name);
        Main().Command(name)->trigger();
        ASSERT_TRUE(O().Prog->OperationRunning);
        EXPECT_FALSE(InfoEdit->Layout().GroupVisible);
        Key(Qt::Key_Escape);
        EXPECT_FALSE(O().Prog->OperationRunning);
        EXPECT_TRUE(InfoEdit->Layout().GroupVisible);
    }
}

// A drawing opened in place of another takes with it what the property panel showed of the old
// one: the last line's values do not stay, hidden to come back with the next command's end.
TEST_F(DrawCommands, OpeningADrawingClearsThePanelOfTheOldOne)
{
    Start();
    auto other = std::make_unique<TQV_01Cmp2D>();
    other->AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{5, 5, 1}));
    const std::string name = Data.Path() + "/other.pnc";
    other->SaveToFile(name);
    other.reset();

    QTest::keyClick(&Main(), Qt::Key_F4);
    ViewClick(10, 10);
    ViewMouse(QTest::MouseMove, 30, 20);
    ViewClick(30, 20);
    ASSERT_FALSE(O().Prog->OperationRunning);
    const TInfoEditLayout& panel = InfoEdit->Layout();
    // The line's values, as its command left them in the panel.
    const std::vector<std::vector<std::string>> line = panel.Cells;
    const std::string caption = panel.Caption;
    ASSERT_FALSE(caption.empty());
    ASSERT_FALSE(line.empty());
    ASSERT_FALSE(line[0][0].empty());

    SetFileDialogAnswerer([&name](const TFileDialogRequest&) { return name; });
    Answers.push_back(TMsgResult::Discard); // the old drawing's changes are not saved
    Main().Viewer()->setFocus();
    QTest::keyClick(Main().Viewer(), Qt::Key_O, Qt::ControlModifier);
    QApplication::processEvents();
    SetFileDialogAnswerer(nullptr);
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(CurrentFile.FileName, name);
    EXPECT_FALSE(panel.GroupVisible);
    EXPECT_TRUE(panel.Caption.empty());
    EXPECT_TRUE(panel.Cells.empty());
}

} // namespace

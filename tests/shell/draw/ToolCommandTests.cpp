// The offset, points-along, small-objects, report and end-point commands used as a user does: the
// command's action, clicks on the view and on the tool window's pages, typed values; the objects
// that result and their undo.
#include "ShellFixture.h"

#include "QVCmp.h"
#include "QVEntity.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVVariabili.h"
#include "SceneWidget.h"
#include "UndoRedo.h"
#include "UnitCatena.h"
#include "UnitToolWin.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Fixture for the tool-window commands: each test starts the shell and shows world x 0 to 100 and
// y -50 to 50, so every line the tests draw, from x 10 to 90 and y 0 to 20, lies inside the view
// where a click can pick it.
struct ToolCommands : TShellFixture {
    void SetUp() override
    {
        TShellFixture::SetUp();
        Start();
        DrawingView->ZoomToBox({{0, -50, 0, 1}, {100, 50, 0, 1}});
    }

    QPoint ViewPoint(double X, double Y) const
    {
        // WorldToScreen gives pixels within the view widget; ViewClick then maps them into the
        // main window.
        const TPoint p = DrawingView->WorldToScreen({X, Y, 1});
        return {p.X, p.Y};
    }
    void ViewClick(double X, double Y)
    {
        TSceneWidget* viewer = Main().Viewer();
        // The events go to the main window's handle, so the view's point is carried into the main
        // window's coordinates.
        const QPoint at = viewer->mapTo(&Main(), ViewPoint(X, Y));
        // A move comes first so the cursor is already at the point when the button goes down, as
        // with a real hand.
        QTest::mouseEvent(QTest::MouseMove, Main().windowHandle(), Qt::NoButton, Qt::NoModifier, at);
        QTest::mouseEvent(QTest::MouseClick, Main().windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        // The pause lets the click's events be handled before the next step; it is half the
        // double-click interval plus 10 ms.
        QTest::qWait(QApplication::doubleClickInterval() / 2 + 10);
    }
    template <class T> T* Control(const char* Name)
    {
        // EXPECT rather than ASSERT, since ASSERT works only in functions returning void; a
        // control that is not found fails the test and comes back null.
        T* c = ToolWin().findChild<T*>(Name);
        EXPECT_NE(c, nullptr) << Name;
        return c;
    }
    void Type(const char* Name, const char* Text)
    {
        auto* edit = Control<QLineEdit>(Name);
        // Focus and a full selection make the typed keys replace the field's text rather than add
        // to it.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, Text);
    }
    // Taking a QAbstractButton lets one helper press push buttons, radio buttons, check boxes and
    // tool buttons alike.
    void Press(const char* Name) { QTest::mouseClick(Control<QAbstractButton>(Name), Qt::LeftButton); }
    void Run(const char* Command) { Main().Command(Command)->trigger(); }
    TLine2D* AddLine(double X1, double Y1, double X2, double Y2)
    {
        TLine2D* l =
            ::Drawing->AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{X1, Y1, 1}, TPoint2D{X2, Y2, 1}));
        // The view is rebuilt so the new line is drawn, and can be picked, before the next click.
        DrawingView->RebuildAll(false);
        return l;
    }
    int Count() const { return ::Drawing->ObjectsCount(); }
};

TEST_F(ToolCommands, OffsetMovesAPickedLineAndOneUndoBringsItBack)
{
    AddLine(20, 0, 80, 0);
    Run("mnuOffset");
    ASSERT_TRUE(ToolWin().isVisible());
    // Move mode shifts the picked line itself instead of adding a copy, so the drawing still holds
    // one object afterwards.
    Press("rbtOffsetMove");
    ViewClick(50, 0);
    Type("txtOffsetDist", "5");
    Press("sbtFlipOffset");
    Press("sbtOffsetOk");
    EXPECT_FALSE(ToolWin().isVisible());
    ASSERT_EQ(Count(), 1);
    // A first object that is not a line gives -1, so the checks below fail instead of reading a
    // wrong type.
    const auto firstY = [] {
        TGraphicObjIterator it = ::Drawing->ObjectsIterator();
        auto* line = dynamic_cast<TLine2D*>(it.First());
        return line ? line->Points().Get(0).Y : -1.0;
    };
    // Only the distance is checked, not the side the flip chose, so the sign is dropped.
    EXPECT_NEAR(std::abs(firstY()), 5, 1e-9);
    Main().Command("sbtUndo")->trigger();
    ASSERT_EQ(Count(), 1);
    EXPECT_NEAR(firstY(), 0, 1e-9);
}

// The distance field takes a number with an exponent as it reads ("1e1" is 10), and a text that
// reads as no finite number ("1e400", once turned into 1400) is refused: the distance stays.
TEST_F(ToolCommands, TheOffsetDistanceIsAWholeFiniteNumberOrStaysAsItWas)
{
    // Distance is what the line's Y must end at: "1e1" reads as 10; "1e400" as a whole is not
    // finite, so the 1 typed before stays; in "2x" the x is not taken, leaving 2.
    const struct {
        const char* Name;
        bool Paste;
        const char* Input;
        double Distance;
    } cases[] = {
        {"typed 1e1", false, "1e1", 10},
        {"pasted 1e400", true, "1e400", 1},
        {"typed 2x", false, "2x", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ::Drawing->DeleteAllObjects();
        AddLine(20, 0, 80, 0);
        Run("mnuOffset");
        ASSERT_TRUE(ToolWin().isVisible());
        Press("rbtOffsetMove");
        ViewClick(50, 0);
        // The field shows the distance of the command before: 1 first.
        Type("txtOffsetDist", "1");
        auto* edit = Control<QLineEdit>("txtOffsetDist");
        // The new input replaces the 1 instead of being appended to it.
        edit->selectAll();
        if (c.Paste) {
            // A paste hands the field the whole text in one edit, not key by key.
            QApplication::clipboard()->setText(c.Input);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(edit, c.Input);
        }
        Press("sbtOffsetOk");
        ASSERT_EQ(Count(), 1);
        TGraphicObjIterator it = ::Drawing->ObjectsIterator();
        auto* line = dynamic_cast<TLine2D*>(it.First());
        ASSERT_NE(line, nullptr);
        EXPECT_NEAR(std::abs(line->Points().Get(0).Y), c.Distance, 1e-9);
    }
}

// A page that only shows a result has a Close button and leaves the main window on; a command
// started meanwhile takes its place. The offset's page goes once its task ended, also by Esc.
TEST_F(ToolCommands, AResultPageLeavesTheMainWindowOnAndClosesByItsButton)
{
    // Show brings up a page that only reports; Close names that page's own button.
    const struct {
        const char* Name;
        std::function<void(ToolCommands&)> Show;
        const char* Close;
    } cases[] = {
        {"the drawing report", [](ToolCommands& T) { T.Run("mnuInfoEntities"); }, "sbtInfoDbClose"},
        {"an explode's report",
         [](ToolCommands& T) {
             T.Run("mnuExplode");
             T.ViewClick(50, 0);
             // Keys go to the focused widget, or to the main window when nothing has focus; Return
             // ends the explode's pick so its report shows.
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &T.Main(),
                             Qt::Key_Return);
         },
         "sbtExplodeClose"},
    };
    // Every case runs twice: once closed by its button, once replaced by a newly started offset.
    for (const bool byButton : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (byButton ? ", closed" : ", then an offset"));
            ::Drawing->DeleteAllObjects();
            ::Drawing->AddObject(-1, std::make_unique<TPolyline2D>(
                                         -1, std::vector<TPoint2D>{{20, 0, 1}, {80, 0, 1}, {80, 20, 1}}));
            DrawingView->RebuildAll(false);
            c.Show(*this);
            ASSERT_TRUE(ToolWin().isVisible());
            EXPECT_TRUE(ToolWin().ShowsResultOnly());
            EXPECT_TRUE(Form().tbrFile->isEnabled());
            EXPECT_TRUE(Form().tbrEdit->isEnabled());
            EXPECT_TRUE(Main().Command("mnuOffset")->isEnabled());
            if (byButton) {
                auto* close = Control<QPushButton>(c.Close);
                ASSERT_NE(close, nullptr);
                EXPECT_TRUE(close->isVisible());
                Press(c.Close);
                EXPECT_FALSE(ToolWin().isVisible());
                continue;
            }
            // The offset task takes the result page's place, and while it runs the file toolbar is
            // off.
            Run("mnuOffset");
            ASSERT_TRUE(ToolWin().Shows("tabOffset"));
            EXPECT_FALSE(Form().tbrFile->isEnabled());
            // Esc ends the task; the page goes and the toolbar comes back on.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &Main(),
                            Qt::Key_Escape);
            EXPECT_FALSE(CADProgram->OperationRunning);
            EXPECT_FALSE(ToolWin().isVisible());
            EXPECT_TRUE(Form().tbrFile->isEnabled());
        }
}

TEST_F(ToolCommands, PointsAlongAPickedChain)
{
    AddLine(10, 0, 70, 0);
    Run("mnuPtAlong");
    ASSERT_TRUE(ToolWin().isVisible());
    // With 4 points on the 60-long line the step is 60 / (4 - 1) = 20, which the page shows once
    // the chain is picked.
    Type("txtNumPtAlong", "4");
    Press("sbtPtAlongChain");
    ViewClick(40, 0);
    EXPECT_EQ(PtAlongChains.Count(), 1);
    EXPECT_EQ(Control<QLineEdit>("txtLength")->text(), "60");
    EXPECT_EQ(Control<QLineEdit>("txtBtPoints")->text(), "20");
    // Ticking this adds a point at each hole, so the drawing holds 1 line + 4 holes + 4 points = 9
    // objects.
    Press("chkAlPoints");
    Press("sbtPtAlongOk");
    EXPECT_FALSE(ToolWin().isVisible());
    // Four holes and four points.
    EXPECT_EQ(Count(), 9);
    Main().Command("sbtUndo")->trigger();
    EXPECT_EQ(Count(), 1);
    // The chain stays for the page's next use, until a new drawing: its entities are gone then.
    EXPECT_EQ(PtAlongChains.Count(), 1);
    // The queued answer meets the new drawing's question about unsaved changes, choosing to
    // discard them.
    Answers.push_back(TMsgResult::Discard);
    Main().Command("sbtNew")->trigger();
    EXPECT_EQ(PtAlongChains.Count(), 0);
}

// The nodes of every line set the view shows for chains.
size_t ChainNodesShown()
{
    // Both groups are summed; children that are not line strips add nothing.
    size_t n = 0;
    for (TSceneGroup* group : {DrawingView->ChainGroup, DrawingView->ChainMarksGroup})
        for (int i = 0; i < group->Count(); ++i)
            if (auto* strip = dynamic_cast<TLineStrip*>(group->Child(i)))
                n += static_cast<size_t>(strip->NodeCount());
    return n;
}

// The page's chain goes off the view with Cancel, and a second pick leaves only the new one.
TEST_F(ToolCommands, APointsAlongChainLeavesTheViewWhenLetGo)
{
    // Two separate lines, so the second pick at (70, 20) takes a different chain from the first.
    AddLine(10, 0, 40, 0);
    AddLine(50, 20, 90, 20);
    struct TCase {
        const char* Name;
        bool SecondPick;
        int32_t Chains;
    } cases[] = {{"Cancel", false, 0}, {"a second pick", true, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Run("mnuPtAlong");
        ASSERT_TRUE(ToolWin().isVisible());
        Press("sbtPtAlongChain");
        ViewClick(25, 0);
        ASSERT_EQ(PtAlongChains.Count(), 1);
        const size_t one = ChainNodesShown();
        ASSERT_GT(one, 0u);
        if (c.SecondPick) {
            Press("sbtPtAlongChain");
            ViewClick(70, 20);
        } else {
            Press("sbtPtAlongCan");
            EXPECT_FALSE(ToolWin().isVisible());
        }
        // The view is rebuilt so its chain groups match the chains left before they are counted.
        DrawingView->RebuildAll(false);
        EXPECT_EQ(PtAlongChains.Count(), c.Chains);
        // The chain of a line is drawn with as many nodes whatever its length.
        EXPECT_EQ(ChainNodesShown(), c.Chains == 0 ? 0u : one);
        // Hidden so the next case starts the command with the page closed.
        ToolWin().hide();
    }
}

TEST_F(ToolCommands, SmallObjectsFoundThenDeleted)
{
    // This line is about 0.014 long: the only one the search should report.
    AddLine(10, 0, 10.01, 0.01);
    AddLine(20, 0, 60, 0);
    Run("mnuDeleteSmall");
    ASSERT_TRUE(ToolWin().isVisible());
    // Identifying only reports; nothing is deleted until the delete button.
    Press("sbtIdentSmallEnt");
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Control<QLabel>("stxReportSmall")->text().toStdString(), GetLangString(409) + " 1");
    Press("sbtDelSmall");
    EXPECT_EQ(Count(), 1);
    // Taken back as any delete is.
    ToolWin().hide();
    Main().Command("sbtUndo")->trigger();
    EXPECT_EQ(Count(), 2);
}

TEST_F(ToolCommands, TheReportReplacesItsTreeAndEndPointsAreMarked)
{
    AddLine(20, 0, 60, 0);
    Run("mnuInfoEntities");
    ASSERT_TRUE(ToolWin().isVisible());
    ToolWin().hide();
    // Running the report a second time must leave one tree, not add a second beside the first.
    Run("mnuInfoEntities");
    const auto trees = ToolWin().findChildren<QTreeWidget*>("tvwInfoEnt");
    ASSERT_EQ(trees.size(), 1);
    EXPECT_GE(trees[0]->topLevelItem(0)->childCount(), 8);
    ToolWin().hide();

    const int before = DrawingView->HighlightGroup->Count();
    Run("mnuShowEndpoints");
    // The single line has two end points, so two marks are added.
    EXPECT_EQ(DrawingView->HighlightGroup->Count(), before + 2);
}

} // namespace

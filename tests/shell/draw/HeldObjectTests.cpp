// Undo (Ctrl+Z) and the geometry tree's Delete in the middle of a task that holds drawing
// objects: the task ends as Esc ends it and then the drawing changes, so nothing is left pointing
// at a freed object; a task whose page shows keeps both out of reach and runs on. All with real
// key and mouse events on the program's windows (ASan reports any use of a freed object).
#include "DrawViewFixture.h"

#include "QVCADPrg.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVGeoPage.h"
#include "QVGeoTreeModel.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "SceneWidget.h"
#include "UndoRedo.h"

#include <QMenu>
#include <QTreeView>

#include <string>
#include <vector>

namespace {

struct HeldObjects : TDrawViewFixture {
    // A line drawn as the user draws one: F4, two clicks; one undo record.
    void DrawLine(double X1, double Y1, double X2, double Y2)
    {
        Key(Qt::Key_F4);
        ClickViewInMain(X1, Y1);
        ClickViewInMain(X2, Y2);
        ASSERT_FALSE(CADProgram->OperationRunning);
    }
    // The tree's pop-up cannot be reached: the tree is off.
    bool TreeReachable() const { return Program->Main().GeoPage()->TreeView()->isEnabled(); }
};

TObject2D* ObjectAt(int Index)
{
    auto it = ::Drawing->ObjectsIterator();
    TGraphicObject* o = it.First();
    for (int i = 0; o && i < Index; ++i)
        o = it.Next();
    return static_cast<TObject2D*>(o);
}

struct THeldCase {
    const char* Name;
    const char* Command;
    // Clicks on the view after the command, the last of them picking what the task holds; then
    // Enter when the task shows its page only after the pick.
    std::vector<TPoint2D> Clicks;
    bool EnterAfterClicks;
    // The task's page shows while it holds the objects: undo and the tree are out of reach.
    bool PageShows;
};

TEST_F(HeldObjects, UndoAndTheTreesDeleteMidTaskEndTheTaskFirst)
{
    const auto p = [](double X, double Y) { return TPoint2D{X, Y, 1}; };
    const THeldCase cases[] = {
        {"move control points, the line picked", "mnuMoveNode", {p(0, 0)}, false, false},
        {"fillet, the first line picked", "mnuFillet", {p(0, 0)}, false, false},
        {"delete, the line picked", "mnuDelete", {p(0, 0)}, false, false},
        {"translate, the line picked", "mnuTranslate", {p(0, 0)}, false, false},
        {"rotate, its base point taken", "mnuRotate", {p(0, 0), p(0, 0)}, true, true},
        {"offset, the line picked", "mnuOffset", {p(0, 0)}, false, true},
    };
    for (const THeldCase& c : cases) {
        for (const bool undo : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (undo ? ", Ctrl+Z" : ", the tree's Delete"));
            ::Drawing->DeleteAllObjects();
            UndoRedo->Clear();
            Show();
            // The line the task holds, and a second one drawn after it: the undo takes the
            // held line back only when it is the last drawn, so the held one comes last.
            DrawLine(-30, 20, 30, 20);
            DrawLine(-30, 0, 30, 0);
            ASSERT_EQ(::Drawing->ObjectsCount(), 2);
            TObject2D* held = ObjectAt(1);
            Main().Command(c.Command)->trigger();
            ASSERT_TRUE(CADProgram->OperationRunning);
            for (size_t i = 0; i < c.Clicks.size(); ++i) {
                ClickViewInMain(c.Clicks[i].X, c.Clicks[i].Y);
                if (i == 0 && c.EnterAfterClicks)
                    Key(Qt::Key_Return);
            }
            ASSERT_TRUE(CADProgram->OperationRunning);
            if (undo) {
                Key(Qt::Key_Z, Qt::ControlModifier);
            } else if (TreeReachable()) {
                TreeDelete(*held);
            }
            if (c.PageShows) {
                // Nothing reached the drawing; the task goes on and Esc ends it.
                EXPECT_TRUE(CADProgram->OperationRunning);
                EXPECT_EQ(::Drawing->ObjectsCount(), 2);
                EXPECT_FALSE(TreeReachable());
                Key(Qt::Key_Escape);
                EXPECT_EQ(::Drawing->ObjectsCount(), 2);
            } else {
                // The task has ended as Esc ends it, and the held line is gone.
                EXPECT_FALSE(CADProgram->OperationRunning);
                ASSERT_EQ(::Drawing->ObjectsCount(), 1);
                EXPECT_GT(static_cast<TLine2D*>(ObjectAt(0))->Points().Get(0).Y, 10);
                // Enter now repeats the command, which starts afresh on what is left.
                Key(Qt::Key_Return);
                EXPECT_TRUE(CADProgram->OperationRunning);
                Key(Qt::Key_Escape);
                EXPECT_EQ(::Drawing->ObjectsCount(), 1);
            }
            EXPECT_FALSE(CADProgram->OperationRunning);
            ToolWin().close();
            QApplication::processEvents();
        }
    }
}

} // namespace

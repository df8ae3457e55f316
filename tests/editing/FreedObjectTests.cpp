// A task that holds drawing objects across events while something else frees one of them (an
// undo, a delete): the task lets go of it, and its Done or its next event touches no freed
// object (ASan would report it) and records nothing for it.
#include "EditingFixture.h"
#include "FakeToolWindow.h"

#include "QVEditPrimitive.h"
#include "QVEntity.h"
#include "QVTasks.h"
#include "QVTransformTasks.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TFreedMidTask : TEditingUndoFixture {
    TFakeToolWindow Page;

    // The tool with the page's record, as the commands start it.
    void RunOn(TCADStateClass Tool, const std::vector<TObject2D*>& Objects)
    {
        TEditingUndoFixture::RunOn(Tool, Objects, Page.PageFor(Tool));
    }

    void SetUp() override
    {
        TEditingUndoFixture::SetUp();
        // Moved, not copied: what is left of the selection is what changes.
        CopyObjects = false;
    }
    void TearDown() override
    {
        CopyObjects = true;
        TEditingUndoFixture::TearDown();
    }

    TObject2D* Line(double X1, double Y1, double X2, double Y2)
    {
        return Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{X1, Y1, 1}, TPoint2D{X2, Y2, 1}));
    }
    // The control-point editor on the object at (X, Y), as its command starts it.
    void EditAt(double X, double Y)
    {
        auto param = std::make_unique<TQV_50SelectObjectsParam>(5, StateClass<TQV_60EditSelectedPrimitive>());
        Prog.StartOperation(StateClass<TQV_50Seleziona1Ogg>(), std::move(param));
        Click(X, Y);
    }
};

struct TFreedCase {
    const char* Name;
    // Starts the task on the held line (10,0)-(20,0) (and on the other line (10,30)-(20,30) where
    // it takes both), up to the moment the held line is freed.
    std::function<void(TFreedMidTask&, TObject2D& Held, TObject2D& Other)> Start;
    // What the user does next.
    std::function<void(TFreedMidTask&)> Then;
    // The task still runs afterwards (a transform goes on with what is left).
    bool StillRunning;
    // The records the task left.
    int Records;
};

TEST_F(TFreedMidTask, TheTaskLetsGoOfAnObjectFreedUnderIt)
{
    const auto done = [](TFreedMidTask& T) { T.Prog.SendUserEvent(ueDone); };
    const auto move = [](TFreedMidTask& T) { T.Move(40, 10); };
    const auto transform = [](TCADStateClass Starter) {
        return [Starter](TFreedMidTask& T, TObject2D& Held, TObject2D& Other) {
            T.RunOn(Starter, {&Held, &Other});
            T.Click(0, 0);
            T.Move(5, 5);
        };
    };
    const auto editPoint = [](TFreedMidTask& T, TObject2D&, TObject2D&) {
        T.EditAt(15, 0);
        T.Move(20, 0);
        T.Down(20, 0);
        T.Move(25, 5);
    };
    const TFreedCase cases[] = {
        {"control points, a point held, then Done", editPoint, done, false, 0},
        {"control points, a point held, then a move", editPoint, move, false, 0},
        {"control points, then a click on where the point was",
         [](TFreedMidTask& T, TObject2D&, TObject2D&) { T.EditAt(15, 0); },
         [](TFreedMidTask& T) { T.Click(20, 0); }, false, 0},
        {"translate, the base point taken, then its second point",
         transform(StateClass<TQV_81TraslaSelectedObjects>()), [](TFreedMidTask& T) { T.Click(5, 5); }, false,
         1},
        {"rotate, the base point taken, then Esc's cancel",
         transform(StateClass<TQV_82RuotaSelectedObjects>()),
         [](TFreedMidTask& T) { T.Prog.SendUserEvent(ueCancel); }, false, 0},
        {"scale, the base point taken, then a move", transform(StateClass<TQV_84ScalaSelectedObjects>()),
         move, true, 0},
        {"mirror, the base point taken, then a stop", transform(StateClass<TQV_83SpecchiaSelectedObjects>()),
         [](TFreedMidTask& T) { T.Prog.StopOperation(); }, false, 0},
    };
    for (const TFreedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing.DeleteAllObjects();
        Undo.Clear();
        TObject2D* held = Line(10, 0, 20, 0);
        TObject2D* other = Line(10, 30, 20, 30);
        c.Start(*this, *held, *other);
        ASSERT_TRUE(Prog.OperationRunning);
        Drawing.DeleteObject(held->ID);
        c.Then(*this);
        EXPECT_EQ(Prog.OperationRunning, c.StillRunning);
        Prog.StopOperation();
        EXPECT_FALSE(Prog.OperationRunning);
        EXPECT_EQ(Undo.RecordCount(), c.Records);
        ASSERT_EQ(Drawing.ObjectsCount(), 1);
        EXPECT_EQ(All()[0], other);
        for (const TGraphicObject* o : View.OverlayObjects)
            EXPECT_NE(o, held);
    }
}

} // namespace

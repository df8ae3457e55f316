// "Move control points" in the program's window with real mouse events: a control point is moved
// by a drag, or picked by a click, carried by the mouse and dropped by the next click, as the
// prompt in the status bar says; Enter writes the line back.
#include "DrawViewFixture.h"

#include "QVCADPrg.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "SceneWidget.h"
#include "UndoRedo.h"

#include <string>
#include <vector>

namespace {

struct ControlPoints : TDrawViewFixture {
    QPoint Pixel(double X, double Y) const
    {
        const TPoint s = DrawingView->WorldToScreen({X, Y, 1});
        return {s.X, s.Y};
    }
    // The running task's prompt, which the status bar shows.
    static std::string Prompt() { return CADProgram->CurrentState()->Description; }
};

// One step of the user: a click at a point, the mouse moved there with no button, or a drag.
struct TStep {
    char Kind; // 'c' click, 'm' move, 'd' drag
    TPoint2D At;
    TPoint2D To{0, 0, 1};
    // The prompt afterwards: 11 waiting for a pick, 12 while a point is held ("click to drop it").
    size_t Prompt;
};

struct TControlPointCase {
    const char* Name;
    std::vector<TStep> Steps;
    // The line's ends after Enter.
    TPoint2D From, To;
};

TEST_F(ControlPoints, APointIsDraggedOrPickedByAClickAndDroppedByTheNext)
{
    const auto p = [](double X, double Y) { return TPoint2D{X, Y, 1}; };
    const auto c = [&](double X, double Y, size_t Wanted) { return TStep{'c', p(X, Y), p(0, 0), Wanted}; };
    const auto m = [&](double X, double Y, size_t Wanted) { return TStep{'m', p(X, Y), p(0, 0), Wanted}; };
    const auto d = [&](double X1, double Y1, double X2, double Y2) {
        return TStep{'d', p(X1, Y1), p(X2, Y2), 11};
    };
    const TControlPointCase cases[] = {
        {"click, move, click",
         {c(20, 0, 12), m(25, 10, 12), m(30, 15, 12), c(30, 15, 11)},
         p(-20, 0),
         p(30, 15)},
        {"click, then a click elsewhere", {c(-20, 0, 12), c(-30, -10, 11)}, p(-30, -10), p(20, 0)},
        {"a drag, as before", {d(20, 0, 25, 10)}, p(-20, 0), p(25, 10)},
        {"each end in turn: a click pair, then a drag",
         {c(-20, 0, 12), c(-25, 5, 11), d(20, 0, 30, -5)},
         p(-25, 5),
         p(30, -5)},
        {"a click away from the points holds none",
         {c(0, 0, 11), m(10, 10, 11), c(10, 10, 11)},
         p(-20, 0),
         p(20, 0)},
    };
    for (const TControlPointCase& k : cases) {
        SCOPED_TRACE(k.Name);
        ::Drawing->DeleteAllObjects();
        UndoRedo->Clear();
        ::Drawing->AddObject(-1, std::make_unique<TLine2D>(-1, p(-20, 0), p(20, 0)));
        Show();
        Main().Command("mnuMoveNode")->trigger();
        ClickViewInMain(0, 0);
        ASSERT_TRUE(CADProgram->OperationRunning);
        EXPECT_EQ(Prompt(), StatePrompts[11]);
        for (const TStep& s : k.Steps) {
            if (s.Kind == 'c') {
                ClickViewInMain(s.At.X, s.At.Y);
            } else if (s.Kind == 'm') {
                ViewMouse(QTest::MouseMove, s.At.X, s.At.Y);
            } else {
                ViewDrag(Qt::LeftButton, Pixel(s.At.X, s.At.Y), Pixel(s.To.X, s.To.Y));
                QTest::qWait(QApplication::doubleClickInterval() / 2 + 10);
            }
            QApplication::processEvents();
            EXPECT_EQ(Prompt(), StatePrompts[s.Prompt]) << s.Kind << " " << s.At.X << " " << s.At.Y;
        }
        Key(Qt::Key_Return);
        EXPECT_FALSE(CADProgram->OperationRunning);
        ASSERT_EQ(::Drawing->ObjectsCount(), 1);
        auto it = ::Drawing->ObjectsIterator();
        auto* line = static_cast<TLine2D*>(it.First());
        const TMatrix4 placed = line->GetModelTransform();
        const TPoint2D a = placed.TransformPoint2D(line->Points().Get(0));
        const TPoint2D b = placed.TransformPoint2D(line->Points().Get(1));
        const double pixel = DrawingView->PixelSize();
        EXPECT_NEAR(a.X, k.From.X, pixel);
        EXPECT_NEAR(a.Y, k.From.Y, pixel);
        EXPECT_NEAR(b.X, k.To.X, pixel);
        EXPECT_NEAR(b.Y, k.To.Y, pixel);
    }
}

} // namespace

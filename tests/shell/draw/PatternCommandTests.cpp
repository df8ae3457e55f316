// The commands that build their object from the property panel's values: each started, its
// values typed into the panel's grid key by key (each key builds the object again), the object
// placed with a click on the view, what lands in the drawing, and the undo button taking it back.
#include "ShellFixture.h"

#include "QVCmp.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVInfoEdit.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVVariabili.h"
#include "SavedBytes.h"
#include "SceneWidget.h"
#include "UndoRedo.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// One object as the test expects it: its class, its key point in the drawing (a point's place, a
// line's start, a circle's or an arc's centre) and its size (a line's length, a radius; 0 for a
// point).
struct TExpected {
    const char* Class;
    double X, Y, Size;
};

struct TPatternCase {
    const char* Command;
    std::vector<const char*> Typed; // row by row, from the first
    double ClickX, ClickY;
    std::vector<TExpected> Objects;
};

struct PatternCommands : TShellFixture {
    void SetUp() override
    {
        TShellFixture::SetUp();
        Start();
    }
    void Type(int Row, const std::string& Text) { TypePanelValue(Row, Text); }
    std::vector<TObject2D*> Objects()
    {
        std::vector<TObject2D*> out;
        TGraphicObjIterator it = ::Drawing->ObjectsIterator();
        for (TGraphicObject* o = it.First(); o; o = it.Next())
            out.push_back(static_cast<TObject2D*>(o));
        return out;
    }
    static TPoint2D At(TObject2D& O, int I)
    {
        return O.GetModelTransform().TransformPoint2D(static_cast<TPrimitive2D&>(O).Points().Get(I));
    }
    // The key point and size of O, as TExpected gives them.
    static TExpected Seen(TObject2D& O)
    {
        const TPoint2D p = At(O, 0);
        double size = 0;
        if (dynamic_cast<TLine2D*>(&O)) {
            const TPoint2D q = At(O, 1);
            size = std::hypot(q.X - p.X, q.Y - p.Y);
        } else if (dynamic_cast<TCerchio2D*>(&O) || dynamic_cast<TArco2D*>(&O)) {
            const TPoint2D q = At(O, 1);
            size = std::hypot(q.X - p.X, q.Y - p.Y);
        }
        return {O.ClassName().data(), p.X, p.Y, size};
    }
};

TEST_F(PatternCommands, EachCommandBuildsFromTheTypedValuesAndAClickPlacesIt)
{
    const TPatternCase cases[] = {
        // Step in a row, step between rows, points per row, rows, angle.
        {"mnuPointGrid",
         {"10", "5", "3", "2", "0"},
         -20,
         -10,
         {{"TPunto2D", -20, -10, 0},
          {"TPunto2D", -10, -10, 0},
          {"TPunto2D", 0, -10, 0},
          {"TPunto2D", -20, -5, 0},
          {"TPunto2D", -10, -5, 0},
          {"TPunto2D", 0, -5, 0}}},
        // The rows along 90 degrees: the second row to the left of the first.
        {"mnuPointGrid",
         {"10", "5", "3", "2", "90"},
         0,
         0,
         {{"TPunto2D", 0, 0, 0},
          {"TPunto2D", 0, 10, 0},
          {"TPunto2D", 0, 20, 0},
          {"TPunto2D", -5, 0, 0},
          {"TPunto2D", -5, 10, 0},
          {"TPunto2D", -5, 20, 0}}},
        // No rows: nothing to place, nothing recorded.
        {"mnuPointGrid", {"10", "5", "3", "0", "0"}, 0, 0, {}},
        // Radius, first angle, step, count, hole diameter: the click is the circle's centre.
        {"mnuBoltPoint",
         {"20", "0", "90", "4", "6"},
         -10,
         -10,
         {{"TPunto2D", 10, -10, 0},
          {"TCerchio2D", 10, -10, 3},
          {"TPunto2D", -10, 10, 0},
          {"TCerchio2D", -10, 10, 3},
          {"TPunto2D", -30, -10, 0},
          {"TCerchio2D", -30, -10, 3},
          {"TPunto2D", -10, -30, 0},
          {"TCerchio2D", -10, -30, 3}}},
        // A step of -90 goes as 270.
        {"mnuBoltPoint",
         {"20", "0", "-90", "2", "0"},
         0,
         0,
         {{"TPunto2D", 20, 0, 0}, {"TPunto2D", 0, -20, 0}}},
        {"mnuLinePolar", {"30", "90"}, 5, -10, {{"TLine2D", 5, -10, 30}}},
        {"mnuCircleCtDia", {"16"}, 10, 10, {{"TCerchio2D", 10, 10, 8}}},
        {"mnuArcPolar", {"20", "0", "90"}, -5, 5, {{"TArco2D", -5, 5, 10}}},
        // A length of 0 makes no line: the click adds nothing.
        {"mnuLinePolar", {"0", "45"}, 5, 5, {}},
    };
    for (const TPatternCase& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " " + (c.Typed.empty() ? "" : c.Typed.back()));
        ::Drawing->DeleteAllObjects();
        DrawingView->RebuildAll(false);
        DrawingView->ZoomToBox({{-50, -50, 0, 1}, {50, 50, 0, 1}});
        QApplication::processEvents();
        const std::vector<uint8_t> before = Saved(*::Drawing);
        const int32_t records = UndoRedo->RecordCount();
        Main().Command(c.Command)->trigger();
        ASSERT_TRUE(CADProgram->OperationRunning);
        for (size_t row = 0; row < c.Typed.size(); ++row)
            Type(int(row), c.Typed[row]);
        // Every key ran the command again: it still runs, with the last values.
        ASSERT_TRUE(CADProgram->OperationRunning);
        ViewMouse(QTest::MouseMove, c.ClickX + 1, c.ClickY + 1);
        ViewMouse(QTest::MouseMove, c.ClickX, c.ClickY);
        ViewMouse(QTest::MouseClick, c.ClickX, c.ClickY);
        EXPECT_FALSE(CADProgram->OperationRunning);
        const std::vector<TObject2D*> objects = Objects();
        ASSERT_EQ(objects.size(), c.Objects.size());
        // Within a pixel of the click.
        const double tol = DrawingView->PixelSize();
        for (size_t i = 0; i < objects.size(); ++i) {
            const TExpected seen = Seen(*objects[i]), &want = c.Objects[i];
            EXPECT_STREQ(seen.Class, want.Class) << i;
            EXPECT_NEAR(seen.X, want.X, tol) << i;
            EXPECT_NEAR(seen.Y, want.Y, tol) << i;
            EXPECT_NEAR(seen.Size, want.Size, 1e-4) << i;
        }
        if (objects.empty()) {
            EXPECT_EQ(UndoRedo->RecordCount(), records);
            continue;
        }
        EXPECT_EQ(Form().tbrMRU->actions().front()->objectName().toStdString(), c.Command);
        ASSERT_EQ(UndoRedo->RecordCount(), records + 1);
        ClickUndo();
        EXPECT_EQ(Saved(*::Drawing), before);
    }
}

TEST_F(PatternCommands, TheArcTakesItsAnglesCounterClockwise)
{
    Main().Command("mnuArcPolar")->trigger();
    Type(0, "10");
    Type(1, "90");
    Type(2, "180");
    ViewMouse(QTest::MouseMove, 0, 0);
    ViewMouse(QTest::MouseClick, 0, 0);
    const std::vector<TObject2D*> objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto* arc = dynamic_cast<TArco2D*>(objects[0]);
    ASSERT_NE(arc, nullptr);
    TArcInfo2D info{};
    arc->GetArcInfo2D(info);
    EXPECT_NEAR(info.Radius, 5, 1e-9);
    // The quarter from the top to the left, not the three quarters the other way.
    EXPECT_NEAR(info.Sweep, std::numbers::pi / 2, 1e-6);
    const double tol = DrawingView->PixelSize();
    EXPECT_NEAR(info.StartPt.X, 0, tol);
    EXPECT_NEAR(info.StartPt.Y, 5, tol);
    EXPECT_NEAR(info.EndPt.X, -5, tol);
    EXPECT_NEAR(info.EndPt.Y, 0, tol);
}

} // namespace

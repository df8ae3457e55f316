// The editing tools on a drawing: what each leaves in the drawing for a table of picked pairs,
// that a tool which cannot do what was asked says why and changes nothing (no undo record), that
// one undo gives back the drawing's bytes, and a seeded run of every tool undone as a whole.
#include "EditingFixture.h"

#include "EditTools.h"
#include "FakeServices.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVInfoEdit.h"
#include "QVRegistry.h"
#include "QVSys.h"
#include "QVTasks.h"
#include "SavedBytes.h"
#include "UndoRedo.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Every point the tests build goes through this helper, so each carries the same third field of 1
// and only X and Y vary between cases.
TPoint2D P(double X, double Y)
{
    return {X, Y, 1};
}

// Wires its own undo log, fake main window and info-edit panel into the globals the tools read.
// The tools therefore record into Log, take typed values from Panel and report refusals into
// Main.Boxes, where each test can inspect them.
struct EditTools : TEditingFixture {
    TUndoRedo Log;
    TFakeMainWindow Main;
    // Takes the address of Main, which works only because Main is declared above it and members
    // are built in declaration order.
    TInstalledServices Installed{&Main};
    TInfoEdit Panel{true};

    // The base fixture comes first so Drawing exists before the classes are registered and the log
    // is attached to it; the globals are pointed at this fixture's members last. FilletRadius
    // starts at 1 for every test unless one sets its own.
    void SetUp() override
    {
        TEditingFixture::SetUp();
        RegisterDrawingClasses();
        Log.AttachDrawing(&Drawing);
        UndoRedo = &Log;
        InfoEdit = &Panel;
        FilletRadius = 1;
    }
    // Undoes SetUp in reverse, so the globals stop pointing at Log and Panel before the log lets
    // go of the drawing and the registry is cleared.
    void TearDown() override
    {
        InfoEdit = nullptr;
        UndoRedo = nullptr;
        Log.AttachDrawing(nullptr);
        QV_00ClearClassRegistry();
        TEditingFixture::TearDown();
    }

    TObject2D* Line(double X1, double Y1, double X2, double Y2)
    {
        // Each shape helper returns the object as stored in the drawing; those pointers are what
        // Run puts into the selection.
        return Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, P(X1, Y1), P(X2, Y2)));
    }
    TObject2D* Arc(double CX, double CY, double R, double FromDeg, double ToDeg)
    {
        // Angles are given in degrees and turned into radians, so 180 becomes pi. The second point
        // lies R to the right of the centre, so the arc's radius is R.
        const double d = std::numbers::pi / 180;
        return Drawing.AddObject(
            -1, std::make_unique<TArco2D>(-1, P(CX, CY), P(CX + R, CY), FromDeg * d, ToDeg * d));
    }
    TObject2D* Circle(double CX, double CY, double R)
    {
        // The second point lies R to the right of the centre, which is also the circle's angle-0
        // point.
        return Drawing.AddObject(-1, std::make_unique<TCerchio2D>(-1, P(CX, CY), P(CX + R, CY)));
    }
    TObject2D* Polyline(std::vector<TPoint2D> Points)
    {
        return Drawing.AddObject(-1, std::make_unique<TPolyline2D>(-1, Points));
    }

    // The tool run on the objects as the selection tasks hand them over, with the picks.
    void Run(TCADStateClass Tool, const std::vector<TObject2D*>& Objects, TPoint2D Pick1 = {},
             TPoint2D Pick2 = {})
    {
        // The selection is filled in the order the objects are given, so the first object is the
        // one Pick1 belongs to. The tool is then started directly, with no selection state in
        // between.
        auto param = std::make_unique<TQV_50SelectObjectsParam>(5, nullptr);
        for (TObject2D* obj : Objects)
            param->SelectedObjects.Add(*obj);
        // Both picks are stored for the tool. The cursor is also put on Pick1, which is all that
        // one-pick tools such as extend get.
        PickPoints = {Pick1, Pick2};
        Prog.SetCursorPoint(Pick1);
        Prog.StartOperation(Tool, std::move(param));
    }

    // The saved form of the whole drawing. Equal bytes before and after mean nothing changed, or
    // that undo restored it exactly.
    std::vector<uint8_t> Bytes() { return Saved(Drawing); }
    // The classes of the drawing's objects, in order.
    std::string Classes()
    {
        // Each name is followed by a space, so the expected strings in the table end in one, and
        // an empty drawing gives "".
        std::string s;
        auto it = Drawing.ObjectsIterator();
        for (TGraphicObject* obj = it.First(); obj; obj = it.Next())
            s += std::string(obj->ClassName()) + " ";
        return s;
    }
};

// ---- a table of picked pairs per tool ----

struct TToolCase {
    const char* Name;
    TCADStateClass Tool;
    // Fills the drawing and answers the picked objects; sets the picks.
    std::function<std::vector<TObject2D*>(EditTools&, TPoint2D&, TPoint2D&)> Make;
    // The classes after the tool, or empty when it must change nothing and say why.
    const char* After;
};

TEST_F(EditTools, EachToolOnItsPairsAndOneUndo)
{
    using V = std::vector<TObject2D*>;
    // A and B are the picks handed to the tool; cases that need no pick leave them default.
    const TToolCase cases[] = {
        {"fillet crossing lines", StateClass<TQV2D_Fillet>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             // The lines cross at (5,0). A lies on the first line left of the crossing and B on
             // the second line above it; with FilletRadius 1 the one new object is the rounding
             // arc.
             A = P(2, 0), B = P(5, 3);
             return V{T.Line(0, 0, 10, 0), T.Line(5, -5, 5, 5)};
         },
         "TLine2D TLine2D TArco2D "},
        {"fillet line and arc", StateClass<TQV2D_Fillet>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             // The arc has centre (5,3) and radius 2, and runs from 180 to 270 degrees, from (3,3)
             // down to (5,1). B sits about 2.05 from the centre, close enough to pick that
             // quarter.
             A = P(1, 0), B = P(3.5, 1.6);
             return V{T.Line(0, 0, 10, 0), T.Arc(5, 3, 2, 180, 270)};
         },
         "TLine2D TArco2D TArco2D "},
        // A circle cut open becomes an arc at the end of the drawing, before the fillet arc.
        {"fillet arc and circle", StateClass<TQV2D_Fillet>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             // A is the top of the half arc and B the top of the circle. The circle ends up as an
             // arc, so all three objects are arcs.
             A = P(0, 1), B = P(3, 1);
             return V{T.Arc(0, 0, 1, 0, 180), T.Circle(3, 0, 1)};
         },
         "TArco2D TArco2D TArco2D "},
        {"fillet line and circle", StateClass<TQV2D_Fillet>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             // The circle's lowest point is 2 above the line, which leaves room for a radius-1
             // round. B is the circle's leftmost point.
             A = P(1, 0), B = P(4, 3);
             return V{T.Line(0, 0, 10, 0), T.Circle(5, 3, 1)};
         },
         "TLine2D TArco2D TArco2D "},
        {"fillet circle and line", StateClass<TQV2D_Fillet>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             // The same shapes picked in the reverse order leave the same classes, the line first
             // and the cut circle after it.
             A = P(4, 3), B = P(1, 0);
             return V{T.Circle(5, 3, 1), T.Line(0, 0, 10, 0)};
         },
         "TLine2D TArco2D TArco2D "},
        {"fillet two circles", StateClass<TQV2D_Fillet>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             A = P(0, 1), B = P(3, 1);
             return V{T.Circle(0, 0, 1), T.Circle(3, 0, 1)};
         },
         "TArco2D TArco2D TArco2D "},
        {"fillet line and a circle out of reach", StateClass<TQV2D_Fillet>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             // A radius-1 round tangent to the line has its centre at y = 1 or y = -1. That is at
             // least 29 from the circle's centre (5,30), never the 2 or 0 a touch would need, so
             // the tool must refuse.
             A = P(1, 0), B = P(5, 29);
             return V{T.Line(0, 0, 10, 0), T.Circle(5, 30, 1)};
         },
         ""},
        {"fillet parallel lines", StateClass<TQV2D_Fillet>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             // The lines are parallel, 2 apart, and never meet, so the fillet must refuse and
             // leave the drawing unchanged.
             A = P(1, 0), B = P(1, 2);
             return V{T.Line(0, 0, 10, 0), T.Line(0, 2, 10, 2)};
         },
         ""},
        {"fillet pick on the other line", StateClass<TQV2D_Fillet>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             // Both picks sit on the crossing (5,0), which lies on both lines at once, so the tool
             // must refuse.
             A = P(5, 0), B = P(5, 0);
             return V{T.Line(0, 0, 10, 0), T.Line(5, -5, 5, 5)};
         },
         ""},
        {"trim crossing lines", StateClass<TQV2D_Trim>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             // Trim leaves the two lines in place and adds nothing, so the class list is
             // unchanged.
             A = P(2, 0), B = P(5, 3);
             return V{T.Line(0, 0, 10, 0), T.Line(5, -5, 5, 5)};
         },
         "TLine2D TLine2D "},
        {"trim arc and line", StateClass<TQV2D_Trim>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             // The arc is the left half of a radius-2 circle about (5,0) and meets the line at
             // (3,0). A is about 1.98 from the centre, on the arc's upper part.
             A = P(3.6, 1.4), B = P(1, 0);
             return V{T.Arc(5, 0, 2, 90, 270), T.Line(0, 0, 10, 0)};
         },
         "TArco2D TLine2D "},
        {"trim line and circle", StateClass<TQV2D_Trim>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             // The line stops at x=2 and the circle starts at x=4, so they meet only where the
             // line's extension reaches (4,0); the case still expects the circle cut into an arc.
             A = P(1, 0), B = P(4.5, 0.8);
             return V{T.Line(0, 0, 2, 0), T.Circle(5, 0, 1)};
         },
         "TLine2D TArco2D "},
        {"trim two circles", StateClass<TQV2D_Trim>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             // The circles' centres are 1.5 apart with radius 1 each, so they overlap and both are
             // cut into arcs.
             A = P(0, 1), B = P(1.5, 1);
             return V{T.Circle(0, 0, 1), T.Circle(1.5, 0, 1)};
         },
         "TArco2D TArco2D "},
        // Cut where it starts, the circle stays whole and stays a circle.
        {"trim a circle at its angle-0 point", StateClass<TQV2D_Trim>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             A = P(9, 0), B = P(5.5, 0.8);
             // The line's extension meets the circle at (4,0) and (6,0); (6,0) is the circle's
             // angle-0 point.
             return V{T.Line(8, 0, 10, 0), T.Circle(5, 0, 1)};
         },
         "TLine2D TCerchio2D "},
        {"trim line and a circle it never meets", StateClass<TQV2D_Trim>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             A = P(1, 5), B = P(5, 1);
             // The circle spans y from -1 to 1, so the line at y=5 misses it even when extended.
             return V{T.Line(0, 5, 10, 5), T.Circle(5, 0, 1)};
         },
         ""},
        {"trim arcs that do not meet", StateClass<TQV2D_Trim>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             A = P(0, 1), B = P(10, 1);
             // The arcs' centres are 10 apart with radius 1 each, so they cannot touch.
             return V{T.Arc(0, 0, 1, 0, 180), T.Arc(10, 0, 1, 0, 180)};
         },
         ""},
        {"break crossing lines", StateClass<TQV2D_Break>(),
         [](EditTools& T, TPoint2D&, TPoint2D&) {
             // Break needs no picks. The one crossing splits each line in two, giving four lines.
             return V{T.Line(0, 0, 10, 0), T.Line(5, -5, 5, 5)};
         },
         "TLine2D TLine2D TLine2D TLine2D "},
        {"break line and circle", StateClass<TQV2D_Break>(),
         [](EditTools& T, TPoint2D&, TPoint2D&) {
             // The line meets the circle at (-2,0) and (2,0). Two cuts leave three lines, and the
             // circle becomes two arcs.
             return V{T.Line(-5, 0, 5, 0), T.Circle(0, 0, 2)};
         },
         "TLine2D TLine2D TLine2D TArco2D TArco2D "},
        {"break polyline and arc", StateClass<TQV2D_Break>(),
         [](EditTools& T, TPoint2D&, TPoint2D&) {
             // The crossings are at (±√3, 1), so each object is cut into three. The expected
             // classes show all six pieces as TPolyline2D, the arc's pieces included.
             return V{T.Polyline({P(-5, 1), P(0, 1), P(5, 1)}), T.Arc(0, 0, 2, 0, 180)};
         },
         "TPolyline2D TPolyline2D TPolyline2D TPolyline2D TPolyline2D TPolyline2D "},
        {"break lines sharing an end", StateClass<TQV2D_Break>(),
         [](EditTools& T, TPoint2D&, TPoint2D&) {
             // The only meeting point is a shared end, so there is nothing to break and the tool
             // must refuse.
             return V{T.Line(0, 0, 10, 0), T.Line(10, 0, 10, 5)};
         },
         ""},
        {"divide a line", StateClass<TQV2D_Divide>(),
         [](EditTools& T, TPoint2D&, TPoint2D&) { return V{T.Line(0, 0, 10, 0)}; }, "TLine2D TLine2D "},
        {"divide a circle", StateClass<TQV2D_Divide>(),
         [](EditTools& T, TPoint2D&, TPoint2D&) { return V{T.Circle(0, 0, 2)}; }, "TArco2D TArco2D "},
        {"join collinear lines", StateClass<TQV2D_Join>(),
         [](EditTools& T, TPoint2D&, TPoint2D&) {
             // The lines are on one axis with a gap from 2 to 5; one line is expected afterwards.
             return V{T.Line(0, 0, 2, 0), T.Line(5, 0, 8, 0)};
         },
         "TLine2D "},
        {"join arcs of one circle", StateClass<TQV2D_Join>(),
         [](EditTools& T, TPoint2D&, TPoint2D&) {
             // The arcs meet at 90 degrees and are passed in reverse order; one arc is expected.
             return V{T.Arc(0, 0, 1, 90, 180), T.Arc(0, 0, 1, 0, 90)};
         },
         "TArco2D "},
        {"extend a line", StateClass<TQV2D_Extend>(),
         [](EditTools& T, TPoint2D& A, TPoint2D&) {
             // The pick at (9,0) is nearest the end at (10,0).
             A = P(9, 0);
             return V{T.Line(0, 0, 10, 0)};
         },
         "TLine2D "},
        {"extend an open polyline", StateClass<TQV2D_Extend>(),
         [](EditTools& T, TPoint2D& A, TPoint2D&) {
             // The pick is at the polyline's first point.
             A = P(0, 0);
             return V{T.Polyline({P(0, 0), P(5, 0), P(5, 5)})};
         },
         "TPolyline2D "},
        {"extend a circle", StateClass<TQV2D_Extend>(),
         [](EditTools& T, TPoint2D& A, TPoint2D&) {
             A = P(2, 0);
             // A circle has no end to extend, so the tool must refuse.
             return V{T.Circle(0, 0, 2)};
         },
         ""},
        {"tangent circle of two lines", StateClass<TMyArcoTan2>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             A = P(2, 0), B = P(5, 3);
             return V{T.Line(0, 0, 10, 0), T.Line(5, -5, 5, 5)};
         },
         "TLine2D TLine2D TArco2D "},
        {"tangent line of two circles", StateClass<TMyLineaTan2A>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             A = P(0, 1), B = P(4, 1);
             // The circle and arc stay as they are; only the tangent line is added.
             return V{T.Circle(0, 0, 1), T.Arc(4, 0, 1, 0, 180)};
         },
         "TCerchio2D TArco2D TLine2D "},
        {"tangent line of concentric circles", StateClass<TMyLineaTan2A>(),
         [](EditTools& T, TPoint2D& A, TPoint2D& B) {
             A = P(0, 1), B = P(0, 3);
             // Concentric circles share no tangent line, so the tool must refuse.
             return V{T.Circle(0, 0, 1), T.Circle(0, 0, 3)};
         },
         ""},
        {"tangent line at an angle", StateClass<TMyLineaTanAngle>(),
         [](EditTools& T, TPoint2D& A, TPoint2D&) {
             // A circle of radius 5 with the pick above it. Length 10 and angle 0 come from the
             // panel set up in the loop below.
             A = P(0, 8);
             return V{T.Circle(0, 0, 5)};
         },
         "TCerchio2D TLine2D "},
    };
    for (const TToolCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case starts from an empty drawing, an empty log and no boxes, so one case's
        // leftovers cannot affect the next.
        Drawing.DeleteAllObjects();
        Log.Clear();
        Main.Boxes.clear();
        // Each case gets the Extend mode with "2" in field 0. Only the angle tool is switched to
        // its own mode, with "10" and "0".
        Panel.SetMode(TPanelMode::Extend);
        std::string two = "2";
        Panel.SetValue(0, two);
        if (c.Tool == StateClass<TMyLineaTanAngle>()) {
            Panel.SetMode(TPanelMode::LineTangentAngle);
            std::string length = "10", angle = "0";
            Panel.SetValue(0, length);
            Panel.SetValue(1, angle);
        }
        TPoint2D a, b;
        const std::vector<TObject2D*> objs = c.Make(*this, a, b);
        // Taken after Make has filled the drawing, so only the tool's own change is compared.
        const std::vector<uint8_t> before = Bytes();
        Run(c.Tool, objs, a, b);
        // Every tool must finish within Run, refused ones included.
        EXPECT_FALSE(Prog.OperationRunning);
        // A refusal must leave the bytes unchanged, add no undo record and show exactly one
        // message box.
        if (std::string(c.After).empty()) {
            EXPECT_EQ(Bytes(), before);
            EXPECT_EQ(Log.RecordCount(), 0);
            EXPECT_EQ(Main.Boxes.size(), 1U);
            continue;
        }
        EXPECT_EQ(Classes(), c.After);
        EXPECT_NE(Bytes(), before);
        // A success is a single record, so one Undo must bring back the exact bytes.
        ASSERT_EQ(Log.RecordCount(), 1);
        Log.Undo();
        EXPECT_EQ(Bytes(), before);
    }
}

// The arc a circle becomes stays where the circle was: on its layer, in its style, whatever the
// current layer; the tangent circle of two entities leaves a circle as it is.
TEST_F(EditTools, ACircleCutOpenKeepsItsLayerAndStyle)
{
    for (const TCADStateClass tool :
         {StateClass<TQV2D_Fillet>(), StateClass<TQV2D_Trim>(), StateClass<TMyArcoTan2>()}) {
        Drawing.DeleteAllObjects();
        Log.Clear();
        TObject2D* line = Line(0, 0, 10, 0);
        TObject2D* circle =
            Drawing.AddObjectToLayer(-1, 3, std::make_unique<TCerchio2D>(-1, P(5, 0.5), P(6, 0.5)));
        circle->UseLayerStyle = false;
        circle->Color = 0x123456;
        circle->LineWidth = 4;
        Run(tool, {line, circle}, P(1, 0), P(4, 0.5));
        // The tangent circle tool leaves the circle whole, so only the class list is checked for
        // it.
        const bool construct = tool == StateClass<TMyArcoTan2>();
        EXPECT_EQ(Classes(), construct                            ? "TLine2D TCerchio2D TArco2D "
                             : tool == StateClass<TQV2D_Fillet>() ? "TLine2D TArco2D TArco2D "
                                                                  : "TLine2D TArco2D ");
        if (construct)
            continue;
        // The line stays first, so the arc the circle became is the second object.
        auto it = Drawing.ObjectsIterator();
        it.First();
        auto* arc = dynamic_cast<TArco2D*>(it.Next());
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->Layer, 3);
        EXPECT_FALSE(arc->UseLayerStyle);
        EXPECT_EQ(arc->Color, 0x123456);
        EXPECT_EQ(arc->LineWidth, 4);
    }
}

// A break marks each crossing point with a small circle in the view's highlight, which stays until
// the view is next rebuilt; a break that finds no crossing marks nothing.
TEST_F(EditTools, BreakMarksTheCrossingPoints)
{
    using V = std::vector<TObject2D*>;
    struct TCase {
        const char* Name;
        std::function<V(EditTools&)> Make;
        std::vector<TVector2D> Marks;
    } cases[] = {
        {"crossing lines",
         [](EditTools& T) {
             return V{T.Line(0, 0, 10, 0), T.Line(5, -5, 5, 5)};
         },
         {{5, 0}}},
        {"a line through a circle",
         [](EditTools& T) {
             return V{T.Line(-5, 1, 5, 1), T.Circle(0, 0, 2)};
         },
         {{-std::sqrt(3.0), 1}, {std::sqrt(3.0), 1}}},
        {"a polyline across an arc",
         [](EditTools& T) {
             return V{T.Polyline({P(-5, 1), P(0, 1), P(5, 1)}), T.Arc(0, 0, 2, 0, 180)};
         },
         {{-std::sqrt(3.0), 1}, {std::sqrt(3.0), 1}}},
        {"lines apart",
         [](EditTools& T) {
             return V{T.Line(0, 0, 10, 0), T.Line(0, 5, 10, 5)};
         },
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing.DeleteAllObjects();
        // Clears the highlight first, so only this break's marks are counted.
        View.RebuildAll(false);
        Run(StateClass<TQV2D_Break>(), c.Make(*this));
        EXPECT_FALSE(Prog.OperationRunning);
        // Each mark is a circle of 5 pixels about its crossing point.
        std::vector<TVector2D> centres;
        // Every child of the highlight must be a closed strip of more than 8 nodes, which is taken
        // as one mark.
        for (int i = 0; i < View.HighlightGroup->Count(); ++i) {
            auto* strip = dynamic_cast<TLineStrip*>(View.HighlightGroup->Child(i));
            ASSERT_NE(strip, nullptr);
            ASSERT_GT(strip->NodeCount(), 8);
            // The centre of its box.
            double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300, r = 0;
            for (const TVector3f& n : strip->Nodes()) {
                x0 = std::min<double>(x0, n.X), x1 = std::max<double>(x1, n.X);
                y0 = std::min<double>(y0, n.Y), y1 = std::max<double>(y1, n.Y);
            }
            const double x = (x0 + x1) / 2, y = (y0 + y1) / 2;
            for (const TVector3f& n : strip->Nodes())
                r = std::max(r, std::hypot(n.X - x, n.Y - y));
            // 5 pixels in drawing units, from the view's current pixel size.
            EXPECT_NEAR(r, 5 * View.PixelSize(), 0.01);
            centres.push_back({x, y});
        }
        // The number of marks must equal the number of crossings, so the "lines apart" case must
        // leave none.
        ASSERT_EQ(centres.size(), c.Marks.size());
        for (const TVector2D& m : c.Marks)
            EXPECT_TRUE(
                std::any_of(centres.begin(), centres.end(),
                            [&](const TVector2D& q) { return std::hypot(q.X - m.X, q.Y - m.Y) < 0.01; }))
                << m.X << ", " << m.Y;
        // Rebuilding the view must drop the marks.
        View.RebuildAll(false);
        EXPECT_EQ(View.HighlightGroup->Count(), 0);
    }
}

TEST_F(EditTools, FilletThroughTheTwoObjectSelectionRoundsThePickedCorner)
{
    // The lines cross at (40,0); the clicks at (20,0) and (40,10) pick the first left of the
    // crossing and the second above it.
    TObject2D* l1 = Line(10, 0, 60, 0);
    TObject2D* l2 = Line(40, -20, 40, 20);
    FilletRadius = 5;
    // The selection state is given the fillet as the tool it runs once two objects are picked.
    Prog.StartOperation(StateClass<TQV_50Seleziona2Ogg>(),
                        std::make_unique<TQV_50SelectObjectsParam>(5, StateClass<TQV2D_Fillet>()));
    Click(20, 0);
    Click(40, 10);
    EXPECT_FALSE(Prog.OperationRunning);
    // The lines are looked up again by ID to read their state after the edit.
    const auto* a = dynamic_cast<TLine2D*>(Drawing.GetObject(l1->ID));
    const auto* b = dynamic_cast<TLine2D*>(Drawing.GetObject(l2->ID));
    ASSERT_TRUE(a && b);
    // With radius 5, the first line's far end moves from (60,0) to (35,0) and the second line's
    // start moves from (40,-20) to (40,5).
    EXPECT_NEAR(a->Points().Get(1).X, 35, 1e-9);
    EXPECT_NEAR(b->Points().Get(0).Y, 5, 1e-9);
    EXPECT_EQ(Classes(), "TLine2D TLine2D TArco2D ");
}

TEST_F(EditTools, WrongClassesGetTheMessageBoxAndChangeNothing)
{
    // An ellipse paired with a line is a class combination that none of the three tools accepts.
    TObject2D* e = Drawing.AddObject(-1, std::make_unique<TEllipse2D>(-1, P(0, 0), P(4, 2)));
    TObject2D* l = Line(0, 0, 10, 0);
    const std::vector<uint8_t> before = Bytes();
    for (TCADStateClass tool :
         {StateClass<TQV2D_Fillet>(), StateClass<TQV2D_Trim>(), StateClass<TQV2D_Join>()}) {
        Main.Boxes.clear();
        Run(tool, {e, l});
        // Each tool must show its own single box, since the boxes are cleared before every run.
        EXPECT_EQ(Main.Boxes.size(), 1U);
    }
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(Log.RecordCount(), 0);
}

TEST_F(EditTools, PerpendicularAndTouchingCircleFromAPickedPoint)
{
    TObject2D* l = Line(0, 0, 20, 0);
    for (TCADStateClass tool : {StateClass<TLineaPerpend>(), StateClass<TMyArcoTan1>()}) {
        Prog.StartOperation(StateClass<TQV_50Seleziona1Ogg>(),
                            std::make_unique<TQV_50SelectObjectsParam>(5, tool));
        Click(10, 0);
        // The first click only selects the line; the tool keeps running until the second click
        // gives the point.
        ASSERT_TRUE(Prog.OperationRunning);
        Click(30, 4);
        EXPECT_FALSE(Prog.OperationRunning);
    }
    EXPECT_EQ(Classes(), "TLine2D TLine2D TArco2D ");
    // One record per tool, so two undos take out both added objects and leave only the line.
    EXPECT_EQ(Log.RecordCount(), 2);
    Log.Undo();
    Log.Undo();
    EXPECT_EQ(Classes(), "TLine2D ");
    (void)l;
}

// Every tool at random on a drawing of lines, arcs and circles; all undone, the drawing's bytes
// are those of the start.
TEST_F(EditTools, SeededRunOfEveryToolUndoneAsAWhole)
{
    // A fixed seed makes the run, and any failure in it, repeat exactly.
    std::mt19937 rng(31);
    const auto u = [&rng](double Lo, double Hi) {
        return std::uniform_real_distribution<double>(Lo, Hi)(rng);
    };
    // 12 lines, 12 arcs, and circles at i = 0, 3, 6 and 9, for 28 objects.
    for (int i = 0; i < 12; ++i) {
        Line(u(0, 90), u(-25, 25), u(0, 90), u(-25, 25));
        Arc(u(10, 90), u(-20, 20), u(2, 15), u(0, 360), u(0, 360));
        if (i % 3 == 0)
            Circle(u(10, 90), u(-20, 20), u(2, 15));
    }
    const std::vector<uint8_t> start = Bytes();
    const TCADStateClass tools[] = {StateClass<TQV2D_Fillet>(), StateClass<TQV2D_Trim>(),
                                    StateClass<TQV2D_Break>(),  StateClass<TQV2D_Divide>(),
                                    StateClass<TQV2D_Join>(),   StateClass<TQV2D_Extend>(),
                                    StateClass<TMyArcoTan2>(),  StateClass<TMyLineaTan2A>()};
    Panel.SetMode(TPanelMode::Extend);
    std::string length = "1.5";
    Panel.SetValue(0, length);
    int records = 0;
    // The object list is collected again on every step because the tools add and remove objects.
    for (int step = 0; step < 300; ++step) {
        std::vector<TObject2D*> all;
        {
            auto it = Drawing.ObjectsIterator();
            for (TGraphicObject* obj = it.First(); obj; obj = it.Next())
                all.push_back(dynamic_cast<TObject2D*>(obj));
        }
        const auto pick = [&]() {
            return all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)];
        };
        TObject2D* a = pick();
        TObject2D* b = pick();
        // The same object picked twice is skipped, since each tool needs two distinct objects.
        if (a == b)
            continue;
        FilletRadius = u(0.5, 4);
        Run(tools[std::uniform_int_distribution<size_t>(0, std::size(tools) - 1)(rng)], {a, b},
            P(u(0, 90), u(-25, 25)), P(u(0, 90), u(-25, 25)));
        // ASSERT stops the run at the first tool left running, before later steps build on a
        // broken state.
        ASSERT_FALSE(Prog.OperationRunning);
        // Holds the count after the latest step; it can only be read once the loop ends.
        records = Log.RecordCount();
    }
    // Requires over 50 of the 300 steps to have recorded a change, so the undo below covers real
    // edits.
    EXPECT_GT(records, 50);
    while (Log.RecordCount() > 0)
        Log.Undo();
    // Undoing every record must give back the bytes saved before the first step.
    EXPECT_EQ(Bytes(), start);
}

} // namespace

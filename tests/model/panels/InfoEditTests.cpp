// The property panel: the layout of every command mode and every object class, the typed values
// the commands keep, the live values of shapes being drawn, and Apply writing edits back.
#include "QVInfoEdit.h"

#include "CADExceptions.h"
#include "EnglishTexts.h"
#include "ExpectError.h"
#include "FakeServices.h"
#include "FakeView.h"
#include "QVBitmap2D.h"
#include "QVCmp.h"
#include "QVContainer.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVSplines.h"
#include "QVVectText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Arc angles are passed to objects in radians; the panel shows them in degrees, so Pi / 2 appears
// as "90".
constexpr double Pi = std::numbers::pi;

// Expected titles go through the panel's own lookup, so the tests check which texts are used, not
// their wording.
std::vector<std::string> Texts(const std::vector<int32_t>& Ids)
{
    return TInfoEdit::TextsById(Ids);
}

// Column 0 of every row.
std::vector<std::string> FirstColumn(const TInfoEdit& Panel)
{
    std::vector<std::string> cells;
    for (const auto& row : Panel.Layout().Cells)
        cells.push_back(row.empty() ? std::string("<none>") : row[0]);
    return cells;
}

// Gives the text IDs of the layout's buttons, in layout order.
std::vector<int32_t> ButtonTexts(const TInfoEdit& Panel)
{
    std::vector<int32_t> ids;
    for (const TInfoEditButton& b : Panel.Layout().Buttons)
        ids.push_back(b.TextId);
    return ids;
}

// The fixture's panel is built with true, the millimetre defaults, as the unit test below shows
// for mm(true).
class InfoEdit : public ::testing::Test {
protected:
    // Declared before the panel so the texts exist for the panel's whole lifetime.
    TEnglishTexts English;
    TInfoEdit Panel{true};
};

} // namespace

TEST(InfoEditValues, DefaultsFollowTheUnit)
{
    const TInfoEdit mm(true), inch(false);
    // The inch factor is 0.05 rounded to single precision and widened again, so inch defaults are
    // millimetre values times this u, not exact twentieths.
    const double u = static_cast<double>(0.05f);
    struct TRow {
        int Index;
        double Mm, Inch;
    };
    // Each row gives a value index, its millimetre default and its inch default. Rows whose two
    // defaults are equal, such as 45, 270, 5 and 8, are not scaled by the unit.
    const std::vector<TRow> rows = {
        {5, 10, 10 * u},  {6, 10, 10 * u},        {7, 5, 5},    {8, 5, 5},        {9, 0, 0},
        {10, 50, 50 * u}, {12, 45, 45},           {13, 8, 8},   {15, 50, 50 * u}, {16, 45, 45},
        {20, 50, 50 * u}, {22, 50, 50 * u},       {23, 45, 45}, {24, 270, 270},   {25, 25, 25 * u},
        {26, 5, 5 * u},   {28, 0.025, 0.025 * u}, {30, 0, 0},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Index);
        EXPECT_DOUBLE_EQ(mm.Values[static_cast<size_t>(r.Index)], r.Mm);
        EXPECT_DOUBLE_EQ(inch.Values[static_cast<size_t>(r.Index)], r.Inch);
    }
    // 25 x 0.05 in single precision, not 1.25.
    EXPECT_NEAR(inch.Values[25], 1.2500000186, 1e-10);
    // The exact comparison fails because the float factor carries its rounding into the product.
    EXPECT_NE(inch.Values[25], 1.25);
}

namespace {
// The panel's mode of that number: the tables below give the modes by their numbers.
TPanelMode M(int Number)
{
    // Casts a plain number to the panel mode, so the tables can list modes by number.
    return static_cast<TPanelMode>(Number);
}
} // namespace

TEST_F(InfoEdit, EveryCommandModeLaysOutItsRows)
{
    // Input means not live and editable; Live means live and read-only; LiveOnly means live with
    // ReadOnly left as it was, which is false on a new panel; Unchanged means neither flag was
    // set.
    enum TEndState { Input, Live, LiveOnly, Unchanged };
    struct TCase {
        const char* Name;
        uint8_t Mode;
        int32_t Caption;
        std::vector<int32_t> Rows; // empty with GridVisible false: no rows
        std::vector<int32_t> Columns;
        int32_t Gutter;
        std::vector<std::string> Values; // column 0 of the value rows
        bool GridVisible;
        TEndState End;
        std::vector<int32_t> Buttons;
    };
    // Coordinate rows have X and Y columns; single-value rows have one value column.
    const std::vector<int32_t> xy = {1001, 1002}, value = {1005};
    // Each case gives a mode, its caption and row title IDs, the column titles, the gutter width,
    // the default values shown in column 0, whether the grid is shown, the end state and the
    // button text IDs. Modes without a grid show buttons or nothing.
    const std::vector<TCase> cases = {
        {"point", 1, 1100, {1101}, xy, 60, {}, true, LiveOnly, {}},
        {"grid of points",
         2,
         1110,
         {1111, 1112, 1113, 1114, 1115},
         value,
         110,
         {"10", "10", "5", "5", "0"},
         true,
         Unchanged,
         {}},
        {"points on a circle",
         3,
         1120,
         {1121, 1122, 1123, 1124, 1127},
         value,
         110,
         {"50", "0", "45", "8", "0"},
         true,
         Input,
         {}},
        {"line", 5, 1200, {1201, 1202, 1203, 1204, 1205}, xy, 60, {}, true, Live, {}},
        {"polar line", 6, 1210, {1211, 1212}, value, 100, {"50", "45"}, true, Input, {}},
        {"tangent line at an angle", 7, 1220, {1211, 1212}, value, 100, {"50", "45"}, true, Input, {}},
        {"tangent line to two arcs", 8, 1230, {}, {}, 0, {}, false, Input, {}},
        {"rectangle", 9, 1300, {1301, 1302, 1303, 1304}, xy, 60, {}, true, Live, {}},
        {"arc", 11, 1410, {1411, 1412, 1413}, xy, 60, {}, true, Live, {}},
        {"circle by diameter", 12, 1420, {1421}, value, 100, {"50"}, true, Input, {}},
        {"three points", 13, 1560, {1511, 1512, 1513, 1514}, xy, 80, {}, true, Live, {}},
        {"arc by centre and angles", 14, 1510, {1511, 1512, 1513, 1514}, xy, 80, {}, true, Live, {}},
        {"polar arc", 15, 1520, {1521, 1522, 1523}, value, 100, {"50", "45", "270"}, true, Input, {}},
        {"arc tangent to two", 17, 1540, {1541}, value, 100, {"25"}, true, Input, {}},
        {"ellipse", 19, 1550, {1551, 1552}, value, 80, {}, true, Live, {}},
        {"polyline", 20, 1600, {}, {}, 0, {}, false, Input, {1601, 1602}},
        {"spline", 21, 1700, {}, {}, 0, {}, false, Input, {1701, 1702}},
        {"fillet", 26, 2010, {2011}, value, 100, {"25"}, true, Input, {}},
        {"trim", 27, 2020, {}, {}, 0, {}, false, Input, {}},
        {"break", 28, 2030, {}, {}, 0, {}, false, Input, {}},
        {"join", 30, 2050, {}, {}, 0, {}, false, Input, {}},
        {"extend", 31, 2060, {2061}, value, 100, {"5"}, true, Input, {}},
        {"simplify polylines", 33, 2090, {2091, 2092, 2093}, value, 100, {"0.025", "", ""}, true, Input, {}},
        {"distance", 34, 2200, {1201, 1202, 1203, 1204, 1205}, xy, 60, {}, true, Live, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh millimetre panel per case, so the values shown are the unit defaults: for
        // example 50 and 45 for the polar line, from indices 10 and 12.
        TInfoEdit panel(true);
        int changes = 0;
        // Counts notifications to check that one SetMode produces a single change batch, however
        // many fields it sets.
        panel.OnChanged = [&] { ++changes; };
        panel.SetMode(M(c.Mode));
        const TInfoEditLayout& l = panel.Layout();
        EXPECT_EQ(changes, 1); // one batch
        EXPECT_EQ(panel.PanelMode, M(c.Mode));
        EXPECT_FALSE(l.Caption.empty());
        EXPECT_EQ(l.Caption, TInfoEdit::TextById(c.Caption));
        EXPECT_TRUE(l.GroupVisible);
        EXPECT_EQ(l.GridVisible, c.GridVisible);
        EXPECT_EQ(l.RowTitles, Texts(c.Rows));
        if (c.GridVisible) {
            EXPECT_EQ(l.ColumnTitles, Texts(c.Columns));
            EXPECT_EQ(l.GutterWidth, c.Gutter);
            // Each row is 22 high, plus one header row: five rows give 132, and the group box adds
            // 36, giving 168.
            EXPECT_EQ(l.GridHeight, static_cast<int32_t>(c.Rows.size() + 1) * 22);
            EXPECT_EQ(l.GroupHeight, l.GridHeight + 36);
            std::vector<std::string> values = FirstColumn(panel);
            // Only the leading cells are compared, as many as the case lists; with an empty list
            // nothing is compared.
            values.resize(c.Values.size());
            EXPECT_EQ(values, c.Values);
        }
        EXPECT_EQ(ButtonTexts(panel), c.Buttons);
        if (!c.Buttons.empty()) {
            // With buttons, the group box is 120 high and the buttons are stacked 30 apart, from
            // top 20. Each button's Tag is its index.
            EXPECT_EQ(l.GroupHeight, 120);
            EXPECT_EQ(l.Buttons[0].Left, 35);
            EXPECT_EQ(l.Buttons[0].Top, 20);
            EXPECT_EQ(l.Buttons[1].Top, 50);
            EXPECT_EQ(l.Buttons[1].Width, 120);
            EXPECT_EQ(l.Buttons[1].Tag, 1);
            EXPECT_EQ(l.Buttons[1].Caption, TInfoEdit::TextById(c.Buttons[1]));
        }
        switch (c.End) {
        case Input:
            EXPECT_FALSE(panel.LiveInfo());
            EXPECT_FALSE(l.ReadOnly);
            break;
        case Live:
            EXPECT_TRUE(panel.LiveInfo());
            EXPECT_TRUE(l.ReadOnly);
            break;
        case LiveOnly:
            EXPECT_TRUE(panel.LiveInfo());
            EXPECT_FALSE(l.ReadOnly); // as it was
            break;
        case Unchanged:
            EXPECT_FALSE(panel.LiveInfo());
            EXPECT_FALSE(l.ReadOnly);
            break;
        }
    }
}

TEST_F(InfoEdit, ModesWithoutRowsKeepTheGridAndStoredModesChangeNothing)
{
    Panel.SetMode(TPanelMode::ArcPolar);
    const TInfoEditLayout before = Panel.Layout();
    // Modes 16 and 29 set only a caption. Rows and cells stay those of ArcPolar, and ValueBase
    // stays 22, the index of ArcPolar's first value (22, 23 and 24 hold 50, 45 and 270).
    for (uint8_t mode : {16, 29}) {
        SCOPED_TRACE(int(mode));
        Panel.SetMode(M(mode));
        EXPECT_EQ(Panel.Layout().Caption, TInfoEdit::TextById(mode == 16 ? 1530 : 2040));
        EXPECT_EQ(Panel.Layout().RowTitles, before.RowTitles);
        EXPECT_EQ(Panel.Layout().Cells, before.Cells);
        EXPECT_EQ(Panel.ValueBase, 22);
    }
    // These modes are only stored: the caption left by mode 29 stays.
    for (uint8_t mode : {4, 10, 18, 23, 25}) {
        SCOPED_TRACE(int(mode));
        Panel.SetMode(M(mode));
        EXPECT_EQ(Panel.PanelMode, M(mode));
        EXPECT_EQ(Panel.Layout().Caption, TInfoEdit::TextById(2040));
    }
    // The end of every operation: input again, nothing else changes.
    Panel.SetMode(TPanelMode::Line);
    Panel.SetMode(TPanelMode::None);
    EXPECT_FALSE(Panel.LiveInfo());
    EXPECT_FALSE(Panel.Layout().ReadOnly);
    EXPECT_EQ(Panel.Layout().Caption, TInfoEdit::TextById(1200));
}

TEST_F(InfoEdit, TheSameModeOnlyShowsThePanelAgain)
{
    int tabs = 0;
    // Counts the requests to bring the geometry tab forward, which are made on every SetMode,
    // including a repeated one.
    Panel.OnShowGeometryTab = [&] { ++tabs; };
    Panel.SetMode(TPanelMode::CircleDiameter);
    std::string text = "abc";
    // The cell text is passed as a modifiable string, so each call gets a variable, never a
    // literal.
    Panel.CellChanged(0, 0, text);
    Panel.SetVisible(false);
    // Setting the mode already in force makes the group visible again and asks for the tab, but
    // does not rebuild the cells, so the typed "abc" is still there.
    Panel.SetMode(TPanelMode::CircleDiameter);
    EXPECT_EQ(tabs, 2);
    EXPECT_TRUE(Panel.Layout().GroupVisible);
    EXPECT_EQ(Panel.Layout().Cells[0][0], "abc"); // not rebuilt
}

TEST_F(InfoEdit, TypedValuesAreKeptForTheCommands)
{
    struct TCase {
        const char* Name;
        uint8_t Mode;
        int32_t Row;
        std::string Typed, Shown;
        double Kept; // GetValue(Row) afterwards
    };
    // A comma is taken as a decimal point. Text that is not a number, or an empty cell, is shown
    // as typed but keeps the stored value: 50 for the diameter, 45 for the polar line's angle. Row
    // 1 of mode 33 is shown but gives 0 from GetValue.
    const std::vector<TCase> cases = {
        {"a comma becomes a point", 12, 0, "12,5", "12.5", 12.5},
        {"a plain number", 15, 2, "-30", "-30", -30},
        {"letters keep the value", 12, 0, "1x", "1x", 50},
        {"a second point keeps the value", 12, 0, "1.2.3", "1.2.3", 50},
        {"an empty cell keeps the value", 6, 1, "", "", 45},
        {"not a value row of the mode", 33, 1, "7", "7", 0},
        {"past the last value", 33, 3, "7,5", "", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInfoEdit panel(true);
        panel.SetMode(M(c.Mode));
        std::string text = c.Typed;
        // The row is past the mode's rows in the last case, so the cell check below is guarded by
        // the row count.
        panel.CellChanged(0, c.Row, text);
        if (c.Row < static_cast<int32_t>(panel.Layout().Cells.size())) {
            EXPECT_EQ(panel.Layout().Cells[static_cast<size_t>(c.Row)][0], c.Shown);
        }
        EXPECT_DOUBLE_EQ(panel.GetValue(c.Row), c.Kept);
    }
}

TEST_F(InfoEdit, FilletAndTangentArcShareTheirRadius)
{
    // Mode 17's radius and mode 26's radius are one value (index 25, whose default is 25 in both),
    // so text typed in one shows up in the other.
    Panel.SetMode(TPanelMode::ArcTangent2);
    std::string text = "7,25";
    Panel.CellChanged(0, 0, text);
    Panel.SetMode(TPanelMode::Fillet);
    EXPECT_EQ(Panel.Layout().Cells[0][0], "7.25");
    EXPECT_DOUBLE_EQ(Panel.GetValue(0), 7.25);
    // An index past the stored values reads as 0 and does not fail.
    EXPECT_DOUBLE_EQ(Panel.GetValue(31), 0); // past the values
}

TEST_F(InfoEdit, AnEditReRunsTheCommandsWithAPreview)
{
    for (uint8_t mode : {2, 3, 6, 7, 12, 15, 17, 26, 31, 33, 5, 8}) {
        SCOPED_TRACE(int(mode));
        TInfoEdit panel(true);
        panel.SetMode(M(mode));
        std::string text = "1";
        // Only these modes ask for the command to run again with a preview after an edit. The
        // extend and simplify modes keep the value without a rerun, the line mode's cells are live
        // values, and mode 8 has no rows.
        const bool rerun = mode == 2 || mode == 3 || mode == 6 || mode == 7 || mode == 12 || mode == 15 ||
                           mode == 17 || mode == 26;
        EXPECT_EQ(panel.CellChanged(0, 0, text), rerun);
    }
}

// A cell of a shown object is not a command's value: typing a coordinate of a line must not
// change the fillet radius remembered in the same slot.
TEST_F(InfoEdit, EditingAShownObjectKeepsTheCommandValues)
{
    Panel.SetMode(TPanelMode::Fillet);
    TLine2D line(-1, MakePoint2D(0, 0), MakePoint2D(3, 4));
    Panel.ShowPicked(line);
    std::string text = "99";
    Panel.CellChanged(1, 0, text);
    EXPECT_EQ(Panel.Layout().Cells[0][1], "99");
    // Index 25 is the fillet radius slot; it still holds its default of 25 after the shown line's
    // cell was edited.
    EXPECT_DOUBLE_EQ(Panel.Values[25], 25);
}

TEST_F(InfoEdit, EveryObjectClassShowsItsData)
{
    TMemoryBitmap32 picture(3, 2);
    // The block definition holds two points; a block of it shows "2" in its second row.
    TSourceBlock2D source(-1, StrToBlockName("WHEEL"), {});
    source.Objects.Add(std::make_unique<TPunto2D>(-1, MakePoint2D(0, 0)));
    source.Objects.Add(std::make_unique<TPunto2D>(-1, MakePoint2D(1, 0)));
    const std::vector<TPoint2D> points = {MakePoint2D(0, 0), MakePoint2D(1, 1), MakePoint2D(2, 0)};
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TObject2D>()> Make;
        std::string Caption; // when CaptionId is 0
        int32_t CaptionId;
        std::vector<int32_t> Rows;
        std::vector<std::vector<std::string>> Cells;
        std::vector<int32_t> Buttons;
        // The panel mode that showing the object switches to, by number; 0 where the shown object
        // sets none.
        uint8_t ModeAfter;
        bool GridVisible;
    };
    // Derived cells: the circle through (2,3) and (7,3) has radius 5; the arc's Pi / 2 shows as
    // 90; the image rows give its corners, then the picture's own 3 by 2 pixels, then 50 in the
    // opacity row that a later test types as a percentage. The block is captioned by its source's
    // name, not by a text ID.
    const std::vector<TCase> cases = {
        {"point",
         [] { return std::make_unique<TPunto2D>(-1, MakePoint2D(1.5, -2)); },
         "",
         1100,
         {1101},
         {{"1.5", "-2"}},
         {2210},
         1,
         true},
        {"line",
         [] { return std::make_unique<TLine2D>(-1, MakePoint2D(0, 0), MakePoint2D(3, 4)); },
         "",
         1200,
         {1201, 1202},
         {{"0", "0"}, {"3", "4"}},
         {2210},
         4,
         true},
        {"frame",
         [] { return std::make_unique<TFrame2D>(-1, MakePoint2D(1, 2), MakePoint2D(5, 7)); },
         "",
         1300,
         {1301, 1302},
         {{"1", "2"}, {"5", "7"}},
         {2210},
         9,
         true},
        {"rectangle is a frame",
         [] { return std::make_unique<TRectangle2D>(-1, MakePoint2D(1, 2), MakePoint2D(5, 7)); },
         "",
         1300,
         {1301, 1302},
         {{"1", "2"}, {"5", "7"}},
         {2210},
         9,
         true},
        {"circle",
         [] { return std::make_unique<TCerchio2D>(-1, MakePoint2D(2, 3), MakePoint2D(7, 3)); },
         "",
         1400,
         {1411, 1413},
         {{"2", "3"}, {"5", ""}},
         {2210},
         18,
         true},
        {"arc",
         [] { return std::make_unique<TArco2D>(-1, MakePoint2D(0, 0), MakePoint2D(2, 0), 0, Pi / 2); },
         "",
         1500,
         {1511, 1512, 1513, 1514},
         {{"0", "0"}, {"2", ""}, {"0", ""}, {"90", ""}},
         {2210},
         10,
         true},
        {"ellipse",
         [] { return std::make_unique<TEllipse2D>(-1, MakePoint2D(0, 0), MakePoint2D(4, 2)); },
         "",
         1550,
         {1551, 1552},
         {{"0", "0"}, {"4", "2"}},
         {},
         0,
         true},
        {"polyline",
         [&] { return std::make_unique<TPolyline2D>(-1, points); },
         "",
         1600,
         {},
         {},
         {1603},
         25,
         false},
        {"polygon is a polyline",
         [&] { return std::make_unique<TPolygon2D>(-1, points); },
         "",
         1600,
         {},
         {},
         {1603},
         25,
         false},
        {"B-spline",
         [&] { return std::make_unique<TBSpline2D>(-1, points); },
         "",
         1700,
         {},
         {},
         {1703},
         0,
         false},
        {"NURBS",
         [&] { return std::make_unique<TQVBSpline2D>(-1, points); },
         "",
         1700,
         {},
         {},
         {1703},
         0,
         false},
        {"image",
         [&] { return std::make_unique<TBitmap2D>(-1, MakePoint2D(0, 0), MakePoint2D(30, 20), picture); },
         "",
         1800,
         {1801, 1802, 1803, 1804, 1805},
         {{"0", "0"}, {"30", "20"}, {"3", ""}, {"2", ""}, {"50", ""}},
         {2210},
         23,
         true},
        {"text",
         [] {
             return std::make_unique<TJustifiedVectText2D>(-1, nullptr, MakePoint2D(4, 5), MakePoint2D(9, 6),
                                                           1, "Hi");
         },
         "",
         1950,
         {1901},
         {{"4", "5"}},
         {},
         0,
         true},
        {"block",
         [&] {
             auto block = std::make_unique<TBlock2D>(-1, &source);
             block->Origin = MakePoint2D(3, 4);
             return block;
         },
         "Block WHEEL",
         0,
         {1901, 1902},
         {{"3", "4"}, {"2", ""}},
         {},
         0,
         true},
        {"elliptic arc has no layout",
         [] { return std::make_unique<TEllipseOpen2D>(-1, MakePoint2D(0, 0), MakePoint2D(4, 2), 0, Pi); },
         "",
         0,
         {},
         {},
         {},
         0,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInfoEdit panel(true);
        // A command layout is shown first, so ShowPicked must replace an existing layout, not fill
        // an empty one.
        panel.SetMode(TPanelMode::Rectangle); // something shown before
        std::unique_ptr<TObject2D> obj = c.Make();
        panel.ShowPicked(*obj);
        const TInfoEditLayout& l = panel.Layout();
        EXPECT_EQ(l.Caption, c.CaptionId ? TInfoEdit::TextById(c.CaptionId) : c.Caption);
        EXPECT_EQ(l.GridVisible, c.GridVisible);
        if (c.GridVisible) {
            EXPECT_EQ(l.RowTitles, Texts(c.Rows));
            EXPECT_EQ(l.Cells, c.Cells);
        }
        EXPECT_EQ(ButtonTexts(panel), c.Buttons);
        // The Apply button sits below the grid: the group box grows by 15 more than a grid alone
        // needs, and the button's top is 30 above its bottom.
        if (c.Buttons == std::vector<int32_t>{2210}) {
            // Below the grid, in a group box grown for it.
            EXPECT_EQ(l.GroupHeight, l.GridHeight + 36 + 15);
            EXPECT_EQ(l.Buttons[0].Top, l.GroupHeight - 30);
            EXPECT_EQ(l.Buttons[0].Left, 35);
        }
        EXPECT_EQ(panel.PanelMode, M(c.ModeAfter));
        EXPECT_EQ(panel.Entity, obj.get());
        EXPECT_FALSE(l.ReadOnly);
    }
}

// Values are shown in drawing coordinates. Where the object could not take them back without its
// transform (a rotated frame, a circle scaled unevenly, a mirrored arc), applying them would
// distort it: the grid is read-only and there is no Apply button. Elsewhere Apply of the
// unchanged values keeps the object where it is.
TEST_F(InfoEdit, TransformedObjectsShowDrawingCoordinates)
{
    // Maps each stored point through the model transform, giving drawing coordinates to compare
    // before and after Apply.
    const auto worldOf = [](TPrimitive2D& p) {
        std::vector<TPoint2D> out;
        const TMatrix4 m = p.GetModelTransform();
        for (int i = 0; i < p.Points().Count(); ++i)
            out.push_back(CartesianPoint2D(m.TransformPoint2D(p.Points().Get(i))));
        return out;
    };
    // Takes the start, end and centre points from the arc's own info for the comparison.
    const auto arcWorld = [](TPrimitive2D& p) {
        TArcInfo2D info;
        static_cast<TArco2D&>(p).GetArcInfo2D(info);
        return std::vector<TPoint2D>{info.StartPt, info.EndPt, info.Center};
    };
    const auto cornersOf = worldOf;
    // The centre and a point one radius to its right are both transformed, and the radius is the
    // distance between them, so an even scale by 2 doubles it. The radius travels as the X of the
    // second point.
    const auto circleOf = [](TPrimitive2D& p) {
        double cx, cy, r;
        static_cast<TCerchio2D&>(p).GetCircleParams(cx, cy, r);
        const TMatrix4 m = p.GetModelTransform();
        const TPoint2D c = CartesianPoint2D(m.TransformPoint2D(MakePoint2D(cx, cy)));
        const TPoint2D e = CartesianPoint2D(m.TransformPoint2D(MakePoint2D(cx + r, cy)));
        return std::vector<TPoint2D>{c, MakePoint2D(std::hypot(e.X - c.X, e.Y - c.Y), 0)};
    };
    TMatrix4 rotate30 = TMatrix4::CreateRotation(true, 30);
    TMatrix4 turnAndScale;
    // Scale by 2, then turn by 90°, then move by (5, -1): the circle of radius 1 shows "2"; the
    // arc of radius 2 from 0° to 90° shows "4", "90" and "180".
    turnAndScale.Multiply(TMatrix4::CreateRotation(true, 90), TMatrix4::CreateScale(2, 2, 1));
    turnAndScale.Translate(5, -1, 0);
    TMatrix4 stretch = TMatrix4::CreateScale(2, 1, 1);
    // For the frame from (0,0) to (4,2): X goes to 3x + 1, so the shown X values are 1 and 13. The
    // negative Y scale mirrors it, and the frame stays editable.
    TMatrix4 scaleAndMove = TMatrix4::CreateScale(3, -2, 1);
    scaleAndMove.Translate(1, 1, 0);
    TMatrix4 mirror = TMatrix4::CreateMirror(0);
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TPrimitive2D>()> Make;
        TMatrix4 Transform;
        bool Editable;
        std::function<std::vector<TPoint2D>(TPrimitive2D&)> Geometry;
        std::vector<std::string> Shown; // column 0 of the rows, where it matters
    };
    const auto arc = [] {
        return std::make_unique<TArco2D>(-1, MakePoint2D(1, 0), MakePoint2D(3, 0), 0, Pi / 2);
    };
    const auto cwArc = [&] {
        auto a = arc();
        a->SetDirection(0);
        return a;
    };
    const auto circle = [] { return std::make_unique<TCerchio2D>(-1, MakePoint2D(1, 1), MakePoint2D(2, 1)); };
    const auto frame = [] { return std::make_unique<TFrame2D>(-1, MakePoint2D(0, 0), MakePoint2D(4, 2)); };
    const auto line = [] { return std::make_unique<TLine2D>(-1, MakePoint2D(0, 0), MakePoint2D(4, 2)); };
    // A clockwise arc turned by 30° shows angles -30 and -120. The stretched circle, the mirrored
    // arc and the turned frame cannot take drawing coordinates back, so they are read-only.
    const std::vector<TCase> cases = {
        {"turned, scaled and moved circle", circle, turnAndScale, true, circleOf, {"", "2"}},
        {"stretched circle", circle, stretch, false, circleOf, {}},
        {"turned, scaled and moved arc", arc, turnAndScale, true, arcWorld, {"", "4", "90", "180"}},
        {"turned clockwise arc", cwArc, rotate30, true, arcWorld, {"", "2", "-30", "-120"}},
        {"mirrored arc", arc, mirror, false, arcWorld, {}},
        {"scaled and mirrored frame", frame, scaleAndMove, true, cornersOf, {"1", "13"}},
        {"turned frame", frame, rotate30, false, cornersOf, {}},
        {"turned line", line, rotate30, true, worldOf, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInfoEdit panel(true);
        std::unique_ptr<TPrimitive2D> obj = c.Make();
        // The transform is set before the object is shown, so the panel must convert the stored
        // geometry into drawing coordinates itself.
        obj->SetBaseTransform(c.Transform);
        const std::vector<TPoint2D> before = c.Geometry(*obj);
        panel.ShowPicked(*obj);
        EXPECT_EQ(panel.Layout().ReadOnly, !c.Editable);
        // Editable objects get exactly one button, Apply; read-only ones get none.
        EXPECT_EQ(panel.Layout().Buttons.size(), c.Editable ? 1U : 0U);
        std::vector<std::string> shown = FirstColumn(panel);
        for (size_t i = 0; i < c.Shown.size(); ++i)
            if (!c.Shown[i].empty()) {
                EXPECT_EQ(shown[i], c.Shown[i]) << "row " << i;
            }
        if (!c.Editable)
            continue;
        // Applying the unchanged values moves the transform into the geometry: no transform is
        // left, and every point stays within 1e-3 of where it was drawn.
        panel.ButtonClick(0);
        EXPECT_FALSE(obj->HasTransform());
        const std::vector<TPoint2D> after = c.Geometry(*obj);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_NEAR(after[i].X, before[i].X, 1e-3) << "point " << i;
            EXPECT_NEAR(after[i].Y, before[i].Y, 1e-3) << "point " << i;
        }
    }
}

TEST_F(InfoEdit, AnEditTypedIntoThePanelChangesTheObject)
{
    // The fake main window collects status messages while services are installed, and the fake
    // view records each repaint request.
    TFakeMainWindow main;
    TInstalledServices installed(&main);
    TQV_01Cmp2D drawing;
    TFakeDrawingView view;
    drawing.AddView(&view);
    // Attached so that Apply works on an object in a drawing and repaints the drawing's view.
    Panel.AttachDrawing(&drawing);
    struct TEdit {
        int32_t Col, Row;
        const char* Text;
    };
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TPrimitive2D>()> Make;
        std::vector<TEdit> Edits;
        std::function<void(TPrimitive2D&)> Check;
    };
    // Edits are cell coordinates as column, then row, then text. A comma decimal ("2,5") is
    // accepted, and a single edited cell of a line or frame leaves the other coordinate of that
    // point alone.
    const std::vector<TCase> cases = {
        {"point",
         [] { return std::make_unique<TPunto2D>(-1, MakePoint2D(1, 1)); },
         {{0, 0, "2,5"}, {1, 0, "-3"}},
         [](TPrimitive2D& p) {
             EXPECT_DOUBLE_EQ(p.Points().Get(0).X, 2.5);
             EXPECT_DOUBLE_EQ(p.Points().Get(0).Y, -3);
         }},
        {"line end",
         [] { return std::make_unique<TLine2D>(-1, MakePoint2D(0, 0), MakePoint2D(3, 4)); },
         {{0, 1, "10"}},
         [](TPrimitive2D& p) {
             EXPECT_DOUBLE_EQ(p.Points().Get(1).X, 10);
             EXPECT_DOUBLE_EQ(p.Points().Get(1).Y, 4);
         }},
        {"frame corner",
         [] { return std::make_unique<TFrame2D>(-1, MakePoint2D(0, 0), MakePoint2D(3, 4)); },
         {{1, 0, "-1"}},
         [](TPrimitive2D& p) { EXPECT_DOUBLE_EQ(p.Points().Get(0).Y, -1); }},
        {"circle radius",
         [] { return std::make_unique<TCerchio2D>(-1, MakePoint2D(1, 1), MakePoint2D(2, 1)); },
         {{0, 1, "4"}},
         [](TPrimitive2D& p) {
             double cx, cy, r;
             static_cast<TCerchio2D&>(p).GetCircleParams(cx, cy, r);
             EXPECT_DOUBLE_EQ(r, 4);
             EXPECT_DOUBLE_EQ(cx, 1);
         }},
        {"arc angles",
         [] { return std::make_unique<TArco2D>(-1, MakePoint2D(0, 0), MakePoint2D(2, 0), 0, Pi / 2); },
         {{0, 0, "1"}, {0, 2, "45"}, {0, 3, "180"}},
         [](TPrimitive2D& p) {
             auto& a = static_cast<TArco2D&>(p);
             EXPECT_NEAR(a.StartAngle(), Pi / 4, 1e-12);
             EXPECT_NEAR(a.EndAngle(), Pi, 1e-12);
             TArcInfo2D info;
             a.GetArcInfo2D(info);
             EXPECT_NEAR(info.Center.X, 1, 1e-12);
             // The centre moved to X 1 and the radius stays 2, so the start at 45° is 1 + 2·cos
             // 45° = 1 + √2, and the end at 180° is 1 − 2 = −1.
             EXPECT_NEAR(info.StartPt.X, 1 + std::sqrt(2.0), 1e-9);
             EXPECT_NEAR(info.EndPt.X, -1, 1e-9);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPrimitive2D* obj = drawing.AddObject(-1, c.Make());
        Panel.ShowPicked(*obj);
        for (const TEdit& e : c.Edits) {
            std::string text = e.Text;
            Panel.CellChanged(e.Col, e.Row, text);
        }
        // The calls made while the object was added and shown are dropped, so only Apply's are
        // counted.
        view.Calls.clear();
        main.StatusMessages.clear();
        Panel.ButtonClick(0);
        c.Check(*obj);
        EXPECT_EQ(view.Calls.size(), 1U); // repainted
        // Apply leaves one status message, an empty one.
        EXPECT_EQ(main.StatusMessages, std::vector<std::string>{""});
    }
    // Detached before the drawing, a local, goes away.
    Panel.AttachDrawing(nullptr);
}

TEST_F(InfoEdit, ImageOpacityIsKeptBetweenOneAndAHundredPerCent)
{
    const TMemoryBitmap32 picture(3, 2);
    struct TCase {
        const char* Typed;
        float Alpha;
    };
    // Opacity is typed in per cent and kept between 1 and 100: 150 gives 1.0, 0 and -5 give 0.01,
    // and 40 gives 0.4.
    for (const TCase& c : {TCase{"150", 1.0f}, TCase{"0", 0.01f}, TCase{"-5", 0.01f}, TCase{"40", 0.4f}}) {
        SCOPED_TRACE(c.Typed);
        TBitmap2D image(-1, MakePoint2D(0, 0), MakePoint2D(30, 20), picture);
        Panel.ShowPicked(image);
        std::string text = c.Typed;
        Panel.CellChanged(0, 4, text);
        std::string width = "77";
        // Row 2 holds the picture's width, which Apply does not take from the typed text.
        Panel.CellChanged(0, 2, width);
        Panel.ButtonClick(0);
        EXPECT_FLOAT_EQ(image.Alpha, c.Alpha);
        EXPECT_EQ(Panel.Layout().Cells[2][0], "3"); // the picture's own width again
    }
}

TEST_F(InfoEdit, ABadNumberIsRefusedAndChangesNothing)
{
    struct TCase {
        const char* Name;
        int32_t Col, Row;
        const char* Typed;
        const char* Message;
    };
    // Row 0 holds the centre, with X in column 0 and Y in column 1; row 1 holds the radius in
    // column 0. A text that is no number, a radius of 0 or less, or a value beyond ±1000000000 is
    // refused, with the message given.
    const std::vector<TCase> cases = {
        {"letters", 1, 0, "abc", "\"abc\" is not a valid number."},
        {"empty radius", 0, 1, "", "\"\" is not a valid number."},
        {"two points", 0, 0, "1.2.3", "\"1.2.3\" is not a valid number."},
        {"a lone minus", 1, 0, "-", "\"-\" is not a valid number."},
        {"no radius", 0, 1, "0", "The radius must be greater than 0. Nothing was changed."},
        {"negative radius", 0, 1, "-2", "The radius must be greater than 0. Nothing was changed."},
        // Past what the view can show: the object would vanish, and zooming to all shows nothing.
        {"huge centre", 1, 0, "1e308",
         "\"1e308\" is out of range: values go from -1000000000 to 1000000000. Nothing was changed."},
        {"huge radius", 0, 1, "2e9",
         "\"2e9\" is out of range: values go from -1000000000 to 1000000000. Nothing was changed."},
        {"huge negative", 0, 0, "-1e20",
         "\"-1e20\" is out of range: values go from -1000000000 to 1000000000. Nothing was changed."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCerchio2D circle(-1, MakePoint2D(1, 1), MakePoint2D(2, 1));
        // A transform is set so that a refused Apply can be seen to change nothing: a successful
        // Apply would remove it.
        circle.SetBaseTransform(TMatrix4::CreateTranslation(1, 0, 0));
        Panel.ShowPicked(circle);
        std::string text = c.Typed;
        Panel.CellChanged(c.Col, c.Row, text);
        ExpectError<ECADCoreException>([&] { Panel.ButtonClick(0); }, c.Message);
        EXPECT_TRUE(circle.HasTransform());
        EXPECT_DOUBLE_EQ(circle.Points().Get(0).X, 1);
        EXPECT_DOUBLE_EQ(circle.Points().Get(1).X, 2);
    }
}

TEST_F(InfoEdit, AnObjectFreedByTheDrawingIsForgotten)
{
    struct TCase {
        const char* Name;
        std::function<void(TQV_01Cmp2D&, int32_t)> Free;
    };
    const std::vector<TCase> cases = {
        {"deleted", [](TQV_01Cmp2D& d, int32_t id) { d.DeleteObject(id); }},
        {"drawing emptied", [](TQV_01Cmp2D& d, int32_t) { d.DeleteAllObjects(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQV_01Cmp2D drawing;
        Panel.AttachDrawing(&drawing);
        TLine2D* line =
            drawing.AddObject(-1, std::make_unique<TLine2D>(-1, MakePoint2D(0, 0), MakePoint2D(3, 4)));
        // A second line, so that the drawing is not left empty when the shown line is deleted.
        drawing.AddObject(-1, std::make_unique<TLine2D>(-1, MakePoint2D(0, 0), MakePoint2D(1, 1)));
        Panel.ShowPicked(*line);
        c.Free(drawing, line->ID);
        // Freeing the shown object, by deletion or by emptying the drawing, clears the panel's
        // Entity.
        EXPECT_EQ(Panel.Entity, nullptr);
        Panel.ButtonClick(0); // Apply reaches nothing (the sanitizers would see a freed object)
        Panel.AttachDrawing(nullptr);
    }
}

TEST_F(InfoEdit, AShownObjectsRowsFollowItAndACommandsRowsReplaceThem)
{
    struct TCase {
        const char* Name;
        // What happens to the shown line (0,0)-(3,4) between its show and the mode set.
        std::function<void(TLine2D&)> Change;
        TPanelMode Mode;
        bool StillShown;                     // Entity afterwards
        std::vector<std::string> FirstCells; // column 0 of the rows
    };
    const std::vector<TCase> cases = {
        {"moved by an operation, whose end reads it again",
         [](TLine2D& l) {
             // The transform is moved into the points, so the line's X values become 10 and 13.
             l.SetModelTransform(TMatrix4::CreateTranslation(10, 0, 0));
             l.ApplyTransform();
         },
         TPanelMode::None,
         true,
         {"10", "13"}},
        {"a point dragged, and the next command without rows of its own",
         [](TLine2D& l) { l.Points().SetPoint(1, MakePoint2D(7, 8)); },
         TPanelMode::None,
         true,
         {"0", "7"}},
        {"the line command's rows take the grid",
         [](TLine2D&) {},
         TPanelMode::Line,
         false,
         {"", "", "", "", ""}},
        {"the point command's rows after a shown point's", [](TLine2D&) {}, TPanelMode::Point, false, {""}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQV_01Cmp2D drawing;
        TInfoEdit panel(true);
        panel.AttachDrawing(&drawing);
        TLine2D* line =
            drawing.AddObject(-1, std::make_unique<TLine2D>(-1, MakePoint2D(0, 0), MakePoint2D(3, 4)));
        // The point case shows a point before the Point command's own layout replaces it.
        if (c.Mode == TPanelMode::Point) {
            TPunto2D* point = drawing.AddObject(-1, std::make_unique<TPunto2D>(-1, MakePoint2D(5, 6)));
            panel.ShowPicked(*point);
        } else {
            panel.ShowPicked(*line);
        }
        // Apply is present while an object is shown, so its absence afterwards is the mode's
        // doing.
        ASSERT_FALSE(panel.Layout().Buttons.empty()); // Apply
        c.Change(*line);
        // A mode with no rows of its own reads the shown object again and shows its current
        // points. A mode with rows replaces the object's layout and forgets the object.
        panel.SetMode(c.Mode);
        EXPECT_EQ(panel.Entity != nullptr, c.StillShown);
        EXPECT_EQ(FirstColumn(panel), c.FirstCells);
        if (!c.StillShown) {
            // Nothing is left to write values back into an object.
            EXPECT_TRUE(panel.Layout().Buttons.empty());
        }
        panel.AttachDrawing(nullptr);
    }
}

TEST_F(InfoEdit, ThePolylineAndSplineButtonsSendUserEvents)
{
    std::vector<uint16_t> sent;
    // A global callback; it is reset at the end so that later tests do not push into this local
    // vector.
    InputPanelUserEvent = [&](uint16_t code) { sent.push_back(code); };
    for (uint8_t mode : {20, 21}) {
        Panel.SetMode(M(mode));
        Panel.ButtonClick(0);
        Panel.ButtonClick(1);
    }
    // Both modes send the same codes: 7 for the first button and 3 for the second.
    EXPECT_EQ(sent, (std::vector<uint16_t>{7, 3, 7, 3}));
    // A shown polyline's button does nothing.
    sent.clear();
    const std::vector<TPoint2D> points = {MakePoint2D(0, 0), MakePoint2D(1, 1)};
    TPolyline2D polyline(-1, points);
    // The shown polyline's own button sends no user event.
    Panel.ShowPicked(polyline);
    Panel.ButtonClick(0);
    EXPECT_TRUE(sent.empty());
    InputPanelUserEvent = nullptr;
}

TEST_F(InfoEdit, ShapesBeingDrawnShowLiveValues)
{
    struct TCase {
        const char* Name;
        uint8_t Mode;
        std::function<void(TInfoEdit&)> Show;
        std::vector<std::vector<std::string>> Cells;
    };
    const TPoint2D p1 = MakePoint2D(1, 1), p2 = MakePoint2D(4, 5);
    // Segment from (1,1) to (4,5): dx 3, dy 4, length 5, angle atan2(4, 3) = 53.13°. Measuring the
    // reversed segment gives -3, -4 and -126.87°. The rectangle's mode ignores a segment and keeps
    // empty cells. A box shows its corners as given, with width 3 and height 4. The ellipse shows
    // the differences 3 and 4. Counts fill the rows after the kept 0.025.
    const std::vector<TCase> cases = {
        {"segment",
         5,
         [&](TInfoEdit& p) { p.ShowSegmentInfo(p1, p2); },
         {{"1", "1"}, {"4", "5"}, {"3", "4"}, {"5", ""}, {"53.13", ""}}},
        {"segment while measuring",
         34,
         [&](TInfoEdit& p) { p.ShowSegmentInfo(p2, p1); },
         {{"4", "5"}, {"1", "1"}, {"-3", "-4"}, {"5", ""}, {"-126.87", ""}}},
        {"no segment in the rectangle's mode",
         9,
         [&](TInfoEdit& p) { p.ShowSegmentInfo(p1, p2); },
         {{"", ""}, {"", ""}, {"", ""}, {"", ""}}},
        {"box",
         9,
         [&](TInfoEdit& p) { p.ShowBoxInfo(p2, p1); },
         {{"4", "5"}, {"1", "1"}, {"3", ""}, {"4", ""}}},
        {"circle",
         11,
         [&](TInfoEdit& p) { p.ShowCircleInfo(p1, p2, 5); },
         {{"1", "1"}, {"4", "5"}, {"5", ""}}},
        {"arc",
         14,
         [](TInfoEdit& p) { p.ShowArcInfo(2, 3, 1.5, Pi / 2, Pi); },
         {{"2", "3"}, {"1.5", ""}, {"90", ""}, {"180", ""}}},
        {"ellipse", 19, [&](TInfoEdit& p) { p.ShowEllipseInfo(p2, p1); }, {{"3"}, {"4"}}},
        {"counts", 33, [](TInfoEdit& p) { p.ShowCounts(1200, 87); }, {{"0.025"}, {"1200"}, {"87"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TInfoEdit panel(true);
        panel.SetMode(M(c.Mode));
        int changes = 0;
        // Set after SetMode, so only the notification of the live update is counted: at most one,
        // and none where the mode ignores the values.
        panel.OnChanged = [&] { ++changes; };
        c.Show(panel);
        EXPECT_EQ(panel.Layout().Cells, c.Cells);
        EXPECT_LE(changes, 1); // one batch
    }
}

TEST_F(InfoEdit, EveryTextIsInTheEnglishFile)
{
    // Every listed text ID must resolve to a non-empty English text.
    for (int32_t id :
         {1001, 1002, 1005, 1100, 1101, 1110, 1111, 1112, 1113, 1114, 1115, 1120, 1121, 1122, 1123, 1124,
          1127, 1200, 1201, 1202, 1203, 1204, 1205, 1210, 1211, 1212, 1220, 1230, 1300, 1301, 1302, 1303,
          1304, 1400, 1410, 1411, 1412, 1413, 1420, 1421, 1500, 1510, 1511, 1512, 1513, 1514, 1520, 1521,
          1522, 1523, 1530, 1540, 1541, 1550, 1551, 1552, 1560, 1600, 1601, 1602, 1603, 1700, 1701, 1702,
          1703, 1800, 1801, 1802, 1803, 1804, 1805, 1900, 1901, 1902, 1950, 2010, 2011, 2020, 2030, 2040,
          2050, 2060, 2061, 2090, 2091, 2092, 2093, 2200, 2210, 2211, 2212})
        EXPECT_FALSE(TInfoEdit::TextById(id).empty()) << id;
}

// DXF into the drawing: fixtures of each version family with every entity kind read, layers and
// colours, blocks (nested, long names, cycles), the entity rules, damaged files, the container
// import, and round trips from our own writers.
#include "QVDXFImport.h"

#include "DxfWriter.h"
#include "FakeServices.h"
#include "QVCmp.h"
#include "QVContainer.h"
#include "QVCurves.h"
#include "QVDXFExport.h"
#include "QVEntity.h"
#include "QVGeometry.h"
#include "QVSplines.h"
#include "QVVariabili.h"
#include "QVVectText.h"
#include "TempFolder.h"
#include "UnitConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds the path of a fixture in the dxf folder under the directory named by the
// RASTREL_TEST_DATA macro, which the build must define for this file to compile.
std::string Data(const std::string& Name) { return std::string(RASTREL_TEST_DATA) + "/dxf/" + Name; }

// Puts Body into an ENTITIES section closed by ENDSEC and EOF, with an optional HEADER section
// before it. Nothing is inserted between the pieces, so Body and Header must be whole group pairs
// ending in a newline. For example, Entities("0\nPOINT\n") gives
// "0\nSECTION\n2\nENTITIES\n0\nPOINT\n0\nENDSEC\n0\nEOF\n".
std::string Entities(const std::string& Body, const std::string& Header = "")
{
    std::string s;
    // An empty Header leaves the header section out, so the import sees a file that names no
    // version.
    if (!Header.empty())
        s += "0\nSECTION\n2\nHEADER\n" + Header + "0\nENDSEC\n";
    return s + "0\nSECTION\n2\nENTITIES\n" + Body + "0\nENDSEC\n0\nEOF\n";
}

// Collects the drawing's top-level objects in iteration order, which the tests index into. An
// object that is not a TObject2D would be stored as a null pointer by the dynamic_cast.
std::vector<TObject2D*> Objects(TQV_01Cmp2D& D)
{
    std::vector<TObject2D*> out;
    auto it = D.ObjectsIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next())
        out.push_back(dynamic_cast<TObject2D*>(o));
    return out;
}

// Collects the source block definitions in the order the drawing keeps them, which the tests
// compare by name. The static_cast relies on the source-blocks iterator yielding only
// TSourceBlock2D objects.
std::vector<TSourceBlock2D*> Blocks(TQV_01Cmp2D& D)
{
    std::vector<TSourceBlock2D*> out;
    auto it = D.SourceBlocksIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next())
        out.push_back(static_cast<TSourceBlock2D*>(o));
    return out;
}

// Imports Text into D and answers its objects.
std::vector<TObject2D*> ImportText(TQV_01Cmp2D& D, const std::string& Text, TVectFont* Font = nullptr)
{
    auto imp = TDXF2DImport::FromText(Text, &D);
    // Font defaults to null. The cases that check text boxes pass a font that holds the glyphs
    // from AddGlyphsAB.
    imp->SetVectFont(Font);
    imp->Import();
    return Objects(D);
}

// The world points of an object's profile.
std::vector<TPoint2D> Profile(TGraphicObject& Obj)
{
    std::vector<TPoint2D> out;
    // The profile points are lent only between BeginUseProfilePoints and EndUseProfilePoints, so
    // every Begin here is matched by an End. ABulgedPolylineChangedDuringAProfileUseKeepsTheChange
    // shows what a change made in that window does.
    Obj.BeginUseProfilePoints();
    const TMatrix4 m = Obj.GetModelTransform();
    for (const TPoint2D& p : Obj.GetProfilePoints()->Points())
        out.push_back(CartesianPoint2D(m.TransformPoint2D(p)));
    Obj.EndUseProfilePoints();
    return out;
}

// Points From to From + 50 of P lie on the circle and on its side of the X axis (Below).
void ExpectHalfCircle(const TPointsSet2D& P, int From, double CX, double R, bool Below)
{
    // The 51 points checked run from From to From + 50 inclusive, so the set needs at least From +
    // 51 points. The centre always sits on the X axis at (CX, 0). For example, CX 5, R 5 and Below
    // true accept (5, -5) and reject (5, 5).
    ASSERT_GE(P.Count(), From + 51);
    for (int i = From; i <= From + 50; ++i) {
        const TPoint2D p = P.Get(i);
        EXPECT_NEAR(std::hypot(p.X - CX, p.Y), R, 1e-9);
        // Below means Y ≤ 1e-9, otherwise Y ≥ -1e-9. The slack lets the arc's two ends, which lie
        // on the axis, pass either way.
        EXPECT_LE(Below ? p.Y : -p.Y, 1e-9);
    }
}

void ExpectPoint(const TPoint2D& P, double X, double Y, double Tol = 1e-9)
{
    // Tol defaults to 1e-9. A caller passes 0 to demand the exact double, as the nine-digit
    // polyline case does.
    EXPECT_NEAR(P.X, X, Tol);
    EXPECT_NEAR(P.Y, Y, Tol);
}

// Glyphs from the baseline to the full height, so the boxes of "AB" are where DXF places text.
void AddGlyphsAB(TVectFont& Font)
{
    // 'A' spans 0 to 0.6 in width and 'B' spans 0 to 0.5, both from 0 to 1 in height. With glyphs
    // of unit height, a text's box height equals its DXF height, which the box checks in the text
    // cases rely on.
    Font.SetChar('A', TVectChar::CreateFromStrokes({{{0, 0}, {0.3, 1}, {0.6, 0}}}));
    Font.SetChar('B', TVectChar::CreateFromStrokes({{{0, 0}, {0, 1}, {0.5, 0.5}}}));
}

// VERTEX records of a spline frame (flag 16).
std::string FrameVertices(const std::vector<std::pair<double, double>>& Points)
{
    // std::to_string writes six decimals, so (1, 2) becomes "1.000000" and "2.000000". Each vertex
    // carries group 70 with 16. No SEQEND is added, so callers must close the sequence.
    std::string s;
    for (const auto& [x, y] : Points)
        s += "0\nVERTEX\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n70\n16\n";
    return s;
}

std::string ClassNames(const std::vector<TObject2D*>& Objs)
{
    // Each name is followed by a space, so every expected string ends with one, and an empty list
    // gives an empty string.
    std::string s;
    for (TObject2D* o : Objs)
        s += std::string(o->ClassName()) + " ";
    return s;
}

} // namespace

TEST(DXFImport, FixturesOfEachVersionFamily)
{
    // Each fixture holds the same drawing written in one version family. The ELLIPSE that the
    // newer families add sits at index 4, so every later object index is one higher for them.
    struct TCase {
        const char* File;
        uint16_t Version;
        bool Newer;  // ELLIPSE, LWPOLYLINE and SPLINE exist from R13 on
    };
    const std::vector<TCase> cases = {{"entities_r12.dxf", 12, false},
                                      {"entities_2000.dxf", 2000, true},
                                      {"entities_2004.dxf", 2004, true},
                                      {"entities_2007.dxf", 2007, true},
                                      {"entities_2013.dxf", 2013, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TQV_01Cmp2D d;
        TVectFont font;
        // Constructing from a path opens the file. A Failed flag set right after construction
        // means the file could not be opened, and nothing else in the case could hold.
        TDXF2DImport imp(Data(c.File), &d);
        ASSERT_FALSE(imp.Failed);
        imp.SetVectFont(&font);
        imp.Import();
        // An empty ErrorMessage means the file was read to its end. Failed, checked next, is set
        // separately by references that find nothing, so the two flags are independent.
        EXPECT_TRUE(imp.ErrorMessage.empty()) << imp.ErrorMessage;
        // The references to the anonymous block *U1 find nothing.
        EXPECT_TRUE(imp.Failed);
        EXPECT_EQ(imp.Version, c.Version);
        EXPECT_EQ(imp.PointsCount, 1u);
        // Counted in the blocks too: BOLT, SELF and the long name's line, NUT's and the other
        // long name's circle.
        EXPECT_EQ(imp.LinesCount, 4u);
        EXPECT_EQ(imp.CirclesCount, 3u);
        EXPECT_EQ(imp.ArcsCount, 1u);
        EXPECT_EQ(imp.EllipsesCount, c.Newer ? 1u : 0u);
        EXPECT_EQ(imp.PolylinesCount, c.Newer ? 4u : 3u);
        EXPECT_EQ(imp.SplinesCount, c.Newer ? 1u : 0u);
        EXPECT_EQ(imp.TextsCount, 1u);
        EXPECT_EQ(imp.BlocksCount, 3u);

        const auto objs = Objects(d);
        // Three TBlock2D references close each list. With its ELLIPSE, extra polyline and SPLINE,
        // the newer list holds three more objects than the older one.
        const std::string expected =
            c.Newer ? "TPunto2D TLine2D TCerchio2D TArco2D TEllipseOpen2D TPolyline2D TPolyline2D "
                      "TJustifiedVectText2D TPolyline2D TPolyline2D TQVBSpline2D TBlock2D TBlock2D TBlock2D "
                    : "TPunto2D TLine2D TCerchio2D TArco2D TPolyline2D TPolyline2D TJustifiedVectText2D "
                      "TPolyline2D TBlock2D TBlock2D TBlock2D ";
        ASSERT_EQ(ClassNames(objs), expected);

        // Layers by position, names compared without regard to case, colours from the palette.
        ASSERT_EQ(imp.LayerNames.size(), 3u);
        // The second and third table entries land on drawing layers 1 and 2. The expected names
        // are escaped bytes, so the check is of the exact bytes the import produced.
        EXPECT_EQ(d.Layers.GetLayer(1).Name, "WALLS");
        EXPECT_EQ(d.Layers.GetLayer(1).Pen.Color(), ACIPalette[5]);
        EXPECT_EQ(d.Layers.GetLayer(2).Name, "Wei\xC3\x9F");
        EXPECT_EQ(d.Layers.GetLayer(2).Pen.Color(), 0x00FF00);
        EXPECT_EQ(objs[0]->Layer, 0);
        EXPECT_EQ(objs[1]->Layer, 1);
        EXPECT_EQ(objs[2]->Layer, 2);
        // The text is the only TJustifiedVectText2D: index 7 with the ellipse present, 6 without.
        // A null from the cast would mean the object order changed.
        const auto* text = dynamic_cast<TJustifiedVectText2D*>(objs[c.Newer ? 7 : 6]);
        EXPECT_EQ(text->Text, "Caf\xC3\xA9 12");
        EXPECT_EQ(text->Layer, 2);

        // The closed POLYLINE: a half circle of 51 points from (0, 0) to (10, 0), then back.
        const auto* poly = dynamic_cast<TPolyline2D*>(objs[c.Newer ? 8 : 7]);
        // Of the 54 points, indices 1 to 51 must lie on the circle of centre (5, 0) and radius 5,
        // on or below the X axis. The last one, index 53, is back at the start.
        ASSERT_EQ(poly->Points().Count(), 1 + 51 + 1 + 1);
        ExpectHalfCircle(poly->Points(), 1, 5, 5, true);
        ExpectPoint(poly->Points().Get(poly->Points().Count() - 1), 0, 0);
        if (c.Newer) {
            // The LWPOLYLINE reads the same though widths and vertex identifiers come between.
            const auto* lw = dynamic_cast<TPolyline2D*>(objs[9]);
            ASSERT_EQ(lw->Points().Count(), 54);
            ExpectHalfCircle(lw->Points(), 1, 5, 5, true);
            EXPECT_EQ(lw->Layer, 1);
            const auto* spline = dynamic_cast<TQVBSpline2D*>(objs[10]);
            // Eight knots for four control points fit degree 3, since knots = control points +
            // degree + 1 = 4 + 3 + 1.
            EXPECT_EQ(spline->Points().Count(), 4);
            EXPECT_EQ(spline->Knots.Count(), 8);
            EXPECT_EQ(spline->WeightsCount(), 4);
            EXPECT_TRUE(spline->Planar);
        }

        // Blocks: each definition after those it uses; the cut long names kept apart.
        const auto blocks = Blocks(d);
        std::vector<std::string> names;
        for (TSourceBlock2D* b : blocks)
            names.push_back(BlockNameToStr(b->Name));
        // The two cut names are 13 characters each. The second one is told apart by its ~1 ending,
        // so two long names sharing a prefix do not merge into one block.
        EXPECT_EQ(names, (std::vector<std::string>{"NUT", "BOLT", "A_VERY_LONG_N", "A_VERY_LONG~1", "SELF"}));
        // BOLT holds its line and the nested NUT, bound although NUT comes later in the file.
        EXPECT_EQ(blocks[1]->Objects.Count(), 2);
        EXPECT_EQ(blocks[0]->References, 1);
        // SELF inserting itself keeps only its line.
        EXPECT_EQ(blocks[4]->Objects.Count(), 1);
        // The last three objects are the three INSERTs in file order. BOLT is at size − 3, and the
        // second long name is at size − 2, whose source must be blocks[3].
        const auto* longTwo = dynamic_cast<TBlock2D*>(objs[objs.size() - 2]);
        ASSERT_EQ(longTwo->Source(), blocks[3]);
        EXPECT_EQ(std::string(blocks[3]->Objects.GetIterator().First()->ClassName()), "TCerchio2D");

        // INSERT BOLT at (20, 30), turned 90 degrees and scaled 2 along X: BOLT's line from its
        // base point (1, 1) to (2, 1) becomes the line from (20, 30) to (20, 32), and the nested
        // nut of radius 1 at the base point an ellipse reaching 1 to each side of X 20.
        auto* bolt = dynamic_cast<TBlock2D*>(objs[objs.size() - 3]);
        // The left and right edges come from the nested nut's outline and are checked to 0.01. The
        // top edge at Y 32 comes from the end of the line and is checked to 1e-9.
        EXPECT_NEAR(bolt->Box.First.X, 19, 0.01);
        EXPECT_NEAR(bolt->Box.Second.X, 21, 0.01);
        EXPECT_NEAR(bolt->Box.Second.Y, 32, 1e-9);
    }
}

TEST(DXFImport, TheFilesOtherProgramsWrite)
{
    // Handles, a layer table, a block, Windows-1252 names and texts.
    TQV_01Cmp2D d;
    TVectFont font;
    // The expected layer name and text below are escaped bytes, so any difference in the character
    // conversion shows up as a mismatch.
    TDXF2DImport imp(Data("r12_other.dxf"), &d);
    imp.SetVectFont(&font);
    imp.Import();
    EXPECT_TRUE(imp.ErrorMessage.empty());
    EXPECT_EQ(ClassNames(Objects(d)), "TLine2D TArco2D TPolyline2D TBlock2D TJustifiedVectText2D ");
    EXPECT_EQ(d.Layers.GetLayer(1).Name, "Cont\xC3\xA9" "e");
    EXPECT_EQ(Objects(d)[0]->Layer, 1);
    // The object list is fetched afresh for each check. ClassNames above fixes the order of the
    // five objects, so index 4 is the text.
    EXPECT_EQ(dynamic_cast<TJustifiedVectText2D*>(Objects(d)[4])->Text, "\xC3\x98 12 \xE2\x82\xAC");
}

TEST(DXFImport, LayerTableColoursAndLookup)
{
    // The table rows A, B, C and D take drawing layers 0 to 3 in order. The lower-case c matches C
    // without regard to case and takes no layer of its own.
    const std::string tables = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
                               "0\nLAYER\n2\nA\n62\n300\n"         // beyond the palette
                               "0\nLAYER\n2\nB\n62\n-2147483648\n" // no absolute value
                               "0\nLAYER\n2\nC\n62\n-5\n"          // off, blue
                               "0\nLAYER\n2\nD\n"                  // no colour given
                               "0\nLAYER\n2\nc\n"                  // C again: the first wins
                               "0\nENDTAB\n0\nENDSEC\n";
    TQV_01Cmp2D d;
    // Layers 0 to 3 get 0x123456 before the import, so any layer whose colour the import leaves
    // alone can be recognised afterwards.
    for (int i = 0; i < 4; ++i)
        d.Layers.GetLayer(static_cast<uint8_t>(i)).Pen.SetColor(0x123456);
    ImportText(d, tables + "0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\nc\n0\nPOINT\n8\nnowhere\n0\nPOINT\n8\nD\n"
                           "0\nPOINT\n8\nC\n0\nENDSEC\n");
    // Only C's -5 changes a colour: its absolute value 5 selects the palette entry. A's 300, B's
    // value that has no absolute value and D's missing colour all keep the preset.
    EXPECT_EQ(d.Layers.GetLayer(0).Pen.Color(), 0x123456);
    EXPECT_EQ(d.Layers.GetLayer(1).Pen.Color(), 0x123456);
    EXPECT_EQ(d.Layers.GetLayer(2).Pen.Color(), 0xFF0000);
    EXPECT_EQ(d.Layers.GetLayer(3).Pen.Color(), 0x123456);
    // The entities trace as follows: c finds C, layer 2; nowhere is not in the table and keeps 2;
    // D is 3; C is 2 again.
    const auto objs = Objects(d);
    ASSERT_EQ(objs.size(), 4u);
    // A name not in the table keeps the layer of the entity before.
    EXPECT_EQ(objs[0]->Layer, 2);
    EXPECT_EQ(objs[1]->Layer, 2);
    EXPECT_EQ(objs[2]->Layer, 3);
    EXPECT_EQ(objs[3]->Layer, 2);

    // The palette's computed hues and its greys.
    const std::map<int, int32_t> rows = {{11, 0xAAAAFF}, {22, 0x002EBD}, {36, 0x003468}, {250, 0x333333},
                                         {251, 0x505050}, {255, 0xFFFFFF}, {8, 0x414141}};
    // Spot checks of single palette entries against fixed values. The std::map visits them by
    // ascending index, so 8 is checked first.
    for (const auto& [index, colour] : rows) {
        SCOPED_TRACE(index);
        EXPECT_EQ(ACIPalette[static_cast<size_t>(index)], colour);
    }
}

// Entities of a colour of their own showed their layer's colour (white): each goes to a layer of
// its colour made after the file's layers, one for each layer and colour, so that it is drawn,
// picked and saved as any other.
TEST(DXFImport, EntityColoursGiveLayersOfTheirColour)
{
    const std::string tables = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n"
                               "0\nLAYER\n2\nWalls\n62\n7\n"
                               "0\nLAYER\n2\nDoors\n62\n1\n"
                               "0\nENDTAB\n0\nENDSEC\n";
    // Makes a POINT at the origin on Layer, adding group 62 only when Colour is not empty.
    const auto point = [](const std::string& Layer, const std::string& Colour) {
        return "0\nPOINT\n8\n" + Layer + (Colour.empty() ? "" : "\n62\n" + Colour) + "\n10\n0\n20\n0\n";
    };
    struct TCase {
        const char* Name;
        std::string Entity;
        int Layer;             // the object's drawing layer
        int32_t Colour;        // and that layer's pen colour
        const char* LayerName; // and its name
    };
    const int32_t white = 0xFFFFFF, red = 0x0000FF, yellow = 0x00FFFF;
    // Walls and Doors take layers 0 and 1. Colours 0, 256, 300 and Walls' own 7 leave the point on
    // layer 0. Each new pair of layer and colour takes the next free layer in order of first use:
    // Walls with 2 takes 2, Walls with 12 takes 3, Doors with 2 takes 4. Later uses of a pair
    // reuse its layer.
    const std::vector<TCase> cases = {
        {"no colour of its own", point("Walls", ""), 0, white, "Walls"},
        {"by layer", point("Walls", "256"), 0, white, "Walls"},
        {"by block", point("Walls", "0"), 0, white, "Walls"},
        {"its layer's colour", point("Walls", "7"), 0, white, "Walls"},
        {"beyond the palette", point("Walls", "300"), 0, white, "Walls"},
        {"yellow", point("Walls", "2"), 2, yellow, "Walls colour 2"},
        {"yellow again", point("Walls", "2"), 2, yellow, "Walls colour 2"},
        {"a hue of the palette", point("Walls", "12"), 3, ACIPalette[12], "Walls colour 12"},
        {"yellow on another layer", point("Doors", "2"), 4, yellow, "Doors colour 2"},
        {"back to its layer", point("Doors", ""), 1, red, "Doors"},
        {"a layer not in the table keeps the layer before, not its colour", point("nowhere", ""), 1, red,
         "Doors"},
        {"a lightweight polyline", "0\nLWPOLYLINE\n8\nWalls\n62\n2\n90\n2\n10\n0\n20\n0\n10\n5\n20\n0\n", 2,
         yellow, "Walls colour 2"},
    };
    std::string body;
    for (const TCase& c : cases)
        body += c.Entity;
    TQV_01Cmp2D d;
    const auto objs = ImportText(d, tables + "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n");
    ASSERT_EQ(objs.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(objs[i]->Layer, cases[i].Layer);
        // UseLayerStyle is set on every object, so the colour an object shows is its layer's pen
        // colour, which is checked next.
        EXPECT_TRUE(objs[i]->UseLayerStyle);
        const TQV_21Layer& layer = d.Layers.GetLayer(objs[i]->Layer);
        EXPECT_EQ(layer.Pen.Color(), cases[i].Colour);
        EXPECT_EQ(layer.Name, cases[i].LayerName);
    }

    // Without ACI colours, every entity stays on its layer.
    TQV_01Cmp2D plain;
    auto imp =
        TDXF2DImport::FromText(tables + "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n", &plain);
    imp->UseACIColors = false;
    imp->Import();
    for (TObject2D* obj : Objects(plain))
        EXPECT_LE(obj->Layer, 1);

    // A table of every layer leaves none for a colour: the entity keeps its layer, and is named.
    std::string full = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n";
    // TQV_20Layers::Count table rows fill every drawing layer. The point on L3 with colour 2
    // therefore finds no free layer and stays on layer 3.
    for (int i = 0; i < TQV_20Layers::Count; ++i)
        full += "0\nLAYER\n2\nL" + std::to_string(i) + "\n62\n7\n";
    full += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + point("L3", "2") + "0\nENDSEC\n0\nEOF\n";
    TQV_01Cmp2D taken;
    auto all = TDXF2DImport::FromText(full, &taken);
    all->Import();
    ASSERT_EQ(Objects(taken).size(), 1u);
    EXPECT_EQ(Objects(taken)[0]->Layer, 3);
    // All of the file was imported: the note says what was read otherwise, and nothing more.
    EXPECT_EQ(all->ReportText(), "1 entity shows its layer's colour instead of its own: every layer of the "
                                 "drawing is taken.");
}

TEST(DXFImport, EntityRules)
{
    // Each case imports its own text into a fresh drawing and hands the objects to Check. The loop
    // first asserts that at least one object exists, so Check may index o[0].
    struct TCase {
        const char* Name;
        std::string Text;
        std::function<void(std::vector<TObject2D*>&)> Check;
    };
    // $ANGDIR 1 declares clockwise angles in the header. v2000 names AC1015, so an ELLIPSE under
    // it is read by the rule of newer files.
    const std::string angdir1 = "9\n$ANGDIR\n70\n1\n";
    const std::string v2000 = "9\n$ACADVER\n1\nAC1015\n";
    // For the circle, point 1 is the centre (1, 2) moved by the radius 3 along X, which gives (4,
    // 2). The curve-fitted polyline keeps its two vertices as they are. In the bulge case only the
    // first vertex's bulge makes an arc: 1 + 51 + 1 = 53 points, with the segment to (3, 0)
    // straight.
    const std::vector<TCase> cases = {
        {"circle through its radius point", Entities("0\nCIRCLE\n10\n1\n20\n2\n40\n3\n"),
         [](auto& o) { ExpectPoint(dynamic_cast<TCerchio2D*>(o[0])->Points().Get(1), 4, 2); }},
        {"arc counter-clockwise", Entities("0\nARC\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n"),
         [](auto& o) {
             // Angles 0 to 90 about the centre (0, 0) with radius 1 start at (1, 0) and end at (0,
             // 1).
             const auto p = Profile(*o[0]);
             ExpectPoint(p.front(), 1, 0);
             ExpectPoint(p.back(), 0, 1);
         }},
        {"arc with $ANGDIR 1 covers the same quarter",
         Entities("0\nARC\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n", angdir1),
         [](auto& o) {
             // With $ANGDIR 1 the same groups give Direction 0 and a profile running from (0, 1)
             // to (1, 0). Its middle point (√0.5, √0.5) shows that it still covers the first
             // quarter, not the other three.
             EXPECT_EQ(dynamic_cast<TArco2D*>(o[0])->Direction(), 0);
             const auto p = Profile(*o[0]);
             ExpectPoint(p.front(), 0, 1);
             ExpectPoint(p.back(), 1, 0);
             ExpectPoint(p[p.size() / 2], std::sqrt(0.5), std::sqrt(0.5));
         }},
        {"arc in a mirrored plane", Entities("0\nARC\n10\n2\n20\n0\n40\n1\n50\n0\n51\n90\n230\n-1\n"),
         [](auto& o) {
             // Extrusion (0, 0, -1) turns OCS X into world −X. The centre (2, 0) lands at (−2, 0),
             // and the OCS ends (3, 0) and (2, 1) land at (−3, 0) and (−2, 1). The profile runs
             // from (−2, 1) to (−3, 0).
             const auto p = Profile(*o[0]);
             ExpectPoint(p.front(), -2, 1);
             ExpectPoint(p.back(), -3, 0);
         }},
        {"turned ellipse becomes a polyline",
         Entities("0\nELLIPSE\n10\n0\n20\n0\n11\n0\n21\n10\n40\n0.5\n41\n0\n42\n6.283185307179586\n", v2000),
         [](auto& o) {
             // The major axis (0, 10) lies along Y, and ratio 0.5 gives a minor half axis of 5.
             // The box therefore spans X −5 to 5 and reaches Y 10. The X edge is checked to 0.02
             // and the Y edge to 1e-6.
             ASSERT_EQ(std::string(o[0]->ClassName()), "TPolyline2D");
             // The profile's 50 segments reach the ends of the axes.
             EXPECT_NEAR(o[0]->Box.First.X, -5, 0.02);
             EXPECT_NEAR(o[0]->Box.Second.Y, 10, 1e-6);
         }},
        {"ellipse along X stays an elliptic arc",
         Entities("0\nELLIPSE\n10\n0\n20\n0\n11\n10\n21\n0\n40\n0.5\n", v2000),
         [](auto& o) {
             // Along X the ellipse stays a TEllipseOpen2D. Its point 1, (10, 5), pairs the major
             // half axis 10 with 10 × 0.5.
             ASSERT_EQ(std::string(o[0]->ClassName()), "TEllipseOpen2D");
             ExpectPoint(dynamic_cast<TEllipseOpen2D*>(o[0])->Points().Get(1), 10, 5);
         }},
        {"ellipse of an R12 file",
         Entities("0\nELLIPSE\n10\n0\n20\n0\n11\n10\n21\n0\n40\n3\n", "9\n$ACADVER\n1\nAC1009\n"),
         [](auto& o) {
             // In the R12 file group 40 holds 3, and the points are (−10, −3) and (10, 3). The 3
             // is therefore used as the minor half axis itself; read as a ratio, it would give 30.
             ExpectPoint(dynamic_cast<TEllipseOpen2D*>(o[0])->Points().Get(0), -10, -3);
             ExpectPoint(dynamic_cast<TEllipseOpen2D*>(o[0])->Points().Get(1), 10, 3);
         }},
        {"solid without a fourth corner is a closed triangle",
         Entities("0\nSOLID\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n"),
         [](auto& o) {
             // The three corners (0, 0), (1, 0) and (0, 1), plus the return to (0, 0), make four
             // points.
             const auto& pts = dynamic_cast<TPolyline2D*>(o[0])->Points();
             ASSERT_EQ(pts.Count(), 4);
             ExpectPoint(pts.Get(3), 0, 0);
         }},
        {"trace is closed through its corners 1, 2, 4, 3",
         Entities("0\nTRACE\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n1\n23\n1\n"),
         [](auto& o) {
             // Corners 1 to 4 are (0, 0), (1, 0), (0, 1) and (1, 1). Taken in the order 1, 2, 4, 3
             // and closed, they give (0, 0), (1, 0), (1, 1), (0, 1), (0, 0), so the outline does
             // not cross itself.
             const auto& pts = dynamic_cast<TPolyline2D*>(o[0])->Points();
             ASSERT_EQ(pts.Count(), 5);
             ExpectPoint(pts.Get(2), 1, 1);
             ExpectPoint(pts.Get(3), 0, 1);
             ExpectPoint(pts.Get(4), 0, 0);
         }},
        {"lightweight polyline with a bulge",
         Entities("0\nLWPOLYLINE\n90\n2\n10\n0\n20\n0\n42\n1\n10\n2\n20\n0\n"),
         [](auto& o) {
             // Bulge 1 makes a half circle from (0, 0) to (2, 0), with centre (1, 0) and radius 1,
             // on the lower side. The start point plus 51 arc points make 52.
             const auto& pts = dynamic_cast<TPolyline2D*>(o[0])->Points();
             ASSERT_EQ(pts.Count(), 52);
             ExpectHalfCircle(pts, 1, 1, 1, true);
         }},
        {"lightweight polyline closed without bulges",
         Entities("0\nLWPOLYLINE\n90\n3\n70\n1\n10\n0\n20\n0\n10\n1\n20\n0\n10\n1\n20\n1\n"),
         [](auto& o) {
             // Flag 70 = 1 closes the three vertices, adding the first point (0, 0) again as the
             // fourth.
             const auto& pts = dynamic_cast<TPolyline2D*>(o[0])->Points();
             ASSERT_EQ(pts.Count(), 4);
             ExpectPoint(pts.Get(3), 0, 0);
         }},
        {"lightweight polyline with a count larger than its vertices",
         Entities("0\nLWPOLYLINE\n90\n1000000\n10\n0\n20\n0\n10\n1\n20\n0\n0\nPOINT\n10\n5\n20\n5\n"),
         [](auto& o) {
             // Group 90 announces a million vertices but only two follow. The polyline ends at the
             // next entity, so the POINT after it is still read as a second object.
             ASSERT_EQ(o.size(), 2u);
             EXPECT_EQ(dynamic_cast<TPolyline2D*>(o[0])->Points().Count(), 2);
         }},
        {"lightweight polyline keeps nine significant digits",
         Entities("0\nLWPOLYLINE\n10\n123456.789\n20\n-98765.4321\n10\n0\n20\n0\n"),
         [](auto& o) {
             // Tolerance 0 demands exactly the doubles that 123456.789 and −98765.4321 parse to.
             ExpectPoint(dynamic_cast<TPolyline2D*>(o[0])->Points().Get(0), 123456.789, -98765.4321, 0);
         }},
        // Without its fitted vertices a spline-fitted polyline gave nothing, and no word of it.
        {"spline-fitted polyline without fit vertices: the quadratic B-spline of its frame",
         Entities("0\nPOLYLINE\n70\n4\n75\n5\n" + FrameVertices({{0, 0}, {1, 2}, {2, 0}}) +
                  "0\nSEQEND\n0\nPOINT\n"),
         [](auto& o) {
             // Flag 70 = 4 marks the polyline as spline-fitted, and 75 = 5 asks for a quadratic.
             // With only frame vertices, the frame becomes a TQVBSpline2D, and the POINT after
             // SEQEND is still read.
             EXPECT_EQ(ClassNames(o), "TQVBSpline2D TPunto2D ");
             // A clamped quadratic B-spline on three frame points passes through its ends. At its
             // middle it gives 0.25·(0, 0) + 0.5·(1, 2) + 0.25·(2, 0) = (1, 1).
             const auto p = Profile(*o[0]);
             ExpectPoint(p.front(), 0, 0);
             ExpectPoint(p[p.size() / 2], 1, 1, 0.01);
             ExpectPoint(p.back(), 2, 0);
         }},
        {"spline-fitted polyline without fit vertices: cubic when the kind is not given",
         Entities("0\nPOLYLINE\n70\n4\n" + FrameVertices({{0, 0}, {1, 2}, {2, 2}, {3, 0}}) + "0\nSEQEND\n"),
         [](auto& o) {
             // Without group 75 the curve is cubic. On four frame points the clamped curve's
             // middle is (P0 + 3P1 + 3P2 + P3)/8 = (12/8, 12/8) = (1.5, 1.5).
             const auto p = Profile(*o[0]);
             ExpectPoint(p.front(), 0, 0);
             ExpectPoint(p[p.size() / 2], 1.5, 1.5, 0.01);
             ExpectPoint(p.back(), 3, 0);
         }},
        {"closed spline-fitted polyline without fit vertices: the closed B-spline of its frame",
         Entities("0\nPOLYLINE\n70\n5\n75\n6\n" + FrameVertices({{0, 0}, {2, 0}, {2, 2}, {0, 2}}) +
                  "0\nSEQEND\n"),
         [](auto& o) {
             // Flag 5 is closed plus spline-fitted, and 75 = 6 asks for a cubic. The closed
             // uniform cubic starts at (P0 + 4P1 + P2)/6 = ((0 + 8 + 2)/6, 2/6) = (5/3, 1/3).
             // Every point stays between 1/3 and 1 from (1, 1), measured as the larger of the X
             // and Y distances.
             const auto p = Profile(*o[0]);
             ExpectPoint(p.front(), 5.0 / 3, 1.0 / 3);
             ExpectPoint(p.back(), 5.0 / 3, 1.0 / 3);
             for (const TPoint2D& q : p)
                 EXPECT_NEAR(std::max(std::abs(q.X - 1), std::abs(q.Y - 1)), 2.0 / 3, 1.0 / 3 + 1e-9);
         }},
        {"curve-fitted polyline is read as a plain one",
         Entities("0\nPOLYLINE\n70\n2\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n1\n20\n1\n70\n1\n0\nSEQEND\n"),
         [](auto& o) { EXPECT_EQ(dynamic_cast<TPolyline2D*>(o[0])->Points().Count(), 2); }},
        {"vertex records do not inherit a bulge",
         Entities("0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n0\n20\n0\n42\n1\n0\nVERTEX\n10\n2\n20\n0\n0\nVERTEX\n10"
                  "\n3\n20\n0\n"
                  "0\nSEQEND\n"),
         [](auto& o) { EXPECT_EQ(dynamic_cast<TPolyline2D*>(o[0])->Points().Count(), 1 + 51 + 1); }},
        {"text centred both ways on its alignment point",
         Entities("0\nTEXT\n10\n0\n20\n0\n11\n10\n21\n4\n40\n2\n1\nAB\n72\n1\n73\n2\n"),
         [](auto& o) {
             // Groups 72 = 1 and 73 = 2 give justification values of 2 both ways. The box is
             // centred on the alignment point (10, 4), and point 1 at (10, 3) lies half the height
             // of 2 below it.
             auto* t = dynamic_cast<TJustifiedVectText2D*>(o[0]);
             EXPECT_EQ(t->HJustification, 2);
             EXPECT_EQ(t->VJustification, 2);
             ExpectPoint(t->Points().Get(1), 10, 3);
             EXPECT_NEAR((t->Box.First.X + t->Box.Second.X) / 2, 10, 1e-9);
             EXPECT_NEAR((t->Box.First.Y + t->Box.Second.Y) / 2, 4, 1e-9);
         }},
        {"text with group 73 but no alignment point keeps its box",
         Entities("0\nTEXT\n10\n1\n20\n1\n40\n2\n1\nAB\n73\n0\n"),
         [](auto& o) { ExpectPoint(dynamic_cast<TJustifiedVectText2D*>(o[0])->Points().Get(1), 1, 3); }},
    };
    // Each case gets a fresh drawing and a font with the A and B glyphs, so no case can affect
    // another. In the last case group 73 comes without an alignment point, and point 1, (1, 3), is
    // the start (1, 1) raised by the height 2.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQV_01Cmp2D d;
        TVectFont font;
        AddGlyphsAB(font);
        auto objs = ImportText(d, c.Text, &font);
        ASSERT_FALSE(objs.empty());
        c.Check(objs);
    }
}

// A partial ellipse took the box of the whole ellipse, so the drawing's extents reached where
// nothing is drawn.
TEST(DXFImport, PartialEllipsesGiveTheExtentsOfTheirArc)
{
    struct TCase {
        const char* Name;
        const char* Angles; // groups 41 and 42
        double Left, Bottom, Right, Top;
    };
    // Centre (0, 0), a major half axis of 2 along X and ratio 0.5 give a minor half axis of 1. The
    // upper half covers X −2 to 2 and Y 0 to 1. The first quarter covers only X 0 to 2. The lower
    // half, whose end is exactly 2π, covers Y −1 to 0.
    const std::vector<TCase> cases = {
        {"upper half", "41\n0\n42\n3.141592653589793\n", -2, 0, 2, 1},
        {"first quarter", "41\n0\n42\n1.5707963267948966\n", 0, 0, 2, 1},
        {"lower half, to the end of the range", "41\n3.141592653589793\n42\n6.283185307179586\n", -2, -1, 2,
         0},
        {"whole", "41\n0\n42\n6.283185307179586\n", -2, -1, 2, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQV_01Cmp2D d;
        const auto objs = ImportText(
            d, Entities(std::string("0\nELLIPSE\n10\n0\n20\n0\n11\n2\n21\n0\n40\n0.5\n") + c.Angles,
                        "9\n$ACADVER\n1\nAC1015\n"));
        ASSERT_EQ(objs.size(), 1u);
        ASSERT_EQ(std::string(objs[0]->ClassName()), "TEllipseOpen2D");
        // GetExtents fills the rectangle from the drawing's objects. NormalizeRect2D is applied
        // before First is compared with the lower-left corner and Second with the upper-right
        // corner.
        TRect2D r{};
        d.GetExtents(r);
        r = NormalizeRect2D(r);
        EXPECT_NEAR(r.First.X, c.Left, 1e-9);
        EXPECT_NEAR(r.First.Y, c.Bottom, 1e-9);
        EXPECT_NEAR(r.Second.X, c.Right, 1e-9);
        EXPECT_NEAR(r.Second.Y, c.Top, 1e-9);
    }
}

TEST(DXFImport, SplinesAreCheckedAgainstWhatTheyList)
{
    // Six knots 0, 0, 0, 1, 1, 1 and the control points (0, 0), (1, 1), (2, 0) agree with degree
    // 2, since knots = points + degree + 1 = 3 + 2 + 1.
    const std::string knots = "40\n0\n40\n0\n40\n0\n40\n1\n40\n1\n40\n1\n";
    const std::string points = "10\n0\n20\n0\n10\n1\n20\n1\n10\n2\n20\n0\n";
    struct TCase {
        const char* Name;
        std::string Body;
        bool Made;
    };
    // Groups 72, 73 and 74 announce the counts of knots, control points and fit points. The spline
    // is refused when any announced count disagrees with what is listed, when weights are given
    // for only some points, or when only one fit point is given.
    const std::vector<TCase> cases = {
        {"counts agree", "71\n2\n72\n6\n73\n3\n" + knots + points, true},
        {"no counts", "71\n2\n" + knots + points, true},
        {"more control points announced than listed", "71\n2\n72\n6\n73\n1000000\n" + knots + points, false},
        {"fewer control points announced", "71\n2\n73\n2\n" + knots + points, false},
        {"knot count disagrees", "71\n2\n72\n9\n" + knots + points, false},
        {"weights for some points only", "71\n2\n" + knots + points + "41\n1\n", false},
        {"fit points only", "71\n3\n74\n2\n11\n0\n21\n0\n11\n1\n21\n1\n", true},
        {"one fit point", "71\n3\n74\n1\n11\n0\n21\n0\n", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQV_01Cmp2D d;
        // A POINT follows each SPLINE, so the number of drawing objects shows that the import goes
        // on after a refused spline: two objects when the spline is made, one when it is not, with
        // Failed set for the refusal.
        auto imp = TDXF2DImport::FromText(Entities("0\nSPLINE\n" + c.Body + "0\nPOINT\n"), &d);
        imp->Import();
        EXPECT_EQ(imp->SplinesCount, c.Made ? 1u : 0u);
        EXPECT_EQ(imp->Failed, !c.Made);
        EXPECT_EQ(d.ObjectsCount(), c.Made ? 2 : 1);
    }
    TQV_01Cmp2D d;
    const auto objs = ImportText(d, Entities("0\nSPLINE\n71\n2\n" + knots + points));
    auto* s = dynamic_cast<TQVBSpline2D*>(objs[0]);
    EXPECT_EQ(s->Degree, 2);
    EXPECT_EQ(s->KnotsCount, 6);
    EXPECT_EQ(s->ControlPointsCount, 3);
    // The clamped knots make the curve end on its last control point, (2, 0).
    ExpectPoint(Profile(*s).back(), 2, 0);
}

TEST(DXFImport, ADamagedFileKeepsWhatWasReadAndSaysSo)
{
    struct TCase {
        const char* Name;
        std::string Text;
        std::string Reason;
    };
    const std::string line = "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n";
    const std::vector<TCase> cases = {
        {"polyline without its end",
         "0\nSECTION\n2\nENTITIES\n" + line + "0\nPOLYLINE\n0\nVERTEX\n10\n0\n20\n0\n" + line +
             "0\nENDSEC\n0\nEOF\n",
         "A POLYLINE is not ended by SEQEND."},
        {"cut inside the name of a section",
         "0\nSECTION\n2\nENTITIES\n" + line + "0\nENDSEC\n0\nSECTION\n2\nENTIT",
         "The file ends inside the name of a section."},
        {"code line that is no number",
         "0\nSECTION\n2\nENTITIES\n" + line + line + "x1\n5\n" + line + "0\nENDSEC\n0\nEOF\n",
         "Invalid numeric format in line 25 of the DXF file."},
        {"number text where a real belongs",
         "0\nSECTION\n2\nENTITIES\n" + line + "0\nLWPOLYLINE\n90\nabc\n70\nx\n" +
             "10\n1\n20\n2\n0\nSPLINE\n71\n3\n90\nz\n0\nENDSEC\n",
         ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeMainWindow window;
        // The fake main window records message boxes for as long as the installed services object
        // lives, which lets the test assert that the import opens none.
        const TInstalledServices installed(&window);
        TQV_01Cmp2D d;
        auto imp = TDXF2DImport::FromText(c.Text, &d);
        imp->Import();
        EXPECT_EQ(imp->ErrorMessage, c.Reason);
        // In every case the LINE read before the damage is kept as the first object.
        ASSERT_GE(d.ObjectsCount(), 1);
        EXPECT_EQ(std::string(Objects(d)[0]->ClassName()), "TLine2D");
        // The import shows nothing itself; its warning is the caller's to show.
        EXPECT_TRUE(window.Boxes.empty());
        // Only the fourth case has an empty reason: its words in number fields give no error
        // message and no report. Every other case must set Failed, and its report must be the
        // error text built from the reason and the summary of what was read.
        if (c.Reason.empty()) {
            EXPECT_EQ(imp->ReportText(), "");
            continue;
        }
        EXPECT_TRUE(imp->Failed);
        EXPECT_EQ(imp->ReportText(), DXFImportErrorText(c.Reason, imp->ReadSummary()));
    }
}

TEST(DXFImport, LineEndsBlanksAndMissingEOF)
{
    // Codes padded with spaces, CR LF endings, blanks and tabs around values, and the decimal
    // comma in 1,5 must all read as the same line from (1.5, 2.5) to (3.5, 4.5). The third and
    // fourth texts stop without ENDSEC or EOF.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"LF", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n1.5\n 20\n2.5\n 11\n3.5\n 21\n4.5\n  0\nENDSEC\n  0\nEOF\n"},
        {"CR LF", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n 10\r\n1.5\r\n 20\r\n2.5\r\n 11\r\n3.5\r\n 21\r\n"
                  "4.5\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n"},
        {"blanks around values", " 0 \n SECTION \n2\n ENTITIES\t\n0\n  LINE  \n10\n  1,5 \n 20\n 2.5\n11\n3.5  \n21\n\t4.5\n"},
        {"no EOF and no ENDSEC", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1.5\n20\n2.5\n11\n3.5\n21\n4.5"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        TQV_01Cmp2D d;
        const auto objs = ImportText(d, text);
        ASSERT_EQ(objs.size(), 1u);
        const auto& pts = dynamic_cast<TLine2D*>(objs[0])->Points();
        ExpectPoint(pts.Get(0), 1.5, 2.5);
        ExpectPoint(pts.Get(1), 3.5, 4.5);
    }
}

TEST(DXFImport, BlocksThatUseEachOtherInACircle)
{
    // Makes a definition with a unit line from (0, 0) to (1, 0) and a reference to Uses at (1, 0),
    // so each link of a chain shifts the next block one unit to the right.
    auto block = [](const std::string& Name, const std::string& Uses) {
        return "0\nBLOCK\n2\n" + Name + "\n10\n0\n20\n0\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n0\nINSERT\n2\n" + Uses +
               "\n10\n1\n20\n0\n0\nENDBLK\n";
    };
    const std::string text = "0\nSECTION\n2\nBLOCKS\n" + block("A", "B") + block("B", "C") + block("C", "A") +
                             "0\nENDSEC\n" + Entities("0\nINSERT\n2\nA\n10\n0\n20\n0\n");
    TQV_01Cmp2D d;
    auto imp = TDXF2DImport::FromText(text, &d);
    imp->Import();
    const auto blocks = Blocks(d);
    ASSERT_EQ(blocks.size(), 3u);
    // One reference of the circle is dropped; the chain that is left has an end.
    int inserts = 0;
    // Each block holds one line and at most one reference, so adding up objects minus one counts
    // the references kept: 2 of the 3.
    for (TSourceBlock2D* b : blocks)
        inserts += b->Objects.Count() - 1;
    EXPECT_EQ(inserts, 2);
    // With C's reference to A dropped, C uses nothing and comes first, ahead of the blocks that
    // use it.
    EXPECT_EQ(BlockNameToStr(blocks[0]->Name), "C");
    const auto objs = Objects(d);
    ASSERT_EQ(objs.size(), 1u);
    // INSERT A at the origin draws A's line from 0 to 1, B's from 1 to 2 and C's from 2 to 3, so
    // the box reaches X 3.
    EXPECT_NEAR(objs[0]->Box.Second.X, 3, 1e-9);
}

TEST(DXFImport, NestingCannotMultiplyASmallFileIntoMillions)
{
    // Forty definitions, each using the next twice: shown whole, 2^40 lines.
    std::string blocks = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB40\n0\nLINE\n11\n1\n0\nENDBLK\n";
    // The blocks are written from B39 down to B0, each inserting the next one twice, so a
    // definition comes after the one it uses in the file.
    for (int i = 39; i >= 0; --i) {
        const std::string next = "0\nINSERT\n2\nB" + std::to_string(i + 1) + "\n";
        blocks += "0\nBLOCK\n2\nB" + std::to_string(i) + "\n" + next + next + "0\nENDBLK\n";
    }
    std::string inserts;
    for (int i = 0; i < 100; ++i)
        inserts += "0\nINSERT\n2\nB0\n";
    TQV_01Cmp2D d;
    auto imp = TDXF2DImport::FromText(blocks + "0\nENDSEC\n" + Entities(inserts), &d);
    imp->Import();
    // All 41 definitions, B0 to B40, are kept, but fewer than 100 objects reach the drawing and
    // Failed is set: some of the references are dropped rather than expanded.
    EXPECT_TRUE(imp->Failed);
    EXPECT_EQ(d.SourceBlocksCount(), 41);
    EXPECT_LT(d.ObjectsCount(), 100);
}

TEST(DXFImport, LightweightPolylinesAsLinesAndArcs)
{
    // The data directory points at a temporary folder before TAppConfig is made. It is unset only
    // after the inner scope has destroyed the config.
    TTempFolder folder;
    ::setenv("RASTREL_DATA_DIR", folder.Path().c_str(), 1);
    {
        TAppConfig config;
        AppConfig = &config;
        config.DxfPolyInLA = true;
        // lw is closed, with bulge 1 on its first segment: a half circle from (0, 0) to (2, 0),
        // then straight to (2, 2) and back to (0, 0).
        const std::string lw = "0\nLWPOLYLINE\n70\n1\n10\n0\n20\n0\n42\n1\n10\n2\n20\n0\n10\n2\n20\n2\n";
        TQV_01Cmp2D d;
        auto imp = TDXF2DImport::FromText("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nP\n" + lw + "0\nENDBLK\n0\nENDSEC\n" +
                                              Entities(lw),
                                          &d);
        imp->Import();
        const auto objs = Objects(d);
        // The top-level polyline becomes one arc and two lines. The arc passes (1, −1), the lowest
        // point of the half circle centred at (1, 0).
        EXPECT_EQ(ClassNames(objs), "TArco2D TLine2D TLine2D ");
        const auto p = Profile(*objs[0]);
        ExpectPoint(p.front(), 0, 0);
        ExpectPoint(p[p.size() / 2], 1, -1);
        ExpectPoint(p.back(), 2, 0);
        // Inside block P the same polyline is stored as a single TContainer2D.
        EXPECT_EQ(std::string(Blocks(d)[0]->Objects.GetIterator().First()->ClassName()), "TContainer2D");
    }
    ::unsetenv("RASTREL_DATA_DIR");
}

// Returns the bytes SaveToStream writes, so that two objects, or one object before and after a
// read, can be compared exactly.
std::vector<uint8_t> SavedBytes(TGraphicObject& Obj)
{
    TStreamWriter w;
    Obj.SaveToStream(w);
    return w.TakeBytes();
}

// A bulged polyline keeps its vertices and bulges in place of its points: every read that keeps
// nothing (box, pick, profile, saving, a copy) must give what its points give, and leave it
// lean; the point set taken makes the points stay.
TEST(DXFImport, BulgedPolylinesKeepTheirPathAndReadAsTheirPoints)
{
    struct TCase {
        const char* Name;
        std::string Text;
        bool KeepsPath;
        size_t Points;
    };
    // square has the vertices (0, 0), (2, 0), (2, 2) and (0, 2), with bulges 0.5, −1 and 0.25 on
    // its first three segments. Appending 42 = 2 gives the closing segment of a closed polyline a
    // bulge too.
    const std::string square =
        "10\n0\n20\n0\n42\n0.5\n10\n2\n20\n0\n42\n-1\n10\n2\n20\n2\n42\n0.25\n10\n0\n20\n2\n";
    // Each bulged segment adds 51 points after the start. Closed with four arcs gives 1 + 4·51;
    // open with three gives 1 + 3·51. Mirrored and closed without a closing bulge adds one
    // straight point: 1 + 3·51 + 1. The old POLYLINE has arcs on its first and closing segments,
    // the latter from its last vertex's bulge: 1 + 51 + 1 + 51.
    const std::vector<TCase> cases = {
        {"closed, a bulge on every segment", Entities("0\nLWPOLYLINE\n70\n1\n" + square + "42\n2\n"), true,
         1 + 4 * 51},
        {"open, one arc and straight segments", Entities("0\nLWPOLYLINE\n" + square), true, 1 + 3 * 51},
        {"in a mirrored plane", Entities("0\nLWPOLYLINE\n70\n1\n" + square + "210\n0\n220\n0\n230\n-1\n"),
         true, 1 + 3 * 51 + 1},
        {"old polyline, closed, its arcs from the last point made",
         Entities("0\nPOLYLINE\n70\n1\n"
                  "0\nVERTEX\n10\n0\n20\n0\n42\n0.5\n"
                  "0\nVERTEX\n10\n3\n20\n1\n"
                  "0\nVERTEX\n10\n1\n20\n4\n42\n-0.3\n"
                  "0\nSEQEND\n"),
         true, 1 + 51 + 1 + 51},
        {"no bulge: plain points", Entities("0\nLWPOLYLINE\n10\n0\n20\n0\n10\n2\n20\n0\n10\n2\n20\n2\n"),
         false, 3},
        {"tilted plane: the points themselves",
         Entities("0\nLWPOLYLINE\n" + square + "210\n0\n220\n0.6\n230\n0.8\n"), false, 1 + 3 * 51},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQV_01Cmp2D d;
        const auto objs = ImportText(d, c.Text);
        ASSERT_EQ(objs.size(), 1u);
        auto* poly = dynamic_cast<TPolyline2D*>(objs[0]);
        ASSERT_NE(poly, nullptr);
        EXPECT_EQ(poly->KeepsPath(), c.KeepsPath);
        const TRect2D box = poly->Box;
        const std::vector<uint8_t> saved = SavedBytes(*poly);
        const std::vector<TPoint2D> profile = Profile(*poly);
        const int32_t count = poly->GetProfileCount();
        const bool closed = poly->IsClosed();
        // The first arc, with chord 2 and bulge 0.5, sags 0.5 × 2 / 2 = 0.5 below the X axis, so
        // its lowest point is (1, −0.5). The point (1, −0.45) is 0.05 from it, well inside the
        // pick distance of 0.3.
        const TPoint2D near = MakePoint2D(1, -0.45);
        double dist = 1e9;
        const int32_t hit = poly->HitTest(near, dist, 0.3);
        // The mirrored case is skipped, since there the first arc lands elsewhere and the point
        // need not hit it.
        if (c.KeepsPath && c.Text.find("230\n-1") == std::string::npos) {
            // Near the first arc: its points are picked, not just the box.
            EXPECT_GE(hit, HitOutline);
        }
        // Box, saving, profile and picking have all run above, and the copy runs now. None of them
        // may take the point set, so KeepsPath must be unchanged afterwards.
        auto copy = CopyGraphicObject(*poly);
        EXPECT_EQ(dynamic_cast<TPolyline2D&>(*copy).KeepsPath(), c.KeepsPath);
        EXPECT_EQ(SavedBytes(*copy), saved);
        EXPECT_EQ(poly->KeepsPath(), c.KeepsPath) << "a read kept the points";

        // The point set taken: the points stay, and they are what every read gave.
        const std::vector<TPoint2D> points(poly->Points().Points().begin(), poly->Points().Points().end());
        EXPECT_FALSE(poly->KeepsPath());
        ASSERT_EQ(points.size(), c.Points);
        EXPECT_EQ(count, static_cast<int32_t>(c.Points));
        EXPECT_EQ(profile.size(), c.Points);
        // A plain polyline built from those points must save, box, close and pick exactly as the
        // bulged one did, so the kept path and its points are interchangeable.
        TPolyline2D plain(poly->ID, points);
        EXPECT_EQ(SavedBytes(plain), saved);
        EXPECT_EQ(SavedBytes(*poly), saved);
        // UpdateBox recomputes the box from the taken points, and the result must equal the
        // earlier box bit for bit.
        poly->UpdateBox();
        for (const TRect2D& b : {static_cast<TRect2D>(plain.Box), static_cast<TRect2D>(poly->Box)}) {
            EXPECT_EQ(b.First.X, box.First.X);
            EXPECT_EQ(b.First.Y, box.First.Y);
            EXPECT_EQ(b.Second.X, box.Second.X);
            EXPECT_EQ(b.Second.Y, box.Second.Y);
        }
        EXPECT_EQ(plain.IsClosed(), closed);
        double plainDist = 1e9;
        EXPECT_EQ(plain.HitTest(near, plainDist, 0.3), hit);
        EXPECT_EQ(plainDist, dist);
    }
}

// A point changed while a profile use had the points lent stays, and the path goes.
// The tolerance decides whether a small bulge is an arc of 51 points or a straight segment; a
// change of unit changes it after the read, which must not change what was read.
TEST(DXFImport, ABulgedPolylineKeepsThePointsOfTheToleranceItWasReadWith)
{
    TQV_01Cmp2D d;
    // The first segment's bulge of 0.001 on a chord of 2 sags only 0.001. At the tolerance of the
    // read it still became an arc, so the count is 1 + 2·51.
    const auto objs = ImportText(
        d, Entities("0\nLWPOLYLINE\n10\n0\n20\n0\n42\n0.001\n10\n2\n20\n0\n42\n0.5\n10\n2\n20\n2\n"));
    ASSERT_EQ(objs.size(), 1u);
    auto* poly = dynamic_cast<TPolyline2D*>(objs[0]);
    ASSERT_TRUE(poly && poly->KeepsPath());
    const std::vector<uint8_t> saved = SavedBytes(*poly);
    const int32_t count = poly->GetProfileCount();
    EXPECT_EQ(count, 1 + 2 * 51);
    // 0.01 is coarser than the 0.001 sag, and 1e-9 is finer. Neither may change the saved bytes,
    // the profile count or a copy.
    for (double tol : {0.01, 1e-9}) {
        SCOPED_TRACE(tol);
        // SystemTolRef points at the loop variable, so ResetToleranceRefs must run before the
        // iteration ends and tol goes away.
        SystemTolRef = &tol;
        EXPECT_EQ(SavedBytes(*poly), saved);
        EXPECT_EQ(static_cast<int32_t>(Profile(*poly).size()), count);
        auto copy = CopyGraphicObject(*poly);
        EXPECT_EQ(SavedBytes(*copy), saved);
        ResetToleranceRefs();
    }
    double coarse = 0.01;
    SystemTolRef = &coarse;
    // Even when the points are taken under the coarse tolerance, they are the ones of the read.
    EXPECT_EQ(poly->Points().Count(), count);
    ResetToleranceRefs();
}

TEST(DXFImport, ABulgedPolylineChangedDuringAProfileUseKeepsTheChange)
{
    TQV_01Cmp2D d;
    const auto objs = ImportText(d, Entities("0\nLWPOLYLINE\n10\n0\n20\n0\n42\n1\n10\n2\n20\n0\n"));
    auto* poly = dynamic_cast<TPolyline2D*>(objs.at(0));
    ASSERT_TRUE(poly && poly->KeepsPath());
    // These are two nested profile uses. The change made through the lent points must survive both
    // ends.
    poly->BeginUseProfilePoints();
    poly->BeginUseProfilePoints();
    poly->GetProfilePoints()->SetPoint(0, MakePoint2D(-5, 0));
    poly->EndUseProfilePoints();
    poly->EndUseProfilePoints();
    // The change wins over the kept path: KeepsPath is false, the point set keeps its 52 points
    // with (−5, 0) first, and the box grows to X −5.
    EXPECT_FALSE(poly->KeepsPath());
    ExpectPoint(poly->Points().Get(0), -5, 0);
    EXPECT_EQ(poly->Points().Count(), 52);
    EXPECT_EQ(poly->Box.First.X, -5);
}

TEST(DXFImport, AsContainerNumbersItsChildrenAndLeavesTheDrawingAlone)
{
    // Block B holds one point. The entities are a point at (1, 1), a HATCH, a line to (2, 0), a
    // reference to B and a circle of radius 1.
    const std::string text = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nPOINT\n0\nENDBLK\n0\nENDSEC\n" +
                             Entities("0\nPOINT\n10\n1\n20\n1\n0\nHATCH\n0\nLINE\n11\n2\n0\nINSERT\n2\nB\n0\nCIRCLE\n40\n1\n");
    TQV_01Cmp2D d;
    auto imp = TDXF2DImport::FromText(text, &d);
    imp->Scale = 2;
    imp->OffsetX = 10;
    // Scale 2 and OffsetX 10 apply to the container's contents: (1, 1) becomes (1·2 + 10, 1·2) =
    // (12, 2).
    std::unique_ptr<TContainer2D> c = imp->ImportAsContainer();
    ASSERT_TRUE(c);
    EXPECT_TRUE(imp->Failed);  // the hatch and the reference give nothing
    EXPECT_EQ(d.ObjectsCount(), 0);
    EXPECT_EQ(d.SourceBlocksCount(), 0);
    std::vector<int32_t> ids;
    auto it = c->Objects.GetIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next())
        ids.push_back(o->ID);
    // The children are numbered 0, 1 and 2 in order: the point, the line and the circle. The hatch
    // and the reference give nothing.
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2}));
    auto* point = dynamic_cast<TPunto2D*>(it.First());
    ExpectPoint(point->GetModelTransform().TransformPoint2D(point->Points().Get(0)), 12, 2);

    // A POLYLINE left open when the text runs out yields no container, and the message joins both
    // reasons.
    auto bad = TDXF2DImport::FromText("0\nSECTION\n2\nENTITIES\n0\nPOINT\n0\nPOLYLINE\n0\nLINE\n", &d);
    EXPECT_EQ(bad->ImportAsContainer(), nullptr);
    EXPECT_EQ(bad->ErrorMessage,
              "A POLYLINE is not ended by SEQEND. The file ends inside its ENTITIES section.");
}

// Every pass over the file, into the drawing or into a container, counts and reports afresh.
TEST(DXFImport, EachPassCountsAfresh)
{
    TQV_01Cmp2D d;
    // One line that is read and one HATCH that is not, so the summary has more to repeat than a
    // single count.
    auto imp = TDXF2DImport::FromText(Entities("0\nLINE\n11\n2\n0\nHATCH\n"), &d);
    imp->Import();
    const std::string first = imp->ReadSummary();
    EXPECT_EQ(imp->LinesCount, 1u);
    const struct {
        const char* Name;
        bool AsContainer;
    } passes[] = {
        {"into the drawing again", false}, {"into a container", true}, {"into a container again", true}};
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.Name);
        if (pass.AsContainer)
            EXPECT_TRUE(imp->ImportAsContainer());
        else
            imp->Import();
        // Had the counts accumulated, LinesCount would read 2, 3 and 4 over the three passes.
        EXPECT_EQ(imp->LinesCount, 1u);
        EXPECT_EQ(imp->ReadSummary(), first);
    }
}

TEST(DXFImport, TracerOutputRoundTrips)
{
    TTraceResult traced;
    // 10.25 and 1.0625 are exact binary fractions, which lets the read-back values be compared
    // with EXPECT_EQ.
    traced.Polylines.push_back({{{0, 0}, {10, 0}, {10, 10.25}, {0, 10}}, true});
    traced.Polylines.push_back({{{1, 1}, {2.5, 3}, {4, 1.0625}}, false});
    std::ostringstream out;
    WriteDxf(out, traced);
    TQV_01Cmp2D d;
    auto imp = TDXF2DImport::FromText(out.str(), &d);
    std::unique_ptr<TContainer2D> c = imp->ImportAsContainer();
    ASSERT_TRUE(c);
    EXPECT_FALSE(imp->Failed);
    auto it = c->Objects.GetIterator();
    size_t i = 0;
    for (TGraphicObject* o = it.First(); o; o = it.Next(), ++i) {
        ASSERT_LT(i, traced.Polylines.size());
        const TTracedPolyline& pl = traced.Polylines[i];
        auto* poly = dynamic_cast<TPolyline2D*>(o);
        ASSERT_TRUE(poly);
        EXPECT_EQ(poly->IsClosed(), pl.Closed);
        // A closed polyline reads back with its first point repeated at the end, so it has one
        // point more. Taking the index modulo the count wraps that last point to the first traced
        // point.
        ASSERT_EQ(static_cast<size_t>(poly->Points().Count()), pl.Points.size() + (pl.Closed ? 1 : 0));
        for (size_t k = 0; k < static_cast<size_t>(poly->Points().Count()); ++k) {
            const TVector2D& v = pl.Points[k % pl.Points.size()];
            EXPECT_EQ(poly->Points().Get(static_cast<int>(k)).X, v.X);
            EXPECT_EQ(poly->Points().Get(static_cast<int>(k)).Y, v.Y);
        }
    }
    EXPECT_EQ(i, traced.Polylines.size());
}

TEST(DXFImport, WriterOutputReadsBack)
{
    TTempFolder folder;
    const std::string name = folder.Path() + "/written.dxf";
    {
        // The writer lives in its own scope and commits before the import opens the file.
        TDXFWrite w(name);
        w.BeginSection(TDXFSection::Header);
        w.WriteGroup(9, "$ACADVER");
        w.WriteGroup(1, "AC1009");
        w.EndSection();
        w.BeginSection(TDXFSection::Entities);
        w.WriteGroup(0, "LINE");
        w.WriteGroup(8, "0");
        w.WriteGroup(10, 1.25);
        w.WriteGroup(20, -2.5);
        w.WriteGroup(11, 3.0);
        w.WriteGroup(21, 4.0);
        w.WriteGroup(0, "CIRCLE");
        w.WriteGroup(10, 5.0);
        w.WriteGroup(20, 6.0);
        w.WriteGroup(40, 0.5);
        w.WriteGroup(0, "TEXT");
        w.WriteGroup(1, "Gr\xC3\xBC\xC3\x9F" "e");
        // The TEXT has no position groups, only its string and its height.
        w.WriteGroup(40, 2.0);
        w.EndSection();
        w.WriteGroup(0, "EOF");
        w.Commit();
    }
    TQV_01Cmp2D d;
    TVectFont font;
    TDXF2DImport imp(name, &d);
    imp.SetVectFont(&font);
    imp.Import();
    const auto objs = Objects(d);
    ASSERT_EQ(ClassNames(objs), "TLine2D TCerchio2D TJustifiedVectText2D ");
    ExpectPoint(dynamic_cast<TLine2D*>(objs[0])->Points().Get(0), 1.25, -2.5);
    // The circle's point 1 is its centre (5, 6) moved by the radius 0.5 along X.
    ExpectPoint(dynamic_cast<TCerchio2D*>(objs[1])->Points().Get(1), 5.5, 6);
    EXPECT_EQ(dynamic_cast<TJustifiedVectText2D*>(objs[2])->Text, "Gr\xC3\xBC\xC3\x9F" "e");

    // The toolpath export: its lines and arcs come back where they were.
    const std::string path = folder.Path() + "/toolpath.dxf";
    // TCurve serves the export its vertices from the vector. Vertex uses at(), so an index out of
    // range throws instead of reading past the end.
    struct TCurve : TToolpathCurve3D {
        std::vector<TAVertice3d> V;
        size_t VertexCount() const override { return V.size(); }
        const TAVertice3d& Vertex(size_t I) const override { return V.at(I); }
    } curve;
    curve.V = {TAVertice3d::CreatePoint({0, 0, 0}), TAVertice3d::CreatePoint({10, 0, 0}),
               TAVertice3d::CreateFull(2, {0, 0, 0}, {5, 0, 0}, 0)};
    {
        TDXF2DExport e(path, nullptr);
        e.Export({&curve}, "CUT");
        e.Finish();
    }
    TQV_01Cmp2D back;
    TDXF2DImport again(path, &back);
    again.Import();
    const auto parts = Objects(back);
    ASSERT_EQ(ClassNames(parts), "TLine2D TArco2D ");
    const auto arc = Profile(*parts[1]);
    // The clockwise half circle from (10, 0) over (5, -5) to (0, 0), written as the
    // counter-clockwise DXF arc the other way round.
    ExpectPoint(arc.front(), 0, 0, 1e-6);
    // The profile's middle, (5, −5), is the lowest point of the half circle centred at (5, 0) with
    // radius 5.
    ExpectPoint(arc[arc.size() / 2], 5, -5, 1e-6);
    ExpectPoint(arc.back(), 10, 0, 1e-6);
}

namespace {

// What one import of a fixture gave: the import, the drawing's objects and the warnings it has
// for the user (its report, when there is one).
struct TImported {
    // Imp and Drawing refer to objects owned by the test loop, so a TImported must not outlive the
    // iteration that built it.
    TDXF2DImport& Imp;
    TQV_01Cmp2D& Drawing;
    std::vector<TObject2D*> Objects;
    // Holds the warnings as WarningsOf returns them: none or one.
    std::vector<std::string> Boxes;
};

// What the file commands tell of an import: why a file could not be opened at all, else the
// import's report.
std::vector<std::string> WarningsOf(const TDXF2DImport& Imp, bool Opened)
{
    // When the file could not be opened there is no report, only the ErrorMessage from opening. An
    // empty text gives no warning at all.
    const std::string report = Opened ? Imp.ReportText() : Imp.ErrorMessage;
    return report.empty() ? std::vector<std::string>() : std::vector<std::string>{report};
}

// Appends the extrusion (0, 0, −1) after the entity's own groups, which must therefore end in a
// newline.
std::string Mirrored(const std::string& Groups) { return Groups + "210\n0\n220\n0\n230\n-1\n"; }

const TPolyline2D& Poly(const TImported& R, size_t I = 0)
{
    return *dynamic_cast<const TPolyline2D*>(R.Objects.at(I));
}

void ExpectBox(const TObject2D& O, double X1, double Y1, double X2, double Y2, double Tol = 1e-6)
{
    EXPECT_NEAR(O.Box.First.X, X1, Tol);
    EXPECT_NEAR(O.Box.First.Y, Y1, Tol);
    EXPECT_NEAR(O.Box.Second.X, X2, Tol);
    EXPECT_NEAR(O.Box.Second.Y, Y2, Tol);
}

// The single warning an import showed.
std::string Warning(const TImported& R)
{
    // Expects exactly one warning and returns it, or an empty string when there is none, so the
    // caller's comparison still runs and fails plainly.
    EXPECT_EQ(R.Boxes.size(), 1u);
    return R.Boxes.empty() ? std::string() : R.Boxes[0];
}

// Blocks B0 ... BN, each using the next twice, B<N> a line; the entities insert B0 once.
std::string Doubling(int N)
{
    // There are N + 1 definitions. B<N> holds the line, and each lower block inserts the next one
    // twice, so B0 fully expanded would hold 2^N lines; Doubling(20) gives 1,048,576.
    std::string s = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB" + std::to_string(N) + "\n0\nLINE\n11\n1\n0\nENDBLK\n";
    for (int i = N - 1; i >= 0; --i) {
        const std::string next = "0\nINSERT\n2\nB" + std::to_string(i + 1) + "\n";
        s += "0\nBLOCK\n2\nB" + std::to_string(i) + "\n" + next + next + "0\nENDBLK\n";
    }
    return s + "0\nENDSEC\n" + Entities("0\nINSERT\n2\nB0\n");
}

} // namespace

// Files that today's programs write: current versions, entities in mirrored and tilted planes,
// text alignment, meshes, four-corner fills, fit-point splines; and what the import leaves out
// or cannot read is told once, in plain words.
TEST(DXFImport, FilesOfCurrentProgramsAndWhatIsLeftOut)
{
    const std::string line = "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n";
    // Centre (1, 1), a major half axis of 10 along X and ratio 0.5 give a box from (−9, −4) to
    // (11, 6).
    const std::string ellipse = "0\nELLIPSE\n10\n1\n20\n1\n11\n10\n21\n0\n40\n0.5\n";
    const std::string textAB = "0\nTEXT\n40\n2\n1\nAB\n";
    const std::string blockB = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n" + line + "0\nENDBLK\n0\nENDSEC\n";
    // Version AC1015, then $DWGCODEPAGE with group 3, whose value textIn appends along with the
    // closing newline.
    const std::string codePage = "9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\n";
    const auto textIn = [&](const std::string& Page, const std::string& Bytes) {
        return Entities("0\nTEXT\n40\n2\n1\n" + Bytes + "\n", codePage + Page + "\n");
    };
    // Returns a check that compares the first object's text with Expected, which is given as
    // escaped bytes.
    const auto textIs = [](const char* Expected) {
        return [Expected](const TImported& r) {
            EXPECT_EQ(dynamic_cast<TJustifiedVectText2D*>(r.Objects.at(0))->Text, Expected);
        };
    };
    // Text "AB" centred on (10, 4), its baseline there.
    const auto centredOnBaseline = [](const TImported& r) {
        EXPECT_NEAR((r.Objects.at(0)->Box.First.X + r.Objects[0]->Box.Second.X) / 2, 10, 1e-9);
        EXPECT_NEAR(r.Objects[0]->Box.First.Y, 4, 1e-9);
    };
    // Writes a face record at (0, 0) with flag 128 and the vertex indices A, B and C. A negative
    // index hides the edge that starts at that vertex.
    const auto face = [](int A, int B, int C) {
        return "0\nVERTEX\n10\n0\n20\n0\n70\n128\n71\n" + std::to_string(A) + "\n72\n" + std::to_string(B) + "\n73\n" +
               std::to_string(C) + "\n";
    };
    // Writes a mesh vertex at elevation 5 with the given flags.
    const auto meshVertex = [](double X, double Y, int Flags) {
        return "0\nVERTEX\n10\n" + std::to_string(X) + "\n20\n" + std::to_string(Y) + "\n30\n5\n70\n" +
               std::to_string(Flags) + "\n";
    };
    struct TCase {
        const char* Name;
        std::string Text;
        std::function<void(const TImported&)> Check;
    };
    const std::vector<TCase> cases = {
        // Ellipses of every version from R13 on, and of files that do not say, by the current rule.
        {"ellipse of a 2018 file", Entities(ellipse, "9\n$ACADVER\n1\nAC1032\n"),
         [](const TImported& r) {
             // AC1032 reads as 2018, and AC1040, newer than any version the import knows, reads as
             // 10. Both of these and the headerless file give the same ellipse box.
             EXPECT_EQ(r.Imp.Version, 2018);
             ExpectBox(*r.Objects.at(0), -9, -4, 11, 6);
         }},
        {"ellipse of a version newer than any known", Entities(ellipse, "9\n$ACADVER\n1\nAC1040\n"),
         [](const TImported& r) {
             EXPECT_EQ(r.Imp.Version, 10);
             ExpectBox(*r.Objects.at(0), -9, -4, 11, 6);
         }},
        {"ellipse of a file without a header", Entities(ellipse),
         [](const TImported& r) { ExpectBox(*r.Objects.at(0), -9, -4, 11, 6); }},

        // Entities in a mirrored plane (extrusion 0, 0, -1) land mirrored; points and lines are
        // world points.
        {"circle in a mirrored plane", Entities(Mirrored("0\nCIRCLE\n10\n3\n20\n1\n40\n1\n")),
         [](const TImported& r) {
             // The OCS centre (3, 1) lands at world (−3, 1), and the radius point at (−2, 1).
             ExpectPoint(dynamic_cast<TCerchio2D*>(r.Objects.at(0))->Points().Get(0), -3, 1);
             ExpectPoint(dynamic_cast<TCerchio2D*>(r.Objects.at(0))->Points().Get(1), -2, 1);
         }},
        {"lightweight polyline with a bulge in a mirrored plane",
         Entities(Mirrored("0\nLWPOLYLINE\n90\n2\n10\n0\n20\n0\n42\n1\n10\n2\n20\n0\n")),
         [](const TImported& r) {
             // The bulge-1 half circle from (0, 0) to (2, 0) lands from (0, 0) to (−2, 0), centred
             // at (−1, 0), still on the lower side.
             const auto& pts = Poly(r).Points();
             ASSERT_EQ(pts.Count(), 52);
             ExpectPoint(pts.Get(51), -2, 0);
             ExpectHalfCircle(pts, 1, -1, 1, true);
         }},
        {"polyline with a bulge in a mirrored plane",
         Entities(Mirrored("0\nPOLYLINE\n70\n0\n") +
                  "0\nVERTEX\n10\n0\n20\n0\n42\n-1\n0\nVERTEX\n10\n2\n20\n0\n0\nSEQEND\n"),
         [](const TImported& r) {
             // Bulge −1 runs the other way round, so once mirrored its half circle lies on the
             // upper side.
             const auto& pts = Poly(r).Points();
             ExpectPoint(pts.Get(pts.Count() - 1), -2, 0);
             ExpectHalfCircle(pts, 1, -1, 1, false);
         }},
        {"elliptic arc in a mirrored plane",
         Entities(
             Mirrored("0\nELLIPSE\n10\n0\n20\n0\n11\n10\n21\n0\n40\n0.5\n41\n0\n42\n1.5707963267948966\n"),
             "9\n$ACADVER\n1\nAC1015\n"),
         [](const TImported& r) {
             // ELLIPSE points are world points. With the normal flipped the minor axis points to
             // −Y, so parameter π/2 falls at (0, −5), and the profile runs from there to (10, 0).
             const auto p = Profile(*r.Objects.at(0));
             ExpectPoint(p.front(), 0, -5, 1e-6);
             ExpectPoint(p.back(), 10, 0, 1e-6);
         }},
        {"text in a mirrored plane", Entities(Mirrored("0\nTEXT\n10\n5\n20\n0\n40\n2\n1\nAB\n")),
         [](const TImported& r) {
             // The start (5, 0) lands at (−5, 0), and the text runs leftwards from it, so its box
             // ends at X −5.
             EXPECT_NEAR(r.Objects.at(0)->Box.Second.X, -5, 1e-9);
             EXPECT_LT(r.Objects[0]->Box.First.X, -5.5);
         }},
        {"block reference in a mirrored plane",
         blockB + Entities(Mirrored("0\nINSERT\n2\nB\n10\n5\n20\n2\n")),
         [](const TImported& r) { ExpectBox(*r.Objects.at(0), -6, 2, -5, 3); }},
        {"solid in a mirrored plane",
         Entities(Mirrored("0\nSOLID\n10\n1\n20\n0\n11\n2\n21\n0\n12\n1\n22\n1\n")),
         [](const TImported& r) { ExpectBox(*r.Objects.at(0), -2, 0, -1, 1); }},
        {"point and line are world points", Entities(Mirrored("0\nPOINT\n10\n5\n20\n2\n") + Mirrored(line)),
         [](const TImported& r) {
             // The extrusion leaves them alone: the point stays at (5, 2), and the line's box
             // stays (0, 0) to (1, 1).
             ExpectPoint(dynamic_cast<TPunto2D*>(r.Objects.at(0))->Points().Get(0), 5, 2);
             ExpectBox(*r.Objects.at(1), 0, 0, 1, 1);
         }},
        {"circle in a tilted plane is the ellipse it is seen as",
         Entities("0\nCIRCLE\n10\n0\n20\n0\n40\n1\n210\n0\n220\n0.6\n230\n0.8\n"),
         [](const TImported& r) {
             // The normal (0, 0.6, 0.8) tilts the circle, so that seen along Z its Y extent
             // shrinks by 0.8. The result is a polyline with a box of ±1 by ±0.8, still counted as
             // a circle.
             EXPECT_EQ(r.Imp.CirclesCount, 1u);
             ExpectBox(Poly(r), -1, -0.8, 1, 0.8, 0.01);
         }},

        // Text placed by its alignment point when it has one.
        {"centred text on its alignment point", Entities(textAB + "10\n0\n20\n0\n11\n10\n21\n4\n72\n1\n"),
         centredOnBaseline},
        {"right text hanging from its alignment point",
         Entities(textAB + "10\n0\n20\n0\n11\n10\n21\n4\n72\n2\n73\n3\n"),
         [](const TImported& r) {
             // With 72 = 2 and 73 = 3, the box's right edge and top sit on the alignment point
             // (10, 4).
             EXPECT_NEAR(r.Objects.at(0)->Box.Second.X, 10, 1e-9);
             EXPECT_NEAR(r.Objects[0]->Box.Second.Y, 4, 1e-9);
         }},
        {"middle text", Entities(textAB + "10\n0\n20\n0\n11\n10\n21\n4\n72\n4\n"),
         [](const TImported& r) {
             // With 72 = 4, the box centre sits on (10, 4).
             const TObject2D& t = *r.Objects.at(0);
             ExpectPoint(MakePoint2D((t.Box.First.X + t.Box.Second.X) / 2, (t.Box.First.Y + t.Box.Second.Y) / 2), 10, 4);
         }},
        {"text fit between its points", Entities(textAB + "10\n1\n20\n0\n11\n11\n21\n0\n72\n5\n"),
         [](const TImported& r) { ExpectBox(*r.Objects.at(0), 1, 0, 11, 2); }},
        {"aligned text up its points", Entities(textAB + "10\n0\n20\n0\n11\n0\n21\n10\n72\n3\n"),
         [](const TImported& r) {
             // With 72 = 3 between (0, 0) and (0, 10), the text turns up its baseline, spans Y 0
             // to 10 and has its right edge on X 0.
             EXPECT_NEAR(r.Objects.at(0)->Box.First.Y, 0, 1e-9);
             EXPECT_NEAR(r.Objects[0]->Box.Second.Y, 10, 1e-9);
             EXPECT_NEAR(r.Objects[0]->Box.Second.X, 0, 1e-9);
         }},
        {"start equal to the alignment point keeps its placement",
         Entities(textAB + "10\n10\n20\n4\n11\n10\n21\n4\n72\n1\n73\n0\n"), centredOnBaseline},
        {"left text turns about its start", Entities(textAB + "10\n3\n20\n1\n50\n90\n11\n0\n21\n0\n"),
         [](const TImported& r) {
             // Rotation 90 about the start (3, 1) makes the text run upwards from there, so its
             // box's bottom is Y 1 and its right edge X 3. The alignment point (0, 0) does not
             // move left text.
             EXPECT_NEAR(r.Objects.at(0)->Box.Second.X, 3, 1e-9);
             EXPECT_NEAR(r.Objects[0]->Box.First.Y, 1, 1e-9);
         }},

        // Meshes: their edges, never their face records.
        {"polyface mesh shows its visible edges",
         Entities("0\nPOLYLINE\n70\n64\n71\n4\n72\n2\n" + meshVertex(10, 10, 192) + meshVertex(11, 10, 192) +
                  meshVertex(11, 11, 192) + meshVertex(10, 11, 192) + face(1, 2, -3) + face(-1, 3, 4) +
                  "0\nSEQEND\n"),
         [](const TImported& r) {
             // Flag 64 with 4 vertices (flags 192) and 2 faces. Face 1, 2, −3 shows edges 1–2 and
             // 2–3; face −1, 3, 4 shows 3–4 and 4–1. Both diagonals between 1 and 3 are hidden, so
             // four lines result. The face records at (0, 0) leave the extents at (10, 10) to (11,
             // 11).
             EXPECT_EQ(ClassNames(r.Objects), "TLine2D TLine2D TLine2D TLine2D ");
             EXPECT_EQ(r.Imp.PolylinesCount, 1u);
             TRect2D e;
             r.Drawing.GetExtents(e);
             ExpectPoint(e.First, 10, 10);
             ExpectPoint(e.Second, 11, 11);
         }},
        {"polygon mesh shows its rows and columns",
         Entities("0\nPOLYLINE\n70\n16\n71\n2\n72\n3\n" + meshVertex(0, 0, 64) + meshVertex(1, 0, 64) +
                  meshVertex(2, 0, 64) + meshVertex(0, 1, 64) + meshVertex(1, 1, 64) + meshVertex(2, 1, 64) +
                  "0\nSEQEND\n"),
         [](const TImported& r) {
             // Flag 16 with 2 rows of 3 gives two row polylines of 3 points and three column
             // polylines of 2 points. The last column runs from (2, 0) to (2, 1).
             ASSERT_EQ(ClassNames(r.Objects), "TPolyline2D TPolyline2D TPolyline2D TPolyline2D TPolyline2D ");
             EXPECT_EQ(Poly(r, 0).Points().Count(), 3);
             ExpectPoint(Poly(r, 4).Points().Get(1), 2, 1);
         }},

        // Four corners are filled 1, 2, 4, 3.
        {"solid with four corners",
         Entities("0\nSOLID\n10\n0\n20\n0\n11\n1\n21\n0\n12\n0\n22\n1\n13\n1\n23\n1\n"),
         [](const TImported& r) {
             const auto& pts = Poly(r).Points();
             ASSERT_EQ(pts.Count(), 5);
             ExpectPoint(pts.Get(2), 1, 1);
             ExpectPoint(pts.Get(3), 0, 1);
         }},

        // A spline given by fit points only: the curve through them.
        {"spline of fit points",
         Entities("0\nSPLINE\n70\n8\n71\n3\n74\n3\n11\n0\n21\n0\n11\n1\n21\n1\n11\n2\n21\n0\n"),
         [](const TImported& r) {
             // Three fit points give two spans of 8 segments each, 17 points in all, with the fit
             // points at indices 0, 8 and 16.
             EXPECT_EQ(r.Imp.SplinesCount, 1u);
             EXPECT_FALSE(r.Imp.Failed);
             const auto& pts = Poly(r).Points();
             ASSERT_EQ(pts.Count(), 17);
             ExpectPoint(pts.Get(0), 0, 0);
             ExpectPoint(pts.Get(8), 1, 1);
             ExpectPoint(pts.Get(16), 2, 0);
             // Smooth at the middle point: its neighbours lie below it, level with each other.
             EXPECT_NEAR(pts.Get(7).Y, pts.Get(9).Y, 1e-9);
             EXPECT_LT(pts.Get(7).Y, 1);
         }},
        {"closed spline of fit points",
         Entities("0\nSPLINE\n70\n1\n71\n3\n11\n0\n21\n0\n11\n1\n21\n0\n11\n1\n21\n1\n11\n0\n21\n1\n"),
         [](const TImported& r) {
             // Four closed fit points give four spans: 4·8 + 1 = 33 points, ending back at (0, 0).
             // The fit points are symmetric about the line Y = X, which is why the second point
             // mirrors the second-to-last.
             const auto& pts = Poly(r).Points();
             ASSERT_EQ(pts.Count(), 33);
             ExpectPoint(pts.Get(32), 0, 0);
             // Round where it closes: the points before and after the first mirror each other.
             EXPECT_NEAR(pts.Get(1).X, pts.Get(31).Y, 1e-9);
         }},

        // Files cut short, or with no section at all, say so with what was read.
        {"file cut inside its entities", "0\nSECTION\n2\nENTITIES\n" + line + line,
         [](const TImported& r) {
             // "2 lines", the summary of what was read, is the second argument of
             // DXFImportErrorText.
             EXPECT_TRUE(r.Imp.Failed);
             EXPECT_EQ(Warning(r), DXFImportErrorText("The file ends inside its ENTITIES section.", "2 lines"));
         }},
        {"file cut inside a polyline", "0\nSECTION\n2\nENTITIES\n" + line + "0\nPOLYLINE\n0\nVERTEX\n10\n1\n",
         [](const TImported& r) {
             EXPECT_EQ(Warning(r),
                       DXFImportErrorText(
                           "A POLYLINE is not ended by SEQEND. The file ends inside its ENTITIES section.",
                           "1 line"));
         }},
        {"empty file", "",
         [](const TImported& r) {
             // An empty file finds no section. The message begins with that reason and adds that
             // nothing was read.
             EXPECT_EQ(Warning(r).rfind("The DXF file could not be read to its end: No section was found", 0), 0u);
             EXPECT_NE(Warning(r).find("\nNothing was read before the error."), std::string::npos);
         }},
        {"lines ended by CR alone", "0\rSECTION\r2\rENTITIES\r" + std::string("0\rLINE\r0\rENDSEC\r0\rEOF\r"),
         [](const TImported& r) {
             // A CR alone is not taken as a line end here, so no section is found.
             EXPECT_NE(Warning(r).find("No section was found in the file"), std::string::npos);
         }},
        {"no ENDSEC before EOF is no cut", "0\nSECTION\n2\nENTITIES\n" + line + "0\nEOF\n",
         [](const TImported& r) {
             EXPECT_TRUE(r.Boxes.empty());
             EXPECT_EQ(r.Objects.size(), 1u);
         }},
        {"no EOF after ENDSEC is no cut", "0\nSECTION\n2\nENTITIES\n" + line + "0\nENDSEC\n",
         [](const TImported& r) { EXPECT_TRUE(r.Boxes.empty()); }},
        // Cut after the end of a section before the entities, the file loaded empty without a word.
        {"cut after its tables",
         "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n"
         "0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nWALLS\n0\nENDTAB\n0\nENDSEC\n",
         [](const TImported& r) {
             // The tables were read but no EOF follows. The summary is empty because no entity was
             // read, and the file counts as cut.
             EXPECT_TRUE(r.Imp.Failed);
             EXPECT_EQ(Warning(r),
                       DXFImportErrorText("The file ends after its TABLES section, without the EOF that "
                                          "ends a DXF file: it was cut short before its entities.",
                                          ""));
         }},
        {"cut after its blocks, in the next section's first pair",
         "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n" + line + "0\nENDBLK\n0\nENDSEC\n0\nSECT",
         [](const TImported& r) {
             EXPECT_NE(Warning(r).find("The file ends after its BLOCKS section, without the EOF"),
                       std::string::npos);
         }},
        {"a whole file without entities is no cut", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n",
         [](const TImported& r) { EXPECT_TRUE(r.Boxes.empty()); }},

        // Kinds not read, and references left out, counted in one warning.
        {"kinds not read",
         Entities("0\nMTEXT\n1\nx\n0\nHATCH\n0\nHATCH\n0\nDIMENSION\n" + line + "0\nSEQEND\n"),
         [](const TImported& r) {
             // SkippedKinds counts by kind name. The stray SEQEND is not counted, and the warning
             // lists HATCH's 2 before the kinds seen once.
             EXPECT_EQ(r.Imp.SkippedKinds.at("HATCH"), 2u);
             EXPECT_EQ(Warning(r), "Part of the DXF file was not imported.\nNot imported, as this program does not "
                                   "read them: 2 HATCH, 1 DIMENSION, 1 MTEXT.");
         }},
        // Values that are no numbers or absurdly large made NaN outlines and endless extents, or
        // were read as 0 without a word.
        {"entities with values out of range",
         Entities("0\nCIRCLE\n10\n0\n20\n0\n40\n1e200\n0\nLINE\n10\nnan\n20\n0\n11\n1\n21\n1\n" + line +
                  "0\nLWPOLYLINE\n10\n0\n20\n0\n10\n-inf\n20\n1\n0\nSPLINE\n73\n1\n10\n1e400\n20\n0\n"
                  "0\nPOLYLINE\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n2e12\n20\n0\n0\nSEQEND\n"
                  "0\nPOINT\n10\n1e12\n20\n-1e12\n"),
         [](const TImported& r) {
             // Left out are the circle of radius 1e200, the LINE with nan, the LWPOLYLINE with
             // −inf, the SPLINE whose 1e400 overflows a double, and the POLYLINE with 2e12. Kept
             // are the good line and the point exactly at ±1e12.
             EXPECT_EQ(ClassNames(r.Objects), "TLine2D TPunto2D ");
             EXPECT_EQ(r.Imp.OutOfRangeEntities, 5u);
             EXPECT_EQ(r.Imp.LinesCount, 1u);
             EXPECT_EQ(r.Imp.PolylinesCount + r.Imp.CirclesCount + r.Imp.SplinesCount, 0u);
             EXPECT_EQ(Warning(r),
                       "Part of the DXF file was not imported.\n5 entities were left out: they hold values "
                       "that are not numbers or lie beyond \u00B11e12.");
             // The point on the limit stays.
             TRect2D extents{};
             r.Drawing.GetExtents(extents);
             extents = NormalizeRect2D(extents);
             // The extents come from the point (1e12, −1e12) and the line (0, 0)–(1, 1), and must
             // match exactly.
             EXPECT_EQ(extents.First.X, 0);
             EXPECT_EQ(extents.First.Y, -1e12);
             EXPECT_EQ(extents.Second.X, 1e12);
             EXPECT_EQ(extents.Second.Y, 1);
         }},
        {"a block whose base point is not a number",
         "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\nNaN\n20\n0\n" + line + "0\nENDBLK\n0\nENDSEC\n" +
             Entities("0\nINSERT\n2\nB\n" + line),
         [](const TImported& r) {
             // The NaN base point drops the definition, so the INSERT finds nothing and counts as
             // a missing reference. The LINE after it is still read.
             EXPECT_EQ(r.Drawing.SourceBlocksCount(), 0);
             EXPECT_EQ(ClassNames(r.Objects), "TLine2D ");
             EXPECT_EQ(r.Imp.OutOfRangeEntities, 1u);
             EXPECT_EQ(r.Imp.MissingBlockReferences, 1u);
         }},
        {"scales that multiply through nested blocks beyond any number",
         [] {
             // S0 is a unit line. S1 to S30 each insert the block below scaled by 1e11 in X and Y.
             // S30 would therefore scale the line by 1e330, beyond a double, while S1 scales it to
             // 1e11.
             std::string blocks = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nS0\n0\nLINE\n11\n1\n0\nENDBLK\n";
             for (int i = 1; i <= 30; ++i)
                 blocks += "0\nBLOCK\n2\nS" + std::to_string(i) + "\n0\nINSERT\n2\nS" +
                           std::to_string(i - 1) + "\n41\n1e11\n42\n1e11\n0\nENDBLK\n";
             return blocks + "0\nENDSEC\n" + Entities("0\nINSERT\n2\nS30\n0\nINSERT\n2\nS1\n");
         }(),
         [](const TImported& r) {
             ASSERT_EQ(ClassNames(r.Objects), "TBlock2D ");
             // Only the S1 reference stays, with its box reaching X 1e11. The S30 reference counts
             // as out of range.
             EXPECT_NEAR(r.Objects[0]->Box.Second.X, 1e11, 1);
             EXPECT_EQ(r.Imp.OutOfRangeEntities, 1u);
             EXPECT_EQ(r.Imp.BlocksCount, 1u);
         }},
        {"references dropped by the nesting bound", Doubling(20),
         [](const TImported& r) {
             // Doubling(20) would expand to 2^20 lines, so some references are dropped and the
             // warning gives the reason.
             EXPECT_GE(r.Imp.NestingDroppedReferences, 1u);
             EXPECT_NE(Warning(r).find(" left out: with the blocks nested in"),
                       std::string::npos);
         }},
        {"references to blocks not read", Entities("0\nINSERT\n2\n*U1\n0\nINSERT\n2\n*U2\n"),
         [](const TImported& r) {
             // Names starting with * belong to anonymous blocks. Both references are counted in
             // one sentence.
             EXPECT_EQ(Warning(r), "Part of the DXF file was not imported.\n2 block references were left out: "
                                   "their blocks are anonymous, external or not in the file.");
         }},

        // An array reference (MINSERT) shows its block in every cell, the cells spaced along the
        // reference's turned axes; inside a block too.
        {"array reference shows every cell",
         blockB + Entities("0\nINSERT\n2\nB\n10\n100\n20\n0\n50\n90\n70\n2\n71\n2\n44\n10\n45\n20\n"),
         [](const TImported& r) {
             ASSERT_EQ(ClassNames(r.Objects), "TBlock2D TBlock2D TBlock2D TBlock2D ");
             EXPECT_EQ(r.Imp.BlocksCount, 4u);
             // The unit line of the block turned by 90 degrees runs from the cell's corner to
             // (-1, 1) beside it; column c lies 10 up, row w 20 to the left.
             for (int cell = 0; cell < 4; ++cell) {
                 // The cell index 0 to 3 splits into column c = cell % 2 and row w = cell / 2.
                 // Groups 70 and 71 give 2 columns and 2 rows, and 44 and 45 give spacings of 10
                 // and 20.
                 const int c = cell % 2, w = cell / 2;
                 SCOPED_TRACE(cell);
                 ExpectBox(*r.Objects[cell], 100 - 20 * w - 1, 10 * c, 100 - 20 * w, 10 * c + 1);
             }
         }},
        {"array reference inside a block",
         "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n" + line +
             "0\nENDBLK\n0\nBLOCK\n2\nA\n10\n0\n20\n0\n0\nINSERT\n2\nB\n70\n3\n44\n5\n"
             "0\nENDBLK\n0\nENDSEC\n" +
             Entities("0\nINSERT\n2\nA\n"),
         [](const TImported& r) {
             // B with 3 columns spaced 5 apart inside A gives lines starting at X 0, 5 and 10, so
             // A's box reaches X 11, and nothing is reported.
             ASSERT_EQ(ClassNames(r.Objects), "TBlock2D ");
             ExpectBox(*r.Objects[0], 0, 0, 11, 1);
             EXPECT_TRUE(r.Boxes.empty());
         }},
        // Cells beyond what a file of this size may show are left out, and the user is told.
        {"array reference of more cells than the file may show",
         blockB + Entities("0\nINSERT\n2\nB\n70\n30000\n71\n30000\n44\n2\n45\n2\n"),
         [](const TImported& r) {
             // 30000 × 30000 cells would be 9·10^8 references. They are cut to a number between a
             // thousand and a million, each counted as a block, and one reference is reported as
             // left out.
             EXPECT_GT(r.Objects.size(), 1000u);
             EXPECT_LT(r.Objects.size(), 1000000u);
             EXPECT_EQ(r.Imp.BlocksCount, r.Objects.size());
             EXPECT_NE(Warning(r).find("1 block reference was left out: with the blocks nested in it"),
                       std::string::npos);
         }},
        {"array reference inside a block of more cells than the file may show",
         "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n" + line +
             "0\nENDBLK\n0\nBLOCK\n2\nA\n10\n0\n20\n0\n0\nINSERT\n2\nB\n70\n30000\n71\n30000\n44\n5\n"
             "0\nENDBLK\n0\nENDSEC\n" +
             Entities("0\nINSERT\n2\nA\n"),
         [](const TImported& r) {
             // Inside A, the box stays (0, 0) to (1, 1), that of a single cell, and the cut is
             // reported.
             ASSERT_EQ(ClassNames(r.Objects), "TBlock2D ");
             ExpectBox(*r.Objects[0], 0, 0, 1, 1);
             EXPECT_NE(Warning(r).find("1 block reference was left out: with the blocks nested in it"),
                       std::string::npos);
         }},

        // Title frames and viewports of the paper layout (group 67 of 1) beside the model are
        // left out, and the user is told; only the model is the drawing.
        {"entities of the paper layout",
         Entities(line + "0\nLINE\n67\n1\n10\n0\n20\n0\n11\n420\n21\n0\n" +
                  "0\nLWPOLYLINE\n67\n1\n90\n2\n10\n0\n20\n0\n10\n0\n20\n297\n" +
                  "0\nPOLYLINE\n67\n1\n70\n0\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n5\n20\n0\n0\nSEQEND\n" +
                  "0\nSPLINE\n67\n1\n71\n1\n10\n0\n20\n0\n10\n5\n20\n5\n" + "0\nCIRCLE\n67\n0\n40\n1\n"),
         [](const TImported& r) {
             // Group 67 = 1 marks the paper layout. The LINE, LWPOLYLINE, POLYLINE and SPLINE that
             // carry it are left out and counted, while the CIRCLE with 67 = 0 is kept.
             EXPECT_EQ(ClassNames(r.Objects), "TLine2D TCerchio2D ");
             EXPECT_EQ(r.Imp.LinesCount, 1u);
             EXPECT_EQ(r.Imp.PolylinesCount, 0u);
             EXPECT_EQ(r.Imp.SplinesCount, 0u);
             EXPECT_EQ(r.Imp.PaperEntities, 4u);
             EXPECT_EQ(Warning(r),
                       "Part of the DXF file was not imported.\n4 entities of the paper layout were "
                       "left out: only the model is imported.");
         }},

        // Binary DXF is refused as what it is.
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION\0\x02\0HEADER\0", 38),
         [](const TImported& r) {
             // The binary text holds NUL bytes, so it is built with an explicit length of 38.
             // FromText already refuses it, so WarningsOf returns its ErrorMessage.
             EXPECT_TRUE(r.Imp.Failed);
             EXPECT_EQ(r.Imp.ErrorMessage, "This is a binary DXF file, which cannot be read. Save the drawing as an "
                                           "ASCII DXF file and open that one.");
             EXPECT_EQ(Warning(r), r.Imp.ErrorMessage);
         }},

        // Texts in the code page the header names.
        {"ANSI_1250",
         textIn("ANSI_1250", "\xB3\xF3"
                             "d\x9F"),
         textIs("\xC5\x82\xC3\xB3"
                "d\xC5\xBA")},
        {"ANSI_1251", textIn("ANSI_1251", "\xCF\xF0\xE8"), textIs("\xD0\x9F\xD1\x80\xD0\xB8")},
        {"ANSI_1253 with a byte it leaves undefined", textIn("ANSI_1253", "\xC1\xAA"),
         textIs("\xCE\x91\xEF\xBF\xBD")},
        {"ANSI_1258", textIn("ANSI_1258", "\xD0\xEC"), textIs("\xC4\x90\xCC\x81")},
        {"DOS866", textIn("DOS866", "\x8F\xE0\xA8"), textIs("\xD0\x9F\xD1\x80\xD0\xB8")},
        {"DOS850", textIn("dos850", "\x9B"), textIs("\xC3\xB8")},
        {"ANSI_1252", textIn("ANSI_1252", "\xE9\x80"), textIs("\xC3\xA9\xE2\x82\xAC")},
        {"a code page not decoded", textIn("ANSI_932", "\xE9"), textIs("\xC3\xA9")},
    };
    // Each case installs a fake window and gets a fresh drawing and a font with the A and B
    // glyphs. Failed is read before Import because a file refused when opened is reported by its
    // ErrorMessage. The code page name is matched regardless of case, as dos850 shows.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeMainWindow window;
        const TInstalledServices installed(&window);
        TQV_01Cmp2D d;
        TVectFont font;
        AddGlyphsAB(font);
        auto imp = TDXF2DImport::FromText(c.Text, &d);
        const bool opened = !imp->Failed;
        imp->SetVectFont(&font);
        imp->Import();
        // The import opens no message box itself. The warning reaches the check only through
        // WarningsOf.
        EXPECT_TRUE(window.Boxes.empty());
        c.Check({*imp, d, Objects(d), WarningsOf(*imp, opened)});
    }
}

// Display and picking walk down through references on the stack: a chain of 10,000 blocks,
// each using the one before, ran them out of stack.
TEST(DXFImport, ChainsOfBlocksDeeperThanTheBoundAreCut)
{
    // B0 is a unit line, and each Bi inserts B(i−1), so a reference to B9999 nests 9,999 levels
    // deep.
    std::string blocks = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB0\n0\nLINE\n11\n1\n0\nENDBLK\n";
    for (int i = 1; i < 10'000; ++i)
        blocks += "0\nBLOCK\n2\nB" + std::to_string(i) + "\n0\nINSERT\n2\nB" + std::to_string(i - 1) +
                  "\n0\nENDBLK\n";
    TQV_01Cmp2D d;
    auto imp = TDXF2DImport::FromText(blocks + "0\nENDSEC\n" + Entities("0\nINSERT\n2\nB9999\n"), &d);
    imp->Import();
    EXPECT_TRUE(imp->Failed);
    EXPECT_NE(imp->ReportText().find(
                  "78 block references were left out: their blocks nest deeper than 256 levels."),
              std::string::npos)
        << imp->ReportText();
    const auto objs = Objects(d);
    ASSERT_EQ(objs.size(), 1u);
    // The kept reference nests no deeper than MaxNestingDepth, so BuildGL and HitTest, which walk
    // down through references, must return. The test passes by getting through both calls.
    EXPECT_LE(NestingDepth(*objs[0]), MaxNestingDepth);
    objs[0]->BuildGL();
    double dist = 0;
    objs[0]->HitTest(TPoint2D{0, 0, 1}, dist, 0.5);
}

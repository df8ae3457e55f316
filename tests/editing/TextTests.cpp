/*
 * Checks that text becomes geometry correctly: stroke-font text through the shared
 * Testo2Container, TrueType glyphs through TTTFConv, and labels (TEtichetta) saved, read back and
 * applied to a drawing. Stroke checks register a small test font in an emptied font registry and
 * read the output back through Polylines, which flattens a container into point lists in drawing
 * coordinates. The rendering checks draw the converter's output and an independent reference (the
 * font's own stroke drawing, or FreeType's bitmap) on one pixel grid with Ink or Fill, then count
 * the pixels where the two disagree. Tests that swap the global UndoRedo pointer restore it before
 * they end.
 */
#include "CADExceptions.h"
#include "QVCmp.h"
#include "QVContainer.h"
#include "QVEntity.h"
#include "QVFonts.h"
#include "QVMatrix.h"
#include "QVRegistry.h"
#include "QVStream.h"
#include "TestStrokeFont.h"
#include "UndoRedo.h"
#include "UnitCatena.h"
#include "UnitEtichetta.h"
#include "UnitTesto2.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

// A stroke font of three glyphs in slot 1 (and slot 0): "A" a tent, "O" a box, "i" two strokes.
struct TStrokeFontFixture : ::testing::Test {
    // Every fixture test starts from an empty registry with the test stroke font in slots 0 and 1
    // and a default Testo2Container, so settings left by an earlier test do not leak in. A failed
    // registration ends SetUp, and gtest then skips the body.
    void SetUp() override
    {
        CADCoreClearFontRegistry();
        for (int slot : {0, 1}) {
            Fonts.push_back(MakeTestStrokeFont());
            ASSERT_TRUE(RegisterTestFont(slot, *Fonts.back()));
        }
        Testo2Container = TTesto2Container();
    }
    // Leaves the registry empty for any test that runs after this one without the fixture.
    void TearDown() override { CADCoreClearFontRegistry(); }

    // Owns each font made in SetUp until the fixture is destroyed.
    std::vector<std::unique_ptr<TVectFont>> Fonts;
};

// Reads every object of C through a reference cast to TPolyline2D, so any other kind of object
// throws std::bad_cast and fails the test. Each point is mapped through C's model transform, so
// the results are in drawing coordinates, in iteration order.
std::vector<std::vector<TPoint2D>> Polylines(const TContainer2D& C)
{
    std::vector<std::vector<TPoint2D>> out;
    // The iterator comes from a non-const Objects; C itself is only read.
    TGraphicObjIterator it = const_cast<TContainer2D&>(C).Objects.GetIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next()) {
        const auto& p = dynamic_cast<TPolyline2D&>(*o).Points().Points();
        std::vector<TPoint2D> pts;
        for (const TPoint2D& q : p)
            pts.push_back(C.GetModelTransform().TransformPoint2D(q));
        out.push_back(pts);
    }
    return out;
}

using TStrokeText = TStrokeFontFixture;

// The stroke-font text drawn back: every polyline is the font's own glyph layout at the height.
TEST_F(TStrokeText, LayoutTable)
{
    // Height 10, character spacing 1 and line spacing 2 put line k's baseline at -(10 + 12k). The
    // pen steps by a glyph's width times 10, plus 1.
    Testo2Container.Height = 10;
    Testo2Container.CharSpacing = 1;
    Testo2Container.LineSpacing = 2;
    // First is the first point of the first polyline, and Polylines is the expected count.
    struct TCase {
        const char* Name;
        std::vector<std::string> Lines;
        double Angle;
        size_t Polylines;
        TPoint2D First;
    } cases[] = {
        {"one glyph at the first baseline", {"A"}, 0, 1, {0, -10, 1}},
        {"second line 12 lower", {"", "A"}, 0, 1, {0, -22, 1}},
        {"missing glyph advances 0.4 height", {"#A"}, 0, 1, {5, -10, 1}},
        {"advance by the box plus spacing", {"OA"}, 0, 2, {0, -10, 1}},
        {"i has two strokes, an empty stroke none", {"ie"}, 0, 3, {0, -10, 1}},
        {"turned a quarter", {"A"}, 90, 1, {10, 0, 1}},
        {"no lines", {}, 0, 0, {}},
    };
    // Worked cases: a missing "#" moves the pen 0.4 × 10 + 1 = 5 before the A. A quarter turn
    // takes (0, -10) to (10, 0). "ie" gives the two strokes of i and nothing for e.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Testo2Container.Angle = c.Angle;
        const std::unique_ptr<TContainer2D> box = Testo2Container.StrokeFontToContainer(c.Lines);
        ASSERT_NE(box, nullptr);
        const auto polys = Polylines(*box);
        ASSERT_EQ(polys.size(), c.Polylines);
        // An empty output has no first point to compare.
        if (polys.empty())
            continue;
        EXPECT_NEAR(polys[0][0].X, c.First.X, 1e-9);
        EXPECT_NEAR(polys[0][0].Y, c.First.Y, 1e-9);
    }
    // Sets the text back to unturned for the two-glyph check, whatever angle the last case left.
    Testo2Container.Angle = 0;
    const auto two = Polylines(*Testo2Container.StrokeFontToContainer({"OA"}));
    // "O" is 0.5 wide: "A" starts at 5 + 1.
    EXPECT_NEAR(two[1][0].X, 6, 1e-9);
    // The tent's second point is its apex: the baseline at -10 plus the height 10 gives 0.
    EXPECT_NEAR(two[1][1].Y, 0, 1e-9);
}

// A text of no height is no strokes, never polylines shrunk to points; a negative height still
// writes the text, turned half a turn.
TEST_F(TStrokeText, NoHeightWritesNoStrokes)
{
    // Strokes is the polyline count for "OA", one per glyph. TrueType says whether TTFToContainer
    // makes a container at all.
    struct TCase {
        double Height;
        size_t Strokes;
        bool TrueType;
    } cases[] = {
        {10, 2, true}, {0, 0, false}, {-0.0, 0, false}, {NAN, 0, false}, {-10, 2, true},
    };
    // Each height goes through three paths: the multi-line stroke container, the single-row
    // StrokeTextToPolylines and TrueType. Zero, negative zero and NaN give nothing in all three,
    // while -10 writes as much as 10.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Height);
        Testo2Container.SetHeight(c.Height);
        EXPECT_EQ(Polylines(*Testo2Container.StrokeFontToContainer({"OA"})).size(), c.Strokes);
        // The row starts empty in each case, so its size counts only this call's output.
        std::vector<std::unique_ptr<TPolyline2D>> row;
        Testo2Container.StrokeTextToPolylines("OA", 5, 5, row);
        EXPECT_EQ(row.size(), c.Strokes);
        EXPECT_EQ(Testo2Container.TTFToContainer({"A"}, "DejaVu Sans") != nullptr, c.TrueType);
    }
}

// A height or spacing near the largest double would carry the pen to infinity after a few
// glyphs or lines: such a text writes nothing. The largest size taken writes finite points.
TEST_F(TStrokeText, SizesOutOfRangeWriteNoStrokes)
{
    struct TCase {
        const char* Name;
        double Height, CharSpacing, LineSpacing;
        bool Written;
    } cases[] = {
        {"largest height", 1e30, 2, 2, true},
        {"largest spacings", 10, -1e30, 1e30, true},
        {"huge height", 1e308, 2, 2, false},
        {"huge negative height", -1e308, 2, 2, false},
        {"huge character spacing", 10, 1e308, 2, false},
        {"huge line spacing", 10, 2, 1e308, false},
        {"infinite line spacing", 10, 2, INFINITY, false},
    };
    // Three lines of four glyphs give enough glyph and line steps for a size of 1e308 to overflow
    // the pen, while 1e30 stays finite.
    const std::vector<std::string> lines = {"OAOA", "OAOA", "OAOA"};
    // True when every point is finite. An empty set counts as finite, so a case that writes
    // nothing also passes it.
    const auto finite = [](const std::vector<std::vector<TPoint2D>>& Polys) {
        for (const auto& p : Polys)
            for (const TPoint2D& q : p)
                if (!std::isfinite(q.X) || !std::isfinite(q.Y))
                    return false;
        return true;
    };
    // All three sizes are set in every case, so no value carries over from the case before.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Testo2Container.SetHeight(c.Height);
        Testo2Container.SetCharSpacing(c.CharSpacing);
        Testo2Container.SetLineSpacing(c.LineSpacing);
        const auto stroke = Polylines(*Testo2Container.StrokeFontToContainer(lines));
        EXPECT_EQ(!stroke.empty(), c.Written);
        EXPECT_TRUE(finite(stroke));
        std::vector<std::unique_ptr<TPolyline2D>> row;
        Testo2Container.StrokeTextToPolylines(lines[0], 5, 5, row);
        EXPECT_EQ(!row.empty(), c.Written);
        // TrueType is held to the same rule: a container only when the stroke text is written, and
        // then only finite points in it.
        const std::unique_ptr<TContainer2D> trueType = Testo2Container.TTFToContainer(lines, "DejaVu Sans");
        EXPECT_EQ(trueType != nullptr, c.Written);
        if (trueType) {
            EXPECT_TRUE(finite(Polylines(*trueType)));
        }
    }
}

// Lines of width Pen drawn on a grid of Cell-sized pixels from (X0, Y0), W by H pixels: a pixel is
// inked when its centre lies within half the pen of a segment.
std::vector<uint8_t> Ink(const std::vector<std::vector<TPoint2D>>& Polys, double X0, double Y0, double Cell,
                         int W, int H, double Pen)
{
    // One byte per pixel at index r × W + c, with rows counted upward from Y0; 1 marks ink.
    std::vector<uint8_t> img(static_cast<size_t>(W * H), 0);
    const double half = Pen / 2;
    // A polyline of fewer than two points has no segment and inks nothing.
    for (const auto& p : Polys)
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            const TPoint2D a = p[i], b = p[i + 1];
            // Only pixels inside the segment's box, widened by half the pen, can be inked, so the
            // scan covers those columns and rows, clamped to the grid. Example: Cell 0.4, half pen
            // 0.4, x from 1 to 2 and X0 0 give columns 1 to 6. A box that lies wholly off the grid
            // leaves the range empty.
            const int c0 = std::max(0, int((std::min(a.X, b.X) - half - X0) / Cell));
            const int c1 = std::min(W - 1, int((std::max(a.X, b.X) + half - X0) / Cell));
            const int r0 = std::max(0, int((std::min(a.Y, b.Y) - half - Y0) / Cell));
            const int r1 = std::min(H - 1, int((std::max(a.Y, b.Y) + half - Y0) / Cell));
            const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) {
                    const double x = X0 + (c + 0.5) * Cell, y = Y0 + (r + 0.5) * Cell;
                    // t is the pixel centre projected onto the segment, clamped to [0, 1] so the
                    // nearest point stays on the segment. A zero-length segment uses its start, so
                    // it inks a dot as wide as the pen.
                    const double t =
                        l2 > 0 ? std::clamp(((x - a.X) * dx + (y - a.Y) * dy) / l2, 0.0, 1.0) : 0;
                    if (std::hypot(x - a.X - t * dx, y - a.Y - t * dy) <= half)
                        img[static_cast<size_t>(r * W + c)] = 1;
                }
        }
    return img;
}

// Stroke-font text as the converter writes it and as the font draws its own glyphs (each line's
// glyphs from its baseline, the spacing a share of the height, the whole turned), both drawn on
// one pixel grid: the same pixels. The program's own fonts and the test's, one line and two,
// turned, with spaces.
TEST(TStrokeFontText, PolylinesDrawnBackMatchTheFontsOwnDrawing)
{
    // Fonts 1 and 2 are read from .fnd files beside the executable, found through /proc/self/exe,
    // so this runs only on Linux. Font 3 is the test stroke font.
    CADCoreClearFontRegistry();
    const auto bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    TUserReports reports;
    ASSERT_TRUE(CADCoreRegisterFontFromFile(1, (bin / "RomanC.fnd").string(), reports));
    ASSERT_TRUE(CADCoreRegisterFontFromFile(2, (bin / "SFonts" / "Gothic English.fnd").string(), reports));
    ASSERT_TRUE(RegisterTestFont(3, *MakeTestStrokeFont()));
    struct TCase {
        int16_t Font;
        std::vector<std::string> Lines;
        double Height, CharSpacing, LineSpacing, Angle;
    } cases[] = {
        {1, {"Rastrel 42"}, 10, 2, 2, 0}, {1, {"Hello", "gjq {}"}, 7.5, 0.5, 3, 0},
        {1, {"AW Ty"}, 12, 0, 0, 30},     {2, {"Gothic", "text"}, 10, 1, 2, -75},
        {3, {"AOi", "iA"}, 20, 3, 4, 90},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lines.front() + " in font " + std::to_string(c.Font) + " at " +
                     std::to_string(c.Angle));
        // A fresh container for each case, so no setting from the previous case remains.
        Testo2Container = TTesto2Container();
        Testo2Container.CurrentFont = c.Font;
        Testo2Container.SetHeight(c.Height);
        Testo2Container.SetCharSpacing(c.CharSpacing);
        Testo2Container.SetLineSpacing(c.LineSpacing);
        Testo2Container.SetAngle(c.Angle);
        const std::unique_ptr<TContainer2D> box = Testo2Container.StrokeFontToContainer(c.Lines);
        ASSERT_NE(box, nullptr);
        const auto ours = Polylines(*box);
        ASSERT_FALSE(ours.empty());

        // The reference drawing: the font draws each glyph itself from line k's baseline -Height -
        // k(Height + LineSpacing), for example -10 and then -22 at height 10 and spacing 2. It
        // takes the character spacing as a share of the height and the case's rotation.
        std::vector<std::vector<TPoint2D>> theirs;
        const TVectFont* font = CADCoreFindFontByIndex(c.Font);
        const TMatrix4 turn = TMatrix4::CreateRotation(true, c.Angle);
        for (size_t k = 0; k < c.Lines.size(); ++k) {
            TPoint2D pen{0, -c.Height - double(k) * (c.Height + c.LineSpacing), 1};
            for (const char ch : c.Lines[k])
                font->BuildCharGL(static_cast<uint8_t>(ch), pen, c.Height, c.CharSpacing / c.Height, turn,
                                  [&](std::span<const TPoint2D> Stroke) {
                                      theirs.emplace_back(Stroke.begin(), Stroke.end());
                                  });
        }

        // One box around both drawings, so both share a single grid and neither is cut off.
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const std::vector<std::vector<TPoint2D>>* set : {&ours, &std::as_const(theirs)})
            for (const auto& p : *set)
                for (const TPoint2D& q : p) {
                    x0 = std::min(x0, q.X);
                    y0 = std::min(y0, q.Y);
                    x1 = std::max(x1, q.X);
                    y1 = std::max(y1, q.Y);
                }
        // The cell is a 25th of the height and the pen two cells wide, with a margin of two cells
        // on each side. Height 10 gives cell 0.4, pen 0.8 and (x1 - x0) / 0.4 + 5 columns.
        const double cell = c.Height / 25, pen = 2 * cell;
        const int w = int((x1 - x0) / cell) + 5, h = int((y1 - y0) / cell) + 5;
        const std::vector<uint8_t> a = Ink(ours, x0 - 2 * cell, y0 - 2 * cell, cell, w, h, pen);
        const std::vector<uint8_t> b = Ink(theirs, x0 - 2 * cell, y0 - 2 * cell, cell, w, h, pen);
        // inked counts pixels inked by either drawing, and more than 100 keeps a near-empty
        // picture from passing. At most 2 pixels may differ between the two.
        int inked = 0, differ = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            inked += a[i] || b[i];
            differ += a[i] != b[i];
        }
        EXPECT_GT(inked, 100);
        EXPECT_LE(differ, 2) << "of " << inked;
    }
    // With no fixture here, the container is reset and the registry emptied by hand.
    Testo2Container = TTesto2Container();
    CADCoreClearFontRegistry();
}

// ---- TrueType ------------------------------------------------------------------------------------

// Coverage of the closed polylines (even-odd) on a grid of Size x Size cells over the box.
std::vector<uint8_t> Fill(const std::vector<std::vector<TPoint2D>>& Polys, double X0, double Y0, double Cell,
                          int W, int H)
{
    // Row 0 is the bottom row, starting at Y0.
    std::vector<uint8_t> img(static_cast<size_t>(W * H), 0);
    for (int row = 0; row < H; ++row) {
        const double y = Y0 + (row + 0.5) * Cell;
        for (int col = 0; col < W; ++col) {
            const double x = X0 + (col + 0.5) * Cell;
            bool inside = false;
            // A centre is inside when a ray toward +x crosses an odd number of edges across all
            // polylines together, so a hole (a second contour inside the first) comes out empty.
            // Each polyline is closed by the edge from its last point back to its first. An edge
            // counts only when it straddles the centre's y, which skips horizontal edges and keeps
            // the divisor nonzero.
            for (const auto& p : Polys)
                for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
                    if ((p[i].Y > y) != (p[j].Y > y) &&
                        x < (p[j].X - p[i].X) * (y - p[i].Y) / (p[j].Y - p[i].Y) + p[i].X)
                        inside = !inside;
            img[static_cast<size_t>(row * W + col)] = inside;
        }
    }
    return img;
}

TEST(TTrueTypeText, GlyphsDrawnBackMatchTheFontsOwnRendering)
{
    const std::string family = "DejaVu Sans";
    TTTFConv conv;
    conv.Unicode = true;
    conv.SetFont(family);
    // The resolution is the number of chords per curved piece, as the next test checks.
    conv.SetResolution(8);
    // An empty file name means the family is not installed, and nothing can be compared.
    ASSERT_FALSE(conv.FontFile().empty());

    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(lib, conv.FontFile().c_str(), 0, &face), 0);
    // 128 pixels per em against 1024 stroke units per em makes one pixel 8 stroke units.
    constexpr int px = 128;
    FT_Set_Pixel_Sizes(face, 0, px);
    for (const char ch : std::string("AOgé&8")) {
        SCOPED_TRACE(ch);
        // é is two bytes in a UTF-8 source: the lead byte 0xC3 stands for code point 0xE9 and the
        // trailing 0xA9 is skipped. Every other character is its own code.
        const uint32_t code = static_cast<uint8_t>(ch) == 0xC3 ? 0xE9 : static_cast<uint8_t>(ch);
        if (static_cast<uint8_t>(ch) == 0xA9)
            continue;
        // The mono target gives one bit per pixel, so both pictures are plain inside or outside.
        ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
        // The font's own picture: its pixel grid in strokes' units (1024 per em).
        const double cell = 1024.0 / px;
        // bitmap_left and bitmap_top place the bitmap's left and top edges from the glyph origin,
        // in pixels. Multiplied by cell they are stroke units, and the grid's bottom is the top
        // minus h cells.
        const double x0 = face->glyph->bitmap_left * cell, ytop = face->glyph->bitmap_top * cell;
        std::unique_ptr<TStrokeCollection> strokes = conv.GetCharStrokes(code);
        ASSERT_NE(strokes, nullptr);
        std::vector<std::vector<TPoint2D>> polys;
        // Strokes of one contour follow each other end to start. Each contour becomes one
        // polyline: its first stroke's start, then the end of every stroke.
        int32_t contour = -1;
        for (const TStroke& s : strokes->Strokes) {
            if (s.Contour != contour) {
                polys.push_back({{double(s.X1), double(s.Y1), 1}});
                contour = s.Contour;
            }
            polys.back().push_back({double(s.X2), double(s.Y2), 1});
        }
        std::vector<uint8_t> ours = Fill(polys, x0, ytop - h * cell, cell, w, h);
        int same = 0, both = 0, any = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                // Bitmap rows run top to bottom, pitch bytes each, with pixels packed most
                // significant bit first. Fill's rows run bottom to top, hence h - 1 - r.
                const bool theirs = (bm.buffer[r * bm.pitch + c / 8] >> (7 - c % 8)) & 1;
                const bool mine = ours[static_cast<size_t>((h - 1 - r) * w + c)] != 0;
                same += theirs == mine;
                both += theirs && mine;
                any += theirs || mine;
            }
        // More than 90% of the pixels inked by either picture must be inked by both, and more than
        // 96% of all pixels must agree.
        EXPECT_GT(double(both) / any, 0.9);
        EXPECT_GT(double(same) / (w * h), 0.96);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// A glyph's outline as FreeType walks it: per contour, the end point of each piece that makes
// strokes (in strokes' units) and how many strokes it makes at the resolution.
struct TPieceEnd {
    // Contour counts from 0 in outline order. Strokes is 1 for a line and Resolution for a curve.
    int32_t Contour, Strokes;
    double X, Y;
};
// Callbacks for FT_Outline_Decompose that fill Ends; the walk travels as the user pointer and Of
// recovers it. Scale maps font units to stroke units. PenX/PenY is where the last piece ended and
// StartX/StartY where the contour began.
struct TOutlineWalk {
    std::vector<TPieceEnd> Ends;
    int32_t Resolution, Contour = -1;
    double Scale, StartX = 0, StartY = 0, PenX = 0, PenY = 0;

    // Records the piece unless it makes a single stroke ending where the pen already is, so
    // zero-length pieces are left out. The pen moves to the end either way.
    void To(const FT_Vector* V, int32_t Strokes)
    {
        const double x = double(V->x) * Scale, y = double(V->y) * Scale;
        if (Strokes > 1 || x != PenX || y != PenY)
            Ends.push_back({Contour, Strokes, x, y});
        PenX = x;
        PenY = y;
    }
    // Adds the contour's closing line back to its start when the pen is not already there. Before
    // the first move Contour is -1 and nothing is added. It must also run once after the walk to
    // close the last contour.
    void Close()
    {
        if (Contour >= 0 && (PenX != StartX || PenY != StartY))
            Ends.push_back({Contour, 1, StartX, StartY});
    }
    static TOutlineWalk& Of(void* U) { return *static_cast<TOutlineWalk*>(U); }
    // Closes the previous contour first, so its closing line lands in Ends before the new
    // contour's pieces.
    static int Move(const FT_Vector* V, void* U)
    {
        TOutlineWalk& w = Of(U);
        w.Close();
        ++w.Contour;
        w.StartX = w.PenX = double(V->x) * w.Scale;
        w.StartY = w.PenY = double(V->y) * w.Scale;
        return 0;
    }
    static int Line(const FT_Vector* V, void* U)
    {
        Of(U).To(V, 1);
        return 0;
    }
    // Control points are ignored: only the end point and the chord count matter.
    static int Conic(const FT_Vector*, const FT_Vector* V, void* U)
    {
        Of(U).To(V, Of(U).Resolution);
        return 0;
    }
    static int Cubic(const FT_Vector*, const FT_Vector*, const FT_Vector* V, void* U)
    {
        Of(U).To(V, Of(U).Resolution);
        return 0;
    }
};

// Every curved piece becomes exactly Resolution chords and its last one ends on the piece's end
// point, also where adding up 1 / Resolution falls short of 1 (9, 11, 18); the strokes of a
// contour join end to start.
TEST(TTrueTypeText, EachCurvedPieceEndsOnItsEndPointAtEveryResolution)
{
    TTTFConv conv;
    conv.Unicode = true;
    conv.SetFont("DejaVu Sans");
    ASSERT_FALSE(conv.FontFile().empty());
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(lib, conv.FontFile().c_str(), 0, &face), 0);
    const struct {
        char Char;
        int32_t Resolution;
    } cases[] = {{'O', 9}, {'S', 11}, {'@', 18}, {'g', 9}, {'O', 1}, {'S', 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.Char) + " at " + std::to_string(c.Resolution));
        // Unscaled, so the outline is in font units, which Scale = 1024 / units_per_EM turns into
        // stroke units. With no bitmap, an outline is what gets loaded.
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(c.Char), FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP), 0);
        // Aggregate order: Ends, Resolution, Contour, Scale.
        TOutlineWalk walk{{}, c.Resolution, -1, 1024.0 / face->units_per_EM};
        FT_Outline_Funcs funcs{};
        funcs.move_to = &TOutlineWalk::Move;
        funcs.line_to = &TOutlineWalk::Line;
        funcs.conic_to = &TOutlineWalk::Conic;
        funcs.cubic_to = &TOutlineWalk::Cubic;
        ASSERT_EQ(FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk), 0);
        walk.Close();

        conv.SetResolution(c.Resolution);
        const std::unique_ptr<TStrokeCollection> strokes = conv.GetCharStrokes(uint32_t(c.Char));
        ASSERT_NE(strokes, nullptr);
        const std::vector<TStroke>& s = strokes->Strokes;
        // at is the running stroke count; after each piece, stroke at - 1 is that piece's last, in
        // the same contour and on the piece's end. Example at resolution 9: a line then a curve
        // put the line at stroke 0 and the curve's end at stroke 9.
        size_t at = 0;
        for (const TPieceEnd& e : walk.Ends) {
            at += size_t(e.Strokes);
            ASSERT_LE(at, s.size());
            EXPECT_EQ(s[at - 1].Contour, e.Contour);
            // Rounded half to even.
            EXPECT_EQ(s[at - 1].X2, std::nearbyint(e.X)) << "piece ending at stroke " << at;
            EXPECT_EQ(s[at - 1].Y2, std::nearbyint(e.Y)) << "piece ending at stroke " << at;
        }
        // The piece counts must add up to the stroke total, with no strokes beyond them.
        EXPECT_EQ(s.size(), at);
        for (size_t i = 1; i < s.size(); ++i)
            if (s[i].Contour == s[i - 1].Contour) {
                EXPECT_EQ(s[i].X1, s[i - 1].X2) << i;
                EXPECT_EQ(s[i].Y1, s[i - 1].Y2) << i;
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

TEST(TTrueTypeText, ContoursResolutionAndLayout)
{
    TTTFConv conv;
    conv.Unicode = true;
    conv.SetFont("DejaVu Sans");
    // Contours are numbered from 0, so the last stroke's contour plus one gives the count: two for
    // O and i, one for l.
    for (const auto& [ch, contours] : {std::pair{'O', 2}, {'i', 2}, {'l', 1}}) {
        const auto s = conv.GetCharStrokes(static_cast<uint32_t>(ch));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Strokes.back().Contour + 1, contours) << ch;
    }
    // A space has no outline and gives no collection.
    EXPECT_EQ(conv.GetCharStrokes(' '), nullptr);
    // 0 and 101 leave the resolution as it is; more chords for a higher one.
    conv.SetResolution(0);
    conv.SetResolution(101);
    // 8 is the resolution the converter starts with, unchanged by either call.
    EXPECT_EQ(conv.Resolution(), 8);
    conv.SetResolution(1);
    // Resolution 1 makes one chord per curved piece and 9 makes nine, so "O" needs more strokes at
    // 9.
    const size_t coarse = conv.GetCharStrokes('O')->Strokes.size();
    conv.SetResolution(9);
    const size_t fine = conv.GetCharStrokes('O')->Strokes.size();
    EXPECT_GT(fine, coarse);

    TTesto2Container text;
    text.Height = 10;
    text.LineSpacing = 2;
    // No lines, no container.
    EXPECT_EQ(text.TTFToContainer({}, "DejaVu Sans"), nullptr);
    const std::unique_ptr<TContainer2D> two = text.TTFToContainer({"A", "A"}, "DejaVu Sans");
    ASSERT_NE(two, nullptr);
    // "A" is an outline and its hole; the second line's two follow.
    const auto polys = Polylines(*two);
    ASSERT_EQ(polys.size(), 4u);
    // top0 and bottom0 span the first line's two polylines; top1 is the top of the second line.
    double top0 = -1e9, top1 = -1e9, bottom0 = 1e9;
    for (size_t i = 0; i < 4; ++i)
        for (const TPoint2D& p : polys[i]) {
            (i < 2 ? top0 : top1) = std::max(i < 2 ? top0 : top1, p.Y);
            if (i < 2)
                bottom0 = std::min(bottom0, p.Y);
        }
    EXPECT_NEAR(top0 - bottom0, 10, 1e-9); // "A" is the text height
    EXPECT_NEAR(top0 - top1, 12, 1e-9);    // the second line 12 lower
    // "A A": the space advances by the width of "0".
    const auto spaced = Polylines(*text.TTFToContainer({"A A"}, "DejaVu Sans"));
    ASSERT_EQ(spaced.size(), 4u);
    // spaced[2] is the second A's outline, which must start more than the text height to the right
    // of the first A's.
    EXPECT_GT(spaced[2][0].X, spaced[0][0].X + 10);
}

// A TrueType font of two glyphs, its family named Family: .notdef, and an "A" whose one contour
// lies flat on the baseline (three points from x 0 to 1000, 1024 units per em).
std::vector<uint8_t> FlatFont(const std::string& Family)
{
    // Appends values big-endian: U16 writes the high byte first, and U32 writes its high half
    // first.
    struct TBytes {
        std::vector<uint8_t> B;
        TBytes& U16(uint32_t V)
        {
            B.push_back(uint8_t(V >> 8));
            B.push_back(uint8_t(V));
            return *this;
        }
        TBytes& U32(uint32_t V) { return U16(V >> 16).U16(V & 0xFFFF); }
    };
    // Each table with its four-letter tag, in the order the directory lists them.
    std::vector<std::pair<std::string, TBytes>> tables;
    TBytes cmap; // one format 4 subtable for Windows Unicode: "A" is glyph 1
    cmap.U16(0).U16(1).U16(3).U16(1).U32(12);
    cmap.U16(4).U16(32).U16(0).U16(4).U16(4).U16(1).U16(0); // two segments
    cmap.U16('A').U16(0xFFFF).U16(0).U16('A').U16(0xFFFF).U16((1 - 'A') & 0xFFFF).U16(1).U16(0).U16(0);
    tables.push_back({"cmap", cmap});
    TBytes glyf; // glyph 1: one contour of three points on the curve, x steps of 500, y all 0
    glyf.U16(1).U16(0).U16(0).U16(1000).U16(0).U16(2).U16(0);
    glyf.B.insert(glyf.B.end(), {1, 1, 1});
    glyf.U16(0).U16(500).U16(500).U16(0).U16(0).U16(0);
    glyf.B.push_back(0);
    tables.push_back({"glyf", glyf});
    TBytes head;
    head.U32(0x10000).U32(0x10000).U32(0).U32(0x5F0F3CF5).U16(0).U16(1024).U32(0).U32(0).U32(0).U32(0);
    head.U16(0).U16(0).U16(1000).U16(0).U16(0).U16(8).U16(2).U16(0).U16(0);
    tables.push_back({"head", head});
    TBytes hhea;
    hhea.U32(0x10000).U16(800).U16(0x10000 - 200).U16(0).U16(1000).U16(0).U16(0).U16(1000).U16(1).U16(0);
    hhea.U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(2);
    tables.push_back({"hhea", hhea});
    TBytes hmtx;
    hmtx.U16(500).U16(0).U16(1000).U16(0);
    tables.push_back({"hmtx", hmtx});
    TBytes loca; // short offsets, halved
    loca.U16(0).U16(0).U16(uint32_t(glyf.B.size() / 2));
    tables.push_back({"loca", loca});
    TBytes maxp;
    maxp.U32(0x10000).U16(2).U16(3).U16(1).U16(0).U16(0).U16(2);
    for (int i = 0; i < 8; ++i)
        maxp.U16(0);
    tables.push_back({"maxp", maxp});
    TBytes name; // the family (1) and the style (2), UTF-16BE
    const std::string style = "Regular";
    name.U16(0).U16(2).U16(6 + 2 * 12);
    name.U16(3).U16(1).U16(0x409).U16(1).U16(uint32_t(2 * Family.size())).U16(0);
    name.U16(3).U16(1).U16(0x409).U16(2).U16(uint32_t(2 * style.size())).U16(uint32_t(2 * Family.size()));
    // Each character is widened to one 16-bit unit, which is valid UTF-16BE only for ASCII names.
    for (const char ch : Family + style)
        name.U16(uint8_t(ch));
    tables.push_back({"name", name});

    TBytes font;
    // The file header, then one 16-byte directory entry per table: tag, checksum (left 0), offset
    // and length. Table data starts right after the 12-byte header and the directory.
    font.U32(0x10000).U16(uint32_t(tables.size())).U16(128).U16(3).U16(uint32_t(16 * tables.size() - 128));
    uint32_t at = uint32_t(12 + 16 * tables.size());
    for (auto& [tag, t] : tables) {
        // Each table is padded to a multiple of 4 bytes before its length is written. The padding
        // counts in the length, and the next offset stays aligned.
        while (t.B.size() % 4)
            t.B.push_back(0);
        for (const char ch : tag)
            font.B.push_back(uint8_t(ch));
        font.U32(0).U32(at).U32(uint32_t(t.B.size()));
        at += uint32_t(t.B.size());
    }
    for (const auto& [tag, t] : tables)
        font.B.insert(font.B.end(), t.B.begin(), t.B.end());
    return font.B;
}

// TrueType text with an "A" of no height has no scale to be written at: nothing, never points at
// an infinite scale.
TEST(TTrueTypeText, TextOfAFontWhoseAHasNoHeightIsNone)
{
    const std::string family = "RastrelFlatTest";
    const std::string file = ::testing::TempDir() + family + ".ttf";
    {
        // Written in its own scope, so the stream is closed before fontconfig reads the file.
        const std::vector<uint8_t> bytes = FlatFont(family);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Adds the file to the current fontconfig configuration's application fonts, so SetFont can
    // find the family by name.
    ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str())));
    TTTFConv conv;
    conv.Unicode = true;
    conv.SetFont(family);
    // The family must resolve to this very file, not to a substitute.
    ASSERT_EQ(conv.FontFile(), file);
    // The "A" is there, and flat.
    const std::unique_ptr<TStrokeCollection> a = conv.GetCharStrokes('A');
    ASSERT_NE(a, nullptr);
    // Flat: zero height but some width.
    EXPECT_EQ(a->GetBounds().Top, a->GetBounds().Bottom);
    EXPECT_LT(a->GetBounds().Left, a->GetBounds().Right);

    struct TCase {
        const char* Family;
        std::vector<std::string> Lines;
        bool Made;
    } cases[] = {
        {family.c_str(), {"AA"}, false},
        {family.c_str(), {"A", ""}, false},
        {"DejaVu Sans", {"AA"}, true},
        {"DejaVu Sans", {}, false},
    };
    // The flat font writes nothing, even one A beside an empty line. DejaVu Sans writes "AA". An
    // empty list writes nothing in any font.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Family) + " " + std::to_string(c.Lines.size()));
        TTesto2Container text;
        const std::unique_ptr<TContainer2D> made = text.TTFToContainer(c.Lines, c.Family);
        EXPECT_EQ(made != nullptr, c.Made);
    }
}

// ---- labels --------------------------------------------------------------------------------------

TEST(TLabels, NewLabelStream)
{
    // A default label with ID -1. Its stream begins with the TObject2D part, which is measured by
    // saving a bare TObject2D and then skipped.
    TEtichetta label(-1);
    TStreamWriter w;
    label.SaveToStream(w);
    TStreamWriter part;
    TObject2D(-1).SaveToStream(part);
    const std::vector<uint8_t>& b = w.Bytes();
    const size_t o = part.Bytes().size();
    ASSERT_EQ(b.size(), o + 4 + 4 + 16 + 4);
    TStreamReader r(b);
    r.Skip(o);
    // Then the row count 1, a zero, the default row's x, y, height and spacing (0, 0, 10, 1) in
    // TDatiEtichetta's order, and a final zero.
    EXPECT_EQ(r.ReadInt32(), 1);
    EXPECT_EQ(r.ReadInt32(), 0);
    for (float v : {0.f, 0.f, 10.f, 1.f})
        EXPECT_EQ(r.ReadSingle(), v);
    EXPECT_EQ(r.ReadInt32(), 0);
}

TEST(TLabels, RoundTripIsBitExactAndDamagedStreamsAreRefused)
{
    TEtichetta label(7);
    label.Rows[0] = {"Größe 1", 1.25f, -3.5f, 4.75f, 0.3f};
    label.AddRow();
    label.Rows[1].Text = "B";
    label.FontIndex = 2;
    TStreamWriter w;
    label.SaveToStream(w);
    TStreamReader r(w.Bytes());
    TEtichetta read(r, "QV-3.6");
    // Reading yields ID -1 and InOperation 1. With ID set back to 7, the second save must match
    // the first byte for byte, so every field survives exactly, the non-ASCII text included.
    EXPECT_EQ(read.ID, -1);
    EXPECT_EQ(read.InOperation, 1);
    ASSERT_EQ(read.RowCount(), 2);
    EXPECT_EQ(read.Rows[0].Text, "Größe 1");
    EXPECT_EQ(read.Rows[0].CharSpacing, 0.3f);
    TStreamWriter again;
    read.ID = 7;
    read.SaveToStream(again);
    EXPECT_EQ(again.Bytes(), w.Bytes());

    // A row count or a text longer than the bytes left.
    TStreamWriter part;
    TObject2D(-1).SaveToStream(part);
    // The row count is the first int32 after the base part, written least significant byte first.
    // A count of a million or a negative one must be refused rather than read on.
    for (int32_t rows : {1000000, -5}) {
        std::vector<uint8_t> bad = w.Bytes();
        const size_t at = part.Bytes().size();
        for (int k = 0; k < 4; ++k)
            bad[at + static_cast<size_t>(k)] = static_cast<uint8_t>(static_cast<uint32_t>(rows) >> (8 * k));
        TStreamReader br(bad);
        EXPECT_THROW(TEtichetta(br, "QV-3.6"), ECADFileNotValid) << rows;
    }
    // Cutting the last three bytes leaves a partial final value, which must throw rather than be
    // read past the end.
    std::vector<uint8_t> cut = w.Bytes();
    cut.resize(cut.size() - 3);
    TStreamReader cr(cut);
    EXPECT_THROW(TEtichetta(cr, "QV-3.6"), ECADFileNotValid);
}

using TLabelGeometry = TStrokeFontFixture;

TEST_F(TLabelGeometry, ApplyingTwiceLeavesOneContainerAndADeletedOneIsNotFreedAgain)
{
    TQV_01Cmp2D drawing;
    auto label = TEtichetta::Create(false);
    label->Rows[0].Text = "Ai";
    label->AddRow(); // an empty row adds nothing
    // Building twice replaces the label's container instead of adding a second.
    label->BuildGeometry(&drawing);
    label->BuildGeometry(&drawing);
    EXPECT_EQ(drawing.ObjectsCount(), 1);
    TContainer2D* placed = label->PlacedContainer();
    ASSERT_NE(placed, nullptr);
    // A makes one stroke and i two; the empty second row adds none.
    EXPECT_EQ(placed->Objects.Count(), 3);
    // The user deletes it; the label forgets it and the next Apply deletes nothing else.
    const int32_t id = placed->ID;
    // Deleting the container through the drawing clears the label's pointer to it.
    drawing.DeleteObject(id);
    EXPECT_EQ(label->PlacedContainer(), nullptr);
    drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{1, 1, 1}));
    label->BuildGeometry(&drawing);
    // Two objects: the unrelated line is kept, and only the new container is added.
    EXPECT_EQ(drawing.ObjectsCount(), 2);
    // The label's own font, not the one the text pages chose last, and back afterwards.
    Testo2Container.CurrentFont = 7;
    label->FontIndex = 0;
    // The build uses the label's FontIndex, and the shared container's CurrentFont is back to 7
    // afterwards.
    label->BuildGeometry(&drawing);
    EXPECT_EQ(Testo2Container.CurrentFont, 7);
}

// Each Apply of the drawing's label is one edit: undone, the strokes of the Apply before come back
// in place of the new ones; the first Apply undone leaves nothing.
TEST_F(TLabelGeometry, EachApplyIsTakenBackByOneUndo)
{
    // The class registry is filled for this test and emptied at its end.
    RegisterDrawingClasses();
    TQV_01Cmp2D drawing;
    TUndoRedo log;
    log.AttachDrawing(&drawing);
    TUndoRedo* const kept = UndoRedo;
    // The global UndoRedo points at this log for the test, so each Apply's edit is recorded there.
    UndoRedo = &log;
    // The stroke count of the drawing's only object when that object is a container; -1 for no
    // object, several objects or another kind.
    const auto strokes = [&] {
        TGraphicObjIterator it = drawing.ObjectsIterator();
        auto* c = dynamic_cast<TContainer2D*>(it.First());
        return c && !it.Next() ? c->Objects.Count() : -1;
    };
    auto label = TEtichetta::Create(false);
    label->Rows[0].Text = "i";
    label->BuildGeometry(&drawing);
    // The count from "i" alone must differ from the 3 of "Ai", or the first undo would prove
    // nothing.
    const int32_t first = strokes();
    label->Rows[0].Text = "Ai";
    label->BuildGeometry(&drawing);
    EXPECT_EQ(strokes(), 3);
    EXPECT_NE(first, 3);
    // Two Applies make two records.
    EXPECT_EQ(log.RecordCount(), 2);
    log.Undo();
    EXPECT_EQ(strokes(), first);
    // Undoing the first Apply empties the drawing, and the label forgets its container.
    log.Undo();
    EXPECT_EQ(drawing.ObjectsCount(), 0);
    EXPECT_EQ(label->PlacedContainer(), nullptr);
    // Restores the global pointer before detaching the log, then empties the class registry.
    UndoRedo = kept;
    log.AttachDrawing(nullptr);
    QV_00ClearClassRegistry();
}

// A label read from a file takes any single-precision number: a row whose position or size is
// infinite, not a number or beyond the text's range writes nothing, so no infinite point reaches
// the drawing or the machining chains; the good rows are written as ever.
TEST_F(TLabelGeometry, RowsOfAFileOutOfRangeWriteNoStrokes)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct TCase {
        const char* Name;
        TDatiEtichetta Row;
        bool Written;
    } cases[] = {
        {"good", {"iO", 1, 2, 10, 1}, true},
        {"largest sizes", {"iO", -1e29f, 1e29f, 1e29f, 1e29f}, true},
        {"infinite spacing", {"iO", 1, 2, 10, inf}, false},
        {"spacing not a number", {"iO", 1, 2, 10, nan}, false},
        {"infinite x", {"iO", inf, 2, 10, 1}, false},
        {"y not a number", {"iO", 1, nan, 10, 1}, false},
        {"height beyond the range", {"iO", 1, 2, 3e38f, 1}, false},
        {"spacing beyond the range", {"iOiO", 1, 2, 10, -3e38f}, false},
    };
    // Each row is saved and read back, so its values pass through the file path as a read label's
    // do. A good "i" row at 0, 0 goes with it.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEtichetta label(-1);
        label.Rows = {c.Row, {"i", 0, 0, 10, 1}};
        TStreamWriter w;
        label.SaveToStream(w);
        TStreamReader r(w.Bytes());
        TEtichetta read(r, "QV-3.6");
        // With no drawing, the geometry is kept in the label's own container.
        read.BuildGeometry(nullptr);
        ASSERT_NE(read.OwnGeometry(), nullptr);
        const auto strokes = Polylines(*read.OwnGeometry());
        // "i" is two strokes, "O" one.
        EXPECT_EQ(strokes.size(), c.Written ? 2 + 3 * (std::string(c.Row.Text).size() / 2) : 2);
        // Worked: "iO" gives 2 + 3 = 5 strokes. A refused row leaves only the "i" row's 2. Every
        // point must be finite in every case.
        for (const auto& p : strokes)
            for (const TPoint2D& q : p)
                ASSERT_TRUE(std::isfinite(q.X) && std::isfinite(q.Y));
    }
}

TEST_F(TLabelGeometry, AnOperationLabelBecomesOpenChains)
{
    // An operation label whose "iO" makes 3 strokes.
    auto label = TEtichetta::Create(true);
    label->Rows[0].Text = "iO";
    label->BuildGeometry(nullptr);
    ASSERT_NE(label->OwnGeometry(), nullptr);
    TListaCatene chains;
    // One chain is already in the list; three chains afterwards show it was replaced, one chain
    // per stroke.
    auto old = std::make_unique<TCatena>();
    old->AddVertex(TAVertice::CreatePoint({0, 0}, 0));
    chains.AddChain(std::move(old));
    label->MakeChains(chains);
    ASSERT_EQ(chains.Count(), 3);
    for (int32_t i = 0; i < chains.Count(); ++i) {
        EXPECT_FALSE(chains.Chain(i).Closed);
        EXPECT_EQ(chains.Chain(i).ID, 0);
    }
    // FontChanged(2) sets the label's font to 2 and the shared container's CurrentFont to 3.
    label->FontChanged(2);
    EXPECT_EQ(label->FontIndex, 2);
    EXPECT_EQ(Testo2Container.CurrentFont, 3);
}

} // namespace

/*
 * Turns text into polylines in two ways. TTTFConv finds a font file through fontconfig, opens it
 * once with FreeType, and walks a glyph's outline through the TStrokeBuilder callbacks, which give
 * integer strokes at 1024 units per em with each curve cut into chords. TTFToContainer scales
 * those strokes so the height of "A" becomes Height, joins each contour's strokes into one
 * polyline and moves the pen by each glyph's stroke width plus CharSpacing. The stroke-font path
 * instead scales the points of the program's vector font by Height. Both paths check sizes with
 * TextSizeInRange and turn the finished container by Angle.
 */
#include "UnitTesto2.h"

#include "CADExceptions.h"
#include "Cp1252.h"
#include "QVContainer.h"
#include "QVEntity.h"
#include "QVFonts.h"
#include "QVMatrix.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <limits>

TTesto2Container Testo2Container;

namespace {

// The outlines are read at 1024 units per em, whatever the font's own grid.
constexpr double EmUnits = 1024;

// The code points of a UTF-8 text; a broken sequence stands for one U+FFFD.
std::vector<uint32_t> CodePoints(const std::string& Text)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < Text.size();) {
        const auto c = static_cast<uint8_t>(Text[i]);
        // n is the count of continuation bytes the lead byte announces. For "é" (C3 A9): 0xC3 >> 5
        // is 6, so n = 1 and cp starts at 0x03; the loop gives (0x03 << 6) | 0x29 = 0xE9.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        // A sequence cut off by the end of the text (a lone 0xC3 at the end: 0 + 1 >= 1) gives one
        // U+FFFD and skips only its lead byte.
        if (n < 0 || i + static_cast<size_t>(n) >= Text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            const auto d = static_cast<uint8_t>(Text[i + static_cast<size_t>(k)]);
            ok = ok && (d >> 6) == 2;
            cp = (cp << 6) | (d & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a bad continuation byte only the lead byte is passed over, so the byte that broke
        // the sequence is decoded again as a start.
        i += ok ? static_cast<size_t>(n) + 1 : 1;
    }
    return out;
}

struct TPt {
    double X = 0, Y = 0;
    bool operator==(const TPt&) const = default;
};

// Builds strokes from the outline's pieces as FreeType hands them over.
struct TStrokeBuilder {
    // Contour starts at -1 so the first MoveTo numbers the first contour 0; Start is that
    // contour's first point and Pen the current point, both already scaled.
    TStrokeCollection& Out;
    int32_t Resolution;
    double Scale;
    int32_t Contour = -1;
    TPt Start, Pen;

    // Font units to 1024 per em: with 2048 units per em, Scale is 0.5 and x = 1000 becomes 500.
    TPt At(const FT_Vector* V) const
    {
        return {static_cast<double>(V->x) * Scale, static_cast<double>(V->y) * Scale};
    }
    static int32_t Round(double V) { return static_cast<int32_t>(std::nearbyint(V)); }
    void Stroke(const TPt& A, const TPt& B)
    {
        // The comparison is on unscaled-then-scaled doubles, before rounding: only pieces whose
        // ends are the same point are dropped.
        if (A == B)
            return;
        Out.Strokes.push_back({Contour, Round(A.X), Round(A.Y), Round(B.X), Round(B.Y)});
    }
    // FreeType leaves contours closed implicitly, so the closing stroke back to Start is added
    // here, at each MoveTo and once after the whole outline. Before the first MoveTo there is no
    // contour to close.
    void Close()
    {
        if (Contour >= 0)
            Stroke(Pen, Start);
    }
    // Each curved piece as Resolution chords at t = k / Resolution: the last chord ends on the
    // piece's end point exactly, which adding up a step does not guarantee.
    template <class F> void Flatten(F PointAt)
    {
        TPt prev = Pen;
        for (int32_t k = 1; k <= Resolution; ++k) {
            const TPt q = k == Resolution ? PointAt(1.0) : PointAt(static_cast<double>(k) / Resolution);
            Stroke(prev, q);
            prev = q;
        }
        // The pen takes the exact end point, so the next piece starts where this one ends.
        Pen = PointAt(1.0);
    }

    static int MoveTo(const FT_Vector* To, void* User)
    {
        auto& b = *static_cast<TStrokeBuilder*>(User);
        b.Close();
        // MoveTo closes the previous contour first, then numbers the new one.
        ++b.Contour;
        b.Start = b.Pen = b.At(To);
        return 0;
    }
    static int LineTo(const FT_Vector* To, void* User)
    {
        auto& b = *static_cast<TStrokeBuilder*>(User);
        const TPt q = b.At(To);
        b.Stroke(b.Pen, q);
        b.Pen = q;
        return 0;
    }
    static int ConicTo(const FT_Vector* Control, const FT_Vector* To, void* User)
    {
        auto& b = *static_cast<TStrokeBuilder*>(User);
        const TPt a = b.Pen, c = b.At(Control), e = b.At(To);
        b.Flatten([&](double t) {
            if (t == 1.0)
                return e;
            const double u = 1 - t;
            // Quadratic Bézier: at t = 0.5 the point is a/4 + c/2 + e/4.
            return TPt{u * u * a.X + 2 * u * t * c.X + t * t * e.X,
                       u * u * a.Y + 2 * u * t * c.Y + t * t * e.Y};
        });
        return 0;
    }
    static int CubicTo(const FT_Vector* C1, const FT_Vector* C2, const FT_Vector* To, void* User)
    {
        auto& b = *static_cast<TStrokeBuilder*>(User);
        const TPt a = b.Pen, c1 = b.At(C1), c2 = b.At(C2), e = b.At(To);
        b.Flatten([&](double t) {
            if (t == 1.0)
                return e;
            const double u = 1 - t;
            // Cubic Bernstein weights; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
            const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            return TPt{w0 * a.X + w1 * c1.X + w2 * c2.X + w3 * e.X,
                       w0 * a.Y + w1 * c1.Y + w2 * c2.Y + w3 * e.Y};
        });
        return 0;
    }
};

// The file and face index fontconfig gives for a family name (its best substitute when the family
// is not installed).
bool FindFontFile(const std::string& Family, std::string& File, int& Index)
{
    // Fontconfig's configuration is made once and given back at the end of the run.
    struct TFontconfig {
        bool Ready = FcInit() != 0;
        ~TFontconfig()
        {
            if (Ready)
                FcFini();
        }
    };
    // A function-local static: FcInit runs on the first call only, FcFini when the program ends.
    static const TFontconfig fontconfig;
    if (!fontconfig.Ready)
        return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(Family.c_str()));
    if (!pattern)
        return false;
    // Configuration and default substitutions must fill the pattern before FcFontMatch; they are
    // what lets an uninstalled family match a substitute.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8* file = nullptr;
    // The file string belongs to match, so it is copied into File before match is destroyed.
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found)
        File = reinterpret_cast<const char*>(file);
    Index = 0;
    // Index stays 0 when the match has no face index.
    FcPatternGetInteger(match, FC_INDEX, 0, &Index);
    FcPatternDestroy(match);
    return found;
}

} // namespace

struct TTTFConv::TFace {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    // The face is released before the library that made it.
    ~TFace()
    {
        if (Face)
            FT_Done_Face(Face);
        if (Library)
            FT_Done_FreeType(Library);
    }
};

TTTFConv::TTTFConv() = default;
TTTFConv::~TTTFConv() = default;

void TTTFConv::SetFont(const std::string& F)
{
    // The same family keeps the opened face; another family drops it and the file so the next Open
    // searches again.
    if (F == Family)
        return;
    Family = F;
    Face.reset();
    File.clear();
}

void TTTFConv::SetResolution(int32_t N)
{
    if (N >= 1 && N <= 100)
        FResolution = N;
}

const std::string& TTTFConv::FontFile()
{
    Open();
    return File;
}

bool TTTFConv::Open()
{
    // Open runs its search once: afterwards Face exists and only reports whether the face opened.
    // A failure is not retried until SetFont drops the face.
    if (Face)
        return Face->Face != nullptr;
    Face = std::make_unique<TFace>();
    int index = 0;
    if (!FindFontFile(Family, File, index) || FT_Init_FreeType(&Face->Library) != 0)
        return false;
    if (FT_New_Face(Face->Library, File.c_str(), index, &Face->Face) != 0) {
        // Null again so the TFace destructor does not free a face FreeType did not give.
        Face->Face = nullptr;
        return false;
    }
    return true;
}

std::unique_ptr<TStrokeCollection> TTTFConv::GetCharStrokes(uint32_t Code)
{
    if (!Open())
        return nullptr;
    FT_Face face = Face->Face;
    uint32_t cp = Code;
    // Without Unicode the low byte is read as a Windows-1252 character and turned into its code
    // point, so 0x80 becomes U+20AC.
    if (!Unicode) {
        const std::vector<uint32_t> u =
            CodePoints(Windows1252ToUtf8(std::string(1, static_cast<char>(Code & 0xFF))));
        cp = u.empty() ? 0 : u.front();
    }
    const FT_UInt glyph = FT_Get_Char_Index(face, cp);
    // FT_LOAD_NO_SCALE keeps the outline in the font's own units, which is why the scale comes
    // from units_per_EM. Glyph 0 means the font has no such character.
    if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_contours <= 0 ||
        face->units_per_EM == 0)
        return nullptr;
    auto strokes = std::make_unique<TStrokeCollection>();
    // Scale maps the font's grid to 1024 per em: 1000 units per em gives 1.024.
    TStrokeBuilder builder{*strokes, FResolution, EmUnits / face->units_per_EM, -1, {}, {}};
    FT_Outline_Funcs funcs{};
    funcs.move_to = &TStrokeBuilder::MoveTo;
    funcs.line_to = &TStrokeBuilder::LineTo;
    funcs.conic_to = &TStrokeBuilder::ConicTo;
    funcs.cubic_to = &TStrokeBuilder::CubicTo;
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &builder) != 0)
        return nullptr;
    // The last contour gets its closing stroke here, as no MoveTo follows it.
    builder.Close();
    // An outline whose pieces all collapsed gives null, as a missing glyph does.
    if (strokes->Strokes.empty())
        return nullptr;
    return strokes;
}

void TStrokeCollection::GetStroke(int32_t I, TStroke& S) const
{
    if (I >= 0 && I < Count())
        S = Strokes[static_cast<size_t>(I)];
}

TStrokeBounds TStrokeCollection::GetBounds() const
{
    if (Strokes.empty())
        return {};
    // Bounds start at the extremes so the first end point sets all four.
    TStrokeBounds b{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                    std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
    for (const TStroke& s : Strokes)
        for (const auto& [x, y] : {std::pair{s.X1, s.Y1}, {s.X2, s.Y2}}) {
            b.Left = std::min(b.Left, x);
            b.Right = std::max(b.Right, x);
            b.Top = std::min(b.Top, y);
            b.Bottom = std::max(b.Bottom, y);
        }
    return b;
}

// ---- the conversions ----------------------------------------------------------------------------

namespace {

std::unique_ptr<TPolyline2D> Polyline(const std::vector<TPoint2D>& Points)
{
    return std::make_unique<TPolyline2D>(-1, Points);
}

// A text of no height would be strokes shrunk to points: it is written as no strokes at all. A
// size out of range would put infinite points into the drawing after a few glyphs.
bool Writable(const TTesto2Container& T)
{
    return T.Height != 0 && TextSizeInRange(T.Height) && TextSizeInRange(T.CharSpacing) &&
           TextSizeInRange(T.LineSpacing) && std::isfinite(T.Angle);
}

void Rotate(TContainer2D& C, double Degrees)
{
    // No transform for an angle of zero.
    if (Degrees != 0)
        C.TransformBy(TMatrix4::CreateRotation(true, Degrees));
}

} // namespace

bool TextSizeInRange(double V)
{
    return std::isfinite(V) && std::abs(V) <= MaxTextSize;
}

std::unique_ptr<TContainer2D> TTesto2Container::TTFToContainer(const std::vector<std::string>& Lines,
                                                               const std::string& Family)
{
    if (Lines.empty() || !Writable(*this))
        return nullptr;
    TTTFConv conv;
    conv.Unicode = true;
    conv.SetFont(Family);
    conv.SetResolution(Resolution);
    auto container = std::make_unique<TContainer2D>(-1);
    // "A" sets the scale: an A spanning Y 0 to 700 with Height 10 gives s ≈ 0.0143.
    const std::unique_ptr<TStrokeCollection> a = conv.GetCharStrokes('A');
    if (!a)
        return nullptr;
    const TStrokeBounds ab = a->GetBounds();
    // An "A" of no height gives no scale to write the text at.
    if (ab.Bottom == ab.Top)
        return nullptr;
    const double s = Height / (ab.Bottom - ab.Top);
    double posY = 0;
    for (const std::string& line : Lines) {
        double posX = 0;
        for (const uint32_t code : CodePoints(line)) {
            // Spaces and control characters draw nothing but advance by the width of "0".
            const bool drawn = code > 32;
            const std::unique_ptr<TStrokeCollection> glyph = conv.GetCharStrokes(drawn ? code : '0');
            if (!glyph)
                continue;
            if (drawn) {
                std::vector<TPoint2D> points;
                int32_t contour = -1;
                for (const TStroke& st : glyph->Strokes) {
                    // A new polyline starts whenever the contour number changes; its first point
                    // is that stroke's start, and every stroke adds only its end, since a
                    // contour's strokes follow end to start.
                    if (st.Contour != contour) {
                        if (!points.empty())
                            container->Objects.Add(Polyline(points));
                        points = {{st.X1 * s + posX, st.Y1 * s + posY, 1}};
                        contour = st.Contour;
                    }
                    points.push_back({st.X2 * s + posX, st.Y2 * s + posY, 1});
                }
                if (!points.empty())
                    container->Objects.Add(Polyline(points));
            }
            const TStrokeBounds b = glyph->GetBounds();
            // The advance is the glyph's stroke extent, not the font's advance width: 600 units
            // wide at s = 0.0143 gives 8.57, plus CharSpacing 2.
            posX += (b.Right - b.Left) * s + CharSpacing;
        }
        // Each line sits Height plus LineSpacing below the previous one.
        posY -= Height + LineSpacing;
    }
    // The turn is about the origin, the start of the first line, after all lines are laid.
    Rotate(*container, Angle);
    container->UpdateBox();
    return container;
}

void TTesto2Container::StrokeTextToPolylines(const std::string& Text, double X, double Y,
                                             std::vector<std::unique_ptr<TPolyline2D>>& Polys)
{
    if (Text.empty() || !Writable(*this) || !TextSizeInRange(X) || !TextSizeInRange(Y))
        return;
    // The font is looked up by CurrentFont on every call.
    const TVectFont* font = CADCoreFindFontByIndex(CurrentFont);
    double x = X;
    // The stroke font is indexed by byte, so the text is turned into Windows-1252 first.
    for (const char ch : Utf8ToWindows1252(Text)) {
        const TVectChar* glyph = font->GetChar(static_cast<uint8_t>(ch));
        if (!glyph) {
            x += 0.4 * Height + CharSpacing;
            continue;
        }
        for (int32_t i = 0; i < glyph->StrokesCount(); ++i) {
            const TPointsSet2D* stroke = glyph->GetStroke(i);
            if (!stroke || stroke->Count() == 0)
                continue;
            std::vector<TPoint2D> points;
            for (const TPoint2D& p : stroke->Points())
                points.push_back({p.X * Height + x, p.Y * Height + Y, 1});
            Polys.push_back(Polyline(points));
        }
        // The advance is the right edge of the glyph's box, scaled by Height.
        x += glyph->Box.Second.X * Height + CharSpacing;
    }
}

std::unique_ptr<TContainer2D> TTesto2Container::StrokeFontToContainer(const std::vector<std::string>& Lines)
{
    auto container = std::make_unique<TContainer2D>(-1);
    // The first baseline lies one Height below the origin; a line with nothing writable adds
    // nothing but still moves y down.
    double y = -Height;
    for (const std::string& line : Lines) {
        std::vector<std::unique_ptr<TPolyline2D>> polys;
        StrokeTextToPolylines(line, 0, y, polys);
        for (auto& p : polys)
            container->Objects.Add(std::move(p));
        y -= Height + LineSpacing;
    }
    Rotate(*container, Angle);
    container->UpdateBox();
    return container;
}

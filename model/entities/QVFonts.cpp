/*
 * Reads, saves and lays out stroke fonts: a glyph is a list of strokes, which are point lists in
 * units of text height, and a font maps character codes to glyphs. Text is drawn by moving a pen
 * glyph by glyph and handing each mapped stroke to a sink. Fonts live in a registry of numbered
 * slots guarded by one mutex. A slot is filled at once from a file, or named for later and read by
 * the first CADCoreFindFontByIndex on it; a failed read is remembered, so later lookups throw with
 * its reason. Text is turned from UTF-8 into Windows-1252 codes before it is measured or drawn,
 * and CR splits it into lines.
 */
#include "QVFonts.h"

#include "CADExceptions.h"
#include "Cp1252.h"
#include "FileRead.h"
#include "QVGeometry.h"
#include "QVStream.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr uint8_t Space = 32;
// Drawing advances a space by this; the extent counts SpaceExtent (kept apart on purpose: texts
// already placed in drawings rely on both).
constexpr double SpaceAdvance = 0.4;
constexpr double SpaceExtent = 0.5;
constexpr int32_t EndOfFont = -1;
// The bytes each stroke point takes in a record, given to CheckCount with a point count read from
// the stream.
constexpr size_t PointBytes = 24; // X, Y, W as Doubles

TIndexedObjectList<TVectFont>& FontRegistry()
{
    // Made on the first call; the language makes that construction happen once even when threads
    // race.
    static TIndexedObjectList<TVectFont> registry(FontRegistrySlots);
    return registry;
}

double GlyphWidth(const TVectChar& Glyph)
{
    // The glyph's advance is the right edge of its box; UpdateBox keeps the origin inside the box,
    // so it is never negative.
    return Glyph.Box.Second.X;
}

// The extent of a text given as character codes.
TRect2D CodesExtent(const TVectFont& Font, std::string_view Codes, double H, double S, double I)
{
    // firstY is the top of the current line in height units and d is the current line's depth
    // below 1. Example: one line whose lowest glyph reaches -0.2 gives d = 1.2 and First.Y = (1 -
    // 1.2) * H = -0.2H. Only real glyphs raise d, so a line of spaces or unknown codes has no
    // depth. Empty text gives a zero-height box at Y = H.
    double firstY = 1;
    double x = 0, d = 0, w = 0;
    for (const char ch : Codes) {
        const auto c = static_cast<uint8_t>(ch);
        if (const TVectChar* glyph = Font.GetChar(c)) {
            x += GlyphWidth(*glyph) + S;
            d = std::max(d, 1 - glyph->Box.First.Y);
        } else if (c == Space) {
            x += SpaceExtent + S;
        } else if (c != CR) {
            x += GlyphWidth(DefaultVectChar()) + S;
        }
        if (c == CR) {
            // The spacing after a line's last character is dropped. Example: two glyphs 0.6 wide
            // with S = 0.1 give x = 1.4 and w = 1.3.
            w = std::max(w, x - S);
            // Two one-high lines with I = 0.5 move firstY from 1 to -0.5, and the box then ends at
            // (-0.5 - 1) * H = -1.5H.
            firstY -= I + d;
            x = 0;
            d = 0;
        }
    }
    w = std::max(w, x - S);
    TRect2D box;
    box.First = {0, (firstY - d) * H, 1};
    box.Second = {w * H, H, 1};
    return box;
}

TUserReport FontError(const std::string& Text)
{
    return {Text, "Error", TMsgIcon::Error};
}

} // namespace

// ---- TVectChar -------------------------------------------------------------------------------

TVectChar::TVectChar(int32_t N) : Strokes(N)
{
    // Each slot gets an empty stroke, so GetStroke on any index below N is never null.
    for (int32_t i = 0; i < N; ++i)
        Strokes.SetObject(i, std::make_unique<TPointsSet2D>(0));
}

std::unique_ptr<TVectChar> TVectChar::CreateFromStrokes(const std::vector<std::vector<TPoint2D>>& Strokes)
{
    auto glyph = std::make_unique<TVectChar>(static_cast<int32_t>(Strokes.size()));
    for (size_t s = 0; s < Strokes.size(); ++s)
        glyph->GetStroke(static_cast<int32_t>(s))->AddPoints(Strokes[s]);
    glyph->UpdateBox();
    return glyph;
}

std::unique_ptr<TVectChar> TVectChar::CreateFromStream(TStreamReader& R)
{
    // Each stroke takes at least its two-byte point count.
    const uint32_t strokes = R.ReadCount(2, "glyph strokes");
    auto glyph = std::make_unique<TVectChar>(0);
    glyph->Strokes.SetCount(static_cast<int32_t>(strokes));
    for (uint32_t s = 0; s < strokes; ++s) {
        const uint16_t n = R.ReadUInt16();
        R.CheckCount(n, PointBytes, "stroke points");
        auto stroke = std::make_unique<TPointsSet2D>(n);
        for (uint16_t i = 0; i < n; ++i) {
            TPoint2D p;
            p.X = R.ReadDouble();
            p.Y = R.ReadDouble();
            p.W = R.ReadDouble();
            // Points are homogeneous, and a zero W has no Cartesian position, so such a record is
            // refused like a non-finite one.
            if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.W) || p.W == 0)
                R.Fail("glyph point is not a finite point");
            stroke->Add(p);
        }
        glyph->Strokes.SetObject(static_cast<int32_t>(s), std::move(stroke));
    }
    glyph->UpdateBox();
    return glyph;
}

void TVectChar::SaveToStream(TStreamWriter& W) const
{
    W.WriteInt32(StrokesCount());
    for (int32_t s = 0; s < StrokesCount(); ++s) {
        const auto points = GetStroke(s)->Points();
        W.WriteUInt16(static_cast<uint16_t>(points.size()));
        for (const auto& p : points) {
            W.WriteDouble(p.X);
            W.WriteDouble(p.Y);
            W.WriteDouble(p.W);
        }
    }
}

void TVectChar::UpdateBox()
{
    // UnionRect2D is only called for strokes that hold points, so an empty stroke does not widen
    // the box.
    TRect2D box; // the zero box: the origin is always inside
    for (int32_t s = 0; s < StrokesCount(); ++s) {
        const TPointsSet2D* stroke = GetStroke(s);
        if (stroke && stroke->Count() > 0)
            box = UnionRect2D(box, stroke->GetBox());
    }
    Box = box;
}

const TVectChar& DefaultVectChar()
{
    // One horizontal stroke 0.8 wide at the baseline; codes the font lacks draw and measure as
    // this glyph.
    static const std::unique_ptr<TVectChar> glyph = TVectChar::CreateFromStrokes({{{0, 0, 1}, {0.8, 0, 1}}});
    return *glyph;
}

// ---- TVectFont -------------------------------------------------------------------------------

TVectFont::TVectFont() : Chars(CharSlots) {}

std::unique_ptr<TVectFont> TVectFont::CreateFromStream(TStreamReader& R)
{
    auto font = std::make_unique<TVectFont>();
    // A file without the end marker is cut short: the strict reader refuses it at its end.
    for (;;) {
        const int32_t code = R.ReadInt32();
        if (code == EndOfFont)
            break;
        auto glyph = TVectChar::CreateFromStream(R);
        font->Chars.SetObject(code, std::move(glyph));
    }
    return font;
}

void TVectFont::SaveToStream(TStreamWriter& W) const
{
    // Only filled slots are written, in ascending code order and followed by the end marker, which
    // is the shape CreateFromStream reads back.
    for (int32_t code = 0; code < CharSlots; ++code) {
        if (const TVectChar* glyph = Chars.GetObject(code)) {
            W.WriteInt32(code);
            glyph->SaveToStream(W);
        }
    }
    W.WriteInt32(EndOfFont);
}

void TVectFont::BuildCharGL(uint8_t Code, TPoint2D& Pen, double Height, double CharSpacing, const TMatrix4& M,
                            const TStrokeSink& Sink) const
{
    // Space is handled before any glyph lookup, so a glyph stored under code 32 is never drawn;
    // the pen moves by SpaceAdvance, not the SpaceExtent that measuring uses.
    if (Code == Space) {
        Pen.X += (SpaceAdvance + CharSpacing) * Height;
        return;
    }
    const TVectChar* glyph = GetChar(Code);
    if (!glyph) {
        // A CR without a glyph draws nothing and leaves the pen where it is; any other missing
        // code falls back to the default glyph.
        if (Code == CR)
            return;
        glyph = &DefaultVectChar();
    }

    // The glyph is scaled by the height, moved to the pen, then combined with M. Example: point
    // (0.8, 0) at pen (10, 0) with height 2 lands at (11.6, 0) before M.
    TMatrix4 g = TMatrix4::CreateScale(Height, Height, 1);
    g.M[12] = Pen.X;
    g.M[13] = Pen.Y;
    g.Multiply(g, M);
    std::vector<TPoint2D> mapped;
    for (int32_t s = 0; s < glyph->StrokesCount(); ++s) {
        const auto points = glyph->GetStroke(s)->Points();
        if (points.empty())
            continue;
        // The buffer is reused for every stroke, so its contents change after each Sink call.
        mapped.clear();
        for (const auto& p : points)
            mapped.push_back(CartesianPoint2D(g.TransformPoint2D(p)));
        Sink(mapped);
    }
    // The pen moves by the glyph width plus spacing, both scaled by the height.
    Pen.X += (GlyphWidth(*glyph) + CharSpacing) * Height;
}

TRect2D TVectFont::GetTextExtent(std::string_view Text, double Height, double CharSpacing,
                                 double Interline) const
{
    return CodesExtent(*this, Utf8ToWindows1252(Text), Height, CharSpacing, Interline);
}

// ---- The registry ----------------------------------------------------------------------------

namespace {

// The registry's lock: a font named for later is read by whichever thread first asks for it.
std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

// The files of the slots whose font is read on first use; the text of a font that failed then.
std::vector<std::string>& PendingFonts()
{
    // A non-empty entry means that slot's file is named but not yet read.
    static std::vector<std::string> pending(FontRegistrySlots);
    return pending;
}

std::vector<std::string>& FailedFonts()
{
    static std::vector<std::string> failed(FontRegistrySlots);
    return failed;
}

// Checks the slot and the file before a font is put in it, under the lock.
bool SlotTakesFont(int32_t Index, const std::string& FileName, TUserReports& Reports)
{
    if (Index < 0 || Index >= FontRegistrySlots)
        throw ECADOutOfBound("CADCoreRegisterFontFromFile: Out of bound registration index");
    // A filled slot and a slot named for later both refuse a second font, by exception; a missing
    // file is only reported.
    if (FontRegistry().GetObject(Index) || !PendingFonts()[size_t(Index)].empty())
        throw ECADObjClassNotFound("CADCoreRegisterFontFromFile: Font index already allocated");
    std::error_code ec;
    if (!std::filesystem::exists(FileName, ec)) {
        Reports.push_back(FontError("File not found!\r\n" + FileName));
        return false;
    }
    // A slot whose earlier read failed can be registered again, and its old failure text must not
    // outlive the new registration.
    FailedFonts()[size_t(Index)].clear();
    return true;
}

// A bad font file is refused whole: the slot stays empty and the program goes on without it.
std::unique_ptr<TVectFont> ReadFontFile(const std::string& FileName, std::string& Failure)
{
    try {
        const std::string bytes = ReadWholeFile(FileName, 0, [](const TFileStart&) {});
        TStreamReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        reader.SetContext("stroke font");
        return TVectFont::CreateFromStream(reader);
    } catch (const ECADCoreException& e) {
        Failure = "Font file not valid!\r\n" + FileName + "\r\n" + e.what();
        return nullptr;
    }
}

} // namespace

bool CADCoreRegisterFontFromFile(int32_t Index, const std::string& FileName, TUserReports& Reports)
{
    // The lock is held through the file read, so two registrations of one slot cannot both pass
    // the checks.
    const std::lock_guard guard(RegistryLock());
    if (!SlotTakesFont(Index, FileName, Reports))
        return false;
    std::string failure;
    std::unique_ptr<TVectFont> font = ReadFontFile(FileName, failure);
    if (!font) {
        Reports.push_back(FontError(failure));
        return false;
    }
    FontRegistry().SetObject(Index, std::move(font));
    return true;
}

bool CADCoreRegisterFontOnUse(int32_t Index, const std::string& FileName, TUserReports& Reports)
{
    const std::lock_guard guard(RegistryLock());
    if (!SlotTakesFont(Index, FileName, Reports))
        return false;
    // The file's existence is checked now, but it is read only when the slot is first asked for.
    PendingFonts()[size_t(Index)] = FileName;
    return true;
}

int32_t CADCoreFindFontIndex(const TVectFont* Font)
{
    const std::lock_guard guard(RegistryLock());
    auto& registry = FontRegistry();
    // A null font throws just as an unregistered one does; the search is a scan over every slot.
    if (Font) {
        for (int32_t i = 0; i < FontRegistrySlots; ++i) {
            if (registry.GetObject(i) == Font)
                return i;
        }
    }
    throw ECADObjClassNotFound("CADCoreFindFontIndex: Font not found");
}

TVectFont* CADCoreFindFontByIndex(int32_t Index)
{
    // The range is checked before locking, and out of range throws the same kind of exception as
    // an empty slot.
    if (Index < 0 || Index >= FontRegistrySlots)
        throw ECADObjClassNotFound("CADCoreFindFontByIndex: Font not registered");
    const std::lock_guard guard(RegistryLock());
    auto& registry = FontRegistry();
    std::string& pending = PendingFonts()[size_t(Index)];
    if (!pending.empty()) {
        // Read once: a font that fails stays out and says why each time it is asked for.
        registry.SetObject(Index, ReadFontFile(pending, FailedFonts()[size_t(Index)]));
        pending.clear();
    }
    if (TVectFont* font = registry.GetObject(Index))
        return font;
    if (const std::string& failure = FailedFonts()[size_t(Index)]; !failure.empty())
        throw ECADObjClassNotFound("CADCoreFindFontByIndex: " + failure);
    throw ECADObjClassNotFound("CADCoreFindFontByIndex: Font not registered");
}

void CADCoreClearFontRegistry()
{
    const std::lock_guard guard(RegistryLock());
    FontRegistry().Clear();
    // Pending names and failure texts go too, so every slot can be registered again.
    for (auto* names : {&PendingFonts(), &FailedFonts()})
        for (std::string& name : *names)
            name.clear();
}

void CADCoreFreeFonts()
{
    CADCoreClearFontRegistry();
}

// ---- Justified text --------------------------------------------------------------------------

TRect2D GetJustifiedTextBox(const TVectFont* Font, std::string_view Text, const TRect2D& Corners,
                            const TVectTextParams& P)
{
    // Without a font the extent is the zero box.
    const TRect2D e = Font ? Font->GetTextExtent(Text, P.Height, P.CharSpacing, P.Interline) : TRect2D{};
    const TRect2D b = NormalizeRect2D(Corners);
    const double w = e.Second.X - e.First.X;

    double dx = b.First.X;
    // 0, or any unlisted value, aligns left, 1 right and 2 centre. Example: box X 0..10 with w = 4
    // gives dx = 0, 6 or 3.
    if (P.HJustification == 1)
        dx = b.Second.X - w;
    else if (P.HJustification == 2)
        dx = (b.First.X + b.Second.X - w) / 2;

    // By default the text's top meets the box top; 1 puts its bottom on the box bottom.
    double dy = b.Second.Y - e.Second.Y;
    if (P.VJustification == 1)
        dy = b.First.Y - e.First.Y;
    else if (P.VJustification == 2)
        dy = (b.Second.Y + b.First.Y) / 2; // the first line's origin at the middle

    TRect2D r = e;
    r.First.X += dx;
    r.First.Y += dy;
    r.Second.X += dx;
    r.Second.Y += dy;
    return r;
}

void BuildJustifiedText(const TVectFont* Font, std::string_view Text, const TRect2D& Corners,
                        const TVectTextParams& P, const TMatrix4& M, const TStrokeSink& Sink)
{
    if (!Font)
        return;
    const TRect2D t = GetJustifiedTextBox(Font, Text, Corners, P);
    // The pen starts one height below the text's top, at the first line's origin.
    TPoint2D pen{t.First.X, t.Second.Y - P.Height, 1};

    const std::string codes = Utf8ToWindows1252(Text);
    std::string_view rest = codes;
    // An LF right after a CR is skipped, so CR LF and a lone CR both end a line, while a lone LF
    // is drawn as a character.
    for (size_t cr = rest.find(static_cast<char>(CR)); cr != std::string_view::npos;
         cr = rest.find(static_cast<char>(CR))) {
        const std::string_view line = rest.substr(0, cr);
        // Each line is measured on its own, so the step down is that line's depth plus Height *
        // Interline; a line without glyphs has no depth and steps only by the interline.
        const TRect2D e = CodesExtent(*Font, line, P.Height, P.CharSpacing, P.Interline);
        TPoint2D linePen = pen; // every line starts at the box's left edge
        for (const char c : line)
            Font->BuildCharGL(static_cast<uint8_t>(c), linePen, P.Height, P.CharSpacing, M, Sink);
        pen.Y -= (e.Second.Y - e.First.Y) + P.Height * P.Interline;
        rest.remove_prefix(cr + 1);
        if (!rest.empty() && static_cast<uint8_t>(rest.front()) == LF)
            rest.remove_prefix(1);
    }
    // The text after the last CR, or the whole text when there is none, is drawn with the running
    // pen.
    for (const char c : rest)
        Font->BuildCharGL(static_cast<uint8_t>(c), pen, P.Height, P.CharSpacing, M, Sink);
}

std::vector<std::string> ListStrokeFontNames(const std::string& Folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, an unreadable folder yields an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(Folder, ec)) {
        const std::filesystem::path& path = entry.path();
        std::string ext = path.extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".fnd" && entry.is_regular_file(ec))
            names.push_back(path.stem().string());
    }
    const auto folded = [](const std::string& a) {
        std::string f(a);
        std::transform(f.begin(), f.end(), f.begin(), [](unsigned char c) { return std::tolower(c); });
        return f;
    };
    // Names sort ignoring case, and ties fall back to the exact bytes so the order is fixed:
    // "Arial" comes before "arial".
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
        const std::string fa = folded(a), fb = folded(b);
        return fa != fb ? fa < fb : a < b;
    });
    return names;
}

std::vector<std::string> RegisterProgramFonts(const std::string& ProgramDir, TUserReports& Reports)
{
    // Slot 0 takes the program's own font; failures land in Reports and do not stop the remaining
    // registrations.
    CADCoreRegisterFontOnUse(0, ProgramDir + "/RomanC.fnd", Reports);
    const std::string folder = ProgramDir + "/SFonts";
    std::vector<std::string> names = ListStrokeFontNames(folder);
    // Slots end at 512; fonts beyond them are not listed.
    if (names.size() > FontRegistrySlots - 1)
        names.resize(FontRegistrySlots - 1);
    // names[i] goes to slot i + 1, so a name's position in the returned list plus one is its slot.
    for (size_t i = 0; i < names.size(); ++i)
        CADCoreRegisterFontOnUse(static_cast<int32_t>(i + 1), folder + "/" + names[i] + ".fnd", Reports);
    return names;
}

/*
 * Reads an SVG file into the path renderer m_path, one path per drawn shape, with the fill, stroke
 * and transform in force for it. parse checks the file and reads it whole into memory. parse_text
 * hands it to expat, whose static callbacks pass each element to on_start and on_end. Those skip
 * hidden and masked subtrees, push and pop a group's attributes, and open, fill and close a path
 * for each shape. An exception thrown inside a callback cannot cross expat, so keep_error stores
 * it and stops the parser, and parse_text rethrows it with its line once XML_Parse returns.
 */
#include "SvgParser.h"

#include "ObjectMemory.h"
#include "SvgException.h"
#include "SvgPathRenderer.h"

#include <agg_basics.h>
#include <agg_trans_affine.h>
#include <expat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

namespace {

// One colour keyword with its red, green and blue; parse_color makes it fully opaque.
struct TNamedColor {
    const char* Name;
    uint8_t R, G, B;
};

// The colour keywords of SVG, sorted by name.
constexpr TNamedColor NamedColors[] = {
    {"aliceblue", 240, 248, 255},
    {"antiquewhite", 250, 235, 215},
    {"aqua", 0, 255, 255},
    {"aquamarine", 127, 255, 212},
    {"azure", 240, 255, 255},
    {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196},
    {"black", 0, 0, 0},
    {"blanchedalmond", 255, 235, 205},
    {"blue", 0, 0, 255},
    {"blueviolet", 138, 43, 226},
    {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135},
    {"cadetblue", 95, 158, 160},
    {"chartreuse", 127, 255, 0},
    {"chocolate", 210, 105, 30},
    {"coral", 255, 127, 80},
    {"cornflowerblue", 100, 149, 237},
    {"cornsilk", 255, 248, 220},
    {"crimson", 220, 20, 60},
    {"cyan", 0, 255, 255},
    {"darkblue", 0, 0, 139},
    {"darkcyan", 0, 139, 139},
    {"darkgoldenrod", 184, 134, 11},
    {"darkgray", 169, 169, 169},
    {"darkgreen", 0, 100, 0},
    {"darkgrey", 169, 169, 169},
    {"darkkhaki", 189, 183, 107},
    {"darkmagenta", 139, 0, 139},
    {"darkolivegreen", 85, 107, 47},
    {"darkorange", 255, 140, 0},
    {"darkorchid", 153, 50, 204},
    {"darkred", 139, 0, 0},
    {"darksalmon", 233, 150, 122},
    {"darkseagreen", 143, 188, 143},
    {"darkslateblue", 72, 61, 139},
    {"darkslategray", 47, 79, 79},
    {"darkslategrey", 47, 79, 79},
    {"darkturquoise", 0, 206, 209},
    {"darkviolet", 148, 0, 211},
    {"deeppink", 255, 20, 147},
    {"deepskyblue", 0, 191, 255},
    {"dimgray", 105, 105, 105},
    {"dimgrey", 105, 105, 105},
    {"dodgerblue", 30, 144, 255},
    {"firebrick", 178, 34, 34},
    {"floralwhite", 255, 250, 240},
    {"forestgreen", 34, 139, 34},
    {"fuchsia", 255, 0, 255},
    {"gainsboro", 220, 220, 220},
    {"ghostwhite", 248, 248, 255},
    {"gold", 255, 215, 0},
    {"goldenrod", 218, 165, 32},
    {"gray", 128, 128, 128},
    {"green", 0, 128, 0},
    {"greenyellow", 173, 255, 47},
    {"grey", 128, 128, 128},
    {"honeydew", 240, 255, 240},
    {"hotpink", 255, 105, 180},
    {"indianred", 205, 92, 92},
    {"indigo", 75, 0, 130},
    {"ivory", 255, 255, 240},
    {"khaki", 240, 230, 140},
    {"lavender", 230, 230, 250},
    {"lavenderblush", 255, 240, 245},
    {"lawngreen", 124, 252, 0},
    {"lemonchiffon", 255, 250, 205},
    {"lightblue", 173, 216, 230},
    {"lightcoral", 240, 128, 128},
    {"lightcyan", 224, 255, 255},
    {"lightgoldenrodyellow", 250, 250, 210},
    {"lightgray", 211, 211, 211},
    {"lightgreen", 144, 238, 144},
    {"lightgrey", 211, 211, 211},
    {"lightpink", 255, 182, 193},
    {"lightsalmon", 255, 160, 122},
    {"lightseagreen", 32, 178, 170},
    {"lightskyblue", 135, 206, 250},
    {"lightslategray", 119, 136, 153},
    {"lightslategrey", 119, 136, 153},
    {"lightsteelblue", 176, 196, 222},
    {"lightyellow", 255, 255, 224},
    {"lime", 0, 255, 0},
    {"limegreen", 50, 205, 50},
    {"linen", 250, 240, 230},
    {"magenta", 255, 0, 255},
    {"maroon", 128, 0, 0},
    {"mediumaquamarine", 102, 205, 170},
    {"mediumblue", 0, 0, 205},
    {"mediumorchid", 186, 85, 211},
    {"mediumpurple", 147, 112, 219},
    {"mediumseagreen", 60, 179, 113},
    {"mediumslateblue", 123, 104, 238},
    {"mediumspringgreen", 0, 250, 154},
    {"mediumturquoise", 72, 209, 204},
    {"mediumvioletred", 199, 21, 133},
    {"midnightblue", 25, 25, 112},
    {"mintcream", 245, 255, 250},
    {"mistyrose", 255, 228, 225},
    {"moccasin", 255, 228, 181},
    {"navajowhite", 255, 222, 173},
    {"navy", 0, 0, 128},
    {"oldlace", 253, 245, 230},
    {"olive", 128, 128, 0},
    {"olivedrab", 107, 142, 35},
    {"orange", 255, 165, 0},
    {"orangered", 255, 69, 0},
    {"orchid", 218, 112, 214},
    {"palegoldenrod", 238, 232, 170},
    {"palegreen", 152, 251, 152},
    {"paleturquoise", 175, 238, 238},
    {"palevioletred", 219, 112, 147},
    {"papayawhip", 255, 239, 213},
    {"peachpuff", 255, 218, 185},
    {"peru", 205, 133, 63},
    {"pink", 255, 192, 203},
    {"plum", 221, 160, 221},
    {"powderblue", 176, 224, 230},
    {"purple", 128, 0, 128},
    {"red", 255, 0, 0},
    {"rosybrown", 188, 143, 143},
    {"royalblue", 65, 105, 225},
    {"saddlebrown", 139, 69, 19},
    {"salmon", 250, 128, 114},
    {"sandybrown", 244, 164, 96},
    {"seagreen", 46, 139, 87},
    {"seashell", 255, 245, 238},
    {"sienna", 160, 82, 45},
    {"silver", 192, 192, 192},
    {"skyblue", 135, 206, 235},
    {"slateblue", 106, 90, 205},
    {"slategray", 112, 128, 144},
    {"slategrey", 112, 128, 144},
    {"snow", 255, 250, 250},
    {"springgreen", 0, 255, 127},
    {"steelblue", 70, 130, 180},
    {"tan", 210, 180, 140},
    {"teal", 0, 128, 128},
    {"thistle", 216, 191, 216},
    {"tomato", 255, 99, 71},
    {"turquoise", 64, 224, 208},
    {"violet", 238, 130, 238},
    {"wheat", 245, 222, 179},
    {"white", 255, 255, 255},
    {"whitesmoke", 245, 245, 245},
    {"yellow", 255, 255, 0},
    {"yellowgreen", 154, 205, 50},
};

// The four blank characters of XML. Used to trim values and to step over blanks between a
// transform's name and its parenthesis.
constexpr std::string_view Blanks = " \t\n\r";

// Cuts blanks from both ends: "  a b \n" gives "a b". A value of blanks only gives an empty view.
std::string_view TrimBlanks(std::string_view S)
{
    const size_t first = S.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return S.substr(first, S.find_last_not_of(Blanks) - first + 1);
}

// The value of one hex digit in either case, or -1 for any other character, which HexColor takes
// as a bad colour.
int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Each digit shifts four bits into v. For "f80" v is 0xF80; the three-digit branch spreads it to
// 0x0F0800, and times 0x11 that is 0xFF8800, so red 255, green 136, blue 0.
agg::rgba8 HexColor(std::string_view Digits)
{
    uint32_t v = 0;
    for (const char c : Digits) {
        const int d = HexDigit(c);
        // A single non-hex character makes the whole colour opaque black.
        if (d < 0)
            return {0, 0, 0, 255};
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    // "#rgb" is "#rrggbb" with each digit doubled.
    if (Digits.size() == 3)
        v = ((v >> 8 & 0xF) << 16 | (v >> 4 & 0xF) << 8 | (v & 0xF)) * 0x11;
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 255};
}

// "rgb(" already read: three numbers, each possibly a percentage, between blanks and commas;
// each is clamped to 0..255 and a missing one is 0.
agg::rgba8 RgbColor(std::string_view Args)
{
    // Zeroed first, so a channel whose number is missing stays 0.
    std::array<uint8_t, 3> c{};
    size_t pos = 0;
    for (uint8_t& channel : c) {
        // Blanks and commas before each number are passed over, so "1,2,3" and "1 2 3" read alike.
        while (pos < Args.size() && (is_separator(Args[pos])))
            ++pos;
        double v = 0;
        // A scan that finds no number ends the loop, leaving this channel and the later ones at 0.
        if (!scan_number(Args, pos, v))
            break;
        if (pos < Args.size() && Args[pos] == '%') {
            // A percentage is scaled to 0..255: "50%" gives 127.5, which lround then makes 128.
            v = v * 255 / 100;
            ++pos;
        }
        // Out-of-range values are clamped before the conversion to a byte: 300 gives 255 and -4
        // gives 0.
        channel = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    }
    return {c[0], c[1], c[2], 255};
}

// What expat found wrong, in the user's words.
std::string XmlErrorText(XML_Error Code)
{
    // The amplification error exists only from expat 2.4 on, hence the version guard around its
    // case.
    switch (Code) {
    case XML_ERROR_NO_MEMORY:
        return "There is not enough memory to read the file.";
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4)
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
        return SvgRepeatsTooMuch;
#endif
    default:
        return std::string("The file is not well-formed XML (") + XML_ErrorString(Code) + ").";
    }
}

// The one message for every transform whose syntax cannot be read, shared by parse_transform_args.
Esvg_exception BadTransform()
{
    return Esvg_exception("A transform is not written as a name followed by its numbers in parentheses.");
}

// A number as a user would write it: 2.5, not 2.500000.
std::string Number(double V)
{
    // %g keeps six significant digits and drops trailing zeros; 32 bytes hold any double written
    // this way.
    char text[32];
    std::snprintf(text, sizeof text, "%g", V);
    return text;
}

// Gives back an array of AllocateLargeArray.
struct TLargeArrayFree {
    // The size the array was allocated with, kept in the deleter because FreeLargeArray needs it
    // back.
    size_t Bytes;
    void operator()(char* P) const noexcept { FreeLargeArray(P, Bytes); }
};

} // namespace

// Tried in order: "#" and hex digits, "rgb(" and numbers, then a keyword. The keyword lookup is a
// binary search, so NamedColors must stay sorted by name for lower_bound to find anything.
agg::rgba8 parse_color(std::string_view Value)
{
    const std::string_view v = TrimBlanks(Value);
    if (!v.empty() && v[0] == '#')
        return HexColor(v.substr(1));
    if (v.starts_with("rgb("))
        return RgbColor(v.substr(4));
    const auto* end = std::end(NamedColors);
    const auto* it = std::lower_bound(std::begin(NamedColors), end, v,
                                      [](const TNamedColor& C, std::string_view N) { return C.Name < N; });
    // A keyword counts only on an exact, case-sensitive match of the whole trimmed value.
    const TNamedColor& c = it != end && it->Name == v ? *it : NamedColors[0];
    return {c.R, c.G, c.B, 255};
}

// ---- the document ----

namespace {

// Why a document whose first bytes are Head cannot be SVG, which is XML text: after a byte-order
// mark and blanks comes '<'. Empty when it can be. UTF-16 text is left to expat.
std::string NotSvgReason(std::string_view Head)
{
    // UTF-16 text of plain characters has a zero byte in every other place, so its byte-order
    // marks must be checked before the NUL test below would call it binary.
    if (Head.starts_with("\xFE\xFF") || Head.starts_with("\xFF\xFE"))
        return {};
    // Text has no NUL byte, so one in the first 4096 bytes marks the file as binary.
    if (Head.find('\0') != std::string_view::npos)
        return "it holds binary data";
    if (Head.starts_with("\xEF\xBB\xBF"))
        Head.remove_prefix(3);
    const size_t first = Head.find_first_not_of(" \t\r\n");
    // A head of blanks only, or an empty file, passes here; expat then reports what is missing.
    if (first != std::string_view::npos && Head[first] != '<')
        return "it does not start with an XML tag";
    return {};
}

} // namespace

void svg_parser::parse(const std::string& FileName)
{
    // Only a file of a known size is read: a device or a pipe could give bytes without end.
    std::error_code ec;
    // Errors go to ec rather than throwing. A failed check or size leaves f null, and the file is
    // then reported as not opened.
    const bool regular = std::filesystem::is_regular_file(FileName, ec);
    const uintmax_t size = regular ? std::filesystem::file_size(FileName, ec) : 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(
        regular && !ec ? std::fopen(FileName.c_str(), "rb") : nullptr, &std::fclose);
    if (!f)
        throw Esvg_exception("Couldn't open file " + FileName);
    // Its first bytes tell a file that cannot be an SVG document before it is read whole.
    {
        char head[4096];
        // At most 4096 bytes are looked at. The rewind puts the read for the whole file back at
        // its start.
        const size_t n = std::fread(head, 1, sizeof head, f.get());
        const std::string why = NotSvgReason(std::string_view(head, n));
        if (!why.empty())
            throw Esvg_exception("\"" + FileName + "\" is not an SVG file: " + why + ".");
        std::rewind(f.get());
    }
    // The document is handed to expat whole: given in pieces, expat reads a token that spans
    // them again from its start at each piece, which makes a long path quadratic. The bytes go
    // into memory of whole huge pages, taken from the kernel in far fewer steps than 4 KiB ones.
    const size_t bytes = std::max<size_t>(static_cast<size_t>(size), 1);
    // The deleter gets its byte count before the pointer is set, so a later throw frees the array
    // with the size it was taken with. bytes is at least 1, so an empty file still gets an array.
    std::unique_ptr<char, TLargeArrayFree> text(nullptr, TLargeArrayFree{bytes});
    try {
        text.reset(static_cast<char*>(AllocateLargeArray(bytes)));
    } catch (const std::bad_alloc&) {
        throw Esvg_exception("\"" + FileName + "\" is too large to be read into the memory there is.");
    }
    // read may be less than size if the file shrank since it was measured; only the bytes read are
    // parsed.
    const size_t read = std::fread(text.get(), 1, static_cast<size_t>(size), f.get());
    if (std::ferror(f.get()))
        throw Esvg_exception("Couldn't read file " + FileName);
    // The file is closed before parsing, which may take long on a large document.
    f.reset();
    parse_text(std::string_view(text.get(), read));
}

void svg_parser::parse_text(std::string_view Text)
{
    // The parser lives only for this call; XML_ParserFree runs on every way out, thrown or not.
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                         &XML_ParserFree);
    if (!parser)
        throw svg_exception("There is not enough memory to read the file.");
    // The callbacks reach expat through m_parser for the line, the byte index and the stop. It is
    // cleared on every way out, so a stale pointer is never kept.
    m_parser = parser.get();
    m_error = nullptr;
    m_hidden_depth = 0;
    m_masked = 0;
    m_uses = 0;
    // A drawing's own text takes two bytes or more for each vertex it makes; entities that
    // repeat a piece of the document many times over could make far more from a small file.
    m_path.set_budget(MaxWeightPerByte * Text.size() + MinWeight);
    // The total that report_progress divides into steps of one hundredth.
    m_size = Text.size();
    m_next_report = 0;
    // The callbacks receive this object as their Data, which is how the static handlers find the
    // parser's state.
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, start_element, end_element);
    XML_SetCharacterDataHandler(m_parser, content);
    // No external DTD and no parameter entity: nothing beyond the document is read.
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // Expat counts lengths in an int: a larger document goes in pieces of a gigabyte.
    constexpr size_t Piece = size_t(1) << 30;
    size_t done = 0;
    // A do-while, so an empty text still makes one final XML_Parse call, and expat reports the
    // missing root element.
    do {
        const size_t n = std::min(Piece, Text.size() - done);
        const bool last = done + n == Text.size();
        // isFinal is set only on the last piece. A 2.5 GiB text goes as 1 GiB, 1 GiB and then 0.5
        // GiB with the flag.
        if (XML_Parse(m_parser, Text.data() + done, static_cast<int>(n), last ? 1 : 0) != XML_STATUS_OK) {
            m_parser = nullptr;
            // A stored exception means keep_error stopped the parser; its error, not expat's abort
            // code, is the one to tell.
            if (m_error) {
                // What is wrong in the document is told with its line.
                try {
                    // Only Esvg_exception is caught and given its line. Any other stored
                    // exception, such as svg_exception or bad_alloc, passes through unchanged.
                    std::rethrow_exception(m_error);
                } catch (const Esvg_exception& e) {
                    throw Esvg_exception("Line " + std::to_string(m_error_line) + ": " + e.what());
                }
            }
            // No stored exception, so the error is expat's own: the XML is broken, memory ran out,
            // or the entities repeat too much.
            throw Esvg_exception("Line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
                                 XmlErrorText(XML_GetErrorCode(parser.get())));
        }
        done += n;
    } while (done < Text.size());
    m_parser = nullptr;
    // Control characters such as tabs and line breaks in the title become spaces, so it shows on
    // one line.
    for (char& c : m_title)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
}

// Called only inside a catch block, where current_exception is the one being handled. The line is
// taken now, while expat still points at the element. The stop is not resumable, so XML_Parse
// returns an error, which parse_text uses to rethrow.
void svg_parser::keep_error()
{
    m_error = std::current_exception();
    m_error_line = XML_GetCurrentLineNumber(m_parser);
    XML_StopParser(m_parser, XML_FALSE);
}

// Reports at most about once per hundredth of the text. With m_size 5,000,000, a call at byte
// 120,000 reports and moves the next report to 170,000. A negative index, which expat gives when
// it has no position, is skipped.
void svg_parser::report_progress()
{
    const XML_Index at = XML_GetCurrentByteIndex(m_parser);
    if (at < 0 || static_cast<uint64_t>(at) < m_next_report)
        return;
    m_next_report = static_cast<uint64_t>(at) + std::max<uint64_t>(1, m_size / 100);
    m_progress(static_cast<uint64_t>(at), m_size);
}

void svg_parser::start_element(void* Data, const char* Name, const char** Attrs)
{
    auto& self = *static_cast<svg_parser*>(Data);
    // After one error, later callbacks that expat still makes do nothing, so only the first error
    // is kept.
    if (self.m_error)
        return;
    try {
        if (self.m_progress)
            self.report_progress();
        // Every exception from the element's handling is caught here, as an exception cannot
        // unwind through expat's C frames.
        self.on_start(Name, Attrs);
    } catch (...) {
        self.keep_error();
    }
}

void svg_parser::end_element(void* Data, const char* Name)
{
    auto& self = *static_cast<svg_parser*>(Data);
    if (self.m_error)
        return;
    try {
        self.on_end(Name);
    } catch (...) {
        self.keep_error();
    }
}

// Only text inside a title is kept, and at most 255 bytes of it, however expat splits the text
// into calls. With 250 bytes kept and Length 10, room is 5 and five bytes are added.
void svg_parser::content(void* Data, const char* Text, int Length)
{
    auto& self = *static_cast<svg_parser*>(Data);
    if (!self.m_title_flag || self.m_error)
        return;
    const size_t room = 255 - std::min<size_t>(255, self.m_title.size());
    self.m_title.append(Text, std::min(room, static_cast<size_t>(std::max(Length, 0))));
}

namespace {

// Elements whose content SVG draws only where another element refers to it, or never as
// geometry (a filter's content is its effects).
bool HidesContent(std::string_view Name)
{
    // Matched case-sensitively, as XML names are.
    return Name == "defs" || Name == "symbol" || Name == "clipPath" || Name == "mask" || Name == "marker" ||
           Name == "pattern" || Name == "filter";
}

// Calls Property(name, value) for each "name: value" item of a style value, both trimmed.
template <class F> void ForEachStyleProperty(std::string_view Value, F Property)
{
    // Items without a colon are passed over, and a trailing ';' adds nothing. "fill: red;
    // stroke:none" gives ("fill", "red") and then ("stroke", "none").
    size_t pos = 0;
    while (pos < Value.size()) {
        size_t end = Value.find(';', pos);
        if (end == std::string_view::npos)
            end = Value.size();
        const std::string_view item = Value.substr(pos, end - pos);
        pos = end + 1;
        const size_t colon = item.find(':');
        if (colon != std::string_view::npos)
            Property(TrimBlanks(item.substr(0, colon)), TrimBlanks(item.substr(colon + 1)));
    }
}

// The element has a property of that name, by its attribute or its style, whose value Holds.
template <class F> bool HasProperty(const char** Attrs, std::string_view Name, F Holds)
{
    // The loop ends at the first attribute or style item that holds. A style item's name and value
    // are already trimmed by ForEachStyleProperty.
    bool found = false;
    for (const char** a = Attrs; a[0] && !found; a += 2) {
        const std::string_view name = a[0];
        if (name == Name)
            found = Holds(TrimBlanks(a[1]));
        else if (name == "style")
            ForEachStyleProperty(a[1], [&](std::string_view N, std::string_view V) {
                if (N == Name && Holds(V))
                    found = true;
            });
    }
    return found;
}

// The element is drawn through a mask.
bool IsMasked(const char** Attrs)
{
    // An empty value or "none" is no mask.
    return HasProperty(Attrs, "mask", [](std::string_view V) { return !V.empty() && V != "none"; });
}

// The element and all it holds are not drawn at all (hidden layers of drawing programs).
bool IsNotDisplayed(const char** Attrs)
{
    return HasProperty(Attrs, "display", [](std::string_view V) { return V == "none"; });
}

// The attribute is given.
bool HasAttribute(const char** Attrs, std::string_view Name)
{
    // Needed where a value read as 0 must be told apart from one not given at all, as for a
    // rectangle's radii.
    for (const char** a = Attrs; a[0]; a += 2)
        if (Name == a[0])
            return true;
    return false;
}

} // namespace

// Inside a hidden element every start adds one to m_hidden_depth and every end in on_end takes one
// off. For <defs><g><path/></g></defs> the count runs 1, 2, 3 and back to 0 at the end of defs. A
// hidden g therefore never pushes attributes, and its end never pops them.
void svg_parser::on_start(std::string_view Name, const char** Attrs)
{
    if (m_hidden_depth > 0 || HidesContent(Name) || IsNotDisplayed(Attrs)) {
        ++m_hidden_depth;
        return;
    }
    // What a mask lets through depends on its content (often a picture), which is not read:
    // masked shapes are left out rather than drawn whole. Symbolic icons keep pieces of other
    // states far outside the picture this way.
    if (IsMasked(Attrs)) {
        ++m_masked;
        ++m_hidden_depth;
        return;
    }
    // Turns on collecting the text that content appends to m_title; on_end turns it off.
    if (Name == "title") {
        m_title_flag = true;
    } else if (Name == "use") {
        // A use element is only counted; what it refers to is not drawn.
        ++m_uses;
    } else if (Name == "g") {
        // The group's attributes are set on top of what push_attr gives and are undone by pop_attr
        // at the group's end, so they reach only the shapes within it.
        m_path.push_attr();
        for (const char** a = Attrs; a[0]; a += 2)
            parse_attr(a[0], a[1]);
    } else if (Name == "path") {
        // m_path_flag stays set from a path's start to its end, so any element that opens a path
        // inside it is refused.
        if (m_path_flag)
            throw Esvg_exception("A path element lies inside another path element.");
        m_path.begin_path();
        parse_path_element(Attrs);
        m_path.end_path();
        m_path_flag = true;
    } else if (Name == "rect") {
        parse_rect(Attrs);
    } else if (Name == "circle") {
        parse_circle(Attrs);
    } else if (Name == "ellipse") {
        parse_ellipse(Attrs);
    } else if (Name == "line") {
        parse_line(Attrs);
    } else if (Name == "polyline") {
        parse_poly(Attrs, false);
    } else if (Name == "polygon") {
        parse_poly(Attrs, true);
    }
}

// While the count is above 0 the end belongs to a hidden element or lies inside one, so it only
// lowers the count.
void svg_parser::on_end(std::string_view Name)
{
    if (m_hidden_depth > 0) {
        --m_hidden_depth;
        return;
    }
    if (Name == "title")
        m_title_flag = false;
    else if (Name == "g")
        m_path.pop_attr();
    else if (Name == "path")
        m_path_flag = false;
}

// ---- attributes ----

bool svg_parser::parse_attr(std::string_view Name, std::string_view Value)
{
    // Returns true when the name is a presentation attribute handled here; parse_shape_attrs and
    // parse_poly use this to skip it when looking for geometry.
    if (Name == "style") {
        parse_style(Value);
    } else if (Name == "fill") {
        if (TrimBlanks(Value) == "none")
            m_path.fill_none();
        else
            m_path.fill(parse_color(Value));
    } else if (Name == "fill-opacity") {
        m_path.fill_opacity(get_double(Value));
    } else if (Name == "stroke") {
        if (TrimBlanks(Value) == "none")
            m_path.stroke_none();
        else
            m_path.stroke(parse_color(Value));
    } else if (Name == "stroke-width") {
        m_path.stroke_width(get_double(Value));
    } else if (Name == "stroke-linecap") {
        // Values other than the ones named leave the current setting unchanged; this holds for
        // line joins too.
        if (Value == "butt")
            m_path.line_cap(0);
        else if (Value == "square")
            m_path.line_cap(1);
        else if (Value == "round")
            m_path.line_cap(2);
    } else if (Name == "stroke-linejoin") {
        if (Value == "miter")
            m_path.line_join(0);
        else if (Value == "round")
            m_path.line_join(2);
        else if (Value == "bevel")
            m_path.line_join(3);
    } else if (Name == "stroke-miterlimit") {
        m_path.miter_limit(get_double(Value));
    } else if (Name == "stroke-opacity") {
        m_path.stroke_opacity(get_double(Value));
    } else if (Name == "transform") {
        parse_transform(Value);
    } else if (Name == "visibility") {
        // A value other than these three leaves the setting as it was.
        const std::string_view v = TrimBlanks(Value);
        if (v == "hidden" || v == "collapse")
            m_path.hidden(true);
        else if (v == "visible")
            m_path.hidden(false);
    } else {
        return false;
    }
    return true;
}

void svg_parser::parse_style(std::string_view Value)
{
    // Properties of other names are passed over.
    ForEachStyleProperty(Value, [this](std::string_view Name, std::string_view V) { parse_attr(Name, V); });
}

// Each function, read from the left, is premultiplied onto the current transform, so the rightmost
// one acts on the coordinates first. "translate(10) scale(2)" maps (1, 0) to (2, 0) and then to
// (12, 0).
void svg_parser::parse_transform(std::string_view Value)
{
    struct TFunction {
        std::string_view Name;
        size_t (svg_parser::*Parse)(std::string_view);
    };
    static constexpr TFunction Functions[] = {
        {"matrix", &svg_parser::parse_matrix}, {"translate", &svg_parser::parse_translate},
        {"rotate", &svg_parser::parse_rotate}, {"scale", &svg_parser::parse_scale},
        {"skewX", &svg_parser::parse_skew_x},  {"skewY", &svg_parser::parse_skew_y},
    };
    size_t pos = 0;
    while (pos < Value.size()) {
        const std::string_view rest = Value.substr(pos);
        size_t used = 1;
        // A character that starts no known function, such as a blank or a comma between functions,
        // is stepped over one at a time.
        if (rest[0] >= 'a' && rest[0] <= 'z')
            for (const TFunction& f : Functions)
                if (rest.starts_with(f.Name)) {
                    used = (this->*f.Parse)(rest);
                    break;
                }
        pos += used;
    }
}

// Reads the numbers between the parentheses after the function's name and returns the length up to
// and including ')'. "translate(5, -3)" gives Count 2 with 5 and -3, and returns 16.
size_t svg_parser::parse_transform_args(std::string_view Str, double* Args, unsigned MaxCount,
                                        unsigned& Count)
{
    Count = 0;
    // Only blanks between the function's name and its parenthesis.
    size_t open = 0;
    // X and Y are allowed for skewX and skewY.
    while (open < Str.size() &&
           ((Str[open] >= 'a' && Str[open] <= 'z') || Str[open] == 'X' || Str[open] == 'Y'))
        ++open;
    while (open < Str.size() && Blanks.find(Str[open]) != std::string_view::npos)
        ++open;
    const size_t close = open < Str.size() && Str[open] == '(' ? Str.find(')', open) : std::string_view::npos;
    if (close == std::string_view::npos)
        throw BadTransform();
    // Cut at ')', so scan_number cannot read past the parentheses.
    const std::string_view inside = Str.substr(0, close);
    size_t pos = open + 1;
    while (pos < close) {
        const char c = Str[pos];
        // Commas and blanks between numbers are skipped; a number begins with a digit, a sign or a
        // point.
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
            if (Count >= MaxCount)
                throw Esvg_exception("A transform has more numbers than it takes.");
            if (!scan_number(inside, pos, Args[Count]))
                throw BadTransform();
            ++Count;
        } else {
            ++pos;
        }
    }
    return close + 1;
}

namespace {

// Puts M in front of the path's current transform, so M acts on the coordinates before the
// transforms already set.
void Premultiply(path_renderer& Path, const agg::trans_affine& M)
{
    Path.transform().premultiply(M);
}

} // namespace

size_t svg_parser::parse_matrix(std::string_view Str)
{
    double a[6];
    unsigned n = 0;
    const size_t len = parse_transform_args(Str, a, 6, n);
    if (n != 6)
        throw Esvg_exception("A transform matrix takes six numbers.");
    Premultiply(m_path, agg::trans_affine(a[0], a[1], a[2], a[3], a[4], a[5]));
    return len;
}

size_t svg_parser::parse_translate(std::string_view Str)
{
    double a[2] = {0, 0};
    unsigned n = 0;
    const size_t len = parse_transform_args(Str, a, 2, n);
    if (n == 0)
        throw Esvg_exception("A translation takes one or two numbers.");
    // One number moves along x only.
    Premultiply(m_path, agg::trans_affine_translation(a[0], n == 2 ? a[1] : 0));
    return len;
}

size_t svg_parser::parse_rotate(std::string_view Str)
{
    double a[3];
    unsigned n = 0;
    const size_t len = parse_transform_args(Str, a, 3, n);
    if (n == 1) {
        Premultiply(m_path, agg::trans_affine_rotation(agg::deg2rad(a[0])));
    } else if (n == 3) {
        // Moves the centre to the origin, rotates, and moves it back. The centre stays in place:
        // for rotate(90, 10, 0) the point (10, 0) maps to itself.
        agg::trans_affine t = agg::trans_affine_translation(-a[1], -a[2]);
        t *= agg::trans_affine_rotation(agg::deg2rad(a[0]));
        t *= agg::trans_affine_translation(a[1], a[2]);
        Premultiply(m_path, t);
    } else {
        throw Esvg_exception("A rotation takes an angle, or an angle and the two coordinates of its centre.");
    }
    return len;
}

size_t svg_parser::parse_scale(std::string_view Str)
{
    double a[2];
    unsigned n = 0;
    const size_t len = parse_transform_args(Str, a, 2, n);
    if (n == 0)
        throw Esvg_exception("A scaling takes one or two numbers.");
    // One number scales both ways alike.
    Premultiply(m_path, agg::trans_affine_scaling(a[0], n == 2 ? a[1] : a[0]));
    return len;
}

size_t svg_parser::parse_skew_x(std::string_view Str)
{
    double a[1];
    unsigned n = 0;
    const size_t len = parse_transform_args(Str, a, 1, n);
    if (n != 1)
        throw Esvg_exception("A skew takes one angle.");
    Premultiply(m_path, agg::trans_affine_skewing(agg::deg2rad(a[0]), 0.0));
    return len;
}

size_t svg_parser::parse_skew_y(std::string_view Str)
{
    double a[1];
    unsigned n = 0;
    const size_t len = parse_transform_args(Str, a, 1, n);
    if (n != 1)
        throw Esvg_exception("A skew takes one angle.");
    Premultiply(m_path, agg::trans_affine_skewing(0.0, agg::deg2rad(a[0])));
    return len;
}

// ---- shapes ----

void svg_parser::parse_path_element(const char** Attrs)
{
    // In document order: a transform written after "d" still reaches the path, whose record
    // end_path brings up to date.
    for (const char** a = Attrs; a[0]; a += 2) {
        // Each "d" is tokenized and parsed into the open path; any other attribute goes to
        // parse_attr.
        if (std::string_view(a[0]) == "d") {
            m_tokenizer.set_path_str(a[1]);
            m_path.parse_path(m_tokenizer);
        } else {
            parse_attr(a[0], a[1]);
        }
    }
}

// Values are zeroed first, so a geometry attribute not given reads as 0. A name that parse_attr
// handles is never taken as geometry.
void svg_parser::parse_shape_attrs(const char** Attrs, std::span<const std::string_view> Names,
                                   double* Values)
{
    std::fill(Values, Values + Names.size(), 0.0);
    for (const char** a = Attrs; a[0]; a += 2) {
        if (parse_attr(a[0], a[1]))
            continue;
        const auto it = std::find(Names.begin(), Names.end(), std::string_view(a[0]));
        if (it != Names.end())
            Values[it - Names.begin()] = get_double(a[1]);
    }
}

// As for a path element, the path is opened before the attributes, so the element's own fill,
// stroke and transform are set while it is open.
void svg_parser::parse_rect(const char** Attrs)
{
    static constexpr std::string_view Names[] = {"x", "y", "width", "height", "rx", "ry"};
    double v[6];
    m_path.begin_path();
    parse_shape_attrs(Attrs, Names, v);
    const double x = v[0], y = v[1], w = v[2], h = v[3];
    // A corner radius given alone serves both ways; a negative one is as none; each is at most
    // half the side it lies along.
    double rx = HasAttribute(Attrs, "rx") ? v[4] : v[5], ry = HasAttribute(Attrs, "ry") ? v[5] : v[4];
    // With only rx="5" and w 8, h 20: rx and ry both start at 5, rx is clamped to 4 and ry stays
    // 5.
    rx = std::min(std::max(rx, 0.0), w / 2);
    ry = std::min(std::max(ry, 0.0), h / 2);
    // A side of 0 leaves the path empty but still opened and ended; only a drawn rectangle is
    // checked for negative sides.
    if (w != 0 && h != 0) {
        if (w < 0)
            throw Esvg_exception("A rectangle has a negative width: " + Number(w) + ".");
        if (h < 0)
            throw Esvg_exception("A rectangle has a negative height: " + Number(h) + ".");
        // Corners are rounded only when both radii are positive; otherwise all four are square.
        if (rx > 0 && ry > 0) {
            // Rounded corners: quarter arcs between the straight sides, clockwise on the page.
            m_path.move_to(x + rx, y);
            m_path.line_to(x + w - rx, y);
            m_path.arc_to(rx, ry, 0, false, true, x + w, y + ry);
            m_path.line_to(x + w, y + h - ry);
            m_path.arc_to(rx, ry, 0, false, true, x + w - rx, y + h);
            m_path.line_to(x + rx, y + h);
            m_path.arc_to(rx, ry, 0, false, true, x, y + h - ry);
            m_path.line_to(x, y + ry);
            m_path.arc_to(rx, ry, 0, false, true, x + rx, y);
        } else {
            m_path.move_to(x, y);
            m_path.line_to(x + w, y);
            m_path.line_to(x + w, y + h);
            m_path.line_to(x, y + h);
        }
        m_path.close_subpath();
    }
    m_path.end_path();
}

void svg_parser::parse_ellipse(const char** Attrs)
{
    static constexpr std::string_view Names[] = {"cx", "cy", "rx", "ry"};
    double v[4];
    m_path.begin_path();
    parse_shape_attrs(Attrs, Names, v);
    const double cx = v[0], cy = v[1], rx = v[2], ry = v[3];
    // One without a positive radius each way is drawn by no one: its path stays empty. Equal
    // radii make a circle; others two half arcs.
    if (rx > 0 && ry > 0 && rx == ry) {
        // Equal positive radii go the way of a circle element.
        circle_path(cx, cy, rx);
    } else if (rx > 0 && ry > 0) {
        // From the rightmost point, two arcs with the sweep flag set reach the leftmost point and
        // come back.
        m_path.move_to(cx + rx, cy);
        m_path.arc_to(rx, ry, 0, false, true, cx - rx, cy);
        m_path.arc_to(rx, ry, 0, false, true, cx + rx, cy);
        m_path.close_subpath();
    }
    m_path.end_path();
}

void svg_parser::circle_path(double Cx, double Cy, double R)
{
    m_path.move_to(Cx + R, Cy + R);
    m_path.circle(Cx, Cy, R);
    m_path.close_subpath();
}

void svg_parser::parse_circle(const char** Attrs)
{
    static constexpr std::string_view Names[] = {"cx", "cy", "r"};
    double v[3];
    m_path.begin_path();
    parse_shape_attrs(Attrs, Names, v);
    const double cx = v[0], cy = v[1], r = v[2];
    // A circle of radius 0 is drawn by no one: its path stays empty.
    if (r != 0)
        circle_path(cx, cy, r);
    // Opened and ended even when empty, like the other shapes.
    m_path.end_path();
}

// The two ends are always given, at 0 when missing, and the subpath is left open.
void svg_parser::parse_line(const char** Attrs)
{
    static constexpr std::string_view Names[] = {"x1", "y1", "x2", "y2"};
    double v[4];
    m_path.begin_path();
    parse_shape_attrs(Attrs, Names, v);
    m_path.move_to(v[0], v[1]);
    m_path.line_to(v[2], v[3]);
    m_path.end_path();
}

// The numbers pair up into points: an even count holds x, and an odd one completes a point. The
// first point starts the subpath and later ones add lines. "0,0 10,0 10,10" gives move_to(0,0) at
// count 1, line_to(10,0) at 3 and line_to(10,10) at 5.
void svg_parser::parse_poly(const char** Attrs, bool Close)
{
    m_path.begin_path();
    for (const char** a = Attrs; a[0]; a += 2) {
        if (parse_attr(a[0], a[1]) || std::string_view(a[0]) != "points")
            continue;
        m_tokenizer.set_path_str(a[1]);
        double x = 0;
        unsigned count = 0;
        while (m_tokenizer.next()) {
            if (!m_tokenizer.last_is_number())
                throw Esvg_exception(
                    std::string("The points of a polyline or polygon hold something other than "
                                "numbers: ") +
                    m_tokenizer.last_command() + ".");
            if (count % 2 == 0)
                x = m_tokenizer.last_number();
            else if (count == 1)
                m_path.move_to(x, m_tokenizer.last_number());
            else
                m_path.line_to(x, m_tokenizer.last_number());
            ++count;
        }
        // Fewer than two numbers make no whole point.
        if (count < 2)
            throw Esvg_exception("A polyline or polygon has no point.");
        if (count % 2 != 0)
            throw Esvg_exception("The points of a polyline or polygon hold an odd count of numbers.");
    }
    // A polygon goes back to its first point; a polyline ends at its last.
    if (Close)
        m_path.close_subpath();
    m_path.end_path();
}

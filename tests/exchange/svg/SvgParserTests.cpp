// SVG documents into paths and their attribute records: colours, styles, transforms, the shape
// elements, what is passed over, and the errors of a damaged or hostile file (in plain words, with
// the line of the document). Nothing outside the document is ever read.
#include "SvgDescribe.h"
#include "SvgException.h"
#include "SvgParser.h"
#include "SvgPathRenderer.h"

#include "ExpectError.h"
#include "SvgFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// A document of Body inside the svg element.
std::string Doc(const std::string& Body)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>" + Body + "</svg>";
}

// Holds what one parse yields: the renderer that collects paths and attribute records, and the
// title copied out of the parser.
struct TParsed {
    path_renderer Paths;
    std::string Title;
};

// The renderer is built inside the heap object before the parser is given it, and the object is
// returned through the unique_ptr, so the renderer itself is never moved. An exception from
// parse_text leaves Parse before the title is copied, and the error tests rely on it reaching
// their callers.
std::unique_ptr<TParsed> Parse(const std::string& Text)
{
    auto p = std::make_unique<TParsed>();
    svg_parser parser(p->Paths);
    parser.parse_text(Text);
    p->Title = parser.title();
    return p;
}

// Holds only the expected red, green and blue; ExpectColor checks alpha on its own.
struct TRgb {
    int R, G, B;
};

// Also requires alpha 255, so every colour case in this file claims the colour comes out fully
// opaque.
void ExpectColor(const agg::rgba8& C, TRgb E)
{
    EXPECT_EQ(C.r, E.R);
    EXPECT_EQ(C.g, E.G);
    EXPECT_EQ(C.b, E.B);
    EXPECT_EQ(C.a, 255);
}

} // namespace

TEST(SvgParser, Colours)
{
    struct TCase {
        const char* Value;
        TRgb Color;
    };
    // Worked cases: "#F00" doubles each digit to ff,00,00. "#ff80" is read as the number 0xff80,
    // giving 0,255,128. A bad hex digit gives black, and spaces around the value are ignored. In
    // rgb(), 50% is 127.5 and rounds to 128; 300 and -5 are clamped to 255 and 0; missing channels
    // are 0. Names are case-sensitive: "Red" is not red, and it gets the same 240,248,255 as a
    // url() reference.
    const std::vector<TCase> cases = {
        {"#ff8000", {255, 128, 0}},
        {"#FF8000", {255, 128, 0}},
        {"#F00", {255, 0, 0}},
        {"#ff80", {0, 255, 128}},
        {"#12G456", {0, 0, 0}},
        {" #00ff00 ", {0, 255, 0}},
        {"rgb(10,20,30)", {10, 20, 30}},
        {"rgb(255, 128, 64)", {255, 128, 64}},
        {"rgb( 100% , 50%, 0% )", {255, 128, 0}},
        {"rgb(300,-5,7)", {255, 0, 7}},
        {"rgb(1)", {1, 0, 0}},
        {"red", {255, 0, 0}},
        {"royalblue", {65, 105, 225}},
        {"yellowgreen", {154, 205, 50}},
        {"Red", {240, 248, 255}},
        {"url(#gradient)", {240, 248, 255}},
    };
    for (const TCase& c : cases) {
        // Labels any failure with the value under test.
        SCOPED_TRACE(c.Value);
        ExpectColor(parse_color(c.Value), c.Color);
    }
}

TEST(SvgParser, StylesAndPresentationAttributes)
{
    // The group gives fill red and stroke width 2 to its shapes. The first rect's style turns fill
    // off and tolerates spaces around the colon and empty declarations. The second mixes style
    // with presentation attributes and carries font-size, which has no effect on the record. The
    // third has an unknown cap. The last rect lies outside the group.
    const auto p = Parse(Doc("<g fill='#ff0000' stroke-width='2'>"
                             "<rect width='1' height='1' style='fill:none; stroke : #000000 ;;'/>"
                             "<rect width='1' height='1' style='font-size:12px;stroke-width:3;fill:#00f'"
                             " fill-opacity='0.5' stroke-linecap='round' stroke-linejoin='bevel'"
                             " stroke-miterlimit='7' stroke-opacity='2'/>"
                             "<rect width='1' height='1' stroke='blue' stroke-linecap='wide'/>"
                             "</g><rect width='1' height='1'/>"));
    const path_renderer& r = p->Paths;
    // One record per rect; the g element adds none of its own.
    ASSERT_EQ(r.attributes_count(), 4u);
    EXPECT_FALSE(r.attributes(0).fill_flag);
    EXPECT_TRUE(r.attributes(0).stroke_flag);
    ExpectColor(r.attributes(0).stroke_color, {0, 0, 0});
    // The group's fill stays the colour of a record whose fill is off.
    ExpectColor(r.attributes(0).fill_color, {255, 0, 0});

    const path_attributes& second = r.attributes(1);
    EXPECT_TRUE(second.fill_flag);
    EXPECT_EQ(second.fill_color.b, 255);
    // A fill-opacity of 0.5 is 127.5 of 255, which is stored as 128.
    EXPECT_EQ(second.fill_color.a, 128);
    EXPECT_EQ(second.stroke_width, 3);
    // A round cap is stored as 2 and a bevel join as 3.
    EXPECT_EQ(second.line_cap, 2u);
    EXPECT_EQ(second.line_join, 3u);
    EXPECT_EQ(second.miter_limit, 7);
    // A stroke-opacity of 2, above 1, still leaves alpha at 255.
    EXPECT_EQ(second.stroke_color.a, 255);

    // An unknown cap changes nothing; the group's stroke width reaches its shapes.
    EXPECT_EQ(r.attributes(2).line_cap, 0u);
    EXPECT_EQ(r.attributes(2).stroke_width, 2);
    ExpectColor(r.attributes(2).stroke_color, {0, 0, 255});
    // Outside the group the defaults.
    EXPECT_TRUE(r.attributes(3).fill_flag);
    ExpectColor(r.attributes(3).fill_color, {0, 0, 0});
    EXPECT_FALSE(r.attributes(3).stroke_flag);
}

TEST(SvgParser, TransformsMapAsSvgDoes)
{
    struct TCase {
        const char* Transform;
        double X, Y;   // a point of the shape
        double TX, TY; // where SVG puts it
    };
    // The rightmost transform acts first. For "translate(10,0) scale(2)", (1,1) scales to (2,2)
    // and then moves to (12,2). For "rotate(90,10,0)", (11,0) turns about (10,0) to (10,1). For
    // "matrix(1 0 0 -1 0 100)", (3,4) becomes (3,-4+100) = (3,96). Commas or spaces separate
    // numbers, transforms need no separator, and a space may come before the parenthesis.
    const std::vector<TCase> cases = {
        {"translate(10,0) scale(2)", 1, 1, 12, 2},
        {"translate(10)", 1, 1, 11, 1},
        {"scale(2,3)", 1, 1, 2, 3},
        {"scale(2)", 1, 1, 2, 2},
        {"rotate(90)", 1, 0, 0, 1},
        {"rotate(90,10,0)", 11, 0, 10, 1},
        {"rotate(-90 10 0)", 11, 0, 10, -1},
        {"matrix(0,1,-1,0,0,0)", 1, 0, 0, 1},
        {"matrix(1 0 0 -1 0 100)", 3, 4, 3, 96},
        {"skewX(45)", 0, 1, 1, 1},
        {"skewY(45)", 1, 0, 1, 1},
        {"translate(1 2)rotate(90)", 1, 0, 1, 3},
        {"  translate( 5 , 6 ) , scale( .5 ) ", 2, 2, 6, 7},
        {"translate(1e1,-2e-1)", 0, 0, 10, -0.2},
        {"scale (2)", 1, 1, 2, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Transform);
        const auto p =
            Parse(Doc(std::string("<rect width='1' height='1' transform='") + c.Transform + "'/>"));
        ASSERT_EQ(p->Paths.attributes_count(), 1u);
        double x = c.X, y = c.Y;
        // Applies the record's matrix to x and y in place.
        p->Paths.attributes(0).transform.transform(&x, &y);
        // The tolerance absorbs the rounding of sin and cos at 90 degrees.
        EXPECT_NEAR(x, c.TX, 1e-12);
        EXPECT_NEAR(y, c.TY, 1e-12);
    }
    // A group's transform applies after the shape's own, also when written after its data.
    const auto p = Parse(Doc("<g transform='translate(10,0)'><g transform='rotate(90)'>"
                             "<path d='M1 0' transform='scale(2)'/></g></g>"));
    // scale(2) takes (1,0) to (2,0), rotate(90) then gives (0,2), and translate(10,0) gives
    // (10,2).
    double x = 1, y = 0;
    p->Paths.attributes(0).transform.transform(&x, &y);
    EXPECT_NEAR(x, 10, 1e-12);
    EXPECT_NEAR(y, 2, 1e-12);
}

TEST(SvgParser, TransformErrors)
{
    struct TCase {
        const char* Transform;
        const char* Message;
    };
    // One message is shared by every transform whose syntax breaks, as opposed to one with the
    // wrong count of numbers.
    const char* NotWritten = "A transform is not written as a name followed by its numbers in parentheses.";
    // 1e999 overflows a double, and the number is quoted as written.
    const std::vector<TCase> cases = {
        {"rotate(10 20)", "A rotation takes an angle, or an angle and the two coordinates of its centre."},
        {"scale(1,2,3)", "A transform has more numbers than it takes."},
        {"translate 10 20", NotWritten},
        {"translate 10 20 scale(2)", NotWritten},
        {"scale(1", NotWritten},
        {"translate(1 . 2)", NotWritten},
        {"translate()", "A translation takes one or two numbers."},
        {"scale()", "A scaling takes one or two numbers."},
        {"matrix(1,2,3)", "A transform matrix takes six numbers."},
        {"skewX()", "A skew takes one angle."},
        {"skewY(1,2)", "A transform has more numbers than it takes."},
        {"translate(1e999)", "A number is too large: 1e999."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Transform);
        // The document's error with its line.
        ExpectError<Esvg_exception>(
            [&] { Parse("<svg>\n\n<g transform='" + std::string(c.Transform) + "'/></svg>"); },
            std::string("Line 3: ") + c.Message);
    }
}

TEST(SvgParser, ShapesBecomePaths)
{
    struct TCase {
        const char* Name;
        const char* Element;
        const char* Vertices; // of the one path
    };
    // Units such as px and mm are read as plain numbers, so 2mm gives y 2. A rect with a zero
    // side, or a circle of radius 0 or with no radius, gives an empty path and no error. A
    // negative width with a zero height is not refused. A polygon ends with Z and a polyline does
    // not. Tabs separate points like spaces.
    const std::vector<TCase> cases = {
        {"rect", "<rect x='0' y='0' width='10' height='5'/>", "M0,0 L10,0 L10,5 L0,5 Z0,0"},
        {"rect with units", "<rect x='1px' y='2mm' width='10px' height='5px'/>",
         "M1,2 L11,2 L11,7 L1,7 Z0,0"},
        {"rect of width 0", "<rect width='0' height='5'/>", ""},
        {"rect of width -1 and height 0", "<rect width='-1' height='0'/>", ""},
        {"circle", "<circle cx='5' cy='5' r='2'/>", "M7,7 O5,5 O2,5 Z0,0"},
        {"circle of radius 0", "<circle cx='5' cy='5' r='0'/>", ""},
        {"circle without a radius", "<circle cx='5' cy='5'/>", ""},
        {"line", "<line x1='0' y1='0' x2='10' y2='10'/>", "M0,0 L10,10"},
        {"polyline", "<polyline points='1,2 3,4\t5 6'/>", "M1,2 L3,4 L5,6"},
        {"polygon", "<polygon points='1,2 3,4 5,6'/>", "M1,2 L3,4 L5,6 Z0,0"},
        {"path", "<path d='M0 0 l 5 5'/>", "M0,0 L5,5"},
        {"path without data", "<path fill='red'/>", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto p = Parse(Doc(c.Element));
        // Each element gives exactly one record, even when its path is empty.
        ASSERT_EQ(p->Paths.attributes_count(), 1u);
        EXPECT_EQ(DescribePath(p->Paths, 0), c.Vertices);
        // The parser leaves no attribute level open once the document ends.
        EXPECT_EQ(p->Paths.attr_depth(), 0u);
    }
}

TEST(SvgParser, WhatIsPassedOverAndWhatIsNot)
{
    struct TCase {
        const char* Name;
        const char* Body;
        unsigned Paths;
    };
    // Worked counts: display none, whether given as an attribute or in style, drops the element
    // and everything inside it, leaving one line of three. Content of defs, symbol, clipPath,
    // mask, marker, pattern and filter is never drawn. A mask reference drops its element, but
    // mask none does not. The class is ignored, yet its line still counts. Elements in another
    // namespace are skipped even when named path.
    const std::vector<TCase> cases = {
        {"elements of no shape, their children read",
         "<a><text>t</text><rect width='1' height='1'/></a><image/>", 1},
        {"an ellipse is a shape", "<ellipse rx='1' ry='2'/>", 1},
        {"what is not displayed, with all it holds, by attribute or style",
         "<g display='none'><line x2='1'/><g><circle r='1'/></g></g><rect width='1' height='1' "
         "style='fill:red; display: none'/><line x2='2'/>",
         1},
        {"a nested svg element is a group", "<svg><line x2='1'/></svg>", 1},
        {"definitions are drawn only where used",
         "<defs><rect width='1' height='1'/><g><path d='M0 0L1 1'/></g></defs><line x2='1'/>", 1},
        {"symbols, clip paths, masks, markers and patterns",
         "<symbol><line x2='1'/></symbol><clipPath><rect width='1' height='1'/></clipPath>"
         "<mask><circle r='1'/></mask><marker><path d='M0 0'/></marker><pattern><line x2='1'/></pattern>",
         0},
        {"a filter's content", "<filter><g><rect width='1' height='1'/></g></filter><line x2='1'/>", 1},
        {"what is drawn through a mask, by attribute or style",
         "<g mask='url(#m)'><line x2='1'/><g><circle r='1'/></g></g><rect width='1' height='1' "
         "style='fill:red; mask: url(#m)'/><line x2='2'/>",
         1},
        {"a mask of none masks nothing", "<g mask='none'><line x2='1'/></g><line x2='1' style='mask:none'/>",
         2},
        {"a style element and classes are not read", "<style>.a{fill:red}</style><line class='a' x2='1'/>",
         1},
        {"a foreign namespace",
         "<x:path xmlns:x='urn:x' d='M0 0'/><sodipodi:namedview xmlns:sodipodi='urn:s'/>", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto p = Parse(Doc(c.Body));
        // The record count is the count of drawn elements.
        EXPECT_EQ(p->Paths.attributes_count(), c.Paths);
        EXPECT_EQ(p->Paths.attr_depth(), 0u);
    }
}

TEST(SvgParser, TitleIsKeptShortAndPlain)
{
    // Each tab and newline becomes one space, and the trailing one is kept.
    EXPECT_EQ(Parse(Doc("<title>Two\twords\n</title>"))->Title, "Two words ");
    // A longer title is cut to its first 255 characters.
    EXPECT_EQ(Parse(Doc("<title>" + std::string(300, 'x') + "</title>"))->Title, std::string(255, 'x'));
}

TEST(SvgParser, InternalEntitiesAreExpanded)
{
    // Some drawing programs name their namespaces and styles by entities of the document.
    const auto p = Parse("<!DOCTYPE svg [<!ENTITY st 'fill:#ff0000'><!ENTITY w '10'>]>" +
                         Doc("<rect width='&w;' height='&w;' style='&st;'/>"));
    // The style entity sets the fill, and w expands to 10 in both width and height.
    ASSERT_EQ(p->Paths.attributes_count(), 1u);
    ExpectColor(p->Paths.attributes(0).fill_color, {255, 0, 0});
    EXPECT_EQ(DescribePath(p->Paths, 0), "M0,0 L10,0 L10,10 L0,10 Z0,0");
}

TEST(SvgParser, DamagedAndHostileDocumentsAreRefusedWithTheReason)
{
    struct TCase {
        const char* Name;
        std::string Text;
        std::string Message; // the start of the message
    };
    // Messages in parentheses come from the XML parser, and each carries the line where the
    // problem was found. Groups nested 2000 deep pass the limit of 1000. The entity expansions are
    // stopped by the shared message in SvgRepeatsTooMuch rather than being expanded.
    const std::vector<TCase> cases = {
        {"empty", "", "Line 1: The file is not well-formed XML (no element found)."},
        {"cut", "<svg><rect", "Line 1: The file is not well-formed XML (unclosed token)."},
        {"mismatched", "<svg>\n<g></svg>", "Line 2: The file is not well-formed XML (mismatched tag)."},
        {"not XML", "plain text", "Line 1: The file is not well-formed XML (syntax error)."},
        {"nested path", Doc("<path d='M0 0'>\n<path d='M1 1'/></path>"),
         "Line 2: A path element lies inside another path element."},
        {"negative width", Doc("<rect width='-1.5' height='2'/>"),
         "Line 1: A rectangle has a negative width: -1.5."},
        {"negative height", Doc("<rect width='1' height='-2'/>"),
         "Line 1: A rectangle has a negative height: -2."},
        {"odd points", Doc("<polyline points='1,2 3'/>"),
         "Line 1: The points of a polyline or polygon hold an odd count of numbers."},
        {"one number", Doc("<polygon points='1'/>"), "Line 1: A polyline or polygon has no point."},
        {"a letter among points", Doc("<polygon points='1,2 M 3,4'/>"),
         "Line 1: The points of a polyline or polygon hold something other than numbers: M."},
        {"bad path data", Doc("\n<path d='M0 0 L 1'/>"),
         "Line 2: A path's data ends before its command L has all its numbers."},
        {"groups nested without end", SvgDeepGroups(2000), "Line 1: Groups are nested more than 1000 deep."},
        {"a billion laughs", SvgBillionLaughs(), std::string("Line 1: ") + SvgRepeatsTooMuch},
        {"an entity of shapes repeated", SvgRepeatedEntity(14, 20000),
         std::string("Line 1: ") + SvgRepeatsTooMuch},
        {"undefined entity", Doc("<title>&nothing;</title>"),
         "Line 1: The file is not well-formed XML (undefined entity)."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // ADD_FAILURE marks a document that parsed without error but lets the loop go on to the
        // next case.
        try {
            Parse(c.Text);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            // Only the start of the message is compared, and the whole message is printed on a
            // mismatch.
            EXPECT_EQ(std::string(e.what()).substr(0, c.Message.size()), c.Message) << e.what();
        }
    }
}

TEST(SvgParser, TheDensestDrawingsFitTheirSize)
{
    // The most points and shapes a document's own text can make for its bytes.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"lines of one digit", Doc("<path d='M0 0" + RepeatText("h1", 300000) + "'/>")},
        {"closed after each line", Doc("<path d='M0 0" + RepeatText("h1z", 200000) + "'/>")},
        {"short line elements", Doc(RepeatText("<line/>", 100000))},
        {"empty rectangles", Doc(RepeatText("<rect/>", 100000))},
        {"a polygon's points", Doc("<polygon points='" + RepeatText("1,2 ", 200000) + "'/>")},
        {"an entity used a few times",
         "<!DOCTYPE svg [<!ENTITY e '<line x2=\"1\"/>'>]>" + Doc(RepeatText("&e;", 10000))},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // Only that parsing succeeds is checked; the counts of paths are not.
        EXPECT_NO_THROW(Parse(text));
    }
}

TEST(SvgParser, NothingOutsideTheDocumentIsRead)
{
    const TTempFolder folder;
    const std::string secret = folder.Path() + "/secret.txt";
    // A file outside any document, whose text must never reach a title or a message.
    std::ofstream(secret) << "SECRET";
    // Defines the entity leak only for a parser that would load this DTD.
    std::ofstream(folder.Path() + "/secret.dtd") << "<!ENTITY leak 'SECRET'>";
    // Three routes to the file: an external general entity, an external DTD loaded as a parameter
    // entity, and an external DTD subset.
    const std::vector<std::string> documents = {
        // An external entity in the content: passed over.
        "<!DOCTYPE svg [<!ENTITY ext SYSTEM 'file://" + secret + "'>]><svg><title>&ext;</title></svg>",
        // An external DTD of parameter entities: not read, so its entity is unknown and skipped.
        "<!DOCTYPE svg [<!ENTITY % dtd SYSTEM 'file://" + folder.Path() +
            "/secret.dtd'> %dtd;]><svg><title>&leak;</title></svg>",
        "<!DOCTYPE svg SYSTEM 'file://" + folder.Path() + "/secret.dtd'><svg><title>&leak;</title></svg>",
    };
    for (const std::string& d : documents) {
        SCOPED_TRACE(d);
        // A document may either parse or be refused; in both outcomes the secret text must not
        // appear.
        try {
            EXPECT_EQ(Parse(d)->Title.find("SECRET"), std::string::npos);
        } catch (const Esvg_exception& e) {
            EXPECT_EQ(std::string(e.what()).find("SECRET"), std::string::npos);
        }
    }
    // An external entity in an attribute is an error of the document.
    ExpectErrorContaining<Esvg_exception>(
        [&] {
            // The XML parser refuses this as a well-formedness error; the check is only that the
            // message holds this text.
            Parse("<!DOCTYPE svg [<!ENTITY ext SYSTEM 'file://" + secret +
                  "'>]><svg><path d='&ext;'/></svg>");
        },
        "reference to external entity in attribute");
}

TEST(SvgParser, FilesThatCannotBeRead)
{
    const TTempFolder folder;
    // One parser and renderer are reused across every call below.
    path_renderer r;
    svg_parser parser(r);
    const std::string missing = folder.Path() + "/missing.svg";
    // The message names the path exactly as it was passed.
    ExpectError<Esvg_exception>([&] { parser.parse(missing); }, "Couldn't open file " + missing);
    // A folder or a device has no size to read up to.
    ExpectError<Esvg_exception>([&] { parser.parse(folder.Path()); }, "Couldn't open file " + folder.Path());
    // The name of a device is quoted like that of a file.
    ExpectError<Esvg_exception>([&] { parser.parse("/dev/zero"); }, "Couldn't open file /dev/zero");
    // A file of exactly one old read block, and one of none.
    const std::string name = folder.Path() + "/block.svg";
    std::string text = Doc("<line x2='1'/>");
    // Pads the document with spaces to exactly 512 bytes.
    text.append(512 - text.size(), ' ');
    std::ofstream(name) << text;
    parser.parse(name);
    // A count of 1 also shows that the three failed opens added no records to r.
    EXPECT_EQ(r.attributes_count(), 1u);
    std::ofstream(name, std::ios::trunc).flush();
    ExpectError<Esvg_exception>([&] { parser.parse(name); },
                                "Line 1: The file is not well-formed XML (no element found).");
}

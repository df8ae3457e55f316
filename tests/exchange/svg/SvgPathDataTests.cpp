// Path data into vertices: every command letter absolute and relative, implicit repeats, numbers
// written against each other, arcs with their flags written together, the current point at the
// start of a path and after a close, the smooth curves' reflection, and the errors. Also the
// vertex storage itself and the attribute stack.
#include "SvgDescribe.h"
#include "SvgException.h"
#include "SvgPathRenderer.h"
#include "SvgPathStorage.h"
#include "SvgPathTokenizer.h"

#include "ExpectError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs one path string through the whole pipeline and returns its vertices as text. A fresh
// renderer per call makes record 0 always this string's path. Each vertex is written as its
// command letter and coordinates, space separated. A curve gives one vertex per point, so "Q2,3
// 4,4" becomes "Q2,3 Q4,4".
std::string Vertices(const std::string& D)
{
    path_renderer r;
    path_tokenizer tok;
    // The order begin_path, parse_path, end_path is required: StackErrors shows that end_path
    // without an open shape throws.
    r.begin_path();
    tok.set_path_str(D);
    r.parse_path(tok);
    r.end_path();
    return DescribePath(r, 0);
}

} // namespace

TEST(SvgPathData, EveryCommandAbsoluteAndRelative)
{
    struct TCase {
        const char* Name;
        const char* D;
        const char* Vertices;
    };
    // Relative numbers add to the current point: "m10,20l30-40" ends the line at 10+30, 20-40 =
    // 40,-20. T reflects the last control point about the current point: (2,3) about (4,4) gives
    // 2*4-2, 2*4-3 = 6,5. An arc is stored as four A vertices: radii, the rotation twice, the two
    // flags, then the end point. Only the end point of a relative arc moves: 10+1, 0+1 = 11,1.
    const std::vector<TCase> cases = {
        {"move and line", "M10,20L30-40", "M10,20 L30,-40"},
        {"relative move and line", "m10,20l30-40", "M10,20 L40,-20"},
        {"horizontal and vertical", "M1 1 H5 V4 h-2 v-1", "M1,1 L5,1 L5,4 L3,4 L3,3"},
        {"quadratic", "M1 1 Q2 3 4 4 q1 1 2 0", "M1,1 Q2,3 Q4,4 Q5,5 Q6,4"},
        {"cubic", "M1 1 C1 2 3 4 5 6 c1 0 2 1 2 2", "M1,1 C1,2 C3,4 C5,6 C6,6 C7,7 C7,8"},
        {"smooth quadratic reflects the control point", "M0 0 Q2 3 4 4 T10 10", "M0,0 Q2,3 Q4,4 Q6,5 Q10,10"},
        {"relative smooth quadratics in a row", "M1 1 q1 2 3 0 t2 0 2 0",
         "M1,1 Q2,3 Q4,1 Q6,-1 Q6,1 Q6,3 Q8,1"},
        {"smooth cubic reflects the second control point", "M0 0 C1 2 3 4 5 6 S9 10 11 12",
         "M0,0 C1,2 C3,4 C5,6 C7,8 C9,10 C11,12"},
        {"relative smooth cubic", "m1 1 c1 0 2 1 2 2 s0 2 -1 2", "M1,1 C2,1 C3,2 C3,3 C3,4 C3,5 C2,5"},
        {"smooth cubic after a line is not reflected", "M0 0 C1 1 2 1 3 0 L4 0 S6 1 7 0",
         "M0,0 C1,1 C2,1 C3,0 L4,0 C4,0 C6,1 C7,0"},
        {"smooth quadratic after a cubic is not reflected", "M0 0 C1 1 2 1 3 0 T5 0",
         "M0,0 C1,1 C2,1 C3,0 Q3,0 Q5,0"},
        {"arc", "M0 0 A 5 5 0 0 1 10 0", "M0,0 A5,5 A0,0 A0,1 A10,0"},
        {"relative arc: only its end moves", "M1 1 a 5 5 30 1 0 10 0", "M1,1 A5,5 A30,30 A1,0 A11,1"},
        {"close", "M0 0 L4 0 L4 4 z", "M0,0 L4,0 L4,4 Z0,0"},
    };
    // SCOPED_TRACE tags each failure with the case name, and EXPECT_EQ lets the loop go on to the
    // other cases.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Vertices(c.D), c.Vertices);
    }
}

TEST(SvgPathData, RepeatsNumbersAndTheCurrentPoint)
{
    struct TCase {
        const char* Name;
        const char* D;
        const char* Vertices;
    };
    // Each arc flag is one digit, so "0 1110 0" reads as rotation 0, flags 1 and 1, then 10 0. Z
    // puts the current point back at the sub-path's start, so after "M 2 2 ... Z", "m 5 5" lands
    // on 7,7. After Z, T has no control point to reflect and takes the current point 1,1 as its
    // control.
    const std::vector<TCase> cases = {
        {"pairs after a move are lines", "M 10 10 20 20 30 10", "M10,10 L20,20 L30,10"},
        {"pairs after a relative move are relative lines", "m 10 10 20 0 0 5", "M10,10 L30,10 L30,15"},
        {"repeated lines", "M0 0 L 1 2 3 4", "M0,0 L1,2 L3,4"},
        {"repeated arcs", "M0 0 A1 1 0 0 1 2 0 1 1 0 0 0 4 0",
         "M0,0 A1,1 A0,0 A0,1 A2,0 A1,1 A0,0 A0,0 A4,0"},
        {"arc flags written together", "M0 0 a5 5 0 1110 0", "M0,0 A5,5 A0,0 A1,1 A10,0"},
        {"arc flags together, repeated", "M0 0a1 1 0 002 0 1 1 0 01-2 0",
         "M0,0 A1,1 A0,0 A0,0 A2,0 A1,1 A0,0 A0,1 A0,0"},
        {"numbers without separators", "M1.5.5L.5-.5", "M1.5,0.5 L0.5,-0.5"},
        {"exponents with signs", "M1e-3-2L1E2,+3", "M0.001,-2 L100,3"},
        {"a number too small for a double is 0", "M1e-999 2", "M0,2"},
        {"every separator", "M 1,2\t3\n4\r5 6", "M1,2 L3,4 L5,6"},
        {"relative numbers after a close start at the sub-path", "M 2 2 L 10 2 L 10 10 Z m 5 5 l 1 0",
         "M2,2 L10,2 L10,10 Z0,0 M7,7 L8,7"},
        {"a line after a close starts at the sub-path", "M 2 2 L 10 2 Z l 1 0", "M2,2 L10,2 Z0,0 L3,2"},
        {"a relative move that begins the path is absolute", "m 10 10 20 0", "M10,10 L30,10"},
        {"a horizontal line before any point draws nothing", "h 5", ""},
        {"a smooth curve before any point draws nothing", "T 5 5 S 1 1 2 2", ""},
        {"a relative line before any move starts at zero", "l 5 5", "L5,5"},
        {"a close after a close or first adds nothing", "z M0 0 Z Z", "M0,0 Z0,0"},
        {"two moves in a row", "M1 1 M2 2 L3 3", "M1,1 M2,2 L3,3"},
        {"a smooth curve after a close takes the start unreflected", "M1 1 Q2 2 3 1 Z T5 5",
         "M1,1 Q2,2 Q3,1 Z0,0 Q1,1 Q5,5"},
        {"empty", "  ", ""},
    };
    // Same table-driven loop as above; the case name shows which string failed.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Vertices(c.D), c.Vertices);
    }
}

// Each message must come out of the Esvg_exception thrown inside Vertices. A flag of 2, a letter
// where a number belongs, and trailing numbers after Z are all refused. An overflowing number is
// an error, whereas an underflowing one reads as 0.
TEST(SvgPathData, ErrorsSayWhatIsWrongInPlainWords)
{
    struct TCase {
        const char* D;
        const char* Message;
    };
    const std::vector<TCase> cases = {
        {"M 0 0 # 1", "A path's data holds a character that does not belong there: #."},
        {"M 10", "A path's data ends before its command M has all its numbers."},
        {"M", "A path's data ends before its command M has all its numbers."},
        {"M 10 L 5 5", "The path command M has missing or wrong numbers."},
        {"M0 0 F 1 1", "A path's data holds an unknown command: F."},
        {"M0 0 A 1 1 0 2 0 5 5", "The path command A has missing or wrong numbers."},
        {"M0 0 A 1 1 0 0", "A path's data ends before its command A has all its numbers."},
        {"M0 0 Z 5", "The path command Z takes no numbers."},
        {"10 20", "A path's data must begin with a command letter, such as M."},
        {"M . 5", "A path's data holds a character that does not belong there: .."},
        {"M0 0 L1e 2", "A path's data holds a character that does not belong there: e."},
        {"M 1e999 0", "A number is too large: 1e999."},
        {"M -2.5e+400,0", "A number is too large: -2.5e+400."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.D);
        ExpectError<Esvg_exception>([&] { Vertices(c.D); }, c.Message);
    }
}

// get_double reads a leading number and stops at the first character that cannot continue it, so
// units and trailing letters are ignored. For example, "-.5e1x" gives -0.5 * 10 = -5. Text with no
// number, or an exponent too small for a double, gives 0.
TEST(SvgPathData, AttributeNumbersEndAtTheirUnit)
{
    struct TCase {
        const char* Text;
        double Value;
    };
    const std::vector<TCase> cases = {
        {"10px", 10}, {" 10mm", 10}, {"-.5e1x", -5}, {"+3", 3},
        {"2em", 2},   {"auto", 0},   {"", 0},        {"1e-400", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(get_double(c.Text), c.Value);
    }
}

TEST(SvgPathStorage, BlocksKeepEveryVertexAndPathsAreSeparated)
{
    path_storage s;
    // On empty storage, start_new_path adds no stop and the first path starts at index 0.
    EXPECT_EQ(s.start_new_path(), 0u);
    EXPECT_EQ(s.total_vertices(), 0u);
    // Several blocks.
    constexpr unsigned N = 600000;
    // The command alternates with parity, so every read below can predict both the coordinates and
    // the command of its index.
    for (unsigned i = 0; i < N; ++i)
        s.add_vertex(i, -double(i), i % 2 ? path_cmd_line_to : path_cmd_move_to);
    double x = 0, y = 0;
    // The indices lie on either side of 65536 and far beyond it, so the reads cross from one block
    // to another.
    for (const unsigned i : {777u, 65535u, 65536u, 555555u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.vertex(i, &x, &y), unsigned(i % 2 ? path_cmd_line_to : path_cmd_move_to));
        EXPECT_EQ(x, i);
        EXPECT_EQ(y, -double(i));
    }
    // A new path after vertices: a stop first, then its index.
    EXPECT_EQ(s.start_new_path(), N + 1);
    EXPECT_EQ(s.command(N), unsigned(path_cmd_stop));
    // An empty path adds no second stop.
    EXPECT_EQ(s.start_new_path(), N + 1);
    // Reading past the last vertex is answered with a stop and x set to 0, not with an error.
    EXPECT_EQ(s.vertex(N + 5000, &x, &y), unsigned(path_cmd_stop));
    EXPECT_EQ(x, 0);
    // remove_all brings the count back to zero.
    s.remove_all();
    EXPECT_EQ(s.total_vertices(), 0u);
}

// The import gives back the vertices it has converted: what lies before the index reads as stops
// (at most a block's worth of them may stay), what lies from it on keeps its values, and the
// storage takes more vertices after it.
TEST(SvgPathStorage, ReleasedVerticesReadAsStopsAndTheRestStays)
{
    path_storage s;
    constexpr unsigned N = 700000, From = 600000;
    for (unsigned i = 0; i < N; ++i)
        s.add_vertex(i, i, path_cmd_line_to);
    // release_before leaves total_vertices unchanged; only the content before From changes.
    s.release_before(From);
    EXPECT_EQ(s.total_vertices(), N);
    double x = 1, y = 1;
    // x was 1 before the call, so reading 0 shows that a released vertex has its coordinates
    // cleared as well as its command.
    EXPECT_EQ(s.vertex(0, &x, &y), unsigned(path_cmd_stop));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(s.command(From - 300000), unsigned(path_cmd_stop));
    unsigned kept = 0;
    for (unsigned i = From; i < N; ++i)
        kept += s.vertex(i, &x, &y) == path_cmd_line_to && x == i ? 1 : 0;
    EXPECT_EQ(kept, N - From);
    // Everything given back, the storage goes on from the same count.
    s.release_before(N);
    s.add_vertex(5, 6, path_cmd_move_to);
    EXPECT_EQ(s.total_vertices(), N + 1);
    EXPECT_EQ(s.vertex(N, &x, &y), unsigned(path_cmd_move_to));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST(SvgPathRenderer, RecordsTakeTheAttributesSetBeforeTheirEnd)
{
    path_renderer r;
    // push_attr opens the group whose current attributes the fill and stroke setters change.
    r.push_attr();
    r.fill(agg::rgba8(255, 0, 0, 255));
    r.begin_path();
    r.move_to(5, 5);
    r.line_to(6, 6);
    // Set after the geometry, it still reaches this path's record.
    r.stroke_width(3);
    r.fill_opacity(0.5);
    r.end_path();
    r.begin_path();
    path_tokenizer tok;
    tok.set_path_str("m 10 10");
    r.parse_path(tok);
    r.end_path();
    r.pop_attr();
    ASSERT_EQ(r.attributes_count(), 2u);
    EXPECT_EQ(r.attributes(0).fill_color.r, 255);
    // fill_opacity 0.5 turns the fill's alpha of 255 into 128.
    EXPECT_EQ(r.attributes(0).fill_color.a, 128);
    EXPECT_EQ(r.attributes(0).stroke_width, 3);
    // stroke_flag is on even though only the width was set.
    EXPECT_TRUE(r.attributes(0).stroke_flag);
    // The second path's record has the group's attributes only; its relative move is absolute.
    EXPECT_EQ(r.attributes(1).fill_color.a, 255);
    EXPECT_FALSE(r.attributes(1).stroke_flag);
    // The first path holds move at 0, line at 1 and its closing stop at 2, so the second path
    // starts at 3.
    EXPECT_EQ(r.attributes(1).index, 3u);
    EXPECT_EQ(DescribePath(r, 1), "M10,10");
    // pop_attr after both paths brings the depth back to 0.
    EXPECT_EQ(r.attr_depth(), 0u);
}

TEST(SvgPathRenderer, StackErrors)
{
    // A fresh renderer has neither a group nor an open shape, so each of the three calls below
    // throws.
    path_renderer r;
    ExpectError<svg_exception>([&] { r.pop_attr(); }, "The SVG reader closed a group it had not opened.");
    ExpectError<svg_exception>([&] { r.cur_attr(); },
                               "The SVG reader looked for a group's settings outside any group.");
    ExpectError<svg_exception>([&] { r.end_path(); }, "The SVG reader ended a shape it had not begun.");
    // MaxDepth pushes succeed; only the one after them throws.
    for (unsigned i = 0; i < path_renderer::MaxDepth; ++i)
        r.push_attr();
    ExpectError<Esvg_exception>([&] { r.push_attr(); }, "Groups are nested more than 1000 deep.");
}

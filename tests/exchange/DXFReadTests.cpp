// The DXF group reader: value typing, sections, records, line ends, damaged and truncated files,
// and the files other programs write.
#include "QVDXF.h"

#include "CADExceptions.h"
#include "ExpectError.h"
#include "FakeServices.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using TKind = TDXFValue::TKind;

// Joins the data folder from the RASTREL_TEST_DATA macro, its dxf subfolder and Name, which is
// taken as given.
std::string Data(const std::string& Name) { return std::string(RASTREL_TEST_DATA) + "/dxf/" + Name; }

// The pairs Text delivers, from its first on, as "code=value" with values of their kind; read
// from memory, or from a file of it.
std::vector<std::string> Pairs(const std::string& Text, bool FromFile = false)
{
    // NextSection at creation consumes everything of a file without SECTION: read it raw instead.
    const std::string whole = "  0\nSECTION\n  2\nENTITIES\n" + Text;
    // A pointer, so one variable holds either the reader built on a file or the one FromText
    // returns.
    std::unique_ptr<TDXFRead> r;
    // The folder is in scope through the whole read loop, so the file written into it is there
    // while the reader uses it.
    TTempFolder folder;
    if (FromFile) {
        const std::string name = folder.Path() + "/pairs.dxf";
        // Binary mode writes the text byte for byte, so the CR and CR LF cases reach the reader
        // unchanged. The temporary stream is closed at the end of this statement, before the
        // reader opens the file.
        std::ofstream(name, std::ios::binary) << whole;
        r = std::make_unique<TDXFRead>(name);
    } else {
        r = TDXFRead::FromText(whole);
    }
    std::vector<std::string> out;
    // The loop takes the pair that is already current after creation before it advances. It ends
    // when ReadGroup returns false or the reader leaves the ENTITIES section.
    while (r->Section == TDXFSection::Entities) {
        std::string v;
        // std::to_string prints a double with six decimals: 12.5 becomes "r12.500000", and
        // infinity becomes "rinf".
        switch (r->Value.Kind) {
        case TKind::Empty: v = "<empty>"; break;
        case TKind::Text: v = "'" + r->Value.Text + "'"; break;
        case TKind::Real: v = "r" + std::to_string(r->Value.Real); break;
        case TKind::Integer: v = "i" + std::to_string(r->Value.Integer); break;
        }
        out.push_back(std::to_string(r->Code) + "=" + v);
        if (!r->ReadGroup())
            break;
    }
    // Every caller expects this state after the last pair: the reader at its end, on code 0, with
    // no value.
    EXPECT_TRUE(r->AtEnd());
    EXPECT_EQ(r->Code, 0);
    EXPECT_FALSE(r->Value.IsPresent());
    return out;
}

} // namespace

// Each case is a single pair, and Expected is the form Pairs prints it in. Codes 10, 20, 30, 40,
// 50 and 1040 read as reals, 62, 70, 71 and 1071 as integers, and 1, 8, 90, 100, 999 and 10000 as
// text. A value that fails its code's kind comes out as integer 0, as in "both separators", "empty
// real" and "letters under an integer code".
TEST(DXFRead, ValuesAreTypedByTheRangeOfTheirCode)
{
    struct TCase {
        const char* Name;
        const char* Pair;
        std::string Expected;
    };
    // Worked case: " 10" then "   12,5" gives code 10, a real, where the blanks are dropped and
    // the comma acts as the decimal point, so 12.5 prints as "r12.500000". "1e400" overflows to
    // inf, but a letter after it makes the whole value fail.
    const std::vector<TCase> cases = {
        {"comma separator with blanks", " 10\n   12,5\n", "10=r12.500000"},
        {"exponent", "10\n1.5E3\n", "10=r1500.000000"},
        {"explicit plus", "40\n+2.5\n", "40=r2.500000"},
        {"bare fraction", "50\n-.5\n", "50=r-0.500000"},
        {"both separators", "10\n1,234.5\n", "10=i0"},
        {"empty real", "20\n\n", "20=i0"},
        {"infinity", "30\ninf\n", "30=rinf"},
        {"negative infinity in capitals", "30\n-INFINITY\n", "30=r-inf"},
        {"not a number", "10\nnan\n", "10=rnan"},
        {"beyond the range of a double", "40\n1e400\n", "40=rinf"},
        {"too small for a double", "40\n-1E-400\n", "40=r0.000000"},
        {"letters after a number", "40\n1e400x\n", "40=i0"},
        {"letters under an integer code", "70\nabc\n", "70=i0"},
        {"integer between blanks", "62\n   7  \n", "62=i7"},
        {"decimals under an integer code", "70\n12.0\n", "70=i0"},
        {"integer out of range", "71\n4294967296\n", "71=i0"},
        {"extended data integer", "1071\n5\n", "1071=i5"},
        {"extended data real", "1040\n0,25\n", "1040=r0.250000"},
        {"subclass marker keeps its blanks", "100\nAcDbLine  \n", "100='AcDbLine  '"},
        {"group 90 is text as read", " 90\n        3\n", "90='        3'"},
        {"layer name trimmed", "  8\n 0 \n", "8='0'"},
        {"comment trimmed", "999\n  note \n", "999='note'"},
        {"code line with a trailing comment", " 10 x\n1\n", "10=r1.000000"},
        {"blank lines before a code", "\n  \n 40\n2\n", "40=r2.000000"},
        {"code with leading zeros", "0010\n1.5\n", "10=r1.500000"},
        {"code of five digits", "10000\n abc\n", "10000=' abc'"},
        {"code line ending in two CRs", " 40\r\r\n2\r\n", "40=r2.000000"},
        {"code line of a tab", "\t40\n2\n", "40=r2.000000"},
        {"Windows-1252 text", "1\n\xE9t\xE9 \x80\n", "1='\xC3\xA9t\xC3\xA9 \xE2\x82\xAC'"},
    };
    // Exactly one pair must come out of each case, so neither a code line with trailing text nor
    // blank lines before a code may produce extra pairs.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto pairs = Pairs(c.Pair);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0], c.Expected);
    }
}

// Plain decimals, the form nearly every value has, take a shorter way than other forms; each
// must read to the very double (and integer) the full reading gives.
TEST(DXFRead, PlainNumbersReadAsTheFullReadingReadsThem)
{
    // memcmp compares the two doubles bit for bit, so a -0 against a +0 counts as a mismatch,
    // where == would call them equal. An ASSERT inside the lambda returns only from the lambda, so
    // the loop goes on with the next text.
    const auto same = [](const std::string& text) {
        double expected = 0, got = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
        ASSERT_TRUE(ParseDXFReal(text, got)) << text;
        EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << text << ": " << got << " for " << expected;
    };
    // The fixed inputs sit at rounding edges. 9007199254740992 is 2^53; the value one above it,
    // and 4503599627370497.5, lie exactly halfway between two doubles. Others have 19 or 20
    // digits, a long run of leading zeros, or a tiny fraction.
    for (const char* text :
         {"0", "-0", "-0.0", "5.", "0.1", "0.3", "-1498.500999", "9007199254740992", "9007199254740993",
          "9007199254740993.5", "0.0000000000000000000001", "0.00000000000000000000001",
          "1234567890123456789", "12345678901234567890", "00000000000000000000012.5", "4503599627370497.5",
          "179769313486231570000000000"})
        same(text);
    // A fixed seed, so every run draws the same 20000 values and a failure can be repeated.
    std::mt19937_64 random(17);
    char buffer[64];
    for (int i = 0; i < 20000; ++i) {
        // random() % 30 minus 12 gives exponents from -12 to 17, so magnitude runs from 1e-12 to
        // 1e17.
        const double magnitude = std::pow(10.0, static_cast<int>(random() % 30) - 12);
        // The draw is scaled into [-1, 1] in millionths and then by magnitude. For example, a draw
        // of 1500000 with magnitude 1 gives 0.5.
        const double v = (static_cast<double>(random() % 2000001) - 1000000) / 1000000 * magnitude;
        // From 0 to 17 fixed decimals; with none, "%.*f" prints no point at all.
        std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(random() % 18), v);
        same(buffer);
        // %.17g gives enough digits for every double to read back exactly. For very large or very
        // small values it switches to an exponent, and those are skipped because they are not the
        // plain form.
        std::snprintf(buffer, sizeof buffer, "%.17g", v);
        if (!std::strpbrk(buffer, "e"))
            same(buffer);
    }
    // The integers cover both ends of the int32 range and the step from 9 to 10 digits. from_chars
    // is not checked because each text fits.
    for (const char* text :
         {"0", "-0", "7", "-999999999", "999999999", "1000000000", "-2147483648", "2147483647"}) {
        int32_t expected = 0, got = 0;
        std::from_chars(text, text + std::strlen(text), expected);
        EXPECT_TRUE(ParseDXFInteger(text, got)) << text;
        EXPECT_EQ(got, expected) << text;
    }
}

TEST(DXFRead, LineEndsBlanksAndTheEndOfTheFile)
{
    // The last pair must arrive complete, never with an earlier pair's value.
    struct TCase {
        const char* Name;
        std::string Text;
        std::vector<std::string> Expected;
    };
    // The expected pairs come from line, and from closed, which adds ENDSEC. EOF is never
    // delivered as a pair: in "EOF ends the file", the pair that follows it is never read.
    const std::vector<std::string> line = {"0='LINE'", "11=r3.000000", "21=r4.500000"};
    std::vector<std::string> closed = line;
    closed.push_back("0='ENDSEC'");
    const std::vector<TCase> cases = {
        {"LF", "  0\nLINE\n 11\n3.0\n 21\n4.5\n  0\nENDSEC\n  0\nEOF\n", closed},
        {"CR LF", "  0\r\nLINE\r\n 11\r\n3.0\r\n 21\r\n4.5\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n", closed},
        {"blanks around codes and values", "  0  \n LINE \n\t11 \n  3.0 \n 21\t\n 4.5\r\n  0\nENDSEC\n0\nEOF", closed},
        {"no EOF", "  0\nLINE\n 11\n3.0\n 21\n4.5\n", line},
        {"no line end after the last value", "  0\nLINE\n 11\n3.0\n 21\n4.5", line},
        {"cut after a code line", "  0\nLINE\n 11\n3.0\n 21\n4.5\n  0\n", line},
        {"cut inside a code line", "  0\nLINE\n 11\n3.0\n 21\n4.5\n  ", line},
        {"blank lines at the end", "  0\nLINE\n 11\n3.0\n 21\n4.5\n\n\n", line},
        {"EOF ends the file", "  0\nLINE\n 11\n3.0\n  0\nEOF\n 21\n4.5\n", {"0='LINE'", "11=r3.000000"}},
    };
    // Each case is read twice, once from memory and once from a file, and both must give the same
    // pairs.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Pairs(c.Text), c.Expected);
        // Read from a file, the last line without a line end was lost.
        EXPECT_EQ(Pairs(c.Text, true), c.Expected);
    }
}

// The texts are cut at each stage, down to empty text and text of blank lines only. The nested
// loop is the walk a caller does, and this test would hang if any read never reached the end.
TEST(DXFRead, EveryLoopEndsOnATruncatedFile)
{
    for (const std::string text : {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n", "  0\nSECTION\n  2\n",
                                   "  0\nSECTION\n", "  0\n", "", "\n\n"}) {
        SCOPED_TRACE(text);
        auto r = TDXFRead::FromText(text);
        // Creation does not fail, even on empty text.
        EXPECT_FALSE(r->Failed);
        TDXFRecord rec;
        // The outer loop ends once NextSection reports None, and the inner loop drains the current
        // section.
        while (r->Section != TDXFSection::None) {
            while (!r->AtEnd())
                r->ReadRecord(0, rec);
            r->NextSection();
        }
        // Past the end, ReadRecord returns 0 whatever the record code, and ReadGroup returns
        // false.
        EXPECT_EQ(r->ReadRecord(0, rec), 0);
        EXPECT_EQ(r->ReadRecord(9, rec), 0);
        EXPECT_FALSE(r->ReadGroup());
        EXPECT_EQ(r->Code, 0);
        EXPECT_FALSE(rec.Group(10).IsPresent());  // the code line without a value is not stored
    }
}

TEST(DXFRead, RecordsFillSlotsByCode)
{
    auto r = TDXFRead::FromText("  0\nSECTION\n  2\nENTITIES\n"
                                "  0\nLINE\n  8\nA\n330\n1F\n1071\n9\n1300\nx\n1256\nlast\n"
                                "  0\nPOINT\n 10\n1\n  0\nENDSEC\n  0\nEOF\n");
    ASSERT_EQ(r->Section, TDXFSection::Entities);
    TDXFRecord rec;
    // Fills rec from LINE through the group before the next code 0, returns 0 (the code the record
    // started with), and leaves the reader standing on POINT.
    EXPECT_EQ(r->ReadRecord(0, rec), 0);
    EXPECT_TRUE(rec.Group(0).IsText("LINE"));
    EXPECT_TRUE(rec.Group(8).IsText("A"));
    EXPECT_EQ(rec.Slots[327].Integer, 9);  // code 1071
    // The value of code 1256 lands in slot 512.
    EXPECT_TRUE(rec.Slots[512].IsText("last"));
    // Codes 330 and 1300 have no slot, so their values are dropped; SlotOf returns -1 for 330 and
    // for a negative code.
    EXPECT_FALSE(rec.Group(330).IsPresent());
    EXPECT_FALSE(rec.Group(1300).IsPresent());
    EXPECT_EQ(TDXFRecord::SlotOf(330), -1);
    EXPECT_EQ(TDXFRecord::SlotOf(-1), -1);
    EXPECT_TRUE(r->Value.IsText("POINT"));

    // Without Clear a reused array keeps the groups the next record does not give.
    r->ReadRecord(0, rec);
    EXPECT_TRUE(rec.Group(0).IsText("POINT"));
    EXPECT_TRUE(rec.Group(8).IsText("A"));
    rec.Clear();
    EXPECT_FALSE(rec.Group(8).IsPresent());
    EXPECT_TRUE(r->Value.IsText("ENDSEC"));
    // Read at ENDSEC, the record holds only that pair and the call returns 0.
    EXPECT_EQ(r->ReadRecord(0, rec), 0);
    EXPECT_TRUE(rec.Group(0).IsText("ENDSEC"));
}

TEST(DXFRead, HeaderVariablesAreRecordsOfCodeNine)
{
    auto r = TDXFRead::FromText("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n"
                                "  9\n$EXTMIN\n 10\n-1\n 20\n-2\n  0\nENDSEC\n  0\nEOF\n");
    ASSERT_EQ(r->Section, TDXFSection::Header);
    TDXFRecord rec;
    // Returns 9 because the record began with code 9; the $ACADVER record runs up to the next code
    // 9.
    EXPECT_EQ(r->ReadRecord(9, rec), 9);
    EXPECT_TRUE(rec.Group(9).IsText("$ACADVER"));
    EXPECT_TRUE(rec.Group(1).IsText("AC1009"));
    // The reader already stands on the code of the next variable.
    EXPECT_EQ(r->Code, 9);
    EXPECT_EQ(r->ReadRecord(9, rec), 9);
    EXPECT_TRUE(rec.Group(9).IsText("$EXTMIN"));
    // "-2" under code 20 reads as a real.
    EXPECT_EQ(rec.Group(20).Real, -2);
    EXPECT_TRUE(r->Value.IsText("ENDSEC"));
    EXPECT_EQ(r->ReadRecord(9, rec), 0);
    EXPECT_TRUE(r->Value.IsText("ENDSEC"));
}

// CLASSES and TABLES are reported. OBJECTS makes NextSection give None before the ENTITIES section
// after it is reached, while AtEnd stays false; Rewind returns to the first section.
TEST(DXFRead, SectionsOfOtherNamesEndTheWalk)
{
    auto r = TDXFRead::FromText("  0\nSECTION\n  2\nCLASSES\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nENDSEC\n"
                                "  0\nSECTION\n  2\nOBJECTS\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n");
    EXPECT_EQ(r->Section, TDXFSection::Classes);
    // After creation the reader stands on the first group inside the section, here ENDSEC, since
    // CLASSES is empty.
    EXPECT_TRUE(r->Value.IsText("ENDSEC"));
    r->NextSection();
    EXPECT_EQ(r->Section, TDXFSection::Tables);
    r->NextSection();
    EXPECT_EQ(r->Section, TDXFSection::None);
    EXPECT_FALSE(r->AtEnd());
    r->Rewind();
    EXPECT_EQ(r->Section, TDXFSection::Classes);
}

TEST(DXFRead, FixturesOfEachVersion)
{
    struct TCase {
        const char* File;
        const char* Version;
        std::vector<TDXFSection> Sections;
        std::vector<std::string> Entities;
        const char* Layer;  // UTF-8
        const char* Text;   // UTF-8
        TDXFCodePage CodePage;
    };
    using S = TDXFSection;
    // The section order expected from every fixture after R12.
    const std::vector<S> modern = {S::Header, S::Classes, S::Tables, S::Blocks, S::Entities};
    const std::vector<std::string> modernEntities = {"LINE", "LWPOLYLINE", "TEXT"};
    const std::vector<TCase> cases = {
        {"r12_other.dxf", "AC1009", {S::Header, S::Tables, S::Blocks, S::Entities},
         {"LINE", "ARC", "POLYLINE", "VERTEX", "VERTEX", "SEQEND", "INSERT", "TEXT"}, "Cont\xC3\xA9" "e",
         "\xC3\x98 12 \xE2\x82\xAC", TDXFCodePage::Windows1252},
        {"ac1015.dxf", "AC1015", modern, modernEntities, "Wei\xC3\x9F", "Caf\xC3\xA9 \xE2\x82\xAC", TDXFCodePage::Windows1252},
        {"ac1018.dxf", "AC1018", modern, modernEntities, "Wei\xC3\x9F", "Caf\xC3\xA9 \xE2\x82\xAC", TDXFCodePage::Windows1252},
        {"ac1021.dxf", "AC1021", modern, modernEntities, "Wei\xC3\x9F", "Caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9", TDXFCodePage::Utf8},
        {"ac1027.dxf", "AC1027", modern, modernEntities, "Wei\xC3\x9F", "Caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9", TDXFCodePage::Utf8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TDXFRead r(Data(c.File));
        ASSERT_FALSE(r.Failed) << r.ErrorMessage;
        std::vector<S> sections;
        std::vector<std::string> entities;
        std::string version, layer, text;
        TDXFRecord rec;
        // The version comes from group 1 of $ACADVER and the entity names from ENTITIES;
        // NextSection alone passes over every other section.
        while (r.Section != S::None) {
            sections.push_back(r.Section);
            if (r.Section == S::Header) {
                while (r.ReadRecord(9, rec) == 9)
                    if (rec.Group(9).IsText("$ACADVER"))
                        version = rec.Group(1).Text;
            } else if (r.Section == S::Entities) {
                for (;;) {
                    // Cleared before each read; otherwise a record keeps groups the previous one
                    // gave, and an entity without group 8 would carry an earlier layer.
                    rec.Clear();
                    r.ReadRecord(0, rec);
                    // Stops at ENDSEC or the end, so neither is counted as an entity.
                    if (rec.Group(0).IsText("ENDSEC") || r.AtEnd())
                        break;
                    entities.push_back(rec.Group(0).Text);
                    if (rec.Group(0).IsText("LINE"))
                        layer = rec.Group(8).Text;
                    if (rec.Group(0).IsText("TEXT"))
                        text = rec.Group(1).Text;
                }
            }
            r.NextSection();
        }
        EXPECT_EQ(version, c.Version);
        EXPECT_EQ(sections, c.Sections);
        EXPECT_EQ(entities, c.Entities);
        EXPECT_EQ(layer, c.Layer);
        EXPECT_EQ(text, c.Text);
        // The code page the reader settled on for the file.
        EXPECT_EQ(r.CodePage, c.CodePage);
    }
}

TEST(DXFRead, LwPolylineGroupsComeInFileOrder)
{
    // Readers of LWPOLYLINE walk the groups one by one; 91 and 42 sit between the coordinates.
    TDXFRead r(Data("ac1015.dxf"));
    while (r.Section != TDXFSection::Entities && r.Section != TDXFSection::None)
        r.NextSection();
    TDXFRecord rec;
    // Consumes the LINE record and leaves the reader on the LWPOLYLINE pair.
    r.ReadRecord(0, rec);
    ASSERT_TRUE(r.Value.IsText("LWPOLYLINE"));
    std::vector<int> codes;
    // One group per call; returns false at the next code 0, here TEXT.
    while (r.ReadGroupInRecord())
        codes.push_back(r.Code);
    // The repeated 10 and 20 arrive separately and in file order, with 42 and 91 between them,
    // where slots would keep only the last of each.
    EXPECT_EQ(codes, (std::vector<int>{5, 330, 100, 8, 100, 90, 70, 43, 10, 20, 42, 10, 20, 91, 10, 20}));
    EXPECT_TRUE(r.Value.IsText("TEXT"));
}

TEST(DXFRead, CodePageFollowsTheHeader)
{
    struct TCase {
        const char* Name;
        std::string Header;
        std::string Bytes;
        std::string Expected;
    };
    const std::string utf8 = "Wei\xC3\x9F";
    // Without a header, or with AC1009, non-UTF-8 bytes are converted to UTF-8. AC1021 text stays
    // UTF-8 even when the header says ANSI_1252. Bytes that are not UTF-8 in such a file go
    // through the code page the header names, if any.
    const std::vector<TCase> cases = {
        {"no header", "", "Wei\xDF", utf8},
        {"R12", "  9\n$ACADVER\n  1\nAC1009\n", "Wei\xDF", utf8},
        {"2000 saying UTF-8", "  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nUTF-8\n", utf8, utf8},
        {"2007 saying ANSI_1252", "  9\n$ACADVER\n  1\nAC1021\n  9\n$DWGCODEPAGE\n  3\nANSI_1252\n", utf8, utf8},
        {"2018", "  9\n$ACADVER\n  1\nAC1032\n", utf8, utf8},
        {"bytes that are not UTF-8 in a UTF-8 file", "  9\n$ACADVER\n  1\nAC1021\n", "Wei\xDF", utf8},
        {"bytes that are not UTF-8 in a UTF-8 file naming ANSI_1251",
         "  9\n$ACADVER\n  1\nAC1021\n  9\n$DWGCODEPAGE\n  3\nANSI_1251\n", "\xCF", "\xD0\x9F"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A header, then an ENTITIES section with one LINE whose layer is the bytes under test.
        auto r = TDXFRead::FromText("  0\nSECTION\n  2\nHEADER\n" + c.Header + "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n"
                                    "  0\nLINE\n  8\n" + c.Bytes + "\n  0\nENDSEC\n");
        // The test never reads the header's records itself; NextSection alone passes over it.
        r->NextSection();
        ASSERT_EQ(r->Section, TDXFSection::Entities);
        TDXFRecord rec;
        r->ReadRecord(0, rec);
        EXPECT_EQ(rec.Group(8).Text, c.Expected);
    }
}

TEST(DXFRead, FilesThatCannotBeRead)
{
    // With the fake window installed, any message box the reader showed would land in
    // window.Boxes.
    TFakeMainWindow window;
    TInstalledServices installed(&window);
    TTempFolder folder;
    {
        // A missing file leaves the reader failed, in no section, with ReadGroup false; Rewind
        // does not clear Failed.
        TDXFRead r(folder.Path() + "/missing.dxf");
        EXPECT_TRUE(r.Failed);
        EXPECT_EQ(r.ErrorMessage, " error raised, with message: \"" + folder.Path() +
                                      "/missing.dxf\": No such file or directory");
        EXPECT_EQ(r.Section, TDXFSection::None);
        EXPECT_FALSE(r.ReadGroup());
        r.Rewind();
        EXPECT_TRUE(r.Failed);
    }
    // The reader keeps its message for the caller to tell, and shows nothing itself.
    EXPECT_TRUE(window.Boxes.empty());

    const std::string bad = folder.Path() + "/bad.dxf";
    // A text file whose first line is not a number.
    std::ofstream(bad) << "SECTION\n  0\n";
    TDXFRead r(bad);
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(r.ErrorMessage,
              "\"" + bad + "\" is not a DXF file: its first line, \"SECTION\", is not a group code.");

    // A bad code line met while looking for the first section fails the reader too.
    auto noSection = TDXFRead::FromText("  0\nLINE\nx\n1\n");
    EXPECT_TRUE(noSection->Failed);
    EXPECT_EQ(noSection->ErrorMessage, " error raised, with message: Invalid numeric format in line 3 of the DXF file.");

    // Later the caller's handler gets the error.
    auto later = TDXFRead::FromText("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n1O\n1\n");
    EXPECT_FALSE(later->Failed);
    ExpectError<ECADFileNotValid>([&] { later->ReadGroup(); }, "Invalid numeric format in line 7 of the DXF file.");
}

// Files that are not DXF at all were told "Invalid numeric format in line 1": the message says
// what the file is instead.
TEST(DXFRead, FilesThatAreNotDxfAreToldForWhatTheyAre)
{
    // Widens each character to two bytes, with the zero first for big-endian, and optionally puts
    // a byte order mark in front.
    const auto utf16 = [](const std::string& Text, bool BigEndian, bool Mark) {
        std::string s = Mark ? (BigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char c : Text)
            s += BigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return s;
    };
    // A DXF with CR LF line ends: widened, it must be reported as UTF-16, and read as it is, it
    // must succeed.
    const std::string dxf = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    std::string junk;
    // Seed 5, then 3000 random bytes.
    std::mt19937 random(5);
    for (int i = 0; i < 3000; ++i)
        junk += static_cast<char>(random() & 0xFF);
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::string What;
    };
    // Each What is the clause that follows "is not a DXF file:". Text of a first line is converted
    // to UTF-8 and cut with "..." when long.
    const std::vector<TCase> cases = {
        {"UTF-16 with its mark", utf16(dxf, false, true),
         "it holds UTF-16 text, and DXF files are text of one byte a character"},
        {"UTF-16 without a mark", utf16(dxf, false, false),
         "it holds UTF-16 text, and DXF files are text of one byte a character"},
        {"UTF-16 big-endian", utf16(dxf, true, false),
         "it holds UTF-16 text, and DXF files are text of one byte a character"},
        {"UTF-32",
         std::string("\xFF\xFE\0\0"
                     "0\0\0\0",
                     8),
         "it holds UTF-32 text, and DXF files are text of one byte a character"},
        {"binary junk", junk, "it holds binary data"},
        {"NUL bytes", std::string(3 << 20, '\0'), "it holds binary data"},
        {"blank lines, then NUL bytes", std::string(200, '\n') + std::string(10000, '\0'),
         "it holds binary data"},
        {"a group code, then NUL bytes", "  0\n" + std::string(10000, '\0'), "it holds binary data"},
        {"a PNG picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "it is a PNG picture"},
        {"a DWG drawing", std::string("AC1015\0\0\0\0\0\x0F", 12),
         "it is a DWG drawing: save it as a DXF file in the program that made it"},
        {"a drawing file", std::string("QV-3.6\x01\0\0\x01\x02", 11),
         "it is a drawing file of this program (*.pnc)"},
        {"plain text", "Dear reader,\nthis is a letter.\n",
         "its first line, \"Dear reader,\", is not a group code"},
        {"Windows-1252 text, cut", "Caf\xE9 du march\xE9 aux fleurs et aux l\xE9gumes frais\n",
         "its first line, \"Caf\xC3\xA9 du march\xC3\xA9 aux fleurs et aux l\xC3\xA9gumes...\", is not a "
         "group code"},
    };
    TFakeMainWindow window;
    TInstalledServices installed(&window);
    TTempFolder folder;
    // Every case overwrites the same file, and Boxes is cleared so each case is checked on its
    // own.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        window.Boxes.clear();
        const std::string name = folder.Path() + "/file.dxf";
        std::ofstream(name, std::ios::binary) << c.Bytes;
        TDXFRead r(name);
        EXPECT_TRUE(r.Failed);
        const std::string expected = "\"" + name + "\" is not a DXF file: " + c.What + ".";
        EXPECT_EQ(r.ErrorMessage, expected);
        EXPECT_TRUE(window.Boxes.empty());
    }
    // The same text in one byte a character is read.
    EXPECT_FALSE(TDXFRead::FromText(dxf)->Failed);
}

TEST(DXFRead, LongFilesAndLongLinesReadAcrossBufferRefills)
{
    TTempFolder folder;
    const std::string name = folder.Path() + "/long.dxf";
    {
        std::ofstream f(name, std::ios::binary);
        // The file opens with a UTF-8 byte order mark, which must not keep the reader from finding
        // ENTITIES. Its TEXT value is 3,000,000 bytes long.
        f << "\xEF\xBB\xBF  0\r\nSECTION\r\n  2\r\nENTITIES\r\n";
        f << "  0\r\nTEXT\r\n  1\r\n" << std::string(3'000'000, 'x') << "\r\n";
        for (int i = 0; i < 60'000; ++i)
            f << "  0\r\nLINE\r\n 10\r\n" << i << ".5\r\n 20\r\n-" << i << "\r\n";
        f << "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
    }
    TDXFRead r(name);
    ASSERT_EQ(r.Section, TDXFSection::Entities);
    TDXFRecord rec;
    r.ReadRecord(0, rec);
    EXPECT_EQ(rec.Group(1).Text.size(), 3'000'000u);
    int lines = 0;
    bool inOrder = true;
    // The first ReadRecord consumed the TEXT record, so the loop runs while the current pair is
    // LINE.
    while (r.Value.IsText("LINE")) {
        r.ReadRecord(0, rec);
        inOrder = inOrder && rec.Group(10).Real == lines + 0.5 && rec.Group(20).Real == -lines;
        ++lines;
    }
    EXPECT_EQ(lines, 60'000);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(r.Value.IsText("ENDSEC"));

    // Back to the start from the middle of the file, while its next piece is being read.
    TDXFRead again(name);
    // Two reads take the reader past TEXT and the first LINE, into the middle of the file.
    again.ReadRecord(0, rec);
    again.ReadRecord(0, rec);
    again.Rewind();
    ASSERT_EQ(again.Section, TDXFSection::Entities);
    rec.Clear();
    // After Rewind, the long TEXT value must read whole again from its start.
    again.ReadRecord(0, rec);
    EXPECT_EQ(rec.Group(1).Text.size(), 3'000'000u);
    again.ReadRecord(0, rec);
    EXPECT_EQ(rec.Group(10).Real, 0.5);
}

// A line beyond any real DXF line was read whole, and scanned again from its start after every
// refill of the buffer: it is refused where it passes the bound, by its number.
TEST(DXFRead, ALineLongerThanAnyDxfLineIsRefused)
{
    TTempFolder folder;
    const std::string head = "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  1\n";
    const std::string expected =
        "Line 8 of the file is longer than 4 MB, which no line of a DXF file is: the file "
        "is damaged or not a DXF file.";
    for (const bool lineEnd : {true, false}) {
        SCOPED_TRACE(lineEnd ? "ended" : "at the end of the file");
        const std::string name = folder.Path() + "/longline.dxf";
        {
            std::ofstream f(name, std::ios::binary);
            f << head << std::string((size_t(4) << 20) + 1, 'x') << (lineEnd ? "\n  0\nEOF\n" : "");
        }
        TDXFRead r(name);
        ASSERT_EQ(r.Section, TDXFSection::Entities);
        EXPECT_TRUE(r.Value.IsText("TEXT"));
        // The throw comes from the read of the value line, because creation stops on the TEXT
        // pair.
        ExpectError<ECADFileNotValid>([&] { r.ReadGroup(); }, expected);
    }
    // One byte less is read.
    auto fits = TDXFRead::FromText(head + std::string(size_t(4) << 20, 'x') + "\n  0\nEOF\n");
    // Exactly 4 << 20 = 4,194,304 bytes, read from memory, is accepted whole.
    ASSERT_TRUE(fits->ReadGroup());
    EXPECT_EQ(fits->Value.Text.size(), size_t(4) << 20);
}

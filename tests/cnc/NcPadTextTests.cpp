// The G-code editor's text rules: captions, base conversion, words and line numbers.
#include "NcPadText.h"

#include <gtest/gtest.h>

// A trailing '*' marks a changed file, and the tab name is the caption without it. A path with a
// directory is not counted as unnamed, even when its last part starts with "Untitled".
TEST(NcPadText, CaptionsCarryTheNameAndTheChange)
{
    EXPECT_TRUE(NcPadIsChanged("/tmp/a.nc*"));
    EXPECT_FALSE(NcPadIsChanged("/tmp/a.nc"));
    EXPECT_EQ(NcPadTabName("Untitled3*"), "Untitled3");
    EXPECT_TRUE(NcPadIsUnnamed("Untitled12*"));
    EXPECT_FALSE(NcPadIsUnnamed("/home/Untitled1"));
}

TEST(NcPadText, BaseConversionKeeps32Bits)
{
    struct TCase {
        int32_t Value;
        const char* Binary;
        const char* Hex;
    };
    // Each value is checked both ways. Negative values print as their 32-bit pattern, with no sign
    // and no leading zeros: -1 is thirty-two 1s, or FFFFFFFF.
    const TCase cases[] = {
        {0, "0", "0"},
        {5, "101", "5"},
        {255, "11111111", "FF"},
        {-1, "11111111111111111111111111111111", "FFFFFFFF"},
        {INT32_MIN, "10000000000000000000000000000000", "80000000"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(NcPadToBinary(c.Value), c.Binary);
        EXPECT_EQ(NcPadToHex(c.Value), c.Hex);
        EXPECT_EQ(NcPadFromBinary(c.Binary), c.Value);
        EXPECT_EQ(NcPadFromHex(c.Hex), c.Value);
    }
    // Lowercase hex digits are read as well.
    EXPECT_EQ(NcPadFromHex("ff"), 255);
    // Although the 'x' adds nothing, it still takes a place: 1x1 reads as 1·4 + 0·2 + 1 = 5.
    EXPECT_EQ(NcPadFromBinary("1x1"), 5) << "a character other than 1 adds nothing";
    // Longer texts no longer overflow: the digits beyond 32 bits are dropped.
    EXPECT_EQ(NcPadFromBinary("1" + std::string(40, '0') + "1"), 1);
    // Only the last eight hex digits are kept, and 9ABCDEF0 is read as a negative int32_t.
    EXPECT_EQ(NcPadFromHex("123456789ABCDEF0"), static_cast<int32_t>(0x9ABCDEF0u));
    EXPECT_EQ(NcPadFromDecimal("255"), 255);
    EXPECT_EQ(NcPadFromDecimal("-2147483648"), INT32_MIN);
    // Unlike the binary and hex readers, the decimal reader refuses input instead of truncating
    // it: a value out of int32_t range, empty text or a trailing letter all give nullopt.
    EXPECT_EQ(NcPadFromDecimal("99999999999"), std::nullopt);
    EXPECT_EQ(NcPadFromDecimal(""), std::nullopt);
    EXPECT_EQ(NcPadFromDecimal("12a"), std::nullopt);
}

TEST(NcPadText, WordsAndLineNumbers)
{
    // Three space-separated tokens count as four words, so spaces are not the only thing that
    // separates words.
    EXPECT_EQ(NcPadWordCount("G01 X10.5 Y2"), 4);
    // Brackets, parentheses, semicolon, quotes, CR and LF count as no words, leaving only the
    // three letters.
    EXPECT_EQ(NcPadWordCount("(a) [b]; \"c\"\r\n"), 3);
    EXPECT_EQ(NcPadWordCount(""), 0);
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += "G0\n";
    // Dropping the last newline leaves exactly ten lines rather than an empty eleventh.
    ten.pop_back();
    const std::string numbered = NcPadAddLineNumbers(ten);
    // Ten lines get two-digit numbers, with a leading zero on the first nine.
    EXPECT_EQ(numbered.substr(0, 8), "01: G0\n0");
    EXPECT_NE(numbered.find("\n10: G0"), std::string::npos);
    std::string thousand;
    for (int i = 0; i < 1000; ++i)
        thousand += "G0\n";
    thousand.pop_back();
    const std::string five = NcPadAddLineNumbers(thousand);
    // A thousand lines get five-digit numbers.
    EXPECT_EQ(five.substr(0, 7), "00001: ");
    EXPECT_NE(five.find("\n01000: G0"), std::string::npos);
    // A single line gets no padding and no added newline.
    EXPECT_EQ(NcPadAddLineNumbers("G0"), "1: G0");
}

/*
 * Reads and writes the editor's tab captions, converts 32-bit numbers between bases, counts words
 * and numbers lines. The writers render every bit of the number's unsigned form and then strip
 * leading zeros. The readers walk the text from its last character and stop after 32 bits. Only
 * the decimal reader can refuse its input.
 */
#include "NcPadText.h"

#include <charconv>
#include <cstdio>
#include <string_view>

bool NcPadIsChanged(const std::string& Caption)
{
    return !Caption.empty() && Caption.back() == '*';
}

std::string NcPadTabName(const std::string& Caption)
{
    return NcPadIsChanged(Caption) ? Caption.substr(0, Caption.size() - 1) : Caption;
}

bool NcPadIsUnnamed(const std::string& Caption)
{
    return Caption.rfind("Untitled", 0) == 0;
}

namespace {

// Empty or all-zero digits give "0", so zero never comes out as an empty string.
std::string WithoutLeadingZeros(const std::string& Digits)
{
    const size_t first = Digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : Digits.substr(first);
}

} // namespace

std::string NcPadToBinary(int32_t Value)
{
    // The number is read as unsigned so that shifting a negative value is defined; -1 gives 32
    // ones.
    const auto bits = static_cast<uint32_t>(Value);
    std::string digits;
    for (int bit = 31; bit >= 0; --bit)
        digits += (bits >> bit) & 1 ? '1' : '0';
    return WithoutLeadingZeros(digits);
}

std::string NcPadToHex(int32_t Value)
{
    static const char Digits[] = "0123456789ABCDEF";
    const auto bits = static_cast<uint32_t>(Value);
    std::string digits;
    // Eight nibbles from the highest: 255 becomes "000000FF" and then "FF".
    for (int shift = 28; shift >= 0; shift -= 4)
        digits += Digits[(bits >> shift) & 0xF];
    return WithoutLeadingZeros(digits);
}

std::optional<int32_t> NcPadFromDecimal(const std::string& Text)
{
    int32_t value = 0;
    const auto result = std::from_chars(Text.data(), Text.data() + Text.size(), value);
    // The end-pointer check refuses trailing text such as "12a". An out-of-range value sets `ec`
    // and gives nothing.
    if (Text.empty() || result.ec != std::errc() || result.ptr != Text.data() + Text.size())
        return std::nullopt;
    return value;
}

int32_t NcPadFromBinary(const std::string& Text)
{
    uint32_t value = 0;
    uint32_t weight = 1;
    // Once the weight has doubled 32 times it wraps to zero and ends the loop, so only the last 32
    // characters count: "101" gives 1 + 4 = 5.
    for (size_t i = Text.size(); i-- > 0 && weight != 0; weight <<= 1)
        if (Text[i] == '1')
            value += weight;
    return static_cast<int32_t>(value);
}

int32_t NcPadFromHex(const std::string& Text)
{
    uint32_t value = 0;
    int shift = 0;
    // A character that is not a hex digit still takes a position and adds 0: "1G" gives 16.
    for (size_t i = Text.size(); i-- > 0 && shift < 32; shift += 4) {
        const char c = Text[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = uint32_t(c - 'a' + 10);
        value |= digit << shift;
    }
    return static_cast<int32_t>(value);
}

int NcPadWordCount(const std::string& Text)
{
    static constexpr std::string_view Separators = "\t\n\r \"!'(),.:;?[]{}";
    int words = 0;
    bool inWord = false;
    for (const char c : Text) {
        const bool separator = Separators.find(c) != std::string_view::npos;
        // A word is counted where a run of non-separators begins: "a, b" counts 2.
        if (!separator && !inWord)
            ++words;
        inWord = !separator;
    }
    return words;
}

std::string NcPadAddLineNumbers(const std::string& Text)
{
    size_t lines = 1;
    for (const char c : Text)
        lines += c == '\n';
    // There is one more line than there are LFs, so a text ending in LF gets a numbered empty last
    // line: "a\nb\n" is numbered 1 to 3.
    const int width = lines <= 9 ? 1 : lines <= 99 ? 2 : lines <= 999 ? 3 : 5;
    std::string out;
    out.reserve(Text.size() + lines * size_t(width + 2));
    size_t number = 1;
    size_t start = 0;
    for (;;) {
        char prefix[32];
        // The precision pads with zeros: width 2 and number 3 give "03: ".
        std::snprintf(prefix, sizeof prefix, "%.*zu: ", width, number++);
        out += prefix;
        const size_t eol = Text.find('\n', start);
        if (eol == std::string::npos) {
            out.append(Text, start);
            return out;
        }
        out.append(Text, start, eol - start + 1);
        start = eol + 1;
    }
}

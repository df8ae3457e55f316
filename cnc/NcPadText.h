#pragma once
// The G-code editor's text rules without the window: tab captions and their state, the base
// conversion of 32-bit numbers, the word count and the line numbers.
#include <cstdint>
#include <optional>
#include <string>

// A tab's caption is its name, with "*" behind it while its text is changed; a name beginning
// with "Untitled" stands for a text without a file.
bool NcPadIsChanged(const std::string& Caption);
std::string NcPadTabName(const std::string& Caption);
bool NcPadIsUnnamed(const std::string& Caption);

// A 32-bit number in base 2 and 16: all 32 bits, leading zeros removed but one ("0" for zero,
// "FFFFFFFF" for -1).
std::string NcPadToBinary(int32_t Value);
std::string NcPadToHex(int32_t Value);
// Decimal text as a 32-bit signed number; nothing for empty text or a number out of range.
std::optional<int32_t> NcPadFromDecimal(const std::string& Text);
// Base-2 text read from its last character: each '1' adds its weight, any other character adds
// nothing; digits beyond the 32nd are dropped (the number is 32 bits wide).
int32_t NcPadFromBinary(const std::string& Text);
// Hexadecimal text ('0'-'9', 'A'-'F' in either case); digits beyond the 8th are dropped.
int32_t NcPadFromHex(const std::string& Text);

// Words: runs of characters other than blanks, line ends and " ! ' ( ) , . : ; ? [ ] { }.
int NcPadWordCount(const std::string& Text);
// Every line numbered from 1: "%.1d: " up to 9 lines, "%.2d: " to 99, "%.3d: " to 999, then
// "%.5d: ". Lines end with LF.
std::string NcPadAddLineNumbers(const std::string& Text);

/*
 * Holds an ini file in memory as the lines before the first section plus an ordered list of
 * sections, each holding key lines and lines kept verbatim. Load reads the file whole and passes
 * its text to Parse. Every Read goes through FindRaw, which matches names ignoring ASCII case and
 * skips verbatim lines. Every Write edits a line in place or appends one, and ToString writes the
 * whole list back in the same order. The free number parsers are the same ones that ReadInteger
 * and ReadFloat use.
 */
#include "IniFile.h"

#include "FileRead.h"
#include "FileReplace.h"

#include "CADExceptions.h"
#include "QVFormat.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view Blanks = " \t\r\v\f";

// Answers an empty view when s holds only blanks; "  a b " gives "a b".
std::string_view Trim(std::string_view s)
{
    const size_t b = s.find_first_not_of(Blanks);
    if (b == std::string_view::npos)
        return {};
    const size_t e = s.find_last_not_of(Blanks);
    return s.substr(b, e - b + 1);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// A lone quote is not a pair, and both ends must be the same quote, so 'a" is not enclosed.
bool HasEnclosingQuotes(std::string_view v) { return v.size() >= 2 && IsQuote(v.front()) && v.front() == v.back(); }

// Names are program constants; a name the file format cannot hold is a programmer's error.
bool IsWritableName(std::string_view name, bool isKey)
{
    // Each refused name would read back differently: blanks around it are trimmed, a key with '='
    // would split early, one opening with ';' or '[' would read as a verbatim line or a header,
    // and a section name with ']' would be cut there.
    if (name.find_first_of("\r\n") != std::string_view::npos || Trim(name) != name)
        return false;
    if (isKey)
        return !name.empty() && name.find('=') == std::string_view::npos && name.front() != ';' &&
               name.front() != '[';
    return name.find(']') == std::string_view::npos;
}

}  // namespace

// An optional sign, then decimal or hexadecimal ("0x", "0X" or "$") digits that must fill the rest
// of the trimmed text.
std::optional<int32_t> ParseIniInteger(std::string_view text)
{
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // "0x" or "$" alone stays as decimal text, which from_chars cannot take whole, so it answers
    // nullopt.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (s.size() > 1 && s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    // Hexadecimal keeps the 32-bit pattern: "0xFFFFFFFF" reads as -1, and "-0x10" negates modulo
    // 2^32 to -16.
    if (base == 16) {
        // Colours are often written as 32-bit hexadecimal patterns.
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
        const auto bits = static_cast<uint32_t>(v);
        const auto value = static_cast<int32_t>(bits);
        return negative ? static_cast<int32_t>(0u - bits) : value;
    }
    const int64_t signedValue = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    // The first test keeps out magnitudes that the int64_t cast could not hold; the range then
    // admits "-2147483648" and refuses "2147483648".
    if (v > 0x80000000ull || signedValue < INT32_MIN || signedValue > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(signedValue);
}

// from_chars takes no leading '+', so one is removed; a second '+' or a blank after it, as in "+
// 1", is refused.
std::optional<double> ParseIniFloat(std::string_view text)
{
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.front() == '+' || s.front() == ' ')
        return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // from_chars reads "inf", "nan" and overflow as well; only a finite number filling the whole
    // text passes.
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The shortest to_chars text reads back through from_chars in ParseIniFloat to the same double.
std::string FloatToIniText(double value)
{
    // Plain decimals where they stay short, as people write them ("0.0001", not "1e-04").
    return FormatExact(value);
}

// Clears everything first, so a failed Load leaves the object empty. A missing file fails at stat
// with LoadError left empty; LoadError is set only for a file that is present.
bool TMemIniFile::Load()
{
    Preamble.clear();
    Sections.clear();
    LoadError.clear();
    struct stat st {};
    if (FileName.empty() || ::stat(FileName.c_str(), &st) != 0)
        return false;
    // A folder or a device of that name is no file to read, and is told as one.
    if (!S_ISREG(st.st_mode)) {
        LoadError = "\"" + FileName + "\" is not a file.";
        return false;
    }
    std::string text;
    try {
        // Looked at before it is read: a huge file is no settings file, and would only fill the memory.
        text = ReadWholeFile(FileName, 0, [](const TFileStart& Start) {
            RefuseLargerThan(Start, SmallFileLimit, "settings, language or post-processor file");
        });
    } catch (const std::exception& e) {
        // Any exception while reading, the size refusal included, becomes LoadError instead of
        // leaving Load.
        LoadError = e.what();
        return false;
    }
    Parse(text);
    return true;
}

// Lines are split at '\n' with trailing '\r' dropped, so CRLF files read alike. Blank lines are
// skipped and so are not written back.
void TMemIniFile::Parse(std::string_view text)
{
    Preamble.clear();
    Sections.clear();
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    TSection* current = nullptr;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A byte-order mark repeated at the start of the first line is dropped too: kept, it
        // would open the written text and be taken as the mark when read again.
        if (Preamble.empty() && Sections.empty())
            while (line.starts_with("\xEF\xBB\xBF"))
                line.remove_prefix(3);
        const std::string_view t = Trim(line);
        if (t.empty())
            continue;
        // The name runs to the first ']', or to the end without one, and anything after it is
        // lost. A header repeating an earlier name in any case continues that section, so its
        // lines join the first one.
        if (t.front() == '[') {
            std::string_view name = t.substr(1);
            name = Trim(name.substr(0, name.find(']')));
            current = FindSection(name);
            if (!current) {
                Sections.push_back({std::string(name), {}});
                current = &Sections.back();
            }
            continue;
        }
        TLine entry;
        const size_t eq = t.find('=');
        // A key line needs a nonempty key before the first '=' and no leading ';': "a = b" gives
        // Key "a", Value "b", while "; a=b" and "=b" stay verbatim.
        if (t.front() != ';' && eq != std::string_view::npos && !Trim(t.substr(0, eq)).empty()) {
            entry.Key = Trim(t.substr(0, eq));
            entry.Value = Trim(t.substr(eq + 1));
        } else {
            entry.Value = line;  // kept as it stands
        }
        // Lines before any header go to Preamble as raw text, key lines included, so reads never
        // find them.
        if (current)
            current->Lines.push_back(std::move(entry));
        else
            Preamble.push_back(std::string(line));
    }
}

// A blank line precedes each header except the first when there is no preamble. Parse reads the
// output back to the same content.
std::string TMemIniFile::ToString() const
{
    std::string out;
    for (const std::string& raw : Preamble)
        out.append(raw).push_back('\n');
    for (size_t i = 0; i < Sections.size(); ++i) {
        if (i > 0 || !Preamble.empty())
            out.push_back('\n');
        out.append("[").append(Sections[i].Name).append("]\n");
        for (const TLine& line : Sections[i].Lines) {
            if (!line.Key.empty())
                out.append(line.Key).push_back('=');
            out.append(line.Value).push_back('\n');
        }
    }
    return out;
}

// EFileReplace from ReplaceFileContents becomes EIniFileError naming the file, the failed step and
// the system's text for the error number.
void TMemIniFile::UpdateFile() const
{
    const auto fail = [this](const char* what, int err) {
        throw EIniFileError("Cannot write \"" + FileName + "\" (" + what + "): " + std::strerror(err));
    };
    if (FileName.empty())
        throw EIniFileError("Cannot write the settings: no file name.");
    const std::string text = ToString();
    try {
        ReplaceFileContents(FileName, text.data(), text.size());
    } catch (const EFileReplace& e) {
        fail(e.Step, e.Err);
    }
}

const TMemIniFile::TSection* TMemIniFile::FindSection(std::string_view name) const
{
    for (const TSection& s : Sections)
        if (SameName(s.Name, name))
            return &s;
    return nullptr;
}

TMemIniFile::TSection* TMemIniFile::FindSection(std::string_view name)
{
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

// When a key appears twice, the first line's raw value is answered, still quoted.
const std::string* TMemIniFile::FindRaw(std::string_view section, std::string_view key) const
{
    const TSection* s = FindSection(section);
    if (!s)
        return nullptr;
    for (const TLine& line : s->Lines)
        if (!line.Key.empty() && SameName(line.Key, key))
            return &line.Value;
    return nullptr;
}

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    return FindRaw(section, key) != nullptr;
}

std::vector<std::string> TMemIniFile::ReadSections() const
{
    std::vector<std::string> names;
    for (const TSection& s : Sections)
        names.push_back(s.Name);
    return names;
}

std::vector<std::pair<std::string, std::string>>
TMemIniFile::ReadSectionValues(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> values;
    if (const TSection* s = FindSection(section))
        for (const TLine& line : s->Lines)
            if (!line.Key.empty())
                values.emplace_back(line.Key, ReadString(section, line.Key, ""));
    return values;
}

// "a b" and 'a b' in quotes both read as a b; a value quoted at one end only is answered whole.
std::string TMemIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    const std::string* raw = FindRaw(section, key);
    if (!raw)
        return std::string(def);
    std::string_view v = *raw;
    if (HasEnclosingQuotes(v))
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

int32_t TMemIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const
{
    const std::string* raw = FindRaw(section, key);
    if (!raw)
        return def;
    return ParseIniInteger(*raw).value_or(def);
}

// Any nonzero integer is true, e.g. "2" or "0x10"; a word such as "true" is unreadable and gives
// def.
bool TMemIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const
{
    const std::string* raw = FindRaw(section, key);
    if (!raw)
        return def;
    return ParseIniFloat(*raw).value_or(def);
}

// An existing key keeps its place and only its value changes. A new key goes to the end of its
// section, and a new section to the end of the file.
void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    RASTREL_ASSERT(IsWritableName(section, false) && IsWritableName(key, true));
    std::string v(value);
    // A line break would split the entry; blanks around the value and enclosing quotes would be
    // lost on reading, so such values are quoted.
    for (char& c : v)
        if (c == '\n' || c == '\r')
            c = ' ';
    // A value with a leading blank is stored in double quotes, and one already enclosed gets a
    // second pair, so the single pair that ReadString removes gives each value back unchanged.
    if (Trim(v) != std::string_view(v) || HasEnclosingQuotes(v))
        v = '"' + v + '"';
    TSection* s = FindSection(section);
    if (!s) {
        Sections.push_back({std::string(section), {}});
        s = &Sections.back();
    }
    for (TLine& line : s->Lines)
        if (!line.Key.empty() && SameName(line.Key, key)) {
            line.Value = std::move(v);
            return;
        }
    s->Lines.push_back({std::string(key), std::move(v)});
}

// Removes every line with that key, duplicates included; a missing section or key changes nothing.
void TMemIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    if (TSection* s = FindSection(section))
        std::erase_if(s->Lines,
                      [key](const TLine& line) { return !line.Key.empty() && SameName(line.Key, key); });
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void TMemIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TMemIniFile::WriteFloat(std::string_view section, std::string_view key, double value)
{
    WriteString(section, key, FloatToIniText(value));
}

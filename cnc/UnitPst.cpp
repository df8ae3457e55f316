/*
 * Reads a post-processor's ini file into TPostProcessor and formats the numbers its G-code words
 * carry. LoadPost first applies the post's own tool-window texts or restores the configured
 * language, then ReadPostFile loads the file. ReadPost resets every setting to the unit's defaults
 * and reads the parts in a fixed order through TPstReader. TPstReader trims each string at a
 * carriage return, caps its length, turns Windows-1252 text into UTF-8 and collects a warning for
 * each value it replaces by a default. TNumberFormat turns a "width.precision" key into a
 * printf-like spec and formats doubles and integers to match it.
 */
#include "UnitPst.h"

#include "Cp1252.h"
#include "IniFile.h"
#include "QVGeometry.h"
#include "QVLanguage.h"
#include "UnitConfig.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>

// Each name's position is the index of its template list in Sections. The four names from
// BeforeFirstFeedMove on are the feed-move sections that ReadSections reaches through
// psBeforeFirstFeedMove.
const std::array<const char*, psSectionCount> PstSectionNames = {"Start_of_file",
                                                                 "Tool_change",
                                                                 "End_of_file",
                                                                 "BeforeLaserRapidMove",
                                                                 "FirstLaserEngDotMove",
                                                                 "LaserEngDotMove",
                                                                 "FirstLaserEngDotGreyMove",
                                                                 "LaserEngDotGreyMove",
                                                                 "LaserEngGreyFeedMove",
                                                                 "LaserEngRapidMove",
                                                                 "LaserEngFeedMove",
                                                                 "BeforeFirstFeedMove",
                                                                 "AfterFirstFeedMove",
                                                                 "BeforeLastFeedMove",
                                                                 "AfterLastFeedMove"};

namespace {

// Only the 26 ASCII letters change, so the bytes of UTF-8 multi-byte characters pass through
// untouched and the C locale plays no part.
char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string PstUpper(std::string Text)
{
    std::transform(Text.begin(), Text.end(), Text.begin(), UpperAscii);
    return Text;
}

std::string PstLower(std::string Text)
{
    std::transform(Text.begin(), Text.end(), Text.begin(), LowerAscii);
    return Text;
}

bool PstSameText(std::string_view A, std::string_view B)
{
    // Lengths are compared first, because std::equal with three iterators assumes B is at least as
    // long as A.
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(),
                                              [](char a, char b) { return UpperAscii(a) == UpperAscii(b); });
}

namespace {

bool AllDigits(std::string_view s)
{
    // An empty string is not a number, so an empty width or precision fails.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits of at most a few characters, so the value fits and the bound decides.
bool SmallNumber(std::string_view s, int Max, int& Value)
{
    // At most three digits keep the value under 1000, so from_chars cannot overflow and its result
    // needs no check. For example, "12" with Max 20 gives 12, while "0012" is refused for its
    // length.
    if (!AllDigits(s) || s.size() > 3)
        return false;
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    if (v > Max)
        return false;
    Value = v;
    return true;
}

// Each '[' of a template line is closed by a ']' before the next '[', and no ']' stands alone.
bool BracketsPair(std::string_view Line)
{
    // open is true between a '[' and its ']', and meeting the same kind of bracket again fails.
    // "[a]b[c]" pairs; "[a[b]]" fails at the second '[', "a]" at the ']', and "[a" at the end.
    bool open = false;
    for (char c : Line) {
        if (c == '[' || c == ']') {
            if (open == (c == '['))
                return false;
            open = c == '[';
        }
    }
    return !open;
}

// Pads Digits (a sign may lead) to the format's width: spaces in front, or zeros after the sign.
std::string Pad(std::string Digits, int Width, bool ZeroPad)
{
    // Text already as wide as Width, or wider, is returned uncut.
    if (static_cast<int>(Digits.size()) >= Width)
        return Digits;
    const size_t missing = static_cast<size_t>(Width) - Digits.size();
    if (!ZeroPad)
        return std::string(missing, ' ') + Digits;
    // Zeros go after a leading minus: "-5" padded to width 4 becomes "-005" with zeros and "  -5"
    // with spaces.
    const size_t at = (!Digits.empty() && Digits[0] == '-') ? 1 : 0;
    Digits.insert(at, missing, '0');
    return Digits;
}

} // namespace

// The reading rules of the posts' file format on top of the ini object; what it reads as a
// default because the writer cannot use the value goes to Warnings, in the order read.
class TPstReader {
public:
    // Both are held by reference, so the ini and the warning list must outlive the reader, and
    // warnings land directly in the caller's list.
    TPstReader(const TMemIniFile& Ini, std::vector<std::string>& Warnings) : Ini(Ini), Warnings(Warnings) {}

    std::string String(std::string_view Section, std::string_view Key, std::string_view Def) const
    {
        std::string v = Ini.ReadString(Section, Key, Def);
        // A lone carriage return ends a line for the editors posts are written with; kept, it
        // would break a line of the program in two.
        v.resize(std::min(v.find('\r'), v.size()));
        if (v.size() > MaxPstValueLength)
            v.resize(MaxPstValueLength);
        // Posts written by other programs carry single-byte Windows-1252 text.
        if (!IsValidUtf8(v))
            v = Windows1252ToUtf8(v);
        return v;
    }
    int32_t Int(std::string_view Section, std::string_view Key, int32_t Def) const
    {
        return Ini.ReadInteger(Section, Key, Def);
    }
    bool Bool(std::string_view Section, std::string_view Key, bool Def) const
    {
        return Ini.ReadBool(Section, Key, Def);
    }
    double Float(std::string_view Section, std::string_view Key, double Def) const
    {
        return Ini.ReadFloat(Section, Key, Def);
    }
    // A Format key: digits[.digits] within bounds, else the default.
    TNumberFormat Format(std::string_view Section, std::string_view Key, std::string_view Def,
                         bool Integer) const
    {
        TNumberFormat f;
        // Def is the fallback when the key's text is refused. An axis format of "abc" silently
        // reads as "1.3", with no warning.
        if (!TNumberFormat::Parse(String(Section, Key, Def), Integer, f))
            TNumberFormat::Parse(Def, Integer, f);
        return f;
    }
    // Keys "1" to Count in order, each line's brackets checked; a missing or empty key is
    // skipped.
    TStringList Lines(const std::string& Section, int32_t Count) const
    {
        TStringList lines;
        for (int32_t i = 1; i <= Count; ++i) {
            const std::string key = std::to_string(i);
            std::string line = String(Section, key, "");
            // A missing key leaves a gap without ending the section: keys 1 and 3 alone give two
            // lines.
            if (line.empty())
                continue;
            CheckBrackets(Section, key, line);
            lines.push_back(std::move(line));
        }
        return lines;
    }

    // A value below the least the writer can use reads as the default, and the user is told
    // (Then: why the value was refused and what is done instead).
    int32_t AtLeast(const char* Section, const char* Key, int32_t Def, int32_t Least, const char* Then) const
    {
        // For example, SeqInc=0 with Least 1 adds the warning "[Block Numbering] SeqInc=0 is not
        // above 0: block numbers go up by 1." and returns 1.
        const int32_t v = Int(Section, Key, Def);
        if (v >= Least)
            return v;
        Warnings.push_back(std::string("[") + Section + "] " + Key + "=" + std::to_string(v) + " " + Then);
        return Def;
    }
    // A template line whose brackets do not pair is written as it stands, where a controller
    // would refuse it half way through the program: the user is told when the post is loaded.
    void CheckBrackets(const std::string& Section, const std::string& Key, const std::string& Line) const
    {
        // Only a warning is added; the line itself is kept unchanged by the caller.
        if (!BracketsPair(Line))
            Warnings.push_back("[" + Section + "] " + Key + "=" + Line +
                               ": its brackets do not pair, so the line is written as it stands.");
    }
    void Warn(std::string Text) const { Warnings.push_back(std::move(Text)); }

private:
    const TMemIniFile& Ini;
    std::vector<std::string>& Warnings;
};

bool TNumberFormat::Parse(std::string_view Text, bool IsInteger, TNumberFormat& Result)
{
    // Without a dot the whole text is the width: "8" gives width 8 and no precision.
    const size_t dot = Text.find('.');
    const std::string_view widthText = Text.substr(0, dot);
    TNumberFormat f;
    f.Integer = IsInteger;
    // Width and precision must both be plain digits within their bounds, so a sign, a printf flag
    // or a letter fails the parse.
    if (!SmallNumber(widthText, MaxFormatWidth, f.Width))
        return false;
    // A leading 0 on a width of two or more digits means zero padding: "05" pads with zeros, while
    // "0" is just width 0.
    f.ZeroPad = widthText.size() > 1 && widthText[0] == '0';
    f.HasPrecision = dot != std::string_view::npos;
    f.Precision = IsInteger ? 1 : 6; // as printf without a precision
    // For example, "1.3" as a float gives width 1, precision 3 and Spec "%1.3f". Result is written
    // only on success.
    if (f.HasPrecision && !SmallNumber(Text.substr(dot + 1), MaxFormatPrecision, f.Precision))
        return false;
    f.Spec = std::string("%").append(Text).append(IsInteger ? "d" : "f");
    Result = f;
    return true;
}

std::string TNumberFormat::Format(double Value) const
{
    // Integer formats round to the nearest value, clamped inside the int64 range so that llround
    // cannot overflow.
    if (Integer)
        return Format(static_cast<int64_t>(std::llround(std::clamp(Value, -9e18, 9e18))));
    if (!std::isfinite(Value))
        return Pad(std::isnan(Value) ? "nan" : (Value < 0 ? "-inf" : "inf"), Width, false);
    char buf[400];
    // Fixed notation with Precision digits after the point; a failed conversion leaves the text
    // empty.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Precision);
    std::string text(buf, ec == std::errc() ? end : buf);
    // A value that rounds to zero is written without its minus sign.
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return Pad(std::move(text), Width, ZeroPad);
}

std::string TNumberFormat::Format(int64_t Value) const
{
    const bool negative = Value < 0;
    // Negating in unsigned arithmetic gives the magnitude even for the smallest int64, which has
    // no positive counterpart.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
    std::string digits = std::to_string(magnitude);
    // Precision is a minimum digit count, as in printf: 7 at precision 3 gives "007" and -7 gives
    // "-007".
    if (static_cast<int>(digits.size()) < Precision)
        digits.insert(0, static_cast<size_t>(Precision) - digits.size(), '0');
    if (negative)
        digits.insert(0, 1, '-');
    // printf ignores the 0 flag of an integer format with a precision.
    return Pad(std::move(digits), Width, ZeroPad && !HasPrecision);
}

TPostProcessor::TPostProcessor()
{
    // A new post-processor holds the metric defaults until a post is read.
    SetDefaults(1);
}

TPostProcessor::~TPostProcessor() = default;

void TPostProcessor::SetDefaults(uint8_t Units)
{
    // Units 0 means inch and any other value metric; UnitPrefix also picks the key names that
    // ReadUnitsAndAxes reads.
    const bool inch = Units == 0;
    UnitPrefix = inch ? "INCH" : "MM";
    TNumberFormat::Parse(inch ? "1.4" : "1.3", false, AxisFormat);
    TNumberFormat::Parse(inch ? "1.2" : "1.1", false, FeedFormat);
    TNumberFormat::Parse(inch ? "1.2" : "1.1", false, DwellFormat);
    TNumberFormat::Parse("1.3", false, RotaryFormat);
    TNumberFormat::Parse("1.1", true, ToolFormat);
}

std::string TPostProcessor::PostFileName(const std::string& Dir, const std::string& Name)
{
    return Dir + "/pst/" + Name + ".pst";
}

std::string TPostProcessor::PostTextsFileName(const std::string& Dir, const std::string& Name)
{
    return Dir + "/pst/" + Name + ".lng";
}

void TPostProcessor::LoadPost(const std::string& Dir, TUserReports& Reports)
{
    // With no configuration, the second default post name is used.
    const std::string name = AppConfig ? AppConfig->Pst : std::string(DefPostNames[1]);
    const std::string fileName = PostFileName(Dir, name);

    // The post's own tool-window texts, or the configured language again after such a post.
    const std::string lngName = PostTextsFileName(Dir, name);
    std::error_code ec;
    // Errors from the file check go to ec, so a path that cannot be examined counts as having no
    // texts file instead of throwing.
    if (std::filesystem::is_regular_file(lngName, ec)) {
        TMemIniFile lng(lngName);
        lng.Load();
        if (PageHooks && PageHooks->Translate)
            PageHooks->Translate(lng);
        // The flag records that the pages show post texts, so the next post without a texts file
        // restores the configured language.
        if (AppConfig)
            AppConfig->PostLangApplied = true;
    } else if (AppConfig && AppConfig->PostLangApplied) {
        const std::unique_ptr<TMemIniFile> lang = OpenLanguageFile("languages/" + AppConfig->Language);
        if (lang && PageHooks && PageHooks->Translate)
            PageHooks->Translate(*lang);
        AppConfig->PostLangApplied = false;
    }

    // If ReadPostFile throws, the Loaded hook is not called.
    ReadPostFile(Dir, Reports);
    if (PageHooks && PageHooks->Loaded)
        PageHooks->Loaded(*this);
}

void TPostProcessor::ReadPostFile(const std::string& Dir, TUserReports& Reports)
{
    const std::string name = AppConfig ? AppConfig->Pst : std::string(DefPostNames[1]);
    const uint8_t units = AppConfig ? AppConfig->Units : 1;
    const std::string fileName = PostFileName(Dir, name);
    TMemIniFile ini(fileName);
    std::error_code ec;
    const bool exists = std::filesystem::exists(fileName, ec);
    // Only a file that exists but cannot be loaded takes this branch. A missing file raises no
    // fault, and reading goes on from ini as it stands after the failed load.
    if (!ini.Load() && exists) {
        // The settings are still filled from an empty ini, so each has a value before the error is
        // raised.
        ReadPost(TMemIniFile(), name, units);
        // The reason is the loader's own error if it gave one, else the file name for a regular
        // file, else a note that the path is not a file (for example a directory).
        const std::string why = !ini.LastLoadError().empty() ? ini.LastLoadError()
                                : std::filesystem::is_regular_file(fileName, ec)
                                    ? fileName
                                    : "\"" + fileName + "\" is not a file.";
        LoadFault = GetLangString(783) + "\n" + why;
        Reports.push_back({LoadFault, GetLangString(450), TMsgIcon::Error});
        throw EPostFileError("Cannot read the post-processor file \"" + fileName + "\".");
    }
    ReadPost(ini, name, units);
    // All warnings go into one report, headed by the file name, one per line.
    if (!Warnings.empty()) {
        std::string text = fileName;
        for (const std::string& w : Warnings)
            text.append("\n").append(w);
        Reports.push_back({text, GetLangString(450), TMsgIcon::Warning});
    }
}

std::string TPostProcessor::PostFault() const
{
    // Empty means the post was read; PostIsRead turns a non-empty fault into an error report.
    if (LoadFault.empty())
        return {};
    return LoadFault + "\nNo G-code is written until the post-processor is read: mend its file or choose "
                       "another post-processor.";
}

bool PostIsRead(const std::string& Fault, TUserReports& Reports)
{
    // An empty fault returns true; otherwise the fault is reported as an error and false is
    // returned.
    if (Fault.empty())
        return true;
    Reports.push_back({Fault, GetLangString(450), TMsgIcon::Error});
    return false;
}

bool TPostProcessor::HasCommentForm() const
{
    // StartComment needs a non-space character, and EndComment one only when the start contains
    // '(': ";" alone passes, while "(" with an empty end does not.
    const bool opens = StartComment.find_first_not_of(' ') != std::string::npos;
    const bool closes = EndComment.find_first_not_of(' ') != std::string::npos;
    return opens && (closes || StartComment.find('(') == std::string::npos);
}

void TPostProcessor::ReadPost(const TMemIniFile& Ini, const std::string& Name, uint8_t Units)
{
    // Every setting is reset first, so no key this file lacks keeps a previous post's value.
    // Warnings and LoadFault also start empty.
    SetDefaults(Units);
    Warnings.clear();
    LoadFault.clear();
    // The parts are read in this order, so that the warnings come in the order of the file's
    // usual sections and the machine's type has the last word on the dialect.
    const TPstReader r(Ini, Warnings);
    PstVersion = r.Int("Default", "PstVersion", 2);
    PostName = Name;
    ReadNumbering(r);
    // The "Units" keys are named after the UnitPrefix that SetDefaults has just set.
    ReadUnitsAndAxes(r, Units == 0);
    ReadArcs(r);
    ReadWords(r);
    ReadModes(r);
    ReadSections(r);
    ReadCycles(r);
    ReadMachine(r);
}

void TPostProcessor::ReadNumbering(const TPstReader& r)
{
    OutputSeq = r.Bool("Block Numbering", "OutputSeq", false);
    SeqPref = r.String("Block Numbering", "Pref", "N");
    // Block numbers are positive: a start below 0 or a step that does not go up would write
    // numbers a controller refuses.
    SeqStart = r.AtLeast("Block Numbering", "SeqStart", 1, 0, "is below 0: block numbers start at 1.");
    // SeqStart may be 0, since its least value is 0; below that the default 1 is used.
    SeqInc = r.AtLeast("Block Numbering", "SeqInc", 1, 1, "is not above 0: block numbers go up by 1.");
    SeqMax = r.Int("Block Numbering", "SeqMax", 999999);
    // Reading a post restarts numbering at SeqStart.
    SeqCounter = SeqStart;
}

void TPostProcessor::ReadUnitsAndAxes(const TPstReader& r, bool Inch)
{
    const std::string u = UnitPrefix;
    // Key names carry the unit prefix, such as "MM_FormatAxis" or "INCH_FormatAxis", so one file
    // serves both units.
    AxisFormat = r.Format("Units", u + "_FormatAxis", Inch ? "1.4" : "1.3", false);
    FeedFormat = r.Format("Units", u + "_FormatF", Inch ? "1.2" : "1.1", false);
    UnitGCode = r.String("Units", u + "_GCode", "");
    DwellFormat = r.Format("Units", u + "_FormatDwell", Inch ? "1.2" : "1.1", false);

    XPref = r.String("X Axis", "Pref", "X");
    XScale = r.Float("X Axis", "Scale", 1.0);
    YPref = r.String("Y Axis", "Pref", "Y");
    YScale = r.Float("Y Axis", "Scale", 1.0);
    ZPref = r.String("Z Axis", "Pref", "Z");
    ZScale = r.Float("Z Axis", "Scale", 1.0);
    // Scaling is on when any axis scale differs from 1 by IsEqual's measure.
    ScaleActive = !IsEqual(XScale, 1) || !IsEqual(YScale, 1) || !IsEqual(ZScale, 1);
    RotaryPref = r.String("Rotary Axis", "Pref", "C");
    RotaryFormat = r.Format("Rotary Axis", "Format", "1.3", false);
}

void TPostProcessor::ReadArcs(const TPstReader& r)
{
    IPref = r.String("ArcDef", "IPref", "I");
    JPref = r.String("ArcDef", "JPref", "J");
    KPref = r.String("ArcDef", "KPref", "K");
    RPref = r.String("ArcDef", "RPref", "R");
    XYModal = r.Bool("ArcDef", "XYModal", true);
    // A value the writer does not know would drop the arc's centre and leave a controller to
    // guess it; such a value reads as the default, and the user is told, since the arcs are then
    // not written as the post's author meant.
    const auto arcKey = [&](const char* Key, int32_t Def, int32_t Max, const char* DefMeaning) {
        const int32_t v = r.Int("ArcDef", Key, Def);
        // The accepted range runs from the default up to Max: ArcOutput 0 to 2 and ArcCenter 1 to
        // 4. ArcCenter=0 warns and gives 1.
        if (v >= Def && v <= Max)
            return v;
        r.Warn(std::string("[ArcDef] ") + Key + "=" + std::to_string(v) + " is not one of " +
               std::to_string(Def) + " to " + std::to_string(Max) + ": arcs are written with " + Key + "=" +
               std::to_string(Def) + " (" + DefMeaning + ").");
        return Def;
    };
    ArcOutput = arcKey("ArcOutput", 0, 2, "centre words");
    ArcCenter = arcKey("ArcCenter", 1, 4, "absolute centres");
}

void TPostProcessor::ReadWords(const TPstReader& r)
{
    ToolPref = r.String("Tool", "Pref", "T");
    ToolFormat = r.Format("Tool", "Format", "1.1", true);
    Tofflen = r.String("Tool", "Tofflen", "H");
    FeedPref = r.String("Feed", "Pref", "F");
    FeedRapid = r.String("Feed", "Rapid", "");
    // An empty Rapid key means no rapid feed word is set.
    HasRapidWord = !FeedRapid.empty();
    RapidFeedrate = r.Float("Feed", "RapidFeedrate", 2000.0);
    DwellPref = r.String("Dwell", "Pref", "P");
    GasValuePref = r.String("Gas", "ValuePref", "P");
    GasDelayPref = r.String("Gas", "DelayPref", "P");
    Power1Pref = r.String("Power", "Power1Pref", "S");
    Power2Pref = r.String("Power", "Power2Pref", "S");

    SpindleCW = r.String("MCode", "SpindleCW", "M3");
    SpindleCCW = r.String("MCode", "SpindleCCW", "M4");
    SpindleOff = r.String("MCode", "SpindleOff", "M5");
    CoolantOn = r.String("MCode", "CoolantOn", "M8");
    CoolantOff = r.String("MCode", "CoolantOff", "M9");
    SpindleCWCoolOn = r.String("MCode", "SpindleCWCoolOn", "M13");
    SpindleCCWCoolOn = r.String("MCode", "SpindleCCWCoolOn", "M14");

    // MotionCode is indexed 0 rapid, 1 linear, 2 clockwise arc and 3 counter-clockwise arc.
    MotionCode[0] = r.String("GCode", "Rapid", "G0");
    MotionCode[1] = r.String("GCode", "Linear", "G1");
    MotionCode[2] = r.String("GCode", "Circular_CW", "G2");
    MotionCode[3] = r.String("GCode", "Circular_CCW", "G3");
    XILSuffixCW = r.String("GCode", "XILSuffix_CW", "");
    XILSuffixCCW = r.String("GCode", "XILSuffix_CCW", "");
    SBOXYPref = r.String("ShopBot", "SBO_XYPref", "");
    SBOXYZPref = r.String("ShopBot", "SBO_XYZPref", "");

    CCompLeft = r.String("CComp", "Left", "G41");
    CCompRight = r.String("CComp", "Right", "G42");
    CCompNone = r.String("CComp", "None", "G40");
    CCompOffset = r.String("CComp", "Offset", "D");
}

void TPostProcessor::ReadModes(const TPstReader& r)
{
    GModal = r.Bool("Default", "GModal", false);
    // GModal is only the default of the per-code keys; G2 and G3 share one key and one value.
    ModalG[0] = r.Bool("Default", "G0Modal", GModal);
    ModalG[1] = r.Bool("Default", "G1Modal", GModal);
    ModalG[2] = ModalG[3] = r.Bool("Default", "G2-G3Modal", GModal);
    XYZModal = r.Bool("Default", "XYZModal", false);
    FModal = r.Bool("Default", "FModal", true);
    DelZero = r.Bool("Default", "DelZero", false);
    IncrementalMode = r.Bool("Default", "Incremental_mode", false);
    OmitZ = r.Bool("Default", "Omit_Z", false);
    LPJPost = r.Bool("Default", "LPJ_Post", false);
    Spaces = r.Bool("Default", "Spaces", true);
    // Separator goes between the words of a block: one space, or nothing.
    Separator = Spaces ? " " : "";
    // The extension is lowercased, so the default "NC" becomes "nc".
    FileExtension = PstLower(r.String("Default", "File_extension", "NC"));
    StartComment = r.String("Default", "StartComment", "(");
    EndComment = r.String("Default", "EndComment", ")");
    // Checked once both comment keys are read; the warning only informs, and both strings are kept
    // as read.
    if (!HasCommentForm())
        r.Warn("[Default] StartComment=" + StartComment + " EndComment=" + EndComment +
               " is no comment a controller reads: descriptions, tool names and file names are "
               "left out of the programs.");
}

void TPostProcessor::ReadSections(const TPstReader& r)
{
    // Each numbered key is looked up, so a huge count would hang the loading; a count below 0
    // would empty every section, the start's unit and arc modes too.
    MaxLinesSection = std::min(r.AtLeast("Default", "MaxLinesSection", 20, 0,
                                         "is below 0: up to 20 lines of each section are read."),
                               MaxLinesSectionLimit);
    DialectName = r.String("Default", "Dialect", "ISO");
    static constexpr std::array<const char*, 5> dialects = {"ISO", "HEI", "XIL", "SBO", "LASER"};
    Dialect = pdOther;
    // Names are compared exactly, case included. The index in dialects becomes the TPostDialect
    // value, and any other name, "iso" included, gives pdOther.
    for (size_t i = 0; i < dialects.size(); ++i)
        if (DialectName == dialects[i])
            Dialect = static_cast<TPostDialect>(i);

    PostComment.clear();
    // Post comments stop at the first empty key, unlike the sections, and at most 50 are read.
    for (int i = 1; i <= 50; ++i) {
        std::string line = r.String("Post Comment", std::to_string(i), "");
        if (line.empty())
            break;
        PostComment.push_back(std::move(line));
    }

    for (size_t s = 0; s < Sections.size(); ++s)
        Sections[s] = r.Lines(PstSectionNames[s], MaxLinesSection);
    // A feed-move section counts as present only when at least one of its lines was read.
    for (size_t i = 0; i < HasFeedMoveSection.size(); ++i)
        HasFeedMoveSection[i] = !Sections[psBeforeFirstFeedMove + i].empty();
}

void TPostProcessor::ReadCycles(const TPstReader& r)
{
    DepthPrefix = r.String("Cycle", "DepthPrefix", "Z");
    RefHeightPrefix = r.String("Cycle", "Ref_heightPrefix", "R");
    RetractHeightPrefix = r.String("Cycle", "Retract_heightPrefix", "Q");
    ReturnRPlane = r.String("Cycle", "ReturnRPlane", "G99");
    ReturnZPlane = r.String("Cycle", "ReturnZPlane", "G98");
    PeckIncrementPrefix = r.String("Cycle", "Peck_incrementPrefix", "Q");
    PitchPrefix = r.String("Cycle", "PitchPrefix", "F");
    // Three cycle sections, "Cycle_1" to "Cycle_3", each fill their own lists.
    for (size_t c = 0; c < 3; ++c) {
        const std::string section = "Cycle_" + std::to_string(c + 1);
        CycleExploded[c] = r.Bool(section, "Exploded", true);
        // The lists are cleared first because add only appends.
        CycleDef[c].clear();
        CycleMove[c].clear();
        CycleCancel[c].clear();
        const auto add = [&](TStringList& list, const char* key) {
            std::string line = r.String(section, key, "");
            // Brackets are checked before the empty test, and an empty line always pairs.
            r.CheckBrackets(section, key, line);
            if (!line.empty())
                list.push_back(std::move(line));
        };
        // The definition and cancel lists take up to two lines each, in key order; the move list
        // takes at most one.
        add(CycleDef[c], "BeforeCycle_def");
        add(CycleDef[c], "Cycle_def");
        add(CycleMove[c], "Cycle_move");
        add(CycleCancel[c], "Cycle_cancel");
        add(CycleCancel[c], "AfterCycle_cancel");
    }
}

void TPostProcessor::ReadMachine(const TPstReader& r)
{
    MachineType = r.String("Default", "MachineType", "");
    // Only the exact text "Lathe" selects a lathe machine, and the configuration's lathe mode
    // follows it.
    LatheMachine = MachineType == "Lathe";
    if (AppConfig)
        AppConfig->LatheMode = LatheMachine;
    if (LatheMachine)
        Dialect = pdLathe;
    XMode = r.String("X Axis", "X_Mode", "");
    // Diameter mode needs the exact text "Diameter"; any other value leaves it off.
    DiameterMode = XMode == "Diameter";
    HomeX = r.Float("HomePosition", "X", 5.0);
    HomeZ = r.Float("HomePosition", "Z", 1.0);
}

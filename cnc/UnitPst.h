#pragma once
// The post-processor: one machine's NC dialect, read from an ini file "<name>.pst" in the folder
// "pst" of the data folder. It says how words are spelled and formatted, which codes switch the
// spindle, coolant and laser, and which template lines the program writes at its start, at tool
// changes, at its end and around particular moves. A missing file or key reads as its default, so
// a missing post is a working ISO post.
#include "UserReport.h"

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TMemIniFile;
class TPstReader;

// Posts, their keywords and the codes they write are plain ASCII words that controllers and the
// posts' own file rules read without regard to case: these change or compare the ASCII letters
// only, whatever the locale.
std::string PstUpper(std::string Text);
std::string PstLower(std::string Text);
bool PstSameText(std::string_view A, std::string_view B);

// The dialect code of the loaded post.
enum TPostDialect : uint8_t {
    pdISO = 0,
    pdHEI = 1, // conversational: line and circle words
    pdXIL = 2, // arc suffixes
    pdSBO = 3, // comma commands
    pdLASER = 4,
    pdLathe = 5, // the post's machine type is "Lathe"
    pdOther = 6,
};

// A printf-like number format "%<width>.<precision>f" (or "d"), built from a Format key's
// "width[.precision]" text. Only digits get in: the text never reaches a printf, and numbers are
// formatted with '.' whatever the locale.
struct TNumberFormat {
    int Width = 1;
    int Precision = 3;
    bool HasPrecision = true;
    bool ZeroPad = false; // the width was written with a leading 0 ("08.3")
    bool Integer = false; // "d": a whole number, the precision is its least number of digits
    std::string Spec = "%1.3f";

    // The format of Text ("1.3", "08.3", "2"), or nothing when Text is not digits[.digits]
    // within the bounds below.
    static bool Parse(std::string_view Text, bool Integer, TNumberFormat& Format);
    std::string Format(double Value) const; // a fixed-point number; a zero shows no minus
    std::string Format(int64_t Value) const;
};
inline constexpr int MaxFormatWidth = 40;
inline constexpr int MaxFormatPrecision = 12;
// Line sections read at most this many numbered keys, whatever MaxLinesSection says.
inline constexpr int32_t MaxLinesSectionLimit = 999;
// Values are read up to this many characters, as the profile-file rules of the posts' home.
inline constexpr size_t MaxPstValueLength = 2047;

// The fifteen sections of template lines.
enum TPstSection : uint8_t {
    psStartOfFile,
    psToolChange,
    psEndOfFile,
    psBeforeLaserRapidMove,
    psFirstLaserEngDotMove,
    psLaserEngDotMove,
    psFirstLaserEngDotGreyMove,
    psLaserEngDotGreyMove,
    psLaserEngGreyFeedMove,
    psLaserEngRapidMove,
    psLaserEngFeedMove,
    psBeforeFirstFeedMove,
    psAfterFirstFeedMove,
    psBeforeLastFeedMove,
    psAfterLastFeedMove,
    psSectionCount
};
// The section names in the file, by TPstSection.
extern const std::array<const char*, psSectionCount> PstSectionNames;

using TStringList = std::vector<std::string>;

class TPostProcessor;

// What a post processor's loading tells the tool window's post page, filled by the page.
struct TPostPageHooks {
    // Puts a language file's texts on the tool window's controls.
    std::function<void(const TMemIniFile& Texts)> Translate;
    // Shows the loaded post: the unit radio buttons, the comment list and the extension field.
    std::function<void(const TPostProcessor& Post)> Loaded;
};

class TPostProcessor {
public:
    TPostProcessor();
    virtual ~TPostProcessor();
    TPostProcessor(const TPostProcessor&) = delete;
    TPostProcessor& operator=(const TPostProcessor&) = delete;

    // Loads the post named by the configuration's Pst from Dir + "/pst/": applies its ".lng"
    // overlay to the tool window (or puts the configured language back), reads every key, adds
    // the warnings of the reading to Reports as one report and tells the post page through
    // PageHooks. A file that exists but cannot be read adds text 783 to Reports, sets LoadFault
    // and raises EPostFileError; the fields keep their defaults.
    void LoadPost(const std::string& Dir, TUserReports& Reports);
    // The reading of the post file that LoadPost does, without the tool window's texts and the
    // post page: every key read, the warnings and an unreadable file reported alike (LoadFault
    // set, EPostFileError raised).
    void ReadPostFile(const std::string& Dir, TUserReports& Reports);
    // Reads every key from Ini; Units 0 inch, 1 millimetre. Sets the configuration's lathe flag
    // when a configuration exists. A value read as the default because the writer does not know
    // it is said in Warnings, which LoadPost reports.
    void ReadPost(const TMemIniFile& Ini, const std::string& Name, uint8_t Units);
    // The file LoadPost reads for the post Name.
    static std::string PostFileName(const std::string& Dir, const std::string& Name);
    // The post's own tool-window texts beside it ("<Name>.lng"), which LoadPost applies when the
    // file is there.
    static std::string PostTextsFileName(const std::string& Dir, const std::string& Name);
    // What LoadPost tells the post page (not owned; it must outlive this); null, no page is told.
    TPostPageHooks* PageHooks = nullptr;
    // Why the post LoadPost was asked for could not be read, naming its file; empty once a post
    // is read. The defaults in its place are not the machine's dialect: no program is written.
    std::string LoadFault;
    // Why no program can be written or simulated: the post asked for could not be read, and the
    // defaults in its place are no machine's dialect. Empty once a post is read.
    std::string PostFault() const;

    // [Default]
    int32_t PstVersion = 2;
    bool XYZModal = false;
    bool GModal = false;
    bool FModal = true;
    bool DelZero = false;
    bool IncrementalMode = false;
    bool OmitZ = false;
    bool LPJPost = false;
    bool Spaces = true;
    std::string FileExtension = "nc";
    std::string StartComment = "(";
    std::string EndComment = ")";
    int32_t MaxLinesSection = 20;
    std::string DialectName = "ISO";
    std::string MachineType;

    // [Block Numbering]
    bool OutputSeq = false;
    std::string SeqPref = "N";
    int32_t SeqStart = 1;
    int32_t SeqInc = 1;
    int32_t SeqMax = 999999;

    // Axes
    std::string XPref = "X", YPref = "Y", ZPref = "Z", RotaryPref = "C";
    double XScale = 1, YScale = 1, ZScale = 1;
    std::string XMode;

    // [ArcDef]
    std::string IPref = "I", JPref = "J", KPref = "K", RPref = "R";
    bool XYModal = true;
    int32_t ArcOutput = 0; // 0 centre words, 1 radius, 2 radius negative over 180 degrees
    int32_t ArcCenter = 1; // 1 absolute, 2 centre - start, 3 start - centre, 4 |start - centre|

    // Tool, feed and laser
    std::string ToolPref = "T";
    std::string Tofflen = "H";
    std::string FeedPref = "F";
    std::string FeedRapid;
    double RapidFeedrate = 2000.0;
    std::string DwellPref = "P";
    std::string GasValuePref = "P", GasDelayPref = "P";
    std::string Power1Pref = "S", Power2Pref = "S";

    // [MCode]
    std::string SpindleCW = "M3", SpindleCCW = "M4", SpindleOff = "M5";
    std::string CoolantOn = "M8", CoolantOff = "M9";
    std::string SpindleCWCoolOn = "M13", SpindleCCWCoolOn = "M14";
    // [GCode], [ShopBot], [CComp]
    std::string XILSuffixCW, XILSuffixCCW;
    std::string SBOXYPref, SBOXYZPref;
    std::string CCompLeft = "G41", CCompRight = "G42", CCompNone = "G40", CCompOffset = "D";

    // [Cycle]
    std::string DepthPrefix = "Z", RefHeightPrefix = "R", RetractHeightPrefix = "Q";
    std::string ReturnRPlane = "G99", ReturnZPlane = "G98";
    std::string PeckIncrementPrefix = "Q", PitchPrefix = "F";

    // Derived values
    std::string PostName;
    std::string UnitPrefix = "MM";
    TNumberFormat AxisFormat, FeedFormat, DwellFormat, RotaryFormat, ToolFormat;
    std::string UnitGCode;
    std::string Separator = " ";
    bool ScaleActive = false;
    int64_t SeqCounter = 1;
    bool HasRapidWord = false;
    bool DiameterMode = false;
    double HomeX = 5.0, HomeZ = 1.0;
    std::array<std::string, 4> MotionCode = {"G0", "G1", "G2", "G3"};
    std::array<bool, 4> ModalG = {false, false, false, false};
    TPostDialect Dialect = pdISO;
    bool LatheMachine = false; // MachineType is exactly "Lathe"

    std::vector<std::string> PostComment; // [Post Comment], shown on the post page
    // What the last ReadPost read as a default because the writer does not know the value.
    std::vector<std::string> Warnings;
    std::array<TStringList, psSectionCount> Sections;
    // BeforeFirstFeedMove, AfterFirstFeedMove, BeforeLastFeedMove, AfterLastFeedMove hold lines.
    std::array<bool, 4> HasFeedMoveSection = {false, false, false, false};
    // Drilling cycles 1 to 3 at indices 0 to 2.
    std::array<TStringList, 3> CycleDef, CycleMove, CycleCancel;
    std::array<bool, 3> CycleExploded = {true, true, true};

    const TStringList& Section(TPstSection S) const { return Sections[S]; }
    // The post has a comment form a controller reads: an opening, and a closing unless the
    // opening comments the rest of the line (a parenthesis does not).
    bool HasCommentForm() const;

private:
    void SetDefaults(uint8_t Units);
    // The parts of ReadPost, each reading the keys of its own sections.
    void ReadNumbering(const TPstReader& r);
    void ReadUnitsAndAxes(const TPstReader& r, bool Inch);
    void ReadArcs(const TPstReader& r);
    void ReadWords(const TPstReader& r);
    void ReadModes(const TPstReader& r);
    void ReadSections(const TPstReader& r);
    void ReadCycles(const TPstReader& r);
    void ReadMachine(const TPstReader& r);
};

// A post file that exists could not be read.
class EPostFileError : public std::runtime_error {
public:
    explicit EPostFileError(const std::string& msg) : std::runtime_error(msg) {}
};

// True when Fault (a post's PostFault) is empty. Else false, with the fault in Reports as every
// command that needs the post refuses: an error captioned 450.
bool PostIsRead(const std::string& Fault, TUserReports& Reports);

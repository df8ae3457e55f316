#pragma once
// The G-code writer: turns machining operations into the lines of an NC program in the dialect
// of the loaded post-processor. Template lines of the post are filled from keywords; motion lines
// are spelled word by word with modal and incremental memory; each operation type has a writer.
//
// G-code drives a machine, so a program is written whole or not at all: a number that is not
// finite, a template line that cannot be filled or an operation without a usable feed raises
// EGCodeError, and the caller writes no file.
#include "QVVertice.h"
#include "UnitPst.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TJobProgress;

// The program cannot be written; the message says why and names the operation when one is at fault.
class EGCodeError : public std::runtime_error {
public:
    explicit EGCodeError(const std::string& msg) : std::runtime_error(msg) {}
};

// V, or EGCodeError naming What when V is no finite number: for values written without a number
// format of the post (a tool's sizes, also in comments, which simulators read).
double FiniteOrRefused(double V, const char* What);

// The value of a number text as the words write it (leading blanks of a width skipped); 0 when
// it holds no number.
double WordValue(std::string_view Text);

// Motion index of the words: 0 rapid, 1 linear, 2 clockwise arc, 3 counter-clockwise arc.
enum TMotion : int { mtRapid = 0, mtLinear = 1, mtArcCW = 2, mtArcCCW = 3 };

// What the keywords and the writers read of the operation being written and of its tool, taken
// from the operation whenever the writer starts on it.
struct TGCodeOpValues {
    // The parameters.
    double ZRapid = 0;    // rapid height
    double TopStock = 0;  // top of the stock
    double ZDepthTot = 0; // total depth (the feed plane of laser operations)
    double IncPassZ = 0;  // step-down (the peck increment of drilling)
    double StockXY = 0;   // the drilling page's pitch
    double ZRetract = 0;  // retract height
    bool RetractOn = false;
    // The tool.
    int32_t ToolNumber = 0;
    double Speed = 0;    // spindle speed; laser power
    int32_t Spindle = 0; // spindle direction (1 clockwise, 2 counter-clockwise); laser minimum power
    double Feed = 0;
    double PlungeFeed = 0;
    bool Coolant = false;
    std::string ToolName;
    double Diameter = 0;
    double CornerRadius = 0;
    double ToolAngle = 0;
    double InsertAngle = 0;
    double Dwell1 = 0, Dwell2 = 0; // laser tools
    bool Gas = false;
    double GasValue = 0, GasDelay = 0;
    // The operation's description, and its title for messages.
    std::string Description;
    std::string Title;
};

// The kinds of operation the writer tells apart (the operation type byte).
enum TGCodeOpKind : uint8_t {
    okContour = 1, // and every type without a writer of its own
    okDrill = 3,
    okRotary = 4,
    okLatheFinish = 7,
    okLaserEngrave = 8,
    okLaserCut = 9,
    okLatheRough = 11,
};

// One toolpath curve as the writer reads it.
struct TGCodePath {
    std::span<const TAVertice3d> Vertices;
    int16_t CompCode = 0; // cutter compensation: 41 left, 42 right, 0 none
    int32_t Code = 0;     // 0 ordinary path, 76 to 79 laser engraving, 81 to 83 drilling cycle 1 to 3
};

// The grid an operation is repeated on: CountX copies along X, DeltaX apart, in each of CountY
// rows DeltaY apart. Copy 0 is the toolpath itself, the others its translated repeats, in the
// order they are written (row by row, along X in each row).
struct TCopyGrid {
    int32_t CountX = 1, CountY = 1;
    double DeltaX = 0, DeltaY = 0;

    bool Repeated() const { return CountX != 1 || CountY != 1; }
    // Why the grid cannot be written ("" when it can): 1 to MaxCopies copies, finite distances.
    std::string Fault() const;
    // The copies made; 1 for a grid with a fault.
    int32_t Count() const { return Fault().empty() ? CountX * CountY : 1; }
    // How far copy K lies from the toolpath.
    double OffsetX(int32_t K) const { return (K % CountX) * DeltaX; }
    double OffsetY(int32_t K) const { return (K / CountX) * DeltaY; }
};

// V moved by (Dx, Dy): its point and its arc centre.
TAVertice3d ShiftedVertex(const TAVertice3d& V, double Dx, double Dy);

// An operation as the writer reads it: its type, its values and its toolpath in order.
struct TGCodeOperation {
    uint8_t OpType = okContour;
    TGCodeOpValues Values;
    std::vector<TGCodePath> Paths;
    TCopyGrid Copies;

    // The first vertex of the first path that has one; null when there is none.
    const TAVertice3d* FirstVertex() const;
    // The last vertex of the last path that has one; null when there is none.
    const TAVertice3d* LastVertex() const;
};

// The longest line written: controllers read lines of at most 255 bytes, and the line's CR LF
// and the reader's own end of text count among them (rs274 takes 251 characters before a CR LF).
inline constexpr size_t MaxLineLength = 250;
// Numbers are written with at most 9 digits before the decimal point, as controllers read them.
inline constexpr double MaxWordValue = 1e9;
// An operation is repeated at most this many times.
inline constexpr int64_t MaxCopies = 1000000;
// A hole is drilled in at most this many pecks.
inline constexpr int64_t MaxPeckPasses = 100000;
// The feed value that stands for a rapid move in FeedWord.
inline constexpr double RapidFeedValue = -2;
// LastPos X and Y while no position is known.
inline constexpr double UnknownPosition = 100000000;

class TScriveGCode : public TPostProcessor {
public:
    TScriveGCode();
    ~TScriveGCode() override;

    // ---- Program ----
    void SetFileName(const std::string& Name) { FileName = Name; }
    void Clear() { Output.clear(); }
    int32_t LineCount() const { return static_cast<int32_t>(Output.size()) - 1; }
    void AddLine(std::string Line);
    // Starts a program with Op: the memory of the words reset, [Start_of_file] written. False,
    // and nothing else done, when the operation has no toolpath vertex. A line of the section (or
    // of [End_of_file] in EndProgram) that cannot be written raises EGCodeError naming Op.
    // EGCodeError with PostFault when the post could not be read.
    bool BeginProgram(const TGCodeOperation& AOp);
    void EndProgram(const TGCodeOperation& AOp);
    // Checks the operation and writes it with the writer of its type; Index is its place among
    // the operations the program writes (0 for the first, and for a program of one operation). Raises
    // EGCodeError, naming the operation, when it has no toolpath, its feed is not a number above 0 or a value
    // is not finite.
    void WriteOperation(const TGCodeOperation& AOp, int32_t Index);
    // Writes Output to FileName, lines ending with CR LF, through a temporary file renamed over
    // the old one only once the whole program is written. Raises EGCodeError with the reason.
    void SaveToFile() const;

    // ---- Templates ----
    void RunSection(TStringList& Target, const TStringList& Section, bool ResetModalTexts,
                    const TAVertice3d& Vertex);
    // The line with its keywords replaced by their words; with KeywordsOnly (a cycle's move line)
    // only the words, joined by the separator, without the line's literal text.
    std::string SubstituteLine(std::string_view Line, bool KeywordsOnly = false);
    std::string EvalKeyword(std::string_view Keyword);
    std::string NextBlockNumber();
    // The first line of the definition (Part 0), move (1) or cancel (2) list of drilling cycle
    // Cycle (1 to 3); Line is left as it was when the list gives none.
    void CycleSectionLine(const TAVertice3d& Vertex, int Cycle, int Part, std::string& Line);
    void ResetModal();
    // A text put into a comment: the comment's delimiters broken and line breaks made spaces,
    // so that nothing of it can end the comment and become machine code.
    std::string CommentSafe(std::string Text) const;
    // A text from a file (a description, a tool or file name) as a comment may hold it; nothing
    // when the post has no comment form.
    std::string FileText(const std::string& Text) const;
    // Text, noted as standing Before characters into the keyword's value: a line too long for a
    // controller shortens it.
    std::string MarkText(std::string Text, size_t Before);

    // ---- Words ----
    std::string GWord(int Motion);
    std::string XWord(double V) { return AxisWord(0, V, 1.0); }
    std::string YWord(double V) { return AxisWord(1, V, 1.0); }
    std::string ZWord(double V) { return AxisWord(2, V, 1.0); }
    std::string XDiameterWord(double V) { return AxisWord(0, V, DiameterMode ? 2.0 : 1.0); }
    // The number text of an axis value without prefix or modal test (SBO); Axis 0 X, 1 Y.
    std::string FormatAxisValue(int Axis, double V);
    std::string IWord(double V) const;
    std::string JWord(double V) const;
    std::string KWord(double V) const;
    std::string RWord(double V) const;
    std::string RotaryWord(double Degrees) const;
    std::string PrefixedValue(const std::string& Prefix, const TNumberFormat& Format, double V) const;
    // The feed word; EGCodeError when F is not a number above 0 (RapidFeedValue aside).
    std::string FeedWord(double F);
    std::string ToolWord(int32_t N);
    std::string ArcCentreWords(const TAVertice3d& V);
    std::string JoinWords(std::initializer_list<std::string_view> Words) const;
    // A number with DelZero's trailing zeros stripped; raises EGCodeError when V is not finite.
    std::string FormatStripped(const TNumberFormat& Format, double V) const;

    // ---- Operation writers ----
    void WriteContour(const TGCodeOperation& AOp);
    void WriteLaserCut(const TGCodeOperation& AOp, int32_t Index);
    void WriteLathe(const TGCodeOperation& AOp);
    void WriteDrill(const TGCodeOperation& AOp);
    void WriteLaserEngraving(const TGCodeOperation& AOp);
    void WriteRotary(const TGCodeOperation& AOp);
    void WriteExplodedCycle(const TGCodePath& Path, int Cycle);

    // ---- Motion lines ----
    std::string MoveLine(const TAVertice3d& V, bool Rapid);
    std::string MoveLineXYZ(const TAVertice3d& V, bool Rapid);
    std::string LatheMoveLine(const TAVertice3d& V);
    std::string ZMoveLine(int Feed, double Z);

    TStringList Output;
    const TAVertice3d* CurrentVertex = nullptr;
    TAVertice3d LastPos;
    int16_t CompCode = 0;
    std::array<double, 3> LastAbs = {0, 0, 0};
    // The last X, Y, Z, motion-code and feed texts written, for modal suppression.
    std::array<std::string, 5> LastText;
    int32_t CurrentTool = 0;
    std::string FileName;
    TGCodeOpValues Values; // of the operation being written
    bool FirstMove = false;
    TStringList Keywords;
    TStringList KeywordHelp;
    // Told of the laser engraving's progress; breaking it off ends the program unwritten.
    TJobProgress* Progress;

    // What the machine was last told of its spindle and coolant by the keywords that tell it. An
    // item no line has told is not known: the post does not manage it, and it is not re-stated.
    struct TSpindleState {
        bool SpeedKnown = false, DirectionKnown = false, CoolantKnown = false;
        int64_t Speed = 0;
        int32_t Direction = 0; // 0 stopped, 1 clockwise, 2 counter-clockwise
        bool Coolant = false;
        // A laser's powers as its power words last wrote them ([power1], [power2]).
        std::optional<std::string> Power1, Power2;
        // The assist gas as its words last told it: switched on or off where [if_gason] stood,
        // its value by [gas_value] (empty while the gas was off).
        std::optional<bool> GasOn;
        std::optional<std::string> GasValue;
    };
    TSpindleState Told;

private:
    enum TLastText { ltX = 0, ltY = 1, ltZ = 2, ltG = 3, ltF = 4 };
    // The motion of a move in the plane and its X, Y and centre words.
    struct TPlaneWords {
        int Motion = mtRapid;
        std::string X, Y, Centre;
        bool Empty() const { return X.empty() && Y.empty() && Centre.empty(); }
    };
    // The words of a move to V, X's and Y's memory taken (LastPos is left to the caller, whose
    // own words may still read it).
    TPlaneWords PlaneWords(const TAVertice3d& V, bool Rapid);
    std::string AxisWord(int Axis, double V, double Factor);
    // The incremental step of 1 to 3 of an axis word: the value to format, or false when the
    // move is dropped.
    bool AxisValue(int Axis, double V, double Factor, double& Out, std::string& Text);
    const std::string& AxisPref(int Axis) const;
    double AxisScale(int Axis) const;
    std::string ISOLine(const TAVertice3d& V, bool Rapid, bool WithZ);
    std::string XILLine(const TAVertice3d& V, bool Rapid);
    std::string HEILine(const TAVertice3d& V, bool Rapid);
    std::string SBOLine(const TAVertice3d& V, bool Rapid);
    std::string DialectLine(const TAVertice3d& V, bool Rapid);
    std::string LatheLine(const TAVertice3d& V);
    // V as its move is written: an arc too small for the axis format's last digit as a line.
    TAVertice3d AsWritten(const TAVertice3d& V) const;
    // The ends of all but the last piece of an arc to V that the radius form must write in pieces;
    // empty for any other move.
    std::vector<TAVertice3d> RadiusArcPieces(const TAVertice3d& V, bool Rapid) const;
    void ResetProgram();
    void SetOperation(const TGCodeOperation& AOp);
    // Writes one copy of the operation with the writer of its type.
    void WriteCopy(const TGCodeOperation& AOp, int32_t Index);
    void ToolChange(const TGCodeOperation& AOp);
    // Tells the machine the operation's spindle speed, direction and coolant where they differ
    // from what it was last told, with the spindle and coolant lines of the post's tool change.
    void RestateSpindle(const TAVertice3d& Vertex);
    // The operation's speed differs from the one a [speed] word told the machine.
    bool SpeedToTell() const;
    bool SpindleLineNeeded(std::string_view Line) const;
    // Tells the laser the operation's powers where they differ from what it was last told: a
    // laser record shares its tool number with the one before, so no tool change tells it.
    void RestateLaserPower(const TAVertice3d& Vertex);
    bool PowerLineNeeded(std::string_view Line) const;
    // Tells the laser the operation's assist gas, with the gas lines of the post's tool change (or
    // of its start), where the gas is on and differs from the one last told.
    void RestateGas(const TAVertice3d& Vertex);
    bool GasToTell() const;
    // The [gas_value] word of the operation: empty when its gas is off.
    std::string GasValueWord() const;
    void PowerOverwritten();
    void TellSpindle(int32_t Direction);
    void TellCoolant(bool On);
    void Approach(const TAVertice3d& S, bool ViaRetract);
    void WritePaths(const TGCodeOperation& AOp, bool Laser, int32_t Index);
    void FeedMoves(const TGCodePath& Path, bool XYOnly);
    void CycleMoveLines(const TGCodePath& Path, int Cycle);
    bool AtLastPos(const TAVertice3d& V) const;
    void WriteEngravingLine(const TGCodePath& Path, bool& First);
    void WriteEngravingDots(const TGCodePath& Path, int Step, bool Grey);

    // The keywords that read the operation and its tool, by their index in Keywords.
    std::string OperationKeyword(int Index);

    bool BlockFlag = false;
    // Where MarkText put a text from a file into the value of the keyword being evaluated.
    struct TTextSpan {
        size_t At = std::string::npos;
        size_t Length = 0;
    };
    TTextSpan TextInValue;
};

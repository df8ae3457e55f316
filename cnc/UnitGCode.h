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
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TOpManagerField;
class TCurvaNci3d;

// The program cannot be written; the message says why and names the operation when one is at fault.
class EGCodeError : public std::runtime_error {
public:
    explicit EGCodeError(const std::string& msg) : std::runtime_error(msg) {}
};

// Motion index of the words: 0 rapid, 1 linear, 2 clockwise arc, 3 counter-clockwise arc.
enum TMotion : int { mtRapid = 0, mtLinear = 1, mtArcCW = 2, mtArcCCW = 3 };

// The feed value that stands for a rapid move in FeedWord.
inline constexpr double RapidFeedValue = -2;
// LastPos X and Y while no position is known.
inline constexpr double UnknownPosition = 100000000;

class TScriveGCode : public TPostProcessor {
public:
    TScriveGCode();
    ~TScriveGCode() override;

    // ---- Program ----
    void SetOperation(const TOpManagerField* AOp) { Op = AOp; }
    void SetFileName(const std::string& Name) { FileName = Name; }
    // Starts a program; false, and nothing else done, when the operation has no toolpath vertex.
    bool BeginProgram(const TOpManagerField& AOp);
    void EndProgram(const TOpManagerField& AOp);
    void Clear() { Output.clear(); }
    int32_t LineCount() const { return static_cast<int32_t>(Output.size()) - 1; }
    void AddLine(const std::string& Line);
    // Writes Output to FileName, lines ending with CR LF, through a temporary file renamed over
    // the old one only once the whole program is written. Raises EGCodeError with the reason.
    void SaveToFile() const;
    // Writes the program of the operations in order (the first starts it, the last ends it)
    // into Output. Raises EGCodeError for an operation without toolpath or with a bad feed.
    void WriteOperation(const TOpManagerField& AOp, int32_t Index);

    // ---- Templates ----
    void RunSection(TStringList& Target, const TStringList& Section, bool ResetModalTexts,
                    const TAVertice3d& Vertex);
    std::string SubstituteLine(std::string_view Line);
    std::string EvalKeyword(std::string_view Keyword);
    std::string NextBlockNumber();
    // The first line of the definition (Part 0), move (1) or cancel (2) list of drilling cycle
    // Cycle (1 to 3); Line is left as it was when the list gives none.
    void CycleSectionLine(const TAVertice3d& Vertex, int Cycle, int Part, std::string& Line);
    void ResetModal();
    // A text put into a comment: the comment's delimiters broken and line breaks made spaces,
    // so that nothing of it can end the comment and become machine code.
    std::string CommentSafe(std::string Text) const;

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
    std::string FeedWord(double F);
    std::string ToolWord(int32_t N);
    std::string ArcCentreWords(const TAVertice3d& V);
    std::string JoinWords(std::initializer_list<std::string_view> Words) const;
    // A number with DelZero's trailing zeros stripped; raises EGCodeError when V is not finite.
    std::string FormatStripped(const TNumberFormat& Format, double V) const;

    // ---- Motion lines ----
    std::string MoveLine(const TAVertice3d& V, bool Rapid);
    std::string MoveLineXYZ(const TAVertice3d& V, bool Rapid);
    std::string LatheMoveLine(const TAVertice3d& V);
    std::string ZMoveLine(int Feed, double Z);

    // ---- Operation writers ----
    void WriteContour(const TOpManagerField& AOp);
    void WriteLaserCut(const TOpManagerField& AOp, int32_t Index);
    void WriteLathe(const TOpManagerField& AOp);
    void WriteDrill(const TOpManagerField& AOp);
    void WriteLaserEngraving(const TOpManagerField& AOp);
    void WriteRotary(const TOpManagerField& AOp);
    void WriteExplodedCycle(const TCurvaNci3d& Curve, int Cycle);

    TStringList Output;
    const TAVertice3d* CurrentVertex = nullptr;
    TAVertice3d LastPos;
    int16_t CompCode = 0;
    std::array<double, 3> LastAbs = {0, 0, 0};
    // The last X, Y, Z, motion-code and feed texts written, for modal suppression.
    std::array<std::string, 5> LastText;
    int32_t CurrentTool = 0;
    std::string FileName;
    const TOpManagerField* Op = nullptr;
    bool FirstMove = false;
    TStringList Keywords;
    TStringList KeywordHelp;

private:
    enum TLastText { ltX = 0, ltY = 1, ltZ = 2, ltG = 3, ltF = 4 };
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
    void ResetProgram();
    void ToolChange(const TOpManagerField& AOp);
    void FeedMoves(const TCurvaNci3d& Curve, bool XYOnly);
    void CycleMoveLines(const TCurvaNci3d& Curve, int Cycle);
    bool AtLastPos(const TAVertice3d& V) const;
    void WriteEngravingLine(const TCurvaNci3d& Curve, bool& First);
    void WriteEngravingDots(const TCurvaNci3d& Curve, int Step, bool Grey);
    void CheckOperation(const TOpManagerField& AOp) const;

    // The keywords that read the operation Op and its tool, by their index in Keywords.
    std::string OperationKeyword(int Index);
    // What keywords read of the operation Op and its tool (0 or empty without one).
    double ToolFeed() const;
    double ToolPlungeFeed() const;
    double ToolSpeed() const;
    double ToolDiameter() const;
    int32_t ToolNumber() const;
    double ParamZRapid() const;
    double ParamZRetract() const;
    bool ParamRetractOn() const;
    bool ToolGasOn() const;

    bool BlockFlag = false;
};

// The program-wide writer; every chosen post is loaded into it.
extern TScriveGCode GCodeWriter;

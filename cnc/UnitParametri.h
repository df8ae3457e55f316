#pragma once
// The parameter block of a machining operation: the tool record, heights and depths, the
// strategy of its type, lead-in and lead-out, holding tabs, the lathe home position and moves,
// the option switches and, through the base class, the repetition on a grid. One record serves
// every type; the pages of each type show the fields that type uses.
//
// Stream (drawing file, current tag "QV-3.6"; older tags lack what their gates say):
//   tool record (drawing form) | Int32 CompSide | Double CompOffset | byte LayerPriority |
//   from "QV-001": Int32 EntryKind, Double EntryValue, Int32 ExitKind, Double ExitValue,
//     byte InOutMid, byte MakeTab | "QV-001" and "QV-002" only: 10 legacy bytes | from "QV-001":
//     the tab list |
//   Double ZRapid, TopStock, ZDepthTot, IncPassZ, StockXY | Int32 NRoughCuts | Double RoughSize |
//   Int32 NFinishCuts | Double FinishSize | Int32 NumPasses | Double PassDepth | Int32 LastPass |
//   Double LastPassDepth | byte DepthCutOrder, CutMethod | Double StepOver | byte SpiralInOut |
//   Double ZigZagAngle | Int32 PocType, DrillCycle | byte MaskArcs, 7 reserved, Double MaskDia,
//   MaskTol | UInt16 CutRules | Int32 PocketEntry | UInt16 flag word | Double MarginX, MarginY,
//   ZBottom, Resolution | Single LatheHomeX, LatheHomeZ | type 12 only: the label |
//   Single ZRetract | 28 reserved bytes | after "QV-003": the repetition block.
//
// Lathe operations keep their entry and exit moves in the reserved bytes: four Singles (entry X,
// Y, exit X, Y) and the byte 1 after them. Older readers skip these bytes; a block without the
// byte gives the moves of a new operation.
#include "QVTypes.h"
#include "UnitTab.h"
#include "UnitUtensili.h"

#include <cstdint>
#include <memory>
#include <string>

class TEtichetta;
class TStreamReader;
class TStreamWriter;

// The operation types (one byte in memory, an Int32 in the file).
enum TCncOpType : uint8_t {
    otNone = 0, // the type of an old file's operation until its stored type is read
    otContour = 1,
    otPocket = 2,
    otDrill = 3,
    otRotary = 4,
    otParallel = 5,
    otMillNoPages = 6,
    otLatheFinish = 7,
    otLaserEngrave = 8,
    otLaserCut = 9,
    otNoTool = 10, // the loader's placeholder before the stored type is read
    otLatheRough = 11,
    otLabel = 12,
    otLaserPocket = 13,
};

bool IsLatheType(uint8_t OpType);
bool IsLaserType(uint8_t OpType);
// The types a file may store: 1 to 9, 11 to 13.
bool IsStorableType(int32_t OpType);

// The repetition of an operation on a grid: CountX copies along X at DeltaX, CountY along Y.
// Stream: byte Enabled, and only when it is not 0: Int32 CountX, CountY, Double DeltaX, DeltaY.
class TParamTrasforma {
public:
    virtual ~TParamTrasforma();

    void SaveRepetition(TStreamWriter& Stream) const;
    void LoadRepetition(TStreamReader& Stream);

    int32_t CountX = 1;
    int32_t CountY = 1;
    double DeltaX = 0;
    double DeltaY = 0;
    // The repetition is on (and its panel shown).
    uint8_t Enabled = 0;

    // Told when a block goes, so that the repetition panel showing it lets go of it.
    static inline void (*OnGone)(const TParamTrasforma* Params) = nullptr;
};

// Bits of the flag word.
enum TParamFlag : uint16_t {
    pfKeepToolDown = 1 << 0,
    pfParRough = 1 << 1,
    pfLatheEntryOn = 1 << 2,
    pfLatheExitOn = 1 << 3,
    pfLatheHome = 1 << 4,
    pfG41G42 = 1 << 5,
    pfFinFace = 1 << 6,
    pfDisabled = 1 << 7, // the operation's own flag, passed in and out
    pfRetractOn = 1 << 8,
};

class TParametriOperazione : public TParamTrasforma {
public:
    // The tool record of the type (none for type 10), an empty tab list, every number 0.
    explicit TParametriOperazione(uint8_t OpType);
    ~TParametriOperazione() override;
    TParametriOperazione(const TParametriOperazione&) = delete;
    TParametriOperazione& operator=(const TParametriOperazione&) = delete;

    // A new record of the type's kind in place of the old one: lathe for 7 and 11, laser for 8,
    // 9 and 13, none for 10, mill for all others.
    void CreateTool(uint8_t Type);
    // Old files store the type after the parameters, which are read with a mill record: a record
    // of another kind than the type's becomes one of the type's kind with the shared fields, so
    // that the operation is written as its type is read again.
    void MatchToolToType(uint8_t Type);

    void SaveToStream(TStreamWriter& Stream, uint8_t Type, bool Disabled) const;
    // Reads the block of a file with FileTag for an operation of Type into this block (made with
    // that type's tool record). Any failure raises ECADFileNotValid "LoadFromStream: Invalid
    // stream.": a short stream, a count past the end, a non-finite height or depth, a block
    // without a tool record.
    void LoadFromStream(TStreamReader& Stream, const std::string& FileTag, bool& Disabled, uint8_t Type);

    // The moves of a new lathe operation in the configured unit.
    void SetDefaultLatheMoves();

    uint16_t FlagWord(bool Disabled) const;
    // Sets the flags from the word; answers the disabled bit.
    bool SetFlagWord(uint16_t Word);

    // Throws ECADCoreException with a clear text when a field that the output reads as an index
    // or a count is out of its range (a damaged or hand-made file).
    void CheckForOutput() const;

    std::unique_ptr<TDatiUtBase> Tool;
    int32_t CompSide = 0; // -1 outside, 0 off, 1 inside
    double CompOffset = 0;
    int32_t EntryKind = 0;
    double EntryValue = 0;
    int32_t ExitKind = 0;
    double ExitValue = 0;
    bool InOutMid = false;
    bool MaskArcs = false;
    double MaskDia = 0;
    double MaskTol = 0;
    double MarginX = 0, MarginY = 0;
    double ZBottom = 0;
    double Resolution = 0;
    bool ParRough = false;
    double ZRapid = 0;
    double TopStock = 0;
    double ZDepthTot = 0;
    double IncPassZ = 0;
    double StockXY = 0;
    int32_t NRoughCuts = 0;
    double RoughSize = 0;
    int32_t NFinishCuts = 0;
    double FinishSize = 0;
    int32_t NumPasses = 0;
    double PassDepth = 0;
    int32_t LastPass = 0;
    double LastPassDepth = 0;
    bool DepthCutOrder = false;
    uint8_t CutMethod = 0;
    bool LayerPriority = false;
    uint16_t CutRules = 0;
    double StepOver = 0;
    bool SpiralInOut = false;
    double ZigZagAngle = 0;
    int32_t PocType = 0;
    int32_t DrillCycle = 0;
    bool MakeTab = false;
    TListaTab Tabs;
    int32_t PocketEntry = 0;
    bool KeepToolDown = false;
    bool LatheHome = false;
    double LatheHomeX = 0, LatheHomeZ = 0;
    TVector2D LatheEntry, LatheExit;
    bool LatheEntryOn = false, LatheExitOn = false;
    bool FinFace = false;
    bool G41G42 = false;
    uint8_t OpType = 0;
    std::unique_ptr<TEtichetta> Label; // type 12 only
    double ZRetract = 0;
    bool RetractOn = false;
};

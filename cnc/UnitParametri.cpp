/*
 * Holds and serialises the parameter block of a machining operation. SaveToStream writes the
 * fields in one fixed order, and LoadFromStream reads them back in the same order. While reading,
 * it skips or defaults what older file tags lack, then refuses any non-finite number; on failure
 * it drops the label and tabs before raising ECADFileNotValid. Lathe entry and exit moves travel
 * in the 28 reserved bytes as little-endian Singles followed by a mark byte, so other types leave
 * those bytes zero. CheckForOutput guards the counts and indices before output uses them.
 */
#include "UnitParametri.h"

#include "CADExceptions.h"
#include "QVStream.h"
#include "QVVariabili.h"
#include "UnitConfig.h"
#include "UnitCurva3d.h"
#include "UnitEtichetta.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <typeinfo>

namespace {

// Bytes kept between MaskArcs and MaskDia: written as zeros and skipped on reading, so their
// content never reaches a field.
constexpr size_t HoleFilterReserved = 7;
// Extra bytes that files tagged from "QV-001" up to, but not including, "QV-003" carry after
// MakeTab; they are skipped on reading.
constexpr size_t LegacyBytes = 10;
// Size of the block after ZRetract. SaveToStream also reuses a zero buffer of this size for the
// hole-filter gap, so it must stay at least HoleFilterReserved.
constexpr size_t ReservedBytes = 28;
// Where the lathe moves sit in the reserved bytes, and the byte that says they are there.
constexpr size_t LatheMovesMark = 16;

// Throws the stream error at the first NaN or infinity among Values; an empty list passes.
void RequireFinite(std::initializer_list<double> Values)
{
    for (double v : Values)
        if (!std::isfinite(v))
            throw ECADFileNotValid(InvalidStream);
}

// The fields stored as Singles: a value past a Single's range is stored as its largest, so that
// the file reads again (an infinity would be refused).
float ToSingle(double V)
{
    // Clamping to the largest finite float keeps the cast from producing an infinity; for example,
    // 1e40 is stored as about 3.4e38.
    constexpr double Max = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(V, -Max, Max));
}

float SingleAt(const uint8_t* Bytes)
{
    uint32_t bits = 0;
    // Assembles the 32 bits little-endian, whatever the host's byte order: Bytes[3] ends up in the
    // top byte and Bytes[0] in the lowest.
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | Bytes[i];
    return std::bit_cast<float>(bits);
}

void PutSingle(uint8_t* Bytes, float V)
{
    // Writes the bit pattern low byte first, mirroring SingleAt, so a value written here reads
    // back bit for bit.
    const uint32_t bits = std::bit_cast<uint32_t>(V);
    for (int i = 0; i < 4; ++i)
        Bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
}

} // namespace

bool IsLatheType(uint8_t OpType)
{
    return OpType == otLatheFinish || OpType == otLatheRough;
}

bool IsLaserType(uint8_t OpType)
{
    return OpType == otLaserEngrave || OpType == otLaserCut || OpType == otLaserPocket;
}

bool IsStorableType(int32_t OpType)
{
    // Relies on the enum being numbered without gaps from otContour to otLaserPocket; otNone, the
    // placeholder otNoTool and anything outside that span are refused.
    return OpType >= otContour && OpType <= otLaserPocket && OpType != otNoTool;
}

// ---- repetition ----

TParamTrasforma::~TParamTrasforma()
{
    // The hook is static, so one listener hears about every block destroyed, each
    // TParametriOperazione included.
    if (OnGone)
        OnGone(this);
}

void TParamTrasforma::SaveRepetition(TStreamWriter& Stream) const
{
    // A switched-off repetition writes only its Enabled byte. On loading, its counts and deltas
    // therefore keep whatever the block already held, which is 1, 1, 0 and 0 for a new block.
    Stream.WriteByte(Enabled);
    if (!Enabled)
        return;
    Stream.WriteInt32(CountX);
    Stream.WriteInt32(CountY);
    Stream.WriteDouble(DeltaX);
    Stream.WriteDouble(DeltaY);
}

void TParamTrasforma::LoadRepetition(TStreamReader& Stream)
{
    Enabled = Stream.ReadByte();
    if (!Enabled)
        return;
    CountX = Stream.ReadInt32();
    CountY = Stream.ReadInt32();
    DeltaX = Stream.ReadDouble();
    DeltaY = Stream.ReadDouble();
    // Counts are not range-checked here; CheckForOutput refuses counts below 1 or above a million
    // before output.
    RequireFinite({DeltaX, DeltaY});
}

// ---- parameters ----

TParametriOperazione::TParametriOperazione(uint8_t Type) : OpType(Type)
{
    // The tool record matches Type from the start, so LoadFromStream can read the layout of that
    // type's tool record.
    CreateTool(Type);
}

TParametriOperazione::~TParametriOperazione()
{
    // Markers exist only while the operation is edited on a drawing.
    if (::Drawing)
        Tabs.RemoveMarkers(*::Drawing);
}

void TParametriOperazione::CreateTool(uint8_t Type)
{
    // otNone, otLabel and any value outside the enum all fall through to a mill record.
    if (Type == otNoTool)
        Tool.reset();
    else if (IsLatheType(Type))
        Tool = std::make_unique<TDatiUtTornio>();
    else if (IsLaserType(Type))
        Tool = std::make_unique<TDatiLaser>();
    else
        Tool = std::make_unique<TDatiUtFresa>();
}

void TParametriOperazione::MatchToolToType(uint8_t Type)
{
    // The old record is set aside so that its read values survive when the new type wants the same
    // kind.
    std::unique_ptr<TDatiUtBase> old = std::move(Tool);
    CreateTool(Type);
    // When the new type has no record (type 10), the old one is discarded; when there was no old
    // record, the fresh one is kept.
    if (!Tool || !old)
        return;
    const TDatiUtBase& made = *Tool;
    const TDatiUtBase& read = *old;
    // Dynamic types are compared. For example, a mill record read before the type turns out to be
    // 7 becomes a lathe record carrying only the shared fields.
    if (typeid(made) == typeid(read))
        Tool = std::move(old);
    else
        Tool->AssignShared(*old);
}

void TParametriOperazione::SetDefaultLatheMoves()
{
    // Units 0 means inch; with no configuration the metric moves are used.
    const bool inch = AppConfig && AppConfig->Units == 0;
    LatheEntry = inch ? TVector2D{-0.1, 0} : TVector2D{-2, 0};
    // The exit move has equal X and Y components, smaller in inch than in metric.
    const double d = inch ? 0.07071067811865475 : 1.4142135623730951;
    LatheExit = {d, d};
}

uint16_t TParametriOperazione::FlagWord(bool Disabled) const
{
    // Disabled is not a field of this block, so it comes from the argument; bits 9 to 15 always
    // stay 0.
    uint16_t w = 0;
    const auto set = [&w](bool On, TParamFlag Bit) {
        if (On)
            w |= Bit;
    };
    set(KeepToolDown, pfKeepToolDown);
    set(ParRough, pfParRough);
    set(LatheEntryOn, pfLatheEntryOn);
    set(LatheExitOn, pfLatheExitOn);
    set(LatheHome, pfLatheHome);
    set(G41G42, pfG41G42);
    set(FinFace, pfFinFace);
    set(Disabled, pfDisabled);
    set(RetractOn, pfRetractOn);
    return w;
}

bool TParametriOperazione::SetFlagWord(uint16_t Word)
{
    // Bits not listed are ignored, and the disabled bit is returned rather than stored: for
    // example, 0x0081 sets KeepToolDown and returns true.
    KeepToolDown = Word & pfKeepToolDown;
    ParRough = Word & pfParRough;
    LatheEntryOn = Word & pfLatheEntryOn;
    LatheExitOn = Word & pfLatheExitOn;
    LatheHome = Word & pfLatheHome;
    G41G42 = Word & pfG41G42;
    FinFace = Word & pfFinFace;
    RetractOn = Word & pfRetractOn;
    return Word & pfDisabled;
}

void TParametriOperazione::SaveToStream(TStreamWriter& Stream, uint8_t Type, bool Disabled) const
{
    // Every type except 10 has a tool record, and a type-10 block cannot be saved.
    RASTREL_ASSERT(Tool != nullptr);
    Tool->SaveToStream(Stream, TToolForm::Drawing);
    Stream.WriteInt32(CompSide);
    Stream.WriteDouble(CompOffset);
    Stream.WriteBool(LayerPriority);
    Stream.WriteInt32(EntryKind);
    Stream.WriteDouble(EntryValue);
    Stream.WriteInt32(ExitKind);
    Stream.WriteDouble(ExitValue);
    Stream.WriteBool(InOutMid);
    Stream.WriteBool(MakeTab);
    Tabs.SaveToStream(Stream);
    for (double v : {ZRapid, TopStock, ZDepthTot, IncPassZ, StockXY})
        Stream.WriteDouble(v);
    Stream.WriteInt32(NRoughCuts);
    Stream.WriteDouble(RoughSize);
    Stream.WriteInt32(NFinishCuts);
    Stream.WriteDouble(FinishSize);
    Stream.WriteInt32(NumPasses);
    Stream.WriteDouble(PassDepth);
    Stream.WriteInt32(LastPass);
    Stream.WriteDouble(LastPassDepth);
    Stream.WriteBool(DepthCutOrder);
    Stream.WriteByte(CutMethod);
    Stream.WriteDouble(StepOver);
    Stream.WriteBool(SpiralInOut);
    Stream.WriteDouble(ZigZagAngle);
    Stream.WriteInt32(PocType);
    Stream.WriteInt32(DrillCycle);
    Stream.WriteBool(MaskArcs);
    // One zero buffer serves the hole-filter gap; only its first 7 bytes are written.
    const uint8_t zeros[ReservedBytes] = {};
    Stream.WriteBytes(zeros, HoleFilterReserved);
    Stream.WriteDouble(MaskDia);
    Stream.WriteDouble(MaskTol);
    Stream.WriteUInt16(CutRules);
    Stream.WriteInt32(PocketEntry);
    Stream.WriteUInt16(FlagWord(Disabled));
    for (double v : {MarginX, MarginY, ZBottom, Resolution})
        Stream.WriteDouble(v);
    // The lathe home position is stored in single precision, so a round trip can change its last
    // digits.
    Stream.WriteSingle(ToSingle(LatheHomeX));
    Stream.WriteSingle(ToSingle(LatheHomeZ));
    // The label sits inside the fixed layout, so a reader must know the type before it reaches
    // this point.
    if (Type == otLabel) {
        RASTREL_ASSERT(Label != nullptr);
        Label->SaveToStream(Stream);
    }
    Stream.WriteSingle(ToSingle(ZRetract));
    // Non-lathe types write 28 zero bytes, so their mark byte reads back as 0.
    uint8_t reserved[ReservedBytes] = {};
    if (IsLatheType(Type)) {
        PutSingle(reserved, ToSingle(LatheEntry.X));
        PutSingle(reserved + 4, ToSingle(LatheEntry.Y));
        PutSingle(reserved + 8, ToSingle(LatheExit.X));
        PutSingle(reserved + 12, ToSingle(LatheExit.Y));
        reserved[LatheMovesMark] = 1;
    }
    Stream.WriteBytes(reserved, ReservedBytes);
    SaveRepetition(Stream);
}

void TParametriOperazione::LoadFromStream(TStreamReader& Stream, const std::string& FileTag, bool& Disabled,
                                          uint8_t Type)
{
    try {
        // A block built for type 10 has no tool record and cannot be read.
        if (!Tool)
            throw ECADFileNotValid(InvalidStream);
        // OpType is set before any read, so it holds Type even when reading then fails.
        OpType = Type;
        Tool->LoadFromStream(Stream, TToolForm::Drawing);
        CompSide = Stream.ReadInt32();
        CompOffset = Stream.ReadDouble();
        LayerPriority = Stream.ReadBool();
        if (TagAtLeast(FileTag, "QV-001")) {
            EntryKind = Stream.ReadInt32();
            EntryValue = Stream.ReadDouble();
            ExitKind = Stream.ReadInt32();
            ExitValue = Stream.ReadDouble();
            InOutMid = Stream.ReadBool();
            MakeTab = Stream.ReadBool();
            // Only tags "QV-001" and "QV-002" carry the legacy bytes before the tab list.
            if (!TagAtLeast(FileTag, "QV-003"))
                Stream.Skip(LegacyBytes);
            // The tab list receives only the first six characters of the tag.
            Tabs.LoadFromStream(Stream, FileTag.substr(0, 6));
        }
        ZRapid = Stream.ReadDouble();
        TopStock = Stream.ReadDouble();
        ZDepthTot = Stream.ReadDouble();
        IncPassZ = Stream.ReadDouble();
        StockXY = Stream.ReadDouble();
        NRoughCuts = Stream.ReadInt32();
        RoughSize = Stream.ReadDouble();
        NFinishCuts = Stream.ReadInt32();
        FinishSize = Stream.ReadDouble();
        NumPasses = Stream.ReadInt32();
        PassDepth = Stream.ReadDouble();
        LastPass = Stream.ReadInt32();
        LastPassDepth = Stream.ReadDouble();
        DepthCutOrder = Stream.ReadBool();
        CutMethod = Stream.ReadByte();
        StepOver = Stream.ReadDouble();
        SpiralInOut = Stream.ReadBool();
        ZigZagAngle = Stream.ReadDouble();
        PocType = Stream.ReadInt32();
        DrillCycle = Stream.ReadInt32();
        MaskArcs = Stream.ReadBool();
        Stream.Skip(HoleFilterReserved);
        MaskDia = Stream.ReadDouble();
        MaskTol = Stream.ReadDouble();
        CutRules = Stream.ReadUInt16();
        PocketEntry = Stream.ReadInt32();
        // Files before "QV-001" still hold these two values in the stream; they are read to keep
        // the position, then reset to 0.
        if (!TagAtLeast(FileTag, "QV-001")) {
            CutRules = 0;
            PocketEntry = 0;
        }
        // Disabled is only ever raised, never cleared, so the caller's value stands when the bit
        // is off.
        if (SetFlagWord(Stream.ReadUInt16()))
            Disabled = true;
        MarginX = Stream.ReadDouble();
        MarginY = Stream.ReadDouble();
        ZBottom = Stream.ReadDouble();
        Resolution = Stream.ReadDouble();
        LatheHomeX = Stream.ReadSingle();
        LatheHomeZ = Stream.ReadSingle();
        // A fresh label replaces any earlier one; for other types Label is left as it was.
        if (Type == otLabel)
            Label = std::make_unique<TEtichetta>(Stream, FileTag.substr(0, 6));
        ZRetract = Stream.ReadSingle();
        // Older tags have no retract height of their own, so it follows ZRapid and the retract
        // option is off.
        if (!TagAtLeast(FileTag, "QV-3.6")) {
            ZRetract = ZRapid;
            RetractOn = false;
        }
        uint8_t reserved[ReservedBytes];
        Stream.ReadBytes(reserved, ReservedBytes);
        if (IsLatheType(Type)) {
            // Without the mark byte, the reserved bytes are treated as empty and the moves of a
            // new operation are set.
            if (reserved[LatheMovesMark] == 1) {
                LatheEntry = {SingleAt(reserved), SingleAt(reserved + 4)};
                LatheExit = {SingleAt(reserved + 8), SingleAt(reserved + 12)};
                RequireFinite({LatheEntry.X, LatheEntry.Y, LatheExit.X, LatheExit.Y});
            } else {
                SetDefaultLatheMoves();
            }
        }
        // This is a plain string comparison: "QV-3.6" passes because '3' sorts after '0', while
        // "QV-003" itself does not, so a file with that tag ends before the repetition block.
        if (FileTag.substr(0, 6) > "QV-003")
            LoadRepetition(Stream);
        // Heights and depths go straight into the G-code; sizes, angles, margins, tabs and the
        // tool's numbers into the toolpath.
        RequireFinite({ZRapid, TopStock, ZDepthTot, IncPassZ, StockXY, PassDepth, LastPassDepth, ZRetract,
                       ZBottom, LatheHomeX, LatheHomeZ, CompOffset});
        RequireFinite(
            {RoughSize, FinishSize, StepOver, ZigZagAngle, MaskDia, MaskTol, EntryValue, ExitValue});
        RequireFinite({MarginX, MarginY, Resolution, Tabs.TabWidth, Tabs.TabThickness});
        for (const auto& tab : Tabs.Tabs) {
            const TDatiTab& t = *tab;
            RequireFinite({t.PickPoint.X, t.PickPoint.Y, t.ChainPoint.X, t.ChainPoint.Y, t.Distance});
        }
        // The tool record's own numbers get the same finiteness check.
        if (!ToolNumbersFinite(*Tool))
            throw ECADFileNotValid(InvalidStream);
    } catch (const ECADFileNotValid&) {
        // Only ECADFileNotValid is caught. The label and tab lists read so far are dropped so a
        // half-read block keeps none of them, then a new error with the stream text is raised.
        Label.reset();
        Tabs.Tabs.clear();
        Tabs.ListLines.clear();
        throw ECADFileNotValid(InvalidStream);
    }
}

void TParametriOperazione::CheckForOutput() const
{
    // Each failing check throws at once, so only the first bad field is named.
    const auto fail = [](const std::string& What, int64_t Value) {
        throw ECADCoreException("The operation's " + What + " " + std::to_string(Value) +
                                " is out of range: the file may be damaged.");
    };
    // CompSide must be -1, 0 or 1; PocType and DrillCycle must be 0 to 9.
    if (CompSide < -1 || CompSide > 1)
        fail("cutter compensation side", CompSide);
    if (PocType < 0 || PocType > 9)
        fail("pocket type", PocType);
    if (DrillCycle < 0 || DrillCycle > 9)
        fail("drilling cycle", DrillCycle);
    // A pass count drives a loop of the output: a million passes is far past any real job.
    constexpr int32_t MaxCuts = 1000000;
    if (NRoughCuts < 0 || NRoughCuts > MaxCuts)
        fail("number of roughing cuts", NRoughCuts);
    if (NFinishCuts < 0 || NFinishCuts > MaxCuts)
        fail("number of finishing cuts", NFinishCuts);
    if (NumPasses < 0 || NumPasses > MaxCuts)
        fail("number of passes", NumPasses);
    // Repetition counts must be at least 1 even while the repetition is off. The message names
    // CountX when it is bad, else CountY: CountX 3 with CountY 0 reports 0.
    if (CountX < 1 || CountX > MaxCuts || CountY < 1 || CountY > MaxCuts)
        fail("repetition count", CountX < 1 || CountX > MaxCuts ? CountX : CountY);
}

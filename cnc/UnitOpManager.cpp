/*
 * Keeps the drawing's machining operations in output order and moves them between the drawing
 * file, the CNC tree and the G-code writer. Each TOpManagerField owns its parameter block, chains
 * and toolpath curves, reads and writes its own file record (the type sits before or after the
 * parameters depending on the file tag), and turns depth-field texts into step-down passes.
 * TOpManager owns the operations and keeps their tree nodes in step when adding, deleting,
 * clearing or disabling. It reads a whole operations block into a local list before touching its
 * own list. Output checks the post, the family mix and each operation, then calls the writer's
 * per-type method between BeginProgram on the first enabled operation and EndProgram on the last.
 * All of this shares the globals OpManager, CurrentOp and GCodeWriter.
 */
#include "UnitOpManager.h"

#include "CADExceptions.h"
#include "CncTree.h"
#include "JobProgress.h"
#include "QVCmp.h"
#include "QVFormat.h"
#include "QVGeometry.h"
#include "QVLanguage.h"
#include "QVStream.h"
#include "QVVariabili.h"
#include "StreamEx.h"
#include "UnitConfig.h"
#include "UnitEtichetta.h"
#include "UnitGCode.h"

#include <cmath>
#include <limits>

TOpManager OpManager;
// DeleteOperation and Clear set this to null before they free the operation it may point to.
TOpManagerField* CurrentOp = nullptr;
// Every use here checks for null first: output then returns false, and a new lathe operation takes
// home 0.
TGCodeOutput* GCodeWriter = nullptr;

namespace {

// The smallest chain and toolpath curve records of any file version: their counts are checked
// against the bytes left before anything is read.
constexpr size_t MinChainBytes = 5;
constexpr size_t MinCurveBytes = 9;
// The smallest operation record, used the same way to check the operation count.
constexpr size_t MinOperationBytes = 16;

// Tree images.
constexpr int32_t ImgOperation = 1;
constexpr int32_t ImgOperationOpen = 2;
constexpr int32_t ImgChains = 3;
constexpr int32_t ImgToolpath = 4;
constexpr int32_t ImgDisabled = 5;
// Shown on the chains node of an operation whose 2D toolpath was dropped on load.
constexpr int32_t ImgChainsLegacy = 7;

// The families are single bits so SameFamily can AND them: milling 1, lathe 2, laser 4; any two of
// them AND to 0.
enum TFamily : uint8_t { famNone = 0, famMilling = 1, famLathe = 2, famLaser = 4 };

// Types without a case here, such as label, rotary and laser pocket, are famNone, and SameFamily
// ignores them.
uint8_t FamilyOf(uint8_t Type)
{
    switch (Type) {
    case otContour:
    case otPocket:
    case otDrill:
    case otParallel:
    case otMillNoPages:
        return famMilling;
    case otLatheFinish:
    case otLatheRough:
        return famLathe;
    case otLaserEngrave:
    case otLaserCut:
        return famLaser;
    default:
        return famNone;
    }
}

// Every type without its own case, drill included, shares the default key.
const char* CaptionKey(uint8_t Type)
{
    switch (Type) {
    case otContour:
        return "twCnc10";
    case otPocket:
        return "twCnc20";
    case otParallel:
        return "twCnc40";
    case otLatheFinish:
        return "twCnc200";
    case otLaserEngrave:
        return "twCnc110";
    case otLaserCut:
        return "twCnc100";
    case otLatheRough:
        return "twCnc190";
    case otLaserPocket:
        return "twCnc120";
    default:
        return "twCnc30";
    }
}

// The empty string means no chain info label. For files that store the type after the toolpath
// (OldFile), lathe and laser-cut operations get no label either.
std::string ChainInfoLabel(uint8_t Type, bool OldFile)
{
    if (Type == otDrill)
        return "lblChainPtInfo";
    if (Type == otContour || Type == otPocket)
        return "lblChainInfo";
    if (!OldFile && (Type == otLatheFinish || Type == otLaserCut || Type == otLatheRough))
        return "lblChainInfo";
    return {};
}

// A report captioned 450 with the language text Key, or with the text itself when Translate is false.
TUserReport Report(const std::string& Key, TMsgIcon Icon, bool Translate = true)
{
    return {Translate ? GetLangString(Key) : Key, GetLangString(450), Icon};
}

double ParseDepthText(const std::string& Text)
{
    // An unreadable text gives no value, which becomes ECADCoreException; DepthPasses lets it
    // reach its caller.
    const std::optional<double> v = ParseUserNumber(Text);
    if (!v)
        throw ECADCoreException("'" + Text + "' is not a valid floating point value");
    return *v;
}

// Rounds to four decimals, halves away from zero: 0.123456 becomes 1234.56, then 1235, then
// 0.1235.
double Round4(double V)
{
    return std::round(V * 10000) / 10000;
}

// A count minus one as files store it: -1 for none; anything below is damage.
uint32_t ReadCountMinusOne(TStreamReader& Stream, size_t MinItemBytes)
{
    const int32_t last = Stream.ReadInt32();
    if (last < -1)
        throw ECADFileNotValid(InvalidStream);
    // Widened to 64 bits before adding one, so the largest Int32 gives 2147483648 without
    // overflow.
    const uint64_t count = static_cast<uint64_t>(int64_t(last) + 1);
    // The check happens before any item is allocated: for example, 100 chains need at least 500
    // bytes left.
    Stream.CheckCount(count, MinItemBytes, "items");
    return static_cast<uint32_t>(count);
}

// False when any point or centre coordinate is NaN or infinite; a chain with no vertices passes.
bool FiniteCurve(const TACurva& C)
{
    for (const TAVertice& v : C.Vertices)
        if (!std::isfinite(v.Point.X) || !std::isfinite(v.Point.Y) || !std::isfinite(v.Centre.X) ||
            !std::isfinite(v.Centre.Y))
            return false;
    return true;
}

// Calls Busy(true) when built and Busy(false) when destroyed, so the busy state ends on every
// return and every exception path. An empty function is never called. Only a reference is held, so
// the function object (the manager's OnBusy) must outlive the scope.
class TBusyScope {
public:
    explicit TBusyScope(const std::function<void(bool)>& Busy) : Busy(Busy)
    {
        if (Busy)
            Busy(true);
    }
    ~TBusyScope()
    {
        if (Busy)
            Busy(false);
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    const std::function<void(bool)>& Busy;
};

} // namespace

// ---- one operation ----

TOpManagerField::TOpManagerField(uint8_t Type, const TOpManagerField* Previous)
    : Params(std::make_unique<TParametriOperazione>(Type)), OpType(Type)
{
    // Every new operation starts at one pass; DepthPasses may change this later.
    Params->NumPasses = 1;
    if (IsLatheType(Type)) {
        // Copying from Previous gives consecutive lathe operations the same home and entry and
        // exit moves.
        if (Previous) {
            Params->LatheHomeX = Previous->Params->LatheHomeX;
            Params->LatheHomeZ = Previous->Params->LatheHomeZ;
            Params->LatheEntry = Previous->Params->LatheEntry;
            Params->LatheExit = Previous->Params->LatheExit;
        } else {
            Params->LatheHomeX = GCodeWriter ? GCodeWriter->HomeX() : 0;
            Params->LatheHomeZ = GCodeWriter ? GCodeWriter->HomeZ() : 0;
            Params->SetDefaultLatheMoves();
        }
    }
}

TOpManagerField::~TOpManagerField() = default;

void TOpManagerField::DepthPasses(const std::string& /*ZRapid*/, const std::string& TopStock,
                                  const std::string& ZDepthTot, const std::string& IncPassZ)
{
    TParametriOperazione& p = *Params;
    // A post that cuts in one pass gets a single pass and no last pass; the depth texts are not
    // even parsed.
    if (GCodeWriter && GCodeWriter->OneDepthPass()) {
        p.NumPasses = 1;
        p.LastPass = 0;
        PassText1.clear();
        PassText2 = GetLangString(724);
        return;
    }
    // A lone "." counts as empty, so a number the user has only started typing does not throw.
    if (IncPassZ.empty() || IncPassZ == ".")
        return;
    // Only the size of the distance counts: top 0 and total -5 give depth 5.
    const double depth = std::fabs(ParseDepthText(ZDepthTot) - ParseDepthText(TopStock));
    // A negative step cuts as its size; one that rounds to nothing takes the whole depth at once.
    double step = std::fabs(ParseDepthText(IncPassZ));
    if (IsEqual(step, 0))
        step = depth;
    else
        step = Round4(step);
    // A step larger than the depth is clamped to it. Depth 5 with step 7 gives step 5; depth 5
    // with step 1.5 keeps 1.5.
    if (step <= 0 || step > depth)
        step = depth;
    // Zero depth reaches here with step equal to depth, so it yields one pass.
    if (IsEqual(depth, 0) || step <= 0) {
        p.NumPasses = 1;
    } else {
        // Rounding before truncating keeps 2.99999999 from dropping to 2 passes. Depth 5 and step
        // 1.5: 3.3333 truncates to 3.
        const double passes = std::trunc(Round4(depth / step));
        // A tiny step over a large depth could exceed Int32, so the count is capped there;
        // anything below 1 becomes 1.
        p.NumPasses = passes >= double(std::numeric_limits<int32_t>::max())
                          ? std::numeric_limits<int32_t>::max()
                          : std::max(1, int32_t(passes));
    }
    // Built piece by piece: GCC 12 at -O2 gives a false -Wrestrict on " " + std::string.
    std::string word = " ";
    // Text 704 is used for more than one pass, 705 for exactly one.
    word += GetLangString(p.NumPasses > 1 ? 704 : 705);
    word += ' ';
    // Depth 5 and step 1.5 give a last pass of 5 - 3*1.5 = 0.5 and a pass depth of (5 - 0.5)/3 =
    // 1.5.
    p.LastPassDepth = depth - p.NumPasses * step;
    p.PassDepth = (depth - p.LastPassDepth) / p.NumPasses;
    // A remainder above the chain tolerance gets its own line and LastPass 1. Depth 4.5 with step
    // 1.5 leaves 0, so only PassText2 is filled.
    if (p.LastPassDepth > ChainTol()) {
        PassText1 = std::to_string(p.NumPasses) + word + FormatCoord(p.PassDepth);
        PassText2 = GetLangString(706) + " " + FormatCoord(p.LastPassDepth);
        p.LastPass = 1;
    } else {
        PassText1.clear();
        PassText2 = std::to_string(p.NumPasses) + word + FormatCoord(p.PassDepth);
        p.LastPass = 0;
    }
}

const TAVertice3d* TOpManagerField::FirstToolpathVertex() const
{
    for (const auto& c : Curves)
        if (!c->Vertices.empty())
            return &c->Vertices.front();
    return nullptr;
}

const TAVertice3d* TOpManagerField::LastToolpathVertex() const
{
    for (auto it = Curves.rbegin(); it != Curves.rend(); ++it)
        if (!(*it)->Vertices.empty())
            return &(*it)->Vertices.back();
    return nullptr;
}

int64_t TOpManagerField::ToolpathVertexCount() const
{
    int64_t n = 0;
    for (const auto& c : Curves)
        n += c->Count();
    return n;
}

void TOpManagerField::ToolpathToGeometry(TQV_01Cmp2D& Drawing) const
{
    // The pieces are counted first so that the bulk add is given the total before any piece is
    // added.
    int64_t pieces = 0;
    for (const auto& c : Curves)
        pieces += c->PieceCount();
    const TQV_01Cmp::TBulkAdd bulk(Drawing, size_t(pieces));
    for (const auto& c : Curves)
        c->AddToDrawing(Drawing);
}

void TOpManagerField::SaveToStream(TStreamWriter& Stream)
{
    // The type is always written first, the layout read for tags after "QV-003".
    Stream.WriteInt32(OpType);
    // The disabled flag is stored inside the parameter record; LoadFromStream gets it back from
    // there.
    Params->SaveToStream(Stream, OpType, Disabled != 0);
    // The count is stored minus one, so an empty list writes -1, which ReadCountMinusOne accepts.
    Stream.WriteInt32(Chains.Count() - 1);
    for (const auto& chain : Chains.Items) {
        // Every chain carries the list's flag.
        chain->Reversed = Chains.Reversed != 0;
        chain->SaveToStream(Stream);
    }
    Stream.WriteInt32(static_cast<int32_t>(Curves.size()) - 1);
    for (const auto& curve : Curves)
        curve->SaveToStream(Stream);
    // The description is always written; it is read back only for tags "QV-002" and later.
    TStreamEx::WriteString(Stream, Description);
}

void TOpManagerField::LoadFromStream(TStreamReader& Stream, const std::string& FileTag)
{
    // Tags are compared as plain strings on their first six characters: "QV-004" sorts after
    // "QV-003", so it is type-first.
    const std::string tag = FileTag.substr(0, 6);
    const bool typeFirst = tag > "QV-003";
    if (typeFirst) {
        const int32_t type = Stream.ReadInt32();
        // Unstorable types are rejected before the value is narrowed to 8 bits.
        if (!IsStorableType(type))
            throw ECADFileNotValid(InvalidStream);
        OpType = static_cast<uint8_t>(type);
        Chains.InfoLabel = ChainInfoLabel(OpType, false);
        // The parameter block gets the type's tool record before its fields are read into it.
        Params->CreateTool(OpType);
    }
    bool disabled = false;
    Params->LoadFromStream(Stream, tag, disabled, OpType);
    Disabled = disabled ? 1 : 0;

    const uint32_t chains = ReadCountMinusOne(Stream, MinChainBytes);
    for (uint32_t i = 0; i < chains; ++i) {
        auto chain = std::make_unique<TCatena>();
        chain->LoadFromStream(Stream, tag);
        if (!FiniteCurve(*chain))
            throw ECADFileNotValid(InvalidStream);
        // Empty chains are dropped, and the list's Reversed flag follows the last non-empty chain
        // read.
        if (chain->Count() > 0) {
            Chains.Reversed = chain->SavedReversed > 0 ? 1 : 0;
            Chains.AddChain(std::move(chain));
        }
    }

    const uint32_t curves = ReadCountMinusOne(Stream, MinCurveBytes);
    // Up to "QV-002" the 2D curves are read only to move past them and are then discarded; the
    // flag makes the tree show image 7.
    if (tag <= "QV-002") {
        for (uint32_t i = 0; i < curves; ++i) {
            TCurvaNci legacy;
            legacy.LoadFromStream(Stream, tag);
        }
        LegacyCurvesDropped = 1;
    } else {
        for (uint32_t i = 0; i < curves; ++i) {
            auto curve = std::make_unique<TCurvaNci3d>();
            curve->LoadFromStream(Stream, tag);
            Curves.push_back(std::move(curve));
        }
    }

    if (!typeFirst) {
        const int32_t type = Stream.ReadInt32();
        if (!IsStorableType(type))
            throw ECADFileNotValid(InvalidStream);
        OpType = static_cast<uint8_t>(type);
        Chains.InfoLabel = ChainInfoLabel(OpType, true);
        // The parameters were read before the type was known, with a mill record: the record
        // takes the type's kind (keeping the fields all kinds share), a lathe operation gets the
        // moves of a new one, a label one an empty label. Written back, each reads as its type.
        Params->MatchToolToType(OpType);
        if (IsLatheType(OpType))
            Params->SetDefaultLatheMoves();
        if (OpType == otLabel && !Params->Label) {
            Params->Label = std::make_unique<TEtichetta>(-1);
            Params->Label->Rows.clear();
        }
        Params->OpType = OpType;
    }
    // Files tagged before "QV-002" have no description, and it stays empty.
    if (tag >= "QV-002")
        Description = TStreamEx::ReadString(Stream);
}

// ---- captions and tree ----

std::string OperationCaption(const TOpManagerField& Op)
{
    std::string base = GetLangMain(CaptionKey(Op.OpType));
    const TDatiUtBase* tool = Op.Params ? Op.Params->Tool.get() : nullptr;
    // With no tool record, the caption is just the type's text.
    if (!tool)
        return base;
    const std::string tail = FormatCoord(tool->Diameter) + " (" + tool->Name + ")";
    if (IsLaserType(Op.OpType))
        return base + " " + GetLangMain("twCnc09") + tail;
    if (IsLatheType(Op.OpType))
        return base + " " + GetLangMain("twCnc08") + tail;
    // Milling puts the tool number straight after the type text, with no space, before the tool
    // word and the diameter.
    return base + std::to_string(tool->ToolNumber) + " " + GetLangMain("twCnc09") + tail;
}

std::string OperationTitle(const TOpManagerField& Op)
{
    const std::string caption = OperationCaption(Op);
    return Op.Description.empty() ? caption : caption + " " + Op.Description;
}

void AddOperationNode(TCncTree& Tree, TOpManagerField& Op)
{
    const TTreeNodeId root = Tree.Root();
    if (!root)
        return;
    const TTreeNodeId node = Tree.AddChild(root, OperationTitle(Op), ImgOperation, &Op);
    // The chains and toolpath child nodes carry no operation pointer; only the operation node
    // does.
    Tree.AddChild(node, GetLangMain("twCnc03"), Op.LegacyCurvesDropped ? ImgChainsLegacy : ImgChains,
                  nullptr);
    Tree.AddChild(node, GetLangMain("twCnc04") + " (" + std::to_string(Op.ToolpathVertexCount()) + ")",
                  ImgToolpath, nullptr);
    // Storing the node lets DeleteOperation, Clear and SetDisabled reach it later.
    Op.TreeNode = node;
    Tree.SetExpanded(root, true, false);
    // A disabled operation shows image 5 and is collapsed; an enabled one is expanded.
    if (Op.Disabled) {
        Tree.SetImage(node, ImgDisabled);
        Tree.SetExpanded(node, false, false);
    } else {
        Tree.SetExpanded(node, true, true);
    }
}

// ---- the manager ----

TOpManager::~TOpManager()
{
    // The tree may be gone by now; only the operations are freed.
    FTree = nullptr;
    Clear();
}

TOpManagerField& TOpManager::AddOperation(std::unique_ptr<TOpManagerField> Op)
{
    Operations.push_back(std::move(Op));
    // Counter starts at -1, so it is 0 after the first add; deletions do not lower it.
    ++Counter;
    return *Operations.back();
}

int32_t TOpManager::IndexOf(const TOpManagerField* Op) const
{
    // The search compares pointer identity, so only the very object held in the list is found.
    for (size_t i = 0; i < Operations.size(); ++i)
        if (Operations[i].get() == Op)
            return static_cast<int32_t>(i);
    return -1;
}

bool TOpManager::DeleteOperation(const TOpManagerField* Op)
{
    const int32_t i = IndexOf(Op);
    if (i < 0)
        return false;
    // CurrentOp is cleared and the tree node removed before erase frees Op, since both steps still
    // use it.
    if (CurrentOp == Op)
        CurrentOp = nullptr;
    if (FTree && Op->TreeNode)
        FTree->DeleteNode(Op->TreeNode);
    Operations.erase(Operations.begin() + i);
    return true;
}

void TOpManager::Clear()
{
    CurrentOp = nullptr;
    if (FTree)
        for (const auto& op : Operations)
            if (op->TreeNode)
                FTree->DeleteNode(op->TreeNode);
    Operations.clear();
}

TOpManagerField* TOpManager::NextOp(const TOpManagerField* Op) const
{
    const int32_t i = IndexOf(Op);
    // An Op not in the list (-1) or the last one gives null.
    return i >= 0 && i + 1 < Count() ? Operations[size_t(i) + 1].get() : nullptr;
}

TOpManagerField* TOpManager::PrevOp(const TOpManagerField* Op) const
{
    const int32_t i = IndexOf(Op);
    return i > 0 ? Operations[size_t(i) - 1].get() : nullptr;
}

TOpManagerField* TOpManager::LastOp() const
{
    if (Operations.empty())
        return nullptr;
    if (Operations.back()->IsNew)
        return Operations.back().get();
    // With no new operation at the end, the one before the last is returned; a single operation
    // that is not new gives null.
    return Operations.size() > 1 ? Operations[Operations.size() - 2].get() : nullptr;
}

bool TOpManager::SameFamily() const
{
    // All ones to start: milling alone leaves 1 (true); milling and lathe give 1 & 2 = 0 (false);
    // no counted operation leaves 0xFF (true).
    uint8_t mask = 0xFF;
    for (const auto& op : Operations)
        if (!op->Disabled && FamilyOf(op->OpType) != famNone)
            mask &= FamilyOf(op->OpType);
    return mask != 0;
}

void TOpManager::SetDisabled(TOpManagerField& Op, bool Disabled)
{
    Op.Disabled = Disabled ? 1 : 0;
    if (!FTree || !Op.TreeNode)
        return;
    // A re-enabled operation takes image 2, not the image 1 it was created with.
    FTree->SetImage(Op.TreeNode, Disabled ? ImgDisabled : ImgOperationOpen);
    FTree->SetExpanded(Op.TreeNode, !Disabled, false);
}

bool TOpManager::WriteOperation(TGCodeOutput& Writer, TOpManagerField& Op, int32_t Index,
                                TUserReports& Reports)
{
    // A writer reads the first and last vertex of the toolpath and the parameters as indices and
    // counts: an operation that has no toolpath or holds values out of range stops the output.
    if (Op.ToolpathVertexCount() == 0) {
        Reports.push_back(Report("468", TMsgIcon::Information));
        return false;
    }
    try {
        Op.Params->CheckForOutput();
    } catch (const ECADCoreException& e) {
        // The check's message is prefixed with the operation's caption, so the user knows which
        // operation failed.
        Reports.push_back({OperationCaption(Op) + "\n" + e.what(), GetLangString(450), TMsgIcon::Warning});
        return false;
    }
    // Rotary has its own writer; contour, pocket, parallel and every other type without a case go
    // through WriteContour. Only a laser cut gets its Index.
    switch (Op.OpType) {
    case otDrill:
        Writer.WriteDrill(Op);
        break;
    case otRotary:
        Writer.WriteRotary(Op);
        break;
    case otLatheFinish:
    case otLatheRough:
        Writer.WriteLathe(Op);
        break;
    case otLaserEngrave:
        Writer.WriteLaserEngraving(Op);
        break;
    case otLaserCut:
        Writer.WriteLaserCut(Op, Index);
        break;
    default:
        Writer.WriteContour(Op);
        break;
    }
    return true;
}

namespace {

// False, with the reason in Reports, when the writer's post could not be read: a program in the
// defaults' dialect is not what the machine reads.
bool PostRead(const TGCodeOutput& Writer, TUserReports& Reports)
{
    return PostIsRead(Writer.PostFault(), Reports);
}

} // namespace

bool TOpManager::WriteAllGCode(bool Open, TUserReports& Reports)
{
    // With no operations or no writer, the result is false with nothing added to Reports.
    if (Operations.empty() || !GCodeWriter)
        return false;
    TGCodeOutput& writer = *GCodeWriter;
    if (!PostRead(writer, Reports))
        return false;
    // The writer is cleared once the post has been read, before the family check can refuse.
    writer.Clear();
    if (!SameFamily()) {
        Reports.push_back(Report("445-1", TMsgIcon::Warning));
        return false;
    }
    // The busy state covers only the writing itself, not the refusals above.
    const TBusyScope busy(OnBusy);
    // The writer refuses a program it cannot write whole (a template line that fails, a feed
    // that is no number, a file that cannot be written): nothing is written and the user is told
    // why.
    try {
        return WriteAll(writer, Open, Reports);
    } catch (const EGCodeError& e) {
        Reports.push_back(Report(std::string(e.what()), TMsgIcon::Warning, false));
        return false;
    } catch (const EUserBreak&) {
        return false; // broken off by the user, who has been told: nothing is written
    }
}

bool TOpManager::WriteAll(TGCodeOutput& Writer, bool Open, TUserReports& Reports)
{
    // The last enabled operation is found first, so EndProgram follows it even when disabled
    // operations come after it.
    TOpManagerField* last = nullptr;
    for (const auto& op : Operations)
        if (!op->Disabled)
            last = op.get();
    bool started = false;
    // The writers are told each operation's place among those written: the first laser cut of
    // the program runs [BeforeLaserRapidMove], whatever operations are switched off before it.
    int32_t written = 0;
    for (size_t i = 0; i < Operations.size(); ++i) {
        TOpManagerField& op = *Operations[i];
        // The engraving check comes before the disabled one: a switched-off engraving still
        // says that the post cannot engrave.
        if (op.OpType == otLaserEngrave && Writer.Dialect() != pdLASER) {
            Reports.push_back(Report("445-2", TMsgIcon::Warning));
            return false;
        }
        if (op.Disabled)
            continue;
        if (!started) {
            // The program is opened with the first enabled operation; if that one has no toolpath,
            // the whole output stops with 468.
            if (op.ToolpathVertexCount() == 0 || !Writer.BeginProgram(op)) {
                Reports.push_back(Report("468", TMsgIcon::Information));
                return false;
            }
            started = true;
        }
        // written counts only enabled operations, and it advances even for the one that fails.
        if (!WriteOperation(Writer, op, written++, Reports))
            return false;
        if (&op == last)
            Writer.EndProgram(op);
    }
    // A negative line count means the writer produced no usable program, so nothing is saved.
    if (Writer.LineCount() < 0) {
        Reports.push_back(Report("468", TMsgIcon::Information));
        return false;
    }
    Writer.SaveToFile();
    if (Open && OnEditNcFile)
        OnEditNcFile(Writer.OutputFileName());
    return true;
}

bool TOpManager::WriteCurrentGCode(bool Open, TUserReports& Reports)
{
    // Only CurrentOp is written: its Disabled flag and the family check are not consulted.
    if (Operations.empty() || !GCodeWriter || !CurrentOp)
        return false;
    TGCodeOutput& writer = *GCodeWriter;
    TOpManagerField& op = *CurrentOp;
    if (!PostRead(writer, Reports))
        return false;
    // Here the busy state begins before the engraving check, so it also spans that refusal.
    const TBusyScope busy(OnBusy);
    if (op.OpType == otLaserEngrave && writer.Dialect() != pdLASER) {
        Reports.push_back(Report("445-2", TMsgIcon::Warning));
        return false;
    }
    try {
        writer.Clear();
        if (op.ToolpathVertexCount() == 0 || !writer.BeginProgram(op)) {
            Reports.push_back(Report("468", TMsgIcon::Information));
            return false;
        }
        if (!WriteOperation(writer, op, 0, Reports))
            return false;
        // Begin and end go to the same operation, since the program holds only this one.
        writer.EndProgram(op);
        writer.SaveToFile();
    } catch (const EGCodeError& e) {
        Reports.push_back(Report(std::string(e.what()), TMsgIcon::Warning, false));
        return false;
    } catch (const EUserBreak&) {
        return false;
    }
    if (Open && OnEditNcFile)
        OnEditNcFile(writer.OutputFileName());
    return true;
}

void TOpManager::SaveOperations(TStreamWriter& Stream)
{
    // The count is stored minus one: -1 when there are no operations.
    Stream.WriteInt32(Count() - 1);
    for (const auto& op : Operations)
        op->SaveToStream(Stream);
}

void TOpManager::LoadFromStream(TStreamReader& Stream, const std::string& FileTag, bool Merge)
{
    // Operations read so far stay here until the whole block has been read, so a failure leaves
    // Operations untouched.
    std::vector<std::unique_ptr<TOpManagerField>> loaded;
    try {
        const uint32_t count = ReadCountMinusOne(Stream, MinOperationBytes);
        // A placeholder type, replaced by the stored type: tags after "QV-003" read it first,
        // older ones read it after the toolpath.
        const uint8_t placeholder = FileTag.substr(0, 6) > "QV-003" ? otNoTool : otNone;
        for (uint32_t i = 0; i < count; ++i) {
            auto op = std::make_unique<TOpManagerField>(placeholder);
            op->LoadFromStream(Stream, FileTag);
            loaded.push_back(std::move(op));
        }
    } catch (const ECADCoreException&) {
        throw ECADFileNotValid(InvalidStream);
    } catch (const std::bad_alloc&) {
        throw ECADFileNotValid(InvalidStream);
    }
    // Existing operations are cleared only for an open, and only now that reading has succeeded.
    if (!Merge)
        Clear();
    for (auto& op : loaded) {
        TOpManagerField& added = AddOperation(std::move(op));
        if (FTree)
            AddOperationNode(*FTree, added);
    }
    // The CNC tab is shown only when the file held at least one operation.
    if (FTree && !loaded.empty())
        FTree->ShowCncTab();
}

void TOpManager::InstallFileHooks()
{
    // Both hooks capture this, so they stay valid only while the manager lives.
    OpsStreamWriter = [this](TStreamWriter& Stream) { SaveOperations(Stream); };
    OpsStreamReader = [this](TStreamReader* Stream, const std::string& FileTag, bool Merge) {
        // With no stream, an open clears the operations and a merge keeps them.
        if (Stream) {
            LoadFromStream(*Stream, FileTag, Merge);
        } else if (!Merge) {
            Clear();
        }
    };
}

void TOpManager::InitTree(TCncTree* CncTree)
{
    // Nodes belong to the tree they were made in.
    for (const auto& op : Operations)
        op->TreeNode = 0;
    FTree = CncTree;
    if (!FTree)
        return;
    // A root is made only when the tree has none, and the tree is disabled at that point.
    if (!FTree->Root()) {
        // With no AppConfig, the root names an empty post.
        const TTreeNodeId root = FTree->AddRoot(RootText(AppConfig ? AppConfig->Pst : std::string()));
        FTree->SetExpanded(root, true, true);
        FTree->SetEnabled(false);
    }
    for (const auto& op : Operations)
        AddOperationNode(*FTree, *op);
}

void TOpManager::SetNodeText(TTreeNodeId Node, const std::string& Text)
{
    // A null tree or node 0 is ignored.
    if (FTree && Node)
        FTree->SetText(Node, Text);
}

std::string TOpManager::RootText(const std::string& PostName)
{
    return GetLangMain("twCnc01") + " " + PostName;
}

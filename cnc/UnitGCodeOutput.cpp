/*
 * Turns the operations manager's operations into the TGCodeOperation values that TScriveGCode
 * writes, and runs the post editor's test program. Begin, End and Write on TOpGCodeWriter each
 * build the operation afresh with GCodeOperationOf and hand it to the writer. WritePostTest
 * installs the given writer as GCodeWriter and keeps its file name, through scopes whose
 * destructors put both back on every exit. It then lets a TOpManager write a single operation.
 */
#include "UnitGCodeOutput.h"

#include "UnitOpManager.h"

#include <memory>

// Laser types are tested first, so a laser's minimum power passes through whatever its value. A
// lathe item maps by pairs: 1 or 2 give 1, 3 or 4 give 2; "CCW CSS" stored as 4 gives 2. For
// mills, any value other than 1 or 2 becomes 0.
int32_t SpindleDirection(const TDatiUtBase& Tool, uint8_t OpType)
{
    if (IsLaserType(OpType))
        return Tool.Spindle;
    if (IsLatheType(OpType)) {
        if (Tool.Spindle == 1 || Tool.Spindle == 2)
            return 1;
        if (Tool.Spindle == 3 || Tool.Spindle == 4)
            return 2;
        return 0;
    }
    return Tool.Spindle == 1 || Tool.Spindle == 2 ? Tool.Spindle : 0;
}

TCopyGrid CopyGridOf(const TOpManagerField& Op)
{
    // The pages that repeat an operation on a grid are those of these types.
    const TParametriOperazione& p = *Op.Params;
    const uint8_t t = Op.OpType;
    // A switched-off repetition, or any other type, gets the default grid: one copy with no
    // offset.
    if (!p.Enabled || (t != otContour && t != otPocket && t != otLaserCut && t != otLaserPocket))
        return {};
    return {p.CountX, p.CountY, p.DeltaX, p.DeltaY};
}

TGCodeOperation GCodeOperationOf(const TOpManagerField& Op)
{
    TGCodeOperation out;
    out.OpType = Op.OpType;
    TGCodeOpValues& v = out.Values;
    const TParametriOperazione& p = *Op.Params;
    v.ZRapid = p.ZRapid;
    v.TopStock = p.TopStock;
    v.ZDepthTot = p.ZDepthTot;
    v.IncPassZ = p.IncPassZ;
    v.StockXY = p.StockXY;
    v.ZRetract = p.ZRetract;
    v.RetractOn = p.RetractOn;
    // Without a tool, every tool value stays 0, and WriteOperation refuses a feed of 0.
    if (const TDatiUtBase* tool = p.Tool.get()) {
        v.ToolNumber = tool->ToolNumber;
        v.Speed = tool->Speed;
        v.Spindle = SpindleDirection(*tool, Op.OpType);
        v.Feed = tool->Feed;
        v.PlungeFeed = tool->Feed2;
        v.Coolant = tool->Coolant != 0;
        v.ToolName = tool->Name;
        v.Diameter = tool->Diameter;
        // Only one tool kind matches, so the others' extra values stay 0.
        if (const auto* mill = dynamic_cast<const TDatiUtFresa*>(tool)) {
            v.CornerRadius = mill->CornerRadius;
            v.ToolAngle = mill->Angle;
        } else if (const auto* lathe = dynamic_cast<const TDatiUtTornio*>(tool)) {
            v.ToolAngle = lathe->A1;
            v.InsertAngle = lathe->A2;
        } else if (const auto* laser = dynamic_cast<const TDatiLaser*>(tool)) {
            v.Dwell1 = laser->Dwell1;
            v.Dwell2 = laser->Dwell2;
            // The gas counts as on only for the value 1.
            v.Gas = laser->Gas == 1;
            v.GasValue = laser->GasValue;
            v.GasDelay = laser->GasDelay;
        }
    }
    out.Copies = CopyGridOf(Op);
    v.Description = Op.Description;
    v.Title = OperationTitle(Op);
    out.Paths.reserve(Op.Curves.size());
    for (const auto& curve : Op.Curves)
        out.Paths.push_back({curve->Vertices, static_cast<int16_t>(curve->ReversedWord), curve->Code});
    return out;
}

bool TOpGCodeWriter::BeginProgram(TOpManagerField& Op)
{
    // The temporary operation's paths point into Op's curves, which outlive the call.
    return Writer.BeginProgram(GCodeOperationOf(Op));
}

void TOpGCodeWriter::EndProgram(TOpManagerField& Op)
{
    Writer.EndProgram(GCodeOperationOf(Op));
}

void TOpGCodeWriter::Write(TOpManagerField& Op, int32_t Index)
{
    Writer.WriteOperation(GCodeOperationOf(Op), Index);
}

namespace {

// Installs a writer as the program's for the length of a scope, and puts back the one before.
class TWriterScope {
public:
    explicit TWriterScope(TGCodeOutput* W) : Kept(GCodeWriter) { GCodeWriter = W; }
    ~TWriterScope() { GCodeWriter = Kept; }
    TWriterScope(const TWriterScope&) = delete;
    TWriterScope& operator=(const TWriterScope&) = delete;

private:
    TGCodeOutput* Kept;
};

// The writer's output file name, put back however the test ends: the program's own output (and
// the machine link's "last file") must not turn into the test's scratch file.
class TFileNameScope {
public:
    explicit TFileNameScope(TScriveGCode& W) : W(W), Kept(W.FileName) {}
    ~TFileNameScope() { W.FileName = Kept; }
    TFileNameScope(const TFileNameScope&) = delete;
    TFileNameScope& operator=(const TFileNameScope&) = delete;

private:
    TScriveGCode& W;
    std::string Kept;
};

} // namespace

std::string WritePostTest(TOpGCodeWriter& W, bool Cycle, const std::string& DataDir,
                          const std::string& Folder, TUserReports& Reports)
{
    // Locals are destroyed in reverse order, so the file name is restored before the previous
    // writer returns.
    const TWriterScope installed(&W);
    const TFileNameScope keptName(W.Writer);
    try {
        W.Writer.LoadPost(DataDir, Reports);
    } catch (const EPostFileError&) {
        // A post that cannot be read ends the test before any file name is set.
        return {}; // LoadPost has reported it
    }
    auto op = std::make_unique<TOpManagerField>(Cycle ? otDrill : otContour);
    TParametriOperazione& p = *op->Params;
    p.ZRapid = 2;
    TDatiUtBase& tool = *p.Tool;
    tool.ToolNumber = 1;
    tool.Diameter = 1;
    tool.Speed = 1000;
    tool.Feed = 50;
    tool.Feed2 = 25;
    auto curve = std::make_unique<TCurvaNci3d>();
    // Cycle 1 is the drilling code just above ncDrillCycle (81 in the writer's path codes).
    curve->Code = Cycle ? ncDrillCycle + 1 : ncPath;
    curve->AddVertex(TAVertice3d::CreateFull(0, {0, 0, 0}, {0, 0, 0}, 0));
    curve->AddVertex(TAVertice3d::CreateFull(0, {5, 0, 0}, {0, 0, 0}, 0));
    curve->AddVertex(TAVertice3d::CreateFull(1, {10, 5, 0}, {5, 5, 0}, 0));
    op->Curves.push_back(std::move(curve));

    TOpManager manager;
    manager.AddOperation(std::move(op));
    const std::string file = Folder + "test." + W.Writer.FileExtension;
    W.Writer.SetFileName(file);
    // An empty text tells the caller nothing was written; the reason is already in Reports.
    return manager.WriteAllGCode(false, Reports) ? file : std::string();
}

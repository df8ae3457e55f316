// The start and end of a program and the writer of each operation type.
#include "UnitGCode.h"

#include "JobProgress.h"
#include "QVGeometry.h"
#include "QVMatrix.h"
#include "QVVariabili.h"
#include "UnitParametri.h"

#include <algorithm>
#include <cmath>
#include <span>

std::string TCopyGrid::Fault() const
{
    if (!Repeated())
        return {};
    if (CountX < 1 || CountY < 1 || static_cast<int64_t>(CountX) * CountY > MaxCopies)
        return "its repetition must make 1 to " + std::to_string(MaxCopies) + " copies.";
    if (!std::isfinite(DeltaX) || !std::isfinite(DeltaY))
        return "the distance between its copies is not a number.";
    return {};
}

TAVertice3d ShiftedVertex(const TAVertice3d& V, double Dx, double Dy)
{
    TAVertice3d out = V;
    out.Point.X += Dx;
    out.Point.Y += Dy;
    out.Centre.X += Dx;
    out.Centre.Y += Dy;
    return out;
}

const TAVertice3d* TGCodeOperation::FirstVertex() const
{
    for (const TGCodePath& p : Paths)
        if (!p.Vertices.empty())
            return &p.Vertices.front();
    return nullptr;
}

const TAVertice3d* TGCodeOperation::LastVertex() const
{
    for (auto p = Paths.rbegin(); p != Paths.rend(); ++p)
        if (!p->Vertices.empty())
            return &p->Vertices.back();
    return nullptr;
}

void TScriveGCode::SetOperation(const TGCodeOperation& AOp)
{
    Values = AOp.Values;
}

bool TScriveGCode::AtLastPos(const TAVertice3d& V) const
{
    return IsSamePoint({V.Point.X, V.Point.Y}, {LastPos.Point.X, LastPos.Point.Y});
}

namespace {

EGCodeError Refusal(const TGCodeOperation& AOp, const std::string& Why)
{
    return EGCodeError("The operation \"" + AOp.Values.Title + "\" cannot be written: " + Why);
}

} // namespace

bool TScriveGCode::BeginProgram(const TGCodeOperation& AOp)
{
    if (const std::string fault = PostFault(); !fault.empty())
        throw EGCodeError(fault);
    SetOperation(AOp);
    ResetProgram();
    FirstMove = true;
    const TAVertice3d* first = AOp.FirstVertex();
    if (!first)
        return false;
    try {
        RunSection(Output, Section(psStartOfFile), true, *first);
    } catch (const EGCodeError& e) {
        throw Refusal(AOp, e.what());
    }
    CurrentTool = Values.ToolNumber;
    return true;
}

void TScriveGCode::EndProgram(const TGCodeOperation& AOp)
{
    SetOperation(AOp);
    const TAVertice3d zero;
    const TAVertice3d* first = AOp.FirstVertex();
    try {
        RunSection(Output, Section(psEndOfFile), true, first ? *first : zero);
    } catch (const EGCodeError& e) {
        throw Refusal(AOp, e.what());
    }
}

void TScriveGCode::ToolChange(const TGCodeOperation& AOp)
{
    const TAVertice3d* first = AOp.FirstVertex();
    if (!first)
        return;
    if (Values.ToolNumber != CurrentTool)
        RunSection(Output, Section(psToolChange), true, *first);
    // A laser's speed and direction are its powers.
    if (IsLaserType(AOp.OpType)) {
        RestateLaserPower(*first);
        RestateGas(*first);
    } else
        RestateSpindle(*first);
}

namespace {

// The keywords that tell the machine its spindle and coolant.
constexpr std::array<std::string_view, 6> SpindleKeywords = {
    "speed", "spindle_on", "spindle_off", "coolant_on", "coolant_off", "spindle_and_coolant_on"};

// The keywords of a template line, without their brackets.
std::vector<std::string_view> LineKeywords(std::string_view Line)
{
    std::vector<std::string_view> out;
    for (size_t open = Line.find('['); open != std::string_view::npos; open = Line.find('[', open + 1)) {
        const size_t close = Line.find(']', open + 1);
        if (close == std::string_view::npos)
            break;
        out.push_back(Line.substr(open + 1, close - open - 1));
        open = close;
    }
    return out;
}

bool Has(std::span<const std::string_view> Keywords, std::string_view Name)
{
    return std::any_of(Keywords.begin(), Keywords.end(),
                       [&](std::string_view k) { return PstSameText(k, Name); });
}

// A line of Told keywords, with Also and a block number beside them and no other keyword: the
// literal text of a line ("M4", "G4") is kept as the post wrote it.
bool TellsOnly(std::string_view Line, std::span<const std::string_view> Told,
               std::span<const std::string_view> Also = {})
{
    bool tells = false;
    for (std::string_view w : LineKeywords(Line)) {
        const bool mine = Has(Told, w);
        if (!mine && w != "n" && !Has(Also, w))
            return false;
        tells = tells || mine;
    }
    return tells;
}

// A line that says only spindle and coolant words (and a block number): a tool change's
// "[speed][spindle_on]", not its "[tool] M6" or a stop for the operator.
bool IsSpindleLine(std::string_view Line)
{
    return TellsOnly(Line, SpindleKeywords);
}

} // namespace

bool TScriveGCode::SpeedToTell() const
{
    return Told.SpeedKnown &&
           (!(std::fabs(Values.Speed) < MaxWordValue) || std::llround(Values.Speed) != Told.Speed);
}

bool TScriveGCode::SpindleLineNeeded(std::string_view Line) const
{
    const std::vector<std::string_view> k = LineKeywords(Line);
    const int32_t direction = Values.Spindle == 1 || Values.Spindle == 2 ? Values.Spindle : 0;
    const bool speed = SpeedToTell();
    const bool turn = Told.DirectionKnown && Told.Direction != direction;
    const bool start = turn && direction != 0;
    const bool stop = turn && Told.Direction != 0;
    const bool coolOn = Told.CoolantKnown && !Told.Coolant && Values.Coolant;
    const bool coolOff = Told.CoolantKnown && Told.Coolant && !Values.Coolant;
    return (Has(k, "spindle_off") && stop) || (Has(k, "coolant_off") && coolOff) ||
           (Has(k, "speed") && (speed || start)) || (Has(k, "spindle_on") && start) ||
           (Has(k, "coolant_on") && coolOn) || (Has(k, "spindle_and_coolant_on") && (start || coolOn));
}

void TScriveGCode::RestateSpindle(const TAVertice3d& Vertex)
{
    CurrentVertex = &Vertex;
    const int32_t direction = Values.Spindle == 1 || Values.Spindle == 2 ? Values.Spindle : 0;
    const auto write = [&](const std::string& Line) {
        if (!SpindleLineNeeded(Line))
            return;
        const std::vector<std::string_view> k = LineKeywords(Line);
        // A spindle is stopped before it is started the other way.
        if ((Has(k, "spindle_on") || Has(k, "spindle_and_coolant_on")) && Told.Direction != 0 &&
            direction != 0 && Told.Direction != direction)
            AddLine(SubstituteLine("[n][spindle_off]"));
        AddLine(SubstituteLine(Line));
    };
    // The post's own lines first; whatever they leave untold, the post's single words.
    for (const std::string& line : Section(psToolChange))
        if (IsSpindleLine(line))
            write(line);
    for (const char* line :
         {"[n][spindle_off]", "[n][coolant_off]", "[n][speed]", "[n][spindle_on]", "[n][coolant_on]"})
        write(line);
}

namespace {

// The keywords that tell a laser its powers.
constexpr std::array<std::string_view, 3> PowerKeywords = {"speed", "power1", "power2"};

// A line that tells a laser its power, with spindle and coolant words at most beside it: "M4
// [power1]" or "[speed][spindle_on]", not "[tool] M6".
bool IsPowerLine(std::string_view Line)
{
    return TellsOnly(Line, PowerKeywords, SpindleKeywords);
}

} // namespace

bool TScriveGCode::PowerLineNeeded(std::string_view Line) const
{
    const std::vector<std::string_view> k = LineKeywords(Line);
    const bool speed = SpeedToTell();
    const bool power1 = Told.Power1 && *Told.Power1 != PrefixedValue(Power1Pref, DwellFormat, Values.Speed);
    const bool power2 = Told.Power2 && *Told.Power2 != PrefixedValue(Power2Pref, DwellFormat, Values.Spindle);
    return (Has(k, "speed") && speed) || (Has(k, "power1") && power1) || (Has(k, "power2") && power2);
}

void TScriveGCode::RestateLaserPower(const TAVertice3d& Vertex)
{
    CurrentVertex = &Vertex;
    const auto write = [&](const std::string& Line) {
        if (IsPowerLine(Line) && PowerLineNeeded(Line))
            AddLine(SubstituteLine(Line));
    };
    // The post's own lines, those of a tool change first; whatever they leave untold, the power
    // alone, unless the post tells it before every cut anyway.
    for (TPstSection s : {psToolChange, psStartOfFile})
        for (const std::string& line : Section(s))
            write(line);
    const TStringList& beforeCut = Section(psBeforeFirstFeedMove);
    for (const char* word : {"speed", "power1"}) {
        const bool toldByCut = std::any_of(beforeCut.begin(), beforeCut.end(),
                                           [&](const std::string& l) { return Has(LineKeywords(l), word); });
        if (!toldByCut)
            write("[n][" + std::string(word) + "]");
    }
}

namespace {

// The keywords that tell a laser its assist gas.
constexpr std::array<std::string_view, 3> GasKeywords = {"if_gason", "gas_value", "gas_delay"};

// A line of gas words alone: "[if_gason] M7", "M68 E0 [gas_value]" or the wait for the gas,
// "[if_gason] G4 [gas_delay]".
bool IsGasLine(std::string_view Line)
{
    return TellsOnly(Line, GasKeywords);
}

} // namespace

bool TScriveGCode::GasToTell() const
{
    return Values.Gas &&
           ((Told.GasOn && !*Told.GasOn) || (Told.GasValue && *Told.GasValue != GasValueWord()));
}

void TScriveGCode::RestateGas(const TAVertice3d& Vertex)
{
    // A post that tells the gas before every cut has it told there.
    const TStringList& beforeCut = Section(psBeforeFirstFeedMove);
    if (!GasToTell() || std::any_of(beforeCut.begin(), beforeCut.end(), IsGasLine))
        return;
    CurrentVertex = &Vertex;
    // The gas lines together, the wait for the gas after its value: those of the tool change, or
    // of the start when the tool change has none.
    for (TPstSection s : {psToolChange, psStartOfFile}) {
        const TStringList& section = Section(s);
        if (std::none_of(section.begin(), section.end(), IsGasLine))
            continue;
        for (const std::string& line : section)
            if (IsGasLine(line))
                AddLine(SubstituteLine(line));
        return;
    }
}

void TScriveGCode::WriteOperation(const TGCodeOperation& AOp, int32_t Index)
{
    SetOperation(AOp);
    const auto refused = [&](const std::string& Why) { return Refusal(AOp, Why); };
    if (!AOp.FirstVertex())
        throw refused("it has no toolpath.");
    // A feed of 0 or less would stop the machine in the cut or be refused by it; a feed that is
    // not a number would be written as text a controller cannot read.
    const auto bad = [](double F) { return !std::isfinite(F) || F <= 0; };
    const uint8_t type = AOp.OpType;
    const bool plunges =
        (type == okDrill) || (!OmitZ && type != okRotary && type != okLaserCut && type != okLaserEngrave &&
                              type != okLatheFinish && type != okLatheRough);
    if (type != okRotary && type != okDrill && bad(Values.Feed))
        throw refused("its feed must be a number above 0.");
    if (plunges && bad(Values.PlungeFeed))
        throw refused("its plunge feed must be a number above 0.");
    const TCopyGrid& grid = AOp.Copies;
    if (const std::string fault = grid.Fault(); !fault.empty())
        throw refused(fault);
    try {
        WriteCopy(AOp, Index);
        if (!grid.Repeated())
            return;
        std::vector<std::vector<TAVertice3d>> moved(AOp.Paths.size());
        TGCodeOperation copy = AOp;
        for (int32_t k = 1; k < grid.Count(); ++k) {
            const double dx = grid.OffsetX(k), dy = grid.OffsetY(k);
            for (size_t p = 0; p < AOp.Paths.size(); ++p) {
                moved[p].clear();
                for (const TAVertice3d& v : AOp.Paths[p].Vertices)
                    moved[p].push_back(ShiftedVertex(v, dx, dy));
                copy.Paths[p].Vertices = moved[p];
            }
            WriteCopy(copy, Index);
        }
    } catch (const EGCodeError& e) {
        throw refused(e.what());
    }
}

void TScriveGCode::WriteCopy(const TGCodeOperation& AOp, int32_t Index)
{
    switch (AOp.OpType) {
    case okDrill:
        WriteDrill(AOp);
        break;
    case okRotary:
        WriteRotary(AOp);
        break;
    case okLatheFinish:
    case okLatheRough:
        WriteLathe(AOp);
        break;
    case okLaserEngrave:
        WriteLaserEngraving(AOp);
        break;
    case okLaserCut:
        WriteLaserCut(AOp, Index);
        break;
    default:
        WriteContour(AOp);
        break;
    }
}

void TScriveGCode::FeedMoves(const TGCodePath& Path, bool XYOnly)
{
    const size_t n = Path.Vertices.size();
    for (size_t i = 1; i < n; ++i) {
        const TAVertice3d& v = Path.Vertices[i];
        if (i == 1 && HasFeedMoveSection[0])
            RunSection(Output, Section(psBeforeFirstFeedMove), true, v);
        if (i == n - 1 && HasFeedMoveSection[2])
            RunSection(Output, Section(psBeforeLastFeedMove), true, v);
        AddLine(XYOnly ? MoveLine(v, false) : MoveLineXYZ(v, false));
        if (i == 1 && HasFeedMoveSection[1])
            RunSection(Output, Section(psAfterFirstFeedMove), true, v);
        if (i == n - 1 && HasFeedMoveSection[3])
            RunSection(Output, Section(psAfterLastFeedMove), true, v);
    }
}

// To S at the rapid height: by the retract height first when asked, so that the tool clears
// the clamps before it moves across.
void TScriveGCode::Approach(const TAVertice3d& S, bool ViaRetract)
{
    if (!OmitZ && ViaRetract && Values.RetractOn) {
        AddLine(ZMoveLine(0, Values.ZRetract));
        AddLine(MoveLine(S, true));
    }
    if (!OmitZ)
        AddLine(ZMoveLine(0, Values.ZRapid));
    AddLine(MoveLine(S, true));
}

// The contour and the laser cut differ in three things: the laser runs [BeforeLaserRapidMove] in
// the program's first operation, comes in without the retract height and cuts without a plunge.
void TScriveGCode::WritePaths(const TGCodeOperation& AOp, bool Laser, int32_t Index)
{
    SetOperation(AOp);
    ToolChange(AOp);
    for (const TGCodePath& path : AOp.Paths) {
        // An empty path holds nothing to cut; the paths after it are still written.
        if (path.Vertices.empty())
            continue;
        const TAVertice3d& s = path.Vertices.front();
        CompCode = path.CompCode;
        if (Laser && Index == 0)
            RunSection(Output, Section(psBeforeLaserRapidMove), false, s);
        if (!AtLastPos(s))
            Approach(s, !Laser);
        if (!Laser && !OmitZ)
            AddLine(ZMoveLine(1, s.Point.Z));
        FeedMoves(path, Laser && OmitZ);
    }
    if (!OmitZ)
        AddLine(ZMoveLine(0, !Laser && Values.RetractOn ? Values.ZRetract : Values.ZRapid));
}

void TScriveGCode::WriteContour(const TGCodeOperation& AOp)
{
    WritePaths(AOp, false, 0);
}

void TScriveGCode::WriteLaserCut(const TGCodeOperation& AOp, int32_t Index)
{
    WritePaths(AOp, true, Index);
}

void TScriveGCode::WriteLathe(const TGCodeOperation& AOp)
{
    SetOperation(AOp);
    ToolChange(AOp);
    for (const TGCodePath& path : AOp.Paths)
        for (const TAVertice3d& v : path.Vertices)
            AddLine(LatheMoveLine(v));
}

void TScriveGCode::WriteDrill(const TGCodeOperation& AOp)
{
    SetOperation(AOp);
    ToolChange(AOp);
    const TAVertice3d* first = AOp.FirstVertex();
    const TAVertice3d* last = AOp.LastVertex();
    if (!first || !last)
        return;
    if (!AtLastPos(*first))
        Approach(*first, true);
    // A path code that names no cycle is drilled as plain moves of cycle 1, and so is a cycle
    // whose post gives no line for a hole: every hole is drilled, and no line names a cycle that
    // the post does not define.
    int cycle = 0;
    for (const TGCodePath& path : AOp.Paths)
        if (!path.Vertices.empty()) {
            cycle = path.Code - 80;
            break;
        }
    const bool known = cycle >= 1 && cycle <= 3;
    if (!known)
        cycle = 1;
    const auto c = static_cast<size_t>(cycle - 1);
    const bool exploded = !known || CycleExploded[c] || CycleMove[c].empty();
    if (!exploded)
        RunSection(Output, CycleDef[c], true, *first);
    for (const TGCodePath& path : AOp.Paths) {
        if (exploded)
            WriteExplodedCycle(path, cycle);
        else
            CycleMoveLines(path, cycle);
    }
    if (!exploded)
        RunSection(Output, CycleCancel[c], true, *last);
    if (!OmitZ)
        AddLine(ZMoveLine(0, Values.RetractOn ? Values.ZRetract : Values.ZRapid));
}

void TScriveGCode::CycleMoveLines(const TGCodePath& Path, int Cycle)
{
    const std::string& move = CycleMove[static_cast<size_t>(Cycle - 1)].front();
    for (const TAVertice3d& v : Path.Vertices) {
        CurrentVertex = &v;
        AddLine(SubstituteLine(move, true));
    }
}

namespace {

// The pecks that take a hole Depth deep in steps of Step: one when the step is 0 or the hole has
// no depth, else as many whole steps as fit and one more for what is left.
int64_t PeckCount(double Depth, double Step)
{
    if (!std::isfinite(Depth) || !std::isfinite(Step))
        throw EGCodeError("the hole's depth or the step-down is not a number.");
    if (Step == 0 || Depth <= 0)
        return 1;
    const double ratio = Depth / Step;
    if (!(ratio <= static_cast<double>(MaxPeckPasses)))
        throw EGCodeError("the step-down makes more than " + std::to_string(MaxPeckPasses) + " pecks.");
    auto passes = static_cast<int64_t>(std::trunc(ratio));
    if (Depth - Step * std::floor(ratio) > SystemTol())
        ++passes;
    return std::max<int64_t>(passes, 1);
}

} // namespace

void TScriveGCode::WriteExplodedCycle(const TGCodePath& Path, int Cycle)
{
    const double top = Values.TopStock;
    const double step = std::fabs(Values.IncPassZ);
    // Every hole is counted before a line is written, so that a refused one leaves no half hole.
    std::vector<int64_t> passes;
    if (Cycle == 2) {
        passes.reserve(Path.Vertices.size());
        for (const TAVertice3d& v : Path.Vertices)
            passes.push_back(PeckCount(top - v.Point.Z, step));
    }
    for (size_t h = 0; h < Path.Vertices.size(); ++h) {
        const TAVertice3d& v = Path.Vertices[h];
        AddLine(MoveLine(v, true));
        if (Cycle != 2) {
            AddLine(ZMoveLine(1, v.Point.Z));
            AddLine(ZMoveLine(0, Values.ZRapid));
            continue;
        }
        // Each hole to its own bottom: the last peck ends there whatever the steps before.
        double z = top;
        double reentry = top;
        for (int64_t p = 0; p < passes[h]; ++p) {
            if (p > 0)
                AddLine(ZMoveLine(0, reentry));
            z = p + 1 == passes[h] ? v.Point.Z : std::max(z - step, v.Point.Z);
            AddLine(ZMoveLine(1, z));
            AddLine(ZMoveLine(0, Values.ZRapid));
            reentry = z + 0.1 * step;
        }
    }
}

void TScriveGCode::WriteLaserEngraving(const TGCodeOperation& AOp)
{
    SetOperation(AOp);
    const auto count = static_cast<int64_t>(AOp.Paths.size());
    if (count == 0)
        return;
    TJobScope scope(*Progress);
    const int step = static_cast<int>(std::max<int64_t>(100 / count, 1));
    bool first = true;
    for (int64_t i = 0; i < count; ++i) {
        const TGCodePath& path = AOp.Paths[static_cast<size_t>(i)];
        switch (path.Code) {
        case 76:
        case 78:
            WriteEngravingLine(path, first);
            Progress->Report(i, count);
            break;
        case 77:
            WriteEngravingDots(path, step, true);
            break;
        case 79:
            WriteEngravingDots(path, step, false);
            break;
        default:
            break;
        }
    }
}

void TScriveGCode::WriteEngravingLine(const TGCodePath& Path, bool& First)
{
    if (Path.Vertices.empty())
        return;
    const TAVertice3d& s = Path.Vertices.front();
    if (First) {
        RunSection(Output, Section(psBeforeLaserRapidMove), true, s);
        First = false;
    }
    FirstMove = true;
    RunSection(Output, Section(psLaserEngRapidMove), true, s);
    if (HasFeedMoveSection[0])
        RunSection(Output, Section(psBeforeFirstFeedMove), true, s);
    const TStringList& feed = Section(Path.Code == 78 ? psLaserEngFeedMove : psLaserEngGreyFeedMove);
    for (const TAVertice3d& v : Path.Vertices)
        RunSection(Output, feed, true, v);
    if (HasFeedMoveSection[3])
        RunSection(Output, Section(psAfterLastFeedMove), true, Path.Vertices.back());
}

void TScriveGCode::WriteEngravingDots(const TGCodePath& Path, int Step, bool Grey)
{
    const auto n = static_cast<int64_t>(Path.Vertices.size());
    const int64_t total = (100 / Step) * n;
    // A curve of fewer than ten dots still reports every dot.
    const int64_t interval = std::max<int64_t>(n / 10, 1);
    for (int64_t i = 0; i < n; ++i) {
        const TAVertice3d& v = Path.Vertices[static_cast<size_t>(i)];
        if (i == 0)
            RunSection(Output, Section(Grey ? psFirstLaserEngDotGreyMove : psFirstLaserEngDotMove), true, v);
        else
            RunSection(Output, Section(Grey ? psLaserEngDotGreyMove : psLaserEngDotMove), false, v);
        if (i % interval == 0)
            Progress->Report(i, total);
    }
}

void TScriveGCode::WriteRotary(const TGCodeOperation& AOp)
{
    SetOperation(AOp);
    for (const TGCodePath& path : AOp.Paths)
        for (const TAVertice3d& v : path.Vertices) {
            const TVector2D p{v.Point.X, v.Point.Y};
            const double a = PointsAngle({0, 0}, p);
            const TVector2D onAxis = RotateVector2D(p, -a);
            const std::string c = RotaryWord(-a * 180 / 3.14159265358979323846);
            // The turn is a rapid: a controller would otherwise run it in whatever motion was last
            // in force, a feed or an arc.
            AddLine(JoinWords({GWord(mtRapid), c, XWord(onAxis.X)}));
        }
}

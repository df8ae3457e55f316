#include "UnitSimulatore.h"

#include "QVGeometry.h"
#include "SceneNodes.h"
#include "SimVertices.h"
#include "UnitCurva.h"
#include "UnitGCode.h"
#include "UnitGCodeOutput.h"
#include "UnitNcVisu.h"
#include "UnitOpManager.h"
#include "UnitUtensili.h"

#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr double DefaultRapidFeedrate = 2000;
constexpr int32_t TagLatheRapid = 100;
constexpr int32_t LaserEngravingType = 8;

TVector2D XY(const TAVertice3d& V)
{
    return {V.Point.X, V.Point.Y};
}

double Distance3D(const TAVertice3d& A, double X, double Y, double Z)
{
    return std::sqrt((A.Point.X - X) * (A.Point.X - X) + (A.Point.Y - Y) * (A.Point.Y - Y) +
                     (A.Point.Z - Z) * (A.Point.Z - Z));
}

// The swept angle of the arc from Start to V, a whole turn when the ends coincide.
double ArcSweepOf(const TVector2D& Start, const TAVertice3d& V)
{
    const TVector2D c{V.Centre.X, V.Centre.Y};
    const double a0 = PointsAngle(c, Start);
    const double a1 = PointsAngle(c, XY(V));
    return ArcSweep(V.Kind == 1 ? 1 : -1, a0, a1);
}

bool IsMillType(uint8_t Type)
{
    return Type >= 1 && Type <= 3;
}

} // namespace

TSimulatore2D::TSimulatore2D(TSimScene& Scene, TSimPanel* Panel, TSimPacing Pacing, bool Inches)
    : TextOp(std::make_unique<TOpManagerField>(0)), MachineOp(std::make_unique<TOpManagerField>(0)),
      FScene(Scene), FPanel(Panel), FPacing(std::move(Pacing)),
      FPath([this]() -> TSceneGroup& { return Group(); })
{
    TextOp->Params->ZRapid = Inches ? 0.25 : 5.0;
    ToolPos.Kind = 0;
}

TSimulatore2D::~TSimulatore2D() = default;

// ---------------------------------------------------------------- operation's values

double TSimulatore2D::ToolRadius() const
{
    return SimOp ? SimOp->Params->CompOffset : 0;
}

double TSimulatore2D::ToolFeed() const
{
    return SimOp && SimOp->Params->Tool ? SimOp->Params->Tool->Feed : 0;
}

double TSimulatore2D::RapidHeight() const
{
    return SimOp ? SimOp->Params->ZRapid : 0;
}

double TSimulatore2D::RetractHeight() const
{
    return SimOp ? SimOp->Params->ZRetract : 0;
}

bool TSimulatore2D::RetractOn() const
{
    return SimOp && SimOp->Params->RetractOn;
}

TAVertice3d TSimulatore2D::LatheHome() const
{
    return SimOp ? SimPoint(SimOp->Params->LatheHomeZ, SimOp->Params->LatheHomeX, 0) : SimPoint(0, 0, 0);
}

// ---------------------------------------------------------------- drawing

TSceneGroup& TSimulatore2D::Group()
{
    return FScene.OpGroup(SimOp ? *SimOp : *TextOp);
}

void TSimulatore2D::PlaceTool(double X, double Y, double Z)
{
    if (ShowTool)
        FScene.MoveToolMarker(X, Y, Z);
}

// ---------------------------------------------------------------- bookkeeping

void TSimulatore2D::TimeMove(bool Rapid, double Distance)
{
    AddTime(Rapid, Distance, Rapid ? (FWriter ? FWriter->RapidFeedrate : DefaultRapidFeedrate) : ToolFeed());
}

void TSimulatore2D::CountVertices()
{
    TotalVertices = 0;
    if (SimOp)
        for (const auto& c : SimOp->Curves)
            TotalVertices += c->Count();
}

void TSimulatore2D::ShowProgress()
{
    CountMove();
    if (FPanel)
        FPanel->StatusChanged();
}

void TSimulatore2D::EchoBlock(const std::string& Line)
{
    if (!EchoBlocks || Line.empty())
        return;
    AddMemoLine(Line);
    if (FPanel)
        FPanel->MemoChanged();
}

std::string TSimulatore2D::WriterLine(const std::function<std::string(TScriveGCode&)>& Make) const
{
    if (!FWriter || !EchoBlocks)
        return {};
    try {
        return Make(*FWriter);
    } catch (const EGCodeError&) {
        return {}; // a value the writer refuses is not shown
    }
}

void TSimulatore2D::ShowZ(bool Rapid, double Z)
{
    const TZChange change = SetZ(Rapid, Z);
    if (change.Changed && FPanel)
        FPanel->ZChanged(Rapid, change.NewMinRapid, change.NewMinFeed);
}

// ---------------------------------------------------------------- moves

void TSimulatore2D::RapidTo(const TAVertice3d& V, bool Echo, double Z)
{
    ExtendLimits(ToolPos, V);
    FPath.Rapid(ToolPos.Point, {V.Point.X, V.Point.Y, Z});
    PlaceTool(V.Point.X, V.Point.Y, Z);
    TimeMove(true, Distance3D(ToolPos, V.Point.X, V.Point.Y, Z));
    if (Echo)
        EchoBlock(WriterLine([&](TScriveGCode& W) { return W.MoveLine(V, true); }));
    ToolPos = V;
    ToolPos.Point.Z = Z;
}

void TSimulatore2D::ZMove(bool Rapid, double Z)
{
    ExtendZLimit(Z);
    if (!DrillCurve)
        EchoBlock(WriterLine([&](TScriveGCode& W) { return W.ZMoveLine(Rapid ? 0 : 1, Z); }));
    ShowZ(Rapid, Z);
    const double x = ToolPos.Point.X, y = ToolPos.Point.Y;
    if (Rapid)
        FPath.Rapid({x, y, ToolPos.Point.Z}, {x, y, Z});
    else
        FPath.Feed({x, y, ToolPos.Point.Z}, {x, y, Z});
    PlaceTool(x, y, Z);
    TimeMove(Rapid, std::fabs(Z - ToolPos.Point.Z));
    ToolPos.Point.Z = Z;
}

void TSimulatore2D::LineMove(const TAVertice3d& From, const TAVertice3d& V, bool Echo)
{
    ExtendLimits(ToolPos, V);
    ShowZ(false, V.Point.Z);
    FPath.Feed(ToolPos.Point, V.Point);
    const bool cuts = !IsEqual(ToolRadius(), 0);
    if (TrueWidth && cuts)
        FPath.Band({From.Point.X, From.Point.Y}, XY(V), V.Point.Z, ToolRadius());
    if (FSolid && cuts)
        FSolid->CutMove(From.Point, V.Point, false);
    PlaceTool(V.Point.X, V.Point.Y, V.Point.Z);
    TimeMove(false, Distance3D(ToolPos, V.Point.X, V.Point.Y, V.Point.Z));
    if (Echo)
        EchoBlock(WriterLine([&](TScriveGCode& W) { return W.MoveLineXYZ(V, false); }));
    ToolPos = V;
}

void TSimulatore2D::ArcMove(const TAVertice3d& From, const TAVertice3d& V, bool Echo)
{
    ExtendLimits(ToolPos, V);
    const TVector2D start{ToolPos.Point.X, ToolPos.Point.Y};
    FPath.Arc(From.Point, start, V);
    const bool cuts = !IsEqual(ToolRadius(), 0);
    if (TrueWidth && cuts)
        FPath.RingBand(ToolPos, V, ToolRadius());
    if (FSolid && cuts)
        FSolid->CutArc(ToolPos, V);
    PlaceTool(V.Point.X, V.Point.Y, V.Point.Z);
    const double radius = VectorDistance2D(start, {V.Centre.X, V.Centre.Y});
    TimeMove(false, ArcSweepOf(start, V) * radius);
    if (Echo)
        EchoBlock(WriterLine([&](TScriveGCode& W) { return W.MoveLine(V, false); }));
    ToolPos = V;
}

// A hole: rapid over it at the rapid height, its circle, the plunge and the retract. Phase 2
// (the cycle's end) only echoes: the last hole was drilled by its own move.
void TSimulatore2D::DrillMove(const TAVertice3d& V, int32_t Cycle, bool Echo, int32_t Phase)
{
    const auto echo = [&] {
        if (!Echo)
            return;
        EchoBlock(WriterLine([&](TScriveGCode& W) {
            std::string line;
            W.CycleSectionLine(V, Cycle, Phase, line);
            return line;
        }));
    };
    if (Phase == 2) {
        echo();
        return;
    }
    const double rh = RapidHeight();
    // Every hole widens the limits by its place, and the rapid height it is reached at.
    ExtendLimits(ToolPos, V);
    ExtendZLimit(rh);
    FPath.Rapid({ToolPos.Point.X, ToolPos.Point.Y, rh}, {V.Point.X, V.Point.Y, rh});
    FPath.HoleCircle(V, ToolRadius(), TrueWidth);
    TimeMove(true, Distance3D(ToolPos, V.Point.X, V.Point.Y, rh));
    ToolPos = V;
    ToolPos.Kind = 0;
    ToolPos.Point.Z = rh;
    ZMove(false, V.Point.Z);
    ZMove(true, rh);
    echo();
}

// The hole at VertexIndex of a drilling curve, and after the last hole the cycle's end.
void TSimulatore2D::DrillVertex(const TCurvaNci3d& Curve, int32_t Last)
{
    const TAVertice3d& v = Curve.Vertices[size_t(VertexIndex)];
    const int32_t cycle = Curve.Code - ncDrillCycle;
    DrillMove(v, cycle, EchoBlocks, VertexIndex > 0 ? 1 : 0);
    if (VertexIndex == Last)
        DrillMove(v, cycle, EchoBlocks, 2);
}

void TSimulatore2D::LatheRapid(const TAVertice3d& V)
{
    ExtendLimits(ToolPos, SimPoint(V.Point.X, V.Point.Y, 0));
    FPath.Rapid(ToolPos.Point, {V.Point.X, V.Point.Y, 0});
    PlaceTool(V.Point.X + LatheOffsetX, V.Point.Y + LatheOffsetY, 0);
    TimeMove(true, Distance3D(ToolPos, V.Point.X, V.Point.Y, 0));
    EchoBlock(WriterLine([&](TScriveGCode& W) { return W.LatheMoveLine(V); }));
    ToolPos = V;
    ToolPos.Kind = 0;
    ToolPos.Point.Z = 0;
}

void TSimulatore2D::LatheLineMove(const TAVertice3d& From, const TAVertice3d& V)
{
    (void)From;
    ExtendLimits(ToolPos, V);
    FPath.Feed(ToolPos.Point, V.Point);
    PlaceTool(V.Point.X + LatheOffsetX, V.Point.Y + LatheOffsetY, V.Point.Z);
    TimeMove(false, Distance3D(ToolPos, V.Point.X, V.Point.Y, V.Point.Z));
    EchoBlock(WriterLine([&](TScriveGCode& W) { return W.LatheMoveLine(V); }));
    ToolPos = V;
}

void TSimulatore2D::LatheArcMove(const TAVertice3d& From, const TAVertice3d& V)
{
    ExtendLimits(ToolPos, V);
    const TVector2D start{ToolPos.Point.X, ToolPos.Point.Y};
    FPath.Arc(From.Point, start, V);
    PlaceTool(V.Point.X + LatheOffsetX, V.Point.Y + LatheOffsetY, V.Point.Z);
    const double radius = VectorDistance2D(start, {V.Centre.X, V.Centre.Y});
    TimeMove(false, ArcSweepOf(start, V) * radius);
    EchoBlock(WriterLine([&](TScriveGCode& W) { return W.LatheMoveLine(V); }));
    ToolPos = V;
}

void TSimulatore2D::BeginLaserPoints()
{
    if (LaserCreated)
        return;
    const double d = SimOp && SimOp->Params->Tool ? SimOp->Params->Tool->Diameter : 0;
    FScene.SetLaserPoints(&FPath.BeginLaserPoints(d, FScene.PixelSize()), d);
    LaserShown = true;
    FirstPoint = true;
    LaserCreated = true;
}

void TSimulatore2D::AddLaserPoints(const TCurvaNci3d& Curve)
{
    if (FPath.AddLaserPoints(Curve))
        FirstPoint = false;
}

// ---------------------------------------------------------------- set-up

void TSimulatore2D::SetSpeed(int32_t Level)
{
    SpeedLevel = Level;
    if (const uint32_t d = SpeedLevelDelay(Level))
        StepDelay = d;
}

bool TSimulatore2D::SetOperation(TOpManagerField& Op)
{
    if (Busy())
        return false;
    SimOp = &Op;
    Prepare();
    CurveIndex = VertexIndex = 0;
    if (FWriter) {
        // The echoed lines carry the operation's own feeds, as its program does.
        FWriter->Values = GCodeOperationOf(Op).Values;
        FWriter->ResetModal();
    }
    return true;
}

void TSimulatore2D::Prepare()
{
    Active = true;
    TextMode = false;
    LaserShown = false;
    LatheMode = IsLatheType(SimOp->OpType);
    const bool millType = IsMillType(SimOp->OpType);
    if (FPanel)
        FPanel->SetupShown(LatheMode, millType);
    if (SimOp->Params->Tool)
        FScene.CreateToolMarker(*SimOp->Params->Tool);
    SetShowTool(ShowTool);
    FeedSeconds = RapidSeconds = 0;
    Finished = false;
    FirstVertex = true;
    CountVertices();
    MoveCounter = -1;
    ShowProgress();
    CurrentZ = 9999.0;
    ResetLimits();
    ToolPos.Point.Z = RapidHeight();
    ToolPos.Kind = 0;
    FScene.ClearGroup(Group());
    FPath.Forget();
    LaserCreated = false;
    if (SolidOn && millType)
        StartSolidSim(SolidLevel);
    if (LatheMode)
        PrepareLathe();
}

void TSimulatore2D::PrepareLathe()
{
    FirstPoint = true;
    LastCurve = false;
    LatheOffsetX = LatheOffsetY = 0;
    const TDatiUtBase* tool = SimOp ? SimOp->Params->Tool.get() : nullptr;
    const auto* lathe = dynamic_cast<const TDatiUtTornio*>(tool);
    if (tool && !(lathe && (lathe->Flags & 2))) {
        LatheOffsetX = tool->Diameter;
        LatheOffsetY = tool->ToolType != 0 ? -tool->Diameter : tool->Diameter;
    }
    if (ShowTool) {
        const TAVertice3d home = LatheHome();
        FScene.MoveToolMarker(home.Point.X, home.Point.Y, 0);
        FScene.ShowToolMarker(ShowTool);
    }
}

void TSimulatore2D::SetShowTool(bool Show)
{
    ShowTool = Show;
    FScene.ShowToolMarker(Show);
    if (Show)
        FScene.MoveToolMarker(ToolPos.Point.X, ToolPos.Point.Y, ToolPos.Point.Z);
}

void TSimulatore2D::ClearPath()
{
    if (!SimOp)
        return;
    FScene.ClearGroup(Group());
    FPath.Forget();
    LaserShown = false;
}

void TSimulatore2D::Rewind()
{
    if (Playing())
        return;
    if (FSolid)
        FSolid->SetResolution(SolidLevel);
    ClearPath();
    CurveIndex = VertexIndex = LineIndex = 0;
    Finished = false;
    FirstVertex = true;
    LaserShown = false;
    RewindMemo();
    if (FPanel)
        FPanel->MemoChanged();
    MoveCounter = -1;
    FeedSeconds = RapidSeconds = 0;
    ShowProgress();
    LaserCreated = false;
    if (LatheMode)
        PrepareLathe();
}

bool TSimulatore2D::NextOperation(bool Forward)
{
    if (Playing() || !FManager || !SimOp || TextMode)
        return false;
    TOpManagerField* next = Forward ? FManager->NextOp(SimOp) : FManager->PrevOp(SimOp);
    if (!next)
        return false;
    ClearPath();
    FScene.FreeToolMarker();
    // The whole set-up of the new operation: its type decides lathe or milling, its vertices
    // the counter, its tool the marker.
    Active = false;
    SetOperation(*next);
    Rewind();
    if (MemoLines.size() > 2)
        MemoLines[2] = OperationTitle(*next);
    if (FPanel)
        FPanel->MemoChanged();
    return true;
}

void TSimulatore2D::Finish()
{
    if (Playing()) {
        // The play is between two slices: its last slice ends the simulation.
        FFinishPending = true;
        Running = false;
        return;
    }
    EndSimulation();
}

void TSimulatore2D::EndSimulation()
{
    FFinishPending = false;
    Running = false;
    Active = false;
    MachineViewActive = false;
    TextMode = false;
    FScene.FreeToolMarker();
    FreeSolidSim();
}

// ---------------------------------------------------------------- playing

void TSimulatore2D::RunPlay(const TSimSlice& Slice)
{
    Running = true;
    ++PlayDepth;
    FPaused = false;
    // A slice the host's timer still holds after the play has ended does nothing.
    FPlaySlice = [this, Slice]() -> std::optional<uint32_t> {
        if (!Playing())
            return std::nullopt;
        return Slice();
    };
    if (FPacing.Run(FPlaySlice))
        return; // the host's timer goes on with it; its last slice tells the end
    // The host's timer gave up before the end (the program quits): the play stops where it is.
    EndPlayNow();
}

void TSimulatore2D::EndPlayNow()
{
    if (!Playing())
        return;
    Running = false;
    // A stopped play's slice makes no move: it only ends the play.
    const TSimSlice slice = FPlaySlice;
    slice();
}

std::optional<uint32_t> TSimulatore2D::EndOfPlay(TNcTextSource* Editor)
{
    Running = false;
    FPaused = false;
    --PlayDepth;
    if (Editor)
        Editor->PlayEnded();
    else if (FPanel)
        FPanel->PlayEnded();
    if (FFinishPending && !Playing()) {
        if (TextMode)
            EndTextSim();
        else
            EndSimulation();
    }
    return std::nullopt;
}

// A play of an operation reached its end: the counter and the time start again, the limits
// are closed.
void TSimulatore2D::PlayFinished()
{
    Finished = true;
    MoveCounter = -1;
    FeedSeconds = RapidSeconds = 0;
    if (!LimitsValid)
        CloseLimits();
}

// After the move at VertexIndex, on to the next vertex. False when the play was stopped with
// moves left: it goes on after this move next time.
bool TSimulatore2D::GoOnAfterMove(int32_t CurveCount)
{
    const int32_t last = SimOp->Curves[size_t(CurveIndex)]->Count() - 1;
    ++VertexIndex;
    return Running || (VertexIndex > last && CurveIndex + 1 >= CurveCount);
}

void TSimulatore2D::EndOfCurve()
{
    if (LatheMode || (SimOp && SimOp->OpType == LaserEngravingType))
        return;
    ZMove(true, RapidHeight());
    if (RetractOn())
        ZMove(true, RetractHeight());
}

void TSimulatore2D::Play()
{
    if (!SimOp || Finished || Playing() || TextMode)
        return;
    if (!LatheMode && SimOp->OpType == LaserEngravingType)
        BeginLaserPoints();
    RunPlay([this] { return OperationSlice(); });
}

// The move at VertexIndex of an operation's curve.
void TSimulatore2D::OperationMove(const TCurvaNci3d& Curve, int32_t Last)
{
    FirstVertex = VertexIndex == 0;
    const TAVertice3d& v = Curve.Vertices[size_t(VertexIndex)];
    if (LatheMode) {
        if (IsArc(v)) {
            LatheArcMove(ToolPos, v);
        } else if (!FirstVertex) {
            if (v.Tag == TagLatheRapid)
                LatheRapid(v);
            else
                LatheLineMove(ToolPos, v);
        } else if (FirstPoint) {
            FirstPoint = false;
            ToolPos = LatheHome();
            LatheRapid(v);
        }
    } else if (DrillCurve) {
        DrillVertex(Curve, Last);
    } else if (IsArc(v)) {
        ArcMove(ToolPos, v, EchoBlocks);
    } else if (!FirstVertex) {
        LineMove(ToolPos, v, EchoBlocks);
    } else {
        if (RetractOn()) {
            ZMove(true, RetractHeight());
            RapidTo(v, EchoBlocks, RetractHeight());
        } else {
            RapidTo(v, EchoBlocks, RapidHeight());
        }
        ZMove(true, RapidHeight());
        ZMove(false, v.Point.Z);
    }
}

// Moves of an operation up to the next pause: after every move at the slower levels, after every
// tenth vertex at the fastest. A laser engraving adds its points without a pause.
std::optional<uint32_t> TSimulatore2D::OperationSlice()
{
    const bool laser = !LatheMode && SimOp->OpType == LaserEngravingType;
    const int32_t count = int32_t(SimOp->Curves.size());
    const auto stopped = [this] {
        if (!LatheMode)
            DrillCurve = false;
        return EndOfPlay();
    };
    if (std::exchange(FPaused, false) && !GoOnAfterMove(count))
        return stopped();
    while (CurveIndex < count) {
        const TCurvaNci3d& c = *SimOp->Curves[size_t(CurveIndex)];
        if (laser) {
            if (VertexIndex == 0)
                AddLaserPoints(c);
            VertexIndex = 0;
            ++CurveIndex;
            continue;
        }
        if (!LatheMode)
            DrillCurve = c.Code > ncDrillCycle;
        const int32_t last = c.Count() - 1;
        if (VertexIndex > last) {
            EndOfCurve();
            VertexIndex = 0;
            ++CurveIndex;
            continue;
        }
        OperationMove(c, last);
        ShowProgress();
        if (Running && (StepDelay > 1 || VertexIndex % 10 == 0)) {
            FPaused = true;
            return StepDelay > 1 ? StepDelay : 0;
        }
        if (!GoOnAfterMove(count))
            return stopped();
    }
    if (LatheMode) {
        LatheRapid(LatheHome());
    } else {
        DrillCurve = false;
        FScene.ShowStatusText(TimeText());
    }
    PlayFinished();
    return EndOfPlay();
}

void TSimulatore2D::Step()
{
    if (!SimOp || Finished || Playing() || TextMode)
        return;
    const int32_t count = int32_t(SimOp->Curves.size());
    // Empty curves make no move.
    while (CurveIndex < count && SimOp->Curves[size_t(CurveIndex)]->Count() == 0) {
        ++CurveIndex;
        VertexIndex = 0;
    }
    if (CurveIndex >= count) {
        Finished = true;
        return;
    }
    if (LatheMode && LastCurve) {
        // The lathe's last step brings the tool home.
        LatheRapid(LatheHome());
        Finished = true;
        return;
    }
    const TCurvaNci3d& c = *SimOp->Curves[size_t(CurveIndex)];
    const int32_t last = c.Count() - 1;
    VertexIndex = std::clamp(VertexIndex, 0, last);
    const TAVertice3d& v = c.Vertices[size_t(VertexIndex)];
    DrillCurve = c.Code > ncDrillCycle;
    const bool laser = SimOp->OpType == LaserEngravingType;
    if (laser) {
        // The whole curve at once, and the step goes to its end.
        BeginLaserPoints();
        AddLaserPoints(c);
        VertexIndex = last;
        FirstVertex = false;
    } else if (DrillCurve) {
        DrillMove(v, c.Code - ncDrillCycle, EchoBlocks, VertexIndex > 0 ? 1 : 0);
    } else if (IsArc(v)) {
        if (LatheMode)
            LatheArcMove(ToolPos, v);
        else
            ArcMove(ToolPos, v, EchoBlocks);
    } else if (VertexIndex > 0) {
        if (!LatheMode)
            LineMove(ToolPos, v, EchoBlocks);
        else if (v.Tag == TagLatheRapid)
            LatheRapid(v);
        else
            LatheLineMove(ToolPos, v);
    } else if (!LatheMode) {
        if (FirstVertex) {
            if (RetractOn())
                RapidTo(v, EchoBlocks, RetractHeight());
            RapidTo(v, EchoBlocks, RapidHeight());
        }
        ZMove(false, v.Point.Z);
    } else if (FirstPoint) {
        FirstPoint = false;
        ToolPos = LatheHome();
        LatheRapid(v);
    }
    if (!FirstVertex)
        ShowProgress();
    if (VertexIndex < last) {
        if (FirstVertex) {
            FirstVertex = false;
            if (DrillCurve || LatheMode) {
                ++VertexIndex;
                ShowProgress();
            }
        } else {
            ++VertexIndex;
        }
        return;
    }
    const bool lastCurve = CurveIndex + 1 >= count;
    if (!lastCurve) {
        EndOfCurve();
        VertexIndex = 0;
        FirstVertex = true;
        ++CurveIndex;
        return;
    }
    if (LatheMode) {
        LastCurve = true;
        return;
    }
    Finished = true;
    EndOfCurve();
    DrillCurve = false;
    FScene.ShowStatusText(TimeText());
}

void TSimulatore2D::LatheCurvePath(const TCurvaNci3d& Curve)
{
    for (const TAVertice3d& v : Curve.Vertices) {
        if (FirstPoint) {
            FirstPoint = false;
            ToolPos = LatheHome();
            LatheRapid(v);
        } else if (IsArc(v)) {
            LatheArcMove(ToolPos, v);
        } else if (v.Tag == TagLatheRapid) {
            LatheRapid(v);
        } else {
            LatheLineMove(ToolPos, v);
        }
    }
}

void TSimulatore2D::ShowPath(TOpManagerField& Op, bool Force)
{
    if (Playing() || (Active && SimOp != &Op))
        return;
    if (!Force && Op.PathShown) {
        Op.PathShown = 0;
        FScene.ClearGroup(FScene.OpGroup(Op));
        return;
    }
    Op.PathShown = 1;
    SimOp = &Op;
    if (Op.Curves.empty())
        return;
    Prepare();
    const bool echo = EchoBlocks, width = TrueWidth;
    EchoBlocks = TrueWidth = false;
    const bool laser = Op.OpType == LaserEngravingType;
    if (laser)
        BeginLaserPoints();
    const size_t count = Op.Curves.size();
    for (size_t i = 0; i < count; ++i) {
        const TCurvaNci3d& c = *Op.Curves[i];
        LastCurve = i + 1 == count;
        if (laser) {
            AddLaserPoints(c);
        } else if (LatheMode) {
            LatheCurvePath(c);
        } else if (Op.OpType == 3) {
            DrillCurve = true;
            for (const TAVertice3d& v : c.Vertices)
                DrillMove(v, 0, false, 0);
            DrillCurve = false;
        } else if (c.Count() >= 2) {
            const TAVertice3d& v0 = c.Vertices.front();
            if (RetractOn())
                RapidTo(v0, false, RetractHeight());
            RapidTo(v0, false, RapidHeight());
            ZMove(false, v0.Point.Z);
            for (size_t k = 1; k < c.Vertices.size(); ++k) {
                if (IsArc(c.Vertices[k]))
                    ArcMove(ToolPos, c.Vertices[k], false);
                else
                    LineMove(ToolPos, c.Vertices[k], false);
            }
            if (RetractOn())
                RapidTo(c.Vertices.back(), false, RetractHeight());
            else
                ZMove(true, RapidHeight());
        }
    }
    CloseLimits();
    EchoBlocks = echo;
    TrueWidth = width;
    Finish();
}

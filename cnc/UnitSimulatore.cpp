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

} // namespace

TSimulatore2D::TSimulatore2D(TSimScene& Scene, TSimPanel* Panel, TSimPacing Pacing, bool Inches)
    : TextOp(std::make_unique<TOpManagerField>(0)), FScene(Scene), FPanel(Panel), FPacing(std::move(Pacing)),
      FPath([this]() -> TSceneGroup& { return Group(); }), FOperations(*this), FText(*this), FRemoval(*this),
      FMachine(*this)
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
    // A post chosen since the start that cannot be read leaves the writer on the defaults.
    if (!FWriter || !EchoBlocks || !FWriter->PostFault().empty())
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
    if (TNcVisu* grid = FRemoval.Grid(); grid && cuts)
        grid->CutMove(From.Point, V.Point, false);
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
    if (TNcVisu* grid = FRemoval.Grid(); grid && cuts)
        grid->CutArc(ToolPos, V);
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

// ---------------------------------------------------------------- set-up

void TSimulatore2D::SetSpeed(int32_t Level)
{
    SpeedLevel = Level;
    if (const uint32_t d = SpeedLevelDelay(Level))
        StepDelay = d;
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
    if (TNcVisu* grid = FRemoval.Grid())
        grid->SetResolution(SolidLevel);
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
        FOperations.PrepareLathe();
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
    FMachine.SimulationEnded();
    TextMode = false;
    FScene.FreeToolMarker();
    FRemoval.Free();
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
            FText.End();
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
    const int32_t last = TSimToolpath::Length(*SimOp, CurveIndex) - 1;
    ++VertexIndex;
    return Running || (VertexIndex > last && CurveIndex + 1 >= CurveCount);
}

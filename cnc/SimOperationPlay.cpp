// The simulator's operation section: an operation's toolpath played move by move, stepped, and
// drawn whole.
#include "SimOperationPlay.h"

#include "SceneNodes.h"
#include "SimVertices.h"
#include "UnitCurva.h"
#include "UnitGCode.h"
#include "UnitGCodeOutput.h"
#include "UnitOpManager.h"
#include "UnitSimulatore.h"
#include "UnitUtensili.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// A vertex with this tag goes through LatheRapid instead of a feed line in Move, Step and
// LatheCurvePath.
constexpr int32_t TagLatheRapid = 100;
// This type plays as laser points instead of moves, and EndOfCurve makes no retract for it.
constexpr int32_t LaserEngravingType = 8;

// For types 1 to 3, Prepare shows the mill setup and may start the material-removal grid.
bool IsMillType(uint8_t Type)
{
    return Type >= 1 && Type <= 3;
}

} // namespace

void TSimOperationPlay::CountVertices()
{
    // The total is 0 when no operation is set.
    Sim.TotalVertices = Sim.SimOp ? TSimToolpath::VertexCount(*Sim.SimOp) : 0;
}

void TSimOperationPlay::BeginLaserPoints()
{
    // This runs once per prepared operation, because Prepare clears LaserCreated. A play and a
    // later step therefore add to the same point set.
    if (Sim.LaserCreated)
        return;
    // The diameter is 0 when there is no operation or no tool.
    const double d = Sim.SimOp && Sim.SimOp->Params->Tool ? Sim.SimOp->Params->Tool->Diameter : 0;
    Sim.FScene.SetLaserPoints(&Sim.FPath.BeginLaserPoints(d, Sim.FScene.PixelSize()), d);
    Sim.LaserShown = true;
    Sim.FirstPoint = true;
    Sim.LaserCreated = true;
}

void TSimOperationPlay::AddLaserPoints(const TCurvaNci3d& Curve)
{
    // FirstPoint is cleared only once a curve has actually added points.
    if (Sim.FPath.AddLaserPoints(Curve))
        Sim.FirstPoint = false;
}

bool TSimOperationPlay::Set(TOpManagerField& Op)
{
    // The echo would show the defaults' dialect, not what the machine is given.
    if (Sim.Busy() || (Sim.FWriter && !Sim.FWriter->PostFault().empty()))
        return false;
    // On refusal, the previous operation stays. On success, the play restarts at the first vertex
    // of the first curve.
    Sim.SimOp = &Op;
    Prepare();
    Sim.CurveIndex = Sim.VertexIndex = 0;
    if (Sim.FWriter) {
        // The echoed lines carry the operation's own feeds, as its program does.
        Sim.FWriter->Values = GCodeOperationOf(Op).Values;
        Sim.FWriter->ResetModal();
    }
    return true;
}

// The limits are reset and the tool position is set before any move. PrepareLathe comes last
// because it moves the tool position to the lathe's home.
void TSimOperationPlay::Prepare()
{
    Sim.Active = true;
    Sim.TextMode = false;
    Sim.LaserShown = false;
    Sim.LatheMode = IsLatheType(Sim.SimOp->OpType);
    const bool millType = IsMillType(Sim.SimOp->OpType);
    if (Sim.FPanel)
        Sim.FPanel->SetupShown(Sim.LatheMode, millType);
    if (Sim.SimOp->Params->Tool)
        Sim.FScene.CreateToolMarker(*Sim.SimOp->Params->Tool);
    Sim.SetShowTool(Sim.ShowTool);
    Sim.FeedSeconds = Sim.RapidSeconds = 0;
    Sim.Finished = false;
    Sim.FirstVertex = true;
    Sim.FToolpath.Forget();
    CountVertices();
    Sim.MoveCounter = -1;
    Sim.ShowProgress();
    Sim.CurrentZ = 9999.0;
    Sim.ResetLimits();
    // The tool starts at rapid height as a straight vertex, so the first move leaves from there.
    Sim.ToolPos.Point.Z = Sim.RapidHeight();
    Sim.ToolPos.Kind = 0;
    Sim.FScene.ClearGroup(Sim.Group());
    Sim.FPath.Forget();
    Sim.LaserCreated = false;
    if (Sim.SolidOn && millType)
        Sim.FRemoval.Start(Sim.SolidLevel);
    if (Sim.LatheMode)
        PrepareLathe();
}

void TSimOperationPlay::PrepareLathe()
{
    Sim.FirstPoint = true;
    Sim.LastCurve = false;
    Sim.LatheOffsetX = Sim.LatheOffsetY = 0;
    const TDatiUtBase* tool = Sim.SimOp ? Sim.SimOp->Params->Tool.get() : nullptr;
    const auto* lathe = dynamic_cast<const TDatiUtTornio*>(tool);
    // With no tool, or with a lathe tool whose Flags has bit 2 set, the offsets stay 0. For
    // example, diameter 0.8 and ToolType 1 give offsets (0.8, -0.8); ToolType 0 gives (0.8, 0.8).
    if (tool && !(lathe && (lathe->Flags & 2))) {
        Sim.LatheOffsetX = tool->Diameter;
        Sim.LatheOffsetY = tool->ToolType != 0 ? -tool->Diameter : tool->Diameter;
    }
    // The marker goes home only when the tool is shown.
    if (Sim.ShowTool) {
        const TAVertice3d home = Sim.LatheHome();
        Sim.FScene.MoveToolMarker(home.Point.X, home.Point.Y, 0);
        Sim.FScene.ShowToolMarker(Sim.ShowTool);
    }
}

bool TSimOperationPlay::Next(bool Forward)
{
    // Next is refused during a play, without a manager or operation, and in text mode.
    if (Sim.Playing() || !FManager || !Sim.SimOp || Sim.TextMode)
        return false;
    TOpManagerField* next = Forward ? FManager->NextOp(Sim.SimOp) : FManager->PrevOp(Sim.SimOp);
    // A null result means the list has no operation that way, and nothing changes.
    if (!next)
        return false;
    Sim.ClearPath();
    Sim.FScene.FreeToolMarker();
    // The whole set-up of the new operation: its type decides lathe or milling, its vertices
    // the counter, its tool the marker.
    Sim.Active = false;
    Set(*next);
    Sim.Rewind();
    // The title replaces the memo's third line only when the memo has at least three lines.
    if (Sim.MemoLines.size() > 2)
        Sim.MemoLines[2] = OperationTitle(*next);
    if (Sim.FPanel)
        Sim.FPanel->MemoChanged();
    return true;
}

void TSimOperationPlay::EndOfCurve()
{
    // The lathe and the laser engraving make no end-of-curve retract. Milling goes up to the rapid
    // plane, then to the retract plane when retract is on.
    if (Sim.LatheMode || (Sim.SimOp && Sim.SimOp->OpType == LaserEngravingType))
        return;
    Sim.ZMove(true, Sim.RapidHeight());
    if (Sim.RetractOn())
        Sim.ZMove(true, Sim.RetractHeight());
}

void TSimOperationPlay::Play()
{
    if (!Sim.SimOp || Sim.Finished || Sim.Playing() || Sim.TextMode)
        return;
    // A laser engraving opens its point set before the play, except on the lathe.
    if (!Sim.LatheMode && Sim.SimOp->OpType == LaserEngravingType)
        BeginLaserPoints();
    Sim.RunPlay([this] { return Slice(); });
}

// The move at VertexIndex of an operation's curve.
void TSimOperationPlay::Move(const TCurvaNci3d& Curve, int32_t Last)
{
    // On the lathe, a curve's first vertex moves only when it is the operation's first point: a
    // rapid from home. Later curves start from where the previous one ended.
    Sim.FirstVertex = Sim.VertexIndex == 0;
    const TAVertice3d& v = Curve.Vertices[size_t(Sim.VertexIndex)];
    if (Sim.LatheMode) {
        if (IsArc(v)) {
            Sim.LatheArcMove(Sim.ToolPos, v);
        } else if (!Sim.FirstVertex) {
            if (v.Tag == TagLatheRapid)
                Sim.LatheRapid(v);
            else
                Sim.LatheLineMove(Sim.ToolPos, v);
        } else if (Sim.FirstPoint) {
            Sim.FirstPoint = false;
            Sim.ToolPos = Sim.LatheHome();
            Sim.LatheRapid(v);
        }
    } else if (Sim.DrillCurve) {
        Sim.DrillVertex(Curve, Last);
    } else if (IsArc(v)) {
        Sim.ArcMove(Sim.ToolPos, v, Sim.EchoBlocks);
    } else if (!Sim.FirstVertex) {
        Sim.LineMove(Sim.ToolPos, v, Sim.EchoBlocks);
    } else {
        // For milling, the tool first rises to the retract plane when retract is on and crosses at
        // that height, otherwise at rapid height. It then goes to the rapid plane and feeds down
        // to the vertex's Z.
        if (Sim.RetractOn()) {
            Sim.ZMove(true, Sim.RetractHeight());
            Sim.RapidTo(v, Sim.EchoBlocks, Sim.RetractHeight());
        } else {
            Sim.RapidTo(v, Sim.EchoBlocks, Sim.RapidHeight());
        }
        Sim.ZMove(true, Sim.RapidHeight());
        Sim.ZMove(false, v.Point.Z);
    }
}

// Moves of an operation up to the next pause: after every move at the slower levels, after every
// tenth vertex at the fastest. A laser engraving adds its points without a pause.
std::optional<uint32_t> TSimOperationPlay::Slice()
{
    const bool laser = !Sim.LatheMode && Sim.SimOp->OpType == LaserEngravingType;
    const int32_t count = Sim.CurveCount();
    const auto stopped = [this] {
        if (!Sim.LatheMode)
            Sim.DrillCurve = false;
        return Sim.EndOfPlay();
    };
    // When resuming after a pause, the move that paused has not yet passed GoOnAfterMove, so that
    // runs first.
    if (std::exchange(Sim.FPaused, false) && !Sim.GoOnAfterMove(count))
        return stopped();
    while (Sim.CurveIndex < count) {
        const TCurvaNci3d& c = Sim.CurveAt(Sim.CurveIndex);
        if (laser) {
            // A curve is added only when it starts at index 0. A laser step leaves VertexIndex at
            // the curve's end, so a play after it does not add that curve twice.
            if (Sim.VertexIndex == 0)
                AddLaserPoints(c);
            Sim.VertexIndex = 0;
            ++Sim.CurveIndex;
            continue;
        }
        if (!Sim.LatheMode)
            Sim.DrillCurve = c.Code > ncDrillCycle;
        const int32_t last = c.Count() - 1;
        // Past the last vertex, the curve ends with its retract and the next curve starts at index
        // 0.
        if (Sim.VertexIndex > last) {
            EndOfCurve();
            Sim.VertexIndex = 0;
            ++Sim.CurveIndex;
            continue;
        }
        Move(c, last);
        Sim.ShowProgress();
        // With StepDelay above 1, the play pauses after every move and returns the delay.
        // Otherwise it returns 0 whenever VertexIndex is a multiple of 10.
        if (Sim.Running && (Sim.StepDelay > 1 || Sim.VertexIndex % 10 == 0)) {
            Sim.FPaused = true;
            return Sim.StepDelay > 1 ? Sim.StepDelay : 0;
        }
        if (!Sim.GoOnAfterMove(count))
            return stopped();
    }
    // At the end, the lathe's tool goes home by rapid, while milling shows the time taken.
    if (Sim.LatheMode) {
        Sim.LatheRapid(Sim.LatheHome());
    } else {
        Sim.DrillCurve = false;
        Sim.FScene.ShowStatusText(Sim.TimeText());
    }
    Sim.PlayFinished();
    return Sim.EndOfPlay();
}

// Each call makes one move and leaves the indices on the next one.
void TSimOperationPlay::Step()
{
    if (!Sim.SimOp || Sim.Finished || Sim.Playing() || Sim.TextMode)
        return;
    const int32_t count = Sim.CurveCount();
    // Empty curves make no move.
    while (Sim.CurveIndex < count && TSimToolpath::Length(*Sim.SimOp, Sim.CurveIndex) == 0) {
        ++Sim.CurveIndex;
        Sim.VertexIndex = 0;
    }
    // When no curve with length is left, the operation is finished.
    if (Sim.CurveIndex >= count) {
        Sim.Finished = true;
        return;
    }
    // The previous step set LastCurve at the lathe's last vertex, and this step finishes there.
    if (Sim.LatheMode && Sim.LastCurve) {
        // The lathe's last step brings the tool home.
        Sim.LatheRapid(Sim.LatheHome());
        Sim.Finished = true;
        return;
    }
    const TCurvaNci3d& c = Sim.CurveAt(Sim.CurveIndex);
    const int32_t last = c.Count() - 1;
    // VertexIndex is kept within 0..last before the vertex is read.
    Sim.VertexIndex = std::clamp(Sim.VertexIndex, 0, last);
    const TAVertice3d& v = c.Vertices[size_t(Sim.VertexIndex)];
    Sim.DrillCurve = c.Code > ncDrillCycle;
    const bool laser = Sim.SimOp->OpType == LaserEngravingType;
    if (laser) {
        // The whole curve at once, and the step goes to its end.
        BeginLaserPoints();
        AddLaserPoints(c);
        Sim.VertexIndex = last;
        Sim.FirstVertex = false;
    } else if (Sim.DrillCurve) {
        // The cycle is the curve's code above ncDrillCycle. The last argument is 1 for every
        // vertex after the first.
        Sim.DrillMove(v, c.Code - ncDrillCycle, Sim.EchoBlocks, Sim.VertexIndex > 0 ? 1 : 0);
    } else if (IsArc(v)) {
        if (Sim.LatheMode)
            Sim.LatheArcMove(Sim.ToolPos, v);
        else
            Sim.ArcMove(Sim.ToolPos, v, Sim.EchoBlocks);
    } else if (Sim.VertexIndex > 0) {
        if (!Sim.LatheMode)
            Sim.LineMove(Sim.ToolPos, v, Sim.EchoBlocks);
        else if (v.Tag == TagLatheRapid)
            Sim.LatheRapid(v);
        else
            Sim.LatheLineMove(Sim.ToolPos, v);
    } else if (!Sim.LatheMode) {
        // The rapids over the vertex happen only while FirstVertex is set, and the plunge to its Z
        // follows each time.
        if (Sim.FirstVertex) {
            if (Sim.RetractOn())
                Sim.RapidTo(v, Sim.EchoBlocks, Sim.RetractHeight());
            Sim.RapidTo(v, Sim.EchoBlocks, Sim.RapidHeight());
        }
        Sim.ZMove(false, v.Point.Z);
    } else if (Sim.FirstPoint) {
        Sim.FirstPoint = false;
        Sim.ToolPos = Sim.LatheHome();
        Sim.LatheRapid(v);
    }
    // The first vertex shows no progress here; drill and lathe curves show it after they move on.
    if (!Sim.FirstVertex)
        Sim.ShowProgress();
    // A milling curve's first vertex stays current for one more step with FirstVertex cleared.
    // Drill and lathe curves move on at once.
    if (Sim.VertexIndex < last) {
        if (Sim.FirstVertex) {
            Sim.FirstVertex = false;
            if (Sim.DrillCurve || Sim.LatheMode) {
                ++Sim.VertexIndex;
                Sim.ShowProgress();
            }
        } else {
            ++Sim.VertexIndex;
        }
        return;
    }
    const bool lastCurve = Sim.CurveIndex + 1 >= count;
    // A curve other than the last ends with its retract, and the next step begins the following
    // curve at its first vertex.
    if (!lastCurve) {
        EndOfCurve();
        Sim.VertexIndex = 0;
        Sim.FirstVertex = true;
        ++Sim.CurveIndex;
        return;
    }
    // The lathe's home rapid is left to the next step.
    if (Sim.LatheMode) {
        Sim.LastCurve = true;
        return;
    }
    Sim.Finished = true;
    EndOfCurve();
    Sim.DrillCurve = false;
    Sim.FScene.ShowStatusText(Sim.TimeText());
}

// Only the operation's first point is reached by a rapid from home. Every later vertex, including
// each curve's first, moves from the previous end, unlike in Move.
void TSimOperationPlay::LatheCurvePath(const TCurvaNci3d& Curve)
{
    for (const TAVertice3d& v : Curve.Vertices) {
        if (Sim.FirstPoint) {
            Sim.FirstPoint = false;
            Sim.ToolPos = Sim.LatheHome();
            Sim.LatheRapid(v);
        } else if (IsArc(v)) {
            Sim.LatheArcMove(Sim.ToolPos, v);
        } else if (v.Tag == TagLatheRapid) {
            Sim.LatheRapid(v);
        } else {
            Sim.LatheLineMove(Sim.ToolPos, v);
        }
    }
}

void TSimOperationPlay::ShowPath(TOpManagerField& Op, bool Force)
{
    // The path is not drawn during a play or while another operation is active. Without Force, a
    // path already shown is cleared and marked hidden.
    if (Sim.Playing() || (Sim.Active && Sim.SimOp != &Op))
        return;
    if (!Force && Op.PathShown) {
        Op.PathShown = 0;
        Sim.FScene.ClearGroup(Sim.FScene.OpGroup(Op));
        return;
    }
    Op.PathShown = 1;
    Sim.SimOp = &Op;
    // The operation becomes current even with no curves, but nothing is prepared or drawn.
    if (Op.Curves.empty())
        return;
    Prepare();
    const bool echo = Sim.EchoBlocks, width = Sim.TrueWidth;
    // Echo and true width are off while the path is drawn whole, and are restored after.
    Sim.EchoBlocks = Sim.TrueWidth = false;
    const bool laser = Op.OpType == LaserEngravingType;
    if (laser)
        BeginLaserPoints();
    const int32_t count = Sim.CurveCount();
    for (int32_t i = 0; i < count; ++i) {
        const TCurvaNci3d& c = Sim.CurveAt(i);
        Sim.LastCurve = i + 1 == count;
        if (laser) {
            AddLaserPoints(c);
        } else if (Sim.LatheMode) {
            LatheCurvePath(c);
        } else if (Op.OpType == 3) {
            Sim.DrillCurve = true;
            for (const TAVertice3d& v : c.Vertices)
                Sim.DrillMove(v, 0, false, 0);
            Sim.DrillCurve = false;
        } else if (c.Count() >= 2) {
            const TAVertice3d& v0 = c.Vertices.front();
            if (Sim.RetractOn())
                Sim.RapidTo(v0, false, Sim.RetractHeight());
            Sim.RapidTo(v0, false, Sim.RapidHeight());
            Sim.ZMove(false, v0.Point.Z);
            for (size_t k = 1; k < c.Vertices.size(); ++k) {
                if (IsArc(c.Vertices[k]))
                    Sim.ArcMove(Sim.ToolPos, c.Vertices[k], false);
                else
                    Sim.LineMove(Sim.ToolPos, c.Vertices[k], false);
            }
            // The curve ends with a rapid to its last vertex at the retract height, or a rise to
            // the rapid plane.
            if (Sim.RetractOn())
                Sim.RapidTo(c.Vertices.back(), false, Sim.RetractHeight());
            else
                Sim.ZMove(true, Sim.RapidHeight());
        }
    }
    // The limits are closed after all curves, so the box covers the whole path.
    Sim.CloseLimits();
    Sim.EchoBlocks = echo;
    Sim.TrueWidth = width;
    Sim.Finish();
}

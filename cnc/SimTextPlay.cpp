// The simulator's NC-text section: the lines of a program read by the post's reader and made into
// moves, played, stepped and rewound from the G-code editor.
#include "SimTextPlay.h"

#include "QVFormat.h"
#include "QVGeometry.h"
#include "SimVertices.h"
#include "UnitCurva.h"
#include "UnitLeggeGCode.h"
#include "UnitOpManager.h"
#include "UnitSimulatore.h"
#include "UnitUtensili.h"

#include <cmath>
#include <numbers>
#include <optional>

bool TSimTextPlay::Start(TLeggeGCode& Reader)
{
    // The text would be read in the defaults' dialect, not the machine's.
    if (Sim.Busy() || !Reader.PostFault().empty())
        return false;
    FReader = &Reader;
    Reader.Reset();
    Sim.Active = true;
    Sim.TextMode = true;
    Sim.LatheMode = Reader.Dialect == pdLathe;
    Sim.FeedSeconds = Sim.RapidSeconds = 0;
    Sim.Finished = false;
    Sim.FirstVertex = true;
    Sim.LineIndex = 0;
    Sim.SimOp = Sim.TextOp.get();
    Sim.TotalVertices = 0;
    Sim.MoveCounter = -1;
    Sim.ShowProgress();
    Sim.CurrentZ = 9999.0;
    Sim.ToolPos = SimPoint(0, 0, 0);
    Sim.FScene.ClearGroup(Sim.Group());
    Sim.FPath.Forget();
    if (Sim.TextOp->Params->Tool)
        Sim.FScene.CreateToolMarker(*Sim.TextOp->Params->Tool);
    Sim.SetShowTool(Sim.ShowTool);
    Sim.ResetLimits();
    return true;
}

void TSimTextPlay::ToolToRapidHeight(TLeggeGCode& Reader)
{
    Sim.ToolPos.Point.Z = Sim.TextOp->Params->ZRapid;
    Reader.Z = Sim.TextOp->Params->ZRapid;
}

TAVertice3d TSimTextPlay::ArcFromReader(const TLeggeGCode& Reader, int32_t Code) const
{
    TAVertice3d v;
    v.Kind = Code == 2 ? -1 : 1;
    const TVector2D s{Sim.ToolPos.Point.X, Sim.ToolPos.Point.Y};
    const TVector2D e{Reader.X, Reader.Y};
    TVector2D c{0, 0};
    if (Reader.R == 0) {
        // In lathe programs I runs along the machine's X (the drawing's Y) and K along its Z
        // (the drawing's X).
        const double di = Sim.LatheMode ? Reader.K : Reader.I;
        const double dj = Sim.LatheMode ? Reader.I : Reader.J;
        switch (Reader.ArcCenter) {
        case 1:
            c = {di, dj};
            break;
        case 2:
            c = {s.X + di, s.Y + dj};
            break;
        case 3:
            c = {s.X - di, s.Y - dj};
            break;
        default:
            break;
        }
    } else {
        const float r = float(Reader.R);
        const float dx = float(e.X - s.X), dy = float(e.Y - s.Y);
        const float len = std::sqrt(dx * dx + dy * dy);
        const float mx = float(s.X + e.X) / 2, my = float(s.Y + e.Y) / 2;
        // Ends apart in double may be one point in single precision, where no centre can be
        // found: the move goes straight.
        if (!(len > 0)) {
            v.Kind = 0;
            v.Point = {e.X, e.Y, Reader.Z};
            v.Centre = v.Point;
            return v;
        }
        const float h2 = r * r - len * len / 4;
        const float h = h2 > 0 ? std::sqrt(h2) : 0;
        const TVector2D first{mx + h * dy / len, my - h * dx / len};
        const TVector2D second{mx - h * dy / len, my + h * dx / len};
        const double sweep = TAArco::CreateFromPoints(s, e, first, v.Kind == 1, 0).Sweep();
        const bool over = sweep > std::numbers::pi;
        c = (r > 0 && over) || (r < 0 && !over) ? second : first;
    }
    v.Point = {e.X, e.Y, Reader.Z};
    v.Centre = {c.X, c.Y, Reader.Z};
    return v;
}

void TSimTextPlay::ExecuteLine(std::string_view Line, TNcTextSource* Editor)
{
    // A post chosen since the start that cannot be read leaves the reader on the defaults.
    if (!FReader || !FReader->PostFault().empty())
        return;
    TLeggeGCode& r = *FReader;
    if (!r.ParseLine(Line))
        return;
    Sim.SimOp = Sim.TextOp.get();
    if (r.DiameterRead) {
        Sim.TextOp->Params->Tool->Diameter = r.ToolDiameter;
        Sim.TextOp->Params->CompOffset = r.ToolDiameter / 2;
        ToolToRapidHeight(r);
    }
    // A line without an axis word makes no move: a feed alone while an arc is modal would
    // otherwise run a whole circle about the last centre.
    if (!r.ValueRead || !r.AxisRead)
        return;
    if (Editor && r.Z != Sim.ToolPos.Point.Z && (!Sim.Playing() || Sim.Running))
        Editor->ShowCurrentZ(FormatCoord(r.Z));
    const TAVertice3d v = SimPoint(r.X, r.Y, r.Z);
    switch (r.Motion) {
    case 0:
        if (Sim.LatheMode)
            Sim.LatheRapid(v);
        else
            Sim.RapidTo(v, false, r.Z);
        break;
    case 1:
        if (Sim.LatheMode)
            Sim.LatheLineMove(Sim.ToolPos, v);
        else
            Sim.LineMove(Sim.ToolPos, v, false);
        break;
    case 2:
    case 3: {
        // Equal ends with a radius give no circle: the move goes straight (a plain Z move at most).
        const bool noArc = r.R != 0 && r.X == Sim.ToolPos.Point.X && r.Y == Sim.ToolPos.Point.Y;
        if (noArc) {
            if (Sim.LatheMode)
                Sim.LatheLineMove(Sim.ToolPos, v);
            else
                Sim.LineMove(Sim.ToolPos, v, false);
            break;
        }
        const TAVertice3d arc = ArcFromReader(r, r.Motion);
        if (arc.Kind == 0 || !std::isfinite(arc.Centre.X) || !std::isfinite(arc.Centre.Y)) {
            if (Sim.LatheMode)
                Sim.LatheLineMove(Sim.ToolPos, v);
            else
                Sim.LineMove(Sim.ToolPos, v, false);
            break;
        }
        if (Sim.LatheMode)
            Sim.LatheArcMove(Sim.ToolPos, arc);
        else
            Sim.ArcMove(Sim.ToolPos, arc, false);
        break;
    }
    default:
        if (r.Motion >= 81 && r.Motion <= 89) {
            Sim.TextOp->Params->ZRapid = r.CycleR;
            Sim.DrillMove(v, 0, false, 0);
        }
        break;
    }
}

void TSimTextPlay::Play(TNcTextSource& Editor)
{
    if (!Sim.TextMode || Sim.Playing())
        return;
    Sim.SimOp = Sim.TextOp.get();
    Editor.TakeFocus();
    Sim.RunPlay([this, &Editor] { return Slice(Editor); });
}

// One line of the text, then a pause: the line executing next is selected, and every fifteenth
// line scrolls the editor down.
std::optional<uint32_t> TSimTextPlay::Slice(TNcTextSource& Editor)
{
    if (Sim.Running && Sim.LineIndex < Editor.LineCount()) {
        ExecuteLine(Editor.Line(Sim.LineIndex), &Editor);
        if (Sim.Running) {
            ++Sim.LineIndex;
            Editor.SelectLine(Sim.LineIndex);
            if (Sim.LineIndex % 15 == 0)
                Editor.ScrollDown(15);
            return Sim.StepDelay > 1 ? Sim.StepDelay : 0;
        }
    }
    // A play stopped before the last line goes on where it stopped; one that reached the end
    // starts at the top next time.
    FPlayInterrupted = Sim.LineIndex < Editor.LineCount();
    if (!FPlayInterrupted)
        Sim.LineIndex = 0;
    if (!Sim.LimitsValid)
        Sim.CloseLimits();
    return Sim.EndOfPlay(&Editor);
}

void TSimTextPlay::Step(TNcTextSource& Editor)
{
    if (!Sim.TextMode || Sim.Playing())
        return;
    Sim.SimOp = Sim.TextOp.get();
    Editor.TakeFocus();
    Sim.LineIndex = Editor.CaretLine();
    if (Sim.LineIndex >= 0 && Sim.LineIndex < Editor.LineCount())
        ExecuteLine(Editor.Line(Sim.LineIndex), &Editor);
    ++Sim.LineIndex;
    Editor.SelectLine(Sim.LineIndex);
    if (Sim.LineIndex % 15 == 0)
        Editor.ScrollDown(15);
}

void TSimTextPlay::Rewind(TNcTextSource& Editor)
{
    if (Sim.Playing())
        return;
    Editor.TakeFocus();
    Editor.ToTop();
    Sim.Rewind();
}

void TSimTextPlay::End()
{
    if (Sim.Playing()) {
        Sim.FFinishPending = true;
        Sim.Running = false;
        return;
    }
    Sim.FFinishPending = false;
    Sim.SimOp = Sim.TextOp.get();
    Sim.Running = false;
    Sim.LimitsValid = false;
    Sim.FScene.FreeToolMarker();
    Sim.FScene.ClearGroup(Sim.Group());
    Sim.FPath.Forget();
    Sim.Active = false;
    Sim.TextMode = false;
    FReader = nullptr;
}

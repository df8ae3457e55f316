// The simulator's NC-text simulation: the lines of a program read by the post's reader and
// made into moves, played, stepped and rewound from the G-code editor.
#include "UnitSimulatore.h"

#include "QVFormat.h"
#include "QVGeometry.h"
#include "SimVertices.h"
#include "UnitCurva.h"
#include "UnitLeggeGCode.h"
#include "UnitOpManager.h"
#include "UnitUtensili.h"

#include <cmath>
#include <numbers>
#include <optional>

bool TSimulatore2D::StartTextSim(TLeggeGCode& Reader)
{
    if (Busy())
        return false;
    FReader = &Reader;
    Reader.Reset();
    Active = true;
    TextMode = true;
    LatheMode = Reader.Dialect == pdLathe;
    FeedSeconds = RapidSeconds = 0;
    Finished = false;
    FirstVertex = true;
    LineIndex = 0;
    SimOp = TextOp.get();
    TotalVertices = 0;
    MoveCounter = -1;
    ShowProgress();
    CurrentZ = 9999.0;
    ToolPos = SimPoint(0, 0, 0);
    FScene.ClearGroup(Group());
    FPath.Forget();
    if (TextOp->Params->Tool)
        FScene.CreateToolMarker(*TextOp->Params->Tool);
    SetShowTool(ShowTool);
    ResetLimits();
    return true;
}

void TSimulatore2D::ToolToRapidHeight(TLeggeGCode& Reader)
{
    ToolPos.Point.Z = TextOp->Params->ZRapid;
    Reader.Z = TextOp->Params->ZRapid;
}

TAVertice3d TSimulatore2D::ArcFromReader(const TLeggeGCode& Reader, int32_t Code) const
{
    TAVertice3d v;
    v.Kind = Code == 2 ? -1 : 1;
    const TVector2D s{ToolPos.Point.X, ToolPos.Point.Y};
    const TVector2D e{Reader.X, Reader.Y};
    TVector2D c{0, 0};
    if (Reader.R == 0) {
        // In lathe programs I runs along the machine's X (the drawing's Y) and K along its Z
        // (the drawing's X).
        const double di = LatheMode ? Reader.K : Reader.I;
        const double dj = LatheMode ? Reader.I : Reader.J;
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

void TSimulatore2D::ExecuteLine(std::string_view Line, TNcTextSource* Editor)
{
    if (!FReader)
        return;
    TLeggeGCode& r = *FReader;
    if (!r.ParseLine(Line))
        return;
    SimOp = TextOp.get();
    if (r.DiameterRead) {
        TextOp->Params->Tool->Diameter = r.ToolDiameter;
        TextOp->Params->CompOffset = r.ToolDiameter / 2;
        ToolToRapidHeight(r);
    }
    // A line without an axis word makes no move: a feed alone while an arc is modal would
    // otherwise run a whole circle about the last centre.
    if (!r.ValueRead || !r.AxisRead)
        return;
    if (Editor && r.Z != ToolPos.Point.Z && (!Playing() || Running))
        Editor->ShowCurrentZ(FormatCoord(r.Z));
    const TAVertice3d v = SimPoint(r.X, r.Y, r.Z);
    switch (r.Motion) {
    case 0:
        if (LatheMode)
            LatheRapid(v);
        else
            RapidTo(v, false, r.Z);
        break;
    case 1:
        if (LatheMode)
            LatheLineMove(ToolPos, v);
        else
            LineMove(ToolPos, v, false);
        break;
    case 2:
    case 3: {
        // Equal ends with a radius give no circle: the move goes straight (a plain Z move at most).
        const bool noArc = r.R != 0 && r.X == ToolPos.Point.X && r.Y == ToolPos.Point.Y;
        if (noArc) {
            if (LatheMode)
                LatheLineMove(ToolPos, v);
            else
                LineMove(ToolPos, v, false);
            break;
        }
        const TAVertice3d arc = ArcFromReader(r, r.Motion);
        if (arc.Kind == 0 || !std::isfinite(arc.Centre.X) || !std::isfinite(arc.Centre.Y)) {
            if (LatheMode)
                LatheLineMove(ToolPos, v);
            else
                LineMove(ToolPos, v, false);
            break;
        }
        if (LatheMode)
            LatheArcMove(ToolPos, arc);
        else
            ArcMove(ToolPos, arc, false);
        break;
    }
    default:
        if (r.Motion >= 81 && r.Motion <= 89) {
            TextOp->Params->ZRapid = r.CycleR;
            DrillMove(v, 0, false, 0);
        }
        break;
    }
}

void TSimulatore2D::PlayText(TNcTextSource& Editor)
{
    if (!TextMode || Playing())
        return;
    SimOp = TextOp.get();
    Editor.TakeFocus();
    RunPlay([this, &Editor] { return TextSlice(Editor); });
}

// One line of the text, then a pause: the line executing next is selected, and every fifteenth
// line scrolls the editor down.
std::optional<uint32_t> TSimulatore2D::TextSlice(TNcTextSource& Editor)
{
    if (Running && LineIndex < Editor.LineCount()) {
        ExecuteLine(Editor.Line(LineIndex), &Editor);
        if (Running) {
            ++LineIndex;
            Editor.SelectLine(LineIndex);
            if (LineIndex % 15 == 0)
                Editor.ScrollDown(15);
            return StepDelay > 1 ? StepDelay : 0;
        }
    }
    // A play stopped before the last line goes on where it stopped; one that reached the end
    // starts at the top next time.
    FTextPlayInterrupted = LineIndex < Editor.LineCount();
    if (!FTextPlayInterrupted)
        LineIndex = 0;
    if (!LimitsValid)
        CloseLimits();
    return EndOfPlay(&Editor);
}

void TSimulatore2D::StepText(TNcTextSource& Editor)
{
    if (!TextMode || Playing())
        return;
    SimOp = TextOp.get();
    Editor.TakeFocus();
    LineIndex = Editor.CaretLine();
    if (LineIndex >= 0 && LineIndex < Editor.LineCount())
        ExecuteLine(Editor.Line(LineIndex), &Editor);
    ++LineIndex;
    Editor.SelectLine(LineIndex);
    if (LineIndex % 15 == 0)
        Editor.ScrollDown(15);
}

void TSimulatore2D::RewindText(TNcTextSource& Editor)
{
    if (Playing())
        return;
    Editor.TakeFocus();
    Editor.ToTop();
    Rewind();
}

void TSimulatore2D::EndTextSim()
{
    if (Playing()) {
        FFinishPending = true;
        Running = false;
        return;
    }
    FFinishPending = false;
    SimOp = TextOp.get();
    Running = false;
    LimitsValid = false;
    FScene.FreeToolMarker();
    FScene.ClearGroup(Group());
    FPath.Forget();
    Active = false;
    TextMode = false;
    FReader = nullptr;
}

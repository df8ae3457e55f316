// The simulator's material removal: the grid made from the NC limits, and the solid play that
// cuts it move by move.
#include "SimMaterialRemoval.h"

#include "SimVertices.h"
#include "UnitNcVisu.h"
#include "UnitOpManager.h"
#include "UnitSimulatore.h"
#include "UnitUtensili.h"

#include <algorithm>
#include <optional>
#include <utility>

TSimMaterialRemoval::TSimMaterialRemoval(TSimulatore2D& Simulator) : Sim(Simulator) {}

TSimMaterialRemoval::~TSimMaterialRemoval() = default;

void TSimMaterialRemoval::ComputeLimits()
{
    if (!Sim.SimOp)
        return;
    Sim.ResetLimits();
    TAVertice3d from = Sim.ToolPos;
    for (int32_t i = 0, count = Sim.CurveCount(); i < count; ++i)
        for (const TAVertice3d& v : Sim.CurveAt(i).Vertices) {
            Sim.ExtendLimits(from, v);
            from = v;
        }
    Sim.MaxZ = std::max(Sim.MaxZ, float(Sim.SimOp->Params->TopStock));
    Sim.CloseLimits();
}

void TSimMaterialRemoval::Start(int32_t Level)
{
    if (Sim.Playing() || !Sim.SimOp || Sim.TextMode)
        return;
    if (!Sim.LimitsValid)
        ComputeLimits();
    if (Sim.MinX > Sim.MaxX || Sim.MinY > Sim.MaxY || Sim.MinZ > Sim.MaxZ)
        return; // no vertex: no stock
    Sim.SolidLevel = Level;
    TRect3D box;
    box.First = {Sim.MinX, Sim.MinY, Sim.MinZ, 1};
    box.Second = {Sim.MaxX, Sim.MaxY, Sim.MaxZ, 1};
    Sim.FScene.SetSolidShown(nullptr);
    FGrid = std::make_unique<TNcVisu>(box, Level);
    if (Sim.SimOp->Params->Tool)
        FGrid->LoadTool(*Sim.SimOp->Params->Tool);
    // Stock without an XY extent (one hole) still shows a block around the tool.
    FGrid->WidenFlatStock();
    Sim.FScene.SetSolidShown(FGrid.get());
    if (Sim.FPanel)
        Sim.FPanel->SolidChanged();
}

void TSimMaterialRemoval::Free()
{
    if (!FGrid || Sim.Playing())
        return;
    Sim.FScene.SetSolidShown(nullptr);
    FGrid.reset();
    if (Sim.FPanel)
        Sim.FPanel->SolidChanged();
}

bool TSimMaterialRemoval::SetLevel(int32_t Level)
{
    Sim.SolidLevel = Level;
    if (!FGrid || Sim.Playing())
        return false;
    FGrid->SetResolution(Level);
    return true;
}

void TSimMaterialRemoval::Play()
{
    if (!Sim.SimOp || !FGrid || Sim.Finished || Sim.Playing() || Sim.TextMode)
        return;
    if (Sim.SimOp->Params->Tool)
        FGrid->LoadTool(*Sim.SimOp->Params->Tool);
    FMoves = 0;
    Sim.RunPlay([this] { return Slice(); });
}

// Cuts of the grid up to the next pause: after every move at the slower levels, after every
// hundredth move, with a frame, at the fastest.
std::optional<uint32_t> TSimMaterialRemoval::Slice()
{
    const double zr = Sim.RapidHeight();
    const int32_t count = Sim.CurveCount();
    const auto ended = [this] {
        Sim.DrillCurve = false;
        Sim.FScene.Redraw();
        return Sim.EndOfPlay();
    };
    if (std::exchange(Sim.FPaused, false) && !Sim.GoOnAfterMove(count))
        return ended();
    while (Sim.CurveIndex < count) {
        const TCurvaNci3d& c = Sim.CurveAt(Sim.CurveIndex);
        Sim.DrillCurve = c.Code > ncDrillCycle;
        const int32_t last = c.Count() - 1;
        if (Sim.VertexIndex > last) {
            Sim.ToolPos.Point.Z = zr;
            Sim.VertexIndex = 0;
            ++Sim.CurveIndex;
            continue;
        }
        Sim.FirstVertex = Sim.VertexIndex == 0;
        const TAVertice3d& v = c.Vertices[size_t(Sim.VertexIndex)];
        if (Sim.DrillCurve) {
            Sim.DrillVertex(c, last);
        } else if (IsArc(v)) {
            FGrid->CutArc(Sim.ToolPos, v);
        } else if (Sim.FirstVertex) {
            const TVector3D above{v.Point.X, v.Point.Y, zr};
            FGrid->CutMove(Sim.ToolPos.Point, above, true);
            FGrid->CutMove(above, v.Point, false);
        } else {
            FGrid->CutMove(Sim.ToolPos.Point, v.Point, false);
        }
        Sim.ShowProgress();
        ++FMoves;
        Sim.ToolPos = v;
        if (Sim.Running && Sim.StepDelay > 1) {
            Sim.FPaused = true;
            return 0;
        }
        if (Sim.Running && FMoves % 100 == 0) {
            Sim.FScene.Redraw();
            Sim.FPaused = true;
            return 0;
        }
        if (!Sim.GoOnAfterMove(count))
            return ended();
    }
    // The solid play adds up no time: it shows none rather than a wrong one.
    Sim.PlayFinished();
    return ended();
}

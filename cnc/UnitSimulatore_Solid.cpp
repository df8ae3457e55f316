// The simulator's material removal: the grid made from the NC limits, and the solid play that
// cuts it move by move.
#include "UnitSimulatore.h"

#include "SimVertices.h"
#include "UnitNcVisu.h"
#include "UnitOpManager.h"
#include "UnitUtensili.h"

#include <algorithm>
#include <optional>
#include <utility>

void TSimulatore2D::ComputeLimits()
{
    if (!SimOp)
        return;
    ResetLimits();
    TAVertice3d from = ToolPos;
    for (const auto& c : SimOp->Curves)
        for (const TAVertice3d& v : c->Vertices) {
            ExtendLimits(from, v);
            from = v;
        }
    MaxZ = std::max(MaxZ, float(SimOp->Params->TopStock));
    CloseLimits();
}

void TSimulatore2D::StartSolidSim(int32_t Level)
{
    if (Playing() || !SimOp || TextMode)
        return;
    if (!LimitsValid)
        ComputeLimits();
    if (MinX > MaxX || MinY > MaxY || MinZ > MaxZ)
        return; // no vertex: no stock
    SolidLevel = Level;
    TRect3D box;
    box.First = {MinX, MinY, MinZ, 1};
    box.Second = {MaxX, MaxY, MaxZ, 1};
    FScene.SetSolidShown(nullptr);
    FSolid = std::make_unique<TNcVisu>(box, Level);
    if (SimOp->Params->Tool)
        FSolid->LoadTool(*SimOp->Params->Tool);
    // Stock without an XY extent (one hole) still shows a block around the tool.
    FSolid->WidenFlatStock();
    FScene.SetSolidShown(FSolid.get());
    if (FPanel)
        FPanel->SolidChanged();
}

void TSimulatore2D::FreeSolidSim()
{
    if (!FSolid || Playing())
        return;
    FScene.SetSolidShown(nullptr);
    FSolid.reset();
    if (FPanel)
        FPanel->SolidChanged();
}

bool TSimulatore2D::SetSolidLevel(int32_t Level)
{
    SolidLevel = Level;
    if (!FSolid || Playing())
        return false;
    FSolid->SetResolution(Level);
    return true;
}

void TSimulatore2D::PlaySolid()
{
    if (!SimOp || !FSolid || Finished || Playing() || TextMode)
        return;
    if (SimOp->Params->Tool)
        FSolid->LoadTool(*SimOp->Params->Tool);
    FSolidMoves = 0;
    RunPlay([this] { return SolidSlice(); });
}

// Cuts of the grid up to the next pause: after every move at the slower levels, after every
// hundredth move, with a frame, at the fastest.
std::optional<uint32_t> TSimulatore2D::SolidSlice()
{
    const double zr = RapidHeight();
    const int32_t count = int32_t(SimOp->Curves.size());
    const auto ended = [this] {
        DrillCurve = false;
        FScene.Redraw();
        return EndOfPlay();
    };
    if (std::exchange(FPaused, false) && !GoOnAfterMove(count))
        return ended();
    while (CurveIndex < count) {
        const TCurvaNci3d& c = *SimOp->Curves[size_t(CurveIndex)];
        DrillCurve = c.Code > ncDrillCycle;
        const int32_t last = c.Count() - 1;
        if (VertexIndex > last) {
            ToolPos.Point.Z = zr;
            VertexIndex = 0;
            ++CurveIndex;
            continue;
        }
        FirstVertex = VertexIndex == 0;
        const TAVertice3d& v = c.Vertices[size_t(VertexIndex)];
        if (DrillCurve) {
            DrillVertex(c, last);
        } else if (IsArc(v)) {
            FSolid->CutArc(ToolPos, v);
        } else if (FirstVertex) {
            const TVector3D above{v.Point.X, v.Point.Y, zr};
            FSolid->CutMove(ToolPos.Point, above, true);
            FSolid->CutMove(above, v.Point, false);
        } else {
            FSolid->CutMove(ToolPos.Point, v.Point, false);
        }
        ShowProgress();
        ++FSolidMoves;
        ToolPos = v;
        if (Running && StepDelay > 1) {
            FPaused = true;
            return 0;
        }
        if (Running && FSolidMoves % 100 == 0) {
            FScene.Redraw();
            FPaused = true;
            return 0;
        }
        if (!GoOnAfterMove(count))
            return ended();
    }
    // The solid play adds up no time: it shows none rather than a wrong one.
    PlayFinished();
    return ended();
}

// The simulator's GRBL machine view: the tool marker at the machine's position.
#include "SimMachineView.h"

#include "UnitOpManager.h"
#include "UnitSimulatore.h"
#include "UnitUtensili.h"

TSimMachineView::TSimMachineView(TSimulatore2D& Simulator)
    : Sim(Simulator), FMachineOp(std::make_unique<TOpManagerField>(0))
{
}

TSimMachineView::~TSimMachineView() = default;

// A second Start fails so that only one marker exists. Only when no simulation is active does it
// reset the simulator's state and take the active flag itself.
bool TSimMachineView::Start()
{
    if (Sim.MachineView)
        return false;
    Sim.MachineView = true;
    if (!Sim.Active) {
        Sim.Active = true;
        // This records that the view owns the active flag, so that Hide clears it later.
        FMarkedActive = true;
        Sim.TextMode = true;
        Sim.LatheMode = false;
        Sim.FeedSeconds = Sim.RapidSeconds = 0;
        Sim.Finished = false;
        Sim.FirstVertex = true;
        Sim.MoveCounter = -1;
        Sim.ShowProgress();
        Sim.ResetLimits();
    }
    Sim.FScene.CreateToolMarker(*FMachineOp->Params->Tool);
    Sim.FScene.ShowToolMarker(true);
    Sim.CurrentZ = 9999.0;
    return true;
}

void TSimMachineView::Hide()
{
    if (!Sim.MachineView)
        return;
    Sim.MachineView = false;
    // Only a flag the view set itself is cleared. A simulation that was active before keeps
    // running after the marker goes.
    if (FMarkedActive) {
        FMarkedActive = false;
        Sim.Active = false;
        Sim.TextMode = false;
    }
    Sim.FScene.FreeToolMarker();
}

void TSimMachineView::ShowPosition(double X, double Y, double Z)
{
    // Positions that arrive while the view is off are dropped.
    if (Sim.MachineView)
        Sim.FScene.MoveToolMarker(X, Y, Z);
}

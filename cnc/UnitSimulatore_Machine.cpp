// The simulator's GRBL machine view: the tool marker at the machine's position.
#include "UnitSimulatore.h"

#include "UnitOpManager.h"
#include "UnitUtensili.h"

// When no simulation is set up, the view takes Active itself and records that in
// MachineViewActive, starting from zeroed times, move counter and limits; a second start is
// refused while the view is on.
bool TSimulatore2D::StartMachineView()
{
    if (MachineView)
        return false;
    MachineView = true;
    if (!Active) {
        Active = true;
        MachineViewActive = true;
        TextMode = true;
        LatheMode = false;
        FeedSeconds = RapidSeconds = 0;
        Finished = false;
        FirstVertex = true;
        MoveCounter = -1;
        ShowProgress();
        ResetLimits();
    }
    FScene.CreateToolMarker(*MachineOp->Params->Tool);
    FScene.ShowToolMarker(true);
    CurrentZ = 9999.0;
    return true;
}

void TSimulatore2D::HideMachineView()
{
    if (!MachineView)
        return;
    MachineView = false;
    // Only an Active that the view took itself is given back, so a simulation set up before the
    // view stays active.
    if (MachineViewActive) {
        MachineViewActive = false;
        Active = false;
        TextMode = false;
    }
    FScene.FreeToolMarker();
}

void TSimulatore2D::ShowMachinePosition(double X, double Y, double Z)
{
    if (MachineView)
        FScene.MoveToolMarker(X, Y, Z);
}

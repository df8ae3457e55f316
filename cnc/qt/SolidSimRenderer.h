#pragma once
// The simulator's Qt side that is not a page: the material-removal grid drawn inside the view's
// frame, and the timer that runs a play's slices.
#include "UnitNcVisu.h"
#include "UnitSimulatore.h"

struct TRenderContext;

// The grid's arrays (TNcVisu::BuildMesh) uploaded into a vertex buffer whenever the grid has
// changed, then drawn with colour material, depth test and both faces lit, moved to the stock's
// corner. Runs with the view's GL context current (the view's render callback).
void RenderSolidGrid(const TNcVisu& Grid, TRenderContext& Context);

// A play run by a timer: its slices follow each other after the pauses they ask for, while the
// event loop lets stop, the speed bar and the check boxes act between them. The call that starts
// the play returns at once; the play's last slice tells its end.
TSimPacing QtSimPacing();

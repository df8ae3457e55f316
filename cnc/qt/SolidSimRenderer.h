#pragma once
// The simulator's Qt side that is not a page: the material-removal grid drawn inside the view's
// frame, and the clock, sleep and event pump of the play loops.
#include "UnitNcVisu.h"
#include "UnitSimulatore.h"

struct TRenderContext;

// The grid's arrays (TNcVisu::BuildMesh) uploaded into a vertex buffer whenever the grid has
// changed, then drawn with colour material, depth test and both faces lit, moved to the stock's
// corner. Runs with the view's GL context current (the view's render callback).
void RenderSolidGrid(const TNcVisu& Grid, TRenderContext& Context);

// Qt's clock and sleep, and the event pump that lets stop, the speed bar and the check boxes act
// between two moves.
TSimPacing QtSimPacing();

#pragma once
// The NC limits of a simulation: the box the moves reach, widened move by move and closed into
// its centre and size when a play or a whole path ends (the G-code editor's limits, the
// material-removal grid's stock).
#include "QVVertice.h"

struct TSimLimits {
    float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, MinZ = 0, MaxZ = 0;
    float CentreX = 0, CentreY = 0, CentreZ = 0;
    float SizeX = 0, SizeY = 0, SizeZ = 0;
    bool LimitsValid = false;

    // An empty box, not valid.
    void ResetLimits();
    void ExtendZLimit(double Z);
    // The move from From to V: its end, and an arc's bulge.
    void ExtendLimits(const TAVertice3d& From, const TAVertice3d& V);
    // The centre and the size; the box is valid.
    void CloseLimits();
};

#pragma once
// Vertices as the simulator's sections make and read them.
#include "QVVertice.h"

// A line vertex at X, Y, Z.
inline TAVertice3d SimPoint(double X, double Y, double Z)
{
    TAVertice3d v;
    v.Point = {X, Y, Z};
    v.Centre = {X, Y, Z};
    return v;
}

inline bool IsArc(const TAVertice3d& V)
{
    return V.Kind != 0;
}

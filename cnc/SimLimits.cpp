/*
 * Keeps a running box of the NC moves and turns it into a centre and size. ResetLimits starts the
 * box inverted, ExtendLimits widens it by each move's end and by an arc's extent in XY, and
 * CloseLimits derives the centre and size and marks the box valid.
 */
#include "SimLimits.h"

#include "QVGeometry.h"
#include "UnitCurva.h"
#include "UnitCurva3d.h"

#include <algorithm>

void TSimLimits::ResetLimits()
{
    // These are inverted sentinels: the first point within ±99999 replaces each bound. Until then
    // MinX > MaxX, which the material-removal Start reads as no vertex and so no stock.
    MinX = MinY = MinZ = 99999.0f;
    MaxX = MaxY = MaxZ = -99999.0f;
    LimitsValid = false;
}

// Z takes only the move's end; an arc's bulge is widened in XY only.
void TSimLimits::ExtendZLimit(double Z)
{
    MinZ = std::min(MinZ, float(Z));
    MaxZ = std::max(MaxZ, float(Z));
}

void TSimLimits::ExtendLimits(const TAVertice3d& From, const TAVertice3d& V)
{
    ExtendZLimit(V.Point.Z);
    const auto add = [this](double X, double Y) {
        MinX = std::min(MinX, float(X));
        MaxX = std::max(MaxX, float(X));
        MinY = std::min(MinY, float(Y));
        MaxY = std::max(MaxY, float(Y));
    };
    // A straight move (Kind 0) adds only its end. Its start is From, which ComputeLimits passes as
    // the previous vertex.
    if (V.Kind == 0) {
        add(V.Point.X, V.Point.Y);
        return;
    }
    const TVector2D s{From.Point.X, From.Point.Y};
    TABox box;
    // When an arc's start equals its end, it is a whole circle. For example, centre (10,0) and
    // start (15,0) give r = 5 and a box of x 5..15, y -5..5.
    if (IsSamePoint(s, {V.Point.X, V.Point.Y})) {
        // A whole circle: its box about the centre.
        const double r = VectorDistance2D(s, {V.Centre.X, V.Centre.Y});
        add(V.Centre.X - r, V.Centre.Y - r);
        add(V.Centre.X + r, V.Centre.Y + r);
        return;
    }
    // Any other arc adds the box TSpan::AddToBox reports, and only when that box is valid.
    TSpan::AddToBox(s, Vertex3dTo2d(V), box);
    if (box.Valid) {
        add(box.MinX, box.MinY);
        add(box.MaxX, box.MaxY);
    }
}

void TSimLimits::CloseLimits()
{
    // For example, MinX 0 and MaxX 100 give CentreX 50 and SizeX 100.
    CentreX = (MinX + MaxX) / 2;
    CentreY = (MinY + MaxY) / 2;
    CentreZ = (MinZ + MaxZ) / 2;
    SizeX = MaxX - MinX;
    SizeY = MaxY - MinY;
    SizeZ = MaxZ - MinZ;
    LimitsValid = true;
}

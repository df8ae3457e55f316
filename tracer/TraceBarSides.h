#pragma once
// For scans whose noise is grained, correlated along the edge over a few pixels: the two sides
// of a thin bar (a stroke of ink or a gap of paper a few pixels wide) share a centre line and a
// width that changes slowly. Grain bulges one side without the other, and a bulge a few pixels
// long looks like shape to any fit along one side alone; across the bar it shows as a change
// of width that its neighbours along the bar do not share. So each side point facing the other
// side of a thin bar is set at the middle of the two sides, half the bar's width along the bar
// away: what the two sides' noise holds in common stays, what is one side's own is halved.
#include "MonoBitmap.h"
#include "QVTypes.h"
#include "TraceDecompose.h"

#include <vector>

// A smoothed closed outline (image coordinates, ink on the right of the walk on screen) and
// its corner flags; corners stay where they are.
struct TBarOutline {
    std::vector<TVector2D> Points;
    std::vector<char> Corner;
};

// Moves the side points of the thin bars between and within the outlines, all of the
// picture, as above. An outline with any point moved comes back fitted again within the
// error threshold (its corner flags then no longer match its points); the others as given.
void ShareBarSides(std::vector<TBarOutline>& outlines, const TMonoBitmap& bitmap, double errorThreshold);

// How much of a picture's edges lies along thin bars: at every few steps of the boundaries
// added, whether the pixels across the edge, on the ink side or the paper side, change back
// within a thin bar's width. A page of large shapes has few such places, and there the sides
// have little to share.
class TThinShare {
public:
    void Add(const TCrackPath& path, const TMonoBitmap& bitmap);
    // The share of the places looked at that lie along a thin bar (0 with none looked at).
    double Share() const;

private:
    size_t Looked = 0, Thin = 0;
};

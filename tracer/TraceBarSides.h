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

// Moves the side points of the thin bars of one smoothed closed outline (image coordinates,
// ink on the right of the walk on screen), as above; corners stay where they are. The other
// side of each bar is read from the picture's pixels along the point's normal, so that an
// outline is worked on alone, as it is traced, and its fit takes the moved points. Each point
// moves that share of the way to its shared place (towards, 0 to 1).
void ShareBarSides(std::vector<TVector2D>& polygon, const std::vector<char>& corner,
                   const TMonoBitmap& bitmap, double towards = 1);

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

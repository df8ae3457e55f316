#pragma once
// Stage 2, for scans: how far the edges of a picture wander. A clean drawing's edges are
// digital lines and curves, whose straight-piece polygons turn steadily one way between
// corners and inflections. A scanner's blur, noise and threshold make edges wander by a pixel
// or so around the true line; the polygon then has wiggles, vertices that turn a little
// against both neighbours. Their number per length of edge tells clean from scanned; the noise
// is the scanner's, the same over the page, so it is judged over the whole picture.
// Noise from pixel to pixel shows otherwise: as one-pixel spikes and notches along edges that
// hardly wiggle at all. A clean drawing has such bumps only at the tips of its curves and
// corners, where its edge rises to the bump and falls after it; noise puts them anywhere along
// an edge. The picture's own tip bumps are the measure its stray bumps are held against.
#include "QVTypes.h"
#include "TraceDecompose.h"

#include <cstddef>
#include <vector>

// Vertices of a closed polygon that turn by a few degrees against both their neighbours, all
// three turns gentle.
int CountWiggles(const std::vector<TVector2D>& polygon);

// One-pixel bumps and notches of a boundary along its edges: those at a tip of the boundary
// (it rises to the bump and falls after it), and the stray ones elsewhere.
struct TPixelBumps {
    int AtTips = 0, Stray = 0;
};
TPixelBumps CountPixelBumps(const TCrackPath& path);

// Jogs in the straight staircases of a boundary's shallow edges, where long runs one way
// alternate with single steps the other: a double step, or a run of a third length beside the
// two neighbouring lengths that a straight edge's runs take over eight runs either side. A
// light noise over a blurred scan moves single pixels across the threshold and leaves such jogs
// on edges that hardly wiggle; a drawing's straight edges have none, and its curves' runs grow
// or shrink along them. Seen: the steps of the staircases where a jog would show, the runs of
// a straight shallow edge between single steps and its single steps between such runs.
struct TStairJogs {
    int Jogs = 0, Seen = 0;
};
TStairJogs CountStairJogs(const TCrackPath& path);

// Stretches of a boundary's straight staircases whose long runs are out of balance. Along a
// drawing's straight edge the runs one way between single steps the other take two neighbouring
// lengths, and the longer ones fall as evenly as the edge's slope spreads them: any two pieces of
// as many runs hold as many longer ones, or one more. Light noise over a blurred scan moves single
// pixels where the edge passes near their centres; each such move keeps the two lengths but
// shifts one step by a pixel, and the longer runs bunch. Counted once per window of runs that
// holds as many longer runs in its first as in its last few, and beside which the edge goes on
// alike either way, so that a curve's runs, whose longer ones grow more or fewer along it, are
// not taken for bunching.
int CountUnevenStaircases(const TCrackPath& path);

class TEdgeRoughness {
public:
    // One boundary and its straight-piece polygon.
    void Add(const TCrackPath& path, const std::vector<TVector2D>& polygon);
    // Wiggles per 100 pixels of edge.
    double WigglesPerHundred() const;
    // Stray one-pixel bumps beyond the picture's bumps at tips, per 100 pixels of edge; 0 where
    // the excess is within chance.
    double StrayBumpsPerHundred() const;
    // Jogs per 100 pixels of edge, and per 100 steps of the straight staircases where one
    // would show; 0 where there are too few to count.
    double JogsPerHundred() const;
    double JogsPerHundredSeen() const;
    // Whether the edges hardly wiggle: they do not wander, whatever the noise over them.
    bool SteadyEdges() const;
    // Whether jogs mark the edges as a scan's while they hardly wiggle: light noise over a blur
    // moves single pixels across the threshold, and the edges do not wander.
    bool JogsOnSteadyEdges() const;
    // Whether stray one-pixel bumps mark the edges as a scan's while they hardly wiggle: more of
    // them than a drawing has beside its tip bumps, by more than chance. Light noise over a blur
    // that leaves few jogs, on a page of thin strokes with many round ends, shows so.
    bool BumpsOnSteadyEdges() const;
    // Uneven staircases per 100 pixels of edge; 0 where there are too few to count.
    double UnevenPerHundred() const;
    // Above 0 when the edges are rough and the scan's smoothing follows them better (growing
    // with the wandering), or when the noise measured otherwise marks a scan; 0 when they are
    // clean and StraightPolygon does.
    double Tolerance(bool noiseMarksAScan = false) const;

private:
    // Whether the jogs mark a scan, at either rate, or uneven staircases do.
    bool JogsMarkAScan() const;

    double Wiggles = 0, Length = 0, TipBumps = 0, StrayBumps = 0, Jogs = 0, JogsSeen = 0, Uneven = 0;
};

#pragma once
// Stage 2, for scans, in place of the straight-piece polygon: the boundary smoothed along its
// length. A scanner's blur, noise and threshold make an edge wander by a pixel or so around
// the drawing's edge, on curves as on straight runs. Each corner of the crack boundary is
// replaced by the value at its place of the least-squares parabola (x and y of the position
// along the boundary) through its neighbours on either side: a parabola follows a curve, so
// the wandering averages out without cutting into curves. The neighbours counted double in
// number while the parabola explains them to within what the noise measured along that
// stretch of the boundary explains: along a straight edge or an even curve they are many,
// where the curve changes they are few. They never reach across
// a corner of the shape, found where the boundary turns sharply within a few pixels; a
// corner becomes the meeting point of the two sides' tangents.
#include "QVTypes.h"
#include "TraceDecompose.h"

#include <vector>

// What the noise of a page explains of how its boundaries stray, in pixels (root mean square).
struct TWanderScales {
    // The spread about the fits of the shortest windows, in the lower quartile over the page's
    // even stretches: the noise from pixel to pixel and the grid's, which a clean page also has.
    double Noise = 0;
    // How that spread grows from the shortest windows to ones of 13 groups: more for noise
    // correlated along the edge, which short windows follow and long ones leave.
    double Growth = 1;
    // The page's wandering, measured over 17 neighbours and held to what the growth explains:
    // noise correlated along the edge hides from the shortest windows, so no window is held
    // closer than this.
    double Wander = 0.5;
    // The share of the edge of boundaries long enough to measure on that the shortest windows
    // were measured on, clear of the shape's corners.
    double Measured = 0;
    // The spread about the fits of the shortest windows at the middle of the even stretches
    // (median): the page's typical stretch, with the shapes' gentle bends.
    double TypicalSpread = 0;

    // How far a thin stroke's sides may wander around a straight piece (WanderingPolygon).
    double ThinTolerance() const;
    // The scales of a page whose noise is light and from pixel to pixel: its edges do not
    // wander, and the growth of the spread to the wide windows is the pixel grid's and the
    // small shapes' bends (corners, small radii, letters), not the noise's. Windows and straight
    // pieces held to that growth would round the bends off and cut across them; held to the
    // growth such noise alone brings, they follow the pixels.
    TWanderScales WithoutWandering() const;
    // Whether the noise is strong and from pixel to pixel: the shortest windows' spread twice
    // a clean edge's and more, growing little to the wide windows, unlike noise correlated
    // along the edge.
    bool StrongPixelNoise() const;
    // Whether strong noise marks a scan by itself, where the edges show too few wiggles and
    // spikes to count (a small picture of thin bars or dots): the shortest windows' spread
    // twice a clean edge's and more, growing to the wide windows at least as noise independent
    // from point to point makes it grow (a digital line's staircase, which short windows see
    // whole, spreads alike in every window), and measured over most of the edge (a picture of
    // random specks turns sharply every few pixels and leaves few even stretches to measure on).
    bool MarksAScan() const;
    // Under strong noise from pixel to pixel, whether a boundary whose shortest windows spread
    // so far (BoundarySpread) is smoothed by windows (WanderFreePolygon) rather than kept as
    // straight pieces (WanderingPolygon).
    bool WindowsSmooth(double boundarySpread) const;
};

// The smoothed closed polygon (image coordinates, a point per three corners of the path) with
// its corner flags, for a boundary of at least MinWanderCorners corners; cornerDegrees is the
// smallest turn that is a corner. With stopAtVertices, as for a page of small marks under
// grained noise, the long windows stop at the obtuse vertices too, which the page's wandering
// would let them grow across and round off. With either that or straightenAtVertices, the sides
// between obtuse vertices that one line explains become that line, and where two meet, so does
// the vertex.
constexpr int MinWanderCorners = 24;
std::vector<TVector2D> WanderFreePolygon(const TCrackPath& path, const TWanderScales& scales,
                                         double cornerDegrees, bool stopAtVertices, bool straightenAtVertices,
                                         std::vector<char>& corner);

// The median spread of a boundary's shortest windows about their fits, corners and all (root
// mean square): how jagged the boundary is.
double BoundarySpread(const TCrackPath& path);

// How far the smoothing windows of a scan may let its boundaries stray (root mean square):
// from their spread around the parabola through 17 neighbours, at points along them, whose
// median is that of the even stretches whatever the corners; held to what the growth of the
// spread from a short window to a wide one explains, at points between the shape's corners.
// Tolerance is the wander to give WanderFreePolygon.
class TWanderEstimate {
public:
    explicit TWanderEstimate(double cornerDegrees);
    void Add(const TCrackPath& path);
    double Tolerance();
    TWanderScales Scales();

private:
    // The lower quartiles of Short and Wide.
    double ShortQuartile();
    double WideQuartile();

    // The spreads of the windows of 5 and 13 groups (Reaches[0] and [2] of the smoothing) at
    // every third group, where no corner lies in the window.
    void AddShortAndWide(const std::vector<TVector2D>& path);

    double CornerDegrees;
    std::vector<double> Spread;      // root mean square, 17 neighbours of the boundary
    std::vector<double> Short, Wide; // mean squares, windows of 5 and 13 groups
    // Their lower quartiles once taken (below 0: not yet), each asked for several times.
    double ShortLowerQuartile = -1, WideLowerQuartile = -1;
    double MeasurableGroups = 0;     // of the boundaries long enough for the shortest windows
};

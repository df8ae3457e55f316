#pragma once
// Stage 2 of outline tracing: replace a crack boundary by a polygon of straight pieces, each
// covering a run of the staircase that a straight line explains to within one pixel, with the
// vertices moved onto the least-squares lines of the neighbouring pieces.
#include "QVTypes.h"
#include "TraceDecompose.h"

#include <vector>

// The working space of the polygons below, sized by the longest boundary so far. A trace
// holds one for all its boundaries, so that each boundary takes no fresh memory but its polygon.
struct TPolygonBuffers {
    struct TRun {
        int Dir, Start, Len;
    };
    // A straight piece's line: a point on it and its unit normal.
    struct TLine {
        TVector2D Centre, Normal;
    };
    struct TSum {
        double X = 0, Y = 0, XX = 0, XY = 0, YY = 0;
    };
    std::vector<TPixelPoint> Corners;
    std::vector<int> Steps, NextHard, Breaks;
    std::vector<TRun> Runs;
    std::vector<char> Hard;
    std::vector<TLine> Lines;
    std::vector<TSum> Sums;
};

// The closed polygon of a crack boundary, in image coordinates (no repeated first point).
std::vector<TVector2D> StraightPolygon(const TCrackPath& path, TPolygonBuffers& buffers);
std::vector<TVector2D> StraightPolygon(const TCrackPath& path);

// The closed polygon of a boundary whose edges wander around their true lines, as a scan's do:
// pieces as long as a least-squares line keeps all their corners within tolerance of it, and
// vertices where the lines of neighbouring pieces meet. The line of a long piece averages the
// wandering out.
std::vector<TVector2D> WanderingPolygon(const TCrackPath& path, double tolerance, TPolygonBuffers& buffers);
std::vector<TVector2D> WanderingPolygon(const TCrackPath& path, double tolerance);

#pragma once
// Centre-line stage for dots: a round blob of ink (a stroke of no length, drawn with a round
// pen) has no middle line, only a middle: its centre. Thinning shrinks such a blob to a pixel
// or a short stub, which would otherwise come out as an outline or as a stray line.
#include "MonoBitmap.h"
#include "QVTypes.h"
#include "TraceDecompose.h"

#include <vector>

struct TDot {
    TVector2D Centre;  // image coordinates (Y down)
    double Radius = 0; // of the disc of the blob's area
};

// Whether the ink shape (8-connected) holding pixel (x, y) is a round blob: its area's disc,
// placed at its centre of mass, holds all of its pixels to within a pixel and a half or an
// eighth of the radius (a scanned dot's edge wanders), and no background lies near its centre
// (a ring's hole does). Blobs below two pixels in radius are specks, not dots. The shape's
// pixels are set in done (the picture's size); a shape already done answers false.
bool FindRoundBlob(const TMonoBitmap& ink, int x, int y, TMonoBitmap& done, TDot& dot);

// How far a scanned round edge may stray from its circle: a pixel and a half where the scan's
// edges wander; a pixel where only light noise moves single pixels, a pixel's corner lying
// within that of a digital circle (a small letter's counter with a straight side is no circle).
constexpr double WanderingDotEdge = 1.5, SteadyDotEdge = 1.0;

// Whether a closed boundary (of a dot, or of a small round hole) is a circle as far as a
// scan's edge shows: its corners lie within wander of the circle of its area, centred at its
// centroid. Boundaries below two pixels in radius are specks, above eight shapes
// whose corners show.
bool FindRoundBoundary(const TCrackPath& path, double wander, TDot& dot);

// Points along a circle (image coordinates), no two more than a pixel apart.
std::vector<TVector2D> CirclePoints(const TDot& dot);

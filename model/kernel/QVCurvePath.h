#pragma once
// A polyline as an SVG path draws it: the path's lines, Bézier curves and elliptical arcs in the
// file's coordinates, and the map that places them in the drawing. It stands for the points the
// import draws them with (each curve 50 of them), which one generator makes alike for the import
// and for every later read.
#include "QVTypes.h"

#include <cstdint>
#include <vector>

// An SVG arc from its end points to its centre, in the file's own coordinates. Radii too small
// to reach from one end to the other are enlarged together until they do.
class TSvgArc {
public:
    // From (X0, Y0) to (X2, Y2) on the ellipse of radii Rx, Ry turned by Angle degrees; the flags
    // as SVG gives them. The ends must differ and both radii be non-zero.
    TSvgArc(double X0, double Y0, double Rx, double Ry, double Angle, bool LargeArc, bool Sweep, double X2,
            double Y2);

    // The point at parameter angle Theta of the ellipse.
    TVector2D PointAt(double Theta) const;

    TVector2D Centre;
    double Rx = 0, Ry = 0;
    // The parameter angles: where the arc starts, and how far it turns (positive towards +Y of
    // the file, which is clockwise as the file is seen).
    double StartAngle = 0, Sweep = 0;

private:
    double CosPhi = 1, SinPhi = 0;
};

// Bézier curves are drawn with this many points each.
inline constexpr int CurvePathBezierPoints = 50;

// The steps of a path, each with its values in TCurvePath::Values. The pen is where the path
// stands in the file; a step's point lands in the drawing through the map.
enum class TCurveStep : uint8_t {
    // X Y: the pen goes there and makes no point.
    Pen,
    // X Y: a point there.
    Point,
    // X Y: a point there, after one at the pen when the path has none yet.
    Line,
    // Control X Y, end X Y: the curve from the pen, its points not at the pen's place (within the
    // path's tolerance), each preceded as a line's is.
    Quad,
    // Two controls and the end, as a quadratic curve.
    Cubic,
    // X Y: a point there unless the last point is there already; nothing when there is none.
    Close,
    // X0 Y0 Rx Ry Angle LargeArc Sweep X2 Y2 Chords: the arc (TSvgArc) in that many chords; the
    // pen ends at (X2, Y2).
    Arc,
    // X Y R Chords: the circle about (X, Y) in that many chords from angle 0, closed.
    Ring,
};

struct TCurvePath {
    // The map of the file into the drawing: (X Sx + Y Shx + Tx, -(X Shy + Y Sy + Ty)), Y turned up.
    double Sx = 1, Shy = 0, Shx = 0, Sy = 1, Tx = 0, Ty = 0;
    // The tolerance in force when the path was read: the points stay those it gave.
    double Tol = 0;
    std::vector<TCurveStep> Steps;
    std::vector<double> Values;
};

// The values each step takes.
int CurveStepValues(TCurveStep Step);
// A point of the file through the path's map, W = 1.
TPoint2D CurvePathMap(const TCurvePath& Path, double X, double Y);
// Appends the points the path makes, W = 1, through TCurvePathPoints.
void CurvePathToPoints(const TCurvePath& Path, std::vector<TPoint2D>& Points);

// Makes a path's points step by step, appending them to Points (W = 1): the import feeds it each
// step as it reads it, CurvePathToPoints the steps a path kept. The pen starts at (0, 0).
class TCurvePathPoints {
public:
    // The map and tolerance are read from Path, which must outlive this.
    TCurvePathPoints(const TCurvePath& Path, std::vector<TPoint2D>& Points)
        : Path(Path), Points(Points), First(Points.size())
    {
    }

    // Values holds the step's CurveStepValues values.
    void Step(TCurveStep Kind, const double* Values);
    TVector2D Pen() const { return FPen; }

private:
    bool Started() const { return Points.size() > First; }
    void Put(double X, double Y) { Points.push_back(CurvePathMap(Path, X, Y)); }
    // A point at (X, Y) after one at the pen when there is none yet; the pen goes there.
    void Extend(double X, double Y);
    void Curve();

    const TCurvePath& Path;
    std::vector<TPoint2D>& Points;
    const size_t First;
    TVector2D FPen{0, 0};
    std::vector<TVector2D> Flat;
};
// Bytes the path holds beyond its own struct.
size_t CurvePathHeapBytes(const TCurvePath& Path);

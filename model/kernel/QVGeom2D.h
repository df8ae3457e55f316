#pragma once
// The drawing core's own 2D kernel: boxes and clip codes, screen points, 2D transforms and arc
// angles, polyline bulge arcs, and the pick tests that every entity's hit test rests on.
#include "QVMatrix.h"
#include "QVTypes.h"
#include "QVVariabili.h"

#include <span>
#include <vector>

// Distance a failed pick test reports.
inline constexpr double NoHitDistance = 1e8;

// Pick codes of the hit tests; a control point's index (0 or more) ranks above them all.
inline constexpr int32_t HitMiss = -200;
inline constexpr int32_t HitInsideBox = -100;
inline constexpr int32_t HitOutline = -1;
inline constexpr int32_t HitInside = -2;

// A polyline segment with a bulge, as the DXF reader hands it over.
struct TBulgeSegment {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, Bulge = 0;
};

// The cartesian box grown by Margin on every side.
TRect2D InflateRect2D(const TRect2D& R, double Margin);
// 0 inside (edges included); 1 left, 4 right; plus 2 below, 8 above. Coordinates as stored.
int PointClipCode2D(const TRect2D& R, const TPoint2D& P);
bool IsPointInRect2D(const TPoint2D& P, const TRect2D& R);
// Both corners of A within B, edges included.
bool ScreenRectInside(const TRect& A, const TRect& B);
double Distance2D(const TPoint2D& P1, const TPoint2D& P2);
double RadiansToDegrees(double A);
// Cartesian X and Y rounded through single precision to the nearest integer (half to even);
// values beyond the integer range are clamped and NaN gives 0.
TPoint Point2DToPoint(const TPoint2D& P);
TPoint2D TransformPoint2D(const TPoint2D& P, const TTransform2D& T);
// The arc's start and end angles after M (radians, -pi to pi).
void TransformArcAngles(const TPoint2D& Centre, const TMatrix4& M, double& StartAngle, double& EndAngle,
                        double Radius);
// Counter-clockwise rotation by Angle radians.
TTransform2D Rotate2D(double Angle);
// Index of the smallest value, the first of equal minima; 0 for an empty list.
int MinValueIndex(const std::vector<double>& Values);

// Direction 3 counter-clockwise (positive bulge: angles of P1 then P2), 2 clockwise (the angles
// exchanged). False for a bulge within ZeroBulge of 0 (by default SystemTol).
bool BulgeToArc(const TBulgeSegment& Segment, TVector2D& Centre, double& Radius, double& StartAngle,
                double& EndAngle, int& Direction);
bool BulgeToArc(const TBulgeSegment& Segment, double ZeroBulge, TVector2D& Centre, double& Radius,
                double& StartAngle, double& EndAngle, int& Direction);
// Appends 51 points of the bulge arc running from (X1, Y1) to (X2, Y2); for a segment whose bulge
// is within ZeroBulge of 0 its two ends.
void BulgeArcToPoints(const TBulgeSegment& Segment, double ZeroBulge, std::vector<TVector2D>& List);

// A vertex of a polyline with the bulge of the segment it starts.
struct TBulgeVertex {
    double X = 0, Y = 0, Bulge = 0;
};

// A polyline as a DXF file gives it: a few vertices and bulges stand for the hundreds of points
// its arcs are drawn with.
struct TBulgedPath {
    // The last vertex ends the path and its bulge is not used; a closed path repeats its first
    // vertex at the end.
    std::vector<TBulgeVertex> Vertices;
    // An arc starts at the last point made (where the arc before it ended, which is its vertex
    // only up to rounding) instead of at its own vertex.
    bool ArcFromLastPoint = false;
    // Bulges within this of 0 are straight: the tolerance when the path was read, so that a later
    // change of the tolerance (a change of unit) leaves the points, and the saved bytes, as read.
    double ZeroBulge = SystemTol();
};

// Appends the points of the path: its first vertex, then for each segment its end vertex, or
// all the points of its bulge arc (BulgeArcToPoints), W = 1.
void BulgedPathToPoints(const TBulgedPath& Path, std::vector<TPoint2D>& Points);
// How many points BulgedPathToPoints makes of the path.
size_t BulgedPathPointCount(const TBulgedPath& Path);
// Some segment of the path has a bulge.
bool BulgedPathHasArc(const TBulgedPath& Path);

// Perpendicular distance to segment AB when the foot falls on it; otherwise false and
// Dist = NoHitDistance.
bool PointSegmentDistance(const TPoint2D& P, const TPoint2D& A, const TPoint2D& B, double& Dist);
// P within the square of half-width Aperture around P0; Dist the Euclidean distance.
bool NearPoint2D(const TPoint2D& P0, const TPoint2D& P, double& Dist, double Aperture);
// HitOutline when Pt is within Aperture of a segment of the points under M, else HitMiss.
int32_t PolylineHitTest(TPointsView Points, const TPoint2D& Pt, bool Closed, const TMatrix4& M,
                        double Aperture, double& Dist);
// The points as a closed outline: HitOutline near an edge, HitInside within, else HitMiss.
int32_t PointInPolygonHitTest(TPointsView Points, const TPoint2D& Pt, const TMatrix4& M, double Aperture,
                              double& Dist);

#pragma once
// The path of a simulation as the view shows it, drawn into an operation's scene group: rapid,
// feed and arc polylines in the colours and widths of the settings, the bands that a tool of true
// width sweeps, the holes' circles, and a laser engraving's points. The view may empty the group
// at any time: the drawing keeps weak links to the polyline it extends and to the points.
#include "SceneNodes.h"
#include "UnitCurva3d.h"

#include <functional>
#include <utility>

class TSimPathDrawing {
public:
    // Group gives the group to draw into; it is asked only when a node is added.
    explicit TSimPathDrawing(std::function<TSceneGroup&()> Group) : FGroup(std::move(Group)) {}

    // The polyline being extended and the points are let go (the group is emptied or new).
    void Forget();
    // A rapid move: a polyline of its own.
    void Rapid(const TVector3D& From, const TVector3D& To);
    // A feed move: it extends the feed polyline still open, or begins one at From.
    void Feed(const TVector3D& From, const TVector3D& To);
    // An arc from Start to V about V's centre at the centre's height, beginning at From's place:
    // a polyline of its own.
    void Arc(const TVector3D& From, const TVector2D& Start, const TAVertice3d& V);
    // The band that a circle of Radius sweeps along A..B.
    void Band(const TVector2D& A, const TVector2D& B, double Z, double Radius);
    // The band that a circle of Radius sweeps along the arc from From to V.
    void RingBand(const TAVertice3d& From, const TAVertice3d& V, double Radius);
    // A hole's circle of Radius about V, filled for a true-width path.
    void HoleCircle(const TAVertice3d& V, double Radius, bool Filled);
    // The cloud of a laser engraving's points, a spot of SpotDiameter at PixelSize world units per
    // pixel.
    TPointCloud& BeginLaserPoints(double SpotDiameter, double PixelSize);
    // A curve's vertices into the cloud; false when the cloud is gone.
    bool AddLaserPoints(const TCurvaNci3d& Curve);

private:
    void BeginPolyline(int32_t Colour, int32_t Width, const TVector3D& At);
    void AddPoint(double X, double Y, double Z);

    std::function<TSceneGroup&()> FGroup;
    TSceneNodeHandle FLines; // the polyline being extended
    TSceneNodeHandle FLaserPoints;
    bool FFeedOpen = false; // FLines is a feed polyline that the next feed move extends
};

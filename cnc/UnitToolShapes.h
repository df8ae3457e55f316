#pragma once
// The shapes a tool record shows in the 3D view: the cross marker of every kind, a mill tool's
// solid of revolution from its profile, a lathe insert's extrusion. The simulator puts them in a
// group of its own at the tool's tip.
#include "QVTypes.h"

#include <string>
#include <vector>

class TDatiUtBase;
class TDatiUtFresa;
class TSceneGroup;

// A mill tool's profile: X the radius, Y the height along the tool's axis, from the tip's centre
// (0, 0) out to the tip's edge, up the side to the length and back to the axis. A cone of angle 0
// (a new record) is drawn as a flat end, not as a wall at infinity.
std::vector<TVector2D> MillToolProfile(const TDatiUtFresa& Tool);
// How far a cone tool's flank rises from its flat (FlatRadius) out to Radius for an Angle between
// the flank and the axis, in degrees: the shape drawn for it and the shape the material-removal
// grid cuts with. An angle of 0 (or 180 and more) makes no cone: the flank is flat, as a new
// record's is drawn, not a wall reaching to infinity.
double ConeFlankHeight(double Angle, double Radius, double FlatRadius);
// Why a tool record's shape cannot be made ("" when it can): a cone needs an angle above 0 and
// below 90 degrees, so that its flank narrows to its tip.
std::string ToolShapeFault(const TDatiUtBase& Tool);
// How far a point tool's side rises from its tip out to its radius (a 120-degree point): the
// shape drawn for it and the shape the material-removal grid cuts with.
double PointToolRise(double Radius);
// The cross marker's five nodes for arms of Arm: (-Arm, 0, 0), (Arm, 0, 0), the origin, (0, Arm, 0),
// (0, -Arm, 0).
std::vector<TVector3D> CrossMarkerNodes(double Arm);
// The tool's model into Group, its tip at the group's origin: a mill tool's solid of revolution
// (the profile turned about the view's Z axis), a lathe insert extruded 0.1 below its plane, a
// laser's cross of arms ArmLength.
void MakeToolModel(const TDatiUtBase& Tool, TSceneGroup& Group, double ArmLength, double ChordTolerance);

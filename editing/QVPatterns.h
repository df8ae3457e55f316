#pragma once
// What the pattern and report commands build or find, without the window: the point grid and
// the bolt circle as containers to place, the line, circle and arc made from typed values, the
// placing of any of them with the cursor, the drawing report's counts, the small entities and
// the end points of the entities.
#include "QVTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class TArco2D;
class TCerchio2D;
class TContainer2D;
class TLine2D;
class TObject2D;
class TQV_00CADProg;
class TQV_01Cmp2D;

// A typed count as the commands take it: the fraction dropped; not a number or below 0 gives 0,
// and no count is larger than MaxPatternCount, so a mistyped 1e9 cannot hang the preview that
// follows every edit.
constexpr int32_t MaxPatternCount = 10000;
int32_t PatternCount(double Value);
// A grid holds at most this many points: two counts within their cap could still ask for 10^8.
constexpr int32_t MaxGridPoints = 100000;

// The typed values below: a length, spacing or angle that is not finite (or, where the values
// are taken in single precision, too large for it) counts as 0, so no infinity reaches the
// drawing.

// N points per row at Dx apart, M rows Dy apart, the rows along AngleDeg; the base point at the
// lower left of the rotated grid's box. Values taken in single precision; the rows are cut so
// that the grid keeps within MaxGridPoints.
std::unique_ptr<TContainer2D> MakePointGrid(double Dx, double Dy, double N, double M, double AngleDeg);
// K points on a circle of radius R from A0Deg in steps of StepDeg (a negative step goes the long
// way round), each with a circle of diameter D when D > 0; the base point at the box's lower left.
std::unique_ptr<TContainer2D> MakeBoltCircle(double R, double A0Deg, double StepDeg, double K, double D);
// A line from the origin, Length long at AngleDeg (single precision).
std::unique_ptr<TLine2D> MakePolarLine(double Length, double AngleDeg);
// A circle of diameter D about the origin.
std::unique_ptr<TCerchio2D> MakeCircleByDiameter(double D);
// A counter-clockwise arc of diameter D about the origin, from StartDeg to EndDeg.
std::unique_ptr<TArco2D> MakePolarArc(double D, double StartDeg, double EndDeg);

// Starts the task that places Obj with the cursor (stopping the running one): a line, circle or
// arc by its first point, a container by its own origin (its box corner less its base point:
// the grid's first point, the bolt circle's centre). A click adds the object, or a
// container's children with one undo record; an object without a shape, or an empty container,
// adds nothing.
void StartPlacing(TQV_00CADProg& Prog, std::unique_ptr<TObject2D> Obj);

struct TDrawingReport {
    int32_t Points = 0, Lines = 0, Rectangles = 0, ArcsAndCircles = 0, Ellipses = 0, Polylines = 0,
            Splines = 0, Containers = 0, Texts = 0, Hidden = 0;
    int64_t TotalPoints = 0;
    // Zero for an empty drawing.
    TRect2D Extents{};
};
TDrawingReport MakeDrawingReport(TQV_01Cmp2D& Drawing);

// The objects narrower and lower than Threshold (points never) that are shown on a visible,
// unlocked layer, with their box centres.
struct TSmallEntities {
    std::vector<int32_t> IDs;
    std::vector<TVector2D> Centres;
};
TSmallEntities FindSmallEntities(TQV_01Cmp2D& Drawing, double Threshold);

// The start and end points of every visible chainable entity on a visible layer.
std::vector<TVector2D> EntityEndPoints(TQV_01Cmp2D& Drawing);

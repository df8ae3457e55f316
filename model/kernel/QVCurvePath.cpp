/*
 * A recorded SVG-style path is turned into drawing points. Steps and their values sit in two
 * separate arrays. CurvePathToPoints walks the steps, moving the value pointer on by
 * CurveStepValues after each one, and hands every step to TCurvePathPoints. That class tracks the
 * pen in file coordinates and appends points mapped by CurvePathMap. TSvgArc converts an arc from
 * SVG end-point form to centre form, so that Arc steps can be sampled by angle.
 */
#include "QVCurvePath.h"

#include "QVBezier.h"
#include "QVGeometry.h"

#include <cmath>
#include <numbers>

TSvgArc::TSvgArc(double X0, double Y0, double Rx, double Ry, double Angle, bool LargeArc, bool Sweep,
                 double X2, double Y2)
{
    const double phi = Angle * std::numbers::pi / 180;
    CosPhi = std::cos(phi);
    SinPhi = std::sin(phi);
    Rx = std::fabs(Rx);
    Ry = std::fabs(Ry);
    // The ends in the frame of the ellipse's axes, about their midpoint.
    const double dx = (X0 - X2) / 2, dy = (Y0 - Y2) / 2;
    const double x1 = CosPhi * dx + SinPhi * dy;
    const double y1 = -SinPhi * dx + CosPhi * dy;
    // A lambda above 1 means the radii cannot span the two ends, so both radii are scaled by
    // sqrt(lambda); for example, ends 4 apart on a circle of radius 1 give x1 = 2 and lambda = 4,
    // so both radii become 2 and the centre falls on the midpoint.
    const double lambda = x1 * x1 / (Rx * Rx) + y1 * y1 / (Ry * Ry);
    if (lambda > 1) {
        Rx *= std::sqrt(lambda);
        Ry *= std::sqrt(lambda);
    }
    const double rx2 = Rx * Rx, ry2 = Ry * Ry;
    const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
    // q is clamped at 0 because rounding after the scaling can leave it slightly negative; den is
    // 0 only when the ends coincide, and the centre then falls on their midpoint.
    const double q = den > 0 ? std::max(0.0, (rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / den) : 0;
    // The sign picks which of the two possible centres is used, from the two flags.
    const double k = (LargeArc != Sweep ? 1 : -1) * std::sqrt(q);
    const double cx1 = k * Rx * y1 / Ry;
    const double cy1 = -k * Ry * x1 / Rx;
    this->Rx = Rx;
    this->Ry = Ry;
    Centre = {CosPhi * cx1 - SinPhi * cy1 + (X0 + X2) / 2, SinPhi * cx1 + CosPhi * cy1 + (Y0 + Y2) / 2};
    // The angles are taken after dividing by the radii, so they are parameter angles of the
    // ellipse, not geometric angles.
    StartAngle = std::atan2((y1 - cy1) / Ry, (x1 - cx1) / Rx);
    double sweep = std::atan2((-y1 - cy1) / Ry, (-x1 - cx1) / Rx) - StartAngle;
    constexpr double TwoPi = 2 * std::numbers::pi;
    // The difference of two atan2 values lies within (-2π, 2π); it is shifted by 2π so that its
    // sign agrees with the Sweep flag.
    if (Sweep && sweep < 0)
        sweep += TwoPi;
    else if (!Sweep && sweep > 0)
        sweep -= TwoPi;
    this->Sweep = sweep;
}

TVector2D TSvgArc::PointAt(double Theta) const
{
    const double x = Rx * std::cos(Theta), y = Ry * std::sin(Theta);
    return {CosPhi * x - SinPhi * y + Centre.X, SinPhi * x + CosPhi * y + Centre.Y};
}

int CurveStepValues(TCurveStep Step)
{
    // These counts must match what Step reads from V for each kind; Pen, Point, Line and Close all
    // take two.
    switch (Step) {
    case TCurveStep::Quad:
        return 4;
    case TCurveStep::Cubic:
        return 6;
    case TCurveStep::Arc:
        return 10;
    case TCurveStep::Ring:
        return 4;
    default:
        return 2;
    }
}

TPoint2D CurvePathMap(const TCurvePath& Path, double X, double Y)
{
    // Y is negated after the affine map, so with the identity map the file point (3, 5) lands at
    // (3, -5).
    return {X * Path.Sx + Y * Path.Shx + Path.Tx, -(X * Path.Shy + Y * Path.Sy + Path.Ty), 1};
}

void TCurvePathPoints::Extend(double X, double Y)
{
    // The first point of a run is the pen's, so a path that opens with a line still gets its
    // starting point.
    if (!Started())
        Put(FPen.X, FPen.Y);
    Put(X, Y);
    FPen = {X, Y};
}

void TCurvePathPoints::Curve()
{
    // Points at the pen's place, within the path's tolerance, are skipped; the pen moves with each
    // point kept, so repeats in a row are dropped as well.
    for (const TVector2D& p : Flat)
        if (!IsSamePointTol(p, FPen, Path.Tol))
            Extend(p.X, p.Y);
}

void TCurvePathPoints::Step(TCurveStep Kind, const double* V)
{
    switch (Kind) {
    case TCurveStep::Pen:
        FPen = {V[0], V[1]};
        break;
    case TCurveStep::Point:
        Put(V[0], V[1]);
        FPen = {V[0], V[1]};
        break;
    case TCurveStep::Line:
        Extend(V[0], V[1]);
        break;
    case TCurveStep::Quad:
        QuadBezierToPoints({FPen, {V[0], V[1]}, {V[2], V[3]}}, CurvePathBezierPoints, Flat);
        Curve();
        break;
    case TCurveStep::Cubic:
        CubicBezierToPoints({FPen, {V[0], V[1]}, {V[2], V[3]}, {V[4], V[5]}}, CurvePathBezierPoints, Flat);
        Curve();
        break;
    case TCurveStep::Close:
        if (Started()) {
            // The test is made in drawing coordinates, comparing the mapped target with the last
            // point appended, and the pen does not move.
            const TPoint2D s = CurvePathMap(Path, V[0], V[1]);
            const TPoint2D& last = Points.back();
            if (!IsSamePointTol({last.X, last.Y}, {s.X, s.Y}, Path.Tol))
                Points.push_back(s);
        }
        break;
    case TCurveStep::Arc: {
        const TSvgArc arc(V[0], V[1], V[2], V[3], V[4], V[5] != 0, V[6] != 0, V[7], V[8]);
        const int n = static_cast<int>(V[9]);
        // Both ends come straight from the values, so the arc begins and ends exactly on the given
        // points; n chords give n + 1 points, and an n below 2 gives just the two ends.
        Put(V[0], V[1]);
        for (int k = 1; k < n; ++k) {
            const TVector2D p = arc.PointAt(arc.StartAngle + arc.Sweep * k / n);
            Put(p.X, p.Y);
        }
        Put(V[7], V[8]);
        FPen = {V[7], V[8]};
        break;
    }
    case TCurveStep::Ring: {
        constexpr double TwoPi = 2 * std::numbers::pi;
        const int n = static_cast<int>(V[3]);
        const size_t front = Points.size();
        // n points at angles 2πk/n; for example, n = 4 and R = 1 about (0, 0) give (1, 0), (0, 1),
        // (-1, 0) and (0, -1) before mapping, and the first is then repeated to close the ring.
        for (int k = 0; k < n; ++k) {
            const double a = TwoPi * k / n;
            Put(V[0] + V[2] * std::cos(a), V[1] + V[2] * std::sin(a));
        }
        if (n > 0)
            Points.push_back(Points[front]);
        break;
    }
    }
}

void CurvePathToPoints(const TCurvePath& Path, std::vector<TPoint2D>& Points)
{
    TCurvePathPoints points(Path, Points);
    // Values must hold at least the total of CurveStepValues over all of Steps.
    const double* v = Path.Values.data();
    for (const TCurveStep step : Path.Steps) {
        points.Step(step, v);
        v += CurveStepValues(step);
    }
}

size_t CurvePathHeapBytes(const TCurvePath& Path)
{
    // Capacity rather than size, so that reserved but unused storage is counted too.
    return Path.Steps.capacity() * sizeof(TCurveStep) + Path.Values.capacity() * sizeof(double);
}

/*
 * Builds the display models of tools. A mill tool's half profile, as (radius, height) pairs from
 * the tip upwards, is turned about Z into a triangle mesh. A lathe tool's insert outline becomes a
 * thin, translucent extrusion, and any other tool becomes a flat cross drawn as one line strip.
 * The cone-flank and point-rise helpers shape the profiles, and ToolShapeFault checks a cone's
 * angle before it is drawn.
 */
#include "UnitToolShapes.h"

#include "SceneNodes.h"
#include "UnitLibrerie.h"
#include "UnitUtensili.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double Rad = std::numbers::pi / 180;
// The segments of a full turn of a solid of revolution.
constexpr int Segments = 32;

TVector3f F(double X, double Y, double Z)
{
    return {static_cast<float>(X), static_cast<float>(Y), static_cast<float>(Z)};
}

// The profile (radius, height) turned about Z: two triangles per profile edge and segment.
std::vector<TMeshTriangle> Revolve(const std::vector<TVector2D>& Profile)
{
    std::vector<TMeshTriangle> out;
    for (size_t i = 1; i < Profile.size(); ++i) {
        const TVector2D a = Profile[i - 1], b = Profile[i];
        // The normal of the edge in the profile's plane, outwards.
        const double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
        // A repeated profile point gives an edge with no direction, so it adds no triangles.
        if (len == 0)
            continue;
        // For example, the side edge (r,0)→(r,l) gives nr=1, nz=0, pointing out radially, and the
        // bottom edge (0,0)→(r,0) gives nr=0, nz=-1, pointing down.
        const double nr = dy / len, nz = -dx / len;
        for (int s = 0; s < Segments; ++s) {
            const double t0 = 2 * std::numbers::pi * s / Segments,
                         t1 = 2 * std::numbers::pi * (s + 1) / Segments;
            const auto at = [](const TVector2D& P, double T) {
                return F(P.X * std::cos(T), P.X * std::sin(T), P.Y);
            };
            // One normal per quad, taken at the segment's middle angle, so each facet is shaded
            // flat.
            const double tm = (t0 + t1) / 2;
            const TVector3f n = F(nr * std::cos(tm), nr * std::sin(tm), nz);
            out.push_back({n, {at(a, t0), at(b, t0), at(b, t1)}});
            out.push_back({n, {at(a, t0), at(b, t1), at(a, t1)}});
        }
    }
    return out;
}

} // namespace

double ConeFlankHeight(double Angle, double Radius, double FlatRadius)
{
    // Without a cone the side rises straight from the tip's edge.
    const double angle = Angle > 0 && Angle < 180 ? Angle : 90;
    // For example, Angle 60, Radius 5 and FlatRadius 1 give tan(30°)·4 ≈ 2.31, while Angle 90
    // gives 0.
    return std::tan((90 - angle) * Rad) * (Radius - FlatRadius);
}

std::string ToolShapeFault(const TDatiUtBase& Tool)
{
    const auto* mill = dynamic_cast<const TDatiUtFresa*>(&Tool);
    // Narrower than ConeFlankHeight's range: above 90 the tangent turns negative and the flank
    // would fall below the tip. An empty string means no fault.
    if (mill && mill->ToolType == mtConico && !(mill->Angle > 0 && mill->Angle < 90))
        return "A cone tool needs an angle above 0 and below 90 degrees.";
    return {};
}

double PointToolRise(double Radius)
{
    // For example, Radius 5 gives about 2.89.
    return Radius * std::tan(30 * Rad);
}

std::vector<TVector2D> MillToolProfile(const TDatiUtFresa& Tool)
{
    const double r = Tool.Diameter * 0.5, l = Tool.Length, cr = Tool.CornerRadius;
    // Every profile starts on the axis at the tip and ends at (r,l) then (0,l), which closes the
    // top on the axis.
    std::vector<TVector2D> p{{0, 0}};
    switch (Tool.ToolType) {
    case mtFlat:
        p.push_back({r, 0});
        break;
    case mtToro:
        p.push_back({r - cr, 0});
        // The corner's quarter from the bottom round to the side (270 to 360 degrees).
        for (int k = 0; k <= 6; ++k) {
            // The arc is centred at (r-cr, cr). At k=0 it repeats (r-cr, 0), an edge Revolve
            // skips, and at k=6 it reaches (r, cr).
            const double a = (270 + k * 15) * Rad;
            p.push_back({r - cr + cr * std::cos(a), cr + cr * std::sin(a)});
        }
        break;
    case mtSferico:
        for (int k = 1; k <= 10; ++k) {
            // The tip point (0,0) is the arc's 270° start; the arc then runs in 9° steps to (r, r)
            // at k=10.
            const double a = (270 + k * 9) * Rad;
            p.push_back({r * std::cos(a), r + r * std::sin(a)});
        }
        break;
    case mtConico: {
        const double f = Tool.FlatDiameter * 0.5;
        // Without a flat diameter the flank starts on the axis, giving a pointed cone.
        if (f > 0)
            p.push_back({f, 0});
        p.push_back({r, ConeFlankHeight(Tool.Angle, r, f)});
        break;
    }
    case mtPunta:
        p.push_back({r, PointToolRise(r)});
        break;
    default:
        break;
    }
    p.push_back({r, l});
    p.push_back({0, l});
    return p;
}

std::vector<TVector3D> CrossMarkerNodes(double Arm)
{
    // One strip draws both arms: left to right, back to the centre, then up and down.
    return {{-Arm, 0, 0}, {Arm, 0, 0}, {0, 0, 0}, {0, Arm, 0}, {0, -Arm, 0}};
}

void MakeToolModel(const TDatiUtBase& Tool, TSceneGroup& Group, double ArmLength, double ChordTolerance)
{
    if (const auto* mill = dynamic_cast<const TDatiUtFresa*>(&Tool)) {
        auto* solid = Group.Add<TMesh>();
        solid->SetTriangles(Revolve(MillToolProfile(*mill)));
        solid->SetColor({0.75f, 0.75f, 0.8f, 1});
        return;
    }
    if (const auto* lathe = dynamic_cast<const TDatiUtTornio*>(&Tool)) {
        std::vector<TVector2D> contour = InsertOutline(*lathe, ChordTolerance);
        // Shape 1 is the insert turned by -90 degrees.
        if (lathe->ToolType == 1)
            for (TVector2D& p : contour)
                p = {p.Y, -p.X};
        auto* solid = Group.Add<TExtrusionNode>();
        solid->SetContour(std::move(contour));
        solid->SetHeight(-0.1);
        solid->SetColor({0.1f, 0.1f, 0.74f, 0.4f});
        solid->SetBlended(true);
        return;
    }
    auto* cross = Group.Add<TLineStrip>();
    for (const TVector3D& n : CrossMarkerNodes(ArmLength))
        cross->AddNode(n.X, n.Y, n.Z);
    cross->SetLineWidth(2);
}

// The cutters of the material-removal grid: for every cell near a tool move, the lowest height
// the tool's solid reaches over it during the move. Points are stock-relative; heights are
// measured from the stock's bottom. Degenerate geometry never raises: a missing intersection
// skips the cell.
#include "UnitNcVisu.h"

#include "QVGeometry.h"
#include "QVVariabili.h"
#include "UnitConfig.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Vector helpers for the cutters. Dot, Cross and Length use all three components, Flat drops Z so
// that a direction or point can be used in XY only, and Finite rejects any NaN or infinite
// coordinate.
TVector3D Sub(const TVector3D& A, const TVector3D& B)
{
    return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}
TVector3D Add(const TVector3D& A, const TVector3D& B)
{
    return {A.X + B.X, A.Y + B.Y, A.Z + B.Z};
}
TVector3D Mul(const TVector3D& A, double S)
{
    return {A.X * S, A.Y * S, A.Z * S};
}
double Dot(const TVector3D& A, const TVector3D& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}
TVector3D Cross(const TVector3D& A, const TVector3D& B)
{
    return {A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X};
}
double Length(const TVector3D& A)
{
    return std::sqrt(Dot(A, A));
}
TVector3D Flat(const TVector3D& A)
{
    return {A.X, A.Y, 0};
}
double DistXY(const TVector3D& A, const TVector3D& B)
{
    return std::hypot(A.X - B.X, A.Y - B.Y);
}
bool Finite(const TVector3D& A)
{
    return std::isfinite(A.X) && std::isfinite(A.Y) && std::isfinite(A.Z);
}

// Without a loaded configuration, rapid moves fall back to a fixed colour.
int32_t RapidColour()
{
    return AppConfig ? AppConfig->ToolPathG0Color : 0x00FFFF;
}

} // namespace

// T starts as the unnormalised projection of C-A on D, so it is tested against |D|² without
// dividing. Example: A=(0,0,0), D=(10,0,0), C=(4,3,0) gives T=40, dd=100, T=0.4 and distance
// |(4,3)-(4,0)|=3. Callers pass Z-zero vectors to get an XY distance. A zero D yields T=0 and
// |C-A|.
double SegmentDistance(const TVector3D& C, const TVector3D& A, const TVector3D& D, double& T)
{
    const TVector3D w = Sub(C, A);
    T = Dot(D, w);
    if (T <= 0) {
        T = 0;
        return Length(w);
    }
    const double dd = Dot(D, D);
    // The projection lies past the segment's end, so the end point A+D is the nearest.
    if (T >= dd) {
        T = 1;
        return Length(Sub(w, D));
    }
    T /= dd;
    return Length(Sub(w, Mul(D, T)));
}

// Solves |Origin + t*Dir - Centre|² = Radius² in XY as a*t² + b*t + c = 0. Example: Origin (0,0),
// Dir (1,0), Centre (5,0), Radius 2 gives a=1, b=-10, c=21, disc=16, t=3 and t=7, so the points
// are (3,0) and (7,0). The results always have Z 0.
int LineCircleXY(const TVector3D& Origin, const TVector3D& Dir, const TVector3D& Centre, double Radius,
                 std::array<TVector3D, 2>& Out)
{
    const double a = Dir.X * Dir.X + Dir.Y * Dir.Y;
    if (a == 0)
        return 0;
    const double wx = Origin.X - Centre.X, wy = Origin.Y - Centre.Y;
    const double b = 2 * (wx * Dir.X + wy * Dir.Y);
    const double c = wx * wx + wy * wy - Radius * Radius;
    const double disc = b * b - 4 * a * c;
    const double tol = SystemTol();
    if (disc > tol) {
        const double root = std::sqrt(disc);
        const double t1 = (-b - root) / (2 * a), t2 = (-b + root) / (2 * a);
        Out[0] = {Origin.X + t1 * Dir.X, Origin.Y + t1 * Dir.Y, 0};
        Out[1] = {Origin.X + t2 * Dir.X, Origin.Y + t2 * Dir.Y, 0};
        return 2;
    }
    // A discriminant within ±SystemTol counts as a tangent, which gives a single point.
    if (disc >= -tol) {
        const float t = float(-b) / float(2 * a);
        Out[0] = {float(Origin.X) + t * float(Dir.X), float(Origin.Y) + t * float(Dir.Y), 0};
        return 1;
    }
    return 0;
}

// Minimises |w + S*U - T*V|² by solving the 2×2 normal equations. When the determinant is below
// SystemTol the lines are taken as parallel: T is fixed at 0, and S projects B onto the first line
// (S=-d/a, or 0 for a zero U).
double LineLineClosest(const TVector3D& A, const TVector3D& U, const TVector3D& B, const TVector3D& V,
                       double& S, double& T)
{
    const TVector3D w = Sub(A, B);
    const double a = Dot(U, U), b = -Dot(U, V), c = Dot(V, V), d = Dot(U, w), e = -Dot(V, w);
    const double det = std::fabs(a * c - b * b);
    if (det >= SystemTol()) {
        const double inv = 1 / (a * c - b * b);
        S = (b * e - c * d) * inv;
        T = (b * d - a * e) * inv;
    } else {
        S = a != 0 ? -d / a : 0;
        T = 0;
    }
    return Length(Sub(Add(w, Mul(U, S)), Mul(V, T)));
}

// Splits the parallelogram into the triangles A,B,C and (B+C-A),C,B, which share the diagonal B–C.
// Each is tested with barycentric coordinates u, v and the ray parameter Hit.
bool RayQuadHit(const TVector3D& Origin, const TVector3D& Dir, const TVector3D& A, const TVector3D& B,
                const TVector3D& C, double& T)
{
    const auto triangle = [&](const TVector3D& P0, const TVector3D& P1, const TVector3D& P2, double& Hit) {
        const TVector3D e1 = Sub(P1, P0), e2 = Sub(P2, P0);
        const TVector3D p = Cross(Dir, e2);
        const double det = Dot(e1, p);
        // The ray is parallel to this triangle's plane. The second triangle lies in the same
        // plane, so the caller stops without trying it.
        if (std::fabs(det) <= SystemTol())
            return -1; // parallel to the ray
        const double inv = 1 / det;
        const TVector3D s = Sub(Origin, P0);
        const double u = Dot(s, p) * inv;
        const TVector3D q = Cross(s, e1);
        const double v = Dot(Dir, q) * inv;
        // The hit point falls outside this half, so the other half is still tried.
        if (u < 0 || v < 0 || u + v > 1)
            return 0;
        Hit = Dot(e2, q) * inv;
        return 1;
    };
    const int first = triangle(A, B, C, T);
    if (first == 1)
        return true;
    if (first < 0)
        return false;
    const TVector3D d = Sub(Add(B, C), A);
    return triangle(d, C, B, T) == 1;
}

// With a vertical unit ray starting at Z 0, as the callers use it, the returned t is the height of
// the surface over the cell.
double RayQuadHeight(const TVector3D& Origin, const TVector3D& Dir, const TVector3D& A, const TVector3D& B,
                     const TVector3D& C)
{
    double t = 0;
    return RayQuadHit(Origin, Dir, A, B, C, t) ? t : 0;
}

// The unsigned angle comes from acos of the normalised dot product, clamped so that rounding just
// outside [-1,1] cannot give NaN. The sign follows A×B against N. Example: A=(1,0,0), N=(0,0,1)
// gives +pi/2 for B=(0,1,0) and -pi/2 for B=(0,-1,0). Zero-length or identical vectors give 0.
double TNcVisu::SignedAngle(const TVector3D& A, const TVector3D& B, const TVector3D& N)
{
    const double la = Length(A), lb = Length(B);
    if (la == 0 || lb == 0 || (A.X == B.X && A.Y == B.Y && A.Z == B.Z))
        return 0;
    const double angle = std::acos(std::clamp(Dot(A, B) / (la * lb), -1.0, 1.0));
    return Dot(Cross(A, B), N) < 0 ? -angle : angle;
}

// The angle about the corner circle at which the torus touches the cell during an inclined move.
// Newton's method on two equations; -pi/2 when it does not converge in 100 steps.
double TNcVisu::TorusContactAngle(double E, double DZ, double L, double r, double Rc)
{
    // f is the first equation in th and rho; the second, g, ties rho to sqrt(DZ² + (L*cos th)²).
    // The starting th is one of two closed-form estimates, chosen by whether E is within Rc + k.
    const auto f = [&](double th, double rho) { return Rc * std::sin(th) + DZ * r * std::sin(th) / rho - E; };
    const double k = DZ * r / std::sqrt(DZ * DZ + L * L);
    double th = Rc + k >= E ? E / (Rc + k)
                            : std::numbers::pi / 2 -
                                  std::sqrt((DZ * DZ / (L * L)) * (r * r / ((E - Rc) * (E - Rc)) - 1));
    double rho = std::sqrt(DZ * DZ + (L * std::cos(th)) * (L * std::cos(th)));
    // rho was built from th, so g is already 0. If f also holds within 1e-6, the start is returned
    // without iterating.
    if (std::fabs(f(th, rho)) < 1e-6)
        return th;
    for (int step = 1; step <= 100; ++step) {
        const double s = std::sin(th), c = std::cos(th);
        const double fv = f(th, rho);
        const double gv = std::sqrt(DZ * DZ + (L * c) * (L * c)) - rho;
        const double fth = Rc * c + DZ * r * c / rho;
        const double frho = -DZ * r * s / (rho * rho);
        const double gth = -L * L * c * s / std::sqrt(DZ * DZ + L * L * c * c);
        const double grho = -1;
        // Newton step: Cramer's rule on the Jacobian [fth frho; gth grho] times [dth drho] = [f
        // g].
        const double det = fth * grho - frho * gth;
        const double dth = (fv * grho - frho * gv) / det;
        const double drho = (fth * gv - gth * fv) / det;
        th -= dth;
        rho -= drho;
        // A negative angle is replaced by atan(|tan th|), which moves it back into [0, pi/2).
        if (th < 0)
            th = std::atan(std::fabs(std::sin(th) / std::cos(th)));
        // Converged once the squared step is at most 1e-6. An angle past pi/2 is mirrored to pi -
        // th.
        if (dth * dth + drho * drho <= 1e-6)
            return th > std::numbers::pi / 2 ? std::numbers::pi - th : th;
    }
    return -std::numbers::pi / 2;
}

// Widens the XY box of A and B by Margin, snaps it to the nearest grid multiples and clamps it to
// the stock. Example: GridStep 0.5, X from 3.2 to 7.9 and Margin 2.5 give X0=snap(0.7)=0.5 and
// X1=snap(10.4)=10.5, then capped at StockSizeX. Rounding can take off half a step, which the
// GridStep that callers add to the margin covers.
void TNcVisu::SetWorkBox(const TVector3D& A, const TVector3D& B, double Margin)
{
    const double s = GridStep;
    const auto snap = [s](double V) { return s * std::round(V / s); };
    WorkBox.X0 = std::max(snap(std::min(A.X, B.X) - Margin), 0.0);
    WorkBox.X1 = std::min(snap(std::max(A.X, B.X) + Margin), StockSizeX);
    WorkBox.Y0 = std::max(snap(std::min(A.Y, B.Y) - Margin), 0.0);
    WorkBox.Y1 = std::min(snap(std::max(A.Y, B.Y) + Margin), StockSizeY);
}

// Integer cell indices, not a coordinate that grows by steps: no cell is visited twice or missed
// by rounding.
template <class F> void TNcVisu::ForWorkBox(F&& Visit)
{
    const double s = GridStep;
    // A coordinate becomes its nearest cell index, clamped to 0..Count-1. Cell (i, j) stands at
    // the stock-relative point (i*s, j*s).
    const auto index = [s](double V, int32_t Count) {
        return int32_t(std::clamp(std::round(V / s), 0.0, double(Count - 1)));
    };
    // The negated comparisons also skip the visit when a bound is NaN.
    if (!(WorkBox.X0 <= WorkBox.X1) || !(WorkBox.Y0 <= WorkBox.Y1))
        return;
    const int32_t i0 = index(WorkBox.X0, CountX), i1 = index(WorkBox.X1, CountX);
    const int32_t j0 = index(WorkBox.Y0, CountY), j1 = index(WorkBox.Y1, CountY);
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j)
            Visit(Cell(i, j), TVector3D{i * s, j * s, 0});
}

// Heights only ever go down, so each cell keeps the lowest surface any move reached. A NaN is
// ignored. An equal height still recolours, so the cell shows the colour of the latest move that
// reached at least as deep.
void TNcVisu::Lower(TNcCell& Cell, double Z, bool Rapid)
{
    if (std::isnan(Z) || Z > Cell.Height)
        return;
    Cell.Height = Z;
    Cell.Colour = Rapid ? RapidColour() : CutColour;
}

void TNcVisu::CutLinear(const TVector3D& P, const TVector3D& Q, bool Rapid)
{
    // Moves with a non-finite end cut nothing.
    if (!Finite(P) || !Finite(Q))
        return;
    const bool sameXY = IsEqual(P.X, Q.X) && IsEqual(P.Y, Q.Y);
    // A vertical move stamps the tool once at Q when going down; a vertical retract cuts nothing.
    if (sameXY) {
        if (Q.Z <= P.Z)
            StampPlunge(Q, Rapid, ToolType, ConeHeight);
        return;
    }
    // Ball and cone handle level and inclined moves in one routine; an unknown tool type cuts
    // nothing.
    switch (ToolType) {
    case 0:
        if (IsEqual(P.Z, Q.Z))
            FlatMove(P, Q, Rapid);
        else
            FlatRamp(P, Q, Rapid);
        break;
    case 1:
        if (P.Z == Q.Z)
            TorusMove(P, Q, Rapid);
        else
            TorusRamp(P, Q, Rapid);
        break;
    case 2:
        BallMove(P, Q, Rapid);
        break;
    case 3:
        ConeMove(P, Q, Rapid);
        break;
    case 4:
        if (IsEqual(P.Z, Q.Z))
            PointMove(P, Q, Rapid, ConeHeight);
        else
            PointRamp(P, Q, Rapid, ConeHeight);
        break;
    default:
        break;
    }
}

namespace {

// The plunge and level-move profiles: the tool's bottom at distance D from its axis, its tip at
// Z0. False where it does not reach. A height of 0 is the stock's bottom, which the deepest pass
// reaches: it is a cut like any other.
bool Profile(int32_t Type, double D, double Z0, double R, double Corner, double Flat, double H, double& Z)
{
    // Z0 is the height the tool was placed at. Flat and point bottoms start there, the ball's
    // centre is at Z0+R, and the torus bottom is at Z0 - Corner. Examples: a torus with R=5,
    // Corner=1, Z0=10 gives 9 for D≤4 and 10-0.8=9.2 at D=4.6. A cone with R=5, Flat=1, H=8 at D=3
    // gives Z0 + 8/4*2 = Z0+4.
    if (D > R)
        return false;
    switch (Type) {
    case 0:
        Z = Z0;
        return true;
    case 1:
        Z = D <= R - Corner ? Z0 - Corner
                            : Z0 - std::sqrt(Corner * Corner - (D - (R - Corner)) * (D - (R - Corner)));
        return true;
    case 2:
        Z = Z0 + R - std::sqrt(R * R - D * D);
        return true;
    case 3:
        Z = D <= Flat ? Z0 : Z0 + H / (R - Flat) * (D - Flat);
        return true;
    case 4:
        Z = Z0 + D * H / R;
        return true;
    default:
        return false;
    }
}

// Whether a cell of height H can be reached at all by a tool whose tip runs at Z0.
bool Considered(int32_t Type, double Z0, double Corner, double H)
{
    // The tool's lowest point is Z0, or Z0 - Corner for the torus. A cell already below it cannot
    // be cut and is skipped early.
    return (Type == 1 ? Z0 - Corner : Z0) <= H;
}

} // namespace

// Each cell within the tool's radius of Q in XY takes the profile height at its distance from Q.
void TNcVisu::StampPlunge(const TVector3D& Q, bool Rapid, int32_t Type, double H)
{
    SetWorkBox(Q, Q, ToolRadius + GridStep);
    ForWorkBox([&](TNcCell& cell, const TVector3D& C) {
        if (!Considered(Type, Q.Z, CornerRadius, cell.Height))
            return;
        double z = 0;
        if (Profile(Type, DistXY(C, Q), Q.Z, ToolRadius, CornerRadius, FlatRadius, H, z))
            Lower(cell, z, Rapid);
    });
}

void TNcVisu::FlatPlunge(const TVector3D& P, bool Rapid)
{
    // The flat, torus and ball profiles do not read H, so 0 is passed; the cone uses ConeHeight.
    StampPlunge(P, Rapid, 0, 0);
}
void TNcVisu::TorusPlunge(const TVector3D& P, bool Rapid)
{
    StampPlunge(P, Rapid, 1, 0);
}
void TNcVisu::BallPlunge(const TVector3D& P, bool Rapid)
{
    StampPlunge(P, Rapid, 2, 0);
}
void TNcVisu::ConePlunge(const TVector3D& P, bool Rapid)
{
    StampPlunge(P, Rapid, 3, ConeHeight);
}
void TNcVisu::PointPlunge(const TVector3D& P, bool Rapid, double H)
{
    StampPlunge(P, Rapid, 4, H);
}

// The level moves of the flat, torus and point tools: the plunge profile about the nearest point
// of the move.
void TNcVisu::LevelMove(int32_t Type, const TVector3D& P, const TVector3D& Q, bool Rapid, double H)
{
    // The profile is applied at the cell's XY distance from the segment, so the swept shape has
    // round ends. Flat radius 0 is passed because cones never come here.
    SetWorkBox(P, Q, ToolRadius + GridStep);
    const TVector3D p = Flat(P), d = Flat(Sub(Q, P));
    const double corner = Type == 1 ? CornerRadius : 0;
    ForWorkBox([&](TNcCell& cell, const TVector3D& C) {
        if (!Considered(Type, P.Z, corner, cell.Height))
            return;
        double t = 0, z = 0;
        if (Profile(Type, SegmentDistance(C, p, d, t), P.Z, ToolRadius, corner, 0, H, z))
            Lower(cell, z, Rapid);
    });
}

void TNcVisu::FlatMove(const TVector3D& P, const TVector3D& Q, bool Rapid)
{
    LevelMove(0, P, Q, Rapid, 0);
}

void TNcVisu::TorusMove(const TVector3D& P, const TVector3D& Q, bool Rapid)
{
    LevelMove(1, P, Q, Rapid, 0);
}

void TNcVisu::PointMove(const TVector3D& P, const TVector3D& Q, bool Rapid, double H)
{
    LevelMove(4, P, Q, Rapid, H);
}

// Finds the points on the line through C, parallel to the move, that are Radius from P. It follows
// each along the move's 3D direction until it is over C; the closest-point parameter on the
// vertical line through C is that height. Example: P=(0,0,10), Q=(10,0,0), Radius 2, C=(5,1) give
// the rim points x=±1.732, which reach x=5 at Z 6.73 and 3.27, so Z=3.27.
bool TNcVisu::RimCrossing(const TVector3D& C, const TVector3D& P, const TVector3D& Q, double Radius,
                          double& Z) const
{
    const TVector3D d = Sub(Q, P);
    std::array<TVector3D, 2> pts;
    const int n = LineCircleXY(C, d, P, Radius, pts);
    if (n == 0)
        return false;
    const TVector3D up{0, 0, 1}, foot{C.X, C.Y, 0};
    double heights[2] = {0, 0};
    for (int k = 0; k < n; ++k) {
        double s = 0, t = 0;
        const TVector3D start{pts[size_t(k)].X, pts[size_t(k)].Y, P.Z};
        // The followed line misses the cell's vertical by more than ChainTol, so no height counts.
        if (LineLineClosest(start, d, foot, up, s, t) > ChainTol())
            return false;
        heights[k] = t;
    }
    Z = n == 1 ? heights[0] : std::min(heights[0], heights[1]);
    return Z >= std::min(P.Z, Q.Z) && Z <= std::max(P.Z, Q.Z);
}

void TNcVisu::FlatRamp(const TVector3D& P, const TVector3D& Q, bool Rapid)
{
    SetWorkBox(P, Q, ToolRadius + GridStep);
    ForWorkBox([&](TNcCell& cell, const TVector3D& C) {
        // A cell below the tool's height at both ends cannot be reached.
        if (P.Z > cell.Height && Q.Z > cell.Height)
            return;
        double z = 0;
        if (RimCrossing(C, P, Q, ToolRadius, z))
            Lower(cell, z, Rapid);
    });
    // Going down, the disc at the end cuts the floor of the ramp.
    if (P.Z > Q.Z)
        StampPlunge(Q, Rapid, 0, 0);
}

// The ball's centre runs from pc to qc. A cell's vertical line, at height pc.Z+T, meets the
// cylinder of radius R about that axis where T²(1-u.Z²) - 2*u.Z*wu*T + |w0|² - wu² = R². The stamp
// at Q gives the end sphere.
void TNcVisu::BallMove(const TVector3D& P, const TVector3D& Q, bool Rapid)
{
    const double R = ToolRadius;
    StampPlunge(Q, Rapid, 2, 0);
    const TVector3D pc{P.X, P.Y, P.Z + R}, qc{Q.X, Q.Y, Q.Z + R};
    const TVector3D axis = Sub(qc, pc);
    const double len = Length(axis);
    if (len == 0)
        return;
    const TVector3D u = Mul(axis, 1 / len);
    const double a = 1 - u.Z * u.Z;
    // a is 0 for a vertical axis, where the quadratic degenerates.
    if (a <= 0)
        return;
    const double tol = SystemTol();
    SetWorkBox(P, Q, R + GridStep);
    ForWorkBox([&](TNcCell& cell, const TVector3D& C) {
        if (!(P.Z < cell.Height || Q.Z < cell.Height))
            return;
        const TVector3D w0{C.X - pc.X, C.Y - pc.Y, 0};
        const double wu = Dot(w0, u);
        const double b = -2 * u.Z * wu;
        const double c = Dot(w0, w0) - wu * wu - R * R;
        const double disc = b * b - 4 * a * c;
        double roots[2];
        int n = 0;
        if (disc > tol) {
            const double root = std::sqrt(disc);
            roots[0] = (-b - root) / (2 * a);
            roots[1] = (-b + root) / (2 * a);
            n = 2;
        } else if (disc >= -tol) {
            roots[0] = -b / (2 * a);
            n = 1;
        }
        // The point counts only between the planes through pc and qc that are perpendicular to the
        // axis, that is, within the cylinder's length.
        const auto counts = [&](double T) {
            const TVector3D x{C.X, C.Y, pc.Z + T};
            return Dot(Sub(x, pc), axis) >= 0 && Dot(Sub(x, qc), Mul(axis, -1)) >= 0;
        };
        if (n == 0)
            return;
        const double lower = pc.Z + roots[0];
        if (counts(roots[0])) {
            Lower(cell, lower, Rapid);
        } else if (n == 2 && counts(roots[1]) && pc.Z + roots[1] < 0) {
            Lower(cell, pc.Z + roots[1], Rapid);
        }
    });
}

// The height of a flank parallelogram over C: tried on the right of the move, then on the left.
bool TNcVisu::FlankHeight(const TVector3D& C, const TVector3D& P, const TVector3D& Q, double Inner,
                          double Outer, double H, double& Z) const
{
    // n points to the right of the move in XY: for a move along +X the angle is -pi/2 and
    // n=(0,-1,0). The parallelogram runs from the inner edge at the tool's height to the outer
    // edge raised by H, along the move. A vertical ray up from the cell's foot at Z 0 gives the
    // flank height. The mirrored side is tried next.
    const double angle = SignedAngle({1, 0, 0}, Flat(Sub(Q, P)), {0, 0, 1}) - std::numbers::pi / 2;
    TVector3D n{std::cos(angle), std::sin(angle), 0};
    const TVector3D origin{C.X, C.Y, 0}, up{0, 0, 1};
    for (int side = 0; side < 2; ++side) {
        const TVector3D a = Add(P, Mul(n, Inner));
        const TVector3D b = Add(Add(P, Mul(n, Outer)), {0, 0, H});
        const TVector3D c = Add(Q, Mul(n, Inner));
        if (RayQuadHit(origin, up, a, b, c, Z))
            return true;
        n = Mul(n, -1);
    }
    return false;
}

void TNcVisu::ConeMove(const TVector3D& P, const TVector3D& Q, bool Rapid)
{
    const double R = ToolRadius, rf = FlatRadius, H = ConeHeight;
    SetWorkBox(P, Q, R + GridStep);
    const TVector3D p = Flat(P), d = Flat(Sub(Q, P));
    // Cells within the flat radius of the path are cut by the flat bottom's rim, farther ones by
    // the conical flanks. The final stamp leaves the full cone at Q.
    ForWorkBox([&](TNcCell& cell, const TVector3D& C) {
        if (P.Z > cell.Height && Q.Z > cell.Height)
            return;
        double t = 0, z = 0;
        const double dist = SegmentDistance(C, p, d, t);
        if (dist > rf) {
            if (FlankHeight(C, P, Q, rf, R, H, z))
                Lower(cell, z, Rapid);
        } else if (RimCrossing(C, P, Q, rf, z)) {
            Lower(cell, z, Rapid);
        }
    });
    StampPlunge(Q, Rapid, 3, H);
}

void TNcVisu::PointRamp(const TVector3D& P, const TVector3D& Q, bool Rapid, double H)
{
    const double R = ToolRadius;
    SetWorkBox(P, Q, R + GridStep);
    const TVector3D p = Flat(P), d = Flat(Sub(Q, P));
    ForWorkBox([&](TNcCell& cell, const TVector3D& C) {
        if (P.Z > cell.Height && Q.Z > cell.Height)
            return;
        double t = 0, z = 0;
        if (SegmentDistance(C, p, d, t) > R)
            return;
        // The flank starts at the tip line (Inner 0). Where it misses, the cone standing at Q is
        // used, with the same rise as the point profile: Q.Z + e2*H/R.
        if (FlankHeight(C, P, Q, 0, R, H, z)) {
            Lower(cell, z, Rapid);
            return;
        }
        const double e2 = DistXY(C, Q);
        if (e2 <= R)
            Lower(cell, Q.Z + e2 * H / R, Rapid);
    });
}

void TNcVisu::TorusRamp(const TVector3D& P, const TVector3D& Q, bool Rapid)
{
    const double R = ToolRadius, r = CornerRadius, Rc = R - r;
    const TVector3D D = Flat(Sub(Q, P));
    const double L = Length(D);
    if (L == 0)
        return;
    const TVector3D uhat = Mul(D, 1 / L);
    const double DZ = Q.Z - P.Z;
    // sigma is +1 going down and -1 going up. P.Z is the corner circle's height, which is why the
    // reach test subtracts r.
    const double sigma = DZ < 0 ? 1 : -1;
    SetWorkBox(P, Q, R + GridStep);
    ForWorkBox([&](TNcCell& cell, const TVector3D& C) {
        if (P.Z - r > cell.Height && Q.Z - r > cell.Height)
            return;
        const TVector3D w = Flat(Sub(C, P));
        const double t = Dot(D, w);
        const double lineDist = std::fabs(w.X * uhat.Y - w.Y * uhat.X);
        double e = 0;
        // t is the unnormalised projection on D, so 0 < t < L² means the cell projects inside the
        // move. Past the end, and behind the start, the distance to the whole line is used
        // instead. Behind the start, that applies only when going down or when t is exactly 0.
        if (t > 0 && t < L * L) {
            double tt = 0;
            e = SegmentDistance(C, Flat(P), D, tt);
        } else if (t >= L * L) {
            e = lineDist;
        } else {
            if (DZ > 0 && t != 0)
                return;
            e = lineDist;
        }
        if (e > R)
            return;
        const double theta = e == R ? std::numbers::pi / 2 : TorusContactAngle(e, std::fabs(DZ), L, r, Rc);
        TVector3D N{-DZ * std::cos(theta), -DZ * std::sin(theta), L * std::cos(theta)};
        const double nl = Length(N);
        if (nl > 0)
            N = Mul(N, 1 / nl);
        // a is the offset of the contact point along the move, and zoff is its height relative to
        // the corner circle's centre; u is the cell's distance along the move from P.
        const double a = -sigma * float(sigma * r * N.X + Rc * std::cos(theta));
        const double zoff = -r * N.Z;
        const double u = std::sqrt(std::max(Dot(w, w) - e * e, 0.0));
        if (t <= 0 && u > std::fabs(a))
            return;
        double z = 0;
        if (t < 0) {
            z = P.Z + ((std::fabs(a) - u) / L) * DZ + zoff;
        } else {
            // k is how far the tool has travelled when its contact point is over the cell, and k/L
            // the share of DZ it has fallen by then. Past L, the cell lies beyond the move's end,
            // and the torus at rest at Q sets the height.
            const double k = u - a;
            if (k < 0)
                return;
            if (k < L) {
                z = P.Z + (k / L) * DZ + zoff;
            } else {
                const double e2 = DistXY(C, Q);
                if (e2 > R)
                    return;
                z = e2 >= Rc ? Q.Z - std::sqrt(r * r - (e2 - Rc) * (e2 - Rc)) : Q.Z - r;
            }
        }
        Lower(cell, z, Rapid);
    });
}

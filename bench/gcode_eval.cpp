// Writes the evaluation set of the G-code writer for bench/gcode_eval.py: drawings no test
// contains, made from fixed seeds, each turned into a contour operation (the drawing itself, or
// its outline offset by the tool's radius with the program's own offset) and written with every
// shipped post. For each case NAME it writes into OUTFOLDER:
//   NAME.expect      the operation's values and the drawing's geometry, for the comparison:
//                      values FEED PLUNGE ZRAPID TOPSTOCK PRECISION
//                      offset RADIUS SIDE     (SIDE 0 on the outline, 1 outside, -1 inside)
//                      depth Z                (one line for each pass, in order)
//                      L X0 Y0 X1 Y1          a line of the drawing
//                      A X0 Y0 X1 Y1 CX CY D  an arc of the drawing, D 1 counter-clockwise, -1 clockwise
//                      closed                 the drawing's outline is closed (the side is judged by it)
//                      T L ... / T A ...      the toolpath of one pass, as the operation holds it
//   NAME-POST.ngc    the program the post writes, or NAME-POST.refused with the writer's message.
// Each case belongs to a half by its seed: "look" (seeds below 100), looked at while mending, and
// "held" (from 100 on), only reported.
// Usage: gcode_eval OUTFOLDER [look|held|all]
#include "IniFile.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "UnitGCode.h"
#include "UnitOffset.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

// Doubles from a seed, the same on every machine.
class TDraw {
public:
    explicit TDraw(uint64_t Seed) : Engine(Seed) {}
    double Real(double Lo, double Hi) { return Lo + (Hi - Lo) * double(Engine() >> 11) * 0x1.0p-53; }
    int Int(int Lo, int Hi) { return Lo + int(Engine() % uint64_t(Hi - Lo + 1)); }
    bool Coin() { return Engine() & 1; }

private:
    std::mt19937_64 Engine;
};

// One element of the drawing: a line, or an arc from its start to its end about its centre.
struct TElement {
    double X0, Y0, X1, Y1;
    bool Arc = false;
    double CX = 0, CY = 0;
    int Dir = 0; // 1 counter-clockwise, -1 clockwise
};

struct TCase {
    std::string Name;
    std::vector<TElement> Drawing;
    bool Closed = false;
    // The toolpath of one pass, at Z 0 (its Z is set for each depth); empty when it is the drawing.
    std::vector<TAVertice3d> Pass;
    double Radius = 0;
    int Side = 0;
    std::vector<double> Depths;
    double Feed = 600, Plunge = 200, ZRapid = 5;
};

TElement Line(double X0, double Y0, double X1, double Y1)
{
    return {X0, Y0, X1, Y1};
}

TElement ArcAbout(double CX, double CY, double R, double A0, double Sweep)
{
    const double a1 = A0 + Sweep;
    return {CX + R * std::cos(A0),
            CY + R * std::sin(A0),
            CX + R * std::cos(a1),
            CY + R * std::sin(a1),
            true,
            CX,
            CY,
            Sweep > 0 ? 1 : -1};
}

// The arc of a polyline's segment from P to Q with bulge B (the tangent of a quarter of its sweep,
// positive counter-clockwise).
TElement Bulged(double X0, double Y0, double X1, double Y1, double B)
{
    if (B == 0)
        return Line(X0, Y0, X1, Y1);
    const double dx = X1 - X0, dy = Y1 - Y0;
    const double chord = std::hypot(dx, dy);
    const double sweep = 4 * std::atan(B);
    const double r = chord / (2 * std::sin(sweep / 2));
    // The centre lies off the chord's middle, on its left for a positive bulge.
    const double h = r * std::cos(sweep / 2);
    const double mx = (X0 + X1) / 2, my = (Y0 + Y1) / 2;
    return {X0, Y0, X1, Y1, true, mx - h * dy / chord, my + h * dx / chord, B > 0 ? 1 : -1};
}

// The drawing's elements as the toolpath of one pass at Z 0.
std::vector<TAVertice3d> PathOf(const std::vector<TElement>& Drawing)
{
    std::vector<TAVertice3d> v;
    for (const TElement& e : Drawing) {
        if (v.empty() || std::hypot(v.back().Point.X - e.X0, v.back().Point.Y - e.Y0) > 1e-9) {
            if (!v.empty())
                return {}; // not one chain
            v.push_back(TAVertice3d::CreateFull(0, {e.X0, e.Y0, 0}, {}, 0));
        }
        v.push_back(
            TAVertice3d::CreateFull(e.Arc ? (e.Dir > 0 ? 1 : 2) : 0, {e.X1, e.Y1, 0}, {e.CX, e.CY, 0}, 0));
    }
    return v;
}

// Passes from the top down to Bottom, Step apart, the last at Bottom.
std::vector<double> Passes(double Bottom, double Step)
{
    std::vector<double> z;
    for (double d = -Step; d > Bottom + 1e-9; d -= Step)
        z.push_back(d);
    z.push_back(Bottom);
    return z;
}

// A closed polygon of N corners about (CX, CY), radius R, each corner's distance varied.
std::vector<TPoint2D> Polygon(TDraw& D, double CX, double CY, double R, int N)
{
    std::vector<TPoint2D> p;
    const double turn = D.Real(0, 2 * Pi);
    for (int i = 0; i < N; ++i) {
        const double a = turn + 2 * Pi * i / N;
        const double r = R * D.Real(0.6, 1);
        p.push_back({CX + r * std::cos(a), CY + r * std::sin(a), 1});
    }
    return p;
}

std::vector<TElement> Closing(const std::vector<TPoint2D>& P)
{
    std::vector<TElement> e;
    for (size_t i = 0; i < P.size(); ++i) {
        const TPoint2D& a = P[i];
        const TPoint2D& b = P[(i + 1) % P.size()];
        e.push_back(Line(a.X, a.Y, b.X, b.Y));
    }
    return e;
}

// The program's offset of Obj by the tool's radius as the toolpath; false when it makes no one
// closed outline.
bool OffsetPass(TCase& C, TObject2D& Obj, bool Inside)
{
    // A circle takes its side as an arc does, true outwards; a closed outline true inwards.
    const bool disc = dynamic_cast<TCerchio2D*>(&Obj) != nullptr;
    TOffsetResults results = MakeOffset(Obj, C.Radius, disc ? !Inside : Inside);
    if (results.size() != 1)
        return false;
    TPrimitive2D& r = *results.front();
    if (auto* circle = dynamic_cast<TCerchio2D*>(&r)) {
        TPoint2D c;
        double radius = 0;
        circle->GetGeometry(c, radius);
        C.Pass = {TAVertice3d::CreateFull(0, {c.X + radius, c.Y, 0}, {}, 0),
                  TAVertice3d::CreateFull(1, {c.X + radius, c.Y, 0}, {c.X, c.Y, 0}, 0)};
        return true;
    }
    const auto& pts = r.Points().Points();
    for (const TPoint2D& p : pts)
        C.Pass.push_back(TAVertice3d::CreateFull(0, {p.X / p.W, p.Y / p.W, 0}, {}, 0));
    if (C.Pass.size() < 3)
        return false;
    const TVector3D first = C.Pass.front().Point;
    if (std::hypot(C.Pass.back().Point.X - first.X, C.Pass.back().Point.Y - first.Y) > 1e-9)
        C.Pass.push_back(TAVertice3d::CreateFull(0, first, {}, 0));
    return true;
}

// ---------------------------------------------------------------- the kinds of drawing

// Open chains of lines, at a size and place of the seed's.
void Lines(TCase& C, TDraw& D)
{
    double x = D.Real(-100, 100), y = D.Real(-100, 100);
    for (int i = D.Int(3, 12); i > 0; --i) {
        const double a = D.Real(0, 2 * Pi), l = D.Real(0.5, 60);
        C.Drawing.push_back(Line(x, y, x + l * std::cos(a), y + l * std::sin(a)));
        x = C.Drawing.back().X1;
        y = C.Drawing.back().Y1;
    }
}

// A chain of arcs of both directions, radii from a tenth to hundreds of millimetres, sweeps from
// a few degrees to nearly a whole turn.
void Arcs(TCase& C, TDraw& D)
{
    double x = D.Real(-50, 50), y = D.Real(-50, 50);
    for (int i = D.Int(3, 8); i > 0; --i) {
        const double r = std::pow(10, D.Real(-1, 2.7));
        const double a0 = D.Real(0, 2 * Pi);
        const double sweep = (D.Coin() ? 1 : -1) * D.Real(0.05, 2 * Pi - 0.05);
        // The arc's centre placed so that it starts where the chain is.
        const TElement e = ArcAbout(x - r * std::cos(a0), y - r * std::sin(a0), r, a0, sweep);
        C.Drawing.push_back({x, y, e.X1, e.Y1, true, e.CX, e.CY, e.Dir});
        x = e.X1;
        y = e.Y1;
    }
}

// Whole circles one after the other, each its own path start: one arc from a point back to it.
void Circles(TCase& C, TDraw& D)
{
    const double r = std::pow(10, D.Real(-0.5, 2.5));
    const double cx = D.Real(-200, 200), cy = D.Real(-200, 200), a = D.Real(0, 2 * Pi);
    const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    C.Drawing.push_back({x, y, x, y, true, cx, cy, D.Coin() ? 1 : -1});
    C.Closed = true;
}

// Closed polylines with bulges of both signs between straight segments.
void BulgedPolylines(TCase& C, TDraw& D)
{
    const std::vector<TPoint2D> p =
        Polygon(D, D.Real(-100, 100), D.Real(-100, 100), D.Real(5, 80), D.Int(3, 9));
    for (size_t i = 0; i < p.size(); ++i) {
        const TPoint2D& a = p[i];
        const TPoint2D& b = p[(i + 1) % p.size()];
        const double bulge = D.Coin() ? 0 : D.Real(-0.9, 0.9);
        C.Drawing.push_back(Bulged(a.X, a.Y, b.X, b.Y, bulge));
    }
    C.Closed = true;
}

// An open cubic B-spline through random control points, as the drawing flattens it into short
// lines.
void Splines(TCase& C, TDraw& D)
{
    std::vector<TPoint2D> ctl;
    double x = D.Real(-100, 100), y = D.Real(-100, 100);
    for (int i = D.Int(4, 9); i > 0; --i) {
        ctl.push_back({x, y, 1});
        x += D.Real(2, 30);
        y += D.Real(-25, 25);
    }
    const auto at = [&](size_t i, double t) {
        const TPoint2D &p0 = ctl[i], &p1 = ctl[i + 1], &p2 = ctl[i + 2], &p3 = ctl[i + 3];
        const double b0 = (1 - t) * (1 - t) * (1 - t) / 6, b1 = (3 * t * t * t - 6 * t * t + 4) / 6;
        const double b2 = (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6, b3 = t * t * t / 6;
        return TPoint2D{b0 * p0.X + b1 * p1.X + b2 * p2.X + b3 * p3.X,
                        b0 * p0.Y + b1 * p1.Y + b2 * p2.Y + b3 * p3.Y, 1};
    };
    TPoint2D prev = at(0, 0);
    for (size_t i = 0; i + 3 < ctl.size(); ++i)
        for (int k = 1; k <= 16; ++k) {
            const TPoint2D q = at(i, k / 16.0);
            C.Drawing.push_back(Line(prev.X, prev.Y, q.X, q.Y));
            prev = q;
        }
}

// A closed polygon or frame, offset outwards or inwards by the tool's radius.
void Offsets(TCase& C, TDraw& D, bool Inside)
{
    C.Radius = D.Real(0.5, 5);
    C.Side = Inside ? -1 : 1;
    C.Closed = true;
    const double cx = D.Real(-100, 100), cy = D.Real(-100, 100), r = D.Real(25, 80);
    std::unique_ptr<TObject2D> obj;
    switch (D.Int(0, 2)) {
    case 0: {
        const double w = D.Real(20, 100), h = D.Real(20, 100);
        obj = std::make_unique<TFrame2D>(-1, TPoint2D{cx, cy, 1}, TPoint2D{cx + w, cy + h, 1});
        C.Drawing = Closing({{cx, cy, 1}, {cx + w, cy, 1}, {cx + w, cy + h, 1}, {cx, cy + h, 1}});
        break;
    }
    case 1: {
        const std::vector<TPoint2D> p = Polygon(D, cx, cy, r, D.Int(3, 8));
        obj = std::make_unique<TPolygon2D>(-1, p);
        C.Drawing = Closing(p);
        break;
    }
    default: {
        obj = std::make_unique<TCerchio2D>(-1, TPoint2D{cx, cy, 1}, TPoint2D{cx + r, cy, 1});
        C.Drawing.push_back({cx + r, cy, cx + r, cy, true, cx, cy, 1});
        break;
    }
    }
    if (!OffsetPass(C, *obj, Inside))
        C.Pass.clear();
}

// A drawing of another kind moved far off the origin, or shrunk to hundredths of a millimetre.
void Moved(TCase& C, TDraw& D, double Scale, double Far)
{
    if (D.Coin())
        Arcs(C, D);
    else
        BulgedPolylines(C, D);
    const double dx = Far * (D.Coin() ? 1 : -1), dy = Far * (D.Coin() ? 1 : -1);
    for (TElement& e : C.Drawing) {
        for (double* v : {&e.X0, &e.X1, &e.CX})
            *v = *v * Scale + dx;
        for (double* v : {&e.Y0, &e.Y1, &e.CY})
            *v = *v * Scale + dy;
    }
}

struct TKind {
    const char* Name;
    std::function<void(TCase&, TDraw&)> Make;
};

const TKind Kinds[] = {
    {"lines", Lines},
    {"arcs", Arcs},
    {"circles", Circles},
    {"bulges", BulgedPolylines},
    {"splines", Splines},
    {"outside", [](TCase& C, TDraw& D) { Offsets(C, D, false); }},
    {"inside", [](TCase& C, TDraw& D) { Offsets(C, D, true); }},
    {"tiny", [](TCase& C, TDraw& D) { Moved(C, D, 0.002, 0); }},
    {"huge", [](TCase& C, TDraw& D) { Moved(C, D, 20, 250000); }},
    {"negative", [](TCase& C, TDraw& D) { Moved(C, D, 1, -1000); }},
};

// The seeds of the two halves.
const uint64_t LookSeeds[] = {1, 2, 3, 4, 5, 6};
const uint64_t HeldSeeds[] = {101, 102, 103, 104, 105, 106};

TCase Make(const TKind& Kind, uint64_t Seed)
{
    // The kind's name mixed in (FNV-1a), so that kinds of one seed differ.
    uint64_t h = 14695981039346656037ull;
    for (const char* c = Kind.Name; *c; ++c)
        h = (h ^ uint8_t(*c)) * 1099511628211ull;
    TDraw d(Seed ^ h);
    TCase c;
    c.Name = std::string(Kind.Name) + "-" + std::to_string(Seed);
    Kind.Make(c, d);
    if (c.Pass.empty() && c.Side == 0)
        c.Pass = PathOf(c.Drawing);
    // One pass, or several of a step that need not divide the depth.
    const double bottom = -d.Real(0.2, 6);
    c.Depths = d.Coin() ? std::vector<double>{bottom} : Passes(bottom, d.Real(0.3, 2));
    c.Feed = std::round(d.Real(100, 3000));
    c.Plunge = std::round(d.Real(50, 500));
    return c;
}

std::string Text(double V)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12g", V);
    return buf;
}

void WriteCase(const TCase& C, const std::string& Out)
{
    std::vector<std::vector<TAVertice3d>> passes;
    for (double z : C.Depths) {
        passes.push_back(C.Pass);
        for (TAVertice3d& v : passes.back())
            v.Point.Z = v.Centre.Z = z;
    }
    TGCodeOperation op;
    op.OpType = okContour;
    op.Values.Title = C.Name;
    op.Values.ToolNumber = 1;
    op.Values.Speed = 12000;
    op.Values.Spindle = 1;
    op.Values.Feed = C.Feed;
    op.Values.PlungeFeed = C.Plunge;
    op.Values.ZRapid = C.ZRapid;
    op.Values.Diameter = 2 * C.Radius;
    for (const auto& p : passes)
        op.Paths.push_back({p, 0, 0});
    double precision = 0.001;
    for (const char* post : {"ISO", "GRBL"}) {
        const std::string base = Out + "/" + C.Name + "-" + post;
        std::remove((base + ".ngc").c_str());
        std::remove((base + ".refused").c_str());
        TMemIniFile ini(std::string(RASTREL_SOURCE_DIR) + "/resources/pst/" + post + ".pst");
        if (!ini.Load()) {
            std::fprintf(stderr, "gcode_eval: the post %s cannot be read\n", post);
            std::exit(1);
        }
        TScriveGCode w;
        w.ReadPost(ini, post, 1);
        w.SetFileName(base + ".ngc");
        precision = std::pow(10.0, -w.AxisFormat.Precision);
        try {
            if (C.Pass.empty())
                throw EGCodeError("no toolpath: the offset made none");
            if (!w.BeginProgram(op))
                throw EGCodeError("the program did not start");
            w.WriteOperation(op, 0);
            w.EndProgram(op);
            std::ofstream f(base + ".ngc", std::ios::binary);
            for (const std::string& line : w.Output)
                f << line << "\n";
        } catch (const std::exception& e) {
            std::ofstream(base + ".refused") << e.what() << "\n";
        }
    }
    std::ofstream f(Out + "/" + C.Name + ".expect");
    f << "values " << Text(C.Feed) << ' ' << Text(C.Plunge) << ' ' << Text(C.ZRapid) << " 0 "
      << Text(precision) << "\n";
    f << "offset " << Text(C.Radius) << ' ' << C.Side << "\n";
    for (double z : C.Depths)
        f << "depth " << Text(z) << "\n";
    for (const TElement& e : C.Drawing) {
        if (e.Arc)
            f << "A " << Text(e.X0) << ' ' << Text(e.Y0) << ' ' << Text(e.X1) << ' ' << Text(e.Y1) << ' '
              << Text(e.CX) << ' ' << Text(e.CY) << ' ' << e.Dir << "\n";
        else
            f << "L " << Text(e.X0) << ' ' << Text(e.Y0) << ' ' << Text(e.X1) << ' ' << Text(e.Y1) << "\n";
    }
    if (C.Closed)
        f << "closed\n";
    for (size_t i = 1; i < C.Pass.size(); ++i) {
        const TAVertice3d &a = C.Pass[i - 1], &b = C.Pass[i];
        f << "T " << (b.Kind ? "A " : "L ") << Text(a.Point.X) << ' ' << Text(a.Point.Y) << ' '
          << Text(b.Point.X) << ' ' << Text(b.Point.Y);
        if (b.Kind)
            f << ' ' << Text(b.Centre.X) << ' ' << Text(b.Centre.Y) << ' ' << (b.Kind == 1 ? 1 : -1);
        f << "\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gcode_eval OUTFOLDER [look|held|all]\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string half = argc > 2 ? argv[2] : "all";
    for (const TKind& kind : Kinds) {
        if (half != "held")
            for (uint64_t s : LookSeeds)
                WriteCase(Make(kind, s), out);
        if (half != "look")
            for (uint64_t s : HeldSeeds)
                WriteCase(Make(kind, s), out);
    }
    return 0;
}

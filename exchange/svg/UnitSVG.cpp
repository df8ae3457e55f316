#include "UnitSVG.h"

#include "QVCmp.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVFormat.h"
#include "QVGeometry.h"
#include "QVLayers.h"
#include "QVPointsSet.h"
#include "QVVariabili.h"
#include "SvgException.h"
#include "SvgParser.h"
#include "SvgPathRenderer.h"
#include "UnitConfig.h"
#include "UnitCurva.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;

// One path's vertices into drawing objects. Lines and curves are recorded as the steps of a
// curve path, whose generator makes their points as they come; a polyline keeps the steps
// instead of the points where they are the smaller.
class TPathWalk {
public:
    TPathWalk(TQV_01Cmp2D& Drawing, int MaxChords, double Tolerance)
        : Drawing(Drawing), MaxChords(MaxChords), Tolerance(Tolerance)
    {
    }

    // The vertices of Attr's path, up to End or its stop vertex. Poll is told the index of the
    // vertex reached every PollEvery vertices of a long path.
    void Walk(const path_storage& Storage, const path_attributes& Attr, unsigned End,
              const std::function<void(unsigned)>& Poll);
    static constexpr unsigned PollEvery = 65536;

private:
    // A point of the file through the path's transform, Y turned upwards.
    TPoint2D Map(double X, double Y) const;
    TPoint2D Map(const TVector2D& V) const { return Map(V.X, V.Y); }
    void Add(std::unique_ptr<TObject2D> Obj);
    // The polyline of Points, which Path makes: as the path where that is smaller.
    void AddPath(const TCurvePath& Path, std::span<const TPoint2D> Points);
    void AddPolyline(std::span<const TPoint2D> Points);
    // A step of the polyline being built, its points made at once; Last follows the pen.
    void Record(TCurveStep Step, std::initializer_list<double> Values);
    // A line or curve: from the last point when no polyline is being built, as a path may draw
    // before it moves, or on after a close.
    void Extend(TCurveStep Step, std::initializer_list<double> Values);
    // Adds the polyline being built when it has two points or more, and starts none.
    void EndPolyline();
    // Starts none, adding nothing.
    void DropPolyline();
    // A polyline of its own made by one step.
    void AddSingle(TCurveStep Step, std::initializer_list<double> Values);
    void Circle(const TVector2D& C, double R);
    void Arc(double Rx, double Ry, double Angle, bool LargeArc, bool Sweep, const TVector2D& End);
    // The chords that follow Sweep radians of an ellipse whose larger radius in the file is R,
    // within the curve tolerance where the map puts it.
    int Chords(double R, double Sweep) const;

    TQV_01Cmp2D& Drawing;
    // An ellipse of any size is flattened into at most this many chords.
    const int MaxChords;
    const double Tolerance;
    agg::trans_affine T;
    // The transform keeps circles circles (turns, mirrors and scales alike in X and Y); Det is
    // the determinant of the whole map, Y turn included.
    bool Similar = true;
    double Det = -1;
    // How much the map stretches a length at most.
    double Stretch = 1;
    uint8_t Layer = 0;
    int32_t Pen = 0;
    bool LayerSet = false;
    // The polyline being built: its steps (none when none is), their generator and its points.
    TCurvePath Poly;
    std::optional<TCurvePathPoints> PolyPoints;
    std::vector<TPoint2D> Points;
    TVector2D Last, Start;
    // A polyline of one step and its points.
    TCurvePath Single;
    std::vector<TPoint2D> SinglePoints;
};

// A point of the drawing as far out as a drawing file may go, as the DXF reader has it. Points
// further out, infinities and NaNs would reach the extents, the view and every later placement:
// the view shows nothing and the placement panel sizes beyond any number typed.
void CheckInRange(const TPoint2D& P)
{
    if (!(std::fabs(P.X) <= MaxFileNumber && std::fabs(P.Y) <= MaxFileNumber))
        throw Esvg_exception("A shape's coordinates lie beyond " + MaxFileNumberText() +
                             ", too far to be drawn.");
}

TPoint2D TPathWalk::Map(double X, double Y) const
{
    const TPoint2D p{X * T.sx + Y * T.shx + T.tx, -(X * T.shy + Y * T.sy + T.ty), 1};
    CheckInRange(p);
    return p;
}

// The same check as Map's, for points a curve path made.
void CheckInRange(std::span<const TPoint2D> Points)
{
    for (const TPoint2D& p : Points)
        CheckInRange(p);
}

void TPathWalk::Add(std::unique_ptr<TObject2D> Obj)
{
    if (!LayerSet) {
        LayerSet = true;
        Drawing.CurrentLayer = Layer;
        Drawing.Layers.GetLayer(Layer).Pen.SetColor(Pen);
    }
    Drawing.AddObject(-1, std::move(Obj));
}

void TPathWalk::AddPath(const TCurvePath& Path, std::span<const TPoint2D> Points)
{
    if (Points.size() < 2)
        return;
    // A point set keeps X and Y; the path is kept whole, with its own struct.
    const size_t pathBytes =
        Path.Steps.size() * sizeof(TCurveStep) + Path.Values.size() * sizeof(double) + sizeof(TCurvePath);
    if (Points.size() <= TPointsSetBase::MaxPoints && pathBytes < Points.size() * 2 * sizeof(double))
        // Copied, so that it is sized exactly.
        Add(std::make_unique<TPolyline2D>(-1, TCurvePath(Path)));
    else
        AddPolyline(Points);
}

void TPathWalk::AddPolyline(std::span<const TPoint2D> Points)
{
    // A polyline holds at most MaxPoints points: a longer one goes in pieces that share their
    // end points.
    constexpr size_t Max = TPointsSetBase::MaxPoints;
    for (size_t from = 0; from + 1 < Points.size(); from += Max - 1)
        Add(std::make_unique<TPolyline2D>(-1, Points.subspan(from, std::min(Points.size() - from, Max))));
}

void TPathWalk::Record(TCurveStep Step, std::initializer_list<double> Values)
{
    if (!PolyPoints)
        PolyPoints.emplace(Poly, Points);
    Poly.Steps.push_back(Step);
    Poly.Values.insert(Poly.Values.end(), Values);
    const size_t made = Points.size();
    PolyPoints->Step(Step, &*(Poly.Values.end() - static_cast<std::ptrdiff_t>(Values.size())));
    CheckInRange(std::span(Points).subspan(made));
    Last = PolyPoints->Pen();
}

void TPathWalk::Extend(TCurveStep Step, std::initializer_list<double> Values)
{
    if (Poly.Steps.empty())
        Record(TCurveStep::Pen, {Last.X, Last.Y});
    Record(Step, Values);
}

void TPathWalk::EndPolyline()
{
    AddPath(Poly, Points);
    DropPolyline();
}

void TPathWalk::DropPolyline()
{
    Poly.Steps.clear();
    Poly.Values.clear();
    Points.clear();
    PolyPoints.reset();
}

void TPathWalk::AddSingle(TCurveStep Step, std::initializer_list<double> Values)
{
    Single.Steps.assign(1, Step);
    Single.Values.assign(Values);
    SinglePoints.clear();
    TCurvePathPoints(Single, SinglePoints).Step(Step, Single.Values.data());
    CheckInRange(SinglePoints);
    AddPath(Single, SinglePoints);
}

void TPathWalk::Circle(const TVector2D& C, double R)
{
    if (Similar)
        Add(std::make_unique<TCerchio2D>(-1, Map(C), Map(C.X + R, C.Y)));
    else
        // Stretched unevenly, a circle is an ellipse: a closed polyline along it.
        AddSingle(TCurveStep::Ring, {C.X, C.Y, R, double(Chords(std::fabs(R), TwoPi))});
}

void TPathWalk::Arc(double Rx, double Ry, double Angle, bool LargeArc, bool Sweep, const TVector2D& End)
{
    const TVector2D from = Last;
    const TPoint2D e = Map(End);
    // Equal ends draw nothing, a radius of 0 a straight line, as SVG has it.
    if (from.X == End.X && from.Y == End.Y) {
        EndPolyline();
    } else if (Rx == 0 || Ry == 0) {
        Extend(TCurveStep::Line, {End.X, End.Y});
        return;
    } else {
        EndPolyline();
        const TSvgArc arc(from.X, from.Y, Rx, Ry, Angle, LargeArc, Sweep, End.X, End.Y);
        if (Similar && IsEqual(std::fabs(Rx), std::fabs(Ry))) {
            const TPoint2D c = Map(arc.Centre);
            const TPoint2D s = Map(from);
            const double a0 = PointsAngle({c.X, c.Y}, {s.X, s.Y});
            const double a1 = PointsAngle({c.X, c.Y}, {e.X, e.Y});
            // A map that mirrors turns the sweep the other way.
            const bool counterClockwise = (arc.Sweep > 0) != (Det < 0);
            Add(std::make_unique<TArco2D>(-1, c, e, counterClockwise ? a0 : a1, counterClockwise ? a1 : a0));
        } else {
            // As many chords as the arc's size needs, so that small arcs take few points.
            AddSingle(TCurveStep::Arc, {from.X, from.Y, Rx, Ry, Angle, double(LargeArc), double(Sweep), End.X,
                                        End.Y, double(Chords(std::max(arc.Rx, arc.Ry), arc.Sweep))});
        }
    }
    // The path goes on from the arc's end.
    Record(TCurveStep::Point, {End.X, End.Y});
}

int TPathWalk::Chords(double R, double Sweep) const
{
    // The chord of a step of the ellipse's parameter lies no farther from it than that of the
    // same step on the circle of its larger radius.
    return ChordsWithin(R * Stretch, Sweep, Tolerance, MaxChords);
}

void TPathWalk::Walk(const path_storage& Storage, const path_attributes& Attr, unsigned End,
                     const std::function<void(unsigned)>& Poll)
{
    T = Attr.transform;
    // The whole map's columns (sx, -shy) and (shx, -sy): perpendicular and of one length.
    const double a = T.sx, b = T.shx, c = -T.shy, d = -T.sy;
    const double n1 = a * a + c * c, n2 = b * b + d * d;
    const double eps = 1e-9 * std::max(n1, n2);
    Similar = std::fabs(a * b + c * d) <= eps && std::fabs(n1 - n2) <= eps;
    Det = a * d - b * c;
    // The larger singular value of the map.
    const double sum = n1 + n2;
    Stretch = std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * Det * Det))) / 2);
    const agg::rgba8& fill = Attr.fill_color;
    Layer = SvgLayerOfColor(fill.r, fill.g, fill.b);
    Pen = SvgPenOfColor(fill.r, fill.g, fill.b);
    LayerSet = false;
    Poly.Sx = Single.Sx = T.sx;
    Poly.Shy = Single.Shy = T.shy;
    Poly.Shx = Single.Shx = T.shx;
    Poly.Sy = Single.Sy = T.sy;
    Poly.Tx = Single.Tx = T.tx;
    Poly.Ty = Single.Ty = T.ty;
    Poly.Tol = Single.Tol = SystemTol();
    DropPolyline();
    Last = Start = {0, 0};

    double x = 0, y = 0;
    // The vertices after I, which the command of vertex I uses.
    const auto following = [&](unsigned I, unsigned Count, unsigned Cmd, TVector2D* V) {
        if (I + Count >= End)
            return false;
        for (unsigned k = 1; k <= Count; ++k)
            if (Storage.vertex(I + k, &V[k - 1].X, &V[k - 1].Y) != Cmd)
                return false;
        return true;
    };
    unsigned nextPoll = Attr.index + PollEvery;
    for (unsigned i = Attr.index; i < End;) {
        if (i >= nextPoll) {
            Poll(i);
            nextPoll = i + PollEvery;
        }
        const unsigned cmd = Storage.vertex(i, &x, &y);
        TVector2D v[3];
        unsigned used = 1;
        switch (cmd) {
        case path_cmd_stop:
            EndPolyline();
            return;
        case path_cmd_move_to:
            EndPolyline();
            Start = {x, y};
            Record(TCurveStep::Point, {x, y});
            break;
        case path_cmd_line_to:
            Extend(TCurveStep::Line, {x, y});
            break;
        case path_cmd_curve3:
            if (following(i, 1, path_cmd_curve3, v)) {
                Extend(TCurveStep::Quad, {x, y, v[0].X, v[0].Y});
                used = 2;
            }
            break;
        case path_cmd_curve4:
            if (following(i, 2, path_cmd_curve4, v)) {
                Extend(TCurveStep::Cubic, {x, y, v[0].X, v[0].Y, v[1].X, v[1].Y});
                used = 3;
            }
            break;
        case path_cmd_circle:
            if (following(i, 1, path_cmd_circle, v)) {
                Circle({x, y}, v[0].X);
                // The pen moves to the centre, also inside a polyline being built.
                if (Poly.Steps.empty())
                    Last = {x, y};
                else
                    Record(TCurveStep::Pen, {x, y});
                used = 2;
            }
            break;
        case path_cmd_arc:
            if (following(i, 3, path_cmd_arc, v)) {
                Arc(x, y, v[0].X, v[1].X != 0, v[1].Y != 0, v[2]);
                used = 4;
            }
            break;
        case path_cmd_close:
            // Back to the start of the sub-path, unless the polyline is there already.
            if (!Poly.Steps.empty())
                Record(TCurveStep::Close, {Start.X, Start.Y});
            EndPolyline();
            Last = Start;
            break;
        default:
            break;
        }
        i += used;
    }
    EndPolyline();
}

} // namespace

uint8_t SvgLayerOfColor(uint8_t R, uint8_t G, uint8_t B)
{
    return static_cast<uint8_t>(35 + 30 * (R / 52) + 5 * (G / 52) + B / 52);
}

int32_t SvgPenOfColor(uint8_t R, uint8_t G, uint8_t B)
{
    const auto step = [](uint8_t V) { return 52 * (V / 52) + 47; };
    return step(R) | step(G) << 8 | step(B) << 16;
}

void ImportSvgPaths(TQV_01Cmp2D& Drawing, path_renderer& Paths, const TSvgProgress& Progress)
{
    const unsigned n = Paths.attributes_count();
    // Large ellipses keep the configured number of chords; smaller ones take what the curve
    // tolerance asks for.
    const int maxChords = std::max(1, AppConfig ? AppConfig->MaxCurveSeg : DefMaxCurveSeg) + 1;
    const TQV_01Cmp::TBulkAdd bulk(Drawing, n);
    TPathWalk walk(Drawing, maxChords, ArcTolerance);
    int shown = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (Progress && i % 50 == 0) {
            shown = static_cast<int>(uint64_t(i + 1) * 100 / n);
            Progress(shown);
        }
        // A path ends at the next one's start: an empty path begins where the next one does.
        const unsigned start = Paths.attributes(i).index;
        const unsigned end = i + 1 < n ? Paths.attributes(i + 1).index : Paths.storage().total_vertices();
        // Inside a long path, the share of the paths walked, never below what was reported;
        // told also when it has not grown, so that the caller can hear a break.
        const auto poll = [&](unsigned At) {
            if (Progress)
                Progress(
                    std::max(shown, static_cast<int>((i + double(At - start) / (end - start)) * 100 / n)));
        };
        if (!Paths.attributes(i).hidden)
            walk.Walk(Paths.storage(), Paths.attributes(i), end, poll);
        Paths.release_vertices_before(end);
    }
}

std::string SvgLeftOutText(const svg_parser& Parser)
{
    std::string text;
    // "Left out: 1 part ..." or "Left out: 2 parts ...".
    const auto note = [&text](unsigned N, const char* One, const char* Many, const char* Rest) {
        if (N > 0)
            text += std::string(text.empty() ? "" : "\n") +
                    "Left out: " + (N == 1 ? std::string("1 ") + One : std::to_string(N) + " " + Many) + Rest;
    };
    note(Parser.masked_count(), "part", "parts",
         " of the drawing shown through a mask, which this program does not read.");
    note(Parser.use_count(), "copy", "copies",
         " of other parts that the file makes with use elements, which this program does not read.");
    return text;
}

std::string ImportSvg(TQV_01Cmp2D& Drawing, const std::string& FileName, const TSvgProgress& Progress)
{
    // The reading is the first half of the way, the conversion the second.
    path_renderer paths;
    std::string leftOut;
    {
        svg_parser parser(paths);
        if (Progress)
            parser.set_progress([&Progress, last = -1](uint64_t Done, uint64_t Total) mutable {
                const int percent = Total ? static_cast<int>(Done * 50 / Total) : 0;
                if (percent != std::exchange(last, percent))
                    Progress(percent);
            });
        parser.parse(FileName);
        leftOut = SvgLeftOutText(parser);
    }
    TSvgProgress converted;
    if (Progress)
        converted = [&Progress](int Percent) { Progress(50 + Percent / 2); };
    ImportSvgPaths(Drawing, paths, converted);
    return leftOut;
}

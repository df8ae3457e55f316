#include "TraceBarSides.h"

#include "TraceRing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// Bars up to this wide (pixels) count as thin: their sides are near enough to share noise
// statistics and far enough apart to be told from one another.
constexpr double WidestBar = 7;
// The bar is measured across at points this far apart along the side (pixels): the bars' noise
// is correlated over a few pixels along them, and the points between move as their neighbours.
constexpr double Spacing = 2.5;
// Stations facing no bar are this far apart (pixels): most of a page of large shapes faces none.
constexpr double NoBarSpacing = 7;

// The largest whole number not above v, as int(std::floor(v)) gives, without the library call
// that the walks below would make a million times a page.
int Floor(double v)
{
    const int whole = int(v);
    return whole - (v < whole ? 1 : 0);
}

// How far from p along the unit direction d, from `from` on, the line first enters a pixel
// whose colour is not `ink`; 0 if it does not before `limit`.
double ColourEnds(const TMonoBitmap& bitmap, TVector2D p, TVector2D d, double from, double limit, bool ink)
{
    const double ox = p.X + d.X * from, oy = p.Y + d.Y * from;
    int x = Floor(ox), y = Floor(oy);
    constexpr double Never = 1e30;
    const int stepX = d.X > 0 ? 1 : -1, stepY = d.Y > 0 ? 1 : -1;
    const double acrossX = d.X != 0 ? std::abs(1 / d.X) : Never,
                 acrossY = d.Y != 0 ? std::abs(1 / d.Y) : Never;
    // The distances along the line to the next column and row of pixels.
    double nextX = d.X > 0 ? (x + 1 - ox) * acrossX : d.X < 0 ? (ox - x) * acrossX : Never;
    double nextY = d.Y > 0 ? (y + 1 - oy) * acrossY : d.Y < 0 ? (oy - y) * acrossY : Never;
    // Within the picture all the way, the pixels are read without a look at its bounds.
    const double ex = p.X + d.X * limit, ey = p.Y + d.Y * limit;
    const bool inside = std::min(ox, ex) >= 0 && std::min(oy, ey) >= 0 && std::max(ox, ex) < bitmap.Width() &&
                        std::max(oy, ey) < bitmap.Height();
    const uint64_t* bits = bitmap.Row(0);
    const size_t words = size_t(bitmap.WordsPerRow());
    double s = from;
    while (s < limit) {
        const bool at =
            inside ? (bits[size_t(y) * words + size_t(x >> 6)] >> (x & 63)) & 1u : bitmap.Ink(x, y);
        if (at != ink)
            return s;
        if (nextX < nextY) {
            s = from + nextX;
            nextX += acrossX;
            x += stepX;
        } else {
            s = from + nextY;
            nextY += acrossY;
            y += stepY;
        }
    }
    return 0;
}

// The end, one way (Way: +1 or -1) along the outline from point i, of the chord whose direction
// is the side's tangent there: the first point half a widest bar away, or a corner before it.
// The corner cutting of thin strokes places the points unevenly, some a fraction of a pixel
// apart, and a tangent over the points beside tilts with the outline's smallest wiggles; a bar
// measured across at a tilt is measured too wide, and the middles of its neighbours, each tilted
// its own way, lean towards the station's side, so the bar's shared sides came out too far apart.
// On the way out (Way +1) it sets `spaced` to where the walk to the next station goes on: the
// points after i before it lie within a station's spacing and hold no corner.
template <int Way>
TVector2D ChordEnd(const std::vector<TVector2D>& polygon, const std::vector<char>& corner, int i,
                   [[maybe_unused]] int* spaced = nullptr)
{
    constexpr double Reach = 0.5 * WidestBar;
    const std::ptrdiff_t n = std::ptrdiff_t(polygon.size());
    const TVector2D* points = polygon.data();
    const char* corners = corner.data();
    const TVector2D p = points[i];
    // The points up to the ring's end that way, then on from its other end: the points are many
    // a station, and a wrap tested at each step costs as much as the step.
    const std::ptrdiff_t steps = n / 2 - 1, beforeWrap = Way > 0 ? n - 1 - i : i;
    auto walk = [&](std::ptrdiff_t from, std::ptrdiff_t count) {
        std::ptrdiff_t j = from;
        for (std::ptrdiff_t k = 0; k < count; ++k, j += Way) {
            const double dx = points[j].X - p.X, dy = points[j].Y - p.Y;
            if (dx * dx + dy * dy >= Reach * Reach || corners[j])
                return j;
        }
        return std::ptrdiff_t(-1);
    };
    const std::ptrdiff_t first = std::min(steps, beforeWrap);
    std::ptrdiff_t start = i + Way;
    if constexpr (Way > 0) {
        // The next station's walk would measure these points again, from the same point.
        for (; start <= i + first && !corners[start]; ++start) {
            const double dx = points[start].X - p.X, dy = points[start].Y - p.Y;
            if (dx * dx + dy * dy >= Spacing * Spacing)
                break;
        }
        *spaced = int(start);
    }
    if (const std::ptrdiff_t j = walk(start, first - Way * (start - (i + Way))); j >= 0)
        return points[j];
    if (steps <= first)
        return points[i + Way * first];
    const std::ptrdiff_t j = walk(Way > 0 ? 0 : n - 1, steps - first);
    return points[j >= 0 ? j : (Way > 0 ? steps - first - 1 : n - (steps - first))];
}

// The other side of a thin bar from a point of its side: where a bar's sides face each other.
struct TAcross {
    double Width = 0; // 0: none
    int Side = 0;     // +1 a bar of ink, -1 a gap of paper
    TVector2D Normal; // towards the other side
};

// The bar a side point at p, its unit tangent t, faces: where the pixels inside the side change
// colour back within a thin bar's width, the ink side looked at first (a stroke beside a gap
// narrower than itself is rare, and one look a point is half the cost).
TAcross FindAcross(TVector2D p, TVector2D t, const TMonoBitmap& bitmap)
{
    for (const int side : {1, -1}) {
        // Ink lies on the right of the walk on screen, y downwards.
        const TVector2D d{-t.Y * side, t.X * side};
        const bool ink = side > 0;
        // The bar's colour just inside the side, and out of it again within the bar's width.
        constexpr double Inside = 0.8;
        if (bitmap.Ink(Floor(p.X + d.X * Inside), Floor(p.Y + d.Y * Inside)) != ink)
            continue;
        const double leave = ColourEnds(bitmap, p, d, Inside, WidestBar, ink);
        if (leave != 0)
            return {leave, side, d};
    }
    return {};
}

// Where the far side of the bar that a side point at p faces runs off a little way along the side
// one way and holds the other, a stroke leaves the bar there, at a join: the bar's width read
// across the way the far side holds. Else 0: a grain bulge of p's own side leaves the far side in
// place both ways.
double WidthBesideJoin(const TMonoBitmap& bitmap, TVector2D p, const TAcross& a)
{
    constexpr double Along = 1.5;  // pixels either way along the side
    constexpr double Beyond = 1.5; // past the width at p: the far side has run off
    constexpr double Holds = 0.5;  // past the width at p: the far side holds
    const bool ink = a.Side > 0;
    // The side's tangent, ink on the right of the walk.
    const TVector2D t{a.Normal.Y * a.Side, -a.Normal.X * a.Side};
    const auto far = [&](double way) {
        return ColourEnds(bitmap, {p.X + t.X * way, p.Y + t.Y * way}, a.Normal, 0.8, a.Width + Beyond, ink);
    };
    // Only a way whose pixel just short of the reach is still the bar's may run off: most stations
    // face a far side that holds both ways, told by a pixel each.
    const auto beyond = [&](double way) {
        const double reach = a.Width + Beyond - 1e-6;
        return bitmap.Ink(Floor(p.X + t.X * way + a.Normal.X * reach),
                          Floor(p.Y + t.Y * way + a.Normal.Y * reach)) == ink;
    };
    if (!beyond(Along) && !beyond(-Along))
        return 0;
    const double on = far(Along), back = far(-Along);
    const auto holds = [&](double width) { return width != 0 && width < a.Width + Holds; };
    return on == 0 && holds(back) ? back : back == 0 && holds(on) ? on : 0;
}

// The least-squares parabola through offsets of a bar's centre from a point, at distances t
// along the side: its value at t = 0, and how far the offsets stray from it.
class TCentreFit {
public:
    void Add(double t, double offset)
    {
        double power = 1;
        for (int m = 0; m < 5; ++m, power *= t) {
            S[m] += power;
            if (m < 3)
                R[m] += power * offset;
        }
        RR += offset * offset;
    }

    // Whether the points are enough to tell a parabola; then its value at the point and the
    // mean square of the offsets about it.
    bool Fit(double& value, double& meanSquare) const
    {
        if (S[0] < 5)
            return false;
        const double c00 = S[2] * S[4] - S[3] * S[3], c01 = S[2] * S[3] - S[1] * S[4];
        const double c02 = S[1] * S[3] - S[2] * S[2], c11 = S[0] * S[4] - S[2] * S[2];
        const double c12 = S[1] * S[2] - S[0] * S[3], c22 = S[0] * S[2] - S[1] * S[1];
        const double det = S[0] * c00 + S[1] * c01 + S[2] * c02;
        if (std::abs(det) <= 1e-9)
            return false;
        const double k0 = (c00 * R[0] + c01 * R[1] + c02 * R[2]) / det;
        const double k1 = (c01 * R[0] + c11 * R[1] + c12 * R[2]) / det;
        const double k2 = (c02 * R[0] + c12 * R[1] + c22 * R[2]) / det;
        value = k0;
        // For least squares, the squared residuals sum to the squares less the coefficients
        // times the right-hand sides.
        meanSquare = std::max(0.0, RR - k0 * R[0] - k1 * R[1] - k2 * R[2]) / S[0];
        return true;
    }

    // The same for the least-squares line through the offsets (enough points for a parabola
    // given).
    void FitLine(double& value, double& meanSquare) const
    {
        const double mt = S[1] / S[0], vt = S[2] / S[0] - mt * mt, mr = R[0] / S[0];
        const double slope = vt > 1e-12 ? (R[1] / S[0] - mt * mr) / vt : 0;
        value = mr - slope * mt;
        meanSquare = std::max(0.0, RR - value * R[0] - slope * R[1]) / S[0];
    }

    double Count() const { return S[0]; }

private:
    double S[5] = {}, R[3] = {}, RR = 0; // sums of t^m, of t^m times the offset, of its square
};

// A point of the outline where the bar is measured across.
struct TStation {
    int Index;         // of the point on the outline
    double FromLast;   // the distance along the side from the station before
    bool CornerBefore; // a corner lies between it and the station before
    TAcross Across;
    TVector2D Middle{0, 0}; // of the bar it faces
    TVector2D Move{0, 0};
};

// Whether a walk along the outline goes on past a corner.
enum class TCorners { Stop, Pass };

// The stations one way of a station along the side (Way: -1 back, +1 on), nearest first, no
// corner between unless asked to pass them, as far as asked for each time. The way is the type's:
// the walks back and on take turns, and a way read at run time is a branch that the turns defeat.
template <int Way, TCorners Corners = TCorners::Stop> class TAlong {
public:
    TAlong(const std::vector<TStation>& stations, int from)
        : Stations(stations.data()), Count(int(stations.size())), At(from)
    {
        // No further than half way round, where the other way meets it; the steps up to the
        // ring's end that way counted apart, so that a step tests no wrap.
        const int most = Count / 2 - 1;
        Plain = std::min(most, Way > 0 ? Count - 1 - from : from);
        Rest = most - Plain;
    }

    // The next station if it lies within reach (pixels along the side), with its distance
    // along the side, negative backwards; else null, and the next call may reach further.
    const TStation* Next(double reach, double& t)
    {
        if (Plain != 0) {
            const TStation* next = Step(At + Way, reach, t);
            Plain -= next != nullptr;
            return next;
        }
        if (Rest == 0)
            return nullptr;
        const TStation* next = Step(At + Way - Way * Count, reach, t);
        if (next != nullptr) {
            Plain = Rest - 1;
            Rest = 0;
        }
        return next;
    }

private:
    const TStation* Step(int j, double reach, double& t)
    {
        // The later station of two holds the distance and the corner between them.
        const TStation& later = Stations[Way > 0 ? j : At];
        if ((later.CornerBefore && Corners == TCorners::Stop) || Walked + later.FromLast > reach)
            return nullptr;
        Walked += later.FromLast;
        At = j;
        t = Way * Walked;
        return &Stations[j];
    }

    const TStation* Stations;
    int Count, At, Plain, Rest; // steps left before the ring's end, and after it
    double Walked = 0;
};

// Visits the stations a walk reaches within reach, with their distances along the side.
template <int Way, TCorners Corners, class TVisit>
void WalkAlong(TAlong<Way, Corners>& along, double reach, TVisit visit)
{
    double t;
    while (const TStation* o = along.Next(reach, t))
        visit(*o, t);
}

// The stations either way of station i within reach along the outline, past its corners.
template <class TVisit>
void VisitAround(const std::vector<TStation>& stations, int i, double reach, TVisit visit)
{
    TAlong<-1, TCorners::Pass> back(stations, i);
    WalkAlong(back, reach, visit);
    TAlong<1, TCorners::Pass> on(stations, i);
    WalkAlong(on, reach, visit);
}

// The bar's centre at station i, as an offset along its normal, from the middles of the
// stations around it that face a bar like its own (alike), itself first: the parabola through
// them over the longest reach along the side that the bar follows. Grain bends the middles
// together over a few pixels, which a short reach takes for the bar's own bend; a longer one
// averages it out where the bar runs straight or bends evenly. A reach is taken while its
// middles stray about its parabola within what the noise of the bar's width explains
// (widthSpread: the sides' noise, of which the middle carries half), and no more than twice as
// far as about the shortest reach's: further, the bar bends more than a parabola follows.
// Where the bar runs straight the reach's line takes the parabola's place. The shortest reach
// is the first that holds five middles and spans at most a side: stations lie 2.5 px apart and
// more, and 8 px either way often holds only four, which left most stations of a noisy page
// their own middle. Where even that reach's middles stray further than the noise explains, the
// bar bends or meets another there, and the station keeps its own.
template <class TAlike>
double BarCentre(const std::vector<TStation>& stations, int i, TVector2D p, TAlike alike, double widthSpread,
                 double perimeter)
{
    // Pixels along the side either way.
    constexpr double Reaches[] = {8, 16, 24, 32};
    constexpr double LeastSpread = 0.15; // px, the middles' own: a few stations' staircase
    constexpr double MostGrowth = 4;     // in mean squares, over the shortest reach's
    constexpr double Staircase = 0.01;   // px squared, what the shortest reach may leave out
    constexpr double NoBend = 16;        // squared: a bend within four standard errors of none
    const double allowed = std::max(LeastSpread, 0.5 * widthSpread);
    const TAcross& a = stations[size_t(i)].Across;
    TCentreFit fit;
    fit.Add(0, 0.5 * a.Width);
    double centre = 0.5 * a.Width, shortest = -1;
    TAlong<-1> back(stations, i);
    TAlong<1> on(stations, i);
    const auto add = [&](const TStation& o, double t) {
        if (alike(o.Across))
            fit.Add(t, (o.Middle.X - p.X) * a.Normal.X + (o.Middle.Y - p.Y) * a.Normal.Y);
    };
    double fitted = 0; // the middles of the last reach that was fitted
    for (size_t r = 0; r < std::size(Reaches); ++r) {
        WalkAlong(back, Reaches[r], add);
        WalkAlong(on, Reaches[r], add);
        // A reach that adds no middle to the one before holds as that one did.
        if (fit.Count() == fitted)
            continue;
        double value, meanSquare;
        if (!fit.Fit(value, meanSquare)) {
            // Too few middles yet: the next reach may hold five, if it spans no more than
            // one side of the bar, half the outline; a short dash's would fold round its ends.
            if (shortest < 0 && r + 1 < std::size(Reaches) && 4 * Reaches[r + 1] <= perimeter)
                continue;
            break;
        }
        if (meanSquare > allowed * allowed)
            break;
        fitted = fit.Count();
        if (shortest < 0)
            shortest = meanSquare;
        else if (meanSquare > MostGrowth * shortest + Staircase)
            break;
        centre = value;
        // A straight bar's middles: where the parabola's bend takes from their squares no more
        // than four standard errors of none, the line's value, which swings with the noise
        // less than half as far.
        double lineValue, lineSquare;
        fit.FitLine(lineValue, lineSquare);
        if (lineSquare - meanSquare <= NoBend * meanSquare / (fit.Count() - 3))
            centre = lineValue;
    }
    return centre;
}

// How far (0 to a third) each station's move takes each neighbour's. A station's side point
// lands at its target, the point plus its move; a share s of the neighbours' moves adds s times
// the targets' jitter from station to station, which it evens out, less s times the side
// points' own, which it puts back. With the two jitters independent, of mean squares T and P,
// the landing strays least at s = T / (3 (T + P)): the jitter each is measured as the bend at
// each station between its neighbours, across the bar, over the stations that moved with both
// neighbours on the same side. Too few such stations to tell, a quarter each: between the
// third for sides that hold still and none for targets that do.
double MoveShare(const std::vector<TStation>& stations, const std::vector<TVector2D>& polygon)
{
    constexpr double Even = 0.25;
    constexpr int Fewest = 8;
    const int count = int(stations.size());
    double targets = 0, sides = 0;
    int measured = 0;
    const auto moved = [](const TStation& s) { return s.Move.X != 0 || s.Move.Y != 0; };
    for (int i = 0; i < count; ++i) {
        const TStation& s = stations[size_t(i)];
        const TStation& before = stations[size_t(RingIndex(i - 1, count))];
        const TStation& after = stations[size_t(RingIndex(i + 1, count))];
        if (!moved(s) || !moved(before) || !moved(after) || s.CornerBefore || after.CornerBefore ||
            before.Across.Side != s.Across.Side || after.Across.Side != s.Across.Side)
            continue;
        // Where the point between its neighbours' chord lies, by the distances along the side.
        const double apart = s.FromLast + after.FromLast;
        if (apart <= 0)
            continue;
        const double f = s.FromLast / apart;
        const TVector2D p = polygon[size_t(s.Index)], a = polygon[size_t(before.Index)],
                        b = polygon[size_t(after.Index)];
        const TVector2D n = s.Across.Normal;
        const auto bend = [&](TVector2D at, TVector2D from, TVector2D to) {
            return (at.X - from.X - f * (to.X - from.X)) * n.X + (at.Y - from.Y - f * (to.Y - from.Y)) * n.Y;
        };
        const double side = bend(p, a, b);
        const double target =
            bend({p.X + s.Move.X, p.Y + s.Move.Y}, {a.X + before.Move.X, a.Y + before.Move.Y},
                 {b.X + after.Move.X, b.Y + after.Move.Y});
        sides += side * side;
        targets += target * target;
        ++measured;
    }
    if (measured < Fewest || targets + sides <= 0)
        return Even;
    return targets / (3 * (targets + sides));
}

} // namespace

void ShareBarSides(std::vector<TVector2D>& polygon, const std::vector<char>& corner,
                   const TMonoBitmap& bitmap, double towards)
{
    const int n = int(polygon.size());
    if (n < 8)
        return;
    // The stations along the side, at none of the corners, each measured across as it is
    // placed: Spacing apart where they face a bar, further where they face none, as the next
    // few pixels along then most likely face none either. Distances are measured straight from
    // the last, as the outline bends little over so short a way.
    std::vector<TStation> stations;
    stations.reserve(size_t(n) / 2);
    bool cornerSince = false;
    TVector2D last = polygon[size_t(n) - 1];
    double apart = 0;
    int spacedUntil = -1; // the walk back to a bar's start is spaced as the bar up to here
    for (int i = 0; i < n; ++i) {
        if (corner[size_t(i)]) {
            cornerSince = true;
            continue;
        }
        const TVector2D p = polygon[size_t(i)];
        const double squared = (p.X - last.X) * (p.X - last.X) + (p.Y - last.Y) * (p.Y - last.Y);
        if (squared < apart * apart) // never for the first station, with apart 0
            continue;
        TStation station{i, std::sqrt(squared), cornerSince, {}, {}};
        int spaced;
        const TVector2D a = ChordEnd<-1>(polygon, corner, i), b = ChordEnd<1>(polygon, corner, i, &spaced);
        const double dx = b.X - a.X, dy = b.Y - a.Y, length = std::sqrt(dx * dx + dy * dy);
        if (length > 0)
            station.Across = FindAcross(p, {dx / length, dy / length}, bitmap);
        const TAcross& across = station.Across;
        station.Middle = {p.X + across.Normal.X * 0.5 * across.Width,
                          p.Y + across.Normal.Y * 0.5 * across.Width};
        // A bar found past a corner after stations facing none began at the corner, at a
        // junction or a square end: the walk goes back to the last station and on at the bar's
        // spacing, to set the bar's first pixels as well as the rest. A round end has no
        // corner and is left as it was: stations on its bend are measured across at a tilt.
        if (station.Across.Width != 0 && station.CornerBefore && !stations.empty() &&
            stations.back().Across.Width == 0 && station.FromLast > Spacing && i > spacedUntil) {
            spacedUntil = i;
            i = stations.back().Index;
            last = polygon[size_t(i)];
            cornerSince = false;
            apart = Spacing;
            continue;
        }
        apart = station.Across.Width != 0 || i < spacedUntil ? Spacing : NoBarSpacing;
        stations.push_back(station);
        last = p;
        cornerSince = false;
        i = spaced - 1; // the points before lie nearer than any spacing and hold no corner
    }
    const int count = int(stations.size());
    if (count < 5)
        return;
    // The first station's distance and corner from the last, round the outline.
    const TVector2D first = polygon[size_t(stations[0].Index)];
    stations[0].FromLast = std::hypot(first.X - last.X, first.Y - last.Y);
    stations[0].CornerBefore = cornerSince || stations[0].CornerBefore;
    double perimeter = 0;
    for (const TStation& s : stations)
        perimeter += s.FromLast;

    // Each station facing a bar set half the bar's width from its centre: the width the median
    // over the outline's neighbours that face a bar of the same kind and about the same width,
    // the centre from the middles around it (BarCentre), no corner between. A bar's width
    // changes slowly, and not where its stroke turns a corner: one pen drew both legs of a
    // tick, and a hatching's gap sees its two bars from one outline. Noise correlated over a
    // few pixels widens or narrows a bar over much of a short side, and the widths past the
    // corners average it out.
    constexpr double WidthReach = 120; // pixels along the outline either way
    constexpr double Alike = 3.5;     // widths further apart belong to an end or a joint
    constexpr int Fewest = 4;         // neighbours with a width, for the median to hold
    // A station moved further than this (pixels) is mostly its own measure's noise: the sides
    // stray a pixel or so.
    constexpr double FarthestMove = 0.7;
    // Room for a station's neighbours at most, filled through a running end: a push tests the
    // room each time, and the walks round the outline visit most of its stations many times.
    std::vector<double> widths(static_cast<size_t>(count));
    bool moved = false;
    // The median changes slowly along the outline: taken afresh every quarter of its reach, it
    // holds for the stations between that face a bar of the same kind and about its width.
    constexpr int Every = int(WidthReach / (4 * Spacing));
    int medianAt = -Every;
    double median = 0, widthSpread = 0;
    for (int i = 0; i < count; ++i) {
        TStation& s = stations[size_t(i)];
        const TAcross& a = s.Across;
        if (a.Width == 0)
            continue;
        // Held by value, as the walks' writes could reach them for all the compiler knows. Only
        // a station facing a bar has a side, so the same side is a width too.
        const int side = a.Side;
        const double width = a.Width;
        const auto alike = [side, width](const TAcross& b) {
            return b.Side == side && std::abs(b.Width - width) <= Alike;
        };
        if (i - medianAt >= Every || !alike(stations[size_t(std::max(medianAt, 0))].Across) ||
            std::abs(median - a.Width) > Alike) {
            double* const start = widths.data();
            double* end = start;
            *end++ = a.Width;
            VisitAround(stations, i, WidthReach, [&](const TStation& o, double) {
                if (alike(o.Across))
                    *end++ = o.Across.Width;
            });
            const std::ptrdiff_t held = end - start;
            if (held <= Fewest)
                continue;
            double* const middle = start + held / 2;
            std::nth_element(start, middle, end);
            median = *middle;
            medianAt = i;
            // The widths' spread, as the mean deviation, which is 0.8 of the root mean square
            // for normal noise: cheaper, and less swayed by the odd width of a joint.
            double deviation = 0;
            for (const double* w = start; w != end; ++w)
                deviation += std::abs(*w - median);
            widthSpread = 1.25 * deviation / double(held);
        }
        const TVector2D p = polygon[size_t(s.Index)];
        double move = std::clamp(BarCentre(stations, i, p, alike, widthSpread, perimeter) - 0.5 * median,
                                 -FarthestMove, FarthestMove);
        // At a join the width read across takes in the edge of the stroke that leaves, and the
        // middles around lean into it: the side narrows the bar no further than the width the
        // way the far side holds asks, or it cuts into the join.
        if (move > 0)
            if (const double beside = WidthBesideJoin(bitmap, p, a); beside != 0)
                move = std::clamp(0.5 * (beside - median), 0.0, move);
        s.Move = {a.Normal.X * move, a.Normal.Y * move};
        moved = moved || move != 0;
    }
    if (!moved)
        return;
    // Each station's move is its own bar's measure, with its own noise; taken with a share of
    // each neighbour's (none across a corner), the side bends less from station to station.
    // But the move also undoes the side's own jitter, which the neighbours' moves put back in
    // part: the share follows from how the two jitter on this outline (MoveShare).
    std::vector<TVector2D> own(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        own[size_t(i)] = stations[size_t(i)].Move;
    const double share = MoveShare(stations, polygon);
    for (int i = 0; i < count; ++i) {
        TStation& s = stations[size_t(i)];
        if (s.Move.X == 0 && s.Move.Y == 0)
            continue;
        const TStation& next = stations[size_t(RingIndex(i + 1, count))];
        const TVector2D a = s.CornerBefore ? s.Move : own[size_t(RingIndex(i - 1, count))];
        const TVector2D b = next.CornerBefore ? s.Move : own[size_t(RingIndex(i + 1, count))];
        const double kept = 1 - 2 * share;
        s.Move = {share * a.X + kept * s.Move.X + share * b.X, share * a.Y + kept * s.Move.Y + share * b.Y};
    }
    if (towards != 1)
        for (TStation& s : stations)
            s.Move = {towards * s.Move.X, towards * s.Move.Y};
    // The points between move in proportion from one station's move to the next one's, the
    // points lying about evenly apart; a corner holds still, so the points either side of it
    // move towards nothing.
    for (int k = 0; k < count; ++k) {
        const TStation& from = stations[size_t(k)];
        const TStation& to = stations[size_t(RingIndex(k + 1, count))];
        if (from.Move.X == 0 && from.Move.Y == 0 && to.Move.X == 0 && to.Move.Y == 0)
            continue;
        const int span = RingIndex(to.Index - from.Index, n) == 0 ? n : RingIndex(to.Index - from.Index, n);
        // The points on the way, each with its steps from `from`: up to the ring's end, then on
        // from its other end, as most of the outline's points lie between stations and a wrap
        // tested at each costs as much as its move.
        const int beforeWrap = std::min(span, n - from.Index);
        const auto along = [&](auto visit) {
            for (int step = 1; step < beforeWrap; ++step)
                visit(step, from.Index + step);
            for (int step = std::max(beforeWrap, 1); step < span; ++step)
                visit(step, from.Index + step - n);
        };
        const auto shift = [&](int i, TVector2D by) {
            polygon[size_t(i)].X += by.X;
            polygon[size_t(i)].Y += by.Y;
        };
        if (!to.CornerBefore) {
            // No corner between: each point takes of both moves by its order.
            along([&](int step, int i) {
                const double f = double(step) / span;
                const TVector2D by{from.Move.X * (1 - f), from.Move.Y * (1 - f)};
                shift(i, {by.X + to.Move.X * f, by.Y + to.Move.Y * f});
            });
            continue;
        }
        // The first and the last corner on the way, as steps from `from`.
        int firstCorner = span, lastCorner = 0;
        along([&](int step, int i) {
            if (corner[size_t(i)]) {
                firstCorner = std::min(firstCorner, step);
                lastCorner = step;
            }
        });
        along([&](int step, int i) {
            if (corner[size_t(i)])
                return;
            if (step < firstCorner) {
                const double f = double(step) / firstCorner;
                shift(i, {from.Move.X * (1 - f), from.Move.Y * (1 - f)});
            } else {
                const double f = double(step - lastCorner) / (span - lastCorner);
                shift(i, {to.Move.X * f, to.Move.Y * f});
            }
        });
    }
    for (const TStation& s : stations) {
        polygon[size_t(s.Index)].X += s.Move.X;
        polygon[size_t(s.Index)].Y += s.Move.Y;
    }
}

void TThinShare::Add(const TCrackPath& path, const TMonoBitmap& bitmap)
{
    constexpr size_t Every = 8;
    const size_t n = path.size();
    for (size_t i = 0; i < n; i += Every) {
        const TPixelPoint a = path[i], b = path[(i + 1) % n];
        const int dx = b.X - a.X, dy = b.Y - a.Y;
        // The pixels either side of the crack from a to b: ink on the right of the walk on
        // screen, y downwards, in the direction (-dy, dx).
        const int inkX = std::min(a.X, b.X) - (dy > 0 ? 1 : 0), inkY = std::min(a.Y, b.Y) - (dx < 0 ? 1 : 0);
        const int paperX = inkX + dy, paperY = inkY - dx;
        auto changesBack = [&](int x, int y, int stepX, int stepY) {
            const bool ink = bitmap.Ink(x, y);
            for (int k = 1; k < int(WidestBar); ++k)
                if (bitmap.Ink(x + k * stepX, y + k * stepY) != ink)
                    return true;
            return false;
        };
        ++Looked;
        Thin += changesBack(inkX, inkY, -dy, dx) || changesBack(paperX, paperY, dy, -dx);
    }
}

double TThinShare::Share() const
{
    return Looked == 0 ? 0 : double(Thin) / double(Looked);
}

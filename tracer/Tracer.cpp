// The tracing pipeline. Outline mode: decompose into crack boundaries, straight polygon (or,
// where the picture's edges wander as a scan's do, a polygon that averages the wandering out,
// kept on the pixels' sides where the scan's noise is light and from pixel to pixel, its thin
// bars' two sides sharing a centre line and a width where the noise is grained), corners,
// smoothing and fitting, output. Centre-line mode: thinning to a skeleton, then the
// same corners, smoothing and fitting on its branches; a dot becomes a point.
#include "Tracer.h"

#include "TraceBarSides.h"
#include "TraceCentreLine.h"
#include "TraceCorners.h"
#include "TraceDecompose.h"
#include "TraceDots.h"
#include "TraceFit.h"
#include "TraceOutput.h"
#include "TracePixelSides.h"
#include "TracePolygon.h"
#include "TraceRoughness.h"
#include "TraceWander.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

TTraceParams TraceDefaults()
{
    return TTraceParams{};
}

size_t TTraceResult::VertexCount() const
{
    size_t n = 0;
    for (const TTracedPolyline& p : Polylines)
        n += p.Points.size();
    return n;
}

namespace {

// Corners, smoothing passes (SmoothPolygon's level and corner cutting), then the fit within the
// error threshold.
std::vector<TVector2D> FitChain(std::vector<TVector2D> points, bool closed, const TTraceParams& params,
                                int smoothing, TCutPasses cutting = TCutPasses::Three)
{
    std::vector<char> corner = FindCorners(points, closed, params.CornerThreshold);
    SmoothPolygon(points, corner, closed, smoothing, cutting);
    return FitWithin(points, corner, closed, params.ErrorThreshold);
}

// Twice the signed area a closed boundary encloses: above 0 where it runs as outer boundaries
// do, clockwise on screen. Summed in whole numbers, as exact as the corners: a page's sums stay
// far below where a double would round them, so the answer is the same.
double TwiceSignedArea(const TCrackPath& path)
{
    auto term = [](TPixelPoint a, TPixelPoint b) { return int64_t(a.X) * b.Y - int64_t(b.X) * a.Y; };
    const size_t n = path.size();
    if (n == 0)
        return 0;
    // The last corner back to the first, then each to the next: no wrap to test per edge.
    int64_t area = term(path[n - 1], path[0]);
    for (size_t i = 0; i + 1 < n; ++i)
        area += term(path[i], path[i + 1]);
    return double(area);
}

// Twice the area a boundary encloses over its length: about the width of a stroke, the radius
// of a disc.
double Thickness(const TCrackPath& path)
{
    return std::abs(TwiceSignedArea(path)) / double(std::max<size_t>(1, path.size()));
}

// Whether the spread of the shortest windows is the shapes' own bends rather than the noise's: it
// grows to the wide windows further than noise makes it grow (3.5 times at most, under strong,
// grained or wandering noise alike). Small lettering's bends spread the shortest windows as far
// as strong noise does, even on a clean page, and grow that spread five times and more.
bool SpreadOfShapes(const TWanderScales& wander)
{
    constexpr double ShapesGrowth = 4;
    return wander.Growth >= ShapesGrowth;
}

// Whether a scan's noise is light and from pixel to pixel, so that its pixels are right but for
// stray ones: one-pixel spikes and notches outnumber the gentle wiggles several times over (noise
// correlated along the edge, or edges that wander, give more wiggles than spikes), or jogs or
// uneven staircases (long runs bunched where a straight edge spreads them evenly) mark the scan on
// edges that hardly wiggle (a page of thin strokes and small marks shows too few spikes to
// count), or stray spikes beyond a drawing's share of its tips'
// (a page of strokes with many round ends, whose tips take noise too); and the noise is not
// strong: the spread of the shortest windows stays near a clean edge's (about 0.1 px), or it is
// the shapes' own.
bool LightPixelNoise(const TEdgeRoughness& roughness, const TWanderScales& wander)
{
    constexpr double SpikesPerWiggle = 3, LightNoise = 0.15;
    const bool spikes = roughness.StrayBumpsPerHundred() > SpikesPerWiggle * roughness.WigglesPerHundred();
    return (spikes || roughness.JogsOnSteadyEdges() || roughness.BumpsOnSteadyEdges()) &&
           (wander.Noise <= LightNoise || SpreadOfShapes(wander));
}

// The picture without its ink pixels that touch other ink at one corner only, or not at all:
// under strong noise from pixel to pixel these are the noise's, and an outline walked through
// the corner takes them in as bumps on the shape (the paper's such pixels are holes of one
// pixel, which a despeckling fills). A pixel touching ink at two corners or more may be part of
// a thin stroke and stays.
TMonoBitmap WithoutCornerPixels(const TMonoBitmap& bitmap)
{
    TMonoBitmap out = bitmap;
    const int h = bitmap.Height(), words = bitmap.WordsPerRow();
    const std::vector<uint64_t> none(size_t(words), 0);
    for (int y = 0; y < h; ++y) {
        const uint64_t* row = bitmap.Row(y);
        const uint64_t* up = y > 0 ? bitmap.Row(y - 1) : none.data();
        const uint64_t* down = y + 1 < h ? bitmap.Row(y + 1) : none.data();
        // Each row's pixels x - 1 and x + 1 at bit x.
        auto fromLeft = [&](const uint64_t* r, int k) { return r[k] << 1 | (k > 0 ? r[k - 1] >> 63 : 0); };
        auto fromRight = [&](const uint64_t* r, int k) {
            return r[k] >> 1 | (k + 1 < words ? r[k + 1] << 63 : 0);
        };
        uint64_t* target = out.Row(y);
        for (int k = 0; k < words; ++k) {
            const uint64_t beside = fromLeft(row, k) | fromRight(row, k) | up[k] | down[k];
            const uint64_t a = fromLeft(up, k), b = fromRight(up, k), c = fromLeft(down, k),
                           d = fromRight(down, k);
            const uint64_t twoCorners = (a & (b | c | d)) | (b & (c | d)) | (c & d);
            target[k] = row[k] & (beside | twoCorners);
        }
    }
    return out;
}

// Whether a scan's noise is grained, correlated along the edge over a few pixels: the spread
// about the fits grows clearly from the shortest windows to wide ones.
bool GrainedNoise(const TWanderScales& wander)
{
    constexpr double Correlated = 2.6;
    return wander.Growth >= Correlated;
}

// Outlines, in two passes over the boundaries. How rough the edges are, and how far they
// wander, is judged first from a sample, the boundaries that start in every few bands of rows,
// spread over the picture; a clean picture keeps the sample's straight polygons, a rough one
// gets its boundaries smoothed along their length (corners kept), and only its specks and thin
// strokes polygons that average the wandering out.
void TraceOutlines(const TMonoBitmap& picture, const TTraceParams& params, TTraceResult& result,
                   const TTraceProgress& progress)
{
    const int h = picture.Height();
    auto part = [&](double from, double to) -> TTraceProgress {
        if (!progress)
            return {};
        return [&progress, from, to](double f) { progress(from + (to - from) * f); };
    };
    constexpr int BandRows = 16, Bands = 48;
    const int stride = std::max(1, h / (BandRows * Bands));
    std::vector<std::vector<TVector2D>> sample;
    TEdgeRoughness roughness;
    TThinShare thinShare;
    auto sampled = [&](int y) { return y / BandRows % stride == 0; };
    TWanderScales wander;
    {
        // The estimate's measures end with the sample: freed before the outlines are traced,
        // their pages take the outlines' points instead of fresh pages, each a fault.
        TWanderEstimate wanderEstimate(params.CornerThreshold);
        TPolygonBuffers buffers; // the polygons' working space, for every boundary of the sample
        DecomposeOutlines(
            picture,
            [&](const TCrackPath& path) {
                // A boundary that reaches up into rows passed over is found from a row below its
                // top, where the full walk would not start it: it is no part of the sample.
                if (std::any_of(path.begin(), path.end(),
                                [&](const TPixelPoint& p) { return p.Y < path[0].Y; }))
                    return;
                sample.push_back(StraightPolygon(path, buffers));
                roughness.Add(path, sample.back());
                wanderEstimate.Add(path);
                thinShare.Add(path, picture);
            },
            part(0, 0.25), sampled);
        wander = wanderEstimate.Scales();
    }
    // Strong noise marks a scan by itself: a small picture of thin bars or dots under it shows
    // too few wiggles and spikes to count.
    const double tolerance = roughness.Tolerance(wander.MarksAScan());
    // Under light noise from pixel to pixel the smoothed outlines keep the pixels' sides. So they
    // do where the spread is the shapes' own on edges that hardly wiggle (small lettering, clean or
    // under blur or JPEG alone, taken for a scan by the spread of its bends): smoothing sized by
    // that spread cuts across the letters' bends and round ends. Edges that wander wiggle.
    const bool keepPixels = tolerance > 0 && (LightPixelNoise(roughness, wander) ||
                                              (SpreadOfShapes(wander) && roughness.SteadyEdges()));
    // Under strong noise from pixel to pixel, the windows sized by the noise at each place
    // average a stroke's sides better than straight pieces do, down to the thinnest strokes,
    // whose round caps the noise leaves no longer round. Light and strong noise meet at one
    // spread: a page there keeps its pixels' sides, and only that.
    const bool strongNoise = tolerance > 0 && !keepPixels && wander.StrongPixelNoise();
    // Light noise from pixel to pixel leaves the edges where the pixels put them: the smoothing
    // follows them as closely as it can.
    if (keepPixels)
        wander = wander.WithoutWandering();
    const TMonoBitmap cleared = strongNoise ? WithoutCornerPixels(picture) : TMonoBitmap();
    const TMonoBitmap& bitmap = strongNoise ? cleared : picture;
    // Under grained noise the thin bars' two sides share a centre line and a width, where the
    // page has many. Under strong noise from pixel to pixel, grained or not, they share half
    // way: the side's own smoothed place and the shared one each stray with noise of their own
    // (the side's pixels; the far side's and the width's), and their mean strays less than
    // either. How far the noise is grained tells the two apart only in part: a page a little
    // either side of any growth gains alike from the half way.
    constexpr double ManyThinBars = 0.3; // of the sampled edges; pages of large shapes, 0.1 at most
    const bool shareBars = tolerance > 0 && !keepPixels && (strongNoise || GrainedNoise(wander)) &&
                           thinShare.Share() >= ManyThinBars;
    constexpr double HalfWay = 0.5; // 0.4 to 0.6 alike
    const double barShare = strongNoise ? HalfWay : 1;
    const double dotWander = keepPixels ? SteadyDotEdge : WanderingDotEdge;
    // Only a clean picture takes the sample's polygons again: a scan's memory goes to its
    // smoothing.
    if (tolerance > 0)
        std::vector<std::vector<TVector2D>>().swap(sample);
    size_t next = 0; // the next of the sample, whose boundaries come again in the same order
    TPolygonBuffers buffers;
    DecomposeOutlines(
        bitmap,
        [&](const TCrackPath& path) {
            std::vector<TVector2D> polygon;
            // A scan's round dot (or round hole) is its circle: the smoothing below would find
            // corners on so short a boundary, where its wandering turns it sharply.
            if (TDot dot; tolerance > 0 && FindRoundBoundary(path, dotWander, dot)) {
                next += sampled(path[0].Y);
                std::vector<TVector2D> circle = CirclePoints(dot);
                std::vector<char> noCorners(circle.size(), 0);
                if (keepPixels) {
                    // The circle runs as outer boundaries do: round a hole it is walked the
                    // other way, ink on its right, and then turned back.
                    const bool hole = TwiceSignedArea(path) < 0;
                    if (hole)
                        std::reverse(circle.begin(), circle.end());
                    KeepPixelSides(circle, noCorners, true, bitmap);
                    if (hole)
                        std::reverse(circle.begin(), circle.end());
                }
                EmitPolyline(result, FitWithin(circle, noCorners, true, params.ErrorThreshold), true, h);
                return;
            }
            // Thin strokes, as of small print, keep the averaging polygon: their sides turn
            // round caps a few pixels across, which no parabola through their neighbours follows.
            // Under strong noise the boundaries keep it that are more jagged than the noise.
            if (tolerance > 0 && path.size() >= MinWanderCorners &&
                (strongNoise ? wander.WindowsSmooth(BoundarySpread(path)) : Thickness(path) >= 5)) {
                // Already smooth: only the fit within the error threshold is left.
                std::vector<char> corner;
                // A page of small marks under grained noise (where the bars share their sides)
                // keeps its small shapes' obtuse vertices from the long windows. Every scan whose
                // pixels are not kept straightens the sides between them.
                polygon =
                    WanderFreePolygon(path, wander, params.CornerThreshold, shareBars, !keepPixels, corner);
                if (keepPixels)
                    KeepPixelSides(polygon, corner, true, bitmap);
                next += sampled(path[0].Y);
                if (shareBars)
                    ShareBarSides(polygon, corner, bitmap, barShare);
                EmitPolyline(result, FitWithin(polygon, corner, true, params.ErrorThreshold), true, h);
                return;
            }
            const bool inSample = sampled(path[0].Y);
            if (tolerance > 0)
                polygon = WanderingPolygon(path, wander.ThinTolerance(), buffers);
            else if (inSample)
                polygon = std::move(sample[next]);
            else
                polygon = StraightPolygon(path, buffers);
            next += inSample;
            if (shareBars) {
                std::vector<char> corner = FindCorners(polygon, true, params.CornerThreshold);
                SmoothPolygon(polygon, corner, true, params.FilterIterations);
                ShareBarSides(polygon, corner, bitmap, barShare);
                EmitPolyline(result, FitWithin(polygon, corner, true, params.ErrorThreshold), true, h);
                return;
            }
            // Where a scan's noise is more than light, its thin strokes' averaged sides still wander
            // by more than a third corner-cutting pass would move their curve: it would only
            // double the points to fit (and follow the wandering closer). Under light noise it
            // follows the shape closer.
            const TCutPasses cutting = tolerance > 0 && !keepPixels ? TCutPasses::Two : TCutPasses::Three;
            EmitPolyline(result, FitChain(std::move(polygon), true, params, params.FilterIterations, cutting),
                         true, h);
        },
        part(0.25, 1));
}

} // namespace

TTraceResult Trace(const TMonoBitmap& bitmap, const TTraceParams& params, const TTraceProgress& progress)
{
    TTraceResult result;
    const int h = bitmap.Height();
    auto emitOutline = [&](const TCrackPath& path) {
        EmitPolyline(result, FitChain(StraightPolygon(path), true, params, params.FilterIterations), true, h);
    };
    if (params.CentreLine) {
        TMonoBitmap blobsDone;
        TraceCentreLines(
            bitmap,
            [&](const std::vector<TVector2D>& chain, bool closed) {
                // A chain is already fitted to the middle of its stroke, the staircase gone:
                // the first smoothing pass would only round every bend of the line.
                EmitPolyline(result, FitChain(chain, closed, params, params.FilterIterations - 1), closed, h);
            },
            [&](int x, int y) {
                if (blobsDone.Width() == 0)
                    blobsDone = TMonoBitmap(bitmap.Width(), h);
                DecomposeShapeAt(bitmap, x, y, blobsDone, emitOutline);
            },
            [&](TVector2D centre) { EmitPoint(result, centre, h); }, progress);
    } else {
        TraceOutlines(bitmap, params, result, progress);
    }
    if (progress)
        progress(1.0);
    return result;
}

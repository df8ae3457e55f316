// Tracer benchmarks. Run plainly, it times tracing of generated A4 line-art pages at 300 and
// 600 dpi in process (outline and centre lines). With a first argument it is the helper of
// trace_compare.sh:
//   bench_tracer --page DPI OUT.bmp          writes the line-art page as a 1-bit BMP
//   bench_tracer --scan DPI CLEAN.bmp SCAN.bmp
//                                            writes the page and the same page degraded as a
//                                            scan and despeckled; prints the scan's own error
//   bench_tracer --run CMD ARGS...           runs a command, prints "wall_s peak_kb"
//   bench_tracer --score IN.bmp OUT E [CLEAN.bmp]
//                                            pixel error (against IN, and against CLEAN when
//                                            given) and vertex count of a DXF (doru) or SVG
//                                            (potrace, curves flattened to within E)
//   bench_tracer --cline WORK [LABEL=]DORU...
//                                            centre lines of generated stroke pictures by each
//                                            doru and by the plain thinning skeleton, scored
//                                            against the true centre lines
//   bench_tracer --scan-table WORK [LABEL=]DORU...
//                                            pages of curved logos and of straight shapes over
//                                            the range of scan degradations, and pages of small
//                                            marks under page-wide noise and sharp specks, tuning
//                                            (with a page of mostly thin marks under strong noise)
//                                            and held-out sets: error against the clean page of the
//                                            bitmap, potrace and each doru, the ratios to potrace,
//                                            and for the marks the error by size and by kind;
//                                            then each row's error split at the places where
//                                            the bitmap's topology differs from the clean page;
//                                            KEEP_PAGES=DIR keeps each row's scan and clean page
//                                            there as SET-PAGE-DEGRADATION[-clean].bmp
//   bench_tracer --feature-split WORK [LABEL=]DORU...
//                                            pages of marks (ROWS: tuning, held-out or thin, and
//                                            DEGRADATION pick the rows): each
//                                            tracer's error outside the topology places by the kind
//                                            of feature of the clean page it lies by
//   bench_tracer --cline-sets WORK [LABEL=]DORU...
//                                            centre lines of stroke icons and Hershey words,
//                                            tuning and held-out sets, beside the skeleton
//   bench_tracer --cline-show NAME WIDTH CAP DORU OUT.ppm
//                                            one of those pictures with its lines drawn in (NAME
//                                            icon: the icon of kind number CAP and seed WIDTH;
//                                            text:FONT:WORD: a word at stroke width WIDTH;
//                                            line:SIDE:X,Y;X,Y...: one stroke of width WIDTH
//                                            through the points, in a square picture)
#include "BmpReader.h"
#include "CentreLineSets.h"
#include "LineArtPage.h"
#include "ScanPages.h"
#include "ScanSimulation.h"
#include "StrokePictures.h"
#include "TopologyFloor.h"
#include "TraceFit.h"
#include "TraceThinning.h"
#include "TracerTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {


void WriteBmp1(const TMonoBitmap& b, const char* path)
{
    const int w = b.Width(), h = b.Height();
    const uint32_t stride = (uint32_t(w) + 31) / 32 * 4, offset = 14 + 40 + 8;
    std::vector<uint8_t> out;
    auto put16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    out.push_back('B');
    out.push_back('M');
    put32(offset + stride * h);
    put32(0);
    put32(offset);
    put32(40);
    put32(w);
    put32(h);
    put16(1);
    put16(1);
    put32(0);
    put32(stride * h);
    put32(11811);
    put32(11811);
    put32(2);
    put32(0);
    put32(0);          // index 0: black
    put32(0xFFFFFF);   // index 1: white
    for (int r = h - 1; r >= 0; --r) {
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < w; ++x)
            if (!b.Ink(x, r))
                line[x / 8] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), line.begin(), line.end());
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

// ---- potrace's SVG: cubic curves flattened to within E --------------------------------------

struct TSvgSegment {
    TVector2D P[4];
    bool Curve;
};

TVector2D Bezier(const TSvgSegment& s, double t)
{
    const double u = 1 - t;
    return {u * u * u * s.P[0].X + 3 * u * u * t * s.P[1].X + 3 * u * t * t * s.P[2].X + t * t * t * s.P[3].X,
            u * u * u * s.P[0].Y + 3 * u * u * t * s.P[1].Y + 3 * u * t * t * s.P[2].Y + t * t * t * s.P[3].Y};
}

TTraceResult ReadPotraceSvg(const std::string& text, int imageHeight, double e)
{
    TTraceResult result;
    double tx = 0, ty = 0, sx = 1, sy = 1;
    if (const size_t t = text.find("translate("); t != std::string::npos)
        std::sscanf(text.c_str() + t, "translate(%lf,%lf) scale(%lf,%lf)", &tx, &ty, &sx, &sy);
    auto map = [&](double x, double y) { return TVector2D{tx + sx * x, ty + sy * y}; };  // image coordinates
    size_t pos = 0;
    std::vector<TSvgSegment> segs;
    auto flush = [&]() {
        if (segs.empty())
            return;
        std::vector<TVector2D> pts;
        std::vector<char> corner;
        for (size_t i = 0; i < segs.size(); ++i) {
            const TSvgSegment& s = segs[i];
            const TSvgSegment& prev = segs[(i + segs.size() - 1) % segs.size()];
            // A joint is a corner where the tangent turns.
            const TVector2D inDir{prev.P[3].X - (prev.Curve ? prev.P[2].X : prev.P[0].X), prev.P[3].Y - (prev.Curve ? prev.P[2].Y : prev.P[0].Y)};
            const TVector2D outDir{(s.Curve ? s.P[1].X : s.P[3].X) - s.P[0].X, (s.Curve ? s.P[1].Y : s.P[3].Y) - s.P[0].Y};
            const double cr = inDir.X * outDir.Y - inDir.Y * outDir.X, dt = inDir.X * outDir.X + inDir.Y * outDir.Y;
            pts.push_back(s.P[0]);
            corner.push_back(std::abs(std::atan2(cr, dt)) > 0.02);
            if (s.Curve)
                for (int k = 1; k < 64; ++k) {
                    pts.push_back(Bezier(s, k / 64.0));
                    corner.push_back(0);
                }
        }
        std::vector<TVector2D> fitted = FitWithin(pts, corner, true, e);
        TTracedPolyline& pl = result.Polylines.emplace_back();
        pl.Closed = true;
        for (const TVector2D& v : fitted)
            pl.Points.push_back({v.X, imageHeight - v.Y});
        segs.clear();
    };
    while ((pos = text.find(" d=\"", pos)) != std::string::npos) {
        pos += 4;
        const size_t end = text.find('"', pos);
        const std::string d = text.substr(pos, end - pos);
        pos = end;
        const char* c = d.c_str();
        char cmd = 0;
        double cx = 0, cy = 0, startX = 0, startY = 0;  // in path units
        auto num = [&]() {
            while (*c == ' ' || *c == ',' || *c == '\n')
                ++c;
            char* next;
            const double v = std::strtod(c, &next);
            c = next;
            return v;
        };
        for (;;) {
            while (*c == ' ' || *c == ',' || *c == '\n')
                ++c;
            if (!*c)
                break;
            if (std::isalpha(static_cast<unsigned char>(*c)))
                cmd = *c++;
            const bool rel = std::islower(static_cast<unsigned char>(cmd));
            const double bx = rel ? cx : 0, by = rel ? cy : 0;
            switch (std::tolower(static_cast<unsigned char>(cmd))) {
            case 'm': {
                flush();
                const double x = num() + bx, y = num() + by;
                cx = startX = x;
                cy = startY = y;
                cmd = rel ? 'l' : 'L';
                break;
            }
            case 'l': {
                const double x = num() + bx, y = num() + by;
                segs.push_back({{map(cx, cy), {}, {}, map(x, y)}, false});
                cx = x;
                cy = y;
                break;
            }
            case 'c': {
                const double x1 = num() + bx, y1 = num() + by, x2 = num() + bx, y2 = num() + by, x = num() + bx, y = num() + by;
                segs.push_back({{map(cx, cy), map(x1, y1), map(x2, y2), map(x, y)}, true});
                cx = x;
                cy = y;
                break;
            }
            case 'z':
                if (cx != startX || cy != startY)
                    segs.push_back({{map(cx, cy), {}, {}, map(startX, startY)}, false});
                flush();
                cx = startX;
                cy = startY;
                break;
            default:
                return result;
            }
        }
        flush();
    }
    return result;
}

TTraceResult ReadDoruDxf(const std::string& text)
{
    TTraceResult r;
    for (const TDxfPolyline& p : ParseDxf(text)) {
        TTracedPolyline& pl = r.Polylines.emplace_back();
        pl.Points = p.Points;
        pl.Closed = p.Flags & 1;
    }
    return r;
}

TMonoBitmap LoadBmp(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return ReadBmp(in);
}

TTraceResult LoadTrace(const char* outPath, int imageHeight, double e)
{
    std::ifstream in(outPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const bool svg = std::string(outPath).ends_with(".svg");
    return svg ? ReadPotraceSvg(text, imageHeight, e) : ReadDoruDxf(text);
}

// Prints the error against the traced picture, against the clean one (or -1), vertices and
// polylines.
int Score(const char* bmpPath, const char* outPath, double e, const char* cleanPath)
{
    const TMonoBitmap img = LoadBmp(bmpPath);
    const TTraceResult r = LoadTrace(outPath, img.Height(), e);
    double clean = -1;
    if (cleanPath) {
        const TMonoBitmap c = LoadBmp(cleanPath);
        clean = double(DifferingPixels(c, Rasterise(r, c.Width(), c.Height()))) / double(std::max<size_t>(1, c.InkCount()));
    }
    std::printf("%.5f %.5f %zu %zu\n", OutlineError(img, r), clean, r.VertexCount(), r.Polylines.size());
    return 0;
}

// The degradation of the scan benchmark: a 300 dpi office scan of a printed page.
TScanDegradation PageScan()
{
    TScanDegradation d;
    d.Name = "office scan";
    d.BlurSigma = 1.0;
    d.NoiseAmplitude = 0.3;
    d.NoiseGrain = 2.0;
    d.SpecksPerKilopixel = 0.3;
    d.JpegQuality = 75;
    d.Seed = 20261211;
    return d;
}

// Pieces up to this many pixels are specks, removed the same way before either tracer runs.
constexpr int SpeckPixels = 4;

int RunMeasured(char** argv)
{
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.3f %ld\n", wall, use.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// ---- centre lines of stroked pictures against their true centre lines -----------------------

// Runs a program with its output thrown away; answers its exit code, and the processor time
// it took (user and system, seconds) through seconds when given: on a machine shared with
// other work, wall time measures the others as much as the program.
int RunQuiet(const std::vector<std::string>& args, double* seconds = nullptr)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage use{};
    wait4(pid, &status, 0, &use);
    if (seconds)
        *seconds = double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                   1e-6 * double(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Tracers given as LABEL=PATH or PATH: their labels, and the paths left in place.
std::vector<std::string> SplitLabels(std::vector<std::string>& dorus, const char* plain)
{
    std::vector<std::string> labels;
    for (std::string& d : dorus) {
        const size_t eq = d.find('=');
        labels.push_back(eq == std::string::npos ? plain : d.substr(0, eq));
        if (eq != std::string::npos)
            d = d.substr(eq + 1);
    }
    return labels;
}

// For each band of widths a table by shape kind: the skeleton's score, then each doru's. A
// doru is given as LABEL=PATH or PATH.
int CentreLineTable(const std::string& work, std::vector<std::string> dorus)
{
    const std::vector<std::string> labels = SplitLabels(dorus, "doru -cline");
    struct TBand {
        const char* Name;
        std::vector<double> Widths;
    };
    const TBand bands[] = {{"strokes 40 to 100 px wide", {40, 60, 80, 100}}, {"strokes 3 to 24 px wide", {3, 6, 12, 24}}};
    const char* kinds[] = {"straight", "curved", "T", "X", "Y", "corner", "ring", "text"};
    for (const TBand& band : bands) {
        // Scores per kind: [0] the skeleton, [1 + i] doru i; the last row all kinds together.
        std::vector<std::vector<TCentreLineScore>> score(std::size(kinds) + 1, std::vector<TCentreLineScore>(dorus.size() + 1));
        for (const double width : band.Widths)
            for (const TCap cap : {TCap::Round, TCap::Square, TCap::Butt})
                for (const TStrokePicture& p : StrokePictureSet(width, cap)) {
                    if (cap != TCap::Round && p.Kind == "ring")
                        continue;  // rings have no caps: once is enough
                    const size_t k = size_t(std::find(std::begin(kinds), std::end(kinds), p.Kind) - std::begin(kinds));
                    std::vector<TCentreLineScore> row{ScoreSkeleton(p, ThinToSkeleton(p.Bits))};
                    const std::string bmp = work + "/stroke.bmp", dxf = work + "/stroke.dxf";
                    WriteBmp1(p.Bits, bmp.c_str());
                    for (const std::string& doru : dorus) {
                        std::remove(dxf.c_str());
                        RunQuiet({doru, "-et", "0.1", "-fi", "1", "-ct", "90", "-cline", "-outfile", dxf, bmp});
                        row.push_back(ScoreTrace(p, LoadTrace(dxf.c_str(), p.Bits.Height(), 0.1)));
                    }
                    for (size_t i = 0; i < row.size(); ++i) {
                        score[k][i].Add(row[i]);
                        score.back()[i].Add(row[i]);
                    }
                }
        std::printf("\n%s, round, square and butt caps: mean traced-to-true px / true-to-traced px / share of the true line within 2 px\n", band.Name);
        std::printf("%-9s %-22s", "kind", "skeleton");
        for (const std::string& l : labels)
            std::printf(" %-22s", l.c_str());
        std::printf("\n");
        for (size_t k = 0; k < score.size(); ++k) {
            std::printf("%-9s", k < std::size(kinds) ? kinds[k] : "all");
            for (const TCentreLineScore& c : score[k])
                std::printf(" %6.2f %6.2f %6.1f%%  ", c.TracedToTrue, c.TrueToTraced, 100 * c.WithinTwo);
            std::printf("\n");
        }
    }
    return 0;
}

// The least processor time of five runs: the run that other work on the machine disturbed
// least.
double LeastTime(const std::vector<std::string>& args)
{
    double least = 1e300;
    for (int k = 0; k < 5; ++k) {
        double one = 0;
        RunQuiet(args, &one);
        least = std::min(least, one);
    }
    return least;
}

// Differing pixels against the clean page and the clean page's ink, within the boxes of the
// marks of one band of sizes (or of one kind).
// Outside: those outside the places where the bitmap's topology differs from the clean page's.
struct TBandError {
    double Differing = 0, Outside = 0, Ink = 0;
    double Error() const { return Differing / std::max(1.0, Ink); }
    double OutsideError() const { return Outside / std::max(1.0, Ink); }
};

// Bands of mark sizes, px across.
constexpr double SizeBands[] = {40, 60, 85, 1e9};
constexpr const char* SizeBandNames[] = {"40-60 px", "60-85 px", "85+ px"};

size_t SizeBand(double across)
{
    size_t b = 0;
    while (b + 2 < std::size(SizeBands) && across >= SizeBands[b + 1])
        ++b;
    return b;
}

// Per band of sizes and per kind of mark: the differing pixels of a result against the clean
// page within each mark's box.
void AddMarkErrors(const TMarkPage& page, const TMonoBitmap& result, const TMonoBitmap& topologyPlaces,
                   std::vector<TBandError>& bySize, std::vector<TBandError>& byKind)
{
    for (const TMark& m : page.Marks) {
        double differing = 0, outside = 0, ink = 0;
        for (int y = std::max(0, m.Y0); y < std::min(page.Bits.Height(), m.Y1); ++y)
            for (int x = std::max(0, m.X0); x < std::min(page.Bits.Width(), m.X1); ++x) {
                const bool differs = page.Bits.Ink(x, y) != result.Ink(x, y);
                differing += differs;
                outside += differs && !topologyPlaces.Ink(x, y);
                ink += page.Bits.Ink(x, y);
            }
        for (TBandError* e : {&bySize[SizeBand(m.Across)],
                              &byKind[size_t(std::find(MarkKinds().begin(), MarkKinds().end(), m.Kind) -
                                             MarkKinds().begin())]}) {
            e->Differing += differing;
            e->Outside += outside;
            e->Ink += ink;
        }
    }
}

// Strokes and gaps narrower than this many pixels are the thin parts of a page.
constexpr int ThinBelow = 7;

// The lines of one row in the floor tables. Floor: the share of the clean ink the topology
// places cover; each result's error inside them (a) and outside (b); the error of the blur alone
// outside them; the least (a), and that with the blur's, over potrace's whole error; the first
// doru's (b) over potrace's (b). Width: the share of the clean ink in thin parts, each result's
// (b) on thin parts and elsewhere, and the first doru's over potrace's for each. results: the
// bitmap, potrace, then each doru.
struct TFloorLines {
    std::string Floor, Width;
};

TFloorLines FloorLines(const TMonoBitmap& clean, const std::vector<TMonoBitmap>& results,
                       const TMonoBitmap& noiseFree, const TMonoBitmap& places, const char* set,
                       const char* pageName, const char* degradation)
{
    using namespace topology_floor;
    const TMonoBitmap thin = ThinParts(clean, ThinBelow);
    const double ink = double(std::max<size_t>(1, clean.InkCount()));
    size_t placeInk = 0, thinInk = 0;
    places.ForEachInk([&](int x, int y) { placeInk += clean.Ink(x, y); });
    thin.ForEachInk([&](int x, int y) { thinInk += clean.Ink(x, y) && !places.Ink(x, y); });
    char cell[200];
    std::snprintf(cell, sizeof cell, "%-9s %-9s %-16s %7.4f ", set, pageName, degradation,
                  double(placeInk) / ink);
    TFloorLines lines{cell, {}};
    std::snprintf(cell, sizeof cell, "%-9s %-9s %-16s %7.4f ", set, pageName, degradation,
                  double(thinInk) / ink);
    lines.Width = cell;
    std::vector<TSplitError> split;
    double leastInside = 1e300;
    for (const TMonoBitmap& r : results) {
        split.push_back(SplitError(clean, r, places, thin));
        const TSplitError& e = split.back();
        leastInside = std::min(leastInside, double(e.Inside));
        std::snprintf(cell, sizeof cell, " %.4f %.4f ", double(e.Inside) / ink, double(e.Outside()) / ink);
        lines.Floor += cell;
        std::snprintf(cell, sizeof cell, " %.4f %.4f ", double(e.Thin) / ink, double(e.Wide) / ink);
        lines.Width += cell;
    }
    const double potrace = std::max(1.0, double(split[1].Inside + split[1].Outside()));
    const double optics = double(SplitError(clean, noiseFree, places, thin).Outside());
    auto ratio = [](size_t a, size_t b) { return double(a) / std::max(1.0, double(b)); };
    std::snprintf(cell, sizeof cell, " %7.4f %13.3f %13.3f %10.3f", optics / ink, leastInside / potrace,
                  (leastInside + optics) / potrace, ratio(split[2].Outside(), split[1].Outside()));
    lines.Floor += cell;
    std::snprintf(cell, sizeof cell, " %10.3f %10.3f", ratio(split[2].Thin, split[1].Thin),
                  ratio(split[2].Wide, split[1].Wide));
    lines.Width += cell;
    return lines;
}

// The same degradation without its noise and specks, blur and JPEG alone, despeckled alike:
// what the optics take from the page whatever a tracer does about the noise.
TMonoBitmap NoiseFree(const TMonoBitmap& clean, TScanDegradation d, int speckBelow)
{
    d.NoiseAmplitude = d.PageNoise = d.SpecksPerKilopixel = d.SharpSpecksPerKilopixel = 0;
    TMonoBitmap out = DegradeScan(clean, d);
    Despeckle(out, speckBelow - 1);
    return out;
}

// Pages of logos (curved) and of straight shapes, each through the range of degradations and
// despeckled below 20 pixels as the front end would; then pages of small marks through their
// own degradations, with the error by size of mark and by kind. Every tracer's result against
// the clean page. The first doru is the one the goals are for.
int ScanTable(const std::string& work, std::vector<std::string> dorus)
{
    const std::vector<std::string> labels = SplitLabels(dorus, "doru");
    constexpr int SpeckBelow = 20;
    std::printf(
        "\nScanned pages, despeckled below %d px: differing pixels against the clean page per ink pixel\n",
        SpeckBelow);
    std::printf("%-9s %-9s %-16s %8s %8s", "set", "page", "degradation", "bitmap", "potrace");
    for (const std::string& l : labels)
        std::printf(" %12s", l.c_str());
    std::printf(" %9s %11s %s\n", "/potrace", "cpu/potrace", "goals");
    int failed = 0;
    // Per row, each tracer's error split at the places where the bitmap's topology differs from
    // the clean page's, printed after the table.
    std::vector<TFloorLines> floorLines;
    TMonoBitmap topologyPlaces; // the last row's
    // Tracers' results filled back into pixels: [0] the bitmap, [1] potrace, [2 + i] doru i.
    auto traceRow = [&](const TMonoBitmap& clean, const TMonoBitmap& scan, const TMonoBitmap& noiseFree,
                        const char* set, const char* pageName, const char* degradation, bool markGoal) {
        const std::string scanBmp = work + "/scan.bmp";
        WriteBmp1(scan, scanBmp.c_str());
        if (const char* keep = std::getenv("KEEP_PAGES")) {
            // Each row's despeckled scan and its clean page, for timing and profiling one row alone.
            std::string name = std::string(keep) + "/" + set + "-" + pageName + "-" + degradation;
            for (char& c : name)
                if (c == ' ')
                    c = '_';
            WriteBmp1(scan, (name + ".bmp").c_str());
            WriteBmp1(clean, (name + "-clean.bmp").c_str());
        }
        const double ink = double(std::max<size_t>(1, clean.InkCount()));
        std::vector<TMonoBitmap> results{scan};
        auto filled = [&](const std::string& out) {
            return Rasterise(LoadTrace(out.c_str(), clean.Height(), 0.1), clean.Width(), clean.Height());
        };
        const std::string svg = work + "/scan.svg";
        const double potraceTime = LeastTime({"/usr/bin/potrace", "-b", "svg", "-o", svg, scanBmp});
        results.push_back(filled(svg));
        double firstTime = 0;
        for (size_t i = 0; i < dorus.size(); ++i) {
            const std::string dxf = work + "/scan.dxf";
            std::remove(dxf.c_str());
            const std::vector<std::string> args{dorus[i], "-et", "0.1",      "-fi", "1",
                                                "-ct",    "90",  "-outfile", dxf,   scanBmp};
            if (i == 0)
                firstTime = LeastTime(args);
            else
                RunQuiet(args);
            results.push_back(filled(dxf));
        }
        std::vector<double> error;
        for (const TMonoBitmap& r : results)
            error.push_back(double(DifferingPixels(clean, r)) / ink);
        std::printf("%-9s %-9s %-16s", set, pageName, degradation);
        for (size_t i = 0; i < error.size(); ++i)
            std::printf(i < 2 ? " %8.4f" : " %12.4f", error[i]);
        const double bitmapError = error[0], potraceError = error[1], firstError = error[2];
        // The pages of marks are held to the tighter goal: at most 0.85 of potrace's error.
        const bool ok = firstError < potraceError && firstError < bitmapError &&
                        (!markGoal || firstError <= 0.85 * potraceError) && firstTime <= 0.5 * potraceTime;
        failed += !ok;
        std::printf(" %9.3f %11.2f %s\n", firstError / potraceError, firstTime / potraceTime,
                    ok ? "met" : "MISSED");
        topologyPlaces = topology_floor::TopologyPlaces(clean, scan);
        floorLines.push_back(
            FloorLines(clean, results, noiseFree, topologyPlaces, set, pageName, degradation));
        return results;
    };
    for (const bool heldOut : {false, true})
        for (const bool curved : {true, false}) {
            if (const char* only = std::getenv("ROWS");
                only && std::string(heldOut ? "held-out" : "tuning") != only)
                continue; // ROWS=tuning or ROWS=held-out runs that set alone
            if (const char* pages = std::getenv("PAGES"); pages && std::string(pages) != "logos")
                continue; // PAGES=marks runs the pages of marks alone, PAGES=thin the thin page
            const TMonoBitmap clean = MakeLogoPage(2480, 3508, 240, curved, (heldOut ? 900 : 100) + curved);
            for (const TScanDegradation& d : ScanRange(heldOut)) {
                TMonoBitmap scan = DegradeScan(clean, d);
                Despeckle(scan, SpeckBelow - 1);
                traceRow(clean, scan, NoiseFree(clean, d, SpeckBelow), heldOut ? "held-out" : "tuning",
                         curved ? "logos" : "straight", d.Name, false);
            }
        }
    // Pages of marks: each row's error by size of mark, and each set's by kind of mark.
    // The tuning half has also a page of mostly thin marks (PAGES=thin runs it alone).
    const size_t tracers = 2 + dorus.size();
    for (const auto& [heldOut, thin] :
         {std::pair{false, false}, std::pair{false, true}, std::pair{true, false}}) {
        if (const char* only = std::getenv("ROWS");
            only && std::string(heldOut ? "held-out" : "tuning") != only)
            continue;
        if (const char* pages = std::getenv("PAGES"); pages && std::string(pages) == "thin" && !thin)
            continue;
        const char* set = heldOut ? "held-out" : "tuning";
        const char* pageName = thin ? "thin" : "marks";
        const TMarkPage page = MakeMarkPage(1240, 1754, heldOut, thin);
        std::vector<std::vector<TBandError>> byKind(tracers, std::vector<TBandError>(MarkKinds().size()));
        std::vector<std::string> sizeLines, kindLines;
        for (const TScanDegradation& d : MarkScanRange(heldOut, thin)) {
            TMonoBitmap scan = DegradeScan(page.Bits, d);
            Despeckle(scan, SpeckBelow - 1);
            const std::vector<TMonoBitmap> results =
                traceRow(page.Bits, scan, NoiseFree(page.Bits, d, SpeckBelow), set, pageName, d.Name, true);
            std::string line = std::string(set) + " " + pageName + " " + d.Name + ":";
            std::vector<std::vector<TBandError>> bySize(tracers,
                                                        std::vector<TBandError>(std::size(SizeBandNames)));
            std::vector<std::vector<TBandError>> rowKind(tracers,
                                                         std::vector<TBandError>(MarkKinds().size()));
            for (size_t t = 0; t < tracers; ++t) {
                AddMarkErrors(page, results[t], topologyPlaces, bySize[t], byKind[t]);
                std::vector<TBandError> unused(std::size(SizeBandNames));
                AddMarkErrors(page, results[t], topologyPlaces, unused, rowKind[t]);
            }
            std::string kindLine = std::string(set) + " " + pageName + " " + d.Name + ":";
            for (size_t k = 0; k < MarkKinds().size(); ++k) {
                kindLine += "  " + MarkKinds()[k];
                for (size_t t = 0; t < tracers; ++t) {
                    char cell[40];
                    std::snprintf(cell, sizeof cell, " %.4f", rowKind[t][k].Error());
                    kindLine += cell;
                }
            }
            kindLines.push_back(kindLine);
            for (size_t b = 0; b < std::size(SizeBandNames); ++b) {
                char cell[160];
                std::snprintf(cell, sizeof cell, "  %s %.4f %.4f", SizeBandNames[b], bySize[0][b].Error(),
                              bySize[1][b].Error());
                line += cell;
                for (size_t t = 2; t < tracers; ++t) {
                    std::snprintf(cell, sizeof cell, " %.4f", bySize[t][b].Error());
                    line += cell;
                }
            }
            sizeLines.push_back(line);
        }
        std::printf("  by size of mark (bitmap, potrace, then each doru):\n");
        for (const std::string& l : sizeLines)
            std::printf("  %s\n", l.c_str());
        std::printf("  by kind of mark (bitmap, potrace, then each doru):\n");
        for (const std::string& l : kindLines)
            std::printf("  %s\n", l.c_str());
        std::printf("  %s %s by kind over its degradations (bitmap, potrace, then each doru; whole error, "
                    "then outside the topology places (b)):\n",
                    set, pageName);
        for (size_t k = 0; k < MarkKinds().size(); ++k) {
            std::printf("    %-8s", MarkKinds()[k].c_str());
            for (size_t t = 0; t < tracers; ++t)
                std::printf(" %.4f", byKind[t][k].Error());
            std::printf("  (b)");
            for (size_t t = 0; t < tracers; ++t)
                std::printf(" %.4f", byKind[t][k].OutsideError());
            std::printf("\n");
        }
    }
    std::printf(
        "\nThe floor: error where the bitmap's topology differs from the clean page's (a: gaps merged, "
        "holes lost, strokes broken, specks; every tracer of the bitmap keeps its topology) and elsewhere "
        "(b), per ink pixel; bitmap, potrace, then each doru. optics b: the (b) error of the same "
        "degradation without noise or specks (blur and JPEG alone). floor/potrace: the least error in (a) "
        "over potrace's whole error, what a tracer perfect on (b) would reach; +optics: the same with the "
        "optics' (b) error added, what a tracer that took out all the noise and none of the blur would "
        "reach; b/potrace: the first doru's (b) over potrace's (b)\n");
    std::printf("%-9s %-9s %-16s %7s  %-15s %-15s", "set", "page", "degradation", "(a)ink", "bitmap a  b",
                "potrace a  b");
    for (const std::string& l : labels)
        std::printf(" %-15s", (l + " a  b").c_str());
    std::printf(" %7s %13s %13s %10s\n", "optics", "floor/potrace", "+optics", "b/potrace");
    for (const TFloorLines& l : floorLines)
        std::printf("%s\n", l.Floor.c_str());
    std::printf(
        "\nThe (b) error by width, per ink pixel: on the clean page's thin parts (ink and paper narrower "
        "than %d px, and a pixel beside them) and elsewhere; thin: their share of the ink. Bitmap, "
        "potrace, then each doru; the first doru's over potrace's\n",
        ThinBelow);
    std::printf("%-9s %-9s %-16s %7s  %-15s %-15s", "set", "page", "degradation", "thin", "bitmap t  w",
                "potrace t  w");
    for (const std::string& l : labels)
        std::printf(" %-15s", (l + " t  w").c_str());
    std::printf(" %10s %10s\n", "thin/potr", "wide/potr");
    for (const TFloorLines& l : floorLines)
        std::printf("%s\n", l.Width.c_str());
    std::printf("goals: %s error below potrace's and the bitmap's own (marks: at most 0.85 of potrace's), "
                "time at most 0.5 of potrace's: %d rows missed\n",
                labels[0].c_str(), failed);
    return 0;
}

// Pages of marks (ROWS: the set, tuning by default; DEGRADATION: rows whose name holds it): each
// tracer's error outside the topology places by the kind of feature of the clean page it lies by
// (topology_floor::FeatureMap), per ink pixel: what each kind would gain if traced perfectly.
int FeatureSplit(const std::string& work, std::vector<std::string> dorus)
{
    using namespace topology_floor;
    const std::vector<std::string> labels = SplitLabels(dorus, "doru");
    constexpr int SpeckBelow = 20;
    const char* rows = std::getenv("ROWS");
    const bool heldOut = rows && std::string(rows) == "held-out";
    const bool thin = rows && std::string(rows) == "thin";
    const char* only = std::getenv("DEGRADATION");
    const TMarkPage page = MakeMarkPage(1240, 1754, heldOut, thin);
    const std::vector<TFeature> kinds = FeatureMap(page.Bits, ThinBelow);
    const double ink = double(std::max<size_t>(1, page.Bits.InkCount()));
    for (const TScanDegradation& d : MarkScanRange(heldOut, thin)) {
        if (only && std::string(d.Name).find(only) == std::string::npos)
            continue;
        TMonoBitmap scan = DegradeScan(page.Bits, d);
        Despeckle(scan, SpeckBelow - 1);
        const std::string scanBmp = work + "/scan.bmp", svg = work + "/scan.svg", dxf = work + "/scan.dxf";
        WriteBmp1(scan, scanBmp.c_str());
        auto filled = [&](const std::string& out) {
            return Rasterise(LoadTrace(out.c_str(), page.Bits.Height(), 0.1), page.Bits.Width(),
                             page.Bits.Height());
        };
        std::vector<TMonoBitmap> results{scan};
        RunQuiet({"/usr/bin/potrace", "-b", "svg", "-o", svg, scanBmp});
        results.push_back(filled(svg));
        for (const std::string& doru : dorus) {
            std::remove(dxf.c_str());
            RunQuiet({doru, "-et", "0.1", "-fi", "1", "-ct", "90", "-outfile", dxf, scanBmp});
            results.push_back(filled(dxf));
        }
        const TMonoBitmap places = TopologyPlaces(page.Bits, scan);
        // [tracer][kind], the last kind the topology places.
        std::vector<std::vector<size_t>> error(results.size(), std::vector<size_t>(FeatureCount + 1));
        // Ink the result has more than the clean page, less the ink it lacks: below 0 where it
        // comes out thinner than the clean shape.
        std::vector<std::vector<long>> net(results.size(), std::vector<long>(FeatureCount + 1));
        std::vector<size_t> area(FeatureCount + 1);
        for (int y = 0; y < page.Bits.Height(); ++y)
            for (int x = 0; x < page.Bits.Width(); ++x) {
                const size_t k =
                    places.Ink(x, y) ? FeatureCount : size_t(kinds[size_t(y) * page.Bits.Width() + x]);
                ++area[k];
                for (size_t t = 0; t < results.size(); ++t) {
                    error[t][k] += page.Bits.Ink(x, y) != results[t].Ink(x, y);
                    net[t][k] += long(results[t].Ink(x, y)) - long(page.Bits.Ink(x, y));
                }
            }
        std::printf("\n%s %s %s: error by feature per ink pixel (area: the pixels of the kind "
                    "per ink pixel; then each result's ink over the clean page's there)\n%-10s %8s %8s %8s",
                    heldOut ? "held-out" : "tuning", thin ? "thin" : "marks", d.Name, "feature", "area",
                    "bitmap", "potrace");
        for (const std::string& l : labels)
            std::printf(" %8s", l.c_str());
        std::printf("\n");
        std::vector<double> total(results.size());
        for (size_t k = 0; k <= FeatureCount; ++k) {
            std::printf("%-10s %8.4f", k == FeatureCount ? "topology" : FeatureNames[k],
                        double(area[k]) / ink);
            for (size_t t = 0; t < results.size(); ++t) {
                std::printf(" %8.4f", double(error[t][k]) / ink);
                total[t] += double(error[t][k]) / ink;
            }
            for (size_t t = 0; t < results.size(); ++t)
                std::printf(" %+8.4f", double(net[t][k]) / ink);
            std::printf("\n");
        }
        std::printf("%-10s %8s", "all", "");
        for (const double e : total)
            std::printf(" %8.4f", e);
        std::printf("\n");
    }
    return 0;
}

// Centre lines of the icon and text sets, tuning and held-out: for each row the skeleton's
// score and each doru's, and whether the first doru meets the goals (distances within 0.8 of
// the skeleton's both ways, 90 % of the true line within 2 px).
int CentreLineSets(const std::string& work, std::vector<std::string> dorus)
{
    const std::vector<std::string> labels = SplitLabels(dorus, "doru -cline");
    struct TRow {
        std::string Name;
        std::vector<TStrokePicture> Pictures;
    };
    std::vector<TRow> rows;
    const std::vector<std::string> kinds = IconKinds();
    for (const bool heldOut : {false, true}) {
        const std::string set = heldOut ? "held-out " : "tuning ";
        for (const std::string& kind : kinds) {
            TRow row{set + "icon " + kind, {}};
            for (uint32_t k = 0; k < 3; ++k)
                row.Pictures.push_back(
                    StrokeIcon(kind, (heldOut ? 1000 : 1) + k + 37 * uint32_t(&kind - kinds.data())));
            rows.push_back(std::move(row));
        }
        struct TFontWord {
            const char* Font;
            const char* Word;
        };
        const std::vector<TFontWord> words =
            heldOut ? std::vector<TFontWord>{{"rowmans", "kBe"}, {"scripts", "Rwd"}}
                    : std::vector<TFontWord>{{"futural", "Rag"}, {"cursive", "Rag"}};
        for (const bool thick : {false, true}) {
            TRow row{set + (thick ? "text 24-120 px" : "text 3-12 px"), {}};
            for (const TFontWord& fw : words) {
                const std::vector<THersheyGlyph> font =
                    ReadHersheyFont(std::string("/usr/share/hershey-fonts/") + fw.Font + ".jhf");
                for (const double width :
                     thick ? std::vector<double>{24, 60, 120} : std::vector<double>{3, 6, 12})
                    for (const TCap cap : {TCap::Round, TCap::Square, TCap::Butt})
                        row.Pictures.push_back(HersheyWord(font, fw.Word, width, cap, fw.Word));
            }
            rows.push_back(std::move(row));
        }
    }
    std::printf(
        "\nCentre lines: mean traced-to-true px / true-to-traced px / share of the true line within 2 px\n");
    std::printf("%-26s %-22s", "set", "skeleton");
    for (const std::string& l : labels)
        std::printf(" %-22s", l.c_str());
    std::printf(" goals\n");
    int failed = 0;
    const std::string bmp = work + "/stroke.bmp", dxf = work + "/stroke.dxf";
    for (const TRow& row : rows) {
        if (const char* only = std::getenv("ROWS"); only && row.Name.find(only) == std::string::npos)
            continue; // ROWS=TEXT runs the rows whose names hold it
        std::vector<TCentreLineScore> score(dorus.size() + 1);
        for (const TStrokePicture& p : row.Pictures) {
            score[0].Add(ScoreSkeleton(p, ThinToSkeleton(p.Bits)));
            WriteBmp1(p.Bits, bmp.c_str());
            for (size_t i = 0; i < dorus.size(); ++i) {
                std::remove(dxf.c_str());
                RunQuiet({dorus[i], "-et", "0.1", "-fi", "1", "-ct", "90", "-cline", "-outfile", dxf, bmp});
                score[i + 1].Add(ScoreTrace(p, LoadTrace(dxf.c_str(), p.Bits.Height(), 0.1)));
            }
        }
        std::printf("%-26s", row.Name.c_str());
        for (const TCentreLineScore& c : score)
            std::printf(" %6.2f %6.2f %6.1f%%  ", c.TracedToTrue, c.TrueToTraced, 100 * c.WithinTwo);
        const TCentreLineScore& d = score[1];
        const bool ok = d.TracedToTrue <= 0.8 * score[0].TracedToTrue &&
                        d.TrueToTraced <= 0.8 * score[0].TrueToTraced && d.WithinTwo >= 0.9;
        failed += !ok;
        std::printf(" %s\n", ok ? "met" : "MISSED");
    }
    std::printf(
        "goals: %s within 0.8 of the skeleton's distances both ways, 90%% within 2 px: %d rows missed\n",
        labels[0].c_str(), failed);
    return 0;
}

// Writes a picture of the set as a PPM: ink grey, skeleton blue, true line green, the doru
// trace red; for looking at one case.
int ShowCentreLine(const std::string& name, double width, int cap, const std::string& doru, const std::string& out)
{
    std::vector<TStrokePicture> set;
    if (name == "icon") // the icon of kind and seed given as CAP and WIDTH
        set.push_back(StrokeIcon(IconKinds()[size_t(cap)], uint32_t(width)));
    else if (name.starts_with("text:")) // text:FONT:WORD
        set.push_back(HersheyWord(
            ReadHersheyFont("/usr/share/hershey-fonts/" + name.substr(5, name.rfind(':') - 5) + ".jhf"),
            name.substr(name.rfind(':') + 1), width, TCap(cap), name));
    else if (name.starts_with("line:")) { // line:SIDE:X,Y;X,Y;...: one stroke through the points
        TStrokeLine line;
        const std::string pts = name.substr(name.find(':', 5) + 1);
        for (size_t at = 0; at < pts.size();) {
            const size_t end = std::min(pts.find(';', at), pts.size());
            const std::string xy = pts.substr(at, end - at);
            line.Points.push_back({std::atof(xy.c_str()), std::atof(xy.c_str() + xy.find(',') + 1)});
            at = end + 1;
        }
        const int side = std::atoi(name.c_str() + 5);
        set.push_back(DrawStrokes("line", name, side, side, width, TCap(cap), {line}));
    } else
        set = StrokePictureSet(width, TCap(cap));
    for (const TStrokePicture& p : set) {
        if (name != "icon" && !name.starts_with("text:") && !name.starts_with("line:") &&
            p.Name.rfind(name + " ", 0) != 0)
            continue;
        const std::string bmp = out + ".bmp", dxf = out + ".dxf";
        WriteBmp1(p.Bits, bmp.c_str());
        RunQuiet({doru, "-et", "0.1", "-fi", "1", "-ct", "90", "-cline", "-outfile", dxf, bmp});
        const TTraceResult r = LoadTrace(dxf.c_str(), p.Bits.Height(), 0.1);
        const int w = p.Bits.Width(), h = p.Bits.Height();
        std::vector<uint8_t> rgb(size_t(w) * h * 3, 255);
        // Lines are drawn thicker on large pictures, so that they show when the picture is
        // looked at scaled down.
        const int thick = std::max(0, std::max(w, h) / 800);
        auto put = [&](TVector2D v, uint8_t red, uint8_t green, uint8_t blue, int grow) {
            for (int dy = -grow; dy <= grow; ++dy)
                for (int dx = -grow; dx <= grow; ++dx) {
                    const int x = int(std::floor(v.X)) + dx, y = int(std::floor(v.Y)) + dy;
                    if (x >= 0 && y >= 0 && x < w && y < h) {
                        uint8_t* q = &rgb[(size_t(y) * w + x) * 3];
                        q[0] = red, q[1] = green, q[2] = blue;
                    }
                }
        };
        p.Bits.ForEachInk([&](int x, int y) { put({x + 0.5, y + 0.5}, 200, 200, 200, 0); });
        ThinToSkeleton(p.Bits).ForEachInk([&](int x, int y) { put({x + 0.5, y + 0.5}, 80, 80, 255, thick); });
        // Where either line lies more than 2 px from the other, it is drawn darker: the true
        // line's misses dark green, the traced line's strays black.
        const std::vector<TStrokeLine> traced = TracedLines(r, h);
        const TLineDistance toTrue(p.Truth), toTraced(traced);
        for (const TVector2D& v : SampleLines(p.Truth)) {
            const bool miss = traced.empty() || toTraced(v) > 2;
            put(v, 0, miss ? 90 : 170, 0, miss ? 2 * thick + 1 : thick);
        }
        for (const TVector2D& v : SampleLines(traced)) {
            const bool stray = toTrue(v) > 2;
            put(v, stray ? 0 : 230, 0, 0, thick);
        }
        std::ofstream f(out, std::ios::binary);
        f << "P6\n" << w << ' ' << h << "\n255\n";
        f.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
        const TCentreLineScore sc = ScoreTrace(p, r), sk = ScoreSkeleton(p, ThinToSkeleton(p.Bits));
        std::printf("%s: %.2f %.2f %.1f%%, %zu polylines; skeleton %.2f %.2f %.1f%%\n", p.Name.c_str(),
                    sc.TracedToTrue, sc.TrueToTraced, 100 * sc.WithinTwo, r.Polylines.size(), sk.TracedToTrue,
                    sk.TrueToTraced, 100 * sk.WithinTwo);
    }
    return 0;
}

// ---- in-process benchmarks ------------------------------------------------------------------

const TPage& Page(int dpi)
{
    static const TPage page300 = MakePage(300);
    if (dpi == 300)
        return page300;
    static const TPage page600 = MakePage(600);
    return page600;
}

// Argument: dots per inch of the page.
void BM_TraceOutlinePage(benchmark::State& state)
{
    const TMonoBitmap& bits = Page(int(state.range(0))).Bits;
    size_t vertices = 0;
    for (auto _ : state)
        vertices = Trace(bits, TraceDefaults()).VertexCount();
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_TraceOutlinePage)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

// Centre lines should take at most one and a half times the outline time of the same page.
void BM_TraceCentreLinePage(benchmark::State& state)
{
    const TMonoBitmap& bits = Page(int(state.range(0))).Bits;
    TTraceParams p = TraceDefaults();
    p.CentreLine = true;
    size_t vertices = 0;
    for (auto _ : state)
        vertices = Trace(bits, p).VertexCount();
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_TraceCentreLinePage)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--page") == 0) {
        WriteBmp1(MakePage(std::atoi(argv[2])).Bits, argv[3]);
        return 0;
    }
    if (argc >= 5 && std::strcmp(argv[1], "--scan") == 0) {
        const TMonoBitmap clean = MakePage(std::atoi(argv[2])).Bits;
        TMonoBitmap scan = DegradeScan(clean, PageScan());
        Despeckle(scan, SpeckPixels);
        WriteBmp1(clean, argv[3]);
        WriteBmp1(scan, argv[4]);
        std::printf("%.5f\n", double(DifferingPixels(clean, scan)) / double(clean.InkCount()));
        return 0;
    }
    if (argc >= 9 && std::strcmp(argv[1], "--mark-scan") == 0) {
        // A tuning page of marks (or the thin page) under noise from pixel to pixel from a seed
        // of one's own, for pages the table does not hold:
        // --mark-scan marks|thin SEED BLUR NOISE QUALITY CLEAN.bmp SCAN.bmp
        const TMarkPage page = MakeMarkPage(1240, 1754, false, std::strcmp(argv[2], "thin") == 0);
        const TScanSetting setting{
            "fresh", std::atof(argv[4]), 0, 0, std::atoi(argv[6]), std::atof(argv[5]), 0, 0.08, 3.5};
        const TScanDegradation d = Degradations({setting}, uint32_t(std::atoi(argv[3]))).front();
        TMonoBitmap scan = DegradeScan(page.Bits, d);
        Despeckle(scan, 19); // as the scan table's rows, despeckled below 20 px
        WriteBmp1(page.Bits, argv[7]);
        WriteBmp1(scan, argv[8]);
        std::printf("%.5f\n", double(DifferingPixels(page.Bits, scan)) / double(page.Bits.InkCount()));
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--run") == 0)
        return RunMeasured(argv + 2);
    if (argc >= 5 && std::strcmp(argv[1], "--score") == 0)
        return Score(argv[2], argv[3], std::atof(argv[4]), argc >= 6 ? argv[5] : nullptr);
    if (argc >= 7 && std::strcmp(argv[1], "--cline-show") == 0)
        return ShowCentreLine(argv[2], std::atof(argv[3]), std::atoi(argv[4]), argv[5], argv[6]);
    if (argc >= 3 && std::strcmp(argv[1], "--scan-table") == 0)
        return ScanTable(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (argc >= 3 && std::strcmp(argv[1], "--feature-split") == 0)
        return FeatureSplit(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (argc >= 3 && std::strcmp(argv[1], "--cline-sets") == 0)
        return CentreLineSets(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (argc >= 3 && std::strcmp(argv[1], "--cline") == 0)
        return CentreLineTable(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// The editing tools on a drawing of 1,000,000 lines: translate and rotate in place (with their
// undo record), copy to a layer and delete (each with its records) of every second line, beside
// one plain pass over the same lines' points in the same run; the goal is within 3x that pass.
// A copy must write its new objects, and a delete its records, into memory new to the process,
// whose first writes cost far more than a read pass on some machines (virtual ones): for those
// two, the same bytes written plainly into new memory in the same run are a second floor.
// And the polyline simplification of a noisy polyline, and of a zigzag that makes a plain
// Douglas-Peucker quadratic, of 100,000 and 1,000,000 points: the growth over the tenfold size
// (10 is linear, about 12 is N log N).
#include "ObjectMemory.h"
#include "QVCmp.h"
#include "QVDeleteTools.h"
#include "QVEntity.h"
#include "QVLayerTools.h"
#include "QVPrg2D.h"
#include "QVRegistry.h"
#include "QVTasks.h"
#include "QVTransformTasks.h"
#include "TracedDrawing.h"
#include "UndoRedo.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t Lines = 1'000'000;
constexpr int Runs = 5;

double Seconds(const std::function<void()>& Work)
{
    const auto t0 = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Every second line of the drawing.
std::vector<TObject2D*> Half(TQV_01Cmp2D& Drawing)
{
    std::vector<TObject2D*> out;
    TGraphicObjIterator it = Drawing.ObjectsIterator();
    int i = 0;
    for (TGraphicObject* o = it.First(); o; o = it.Next(), ++i)
        if (i % 2 == 0)
            out.push_back(static_cast<TObject2D*>(o));
    return out;
}

// The plain pass: every point of the objects through its transform, summed. A function of its
// own, so that a profiler can count it apart.
[[gnu::noinline]] double PlainPass(const std::vector<TObject2D*>& Objects)
{
    double sum = 0;
    for (TObject2D* o : Objects) {
        const TMatrix4 m = o->GetModelTransform();
        for (const TPoint2D& p : static_cast<TPrimitive2D*>(o)->Points().Points()) {
            const TPoint2D w = m.TransformPoint2D(p);
            sum += w.X + w.Y;
        }
    }
    return sum;
}

enum class TTool { Translate, Rotate, CopyToLayer, Delete };

struct TTimes {
    // NewMemory: the second floor, 0 for the tools without one.
    double Tool = 0, Plain = 0, NewMemory = 0;
};

// Count blocks of Bytes taken from the object memory, as new objects are, and written whole;
// or, in one large array (as the undo log keeps its records), Count times Bytes written.
double NewMemoryPass(size_t Count, size_t Bytes, bool OneArray)
{
    std::vector<void*> blocks(OneArray ? 1 : Count);
    const double s = Seconds([&] {
        if (OneArray) {
            blocks[0] = AllocateLargeArray(Count * Bytes);
            std::memset(blocks[0], 1, Count * Bytes);
            return;
        }
        for (void*& b : blocks) {
            b = AllocateObjectMemory(Bytes);
            std::memset(b, 1, Bytes);
        }
    });
    if (OneArray)
        FreeLargeArray(blocks[0], Count * Bytes);
    else
        for (void* b : blocks)
            FreeObjectMemory(b, Bytes);
    return s;
}

// The tool on Half of Drawing, with its undo records; its time.
double ApplyTool(TTool Tool, TQV_01Cmp2D& Drawing, const std::vector<TObject2D*>& Half)
{
    TQV_00Prog prog;
    TQV_50SelectObjectsParam selection(0, nullptr);
    selection.SelectedObjects.AddReferences(std::vector<TGraphicObject*>(Half.begin(), Half.end()));
    switch (Tool) {
    case TTool::Translate:
    case TTool::Rotate: {
        CopyObjects = false;
        std::unique_ptr<TQV_80TransformObjectsParam> p;
        if (Tool == TTool::Translate)
            p = std::make_unique<TQV_81TraslaObjectsParam>(selection, prog);
        else
            p = std::make_unique<TQV_82RuotaObjectsParam>(selection, prog);
        p->BuildMatrix(p->Matrix, {500, 500, 1}, {510, 530, 1});
        return Seconds([&] { ApplyTransformToObjects(*p, Drawing); });
    }
    case TTool::CopyToLayer:
        return Seconds([&] { CopyToLayer(Drawing, Half, 7); });
    case TTool::Delete:
        return Seconds([&] { DeleteObjects(Drawing, Half); });
    }
    return 0;
}

// One run on a fresh drawing: the plain pass, then the tool with its undo records.
TTimes Run(TTool Tool)
{
    auto drawing = std::make_unique<TQV_01Cmp2D>();
    FillTracedDrawing(*drawing, Lines, 0);
    TUndoRedo log;
    log.AttachDrawing(drawing.get());
    UndoRedo = &log;
    const std::vector<TObject2D*> half = Half(*drawing);
    TTimes t;
    volatile double sink = 0;
    t.Plain = Seconds([&] { sink = sink + PlainPass(half); });
    t.Tool = ApplyTool(Tool, *drawing, half);
    // A copy's new lines; a delete's records, each the ID of the object that followed and the
    // object held (the log keeps a run of them as one entry).
    if (Tool == TTool::CopyToLayer)
        t.NewMemory = NewMemoryPass(half.size(), sizeof(TLine2D), false);
    else if (Tool == TTool::Delete)
        t.NewMemory = NewMemoryPass(half.size(), sizeof(int32_t) + sizeof(void*), true);
    UndoRedo = nullptr;
    log.AttachDrawing(nullptr);
    // Freeing a million objects is no part of the tool.
    static_cast<void>(drawing.release());
    return t;
}

// The median of each figure over the runs: the machine may be shared.
TTimes Median(TTool Tool)
{
    std::vector<TTimes> runs;
    for (int r = 0; r < Runs; ++r)
        runs.push_back(Run(Tool));
    const auto median = [&](double TTimes::*Figure) {
        std::vector<double> v;
        for (const TTimes& t : runs)
            v.push_back(t.*Figure);
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return {median(&TTimes::Tool), median(&TTimes::Plain), median(&TTimes::NewMemory)};
}

// A noisy walk of N points, as traced outlines are.
std::vector<TVector2D> Walk(size_t N)
{
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 0.3);
    std::vector<TVector2D> pts(N);
    double y = 0;
    for (size_t i = 0; i < N; ++i) {
        y += noise(rng);
        pts[i] = {double(i) * 0.1, y};
    }
    return pts;
}

// A zigzag that dies down: the point farthest from each span's chord is the one next to its
// start, so a search that scans every span whole is quadratic.
std::vector<TVector2D> Zigzag(size_t N)
{
    std::vector<TVector2D> pts(N);
    for (size_t i = 0; i < N; ++i)
        pts[i] = {double(i), (i % 2 ? -1.0 : 1.0) * double(N - i)};
    return pts;
}

double SimplifySeconds(const std::vector<TVector2D>& pts, size_t& Kept)
{
    double best = 0;
    for (int r = 0; r < Runs; ++r) {
        std::vector<TVector2D> kept;
        const double s = Seconds([&] { kept = SimplifyPoints(pts, 0.5); });
        Kept = kept.size();
        if (r == 0 || s < best)
            best = s;
    }
    return best;
}

} // namespace

// "bench_edit translate [runs]" (rotate, copy, delete): the tool alone, each time on a fresh
// drawing as the figures are taken, for a profiler (one run is enough under callgrind); its time
// and the plain pass's printed each run.
int Profile(const std::string& Name, int Count)
{
    const std::pair<const char*, TTool> names[] = {{"translate", TTool::Translate},
                                                   {"rotate", TTool::Rotate},
                                                   {"copy", TTool::CopyToLayer},
                                                   {"delete", TTool::Delete}};
    const auto found =
        std::find_if(std::begin(names), std::end(names), [&](const auto& N) { return Name == N.first; });
    if (found == std::end(names)) {
        std::fprintf(stderr, "bench_edit: no tool %s (translate, rotate, copy, delete)\n", Name.c_str());
        return 2;
    }
    for (int r = 0; r < Count; ++r) {
        const TTimes t = Run(found->second);
        std::printf("tool %.1f ms   plain pass %.1f ms   new memory %.1f ms\n", t.Tool * 1e3, t.Plain * 1e3,
                    t.NewMemory * 1e3);
    }
    return 0;
}

int main(int argc, char** argv)
{
    RegisterDrawingClasses();
    if (argc > 1)
        return Profile(argv[1], argc > 2 ? std::max(1, std::atoi(argv[2])) : 4);
    std::printf("drawing of %d lines, the tool on every second one; medians of %d runs\n", Lines, Runs);
    const std::pair<TTool, const char*> tools[] = {{TTool::Translate, "translate in place + undo record"},
                                                   {TTool::Rotate, "rotate in place + undo record"},
                                                   {TTool::CopyToLayer, "copy to layer + undo record"},
                                                   {TTool::Delete, "delete + undo records"}};
    for (const auto& [tool, name] : tools) {
        const TTimes t = Median(tool);
        std::printf("%-34s %8.1f ms   plain pass %6.1f ms   ratio %.2fx (goal 3x)", name, t.Tool * 1e3,
                    t.Plain * 1e3, t.Tool / t.Plain);
        if (t.NewMemory > 0)
            std::printf("   its bytes into new memory %6.1f ms   ratio %.2fx", t.NewMemory * 1e3,
                        t.Tool / t.NewMemory);
        std::printf("\n");
    }
    const std::pair<const char*, std::vector<TVector2D> (*)(size_t)> shapes[] = {
        {"noisy walk", Walk}, {"zigzag dying down", Zigzag}};
    for (const auto& [shape, make] : shapes) {
        size_t kept1 = 0, kept2 = 0;
        const double s1 = SimplifySeconds(make(100'000), kept1);
        const double s2 = SimplifySeconds(make(1'000'000), kept2);
        std::printf(
            "simplify, %s: 100,000 points %8.1f ms (%zu kept), 1,000,000 points %8.1f ms (%zu kept)\n", shape,
            s1 * 1e3, kept1, s2 * 1e3, kept2);
        std::printf("  growth over 10x the points: %.1fx (10 linear, about 12 N log N)\n", s2 / s1);
    }
    return 0;
}

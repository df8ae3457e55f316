// Machining operations in the drawing file and in the CNC tree:
//   SaveOps / LoadOps   a drawing whose operations hold 1,000,000 toolpath vertices (some 56 MB)
//                       saved to a file and opened again (the operations replaced);
//   PlainWrite / Read   the same number of bytes written to a new file (synced and renamed, as a
//                       save does) and read back whole into one buffer: the floor the two above
//                       are held to;
//   FillTree/N          N operations listed in the CNC tree on a Qt tree widget (offscreen).
// Printed after the runs: the save against the plain write and the first load in a new process
// against the first plain read there (both meet new memory, which on some machines costs more
// than the reading) (goal: within 2x), the repeated load and read, and the tree's time per
// operation at each N (flat when filling is linear).
#include "CncTreeWidget.h"
#include "FreshProcess.h"
#include "QVCmp.h"
#include "QVRegistry.h"
#include "QVServices.h"
#include "UnitOpManager.h"

#include <QApplication>
#include <QTreeWidget>

#include "KeepingReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t Operations = 100;
constexpr int32_t CurvesPerOperation = 10;
constexpr int32_t VerticesPerCurve = 1000;

std::string PathOf(const char* Kind)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/rastrel-bench-ops-" + std::to_string(getpid()) + "-" +
           Kind;
}

void FillOperations(TOpManager& Manager, int32_t Count, int32_t Curves, int32_t Vertices)
{
    for (int32_t i = 0; i < Count; ++i) {
        auto op = std::make_unique<TOpManagerField>(i % 2 ? otPocket : otContour);
        op->Description = "operation " + std::to_string(i);
        for (int32_t c = 0; c < Curves; ++c) {
            auto curve = std::make_unique<TCurvaNci3d>();
            curve->Vertices.reserve(size_t(Vertices));
            for (int32_t v = 0; v < Vertices; ++v)
                curve->AddVertex(TAVertice3d::CreateFull(
                    v % 3 == 0 ? 1 : 0, {v * 0.1, c * 0.5, -1.0 - c * 0.1}, {v * 0.1 - 1, c * 0.5, -1}, v));
            op->Curves.push_back(std::move(curve));
        }
        Manager.AddOperation(std::move(op));
    }
}

size_t FileSize(const std::string& Path)
{
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
}

struct TLargeDrawing {
    TLargeDrawing()
    {
        RegisterDrawingClasses();
        FillOperations(OpManager, Operations, CurvesPerOperation, VerticesPerCurve);
        OpManager.InstallFileHooks();
        Drawing.SaveToFile(File);
        Size = FileSize(File);
    }
    ~TLargeDrawing() { std::remove(File.c_str()); }
    TQV_01Cmp2D Drawing;
    std::string File = PathOf("drawing.pnc");
    size_t Size = 0;
};

TLargeDrawing& Large()
{
    static TLargeDrawing large;
    return large;
}

void SaveOps(benchmark::State& State)
{
    TLargeDrawing& large = Large();
    for (auto _ : State)
        large.Drawing.SaveToFile(large.File);
    State.counters["MB"] = double(large.Size) / 1e6;
}

void LoadOps(benchmark::State& State)
{
    TLargeDrawing& large = Large();
    // Once untimed: the loads timed then meet the memory a previous one freed, as the reads
    // beside them meet their buffer. The first load is timed apart, in a new process.
    large.Drawing.LoadFromFile(large.File, false);
    for (auto _ : State)
        large.Drawing.LoadFromFile(large.File, false);
    if (OpManager.Count() != Operations ||
        OpManager.Operations[0]->ToolpathVertexCount() != int64_t(CurvesPerOperation) * VerticesPerCurve)
        State.SkipWithError("the operations did not read back");
}

constexpr size_t Piece = size_t(1) << 20;

void PlainWrite(benchmark::State& State)
{
    const size_t size = Large().Size;
    const std::vector<uint8_t> bytes(size, 0x5A);
    const std::string path = PathOf("plain"), temp = path + ".new";
    for (auto _ : State) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (size_t done = 0; fd >= 0 && done < size;) {
            const size_t n = std::min(size - done, Piece);
            if (::write(fd, bytes.data() + done, n) != ssize_t(n))
                std::abort();
            done += n;
        }
        if (fd < 0 || ::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0)
            std::abort();
    }
    std::remove(path.c_str());
}

// Repeated reads into the one buffer, as repeated loads reuse the memory the previous one freed.
void PlainRead(benchmark::State& State)
{
    const std::string& file = Large().File;
    std::vector<uint8_t> bytes(FileSize(file));
    ReadWhole(file, bytes.data(), bytes.size());
    for (auto _ : State)
        ReadWhole(file, bytes.data(), bytes.size());
}

// The first load, and the first plain read, in a process made for it: the best of three.
double FirstUseSeconds(const std::function<void()>& Section)
{
    // Whatever the benchmarks left is given back, so the child meets new memory.
    OpManager.Clear();
    ::malloc_trim(0);
    double best = 1e9;
    for (int i = 0; i < 3; ++i)
        best = std::min(best, InFreshProcess([&] { return MeasureFirstUse(Section); }).Seconds);
    return best;
}

void FillTree(benchmark::State& State)
{
    const int32_t count = int32_t(State.range(0));
    TOpManager manager;
    FillOperations(manager, count, 1, 2);
    for (auto _ : State) {
        QTreeWidget widget;
        TCncTreeWidget tree(widget, nullptr, nullptr);
        manager.InitTree(&tree);
        if (widget.topLevelItem(0)->childCount() != count)
            State.SkipWithError("not every operation listed");
        manager.InitTree(nullptr);
    }
    State.SetComplexityN(count);
}

BENCHMARK(SaveOps)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LoadOps)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(FillTree)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& s = reporter.Seconds;
    const auto ratio = [&](const char* a, const char* b, const char* Goal) {
        if (s.count(a) && s.count(b) && s[b] > 0)
            std::printf("%-28s %8.1f ms vs %8.1f ms   ratio %.2f (%s)\n", a, s[a] * 1e3, s[b] * 1e3,
                        s[a] / s[b], Goal);
    };
    std::printf("\n%zu bytes, %d toolpath vertices\n", Large().Size,
                Operations * CurvesPerOperation * VerticesPerCurve);
    ratio("SaveOps/iterations:3", "PlainWrite/iterations:3", "goal <= 2");
    // Repeated, the read is a copy within the page cache, while the load also writes its
    // vertices, 64 bytes each in memory, to memory that is no longer cached: shown, not held to.
    ratio("LoadOps/iterations:10", "PlainRead/iterations:10", "repeated, shown only");
    if (s.count("LoadOps/iterations:10")) {
        TLargeDrawing& large = Large();
        const double load = FirstUseSeconds([&] { large.Drawing.LoadFromFile(large.File, false); });
        const double read = FirstUseSeconds([&] {
            const auto bytes = std::make_unique_for_overwrite<uint8_t[]>(large.Size);
            ReadWhole(large.File, bytes.get(), large.Size);
        });
        std::printf("%-28s %8.1f ms vs %8.1f ms   ratio %.2f (goal <= 2)\n", "first load, new process",
                    load * 1e3, read * 1e3, load / read);
    }
    for (const char* n : {"FillTree/1000", "FillTree/2500", "FillTree/5000", "FillTree/10000"})
        if (s.count(n))
            std::printf("%-16s %.1f us per operation\n", n, s[n] * 1e6 / std::stoi(std::string(n).substr(9)));
    benchmark::Shutdown();
    OpManager.Clear();
    return 0;
}

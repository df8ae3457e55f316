// Tool libraries:
//   LoadLibrary   a mill library of 100,000 records (12.4 MB) read from its file into the list;
//   PlainRead     the same file's bytes read whole: the floor the load is held to.
// Printed after the runs: the load against the plain read (goal: within 1.5x), each run in the
// same process, and the first load of a new program (a fresh process, the file in the page cache)
// against a plain read there, beside what taking the records' new memory from the kernel alone
// costs.
#include "FreshProcess.h"
#include "KeepingReporter.h"
#include "QVStream.h"
#include "UnitLibrerie.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int32_t Records = 100000;

struct TLibraryFile {
    TLibraryFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        File = std::string(tmp && *tmp ? tmp : "/tmp") + "/rastrel-bench-toollib-" +
               std::to_string(getpid()) + ".tlb";
        TFresaLib lib;
        for (int32_t i = 0; i < Records; ++i) {
            auto rec = std::make_unique<TDatiUtFresa>();
            rec->Name = "Flat end mill number " + std::to_string(i);
            rec->ToolNumber = i;
            rec->Diameter = 1 + i % 20;
            rec->Feed = 500;
            lib.AddRecord(std::move(rec));
        }
        lib.SaveFile(File);
        struct stat st {};
        Size = ::stat(File.c_str(), &st) == 0 ? size_t(st.st_size) : 0;
    }
    ~TLibraryFile() { std::remove(File.c_str()); }
    std::string File;
    size_t Size = 0;
};

TLibraryFile& Library()
{
    static TLibraryFile file;
    return file;
}

void LoadLibrary(benchmark::State& State)
{
    const TLibraryFile& file = Library();
    for (auto _ : State) {
        TFresaLib lib;
        if (lib.ReadFile(file.File) != TLibraryLoad::Loaded || lib.Count() != Records)
            State.SkipWithError("the library did not read back");
    }
    State.counters["MB"] = double(file.Size) / 1e6;
}

void PlainRead(benchmark::State& State)
{
    const TLibraryFile& file = Library();
    for (auto _ : State) {
        std::vector<uint8_t> bytes(file.Size);
        ReadWhole(file.File, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
}

// Both keep what they read past the measurement: the time is the reading's, and the new memory
// counted is what the result holds (huge pages are counted while they are mapped).
TFirstUse FirstLoad()
{
    return InFreshProcess([] {
        TFresaLib lib;
        return MeasureFirstUse([&] {
            if (lib.ReadFile(Library().File) != TLibraryLoad::Loaded || lib.Count() != Records)
                std::abort();
        });
    });
}

TFirstUse FirstPlainRead()
{
    return InFreshProcess([] {
        std::vector<uint8_t> bytes;
        return MeasureFirstUse([&] {
            bytes.resize(Library().Size);
            ReadWhole(Library().File, bytes.data(), bytes.size());
            benchmark::DoNotOptimize(bytes.data());
        });
    });
}

BENCHMARK(LoadLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& s = reporter.Seconds;
    if (s.count("LoadLibrary") && s.count("PlainRead") && s["PlainRead"] > 0)
        std::printf(
            "\n%d records, %zu bytes: load %.1f ms vs plain read %.1f ms   ratio %.2f (goal <= 1.5)\n",
            Records, Library().Size, s["LoadLibrary"] * 1e3, s["PlainRead"] * 1e3,
            s["LoadLibrary"] / s["PlainRead"]);
    // The median of five first loads, each in a process of its own. The file is made here first,
    // also when the runs above were filtered out, so that no child makes it in its measurement.
    Library();
    std::vector<TFirstUse> loads, reads;
    for (int i = 0; i < 5; ++i) {
        loads.push_back(FirstLoad());
        reads.push_back(FirstPlainRead());
    }
    const auto median = [](std::vector<TFirstUse> v) {
        std::sort(v.begin(), v.end(),
                  [](const TFirstUse& a, const TFirstUse& b) { return a.Seconds < b.Seconds; });
        return v[v.size() / 2];
    };
    const TFirstUse load = median(loads), read = median(reads);
    std::printf("first load in a fresh process: %.1f ms vs plain read %.1f ms   ratio %.2f (goal <= 1.5); "
                "%.1f MB new memory, %.1f ms of it taking the pages from the kernel alone\n",
                load.Seconds * 1e3, read.Seconds * 1e3, load.Seconds / read.Seconds, load.NewBytes() / 1e6,
                FreshMemorySeconds(size_t(load.NewBytes())) * 1e3);
    return 0;
}

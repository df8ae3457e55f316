// Writing a contour of N vertices with the shipped ISO post into an NC file, beside the least such
// a program can cost: the same 3 N coordinates formatted with std::to_chars (three decimals) and
// saved the same safe way, in the same run. "lines/s" is the writer's speed; "writer_over_to_chars" its time
// over the reference's (goal: 3 or less); "ns_per_vertex" at two sizes shows whether it stays linear.
#include "FileReplace.h"
#include "IniFile.h"
#include "UnitGCode.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A zig-zag contour at one depth: every move changes X and Y, so no word is left out.
std::vector<TAVertice3d> Contour(int64_t N)
{
    std::vector<TAVertice3d> v;
    v.reserve(static_cast<size_t>(N));
    for (int64_t i = 0; i < N; ++i)
        v.push_back(TAVertice3d::CreateFull(
            0, {static_cast<double>(i % 1000) * 0.125, static_cast<double>(i) * 0.001, -1.5}, {}, 0));
    return v;
}

std::string TempName()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rastrel-bench-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        std::abort();
    ::close(fd);
    return pattern;
}

// The reference: three numbers a vertex, to_chars into one buffer, saved at once.
void ToCharsProgram(const std::vector<TAVertice3d>& Vertices, const std::string& Name)
{
    std::string text;
    text.reserve(Vertices.size() * 32);
    char buf[64];
    for (const TAVertice3d& v : Vertices) {
        for (double d : {v.Point.X, v.Point.Y, v.Point.Z}) {
            const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 3);
            text.append(buf, end);
            text.push_back(' ');
        }
        text.append("\r\n");
    }
    // Saved as the writer saves: a new file beside the old one, synced, renamed over it.
    ReplaceFileContents(Name, text.data(), text.size());
}

void WriterProgram(TScriveGCode& W, const TGCodeOperation& Op)
{
    W.BeginProgram(Op);
    W.WriteOperation(Op, 0);
    W.EndProgram(Op);
    W.SaveToFile();
}

void BM_ContourOverToChars(benchmark::State& state)
{
    const auto vertices = Contour(state.range(0));
    TScriveGCode writer;
    TMemIniFile ini(std::string(RASTREL_SOURCE_DIR) + "/resources/pst/ISO.pst");
    if (!ini.Load())
        std::abort();
    writer.ReadPost(ini, "ISO", 1);
    TGCodeOperation op;
    op.Values.Title = "Contour";
    op.Values.ToolNumber = 1;
    op.Values.Feed = 600;
    op.Values.PlungeFeed = 200;
    op.Values.ZRapid = 2;
    op.Paths.push_back({vertices, 0, 0});
    const std::string ours = TempName(), reference = TempName();
    writer.SetFileName(ours);
    double refTime = 0, ourTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ToCharsProgram(vertices, reference);
        const auto t1 = std::chrono::steady_clock::now();
        WriterProgram(writer, op);
        const auto t2 = std::chrono::steady_clock::now();
        refTime += std::chrono::duration<double>(t1 - t0).count();
        ourTime += std::chrono::duration<double>(t2 - t1).count();
    }
    const auto n = static_cast<double>(state.range(0)) * static_cast<double>(state.iterations());
    state.counters["lines/s"] =
        static_cast<double>(writer.LineCount() + 1) * static_cast<double>(state.iterations()) / ourTime;
    state.counters["ns_per_vertex"] = ourTime / n * 1e9;
    state.counters["to_chars_ns_per_vertex"] = refTime / n * 1e9;
    state.counters["writer_over_to_chars"] = ourTime / refTime;
    std::remove(ours.c_str());
    std::remove(reference.c_str());
}

} // namespace

BENCHMARK(BM_ContourOverToChars)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();

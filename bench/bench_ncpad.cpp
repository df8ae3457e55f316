// The G-code editor on large programs: a file of a million lines opened into a tab, next to
// reading the same file into a string; Replace All over a growing number of matches, whose time
// per match must stay flat.
#include "NcPadTools.h"
#include "UnitNcPad.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::string WriteProgram(int Lines)
{
    const std::string path = "/tmp/rastrel-bench-ncpad-" + std::to_string(::getpid()) + ".nc";
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < Lines; ++i)
        out << "G1 X" << (i % 1000) << ".125 Y" << (i % 777) << ".5 F1200\r\n";
    return path;
}

void BM_OpenOverReadingIntoAString(benchmark::State& state)
{
    const std::string file = WriteProgram(int(state.range(0)));
    double editor = 0, plain = 0;
    // Each iteration times a plain read of the file into a string, then the editor open; the
    // counters give the mean seconds per iteration and the editor's time over the read's.
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            std::ifstream in(file, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            benchmark::DoNotOptimize(text.str().size());
        }
        auto t1 = Clock::now();
        ShowNcEditor(file, {});
        // One pass of the event loop, so that events queued by the open are handled inside the
        // timed span.
        QApplication::processEvents();
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(ncPadFrmMain->ActiveEditor()->document()->blockCount());
        // The form is deleted after every open, so the next iteration opens the file afresh.
        delete ncPadFrmMain.data();
        plain += std::chrono::duration<double>(t1 - t0).count();
        editor += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["editor_s"] = editor / n;
    state.counters["read_s"] = plain / n;
    state.counters["editor_over_read"] = editor / plain;
    std::remove(file.c_str());
}

void BM_ReplaceAll(benchmark::State& state)
{
    QString text;
    // Each line holds one "X1", so the match count equals range(0); 10000 lines give 10000
    // matches.
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "G1 X1 Y2\n";
    QPlainTextEdit editor;
    double seconds = 0;
    for (auto _ : state) {
        // The text is reset before each timed replace because the previous replace changed it;
        // this reset is outside the timing.
        editor.setPlainText(text);
        const auto t0 = Clock::now();
        const int count = NcPadReplaceAll(editor, "X1", "X12", 0, false, true);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(count);
    }
    // Mean seconds per iteration, divided by the match count, in nanoseconds.
    state.counters["ns_per_match"] = seconds / double(state.iterations()) / double(state.range(0)) * 1e9;
}

} // namespace

BENCHMARK(BM_OpenOverReadingIntoAString)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAll)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must be set before the QApplication is built so that no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Streaming a program to a GRBL controller (the fake one, on a pseudo-terminal, with blocks that
// take no time): the link through the serial port and the event loop, next to a plain client that
// writes a line and blocks until its answer, on the same kind of fake in the same run.
#include "GrblSession.h"

#include "FakeGrbl.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::string WriteProgram(int Lines)
{
    const std::string path = "/tmp/rastrel-bench-grbl-" + std::to_string(::getpid()) + ".nc";
    std::ofstream out(path, std::ios::binary);
    out << "G90 G21 F6000\n";
    for (int i = 1; i < Lines; ++i)
        out << "G1 X" << (i % 100) << " Y" << (i % 37) << "\n";
    return path;
}

// Writes each line and reads until its "ok"; the plainest correct client.
double SendAndWait(const std::string& Port, const std::string& File)
{
    const int fd = ::open(Port.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    std::string pending;
    const auto readLine = [&]() -> std::string {
        for (;;) {
            const size_t eol = pending.find('\n');
            if (eol != std::string::npos) {
                std::string line = pending.substr(0, eol);
                pending.erase(0, eol + 1);
                return line;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                std::abort();
            char buf[4096];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                std::abort();
            pending.append(buf, size_t(n));
        }
    };
    while (readLine().rfind("Grbl ", 0) != 0) {
    }
    std::ifstream in(File, std::ios::binary);
    const auto start = Clock::now();
    for (std::string line; std::getline(in, line);) {
        line += '\n';
        if (::write(fd, line.data(), line.size()) != ssize_t(line.size()))
            std::abort();
        while (readLine().rfind("ok", 0) != 0) {
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return seconds;
}

// The link as the program runs it: in an event loop that sleeps until the port or a timer wakes
// it. (A loop of processEvents with a time limit never sleeps: it would spin beside the
// controller and measure the spinning.)
double ThroughTheLink(const std::string& Port, const std::string& File)
{
    TGrblSession session;
    QEventLoop loop;
    session.OnReady = [&] { loop.quit(); };
    session.OnStreaming = [&](bool Streaming) {
        if (!Streaming)
            loop.quit();
    };
    if (!session.Open(QString::fromStdString(Port), 115200))
        std::abort();
    while (!session.Link().IsReady() || session.Link().AnswersOwed() > 0)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    session.Link().SetFileName(File);
    const auto start = Clock::now();
    if (!session.Link().SendFile(1))
        std::abort();
    if (session.Link().Streaming())
        loop.exec();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_StreamOverSendAndWait(benchmark::State& state)
{
    const std::string file = WriteProgram(int(state.range(0)));
    double plain = 0, link = 0;
    for (auto _ : state) {
        {
            TFakeGrbl grbl;
            plain += SendAndWait(grbl.PortName(), file);
        }
        {
            TFakeGrbl grbl;
            link += ThroughTheLink(grbl.PortName(), file);
        }
    }
    const double lines = double(state.range(0)) * double(state.iterations());
    state.counters["link_lines/s"] = lines / link;
    state.counters["send_and_wait_lines/s"] = lines / plain;
    state.counters["link_over_send_and_wait"] = link / plain;
    std::remove(file.c_str());
}

} // namespace

BENCHMARK(BM_StreamOverSendAndWait)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

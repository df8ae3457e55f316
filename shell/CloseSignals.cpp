#include "CloseSignals.h"

#include "QVVariabili.h"
#include "UnitMain.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The pipe's writing end, for the handler; -1 while no TCloseSignals is there.
volatile std::sig_atomic_t SignalPipe = -1;

void OnSignal(int Signal)
{
    // Nothing but the write: the main window's close runs from the event loop. A full pipe
    // already holds a signal for it.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(Signal);
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe, &number, 1);
    errno = saved;
}
} // namespace

TCloseSignals::TCloseSignals(TfrmMain& M) : Main(M)
{
    // Not inherited by the tracer and the other programs started; never blocks the handler.
    if (::pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // then the signals end the program as they did
    SignalPipe = Pipe[1];
    Notifier = std::make_unique<QSocketNotifier>(Pipe[0], QSocketNotifier::Read);
    QObject::connect(Notifier.get(), &QSocketNotifier::activated, Notifier.get(), [this] { Received(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // A system call that the signal breaks goes on.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &OldTerm);
    ::sigaction(SIGHUP, &action, &OldHup);
}

TCloseSignals::~TCloseSignals()
{
    if (Pipe[0] < 0)
        return;
    ::sigaction(SIGTERM, &OldTerm, nullptr);
    ::sigaction(SIGHUP, &OldHup, nullptr);
    SignalPipe = -1;
    Notifier.reset();
    ::close(Pipe[0]);
    ::close(Pipe[1]);
}

void TCloseSignals::Received()
{
    unsigned char numbers[16];
    const ssize_t count = ::read(Pipe[0], numbers, sizeof numbers);
    for (ssize_t k = 0; k < count; ++k) {
        if (Main.CloseUnderWay()) {
            // The user is asked, or a job holds the close, and the signal comes again: it ends the
            // program as it would have without us. We are in the event loop, not in the handler:
            // our private temporary folder can still go, as the normal close would remove it.
            RemoveTempPath();
            std::signal(numbers[k], SIG_DFL);
            std::raise(numbers[k]);
            return;
        }
        Main.CloseWhenFree();
    }
}

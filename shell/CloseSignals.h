#pragma once
// SIGTERM and SIGHUP (a plain kill, the end of the session, a closed terminal) close the program
// as its Exit command does, so that the settings and the recent files are written and a drawing
// with changes not saved is asked about. The handler only writes the signal's number into a pipe,
// whose reading end the event loop watches. A second signal while that close is under way (the
// question asked, or a long job still to end) ends the program at once, as the signal would have,
// but without leaving the private temporary folder behind.
#include <memory>

#include <signal.h>

class QSocketNotifier;
class TfrmMain;

class TCloseSignals {
public:
    // One at a time: the handlers go back to what they were when it goes.
    explicit TCloseSignals(TfrmMain& Main);
    ~TCloseSignals();
    TCloseSignals(const TCloseSignals&) = delete;
    TCloseSignals& operator=(const TCloseSignals&) = delete;

private:
    void Received();

    TfrmMain& Main;
    int Pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> Notifier;
    // What the signals did before.
    struct sigaction OldTerm = {};
    struct sigaction OldHup = {};
};

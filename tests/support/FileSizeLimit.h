#pragma once
// Files beyond a size cannot be written while a TFileSizeLimit lives: a write past it fails with
// EFBIG, as on a full disk, without filling one.
#include <csignal>
#include <sys/resource.h>

// What a write past the limit does besides failing: the signal it raises is ignored for the
// limit's life, or left as the program under test has set it (a test of the program's own start).
enum class TFileSizeSignal { Ignored, AsTheProgramSets };

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes, TFileSizeSignal Signal = TFileSizeSignal::Ignored)
        : SignalIgnored(Signal == TFileSizeSignal::Ignored)
    {
        ::getrlimit(RLIMIT_FSIZE, &Saved);
        if (SignalIgnored)
            OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, Saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &Saved);
        if (SignalIgnored)
            std::signal(SIGXFSZ, OldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit Saved{};
    bool SignalIgnored;
    void (*OldHandler)(int) = nullptr;
};

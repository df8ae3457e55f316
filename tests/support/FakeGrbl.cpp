/*
 * Emulates a GRBL controller on a pseudo-terminal so tests can drive it over a real serial path.
 * The constructor opens the pty, watches the slave path with inotify to count clients, and starts
 * a worker thread running Serve. Under Lock, Serve passes incoming bytes through Receive, then
 * alternates RunPlanner and ProcessLines, which builds lines and runs them through Execute into
 * ExecuteSystem or ExecuteGcode; a result of -1 keeps the line in Waiting to be retried on a later
 * pass. Replies go out through Answer and WriteAll and are recorded in Written and Events, which
 * the locked accessors copy for the test thread. Kill stops the worker through the wake pipe.
 */
#include "FakeGrbl.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// GRBL's error numbers, as its serial protocol gives them.
enum : int {
    ExpectedCommandLetter = 1,
    BadNumberFormat = 2,
    InvalidStatement = 3,
    NegativeValue = 4,
    SettingDisabled = 5,
    IdleError = 8,
    SystemGcLock = 9,
    Overflow = 11,
    UnsupportedCommand = 20,
    ModalGroupViolation = 21,
    UndefinedFeedRate = 22,
    AxisCommandConflict = 24,
    WordRepeated = 25,
    InvalidLineNumber = 27,
    ValueWordMissing = 28,
    UnsupportedCoordSys = 29,
    G53InvalidMotionMode = 30,
    AxisWordsExist = 31,
    NoAxisWordsInPlane = 32,
    InvalidTarget = 33,
    ArcRadiusError = 34,
    NoOffsetsInPlane = 35,
    UnusedWords = 36,
    MaxValueExceeded = 38,
};
// SoftReset sends this as "ALARM:3" when a reset interrupts motion.
constexpr int AlarmAbortCycle = 3;
// ProcessLines keeps at most LineBufferSize - 1, that is 79, significant characters; one more sets
// LineOverflow, and the line is answered error:11 without being run.
constexpr size_t LineBufferSize = 80;
// Positions and feed are held in millimetres, so G20 values are multiplied by this.
constexpr double MmPerInch = 25.4;

// Rounds to the given number of decimals, so 1.5 gives "1.500" by default and "2" with decimals 0,
// as used for feed and speed.
std::string Fixed(double value, int decimals = 3)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Formats as "x,y,z" with three decimals each, the form used by status reports and the $# lines.
std::string Triple(const std::array<double, 3>& p)
{
    return Fixed(p[0]) + "," + Fixed(p[1]) + "," + Fixed(p[2]);
}

// GRBL's number reader: a sign, digits and at most one point; at least one digit.
bool ReadNumber(const std::string& line, size_t& at, double& value)
{
    // Advances at past the number it accepts: "-.5" reads -0.5, and "1.2.3" stops at the second
    // point with value 1.2, leaving the caller to refuse the rest.
    const size_t start = at;
    if (at < line.size() && (line[at] == '-' || line[at] == '+'))
        ++at;
    bool digits = false;
    bool point = false;
    while (at < line.size()) {
        const char c = line[at];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
        ++at;
    }
    if (!digits)
        return false;
    // strtod sees only the span that was accepted, so it cannot read further than the scan did.
    value = std::strtod(line.substr(start, at - start).c_str(), nullptr);
    return true;
}

} // namespace

TFakeGrbl::TFakeGrbl(TOptions options) : Options(options)
{
    char name[256] = {};
    int slave = -1;
    // Clients open the slave by the path in name; the fake keeps only the master.
    if (::openpty(&Master, &slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    SlaveName = name;
    // A serial line carries bytes as they are; clients set the same, this is for those that don't.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::close(slave);
    // Each opening and closing of the port is seen through the file system's notices on it.
    Watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The slave was closed before the watch was added, so the fake's own close is not counted as a
    // client.
    if (Watch < 0 || ::inotify_add_watch(Watch, SlaveName.c_str(), IN_OPEN | IN_CLOSE) < 0)
        throw std::runtime_error("cannot watch " + SlaveName);
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
    // Writing to this pipe lets Kill interrupt a poll that would otherwise wait forever. Both ends
    // are non-blocking, so Serve's drain stops once the pipe is empty.
    int wake[2];
    if (::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    WakeRead = wake[0];
    WakeWrite = wake[1];

    // $10 is the status mask read by StatusReport: the 1.1 default of 1 gives MPos only, and the
    // 0.9 default of 3 gives both MPos and WPos.
    const bool grbl11 = Options.Layout == TLayout::Grbl11;
    // These are all the settings $$ lists and the only numbers a $N=value line may set; $22 must
    // read "1" for $H to run.
    Settings = {{0, "10"},        {1, "25"},        {2, "0"},         {3, "0"},
                {4, "0"},         {5, "0"},         {6, "0"},         {10, grbl11 ? "1" : "3"},
                {11, "0.010"},    {12, "0.002"},    {13, "0"},        {20, "0"},
                {21, "0"},        {22, "0"},        {23, "0"},        {24, "25.000"},
                {25, "500.000"},  {26, "250"},      {27, "1.000"},    {30, "1000"},
                {31, "0"},        {32, "0"},        {100, "250.000"}, {101, "250.000"},
                {102, "250.000"}, {110, "500.000"}, {111, "500.000"}, {112, "500.000"},
                {120, "10.000"},  {121, "10.000"},  {122, "10.000"},  {130, "200.000"},
                {131, "200.000"}, {132, "200.000"}};
    // The worker starts last, because Serve reads the state set above straight away; it runs until
    // Kill.
    Worker = std::thread([this] { Serve(); });
}

TFakeGrbl::~TFakeGrbl()
{
    // Joining the worker here means it is gone before any member it uses is destroyed.
    Kill();
}

void TFakeGrbl::Kill()
{
    // A second call finds the thread already joined and does nothing.
    if (!Worker.joinable())
        return;
    Stopping = true;
    const char byte = 0;
    (void)!::write(WakeWrite, &byte, 1);
    // The worker is joined before the descriptors are closed, so it never uses a closed one.
    Worker.join();
    ::close(Master);
    ::close(Watch);
    ::close(WakeRead);
    ::close(WakeWrite);
    Master = Watch = WakeRead = WakeWrite = -1;
}

void TFakeGrbl::Serve()
{
    while (!Stopping) {
        // With no deadline pending, poll waits until a byte, a notice or a wake arrives.
        int timeout = -1;
        {
            std::lock_guard<std::mutex> guard(Lock);
            std::optional<Clock::time_point> next;
            // Picks the next moment at which time alone changes state: the end of the front block,
            // the end of hold deceleration or the end of homing.
            if (Machine == TState::Run && !Planner.empty())
                next = BlockEndsAt;
            else if (Machine == TState::Hold && !HoldAtRest)
                next = HoldRestAt;
            else if (Machine == TState::Home)
                next = HomeDoneAt;
            if (next) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*next - Clock::now());
                // Milliseconds are truncated, so 1 is added to avoid waking just before the
                // deadline: 4.6 ms left gives 5, and a deadline already passed gives 0.
                timeout = static_cast<int>(std::max<long long>(0, left.count() + 1));
            }
        }
        // Without a client the master reads as hung up at once: it is only read while one is there.
        pollfd fds[3] = {{WakeRead, POLLIN, 0}, {Watch, POLLIN, 0}, {Master, POLLIN, 0}};
        // The master is polled only while Clients is above zero.
        const int ready = ::poll(fds, Clients > 0 ? 3 : 2, timeout);
        // EINTR goes round again; any other poll error ends the worker loop.
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(WakeRead, drain, sizeof drain) > 0) {
            }
        }
        // The lock is not held during poll, so accessors can run while the worker waits, but it
        // covers everything from here to the end of the pass.
        std::lock_guard<std::mutex> guard(Lock);
        if (fds[1].revents & POLLIN)
            WatchClients();
        // With no client the master is not read, so nothing in it is consumed.
        if (Clients == 0)
            continue;
        unsigned char bytes[4096];
        // After a poll timeout this read fails with EAGAIN, got is negative and no bytes are
        // passed on.
        const ssize_t got = ::read(Master, bytes, sizeof bytes);
        // Only the drops from this pass are logged.
        const size_t lostBefore = Lost;
        for (ssize_t i = 0; i < got; ++i)
            Receive(bytes[i]);
        if (Lost > lostBefore)
            Events += "! lost " + std::to_string(Lost - lostBefore) + " bytes\n";
        // The reset is handled before the status request, and SoftReset's ClearInput clears
        // StatusWanted, so a '?' arriving in the same read as a ctrl-x gets no report.
        if (ResetWanted) {
            ResetWanted = false;
            SoftReset();
        }
        if (StatusWanted) {
            StatusWanted = false;
            Answer(StatusReport());
        }
        // Finishing blocks can free a waiting line, and running that line can queue a block, so
        // both repeat until ProcessLines consumes nothing.
        do
            RunPlanner();
        while (ProcessLines());
        // $C sets ResetWanted after its reply, and ProcessLines returns straight away, so the
        // reset comes before any further input.
        if (ResetWanted) { // leaving check mode resets
            ResetWanted = false;
            SoftReset();
        }
    }
}

void TFakeGrbl::WatchClients()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // The descriptor is non-blocking, so the loop reads every pending notice and stops when
        // none remain.
        const ssize_t got = ::read(Watch, buffer, sizeof buffer);
        if (got <= 0)
            return;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each notice is a header followed by len name bytes, so the next one starts after
            // both.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_OPEN) {
                // Only the first opener resets the board; later openers share the session that is
                // already running.
                if (++Clients == 1) {
                    // The board starts afresh when a client opens the port, and greets it.
                    ClearInput();
                    Planner.clear();
                    Machine = TState::Idle;
                    Target = Position;
                    Modal = TModal{};
                    G92 = {};
                    Banner();
                }
            } else if (event->mask & IN_CLOSE && Clients > 0 && --Clients == 0) {
                ClearInput();
            }
        }
    }
}

void TFakeGrbl::Receive(unsigned char byte)
{
    // While silent, every byte is dropped, real-time commands included, and none is counted as
    // lost.
    if (Silent)
        return;
    switch (byte) {
    case '?':
        StatusWanted = true;
        return;
    // Real-time bytes act at once, even in the middle of a line, and never enter Rx. Feed hold
    // takes effect only from Run, and decelerating lasts HoldTime.
    case '!':
        Events += "* hold\n";
        if (Machine == TState::Run) {
            Machine = TState::Hold;
            HoldAtRest = false;
            HoldRestAt = Clock::now() + Options.HoldTime;
        }
        return;
    // The timer restarts, so the front block gets a full BlockTime again after the resume.
    case '~':
        Events += "* resume\n";
        if (Machine == TState::Hold) {
            Machine = Planner.empty() ? TState::Idle : TState::Run;
            BlockEndsAt = Clock::now() + Options.BlockTime;
        }
        return;
    case 0x18:
        Events += "* reset\n";
        // The reset itself is left to Serve, which runs it after this pass's bytes have all been
        // received.
        ResetWanted = true;
        return;
    default:
        break;
    }
    if (byte >= 0x80) { // GRBL's extended real-time commands; none is acted on here
        char text[16];
        std::snprintf(text, sizeof text, "* 0x%02X\n", byte);
        Events += text;
        return;
    }
    // A byte that finds Rx full is dropped and counted, not held back, as with a client that
    // overruns the serial buffer.
    if (Rx.size() >= RxBufferSize) {
        ++Lost;
        return;
    }
    Rx.push_back(byte);
    // Peak records the highest fill of Rx.
    Peak = std::max(Peak, Rx.size());
}

void TFakeGrbl::ClearInput()
{
    // Drops buffered bytes, the partial line, the waiting line and pending requests; planner,
    // position and machine state are left alone.
    Rx.clear();
    LineBuffer.clear();
    RawLine.clear();
    Comment = false;
    RestIsComment = false;
    LineOverflow = false;
    Waiting.reset();
    StatusWanted = false;
    ResetWanted = false;
}

void TFakeGrbl::RunPlanner()
{
    const auto now = Clock::now();
    // The hold comes to rest once HoldRestAt has passed.
    if (Machine == TState::Hold && !HoldAtRest && now >= HoldRestAt)
        HoldAtRest = true;
    // Each block whose time has passed completes, moving Position to its target. With a BlockTime
    // of 10 ms and a call 25 ms after the front block's end, the blocks ending at +0, +10 and +20
    // ms all complete.
    while (Machine == TState::Run && !Planner.empty() && now >= BlockEndsAt) {
        Position = Planner.front().Target;
        Planner.pop_front();
        BlockEndsAt += Options.BlockTime;
    }
    // Run drops to Idle when the queue drains.
    if (Machine == TState::Run && Planner.empty())
        Machine = TState::Idle;
}

bool TFakeGrbl::ProcessLines()
{
    // Returns true when it consumed a byte or answered a waiting line, which tells Serve to run
    // the planner and try again.
    bool progressed = false;
    for (;;) {
        // A line that returned -1 is retried before any byte is read; while it waits, Rx fills up,
        // which gives the client flow control.
        if (Waiting) {
            const int result = Execute(*Waiting);
            if (result < 0)
                return progressed;
            Reply(result);
            Waiting.reset();
            progressed = true;
            // Returns before reading more so that Serve resets first.
            if (ResetWanted)
                return progressed;
        }
        if (Rx.empty() || Silent)
            return progressed;
        const char c = static_cast<char>(Rx.front());
        Rx.pop_front();
        progressed = true;
        // CR and LF each end a line, so "G0X1" followed by CR LF is answered twice, once for the
        // command and once "ok" for the empty line.
        if (c == '\n' || c == '\r') {
            // Received and the log keep the line as sent, with comments and spaces; lines that are
            // empty are not recorded.
            if (!RawLine.empty()) {
                Received.push_back(RawLine);
                Events += "< " + RawLine + "\n";
            }
            if (LineOverflow)
                Reply(Overflow);
            else if (LineBuffer.empty())
                Reply(0); // an empty or comment line is answered too, for keeping count
            else
                Waiting = LineBuffer;
            LineBuffer.clear();
            RawLine.clear();
            Comment = false;
            RestIsComment = false;
            LineOverflow = false;
            continue;
        }
        // RawLine takes every character, even those left out of LineBuffer.
        RawLine += c;
        // A parenthesised comment ends at ')', while ';' makes the rest of the line a comment.
        if (Comment) {
            if (c == ')')
                Comment = false;
        } else if (RestIsComment || c <= ' ' || c == '/') {
            // white space and control characters are dropped; block delete is not supported
        } else if (c == '(') {
            Comment = true;
        } else if (c == ';') {
            RestIsComment = true;
        } else if (LineBuffer.size() >= LineBufferSize - 1) {
            LineOverflow = true;
        } else {
            // Letters are uppercased, so the parsers see only capitals.
            LineBuffer += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        }
    }
}

int TFakeGrbl::Execute(const std::string& line)
{
    // line is never empty here, since Waiting is set only when LineBuffer is not empty. $ lines
    // are handled in every state; G-code is refused in Alarm and Home.
    if (line[0] == '$')
        return ExecuteSystem(line);
    if (Machine == TState::Alarm || Machine == TState::Home)
        return SystemGcLock;
    return ExecuteGcode(line);
}

void TFakeGrbl::Reply(int error)
{
    // A code of 0 is "ok"; any other code becomes "error:N".
    Answer(error == 0 ? "ok" : "error:" + std::to_string(error));
}

void TFakeGrbl::Answer(const std::string& line)
{
    // With Silent set or no client, nothing is written or recorded.
    if (Silent || Clients == 0)
        return;
    Written.push_back(line);
    Events += "> " + line + "\n";
    WriteAll(line + "\r\n");
}

void TFakeGrbl::WriteAll(const std::string& bytes)
{
    // A non-zero AnswerPiece splits replies into chunks with a 2 ms pause between them, while Lock
    // stays held, to model a slow link; zero writes in one go.
    const size_t piece = Options.AnswerPiece ? Options.AnswerPiece : bytes.size();
    for (size_t at = 0; at < bytes.size() && !Stopping;) {
        const size_t size = std::min(piece, bytes.size() - at);
        const ssize_t put = ::write(Master, bytes.data() + at, size);
        if (put > 0) {
            at += static_cast<size_t>(put);
            if (Options.AnswerPiece)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } else if (put < 0 && errno == EAGAIN) {
            pollfd out{Master, POLLOUT, 0};
            ::poll(&out, 1, 20);
        } else {
            return;
        }
    }
}

void TFakeGrbl::Banner()
{
    if (Clients == 0 || Silent || !Options.Greets)
        return;
    // The leading blank line goes out through WriteAll, so Written does not record it.
    WriteAll("\r\n");
    if (!Options.Banner.empty())
        Answer(Options.Banner);
    else
        Answer(Options.Layout == TLayout::Grbl11 ? "Grbl 1.1h ['$' for help]" : "Grbl 0.9j ['$' for help]");
    // A board still in Alarm after a reset adds the unlock hint.
    if (Machine == TState::Alarm)
        Answer("[MSG:'$H'|'$X' to unlock]");
}

void TFakeGrbl::SoftReset()
{
    // A reset while the machine moves may lose steps: GRBL will not trust its position until unlocked.
    const bool moving = Machine == TState::Run || Machine == TState::Home ||
                        (Machine == TState::Hold && !HoldAtRest && !Planner.empty());
    ClearInput();
    Planner.clear();
    if (moving) {
        Answer("ALARM:" + std::to_string(AlarmAbortCycle));
        Machine = TState::Alarm;
    } else if (Machine != TState::Alarm) {
        Machine = TState::Idle;
    }
    // Target is pulled back to Position, so queued but unfinished moves are forgotten and relative
    // moves restart from where the machine stands.
    Target = Position;
    Modal = TModal{};
    G92 = {};
    Banner();
}

// The caller must hold Lock. With a machine X of 10, an active offset of 3 and a G92 of 2, work X
// is 5.
std::array<double, 3> TFakeGrbl::WorkPositionLocked() const
{
    std::array<double, 3> work{};
    for (int i = 0; i < 3; ++i)
        work[i] = Position[i] - Wcs[Modal.Wcs][i] - G92[i];
    return work;
}

std::string TFakeGrbl::StatusReport() const
{
    const int mask = std::atoi(Settings.at(10).c_str());
    if (Options.Layout == TLayout::Grbl09) {
        static const char* const names[] = {"Idle", "Run", "Hold", "Alarm", "Check", "Home"};
        // The state name is taken by its value as an index into names.
        std::string report = std::string("<") + names[static_cast<int>(Machine)];
        if (mask & 1)
            report += ",MPos:" + Triple(Position);
        if (mask & 2)
            report += ",WPos:" + Triple(WorkPositionLocked());
        return report + ">";
    }
    std::string state;
    switch (Machine) {
    case TState::Idle:
        state = "Idle";
        break;
    case TState::Run:
        state = "Run";
        break;
    case TState::Hold:
        state = HoldAtRest ? "Hold:0" : "Hold:1";
        break;
    case TState::Alarm:
        state = "Alarm";
        break;
    case TState::Check:
        state = "Check";
        break;
    case TState::Home:
        state = "Home";
        break;
    }
    std::string report = "<" + state + "|";
    // On 1.1, bit 0 of $10 chooses MPos over WPos, and bit 1 adds Bf with the free planner blocks
    // and free Rx bytes.
    report += (mask & 1) ? "MPos:" + Triple(Position) : "WPos:" + Triple(WorkPositionLocked());
    if (mask & 2)
        report += "|Bf:" + std::to_string(PlannerBlocks - Planner.size()) + "," +
                  std::to_string(RxBufferSize - Rx.size());
    // Feed is reported only while moving, and spindle speed always.
    const bool moving = Machine == TState::Run || (Machine == TState::Hold && !HoldAtRest);
    report += "|FS:" + Fixed(moving ? Modal.Feed : 0, 0) + "," + Fixed(Modal.Speed, 0);
    return report + ">";
}

int TFakeGrbl::ExecuteSystem(const std::string& line)
{
    // The commands up to $H below run in any state; the rest need Idle or Alarm.
    const std::string s = line.substr(1);
    const bool grbl11 = Options.Layout == TLayout::Grbl11;
    if (s.empty()) {
        Answer(grbl11 ? "[HLP:$$ $# $G $I $N $x=val $Nx=line $J=line $SLP $C $X $H ~ ! ? ctrl-x]"
                      : "$$ (view Grbl settings)");
        return 0;
    }
    if (s == "G") {
        // Starts from a string of its own: GCC 12 at -O2 gives a false -Wrestrict on "G" + std::string.
        std::string modes = "G";
        modes += std::to_string(Modal.Motion) + " G" + std::to_string(54 + Modal.Wcs) + " G" +
                 std::to_string(Modal.Plane) + (Modal.Inches ? " G20" : " G21") +
                 (Modal.Incremental ? " G91" : " G90") + " G94 M" + std::to_string(Modal.Spindle) + " M" +
                 std::to_string(Modal.Coolant) + " T" + std::to_string(Modal.Tool) + " F" +
                 Fixed(Modal.Feed, 0) + " S" + Fixed(Modal.Speed, 0);
        Answer(grbl11 ? "[GC:" + modes + "]" : "[" + modes + "]");
        return 0;
    }
    if (s == "I" && !Options.IdentityReply.empty()) {
        Answer(Options.IdentityReply);
        return 0;
    }
    if (s == "I") {
        Answer(grbl11 ? "[VER:1.1h.20190825:]" : "[0.9j.20160726:]");
        if (grbl11)
            Answer("[OPT:V,15,128]");
        return 0;
    }
    if (s == "C") {
        // A second $C leaves check mode by asking for a soft reset, which Serve runs after this
        // reply.
        if (Machine == TState::Check) {
            Answer("[MSG:Disabled]");
            ResetWanted = true;
            return 0;
        }
        if (Machine != TState::Idle)
            return IdleError;
        Machine = TState::Check;
        Answer("[MSG:Enabled]");
        return 0;
    }
    if (s == "H") {
        // The setting text is compared exactly, so only "1" enables homing.
        if (Settings[22] != "1")
            return SettingDisabled;
        // The first $H returns -1 and stays in Waiting; Serve wakes at HomeDoneAt, and the retry
        // zeroes the position and replies ok, so homing takes at least 10 ms.
        if (Machine == TState::Home) {
            if (Clock::now() < HomeDoneAt)
                return -1;
            Position = Target = {};
            Machine = TState::Idle;
            return 0;
        }
        if (Machine != TState::Idle && Machine != TState::Alarm)
            return IdleError;
        Machine = TState::Home;
        HomeDoneAt =
            Clock::now() + std::max<Clock::duration>(Options.BlockTime, std::chrono::milliseconds(10));
        return -1;
    }
    if (Machine != TState::Idle && Machine != TState::Alarm)
        return IdleError;
    if (s == "$") {
        for (const auto& [number, value] : Settings)
            Answer("$" + std::to_string(number) + "=" + value);
        return 0;
    }
    if (s == "#") {
        // Lists G54 to G59 from Wcs, then fixed lines apart from G92.
        for (int i = 0; i < 6; ++i)
            Answer("[G" + std::to_string(54 + i) + ":" + Triple(Wcs[i]) + "]");
        Answer("[G28:0.000,0.000,0.000]");
        Answer("[G30:0.000,0.000,0.000]");
        Answer("[G92:" + Triple(G92) + "]");
        Answer("[TLO:0.000]");
        Answer("[PRB:0.000,0.000,0.000:0]");
        return 0;
    }
    if (s == "X") {
        // Outside Alarm, $X just answers ok.
        if (Machine == TState::Alarm) {
            Answer("[MSG:Caution: Unlocked]");
            Machine = TState::Idle;
        }
        return 0;
    }
    // $<number>=<value>
    size_t at = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9')
        ++at;
    // The value needs at least one digit followed by '='; "$100=250" gives setting 100 with the
    // text "250".
    if (at == 0 || at >= s.size() || s[at] != '=')
        return InvalidStatement;
    const int number = std::atoi(s.substr(0, at).c_str());
    size_t valueAt = at + 1;
    double value = 0;
    // The number must fill the rest of the line, so "$1=5x" is refused.
    if (!ReadNumber(s, valueAt, value) || valueAt != s.size())
        return BadNumberFormat;
    if (value < 0)
        return NegativeValue;
    if (!Settings.count(number))
        return InvalidStatement;
    // The value is stored as typed, so "$11=.5" is listed as ".5".
    Settings[number] = s.substr(at + 1);
    return 0;
}

// Parses into m, a copy of Modal, plus the word values, and checks everything before changing any
// state. State is committed only after the waits below, so a line that returns -1 can be run again
// unchanged.
int TFakeGrbl::ExecuteGcode(const std::string& line)
{
    // GRBL's modal groups: two words of one group in a line are refused.
    enum TGroup {
        GMotion,
        GNonModal,
        GPlane,
        GDistance,
        GArcDistance,
        GFeedMode,
        GUnits,
        GCutter,
        GTlo,
        GWcs,
        GPath,
        MStop,
        MSpindle,
        MCoolant,
        Groups
    };
    // Marks each modal group used by the line; take refuses a second word from the same group.
    bool used[Groups] = {};
    const auto take = [&used](TGroup g) {
        if (used[g])
            return false;
        used[g] = true;
        return true;
    };
    int motionWord = -1;
    // A .1 form is stored as ten times its whole number, so G28.1 is 280 and G92.1 is 920.
    int nonModal = -1; // 4, 10, 28, 280 (28.1), 30, 300, 53, 92, 920
    TModal m = Modal;
    int stop = -1;
    std::map<char, double> words;

    for (size_t at = 0; at < line.size();) {
        const char letter = line[at++];
        if (letter < 'A' || letter > 'Z')
            return ExpectedCommandLetter;
        double value = 0;
        if (!ReadNumber(line, at, value))
            return BadNumberFormat;
        const int whole = static_cast<int>(std::trunc(value));
        // The fraction is kept in hundredths: G91.1 gives a whole of 91 and 10, since 100 times
        // 0.0999... rounds to 10.
        const int mantissa = static_cast<int>(std::lround(100 * (value - whole)));
        if (letter == 'G') {
            bool ok = mantissa == 0;
            TGroup group = GMotion;
            switch (whole) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 80:
                motionWord = whole;
                break;
            case 4:
            case 10:
            case 53:
                group = GNonModal;
                nonModal = whole;
                break;
            case 28:
            case 30:
            case 92:
                group = GNonModal;
                // Only 28, 30 and 92 accept .1; G30.1 becomes 300.
                ok = mantissa == 0 || mantissa == 10;
                nonModal = whole * (mantissa ? 10 : 1);
                break;
            case 17:
            case 18:
            case 19:
                group = GPlane;
                m.Plane = whole;
                break;
            case 90:
            case 91:
                if (mantissa == 0) {
                    group = GDistance;
                    m.Incremental = whole == 91;
                } else {
                    group = GArcDistance; // only G91.1, the default, is supported
                    ok = whole == 91 && mantissa == 10;
                }
                break;
            case 93:
            case 94:
                group = GFeedMode;
                break;
            case 20:
            case 21:
                group = GUnits;
                m.Inches = whole == 20;
                break;
            case 40:
                group = GCutter;
                break;
            case 43:
                group = GTlo;
                ok = mantissa == 10;
                break;
            case 49:
                group = GTlo;
                break;
            case 54:
            case 55:
            case 56:
            case 57:
            case 58:
            case 59:
                group = GWcs;
                m.Wcs = whole - 54;
                break;
            case 61:
                group = GPath;
                break;
            default:
                ok = false;
            }
            if (!ok)
                return UnsupportedCommand;
            if (!take(group))
                return ModalGroupViolation;
        } else if (letter == 'M') {
            if (mantissa != 0)
                return UnsupportedCommand;
            TGroup group = MStop;
            switch (whole) {
            case 0:
            case 1:
            case 2:
            case 30:
                stop = whole;
                break;
            case 3:
            case 4:
            case 5:
                group = MSpindle;
                m.Spindle = whole;
                break;
            case 8:
            case 9: // M7 is left out of GRBL's default build
                group = MCoolant;
                m.Coolant = whole;
                break;
            default:
                return UnsupportedCommand;
            }
            if (!take(group))
                return ModalGroupViolation;
        } else if (std::string("FIJKLNPRSTXYZ").find(letter) != std::string::npos) {
            if (words.count(letter))
                return WordRepeated;
            words[letter] = value;
        } else {
            return UnsupportedCommand;
        }
    }

    for (const char letter : {'F', 'N', 'P', 'S', 'T'})
        if (words.count(letter) && words[letter] < 0)
            return NegativeValue;
    if (words.count('N') && words['N'] > 9999999)
        return InvalidLineNumber;
    if (words.count('T') && words['T'] > 255)
        return MaxValueExceeded;
    // Feed, axes, offsets and R are scaled; S, T, P and L are not. G20 F10 gives a feed of 254.
    const double scale = m.Inches ? MmPerInch : 1;
    if (words.count('F'))
        m.Feed = words['F'] * scale;
    if (words.count('S'))
        m.Speed = words['S'];
    if (words.count('T'))
        m.Tool = static_cast<int>(words['T']);
    if (motionWord >= 0)
        m.Motion = motionWord;

    const bool axisWords = words.count('X') || words.count('Y') || words.count('Z');
    // These commands use the axis words themselves, so the words cause no motion.
    const bool nonModalAxis = nonModal == 10 || nonModal == 28 || nonModal == 30 || nonModal == 92;
    if (nonModalAxis && motionWord >= 0 && motionWord != 80)
        return AxisCommandConflict;
    const bool motion = !nonModalAxis && (axisWords || (motionWord >= 0 && motionWord != 80));
    if (nonModal == 4 && !words.count('P'))
        return ValueWordMissing;
    // Tested against the motion mode after this line, so G53 needs G0 or G1 in effect.
    if (nonModal == 53 && m.Motion != 0 && m.Motion != 1)
        return G53InvalidMotionMode;
    if (!nonModalAxis && axisWords && m.Motion == 80)
        return AxisWordsExist;

    // Words the line actually used; any word left over gives error 36, so "G0 X1 R2" is refused
    // because R belongs only to arcs.
    std::set<char> consumed = {'F', 'N', 'S', 'T', 'X', 'Y', 'Z'};
    if (nonModal == 4)
        consumed.insert('P');

    // Offsets are changed on copies and committed only at the end.
    auto wcs = Wcs;
    auto g92 = G92;
    // Where the line's axis words put the machine.
    std::array<double, 3> target = Target;
    for (int i = 0; i < 3; ++i) {
        const char letter = static_cast<char>('X' + i);
        if (!words.count(letter))
            continue;
        const double v = words[letter] * scale;
        if (nonModal == 53)
            target[i] = v;
        else if (m.Incremental)
            target[i] = Target[i] + v;
        else
            target[i] = v + wcs[m.Wcs][i] + g92[i];
    }

    // L2 sets the offset directly, while L20 sets it so that the current Target reads v. P0 is the
    // active system and P1 to P6 are G54 to G59. With Target X at 12 and no G92, "G10 L20 P1 X0"
    // sets G54 X to 12.
    if (nonModal == 10) {
        if (!words.count('L') || !words.count('P'))
            return ValueWordMissing;
        const int l = static_cast<int>(words['L']);
        const int p = static_cast<int>(words['P']);
        if (p > 6)
            return UnsupportedCoordSys;
        if (l != 2 && l != 20)
            return UnsupportedCommand;
        if (l == 2 && words.count('R'))
            return UnsupportedCommand;
        const int system = p == 0 ? m.Wcs : p - 1;
        for (int i = 0; i < 3; ++i) {
            const char letter = static_cast<char>('X' + i);
            if (!words.count(letter))
                continue;
            const double v = words[letter] * scale;
            wcs[system][i] = l == 2 ? v : Target[i] - g92[i] - v;
        }
        consumed.insert({'L', 'P'});
    } else if (nonModal == 92) {
        for (int i = 0; i < 3; ++i) {
            const char letter = static_cast<char>('X' + i);
            if (words.count(letter))
                g92[i] = Target[i] - wcs[m.Wcs][i] - words[letter] * scale;
        }
    } else if (nonModal == 920) {
        g92 = {};
    }

    bool block = false;
    // G28 and G30 queue a move to machine zero, whatever axis words the line has.
    if (nonModal == 28 || nonModal == 30) {
        target = {};
        block = true;
    } else if (motion) {
        // Every mode but G0 needs a feed above zero.
        if (m.Motion != 0 && m.Feed <= 0)
            return UndefinedFeedRate;
        if (m.Motion == 2 || m.Motion == 3) {
            // The plane's two axes and the offsets that go with them.
            int a0 = 0, a1 = 1;
            char o0 = 'I', o1 = 'J';
            if (m.Plane == 18) {
                a0 = 2, a1 = 0, o0 = 'K', o1 = 'I';
            } else if (m.Plane == 19) {
                a0 = 1, a1 = 2, o0 = 'J', o1 = 'K';
            }
            const char l0 = static_cast<char>('X' + a0), l1 = static_cast<char>('X' + a1);
            if (!words.count(l0) && !words.count(l1))
                return NoAxisWordsInPlane;
            // x and y are the move within the plane, measured from the last Target.
            const double x = target[a0] - Target[a0];
            const double y = target[a1] - Target[a1];
            if (words.count('R')) {
                consumed.insert('R');
                if (x == 0 && y == 0)
                    return InvalidTarget;
                const double r = words['R'] * scale;
                // The chord may not exceed the diameter: X10 R4 gives 64 - 100 < 0, which is error
                // 34.
                if (4 * r * r - x * x - y * y < 0)
                    return ArcRadiusError;
            } else {
                if (!words.count(o0) && !words.count(o1))
                    return NoOffsetsInPlane;
                consumed.insert({o0, o1});
                const double i = words.count(o0) ? words[o0] * scale : 0;
                const double j = words.count(o1) ? words[o1] * scale : 0;
                const double r = std::hypot(i, j);
                const double targetR = std::hypot(x - i, y - j);
                const double deltaR = std::fabs(targetR - r);
                // Refused only if the two radii differ by over 0.005 and also by over 0.5 or 0.1
                // percent: with r at 10 a difference of 0.008 passes, with r at 1 it fails.
                if (deltaR > 0.005 && (deltaR > 0.5 || deltaR > 0.001 * r))
                    return InvalidTarget;
            }
        }
        // A motion word without axis words passes the checks but queues nothing.
        block = axisWords;
    }
    for (const auto& word : words)
        if (!consumed.count(word.first))
            return UnusedWords;

    // Spindle, coolant, dwell, offsets and program ends wait until the planned motion has run.
    const bool sync = used[MSpindle] || used[MCoolant] || nonModal == 4 || nonModal == 10 || stop >= 0;
    // Waits, with -1, until the queue has drained and any hold has ended; check mode never waits.
    if (sync && Machine != TState::Check && (!Planner.empty() || Machine == TState::Hold))
        return -1;
    // A full planner waits for a block to finish.
    if (block && Machine != TState::Check && Planner.size() >= PlannerBlocks)
        return -1;

    Modal = m;
    Wcs = wcs;
    G92 = g92;
    if (block) {
        Target = target;
        // In check mode, Target moves but nothing is queued, so lines are checked without motion.
        if (Machine != TState::Check) {
            Planner.push_back({target});
            // Queuing during a Hold leaves the machine held.
            if (Machine == TState::Idle) {
                Machine = TState::Run;
                BlockEndsAt = Clock::now() + Options.BlockTime;
            }
        }
    }
    // Program end restores these modes, while feed, speed, units and tool are kept.
    if (stop == 2 || stop == 30) {
        Modal.Motion = 1;
        Modal.Plane = 17;
        Modal.Incremental = false;
        Modal.Wcs = 0;
        Modal.Spindle = 5;
        Modal.Coolant = 9;
    } else if ((stop == 0 || stop == 1) && Machine != TState::Check) {
        Machine = TState::Hold;
        HoldAtRest = true;
    }
    return 0;
}

std::vector<std::string> TFakeGrbl::Lines() const
{
    std::lock_guard<std::mutex> guard(Lock);
    // Each accessor returns a copy taken under Lock.
    return Received;
}

std::vector<std::string> TFakeGrbl::Answers() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Written;
}

std::string TFakeGrbl::Log() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Events;
}

size_t TFakeGrbl::LostBytes() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Lost;
}

size_t TFakeGrbl::PeakRxFill() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Peak;
}

std::string TFakeGrbl::State() const
{
    std::lock_guard<std::mutex> guard(Lock);
    // Uses the same order of names as the 0.9 status report.
    static const char* const names[] = {"Idle", "Run", "Hold", "Alarm", "Check", "Home"};
    return names[static_cast<int>(Machine)];
}

std::array<double, 3> TFakeGrbl::MachinePosition() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return Position;
}

std::array<double, 3> TFakeGrbl::WorkPosition() const
{
    std::lock_guard<std::mutex> guard(Lock);
    return WorkPositionLocked();
}

bool TFakeGrbl::WaitUntil(const std::function<bool(const TFakeGrbl&)>& done,
                          std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    // done is called without Lock held and usually calls the locking accessors; it is checked once
    // even when timeout is zero, and false means the time ran out.
    while (!done(*this)) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void TFakeGrbl::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> guard(Lock);
    // While silent, input is dropped, lines stop being processed and nothing is written; bytes
    // dropped in that time are not recovered when it is turned off.
    Silent = silent;
}

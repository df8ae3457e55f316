#pragma once
// A small GRBL controller on a pseudo-terminal, for testing what we send to a machine and how we
// read its answers. It keeps to GRBL's public serial protocol:
// - the banner when a client opens the port (as a board that resets on opening) and after a soft
//   reset (0x18), or none (a board that does not restart), or another firmware's;
// - a 128-byte receive buffer: bytes that arrive while it is full are lost and logged;
// - lines end at CR or at LF, each on its own (so CR LF is a line and an empty line: two answers);
// - every line is answered "ok" or "error:N" with GRBL's numbers, once it is parsed and, for a
//   motion, once the planner (15 blocks) has room; each block takes a set time to run;
// - the real-time bytes ? ! ~ 0x18 act at once, wherever they fall in a line;
// - $$ $# $G $I $X $H $C $N=value, alarms, a feed hold that must come to rest before a reset
//   keeps the position, and status reports in the layout of GRBL 1.1 ('|') or of 0.9 (',').
// The test reads what arrived, what was answered, the overflows and the peak buffer fill.
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TFakeGrbl {
public:
    enum class TLayout { Grbl11, Grbl09 };
    struct TOptions {
        TLayout Layout = TLayout::Grbl11;
        // How long the planner takes for each motion block; zero runs them at once.
        std::chrono::microseconds BlockTime{0};
        // How long a feed hold takes to bring the machine to rest.
        std::chrono::microseconds HoldTime{std::chrono::milliseconds(20)};
        // Above zero, every answer is written in pieces of this many bytes, a short pause apart.
        size_t AnswerPiece = 0;
        // The greeting after an opening and a reset; empty: GRBL's own of the layout.
        std::string Banner{};
        // False: a board that neither restarts when the port opens nor greets after a reset.
        bool Greets = true;
        // Not empty: a board of another firmware that answers $I with this line and "ok".
        std::string IdentityReply{};
    };
    static constexpr size_t RxBufferSize = 128;
    static constexpr size_t PlannerBlocks = 15;

    explicit TFakeGrbl(TOptions options);
    TFakeGrbl() : TFakeGrbl(TOptions{}) {}
    ~TFakeGrbl();
    TFakeGrbl(const TFakeGrbl&) = delete;
    TFakeGrbl& operator=(const TFakeGrbl&) = delete;

    // The path a client opens, like a serial port's device.
    const std::string& PortName() const { return SlaveName; }

    // Every line the controller took from its buffer, in order, without its line end; empty lines
    // are not listed.
    std::vector<std::string> Lines() const;
    // Every answer written, one entry a line, without line ends.
    std::vector<std::string> Answers() const;
    // What happened, one event a line: "< line", "> answer", "! lost N bytes", "* byte".
    std::string Log() const;
    size_t LostBytes() const;
    size_t PeakRxFill() const;
    std::string State() const; // "Idle", "Run", "Hold", "Alarm", "Check", "Home"
    std::array<double, 3> MachinePosition() const;
    std::array<double, 3> WorkPosition() const;

    // Waits until `done` holds (checked under the controller's lock) or the time runs out.
    bool WaitUntil(const std::function<bool(const TFakeGrbl&)>& done, std::chrono::milliseconds timeout);

    // Stops answering (a controller that hangs) or starts again.
    void SetSilent(bool silent);
    // Ends the controller at once, as when its cable is pulled: the client's reads fail.
    void Kill();

private:
    struct TBlock {
        std::array<double, 3> Target{};
    };
    struct TModal {
        int Motion = 0; // 0 1 2 3 80
        int Plane = 17;
        bool Inches = false;
        bool Incremental = false;
        int Wcs = 0; // G54 + Wcs
        int Spindle = 5;
        int Coolant = 9;
        double Feed = 0;
        double Speed = 0;
        int Tool = 0;
    };

    void Serve();
    void WatchClients();
    void Receive(unsigned char byte);
    bool ProcessLines();
    void RunPlanner();
    void Answer(const std::string& line);
    void Reply(int error);
    void WriteAll(const std::string& bytes);
    void Banner();
    void SoftReset();
    void ClearInput();
    std::string StatusReport() const;
    // Executes one line; returns the error number, 0 for "ok"; -1 while it waits for the planner.
    int Execute(const std::string& line);
    int ExecuteSystem(const std::string& line);
    int ExecuteGcode(const std::string& line);
    std::array<double, 3> WorkPositionLocked() const;

    TOptions Options;
    int Master = -1;
    int Watch = -1;
    int WakeRead = -1;
    int WakeWrite = -1;
    std::string SlaveName;
    std::thread Worker;
    std::atomic<bool> Stopping = false;

    mutable std::mutex Lock;
    int Clients = 0; // open file descriptions of the port
    std::deque<unsigned char> Rx;
    std::string LineBuffer;     // the line being taken from Rx, as GRBL keeps it
    std::string RawLine;        // the same with what GRBL throws away, for Lines()
    bool Comment = false;       // inside ( )
    bool RestIsComment = false; // after ;
    bool LineOverflow = false;
    std::optional<std::string> Waiting; // a line held until the planner has room
    std::vector<std::string> Received;
    std::vector<std::string> Written;
    std::string Events;
    size_t Lost = 0;
    size_t Peak = 0;
    bool Silent = false;
    bool StatusWanted = false;
    bool ResetWanted = false;

    enum class TState { Idle, Run, Hold, Alarm, Check, Home };
    TState Machine = TState::Idle;
    bool HoldAtRest = false;
    std::chrono::steady_clock::time_point HoldRestAt;
    std::chrono::steady_clock::time_point HomeDoneAt;
    std::deque<TBlock> Planner;
    std::chrono::steady_clock::time_point BlockEndsAt;
    std::array<double, 3> Position{};
    std::array<double, 3> Target{}; // where the planned motion ends
    TModal Modal;
    std::array<std::array<double, 3>, 6> Wcs{};
    std::array<double, 3> G92{};
    std::map<int, std::string> Settings;
};

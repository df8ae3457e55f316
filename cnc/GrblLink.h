#pragma once
// The link to a GRBL controller (`TGRBLCnc`): what goes over the wire, how the answers are cut
// into lines and read, the status reports, and the streaming of a G-code file. Qt-free: the bytes
// go out through the host, which owns the port and the status timer, and come back through
// `Receive`.
//
// Lines end with LF alone (GRBL ends a line at CR and at LF each, so CR LF would be two lines and
// two answers). Every line written owes one answer, "ok" or "error:N"; the link keeps the list of
// the answers it owes and writes the next line, a command's or the file's, only when none is owed.
// A command of several lines (a jog, a zeroing, a macro) or commands clicked faster than GRBL
// answers wait in the link's queue, so what it has sent never exceeds one line in GRBL's 128-byte
// buffer, and a refused file line stops the stream before the next one goes out.
#include <array>
#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// What the link needs of the window that holds it.
class TGrblLinkHost {
public:
    virtual ~TGrblLinkHost() = default;
    // Writes bytes to the port as they are.
    virtual void WriteBytes(const std::string& Bytes) = 0;
    // A line for the output memo, and the first lines to drop from it to keep it short.
    virtual void ShowLine(const std::string& Line) = 0;
    virtual void DropFirstLines(int Count) = 0;
    // The row counter ("12 / 340").
    virtual void ShowRows(const std::string& Text) = 0;
    // The controller greeted after an opening or a reset: commands may go out.
    virtual void Ready() {}
    // A streaming run began or ended; the controls that would mix into it follow.
    virtual void StreamingChanged(bool /*Streaming*/) {}
    // The controller owes answers and has not been heard for a while, or is heard again.
    virtual void SilenceChanged(bool /*Silent*/) {}
};

// One status report: "<Idle,MPos:1.000,2.000,3.000,WPos:...>" or "<Idle|MPos:1.000,2.000,3.000|FS:0,0>".
struct TGrblStatus {
    std::string State;                 // "Idle", "Run", "Hold" ...
    std::string SubState;              // GRBL 1.1's code after the state ("0" for "Hold:0")
    std::string Kind;                  // the first position's kind: "MPos" or "WPos"
    std::array<std::string, 3> Text{}; // its coordinates as reported, empty where not a number
    std::array<double, 3> Value{};     // the same as numbers
    std::array<bool, 3> Valid{};
    bool AllValid() const { return Valid[0] && Valid[1] && Valid[2]; }
};

// Reads a status report in either layout; a piece that is not a number is marked not valid.
// False when the line is not a report with a state and a position.
bool ParseGrblStatus(const std::string& Line, TGrblStatus& Status);

// Whether a line is the greeting of a GRBL-protocol firmware: "Grbl" in any letter case, optional
// letters ("GrblHAL"), a space and a version number ("Grbl 1.1h ['$' for help]").
bool IsGrblBanner(const std::string& Line);

// A number as GRBL writes one: an optional sign, digits and at most one point.
bool ParseGrblNumber(const std::string& Text, double& Value);

class TGRBLCnc {
public:
    // The memo keeps at most this many lines: above it the oldest half is dropped.
    static constexpr int MemoLimit = 400;
    static constexpr int MemoDrop = 200;
    // GRBL's receive buffer: a line longer than this (with its LF) would overrun it.
    static constexpr size_t RxBufferSize = 128;
    // Of a received line without LF only this much is kept.
    static constexpr size_t PendingLimit = 255;
    // Status polls an Abort waits for the machine to come to rest before it resets anyway.
    static constexpr int AbortHoldPolls = 8;

    using TClock = std::chrono::steady_clock;
    struct TTimes {
        // No greeting by then after an opening or a reset: the link asks with $I. Many boards do
        // not restart when the port opens; a reset instead could stop a running machine.
        std::chrono::milliseconds GreetingWait{2000};
        // Answers owed and nothing heard for this long: the controller is said to be silent.
        std::chrono::milliseconds SilenceLimit{5000};
    };

    explicit TGRBLCnc(TGrblLinkHost& Host);
    TGRBLCnc(const TGRBLCnc&) = delete;
    TGRBLCnc& operator=(const TGRBLCnc&) = delete;

    // The port opened: a soft reset, then the connect commands once the controller has greeted
    // and a status report has come after its greeting. Without a greeting in time the answer to
    // $I stands in for it.
    void Opened();
    // The port closed (by the user or because the device went away): a run ends.
    void Closed(const std::string& Why = {});
    // Bytes read from the port.
    void Receive(const char* Bytes, size_t Count);
    void Receive(const std::string& Bytes) { Receive(Bytes.data(), Bytes.size()); }
    // The status poll (every 250 ms while open): writes "?", moves an Abort on, asks a controller
    // that has not greeted with $I and tells when the controller falls silent.
    void Poll();

    // Single commands. Each answers false (after telling the memo why) when it cannot go out now:
    // the port is closed, the controller has not greeted, a file is streaming, an Abort waits for
    // the machine to stand, or its value is bad. Their lines queue behind the answers owed.
    bool SendCommand(const std::string& Line); // a typed line
    bool Home() { return SendCommand("$H"); }
    bool Unlock() { return SendCommand("$X"); }
    bool ViewParameters() { return SendCommand("$#"); }
    bool ViewParserState() { return SendCommand("$G"); }
    bool ToggleCheckMode() { return SendCommand("$C"); }
    // Axis words by the jog buttons' tags: 0 "X-", 1 "X", 2 "Y-", 3 "Y", 4 "Z-", 5 "Z".
    bool Jog(int Axis, const std::string& Step);
    // Words by the zero buttons' tags: 0 "X0", 1 "Y0", 2 "Z0", 3 "X0Y0Z0".
    bool Zero(int Axes);
    bool SelectWorkOffset(int Index); // 0 to 5 for G54 to G59
    bool SendMacro(const std::string& Macro);
    // $10=1 (machine position) or $10=2 (work position); kept for the next connect too.
    bool ReportMachinePosition(bool Machine);
    // Feed hold "!" and cycle resume "~"; real-time bytes, allowed during a run. No resume while an
    // Abort waits for the machine to stand: its reset would come in motion.
    bool Pause(bool Hold);
    // The soft reset alone: a run ends and files are not sent until the port is opened again.
    void Reset();

    // The file to stream; counting sets the row counter's total.
    void SetFileName(const std::string& Name) { FileName = Name; }
    const std::string& GetFileName() const { return FileName; }
    // Counts the lines of the file ("" / " / N"); -1 when it cannot be read (the memo says why).
    int CountFileLines();
    // Starts streaming the file Passes times; false (with the reason in the memo) when it cannot.
    bool SendFile(int Passes);
    // Ends a run and stops the machine: a feed hold now, a soft reset once it holds.
    void Abort();

    bool IsOpen() const { return PortOpen; }
    bool IsReady() const { return PortOpen && Greeted; }
    bool Streaming() const { return Run.Active; }
    bool CanCommand() const { return IsReady() && !Run.Active; }
    bool IsStopped() const { return Stopped; }
    int GetSentCount() const { return SentCount; }
    const std::string& GetTotalText() const { return TotalText; }
    size_t AnswersOwed() const { return Owed.size(); }
    // Command lines waiting for the answers owed.
    size_t LinesQueued() const { return Queued.size(); }
    // The last status report read, and whether one came since the link was made.
    const TGrblStatus& Status() const { return LastStatus; }
    bool HasStatus() const { return StatusSeen; }
    // The line the last run stopped at with a refusal or an alarm (0: none).
    int StoppedAtLine() const { return StopLine; }
    const std::string& StopReason() const { return StopText; }

    // Whether answers are owed and the controller has not been heard for the silence limit.
    bool IsSilent() const { return SilenceSaid; }

    int WorkOffset = 0;
    bool Verbose = false;
    bool ShowPosition = false;
    TTimes Times;
    // The time now; tests set a clock of their own.
    std::function<TClock::time_point()> Now = [] { return TClock::now(); };

private:
    struct TOwed {
        int FileLine = 0; // the file's line number of a streamed line; 0 for a command
        std::string Text;
    };
    struct TRun {
        bool Active = false;
        int PassesLeft = 0;
        int LineNumber = 0;
        int SentThisPass = 0;
        std::ifstream File;
    };
    enum class TAbort { None, HoldSent };
    // GRBL 0.9 reports a hold without telling whether the machine still slows down: it stands once
    // two hold reports in a row give the same position.
    struct THoldWatch {
        bool Seen = false;
        std::array<std::string, 3> At{};
    };

    // The line owed for $I carries this in place of a file line number.
    static constexpr int IdentityLine = -1;

    void EvaluateLine(const std::string& Line);
    void AwaitGreeting();
    void Identified(bool Error);
    void Stranger(const std::string& Line);
    void CheckSilence();
    void Answered(bool Error, const std::string& Line);
    void Greeting();
    void Connect();
    void Write(const std::string& Bytes);
    void WriteLine(const std::string& Line, int FileLine);
    void QueueLine(const std::string& Line);
    bool AtRest();
    bool Refuse(const std::string& Why);
    bool CommandAllowed();
    void Show(const std::string& Line);
    void Pump();
    bool OpenPass();
    void EndRun(const std::string& Why);
    void HoldRun(int Line, const std::string& What);
    void FinishAbort(const std::string& Why);
    void UpdateRows();

    TGrblLinkHost& Host;
    std::string PendingLine;
    std::string FileName;
    std::string TotalText;
    int SentCount = 0;
    bool Stopped = false;
    bool PortOpen = false;
    bool Greeted = false;
    // A greeting was read; the connect waits for a status report read after it.
    bool Syncing = false;
    TClock::time_point GreetingFrom{};
    TClock::time_point LastHeard{};
    bool IdentityAsked = false;
    bool IdentityVersion = false;
    bool IdentityUnansweredSaid = false;
    bool SilenceSaid = false;
    // A line from the device that is not a GRBL greeting, while none has come.
    std::string StrangeGreeting;
    bool MachinePosition = false;
    std::deque<TOwed> Owed;
    std::deque<std::string> Queued;
    TRun Run;
    TAbort AbortState = TAbort::None;
    int AbortPolls = 0;
    int IdleReports = 0;
    THoldWatch Hold09;
    int MemoLines = 0;
    TGrblStatus LastStatus;
    bool StatusSeen = false;
    int StopLine = 0;
    std::string StopText;
};

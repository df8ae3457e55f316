#include "GrblLink.h"

#include <charconv>

namespace {

bool StartsWith(const std::string& Text, const char* Prefix)
{
    return Text.rfind(Prefix, 0) == 0;
}

// Splits at any of the separators, dropping empty pieces.
std::vector<std::string> SplitAt(const std::string& Text, const char* Separators)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : Text) {
        if (std::string_view(Separators).find(c) != std::string_view::npos) {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

void SetCoordinates(TGrblStatus& Status, const std::string* Pieces, size_t Count)
{
    for (size_t i = 0; i < 3; ++i) {
        double value = 0;
        Status.Valid[i] = i < Count && ParseGrblNumber(Pieces[i], value);
        Status.Value[i] = Status.Valid[i] ? value : 0;
        Status.Text[i] = Status.Valid[i] ? Pieces[i] : std::string();
    }
}

// A jog step: digits with at most one point, above zero. Anything else could add words to the line.
bool IsPositiveStep(const std::string& Step)
{
    double value = 0;
    return !Step.empty() && Step[0] != '-' && Step[0] != '+' && ParseGrblNumber(Step, value) && value > 0;
}

std::string Trimmed(const std::string& Text)
{
    const size_t first = Text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return Text.substr(first, Text.find_last_not_of(" \t\r\n") - first + 1);
}

// GRBL acts on these bytes wherever they stand, also inside a comment: a file line must not carry
// them ("(Attention!)" would hold the machine).
std::string WithoutRealTimeBytes(const std::string& Line)
{
    std::string out;
    out.reserve(Line.size());
    for (const char c : Line) {
        const auto byte = static_cast<unsigned char>(c);
        if (c != '?' && c != '!' && c != '~' && byte != 0x18 && byte < 0x80)
            out += c;
    }
    return out;
}

bool IsAsciiLetter(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

bool IsAsciiDigit(char C)
{
    return C >= '0' && C <= '9';
}

// A time for a message: "5 s", "0.3 s".
std::string Seconds(std::chrono::milliseconds Time)
{
    const auto ms = Time.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        const std::string fraction = std::to_string(1000 + ms % 1000);
        text += "." + fraction.substr(1, fraction.find_last_not_of('0'));
    }
    return text + " s";
}

} // namespace

bool IsGrblBanner(const std::string& Line)
{
    static constexpr char word[] = "grbl";
    if (Line.size() < 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
        if ((Line[i] | 0x20) != word[i])
            return false;
    size_t at = 4;
    while (at < Line.size() && IsAsciiLetter(Line[at]))
        ++at;
    return at + 1 < Line.size() && Line[at] == ' ' && IsAsciiDigit(Line[at + 1]);
}

bool ParseGrblNumber(const std::string& Text, double& Value)
{
    size_t at = 0;
    if (at < Text.size() && (Text[at] == '-' || Text[at] == '+'))
        ++at;
    bool digits = false;
    bool point = false;
    for (size_t i = at; i < Text.size(); ++i) {
        if (Text[i] >= '0' && Text[i] <= '9')
            digits = true;
        else if (Text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digits)
        return false;
    // from_chars takes no '+' and reads '.' whatever the locale.
    const size_t from = Text[0] == '+' ? 1 : 0;
    const auto result = std::from_chars(Text.data() + from, Text.data() + Text.size(), Value);
    return result.ec == std::errc() && result.ptr == Text.data() + Text.size();
}

bool ParseGrblStatus(const std::string& Line, TGrblStatus& Status)
{
    const size_t open = Line.find('<');
    const size_t close = Line.rfind('>');
    if (open != 0 || close == std::string::npos || close <= open)
        return false;
    const std::string body = Line.substr(open + 1, close - open - 1);
    TGrblStatus status;
    if (body.find('|') != std::string::npos) {
        // GRBL 1.1: State[:code]|MPos:x,y,z|... in any order after the state.
        const std::vector<std::string> fields = SplitAt(body, "|");
        if (fields.empty())
            return false;
        const size_t colon = fields[0].find(':');
        status.State = fields[0].substr(0, colon);
        if (colon != std::string::npos)
            status.SubState = fields[0].substr(colon + 1);
        bool found = false;
        for (size_t i = 1; i < fields.size() && !found; ++i) {
            if (!StartsWith(fields[i], "MPos:") && !StartsWith(fields[i], "WPos:"))
                continue;
            status.Kind = fields[i].substr(0, 4);
            const std::vector<std::string> numbers = SplitAt(fields[i].substr(5), ",");
            SetCoordinates(status, numbers.data(), numbers.size());
            found = true;
        }
        if (!found || status.State.empty())
            return false;
    } else {
        // GRBL 0.9: State,MPos:x,y,z,WPos:x,y,z; the first position is the one $10 chose.
        const std::vector<std::string> pieces = SplitAt(body, ",:<>");
        if (pieces.size() <= 4)
            return false;
        status.State = pieces[0];
        status.Kind = pieces[1];
        SetCoordinates(status, pieces.data() + 2, 3);
    }
    Status = status;
    return true;
}

TGRBLCnc::TGRBLCnc(TGrblLinkHost& Host) : Host(Host) {}

void TGRBLCnc::Opened()
{
    PortOpen = true;
    Stopped = false;
    Owed.clear();
    Queued.clear();
    PendingLine.clear();
    AbortState = TAbort::None;
    LastHeard = Now();
    SilenceSaid = false;
    StrangeGreeting.clear();
    AwaitGreeting();
    // The soft reset: whatever the controller held from before is dropped, and it greets anew.
    Write("\x18");
}

void TGRBLCnc::Closed(const std::string& Why)
{
    if (Run.Active)
        EndRun("The port closed at line " + std::to_string(Run.LineNumber) + (Why.empty() ? "" : ": " + Why));
    else if (!Why.empty())
        Show(Why);
    PortOpen = false;
    Stopped = true;
    AwaitGreeting();
    Owed.clear();
    Queued.clear();
    AbortState = TAbort::None;
    if (SilenceSaid) {
        SilenceSaid = false;
        Host.SilenceChanged(false);
    }
}

void TGRBLCnc::AwaitGreeting()
{
    Greeted = false;
    Syncing = false;
    GreetingFrom = Now();
    IdentityAsked = false;
    IdentityVersion = false;
    IdentityUnansweredSaid = false;
}

void TGRBLCnc::Receive(const char* Bytes, size_t Count)
{
    if (Count > 0) {
        LastHeard = Now();
        if (SilenceSaid) {
            SilenceSaid = false;
            Show("The controller answers again.");
            Host.SilenceChanged(false);
        }
    }
    for (size_t i = 0; i < Count; ++i) {
        const char c = Bytes[i];
        if (c != '\n') {
            if (PendingLine.size() < PendingLimit)
                PendingLine += c;
            continue;
        }
        std::string line;
        line.swap(PendingLine);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            EvaluateLine(line);
    }
}

void TGRBLCnc::EvaluateLine(const std::string& Line)
{
    if (StartsWith(Line, "ok")) {
        Answered(false, Line);
    } else if (StartsWith(Line, "error")) {
        Show(Line);
        Answered(true, Line);
    } else if (Line[0] == '<') {
        if (Verbose)
            Show(Line);
        const bool read = ParseGrblStatus(Line, LastStatus);
        StatusSeen = StatusSeen || read;
        if (Syncing && PortOpen)
            Connect();
        if (read && AbortState == TAbort::HoldSent && AtRest())
            FinishAbort("");
    } else if (IsGrblBanner(Line)) {
        Show(Line);
        Greeting();
    } else if (StartsWith(Line, "ALARM")) {
        Show(Line);
        if (Run.Active)
            HoldRun(Run.LineNumber, Line);
    } else {
        Show(Line);
        if (Greeted || Syncing)
            return;
        // GRBL 1.1 and grblHAL answer $I with "[VER:1.1h.20190825:]", GRBL 0.9 with "[0.9j...]".
        if (IdentityAsked &&
            (StartsWith(Line, "[VER:") || (Line.size() > 1 && Line[0] == '[' && IsAsciiDigit(Line[1]))))
            IdentityVersion = true;
        else if (Line[0] != '[')
            Stranger(Line);
    }
}

// A line before any greeting that is not one: another firmware, or a wrong baud rate.
void TGRBLCnc::Stranger(const std::string& Line)
{
    if (!StrangeGreeting.empty())
        return;
    // Quoted in every refusal after it: a line of noise as long as any may not make those longer.
    StrangeGreeting = Line.substr(0, 80);
    Show("This is not the greeting of a GRBL controller: nothing is sent until one greets.");
}

void TGRBLCnc::Identified(bool Error)
{
    if (!Error && IdentityVersion) {
        Show("The controller gave its version for $I: taken as its greeting.");
        Connect();
        return;
    }
    Show("The device answered $I without a GRBL version: it is not taken for a GRBL controller, and "
         "nothing is sent to it.");
}

void TGRBLCnc::Answered(bool Error, const std::string& Line)
{
    if (Owed.empty())
        return;
    const TOwed owed = Owed.front();
    Owed.pop_front();
    if (owed.FileLine == IdentityLine) {
        Identified(Error);
        return;
    }
    if (Error && owed.FileLine > 0 && Run.Active) {
        HoldRun(owed.FileLine, Line + " (" + owed.Text + ")");
        return;
    }
    Pump();
}

void TGRBLCnc::Greeting()
{
    // A greeting means the controller started afresh: nothing it was sent is still owed, and what
    // waited to go out was meant for the machine before its restart.
    Owed.clear();
    Queued.clear();
    AbortState = TAbort::None;
    AwaitGreeting();
    StrangeGreeting.clear();
    if (Run.Active)
        HoldRun(Run.LineNumber, "the controller restarted");
    // A board that restarts when the port opens greets, and greets again after the soft reset
    // of the connect; the second greeting may still be on its way, however long after the first.
    // The controller answers a poll after every greeting it wrote before, so once a report is read
    // after this greeting no earlier one can follow: then the connect lines go out.
    Syncing = PortOpen;
}

void TGRBLCnc::Connect()
{
    Syncing = false;
    Greeted = true;
    // What came before the greeting was noise of the board's start, not another firmware.
    StrangeGreeting.clear();
    QueueLine(MachinePosition ? "$10=1" : "$10=2");
    QueueLine("$G");
    Host.Ready();
}

void TGRBLCnc::Poll()
{
    if (!PortOpen)
        return;
    Write("?");
    if (!Greeted && !Syncing && !IdentityAsked && Owed.empty() &&
        Now() - GreetingFrom >= Times.GreetingWait) {
        IdentityAsked = true;
        GreetingFrom = Now();
        Show("No greeting from the controller within " + Seconds(Times.GreetingWait) +
             ": asking for its version ($I) instead of resetting it.");
        WriteLine("$I", IdentityLine);
    }
    CheckSilence();
    if (AbortState == TAbort::HoldSent && ++AbortPolls >= AbortHoldPolls)
        FinishAbort(" (the controller did not report a hold)");
}

void TGRBLCnc::CheckSilence()
{
    if (SilenceSaid)
        return;
    if (Greeted || Syncing) {
        // Every poll owes a report: nothing heard for this long is a controller that hangs.
        if (Now() - LastHeard < Times.SilenceLimit)
            return;
        Show("The controller does not answer: nothing heard for " + Seconds(Times.SilenceLimit) +
             ". Still waiting; Abort and Reset still act.");
    } else {
        const bool owed = !Owed.empty() && Owed.front().FileLine == IdentityLine;
        if (!owed || IdentityUnansweredSaid || Now() - GreetingFrom < Times.GreetingWait)
            return;
        IdentityUnansweredSaid = true;
        Show("The controller does not answer $I either: check that it is switched on, the cable, the port "
             "and the baud rate. Still waiting for it.");
    }
    SilenceSaid = true;
    Host.SilenceChanged(true);
}

void TGRBLCnc::Write(const std::string& Bytes)
{
    Host.WriteBytes(Bytes);
}

void TGRBLCnc::WriteLine(const std::string& Line, int FileLine)
{
    Write(Line + "\n");
    Owed.push_back({FileLine, Line});
}

void TGRBLCnc::QueueLine(const std::string& Line)
{
    Queued.push_back(Line);
    Pump();
}

// Whether the last report, read during an Abort, shows the machine standing.
bool TGRBLCnc::AtRest()
{
    const std::string& state = LastStatus.State;
    // A report asked for before the hold may still be on its way: an idle machine counts once two
    // reports in a row say so.
    IdleReports = state == "Idle" ? IdleReports + 1 : 0;
    bool held09 = false;
    if (state == "Hold" && LastStatus.SubState.empty() && LastStatus.AllValid()) {
        held09 = Hold09.Seen && Hold09.At == LastStatus.Text;
        Hold09 = {true, LastStatus.Text};
    } else {
        Hold09 = {};
    }
    // GRBL 1.1 says "Hold:0" once the hold is complete; 0.8 says "Queue".
    return (state == "Hold" && LastStatus.SubState == "0") || state == "Queue" || held09 ||
           IdleReports >= 2 || state == "Alarm" || state == "Check";
}

void TGRBLCnc::Show(const std::string& Line)
{
    Host.ShowLine(Line);
    if (++MemoLines > MemoLimit) {
        Host.DropFirstLines(MemoDrop);
        MemoLines -= MemoDrop;
    }
}

bool TGRBLCnc::Refuse(const std::string& Why)
{
    Show(Why);
    return false;
}

bool TGRBLCnc::CommandAllowed()
{
    if (!PortOpen)
        return Refuse("The port is not open.");
    if (!Greeted && !StrangeGreeting.empty())
        return Refuse("The device on this port said \"" + StrangeGreeting +
                      "\", which is not the greeting of a GRBL controller: nothing is sent to it.");
    if (!Greeted)
        return Refuse("The controller has not answered yet.");
    if (Run.Active)
        return Refuse("A file is being sent: only Pause, Abort and Reset act now.");
    if (AbortState == TAbort::HoldSent)
        return Refuse("Abort: waiting for the machine to stand before the reset.");
    return true;
}

bool TGRBLCnc::SendCommand(const std::string& Line)
{
    const std::string line = Trimmed(Line);
    if (!CommandAllowed())
        return false;
    if (line.size() + 1 > RxBufferSize)
        return Refuse("The line is longer than the controller's buffer.");
    QueueLine(line);
    return true;
}

bool TGRBLCnc::Jog(int Axis, const std::string& Step)
{
    static const char* const words[] = {"X-", "X", "Y-", "Y", "Z-", "Z"};
    const std::string step = Trimmed(Step);
    if (Axis < 0 || Axis > 5)
        return false;
    if (!IsPositiveStep(step))
        return Refuse("The jog step must be a positive number: \"" + Step + "\"");
    if (!CommandAllowed())
        return false;
    QueueLine(std::string("G91G0") + words[Axis] + step);
    QueueLine("G90");
    return true;
}

namespace {

// G54 to G59. Built piece by piece: GCC 12 at -O2 gives a false -Wrestrict on "G" + std::string.
std::string OffsetWord(int Index)
{
    std::string word = "G";
    word += std::to_string(54 + Index);
    return word;
}

} // namespace

bool TGRBLCnc::Zero(int Axes)
{
    static const char* const words[] = {"X0", "Y0", "Z0", "X0Y0Z0"};
    if (Axes < 0 || Axes > 3 || !CommandAllowed())
        return false;
    QueueLine(std::string("G10L20P0") + words[Axes]);
    QueueLine(OffsetWord(WorkOffset));
    QueueLine("$G");
    return true;
}

bool TGRBLCnc::SelectWorkOffset(int Index)
{
    if (Index < 0 || Index > 5)
        return false;
    // Refused as a whole while streaming or aborting: the button pressed is not kept either.
    if (Run.Active || AbortState == TAbort::HoldSent)
        return CommandAllowed();
    WorkOffset = Index;
    if (!IsReady())
        return false;
    QueueLine(OffsetWord(Index));
    QueueLine("$G");
    return true;
}

bool TGRBLCnc::SendMacro(const std::string& Macro)
{
    if (!CommandAllowed())
        return false;
    // Each piece that ends with ';' is a line; text after the last ';' is not sent. A macro goes
    // whole or not at all.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = Macro.find(';'); end != std::string::npos; end = Macro.find(';', start)) {
        std::string line = Trimmed(Macro.substr(start, end - start));
        start = end + 1;
        if (line.empty())
            continue;
        if (line.size() + 1 > RxBufferSize)
            return Refuse("A macro line is longer than the controller's buffer.");
        lines.push_back(std::move(line));
    }
    for (const std::string& line : lines)
        QueueLine(line);
    return true;
}

bool TGRBLCnc::ReportMachinePosition(bool Machine)
{
    MachinePosition = Machine;
    if (!CommandAllowed())
        return false;
    QueueLine(Machine ? "$10=1" : "$10=2");
    return true;
}

bool TGRBLCnc::Pause(bool Hold)
{
    if (!PortOpen)
        return Refuse("The port is not open.");
    if (!Hold && AbortState == TAbort::HoldSent)
        return Refuse("Abort: waiting for the machine to stand before the reset.");
    Write(Hold ? "!" : "~");
    return true;
}

void TGRBLCnc::Reset()
{
    if (!PortOpen)
        return;
    Stopped = true;
    Write("\x18");
    if (Run.Active)
        EndRun("Reset at line " + std::to_string(Run.LineNumber) + ".");
    Owed.clear();
    Queued.clear();
    AwaitGreeting();
    AbortState = TAbort::None;
}

int TGRBLCnc::CountFileLines()
{
    int count = 0;
    if (!Stopped) {
        std::ifstream file(FileName, std::ios::binary);
        if (!file.is_open()) {
            Show("Cannot open " + FileName);
            return -1;
        }
        for (std::string line; !Stopped && std::getline(file, line);)
            ++count;
        if (file.bad()) {
            Show("Cannot read " + FileName);
            return -1;
        }
    }
    TotalText = " / " + std::to_string(count);
    return count;
}

bool TGRBLCnc::SendFile(int Passes)
{
    if (Run.Active)
        return Refuse("A file is being sent.");
    if (Stopped && PortOpen)
        return Refuse("After a reset, close and open the port again to send a file.");
    if (!CommandAllowed())
        return false;
    if (FileName.empty())
        return Refuse("No file chosen.");
    Run.PassesLeft = std::max(1, std::min(Passes, 99));
    if (!OpenPass())
        return false;
    SentCount = 0;
    StopLine = 0;
    StopText.clear();
    Run.Active = true;
    Host.StreamingChanged(true);
    UpdateRows();
    Pump();
    return true;
}

bool TGRBLCnc::OpenPass()
{
    Run.File.close();
    Run.File.clear();
    Run.File.open(FileName, std::ios::binary);
    Run.LineNumber = 0;
    Run.SentThisPass = 0;
    if (!Run.File.is_open())
        return Refuse("Cannot open " + FileName);
    return true;
}

void TGRBLCnc::Pump()
{
    while (Owed.empty()) {
        // Commands go before the file's next line.
        if (!Queued.empty()) {
            WriteLine(Queued.front(), 0);
            Queued.pop_front();
            continue;
        }
        if (!Run.Active)
            return;
        std::string line;
        if (std::getline(Run.File, line)) {
            ++Run.LineNumber;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            line = WithoutRealTimeBytes(line);
            if (line.size() + 1 > RxBufferSize) {
                HoldRun(Run.LineNumber, "the line is longer than the controller's buffer");
                return;
            }
            WriteLine(line, Run.LineNumber);
            ++SentCount;
            ++Run.SentThisPass;
            Show(line);
            UpdateRows();
            continue;
        }
        if (Run.File.bad()) {
            EndRun("Cannot read " + FileName + " after line " + std::to_string(Run.LineNumber) + ".");
            return;
        }
        // The pass is through and its last line answered.
        const bool empty = Run.SentThisPass == 0;
        if (--Run.PassesLeft <= 0 || empty) {
            EndRun("Sent " + std::to_string(SentCount) + " lines.");
            return;
        }
        if (!OpenPass()) {
            EndRun("");
            return;
        }
    }
}

void TGRBLCnc::EndRun(const std::string& Why)
{
    Run.Active = false;
    Run.File.close();
    if (!Why.empty())
        Show(Why);
    Host.StreamingChanged(false);
}

void TGRBLCnc::HoldRun(int Line, const std::string& What)
{
    StopLine = Line;
    StopText = What;
    EndRun("Stopped at line " + std::to_string(Line) + ": " + What);
}

void TGRBLCnc::Abort()
{
    if (!PortOpen)
        return;
    if (Run.Active)
        EndRun("Aborted at line " + std::to_string(Run.LineNumber) + ".");
    Queued.clear();
    // Only a reset empties the controller's planner; a reset in motion loses the position, so the
    // machine is held first and reset once it stands.
    Write("!");
    Show("Abort: feed hold (!) sent.");
    AbortState = TAbort::HoldSent;
    AbortPolls = 0;
    IdleReports = 0;
    Hold09 = {};
}

void TGRBLCnc::FinishAbort(const std::string& Why)
{
    AbortState = TAbort::None;
    Write("\x18");
    Show("Abort: soft reset (Ctrl-X) sent" + Why + ".");
    Owed.clear();
    Queued.clear();
    AwaitGreeting();
}

void TGRBLCnc::UpdateRows()
{
    Host.ShowRows(std::to_string(SentCount) + TotalText);
}

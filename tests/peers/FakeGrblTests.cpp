// The fake controller answers as GRBL does, so tests of our link and of our programs can trust it.
#include "CaseName.h"
#include "FakeGrbl.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <optional>

namespace {

using namespace std::chrono_literals;

// A plain serial client: raw bytes out, answer lines in.
class TPortClient {
public:
    // Keeps the open result as it is, so a failed open leaves Fd negative and IsOpen reports it;
    // O_NOCTTY stops the port from becoming the test process's controlling terminal.
    explicit TPortClient(const std::string& path) : Fd(::open(path.c_str(), O_RDWR | O_NOCTTY))
    {
        // Raw mode turns off echo, line editing and CR/LF translation, so single control bytes
        // such as "\x18", "!" and "?" reach the controller unchanged and the CR of each answer
        // arrives intact for ReadLine to strip.
        termios raw{};
        ::tcgetattr(Fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(Fd, TCSANOW, &raw);
    }
    ~TPortClient() { ::close(Fd); }
    TPortClient(const TPortClient&) = delete;
    TPortClient& operator=(const TPortClient&) = delete;

    bool IsOpen() const { return Fd >= 0; }

    // write may accept only part of the bytes, so the loop resends the rest; on an error or a
    // zero-byte write it returns quietly and leaves the remainder unsent.
    void Send(const std::string& bytes)
    {
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t put = ::write(Fd, bytes.data() + at, bytes.size() - at);
            if (put <= 0)
                return;
            at += static_cast<size_t>(put);
        }
    }

    // The next answer line without its line end; nothing when none comes in time or the port died.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = 3000ms)
    {
        // The deadline is fixed once, so the timeout bounds the whole call across several reads,
        // not each poll. Pending keeps bytes past the first newline for later calls: a read of
        // "ok\r\nerror:2\r\n" returns "ok" now and keeps "error:2\r\n" for the next call.
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const size_t eol = Pending.find('\n');
            if (eol != std::string::npos) {
                std::string line = Pending.substr(0, eol);
                Pending.erase(0, eol + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            // Checked before poll because poll treats a negative timeout as wait forever.
            if (left.count() <= 0)
                return std::nullopt;
            pollfd in{Fd, POLLIN, 0};
            // A timeout, a poll error or a read of zero or fewer bytes all end the call with
            // nothing; pending bytes without a newline stay buffered.
            if (::poll(&in, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char bytes[512];
            const ssize_t got = ::read(Fd, bytes, sizeof bytes);
            if (got <= 0)
                return std::nullopt;
            // Counts only reads that returned data, so a test can see that one answer line arrived
            // in several pieces.
            ++Reads;
            Pending.append(bytes, static_cast<size_t>(got));
        }
    }

    // Reads up to the greeting that a board sends when it starts.
    bool ReadBanner()
    {
        // Skips any lines before the greeting; rfind at position 0 is a prefix test. Returns false
        // when a read times out first.
        while (const auto line = ReadLine())
            if (line->rfind("Grbl ", 0) == 0)
                return true;
        return false;
    }

    // Sends one command and collects the answers through its "ok" or "error:N".
    std::vector<std::string> Command(const std::string& bytes)
    {
        // Informational lines such as "[GC:...]" are kept with the answer. On a timeout the lines
        // read so far are returned, so a failed comparison shows the partial list. Only the first
        // answer is awaited; any later ones stay unread.
        Send(bytes);
        std::vector<std::string> answers;
        while (const auto line = ReadLine()) {
            answers.push_back(*line);
            if (*line == "ok" || line->rfind("error:", 0) == 0)
                break;
        }
        return answers;
    }

    int Reads = 0;

private:
    int Fd;
    std::string Pending;
};

// Uses the same "ok" or "error:" test as Command, so line counting here agrees with how Command
// stops.
bool IsAnswer(const std::string& line)
{
    return line == "ok" || line.rfind("error:", 0) == 0;
}

// Sent may hold several lines or bare CRs; Answers lists every expected line in order,
// informational ones included.
struct TAnswerCase {
    const char* Name;
    std::string Sent;
    std::vector<std::string> Answers;
};
// Lets gtest print a failing case by its name instead of by its bytes.
void PrintTo(const TAnswerCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Every case starts from a fresh controller at the origin. The two-oks case holds because CR ends
// one line and the LF after it ends an empty one. Arc cases from (0,0) to (10,0): I5 puts the
// centre at (5,0), 5 from both ends; I3 puts it at (3,0), 3 from the start but 7 from the end; R4
// is below the half chord of 5. The long line is 113 characters before its newline.
const TAnswerCase AnswerCases[] = {
    {"rapid", "G0 X10 Y5\n", {"ok"}},
    {"feed move", "G1 X10 F100\n", {"ok"}},
    {"feed move without a feed", "G1 X10\n", {"error:22"}},
    {"CR LF is a line and an empty line", "G0 X1\r\n", {"ok", "ok"}},
    {"CR alone ends a line", "G0 X1\r", {"ok"}},
    {"comment line", "(only a comment)\n", {"ok"}},
    {"comment after a semicolon", "G0 X1 ; go (there)\n", {"ok"}},
    {"lower case", "g0 x1 y2\n", {"ok"}},
    {"cutter compensation", "G41 D1\n", {"error:20"}},
    {"tool change", "M6 T1\n", {"error:20"}},
    {"program number", "O1000\n", {"error:20"}},
    {"percent line", "%\n", {"error:1"}},
    {"absolute arc centres", "G90.1\n", {"error:20"}},
    {"relative arc centres", "G91.1\n", {"ok"}},
    {"mist coolant", "M7\n", {"error:20"}},
    {"spindle and flood", "M3 S1000 M8\n", {"ok"}},
    {"two motions", "G0 G1 X1 F10\n", {"error:21"}},
    {"word twice", "G1 X1 X2 F10\n", {"error:25"}},
    {"arc off its circle", "G2 X10 Y0 I3 J0 F100\n", {"error:33"}},
    {"arc on its circle", "G2 X10 Y0 I5 J0 F100\n", {"ok"}},
    {"arc without offsets", "G2 X10 Y0 F100\n", {"error:35"}},
    {"arc radius too small", "G2 X10 Y0 R4 F100\n", {"error:34"}},
    {"offsets on a line", "G1 X1 I2 F100\n", {"error:36"}},
    {"bad number", "G1 X- F100\n", {"error:2"}},
    {"negative feed", "G1 X1 F-5\n", {"error:4"}},
    {"line too long",
     "G1 X1 F100 (" + std::string(20, 'c') + ")" + std::string(80, '0') + "\n",
     {"error:11"}},
    {"work offset set", "G10 L20 P0 X0 Y0 Z0\n", {"ok"}},
    {"work system", "G56\n", {"ok"}},
    {"work system 59.1", "G59.1\n", {"error:20"}},
    {"parser state", "$G\n", {"[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]", "ok"}},
    {"setting", "$10=2\n", {"ok"}},
    {"unknown setting", "$99=1\n", {"error:3"}},
    {"unknown command", "$Q\n", {"error:3"}},
    {"homing while disabled", "$H\n", {"error:5"}},
    {"unlock while idle", "$X\n", {"ok"}},
    {"program end", "M2\n", {"ok"}},
};

class FakeGrblAnswer : public testing::TestWithParam<TAnswerCase> {};

TEST_P(FakeGrblAnswer, AnswersAsGrbl)
{
    TFakeGrbl grbl;
    TPortClient port(grbl.PortName());
    ASSERT_TRUE(port.ReadBanner());
    port.Send(GetParam().Sent);
    std::vector<std::string> answers;
    const auto& expected = GetParam().Answers;
    // Counts only answer lines, so the loop below reads until that many "ok" or "error:" lines
    // have come, collecting informational lines on the way; the CR LF case waits for two.
    const auto wanted = static_cast<size_t>(std::count_if(expected.begin(), expected.end(), IsAnswer));
    for (size_t oks = 0; oks < wanted;) {
        const auto line = port.ReadLine();
        // On a timeout the message prints the lines read so far.
        ASSERT_TRUE(line) << "answers so far: " << testing::PrintToString(answers);
        answers.push_back(*line);
        oks += IsAnswer(*line);
    }
    // Lines after the last expected answer are never read, so they are not checked.
    EXPECT_EQ(answers, expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, FakeGrblAnswer, testing::ValuesIn(AnswerCases), CaseName<TAnswerCase>);

// A program of moves and half-turn arcs with lines of many lengths; it ends at (10, y, -1).
std::vector<std::string> Program(int count)
{
    // Four setup lines come first; the loop stops one short of count and M2 makes exactly count
    // lines. For count 400 the loop adds 395 moves with y from 1 to 395; odd y means x = 10, and y
    // = 395 is a multiple of 5, so the last move is an arc to (10, 394) at the Z of -1 set here.
    std::vector<std::string> lines{"G21 G90 G17", "M3 S12000", "G0 X0 Y0 Z5", "G1 Z-1 F300"};
    int x = 0;
    for (int y = 1; lines.size() < static_cast<size_t>(count) - 1; ++y) {
        x = 10 - x;
        if (y % 5 == 0) // across to the other side on a half circle
            lines.push_back("G2 X" + std::to_string(x) + " Y" + std::to_string(y - 1) + " I" +
                            (x ? "5" : "-5") + " J0 (a half turn " + std::to_string(y) + ")");
        else
            lines.push_back("G1 X" + std::to_string(x) + ".0000 Y" + std::to_string(y) + ".0000");
    }
    lines.push_back("M2");
    return lines;
}

// Streams with character counting: never more unanswered bytes than the controller buffers.
std::vector<std::string> StreamCounting(TPortClient& port, const std::vector<std::string>& lines)
{
    // unanswered holds the byte length of each line sent but not yet answered, oldest first;
    // inBuffer is their sum, the bytes the controller may still hold.
    std::vector<std::string> answers;
    std::deque<size_t> unanswered;
    size_t inBuffer = 0;
    // Skips informational lines and frees the bytes of the oldest line for each answer; false on a
    // timeout, which ends the stream early with the answers so far.
    const auto readAnswer = [&] {
        while (const auto line = port.ReadLine()) {
            if (!IsAnswer(*line))
                continue;
            answers.push_back(*line);
            inBuffer -= unanswered.front();
            unanswered.pop_front();
            return true;
        }
        return false;
    };
    for (const auto& line : lines) {
        const std::string bytes = line + "\n";
        // Waits for answers until the next line fits; were the buffer 128 bytes with 120
        // outstanding, an 11-byte line would wait for at least one answer.
        while (inBuffer + bytes.size() > TFakeGrbl::RxBufferSize)
            if (!readAnswer())
                return answers;
        port.Send(bytes);
        unanswered.push_back(bytes.size());
        inBuffer += bytes.size();
    }
    // Collects the answers still owed after the last line went out.
    while (!unanswered.empty())
        if (!readAnswer())
            break;
    return answers;
}

TEST(FakeGrbl, CharacterCountingStreamsWithoutOverflow)
{
    // A 1 ms block time slows the planner enough for unanswered lines to pile up in the receive
    // buffer.
    TFakeGrbl grbl({.BlockTime = 1ms});
    TPortClient port(grbl.PortName());
    ASSERT_TRUE(port.ReadBanner());
    const auto program = Program(400);
    const auto answers = StreamCounting(port, program);

    EXPECT_EQ(answers, std::vector<std::string>(program.size(), "ok"));
    // The controller must have received every line intact and in order, not only answered them.
    EXPECT_EQ(grbl.Lines(), program);
    EXPECT_EQ(grbl.LostBytes(), 0u);
    EXPECT_LE(grbl.PeakRxFill(), TFakeGrbl::RxBufferSize);
    // The slow planner held lines back, so the buffer really filled.
    EXPECT_GT(grbl.PeakRxFill(), TFakeGrbl::RxBufferSize / 2);
    EXPECT_TRUE(grbl.WaitUntil([](const TFakeGrbl& g) { return g.State() == "Idle"; }, 5s));
    // The final position follows the trace in Program: (10, 394, -1) for 400 lines.
    EXPECT_EQ(grbl.MachinePosition(), (std::array<double, 3>{10, 394, -1}));
}

TEST(FakeGrbl, FloodingTheBufferLosesBytesAndSaysSo)
{
    // The whole 100-line program goes out in one write while each block takes 20 ms, so the
    // receive buffer has to overflow.
    TFakeGrbl grbl({.BlockTime = 20ms});
    TPortClient port(grbl.PortName());
    ASSERT_TRUE(port.ReadBanner());
    std::string all;
    for (const auto& line : Program(100))
        all += line + "\n";
    port.Send(all);
    ASSERT_TRUE(grbl.WaitUntil([](const TFakeGrbl& g) { return g.LostBytes() > 0; }, 3s));
    EXPECT_NE(grbl.Log().find("! lost "), std::string::npos);
    // A peak equal to the buffer size shows it filled to its limit before bytes were lost.
    EXPECT_EQ(grbl.PeakRxFill(), TFakeGrbl::RxBufferSize);
}

TEST(FakeGrbl, ResetInMotionRaisesAnAlarmUntilUnlocked)
{
    // With 50 ms blocks the second move is still running when the reset byte arrives.
    TFakeGrbl grbl({.BlockTime = 50ms});
    TPortClient port(grbl.PortName());
    ASSERT_TRUE(port.ReadBanner());
    EXPECT_EQ(port.Command("G1 X5 F100\n"), std::vector<std::string>{"ok"});
    EXPECT_EQ(port.Command("G1 X9\n"), std::vector<std::string>{"ok"});
    port.Send("\x18");
    EXPECT_EQ(port.ReadLine(), "ALARM:3");
    EXPECT_TRUE(port.ReadBanner());
    EXPECT_EQ(port.ReadLine(), "[MSG:'$H'|'$X' to unlock]");
    // After the alarm the controller refuses motion until "$X" unlocks it.
    EXPECT_EQ(port.Command("G0 X1\n"), std::vector<std::string>{"error:9"});
    EXPECT_EQ(port.Command("$X\n"), (std::vector<std::string>{"[MSG:Caution: Unlocked]", "ok"}));
    EXPECT_EQ(port.Command("G0 X1\n"), std::vector<std::string>{"ok"});
}

TEST(FakeGrbl, ResetAfterAFeedHoldKeepsThePosition)
{
    // A 200 ms block outlasts the hold that starts at once, so the hold stops the move in
    // mid-block.
    TFakeGrbl grbl({.BlockTime = 200ms, .HoldTime = 10ms});
    TPortClient port(grbl.PortName());
    ASSERT_TRUE(port.ReadBanner());
    EXPECT_EQ(port.Command("G1 X5 F100\n"), std::vector<std::string>{"ok"});
    port.Send("!");
    port.Send("?");
    EXPECT_EQ(port.ReadLine(), "<Hold:1|MPos:0.000,0.000,0.000|FS:100,0>");
    // WaitUntil's predicate ignores the controller and polls with "?" until the report shows the
    // hold complete at rest; only then is the reset sent, and the test expects no alarm from it.
    ASSERT_TRUE(grbl.WaitUntil(
        [&port](const TFakeGrbl&) {
            port.Send("?");
            return port.ReadLine() == "<Hold:0|MPos:0.000,0.000,0.000|FS:0,0>";
        },
        2s));
    port.Send("\x18");
    EXPECT_TRUE(port.ReadBanner());
    EXPECT_EQ(port.Command("G0 X1\n"), std::vector<std::string>{"ok"});
    EXPECT_EQ(grbl.Log().find("ALARM"), std::string::npos);
}

TEST(FakeGrbl, PauseAndResume)
{
    TFakeGrbl grbl({.BlockTime = 30ms});
    TPortClient port(grbl.PortName());
    ASSERT_TRUE(port.ReadBanner());
    // Two lines go in one write, but Command returns at the first "ok"; the second answer stays
    // unread.
    EXPECT_EQ(port.Command("G0 X5\nG0 X6\n"), std::vector<std::string>{"ok"});
    port.Send("!");
    ASSERT_TRUE(grbl.WaitUntil([](const TFakeGrbl& g) { return g.State() == "Hold"; }, 1s));
    std::this_thread::sleep_for(100ms);
    // Still at 0 after 100 ms of hold, so no move ran while held.
    EXPECT_EQ(grbl.MachinePosition()[0], 0);
    port.Send("~");
    EXPECT_TRUE(grbl.WaitUntil([](const TFakeGrbl& g) { return g.State() == "Idle"; }, 2s));
    // Resuming runs both queued moves to X6.
    EXPECT_EQ(grbl.MachinePosition()[0], 6);
}

struct TStatusCase {
    const char* Name;
    TFakeGrbl::TLayout Layout;
    // Empty means no setting is sent.
    std::string Setting;
    std::string Report;
};
void PrintTo(const TStatusCase& c, std::ostream* out)
{
    *out << c.Name;
}

class FakeGrblStatus : public testing::TestWithParam<TStatusCase> {};

TEST_P(FakeGrblStatus, ReportsInItsLayout)
{
    TFakeGrbl grbl({.Layout = GetParam().Layout});
    TPortClient port(grbl.PortName());
    ASSERT_TRUE(port.ReadBanner());
    EXPECT_EQ(port.Command("G0 X4 Y5 Z6\n").back(), "ok");
    // G10 L2 P1 sets the G54 offset to (1,2,3), so the work position is (4-1, 5-2, 6-3) = (3,3,3).
    EXPECT_EQ(port.Command("G10 L2 P1 X1 Y2 Z3\n").back(), "ok");
    if (!GetParam().Setting.empty()) {
        EXPECT_EQ(port.Command(GetParam().Setting).back(), "ok");
    }
    port.Send("?");
    EXPECT_EQ(port.ReadLine(), GetParam().Report);
}

const TStatusCase StatusCases[] = {
    {"grbl11_machine", TFakeGrbl::TLayout::Grbl11, "", "<Idle|MPos:4.000,5.000,6.000|FS:0,0>"},
    {"grbl11_work_and_buffers", TFakeGrbl::TLayout::Grbl11, "$10=2\n",
     "<Idle|WPos:3.000,3.000,3.000|Bf:15,128|FS:0,0>"},
    {"grbl09_both", TFakeGrbl::TLayout::Grbl09, "", "<Idle,MPos:4.000,5.000,6.000,WPos:3.000,3.000,3.000>"},
    {"grbl09_work", TFakeGrbl::TLayout::Grbl09, "$10=2\n", "<Idle,WPos:3.000,3.000,3.000>"},
};
INSTANTIATE_TEST_SUITE_P(Layouts, FakeGrblStatus, testing::ValuesIn(StatusCases), CaseName<TStatusCase>);

TEST(FakeGrbl, ZeroingAWorkSystemShowsInItsOffsets)
{
    TFakeGrbl grbl;
    TPortClient port(grbl.PortName());
    ASSERT_TRUE(port.ReadBanner());
    EXPECT_EQ(port.Command("G0 X7 Y8 Z9\n").back(), "ok");
    EXPECT_EQ(port.Command("G56\n").back(), "ok");
    // Zeroing the current system at machine (7,8,9) stores that position as the G56 offset, and
    // the work position becomes the origin.
    EXPECT_EQ(port.Command("G10 L20 P0 X0 Y0 Z0\n").back(), "ok");
    const auto offsets = port.Command("$#\n");
    ASSERT_GE(offsets.size(), 3u);
    // The third line of the "$#" answer carries the G56 offset.
    EXPECT_EQ(offsets[2], "[G56:7.000,8.000,9.000]");
    EXPECT_EQ(grbl.WorkPosition(), (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(port.Command("$G\n")[0], "[GC:G0 G56 G17 G21 G90 G94 M5 M9 T0 F0 S0]");
}

TEST(FakeGrbl, AnswersCutIntoPiecesStillMakeLines)
{
    // The controller writes its answers in small pieces, so one line arrives over several reads.
    TFakeGrbl grbl({.AnswerPiece = 1});
    TPortClient port(grbl.PortName());
    ASSERT_TRUE(port.ReadBanner());
    const int before = port.Reads;
    EXPECT_EQ(port.Command("$G\n").size(), 2u);
    // More than four reads for two lines shows ReadLine joined pieces into whole lines.
    EXPECT_GT(port.Reads - before, 4);
}

TEST(FakeGrbl, GreetsEachOpeningAfresh)
{
    TFakeGrbl grbl;
    {
        TPortClient port(grbl.PortName());
        ASSERT_TRUE(port.ReadBanner());
        EXPECT_EQ(port.Command("G0 X3\n").back(), "ok");
    }
    // Waits for the move to finish before reopening, so the new opening finds the controller idle.
    ASSERT_TRUE(grbl.WaitUntil([](const TFakeGrbl& g) { return g.State() == "Idle"; }, 1s));
    TPortClient again(grbl.PortName());
    EXPECT_TRUE(again.ReadBanner()) << grbl.Log();
    // The parser state is back at its defaults, G54 included.
    EXPECT_EQ(again.Command("$G\n")[0], "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]");
}

TEST(FakeGrbl, ASilentControllerAnswersNothing)
{
    TFakeGrbl grbl;
    TPortClient port(grbl.PortName());
    ASSERT_TRUE(port.ReadBanner());
    grbl.SetSilent(true);
    // Both a line and the real-time "?" byte go unanswered for 200 ms.
    port.Send("G0 X1\n?");
    EXPECT_EQ(port.ReadLine(200ms), std::nullopt);
    grbl.SetSilent(false);
    EXPECT_EQ(port.Command("G0 X1\n"), std::vector<std::string>{"ok"});
}

TEST(FakeGrbl, AKilledControllerEndsTheClientsReads)
{
    TFakeGrbl grbl;
    TPortClient port(grbl.PortName());
    ASSERT_TRUE(port.ReadBanner());
    grbl.Kill();
    // After the kill, ReadLine ends within its timeout instead of hanging.
    EXPECT_EQ(port.ReadLine(1s), std::nullopt);
}

} // namespace

// The GRBL link's protocol without a port: how its lines wait for the answers owed, how it cuts and
// reads what comes back, and how a streaming run waits for, holds at and ends on the controller's
// answers. What each command writes is checked against the fake controller (GrblSessionTests).
#include "CaseName.h"
#include "GrblLink.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class TRecordingHost : public TGrblLinkHost {
public:
    void WriteBytes(const std::string& Bytes) override { Written += Bytes; }
    void ShowLine(const std::string& Line) override { Memo.push_back(Line); }
    void DropFirstLines(int Count) override { Memo.erase(Memo.begin(), Memo.begin() + Count); }
    void ShowRows(const std::string& Text) override { Rows = Text; }
    void Ready() override { ++Greetings; }
    void StreamingChanged(bool Streaming) override { Changes.push_back(Streaming); }
    void SilenceChanged(bool Silent) override { Silences.push_back(Silent); }

    // What was written since the last call.
    std::string Take()
    {
        std::string out;
        out.swap(Written);
        return out;
    }
    bool MemoHas(const std::string& Part) const
    {
        for (const std::string& line : Memo)
            if (line.find(Part) != std::string::npos)
                return true;
        return false;
    }

    std::string Written;
    std::vector<std::string> Memo;
    std::string Rows;
    int Greetings = 0;
    std::vector<bool> Changes;
    std::vector<bool> Silences;
};

using namespace std::chrono_literals;

// A link on a clock the test moves.
struct TTimedLink {
    TRecordingHost Host;
    TGRBLCnc Link{Host};
    TGRBLCnc::TClock::time_point Time{};
    TTimedLink()
    {
        Link.Now = [this] { return Time; };
    }
    // Polls every 250 ms for Span.
    void PollFor(std::chrono::milliseconds Span)
    {
        for (auto end = Time + Span; Time < end;) {
            Time += 250ms;
            Link.Poll();
        }
    }
};

const char* const Greeting = "\r\nGrbl 1.1h ['$' for help]\r\n";
const char* const IdleReport = "<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n";

// A link whose port has opened, whose controller has greeted, reported and answered the connect
// lines.
struct TConnected {
    TRecordingHost Host;
    TGRBLCnc Link{Host};
    TConnected()
    {
        Link.Opened();
        Link.Receive(Greeting);
        Link.Poll();
        Link.Receive(IdleReport);
        Link.Receive("ok\r\nok\r\n");
        Host.Take();
        Host.Memo.clear();
    }
};

std::string WriteFile(const TTempFolder& Folder, const std::string& Name, const std::string& Text)
{
    const std::string path = Folder.Path() + "/" + Name;
    std::ofstream(path, std::ios::binary) << Text;
    return path;
}

} // namespace

TEST(GrblLink, ConnectsWithAResetAndWaitsForTheGreeting)
{
    TRecordingHost host;
    TGRBLCnc link(host);
    link.Opened();
    EXPECT_EQ(host.Take(), "\x18");
    EXPECT_FALSE(link.SendCommand("$$")) << "a command before the greeting would be lost in the reset";
    EXPECT_EQ(host.Take(), "");
    // The board greets when the port opens and again after the reset, the second greeting as late
    // as a loaded machine makes it: however many polls pass, the connect lines wait for a report
    // read after the last greeting.
    link.Receive(Greeting);
    for (int i = 0; i < 8; ++i)
        link.Poll();
    EXPECT_EQ(host.Take(), "????????");
    EXPECT_FALSE(link.IsReady());
    link.Receive(Greeting);
    link.Receive(IdleReport);
    EXPECT_EQ(host.Take(), "$10=2\n");
    EXPECT_EQ(host.Greetings, 1);
    EXPECT_EQ(link.AnswersOwed(), 1u);
    link.Receive("ok\r\n");
    EXPECT_EQ(host.Take(), "$G\n");
    link.Receive("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]\r\nok\r\n");
    // A greeting later (the controller restarted): what went out before it is not owed, and what
    // waited is not sent.
    EXPECT_TRUE(link.Home());
    EXPECT_TRUE(link.Unlock());
    link.Receive("Grbl 1.1h ['$' for help]\r\n");
    EXPECT_EQ(link.AnswersOwed(), 0u);
    EXPECT_EQ(link.LinesQueued(), 0u);
    EXPECT_FALSE(link.IsReady());
    link.Poll();
    link.Receive(IdleReport);
    EXPECT_EQ(host.Take(), "$H\n?$10=2\n");
    EXPECT_EQ(host.Greetings, 2);
    EXPECT_EQ(link.AnswersOwed(), 1u);
}

TEST(GrblLink, PollPauseAndResetAreSingleBytes)
{
    TConnected c;
    c.Link.Poll();
    c.Link.Pause(true);
    c.Link.Pause(false);
    EXPECT_EQ(c.Host.Take(), "?!~");
    c.Link.Reset();
    EXPECT_EQ(c.Host.Take(), "\x18");
}

// GRBL answers a line once it has taken it from its 128-byte buffer: the next line goes out only
// then, so a jog, a zeroing or a macro written at once cannot overrun the buffer.
TEST(GrblLink, CommandLinesWaitForTheAnswerToTheLineBefore)
{
    TConnected c;
    EXPECT_TRUE(c.Link.Jog(1, "1"));
    EXPECT_TRUE(c.Link.SendMacro("G0X0;G0Y0;"));
    EXPECT_EQ(c.Host.Take(), "G91G0X1\n");
    EXPECT_EQ(c.Link.AnswersOwed(), 1u);
    EXPECT_EQ(c.Link.LinesQueued(), 3u);
    // A refused line does not hold the ones behind it: the jog's G90 must still go.
    c.Link.Receive("error:15\r\n");
    EXPECT_EQ(c.Host.Take(), "G90\n");
    c.Link.Receive("ok\r\nok\r\n");
    EXPECT_EQ(c.Host.Take(), "G0X0\nG0Y0\n");
    c.Link.Receive("ok\r\n");
    EXPECT_EQ(c.Link.AnswersOwed(), 0u);
    EXPECT_EQ(c.Link.LinesQueued(), 0u);
    // A macro with a line too long for the buffer sends none of its lines.
    EXPECT_FALSE(c.Link.SendMacro("G0X1;" + std::string(128, 'X') + ";"));
    EXPECT_EQ(c.Host.Take(), "");
    EXPECT_TRUE(c.Host.MemoHas("A macro line is longer than the controller's buffer."));
}

// Commands still waiting are dropped by what ends the machine's work: a reset, an abort, the
// port's closing.
TEST(GrblLink, AResetAnAbortOrTheClosingDropsTheWaitingLines)
{
    const std::pair<const char*, std::function<void(TGRBLCnc&)>> ends[] = {
        {"reset", [](TGRBLCnc& l) { l.Reset(); }},
        {"abort", [](TGRBLCnc& l) { l.Abort(); }},
        {"closing", [](TGRBLCnc& l) { l.Closed(); }},
    };
    for (const auto& [name, end] : ends) {
        SCOPED_TRACE(name);
        TConnected c;
        c.Link.Zero(3);
        c.Host.Take();
        end(c.Link);
        EXPECT_EQ(c.Link.LinesQueued(), 0u);
        c.Host.Take();
        c.Link.Receive("ok\r\n");
        EXPECT_EQ(c.Host.Take(), "");
    }
}

// A step is written into the line as typed: anything but a positive number could add words to it.
TEST(GrblLink, RefusesAJogStepThatIsNotAPositiveNumber)
{
    TConnected c;
    for (const char* step : {"", "0", "-1", "+1", "1Z-50", "1e3", "abc", "1.2.3", "."}) {
        SCOPED_TRACE(step);
        EXPECT_FALSE(c.Link.Jog(5, step));
        EXPECT_EQ(c.Host.Take(), "");
        EXPECT_TRUE(c.Host.MemoHas("The jog step must be a positive number"));
    }
}

TEST(GrblLink, CommandsWaitForAnOpenPortAndTheGreeting)
{
    TRecordingHost host;
    TGRBLCnc link(host);
    EXPECT_FALSE(link.Home());
    EXPECT_FALSE(link.SendMacro("G0X0;"));
    EXPECT_FALSE(link.SelectWorkOffset(3));
    EXPECT_EQ(link.WorkOffset, 3) << "the button pressed is kept for the next zeroing";
    EXPECT_FALSE(link.Pause(true));
    EXPECT_EQ(host.Take(), "");
    EXPECT_TRUE(host.MemoHas("The port is not open."));
}

struct TPiecesCase {
    const char* Name;
    std::vector<std::string> Pieces;
    size_t Acknowledged;
};

class GrblReceive : public testing::TestWithParam<TPiecesCase> {};

// Two commands owed; the pieces arrive as the serial driver cut them.
TEST_P(GrblReceive, CountsEachAnswerOnceWhereverTheStreamIsCut)
{
    TConnected c;
    c.Link.Home();
    c.Link.Unlock();
    for (const std::string& piece : GetParam().Pieces)
        c.Link.Receive(piece);
    EXPECT_EQ(2 - c.Link.AnswersOwed() - c.Link.LinesQueued(), GetParam().Acknowledged);
}

const TPiecesCase PiecesCases[] = {
    {"ok then its line end", {"ok", "\r\n"}, 1},
    {"o then k", {"o", "k\r\n"}, 1},
    {"CR and LF apart", {"ok\r", "\nok\r", "\n"}, 2},
    {"LF alone", {"ok\nok\n"}, 2},
    {"error acknowledges", {"error:20\r\n"}, 1},
    {"banners and messages do not", {"[MSG:Caution: Unlocked]\r\n<Idle|MPos:0.000,0.000,0.000>\r\n"}, 0},
    {"no line end yet", {"ok"}, 0},
};
INSTANTIATE_TEST_SUITE_P(Pieces, GrblReceive, testing::ValuesIn(PiecesCases), CaseName<TPiecesCase>);

TEST(GrblLink, ShowsErrorsAndMessagesButNotOkNorReportsUnlessVerbose)
{
    TConnected c;
    c.Link.Home();
    c.Link.Unlock();
    c.Link.Receive("ok\r\nerror:20\r\n<Idle|MPos:1.000,2.000,3.000|FS:0,0>\r\n[MSG:Caution: Unlocked]\r\n");
    EXPECT_EQ(c.Host.Memo, (std::vector<std::string>{"error:20", "[MSG:Caution: Unlocked]"}));
    c.Link.Verbose = true;
    c.Link.Receive("<Idle|MPos:1.000,2.000,3.000|FS:0,0>\r\n");
    EXPECT_EQ(c.Host.Memo.back(), "<Idle|MPos:1.000,2.000,3.000|FS:0,0>");
}

TEST(GrblLink, AnOkLineAndAReportInOnePiece)
{
    TConnected c;
    c.Link.Home();
    c.Link.Receive("ok\r\n<Idle,MPos:1.000,2.000,3.000,WPos:1.000,2.000,3.000>\r\n");
    EXPECT_EQ(c.Link.AnswersOwed(), 0u);
    ASSERT_TRUE(c.Link.HasStatus());
    EXPECT_EQ(c.Link.Status().State, "Idle");
    EXPECT_EQ(c.Link.Status().Kind, "MPos");
    EXPECT_EQ(c.Link.Status().Text, (std::array<std::string, 3>{"1.000", "2.000", "3.000"}));
}

// A line with no end is kept to its first 255 bytes; garbage is shown, not acted on.
TEST(GrblLink, KeepsALongLineWithoutEndShortAndShowsGarbageAsItCame)
{
    TConnected c;
    c.Link.Home();
    c.Link.Receive(std::string(300, 'x'));
    c.Link.Receive("\r\n");
    ASSERT_EQ(c.Host.Memo.size(), 1u);
    EXPECT_EQ(c.Host.Memo[0], std::string(TGRBLCnc::PendingLimit, 'x'));
    c.Link.Receive(std::string("\xff\xfe\x01okay?\r\n", 10));
    EXPECT_EQ(c.Host.Memo.back(), std::string("\xff\xfe\x01okay?", 8));
    EXPECT_EQ(c.Link.AnswersOwed(), 1u) << "a line that does not begin with ok answers nothing";
}

struct TStatusCase {
    const char* Name;
    const char* Line;
    bool Read;
    const char* State;
    const char* Kind;
    std::array<const char*, 3> Text;
};

class GrblStatusReport : public testing::TestWithParam<TStatusCase> {};

TEST_P(GrblStatusReport, ReadsBothLayouts)
{
    const TStatusCase& c = GetParam();
    TGrblStatus status;
    ASSERT_EQ(ParseGrblStatus(c.Line, status), c.Read);
    if (!c.Read)
        return;
    EXPECT_EQ(status.State, c.State);
    EXPECT_EQ(status.Kind, c.Kind);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(status.Text[i], c.Text[i]) << i;
        EXPECT_EQ(status.Valid[i], *c.Text[i] != 0) << i;
    }
}

const TStatusCase StatusCases[] = {
    {"0.9 idle",
     "<Idle,MPos:1.000,2.000,3.000,WPos:1.000,2.000,3.000>",
     true,
     "Idle",
     "MPos",
     {"1.000", "2.000", "3.000"}},
    {"0.9 work position", "<Run,WPos:-1.5,0.000,12.25>", true, "Run", "WPos", {"-1.5", "0.000", "12.25"}},
    {"1.1 idle", "<Idle|MPos:1.000,2.000,3.000|FS:0,0>", true, "Idle", "MPos", {"1.000", "2.000", "3.000"}},
    {"1.1 hold with code",
     "<Hold:0|WPos:4.000,5.000,6.000|Bf:15,128|FS:0,0>",
     true,
     "Hold",
     "WPos",
     {"4.000", "5.000", "6.000"}},
    {"1.1 position not first",
     "<Run|Bf:15,128|MPos:7.000,8.000,9.000>",
     true,
     "Run",
     "MPos",
     {"7.000", "8.000", "9.000"}},
    {"a piece not a number",
     "<Idle,MPos:1.000,abc,3.000,WPos:0,0,0>",
     true,
     "Idle",
     "MPos",
     {"1.000", "", "3.000"}},
    {"1.1 piece not a number", "<Idle|MPos:1.0,2.0,1e5|FS:0,0>", true, "Idle", "MPos", {"1.0", "2.0", ""}},
    {"four pieces", "<Idle,MPos:1.000,2.000>", false, "", "", {"", "", ""}},
    {"no position", "<Idle|FS:0,0>", false, "", "", {"", "", ""}},
    {"not closed", "<Idle|MPos:1.000,2.000,3.000", false, "", "", {"", "", ""}},
};
INSTANTIATE_TEST_SUITE_P(Reports, GrblStatusReport, testing::ValuesIn(StatusCases), CaseName<TStatusCase>);

TEST(GrblLink, AReportThatCannotBeReadKeepsTheLastOne)
{
    TConnected c;
    c.Link.Receive("<Idle|MPos:1.000,2.000,3.000|FS:0,0>\r\n<Idle,MPos:9,9>\r\n");
    EXPECT_EQ(c.Link.Status().Text[0], "1.000");
}

// The memo holds at most 400 lines: the 401st drops the first 200.
TEST(GrblLink, TheMemoDropsItsFirstHalfAbove400Lines)
{
    struct {
        TRecordingHost Host;
        TGRBLCnc Link{Host};
    } c;
    for (int i = 1; i <= 401; ++i)
        c.Link.Receive("[MSG:" + std::to_string(i) + "]\n");
    ASSERT_EQ(c.Host.Memo.size(), 201u);
    EXPECT_EQ(c.Host.Memo.front(), "[MSG:201]");
    for (int i = 402; i <= 600; ++i)
        c.Link.Receive("[MSG:" + std::to_string(i) + "]\n");
    EXPECT_EQ(c.Host.Memo.size(), 400u);
    c.Link.Receive("[MSG:601]\n");
    EXPECT_EQ(c.Host.Memo.size(), 201u);
    EXPECT_EQ(c.Host.Memo.front(), "[MSG:401]");
}

TEST(GrblLink, StreamsEachLineAfterTheAnswerToTheOneBefore)
{
    TTempFolder folder;
    TConnected c;
    c.Link.SetFileName(WriteFile(folder, "three.nc", "G0 X1\r\n\r\nG1 X2 F100\n"));
    EXPECT_EQ(c.Link.CountFileLines(), 3);
    EXPECT_EQ(c.Link.GetTotalText(), " / 3");
    ASSERT_TRUE(c.Link.SendFile(2));
    EXPECT_TRUE(c.Link.Streaming());
    EXPECT_EQ(c.Host.Take(), "G0 X1\n") << "CR LF would be two lines to GRBL";
    EXPECT_EQ(c.Host.Rows, "1 / 3");
    EXPECT_EQ(c.Host.Take(), "");
    c.Link.Receive("ok\r\n");
    EXPECT_EQ(c.Host.Take(), "\n");
    c.Link.Receive("ok\r\n");
    EXPECT_EQ(c.Host.Take(), "G1 X2 F100\n");
    c.Link.Receive("ok\r\n");
    EXPECT_EQ(c.Host.Take(), "G0 X1\n") << "the second pass";
    c.Link.Receive("ok\r\nok\r\nok\r\n");
    EXPECT_EQ(c.Host.Take(), "\nG1 X2 F100\n");
    EXPECT_FALSE(c.Link.Streaming());
    EXPECT_EQ(c.Host.Rows, "6 / 3");
    EXPECT_EQ(c.Host.Changes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(c.Host.MemoHas("Sent 6 lines."));
}

TEST(GrblLink, ARefusedLineOrAnAlarmStopsTheStreamAndNamesTheLine)
{
    for (const char* answer : {"error:20", "ALARM:1"}) {
        SCOPED_TRACE(answer);
        TTempFolder folder;
        TConnected c;
        c.Link.SetFileName(WriteFile(folder, "p.nc", "G0 X1\nG5 X2\nG0 X3\nG0 X4\n"));
        ASSERT_TRUE(c.Link.SendFile(1));
        c.Link.Receive("ok\r\n");
        EXPECT_EQ(c.Host.Take(), "G0 X1\nG5 X2\n");
        c.Link.Receive(std::string(answer) + "\r\n");
        EXPECT_FALSE(c.Link.Streaming());
        EXPECT_EQ(c.Link.StoppedAtLine(), 2);
        EXPECT_TRUE(c.Host.MemoHas("Stopped at line 2"));
        c.Link.Receive("ok\r\nok\r\n");
        EXPECT_EQ(c.Host.Take(), "") << "no line after the refused one";
    }
}

TEST(GrblLink, WhileStreamingOnlyPauseAbortAndResetAct)
{
    TTempFolder folder;
    TConnected c;
    c.Link.SetFileName(WriteFile(folder, "p.nc", "G0 X1\nG0 X2\n"));
    ASSERT_TRUE(c.Link.SendFile(1));
    c.Host.Take();
    EXPECT_FALSE(c.Link.Jog(1, "1"));
    EXPECT_FALSE(c.Link.Zero(3));
    EXPECT_FALSE(c.Link.SelectWorkOffset(2));
    EXPECT_EQ(c.Link.WorkOffset, 0);
    EXPECT_FALSE(c.Link.SendMacro("G0X0;"));
    EXPECT_FALSE(c.Link.SendCommand("G0 X9"));
    EXPECT_FALSE(c.Link.SendFile(1));
    EXPECT_EQ(c.Host.Take(), "");
    EXPECT_TRUE(c.Link.Pause(true));
    EXPECT_EQ(c.Host.Take(), "!");
}

// Only a reset empties the controller's planner, and a reset in motion loses the position: Abort
// holds first and resets once the machine stands, or after a while without a report.
TEST(GrblLink, AbortHoldsThenResetsOnceTheMachineStands)
{
    TTempFolder folder;
    TConnected c;
    c.Link.SetFileName(WriteFile(folder, "p.nc", "G1 X10 F100\nG1 X20\n"));
    ASSERT_TRUE(c.Link.SendFile(1));
    c.Host.Take();
    c.Link.Abort();
    EXPECT_FALSE(c.Link.Streaming());
    EXPECT_EQ(c.Host.Take(), "!");
    // Until the reset nothing may set the machine moving again.
    EXPECT_FALSE(c.Link.Jog(1, "1"));
    EXPECT_FALSE(c.Link.SendMacro("G0X0;"));
    EXPECT_FALSE(c.Link.SelectWorkOffset(1));
    EXPECT_EQ(c.Link.WorkOffset, 0);
    EXPECT_FALSE(c.Link.SendFile(1));
    EXPECT_FALSE(c.Link.Pause(false)) << "a resume would let the reset come in motion";
    EXPECT_EQ(c.Host.Take(), "");
    EXPECT_TRUE(c.Host.MemoHas("Abort: waiting for the machine to stand"));
    EXPECT_TRUE(c.Link.Pause(true));
    EXPECT_EQ(c.Host.Take(), "!");
    c.Link.Receive("<Hold:0|MPos:1.200,0.000,0.000|FS:0,0>\r\n");
    EXPECT_EQ(c.Host.Take(), "\x18");
    EXPECT_TRUE(c.Host.MemoHas("Abort: feed hold (!) sent."));
    EXPECT_TRUE(c.Host.MemoHas("Abort: soft reset (Ctrl-X) sent."));
    c.Link.Receive("ok\r\n");
    EXPECT_EQ(c.Host.Take(), "") << "nothing of the file after the abort";
}

struct TAbortCase {
    const char* Name;
    std::vector<std::string> Reports;
    size_t ResetAfter; // the report after which the reset goes out; 0: none
};

class GrblAbort : public testing::TestWithParam<TAbortCase> {};

TEST_P(GrblAbort, ResetsOnceAReportShowsTheMachineStanding)
{
    TConnected c;
    c.Link.Abort();
    EXPECT_EQ(c.Host.Take(), "!");
    size_t resetAfter = 0;
    for (size_t i = 0; i < GetParam().Reports.size(); ++i) {
        c.Link.Receive(GetParam().Reports[i] + "\r\n");
        if (c.Host.Take() == "\x18")
            resetAfter = i + 1;
    }
    EXPECT_EQ(resetAfter, GetParam().ResetAfter);
}

const TAbortCase AbortCases[] = {
    {"1.1 hold complete",
     {"<Hold:1|MPos:1.000,0.000,0.000|FS:100,0>", "<Hold:0|MPos:1.200,0.000,0.000|FS:0,0>"},
     2},
    // The first idle report may be one asked for before the hold.
    {"idle twice", {"<Idle|MPos:1.200,0.000,0.000|FS:0,0>", "<Idle|MPos:1.200,0.000,0.000|FS:0,0>"}, 2},
    {"idle, run, idle", {"<Idle|MPos:0,0,0>", "<Run|MPos:0,0,0>", "<Idle|MPos:0,0,0>"}, 0},
    {"alarm", {"<Alarm|MPos:0,0,0>"}, 1},
    // GRBL 0.9 says "Hold" while slowing down and when standing: standing once the position stays.
    {"0.9 hold slowing down", {"<Hold,MPos:1.0,0,0,WPos:1.0,0,0>", "<Hold,MPos:1.1,0,0,WPos:1.1,0,0>"}, 0},
    {"0.9 hold standing",
     {"<Hold,MPos:1.0,0,0,WPos:1.0,0,0>", "<Hold,MPos:1.2,0,0,WPos:1.2,0,0>",
      "<Hold,MPos:1.2,0,0,WPos:1.2,0,0>"},
     3},
    {"0.9 hold, a position not a number",
     {"<Hold,MPos:1.2,x,0,WPos:0,0,0>", "<Hold,MPos:1.2,x,0,WPos:0,0,0>"},
     0},
    {"0.8 queue", {"<Run,MPos:1.0,0,0,WPos:1.0,0,0>", "<Queue,MPos:1.2,0,0,WPos:1.2,0,0>"}, 2},
    {"a report that cannot be read counts for nothing", {"<Idle|MPos:0,0,0>", "<Idle|FS:0,0>"}, 0},
};
INSTANTIATE_TEST_SUITE_P(Reports, GrblAbort, testing::ValuesIn(AbortCases), CaseName<TAbortCase>);

TEST(GrblLink, AbortResetsASilentControllerAfterAWhile)
{
    TConnected c;
    c.Link.Abort();
    EXPECT_EQ(c.Host.Take(), "!");
    for (int i = 1; i < TGRBLCnc::AbortHoldPolls; ++i)
        c.Link.Poll();
    EXPECT_EQ(c.Host.Take(), std::string(TGRBLCnc::AbortHoldPolls - 1, '?'));
    c.Link.Poll();
    EXPECT_EQ(c.Host.Take(), "?\x18");
    EXPECT_TRUE(c.Host.MemoHas("did not report a hold"));
}

TEST(GrblLink, AfterResetNoFileIsSentUntilThePortOpensAgain)
{
    TTempFolder folder;
    TConnected c;
    c.Link.SetFileName(WriteFile(folder, "p.nc", "G0 X1\n"));
    c.Link.Reset();
    c.Host.Take();
    c.Link.Receive(Greeting);
    c.Link.Receive(IdleReport);
    c.Link.Receive("ok\r\nok\r\n");
    c.Host.Take();
    EXPECT_FALSE(c.Link.SendFile(1));
    EXPECT_EQ(c.Link.CountFileLines(), 0);
    EXPECT_EQ(c.Host.Take(), "");
    c.Link.Closed();
    c.Link.Opened();
    c.Link.Receive(Greeting);
    c.Link.Receive(IdleReport);
    c.Link.Receive("ok\r\nok\r\n");
    c.Host.Take();
    EXPECT_TRUE(c.Link.SendFile(1));
    EXPECT_EQ(c.Host.Take(), "G0 X1\n");
}

TEST(GrblLink, FileLinesLoseRealTimeBytesAndALineTooLongStopsTheRun)
{
    TTempFolder folder;
    TConnected c;
    c.Link.SetFileName(
        WriteFile(folder, "p.nc", "(Attention! why?)G0 X1\n" + std::string(128, 'X') + "\nG0 X2\n"));
    ASSERT_TRUE(c.Link.SendFile(1));
    EXPECT_EQ(c.Host.Take(), "(Attention why)G0 X1\n");
    c.Link.Receive("ok\r\n");
    EXPECT_FALSE(c.Link.Streaming());
    EXPECT_EQ(c.Link.StoppedAtLine(), 2);
    EXPECT_EQ(c.Host.Take(), "");
}

TEST(GrblLink, AFileThatCannotBeOpenedIsSaidAndNotSent)
{
    TConnected c;
    c.Link.SetFileName("/nonexistent/part.nc");
    EXPECT_EQ(c.Link.CountFileLines(), -1);
    EXPECT_FALSE(c.Link.SendFile(1));
    EXPECT_FALSE(c.Link.Streaming());
    EXPECT_TRUE(c.Host.MemoHas("Cannot open /nonexistent/part.nc"));
    TTempFolder folder;
    c.Link.SetFileName(folder.Path()); // a folder opens but does not read
    EXPECT_FALSE(c.Link.SendFile(1) && c.Link.Streaming());
}

TEST(GrblLink, ClosingThePortEndsTheRun)
{
    TTempFolder folder;
    TConnected c;
    c.Link.SetFileName(WriteFile(folder, "p.nc", "G0 X1\nG0 X2\n"));
    ASSERT_TRUE(c.Link.SendFile(1));
    c.Link.Closed("gone");
    EXPECT_FALSE(c.Link.Streaming());
    EXPECT_TRUE(c.Host.MemoHas("The port closed at line 1: gone"));
    EXPECT_FALSE(c.Link.IsOpen());
}

TEST(GrblLink, KnowsTheGreetingsOfGrblProtocolFirmware)
{
    const std::pair<const char*, bool> cases[] = {
        {"Grbl 1.1h ['$' for help]", true},
        {"Grbl 0.9j ['$' for help]", true},
        {"GrblHAL 1.1f ['$' or '$HELP' for help]", true},
        {"grbl 1.1", true},
        {"GRBL 0.8c", true},
        {"Grbl", false},
        {"Grbl ", false},
        {"Grbl v1.1", false},
        {"Grbl-Mega 1.1", false},
        {"Grbl2 1.1", false},
        {"GrblController ready", false},
        {"Marlin 2.1.2", false},
        {"[VER:1.1f.20170801:]", false},
        {" Grbl 1.1h", false},
    };
    for (const auto& [line, banner] : cases)
        EXPECT_EQ(IsGrblBanner(line), banner) << line;
}

// A board that does not restart on opening sends no banner: after the wait the link asks with $I,
// never with a reset that could stop a running machine, and takes a GRBL version as the greeting.
TEST(GrblLink, WithoutABannerAsksWithDollarIAndTakesItsAnswer)
{
    TTimedLink t;
    t.Link.Opened();
    EXPECT_EQ(t.Host.Take(), "\x18");
    t.Link.Receive("\xfe\x01\r\n"); // noise of the board's start
    t.PollFor(1750ms);
    EXPECT_EQ(t.Host.Take(), "???????") << "nothing but polls before the wait is out";
    t.PollFor(250ms);
    EXPECT_EQ(t.Host.Take(), "?$I\n");
    EXPECT_TRUE(t.Host.MemoHas("No greeting from the controller within 2 s"));
    EXPECT_FALSE(t.Link.IsReady());
    t.Link.Receive("[VER:1.1f.20170801:]\r\n[OPT:V,15,128]\r\n<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n");
    EXPECT_FALSE(t.Link.IsReady()) << "the report alone is no greeting";
    t.Link.Receive("ok\r\n");
    EXPECT_TRUE(t.Link.IsReady());
    EXPECT_EQ(t.Host.Take(), "$10=2\n");
    t.Link.Receive("ok\r\nok\r\n");
    t.PollFor(5000ms);
    EXPECT_EQ(t.Host.Take().find("$I"), std::string::npos) << "asked once";
    // Once greeted, the noise before is forgotten: after a reset a command waits for the greeting.
    t.Link.Reset();
    t.Host.Memo.clear();
    EXPECT_FALSE(t.Link.Home());
    EXPECT_TRUE(t.Host.MemoHas("The controller has not answered yet."))
        << testing::PrintToString(t.Host.Memo);
}

struct TGreetingCase {
    const char* Name;
    std::vector<std::string> Pieces; // what the device says after the opening, before any poll
    std::vector<std::string> Later;  // and after the $I (nothing: silent)
    bool Ready;
    const char* Memo;              // a line the memo holds
    const char* Refusal = nullptr; // what a command is told when it cannot go
};

class GrblGreeting : public testing::TestWithParam<TGreetingCase> {};

TEST_P(GrblGreeting, ConnectsOnlyToAGrblController)
{
    const TGreetingCase& p = GetParam();
    TTimedLink t;
    t.Link.Opened();
    for (const std::string& piece : p.Pieces)
        t.Link.Receive(piece);
    t.PollFor(2000ms);
    for (const std::string& piece : p.Later)
        t.Link.Receive(piece);
    t.PollFor(2000ms);
    EXPECT_EQ(t.Link.IsReady(), p.Ready);
    EXPECT_TRUE(t.Host.MemoHas(p.Memo)) << testing::PrintToString(t.Host.Memo);
    if (p.Refusal) {
        t.Host.Memo.clear();
        EXPECT_FALSE(t.Link.Home());
        EXPECT_TRUE(t.Host.MemoHas(p.Refusal)) << testing::PrintToString(t.Host.Memo);
    }
}

const char* const Report = "<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n";

const TGreetingCase GreetingCases[] = {
    {"grblHAL", {"\r\nGrblHAL 1.1f ['$' or '$HELP' for help]\r\n", Report}, {}, true, "GrblHAL 1.1f"},
    {"lower case", {"grbl 1.1h ['$' for help]\r\n", Report}, {}, true, "grbl 1.1h"},
    {"GRBL 0.9 answers $I", {}, {"[0.9j.20160726:]\r\nok\r\n"}, true, "taken as its greeting"},
    {"another firmware",
     {"Marlin 2.1.2\r\n", Report},
     {"echo:Unknown command: \"$I\"\r\nok\r\n"},
     false,
     "without a GRBL version",
     "said \"Marlin 2.1.2\", which is not the greeting of a GRBL controller"},
    {"a banner that is not GRBL's",
     {"Grbl-Mega 1.1\r\n"},
     {"error:3\r\n"},
     false,
     "not the greeting of a GRBL"},
    {"silent", {}, {}, false, "does not answer $I either", "has not answered yet"},
};
INSTANTIATE_TEST_SUITE_P(Devices, GrblGreeting, testing::ValuesIn(GreetingCases), CaseName<TGreetingCase>);

// Answers owed and nothing heard for 5 s: the window is told, Abort and Reset still act, and the
// first byte heard again says so.
TEST(GrblLink, SaysWhenTheControllerFallsSilent)
{
    TTimedLink t;
    t.Link.Opened();
    t.Link.Receive(Greeting);
    t.Link.Receive(IdleReport);
    t.Link.Receive("ok\r\nok\r\n");
    ASSERT_TRUE(t.Link.IsReady());
    t.Host.Take();
    t.PollFor(4750ms);
    EXPECT_FALSE(t.Link.IsSilent());
    EXPECT_TRUE(t.Host.Silences.empty());
    t.PollFor(250ms);
    EXPECT_TRUE(t.Link.IsSilent());
    EXPECT_EQ(t.Host.Silences, std::vector<bool>{true});
    EXPECT_TRUE(t.Host.MemoHas("The controller does not answer: nothing heard for 5 s"));
    t.PollFor(5000ms);
    EXPECT_EQ(t.Host.Silences.size(), 1u) << "said once";
    t.Host.Take();
    t.Link.Abort();
    EXPECT_EQ(t.Host.Take(), "!");
    t.Link.Reset();
    EXPECT_EQ(t.Host.Take(), "\x18");
    t.Link.Receive("\r\n");
    EXPECT_FALSE(t.Link.IsSilent());
    EXPECT_EQ(t.Host.Silences, (std::vector<bool>{true, false}));
    EXPECT_TRUE(t.Host.MemoHas("The controller answers again."));
}

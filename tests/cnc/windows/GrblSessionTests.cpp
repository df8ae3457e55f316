// The GRBL link over a real serial port against the fake controller on a pseudo-terminal: the
// connect sequence, what each command writes and how its answers are read, jog clicks into a full
// planner, a long program streamed with a slow planner, pause and resume, a reset in motion,
// abort, and a controller that dies or falls silent in the middle of a run.
#include "GrblPrograms.h"
#include "GrblSession.h"

#include "CaseName.h"
#include "FakeGrbl.h"
#include "TempFolder.h"
#include "WaitForEvents.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace std::chrono_literals;

// A session on the fake, connected, with the memo recorded.
struct TConnectedSession {
    explicit TConnectedSession(TFakeGrbl::TOptions Options = {},
                               int PollInterval = TGrblSession::PollInterval)
        : Grbl(Options)
    {
        Session.Timer().setInterval(PollInterval);
        Session.OnLine = [this](const QString& line) {
            Memo << line;
            ++Shown;
        };
        Session.OnDropLines = [this](int count) { Memo.erase(Memo.begin(), Memo.begin() + count); };
        Session.OnRows = [this](const QString& text) { Rows = text; };
        Session.OnLost = [this](const QString& reason) { Lost = reason; };
        Opened = Session.Open(QString::fromStdString(Grbl.PortName()), 115200);
        Greeted = Opened &&
                  WaitFor([this] { return Session.Link().IsReady() && Session.Link().AnswersOwed() == 0; });
    }
    bool MemoHas(const QString& part) const
    {
        return std::any_of(Memo.begin(), Memo.end(), [&](const QString& l) { return l.contains(part); });
    }

    TFakeGrbl Grbl;
    TGrblSession Session;
    QStringList Memo;
    int Shown = 0; // lines shown in the memo, also those dropped since
    QString Rows;
    QString Lost;
    bool Opened = false;
    bool Greeted = false;
};

std::vector<std::string> WithoutEmptyLines(const std::vector<std::string>& Lines)
{
    std::vector<std::string> out;
    for (const std::string& line : Lines)
        if (!line.empty())
            out.push_back(line);
    return out;
}

// The lines the controller took after the two connect lines.
std::vector<std::string> AfterConnect(const TFakeGrbl& Grbl)
{
    std::vector<std::string> lines = Grbl.Lines();
    lines.erase(lines.begin(), lines.begin() + std::min<ptrdiff_t>(2, ptrdiff_t(lines.size())));
    return lines;
}

// Its answers to lines ("ok" and "error:N") after the two of the connect lines.
size_t AnswersAfterConnect(const TFakeGrbl& Grbl)
{
    const std::vector<std::string> answers = Grbl.Answers();
    const auto count = std::count_if(answers.begin(), answers.end(), [](const std::string& a) {
        return a == "ok" || a.rfind("error:", 0) == 0;
    });
    return size_t(std::max<ptrdiff_t>(0, count - 2));
}

struct TProtocolCase {
    const char* Name;
    TFakeGrbl::TOptions Options;
    std::function<bool(TGRBLCnc&, const std::string& Folder)> Run;
    std::vector<std::string> Lines; // what the controller takes, after the connect lines
    const char* MemoLast = nullptr; // the memo's last line, where it tells
    std::function<void(const TFakeGrbl&)> Then = nullptr;
};

std::vector<std::string> MacroLines()
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 8; ++i)
        lines.push_back("G1X" + std::to_string(i) + ".000Y" + std::to_string(i) + ".000Z0.000F6000");
    return lines;
}

std::string JoinedAsMacro(const std::vector<std::string>& Lines)
{
    std::string macro;
    for (const std::string& line : Lines)
        macro += line + ";";
    return macro;
}

std::vector<std::string> ProgramOf(int Lines)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= Lines; ++i)
        lines.push_back("G0X" + std::to_string(i % 10));
    return lines;
}

class GrblProtocol : public testing::TestWithParam<TProtocolCase> {};

} // namespace

// Each command's lines arrive as written, each is answered once and the link counts every answer
// once, whatever the controller's buffer and however its answers are cut.
TEST_P(GrblProtocol, WritesItsLinesAndCountsEachAnswerOnce)
{
    const TProtocolCase& p = GetParam();
    TConnectedSession c(p.Options, 50);
    ASSERT_TRUE(c.Greeted) << c.Session.ErrorText().toStdString() << c.Grbl.Log();
    TTempFolder folder;
    ASSERT_TRUE(p.Run(c.Session.Link(), folder.Path())) << c.Memo.join('\n').toStdString();
    ASSERT_TRUE(WaitFor([&] {
        const TGRBLCnc& link = c.Session.Link();
        return !link.Streaming() && link.AnswersOwed() == 0 && link.LinesQueued() == 0;
    })) << c.Grbl.Log();
    EXPECT_EQ(AfterConnect(c.Grbl), p.Lines);
    EXPECT_EQ(AnswersAfterConnect(c.Grbl), p.Lines.size()) << c.Grbl.Log();
    EXPECT_EQ(c.Grbl.LostBytes(), 0u) << c.Grbl.Log();
    EXPECT_LE(c.Grbl.PeakRxFill(), TFakeGrbl::RxBufferSize);
    EXPECT_LE(c.Memo.size(), TGRBLCnc::MemoLimit);
    if (p.MemoLast) {
        ASSERT_FALSE(c.Memo.isEmpty());
        EXPECT_EQ(c.Memo.back().toStdString(), p.MemoLast);
    }
    if (p.Then)
        p.Then(c.Grbl);
}

const TProtocolCase ProtocolCases[] = {
    {"homing", {}, [](TGRBLCnc& l, const std::string&) { return l.Home(); }, {"$H"}},
    {"unlock", {}, [](TGRBLCnc& l, const std::string&) { return l.Unlock(); }, {"$X"}},
    {"parameters", {}, [](TGRBLCnc& l, const std::string&) { return l.ViewParameters(); }, {"$#"}},
    {"parser state", {}, [](TGRBLCnc& l, const std::string&) { return l.ViewParserState(); }, {"$G"}},
    {"check mode", {}, [](TGRBLCnc& l, const std::string&) { return l.ToggleCheckMode(); }, {"$C"}},
    {"machine position",
     {},
     [](TGRBLCnc& l, const std::string&) { return l.ReportMachinePosition(true); },
     {"$10=1"}},
    // GRBL ends a line at CR and at LF each: CR LF would be two lines and two answers.
    {"a line typed with CR LF",
     {},
     [](TGRBLCnc& l, const std::string&) { return l.SendCommand("G0 X1\r\n"); },
     {"G0 X1"}},
    {"answers cut into single bytes, o then k",
     {.AnswerPiece = 1},
     [](TGRBLCnc& l, const std::string&) { return l.SendMacro("G0X1;G0X2;G0X3;"); },
     {"G0X1", "G0X2", "G0X3"}},
    {"jog Y minus 2.5",
     {},
     [](TGRBLCnc& l, const std::string&) { return l.Jog(2, "2.5"); },
     {"G91G0Y-2.5", "G90"}},
    {"jog X plus 1", {}, [](TGRBLCnc& l, const std::string&) { return l.Jog(1, " 1 "); }, {"G91G0X1", "G90"}},
    {"zero all with G56",
     {},
     [](TGRBLCnc& l, const std::string&) { return l.SelectWorkOffset(2) && l.Jog(1, "2.5") && l.Zero(3); },
     {"G56", "$G", "G91G0X2.5", "G90", "G10L20P0X0Y0Z0", "G56", "$G"},
     nullptr,
     [](const TFakeGrbl& g) {
         EXPECT_EQ(g.WorkPosition(), (std::array<double, 3>{0, 0, 0}))
             << "G56 zeroed where the machine stands";
         EXPECT_EQ(g.MachinePosition()[0], 2.5);
     }},
    {"zero Z", {}, [](TGRBLCnc& l, const std::string&) { return l.Zero(2); }, {"G10L20P0Z0", "G54", "$G"}},
    {"G55 then zero X",
     {},
     [](TGRBLCnc& l, const std::string&) { return l.SelectWorkOffset(1) && l.Zero(0); },
     {"G55", "$G", "G10L20P0X0", "G55", "$G"}},
    {"macro without a last semicolon",
     {},
     [](TGRBLCnc& l, const std::string&) { return l.SendMacro("$H;G0X0Y0"); },
     {"$H"}},
    {"macro with one",
     {},
     [](TGRBLCnc& l, const std::string&) { return l.SendMacro("G0X0;G0Y0;"); },
     {"G0X0", "G0Y0"}},
    // Above the controller's 128-byte buffer in one click: the lines go one answer at a time.
    {"macro of 200 bytes",
     {},
     [](TGRBLCnc& l, const std::string&) { return l.SendMacro(JoinedAsMacro(MacroLines())); },
     MacroLines(),
     nullptr,
     [](const TFakeGrbl& g) { EXPECT_EQ(g.MachinePosition()[0], 8); }},
    // The memo keeps at most 400 lines: above them its first 200 are dropped.
    {"401 lines in the memo",
     {},
     [](TGRBLCnc& l, const std::string& folder) {
         l.SetFileName(WriteProgram(folder + "/memo.nc", ProgramOf(401)));
         return l.SendFile(1);
     },
     ProgramOf(401),
     "Sent 401 lines."},
};
INSTANTIATE_TEST_SUITE_P(Cases, GrblProtocol, testing::ValuesIn(ProtocolCases), CaseName<TProtocolCase>);

namespace {

struct TFirmwareCase {
    const char* Name;
    TFakeGrbl::TOptions Options;
    bool Silent;                    // the controller says nothing at all
    bool Ready;                     // the link takes it for a GRBL controller
    std::vector<std::string> Lines; // what the controller took
    const char* Memo;               // a line of the memo
};

class GrblFirmware : public testing::TestWithParam<TFirmwareCase> {};

} // namespace

// The link connects to the firmware that speaks GRBL, with or without a banner, and to nothing
// else; what does not answer is said.
TEST_P(GrblFirmware, ConnectsToWhatSpeaksGrbl)
{
    const TFirmwareCase& p = GetParam();
    TFakeGrbl grbl(p.Options);
    grbl.SetSilent(p.Silent);
    TGrblSession session;
    session.Timer().setInterval(50);
    session.Link().Times = {300ms, 600ms};
    QStringList memo;
    session.OnLine = [&](const QString& line) { memo << line; };
    ASSERT_TRUE(session.Open(QString::fromStdString(grbl.PortName()), 115200))
        << session.ErrorText().toStdString();
    const auto memoHas = [&] { return memo.join('\n').contains(p.Memo); };
    if (p.Ready) {
        ASSERT_TRUE(WaitFor([&] { return session.Link().IsReady() && session.Link().AnswersOwed() == 0; }))
            << grbl.Log() << memo.join('\n').toStdString();
    } else {
        ASSERT_TRUE(WaitFor(memoHas)) << grbl.Log() << memo.join('\n').toStdString();
        WaitFor([] { return false; }, 300);
        EXPECT_FALSE(session.Link().IsReady());
        EXPECT_FALSE(session.Link().Home());
    }
    EXPECT_TRUE(memoHas()) << memo.join('\n').toStdString();
    EXPECT_EQ(grbl.Lines(), p.Lines);
    EXPECT_EQ(grbl.Log().find("* reset\n* reset"), std::string::npos) << "one reset, on opening";
}

const TFirmwareCase FirmwareCases[] = {
    {"grblHAL",
     {.Banner = "GrblHAL 1.1f ['$' or '$HELP' for help]"},
     false,
     true,
     {"$10=2", "$G"},
     "GrblHAL 1.1f"},
    {"no banner", {.Greets = false}, false, true, {"$I", "$10=2", "$G"}, "taken as its greeting"},
    {"no banner, GRBL 0.9",
     {.Layout = TFakeGrbl::TLayout::Grbl09, .Greets = false},
     false,
     true,
     {"$I", "$10=2", "$G"},
     "[0.9j.20160726:]"},
    {"another firmware",
     {.Banner = "Marlin 2.1.2", .IdentityReply = "echo:Unknown command: \"$I\""},
     false,
     false,
     {"$I"},
     "without a GRBL version"},
    {"silent", {}, true, false, {}, "does not answer $I either"},
};
INSTANTIATE_TEST_SUITE_P(Cases, GrblFirmware, testing::ValuesIn(FirmwareCases), CaseName<TFirmwareCase>);

// The macro's moves fill the planner, so GRBL stops taking lines; jog clicks meanwhile wait in the
// link instead of overrunning the controller's buffer, and all of them move the machine.
TEST(GrblSession, JogClicksIntoAFullPlannerWaitForRoom)
{
    TFakeGrbl::TOptions options;
    options.BlockTime = 20ms;
    TConnectedSession c(options);
    ASSERT_TRUE(c.Greeted) << c.Session.ErrorText().toStdString() << c.Grbl.Log();
    std::vector<std::string> moves;
    for (int i = 1; i <= 20; ++i)
        moves.push_back("G1X" + std::to_string(i) + "F6000");
    ASSERT_TRUE(c.Session.Link().SendMacro(JoinedAsMacro(moves)));
    ASSERT_TRUE(WaitFor([&] { return AfterConnect(c.Grbl).size() > TFakeGrbl::PlannerBlocks; }));
    std::vector<std::string> expected = moves;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(c.Session.Link().Jog(3, "1"));
        expected.insert(expected.end(), {"G91G0Y1", "G90"});
    }
    ASSERT_TRUE(WaitFor([&] { return c.Session.Link().LinesQueued() == 0 && c.Grbl.State() == "Idle"; }))
        << c.Grbl.Log();
    EXPECT_EQ(AfterConnect(c.Grbl), expected);
    EXPECT_EQ(c.Grbl.LostBytes(), 0u) << c.Grbl.Log();
    EXPECT_LE(c.Grbl.PeakRxFill(), TFakeGrbl::RxBufferSize);
    EXPECT_EQ(c.Grbl.MachinePosition(), (std::array<double, 3>{20, 20, 0}));
}

TEST(GrblSession, ConnectsAfterTheGreetingAndReadsThePosition)
{
    for (const auto layout : {TFakeGrbl::TLayout::Grbl11, TFakeGrbl::TLayout::Grbl09}) {
        TFakeGrbl::TOptions options;
        options.Layout = layout;
        options.AnswerPiece = 3; // answers arrive cut into pieces
        TConnectedSession c(options);
        ASSERT_TRUE(c.Opened) << c.Session.ErrorText().toStdString();
        ASSERT_TRUE(c.Greeted) << c.Session.ErrorText().toStdString() << c.Grbl.Log();
        EXPECT_EQ(c.Grbl.Lines(), (std::vector<std::string>{"$10=2", "$G"}));
        EXPECT_EQ(c.Grbl.LostBytes(), 0u);
        ASSERT_TRUE(c.Session.Link().Jog(1, "2.5"));
        ASSERT_TRUE(c.Session.Link().Jog(2, "1"));
        ASSERT_TRUE(WaitFor([&] { return c.Session.Link().AnswersOwed() == 0 && c.Grbl.State() == "Idle"; }));
        c.Session.Timer().setInterval(5);
        ASSERT_TRUE(WaitFor([&] {
            const TGrblStatus& s = c.Session.Link().Status();
            return c.Session.Link().HasStatus() && s.AllValid() && s.Value[0] == 2.5 && s.Value[1] == -1;
        })) << c.Grbl.Log();
        EXPECT_EQ(c.Session.Link().Status().Kind, "WPos");
        EXPECT_EQ(c.Session.Link().Status().State, "Idle");
    }
}

// The program from the GRBL post, every line in order and once, one line at most in the buffer.
TEST(GrblSession, StreamsAProgramOfTheGrblPostWithASlowPlanner)
{
    TFakeGrbl::TOptions options;
    options.BlockTime = 300us;
    TConnectedSession c(options);
    ASSERT_TRUE(c.Greeted) << c.Session.ErrorText().toStdString() << c.Grbl.Log();
    const std::vector<std::string> program = GrblPostProgram(2000);
    ASSERT_GE(program.size(), 2000u);
    TTempFolder folder;
    c.Session.Link().SetFileName(WriteProgram(folder.Path() + "/part.nc", program));
    EXPECT_EQ(c.Session.Link().CountFileLines(), int(program.size()));
    ASSERT_TRUE(c.Session.Link().SendFile(1));
    ASSERT_TRUE(WaitFor([&] { return !c.Session.Link().Streaming(); }, 120000));
    EXPECT_EQ(c.Session.Link().StoppedAtLine(), 0) << c.Session.Link().StopReason();
    std::vector<std::string> arrived = c.Grbl.Lines();
    arrived.erase(arrived.begin(), arrived.begin() + 2); // the connect lines
    EXPECT_EQ(arrived, WithoutEmptyLines(program));
    EXPECT_LE(c.Grbl.PeakRxFill(), TFakeGrbl::RxBufferSize);
    EXPECT_EQ(c.Grbl.LostBytes(), 0u);
    EXPECT_EQ(c.Grbl.Log().find("error:"), std::string::npos);
    EXPECT_EQ(c.Rows, QString("%1 / %1").arg(program.size()));
}

TEST(GrblSession, PauseHoldsTheRunAndResumeFinishesIt)
{
    TFakeGrbl::TOptions options;
    options.BlockTime = 20ms;
    TConnectedSession c(options);
    ASSERT_TRUE(c.Greeted);
    TTempFolder folder;
    const std::vector<std::string> program = LinearMoves(40);
    c.Session.Link().SetFileName(WriteProgram(folder.Path() + "/part.nc", program));
    ASSERT_TRUE(c.Session.Link().SendFile(1));
    ASSERT_TRUE(WaitFor([&] { return c.Grbl.State() == "Run"; }));
    ASSERT_TRUE(c.Session.Link().Pause(true));
    ASSERT_TRUE(WaitFor([&] { return c.Grbl.State() == "Hold"; }));
    const size_t held = c.Grbl.Lines().size();
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(c.Session.Link().Streaming());
    EXPECT_EQ(c.Grbl.State(), "Hold");
    EXPECT_LE(c.Grbl.Lines().size(), held + TFakeGrbl::PlannerBlocks) << "only what the planner takes";
    ASSERT_TRUE(c.Session.Link().Pause(false));
    ASSERT_TRUE(WaitFor([&] { return !c.Session.Link().Streaming(); }));
    EXPECT_EQ(c.Session.Link().StoppedAtLine(), 0);
    EXPECT_EQ(c.Grbl.Lines().size(), 2 + program.size()) << "the connect lines and the program";
    ASSERT_TRUE(WaitFor([&] { return c.Grbl.State() == "Idle"; }));
    EXPECT_EQ(c.Grbl.MachinePosition()[0], 40);
}

// A reset in motion: the controller raises ALARM:3 and refuses G-code until unlocked.
TEST(GrblSession, ResetInMotionRaisesAnAlarmUntilUnlocked)
{
    TFakeGrbl::TOptions options;
    options.BlockTime = 50ms;
    TConnectedSession c(options);
    ASSERT_TRUE(c.Greeted);
    TTempFolder folder;
    c.Session.Link().SetFileName(WriteProgram(folder.Path() + "/part.nc", LinearMoves(20)));
    ASSERT_TRUE(c.Session.Link().SendFile(1));
    ASSERT_TRUE(WaitFor([&] { return c.Grbl.State() == "Run"; }));
    c.Session.Link().Reset();
    EXPECT_FALSE(c.Session.Link().Streaming());
    ASSERT_TRUE(WaitFor([&] { return c.MemoHas("ALARM:3") && c.Session.Link().IsReady(); }))
        << c.Grbl.Log() << c.Memo.join('\n').toStdString();
    EXPECT_TRUE(c.MemoHas("Reset at line"));
    ASSERT_TRUE(WaitFor([&] { return c.Session.Link().AnswersOwed() == 0; }));
    ASSERT_TRUE(c.Session.Link().SendCommand("G0 X1"));
    ASSERT_TRUE(WaitFor([&] { return c.Session.Link().AnswersOwed() == 0; }));
    EXPECT_TRUE(c.MemoHas("error:9")) << "G-code is locked out while in alarm";
    ASSERT_TRUE(c.Session.Link().Unlock());
    EXPECT_TRUE(WaitFor([&] { return c.MemoHas("[MSG:Caution: Unlocked]"); }));
    EXPECT_EQ(c.Grbl.State(), "Idle");
}

// Abort stops the machine: a feed hold, then a reset once it stands, so no alarm and the
// position is kept. GRBL 0.9 reports "Hold" both while slowing down and once standing: the link
// takes two reports in a row at the same position as standing, without waiting out the time it
// gives a silent controller.
TEST(GrblSession, AbortHoldsThenResetsWithoutAnAlarm)
{
    for (const auto layout : {TFakeGrbl::TLayout::Grbl11, TFakeGrbl::TLayout::Grbl09}) {
        SCOPED_TRACE(layout == TFakeGrbl::TLayout::Grbl09 ? "0.9" : "1.1");
        TFakeGrbl::TOptions options;
        options.Layout = layout;
        options.BlockTime = 50ms;
        // The fake's position stands still while its hold slows down: on 0.9 its reports come
        // further apart than the hold takes, as a real machine's position moves between them.
        TConnectedSession c(options, layout == TFakeGrbl::TLayout::Grbl09 ? TGrblSession::PollInterval : 10);
        ASSERT_TRUE(c.Greeted);
        TTempFolder folder;
        c.Session.Link().SetFileName(WriteProgram(folder.Path() + "/part.nc", LinearMoves(40)));
        ASSERT_TRUE(c.Session.Link().SendFile(1));
        ASSERT_TRUE(WaitFor([&] { return c.Grbl.State() == "Run"; }));
        c.Session.Link().Abort();
        EXPECT_FALSE(c.Session.Link().Streaming());
        ASSERT_TRUE(WaitFor([&] {
            return c.MemoHas("soft reset (Ctrl-X) sent") && c.Session.Link().IsReady();
        })) << c.Grbl.Log();
        EXPECT_FALSE(c.MemoHas("did not report a hold"));
        EXPECT_FALSE(c.MemoHas("ALARM"));
        EXPECT_EQ(c.Grbl.State(), "Idle");
        const std::string log = c.Grbl.Log();
        EXPECT_LT(log.find("* hold"), log.rfind("* reset")) << "the reset of the abort, after its hold";
    }
}

TEST(GrblSession, AbortStillActsOnASilentController)
{
    TFakeGrbl::TOptions options;
    options.BlockTime = 50ms;
    TConnectedSession c(options);
    ASSERT_TRUE(c.Greeted);
    c.Session.Timer().setInterval(5);
    TTempFolder folder;
    c.Session.Link().SetFileName(WriteProgram(folder.Path() + "/part.nc", LinearMoves(20)));
    ASSERT_TRUE(c.Session.Link().SendFile(1));
    // Reports written before the machine ran are read first: the link has seen it run.
    ASSERT_TRUE(WaitFor([&] { return c.Session.Link().Status().State == "Run"; }));
    c.Grbl.SetSilent(true);
    c.Session.Link().Abort();
    ASSERT_TRUE(WaitFor([&] { return c.MemoHas("did not report a hold"); }));
    EXPECT_FALSE(c.Session.Link().Streaming());
}

TEST(GrblSession, AControllerKilledInMidStreamEndsTheRunWithAMessage)
{
    TFakeGrbl::TOptions options;
    options.BlockTime = 5ms;
    TConnectedSession c(options);
    ASSERT_TRUE(c.Greeted);
    TTempFolder folder;
    c.Session.Link().SetFileName(WriteProgram(folder.Path() + "/part.nc", LinearMoves(200)));
    ASSERT_TRUE(c.Session.Link().SendFile(1));
    ASSERT_TRUE(WaitFor([&] { return c.Grbl.Lines().size() > 20; }));
    c.Grbl.Kill();
    ASSERT_TRUE(WaitFor([&] { return !c.Lost.isEmpty(); })) << "no hang on a dead port";
    EXPECT_FALSE(c.Session.Link().Streaming());
    EXPECT_FALSE(c.Session.IsOpen());
    EXPECT_TRUE(c.MemoHas("The port closed at line")) << c.Memo.join('\n').toStdString();
    EXPECT_TRUE(c.MemoHas("The connection to the controller was lost: " +
                          QString::fromStdString(c.Grbl.PortName()) + " has gone away"));
}

TEST(GrblSession, ARefusedLineStopsTheStreamThere)
{
    TConnectedSession c;
    ASSERT_TRUE(c.Greeted);
    TTempFolder folder;
    c.Session.Link().SetFileName(
        WriteProgram(folder.Path() + "/part.nc", {"G0 X1", "G1 X2", "G5 X3", "G0 X4"}));
    ASSERT_TRUE(c.Session.Link().SendFile(1));
    ASSERT_TRUE(WaitFor([&] { return !c.Session.Link().Streaming(); }));
    EXPECT_EQ(c.Session.Link().StoppedAtLine(), 2) << "G1 without a feed rate";
    EXPECT_TRUE(c.MemoHas("Stopped at line 2: error:22"));
    EXPECT_EQ(c.Grbl.Lines().back(), "G1 X2");
}

// What the controller sends is shown as it came: bytes that are not UTF-8 and control characters
// become the replacement character, never a cut or a crash.
TEST(GrblText, ShowsGarbageAsReplacementCharacters)
{
    EXPECT_EQ(GrblText("ok"), "ok");
    EXPECT_EQ(GrblText("\xC3\x84rger\t1"), QString::fromUtf8("\xC3\x84rger\t1"));
    const QString garbage = GrblText(std::string("\xff\x01z", 3));
    EXPECT_EQ(garbage, QString(QChar::ReplacementCharacter) + QChar::ReplacementCharacter + "z");
}

// The GRBL link over a real serial port against the fake controller on a pseudo-terminal: the
// connect sequence, a long program streamed with a slow planner, pause and resume, a reset in
// motion, abort, and a controller that dies or falls silent in the middle of a run.
#include "GrblPrograms.h"
#include "GrblSession.h"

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
    explicit TConnectedSession(TFakeGrbl::TOptions Options = {}) : Grbl(Options)
    {
        Session.OnLine = [this](const QString& line) { Memo << line; };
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

} // namespace

TEST(GrblSession, ConnectsAfterTheGreetingAndReadsThePosition)
{
    for (const auto layout : {TFakeGrbl::TLayout::Grbl11, TFakeGrbl::TLayout::Grbl09}) {
        TFakeGrbl::TOptions options;
        options.Layout = layout;
        options.AnswerPiece = 3; // answers arrive cut into pieces
        TConnectedSession c(options);
        ASSERT_TRUE(c.Opened) << c.Session.ErrorText().toStdString();
        ASSERT_TRUE(c.Greeted) << c.Grbl.Log();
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
    ASSERT_TRUE(c.Greeted) << c.Grbl.Log();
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
// position is kept.
TEST(GrblSession, AbortHoldsThenResetsWithoutAnAlarm)
{
    TFakeGrbl::TOptions options;
    options.BlockTime = 50ms;
    TConnectedSession c(options);
    ASSERT_TRUE(c.Greeted);
    c.Session.Timer().setInterval(10);
    TTempFolder folder;
    c.Session.Link().SetFileName(WriteProgram(folder.Path() + "/part.nc", LinearMoves(20)));
    ASSERT_TRUE(c.Session.Link().SendFile(1));
    ASSERT_TRUE(WaitFor([&] { return c.Grbl.State() == "Run"; }));
    c.Session.Link().Abort();
    EXPECT_FALSE(c.Session.Link().Streaming());
    ASSERT_TRUE(WaitFor([&] { return c.MemoHas("soft reset (Ctrl-X) sent") && c.Session.Link().IsReady(); }))
        << c.Grbl.Log();
    EXPECT_FALSE(c.MemoHas("ALARM"));
    EXPECT_EQ(c.Grbl.State(), "Idle");
    const std::string log = c.Grbl.Log();
    EXPECT_LT(log.find("* hold"), log.rfind("* reset")) << "the reset of the abort, after its hold";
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
    EXPECT_TRUE(c.MemoHas("The connection to the controller was lost"));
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

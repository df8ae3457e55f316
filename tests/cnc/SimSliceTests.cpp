// A play driven by a host's timer: each slice makes a bounded number of moves and asks for the
// pause of the speed level, and a host that gives up before the end leaves the play stopped, not
// running forever.
#include "SimTestSupport.h"

#include "UnitLeggeGCode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace simtest;

class TLines : public TNcTextSource {
public:
    explicit TLines(int N)
    {
        for (int i = 0; i < N; ++i)
            Lines.push_back("G1 X" + std::to_string(i) + " Y0 Z-1 F100");
    }
    int32_t LineCount() const override { return int32_t(Lines.size()); }
    std::string Line(int32_t Index) const override { return Lines[size_t(Index)]; }
    int32_t CaretLine() const override { return 0; }
    std::vector<std::string> Lines;
};

// A host's timer that records each slice's moves (the move counter's steps) and its pause, and
// gives up after GiveUpAfter slices when that is set.
struct TTimedHost {
    explicit TTimedHost(const TRecordingPanel& Page) : Panel(Page) {}
    TSimPacing Pacing()
    {
        TSimPacing p;
        p.RunTimed = [this](const TSimSlice& Slice) {
            for (;;) {
                const int before = Panel.StatusChanges;
                const std::optional<uint32_t> pause = Slice();
                Moves.push_back(Panel.StatusChanges - before);
                if (!pause)
                    return;
                Pauses.push_back(*pause);
                if (GiveUpAfter && int(Moves.size()) >= GiveUpAfter)
                    return;
            }
        };
        return p;
    }
    const TRecordingPanel& Panel;
    int GiveUpAfter = 0;
    std::vector<int> Moves;
    std::vector<uint32_t> Pauses;
};

struct TTimedRig {
    TRecordingSimScene Scene;
    TRecordingPanel Panel;
    TTimedHost Host{Panel};
    TSimulatore2D Sim{Scene, &Panel, Host.Pacing()};
};

std::vector<TAVertice3d> Row(int N)
{
    std::vector<TAVertice3d> curve;
    for (int i = 0; i < N; ++i)
        curve.push_back(V(i, 0, -1));
    return curve;
}

TEST(SimSlices, EachSliceIsBoundedAndPausesAsItsLevelSays)
{
    const struct {
        const char* Name;
        int32_t Level;
        bool Solid;
        int MostMoves;
        uint32_t Pause;
    } cases[] = {
        {"fastest", 9, false, 10, 0},        {"slowest", 1, false, 1, 500},     {"level 4", 4, false, 1, 60},
        {"solid, fastest", 9, true, 100, 0}, {"solid, slowest", 1, true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTimedRig rig;
        rig.Sim.SetSpeed(c.Level);
        rig.Sim.SolidOn = c.Solid;
        auto op = MakeOp(2, {Row(250), Row(7), Row(30)});
        ASSERT_TRUE(rig.Sim.SetOperation(*op));
        if (c.Solid)
            rig.Sim.PlaySolid();
        else
            rig.Sim.Play();
        EXPECT_TRUE(rig.Sim.Finished);
        EXPECT_FALSE(rig.Sim.Playing());
        EXPECT_EQ(rig.Panel.PlayEnds, 1);
        ASSERT_GT(rig.Host.Moves.size(), 2u);
        EXPECT_LE(*std::max_element(rig.Host.Moves.begin(), rig.Host.Moves.end()), c.MostMoves);
        for (uint32_t pause : rig.Host.Pauses)
            EXPECT_EQ(pause, c.Pause);
    }
}

TEST(SimSlices, TextPlayRunsALineASlice)
{
    TTimedRig rig;
    TLeggeGCode reader;
    ASSERT_TRUE(rig.Sim.StartTextSim(reader));
    TLines editor(20);
    rig.Sim.PlayText(editor);
    EXPECT_FALSE(rig.Sim.Playing());
    EXPECT_EQ(rig.Host.Pauses.size(), 20u);
    EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.X, 19);
}

// The host's timer stops calling (the program quits under the play): the play ends stopped, the
// page hears of it, and the next play goes on after the last move made.
TEST(SimSlices, AHostThatGivesUpLeavesThePlayStopped)
{
    TTimedRig rig;
    rig.Sim.SetSpeed(1);
    rig.Host.GiveUpAfter = 3;
    auto op = MakeOp(1, {Row(8)});
    ASSERT_TRUE(rig.Sim.SetOperation(*op));
    rig.Sim.Play();
    EXPECT_FALSE(rig.Sim.Playing());
    EXPECT_FALSE(rig.Sim.Running);
    EXPECT_FALSE(rig.Sim.Finished);
    EXPECT_EQ(rig.Panel.PlayEnds, 1);
    EXPECT_EQ(rig.Sim.VertexIndex, 3);
    rig.Host.GiveUpAfter = 0;
    rig.Sim.Play();
    EXPECT_TRUE(rig.Sim.Finished);
    EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.X, 7);
}

} // namespace

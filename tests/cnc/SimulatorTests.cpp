// The toolpath simulator on a recording scene, with a clock that moves only when the loops sleep:
// steps, plays, times, limits, the echo and the Z gauge, and what may happen while a play pumps
// events.
#include "SimTestSupport.h"

#include "QVGeometry.h"
#include "TempFolder.h"
#include "UnitConfig.h"
#include "UnitGCode.h"
#include "UnitLeggeGCode.h"
#include "UnitNcVisu.h"
#include "UnitOpManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace simtest;

TEST(Simulator, SpeedLevels)
{
    TSimRig rig;
    const struct {
        int32_t Level;
        uint32_t Delay;
    } cases[] = {{1, 500}, {2, 250}, {3, 125}, {4, 60}, {5, 30}, {6, 15}, {7, 7},
                 {8, 3},   {9, 1},   {10, 1},  {0, 1},  {4, 60}, {0, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Level);
        rig.Sim.SetSpeed(c.Level);
        EXPECT_EQ(rig.Sim.StepDelay, c.Delay);
        EXPECT_EQ(rig.Sim.SpeedLevel, c.Level);
    }
}

// A two-vertex curve: the approach, an advance without a move, then the line with the moves that
// end the curve.
TEST(Simulator, TwoVertexCurveTakesThreeSteps)
{
    TSimRig rig;
    auto op = MakeOp(1, {{V(0, 0, -1), V(10, 0, -1)}});
    ASSERT_TRUE(rig.Sim.SetOperation(*op));
    struct TAfter {
        double X, Z;
    };
    const TAfter after[] = {{0, -1}, {0, -1}, {10, ZRapidOf}};
    for (size_t i = 0; i < std::size(after); ++i) {
        SCOPED_TRACE(i);
        rig.Sim.Step();
        EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.X, after[i].X);
        EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.Z, after[i].Z);
        EXPECT_EQ(rig.Sim.Finished, i == 2);
    }
    const size_t nodes = rig.PathNodes(*op);
    rig.Sim.Step(); // finished: nothing more
    EXPECT_EQ(rig.PathNodes(*op), nodes);
}

TEST(Simulator, RetractOnPlayAndStep)
{
    TSimRig rig;
    auto op = MakeOp(1, {{V(5, 5, -1), V(10, 5, -1)}});
    op->Params->RetractOn = true;
    op->Params->ZRetract = 20;
    rig.Sim.ShowTool = true;
    ASSERT_TRUE(rig.Sim.SetOperation(*op));
    rig.Sim.ToolPos.Point = {1, 1, 3};
    rig.Scene.MarkerAt.clear();
    rig.Sim.Play();
    // The play rises to the retract height before the XY rapid.
    ASSERT_GE(rig.Scene.MarkerAt.size(), 2u);
    EXPECT_DOUBLE_EQ(rig.Scene.MarkerAt[0].X, 1);
    EXPECT_DOUBLE_EQ(rig.Scene.MarkerAt[0].Z, 20);
    EXPECT_DOUBLE_EQ(rig.Scene.MarkerAt[1].X, 5);
    EXPECT_DOUBLE_EQ(rig.Scene.MarkerAt[1].Z, 20);

    rig.Sim.Finish();
    ASSERT_TRUE(rig.Sim.SetOperation(*op));
    rig.Sim.ToolPos.Point = {1, 1, 3};
    rig.Scene.MarkerAt.clear();
    rig.Sim.Step();
    // The step makes the XY rapid from wherever the tool is.
    ASSERT_GE(rig.Scene.MarkerAt.size(), 1u);
    EXPECT_DOUBLE_EQ(rig.Scene.MarkerAt[0].X, 5);
    EXPECT_DOUBLE_EQ(rig.Scene.MarkerAt[0].Z, 20);
}

TEST(Simulator, RewindLeavesTheTool)
{
    TSimRig rig;
    auto op = MakeOp(1, {{V(0, 0, -1), V(10, 0, -1)}});
    rig.Sim.SetOperation(*op);
    rig.Sim.Play();
    const TVector3D at = rig.Sim.ToolPos.Point;
    rig.Sim.Rewind();
    EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.X, at.X);
    EXPECT_DOUBLE_EQ(rig.Sim.ToolPos.Point.Z, at.Z);
    EXPECT_FALSE(rig.Sim.Finished);
    EXPECT_EQ(rig.PathNodes(*op), 0u);
    rig.Sim.Step();
    // The approach rapid starts where the tool was left.
    const auto* first = rig.FirstStrip(*op);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->Nodes()[0].X, float(at.X));
}

// Each move's time is kept exact and only the total is rounded: a fine path of short moves
// does not sum to nothing, and a feed of 0 adds nothing instead of infinity.
TEST(Simulator, TimeIsSummedExactly)
{
    TSimRig rig;
    TScriveGCode writer;
    writer.RapidFeedrate = 2000;
    rig.Sim.SetWriter(&writer);
    auto op = MakeOp(1, {{V(0, 0, 0)}});
    rig.Sim.SetOperation(*op);
    rig.Sim.ToolPos.Point = {0, 0, 0};
    rig.Sim.RapidTo(V(5, 0, 0), false, 0);
    EXPECT_NEAR(rig.Sim.RapidSeconds, 0.15, 1e-12);
    for (int i = 0; i < 100; ++i)
        rig.Sim.LineMove(rig.Sim.ToolPos, V(5 + 0.1 * (i + 1), 0, 0), false); // feed 600: 0.01 s each
    EXPECT_NEAR(rig.Sim.FeedSeconds, 1.0, 1e-9);

    op->Params->Tool->Feed = 0;
    rig.Sim.LineMove(rig.Sim.ToolPos, V(100, 0, 0), false);
    op->Params->Tool->Feed = -5;
    rig.Sim.LineMove(rig.Sim.ToolPos, V(200, 0, 0), false);
    EXPECT_NEAR(rig.Sim.FeedSeconds, 1.0, 1e-9);
    EXPECT_NE(rig.Sim.TimeText().find(" 0h, 00m, 01s"), std::string::npos);
}

TEST(Simulator, EchoScrollsTheMemo)
{
    TSimRig rig;
    TScriveGCode writer;
    rig.Sim.SetWriter(&writer);
    rig.Sim.EchoBlocks = true;
    auto op = MakeOp(1, {{V(0, 0, -1), V(1, 0, -1), V(2, 0, -1), V(3, 0, -1), V(4, 0, -1), V(5, 0, -1)}});
    rig.Sim.SetOperation(*op);
    rig.Sim.Rewind();
    ASSERT_EQ(rig.Sim.MemoLines, std::vector<std::string>(5, "....."));
    rig.Sim.LineMove(rig.Sim.ToolPos, V(1, 0, -1), true);
    ASSERT_EQ(rig.Sim.MemoLines.size(), 6u);
    EXPECT_NE(rig.Sim.MemoLines[5].find("X1"), std::string::npos);
    rig.Sim.LineMove(rig.Sim.ToolPos, V(2, 0, -1), true);
    ASSERT_EQ(rig.Sim.MemoLines.size(), 6u);
    EXPECT_NE(rig.Sim.MemoLines[4].find("X1"), std::string::npos);
    EXPECT_NE(rig.Sim.MemoLines[5].find("X2"), std::string::npos);
    EXPECT_EQ(rig.Panel.MemoChanges, 3);
}

TEST(Simulator, LowestRapidMarkIsNeverReset)
{
    TSimRig rig;
    auto op = MakeOp(1, {{V(0, 0, -1)}});
    rig.Sim.SetOperation(*op);
    const struct {
        bool Rapid;
        double Z;
        double MinRapid, MinFeed;
    } moves[] = {
        {true, 5, 0, 0}, {true, -2, -2, 0}, {true, -1, -2, 0}, {false, -3, -2, -3}, {true, -4, -4, -3}};
    for (const auto& m : moves) {
        rig.Sim.ZMove(m.Rapid, m.Z);
        EXPECT_DOUBLE_EQ(rig.Sim.MinRapidZ, m.MinRapid);
        EXPECT_DOUBLE_EQ(rig.Sim.MinFeedZ, m.MinFeed);
        EXPECT_DOUBLE_EQ(rig.Sim.CurrentZ, m.Z);
    }
    rig.Sim.Finish();
    rig.Sim.SetOperation(*op);
    EXPECT_DOUBLE_EQ(rig.Sim.MinRapidZ, -4);
    EXPECT_DOUBLE_EQ(rig.Sim.CurrentZ, 9999.0);
}

// Holes widen the limits in X and Y too: a drilling program's stock is where its holes are.
TEST(Simulator, DrillingWidensTheLimits)
{
    TSimRig rig;
    auto op = MakeOp(3, {{V(5, 5, -4), V(15, 8, -6)}}, 81);
    rig.Sim.SetOperation(*op);
    rig.Sim.Play();
    ASSERT_TRUE(rig.Sim.LimitsValid);
    EXPECT_FLOAT_EQ(rig.Sim.MinX, 5);
    EXPECT_FLOAT_EQ(rig.Sim.MaxX, 15);
    EXPECT_FLOAT_EQ(rig.Sim.MinY, 5);
    EXPECT_FLOAT_EQ(rig.Sim.MaxY, 8);
    EXPECT_FLOAT_EQ(rig.Sim.MinZ, -6);
    EXPECT_FLOAT_EQ(rig.Sim.MaxZ, float(ZRapidOf));
}

// The end of a drilling cycle only echoes: the last hole's plunge is not made and timed twice.
TEST(Simulator, CycleEndAddsNoTime)
{
    TSimRig rig;
    auto op = MakeOp(3, {{V(5, 5, -4)}}, 81);
    rig.Sim.SetOperation(*op);
    rig.Sim.ToolPos.Point = {5, 5, ZRapidOf};
    rig.Sim.DrillMove(V(5, 5, -4), 1, false, 0);
    const double once = rig.Sim.FeedSeconds;
    const size_t nodes = rig.PathNodes(*op);
    rig.Sim.DrillMove(V(5, 5, -4), 1, false, 2);
    EXPECT_DOUBLE_EQ(rig.Sim.FeedSeconds, once);
    EXPECT_EQ(rig.PathNodes(*op), nodes);
}

// Stepping through a laser engraving adds each curve's points once, not once per vertex.
TEST(Simulator, LaserCurveIsAddedOnce)
{
    TSimRig rig;
    auto op = MakeOp(8, {{V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0)}, {V(0, 1, 0), V(1, 1, 0)}});
    rig.Sim.SetOperation(*op);
    for (int i = 0; i < 20 && !rig.Sim.Finished; ++i)
        rig.Sim.Step();
    EXPECT_TRUE(rig.Sim.Finished);
    ASSERT_NE(rig.Scene.Laser, nullptr);
    EXPECT_EQ(rig.Scene.Laser->Points().size(), 6u);
}

TEST(Simulator, StepSkipsEmptyCurves)
{
    TSimRig rig;
    auto op = MakeOp(1, {{}, {V(0, 0, -1)}, {}});
    rig.Sim.SetOperation(*op);
    for (int i = 0; i < 10 && !rig.Sim.Finished; ++i)
        rig.Sim.Step();
    EXPECT_TRUE(rig.Sim.Finished);
    EXPECT_DOUBLE_EQ(rig.Sim.MinFeedZ, -1);
}

// The time goes into the status line when an animated play or the last step ends. The solid play
// adds up no time and shows none; a step that ends on trailing empty curves has no last move to
// time and finishes without one.
TEST(Simulator, TimeShownAtTheEnd)
{
    const auto isTime = [](const std::string& Text) {
        return Text.find("h, ") != std::string::npos && Text.find("m, ") != std::string::npos;
    };
    const auto steps = [](TSimRig& Rig) {
        for (int i = 0; i < 20 && !Rig.Sim.Finished; ++i)
            Rig.Sim.Step();
    };
    const std::vector<TAVertice3d> path = {V(0, 0, -1), V(10, 0, -1)};
    const struct {
        const char* Name;
        std::vector<std::vector<TAVertice3d>> Curves;
        bool Solid;
        std::function<void(TSimRig&)> Run;
        bool TimeShown;
    } cases[] = {
        {"play", {path}, false, [](TSimRig& Rig) { Rig.Sim.Play(); }, true},
        {"steps", {path}, false, steps, true},
        {"steps ending on an empty curve", {path, {}}, false, steps, false},
        {"solid play", {path}, true, [](TSimRig& Rig) { Rig.Sim.PlaySolid(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSimRig rig;
        rig.Sim.SolidOn = c.Solid;
        auto op = MakeOp(1, c.Curves);
        rig.Sim.SetOperation(*op);
        ASSERT_EQ(rig.Sim.SolidSim() != nullptr, c.Solid);
        c.Run(rig);
        EXPECT_TRUE(rig.Sim.Finished);
        const auto& texts = rig.Scene.StatusTexts;
        EXPECT_EQ(std::any_of(texts.begin(), texts.end(), isTime), c.TimeShown);
    }
}

// Next operation sets the new one up in full: a lathe operation after a milling one plays as a
// lathe operation.
TEST(Simulator, NextOperationRunsTheFullSetUp)
{
    TSimRig rig;
    TOpManager manager;
    TOpManagerField& mill = manager.AddOperation(MakeOp(1, {{V(0, 0, -1), V(1, 0, -1)}}));
    TOpManagerField& lathe = manager.AddOperation(MakeOp(7, {{V(10, 5, 0), V(20, 5, 0), V(20, 8, 0)}}));
    rig.Sim.SetManager(&manager);
    ASSERT_TRUE(rig.Sim.SetOperation(mill));
    EXPECT_FALSE(rig.Sim.LatheMode);
    ASSERT_TRUE(rig.Sim.NextOperation(true));
    EXPECT_EQ(rig.Sim.SimOp, &lathe);
    EXPECT_TRUE(rig.Sim.LatheMode);
    EXPECT_EQ(rig.Sim.TotalVertices, 3);
    EXPECT_EQ(rig.Scene.MarkersMade, 2);
    EXPECT_EQ(rig.Sim.MemoLines.size(), 5u);
    EXPECT_EQ(rig.Sim.MemoLines[2], OperationTitle(lathe));
    EXPECT_FALSE(rig.Sim.NextOperation(true)); // the list's end
    EXPECT_EQ(rig.Sim.SimOp, &lathe);
}

TEST(Simulator, LatheStartsAndEndsAtHome)
{
    TSimRig rig;
    auto op = MakeOp(7, {{V(10, 5, 0), V(20, 5, 0)}, {V(20, 8, 0), V(30, 8, 0)}});
    op->Params->LatheHomeZ = 50; // the path's X
    op->Params->LatheHomeX = 40; // the path's Y
    rig.Sim.SetOperation(*op);
    rig.Sim.Play();
    EXPECT_TRUE(rig.Sim.Finished);
    const auto strips = rig.Strips(*op);
    ASSERT_GE(strips.size(), 2u);
    EXPECT_FLOAT_EQ(strips.front()->Nodes()[0].X, 50);
    EXPECT_FLOAT_EQ(strips.front()->Nodes()[0].Y, 40);
    EXPECT_FLOAT_EQ(strips.back()->Nodes().back().X, 50);
    EXPECT_FLOAT_EQ(strips.back()->Nodes().back().Y, 40);
}

// The machine view sets no operation: hiding the tool window then finds nothing to free.
TEST(Simulator, FinishWithoutAnOperation)
{
    TSimRig rig;
    rig.Sim.StartMachineView();
    rig.Sim.ShowMachinePosition(1, 2, 3);
    rig.Sim.Finish();
    EXPECT_FALSE(rig.Sim.Active);
    EXPECT_TRUE(rig.Sim.MachineView);
    rig.Sim.HideMachineView();
    EXPECT_FALSE(rig.Scene.MarkerMade);
}

// The GRBL position view marks the simulator active: no simulation starts over it, a second start
// makes no second marker, and its end leaves a simulation set up before it going.
TEST(Simulator, TheMachineViewMarksTheSimulatorActive)
{
    TSimRig rig;
    auto op = MakeOp(1, {{V(0, 0, -1), V(10, 0, -1)}});
    EXPECT_TRUE(rig.Sim.StartMachineView());
    EXPECT_TRUE(rig.Sim.Active);
    EXPECT_FALSE(rig.Sim.StartMachineView());
    EXPECT_EQ(rig.Scene.MarkersMade, 1);
    EXPECT_FALSE(rig.Sim.SetOperation(*op));
    rig.Sim.HideMachineView();
    EXPECT_FALSE(rig.Sim.Active);
    EXPECT_FALSE(rig.Scene.MarkerMade);
    ASSERT_TRUE(rig.Sim.SetOperation(*op));
    EXPECT_TRUE(rig.Sim.StartMachineView());
    rig.Sim.HideMachineView();
    EXPECT_TRUE(rig.Sim.Active);
    EXPECT_FALSE(rig.Sim.TextMode);
    EXPECT_EQ(rig.Sim.SimOp, op.get());
}

// What the events pumped during a play may do: stop it (it resumes after the last move), end the
// simulation (only once the loop has returned), or nothing that frees what the loop uses.
TEST(Simulator, EventsDuringAPlay)
{
    auto op = MakeOp(1, {{V(0, 0, -1), V(1, 0, -1), V(2, 0, -1), V(3, 0, -1), V(4, 0, -1)}});
    {
        TSimRig rig;
        rig.Sim.SetSpeed(1);
        rig.Sim.SetOperation(*op);
        rig.OnPump = [&] {
            if (rig.Pumps == 2)
                rig.Sim.Stop();
        };
        rig.Sim.Play();
        EXPECT_FALSE(rig.Sim.Running);
        EXPECT_FALSE(rig.Sim.Finished);
        EXPECT_EQ(rig.Sim.VertexIndex, 2);
        EXPECT_EQ(rig.Slept, 2u * 500u);
        EXPECT_EQ(rig.Panel.PlayEnds, 1);
        rig.OnPump = nullptr;
        rig.Sim.Play();
        EXPECT_TRUE(rig.Sim.Finished);
    }
    {
        TSimRig rig;
        rig.Sim.SetSpeed(1);
        rig.Sim.SolidOn = true;
        rig.Sim.SetOperation(*op);
        ASSERT_NE(rig.Sim.SolidSim(), nullptr);
        bool activeInPump = false;
        rig.OnPump = [&] {
            rig.Sim.Rewind();       // refused while playing
            rig.Sim.FreeSolidSim(); // refused: the loop cuts the grid
            rig.Sim.NextOperation(true);
            rig.Sim.Finish(); // only stops the loop
            activeInPump = rig.Sim.Active && rig.Sim.SolidSim() != nullptr;
        };
        rig.Sim.Play();
        EXPECT_TRUE(activeInPump);
        EXPECT_FALSE(rig.Sim.Active);
        EXPECT_EQ(rig.Sim.SolidSim(), nullptr);
        EXPECT_EQ(rig.Sim.PlayDepth, 0);
    }
}

// At the fastest level the loop neither sleeps nor pumps but every tenth vertex.
TEST(Simulator, FastestLevelPumpsEveryTenthVertex)
{
    TSimRig rig;
    std::vector<TAVertice3d> curve;
    for (int i = 0; i < 40; ++i)
        curve.push_back(V(i, 0, -1));
    auto op = MakeOp(1, {curve});
    rig.Sim.SetOperation(*op);
    rig.Sim.Play();
    EXPECT_EQ(rig.Slept, 0u);
    EXPECT_EQ(rig.Pumps, 4);
}

TEST(Simulator, ShowPathDrawsAndHides)
{
    TSimRig rig;
    auto op = MakeOp(1, {{V(0, 0, -1), V(10, 0, -1), V(10, 10, -1, 1, 10, 5)}});
    rig.Sim.ShowPath(*op, false);
    EXPECT_TRUE(op->PathShown);
    EXPECT_FALSE(rig.Sim.Active);
    EXPECT_GT(rig.PathNodes(*op), 0u);
    EXPECT_FLOAT_EQ(rig.Sim.MaxX, 15); // the arc bulges past its ends
    EXPECT_GT(rig.Sim.MachiningTime(), 0);
    rig.Sim.ShowPath(*op, false);
    EXPECT_FALSE(op->PathShown);
    EXPECT_EQ(rig.PathNodes(*op), 0u);
}

// The bands of a true-width path are as wide as the tool.
TEST(Simulator, TrueWidthBand)
{
    TSimRig rig;
    auto op = MakeOp(1, {{V(0, 0, -1), V(10, 0, -1)}});
    op->Params->CompOffset = 2;
    rig.Sim.TrueWidth = true;
    rig.Sim.SetOperation(*op);
    rig.Sim.Play();
    const TPolygonNode* band = nullptr;
    TSceneGroup& g = rig.Scene.OpGroup(*op);
    for (int i = 0; i < g.Count(); ++i)
        if (g.Child(i)->Kind() == TSceneNodeKind::Polygon)
            band = static_cast<const TPolygonNode*>(g.Child(i));
    ASSERT_NE(band, nullptr);
    float minY = 1e9f, maxY = -1e9f, minX = 1e9f, maxX = -1e9f;
    for (const TVector3f& p : band->Nodes()) {
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
    }
    EXPECT_NEAR(minY, -2, 0.01);
    EXPECT_NEAR(maxY, 2, 0.01);
    EXPECT_NEAR(minX, -2, 0.05);
    EXPECT_NEAR(maxX, 12, 0.05);
}

// A repeated operation is simulated copy by copy, as its program writes it: the path reaches the
// last copy, the counter counts every copy's vertices, and the solid play cuts the stock at each
// copy and not between them.
TEST(Simulator, RepeatedOperationAtEveryCopy)
{
    const struct {
        const char* Name;
        uint8_t Type;
        bool On;
        int32_t CopiesX, CopiesY;
    } cases[] = {
        {"contour", 1, true, 3, 2},
        {"pocket", 2, true, 3, 2},
        {"repetition off", 1, false, 1, 1},
        {"a page without repetition", 3, true, 1, 1},
    };
    constexpr double DX = 20, DY = 15;
    const auto heightAt = [](const TNcVisu& G, double X, double Y) {
        const auto i = int32_t(std::lround((X - G.StockOrigin.X) / G.GridStep));
        const auto j = int32_t(std::lround((Y - G.StockOrigin.Y) / G.GridStep));
        return G.Cell(i, j).Height;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto op = MakeOp(c.Type, {{V(0, 0, -1), V(4, 0, -1)}});
        TParametriOperazione& p = *op->Params;
        p.Enabled = c.On;
        p.CountX = 3;
        p.CountY = 2;
        p.DeltaX = DX;
        p.DeltaY = DY;
        const int32_t copies = c.CopiesX * c.CopiesY;
        const double lastX = 4 + (c.CopiesX - 1) * DX, lastY = (c.CopiesY - 1) * DY;

        TSimRig play;
        ASSERT_TRUE(play.Sim.SetOperation(*op));
        EXPECT_EQ(play.Sim.TotalVertices, 2 * copies);
        play.Sim.Play();
        EXPECT_TRUE(play.Sim.Finished);
        EXPECT_DOUBLE_EQ(play.Sim.ToolPos.Point.X, lastX);
        EXPECT_DOUBLE_EQ(play.Sim.ToolPos.Point.Y, lastY);
        EXPECT_FLOAT_EQ(play.Sim.MaxX, float(lastX));
        EXPECT_FLOAT_EQ(play.Sim.MaxY, float(lastY));
        play.Sim.Finish();

        TSimRig whole;
        whole.Sim.ShowPath(*op, false);
        EXPECT_FLOAT_EQ(whole.Sim.MaxX, float(lastX));
        EXPECT_FLOAT_EQ(whole.Sim.MaxY, float(lastY));

        if (c.Type == 3)
            continue; // no solid play for this page's type here
        TSimRig solid;
        solid.Sim.SolidOn = true;
        ASSERT_TRUE(solid.Sim.SetOperation(*op));
        const TNcVisu* g = solid.Sim.SolidSim();
        ASSERT_NE(g, nullptr);
        ASSERT_GE(g->StockSizeX, lastX);
        ASSERT_GE(g->StockSizeY, lastY);
        solid.Sim.PlaySolid();
        EXPECT_TRUE(solid.Sim.Finished);
        for (int32_t j = 0; j < c.CopiesY; ++j)
            for (int32_t i = 0; i < c.CopiesX; ++i) {
                SCOPED_TRACE(testing::Message() << "copy " << i << ", " << j);
                EXPECT_NEAR(heightAt(*g, 2 + i * DX, j * DY), 0, 1e-9);
            }
        if (copies > 1) {
            EXPECT_DOUBLE_EQ(heightAt(*g, 2 + DX / 2, DY / 2), g->StockSizeZ);
        }
    }
}

} // namespace

// A post file that is there but cannot be read leaves the simulation's writer and reader on the
// defaults, another dialect than the machine's: no simulation starts, as no program is written,
// and one started before the post was chosen echoes and reads no line of the defaults. A post read
// again simulates again.
TEST(Simulator, AnUnreadablePostSimulatesNothing)
{
    TTempFolder data;
    const std::string pst = data.Path() + "/pst/";
    const std::string file = pst + DefPostNames[1] + ".pst";
    struct TCase {
        const char* Case;
        std::function<void()> Cut;
        const char* Why;
    };
    const TCase cases[] = {
        {"a folder", [&] { std::filesystem::create_directories(file); }, ".pst\" is not a file."},
        {"a file too large",
         [&] {
             std::ofstream(file).flush();
             std::filesystem::resize_file(file, uintmax_t(2) << 30); // sparse: takes no room
         },
         ".pst\" holds 2048 MB"},
    };
    const auto read = [&](TPostProcessor& Post) {
        TUserReports reports;
        try {
            Post.ReadPostFile(data.Path(), reports);
        } catch (const EPostFileError&) {
        }
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Case);
        std::filesystem::remove_all(pst);
        std::filesystem::create_directories(pst);
        std::ofstream(file) << "[Default]\nPstVersion=3\n";
        TSimRig rig;
        TScriveGCode writer;
        TLeggeGCode reader;
        read(writer);
        read(reader);
        rig.Sim.SetWriter(&writer);
        rig.Sim.EchoBlocks = true;
        auto op = MakeOp(1, {{V(0, 0, -1), V(5, 0, -1)}});
        // Started while the post was read; the post is then cut under them.
        ASSERT_TRUE(rig.Sim.StartTextSim(reader));
        rig.Sim.ExecuteLine("G1 X1 Y0 Z-1 F100");
        EXPECT_EQ(rig.Sim.ToolPos.Point.X, 1);
        std::filesystem::remove(file);
        c.Cut();
        read(writer);
        read(reader);
        ASSERT_NE(writer.PostFault().find(c.Why), std::string::npos) << writer.PostFault();
        EXPECT_EQ(reader.PostFault(), writer.PostFault());
        rig.Sim.ExecuteLine("G1 X2 Y0 Z-1 F100");
        EXPECT_EQ(rig.Sim.ToolPos.Point.X, 1);
        rig.Sim.EndTextSim();
        EXPECT_FALSE(rig.Sim.StartTextSim(reader));
        EXPECT_FALSE(rig.Sim.SetOperation(*op));
        EXPECT_FALSE(rig.Sim.Active);
        EXPECT_EQ(rig.Sim.SimOp, rig.Sim.TextOp.get());
        // An echo asked for meanwhile shows nothing of the defaults.
        const size_t memo = rig.Sim.MemoLines.size();
        rig.Sim.LineMove(rig.Sim.ToolPos, V(3, 0, -1), true);
        EXPECT_EQ(rig.Sim.MemoLines.size(), memo);
        // Mended, it simulates again.
        std::filesystem::remove_all(file);
        std::ofstream(file) << "[Default]\nPstVersion=3\n";
        read(writer);
        read(reader);
        EXPECT_EQ(writer.PostFault(), "");
        EXPECT_TRUE(rig.Sim.SetOperation(*op));
        rig.Sim.Finish();
        EXPECT_TRUE(rig.Sim.StartTextSim(reader));
    }
}

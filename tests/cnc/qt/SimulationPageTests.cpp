// The simulation page with real clicks, driving a simulator on a recording scene: the play button
// and what it switches off, the speed shown when the page opens, the ruler's scale, the stock
// panel's toggle and values.
#include "NcTextEditSource.h"
#include "QVFormat.h"
#include "SimRecordingScene.h"
#include "SimulationPage.h"
#include "SolidSimRenderer.h"
#include "UnitLeggeGCode.h"
#include "UnitNcVisu.h"
#include "UnitOpManager.h"
#include "UnitUtensili.h"
#include "VertRuler.h"
#include "WaitForEvents.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Builds one curve of Vertices points, laid ten to a row at height -1: vertex i sits at (i % 10, i
// / 10), so vertex 23 is at (3, 2) and Pocket(40) fills four rows.
std::unique_ptr<TOpManagerField> Pocket(int Vertices)
{
    auto op = std::make_unique<TOpManagerField>(2);
    op->Params->ZRapid = 2;
    op->Params->CompOffset = 2;
    op->Params->Tool->Feed = 600;
    op->Params->Tool->Diameter = 4;
    auto curve = std::make_unique<TCurvaNci3d>();
    for (int i = 0; i < Vertices; ++i)
        curve->Vertices.push_back(TAVertice3d::CreateFull(0, {double(i % 10), double(i / 10), -1}, {}, 0));
    op->Curves.push_back(std::move(curve));
    return op;
}

// Members are built in declaration order, so Scene and Page exist before Sim's constructor
// receives them, and Sim is destroyed first.
struct TPageRig {
    TPageRig() : Sim(Scene, &Page, QtSimPacing())
    {
        // The page is attached before it is shown; OpeningShowsTheSpeed checks that showing the
        // page sets TrackBar1 from the simulator's speed.
        Page.Attach(&Sim);
        Page.show();
    }
    // Searches all descendants by object name and returns nullptr when no child has that name and
    // type.
    template <class T> T* Find(const char* Name) { return Page.findChild<T*>(Name); }
    void Click(const char* Name)
    {
        auto* b = Find<QAbstractButton>(Name);
        // A failed assertion here returns from Click only, so the calling test keeps running and
        // reports its own failures.
        ASSERT_NE(b, nullptr) << Name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    TRecordingSimScene Scene;
    TSimulationPage Page;
    TSimulatore2D Sim;
};

} // namespace

TEST(SimulationPage, FormHasItsControls)
{
    TPageRig rig;
    for (const char* name :
         {"pnlSimula",    "MemoNc",      "tbrSimulate",   "sbtPrevOp",     "sbtToStart",     "sbtPlay",
          "sbtStep",      "sbtNextOp",   "TrackBar1",     "chkTrueWidth",  "chkGCodeSim",    "chkShowTool",
          "txtSimStatus", "grpSimSol",   "chkSolidSim",   "tbrSimSol",     "sbtMatSize",     "SpTBXItem4",
          "SpTBXItem2",   "SpTBXItem3",  "TrackBarSol",   "grpZDepth",     "Panel1",         "VertRuler1",
          "pnlZAttiva",   "pnlProfZ",    "pnlZMinRapido", "pnlZMinLavoro", "TrackBarOffset", "TrackBarSca",
          "txtCurrentZ",  "lblCurrentZ", "pnlLimits",     "grpIsoLimits",  "stxLimXmin",     "stxLimXmax",
          "stxLimYmin",   "stxLimYmax",  "stxLimZminRap", "stxLimZmin"})
        EXPECT_NE(rig.Find<QWidget>(name), nullptr) << name;
    EXPECT_EQ(rig.Find<QPlainTextEdit>("MemoNc")->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(rig.Find<QWidget>("pnlLimits")->isVisible());
    // These are the sliders' values on a freshly built page, before any simulator speed has been
    // set.
    EXPECT_EQ(rig.Find<QSlider>("TrackBar1")->value(), 9);
    EXPECT_EQ(rig.Find<QSlider>("TrackBarSol")->value(), 4);
}

// Play, then stop: while the loop runs, the buttons that could swap or free what it uses are off.
TEST(SimulationPage, PlayDisablesWhatTheLoopUses)
{
    TPageRig rig;
    auto op = Pocket(40);
    ASSERT_TRUE(rig.Sim.SetOperation(*op));
    rig.Find<QSlider>("TrackBar1")->setValue(4); // 60 ms a move
    std::map<std::string, bool> during;
    int imageDuring = 0;
    // The single shot is queued before the click that starts the loop, so it fires about 150 ms
    // into play, reads the controls while they are in their running state, then stops play.
    QTimer::singleShot(150, [&] {
        for (const char* name :
             {"sbtToStart", "sbtStep", "sbtNextOp", "sbtPrevOp", "chkSolidSim", "TrackBar1", "chkShowTool"})
            during[name] = rig.Find<QWidget>(name)->isEnabled();
        imageDuring = rig.Page.PlayImage();
        rig.Click("sbtPlay"); // stop
    });
    rig.Click("sbtPlay");
    // The assertion ends the test if play never stops, instead of checking controls that are still
    // running.
    ASSERT_TRUE(WaitFor([&] { return !rig.Sim.Playing(); }));
    EXPECT_EQ(imageDuring, 2);
    EXPECT_FALSE(during["sbtToStart"]);
    EXPECT_FALSE(during["sbtStep"]);
    EXPECT_FALSE(during["sbtNextOp"]);
    EXPECT_FALSE(during["sbtPrevOp"]);
    EXPECT_FALSE(during["chkSolidSim"]);
    EXPECT_TRUE(during["TrackBar1"]);
    EXPECT_TRUE(during["chkShowTool"]);
    // Stopping midway leaves the run unfinished, with its position kept past the first vertex.
    EXPECT_FALSE(rig.Sim.Finished);
    EXPECT_GT(rig.Sim.VertexIndex, 0);
    EXPECT_EQ(rig.Page.PlayImage(), 1);
    EXPECT_TRUE(rig.Find<QWidget>("sbtToStart")->isEnabled());
    EXPECT_TRUE(rig.Find<QWidget>("sbtStep")->isEnabled());
}

TEST(SimulationPage, OpeningShowsTheSpeed)
{
    TPageRig rig;
    // Hiding and reshowing makes the page open again after the speed has changed behind it.
    rig.Page.hide();
    rig.Sim.SetSpeed(3);
    rig.Page.show();
    EXPECT_EQ(rig.Find<QSlider>("TrackBar1")->value(), 3);
}

TEST(SimulationPage, RulerScale)
{
    TPageRig rig;
    auto* ruler = rig.Find<TVertRuler>("VertRuler1");
    auto* scale = rig.Find<QSlider>("TrackBarSca");
    EXPECT_EQ(ruler->ScalaFactor(), 2);
    EXPECT_DOUBLE_EQ(ruler->ScalaTextIncrement(), -7);
    scale->setValue(3);
    EXPECT_DOUBLE_EQ(ruler->ScalaTextIncrement(), -5);
    scale->setValue(7);
    EXPECT_DOUBLE_EQ(ruler->ScalaTextIncrement(), -1);
    // The gauge: a height maps to Round(S * Z * 10 / T + O).
    rig.Find<QSlider>("TrackBarOffset")->setValue(50);
    // With an offset of 50, a height of -3 must add 7 * 30 = 210 pixels, giving 260.
    EXPECT_EQ(rig.Page.GaugePixels(-3), 50 + 7 * 30);
}

TEST(SimulationPage, StockSizeToggleAndEcho)
{
    TPageRig rig;
    // A known height of 300 lets the toggle's growth to 400 and its return be checked exactly.
    rig.Page.resize(298, 300);
    auto op = Pocket(5);
    rig.Click("chkGCodeSim");
    EXPECT_TRUE(rig.Sim.EchoBlocks);
    // The solid simulation is switched on before the operation is set, and only after that does
    // SolidSim() return a grid.
    rig.Click("chkSolidSim");
    ASSERT_TRUE(rig.Sim.SetOperation(*op));
    ASSERT_NE(rig.Sim.SolidSim(), nullptr);
    auto* mat = rig.Find<QToolButton>("sbtMatSize");
    ASSERT_TRUE(mat->isEnabled());
    EXPECT_FALSE(rig.Find<QWidget>("grpStock1")->isVisible());
    QTest::mouseClick(mat, Qt::LeftButton);
    EXPECT_EQ(rig.Page.height(), 400);
    EXPECT_TRUE(rig.Find<QWidget>("grpStock1")->isVisible());
    QTest::mouseClick(mat, Qt::LeftButton);
    EXPECT_EQ(rig.Page.height(), 300);
    // A third click opens the panel again, so the stock fields below are shown for editing.
    QTest::mouseClick(mat, Qt::LeftButton);

    // The stock panel: a word in size Y changes nothing and says so; numbers give a new stock.
    auto* sizeY = rig.Find<QLineEdit>("txtStock4");
    ASSERT_NE(sizeY, nullptr);
    const double before = rig.Sim.SolidSim()->StockSizeY;
    sizeY->setText("abc");
    // Return commits the field. The non-numeric text must leave StockSizeY as it was.
    QTest::keyClick(sizeY, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(rig.Sim.SolidSim()->StockSizeY, before);
    sizeY->setText("25");
    QTest::keyClick(sizeY, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(rig.Sim.SolidSim()->StockSizeY, 25);

    // Unchecking the box frees the grid.
    rig.Click("chkSolidSim");
    EXPECT_EQ(rig.Sim.SolidSim(), nullptr);
    // With no grid, SpTBXItem3 is disabled as well.
    EXPECT_FALSE(rig.Find<QWidget>("SpTBXItem3")->isEnabled());
}

TEST(SimulationPage, StepEchoesIntoTheMemo)
{
    TPageRig rig;
    auto op = Pocket(3);
    rig.Click("chkGCodeSim");
    ASSERT_TRUE(rig.Sim.SetOperation(*op));
    // Going to the start fills the memo with five lines.
    rig.Click("sbtToStart");
    EXPECT_EQ(rig.Find<QPlainTextEdit>("MemoNc")->toPlainText().toStdString(),
              ".....\n.....\n.....\n.....\n.....");
    // Pocket(3) has three vertices, so after four steps the status still counts against a total of
    // 3.
    for (int i = 0; i < 4; ++i)
        rig.Click("sbtStep");
    EXPECT_NE(rig.Find<QLineEdit>("txtSimStatus")->text().toStdString().find("/3"), std::string::npos);
    // The curve ends with the rise to the rapid height.
    EXPECT_EQ(rig.Find<QLineEdit>("txtCurrentZ")->text().toStdString(), FormatCoord(2));
}

// The NC-text simulation on a real editor: the lines played, the caret's line stepped, the line
// executing next selected; an editor freed meanwhile reads as empty.
TEST(NcTextEditSource, PlaysAndStepsAnEditor)
{
    // The editor is allocated separately from the source so it can be deleted while the source is
    // still alive.
    auto* editor = new QPlainTextEdit;
    editor->setPlainText("G0 X1 Y1\nG1 X4 Y5 Z-1\nG1 X9\n");
    TNcTextEditSource source(editor);
    // The text ends in a newline, so the editor holds a fourth, empty block.
    EXPECT_EQ(source.LineCount(), 4);
    TRecordingSimScene scene;
    // The simulator runs with no page attached.
    TSimulatore2D sim(scene, nullptr, QtSimPacing());
    TLeggeGCode reader;
    ASSERT_TRUE(sim.StartTextSim(reader));
    std::vector<std::string> zs;
    source.OnCurrentZ = [&](const std::string& Z) { zs.push_back(Z); };
    sim.PlayText(source);
    ASSERT_TRUE(WaitFor([&] { return !sim.Playing(); }));
    EXPECT_DOUBLE_EQ(sim.ToolPos.Point.X, 9);
    // Of the three lines played, only the second carries a Z, and the callback ran once.
    EXPECT_EQ(zs.size(), 1u);
    source.SelectLine(1);
    EXPECT_EQ(editor->textCursor().selectedText().toStdString(), "G1 X4 Y5 Z-1");
    // Stepping executes the selected line, moving the tool to X4, and puts the caret on the next
    // line.
    sim.StepText(source);
    EXPECT_DOUBLE_EQ(sim.ToolPos.Point.X, 4);
    EXPECT_EQ(source.CaretLine(), 2);
    delete editor;
    EXPECT_EQ(source.LineCount(), 0);
    // Playing the emptied source, then ending the text simulation, must still leave the simulator
    // inactive.
    sim.PlayText(source);
    sim.EndTextSim();
    EXPECT_FALSE(sim.Active);
}

// The toolpath simulation in the real program: a fixture drawing's operation played on the
// simulation page with its path, Z gauge, echo and time; the removed stock read back from the
// view's pixels; and stop, next operation and the main window's close while a play runs.
#include "ShellFixture.h"

#include "QVFormat.h"
#include "QVLanguage.h"
#include "SceneNodes.h"
#include "ShellSimulation.h"
#include "SimViewScene.h"
#include "SimulationPage.h"
#include "UnitNcVisu.h"
#include "UnitOpManager.h"
#include "UnitSimulatore.h"
#include "WaitForEvents.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTimer>

namespace {

class Simulation : public TShellFixture {
public:
    TShellSimulation& Sim() { return Program->Simulation(); }
    template <class T> T* Page(const char* Name) { return Sim().Page().findChild<T*>(Name); }
    void Click(const char* Name)
    {
        auto* b = Page<QAbstractButton>(Name);
        ASSERT_NE(b, nullptr) << Name;
        ASSERT_TRUE(b->isVisible()) << Name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void Open(const char* File) { Start(std::string(RASTREL_TEST_DATA) + "/cnc/" + File); }
    // The play goes on in the simulator's timer after the click.
    void WaitForPlayEnd()
    {
        ASSERT_TRUE(WaitFor([this] { return !Sim().Simulator().Playing(); }));
    }
};

} // namespace

TEST_F(Simulation, FixtureOperationPlaysWithPathGaugeEchoAndTime)
{
    Open("ops-qv004.pnc");
    ASSERT_EQ(OpManager.Count(), 1);
    TOpManagerField& op = *OpManager.Operations[0];
    ASSERT_TRUE(Sim().Simulate(op));
    ASSERT_TRUE(ToolWin().isVisible());
    EXPECT_EQ(Page<QSlider>("TrackBar1")->value(), 9);
    Click("chkGCodeSim");
    Click("chkShowTool");
    Click("sbtPlay");
    WaitForPlayEnd();

    TSimulatore2D& s = Sim().Simulator();
    EXPECT_TRUE(s.Finished);
    // The path: rapid and feed polylines in the operation's group.
    EXPECT_GE(Sim().Scene().OpGroup(op).Count(), 3);
    // The Z gauge: the last height, a bar, the lowest feed height's mark.
    EXPECT_EQ(Page<QLineEdit>("txtCurrentZ")->text().toStdString(), FormatCoord(op.Params->ZRapid));
    EXPECT_LT(s.MinFeedZ, 0);
    EXPECT_GT(Page<QWidget>("pnlZAttiva")->height(), 0);
    // The echo: the newest block last.
    const std::string memo = Page<QPlainTextEdit>("MemoNc")->toPlainText().toStdString();
    EXPECT_NE(memo.find("G1"), std::string::npos) << memo;
    // The time in the view's status line.
    EXPECT_NE(DrawingView->StatusText->Text().find("h, "), std::string::npos)
        << DrawingView->StatusText->Text();
    EXPECT_TRUE(Sim().Scene().ToolMarker() && Sim().Scene().ToolMarker()->Visible());
    // Hiding the tool window ends the simulation.
    ToolWin().hide();
    EXPECT_FALSE(s.Active);
    EXPECT_EQ(Sim().Scene().ToolMarker(), nullptr);
}

// The stock cut by a pocket shows in the view: cells cut in the feed colour, the rest blue.
TEST_F(Simulation, RemovedStockShowsInTheView)
{
    Open("ops-qv004.pnc");
    TOpManagerField& op = *OpManager.Operations[0];
    ASSERT_TRUE(Sim().Simulate(op));
    Click("chkSolidSim");
    TSimulatore2D& s = Sim().Simulator();
    ASSERT_NE(s.SolidSim(), nullptr);
    TNcVisu& grid = *s.SolidSim();
    // A stock larger than the path, so that uncut stock shows around it.
    const TVector3D o = grid.StockOrigin;
    std::array<std::string, 6> texts{FormatCoord(o.X - 10),
                                     FormatCoord(o.Y - 10),
                                     FormatCoord(o.Z + grid.StockSizeZ),
                                     FormatCoord(grid.StockSizeX + 20),
                                     FormatCoord(grid.StockSizeY + 20),
                                     FormatCoord(grid.StockSizeZ + 2)};
    ASSERT_TRUE(grid.ApplyStock(texts));
    Click("SpTBXItem3");
    WaitForPlayEnd();
    ASSERT_TRUE(s.Finished);

    TRect3D box;
    box.First = {grid.StockOrigin.X, grid.StockOrigin.Y, grid.StockOrigin.Z, 1};
    box.Second = {grid.StockOrigin.X + grid.StockSizeX, grid.StockOrigin.Y + grid.StockSizeY,
                  grid.StockOrigin.Z + grid.StockSizeZ, 1};
    DrawingView->ZoomToBox(box);
    TSceneWidget* viewer = Main().Viewer();
    viewer->RenderNow();
    const QImage img = viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    // A point on the path (off the drawing's grid lines, which are drawn over the stock) and a
    // corner of the stock away from it.
    const TAVertice3d& a = op.Curves[0]->Vertices[0];
    const TAVertice3d& b = op.Curves[0]->Vertices[1];
    const double off = grid.ToolRadius * 0.37;
    const TPoint onPath = DrawingView->WorldToScreen(
        {(a.Point.X + b.Point.X) / 2 + off * 0.61, (a.Point.Y + b.Point.Y) / 2 + off, 1});
    const TPoint uncut = DrawingView->WorldToScreen({grid.StockOrigin.X + 2, grid.StockOrigin.Y + 2, 1});
    const QRgb cut = img.pixel(onPath.X, onPath.Y), fresh = img.pixel(uncut.X, uncut.Y);
    // Feed colour cyan (green and blue), fresh stock blue (no green).
    EXPECT_GT(qGreen(cut), 120) << std::hex << cut;
    EXPECT_GT(qBlue(cut), 120) << std::hex << cut;
    EXPECT_LT(qGreen(fresh), 60) << std::hex << fresh;
    EXPECT_GT(qBlue(fresh), 120) << std::hex << fresh;
}

// Stop during a play, then the next operation: a lathe operation after a contour is set up in
// full (its Z gauge hidden).
TEST_F(Simulation, StopThenNextOperation)
{
    Open("ops-qv36.pnc");
    ASSERT_EQ(OpManager.Count(), 3);
    ASSERT_TRUE(Sim().Simulate(*OpManager.Operations[0]));
    Page<QSlider>("TrackBar1")->setValue(1); // 500 ms a move
    bool nextWasOff = false;
    QTimer::singleShot(300, [&] {
        nextWasOff = !Page<QWidget>("sbtNextOp")->isEnabled();
        Click("sbtNextOp"); // off: nothing
        Click("sbtPlay");   // stop
    });
    Click("sbtPlay");
    WaitForPlayEnd();
    TSimulatore2D& s = Sim().Simulator();
    EXPECT_TRUE(nextWasOff);
    EXPECT_FALSE(s.Finished);
    EXPECT_EQ(s.SimOp, OpManager.Operations[0].get());
    Click("sbtNextOp");
    EXPECT_EQ(s.SimOp, OpManager.Operations[1].get());
    EXPECT_TRUE(s.LatheMode);
    EXPECT_FALSE(Page<QWidget>("grpZDepth")->isVisible());
    Page<QSlider>("TrackBar1")->setValue(9);
    Click("sbtPlay");
    WaitForPlayEnd();
    EXPECT_TRUE(s.Finished);
}

// Closing the main window during a play stops the play and closes once its loop has returned.
TEST_F(Simulation, CloseDuringAPlay)
{
    Open("ops-qv36.pnc");
    ASSERT_TRUE(Sim().Simulate(*OpManager.Operations[0]));
    Page<QSlider>("TrackBar1")->setValue(1);
    QTimer::singleShot(300, [&] {
        Answers.push_front(TMsgResult::Yes);
        Main().close();
    });
    Click("sbtPlay");
    // The close comes after the loop, through the event loop.
    for (int i = 0; i < 50 && Main().isVisible(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(Main().isVisible());
    End();
}

// Kept open at the question that follows the wait, the program no longer says that it closes.
TEST_F(Simulation, CloseDuringAPlayKeptOpen)
{
    Open("ops-qv36.pnc");
    ASSERT_TRUE(Sim().Simulate(*OpManager.Operations[0]));
    Page<QSlider>("TrackBar1")->setValue(1);
    QTimer::singleShot(300, [&] {
        Answers.push_front(TMsgResult::No);
        Main().close();
    });
    Click("sbtPlay");
    WaitForPlayEnd();
    for (int i = 0; i < 50 && !Answers.empty(); ++i)
        QTest::qWait(20);
    QTest::qWait(100);
    EXPECT_TRUE(Main().isVisible());
    EXPECT_NE(Form().StatusBarMess->text().toStdString(), GetLangString("CloseAfterJob"));
    End();
}

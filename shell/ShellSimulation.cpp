#include "ShellSimulation.h"

#include "QVScene.h"
#include "ShowReports.h"
#include "SimViewScene.h"
#include "SimulationPage.h"
#include "SolidSimRenderer.h"
#include "UnitConfig.h"
#include "UnitGCode.h"
#include "UnitLeggeGCode.h"
#include "UnitMain.h"
#include "UnitOpManager.h"
#include "UnitSimulatore.h"
#include "UnitToolWin.h"

TShellSimulation::TShellSimulation(TfrmMain& Main, TfrmToolWin& ToolWin, TQVScene& View)
    : FMain(Main), FToolWin(ToolWin), FScene(std::make_unique<TViewSimScene>(View)),
      FPage(new TSimulationPage(ToolWin.Sheet("tabSimulate")))
{
    FSim = std::make_unique<TSimulatore2D>(*FScene, FPage, QtSimPacing(), AppConfig && AppConfig->Units == 0);
    FSim->SetManager(&OpManager);
    FReader = std::make_unique<TLeggeGCode>();
    FWriter = std::make_unique<TScriveGCode>();
    LoadPost();
    FSim->SetWriter(FWriter.get());
    FScene->RenderSolid = RenderSolidGrid;
    ToolWin.HostPage("tabSimulate", FPage);
    FPage->Attach(FSim.get());
    FPage->PlayRunning = [this](bool Running) { FMain.HoldClose(Running); };
    FPage->Repaint = [&View] { View.Repaint(); };
    FPage->SetClientHeight = [this](int Height) {
        const int delta = Height - FPage->height();
        FToolWin.resize(FToolWin.width(), FToolWin.height() + delta);
    };
    Main.Hooks.SimulatorActive = [this] { return FSim->Active; };
    Main.Hooks.SimulatorClearPath = [this] { FSim->ClearPath(); };
    Main.Hooks.StopLoops = [this] { FSim->Stop(); };
}

TShellSimulation::~TShellSimulation()
{
    FMain.Hooks.SimulatorActive = [] { return false; };
    FMain.Hooks.SimulatorClearPath = [] {};
    FMain.Hooks.StopLoops = [] {};
    // A play the program ends under stops where it is; the page and the editor hear of its end.
    FPage->PlayRunning = nullptr;
    FSim->EndPlayNow();
    FPage->Attach(nullptr);
    FSim->Finish();
    FSim.reset();
}

void TShellSimulation::LoadPost()
{
    if (!AppConfig)
        return;
    // The program's writer has reported what the reading found; a post that cannot be read is
    // told again when a simulation is asked for, which it refuses (PostRefused).
    for (TPostProcessor* post : std::initializer_list<TPostProcessor*>{FReader.get(), FWriter.get()}) {
        TUserReports reports;
        try {
            post->ReadPostFile(AppConfig->DataDir, reports);
        } catch (const EPostFileError&) {
        }
    }
}

bool TShellSimulation::PostRefused() const
{
    // The reader and the writer read the same file.
    TUserReports reports;
    if (PostIsRead(FWriter->PostFault(), reports))
        return false;
    ShowReports(reports);
    return true;
}

bool TShellSimulation::Simulate(TOpManagerField& Op)
{
    if (FSim->Busy() || PostRefused())
        return false;
    FSim->SetOperation(Op);
    FToolWin.ShowPages({"tabSimulate"}, "twSim", 298, 300);
    // Hiding the tool window ends the simulation (during a play: once the play has ended).
    FToolWin.AddHideHandler([this] {
        if (FSim->Active && !FSim->TextMode)
            FSim->Finish();
    });
    return true;
}

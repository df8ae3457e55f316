#pragma once
// The program's toolpath simulator: the simulator with its scene on the drawing's view, its page
// on the tool window's sheet "tabSimulate", the G-code reader of the NC-text simulation, and the
// main window's hooks that ask it (simulation active, clear the path, stop a play at close).
//
// A play of the page goes on in the simulator's timer and holds the main window's close: a close
// asked for meanwhile stops it and comes once the play has ended.
#include <functional>
#include <memory>

class TLeggeGCode;
class TOpManagerField;
class TQVScene;
class TScriveGCode;
class TSimulatore2D;
class TSimulationPage;
class TViewSimScene;
class TfrmMain;
class TfrmToolWin;

class TShellSimulation {
public:
    TShellSimulation(TfrmMain& Main, TfrmToolWin& ToolWin, TQVScene& View);
    ~TShellSimulation();
    TShellSimulation(const TShellSimulation&) = delete;
    TShellSimulation& operator=(const TShellSimulation&) = delete;

    TSimulatore2D& Simulator() { return *FSim; }
    TSimulationPage& Page() { return *FPage; }
    TViewSimScene& Scene() { return *FScene; }
    // The reader of the NC-text simulation, with the current post loaded.
    TLeggeGCode& Reader() { return *FReader; }
    // Loads the current post into the reader and into the writer whose lines the echo shows.
    void LoadPost();
    // The current post could not be read: the same refusal as the G-code writer's is shown, and
    // no simulation may start (it would show or read another dialect than the machine's).
    bool PostRefused() const;

    // Simulates Op on the simulation page; false (nothing happens) while a simulation is active.
    bool Simulate(TOpManagerField& Op);

private:
    TfrmMain& FMain;
    TfrmToolWin& FToolWin;
    std::unique_ptr<TViewSimScene> FScene;
    std::unique_ptr<TSimulatore2D> FSim;
    std::unique_ptr<TLeggeGCode> FReader;
    std::unique_ptr<TScriveGCode> FWriter;
    TSimulationPage* FPage; // on the tool window's sheet, which owns it
};

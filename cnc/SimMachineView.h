#pragma once
// The simulator's GRBL machine view: the tool marker at the machine's position. Alone it marks
// the simulator active, so no simulation starts over it; a simulation set up before keeps its
// state and stays active after.
#include <memory>

class TOpManagerField;
class TSimulatore2D;

class TSimMachineView {
public:
    explicit TSimMachineView(TSimulatore2D& Simulator);
    ~TSimMachineView();
    TSimMachineView(const TSimMachineView&) = delete;
    TSimMachineView& operator=(const TSimMachineView&) = delete;

    // False when the view is already on (one marker).
    bool Start();
    void Hide();
    void ShowPosition(double X, double Y, double Z);
    // The simulation ended: the simulator is no longer active on the view's behalf either.
    void SimulationEnded() { FMarkedActive = false; }

private:
    TSimulatore2D& Sim;
    std::unique_ptr<TOpManagerField> FMachineOp; // the marker's tool
    bool FMarkedActive = false; // the simulator was marked active by the view, not a simulation
};

#pragma once
// The simulator's operation section: one operation's toolpath set up, played, stepped and drawn
// whole, and the next or previous operation of the manager's list. The moves, the play's slices
// and what they share are the simulator's (UnitSimulatore.h).
#include <cstdint>
#include <optional>

class TCurvaNci3d;
class TOpManager;
class TOpManagerField;
class TSimulatore2D;

class TSimOperationPlay {
public:
    explicit TSimOperationPlay(TSimulatore2D& Simulator) : Sim(Simulator) {}

    // The operations that Next walks (not owned).
    void SetManager(TOpManager* Manager) { FManager = Manager; }
    // Sets up Op; refused (false) while a simulation is active.
    bool Set(TOpManagerField& Op);
    void Play();
    void Step();
    // Draws (or, when shown and not Force, hides) an operation's whole path at once.
    void ShowPath(TOpManagerField& Op, bool Force);
    // The next or previous operation of the manager, set up in full; false at the list's ends or
    // while a play runs.
    bool Next(bool Forward);
    // The lathe's start: the tool's offsets and the marker at home.
    void PrepareLathe();

private:
    void Prepare();
    void CountVertices();
    void BeginLaserPoints();
    void AddLaserPoints(const TCurvaNci3d& Curve);
    void EndOfCurve();
    void Move(const TCurvaNci3d& Curve, int32_t Last);
    std::optional<uint32_t> Slice();
    void LatheCurvePath(const TCurvaNci3d& Curve);

    TSimulatore2D& Sim;
    TOpManager* FManager = nullptr;
};

#pragma once
// The simulator's material-removal section: the grid made from the NC limits, and the solid play
// that cuts it move by move (the moves of the other plays cut it too while it exists).
#include <cstdint>
#include <memory>
#include <optional>

class TNcVisu;
class TSimulatore2D;

class TSimMaterialRemoval {
public:
    explicit TSimMaterialRemoval(TSimulatore2D& Simulator);
    ~TSimMaterialRemoval();
    TSimMaterialRemoval(const TSimMaterialRemoval&) = delete;
    TSimMaterialRemoval& operator=(const TSimMaterialRemoval&) = delete;

    // Makes the grid from the NC limits (computed first when not valid) at Level 1 to 10.
    void Start(int32_t Level);
    void Free();
    // The level of the next grid, and of this one unless a play cuts it; true when the grid
    // changed.
    bool SetLevel(int32_t Level);
    void Play();
    void ComputeLimits();
    // The grid; null when there is none.
    TNcVisu* Grid() const { return FGrid.get(); }

private:
    std::optional<uint32_t> Slice();

    TSimulatore2D& Sim;
    std::unique_ptr<TNcVisu> FGrid;
    int64_t FMoves = 0; // the solid play's moves, for its redraw every 100
};

/*
 * Maps speed levels to pauses and runs a play's slices by StartTimed, else RunTimed, else a loop
 * that sleeps and pumps messages.
 */
#include "SimPacing.h"

uint32_t SpeedLevelDelay(int32_t Level)
{
    static constexpr uint32_t Delays[] = {500, 250, 125, 60, 30, 15, 7, 3, 1};
    // Level 3 gives 125 ms; out of range, 0.
    return Level >= 1 && Level <= 9 ? Delays[Level - 1] : 0;
}

bool TSimPacing::Run(const TSimSlice& Slice) const
{
    if (StartTimed) {
        StartTimed(Slice);
        return true;
    }
    if (RunTimed) {
        RunTimed(Slice);
        return false;
    }
    while (const std::optional<uint32_t> pause = Slice()) {
        if (*pause > 0 && Sleep)
            Sleep(*pause);
        if (ProcessMessages)
            ProcessMessages();
    }
    return false;
}

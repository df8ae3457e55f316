#pragma once
// How a play of the simulator goes on in time. A play is made of slices: each slice makes a
// bounded number of moves and says how long to wait before the next one, or that the play has
// ended. The host runs the slices: the program from a timer (cnc/qt), which goes on after the call
// that starts the play has returned; a host without one runs them back to back.
#include <cstdint>
#include <functional>
#include <optional>

// One slice of a play: the pause in milliseconds before the next slice, or nothing once the play
// has ended.
using TSimSlice = std::function<std::optional<uint32_t>()>;

struct TSimPacing {
    // The host's clock in milliseconds.
    std::function<uint64_t()> TickCount;
    // A host without a timer: the pause between two slices, and what runs after it (tests act
    // there as a user would between two moves).
    std::function<void(uint32_t Ms)> Sleep;
    std::function<void()> ProcessMessages;
    // A host with a timer that runs the slices in the call: Slice after each pause it asks for
    // until the play has ended (or the host gave up), and returns then.
    std::function<void(const TSimSlice& Slice)> RunTimed;
    // A host whose timer goes on after the call: runs the first slice, then each next one after
    // the pause it asks for until the play has ended; returns at once. A new play takes the timer
    // over from the last one.
    std::function<void(const TSimSlice& Slice)> StartTimed;

    // Runs the slices of a play: until it has ended or the host gave up (false), or on the host's
    // timer after the call has returned (true).
    bool Run(const TSimSlice& Slice) const;
};

// The speed levels' pause per move, levels 1 to 9.
uint32_t SpeedLevelDelay(int32_t Level);

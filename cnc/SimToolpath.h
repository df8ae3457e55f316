#pragma once
// The toolpath a simulation replays: the operation's curves once for every copy of its
// repetition, in the order its program writes them (copy by copy), so that the simulation shows
// what the machine cuts. A repeated copy's curve is made when it is asked for.
#include "UnitCurva3d.h"

#include <cstdint>

class TOpManagerField;

class TSimToolpath {
public:
    // The curves of all of Op's copies.
    static int32_t Count(const TOpManagerField& Op);
    // The vertices of curve Index of them, without making it.
    static int32_t Length(const TOpManagerField& Op, int32_t Index);
    // The vertices of all copies, at most INT32_MAX.
    static int32_t VertexCount(const TOpManagerField& Op);

    // Curve Index of Count (Op). A copy's curve is kept here and stays valid until the next
    // call or Forget.
    const TCurvaNci3d& Curve(const TOpManagerField& Op, int32_t Index);
    // Lets go of the copy made last (a new set-up: the operation's curves may be new).
    void Forget() { FMovedFrom = nullptr; }

private:
    TCurvaNci3d FMoved;
    // What FMoved was made from.
    const TCurvaNci3d* FMovedFrom = nullptr;
    double FMovedX = 0, FMovedY = 0;
};

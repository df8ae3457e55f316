/*
 * Readout values the simulator updates move by move: times from distance and feed, the counter's
 * status text, a memo of at most six lines and the lowest rapid and feed heights.
 */
#include "SimReadouts.h"

#include "QVFormat.h"
#include "QVLanguage.h"

#include <cmath>

std::string TSimReadouts::TimeText() const
{
    const double t = MachiningTime();
    // A time that is not finite or is 2e9 seconds or more shows as 0 seconds.
    const int seconds = std::isfinite(t) && t < 2e9 ? int(std::lround(t)) : 0;
    return GetLangString(754) + FormatSeconds(seconds);
}

// Feed is per minute: 100 units at 200 adds 30 seconds.
void TSimReadouts::AddTime(bool Rapid, double Distance, double Feed)
{
    // A feed of 0 or less would make an infinite or negative time: such a move adds nothing.
    if (!(Feed > 0) || !std::isfinite(Distance))
        return;
    (Rapid ? RapidSeconds : FeedSeconds) += Distance / Feed * 60;
}

void TSimReadouts::CountMove()
{
    ++MoveCounter;
    StatusText = GetLangString(717) + " " + std::to_string(MoveCounter) + "/" + std::to_string(TotalVertices);
}

void TSimReadouts::AddMemoLine(const std::string& Line)
{
    if (MemoLines.size() > 5) {
        for (size_t i = 1; i < 5; ++i)
            MemoLines[i] = std::move(MemoLines[i + 1]);
        MemoLines[5] = Line;
        MemoLines.resize(6);
    } else {
        MemoLines.push_back(Line);
    }
}

void TSimReadouts::RewindMemo()
{
    MemoLines.assign(size_t(MemoRewindLines), ".....");
}

TSimReadouts::TZChange TSimReadouts::SetZ(bool Rapid, double Z)
{
    TZChange change;
    if (Z == CurrentZ)
        return change;
    CurrentZ = Z;
    change.Changed = true;
    if (Rapid && Z < MinRapidZ) {
        MinRapidZ = Z;
        change.NewMinRapid = true;
    }
    if (!Rapid && Z < MinFeedZ) {
        MinFeedZ = Z;
        change.NewMinFeed = true;
    }
    return change;
}

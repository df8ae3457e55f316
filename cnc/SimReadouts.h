#pragma once
// What the simulation page shows of a simulation: the move counter in the status field, the echo
// memo's blocks, the Z gauge's heights and the machining time added up move by move.
#include <cstdint>
#include <string>
#include <vector>

struct TSimReadouts {
    // MemoNc's lines and txtSimStatus's text.
    std::vector<std::string> MemoLines{".....", "....."};
    std::string StatusText;
    // The lines the rewind puts into the memo; a title goes into line 2.
    static constexpr int32_t MemoRewindLines = 5;
    int32_t TotalVertices = 0;
    int32_t MoveCounter = -1;
    double CurrentZ = 9999.0;
    double MinRapidZ = 0, MinFeedZ = 0;
    double FeedSeconds = 0, RapidSeconds = 0;

    // Seconds of feed and rapid moves added up.
    double MachiningTime() const { return FeedSeconds + RapidSeconds; }
    // " 0h, 1m, 5s" after the language text 754.
    std::string TimeText() const;
    // Distance at Feed (units a minute) added to the rapid or the feed time.
    void AddTime(bool Rapid, double Distance, double Feed);
    // The counter one move on, into the status text.
    void CountMove();
    // Line at the memo's end; a full memo scrolls up below its first line.
    void AddMemoLine(const std::string& Line);
    void RewindMemo();

    // The tool's height; which marks moved with it.
    struct TZChange {
        bool Changed = false, NewMinRapid = false, NewMinFeed = false;
    };
    TZChange SetZ(bool Rapid, double Z);
};

#pragma once
// The simulator's NC-text section: the lines of a program read by the post's reader and made into
// moves, played, stepped and rewound from the G-code editor.
#include "QVVertice.h"

#include <cstdint>
#include <optional>
#include <string_view>

class TLeggeGCode;
class TNcTextSource;
class TSimulatore2D;

class TSimTextPlay {
public:
    explicit TSimTextPlay(TSimulatore2D& Simulator) : Sim(Simulator) {}

    // Sets up the text simulation with Reader (not owned); refused (false) while a simulation is
    // active.
    bool Start(TLeggeGCode& Reader);
    // Runs the text from the simulator's LineIndex to the end; Editor stays until the play ends.
    void Play(TNcTextSource& Editor);
    // Executes the line under the caret.
    void Step(TNcTextSource& Editor);
    void Rewind(TNcTextSource& Editor);
    // Executes one line of NC text (no echo, no move counter).
    void ExecuteLine(std::string_view Line, TNcTextSource* Editor);
    // Ends the text simulation; during a play it stops the play, whose last slice ends it.
    void End();
    // The arc vertex of the reader's current line (motion 2 or 3) from the tool position; a
    // straight move (kind 0) when a radius arc's chord vanishes in single precision.
    TAVertice3d ArcFromReader(const TLeggeGCode& Reader, int32_t Code) const;

private:
    std::optional<uint32_t> Slice(TNcTextSource& Editor);
    void ToolToRapidHeight(TLeggeGCode& Reader);

    TSimulatore2D& Sim;
    TLeggeGCode* FReader = nullptr;
    bool FPlayInterrupted = false;
};

#pragma once
// The speed-and-feed calculator's values and sums (`TfrmFeedSpeed` shows them): from the tool
// diameter, the flutes, the feed per tooth and the cutting speed it gives the spindle speed and
// the feed rate, and back from a typed spindle speed or feed rate the cutting speed or the feed
// per tooth. Values are kept in single precision and worked out in extended precision.
//
// Every change takes the texts of its edits; a text that is not a number, or a sum that would
// divide by zero, changes nothing and answers false, so the results shown stay as they were.
#include <cstdint>
#include <string>

struct TFeedSpeedTexts {
    std::string FeedT; // feed per tooth
    std::string Sfm;   // cutting speed
    std::string Rpm;   // spindle speed, a whole number
    std::string Feed;  // feed rate, a whole number
    std::string ClipB; // "S" speed " F" feed
};

class TFeedSpeed {
public:
    float D = 0;   // tool diameter
    int32_t Z = 0; // flutes
    float Fz = 0;  // feed per tooth
    float V = 0;   // cutting speed
    float RPM = 0; // spindle speed
    float Fr = 0;  // feed per revolution, Z * Fz
    float F = 0;   // feed rate
    bool Metric = true;

    // Millimetres per metre or inches per foot.
    long double K() const { return Metric ? 1000.0L : 12.0L; }

    // The window is shown: every value from the texts of the edits.
    bool Show(const std::string& Dia, const std::string& Teeth, const std::string& FeedT,
              const std::string& Sfm, bool IsMetric);
    bool DiameterChanged(const std::string& Dia);
    bool FeedPerToothChanged(const std::string& FeedT, const std::string& Teeth);
    bool CuttingSpeedChanged(const std::string& Sfm);
    bool RpmChanged(const std::string& Rpm);
    bool FeedChanged(const std::string& Feed);
    bool UnitChanged(bool IsMetric, const std::string& Sfm);

    // What the edits show: Format3Dec of each, the speed and the feed rate rounded to whole
    // numbers (halves to the even neighbour).
    TFeedSpeedTexts Texts() const;

    // The unit labels of the cutting speed and the feed rate.
    std::string SfmLabel() const;
    std::string FeedLabel() const;

private:
    bool CalcRPM();
};

// A number as the calculator's edits hold it: digits with at most one point ("9." is 9).
bool ParseCalcNumber(const std::string& Text, double& Value);

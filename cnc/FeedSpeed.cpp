/*
 * Each edit handler parses its text with ParseCalcNumber, changes one input field and works out
 * the fields that depend on it. The spindle speed comes from the cutting speed and diameter in
 * CalcRPM, and the feed rate is always Fr times RPM. On a refusal no field changes; where a sum
 * fails after a field was set, the old value is put back.
 */
#include "FeedSpeed.h"

#include "QVFormat.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace {

// Also refuses values outside float range, since every result is stored as a float.
bool Finite(long double Value)
{
    return std::isfinite(Value) && std::fabs(Value) <= 3.4e38L;
}

} // namespace

bool ParseCalcNumber(const std::string& Text, double& Value)
{
    bool digits = false;
    bool point = false;
    for (const char c : Text) {
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digits)
        return false;
    // Trims a trailing point and puts a 0 before a leading one: "9." becomes "9" and ".5" becomes
    // "0.5". Signs never pass the check above, so no value is negative.
    std::string text = Text;
    if (text.back() == '.')
        text.pop_back();
    if (text.front() == '.')
        text.insert(text.begin(), '0');
    const auto result = std::from_chars(text.data(), text.data() + text.size(), Value);
    return result.ec == std::errc() && std::isfinite(Value);
}

bool TFeedSpeed::CalcRPM()
{
    // For example, metric (K 1000) with V 100 and D 10 gives 100000 / (10π) ≈ 3183.1 rpm.
    const long double rpm =
        static_cast<long double>(V) * K() / (static_cast<long double>(D) * std::numbers::pi_v<long double>);
    if (D == 0 || !Finite(rpm))
        return false;
    RPM = static_cast<float>(rpm);
    return true;
}

bool TFeedSpeed::Show(const std::string& Dia, const std::string& Teeth, const std::string& FeedT,
                      const std::string& Sfm, bool IsMetric)
{
    Metric = IsMetric;
    // Feed per tooth goes last: it works out F from the RPM that the diameter and the cutting
    // speed have just set.
    const bool diameter = DiameterChanged(Dia);
    const bool speed = CuttingSpeedChanged(Sfm);
    const bool feed = FeedPerToothChanged(FeedT, Teeth);
    return diameter && speed && feed;
}

bool TFeedSpeed::DiameterChanged(const std::string& Dia)
{
    double d = 0;
    if (!ParseCalcNumber(Dia, d) || d <= 0)
        return false;
    // A refused sum restores D, so RPM and D stay consistent.
    const float old = D;
    D = static_cast<float>(d);
    if (!CalcRPM()) {
        D = old;
        return false;
    }
    F = static_cast<float>(static_cast<long double>(Fr) * RPM);
    return true;
}

bool TFeedSpeed::FeedPerToothChanged(const std::string& FeedT, const std::string& Teeth)
{
    double fz = 0, z = 0;
    // Teeth must be a whole number up to 1000. Zero passes, making Fr and F 0.
    if (!ParseCalcNumber(FeedT, fz) || !ParseCalcNumber(Teeth, z) || z != std::floor(z) || z > 1000)
        return false;
    Fz = static_cast<float>(fz);
    Z = static_cast<int32_t>(z);
    Fr = static_cast<float>(static_cast<long double>(Z) * Fz);
    F = static_cast<float>(static_cast<long double>(Fr) * RPM);
    return true;
}

bool TFeedSpeed::CuttingSpeedChanged(const std::string& Sfm)
{
    double v = 0;
    if (!ParseCalcNumber(Sfm, v))
        return false;
    const float old = V;
    // F is not recomputed here; UnitChanged does that afterwards, and Show does it through
    // FeedPerToothChanged.
    V = static_cast<float>(v);
    if (!CalcRPM()) {
        V = old;
        return false;
    }
    return true;
}

bool TFeedSpeed::RpmChanged(const std::string& Rpm)
{
    double rpm = 0;
    if (!ParseCalcNumber(Rpm, rpm))
        return false;
    // The inverse of CalcRPM: 3183.1 rpm with D 10 in metric gives about 100 m/min.
    const long double v = rpm * std::numbers::pi_v<long double> * D / K();
    if (!Finite(v))
        return false;
    RPM = static_cast<float>(rpm);
    V = static_cast<float>(v);
    return true;
}

bool TFeedSpeed::FeedChanged(const std::string& Feed)
{
    double f = 0;
    if (!ParseCalcNumber(Feed, f) || RPM == 0 || Z == 0)
        return false;
    const long double fr = f / static_cast<long double>(RPM);
    // Divides the float-rounded Fr, so Fz matches the stored Fr. For example, F 1000, RPM 2000 and
    // Z 4 give Fr 0.5 and Fz 0.125.
    const long double fz = static_cast<long double>(static_cast<float>(fr)) / Z;
    if (!Finite(fr) || !Finite(fz))
        return false;
    F = static_cast<float>(f);
    Fr = static_cast<float>(fr);
    Fz = static_cast<float>(fz);
    return true;
}

bool TFeedSpeed::UnitChanged(bool IsMetric, const std::string& Sfm)
{
    Metric = IsMetric;
    // The typed cutting speed keeps its number but is read in the new unit, so RPM changes with K.
    if (!CuttingSpeedChanged(Sfm))
        return false;
    F = static_cast<float>(static_cast<long double>(Fr) * RPM);
    return true;
}

TFeedSpeedTexts TFeedSpeed::Texts() const
{
    TFeedSpeedTexts t;
    t.FeedT = Format3Dec(Fz);
    t.Sfm = Format3Dec(V);
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    t.Rpm = Format3Dec(std::nearbyint(static_cast<double>(RPM)));
    t.Feed = Format3Dec(std::nearbyint(static_cast<double>(F)));
    t.ClipB = "S" + t.Rpm + " F" + t.Feed;
    return t;
}

std::string TFeedSpeed::SfmLabel() const
{
    return Metric ? "Cutting Speed (V) m/min.:" : "Cutting Speed (V) feet/min.:";
}

std::string TFeedSpeed::FeedLabel() const
{
    return Metric ? "Feedrate(F) mm/min.:" : "Feedrate(F) inches/min.:";
}

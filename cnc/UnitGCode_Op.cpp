// The keywords that read the operation being written and its tool.
#include "UnitGCode.h"

#include "QVFormat.h"
#include "QVVariabili.h"

#include <cmath>
#include <limits>

// A post that writes a start word manages that item: the machine's spindle and coolant are off
// until a start word turns them on, and a tool that asks for none leaves them as they were.
void TScriveGCode::TellSpindle(int32_t Direction)
{
    if (Direction == 1 || Direction == 2)
        Told.Direction = Direction;
    else if (!Told.DirectionKnown)
        Told.Direction = 0;
    Told.DirectionKnown = true;
}

void TScriveGCode::TellCoolant(bool On)
{
    if (On)
        Told.Coolant = true;
    else if (!Told.CoolantKnown)
        Told.Coolant = false;
    Told.CoolantKnown = true;
}

// An engraving's power words leave the laser at another power than the one last told: the next
// operation tells its own again.
void TScriveGCode::PowerOverwritten()
{
    if (Told.SpeedKnown)
        Told.Speed = std::numeric_limits<int64_t>::min();
    // No power word is a line break.
    if (Told.Power1)
        Told.Power1 = "\n";
    if (Told.Power2)
        Told.Power2 = "\n";
}

std::string TScriveGCode::GasValueWord() const
{
    return Values.Gas ? PrefixedValue(GasValuePref, DwellFormat, Values.GasValue) : std::string();
}

std::string TScriveGCode::OperationKeyword(int Index)
{
    const TGCodeOpValues& o = Values;
    switch (Index) {
    case 1:
        return MarkText(FileText(PstUpper(o.ToolName)), 0);
    case 2:
        if (!HasCommentForm())
            return {};
        return StartComment + "TLDIA=" + FormatCoord(FiniteOrRefused(o.Diameter, "tool diameter")) +
               EndComment;
    case 5:
        if (!std::isfinite(o.Speed))
            throw EGCodeError("the spindle speed is not a number");
        if (!(std::fabs(o.Speed) < MaxWordValue))
            throw EGCodeError("the spindle speed needs more than 9 digits, which controllers do not read");
        Told.Speed = std::llround(o.Speed);
        Told.SpeedKnown = true;
        // Appending instead of "S" + text keeps g++ 12 from a false -Wrestrict warning.
        return std::string("S").append(std::to_string(Told.Speed));
    case 6:
        TellSpindle(o.Spindle);
        return o.Spindle == 1 ? SpindleCW : o.Spindle == 2 ? SpindleCCW : std::string();
    case 10:
        return Tofflen + std::to_string(o.ToolNumber);
    case 13:
        TellCoolant(o.Coolant);
        return o.Coolant ? CoolantOn : std::string();
    case 15:
        TellSpindle(o.Spindle);
        TellCoolant(o.Coolant);
        // The spindle turns the way the tool says, with or without coolant; a tool that names no
        // direction starts no spindle.
        if (o.Spindle == 1)
            return o.Coolant ? SpindleCWCoolOn : SpindleCW;
        if (o.Spindle == 2)
            return o.Coolant ? SpindleCCWCoolOn : SpindleCCW;
        return o.Coolant ? CoolantOn : std::string();
    case 22:
        return PrefixedValue(DepthPrefix, AxisFormat, o.ZDepthTot);
    case 23:
        return PrefixedValue(RefHeightPrefix, AxisFormat, o.ZRapid);
    case 24: {
        // A controller refuses a peck of 0 or less. A step of 0 drills the hole in one peck from
        // the reference height, as the exploded cycle does; a negative step pecks by its size, and
        // one too small for the post's format is refused below.
        double step = std::fabs(o.IncPassZ);
        if (step == 0)
            step = o.ZRapid - o.ZDepthTot;
        if (!(step > 0))
            throw EGCodeError("the peck increment must be above 0 and the depth below the reference height");
        std::string q = PrefixedValue(PeckIncrementPrefix, AxisFormat, step);
        if (!(WordValue(std::string_view(q).substr(PeckIncrementPrefix.size())) > 0))
            throw EGCodeError("the peck increment " + q + " is 0 in the post's number format");
        return q;
    }
    case 25:
        return PrefixedValue(PitchPrefix, AxisFormat, o.StockXY);
    case 36:
        if (!HasCommentForm())
            return {};
        return StartComment + "TOOL/STANDARD," +
               FormatCoordSpTrim(FiniteOrRefused(o.ToolAngle, "tool angle")) + "," +
               FormatCoordSpTrim(90 - o.ToolAngle - FiniteOrRefused(o.InsertAngle, "insert angle")) + "," +
               FormatCoordSpTrim(FiniteOrRefused(o.Diameter, "tool diameter")) + "," +
               FormatCoordSpTrim(FiniteOrRefused(o.CornerRadius, "corner radius")) + ",3" + EndComment;
    case 39:
        return PrefixedValue(DwellPref, DwellFormat, o.Dwell1);
    case 40:
        return PrefixedValue(DwellPref, DwellFormat, o.Dwell2);
    case 41:
        Told.GasValue = GasValueWord();
        return *Told.GasValue;
    case 42:
        return o.Gas ? PrefixedValue(GasDelayPref, DwellFormat, o.GasDelay) : std::string();
    case 44:
        Told.Power1 = PrefixedValue(Power1Pref, DwellFormat, o.Speed);
        return *Told.Power1;
    case 45:
        Told.Power2 = PrefixedValue(Power2Pref, DwellFormat, o.Spindle);
        return *Told.Power2;
    case 46:
        return ZWord(o.ZDepthTot);
    case 47:
        if (o.Description.empty() || !HasCommentForm())
            return {};
        return StartComment + MarkText(CommentSafe(o.Description), StartComment.size()) + EndComment;
    case 50:
        return o.RetractOn ? PrefixedValue(RetractHeightPrefix, AxisFormat, o.ZRetract) : std::string();
    case 51:
        return o.RetractOn ? ReturnZPlane : ReturnRPlane;
    default:
        return {};
    }
}

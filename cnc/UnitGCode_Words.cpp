// The words of a line and the motion lines of each dialect.
#include "UnitGCode.h"

#include "QVGeometry.h"
#include "UnitCurva.h"

#include <algorithm>
#include <charconv>
#include <cmath>

double WordValue(std::string_view Text)
{
    const size_t b = Text.find_first_not_of(' ');
    double v = 0;
    if (b != std::string_view::npos)
        std::from_chars(Text.data() + b, Text.data() + Text.size(), v);
    return v;
}

double FiniteOrRefused(double V, const char* What)
{
    if (!std::isfinite(V))
        throw EGCodeError(std::string("the ") + What + " is not a number");
    return V;
}

namespace {

// Refuses a number a controller cannot read: one of more than 9 digits before the point.
void CheckDigits(double V, const std::string& Text)
{
    if (std::fabs(V) < MaxWordValue / 10)
        return;
    const size_t first = Text.find_first_of("0123456789");
    const size_t point = std::min(Text.find('.'), Text.size());
    if (first != std::string::npos && point > first && point - first > 9) {
        char buf[32];
        const auto end = std::to_chars(buf, buf + sizeof buf, V).ptr;
        throw EGCodeError(
            "the value " + std::string(buf, end) +
            " needs more than 9 digits before the decimal point, which controllers do not read");
    }
}

} // namespace

std::string TScriveGCode::FormatStripped(const TNumberFormat& Format, double V) const
{
    if (!std::isfinite(V))
        throw EGCodeError("a coordinate or value is not a number");
    std::string t = Format.Format(V);
    CheckDigits(V, t);
    if (DelZero && t.find('.') != std::string::npos)
        while (!t.empty() && t.back() == '0')
            t.pop_back();
    return t;
}

const std::string& TScriveGCode::AxisPref(int Axis) const
{
    return Axis == 0 ? XPref : Axis == 1 ? YPref : ZPref;
}

double TScriveGCode::AxisScale(int Axis) const
{
    if (!ScaleActive)
        return 1.0;
    return Axis == 0 ? XScale : Axis == 1 ? YScale : ZScale;
}

bool TScriveGCode::AxisValue(int Axis, double V, double Factor, double& Out, std::string& Text)
{
    if (!std::isfinite(V))
        throw EGCodeError("a coordinate is not a number");
    const auto a = static_cast<size_t>(Axis);
    double v = V;
    if (IncrementalMode) {
        v = V - LastAbs[a];
        if (IsEqual(v, 0) && XYZModal)
            return false;
    }
    v *= Factor * AxisScale(Axis);
    Out = v;
    Text = FormatStripped(AxisFormat, v);
    return true;
}

std::string TScriveGCode::AxisWord(int Axis, double V, double Factor)
{
    double v = 0;
    std::string t;
    if (!AxisValue(Axis, V, Factor, v, t))
        return {};
    const auto a = static_cast<size_t>(Axis);
    if (IncrementalMode) {
        // The machine moves by the value written, not by the exact difference: the memory
        // follows the machine, so rounding does not add up over a long path.
        LastAbs[a] += WordValue(t) / (Factor * AxisScale(Axis));
        LastText[a] = t;
        return AxisPref(Axis) + t;
    }
    if (t != LastText[a] || !XYZModal) {
        LastText[a] = t;
        return AxisPref(Axis) + t;
    }
    return {};
}

std::string TScriveGCode::FormatAxisValue(int Axis, double V)
{
    double v = 0;
    std::string t;
    if (!AxisValue(Axis, V, 1.0, v, t))
        return {};
    if (IncrementalMode)
        LastAbs[static_cast<size_t>(Axis)] += WordValue(t) / AxisScale(Axis);
    return t;
}

std::string TScriveGCode::IWord(double V) const
{
    return IPref + FormatStripped(AxisFormat, V * AxisScale(0));
}
std::string TScriveGCode::JWord(double V) const
{
    return JPref + FormatStripped(AxisFormat, V * AxisScale(1));
}
std::string TScriveGCode::KWord(double V) const
{
    return KPref + FormatStripped(AxisFormat, V * AxisScale(0));
}
std::string TScriveGCode::RWord(double V) const
{
    return RPref + FormatStripped(AxisFormat, V * AxisScale(0));
}

std::string TScriveGCode::RotaryWord(double Degrees) const
{
    return RotaryPref + FormatStripped(RotaryFormat, Degrees);
}

std::string TScriveGCode::PrefixedValue(const std::string& Prefix, const TNumberFormat& Format,
                                        double V) const
{
    if (!std::isfinite(V))
        throw EGCodeError("a value is not a number");
    if (IncrementalMode && XYZModal && IsEqual(V, 0))
        return {};
    return Prefix + FormatStripped(Format, V * AxisScale(2));
}

std::string TScriveGCode::GWord(int Motion)
{
    const auto m = static_cast<size_t>(Motion);
    const std::string& c = MotionCode[m];
    if (c == LastText[ltG] && ModalG[m])
        return {};
    LastText[ltG] = c;
    return c;
}

std::string TScriveGCode::FeedWord(double F)
{
    if (F == RapidFeedValue)
        return HasRapidWord ? Separator + FeedRapid : std::string();
    if (!std::isfinite(F))
        throw EGCodeError("a feed is not a number");
    // A feed of 0 or less would stop the machine in the cut or be refused by it, wherever the
    // post writes it (a drilling cycle's line too).
    if (F <= 0)
        throw EGCodeError("a feed must be a number above 0");
    const std::string t = FeedFormat.Format(F);
    CheckDigits(F, t);
    const bool write = !FModal || t != LastText[ltF];
    LastText[ltF] = t;
    return write ? FeedPref + t : std::string();
}

std::string TScriveGCode::ToolWord(int32_t N)
{
    CurrentTool = N;
    LastPos.Point.X = UnknownPosition;
    LastPos.Point.Y = UnknownPosition;
    return ToolPref + ToolFormat.Format(static_cast<int64_t>(N));
}

std::string TScriveGCode::ArcCentreWords(const TAVertice3d& V)
{
    const TVector2D s{LastPos.Point.X, LastPos.Point.Y};
    const TVector2D c{V.Centre.X, V.Centre.Y};
    TVector2D o = c; // ArcCenter 1, and any value the reader did not know
    switch (ArcCenter) {
    case 2:
        o = {c.X - s.X, c.Y - s.Y};
        break;
    case 3:
        o = {s.X - c.X, s.Y - c.Y};
        break;
    case 4:
        o = {std::fabs(s.X - c.X), std::fabs(s.Y - c.Y)};
        break;
    default:
        break;
    }
    switch (ArcOutput) {
    case 0:
        if (Dialect == pdLathe)
            return IWord(o.Y) + Separator + KWord(o.X);
        return IWord(o.X) + Separator + JWord(o.Y);
    case 1:
        return RWord(std::hypot(V.Point.X - c.X, V.Point.Y - c.Y));
    case 2: {
        const double r = std::hypot(V.Point.X - c.X, V.Point.Y - c.Y);
        const TAArco arc = TAArco::CreateFromPoints(s, {V.Point.X, V.Point.Y}, c, V.Kind == 1, 0);
        return RWord(arc.Sweep() <= 3.1415926535897932385 ? r : -r);
    }
    default:
        return {};
    }
}

std::string TScriveGCode::JoinWords(std::initializer_list<std::string_view> Words) const
{
    std::string line;
    line.reserve(48);
    for (std::string_view w : Words) {
        if (w.empty())
            continue;
        if (!line.empty())
            line.append(Separator);
        line.append(w);
    }
    return line;
}

namespace {

int FeedMotion(const TAVertice3d& V)
{
    return V.Kind == 0 ? mtLinear : V.Kind == 1 ? mtArcCCW : mtArcCW;
}

} // namespace

TScriveGCode::TPlaneWords TScriveGCode::PlaneWords(const TAVertice3d& V, bool Rapid)
{
    TPlaneWords w;
    w.Motion = Rapid ? mtRapid : FeedMotion(V);
    w.X = XWord(V.Point.X);
    w.Y = YWord(V.Point.Y);
    if (w.Motion >= mtArcCW)
        w.Centre = ArcCentreWords(V);
    return w;
}

std::string TScriveGCode::ISOLine(const TAVertice3d& V, bool Rapid, bool WithZ)
{
    const TPlaneWords w = PlaneWords(V, Rapid);
    const std::string z = WithZ ? ZWord(V.Point.Z) : std::string();
    LastPos = V;
    if (w.Empty() && z.empty())
        return {};
    const std::string g = GWord(w.Motion);
    const std::string f = w.Motion != mtRapid ? FeedWord(Values.Feed) : std::string();
    const std::string n = NextBlockNumber();
    return JoinWords({n, g, w.X, w.Y, z, w.Centre, f});
}

// The motion code of the HEI, XIL and SBO lines is taken only for a line that is written: a code
// remembered for a dropped line would leave the next line without the code the machine needs.
std::string TScriveGCode::XILLine(const TAVertice3d& V, bool Rapid)
{
    const TPlaneWords w = PlaneWords(V, Rapid);
    const int m = w.Motion;
    const std::string s = m == mtArcCW ? XILSuffixCW : m == mtArcCCW ? XILSuffixCCW : std::string();
    LastPos = V;
    if (w.Empty())
        return {};
    const std::string g = GWord(m);
    const std::string f = m != mtRapid ? FeedWord(Values.Feed) : std::string();
    const std::string n = NextBlockNumber();
    return JoinWords({n, g, w.X, w.Y, w.Centre, s, f});
}

std::string TScriveGCode::HEILine(const TAVertice3d& V, bool Rapid)
{
    const TPlaneWords w = PlaneWords(V, Rapid);
    const int m = w.Motion;
    LastPos = V;
    if (w.Empty())
        return {};
    const std::string g = GWord(m);
    const std::string f = m == mtRapid ? FeedRapid : FeedWord(Values.Feed);
    if (m < mtArcCW) {
        const std::string n = NextBlockNumber();
        return JoinWords({n, g, w.X, w.Y, f});
    }
    const std::string centreBlock = NextBlockNumber();
    AddLine(JoinWords({centreBlock, "CC", w.Centre, f}));
    const std::string n = NextBlockNumber();
    return JoinWords({n, "C", w.X, w.Y, g});
}

std::string TScriveGCode::SBOLine(const TAVertice3d& V, bool Rapid)
{
    const int m = Rapid ? mtRapid : FeedMotion(V);
    std::string command, c;
    // Each value is formatted once: with incremental output a second formatting would take the
    // move from the memory a second time.
    if (m <= mtLinear) {
        const std::string xs = FormatAxisValue(0, V.Point.X);
        const std::string ys = FormatAxisValue(1, V.Point.Y);
        if (!xs.empty() && !ys.empty() && xs != LastText[ltX] && ys != LastText[ltY]) {
            command = SBOXYPref + xs + "," + ys;
            LastText[ltX] = xs;
            LastText[ltY] = ys;
        } else {
            for (int axis = 0; axis < 2; ++axis) {
                const std::string& t = axis == 0 ? xs : ys;
                const auto a = static_cast<size_t>(axis);
                if (!t.empty() && (IncrementalMode || !XYZModal || t != LastText[a])) {
                    LastText[a] = t;
                    command += AxisPref(axis) + t;
                }
            }
        }
    } else {
        c = ArcCentreWords(V);
        const std::string xs = FormatAxisValue(0, V.Point.X);
        const std::string ys = FormatAxisValue(1, V.Point.Y);
        command = "CG,," + xs + "," + ys;
        LastText[ltX] = xs;
        LastText[ltY] = ys;
    }
    LastPos = V;
    if (command.empty() && c.empty())
        return {};
    const std::string g = GWord(m);
    const std::string n = NextBlockNumber();
    if (m <= mtLinear)
        return JoinWords({n, g, command, c});
    return JoinWords({n, command, c, g});
}

std::vector<TAVertice3d> TScriveGCode::RadiusArcPieces(const TAVertice3d& V, bool Rapid) const
{
    // The radius form leaves the centre to the controller, which cannot find it for a full circle
    // (its end is its start) and finds it poorly near half a circle: such arcs are written in
    // pieces of at most 150 degrees, a circle in three.
    constexpr double MaxPiece = 150.0 * 3.14159265358979323846 / 180.0;
    if (Rapid || V.Kind == 0 || (ArcOutput != 1 && ArcOutput != 2) || LastPos.Point.X == UnknownPosition ||
        LastPos.Point.Y == UnknownPosition)
        return {};
    const TVector2D s{LastPos.Point.X, LastPos.Point.Y};
    const TVector2D e{V.Point.X, V.Point.Y};
    const TVector2D c{V.Centre.X, V.Centre.Y};
    const bool ccw = V.Kind == 1;
    const double sweep =
        IsSamePoint(s, e) ? 2 * 3.14159265358979323846 : TAArco::CreateFromPoints(s, e, c, ccw, 0).Sweep();
    if (!(sweep > MaxPiece))
        return {};
    const int n = static_cast<int>(std::ceil(sweep / MaxPiece));
    const double r = std::hypot(e.X - c.X, e.Y - c.Y);
    const double a0 = std::atan2(s.Y - c.Y, s.X - c.X);
    std::vector<TAVertice3d> pieces;
    for (int k = 1; k < n; ++k) {
        const double t = static_cast<double>(k) / n;
        const double a = a0 + (ccw ? 1 : -1) * sweep * t;
        TAVertice3d p = V;
        p.Point.X = c.X + r * std::cos(a);
        p.Point.Y = c.Y + r * std::sin(a);
        p.Point.Z = LastPos.Point.Z + (V.Point.Z - LastPos.Point.Z) * t;
        pieces.push_back(p);
    }
    return pieces;
}

TAVertice3d TScriveGCode::AsWritten(const TAVertice3d& V) const
{
    // An arc of a radius of a step or two of the last digit, its words rounded, names no centre a
    // controller accepts (rs274 refuses a radius of one step in millimetres): under three steps,
    // rounded, it may come to one. The straight move to its end strays from it no more than
    // those few steps.
    constexpr double StepsOfNoCentre = 3;
    if (V.Kind == 0)
        return V;
    const double step = AxisFormat.Integer ? 1.0 : std::pow(10.0, -AxisFormat.Precision);
    const double scale = std::fabs(AxisScale(0));
    double radius = std::hypot(V.Point.X - V.Centre.X, V.Point.Y - V.Centre.Y);
    if (LastPos.Point.X != UnknownPosition && LastPos.Point.Y != UnknownPosition)
        radius = std::min(radius, std::hypot(LastPos.Point.X - V.Centre.X, LastPos.Point.Y - V.Centre.Y));
    if (!(radius * scale < StepsOfNoCentre * step))
        return V;
    TAVertice3d line = V;
    line.Kind = 0;
    return line;
}

std::string TScriveGCode::MoveLine(const TAVertice3d& AV, bool Rapid)
{
    const TAVertice3d V = AsWritten(AV);
    for (const TAVertice3d& p : RadiusArcPieces(V, Rapid))
        AddLine(DialectLine(p, Rapid));
    return DialectLine(V, Rapid);
}

std::string TScriveGCode::DialectLine(const TAVertice3d& V, bool Rapid)
{
    switch (Dialect) {
    case pdHEI:
        return HEILine(V, Rapid);
    case pdXIL:
        return XILLine(V, Rapid);
    case pdSBO:
        return SBOLine(V, Rapid);
    default:
        return ISOLine(V, Rapid, false);
    }
}

std::string TScriveGCode::MoveLineXYZ(const TAVertice3d& AV, bool Rapid)
{
    const TAVertice3d V = AsWritten(AV);
    // Only the ISO line has a Z word: the other dialects write their plane line.
    const bool iso = Dialect != pdHEI && Dialect != pdXIL && Dialect != pdSBO;
    if (!iso)
        return MoveLine(V, Rapid);
    for (const TAVertice3d& p : RadiusArcPieces(V, Rapid))
        AddLine(ISOLine(p, Rapid, true));
    return ISOLine(V, Rapid, true);
}

std::string TScriveGCode::LatheMoveLine(const TAVertice3d& AV)
{
    const TAVertice3d V = AsWritten(AV);
    for (const TAVertice3d& p : RadiusArcPieces(V, V.Kind == 0))
        AddLine(LatheLine(p));
    return LatheLine(V);
}

std::string TScriveGCode::LatheLine(const TAVertice3d& V)
{
    const int m = V.Kind == 0 ? (V.Tag == 100 ? mtRapid : mtLinear) : V.Kind == 1 ? mtArcCCW : mtArcCW;
    // The drawing's X axis is the lathe's Z axis and its Y axis the lathe's X axis.
    const std::string x = XDiameterWord(V.Point.Y);
    const std::string z = ZWord(V.Point.X);
    const std::string c = m >= mtArcCW ? ArcCentreWords(V) : std::string();
    LastPos = V;
    if (x.empty() && z.empty() && c.empty())
        return {};
    const std::string g = GWord(m);
    const std::string f = m != mtRapid ? FeedWord(Values.Feed) : std::string();
    const std::string n = NextBlockNumber();
    return JoinWords({n, g, x, z, c, f});
}

std::string TScriveGCode::ZMoveLine(int Feed, double Z)
{
    const int m = Feed == 1 ? mtLinear : mtRapid;
    // The words that have a memory are taken only for a line that is written.
    const std::string z = ZWord(Z);
    if (z.empty())
        return {};
    const std::string g = GWord(m);
    std::string f;
    if (Dialect == pdHEI)
        f = m == mtLinear ? FeedWord(Values.PlungeFeed) : FeedRapid;
    else if (Dialect != pdSBO && m == mtLinear)
        f = FeedWord(Values.PlungeFeed);
    const std::string n = NextBlockNumber();
    return JoinWords({n, g, z, f});
}

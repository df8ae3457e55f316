#include "UnitLeggeGCode.h"

#include <charconv>

namespace {

bool IsNumberChar(char C)
{
    return C == '-' || C == '.' || (C >= '0' && C <= '9');
}

// The whole text as a number, or false: "-", ".", "1.2.3" and "" are no numbers.
template <class T> bool ToNumber(std::string_view Text, T& Value)
{
    if (Text.empty())
        return false;
    T v{};
    const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), v);
    if (ec != std::errc() || end != Text.data() + Text.size())
        return false;
    Value = v;
    return true;
}

// Takes the number characters at At out of Line.
std::string TakeNumberText(std::string& Line, size_t At, bool (*Accept)(char))
{
    size_t end = At;
    while (end < Line.size() && Accept(Line[end]))
        ++end;
    std::string text = Line.substr(At, end - At);
    Line.erase(At, end - At);
    return text;
}

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

bool IsDigitOrPoint(char C)
{
    return C == '.' || IsDigit(C);
}

void Erase(std::string& Line, std::string_view What)
{
    const size_t at = Line.find(What);
    if (at != std::string::npos)
        Line.erase(at, What.size());
}

bool Holds(const std::string& Line, std::string_view What)
{
    return Line.find(What) != std::string::npos;
}

} // namespace

void TLeggeGCode::Reset()
{
    Motion = ModalMotion = 0;
    ReadKind = rkNothing;
    ValueRead = DiameterRead = AxisRead = false;
    X = Y = Z = I = J = K = R = CycleR = ToolDiameter = 0;
}

// The word's letter comes out of the line, and with it the number after it. Numbers are read in
// single precision, as the posts write them: seven significant digits are more than any axis
// format gives.
bool TLeggeGCode::ReadWord(std::string& Line, char Letter, double& Value)
{
    const size_t at = Line.find(Letter);
    if (at == std::string::npos)
        return false;
    Line.erase(at, 1);
    const std::string text = TakeNumberText(Line, at, IsNumberChar);
    float v = 0;
    if (!ToNumber(text, v))
        return false;
    Value = v;
    ValueRead = true;
    return true;
}

void TLeggeGCode::SetAxis(double& Axis, double Value) const
{
    // The program gives the moves in incremental mode: the reader keeps the position absolute.
    Axis = IncrementalMode ? Axis + Value : Value;
}

bool TLeggeGCode::ParseLine(std::string_view Text)
{
    std::string line(Text);
    // A CR LF file read by lines leaves the CR behind.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    ValueRead = DiameterRead = AxisRead = false;

    bool result = ReadComment(line);
    const size_t home = line.find("G28");
    if (home != std::string::npos)
        line.erase(home);

    switch (Dialect) {
    case pdISO:
    case pdLASER:
    case pdLathe:
        if (ReadMotionWords(line))
            result = true;
        break;
    case pdHEI:
        if (ReadConversationalWords(line))
            result = false;
        break;
    default:
        break;
    }

    if (!FeedRapid.empty() && (Motion == 0 || Motion == 1) && Holds(line, FeedRapid))
        Motion = ModalMotion = 0;

    if (ReadAxes(line))
        result = true;
    ReadKind = DiameterRead ? rkDiameter : ValueRead ? rkValue : rkNothing;
    return result;
}

bool TLeggeGCode::ReadComment(std::string& Line)
{
    // An empty comment start means the post writes no comments.
    const size_t comment = StartComment.empty() ? std::string::npos : Line.find(StartComment);
    if (comment == std::string::npos)
        return false;
    bool read = false;
    const size_t dia = Line.find("TLDIA=");
    if (dia != std::string::npos) {
        Line.erase(dia, 6);
        double d = 0;
        if (ToNumber(TakeNumberText(Line, dia, IsDigitOrPoint), d)) {
            ToolDiameter = d;
            DiameterRead = true;
            read = true;
        }
    }
    Line.erase(std::min(Line.find(StartComment), Line.size()));
    return read;
}

bool TLeggeGCode::ReadMotionWords(std::string& Line)
{
    bool read = false;
    double v = 0;
    if (ReadWord(Line, 'F', v))
        read = true;
    // Every G word in turn; codes other than motions and cycles go unread. One pass: the
    // digits after each 'G' are those it would meet if the words were taken out one by one.
    Motion = ModalMotion;
    std::string rest;
    rest.reserve(Line.size());
    for (size_t i = 0; i < Line.size();) {
        if (Line[i] != 'G') {
            rest += Line[i++];
            continue;
        }
        size_t end = ++i;
        while (end < Line.size() && IsDigit(Line[end]))
            ++end;
        int32_t code = 0;
        if (ToNumber(std::string_view(Line).substr(i, end - i), code) &&
            ((code >= 0 && code <= 3) || (code >= 80 && code <= 86)))
            Motion = ModalMotion = code;
        i = end;
    }
    Line = std::move(rest);
    if (Motion == 2 || Motion == 3) {
        // The writer gives lathe arc centres as radii also in diameter mode: I is not halved.
        if (ReadWord(Line, 'I', I))
            read = true;
        if (ReadWord(Line, 'J', J))
            read = true;
        if (ReadWord(Line, 'K', K))
            read = true;
        const char radius = Holds(Line, "R") ? 'R' : 'U';
        if (!Holds(Line, "R") && !Holds(Line, "U"))
            R = 0;
        else if (ReadWord(Line, radius, R))
            read = true;
    }
    if (Motion >= 81 && Motion <= 86 && ReadWord(Line, 'R', CycleR))
        read = true;
    return read;
}

bool TLeggeGCode::ReadConversationalWords(std::string& Line)
{
    bool centre = false;
    R = 0;
    Motion = ModalMotion;
    if (Holds(Line, "L"))
        Motion = ModalMotion = 1;
    if (Holds(Line, "CC")) {
        // A centre line is not a move.
        Erase(Line, "CC");
        ReadWord(Line, 'X', I);
        ReadWord(Line, 'Y', J);
        centre = true;
        ValueRead = false;
    }
    if (Holds(Line, "C")) {
        Erase(Line, "C");
        if (Holds(Line, "DR+")) {
            Erase(Line, "DR+");
            Motion = ModalMotion = 3;
        } else if (Holds(Line, "DR-")) {
            Erase(Line, "DR-");
            Motion = ModalMotion = 2;
        }
    }
    return centre;
}

bool TLeggeGCode::ReadAxes(std::string& Line)
{
    const bool lathe = Dialect == pdLathe;
    double v = 0;
    if (ReadWord(Line, 'X', v)) {
        if (lathe)
            SetAxis(Y, DiameterMode ? v / 2 : v);
        else
            SetAxis(X, v);
        AxisRead = true;
    }
    if (ReadWord(Line, 'Y', v)) {
        SetAxis(Y, v);
        AxisRead = true;
    }
    if (ReadWord(Line, 'Z', v)) {
        SetAxis(lathe ? X : Z, v);
        AxisRead = true;
    }
    return AxisRead;
}

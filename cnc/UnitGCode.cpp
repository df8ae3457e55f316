/*
 * Builds G-code text from a post's template lines. SubstituteLine replaces each bracketed keyword
 * with the word EvalKeyword makes for it and joins the words with Separator. It puts a block
 * number first when the line held [n], and it shortens texts taken from files when the line is too
 * long. RunSection sets the vertex the keywords read and feeds a section's lines through that
 * path, while AddLine and SaveToFile collect the program and write it with CRLF endings. LastPos,
 * Told, SeqCounter and FirstMove carry state from one line to the next.
 */
#include "UnitGCode.h"

#include "FileReplace.h"
#include "JobProgress.h"
#include "QVFormat.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <filesystem>

namespace {

// Order matters: EvalKeyword switches on an entry's index, so 0 is "n", 3 "gcode", 17 "xrapid", 43
// "if_gason" and 49 "rapid_xy"; an index without a case goes to OperationKeyword.
constexpr std::array<const char*, 52> KeywordNames = {"n",
                                                      "toolname",
                                                      "tool_info",
                                                      "gcode",
                                                      "xy_center",
                                                      "speed",
                                                      "spindle_on",
                                                      "spindle_off",
                                                      "feed",
                                                      "feedplunge",
                                                      "offlen",
                                                      "progname",
                                                      "progn",
                                                      "coolant_on",
                                                      "coolant_off",
                                                      "spindle_and_coolant_on",
                                                      "zrapid",
                                                      "xrapid",
                                                      "yrapid",
                                                      "f_xrapid",
                                                      "f_yrapid",
                                                      "f_zrapid",
                                                      "depth",
                                                      "ref_height",
                                                      "peck_increment",
                                                      "pitch",
                                                      "x",
                                                      "y",
                                                      "tool",
                                                      "ccomp",
                                                      "ccomp_cancel",
                                                      "ccomp_offset",
                                                      "postname",
                                                      "mm_inch",
                                                      "units",
                                                      "tr",
                                                      "cutviewer_ltool",
                                                      "laser_power",
                                                      "laser_off",
                                                      "dwell1",
                                                      "dwell2",
                                                      "gas_value",
                                                      "gas_delay",
                                                      "if_gason",
                                                      "power1",
                                                      "power2",
                                                      "feedplane",
                                                      "op_comment",
                                                      "rapid_zretract",
                                                      "rapid_xy",
                                                      "retract_height",
                                                      "g98g99"};

// One "[keyword] text" line each; its order is separate from KeywordNames, so its indices match no
// switch case.
constexpr std::array<const char*, 43> KeywordHelpLines = {
    "[postname] Output the name of postprocessor",
    "[progname] Output the filename of CNC file",
    "[mm_inch] Output the code of unit (ex G20/G21)",
    "[n] Output the block/line number",
    "[gcode] Output G0/G1/G2/G3 code",
    "[x] Output X value",
    "[y] Output Y value",
    "[z] Output Z value",
    "[a] Output 4th axis value (N/A)",
    "[xrapid] Output first X rapid move",
    "[yrapid] Output first Y rapid move",
    "[zrapid] Output first Z rapid move",
    "[rapid_xy] Output first XY rapid move",
    "[retract_height] Output Z rapid move to retract plane",
    "[f_xrapid] Forced output first X rapid move",
    "[f_yrapid] Forced output first Y rapid move",
    "[f_zrapid] Forced output first Z rapid move",
    "[tool] Output number of tool",
    "[toolname] Output name of tool",
    "[tool_info] Output tool info (TLDIA for Simulation)",
    "[offlen] Output tool length compensation",
    "[speed] Spindle speed",
    "[spindle_on] Code for Spindle On",
    "[spindle_off] Code for Spindle Off",
    "[spindle_and_coolant_on] Code for Spindle and Coolant On",
    "[feed] Feedrate in XY move",
    "[feedplunge] Feedrate of Z move",
    "[coolant_on] Code for Coolant On",
    "[coolant_off] Code for Coolant Off",
    "[depth] Output depth of cycle",
    "[retract_height] Output retract plane of cycle",
    "[g98g99] Output G98/G99 in cycle(ex. Fanuc style post)",
    "[ref_height] Output rapid plane of cycle",
    "[peck_increment] Output increment in G83 cycle",
    "[pitch] Output pitch in thread cycle",
    "[ccomp] Output cutter compensation in cnc (ex G41/G42)",
    "[ccomp_cancel] Output cutter compensation cancel (ex G40)",
    "[ccomp_offset] Output cutter compensation offset (ex D1)",
    "[units] Output code used to set mm or inch",
    "[laser_power] Output code to turn on the laser/plasma/waterjet",
    "[laser_off] Output code to turn off the laser/plasma/waterjet",
    "[dwell1] Output dwelltime 1 (ex G4 Px)",
    "[dwell2] Output dwelltime 2 (ex G4 Px)"};

} // namespace

TScriveGCode::TScriveGCode()
    : Keywords(KeywordNames.begin(), KeywordNames.end()),
      KeywordHelp(KeywordHelpLines.begin(), KeywordHelpLines.end()), Progress(&NoProgress())
{
    // X and Y begin as UnknownPosition, the state ResetProgram puts them back to.
    LastPos.Point = {UnknownPosition, UnknownPosition, 0};
    ResetModal();
}

TScriveGCode::~TScriveGCode() = default;

void TScriveGCode::AddLine(std::string Line)
{
    // An empty line is dropped rather than written as a blank line.
    if (Line.empty())
        return;
    // The limit counts bytes; the message quotes only the first 40 characters of the refused line.
    if (Line.size() > MaxLineLength)
        throw EGCodeError("a line would be longer than " + std::to_string(MaxLineLength) +
                          " characters, which controllers refuse: " + Line.substr(0, 40) + "...");
    Output.push_back(std::move(Line));
}

void TScriveGCode::SaveToFile() const
{
    size_t size = 0;
    for (const std::string& line : Output)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : Output)
        text.append(line).append("\r\n");
    try {
        ReplaceFileContents(FileName, text.data(), text.size());
    } catch (const std::exception& e) {
        throw EGCodeError("Cannot write \"" + FileName + "\": " + e.what());
    }
}

void TScriveGCode::ResetModal()
{
    for (std::string& t : LastText)
        t = "MAXVALUE";
}

void TScriveGCode::ResetProgram()
{
    Output.clear();
    // A new program restarts block numbering and forgets the previous program's positions and Told
    // state.
    SeqCounter = SeqStart;
    LastAbs = {0, 0, 0};
    LastPos.Point.X = UnknownPosition;
    LastPos.Point.Y = UnknownPosition;
    Told = {};
}

std::string TScriveGCode::NextBlockNumber()
{
    if (!OutputSeq)
        return {};
    // The number is made before the step, so the first block gets SeqStart: SeqStart 10 and SeqInc
    // 5 give SeqPref followed by 10, 15, 20.
    std::string n = SeqPref + std::to_string(SeqCounter);
    // Controllers read block numbers up to the largest 32-bit number; past it they start again.
    SeqCounter += SeqInc;
    // A counter past INT32_MAX, or below 0 after a negative SeqInc, goes back to SeqStart.
    if (SeqCounter > INT32_MAX || SeqCounter < 0)
        SeqCounter = SeqStart;
    return n;
}

std::string TScriveGCode::CommentSafe(std::string Text) const
{
    // Whatever the post says, the text cannot open or close a comment in any form a program holds:
    // the templates' parentheses, the semicolon that comments the rest of a line, every sign of
    // the post's own delimiters, and line breaks (with the other control characters) become blanks.
    const auto isSign = [](char c) {
        // A sign is printable ASCII that is neither blank, letter nor digit; only signs are
        // matched one by one against the delimiters, so the letters of "REM" are not blanked
        // everywhere.
        const auto u = static_cast<unsigned char>(c);
        return u > ' ' && u < 0x7f && !std::isalnum(u);
    };
    const auto breaks = [&](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters, DEL, parentheses and ';' always break; a sign found in StartComment
        // or EndComment breaks too, so with EndComment "*)" both '*' and ')' become blanks.
        return u < ' ' || u == 0x7f || c == '(' || c == ')' || c == ';' ||
               (isSign(c) &&
                (StartComment.find(c) != std::string::npos || EndComment.find(c) != std::string::npos));
    };
    for (char& c : Text)
        if (breaks(c))
            c = ' ';
    // A delimiter of letters and digits only ("REM"): each occurrence loses its first character
    // that is not a blank; blanks put in may join a new occurrence, so this goes on until none is
    // left. Every pass blanks out a character, so it ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (const std::string* delimiter : {&StartComment, &EndComment}) {
            // An empty or all-blank delimiter is skipped, since find would match it at every
            // position.
            const size_t mark = delimiter->find_first_not_of(' ');
            if (mark == std::string::npos)
                continue;
            // Searching on from at + 1 catches occurrences that follow or overlap: with "REM",
            // "REMREM" loses both R's in one pass, and the next pass finds none.
            for (size_t at = Text.find(*delimiter); at != std::string::npos;
                 at = Text.find(*delimiter, at + 1)) {
                Text[at + mark] = ' ';
                changed = true;
            }
        }
    }
    return Text;
}

std::string TScriveGCode::FileText(const std::string& Text) const
{
    // When HasCommentForm is false, no text from a file reaches the program.
    return HasCommentForm() ? CommentSafe(Text) : std::string();
}

std::string TScriveGCode::MarkText(std::string Text, size_t Before)
{
    // Records where the file text starts in the returned word and how long it is; SubstituteLine
    // reads TextInValue right after EvalKeyword to know which part it may shorten.
    TextInValue = {Before, Text.size()};
    return Text;
}

void TScriveGCode::RunSection(TStringList& Target, const TStringList& Section, bool ResetModalTexts,
                              const TAVertice3d& Vertex)
{
    // Vertex keywords read Vertex through this pointer, so Vertex must outlive the lines this
    // section produces; without one they read a zero vertex.
    CurrentVertex = &Vertex;
    if (ResetModalTexts)
        ResetModal();
    for (const std::string& line : Section) {
        std::string out = SubstituteLine(line);
        if (!out.empty())
            Target.push_back(std::move(out));
    }
}

std::string TScriveGCode::SubstituteLine(std::string_view Line, bool KeywordsOnly)
{
    std::string result;
    bool block = false;
    // Where the texts from files stand in the result, the part a line too long gives up.
    std::vector<std::pair<size_t, size_t>> texts;
    try {
        size_t pos = 0;
        // <= gives a line ending right after ']' one more pass, which appends nothing and breaks.
        while (pos <= Line.size()) {
            const size_t open = Line.find('[', pos);
            // An unclosed '[' counts as no keyword: "G1 [x" is copied as it stands.
            const size_t close = open == std::string_view::npos ? open : Line.find(']', open + 1);
            // No keyword left, or a '[' that nothing closes: the rest is plain text.
            if (close == std::string_view::npos) {
                if (!KeywordsOnly)
                    result.append(Line.substr(pos));
                break;
            }
            if (!KeywordsOnly)
                result.append(Line.substr(pos, open - pos));
            const std::string_view keyword = Line.substr(open + 1, close - open - 1);
            pos = close + 1;
            // [n] only marks the line; the number is put in front after the loop, so it precedes
            // everything.
            if (keyword == "n") {
                block = true;
                continue;
            }
            // [if_gason] records the gas state; with gas off, the rest of the template line is
            // dropped and what came before it is kept.
            if (PstSameText(keyword, "if_gason")) {
                Told.GasOn = Values.Gas;
                if (!Values.Gas)
                    break;
                continue;
            }
            // Cleared before each keyword so that a mark left by an earlier word is not applied to
            // this one.
            TextInValue = {};
            std::string value = EvalKeyword(keyword);
            if (value.empty())
                continue;
            // Without block numbers, the word after a newline loses its leading blank, and its
            // file-text mark moves back by one.
            if (!OutputSeq && result.size() > 1 && result.back() == '\n' && value.size() > 1 &&
                value[0] == ' ') {
                value.erase(0, 1);
                TextInValue.At -= TextInValue.At > 0 && TextInValue.At != std::string::npos ? 1 : 0;
            }
            // No separator right after a comment's opening at the end of the line built so far.
            const bool afterOpening = !StartComment.empty() && result.find(StartComment) + 1 == result.size();
            if (!result.empty() && !afterOpening)
                result.append(Separator);
            // The mark becomes a position in result, past the separator just added, and is never
            // longer than the value.
            if (TextInValue.At != std::string::npos)
                texts.emplace_back(result.size() + TextInValue.At,
                                   std::min(TextInValue.Length, value.size()));
            result.append(value);
        }
    } catch (const EGCodeError& e) {
        throw EGCodeError("The post's line \"" + std::string(Line) + "\" cannot be written: " + e.what());
    }
    // A line left empty gets no number and stays empty, so RunSection drops it.
    if (block && !result.empty()) {
        const std::string n = EvalKeyword("n");
        if (!n.empty()) {
            // No separator is added when the line already starts with a blank.
            const std::string prefix = n + (result[0] == ' ' ? "" : Separator);
            result.insert(0, prefix);
            // File-text positions move by the prefix so that the trimming below cuts the right
            // bytes.
            for (auto& t : texts)
                t.first += prefix.size();
        }
    }
    // A line too long for a controller gives up the end of its texts from files, the last first;
    // a character is not cut in two.
    for (auto t = texts.rbegin(); t != texts.rend() && result.size() > MaxLineLength; ++t) {
        const size_t excess = result.size() - MaxLineLength;
        size_t keep = t->second - std::min(excess, t->second);
        // Backs off over UTF-8 continuation bytes (10xxxxxx), so the cut falls before a whole
        // character.
        while (keep > 0 && (static_cast<unsigned char>(result[t->first + keep]) & 0xC0) == 0x80)
            --keep;
        result.erase(t->first + keep, t->second - keep);
    }
    if (result.size() > MaxLineLength)
        throw EGCodeError("The post's line \"" + std::string(Line) + "\" would be longer than " +
                          std::to_string(MaxLineLength) + " characters, which controllers refuse.");
    return result;
}

void TScriveGCode::CycleSectionLine(const TAVertice3d& Vertex, int Cycle, int Part, std::string& Line)
{
    // A cycle outside 1 to 3 or a part outside 0 to 2 leaves Line unchanged.
    if (Cycle < 1 || Cycle > 3 || Part < 0 || Part > 2)
        return;
    const auto c = static_cast<size_t>(Cycle - 1);
    const TStringList& list = Part == 0 ? CycleDef[c] : Part == 1 ? CycleMove[c] : CycleCancel[c];
    TStringList lines;
    // Modal texts are reset first, and only the first line produced is kept.
    RunSection(lines, list, true, Vertex);
    if (!lines.empty())
        Line = lines.front();
}

std::string TScriveGCode::EvalKeyword(std::string_view Keyword)
{
    // Names compare with PstSameText; an unknown keyword comes back as its own text, without
    // brackets.
    const auto found = std::find_if(Keywords.begin(), Keywords.end(),
                                    [&](const std::string& k) { return PstSameText(k, Keyword); });
    if (found == Keywords.end())
        return std::string(Keyword);
    const TAVertice3d zero;
    const TAVertice3d& v = CurrentVertex ? *CurrentVertex : zero;
    // Words written with XYZModal off for this once.
    const auto forced = [this](auto word) {
        const bool modal = XYZModal;
        XYZModal = false;
        std::string w;
        try {
            w = word();
        } catch (...) {
            XYZModal = modal;
            throw;
        }
        XYZModal = modal;
        return w;
    };
    switch (found - Keywords.begin()) {
    case 0:
        return NextBlockNumber();
    case 3:
        // The first [gcode] while FirstMove is set is a rapid move whatever the vertex; later
        // words follow Kind: 0 linear, 1 counter-clockwise, any other value clockwise.
        if (FirstMove) {
            FirstMove = false;
            return GWord(mtRapid);
        }
        return GWord(v.Kind == 0 ? mtLinear : v.Kind == 1 ? mtArcCCW : mtArcCW);
    case 4:
        return v.Kind != 0 ? ArcCentreWords(v) : std::string();
    case 7:
        Told.Direction = 0;
        Told.DirectionKnown = true;
        return SpindleOff;
    case 8:
        return FeedWord(Values.Feed);
    case 9:
        return FeedWord(Values.PlungeFeed);
    case 11:
        // The file name without folders, upper-cased and made comment-safe, is marked as file text
        // from its start so that an overlong line can shorten it.
        return MarkText(FileText(PstUpper(std::filesystem::path(FileName).filename().string())), 0);
    case 12:
        return "O0001";
    case 14:
        Told.Coolant = false;
        Told.CoolantKnown = true;
        return CoolantOff;
    case 16:
        return Dialect == pdLathe ? ZWord(v.Point.X) : ZWord(Values.ZRapid);
    case 17:
        // On a lathe, X is written from the vertex's Y as a diameter, and LastPos is left alone.
        if (Dialect == pdLathe)
            return XDiameterWord(v.Point.Y);
        LastPos.Point.X = v.Point.X;
        return XWord(v.Point.X);
    case 18:
        LastPos.Point.Y = v.Point.Y;
        return YWord(v.Point.Y);
    case 19:
        // The forced words record the position as [xrapid] and [yrapid] do; [x] and [y] do not.
        LastPos.Point.X = v.Point.X;
        return forced([&] { return XWord(v.Point.X); });
    case 20:
        LastPos.Point.Y = v.Point.Y;
        return forced([&] { return YWord(v.Point.Y); });
    case 21:
        return forced([&] { return ZWord(Values.ZRapid); });
    case 26:
        return XWord(v.Point.X);
    case 27:
        return YWord(v.Point.Y);
    case 28:
        return ToolWord(Values.ToolNumber);
    case 29:
        // CompCode 41 and 42 pick the side; the cancel and offset words appear only when CompCode
        // is nonzero.
        return CompCode == 41 ? CCompLeft : CompCode == 42 ? CCompRight : std::string();
    case 30:
        return CompCode != 0 ? CCompNone : std::string();
    case 31:
        // The offset register is the tool number: with a CCompOffset of "D" and tool 3 the word is
        // "D3".
        return CompCode != 0 ? CCompOffset + std::to_string(Values.ToolNumber) : std::string();
    case 32:
        return PstUpper(PostName);
    case 33:
        return UnitGCode;
    case 34:
        return UnitPrefix;
    case 35:
        return FormatCoord(FiniteOrRefused(Values.Diameter, "tool diameter"));
    case 37:
        // Laser power comes from the vertex's Tag: Tag 800 writes "S800".
        PowerOverwritten();
        return std::string("S").append(std::to_string(v.Tag));
    case 38:
        PowerOverwritten();
        return "S0";
    case 43:
        // SubstituteLine handles [if_gason] before calling here, so it never reaches this case; a
        // direct call gets the name back as text.
        return std::string(Keyword);
    case 48: {
        // With retract off, or a Z word that comes out empty, nothing is written, not even the G0.
        if (!Values.RetractOn)
            return {};
        const std::string z = ZWord(Values.ZRetract);
        return z.empty() ? std::string() : GWord(mtRapid) + Separator + z;
    }
    case 49: {
        LastPos = v;
        const std::string x = XWord(v.Point.X);
        const std::string y = YWord(v.Point.Y);
        // Whichever of X and Y is non-empty is written; if both are empty, no G0 is written
        // either.
        const std::string xy = x.empty() ? y : y.empty() ? x : x + Separator + y;
        return xy.empty() ? std::string() : GWord(mtRapid) + Separator + xy;
    }
    default:
        return OperationKeyword(static_cast<int>(found - Keywords.begin()));
    }
}

/*
 * Works out what the operation editor's widgets must show, as lists of widget names paired with a
 * visibility, an enabled flag, items, a selected index, a check or a text. Each function returns
 * such a list and leaves the widgets to the caller. `Then` joins lists so that a combined change
 * applies its parts in order. The results depend on the operation type, on a field the user
 * changed, or on the depth fields of contours and pockets. `SavedDepthOrder` is the only state
 * kept between calls. `CheckDepths` writes the operation's pass texts.
 */
#include "OperationEditor.h"

#include "QVFormat.h"
#include "QVLanguage.h"
#include "UnitOpManager.h"
#include "UnitParametri.h"
#include "UnitUtensili.h"

#include <algorithm>

// More's entries go after this list's own, so a later entry for the same widget follows an earlier
// one. `Compensation` relies on this to add the cut counts' changes behind its own.
TFieldStates& TFieldStates::Then(const TFieldStates& More)
{
    const auto append = [](auto& To, const auto& From) { To.insert(To.end(), From.begin(), From.end()); };
    append(Shown, More.Shown);
    append(Enabled, More.Enabled);
    append(Items, More.Items);
    append(Numbers, More.Numbers);
    append(Checked, More.Checked);
    append(Texts, More.Texts);
    return *this;
}

namespace {

void SetAll(std::vector<std::pair<std::string, bool>>& To, std::initializer_list<const char*> Fields,
            bool Value)
{
    // Appends one pair for each field name, all of them with the same value.
    for (const char* f : Fields)
        To.emplace_back(f, Value);
}

// Contour and pocket (1), lathe finishing and roughing (2), laser cut alone (3); 0 for none.
int32_t ChainFamily(uint8_t Type)
{
    // `MayTakeChainsOf` lets chains pass only between types of the same nonzero family.
    switch (Type) {
    case otContour:
    case otPocket:
        return 1;
    case otLatheFinish:
    case otLatheRough:
        return 2;
    case otLaserCut:
        return 3;
    default:
        return 0;
    }
}

// The cutting rules a method offers: three for method 1, one otherwise.
std::vector<std::string> CutRules(int32_t Method)
{
    // The first rule is always offered; method 1 adds the second and third.
    std::vector<std::string> rules = {GetLangToolWin("cboCutRules0")};
    if (Method == 1)
        for (const char* k : {"cboCutRules1", "cboCutRules2"})
            rules.push_back(GetLangToolWin(k));
    return rules;
}

} // namespace

// ---- an operation type

const TOpPageSetup& TOperationEditor::PagesOf(uint8_t OpType)
{
    // Types missing from the table get this: no pages, no chain help, and -1, which leaves
    // `cboCCDir`'s enabled state as it is in `TypeFields`.
    static const TOpPageSetup none{{}, "", 0, 0, 0, -1, nullptr, nullptr};
    static const std::vector<std::pair<uint8_t, TOpPageSetup>> table = {
        {otContour,
         {{"tabTool", "tabChain", "tabContour"}, "twContour", 494, 428, 1200, 1, "sbtConEntExi", nullptr}},
        {otPocket,
         {{"tabTool", "tabChain", "tabPocket"}, "twPocket", 494, 428, 1300, 0, "sbtPocEntExi", nullptr}},
        {otDrill, {{"tabTool", "tabChainPt", "tabDrill"}, "twDrill", 494, 428, 0, -1, nullptr, nullptr}},
        {otParallel,
         {{"tabTool", "tabSizeLimits", "tabParallel"}, "twParallel", 494, 428, 0, -1, nullptr, nullptr}},
        {otLatheFinish,
         {{"tabLatheTool", "tabChain", "tabLatheFin"}, "twLatheFin", 494, 388, 1605, 1, nullptr, "Fin"}},
        {otLaserEngrave, {{"tabLaserLib", "tabLaserEng"}, "twLaserEng", 494, 418, 0, -1, nullptr, nullptr}},
        {otLaserCut,
         {{"tabLaserLib", "tabChain", "tabLaserCut"},
          "twLaserCut",
          494,
          418,
          1200,
          1,
          "sbtCutEntExi",
          nullptr}},
        {otLatheRough,
         {{"tabLatheTool", "tabChain", "tabLatheRou"}, "twLatheRou", 494, 388, 1605, 0, nullptr, "Rou"}},
        {otLabel, {{}, "", 0, 0, 1200, 1, nullptr, nullptr}},
        {otLaserPocket,
         {{"tabLaserLib", "tabChain", "tabLaserPocket"},
          "twLaserPocket",
          494,
          418,
          1300,
          0,
          "sbtLasPocEntExi",
          nullptr}},
    };
    // A linear search: the first entry of the type wins.
    for (const auto& [type, setup] : table)
        if (type == OpType)
            return setup;
    return none;
}

bool TOperationEditor::MayTakeChainsOf(uint8_t OpType, uint8_t From)
{
    const int32_t family = ChainFamily(OpType);
    // Family 0 never matches, so a drilling takes chains from nothing; a pocket may take a
    // contour's chains, but a lathe type may not.
    return family != 0 && family == ChainFamily(From);
}

bool TOperationEditor::MayTakePointsOf(uint8_t OpType, uint8_t From)
{
    return OpType == otDrill && From == otDrill;
}

TFieldStates TOperationEditor::TypeFields(uint8_t OpType)
{
    TFieldStates s;
    // Lathe types hide the offset fields and enable the chain position button; other types do the
    // opposite.
    const bool lathe = IsLatheType(OpType);
    SetAll(s.Shown, {"chkInOutMid", "sbtCCOffset", "txtCCOffset", "lblCCOffset"}, !lathe);
    s.Enabled.emplace_back("sbtChainPos", lathe);
    // The three compensation sides; the lathe's have texts of their own.
    const int32_t first = lathe ? 2810 : 2800;
    s.Items.emplace_back("cboCCDir", std::vector<std::string>{GetLangString(first), GetLangString(first + 1),
                                                              GetLangString(first + 2)});
    // Lathe finishing, lathe roughing and both pockets get fixed indexes 1, 0 and 2. Any other
    // type gets index -1 and the text of key 2800.
    switch (OpType) {
    case otLatheFinish:
        s.Numbers.emplace_back("cboCCDir", 1);
        break;
    case otLatheRough:
        s.Numbers.emplace_back("cboCCDir", 0);
        s.Texts.emplace_back("cboCCDir", GetLangString(2813));
        break;
    case otPocket:
    case otLaserPocket:
        s.Numbers.emplace_back("cboCCDir", 2);
        s.Texts.emplace_back("cboCCDir", GetLangString(2813));
        break;
    default:
        s.Numbers.emplace_back("cboCCDir", -1);
        s.Texts.emplace_back("cboCCDir", GetLangString(2800));
        break;
    }
    const TOpPageSetup& pages = PagesOf(OpType);
    // A chain help of 0 leaves `lblChainInfo` alone; a negative `CCDirEnabled` leaves `cboCCDir`'s
    // enabled state as it is.
    if (pages.ChainHelp != 0)
        s.Texts.emplace_back("lblChainInfo", "");
    if (pages.CCDirEnabled >= 0)
        s.Enabled.emplace_back("cboCCDir", pages.CCDirEnabled != 0);
    if (OpType == otDrill)
        s.Texts.emplace_back("lblChainPtInfo", "");
    return s;
}

TFieldStates TOperationEditor::TypeDefaults(uint8_t OpType)
{
    TFieldStates s;
    // Only a pocket gets a default, method 1; every other type's list is empty.
    if (OpType == otPocket)
        s.Numbers.emplace_back("cboMethod", 1);
    return s;
}

TFieldStates TOperationEditor::LatheSwitches(uint8_t OpType, const TParametriOperazione& Params)
{
    TFieldStates s;
    // Types without a lathe suffix give an empty list. Lathe finishing gives "sbtLatFinHP",
    // "sbtLatFinEntry" and "sbtLatFinExit".
    if (const char* lathe = PagesOf(OpType).LatheSuffix) {
        const std::string p = lathe;
        s.Enabled.emplace_back("sbtLat" + p + "HP", Params.LatheHome);
        s.Enabled.emplace_back("sbtLat" + p + "Entry", Params.LatheEntryOn);
        s.Enabled.emplace_back("sbtLat" + p + "Exit", Params.LatheExitOn);
    }
    return s;
}

TFieldStates TOperationEditor::ComboDefaults()
{
    TFieldStates s;
    for (const char* c : {"cboCycle", "cboPocType", "cboLasPocType"})
        s.Numbers.emplace_back(c, 0);
    // Replaces the combo's items and then selects the given index among them.
    const auto fill = [&s](const char* Combo, std::initializer_list<const char*> Keys, int32_t Index) {
        std::vector<std::string> items;
        for (const char* k : Keys)
            items.push_back(GetLangToolWin(k));
        s.Items.emplace_back(Combo, std::move(items));
        s.Numbers.emplace_back(Combo, Index);
    };
    fill("cboMethod", {"cboMethod0", "cboMethod1", "cboMethod2"}, 0);
    fill("cboLasCutMethod", {"cboMethod0", "cboMethod1", "cboMethod2"}, 0);
    fill("cboDepthCutOrder", {"cboDepthCutOrder0", "cboDepthCutOrder1"}, 1);
    fill("cboCutRules", {"cboCutRules0"}, 0);
    fill("cboLasCutRules", {"cboCutRules0"}, 0);
    return s;
}

TFieldStates TOperationEditor::FirstChoices()
{
    TFieldStates s;
    s.Numbers.emplace_back("cboCCDir", 0);
    s.Texts.emplace_back("cboPocketEntry", "None");
    return s;
}

// ---- a field the user changed

TFieldStates TOperationEditor::Compensation(int32_t Side, int32_t RoughCuts, int32_t FinishCuts)
{
    TFieldStates s;
    // A side below 1 turns compensation off and forces one rough cut and no finish cuts. These
    // counts are written to the spin boxes and passed on. Otherwise the caller's counts decide:
    // side 2, three rough cuts and no finish cuts leave the rough size enabled, disable the finish
    // size and set it to "0.0".
    const bool on = Side >= 1;
    if (!on) {
        RoughCuts = 1;
        FinishCuts = 0;
        s.Numbers.emplace_back("speConNRoughCuts", RoughCuts);
        s.Numbers.emplace_back("speConNFinishCuts", FinishCuts);
    }
    SetAll(s.Enabled,
           {"chkG41G42", "sbtConEntExi", "speConNRoughCuts", "lblConNRough", "speConNFinishCuts",
            "lblConNFinish"},
           on);
    return s.Then(TOperationEditor::RoughCuts(RoughCuts)).Then(TOperationEditor::FinishCuts(FinishCuts));
}

TFieldStates TOperationEditor::RoughCuts(int32_t Count)
{
    TFieldStates s;
    // A rough size means something only with more than one rough cut. One or fewer disables it and
    // sets it to "0.0".
    const bool on = Count > 1;
    SetAll(s.Enabled, {"txtConRoughSize", "lblConRoughSize"}, on);
    if (!on)
        s.Texts.emplace_back("txtConRoughSize", "0.0");
    return s;
}

TFieldStates TOperationEditor::FinishCuts(int32_t Count)
{
    TFieldStates s;
    // Any count other than zero, negatives included, enables the finish size.
    const bool on = Count != 0;
    SetAll(s.Enabled, {"txtConFinishSize", "lblConFinishSize"}, on);
    if (!on)
        s.Texts.emplace_back("txtConFinishSize", "0.0");
    return s;
}

TFieldStates TOperationEditor::ContourMethod(int32_t Method, int32_t DepthOrder)
{
    TFieldStates s;
    SetAll(s.Enabled, {"cboDepthCutOrder", "lblDepthCutOrder", "sbtConEntExi", "chkMakeTab"}, Method != 1);
    s.Items.emplace_back("cboCutRules", CutRules(Method));
    // Method 1 records the current depth order and shows 0; any other method shows the recorded
    // one again. Order 1, then method 1, then method 0 selects 0 and then 1.
    if (Method == 1) {
        s.Checked.emplace_back("chkMakeTab", false);
        RecordDepthOrder(DepthOrder);
        s.Numbers.emplace_back("cboDepthCutOrder", 0);
    } else {
        s.Numbers.emplace_back("cboDepthCutOrder", SavedDepthOrder);
    }
    // The rule list was just replaced, so its first entry is selected.
    s.Numbers.emplace_back("cboCutRules", 0);
    return s;
}

TFieldStates TOperationEditor::LaserCutMethod(int32_t Method)
{
    TFieldStates s;
    s.Enabled.emplace_back("chkLasMakeTab", Method != 1);
    s.Items.emplace_back("cboLasCutRules", CutRules(Method));
    // Method 1 disables the tabs and clears their check, as in `ContourMethod`.
    if (Method == 1)
        s.Checked.emplace_back("chkLasMakeTab", false);
    s.Numbers.emplace_back("cboLasCutRules", 0);
    return s;
}

TFieldStates TOperationEditor::PocketType(bool Laser, int32_t Type, int32_t FinishCuts)
{
    TFieldStates s;
    // Type 0 shows the zigzag angle and hides the spiral option. A zigzag with no finish cuts is
    // set to one.
    const bool zigzag = Type == 0;
    s.Shown.emplace_back(Laser ? "lblLasAngZigZag" : "lblAngZigZag", zigzag);
    s.Shown.emplace_back(Laser ? "txtLasAngZigZag" : "txtAngZigZag", zigzag);
    s.Shown.emplace_back(Laser ? "chkLasPocSpiralInOut" : "chkPocSpiralInOut", !zigzag);
    if (zigzag && FinishCuts == 0)
        s.Numbers.emplace_back(Laser ? "speLasPocNFinishCuts" : "spePocNFinishCuts", 1);
    return s;
}

TFieldStates TOperationEditor::DrillCycle(int32_t Cycle)
{
    TFieldStates s;
    // Cycle 1 shows the Z increment and cycle 2 shows the step, each with its own label text.
    // Other cycles hide all three and leave the label's text.
    s.Shown.emplace_back("txtDriIncPassZ", Cycle == 1);
    s.Shown.emplace_back("dri_txtPasso", Cycle == 2);
    s.Shown.emplace_back("lblCycleInc", Cycle == 1 || Cycle == 2);
    if (Cycle == 1 || Cycle == 2)
        s.Texts.emplace_back("lblCycleInc", GetLangString(Cycle == 1 ? 715 : 716));
    return s;
}

TFieldStates TOperationEditor::MillToolFields(int32_t ToolType)
{
    TFieldStates s;
    // A type outside 0 to `mtPunta` gives an empty list, so nothing changes.
    if (ToolType < 0 || ToolType > mtPunta)
        return s;
    // The corner radius is shown for `mtToro` and `mtSferico` but can be edited only for `mtToro`.
    const bool radius = ToolType == mtToro || ToolType == mtSferico;
    const bool cone = ToolType == mtConico;
    SetAll(s.Shown, {"txtC_Raggio", "lblC_Radius"}, radius);
    SetAll(s.Shown, {"txtAngolo", "lblAngle", "txtDiamFlat", "lblFlatDiam"}, cone);
    s.Enabled.emplace_back("txtC_Raggio", ToolType == mtToro);
    return s;
}

TFieldStates TOperationEditor::MillToolType(int32_t ToolType, std::optional<double> Diameter)
{
    TFieldStates s = MillToolFields(ToolType);
    // A ball's radius is half its diameter: 6 gives 3. Without a diameter the radius text is left
    // as it is.
    if (ToolType == mtSferico && Diameter)
        s.Texts.emplace_back("txtC_Raggio", FormatCoordSp(*Diameter * 0.5));
    return s;
}

TFieldStates TOperationEditor::MillDiameter(double Diameter, int32_t ToolType)
{
    TFieldStates s;
    // The compensation offset always gets half the diameter; the radius gets it only for
    // `mtSferico`.
    const std::string half = FormatCoord(Diameter * 0.5);
    if (ToolType == mtSferico)
        s.Texts.emplace_back("txtC_Raggio", half);
    s.Texts.emplace_back("txtCCOffset", half);
    return s;
}

TFieldStates TOperationEditor::LaserDiameter(double Diameter)
{
    TFieldStates s;
    s.Texts.emplace_back("txtCCOffset", FormatCoord(Diameter * 0.5));
    return s;
}

const std::vector<std::pair<std::string, std::vector<std::string>>>& TOperationEditor::Switches()
{
    // Each check box enables or disables the fields listed after it.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> switches = {
        {"chkConRetr", {"txtConZRetr", "lblContourAA"}},
        {"chkPocRetr", {"txtPocZRetr", "lblPocketAA"}},
        {"chkDriRetr", {"txtDriZRetr", "lblDrillAA"}},
        {"chkMakeTab", {"sbtCncTab"}},
        {"chkLasMakeTab", {"sbtLasCncTab"}},
        {"chkParRough", {"txtParRoughInc", "lblParRoughInc"}},
        {"chkLatFinHP", {"sbtLatFinHP"}},
        {"chkLatRouHP", {"sbtLatRouHP"}},
        {"chkLatFinEntry", {"sbtLatFinEntry"}},
        {"chkLatRouEntry", {"sbtLatRouEntry"}},
        {"chkLatFinExit", {"sbtLatFinExit"}},
        {"chkLatRouExit", {"sbtLatRouExit"}},
    };
    return switches;
}

const std::vector<const char*>& TOperationEditor::ValueSwitches()
{
    // Each of these is also a check box listed in `Switches`.
    static const std::vector<const char*> switches = {"chkMakeTab", "chkLasMakeTab", "chkConRetr",
                                                      "chkPocRetr", "chkDriRetr",    "chkParRough"};
    return switches;
}

TFieldStates TOperationEditor::Switch(std::string_view Check, bool On)
{
    TFieldStates s;
    // A check box not in `Switches` gives an empty list.
    for (const auto& [check, fields] : Switches())
        if (check == Check)
            for (const std::string& f : fields)
                s.Enabled.emplace_back(f, On);
    return s;
}

TFieldStates TOperationEditor::EngravingMethod(bool Raster)
{
    TFieldStates s;
    s.Shown.emplace_back("grpLasRasMet", Raster);
    s.Shown.emplace_back("grpLasVecMet", !Raster);
    return s;
}

TFieldStates TOperationEditor::LaserGas(bool On)
{
    TFieldStates s;
    SetAll(s.Enabled, {"lblLaser9", "lblLaser10", "txtLasGasValue", "txtLasGasDelay"}, On);
    return s;
}

TFieldStates TOperationEditor::DrillSort(int32_t Corner, bool Down, bool HasPoints)
{
    TFieldStates s;
    // Corners 0 to 3 map to buttons "sbtDrilSort1" to "sbtDrilSort4".
    const auto button = [](int32_t K) { return "sbtDrilSort" + std::to_string(K + 1); };
    // Without points, only the corner's button changes, and it is checked when Down is false:
    // corner 2 checks "sbtDrilSort3". With points, the other three buttons are cleared and the
    // corner's own is left.
    if (!HasPoints) {
        s.Checked.emplace_back(button(Corner), !Down);
        return s;
    }
    for (int32_t k = 0; k < 4; ++k)
        if (k != Corner)
            s.Checked.emplace_back(button(k), false);
    return s;
}

TFieldStates TOperationEditor::TabKind(bool Full)
{
    TFieldStates s;
    // Full tabs have no thickness to enter.
    SetAll(s.Enabled, {"lblTabThick", "txtTabThick"}, !Full);
    return s;
}

TFieldStates TOperationEditor::TabPlacing(bool Manual)
{
    TFieldStates s;
    // Manual placing uses the position button; automatic placing uses a tab count instead.
    s.Enabled.emplace_back("sbtTabPos", Manual);
    SetAll(s.Enabled, {"lblTabNum", "txtTabNum"}, !Manual);
    return s;
}

// ---- the depth check

std::optional<TDepthFields> TOperationEditor::DepthFieldsOf(uint8_t OpType, std::string_view Field)
{
    // The 3D pages share no summary: only contours and pockets count passes.
    if (OpType != otContour && OpType != otPocket)
        return std::nullopt;
    // The field's prefix must match the type's page: a contour with "txtPocZRapid" gives nothing.
    const bool pocket = Field.substr(0, 6) == "txtPoc";
    if (pocket != (OpType == otPocket))
        return std::nullopt;
    const std::string p = pocket ? "txtPoc" : "txtCon";
    return TDepthFields{p + "ZRapid",
                        p + "TopStock",
                        p + "ZDepthTot",
                        p + "IncPassZ",
                        p + "ZRetr",
                        pocket ? "lblPocNumDCuts" : "lblConNumDCuts",
                        pocket ? "lblPocNumFCuts" : "lblConNumFCuts"};
}

std::vector<std::string> TOperationEditor::DepthCheckedFields()
{
    std::vector<std::string> fields;
    // Each prefix matches its own type, so the dereference always has a value. This gives ten
    // names, five for each page.
    for (const auto& [type, page] : {std::pair{otContour, "txtCon"}, std::pair{otPocket, "txtPoc"}}) {
        const TDepthFields f = *DepthFieldsOf(type, page);
        for (const std::string* name : {&f.Rapid, &f.Top, &f.Depth, &f.Inc, &f.Retract})
            fields.push_back(*name);
    }
    return fields;
}

TDepthReport TOperationEditor::CheckDepths(TOpManagerField& Op, std::string_view Field,
                                           const TDepthTexts& Texts)
{
    TDepthReport report;
    const std::optional<TDepthFields> names = DepthFieldsOf(Op.OpType, Field);
    if (!names)
        return report;
    const std::optional<double> rapid = ParseUserNumber(Texts.Rapid), top = ParseUserNumber(Texts.Top),
                                depth = ParseUserNumber(Texts.Depth),
                                retract = ParseUserNumber(Texts.Retract);
    // The summary is computed only when the four fields hold numbers; partial input waits.
    const auto recompute = [&] {
        // The increment is checked with `NumeroValido` rather than parsed like the other three.
        if (rapid && top && depth && NumeroValido(Texts.Inc))
            Op.DepthPasses(Texts.Rapid, Texts.Top, Texts.Depth, Texts.Inc);
    };
    // A refusal empties the first pass text, puts the message of the key in the second and returns
    // the key.
    const auto refuse = [&](int32_t Key) {
        Op.PassText1.clear();
        Op.PassText2 = GetLangString(Key);
        report.RefusedKey = Key;
    };
    // Changing the increment only recomputes. Changing the depth shows the result when the depth
    // is a number, recomputes, and then refuses with 703 when the top is below the depth.
    if (Field == names->Inc) {
        recompute();
    } else if (Field == names->Depth) {
        report.Show = depth.has_value();
        if (report.Show) {
            recompute();
            if (top && *top < *depth)
                refuse(703);
        }
    } else if (Field == names->Top || Field == names->Rapid || Field == names->Retract) {
        // The top of the stock against the retract plane when that changed, else the rapid plane.
        const std::optional<double>& against = Field == names->Retract ? retract : rapid;
        // The changed field must itself be a number: a new top is compared with the rapid plane
        // and a new retract with itself.
        const std::optional<double>& changed = Field == names->Retract ? retract
                                               : Field == names->Top   ? top
                                                                       : rapid;
        // Top 0 against 5 recomputes; top 5 against 5 is refused with 702. Nothing happens while
        // any of the three is not a number.
        if (changed && top && against) {
            if (*top < *against)
                recompute();
            else
                refuse(702);
        }
    }
    return report;
}

void TOperationEditor::RecordDepthOrder(int32_t DepthOrder)
{
    // A negative order is recorded as 0.
    SavedDepthOrder = std::max(0, DepthOrder);
}

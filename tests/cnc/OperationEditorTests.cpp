// The operation editor's rules without a widget: what a changed field turns on, shows and sets,
// which operations may take each other's chains, what a type sets up, and the depth check of
// contours and pockets.
#include "EnglishTexts.h"
#include "OperationEditor.h"
#include "QVFormat.h"
#include "QVLanguage.h"
#include "UnitOpManager.h"
#include "UnitParametri.h"
#include "UnitUtensili.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The last value a rule gives the field; none when it leaves the field alone.
template <class V>
std::optional<V> Of(const std::vector<std::pair<std::string, V>>& States, const std::string& Field)
{
    // Of scans every pair and keeps the last match, so when a rule sets one field twice the later
    // value wins. With no match it returns an empty optional, and the checks below compare that
    // with std::nullopt to mean "the rule leaves this field alone".
    std::optional<V> found;
    for (const auto& [field, value] : States)
        if (field == Field)
            found = value;
    return found;
}

// Each test gets its own TEnglishTexts for its whole run; the expected labels below are fetched
// with GetLangString while it exists.
struct OperationEditor : ::testing::Test {
    TEnglishTexts Texts;
};

TEST_F(OperationEditor, CompensationSideSetsThePassesOfAContour)
{
    // Side 0 or -1 turns the pass fields off and forces the counts: with rough 3 and finish 2 it
    // gives rough 1 and finish 0, so both size fields go off. With a side chosen the counts are
    // left as typed. In the cases shown, the rough size is on for rough 3 and off for rough 1, and
    // the finish size is on for finish 2 and off for finish 0.
    struct TCase {
        const char* Name;
        int32_t Side, Rough, Finish;
        bool On; // the passes' fields on
        std::optional<int32_t> NewRough, NewFinish;
        bool RoughSizeOn, FinishSizeOn; // their sizes on; off, they read "0.0"
    };
    const std::vector<TCase> cases = {
        {"no side: one roughing pass, no finishing", 0, 3, 2, false, 1, 0, false, false},
        {"no side chosen at all", -1, 1, 1, false, 1, 0, false, false},
        {"left with passes of both kinds", 1, 3, 2, true, std::nullopt, std::nullopt, true, true},
        {"right, one roughing pass and no finishing", 2, 1, 0, true, std::nullopt, std::nullopt, false,
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Compensation is static, so each case depends only on its three arguments.
        const TFieldStates s = TOperationEditor::Compensation(c.Side, c.Rough, c.Finish);
        // The compensation check, the entry/exit button and both pass counters share one enabled
        // flag, which follows whether a side is chosen.
        for (const char* f : {"chkG41G42", "sbtConEntExi", "speConNRoughCuts", "speConNFinishCuts"})
            EXPECT_EQ(Of(s.Enabled, f), c.On) << f;
        EXPECT_EQ(Of(s.Numbers, "speConNRoughCuts"), c.NewRough);
        EXPECT_EQ(Of(s.Numbers, "speConNFinishCuts"), c.NewFinish);
        EXPECT_EQ(Of(s.Enabled, "txtConRoughSize"), c.RoughSizeOn);
        EXPECT_EQ(Of(s.Enabled, "txtConFinishSize"), c.FinishSizeOn);
        // A size field that goes off is also rewritten to "0.0". One that stays on keeps whatever
        // text the user typed, which Of reports as nullopt.
        EXPECT_EQ(Of(s.Texts, "txtConRoughSize"),
                  c.RoughSizeOn ? std::nullopt : std::optional<std::string>("0.0"));
        EXPECT_EQ(Of(s.Texts, "txtConFinishSize"),
                  c.FinishSizeOn ? std::nullopt : std::optional<std::string>("0.0"));
    }
}

TEST_F(OperationEditor, ContourMethodOneForcesItsDepthOrderAndGivesTheOtherBack)
{
    // ContourMethod is a member call, unlike the static rules, because the editor keeps
    // SavedDepthOrder between calls; the same editor must be used throughout for the restore step
    // to be seen.
    TOperationEditor editor;
    // The user had the second depth order; method 1 takes the first and no tabs.
    TFieldStates s = editor.ContourMethod(1, 1);
    EXPECT_EQ(Of(s.Numbers, "cboDepthCutOrder"), 0);
    EXPECT_EQ(Of(s.Checked, "chkMakeTab"), false);
    for (const char* f : {"cboDepthCutOrder", "lblDepthCutOrder", "sbtConEntExi", "chkMakeTab"})
        EXPECT_EQ(Of(s.Enabled, f), false) << f;
    ASSERT_TRUE(Of(s.Items, "cboCutRules"));
    EXPECT_EQ(Of(s.Items, "cboCutRules")->size(), 3u);
    EXPECT_EQ(Of(s.Numbers, "cboCutRules"), 0);
    // Another method: the order the user had comes back, with one cutting rule.
    s = editor.ContourMethod(2, 0);
    EXPECT_EQ(Of(s.Numbers, "cboDepthCutOrder"), 1);
    EXPECT_EQ(Of(s.Checked, "chkMakeTab"), std::nullopt) << "the tabs stay as the user leaves them";
    EXPECT_EQ(Of(s.Enabled, "chkMakeTab"), true);
    EXPECT_EQ(Of(s.Items, "cboCutRules")->size(), 1u);
    // No order chosen counts as the first.
    editor.ContourMethod(1, -1);
    EXPECT_EQ(editor.SavedDepthOrder, 0);

    // The laser cutting page follows the same rule for method 1 with its own fields: tabs
    // unchecked and three cutting rules.
    const TFieldStates laser = TOperationEditor::LaserCutMethod(1);
    EXPECT_EQ(Of(laser.Checked, "chkLasMakeTab"), false);
    EXPECT_EQ(Of(laser.Items, "cboLasCutRules")->size(), 3u);
}

TEST_F(OperationEditor, PocketTypeShowsItsFieldsAndAZigZagGetsAFinishingPass)
{
    // Type 0 is the zig-zag case: it shows the angle field and hides the spiral check. Type 1 does
    // the opposite. A zig-zag with finish 0 is given one finishing pass, while finish 2 is kept.
    struct TCase {
        bool Laser;
        int32_t Type, Finish;
        bool ZigZag;
        std::optional<int32_t> NewFinish;
    };
    const std::vector<TCase> cases = {
        {false, 0, 0, true, 1}, {false, 0, 2, true, std::nullopt}, {false, 1, 0, false, std::nullopt},
        {true, 0, 0, true, 1},  {true, 1, 0, false, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Laser) + " " + std::to_string(c.Type) + " " + std::to_string(c.Finish));
        const TFieldStates s = TOperationEditor::PocketType(c.Laser, c.Type, c.Finish);
        // The laser page names its fields with different prefixes per field: "txtLas" for the
        // angle, "chkLasPoc" against "chkPoc" for the spiral, and "speLasPoc" against "spePoc" for
        // the finishing count.
        const std::string p = c.Laser ? "Las" : "";
        EXPECT_EQ(Of(s.Shown, "txt" + p + "AngZigZag"), c.ZigZag);
        EXPECT_EQ(Of(s.Shown, "chk" + std::string(c.Laser ? "LasPoc" : "Poc") + "SpiralInOut"), !c.ZigZag);
        EXPECT_EQ(Of(s.Numbers, c.Laser ? "speLasPocNFinishCuts" : "spePocNFinishCuts"), c.NewFinish);
    }
}

TEST_F(OperationEditor, DrillCycleShowsItsStepOrPitch)
{
    struct TCase {
        int32_t Cycle;
        bool Step, Pitch;
        std::optional<std::string> Label;
    };
    // Cycle 1 shows the Z step and cycle 2 the pitch, each with its own label text. Cycles 0 and 3
    // show neither, hide the shared label and leave its text alone.
    const std::vector<TCase> cases = {
        {0, false, false, std::nullopt},
        {1, true, false, GetLangString(715)},
        {2, false, true, GetLangString(716)},
        {3, false, false, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Cycle);
        const TFieldStates s = TOperationEditor::DrillCycle(c.Cycle);
        EXPECT_EQ(Of(s.Shown, "txtDriIncPassZ"), c.Step);
        EXPECT_EQ(Of(s.Shown, "dri_txtPasso"), c.Pitch);
        EXPECT_EQ(Of(s.Shown, "lblCycleInc"), c.Step || c.Pitch);
        EXPECT_EQ(Of(s.Texts, "lblCycleInc"), c.Label);
    }
}

TEST_F(OperationEditor, MillToolTypeShowsTheFieldsOfItsGeometry)
{
    struct TCase {
        int32_t Type;
        std::optional<bool> Radius, RadiusTyped, Cone; // none: the fields stay as they are
        std::optional<std::string> BallRadius;         // from a diameter of 6
    };
    // For diameter 6 the ball's radius is half, 3, formatted with FormatCoordSp. MillDiameter
    // below is checked against FormatCoord instead, so the two rules format through different
    // helpers.
    const std::string half = FormatCoordSp(3);
    // Toroidal shows the radius and lets it be typed. Ball shows it read-only and fills it from
    // the diameter. Conical shows the flat diameter instead. Undefined and out-of-range types
    // touch none of these fields.
    const std::vector<TCase> cases = {
        {mtFlat, false, false, false, std::nullopt},
        {mtToro, true, true, false, std::nullopt},
        {mtSferico, true, false, false, half},
        {mtConico, false, false, true, std::nullopt},
        {mtPunta, false, false, false, std::nullopt},
        {mtUndefined, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {-1, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        const TFieldStates s = TOperationEditor::MillToolType(c.Type, 6.0);
        EXPECT_EQ(Of(s.Shown, "txtC_Raggio"), c.Radius);
        EXPECT_EQ(Of(s.Enabled, "txtC_Raggio"), c.RadiusTyped);
        EXPECT_EQ(Of(s.Shown, "txtDiamFlat"), c.Cone);
        EXPECT_EQ(Of(s.Texts, "txtC_Raggio"), c.BallRadius);
    }
    // A diameter that is no number yet leaves the ball's radius alone.
    EXPECT_EQ(Of(TOperationEditor::MillToolType(mtSferico, std::nullopt).Texts, "txtC_Raggio"), std::nullopt);
    // The diameter typed: the offset is its half, and so is a ball's radius.
    const TFieldStates ball = TOperationEditor::MillDiameter(6, mtSferico);
    EXPECT_EQ(Of(ball.Texts, "txtCCOffset"), FormatCoord(3));
    EXPECT_EQ(Of(ball.Texts, "txtC_Raggio"), FormatCoord(3));
    EXPECT_EQ(Of(TOperationEditor::MillDiameter(6, mtToro).Texts, "txtC_Raggio"), std::nullopt);
    EXPECT_EQ(Of(TOperationEditor::LaserDiameter(0.2).Texts, "txtCCOffset"), FormatCoord(0.1));
}

TEST_F(OperationEditor, OnlyOperationsOfOneFamilyTakeEachOthersChains)
{
    struct TCase {
        uint8_t Type, From;
        bool May;
    };
    // Contour and pocket share chains both ways, lathe finish takes lathe rough, and laser cut
    // takes only laser cut. Laser pocket does not take from a milling pocket. Drill and parallel
    // cannot take chains even from their own type.
    const std::vector<TCase> cases = {
        {otContour, otPocket, true},         {otPocket, otContour, true},
        {otLatheFinish, otLatheRough, true}, {otLaserCut, otLaserCut, true},
        {otLaserCut, otContour, false},      {otLaserPocket, otPocket, false},
        {otDrill, otDrill, false},           {otContour, otLatheFinish, false},
        {otParallel, otParallel, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TOperationEditor::MayTakeChainsOf(c.Type, c.From), c.May)
            << int(c.Type) << " " << int(c.From);
    // Points pass only between drill operations; drill is the one type in these cases that shares
    // points but not chains.
    EXPECT_TRUE(TOperationEditor::MayTakePointsOf(otDrill, otDrill));
    EXPECT_FALSE(TOperationEditor::MayTakePointsOf(otDrill, otContour));
    EXPECT_FALSE(TOperationEditor::MayTakePointsOf(otContour, otDrill));
}

TEST_F(OperationEditor, DrillSortButtonsGiveOneOrderAtATime)
{
    // With points: the other three come up, the one pressed stays as the click left it.
    TFieldStates s = TOperationEditor::DrillSort(2, true, true);
    EXPECT_EQ(Of(s.Checked, "sbtDrilSort3"), std::nullopt);
    for (const char* other : {"sbtDrilSort1", "sbtDrilSort2", "sbtDrilSort4"})
        EXPECT_EQ(Of(s.Checked, other), false) << other;
    // Without points the click is undone, down or up.
    s = TOperationEditor::DrillSort(0, true, false);
    ASSERT_EQ(s.Checked.size(), 1u);
    EXPECT_EQ(Of(s.Checked, "sbtDrilSort1"), false);
    EXPECT_EQ(Of(TOperationEditor::DrillSort(3, false, false).Checked, "sbtDrilSort4"), true);
}

TEST_F(OperationEditor, TypeSetsUpTheCompensationSide)
{
    struct TCase {
        uint8_t Type;
        bool Lathe;
        int32_t Side;
        std::optional<bool> SideOn;
    };
    // The side box gets -1 for contour, laser cut, drill and parallel, 2 for both pockets, 1 for
    // lathe finish and 0 for lathe rough. It is enabled for contour, laser cut and lathe finish,
    // and left alone for drill and parallel.
    const std::vector<TCase> cases = {
        {otContour, false, -1, true},     {otPocket, false, 2, false},
        {otLaserPocket, false, 2, false}, {otLatheFinish, true, 1, true},
        {otLatheRough, true, 0, false},   {otDrill, false, -1, std::nullopt},
        {otLaserCut, false, -1, true},    {otParallel, false, -1, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Type));
        const TFieldStates s = TOperationEditor::TypeFields(c.Type);
        EXPECT_EQ(Of(s.Shown, "txtCCOffset"), !c.Lathe);
        EXPECT_EQ(Of(s.Enabled, "sbtChainPos"), c.Lathe);
        EXPECT_EQ(Of(s.Numbers, "cboCCDir"), c.Side);
        EXPECT_EQ(Of(s.Enabled, "cboCCDir"), c.SideOn);
        ASSERT_TRUE(Of(s.Items, "cboCCDir"));
        // Every type refills the side list, and lathe types use a different first entry from
        // milling ones.
        EXPECT_EQ(Of(s.Items, "cboCCDir")->front(), GetLangString(c.Lathe ? 2810 : 2800));
        // Only drill gets a chain-point info text.
        EXPECT_EQ(Of(s.Texts, "lblChainPtInfo").has_value(), c.Type == otDrill);
    }
    // TypeDefaults chooses method 1 for a pocket and sets no numbers at all for a contour.
    EXPECT_EQ(Of(TOperationEditor::TypeDefaults(otPocket).Numbers, "cboMethod"), 1);
    EXPECT_TRUE(TOperationEditor::TypeDefaults(otContour).Numbers.empty());
}

TEST_F(OperationEditor, LatheButtonsFollowTheirSwitches)
{
    TOpManagerField op(otLatheRough);
    op.Params->LatheHome = true;
    op.Params->LatheEntryOn = false;
    op.Params->LatheExitOn = true;
    // LatheSwitches reads the three switches from the parameters. For a rough operation it enables
    // only the rough page's buttons, leaving the finish page's untouched. A non-lathe type yields
    // no states.
    const TFieldStates s = TOperationEditor::LatheSwitches(otLatheRough, *op.Params);
    EXPECT_EQ(Of(s.Enabled, "sbtLatRouHP"), true);
    EXPECT_EQ(Of(s.Enabled, "sbtLatRouEntry"), false);
    EXPECT_EQ(Of(s.Enabled, "sbtLatRouExit"), true);
    EXPECT_EQ(Of(s.Enabled, "sbtLatFinHP"), std::nullopt);
    EXPECT_TRUE(TOperationEditor::LatheSwitches(otContour, *op.Params).Enabled.empty());

    // Switch maps a check box to the field it governs. An unknown check name yields nothing, so a
    // caller must not expect a state for every check.
    EXPECT_EQ(Of(TOperationEditor::Switch("chkConRetr", false).Enabled, "txtConZRetr"), false);
    EXPECT_EQ(Of(TOperationEditor::Switch("chkMakeTab", true).Enabled, "sbtCncTab"), true);
    EXPECT_TRUE(TOperationEditor::Switch("chkNoSuchSwitch", true).Enabled.empty());
    // Every name ValueSwitches lists must be known to Switch, keeping the two tables in step.
    for (const char* check : TOperationEditor::ValueSwitches())
        EXPECT_FALSE(TOperationEditor::Switch(check, true).Enabled.empty()) << check;
}

TEST_F(OperationEditor, TwoWaySwitchesShowOneGroupOrTheOther)
{
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        const TFieldStates engraving = TOperationEditor::EngravingMethod(on);
        // Engraving on shows the raster group and hides the vector one. A tab kind that is on
        // disables the thickness. Tab placing on enables the position button and disables the tab
        // count.
        EXPECT_EQ(Of(engraving.Shown, "grpLasRasMet"), on);
        EXPECT_EQ(Of(engraving.Shown, "grpLasVecMet"), !on);
        EXPECT_EQ(Of(TOperationEditor::TabKind(on).Enabled, "txtTabThick"), !on);
        const TFieldStates placing = TOperationEditor::TabPlacing(on);
        EXPECT_EQ(Of(placing.Enabled, "sbtTabPos"), on);
        EXPECT_EQ(Of(placing.Enabled, "txtTabNum"), !on);
    }
}

TEST_F(OperationEditor, DepthCheckComputesOrRefusesThePasses)
{
    struct TCase {
        const char* Name;
        uint8_t Type;
        const char* Field; // without its page's prefix
        // The five texts are in the order rapid, top, depth, step, retract.
        TDepthTexts Texts; // rapid, top, depth, step, retract
        bool Show;
        int32_t Refused;
        int32_t Passes; // the passes computed, 0: none
    };
    // The numbers are traced through the cases. Rapid 0 on top 0 is refused with 702, and so is
    // retract 0 on top 0. A pocket depth of 1 above top 0 is refused with 703. Rapid 5, top 0,
    // depth -2 and step 1 give (0 - (-2)) / 1 = 2 passes. A step of "." waits without refusing,
    // and a depth of "-" hides the report.
    const std::vector<TCase> cases = {
        {"the rapid plane on the stock's top", otContour, "ZRapid", {"0", "0", "-1", "1", "5"}, true, 702, 0},
        {"the top below the rapid plane", otContour, "TopStock", {"2", "0", "-1", "1", "5"}, true, 0, 1},
        {"a pocket deeper than its top", otPocket, "ZDepthTot", {"2", "0", "1", "1", "5"}, true, 703, 0},
        {"a pocket's top above the rapid plane",
         otPocket,
         "TopStock",
         {"2", "3", "-1", "1", "5"},
         true,
         702,
         0},
        {"the retract plane on the top", otContour, "ZRetr", {"5", "0", "-1", "1", "0"}, true, 702, 0},
        {"the step typed: two passes", otContour, "IncPassZ", {"5", "0", "-2", "1", "5"}, true, 0, 2},
        {"a step that is no number yet waits", otContour, "IncPassZ", {"5", "0", "-2", ".", "5"}, true, 0, 0},
        {"a depth that is no number shows nothing",
         otPocket,
         "ZDepthTot",
         {"2", "0", "-", "1", "5"},
         false,
         0,
         0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpManagerField op(c.Type);
        // Zeroing NumPasses first lets a 0 afterwards prove that CheckDepths wrote no passes.
        op.Params->NumPasses = 0;
        const std::string field = std::string(c.Type == otPocket ? "txtPoc" : "txtCon") + c.Field;
        const TDepthReport report = TOperationEditor::CheckDepths(op, field, c.Texts);
        EXPECT_EQ(report.Show, c.Show);
        EXPECT_EQ(report.RefusedKey, c.Refused);
        // A refusal clears the first pass line and puts the refusal's text in the second.
        if (c.Refused) {
            EXPECT_EQ(op.PassText1, "");
            EXPECT_EQ(op.PassText2, GetLangString(c.Refused));
        }
        if (c.Passes) {
            EXPECT_EQ(op.Params->NumPasses, c.Passes);
        } else if (!c.Refused) {
            EXPECT_EQ(op.Params->NumPasses, 0);
        }
    }
    // A field of the other page, or an operation without the check, changes nothing.
    TOpManagerField contour(otContour);
    EXPECT_FALSE(TOperationEditor::DepthFieldsOf(otContour, "txtPocZRapid"));
    EXPECT_FALSE(TOperationEditor::DepthFieldsOf(otDrill, "txtConZRapid"));
    // These texts would be refused with 702 on the contour page, yet a pocket field on a contour
    // gives 0: the field is matched to the operation before any value is checked.
    EXPECT_EQ(TOperationEditor::CheckDepths(contour, "txtPocZRapid", {"0", "0", "-1", "1", "5"}).RefusedKey,
              0);
    // DepthFieldsOf also names the label the report writes to; for a pocket's retract field that
    // label is "lblPocNumFCuts".
    EXPECT_EQ(TOperationEditor::DepthFieldsOf(otPocket, "txtPocZRetr")->Line2, "lblPocNumFCuts");
    // Each field that runs the check is one of its operation's depths.
    const std::vector<std::string> checked = TOperationEditor::DepthCheckedFields();
    // Ten fields run the check, and each maps to pocket when it starts with "txtPoc" and to
    // contour otherwise.
    EXPECT_EQ(checked.size(), 10u);
    for (const std::string& field : checked)
        EXPECT_TRUE(
            TOperationEditor::DepthFieldsOf(field.starts_with("txtPoc") ? otPocket : otContour, field))
            << field;
}

} // namespace

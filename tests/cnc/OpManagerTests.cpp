/*
 * Tests the operation manager by adding operations built with MakeOp and running output through
 * the fixture's recording writer, which logs each call so a test can compare the exact sequence.
 * Refusals are collected in TUserReports rather than shown, and each test compares their texts
 * with the language strings. The same fixture also drives the tree captions through a recording
 * tree and covers list order and deletion and the depth-pass arithmetic. CurrentOp and
 * SystemTolRef are globals, so any test that sets them restores them before it ends. Any test that
 * calls InitTree with a local tree detaches it with InitTree(nullptr) before that tree goes out of
 * scope.
 */
#include "UnitOpManager.h"

#include "CADExceptions.h"
#include "CncFakes.h"
#include "EnglishTexts.h"
#include "ExpectError.h"
#include "FakeServices.h"
#include "QVLanguage.h"
#include "QVStream.h"
#include "QVVariabili.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a straight toolpath of Vertices points along X at Z = -1; with Vertices 0 no curve is
// added, so the operation has no toolpath at all. IsNew is cleared because LastOp treats a new
// operation differently.
std::unique_ptr<TOpManagerField> MakeOp(uint8_t Type, const std::string& Name, int Vertices = 2,
                                        bool Disabled = false)
{
    auto op = std::make_unique<TOpManagerField>(Type);
    op->Description = Name;
    op->Disabled = Disabled ? 1 : 0;
    op->IsNew = 0;
    if (Vertices > 0) {
        auto curve = std::make_unique<TCurvaNci3d>();
        for (int i = 0; i < Vertices; ++i)
            curve->AddVertex(TAVertice3d::CreatePoint({double(i), 0, -1}));
        op->Curves.push_back(std::move(curve));
    }
    return op;
}

// The Installed members take the addresses of the fakes declared just above them, so the fakes are
// constructed first and destroyed last.
struct OpManagerFixture : ::testing::Test {
    TEnglishTexts Texts;
    TFakeMainWindow Window;
    TInstalledServices Installed{&Window};
    TRecordingWriter Writer;
    TInstalledWriter InstalledWriter{&Writer};
    TOpManager Manager;
    // What the outputs refused, for the command to show.
    TUserReports Reports;

    // Keeps only the text of each report, so a case can compare the whole list against a single
    // language string.
    std::vector<std::string> Boxes() const
    {
        std::vector<std::string> out;
        for (const auto& b : Reports)
            out.push_back(b.Text);
        return out;
    }
};

// ---- output rules ----

struct TOutputCase {
    const char* Name;
    std::vector<std::tuple<uint8_t, int, bool>> Ops; // type, toolpath vertices, disabled
    TPostDialect Dialect;
    std::vector<std::string> Calls; // after Clear
    // An empty key means output must succeed and leave no report.
    const char* Message;            // the key of the box shown, "" for none
};

TEST_F(OpManagerFixture, OutputFollowsTheFamilyDisabledAndDialectRules)
{
    // Reading the cases: End follows the last enabled operation, and disabled operations write
    // nothing. A disabled operation still takes part in the dialect check (engraving) but not in
    // the family check (lathe). An operation without a toolpath stops the output where it stands,
    // so nothing is saved. A disabled one is simply skipped.
    const TOutputCase cases[] = {
        {"all disabled: nothing written", {{1, 2, true}, {2, 2, true}}, pdISO, {}, "468"},
        {"a disabled last operation: the end goes with the last enabled one",
         {{1, 2, false}, {3, 2, false}, {2, 2, true}},
         pdISO,
         {"Begin op0", "Contour op0", "Drill op1", "End op1", "Save"},
         ""},
        {"a disabled engraving still needs the laser dialect",
         {{9, 2, false}, {8, 2, true}},
         pdISO,
         {"Begin op0", "LaserCut0 op0", "End op0"},
         "445-2"},
        {"the laser dialect lets the engraving through",
         {{9, 2, false}, {8, 2, false}},
         pdLASER,
         {"Begin op0", "LaserCut0 op0", "Engrave op1", "End op1", "Save"},
         ""},
        {"milling and lathe", {{1, 2, false}, {7, 2, false}}, pdISO, {}, "445-1"},
        {"milling and a disabled lathe operation",
         {{1, 2, false}, {7, 2, true}},
         pdISO,
         {"Begin op0", "Contour op0", "End op0", "Save"},
         ""},
        {"a laser pocket passes the family test beside milling",
         {{2, 2, false}, {13, 2, false}},
         pdISO,
         {"Begin op0", "Contour op0", "Contour op1", "End op1", "Save"},
         ""},
        {"lathe types go to the lathe writer",
         {{7, 2, false}, {11, 2, false}},
         pdLathe,
         {"Begin op0", "Lathe op0", "Lathe op1", "End op1", "Save"},
         ""},
        {"the first operation without toolpath", {{1, 0, false}, {2, 2, false}}, pdISO, {}, "468"},
        // A later operation without a toolpath never reaches its writer.
        {"a later operation without toolpath",
         {{1, 2, false}, {3, 0, false}},
         pdISO,
         {"Begin op0", "Contour op0"},
         "468"},
        {"a disabled operation without toolpath is skipped",
         {{4, 2, false}, {3, 0, true}},
         pdISO,
         {"Begin op0", "Rotary op0", "End op0", "Save"},
         ""},
    };
    for (const TOutputCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Manager, reports and the writer's log are all reset so that each case starts empty.
        Manager.Clear();
        Reports.clear();
        Writer.Calls.clear();
        Writer.PostDialect = c.Dialect;
        int n = 0;
        for (const auto& [type, vertices, disabled] : c.Ops)
            Manager.AddOperation(MakeOp(type, "op" + std::to_string(n++), vertices, disabled));
        const bool written = Manager.WriteAllGCode(false, Reports);
        std::vector<std::string> calls = Writer.Calls;
        // Every run begins with Clear, even one that writes nothing, so Clear is checked and
        // removed before the rest is compared.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), "Clear");
        calls.erase(calls.begin());
        EXPECT_EQ(calls, c.Calls);
        EXPECT_EQ(written, std::string(c.Message).empty());
        if (std::string(c.Message).empty())
            EXPECT_TRUE(Reports.empty());
        else
            EXPECT_EQ(Boxes(), std::vector<std::string>{GetLangString(c.Message)});
    }
}

TEST_F(OpManagerFixture, OutOfRangeFieldsStopTheOutputWithTheirName)
{
    struct TCase {
        const char* Name;
        // A captureless lambda in the table converts to this plain function pointer.
        void (*Spoil)(TParametriOperazione&);
        const char* Part;
    };
    const TCase cases[] = {
        {"CompSide 7", [](TParametriOperazione& p) { p.CompSide = 7; }, "cutter compensation side 7"},
        {"PocType -1", [](TParametriOperazione& p) { p.PocType = -1; }, "pocket type -1"},
        {"DrillCycle 99", [](TParametriOperazione& p) { p.DrillCycle = 99; }, "drilling cycle 99"},
        {"NRoughCuts 2^31-1", [](TParametriOperazione& p) { p.NRoughCuts = INT32_MAX; }, "roughing cuts"},
        {"NRoughCuts -2^31", [](TParametriOperazione& p) { p.NRoughCuts = INT32_MIN; }, "roughing cuts"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Manager.Clear();
        Reports.clear();
        Writer.Calls.clear();
        // AddOperation returns a reference to the stored operation, so spoiling its Params changes
        // what WriteAllGCode will read.
        c.Spoil(*Manager.AddOperation(MakeOp(1, "op")).Params);
        EXPECT_FALSE(Manager.WriteAllGCode(false, Reports));
        ASSERT_EQ(Reports.size(), 1u);
        EXPECT_NE(Reports[0].Text.find(c.Part), std::string::npos) << Reports[0].Text;
        // A field out of range stops output before this operation's contour is written; the report
        // names the field, and for the roughing count the test does not look for the number.
        EXPECT_EQ(std::count(Writer.Calls.begin(), Writer.Calls.end(), "Contour op"), 0);
    }
}

TEST_F(OpManagerFixture, CurrentOperationOutputIgnoresFamiliesAndDisabled)
{
    Manager.AddOperation(MakeOp(7, "lathe"));
    TOpManagerField& mill = Manager.AddOperation(MakeOp(1, "mill", 2, true));
    // With CurrentOp null the writer is not called at all, not even Clear.
    EXPECT_FALSE(Manager.WriteCurrentGCode(false, Reports)); // no current operation: nothing at all
    EXPECT_TRUE(Writer.Calls.empty());
    CurrentOp = &mill;
    std::string opened;
    Manager.OnEditNcFile = [&](const std::string& Name) { opened = Name; };
    // The lathe operation in the list and the mill's disabled flag do not block this call, because
    // only the current operation is written.
    EXPECT_TRUE(Manager.WriteCurrentGCode(true, Reports));
    EXPECT_EQ(Writer.Calls,
              (std::vector<std::string>{"Clear", "Begin mill", "Contour mill", "End mill", "Save"}));
    EXPECT_EQ(opened, "out.nc");
    // CurrentOp is global and points into this fixture's manager, so it is cleared before the
    // operation is destroyed.
    CurrentOp = nullptr;
}

// ---- the list ----

TEST_F(OpManagerFixture, DeleteGoesByIdentity)
{
    TRecordingCncTree tree;
    Manager.InitTree(&tree);
    TOpManagerField& a = Manager.AddOperation(MakeOp(1, "a"));
    TOpManagerField& b = Manager.AddOperation(MakeOp(2, "b"));
    AddOperationNode(tree, a);
    AddOperationNode(tree, b);
    CurrentOp = &b;
    TOpManagerField stranger(1);
    // Deletion matches by address: an operation of the same type that is not in the list is
    // refused and nothing is removed.
    EXPECT_FALSE(Manager.DeleteOperation(&stranger));
    EXPECT_EQ(Manager.Count(), 2);
    EXPECT_TRUE(Manager.DeleteOperation(&b));
    ASSERT_EQ(Manager.Count(), 1);
    EXPECT_EQ(Manager.Operations[0].get(), &a);
    // Deleting the current operation also clears CurrentOp and removes its tree node.
    EXPECT_EQ(CurrentOp, nullptr);
    EXPECT_EQ(tree.Children(tree.Root()).size(), 1u);
    EXPECT_EQ(Manager.Counter, 1); // never decremented
    Manager.InitTree(nullptr);
}

TEST_F(OpManagerFixture, LastOpIsTheNewOneOrTheOneBefore)
{
    EXPECT_EQ(Manager.LastOp(), nullptr);
    TOpManagerField& first = Manager.AddOperation(std::make_unique<TOpManagerField>(1));
    EXPECT_EQ(Manager.LastOp(), &first); // never opened
    first.IsNew = 0;
    // Once the only operation is no longer new, LastOp gives null; with two operations it gives
    // the one before the last, as the next check shows.
    EXPECT_EQ(Manager.LastOp(), nullptr);
    TOpManagerField& second = Manager.AddOperation(std::make_unique<TOpManagerField>(2));
    second.IsNew = 0;
    EXPECT_EQ(Manager.LastOp(), &first);
    EXPECT_EQ(Manager.NextOp(&first), &second);
    EXPECT_EQ(Manager.PrevOp(&first), nullptr);
    EXPECT_EQ(Manager.NextOp(&second), nullptr);
}

TEST_F(OpManagerFixture, NewLatheOperationsTakeTheirHomeFromThePreviousOrThePost)
{
    // A lathe operation (type 7) built without a previous one takes these defaults; the exit Y is
    // √2.
    TOpManagerField fresh(7);
    EXPECT_EQ(fresh.Params->LatheHomeX, 50);
    EXPECT_EQ(fresh.Params->LatheHomeZ, 20);
    EXPECT_EQ(fresh.Params->LatheEntry.X, -2);
    EXPECT_DOUBLE_EQ(fresh.Params->LatheExit.Y, 1.4142135623730951);
    fresh.Params->LatheHomeX = 7;
    fresh.Params->LatheEntry = {-3, 1};
    // Built after another operation, it copies that one's lathe home and entry.
    TOpManagerField next(11, &fresh);
    EXPECT_EQ(next.Params->LatheHomeX, 7);
    EXPECT_EQ(next.Params->LatheEntry.X, -3);
    EXPECT_EQ(next.Params->NumPasses, 1);
}

// ---- depth passes ----

struct TPassCase {
    const char* Top;
    const char* Depth;
    const char* Step;
    int32_t NumPasses;
    double PassDepth;
    int32_t LastPass;
    double LastPassDepth;
    std::string Text1, Text2; // "" stays ""; words are built in the test
};

TEST_F(OpManagerFixture, DepthPassesTable)
{
    // The expected pass texts are built from the language strings, so the table does not depend on
    // their wording.
    const std::string many = " " + GetLangString(704) + " ", one = " " + GetLangString(705) + " ";
    const std::string last = GetLangString(706) + " ";
    // For example, depth 1 with step 0.3 gives 3 passes of 0.3 plus a last pass of 0.1. Depth 0.9
    // divides exactly, so there is no last pass and the pass text moves to Text2. A step of 0 or
    // one larger than the depth gives a single pass of the whole depth. A negative step counts by
    // its size. For -1e300 the pass count is capped at INT32_MAX.
    const TPassCase cases[] = {
        {"0", "-1", "0.3", 3, 0.3, 1, 0.1, "3" + many + "0.3", last + "0.1"},
        {"0", "-0.9", "0.3", 3, 0.3, 0, 0, "", "3" + many + "0.3"},
        {"0", "-1", "0", 1, 1, 0, 0, "", "1" + one + "1"},                     // step 0: the whole depth
        {"0", "-1", "2", 1, 1, 0, 0, "", "1" + one + "1"},                     // larger than the depth
        {"0", "-1", "-0.3", 3, 0.3, 1, 0.1, "3" + many + "0.3", last + "0.1"}, // the step's size
        {"0", "-1", "0.00001", 1, 1, 0, 0, "", "1" + one + "1"},               // rounds to nothing
        {"5", "5", "0.5", 1, 0, 0, 0, "", "1" + one + "0"},                    // no depth
        {"5", "5", "0", 1, 0, 0, 0, "", "1" + one + "0"},
        {"0", "-1e300", "0.5", INT32_MAX, -1, -1, -1, "", ""}, // more passes than a count holds
    };
    for (const TPassCase& c : cases) {
        SCOPED_TRACE(std::string(c.Top) + " " + c.Depth + " " + c.Step);
        TOpManagerField op(1);
        op.DepthPasses("10", c.Top, c.Depth, c.Step);
        EXPECT_EQ(op.Params->NumPasses, c.NumPasses);
        // In the capped case only the pass count is checked.
        if (c.LastPass < 0)
            continue;
        EXPECT_NEAR(op.Params->PassDepth, c.PassDepth, 1e-9);
        EXPECT_EQ(op.Params->LastPass, c.LastPass);
        EXPECT_NEAR(op.Params->LastPassDepth, c.LastPassDepth, 1e-9);
        EXPECT_EQ(op.PassText1, c.Text1);
        EXPECT_EQ(op.PassText2, c.Text2);
    }
}

// With the inch tolerance a step can differ from 0 and still round to nothing at four decimals.
TEST_F(OpManagerFixture, DepthPassesOfATinyInchStepAreOnePass)
{
    // With this tolerance the step 0.00004 is not treated as zero, yet it rounds to 0.0000 at four
    // decimals, so the depth of 0.5 is cut in one pass. The global is restored right after the
    // call.
    double inchTolerance = 0.000005;
    double* kept = SystemTolRef;
    SystemTolRef = &inchTolerance;
    TOpManagerField op(1);
    op.DepthPasses("1", "0", "-0.5", "0.00004");
    SystemTolRef = kept;
    EXPECT_EQ(op.Params->NumPasses, 1);
    EXPECT_DOUBLE_EQ(op.Params->PassDepth, 0.5);
    EXPECT_EQ(op.Params->LastPass, 0);
}

TEST_F(OpManagerFixture, DepthPassesLeaveEmptyStepsAloneAndRefuseNonNumbers)
{
    // An empty step or a lone "." leaves the earlier pass count and texts unchanged.
    for (const char* step : {"", "."}) {
        TOpManagerField op(1);
        op.Params->NumPasses = 9;
        op.PassText2 = "kept";
        op.DepthPasses("10", "0", "-1", step);
        EXPECT_EQ(op.Params->NumPasses, 9);
        EXPECT_EQ(op.PassText2, "kept");
    }
    // Text that is not a number throws ECADCoreException quoting the text, whether it is given as
    // the step or as the top.
    for (const char* bad : {"-.", "abc", "1.2.3"}) {
        TOpManagerField op(1);
        ExpectError<ECADCoreException>([&] { op.DepthPasses("10", "0", "-1", bad); },
                                       "'" + std::string(bad) + "' is not a valid floating point value");
        ExpectError<ECADCoreException>([&] { op.DepthPasses("10", bad, "-1", "0.5"); },
                                       "'" + std::string(bad) + "' is not a valid floating point value");
    }
}

TEST_F(OpManagerFixture, DepthPassesWithAPostWithoutZAreOnePass)
{
    // When the writer omits Z, the step is ignored: one pass, and the text is language string 724.
    Writer.OmitZ = true;
    TOpManagerField op(1);
    op.DepthPasses("10", "0", "-7", "0.3");
    EXPECT_EQ(op.Params->NumPasses, 1);
    EXPECT_EQ(op.Params->LastPass, 0);
    EXPECT_EQ(op.PassText1, "");
    EXPECT_EQ(op.PassText2, GetLangString(724));
}

// ---- captions and tree ----

TEST_F(OpManagerFixture, TreeNodesShowCaptionsChildrenAndState)
{
    TRecordingCncTree tree;
    auto mill = MakeOp(1, "", 3);
    mill->Params->Tool->ToolNumber = 4;
    mill->Params->Tool->Diameter = 6;
    mill->Params->Tool->Name = "D6";
    AddOperationNode(tree, *mill);
    // Without a root from InitTree, AddOperationNode adds nothing.
    EXPECT_TRUE(tree.Nodes.empty()); // no root, no node

    Manager.InitTree(&tree);
    EXPECT_FALSE(tree.Enabled);
    const TTreeNodeId root = tree.Root();
    ASSERT_NE(root, 0);
    EXPECT_EQ(tree.At(root).Text.rfind(GetLangMain("twCnc01") + " ", 0), 0u);
    AddOperationNode(tree, *mill);
    auto laser = MakeOp(9, "outline", 0, true);
    laser->Params->Tool->Diameter = 0.2;
    laser->Params->Tool->Name = "CO2";
    laser->LegacyCurvesDropped = 1;
    AddOperationNode(tree, *laser);
    auto lathe = MakeOp(7, "");
    lathe->Params->Tool->Diameter = 0.4;
    lathe->Params->Tool->Name = "VNMG";
    AddOperationNode(tree, *lathe);

    const std::vector<TTreeNodeId> ops = tree.Children(root);
    ASSERT_EQ(ops.size(), 3u);
    // A mill with an empty description is captioned with its type name, tool number, diameter and
    // tool name. The laser caption has no tool number and ends with its description. The lathe
    // caption shows its Diameter field after R.
    EXPECT_EQ(tree.At(ops[0]).Text, "Contour T4 D6 (D6)");
    EXPECT_EQ(tree.At(ops[0]).Image, 1);
    EXPECT_EQ(tree.At(ops[0]).Operation, mill.get());
    EXPECT_TRUE(tree.At(ops[0]).Expanded);
    EXPECT_EQ(mill->TreeNode, ops[0]);
    EXPECT_EQ(tree.At(ops[1]).Text, "Laser cut D0.2 (CO2) outline");
    EXPECT_EQ(tree.At(ops[1]).Image, 5);
    // The laser operation was added disabled, so it starts collapsed with image 5.
    EXPECT_FALSE(tree.At(ops[1]).Expanded);
    EXPECT_EQ(tree.At(ops[2]).Text, "Lathe finishing R0.4 (VNMG)");

    const std::vector<TTreeNodeId> millChildren = tree.Children(ops[0]);
    ASSERT_EQ(millChildren.size(), 2u);
    EXPECT_EQ(tree.At(millChildren[0]).Text, "Chains");
    EXPECT_EQ(tree.At(millChildren[0]).Image, 3);
    // The toolpath child shows the toolpath's vertex count, here 3.
    EXPECT_EQ(tree.At(millChildren[1]).Text, "Toolpath (3)");
    EXPECT_EQ(tree.At(millChildren[1]).Image, 4);
    EXPECT_EQ(tree.At(tree.Children(ops[1])[0]).Image, 7); // legacy toolpath dropped

    // SetDisabled updates the existing node in place; re-enabling it gives image 2, not the 1 it
    // was added with.
    Manager.SetDisabled(*mill, true);
    EXPECT_EQ(tree.At(ops[0]).Image, 5);
    EXPECT_FALSE(tree.At(ops[0]).Expanded);
    Manager.SetDisabled(*mill, false);
    EXPECT_EQ(tree.At(ops[0]).Image, 2);
    EXPECT_TRUE(tree.At(ops[0]).Expanded);
    Manager.InitTree(nullptr);
}

} // namespace

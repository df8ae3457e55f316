// The drawing files of every version under tests/data/cnc (made by make_fixtures.py, their bytes
// named in the .txt beside each) read to the operations they hold; the current version's file is
// also what our writer makes of the same operations.
#include "UnitOpManager.h"

#include "CADExceptions.h"
#include "CncFakes.h"
#include "EnglishTexts.h"
#include "ExpectError.h"
#include "FakeServices.h"
#include "QVCmp.h"
#include "QVStream.h"
#include "UnitEtichetta.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The message each refused load in CutOrStretchedBlocksAreRefusedAndChangeNothing is expected to
// carry, whether the block is cut short or its count is overwritten.
const std::string InvalidStreamText = "A record in it is cut short or holds values that cannot be.";
// The drawing around the block: tag, layers, blocks and objects, all empty, and the byte 4.
constexpr size_t BlockStart = 21;

// Reads a fixture whole. A file that cannot be opened fails the expectation with its name and
// yields an empty vector, so the calling test goes on against an empty stream rather than
// stopping.
std::vector<uint8_t> Fixture(const std::string& Name)
{
    std::ifstream f(std::string(RASTREL_TEST_DATA) + "/cnc/" + Name, std::ios::binary);
    EXPECT_TRUE(f.good()) << Name;
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// What one operation of a fixture must read back to. Type is checked against both the operation's
// OpType and its parameters' OpType. Vertices is the toolpath vertex count, which is 0 for each
// operation whose LegacyDropped is set, as in the QV-002, QV-001 and CAD422 files.
struct TExpectedOp {
    uint8_t Type;
    const char* Description;
    int32_t Chains;
    int64_t Vertices;
    bool Disabled;
    bool LegacyDropped;
    const char* ToolName;
};

// One fixture file, the version tag the drawing must report after reading it, and its operations
// in file order.
struct TFixtureCase {
    const char* File;
    const char* Tag;
    std::vector<TExpectedOp> Ops;
};

// Newest version first. The QV-3.6 row is the set CurrentVersionIsWhatOurWriterMakes builds: the
// contour's 4 vertices are its two curves' 3 + 1 points, the lathe's 2 come from its one curve,
// and the laser's 2 chains from its two AddLineChain calls.
const TFixtureCase Fixtures[] = {
    {"ops-qv36.pnc",
     "QV-3.6",
     {{1, "outer", 1, 4, false, false, "Flat 6"},
      {7, "", 1, 2, true, false, "VNMG 0.4"},
      {9, "cut \xC3\x84", 2, 3, false, false, "CO2 cut"}}},
    {"ops-qv004.pnc", "QV-004", {{2, "pocket", 1, 3, false, false, "Pocket 4"}}},
    {"ops-qv003.pnc",
     "QV-003",
     {{3, "holes", 1, 2, false, false, "Drill 3"}, {9, "laser", 1, 3, true, false, "Laser"}}},
    {"ops-qv002.pnc", "QV-002", {{1, "old contour", 1, 0, false, true, "Flat 2"}}},
    {"ops-qv001.pnc", "QV-001", {{2, "", 1, 0, false, true, "Flat 4"}}},
    {"ops-cad422.pnc", "CAD422", {{1, "", 1, 0, false, true, "Flat 6"}}},
};

// Members are built in declaration order, so Window exists before Installed takes its address, and
// the services are in place before Manager is constructed.
struct OpsFixtures : ::testing::Test {
    TEnglishTexts Texts;
    TFakeMainWindow Window;
    TInstalledServices Installed{&Window};
    TOpManager Manager;

    // The drawing reaches Manager only through the file hooks, which is how the TQV_01Cmp2D loads
    // below change Manager.Count(). TearDown clears the global OpsStreamWriter and OpsStreamReader
    // so that no later test calls into this fixture's Manager once it is gone.
    void SetUp() override { Manager.InstallFileHooks(); }
    void TearDown() override
    {
        OpsStreamWriter = nullptr;
        OpsStreamReader = nullptr;
    }
};

TEST_F(OpsFixtures, EachVersionReadsToItsOperations)
{
    // Manager is shared by all cases, so each open (merge false) must replace the previous file's
    // operations, or the counts would add up.
    for (const TFixtureCase& c : Fixtures) {
        SCOPED_TRACE(c.File);
        const std::vector<uint8_t> bytes = Fixture(c.File);
        TQV_01Cmp2D d;
        TStreamReader r(bytes);
        d.LoadFromStream(r, false);
        // AtEnd shows the operation block used every byte of the file, so no field of that version
        // was left unread.
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(d.FileVersionTag, c.Tag);
        ASSERT_EQ(Manager.Count(), int32_t(c.Ops.size()));
        for (size_t i = 0; i < c.Ops.size(); ++i) {
            SCOPED_TRACE(i);
            const TExpectedOp& e = c.Ops[i];
            const TOpManagerField& op = *Manager.Operations[i];
            EXPECT_EQ(op.OpType, e.Type);
            EXPECT_EQ(op.Description, e.Description);
            EXPECT_EQ(op.Chains.Count(), e.Chains);
            EXPECT_EQ(op.ToolpathVertexCount(), e.Vertices);
            EXPECT_EQ(op.Disabled != 0, e.Disabled);
            EXPECT_EQ(op.LegacyCurvesDropped != 0, e.LegacyDropped);
            ASSERT_NE(op.Params->Tool, nullptr);
            EXPECT_EQ(op.Params->Tool->Name, e.ToolName);
            EXPECT_EQ(op.Params->OpType, e.Type);
        }
    }
}

TEST_F(OpsFixtures, VersionGatesGiveTheirFields)
{
    // Reads only the operation block. It seeks past the empty drawing frame and passes the file's
    // first six bytes as the version tag, such as "QV-3.6", "QV-004" or "CAD422", each six
    // characters long. Returns whether the block ended exactly at the end of the file.
    const auto load = [&](const char* File) {
        const std::vector<uint8_t> bytes = Fixture(File);
        TStreamReader r(bytes);
        r.Seek(BlockStart);
        Manager.LoadFromStream(r, std::string(reinterpret_cast<const char*>(bytes.data()), 6), false);
        return r.AtEnd();
    };
    ASSERT_TRUE(load("ops-qv36.pnc"));
    {
        const TParametriOperazione& contour = *Manager.Operations[0]->Params;
        EXPECT_TRUE(contour.RetractOn);
        EXPECT_TRUE(contour.ParRough);
        // The flag word comes back as SetFlagWord was given it in
        // CurrentVersionIsWhatOurWriterMakes; the lathe's word is read with the argument true.
        EXPECT_EQ(contour.FlagWord(false), 0x0102);
        // ZRetract 2 differs from ZRapid 5 in FixtureParams, so this shows QV-3.6 keeps a retract
        // height of its own.
        EXPECT_EQ(contour.ZRetract, 2);
        EXPECT_EQ(contour.Tabs.Count(), 1);
        EXPECT_EQ(contour.Tabs.TabThickness, 1.5);
        EXPECT_EQ(Manager.Operations[0]->Chains.Reversed, 1);
        EXPECT_EQ(Manager.Operations[0]->Curves[0]->ReversedWord, 41);
        // PassZ and GasDelay are floats holding 1.5 and 0.75, which a float stores exactly, so the
        // exact comparison holds.
        EXPECT_EQ(dynamic_cast<const TDatiUtFresa&>(*contour.Tool).PassZ, 1.5f);
        const TParametriOperazione& lathe = *Manager.Operations[1]->Params;
        EXPECT_EQ(lathe.FlagWord(true), 0x0090);
        EXPECT_EQ(lathe.LatheHomeX, 50);
        EXPECT_EQ(lathe.LatheHomeZ, 20);
        EXPECT_EQ(lathe.LatheEntry.X, -2);
        EXPECT_EQ(lathe.LatheExit.Y, 1.5);
        const auto& insert = dynamic_cast<const TDatiUtTornio&>(*lathe.Tool);
        EXPECT_EQ(insert.Flags, 2);
        EXPECT_EQ(insert.W1, 10);
        EXPECT_EQ(insert.A2, 30);
        const TParametriOperazione& laser = *Manager.Operations[2]->Params;
        EXPECT_EQ(laser.Enabled, 1);
        EXPECT_EQ(laser.CountX, 3);
        EXPECT_EQ(laser.DeltaY, 5);
        EXPECT_EQ(dynamic_cast<const TDatiLaser&>(*laser.Tool).GasDelay, 0.75f);
    }
    ASSERT_TRUE(load("ops-qv004.pnc"));
    {
        const TParametriOperazione& p = *Manager.Operations[0]->Params;
        EXPECT_FALSE(p.RetractOn); // before "QV-3.6" the retract height is the rapid height
        EXPECT_EQ(p.ZRetract, p.ZRapid);
        EXPECT_EQ(p.CountX, 2);
        EXPECT_EQ(p.DeltaX, 25);
    }
    ASSERT_TRUE(load("ops-qv003.pnc"));
    {
        // The type after the toolpath: the laser operation's record, read as a mill record, takes
        // the laser kind with the fields the kinds share, so it is written as it is read again.
        const auto* laser = dynamic_cast<const TDatiLaser*>(Manager.Operations[1]->Params->Tool.get());
        ASSERT_NE(laser, nullptr);
        EXPECT_EQ(laser->Name, "Laser");
        EXPECT_EQ(laser->Diameter, 0.2);
        EXPECT_EQ(laser->Feed, 800);
        // In QV-003 the drill operation's Enabled reads as 0, while the QV-3.6 laser reads 1.
        EXPECT_EQ(Manager.Operations[0]->Params->Enabled, 0);
        EXPECT_EQ(Manager.Operations[0]->Curves[0]->Code, 81);
        EXPECT_EQ(Manager.Operations[0]->Chains.InfoLabel, "lblChainPtInfo");
    }
    ASSERT_TRUE(load("ops-qv002.pnc"));
    {
        const TOpManagerField& op = *Manager.Operations[0];
        EXPECT_TRUE(op.Params->KeepToolDown);
        EXPECT_EQ(op.Params->Tabs.Count(), 1);
        EXPECT_EQ(op.Params->Tabs.TabThickness, 1.5);
        EXPECT_EQ(op.Chains.Reversed, 1);
        // This version's curves are dropped, matching LegacyDropped and the 0 vertices in
        // Fixtures.
        EXPECT_TRUE(op.Curves.empty());
    }
    ASSERT_TRUE(load("ops-qv001.pnc"));
    EXPECT_EQ(Manager.Operations[0]->Params->Tabs.Count(), 1);
    // QV-001 still yields one tab, but its thickness reads as 0 where QV-002 gives 1.5.
    EXPECT_EQ(Manager.Operations[0]->Params->Tabs.TabThickness, 0);
    ASSERT_TRUE(load("ops-cad422.pnc"));
    {
        const TParametriOperazione& p = *Manager.Operations[0]->Params;
        // The oldest version sets none of these: each reads as 0 and no tab is made.
        EXPECT_EQ(p.CutRules, 0);
        EXPECT_EQ(p.PocketEntry, 0);
        EXPECT_EQ(p.EntryKind, 0);
        EXPECT_EQ(p.Tabs.Count(), 0);
    }
}

// The current version is our writer's own format: a file read and written again is the same file.
TEST_F(OpsFixtures, CurrentVersionRoundTripsByteForByte)
{
    const std::vector<uint8_t> bytes = Fixture("ops-qv36.pnc");
    TQV_01Cmp2D d;
    TStreamReader r(bytes);
    d.LoadFromStream(r, false);
    TStreamWriter w;
    d.SaveToStream(w);
    EXPECT_EQ(w.Bytes(), bytes);
}

// The parameters every operation of the QV-3.6 fixture shares, as make_fixtures.py gives them.
void FixtureParams(TParametriOperazione& P)
{
    P.CompSide = -1;
    P.CompOffset = 0.1;
    P.EntryKind = 1;
    P.EntryValue = 2;
    P.ZRapid = 5;
    P.ZDepthTot = -3;
    P.IncPassZ = 1;
    P.StockXY = 0.2;
    P.NRoughCuts = 1;
    P.RoughSize = 0.5;
    P.NFinishCuts = 1;
    P.FinishSize = 0.1;
    P.NumPasses = 3;
    P.PassDepth = 1;
    P.StepOver = 40;
    P.ZigZagAngle = 45;
    P.PocType = 1;
    // Kept different from ZRapid so VersionGatesGiveTheirFields can tell a kept retract height
    // from one taken from the rapid height.
    P.ZRetract = 2;
}

void FixtureMillTool(TParametriOperazione& P, int32_t Number, const char* Name, double Diameter)
{
    // A dynamic_cast on a reference throws std::bad_cast unless the operation's tool is a mill
    // tool, as the contour type's is.
    auto& t = dynamic_cast<TDatiUtFresa&>(*P.Tool);
    t.ToolNumber = Number;
    t.Speed = 12000;
    t.Spindle = 1;
    t.Feed = 800;
    t.Feed2 = 200;
    t.Coolant = 1;
    t.Name = Name;
    t.Diameter = Diameter;
    t.PassZ = 1.5f;
    t.Length = 20;
}

void AddLineChain(TOpManagerField& Op, int32_t ID)
{
    auto chain = std::make_unique<TCatena>();
    chain->AddVertex(TAVertice::CreatePoint({0, 0}, 0));
    chain->AddVertex(TAVertice::CreatePoint({20, 0}, 0));
    chain->Closed = 0;
    chain->ID = ID;
    Op.Chains.AddChain(std::move(chain));
}

TCurvaNci3d& AddCurve(TOpManagerField& Op, std::initializer_list<TVector3D> Points)
{
    auto curve = std::make_unique<TCurvaNci3d>();
    for (const TVector3D& p : Points)
        curve->AddVertex(TAVertice3d::CreatePoint(p));
    curve->ID = int32_t(Op.Curves.size()) + 1;
    Op.Curves.push_back(std::move(curve));
    return *Op.Curves.back();
}

const std::initializer_list<TVector3D> FixturePath = {{0, 0, -1}, {20, 0, -1}, {20, 10, -1}};

// The current version's fixture is what our writer makes of operations built through the API.
TEST_F(OpsFixtures, CurrentVersionIsWhatOurWriterMakes)
{
    {
        // AddOperation keeps operations in call order, which is their order in the written file
        // and in the QV-3.6 row of Fixtures.
        TOpManagerField& op = Manager.AddOperation(std::make_unique<TOpManagerField>(otContour));
        TParametriOperazione& p = *op.Params;
        FixtureMillTool(p, 3, "Flat 6", 6);
        FixtureParams(p);
        p.MakeTab = true;
        p.Tabs.TabWidth = 4;
        p.Tabs.TabThickness = 1.5;
        p.Tabs.FullTabs = 1;
        auto tab = std::make_unique<TDatiTab>();
        tab->PickPoint = {10, 1};
        tab->ChainPoint = {10, 0};
        tab->Distance = 1;
        tab->ChainID = 7;
        p.Tabs.AddTab(std::move(tab));
        p.SetFlagWord(0x0102);
        AddLineChain(op, 7);
        op.Chains.Reversed = 1;
        // The ReversedWord 41 is the value VersionGatesGiveTheirFields reads back from the file.
        AddCurve(op, FixturePath).ReversedWord = 41;
        AddCurve(op, {{5, 5, -2}});
        op.Description = "outer";
    }
    {
        TOpManagerField& op = Manager.AddOperation(std::make_unique<TOpManagerField>(otLatheFinish));
        TParametriOperazione& p = *op.Params;
        auto& t = dynamic_cast<TDatiUtTornio&>(*p.Tool);
        t.ToolNumber = 2;
        t.Speed = 900;
        t.Spindle = 1;
        t.Feed = 0.25;
        t.Flags = 2;
        t.Name = "VNMG 0.4";
        t.Diameter = 0.4;
        t.W1 = 10;
        t.W2 = 8;
        t.A1 = 5;
        t.A2 = 30;
        FixtureParams(p);
        p.LatheHome = true;
        p.LatheHomeX = 50;
        p.LatheHomeZ = 20;
        p.LatheEntry = {-2, 0};
        p.LatheExit = {1.5, 1.5};
        AddLineChain(op, 8);
        AddCurve(op, {{30, 0, 0}, {30, -40, 0}});
        op.Disabled = 1;
    }
    {
        TOpManagerField& op = Manager.AddOperation(std::make_unique<TOpManagerField>(otLaserCut));
        TParametriOperazione& p = *op.Params;
        auto& t = dynamic_cast<TDatiLaser&>(*p.Tool);
        t.Feed = 1500;
        t.Dwell1 = 0.5f;
        t.Dwell2 = 0.25f;
        t.Name = "CO2 cut";
        t.Diameter = 0.2;
        t.Speed = 80;
        t.Spindle = 10;
        t.Feed2 = 600;
        t.Gas = 1;
        t.GasValue = 2.5f;
        t.GasDelay = 0.75f;
        FixtureParams(p);
        p.Enabled = 1;
        p.CountX = 3;
        p.CountY = 2;
        p.DeltaX = 10;
        p.DeltaY = 5;
        AddLineChain(op, 9);
        AddLineChain(op, 10);
        AddCurve(op, FixturePath);
        op.Description = "cut \xC3\x84";
    }
    // An empty drawing. The frame it writes around the block must equal the fixture's empty frame,
    // and the block itself comes from Manager through the hooks.
    TQV_01Cmp2D d;
    TStreamWriter w;
    d.SaveToStream(w);
    EXPECT_EQ(w.Bytes(), Fixture("ops-qv36.pnc"));
}

// A file of any version, once opened, is written in the current form and reads back to the same
// operations and the same bytes.
TEST_F(OpsFixtures, EveryVersionIsWrittenAsItIsReadAgain)
{
    // The first save converts each version to the current form. Reading that and saving again must
    // give the same bytes, though the result may differ from the older original file.
    for (const TFixtureCase& c : Fixtures) {
        SCOPED_TRACE(c.File);
        const std::vector<uint8_t> bytes = Fixture(c.File);
        TQV_01Cmp2D d;
        TStreamReader r(bytes);
        d.LoadFromStream(r, false);
        TStreamWriter w;
        d.SaveToStream(w);
        TStreamReader again(w.Bytes());
        d.LoadFromStream(again, false);
        ASSERT_EQ(Manager.Count(), int32_t(c.Ops.size()));
        for (size_t i = 0; i < c.Ops.size(); ++i) {
            EXPECT_EQ(Manager.Operations[i]->OpType, c.Ops[i].Type);
            EXPECT_EQ(Manager.Operations[i]->Params->Tool->Name, c.Ops[i].ToolName);
        }
        TStreamWriter w2;
        d.SaveToStream(w2);
        EXPECT_EQ(w2.Bytes(), w.Bytes());
    }
}

// Every cut of a file's block and every count stretched past the end give the one error, and the
// operations held before stay as they were.
TEST_F(OpsFixtures, CutOrStretchedBlocksAreRefusedAndChangeNothing)
{
    for (const TFixtureCase& c : Fixtures) {
        SCOPED_TRACE(c.File);
        const std::vector<uint8_t> bytes = Fixture(c.File);
        // Each file starts from one known operation, and every refused load must leave that very
        // object, not a copy, as the only one.
        Manager.Clear();
        TOpManagerField& kept = Manager.AddOperation(std::make_unique<TOpManagerField>(1));
        // Covers every prefix from an empty block up to one byte short of the whole file; even the
        // empty block is refused when LoadFromStream is called directly.
        for (size_t cut = BlockStart; cut < bytes.size(); ++cut) {
            const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
            TStreamReader r(part);
            r.Seek(BlockStart);
            // Merge is false, so a refused open must not clear the operations, though a successful
            // open would replace them.
            ExpectError<ECADFileNotValid>([&] { Manager.LoadFromStream(r, c.Tag, false); },
                                          InvalidStreamText);
            ASSERT_EQ(Manager.Count(), 1) << "cut at " << cut;
            ASSERT_EQ(Manager.Operations[0].get(), &kept);
        }
        // Counts are written over the block's leading count in the machine's byte order: 1000 and
        // INT32_MAX claim more than the file holds, and -2 is negative. These loads merge, and
        // still nothing may be added.
        for (int32_t count : {1000, INT32_MAX, -2}) {
            std::vector<uint8_t> stretched = bytes;
            std::memcpy(stretched.data() + BlockStart, &count, 4);
            TStreamReader r(stretched);
            r.Seek(BlockStart);
            ExpectError<ECADFileNotValid>([&] { Manager.LoadFromStream(r, c.Tag, true); }, InvalidStreamText);
            EXPECT_EQ(Manager.Count(), 1);
        }
    }
}

// A drawing opened from a file that cannot be read keeps the operations it had; one that can
// be read brings its own instead.
TEST_F(OpsFixtures, OpenReplacesAndMergeAppends)
{
    const std::vector<uint8_t> bytes = Fixture("ops-qv36.pnc");
    TQV_01Cmp2D d;
    {
        TStreamReader r(bytes);
        d.LoadFromStream(r, false);
    }
    ASSERT_EQ(Manager.Count(), 3);
    {
        TStreamReader r(bytes);
        // Merging the same file appends its three operations to the three already held, giving 6.
        d.LoadFromStream(r, true);
    }
    EXPECT_EQ(Manager.Count(), 6);
    const std::vector<uint8_t> none = Fixture("ops-qv004.pnc");
    {
        TStreamReader r(none);
        // Opening QV-004 replaces all six with its one operation.
        d.LoadFromStream(r, false);
    }
    EXPECT_EQ(Manager.Count(), 1);
    // A file without a block: an open leaves no operation, a merge keeps them.
    const std::vector<uint8_t> bare(bytes.begin(), bytes.begin() + BlockStart - 1);
    {
        TStreamReader r(bare);
        d.LoadFromStream(r, true);
    }
    EXPECT_EQ(Manager.Count(), 1);
    {
        TStreamReader r(bare);
        d.LoadFromStream(r, false);
    }
    EXPECT_EQ(Manager.Count(), 0);
}

} // namespace

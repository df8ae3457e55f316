// The operations block as our writer makes it: every type and its tool record read back whole,
// and the values a damaged block may hold refused before they reach the output.
#include "UnitOpManager.h"

#include "CADExceptions.h"
#include "EnglishTexts.h"
#include "ExpectError.h"
#include "FakeServices.h"
#include "QVStream.h"
#include "UnitEtichetta.h"
#include "UnitTab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Every refused block must raise ECADFileNotValid with exactly this message.
const std::string InvalidStreamText = "A record in it is cut short or holds values that cannot be.";

// Sample makes each type's operation differ: the diameter is 1.5 + type, the second chain vertex
// has x = type, odd types reverse their chains, the curve code cycles 80 to 83, and every third
// type is disabled. A comparison after reading can therefore tell operations apart.
std::unique_ptr<TOpManagerField> Sample(uint8_t Type)
{
    auto op = std::make_unique<TOpManagerField>(Type);
    TParametriOperazione& p = *op->Params;
    p.Tool->Name = "tool " + std::to_string(Type);
    p.Tool->Diameter = 1.5 + Type;
    p.Tool->Feed = 100.25;
    p.ZRapid = 5;
    p.ZDepthTot = -2.5;
    p.CompSide = 1;
    p.PocType = 2;
    p.RetractOn = true;
    p.ZRetract = 1.25;
    // Only the label type carries a label and only lathe types carry home and move values, so each
    // block part is written just where the type has it.
    if (Type == otLabel) {
        p.Label = std::make_unique<TEtichetta>(-1);
        p.Label->Rows[0].Text = "ABC";
    }
    if (IsLatheType(Type)) {
        p.LatheHomeX = 40;
        p.LatheEntry = {-1.5, 0.5};
        p.LatheExit = {0.75, 0.25};
    }
    auto chain = std::make_unique<TCatena>();
    chain->AddVertex(TAVertice::CreatePoint({0, 0}, 0));
    chain->AddVertex(TAVertice::CreatePoint({Type * 1.0, 1}, 0));
    op->Chains.AddChain(std::move(chain));
    op->Chains.Reversed = Type % 2;
    auto curve = std::make_unique<TCurvaNci3d>();
    curve->Code = 80 + Type % 4;
    curve->AddVertex(TAVertice3d::CreatePoint({0, 0, -1}));
    op->Curves.push_back(std::move(curve));
    op->Description = "op " + std::to_string(Type);
    op->Disabled = Type % 3 == 0;
    return op;
}

// The operation's parameters with one tab.
TParametriOperazione& WithTab(TOpManagerField& Op)
{
    // The tab is added to the operation's parameters in place, and they are returned so a spoiler
    // can change a tab value right after.
    TParametriOperazione& p = *Op.Params;
    p.MakeTab = true;
    p.Tabs.TabWidth = 3;
    auto tab = std::make_unique<TDatiTab>();
    tab->PickPoint = {1, 1};
    tab->ChainPoint = {1, 0};
    tab->Distance = 1;
    p.Tabs.AddTab(std::move(tab));
    return p;
}

// The block is the bytes SaveOperations writes, taken from the writer.
std::vector<uint8_t> Block(TOpManager& M)
{
    TStreamWriter w;
    M.SaveOperations(w);
    return w.TakeBytes();
}

// Every test gets texts and a fake main window installed as the services for its whole run.
struct OpsBlock : ::testing::Test {
    TEnglishTexts Texts;
    TFakeMainWindow Window;
    TInstalledServices Installed{&Window};
};

TEST_F(OpsBlock, EveryTypeReadsBackAsWritten)
{
    TOpManager source;
    // Type 10 is left out because, as the refusal case below shows, a block naming type 10 is
    // rejected.
    for (uint8_t type : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13})
        source.AddOperation(Sample(type));
    const std::vector<uint8_t> bytes = Block(source);
    TOpManager back;
    TStreamReader r(bytes);
    // Read as "QV-3.6", the retract values come back as written; the "QV-3.2" case at the end
    // shows an older version reading them otherwise.
    back.LoadFromStream(r, "QV-3.6", false);
    EXPECT_TRUE(r.AtEnd());
    ASSERT_EQ(back.Count(), source.Count());
    // Writing the read-back operations again must give the same bytes, so nothing is lost or
    // changed on the way through.
    EXPECT_EQ(Block(back), bytes);
    for (int32_t i = 0; i < back.Count(); ++i) {
        const TOpManagerField& a = *source.Operations[size_t(i)];
        const TOpManagerField& b = *back.Operations[size_t(i)];
        SCOPED_TRACE(int(a.OpType));
        EXPECT_EQ(b.OpType, a.OpType);
        EXPECT_EQ(b.Disabled, a.Disabled);
        EXPECT_EQ(b.Description, a.Description);
        EXPECT_EQ(b.Chains.Reversed, a.Chains.Reversed);
        EXPECT_EQ(b.Curves[0]->Code, a.Curves[0]->Code);
        EXPECT_EQ(b.Params->Tool->Name, a.Params->Tool->Name);
        EXPECT_EQ(b.Params->ZRetract, 1.25);
        EXPECT_TRUE(b.Params->RetractOn);
        // The tool keeps its dynamic class, not only its common fields.
        EXPECT_EQ(typeid(*b.Params->Tool), typeid(*a.Params->Tool));
    }
    // The lathe home and moves survive (as Singles); the label sits inside the parameters.
    const TParametriOperazione& lathe = *back.Operations[6]->Params;
    EXPECT_EQ(lathe.LatheHomeX, 40);
    EXPECT_EQ(lathe.LatheEntry.X, -1.5);
    EXPECT_EQ(lathe.LatheExit.Y, 0.25);
    ASSERT_NE(back.Operations[10]->Params->Label, nullptr);
    EXPECT_EQ(back.Operations[10]->Params->Label->Rows[0].Text, "ABC");
}

TEST_F(OpsBlock, NoOperationsIsTheSingleCountMinusOne)
{
    TOpManager empty;
    const std::vector<uint8_t> bytes = Block(empty);
    // An empty manager writes only its count, -1 as four 0xFF bytes, and reading that back gives
    // zero operations.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    TStreamReader r(bytes);
    empty.LoadFromStream(r, "QV-3.6", true);
    EXPECT_EQ(empty.Count(), 0);
}

// Values a block must not bring in: types without a tool record or unknown, and heights, depths,
// sizes, tabs, tool numbers or vertices that are not finite numbers (they would reach the toolpath
// and the G-code as "nan").
TEST_F(OpsBlock, BadTypesAndNonFiniteNumbersAreRefused)
{
    TOpManager source;
    source.AddOperation(Sample(1));
    const std::vector<uint8_t> good = Block(source);
    // The four bytes after the count hold the first operation's type as a 32-bit value.
    // Overwriting them with 0, 10, 14, 200 or -1 must make the load fail.
    for (int32_t type : {0, 10, 14, 200, -1}) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(bytes.data() + 4, &type, 4);
        TOpManager m;
        TStreamReader r(bytes);
        ExpectError<ECADFileNotValid>([&] { m.LoadFromStream(r, "QV-3.6", false); }, InvalidStreamText);
    }
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity()};
    using TSpoil = void (*)(TOpManagerField&, double);
    // Each spoiler sets one value to NaN or infinity after Sample has built the operation; the tab
    // spoilers first add a tab through WithTab.
    const TSpoil spoils[] = {
        [](TOpManagerField& op, double v) { op.Params->ZRapid = v; },
        [](TOpManagerField& op, double v) { op.Params->ZDepthTot = v; },
        [](TOpManagerField& op, double v) { op.Params->IncPassZ = v; },
        [](TOpManagerField& op, double v) { op.Params->TopStock = v; },
        [](TOpManagerField& op, double v) { op.Curves[0]->Vertices[0].Point.Z = v; },
        [](TOpManagerField& op, double v) { op.Chains.Chain(0).Vertices[1].Point.X = v; },
        [](TOpManagerField& op, double v) { op.Params->StepOver = v; },
        [](TOpManagerField& op, double v) { op.Params->RoughSize = v; },
        [](TOpManagerField& op, double v) { op.Params->FinishSize = v; },
        [](TOpManagerField& op, double v) { op.Params->ZigZagAngle = v; },
        [](TOpManagerField& op, double v) { op.Params->MaskDia = v; },
        [](TOpManagerField& op, double v) { op.Params->MaskTol = v; },
        [](TOpManagerField& op, double v) { op.Params->EntryValue = v; },
        [](TOpManagerField& op, double v) { op.Params->ExitValue = v; },
        [](TOpManagerField& op, double v) { op.Params->MarginX = v; },
        [](TOpManagerField& op, double v) { op.Params->MarginY = v; },
        [](TOpManagerField& op, double v) { op.Params->Resolution = v; },
        [](TOpManagerField& op, double v) { WithTab(op).Tabs.TabWidth = v; },
        [](TOpManagerField& op, double v) { WithTab(op).Tabs.Tabs[0]->PickPoint.Y = v; },
        [](TOpManagerField& op, double v) { WithTab(op).Tabs.Tabs[0]->ChainPoint.X = v; },
        [](TOpManagerField& op, double v) { WithTab(op).Tabs.Tabs[0]->Distance = v; },
        [](TOpManagerField& op, double v) { op.Params->Tool->Feed = v; },
        [](TOpManagerField& op, double v) { op.Params->Tool->Diameter = v; },
        [](TOpManagerField& op, double v) { dynamic_cast<TDatiUtFresa&>(*op.Params->Tool).PassZ = float(v); },
    };
    {
        // Unspoiled, the operation with its tab reads.
        TOpManager m;
        // This unspoiled operation with a tab reads back, so the refusals below come from the bad
        // value and not from the tab itself.
        WithTab(m.AddOperation(Sample(1)));
        const std::vector<uint8_t> bytes = Block(m);
        TOpManager back;
        TStreamReader r(bytes);
        back.LoadFromStream(r, "QV-3.6", false);
        ASSERT_EQ(back.Count(), 1);
        EXPECT_EQ(back.Operations[0]->Params->Tabs.Count(), 1);
    }
    // 2 bad values × 24 spoilers make 48 loads. After each refused load the manager must hold no
    // operations, not a partly read one.
    for (double v : bad)
        for (TSpoil spoil : spoils) {
            TOpManager m;
            spoil(m.AddOperation(Sample(1)), v);
            const std::vector<uint8_t> bytes = Block(m);
            TOpManager back;
            TStreamReader r(bytes);
            ExpectError<ECADFileNotValid>([&] { back.LoadFromStream(r, "QV-3.6", false); },
                                          InvalidStreamText);
            EXPECT_EQ(back.Count(), 0);
        }
}

TEST_F(OpsBlock, EmptyChainsAreDroppedAndEmptyCurvesKept)
{
    TOpManager source;
    TOpManagerField& op = source.AddOperation(Sample(2));
    // An extra empty chain and an extra empty curve are added to the sample's one of each.
    op.Chains.AddChain(std::make_unique<TCatena>());
    op.Curves.push_back(std::make_unique<TCurvaNci3d>());
    const std::vector<uint8_t> bytes = Block(source);
    TOpManager back;
    TStreamReader r(bytes);
    back.LoadFromStream(r, "QV-3.6", false);
    // On reading, the empty chain is gone while the empty curve stays, giving 1 chain and 2
    // curves.
    EXPECT_EQ(back.Operations[0]->Chains.Count(), 1);
    ASSERT_EQ(back.Operations[0]->Curves.size(), 2u);
    // The last vertex of the toolpath is that of the last curve that has one.
    ASSERT_NE(back.Operations[0]->LastToolpathVertex(), nullptr);
    // The last curve is empty, so the vertex comes from the first curve, whose only point has Z
    // -1.
    EXPECT_EQ(back.Operations[0]->LastToolpathVertex()->Point.Z, -1);
}

TEST_F(OpsBlock, FlagWordKeepsItsBitsAndAddsTheDisabledOne)
{
    TParametriOperazione p(1);
    // 0x0102 sets RetractOn and ParRough and leaves KeepToolDown off, and SetFlagWord returns
    // false for it. Writing with the disabled flag adds 0x80: 0x0102 | 0x80 = 0x0182.
    EXPECT_FALSE(p.SetFlagWord(0x0102));
    EXPECT_TRUE(p.RetractOn);
    EXPECT_TRUE(p.ParRough);
    EXPECT_FALSE(p.KeepToolDown);
    EXPECT_EQ(p.FlagWord(false), 0x0102);
    EXPECT_EQ(p.FlagWord(true), 0x0182);
    // 0xFE80 holds bit 7 and bits 9 to 15. SetFlagWord returns true for it, yet none of these bits
    // is kept in the flags, so the word reads back as 0.
    EXPECT_TRUE(p.SetFlagWord(0xFE80)); // bits 9 to 15 mean nothing
    EXPECT_EQ(p.FlagWord(false), 0);
}

TEST_F(OpsBlock, RepetitionIsOneByteOffAndTwentyFiveOn)
{
    TParamTrasforma off;
    TStreamWriter w;
    off.SaveRepetition(w);
    // Off, the repetition writes one byte. Loading that byte gives the defaults CountX 1 and
    // DeltaX 0, not the values of the enabled record.
    EXPECT_EQ(w.Size(), 1u);
    TParamTrasforma on;
    on.Enabled = 1;
    on.CountX = 3;
    on.CountY = 2;
    on.DeltaX = 10;
    on.DeltaY = 5;
    TStreamWriter w2;
    on.SaveRepetition(w2);
    ASSERT_EQ(w2.Size(), 25u);
    TParamTrasforma back;
    TStreamReader r(w2.Bytes());
    back.LoadRepetition(r);
    EXPECT_EQ(back.CountX, 3);
    EXPECT_EQ(back.CountY, 2);
    EXPECT_EQ(back.DeltaX, 10);
    EXPECT_EQ(back.DeltaY, 5);
    TStreamReader r1(w.Bytes());
    TParamTrasforma fresh;
    fresh.LoadRepetition(r1);
    EXPECT_EQ(fresh.CountX, 1);
    EXPECT_EQ(fresh.DeltaX, 0);
}

// The library form gives the name 51 bytes: a length byte above 50 cannot be and is cut there.
TEST_F(OpsBlock, ToolNamesAreCutToFiftyCharacters)
{
    // A 60-character name reads back as 50 characters in both forms. In the library form the
    // record is 124 bytes, and the reader must end exactly at its end.
    TDatiUtFresa mill;
    mill.Name = std::string(60, 'x');
    for (TToolForm form : {TToolForm::Library, TToolForm::Drawing}) {
        TStreamWriter w;
        mill.SaveToStream(w, form);
        if (form == TToolForm::Library) {
            EXPECT_EQ(w.Size(), 124u);
        }
        TDatiUtFresa back;
        TStreamReader r(w.Bytes());
        back.LoadFromStream(r, form);
        EXPECT_EQ(back.Name, std::string(50, 'x'));
        EXPECT_TRUE(r.AtEnd());
    }
    TStreamWriter w;
    mill.SaveToStream(w, TToolForm::Library);
    std::vector<uint8_t> bytes = w.TakeBytes();
    // A name length of 255 is read as 50 and the record still ends where it should: the name
    // always takes its 51 bytes, whatever the length byte says.
    bytes[25] = 255; // the length byte of the name
    TDatiUtFresa back;
    TStreamReader r(bytes);
    back.LoadFromStream(r, TToolForm::Library);
    EXPECT_EQ(back.Name, std::string(50, 'x'));
    EXPECT_TRUE(r.AtEnd());
    // The laser record's counted name: cut to 50 as well, and a count past the end refused.
    TStreamWriter d;
    TDatiLaser laser;
    laser.Name = std::string(60, 'x');
    laser.SaveToStream(d, TToolForm::Drawing);
    const std::vector<uint8_t> laserBytes = d.TakeBytes();
    TDatiLaser laserBack;
    TStreamReader rl(laserBytes);
    laserBack.LoadFromStream(rl, TToolForm::Drawing);
    EXPECT_EQ(laserBack.Name, std::string(50, 'x'));
    EXPECT_TRUE(rl.AtEnd());
    std::vector<uint8_t> stretched = laserBytes;
    const int32_t huge = 1 << 30;
    // For the laser's drawing form, the name's count sits at offset 16. A count of 1 << 30 runs
    // past the end of the bytes, and loading must throw.
    std::memcpy(stretched.data() + 16, &huge, 4); // after the feed and the two dwells
    TStreamReader rs(stretched);
    EXPECT_THROW(laserBack.LoadFromStream(rs, TToolForm::Drawing), ECADFileNotValid);
}

TEST_F(OpsBlock, OlderRetractReadsAsTheRapidHeight)
{
    TOpManager source;
    source.AddOperation(Sample(1));
    const std::vector<uint8_t> bytes = Block(source);
    TOpManager back;
    TStreamReader r(bytes);
    // Read as "QV-3.2", the block's retract comes from the rapid height of 5 and the retract
    // switch is off, ignoring the written 1.25 and true.
    back.LoadFromStream(r, "QV-3.2", false);
    EXPECT_EQ(back.Operations[0]->Params->ZRetract, 5);
    EXPECT_FALSE(back.Operations[0]->Params->RetractOn);

    // A rapid height past a Single's range, taken as the retract height, is written so that the
    // block still reads.
    source.Operations[0]->Params->ZRapid = 1e300;
    const std::vector<uint8_t> huge = Block(source);
    TStreamReader old(huge);
    back.LoadFromStream(old, "QV-3.2", false);
    const std::vector<uint8_t> written = Block(back);
    TStreamReader again(written);
    back.LoadFromStream(again, "QV-3.6", false);
    // A rapid height of 1e300 becomes the retract on the "QV-3.2" read. The writer stores it as
    // the largest float rather than infinity, so the rewritten block passes the finite check when
    // read again.
    EXPECT_EQ(back.Operations[0]->Params->ZRetract, double(std::numeric_limits<float>::max()));
}

} // namespace

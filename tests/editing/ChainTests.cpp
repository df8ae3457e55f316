#include "CADExceptions.h"
#include "QVCmp.h"
#include "QVContainer.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVGeometry.h"
#include "QVRegistry.h"
#include "QVServices.h"
#include "QVStream.h"
#include "QVVariabili.h"
#include "UndoRedo.h"
#include "UnitCatena.h"
#include "UnitPtAlong.h"
#include "UnitTab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;

TPoint2D P(double X, double Y)
{
    return {X, Y, 1};
}

struct TSeg {
    double X1, Y1, X2, Y2;
};

struct TChainFixture : ::testing::Test {
    TQV_01Cmp2D Drawing;

    TLine2D* Line(const TSeg& S)
    {
        return Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, P(S.X1, S.Y1), P(S.X2, S.Y2)));
    }

    // The chain that the pick of the first object makes, as the chain command builds it.
    std::unique_ptr<TListaCatene> ChainFrom(TObject2D& First)
    {
        auto list = std::make_unique<TListaCatene>();
        EXPECT_TRUE(ChainFromEntity(Drawing, First, *list));
        return list;
    }
};

std::vector<TVector2D> PointsOf(const TACurva& C)
{
    std::vector<TVector2D> v;
    for (const TAVertice& x : C.Vertices)
        v.push_back(x.Point);
    return v;
}

void ExpectPoints(const std::vector<TVector2D>& Got, const std::vector<TVector2D>& Want)
{
    ASSERT_EQ(Got.size(), Want.size());
    for (size_t i = 0; i < Got.size(); ++i) {
        EXPECT_NEAR(Got[i].X, Want[i].X, 1e-9) << "vertex " << i;
        EXPECT_NEAR(Got[i].Y, Want[i].Y, 1e-9) << "vertex " << i;
    }
}

using TChains = TChainFixture;

// Lines given in list order; the first one is the picked one.
TEST_F(TChains, LinkingTable)
{
    struct TCase {
        const char* Name;
        std::vector<TSeg> Lines;
        std::vector<TVector2D> Want;
        bool Closed;
    } cases[] = {
        {"second taken by its end", {{0, 0, 10, 0}, {20, 0, 10, 0}}, {{0, 0}, {10, 0}, {20, 0}}, false},
        {"first reversed once", {{0, 0, 10, 0}, {-5, 0, 0, 0}}, {{10, 0}, {0, 0}, {-5, 0}}, false},
        {"picked in the middle: only beyond its end",
         {{10, 0, 20, 0}, {0, 0, 10, 0}, {20, 0, 30, 0}},
         {{10, 0}, {20, 0}, {30, 0}},
         false},
        {"gap inside ChainTol links",
         {{0, 0, 10, 0}, {10.0001, 0, 20, 0}},
         {{0, 0}, {10, 0}, {20, 0}},
         false},
        {"gap outside ChainTol does not", {{0, 0, 10, 0}, {10.003, 0, 20, 0}}, {{0, 0}, {10, 0}}, false},
        {"branch: the earlier candidate wins",
         {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 0, 20, 0}},
         {{0, 0}, {10, 0}, {10, 10}},
         false},
        {"branch met by end and by start: list order, not the kind of match",
         {{0, 0, 10, 0}, {20, 0, 10, 0}, {10, 0, 10, 10}},
         {{0, 0}, {10, 0}, {20, 0}},
         false},
        {"clockwise square becomes counter-clockwise",
         {{0, 0, 0, 10}, {0, 10, 10, 10}, {10, 10, 10, 0}, {10, 0, 0, 0}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
         true},
        {"lone line", {{1, 1, 2, 2}}, {{1, 1}, {2, 2}}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing.DeleteAllObjects();
        std::vector<TLine2D*> lines;
        for (const TSeg& s : c.Lines)
            lines.push_back(Line(s));
        auto list = ChainFrom(*lines[0]);
        ASSERT_EQ(list->Count(), 1);
        ExpectPoints(PointsOf(list->Chain(0)), c.Want);
        EXPECT_EQ(list->Chain(0).Closed, c.Closed);
        EXPECT_FALSE(list->Chain(0).Reversed);
    }
}

// Chains saved with a drawing keep their IDs (tabs name their chain by it). A later run that
// loads the drawing starts its counter again, yet the chains it makes must not take those IDs.
TEST_F(TChains, ChainsMadeAfterALoadTakeIdsOfTheirOwn)
{
    RegisterDrawingClasses();
    Line({0, 0, 10, 0});
    Line({10, 0, 10, 10});
    Line({30, 0, 40, 0});
    TListaCatene saved;
    ChainAll(Drawing, saved, false);
    ASSERT_EQ(saved.Count(), 2);
    std::vector<int32_t> savedIds;
    for (int32_t i = 0; i < saved.Count(); ++i)
        savedIds.push_back(saved.Chain(i).ID);

    struct THooks {
        ~THooks()
        {
            OpsStreamWriter = nullptr;
            OpsStreamReader = nullptr;
        }
    } hooks;
    OpsStreamWriter = [&](TStreamWriter& S) {
        S.WriteInt32(saved.Count());
        for (int32_t i = 0; i < saved.Count(); ++i)
            saved.Chain(i).SaveToStream(S);
        S.WriteInt32(0);
    };
    TStreamWriter w;
    Drawing.SaveToStream(w);
    ChainIDs.Counter = 0; // the next run
    TListaCatene loaded;
    OpsStreamReader = [&](TStreamReader* S, const std::string& Tag, bool) {
        for (int32_t n = S->ReadInt32(); n > 0; --n) {
            auto c = std::make_unique<TCatena>();
            c->LoadFromStream(*S, Tag);
            loaded.AddChain(std::move(c));
        }
    };
    TQV_01Cmp2D back;
    TStreamReader r(w.Bytes());
    back.LoadFromStream(r, false);
    ASSERT_EQ(loaded.Count(), 2);
    for (int32_t i = 0; i < loaded.Count(); ++i)
        EXPECT_EQ(loaded.Chain(i).ID, savedIds[size_t(i)]);

    TListaCatene fresh;
    ChainAll(back, fresh, false);
    ASSERT_EQ(fresh.Count(), 2);
    for (int32_t i = 0; i < fresh.Count(); ++i)
        EXPECT_GT(fresh.Chain(i).ID, *std::max_element(savedIds.begin(), savedIds.end()));
}

TEST_F(TChains, ShapesAloneTable)
{
    struct TCase {
        const char* Name;
        std::function<TObject2D*(TQV_01Cmp2D&)> Make;
        std::vector<TVector2D> Want;
        std::vector<int32_t> Kinds;
    } cases[] = {
        {"circle",
         [](TQV_01Cmp2D& d) { return d.AddObject(-1, std::make_unique<TCerchio2D>(-1, P(5, 5), P(8, 5))); },
         {{8, 5}, {2, 5}, {8, 5}},
         {0, 1, 1}},
        {"rectangle",
         [](TQV_01Cmp2D& d) { return d.AddObject(-1, std::make_unique<TFrame2D>(-1, P(0, 0), P(4, 2))); },
         {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}},
         {0, 0, 0, 0, 0}},
        {"full-circle arc",
         [](TQV_01Cmp2D& d) {
             return d.AddObject(-1, std::make_unique<TArco2D>(-1, P(0, 0), P(2, 0), Pi / 2, Pi / 2));
         },
         {{0, 2}, {0, -2}, {0, 2}},
         {0, 1, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drawing.DeleteAllObjects();
        auto list = ChainFrom(*c.Make(Drawing));
        ASSERT_EQ(list->Count(), 1);
        const TCatena& chain = list->Chain(0);
        ExpectPoints(PointsOf(chain), c.Want);
        for (size_t i = 0; i < c.Kinds.size(); ++i)
            EXPECT_EQ(chain.Vertices[i].Kind, c.Kinds[i]) << i;
        EXPECT_TRUE(chain.Closed);
        EXPECT_FALSE(chain.IsClockwise());
    }
}

TEST_F(TChains, AnUnchainableObjectMakesNoChain)
{
    auto* point = Drawing.AddObject(-1, std::make_unique<TPunto2D>(-1, P(1, 1)));
    TListaCatene list;
    EXPECT_FALSE(ChainFromEntity(Drawing, *point, list));
    EXPECT_EQ(list.Count(), 0);
}

// A traced outline cut into pieces given in random order and direction comes back whole: the
// grid finds every neighbour the scan of the list would.
TEST_F(TChains, ChainAllRejoinsAShuffledOutline)
{
    constexpr int n = 2000;
    std::vector<TSeg> segs;
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * Pi * i / n, a1 = 2 * Pi * (i + 1) / n;
        segs.push_back({100 * std::cos(a0), 100 * std::sin(a0), 100 * std::cos(a1), 100 * std::sin(a1)});
    }
    std::mt19937 rng(7);
    std::shuffle(segs.begin(), segs.end(), rng);
    for (TSeg& s : segs)
        if (rng() % 2)
            s = {s.X2, s.Y2, s.X1, s.Y1};
    for (const TSeg& s : segs)
        Line(s);
    TListaCatene list;
    ChainAll(Drawing, list, false);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.Chain(0).Closed);
    EXPECT_EQ(list.Chain(0).Count(), n + 1);
    EXPECT_FALSE(list.Chain(0).IsClockwise());
}

// What linking must give, found by the plain scan of the list: from the run's end, the earliest
// free entry whose start (else its end) lies within ChainTol on both axes; a first entry with
// nothing beyond its end is tried once from its other end. Answers the run's length.
size_t ScanLink(std::vector<TEntXCatena>& Items)
{
    const double tol = ChainTol();
    const auto meets = [tol](const TVector2D& A, const TVector2D& B) {
        return !(std::fabs(A.X - B.X) > tol) && !(std::fabs(A.Y - B.Y) > tol);
    };
    if (Items.size() < 2)
        return 1;
    size_t run = 1;
    for (int turns = 0;;) {
        size_t found = Items.size();
        for (size_t k = run; k < Items.size() && found == Items.size(); ++k) {
            const TVector2D& end = Items[run - 1].EndPoint;
            if (meets(Items[k].StartPoint, end)) {
                found = k;
            } else if (meets(Items[k].EndPoint, end)) {
                Items[k].Reversed = 1;
                Items[k].SwapEnds();
                found = k;
            }
        }
        if (found < Items.size()) {
            // Moved up behind the run, the rest keeping its order.
            std::rotate(Items.begin() + static_cast<std::ptrdiff_t>(run),
                        Items.begin() + static_cast<std::ptrdiff_t>(found),
                        Items.begin() + static_cast<std::ptrdiff_t>(found) + 1);
            ++run;
            continue;
        }
        if (run > 1)
            return run;
        // Two turns put the first entry back as it was.
        Items[0].Reversed = Items[0].Reversed ? 0 : 1;
        Items[0].SwapEnds();
        if (++turns == 2)
            return run;
    }
}

// Linking the lines of IDs, and chaining every one of them, give what the scan gives: the same
// entries in the same order, turned the same way, and the same chains.
void ExpectLinkingAsTheScan(TQV_01Cmp2D& Drawing, const std::vector<int32_t>& IDs)
{
    std::vector<TEntXCatena> items;
    for (int32_t id : IDs)
        items.push_back(TEntXCatena::Create(*Drawing.GetObject(id)));
    TListEntXCatena linked;
    linked.Items = items;
    const int32_t length = linked.Link();
    std::vector<TEntXCatena> want = items;
    ASSERT_EQ(static_cast<size_t>(length), ScanLink(want));
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(linked.Items[k].EntityID, want[k].EntityID) << k;
        EXPECT_EQ(linked.Items[k].Reversed, want[k].Reversed) << k;
        const auto same = [](const TVector2D& A, const TVector2D& B) { return A.X == B.X && A.Y == B.Y; };
        EXPECT_TRUE(same(linked.Items[k].StartPoint, want[k].StartPoint)) << k;
        EXPECT_TRUE(same(linked.Items[k].EndPoint, want[k].EndPoint)) << k;
    }

    TListaCatene got, expected;
    ChainSelection(Drawing, IDs, got);
    for (std::vector<TEntXCatena> rest = items; !rest.empty();) {
        TListEntXCatena run;
        run.Items = rest;
        const size_t n = ScanLink(run.Items);
        rest.assign(run.Items.begin() + static_cast<std::ptrdiff_t>(n), run.Items.end());
        run.Items.resize(n);
        run.MakeChain(Drawing, expected);
    }
    ASSERT_EQ(got.Count(), expected.Count());
    for (int32_t c = 0; c < got.Count(); ++c) {
        ExpectPoints(PointsOf(got.Chain(c)), PointsOf(expected.Chain(c)));
        EXPECT_EQ(got.Chain(c).Closed, expected.Chain(c).Closed) << c;
    }
}

// Seeded tangles of pieces meeting at the nodes of a lattice, many at one node (branching), with
// their ends moved off the nodes by less or more than ChainTol, on lattices finer than ChainTol
// and coarser than the grid's cells, around negative coordinates: linking, and chaining every
// piece, give what the scan gives.
TEST_F(TChains, LinkingMatchesTheScanOfTheList)
{
    const double tol = ChainTol();
    const double offsets[] = {0, 0.5 * tol, -0.99 * tol, tol, -1.01 * tol, 2 * tol, 0.3 * tol};
    const double spacings[] = {1.6 * tol, 4 * tol, 1, 37.3};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const double spacing = spacings[seed % 4];
        const int side = 3 + static_cast<int>(rng() % 5);
        const auto node = [&] {
            const auto coord = [&] {
                return (static_cast<int>(rng() % static_cast<unsigned>(side)) - side / 2) * spacing +
                       offsets[rng() % std::size(offsets)];
            };
            const double x = coord();
            return TVector2D{x, coord()};
        };
        Drawing.DeleteAllObjects();
        std::vector<int32_t> ids;
        const int count = 5 + static_cast<int>(rng() % 120);
        for (int i = 0; i < count; ++i) {
            const TVector2D a = node(), b = node();
            ids.push_back(Line({a.X, a.Y, b.X, b.Y})->ID);
        }
        ExpectLinkingAsTheScan(Drawing, ids);
    }
}

// Seeded wandering paths cut into pieces and given in random order and direction, as traced
// outlines are: open and closed, with gaps just inside and just outside ChainTol, pieces of no
// length, pieces a few ChainTol long, and pieces that join one path's end to another's
// (branching); each path of at least MinPieces. The lines' IDs.
std::vector<int32_t> ShuffledPaths(TChainFixture& F, unsigned Seed, int MinPieces)
{
    const double tol = ChainTol();
    const double gaps[] = {0, 0, 0, 0.9 * tol, -0.6 * tol, 1.1 * tol};
    const double steps[] = {1, 3 * tol, 0.37};
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> unit(-1, 1);
    const double step = steps[Seed % 3];
    std::vector<TSeg> segs;
    std::vector<TVector2D> ends;
    const int paths = 1 + static_cast<int>(rng() % 4);
    for (int p = 0; p < paths; ++p) {
        TVector2D at{20 * step * unit(rng), 20 * step * unit(rng)};
        const TVector2D first = at;
        double heading = 4 * unit(rng);
        const int pieces = MinPieces + static_cast<int>(rng() % 150);
        for (int i = 0; i < pieces; ++i) {
            const TVector2D from{at.X + gaps[rng() % std::size(gaps)], at.Y + gaps[rng() % std::size(gaps)]};
            heading += 0.6 * unit(rng);
            at = {at.X + step * std::cos(heading), at.Y + step * std::sin(heading)};
            if (rng() % 25 == 0)
                segs.push_back({from.X, from.Y, from.X, from.Y});
            segs.push_back({from.X, from.Y, at.X, at.Y});
        }
        if (rng() % 2)
            segs.push_back({at.X, at.Y, first.X, first.Y});
        ends.push_back(at);
    }
    for (size_t b = 1; b < ends.size(); ++b)
        segs.push_back({ends[b - 1].X, ends[b - 1].Y, ends[b].X, ends[b].Y});
    std::shuffle(segs.begin(), segs.end(), rng);
    F.Drawing.DeleteAllObjects();
    std::vector<int32_t> ids;
    for (const TSeg& s : segs)
        ids.push_back(F.Line(rng() % 2 ? s : TSeg{s.X2, s.Y2, s.X1, s.Y1})->ID);
    return ids;
}

// Linking, and chaining every piece, give what the scan gives.
TEST_F(TChains, LinkingShuffledPathsMatchesTheScanOfTheList)
{
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        ExpectLinkingAsTheScan(Drawing, ShuffledPaths(*this, seed, 10));
    }
}

// Thousands of pieces a few ChainTol long: more end points than the grid compares in one chunk,
// so that meeting points are also found across the chunks' borders.
TEST_F(TChains, LinkingThousandsOfPiecesMatchesTheScanOfTheList)
{
    const std::vector<int32_t> ids = ShuffledPaths(*this, 4, 1500);
    ASSERT_GT(ids.size(), size_t{4096});
    ExpectLinkingAsTheScan(Drawing, ids);
}

// Linking works in one block of memory that holds the sorted end points and the grid, and then
// the entries on their way into chain order: at counts where the grid's size doubles the one or
// the other needs more of it. A shuffled path of each count, with a branch off its middle and a
// loose piece, links as the scan does.
TEST_F(TChains, LinkingAtCountsWhereTheGridDoublesMatchesTheScan)
{
    const int counts[] = {2, 3, 4, 5, 8, 9, 16, 17, 31, 33, 1024, 1025, 2047, 2049};
    for (int count : counts) {
        SCOPED_TRACE(count);
        std::mt19937 rng(static_cast<unsigned>(count));
        std::uniform_real_distribution<double> turn(-0.5, 0.5);
        std::vector<TSeg> segs;
        TVector2D at{-3, 2};
        double heading = 0;
        for (int i = 0; i < std::max(count - 2, 1); ++i) {
            heading += turn(rng);
            const TVector2D from = at;
            at = {at.X + std::cos(heading), at.Y + std::sin(heading)};
            segs.push_back({from.X, from.Y, at.X, at.Y});
        }
        const TSeg& middle = segs[segs.size() / 2];
        segs.push_back({middle.X1, middle.Y1, middle.X1 + 0.5, middle.Y1 - 2});
        segs.push_back({100, 100, 101, 100});
        segs.resize(static_cast<size_t>(count));
        std::shuffle(segs.begin(), segs.end(), rng);
        Drawing.DeleteAllObjects();
        std::vector<int32_t> ids;
        for (const TSeg& s : segs)
            ids.push_back(Line(rng() % 2 ? s : TSeg{s.X2, s.Y2, s.X1, s.Y1})->ID);
        ExpectLinkingAsTheScan(Drawing, ids);
    }
}

TEST_F(TChains, LayerPriorityKeepsLayersApart)
{
    TLine2D* onThree = Line({0, 0, 10, 0});
    onThree->Layer = 3;
    TLine2D* onOne = Line({10, 0, 20, 0});
    onOne->Layer = 1;
    for (bool priority : {true, false}) {
        TListaCatene list;
        ChainAll(Drawing, list, priority);
        if (priority) {
            ASSERT_EQ(list.Count(), 2);
            ExpectPoints(PointsOf(list.Chain(0)), {{10, 0}, {20, 0}});
        } else {
            ASSERT_EQ(list.Count(), 1);
            EXPECT_EQ(list.Chain(0).Count(), 3);
        }
    }
    TListaCatene none;
    Drawing.Layers.GetLayer(1).Visible = false;
    Drawing.Layers.GetLayer(3).Visible = false;
    ChainAll(Drawing, none, true);
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(TChains, HoleFilterTable)
{
    Drawing.AddObject(-1, std::make_unique<TCerchio2D>(-1, P(0, 0), P(3.04, 0)));
    Drawing.AddObject(-1, std::make_unique<TCerchio2D>(-1, P(10, 0), P(13.1, 0)));
    const int32_t quarter =
        Drawing.AddObject(-1, std::make_unique<TArco2D>(-1, P(20, 0), P(23, 0), 0, Pi / 2))->ID;
    Drawing.AddObject(-1, std::make_unique<TArco2D>(-1, P(30, 0), P(33, 0), 0, 0));
    struct TCase {
        int32_t Kinds;
        THoleFilter Filter;
        std::vector<TVector2D> Want;
    } cases[] = {
        {24, {true, 6, 0.1}, {{0, 0}, {30, 0}}},
        {24, {false, 0, 0}, {{0, 0}, {10, 0}, {30, 0}}},
        {16, {false, 0, 0}, {{0, 0}, {10, 0}}},
        {2, {false, 0, 0}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kinds);
        TListaCatene list;
        ChainAllHoles(Drawing, list, c.Filter, c.Kinds);
        if (c.Want.empty()) {
            EXPECT_EQ(list.Count(), 0);
            continue;
        }
        ASSERT_EQ(list.Count(), 1);
        ExpectPoints(PointsOf(list.Chain(0)), c.Want);
    }
    // The pick of holes adds no empty chain when nothing qualified.
    TListaCatene picked;
    EXPECT_FALSE(HoleChainOfSelection(Drawing, {quarter}, 24, {}, picked));
    EXPECT_EQ(picked.Count(), 0);
}

TEST(TChainList, SortNearestAndRestore)
{
    TListaCatene list;
    auto chain = std::make_unique<TCatena>();
    for (const TVector2D& v : {TVector2D{0, 0}, {10, 0}, {5, 0}})
        chain->AddVertex(TAVertice::CreatePoint(v, 0));
    chain->ID = 42;
    list.AddChain(std::move(chain));
    list.SortNearest({-9999, 9999}, true);
    ASSERT_EQ(list.Count(), 1);
    ExpectPoints(PointsOf(list.Chain(0)), {{0, 0}, {5, 0}, {10, 0}});
    list.SortNearest({9999, 9999}, true);
    ExpectPoints(PointsOf(list.Chain(0)), {{10, 0}, {5, 0}, {0, 0}});
    // The first sort's copy is what comes back.
    list.SortNearest({}, false);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Chain(0).ID, 42);
    ExpectPoints(PointsOf(list.Chain(0)), {{0, 0}, {10, 0}, {5, 0}});
    EXPECT_EQ(SortBackupChains, nullptr);
    // An empty list sorts into nothing, not into an empty chain.
    TListaCatene empty;
    empty.SortNearest({}, true);
    EXPECT_EQ(empty.Count(), 0);
    SortBackupChains.reset();
    empty.DeleteLast();
    EXPECT_EQ(empty.Count(), 0);
}

TEST(TChainList, InfoTexts)
{
    TListaCatene list;
    const auto add = [&](bool closed, int vertices) {
        auto c = std::make_unique<TCatena>();
        for (int i = 0; i < vertices; ++i)
            c->AddVertex(TAVertice::CreatePoint({double(i), 0}, 0));
        c->Closed = closed;
        list.AddChain(std::move(c));
    };
    add(true, 3);
    add(true, 2);
    add(false, 4);
    const std::string text = list.InfoText(false);
    EXPECT_EQ(text.substr(0, 2), "2 ");
    EXPECT_NE(text.find(" - 1 "), std::string::npos);
    EXPECT_EQ(list.InfoText(true).substr(0, 2), "9 ");
    list.Items.erase(list.Items.begin(), list.Items.begin() + 2);
    EXPECT_EQ(list.InfoText(false).substr(0, 2), "1 ");
}

// ---- tabs ---------------------------------------------------------------------------------------

std::vector<uint8_t> TabBytes(int32_t Count, bool Long)
{
    TStreamWriter w;
    w.WriteInt32(Count);
    if (Count > 0) {
        w.WriteDouble(4);
        if (Long) {
            w.WriteDouble(1.5);
            w.WriteByte(1);
            w.WriteByte(0);
        }
        for (int32_t i = 0; i < Count; ++i) {
            for (double d : {1.0 + i, 2.0, 3.0, 4.0, 0.5})
                w.WriteDouble(d);
            w.WriteInt32(7);
            w.WriteInt32(i);
        }
    }
    return w.Bytes();
}

TEST(TTabs, StreamLayoutsTable)
{
    struct TCase {
        const char* Tag;
        int32_t Count;
        bool Long;
        size_t Bytes;
        int32_t Tabs;
    } cases[] = {
        {"QV-001", 2, false, 4 + 8 + 2 * 48, 2},
        {"QV-3.6", 2, true, 4 + 8 + 8 + 1 + 1 + 2 * 48, 2},
        {"QV-002", 0, true, 4, 0},
        {"QV-002", -1, true, 4, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Tag);
        std::vector<uint8_t> bytes = TabBytes(c.Count, c.Long);
        ASSERT_EQ(bytes.size(), c.Bytes);
        // A list that ends exactly where its stream ends is whole.
        TStreamReader r(bytes);
        TListaTab tabs;
        tabs.LoadFromStream(r, c.Tag);
        EXPECT_EQ(r.Position(), c.Bytes);
        EXPECT_EQ(tabs.Count(), c.Tabs);
        EXPECT_EQ(tabs.ListLines.size(), static_cast<size_t>(c.Tabs));
    }
}

TEST(TTabs, StreamRoundTripIsBitExact)
{
    std::vector<uint8_t> bytes = TabBytes(3, true);
    TStreamReader r(bytes);
    TListaTab tabs;
    tabs.LoadFromStream(r, "QV-002");
    TStreamWriter w;
    tabs.SaveToStream(w);
    EXPECT_EQ(w.Bytes(), bytes);
}

TEST(TTabs, AShortStreamEmptiesTheList)
{
    for (size_t cut : {size_t{2}, size_t{10}, size_t{20}, size_t{60}, size_t{100}}) {
        std::vector<uint8_t> bytes = TabBytes(2, true);
        bytes.resize(cut);
        TStreamReader r(bytes);
        TListaTab tabs;
        EXPECT_THROW(tabs.LoadFromStream(r, "QV-002"), ECADFileNotValid) << cut;
        EXPECT_EQ(tabs.Count(), 0);
    }
}

TEST_F(TChains, TabsProjectOntoTheNearestChain)
{
    TListaCatene chains;
    for (double y : {5.0, -5.0}) {
        auto c = std::make_unique<TCatena>();
        c->AddVertex(TAVertice::CreatePoint({0, y}, 0));
        c->AddVertex(TAVertice::CreatePoint({10, y}, 0));
        c->ID = y > 0 ? 1 : 2;
        chains.AddChain(std::move(c));
    }
    TDatiTab tab;
    tab.PickPoint = {3, 0};
    ProjectTab(chains, tab);
    EXPECT_EQ(tab.ChainID, 1); // equally near: the earlier chain
    EXPECT_DOUBLE_EQ(tab.Distance, 5);
    EXPECT_NEAR(tab.ChainPoint.X, 3, 1e-12);

    TListaCatene none;
    TDatiTab lone;
    lone.PickPoint = {1, 1};
    ProjectTab(none, lone);
    EXPECT_EQ(lone.Distance, 1e8);
    EXPECT_EQ(lone.ChainID, 0);

    // New chains: the tab moves from its old chain point to the nearest point of these.
    TListaTab list;
    list.AddTab(std::make_unique<TDatiTab>(tab));
    chains.Chain(0).Vertices[0].Point = {0, 30};
    chains.Chain(0).Vertices[1].Point = {10, 30};
    ReprojectTabs(chains, list);
    EXPECT_EQ(list.Tabs[0]->ChainID, 2);
    EXPECT_NEAR(list.Tabs[0]->ChainPoint.Y, -5, 1e-12);
}

// A marker is found again by its ID only while that ID still names an auxiliary container: after
// the drawing was emptied, the ID may belong to the user's next object.
TEST_F(TChains, TabMarkersNeverTakeAUsersObject)
{
    TCatena chain;
    chain.AddVertex(TAVertice::CreatePoint({0, 0}, 0));
    chain.AddVertex(TAVertice::CreatePoint({10, 0}, 0));
    TListaTab list;
    list.TabWidth = 2;
    auto tab = std::make_unique<TDatiTab>();
    BuildTabMarker(Drawing, &chain, *tab, true, 2);
    ASSERT_GE(tab->MarkerID, 0);
    auto* marker = dynamic_cast<TContainer2D*>(Drawing.GetObject(tab->MarkerID));
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->ToBeSaved);
    list.AddTab(std::move(tab));
    auto second = std::make_unique<TDatiTab>();
    BuildTabMarker(Drawing, &chain, *second, true, 2);
    list.AddTab(std::move(second));

    Drawing.DeleteAllObjects();
    TLine2D* user = Line({0, 0, 1, 1});
    const int32_t userId = user->ID;
    list.Tabs[1]->MarkerID = userId;
    list.DeleteAll(Drawing);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_NE(Drawing.GetObject(userId), nullptr);

    // No chain: no marker.
    TDatiTab orphan;
    BuildTabMarker(Drawing, nullptr, orphan, true, 2);
    EXPECT_EQ(orphan.MarkerID, -1);
}

// ---- points along -------------------------------------------------------------------------------

TEST(TPointsAlong, Table)
{
    const auto line = [] {
        auto c = std::make_unique<TCatena>();
        c->AddVertex(TAVertice::CreatePoint({0, 0}, 0));
        c->AddVertex(TAVertice::CreatePoint({10, 0}, 0));
        return c;
    };
    const auto square = [] {
        auto c = std::make_unique<TCatena>();
        for (const TVector2D& v : {TVector2D{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})
            c->AddVertex(TAVertice::CreatePoint(v, 0));
        c->Closed = true;
        return c;
    };
    const auto halfCircle = [] {
        auto c = std::make_unique<TCatena>();
        c->AddVertex(TAVertice::CreatePoint({5, 0}, 0));
        c->AddVertex(TAVertice::CreateFull(1, {-5, 0}, {0, 0}, 0));
        return c;
    };
    // A piece of no length in the middle, as two linked entities meeting on a point leave it.
    const auto bent = [] {
        auto c = std::make_unique<TCatena>();
        for (const TVector2D& v : {TVector2D{0, 0}, {5, 0}, {5, 0}, {5, 5}})
            c->AddVertex(TAVertice::CreatePoint(v, 0));
        return c;
    };
    const auto dot = [] {
        auto c = std::make_unique<TCatena>();
        c->AddVertex(TAVertice::CreatePoint({3, 3}, 0));
        c->AddVertex(TAVertice::CreatePoint({3, 3}, 0));
        return c;
    };
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TCatena>()> Make;
        int32_t N;
        std::vector<TVector2D> Want;
    } cases[] = {
        {"line in thirds", line, 3, {{0, 0}, {5, 0}, {10, 0}}},
        {"square in fifths", square, 5, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        {"half circle", halfCircle, 3, {{5, 0}, {0, 5}, {-5, 0}}},
        {"one point is none", line, 1, {}},
        {"none", line, 0, {}},
        {"a chain of no length has no spacing", dot, 4, {}},
        {"a piece of no length inside is walked over", bent, 5, {{0, 0}, {2.5, 0}, {5, 0}, {5, 2.5}, {5, 5}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::unique_ptr<TCatena> chain = c.Make();
        const std::vector<TVector2D> got = PointsAlong(*chain, c.N);
        ASSERT_EQ(got.size(), c.Want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].X, c.Want[i].X, 1e-9) << i;
            EXPECT_NEAR(got[i].Y, c.Want[i].Y, 1e-9) << i;
        }
    }
}

// The most points the page asks for over a chain of 9 mm, so spaced closer than the system's
// tolerance in millimetres, with a piece of no length in the middle: every point a number on the
// chain, in order, none more than asked.
TEST(TPointsAlong, TheMostPointsOverAPieceOfNoLength)
{
    TCatena c;
    for (const TVector2D& v : {TVector2D{0, 0}, {4.5, 0}, {4.5, 0}, {4.5, 4.5}})
        c.AddVertex(TAVertice::CreatePoint(v, 0));
    double tol = 1e-4;
    double* kept = SystemTolRef;
    SystemTolRef = &tol;
    const std::vector<TVector2D> got = PointsAlong(c, 100000);
    SystemTolRef = kept;
    EXPECT_GE(got.size(), 90000u);
    EXPECT_LE(got.size(), 100000u);
    double walked = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_TRUE(std::isfinite(got[i].X) && std::isfinite(got[i].Y)) << i;
        EXPECT_TRUE(std::abs(got[i].Y) < 1e-9 || std::abs(got[i].X - 4.5) < 1e-9) << i;
        const double along = got[i].X + got[i].Y;
        ASSERT_GE(along, walked) << i;
        walked = along;
    }
    EXPECT_NEAR(walked, 9, 1e-3);
}

TEST_F(TChains, PointsAlongMakeEntitiesWithOneUndo)
{
    RegisterDrawingClasses();
    TUndoRedo log;
    log.AttachDrawing(&Drawing);
    TUndoRedo* const kept = UndoRedo;
    UndoRedo = &log;
    TListaCatene list;
    auto c = std::make_unique<TCatena>();
    for (const TVector2D& v : {TVector2D{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})
        c->AddVertex(TAVertice::CreatePoint(v, 0));
    list.AddChain(std::move(c));

    struct TCase {
        TPtAlongOptions Options;
        bool Commit;
        int32_t Objects;
        int32_t Records;
    } cases[] = {
        {{5, 1.5, true, false}, false, 0, 0}, // preview: nothing added
        {{5, 0, true, false}, true, 0, 0},    // no radius: no circles
        {{5, 0, true, true}, true, 4, 1},     // the closing point repeats the first
        {{5, 1.5, true, true}, true, 12, 2},
    };
    for (const TCase& k : cases) {
        const TPtAlong r = MakePointsAlong(Drawing, list, k.Options, k.Commit, nullptr);
        EXPECT_TRUE(r.Computed);
        EXPECT_DOUBLE_EQ(r.Length, 40);
        EXPECT_DOUBLE_EQ(r.Spacing, 10);
        EXPECT_EQ(Drawing.ObjectsCount(), k.Objects);
        EXPECT_EQ(log.RecordCount(), k.Records);
    }
    log.Undo();
    EXPECT_EQ(Drawing.ObjectsCount(), 4);
    UndoRedo = kept;
    log.AttachDrawing(nullptr);
}

} // namespace

/*
 * Tests of the 2D drawing's object list, block definitions, layer colours, views and free
 * listeners, each run on a fresh TQV_01Cmp2D filled with test marks. Objects get IDs from the
 * drawing's counter when added with -1, or keep the ID they are given. Several tests hold an
 * iterator open to show that the list then refuses adds, clears and lookups, and leaves the
 * drawing as it was. Others check that definitions referencing each other are freed with the cycle
 * reported, and that every free is announced to listeners first.
 */
#include "CADExceptions.h"
#include "ExpectError.h"
#include "FakeServices.h"
#include "FakeView.h"
#include "QVCmp.h"
#include "RecordingTree.h"
#include "TestMark.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using DrawingTest = DrawingClasses;

// Builds a definition with one mark at (1,1), passing -1 as its ID just as the tests do for
// objects whose ID the drawing picks.
std::unique_ptr<TSourceBlock2D> Definition(const char* name)
{
    std::vector<std::unique_ptr<TGraphicObject>> children;
    children.push_back(Mark(1, 1));
    return std::make_unique<TSourceBlock2D>(-1, StrToBlockName(name), std::move(children));
}

// Definitions A and B, each holding a reference to the other.
void MakeCycle(TQV_01Cmp2D& d)
{
    TSourceBlock2D* a = d.AddSourceBlock(Definition("A"));
    TSourceBlock2D* b = d.AddSourceBlock(Definition("B"));
    // A TBlock2D inside a definition counts as a reference to its source, so each of A and B keeps
    // the other referenced and neither can go first.
    a->Objects.Add(std::make_unique<TBlock2D>(-1, b));
    b->Objects.Add(std::make_unique<TBlock2D>(-1, a));
}

}  // namespace

TEST_F(DrawingTest, IdsComeFromTheCounterOrMoveItPastThemselves)
{
    TQV_01Cmp2D d;
    for (int i = 0; i < 3; ++i)
        d.AddObject(-1, Mark(i, 0));
    // An explicit ID above the counter moves the counter past it: after 10 the next counter ID is
    // 11.
    d.AddObject(10, Mark(0, 0));
    d.AddObject(-1, Mark(0, 0));
    // 5 lies below the counter (now 12), so it is taken as given and the counter stays; the second
    // 5 is accepted too, leaving two objects with one ID.
    TTestMark* first5 = d.AddObject(5, Mark(5, 0));
    d.AddObject(5, Mark(6, 0));
    EXPECT_EQ(IdsOf(d), (std::vector<int32_t>{0, 1, 2, 10, 11, 5, 5}));
    // The first object added with an ID is the one found by it.
    EXPECT_EQ(d.GetObject(5), first5);
    // 12 is the counter's next value, not yet handed out, so no object has it.
    EXPECT_EQ(d.GetObject(12), nullptr);
    EXPECT_EQ(first5->Owner, &d);
    // While an exclusive iterator is held, even a lookup by ID is refused.
    auto exclusive = d.ObjectsExclusiveIterator();
    ExpectError<ECADListBlocked>([&] { d.GetObject(5); },
                                 "TGraphicObjList.GetIterator: The list has exclusive iterator.");
}

TEST_F(DrawingTest, LayersOfAddedObjects)
{
    TQV_01Cmp2D d;
    d.CurrentLayer = 3;
    // AddObjectToLayer puts the object on the given layer without touching CurrentLayer, and a
    // plain AddObject still uses layer 3.
    TTestMark* onSeven = d.AddObjectToLayer(-1, 7, Mark(0, 0));
    EXPECT_EQ(onSeven->Layer, 7);
    EXPECT_EQ(d.CurrentLayer, 3);
    EXPECT_EQ(d.AddObject(-1, Mark(0, 0))->Layer, 3);

    TRecordingTree tree;
    d.TreeGeo = &tree;
    // The aux container takes the next counter ID (2, after the two marks) but is not entered in
    // the tree; the next ordinary object, ID 3, is.
    TContainer2D* aux = d.AddAuxContainer(std::make_unique<TContainer2D>(-1));
    EXPECT_FALSE(aux->ToBeSaved);
    EXPECT_FALSE(aux->UseLayerStyle);
    EXPECT_EQ(aux->ID, 2);
    EXPECT_TRUE(tree.Added.empty());
    d.AddObject(-1, Mark(0, 0));
    EXPECT_EQ(tree.Added, (std::vector<int32_t>{3}));
}

TEST_F(DrawingTest, AddingWhileTheListIsWalkedChangesNothing)
{
    TQV_01Cmp2D d;
    d.AddObject(-1, Mark(0, 0));
    auto obj = Mark(0, 0);
    {
        auto it = d.ObjectsIterator();
        // Add refuses while any iterator lives and never takes the object, so the moved-from
        // pointer still holds it.
        ExpectError<ECADListBlocked>([&] { d.AddObject(-1, std::move(obj)); },
                                     "TGraphicObjList.Add: The list has active iterators.");
    }
    ASSERT_NE(obj, nullptr);  // the caller still owns it
    // The refused add did not advance the counter, so the retry gets ID 1.
    EXPECT_EQ(d.NextObjectID, 1);
    EXPECT_EQ(d.AddObject(-1, std::move(obj))->ID, 1);
}

TEST_F(DrawingTest, DeleteObjectAndDeleteAll)
{
    TQV_01Cmp2D d;
    TRecordingTree tree;
    d.TreeGeo = &tree;
    for (int i = 0; i < 3; ++i)
        d.AddObject(-1, Mark(i, 0));
    // An unknown ID throws and leaves all three objects.
    ExpectError<ECADListObjNotFound>([&] { d.DeleteObject(9); }, "TCADCmp.DeleteObject: No object found");
    EXPECT_EQ(d.ObjectsCount(), 3);
    // A delete by ID removes the object from the list and from the tree.
    EXPECT_TRUE(d.DeleteObject(1));
    EXPECT_EQ(IdsOf(d), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(tree.Deleted, (std::vector<int32_t>{1}));

    // The definition lets the final checks show that clearing the objects leaves the source-block
    // counter alone.
    d.AddSourceBlock(Definition("X"));
    {
        // A clear refused while the list is walked keeps the objects, and their IDs stay taken.
        auto it = d.ObjectsIterator();
        d.DeleteAllObjects();
    }
    EXPECT_EQ(d.ObjectsCount(), 2);
    // The refused clear reset nothing, so the counter still hands out 3.
    EXPECT_EQ(d.AddObject(-1, Mark(0, 0))->ID, 3);
    // Without an iterator the clear empties the list and resets the object counter to 0, while the
    // source-block counter stays at 1.
    d.DeleteAllObjects();
    EXPECT_EQ(d.ObjectsCount(), 0);
    EXPECT_EQ(d.NextObjectID, 0);
    EXPECT_EQ(d.NextSourceBlockID, 1);
}

TEST_F(DrawingTest, ReferencedDefinitionsStayUntilTheirReferencesAreGone)
{
    TQV_01Cmp2D d;
    TSourceBlock2D* def = d.AddSourceBlock(Definition("DOOR"));
    d.AddObject(-1, std::make_unique<TBlock2D>(-1, def));
    d.AddObject(-1, std::make_unique<TInsert>(-1, def));
    // Both a TBlock2D and a TInsert count as references to the definition.
    EXPECT_EQ(def->References, 2);
    // By name, a referenced definition raises an error.
    ExpectError<ECADCoreException>([&] { d.DeleteSourceBlock(StrToBlockName("DOOR")); },
                                   "TQV_01Cmp2D.DeleteSourceBlock: Remove the references before the source");
    d.DeleteSourceBlock(def->ID);  // by ID: refused without an error
    EXPECT_EQ(d.SourceBlocksCount(), 1);
    // Deleting both referencing objects (IDs 0 and 1) brings the count to zero, so the delete by
    // name now succeeds.
    d.DeleteObject(0);
    d.DeleteObject(1);
    EXPECT_EQ(def->References, 0);
    d.DeleteSourceBlock(StrToBlockName("DOOR"));
    EXPECT_EQ(d.SourceBlocksCount(), 0);
    // Once the definition is gone, a lookup by name throws instead of returning null, and a delete
    // by ID throws as well.
    ExpectError<ECADListObjNotFound>([&] { d.FindSourceBlock(StrToBlockName("DOOR")); },
                                     "TQV_01Cmp2D.FindSourceBlock: Source block DOOR not found");
    ExpectError<ECADListObjNotFound>([&] { d.DeleteSourceBlock(0); },
                                     "TCADCmp.DeleteSourceBlock: No source block found");
}

TEST_F(DrawingTest, DrawingBlocksUsedByLaterBlocksAreDeletedToo)
{
    TQV_01Cmp2D d;
    TSourceBlock2D* a = d.AddSourceBlock(Definition("A"));
    TSourceBlock2D* b = d.AddSourceBlock(Definition("B"));
    // B uses A, and A was added first.
    b->Objects.Add(std::make_unique<TBlock2D>(-1, a));
    TSourceBlock2D* lib = d.AddSourceBlock(Definition("LIB"));
    lib->IsLibrary = true;
    // A goes with B although B, added later, references it; only the library block stays, and
    // DeleteLibraryBlocks then removes it.
    d.DeleteDrawingBlocks();
    EXPECT_EQ(d.SourceBlocksCount(), 1);
    EXPECT_EQ(d.FindSourceBlock(StrToBlockName("LIB")), lib);
    d.DeleteLibraryBlocks();
    EXPECT_EQ(d.SourceBlocksCount(), 0);
}

TEST_F(DrawingTest, DefinitionsReferencingEachOtherAreFreedWithTheCycleReported)
{
    {
        TQV_01Cmp2D d;
        MakeCycle(d);
        d.AddSourceBlock(Definition("FREE"));
        // Every definition, the cycle included, is freed before the throw reports the cycle, so
        // the count afterwards is zero.
        ExpectError<ECADSourceBlockIsReferenced>(
            [&] { d.FreeSourceBlocks(); },
            "TCADCmp.FreeSourceBlocks: Severe error\n\rThe drawing contains circular reference of source blocks. "
            "They will be not deleted !");
        EXPECT_EQ(d.SourceBlocksCount(), 0);
    }
    {
        // Definitions an object still uses stay, with what they use; the cycle goes.
        TQV_01Cmp2D d;
        MakeCycle(d);
        TSourceBlock2D* used = d.AddSourceBlock(Definition("USED"));
        TSourceBlock2D* user = d.AddSourceBlock(Definition("USER"));
        user->Objects.Add(std::make_unique<TBlock2D>(-1, used));
        TBlock2D* ref = d.AddObject(-1, std::make_unique<TBlock2D>(-1, user));
        // USER is still referenced by an object, so USER and what it uses stay and the object
        // still points at its source; A and B go and the cycle is still reported.
        EXPECT_THROW(d.FreeSourceBlocks(), ECADSourceBlockIsReferenced);
        EXPECT_EQ(d.SourceBlocksCount(), 2);
        EXPECT_EQ(ref->Source(), user);
        EXPECT_EQ(used->References, 1);
        // With the referencing object gone nothing holds USER, so a second free removes the rest
        // and throws nothing.
        d.DeleteAllObjects();
        d.FreeSourceBlocks();
        EXPECT_EQ(d.SourceBlocksCount(), 0);
    }
    // Destroying such a drawing frees everything (the leak checker would tell) and logs the
    // fault: a destructor has nobody to hand a report to, and shows no box.
    TFakeMainWindow window;
    TInstalledServices installed(&window);
    // Capture begins before the destructor runs, and the installed window records any message box
    // in Boxes.
    testing::internal::CaptureStderr();
    {
        TQV_01Cmp2D d;
        MakeCycle(d);
    }
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(window.Boxes.empty());
    EXPECT_NE(logged.find("circular reference"), std::string::npos) << logged;
}

TEST_F(DrawingTest, DefaultLayersColorSparesChangedLayers)
{
    TQV_01Cmp2D d;
    // Renaming layer 3 marks it changed, so the new default colour passes it over: its pen stays
    // at 0 while untouched layer 200 takes the colour and stays unmarked.
    d.Layers.GetLayer(3).SetName("Walls");
    d.SetDefaultLayersColor(0x0000FF);
    EXPECT_EQ(d.DefaultLayersColor(), 0x0000FF);
    EXPECT_EQ(d.Layers.GetLayer(200).Pen.Color(), 0x0000FF);
    EXPECT_FALSE(d.Layers.GetLayer(200).Modified);
    EXPECT_EQ(d.Layers.GetLayer(3).Pen.Color(), 0);
}

TEST_F(DrawingTest, ViewsAreRebuiltWithoutRenewingTheStock)
{
    TQV_01Cmp2D d;
    TFakeDrawingView a, b;
    d.AddView(&a);
    // The null entry causes no fault and no call when the views are repainted.
    d.AddView(nullptr);
    d.AddView(&b);
    d.RepaintViews();
    // Calls records the flag each rebuild received; one false per view is one rebuild with the
    // stock kept.
    EXPECT_EQ(a.Calls, (std::vector<bool>{false}));
    EXPECT_EQ(b.Calls, (std::vector<bool>{false}));
}

// A weak reference into the drawing, as the current label or bitmap hold one.
TEST_F(DrawingTest, EveryFreeIsAnnouncedFirst)
{
    auto d = std::make_unique<TQV_01Cmp2D>();
    std::vector<int32_t> announced;
    TGraphicObject* weak = nullptr;
    // The listener sees each object before it is freed and clears the weak pointer when the
    // announced object is the one it names.
    const int32_t handle = d->AddFreeListener([&](TGraphicObject& obj) {
        announced.push_back(obj.ID);
        if (&obj == weak)
            weak = nullptr;
    });
    for (int i = 0; i < 4; ++i)
        d->AddObject(-1, Mark(i, 0));
    weak = d->GetObject(2);
    d->DeleteObject(2);
    EXPECT_EQ(weak, nullptr);
    // The remaining objects are announced in list order, 0, 1, 3, after the 2 deleted alone.
    d->DeleteAllObjects();
    EXPECT_EQ(announced, (std::vector<int32_t>{2, 0, 1, 3}));

    announced.clear();
    TSourceBlock2D* def = d->AddSourceBlock(Definition("D"));
    d->AddObject(-1, std::make_unique<TBlock2D>(-1, def));
    d->AddObject(-1, Mark(0, 0));
    // DeleteAllObjects reset the counter, so the block reference and mark got 0 and 1; destroying
    // the drawing announces them and then a third free with ID 0, which comes with the definition.
    d.reset();
    EXPECT_EQ(announced, (std::vector<int32_t>{0, 1, 0}));

    TQV_01Cmp2D other;
    const int32_t h = other.AddFreeListener([&](TGraphicObject&) { ADD_FAILURE() << "removed listener called"; });
    // A removed listener is never called again, which the ADD_FAILURE inside would report.
    other.RemoveFreeListener(h);
    other.AddObject(-1, Mark(0, 0));
    other.DeleteObject(0);
    static_cast<void>(handle);
}

namespace {

// A mark whose display build fails, as one would when the view runs out of memory.
class TFailingMark : public TTestMark {
public:
    using TTestMark::TTestMark;
    // Throws from the display build, a step after the object entered the list.
    void BuildGL() override { throw ECADCoreException("display failed"); }
};

class TFailingTree : public TDrawingTree {
public:
    // Only the add fails; deletes and moves do nothing, so the drawing can still be torn down.
    void AddObjectNode(TGraphicObject&) override { throw ECADCoreException("tree failed"); }
    void DeleteObjectNode(TGraphicObject&) override {}
    void MoveGeoTreeObjectNode(TGraphicObject&) override {}
};

} // namespace

// A step after the object entered the list failed: the caller's pointer still owned the object,
// and freeing the drawing freed it a second time.
TEST_F(DrawingTest, AnAddThatFailsAfterTheListTookTheObjectLeavesOneOwner)
{
    struct TCase {
        const char* Name;
        bool FailingDisplay, FailingEvent, FailingTree;
    };
    const std::vector<TCase> cases = {
        {"display", true, false, false},
        {"add event", false, true, false},
        {"tree", false, false, true},
    };
    // Each failing step is tried on its own and again inside a bulk-add run.
    for (const bool bulk : {false, true})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (bulk ? " in a bulk add" : ""));
            TQV_01Cmp2D d;
            TFailingTree tree;
            if (c.FailingTree)
                d.TreeGeo = &tree;
            if (c.FailingEvent)
                d.OnAddObject = [](TQV_01Cmp&, TGraphicObject&) { throw ECADCoreException("event failed"); };
            TTestMark* raw = nullptr;
            {
                // The optional lets one body cover both modes; the run ends with this block, after
                // the failed add.
                std::optional<TQV_01Cmp::TBulkAdd> run;
                if (bulk)
                    run.emplace(d, 2);
                std::unique_ptr<TTestMark> obj =
                    c.FailingDisplay ? std::make_unique<TFailingMark>(-1, 1, 2) : Mark(1, 2);
                raw = obj.get();
                // The add throws, yet obj is emptied, the count is 1 and ID 0 finds raw: the
                // drawing is the object's one owner.
                EXPECT_THROW(d.AddObject(-1, std::move(obj)), ECADCoreException);
                EXPECT_EQ(obj, nullptr);
                ASSERT_EQ(d.ObjectsCount(), 1);
                EXPECT_EQ(d.GetObject(0), raw);
            }
            // The run let go of the list's lock however its adds ended: another thread gets in.
            TGraphicObject* found = nullptr;
            std::thread([&] { found = d.GetObject(0); }).join();
            EXPECT_EQ(found, raw);
            // The drawing alone frees it (ASan reports a double free otherwise).
        }
}

// Listeners that add or remove listeners while the drawing announces a free.
TEST_F(DrawingTest, ListenersMayChangeTheListenersWhileAnnounced)
{
    TQV_01Cmp2D d;
    for (int i = 0; i < 3; ++i)
        d.AddObject(-1, Mark(i, 0));
    std::vector<std::string> heard;
    std::vector<int32_t> added;
    int32_t self = 0;
    // Adds many listeners on its first call, enough to move a vector's storage under it.
    d.AddFreeListener([&](TGraphicObject& obj) {
        heard.push_back("adder " + std::to_string(obj.ID));
        // added is empty only on the first call, so the 64 listeners are added once, and only the
        // one with i == 0 records anything.
        if (added.empty())
            for (int i = 0; i < 64; ++i)
                added.push_back(d.AddFreeListener([&, i](TGraphicObject& o) {
                    if (i == 0)
                        heard.push_back("added " + std::to_string(o.ID));
                }));
        heard.push_back("adder still here " + std::to_string(obj.ID));
    });
    // Removes itself on its first call, and uses its own captures afterwards.
    const std::string name = "remover";
    // The lambda reads self, so the handle must be stored before any free is announced; name is
    // captured by copy for use after the listener removed itself.
    self = d.AddFreeListener([&, name](TGraphicObject& obj) {
        d.RemoveFreeListener(self);
        heard.push_back(name + " " + std::to_string(obj.ID));
    });
    d.DeleteObject(0);
    d.DeleteObject(1);
    // Listeners added while object 0 is announced do not hear it, and the remover runs only for 0;
    // for object 1 the first added listener is heard after the adder.
    EXPECT_EQ(heard, (std::vector<std::string>{"adder 0", "adder still here 0", "remover 0", "adder 1",
                                               "adder still here 1", "added 1"}));
    // With every added listener removed only the adder is left, and it adds no more since added is
    // not empty.
    for (int32_t h : added)
        d.RemoveFreeListener(h);
    heard.clear();
    d.DeleteObject(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"adder 2", "adder still here 2"}));
}

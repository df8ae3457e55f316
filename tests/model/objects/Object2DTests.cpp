/*
 * Exercises the 2D drawing object's placement: a base transform and an optional model (preview)
 * transform, each dropped when set to the exact identity, composed base first, and folded into the
 * base by ApplyTransform, CommitTransform, Assign and saving. Records are read according to a
 * version tag, with a 3x3 or 4x4 matrix, and written back in the current 4x4 form; short records
 * throw ECADFileNotValid. Other cases check class-preserving copies, hit codes against the box
 * widened by the aperture and against a handler's control point, visibility in a rectangle, and
 * the 3D box feeding the plan box. The last cases check that shared placements and handler rows
 * survive other objects being freed in any order.
 */
#include "CADExceptions.h"
#include "QVEntity.h"
#include "QVGeometry.h"
#include "QVMatrix.h"
#include "QVObject2D.h"
#include "RecordBytes.h"
#include "SavedBytes.h"
#include "TestBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace RecordBytes;

// ID 0x01020304, layer 7, visible and enabled.
const std::string Head = "04030201 07 03 ";

// Moves in the plane only, with a z offset of 0, so results can be compared with IsEqual against
// this matrix.
TMatrix4 Translation(double dx, double dy) { return TMatrix4::CreateTranslation(dx, dy, 0); }

// A missing matrix counts as unequal, so the EXPECT_TRUE fails instead of dereferencing null when
// the object has dropped its matrix.
bool SameMatrix(const TMatrix4* m, const TMatrix4& expected) { return m && m->IsEqual(expected); }

// Picks control point 0 at a fixed place.
class TFixedPointHandler : public TObject2DHandler {
public:
    explicit TFixedPointHandler(TPoint2D at) : At(at) {}
    // Reports control point 0 only when the fixed point lies within the aperture of pt and is no
    // farther than the best distance so far. On a hit it lowers dist to that distance, so the
    // caller keeps the nearest candidate.
    int32_t PickControlPoint(const TObject2D&, const TPoint2D& pt, double& dist, double aperture) const override
    {
        double d;
        // Equal distances count as a hit, so a control point exactly as far away as the current
        // best still wins.
        if (NearPoint2D(At, pt, d, aperture) && d <= dist) {
            dist = d;
            return 0;
        }
        return HitMiss;
    }
    TPoint2D At;
};

}  // namespace

// A fresh object has neither matrix, so GetModelTransform falls back to the identity. The box
// corners start at zero.
TEST(Object2D, NewObjectHasNoTransformAndAZeroBox)
{
    TObject2D obj(5);
    EXPECT_EQ(obj.BaseTransform(), nullptr);
    EXPECT_EQ(obj.ModelTransform(), nullptr);
    EXPECT_FALSE(obj.HasTransform());
    EXPECT_TRUE(obj.GetModelTransform().IsEqual(IdentityMatrix));
    EXPECT_EQ(obj.Box.First.X, 0);
    EXPECT_EQ(obj.Box.Second.Y, 0);
    // Converting the box to a TRect2D gives corner points whose homogeneous weight W is 1.
    EXPECT_EQ(TRect2D(obj.Box).First.W, 1);
    EXPECT_EQ(obj.Handler(), nullptr);
}

TEST(Object2D, OnlyTheExactIdentityDropsAMatrix)
{
    TMatrix4 offByOneBit;
    // Raises only the last element by one unit in the last place, so the matrix differs from the
    // identity in a single bit and must still be kept.
    offByOneBit.M[15] = std::nextafter(1.0, 2.0);
    struct Case {
        const char* name;
        TMatrix4 m;
        bool kept;
    };
    const Case cases[] = {
        {"identity", IdentityMatrix, false},
        {"last bit differs", offByOneBit, true},
        {"translation", Translation(1, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObject2D obj(1);
        // A translation is set first, so each case checks that setting the identity drops an
        // existing matrix, not only that none is created.
        obj.SetModelTransform(Translation(3, 3));
        obj.SetModelTransform(c.m);
        EXPECT_EQ(obj.ModelTransform() != nullptr, c.kept);
        obj.SetBaseTransform(Translation(3, 3));
        obj.SetBaseTransform(c.m);
        EXPECT_EQ(obj.BaseTransform() != nullptr, c.kept);
        EXPECT_EQ(obj.HasTransform(), c.kept);
    }
}

TEST(Object2D, TransformByAccumulatesUntilApplied)
{
    TObject2D obj(1);
    // Two (1, 0) moves compose into one (2, 0) model matrix. The base stays absent until
    // ApplyTransform folds the model into it and clears the model.
    obj.TransformBy(Translation(1, 0));
    obj.TransformBy(Translation(1, 0));
    EXPECT_EQ(obj.BaseTransform(), nullptr);
    EXPECT_TRUE(SameMatrix(obj.ModelTransform(), Translation(2, 0)));
    obj.ApplyTransform();
    EXPECT_TRUE(SameMatrix(obj.BaseTransform(), Translation(2, 0)));
    EXPECT_EQ(obj.ModelTransform(), nullptr);
}

// Both transforms share one block: dropping the model transform must not take the base with it.
TEST(Object2D, DroppingTheModelTransformKeepsTheBase)
{
    TObject2D obj(1);
    obj.SetBaseTransform(Translation(1, 0));
    obj.SetModelTransform(Translation(0, 1));
    obj.SetModelTransform(IdentityMatrix);
    EXPECT_TRUE(SameMatrix(obj.BaseTransform(), Translation(1, 0)));
    EXPECT_EQ(obj.ModelTransform(), nullptr);
    EXPECT_TRUE(obj.HasTransform());
}

TEST(Object2D, BaseActsBeforeModel)
{
    TObject2D obj(1);
    obj.SetBaseTransform(TMatrix4::CreateRotation(true, 90));
    obj.SetModelTransform(Translation(5, 0));
    // The base rotation takes (1, 0) to (0, 1), and the model translation then takes it to (5, 1).
    // In the other order the point would land at (0, 6).
    const TPoint2D p = obj.GetModelTransform().TransformPoint2D({1, 0, 1});
    EXPECT_NEAR(p.X, 5, 1e-12);
    EXPECT_NEAR(p.Y, 1, 1e-12);
    // WorldToObject inverts the combined matrix, bringing (5, 1) back to (1, 0).
    const TPoint2D back = obj.WorldToObject(p);
    EXPECT_NEAR(back.X, 1, 1e-12);
    EXPECT_NEAR(back.Y, 0, 1e-12);
}

TEST(Object2D, LoneMatrixIsReturnedBitForBit)
{
    // A product with the identity would turn an infinity into NaN (infinity times 0).
    TMatrix4 odd;
    odd.M[8] = -std::numeric_limits<double>::infinity();
    for (bool asBase : {true, false}) {
        SCOPED_TRACE(asBase ? "base" : "model");
        TObject2D obj(1);
        if (asBase)
            obj.SetBaseTransform(odd);
        else
            obj.SetModelTransform(odd);
        // With only one matrix present, the getter must hand back that matrix as it is. The memcmp
        // compares raw bits, so any arithmetic that touched the infinity would show.
        const TMatrix4 m = obj.GetModelTransform();
        EXPECT_EQ(std::memcmp(m.M.data(), odd.M.data(), sizeof(double) * 16), 0);
    }
}

TEST(Object2D, ChildTransformActsBeforeTheEnclosingOne)
{
    // A child moved by (1, 0) inside a container turned by 90 degrees lands on (0, 1): the same
    // place a pick finds it by mapping the point into the container's space first.
    TObject2D child(1);
    child.SetBaseTransform(Translation(1, 0));
    const TMatrix4 container = TMatrix4::CreateRotation(true, 90);
    // GetModelTransformIn applies the child's own matrix before the container's: the origin moves
    // to (1, 0) and is then turned to (0, 1).
    const TPoint2D shown = child.GetModelTransformIn(container).TransformPoint2D({0, 0, 1});
    EXPECT_NEAR(shown.X, 0, 1e-12);
    EXPECT_NEAR(shown.Y, 1, 1e-12);

    TMatrix4 inverse;
    // Undoing the container's rotation on the shown point must give the same spot as the child's
    // own transform alone.
    inverse.Invert(container);
    const TPoint2D inContainer = inverse.TransformPoint2D(shown);
    const TPoint2D picked = child.GetModelTransform().TransformPoint2D({0, 0, 1});
    EXPECT_NEAR(inContainer.X, picked.X, 1e-12);
    EXPECT_NEAR(inContainer.Y, picked.Y, 1e-12);
}

TEST(Object2D, SingularTransformInvertsToTheIdentity)
{
    TObject2D obj(1);
    // A zero scale has no inverse. WorldToObject then maps through the identity, so (3, 4) comes
    // back unchanged.
    obj.SetModelTransform(TMatrix4::CreateScale(0, 0, 0));
    const TPoint2D p = obj.WorldToObject({3, 4, 1});
    EXPECT_EQ(p.X, 3);
    EXPECT_EQ(p.Y, 4);
}

TEST(Object2D, ResetTransformDropsBoth)
{
    TObject2D obj(1);
    obj.SetBaseTransform(Translation(1, 1));
    obj.SetModelTransform(Translation(2, 2));
    obj.ResetTransform();
    EXPECT_FALSE(obj.HasTransform());
}

TEST(Object2D, MoveByTranslatesByTheCartesianDifference)
{
    TObject2D obj(1);
    // The points are homogeneous: (6, 4, 2) is (3, 2) and (1, 1, 1) is (1, 1), so the move is (2,
    // 1).
    obj.MoveBy({6, 4, 2}, {1, 1, 1});
    EXPECT_TRUE(SameMatrix(obj.ModelTransform(), Translation(2, 1)));
}

TEST(Object2D, StyledObjectUsesItsOwnPen)
{
    // This constructor takes a colour, a line width and an initial model transform, and switches
    // the layer style off.
    TObject2D obj(9, 0x0000FF, 3, Translation(1, 2));
    EXPECT_FALSE(obj.UseLayerStyle);
    EXPECT_EQ(obj.LineWidth, 3);
    EXPECT_EQ(obj.Color, 0x0000FF);
    EXPECT_TRUE(SameMatrix(obj.ModelTransform(), Translation(1, 2)));
}

TEST(Object2D, RecordByVersionTag)
{
    struct Case {
        const char* name;
        const char* tag;
        std::string hex;
        bool hasBase;
    };
    const Case cases[] = {
        {"current tag, translation", "QV-3.6", Head + Translation4, true},
        {"current tag, identity", "QV-3.6", Head + Identity4, false},
        {"first 4x4 tag", "QV-003", Head + Translation4, true},
        {"last 3x3 tag", "QV-002", Head + Translation3, true},
        {"old tag, identity", "CAD422", Head + Identity3, false},
        {"oldest tag", "CAD3  ", Head + Translation3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = HexBytes(c.hex);
        TStreamReader r(bytes);
        // The tag selects the record layout. Here QV-3.6 and QV-003 carry a 4x4 matrix, while
        // QV-002, CAD422 and CAD3 carry a 3x3 one. An identity in the record leaves no base
        // matrix.
        TObject2D obj(r, c.tag);
        // AtEnd confirms that the reader consumed exactly the matrix the tag calls for, no more
        // and no less.
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(obj.ID, 0x01020304);
        EXPECT_EQ(obj.Layer, 7);
        EXPECT_EQ(obj.ModelTransform(), nullptr);
        if (c.hasBase)
            EXPECT_TRUE(SameMatrix(obj.BaseTransform(), Translation(2, -1)));
        else
            EXPECT_EQ(obj.BaseTransform(), nullptr);
        // Whatever the tag read, the object writes the current record.
        EXPECT_EQ(Saved(obj), HexBytes(c.hasBase ? Head + Translation4 : Head + Identity4));
    }
}

TEST(Object2D, TruncatedRecordIsRefused)
{
    struct Case {
        const char* name;
        const char* tag;
        std::string hex;
    };
    const Case cases[] = {
        {"4x4 short by one byte", "QV-3.6", Head + Identity4.substr(0, Identity4.size() - 3)},
        {"3x3 where a 4x4 is due", "QV-003", Head + Identity3},
        {"3x3 short", "CAD422", Head + D1},
        {"head only", "QV-3.6", Head},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = HexBytes(c.hex);
        TStreamReader r(bytes);
        // Each short input must throw from the constructor rather than leave a half-read object.
        EXPECT_THROW(TObject2D(r, c.tag), ECADFileNotValid);
    }
}

TEST(Object2D, SavingBakesTheModelTransformIntoTheBase)
{
    TObject2D obj(0x01020304);
    obj.Layer = 7;
    obj.SetBaseTransform(Translation(1, 0));
    obj.SetModelTransform(Translation(1, -1));
    // Saving folds the model (1, -1) into the base (1, 0) and writes a (2, -1) translation. The
    // object itself is left in that folded state.
    EXPECT_EQ(Saved(obj), HexBytes(Head + Translation4));
    EXPECT_TRUE(SameMatrix(obj.BaseTransform(), Translation(2, -1)));
    EXPECT_EQ(obj.ModelTransform(), nullptr);
}

TEST(Object2D, AssignCopiesPlacementBoxAndHandlerButNotColour)
{
    const TFixedPointHandler handler(TPoint2D{0, 0, 1});
    TObject2D source(1);
    source.SetBaseTransform(Translation(1, 0));
    source.SetModelTransform(Translation(0, 1));
    source.Box = MakeRect2D(1, 2, 3, 4);
    source.Color = 0x123456;
    source.SetHandler(&handler);
    source.Visible = false;

    TObject2D target(2);
    target.SetModelTransform(Translation(9, 9));
    // Assign keeps the target's ID but takes visibility, box and handler. It also takes the
    // source's placement with the source's preview folded in, so base (1, 0) plus model (0, 1)
    // becomes base (1, 1). The target's own (9, 9) preview is discarded, and its colour stays 0.
    target.Assign(source);
    EXPECT_EQ(target.ID, 2);
    EXPECT_FALSE(target.Visible);
    EXPECT_TRUE(SameMatrix(target.BaseTransform(), Translation(1, 1)));
    EXPECT_EQ(target.ModelTransform(), nullptr);
    EXPECT_EQ(target.Box.Second.Y, 4);
    EXPECT_EQ(target.Color, 0);
    EXPECT_EQ(target.Handler(), &handler);

    // Assigning an object to itself must leave its placement intact.
    target.Assign(target);
    EXPECT_TRUE(SameMatrix(target.BaseTransform(), Translation(1, 1)));
}

TEST(Object2D, CopyKeepsTheExactClassAndPlacement)
{
    TObject3D source(4);
    source.SetBaseTransform(Translation(1, 0));
    // The copy is made through the base class yet must be a TObject3D, not a sliced TObject2D, and
    // it must carry the base transform over.
    const std::unique_ptr<TGraphicObject> copy = CopyGraphicObject(source);
    const auto* o = dynamic_cast<const TObject3D*>(copy.get());
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(SameMatrix(o->BaseTransform(), Translation(1, 0)));
}

TEST(Object2D, HitTestCodes)
{
    struct Case {
        const char* name;
        bool enabled;
        bool withHandler;
        TPoint2D pt;
        int32_t code;
        double dist;
    };
    // Box (0, 0)-(10, 10), aperture 1; the handler's point sits at (12, 5), outside the box.
    const Case cases[] = {
        {"inside the box", true, false, {5, 5, 1}, HitInsideBox, 1},
        {"on the enlarged box's corner", true, false, {11, -1, 1}, HitInsideBox, 1},
        {"just outside", true, false, {11.001, 5, 1}, HitMiss, 1e8},
        {"disabled, on the box", false, false, {5, 5, 1}, HitMiss, 1e8},
        {"control point outside the box", true, true, {12.5, 5, 1}, 0, 0.5},
        {"control point beats the box", true, true, {11, 5, 1}, 0, 1},
        {"disabled, on the control point", false, true, {12, 5, 1}, HitMiss, 1e8},
    };
    // The handler's point at (12, 5) lies 2 beyond the box's right edge, so with an aperture of 1
    // only the handler can hit there.
    const TFixedPointHandler handler(TPoint2D{12, 5, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObject2D obj(1);
        obj.Box = MakeRect2D(0, 0, 10, 10);
        obj.Enabled = c.enabled;
        if (c.withHandler)
            obj.SetHandler(&handler);
        // dist starts at -1, so every case proves HitTest writes it. It becomes the aperture on a
        // box hit, the handler's distance on a control point hit, and 1e8 on a miss.
        double dist = -1;
        EXPECT_EQ(obj.HitTest(c.pt, dist, 1), c.code);
        EXPECT_DOUBLE_EQ(dist, c.dist);
    }
}

TEST(Object2D, VisibleInRectangle)
{
    struct Case {
        const char* name;
        TRect2D rect;
        bool visible;
        bool expected;
    };
    const Case cases[] = {
        {"overlapping", MakeRect2D(5, 5, 20, 20), true, true},
        {"touching the right edge", MakeRect2D(10, 0, 20, 10), true, true},
        {"touching the bottom edge", MakeRect2D(0, -5, 10, 0), true, true},
        {"apart", MakeRect2D(10.5, 0, 20, 10), true, false},
        {"inside but invisible", MakeRect2D(-5, -5, 20, 20), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObject2D obj(1);
        obj.Box = MakeRect2D(0, 0, 10, 10);
        obj.Visible = c.visible;
        // A rectangle that only touches the box's edge still counts. A gap of 0.5, or a hidden
        // object, gives false.
        EXPECT_EQ(obj.IsVisibleIn(c.rect), c.expected);
    }
}

TEST(Object3D, Box3DSetsThePlanBox)
{
    TObject3D obj(1);
    EXPECT_EQ(obj.Box3D.Second.Z, 0);
    EXPECT_EQ(obj.Box3D.First.W, 1);
    // SetBox3D also projects onto the plan box: X and Y come from both corners, and Z is dropped.
    obj.SetBox3D(MakeRect3D(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(obj.Box3D.Second.Z, 6);
    EXPECT_EQ(obj.Box.First.X, 1);
    EXPECT_EQ(obj.Box.First.Y, 2);
    EXPECT_EQ(obj.Box.Second.X, 4);
    EXPECT_EQ(obj.Box.Second.Y, 5);
}

// An edit commits its matrix in one step; the object ends as after the two steps it stands for.
TEST(Object2D, CommitTransformIsSetModelThenApply)
{
    struct Case {
        const char* name;
        std::optional<TMatrix4> base, model, commit;
    };
    const Case cases[] = {
        {"nothing, identity", std::nullopt, std::nullopt, IdentityMatrix},
        {"nothing, translation", std::nullopt, std::nullopt, Translation(3, -2)},
        {"base, identity", TMatrix4::CreateRotation(true, 30), std::nullopt, IdentityMatrix},
        {"base, rotation", Translation(1, 2), std::nullopt, TMatrix4::CreateRotation(true, 45)},
        {"preview left, translation", Translation(1, 2), Translation(9, 9), Translation(-1, -2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two identical lines: one is committed in a single call, the other by SetModelTransform
        // and then ApplyTransform.
        TLine2D once(1, {0, 0, 1}, {4, 1, 1}), twice(2, {0, 0, 1}, {4, 1, 1});
        for (TLine2D* l : {&once, &twice}) {
            if (c.base)
                l->SetBaseTransform(*c.base);
            if (c.model)
                l->SetModelTransform(*c.model);
        }
        // As with SetModelTransform, the committed matrix replaces any preview left on the object
        // rather than composing with it, as the preview-left case shows.
        once.CommitTransform(*c.commit);
        twice.SetModelTransform(*c.commit);
        twice.ApplyTransform();
        EXPECT_EQ(once.ModelTransform(), nullptr);
        EXPECT_EQ(once.BaseTransform() != nullptr, twice.BaseTransform() != nullptr);
        if (twice.BaseTransform()) {
            EXPECT_TRUE(SameMatrix(once.BaseTransform(), *twice.BaseTransform()));
        }
        // The boxes are compared byte for byte, so both paths must produce the very same box, not
        // one that is merely close.
        EXPECT_EQ(std::memcmp(&once.Box, &twice.Box, sizeof(once.Box)), 0);
    }
}

// An edit of many objects commits its matrix for all of them at once; each object ends as if
// it alone had been committed, whether it shared its placement with its neighbours or not.
TEST(Object2D, CommitOfManyIsTheCommitOfEach)
{
    struct Case {
        const char* name;
        TMatrix4 commit;
    };
    const Case cases[] = {
        {"translation", Translation(3, -2)},
        {"rotation", TMatrix4::CreateRotation(true, 30)},
        {"identity", IdentityMatrix},
    };
    // Runs of objects placed alike and apart, with previews left on some, across the blocks
    // the commit works in.
    const auto place = [](TLine2D& l, size_t i) {
        // Placements mix runs of shared and distinct matrices. An index i with i % 7 == 3 gets its
        // own translation; otherwise i % 3 == 1 gets the common scale, and the rest stay unplaced.
        // Independently, every i with i % 11 == 5 carries a preview.
        if (i % 7 == 3)
            l.SetBaseTransform(Translation(double(i), 1));
        else if (i % 3 == 1)
            l.SetBaseTransform(TMatrix4::CreateScale(2, 2, 1));
        if (i % 11 == 5)
            l.SetModelTransform(Translation(0, 5));
    };
    constexpr size_t n = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<TLine2D>> many, each;
        std::vector<TObject2D*> all;
        for (size_t i = 0; i < n; ++i) {
            for (auto* list : {&many, &each}) {
                list->push_back(
                    std::make_unique<TLine2D>(int32_t(i), TPoint2D{0, 0, 1}, TPoint2D{4, double(i), 1}));
                place(*list->back(), i);
            }
            all.push_back(many.back().get());
        }
        size_t told = 0;
        // The callback receives consecutive slices of the input in order. The assertion checks
        // that each slice starts where the previous one ended, and told reaching n shows that none
        // is skipped or repeated.
        TObject2D::CommitTransform(all, c.commit, [&](std::span<TObject2D* const> block) {
            ASSERT_EQ(block.data(), all.data() + told);
            told += block.size();
        });
        EXPECT_EQ(told, n);
        for (size_t i = 0; i < n; ++i) {
            each[i]->CommitTransform(c.commit);
            ASSERT_EQ(many[i]->ModelTransform(), nullptr) << i;
            ASSERT_EQ(many[i]->BaseTransform() != nullptr, each[i]->BaseTransform() != nullptr) << i;
            if (each[i]->BaseTransform()) {
                // Raw bits are compared, so the batch commit must compute exactly what a single
                // commit does.
                ASSERT_EQ(std::memcmp(many[i]->BaseTransform()->M.data(), each[i]->BaseTransform()->M.data(),
                                      sizeof(TMatrix4::M)),
                          0)
                    << i;
            }
            ASSERT_EQ(std::memcmp(&many[i]->Box, &each[i]->Box, sizeof(TBox2D)), 0) << i;
        }
        // Freed in another order than they were placed: shared placements outlive each holder.
        for (size_t i = 0; i < n; i += 2)
            many[i].reset();
        // The odd survivors are read after their even neighbours are freed, so a placement they
        // share must outlive the first holder that goes.
        for (size_t i = 1; i < n; i += 2)
            ASSERT_EQ(many[i]->Box.Second.Y, each[i]->Box.Second.Y) << i;
    }
}

// Placements are shared and own handlers live in a table beside the objects: each object keeps
// its own while thousands of others get theirs and go, in any order.
TEST(Object2D, TransformsStayWithTheirObjectsAsOthersComeAndGo)
{
    struct Case {
        const char* name;
        bool (*freed)(size_t i, size_t n);
    };
    const Case cases[] = {
        {"every second", [](size_t i, size_t) { return i % 2 == 0; }},
        {"the first half", [](size_t i, size_t n) { return i < n / 2; }},
        {"all but every seventh", [](size_t i, size_t) { return i % 7 != 3; }},
    };
    constexpr size_t n = 5000;
    const TFixedPointHandler handler({0, 0, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<TObject2D>> objects;
        for (size_t i = 0; i < n; ++i) {
            objects.push_back(std::make_unique<TObject2D>(static_cast<int32_t>(i)));
            // Each object gets a distinct translation, and every third one a handler, so a
            // mixed-up row would show as a wrong matrix or a wrong handler.
            objects.back()->SetBaseTransform(Translation(double(i), 0));
            if (i % 3 == 0)
                objects.back()->SetHandler(&handler);
        }
        // Freed from the last down, so rows leave the table in another order than they came.
        for (size_t i = n; i-- > 0;)
            if (c.freed(i, n))
                objects[i].reset();
        for (size_t i = 0; i < n; ++i) {
            // Freed slots are skipped; only the survivors are checked.
            if (!objects[i])
                continue;
            ASSERT_TRUE(SameMatrix(objects[i]->BaseTransform(), Translation(double(i), 0))) << i;
            ASSERT_EQ(objects[i]->Handler(), i % 3 == 0 ? &handler : nullptr) << i;
            // ResetTransform must clear only the matrices. The handler check after it confirms
            // that the handler row is not dropped along with them.
            objects[i]->ResetTransform();
            EXPECT_EQ(objects[i]->BaseTransform(), nullptr);
            ASSERT_EQ(objects[i]->Handler(), i % 3 == 0 ? &handler : nullptr) << i;
        }
    }
}

// The shapes of the tool records in the 3D view: a mill tool's profile by its type, its solid of
// revolution, a lathe insert's extrusion and the cross marker.
#include "SceneNodes.h"
#include "UnitToolShapes.h"
#include "UnitUtensili.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the shapes built from tool records: MillToolProfile gives a polyline of (radius, height)
// points that starts at the tip's centre (0, 0) and ends on the axis at the tool's length, and
// MakeToolModel puts one scene node for a mill, lathe insert or laser record into a group. Mill
// fills only type, diameter and length, so each case sets just the extra fields its type uses.
TDatiUtFresa Mill(int32_t Type, double Diameter, double Length)
{
    TDatiUtFresa m;
    m.ToolType = Type;
    m.Diameter = Diameter;
    m.Length = static_cast<float>(Length);
    return m;
}

TEST(ToolShapes, MillProfilesRunFromTheTipToTheShankByType)
{
    struct TCase {
        const char* Name;
        TDatiUtFresa Tool;
        size_t Points;
        TVector2D Second;     // the point after the tip's centre
        TVector2D BeforeSide; // the last point before the side (r, L)
    };
    TDatiUtFresa toro = Mill(mtToro, 10, 30);
    toro.CornerRadius = 2;
    TDatiUtFresa cone = Mill(mtConico, 10, 30);
    cone.Angle = 45;
    cone.FlatDiameter = 2;
    // Worked values: the toro's flat runs to 5 - 2 = 3 before its corner rises to (5, 2); the
    // cone's flat radius 1 climbs at 45 degrees to radius 5, so 4 up; the point's side starts at
    // 5·tan 30° ≈ 2.887.
    const std::vector<TCase> cases = {
        {"flat", Mill(mtFlat, 10, 30), 4, {5, 0}, {5, 0}},
        {"toro reaches the side", toro, 11, {3, 0}, {5, 2}},
        {"ball",
         Mill(mtSferico, 10, 30),
         13,
         {5 * std::cos(279 * M_PI / 180), 5 + 5 * std::sin(279 * M_PI / 180)},
         {5, 5}},
        {"cone", cone, 5, {1, 0}, {5, 4}},
        {"cone of a new record (angle 0)", Mill(mtConico, 10, 30), 4, {5, 0}, {5, 0}},
        {"point", Mill(mtPunta, 10, 30), 4, {5, 5 * std::tan(M_PI / 6)}, {5, 5 * std::tan(M_PI / 6)}},
        {"undefined", Mill(mtUndefined, 10, 30), 3, {5, 30}, {0, 0}},
        {"diameter 0", Mill(mtFlat, 0, 30), 4, {0, 0}, {0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<TVector2D> p = MillToolProfile(c.Tool);
        ASSERT_EQ(p.size(), c.Points);
        for (const TVector2D& v : p) {
            EXPECT_TRUE(std::isfinite(v.X) && std::isfinite(v.Y));
        }
        EXPECT_EQ(p.front().X, 0);
        EXPECT_EQ(p.front().Y, 0);
        EXPECT_NEAR(p[1].X, c.Second.X, 1e-12);
        EXPECT_NEAR(p[1].Y, c.Second.Y, 1e-12);
        // Only the undefined type gives three points, jumping from the tip straight to (5, 30), so
        // it has no point before a side to check.
        if (c.Points > 3) {
            EXPECT_NEAR(p[p.size() - 3].X, c.BeforeSide.X, 1e-12);
            EXPECT_NEAR(p[p.size() - 3].Y, c.BeforeSide.Y, 1e-12);
        }
        EXPECT_EQ(p.back().X, 0);
        EXPECT_NEAR(p.back().Y, c.Tool.Length, 1e-6);
    }
}

TEST(ToolShapes, ModelsOfEachKind)
{
    TSceneGroup group;
    // A flat mill of diameter 10 and length 30 should fill radius 5 around the axis and Z from 0
    // to 30.
    MakeToolModel(Mill(mtFlat, 10, 30), group, 2, 0.01);
    ASSERT_EQ(group.Count(), 1);
    auto* mesh = dynamic_cast<TMesh*>(group.Child(0));
    ASSERT_NE(mesh, nullptr);
    TVector3D lo, hi;
    ASSERT_TRUE(mesh->Extents(lo, hi));
    EXPECT_NEAR(hi.X, 5, 1e-5);
    EXPECT_NEAR(lo.Y, -5, 0.05);
    EXPECT_NEAR(hi.Z, 30, 1e-5);
    EXPECT_NEAR(lo.Z, 0, 1e-5);

    TSceneGroup lathe;
    TDatiUtTornio insert;
    insert.Diameter = 0.4;
    insert.W1 = insert.W2 = 10;
    MakeToolModel(insert, lathe, 2, 0.01);
    auto* solid = dynamic_cast<TExtrusionNode*>(lathe.Child(0));
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->Height(), -0.1);
    EXPECT_GT(solid->Contour().size(), 5u);

    TSceneGroup laser;
    MakeToolModel(TDatiLaser(), laser, 3, 0.01);
    auto* cross = dynamic_cast<TLineStrip*>(laser.Child(0));
    ASSERT_NE(cross, nullptr);
    // A cross of size 3 has five nodes, the second reaching X = 3.
    EXPECT_EQ(CrossMarkerNodes(3).size(), 5u);
    EXPECT_EQ(CrossMarkerNodes(3)[1].X, 3);
}

} // namespace

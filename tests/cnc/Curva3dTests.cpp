/*
 * Checks how a 3D NC curve is saved to a stream, read back and drawn. A sample curve is saved,
 * read under a stream tag and saved again to compare bytes. Cut, miscounted or non-finite streams
 * must raise the one invalid-file error and leave the curve empty. An older tag reads a record
 * that has no word and no ID. The last test turns vertices into 2D lines and arcs.
 */
#include "UnitCurva3d.h"

#include "CADExceptions.h"
#include "ExpectError.h"
#include "QVCmp.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The text every refused stream must carry.
const std::string InvalidStreamText = "A record in it is cut short or holds values that cannot be.";

// Every field and vertex differs from the defaults, so a field dropped in the round trip shows up.
TCurvaNci3d SampleCurve()
{
    TCurvaNci3d c;
    c.ID = 17;
    c.ReversedWord = 42;
    c.Closed = 1;
    c.Code = 82;
    c.AddVertex(TAVertice3d::CreateFull(0, {1, 2, -0.5}, {}, 3));
    c.AddVertex(TAVertice3d::CreateFull(1, {5, 2, -0.5}, {3, 2, -0.5}, 4));
    c.AddVertex(TAVertice3d::CreateFull(-1, {1, 2, -1}, {3, 2, -1}, 5));
    return c;
}

std::vector<uint8_t> Bytes(const TCurvaNci3d& c)
{
    TStreamWriter w;
    c.SaveToStream(w);
    return w.TakeBytes();
}

TEST(Curva3d, CurrentTagRoundTripKeepsEveryField)
{
    const TCurvaNci3d c = SampleCurve();
    const std::vector<uint8_t> bytes = Bytes(c);
    // 4 count + 1 closed flag + 2 word + 4 ID + three 56-byte vertices + 4 code = 183 bytes. The
    // 11-byte head is where the vertex offsets below start.
    ASSERT_EQ(bytes.size(), 4 + 1 + 2 + 4 + 3 * 56 + 4u);
    TStreamReader r(bytes);
    TCurvaNci3d back;
    back.LoadFromStream(r, "QV-3.6");
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.ID, 17);
    EXPECT_EQ(back.ReversedWord, 42);
    EXPECT_EQ(back.Closed, 1);
    EXPECT_EQ(back.Code, 82);
    ASSERT_EQ(back.Count(), 3);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Vertices[i].Kind, c.Vertices[i].Kind);
        EXPECT_EQ(back.Vertices[i].Point.Z, c.Vertices[i].Point.Z);
        EXPECT_EQ(back.Vertices[i].Centre.X, c.Vertices[i].Centre.X);
        EXPECT_EQ(back.Vertices[i].Tag, c.Vertices[i].Tag);
    }
    // Saving what was read gives the same bytes again.
    EXPECT_EQ(Bytes(back), bytes);
}

TEST(Curva3d, TagsBeforeFirstQvHaveNoWordAndId)
{
    TStreamWriter w;
    w.WriteInt32(0); // one vertex
    w.WriteByte(0);
    TAVertice3d::CreatePoint({4, 5, 6}).SaveToStream(w);
    // The code follows the vertices directly, with no word or ID for this tag.
    w.WriteInt32(81);
    TStreamReader r(w.Bytes());
    TCurvaNci3d c;
    c.LoadFromStream(r, "CAD422");
    EXPECT_TRUE(r.AtEnd());
    ASSERT_EQ(c.Count(), 1);
    EXPECT_EQ(c.Vertices[0].Point.Z, 6);
    EXPECT_EQ(c.Code, 81);
    EXPECT_EQ(c.ID, 0);
}

// Every cut of a complete curve, and counts that the bytes cannot hold, give the one error and
// leave the curve empty.
TEST(Curva3d, CutOrImpossibleStreamsAreRefused)
{
    const std::vector<uint8_t> bytes = Bytes(SampleCurve());
    // Every prefix, from the empty stream up to one byte short of the whole.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        TStreamReader r(part);
        TCurvaNci3d c;
        ExpectError<ECADFileNotValid>([&] { c.LoadFromStream(r, "QV-3.6"); }, InvalidStreamText);
        EXPECT_EQ(c.Count(), 0) << "cut at " << cut;
    }
    // With 0 meaning one vertex, a count of 3 asks for a fourth vertex that the bytes do not hold.
    const int32_t badCounts[] = {-2, std::numeric_limits<int32_t>::min(), 3,
                                 std::numeric_limits<int32_t>::max()};
    for (int32_t count : badCounts) {
        std::vector<uint8_t> bad = bytes;
        // The count is the first four bytes, overwritten in the machine's byte order.
        std::memcpy(bad.data(), &count, 4);
        TStreamReader r(bad);
        TCurvaNci3d c;
        ExpectError<ECADFileNotValid>([&] { c.LoadFromStream(r, "QV-3.6"); }, InvalidStreamText);
    }
}

TEST(Curva3d, NonFiniteVerticesAreRefused)
{
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    // Point X, point Z and centre Y of the second vertex.
    const size_t offsets[] = {11 + 56 + 4, 11 + 56 + 4 + 16, 11 + 56 + 4 + 32};
    // Each offset is the 11-byte head, plus the first vertex's 56 bytes, plus the 4 bytes before
    // the point. Point X, point Z and centre Y then sit 0, 16 and 32 bytes further on.
    for (double v : bad)
        for (size_t at : offsets) {
            // Fresh bytes each time, so only the one value is bad.
            std::vector<uint8_t> bytes = Bytes(SampleCurve());
            std::memcpy(bytes.data() + at, &v, 8);
            TStreamReader r(bytes);
            TCurvaNci3d c;
            ExpectError<ECADFileNotValid>([&] { c.LoadFromStream(r, "QV-3.6"); }, InvalidStreamText);
            EXPECT_EQ(c.Count(), 0);
        }
}

TEST(Curva3d, EmptyCurveReadsBack)
{
    TCurvaNci3d c;
    c.Code = 76;
    const std::vector<uint8_t> bytes = Bytes(c);
    TStreamReader r(bytes);
    TCurvaNci3d back;
    // An empty curve still carries its code.
    back.LoadFromStream(r, "QV-3.6");
    EXPECT_EQ(back.Count(), 0);
    EXPECT_EQ(back.Code, 76);
}

TEST(Curva3d, AddToDrawingMakesLinesAndArcsAtTheStartHeight)
{
    {
        TQV_01Cmp2D d;
        TCurva3d c;
        c.AddVertex(TAVertice3d::CreatePoint({0, 0, -1}));
        c.AddVertex(TAVertice3d::CreatePoint({10, 0, -1}));
        c.AddToDrawing(d);
        ASSERT_EQ(d.ObjectsCount(), 1);
        auto* line = dynamic_cast<TLine2D*>(d.ObjectsIterator().First());
        ASSERT_NE(line, nullptr);
        // Both vertices lie at Z -1, and the drawn line carries that height in element 14 of its
        // model transform.
        EXPECT_NEAR(line->GetModelTransform().M[14], -1, 1e-12);
    }
    {
        // A clockwise quarter from (10, 0) to (0, -10) about the origin: the same quarter counter-clockwise.
        TQV_01Cmp2D d;
        TCurva3d c;
        c.AddVertex(TAVertice3d::CreatePoint({10, 0, 0}));
        c.AddVertex(TAVertice3d::CreateFull(-1, {0, -10, 0}, {0, 0, 0}, 0));
        c.AddToDrawing(d);
        ASSERT_EQ(d.ObjectsCount(), 1);
        auto* arc = dynamic_cast<TArco2D*>(d.ObjectsIterator().First());
        ASSERT_NE(arc, nullptr);
        EXPECT_FALSE(arc->HasTransform());
        // The arc runs counter-clockwise from -π/2, at (0, -10), to 0, at (10, 0). At Z 0 it needs
        // no transform.
        EXPECT_NEAR(arc->StartAngle(), -M_PI / 2, 1e-12);
        EXPECT_NEAR(arc->EndAngle(), 0, 1e-12);
    }
    {
        TQV_01Cmp2D d;
        TCurva3d c;
        c.AddVertex(TAVertice3d::CreatePoint({3, 3, 0}));
        c.AddToDrawing(d);
        // A single vertex makes no segment, so nothing is drawn.
        EXPECT_EQ(d.ObjectsCount(), 0);
    }
}

} // namespace

#include "UnitCurva3d.h"

#include "CADExceptions.h"
#include "QVCmp.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVGeometry.h"
#include "QVMatrix.h"
#include "QVStream.h"

#include <cmath>
#include <memory>

namespace {

bool IsFinite(const TVector3D& V)
{
    return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

// The element from Start to V as an entity; arcs always run counter-clockwise in the drawing, so
// a clockwise one runs from V's point back to Start.
std::unique_ptr<TObject2D> MakeEntity(const TAVertice3d& Start, const TAVertice3d& V)
{
    const TVector2D p{Start.Point.X, Start.Point.Y}, q{V.Point.X, V.Point.Y};
    if (V.Kind == 0)
        return std::make_unique<TLine2D>(-1, VectorToPoint2D(p), VectorToPoint2D(q));
    const TVector2D centre{V.Centre.X, V.Centre.Y};
    const double toP = PointsAngleSigned(centre, p), toQ = PointsAngleSigned(centre, q);
    const double start = V.Kind == 1 ? toP : toQ, end = V.Kind == 1 ? toQ : toP;
    return std::make_unique<TArco2D>(-1, VectorToPoint2D(centre), VectorToPoint2D(q), start, end);
}

} // namespace

int32_t TCurva3d::AddVertex(const TAVertice3d& V)
{
    Vertices.push_back(V);
    return Count() - 1;
}

void TCurva3d::Clear()
{
    Vertices.clear();
    Closed = 0;
}

void TCurva3d::SaveToStream(TStreamWriter& Stream) const
{
    Stream.WriteInt32(Count() - 1);
    Stream.WriteByte(Closed);
    Stream.WriteUInt16(ReversedWord);
    Stream.WriteInt32(ID);
    for (const TAVertice3d& v : Vertices)
        v.SaveToStream(Stream);
}

void TCurva3d::LoadFromStream(TStreamReader& Stream, std::string_view FileTag)
{
    try {
        const int32_t last = Stream.ReadInt32();
        Closed = Stream.ReadByte();
        if (TagAtLeast(FileTag, "QV-001")) {
            ReversedWord = Stream.ReadUInt16();
            ID = Stream.ReadInt32();
        }
        if (last < -1)
            throw ECADFileNotValid(InvalidStream);
        // A curve is always followed by more data, so the stream must reach beyond its vertices.
        const uint64_t count = static_cast<uint64_t>(int64_t(last) + 1);
        if (Stream.Remaining() / TAVertice3d::StreamSize < count ||
            Stream.Remaining() == count * TAVertice3d::StreamSize)
            throw ECADFileNotValid(InvalidStream);
        Vertices.reserve(Vertices.size() + count);
        for (uint64_t i = 0; i < count; ++i) {
            const TAVertice3d v = TAVertice3d::CreateFromStream(Stream);
            if (!IsFinite(v.Point) || !IsFinite(v.Centre))
                throw ECADFileNotValid(InvalidStream);
            Vertices.push_back(v);
        }
    } catch (const ECADFileNotValid&) {
        Clear();
        throw ECADFileNotValid(InvalidStream);
    }
}

void TCurvaNci3d::SaveToStream(TStreamWriter& Stream) const
{
    TCurva3d::SaveToStream(Stream);
    Stream.WriteInt32(Code);
}

void TCurvaNci3d::LoadFromStream(TStreamReader& Stream, std::string_view FileTag)
{
    TCurva3d::LoadFromStream(Stream, FileTag);
    try {
        Code = Stream.ReadInt32();
    } catch (const ECADFileNotValid&) {
        Clear();
        throw ECADFileNotValid(InvalidStream);
    }
}

void TCurva3d::AddToDrawing(TQV_01Cmp2D& Drawing) const
{
    // A piece at a depth keeps it as its placement. A new entity has no transform of its own, so
    // committing the translation makes it the placement and maps the box the entity was built
    // with: the box is current, and the drawing need not compute it again.
    double placedZ = 0;
    TMatrix4 placement;
    for (size_t i = 1; i < Vertices.size(); ++i) {
        const TAVertice3d& start = Vertices[i - 1];
        std::unique_ptr<TObject2D> entity = MakeEntity(start, Vertices[i]);
        if (IsDifferent(start.Point.Z, 0)) {
            if (start.Point.Z != placedZ) {
                placedZ = start.Point.Z;
                placement = TMatrix4::CreateTranslation(0, 0, placedZ);
            }
            entity->CommitTransform(placement);
        }
        Drawing.AddObject(-1, std::move(entity), TQV_01Cmp::TAddedBox::Current);
    }
}

int64_t TCurva3d::PieceCount() const
{
    return Vertices.size() < 2 ? 0 : int64_t(Vertices.size()) - 1;
}

TAVertice Vertex3dTo2d(const TAVertice3d& V)
{
    return TAVertice::CreateFull(V.Kind, {V.Point.X, V.Point.Y}, {V.Centre.X, V.Centre.Y}, V.Tag);
}

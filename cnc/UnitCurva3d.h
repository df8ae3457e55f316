#pragma once
// Toolpath curves: ordered 3D path vertices and the code that tells the G-code writer and the
// simulator how to treat the curve (an ordinary path, laser engraving lines or dots, a drilling
// cycle).
//
// Stream of a toolpath curve, little-endian: Int32 vertex count minus one, byte Closed, from
// file tag "QV-001" on the UInt16 word and the Int32 ID, the vertices (56 bytes each), Int32
// code. The writer always writes the word and the ID.
#include "QVVertice.h"

#include <cstdint>
#include <string_view>
#include <vector>

class TQV_01Cmp2D;
class TStreamReader;
class TStreamWriter;

// The code of a toolpath curve.
enum TNcCurveCode : int32_t {
    ncPath = 0,
    ncLaserFirst = 76, // 76 to 79: the laser-engraving line and dot curves
    ncLaserLast = 79,
    ncDrillCycle = 80, // 80 + n: drilling cycle n of 1 to 3
};

class TCurva3d {
public:
    TCurva3d() = default;
    virtual ~TCurva3d() = default;
    TCurva3d(const TCurva3d&) = default;
    TCurva3d& operator=(const TCurva3d&) = default;

    int32_t Count() const { return static_cast<int32_t>(Vertices.size()); }
    // Appends V and returns its index.
    int32_t AddVertex(const TAVertice3d& V);
    // No vertex left, open.
    void Clear();

    virtual void SaveToStream(TStreamWriter& Stream) const;
    // Reads into an empty curve. A stream that ends at or inside the vertices (a curve is always
    // followed by more), or a vertex that is not a finite number, empties the curve and raises
    // ECADFileNotValid InvalidStream.
    virtual void LoadFromStream(TStreamReader& Stream, std::string_view FileTag);

    // Adds the curve to Drawing as lines and counter-clockwise arcs on its current layer, each
    // lifted to the Z of its start vertex. A curve of fewer than two vertices adds nothing.
    void AddToDrawing(TQV_01Cmp2D& Drawing) const;
    // The entities AddToDrawing adds: one per vertex after the first.
    int64_t PieceCount() const;

    int32_t ID = 0;
    // For toolpath curves the cutter-compensation code: 41 left, 42 right, 0 none.
    uint16_t ReversedWord = 0;
    uint8_t Closed = 0;
    std::vector<TAVertice3d> Vertices;
};

class TCurvaNci3d : public TCurva3d {
public:
    void SaveToStream(TStreamWriter& Stream) const override;
    void LoadFromStream(TStreamReader& Stream, std::string_view FileTag) override;

    int32_t Code = ncPath;
};

// The vertex without its Z values: kind, point, centre and tag.
TAVertice Vertex3dTo2d(const TAVertice3d& V);

// Drawing-file version tags are six characters compared byte by byte: "CAD422" < "QV-001" <
// "QV-002" < "QV-003" < "QV-004" < "QV-3.2" < "QV-3.6".
inline bool TagAtLeast(std::string_view Tag, std::string_view Than)
{
    return Tag.substr(0, 6) >= Than;
}

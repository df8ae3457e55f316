// The toolpath a simulation replays, copy by copy.
#include "SimToolpath.h"

#include "UnitGCode.h"
#include "UnitGCodeOutput.h"
#include "UnitOpManager.h"

#include <algorithm>
#include <limits>

namespace {

// Maps a flat curve index onto the operation's curves and its copy grid: index i is curve i mod n
// of copy i / n. Copy 0 returns the curve itself, and later copies return a shifted copy kept in
// FMoved.
constexpr int32_t MaxCount = std::numeric_limits<int32_t>::max();

// The copies replayed: as many as the program writes, as far as a curve index can count them.
int32_t Copies(const TOpManagerField& Op, const TCopyGrid& Grid)
{
    // At least 1, so an operation without curves still divides; 3 curves and 10 copies give
    // min(10, 715827882) = 10.
    const int32_t curves = std::max<int32_t>(1, int32_t(std::min<size_t>(Op.Curves.size(), MaxCount)));
    return std::min(Grid.Count(), MaxCount / curves);
}

} // namespace

int32_t TSimToolpath::Count(const TOpManagerField& Op)
{
    return int32_t(Op.Curves.size()) * Copies(Op, CopyGridOf(Op));
}

int32_t TSimToolpath::Length(const TOpManagerField& Op, int32_t Index)
{
    return Op.Curves[size_t(Index) % Op.Curves.size()]->Count();
}

int32_t TSimToolpath::VertexCount(const TOpManagerField& Op)
{
    int64_t once = 0;
    for (const auto& c : Op.Curves)
        once += c->Count();
    return int32_t(std::min<int64_t>(once * Copies(Op, CopyGridOf(Op)), MaxCount));
}

const TCurvaNci3d& TSimToolpath::Curve(const TOpManagerField& Op, int32_t Index)
{
    const size_t n = Op.Curves.size();
    const TCurvaNci3d& source = *Op.Curves[size_t(Index) % n];
    // With 4 curves, Index 9 is curve 1 of copy 2.
    const int32_t copy = int32_t(size_t(Index) / n);
    if (copy == 0)
        return source;
    const TCopyGrid grid = CopyGridOf(Op);
    const double dx = grid.OffsetX(copy), dy = grid.OffsetY(copy);
    // Rebuilt only when the source, either offset or the vertex count differs from the last call;
    // otherwise the kept copy is returned as it is.
    if (FMovedFrom != &source || FMovedX != dx || FMovedY != dy || FMoved.Count() != source.Count()) {
        FMoved = source;
        for (TAVertice3d& v : FMoved.Vertices)
            v = ShiftedVertex(v, dx, dy);
        FMovedFrom = &source;
        FMovedX = dx;
        FMovedY = dy;
    }
    return FMoved;
}

// The material-removal grid: the stock, its cells and the arrays it is drawn from.
#include "UnitNcVisu.h"

#include "QVFormat.h"
#include "QVGeometry.h"
#include "UnitConfig.h"
#include "UnitCurva.h"
#include "UnitToolShapes.h"
#include "UnitUtensili.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace {

// Stock sizes above this are refused when typed: the grid would be one cell per kilometre and
// more, which nobody means.
constexpr double MaxStockSize = 1e7;

// Trims spaces and tabs at both ends and allows one leading '+', which from_chars refuses. Text
// after the number, a blank text, and the infinities and NaN that from_chars can read all give
// false: " +12.5 " gives 12.5, while "12mm" gives false.
bool ParseNumber(const std::string& Text, double& Value)
{
    const size_t first = Text.find_first_not_of(" \t");
    const size_t last = Text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const char* b = Text.data() + first;
    const char* e = Text.data() + last + 1;
    if (*b == '+')
        ++b;
    double v = 0;
    const auto [end, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || end != e || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

// The low byte comes first and alpha is always 255: 0xFFFF00 gives 0x00, 0xFF, 0xFF, 255.
void ColourBytes(int32_t Colour, uint8_t* Out)
{
    const auto v = uint32_t(Colour);
    Out[0] = uint8_t(v & 0xFF);
    Out[1] = uint8_t((v >> 8) & 0xFF);
    Out[2] = uint8_t((v >> 16) & 0xFF);
    Out[3] = 255;
}

// Writes vertices into arrays sized beforehand for the most the grid can need.
struct TMeshWriter {
    float* P;
    float* N;
    uint8_t* C;
    size_t Count = 0;
    // Vertex k takes floats 3k to 3k+2 of P and N and bytes 4k to 4k+3 of C. Nothing here checks
    // the room; BuildMesh sizes the arrays beforehand.
    void Vertex(double X, double Y, double Z, const float* Normal, int32_t Colour)
    {
        float* p = P + Count * 3;
        p[0] = float(X);
        p[1] = float(Y);
        p[2] = float(Z);
        float* n = N + Count * 3;
        n[0] = Normal[0];
        n[1] = Normal[1];
        n[2] = Normal[2];
        ColourBytes(Colour, C + Count * 4);
        ++Count;
    }
};

// A zero vector stays zero rather than being divided by zero.
void UnitNormal(double X, double Y, double Z, float* N)
{
    const double len = std::sqrt(X * X + Y * Y + Z * Z);
    if (len > 0) {
        X /= len;
        Y /= len;
        Z /= len;
    }
    N[0] = float(X);
    N[1] = float(Y);
    N[2] = float(Z);
}

} // namespace

void TNcMesh::Clear()
{
    Positions.clear();
    Normals.clear();
    Colours.clear();
}

// Levels are clamped to 1..10. Level 1 gives 75 cells; the others give 100 per two levels by
// integer division: 2 and 3 give 100, 4 and 5 give 200, 10 gives 500.
int32_t CellsForLevel(int32_t Level)
{
    const int32_t l = std::clamp(Level, 1, 10);
    return l == 1 ? 75 : (l / 2) * 100;
}

// The box's corners may come in any order: the origin takes the least of each coordinate and the
// sizes take their distances.
TNcVisu::TNcVisu(const TRect3D& Box, int32_t Level)
{
    StockOrigin = {std::min(Box.First.X, Box.Second.X), std::min(Box.First.Y, Box.Second.Y),
                   std::min(Box.First.Z, Box.Second.Z)};
    StockSizeX = std::fabs(Box.Second.X - Box.First.X);
    StockSizeY = std::fabs(Box.Second.Y - Box.First.Y);
    StockSizeZ = std::fabs(Box.Second.Z - Box.First.Z);
    CutColour = AppConfig ? AppConfig->ToolPathG1Color : 0xFFFF00;
    SetResolution(Level);
}

// BuildGrid starts every cell afresh, so a new resolution drops all cuts made so far.
void TNcVisu::SetResolution(int32_t Level)
{
    CellsPerSide = CellsForLevel(Level);
    BuildGrid();
}

// Only X and Y widen, and only when under a hundredth of the least width; they become the least
// width, centred on the old span. Tool radius 5 gives least 10, so a size of 0.05 becomes 10 with
// the origin 4.975 lower. A rebuild on change also clears the cuts.
void TNcVisu::WidenFlatStock()
{
    const double least = std::max(2 * ToolRadius, 1.0);
    const auto widen = [least](double& Origin, double& Size) {
        if (Size >= least / 100)
            return;
        Origin -= (least - Size) / 2;
        Size = least;
    };
    const double sx = StockSizeX, sy = StockSizeY;
    widen(StockOrigin.X, StockSizeX);
    widen(StockOrigin.Y, StockSizeY);
    if (sx != StockSizeX || sy != StockSizeY)
        BuildGrid();
}

void TNcVisu::BuildGrid()
{
    // A stock that has no size in X and Y still needs a step: one unit.
    const double longer = std::max(StockSizeX, StockSizeY);
    // Example: a 200 by 100 stock with 100 cells per side gives a step of 2, with CountX 101 and
    // CountY 51 grid points.
    GridStep = longer > 0 && std::isfinite(longer) ? longer / CellsPerSide : 1.0;
    CountX = int32_t(std::lround(StockSizeX / GridStep)) + 1;
    CountY = int32_t(std::lround(StockSizeY / GridStep)) + 1;
    // Heights count from the stock's bottom, so every cell starts at the full StockSizeZ; a height
    // below zero later means the stock is cut through there.
    Cells.assign(size_t(CountX) * size_t(CountY), TNcCell{FreshStockColour, StockSizeZ});
    ++Revision;
}

void TNcVisu::SetTool(int32_t Type, double Diameter, double Corner, double FlatDiameter, double Angle)
{
    ToolType = Type;
    ToolRadius = Diameter * 0.5;
    CornerRadius = Corner;
    FlatRadius = FlatDiameter * 0.5;
    // A point tool has one shape whatever its record's angle (which its page hides).
    ConeHeight = Type == 4 ? PointToolRise(ToolRadius) : ConeFlankHeight(Angle, ToolRadius, FlatRadius);
}

void TNcVisu::LoadTool(const TDatiUtBase& Tool)
{
    // Only mill records carry corner radius, flat diameter and angle; any other kind passes zeros
    // for them.
    const auto* mill = dynamic_cast<const TDatiUtFresa*>(&Tool);
    SetTool(Tool.ToolType, Tool.Diameter, mill ? mill->CornerRadius : 0, mill ? mill->FlatDiameter : 0,
            mill ? mill->Angle : 0);
}

void TNcVisu::CutMove(const TVector3D& From, const TVector3D& To, bool Rapid)
{
    // The colour is read again at each move, so a changed setting shows from the next cut on.
    CutColour = AppConfig ? AppConfig->ToolPathG1Color : 0xFFFF00;
    // CutLinear works in stock coordinates, with the origin at the stock's least corner.
    const TVector3D p{From.X - StockOrigin.X, From.Y - StockOrigin.Y, From.Z - StockOrigin.Z};
    const TVector3D q{To.X - StockOrigin.X, To.Y - StockOrigin.Y, To.Z - StockOrigin.Z};
    CutLinear(p, q, Rapid);
    ++Revision;
}

void TNcVisu::CutArc(const TAVertice3d& From, const TAVertice3d& V)
{
    TArrayOfPoint2d points;
    // A V.Kind of -1 sets the arc's direction; From's point is the start and V's point the end.
    ArcToPoints2D({V.Centre.X, V.Centre.Y}, {From.Point.X, From.Point.Y}, {V.Point.X, V.Point.Y},
                  V.Kind == -1, points);
    // An arc that gives no points cuts nothing and leaves Revision as it was.
    if (points.empty())
        return;
    CutColour = AppConfig ? AppConfig->ToolPathG1Color : 0xFFFF00;
    // The chords are of equal sweep: each takes an equal share of the move's height.
    const double z0 = From.Point.Z - StockOrigin.Z, z1 = V.Point.Z - StockOrigin.Z;
    TVector3D a{From.Point.X - StockOrigin.X, From.Point.Y - StockOrigin.Y, z0};
    for (size_t k = 0; k < points.size(); ++k) {
        // Four points from z 10 to z 6 get 9, 8, 7 and then exactly 6: the last point takes z1
        // itself, not a computed value.
        const double z = k + 1 == points.size() ? z1 : z0 + (z1 - z0) * double(k + 1) / double(points.size());
        const TVector3D b{points[k].X - StockOrigin.X, points[k].Y - StockOrigin.Y, z};
        CutLinear(a, b, false);
        a = b;
    }
    ++Revision;
}

std::array<std::string, 6> TNcVisu::StockTexts() const
{
    // The third text is the stock's top, origin Z plus height, which ApplyStock turns back into
    // the origin.
    return {Format3Dec(StockOrigin.X), Format3Dec(StockOrigin.Y), Format3Dec(StockOrigin.Z + StockSizeZ),
            Format3Dec(StockSizeX),    Format3Dec(StockSizeY),    Format3Dec(StockSizeZ)};
}

bool TNcVisu::ApplyStock(const std::array<std::string, 6>& Texts)
{
    // Every text must parse and every size must be positive and at most MaxStockSize, or nothing
    // changes.
    std::array<double, 6> v{};
    for (size_t i = 0; i < 6; ++i)
        if (!ParseNumber(Texts[i], v[i]))
            return false;
    for (size_t i = 3; i < 6; ++i)
        if (!(v[i] > 0) || v[i] > MaxStockSize)
            return false;
    // A top of 20 with a height of 15 puts the origin Z at 5. The new grid then drops all cuts.
    StockOrigin = {v[0], v[1], v[2] - v[5]};
    StockSizeX = v[3];
    StockSizeY = v[4];
    StockSizeZ = v[5];
    BuildGrid();
    return true;
}

void TNcVisu::BuildMesh(TNcMesh& Mesh) const
{
    const double s = GridStep;
    const size_t cells = size_t(std::max(CountX - 1, 0)) * size_t(std::max(CountY - 1, 0));
    // Two triangles a cell, and at most one quad a wall segment.
    const size_t most = cells * 6 + size_t(2 * (CountX + CountY)) * 6;
    Mesh.Positions.resize(most * 3);
    Mesh.Normals.resize(most * 3);
    Mesh.Colours.resize(most * 4);
    TMeshWriter w{Mesh.Positions.data(), Mesh.Normals.data(), Mesh.Colours.data()};
    float n1[3], n2[3];
    for (int32_t i = 0; i + 1 < CountX; ++i) {
        const double x = i * s;
        for (int32_t j = 0; j + 1 < CountY; ++j) {
            const double y = j * s;
            const TNcCell &c00 = Cell(i, j), &c10 = Cell(i + 1, j), &c01 = Cell(i, j + 1),
                          &c11 = Cell(i + 1, j + 1);
            double h00 = c00.Height, h10 = c10.Height, h01 = c01.Height, h11 = c11.Height;
            // Cut through the whole stock: a hole.
            if (h00 < 0 && h10 < 0 && h01 < 0 && h11 < 0)
                continue;
            // The hole test above needs all four corners below zero. Any other cell keeps its
            // triangles, with heights below zero drawn at the stock bottom.
            if (h00 < 0)
                h00 = 0;
            // n1 is the cross product of the cell's edges from (i, j), namely (s, 0, h10 - h00)
            // and (0, s, h01 - h00); n2 is built the same way from the opposite corner. A flat
            // cell gives (0, 0, 1) for both.
            UnitNormal(-(h10 - h00) * s, -(h01 - h00) * s, s * s, n1);
            UnitNormal((h01 - h11) * s, (h10 - h11) * s, s * s, n2);
            // Both triangles run counter-clockwise seen from above.
            if (h00 >= 0 || h10 >= 0 || h01 >= 0) {
                const double a10 = std::max(h10, 0.0), a01 = std::max(h01, 0.0);
                w.Vertex(x, y, h00, n1, c00.Colour);
                w.Vertex(x + s, y, a10, n1, c10.Colour);
                w.Vertex(x, y + s, a01, n1, c01.Colour);
            }
            if (h11 >= 0 || h10 > 0 || h01 > 0) {
                const double a11 = std::max(h11, 0.0);
                w.Vertex(x + s, y + s, a11, n2, c11.Colour);
                w.Vertex(x, y + s, std::max(h01, 0.0), n2, c01.Colour);
                w.Vertex(x + s, y, std::max(h10, 0.0), n2, c10.Colour);
            }
        }
    }
    // The four sides: runs of equal edge height become one quad each.
    const auto side = [&](int32_t Count, const auto& Height, const auto& Point, const float* N) {
        // The quad spans from the floor at 0 up to the clamped heights at A and B, as two
        // triangles; an edge cut through at both ends draws nothing.
        const auto quad = [&](int32_t A, int32_t B) {
            const double ha = std::max(Height(A), 0.0), hb = std::max(Height(B), 0.0);
            if (!(ha > 0 || hb > 0))
                return;
            const TVector2D pa = Point(A), pb = Point(B);
            w.Vertex(pa.X, pa.Y, 0, N, StockWallColour);
            w.Vertex(pb.X, pb.Y, 0, N, StockWallColour);
            w.Vertex(pb.X, pb.Y, hb, N, StockWallColour);
            w.Vertex(pa.X, pa.Y, 0, N, StockWallColour);
            w.Vertex(pb.X, pb.Y, hb, N, StockWallColour);
            w.Vertex(pa.X, pa.Y, ha, N, StockWallColour);
        };
        const auto clamped = [&](int32_t K) { return std::max(Height(K), 0.0); };
        int32_t start = 0;
        // A run ends where the next point's height differs from either of the two before it.
        // Heights 5, 5, 5, 3 give one quad from 0 to 2 and one from 2 to 3.
        for (int32_t k = 0; k + 1 < Count; ++k) {
            const bool lastSegment = k + 2 >= Count;
            if (lastSegment || clamped(k + 2) != clamped(k + 1) || clamped(k + 2) != clamped(k)) {
                quad(start, k + 1);
                start = k + 1;
            }
        }
    };
    // Each wall has one fixed outward normal.
    const float south[3] = {0, -1, 0}, west[3] = {-1, 0, 0}, north[3] = {0, 1, 0}, east[3] = {1, 0, 0};
    const int32_t lastI = CountX - 1, lastJ = CountY - 1;
    side(
        CountX, [&](int32_t K) { return Cell(K, 0).Height; },
        [&](int32_t K) {
            return TVector2D{K * s, 0};
        },
        south);
    side(
        CountY, [&](int32_t K) { return Cell(0, K).Height; },
        [&](int32_t K) {
            return TVector2D{0, K * s};
        },
        west);
    side(
        CountX, [&](int32_t K) { return Cell(K, lastJ).Height; },
        [&](int32_t K) {
            return TVector2D{K * s, lastJ * s};
        },
        north);
    side(
        CountY, [&](int32_t K) { return Cell(lastI, K).Height; },
        [&](int32_t K) {
            return TVector2D{lastI * s, K * s};
        },
        east);
    // The arrays shrink to the vertices actually written.
    Mesh.Positions.resize(w.Count * 3);
    Mesh.Normals.resize(w.Count * 3);
    Mesh.Colours.resize(w.Count * 4);
}

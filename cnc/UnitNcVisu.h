#pragma once
// The material-removal grid: a height map over the stock block, lowered along the feed moves of
// the simulated operation with the shape of its tool (the cutters, UnitNcVisu_Cutters.cpp), each
// cut cell taking the colour of its move. The grid is drawn from arrays that BuildMesh makes:
// the top surface as two lit triangles per cell with a colour per corner, the four sides as
// green walls whose runs of equal height are one quad each. Qt-free; the GL side uploads the
// arrays into a vertex buffer when Revision moves on.
#include "QVTypes.h"
#include "QVVertice.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TDatiUtBase;

// One cell: its colour (0x00BBGGRR) and its height above the stock's bottom (negative below it).
struct TNcCell {
    int32_t Colour = 0;
    double Height = 0;
};

// What the renderer draws: triangles, three vertices each, every vertex with its position,
// normal and colour (RGBA bytes).
struct TNcMesh {
    std::vector<float> Positions; // x, y, z per vertex, stock-relative
    std::vector<float> Normals;   // x, y, z per vertex
    std::vector<uint8_t> Colours; // r, g, b, a per vertex
    size_t VertexCount() const { return Positions.size() / 3; }
    void Clear();
};

// The colour of freshly built stock.
inline constexpr int32_t FreshStockColour = 0xFF0000; // blue
// The walls' colour.
inline constexpr int32_t StockWallColour = 0x00FF00; // green

// The cells along the longer stock side at a resolution level 1 to 10.
int32_t CellsForLevel(int32_t Level);

class TNcVisu {
public:
    // The stock from Box (two opposite corners) at a resolution Level.
    TNcVisu(const TRect3D& Box, int32_t Level);

    void SetResolution(int32_t Level);
    // Fresh stock: every cell at the stock's top, blue.
    void BuildGrid();
    // The tool's shape from a tool record.
    void LoadTool(const TDatiUtBase& Tool);
    // The shape given directly: type 0 flat, 1 torus, 2 ball, 3 cone, 4 point; Angle in degrees.
    void SetTool(int32_t Type, double Diameter, double Corner, double FlatDiameter, double Angle);

    // A move from From to To in world coordinates: cut with the feed colour, or the rapid colour.
    void CutMove(const TVector3D& From, const TVector3D& To, bool Rapid);
    // An arc toolpath vertex V from From (world coordinates): its chords go down (or up) from
    // From's height to V's in step with the arc, so a helix cuts as a helix.
    void CutArc(const TAVertice3d& From, const TAVertice3d& V);

    // Stock without an extent in X or Y (a single hole, a straight cut) is widened about its
    // centre to the tool's diameter (at least one unit), so that the grid has cells to show.
    void WidenFlatStock();

    // The stock panel's six texts: origin X, origin Y, top Z, size X, size Y, size Z.
    std::array<std::string, 6> StockTexts() const;
    // Reads the six texts back. Only when every one is a number and the sizes are above 0 (and
    // not absurdly large) are they stored and the grid rebuilt; otherwise nothing changes and
    // false is answered.
    bool ApplyStock(const std::array<std::string, 6>& Texts);

    // The top surface and the walls as triangles.
    void BuildMesh(TNcMesh& Mesh) const;

    // The cell [I][J] (I along X, J along Y).
    TNcCell& Cell(int32_t I, int32_t J) { return Cells[size_t(I) * size_t(CountY) + size_t(J)]; }
    const TNcCell& Cell(int32_t I, int32_t J) const { return Cells[size_t(I) * size_t(CountY) + size_t(J)]; }

    // ---- the cutters (stock-relative points)
    void CutLinear(const TVector3D& P, const TVector3D& Q, bool Rapid);
    void FlatPlunge(const TVector3D& P, bool Rapid);
    void TorusPlunge(const TVector3D& P, bool Rapid);
    void BallPlunge(const TVector3D& P, bool Rapid);
    void ConePlunge(const TVector3D& P, bool Rapid);
    void PointPlunge(const TVector3D& P, bool Rapid, double H);
    void FlatMove(const TVector3D& P, const TVector3D& Q, bool Rapid);
    void FlatRamp(const TVector3D& P, const TVector3D& Q, bool Rapid);
    void TorusMove(const TVector3D& P, const TVector3D& Q, bool Rapid);
    void TorusRamp(const TVector3D& P, const TVector3D& Q, bool Rapid);
    void BallMove(const TVector3D& P, const TVector3D& Q, bool Rapid);
    void ConeMove(const TVector3D& P, const TVector3D& Q, bool Rapid);
    void PointMove(const TVector3D& P, const TVector3D& Q, bool Rapid, double H);
    void PointRamp(const TVector3D& P, const TVector3D& Q, bool Rapid, double H);
    void SetWorkBox(const TVector3D& A, const TVector3D& B, double Margin);
    static double SignedAngle(const TVector3D& A, const TVector3D& B, const TVector3D& N);
    static double TorusContactAngle(double E, double DZ, double L, double r, double Rc);

    TVector3D StockOrigin;
    double StockSizeX = 0, StockSizeY = 0, StockSizeZ = 0;
    double GridStep = 1;
    int32_t CountX = 0, CountY = 0; // cells along X and Y
    std::vector<TNcCell> Cells;     // CountX rows of CountY cells
    int32_t ToolType = 0;
    // ConeHeight: how far the side of a cone or point tool rises from its flat or tip to its radius.
    double ToolRadius = 0, CornerRadius = 0, FlatRadius = 0, ConeHeight = 0;
    int32_t CutColour = 0;
    struct {
        double X0 = 0, X1 = 0, Y0 = 0, Y1 = 0;
    } WorkBox;
    int32_t CellsPerSide = 200;
    // Moves on with every change of the cells; the renderer uploads again when it differs.
    uint64_t Revision = 0;

private:
    // Visits the cells of the work box: Visit(cell, x, y).
    template <class F> void ForWorkBox(F&& Visit);
    void Lower(TNcCell& Cell, double Z, bool Rapid);
    void StampPlunge(const TVector3D& Q, bool Rapid, int32_t Type, double H);
    void LevelMove(int32_t Type, const TVector3D& P, const TVector3D& Q, bool Rapid, double H);
    // The flat tool's inclined move with radius Radius: the tool bottom's height when the cell
    // crosses the disc's rim; false when none counts.
    bool RimCrossing(const TVector3D& C, const TVector3D& P, const TVector3D& Q, double Radius,
                     double& Z) const;
    bool FlankHeight(const TVector3D& C, const TVector3D& P, const TVector3D& Q, double Inner, double Outer,
                     double H, double& Z) const;
};

// Geometric helpers of the cutters.
// Distance in XY from C to the segment A..A+D; T the parameter of the nearest point (0 to 1).
double SegmentDistance(const TVector3D& C, const TVector3D& A, const TVector3D& D, double& T);
// Points of the line through Origin with XY direction Dir on the circle of Radius about Centre:
// 0, 1 or 2 (Out[0], Out[1]).
int LineCircleXY(const TVector3D& Origin, const TVector3D& Dir, const TVector3D& Centre, double Radius,
                 std::array<TVector3D, 2>& Out);
// The distance between the lines A + S*U and B + T*V at their closest points.
double LineLineClosest(const TVector3D& A, const TVector3D& U, const TVector3D& B, const TVector3D& V,
                       double& S, double& T);
// The ray Origin + t*Dir against the parallelogram A, B, C, B + C - A: whether it hits, and the
// hit's t (which may be 0: a flank that reaches the stock's bottom).
bool RayQuadHit(const TVector3D& Origin, const TVector3D& Dir, const TVector3D& A, const TVector3D& B,
                const TVector3D& C, double& T);
// The same with 0 for a miss.
double RayQuadHeight(const TVector3D& Origin, const TVector3D& Dir, const TVector3D& A, const TVector3D& B,
                     const TVector3D& C);

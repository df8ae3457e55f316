/*
 * Puts the simulator's output into a view's scene: a "ToolpathGroup" with one group per operation,
 * a separate tool-marker group, and callbacks installed on the view for the laser spot's size and
 * the solid rendering. Because each callback captures this, the destructor clears every one of
 * them and removes the toolpath group.
 */
#include "SimViewScene.h"

#include "QVGeometry.h"
#include "QVScene.h"
#include "UnitUtensili.h"

#include <algorithm>

namespace {

// A circle of the tool's radius at the tip and the tool's axis above it.
void PlainToolMarker(const TDatiUtBase& Tool, TSceneGroup& Group)
{
    // A tool without a positive diameter gets radius 1, so the marker is still drawn.
    const double r = Tool.Diameter > 0 ? Tool.Diameter / 2 : 1;
    const TSceneColor colour{1, 1, 1, 1};
    auto* ring = Group.Add<TLineStrip>();
    ring->SetColor(colour);
    ring->SetLineWidth(2);
    TArrayOfPoint2d pts;
    // The ring starts at (r, 0) and runs through two half arcs, from r to -r and back; the
    // tolerance is a fiftieth of the radius, so it scales with the tool.
    ArcToPoints2DTol({0, 0}, {r, 0}, {-r, 0}, false, r / 50, pts);
    ring->AddNode(r, 0, 0);
    for (const TPoint2D& p : pts)
        ring->AddNode(p.X, p.Y, 0);
    pts.clear();
    ArcToPoints2DTol({0, 0}, {-r, 0}, {r, 0}, false, r / 50, pts);
    for (const TPoint2D& p : pts)
        ring->AddNode(p.X, p.Y, 0);
    auto* axis = Group.Add<TLineStrip>();
    axis->SetColor(colour);
    axis->SetLineWidth(2);
    axis->AddNode(0, 0, 0);
    // The axis stands four radii tall.
    axis->AddNode(0, 0, 4 * r);
}

} // namespace

TViewSimScene::TViewSimScene(TQVScene& View) : FView(View)
{
    FToolpaths = View.Scene->Root().Add<TSceneGroup>();
    FToolpaths->Name = "ToolpathGroup";
}

TViewSimScene::~TViewSimScene()
{
    SetSolidShown(nullptr);
    FView.ToolMarkerShown = nullptr;
    FView.SizeToolMarker = nullptr;
    FView.ClearToolMarkerFlag = nullptr;
    FView.Scene->Root().Delete(FToolpaths);
}

TSceneGroup& TViewSimScene::OpGroup(const TOpManagerField& Op)
{
    // operator[] inserts an empty handle for an operation not seen before; a handle that yields no
    // node gets a fresh group.
    TSceneNodeHandle& h = FGroups[&Op];
    if (auto* g = static_cast<TSceneGroup*>(h.Get()))
        return *g;
    auto* g = FToolpaths->Add<TSceneGroup>();
    g->Name = "OpGroup";
    h = g->Handle();
    return *g;
}

void TViewSimScene::ClearGroup(TSceneGroup& Group)
{
    FView.ClearGroup(Group);
}

void TViewSimScene::ShowStatusText(const std::string& Text)
{
    FView.ShowStatusText(Text);
}

double TViewSimScene::PixelSize() const
{
    return FView.PixelSize();
}

void TViewSimScene::Redraw()
{
    FView.Repaint();
}

void TViewSimScene::SetLaserPoints(TPointCloud* Cloud, double SpotDiameter)
{
    // A handle is kept rather than the pointer, and ClearToolMarkerFlag resets it.
    FLaser = Cloud ? Cloud->Handle() : TSceneNodeHandle();
    FSpot = SpotDiameter;
    if (!Cloud) {
        FView.ToolMarkerShown = nullptr;
        FView.SizeToolMarker = nullptr;
        FView.ClearToolMarkerFlag = nullptr;
        return;
    }
    FView.ToolMarkerShown = [this] { return bool(FLaser); };
    FView.SizeToolMarker = [this](double Pixel) {
        if (auto* cloud = static_cast<TPointCloud*>(FLaser.Get()); cloud && Pixel > 0) {
            // The spot's diameter in pixels, held between 1 and 256: a spot of 0.5 at a pixel size
            // of 0.01 gives 50.
            const float size = float(std::clamp(FSpot / Pixel, 1.0, 256.0));
            if (cloud->PointSize() != size)
                cloud->SetPointSize(size);
        }
    };
    FView.ClearToolMarkerFlag = [this] { FLaser.Reset(); };
}

void TViewSimScene::CreateToolMarker(const TDatiUtBase& Tool)
{
    // Only one marker exists at a time.
    FreeToolMarker();
    auto* g = FView.Scene->Root().Add<TSceneGroup>();
    g->Name = "ToolMarker";
    // Hidden until ShowToolMarker(true).
    g->SetVisible(false);
    if (MakeToolModel)
        MakeToolModel(Tool, *g);
    else
        PlainToolMarker(Tool, *g);
    FMarker = g->Handle();
}

void TViewSimScene::MoveToolMarker(double X, double Y, double Z)
{
    if (auto* g = ToolMarker())
        g->SetPosition(X, Y, Z);
}

void TViewSimScene::ShowToolMarker(bool Show)
{
    if (auto* g = ToolMarker())
        g->SetVisible(Show);
}

void TViewSimScene::FreeToolMarker()
{
    if (auto* g = ToolMarker())
        FView.Scene->Root().Delete(g);
    FMarker.Reset();
}

void TViewSimScene::SetSolidShown(TNcVisu* Grid)
{
    FView.SolidSimShown = Grid != nullptr;
    if (Grid)
        FView.OnRenderSolidSim = [this, Grid](TRenderContext& Context) {
            if (RenderSolid)
                RenderSolid(*Grid, Context);
        };
    else
        FView.OnRenderSolidSim = nullptr;
    FView.Repaint();
}

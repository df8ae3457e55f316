#pragma once
// The simulator's scene on the drawing's view: each operation's path in a group of its own under
// the view's "ToolpathGroup", the status line, the laser points' size kept in step with the zoom,
// the tool marker and the material-removal grid drawn by the view's render callback.
//
// The tool marker is a plain cross of the tool's size (a circle at the tip and an axis above it)
// until the tool records make 3D models of their own: MakeToolModel is where those plug in.
#include "UnitSimulatore.h"

#include <functional>
#include <map>
#include <memory>

class TQVScene;
struct TRenderContext;

class TViewSimScene : public TSimScene {
public:
    // View is not owned and must outlive this scene.
    explicit TViewSimScene(TQVScene& View);
    ~TViewSimScene() override;

    TSceneGroup& OpGroup(const TOpManagerField& Op) override;
    void ClearGroup(TSceneGroup& Group) override;
    void ShowStatusText(const std::string& Text) override;
    double PixelSize() const override;
    void Redraw() override;
    void SetLaserPoints(TPointCloud* Cloud, double SpotDiameter) override;
    void CreateToolMarker(const TDatiUtBase& Tool) override;
    void MoveToolMarker(double X, double Y, double Z) override;
    void ShowToolMarker(bool Show) override;
    void FreeToolMarker() override;
    void SetSolidShown(TNcVisu* Grid) override;

    // Builds the tool's model into Group, its tip at the group's origin. Empty: the plain marker.
    std::function<void(const TDatiUtBase& Tool, TSceneGroup& Group)> MakeToolModel;
    // Draws the material-removal grid inside the view's frame (the GL side fills it).
    std::function<void(const TNcVisu& Grid, TRenderContext& Context)> RenderSolid;

    TSceneGroup* ToolpathGroup() const { return FToolpaths; }
    TSceneGroup* ToolMarker() const { return static_cast<TSceneGroup*>(FMarker.Get()); }

private:
    TQVScene& FView;
    TSceneGroup* FToolpaths; // owned by the view's scene
    std::map<const TOpManagerField*, TSceneNodeHandle> FGroups;
    TSceneNodeHandle FMarker;
    TSceneNodeHandle FLaser;
    double FSpot = 0;
};

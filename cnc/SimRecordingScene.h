#pragma once
// The simulator's scene without a view: the operations' groups in a scene of their own, and a
// record of what the simulator asked of the view (status texts, the tool marker's places, the
// laser points, the material-removal grid). Tests, benchmarks and the fuzz target run the
// simulator on it.
#include "UnitSimulatore.h"

#include <map>
#include <string>
#include <vector>

class TRecordingSimScene : public TSimScene {
public:
    TSceneGroup& OpGroup(const TOpManagerField& Op) override
    {
        TSceneNodeHandle& h = Groups[&Op];
        if (auto* g = static_cast<TSceneGroup*>(h.Get()))
            return *g;
        auto* g = Scene.Root().Add<TSceneGroup>();
        h = g->Handle();
        return *g;
    }
    void ClearGroup(TSceneGroup& Group) override
    {
        Group.DeleteChildren();
        StatusTexts.emplace_back();
        Laser = nullptr;
    }
    void ShowStatusText(const std::string& Text) override { StatusTexts.push_back(Text); }
    double PixelSize() const override { return Pixel; }
    void Redraw() override { ++Redraws; }
    void SetLaserPoints(TPointCloud* Cloud, double /*SpotDiameter*/) override { Laser = Cloud; }
    void CreateToolMarker(const TDatiUtBase& /*Tool*/) override
    {
        MarkerMade = true;
        ++MarkersMade;
    }
    void MoveToolMarker(double X, double Y, double Z) override { MarkerAt.push_back({X, Y, Z}); }
    void ShowToolMarker(bool Show) override { MarkerShown = Show; }
    void FreeToolMarker() override { MarkerMade = false; }
    void SetSolidShown(TNcVisu* Grid) override { Solid = Grid; }

    TScene Scene;
    std::map<const TOpManagerField*, TSceneNodeHandle> Groups;
    std::vector<std::string> StatusTexts;
    std::vector<TVector3D> MarkerAt;
    bool MarkerMade = false, MarkerShown = false;
    int MarkersMade = 0;
    int Redraws = 0;
    double Pixel = 0.1;
    TPointCloud* Laser = nullptr;
    TNcVisu* Solid = nullptr;
};

#pragma once
// What the simulator's tests share: operations made from vertex lists, a recording page, and a
// simulator on a recording scene whose clock moves only when a loop sleeps.
#include "SimRecordingScene.h"
#include "UnitOpManager.h"
#include "UnitSimulatore.h"
#include "UnitUtensili.h"

#include <functional>
#include <memory>
#include <vector>

namespace simtest {

constexpr double ZRapidOf = 2;

inline TAVertice3d V(double X, double Y, double Z, int Kind = 0, double CX = 0, double CY = 0)
{
    return TAVertice3d::CreateFull(Kind, {X, Y, Z}, {CX, CY, Z}, 0);
}

// An operation of Type with one toolpath curve per list; a feed of 600 and a 6 mm tool.
inline std::unique_ptr<TOpManagerField>
MakeOp(uint8_t Type, const std::vector<std::vector<TAVertice3d>>& Curves, int32_t Code = 0)
{
    auto op = std::make_unique<TOpManagerField>(Type);
    op->Params->ZRapid = ZRapidOf;
    op->Params->Tool->Feed = 600;
    op->Params->Tool->Diameter = 6;
    for (const auto& c : Curves) {
        auto curve = std::make_unique<TCurvaNci3d>();
        curve->Vertices = c;
        curve->Code = Code;
        op->Curves.push_back(std::move(curve));
    }
    return op;
}

class TRecordingPanel : public TSimPanel {
public:
    void SetupShown(bool Lathe, bool Allowed) override
    {
        LatheShown = Lathe;
        WidthAllowed = Allowed;
    }
    void MemoChanged() override { ++MemoChanges; }
    void StatusChanged() override { ++StatusChanges; }
    void ZChanged(bool, bool, bool) override { ++ZChanges; }
    void PlayEnded() override { ++PlayEnds; }
    void SolidChanged() override { ++SolidChanges; }
    bool LatheShown = false, WidthAllowed = false;
    int MemoChanges = 0, StatusChanges = 0, ZChanges = 0, PlayEnds = 0, SolidChanges = 0;
};

// A simulator whose sleeps advance a clock of its own and whose event pump runs OnPump.
struct TSimRig {
    TSimRig() : Sim(Scene, &Panel, Pacing()) {}

    TSimPacing Pacing()
    {
        TSimPacing p;
        p.TickCount = [this] { return Clock; };
        p.Sleep = [this](uint32_t Ms) {
            Clock += Ms;
            Slept += Ms;
        };
        p.ProcessMessages = [this] {
            ++Pumps;
            if (OnPump)
                OnPump();
        };
        return p;
    }

    std::vector<const TLineStrip*> Strips(const TOpManagerField& Op)
    {
        std::vector<const TLineStrip*> out;
        TSceneGroup& g = Scene.OpGroup(Op);
        for (int i = 0; i < g.Count(); ++i)
            if (g.Child(i)->Kind() == TSceneNodeKind::LineStrip)
                out.push_back(static_cast<const TLineStrip*>(g.Child(i)));
        return out;
    }
    const TLineStrip* FirstStrip(const TOpManagerField& Op)
    {
        const auto s = Strips(Op);
        return s.empty() ? nullptr : s.front();
    }
    size_t PathNodes(const TOpManagerField& Op) { return size_t(Scene.OpGroup(Op).Count()); }

    TRecordingSimScene Scene;
    TRecordingPanel Panel;
    uint64_t Clock = 0;
    uint64_t Slept = 0;
    int Pumps = 0;
    std::function<void()> OnPump;
    TSimulatore2D Sim;
};

} // namespace simtest

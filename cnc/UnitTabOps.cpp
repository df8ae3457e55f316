#include "UnitTabOps.h"

#include "QVCmp.h"
#include "QVContainer.h"
#include "QVScene.h"
#include "QVVariabili.h"
#include "UnitCatena.h"
#include "UnitTab.h"

#include <algorithm>
#include <unordered_map>

void SetTabWidth(TQV_01Cmp2D& Drawing, TListaCatene& Chains, TListaTab& Tabs, double Width)
{
    Tabs.TabWidth = Width;
    // The chains by ID, the first of an ID as FindChainById finds it: one look-up per tab, however
    // many chains there are.
    std::unordered_map<int32_t, const TCatena*> byId;
    byId.reserve(static_cast<size_t>(Chains.Count()));
    for (int32_t i = 0; i < Chains.Count(); ++i)
        byId.try_emplace(Chains.Chain(i).ID, &Chains.Chain(i));
    for (int32_t i = Tabs.Count() - 1; i >= 0; --i) {
        TDatiTab& tab = *Tabs.Tabs[static_cast<size_t>(i)];
        const auto held = byId.find(tab.ChainID);
        const TCatena* chain = held == byId.end() ? nullptr : held->second;
        if (!chain) {
            Tabs.DeleteTab(Drawing, i);
            continue;
        }
        // Only the tab's own marker, an auxiliary container: an ID remembered from before a clear
        // may name a user's object now.
        if (auto* marker =
                dynamic_cast<TContainer2D*>(tab.MarkerID < 0 ? nullptr : Drawing.GetObject(tab.MarkerID));
            marker && !marker->ToBeSaved)
            Drawing.DeleteObject(tab.MarkerID);
        tab.MarkerID = -1;
        BuildTabMarker(Drawing, chain, tab, true, Width);
    }
    if (DrawingView)
        DrawingView->ResetOverlay();
}

void DeleteTabsOfChain(TQV_01Cmp2D* Drawing, TListaTab& Tabs, int32_t ChainID)
{
    for (int32_t i = Tabs.Count() - 1; i >= 0; --i) {
        if (Tabs.Tabs[static_cast<size_t>(i)]->ChainID != ChainID)
            continue;
        if (Drawing) {
            Tabs.DeleteTab(*Drawing, i);
        } else {
            Tabs.Tabs.erase(Tabs.Tabs.begin() + i);
            if (static_cast<size_t>(i) < Tabs.ListLines.size())
                Tabs.ListLines.erase(Tabs.ListLines.begin() + i);
        }
    }
}

void DeleteChain(TQV_01Cmp2D* Drawing, TListaCatene& Chains, TListaTab& Tabs, const TCatena& Chain)
{
    auto& items = Chains.Items;
    // From the back: the last chain is the one most often deleted.
    const auto held =
        std::find_if(items.rbegin(), items.rend(), [&](const auto& c) { return c.get() == &Chain; });
    if (held == items.rend())
        return;
    DeleteTabsOfChain(Drawing, Tabs, Chain.ID);
    static_cast<TCatena&>(**held).ClearDisplay();
    items.erase(std::next(held).base());
    Chains.UpdateInfo();
}

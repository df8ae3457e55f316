#pragma once
// What the holding-tabs and chain-set dialogs and the chain page do to an operation's chains and
// tabs, without the dialogs.
#include <cstdint>

class TCatena;
class TListaCatene;
class TListaTab;
class TQV_01Cmp2D;

// The tabs' width becomes Width and every marker is built again at that width on its chain. A tab
// whose chain is no longer among Chains has nowhere to stand: it is dropped with its marker.
void SetTabWidth(TQV_01Cmp2D& Drawing, TListaCatene& Chains, TListaTab& Tabs, double Width);
// Deletes the tabs standing on the chain ChainID, with their markers (when there is a drawing)
// and their list lines.
void DeleteTabsOfChain(TQV_01Cmp2D* Drawing, TListaTab& Tabs, int32_t ChainID);
// Deletes Chain from Chains with what stands on it: its path and marks in the view and its holding
// tabs (DeleteTabsOfChain); then the chains' info label. Every delete of an operation's chains
// comes here, so that no tab is left on a chain that is gone. Nothing when Chain is not in Chains.
void DeleteChain(TQV_01Cmp2D* Drawing, TListaCatene& Chains, TListaTab& Tabs, const TCatena& Chain);

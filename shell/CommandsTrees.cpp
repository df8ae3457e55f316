// The trees' pop-up commands. The geometry tree's: a layer shown or hidden, the other layers
// hidden, all layers shown, the object of a node deleted; they act on the tree's current node,
// which the pop-up selects as a click does: a layer's node for the layer commands, an object's
// node (shown in the panel) for Delete.
// The CNC tree's and the machining commands go to the main window's machining part, which keeps
// the tree's nodes and the operations together.
#include "Commands.h"

#include "MachiningMenus.h"
#include "ProgramObjects.h"
#include "QVCmp.h"
#include "QVDeleteTools.h"
#include "QVGeoPage.h"
#include "QVGeoTreeModel.h"
#include "QVScene.h"
#include "QVSys.h"
#include "UnitMain.h"

#include <QTreeView>

namespace {

QModelIndex CurrentNode(TCommandContext& C, int Level)
{
    if (!C.Objects.GeoPage || !C.Objects.GeoPage->TreeView())
        return {};
    const QModelIndex index = C.Objects.GeoPage->TreeView()->currentIndex();
    return index.isValid() && TGeoTreeModel::Level(index) == Level ? index : QModelIndex();
}

// Shows exactly the layers that Visible says, of those the tree lists.
void ShowLayers(TCommandContext& C, const std::function<bool(uint8_t Layer)>& Visible)
{
    TQV_01Cmp2D& drawing = *C.Objects.Drawing;
    const TGeoTree& tree = C.Objects.GeoPage->Tree();
    for (int32_t p = 0; p < tree.LayerNodeCount(); ++p) {
        const uint8_t layer = tree.LayerAt(p);
        drawing.Layers.GetLayer(layer).Visible = Visible(layer);
    }
    C.Objects.GeoPage->Model().LayersShownChanged();
    drawing.RepaintViews();
}

} // namespace

bool TreeGeoPreparePopup(TCommandContext& C, const QModelIndex& Index)
{
    const int level = Index.isValid() ? TGeoTreeModel::Level(Index) : 0;
    if (level == 0)
        return false;
    C.Objects.GeoPage->TreeView()->setCurrentIndex(Index);
    // The node the pop-up marks is the one the panel shows, as after a click: else the panel kept
    // the object shown before, and its Apply changed another object than the one marked.
    C.Objects.GeoPage->TreeGeoClick(Index);
    for (const char* name : {"mnuLayerDialog", "mnuLayerOnOff", "mnuLayerHide", "mnuLayerShow"})
        if (QAction* a = C.Main.Command(name))
            a->setVisible(level == 1);
    if (QAction* a = C.Main.Command("mnuGeoDelete"))
        a->setVisible(level == 2);
    return true;
}

bool mnuLayerOnOffClick(TCommandContext& C)
{
    const QModelIndex node = CurrentNode(C, 1);
    if (!node.isValid() || !C.Objects.Drawing)
        return false;
    TQV_21Layer& layer = C.Objects.Drawing->Layers.GetLayer(C.Objects.GeoPage->Model().LayerOf(node));
    layer.Visible = !layer.Visible;
    C.Objects.GeoPage->Model().LayersShownChanged();
    C.Objects.Drawing->RepaintViews();
    return true;
}

bool mnuLayerHideClick(TCommandContext& C)
{
    const QModelIndex node = CurrentNode(C, 1);
    if (!node.isValid() || !C.Objects.Drawing)
        return false;
    const uint8_t kept = C.Objects.GeoPage->Model().LayerOf(node);
    ShowLayers(C, [kept](uint8_t Layer) { return Layer == kept; });
    return true;
}

bool mnuLayerShowClick(TCommandContext& C)
{
    if (!CurrentNode(C, 1).isValid() || !C.Objects.Drawing)
        return false;
    ShowLayers(C, [](uint8_t) { return true; });
    return true;
}

bool mnuGeoDeleteClick(TCommandContext& C)
{
    // A running task may hold the object the delete frees.
    C.Main.CancelRunningTask();
    const QModelIndex node = CurrentNode(C, 2);
    if (!node.isValid() || !C.Objects.Drawing)
        return false;
    auto* obj = dynamic_cast<TObject2D*>(C.Objects.GeoPage->Model().ObjectAt(node));
    if (!obj)
        return false;
    if (C.Objects.View)
        C.Objects.View->ResetOverlay();
    // With its undo record, as the delete command does; the node names this one object, so a
    // picture goes too (only a selection's delete keeps the pictures it swept up).
    DeleteObjects(*C.Objects.Drawing, {obj}, false);
    C.Objects.Drawing->RepaintViews();
    return true;
}

bool mnuNewClick(TCommandContext& C)
{
    return C.Main.Machining().mnuNewClick();
}

bool mnuEditNcClick(TCommandContext& C)
{
    return C.Main.Machining().mnuEditNcClick();
}

bool mnuCncGrblClick(TCommandContext& C)
{
    return C.Main.Machining().mnuCncGrblClick();
}

bool mnuSelPostClick(TCommandContext& C)
{
    return C.Main.Machining().mnuSelPostClick();
}

bool mnuDeleteOpClick(TCommandContext& C)
{
    return C.Main.Machining().mnuDeleteOpClick();
}

bool mnuEditParamClick(TCommandContext& C)
{
    return C.Main.Machining().mnuEditParamClick();
}

bool mnuShowNciClick(TCommandContext& C)
{
    return C.Main.Machining().mnuShowNciClick();
}

bool mnuSimulateClick(TCommandContext& C)
{
    return C.Main.Machining().mnuSimulateClick();
}

bool mnuOpOnOffClick(TCommandContext& C)
{
    return C.Main.Machining().mnuOpOnOffClick();
}

bool mnuPostThisClick(TCommandContext& C)
{
    return C.Main.Machining().mnuPostThisClick();
}

bool mnuTP2GeoClick(TCommandContext& C)
{
    return C.Main.Machining().mnuTP2GeoClick();
}

bool sbWriteIsoClick(TCommandContext& C)
{
    return C.Main.Machining().ScriveIso(false);
}

bool sbtShowHidePathClick(TCommandContext& C)
{
    return C.Main.Machining().sbtShowHidePathClick();
}

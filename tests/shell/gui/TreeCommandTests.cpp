// The geometry tree's commands in the real main window: the layer and delete items of its pop-up.
#include "ShellFixture.h"

#include "Commands.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVGeoPage.h"
#include "QVGeoTreeModel.h"
#include "UndoRedo.h"

#include <QIcon>
#include <QTreeView>

namespace {

class GeometryTreeCommands : public TShellFixture {};

} // namespace

// Hiding the other layers keeps the one picked; Show all brings back every layer of the tree; a
// pop-up on an object's node offers Delete, which deletes with an undo record.
TEST_F(GeometryTreeCommands, LayersAreHiddenAndShownAndAnObjectDeleted)
{
    Start();
    for (uint8_t layer : {0, 1, 2})
        ::Drawing->AddObjectToLayer(
            -1, layer, std::make_unique<TLine2D>(-1, TPoint2D{0, double(layer), 1}, TPoint2D{10, 5, 1}));
    DrawingView->RebuildAll(false);
    QApplication::processEvents();
    TGeoPage& page = *Main().GeoPage();
    TCommandContext context{Main(), Program->ProgramObjects()};
    const QModelIndex layer1 = page.Model().LayerIndex(1);
    ASSERT_TRUE(layer1.isValid());
    EXPECT_FALSE(TreeGeoPreparePopup(context, QModelIndex())) << "no menu on empty space";
    ASSERT_TRUE(TreeGeoPreparePopup(context, layer1));
    EXPECT_TRUE(Main().Command("mnuLayerHide")->isVisible());
    EXPECT_FALSE(Main().Command("mnuGeoDelete")->isVisible());
    Main().Command("mnuLayerHide")->trigger();
    // A hidden layer's node shows the hidden layer's picture.
    const auto picture = [&](uint8_t Layer) {
        return page.Model()
            .data(page.Model().LayerIndex(Layer), Qt::DecorationRole)
            .value<QIcon>()
            .cacheKey();
    };
    for (uint8_t layer : {0, 1, 2}) {
        EXPECT_EQ(::Drawing->Layers.GetLayer(layer).Visible, layer == 1) << int(layer);
        EXPECT_EQ(picture(layer),
                  GeoTreeImages().at(layer == 1 ? GeoImageLayer : GeoImageLayerHidden).cacheKey())
            << int(layer);
    }
    Main().Command("mnuLayerOnOff")->trigger();
    EXPECT_FALSE(::Drawing->Layers.GetLayer(1).Visible);
    EXPECT_EQ(picture(1), GeoTreeImages().at(GeoImageLayerHidden).cacheKey());
    Main().Command("mnuLayerShow")->trigger();
    for (uint8_t layer : {0, 1, 2}) {
        EXPECT_TRUE(::Drawing->Layers.GetLayer(layer).Visible) << int(layer);
        EXPECT_EQ(picture(layer), GeoTreeImages().at(GeoImageLayer).cacheKey()) << int(layer);
    }

    page.TreeView()->expand(layer1);
    QApplication::processEvents();
    const QModelIndex object = page.Model().index(0, 0, layer1);
    ASSERT_TRUE(object.isValid());
    ASSERT_TRUE(TreeGeoPreparePopup(context, object));
    EXPECT_FALSE(Main().Command("mnuLayerHide")->isVisible());
    EXPECT_TRUE(Main().Command("mnuGeoDelete")->isVisible());
    const int before = ::Drawing->ObjectsCount();
    Main().Command("mnuGeoDelete")->trigger();
    EXPECT_EQ(::Drawing->ObjectsCount(), before - 1);
    UndoRedo->Undo();
    EXPECT_EQ(::Drawing->ObjectsCount(), before);
}

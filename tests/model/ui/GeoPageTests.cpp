// The geometry page's handlers: a node shows its object, a picked object selects its node, an
// edit runs the command again, the panel brings its tab forward, and nothing keeps a freed object.
#include "QVGeoPage.h"

#include "DocumentContext.h"
#include "EnglishTexts.h"
#include "FakeGeoPageHost.h"
#include "FakeServices.h"
#include "QVCmp.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVGeoTreeModel.h"
#include "QVInfoEditWidget.h"
#include "QVScene.h"
#include "UndoRedo.h"

#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

class GeoPage : public ::testing::Test {
protected:
    GeoPage()
    {
        // Attaching sets Drawing.TreeGeo to the page's tree, as the first test checks.
        Page->AttachDrawing(&Drawing);
        Tabs.addTab(Page, "Geometry");
        Tabs.addTab(new QWidget, "CNC");
        Tabs.show();
    }
    // The destructor body runs before any member is destroyed, so the drawing is detached while
    // the page and drawing both still exist.
    ~GeoPage() override { Page->AttachDrawing(nullptr); }

    TEnglishTexts English;
    TFakeMainWindow Main;
    // MainWindow() reaches Main for the whole life of the fixture.
    TInstalledServices Installed{&Main};
    TQV_01Cmp2D Drawing;
    TQVScene View;
    TFakeGeoPageHost Host{&View};
    QTabWidget Tabs;
    // Host is declared, and so built, before Page, which is given it.
    TGeoPage* Page = new TGeoPage(Host, true); // the tab control owns it
};

} // namespace

TEST_F(GeoPage, IsTheProgramsPanelWhileItExists)
{
    EXPECT_EQ(InfoEdit, &Page->Panel());
    EXPECT_EQ(DocumentContext().LiveInfoPanel, &Page->Panel());
    EXPECT_EQ(Drawing.TreeGeo, &Page->Tree());
    EXPECT_TRUE(Page->Tree().HasRoot());
    EXPECT_EQ(Page->TreeView()->objectName(), "TreeGeo");
    {
        TFakeGeoPageHost host(nullptr);
        TGeoPage other(host, false);
        EXPECT_EQ(InfoEdit, &other.Panel());
    }
    // Destroying the second page leaves InfoEdit null, not pointing back at the fixture's panel.
    EXPECT_EQ(InfoEdit, nullptr);
}

TEST_F(GeoPage, ANodeShowsItsObjectAndALayerNodeIsRemembered)
{
    // Layer 6 keeps the layer node apart from the default layer 0.
    Drawing.CurrentLayer = 6;
    TCerchio2D* circle =
        Drawing.AddObject(-1, std::make_unique<TCerchio2D>(-1, MakePoint2D(1, 1), MakePoint2D(3, 1)));
    TGeoTreeModel& model = Page->Model();
    Page->Panel().SetMode(TPanelMode::Rectangle);

    // A layer node only records its layer; no object gets a rubber band.
    Page->TreeGeoClick(model.LayerIndex(6));
    EXPECT_EQ(Page->ClickedLayer(), 6);
    EXPECT_EQ(View.RubberBandObject, nullptr);

    Page->TreeGeoClick(model.IndexOf(*circle));
    EXPECT_EQ(View.RubberBandObject, circle);
    EXPECT_TRUE(View.OverlayMode & OverlayRubberBand);
    EXPECT_EQ(Page->Panel().Entity, circle);
    EXPECT_EQ(Page->Panel().PanelMode, TPanelMode::CircleShown);
    EXPECT_EQ(Page->PanelWidget()->title(), "Circle");
    // Showing an existing object is not a live panel, unlike a shape being drawn.
    EXPECT_FALSE(Page->Panel().LiveInfo());

    // Deleted: the view, the panel and the tree let go of it.
    Drawing.DeleteObject(circle->ID);
    EXPECT_EQ(View.RubberBandObject, nullptr);
    EXPECT_EQ(Page->Panel().Entity, nullptr);
    // The first row under layer 6 is where the deleted circle stood.
    const QModelIndex blank = model.index(0, 0, model.LayerIndex(6));
    Page->TreeGeoClick(blank); // a row not yet taken out names nothing
    EXPECT_EQ(View.RubberBandObject, nullptr);
}

TEST_F(GeoPage, APickedObjectSelectsItsNode)
{
    Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, MakePoint2D(0, 0), MakePoint2D(1, 0)));
    TLine2D* picked =
        Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, MakePoint2D(0, 1), MakePoint2D(1, 1)));
    QTreeView* tree = Page->TreeView();
    // Layer 0 starts collapsed; selecting the picked line's node must expand it.
    EXPECT_FALSE(tree->isExpanded(Page->Model().LayerIndex(0)));
    Page->OnSelectedObj(picked);
    EXPECT_EQ(Page->Model().ObjectAt(tree->currentIndex()), picked);
    EXPECT_TRUE(tree->isExpanded(Page->Model().LayerIndex(0)));
    // A null pick leaves the current node unchanged.
    Page->OnSelectedObj(nullptr); // after a window selection: nothing
    EXPECT_EQ(Page->Model().ObjectAt(tree->currentIndex()), picked);
}

TEST_F(GeoPage, TheGeometryTabComesForwardAndEditsRunTheCommandAgain)
{
    // The CNC tab is brought forward first, so the switch back can only come from SetMode.
    Tabs.setCurrentIndex(1);
    Page->Panel().SetMode(TPanelMode::CircleDiameter);
    EXPECT_EQ(Tabs.currentIndex(), 0);
    // Editing a cell asks the host to rerun the panel's current mode exactly once.
    Page->PanelWidget()->Grid()->item(0, 0)->setText("30");
    EXPECT_EQ(Host.Reruns, std::vector<TPanelMode>{TPanelMode::CircleDiameter});
    EXPECT_DOUBLE_EQ(Page->Panel().GetValue(0), 30);
}

TEST_F(GeoPage, AReattachedDrawingIsListedAfresh)
{
    Drawing.AddObject(-1, std::make_unique<TLine2D>(-1, MakePoint2D(0, 0), MakePoint2D(1, 0)));
    TQV_01Cmp2D other;
    other.CurrentLayer = 2;
    other.AddObject(-1, std::make_unique<TPunto2D>(-1, MakePoint2D(0, 0)));
    // Attaching another drawing unlinks the old one's tree and rebuilds the tree with only layer
    // 2.
    Page->AttachDrawing(&other);
    EXPECT_EQ(Drawing.TreeGeo, nullptr);
    ASSERT_EQ(Page->Tree().LayerNodeCount(), 1);
    EXPECT_EQ(Page->Tree().LayerAt(0), 2);
    Page->AttachDrawing(&Drawing);
    EXPECT_EQ(other.TreeGeo, nullptr);
    EXPECT_EQ(Page->Tree().LayerAt(0), 0);
}

// The live values of a shape being drawn may name an object the undo takes away.
TEST_F(GeoPage, AnUndoHidesThePanelEvenWithNothingToTakeBack)
{
    TUndoRedo log;
    log.AttachDrawing(&Drawing);
    // The page hooks into log.OnUndo; detaching with nullptr clears the hook again.
    Page->AttachUndoLog(&log);
    Page->Panel().SetReadOnly(true);
    ASSERT_TRUE(Page->PanelWidget()->isVisibleTo(Page));
    // The log holds nothing to undo, yet the panel is still hidden.
    log.Undo();
    EXPECT_FALSE(Page->Panel().LiveInfo());
    EXPECT_FALSE(Page->PanelWidget()->isVisibleTo(Page));
    Page->AttachUndoLog(nullptr);
    EXPECT_FALSE(log.OnUndo);
    log.AttachDrawing(nullptr);
}

// The chain set and holding-tabs dialogs on an operation opened in the machining pages, driven
// with real clicks and mouse drags.
#include "CurrentOperation.h"
#include "EnglishTexts.h"
#include "FakeServices.h"
#include "MachiningPages.h"
#include "QVCADPrgAdapter.h"
#include "QVCmp.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVSceneWidget.h"
#include "QVVariabili.h"
#include "TempFolder.h"
#include "UnitChainSet.h"
#include "UnitCncTab.h"
#include "UnitConfig.h"
#include "UnitOpManager.h"
#include "UnitTabOps.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A closed square of Side as 5 vertices (the last the first again) at (X, 0), or an open line.
std::unique_ptr<TCatena> Chain(double X, bool Closed, int Points = 4)
{
    auto c = std::make_unique<TCatena>();
    for (int i = 0; i < Points; ++i) {
        const double a = 2 * M_PI * i / Points;
        c->AddVertex(TAVertice::CreatePoint({X + std::cos(a), std::sin(a)}, 0));
    }
    if (Closed)
        c->AddVertex(c->Vertices.front());
    c->Closed = Closed;
    return c;
}

class ChainDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("RASTREL_DATA_DIR", Dir.Path().c_str(), 1);
        AppConfig = &Config;
        ::Drawing = &DrawingObject;
        P = std::make_unique<TMachiningPages>();
        for (const auto& [tab, page] : P->Pages())
            Window.addTab(page, QString::fromStdString(tab));
        Window.show();
        auto op = std::make_unique<TOpManagerField>(otContour);
        int id = 100;
        for (auto [x, closed] : {std::pair{0.0, true}, std::pair{5.0, true}, std::pair{10.0, false}}) {
            auto c = Chain(x, closed, x == 5.0 ? 8 : 4);
            c->ID = id++;
            op->Chains.AddChain(std::move(c));
        }
        Op = &OpManager.AddOperation(std::move(op));
        P->BeginEdit(*Op);
        // No tool library here: opening the operation said so.
        Main.Boxes.clear();
    }
    void TearDown() override
    {
        P->FormHide();
        P.reset();
        OpManager.Clear();
        ::Drawing = nullptr;
        AppConfig = nullptr;
        ::unsetenv("RASTREL_DATA_DIR");
    }
    std::vector<int32_t> OpChainIds() const
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < Op->Chains.Count(); ++i)
            ids.push_back(Op->Chains.Chain(i).ID);
        return ids;
    }

    TTempFolder Dir;
    TAppConfig Config;
    TEnglishTexts Texts;
    TFakeMainWindow Main;
    TInstalledServices Installed{&Main};
    TQV_01Cmp2D DrawingObject;
    QTabWidget Window;
    std::unique_ptr<TMachiningPages> P;
    TOpManagerField* Op = nullptr;
};

QPoint RowCentre(QListWidget& List, int Row)
{
    return List.visualItemRect(List.item(Row)).center();
}

// One tab on each of the chains named, in that order.
void AddTabs(TListaTab& Tabs, std::initializer_list<int32_t> ChainIds)
{
    for (int32_t chain : ChainIds) {
        auto t = std::make_unique<TDatiTab>();
        t->ChainID = chain;
        Tabs.AddTab(std::move(t));
    }
}

void Drag(QListWidget& List, QPoint From, QPoint To)
{
    QWidget* v = List.viewport();
    QTest::mousePress(v, Qt::LeftButton, {}, From);
    QTest::mouseMove(v, (From + To) / 2);
    QTest::mouseMove(v, To);
    QTest::mouseRelease(v, Qt::LeftButton, {}, To);
}

TEST_F(ChainDialogs, ChainSetListsReordersOnCloseAndMovesTheStart)
{
    QTest::mouseClick(&P->Ctl<QPushButton>("sbtChainsSet"), Qt::LeftButton);
    TfrmChainSet& dialog = P->ChainSet();
    ASSERT_TRUE(dialog.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto& list = *dialog.findChild<QListWidget*>("lsvChain");
    auto& bar = *dialog.findChild<QScrollBar*>("ScrollBar1");
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text().toStdString(), "1 " + GetLangString(718));
    EXPECT_EQ(list.item(2)->text().toStdString(), "3 " + GetLangString(719));

    // An open chain has no start to move; the closed one of 9 vertices has 0 to 8.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, 2));
    EXPECT_FALSE(bar.isEnabled());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, 1));
    EXPECT_TRUE(bar.isEnabled());
    EXPECT_EQ(bar.maximum(), 8);
    TCatena& octagon = Op->Chains.Chain(1);
    const TVector2D p1 = octagon.Vertices[1].Point, p2 = octagon.Vertices[2].Point;
    bar.setValue(2);
    EXPECT_NEAR(octagon.Vertices[0].Point.X, p2.X, 1e-12);
    bar.setValue(1);
    EXPECT_NEAR(octagon.Vertices[0].Point.X, p1.X, 1e-12);
    EXPECT_NEAR(octagon.Vertices[0].Point.Y, p1.Y, 1e-12);

    // The third dragged onto the first: the list shows 3, 1, 2 at once, the operation when the
    // dialog closes.
    Drag(list, RowCentre(list, 2), RowCentre(list, 0));
    EXPECT_EQ(list.item(0)->text().left(1).toStdString(), "3");
    EXPECT_EQ(OpChainIds(), (std::vector<int32_t>{100, 101, 102}));
    // A drag from below the last line moves nothing.
    Drag(list, RowCentre(list, 2) + QPoint(0, 80), RowCentre(list, 0));
    EXPECT_EQ(list.item(0)->text().left(1).toStdString(), "3");
    QTest::mouseClick(dialog.findChild<QPushButton*>("sbtOk"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(OpChainIds(), (std::vector<int32_t>{102, 100, 101}));
}

TEST_F(ChainDialogs, DeletingAChainTakesItsTabsAndAnotherOperationClosesTheDialog)
{
    TListaTab& tabs = Op->Params->Tabs;
    AddTabs(tabs, {100, 101, 100});
    P->ChainSet().ShowFor(*Op);
    auto& list = *P->ChainSet().findChild<QListWidget*>("lsvChain");
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, 0));
    QTest::mouseClick(P->ChainSet().findChild<QPushButton*>("sbtDelSelChain"), Qt::LeftButton);
    EXPECT_EQ(OpChainIds(), (std::vector<int32_t>{101, 102}));
    ASSERT_EQ(tabs.Count(), 1);
    EXPECT_EQ(tabs.Tabs[0]->ChainID, 101);
    EXPECT_EQ(list.count(), 2);
    // With nothing chosen the delete does nothing.
    QTest::mouseClick(P->ChainSet().findChild<QPushButton*>("sbtDelSelChain"), Qt::LeftButton);
    EXPECT_EQ(Op->Chains.Count(), 2);

    // A reorder pending when another operation is opened goes into the first one, and the dialog
    // closes: it never holds the chains of an operation that is not the current one.
    Drag(list, RowCentre(list, 1), RowCentre(list, 0));
    auto other = std::make_unique<TOpManagerField>(otPocket);
    TOpManagerField& second = OpManager.AddOperation(std::move(other));
    P->BeginEdit(second);
    EXPECT_FALSE(P->ChainSet().isVisible());
    EXPECT_EQ(OpChainIds(), (std::vector<int32_t>{102, 101}));
}

// The chain page deletes chains while the chain set dialog lists them, the last one highlighted,
// then with a new order pending: the dialog lets go first and lists what is left, and the tabs go
// with their chains.
TEST_F(ChainDialogs, ChainPageDeletesWhileTheChainSetShows)
{
    TListaTab& tabs = Op->Params->Tabs;
    AddTabs(tabs, {100, 102, 101});
    const auto tabChains = [&] {
        std::vector<int32_t> ids;
        for (const auto& t : tabs.Tabs)
            ids.push_back(t->ChainID);
        return ids;
    };
    QTest::mouseClick(&P->Ctl<QPushButton>("sbtChainsSet"), Qt::LeftButton);
    TfrmChainSet& dialog = P->ChainSet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto& list = *dialog.findChild<QListWidget*>("lsvChain");
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, 2));
    QTest::mouseClick(&P->Ctl<QPushButton>("sbtDelLastChain"), Qt::LeftButton);
    EXPECT_EQ(OpChainIds(), (std::vector<int32_t>{100, 101}));
    EXPECT_EQ(tabChains(), (std::vector<int32_t>{100, 101}));
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(1)->text().toStdString(), "2 " + GetLangString(718));
    EXPECT_FALSE(dialog.findChild<QScrollBar*>("ScrollBar1")->isEnabled());

    // The second before the first, the chosen one last in that order: the order goes into the
    // operation, then its last chain goes.
    Drag(list, RowCentre(list, 1), RowCentre(list, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, 1));
    QTest::mouseClick(&P->Ctl<QPushButton>("sbtDelLastChain"), Qt::LeftButton);
    EXPECT_EQ(OpChainIds(), (std::vector<int32_t>{101}));
    EXPECT_EQ(tabChains(), (std::vector<int32_t>{101}));
    ASSERT_EQ(list.count(), 1);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, 0));
    QTest::mouseClick(&P->Ctl<QPushButton>("sbtDelAllChains"), Qt::LeftButton);
    EXPECT_EQ(Op->Chains.Count(), 0);
    EXPECT_EQ(tabs.Count(), 0);
    EXPECT_EQ(list.count(), 0);
    // Nothing left to delete, nothing held: the last delete and the close do nothing.
    QTest::mouseClick(&P->Ctl<QPushButton>("sbtDelLastChain"), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("sbtOk"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

// The tab kind is shown as a picture, one for full tabs and another for partial ones.
TEST_F(ChainDialogs, TabDialogShowsThePictureOfTheTabKind)
{
    TfrmCncTab& dialog = P->TabDialog();
    dialog.ShowFor(*Op);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto& picture = *dialog.findChild<QLabel*>("imgTab");
    auto& partial = *dialog.findChild<QRadioButton*>("rbtTabPartial");
    auto& full = *dialog.findChild<QRadioButton*>("rbtTabFull");
    EXPECT_TRUE(picture.text().isEmpty());
    const QImage fullPicture = picture.pixmap().toImage();
    ASSERT_FALSE(fullPicture.isNull());
    QTest::mouseClick(&partial, Qt::LeftButton, {}, QPoint(6, partial.height() / 2));
    const QImage partialPicture = picture.pixmap().toImage();
    ASSERT_FALSE(partialPicture.isNull());
    EXPECT_NE(partialPicture, fullPicture);
    QTest::mouseClick(&full, Qt::LeftButton, {}, QPoint(6, full.height() / 2));
    EXPECT_EQ(picture.pixmap().toImage(), fullPicture);
}

TEST_F(ChainDialogs, TabDialogStoresKindWidthAndRefusesWhatIsNoWidth)
{
    TfrmCncTab& dialog = P->TabDialog();
    dialog.ShowFor(*Op);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    TListaTab& tabs = Op->Params->Tabs;
    auto& partial = *dialog.findChild<QRadioButton*>("rbtTabPartial");
    auto& full = *dialog.findChild<QRadioButton*>("rbtTabFull");
    auto& thick = *dialog.findChild<QLineEdit*>("txtTabThick");
    EXPECT_TRUE(full.isChecked());
    EXPECT_FALSE(thick.isEnabled());
    EXPECT_EQ(tabs.FullTabs, 1);
    QTest::mouseClick(&partial, Qt::LeftButton, {}, QPoint(6, partial.height() / 2));
    EXPECT_EQ(tabs.FullTabs, 0);
    EXPECT_TRUE(thick.isEnabled());
    QTest::mouseClick(&full, Qt::LeftButton, {}, QPoint(6, full.height() / 2));
    EXPECT_EQ(tabs.FullTabs, 1);

    // Three tabs on the chains, placed with their markers.
    for (int32_t chain : {100, 101, 102}) {
        auto t = std::make_unique<TDatiTab>();
        t->ChainID = chain;
        t->ChainPoint = Op->Chains.Chain(chain - 100).Vertices[0].Point;
        tabs.AddTab(std::move(t));
    }
    EXPECT_EQ(dialog.findChild<QListWidget*>("lstTabs")->count(), 3);
    auto& width = *dialog.findChild<QLineEdit*>("txtTabWidth");
    width.selectAll();
    QTest::keyClicks(&width, "2");
    EXPECT_EQ(tabs.TabWidth, 2);
    for (const auto& t : tabs.Tabs)
        EXPECT_NE(DrawingObject.GetObject(t->MarkerID), nullptr);
    // A width being typed keeps the last one.
    for (const char* text : {"", "."}) {
        width.setText(text);
        EXPECT_EQ(tabs.TabWidth, 2);
    }
    // A tab whose chain went is dropped at the next width change instead of standing nowhere.
    Op->Chains.Items.pop_back();
    width.setText("3");
    EXPECT_EQ(tabs.Count(), 2);
    EXPECT_EQ(dialog.findChild<QListWidget*>("lstTabs")->count(), 2);

    // Delete all empties the list and the drawing of markers.
    dialog.findChild<QAction*>("mnuTabDelAll")->trigger();
    EXPECT_EQ(tabs.Count(), 0);
    EXPECT_EQ(dialog.findChild<QListWidget*>("lstTabs")->count(), 0);
    EXPECT_EQ(DrawingObject.ObjectsCount(), 0);

    // Placing without chains says why.
    Op->Chains.Items.clear();
    QTest::mouseClick(dialog.findChild<QPushButton*>("sbtTabPos"), Qt::LeftButton);
    ASSERT_EQ(Main.Boxes.size(), 1u);
    EXPECT_EQ(Main.Boxes.back().Text, GetLangString(459));
}

// Placing tabs with no width to give them says why, and places nothing.
TEST_F(ChainDialogs, PlacingTabsWithoutAWidthSaysWhy)
{
    TfrmCncTab& dialog = P->TabDialog();
    dialog.ShowFor(*Op);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto& width = *dialog.findChild<QLineEdit*>("txtTabWidth");
    // A negative width comes only from a file: the key filter lets no minus be typed.
    for (const char* text : {"", "0", "-2"}) {
        SCOPED_TRACE(text);
        width.setText(text);
        Main.Boxes.clear();
        QTest::mouseClick(dialog.findChild<QPushButton*>("sbtTabPos"), Qt::LeftButton);
        ASSERT_EQ(Main.Boxes.size(), 1u);
        EXPECT_NE(Main.Boxes.back().Text.find("width"), std::string::npos) << Main.Boxes.back().Text;
        EXPECT_EQ(Op->Params->Tabs.Count(), 0);
    }
}

// The dialogs beside a real view: the program's tasks take QTest's clicks on the view widget.
class ChainDialogsOnView : public ChainDialogs {
protected:
    void SetUp() override
    {
        ChainDialogs::SetUp();
        DrawingView = &View;
        View.AttachDrawing(&DrawingObject);
        ViewWindow = std::make_unique<QWidget>();
        ViewWindow->resize(600, 400);
        Widget = CreateViewWidget(View, ViewWindow.get());
        Widget->resize(ViewWindow->size());
        Prog.SetViewPort(&View);
        Adapter = std::make_unique<TCADPrgViewAdapter>(Prog, *Widget);
        CADProgram = &Prog;
        SetMachiningServices(&CurrentOperationServices());
        ViewWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ViewWindow.get()));
        View.ZoomToBox({{-2, -2, 0, 1}, {12, 2, 0, 1}});
        QApplication::processEvents();
    }
    void TearDown() override
    {
        Prog.StopOperation();
        SetMachiningServices(nullptr);
        CADProgram = nullptr;
        Adapter.reset();
        Prog.SetViewPort(nullptr);
        ChainDialogs::TearDown();
        ViewWindow.reset();
        DrawingView = nullptr;
    }
    // A click on the view at the world point (X, Y), through the window as the system sends it.
    void ClickAt(double X, double Y)
    {
        const TPoint p = View.WorldToScreen({X, Y, 1});
        const QPoint at = Widget->mapTo(ViewWindow.get(), QPoint(p.X, p.Y));
        QTest::mouseEvent(QTest::MouseMove, ViewWindow->windowHandle(), Qt::NoButton, {}, at);
        QTest::mouseEvent(QTest::MouseClick, ViewWindow->windowHandle(), Qt::LeftButton, {}, at);
    }

    TQVScene View; // outlives the window that owns the widget
    TQV_00Prog Prog;
    std::unique_ptr<QWidget> ViewWindow;
    TSceneWidget* Widget = nullptr;
    std::unique_ptr<TCADPrgViewAdapter> Adapter;
};

// The place button starts the placing; the first click on the view starts it there, each further
// click puts a tab on the nearest chain with its marker, and OK drops the tab still following
// the mouse.
TEST_F(ChainDialogsOnView, TabsArePlacedByClicksOnTheView)
{
    TfrmCncTab& dialog = P->TabDialog();
    dialog.ShowFor(*Op);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto& width = *dialog.findChild<QLineEdit*>("txtTabWidth");
    width.selectAll();
    QTest::keyClicks(&width, "0.5");
    QTest::mouseClick(dialog.findChild<QPushButton*>("sbtTabPos"), Qt::LeftButton);
    ASSERT_TRUE(Prog.OperationRunning);
    ClickAt(0, 0);
    // Beside the first square's right corner, just above the open chain's first vertex, and just
    // inside the octagon's right corner.
    ClickAt(1.2, 0.05);
    ClickAt(11, 0.1);
    ClickAt(5.9, -0.05);
    QTest::mouseClick(dialog.findChild<QPushButton*>("sbtTabOk"), Qt::LeftButton);
    EXPECT_FALSE(Prog.OperationRunning);
    TListaTab& tabs = Op->Params->Tabs;
    ASSERT_EQ(tabs.Count(), 3);
    const std::vector<std::pair<int32_t, double>> placed = {{100, 1}, {102, 11}, {101, 5.95}};
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tabs.Tabs[i]->ChainID, placed[i].first);
        EXPECT_NEAR(tabs.Tabs[i]->ChainPoint.X, placed[i].second, 0.1);
        EXPECT_NE(DrawingObject.GetObject(tabs.Tabs[i]->MarkerID), nullptr);
    }
    EXPECT_EQ(tabs.TabWidth, 0.5);
    EXPECT_EQ(DrawingObject.ObjectsCount(), 3);
    EXPECT_EQ(dialog.findChild<QListWidget*>("lstTabs")->count(), 3);
}

} // namespace

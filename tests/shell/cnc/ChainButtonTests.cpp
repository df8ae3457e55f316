// The chain buttons of the machining pages that pick from the view: a chain from one picked
// entity, chains of picked or framed entities, the stock box's outline from a picked profile and
// a hole chain of picked circles or points, each through its button and real clicks on the view.
#include "ShellFixture.h"

#include "MachiningPages.h"
#include "ProgramObjects.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVStock.h"
#include "QVVariabili.h"
#include "UnitCatena.h"
#include "UnitOpManager.h"
#include "UnitParametri.h"

#include <QAbstractButton>
#include <QLabel>

#include <string>
#include <vector>

namespace {

TPoint2D P(double X, double Y)
{
    return {X, Y, 1};
}

class ChainButtons : public TShellFixture {
protected:
    void SetUp() override
    {
        TShellFixture::SetUp();
        Start();
        Main().SwitchMachiningOn();
        // A closed square of four lines, an open polyline, two small circles and a point.
        const TPoint2D corners[] = {P(-20, -20), P(20, -20), P(20, 20), P(-20, 20)};
        for (int i = 0; i < 4; ++i)
            ::Drawing->AddObject(-1, std::make_unique<TLine2D>(-1, corners[i], corners[(i + 1) % 4]));
        const TPoint2D open[] = {P(25, -30), P(45, -30), P(45, -10)};
        ::Drawing->AddObject(-1, std::make_unique<TPolyline2D>(-1, open));
        ::Drawing->AddObject(-1, std::make_unique<TCerchio2D>(-1, P(30, 10), P(32, 10)));
        ::Drawing->AddObject(-1, std::make_unique<TCerchio2D>(-1, P(40, 10), P(42, 10)));
        ::Drawing->AddObject(-1, std::make_unique<TPunto2D>(-1, P(30, 30)));
        DrawingView->RebuildAll(false);
        DrawingView->ZoomToBox({{-50, -50, 0, 1}, {50, 50, 0, 1}});
        QApplication::processEvents();
    }
    void TearDown() override
    {
        ToolWin().close();
        QApplication::processEvents();
        OpManager.Clear();
        TShellFixture::TearDown();
    }

    // A new operation of the type opened on its pages, as the tree's Edit opens one.
    TOpManagerField& Edit(uint8_t Type)
    {
        TOpManagerField& op = OpManager.AddOperation(std::make_unique<TOpManagerField>(Type));
        Program->ProgramObjects().MachiningPages->BeginEdit(op);
        return op;
    }
    // The page's button, on its page brought to the front, clicked.
    void ClickButton(const char* Name)
    {
        auto* b = ToolWin().findChild<QAbstractButton*>(Name);
        ASSERT_NE(b, nullptr) << Name;
        for (QWidget* w = b->parentWidget(); w; w = w->parentWidget())
            if (ToolWin().Pages()->indexOf(w) >= 0)
                ToolWin().Pages()->setCurrentWidget(w);
        ASSERT_TRUE(b->isVisible()) << Name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void Enter()
    {
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &Main(); }));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &Main(), Qt::Key_Return);
    }
};

// One button's pick: the clicks on the view (then Enter for a selection of several), and the
// chains that the operation holds afterwards: their number, the first one's vertex count and
// whether it is closed.
struct TChainCase {
    const char* Name;
    uint8_t Type;
    const char* Button;
    std::vector<TPoint2D> Clicks;
    bool Enter;
    int32_t Chains;
    size_t Vertices;
    bool Closed;
};

TEST_F(ChainButtons, EachPickButtonChainsWhatIsPickedOnTheView)
{
    const TChainCase cases[] = {
        {"one line of the square picked: the whole square",
         otContour,
         "sbtChain",
         {P(0, -20)},
         false,
         1,
         5,
         true},
        {"the open polyline picked", otContour, "sbtChain", {P(35, -30)}, false, 1, 3, false},
        {"two sides of the square picked: those two only",
         otContour,
         "sbtChainSel",
         {P(0, -20), P(20, 0)},
         true,
         1,
         3,
         false},
        {"the polyline framed", otContour, "sbtChainWSel", {P(22, -35), P(48, -5)}, false, 1, 3, false},
        {"two circles picked: one hole chain of their centres",
         otDrill,
         "sbtChainSelArcs",
         {P(32, 10), P(42, 10)},
         true,
         1,
         2,
         false},
        {"the point picked", otDrill, "sbtChainPt", {P(30, 30)}, true, 1, 1, false},
        {"a line picked for the pocket: the square", otPocket, "sbtChain", {P(-20, 0)}, false, 1, 5, true},
    };
    for (const TChainCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOpManagerField& op = Edit(c.Type);
        ASSERT_TRUE(ToolWin().isVisible());
        ClickButton(c.Button);
        ASSERT_TRUE(CADProgram->OperationRunning);
        for (const TPoint2D& p : c.Clicks)
            ClickViewInMain(p.X, p.Y);
        if (c.Enter)
            Enter();
        QApplication::processEvents();
        EXPECT_FALSE(CADProgram->OperationRunning);
        ASSERT_EQ(op.Chains.Count(), c.Chains);
        const TCatena& chain = op.Chains.Chain(0);
        EXPECT_EQ(chain.Vertices.size(), c.Vertices);
        EXPECT_EQ(chain.Closed, c.Closed);
        // The page still shows the operation: no object of the drawing went.
        EXPECT_EQ(::Drawing->ObjectsCount(), 8);
        ToolWin().close();
        QApplication::processEvents();
    }
}

// The 3D page's profile: the stock box takes the picked square's outline as its contour and the
// page says a profile is chosen; letting it go gives the box back its own rectangle.
TEST_F(ChainButtons, TheProfilePickedForTheStockBoxIsItsOutline)
{
    ASSERT_NE(Grezzo, nullptr);
    TOpManagerField& op = Edit(otParallel);
    const std::vector<TVector2D> own = Grezzo->Contour();
    ClickButton("sbt3dChain");
    ClickViewInMain(20, 0);
    QApplication::processEvents();
    EXPECT_FALSE(CADProgram->OperationRunning);
    ASSERT_EQ(op.Chains.Count(), 1);
    const std::vector<TVector2D>& outline = Grezzo->Contour();
    ASSERT_EQ(outline.size(), 5u);
    for (const TVector2D& v : outline) {
        EXPECT_DOUBLE_EQ(std::abs(v.X), 20);
        EXPECT_DOUBLE_EQ(std::abs(v.Y), 20);
    }
    auto* info = ToolWin().findChild<QLabel*>("lbl3dChainInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text().toStdString(), GetLangText("frmToolWin", "lbl3dChainInfo1"));
    EXPECT_FALSE(info->text().isEmpty());
    EXPECT_NE(info->text().toStdString(), GetLangToolWin("lbl3dChainInfo0"));
    ClickButton("sbt3dDelChain");
    EXPECT_EQ(op.Chains.Count(), 0);
    EXPECT_EQ(info->text().toStdString(), GetLangToolWin("lbl3dChainInfo0"));
    EXPECT_EQ(Grezzo->Contour().size(), own.size());
}

} // namespace

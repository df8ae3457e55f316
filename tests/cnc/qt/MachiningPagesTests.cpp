// The machining pages as the user meets them: the pages each type shows, the copy of an operation
// into its controls and back through the controls' names, the live copy of what the user types,
// the depth check and the library list with real mouse drags.
#include "CommentEditBinding.h"
#include "EnglishTexts.h"
#include "FakeServices.h"
#include "IniFile.h"
#include "MachiningPages.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVFileDialog.h"
#include "QVLanguage.h"
#include "QVServices.h"
#include "QVStock.h"
#include "QVStream.h"
#include "QVVariabili.h"
#include "TempFolder.h"
#include "UnitConfig.h"
#include "UnitCurva3d.h"
#include "UnitEtichetta.h"
#include "UnitGCodeOutput.h"
#include "UnitLibrerie.h"
#include "UnitOpManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The pages on a tab widget of their own, with a configuration, the English texts and a window
// that answers message boxes.
class Pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("RASTREL_DATA_DIR", Dir.Path().c_str(), 1);
        Config = std::make_unique<TAppConfig>();
        Config->ToolsDir = Dir.Path() + "/tools/";
        Config->ToolsLib = Config->ToolsDir + "Tools_mm.tlb";
        Config->LatheLib = Config->ToolsDir + "Lathe_mm.rlb";
        Config->LaserLib = Config->ToolsDir + "Laser_mm.llb";
        std::filesystem::create_directories(Config->ToolsDir);
        // Empty libraries: opening an operation reads them without a word.
        for (const std::string* lib : {&Config->ToolsLib, &Config->LatheLib, &Config->LaserLib})
            std::ofstream(*lib, std::ios::binary);
        AppConfig = Config.get();
        P = std::make_unique<TMachiningPages>();
        for (const auto& [tab, page] : P->Pages())
            Window.addTab(page, QString::fromStdString(tab));
        P->ShowPages = [this](const std::vector<std::string>& Tabs, const std::string& Caption, int32_t,
                              int32_t) {
            Shown = Tabs;
            ShownCaption = Caption;
        };
        Window.resize(520, 900);
        Window.show();
    }
    void TearDown() override
    {
        P->FormHide();
        P.reset();
        OpManager.Clear();
        CurrentOp = nullptr;
        AppConfig = nullptr;
        ::unsetenv("RASTREL_DATA_DIR");
    }
    template <class W> W& Ctl(const char* Name) { return P->Ctl<W>(Name); }
    // Shows the page that holds the control and gives the control the focus, as a click would.
    QLineEdit& Edit(const char* Name)
    {
        QLineEdit& e = Ctl<QLineEdit>(Name);
        for (const auto& [tab, page] : P->Pages())
            if (page->isAncestorOf(&e))
                Window.setCurrentWidget(page);
        e.setFocus();
        return e;
    }
    void Type(const char* Name, const char* Text)
    {
        QLineEdit& e = Edit(Name);
        e.selectAll();
        QTest::keyClick(&e, Qt::Key_Backspace);
        QTest::keyClicks(&e, Text);
    }

    TTempFolder Dir;
    std::unique_ptr<TAppConfig> Config;
    TEnglishTexts Texts;
    TFakeMainWindow Main;
    TInstalledServices Installed{&Main};
    QTabWidget Window;
    std::unique_ptr<TMachiningPages> P;
    std::vector<std::string> Shown;
    std::string ShownCaption;
};

std::vector<uint8_t> ParamBytes(const TOpManagerField& Op)
{
    TStreamWriter w;
    Op.Params->SaveToStream(w, Op.OpType, false);
    return w.Bytes();
}

// Values every page can show as they are: inside the spin edits' ranges and the combos' items,
// with no more decimals than the coordinate format keeps.
void FillValues(TOpManagerField& Op)
{
    TParametriOperazione& p = *Op.Params;
    p.CompSide = -1;
    p.CompOffset = 0.125;
    p.InOutMid = true;
    p.MaskArcs = true;
    p.MaskDia = 3.5;
    p.MaskTol = 0.05;
    p.MarginX = 1.5;
    p.MarginY = 2.5;
    p.ZBottom = -7;
    p.Resolution = 0.2;
    p.ParRough = true;
    p.ZRapid = 5;
    p.TopStock = 1;
    p.ZDepthTot = -3;
    p.IncPassZ = 0.75;
    p.StockXY = 0.2;
    p.NRoughCuts = 3;
    p.RoughSize = 0.4;
    p.NFinishCuts = 2;
    p.FinishSize = 0.1;
    p.NumPasses = 4;
    p.DepthCutOrder = true;
    p.CutMethod = 2;
    p.LayerPriority = true;
    p.StepOver = 45;
    p.SpiralInOut = true;
    p.ZigZagAngle = 30;
    p.PocType = 1;
    p.DrillCycle = 2;
    p.MakeTab = true;
    p.PocketEntry = 2;
    p.KeepToolDown = true;
    p.LatheHome = true;
    p.LatheEntryOn = true;
    p.FinFace = true;
    p.G41G42 = true;
    p.ZRetract = 12;
    p.RetractOn = true;
    p.Enabled = 1;
    if (auto* m = dynamic_cast<TDatiUtFresa*>(p.Tool.get())) {
        m->ToolNumber = 5;
        m->Speed = 9000;
        m->Spindle = 2;
        m->Feed = 750;
        m->Feed2 = 120;
        m->Coolant = 1;
        m->Name = "T5 ball";
        m->ToolType = mtSferico;
        m->Diameter = 6;
        m->CornerRadius = 3;
        m->Angle = 15;
        m->FlatDiameter = 1;
        m->Length = 25;
        m->PassZ = 0.5f;
    } else if (auto* t = dynamic_cast<TDatiUtTornio*>(p.Tool.get())) {
        t->ToolNumber = 3;
        t->Speed = 1200;
        t->Spindle = 3;
        t->Feed = 0.2;
        t->Flags = 3;
        t->Coolant = 1;
        t->Name = "VNMG";
        t->Diameter = 0.4;
    } else if (auto* l = dynamic_cast<TDatiLaser*>(p.Tool.get())) {
        l->Feed = 1500;
        l->Feed2 = 900;
        l->Dwell1 = 0.25f;
        l->Dwell2 = 0.5f;
        l->Name = "CO2";
        l->Diameter = 0.2;
        l->Speed = 80;
        l->Spindle = 10;
        l->Gas = 1;
        l->GasValue = 2;
        l->GasDelay = 0.5f;
    }
}

TEST_F(Pages, EachTypeShowsItsPagesAndCompensationChoice)
{
    struct TCase {
        uint8_t Type;
        std::vector<std::string> Tabs;
        int ChainHelp; // 0: the chain page is not prepared
        bool CCDirEnabled;
        int Item;                 // the compensation item selected, -1 none
        const char* Text;         // the combo's text
        const char* FirstItemKey; // 2800 or 2810
    };
    const std::vector<TCase> cases = {
        {0, {}, 0, false, -1, "2800", "2800"},
        {1, {"tabTool", "tabChain", "tabContour"}, 1200, true, -1, "2800", "2800"},
        {2, {"tabTool", "tabChain", "tabPocket"}, 1300, false, 2, "2813", "2800"},
        {3, {"tabTool", "tabChainPt", "tabDrill"}, 0, false, -1, "2800", "2800"},
        {4, {}, 0, false, -1, "2800", "2800"},
        {5, {"tabTool", "tabSizeLimits", "tabParallel"}, 0, false, -1, "2800", "2800"},
        {6, {}, 0, false, -1, "2800", "2800"},
        {7, {"tabLatheTool", "tabChain", "tabLatheFin"}, 1605, true, 1, "2811", "2810"},
        {8, {"tabLaserLib", "tabLaserEng"}, 0, false, -1, "2800", "2800"},
        {9, {"tabLaserLib", "tabChain", "tabLaserCut"}, 1200, true, -1, "2800", "2800"},
        {10, {}, 0, false, -1, "2800", "2800"},
        {11, {"tabLatheTool", "tabChain", "tabLatheRou"}, 1605, false, 0, "2813", "2810"},
        {12, {}, 1200, true, -1, "2800", "2800"},
        {13, {"tabLaserLib", "tabChain", "tabLaserPocket"}, 1300, false, 2, "2813", "2800"},
    };
    auto& combo = Ctl<QComboBox>("cboCCDir");
    for (const TCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.Type));
        // A disabled combo before: the types that leave it so keep it disabled.
        combo.setEnabled(false);
        P->Page("tabChain")->setProperty("helpContext", 0);
        const TMachiningPages::TPageSet set = P->ImpostaDialoghi(c.Type);
        EXPECT_EQ(set.Tabs, c.Tabs);
        EXPECT_EQ(P->Page("tabChain")->property("helpContext").toInt(), c.ChainHelp);
        EXPECT_EQ(combo.isEnabled(), c.CCDirEnabled);
        EXPECT_EQ(combo.currentIndex(), c.Item);
        EXPECT_EQ(combo.currentText().toStdString(), GetLangString(c.Text));
        ASSERT_EQ(combo.count(), 3);
        EXPECT_EQ(combo.itemText(0).toStdString(), GetLangString(c.FirstItemKey));
        const bool lathe = c.Type == 7 || c.Type == 11;
        EXPECT_EQ(Ctl<QWidget>("chkInOutMid").isHidden(), lathe);
        EXPECT_EQ(Ctl<QWidget>("sbtChainPos").isEnabled(), lathe);
    }
}

TEST_F(Pages, EveryTypeComesBackWholeThroughItsControls)
{
    for (uint8_t type = 0; type <= otLaserPocket; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        TOpManagerField op(type);
        // The loader's placeholder type has no tool record; one lets the block be compared.
        if (!op.Params->Tool)
            op.Params->Tool = std::make_unique<TDatiUtFresa>();
        if (type == otLabel)
            op.Params->Label = std::make_unique<TEtichetta>(-1);
        FillValues(op);
        const std::vector<uint8_t> before = ParamBytes(op);
        P->ImpostaDialoghi(type);
        P->ToControls(op);
        // Filling the pages wrote nothing into the operation.
        EXPECT_EQ(ParamBytes(op), before);
        ASSERT_TRUE(P->FromControls(op));
        EXPECT_EQ(ParamBytes(op), before);
        EXPECT_TRUE(Main.Boxes.empty());
    }
}

TEST_F(Pages, FieldsShowInTheControlsTheirNamesSay)
{
    struct TCase {
        uint8_t Type;
        const char* Control;
        const char* Text;
    };
    const std::vector<TCase> cases = {
        {otContour, "txtConZRapid", "5"},
        {otContour, "txtConZRetr", "12"},
        {otPocket, "txtPocStepOverPer", "45"},
        {otDrill, "dri_txtPasso", "0.2"},
        {otParallel, "txt3DParZBottom", "-7"},
        {otLaserCut, "txtLasCutFeedPlane", "-3"},
        {otLaserPocket, "txtLasPocFeedPlane", "1"},
        {otLatheRough, "txtLatRouStepOver", "45"},
        {otContour, "txtDiametro", "6"},
        {otContour, "txtC_Raggio", "3"},
        {otLaserEngrave, "txtLasPower", "80"},
        {otLatheFinish, "txtLatheGiri", "1200"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Control);
        TOpManagerField op(c.Type);
        FillValues(op);
        P->ToControls(op);
        EXPECT_EQ(Ctl<QLineEdit>(c.Control).text().toStdString(), c.Text);
    }
    // The switches by their radio pairs and the compensation side by its item.
    TOpManagerField eng(otLaserEngrave);
    FillValues(eng);
    P->ToControls(eng);
    EXPECT_TRUE(Ctl<QAbstractButton>("rbtLasVecMet").isChecked());
    EXPECT_FALSE(Ctl<QAbstractButton>("rbtLasRasMet").isChecked());
    EXPECT_TRUE(Ctl<QAbstractButton>("rbtLasVer").isChecked());
    EXPECT_EQ(Ctl<QComboBox>("cboCCDir").currentIndex(), 1);
}

// Each spindle item names what the G-code writer makes of the value it stores (its index): the
// direction, and for the lathe the speed kind of its mode.
TEST_F(Pages, SpindleItemsNameWhatTheWriterMakesOfThem)
{
    struct TCase {
        const char* Combo;
        uint8_t Type;
        std::vector<const char*> Speeds; // the lathe modes' speed kinds
    };
    const std::vector<TCase> cases = {
        {"cboSpindle", otContour, {}},
        {"cboLatheSpindle", otLatheFinish, {nullptr, "RPM", "CSS", "RPM", "CSS"}},
    };
    const char* const directions[] = {"Off", "CW", "CCW"};
    for (const TCase& c : cases) {
        auto& combo = Ctl<QComboBox>(c.Combo);
        ASSERT_EQ(combo.count(), c.Speeds.empty() ? 3 : 5) << c.Combo;
        for (int i = 0; i < combo.count(); ++i) {
            SCOPED_TRACE(std::string(c.Combo) + " item " + std::to_string(i));
            TDatiUtFresa tool;
            tool.Spindle = i;
            const QStringList words = combo.itemText(i).split(' ');
            for (int d = 0; d < 3; ++d) {
                EXPECT_EQ(words.contains(directions[d]), d == SpindleDirection(tool, c.Type))
                    << directions[d];
            }
            if (!c.Speeds.empty() && c.Speeds[size_t(i)]) {
                EXPECT_TRUE(words.contains(c.Speeds[size_t(i)]));
            }
        }
    }
}

TEST_F(Pages, BadTextsAreRefusedWholeAndPartialInputKeepsTheLastValue)
{
    auto op = std::make_unique<TOpManagerField>(otContour);
    FillValues(*op);
    TOpManagerField& contour = OpManager.AddOperation(std::move(op));
    P->BeginEdit(contour);
    EXPECT_EQ(CurrentOp, &contour);

    // What the user types goes into the operation at once; what is not yet a number waits.
    struct TCase {
        const char* Text;
        double ZRapid;
    };
    for (const TCase& c : {TCase{"7.5", 7.5}, TCase{"", 7.5}, TCase{".", 7.5}, TCase{"-.", 7.5},
                           TCase{"-", 7.5}, TCase{"-2", -2}}) {
        SCOPED_TRACE(c.Text);
        Type("txtConZRapid", c.Text);
        EXPECT_EQ(contour.Params->ZRapid, c.ZRapid);
    }
    EXPECT_TRUE(Main.Boxes.empty());

    // Reading the pages whole refuses them all for one bad text (the texts put in place as the
    // program itself would, so that nothing is copied live).
    ControlsReady = false;
    Ctl<QLineEdit>("txtConStockXY").setText("1.2.");
    Ctl<QLineEdit>("txtFeedrate").setText("999");
    ControlsReady = true;
    const std::vector<uint8_t> before = ParamBytes(contour);
    EXPECT_FALSE(P->FromControls(contour));
    EXPECT_EQ(ParamBytes(contour), before);
    ASSERT_EQ(Main.Boxes.size(), 1u);
    EXPECT_EQ(Main.Boxes[0].Text, GetLangString(465));

    // A power with a decimal point is no whole number: the laser record keeps every field.
    TDatiLaser laser;
    laser.Name = "kept";
    laser.Feed = 10;
    P->ToolToControls(laser);
    Ctl<QLineEdit>("txtLasFeedrate").setText("20");
    Ctl<QLineEdit>("txtLasPower").setText("50.5");
    EXPECT_FALSE(P->ToolFromControls(laser));
    EXPECT_EQ(laser.Feed, 10);
}

TEST_F(Pages, DepthCheckSaysWhatIsWrong)
{
    struct TCase {
        uint8_t Type;
        const char* Field;
        const char* Top;
        const char* Rapid;
        const char* Depth;
        const char* Line2; // the second summary line's key, or null for the summary of one pass
    };
    const std::vector<TCase> cases = {
        {otContour, "txtConZRapid", "0", "0", "-1", "702"},
        {otContour, "txtConTopStock", "0", "2", "-1", nullptr},
        {otPocket, "txtPocZDepthTot", "0", "2", "1", "703"},
        {otPocket, "txtPocTopStock", "3", "2", "-1", "702"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Top + " " + c.Rapid + " " + c.Depth);
        auto op = std::make_unique<TOpManagerField>(c.Type);
        TOpManagerField& o = OpManager.AddOperation(std::move(op));
        P->BeginEdit(o);
        const std::string p = c.Type == otPocket ? "txtPoc" : "txtCon";
        Ctl<QLineEdit>((p + "IncPassZ").c_str()).setText("1");
        Ctl<QLineEdit>((p + "TopStock").c_str()).setText(c.Top);
        Ctl<QLineEdit>((p + "ZRapid").c_str()).setText(c.Rapid);
        Ctl<QLineEdit>((p + "ZDepthTot").c_str()).setText(c.Depth);
        // The field changed last decides.
        Ctl<QLineEdit>(c.Field).setText(Ctl<QLineEdit>(c.Field).text() + "0");
        const QString value = Ctl<QLineEdit>(c.Field).text();
        Ctl<QLineEdit>(c.Field).setText(value.left(value.size() - 1));
        const char* line1 = c.Type == otPocket ? "lblPocNumDCuts" : "lblConNumDCuts";
        const char* line2 = c.Type == otPocket ? "lblPocNumFCuts" : "lblConNumFCuts";
        if (c.Line2) {
            EXPECT_EQ(Ctl<QLabel>(line1).text().toStdString(), "");
            EXPECT_EQ(Ctl<QLabel>(line2).text().toStdString(), GetLangString(c.Line2));
        } else {
            EXPECT_EQ(Ctl<QLabel>(line2).text().toStdString(), "1 " + GetLangString(705) + " 1");
        }
        // Partial input changes nothing and says nothing.
        const QString shown = Ctl<QLabel>(line2).text();
        Ctl<QLineEdit>((p + "ZDepthTot").c_str()).setText("-.");
        EXPECT_EQ(Ctl<QLabel>(line2).text(), shown);
        EXPECT_TRUE(Main.Boxes.empty());
        P->FormHide();
        OpManager.Clear();
    }
}

TEST_F(Pages, CompensationOffForcesOneRoughCutAndNoFinish)
{
    auto op = std::make_unique<TOpManagerField>(otContour);
    TOpManagerField& o = OpManager.AddOperation(std::move(op));
    o.Params->CompSide = 1;
    o.Params->NRoughCuts = 3;
    o.Params->NFinishCuts = 2;
    P->BeginEdit(o);
    EXPECT_TRUE(Ctl<QWidget>("speConNRoughCuts").isEnabled());
    Ctl<QComboBox>("cboCCDir").setCurrentIndex(0);
    EXPECT_EQ(Ctl<QSpinBox>("speConNRoughCuts").value(), 1);
    EXPECT_EQ(Ctl<QSpinBox>("speConNFinishCuts").value(), 0);
    EXPECT_FALSE(Ctl<QWidget>("speConNRoughCuts").isEnabled());
    EXPECT_FALSE(Ctl<QWidget>("txtConRoughSize").isEnabled());
    EXPECT_EQ(o.Params->NRoughCuts, 1);
    EXPECT_EQ(o.Params->CompSide, 0);
}

TEST_F(Pages, MethodOneForcesTheDepthOrderAndGivesItBack)
{
    auto op = std::make_unique<TOpManagerField>(otContour);
    TOpManagerField& o = OpManager.AddOperation(std::move(op));
    P->BeginEdit(o);
    auto& order = Ctl<QComboBox>("cboDepthCutOrder");
    order.setCurrentIndex(1);
    Ctl<QComboBox>("cboMethod").setCurrentIndex(1);
    EXPECT_EQ(order.currentIndex(), 0);
    EXPECT_FALSE(order.isEnabled());
    EXPECT_EQ(Ctl<QComboBox>("cboCutRules").count(), 3);
    Ctl<QComboBox>("cboMethod").setCurrentIndex(0);
    EXPECT_EQ(order.currentIndex(), 1);
    EXPECT_EQ(o.Params->DepthCutOrder, true);
    // A spiral pocket turned zig-zag with no finishing pass gets one.
    auto pocket = std::make_unique<TOpManagerField>(otPocket);
    TOpManagerField& p = OpManager.AddOperation(std::move(pocket));
    p.Params->PocType = 1;
    P->BeginEdit(p);
    Ctl<QSpinBox>("spePocNFinishCuts").setValue(0);
    Ctl<QComboBox>("cboPocType").setCurrentIndex(0);
    EXPECT_EQ(p.Params->NFinishCuts, 1);
}

TEST_F(Pages, ChainsOfTheLastOperationOnlyFromItsFamilyAndNeverFromItself)
{
    struct TCase {
        uint8_t Last, Current;
        bool Copied;
    };
    const std::vector<TCase> cases = {
        {otContour, otPocket, true},           {otPocket, otContour, true},
        {otLatheFinish, otLatheRough, true},   {otLaserCut, otLaserCut, true},
        {otLaserPocket, otLaserPocket, false}, {otContour, otLaserCut, false},
        {otLaserCut, otContour, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Last) + " -> " + std::to_string(c.Current));
        auto last = std::make_unique<TOpManagerField>(c.Last);
        last->Chains.AddChain(std::make_unique<TCatena>());
        OpManager.AddOperation(std::move(last));
        auto current = std::make_unique<TOpManagerField>(c.Current);
        TOpManagerField& cur = OpManager.AddOperation(std::move(current));
        // Opened for editing, the current operation is no longer new: the manager's last
        // operation is the one before it.
        P->BeginEdit(cur);
        P->sbtChainLastClick();
        EXPECT_EQ(cur.Chains.Count(), c.Copied ? 1 : 0);
        P->FormHide();
        OpManager.Clear();
    }
    // A new operation still being set up is the manager's last one: it copies nothing into itself.
    auto only = std::make_unique<TOpManagerField>(otContour);
    only->Chains.AddChain(std::make_unique<TCatena>());
    TOpManagerField& self = OpManager.AddOperation(std::move(only));
    P->BeginEdit(self);
    self.IsNew = 1;
    ASSERT_EQ(OpManager.LastOp(), &self);
    P->sbtChainLastClick();
    EXPECT_EQ(self.Chains.Count(), 1);
}

TEST_F(Pages, DeletingAllChainsDeletesTheirTabs)
{
    auto op = std::make_unique<TOpManagerField>(otContour);
    op->Chains.AddChain(std::make_unique<TCatena>());
    op->Params->Tabs.AddTab(std::make_unique<TDatiTab>());
    TOpManagerField& o = OpManager.AddOperation(std::move(op));
    TQV_01Cmp2D drawing;
    TQV_01Cmp2D* kept = ::Drawing;
    ::Drawing = &drawing;
    P->BeginEdit(o);
    QTest::mouseClick(&Ctl<QAbstractButton>("sbtDelAllChains"), Qt::LeftButton);
    EXPECT_EQ(o.Chains.Count(), 0);
    EXPECT_EQ(o.Params->Tabs.Count(), 0);
    P->FormHide();
    ::Drawing = kept;
    // Hiding frees nothing of the manager's list.
    EXPECT_EQ(OpManager.Count(), 1);
    EXPECT_EQ(CurrentOp, nullptr);
}

TEST_F(Pages, TheSizePageShapesTheStockBoxAndClearsItsOutline)
{
    TQVGrezzo box;
    Grezzo = &box;
    TOpManagerField& op = OpManager.AddOperation(std::make_unique<TOpManagerField>(otParallel));
    op.Chains.AddChain(std::make_unique<TCatena>());
    P->BeginEdit(op);
    // The opening shows the operation's sizes on the box too; from here on, a box of its own.
    box.SetBox({{0, 0, 0, 1}, {10, 20, 5, 1}});
    // Each field typed: the box's X extent, Y extent and height after it.
    const struct {
        const char *Field, *Text;
        double Left, Right, Bottom, Top, Height;
    } cases[] = {
        {"txt3DMarginX", "2", -2, 12, 0, 20, 5},          {"txt3DMarginY", "1.5", -2, 12, -1.5, 21.5, 5},
        {"txt3DMarginY", "-.", -2, 12, -1.5, 21.5, 5},    {"txt3DParZTop", "8", -2, 12, -1.5, 21.5, 8},
        {"txt3DParZBottom", "-1", -2, 12, -1.5, 21.5, 6}, {"txt3DParZBottom", "", -2, 12, -1.5, 21.5, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + " " + c.Text);
        Type(c.Field, c.Text);
        const std::vector<TVector2D>& outline = box.Contour();
        ASSERT_EQ(outline.size(), 4u);
        EXPECT_DOUBLE_EQ(outline[0].X, c.Left);
        EXPECT_DOUBLE_EQ(outline[1].X, c.Right);
        EXPECT_DOUBLE_EQ(outline[0].Y, c.Bottom);
        EXPECT_DOUBLE_EQ(outline[2].Y, c.Top);
        EXPECT_DOUBLE_EQ(box.Height(), c.Height);
    }
    // The outline's chain deleted: the box is its own rectangle again.
    QTest::mouseClick(&Ctl<QAbstractButton>("sbt3dDelChain"), Qt::LeftButton);
    EXPECT_EQ(op.Chains.Count(), 0);
    EXPECT_EQ(Ctl<QLabel>("lbl3dChainInfo").text().toStdString(), GetLangToolWin("lbl3dChainInfo0"));
    EXPECT_DOUBLE_EQ(box.Contour()[0].X, 0);
    Grezzo = nullptr;
}

TEST_F(Pages, EngravingShowsTheGroupOfItsMethod)
{
    TOpManagerField& op = OpManager.AddOperation(std::make_unique<TOpManagerField>(otLaserEngrave));
    P->BeginEdit(op);
    Window.setCurrentWidget(P->Page("tabLaserEng"));
    for (const char* method : {"rbtLasVecMet", "rbtLasRasMet", "rbtLasVecMet"}) {
        SCOPED_TRACE(method);
        // On the button's mark: the rest of its row is no part of it.
        auto& button = Ctl<QAbstractButton>(method);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(6, button.height() / 2));
        const bool raster = std::string(method) == "rbtLasRasMet";
        EXPECT_EQ(Ctl<QWidget>("grpLasRasMet").isVisible(), raster);
        EXPECT_EQ(Ctl<QWidget>("grpLasVecMet").isVisible(), !raster);
    }
}

class LibraryPage : public Pages {
protected:
    void SetUp() override
    {
        Pages::SetUp();
        TFresaLib lib;
        for (const char* name : {"a", "b", "c"}) {
            auto rec = std::make_unique<TDatiUtFresa>();
            rec->Name = name;
            rec->Diameter = 2;
            lib.AddRecord(std::move(rec));
        }
        lib.SaveFile(Config->ToolsLib);
        auto op = std::make_unique<TOpManagerField>(otContour);
        Op = &OpManager.AddOperation(std::move(op));
        P->BeginEdit(*Op);
        Window.setCurrentWidget(P->Page("tabTool"));
        QApplication::processEvents();
    }
    QListWidget& List() { return Ctl<QListWidget>("lsvTools"); }
    std::vector<std::string> Captions()
    {
        std::vector<std::string> out;
        for (int i = 0; i < List().count(); ++i)
            out.push_back(List().item(i)->text().toStdString().substr(0, 1));
        return out;
    }
    QPoint RowCentre(int Row) { return List().visualItemRect(List().item(Row)).center(); }
    void Drag(QPoint From, QPoint To)
    {
        QWidget* v = List().viewport();
        QTest::mousePress(v, Qt::LeftButton, {}, From);
        QTest::mouseMove(v, (From + To) / 2);
        QTest::mouseMove(v, To);
        QTest::mouseRelease(v, Qt::LeftButton, {}, To);
    }
    TOpManagerField* Op = nullptr;
};

TEST_F(LibraryPage, DragsReorderTheListAndEmptySpaceChangesNothing)
{
    ASSERT_EQ(Captions(), (std::vector<std::string>{"a", "b", "c"}));
    Drag(RowCentre(2), RowCentre(0));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(P->ToolLibrary()->Record(0).Name, "c");
    // Below the last item there is no item: neither as a target nor as a start.
    const QPoint below = RowCentre(2) + QPoint(0, 60);
    Drag(RowCentre(0), below);
    Drag(below, RowCentre(0));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(LibraryPage, BallToolOfSixShowsRadiusThreeAndTheOffset)
{
    Ctl<QComboBox>("cboToolType").setCurrentIndex(mtSferico);
    Type("txtDiametro", "6");
    EXPECT_EQ(Ctl<QLineEdit>("txtC_Raggio").text().toStdString(), "3");
    EXPECT_FALSE(Ctl<QWidget>("txtC_Raggio").isEnabled());
    EXPECT_EQ(Ctl<QLineEdit>("txtCCOffset").text().toStdString(), "3");
    EXPECT_EQ(Op->Params->Tool->Diameter, 6);
    // Adding it puts a fourth item in the list; the caption names the diameter.
    Type("txtUtName", "ball");
    QTest::mouseClick(&Ctl<QAbstractButton>("sbtAddTool"), Qt::LeftButton);
    ASSERT_EQ(List().count(), 4);
    EXPECT_EQ(List().item(3)->text().toStdString(), "ball(D 6)");
    // Choosing an item makes it the operation's tool.
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, RowCentre(1));
    EXPECT_EQ(Op->Params->Tool->Name, "b");
    EXPECT_EQ(Ctl<QLineEdit>("txtUtName").text().toStdString(), "b");
}

// A cone tool is made only with an angle that narrows it to its tip: the library refuses the
// others with a message and keeps its list.
TEST_F(LibraryPage, AConeToolNeedsAnAngleBetweenZeroAndNinety)
{
    Ctl<QComboBox>("cboToolType").setCurrentIndex(mtConico);
    Type("txtDiametro", "6");
    Type("txtUtName", "vee");
    const struct {
        const char* Angle;
        bool Made;
    } cases[] = {{"0", false}, {"90", false}, {"120", false}, {"30", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Angle);
        Main.Boxes.clear();
        const int before = List().count();
        Type("txtAngolo", c.Angle);
        QTest::mouseClick(&Ctl<QAbstractButton>("sbtAddTool"), Qt::LeftButton);
        EXPECT_EQ(List().count(), before + (c.Made ? 1 : 0));
        ASSERT_EQ(Main.Boxes.size(), c.Made ? 0u : 1u);
        if (!c.Made) {
            EXPECT_EQ(Main.Boxes[0].Text, "A cone tool needs an angle above 0 and below 90 degrees.");
        }
    }
    EXPECT_EQ(P->ToolLibrary()->Record(List().count() - 1).Name, "vee");
    // Nor does the operation take its tool whole from the pages with such an angle.
    Type("txtAngolo", "0");
    Main.Boxes.clear();
    EXPECT_FALSE(P->FromControls(*Op));
    EXPECT_EQ(Main.Boxes.size(), 1u);
}

TEST_F(LibraryPage, ThePictureAndTheFieldsFollowTheToolType)
{
    std::vector<QImage> pictures;
    for (int type = mtFlat; type <= mtUndefined; ++type) {
        Ctl<QComboBox>("cboToolType").setCurrentIndex(type);
        const QImage picture = Ctl<QLabel>("imgTool").pixmap().toImage();
        ASSERT_FALSE(picture.isNull()) << type;
        for (const QImage& other : pictures)
            EXPECT_NE(picture, other) << type;
        pictures.push_back(picture);
    }
    EXPECT_TRUE(Ctl<QWidget>("txtAngolo").isHidden());
    // A flat tool picked from the list: the program fills the type, and the picture and the
    // fields follow it as they follow a choice.
    Ctl<QComboBox>("cboToolType").setCurrentIndex(mtConico);
    ASSERT_FALSE(Ctl<QWidget>("txtAngolo").isHidden());
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, RowCentre(0));
    EXPECT_EQ(Ctl<QComboBox>("cboToolType").currentIndex(), mtFlat);
    EXPECT_EQ(Ctl<QLabel>("imgTool").pixmap().toImage(), pictures[mtFlat]);
    EXPECT_TRUE(Ctl<QWidget>("txtAngolo").isHidden());
    EXPECT_FALSE(List().item(0)->icon().isNull());
}

TEST_F(Pages, TheCommentEditsEnterAndLeaveThroughTheBinding)
{
    // Active, so that a control given the focus hears of it.
    QApplication::setActiveWindow(&Window);
    for (const char* name : {"txtOpComment", "txtOpCommentLa"}) {
        SCOPED_TRACE(name);
        std::string comment = "kept";
        QLineEdit& edit = Ctl<QLineEdit>(name);
        edit.setText("Comment...");
        // Without a binding the edit is an edit like any other.
        Edit(name);
        Ctl<QLineEdit>("txtUtName").setFocus();
        ASSERT_EQ(edit.text().toStdString(), "Comment...");
        OpCommentBinding = std::make_unique<TCommentEditBinding>(edit, comment);
        Edit(name);
        EXPECT_TRUE(edit.text().isEmpty());
        QTest::keyClicks(&edit, "roughing first");
        Ctl<QLineEdit>(name == std::string("txtOpComment") ? "txtUtName" : "txtLasName").setFocus();
        EXPECT_EQ(comment, "roughing first");
        OpCommentBinding.reset();
    }
}

// A comment typed into the tool page of the operation being edited is the operation's
// description: the saved drawing file keeps it, and the program writes it in its comment. One
// written before shows in the edit and is kept when the user only passes through it.
TEST_F(Pages, ATypedCommentReachesTheDrawingFileAndTheProgram)
{
    QApplication::setActiveWindow(&Window);
    struct TCase {
        uint8_t Type;
        const char* Edit;
        const char* Other; // a field of the same page, where the user goes next
    };
    const TCase cases[] = {{otContour, "txtOpComment", "txtUtName"},
                           {otLaserCut, "txtOpCommentLa", "txtLasName"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Edit);
        OpManager.Clear();
        auto made = std::make_unique<TOpManagerField>(c.Type);
        made->Params->ZRapid = 2;
        made->Params->Tool->Feed = 100;
        made->Params->Tool->Feed2 = 50;
        auto curve = std::make_unique<TCurvaNci3d>();
        curve->AddVertex(TAVertice3d::CreateFull(0, {0, 0, -1}, {0, 0, 0}, 0));
        curve->AddVertex(TAVertice3d::CreateFull(0, {10, 0, -1}, {0, 0, 0}, 0));
        made->Curves.push_back(std::move(curve));
        TOpManagerField& op = OpManager.AddOperation(std::move(made));
        P->BeginEdit(op);
        QLineEdit& edit = Ctl<QLineEdit>(c.Edit);
        QLineEdit& other = Ctl<QLineEdit>(c.Other);
        for (const auto& [tab, page] : P->Pages())
            if (page->isAncestorOf(&edit))
                Window.setCurrentWidget(page);
        QTest::mouseClick(&edit, Qt::LeftButton);
        ASSERT_TRUE(edit.hasFocus());
        QTest::keyClicks(&edit, "roughing (first)");
        QTest::mouseClick(&other, Qt::LeftButton);
        ASSERT_TRUE(other.hasFocus());
        EXPECT_EQ(op.Description, "roughing (first)");

        // Opened again, the edit shows the comment, and passing through it keeps it.
        P->BeginEdit(op);
        EXPECT_EQ(edit.text(), "roughing (first)");
        QTest::mouseClick(&edit, Qt::LeftButton);
        QTest::mouseClick(&other, Qt::LeftButton);
        EXPECT_EQ(op.Description, "roughing (first)");
        P->FormHide();

        // The drawing file keeps it.
        const std::string file = Dir.Path() + "/part.pnc";
        OpManager.InstallFileHooks();
        TQV_01Cmp2D saved;
        saved.SaveToFile(file);
        OpManager.Clear();
        TQV_01Cmp2D read;
        read.LoadFromFile(file, false);
        OpsStreamWriter = nullptr;
        OpsStreamReader = nullptr;
        ASSERT_EQ(OpManager.Count(), 1);
        EXPECT_EQ(OpManager.Operations[0]->Description, "roughing (first)");

        // The program writes it in its comment.
        TOpGCodeWriter writer;
        GCodeWriter = &writer;
        TMemIniFile ini;
        ini.Parse("[Start_of_file]\n1=[op_comment]\n");
        writer.Writer.ReadPost(ini, "test", 1);
        writer.Writer.SetFileName(Dir.Path() + "/part.nc");
        TUserReports reports;
        const bool written = OpManager.WriteAllGCode(false, reports);
        GCodeWriter = nullptr;
        ASSERT_TRUE(written) << (reports.empty() ? std::string() : reports.back().Text);
        std::ifstream in(Dir.Path() + "/part.nc", std::ios::binary);
        const std::string program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(program.substr(0, program.find('\r')), "(roughing  first )");
    }
}

TEST_F(LibraryPage, SavingWithoutExtensionWritesTheKindsAndCancelChangesNothing)
{
    const std::string typed = Dir.Path() + "/mine";
    SetFileDialogAnswerer([&](const TFileDialogRequest&) { return typed; });
    QTest::mouseClick(&Ctl<QAbstractButton>("sbtSaveLib"), Qt::LeftButton);
    EXPECT_TRUE(std::filesystem::exists(typed + ".tlb"));
    EXPECT_EQ(std::filesystem::file_size(typed + ".tlb"), 3u * 124u);
    const std::string configured = Config->ToolsLib;
    SetFileDialogAnswerer([](const TFileDialogRequest&) { return std::string(); });
    QTest::mouseClick(&Ctl<QAbstractButton>("sbtOpenLib"), Qt::LeftButton);
    EXPECT_EQ(Config->ToolsLib, configured);
    EXPECT_EQ(List().count(), 3);
    SetFileDialogAnswerer(nullptr);
}

// A damaged file opened over the list: the list and the library keep the records the user saw,
// so that choosing and saving act on what is listed.
TEST_F(LibraryPage, ADamagedFileLeavesTheListAndTheLibraryAsTheyWere)
{
    TFresaLib other;
    for (const char* name : {"x", "y"}) {
        auto rec = std::make_unique<TDatiUtFresa>();
        rec->Name = name;
        other.AddRecord(std::move(rec));
    }
    const std::string damaged = Dir.Path() + "/damaged.tlb";
    other.SaveFile(damaged);
    std::filesystem::resize_file(damaged, 124 + 60);
    Main.Boxes.clear();
    SetFileDialogAnswerer([&](const TFileDialogRequest&) { return damaged; });
    QTest::mouseClick(&Ctl<QAbstractButton>("sbtOpenLib"), Qt::LeftButton);
    EXPECT_EQ(Main.Boxes.size(), 1u);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(P->ToolLibrary()->Count(), 3);
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, RowCentre(1));
    EXPECT_EQ(Op->Params->Tool->Name, "b");
    const std::string saved = Dir.Path() + "/saved.tlb";
    SetFileDialogAnswerer([&](const TFileDialogRequest&) { return saved; });
    QTest::mouseClick(&Ctl<QAbstractButton>("sbtSaveLib"), Qt::LeftButton);
    TFresaLib back;
    ASSERT_EQ(back.ReadFile(saved), TLibraryLoad::Loaded);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Record(2).Name, "c");
    SetFileDialogAnswerer(nullptr);
}

} // namespace

namespace {

TEST_F(Pages, ChainButtonsChainTheDrawingAndSortOnlyWhatThereIs)
{
    TQV_01Cmp2D drawing;
    TQV_01Cmp2D* kept = ::Drawing;
    ::Drawing = &drawing;
    // A closed triangle and a point.
    drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{10, 0, 1}));
    drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{10, 0, 1}, TPoint2D{0, 10, 1}));
    drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 10, 1}, TPoint2D{0, 0, 1}));
    drawing.AddObject(-1, std::make_unique<TPunto2D>(-1, TPoint2D{5, 5, 1}));
    auto op = std::make_unique<TOpManagerField>(otContour);
    TOpManagerField& contour = OpManager.AddOperation(std::move(op));
    P->BeginEdit(contour);
    QTest::mouseClick(&Ctl<QAbstractButton>("sbtChainAll"), Qt::LeftButton);
    ASSERT_EQ(contour.Chains.Count(), 1);
    EXPECT_TRUE(contour.Chains.Chain(0).Closed);
    QTest::mouseClick(&Ctl<QAbstractButton>("sbtChainRev"), Qt::LeftButton);
    EXPECT_EQ(contour.Chains.Reversed, 1);

    auto drill = std::make_unique<TOpManagerField>(otDrill);
    TOpManagerField& holes = OpManager.AddOperation(std::move(drill));
    P->BeginEdit(holes);
    // Nothing to sort: the button stays up.
    auto& sort = Ctl<QAbstractButton>("sbtDrilSort1");
    QTest::mouseClick(&sort, Qt::LeftButton);
    EXPECT_FALSE(sort.isChecked());
    QTest::mouseClick(&Ctl<QAbstractButton>("sbtChainAllPt"), Qt::LeftButton);
    ASSERT_EQ(holes.Chains.Count(), 1);
    QTest::mouseClick(&sort, Qt::LeftButton);
    EXPECT_TRUE(sort.isChecked());
    QTest::mouseClick(&Ctl<QAbstractButton>("sbtDrilSort2"), Qt::LeftButton);
    EXPECT_FALSE(sort.isChecked());
    P->FormHide();
    ::Drawing = kept;
}

} // namespace

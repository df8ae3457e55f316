// The editing commands in the program's window: each started by its action, its entities and
// points picked with real mouse events on the view, the values typed into the transform pages,
// what it leaves in the drawing, the undo button giving back the drawing as it was, and the
// property panel following the object it shows.
#include "ShellFixture.h"

#include "EditTools.h"
#include "QVCmp.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVInfoEdit.h"
#include "QVInfoEditWidget.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVRadioGroup.h"
#include "QVScene.h"
#include "QVTransformTasks.h"
#include "QVVariabili.h"
#include "QVVectText.h"
#include "SavedBytes.h"
#include "SceneWidget.h"
#include "UndoRedo.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeView>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

TPoint2D P(double X, double Y)
{
    return {X, Y, 1};
}

struct TEditCommands : TShellFixture {
    void SetUp() override
    {
        TShellFixture::SetUp();
        Start();
    }

    void Line(double X1, double Y1, double X2, double Y2)
    {
        ::Drawing->AddObject(-1, std::make_unique<TLine2D>(-1, P(X1, Y1), P(X2, Y2)));
    }
    void Circle(double CX, double CY, double R)
    {
        ::Drawing->AddObject(-1, std::make_unique<TCerchio2D>(-1, P(CX, CY), P(CX + R, CY)));
    }
    void Arc(double CX, double CY, double R, double FromDeg, double ToDeg)
    {
        const double d = std::numbers::pi / 180;
        ::Drawing->AddObject(-1,
                             std::make_unique<TArco2D>(-1, P(CX, CY), P(CX + R, CY), FromDeg * d, ToDeg * d));
    }
    // The view shows the world from (-50, -50) to (50, 50).
    void Show()
    {
        DrawingView->RebuildAll(false);
        DrawingView->ZoomToBox({{-50, -50, 0, 1}, {50, 50, 0, 1}});
        QApplication::processEvents();
    }
    // A left click on the view at the world point, after the mouse moved there.
    void Pick(double X, double Y)
    {
        TSceneWidget* viewer = Main().Viewer();
        const TPoint s = DrawingView->WorldToScreen(P(X, Y));
        const QPoint at(s.X, s.Y);
        QTest::mouseMove(viewer, at);
        QMouseEvent move(QEvent::MouseMove, at, viewer->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewer, &move);
        QTest::mouseClick(viewer, Qt::LeftButton, Qt::NoModifier, at);
    }
    std::string Classes()
    {
        std::string s;
        auto it = ::Drawing->ObjectsIterator();
        for (TGraphicObject* obj = it.First(); obj; obj = it.Next())
            s += std::string(obj->ClassName()) + " ";
        return s;
    }
    void ClickUndo()
    {
        for (QToolBar* bar : Main().findChildren<QToolBar*>())
            if (QWidget* b = bar->widgetForAction(Form().sbtUndo)) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        FAIL() << "no undo button";
    }
};

struct TCommandCase {
    const char* Command;
    TPanelMode Mode;
    std::vector<double> Values; // the panel's values before the command
    std::function<void(TEditCommands&)> Fill;
    std::vector<TPoint2D> Picks;
    const char* After;
};

TEST_F(TEditCommands, EachToolThroughItsCommandAndTheViewThenUndo)
{
    const TCommandCase cases[] = {
        {"mnuFillet",
         TPanelMode::Fillet,
         {5},
         [](TEditCommands& T) {
             T.Line(-40, 0, 40, 0);
             T.Line(0, -40, 0, 40);
         },
         {P(-20, 0), P(0, 20)},
         "TLine2D TLine2D TArco2D "},
        {"mnuTrim",
         TPanelMode::Trim,
         {},
         [](TEditCommands& T) {
             T.Line(-40, 0, 40, 0);
             T.Line(0, -40, 0, 40);
         },
         {P(-20, 0), P(0, 20)},
         "TLine2D TLine2D "},
        {"mnuBreak",
         TPanelMode::Break,
         {},
         [](TEditCommands& T) {
             T.Line(-40, 0, 40, 0);
             T.Circle(0, 0, 20);
         },
         {P(-30, 0), P(0, 20)},
         "TLine2D TLine2D TLine2D TArco2D TArco2D "},
        {"mnuDivide",
         TPanelMode::Divide,
         {},
         [](TEditCommands& T) { T.Line(-40, 10, 40, 10); },
         {P(-30, 10)},
         "TLine2D TLine2D "},
        {"mnuJoin",
         TPanelMode::Join,
         {},
         [](TEditCommands& T) {
             T.Line(-40, 10, -10, 10);
             T.Line(10, 10, 40, 10);
         },
         {P(-20, 10), P(20, 10)},
         "TLine2D "},
        {"mnuExtend",
         TPanelMode::Extend,
         {5},
         [](TEditCommands& T) { T.Arc(0, 0, 20, 0, 90); },
         {P(0, 20)},
         "TArco2D "},
        {"mnuLinePerp",
         TPanelMode::None,
         {},
         [](TEditCommands& T) { T.Line(-40, 0, 40, 0); },
         {P(-30, 0), P(10, 30)},
         "TLine2D TLine2D "},
        {"mnuLineTangent2Arc",
         TPanelMode::LineTangent2Arc,
         {},
         [](TEditCommands& T) {
             T.Circle(-20, 0, 10);
             T.Circle(20, 0, 10);
         },
         {P(-20, 10), P(20, 10)},
         "TCerchio2D TCerchio2D TLine2D "},
        {"mnuLineTangentAngle",
         TPanelMode::LineTangentAngle,
         {30, 45},
         [](TEditCommands& T) { T.Circle(0, 0, 10); },
         {P(0, 10)},
         "TCerchio2D TLine2D "},
        {"mnuArcTangent1",
         TPanelMode::ArcTangent1,
         {},
         [](TEditCommands& T) { T.Line(-40, 0, 40, 0); },
         {P(-30, 0), P(10, 25)},
         "TLine2D TArco2D "},
        {"mnuArcTangent2",
         TPanelMode::ArcTangent2,
         {8},
         [](TEditCommands& T) {
             T.Line(-40, 0, 40, 0);
             T.Line(0, -40, 0, 40);
         },
         {P(-20, 0), P(0, 20)},
         "TLine2D TLine2D TArco2D "},
    };
    for (const TCommandCase& c : cases) {
        SCOPED_TRACE(c.Command);
        ::Drawing->DeleteAllObjects();
        c.Fill(*this);
        Show();
        if (!c.Values.empty()) {
            InfoEdit->SetMode(c.Mode);
            for (size_t i = 0; i < c.Values.size(); ++i) {
                std::string text = std::to_string(c.Values[i]);
                InfoEdit->SetValue(int32_t(i), text);
            }
        }
        const std::vector<uint8_t> before = Saved(*::Drawing);
        const int32_t records = UndoRedo->RecordCount();
        Main().Command(c.Command)->trigger();
        ASSERT_TRUE(CADProgram->OperationRunning);
        for (const TPoint2D& p : c.Picks)
            Pick(p.X, p.Y);
        EXPECT_FALSE(CADProgram->OperationRunning);
        EXPECT_EQ(Classes(), c.After);
        ASSERT_EQ(UndoRedo->RecordCount(), records + 1);
        ClickUndo();
        EXPECT_EQ(Saved(*::Drawing), before);
    }
}

// The points where a break cut the objects stay marked in the view after the command, until the
// view is rebuilt.
TEST_F(TEditCommands, BreakLeavesTheCrossingPointsMarked)
{
    ::Drawing->DeleteAllObjects();
    Line(-40, 0, 40, 0);
    Circle(0, 0, 20);
    Show();
    Main().Command("mnuBreak")->trigger();
    Pick(-30, 0);
    Pick(0, 20);
    QApplication::processEvents();
    ASSERT_FALSE(CADProgram->OperationRunning);
    EXPECT_EQ(Classes(), "TLine2D TLine2D TLine2D TArco2D TArco2D ");
    EXPECT_EQ(DrawingView->HighlightGroup->Count(), 2);
    DrawingView->RebuildAll(false);
    EXPECT_EQ(DrawingView->HighlightGroup->Count(), 0);
}

// A value typed into the panel while the command runs: the fillet takes the new radius, the
// tangent constructions start again with it; the picks that follow use it. (Enter would also be
// Done for the running pick, which ends it: the user leaves the cell with Tab.)
TEST_F(TEditCommands, AValueTypedWhileTheCommandRunsIsTheOneUsed)
{
    struct TCase {
        const char* Command;
        std::vector<const char*> Typed;
        std::function<void(TEditCommands&)> Fill;
        std::vector<TPoint2D> Picks;
        double Radius, Length; // of the arc made, or of the line made (0: not checked)
    };
    const auto cross = [](TEditCommands& T) {
        T.Line(-40, 0, 40, 0);
        T.Line(0, -40, 0, 40);
    };
    const TCase cases[] = {
        {"mnuFillet", {"7"}, cross, {P(-20, 0), P(0, 20)}, 7, 0},
        {"mnuArcTangent2", {"9"}, cross, {P(-20, 0), P(0, 20)}, 9, 0},
        {"mnuLineTangentAngle",
         {"25", "30"},
         [](TEditCommands& T) { T.Circle(0, 0, 10); },
         {P(0, 10)},
         0,
         25},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Command);
        ::Drawing->DeleteAllObjects();
        c.Fill(*this);
        Show();
        FilletRadius = 1;
        Main().Command(c.Command)->trigger();
        for (size_t row = 0; row < c.Typed.size(); ++row)
            TypePanelValue(int(row), c.Typed[row], Qt::Key_Tab);
        ASSERT_TRUE(CADProgram->OperationRunning);
        if (c.Radius > 0) {
            EXPECT_EQ(FilletRadius, c.Radius);
        }
        for (const TPoint2D& p : c.Picks)
            Pick(p.X, p.Y);
        EXPECT_FALSE(CADProgram->OperationRunning);
        TObject2D* made = nullptr;
        auto it = ::Drawing->ObjectsIterator();
        for (TGraphicObject* o = it.First(); o; o = it.Next())
            made = static_cast<TObject2D*>(o);
        ASSERT_NE(made, nullptr);
        if (c.Radius > 0) {
            auto* arc = dynamic_cast<TArco2D*>(made);
            ASSERT_NE(arc, nullptr);
            TArcInfo2D info{};
            arc->GetArcInfo2D(info);
            EXPECT_NEAR(info.Radius, c.Radius, 1e-6);
        } else {
            auto* line = dynamic_cast<TLine2D*>(made);
            ASSERT_NE(line, nullptr);
            const TPoint2D a = line->Points().Get(0), b = line->Points().Get(1);
            EXPECT_NEAR(std::hypot(b.X - a.X, b.Y - a.Y), c.Length, 1e-6);
        }
    }
}

TEST_F(TEditCommands, SelectOneObjectShowsItInThePanel)
{
    Line(-40, 0, 40, 0);
    Show();
    Main().Command("mnuSelect")->trigger();
    Pick(10, 0);
    EXPECT_FALSE(CADProgram->OperationRunning);
    ASSERT_NE(InfoEdit->Entity, nullptr);
    EXPECT_EQ(InfoEdit->Entity->ClassName(), "TLine2D");
}

// A value typed into the property panel for the object it shows is committed with Enter and
// taken by Apply, which the undo button takes back. That Enter started the newest recent command
// again, which took the panel, the object and the value with it; and the Apply was not undone.
TEST_F(TEditCommands, EnterCommitsAValueOfTheShownObjectForApply)
{
    const struct {
        const char* Name;
        std::function<void(TEditCommands&)> Show;
    } cases[] = {
        {"picked in the tree",
         [](TEditCommands& T) {
             // A command that builds from the panel's values is the newest recent one.
             T.Main().Command("mnuCircleCtDia")->trigger();
             T.Main().activateWindow();
             ASSERT_TRUE(QTest::qWaitFor([&T] { return QApplication::activeWindow() == &T.Main(); }));
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &T.Main(),
                             Qt::Key_Escape);
             TGeoPage& page = *T.Main().GeoPage();
             QTreeView* tree = page.TreeView();
             tree->expandAll();
             const QModelIndex node = page.Model().index(0, 0, page.Model().LayerIndex(0));
             QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
         }},
        {"picked by the select command",
         [](TEditCommands& T) {
             T.Main().Command("mnuSelect")->trigger();
             T.Pick(5, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ::Drawing->DeleteAllObjects();
        Circle(0, 0, 5);
        Show();
        c.Show(*this);
        QApplication::processEvents();
        ASSERT_FALSE(CADProgram->OperationRunning);
        ASSERT_NE(InfoEdit->Entity, nullptr);
        TypePanelValue(1, "7"); // the radius
        QApplication::processEvents();
        EXPECT_FALSE(CADProgram->OperationRunning);
        TGeoPage& page = *Main().GeoPage();
        ASSERT_NE(InfoEdit->Entity, nullptr);
        ASSERT_EQ(page.PanelWidget()->ButtonCount(), 1); // Apply
        QTest::mouseClick(page.PanelWidget()->Button(0), Qt::LeftButton);
        const auto radius = [] {
            auto it = ::Drawing->ObjectsIterator();
            auto* circle = dynamic_cast<TCerchio2D*>(it.First());
            if (!circle)
                return -1.0;
            const TPoint2D a = circle->GetModelTransform().TransformPoint2D(circle->Points().Get(0));
            const TPoint2D b = circle->GetModelTransform().TransformPoint2D(circle->Points().Get(1));
            return std::hypot(b.X - a.X, b.Y - a.Y);
        };
        EXPECT_NEAR(radius(), 7, 1e-9);
        // The Apply is an edit that the undo button takes back.
        ClickUndo();
        QApplication::processEvents();
        EXPECT_NEAR(radius(), 5, 1e-9);
        EXPECT_EQ(::Drawing->ObjectsCount(), 1);
    }
}

// A radius of 0 typed for a circle or an arc shown in the panel made it vanish from the view, and
// a negative one was kept as its opposite, both without a word: Apply says why and changes nothing.
TEST_F(TEditCommands, ApplyRefusesARadiusNotAboveZero)
{
    const std::function<void(TEditCommands&)> shapes[] = {
        [](TEditCommands& T) { T.Circle(0, 0, 5); },
        [](TEditCommands& T) { T.Arc(0, 0, 5, 0, 180); },
    };
    for (const auto& shape : shapes) {
        for (const char* typed : {"0", "-3"}) {
            SCOPED_TRACE(typed);
            ::Drawing->DeleteAllObjects();
            Boxes.clear();
            shape(*this);
            Show();
            TGeoPage& page = *Main().GeoPage();
            QTreeView* tree = page.TreeView();
            tree->expandAll();
            const QModelIndex node = page.Model().index(0, 0, page.Model().LayerIndex(0));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(node).center());
            QApplication::processEvents();
            ASSERT_NE(InfoEdit->Entity, nullptr);
            const std::vector<uint8_t> before = Saved(*::Drawing);
            const int32_t records = UndoRedo->RecordCount();
            TypePanelValue(1, typed); // the radius
            QApplication::processEvents();
            ASSERT_EQ(page.PanelWidget()->ButtonCount(), 1); // Apply
            QTest::mouseClick(page.PanelWidget()->Button(0), Qt::LeftButton);
            EXPECT_EQ(Saved(*::Drawing), before);
            EXPECT_EQ(UndoRedo->RecordCount(), records);
            EXPECT_EQ(Boxes.size(), 1U);
            if (!Boxes.empty()) {
                EXPECT_EQ(Boxes[0].Text, GetLangString("EditZeroRadius"));
            }
        }
    }
}

TEST_F(TEditCommands, AFilletThatCannotBeMadeSaysWhyAndChangesNothing)
{
    Line(-40, 0, 40, 0);
    Line(-40, 10, 40, 10);
    Show();
    InfoEdit->SetMode(TPanelMode::Fillet);
    std::string radius = "2";
    InfoEdit->SetValue(0, radius);
    const std::vector<uint8_t> before = Saved(*::Drawing);
    Main().Command("mnuFillet")->trigger();
    Pick(-20, 0);
    Pick(20, 10);
    EXPECT_EQ(Saved(*::Drawing), before);
    ASSERT_EQ(Boxes.size(), 1U);
    EXPECT_EQ(Boxes[0].Text, GetLangString("EditParallel"));
}

// The transform pages: the values typed into the tool window's edits and its buttons clicked.
struct TransformPages : TEditCommands {
    void TearDown() override
    {
        CopyObjects = true;
        UniformScale = true;
        TEditCommands::TearDown();
    }

    void ClickView(double X, double Y) { ClickViewInMain(X, Y); }
    // A key where the user's keys go, in the main window, which previews them.
    void Key(Qt::Key K)
    {
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &Main(); }));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &Main(), K);
    }
    void ClickRadio(const char* Name)
    {
        auto* r = ToolWin().findChild<QRadioButton*>(Name);
        ASSERT_NE(r, nullptr) << Name;
        QTest::mouseClick(r, Qt::LeftButton, Qt::NoModifier, QPoint(5, r->height() / 2));
    }
    // Into the page's edit as typed: the edit has the focus, its text is replaced key by key.
    void Type(const char* Name, const char* Text)
    {
        auto* e = ToolWin().findChild<QLineEdit*>(Name);
        ASSERT_NE(e, nullptr) << Name;
        ASSERT_TRUE(e->isVisible()) << Name;
        // A click activates the window and focuses the edit under a window manager; the virtual
        // display has none.
        // (A tool window counts as active with its main window: wait for the keys to go to it.)
        ToolWin().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &ToolWin(); }));
        e->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(e->hasFocus()) << Name;
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, Text);
    }
    void ClickButton(const char* Name)
    {
        auto* b = ToolWin().findChild<QPushButton*>(Name);
        ASSERT_NE(b, nullptr) << Name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The item of the mirror page's axis group, as clicked.
    void ClickAxis(int Item)
    {
        auto* group = ToolWin().findChild<QWidget*>("gprMirrorAxis");
        ASSERT_NE(group, nullptr);
        const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
        ASSERT_LT(Item, items.size());
        QTest::mouseClick(items[Item], Qt::LeftButton, Qt::NoModifier, QPoint(5, items[Item]->height() / 2));
    }
    // The drawing's lines as their end points in the drawing.
    std::vector<std::array<double, 4>> Lines()
    {
        std::vector<std::array<double, 4>> out;
        auto it = ::Drawing->ObjectsIterator();
        for (TGraphicObject* obj = it.First(); obj; obj = it.Next())
            if (auto* l = dynamic_cast<TLine2D*>(obj)) {
                const TMatrix4 m = l->GetModelTransform();
                const TPoint2D a = m.TransformPoint2D(l->Points().Get(0));
                const TPoint2D b = m.TransformPoint2D(l->Points().Get(1));
                out.push_back({a.X, a.Y, b.X, b.Y});
            }
        return out;
    }
    // Column Col of the property panel's rows, as the grid shows them.
    std::vector<std::string> PanelColumn(int Col)
    {
        auto* grid = Main().findChild<QTableWidget*>("SGInfoEdit");
        std::vector<std::string> out;
        for (int r = 0; grid && r < grid->rowCount(); ++r)
            out.push_back(grid->item(r, Col) ? grid->item(r, Col)->text().toStdString() : "");
        return out;
    }
};

struct TPageCase {
    const char* Name;
    const char* Command;
    std::vector<const char*> Radios; // clicked in order
    std::vector<std::pair<const char*, const char*>> Typed;
    int Axis; // the mirror page's item clicked, or -1
    const char* Ok;
    std::vector<std::array<double, 4>> Lines; // the drawing's lines afterwards
};

TEST_F(TransformPages, TypedValuesMoveTheSelectionAndOkAppliesThem)
{
    // The line (10, 10)-(20, 5), picked at its end (on the grid, which snaps); no base point
    // clicked: the typed values act about the origin.
    const std::vector<TPageCase> cases = {
        {"a move by dX and dY",
         "mnuTranslate",
         {"rbtTransMove"},
         {{"txtTransDx", "5"}, {"txtTransDy", "-3"}},
         -1,
         "sbtTranslateOk",
         {{15, 7, 25, 2}}},
        {"two copies, each one step further",
         "mnuTranslate",
         {"rbtTransCopy"},
         {{"txtTransRepeat", "2"}, {"txtTransDx", "10"}, {"txtTransDy", "0"}},
         -1,
         "sbtTranslateOk",
         {{10, 10, 20, 5}, {20, 10, 30, 5}, {30, 10, 40, 5}}},
        {"a quarter turn",
         "mnuRotate",
         {"rbtRotateMove"},
         {{"txtRotateAngle", "90"}},
         -1,
         "sbtRotateOk",
         {{-10, 10, -5, 20}}},
        {"a uniform factor",
         "mnuScale",
         {"rbtScaleMove", "rbtScaleUniform"},
         {{"txtScaleX", "2"}},
         -1,
         "sbtScaleOk",
         {{20, 20, 40, 10}}},
        {"a factor for each axis",
         "mnuScale",
         {"rbtScaleMove", "rbtScaleXy"},
         {{"txtScaleX", "2"}, {"txtScaleY", "3"}},
         -1,
         "sbtScaleOk",
         {{20, 30, 40, 15}}},
        {"mirrored in the X axis", "mnuMirror", {"rbtMirrorMove"}, {}, 1, "sbtMirrorOk", {{10, -10, 20, -5}}},
        {"a mirrored copy in the Y axis",
         "mnuMirror",
         {"rbtMirrorCopy"},
         {},
         2,
         "sbtMirrorOk",
         {{10, 10, 20, 5}, {-10, 10, -20, 5}}},
        {"mirrored in the axis the page still shows",
         "mnuMirror",
         {"rbtMirrorMove"},
         {},
         -1,
         "sbtMirrorOk",
         {{-10, 10, -20, 5}}},
    };
    Line(10, 10, 20, 5);
    Show();
    const std::vector<uint8_t> before = Saved(*::Drawing);
    for (const TPageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int32_t records = UndoRedo->RecordCount();
        Main().Command(c.Command)->trigger();
        ClickView(10, 10);
        Key(Qt::Key_Return);
        ASSERT_TRUE(ToolWin().isVisible());
        ASSERT_TRUE(CADProgram->OperationRunning);
        for (const char* r : c.Radios)
            ClickRadio(r);
        for (const auto& [edit, text] : c.Typed)
            Type(edit, text);
        if (c.Axis >= 0)
            ClickAxis(c.Axis);
        ClickButton(c.Ok);
        QApplication::processEvents();
        EXPECT_FALSE(CADProgram->OperationRunning);
        EXPECT_FALSE(ToolWin().isVisible());
        const std::vector<std::array<double, 4>> lines = Lines();
        ASSERT_EQ(lines.size(), c.Lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            for (size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(lines[i][k], c.Lines[i][k], 1e-6) << i << " " << k;
        EXPECT_EQ(UndoRedo->RecordCount(), records + 1);
        ClickUndo();
        EXPECT_EQ(Saved(*::Drawing), before);
    }
}

// A command that refuses says why in a box and changes nothing; the status bar does not call it
// done afterwards.
TEST_F(TransformPages, ARefusedCommandSaysWhyAndIsNotToldDone)
{
    const struct {
        const char* Name;
        std::function<void(TransformPages&)> Run;
        const char* Why;
    } cases[] = {
        {"a fillet of parallel lines",
         [](TransformPages& T) {
             InfoEdit->SetMode(TPanelMode::Fillet);
             std::string radius = "2";
             InfoEdit->SetValue(0, radius);
             T.Main().Command("mnuFillet")->trigger();
             T.Pick(-20, 0);
             T.Pick(20, 10);
         },
         "EditParallel"},
        {"a scale by a factor of 0 typed",
         [](TransformPages& T) {
             T.Main().Command("mnuScale")->trigger();
             T.ClickView(-20, 0);
             T.Key(Qt::Key_Return);
             T.Type("txtScaleX", "0");
             T.ClickButton("sbtScaleOk");
         },
         "EditScaleZero"},
        {"a mirror with nothing picked",
         [](TransformPages& T) {
             T.Main().Command("mnuMirror")->trigger();
             T.Key(Qt::Key_Return);
         },
         "EditNothingPicked"},
    };
    Line(-40, 0, 40, 0);
    Line(-40, 10, 40, 10);
    Show();
    const std::vector<uint8_t> before = Saved(*::Drawing);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.clear();
        c.Run(*this);
        QApplication::processEvents();
        EXPECT_FALSE(CADProgram->OperationRunning);
        EXPECT_EQ(Saved(*::Drawing), before);
        ASSERT_EQ(Boxes.size(), 1U);
        EXPECT_EQ(Boxes[0].Text, GetLangString(c.Why));
        EXPECT_NE(Form().StatusBarMess->text().toStdString(), GetLangString(486));
    }
}

// The mouse over the view fills the pages: the scale factor and the angle follow it, the mirror's
// first click sets the axis to the two points; an angle typed on the page holds against the mouse
// and the second click applies it.
TEST_F(TransformPages, TheMouseFillsThePagesAndATypedAngleHolds)
{
    Line(10, 10, 20, 5);
    Show();
    const auto text = [this](const char* Name) {
        auto* e = ToolWin().findChild<QLineEdit*>(Name);
        return e ? e->text().toStdString() : std::string("?");
    };
    const auto start = [this](const char* Command) {
        Main().Command(Command)->trigger();
        ClickView(10, 10);
        Key(Qt::Key_Return);
        ASSERT_TRUE(ToolWin().isVisible());
    };

    start("mnuScale");
    ClickRadio("rbtScaleMove");
    ClickView(0, 0);
    // A tenth of the world distance from the base point, to the pixel.
    ViewMouse(QTest::MouseMove, 20, 0);
    EXPECT_NEAR(std::stod(text("txtScaleX")), 2, 0.02);
    ViewMouse(QTest::MouseMove, 30, 0);
    EXPECT_NEAR(std::stod(text("txtScaleX")), 3, 0.02);
    Key(Qt::Key_Escape);
    QApplication::processEvents();

    start("mnuMirror");
    ClickAxis(2);
    ClickView(0, 0);
    auto* group = ToolWin().findChild<TRadioGroup*>("gprMirrorAxis");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->ItemIndex(), 0);
    Key(Qt::Key_Escape);
    QApplication::processEvents();

    start("mnuRotate");
    ClickRadio("rbtRotateMove");
    ClickView(0, 0);
    ViewMouse(QTest::MouseMove, 0, 20);
    EXPECT_EQ(text("txtRotateAngle"), "90");
    Type("txtRotateAngle", "180");
    ViewMouse(QTest::MouseMove, 20, 0);
    EXPECT_EQ(text("txtRotateAngle"), "180");
    ClickView(20, 0);
    QApplication::processEvents();
    EXPECT_FALSE(CADProgram->OperationRunning);
    const std::vector<std::array<double, 4>> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::array<double, 4> turned{-10, -10, -20, -5};
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(lines[0][k], turned[k], 1e-6) << k;
}

TEST_F(TransformPages, ThePanelShowsWhereTheShownObjectHasGone)
{
    Line(10, 10, 20, 5);
    Show();
    Main().Command("mnuSelect")->trigger();
    ClickView(10, 10);
    ASSERT_NE(InfoEdit->Entity, nullptr);
    EXPECT_EQ(PanelColumn(0), (std::vector<std::string>{"10", "20"}));
    // Moved by the translate page: the panel shows it there, not where it was.
    Main().Command("mnuTranslate")->trigger();
    ClickView(10, 10);
    Key(Qt::Key_Return);
    ClickRadio("rbtTransMove");
    Type("txtTransDx", "5");
    Type("txtTransDy", "0");
    ClickButton("sbtTranslateOk");
    QApplication::processEvents();
    ASSERT_FALSE(CADProgram->OperationRunning);
    EXPECT_EQ(PanelColumn(0), (std::vector<std::string>{"15", "25"}));
    // Undone: the panel hides; the next operation's end shows the line where it is again.
    ClickUndo();
    Main().Command("mnuDelete")->trigger();
    Key(Qt::Key_Escape);
    ASSERT_NE(InfoEdit->Entity, nullptr);
    EXPECT_EQ(PanelColumn(0), (std::vector<std::string>{"10", "20"}));
}

// A click on an object's node shows the object in the view until a task starts: the task's picks
// are what it shows then, and the object shown before is not one of them.
TEST_F(TransformPages, AClickedNodeLeavesTheViewWhenATaskStarts)
{
    Line(-20, -20, 20, -20);
    Circle(0, 20, 10);
    Show();
    TObject2D* circle = nullptr;
    {
        auto it = ::Drawing->ObjectsIterator();
        it.First();
        circle = static_cast<TObject2D*>(it.Next());
    }
    ASSERT_NE(dynamic_cast<TCerchio2D*>(circle), nullptr);
    for (const char* command : {"mnuTranslate", "mnuDelete", "mnuDistance", "mnuFillet"}) {
        SCOPED_TRACE(command);
        ClickTreeNode(*circle);
        ASSERT_EQ(DrawingView->RubberBandObject, circle);
        Main().Command(command)->trigger();
        ASSERT_TRUE(CADProgram->OperationRunning);
        EXPECT_EQ(DrawingView->RubberBandObject, nullptr);
        // The line picked is the one shown as picked.
        ClickView(0, -20);
        EXPECT_NE(DrawingView->RubberBandObject, circle);
        Key(Qt::Key_Escape);
        ASSERT_FALSE(CADProgram->OperationRunning);
    }
    EXPECT_EQ(::Drawing->ObjectsCount(), 2);
}

// A delete of the object the panel shows takes the panel with it: the end of the next command (or
// of the delete tool itself) showed the group box again, empty, as if it had failed to fill. So
// did the end of the program's first command, before the panel had shown anything.
TEST_F(TransformPages, ThePanelStaysHiddenWithNothingToShow)
{
    // In this order: the program has just started in the first.
    const struct {
        const char* Name;
        std::function<void(TransformPages&, TObject2D& Shown)> Run;
        int Left; // the objects afterwards
    } cases[] = {
        {"a command ended before anything was shown",
         [](TransformPages& T, TObject2D&) {
             T.Main().Command("mnuDelete")->trigger();
             T.Key(Qt::Key_Escape);
         },
         2},
        {"the shown line deleted by the delete tool",
         [](TransformPages& T, TObject2D& Shown) {
             T.ClickTreeNode(Shown);
             ASSERT_EQ(InfoEdit->Entity, &Shown);
             T.Main().Command("mnuDelete")->trigger();
             T.ClickView(0, -20);
             T.Key(Qt::Key_Return);
         },
         1},
        {"the shown line deleted from the tree, then a command ended",
         [](TransformPages& T, TObject2D& Shown) {
             T.ClickTreeNode(Shown);
             ASSERT_EQ(InfoEdit->Entity, &Shown);
             T.TreeDelete(Shown);
             EXPECT_FALSE(InfoEdit->Layout().GroupVisible);
             T.Main().Command("mnuDelete")->trigger();
             T.Key(Qt::Key_Escape);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ::Drawing->DeleteAllObjects();
        Line(-20, -20, 20, -20);
        Circle(0, 20, 10);
        Show();
        TObject2D* line = nullptr;
        {
            auto it = ::Drawing->ObjectsIterator();
            line = static_cast<TObject2D*>(it.First());
        }
        ASSERT_NE(line, nullptr);
        c.Run(*this, *line);
        QApplication::processEvents();
        ASSERT_FALSE(CADProgram->OperationRunning);
        EXPECT_EQ(::Drawing->ObjectsCount(), c.Left);
        EXPECT_EQ(InfoEdit->Entity, nullptr);
        EXPECT_FALSE(InfoEdit->Layout().GroupVisible);
        EXPECT_FALSE(Main().GeoPage()->PanelWidget()->isVisible());
    }
}

// A right click on an object's node marks it in the tree (its pop-up acts on it): the panel kept
// showing the object clicked before, and Apply changed that one, not the one marked.
TEST_F(TransformPages, ARightClickedNodeIsTheObjectThePanelShowsAndApplies)
{
    Line(-20, -20, 20, -20);
    Line(-20, 20, 20, 20);
    Show();
    auto it = ::Drawing->ObjectsIterator();
    auto* first = static_cast<TObject2D*>(it.First());
    auto* second = static_cast<TObject2D*>(it.Next());
    ClickTreeNode(*first);
    ASSERT_EQ(InfoEdit->Entity, first);
    ClickTreeNode(*second, Qt::RightButton);
    auto* menu = Main().findChild<QMenu*>("PopupTreeGeo");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    menu->close();
    QApplication::processEvents();
    TGeoPage& page = *Main().GeoPage();
    EXPECT_EQ(page.Model().ObjectAt(page.TreeView()->currentIndex()), second);
    EXPECT_EQ(InfoEdit->Entity, second);
    EXPECT_EQ(DrawingView->RubberBandObject, second);
    EXPECT_EQ(PanelColumn(1), (std::vector<std::string>{"20", "20"}));
    // The user moves the marked line's first point.
    TypePanelValue(0, "30", Qt::Key_Tab);
    ASSERT_EQ(page.PanelWidget()->ButtonCount(), 1); // Apply
    QTest::mouseClick(page.PanelWidget()->Button(0), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(Lines(), (std::vector<std::array<double, 4>>{{-20, -20, 20, -20}, {30, 20, 20, 20}}));
}

} // namespace

namespace {

// The modify commands on the selection, as a user gives them: the command, then clicks on the
// view ('c'), a drag with the left button held ('d', from the point to To), Enter ('e') or Esc
// ('x'); with the window-selection switch on or off.
struct TModifyStep {
    char Kind;
    TPoint2D At{0, 0, 1}, To{0, 0, 1};
};
struct TModifyCase {
    const char* Name;
    const char* Command;
    bool Window;
    std::function<void(TransformPages&)> Fill;
    std::vector<TModifyStep> Steps;
    const char* After;                          // the drawing's classes afterwards
    int Records;                                // the undo records the command pushed
    std::function<void(TransformPages&)> Check; // what else must hold afterwards, or null
};

// A drag on the view with the left button, as the system delivers it: press, moves with the
// button held, release.
void Drag(TransformPages& T, const TPoint2D& From, const TPoint2D& To)
{
    T.Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&T] { return QApplication::activeWindow() == &T.Main(); }));
    const auto screen = [](const TPoint2D& P) {
        const TPoint s = DrawingView->WorldToScreen(P);
        return QPoint(s.X, s.Y);
    };
    T.ViewMouse(QTest::MouseMove, From.X, From.Y);
    T.ViewDrag(Qt::LeftButton, screen(From), screen(To));
    QTest::qWait(QApplication::doubleClickInterval() / 2 + 10);
}

std::vector<TPoint2D> WorldPoints(TObject2D& O)
{
    std::vector<TPoint2D> out;
    auto& prim = dynamic_cast<TPrimitive2D&>(O);
    for (const TPoint2D& p : prim.Points().Points())
        out.push_back(prim.GetModelTransform().TransformPoint2D(p));
    return out;
}

TObject2D* FirstObject()
{
    auto it = ::Drawing->ObjectsIterator();
    return static_cast<TObject2D*>(it.First());
}

// The layers of the drawing's objects in their order.
std::vector<int> Layers()
{
    std::vector<int> out;
    auto it = ::Drawing->ObjectsIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next())
        out.push_back(static_cast<TObject2D*>(o)->Layer);
    return out;
}

TEST_F(TransformPages, ModifyCommandsThroughTheirClicksDragsAndKeysThenUndo)
{
    const auto c = [](double X, double Y) { return TModifyStep{'c', P(X, Y)}; };
    const auto d = [](double X1, double Y1, double X2, double Y2) {
        return TModifyStep{'d', P(X1, Y1), P(X2, Y2)};
    };
    const TModifyStep enter{'e'}, esc{'x'};
    const auto polyline = [](std::vector<TPoint2D> Points, bool Closed) {
        return [Points, Closed](TransformPages&) {
            if (Closed)
                ::Drawing->AddObject(-1, std::make_unique<TPolygon2D>(-1, Points));
            else
                ::Drawing->AddObject(-1, std::make_unique<TPolyline2D>(-1, Points));
        };
    };
    const auto report = [](const char* Text) {
        return [Text](TransformPages& T) {
            auto* info = T.ToolWin().findChild<QLabel*>("stxInfoEsplode");
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->text().toStdString(), Text);
        };
    };
    const auto firstPoints = [](std::vector<TPoint2D> Want) {
        return [Want](TransformPages&) {
            TObject2D* o = FirstObject();
            ASSERT_NE(o, nullptr);
            const std::vector<TPoint2D> got = WorldPoints(*o);
            ASSERT_EQ(got.size(), Want.size());
            const double pixel = DrawingView->PixelSize();
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_NEAR(got[i].X, Want[i].X, pixel) << i;
                EXPECT_NEAR(got[i].Y, Want[i].Y, pixel) << i;
            }
        };
    };
    const std::vector<TPoint2D> zigzag = {P(-40, 0),    P(-30, 0.01), P(-20, 0),
                                          P(-10, 0.01), P(0, 0),      P(10, 20)};
    const TModifyCase cases[] = {
        {"a polyline exploded by its pick",
         "mnuExplode",
         false,
         polyline({P(-20, 0), P(20, 0), P(20, 20)}, false),
         {c(0, 0), enter},
         "TLine2D TLine2D ",
         1,
         report("Objects exploded: 1; lines made: 2")},
        {"a polygon exploded by a window: its closing side too",
         "mnuExplode",
         true,
         polyline({P(-10, -10), P(10, -10), P(10, 10), P(-10, 10)}, true),
         {c(-20, -20), c(20, 20)},
         "TLine2D TLine2D TLine2D TLine2D ",
         1,
         report("Objects exploded: 1; lines made: 4")},
        {"a rectangle exploded by a window",
         "mnuExplode",
         true,
         [](TransformPages&) {
             ::Drawing->AddObject(-1, std::make_unique<TFrame2D>(-1, P(-10, -5), P(10, 5)));
         },
         {c(-20, -20), c(20, 20)},
         "TLine2D TLine2D TLine2D TLine2D ",
         1,
         report("Objects exploded: 1; lines made: 4")},
        {"what lies whole inside the window is deleted, one record each",
         "mnuWindowDelete",
         false,
         [](TransformPages& T) {
             T.Line(-10, -10, 10, 10);
             T.Circle(0, 0, 5);
             T.Line(-40, 0, 40, 0);
         },
         {c(-20, -20), c(20, 20)},
         "TLine2D ",
         2,
         nullptr},
        {"a zigzag simplified within its tolerance keeps its ends",
         "mnuPolySemplify",
         false,
         polyline(zigzag, false),
         {c(-20, 0), enter},
         "TPolyline2D ",
         1,
         firstPoints({P(-40, 0), P(0, 0), P(10, 20)})},
        {"a line's end dragged, then Enter",
         "mnuMoveNode",
         false,
         [](TransformPages& T) { T.Line(-20, 0, 20, 0); },
         {c(0, 0), d(20, 0, 25, 10), enter},
         "TLine2D ",
         1,
         firstPoints({P(-20, 0), P(25, 10)})},
        {"a polyline's middle vertex dragged, then Enter",
         "mnuMoveNode",
         false,
         polyline({P(-20, 0), P(0, 0), P(20, 0)}, false),
         {c(-10, 0), d(0, 0, 0, 15), enter},
         "TPolyline2D ",
         1,
         firstPoints({P(-20, 0), P(0, 15), P(20, 0)})},
        {"a drag then Esc leaves the line as it was",
         "mnuMoveNode",
         false,
         [](TransformPages& T) { T.Line(-20, 0, 20, 0); },
         {c(0, 0), d(20, 0, 25, 10), esc},
         "TLine2D ",
         0,
         firstPoints({P(-20, 0), P(20, 0)})},
    };
    for (const TModifyCase& k : cases) {
        SCOPED_TRACE(k.Name);
        ::Drawing->DeleteAllObjects();
        UndoRedo->Clear();
        k.Fill(*this);
        Show();
        if (std::string(k.Command) == "mnuPolySemplify") {
            InfoEdit->SetMode(TPanelMode::Simplify);
            std::string tolerance = "0.1";
            InfoEdit->SetValue(0, tolerance);
        }
        Main().Command("mnuWinSelect")->setChecked(k.Window);
        const std::vector<uint8_t> before = Saved(*::Drawing);
        Main().Command(k.Command)->trigger();
        ASSERT_TRUE(CADProgram->OperationRunning);
        for (const TModifyStep& s : k.Steps) {
            if (s.Kind == 'c')
                ClickView(s.At.X, s.At.Y);
            else if (s.Kind == 'd')
                Drag(*this, s.At, s.To);
            else
                Key(s.Kind == 'e' ? Qt::Key_Return : Qt::Key_Escape);
        }
        QApplication::processEvents();
        EXPECT_FALSE(CADProgram->OperationRunning);
        EXPECT_EQ(Classes(), k.After);
        EXPECT_EQ(UndoRedo->RecordCount(), k.Records);
        if (k.Check)
            k.Check(*this);
        // The report's page closed: the toolbar waits for it.
        ToolWin().close();
        QApplication::processEvents();
        for (int i = 0; i < k.Records; ++i)
            ClickUndo();
        EXPECT_EQ(Saved(*::Drawing), before);
    }
    Main().Command("mnuWinSelect")->setChecked(false);
}

// The two-point distance: the length and the angle in the panel while the mouse moves, the
// drawing untouched.
TEST_F(TransformPages, TheDistanceBetweenTwoClickedPointsIsShownInThePanel)
{
    struct TCase {
        TPoint2D From, To;
        double Length, Angle;
    } cases[] = {
        {P(10, 10), P(13, 14), 5, 53.13},
        {P(0, 0), P(-20, 0), 20, 180},
        {P(-10, -10), P(-10, 10), 20, 90},
    };
    Line(-40, 30, 40, 30);
    Show();
    const std::vector<uint8_t> before = Saved(*::Drawing);
    Main().Command("mnuDistance")->trigger();
    ASSERT_TRUE(CADProgram->OperationRunning);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Length) + " at " + std::to_string(c.Angle));
        ClickView(c.From.X, c.From.Y);
        ViewMouse(QTest::MouseMove, c.To.X, c.To.Y);
        QApplication::processEvents();
        const std::vector<std::string> values = PanelColumn(0);
        ASSERT_GE(values.size(), 5u);
        // The clicks land on whole pixels: within two of them, and the angle as far as that
        // turns it.
        const double pixel = DrawingView->PixelSize();
        EXPECT_NEAR(std::stod(values[3]), c.Length, 2 * pixel) << values[3];
        EXPECT_NEAR(std::stod(values[4]), c.Angle, 2 * pixel / c.Length * 180 / std::numbers::pi)
            << values[4];
        // The second click ends this measurement; the next click starts another.
        ClickView(c.To.X, c.To.Y);
    }
    Key(Qt::Key_Escape);
    EXPECT_FALSE(CADProgram->OperationRunning);
    EXPECT_EQ(Saved(*::Drawing), before);
    EXPECT_EQ(UndoRedo->RecordCount(), 0);
}

// The move-or-copy-to-layer page: the layer chosen in its list by the keyboard, move or copy,
// the objects picked after its pick button (and OK) or framed after its window button; what the
// page says, where the objects went, one record that undo takes back.
TEST_F(TransformPages, TheLayerPageMovesOrCopiesWhatIsPickedOrFramed)
{
    struct TCase {
        const char* Name;
        const char* Layer; // typed into the list
        const char* Radio;
        const char* Button;
        std::vector<TPoint2D> Clicks;
        bool Ok;
        const char* Label;
        const char* After;
        std::vector<int> Layers; // of the drawing's objects afterwards
    } cases[] = {
        {"two lines picked and moved",
         "3",
         "rbtCLMove",
         "sbtCLSel",
         {P(0, 0), P(0, 10)},
         true,
         "Objects moved to layer 3: 2.",
         "TLine2D TLine2D TJustifiedVectText2D ",
         {3, 3, 0}},
        {"two lines framed and copied",
         "2",
         "rbtCLCopy",
         "sbtCLWSel",
         {P(-30, -5), P(30, 15)},
         false,
         "Objects copied to layer 2: 2.",
         "TLine2D TLine2D TJustifiedVectText2D TLine2D TLine2D ",
         {0, 0, 0, 2, 2}},
        {"a line and a text picked and copied: one copy made",
         "4",
         "rbtCLCopy",
         "sbtCLSel",
         {P(0, 0), P(-35, -21)},
         true,
         "Objects copied to layer 4: 1.",
         "TLine2D TLine2D TJustifiedVectText2D TLine2D ",
         {0, 0, 0, 4}},
    };
    Line(-20, 0, 20, 0);
    Line(-20, 10, 20, 10);
    ::Drawing->AddObject(
        -1, std::make_unique<TJustifiedVectText2D>(-1, nullptr, P(-40, -25), P(-30, -15), 5, "A"));
    Show();
    const std::vector<uint8_t> before = Saved(*::Drawing);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Main().Command("mnuChangeLayer")->trigger();
        ASSERT_TRUE(ToolWin().isVisible());
        auto* layers = ToolWin().findChild<QComboBox*>("cboLayerTo");
        ASSERT_NE(layers, nullptr);
        ToolWin().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &ToolWin(); }));
        layers->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(layers, c.Layer);
        ASSERT_EQ(layers->currentText().toStdString().substr(0, std::string(c.Layer).size() + 1),
                  std::string(c.Layer) + " ");
        ClickRadio(c.Radio);
        ClickButton(c.Button);
        ASSERT_TRUE(CADProgram->OperationRunning);
        for (const TPoint2D& p : c.Clicks)
            ClickView(p.X, p.Y);
        if (c.Ok)
            ClickButton("sbtCLOK");
        QApplication::processEvents();
        EXPECT_FALSE(CADProgram->OperationRunning);
        auto* label = ToolWin().findChild<QLabel*>("lblMCLayer");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), c.Label);
        EXPECT_EQ(Classes(), c.After);
        EXPECT_EQ(Layers(), c.Layers);
        EXPECT_EQ(UndoRedo->RecordCount(), 1);
        ToolWin().close();
        QApplication::processEvents();
        ClickUndo();
        EXPECT_EQ(Saved(*::Drawing), before);
        UndoRedo->Clear();
    }
}

} // namespace

// The text commands: the page shown, the text typed into its memo and its values into its edits key
// by key (each key builds the text again), the text placed with a click on the view, what lands
// in the drawing, and the undo button taking it back.
#include "ShellFixture.h"

#include "QVCmp.h"
#include "QVContainer.h"
#include "QVEntity.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVVariabili.h"
#include "SavedBytes.h"
#include "SceneWidget.h"
#include "ShellMessages.h"
#include "TextPages.h"
#include "UndoRedo.h"
#include "UnitTesto2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>
#include <vector>

namespace {

struct TTextCase {
    const char* Command;
    const char* Memo;
    const char* Height;
    const char* Angle;
    double ClickX, ClickY;
};

struct TextCommands : TShellFixture {
    void SetUp() override
    {
        TShellFixture::SetUp();
        Start();
    }
    template <class T> T* Control(const char* Name)
    {
        auto* w = ToolWin().findChild<T*>(Name);
        EXPECT_NE(w, nullptr) << Name;
        return w;
    }
    // Replaces a field's text as a user does: everything selected, then the keys.
    void Retype(QWidget* Field, const std::string& Text)
    {
        ASSERT_NE(Field, nullptr);
        ASSERT_TRUE(Field->isVisible());
        QTest::mouseClick(Field, Qt::LeftButton, Qt::NoModifier, QPoint(4, 6));
        QTest::keyClick(Field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Field, Qt::Key_Delete);
        for (const char c : Text) {
            if (c == '\n')
                QTest::keyClick(Field, Qt::Key_Return);
            else
                QTest::keyClicks(Field, QString(QChar(c)));
        }
    }
    std::vector<TPolyline2D*> Strokes()
    {
        std::vector<TPolyline2D*> out;
        TGraphicObjIterator it = ::Drawing->ObjectsIterator();
        for (TGraphicObject* o = it.First(); o; o = it.Next()) {
            auto* p = dynamic_cast<TPolyline2D*>(o);
            EXPECT_NE(p, nullptr) << o->ClassName();
            if (p)
                out.push_back(p);
        }
        return out;
    }
};

TEST_F(TextCommands, TheTypedTextIsBuiltAgainAtEachKeyAndAClickPlacesItsStrokes)
{
    const TTextCase cases[] = {
        {"mnuTextTT", "Ab", "20", "0", -30, -10},
        {"mnuTextTT", "O\ni", "8", "90", 10, -20},
        {"mnuTextSL", "Ab", "20", "0", -30, -10},
        {"mnuTextSL", "x y\nz", "6", "-45", 5, 15},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " " + c.Memo);
        const bool trueType = std::string(c.Command) == "mnuTextTT";
        const char* memo = trueType ? "TntMemoTT" : "MemoSL";
        ::Drawing->DeleteAllObjects();
        DrawingView->RebuildAll(false);
        DrawingView->ZoomToBox({{-60, -60, 0, 1}, {60, 60, 0, 1}});
        QApplication::processEvents();
        const std::vector<uint8_t> before = Saved(*::Drawing);
        const int32_t records = UndoRedo->RecordCount();

        Main().Command(c.Command)->trigger();
        ASSERT_TRUE(ToolWin().isVisible());
        ASSERT_TRUE(CADProgram->OperationRunning);
        Retype(Control<QPlainTextEdit>(memo), c.Memo);
        Retype(Control<QLineEdit>(trueType ? "txtAltTT" : "txtAltSL"), c.Height);
        Retype(Control<QLineEdit>(trueType ? "txtRotTT" : "txtRotSL"), c.Angle);
        // Every key built the text again: it still follows the cursor, with the last values.
        ASSERT_TRUE(CADProgram->OperationRunning);
        EXPECT_DOUBLE_EQ(Testo2Container.Height, std::stod(c.Height));
        EXPECT_DOUBLE_EQ(Testo2Container.Angle, std::stod(c.Angle));

        // What the click must give: the same conversion, the lower left corner of its box moved to
        // the click.
        const std::vector<std::string> lines = TTextPages::Lines(QString(c.Memo));
        const std::unique_ptr<TContainer2D> want =
            trueType ? Testo2Container.TTFToContainer(lines, ToolWin().TextPages->Family())
                     : Testo2Container.StrokeFontToContainer(lines);
        ASSERT_NE(want, nullptr);
        ASSERT_GT(want->Objects.Count(), 0);

        ViewMouse(QTest::MouseMove, c.ClickX + 1, c.ClickY + 1);
        ViewMouse(QTest::MouseMove, c.ClickX, c.ClickY);
        ViewMouse(QTest::MouseClick, c.ClickX, c.ClickY);
        EXPECT_FALSE(CADProgram->OperationRunning);
        const std::vector<TPolyline2D*> strokes = Strokes();
        ASSERT_EQ(int32_t(strokes.size()), want->Objects.Count());
        const double tol = DrawingView->PixelSize();
        const TMatrix4 m = want->GetModelTransform();
        const double dx = c.ClickX - want->Box.First.X, dy = c.ClickY - want->Box.First.Y;
        TGraphicObjIterator it = want->Objects.GetIterator();
        size_t i = 0;
        for (TGraphicObject* o = it.First(); o; o = it.Next(), ++i) {
            const auto& w = static_cast<TPolyline2D*>(o)->Points().Points();
            TPolyline2D& got = *strokes[i];
            ASSERT_EQ(got.Points().Count(), int32_t(w.size())) << i;
            for (size_t k = 0; k < w.size(); ++k) {
                const TPoint2D p = got.GetModelTransform().TransformPoint2D(got.Points().Get(int32_t(k)));
                const TPoint2D q = m.TransformPoint2D(w[k]);
                EXPECT_NEAR(p.X, q.X + dx, tol) << i << " " << k;
                EXPECT_NEAR(p.Y, q.Y + dy, tol) << i << " " << k;
            }
        }
        EXPECT_EQ(Form().tbrMRU->actions().front()->objectName().toStdString(), c.Command);
        ASSERT_EQ(UndoRedo->RecordCount(), records + 1);
        ToolWin().close();
        ClickUndo();
        EXPECT_EQ(Saved(*::Drawing), before);
    }
}

TEST_F(TextCommands, ATextOfNoStrokesStartsNothingAndCancelLeavesNothing)
{
    for (const char* command : {"mnuTextTT", "mnuTextSL"}) {
        SCOPED_TRACE(command);
        const bool trueType = std::string(command) == "mnuTextTT";
        ::Drawing->DeleteAllObjects();
        Main().Command(command)->trigger();
        ASSERT_TRUE(ToolWin().isVisible());
        Retype(Control<QPlainTextEdit>(trueType ? "TntMemoTT" : "MemoSL"), "  \n ");
        EXPECT_FALSE(CADProgram->OperationRunning);
        Retype(Control<QPlainTextEdit>(trueType ? "TntMemoTT" : "MemoSL"), "T");
        EXPECT_TRUE(CADProgram->OperationRunning);
        // A height of 0 would give points in a pile: nothing to place, nothing dropped by a click.
        QLineEdit* height = Control<QLineEdit>(trueType ? "txtAltTT" : "txtAltSL");
        Retype(height, "0");
        EXPECT_FALSE(CADProgram->OperationRunning);
        ViewMouse(QTest::MouseClick, 0, 0);
        EXPECT_EQ(::Drawing->ObjectsCount(), 0);
        Retype(height, "10");
        EXPECT_TRUE(CADProgram->OperationRunning);
        QTest::mouseClick(Control<QPushButton>(trueType ? "sbtCancelTT" : "sbtCancelSL"), Qt::LeftButton);
        EXPECT_FALSE(ToolWin().isVisible());
        EXPECT_FALSE(CADProgram->OperationRunning);
        EXPECT_EQ(::Drawing->ObjectsCount(), 0);
    }
}

// The font button asks for a family; the text is written in it at once. The stroke page's list
// chooses the stroke font.
TEST_F(TextCommands, TheFontButtonAndTheFontListChooseTheFont)
{
    Main().Command("mnuTextTT")->trigger();
    SetFontDialogAnswerer([](const std::string&) { return std::optional<std::string>("DejaVu Serif"); });
    QTest::mouseClick(Control<QPushButton>("sbtTextTT"), Qt::LeftButton);
    SetFontDialogAnswerer(nullptr);
    EXPECT_EQ(ToolWin().TextPages->Family(), "DejaVu Serif");
    EXPECT_TRUE(CADProgram->OperationRunning);
    ToolWin().close();

    Main().Command("mnuTextSL")->trigger();
    auto* fonts = Control<QComboBox>("cboTextSL");
    ASSERT_GT(fonts->count(), 1);
    fonts->setFocus();
    QTest::keyClick(fonts, Qt::Key_Down);
    EXPECT_EQ(fonts->currentIndex(), 1);
    EXPECT_EQ(Testo2Container.CurrentFont, 2);
    EXPECT_TRUE(CADProgram->OperationRunning);
    ToolWin().close();
}

} // namespace

namespace {

using LabelCommand = TextCommands;

// The strokes of each container in the drawing: the label's Apply writes one.
std::vector<int32_t> LabelStrokes()
{
    std::vector<int32_t> out;
    TGraphicObjIterator it = ::Drawing->ObjectsIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next())
        if (auto* c = dynamic_cast<TContainer2D*>(o))
            out.push_back(c->Objects.Count());
    return out;
}

// The label's page: rows typed, added and dropped, Apply writing one container of strokes that a
// second Apply replaces, a row placed with the cursor, and a drawing cleared under the label.
TEST_F(LabelCommand, RowsTypedAppliedPlacedAndClearedAway)
{
    const auto containers = [] {
        std::vector<TContainer2D*> out;
        TGraphicObjIterator it = ::Drawing->ObjectsIterator();
        for (TGraphicObject* o = it.First(); o; o = it.Next())
            if (auto* c = dynamic_cast<TContainer2D*>(o))
                out.push_back(c);
        return out;
    };
    ::Drawing->DeleteAllObjects();
    DrawingView->ZoomToBox({{-60, -60, 0, 1}, {60, 60, 0, 1}});
    Main().Command("mnuLabel")->trigger();
    ASSERT_TRUE(ToolWin().isVisible());
    EXPECT_EQ(Form().tbrMRU->actions().front()->objectName().toStdString(), "mnuLabel");
    Retype(Control<QLineEdit>("txtEtiText0"), "AB");
    Retype(Control<QLineEdit>("txtEtiH0"), "5");
    QTest::mouseClick(Control<QPushButton>("sbtEtiAdd"), Qt::LeftButton);
    ASSERT_NE(ToolWin().findChild<QLineEdit*>("txtEtiText1"), nullptr);
    // The first row's edits were read before its controls were made again.
    EXPECT_EQ(Control<QLineEdit>("txtEtiText0")->text().toStdString(), "AB");
    Retype(Control<QLineEdit>("txtEtiText1"), "C");
    Retype(Control<QLineEdit>("txtEtiY1"), "-20");
    // An empty height keeps the row's value and shows it again.
    Retype(Control<QLineEdit>("txtEtiH1"), "");
    QTest::mouseClick(Control<QPushButton>("sbtEtiApply"), Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>("txtEtiH1")->text().toStdString(), "10");
    ASSERT_EQ(containers().size(), 1u);
    const int32_t strokes = containers()[0]->Objects.Count();
    EXPECT_GT(strokes, 2);
    EXPECT_NEAR(containers()[0]->Box.First.Y, -20, 1);

    // Applying again replaces the strokes: one container still. A dropped row writes nothing.
    QTest::mouseClick(Control<QPushButton>("sbtEtiDel"), Qt::LeftButton);
    EXPECT_EQ(ToolWin().findChild<QLineEdit*>("txtEtiText1"), nullptr);
    QTest::mouseClick(Control<QPushButton>("sbtEtiApply"), Qt::LeftButton);
    ASSERT_EQ(containers().size(), 1u);
    EXPECT_LT(containers()[0]->Objects.Count(), strokes);
    EXPECT_GT(containers()[0]->Box.First.Y, -1);

    // The row follows the cursor by its start; the click writes that point and applies.
    QTest::mouseClick(Control<QPushButton>("sbtEtiPosXY0"), Qt::LeftButton);
    ASSERT_TRUE(CADProgram->OperationRunning);
    ViewMouse(QTest::MouseMove, 21, 31);
    ViewMouse(QTest::MouseMove, 20, 30);
    ViewMouse(QTest::MouseClick, 20, 30);
    EXPECT_FALSE(CADProgram->OperationRunning);
    const double tol = DrawingView->PixelSize();
    EXPECT_NEAR(std::stod(Control<QLineEdit>("txtEtiX0")->text().toStdString()), 20, tol);
    EXPECT_NEAR(std::stod(Control<QLineEdit>("txtEtiY0")->text().toStdString()), 30, tol);
    ASSERT_EQ(containers().size(), 1u);
    EXPECT_NEAR(containers()[0]->Box.First.Y, 30, 1);

    // The drawing cleared under the label: the next Apply frees nothing twice and writes anew.
    ::Drawing->DeleteAllObjects();
    QTest::mouseClick(Control<QPushButton>("sbtEtiApply"), Qt::LeftButton);
    EXPECT_EQ(containers().size(), 1u);
    ToolWin().close();
    EXPECT_EQ(ToolWin().findChild<QLineEdit*>("txtEtiText0"), nullptr);
}

// A row of height 0 writes no strokes; the other rows are written as ever.
TEST_F(LabelCommand, ARowOfNoHeightWritesNoStrokes)
{
    ::Drawing->DeleteAllObjects();
    Main().Command("mnuLabel")->trigger();
    ASSERT_TRUE(ToolWin().isVisible());
    Retype(Control<QLineEdit>("txtEtiText0"), "AB");
    QTest::mouseClick(Control<QPushButton>("sbtEtiApply"), Qt::LeftButton);
    const std::vector<int32_t> ab = LabelStrokes();
    ASSERT_EQ(ab.size(), 1u);
    QTest::mouseClick(Control<QPushButton>("sbtEtiAdd"), Qt::LeftButton);
    Retype(Control<QLineEdit>("txtEtiText1"), "CD");
    Retype(Control<QLineEdit>("txtEtiH1"), "0");
    QTest::mouseClick(Control<QPushButton>("sbtEtiApply"), Qt::LeftButton);
    EXPECT_EQ(Control<QLineEdit>("txtEtiH1")->text().toStdString(), "0");
    EXPECT_EQ(LabelStrokes(), ab);
    ToolWin().close();
}

// Each Apply of the label is an edit that the Undo button takes back: the strokes of the Apply
// before come back, then nothing.
TEST_F(LabelCommand, EachApplyIsUndone)
{
    ::Drawing->DeleteAllObjects();
    Main().Command("mnuLabel")->trigger();
    ASSERT_TRUE(ToolWin().isVisible());
    Retype(Control<QLineEdit>("txtEtiText0"), "AB");
    QTest::mouseClick(Control<QPushButton>("sbtEtiApply"), Qt::LeftButton);
    const std::vector<int32_t> first = LabelStrokes();
    ASSERT_EQ(first.size(), 1u);
    Retype(Control<QLineEdit>("txtEtiText0"), "A");
    QTest::mouseClick(Control<QPushButton>("sbtEtiApply"), Qt::LeftButton);
    ASSERT_EQ(LabelStrokes().size(), 1u);
    EXPECT_LT(LabelStrokes()[0], first[0]);
    ToolWin().close();
    ClickUndo();
    EXPECT_EQ(LabelStrokes(), first);
    ClickUndo();
    EXPECT_TRUE(LabelStrokes().empty());
}

} // namespace

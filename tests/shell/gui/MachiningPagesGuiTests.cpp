// A machining operation edited on its real pages in the real tool window (the test unlocks the
// CNC sheet the product keeps switched off), saved, and read back from the file.
#include "ShellFixture.h"

#include "CncTreeWidget.h"
#include "MachiningPages.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVFileDialog.h"
#include "QVLanguage.h"
#include "QVVariabili.h"
#include "RepetitionPanel.h"
#include "UnitOpManager.h"
#include "UnitToolWin.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>

namespace {

class MachiningPagesGui : public TShellFixture {
protected:
    // Opens the operation of tree node Row by a double click on its chains node.
    void OpenOperation(int Row)
    {
        auto* tree = Main().findChild<QTreeWidget*>("TreeCnc");
        ASSERT_NE(tree, nullptr);
        Form().SheetCnc->setEnabled(true);
        tree->setEnabled(true);
        QTreeWidgetItem* chains = tree->topLevelItem(0)->child(Row)->child(0);
        tree->scrollToItem(chains);
        const QPoint at = tree->visualItemRect(chains).center();
        // A double click is a click and the second press that makes it double.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    // The fixture of three operations (contour, lathe finishing, laser cut) started, and the
    // operation of tree row Row opened.
    void StartAndOpen(int Row)
    {
        const std::string file = Data.Path() + "/ops.pnc";
        std::filesystem::copy_file(std::string(RASTREL_TEST_DATA) + "/cnc/ops-qv36.pnc", file);
        Start(file);
        OpenOperation(Row);
    }
    // The tool window's width when a page asks for Asked: no narrower than its pages let it be.
    int Width(int Asked) { return std::max(Asked, ToolWin().minimumWidth()); }
    // Brings the tool window's page of Tab to the front with a click on its tab.
    void ClickTab(const char* Sheet)
    {
        QTabWidget* pages = ToolWin().Pages();
        const int index = pages->indexOf(ToolWin().findChild<QWidget*>(Sheet));
        ASSERT_GE(index, 0);
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(index).center());
        ASSERT_EQ(pages->currentIndex(), index);
    }
    void Type(const char* Name, const char* Text)
    {
        auto* e = ToolWin().findChild<QLineEdit*>(Name);
        ASSERT_NE(e, nullptr) << Name;
        QTest::mouseDClick(e, Qt::LeftButton);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, Text);
    }
};

TEST_F(MachiningPagesGui, AnOperationEditedOnItsPagesIsSavedWithTheEdits)
{
    const std::string file = Data.Path() + "/ops.pnc";
    std::filesystem::copy_file(std::string(RASTREL_TEST_DATA) + "/cnc/ops-qv36.pnc", file);
    Start(file);
    ASSERT_EQ(OpManager.Count(), 3);
    OpenOperation(0);
    ASSERT_TRUE(ToolWin().isVisible());
    ASSERT_EQ(CurrentOp, OpManager.Operations[0].get());
    // A contour shows the tool, chain and contour pages, the tool page first.
    EXPECT_EQ(ToolWin().Pages()->currentWidget()->objectName().toStdString(), "sheetTool");
    EXPECT_TRUE(ToolWin().Pages()->tabBar()->isVisible());

    Type("txtUtName", "Edited mill");
    Type("txtDiametro", "8");
    ClickTab("sheetContour");
    Type("txtConZRapid", "7.5");
    Type("txtConZDepthTot", "-2.25");
    // Text that is not yet a number keeps the value before it.
    Type("txtConStockXY", "-.");
    auto* cancel = ToolWin().findChild<QPushButton*>("sbtConCancel");
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(ToolWin().isVisible());
    EXPECT_EQ(CurrentOp, nullptr);
    // The operation stays in the list when the window hides, and holds what was typed.
    ASSERT_EQ(OpManager.Count(), 3);
    EXPECT_EQ(OpManager.Operations[0]->Params->ZRapid, 7.5);
    EXPECT_EQ(OpManager.Operations[0]->Params->Tool->Name, "Edited mill");

    // The fixture holds operations only; the save command wants a drawing with something in it.
    ::Drawing->AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{10, 0, 1}));
    Boxes.clear();
    // The save asks where: the file it came from.
    SetFileDialogAnswerer([&](const TFileDialogRequest&) { return file; });
    Form().sbtSave->trigger();
    SetFileDialogAnswerer(nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(Boxes.empty());
    Quit();

    Start(file);
    ASSERT_EQ(OpManager.Count(), 3);
    const TOpManagerField& op = *OpManager.Operations[0];
    EXPECT_EQ(op.Params->ZRapid, 7.5);
    EXPECT_EQ(op.Params->ZDepthTot, -2.25);
    EXPECT_EQ(op.Params->StockXY, 0.2);
    EXPECT_EQ(op.Params->Tool->Name, "Edited mill");
    EXPECT_EQ(op.Params->Tool->Diameter, 8);
    auto* tree = Main().findChild<QTreeWidget*>("TreeCnc");
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0).toStdString().find("Edited mill") != std::string::npos,
              true);
}

TEST_F(MachiningPagesGui, ATabClickedShowsItsHintAndTakesItsWidth)
{
    StartAndOpen(0);
    ASSERT_TRUE(ToolWin().isVisible());
    const struct {
        const char* Sheet;
        size_t Status;
        int Width;
    } cases[] = {{"sheetChain", 6, 348}, {"sheetTool", 5, 494}, {"sheetContour", 7, 348}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sheet);
        ClickTab(c.Sheet);
        QApplication::processEvents();
        EXPECT_EQ(Form().StatusBarMess->text().toStdString(), StatusMessages[c.Status]);
        EXPECT_EQ(ToolWin().width(), Width(c.Width));
    }
}

TEST_F(MachiningPagesGui, TheRepeatButtonShowsThePanelOnItsPageOnly)
{
    StartAndOpen(0);
    ASSERT_TRUE(ToolWin().isVisible());
    TOpManagerField& op = *OpManager.Operations[0];
    ClickTab("sheetContour");
    auto* repeat = ToolWin().findChild<QPushButton*>("sbtConXform");
    ASSERT_FALSE(repeat->isChecked());
    QTest::mouseClick(repeat, Qt::LeftButton);
    ASSERT_NE(RepetitionPanel(), nullptr);
    EXPECT_TRUE(RepetitionPanel()->isVisible());
    EXPECT_EQ(op.Params->Enabled, 1);
    EXPECT_EQ(ToolWin().width(), Width(348) + 160);
    QApplication::processEvents();
    // The panel lies beside the page's fields, never over them.
    const QRect panel(RepetitionPanel()->mapToGlobal(QPoint(0, 0)), RepetitionPanel()->size());
    for (QWidget* field : ToolWin().findChild<QWidget*>("pnlContour")->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QLineEdit*>(field) || qobject_cast<QAbstractButton*>(field) ||
                             qobject_cast<QComboBox*>(field) || qobject_cast<QLabel*>(field);
        if (!control || !field->isVisible() || RepetitionPanel()->isAncestorOf(field))
            continue;
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_FALSE(panel.intersects(QRect(field->mapToGlobal(QPoint(0, 0)), field->size())));
    }
    // Another page, and back: the window takes each page's width, the panel its button's state.
    ClickTab("sheetChain");
    EXPECT_EQ(ToolWin().width(), Width(348));
    ClickTab("sheetContour");
    ASSERT_NE(RepetitionPanel(), nullptr);
    EXPECT_TRUE(RepetitionPanel()->isVisible());
    EXPECT_EQ(ToolWin().width(), Width(348) + 160);
    QTest::mouseClick(repeat, Qt::LeftButton);
    EXPECT_EQ(RepetitionPanel(), nullptr);
    EXPECT_EQ(op.Params->Enabled, 0);
    EXPECT_EQ(ToolWin().width(), Width(348));
    // On again, then the window hides: the panel goes with the pages, the repetition stays on.
    QTest::mouseClick(repeat, Qt::LeftButton);
    QTest::mouseClick(ToolWin().findChild<QPushButton*>("sbtConCancel"), Qt::LeftButton);
    EXPECT_EQ(RepetitionPanel(), nullptr);
    EXPECT_EQ(op.Params->Enabled, 1);
}

TEST_F(MachiningPagesGui, TheLatheHomeIsTypedInTheCoordinateDialogAsXAndZ)
{
    StartAndOpen(1);
    ASSERT_TRUE(ToolWin().isVisible());
    TOpManagerField& op = *OpManager.Operations[1];
    ASSERT_EQ(op.OpType, otLatheFinish);
    ClickTab("sheetLatheFin");
    auto* check = ToolWin().findChild<QAbstractButton*>("chkLatFinHP");
    if (!check->isChecked())
        QTest::mouseClick(check, Qt::LeftButton);
    auto* button = ToolWin().findChild<QPushButton*>("sbtLatFinHP");
    ASSERT_TRUE(button->isEnabled());
    const double keptX = op.Params->LatheHomeX, keptZ = op.Params->LatheHomeZ;
    // Each answer of the dialog: the texts typed, OK or Cancel, the home position after.
    const struct {
        const char *X, *Z;
        bool Ok;
        double WantX, WantZ;
    } cases[] = {
        {"40", "12.5", false, keptX, keptZ}, {"40", "12.5", true, 40, 12.5}, {"-", "3", true, 40, 12.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.X) + " " + c.Z);
        std::string labels;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            labels = d->findChild<QLabel*>("lblCoordX")->text().toStdString() +
                     d->findChild<QLabel*>("lblCoordY")->text().toStdString();
            for (const auto& [name, text] : {std::pair{"txtCoordX", c.X}, std::pair{"txtCoordY", c.Z}}) {
                auto* e = d->findChild<QLineEdit*>(name);
                e->selectAll();
                QTest::keyClicks(e, text);
            }
            QTest::keyClick(d, c.Ok ? Qt::Key_Return : Qt::Key_Escape);
        });
        Boxes.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(labels, "X:Z:");
        EXPECT_EQ(op.Params->LatheHomeX, c.WantX);
        EXPECT_EQ(op.Params->LatheHomeZ, c.WantZ);
        // A number not finished is reported, not taken (the fields refuse what can never be one).
        EXPECT_EQ(Boxes.size(), std::string(c.X) == "-" ? 1u : 0u);
    }
    EXPECT_NE(button->text().toStdString().find("X40"), std::string::npos) << button->text().toStdString();
    EXPECT_NE(button->text().toStdString().find("Z12.5"), std::string::npos) << button->text().toStdString();
    // The dialog keeps its own names for the next point typed.
    auto* coord = Main().findChild<QDialog*>("frmCoord");
    ASSERT_NE(coord, nullptr);
    EXPECT_EQ(coord->findChild<QLabel*>("lblCoordY")->text().toStdString(), "Y:");
}

} // namespace

#pragma once
// The program's windows as the program makes them, over a data folder of the test's own. Every
// message box is answered by the test (Answers, else OK / No / Cancel) and recorded in Boxes.
#include "QVGeoPage.h"
#include "QVGeoTreeModel.h"
#include "QVScene.h"
#include "QVVariabili.h"
#include "SceneWidget.h"
#include "ShellMessages.h"
#include "ShellProgram.h"
#include "TempFolder.h"
#include "UnitMain.h"
#include "UnitToolWin.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The main window's controls that the tests use, found by their names as the program's own code
// finds them: a command's action, the status bar's buttons, the bars and panels.
struct TMainControls {
    explicit TMainControls(QWidget& Main) : Main(Main) {}
    template <class T> T* Find(const char* Name) const
    {
        if (T* found = Main.findChild<T*>(Name))
            return found;
        throw std::runtime_error(std::string("the main window has no control ") + Name);
    }
    QWidget& Main;
    QAction* sbtNew = Find<QAction>("sbtNew");
    QAction* sbtOpen = Find<QAction>("sbtOpen");
    QAction* mnuMerge = Find<QAction>("mnuMerge");
    QAction* sbtVect = Find<QAction>("sbtVect");
    QAction* sbtSave = Find<QAction>("sbtSave");
    QAction* mnuSaveAs = Find<QAction>("mnuSaveAs");
    QAction* sbtCnc = Find<QAction>("sbtCnc");
    QAction* sbtZoomIn = Find<QAction>("sbtZoomIn");
    QAction* sbtZoomWin = Find<QAction>("sbtZoomWin");
    QAction* sbtPan = Find<QAction>("sbtPan");
    QAction* sbtTopView = Find<QAction>("sbtTopView");
    QAction* sbtFrontView = Find<QAction>("sbtFrontView");
    QAction* sbtIsoView = Find<QAction>("sbtIsoView");
    QAction* sbtUndo = Find<QAction>("sbtUndo");
    QToolButton* sbtAxisOnOff = Find<QToolButton>("sbtAxisOnOff");
    QToolButton* sbtGridOnOff = Find<QToolButton>("sbtGridOnOff");
    QToolButton* sbtCancel = Find<QToolButton>("sbtCancel");
    QToolButton* sbtLayer = Find<QToolButton>("sbtLayer");
    QToolBar* tbrFile = Find<QToolBar>("tbrFile");
    QToolBar* tbrCreate = Find<QToolBar>("tbrCreate");
    QToolBar* tbrView = Find<QToolBar>("tbrView");
    QToolBar* tbrEdit = Find<QToolBar>("tbrEdit");
    QToolBar* tbrMRU = Find<QToolBar>("tbrMRU");
    QWidget* tbrStatusBar = Find<QWidget>("tbrStatusBar");
    QWidget* pnlStatusItems = Find<QWidget>("pnlStatusItems");
    QWidget* pnlGraphicView = Find<QWidget>("pnlGraphicView");
    QTabWidget* pgCtrGeoCnc = Find<QTabWidget>("pgCtrGeoCnc");
    QWidget* SheetCnc = Find<QWidget>("SheetCnc");
    QProgressBar* ProgressBar1 = Find<QProgressBar>("ProgressBar1");
    QLabel* lblCoordinate = Find<QLabel>("lblCoordinate");
    QLabel* StatusBarMess = Find<QLabel>("StatusBarMess");
};

class TShellFixture : public ::testing::Test {
public:
    TTempFolder Data;
    std::vector<TMessageRequest> Boxes;
    std::deque<TMsgResult> Answers;
    std::unique_ptr<TShellProgram> Program;

    TfrmMain& Main() { return Program->Main(); }
    TMainControls& Form() { return *Controls; }
    TfrmToolWin& ToolWin() { return Program->ToolWin(); }

    void SetUp() override
    {
        ::setenv("RASTREL_DATA_DIR", Data.Path().c_str(), 1);
        // Each test starts as the program does, whatever ran before it: the classes registered
        // (a test may write a drawing before it makes the windows) and no file opened yet.
        RegisterProgramUnits();
        CurrentFile = {};
        SetMessageAnswerer([this](const TMessageRequest& R) {
            Boxes.push_back(R);
            // The user ends the program, leaving what the drawing has not saved.
            if (Quitting)
                return R.Buttons == TMsgButtons::SaveDiscardCancel ? TMsgResult::Discard : TMsgResult::Yes;
            if (!Answers.empty()) {
                const TMsgResult a = Answers.front();
                Answers.pop_front();
                return a;
            }
            if (R.Buttons == TMsgButtons::Ok)
                return TMsgResult::Ok;
            return R.Buttons == TMsgButtons::YesNo ? TMsgResult::No : TMsgResult::Cancel;
        });
    }

    // Makes the windows, shows the main window and waits until its first show has run.
    void Start(const std::string& FileToOpen = {})
    {
        Make(FileToOpen);
        Main().resize(1000, 700);
        Main().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
        // Shortcuts reach the active window only.
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // Makes the program without showing its main window.
    void Make(const std::string& FileToOpen = {})
    {
        Controls.reset();
        Program = std::make_unique<TShellProgram>(FileToOpen);
        Controls = std::make_unique<TMainControls>(Main());
    }

    // The system's events through the main window at a world point of the view.
    void ViewMouse(QTest::MouseAction Action, double X, double Y)
    {
        TSceneWidget* viewer = Main().Viewer();
        const TPoint p = DrawingView->WorldToScreen({X, Y, 1});
        QTest::mouseEvent(Action, Main().windowHandle(),
                          Action == QTest::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier,
                          viewer->mapTo(&Main(), QPoint(p.X, p.Y)));
    }
    // A click through the window, as the system delivers it: the view hears the move first. The
    // user is back in the main window, whose view has taken its new size (a command shows or hides
    // the panel beside it); the next click comes apart in time, no double click.
    void ClickViewInMain(double X, double Y)
    {
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &Main(); }));
        QApplication::processEvents();
        ViewMouse(QTest::MouseMove, X, Y);
        ViewMouse(QTest::MouseClick, X, Y);
        QTest::qWait(QApplication::doubleClickInterval() / 2 + 10);
    }
    // A drag on the view's widget with Button held, as the system delivers it: the press at From,
    // four moves with the button down, the release at To (widget pixels).
    void ViewDrag(Qt::MouseButton Button, const QPoint& From, const QPoint& To)
    {
        TSceneWidget* viewer = Main().Viewer();
        QTest::mousePress(viewer, Button, Qt::NoModifier, From);
        for (int k = 1; k <= 4; ++k) {
            const QPoint at = From + (To - From) * k / 4;
            QMouseEvent move(QEvent::MouseMove, at, viewer->mapToGlobal(at), Qt::NoButton, Button,
                             Qt::NoModifier);
            QApplication::sendEvent(viewer, &move);
        }
        QTest::mouseRelease(viewer, Button, Qt::NoModifier, To);
    }
    // Types Text into a value row of the property panel as a user does: the cell chosen, the
    // keys, then Commit (Enter, which the main window also takes as Done, or Tab).
    void TypePanelValue(int Row, const std::string& Text, Qt::Key Commit = Qt::Key_Return)
    {
        auto* grid = Main().findChild<QTableWidget*>("SGInfoEdit");
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->isVisible());
        ASSERT_LT(Row, grid->rowCount());
        grid->setCurrentCell(Row, 0);
        grid->setFocus();
        QTest::keyClicks(grid, QString::fromStdString(Text.substr(0, 1)));
        // The cell's editor has the focus (the last cell's may linger until deleted).
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QString::fromStdString(Text.substr(1)));
        QTest::keyClick(editor, Commit);
    }
    // The object's node in the geometry tree, clicked with Button through the window, as the
    // system delivers it (a right press brings the context menu event).
    void ClickTreeNode(TGraphicObject& Obj, Qt::MouseButton Button = Qt::LeftButton)
    {
        TGeoPage& page = *Main().GeoPage();
        QTreeView* tree = page.TreeView();
        const QModelIndex node = page.Model().IndexOf(Obj);
        ASSERT_TRUE(node.isValid());
        tree->expand(node.parent());
        tree->scrollTo(node);
        QApplication::processEvents();
        const QPoint at = tree->viewport()->mapTo(&Main(), tree->visualRect(node).center());
        QTest::mouseClick(Main().windowHandle(), Button, Qt::NoModifier, at);
    }
    // The object's node in the geometry tree, right-clicked, and Delete chosen from its pop-up.
    void TreeDelete(TGraphicObject& Obj)
    {
        ClickTreeNode(Obj, Qt::RightButton);
        auto* menu = Main().findChild<QMenu*>("PopupTreeGeo");
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        QAction* item = Main().Command("mnuGeoDelete");
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
        QApplication::processEvents();
    }
    // The edit toolbar's undo button, clicked.
    void ClickUndo()
    {
        auto* b = qobject_cast<QToolButton*>(Form().tbrEdit->widgetForAction(Form().sbtUndo));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(4, b->height() / 2));
    }

    // Closes with Yes (Discard for a drawing with changes), as the user ends the program.
    void Quit()
    {
        if (!Program)
            return;
        Quitting = true;
        Main().close();
        Quitting = false;
        End();
    }

    // The program ends: its windows go.
    void End()
    {
        Controls.reset();
        Program.reset();
    }

    void TearDown() override
    {
        Quit();
        SetMessageAnswerer(nullptr);
        ::unsetenv("RASTREL_DATA_DIR");
    }

private:
    std::unique_ptr<TMainControls> Controls;
    bool Quitting = false;
};

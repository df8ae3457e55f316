// The monkey: a seeded random walk over the main window for MONKEY_SECONDS (30 by default):
// toolbar and menu commands, clicks, drags, wheel turns and keys on the view, right clicks on the
// status bar, tool-window pages shown, used and closed (a drawing's machining operations opened on
// theirs, the chain set and holding-tabs dialogs left open beside them and used as well), values
// typed into the property panel. It fails
// on a crash, a sanitizer report, an exception that escapes, or a dialog left open.
// MONKEY_SEED=<seed> repeats a walk.
// The commands of later issues join the walk by being actions of the main window.
#include "ShellFixture.h"

#include "Commands.h"
#include "MachiningPages.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVScene.h"
#include "QVVariabili.h"
#include "SceneWidget.h"
#include "UnitChainSet.h"
#include "UnitCncTab.h"
#include "UnitOpManager.h"
#include "UnitToolWin.h"

#include <QAbstractButton>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {
struct TMonkey {
    std::mt19937 Random;
    int Below(int N) { return std::uniform_int_distribution<int>(0, N - 1)(Random); }
    template <class T> const T& Pick(const std::vector<T>& V) { return V[size_t(Below(int(V.size())))]; }
};

// Menus and pop-ups that a step opened are closed before the next, as a user's next click does.
void CloseMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

// The name of the tool window's sheet that holds W; empty when none.
std::string SheetOf(QWidget* W)
{
    for (QWidget* p = W; p; p = p->parentWidget())
        if (p->objectName().startsWith("sheet"))
            return p->objectName().toStdString();
    return {};
}

// The chain set and holding-tabs dialogs: not modal, they stay beside the pages by design while
// the user goes on with the pages and the view.
bool StaysOpen(const QWidget* W)
{
    return dynamic_cast<const TfrmChainSet*>(W) || dynamic_cast<const TfrmCncTab*>(W);
}

// A dialog (other than the program's own windows and those that stay open) left on screen.
QWidget* OpenDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !StaysOpen(w) && (qobject_cast<QDialog*>(w) || qobject_cast<QMessageBox*>(w)))
            return w;
    return QApplication::activeModalWidget();
}
} // namespace

using Monkey = TShellFixture;

TEST_F(Monkey, RandomCommandsClicksDragsAndKeys)
{
    const char* seedText = std::getenv("MONKEY_SEED");
    const unsigned seed = seedText ? unsigned(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    const char* secondsText = std::getenv("MONKEY_SECONDS");
    const int seconds = secondsText ? std::atoi(secondsText) : 30;
    std::printf("monkey: MONKEY_SEED=%u, %d seconds\n", seed, seconds);
    std::fflush(stdout);
    TMonkey m{std::mt19937(seed)};

    Start();
    // The machining commands join the walk, as they would with machining on.
    Main().SwitchMachiningOn();
    // The close question is answered No during the walk: the program stays. The clear question
    // of the file commands gets Yes at times.
    SetMessageAnswerer([&](const TMessageRequest& R) {
        Boxes.push_back(R);
        if (R.Buttons == TMsgButtons::Ok)
            return TMsgResult::Ok;
        if (R.Checked) {
            *R.Checked = m.Below(2) == 0;
            return m.Below(2) == 0 ? TMsgResult::Yes : TMsgResult::No;
        }
        return m.Below(3) == 0 && R.Buttons != TMsgButtons::YesNo ? TMsgResult::Cancel : TMsgResult::No;
    });
    // The file dialogs: a cancel or one of the small files of the test's folder; saves go there.
    const std::string dxf = Data.Path() + "/monkey.dxf";
    std::ofstream(dxf) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n50\n21\n30\n"
                          "0\nENDSEC\n0\nEOF\n";
    const std::string damaged = Data.Path() + "/damaged.dxf";
    std::ofstream(damaged) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nx\n";
    const std::string bmp = Data.Path() + "/monkey.bmp";
    {
        QImage picture(12, 8, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.save(QString::fromStdString(bmp), "BMP");
    }
    const std::string stl = Data.Path() + "/monkey.stl";
    std::ofstream(stl) << "solid s\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 40 0 5\n"
                          "   vertex 0 30 10\n  endloop\n endfacet\nendsolid s\n";
    const std::string svg = Data.Path() + "/monkey.svg";
    std::ofstream(svg)
        << "<svg><path d='M0 0 L40 0 A20 20 0 0 1 40 40 Z' fill='red'/><circle cx='10' r='5'/></svg>";
    const std::string brokenSvg = Data.Path() + "/broken.svg";
    std::ofstream(brokenSvg) << "<svg><path d='M0 0 L'/></svg>";
    // A drawing with machining operations, whose pages the walk opens.
    const std::string ops = Data.Path() + "/ops.pnc";
    std::filesystem::copy_file(std::string(RASTREL_TEST_DATA) + "/cnc/ops-qv36.pnc", ops);
    // A G-code program for the editor that the machining commands open.
    const std::string nc = Data.Path() + "/monkey.nc";
    std::ofstream(nc) << "G0 X0 Y0 Z5\nG1 Z-1 F100\nG1 X10\nG2 X20 Y0 R5\nG0 Z5\nM30\n";
    const std::vector<std::string> openNames = {
        "", dxf, damaged, bmp, stl, svg, brokenSvg, Data.Path() + "/monkey.pnc", ops, nc};
    SetFileDialogAnswerer([&](const TFileDialogRequest& R) {
        if (R.Save)
            return m.Below(3) == 0 ? std::string() : Data.Path() + "/monkey.pnc";
        return m.Pick(openNames);
    });
    for (int i = 0; i < 30; ++i)
        ::Drawing->AddObject(
            -1, std::make_unique<TLine2D>(-1, TPoint2D{double(i * 7 % 90), double(i * 13 % 70), 1},
                                          TPoint2D{double(i * 11 % 100), double(i * 5 % 80), 1}));
    DrawingView->RebuildAll(false);

    std::vector<QAction*> actions;
    for (QAction* a : Main().findChildren<QAction*>())
        if (!a->objectName().isEmpty())
            actions.push_back(a);
    // The types whose operations the walk makes itself; a label operation comes with its label
    // from a file only (and shows no pages).
    std::vector<uint8_t> opTypes;
    for (uint8_t t = 1; t <= 13; ++t)
        if (IsStorableType(t) && t != otLabel)
            opTypes.push_back(t);
    std::vector<std::string> tabs;
    for (const auto& [tab, sheet] : TfrmToolWin::TabSheets())
        tabs.push_back(tab);
    // With Ctrl, O, S, N and Z are the desktop's keys for the file commands and Undo.
    const std::vector<int> keys = {Qt::Key_Escape, Qt::Key_Return, Qt::Key_F2,    Qt::Key_F3,   Qt::Key_F1,
                                   Qt::Key_Delete, Qt::Key_A,      Qt::Key_Space, Qt::Key_Left, Qt::Key_Up,
                                   Qt::Key_O,      Qt::Key_S,      Qt::Key_N,     Qt::Key_Z};
    const std::vector<Qt::KeyboardModifiers> mods = {Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier,
                                                     Qt::AltModifier,
                                                     Qt::ControlModifier | Qt::ShiftModifier};
    // What a user types into the property panel: counts, fractions, a comma, negative angles, a
    // count far beyond the caps, a letter the key filter drops.
    const std::vector<std::string> values = {"0", "-3", "2.9", "12,5", "-90", "45", "1000000000", "x"};
    const std::vector<Qt::MouseButton> buttons = {Qt::LeftButton, Qt::LeftButton, Qt::RightButton,
                                                  Qt::MiddleButton};

    // The dialogs that commands open modally (layers, grid, coordinates): a few random keys, then
    // OK or Cancel, as a user leaves them. A menu that a button runs on its press (the skins of
    // the settings page) is left as a user leaves it: the click that opened it returns then.
    QTimer dialogs;
    dialogs.setInterval(20);
    QObject::connect(&dialogs, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        if (m.Below(3) == 0)
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, static_cast<Qt::Key>(m.Pick(keys)));
        else if (m.Below(2) == 0)
            d->accept();
        else
            d->reject();
    });
    dialogs.start();
    // The update check goes to a port where nothing listens: never to the network.
    ::setenv("RASTREL_UPDATE_URL", "http://127.0.0.1:1/update.html", 1);
    // Help, tutorials and the web site open nothing outside the test.
    Program->ProgramObjects().OpenDocument = [](const std::string&) { return true; };

    // The pages whose buttons the walk presses: what they start ends with the page.
    const std::set<std::string> textSheets = {"sheetTextTT", "sheetTextSL", "sheetLetters"};
    TSceneWidget* viewer = Main().Viewer();
    auto somewhere = [&] { return QPoint(m.Below(viewer->width()), m.Below(viewer->height())); };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int steps = 0, besideDialogs = 0;
    while (std::chrono::steady_clock::now() < end) {
        ++steps;
        switch (m.Below(12)) {
        case 0:
        case 1: {
            QAction* a = m.Pick(actions);
            if (a->isEnabled())
                a->trigger();
            break;
        }
        case 2:
            QTest::mouseClick(viewer, m.Pick(buttons), m.Pick(mods), somewhere());
            break;
        case 3: {
            const Qt::MouseButton b = m.Pick(buttons);
            const QPoint from = somewhere(), to = somewhere();
            QTest::mousePress(viewer, b, Qt::NoModifier, from);
            for (int k = 1; k <= 4; ++k) {
                QMouseEvent move(QEvent::MouseMove, from + (to - from) * k / 4,
                                 viewer->mapToGlobal(from + (to - from) * k / 4), Qt::NoButton, b,
                                 Qt::NoModifier);
                QApplication::sendEvent(viewer, &move);
            }
            QTest::mouseRelease(viewer, b, Qt::NoModifier, to);
            break;
        }
        case 4:
            QTest::keyClick(m.Below(2) ? static_cast<QWidget*>(viewer) : static_cast<QWidget*>(&Main()),
                            static_cast<Qt::Key>(m.Pick(keys)), m.Pick(mods));
            break;
        case 5: {
            const QPoint at = somewhere();
            QWheelEvent e(at, viewer->mapToGlobal(at), QPoint(), QPoint(0, m.Below(2) ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewer, &e);
            break;
        }
        case 6: {
            QWidget* strip = Form().pnlStatusItems;
            QTest::mouseClick(strip, m.Below(2) ? Qt::RightButton : Qt::LeftButton, Qt::NoModifier,
                              QPoint(m.Below(std::max(strip->width(), 1)), strip->height() / 2));
            break;
        }
        case 7:
            if (ToolWin().isVisible())
                ToolWin().close();
            else if (Program->ProgramObjects().MachiningPages && m.Below(2) == 0) {
                // An operation of the drawing opened on its pages, as the CNC tree does once the
                // machining part is on. A new one of any type joins now and then (always when the
                // drawing has none), so that every type's pages are walked.
                if (OpManager.Count() == 0 || (OpManager.Count() < 30 && m.Below(3) == 0))
                    OpManager.AddOperation(std::make_unique<TOpManagerField>(m.Pick(opTypes)));
                Program->ProgramObjects().MachiningPages->BeginEdit(
                    *OpManager.Operations[size_t(m.Below(OpManager.Count()))]);
            } else
                ToolWin().ShowPages({m.Pick(tabs), m.Pick(tabs)}, "twTrans", 250 + m.Below(200),
                                    200 + m.Below(200));
            break;
        case 8:
            if (m.Below(4) == 0)
                ::Drawing->AddObject(-1,
                                     std::make_unique<TCerchio2D>(-1, TPoint2D{double(m.Below(100)), 0, 1},
                                                                  TPoint2D{double(m.Below(100)), 5, 1}));
            else if (ToolWin().isVisible() && m.Below(3) == 0)
                QTest::keyClick(&ToolWin(), Qt::Key_Escape);
            else if (ToolWin().isVisible()) {
                // A value or a text typed into the page shown, or a button of the text and label
                // pages pressed (their texts are built and placed again at each key).
                std::vector<QWidget*> fields, presses;
                for (QWidget* w : ToolWin().findChildren<QWidget*>()) {
                    if (!w->isVisible() || !w->isEnabled())
                        continue;
                    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
                        fields.push_back(w);
                    else if (qobject_cast<QPushButton*>(w) && textSheets.count(SheetOf(w)))
                        presses.push_back(w);
                }
                if (!presses.empty() && m.Below(2) == 0)
                    QTest::mouseClick(m.Pick(presses), Qt::LeftButton);
                else if (!fields.empty()) {
                    QWidget* f = m.Pick(fields);
                    f->setFocus();
                    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(f, QString::fromStdString(m.Pick(values)));
                    QTest::keyClick(f, Qt::Key_Tab);
                }
            }
            break;
        case 9: {
            // A value typed into the panel's grid: the command of its mode runs again with it.
            auto* grid = Main().findChild<QTableWidget*>("SGInfoEdit");
            if (!grid || !grid->isVisible() || grid->rowCount() == 0 ||
                grid->editTriggers() == QAbstractItemView::NoEditTriggers)
                break;
            const QString text = QString::fromStdString(m.Pick(values));
            grid->setCurrentCell(m.Below(grid->rowCount()), 0);
            grid->setFocus();
            QTest::keyClicks(grid, text.left(1));
            if (auto* editor = grid->findChild<QLineEdit*>()) {
                QTest::keyClicks(editor, text.mid(1));
                QTest::keyClick(editor, Qt::Key_Return);
            }
            break;
        }
        case 10: {
            // The shown pages used: another of them opened by its tab, a value typed into one of
            // their edits (with the focus, as a user types, so that the running task hears of
            // it), or a button or choice clicked.
            if (!ToolWin().isVisible())
                break;
            if (QTabBar* bar = ToolWin().Pages()->tabBar(); bar->count() > 1 && m.Below(4) == 0) {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                                  bar->tabRect(m.Below(bar->count())).center());
                break;
            }
            std::vector<QWidget*> controls;
            for (QWidget* w : ToolWin().findChildren<QWidget*>())
                if (w->isVisible() && w->isEnabled() &&
                    (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w)))
                    controls.push_back(w);
            if (controls.empty())
                break;
            QWidget* w = m.Pick(controls);
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(edit, QString::fromStdString(m.Pick(values)));
            } else {
                QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(4, w->height() / 2));
            }
            break;
        }
        case 11: {
            // The chain set or holding-tabs dialog, when one shows: a line chosen, a chain's start
            // moved, a chain or tab deleted, a width typed, or the dialog closed.
            std::vector<QWidget*> open;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && StaysOpen(w))
                    open.push_back(w);
            if (open.empty() && ToolWin().isVisible()) {
                // None shows: one opened by its button, or the page that holds the button opened.
                QTabWidget& pages = *ToolWin().Pages();
                for (int i = 0; i < pages.count(); ++i)
                    for (const char* name : {"sbtChainsSet", "sbtCncTab", "sbtLasCncTab"})
                        if (auto* b = pages.widget(i)->findChild<QAbstractButton*>(name);
                            b && b->isEnabled()) {
                            if (b->isVisible())
                                QTest::mouseClick(b, Qt::LeftButton);
                            else
                                QTest::mouseClick(pages.tabBar(), Qt::LeftButton, Qt::NoModifier,
                                                  pages.tabBar()->tabRect(i).center());
                            i = pages.count();
                            break;
                        }
            }
            if (open.empty())
                break;
            std::vector<QWidget*> controls;
            for (QWidget* w : m.Pick(open)->findChildren<QWidget*>())
                if (w->isVisible() && w->isEnabled() &&
                    (qobject_cast<QAbstractButton*>(w) || qobject_cast<QListWidget*>(w) ||
                     qobject_cast<QScrollBar*>(w) || qobject_cast<QLineEdit*>(w)))
                    controls.push_back(w);
            if (controls.empty())
                break;
            QWidget* w = m.Pick(controls);
            if (auto* list = qobject_cast<QListWidget*>(w)) {
                if (!list->actions().isEmpty() && m.Below(3) == 0)
                    list->actions().at(m.Below(int(list->actions().size())))->trigger();
                else if (list->count() > 0)
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                      list->visualItemRect(list->item(m.Below(list->count()))).center());
            } else if (auto* bar = qobject_cast<QScrollBar*>(w)) {
                bar->setValue(bar->minimum() + m.Below(bar->maximum() - bar->minimum() + 1));
            } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(edit, QString::fromStdString(m.Pick(values)));
            } else {
                QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(4, w->height() / 2));
            }
            break;
        }
        }
        QApplication::processEvents();
        CloseMenus();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && StaysOpen(w)) {
                ++besideDialogs;
                break;
            }
        ASSERT_EQ(OpenDialog(), nullptr)
            << "a dialog stays open after step " << steps << " (seed " << seed << ")";
        ASSERT_TRUE(Main().isVisible()) << "step " << steps;
    }
    dialogs.stop();
    ::unsetenv("RASTREL_UPDATE_URL");
    std::printf("monkey: %d steps (%d with the chain set or tabs dialog open), %zu message boxes answered\n",
                steps, besideDialogs, Boxes.size());
    UserBreak = false;
    EXPECT_GT(steps, 0);
    // The program ends as the user ends it, after all that, leaving what it has not saved.
    SetMessageAnswerer([](const TMessageRequest& R) {
        return R.Buttons == TMsgButtons::SaveDiscardCancel ? TMsgResult::Discard : TMsgResult::Yes;
    });
    EXPECT_TRUE(Main().close());
    End();
    SetFileDialogAnswerer(nullptr);
}

#pragma once
// The program's windows started, with the drawing's view on a known part of the world and keys
// typed as the user types them.
#include "ShellFixture.h"

struct TDrawViewFixture : TShellFixture {
    void SetUp() override
    {
        TShellFixture::SetUp();
        Start();
    }
    // The view shows the world from (-50, -50) to (50, 50).
    void Show()
    {
        DrawingView->RebuildAll(false);
        DrawingView->ZoomToBox({{-50, -50, 0, 1}, {50, 50, 0, 1}});
        QApplication::processEvents();
    }
    // A key to the widget with the focus in the main window, back in front first.
    void Key(Qt::Key K, Qt::KeyboardModifiers M = Qt::NoModifier)
    {
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &Main(); }));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &Main(), K, M);
        QApplication::processEvents();
    }
};

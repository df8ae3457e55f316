/*
 * Makes the Qt widget that shows a TQVScene and ties the two together. The widget goes into the
 * parent's vertical layout, and a layout is made when the parent has none. It gets the view's
 * scene and camera and is attached to the view. In return the view gets the Qt-side answers for
 * the dense-grid question, the too-dense report and the busy cursor. When the widget is destroyed
 * while it is still the view's viewer, the view is detached.
 */
#include "QVSceneWidget.h"

#include "QVGuard.h"
#include "QVLanguage.h"
#include "ShowReports.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QVBoxLayout>

TSceneWidget* CreateViewWidget(TQVScene& View, QWidget* Parent)
{
    auto* viewer = new TSceneWidget(Parent); // owned by Parent
    // The program's one guard around the viewer's handlers: a failure is shown in a message box
    // (after the paint, for a frame) and never crosses into Qt.
    viewer->EventGuard = GuardedCall;
    viewer->PaintGuard = GuardedCallLater;
    if (Parent) {
        auto* layout = qobject_cast<QVBoxLayout*>(Parent->layout());
        // A parent with some other kind of layout gets no new one, since a widget holds one
        // layout, and the viewer is then not added to any layout here.
        if (!layout && !Parent->layout()) {
            layout = new QVBoxLayout(Parent); // owned by Parent
            layout->setContentsMargins(0, 0, 0, 0);
        }
        if (layout)
            layout->addWidget(viewer);
    }
    viewer->setCursor(Qt::CrossCursor);
    viewer->setMouseTracking(true);
    viewer->SetScene(View.Scene.get());
    viewer->SetCamera(View.Camera);
    View.AttachViewer(viewer);
    // The lambda holds View by reference, so the view must still exist when the widget is
    // destroyed.
    QObject::connect(viewer, &QObject::destroyed, [&View, viewer] {
        if (View.Viewer == viewer)
            View.AttachViewer(nullptr);
    });
    View.AskDenseGrid = [viewer] {
        const QString caption = QString::fromStdString(GetLangString(450));
        const QString text = QString::fromStdString(GetLangString(435));
        // Any answer but Yes makes ConfirmDenseGrid skip the grid.
        return QMessageBox::warning(viewer, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    View.TellGridTooDense = [](const TUserReport& Report) { ShowReport(Report); };
    View.OnShowBusy = [](bool Busy) {
        if (Busy) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Lets pending paints run so that the wait cursor shows, while clicks and keys wait
            // until the rebuild is over.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        } else {
            QApplication::restoreOverrideCursor();
        }
    };
    return viewer;
}

/*
 * Filters mouse presses and releases on the list's viewport to report a drag of one row onto
 * another. The press keeps the left button's point and the row under it. The matching release, if
 * it is far enough away and lands on a different row, calls Drop under GuardedCall. The list's own
 * drag-and-drop is turned off, and the filter never swallows an event, so selection and clicks
 * still reach the list.
 */
#include "ListDragReorder.h"

#include "QVGuard.h"

#include <QApplication>
#include <QMouseEvent>

TListDragReorder::TListDragReorder(QListWidget& List, std::function<void(int From, int To)> Drop)
    : QObject(&List), FList(List), FViewport(List.viewport()), FDrop(std::move(Drop))
{
    // The list's own drag mode is off, so Qt never moves items by itself; only the owner's Drop
    // changes the order.
    List.setDragDropMode(QAbstractItemView::NoDragDrop);
    FViewport->installEventFilter(this);
}

bool TListDragReorder::eventFilter(QObject* Watched, QEvent* Event)
{
    // Only the mouse on the viewport; other events may come while the list is being destroyed.
    if (Watched != FViewport || !Event ||
        (Event->type() != QEvent::MouseButtonPress && Event->type() != QEvent::MouseButtonRelease))
        return false;
    if (Event->type() == QEvent::MouseButtonPress) {
        const auto* e = static_cast<QMouseEvent*>(Event);
        if (e->button() == Qt::LeftButton) {
            FPressAt = e->position().toPoint();
            const QModelIndex at = FList.indexAt(FPressAt);
            FFrom = at.isValid() ? at.row() : -1;
        }
    } else if (Event->type() == QEvent::MouseButtonRelease) {
        const auto* e = static_cast<QMouseEvent*>(Event);
        // FFrom is cleared before any return, so a release never reuses the row of an earlier
        // press.
        const int from = FFrom;
        FFrom = -1;
        if (e->button() != Qt::LeftButton || from < 0)
            return false;
        const QPoint at = e->position().toPoint();
        // With a drag distance of 10, a press at (5,5) and a release at (9,8) give 4+3=7, which
        // counts as a click, not a move.
        if ((at - FPressAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        const QModelIndex target = FList.indexAt(at);
        // Dropping an item on itself, or below the last item, reports nothing.
        if (target.isValid() && target.row() != from)
            GuardedCall([&] { FDrop(from, target.row()); });
    }
    // Always false, so the list handles every press and release as usual.
    return false;
}

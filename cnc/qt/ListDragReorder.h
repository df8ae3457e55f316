#pragma once
// Reordering a list widget's items by dragging one onto another: the press names the dragged
// item, the release (after a move of at least the system's drag distance) the item it lands
// before. A drag that starts or ends where there is no item changes nothing. The list only reports
// the move; its owner moves what the items stand for and fills the list again.
#include <QListWidget>
#include <QObject>

#include <functional>

class TListDragReorder : public QObject {
public:
    // Watches List (which owns the watcher); Drop(From, To) runs for a drop of row From on row To.
    TListDragReorder(QListWidget& List, std::function<void(int From, int To)> Drop);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QListWidget& FList;
    QObject* FViewport;
    std::function<void(int, int)> FDrop;
    QPoint FPressAt;
    int FFrom = -1;
};

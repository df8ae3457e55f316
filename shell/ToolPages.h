#pragma once
// The tool window's pages of the offset, points-along, delete-small and drawing-report commands,
// built on their sheets when the window is made. Their controls carry their long-standing names
// (txtOffsetDist, txtNumPtAlong ...); the pages read them into the tasks' typed values, and their
// handlers turn edits into the running task's changes.
#include "QVOffsetTask.h"

#include <QObject>

#include <memory>

class QWidget;
class TViewPreview;
class TfrmToolWin;
struct TDrawingReport;

class TChainPage;

// The machining part's chain page on the tool window's controls (cboCCDir, txtCCOffset, the
// lists' labels), read and written by their names.
TChainPage& ChainPageOnToolWindow();

class TToolPages : public QObject {
public:
    explicit TToolPages(TfrmToolWin& Window);
    ~TToolPages() override;
    TToolPages(const TToolPages&) = delete;
    TToolPages& operator=(const TToolPages&) = delete;

    // A new report tree in grpInfoEnt in place of the last one.
    void ShowReport(const TDrawingReport& Report);
    // The pages' markers and previews in the view's highlight group (also the points-along
    // preview), made on the drawing's view at first use.
    TViewPreview* Highlight();
    // What the pages made for a command goes when the window hides.
    void Release();
    // The offset page's values, which the offset command hands to its task.
    TOffsetPageValues& OffsetValues() { return Offset; }

private:
    void BuildOffset(QWidget* Sheet);
    void BuildPtAlong(QWidget* Sheet);
    void BuildDelSmall(QWidget* Sheet);
    void BuildInfo(QWidget* Sheet);
    void PtAlongChanged();
    // The points along the chain by the page's fields, previewed or committed; the length and
    // spacing shown in txtLength and txtBtPoints.
    void PointsAlongOnPage(bool Commit);
    void SmallEntities(bool Delete);

    TfrmToolWin& Window;
    std::unique_ptr<TViewPreview> Preview;
    QWidget* ReportTree = nullptr;
    TOffsetPageValues Offset;
};

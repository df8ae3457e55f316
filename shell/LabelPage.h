#pragma once
// The tool window's label page (sheetLetters): one group of controls per row of the drawing's
// label (its text, X and Y with a button that places the row with the cursor, height and
// character spacing), "+" and "-" for rows, the stroke font, and Apply, which writes the label's
// strokes into the drawing in place of the last ones.
//
// The page never keeps the label: it asks for the drawing's label at each step, so a label that
// the drawing frees (delete, New, Open) is never touched afterwards.
#include <QObject>

#include <memory>
#include <vector>

namespace Ui {
class LabelPage;
}
class QLineEdit;
class QWidget;
class TEtichetta;
class TfrmToolWin;

class TLabelPage : public QObject {
public:
    explicit TLabelPage(TfrmToolWin& Window);
    ~TLabelPage() override;
    TLabelPage(const TLabelPage&) = delete;
    TLabelPage& operator=(const TLabelPage&) = delete;

    // The label command: the drawing's label (one of the program's own at first use, or the one
    // a drawing file brought) with its rows on the page.
    void Open();
    // The drawing's label; null when there is none.
    static TEtichetta* Label();
    // The rows' controls go (the window hides).
    void FreeRows();

private:
    void BuildRows();
    // A row added or dropped: the edits read first, the rows' controls made again.
    void EditRows(void (TEtichetta::*Edit)());
    // Every row's edits into the label: a number that does not convert keeps the row's value.
    void ReadRows();
    void ReadRow(size_t Row);
    void Apply();
    void PlaceRow(int32_t Row);

    TfrmToolWin& Window;
    std::unique_ptr<Ui::LabelPage> ui;
    std::unique_ptr<TEtichetta> Own;
    // Per row: text, X, Y, height, spacing.
    std::vector<std::vector<QLineEdit*>> RowEdits;
};

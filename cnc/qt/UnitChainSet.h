#pragma once
// The chain set dialog: the chains of the operation being edited, one line each. Choosing one
// shows it in the view's highlight colour; the scroll bar moves the start of a closed chain; a
// drag puts a chain before another (the operation takes the new order when the dialog closes);
// delete takes a chain out with its holding tabs. It is not modal, and holds the operation's
// chains only while it shows: it closes when the operation stops being current, and lets go of
// them while the chain page deletes some. A chain that went another way is no longer used.
#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class ChainSet;
}
class TCatena;
class TOpManagerField;

class TfrmChainSet : public QDialog {
public:
    explicit TfrmChainSet(QWidget* Parent = nullptr);
    ~TfrmChainSet() override;
    TfrmChainSet(const TfrmChainSet&) = delete;
    TfrmChainSet& operator=(const TfrmChainSet&) = delete;

    // Shows Op's chains (Op stays the caller's and must outlive the showing).
    void ShowFor(TOpManagerField& Op);
    // The chain of line Row chosen, as a click does.
    void lsvChainClick(int Row);
    void ScrollBar1Change(int Position);
    void mnuDelSelChainClick();
    // A drop of line From on line To.
    void ChainDrop(int From, int To);
    // Puts the highlighted chain back in the chain colour and a new order into the operation;
    // from then on the dialog holds no chain until it is shown again.
    void LetGoOfChains();

    // The compensation side the direction marks are drawn for (the chain page's choice).
    std::function<int()> CompensationSide;

protected:
    void hideEvent(QHideEvent* Event) override;

private:
    void FormShow();
    // Puts the highlighted chain back in the chain colour, and the order into the operation.
    void FormClose();
    void Highlight(TCatena* Chain);
    // Chain is still one of the operation's.
    bool Holds(const TCatena* Chain) const;

    std::unique_ptr<Ui::ChainSet> ui;
    TOpManagerField* FOp = nullptr;
    // The chains in the list's order, each line's chain.
    std::vector<TCatena*> FChains;
    TCatena* FSelected = nullptr;
    TCatena* FHighlighted = nullptr;
    int FLastPosition = 0;
    bool FUpdating = false;
    bool FOrderChanged = false;
};

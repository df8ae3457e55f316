#pragma once
// The holding-tabs dialog: full or partial tabs, their width and thickness, and their places on
// the operation's chains, picked one by one in the view. Every change goes into the operation's
// tab list at once; there is nothing to undo on Cancel. It is not modal and holds the operation
// only while it shows: it closes when the operation stops being current.
#include <QDialog>

#include <memory>

namespace Ui {
class CncTab;
}
class TListaTab;
class TOpManagerField;

class TfrmCncTab : public QDialog {
public:
    explicit TfrmCncTab(QWidget* Parent = nullptr);
    ~TfrmCncTab() override;
    TfrmCncTab(const TfrmCncTab&) = delete;
    TfrmCncTab& operator=(const TfrmCncTab&) = delete;

    // The controls from Op's tab list, written while the program fills them (nothing goes back).
    void FillFrom(const TListaTab& Tabs);
    // Shows the dialog for Op (which must outlive the showing).
    void ShowFor(TOpManagerField& Op);
    void sbtTabPosClick();
    void LstBoxClick(int Row);
    void mnuTabDelClick();
    void mnuTabDelAllClick();
    void txtTabWidthChange();
    void txtTabThickChange();

protected:
    void hideEvent(QHideEvent* Event) override;

private:
    void FullClicked(bool Full);
    void ManualClicked(bool Manual);
    void ShowLines();
    void CancelTask();
    TListaTab* Tabs() const;

    std::unique_ptr<Ui::CncTab> ui;
    TOpManagerField* FOp = nullptr;
};

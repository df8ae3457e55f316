#pragma once
// The speed-and-feed calculator window (`TfrmFeedSpeed`, form UnitFeedSpeed.ui), shown modally
// from the G-code editor's Tools menu. It lives for the whole run; each showing starts from the
// texts the edits kept. The sums are `TFeedSpeed`'s.
#include "FeedSpeed.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmFeedSpeed;
}
class QLineEdit;

class TfrmFeedSpeed : public QDialog {
public:
    explicit TfrmFeedSpeed(QWidget* Parent = nullptr);
    ~TfrmFeedSpeed() override;
    TfrmFeedSpeed(const TfrmFeedSpeed&) = delete;
    TfrmFeedSpeed& operator=(const TfrmFeedSpeed&) = delete;

    const TFeedSpeed& Values() const { return Calc; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FormShow();
    void ShowUnitLabels();
    // Writes the results back; the edit being typed in keeps its text until its editing ends.
    void mostra(QLineEdit* Typing = nullptr);
    void Changed(QLineEdit* Edit, bool Worked);

    std::unique_ptr<Ui::TfrmFeedSpeed> ui;
    TFeedSpeed Calc;
    bool Updating = false;
};

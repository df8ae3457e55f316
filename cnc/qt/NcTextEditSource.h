#pragma once
// A plain-text editor as the NC-text simulation reads it (TNcTextSource): its lines, the caret's
// line, the line executing next selected and scrolled to. The editor's own controls (the current-Z
// field, the play button) are told through the two functions.
#include "UnitSimulatore.h"

#include <QPointer>

#include <functional>
#include <string>

class QPlainTextEdit;

class TNcTextEditSource : public TNcTextSource {
public:
    // Editor is not owned; once it is gone every query answers as an empty text.
    explicit TNcTextEditSource(QPlainTextEdit* Editor);

    int32_t LineCount() const override;
    std::string Line(int32_t Index) const override;
    int32_t CaretLine() const override;
    void SelectLine(int32_t Index) override;
    void ScrollDown(int32_t Lines) override;
    void ToTop() override;
    void TakeFocus() override;
    void ShowCurrentZ(const std::string& Text) override;
    void PlayEnded() override;

    std::function<void(const std::string& Text)> OnCurrentZ;
    std::function<void()> OnPlayEnded;

private:
    QPointer<QPlainTextEdit> FEditor;
};

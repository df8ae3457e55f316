#pragma once
// The tool window's text pages: TrueType text (sheetTextTT) and stroke-font text (sheetTextSL),
// forms put on their sheets when the window is made. Each page's text, height, spacings, angle
// and font go into the program's text settings, and every change builds the text again and hands
// it to the cursor, which places it; a click puts its strokes into the drawing with one undo
// record.
#include <QObject>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TextTTPage;
class TextSLPage;
} // namespace Ui
class QLineEdit;
class TfrmToolWin;

class TTextPages : public QObject {
public:
    explicit TTextPages(TfrmToolWin& Window);
    ~TTextPages() override;
    TTextPages(const TTextPages&) = delete;
    TTextPages& operator=(const TTextPages&) = delete;

    // The commands' start: the page's own values become the text settings (the other page may
    // have changed them), then the text is built and follows the cursor.
    void OpenTrueType();
    void OpenStrokeText();
    // Builds the page's text again and starts placing it; a text of no strokes starts nothing.
    void ConvertTrueType();
    void ConvertStrokeText();

    // The family the TrueType text is written in (fontconfig finds it or its substitute).
    const std::string& Family() const { return FFamily; }
    void SetFamily(const std::string& Family);

    // The memo's lines.
    static std::vector<std::string> Lines(const QString& Text);

private:
    // Height, character spacing, line spacing and angle of a page.
    std::array<QLineEdit*, 4> ValueEdits(bool TrueType) const;
    // The value edits and the memo: each change builds the text again.
    void ConnectValues(bool TrueType);
    void ConnectTrueType();
    void ConnectStrokeText();
    void ChooseFont();
    // Height, spacings and angle from the page's edits into the text settings; a text that is no
    // number (or is still being typed) keeps the setting.
    void ApplyValues(bool TrueType);
    // A value edit changed: nothing for an empty text; else the setting, and the text again
    // while the page shows.
    void ValueChanged(bool TrueType);
    bool Showing(bool TrueType) const;

    TfrmToolWin& Window;
    std::unique_ptr<Ui::TextTTPage> TT;
    std::unique_ptr<Ui::TextSLPage> SL;
    QWidget* TTPage = nullptr;
    QWidget* SLPage = nullptr;
    std::string FFamily = "Arial";
};

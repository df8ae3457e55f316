/*
 * Dialogs and text helpers for the G-code editor. The find and replace dialog only builds its
 * fields and passes button clicks to the OnFind and OnReplace functions its owner sets. NcPadFind
 * and NcPadReplaceAll do the searching over the editor's plain text through NextMatch, which adds
 * the whole-word test to QString::indexOf. The go-to-line dialog hands back a typed number through
 * Line. The keyboard list and About box are static. The base-conversion dialog checks each field's
 * digits with a validator and converts through the NcPadFrom/NcPadTo helpers.
 */
#include "NcPadTools.h"

#include "NcPadText.h"
#include "QVServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <limits>

// ---- Find and replace --------------------------------------------------------------------------

TncPadFindDialog::TncPadFindDialog(QWidget* Parent, bool Replace) : QDialog(Parent)
{
    setObjectName(Replace ? "ReplaceDialog1" : "FindDialog1");
    setWindowTitle(Replace ? "Replace" : "Find");
    // Not modal, so the editor stays usable while the dialog is open; its fields keep their
    // contents between searches.
    setModal(false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Find what:", this), 0, 0);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName("txtFind");
    grid->addWidget(txtFind, 0, 1);
    // Counts the rows filled so far: 3 in the find dialog, 4 with the replace row. The button
    // column below spans that many rows.
    int row = 1;
    if (Replace) {
        grid->addWidget(new QLabel("Replace with:", this), row, 0);
        // Only the replace dialog creates this field; in the find dialog it stays null, and
        // ReplaceText tests for that.
        txtReplace = new QLineEdit(this);
        txtReplace->setObjectName("txtReplace");
        grid->addWidget(txtReplace, row++, 1);
    }
    chkWholeWord = new QCheckBox("Match &whole word only", this);
    chkWholeWord->setObjectName("chkWholeWord");
    chkMatchCase = new QCheckBox("Match &case", this);
    chkMatchCase->setObjectName("chkMatchCase");
    grid->addWidget(chkWholeWord, row++, 0, 1, 2);
    grid->addWidget(chkMatchCase, row++, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    btnFindNext = new QPushButton("&Find Next", this);
    btnFindNext->setObjectName("btnFindNext");
    // Being the default button, Enter in a text field runs Find Next.
    btnFindNext->setDefault(true);
    buttons->addWidget(btnFindNext);
    // The dialog does no searching itself. It calls OnFind, and a click does nothing while the
    // owner has not set it.
    connect(btnFindNext, &QPushButton::clicked, this, [this] {
        if (OnFind)
            OnFind();
    });
    if (Replace) {
        btnReplace = new QPushButton("&Replace", this);
        btnReplace->setObjectName("btnReplace");
        btnReplaceAll = new QPushButton("Replace &All", this);
        btnReplaceAll->setObjectName("btnReplaceAll");
        buttons->addWidget(btnReplace);
        buttons->addWidget(btnReplaceAll);
        // OnReplace(false) replaces one match and OnReplace(true) replaces all; both buttons exist
        // only in the replace dialog.
        connect(btnReplace, &QPushButton::clicked, this, [this] {
            if (OnReplace)
                OnReplace(false);
        });
        connect(btnReplaceAll, &QPushButton::clicked, this, [this] {
            if (OnReplace)
                OnReplace(true);
        });
    }
    auto* close = new QPushButton("Cancel", this);
    close->setObjectName("btnCancel");
    // Cancel rejects, which hides the non-modal dialog without destroying it.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    buttons->addStretch();
    // The button column sits in grid column 2 and spans every row used above.
    grid->addLayout(buttons, 0, 2, row, 1);
}

QString TncPadFindDialog::FindText() const
{
    return txtFind->text();
}

QString TncPadFindDialog::ReplaceText() const
{
    // The find dialog has no replace field, so this answers an empty string there.
    return txtReplace ? txtReplace->text() : QString();
}

bool TncPadFindDialog::WholeWord() const
{
    return chkWholeWord->isChecked();
}

bool TncPadFindDialog::MatchCase() const
{
    return chkMatchCase->isChecked();
}

namespace {

// Letters, digits and underscore count as word characters, so "G1" inside "G10" is not a whole
// word because the '0' that follows is a word character.
bool IsWordChar(QChar C)
{
    return C.isLetterOrNumber() || C == u'_';
}

// The next match of What at or after From; -1 when there is none.
qsizetype NextMatch(const QString& Text, const QString& What, qsizetype From, bool WholeWord, bool MatchCase)
{
    const Qt::CaseSensitivity cs = MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A rejected hit restarts the search one character later, not after the hit, so overlapping
    // candidates are also tried. With "G1" in "G10 G1" and WholeWord on, the hit at 0 fails on the
    // '0' after it; the next hit at 4 has its end at 6, the text's size, so 4 is returned.
    for (qsizetype at = Text.indexOf(What, From, cs); at >= 0; at = Text.indexOf(What, at + 1, cs)) {
        // end is one past the match. end >= Text.size() means the match runs to the end of the
        // text, which counts as a word boundary.
        const qsizetype end = at + What.size();
        if (!WholeWord ||
            ((at == 0 || !IsWordChar(Text[at - 1])) && (end >= Text.size() || !IsWordChar(Text[end]))))
            return at;
    }
    return -1;
}

} // namespace

bool NcPadFind(QPlainTextEdit& Editor, const QString& What, int From, bool WholeWord, bool MatchCase)
{
    // An empty search string finds nothing, rather than matching at every position.
    if (What.isEmpty())
        return false;
    // Positions in the document's plain text are the positions QTextCursor uses, so a match's
    // index can be set directly on the cursor.
    const QString text = Editor.document()->toPlainText();
    // A negative From is treated as 0. A From past the end makes indexOf answer -1, so nothing is
    // found.
    const qsizetype at = NextMatch(text, What, std::max(0, From), WholeWord, MatchCase);
    if (at < 0)
        return false;
    QTextCursor cursor(Editor.document());
    // The anchor goes at the match's start and the position at its end, so the whole match is
    // selected and a following search from the cursor's position starts after it.
    cursor.setPosition(int(at));
    cursor.setPosition(int(at + What.size()), QTextCursor::KeepAnchor);
    Editor.setTextCursor(cursor);
    return true;
}

int NcPadReplaceAll(QPlainTextEdit& Editor, const QString& What, const QString& With, int From,
                    bool WholeWord, bool MatchCase)
{
    if (What.isEmpty())
        return 0;
    const QString text = Editor.document()->toPlainText();
    // start is kept within the text; text before it is never searched or rewritten.
    const qsizetype start = std::clamp<qsizetype>(From, 0, text.size());
    QString tail;
    int count = 0;
    // done marks how far the original text has been copied into tail.
    qsizetype done = start;
    // One pass over the text, on behind each replacement: "X" by "XX" ends.
    for (qsizetype at = NextMatch(text, What, start, WholeWord, MatchCase); at >= 0;
         at = NextMatch(text, What, at + What.size(), WholeWord, MatchCase)) {
        // Memory is reserved only once a first match is found, so a search without matches
        // allocates nothing.
        if (count == 0)
            tail.reserve(text.size() - start);
        // Copies the unmatched stretch between the previous match and this one.
        tail += QStringView(text).mid(done, at - done);
        tail += With;
        // The next search begins after the matched text in the original, never inside With.
        // Replacing "X" by "XX" in "XX" finds 0 and then 1 and gives "XXXX" with a count of 2,
        // instead of looping.
        done = at + What.size();
        ++count;
    }
    // With no match the document is left untouched and no undo step is recorded.
    if (count == 0)
        return 0;
    tail += QStringView(text).mid(done);
    QTextCursor cursor(Editor.document());
    // The edit block makes the whole replacement a single step that one Undo takes back.
    cursor.beginEditBlock();
    // Only the span from start to the end of the document is replaced by the rebuilt tail.
    cursor.setPosition(int(start));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertText(tail);
    cursor.endEditBlock();
    // After insertText the cursor sits at the end of the inserted tail with nothing selected; the
    // editor takes that cursor.
    Editor.setTextCursor(cursor);
    return count;
}

// ---- Go to line ----------------------------------------------------------------------------------

TncPadFrmGoLine::TncPadFrmGoLine(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("ncPadFrmGoLine");
    setWindowTitle("Go to line number:");
    auto* layout = new QVBoxLayout(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    // Only digits can be typed, so the text is either empty or an unsigned digit string.
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), Edit1));
    layout->addWidget(Edit1);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton("&OK", this);
    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    // OK starts off. The textChanged connection below turns it on only while the field holds text.
    Button1->setEnabled(false);
    Button2 = new QPushButton("&Cancel", this);
    Button2->setObjectName("Button2");
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Button1->setEnabled(!Edit1->text().isEmpty()); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TncPadFrmGoLine::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Clearing on each show drops the last number; the cleared text fires textChanged, which turns
    // OK off again.
    Edit1->clear();
    Edit1->setFocus();
}

// Turns the typed digits into a number. "007" gives 7; empty gives 0; a digit string too long for
// long long gives its maximum, so "99999999999999999999" answers 9223372036854775807 rather than
// failing.
long long TncPadFrmGoLine::Line() const
{
    bool ok = false;
    const long long line = Edit1->text().toLongLong(&ok);
    // Since the validator allows only digits, a failed parse of a non-empty text can only be an
    // overflow.
    if (!ok)
        return Edit1->text().isEmpty() ? 0 : std::numeric_limits<long long>::max();
    return line;
}

// ---- Keys, About ---------------------------------------------------------------------------------

TncPadFrmKList::TncPadFrmKList(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("ncPadFrmKList");
    setWindowTitle("Keyboard shortcuts");
    resize(356, 396);
    auto* layout = new QVBoxLayout(this);
    // The memo is read-only and shows the text of Keys.
    auto* memo = new QPlainTextEdit(Keys(), this);
    memo->setObjectName("Memo1");
    memo->setReadOnly(true);
    layout->addWidget(memo);
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("Button1");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(close, 0, Qt::AlignRight);
}

// The keys this editor has: the list names no command it lacks.
QString TncPadFrmKList::Keys()
{
    // One string with sections separated by blank lines.
    return "File menu:\n\n"
           "Ctrl-N: Open a new editor tab\n"
           "Ctrl-O: Open a file\n"
           "Ctrl-R: Open a file in read-only mode\n"
           "Ctrl-S: Save a file\n"
           "Ctrl-W: Close current tab\n"
           "Ctrl-P: Print text\n"
           "F10: Close the editor\n\n"
           "Edit menu:\n\n"
           "Ctrl-X: Cut selected text\n"
           "Ctrl-C: Copy selected text\n"
           "Ctrl-V: Paste text\n"
           "Ctrl-Z: Undo last change\n"
           "Ctrl-A: Select all\n"
           "F4 or Ctrl-Tab: Move to next tab\n"
           "Ctrl-F: Open search dialog\n"
           "F3: Search again\n"
           "Ctrl-Alt-R: Open replace dialog\n"
           "Ctrl-G: Go to line number\n\n"
           "Simulation:\n\n"
           "F5: One step of the simulation\n\n"
           "When in read-only mode Space-Bar will scroll the text down,\n"
           "same as in Page-Down";
}

TncPadFrmAbout::TncPadFrmAbout(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("ncPadFrmAbout");
    setWindowTitle("About ncPad");
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel("ncPad v 1.0", this);
    title->setObjectName("Label1");
    QFont font("Arial", 18);
    title->setFont(font);
    layout->addWidget(title);
    auto* text = new QLabel(
        QString("A small editor for NC programs,\nwith a simulation of what they do. %1").arg(2015), this);
    text->setObjectName("Label2");
    layout->addWidget(text);
    auto* close = new QPushButton("&Close", this);
    close->setObjectName("Button1");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignRight);
}

// ---- Base conversion ------------------------------------------------------------------------------

TncPadFrmUtil::TncPadFrmUtil(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("ncPadFrmUtil");
    setWindowTitle("Base convert");
    // Keeps the converter above other windows while it is open.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* grid = new QGridLayout(this);
    // Builds one line of the grid for a base: a label, a field starting at "0" restricted by
    // Pattern, and a Convert button. It hands back the field and the button for wiring below.
    const auto row = [&](int Row, const char* Label, const char* Name, const char* Pattern,
                         const char* Button) {
        grid->addWidget(new QLabel(Label, this), Row, 0);
        auto* edit = new QLineEdit("0", this);
        edit->setObjectName(Name);
        // Each pattern also accepts the empty string, so a field may be emptied completely.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(Pattern), edit));
        grid->addWidget(edit, Row, 1);
        auto* convert = new QPushButton("&Convert", this);
        convert->setObjectName(Button);
        grid->addWidget(convert, Row, 2);
        return std::pair(edit, convert);
    };
    auto [dec, decButton] = row(0, "Dec", "Edit1", "[0-9]*", "btnConvertDec");
    auto [bin, binButton] = row(1, "Bin", "Edit2", "[01]*", "btnConvertBin");
    auto [hex, hexButton] = row(2, "Hex", "Edit3", "[0-9A-Fa-f]*", "btnConvertHex");
    Edit1 = dec;
    Edit2 = bin;
    Edit3 = hex;
    // Hexadecimal digits show in capitals.
    connect(Edit3, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int at = Edit3->cursorPosition();
        Edit3->setText(text.toUpper());
        Edit3->setCursorPosition(at);
    });
    connect(decButton, &QPushButton::clicked, this, [this] { ConvertDecimal(); });
    connect(binButton, &QPushButton::clicked, this, [this] { ConvertBinary(); });
    connect(hexButton, &QPushButton::clicked, this, [this] { ConvertHex(); });
    auto* exit = new QPushButton("E&xit", this);
    exit->setObjectName("Button2");
    connect(exit, &QPushButton::clicked, this, &QDialog::close);
    grid->addWidget(exit, 3, 2);
}

// Only the decimal input is checked for range. When NcPadFromDecimal gives no value, an error box
// is shown and the other two fields keep their old contents.
void TncPadFrmUtil::ConvertDecimal()
{
    const std::string text = Edit1->text().toStdString();
    const std::optional<int32_t> value = NcPadFromDecimal(text);
    if (!value) {
        MainWindow().MessageBox("\"" + text + "\" is not a 32-bit whole number.", "Base convert",
                                TMsgIcon::Error, TMsgButtons::Ok);
        return;
    }
    Edit2->setText(QString::fromStdString(NcPadToBinary(*value)));
    Edit3->setText(QString::fromStdString(NcPadToHex(*value)));
}

// The binary digits are converted by NcPadFromBinary without a range check, and the result is
// written into the other two fields.
void TncPadFrmUtil::ConvertBinary()
{
    const int32_t value = NcPadFromBinary(Edit2->text().toStdString());
    Edit3->setText(QString::fromStdString(NcPadToHex(value)));
    Edit1->setText(QString::number(value));
}

// The same for hexadecimal: the value read from Edit3 fills the decimal and binary fields.
void TncPadFrmUtil::ConvertHex()
{
    const int32_t value = NcPadFromHex(Edit3->text().toStdString());
    Edit1->setText(QString::number(value));
    Edit2->setText(QString::fromStdString(NcPadToBinary(value)));
}

#pragma once
// The G-code editor's tools: the find and replace dialogs (not modal), searching and replacing
// in a text control, the go-to-line dialog, the list of the editor's keys, the About box and the
// base-conversion dialog.
#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The find dialog, or with Replace the replace dialog: the text, Whole Word and Match Case, and
// for replacing the new text with Replace and Replace All.
class TncPadFindDialog : public QDialog {
public:
    TncPadFindDialog(QWidget* Parent, bool Replace);

    QString FindText() const;
    QString ReplaceText() const;
    bool WholeWord() const;
    bool MatchCase() const;

    std::function<void()> OnFind;
    std::function<void(bool All)> OnReplace;

    QLineEdit* txtFind = nullptr;
    QLineEdit* txtReplace = nullptr;
    QCheckBox* chkWholeWord = nullptr;
    QCheckBox* chkMatchCase = nullptr;
    QPushButton* btnFindNext = nullptr;
    QPushButton* btnReplace = nullptr;
    QPushButton* btnReplaceAll = nullptr;
};

// Looks for What from the character From on; selects the match. False when there is none.
bool NcPadFind(QPlainTextEdit& Editor, const QString& What, int From, bool WholeWord, bool MatchCase);
// Replaces every match from the character From on by With, in one step that one Undo takes back,
// searching on behind each inserted text. Answers the number of matches.
int NcPadReplaceAll(QPlainTextEdit& Editor, const QString& What, const QString& With, int From,
                    bool WholeWord, bool MatchCase);

// "Go to line number:": a line number typed, OK only while there is one.
class TncPadFrmGoLine : public QDialog {
public:
    explicit TncPadFrmGoLine(QWidget* Parent);
    // The number typed; capped where it is too large for a number.
    long long Line() const;

    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
};

// "Keyboard shortcuts": the editor's keys.
class TncPadFrmKList : public QDialog {
public:
    explicit TncPadFrmKList(QWidget* Parent);
    static QString Keys();
};

// "About ncPad".
class TncPadFrmAbout : public QDialog {
public:
    explicit TncPadFrmAbout(QWidget* Parent);
};

// "Base convert": a 32-bit number in decimal, base 2 and hexadecimal.
class TncPadFrmUtil : public QDialog {
public:
    explicit TncPadFrmUtil(QWidget* Parent);

    void ConvertDecimal();
    void ConvertBinary();
    void ConvertHex();

    QLineEdit* Edit1 = nullptr; // decimal
    QLineEdit* Edit2 = nullptr; // base 2
    QLineEdit* Edit3 = nullptr; // hexadecimal
};

#pragma once
// A comment edit of the tool window tied to the comment text of the record being set up: the
// first time the user enters the edit it is emptied and shows the normal text colour, and on
// leaving it its text is written into the record. The tool window's comment edits go through
// the one program-wide binding, which the tool window frees when it hides.
#include <QPointer>

#include <memory>
#include <string>

class QLineEdit;

class TCommentEditBinding {
public:
    // Neither is owned: Target must outlive the binding; an edit that goes first is let be.
    TCommentEditBinding(QLineEdit& Edit, std::string& Target);
    // A binding whose edit shows Target's text: a comment already written is kept when the edit
    // is entered, and an empty one is emptied and coloured as for a first entry.
    static std::unique_ptr<TCommentEditBinding> Showing(QLineEdit& Edit, std::string& Target);

    // Target := the edit's text.
    void Store();
    // Entering the edit: the first time, it is emptied and takes the window-text colour.
    void Enter();
    // Leaving it: once entered, the text goes into the target.
    void Leave();

    bool Touched() const { return FTouched; }

private:
    QPointer<QLineEdit> FEdit;
    std::string& FTarget;
    bool FTouched = false;
};

// The binding of the comment edit being used; null when none.
extern std::unique_ptr<TCommentEditBinding> OpCommentBinding;

// The comment edits' enter and leave handlers: they act through OpCommentBinding, and do
// nothing without one.
void OpCommentEnter();
void OpCommentExit();

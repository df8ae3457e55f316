/*
 * Binds a line edit to a comment string. Showing fills the edit and marks it touched when the
 * comment is non-empty. On the first entry into an untouched edit, Enter clears it and sets its
 * text colour to the window-text colour. Leave writes the text back only once the edit has been
 * touched. OpCommentEnter and OpCommentExit forward to the global binding when there is one.
 */
#include "CommentEditBinding.h"

#include <QLineEdit>
#include <QPalette>

std::unique_ptr<TCommentEditBinding> OpCommentBinding;

TCommentEditBinding::TCommentEditBinding(QLineEdit& Edit, std::string& Target) : FEdit(&Edit), FTarget(Target)
{
}

std::unique_ptr<TCommentEditBinding> TCommentEditBinding::Showing(QLineEdit& Edit, std::string& Target)
{
    auto binding = std::make_unique<TCommentEditBinding>(Edit, Target);
    Edit.setPalette(QPalette());
    Edit.setText(QString::fromStdString(Target));
    binding->FTouched = !Target.empty();
    return binding;
}

void TCommentEditBinding::Store()
{
    // Without an edit, the target is left unchanged.
    if (FEdit)
        FTarget = FEdit->text().toStdString();
}

void TCommentEditBinding::Enter()
{
    if (FTouched || !FEdit)
        return;
    FEdit->clear();
    QPalette palette = FEdit->palette();
    palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    FEdit->setPalette(palette);
    FTouched = true;
}

void TCommentEditBinding::Leave()
{
    if (FTouched)
        Store();
}

void OpCommentEnter()
{
    if (OpCommentBinding)
        OpCommentBinding->Enter();
}

void OpCommentExit()
{
    if (OpCommentBinding)
        OpCommentBinding->Leave();
}

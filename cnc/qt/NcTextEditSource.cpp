/*
 * Exposes a QPlainTextEdit to the simulation as a TNcTextSource, with text blocks taken as lines.
 * Each call first checks the guarded editor pointer and answers as for an empty text once the
 * editor is gone. The current Z and the end of play are passed on to OnCurrentZ and OnPlayEnded
 * when these are set.
 */
#include "NcTextEditSource.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

TNcTextEditSource::TNcTextEditSource(QPlainTextEdit* Editor) : FEditor(Editor) {}

int32_t TNcTextEditSource::LineCount() const
{
    return FEditor ? FEditor->document()->blockCount() : 0;
}

std::string TNcTextEditSource::Line(int32_t Index) const
{
    if (!FEditor)
        return {};
    // A number outside the document gives an invalid block, whose text is empty.
    return FEditor->document()->findBlockByNumber(Index).text().toStdString();
}

int32_t TNcTextEditSource::CaretLine() const
{
    return FEditor ? FEditor->textCursor().blockNumber() : 0;
}

void TNcTextEditSource::SelectLine(int32_t Index)
{
    if (!FEditor)
        return;
    const QTextBlock block = FEditor->document()->findBlockByNumber(Index);
    if (!block.isValid())
        return;
    // Selects from the line's start to its end, without the line break, so the executing line
    // shows highlighted.
    QTextCursor c(block);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    FEditor->setTextCursor(c);
}

void TNcTextEditSource::ScrollDown(int32_t Lines)
{
    // Adds Lines to the vertical scroll bar's value. The scroll bar clamps the value to its range,
    // so scrolling past the end stops there.
    if (FEditor)
        FEditor->verticalScrollBar()->setValue(FEditor->verticalScrollBar()->value() + Lines);
}

void TNcTextEditSource::ToTop()
{
    if (!FEditor)
        return;
    FEditor->moveCursor(QTextCursor::Start);
    FEditor->verticalScrollBar()->setValue(0);
}

void TNcTextEditSource::TakeFocus()
{
    if (FEditor)
        FEditor->setFocus();
}

void TNcTextEditSource::ShowCurrentZ(const std::string& Text)
{
    if (OnCurrentZ)
        OnCurrentZ(Text);
}

void TNcTextEditSource::PlayEnded()
{
    if (OnPlayEnded)
        OnPlayEnded();
}

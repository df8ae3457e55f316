/*
 * Shows the program's message boxes and its colour and font dialogs, each behind a replaceable
 * answerer kept in a function-local static. When an answerer is installed the request goes to it
 * and no window opens. Otherwise a modal Qt dialog opens over the active window, and its result is
 * mapped back to the program's own types. Setting an answerer returns the one it replaces, so a
 * test can put it back afterwards.
 */
#include "ShellMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QMessageBox>

#include <utility>

namespace {
TMessageAnswerer& Answerer()
{
    static TMessageAnswerer answerer;
    return answerer;
}

// TMsgIcon::None gives a box with no icon.
QMessageBox::Icon ToQt(TMsgIcon Icon)
{
    switch (Icon) {
    case TMsgIcon::Information:
        return QMessageBox::Information;
    case TMsgIcon::Warning:
        return QMessageBox::Warning;
    case TMsgIcon::Error:
        return QMessageBox::Critical;
    case TMsgIcon::Question:
        return QMessageBox::Question;
    case TMsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Ok gives a single Ok button.
QMessageBox::StandardButtons ToQt(TMsgButtons Buttons)
{
    switch (Buttons) {
    case TMsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case TMsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case TMsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case TMsgButtons::SaveDiscardCancel:
        return QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    case TMsgButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

TMsgResult ShowBox(const TMessageRequest& Request)
{
    // The answerer gets the whole request, including the Checked pointer, so it can set the check
    // box result itself.
    if (Answerer())
        return Answerer()(Request);
    const TMsgButtons Buttons = Request.Buttons;
    QMessageBox box(ToQt(Request.Icon), QString::fromStdString(Request.Caption),
                    QString::fromStdString(Request.Text), ToQt(Buttons), QApplication::activeWindow());
    QCheckBox* check = nullptr;
    if (Request.Checked) {
        // The box is the check box's parent and deletes it; its state is read after exec while the
        // box still exists.
        check = new QCheckBox(QString::fromStdString(Request.CheckText), &box);
        check->setChecked(*Request.Checked);
        box.setCheckBox(check);
    }
    const int answer = box.exec();
    if (check)
        *Request.Checked = check->isChecked();
    switch (answer) {
    case QMessageBox::Yes:
        return TMsgResult::Yes;
    case QMessageBox::No:
        return TMsgResult::No;
    case QMessageBox::Cancel:
        return TMsgResult::Cancel;
    case QMessageBox::Save:
        return TMsgResult::Save;
    case QMessageBox::Discard:
        return TMsgResult::Discard;
    default:
        // The close box is the cautious answer.
        if (Buttons == TMsgButtons::YesNo)
            return TMsgResult::No;
        return Buttons == TMsgButtons::Ok ? TMsgResult::Ok : TMsgResult::Cancel;
    }
}
} // namespace

TMsgResult ShowMessageBox(const std::string& Text, const std::string& Caption, TMsgIcon Icon,
                          TMsgButtons Buttons)
{
    // The empty braces leave CheckText empty, and the null Checked means no check box is added.
    return ShowBox({Text, Caption, Icon, Buttons, {}, nullptr});
}

TMsgResult ShowMessageBoxWithCheck(const std::string& Text, const std::string& Caption, TMsgIcon Icon,
                                   TMsgButtons Buttons, const std::string& CheckText, bool& Checked)
{
    return ShowBox({Text, Caption, Icon, Buttons, CheckText, &Checked});
}

TMessageAnswerer SetMessageAnswerer(TMessageAnswerer NewAnswerer)
{
    // std::exchange installs the new answerer and hands back the old one in a single step.
    return std::exchange(Answerer(), std::move(NewAnswerer));
}

namespace {
TColourDialogAnswerer& ColourAnswerer()
{
    static TColourDialogAnswerer answerer;
    return answerer;
}
} // namespace

std::optional<int32_t> AskColour(int32_t Start)
{
    if (ColourAnswerer())
        return ColourAnswerer()(Start);
    // Colours are kept with red in the low byte: 0x000000FF opens the dialog on pure red.
    const QColor start(Start & 0xFF, (Start >> 8) & 0xFF, (Start >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(start, QApplication::activeWindow());
    // A cancelled dialog returns an invalid colour.
    if (!chosen.isValid())
        return std::nullopt;
    // Packed back into the same byte order it was read from: red low, blue in the third byte.
    return chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
}

TColourDialogAnswerer SetColourDialogAnswerer(TColourDialogAnswerer NewAnswerer)
{
    return std::exchange(ColourAnswerer(), std::move(NewAnswerer));
}

namespace {
TFontDialogAnswerer& FontAnswerer()
{
    static TFontDialogAnswerer answerer;
    return answerer;
}
} // namespace

std::optional<std::string> AskFontFamily(const std::string& Start)
{
    if (FontAnswerer())
        return FontAnswerer()(Start);
    bool ok = false;
    const QFont chosen =
        QFontDialog::getFont(&ok, QFont(QString::fromStdString(Start), 28), QApplication::activeWindow(),
                             QString(), QFontDialog::ScalableFonts);
    // ok is false when the dialog is cancelled.
    if (!ok)
        return std::nullopt;
    // Only the family is returned; the chosen size and style are dropped.
    return chosen.family().toStdString();
}

TFontDialogAnswerer SetFontDialogAnswerer(TFontDialogAnswerer NewAnswerer)
{
    return std::exchange(FontAnswerer(), std::move(NewAnswerer));
}

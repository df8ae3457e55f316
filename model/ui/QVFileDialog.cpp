/*
 * Asks the user for a file name to open or save. A process-wide answerer, once installed, replaces
 * the Qt dialogs and answers every request. SetFileDialogAnswerer swaps it in and hands back the
 * previous one.
 */
#include "QVFileDialog.h"

#include <QApplication>
#include <QFileDialog>

#include <utility>

namespace {
TFileDialogAnswerer& FileAnswerer()
{
    // Created on first use and empty until an answerer is set.
    static TFileDialogAnswerer answerer;
    return answerer;
}
} // namespace

std::string AskFileName(const TFileDialogRequest& Request)
{
    // A non-empty answerer takes the request, and no dialog is shown.
    if (FileAnswerer())
        return FileAnswerer()(Request);
    const QString caption = QString::fromStdString(Request.Caption);
    const QString start = QString::fromStdString(Request.Start);
    const QString filter = QString::fromStdString(Request.Filter);
    if (!Request.Save)
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, start, filter)
            .toStdString();
    // Saving builds the dialog itself, because only a dialog object can be given a default suffix.
    QFileDialog dialog(QApplication::activeWindow(), caption, start, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromStdString(Request.DefaultSuffix));
    // A cancel, or an accept with no selection, gives an empty name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

TFileDialogAnswerer SetFileDialogAnswerer(TFileDialogAnswerer NewAnswerer)
{
    // The previous answerer is returned so the caller can put it back. Installing an empty
    // function brings the dialogs back.
    return std::exchange(FileAnswerer(), std::move(NewAnswerer));
}

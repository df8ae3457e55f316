#pragma once
// The open and save dialogs of the whole program go through here, so that a test can answer them:
// with an answerer installed no dialog opens and the answerer's name is returned (empty for a
// cancel).
#include <functional>
#include <string>

struct TFileDialogRequest {
    bool Save = false;
    std::string Caption;
    // The folder to start in, or the name to start from.
    std::string Start;
    // Qt's filter text: "Drawings (*.pnc);;Any (*)".
    std::string Filter;
    // Saving: the extension (without its dot) that a name typed without one gets, before the
    // dialog asks whether to replace an existing file of that name.
    std::string DefaultSuffix;
};

using TFileDialogAnswerer = std::function<std::string(const TFileDialogRequest& Request)>;

std::string AskFileName(const TFileDialogRequest& Request);
TFileDialogAnswerer SetFileDialogAnswerer(TFileDialogAnswerer Answerer);

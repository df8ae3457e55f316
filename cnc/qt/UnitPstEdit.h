#pragma once
// The post-processor editor: the current post file section by section as keys and values, a help
// text per section from "PstComment.txt", the template keywords, Save and Save As, and a test
// program written with the saved post. Edits stay in memory until Save or Save As; closing drops
// them. The post page opens it modally.
#include "PostWriterHooks.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TfrmPstEdit;
}
class QMenu;
class TMemIniFile;

// The seven sections of numbered template lines, in the order the editor adds missing ones.
extern const std::vector<std::string> PstLineSections;

class TfrmPstEdit : public QDialog {
public:
    // Hooks: the program's writer, for the keyword help, the reload after a save and the test
    // program; they must outlive the editor.
    explicit TfrmPstEdit(TPostWriterHooks& Hooks, QWidget* Parent = nullptr);
    ~TfrmPstEdit() override;
    TfrmPstEdit(const TfrmPstEdit&) = delete;
    TfrmPstEdit& operator=(const TfrmPstEdit&) = delete;

    // The file the editor edits: the current post in the data folder's "pst" folder.
    static std::string PostFile();

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void done(int Result) override;

private:
    void FormShow();
    void FormClose();
    void PstTabItemClick(int Index);
    // Writes the grid back into the post in memory.
    void SalvaSezione();
    void NiceGridPstCellChange();
    void mnuEdPstInsClick();
    void mnuEdPstDelClick();
    void SbtPstTestClick();
    void sbtPstSaveClick();
    void sbtPstSaveAsClick();
    void SetModified();
    void ShowHelp();
    bool WriteFile(const std::string& FileName);

    std::unique_ptr<Ui::TfrmPstEdit> ui;
    TPostWriterHooks& Hooks;
    QMenu* FPopup = nullptr;
    std::unique_ptr<TMemIniFile> FPst;
    std::unique_ptr<TMemIniFile> FHelp;
    std::string FSection;
    bool FLineSection = false;
    bool FModified = false;
    bool FCycle = false;
    bool FShown = false;
};

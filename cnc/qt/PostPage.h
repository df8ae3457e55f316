#pragma once
// The post-processor page of the tool window (sheetPostSel): the current post chosen from the
// posts of the data folder's "pst" folder, its comment lines, its units and output-file
// extension, and the post editor.
#include <QWidget>

#include <memory>
#include <string>

namespace Ui {
class PostPage;
}
class TfrmPstEdit;
class TPostProcessor;
struct TPostPageHooks;
struct TPostWriterHooks;

class TPostPage : public QWidget {
public:
    // The page shows what PageHooks are told (a post processor's, which it fills and empties
    // again: a post's texts go on the window the page is on) and asks WriterHooks for the
    // writer's work; both must outlive the page.
    TPostPage(TPostPageHooks& PageHooks, TPostWriterHooks& WriterHooks, QWidget* Parent = nullptr);
    ~TPostPage() override;
    TPostPage(const TPostPage&) = delete;
    TPostPage& operator=(const TPostPage&) = delete;

    // The post names offered: the ".pst" files of the data folder's "pst" folder, sorted, the
    // current post chosen.
    void FillPostNames();
    // Shows a loaded post: its units, comment lines and output-file extension.
    void ShowPost(const TPostProcessor& Post);
    // The post editor; null until the page's Edit button first opens it.
    TfrmPstEdit* Editor() const { return FEditor; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void cboPostNameChange(const std::string& Name);
    void sbtPstEditClick();
    void txtPstExtExit();

    std::unique_ptr<Ui::PostPage> ui;
    TPostPageHooks& PageHooks;
    TPostWriterHooks& WriterHooks;
    TfrmPstEdit* FEditor = nullptr; // a child of the page
};

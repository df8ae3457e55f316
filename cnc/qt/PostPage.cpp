#include "PostPage.h"
#include "ui_PostPage.h"

#include "IniFile.h"
#include "PostWriterHooks.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "QVServices.h"
#include "QVTranslate.h"
#include "UnitConfig.h"
#include "UnitPst.h"
#include "UnitPstEdit.h"

#include <algorithm>
#include <filesystem>

namespace {
// The first post version whose sections this program writes as it expects.
constexpr int32_t CurrentPstVersion = 3;
} // namespace

TPostPage::TPostPage(TPostPageHooks& PageHooks, TPostWriterHooks& WriterHooks, QWidget* Parent)
    : QWidget(Parent), ui(std::make_unique<Ui::PostPage>()), PageHooks(PageHooks), WriterHooks(WriterHooks)
{
    ui->setupUi(this);
    // Only the user's choice changes the post; filling the list does not.
    connect(ui->cboPostName, &QComboBox::textActivated, this,
            [this](const QString& Name) { GuardedCall([&] { cboPostNameChange(Name.toStdString()); }); });
    connect(ui->sbtPstEdit, &QPushButton::clicked, this, [this] { sbtPstEditClick(); });
    connect(ui->sbtPstOk, &QPushButton::clicked, this, [] { ToolWindow().Hide(); });
    connect(ui->txtPstExt, &QLineEdit::editingFinished, this,
            [this] { GuardedCall([&] { txtPstExtExit(); }); });
    PageHooks.Loaded = [this](const TPostProcessor& Post) { ShowPost(Post); };
    // A post's own texts, or the language's put back after them, go on the whole window the page
    // is on: the tool window.
    PageHooks.Translate = [this](const TMemIniFile& Texts) { TranslateComponents({window()}, &Texts); };
}

TPostPage::~TPostPage()
{
    PageHooks.Loaded = nullptr;
    PageHooks.Translate = nullptr;
}

void TPostPage::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    FillPostNames();
}

void TPostPage::FillPostNames()
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    if (AppConfig)
        for (const auto& entry : fs::directory_iterator(AppConfig->DataDir + "/pst", ec))
            if (entry.path().extension() == ".pst")
                names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    ui->cboPostName->clear();
    for (const std::string& name : names)
        ui->cboPostName->addItem(QString::fromStdString(name));
    const std::string current = AppConfig ? AppConfig->Pst : std::string();
    ui->cboPostName->setCurrentText(QString::fromStdString(current));
}

void TPostPage::ShowPost(const TPostProcessor& Post)
{
    const bool inch = Post.UnitPrefix == "INCH";
    ui->rbtPstInch->setChecked(inch);
    ui->rbtPstMm->setChecked(!inch);
    ui->lstPstCommento->clear();
    for (const std::string& line : Post.PostComment)
        ui->lstPstCommento->addItem(QString::fromStdString(line));
    ui->txtPstExt->setText(QString::fromStdString(Post.FileExtension));
}

void TPostPage::cboPostNameChange(const std::string& Name)
{
    if (!AppConfig)
        return;
    const std::string file = TPostProcessor::PostFileName(AppConfig->DataDir, Name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        // Loading it would quietly give the built-in defaults, which are not what the user chose.
        // The writer keeps the post it has, and so do the configuration and the list.
        MainWindow().MessageBox("The post-processor file \"" + file + "\" does not exist.",
                                GetLangString(450), TMsgIcon::Error, TMsgButtons::Ok);
        ui->cboPostName->setCurrentText(QString::fromStdString(AppConfig->Pst));
        return;
    }
    AppConfig->Pst = Name;
    if (WriterHooks.PostChanged)
        WriterHooks.PostChanged(Name);
    if (WriterHooks.ReloadPost)
        WriterHooks.ReloadPost();
    TMemIniFile post(file);
    post.Load();
    if (post.ReadInteger("Default", "PstVersion", 2) < CurrentPstVersion)
        MainWindow().MessageBox(GetLangString(450) + "\n" + GetLangString("469v3"), GetLangString(450),
                                TMsgIcon::Warning, TMsgButtons::Ok);
}

void TPostPage::sbtPstEditClick()
{
    // Made at the first use: most runs never open it.
    if (!FEditor)
        FEditor = new TfrmPstEdit(WriterHooks, this);
    FEditor->exec();
    // Save As may have made another post the current one.
    FillPostNames();
}

void TPostPage::txtPstExtExit()
{
    if (WriterHooks.SetFileExtension)
        WriterHooks.SetFileExtension(ui->txtPstExt->text().toStdString());
}

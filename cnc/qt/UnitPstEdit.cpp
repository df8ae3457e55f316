/*
 * Edits a post-processor file in a modal dialog. Each section of the file gets a tab, and the
 * current section's entries fill a one-column grid beside a help memo read from PstComment.txt.
 * The file is held in memory in FPst from the first show until close. Switching tabs writes the
 * grid back into that copy, and only Save or Save As write it to disk. The seven line sections
 * hold numbered lines that can be inserted and deleted; other sections show each key in the row
 * header. Any edit disables Test until a save, and Test shows the program that the WriteTest hook
 * writes.
 */
#include "UnitPstEdit.h"
#include "ui_UnitPstEdit.h"

#include "IniFile.h"
#include "QVFileDialog.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "QVServices.h"
#include "UnitConfig.h"
#include "UnitPst.h"

#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

// Sections whose rows are plain numbered lines, keyed "1", "2" and on. FormShow always gives each
// of them a tab, even when the file lacks it.
const std::vector<std::string> PstLineSections = {
    "Start_of_file",      "Tool_change",        "End_of_file",      "BeforeFirstFeedMove",
    "AfterFirstFeedMove", "BeforeLastFeedMove", "AfterLastFeedMove"};

namespace {

constexpr const char* LangSection = "PstEdit";

bool IsLineSection(const std::string& Section)
{
    return std::any_of(PstLineSections.begin(), PstLineSections.end(),
                       [&](const std::string& s) { return PstSameText(s, Section); });
}

std::string DataFolder()
{
    // With no configuration, the data folder is the current directory.
    return AppConfig ? AppConfig->DataDir : std::string(".");
}
std::string PostName()
{
    // With no configuration, the post falls back to the second entry of DefPostNames.
    return AppConfig ? AppConfig->Pst : std::string(DefPostNames[1]);
}
std::string PstFolder()
{
    return DataFolder() + "/pst";
}

// The test path: a line from X0Y0 to X5Y0, then counter-clockwise around X5Y5 to X10Y5.
QPixmap TestPathPicture(QSize Size)
{
    // Starts transparent so that only the path and its labels cover the dialog.
    QPixmap picture(Size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // One unit is 12 pixels. The origin sits 30 pixels from the left and 40 above the bottom, and
    // y is flipped so that it grows upward: at(5, 0) is (90, height - 40).
    const double scale = 12;
    const QPointF origin(30, Size.height() - 40);
    const auto at = [&](double x, double y) {
        return QPointF(origin.x() + x * scale, origin.y() - y * scale);
    };
    p.setPen(QPen(Qt::blue, 2));
    p.drawLine(at(0, 0), at(5, 0));
    // The box from X0Y10 to X10Y0 is the circle of radius 5 around X5Y5. Qt angles are in
    // sixteenths of a degree, counter-clockwise from three o'clock, so the arc starts at six
    // o'clock (X5Y0) and turns 90 degrees to X10Y5.
    p.drawArc(QRectF(at(0, 10), at(10, 0)), -90 * 16, 90 * 16);
    p.setPen(Qt::black);
    for (const auto& [x, y, text] :
         {std::tuple{0.0, 0.0, "X0Y0"}, {5.0, 0.0, "X5Y0"}, {10.0, 5.0, "X10Y5"}}) {
        p.drawEllipse(at(x, y), 2, 2);
        p.drawText(at(x, y) + QPointF(-12, 16), text);
    }
    p.setPen(Qt::darkGray);
    // A small cross marks the arc's centre, which is not on the path.
    p.drawLine(at(5, 5) - QPointF(4, 0), at(5, 5) + QPointF(4, 0));
    p.drawLine(at(5, 5) - QPointF(0, 4), at(5, 5) + QPointF(0, 4));
    p.drawText(at(5, 5) + QPointF(-14, -6), "X5Y5");
    return picture;
}

} // namespace

std::string TfrmPstEdit::PostFile()
{
    // Rebuilt on each call from AppConfig->Pst, so after a Save As it names the new file.
    return TPostProcessor::PostFileName(DataFolder(), PostName());
}

TfrmPstEdit::TfrmPstEdit(TPostWriterHooks& Hooks, QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TfrmPstEdit>()), Hooks(Hooks)
{
    ui->setupUi(this);
    setModal(true);
    // Enter ends the editing of a cell; no button of the dialog takes it (their autoDefault is off).
    ui->PstTab->setExpanding(false);
    ui->PstTab->setUsesScrollButtons(true);
    ui->imgPstTest->setPixmap(TestPathPicture(ui->imgPstTest->size()));
    // Sent under its sibling controls so that it cannot cover them.
    ui->imgPstTest->lower();
    FPopup = new QMenu(this);
    FPopup->addAction(ui->mnuEdPstIns);
    FPopup->addAction(ui->mnuEdPstDel);
    ui->NiceGridPst->setContextMenuPolicy(Qt::CustomContextMenu);

    connect(ui->PstTab, &QTabBar::currentChanged, this,
            [this](int Index) { GuardedCall([&] { PstTabItemClick(Index); }); });
    connect(ui->NiceGridPst, &QTableWidget::cellChanged, this, [this] { NiceGridPstCellChange(); });
    connect(ui->NiceGridPst, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        // The insert and delete items renumber the row headers, which are the keys only in a line
        // section, so the menu opens only there.
        if (FLineSection)
            FPopup->popup(ui->NiceGridPst->viewport()->mapToGlobal(At));
    });
    connect(ui->mnuEdPstIns, &QAction::triggered, this, [this] { mnuEdPstInsClick(); });
    connect(ui->mnuEdPstDel, &QAction::triggered, this, [this] { mnuEdPstDelClick(); });
    connect(ui->sbtPstTest, &QPushButton::clicked, this, [this] { GuardedCall([&] { SbtPstTestClick(); }); });
    connect(ui->sbtPstSave, &QPushButton::clicked, this, [this] { GuardedCall([&] { sbtPstSaveClick(); }); });
    connect(ui->sbtPstSaveAs, &QPushButton::clicked, this,
            [this] { GuardedCall([&] { sbtPstSaveAsClick(); }); });
    connect(ui->sbtPstOk, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmPstEdit::~TfrmPstEdit()
{
    // The controls die after this object: what they announce then must not reach it.
    ui->PstTab->blockSignals(true);
    ui->NiceGridPst->blockSignals(true);
}

void TfrmPstEdit::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (!FShown) {
        FShown = true;
        GuardedCall([this] { FormShow(); });
    }
}

void TfrmPstEdit::closeEvent(QCloseEvent* Event)
{
    FormClose();
    QDialog::closeEvent(Event);
}

void TfrmPstEdit::done(int Result)
{
    FormClose();
    QDialog::done(Result);
}

void TfrmPstEdit::FormShow()
{
    // An empty language text keeps the caption set in the form's design.
    const auto caption = [](const char* Key, const QString& Designed) {
        const std::string text = GetLangText(LangSection, Key);
        return text.empty() ? Designed : QString::fromStdString(text);
    };
    setWindowTitle(caption("Caption", windowTitle()));
    ui->grpSection->setTitle(caption("grpSection", ui->grpSection->title()));
    ui->grpMemo->setTitle(caption("grpMemo", ui->grpMemo->title()));
    ui->grpVar->setTitle(caption("grpVar", ui->grpVar->title()));
    ui->grpBtn->setTitle(caption("grpBtn", "Post") + " " + QString::fromStdString(PostName()));
    ui->mnuEdPstIns->setText(caption("mnuEdPstIns", ui->mnuEdPstIns->text()));
    ui->mnuEdPstDel->setText(caption("mnuEdPstDel", ui->mnuEdPstDel->text()));
    ui->sbtPstSave->setText(caption("sbtPstSave", ui->sbtPstSave->text()));
    ui->sbtPstSaveAs->setText(caption("sbtPstSaveAs", ui->sbtPstSaveAs->text()));
    ui->sbtPstOk->setText(caption("sbtPstOk", ui->sbtPstOk->text()));

    ui->lstVar->clear();
    if (Hooks.KeywordHelp)
        for (const std::string& line : Hooks.KeywordHelp())
            ui->lstVar->addItem(QString::fromStdString(line));

    FPst = std::make_unique<TMemIniFile>(PostFile());
    // A load that fails with no message passes silently; the tabs then hold only the standard line
    // sections.
    if (!FPst->Load() && !FPst->LastLoadError().empty())
        MainWindow().MessageBox(FPst->LastLoadError(), GetLangString(450), TMsgIcon::Error, TMsgButtons::Ok);
    FHelp = std::make_unique<TMemIniFile>(PstFolder() + "/PstComment.txt");
    FHelp->Load();
    FModified = false;
    FSection.clear();

    // Rebuilding the tabs must not run PstTabItemClick once per change; it is called once,
    // explicitly, at the end.
    const QSignalBlocker quiet(ui->PstTab);
    while (ui->PstTab->count() > 0)
        ui->PstTab->removeTab(0);
    std::vector<std::string> sections = FPst->ReadSections();
    // Standard sections that are missing are appended after the file's own sections, in
    // PstLineSections' order.
    for (const std::string& standard : PstLineSections)
        if (std::none_of(sections.begin(), sections.end(),
                         [&](const std::string& s) { return PstSameText(s, standard); }))
            sections.push_back(standard);
    for (const std::string& section : sections) {
        const int index = ui->PstTab->addTab(QString::fromStdString(section));
        ui->PstTab->setTabToolTip(index, QString::fromStdString(section));
    }
    ui->sbtPstSave->setEnabled(false);
    ui->sbtPstSaveAs->setEnabled(false);
    ui->sbtPstTest->setEnabled(true);
    ui->PstTab->setCurrentIndex(0);
    PstTabItemClick(0);
}

void TfrmPstEdit::FormClose()
{
    // What was not saved is dropped with the files in memory.
    FPst.reset();
    FHelp.reset();
    // Clearing FShown makes the next show reload from disk. Both closeEvent and done call this,
    // and a second reset of the pointers does nothing.
    FShown = false;
}

void TfrmPstEdit::PstTabItemClick(int Index)
{
    // Index is -1 when no tab is current, and FPst is null outside a show.
    if (!FPst || Index < 0)
        return;
    if (FModified)
        SalvaSezione();
    FSection = ui->PstTab->tabText(Index).toStdString();
    // A case-sensitive match: a section named "DrillCycle" picks the cycle test and passes true to
    // WriteTest.
    FCycle = FSection.find("Cycle") != std::string::npos;
    const std::string testKey = FCycle ? "sbtPstTestC" : "sbtPstTestM";
    const std::string testText = GetLangText(LangSection, testKey);
    ui->sbtPstTest->setText(testText.empty() ? (FCycle ? "Test cycle" : "Test")
                                             : QString::fromStdString(testText));

    const auto values = FPst->ReadSectionValues(FSection);
    FLineSection = IsLineSection(FSection);
    QTableWidget* grid = ui->NiceGridPst;
    // Filling the grid must not raise cellChanged, which would mark the section as changed.
    const QSignalBlocker quiet(grid);
    grid->clearContents();
    // A section with no entries gets three blank rows to type into.
    grid->setRowCount(values.empty() ? 3 : static_cast<int>(values.size()));
    grid->setHorizontalHeaderLabels({QString::fromStdString(FSection)});
    QStringList gutter;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const bool filled = row < static_cast<int>(values.size());
        if (FLineSection)
            gutter << QString::number(row + 1);
        else
            gutter << (filled ? QString::fromStdString(values[row].first) : QString());
        grid->setItem(row, 0,
                      new QTableWidgetItem(filled ? QString::fromStdString(values[row].second) : QString()));
    }
    grid->setVerticalHeaderLabels(gutter);
    grid->verticalHeader()->setFixedWidth(110);
    ShowHelp();
}

void TfrmPstEdit::ShowHelp()
{
    std::string text = FSection + "\n";
    const auto help =
        FHelp ? FHelp->ReadSectionValues(FSection) : std::vector<std::pair<std::string, std::string>>{};
    // A first entry named Desc becomes a paragraph. Other entries show as key=value, with a blank
    // line first when Desc is missing. For example, Desc=Opens the file and X=axis give
    // "Start_of_file\nOpens the file\n\nX=axis\n".
    for (size_t i = 0; i < help.size(); ++i) {
        if (i == 0 && PstSameText(help[i].first, "Desc"))
            text += help[i].second + "\n\n";
        else
            text += (i == 0 ? "\n" : "") + help[i].first + "=" + help[i].second + "\n";
    }
    ui->MemoPst->setPlainText(QString::fromStdString(text));
}

void TfrmPstEdit::SalvaSezione()
{
    if (!FPst || FSection.empty())
        return;
    QTableWidget* grid = ui->NiceGridPst;
    if (FLineSection) {
        // The rows are the section: a deleted row leaves no key behind, the others are renumbered.
        for (const auto& [key, value] : FPst->ReadSectionValues(FSection))
            FPst->DeleteKey(FSection, key);
    }
    for (int row = 0; row < grid->rowCount(); ++row) {
        std::string key;
        if (FLineSection)
            key = std::to_string(row + 1);
        else if (const QTableWidgetItem* head = grid->verticalHeaderItem(row))
            key = head->text().toStdString();
        // A row of an empty named section has no key to write under.
        if (key.empty())
            continue;
        const QTableWidgetItem* cell = grid->item(row, 0);
        // An empty or missing cell is written as an empty value, so the key stays in the file.
        FPst->WriteString(FSection, key, cell ? cell->text().toStdString() : std::string());
    }
    FModified = false;
}

void TfrmPstEdit::SetModified()
{
    FModified = true;
    ui->sbtPstSave->setEnabled(true);
    ui->sbtPstSaveAs->setEnabled(true);
    // The test always runs on a saved file.
    ui->sbtPstTest->setEnabled(false);
}

void TfrmPstEdit::NiceGridPstCellChange()
{
    SetModified();
}

void TfrmPstEdit::mnuEdPstInsClick()
{
    QTableWidget* grid = ui->NiceGridPst;
    const QSignalBlocker quiet(grid);
    // Inserts above the current row, or at the top when no row is current.
    const int row = std::max(grid->currentRow(), 0);
    grid->insertRow(row);
    grid->setItem(row, 0, new QTableWidgetItem());
    QStringList gutter;
    for (int i = 0; i < grid->rowCount(); ++i)
        gutter << QString::number(i + 1);
    grid->setVerticalHeaderLabels(gutter);
    SetModified();
}

void TfrmPstEdit::mnuEdPstDelClick()
{
    QTableWidget* grid = ui->NiceGridPst;
    const int row = grid->currentRow();
    if (row < 0)
        return;
    const QSignalBlocker quiet(grid);
    grid->removeRow(row);
    QStringList gutter;
    for (int i = 0; i < grid->rowCount(); ++i)
        gutter << QString::number(i + 1);
    grid->setVerticalHeaderLabels(gutter);
    SetModified();
}

bool TfrmPstEdit::WriteFile(const std::string& FileName)
{
    const std::string old = FPst->GetFileName();
    // The name is changed only for the write. A failed write restores it, so the next Save still
    // goes to the old file.
    FPst->SetFileName(FileName);
    try {
        FPst->UpdateFile();
    } catch (const EIniFileError& e) {
        FPst->SetFileName(old);
        MainWindow().MessageBox(e.what(), GetLangString(450), TMsgIcon::Error, TMsgButtons::Ok);
        return false;
    }
    return true;
}

void TfrmPstEdit::sbtPstSaveClick()
{
    if (!FPst)
        return;
    if (FModified)
        SalvaSezione();
    // Writes the whole memory copy, including sections saved only by switching tabs.
    if (!WriteFile(FPst->GetFileName()))
        return;
    ui->sbtPstSave->setEnabled(false);
    ui->sbtPstTest->setEnabled(true);
    // Lets the program reread the post it uses now that the file has changed.
    if (Hooks.ReloadPost)
        Hooks.ReloadPost();
}

void TfrmPstEdit::sbtPstSaveAsClick()
{
    if (!FPst)
        return;
    if (FModified)
        SalvaSezione();
    TFileDialogRequest request;
    request.Save = true;
    request.Caption = ui->sbtPstSaveAs->text().toStdString();
    request.Start = PstFolder() + "/" + PostName() + ".pst";
    request.Filter = "Pst files (*.pst)";
    request.DefaultSuffix = "pst";
    const std::string chosen = AskFileName(request);
    if (chosen.empty())
        return; // cancelled: nothing is written
    namespace fs = std::filesystem;
    std::error_code ec;
    // Errors from weakly_canonical are ignored through ec. Only the parent folders are compared,
    // once each is made canonical.
    const fs::path folder = fs::weakly_canonical(fs::path(chosen).parent_path(), ec);
    // The current post is named without its folder, so it must stay where posts are looked for.
    if (folder != fs::weakly_canonical(PstFolder(), ec)) {
        MainWindow().MessageBox("Posts are kept in the folder " + PstFolder() + ": save the post there.",
                                GetLangString(450), TMsgIcon::Warning, TMsgButtons::Ok);
        return;
    }
    if (!WriteFile(chosen))
        return;
    if (AppConfig)
        AppConfig->Pst = fs::path(chosen).stem().string();
    ui->sbtPstTest->setEnabled(true);
}

void TfrmPstEdit::SbtPstTestClick()
{
    if (!Hooks.WriteTest)
        return;
    // WriteTest returns the path of the program it wrote. An empty path leaves the memo cleared.
    const std::string written = Hooks.WriteTest(FCycle);
    ui->MemoPst->clear();
    if (written.empty())
        return;
    std::ifstream in(written, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot read \"" + written + "\".");
    std::stringstream text;
    text << in.rdbuf();
    // The program's lines end in CR LF, as controllers expect; the memo shows lines.
    std::string shown = text.str();
    // "G0\r\nG1" is shown as "G0\nG1".
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    ui->MemoPst->setPlainText(QString::fromStdString(shown));
}

/*
 * Runs a tabbed text editor window in which each tab is a QPlainTextEdit, and its menus and
 * actions come from TNcPadCommands, looked up by name through Command. A tab's state sits in its
 * caption: a trailing "*" marks a change, and the rest is the file name or an "Untitled" name.
 * Dynamic properties record the file's line ends and encoding so that WriteFile stores the text
 * the same way. Texts arrive through LoadFile, called from OpenFirst, OpenInto and ApreNuovo, and
 * leave through AskToSave and FreeTab. The simulation bar forwards to Services.Simulation, with
 * Playing and PlayRunning following a play whose end arrives later through PlayEnded. ShowNcEditor
 * reuses the single window held in ncPadFrmMain.
 */
#include "UnitNcPad.h"

#include "ui_UnitNcPad.h"

#include "CADExceptions.h"
#include "FileRead.h"
#include "NcPadCommands.h"
#include "NcPadText.h"
#include "NcPadTools.h"
#include "QVFileDialog.h"
#include "QVFormat.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "QVServices.h"
#include "UnitConfig.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>

#include <algorithm>
#include <new>
#include <utility>

// A QPointer reads null once the window is deleted, which happens on close under WA_DeleteOnClose.
// ShowNcEditor then builds a new window.
QPointer<TncPadFrmMain> ncPadFrmMain;

// The printer prompt can be replaced. The default opens a print dialog over the current window.
std::function<bool(QPrinter& Printer)> TncPadFrmMain::AskPrinter = [](QPrinter& Printer) {
    QPrintDialog dialog(&Printer, ncPadFrmMain);
    return dialog.exec() == QDialog::Accepted;
};

namespace {

const char* const FileFilter = "All files (*.*);;Text files (*.txt *.asc *.ini);;"
                               "Source files (*.pas *.c *.cc *.cpp *.asm *.java);;Batch files (*.bat);;"
                               "Include files (*.pas *.h)";
const char* const EditorCaption = "ncPad v 1.0";
// How a tab's file was stored, kept so that saving writes it back the same way.
const char* const CrLfProperty = "ncPadCrLf";
// True when the file was not valid UTF-8 and was read as Latin-1.
const char* const Latin1Property = "ncPadLatin1";

void Message(const std::string& Text, TMsgIcon Icon = TMsgIcon::Information)
{
    // Every message box from the editor carries its caption and a single OK button.
    MainWindow().MessageBox(Text, EditorCaption, Icon, TMsgButtons::Ok);
}

} // namespace

TncPadFrmMain::TncPadFrmMain(TNcPadServices AServices)
    : QMainWindow(nullptr), ui(new Ui::TncPadFrmMain), Services(std::move(AServices))
{
    ui->setupUi(this);
    // The window deletes itself when closed. closeEvent turns this off while a play runs.
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    resize(607, 432);
    setWindowTitle(EditorCaption);
    // The tab strip shows the actions added below as its right-click menu.
    ui->PageControl1->setContextMenuPolicy(Qt::ActionsContextMenu);
    Panel0 = new QLabel("  ln 0 col 0", this);
    Panel0->setMinimumWidth(100);
    Panel1 = new QLabel("ready...", this);
    Panel1->setMinimumWidth(50);
    ui->StatusBar1->addWidget(Panel0);
    ui->StatusBar1->addWidget(Panel1, 1);
    // false gives a find-only dialog, and true gives a find-and-replace one.
    FindDialog1 = std::make_unique<TncPadFindDialog>(this, false);
    ReplaceDialog1 = std::make_unique<TncPadFindDialog>(this, true);
    // The four small dialogs live as long as the window.
    ncPadFrmGoLine = new TncPadFrmGoLine(this);
    ncPadFrmKList = new TncPadFrmKList(this);
    ncPadFrmAbout = new TncPadFrmAbout(this);
    ncPadFrmUtil = new TncPadFrmUtil(this);

    // The menus and every command's action (NcPadCommands).
    Commands = std::make_unique<TNcPadCommands>(*this, *ui->menuBar);
    // The tab strip's context menu: Close, then the file commands.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    ui->PageControl1->addActions({Command("Close1"), separator, Command("ncPadNew"), Command("ncPadOpen"),
                                  Command("ncPadSave"), Command("ncPadSaveas")});
    // The Edit menu's enabled items are worked out again each time it opens.
    connect(Commands->Menu("Edit1"), &QMenu::aboutToShow, this, [this] { EditMenuOpening(); });
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

    FindDialog1->OnFind = [this] { GuardedCall([&] { FindNext(); }); };
    ReplaceDialog1->OnFind = [this] { GuardedCall([&] { ReplaceFindNext(); }); };
    ReplaceDialog1->OnReplace = [this](bool All) { GuardedCall([&] { Replace(All); }); };

    // BuildSimBar runs after Commands exists, because its buttons are command actions.
    BuildSimBar();
    // Every window starts with one empty tab, which OpenFirst replaces.
    NewTab("Untitled1");
    ncPadFrmMain = this;
}

TncPadFrmMain::~TncPadFrmMain()
{
    // The QPointer would clear itself only in the QObject base destructor. Clearing it here makes
    // it null while the derived part is still being torn down.
    if (ncPadFrmMain == this)
        ncPadFrmMain = nullptr;
}

void TncPadFrmMain::BuildSimBar()
{
    // The simulation toolbar stays hidden until showEvent finds mnuSimIso checked or
    // ShowSimulationBar shows it.
    dckSim = new QToolBar(this);
    dckSim->setObjectName("tbrSimulate");
    dckSim->setMovable(false);
    dckSim->setFloatable(false);
    addToolBar(Qt::BottomToolBarArea, dckSim);
    // The command's action as a button named after it.
    const auto button = [this](const char* Name) {
        QAction* action = Command(Name);
        dckSim->addAction(action);
        dckSim->widgetForAction(action)->setObjectName(Name);
    };
    for (const char* name : {"sbtToStart", "sbtPlay", "sbtStep", "sbtSimPause"})
        button(name);
    // The spacer pushes the limits button and the Z readout to the right.
    auto* spacer = new QWidget(dckSim);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacer->setMinimumWidth(100);
    dckSim->addWidget(spacer);
    dckSim->addSeparator();
    button("sbtIsoLimits");
    auto* lblCurrentZ = new QLabel(QString::fromStdString(GetLangToolWin("lblCurrentZ.Caption")), dckSim);
    lblCurrentZ->setObjectName("lblCurrentZ");
    dckSim->addWidget(lblCurrentZ);
    txtCurrentZ = new QLineEdit("0", dckSim);
    txtCurrentZ->setObjectName("txtCurrentZ");
    txtCurrentZ->setFixedWidth(50);
    txtCurrentZ->setAlignment(Qt::AlignCenter);
    // The field is read-only: the play writes the current Z into it.
    txtCurrentZ->setReadOnly(true);
    dckSim->addWidget(txtCurrentZ);
    lblSimFor = new QLabel(
        QString::fromStdString(GetLangToolWin("lblSimFor.Caption") + " " + Services.PostName), dckSim);
    lblSimFor->setObjectName("lblSimFor");
    dckSim->addWidget(lblSimFor);
    TrackBar1 = new QSlider(Qt::Horizontal, dckSim);
    TrackBar1->setObjectName("TrackBar1");
    // Speed levels run from 1 to 9. Without a simulation the slider starts at 9.
    TrackBar1->setRange(1, 9);
    TrackBar1->setValue(Services.Simulation ? Services.Simulation->SpeedLevel() : 9);
    TrackBar1->setTickPosition(QSlider::TicksBothSides);
    TrackBar1->setFixedWidth(100);
    TrackBar1->setToolTip(QString::fromStdString(GetLangToolWin("TrackBar1.Hint")));
    dckSim->addWidget(TrackBar1);
    dckSim->hide();

    connect(TrackBar1, &QSlider::valueChanged, this, [this](int level) {
        if (Services.Simulation)
            Services.Simulation->SetSpeed(level);
    });
}

// ---- Tabs ---------------------------------------------------------------------------------------

QPlainTextEdit* TncPadFrmMain::NewTab(const QString& CaptionText)
{
    // The editor has no parent here. addTab below reparents it into the tab widget.
    auto* editor = new QPlainTextEdit;
    editor->setObjectName("RichEdit");
    // A new tab takes the current tab's font, so a font change carries over. The first tab gets
    // Courier New 10 with a monospace fallback hint.
    QFont font = ActiveEditor() ? ActiveEditor()->font() : QFont("Courier New", 10);
    if (!ActiveEditor())
        font.setStyleHint(QFont::Monospace);
    editor->setFont(font);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setTabChangesFocus(false);
    // Drops go to the window's dropEvent rather than into the text.
    editor->setAcceptDrops(false);
    // eventFilter sees key presses on the editor and mouse presses on its viewport.
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    editor->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* s1 = new QAction(editor);
    s1->setSeparator(true);
    editor->addActions({Command("ncPadCut"), Command("ncPadCopy"), Command("ncPadPaste"),
                        Command("ncPadPasteFormat"), s1, Command("ncPadNew"), Command("ncPadOpen"),
                        Command("ncPadSave"), Command("ncPadSaveas"), Command("Close1")});
    // editor is captured so that REChange marks the tab that changed, not whichever tab is
    // current.
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] { REChange(editor); });
    connect(editor, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateCaret(); });
    // The tab becomes current at once, so ActiveEditor returns it right after.
    const int index = ui->PageControl1->addTab(editor, CaptionText);
    ui->PageControl1->setCurrentIndex(index);
    return editor;
}

QPlainTextEdit* TncPadFrmMain::ActiveEditor() const
{
    // Null when there is no tab or the current page is not a plain-text editor.
    return qobject_cast<QPlainTextEdit*>(ui->PageControl1->currentWidget());
}

int TncPadFrmMain::TabCount() const
{
    return ui->PageControl1->count();
}

std::string TncPadFrmMain::TabCaption(int Index) const
{
    return ui->PageControl1->tabText(Index).toStdString();
}

QString TncPadFrmMain::StatusText(int Panel) const
{
    // Any Panel other than 0 gives the state panel.
    return Panel == 0 ? Panel0->text() : Panel1->text();
}

QString TncPadFrmMain::Caption(QPlainTextEdit* Editor) const
{
    // For an editor not in the tabs, indexOf gives -1 and tabText then returns empty text.
    return ui->PageControl1->tabText(ui->PageControl1->indexOf(Editor));
}

void TncPadFrmMain::SetCaption(QPlainTextEdit* Editor, const QString& Text)
{
    ui->PageControl1->setTabText(ui->PageControl1->indexOf(Editor), Text);
}

void TncPadFrmMain::SetState(const QString& Text)
{
    Panel1->setText(Text);
}

void TncPadFrmMain::REChange(QPlainTextEdit* Editor)
{
    // Text set by the program under the ncPadLoading flag does not count as a change.
    if (Editor->property("ncPadLoading").toBool())
        return;
    const QString caption = Caption(Editor);
    // Only the first change appends "*": "a.nc" becomes "a.nc*" and then stays so.
    if (!caption.endsWith('*')) {
        SetCaption(Editor, caption + "*");
        SetState("Modified");
    }
}

void TncPadFrmMain::UpdateCaret()
{
    QPlainTextEdit* editor = ActiveEditor();
    if (!editor)
        return;
    const QTextCursor cursor = editor->textCursor();
    // The position shown is the selection's start. ln counts from 1 and col from 0.
    const QTextBlock block = editor->document()->findBlock(cursor.selectionStart());
    Panel0->setText(QString("  ln %1 col %2")
                        .arg(block.blockNumber() + 1)
                        .arg(cursor.selectionStart() - block.position()));
}

void TncPadFrmMain::PageControl1Change()
{
    if (!ActiveEditor())
        return;
    // The state panel follows the "*" of the newly current tab.
    SetState(Caption(ActiveEditor()).endsWith('*') ? "Modified" : "");
    UpdateCaret();
}

// Find: the dialog closes, the search starts behind a selection, and ignores nothing the dialog
// offers.
void TncPadFrmMain::FindNext()
{
    // The dialog is hidden first so that focus can return to the editor.
    FindDialog1->hide();
    QPlainTextEdit* editor = ActiveEditor();
    const QTextCursor cursor = editor->textCursor();
    const QString what = FindDialog1->FindText();
    if (NcPadFind(*editor, what, cursor.selectionEnd(), FindDialog1->WholeWord(), FindDialog1->MatchCase()))
        editor->setFocus();
    else
        Message("Unable to find \"" + what.toStdString() + "\"");
}

// Unlike FindNext, this leaves the replace dialog open.
void TncPadFrmMain::ReplaceFindNext()
{
    QPlainTextEdit* editor = ActiveEditor();
    const QString what = ReplaceDialog1->FindText();
    if (!NcPadFind(*editor, what, editor->textCursor().selectionEnd(), ReplaceDialog1->WholeWord(),
                   ReplaceDialog1->MatchCase()))
        Message("\"" + what.toStdString() + "\" not found");
}

void TncPadFrmMain::Replace(bool All)
{
    QPlainTextEdit* editor = ActiveEditor();
    if (editor->isReadOnly())
        return;
    const QString what = ReplaceDialog1->FindText();
    const bool whole = ReplaceDialog1->WholeWord(), matchCase = ReplaceDialog1->MatchCase();
    QTextCursor cursor = editor->textCursor();
    if (All) {
        // Replaces from the selection's start on. A count of 0 means nothing was found.
        if (NcPadReplaceAll(*editor, what, ReplaceDialog1->ReplaceText(), cursor.selectionStart(), whole,
                            matchCase) == 0)
            Message("\"" + what.toStdString() + "\" not found");
        return;
    }
    // The selected match is replaced, then the next one selected.
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Replaces only when the selection equals the search text under the dialog's case mode.
    // Otherwise the click just finds the next match.
    if (cursor.hasSelection() && cursor.selectedText().compare(what, cs) == 0)
        cursor.insertText(ReplaceDialog1->ReplaceText());
    editor->setTextCursor(cursor);
    // The search continues just after the replacement, or from the caret when nothing was
    // replaced.
    NcPadFind(*editor, what, cursor.position(), whole, matchCase);
    editor->setFocus();
}

QAction* TncPadFrmMain::Command(std::string_view Name) const
{
    QAction* action = Commands->Action(Name);
    // Asserts that the name maps to an action. Callers use the result with no null check.
    RASTREL_ASSERT(action);
    return action;
}

void TncPadFrmMain::EditMenuOpening()
{
    // Seen holds everything the enabled states depend on, and UpdateEnabled reads all of it.
    Seen.Clipboard = !QApplication::clipboard()->text().isEmpty();
    Seen.Selection = ActiveEditor() && ActiveEditor()->textCursor().hasSelection();
    Commands->UpdateEnabled(Seen);
}

bool TncPadFrmMain::LoadFile(QPlainTextEdit* Editor, const std::string& FileName)
{
    std::string whole;
    QByteArray bytes; // a view of whole
    QString text;
    bool latin1 = false;
    try {
        // A file that is not text is told by its first bytes, before it is read whole.
        whole = ReadWholeFile(FileName, 4096, [](const TFileStart& Start) {
            if (HoldsNul(Start.Head))
                throw ECADFileNotValid("\"" + Start.Name + "\" is not a G-code file: it holds binary data.");
        });
        // fromRawData does not copy, so bytes is valid only while whole lives, which is for the
        // rest of this function.
        bytes = QByteArray::fromRawData(whole.data(), static_cast<qsizetype>(whole.size()));
        // G-code files are ASCII; older ones may hold Windows-1252 comments, which read as Latin-1.
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8.decode(bytes);
        // One invalid UTF-8 sequence anywhere switches the whole file to Latin-1.
        latin1 = utf8.hasError();
        if (latin1)
            text = QString::fromLatin1(bytes);
    } catch (const std::bad_alloc&) {
        Message("\"" + FileName + "\" is too large to be read into the memory there is.", TMsgIcon::Error);
        return false;
    } catch (const std::exception& e) {
        Message(e.what(), TMsgIcon::Error);
        return false;
    }
    // One "\r\n" pair anywhere is enough. WriteFile then turns every line end into "\r\n", so a
    // file with mixed line ends is written back all CRLF.
    Editor->setProperty(CrLfProperty, bytes.contains("\r\n"));
    Editor->setProperty(Latin1Property, latin1);
    // The loading flag keeps REChange from marking the freshly loaded text as changed.
    Editor->setProperty("ncPadLoading", true);
    Editor->setPlainText(text);
    Editor->setProperty("ncPadLoading", false);
    Editor->document()->setModified(false);
    // A caption that is the plain file name, with no "*", marks the tab as saved.
    SetCaption(Editor, QString::fromStdString(FileName));
    return true;
}

bool TncPadFrmMain::WriteFile(QPlainTextEdit* Editor, const std::string& FileName)
{
    QString text = Editor->toPlainText();
    if (Editor->property(CrLfProperty).toBool())
        text.replace('\n', "\r\n");
    bool latin1 = Editor->property(Latin1Property).toBool();
    // Latin-1 has no byte for a character above U+00FF: written so, it would become "?".
    if (latin1 && std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; })) {
        const std::string question = "The text holds characters that the file's encoding, Latin-1, cannot "
                                     "hold. Write \"" +
                                     FileName + "\" as UTF-8?";
        if (MainWindow().MessageBox(question, EditorCaption, TMsgIcon::Question, TMsgButtons::YesNo) !=
            TMsgResult::Yes)
            return false;
        latin1 = false;
    }
    const QByteArray bytes = latin1 ? text.toLatin1() : text.toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file intact.
    QSaveFile file(QString::fromStdString(FileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Message("Cannot write \"" + FileName + "\": " + file.errorString().toStdString(), TMsgIcon::Error);
        return false;
    }
    // Set only after a successful write, so a failed one keeps the old encoding.
    Editor->setProperty(Latin1Property, latin1);
    return true;
}

void TncPadFrmMain::ApreNuovo(const std::string& FileName)
{
    // An unchanged tab of the file gives way to the one loaded now; a changed one ends in "*" and stays.
    const QString name = QString::fromStdString(FileName);
    QPlainTextEdit* old = nullptr;
    // Finds the first tab whose caption equals the name exactly. A changed tab's caption ends in
    // "*" and never matches.
    for (int i = 0; i < TabCount() && !old; ++i)
        if (ui->PageControl1->tabText(i) == name)
            old = qobject_cast<QPlainTextEdit*>(ui->PageControl1->widget(i));
    // The new tab is made before the old one is freed, so the tab widget is never empty.
    QPlainTextEdit* editor = NewTab(name);
    if (!LoadFile(editor, FileName)) {
        // On failure the new tab stays, named after the tab count (with three tabs, "Untitled3"),
        // and the old one stays too.
        SetCaption(editor, QString("Untitled%1").arg(TabCount()));
        return;
    }
    if (old)
        FreeTab(old);
}

void TncPadFrmMain::OpenFirst(const std::string& FileName)
{
    // The tab "Untitled1" made with the window gives way to the file's.
    QPlainTextEdit* first = ActiveEditor();
    QPlainTextEdit* editor = NewTab(QString::fromStdString(FileName));
    FreeTab(first);
    if (!LoadFile(editor, FileName))
        SetCaption(editor, "Untitled1");
    SetState("");
}

void TncPadFrmMain::ncPadNewClick()
{
    // The name is the tab count plus one: with two tabs the new one is "Untitled3".
    QPlainTextEdit* editor = NewTab(QString("Untitled%1").arg(TabCount() + 1));
    SetState("");
    editor->setFocus();
}

void TncPadFrmMain::OpenInto(const std::string& FileName, bool ReadOnly)
{
    QPlainTextEdit* editor = ActiveEditor();
    const QString caption = editor ? Caption(editor) : QString();
    // Loads into the current tab only when it is unnamed and unchanged. Anything else gets a new
    // tab.
    if (!editor || !NcPadIsUnnamed(caption.toStdString()) || caption.endsWith('*'))
        editor = NewTab(QString("Untitled%1").arg(TabCount() + 1));
    // ReadOnly is applied only after a successful load. A failed load leaves the tab as it was.
    if (LoadFile(editor, FileName))
        editor->setReadOnly(ReadOnly);
    SetState("");
}

void TncPadFrmMain::ncPadOpenClick(bool ReadOnly)
{
    TFileDialogRequest request;
    request.Caption = ReadOnly ? "Open Read-Only" : "Open";
    request.Filter = FileFilter;
    // The dialog starts in the configuration's CNC folder when there is a configuration.
    request.Start = AppConfig ? AppConfig->FilePath_Cnc : std::string();
    const std::string name = AskFileName(request);
    if (!name.empty())
        OpenInto(name, ReadOnly);
    SetState("");
}

bool TncPadFrmMain::ncPadSaveClick()
{
    QPlainTextEdit* editor = ActiveEditor();
    const std::string caption = Caption(editor).toStdString();
    // An unnamed text always goes through Save As.
    if (NcPadIsUnnamed(caption))
        return ncPadSaveasClick();
    // With no change, nothing is written, yet the state still reports "Wrote ".
    if (!NcPadIsChanged(caption)) {
        SetState("Wrote ");
        return true;
    }
    // The file name comes from the caption through NcPadTabName.
    const std::string name = NcPadTabName(caption);
    if (!WriteFile(editor, name))
        return false;
    SetCaption(editor, QString::fromStdString(name));
    SetState(QString::fromStdString("Wrote " + name));
    return true;
}

bool TncPadFrmMain::ncPadSaveasClick()
{
    QPlainTextEdit* editor = ActiveEditor();
    TFileDialogRequest request;
    request.Save = true;
    request.Caption = "Save As";
    request.Filter = FileFilter;
    // The dialog starts at the current tab's name.
    request.Start = NcPadTabName(Caption(editor).toStdString());
    const std::string name = AskFileName(request);
    // A cancelled dialog returns false, which AskToSave passes on as a Cancel.
    if (name.empty() || !WriteFile(editor, name))
        return false;
    SetCaption(editor, QString::fromStdString(name));
    SetState(QString::fromStdString("Wrote " + name));
    return true;
}

bool TncPadFrmMain::AskToSave(QPlainTextEdit* Editor)
{
    const std::string caption = Caption(Editor).toStdString();
    if (!NcPadIsChanged(caption))
        return true;
    // The tab is made current so the user can see which text the question is about.
    ui->PageControl1->setCurrentWidget(Editor);
    switch (MainWindow().MessageBox("Save changes to " + NcPadTabName(caption) + "?", EditorCaption,
                                    TMsgIcon::Question, TMsgButtons::YesNoCancel)) {
    case TMsgResult::Yes:
        // Only a text that was written may go: a cancelled Save As keeps the tab.
        return ncPadSaveClick();
    case TMsgResult::No:
        return true;
    default:
        return false;
    }
}

void TncPadFrmMain::FreeTab(QPlainTextEdit* Editor)
{
    if (Editor == Playing && Services.Simulation) {
        // The play loop still holds the text: it stops and lets go before the control goes.
        Services.Simulation->Stop();
        Playing = nullptr;
    }
    // The tab is removed before the editor is deleted. deleteLater defers the deletion, because
    // Close can be triggered from the editor's own context menu while the editor is still on the
    // call stack.
    ui->PageControl1->removeTab(ui->PageControl1->indexOf(Editor));
    Editor->hide();
    Editor->deleteLater();
}

bool TncPadFrmMain::Close1Click()
{
    QPlainTextEdit* editor = ActiveEditor();
    if (!AskToSave(editor))
        return false;
    // The last tab is never removed. It is emptied, made writable and renamed instead; with one
    // tab the name is "Untitled1".
    if (TabCount() > 1) {
        FreeTab(editor);
    } else {
        editor->setProperty("ncPadLoading", true);
        editor->clear();
        editor->setProperty("ncPadLoading", false);
        editor->setReadOnly(false);
        SetCaption(editor, QString("Untitled%1").arg(TabCount()));
    }
    // Updates the state panel and the caret for whichever tab is now current.
    PageControl1Change();
    return true;
}

void TncPadFrmMain::ncPadMovetoNextTabClick()
{
    // Wraps around, so from the last tab it goes back to the first.
    if (TabCount() > 0)
        ui->PageControl1->setCurrentIndex((ui->PageControl1->currentIndex() + 1) % TabCount());
}

void TncPadFrmMain::ncPadToggleReadonlyClick(bool On)
{
    // Expects a current editor.
    ActiveEditor()->setReadOnly(On);
    SetState(On ? "Read-only is ON" : "Read-only is OFF");
}

// ---- Window ---------------------------------------------------------------------------------------

void TncPadFrmMain::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    // Qt shows a window again after a minimise: the first showing alone sets it up.
    if (Shown)
        return;
    Shown = true;
    GuardedCall([&] {
        // The saved geometry is used only once a width has been stored; closeEvent stores it.
        if (AppConfig && AppConfig->EditorWidth > 0)
            setGeometry(AppConfig->EditorLeft, AppConfig->EditorTop, AppConfig->EditorWidth,
                        AppConfig->EditorHeight);
        if (ActiveEditor())
            ActiveEditor()->setFocus();
        // The simulation starts only if the menu entry is checked. SimStarted records this so that
        // closeEvent ends it once.
        if (Command("mnuSimIso")->isChecked() && Services.Simulation) {
            dckSim->show();
            // The limits are unknown until a play finds them.
            Seen.LimitsKnown = false;
            Commands->UpdateEnabled(Seen);
            Services.Simulation->Start();
            SimStarted = true;
        }
    });
}

void TncPadFrmMain::closeEvent(QCloseEvent* Event)
{
    // Every changed text is asked about first; a Cancel closes nothing and ends nothing.
    for (int i = 0; i < TabCount(); ++i)
        if (!AskToSave(qobject_cast<QPlainTextEdit*>(ui->PageControl1->widget(i)))) {
            Event->ignore();
            return;
        }
    // The limits panel closes through its own click handler, so LimitsBox is told it went.
    if (QAction* limits = Command("sbtIsoLimits"); limits->isChecked()) {
        limits->setChecked(false);
        sbtIsoLimitsClick(false);
    }
    if (Services.Simulation) {
        if (Services.Simulation->Running())
            sbtStopClick();
        // End is called only if showEvent called Start.
        if (SimStarted)
            Services.Simulation->End();
        SimStarted = false;
    }
    // The geometry is stored for the next window's showEvent.
    if (AppConfig) {
        AppConfig->EditorLeft = geometry().left();
        AppConfig->EditorTop = geometry().top();
        AppConfig->EditorWidth = geometry().width();
        AppConfig->EditorHeight = geometry().height();
    }
    // While a play still runs, the window must stay until it has ended.
    if (Playing)
        setAttribute(Qt::WA_DeleteOnClose, false);
    // Once accepted, WA_DeleteOnClose deletes the window, unless a play cleared it above;
    // PlayEnded then deletes the window instead.
    Event->accept();
}

void TncPadFrmMain::dragEnterEvent(QDragEnterEvent* Event)
{
    // Accepts any drag that carries URLs. DropFiles then decides.
    if (Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
}

void TncPadFrmMain::dropEvent(QDropEvent* Event)
{
    if (DropFiles(Event->mimeData()->urls()))
        Event->acceptProposedAction();
}

bool TncPadFrmMain::DropFiles(const QList<QUrl>& Urls)
{
    // Only the first file is opened.
    if (Urls.isEmpty() || !Urls.front().isLocalFile())
        return false;
    const QString name = Urls.front().toLocalFile();
    // Names of 255 characters or more are refused.
    if (name.size() >= 255)
        return false;
    GuardedCall([&] { OpenInto(name.toStdString(), false); });
    activateWindow();
    return true;
}

bool TncPadFrmMain::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonPress) {
        UpdateCaret();
        // Returns false so the editor still handles the press.
        return false;
    }
    if (Event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(Event);
    // Watched may be the viewport, which is not a QPlainTextEdit. Keys are handled only when they
    // arrive on the editor itself.
    QPlainTextEdit* editor = qobject_cast<QPlainTextEdit*>(Watched);
    if (!editor)
        return false;
    // Ctrl+Tab cycles through the tabs instead of inserting a tab character.
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
        ncPadMovetoNextTabClick();
        return true;
    }
    // In a read-only text, Space pages down as in a viewer.
    if (key->key() == Qt::Key_Space && editor->isReadOnly()) {
        editor->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    }
    // Only a plain Enter is taken; Shift+Enter and similar keys pass through unchanged.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !editor->isReadOnly() &&
        key->modifiers() == Qt::NoModifier) {
        AutoIndent(editor);
        UpdateCaret();
        return true;
    }
    return false;
}

// A new line starts with the blanks of the line before, as far as the caret was.
void TncPadFrmMain::AutoIndent(QPlainTextEdit* Editor)
{
    QTextCursor cursor = Editor->textCursor();
    const QTextBlock block = Editor->document()->findBlock(cursor.selectionStart());
    // Only the text before the caret counts. A line "    G1 X0" with the caret at column 2 gives
    // before = "  ", so the new line starts with two blanks.
    const QString before = block.text().left(cursor.selectionStart() - block.position());
    qsizetype blanks = 0;
    while (blanks < before.size() && (before[blanks] == u' ' || before[blanks] == u'\t'))
        ++blanks;
    // insertText replaces any selection with the line break.
    cursor.insertText("\n" + before.left(blanks));
    Editor->setTextCursor(cursor);
}

// ---- Simulation ------------------------------------------------------------------------------------

void TncPadFrmMain::sbtPlayClick()
{
    TNcPadSimulation* sim = Services.Simulation;
    if (!sim || !ActiveEditor())
        return;
    // When a dialect warning is needed, the first play only shows it and returns. The next click
    // plays.
    if (sim->NeedsDialectWarning() && FirstPlay) {
        FirstPlay = false;
        MainWindow().MessageBox(GetLangString(782), GetLangString(450), TMsgIcon::Warning, TMsgButtons::Ok);
        return;
    }
    // A play stopped under a closed tab may still be ending.
    if (sim->Running())
        return;
    Seen.Playing = true;
    if (sim->LimitsValid())
        Seen.LimitsKnown = true;
    Commands->UpdateEnabled(Seen);
    Command("sbtPlay")->setIcon(NcPadSimIcon(*this, 2));
    // This is the editor being played. FreeTab stops the play if its tab closes.
    Playing = ActiveEditor();
    PlayRunning = true;
    // QPointers are used because the callbacks may run after the window or the field has been
    // deleted.
    QPointer<TncPadFrmMain> self(this);
    QPointer<QLineEdit> z(txtCurrentZ);
    sim->PlayEnded = [self] {
        if (self)
            self->PlayEnded();
    };
    sim->Play(Playing, [z](const QString& text) {
        if (z)
            z->setText(text);
    });
    // The play goes on in the simulator's timer and tells its end; one that has ended within the
    // call ends here. The window may have been closed during it.
    if (self && !sim->Running())
        PlayEnded();
}

void TncPadFrmMain::PlayEnded()
{
    // exchange makes a second call do nothing. PlayEnded can arrive both from the callback and
    // from sbtPlayClick.
    if (!std::exchange(PlayRunning, false))
        return;
    Playing = nullptr;
    Command("sbtPlay")->setIcon(NcPadSimIcon(*this, 1));
    Seen.Playing = false;
    Commands->UpdateEnabled(Seen);
    // A window closed during the play stayed for it; it goes now.
    if (!isVisible() && !testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

void TncPadFrmMain::sbtStopClick()
{
    // Playing is left set here. PlayEnded clears it when the simulation reports the end.
    Command("sbtPlay")->setIcon(NcPadSimIcon(*this, 1));
    if (Services.Simulation)
        Services.Simulation->Stop();
    Seen.Playing = false;
    Commands->UpdateEnabled(Seen);
}

void TncPadFrmMain::sbtPlayOrStopClick()
{
    // A non-null Playing means a play is on.
    if (Playing)
        sbtStopClick();
    else
        sbtPlayClick();
}

void TncPadFrmMain::sbtToStartClick()
{
    if (Services.Simulation && ActiveEditor())
        Services.Simulation->Rewind(*ActiveEditor());
}

void TncPadFrmMain::sbtStepClick()
{
    if (Services.Simulation && ActiveEditor())
        Services.Simulation->Step(*ActiveEditor());
}

void TncPadFrmMain::sbtIsoLimitsClick(bool Down)
{
    if (!Down) {
        // Deleting the panel also deletes LimitGrid, its child, so both pointers are cleared.
        delete pnlNcLimit;
        pnlNcLimit = nullptr;
        LimitGrid = nullptr;
        if (Services.LimitsBox)
            Services.LimitsBox(false, {});
        return;
    }
    if (!Services.Simulation)
        return;
    const TNcLimits limits = Services.Simulation->Limits();
    pnlNcLimit = new QWidget(this);
    pnlNcLimit->setObjectName("pnlNcLimit");
    LimitGrid = new QTableWidget(6, 1, pnlNcLimit);
    LimitGrid->setHorizontalHeaderLabels({QString::fromStdString(GetLangToolWin("grpIsoLimits.Caption"))});
    const char* const rows[] = {"lblIsoa", "lblIsob", "lblIsoc", "lblIsod", "lblIsoe", "lblIsof"};
    // The values follow the label rows a to f. For Z, the maximum comes before the minimum.
    const double values[] = {limits.MinX, limits.MaxX, limits.MinY, limits.MaxY, limits.MaxZ, limits.MinZ};
    QStringList gutter;
    for (int i = 0; i < 6; ++i) {
        gutter << QString::fromStdString(GetLangToolWin(std::string(rows[i]) + ".Caption"));
        auto* item = new QTableWidgetItem(QString::fromStdString(FormatCoord(values[i])));
        item->setBackground(Qt::yellow);
        LimitGrid->setItem(i, 0, item);
    }
    LimitGrid->setVerticalHeaderLabels(gutter);
    LimitGrid->verticalHeader()->setFixedWidth(100);
    LimitGrid->horizontalHeader()->setStretchLastSection(true);
    // The panel is seven rows high (the header plus six rows), plus 5 pixels.
    const int height = 7 * LimitGrid->verticalHeader()->defaultSectionSize() + 5;
    // x is the toolbar width minus 250. y is the window height minus 220 when the panel fits, and
    // 0 otherwise.
    pnlNcLimit->setGeometry(dckSim->width() - 250, height < this->height() ? this->height() - 220 : 0, 240,
                            height);
    LimitGrid->setGeometry(0, 0, 240, height);
    pnlNcLimit->show();
    if (Services.LimitsBox)
        Services.LimitsBox(true, limits);
}

// ---- Tools --------------------------------------------------------------------------------------

TncPadFindDialog& TncPadFrmMain::FindDialog()
{
    return *FindDialog1;
}

TncPadFindDialog& TncPadFrmMain::ReplaceDialog()
{
    return *ReplaceDialog1;
}

void TncPadFrmMain::GoToLine(long long Line)
{
    QPlainTextEdit* editor = ActiveEditor();
    const int count = editor->document()->blockCount();
    // Line 0 is the first line and a line past the end the last.
    const int line = int(std::clamp<long long>(Line, 1, count));
    QTextCursor cursor(editor->document()->findBlockByNumber(line - 1));
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
    editor->setFocus();
}

void TncPadFrmMain::ncPadGototoLineClick()
{
    if (ncPadFrmGoLine->exec() == QDialog::Accepted)
        GoToLine(ncPadFrmGoLine->Line());
}

void TncPadFrmMain::ShowSimulationBar(bool Show)
{
    if (dckSim)
        dckSim->setVisible(Show);
}

void TncPadFrmMain::ncPadFeedSpeedClick()
{
    if (Services.FeedSpeed)
        Services.FeedSpeed->exec();
}

void TncPadFrmMain::ncPadShortcutsClick()
{
    ncPadFrmKList->show();
    ncPadFrmKList->raise();
}

void TncPadFrmMain::ncPadAboutClick()
{
    ncPadFrmAbout->exec();
}

void TncPadFrmMain::ncPadBaseconverterClick()
{
    ncPadFrmUtil->show();
    ncPadFrmUtil->raise();
}

void TncPadFrmMain::ncPadWordCountClick()
{
    QPlainTextEdit* editor = ActiveEditor();
    const QTextCursor cursor = editor->textCursor();
    if (cursor.hasSelection()) {
        Message("Words in selected text: " +
                std::to_string(NcPadWordCount(
                    cursor.selectedText().replace(QChar::ParagraphSeparator, '\n').toStdString())));
        return;
    }
    const QString text = editor->toPlainText();
    // Lines are the block count, so an empty text counts as one line.
    Message("Lines: " + std::to_string(editor->document()->blockCount()) +
            ", words: " + std::to_string(NcPadWordCount(text.toStdString())) + ".");
}

void TncPadFrmMain::ncPadAddlinenumbersClick()
{
    QPlainTextEdit* editor = ActiveEditor();
    if (editor->isReadOnly())
        return;
    QTextCursor cursor(editor->document());
    cursor.select(QTextCursor::Document);
    // Replaces the whole text with the numbered version through a cursor spanning the document.
    cursor.insertText(QString::fromStdString(NcPadAddLineNumbers(editor->toPlainText().toStdString())));
}

void TncPadFrmMain::ncPadInsertdateandtimeClick()
{
    // Put in at the caret directly: the clipboard keeps what the user had there.
    if (!ActiveEditor()->isReadOnly())
        ActiveEditor()->insertPlainText(
            QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}

void TncPadFrmMain::ncPadPrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    if (!AskPrinter(printer))
        return;
    PrintTo(printer);
}

void TncPadFrmMain::PrintTo(QPrinter& Printer)
{
    QPlainTextEdit* editor = ActiveEditor();
    // Blanks and line ends at the end make no page of their own.
    QString text = editor->toPlainText();
    qsizetype end = text.size();
    // Drops trailing characters below code 33, that is spaces and control characters.
    while (end > 0 && text[end - 1].unicode() < 33)
        --end;
    text.truncate(end);
    Printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&Printer)) {
        Message("The printer cannot be started.", TMsgIcon::Error);
        return;
    }
    const double dx = Printer.logicalDpiX(), dy = Printer.logicalDpiY();
    const QRect page = Printer.pageLayout().fullRectPixels(Printer.resolution());
    // Margins of 1 inch left and bottom, 3/4 inch top and right.
    const QRectF body(dx, 0.75 * dy, page.width() - 1.75 * dx, page.height() - 1.75 * dy);
    QTextDocument document;
    // The layout is made against the printer so that the text is measured at the printer's
    // resolution.
    document.documentLayout()->setPaintDevice(&Printer);
    document.setDefaultFont(editor->font());
    document.setDocumentMargin(0);
    document.setPlainText(text);
    document.setPageSize(body.size());
    // At least one page is printed, even for an empty text.
    const int pages = std::max(1, document.pageCount());
    const QString caption = QString::fromStdString(NcPadTabName(Caption(editor).toStdString()));
    QFont small = editor->font();
    painter.setFont(small);
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            Printer.newPage();
        const QString number = QString("Page: %1").arg(p + 1);
        // The bands lie half an inch from the top and half an inch from the bottom. PageNumberPos
        // and FileNamePos of 0 or 1 pick a band, and any other value prints nothing.
        const double bandY[] = {dy / 2, page.height() - dy / 2};
        if (PageNumberPos < 2)
            painter.drawText(QPointF(dx / 2, bandY[PageNumberPos]), number);
        if (FileNamePos < 2) {
            double x = dx;
            // Beside the page number when both share a band.
            if (PageNumberPos == FileNamePos)
                x = std::max(x, dx / 2 + painter.fontMetrics().horizontalAdvance(number + "    "));
            painter.drawText(QPointF(x, bandY[FileNamePos]), caption);
        }
        painter.save();
        // Shifts page p's slice of the document into the body. For p = 1, the part starting at y =
        // body.height() is drawn at the body's top.
        painter.translate(body.left(), body.top() - p * body.height());
        document.drawContents(&painter, QRectF(0, p * body.height(), body.width(), body.height()));
        painter.restore();
    }
    painter.end();
}

// ---- The program's entry -------------------------------------------------------------------------

void ShowNcEditor(const std::string& FileName, const TNcPadServices& Services)
{
    if (!ncPadFrmMain) {
        // The first call builds the window, which stays on top of the others.
        auto* window = new TncPadFrmMain(Services);
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
        if (!FileName.empty())
            window->OpenFirst(FileName);
        window->show();
        return;
    }
    ncPadFrmMain->show();
    ncPadFrmMain->raise();
    ncPadFrmMain->activateWindow();
    // An open window gets the file in a new tab through ApreNuovo.
    if (!FileName.empty())
        ncPadFrmMain->ApreNuovo(FileName);
}

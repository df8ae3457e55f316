/*
 * The tool window, a Qt tool window over the main window whose tab widget holds one sheet per
 * command page, each found by the sheet's object name through the table of tab names. Its
 * construction builds the drawing, tool, text, label and tracing pages and adds a Close button to
 * the result-only pages; FinishStart then sets the tab captions and hides the tab bar. ShowPages
 * shows only the tabs a command asks for, runs the first tab's click handler and shows the window;
 * that show switches the main window's input off. A hide by the program, not by the window system,
 * cancels a running operation and runs the hide handlers once. The Control methods read and set
 * page controls by object name, whatever their Qt type.
 */
#include "UnitToolWin.h"

#include "ui_UnitToolWin.h"

#include "CommentEditBinding.h"
#include "DrawingPages.h"
#include "LabelPage.h"
#include "MachiningPages.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVVariabili.h"
#include "TextPages.h"
#include "ToolPages.h"
#include "TracingPage.h"
#include "UnitConfig.h"
#include "UnitMain.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

// Starts null; the tool window while the program runs.
TfrmToolWin* frmToolWin = nullptr;

namespace {
// The pages that only show a result, with the name of their Close button.
const std::pair<const char*, const char*> ResultPages[] = {{"tabExplode", "sbtExplodeClose"},
                                                           {"tabInfoDb", "sbtInfoDbClose"}};
} // namespace

// Pairs of tab name and sheet object name. The tab name keys TabClick and the language captions,
// and the sheet name is the widget's objectName; Sheet, the tab-click handler, FinishStart and
// ShowPages all look up through it.
const std::vector<std::pair<std::string, std::string>>& TfrmToolWin::TabSheets()
{
    // A function-local static, built at the first call and shared by every later one.
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"tabTextSL", "sheetTextSL"},       {"tabMirror", "sheetMirror"},
        {"tabScale", "sheetScale"},         {"tabChangeLayer", "sheetChangeLayer"},
        {"tabVectorize", "sheetVectorize"}, {"tabOffset", "sheetOffset"},
        {"tabTextTT", "sheetTextTT"},       {"tabOpen", "sheetOpen"},
        {"tabDelSmall", "sheetDelSmall"},   {"tabInfoDb", "sheetInfoDb"},
        {"tabSimulate", "sheetSimulate"},   {"tabPtAlong", "sheetPtAlong"},
        {"tabItem32", "tab36_BoltCircle"},  {"tabTranslate", "sheetTranslate"},
        {"tabRotate", "sheetRotate"},       {"tabExplode", "sheetExplodeInfo"},
        {"tabPostSel", "sheetPostSel"},     {"tabTool", "sheetTool"},
        {"tabLaserLib", "sheetLaserLib"},   {"tabLatheTool", "sheetLatheTool"},
        {"tabChain", "sheetChain"},         {"tabChainPt", "sheetChainPt"},
        {"tabLetters", "sheetLetters"},     {"tabContour", "sheetContour"},
        {"tabPocket", "sheetPocket"},       {"tabDrill", "sheetDrill"},
        {"tabSettings", "sheetSettings"},   {"tabSizeLimits", "sheetSizeLimits"},
        {"tabParallel", "sheetParallel"},   {"tabOpenR", "sheetOpenR"},
        {"tabLaserEng", "sheetLaserEng"},   {"tabLaserCut", "sheetLaserCut"},
        {"tabLatheFin", "sheetLatheFin"},   {"tabLatheRou", "sheetLatheRou"},
        {"tabGrblPanel", "sheetGbrl"},      {"tabLaserPocket", "sheetLaserPocket"},
    };
    return table;
}

TfrmToolWin::TfrmToolWin(TfrmMain& M) : QWidget(&M, Qt::Tool), ui(new Ui::TfrmToolWin), Main(M)
{
    ui->setupUi(this);
    BuildDrawingPages(*this, Main);
    // A tab clicked runs its page's handler, as ShowPages does for the page it opens with.
    connect(ui->pgCtrToolWin, &QTabWidget::tabBarClicked, this, [this](int Index) {
        // Qt reports a click that misses every tab as index -1, for which widget() gives null;
        // then no sheet matches and nothing runs.
        QWidget* clicked = ui->pgCtrToolWin->widget(Index);
        for (const auto& [tab, sheet] : TabSheets())
            if (clicked && clicked->objectName().toStdString() == sheet) {
                // The loop stops at the first matching sheet; a tab with no handler, or an empty
                // one, does nothing.
                if (auto handler = TabClick.find(tab); handler != TabClick.end() && handler->second)
                    GuardedCall([&] { handler->second(clicked); });
                return;
            }
    });
    ToolPages = new TToolPages(*this);
    TextPages = new TTextPages(*this);
    LabelPage = new TLabelPage(*this);
    // The tracing page fills the vectorize sheet with no margin; without that sheet it is not
    // made.
    if (QWidget* sheet = Sheet("tabVectorize")) {
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        TracingPage = new TTracingPage(sheet);
        // Not a second "sheetVectorize": the sheet is found by that name.
        TracingPage->setObjectName("pnlVectorize");
        layout->addWidget(TracingPage);
        // Closing the page hides the whole window, which runs FormHide.
        TracingPage->OnClose = [this] { hide(); };
        // While the trace runs, the main window's input is off and this window's close is refused
        // (closeEvent).
        TracingPage->OnJob = [this](bool Running) { Main.SetJobRunning(Running); };
        // Runs the main window's layer dialog, then returns the current layer, or -1 when there is
        // no drawing.
        TracingPage->OnChooseLayer = [this] {
            Main.Hooks.LayerDialog();
            return Drawing ? int(Drawing->CurrentLayer) : -1;
        };
    }
    // Only result sheets that already have a layout get the button, named from ResultPages so it
    // can be found by name.
    for (const auto& [tab, name] : ResultPages)
        if (QWidget* sheet = Sheet(tab); sheet && sheet->layout()) {
            auto* close = new QPushButton("Close", sheet);
            close->setObjectName(name);
            sheet->layout()->addWidget(close);
            connect(close, &QPushButton::clicked, this, [this] { hide(); });
        }
}

// Marks the window released, so hideEvent no longer runs FormHide.
TfrmToolWin::~TfrmToolWin()
{
    FReleased = true;
}

QTabWidget* TfrmToolWin::Pages() const
{
    return ui->pgCtrToolWin;
}

// A tab outside the table, or a sheet not found among the descendants, gives null.
QWidget* TfrmToolWin::Sheet(const std::string& Tab) const
{
    for (const auto& [tab, sheet] : TabSheets())
        if (tab == Tab)
            return findChild<QWidget*>(QString::fromStdString(sheet));
    return nullptr;
}

// The page fills the tab's sheet with no margin.
void TfrmToolWin::HostPage(const std::string& Tab, QWidget* Page)
{
    QWidget* sheet = Sheet(Tab);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Page);
}

// AppConfig must exist here, because it is used without a check.
void TfrmToolWin::FinishStart()
{
    // The tab items' own captions.
    for (const auto& [tab, sheet] : TabSheets()) {
        // A tab with no caption in the language texts keeps the one it was designed with.
        const std::string caption = GetLangToolWinCaption(tab);
        if (QWidget* w = Sheet(tab); w && !caption.empty())
            ui->pgCtrToolWin->setTabText(ui->pgCtrToolWin->indexOf(w), QString::fromStdString(caption));
    }
    // Hidden by default; ShowPages shows the bar again only for more than one tab.
    ui->pgCtrToolWin->tabBar()->hide();
    // Records the window's place, so the first FormShow, which moves to these values, keeps the
    // window where it is.
    AppConfig->ToolWinLeft = x();
    AppConfig->ToolWinTop = y();
}

// Does nothing while the window shows or when Tabs is empty, so a second command cannot replace
// shown pages. For example, {"tabTranslate","tabRotate"} hides every tab, shows these two, makes
// Translate current, shows the tab bar because there are two, and runs Translate's handler.
void TfrmToolWin::ShowPages(const std::vector<std::string>& Tabs, const std::string& CaptionKey,
                            int32_t ClientWidth, int32_t ClientHeight)
{
    if (isVisible() || Tabs.empty())
        return;
    // Pages still waiting to be made are made before their sheets are touched.
    MakeWaitingPagesOnce();
    FShownTabs = Tabs;
    QTabWidget* pages = ui->pgCtrToolWin;
    pages->tabBar()->hide();
    setWindowTitle(QString::fromStdString(GetLangToolWin(CaptionKey)));
    resize(ClientWidth, ClientHeight);
    for (int i = 0; i < pages->count(); ++i)
        pages->setTabVisible(i, false);
    // A tab whose sheet is not found is skipped.
    for (auto t = Tabs.rbegin(); t != Tabs.rend(); ++t)
        if (QWidget* sheet = Sheet(*t))
            pages->setTabVisible(pages->indexOf(sheet), true);
    QWidget* first = Sheet(Tabs.front());
    if (first)
        pages->setCurrentWidget(first);
    if (Tabs.size() > 1)
        pages->tabBar()->show();
    // The handler runs before show(), so what it sets up is in place when showEvent runs FormShow.
    if (auto handler = TabClick.find(Tabs.front()); first && handler != TabClick.end() && handler->second)
        handler->second(first);
    show();
    raise();
}

// Each handler runs at the next hide only; FormHide then drops it.
void TfrmToolWin::AddHideHandler(std::function<void()> Handler)
{
    FHideHandlers.push_back(std::move(Handler));
}

void TfrmToolWin::MakeWaitingPagesOnce()
{
    // std::exchange empties MakeWaitingPages before the call, so a call from inside make, or any
    // later call, does nothing.
    if (const std::function<void()> make = std::exchange(MakeWaitingPages, nullptr))
        make();
}

void TfrmToolWin::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // Shows by the window system, such as the main window being restored, neither make pages nor
    // reposition the window.
    if (!Event->spontaneous()) {
        MakeWaitingPagesOnce();
        FormShow();
    }
}

bool TfrmToolWin::ShowsResultOnly() const
{
    // True only when every shown tab is a result page, and false with no tabs shown;
    // {"tabExplode"} gives true, while {"tabExplode","tabOffset"} gives false.
    return !FShownTabs.empty() &&
           std::all_of(FShownTabs.begin(), FShownTabs.end(), [](const std::string& Tab) {
               return std::any_of(std::begin(ResultPages), std::end(ResultPages),
                                  [&](const auto& Page) { return Tab == Page.first; });
           });
}

void TfrmToolWin::CloseResult()
{
    if (isVisible() && ShowsResultOnly())
        hide();
}

bool TfrmToolWin::Shows(const std::string& Tab) const
{
    // Compares the current sheet with the tab's sheet; an unknown tab gives null, which matches
    // only a tab widget with no current page.
    return isVisible() && ui->pgCtrToolWin->currentWidget() == Sheet(Tab);
}

void TfrmToolWin::FormShow()
{
    // A result-only window leaves the main window's input toolbars and side panel on; any other
    // window switches them off.
    Main.SetCommandPagesShown(!ShowsResultOnly());
    if (AppConfig)
        move(AppConfig->ToolWinLeft, AppConfig->ToolWinTop);
}

void TfrmToolWin::hideEvent(QHideEvent* Event)
{
    QWidget::hideEvent(Event);
    // A hide by the window system (the main window minimised) is no hide of the command.
    if (!Event->spontaneous() && !FReleased)
        GuardedCall([this] { FormHide(); });
}

void TfrmToolWin::closeEvent(QCloseEvent* Event)
{
    // A page's job (a trace) works on what the page holds, which its hide frees: the window stays
    // until the job ends, and the job's own Stop ends it sooner.
    if (Main.JobRunning()) {
        // Ignoring the event keeps the window open; QWidget's own handler accepts it.
        Event->ignore();
        return;
    }
    QWidget::closeEvent(Event);
}

void TfrmToolWin::FormHide()
{
    // The main window's input comes back on first, before the cancel and the handlers run.
    Main.SetCommandPagesShown(false);
    if (CADProgram && CADProgram->OperationRunning) {
        // The command is cancelled, not done.
        LayerOpPending = false;
        CADProgram->SendUserEvent(ueCancel);
    }
    // Each handler once, also when one of them adds another.
    std::vector<std::function<void()>> handlers;
    handlers.swap(FHideHandlers);
    for (const auto& h : handlers)
        GuardedCall(h);
    // The pages keep what was typed into a comment edit still focused, and free its binding.
    if (MachiningPages)
        MachiningPages->FormHide();
    OpCommentBinding.reset();
    // The place is saved for the next FormShow.
    if (AppConfig) {
        AppConfig->ToolWinLeft = x();
        AppConfig->ToolWinTop = y();
    }
    if (DrawingView)
        DrawingView->ResetOverlay();
}

void TfrmToolWin::keyPressEvent(QKeyEvent* Event)
{
    // Esc sets the global UserBreak flag and is not passed on; other keys get QWidget's handling.
    if (Event->key() == Qt::Key_Escape) {
        UserBreak = true;
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TfrmToolWin::ReleaseObjects()
{
    // Hides while FReleased is still false, so a visible window runs FormHide and its handlers one
    // last time; later hides do not.
    hide();
    FReleased = true;
    FHideHandlers.clear();
    ToolPages->Release();
}

// ---- controls by name

std::string TfrmToolWin::ControlText(const std::string& Name) const
{
    // Only the first child with that name is read; a missing name or another control type gives an
    // empty string, and a combo box gives its current text.
    QWidget* w = findChild<QWidget*>(QString::fromStdString(Name));
    QString text;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        text = e->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
        text = l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        text = g->title();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        text = b->text();
    else if (auto* c = qobject_cast<QComboBox*>(w))
        text = c->currentText();
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        text = p->toPlainText();
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        text = t->toPlainText();
    return text.toStdString();
}

void TfrmToolWin::SetControlText(const std::string& Name, const std::string& Text)
{
    // A combo box takes the text only when editable, and any other type or a missing name is left
    // as it is.
    QWidget* w = findChild<QWidget*>(QString::fromStdString(Name));
    const QString text = QString::fromStdString(Text);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable())
        c->setEditText(text);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        t->setPlainText(text);
}

bool TfrmToolWin::ControlChecked(const std::string& Name) const
{
    // A missing name or a control that is not a button gives false.
    auto* b = findChild<QAbstractButton*>(QString::fromStdString(Name));
    return b && b->isChecked();
}

int32_t TfrmToolWin::ControlItemIndex(const std::string& Name) const
{
    // A combo box gives its current index; a group box gives the index of its first checked button
    // among all its button descendants in findChildren order; anything else, or no checked button,
    // gives -1.
    QWidget* w = findChild<QWidget*>(QString::fromStdString(Name));
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentIndex();
    // A radio group: the index of its checked button among its buttons.
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        const QList<QAbstractButton*> buttons = g->findChildren<QAbstractButton*>();
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                return i;
    }
    return -1;
}

void TfrmToolWin::SetControlItemIndex(const std::string& Name, int32_t Index)
{
    QWidget* w = findChild<QWidget*>(QString::fromStdString(Name));
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->setCurrentIndex(Index);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        const QList<QAbstractButton*> buttons = g->findChildren<QAbstractButton*>();
        // Out-of-range indexes are ignored for groups; for combo boxes Qt's handling applies.
        if (Index >= 0 && Index < buttons.size())
            buttons[Index]->setChecked(true);
    }
}

std::vector<std::string> TfrmToolWin::ControlItems(const std::string& Name) const
{
    // Empty for a missing name or a control that is not a combo box.
    std::vector<std::string> items;
    if (auto* c = findChild<QComboBox*>(QString::fromStdString(Name)))
        for (int i = 0; i < c->count(); ++i)
            items.push_back(c->itemText(i).toStdString());
    return items;
}

void TfrmToolWin::SetControlVisible(const std::string& Name, bool Visible)
{
    // An unknown name is ignored.
    if (QWidget* w = findChild<QWidget*>(QString::fromStdString(Name)))
        w->setVisible(Visible);
}

void TfrmToolWin::FocusControl(const std::string& Name)
{
    // An unknown name is ignored.
    if (QWidget* w = findChild<QWidget*>(QString::fromStdString(Name)))
        w->setFocus();
}

#pragma once
// The G-code editor ncPad (`TncPadFrmMain`, form UnitNcPad.ui): a tabbed plain-text editor in a
// window of its own, with a simulation toolbar that replays the NC program of the current tab. A
// tab's caption is its file's path or "Untitled" and a number, with "*" while changed. Its tools
// (search and replace, printing, go to line, the small dialogs) are in NcPadTools; its commands,
// their menus and the one place that enables them, in NcPadCommands.
//
// Closing a tab or the window asks about changed texts first and closes nothing on Cancel (also
// when a Save As is cancelled); only then does a play stop and the simulation end. A tab closed
// while it is played stops the play first; its text control goes once the play has let go of it.
#include "NcPadCommands.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Ui {
class TncPadFrmMain;
}
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QSlider;
class QTableWidget;
class QToolBar;
class TncPadFindDialog;
class TncPadFrmAbout;
class TncPadFrmGoLine;
class TncPadFrmKList;
class TncPadFrmUtil;

// The box of the program's NC limits.
struct TNcLimits {
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, MinZ = 0, MaxZ = 0;
};

// What the editor asks of the simulator's NC-text simulation.
class TNcPadSimulation {
public:
    virtual ~TNcPadSimulation() = default;
    virtual void Start() = 0;
    virtual void End() = 0;
    // The program's dialect is not one the simulation reads as it stands (ISO, laser, lathe).
    virtual bool NeedsDialectWarning() const = 0;
    // Plays the text from its caret; ShowZ gets the current Z. The play may go on after the call
    // has returned: PlayEnded is then called at its end, and Running is true until then. Text
    // may be closed while the play runs: it is then null.
    virtual void Play(const QPointer<QPlainTextEdit>& Text,
                      const std::function<void(const QString&)>& ShowZ) = 0;
    virtual void Step(QPlainTextEdit& Text) = 0;
    virtual void Rewind(QPlainTextEdit& Text) = 0;
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    virtual int SpeedLevel() const = 0;
    virtual void SetSpeed(int Level) = 0;
    virtual bool LimitsValid() const = 0;
    virtual TNcLimits Limits() const = 0;

    // Set by the editor that plays: a play that went on after Play returned has ended.
    std::function<void()> PlayEnded;
};

// What the editor is given by the program that opens it.
struct TNcPadServices {
    TNcPadSimulation* Simulation = nullptr; // none: the simulation toolbar stays off
    QDialog* FeedSpeed = nullptr;           // the calculator, made once at start
    std::string PostName;                   // the post-processor shown beside the toolbar
    // Shows (Limits given) or hides the box of the NC limits in the drawing view.
    std::function<void(bool Show, const TNcLimits& Limits)> LimitsBox;
};

class TncPadFrmMain : public QMainWindow {
public:
    explicit TncPadFrmMain(TNcPadServices Services);
    ~TncPadFrmMain() override;
    TncPadFrmMain(const TncPadFrmMain&) = delete;
    TncPadFrmMain& operator=(const TncPadFrmMain&) = delete;

    // Frees an unchanged tab of FileName, then opens the file in a new tab.
    void ApreNuovo(const std::string& FileName);
    // The window's first file, in place of the new text it was made with.
    void OpenFirst(const std::string& FileName);
    // The text control of the active tab, every command's target.
    QPlainTextEdit* ActiveEditor() const;
    int TabCount() const;
    std::string TabCaption(int Index) const;
    QString StatusText(int Panel) const;

    // How the print command asks for a printer; a test answers it. False: cancelled.
    static std::function<bool(QPrinter& Printer)> AskPrinter;

    // The action of a command of NcPadCommandTable by its name.
    QAction* Command(std::string_view Name) const;

    // The commands, as the table's handlers run them.
    void ncPadNewClick();
    void ncPadOpenClick(bool ReadOnly = false);
    bool ncPadSaveClick();
    bool ncPadSaveasClick();
    bool Close1Click();
    void ncPadMovetoNextTabClick();
    void ncPadToggleReadonlyClick(bool On);
    void ncPadPrintClick();
    void ncPadGototoLineClick();
    void ncPadBaseconverterClick();
    void ncPadWordCountClick();
    void ncPadAddlinenumbersClick();
    void ncPadInsertdateandtimeClick();
    void ncPadFeedSpeedClick();
    void ncPadShortcutsClick();
    void ncPadAboutClick();
    // The simulation toolbar shown or hidden.
    void ShowSimulationBar(bool Show);
    // The status bar's line and column of the caret.
    void UpdateCaret();
    void GoToLine(long long Line);
    // Files dropped on the window: the first one opens. False when none could.
    bool DropFiles(const QList<QUrl>& Urls);
    void sbtPlayClick();
    void sbtStopClick();
    // The play has ended: the play button and the commands as before it.
    void PlayEnded();
    // The play button: a stop while a play runs.
    void sbtPlayOrStopClick();
    void sbtToStartClick();
    void sbtStepClick();
    // The limits' table beside the text and their box in the drawing view, shown or hidden.
    void sbtIsoLimitsClick(bool Down);
    TncPadFindDialog& FindDialog();
    TncPadFindDialog& ReplaceDialog();
    TncPadFrmGoLine& GoLineDialog() const { return *ncPadFrmGoLine; }
    TncPadFrmUtil& UtilDialog() const { return *ncPadFrmUtil; }
    // Prints the active tab's text with the page number and file name options.
    void PrintTo(QPrinter& Printer);
    // 0 header, 1 footer, 2 none.
    int PageNumberPos = 0;
    int FileNamePos = 2;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPlainTextEdit* NewTab(const QString& Caption);
    bool LoadFile(QPlainTextEdit* Editor, const std::string& FileName);
    bool WriteFile(QPlainTextEdit* Editor, const std::string& FileName);
    void SetCaption(QPlainTextEdit* Editor, const QString& Caption);
    QString Caption(QPlainTextEdit* Editor) const;
    // The question about a changed tab: false when the user cancelled (or a save failed).
    bool AskToSave(QPlainTextEdit* Editor);
    void FreeTab(QPlainTextEdit* Editor);
    void OpenInto(const std::string& FileName, bool ReadOnly);
    void REChange(QPlainTextEdit* Editor);
    void SetState(const QString& Text);
    void PageControl1Change();
    // The Edit menu opens: its items follow the selection and the clipboard of now.
    void EditMenuOpening();
    void BuildSimBar();
    void AutoIndent(QPlainTextEdit* Editor);
    // The find and replace dialogs' buttons.
    void FindNext();
    void ReplaceFindNext();
    void Replace(bool All);

    std::unique_ptr<Ui::TncPadFrmMain> ui;
    TNcPadServices Services;
    std::unique_ptr<TNcPadCommands> Commands;
    // What the commands' enabling last read.
    TNcPadState Seen;
    QLabel* Panel0 = nullptr;
    QLabel* Panel1 = nullptr;
    QToolBar* dckSim = nullptr;
    QLineEdit* txtCurrentZ = nullptr;
    QLabel* lblSimFor = nullptr;
    QSlider* TrackBar1 = nullptr;
    QWidget* pnlNcLimit = nullptr;
    QTableWidget* LimitGrid = nullptr;
    std::unique_ptr<TncPadFindDialog> FindDialog1;
    std::unique_ptr<TncPadFindDialog> ReplaceDialog1;
    TncPadFrmGoLine* ncPadFrmGoLine = nullptr;
    TncPadFrmKList* ncPadFrmKList = nullptr;
    TncPadFrmAbout* ncPadFrmAbout = nullptr;
    TncPadFrmUtil* ncPadFrmUtil = nullptr;
    QPointer<QPlainTextEdit> Playing;
    bool PlayRunning = false; // a play started here has not ended
    bool FirstPlay = true;
    bool Shown = false;
    bool SimStarted = false;
};

// The editor window while it is open; null otherwise.
extern QPointer<TncPadFrmMain> ncPadFrmMain;
// Shows the editor with FileName (empty: a new text), making the window when there is none.
void ShowNcEditor(const std::string& FileName, const TNcPadServices& Services);

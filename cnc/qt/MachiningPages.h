#pragma once
// The machining pages of the tool window: the three tool-library pages, the chain and drilling
// points pages and the ten parameter pages, each a form of its own that the tool window puts on
// its sheet. Opening an operation for editing loads the library of its kind, prepares the pages
// of its type and copies the operation into them; from then on each control the user changes
// goes into the operation at once, while the program's own filling of the controls writes nothing
// (ControlsReady).
//
// Which control shows which field is one table per type (ParamControls.cpp): the copy into the
// controls and the copy back read the same table, through the one lookup by name. The rules of the
// pages (which fields show and are on, which values follow, the depth check, what a type sets up)
// are the operation editor's (cnc/OperationEditor): the handlers read the controls, ask it, and
// show its answer through Show.
#include "ControlsByName.h"
#include "OperationEditor.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QAbstractButton;
class QListWidget;
class TDatiUtBase;
class TLibreriaUtBase;
class TfrmChainSet;
class TfrmCncTab;
class TOpManagerField;

class TMachiningPages : public QObject {
public:
    // The pages, not yet on any sheet.
    TMachiningPages();
    ~TMachiningPages() override;
    TMachiningPages(const TMachiningPages&) = delete;
    TMachiningPages& operator=(const TMachiningPages&) = delete;

    // The names of the pages' tab items, known before any page is made.
    static std::vector<std::string> TabNames();
    // The pages with the names of their tab items ("tabTool", "tabChain", ...).
    const std::vector<std::pair<std::string, QWidget*>>& Pages() const { return FPages; }
    QWidget* Page(std::string_view Tab) const;
    template <class W> W& Ctl(std::string_view Name) const { return Control<W>(FRoots, Name); }

    // What the tool window shows for an operation type: the tabs (none: no window), the caption's
    // key and the client size.
    struct TPageSet {
        std::vector<std::string> Tabs;
        std::string CaptionKey;
        int32_t Width = 0, Height = 0;
    };
    // Prepares the pages of the type (compensation items, buttons, help context) and answers them.
    TPageSet ImpostaDialoghi(uint8_t OpType);
    // The combos' defaults, at creation and after a language change.
    void ImpostaCombo();

    // The operation into the controls, and back: the back copy reads every field first and
    // assigns none when one is no number (message 450 / 465, false).
    void ToControls(TOpManagerField& Op);
    bool FromControls(TOpManagerField& Op);
    // A tool record and the fields of its page, the same way.
    void ToolToControls(const TDatiUtBase& Tool);
    bool ToolFromControls(TDatiUtBase& Tool);

    // Opens Op for editing: it becomes CurrentOp, its library is loaded, its pages are shown
    // through ShowPages and filled, its chains and tabs drawn.
    void BeginEdit(TOpManagerField& Op);
    // The tool window hides: the chains' display cleared, the library freed, CurrentOp released.
    // The operation itself stays: it belongs to the manager's list.
    void FormHide();
    // Tells the pages that CurrentOp is about to change or go: the dialogs that hold its chains
    // and tabs close.
    void ReleaseOperation();
    // The chain set and holding-tabs dialogs, made at the first use.
    TfrmChainSet& ChainSet();
    TfrmCncTab& TabDialog();

    TLibreriaUtBase* ToolLibrary() const { return FLibrary.get(); }
    // The list view of the current library's kind; null when none is open.
    QListWidget* LibraryList() const;
    // The list again from the library, the item Selected chosen.
    void FillLibraryList(int32_t Selected = -1);

    // The tool window's ShowPages; set by the shell.
    std::function<void(const std::vector<std::string>& Tabs, const std::string& CaptionKey, int32_t Width,
                       int32_t Height)>
        ShowPages;
    // The window's hide (the Cancel buttons); set by the shell.
    std::function<void()> HideWindow;
    // The lathe home position asked for in the coordinate dialog: X and Z on OK, none on Cancel
    // or a text that is no number; set by the shell.
    std::function<std::optional<std::pair<double, double>>(double X, double Z)> AskHomePosition;

    // Handlers the program and tests run by name, each named after the control whose change it
    // handles.
    void cboCCDirChange();
    void cboMethodChange();
    void cboLasCutMethodChange();
    void cboPocTypeChange();
    void cboLasPocTypeChange();
    void cboCycleChange();
    void speConNRoughCutsChange();
    void speConNFinishCutsChange();
    void cboToolTypeChange();
    void chkLaserGasClick();
    void setButtonFreEntExi(const char* Button);
    // The lathe feed units' captions for the configured units; at creation and after a change
    // of the units.
    void setLatheFeedUnits();
    void setButtonLatHomePos(const char* Button);
    void setButtonLatEntry(const char* Button);
    void setButtonLatExit(const char* Button);
    // The depth check of the contour or pocket page after a change of the named field.
    void DepthCheck(std::string_view Field);
    // The lead-in/out dialog from the named button; the button shows the result.
    void sbtEntExiClick(const char* Button);
    // The lathe entry (Exit false) or exit move dialog from the named button.
    void sbtLatheMoveClick(bool Exit, const char* Button);
    // The lathe home position from the coordinate dialog; the button shows it.
    void sbtLatHomePosClick(const char* Button);
    // The lathe insert dialog on the operation's lathe tool.
    void sbtToolGeoClick();
    void sbtChainLastClick();
    void sbtDelAllChainsClick();
    void sbtAddToolClick();
    void sbtModifyToolClick();
    void mnuToolDeleteClick();
    void sbtOpenLibClick();
    void sbtSaveLibClick();
    // A page opened by its tab (tabTool, tabChain ...): the status bar's hint for it and the
    // window's width; nothing for a tab that has neither.
    void TabOpened(std::string_view Tab);
    // A drop on the library list: the item under From goes before the item under To; nothing
    // when either is no item.
    void LibraryDrop(int32_t From, int32_t To);
    // The list item Index chosen: its record into the fields and into the operation's tool.
    void LibraryItemChosen(int32_t Index);

    // The depth order kept for the contour method's change.
    void RecordDepthOrder();
    // What the operation editor says of the fields, into the controls by their names.
    void Show(const TFieldStates& States);

protected:
    // The comment edits' entering and leaving.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Ties the comment edit of Op's tool page to Op's description.
    void BindComment(TOpManagerField& Op);
    // Stores what was typed into the bound comment edit, when its operation lives, and frees the
    // binding.
    void KeepTypedComment();
    // The laser engraving's raster or vector group, by the method chosen.
    void ShowEngravingMethod();
    void MakePages();
    // The handlers of the pages' controls: a field's change (a combo, a count, a switch, a depth,
    // a diameter, a stock size), a button's click, the library lists' drag, click and menu.
    void ConnectFieldChanges();
    void ConnectButtons();
    void ConnectLibraryLists();
    // The chain and drilling points pages' buttons (ChainPageHandlers.cpp).
    void ConnectChainPage();
    // The operation's last chain, or all of them with every holding tab, deleted chain by chain
    // through DeleteChain; a chain set dialog on screen lets go of the chains first and then lists
    // what is left.
    void DeleteChains(bool All);
    void DrillSortClick(int Corner, bool Down);
    void ConnectBindings();
    // A bound control changed: its field of the current operation takes the value.
    void ControlChanged(const std::string& Name);
    void ShowToolType(int32_t ToolType);
    // The type's picture and the fields its geometry uses, no value changed.
    void ShowToolTypeFields(int32_t ToolType);
    void OpenLibraryFile(const std::string& FileName);

    std::vector<std::pair<std::string, QWidget*>> FPages;
    std::vector<QWidget*> FRoots;
    std::unique_ptr<TLibreriaUtBase> FLibrary;
    TOpManagerField* FOp = nullptr;
    TfrmChainSet* FChainSet = nullptr; // children of the tool window once made
    TfrmCncTab* FTabDialog = nullptr;
    // The rules of the pages, and the contour's depth order it keeps.
    TOperationEditor Editor;
};

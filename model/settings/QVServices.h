#pragma once
// What the drawing model and the editing tools need from the subsystems above them: the main
// window and the tool window (the shell), the placement panel of an opened file (import) and
// the machining part's operations block. (What editing asks of machining is its own hook,
// MachiningHook.) The higher subsystems install their implementations at start; until then
// silent stand-ins answer, so the core and its tests run without any of them.
#include "QVTypes.h"
#include "UserReport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TStreamWriter;
class TStreamReader;

// ---- The shell: main window ----------------------------------------------------------------

struct TWindowPlacement {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool Maximized = false;
};

// The screen cursors the main window registers at start; the view and the tasks select them by
// these numbers.
enum TCursorSlot : int32_t { crPan = 1, crCroce = 2, crCropf = 3, crCromp = 4, crCroct = 5, crCropt = 6 };

// A node of a tree view; 0 is no node.
using TTreeNodeId = intptr_t;

class TMainWindowServices {
public:
    virtual ~TMainWindowServices() = default;
    // Shows Text in the status bar's message item and repaints the status bar at once.
    virtual void SetStatusMessage(const std::string& Text) = 0;
    // The main window's position and size; false when there is no main window.
    virtual bool GetPlacement(TWindowPlacement& Placement) const = 0;
    // A modal message box. Texts come from the language file (caption 450 in most places).
    virtual TMsgResult MessageBox(const std::string& Text, const std::string& Caption, TMsgIcon Icon,
                                  TMsgButtons Buttons) = 0;
};

// ---- The shell: tool window ----------------------------------------------------------------

// The tool window's controls are reached by their names (txtTransDx, cboCCDir, ...).
class TToolWindowServices {
public:
    virtual ~TToolWindowServices() = default;
    // Shows the window with only the given pages (the last one active), captioned with the text
    // of CaptionKey in the tool window's language section, at that client size.
    virtual void ShowPages(const std::vector<std::string>& Tabs, const std::string& CaptionKey, int32_t ClientWidth,
                           int32_t ClientHeight) = 0;
    virtual void Hide() = 0;
    virtual bool IsShowing() const = 0;
    // Text of an edit, caption of a label or group; empty for an unknown name.
    virtual std::string ControlText(const std::string& Name) const = 0;
    virtual void SetControlText(const std::string& Name, const std::string& Text) = 0;
    // Check boxes and radio buttons; false for an unknown name.
    virtual bool ControlChecked(const std::string& Name) const = 0;
    // Combo boxes and radio groups; -1 for an unknown name or no selection.
    virtual int32_t ControlItemIndex(const std::string& Name) const = 0;
    // Chooses item Index of a combo box or radio group, as code does: no handler of a click runs.
    virtual void SetControlItemIndex(const std::string& Name, int32_t Index) = 0;
    virtual std::vector<std::string> ControlItems(const std::string& Name) const = 0;
    virtual void SetControlVisible(const std::string& Name, bool Visible) = 0;
    virtual void FocusControl(const std::string& Name) = 0;
};

// ---- Import: the placement panel of an opened file -----------------------------------------

class TVecRasInfo {
public:
    virtual ~TVecRasInfo() = default;
    // The panel waits for an origin picked in the view; the interaction program reads and
    // clears the flag on every button-down in the view.
    bool PickArmed = false;
    void ArmOriginPick() { PickArmed = true; }
    // Adds P.X / the panel's X scale and P.Y / its Y scale to the placement origin.
    virtual void SetOriginPoint(const TPoint2D& P) = 0;
    // Applies the placement to the imported objects, as the Apply button does.
    virtual void ApplyClick() = 0;
};

// The placement panel while one exists, else null. Not owned.
extern TVecRasInfo* DlgOpenGeo;

// ---- Machining -----------------------------------------------------------------------------

// The drawing file's operations block after byte 4. Empty until the machining part installs
// them; the drawing then writes and reads nothing after byte 4. The reader is called once a
// drawing has been read, with the stream at the block, or with a null stream when the file has
// none (an open still replaces the operations then); Merge tells a merge from an open.
using TOpsStreamWriter = std::function<void(TStreamWriter& Stream)>;
using TOpsStreamReader = std::function<void(TStreamReader* Stream, const std::string& FileTag, bool Merge)>;
extern TOpsStreamWriter OpsStreamWriter;
extern TOpsStreamReader OpsStreamReader;

// ---- Installation --------------------------------------------------------------------------

// The installed implementation, or a silent stand-in when none is installed: no status line, no
// placement, message boxes written to stderr and answered with the cautious choice (No, Cancel,
// else OK), no tree, empty controls.
TMainWindowServices& MainWindow();
TToolWindowServices& ToolWindow();
// Installs an implementation (not owned); null brings the stand-in back.
void SetMainWindowServices(TMainWindowServices* Services);
void SetToolWindowServices(TToolWindowServices* Services);

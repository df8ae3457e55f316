#pragma once
// The program-wide objects of the start, in the order the program makes them. The program
// (TShellProgram) owns them and frees them at the close; the windows and the commands reach
// them here. Each is also published as its program-wide pointer (AppConfig, UndoRedo,
// DrawingView, Drawing, CADProgram) once it is whole, and that pointer is cleared when it goes.
#include "DocumentContext.h"
#include "PostWriterHooks.h"
#include "UnitPst.h"

#include <functional>
#include <memory>
#include <string>

class TAppConfig;
class TCADPrgViewAdapter;
class TContainer2D;
class TFileCommands;
class TGeoPage;
class TMainFileHost;
class TQV_00Prog;
class TQV_01Cmp2D;
class TQVScene;
class TSceneWidget;
class TUndoRedo;
class TSetGrid;
class TMachiningPages;
class TPostPage;
class TShellSimulation;
class TSettingsPage;
class TfrmAbout;
class TfrmFeedSpeed;
class TfrmGRBL;
class TfrmCoord;
class TfrmGrid;
class TfrmLayer;
class TfrmToolWin;
class TOpGCodeWriter;

struct TProgramObjects {
    TProgramObjects();
    ~TProgramObjects();
    TProgramObjects(const TProgramObjects&) = delete;
    TProgramObjects& operator=(const TProgramObjects&) = delete;

    // The run-time hooks and state of the document that the libraries below reach; handed down
    // (UseDocumentContext) before anything else is made.
    TDocumentContext Context;
    std::unique_ptr<TAppConfig> Config;
    std::unique_ptr<TUndoRedo> UndoLog;
    std::unique_ptr<TQVScene> View;
    // The view on screen: a child of the main window's pnlGraphicView, freed before the view.
    TSceneWidget* Viewer = nullptr;
    std::unique_ptr<TQV_01Cmp2D> Drawing;
    std::unique_ptr<TQV_00Prog> Prog;
    // The interaction program on the viewer's events.
    std::unique_ptr<TCADPrgViewAdapter> Adapter;
    // The holding-tab marker's preview: an empty container of ID -1.
    std::unique_ptr<TContainer2D> TabMarkerPreview;
    // The geometry tree and the property panel: a child of the main window's SheetGeo, freed
    // before the drawing.
    TGeoPage* GeoPage = nullptr;
    // The file commands and what they ask of the windows.
    std::unique_ptr<TMainFileHost> FileHost;
    std::unique_ptr<TFileCommands> FileCommands;

    // The windows after the main window: the program owns them; null until they are made.
    TfrmToolWin* ToolWin = nullptr;
    TfrmAbout* About = nullptr;
    // The settings page on the tool window's sheet (the tool window owns it).
    TSettingsPage* SettingsPage = nullptr;
    TPostPage* PostPage = nullptr; // the tool window's post-processor page
    // What the program's post processor tells the post page, and what the page and its editor
    // ask of the program's writer; they outlive both.
    TPostPageHooks PostPageHooks;
    TPostWriterHooks PostWriterHooks;
    // The machining pages on the tool window's sheets (the sheets own the pages' widgets); null
    // until the tool window first shows or an operation is opened on them (the main window's
    // Hooks.MachiningPages).
    std::unique_ptr<TMachiningPages> MachiningPages;
    // The program's G-code writer (GCodeWriter), with the current post loaded.
    std::unique_ptr<TOpGCodeWriter> GCode;
    // The toolpath simulator with its page and its scene on the view; freed before the view.
    std::unique_ptr<TShellSimulation> Simulation;
    // The dialogs: children of the main window, made at start; the layer and grid dialogs wait
    // for their first use.
    TfrmLayer* Layer = nullptr;
    TfrmCoord* Coord = nullptr;
    TfrmGrid* Grid = nullptr;
    // The machining windows, made at start though the main window keeps machining switched off:
    // the speed-and-feed calculator (the G-code editor shows it) and the GRBL window.
    TfrmFeedSpeed* FeedSpeed = nullptr;
    TfrmGRBL* Grbl = nullptr;
    // The grid-snap switch, for the whole run.
    std::unique_ptr<TSetGrid> SetGrid;
    // How the help commands open a file or an address: the desktop's handler (OpenWithDesktop),
    // which a test replaces. False when nothing could open it.
    std::function<bool(const std::string& Address)> OpenDocument;
};

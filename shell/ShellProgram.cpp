#include "ShellProgram.h"

#include "CADExceptions.h"
#include "Commands.h"
#include "CurrentOperation.h"
#include "DocumentContext.h"
#include "FileCommands.h"
#include "FileRead.h"
#include "GCodeOutput.h"
#include "IniFile.h"
#include "MachiningPages.h"
#include "MainFileHost.h"
#include "PostPage.h"
#include "PostWriterHooks.h"
#include "QVCADPrgAdapter.h"
#include "QVCmp.h"
#include "QVContainer.h"
#include "QVFonts.h"
#include "QVFormat.h"
#include "QVGeoPage.h"
#include "QVInfoEdit.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVRegistry.h"
#include "QVScene.h"
#include "QVSceneWidget.h"
#include "QVStock.h"
#include "QVStream.h"
#include "QVTranslate.h"
#include "QVVariabili.h"
#include "SettingsPage.h"
#include "ShellSimulation.h"
#include "ShowReports.h"
#include "SimViewScene.h"
#include "ToolPages.h"
#include "UndoRedo.h"
#include "UnitAbout.h"
#include "UnitConfig.h"
#include "UnitCoord.h"
#include "UnitCurva.h"
#include "UnitEtichetta.h"
#include "UnitFeedSpeed.h"
#include "UnitGCodeOutput.h"
#include "UnitGRBL.h"
#include "UnitGrid.h"
#include "UnitLayer.h"
#include "UnitMain.h"
#include "UnitNcPad.h"
#include "UnitSimulatore.h"
#include "UnitToolShapes.h"
#include "UnitToolWin.h"
#include "UnitWebUpdate.h"

#include <QFileInfo>
#include <QLayout>

#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

TProgramObjects::TProgramObjects() : OpenDocument(OpenWithDesktop) {}

TProgramObjects::~TProgramObjects() = default;

void RegisterProgramUnits()
{
    static const bool done = [] {
        RegisterLabel();
        RegisterDrawingClasses();
        // Before the main window is made: a font that fails goes to stderr.
        TUserReports reports;
        RegisterProgramFonts(ProgramFolder(), reports);
        ShowReports(reports);
        return true;
    }();
    (void)done;
}

namespace {
// A name given on the command line is relative to the folder the program was started in: made
// absolute, it names the same file from the recent files and as the dialogs' folder later on.
std::string AbsoluteName(const std::string& FileName)
{
    if (FileName.empty())
        return FileName;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(FileName, error);
    return error ? FileName : absolute.lexically_normal().string();
}
} // namespace

TShellProgram::TShellProgram(const std::string& FileToOpen)
{
    // A write past the limit on file sizes (ulimit -f) fails as a full disk does, and the save
    // tells it; the signal would end the program with the drawing unsaved.
    std::signal(SIGXFSZ, SIG_IGN);
    RegisterProgramUnits();
    // Handed down before anything that fills or reads it is made.
    UseDocumentContext(&Objects.Context);
    HookDrawingLabel(Objects.Context);
    try {
        FMain = std::make_unique<TfrmMain>(Objects, AbsoluteName(FileToOpen));
        frmMain = FMain.get();
        SetMainWindowServices(FMain.get());
        FMain->Hooks.OpenFile = [this](const std::string& FileName) {
            Objects.FileCommands->OpenGeo(FileName, false);
        };
        FMain->OnRelease = [this] { ReleaseObjects(); };
        MakeObjects();
        FMain->Attach();

        Objects.ToolWin = new TfrmToolWin(*FMain);
        frmToolWin = Objects.ToolWin;
        SetToolWindowServices(Objects.ToolWin);
        Objects.About = new TfrmAbout(FMain.get());
        MakeDialogs();
        FinishStart();
    } catch (...) {
        Shutdown();
        throw;
    }
}

TShellProgram::~TShellProgram()
{
    Shutdown();
}

void TShellProgram::MakeObjects()
{
    TProgramObjects& o = Objects;
    InitTempPath();
    o.Config = std::make_unique<TAppConfig>();
    AppConfig = o.Config.get();
    LanguageIni = OpenLanguageFile("languages/" + o.Config->Language);
    ArcTolerance = o.Config->ChainTol;
    o.UndoLog = std::make_unique<TUndoRedo>();
    UndoRedo = o.UndoLog.get();

    o.View = std::make_unique<TQVScene>();
    o.Viewer = CreateViewWidget(*o.View, FMain->GraphicPanel());
    DrawingView = o.View.get();

    o.Drawing = std::make_unique<TQV_01Cmp2D>();
    o.UndoLog->AttachDrawing(o.Drawing.get());
    o.View->AttachDrawing(o.Drawing.get());
    ::Drawing = o.Drawing.get();
    o.GeoPage = new TGeoPage(*FMain, o.Config->Units == 1, FMain->GeometrySheet());
    FMain->GeometrySheet()->layout()->addWidget(o.GeoPage);
    o.GeoPage->AttachDrawing(o.Drawing.get());
    o.GeoPage->AttachUndoLog(o.UndoLog.get());

    LoadBlockLibrary();
    o.FileHost = std::make_unique<TMainFileHost>(*FMain, o);
    o.FileCommands = std::make_unique<TFileCommands>(*o.Drawing, *o.FileHost);

    o.Prog = std::make_unique<TQV_00Prog>();
    o.Prog->SetViewPortGL(o.View.get());
    o.Adapter = std::make_unique<TCADPrgViewAdapter>(*o.Prog, *o.Viewer);
    CADProgram = o.Prog.get();

    o.View->GridRebuildEnabled = true;
    o.View->SetGridVisible(o.Config->SGrid);
    InstallStockBox(*o.View);
    // The axes follow the setting, as their switch does.
    o.View->SetAxesVisible(o.Config->SAxis);
    o.TabMarkerPreview = std::make_unique<TContainer2D>(-1);
}

void TShellProgram::MakeDialogs()
{
    TProgramObjects& o = Objects;
    TfrmMain& main = *FMain;
    o.SettingsPage = new TSettingsPage(o.ToolWin->Sheet("tabSettings"), main, o);
    o.ToolWin->HostPage("tabSettings", o.SettingsPage);
    o.PostPage = new TPostPage(o.PostPageHooks, o.PostWriterHooks, o.ToolWin->Sheet("tabPostSel"));
    o.ToolWin->HostPage("tabPostSel", o.PostPage);
    // The writer's hooks first: the simulation adds its own reloading to them.
    o.GCode = std::make_unique<TOpGCodeWriter>();
    o.GCode->Writer.Progress = &main.ProgressBar(); // a laser engraving's long writing
    o.GCode->Writer.PageHooks = &o.PostPageHooks;
    GCodeWriter = o.GCode.get();
    InstallPostWriterHooks(o.PostWriterHooks, *o.GCode);
    main.Hooks.MachiningPages = [this] { return MachiningPages(); };
    for (const std::string& tab : TMachiningPages::TabNames())
        o.ToolWin->TabClick[tab] = [this, tab](QWidget*) {
            if (Objects.MachiningPages)
                Objects.MachiningPages->TabOpened(tab);
        };
    // Whatever shows the tool window finds the machining pages on it, as it did when they were
    // made at the start.
    o.ToolWin->MakeWaitingPages = [this] { MachiningPages(); };
    // The chain and tab tools work on the operation the pages show.
    SetMachiningServices(&CurrentOperationServices());
    SetChainPage(&ChainPageOnToolWindow());
    o.Simulation = std::make_unique<TShellSimulation>(main, *o.ToolWin, *o.View);
    // A post chosen or saved again reaches the simulation's reader and writer too.
    o.PostWriterHooks.ReloadPost = [this, reloadWriter = o.PostWriterHooks.ReloadPost] {
        if (reloadWriter)
            reloadWriter();
        if (Objects.Simulation)
            Objects.Simulation->LoadPost();
    };
    // The simulated tool shows as its record's model, the cross about 30 pixels wide.
    o.Simulation->Scene().MakeToolModel = [this](const TDatiUtBase& Tool, TSceneGroup& Group) {
        const double pixel = Objects.View ? Objects.View->PixelSize() : 0;
        MakeToolModel(Tool, Group, 30 * (pixel > 0 ? pixel : 0.1), Objects.Config->SimulTol * 0.05);
    };
    // The dialogs work on the program's objects: none opens once they are freed. The layer
    // dialog is made at its first use; it reads the layers and its texts when it shows.
    main.Hooks.LayerDialog = [this] {
        if (FReleased)
            return;
        if (!Objects.Layer)
            Objects.Layer = new TfrmLayer(*FMain, *Objects.Drawing, &Objects.GeoPage->Tree());
        Objects.Layer->exec();
    };
    o.FeedSpeed = new TfrmFeedSpeed(&main);
    o.Grbl = new TfrmGRBL(&main);
    o.Grbl->MacroIniFile = o.Config->DataDir + "/rastrel.ini";
    o.Grbl->GCodeFolder = [] { return AppConfig ? AppConfig->FilePath_Cnc : std::string(); };
    o.Grbl->LastGCodeFile = [] { return GCodeWriter ? GCodeWriter->OutputFileName() : std::string(); };
    // The machine's position on the simulator's marker, while the simulator is there.
    o.Grbl->StartMachineView = [this] {
        if (Objects.Simulation)
            Objects.Simulation->Simulator().StartMachineView();
    };
    o.Grbl->HideMachineView = [this] {
        if (Objects.Simulation)
            Objects.Simulation->Simulator().HideMachineView();
    };
    o.Grbl->MoveMachineView = [this](double X, double Y, double Z) {
        if (Objects.Simulation)
            Objects.Simulation->Simulator().ShowMachinePosition(X, Y, Z);
    };
    // The editor is asked at the close; its questions may keep the program open.
    main.Hooks.CloseEditor = [] { return !ncPadFrmMain || ncPadFrmMain->close(); };
    o.Coord = new TfrmCoord(&main);
    o.SetGrid = std::make_unique<TSetGrid>(*o.Prog, *o.Config);
    // Made at its first use, like the layer dialog: it reads the settings when it shows.
    main.Hooks.GridDialog = [this] {
        if (FReleased)
            return;
        if (!Objects.Grid) {
            TProgramObjects& objects = Objects;
            objects.Grid =
                new TfrmGrid(FMain.get(), *objects.View, *objects.Prog, *objects.Config, *objects.SetGrid);
            objects.Grid->ShowGrid = [this](bool Visible) {
                FMain->Command("sbtGridOnOff")->setChecked(Visible);
            };
        }
        Objects.Grid->exec();
    };
    o.SetGrid->Followers = {
        [this](bool Snap) {
            if (Objects.Grid)
                Objects.Grid->SetSnapChecked(Snap);
        },
        [this](bool Snap) {
            FMain->Command("mnuSnap2Grid")->setChecked(Snap);
            FMain->SetSnapImage(Objects.SetGrid->SnapIconIndex + (Snap ? 6 : 0));
        },
    };
}

TMachiningPages* TShellProgram::MachiningPages()
{
    TProgramObjects& o = Objects;
    if (o.MachiningPages || FReleased)
        return o.MachiningPages.get();
    o.MachiningPages = std::make_unique<TMachiningPages>();
    o.ToolWin->MachiningPages = o.MachiningPages.get();
    for (const auto& [tab, page] : o.MachiningPages->Pages()) {
        o.ToolWin->HostPage(tab, page);
        // The texts the rest of the window took at the start: the language's, then the post's own.
        if (LanguageIni)
            TranslatePart(page, *LanguageIni);
    }
    if (o.Config->PostLangApplied) {
        TMemIniFile postTexts(TPostProcessor::PostTextsFileName(o.Config->DataDir, o.Config->Pst));
        if (postTexts.Load())
            for (const auto& [tab, page] : o.MachiningPages->Pages())
                TranslatePart(page, postTexts);
    }
    o.MachiningPages->ShowPages = [this](const std::vector<std::string>& Tabs, const std::string& Caption,
                                         int32_t Width, int32_t Height) {
        Objects.ToolWin->ShowPages(Tabs, Caption, Width, Height);
    };
    o.MachiningPages->HideWindow = [this] { Objects.ToolWin->hide(); };
    o.MachiningPages->AskHomePosition = [this](double X,
                                               double Z) -> std::optional<std::pair<double, double>> {
        if (!Objects.Coord)
            return std::nullopt;
        const std::optional<TPoint2D> typed = Objects.Coord->Execute(X, Z, "X:", "Z:");
        if (!typed)
            return std::nullopt;
        return std::pair{typed->X, typed->Y};
    };
    return o.MachiningPages.get();
}

void TShellProgram::LoadBlockLibrary()
{
    const std::string name =
        (TfrmMain::BlockLibraryFolder.empty() ? ProgramFolder() : TfrmMain::BlockLibraryFolder) +
        "/Library.blk";
    if (!QFileInfo::exists(QString::fromStdString(name)))
        return;
    // A damaged library is told and left out: the program starts without its blocks.
    try {
        const std::string bytes = ReadWholeFile(name, 0, [](const TFileStart&) {});
        TStreamReader stream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        Objects.Drawing->LoadLibrary(stream);
    } catch (const std::exception& e) {
        FMain->MessageBox(std::string("Library.blk: ") + e.what(), GetLangString(450), TMsgIcon::Warning,
                          TMsgButtons::Ok);
    }
}

void TShellProgram::FinishStart()
{
    TfrmMain& main = *FMain;
    main.ImpostaGView();
    TranslateComponents({&main, Objects.ToolWin}, LanguageIni.get());
    LoadStatusMessages();
    LoadStatePrompts();
    InputPanelUserEvent = [](uint16_t Code) {
        if (CADProgram)
            CADProgram->SendUserEvent(Code);
    };
    FormatCoordFunc = FormatCoord;
    main.FinishStart(Objects.Config->DataDir + "/rastrel.ini");
    AppTitle = main.windowTitle().toStdString();
    Objects.View->GridRebuildEnabled = true;
    Objects.View->RebuildGrid();
    Objects.ToolWin->FinishStart();
    // After the translation: a post's own texts overlay the language's.
    if (Objects.PostWriterHooks.ReloadPost)
        Objects.PostWriterHooks.ReloadPost();
    TellSettingsProblems();
}

void TShellProgram::TellSettingsProblems()
{
    const TAppConfig& config = *Objects.Config;
    std::string text;
    if (!config.LoadError.empty())
        text = GetLangString("SettingsUnreadable") + "\n\n" + config.LoadError;
    else if (!config.LoadProblems.empty()) {
        text = GetLangString("SettingsUnusable") + "\n" + config.IniFileName + "\n";
        for (const std::string& problem : config.LoadProblems)
            text += "\n" + problem;
    }
    if (!text.empty())
        FMain->MessageBox(text, GetLangString(450), TMsgIcon::Warning, TMsgButtons::Ok);
}

void TShellProgram::ReleaseObjects()
{
    if (FReleased)
        return;
    FReleased = true;
    TProgramObjects& o = Objects;
    if (o.ToolWin)
        o.ToolWin->ReleaseObjects();
    // The pages let go of the operation they show before the operations go.
    SetMachiningServices(nullptr);
    SetChainPage(nullptr);
    if (o.ToolWin)
        o.ToolWin->MachiningPages = nullptr;
    o.MachiningPages.reset();
    InputPanelUserEvent = nullptr;
    LanguageIni.reset();
    if (o.GeoPage)
        o.GeoPage->AttachUndoLog(nullptr);
    if (o.UndoLog)
        o.UndoLog->AttachDrawing(nullptr);
    if (UndoRedo == o.UndoLog.get())
        UndoRedo = nullptr;
    o.UndoLog.reset();
    if (AppConfig == o.Config.get())
        AppConfig = nullptr;
    o.Config.reset();
    // The simulator draws into the view and points at the operations: it goes first.
    o.Simulation.reset();
    // The writer goes: nothing asks it any more.
    o.PostWriterHooks = {};
    if (GCodeWriter == o.GCode.get())
        GCodeWriter = nullptr;
    o.GCode.reset();
    if (FMain)
        FMain->Hooks.FreeMachining();
    o.TabMarkerPreview.reset();
    // The placement panel and the commands refer to the drawing.
    if (o.FileHost)
        o.FileHost->FreePanel();
    o.FileCommands.reset();
    o.FileHost.reset();
    // The panel and the tree let go of the drawing before it goes.
    if (o.GeoPage)
        o.GeoPage->AttachDrawing(nullptr);
    delete o.GeoPage;
    o.GeoPage = nullptr;
    o.Adapter.reset();
    if (CADProgram == o.Prog.get())
        CADProgram = nullptr;
    o.Prog.reset();
    // The viewer goes before the view it shows, the view before the drawing.
    delete o.Viewer;
    o.Viewer = nullptr;
    if (o.View)
        o.View->AttachDrawing(nullptr);
    if (DrawingView == o.View.get())
        DrawingView = nullptr;
    o.View.reset();
    if (::Drawing == o.Drawing.get())
        ::Drawing = nullptr;
    o.Drawing.reset();
    RemoveTempPath();
}

void TShellProgram::Shutdown()
{
    ReleaseObjects();
    if (Objects.About) {
        delete Objects.About;
        Objects.About = nullptr;
    }
    // The dialogs refer to the program's objects: they go with them.
    delete std::exchange(Objects.Grid, nullptr);
    delete std::exchange(Objects.Grbl, nullptr);
    delete std::exchange(Objects.FeedSpeed, nullptr);
    delete std::exchange(Objects.Coord, nullptr);
    delete std::exchange(Objects.Layer, nullptr);
    Objects.SetGrid.reset();
    if (Objects.ToolWin) {
        SetToolWindowServices(nullptr);
        if (frmToolWin == Objects.ToolWin)
            frmToolWin = nullptr;
        delete Objects.ToolWin;
        Objects.ToolWin = nullptr;
    }
    if (FMain) {
        SetMainWindowServices(nullptr);
        if (frmMain == FMain.get())
            frmMain = nullptr;
        FMain.reset();
    }
    if (&DocumentContext() == &Objects.Context)
        UseDocumentContext(nullptr);
}

#include "UnitMain.h"

#include "ui_UnitMain.h"

#include "CncTreeWidget.h"
#include "Commands.h"
#include "CommandsView.h"
#include "EditTools.h"
#include "FileCommands.h"
#include "IniFile.h"
#include "MachiningMenus.h"
#include "MainCommands.h"
#include "MainFileHost.h"
#include "MainView.h"
#include "ProgramObjects.h"
#include "QVCmp.h"
#include "QVFormat.h"
#include "QVGuard.h"
#include "QVInfoEdit.h"
#include "QVInfoEditWidget.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVTasks.h"
#include "QVTransformTasks.h"
#include "QVVariabili.h"
#include "SceneWidget.h"
#include "ShellIcons.h"
#include "ShellMessages.h"
#include "UnitAbout.h"
#include "UnitConfig.h"
#include "UnitGrid.h"
#include "UnitOpManager.h"
#include "UnitToolWin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

TfrmMain* frmMain = nullptr;

namespace {
// The side panel's tabs.
constexpr int GeometryTab = 0;
constexpr int MachiningTab = 1;

// The placement kept from the last run, moved onto the screen as it is now: a window left on a
// screen since removed, or larger than this one, would open out of reach.
QRect OnScreen(const QRect& Kept)
{
    const QScreen* screen = QGuiApplication::screenAt(Kept.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return Kept;
    const QRect room = screen->availableGeometry();
    QRect placed(Kept.topLeft(), Kept.size().boundedTo(room.size()));
    placed.moveLeft(std::clamp(placed.left(), room.left(), room.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), room.top(), room.bottom() + 1 - placed.height()));
    return placed;
}
} // namespace

TfrmMain::TfrmMain(TProgramObjects& O, std::string FileToOpen)
    : ui(new Ui::TfrmMain), Objects(O), FFileToOpen(std::move(FileToOpen))
{
    ui->setupUi(this);
    // The status items live in the status bar; the form keeps them together in one strip.
    ui->tbrStatusBar->addWidget(ui->pnlStatusItems, 1);
    ui->tbrStatusBar->installEventFilter(this);
    ui->pnlStatusItems->installEventFilter(this);
    FCommands = std::make_unique<TMainCommands>(*this, Objects);

    // The machining part stays switched off.
    Command("sbtCnc")->setVisible(false);
    ui->SheetCnc->setEnabled(false);
    BuildMachiningMenus();

    // The snap items: the status bar's button opens them at once.
    ui->sbtSnap->setMenu(FCommands->Menu("mnuSnapTo"));
    ui->sbtSnap->setPopupMode(QToolButton::InstantPopup);
    ui->sbtSnap->setIcon(ShellIcon("imgListStatus", 0));
    // The status bar's menu of the grid settings.
    ui->tbrStatusBar->setContextMenuPolicy(Qt::PreventContextMenu);
    UpdateInputEnabled();
    // The window previews the keys of all its controls (Enter and Esc).
    qApp->installEventFilter(this);
    // The transforms' pages close when their operation ends.
    ToolWinTasks = {StateClass<TQV_81TraslaSelectedObjects>(), StateClass<TQV_82RuotaSelectedObjects>(),
                    StateClass<TQV_83SpecchiaSelectedObjects>(), StateClass<TQV_84ScalaSelectedObjects>()};
}

TfrmMain::~TfrmMain()
{
    if (OpManager.Tree() == FCncTree.get())
        OpManager.InitTree(nullptr);
}

QWidget* TfrmMain::GraphicPanel() const
{
    return ui->pnlGraphicView;
}

QWidget* TfrmMain::GeometrySheet() const
{
    return ui->SheetGeo;
}

QAction* TfrmMain::Command(std::string_view Name) const
{
    return FCommands->Action(Name);
}

QAction* TfrmMain::ToolbarToggle(std::string_view Name) const
{
    for (QToolBar* bar : {ui->tbrFile, ui->tbrView, ui->tbrCreate, ui->tbrEdit, ui->tbrMRU})
        if (bar->objectName().toStdString() == Name)
            return bar->toggleViewAction();
    return Name == "toolWin" ? ui->toolWin->toggleViewAction() : nullptr;
}

void TfrmMain::SetSnapImage(int Index)
{
    ui->sbtSnap->setIcon(ShellIcon("imgListStatus", Index));
}

TSceneWidget* TfrmMain::Viewer() const
{
    return Objects.Viewer;
}

TGeoPage* TfrmMain::GeoPage() const
{
    return Objects.GeoPage;
}

TMainFileHost& TfrmMain::FileHost()
{
    return *Objects.FileHost;
}

void TfrmMain::Attach()
{
    TSceneWidget* viewer = Objects.Viewer;
    viewer->setObjectName("GraphicView");
    viewer->installEventFilter(this);
    Objects.View->OnMouseMove2D = [this](TQVScene&, const TViewerMouseEvent&, double, double) {
        GraphicViewMouseMove2D();
    };
    Objects.Prog->OnEndOperation = [this](TQV_00CADProg&, TCADStateClass Operation, TQV_00CADPrgParam*) {
        QV_PrgEndOperation(Operation);
    };
    Objects.Prog->OnStartOperation = [this](TQV_00CADProg& Prog, TCADStateClass, TQV_00CADPrgParam*) {
        if (Prog.OperationRunning && Objects.GeoPage)
            Objects.GeoPage->OperationStarted();
    };
    Objects.Prog->OnDescriptionChanged = [this](TQV_00State& Sender) {
        QV_PrgDescriptionChanged(&Sender.Description);
    };
    // A tool that refuses its input says why in a box, its texts one line each.
    // A refused command has done nothing: its end shows no "Done.".
    Objects.Prog->OnRefusal = [this](const TToolRefusal& Refusal) {
        LayerOpPending = false;
        MessageBox(RefusalText(Refusal), GetLangString(450), Refusal.Icon, TMsgButtons::Ok);
    };
    // A task that fails has been ended already; the user is told once the event is handled. It
    // did not do its work: the prompt that follows takes the place of the "Done." its end showed.
    Objects.Prog->OnFailure = [this](std::exception_ptr Failure) {
        LayerOpPending = LayerOpDone = false;
        if (const TQV_00State* state = Objects.Prog->CurrentState())
            QV_PrgDescriptionChanged(&state->Description);
        GuardedCallLater([Failure] { std::rethrow_exception(Failure); });
    };
    QMenu* popup = FCommands->Menu("PopupDestro");
    connect(popup, &QMenu::aboutToShow, this, [this] {
        const TQV_00Prog* prog = Objects.Prog.get();
        const bool running = prog && prog->OperationRunning;
        for (const char* name : {"mnuDone", "mnuCancel", "mnuCoord"})
            if (QAction* a = Command(name))
                a->setEnabled(running);
        // No zoom or pan inside a zoom or a pan, nor while another task waits for one to end.
        const bool viewTask =
            prog &&
            (prog->IsSuspended || (running && (prog->CurrentOperation == StateClass<TQV_20PrgZoomArea>() ||
                                               prog->CurrentOperation == StateClass<TQV_21RealTimePan>())));
        for (const char* name : {"mnuZoomWindow", "mnuZoomIn", "mnuZoomOut", "mnuAutozoom", "mnuPan"})
            if (QAction* a = Command(name))
                a->setEnabled(!viewTask);
    });
    // The status bar's twins of Done and Cancel are the same actions: on again once it closes.
    connect(popup, &QMenu::aboutToHide, this, [this] { UpdateInputEnabled(); });
    viewer->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(viewer, &QWidget::customContextMenuRequested, this,
            [popup, viewer](const QPoint& P) { popup->popup(viewer->mapToGlobal(P)); });
    if (QTreeView* tree = Objects.GeoPage ? Objects.GeoPage->TreeView() : nullptr) {
        QMenu* treeMenu = FCommands->Menu("PopupTreeGeo");
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this, [this, treeMenu, tree](const QPoint& P) {
            TCommandContext context{*this, Objects};
            if (TreeGeoPreparePopup(context, tree->indexAt(P)))
                treeMenu->popup(tree->viewport()->mapToGlobal(P));
        });
    }
    Objects.FileCommands->RecentFiles().OnChanged = [this] { UpdateRecentMenu(); };
    UpdateRecentMenu();

    const TAppConfig& config = *Objects.Config;
    setGeometry(OnScreen(QRect(config.fWPL, config.fWPT, config.fWPW, config.fWPH)));
    if (config.fWPMax)
        setWindowState(windowState() | Qt::WindowMaximized);
    KeepEntityPanel = false;
    FProgress.Attach(ui->lblCoordinate, ui->ProgressBar1, true);
    ui->ProgressBar1->hide();
}

void TfrmMain::FinishStart(const std::string& IniFileName)
{
    FCommands->Translate();
    LoadToolbarsAndRecent(IniFileName);
    ImpostaTbr();
    ImpostaHint();
    CurrLayerInfo();
    Command("sbtGridOnOff")->setChecked(Objects.Config->SGrid);
    Command("sbtAxisOnOff")->setChecked(Objects.Config->SAxis);
    ui->pgCtrGeoCnc->setTabText(MachiningTab, ui->pgCtrGeoCnc->tabText(MachiningTab) + " (Off)");
    setWindowTitle(QString::fromStdString(GetFileInfo("ProductName")));
    ui->pgCtrGeoCnc->setCurrentIndex(GeometryTab);
    // Drawing files bring their machining operations: they are read, listed in the CNC tree and
    // written back, though nothing here edits them.
    FCncTree = std::make_unique<TCncTreeWidget>(
        *ui->TreeCnc, [](int32_t Image) { return ShellIcon("imgListCnc", Image); },
        [this] { ui->pgCtrGeoCnc->setCurrentIndex(MachiningTab); });
    OpManager.InitTree(FCncTree.get());
    OpManager.InstallFileHooks();
}

void TfrmMain::BuildMachiningMenus()
{
    FMachining =
        std::make_unique<TMachiningMenus>(*this, Objects, *ui->TreeCnc, *FCommands->Menu("PopupTreeCnc"));
}

void TfrmMain::SwitchMachiningOn()
{
    Command("sbtCnc")->setVisible(true);
    ui->SheetCnc->setEnabled(true);
    ui->TreeCnc->setEnabled(true);
    FCommands->SetMachiningOn(true);
    UpdateInputEnabled();
    // The pages the machining commands open.
    Hooks.MachiningPages();
}

QStringList TfrmMain::RecentFiles() const
{
    QStringList names;
    if (Objects.FileCommands)
        for (const std::string& name : Objects.FileCommands->RecentFiles().Items())
            names.append(QString::fromStdString(name));
    return names;
}

void TfrmMain::AddRecentFile(const QString& FileName)
{
    Objects.FileCommands->RecentFiles().Add(FileName.toStdString());
}

void TfrmMain::UpdateRecentMenu()
{
    QMenu* menu = FCommands->Menu("mnuRecentF");
    menu->clear();
    const QStringList names = RecentFiles();
    for (const QString& name : names)
        connect(menu->addAction(name), &QAction::triggered, this, [this, name] {
            RunCommand([&] { GuardedCall([&] { Hooks.OpenFile(name.toStdString()); }); });
        });
    menu->setEnabled(!names.isEmpty());
}

void TfrmMain::ImpostaGView()
{
    Objects.Prog->XSnap = Objects.Config->SnapX;
    Objects.Prog->YSnap = Objects.Config->SnapY;
    // The layers the user has not changed take the configured colour, then what the layer
    // settings file says, as after every clear.
    Objects.Drawing->SetDefaultLayersColor(Objects.Config->DefLayersColor);
    CaricaImpLayers(*Objects.Drawing, LayersIniName(), Objects.Config->DefLayersColor);
}

void TfrmMain::ImpostaTbr()
{
    const Qt::ToolButtonStyle style =
        Objects.Config->TbrImagesOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon;
    for (QToolBar* bar : {ui->tbrFile, ui->tbrCreate, ui->tbrView, ui->tbrEdit})
        bar->setToolButtonStyle(style);
}

void TfrmMain::ImpostaHint()
{
    // Qt shows a tool tip wherever one is set: with hints off the main window keeps the tool-tip
    // events of its bars and of the view from them.
    FHintsOff = !Objects.Config->ShowInt;
    for (QWidget* bar : std::initializer_list<QWidget*>{ui->tbrFile, ui->tbrCreate, ui->tbrView, ui->tbrEdit,
                                                        ui->tbrMRU, ui->pnlStatusItems})
        for (QWidget* w : bar->findChildren<QWidget*>())
            w->installEventFilter(this);
}

void TfrmMain::CurrLayerInfo()
{
    const uint16_t index = Objects.Drawing->CurrentLayer;
    const QString caption = QString::fromStdString(GetLangMain("309")) + " " + QString::number(index);
    QAction* layer = Command("sbtLayer");
    layer->setIconText(caption);
    layer->setText(caption);
    CurrLayerCol(
        static_cast<uint32_t>(Objects.Drawing->Layers.GetLayer(static_cast<uint8_t>(index)).Pen.Color()));
}

void TfrmMain::CurrLayerCol(uint32_t Colour)
{
    QPalette p = ui->SpTBXCLCol->palette();
    p.setColor(QPalette::Window, QColor(Colour & 0xFF, (Colour >> 8) & 0xFF, (Colour >> 16) & 0xFF));
    ui->SpTBXCLCol->setPalette(p);
}

void TfrmMain::QV_PrgEndOperation(TCADStateClass Operation)
{
    if (OrtoSaved) {
        Objects.Prog->UseOrto = SavedUseOrto;
        OrtoSaved = false;
    }
    // The offset's page is of no use once its task has ended, also by Esc.
    if (Objects.ToolWin &&
        (std::find(ToolWinTasks.begin(), ToolWinTasks.end(), Operation) != ToolWinTasks.end() ||
         Objects.ToolWin->Shows("tabOffset")))
        Objects.ToolWin->hide();
    if (ui->pgCtrGeoCnc->currentIndex() == GeometryTab) {
        if (KeepEntityPanel)
            KeepEntityPanel = false;
        else if (Objects.GeoPage)
            Objects.GeoPage->Panel().SetMode(TPanelMode::None);
    } else if (KeepEntityPanel) {
        KeepEntityPanel = false;
        ui->pgCtrGeoCnc->setCurrentIndex(MachiningTab);
    }
    Objects.Prog->UsaSnap = false;
    if (LayerOpPending) {
        LayerOpPending = false;
        LayerOpDone = true;
        // The idle state's prompt has come already: the message shows now, once.
        QV_PrgDescriptionChanged(nullptr);
    }
}

void TfrmMain::CancelRunningTask()
{
    if (FReleased || !Objects.Prog)
        return;
    // One nesting level at most: the nested task, then the one it interrupted.
    for (int level = 0; level < 2 && Objects.Prog->OperationRunning; ++level) {
        Objects.Prog->SendUserEvent(ueCancel);
        Objects.Prog->StopOperation();
    }
}

void TfrmMain::FormKeyPress(int Key)
{
    if (FReleased || !Objects.Prog)
        return;
    if (Key == Qt::Key_Escape) {
        // A cancelled command is not done.
        LayerOpPending = false;
        Objects.Prog->SendUserEvent(ueCancel);
        Objects.Prog->StopOperation();
    } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        if (Objects.Prog->OperationRunning)
            Objects.Prog->SendUserEvent(ueDone);
        else if (FCommands && !EditingPanelCell())
            FCommands->RepeatLast();
    }
}

bool TfrmMain::EditingPanelCell() const
{
    // There Enter commits the value for the panel's Apply: a command started by it would take
    // the panel, and the object shown there with the value typed.
    const QWidget* focus = QApplication::focusWidget();
    const QTableWidget* grid =
        Objects.GeoPage && Objects.GeoPage->PanelWidget() ? Objects.GeoPage->PanelWidget()->Grid() : nullptr;
    return focus && grid && focus != grid && grid->isAncestorOf(focus);
}

bool TfrmMain::IsOwnKeyPress(QObject* Watched, QEvent* Event) const
{
    if (Event->type() != QEvent::KeyPress || !Watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(Watched);
    if (w->window() != this)
        return false;
    // A key goes to the focus widget and on to its parents, and the application's filters may
    // see it more than once on the way: it counts once, at the first sight.
    QWidget* focus = QApplication::focusWidget();
    if (focus ? w != focus : w != this)
        return false;
    // The handling may run pending events (a rebuild under the busy cursor) before the second
    // sight: the press counts as seen until a key is released.
    if (Event == FKeySeen)
        return false;
    FKeySeen = Event;
    return true;
}

void TfrmMain::QV_PrgDescriptionChanged(const std::string* Prompt)
{
    if (LayerOpDone) {
        ShowStatusMessage(GetLangString(486));
        LayerOpDone = false;
    } else if (Prompt) {
        ShowStatusMessage(*Prompt);
    }
}

void TfrmMain::ShowSnapKind(int32_t Kind)
{
    // The grid switch shows the kind with its own state from now on.
    if (Objects.SetGrid)
        Objects.SetGrid->SnapIconIndex = Kind;
    SetSnapImage(Kind + (Objects.Prog && Objects.Prog->Snap2Grid ? 6 : 0));
}

void TfrmMain::SaveToolbarsAndRecent(const std::string& IniFileName)
{
    TMemIniFile ini(IniFileName);
    ini.Load();
    ini.WriteString("Toolbar", "State", saveState().toBase64().toStdString());
    Objects.FileCommands->RecentFiles().Save(ini);
    ini.UpdateFile();
}

void TfrmMain::LoadToolbarsAndRecent(const std::string& IniFileName)
{
    TMemIniFile ini(IniFileName);
    if (!ini.Load())
        return;
    const std::string state = ini.ReadString("Toolbar", "State", "");
    if (!state.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
    Objects.FileCommands->RecentFiles().Load(ini);
}

void TfrmMain::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (FShown)
        return;
    FShown = true;
    // Once the view has its size, as the zoom to extents needs it.
    QTimer::singleShot(0, this, [this] { RunCommand([this] { GuardedCall([this] { FormShow(); }); }); });
}

void TfrmMain::FormShow()
{
    if (FReleased)
        return;
    ui->toolWin->setMinimumWidth(236);
    Objects.Viewer->setToolTip(QString::fromStdString(GetLangMain("GraphicView.Hint")));
    Objects.Drawing->ZoomToExtents();
    if (!FFileToOpen.empty())
        Hooks.OpenFile(std::exchange(FFileToOpen, {}));
}

void TfrmMain::closeEvent(QCloseEvent* Event)
{
    if (FReleased) {
        Event->accept();
        return;
    }
    // A long job, and the rebuild of the view after a command, let events through while they
    // work on the drawing, which must outlive them: the close waits for their end and then asks
    // as always.
    if (FJobRunning || FCommandDepth > 0) {
        Event->ignore();
        CloseWhenFree();
        return;
    }
    // The close ends the command of the tool window first: what its pages show in the drawing
    // only for the command (the tracing page's threshold in place of the picture) goes, so that
    // neither the question nor a save takes it for the drawing.
    if (Objects.ToolWin)
        Objects.ToolWin->hide();
    // A drawing with changes not saved is asked to be saved instead of the close question.
    TFileCommands& files = *Objects.FileCommands;
    {
        const QScopedValueRollback asking(FCloseAsking, true);
        const bool mayClose = files.DrawingChanged()
                                  ? files.AskToSaveChanges()
                                  : MessageBox(GetLangString(451), GetLangString(450), TMsgIcon::Warning,
                                               TMsgButtons::YesNo) == TMsgResult::Yes;
        if (!mayClose || !Hooks.CloseEditor()) {
            Event->ignore();
            return;
        }
    }
    GuardedCall([this] { Objects.Config->Save(); });
    try {
        SaveToolbarsAndRecent(Objects.Config->DataDir + "/rastrel.ini");
    } catch (const std::exception&) {
        // The layout and the recent files are a convenience: the close goes on without them.
    }
    Hooks.BeforeRelease();
    FReleased = true;
    if (OnRelease)
        OnRelease();
    UpdateInputEnabled();
    Event->accept();
}

// ---- services

void TfrmMain::SetStatusMessage(const std::string& Text)
{
    ui->StatusBarMess->setText(QString::fromStdString(Text));
    ui->StatusBarMess->repaint();
}

bool TfrmMain::GetPlacement(TWindowPlacement& Placement) const
{
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    Placement = {g.left(), g.top(), g.width(), g.height(), isMaximized()};
    return true;
}

TMsgResult TfrmMain::MessageBox(const std::string& Text, const std::string& Caption, TMsgIcon Icon,
                                TMsgButtons Buttons)
{
    return ShowMessageBox(Text, Caption, Icon, Buttons);
}

TQVScene* TfrmMain::GeoView()
{
    return Objects.View.get();
}

void TfrmMain::RerunPanelCommand(TPanelMode Mode)
{
    // A new radius or angle takes effect for the picks still to come: the fillet only takes the
    // radius, the tangent constructions start again with the new value, and an object built from
    // the values is built again, so the one under the cursor follows them.
    static constexpr std::pair<TPanelMode, const char*> Reruns[] = {
        {TPanelMode::PointGrid, "mnuPointGrid"},     {TPanelMode::BoltCircle, "mnuBoltPoint"},
        {TPanelMode::LinePolar, "mnuLinePolar"},     {TPanelMode::CircleDiameter, "mnuCircleCtDia"},
        {TPanelMode::ArcPolar, "mnuArcPolar"},       {TPanelMode::LineTangentAngle, "mnuLineTangentAngle"},
        {TPanelMode::ArcTangent2, "mnuArcTangent2"},
    };
    if (Mode == TPanelMode::Fillet) {
        FilletRadius = Objects.GeoPage->Panel().GetValue(0);
        return;
    }
    for (const auto& [mode, name] : Reruns)
        if (mode == Mode)
            Command(name)->trigger();
}

// ---- input on and off

void TfrmMain::SetJobRunning(bool Running)
{
    FJobRunning = Running;
    UpdateInputEnabled();
    CloseWhenIdle();
}

void TfrmMain::RunCommand(const std::function<void()>& Work)
{
    struct TDepth {
        explicit TDepth(TfrmMain& M) : M(M) { ++M.FCommandDepth; }
        ~TDepth()
        {
            --M.FCommandDepth;
            M.CloseWhenIdle();
        }
        TfrmMain& M;
    } depth(*this);
    Work();
}

void TfrmMain::HoldClose(bool Hold)
{
    if (Hold) {
        ++FCommandDepth;
        return;
    }
    --FCommandDepth;
    CloseWhenIdle();
}

void TfrmMain::CloseWhenFree()
{
    if (FReleased)
        return;
    if (!std::exchange(FCloseWaiting, true))
        ShowStatusMessage(GetLangString("CloseAfterJob"));
    Hooks.StopLoops();
    CloseWhenIdle();
}

void TfrmMain::CloseWhenIdle()
{
    if (FCloseWaiting && !FJobRunning && FCommandDepth == 0)
        QTimer::singleShot(0, this, [this] { CloseWaited(); });
}

void TfrmMain::CloseWaited()
{
    if (!FCloseWaiting || FJobRunning || FCommandDepth > 0)
        return;
    // Something else still tells the user its end in a message box.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(100, this, [this] { CloseWaited(); });
        return;
    }
    FCloseWaiting = false;
    // The wait is over: if the user now keeps the program, the status must not still say it closes.
    ShowStatusMessage({});
    close();
}

void TfrmMain::SetCommandPagesShown(bool Shown)
{
    FPagesShown = Shown;
    UpdateInputEnabled();
}

void TfrmMain::UpdateInputEnabled()
{
    // While a command's pages show, the view and its toolbar go on working for its task; a long
    // job takes everything but the status bar.
    const bool idle = !FJobRunning && !FPagesShown;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->tbrFile, ui->tbrCreate, ui->tbrEdit, ui->tbrMRU,
                                                      ui->pgCtrGeoCnc})
        w->setEnabled(idle);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->tbrView, ui->toolWin, ui->pnlGraphicView})
        w->setEnabled(!FJobRunning);
    FCommands->UpdateEnabled(FJobRunning, FPagesShown, FReleased);
}

// ---- the view's and the status bar's events

void TfrmMain::GraphicViewMouseMove2D()
{
    TPoint2D p;
    Objects.Prog->GetSnappedPoint(p);
    ui->lblCoordinate->setText(QString::fromStdString("X: " + FormatCoord(p.X) + " Y: " + FormatCoord(p.Y)));
}

void TfrmMain::tbrStatusBarMouseDown(Qt::MouseButton Button, int X)
{
    if (Button == Qt::RightButton && StatusGridHotSpot(X))
        Hooks.GridDialog();
}

bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::ToolTip && FHintsOff)
        return true;
    if (Event->type() == QEvent::KeyRelease)
        FKeySeen = nullptr;
    if (IsOwnKeyPress(Watched, Event)) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
            GuardedCall([&] { FormKeyPress(key); });
        // Not kept from the control.
        return false;
    }
    if (Watched == Objects.Viewer && Event->type() == QEvent::Wheel) {
        auto* w = static_cast<QWheelEvent*>(Event);
        const QPoint m = w->position().toPoint();
        GuardedCall([&] { WheelZoom(*Objects.View, w->angleDelta().y(), m.x(), m.y()); });
        // Handled here: the viewer's own wheel zoom does not run as well.
        return true;
    }
    if ((Watched == ui->tbrStatusBar || Watched == ui->pnlStatusItems) &&
        Event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(Event);
        const QPoint p = static_cast<QWidget*>(Watched)->mapTo(ui->tbrStatusBar, m->position().toPoint());
        GuardedCall([&] { tbrStatusBarMouseDown(m->button(), p.x()); });
        // Handled once: the press does not go on to the status bar behind the strip.
        return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

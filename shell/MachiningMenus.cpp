#include "MachiningMenus.h"

#include "CncTreeWidget.h"
#include "GCodeOutput.h"
#include "MachiningPages.h"
#include "NcPadSimulation.h"
#include "ProgramObjects.h"
#include "QVCmp.h"
#include "QVFileDialog.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "QVScene.h"
#include "ShellSimulation.h"
#include "ShowReports.h"
#include "UnitConfig.h"
#include "UnitFeedSpeed.h"
#include "UnitGRBL.h"
#include "UnitMain.h"
#include "UnitNcPad.h"
#include "UnitOpManager.h"
#include "UnitParametri.h"
#include "UnitSimulatore.h"
#include "UnitTLP2Geo.h"
#include "UnitToolWin.h"

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QProcess>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

namespace {

// The level of a node: 0 the root, 1 an operation, 2 an operation's child.
int Level(const QTreeWidgetItem* Item)
{
    int level = 0;
    for (const QTreeWidgetItem* p = Item->parent(); p; p = p->parent())
        ++level;
    return level;
}

QAction* Item(const QMenu& Menu, const char* Name)
{
    for (QAction* action : Menu.actions())
        if (action->objectName() == Name)
            return action;
    return nullptr;
}

const char* const PopupItems[] = {"mnuSelPost", "mnuDeleteOp", "mnuCncNew",  "mnuEditNc",   "mnuEditParam",
                                  "mnuShowNci", "mnuSimulate", "mnuOpOnOff", "mnuPostThis", "mnuTp2Geo"};

} // namespace

TMachiningMenus::TMachiningMenus(TfrmMain& AMain, TProgramObjects& AObjects, QTreeWidget& ATree,
                                 QMenu& APopup)
    : Main(AMain), Objects(AObjects), Tree(ATree), Popup(APopup)
{
    Tree.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&Tree, &QWidget::customContextMenuRequested, &Tree,
                     [this](const QPoint& P) { GuardedCall([&] { TreeCncContextPopup(P); }); });
    // The pop-up's items are the commands' own actions, which other menus show too: all of them
    // show again once it closes.
    QObject::connect(&Popup, &QMenu::aboutToHide, &Tree, [this] {
        for (const char* name : PopupItems)
            ShowItem(name, true);
    });
    QObject::connect(&Tree, &QTreeWidget::itemDoubleClicked, &Tree,
                     [this](QTreeWidgetItem* Item) { GuardedCall([&] { TreeCncDblClick(Item); }); });
    QObject::connect(&Tree, &QTreeWidget::currentItemChanged, &Tree,
                     [this](QTreeWidgetItem* Item) { GuardedCall([&] { TreeCncClick(Item); }); });
    // After the view has put the edited caption into the item: an edit is of the current node.
    // The tree's own delegate: views may share the default one.
    auto* delegate = new TCncTreeDelegate(Tree);
    Tree.setItemDelegate(delegate);
    QObject::connect(delegate, &QAbstractItemDelegate::commitData, &Tree,
                     [this] { GuardedCall([&] { TreeCncEdited(Tree.currentItem()); }); });
    // F2 is the view's zoom: a click on the selected node edits it.
    Tree.setEditTriggers(QAbstractItemView::SelectedClicked);
    OpManager.OnEditNcFile = [this](const std::string& FileName) {
        EditNcFile(AppConfig && AppConfig->UseExtEditor, FileName);
    };
    // An operation is dragged onto another; the tree does not move items by itself.
    Tree.setDragEnabled(true);
    Tree.setAcceptDrops(true);
    Tree.setDragDropMode(QAbstractItemView::DragDrop);
    DropFilter = std::make_unique<TDropFilter>(*this);
    Tree.viewport()->installEventFilter(DropFilter.get());
}

TMachiningMenus::~TMachiningMenus()
{
    Tree.viewport()->removeEventFilter(DropFilter.get());
    OpManager.OnEditNcFile = nullptr;
}

bool TMachiningMenus::TDropFilter::eventFilter(QObject* /*Watched*/, QEvent* Event)
{
    // A drag over the tree is taken; the drop decides what moves.
    if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove) {
        static_cast<QDropEvent*>(Event)->acceptProposedAction();
        return true;
    }
    if (Event->type() != QEvent::Drop)
        return false;
    auto* drop = static_cast<QDropEvent*>(Event);
    QTreeWidgetItem* target = Menus.Tree.itemAt(drop->position().toPoint());
    GuardedCall([&] { Menus.TreeCncDragDrop(target); });
    drop->setDropAction(Qt::IgnoreAction);
    drop->accept();
    return true;
}

void TMachiningMenus::ShowItem(const char* Name, bool Show) const
{
    if (QAction* action = Item(Popup, Name))
        action->setVisible(Show);
}

void TMachiningMenus::PreparePopup(QTreeWidgetItem* Node)
{
    for (const char* name : PopupItems)
        ShowItem(name, false);
    if (!Node) {
        for (const char* name : {"mnuSelPost", "mnuCncNew", "mnuEditNc"})
            ShowItem(name, true);
        return;
    }
    Tree.setCurrentItem(Node);
    switch (Level(Node)) {
    case 0:
        ShowItem("mnuSelPost", true);
        break;
    case 1:
        for (const char* name : {"mnuDeleteOp", "mnuEditParam", "mnuShowNci", "mnuSimulate", "mnuOpOnOff",
                                 "mnuPostThis", "mnuTp2Geo"})
            ShowItem(name, true);
        break;
    default:
        for (const char* name : {"mnuEditParam", "mnuShowNci", "mnuSimulate"})
            ShowItem(name, true);
        break;
    }
    // The toolpath's item is ticked while the operation's path shows.
    QTreeWidgetItem* operation = Level(Node) == 2 ? Node->parent() : Node;
    const TOpManagerField* op = TCncTreeWidget::OperationOf(*operation);
    if (QAction* show = Item(Popup, "mnuShowNci")) {
        show->setCheckable(true);
        show->setChecked(op && op->PathShown);
    }
}

void TMachiningMenus::TreeCncContextPopup(const QPoint& Pos)
{
    PreparePopup(Tree.itemAt(Pos));
    Popup.popup(Tree.viewport()->mapToGlobal(Pos));
}

QTreeWidgetItem* TMachiningMenus::SelectedOperationNode() const
{
    QTreeWidgetItem* node = Tree.currentItem();
    return node && Level(node) == 1 && TCncTreeWidget::OperationOf(*node) ? node : nullptr;
}

void TMachiningMenus::TreeCncDragDrop(QTreeWidgetItem* Target)
{
    QTreeWidgetItem* dragged = SelectedOperationNode();
    if (!dragged || !Target || Level(Target) != 1 || Target->parent() != dragged->parent() ||
        Target == dragged)
        return;
    QTreeWidgetItem* root = dragged->parent();
    const int from = root->indexOfChild(dragged);
    const int to = root->indexOfChild(Target);
    const bool expanded = dragged->isExpanded();
    root->takeChild(from);
    // An operation dragged onto a later one goes to the end; onto an earlier one, in front of it.
    root->insertChild(from < to ? root->childCount() : to, dragged);
    dragged->setExpanded(expanded);
    Tree.setCurrentItem(dragged);
    // The list follows the tree.
    std::vector<std::unique_ptr<TOpManagerField>> ordered;
    for (int i = 0; i < root->childCount(); ++i) {
        TOpManagerField* op = TCncTreeWidget::OperationOf(*root->child(i));
        auto at = std::find_if(OpManager.Operations.begin(), OpManager.Operations.end(),
                               [op](const std::unique_ptr<TOpManagerField>& o) { return o.get() == op; });
        if (at != OpManager.Operations.end() && *at)
            ordered.push_back(std::move(*at));
    }
    // Operations without a node of their own keep their place behind the others.
    for (auto& op : OpManager.Operations)
        if (op)
            ordered.push_back(std::move(op));
    OpManager.Operations = std::move(ordered);
}

TOpManagerField* TMachiningMenus::SelectedOperation() const
{
    QTreeWidgetItem* node = Tree.currentItem();
    if (!node || Level(node) == 0)
        return nullptr;
    return TCncTreeWidget::OperationOf(Level(node) == 2 ? *node->parent() : *node);
}

void TMachiningMenus::EditOperation(TOpManagerField& Op)
{
    if (CurrentOp && Objects.Drawing)
        CurrentOp->Params->Tabs.RemoveMarkers(*Objects.Drawing);
    if (TMachiningPages* pages = Main.Hooks.MachiningPages())
        pages->BeginEdit(Op);
}

bool TMachiningMenus::Simulate(TOpManagerField& Op)
{
    return Objects.Simulation && Objects.Simulation->Simulate(Op);
}

void TMachiningMenus::TreeCncDblClick(QTreeWidgetItem* Item)
{
    QTreeWidgetItem* parent = Item ? Item->parent() : nullptr;
    TOpManagerField* op = parent ? TCncTreeWidget::OperationOf(*parent) : nullptr;
    if (!op)
        return;
    // The first child is the chains node, the second the toolpath's.
    const int child = parent->indexOfChild(Item);
    Main.RunCommand([&] {
        // A result still shown goes, as before every command: the operation's pages show in its
        // place and hold the other commands while they hold the operation.
        if (Objects.ToolWin)
            Objects.ToolWin->CloseResult();
        if (child == 0)
            EditOperation(*op);
        else if (child == 1)
            Simulate(*op);
    });
}

void TMachiningMenus::TreeCncClick(QTreeWidgetItem* Item)
{
    if (Item && Level(Item) == 1 && TCncTreeWidget::OperationOf(*Item))
        Item->setFlags(Item->flags() | Qt::ItemIsEditable);
}

void TMachiningMenus::TreeCncEdited(QTreeWidgetItem* Item)
{
    TOpManagerField* op = Item && Level(Item) == 1 ? TCncTreeWidget::OperationOf(*Item) : nullptr;
    if (!op)
        return;
    // The node shows the operation's caption before its description: what the user left of the
    // caption is not taken into the description, or each edit would add it again.
    std::string text = Item->text(0).trimmed().toStdString();
    const std::string caption = OperationCaption(*op);
    if (text.rfind(caption, 0) == 0)
        text = QString::fromStdString(text.substr(caption.size())).trimmed().toStdString();
    op->Description = text;
    Item->setText(0, QString::fromStdString(OperationTitle(*op)));
}

bool TMachiningMenus::mnuOpOnOffClick()
{
    QTreeWidgetItem* node = SelectedOperationNode();
    if (!node)
        return false;
    TOpManagerField* op = TCncTreeWidget::OperationOf(*node);
    OpManager.SetDisabled(*op, !op->Disabled);
    return true;
}

bool TMachiningMenus::mnuDeleteOpClick()
{
    QTreeWidgetItem* node = SelectedOperationNode();
    if (node) {
        OpManager.DeleteOperation(TCncTreeWidget::OperationOf(*node));
        CurrentOp = nullptr;
    }
    if (Objects.Drawing)
        Objects.Drawing->RepaintViews();
    return node != nullptr;
}

bool TMachiningMenus::mnuPostThisClick()
{
    QTreeWidgetItem* node = SelectedOperationNode();
    if (!node)
        return false;
    TOpManagerField* op = TCncTreeWidget::OperationOf(*node);
    // A disabled operation is not written.
    if (op->Disabled)
        return false;
    CurrentOp = op;
    return ScriveIso(true);
}

bool TMachiningMenus::mnuEditParamClick()
{
    TOpManagerField* op = SelectedOperation();
    if (!op)
        return false;
    EditOperation(*op);
    return true;
}

bool TMachiningMenus::mnuShowNciClick()
{
    TOpManagerField* op = SelectedOperation();
    if (!op || !Objects.Simulation)
        return false;
    TSimulatore2D& sim = Objects.Simulation->Simulator();
    // A simulation on the page owns the simulator until it ends.
    if (sim.Busy())
        return false;
    sim.ShowPath(*op, false);
    if (op->PathShown && Objects.View)
        Objects.View->ShowStatusText(sim.TimeText());
    if (Objects.View)
        Objects.View->Repaint();
    return true;
}

bool TMachiningMenus::mnuSimulateClick()
{
    TOpManagerField* op = SelectedOperation();
    return op && Simulate(*op);
}

bool TMachiningMenus::mnuTP2GeoClick()
{
    QTreeWidgetItem* node = SelectedOperationNode();
    if (!node || !Objects.Drawing)
        return false;
    TOpManagerField* op = TCncTreeWidget::OperationOf(*node);
    CurrentOp = op;
    if (!RunToolpathToGeometry(&Main, *op, *Objects.Drawing, Main.Hooks.LayerDialog))
        return false;
    if (Objects.View)
        Objects.View->RebuildAll(false);
    return true;
}

bool TMachiningMenus::sbtShowHidePathClick()
{
    if (!Objects.Simulation)
        return false;
    TSimulatore2D& sim = Objects.Simulation->Simulator();
    if (sim.Busy())
        return false;
    // Marked the opposite of what is wanted, so that each path's own switch turns it: with
    // PathsToggle 1 every path goes; with 0 the enabled operations' paths come and the disabled
    // ones' go.
    for (const auto& op : OpManager.Operations) {
        op->PathShown = op->Disabled ? 1 : PathsToggle;
        sim.ShowPath(*op, false);
    }
    PathsToggle ^= 1;
    if (Objects.View)
        Objects.View->Repaint();
    return true;
}

bool TMachiningMenus::ScriveIso(bool CurrentOnly)
{
    if (OpManager.Count() == 0) {
        Main.MessageBox(GetLangString(405), GetLangString(406), TMsgIcon::Warning, TMsgButtons::Ok);
        return false;
    }
    if (!GCodeWriter || !AppConfig)
        return false;
    const std::string ext = GCodeWriter->FileExtension();
    std::string name = std::filesystem::path(GCodeWriter->OutputFileName()).stem().string();
    if (name.empty())
        name.push_back('t'); // not = "t": GCC 12 at -O2 gives a false -Wrestrict on it
    TFileDialogRequest request;
    request.Save = true;
    request.Start = AppConfig->FilePath_Cnc + name + "." + ext;
    request.Filter = "GCode files (*." + ext + ")";
    request.DefaultSuffix = ext;
    const std::string chosen = AskFileName(request);
    if (chosen.empty())
        return false;
    GCodeWriter->SetOutputFileName(chosen);
    AppConfig->FilePath_Cnc = std::filesystem::path(chosen).parent_path().string() + "/";
    TUserReports reports;
    const bool written =
        CurrentOnly ? OpManager.WriteCurrentGCode(true, reports) : OpManager.WriteAllGCode(true, reports);
    ShowReports(reports);
    return written;
}

bool TMachiningMenus::mnuNewClick()
{
    QTreeWidgetItem* root = Tree.topLevelItem(0);
    if (!root || root->childCount() == 0)
        return false;
    if (Main.MessageBox(GetLangString(466), GetLangString(450), TMsgIcon::Warning, TMsgButtons::YesNo) !=
        TMsgResult::Yes)
        return false;
    while (OpManager.Count() > 0)
        OpManager.DeleteOperation(OpManager.Operations.back().get());
    CurrentOp = nullptr;
    return true;
}

bool TMachiningMenus::mnuEditNcClick()
{
    const std::string ext = GCodeWriter ? GCodeWriter->FileExtension() : std::string("nc");
    TFileDialogRequest request;
    request.Start = AppConfig ? AppConfig->FilePath_Cnc : std::string();
    if (GCodeWriter && !GCodeWriter->OutputFileName().empty())
        request.Start = GCodeWriter->OutputFileName();
    request.Filter = "GCode files (*." + ext + ");;All files (*)";
    const std::string chosen = AskFileName(request);
    if (chosen.empty())
        return false;
    EditNcFile(AppConfig && AppConfig->UseExtEditor, chosen);
    if (AppConfig)
        AppConfig->FilePath_Cnc = std::filesystem::path(chosen).parent_path().string() + "/";
    return true;
}

void TMachiningMenus::EditNcFile(bool UseExternal, const std::string& FileName)
{
    if (UseExternal) {
        const std::string editor = AppConfig ? AppConfig->ExtEditor : std::string();
        // The editor and the file each as one argument: no shell reads them.
        if (editor.empty() ||
            !QProcess::startDetached(QString::fromStdString(editor), {QString::fromStdString(FileName)}))
            Main.MessageBox("The editor \"" + editor + "\" could not be started.", GetLangString(450),
                            TMsgIcon::Error, TMsgButtons::Ok);
        return;
    }
    // The editor's own simulation draws on the view: the operations' paths go first.
    if (CurrentOp && Objects.Simulation) {
        TSimulatore2D& sim = Objects.Simulation->Simulator();
        if (!sim.Busy())
            for (const auto& op : OpManager.Operations)
                if (op->PathShown)
                    sim.ShowPath(*op, false); // a shown path's switch hides it
    }
    if (!NcPadSim && Objects.Simulation)
        NcPadSim = std::make_unique<TNcPadSimulator>(*Objects.Simulation);
    TNcPadServices services;
    services.Simulation = NcPadSim.get();
    services.FeedSpeed = Objects.FeedSpeed;
    services.PostName = AppConfig ? AppConfig->Pst : std::string();
    ShowNcEditor(FileName, services);
}

bool TMachiningMenus::mnuCncGrblClick()
{
    if (!Objects.Grbl)
        return false;
    Objects.Grbl->ShowWithNewLink();
    return true;
}

bool TMachiningMenus::mnuSelPostClick()
{
    // The command's pages follow: the post-processor's.
    ShowStatusMessage(StatusMessages[4]);
    return true;
}

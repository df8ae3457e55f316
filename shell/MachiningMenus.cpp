#include "MachiningMenus.h"

#include "CncTreeWidget.h"
#include "GCodeOutput.h"
#include "ProgramObjects.h"
#include "QVCmp.h"
#include "QVFileDialog.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "UnitConfig.h"
#include "UnitFeedSpeed.h"
#include "UnitGRBL.h"
#include "UnitMain.h"
#include "UnitNcPad.h"
#include "UnitOpManager.h"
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

const char* const PopupItems[] = {"mnuSelPost", "mnuDelete",   "mnuCncNew",  "mnuEditNc",   "mnuEditParam",
                                  "mnuShowNci", "mnuSimulate", "mnuOpOnOff", "mnuPostThis", "mnuTp2Geo"};

} // namespace

TMachiningMenus::TMachiningMenus(TfrmMain& AMain, TProgramObjects& AObjects, QTreeWidget& ATree,
                                 QMenu& APopup, QMenu& ACncMenu)
    : Main(AMain), Objects(AObjects), Tree(ATree), Popup(APopup), CncMenu(ACncMenu)
{
    const auto wire = [this](QMenu& Menu, const char* Name, void (TMachiningMenus::*Handler)()) {
        if (QAction* action = Item(Menu, Name))
            QObject::connect(action, &QAction::triggered, &Tree, [this, Handler] {
                Main.RunCommand([&] { GuardedCall([&] { (this->*Handler)(); }); });
            });
    };
    for (QMenu* menu : {&Popup, &CncMenu}) {
        wire(*menu, "mnuCncNew", &TMachiningMenus::mnuNewClick);
        wire(*menu, "mnuEditNc", &TMachiningMenus::mnuEditNcClick);
        wire(*menu, "mnuCncGrbl", &TMachiningMenus::mnuCncGrblClick);
    }
    wire(Popup, "mnuSelPost", &TMachiningMenus::mnuSelPostClick);
    wire(Popup, "mnuDelete", &TMachiningMenus::mnuDeleteOpClick);
    wire(Popup, "mnuOpOnOff", &TMachiningMenus::mnuOpOnOffClick);
    wire(Popup, "mnuPostThis", &TMachiningMenus::mnuPostThisClick);

    Tree.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&Tree, &QWidget::customContextMenuRequested, &Tree,
                     [this](const QPoint& P) { GuardedCall([&] { TreeCncContextPopup(P); }); });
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
        for (const char* name : {"mnuDelete", "mnuEditParam", "mnuShowNci", "mnuSimulate", "mnuOpOnOff",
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

void TMachiningMenus::mnuOpOnOffClick()
{
    if (QTreeWidgetItem* node = SelectedOperationNode()) {
        TOpManagerField* op = TCncTreeWidget::OperationOf(*node);
        OpManager.SetDisabled(*op, !op->Disabled);
    }
}

void TMachiningMenus::mnuDeleteOpClick()
{
    if (QTreeWidgetItem* node = SelectedOperationNode()) {
        OpManager.DeleteOperation(TCncTreeWidget::OperationOf(*node));
        CurrentOp = nullptr;
    }
    if (Objects.Drawing)
        Objects.Drawing->RepaintViews();
}

void TMachiningMenus::mnuPostThisClick()
{
    QTreeWidgetItem* node = SelectedOperationNode();
    if (!node)
        return;
    TOpManagerField* op = TCncTreeWidget::OperationOf(*node);
    // A disabled operation is not written.
    if (op->Disabled)
        return;
    CurrentOp = op;
    ScriveIso(true);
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
        name = "t";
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
    return CurrentOnly ? OpManager.WriteCurrentGCode(true) : OpManager.WriteAllGCode(true);
}

void TMachiningMenus::mnuNewClick()
{
    QTreeWidgetItem* root = Tree.topLevelItem(0);
    if (!root || root->childCount() == 0)
        return;
    if (Main.MessageBox(GetLangString(466), GetLangString(450), TMsgIcon::Warning, TMsgButtons::YesNo) !=
        TMsgResult::Yes)
        return;
    while (OpManager.Count() > 0)
        OpManager.DeleteOperation(OpManager.Operations.back().get());
    CurrentOp = nullptr;
}

void TMachiningMenus::mnuEditNcClick()
{
    const std::string ext = GCodeWriter ? GCodeWriter->FileExtension() : std::string("nc");
    TFileDialogRequest request;
    request.Start = AppConfig ? AppConfig->FilePath_Cnc : std::string();
    if (GCodeWriter && !GCodeWriter->OutputFileName().empty())
        request.Start = GCodeWriter->OutputFileName();
    request.Filter = "GCode files (*." + ext + ");;All files (*)";
    const std::string chosen = AskFileName(request);
    if (chosen.empty())
        return;
    EditNcFile(AppConfig && AppConfig->UseExtEditor, chosen);
    if (AppConfig)
        AppConfig->FilePath_Cnc = std::filesystem::path(chosen).parent_path().string() + "/";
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
    TNcPadServices services;
    services.FeedSpeed = Objects.FeedSpeed;
    services.PostName = AppConfig ? AppConfig->Pst : std::string();
    ShowNcEditor(FileName, services);
}

void TMachiningMenus::mnuCncGrblClick()
{
    if (Objects.Grbl)
        Objects.Grbl->ShowWithNewLink();
}

void TMachiningMenus::mnuSelPostClick()
{
    ShowStatusMessage(StatusMessages[4]);
    ToolWindow().ShowPages({"tabPostSel"}, "twPostSel", 274, 382);
}

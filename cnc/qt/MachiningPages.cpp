/*
 * Builds the machining pages from their forms and links their controls to the operation being
 * edited. Controls are always found by name across the page roots. User changes are handled only
 * while ControlsReady holds, and the program fills controls inside TControlsFilling scopes.
 * Dependent fields are shown through the field states that TOperationEditor returns. Bound
 * controls are copied to and from the operation and its tool through OpBindings and ToolBindings.
 * BeginEdit makes an operation current, loads its kind's tool library and fills the pages;
 * FormHide lets go of it. The library's list picks, adds, modifies, deletes, reorders, opens and
 * saves tool records.
 */
#include "MachiningPages.h"
#include "OperationEditor.h"
#include "ParamControls.h"
#include "ui_ChainPage.h"
#include "ui_ChainPtPage.h"
#include "ui_ContourPage.h"
#include "ui_DrillPage.h"
#include "ui_LaserCutPage.h"
#include "ui_LaserEngPage.h"
#include "ui_LaserLibPage.h"
#include "ui_LaserPocketPage.h"
#include "ui_LatheFinPage.h"
#include "ui_LatheRouPage.h"
#include "ui_LatheToolPage.h"
#include "ui_MillToolPage.h"
#include "ui_ParallelPage.h"
#include "ui_PocketPage.h"
#include "ui_SizeLimitsPage.h"

#include "CommentEditBinding.h"
#include "ListDragReorder.h"
#include "QVBitmap2D.h"
#include "QVCmp.h"
#include "QVFileDialog.h"
#include "QVFormat.h"
#include "QVGeometry.h"
#include "QVGuard.h"
#include "QVKeyFilters.h"
#include "QVLanguage.h"
#include "QVScene.h"
#include "QVServices.h"
#include "QVStock.h"
#include "QVVariabili.h"
#include "RepetitionPanel.h"
#include "ShowReports.h"
#include "ToolPictures.h"
#include "UnitCatena.h"
#include "UnitChainSet.h"
#include "UnitCncTab.h"
#include "UnitConfig.h"
#include "UnitEntryExit.h"
#include "UnitLibrerie.h"
#include "UnitOpManager.h"
#include "UnitTab.h"
#include "UnitTabOps.h"
#include "UnitToolShapes.h"

#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <typeinfo>

namespace {

// The Ui object lives only for the call: setupUi builds the widgets as children of the page, and
// the caller owns the page.
template <class TUi> QWidget* MakePage()
{
    auto* page = new QWidget;
    TUi ui;
    ui.setupUi(page);
    // The numeric edits take the key filter the form names.
    for (QLineEdit* e : page->findChildren<QLineEdit*>()) {
        // An edit whose keyFilter property is neither "P" nor "M", or is missing, gets no key
        // filter.
        const QString f = e->property("keyFilter").toString();
        if (f == "P")
            InstallKeyFilter(e, SoloNumeriPos);
        else if (f == "M")
            InstallKeyFilter(e, SoloNumeriEMeno);
    }
    return page;
}

QString Q(const std::string& S)
{
    return QString::fromStdString(S);
}

// Empty when the edit's text does not parse as a user number, for example while it is blank.
std::optional<double> NumberIn(const QLineEdit& Edit)
{
    return ParseUserNumber(Edit.text().toStdString());
}

// The pages' forms by the names of their tab items.
struct TPageForm {
    const char* Tab;
    QWidget* (*Make)();
};
// This order is the order of FPages and FRoots and of TabNames. A control lookup searches the
// roots in this order, so a name found on two pages resolves to the earlier one.
constexpr TPageForm PageForms[] = {
    {"tabTool", MakePage<Ui::MillToolPage>},         {"tabLatheTool", MakePage<Ui::LatheToolPage>},
    {"tabLaserLib", MakePage<Ui::LaserLibPage>},     {"tabChain", MakePage<Ui::ChainPage>},
    {"tabChainPt", MakePage<Ui::ChainPtPage>},       {"tabContour", MakePage<Ui::ContourPage>},
    {"tabPocket", MakePage<Ui::PocketPage>},         {"tabDrill", MakePage<Ui::DrillPage>},
    {"tabSizeLimits", MakePage<Ui::SizeLimitsPage>}, {"tabParallel", MakePage<Ui::ParallelPage>},
    {"tabLaserCut", MakePage<Ui::LaserCutPage>},     {"tabLaserPocket", MakePage<Ui::LaserPocketPage>},
    {"tabLaserEng", MakePage<Ui::LaserEngPage>},     {"tabLatheFin", MakePage<Ui::LatheFinPage>},
    {"tabLatheRou", MakePage<Ui::LatheRouPage>},
};

} // namespace

std::vector<std::string> TMachiningPages::TabNames()
{
    std::vector<std::string> names;
    for (const TPageForm& form : PageForms)
        names.emplace_back(form.Tab);
    return names;
}

// The pages must exist before anything connects, because every Ctl lookup searches FRoots. The
// first fill happens inside a filling scope, so the handlers just connected take no action on it.
// That is why the combo handlers are then called directly, to show their dependent fields.
TMachiningPages::TMachiningPages()
{
    MakePages();
    ConnectFieldChanges();
    ConnectButtons();
    ConnectLibraryLists();
    ConnectChainPage();
    ConnectBindings();
    {
        TControlsFilling filling;
        ImpostaCombo();
        Show(TOperationEditor::FirstChoices());
        cboCCDirChange();
        cboPocTypeChange();
        cboLasPocTypeChange();
        cboCycleChange();
    }
    setLatheFeedUnits();
}

void TMachiningPages::setLatheFeedUnits()
{
    // Without a configuration, the units count as not inch. Units equal to 0 selects the first
    // language string of each pair.
    const bool inch = AppConfig && AppConfig->Units == 0;
    Ctl<QAbstractButton>("rbtLatheURev").setText(Q(GetLangString(inch ? 749 : 750)));
    Ctl<QAbstractButton>("rbtLatheUMin").setText(Q(GetLangString(inch ? 747 : 748)));
}

TMachiningPages::~TMachiningPages()
{
    // CurrentOp is cleared only if it still points to the operation these pages edit.
    if (FOp && CurrentOp == FOp)
        CurrentOp = nullptr;
    // The binding writes into the operation and reads our edits.
    OpCommentBinding.reset();
    // Pages that no sheet took are still ours.
    for (auto& [tab, page] : FPages)
        if (page && !page->parent())
            delete page;
}

void TMachiningPages::MakePages()
{
    for (const TPageForm& form : PageForms)
        FPages.emplace_back(form.Tab, form.Make());
    for (auto& [tab, page] : FPages) {
        FRoots.push_back(page);
        // Destroyed with its sheet, the page leaves no root behind.
        connect(page, &QObject::destroyed, this, [this, p = page] {
            std::erase(FRoots, p);
            for (auto& entry : FPages)
                if (entry.second == p)
                    entry.second = nullptr;
        });
    }
    // The text of these two combos can only be chosen, never typed.
    Ctl<QComboBox>("cboCCDir").lineEdit()->setReadOnly(true);
    Ctl<QComboBox>("cboPocketEntry").lineEdit()->setReadOnly(true);
    // The pages' help contexts; the chain page's is set per operation type.
    const std::vector<std::pair<const char*, int>> help = {
        {"tabTool", 1100},     {"tabLaserLib", 1500}, {"tabLatheTool", 1600}, {"tabChainPt", 1400},
        {"tabContour", 1210},  {"tabPocket", 1310},   {"tabDrill", 1410},     {"tabLaserEng", 1520},
        {"tabLaserCut", 1510}, {"tabLatheFin", 1620}, {"tabLatheRou", 1610}};
    // Every tab named here must be in PageForms, because Page returns null for an unknown name.
    for (const auto& [tab, context] : help)
        Page(tab)->setProperty("helpContext", context);
}

// Null for a name that is not in PageForms, or for a page that has already been destroyed.
QWidget* TMachiningPages::Page(std::string_view Tab) const
{
    for (const auto& [tab, page] : FPages)
        if (tab == Tab)
            return page;
    return nullptr;
}

void TMachiningPages::ConnectFieldChanges()
{
    // A handler of the user's change: nothing while the program fills the controls.
    const auto on = [this](auto Handler) {
        // The handler is a pointer to a member function, called on this page set under
        // GuardedCall, so an error in one change does not escape the signal.
        return [this, Handler] {
            if (ControlsReady)
                GuardedCall([&] { (this->*Handler)(); });
        };
    };
    const auto combo = [&](const char* Name, void (TMachiningPages::*Handler)()) {
        connect(&Ctl<QComboBox>(Name), &QComboBox::currentIndexChanged, this, on(Handler));
    };
    combo("cboCCDir", &TMachiningPages::cboCCDirChange);
    combo("cboMethod", &TMachiningPages::cboMethodChange);
    combo("cboLasCutMethod", &TMachiningPages::cboLasCutMethodChange);
    combo("cboPocType", &TMachiningPages::cboPocTypeChange);
    combo("cboLasPocType", &TMachiningPages::cboLasPocTypeChange);
    combo("cboCycle", &TMachiningPages::cboCycleChange);
    combo("cboToolType", &TMachiningPages::cboToolTypeChange);
    connect(&Ctl<QSpinBox>("speConNRoughCuts"), &QSpinBox::valueChanged, this,
            on(&TMachiningPages::speConNRoughCutsChange));
    connect(&Ctl<QSpinBox>("speConNFinishCuts"), &QSpinBox::valueChanged, this,
            on(&TMachiningPages::speConNFinishCutsChange));
    connect(&Ctl<QAbstractButton>("chkLaserGas"), &QAbstractButton::toggled, this,
            on(&TMachiningPages::chkLaserGasClick));

    // A check box that switches other controls.
    for (const auto& [check, fields] : TOperationEditor::Switches())
        connect(&Ctl<QAbstractButton>(check), &QAbstractButton::toggled, this, [this, name = check](bool On) {
            // The switch's name is captured by value, so each check box passes its own name to
            // TOperationEditor::Switch.
            if (ControlsReady)
                Show(TOperationEditor::Switch(name, On));
        });

    // The depth check of the contour and pocket pages.
    for (const std::string& field : TOperationEditor::DepthCheckedFields())
        connect(&Ctl<QLineEdit>(field), &QLineEdit::textChanged, this, [this, field] {
            if (ControlsReady)
                GuardedCall([&] { DepthCheck(field); });
        });
    // The diameters give the compensation offset (and a ball tool's corner radius).
    connect(&Ctl<QLineEdit>("txtDiametro"), &QLineEdit::textChanged, this, [this](const QString& Text) {
        // A diameter that does not parse yet, or one typed during a program fill, changes none of
        // the dependent fields.
        const std::optional<double> d = ParseUserNumber(Text.toStdString());
        if (ControlsReady && d)
            Show(TOperationEditor::MillDiameter(*d, Ctl<QComboBox>("cboToolType").currentIndex()));
    });
    connect(&Ctl<QLineEdit>("txtLasDiametro"), &QLineEdit::textChanged, this, [this](const QString& Text) {
        const std::optional<double> d = ParseUserNumber(Text.toStdString());
        if (ControlsReady && d)
            Show(TOperationEditor::LaserDiameter(*d));
    });

    // The 3D page's sizes shape the stock box in the view as they are typed; a text that is not
    // yet a number changes nothing.
    const std::pair<const char*, void (*)(TQVGrezzo&, double)> stockFields[] = {
        {"txt3DMarginX", [](TQVGrezzo& G, double V) { G.SetMarginX(V); }},
        {"txt3DMarginY", [](TQVGrezzo& G, double V) { G.SetMarginY(V); }},
        {"txt3DParZTop", [](TQVGrezzo& G, double V) { G.SetHeight(V); }},
        {"txt3DParZBottom", [](TQVGrezzo& G, double V) { G.SetZBottom(V); }}};
    // Unlike the other handlers, these do not check ControlsReady: the stock box follows the edits
    // during program fills too, and does nothing while there is no stock (Grezzo).
    for (const auto& [field, apply] : stockFields)
        connect(&Ctl<QLineEdit>(field), &QLineEdit::textChanged, this, [apply = apply](const QString& Text) {
            if (!Grezzo)
                return;
            if (const std::optional<double> v = ParseUserNumber(Text.toStdString()))
                GuardedCall([&] { apply(*Grezzo, *v); });
        });
}

void TMachiningPages::ConnectButtons()
{
    const auto click = [this](const char* Button, void (TMachiningPages::*Handler)()) {
        connect(&Ctl<QAbstractButton>(Button), &QAbstractButton::clicked, this,
                [this, Handler] { GuardedCall([&] { (this->*Handler)(); }); });
    };
    click("sbtChainLast", &TMachiningPages::sbtChainLastClick);
    // Each entry/exit button passes its own name, so the caption rebuilt after the dialog is
    // written on the button that opened it.
    for (const char* b : {"sbtConEntExi", "sbtPocEntExi", "sbtCutEntExi", "sbtLasPocEntExi"})
        connect(&Ctl<QAbstractButton>(b), &QAbstractButton::clicked, this,
                [this, b] { GuardedCall([&] { sbtEntExiClick(b); }); });
    // A lathe move button's name ending in "Exit" selects the exit move; any other name selects
    // the entry move.
    for (const char* b : {"sbtLatFinEntry", "sbtLatRouEntry", "sbtLatFinExit", "sbtLatRouExit"})
        connect(&Ctl<QAbstractButton>(b), &QAbstractButton::clicked, this, [this, b] {
            GuardedCall([&] { sbtLatheMoveClick(std::string_view(b).ends_with("Exit"), b); });
        });
    click("sbtToolGeo", &TMachiningPages::sbtToolGeoClick);
    // The two comment edits send their focus events to eventFilter below, which drives the comment
    // binding.
    for (const char* e : {"txtOpComment", "txtOpCommentLa"})
        Ctl<QLineEdit>(e).installEventFilter(this);
    connect(&Ctl<QAbstractButton>("rbtLasRasMet"), &QAbstractButton::toggled, this,
            [this] { ShowEngravingMethod(); });
    for (const char* b : {"sbtLatFinHP", "sbtLatRouHP"})
        connect(&Ctl<QAbstractButton>(b), &QAbstractButton::clicked, this,
                [this, b] { GuardedCall([&] { sbtLatHomePosClick(b); }); });
    // The checked state of a page's repetition button decides whether that page's repetition panel
    // is shown or hidden; nothing happens while no operation is edited.
    for (const auto& [tab, button] :
         {std::pair{"tabContour", "sbtConXform"}, std::pair{"tabPocket", "sbtPocXform"},
          std::pair{"tabLaserCut", "sbtLasCutXform"}, std::pair{"tabLaserPocket", "sbtLasPocXform"}})
        connect(&Ctl<QAbstractButton>(button), &QAbstractButton::clicked, this, [this, tab, button] {
            if (FOp)
                GuardedCall([&] {
                    ShowOrHideRepetitionPanel(*FOp->Params, Ctl<QAbstractButton>(button).isChecked(),
                                              Page(tab));
                });
        });
    for (const char* b : {"sbtCncTab", "sbtLasCncTab"})
        connect(&Ctl<QAbstractButton>(b), &QAbstractButton::clicked, this, [this] {
            if (FOp)
                GuardedCall([&] { TabDialog().ShowFor(*FOp); });
        });
    connect(&Ctl<QAbstractButton>("sbtChainsSet"), &QAbstractButton::clicked, this, [this] {
        if (FOp)
            GuardedCall([&] { ChainSet().ShowFor(*FOp); });
    });
    click("sbtDelAllChains", &TMachiningPages::sbtDelAllChainsClick);
    for (const char* b : {"sbtAddTool", "sbtLAddTool", "sbtAddLasSet"})
        click(b, &TMachiningPages::sbtAddToolClick);
    for (const char* b : {"sbtModifyTool", "sbtLModifyTool", "sbtModifyLas"})
        click(b, &TMachiningPages::sbtModifyToolClick);
    for (const char* b : {"sbtOpenLib", "sbtLatheOpenLib", "sbtOpenLasLib"})
        click(b, &TMachiningPages::sbtOpenLibClick);
    for (const char* b : {"sbtSaveLib", "sbtLatheSaveLib", "sbtSaveLasLib"})
        click(b, &TMachiningPages::sbtSaveLibClick);
    connect(&Ctl<QAbstractButton>("sbtDelLastChain"), &QAbstractButton::clicked, this,
            [this] { GuardedCall([&] { DeleteChains(false); }); });
    // Every cancel button only hides the window through HideWindow, if one is set; no value is
    // read from the controls.
    for (const char* b : {"sbtConCancel", "sbtPocCancel", "sbtDriCancel", "sbtParCancel", "sbtLasCutCancel",
                          "sbtLasPocCancel", "sbtLasEngCancel", "sbtLatFinCancel", "sbtLatRouCancel"})
        connect(&Ctl<QAbstractButton>(b), &QAbstractButton::clicked, this, [this] {
            if (HideWindow)
                HideWindow();
        });
}

// All three lists are connected at once, so each handler acts only while its list is the current
// library's list (LibraryList); clicks on the other two lists do nothing.
void TMachiningPages::ConnectLibraryLists()
{
    // The three library lists: a drag reorders, a click picks the tool, the context menu deletes.
    for (const char* list : {"lsvTools", "lsvLatheTools", "lsvLaser"}) {
        auto& l = Ctl<QListWidget>(list);
        // The reorder watcher has the list as its QObject parent and is freed with it.
        new TListDragReorder(l, [this, &l](int From, int To) {
            if (&l == LibraryList())
                LibraryDrop(From, To);
        });
        connect(&l, &QListWidget::itemClicked, this, [this, &l](QListWidgetItem* Item) {
            if (&l == LibraryList() && Item)
                GuardedCall([&] { LibraryItemChosen(l.row(Item)); });
        });
        l.setContextMenuPolicy(Qt::ActionsContextMenu);
        // Each list's delete action gets a name that includes the list's name, so the three
        // actions can be told apart by name.
        auto* del = new QAction("Delete", &l);
        del->setObjectName(QString("mnuToolDelete_") + list);
        connect(del, &QAction::triggered, this, [this] { GuardedCall([&] { mnuToolDeleteClick(); }); });
        l.addAction(del);
    }
}

// Collects every control name used by the bindings of each operation type from 0 to otLaserPocket
// and of the mill, lathe and laser tool records. Empty and repeated names are skipped, so each
// control gets exactly one change connection, even when several bindings share it.
void TMachiningPages::ConnectBindings()
{
    std::vector<std::string> names;
    const auto add = [&](const std::string& n) {
        if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end())
            names.push_back(n);
    };
    for (uint8_t type = 0; type <= otLaserPocket; ++type)
        for (const auto& b : OpBindings(type)) {
            add(b.Control);
            add(b.Other);
        }
    const TDatiUtFresa mill;
    const TDatiUtTornio lathe;
    const TDatiLaser laser;
    for (const TDatiUtBase* tool :
         {static_cast<const TDatiUtBase*>(&mill), static_cast<const TDatiUtBase*>(&lathe),
          static_cast<const TDatiUtBase*>(&laser)})
        for (const auto& b : ToolBindings(*tool)) {
            add(b.Control);
            add(b.Other);
        }
    // The control's type is tried in a fixed order: line edit, spin box, combo box. Any other name
    // must be a button, or Ctl stops with its name.
    for (const std::string& name : names) {
        const auto changed = [this, name] {
            if (ControlsReady && FOp)
                GuardedCall([&] { ControlChanged(name); });
        };
        if (auto* e = FindControl<QLineEdit>(FRoots, name))
            connect(e, &QLineEdit::textChanged, this, changed);
        else if (auto* s = FindControl<QSpinBox>(FRoots, name))
            connect(s, &QSpinBox::valueChanged, this, changed);
        else if (auto* c = FindControl<QComboBox>(FRoots, name))
            connect(c, &QComboBox::currentIndexChanged, this, changed);
        else
            connect(&Ctl<QAbstractButton>(name), &QAbstractButton::toggled, this, changed);
    }
}

// Every binding that names the control, either as its Control or as its Other, reads its own
// Control again. A change in Other therefore refreshes the value of the binding's main control. A
// read that fails leaves that field's value as it was.
void TMachiningPages::ControlChanged(const std::string& Name)
{
    // One field at a time; a text that is not yet a number ("", ".", "-.") keeps the last value.
    for (const auto& b : OpBindings(FOp->OpType))
        if (b.Control == Name || b.Other == Name) {
            TBindingValue v;
            if (ReadControl(FRoots, b.Kind, b.Control, v))
                b.Assign(*FOp, v);
        }
    // Only the tool record the operation already holds is written. With no tool, only the
    // operation's own bindings take the change.
    if (TDatiUtBase* tool = FOp->Params->Tool.get())
        for (const auto& b : ToolBindings(*tool))
            if (b.Control == Name || b.Other == Name) {
                TBindingValue v;
                if (ReadControl(FRoots, b.Kind, b.Control, v))
                    b.Assign(*tool, v);
            }
}

// ---- set-up

void TMachiningPages::Show(const TFieldStates& States)
{
    ShowFieldStates(FRoots, States);
}

// Shows the fields of the operation type and sets up its chain help, entry/exit button and lathe
// buttons, all inside a filling scope. It returns the tabs, caption key and window size the window
// should use.
TMachiningPages::TPageSet TMachiningPages::ImpostaDialoghi(uint8_t OpType)
{
    TControlsFilling filling;
    Show(TOperationEditor::TypeFields(OpType));
    const TOpPageSetup& s = TOperationEditor::PagesOf(OpType);
    if (TOperationEditor::HasChainPage(OpType))
        Page("tabChain")->setProperty("helpContext", s.ChainHelp);
    if (s.EntExi)
        setButtonFreEntExi(s.EntExi);
    if (s.LatheSuffix) {
        const std::string p = s.LatheSuffix;
        setButtonLatHomePos(("sbtLat" + p + "HP").c_str());
        setButtonLatEntry(("sbtLat" + p + "Entry").c_str());
        setButtonLatExit(("sbtLat" + p + "Exit").c_str());
    }
    if (OpType == otLaserEngrave) {
        // No picture loaded, or one without pixels: no pixel size to show.
        std::string text;
        // The pixel size is the box's size divided by the picture's pixel count on each axis. For
        // example, a box 100 wide over 400 pixels gives X=0.25.
        if (CurrentBitmap && !CurrentBitmap->Bitmap().IsEmpty()) {
            const TRect2D& box = CurrentBitmap->Box;
            text = GetLangToolWin("strPixelDim") + " X=" +
                   FormatCoord(std::fabs(box.Second.X - box.First.X) / CurrentBitmap->Bitmap().Width()) +
                   ", Y=" +
                   FormatCoord(std::fabs(box.Second.Y - box.First.Y) / CurrentBitmap->Bitmap().Height());
        }
        Ctl<QLineEdit>("txtLasPixDim").setText(Q(text));
    }
    return {s.Tabs, s.Caption, s.Width, s.Height};
}

// Shows the combos' default field states without triggering the change handlers.
void TMachiningPages::ImpostaCombo()
{
    TControlsFilling filling;
    Show(TOperationEditor::ComboDefaults());
}

// ---- the copies

void TMachiningPages::ToolToControls(const TDatiUtBase& Tool)
{
    TControlsFilling filling;
    auto& tool = const_cast<TDatiUtBase&>(Tool);
    BindingsToControls(ToolBindings(Tool), tool, FRoots, *this);
    // The summary of a lathe tool's geometry appears on the geometry button itself.
    if (auto* lathe = dynamic_cast<const TDatiUtTornio*>(&Tool))
        Ctl<QAbstractButton>("sbtToolGeo").setText(Q(LatheToolSummary(*lathe)));
    // The type's picture and fields, as a choice of the type shows them; the record's own
    // corner radius stays.
    if (dynamic_cast<const TDatiUtFresa*>(&Tool))
        ShowToolTypeFields(Ctl<QComboBox>("cboToolType").currentIndex());
}

// The controls are first read into a clone and checked. The record passed in is written only when
// every field is a number and the shape fault is empty; otherwise it stays unchanged.
bool TMachiningPages::ToolFromControls(TDatiUtBase& Tool)
{
    // The record takes the fields only when they are numbers and make a tool.
    const std::unique_ptr<TDatiUtBase> read = Tool.Clone();
    // A field that is not a number gives language string 465; otherwise the fault is whatever
    // ToolShapeFault reports, and an empty fault means the tool is accepted.
    const std::string fault =
        BindingsFromControls(ToolBindings(*read), *read, FRoots) ? ToolShapeFault(*read) : GetLangString(465);
    if (fault.empty())
        return BindingsFromControls(ToolBindings(Tool), Tool, FRoots);
    MainWindow().MessageBox(fault, GetLangString(450), TMsgIcon::Warning, TMsgButtons::Ok);
    return false;
}

// Order matters here. The tool's fields come first, then the type's defaults, then the operation's
// bound values, which overwrite those defaults. After that come the fields that depend on the
// values, and finally the captions of the buttons built from the parameters.
void TMachiningPages::ToControls(TOpManagerField& Op)
{
    TControlsFilling filling;
    TParametriOperazione& p = *Op.Params;
    if (p.Tool)
        ToolToControls(*p.Tool);
    const uint8_t type = Op.OpType;
    Show(TOperationEditor::TypeDefaults(type));
    BindingsToControls(OpBindings(type), Op, FRoots, *this);
    // Only a nonzero compensation side reshows the compensation fields and redraws the chain marks
    // for that side.
    if (p.CompSide != 0)
        cboCCDirChange();
    if (const char* lathe = TOperationEditor::PagesOf(type).LatheSuffix) {
        const std::string s = lathe;
        Show(TOperationEditor::LatheSwitches(type, p));
        setButtonLatHomePos(("sbtLat" + s + "HP").c_str());
        setButtonLatEntry(("sbtLat" + s + "Entry").c_str());
        setButtonLatExit(("sbtLat" + s + "Exit").c_str());
    }
    // The switches' dependent controls as the values say.
    for (const char* check : TOperationEditor::ValueSwitches())
        Show(TOperationEditor::Switch(check, Ctl<QAbstractButton>(check).isChecked()));
    // The switch states are applied before the entry/exit caption and the tab dialog are
    // refreshed.
    if (const char* entExi = TOperationEditor::PagesOf(type).EntExi)
        setButtonFreEntExi(entExi);
    // The tab dialog shows the contour's and the laser cut's tabs.
    if ((type == otContour || type == otLaserCut) && p.Tabs.Count() > 0)
        TabDialog().FillFrom(p.Tabs);
}

// Returns false, after showing a warning, when a field is not a number or the tool's shape has a
// fault. The operation's tool is replaced by the clone only when both checks pass.
bool TMachiningPages::FromControls(TOpManagerField& Op)
{
    // The tool and the parameters are read whole before either takes a value.
    std::unique_ptr<TDatiUtBase> tool = Op.Params->Tool ? Op.Params->Tool->Clone() : nullptr;
    // When the tool's read fails, the operation's own bindings are not read at all.
    if ((tool && !BindingsFromControls(ToolBindings(*tool), *tool, FRoots)) ||
        !BindingsFromControls(OpBindings(Op.OpType), Op, FRoots)) {
        MainWindow().MessageBox(GetLangString(465), GetLangString(450), TMsgIcon::Warning, TMsgButtons::Ok);
        return false;
    }
    if (const std::string fault = tool ? ToolShapeFault(*tool) : std::string(); !fault.empty()) {
        MainWindow().MessageBox(fault, GetLangString(450), TMsgIcon::Warning, TMsgButtons::Ok);
        return false;
    }
    if (tool)
        Op.Params->Tool = std::move(tool);
    return true;
}

// ---- editing an operation

void TMachiningPages::BeginEdit(TOpManagerField& Op)
{
    // Dialogs still open for the previous operation are closed before this one becomes current.
    ReleaseOperation();
    Op.InEdit = 1;
    Op.IsNew = 0;
    CurrentOp = &Op;
    FOp = &Op;
    // Each edit makes a new library of the operation's kind. Its configured file is loaded only
    // when there is a configuration and the configured name is not empty.
    FLibrary = MakeLibrary(Op.OpType);
    if (FLibrary && AppConfig) {
        const std::string file = LibraryFileToLoad(*FLibrary, *AppConfig);
        if (!file.empty())
            OpenLibraryFile(file);
    }
    // An operation type with no tabs does not ask the window to show pages.
    const TPageSet pages = ImpostaDialoghi(Op.OpType);
    if (!pages.Tabs.empty() && ShowPages)
        ShowPages(pages.Tabs, pages.CaptionKey, pages.Width, pages.Height);
    // The controls are filled before the comment binding is made, so the binding shows the
    // operation's description over whatever the fill left in the edit.
    ToControls(Op);
    BindComment(Op);
    // A drill operation reports into its own info label and redraws its chains in the drill form.
    if (TOperationEditor::HasChainPage(Op.OpType) || Op.OpType == otDrill) {
        Op.Chains.InfoLabel = Op.OpType == otDrill ? "lblChainPtInfo" : "lblChainInfo";
        Op.Chains.Redraw(Op.OpType == otDrill);
        // Tabs are moved back onto their chains and placed in the drawing only when the operation
        // has tabs and a drawing exists.
        if (Op.Params->Tabs.Count() > 0 && ::Drawing) {
            ReprojectTabs(Op.Chains, Op.Params->Tabs);
            PlaceTabsOnChains(*::Drawing, Op.Chains, Op.Params->Tabs);
        }
    }
}

// The comment edit of the operation's tool page (the mill or the laser library) writes the
// operation's description, which the drawing file keeps and the program's [op_comment] writes.
// What was typed for the operation before is stored first.
void TMachiningPages::BindComment(TOpManagerField& Op)
{
    KeepTypedComment();
    // Lathe operations get no comment binding, and neither does an operation without a tool. Any
    // binding from before is already gone by this point.
    const char* edit = IsLaserType(Op.OpType)   ? "txtOpCommentLa"
                       : IsLatheType(Op.OpType) ? nullptr
                                                : "txtOpComment";
    if (edit && Op.Params->Tool)
        OpCommentBinding = TCommentEditBinding::Showing(Ctl<QLineEdit>(edit), Op.Description);
}

// The binding writes into the operation being edited, which is the current operation while it
// lives: one that went (a drawing opened, the operation deleted) is not written into.
void TMachiningPages::KeepTypedComment()
{
    if (OpCommentBinding && FOp && CurrentOp == FOp)
        OpCommentBinding->Leave();
    OpCommentBinding.reset();
}

void TMachiningPages::OpenLibraryFile(const std::string& FileName)
{
    // The operation's tool is passed to the load as its target; with no operation or no tool the
    // target is null.
    TDatiUtBase* target = FOp && FOp->Params ? FOp->Params->Tool.get() : nullptr;
    TUserReports reports;
    const bool loaded = FLibrary->LoadFile(FileName, target, false, reports);
    ShowReports(reports);
    if (!loaded)
        return;
    // Reports are shown even when the load fails, and a failed load leaves the list and controls
    // as they were. An empty library selects nothing and copies no record to the controls.
    FillLibraryList(FLibrary->Count() > 0 ? 0 : -1);
    if (FLibrary->Count() > 0)
        ToolToControls(FLibrary->Record(0));
}

// The chain-set and tab dialogs are closed only while visible. Both are kept, and reused by later
// edits.
void TMachiningPages::ReleaseOperation()
{
    if (FChainSet && FChainSet->isVisible())
        FChainSet->close();
    if (FTabDialog && FTabDialog->isVisible())
        FTabDialog->close();
}

// Made on first use as a child of the contour page's window. Its destroyed signal clears the
// pointer, so a dialog closed for good is made again the next time it is needed.
TfrmCncTab& TMachiningPages::TabDialog()
{
    if (!FTabDialog) {
        FTabDialog = new TfrmCncTab(Page("tabContour")->window());
        connect(FTabDialog, &QObject::destroyed, this, [this] { FTabDialog = nullptr; });
    }
    return *FTabDialog;
}

TfrmChainSet& TMachiningPages::ChainSet()
{
    if (!FChainSet) {
        FChainSet = new TfrmChainSet(Page("tabChain")->window());
        FChainSet->CompensationSide = [this] {
            // When nothing is selected in cboCCDir (index -1), the chain set sees side 0.
            return std::max(0, Ctl<QComboBox>("cboCCDir").currentIndex());
        };
        connect(FChainSet, &QObject::destroyed, this, [this] { FChainSet = nullptr; });
    }
    return *FChainSet;
}

// Ends the current edit: the chain display and tab markers of the operation go from the view, its
// InEdit flag is cleared and it stops being current. The library list is emptied and the library
// dropped, so the next BeginEdit loads its own.
void TMachiningPages::FormHide()
{
    ReleaseOperation();
    // What was typed into a comment edit still focused is kept.
    KeepTypedComment();
    // The panel shows the operation's repetition: it goes with the operation's pages, the
    // repetition stays as it is.
    CloseRepetitionPanel();
    if (FOp) {
        ClearChainDisplay(FOp->Chains);
        if (::Drawing)
            FOp->Params->Tabs.RemoveMarkers(*::Drawing);
        FOp->InEdit = 0;
        if (CurrentOp == FOp)
            CurrentOp = nullptr;
    }
    FOp = nullptr;
    if (QListWidget* list = LibraryList())
        list->clear();
    FLibrary.reset();
}

// ---- the chain page

void TMachiningPages::ShowEngravingMethod()
{
    const bool raster = Ctl<QAbstractButton>("rbtLasRasMet").isChecked();
    Show(TOperationEditor::EngravingMethod(raster));
}

bool TMachiningPages::eventFilter(QObject* Watched, QEvent* Event)
{
    // Focus arriving at either comment edit always calls the enter handler, which does nothing
    // while no binding exists.
    if (Event->type() == QEvent::FocusIn)
        GuardedCall([] { OpCommentEnter(); });
    else if (Event->type() == QEvent::FocusOut && OpCommentBinding && (!FOp || CurrentOp == FOp))
        GuardedCall([] { OpCommentExit(); });
    // The base filter does not consume focus events, so the edits still get them.
    return QObject::eventFilter(Watched, Event);
}

namespace {
// A page opened by its tab: the hint's entry of StatusMessages (-1: the hint stays), the window's
// width, and the repetition button of the page.
struct TTabOpening {
    std::string_view Tab;
    int Status, Width;
    const char* Repeat;
};
// Width is the window width in pixels; the window's current height is kept.
constexpr TTabOpening TabOpenings[] = {
    {"tabTool", 5, 494, nullptr},
    {"tabLatheTool", 5, 494, nullptr},
    {"tabLaserLib", -1, 494, nullptr},
    {"tabChain", 6, 348, nullptr},
    {"tabChainPt", 8, 348, nullptr},
    {"tabContour", 7, 348, "sbtConXform"},
    {"tabPocket", 7, 348, "sbtPocXform"},
    {"tabLaserCut", 7, 348, "sbtLasCutXform"},
    {"tabLaserPocket", 7, 348, "sbtLasPocXform"},
    {"tabDrill", 7, 348, nullptr},
    {"tabParallel", 7, 348, nullptr},
    {"tabLatheRou", 7, 348, nullptr},
    {"tabLatheFin", 7, 348, nullptr},
    {"tabSizeLimits", -1, 348, nullptr},
    {"tabLaserEng", -1, 348, nullptr},
};
} // namespace

// A tab that is not in TabOpenings changes nothing. Otherwise the tab's status hint is shown, the
// window is resized, and the tab's own refresh runs: depth texts, chain layers or the engraving
// method.
void TMachiningPages::TabOpened(std::string_view Tab)
{
    for (const TTabOpening& o : TabOpenings) {
        if (o.Tab != Tab)
            continue;
        if (o.Status >= 0)
            ShowStatusMessage(StatusMessages[size_t(o.Status)]);
        QWidget* page = Page(Tab);
        QWidget* window = page->window();
        // The repetition panel widens the window: it goes before the width is set, and comes
        // back by its button's state.
        if (o.Repeat && FOp)
            HideRepetitionPanel(*FOp->Params);
        window->resize(o.Width, window->height());
        if (o.Repeat && FOp)
            ShowOrHideRepetitionPanel(*FOp->Params, Ctl<QAbstractButton>(o.Repeat).isChecked(), page);
        // The pass texts of the contour and pocket pages are rechecked from their step field each
        // time the page opens.
        if (Tab == "tabContour")
            DepthCheck("txtConIncPassZ");
        else if (Tab == "tabPocket")
            DepthCheck("txtPocIncPassZ");
        else if (Tab.starts_with("tabChain") && DrawingView)
            ShowChainLayers(*DrawingView);
        else if (Tab == "tabLaserEng")
            ShowEngravingMethod();
        window->update();
        return;
    }
}

void TMachiningPages::cboCCDirChange()
{
    const int index = Ctl<QComboBox>("cboCCDir").currentIndex();
    Show(TOperationEditor::Compensation(index, Ctl<QSpinBox>("speConNRoughCuts").value(),
                                        Ctl<QSpinBox>("speConNFinishCuts").value()));
    // A combo with nothing selected draws the marks for side 0.
    if (FOp)
        FOp->Chains.DrawMarks(std::max(0, index), true);
}

// The modal dialog edits the operation's parameters; after it closes, its values are stored and
// the button caption is rebuilt from them.
void TMachiningPages::sbtEntExiClick(const char* Button)
{
    if (!FOp)
        return;
    TFresaEntryExit dialog(Page("tabChain")->window(), *FOp->Params);
    dialog.exec();
    dialog.Store(*FOp->Params);
    setButtonFreEntExi(Button);
}

void TMachiningPages::sbtLatheMoveClick(bool Exit, const char* Button)
{
    if (!FOp)
        return;
    // A reference into the parameters: the dialog starts from the current move, and its result
    // replaces that move directly.
    TVector2D& move = Exit ? FOp->Params->LatheExit : FOp->Params->LatheEntry;
    TLatEntryExit dialog(Page("tabChain")->window(), Exit, move);
    dialog.exec();
    move = dialog.GetMove();
    if (Exit)
        setButtonLatExit(Button);
    else
        setButtonLatEntry(Button);
}

// Only a lathe tool has a geometry dialog. Afterwards the button's caption is rebuilt from the
// tool as the dialog left it.
void TMachiningPages::sbtToolGeoClick()
{
    auto* tool = FOp ? dynamic_cast<TDatiUtTornio*>(FOp->Params->Tool.get()) : nullptr;
    if (!tool)
        return;
    TLatToolGeoDef dialog(Page("tabLatheTool")->window(), *tool);
    dialog.exec();
    Ctl<QAbstractButton>("sbtToolGeo").setText(Q(LatheToolSummary(*tool)));
}

void TMachiningPages::sbtChainLastClick()
{
    TOpManagerField* last = OpManager.LastOp();
    // Never the operation into itself: its chains would be doubled.
    if (!FOp || !last || last == FOp)
        return;
    // The types of the two operations must allow the copy; otherwise nothing changes.
    if (!TOperationEditor::MayTakeChainsOf(FOp->OpType, last->OpType))
        return;
    FOp->Chains.CopyFrom(last->Chains);
    FOp->Chains.Redraw(false);
}

void TMachiningPages::sbtDelAllChainsClick()
{
    DeleteChains(true);
}

// With All false only the last chain goes, and nothing happens when there are no chains. With All
// true every chain and every tab goes.
void TMachiningPages::DeleteChains(bool All)
{
    if (!FOp || (!All && FOp->Chains.Count() == 0))
        return;
    // The dialog holds the chains: it puts its pending order into the operation before any goes.
    const bool listed = FChainSet && FChainSet->isVisible();
    // The dialog is refreshed with the remaining chains afterwards, but only if it was visible
    // before.
    if (listed)
        FChainSet->LetGoOfChains();
    TListaTab& tabs = FOp->Params->Tabs;
    // All: the tabs sit on the chains, and those of no chain go too.
    if (All && ::Drawing)
        tabs.DeleteAll(*::Drawing);
    // Chains are deleted from the end so the indices still to be visited stay valid. With 3
    // chains, All=false deletes chain 2 only, and All=true deletes chains 2, 1 and 0.
    const int32_t first = All ? 0 : FOp->Chains.Count() - 1;
    for (int32_t i = FOp->Chains.Count() - 1; i >= first; --i)
        DeleteChain(::Drawing, FOp->Chains, tabs, FOp->Chains.Chain(i));
    if (listed)
        FChainSet->ShowFor(*FOp);
}

// ---- the parameter pages

void TMachiningPages::RecordDepthOrder()
{
    // The depth-cut order's index is kept in Editor, which cboMethodChange then uses alongside the
    // method's index.
    Editor.RecordDepthOrder(Ctl<QComboBox>("cboDepthCutOrder").currentIndex());
}

void TMachiningPages::cboMethodChange()
{
    Show(Editor.ContourMethod(Ctl<QComboBox>("cboMethod").currentIndex(),
                              Ctl<QComboBox>("cboDepthCutOrder").currentIndex()));
}

void TMachiningPages::cboLasCutMethodChange()
{
    Show(TOperationEditor::LaserCutMethod(Ctl<QComboBox>("cboLasCutMethod").currentIndex()));
}

void TMachiningPages::cboPocTypeChange()
{
    Show(TOperationEditor::PocketType(false, Ctl<QComboBox>("cboPocType").currentIndex(),
                                      Ctl<QSpinBox>("spePocNFinishCuts").value()));
}

void TMachiningPages::cboLasPocTypeChange()
{
    Show(TOperationEditor::PocketType(true, Ctl<QComboBox>("cboLasPocType").currentIndex(),
                                      Ctl<QSpinBox>("speLasPocNFinishCuts").value()));
}

void TMachiningPages::cboCycleChange()
{
    Show(TOperationEditor::DrillCycle(Ctl<QComboBox>("cboCycle").currentIndex()));
}

void TMachiningPages::speConNRoughCutsChange()
{
    Show(TOperationEditor::RoughCuts(Ctl<QSpinBox>("speConNRoughCuts").value()));
}

void TMachiningPages::speConNFinishCutsChange()
{
    Show(TOperationEditor::FinishCuts(Ctl<QSpinBox>("speConNFinishCuts").value()));
}

// The field's page is looked up from the operation type, and a field that has no depth group does
// nothing. The two pass labels change only when the check says so.
void TMachiningPages::DepthCheck(std::string_view Field)
{
    if (!FOp)
        return;
    const std::optional<TDepthFields> names = TOperationEditor::DepthFieldsOf(FOp->OpType, Field);
    if (!names)
        return;
    const auto text = [this](const std::string& Name) { return Ctl<QLineEdit>(Name).text().toStdString(); };
    const TDepthTexts texts{text(names->Rapid), text(names->Top), text(names->Depth), text(names->Inc),
                            text(names->Retract)};
    if (TOperationEditor::CheckDepths(*FOp, Field, texts).Show) {
        Ctl<QLabel>(names->Line1).setText(Q(FOp->PassText1));
        Ctl<QLabel>(names->Line2).setText(Q(FOp->PassText2));
    }
}

// Entry and exit each add their part only when their kind and value are both above zero. For
// example, an entry of kind 1 and value 5 with no exit gives the entry text alone, and the button
// is checked. With neither part the button is unchecked and shows the two fixed language strings.
void TMachiningPages::setButtonFreEntExi(const char* Button)
{
    auto& b = Ctl<QAbstractButton>(Button);
    std::string text;
    const TParametriOperazione* p = FOp ? FOp->Params.get() : nullptr;
    if (p && p->EntryKind > 0 && p->EntryValue > 0)
        text = GetLangString(2831) + FormatCoord(p->EntryValue) + " ";
    if (p && p->ExitKind > 0 && p->ExitValue > 0)
        text += GetLangString(2832) + FormatCoord(p->ExitValue);
    b.setChecked(!text.empty());
    b.setText(Q(text.empty() ? GetLangString(2837) + " " + GetLangString(2838) : text));
}

// With no operation being edited, the caption stays as it is.
void TMachiningPages::setButtonLatHomePos(const char* Button)
{
    const TParametriOperazione* p = FOp ? FOp->Params.get() : nullptr;
    if (!p)
        return;
    Ctl<QAbstractButton>(Button).setText(
        Q(GetLangString(3000) + " X" + FormatCoord(p->LatheHomeX) + ", Z" + FormatCoord(p->LatheHomeZ)));
}

void TMachiningPages::sbtLatHomePosClick(const char* Button)
{
    if (!FOp || !AskHomePosition)
        return;
    TParametriOperazione& p = *FOp->Params;
    // An empty answer from AskHomePosition keeps both coordinates; the caption is rebuilt either
    // way.
    if (const auto home = AskHomePosition(p.LatheHomeX, p.LatheHomeZ)) {
        p.LatheHomeX = home->first;
        p.LatheHomeZ = home->second;
    }
    setButtonLatHomePos(Button);
}

namespace {
// The caption shows the move's length and its angle in degrees, between -180 and 180. For example,
// V=(0,-2) gives length 2 at -90°.
std::string MoveCaption(int Key, const TVector2D& V)
{
    const double angle = std::atan2(V.Y, V.X) * 180 / std::numbers::pi;
    return GetLangString(Key) + " (" + FormatCoordSpTrim(std::hypot(V.X, V.Y)) + " @" +
           FormatCoordSpTrim(angle) + "\u00b0)";
}
} // namespace

void TMachiningPages::setButtonLatEntry(const char* Button)
{
    if (FOp)
        Ctl<QAbstractButton>(Button).setText(Q(MoveCaption(3012, FOp->Params->LatheEntry)));
}

void TMachiningPages::setButtonLatExit(const char* Button)
{
    if (FOp)
        Ctl<QAbstractButton>(Button).setText(Q(MoveCaption(3022, FOp->Params->LatheExit)));
}

// ---- the tool pages

void TMachiningPages::cboToolTypeChange()
{
    ShowToolType(Ctl<QComboBox>("cboToolType").currentIndex());
}

// Picks the picture for the type and passes the diameter to MillToolType, or an empty value when
// the edit does not hold a number. ShowToolTypeFields below shows only the type's fields.
void TMachiningPages::ShowToolType(int32_t ToolType)
{
    Ctl<QLabel>("imgTool").setPixmap(MillToolPicture(ToolType, 90));
    Show(TOperationEditor::MillToolType(ToolType, NumberIn(Ctl<QLineEdit>("txtDiametro"))));
}

void TMachiningPages::ShowToolTypeFields(int32_t ToolType)
{
    Ctl<QLabel>("imgTool").setPixmap(MillToolPicture(ToolType, 90));
    Show(TOperationEditor::MillToolFields(ToolType));
}

void TMachiningPages::chkLaserGasClick()
{
    Show(TOperationEditor::LaserGas(Ctl<QAbstractButton>("chkLaserGas").isChecked()));
}

// Chosen by the library's dynamic type; null when there is no library.
QListWidget* TMachiningPages::LibraryList() const
{
    if (dynamic_cast<TFresaLib*>(FLibrary.get()))
        return &Ctl<QListWidget>("lsvTools");
    if (dynamic_cast<TTornioLib*>(FLibrary.get()))
        return &Ctl<QListWidget>("lsvLatheTools");
    if (dynamic_cast<TLaserLib*>(FLibrary.get()))
        return &Ctl<QListWidget>("lsvLaser");
    return nullptr;
}

// Rebuilds the current library's list and the label with the library's name. Selected is ignored
// when it is out of range, so after the clear no row is current.
void TMachiningPages::FillLibraryList(int32_t Selected)
{
    QListWidget* list = LibraryList();
    if (!list)
        return;
    list->clear();
    for (int32_t i = 0; i < FLibrary->Count(); ++i) {
        auto* item = new QListWidgetItem(Q(FLibrary->Caption(FLibrary->Record(i))), list);
        const int32_t image = FLibrary->ImageIndex(FLibrary->Record(i));
        // The image index is kept in each item's UserRole, and an icon is set only for an index of
        // 0 or more.
        item->setData(Qt::UserRole, image);
        if (image >= 0)
            item->setIcon(QIcon(MillToolPicture(image, 48)));
    }
    if (Selected >= 0 && Selected < list->count())
        list->setCurrentRow(Selected);
    // Any list other than the mill and lathe lists names the laser label.
    const char* label = list->objectName() == "lsvTools"        ? "lblToolsLibName"
                        : list->objectName() == "lsvLatheTools" ? "lblLatheToolsLibName"
                                                                : "lblLaserLibName";
    if (AppConfig)
        Ctl<QLabel>(label).setText(Q(FLibrary->ConfiguredName(*AppConfig)));
}

namespace {
// A lathe record's new values start from the operation's insert: the page shows only the
// cutting data.
std::unique_ptr<TDatiUtBase> StartingRecord(const TLibreriaUtBase& Library, const TOpManagerField* Op,
                                            const TDatiUtBase* Current)
{
    // For a lathe library the operation's own lathe tool replaces both Current and the new record.
    std::unique_ptr<TDatiUtBase> rec = Current ? Current->Clone() : Library.NewRecord();
    if (dynamic_cast<const TTornioLib*>(&Library) && Op && Op->Params)
        if (auto* own = dynamic_cast<const TDatiUtTornio*>(Op->Params->Tool.get()))
            rec = own->Clone();
    return rec;
}
} // namespace

void TMachiningPages::sbtAddToolClick()
{
    if (!FLibrary)
        return;
    std::unique_ptr<TDatiUtBase> rec = StartingRecord(*FLibrary, FOp, nullptr);
    if (!ToolFromControls(*rec))
        return;
    FLibrary->AddRecord(std::move(rec));
    // A new record is appended at the end, and it becomes the selected row.
    FillLibraryList(FLibrary->Count() - 1);
}

void TMachiningPages::sbtModifyToolClick()
{
    QListWidget* list = LibraryList();
    const int32_t row = list ? list->currentRow() : -1;
    // A selection past the library's end, or no selection, does nothing.
    if (row < 0 || row >= FLibrary->Count())
        return;
    std::unique_ptr<TDatiUtBase> rec = StartingRecord(*FLibrary, FOp, &FLibrary->Record(row));
    if (!ToolFromControls(*rec))
        return;
    FLibrary->Replace(row, std::move(rec));
    FillLibraryList(row);
}

void TMachiningPages::mnuToolDeleteClick()
{
    QListWidget* list = LibraryList();
    const int32_t row = list ? list->currentRow() : -1;
    if (row < 0)
        return;
    FLibrary->Delete(row);
    // The selection stays on the same row, or moves to the new last row. Deleting row 2 of 3
    // selects row 1, and deleting the only record gives -1, so nothing is selected.
    FillLibraryList(std::min(row, FLibrary->Count() - 1));
}

namespace {
struct TLibraryDialog {
    const char* OpenFilter;
    const char* SaveFilter;
    const char* Suffix;
};

// Any library that is neither lathe nor laser gets the mill's filters and suffix.
TLibraryDialog DialogOf(const TLibreriaUtBase& Library)
{
    if (dynamic_cast<const TTornioLib*>(&Library))
        return {"LatheLib files (*.rlb)", "Tool files (*.rlb)", "rlb"};
    if (dynamic_cast<const TLaserLib*>(&Library))
        return {"LaserLib files (*.llb)", "LaserLib files (*.llb)", "llb"};
    return {"Tool files (*.tlb)", "Tool files (*.tlb)", "tlb"};
}
} // namespace

void TMachiningPages::sbtOpenLibClick()
{
    if (!FLibrary || !AppConfig)
        return;
    const TLibraryDialog d = DialogOf(*FLibrary);
    TFileDialogRequest request;
    request.Start = FLibrary->ConfiguredName(*AppConfig);
    // The dialog starts at the configured library file, or at the tools folder when none is
    // configured.
    if (request.Start.empty())
        request.Start = AppConfig->ToolsDir;
    request.Filter = d.OpenFilter;
    request.DefaultSuffix = d.Suffix;
    const std::string name = AskFileName(request);
    if (!name.empty())
        OpenLibraryFile(name);
}

void TMachiningPages::sbtSaveLibClick()
{
    if (!FLibrary || !AppConfig)
        return;
    const TLibraryDialog d = DialogOf(*FLibrary);
    TFileDialogRequest request;
    request.Save = true;
    request.Start = FLibrary->ConfiguredName(*AppConfig);
    request.Filter = d.SaveFilter;
    request.DefaultSuffix = d.Suffix;
    // An empty name means the dialog was cancelled, and nothing is saved.
    std::string name = AskFileName(request);
    if (name.empty())
        return;
    // A name typed without its extension gets the kind's.
    if (std::filesystem::path(name).extension().empty())
        name += std::string(".") + d.Suffix;
    FLibrary->SaveFile(name);
    FillLibraryList(LibraryList() ? LibraryList()->currentRow() : -1);
}

void TMachiningPages::LibraryDrop(int32_t From, int32_t To)
{
    if (!FLibrary || From < 0 || To < 0 || From >= FLibrary->Count() || To >= FLibrary->Count())
        return;
    FLibrary->MoveBefore(From, To);
    // The selection follows the moved record. Moving row 1 before row 4 takes it out first, so it
    // lands at row 3; moving row 4 before row 1 leaves it at row 1.
    FillLibraryList(From < To ? To - 1 : To);
}

void TMachiningPages::LibraryItemChosen(int32_t Index)
{
    if (!FLibrary || Index < 0 || Index >= FLibrary->Count())
        return;
    const TDatiUtBase& rec = FLibrary->Record(Index);
    // The chosen record is always shown in the controls, but it becomes the operation's tool only
    // when both have the same dynamic type. It goes in as a clone, so the library and the
    // operation do not share a record.
    ToolToControls(rec);
    // The chosen tool becomes the operation's.
    if (FOp && FOp->Params->Tool && typeid(*FOp->Params->Tool) == typeid(rec))
        FOp->Params->Tool = rec.Clone();
}

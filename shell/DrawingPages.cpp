/*
 * Builds the controls of the tool window's translate, rotate, scale, mirror, explode and
 * change-layer sheets, and gives each control an object name. TTransformPages later reads and
 * writes the transform controls by those names through the tool-window services. The handlers turn
 * typed values and button clicks into user events sent to CADProgram, or start the layer selection
 * operations. Choices reach the running tools through shared globals such as CopyObjects,
 * UniformScale, LayerOpPending and LayerOpDone.
 */
#include "DrawingPages.h"

#include "QVCADPrg.h"
#include "QVFormat.h"
#include "QVGuard.h"
#include "QVKeyFilters.h"
#include "QVLanguage.h"
#include "QVLayerTools.h"
#include "QVPrg2D.h"
#include "QVRadioGroup.h"
#include "QVServices.h"
#include "QVTasks.h"
#include "QVTransformTasks.h"
#include "QVVariabili.h"
#include "UnitMain.h"
#include "UnitToolWin.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// A page's controls are made with their names; the layout only places them.
template <class T> T* Named(const char* Name, QWidget* Parent)
{
    // Parented at creation, so Qt deletes the widget with its parent and callers never free it.
    auto* w = new T(Parent);
    w->setObjectName(Name);
    return w;
}

QLineEdit* Edit(const char* Name, const char* Text, TKeyFilterProc Filter, QWidget* Parent)
{
    // Text and key filter are set before any handler is connected, so setting the start value
    // sends no event.
    auto* e = Named<QLineEdit>(Name, Parent);
    e->setText(Text);
    InstallKeyFilter(e, Filter);
    return e;
}

QRadioButton* Radio(const char* Name, const char* Text, bool Checked, QWidget* Parent)
{
    auto* r = Named<QRadioButton>(Name, Parent);
    r->setText(Text);
    r->setChecked(Checked);
    return r;
}

QPushButton* Ok(const char* Name, QWidget* Parent)
{
    auto* b = Named<QPushButton>(Name, Parent);
    b->setText("OK");
    return b;
}

void SendUser(uint16_t Code)
{
    // With no program running there is nobody to tell, and the event is dropped.
    if (CADProgram)
        CADProgram->SendUserEvent(Code);
}

// The OK button of a transform page, last on the page: the running task is done.
QPushButton* DoneButton(const char* Name, QWidget* Sheet, QVBoxLayout* Layout)
{
    QPushButton* ok = Ok(Name, Sheet);
    Layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, ok, [] { GuardedCall([] { SendUser(ueDone); }); });
    return ok;
}

// A value edit of a running transform: a complete number typed by the user sends its event.
void SendWhenTyped(QLineEdit* E, uint16_t Code)
{
    QObject::connect(E, &QLineEdit::textChanged, E, [E, Code](const QString& Text) {
        // The focus test lets only the user's typing send the event, so text written from code,
        // such as Show writing the task's readout into an edit the user is not in, is not sent
        // back; NumeroValido holds back input that is not yet a whole number.
        if (E->hasFocus() && NumeroValido(Text.toStdString()))
            GuardedCall([&] { SendUser(Code); });
    });
}

// The move and copy buttons of a page: the choice, and the repeat count shown only for copies.
void MoveOrCopy(QRadioButton* Move, QRadioButton* Copy, QWidget* StepLabel, QLineEdit* Repeat)
{
    // The lambda is copied into both click handlers. StepLabel and Repeat are null on the mirror
    // page, which has no repeat count.
    const auto show = [=](bool CopyMode) {
        CopyObjects = CopyMode;
        if (StepLabel)
            StepLabel->setVisible(CopyMode);
        if (Repeat)
            Repeat->setVisible(CopyMode);
    };
    QObject::connect(Move, &QRadioButton::clicked, Move, [show] { show(false); });
    QObject::connect(Copy, &QRadioButton::clicked, Copy, [show] { show(true); });
    if (Repeat)
        QObject::connect(Repeat, &QLineEdit::textChanged, Repeat, [](const QString& Text) {
            // An emptied field leaves the task's count as it was. Without a running transform
            // there is no task to tell.
            if (!Text.isEmpty() && TransformTask)
                TransformTask->SetRepeatCount(Text.toStdString());
        });
}

// The group of move/copy and repeat count that the translate, rotate and scale pages share.
QGroupBox* MoveCopyGroup(QWidget* Sheet, const char* Group, const char* Move, const char* Copy,
                         const char* Step, const char* Repeat)
{
    auto* g = Named<QGroupBox>(Group, Sheet);
    auto* form = new QFormLayout(g);
    QRadioButton* move = Radio(Move, "Move", false, g);
    // Copy starts checked, so the copies row starts visible.
    QRadioButton* copy = Radio(Copy, "Copy", true, g);
    auto* step = Named<QLabel>(Step, g);
    step->setText("Copies");
    QLineEdit* repeat = Edit(Repeat, "1", SoloNumeriInteri, g);
    form->addRow(move, copy);
    form->addRow(step, repeat);
    MoveOrCopy(move, copy, step, repeat);
    return g;
}

void BuildTranslate(QWidget* Sheet)
{
    auto* layout = new QVBoxLayout(Sheet);
    QGroupBox* g = MoveCopyGroup(Sheet, "grpTranslate", "rbtTransMove", "rbtTransCopy", "lblTransNStep",
                                 "txtTransRepeat");
    // The group's layout is the QFormLayout made in MoveCopyGroup, which is why this cast holds.
    auto* form = static_cast<QFormLayout*>(g->layout());
    QLineEdit* dx = Edit("txtTransDx", "0", SoloNumeriEMeno, g);
    QLineEdit* dy = Edit("txtTransDy", "0", SoloNumeriEMeno, g);
    // Inserting at rows 0 and 1 puts dX and dY above the move/copy and copies rows.
    form->insertRow(0, "dX", dx);
    form->insertRow(1, "dY", dy);
    SendWhenTyped(dx, ueTranslateChanged);
    SendWhenTyped(dy, ueTranslateChanged);
    layout->addWidget(g);
    DoneButton("sbtTranslateOk", Sheet, layout);
}

void BuildRotate(QWidget* Sheet)
{
    auto* layout = new QVBoxLayout(Sheet);
    QGroupBox* g = MoveCopyGroup(Sheet, "grpRotate", "rbtRotateMove", "rbtRotateCopy", "lblRotateNStep",
                                 "txtRotateRepeat");
    QLineEdit* angle = Edit("txtRotateAngle", "0", SoloNumeriEMeno, g);
    static_cast<QFormLayout*>(g->layout())->insertRow(0, "Angle", angle);
    SendWhenTyped(angle, ueRotateChanged);
    layout->addWidget(g);
    DoneButton("sbtRotateOk", Sheet, layout);
}

void BuildScale(QWidget* Sheet)
{
    auto* layout = new QVBoxLayout(Sheet);
    layout->addWidget(
        MoveCopyGroup(Sheet, "grpScale", "rbtScaleMove", "rbtScaleCopy", "lblScaleNStep", "txtScaleRepeat"));
    auto* f = Named<QGroupBox>("grpScaleFact", Sheet);
    auto* form = new QFormLayout(f);
    QRadioButton* uniform = Radio("rbtScaleUniform", "Uniform", true, f);
    QRadioButton* xy = Radio("rbtScaleXy", "X and Y", false, f);
    auto* lblX = Named<QLabel>("lblScaleX", f);
    auto* lblY = Named<QLabel>("lblScaleY", f);
    // The X label's text comes from the language table; choose swaps the key when the mode
    // changes.
    lblX->setText(QString::fromStdString(GetLangToolWin("310")));
    lblY->setText("Y");
    QLineEdit* sx = Edit("txtScaleX", "1", SoloNumeriEMeno, f);
    QLineEdit* sy = Edit("txtScaleY", "1", SoloNumeriEMeno, f);
    form->addRow(uniform, xy);
    form->addRow(lblX, sx);
    form->addRow(lblY, sy);
    // Uniform starts checked, so the Y row starts hidden.
    lblY->hide();
    sy->hide();
    layout->addWidget(f);
    DoneButton("sbtScaleOk", Sheet, layout);
    // One factor for both: Y takes X's text before the task hears of it.
    QObject::connect(sx, &QLineEdit::textChanged, sx, [sy](const QString& Text) {
        if (UniformScale)
            sy->setText(Text);
    });
    // This is connected after the copy into Y, and Qt runs a signal's slots in connection order,
    // so Y already holds X's text when the event goes. Y's own change sends nothing because Y has
    // no focus.
    SendWhenTyped(sx, ueScaleChanged);
    SendWhenTyped(sy, ueScaleChanged);
    // Both buttons share this, and it reads uniform's state, so a click on either one sets the
    // mode.
    const auto choose = [=] {
        UniformScale = uniform->isChecked();
        lblY->setVisible(!UniformScale);
        sy->setVisible(!UniformScale);
        lblX->setText(QString::fromStdString(GetLangToolWin(UniformScale ? "310" : "311")));
    };
    QObject::connect(uniform, &QRadioButton::clicked, uniform, choose);
    QObject::connect(xy, &QRadioButton::clicked, xy, choose);
}

void BuildMirror(QWidget* Sheet)
{
    auto* layout = new QVBoxLayout(Sheet);
    auto* g = Named<QGroupBox>("grpMirror", Sheet);
    auto* row = new QHBoxLayout(g);
    QRadioButton* move = Radio("rbtMirrorMove", "Move", false, g);
    QRadioButton* copy = Radio("rbtMirrorCopy", "Copy", true, g);
    row->addWidget(move);
    row->addWidget(copy);
    MoveOrCopy(move, copy, nullptr, nullptr);
    layout->addWidget(g);
    auto* axis = Named<TRadioGroup>("gprMirrorAxis", Sheet);
    axis->setTitle("Axis");
    axis->SetItems({"By two points", "X axis", "Y axis", "Both axes"});
    // Index 1 is the first item that is an axis.
    axis->SetItemIndex(1);
    layout->addWidget(axis);
    QPushButton* ok = DoneButton("sbtMirrorOk", Sheet, layout);
    // The handlers go onto the buttons the group holds after SetItems; the items must be set
    // before this loop.
    for (QRadioButton* b : axis->findChildren<QRadioButton*>())
        QObject::connect(b, &QRadioButton::clicked, axis, [axis, ok] {
            const int i = axis->ItemIndex();
            // Item 0, by two points, disables OK and sends no event; any other index, e.g. 2,
            // enables OK and sends ueMirrorChanged.
            ok->setEnabled(i > 0);
            if (i > 0)
                GuardedCall([] { SendUser(ueMirrorChanged); });
        });
}

void BuildExplode(QWidget* Sheet)
{
    auto* layout = new QVBoxLayout(Sheet);
    auto* g = Named<QGroupBox>("grpExplodeInfo", Sheet);
    auto* inner = new QVBoxLayout(g);
    auto* info = Named<QLabel>("stxInfoEsplode", g);
    // Word wrap lets a long text fit the sheet's width.
    info->setWordWrap(true);
    inner->addWidget(info);
    layout->addWidget(g);
}

void BuildChangeLayer(QWidget* Sheet, TfrmToolWin& ToolWin, TfrmMain& Main)
{
    auto* layout = new QVBoxLayout(Sheet);
    auto* g = Named<QGroupBox>("grpChangeLayer", Sheet);
    auto* form = new QFormLayout(g);
    auto* lbl = Named<QLabel>("lblCLayer", g);
    lbl->setText("Layer");
    auto* layers = Named<QComboBox>("cboLayerTo", g);
    form->addRow(lbl, layers);
    QRadioButton* move = Radio("rbtCLMove", "Move", true, g);
    QRadioButton* copy = Radio("rbtCLCopy", "Copy", false, g);
    form->addRow(move, copy);
    auto* pick = Named<QPushButton>("sbtCLSel", g);
    pick->setText("Pick");
    auto* window = Named<QPushButton>("sbtCLWSel", g);
    window->setText("Window");
    form->addRow(pick, window);
    auto* report = Named<QLabel>("lblMCLayer", g);
    form->addRow(report);
    layout->addWidget(g);
    QPushButton* ok = Ok("sbtCLOK", Sheet);
    layout->addWidget(ok);
    // The page's record for the tools: the layer chosen (the first when none is), and the report
    // on the page's label. It lives as long as the page's handlers.
    auto params = std::make_shared<TLayerToolParams>();
    params->Report = [report](const std::string& Text) { report->setText(QString::fromStdString(Text)); };
    QObject::connect(layers, &QComboBox::currentIndexChanged, layers, [params](int Index) {
        // An index outside 0..255 falls back to layer 0: -1 (an emptied combo) or 300 both give 0.
        params->Layer = static_cast<uint8_t>(Index < 0 || Index > 255 ? 0 : Index);
    });
    // Move or copy is decided at click time. The selection operations get a raw pointer to the
    // record, kept alive by the copies of params in these handlers.
    const auto select = [move, params](bool Window) {
        GuardedCall([&] {
            // Cleared while objects are chosen; OK sets it again together with LayerOpDone.
            LayerOpPending = false;
            const TCADStateClass tool =
                move->isChecked() ? StateClass<TQV2d_MuoveInLayer>() : StateClass<TQV2d_CopiaInLayer>();
            if (Window)
                CADProgram->StartOperation(
                    StateClass<TQV_51WinSelectObjects>(),
                    std::make_unique<TQV_51WinSelectObjectsParam>(false, tool, params.get()));
            else
                CADProgram->StartOperation(StateClass<TQV_50SelectObjects>(),
                                           std::make_unique<TQV_50SelectObjectsParam>(5, tool, params.get()));
        });
    };
    QObject::connect(pick, &QPushButton::clicked, pick, [select] { select(false); });
    QObject::connect(window, &QPushButton::clicked, window, [select] { select(true); });
    // ToolWin and Main are captured by reference and must outlive this button.
    QObject::connect(ok, &QPushButton::clicked, ok, [&ToolWin, &Main] {
        GuardedCall([&] {
            SendUser(ueDone);
            LayerOpPending = true;
            LayerOpDone = true;
            ToolWin.hide();
            Main.QV_PrgDescriptionChanged(nullptr);
        });
    });
}

// The transform pages reached by their controls' names: what they hold, and what the mouse means.
class TTransformPages final : public TTransformPage {
public:
    void Open(uint8_t Mode) override
    {
        struct TPage {
            const char* Tab;
            const char* Caption;
            int32_t Width, Height;
        };
        static constexpr TPage pages[] = {{"tabTranslate", "twTrans", 250, 214},
                                          {"tabRotate", "twRotate", 250, 213},
                                          {"tabScale", "twScale", 250, 258},
                                          {"tabMirror", "twMirror", 250, 214}};
        // Mode & 3 keeps the index within the four entries; e.g. Mode 5 opens the rotate page.
        const TPage& p = pages[Mode & 3];
        ToolWindow().ShowPages({p.Tab}, p.Caption, p.Width, p.Height);
    }

    TTransformValues Values(uint8_t Mode) const override
    {
        static constexpr const char* repeats[] = {"txtTransRepeat", "txtRotateRepeat", "txtScaleRepeat"};
        const TToolWindowServices& w = ToolWindow();
        TTransformValues v;
        v.Dx = w.ControlText("txtTransDx");
        v.Dy = w.ControlText("txtTransDy");
        v.Angle = w.ControlText("txtRotateAngle");
        v.ScaleX = w.ControlText("txtScaleX");
        v.ScaleY = w.ControlText("txtScaleY");
        // Only modes 0 to 2 have a repeat count; for mirror (3) Repeat keeps its default.
        if (Mode < 3)
            v.Repeat = w.ControlText(repeats[Mode]);
        // Every field is read whatever the mode; the tool takes the ones it needs.
        v.MirrorAxis = w.ControlItemIndex("gprMirrorAxis");
        return v;
    }

    void Show(const TTransformReadout& R) override
    {
        TToolWindowServices& w = ToolWindow();
        // Only the values present in the readout are written, so a rotate readout leaves the scale
        // edits as they are.
        if (R.Angle)
            w.SetControlText("txtRotateAngle", FormatCoord(*R.Angle));
        if (R.ScaleX)
            w.SetControlText("txtScaleX", FormatCoord(*R.ScaleX));
        if (R.ScaleY)
            w.SetControlText("txtScaleY", FormatCoord(*R.ScaleY));
        if (R.MirrorByPoints)
            w.SetControlItemIndex("gprMirrorAxis", 0);
    }
};

} // namespace

TTransformPage& TransformPages()
{
    // One instance, made on first use and shared by every caller.
    static TTransformPages pages;
    return pages;
}

void BuildDrawingPages(TfrmToolWin& ToolWin, TfrmMain& Main)
{
    // A sheet the window lacks comes back null, and its page is skipped.
    if (QWidget* s = ToolWin.Sheet("tabTranslate"))
        BuildTranslate(s);
    if (QWidget* s = ToolWin.Sheet("tabRotate"))
        BuildRotate(s);
    if (QWidget* s = ToolWin.Sheet("tabScale"))
        BuildScale(s);
    if (QWidget* s = ToolWin.Sheet("tabMirror"))
        BuildMirror(s);
    if (QWidget* s = ToolWin.Sheet("tabExplode"))
        BuildExplode(s);
    if (QWidget* s = ToolWin.Sheet("tabChangeLayer"))
        BuildChangeLayer(s, ToolWin, Main);
}

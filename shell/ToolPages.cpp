/*
 * Builds the controls of four tool-window sheets (offset, points along, small objects, drawing
 * report) into group boxes and wires their signals to the running task or to the drawing, each
 * handler's work running inside GuardedCall. All pages share one preview made on first use by
 * Highlight on the drawing's view; it holds the small-object markers and the points-along preview
 * until Release drops it. The offset page keeps its fields mirrored in Offset and pushes each
 * parsed distance to OffsetParam. The points-along page recomputes through PointsAlongOnPage on
 * every edit, and ControlsReady silences that while results are written back. A chain page that
 * reads and writes the tool window's controls by name is also provided.
 */
#include "ToolPages.h"

#include "MachiningHook.h"
#include "QVChainTasks.h"
#include "QVCmp.h"
#include "QVDeleteTools.h"
#include "QVEntity.h"
#include "QVFormat.h"
#include "QVGuard.h"
#include "QVKeyFilters.h"
#include "QVLanguage.h"
#include "QVOffsetTask.h"
#include "QVPatterns.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVScenePreview.h"
#include "QVServices.h"
#include "QVTasks.h"
#include "QVVariabili.h"
#include "ShowReports.h"
#include "UnitCatena.h"
#include "UnitToolWin.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets the object name that the window's ControlText and SetControlText lookups find. The text is
// set only when one is given and only for types with a setText(QString); for any other widget type
// that branch is discarded at compile time, so Named works for every widget.
template <class T> T* Named(T* W, const char* Name, const char* Text = nullptr)
{
    W->setObjectName(Name);
    if constexpr (std::is_base_of_v<QLineEdit, T>) {
        if (Text)
            W->setText(Text);
    } else if constexpr (requires { W->setText(QString()); }) {
        if (Text)
            W->setText(Text);
    }
    return W;
}

// The sheet's layout holds the group box with a stretch below it, so the controls stay at the top
// of the sheet; the caller gives the group its own layout.
QGroupBox* Group(QWidget* Sheet, const char* Name, const char* Title)
{
    auto* layout = new QVBoxLayout(Sheet);
    auto* group = Named(new QGroupBox(Title, Sheet), Name);
    layout->addWidget(group);
    layout->addStretch();
    return group;
}

std::string TextOf(const QLineEdit* E)
{
    return E->text().toStdString();
}

// Keeps no state of its own: every call reads or writes the tool window's controls by name.
class TToolWinChainPage final : public TChainPage {
public:
    // No side chosen (or no page yet) is none, as the pages read it.
    int32_t Side() const override { return std::max(0, ToolWindow().ControlItemIndex("cboCCDir")); }
    double PointRadius() const override
    {
        // A missing, empty or non-numeric offset text gives a radius of 0.
        return ParseUserNumber(ToolWindow().ControlText("txtCCOffset")).value_or(0);
    }
    void ShowInfo(const std::string& Label, const std::string& Text) override
    {
        ToolWindow().SetControlText(Label, Text);
    }
};

} // namespace

// One function-local instance, made on the first call and shared by every caller.
TChainPage& ChainPageOnToolWindow()
{
    static TToolWinChainPage page;
    return page;
}

// The window is the QObject parent, so the pages are deleted with it. Each Build method does
// nothing when its sheet is not found.
TToolPages::TToolPages(TfrmToolWin& W) : QObject(&W), Window(W)
{
    BuildOffset(W.Sheet("tabOffset"));
    BuildPtAlong(W.Sheet("tabPtAlong"));
    BuildDelSmall(W.Sheet("tabDelSmall"));
    BuildInfo(W.Sheet("tabInfoDb"));
}

TToolPages::~TToolPages() = default;

// Returns null until DrawingView exists; callers either check the result or pass it on. Once made,
// the same preview is returned until Release.
TViewPreview* TToolPages::Highlight()
{
    if (!Preview && DrawingView)
        Preview = std::make_unique<TViewPreview>(*DrawingView);
    return Preview.get();
}

// After this, the next Highlight call makes a fresh preview.
void TToolPages::Release()
{
    Preview.reset();
}

// ---- offset -------------------------------------------------------------------------------------

void TToolPages::BuildOffset(QWidget* Sheet)
{
    if (!Sheet)
        return;
    QGroupBox* group = Group(Sheet, "grpOffset", "Offset");
    auto* grid = new QGridLayout(group);
    auto* move = Named(new QRadioButton(group), "rbtOffsetMove", "Move");
    auto* copy = Named(new QRadioButton(group), "rbtOffsetCopy", "Copy");
    // Copy starts checked, so Offset.Move starts false.
    copy->setChecked(true);
    auto* dist = Named(new QLineEdit(group), "txtOffsetDist", "1");
    InstallKeyFilter(dist, SoloNumeriPos);
    auto* flip = Named(new QToolButton(group), "sbtFlipOffset", "Side");
    auto* ok = Named(new QPushButton(group), "sbtOffsetOk", "OK");
    grid->addWidget(move, 0, 0);
    grid->addWidget(copy, 0, 1);
    grid->addWidget(Named(new QLabel(group), "lblOffset", "Distance"), 1, 0);
    grid->addWidget(dist, 1, 1);
    grid->addWidget(flip, 2, 0);
    grid->addWidget(ok, 2, 1);
    // The handlers run only on changes, so Offset is seeded here from the controls' initial state.
    Offset.Distance = TextOf(dist);
    Offset.Move = move->isChecked();
    connect(move, &QRadioButton::toggled, this, [this](bool On) { Offset.Move = On; });
    // Offset.Distance keeps the raw text even when it is no number; only a parsed value reaches
    // the task.
    connect(dist, &QLineEdit::textChanged, this, [this, dist] {
        Offset.Distance = TextOf(dist);
        GuardedCall([dist] {
            // A partial or mistyped distance waits for the next key instead of failing.
            const std::optional<double> d = ParseUserNumber(TextOf(dist));
            if (OffsetParam && d)
                OffsetParam->SetDistance(*d);
        });
    });
    // Acts only while an offset task exists.
    connect(flip, &QToolButton::clicked, this, [] {
        GuardedCall([] {
            if (OffsetParam)
                OffsetParam->ToggleSide();
        });
    });
    // Ends the running operation with ueDone, then hides the window even when no program is set.
    connect(ok, &QPushButton::clicked, this, [this] {
        GuardedCall([this] {
            if (CADProgram)
                CADProgram->SendUserEvent(ueDone);
            Window.hide();
        });
    });
}

// ---- points along -------------------------------------------------------------------------------

void TToolPages::BuildPtAlong(QWidget* Sheet)
{
    if (!Sheet)
        return;
    QGroupBox* group = Group(Sheet, "grpPtAlongEnt", "Points along");
    auto* grid = new QGridLayout(group);
    auto* count = Named(new QLineEdit(group), "txtNumPtAlong", "3");
    InstallKeyFilter(count, SoloNumeriInteri);
    auto* between = Named(new QLineEdit(group), "txtBtPoints", "3");
    auto* length = Named(new QLineEdit(group), "txtLength", "3");
    // Distance and length are outputs filled by PointsAlongOnPage, so the user cannot edit them.
    between->setEnabled(false);
    length->setEnabled(false);
    auto* points = Named(new QCheckBox(group), "chkAlPoints", "Points");
    auto* holes = Named(new QCheckBox(group), "chkAlHoles", "Holes");
    holes->setChecked(true);
    auto* dia = Named(new QLineEdit(group), "txtHoleDia", "1");
    InstallKeyFilter(dia, SoloNumeriPos);
    auto* diaLabel = Named(new QLabel(group), "lblAlHoleDia", "Hole size");
    auto* pick = Named(new QPushButton(group), "sbtPtAlongChain", "Pick");
    auto* ok = Named(new QPushButton(group), "sbtPtAlongOk", "OK");
    auto* cancel = Named(new QPushButton(group), "sbtPtAlongCan", "Cancel");
    int row = 0;
    grid->addWidget(Named(new QLabel(group), "lblNPtAlong", "Points"), row, 0);
    grid->addWidget(count, row++, 1);
    grid->addWidget(Named(new QLabel(group), "lblDistBtAlong", "Distance"), row, 0);
    grid->addWidget(between, row++, 1);
    grid->addWidget(Named(new QLabel(group), "lblEntLength", "Length"), row, 0);
    grid->addWidget(length, row++, 1);
    grid->addWidget(points, row, 0);
    grid->addWidget(holes, row++, 1);
    grid->addWidget(diaLabel, row, 0);
    grid->addWidget(dia, row++, 1);
    grid->addWidget(pick, row++, 0, 1, 2);
    grid->addWidget(ok, row, 0);
    grid->addWidget(cancel, row, 1);
    connect(count, &QLineEdit::textChanged, this, [this] { PtAlongChanged(); });
    connect(dia, &QLineEdit::textChanged, this, [this] { PtAlongChanged(); });
    connect(points, &QCheckBox::clicked, this, [this] { PtAlongChanged(); });
    // The hole size and its label are enabled only while Holes is checked.
    connect(holes, &QCheckBox::clicked, this, [this, holes, dia, diaLabel] {
        dia->setEnabled(holes->isChecked());
        diaLabel->setEnabled(holes->isChecked());
        PtAlongChanged();
    });
    // Starts a selection that collects chains into PtAlongChains; when that tool is done, the
    // preview is computed again without committing.
    connect(pick, &QPushButton::clicked, this, [this] {
        GuardedCall([this] {
            if (!CADProgram)
                return;
            Highlight();
            auto param = std::make_unique<TQV_50SelectObjectsParam>(5, StateClass<TChainInCatena>(),
                                                                    &PtAlongChains, 1);
            param->OnToolDone = [this] { PointsAlongOnPage(false); };
            CADProgram->StartOperation(StateClass<TQV_50Seleziona1Ogg>(), std::move(param));
        });
    });
    // Commits the points, then rebuilds the view before the window hides.
    connect(ok, &QPushButton::clicked, this, [this] {
        GuardedCall([this] {
            Highlight();
            PointsAlongOnPage(true);
            if (DrawingView)
                DrawingView->RebuildAll(false);
            Window.hide();
        });
    });
    // Cancel drops the picked chains and commits nothing.
    connect(cancel, &QPushButton::clicked, this, [this] {
        GuardedCall([this] {
            PtAlongChains.DeleteAll();
            Window.hide();
        });
    });
}

void TToolPages::PtAlongChanged()
{
    // False while results are being written back, so those writes do not recompute.
    if (!ControlsReady)
        return;
    GuardedCall([this] {
        // An emptied count or hole size, as while retyping, leaves the last preview in place.
        if (Window.ControlText("txtNumPtAlong").empty() || Window.ControlText("txtHoleDia").empty())
            return;
        Highlight();
        PointsAlongOnPage(false);
    });
}

void TToolPages::PointsAlongOnPage(bool Commit)
{
    // The four controls are read by name at every call; the preview pointer may be null.
    const TPtAlongValues values{Window.ControlText("txtNumPtAlong"), Window.ControlText("txtHoleDia"),
                                Window.ControlChecked("chkAlHoles"), Window.ControlChecked("chkAlPoints")};
    const TPtAlong result = PointsAlong(values, Commit, Preview.get());
    // When nothing was computed, the length and spacing fields keep their previous values.
    if (!result.Computed)
        return;
    // The page's change handlers stay quiet while the result is written into its fields.
    const bool ready = ControlsReady;
    // The previous flag is restored afterwards rather than set to true, so a call made while
    // handlers are off leaves them off.
    ControlsReady = false;
    Window.SetControlText("txtLength", FormatCoord(result.Length));
    Window.SetControlText("txtBtPoints", FormatCoord(result.Spacing));
    ControlsReady = ready;
}

// ---- small entities -----------------------------------------------------------------------------

void TToolPages::BuildDelSmall(QWidget* Sheet)
{
    if (!Sheet)
        return;
    QGroupBox* group = Group(Sheet, "grpDelSmall", "Small objects");
    auto* grid = new QGridLayout(group);
    auto* size = Named(new QLineEdit(group), "txtSmallX", "0.025");
    InstallKeyFilter(size, SoloNumeriPos);
    auto* ident = Named(new QPushButton(group), "sbtIdentSmallEnt", "Find");
    auto* del = Named(new QPushButton(group), "sbtDelSmall", "Delete");
    auto* report = Named(new QLabel(group), "stxReportSmall");
    grid->addWidget(Named(new QLabel(group), "lblDelSmall", "Size"), 0, 0);
    grid->addWidget(size, 0, 1);
    grid->addWidget(ident, 1, 0);
    grid->addWidget(del, 1, 1);
    grid->addWidget(report, 2, 0, 1, 2);
    connect(ident, &QPushButton::clicked, this, [this] { GuardedCall([this] { SmallEntities(false); }); });
    connect(del, &QPushButton::clicked, this, [this] { GuardedCall([this] { SmallEntities(true); }); });
}

void TToolPages::SmallEntities(bool Delete)
{
    // Does nothing without a drawing.
    if (!::Drawing)
        return;
    TUserReports reports;
    const std::optional<double> threshold = ParseNumberOrReport(Window.ControlText("txtSmallX"), reports);
    // Any reports are shown whether or not the text parsed; a text that is no number stops the
    // command before the markers are touched.
    ShowReports(reports);
    if (!threshold)
        return;
    const TSmallEntities small = FindSmallEntities(*::Drawing, *threshold);
    TViewPreview* markers = Highlight();
    // Old markers are cleared in both modes, so a Find's marks go away on Delete or on the next
    // Find.
    if (markers)
        markers->Clear();
    if (Delete) {
        // As the delete command does: each object with its undo record, through the drawing, so
        // the tree, the view and every weak reference hear of each.
        std::vector<TObject2D*> objects;
        objects.reserve(small.IDs.size());
        // An ID that no longer resolves to an object is skipped.
        for (int32_t id : small.IDs)
            if (TObject2D* obj = ::Drawing->GetObject(id))
                objects.push_back(obj);
        DeleteObjects(*::Drawing, objects, false);
        if (DrawingView)
            DrawingView->RebuildAll(false);
    } else if (markers) {
        for (const TVector2D& c : small.Centres) {
            // Each mark is a point at a small object's centre with ID -1; UseLayerStyle is off so
            // that its own Color is used.
            auto mark = std::make_unique<TPunto2D>(-1, TPoint2D{c.X, c.Y, 1});
            mark->UseLayerStyle = false;
            mark->Color = 0x0000FF;
            markers->AddPreview(std::move(mark));
        }
    }
    // The count after its label reads as right for one as for many.
    Window.SetControlText("stxReportSmall",
                          GetLangString(Delete ? 411 : 409) + " " + std::to_string(small.IDs.size()));
}

// ---- drawing report -----------------------------------------------------------------------------

void TToolPages::BuildInfo(QWidget* Sheet)
{
    if (!Sheet)
        return;
    QGroupBox* group = Group(Sheet, "grpInfoEnt", "Drawing");
    // An empty layout that ShowReport later adds its tree to; ShowReport calls group->layout(), so
    // that layout must exist.
    new QVBoxLayout(group);
}

void TToolPages::ShowReport(const TDrawingReport& R)
{
    // Found by name; when the report sheet was never built, nothing is shown.
    auto* group = Window.findChild<QGroupBox*>("grpInfoEnt");
    if (!group)
        return;
    // Each report replaces the last one.
    delete ReportTree;
    // Deleting a null ReportTree on the first report does nothing; deleting the old tree takes it
    // out of the group's layout.
    auto* tree = new QTreeWidget(group);
    ReportTree = tree;
    tree->setObjectName("tvwInfoEnt");
    tree->setHeaderHidden(true);
    group->layout()->addWidget(tree);
    const auto text = [](int Id) { return QString::fromStdString(GetLangString(Id)); };
    const auto count = [&](int Id, int64_t N) {
        return new QTreeWidgetItem({text(Id) + " " + QString::number(N)});
    };
    // The root holds the extents with their two corners, seven counts that are always listed,
    // three that are listed only when above zero, and the total number of points.
    auto* root = new QTreeWidgetItem({text(195)});
    tree->addTopLevelItem(root);
    auto* extents = new QTreeWidgetItem({text(166)});
    root->addChild(extents);
    const auto corner = [&](int Id, const TPoint2D& P) {
        return new QTreeWidgetItem(
            {text(Id) + QString::fromStdString(FormatCoord(P.X) + ", Y:" + FormatCoord(P.Y))});
    };
    extents->addChild(corner(167, R.Extents.First));
    extents->addChild(corner(168, R.Extents.Second));
    for (const auto& [id, n] : {std::pair{187, R.Points},
                                {188, R.Lines},
                                {194, R.Rectangles},
                                {189, R.ArcsAndCircles},
                                {192, R.Ellipses},
                                {191, R.Polylines},
                                {163, R.Splines}})
        root->addChild(count(id, n));
    // Containers, texts and hidden objects appear only when their count is above zero.
    for (const auto& [id, n] : {std::pair{193, R.Containers}, {196, R.Texts}, {197, R.Hidden}})
        if (n > 0)
            root->addChild(count(id, n));
    auto* total = new QTreeWidgetItem({text(198)});
    total->addChild(new QTreeWidgetItem({QString::number(R.TotalPoints)}));
    root->addChild(total);
    tree->expandAll();
}

// The chain page's and the drilling points page's buttons: chains made from the drawing by the
// chain tools of the editing part, into the operation being edited.
#include "MachiningPages.h"

#include "QVChainTasks.h"
#include "QVCmp.h"
#include "QVGuard.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVServices.h"
#include "QVStock.h"
#include "QVTasks.h"
#include "QVVariabili.h"
#include "UnitOpManager.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>

namespace {

// The far corners the drilling order starts from, by sort button.
const TVector2D SortCorners[4] = {{-9999, 9999}, {-9999, -9999}, {9999, 9999}, {9999, -9999}};

} // namespace

void TMachiningPages::ConnectChainPage()
{
    // The work runs under GuardedCall only when FOp and the global Drawing are both set at the
    // moment of the click, not when connecting. Otherwise a click does nothing.
    const auto click = [this](const char* Button, std::function<void()> Work) {
        connect(&Ctl<QAbstractButton>(Button), &QAbstractButton::clicked, this, [this, Work] {
            if (FOp && ::Drawing)
                GuardedCall(Work);
        });
    };
    // A pick of the drawing's objects by one of the selection tasks, its result into the chains.
    const auto pick = [this](TCADStateClass Task, std::unique_ptr<TQV_50SelectObjectsParam> Param) {
        // Without a CAD program the pick is dropped. An operation already running is cancelled
        // first, so that the new selection task starts in its place.
        if (!CADProgram)
            return;
        if (CADProgram->OperationRunning)
            CADProgram->SendUserEvent(ueCancel);
        CADProgram->StartOperation(Task, std::move(Param));
    };
    click("sbtChainAll", [this] {
        // Chains every entity of the drawing into the operation, following its parameters' layer
        // priority, then redraws the chains.
        ChainAll(*::Drawing, FOp->Chains, FOp->Params->LayerPriority);
        FOp->Chains.Redraw(false);
    });
    // A pick whose chains are made: the page's chain group takes the focus.
    const auto chained = [](const char* Group, std::unique_ptr<TQV_50SelectObjectsParam> Param) {
        // Group is captured by value. The callers pass string literals, which live for the whole
        // program.
        Param->OnToolDone = [Group] { ToolWindow().FocusControl(Group); };
        return Param;
    };
    click("sbtChain", [this, pick, chained] {
        pick(StateClass<TQV_50Seleziona1Ogg>(),
             chained("grpChain", std::make_unique<TQV_50SelectObjectsParam>(5, StateClass<TChainInCatena>(),
                                                                            &FOp->Chains, 0)));
    });
    // The 3D page's outline: one entity picked, chained as a 3D outline, and said so.
    click("sbt3dChain", [this, pick] {
        // Passes 2 as the last argument where sbtChain passes 0. When the pick is done, the info
        // label shows the language text lbl3dChainInfo1.
        auto param =
            std::make_unique<TQV_50SelectObjectsParam>(5, StateClass<TChainInCatena>(), &FOp->Chains, 2);
        param->OnToolDone = [] {
            ToolWindow().SetControlText("lbl3dChainInfo", GetLangText("frmToolWin", "lbl3dChainInfo1"));
        };
        pick(StateClass<TQV_50Seleziona1Ogg>(), std::move(param));
    });
    // No drawing needed to let the outline go.
    connect(&Ctl<QAbstractButton>("sbt3dDelChain"), &QAbstractButton::clicked, this, [this] {
        // Connected directly rather than through click, so it works with no drawing open. It still
        // needs an operation being edited.
        if (FOp)
            GuardedCall([this] {
                DeleteChains(true);
                Ctl<QLabel>("lbl3dChainInfo")
                    .setText(QString::fromStdString(GetLangToolWin("lbl3dChainInfo0")));
                // The stock view is refreshed only when one exists.
                if (Grezzo)
                    Grezzo->Refresh();
            });
    });
    click("sbtChainSel", [this, pick, chained] {
        pick(StateClass<TQV_50SelectObjects>(),
             chained("grpChain", std::make_unique<TQV_50SelectObjectsParam>(
                                     5, StateClass<TSelezioneInCatena>(), &FOp->Chains)));
    });
    click("sbtChainWSel", [this, pick, chained] {
        pick(StateClass<TQV_51WinSelectObjects>(),
             chained("grpChain", std::make_unique<TQV_51WinSelectObjectsParam>(
                                     false, StateClass<TSelezioneInCatena>(), &FOp->Chains)));
    });
    click("sbtChainRev", [this] {
        // Toggles Reversed between 0 and 1. The old marks are cleared before the new ones are
        // drawn in the direction chosen in cboCCDir; an index of -1 (nothing chosen) is clamped to
        // 0.
        FOp->Chains.Reversed = FOp->Chains.Reversed ? 0 : 1;
        ClearChainMarks(FOp->Chains);
        FOp->Chains.DrawMarks(std::max(0, Ctl<QComboBox>("cboCCDir").currentIndex()), false);
    });
    // The drilling points: picked, or all of a kind, always from the unsorted order.
    const auto holes = [this, pick, chained](int32_t Kinds, bool Points) {
        // Each hole pick starts from the unsorted order, which undoes an earlier corner sort. The
        // kinds, the mask filter from the parameters and the points flag are stored before the
        // pick starts.
        FOp->Chains.RestoreUnsorted();
        HoleSelectKinds = Kinds;
        HoleFilter = {FOp->Params->MaskArcs, FOp->Params->MaskDia, FOp->Params->MaskTol};
        SelectChainPoints = Points;
        pick(StateClass<TQV_50SelectPuntiAndArchi>(),
             chained("grpChainPoints", std::make_unique<TQV_50SelectObjectsParam>(
                                           5, StateClass<TSelezionePuntiInCatena>(), &FOp->Chains)));
    };
    // sbtChainPt and sbtChainPos run the same pick, points only.
    click("sbtChainPt", [holes] { holes(HolePoints, true); });
    click("sbtChainPos", [holes] { holes(HolePoints, true); });
    click("sbtChainSelArcs", [holes] { holes(HoleArcs | HoleCircles, false); });
    // Chains every hole of the given kinds at once with the same mask filter, with no pick.
    const auto allHoles = [this](int32_t Kinds) {
        FOp->Chains.RestoreUnsorted();
        const THoleFilter filter{FOp->Params->MaskArcs, FOp->Params->MaskDia, FOp->Params->MaskTol};
        ChainAllHoles(*::Drawing, FOp->Chains, filter, Kinds);
        FOp->Chains.Redraw(true);
    };
    click("sbtChainAllPt", [allHoles] { allHoles(HolePoints); });
    click("sbtChainSelAllArcs", [allHoles] { allHoles(HoleArcs | HoleCircles); });
    click("sbtChainDelPt", [this] {
        FOp->Chains.RestoreUnsorted();
        DeleteChains(true);
    });
    click("sbtChainPtLast", [this] {
        // Copies the last operation's points only when it is a different operation and
        // MayTakePointsOf allows the pair of types. Otherwise the click does nothing.
        TOpManagerField* last = OpManager.LastOp();
        if (last && last != FOp && TOperationEditor::MayTakePointsOf(FOp->OpType, last->OpType)) {
            FOp->Chains.CopyFrom(last->Chains);
            FOp->Chains.Redraw(true);
        }
    });
    // sbtDrilSort1 to sbtDrilSort4 map to k 0 to 3, which index SortCorners. Down is the button's
    // checked state.
    for (int k = 0; k < 4; ++k) {
        auto& button = Ctl<QAbstractButton>("sbtDrilSort" + std::to_string(k + 1));
        connect(&button, &QAbstractButton::clicked, this,
                [this, k](bool Down) { GuardedCall([&] { DrillSortClick(k, Down); }); });
    }
}

void TMachiningPages::DrillSortClick(int Corner, bool Down)
{
    const bool points = FOp && FOp->Chains.Count() > 0;
    // Show gets the sort's result whether or not there are chains; sorting itself needs at least
    // one.
    Show(TOperationEditor::DrillSort(Corner, Down, points));
    if (!points)
        return;
    // Sorts nearest first from a far corner: for example, the first button starts from (-9999,
    // 9999).
    FOp->Chains.SortNearest(SortCorners[Corner], Down);
    FOp->Chains.Redraw(true);
}

/*
 * Each chain command here is a state that does all its work in its constructor on the selection
 * handed to it, then calls Cancel, so its parameter is freed and the operation ends before any
 * event arrives. Each selection state checks that its parameter is a selection, reads the picked
 * object IDs and writes chains into the TListaCatene kept in the selection's UserObject. It then
 * redraws that list and calls OnToolDone so the page that started the pick can react. The
 * points-along run turns the page's typed values into options, and the holding-tab state keeps a
 * tab in its parameter that follows the snapped cursor until a click commits it.
 */
#include "QVChainTasks.h"

#include "CADExceptions.h"
#include "QVCmp.h"
#include "QVFormat.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVScenePreview.h"
#include "QVStock.h"
#include "QVTasks.h"
#include "QVVariabili.h"
#include "UnitCatena.h"
#include "UnitTab.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

// Read at each run of TSelezionePuntiInCatena, so a change applies from the next hole-chain pick
// on.
int32_t HoleSelectKinds = HolePoints;
THoleFilter HoleFilter;

namespace {

// The throw leaves the state's constructor, so the program aborts the operation and reports the
// failure through OnFailure.
TQV_50SelectObjectsParam& SelectionOf(TQV_00CADPrgParam* Param, const char* Task)
{
    auto* select = dynamic_cast<TQV_50SelectObjectsParam*>(Param);
    if (!select)
        throw ECADCoreException(std::string(Task) + ": Invalid param");
    return *select;
}

std::vector<int32_t> SelectedIDs(TQV_50SelectObjectsParam& Select)
{
    std::vector<int32_t> ids;
    TGraphicObjIterator it = Select.SelectedObjects.GetIterator();
    for (TGraphicObject* obj = it.First(); obj; obj = it.Next())
        ids.push_back(obj->ID);
    return ids;
}

// The page that starts the pick stores its chain list here; with none (null) the states below
// change nothing and just end.
TListaCatene* TargetList(TQV_50SelectObjectsParam& Select)
{
    return static_cast<TListaCatene*>(Select.UserObject);
}

} // namespace

TChainInCatena::TChainInCatena(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                               TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    TQV_50SelectObjectsParam& select = SelectionOf(Param, "TChainInCatena");
    const std::vector<int32_t> ids = SelectedIDs(select);
    TListaCatene* list = TargetList(select);
    // Only the last picked entity is chained. With no selection or no drawing, picked is null and
    // the state only ends.
    TObject2D* picked = ids.empty() || !::Drawing ? nullptr : ::Drawing->GetObject(ids.back());
    if (list && picked) {
        // A refused entity leaves the list as it was; the user sees text 463 as a warning.
        if (!TEntXCatena::Create(*picked).Chainable()) {
            CADPrg.Refuse({{"463"}, TMsgIcon::Warning});
        } else {
            // In mode 1 the list is emptied first, so the points-along tool works on this one
            // chain alone.
            if (select.UserMode == 1)
                list->DeleteAll();
            ChainFromEntity(*::Drawing, *picked, *list);
            if (DrawingView)
                DrawingView->ResetOverlay();
            list->Redraw(false);
            if (select.UserMode == 2 && Grezzo)
                Grezzo->SetFromChains(*list);
            if (select.OnToolDone)
                select.OnToolDone();
        }
    }
    // Every path ends here, the refusal included: the parameter is freed and the operation ends,
    // with no AfterState followed.
    Cancel(NextState);
}

TSelezioneInCatena::TSelezioneInCatena(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                       TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    TQV_50SelectObjectsParam& select = SelectionOf(Param, "TSelezioneInCatena");
    if (TListaCatene* list = TargetList(select); list && ::Drawing) {
        ChainSelection(*::Drawing, SelectedIDs(select), *list);
        list->Redraw(false);
        if (select.OnToolDone)
            select.OnToolDone();
    }
    Cancel(NextState);
}

TSelezionePuntiInCatena::TSelezionePuntiInCatena(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                                 TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    TQV_50SelectObjectsParam& select = SelectionOf(Param, "TSelezionePuntiInCatena");
    if (TListaCatene* list = TargetList(select); list && ::Drawing) {
        // A selection without a single hole adds no empty chain.
        HoleChainOfSelection(*::Drawing, SelectedIDs(select), HoleSelectKinds, HoleFilter, *list);
        list->Redraw(true);
        if (select.OnToolDone)
            select.OnToolDone();
    }
    Cancel(NextState);
}

bool PtAlongOptionsFrom(const TPtAlongValues& Values, TPtAlongOptions& Options)
{
    // Both fields must parse; otherwise Options is left untouched and false is returned.
    const std::optional<double> n = ParseUserNumber(Values.Count);
    const std::optional<double> r = ParseUserNumber(Values.HoleDiameter);
    if (!n || !r)
        return false;
    // A count beyond what anyone places along one chain is taken as that many at most.
    constexpr double maxPoints = 100000;
    // The count is truncated, then clamped: "12.7" gives 12, "-5" gives -1 and "2e6" gives 100000.
    Options.Count = static_cast<int32_t>(std::clamp(std::trunc(*n), -1.0, maxPoints));
    Options.HoleRadius = *r;
    Options.Holes = Values.Holes;
    Options.Points = Values.Points;
    return true;
}

TPtAlong PointsAlong(const TPtAlongValues& Values, bool Commit, TViewPreview* Preview)
{
    // The preview is cleared even when the values fail, so a bad entry shows no points rather than
    // stale ones.
    if (Preview)
        Preview->Clear();
    TPtAlongOptions options;
    // An empty result means no drawing or unusable values.
    if (!::Drawing || !PtAlongOptionsFrom(Values, options))
        return {};
    return MakePointsAlong(*::Drawing, PtAlongChains, options, Commit, Preview);
}

// ---- holding tabs -------------------------------------------------------------------------------

TMuoveDinamicoParam::TMuoveDinamicoParam(TCADStateClass AfterState, uint8_t Flag, double Width,
                                         TListaTab* TabList)
    : TQV_00CommonParam(AfterState), TabList(TabList), Width(Width), Flag(Flag)
{
}

TMuoveDinamicoParam::~TMuoveDinamicoParam() = default;

void TMuoveDinamicoParam::AddCurrentTab()
{
    // Does nothing when there is no tab list or no tab under the mouse.
    if (TabList && CurrentTab)
        TabList->AddTab(std::move(CurrentTab));
}

namespace {

TListaCatene* OperationChains()
{
    TCurrentOperation* op = Machining().CurrentOp();
    // Null when no machining operation is current; the tab code then builds no marker.
    return op ? op->Chains() : nullptr;
}

} // namespace

TMuoveDinamico::TMuoveDinamico(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                               TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    if (!dynamic_cast<TMuoveDinamicoParam*>(Param))
        throw ECADCoreException("TMuoveDinamico: Invalid param");
    SetDescription(StatePrompts[4]);
    if (auto* prog = dynamic_cast<TQV_00Prog*>(&CADPrg))
        prog->LastSnappedPoint = {1e8, 1e8, 1};
}

void TMuoveDinamico::StartTab(TMuoveDinamicoParam& P)
{
    // Any earlier tab still held here and not yet added to the list is freed.
    P.CurrentTab = std::make_unique<TDatiTab>();
    TPoint2D at{};
    if (auto* prog = dynamic_cast<TQV_00Prog*>(&CADPrg))
        prog->GetSnappedPoint(at);
    P.CurrentTab->PickPoint = {at.X, at.Y};
    if (TListaCatene* chains = OperationChains(); chains && ::Drawing) {
        // The tab is projected onto the operation's chains before its marker is built on the chain
        // its ChainID names.
        ProjectTab(*chains, *P.CurrentTab);
        BuildTabMarker(*::Drawing, FindChainById(*chains, P.CurrentTab->ChainID), *P.CurrentTab, false,
                       P.Width);
    }
}

bool TMuoveDinamico::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState Shift, int32_t Key,
                             TCADStateClass& NextState)
{
    // The base result, which keeps the state, is what every event returns except Done and Cancel.
    const bool result = TQV_00State::OnEvent(Event, MouseButton, Shift, Key, NextState);
    auto* p = dynamic_cast<TMuoveDinamicoParam*>(Param);
    if (!p)
        return result;
    TListaCatene* chains = OperationChains();
    switch (Event) {
    case ceMouseMove:
        if (p->Started && p->CurrentTab && chains && ::Drawing) {
            TPoint2D at{};
            if (auto* prog = dynamic_cast<TQV_00Prog*>(&CADPrg))
                prog->GetSnappedPoint(at);
            p->CurrentTab->PickPoint = {at.X, at.Y};
            ProjectTab(*chains, *p->CurrentTab);
            BuildTabMarker(*::Drawing, FindChainById(*chains, p->CurrentTab->ChainID), *p->CurrentTab, false,
                           p->Width);
        }
        return result;
    case ceMouseDown:
        if (MouseButton != cmbLeft)
            return result;
        // Trace: the first left click only sets Started and starts a tab. Moves then drag it. The
        // second click rebuilds its marker with true, adds it to the list and starts the next.
        if (!p->Started) {
            p->Started = 1;
        } else if (p->CurrentTab) {
            if (chains && ::Drawing)
                BuildTabMarker(*::Drawing, FindChainById(*chains, p->CurrentTab->ChainID), *p->CurrentTab,
                               true, p->Width);
            p->AddCurrentTab();
        }
        StartTab(*p);
        return result;
    case ceUserDefined:
        // Any other user code is ignored and the tool keeps running.
        if (Key != ueDone && Key != ueCancel)
            return result;
        // The tab under the mouse was never placed: it goes; the committed ones stay.
        p->CurrentTab.reset();
        if (DrawingView)
            DrawingView->ResetOverlay();
        // Cancel frees the parameter and names the end; returning true makes the program leave
        // this state for it.
        Cancel(NextState);
        return true;
    default:
        return result;
    }
}

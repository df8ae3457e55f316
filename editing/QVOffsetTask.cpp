/*
 * The offset operation in two states: TQV_85OffsetSelObj turns the one-object selection into a
 * TQV_85OffsetParam, reading the distance from the page values passed as the selection's
 * UserObject, and hands over to TQV_85OffsetTrasforma. The parameter redraws a preview of
 * MakeOffset's results whenever the side or distance changes, and it listens to the drawing so
 * that a freed object becomes null. On the done event Apply adds the results under one undo record
 * and, when moving, deletes the picked object. The global OffsetParam points at the live
 * parameter, and its destructor clears it.
 */
#include "QVOffsetTask.h"

#include "CADExceptions.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVFormat.h"
#include "QVScene.h"
#include "QVTasks.h"
#include "QVVariabili.h"
#include "UndoRecord.h"
#include "UndoRedo.h"

#include <optional>

// Set by TQV_85OffsetSelObj once the parameter exists; a destructor resets it only while it still
// points at that parameter.
TQV_85OffsetParam* OffsetParam = nullptr;

TQV_85OffsetParam::TQV_85OffsetParam(TQV_01Cmp2D& Drawing, TObject2D* Object, double Distance)
    : TQV_00CommonParam(nullptr), Drawing(Drawing), Object(Object), Distance(Distance)
{
    if (DrawingView)
        Preview = std::make_unique<TViewPreview>(*DrawingView);
    // The lambda captures this and nulls Object when the drawing frees it, so UpdatePreview and
    // Apply find null instead of a dangling pointer.
    FreeListener = Drawing.AddFreeListener([this](TGraphicObject& Obj) {
        if (&Obj == this->Object)
            this->Object = nullptr;
    });
}

TQV_85OffsetParam::~TQV_85OffsetParam()
{
    // The listener is removed by its stored id before the parameter dies, so the drawing never
    // calls a lambda whose this is gone.
    Drawing.RemoveFreeListener(FreeListener);
    if (OffsetParam == this)
        OffsetParam = nullptr;
}

void TQV_85OffsetParam::UpdatePreview()
{
    if (!Preview)
        return;
    Preview->Clear();
    if (!Object)
        return;
    // The offset is recomputed from scratch on each update, and Side picks which side of the
    // object it lies on.
    for (auto& e : MakeOffset(*Object, Distance, Side))
        Preview->AddPreview(std::move(e));
}

void TQV_85OffsetParam::ToggleSide()
{
    Side = !Side;
    UpdatePreview();
}

void TQV_85OffsetParam::SetDistance(double D)
{
    Distance = D;
    UpdatePreview();
}

int32_t TQV_85OffsetParam::Apply(bool Move)
{
    // The preview and overlay are cleared before the early returns, so the red preview disappears
    // even when nothing is added.
    if (Preview)
        Preview->Clear();
    if (DrawingView)
        DrawingView->ResetOverlay();
    if (!Object)
        return 0;
    TOffsetResults results = MakeOffset(*Object, Distance, Side);
    // An offset that made nothing leaves the picked object where it is, also for "move".
    if (results.empty())
        return 0;
    // A single record holds every added object and, for a move, the removed one, so one undo
    // reverses the whole offset.
    TUndoRecord record(Move ? TUndoKind::OffsetMove : TUndoKind::OffsetKeep);
    for (auto& e : results) {
        e->UseLayerStyle = true;
        record.Added(*Drawing.AddObject(-1, std::move(e)));
    }
    if (Move)
        record.Removed(*Object);
    if (UndoRedo)
        record.Push(*UndoRedo);
    // The count comes from the vector's size, which stays the same after its elements are moved
    // out; two results give 2.
    const auto added = static_cast<int32_t>(results.size());
    // Deletion comes after the push because the record has to be filled while Object is still
    // valid. After deletion the free listener sets Object to null.
    if (Move)
        Drawing.DeleteObject(Object->ID);
    if (DrawingView)
        DrawingView->RebuildAll(false);
    return added;
}

TQV_85OffsetSelObj::TQV_85OffsetSelObj(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                       TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    // This state works only after a selection state whose parameter is a TQV_50SelectObjectsParam.
    auto* select = dynamic_cast<TQV_50SelectObjectsParam*>(Param);
    if (!select)
        throw ECADCoreException("TQV_85OffsetSelObj: Invalid param");
    TObject2D* picked = nullptr;
    {
        TGraphicObjIterator it = select->SelectedObjects.GetIterator();
        // Only the first selected object is used. If that object is not a TObject2D, picked stays
        // null and the operation is cancelled.
        picked = dynamic_cast<TObject2D*>(it.First());
    }
    const auto* page = static_cast<const TOffsetPageValues*>(select->UserObject);
    TUserReports reports;
    // Reports from a failed parse are shown before the cancel check, so a bad distance is reported
    // even when nothing was picked.
    const std::optional<double> distance =
        ParseNumberOrReport(page ? page->Distance : std::string(), reports);
    for (const TUserReport& report : reports)
        CADPrg.Refuse({{}, report.Icon, report.Text});
    if (!picked || !distance || !::Drawing) {
        Cancel(NextState);
        return;
    }
    auto param = std::make_unique<TQV_85OffsetParam>(*::Drawing, picked, *distance);
    param->Page = page;
    // The global is set before ownership moves; the object that param points to does not move, so
    // the pointer stays valid.
    OffsetParam = param.get();
    CADPrg.ReplaceParam(*this, std::move(param));
    OffsetParam->UpdatePreview();
    NextState = StateClass<TQV_85OffsetTrasforma>();
}

TQV_85OffsetTrasforma::TQV_85OffsetTrasforma(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                             TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    if (!dynamic_cast<TQV_85OffsetParam*>(Param))
        throw ECADCoreException("TQV_85OffsetTrasforma: Invalid param");
}

bool TQV_85OffsetTrasforma::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState Shift,
                                    int32_t Key, TCADStateClass& NextState)
{
    const bool result = TQV_00State::OnEvent(Event, MouseButton, Shift, Key, NextState);
    auto* param = dynamic_cast<TQV_85OffsetParam*>(Param);
    if (!param || Event != ceUserDefined || (Key != ueDone && Key != ueCancel))
        return result;
    if (Key == ueDone) {
        // Whether an object was picked is read before Apply, because a move deletes the object and
        // the listener then nulls Object.
        const bool picked = param->Object != nullptr;
        // An offset that makes nothing, such as a circle's inside past its radius, is said so: the
        // task's end alone reads as done.
        if (param->Apply(param->Page && param->Page->Move) == 0 && picked) {
            TEventsLock lock(CADPrg);
            CADPrg.Refuse({{"EditOffsetEmpty"}, TMsgIcon::Information});
        }
    }
    if (::Drawing)
        ::Drawing->RepaintViews();
    // Both done and cancel end the operation, and the event counts as handled.
    Cancel(NextState);
    return true;
}

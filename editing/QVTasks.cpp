// The rubber-band window, zoom window and real-time pan.
#include "QVTasks.h"

#include "CADExceptions.h"
#include "QVCmp.h"
#include "QVCurves.h"
#include "QVLanguage.h"
#include "QVScene.h"
#include "QVServices.h"

#include <utility>

// Takes the rubber band and the selection rectangle off the view, before the frame can go.
void HideRubberBand(TQVScene* View, const TGraphicObject* Frame)
{
    // A null view leaves nothing to hide; the frame itself is never touched or freed here.
    if (!View)
        return;
    // Only the rubber-band and selection-rectangle bits are cleared; any other overlay bits stay
    // set.
    View->OverlayMode &= uint8_t(~(OverlayRubberBand | OverlaySelectionRect));
    // With no bit left, the mode falls back to OverlayIdle instead of staying zero.
    if (View->OverlayMode == 0)
        View->OverlayMode = OverlayIdle;
    // The view's rubber-band object is dropped when it is this frame, or always when Frame is
    // null; a band showing some other frame keeps it.
    if (!Frame || View->RubberBandObject == Frame)
        View->RubberBandObject = nullptr;
    View->Repaint();
}

// Heard joins the drawing's free listeners as soon as the watch exists; the handle returned is the
// only way to remove it again.
TFreeWatch::TFreeWatch(TQV_01Cmp& Drawing, std::function<void(TGraphicObject& Obj)> Heard)
    : Drawing(Drawing), Handle(Drawing.AddFreeListener(std::move(Heard)))
{
}

TFreeWatch::~TFreeWatch()
{
    // Copying is deleted in the header, so each handle is removed exactly once, and Heard is not
    // called after this.
    Drawing.RemoveFreeListener(Handle);
}

// ---- the rubber band ----

TQV_52WinPrgSelectParam::TQV_52WinPrgSelectParam(TCADStateClass AfterState, TQV_00CADPrgParam* SelectParam,
                                                 std::unique_ptr<TQV_00CADPrgParam> OwnedSelectParam)
    : TQV_00CADPrgParam(AfterState),
      Frame(std::make_unique<TFrame2D>(0, TPoint2D{0, 0, 1}, TPoint2D{0, 0, 1})), SelectParam(SelectParam),
      OwnedSelectParam(std::move(OwnedSelectParam))
{
}

// Defined here because the header only forward-declares TFrame2D, and the unique_ptr member needs
// the complete type to be destroyed.
TQV_52WinPrgSelectParam::~TQV_52WinPrgSelectParam() = default;

TRect2D TQV_52WinPrgSelectParam::GetBox() const
{
    return Frame->Box;
}

TRubberBandState::TRubberBandState(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                   TCADStateClass& NextState, const char* InvalidParam, size_t Prompt)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    // Any parameter that is not a rubber band throws with the state's own message, so the
    // static_cast in Band() only ever sees a checked parameter.
    if (!dynamic_cast<TQV_52WinPrgSelectParam*>(Param))
        throw ECADCoreException(InvalidParam);
    // Prompt indexes StatePrompts: 0 for the first-corner state, 1 for the drag state.
    SetDescription(StatePrompts[Prompt]);
}

TQV_52WinPrgSelectParam* TRubberBandState::Band() const
{
    return static_cast<TQV_52WinPrgSelectParam*>(Param);
}

void TRubberBandState::OnStop()
{
    // The frame belongs to the parameter, so it is taken off the view before FreeParam; the other
    // order would leave the view pointing at a freed frame.
    if (Param)
        HideRubberBand(CADPrg.ViewPort(), Band()->Frame.get());
    FreeParam();
}

bool TRubberBandState::Cancelled(TCADPrgEvent Event, int32_t Key, TCADStateClass& NextState)
{
    // Any other event returns false, so the caller goes on with its own handling.
    if (Event != ceUserDefined || Key != ueCancel)
        return false;
    OnStop();
    // A cancelled band goes to the program's default state, never to AfterState.
    NextState = CADPrg.DefaultState;
    return true;
}

TQV_52WinPrgSelect::TQV_52WinPrgSelect(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                       TCADStateClass& NextState)
    : TRubberBandState(CADPrg, StateParam, NextState, "TQV_52WinPrgSelect: Invalid param", 0)
{
}

bool TQV_52WinPrgSelect::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState, int32_t Key,
                                 TCADStateClass& NextState)
{
    // Cancel is checked first, so it works with no parameter and on any button.
    if (Cancelled(Event, Key, NextState))
        return true;
    // Only a left button-down with a live parameter starts the band; everything else is left
    // unhandled.
    if (Event != ceMouseDown || MouseButton != cmbLeft || !Param)
        return false;
    TPoint2D p;
    CADPrg.GetCursorPoint(p);
    // Both corners start on the click, so the frame has no size until the first move: a click at
    // (5, 3) sets points 0 and 1 to (5, 3).
    Band()->Frame->Points().SetPoint(0, p);
    Band()->Frame->Points().SetPoint(1, p);
    if (TQVScene* view = CADPrg.ViewPort()) {
        view->SetSelectionRectStart(p);
        view->SetSelectionRectEnd(p);
        // The selection-rectangle bit is added to whatever overlay mode is already set.
        view->OverlayMode |= OverlaySelectionRect;
        view->Repaint();
    }
    // The same click is consumed and the drag state takes over.
    NextState = StateClass<TQV_51PrgDragSelectArea>();
    return true;
}

TQV_51PrgDragSelectArea::TQV_51PrgDragSelectArea(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                                 TCADStateClass& NextState)
    : TRubberBandState(CADPrg, StateParam, NextState, "TQV_51PrgDragSelectArea: Invalid param", 1)
{
}

bool TQV_51PrgDragSelectArea::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState,
                                      int32_t Key, TCADStateClass& NextState)
{
    if (Cancelled(Event, Key, NextState))
        return true;
    if (!Param)
        return false;
    TQV_52WinPrgSelectParam& band = *Band();
    TQVScene* view = CADPrg.ViewPort();
    switch (Event) {
    case ceMouseMove: {
        TPoint2D p;
        CADPrg.GetCursorPoint(p);
        // Only corner 1 follows the cursor; corner 0 stays on the first click.
        band.Frame->Points().SetPoint(1, p);
        if (view) {
            view->SetSelectionRectEnd(p);
            view->Repaint();
            // Read back after SetSelectionRectEnd, so it holds the view's current pixel corners;
            // without a view it keeps its last value.
            band.ScreenRect = {view->SelectionRect[0].X, view->SelectionRect[0].Y, view->SelectionRect[2].X,
                               view->SelectionRect[2].Y};
        }
        // Moves are not consumed.
        return false;
    }
    case ceMouseDown:
        if (MouseButton != cmbLeft)
            return false;
        // The band is not hidden here; the after state does that, as TQV_20PrgEndZoomArea and
        // TQV_51WinSelectObjects both do.
        NextState = band.AfterState ? band.AfterState : CADPrg.DefaultState;
        return true;
    case cePaint:
        // Each paint hands the frame to the view again as its rubber-band object.
        if (view)
            view->SetRubberBandObject(band.Frame.get());
        return false;
    default:
        return false;
    }
}

// ---- zoom window ----

TQV_20PrgZoomState::TQV_20PrgZoomState(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                       TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    // Set in the shared base, so the window, the end of the window and the pan all refuse
    // suspension.
    CanBeSuspended = false;
}

TQV_20PrgZoomArea::TQV_20PrgZoomArea(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                     TCADStateClass& NextState)
    : TQV_20PrgZoomState(CADPrg, StateParam, NextState)
{
    // The interrupted task's parameter stays with that task; one this operation owns goes into
    // the rubber band.
    TQV_00CADPrgParam* wrapped = Param;
    // The band gets the raw pointer in every case, and the owning pointer only when TakeParam
    // gives one back.
    std::unique_ptr<TQV_00CADPrgParam> owned = CADPrg.TakeParam(*this);
    // The band's after state is TQV_20PrgEndZoomArea, so the second click of the window lands
    // there.
    CADPrg.ReplaceParam(*this, std::make_unique<TQV_52WinPrgSelectParam>(StateClass<TQV_20PrgEndZoomArea>(),
                                                                         wrapped, std::move(owned)));
    NextState = StateClass<TQV_52WinPrgSelect>();
}

TQV_20PrgEndZoomArea::TQV_20PrgEndZoomArea(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                           TCADStateClass& NextState)
    : TQV_20PrgZoomState(CADPrg, StateParam, NextState)
{
    auto* band = dynamic_cast<TQV_52WinPrgSelectParam*>(Param);
    TQVScene* view = CADPrg.ViewPort();
    // A parameter other than a band still clears the overlay, since a null Frame drops any
    // rubber-band object.
    HideRubberBand(view, band ? band->Frame.get() : nullptr);
    if (band && view) {
        // Only an exact match of both coordinates skips the zoom: corners (2, 2) and (2, 5) have
        // zero width but still zoom.
        const TPoint2D a = band->Frame->Points().Get(0), b = band->Frame->Points().Get(1);
        // Two clicks on one spot make no window.
        if (a.X != b.X || a.Y != b.Y)
            view->ZoomToSelectionRect();
    }
    NextState = CADPrg.DefaultState;
    // After the zoom, the band and any parameter it owns are given up.
    FreeParam();
}

// ---- real-time pan ----

TQV_21RealTimePan::TQV_21RealTimePan(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                     TCADStateClass& NextState)
    : TQV_20PrgZoomState(CADPrg, StateParam, NextState), SavedUsaSnap(CADPrg.UsaSnap)
{
    SetDescription(StatePrompts[2]);
    // SavedUsaSnap was read in the initializer before this line, so the destructor restores the
    // value from before the pan.
    CADPrg.UsaSnap = true;
    if (TQVScene* view = CADPrg.ViewPort()) {
        const TVector3D p = view->CameraRig->Position();
        // Without a view the saved position stays all zero; the cancel below only uses it when a
        // view exists.
        SavedCameraPosition = {float(p.X), float(p.Y), float(p.Z), 1};
    }
}

TQV_21RealTimePan::~TQV_21RealTimePan()
{
    // The snap is restored however the state ends: release, cancel, done or teardown.
    CADPrg.UsaSnap = SavedUsaSnap;
    if (PanCursorShown)
        CADPrg.SetViewerCursor(crCroce);
}

bool TQV_21RealTimePan::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState, int32_t Key,
                                TCADStateClass& NextState)
{
    TQVScene* view = CADPrg.ViewPort();
    switch (Event) {
    case ceMouseMove:
        if (Dragging && view) {
            TPoint2D p;
            CADPrg.GetCursorPoint(p);
            // The world point grabbed comes back under the cursor.
            const TVector3D c = view->CameraRig->Position();
            // StartPoint is never updated: the camera moves by the gap between the grab and the
            // world point under the cursor, e.g. camera X 100, grabbed at 10, cursor now reading
            // 13, gives X 97; Z is kept.
            view->CameraRig->SetPosition(c.X + float(StartPoint.X - p.X), c.Y + float(StartPoint.Y - p.Y),
                                         c.Z);
        } else if (!Dragging && !PanCursorShown) {
            CADPrg.SetViewerCursor(crPan);
            PanCursorShown = true;
        }
        return false;
    case ceMouseDown:
        if (MouseButton != cmbLeft)
            return false;
        Dragging = true;
        // The grab point is the plain cursor point; a left button-down is not consumed.
        CADPrg.GetCursorPoint(StartPoint);
        return false;
    case ceMouseUp:
        if (MouseButton != cmbLeft)
            return false;
        Dragging = false;
        CADPrg.SetViewerCursor(crCroce);
        // Releasing the left button ends the whole pan, so each run of this state makes one drag.
        NextState = CADPrg.DefaultState;
        return true;
    case ceUserDefined:
        if (Key == ueCancel) {
            // The pan is undone.
            if (view)
                view->CameraRig->SetPosition(SavedCameraPosition[0], SavedCameraPosition[1],
                                             SavedCameraPosition[2]);
            NextState = CADPrg.DefaultState;
            return true;
        }
        if (Key == ueDone) {
            // Done keeps the camera where the drag left it; only cancel restores it.
            NextState = CADPrg.DefaultState;
            return true;
        }
        return false;
    default:
        return false;
    }
}

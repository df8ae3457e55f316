// Control-point editing on a working copy.
#include "QVEditPrimitive.h"

#include "CADExceptions.h"
#include "QVCmp.h"
#include "QVEntity.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVSys.h"
#include "QVTasks.h"
#include "UndoRecord.h"
#include "UndoRedo.h"

#include <cmath>
#include <utility>

namespace {

// Indexes into StatePrompts: PromptEdit is shown while no point is held, and PromptHeld while a
// press holds a point.
constexpr size_t PromptEdit = 11, PromptHeld = 12;
// The pick aperture in pixels. PickPoint and the drag test multiply it by the view's pixel size,
// so at 0.2 units per pixel, 5 picks within 1 drawing unit.
constexpr uint16_t EditAperture = 5;

} // namespace

TQV_60EditPrimitiveParam::TQV_60EditPrimitiveParam(TPrimitive2D& Source, uint16_t Aperture,
                                                   TQV_00CADProg& CADPrg)
    : TQV_00CommonParam(nullptr), Source(&Source), Aperture(Aperture), CADPrg(CADPrg)
{
    // Any exception from the registry lookup or from Create is swallowed, so an unknown class and
    // a class that is not a primitive end in the same error below.
    std::unique_ptr<TGraphicObject> made;
    try {
        made = QV_00FindClassByName(Source.ClassName()).Create(0);
    } catch (const std::exception&) {
    }
    auto* prim = dynamic_cast<TPrimitive2D*>(made.get());
    if (!prim)
        throw ECADCoreException("TQV_EditPrimitive: Only registered classes are allowed");
    // Ownership moves to WorkCopy only after the cast has succeeded, so a rejected object is freed
    // by made when the throw unwinds.
    WorkCopy.reset(static_cast<TPrimitive2D*>(made.release()));
    WorkCopy->Assign(Source);
    // A source with no owner gets no watch, so Source stays set even if that object is freed.
    if (Source.Owner)
        SourceWatch = std::make_unique<TFreeWatch>(*Source.Owner, [this](TGraphicObject& Obj) {
            if (&Obj == this->Source)
                this->Source = nullptr;
        });
}

TQV_60EditPrimitiveParam::~TQV_60EditPrimitiveParam()
{
    // The working copy is taken off the overlay in the destructor body, before the WorkCopy member
    // is destroyed, so the view never keeps a pointer to a freed object.
    if (TQVScene* view = CADPrg.ViewPort()) {
        std::erase(view->OverlayObjects, WorkCopy.get());
        view->ResetOverlay();
        view->RebuildAll(false);
    }
}

void TQV_60EditPrimitiveParam::PickPoint(const TPoint2D& P)
{
    TQVScene* view = CADPrg.ViewPort();
    // The distance starts far beyond any real one so that HitTest can lower it. A negative code
    // (no hit) is normalized to -1.
    double dist = 1e300;
    const double aperture = Aperture * (view ? view->PixelSize() : 1.0);
    const int32_t code = WorkCopy->HitTest(P, dist, aperture);
    HitIndex = code >= 0 ? code : -1;
}

void TQV_60EditPrimitiveParam::DragPoint(const TPoint2D& P)
{
    // Guards both "nothing held" (-1) and an index that is past the end after the points changed.
    if (HitIndex < 0 || HitIndex >= WorkCopy->Points().Count())
        return;
    // The world point is mapped into the copy's own coordinates, because its points are stored
    // there.
    WorkCopy->Points().SetPoint(HitIndex, WorkCopy->WorldToObject(P));
    if (TQVScene* view = CADPrg.ViewPort())
        view->ShowOverlayObjects(true);
}

void TQV_60EditPrimitiveParam::InsertPoint(const TPoint2D& P)
{
    if (HitIndex < 0 || HitIndex >= WorkCopy->Points().Count())
        return;
    WorkCopy->Points().Insert(HitIndex, WorkCopy->WorldToObject(P));
    if (TQVScene* view = CADPrg.ViewPort())
        view->ShowOverlayObjects(true);
}

void TQV_60EditPrimitiveParam::Commit()
{
    if (!Source)
        return;
    // The undo record is built from the source before Assign, so it captures the points as they
    // were before the edit.
    if (UndoRedo)
        TUndoRecord(TUndoKind::EditPoints).Changed(*Source).Push(*UndoRedo);
    Source->Assign(*WorkCopy);
}

void TQV_60EditPrimitiveParam::DrawPickBox(const TPoint2D& P)
{
    DrawPickSquare(CADPrg.ViewPort(), P, Aperture);
}

// ---- the states ----

TQV_60EditSelectedPrimitive::TQV_60EditSelectedPrimitive(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                                         TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    // Only the first selected object is taken; any other selected objects are ignored.
    auto* sel = dynamic_cast<TQV_50SelectObjectsParam*>(Param);
    TGraphicObject* first = nullptr;
    if (sel) {
        TGraphicObjIterator it = sel->SelectedObjects.GetIterator();
        first = it.First();
    }
    auto* prim = dynamic_cast<TPrimitive2D*>(first);
    if (!prim)
        throw ECADCoreException("TQV_51EditSelectedPrimitive: Invalid param");
    auto target = std::make_unique<TQV_00CADPrgParam>(nullptr);
    target->Target = prim;
    // The selection parameter is replaced by a plain one whose Target is the primitive, which is
    // what TQV_60EditPrimitive's constructor checks.
    CADPrg.ReplaceParam(*this, std::move(target));
    CADPrg.CurrentOperation = StateClass<TQV_60EditSelectedPrimitive>();
    NextState = StateClass<TQV_60EditPrimitive>();
}

TQV_60EditPrimitive::TQV_60EditPrimitive(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                         TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    auto* prim = Param ? dynamic_cast<TPrimitive2D*>(Param->Target) : nullptr;
    if (!prim)
        throw ECADCoreException("TQV2D_EditPrimitive: Invalid param");
    SetDescription(StatePrompts[PromptEdit]);
    auto edit = std::make_unique<TQV_60EditPrimitiveParam>(*prim, EditAperture, CADPrg);
    TQV_60EditPrimitiveParam* raw = edit.get();
    CADPrg.ReplaceParam(*this, std::move(edit));
    if (TQVScene* view = CADPrg.ViewPort()) {
        // The overlay holds only the working copy, so the view shows the edit in place of whatever
        // the overlay held before.
        view->OverlayObjects.assign(1, raw->WorkCopy.get());
        raw->DrawPickBox({0, 0, 1});
        view->ShowOverlayObjects(true);
    }
    if (auto* prog = dynamic_cast<TQV_00Prog*>(&CADPrg))
        prog->LastSnappedPoint = {1e8, 1e8, 1};
}

TPoint2D TQV_60EditPrimitive::Cursor() const
{
    TPoint2D p;
    CADPrg.GetCursorPoint(p);
    return p;
}

TPoint2D TQV_60EditPrimitive::Snapped() const
{
    return SnappedCursor(CADPrg);
}

bool TQV_60EditPrimitive::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState, int32_t Key,
                                  TCADStateClass& NextState)
{
    if (!Param)
        return false;
    TQV_60EditPrimitiveParam& p = P();
    // Its primitive gone, the edit has nothing left to write back to.
    if (!p.Source && Event != cePaint) {
        Cancel(NextState);
        return true;
    }
    switch (Event) {
    case ceMouseMove: {
        const TPoint2D cursor = Cursor();
        // Any held point follows the snapped cursor, whether it was picked by a press still down
        // or by an earlier click.
        p.DragPoint(Snapped());
        if (p.Pressed && p.HitIndex >= 0 && !p.Dragged) {
            const TQVScene* view = CADPrg.ViewPort();
            const double square = p.Aperture * (view ? view->PixelSize() : 1.0);
            // The press becomes a drag once the raw cursor leaves the square around PressedAt.
            // With an aperture of 5 at a pixel size of 0.1, moving 0.6 in X counts as a drag.
            p.Dragged =
                std::abs(cursor.X - p.PressedAt.X) > square || std::abs(cursor.Y - p.PressedAt.Y) > square;
        }
        p.DrawPickBox(cursor);
        return false;
    }
    case ceMouseDblClick:
        // The engine sends double clicks without a button: the press that follows is the left's,
        // and it and its release belong to the double click.
        if (p.WorkCopy->Points().Growable) {
            // With no point held, the point under the cursor is picked, and the new point is
            // inserted at its index.
            if (p.HitIndex < 0)
                p.PickPoint(Cursor());
            p.InsertPoint(Snapped());
            p.ReleasePoint();
            p.Pressed = false;
            // The press that follows the double click is swallowed, and the release after that
            // press is swallowed too, through SkipRelease.
            p.SkipPress = true;
            SetDescription(StatePrompts[PromptEdit]);
        }
        return false;
    case ceMouseDown:
        if (MouseButton != cmbLeft)
            return false;
        // A release owed to an earlier press never came (a typed point is a press alone).
        p.SkipRelease = false;
        if (p.SkipPress) {
            p.SkipPress = false;
            p.SkipRelease = true;
            return false;
        }
        // A point kept by an earlier click is dropped by this press, and the release of this press
        // is skipped.
        if (p.HitIndex >= 0) {
            // The point a click picked: this click drops it here.
            p.DragPoint(Snapped());
            p.ReleasePoint();
            p.SkipRelease = true;
            SetDescription(StatePrompts[PromptEdit]);
            return false;
        }
        p.PickPoint(Cursor());
        if (p.HitIndex >= 0) {
            p.Pressed = true;
            p.Dragged = false;
            p.PressedAt = Cursor();
            SetDescription(StatePrompts[PromptHeld]);
        }
        return false;
    case ceMouseUp:
        if (MouseButton != cmbLeft)
            return false;
        if (std::exchange(p.SkipRelease, false))
            return false;
        // A click keeps its point until the next click; a drag drops it here.
        if (std::exchange(p.Pressed, false) && !p.Dragged && p.HitIndex >= 0)
            return false;
        // A drag's release drops the point. A release with nothing held only resets the prompt.
        p.ReleasePoint();
        SetDescription(StatePrompts[PromptEdit]);
        return false;
    case ceUserDefined:
        if (Key == ueDone) {
            // Done writes the working copy back and then leaves the state the same way Cancel
            // does.
            p.Commit();
            Cancel(NextState);
            return true;
        }
        if (Key == ueCancel) {
            Cancel(NextState);
            return true;
        }
        return false;
    default:
        return false;
    }
}

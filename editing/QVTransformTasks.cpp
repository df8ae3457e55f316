// Translate, rotate, scale and mirror with a preview, and the two-point distance.
#include "QVTransformTasks.h"

#include "CADExceptions.h"
#include "QVCmp.h"
#include "QVCmpOps.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVFormat.h"
#include "QVInfoEdit.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVTasks.h"
#include "UndoRecord.h"
#include "UndoRedo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

// When true, ApplyTransformToObjects leaves the originals where they are and adds RepeatCount
// cumulative copies of each. When false, it transforms the objects themselves.
bool CopyObjects = true;
bool UniformScale = true;
// StartTransform sets this pointer, and the parameter's destructor clears it. A parameter that is
// not the current one leaves it alone.
TQV_80TransformObjectsParam* TransformTask = nullptr;

namespace {

// The prompts of the transform and distance tasks.
constexpr size_t PromptBase = 8, PromptSecond = 10, PromptFirstPoint = 14, PromptSecondPoint = 15;
// The pixels of a typed factor of 1 for the mouse's non-uniform scale: 25 sqrt 2.
constexpr double ScalePixels = 35.355339059327376;

// M applied about Base: the base point goes to the origin, M, and back.
TMatrix4 About(const TPoint2D& Base, const TMatrix4& M)
{
    // With a scale of 2 about Base (1,1), the point (2,1) first shifts to (1,0), then scales to
    // (2,0), then shifts back to (3,1). Swapping the two translations would scale about the
    // opposite point instead.
    TMatrix4 r = TMatrix4::CreateTranslation(-Base.X, -Base.Y, 0);
    r.Multiply(r, M);
    r.Multiply(r, TMatrix4::CreateTranslation(Base.X, Base.Y, 0));
    return r;
}

TMatrix4 ScaleAbout(const TPoint2D& Base, double SX, double SY)
{
    return About(Base, TMatrix4::CreateScale(SX, SY, 1));
}

// What the transform's page holds now; nothing without a page.
TTransformValues ValuesOf(const TQV_80TransformObjectsParam& P)
{
    // Without a page the values are the defaults: every text is empty and MirrorAxis is -1, so the
    // mirror starter previews nothing.
    return P.Page ? P.Page->Values(P.Mode) : TTransformValues{};
}

// The scale page's factors, while both are numbers other than 0: none of them may flatten the
// objects.
std::optional<std::pair<double, double>> TypedFactors(const TQV_80TransformObjectsParam& P)
{
    const TTransformValues typed = ValuesOf(P);
    const std::optional<double> sx = ParseUserNumber(typed.ScaleX);
    // A uniform scale reads only ScaleX and uses it for both factors, so the ScaleY text is
    // ignored.
    const std::optional<double> sy = UniformScale ? sx : ParseUserNumber(typed.ScaleY);
    // For example, the texts "2" and "0" give no factors, and so does "2" with a ScaleY that is no
    // number.
    if (!sx || !sy || *sx == 0 || *sy == 0)
        return std::nullopt;
    return std::pair{*sx, *sy};
}

TQVScene* ViewOf(TQV_00CADProg& CADPrg)
{
    return CADPrg.ViewPort();
}

// A selection parameter, else the starter's error text.
TQV_50SelectObjectsParam& SelectionOf(TQV_00CADPrgParam* Param, const char* InvalidParam)
{
    // A null parameter, or one of any other class, fails the cast and throws with the caller's
    // text.
    auto* sel = dynamic_cast<TQV_50SelectObjectsParam*>(Param);
    if (!sel)
        throw ECADCoreException(InvalidParam);
    return *sel;
}

// The starters' common work: an empty selection ends; otherwise the mode's parameter takes the
// selection's place, the page shows and the transform follows.
template <class TModeParam>
void StartTransform(TQV_00State& Starter, TCADStateClass StarterClass, TCADStateClass& NextState,
                    const char* InvalidParam)
{
    TQV_00CADProg& prg = Starter.CADPrg;
    TQV_50SelectObjectsParam& sel = SelectionOf(Starter.Param, InvalidParam);
    if (sel.SelectedObjects.Count() == 0) {
        // The selection parameter is freed before the default state is chosen, so nothing of the
        // selection outlives this starter.
        Starter.FreeParam();
        NextState = prg.DefaultState;
        // Said, or the command's end would pass for a transform done.
        TEventsLock lock(prg);
        prg.Refuse({{"EditNothingPicked"}, TMsgIcon::Information});
        return;
    }
    // The new parameter reads the selection in its constructor, where it bakes transforms and
    // computes the box. It must therefore be built before ReplaceParam drops the selection.
    auto param = std::make_unique<TModeParam>(sel, prg);
    // The command must have left a TTransformPage, or null, in UserObject; the cast does not check
    // which.
    param->Page = static_cast<TTransformPage*>(sel.UserObject);
    // The raw pointer keeps the parameter reachable after ownership moves into the program.
    TModeParam* raw = param.get();
    prg.ReplaceParam(Starter, std::move(param));
    TransformTask = raw;
    // The host hides the tool window when this operation ends.
    prg.CurrentOperation = StarterClass;
    NextState = StateClass<TQV_80TrasformaOggetti>();
    if (raw->Page)
        raw->Page->Open(raw->Mode);
    // The mirror overrides ReadRepeatCount to do nothing, so a mirror keeps a RepeatCount of 1.
    raw->ReadRepeatCount();
    // The mirror page shows the axis last chosen: OK and Enter mirror in it, as it says, until
    // points are clicked or another axis is chosen.
    if (const int32_t axis = ValuesOf(*raw).MirrorAxis; raw->Mode == 3 && axis > 0) {
        raw->Matrix = TMatrix4::CreateMirror(axis - 1);
        raw->ValueTyped = true;
    }
}

} // namespace

// ---- the parameters ----

TQV_80TransformObjectsParam::TQV_80TransformObjectsParam(TQV_50SelectObjectsParam& Selection,
                                                         TCADStateClass AfterState, uint8_t Mode,
                                                         TQV_00CADProg& CADPrg)
    : TQV_00CommonParam(AfterState), Mode(Mode),
      RubberLine(std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{0, 0, 1}))
{
    // This check only sees the raw selection. A selection with no 2D objects passes it and leaves
    // Objects empty and SelectionBox at its default.
    if (Selection.SelectedObjects.Count() == 0)
        throw ECADCoreException("TQV_80TOP: Invalid list");
    TGraphicObjIterator it = Selection.SelectedObjects.GetIterator();
    bool first = true;
    // Objects that are not TObject2D are skipped, so they neither move nor enlarge the box.
    for (TGraphicObject* o = it.First(); o; o = it.Next()) {
        auto* o2 = dynamic_cast<TObject2D*>(o);
        if (!o2)
            continue;
        o2->ApplyTransform();
        Objects.push_back(o2);
        const TRect2D& b = o2->Box;
        // The first kept object seeds the box, and every later one widens it to the union of the
        // boxes.
        if (first) {
            SelectionBox = b;
            first = false;
        } else {
            SelectionBox.First.X = std::min(SelectionBox.First.X, b.First.X);
            SelectionBox.First.Y = std::min(SelectionBox.First.Y, b.First.Y);
            SelectionBox.Second.X = std::max(SelectionBox.Second.X, b.Second.X);
            SelectionBox.Second.Y = std::max(SelectionBox.Second.Y, b.Second.Y);
        }
    }
    CADPrg.UsaSnap = true;
    // The watch is created on the drawing that owns the first object. It exists only when at least
    // one object was kept.
    if (TQV_01Cmp* drawing = Objects.empty() ? nullptr : Objects.front()->Owner)
        ObjectsWatch = std::make_unique<TFreeWatch>(*drawing, [this, &CADPrg](TGraphicObject& Obj) {
            std::erase(Objects, &Obj);
            if (TQVScene* view = CADPrg.ViewPort())
                std::erase(view->OverlayObjects, &Obj);
        });
}

TQV_80TransformObjectsParam::~TQV_80TransformObjectsParam()
{
    // Only a pointer that still names this parameter is cleared, so a newer task's pointer
    // survives.
    if (TransformTask == this)
        TransformTask = nullptr;
}

void TQV_80TransformObjectsParam::SetRepeatCount(const std::string& Text)
{
    const std::optional<double> n = ParseUserNumber(Text);
    // The count is floored, then capped, then cast. For example, "3.7" gives 3, "0.5" gives 1,
    // "5000" gives 1000, and a text that is no number gives 1.
    RepeatCount = n && *n >= 1 ? int32_t(std::min<double>(std::floor(*n), MaxRepeatCount)) : 1;
}

void TQV_80TransformObjectsParam::ReadRepeatCount()
{
    SetRepeatCount(ValuesOf(*this).Repeat);
}

TQV_81TraslaObjectsParam::TQV_81TraslaObjectsParam(TQV_50SelectObjectsParam& Selection, TQV_00CADProg& CADPrg)
    : TQV_80TransformObjectsParam(Selection, nullptr, 0, CADPrg)
{
}

void TQV_81TraslaObjectsParam::BuildMatrix(TMatrix4& M, const TPoint2D& Base, const TPoint2D& P)
{
    // The step is P minus Base. With Base (1,1) and P (4,5), every object shifts by (3,4).
    M = TMatrix4::CreateTranslation(P.X - Base.X, P.Y - Base.Y, 0);
}

TQV_82RuotaObjectsParam::TQV_82RuotaObjectsParam(TQV_50SelectObjectsParam& Selection, TQV_00CADProg& CADPrg)
    : TQV_80TransformObjectsParam(Selection, nullptr, 1, CADPrg)
{
}

void TQV_82RuotaObjectsParam::BuildMatrix(TMatrix4& M, const TPoint2D& Base, const TPoint2D& P)
{
    // Only the direction from Base to P counts, not its length. atan2 gives radians in (-π, π].
    const double a = std::atan2(P.Y - Base.Y, P.X - Base.X);
    M = About(Base, TMatrix4::CreateRotation(false, a));
}

TTransformReadout TQV_82RuotaObjectsParam::Readout(const TPoint2D& Base, const TPoint2D& P)
{
    TTransformReadout r;
    // For example, P straight below Base reads -90, and P to its left reads 180.
    r.Angle = std::atan2(P.Y - Base.Y, P.X - Base.X) * 180 / std::numbers::pi;
    return r;
}

TQV_84ScalaObjectsParam::TQV_84ScalaObjectsParam(TQV_50SelectObjectsParam& Selection, TQV_00CADProg& CADPrg)
    : TQV_80TransformObjectsParam(Selection, nullptr, 2, CADPrg)
{
}

void TQV_84ScalaObjectsParam::Factors(const TPoint2D& Base, const TPoint2D& P, double& SX, double& SY)
{
    TQVScene* view = DrawingView;
    // Without a view there are no pixels to measure, so the uniform distance rule is used even for
    // a non-uniform scale.
    if (UniformScale || !view) {
        // With P 25 world units from Base, both factors are 2.5.
        SX = SY = std::hypot(P.X - Base.X, P.Y - Base.Y) / 10;
    } else {
        // A pixel offset of 35.36 gives a factor of 1. A cursor on the base point's pixel row
        // makes SY exactly 0, and Flattens refuses that.
        const TPoint b = view->WorldToScreen(Base), q = view->WorldToScreen(P);
        SX = std::abs(q.X - b.X) / ScalePixels;
        SY = std::abs(q.Y - b.Y) / ScalePixels;
    }
}

void TQV_84ScalaObjectsParam::BuildMatrix(TMatrix4& M, const TPoint2D& Base, const TPoint2D& P)
{
    double sx = 0, sy = 0;
    Factors(Base, P, sx, sy);
    M = ScaleAbout(Base, sx, sy);
}

TTransformReadout TQV_84ScalaObjectsParam::Readout(const TPoint2D& Base, const TPoint2D& P)
{
    double sx = 0, sy = 0;
    Factors(Base, P, sx, sy);
    TTransformReadout r;
    r.ScaleX = sx;
    // A uniform readout leaves ScaleY empty, so the page shows a single factor.
    if (!UniformScale)
        r.ScaleY = sy;
    return r;
}

TQV_83SpecchiaObjectsParam::TQV_83SpecchiaObjectsParam(TQV_50SelectObjectsParam& Selection,
                                                       TQV_00CADProg& CADPrg)
    : TQV_80TransformObjectsParam(Selection, nullptr, 3, CADPrg)
{
}

void TQV_83SpecchiaObjectsParam::BuildMatrix(TMatrix4& M, const TPoint2D& Base, const TPoint2D& P)
{
    // The line through Base and P is turned by -a onto the direction that CreateMirror(0) reflects
    // in, reflected there, and turned back by a. About then places the whole reflection at Base.
    const double a = std::atan2(P.Y - Base.Y, P.X - Base.X);
    TMatrix4 r = TMatrix4::CreateRotation(false, -a);
    r.Multiply(r, TMatrix4::CreateMirror(0));
    r.Multiply(r, TMatrix4::CreateRotation(false, a));
    M = About(Base, r);
}

// ---- the starters ----

TQV_81TraslaSelectedObjects::TQV_81TraslaSelectedObjects(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                                         TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    // Each starter passes its own class as the operation and its own error text; the rest of the
    // work is shared in StartTransform.
    StartTransform<TQV_81TraslaObjectsParam>(*this, StateClass<TQV_81TraslaSelectedObjects>(), NextState,
                                             "TQV_81TSO: Invalid param");
}

TQV_82RuotaSelectedObjects::TQV_82RuotaSelectedObjects(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                                       TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    StartTransform<TQV_82RuotaObjectsParam>(*this, StateClass<TQV_82RuotaSelectedObjects>(), NextState,
                                            "TQV_82: Invalid param");
}

TQV_84ScalaSelectedObjects::TQV_84ScalaSelectedObjects(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                                       TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    StartTransform<TQV_84ScalaObjectsParam>(*this, StateClass<TQV_84ScalaSelectedObjects>(), NextState,
                                            "TCAD2DRotateSelectedObjects: Invalid param");
}

TQV_83SpecchiaSelectedObjects::TQV_83SpecchiaSelectedObjects(TQV_00CADProg& CADPrg,
                                                             TQV_00CADPrgParam* StateParam,
                                                             TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    StartTransform<TQV_83SpecchiaObjectsParam>(*this, StateClass<TQV_83SpecchiaSelectedObjects>(), NextState,
                                               "TCAD2DMirrorSelectedObjects: Invalid param");
}

// ---- applying ----

namespace {

// The copy of O as M shows it, added to the drawing; -1 for a class that cannot be copied.
// Circles and arcs under a non-uniform scale, and rectangles turned or mirrored, are copied as
// polylines: their own classes cannot take that shape.
int32_t AddCopy(TQV_01Cmp2D& Drawing, TObject2D& O, const TMatrix4& M, uint8_t Mode)
{
    // The copy is made from O as M places it. Each caller resets the model transform to identity
    // afterwards.
    O.SetModelTransform(M);
    std::unique_ptr<TPolyline2D> temp;
    // This polyline case applies to the scale mode only when the scale is not uniform.
    if (Mode == 2 && !UniformScale && (dynamic_cast<TCerchio2D*>(&O) || dynamic_cast<TArco2D*>(&O)))
        temp = CurveProfileToPolyline(static_cast<TCurve2D&>(O));
    else if ((Mode == 1 || Mode == 3) && dynamic_cast<TFrame2D*>(&O))
        temp = FrameToPolyline(static_cast<TFrame2D&>(O));
    // The temporary polyline, if one was made, is what gets copied, so the drawing receives a
    // polyline in place of a circle, arc or frame.
    return AddTransformedCopy(Drawing, temp ? *temp : O);
}

} // namespace

bool ApplyTransformToObjects(TQV_80TransformObjectsParam& P, TQV_01Cmp2D& Drawing)
{
    TQV_01Cmp2D* drawing = &Drawing;
    if (CopyObjects) {
        // The clamp keeps the count between 1 and MaxRepeatCount, even if RepeatCount was set
        // outside that range.
        const int32_t repeat = std::clamp(P.RepeatCount, 1, MaxRepeatCount);
        std::vector<int32_t> made;
        for (TObject2D* o : P.Objects) {
            // Copies are cumulative: copy j uses Matrix to the power j+1. For a translation by
            // (10,0) repeated three times, the copies land at 10, 20 and 30.
            TMatrix4 m = P.Matrix;
            for (int32_t j = 0; j < repeat; ++j) {
                // A class that cannot be copied makes no copy, and no ID in the record.
                if (const int32_t id = AddCopy(*drawing, *o, m, P.Mode); id >= 0)
                    made.push_back(id);
                m.Multiply(m, P.Matrix);
            }
            // The original drops its preview and stays where it was.
            o->SetModelTransform(IdentityMatrix);
        }
        // The undo record is made only when copies exist and an undo stack is present. It lists
        // each copy as added.
        if (!made.empty() && UndoRedo) {
            TUndoRecord record(TUndoKind::TransformCopies);
            for (const int32_t id : made)
                record.Added(*drawing->GetObject(id));
            record.Push(*UndoRedo);
        }
        // The result is false when every object was of a class that cannot be copied.
        return !made.empty();
    }
    // A non-uniform scale cannot be applied in place, because circles and arcs would need to
    // change class, so each object is swapped for a scaled copy.
    if (P.Mode == 2 && !UniformScale) {
        // Each object is replaced by its scaled copy; one that cannot be copied stays as it was.
        std::vector<std::pair<TObject2D*, TGraphicObject*>> pairs;
        for (TObject2D* o : P.Objects) {
            // The preview's model transform is used when one is set; otherwise the parameter's
            // Matrix is.
            const TMatrix4 m = o->ModelTransform() ? *o->ModelTransform() : P.Matrix;
            const int32_t id = AddCopy(*drawing, *o, m, P.Mode);
            o->SetModelTransform(IdentityMatrix);
            if (id >= 0)
                pairs.emplace_back(o, drawing->GetObject(id));
        }
        if (!pairs.empty()) {
            if (UndoRedo) {
                // The replacements are recorded while the old objects still exist, before they are
                // deleted below.
                TUndoRecord record(TUndoKind::TransformReplace);
                for (const auto& [old, made] : pairs)
                    record.Replaced(*old, *made);
                record.Push(*UndoRedo);
            }
            // The tree update covers every deletion made in this scope.
            TTreeUpdate update(drawing->TreeGeo);
            for (const auto& [old, made] : pairs) {
                // Each object leaves P.Objects before it is deleted, so the list never holds a
                // deleted object.
                std::erase(P.Objects, old);
                drawing->DeleteObject(old->ID);
            }
        }
        return !pairs.empty();
    }
    // The objects are recorded as they are placed without the preview, which committing the
    // matrix drops, a block at a time right before the block changes.
    bool more = false;
    // std::exchange passes false for the first block only, and true for every later block.
    TObject2D::CommitTransform(P.Objects, P.Matrix, [&](std::span<TObject2D* const> Block) {
        if (UndoRedo)
            UndoRedo->AddPlacements(Block, std::exchange(more, true));
    });
    // Applying in place always reports success, even for an empty Objects list.
    return true;
}

// ---- the transform ----

TQV_80TrasformaOggetti::TQV_80TrasformaOggetti(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                               TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    // Any other parameter class throws before the overlay is touched.
    if (!dynamic_cast<TQV_80TransformObjectsParam*>(Param))
        throw ECADCoreException("TQV_80: Invalid param");
    SetDescription(StatePrompts[PromptBase]);
    if (TQVScene* view = ViewOf(CADPrg)) {
        // The overlay is cleared before the box of the selection is drawn.
        view->ResetOverlay();
        // The box of the selection, in red, until the view is rebuilt.
        if (view->HighlightGroup) {
            const TRect2D& b = P().SelectionBox;
            TFrame2D box(-1, b.First, b.Second, 255, 2, IdentityMatrix);
            // In its own pen: a frame's plain display takes its layer's.
            box.BuildGLHighlightIn(*view->HighlightGroup);
            view->Repaint();
        }
    }
    // An axis the page already shows is previewed at once.
    if (P().ValueTyped)
        ShowPreview();
}

void TQV_80TrasformaOggetti::TakePreviewBack()
{
    // The parameter may already be freed by OnStop or Cancel, so this is a no-op then.
    if (!Param)
        return;
    for (TObject2D* o : P().Objects)
        o->SetModelTransform(IdentityMatrix);
}

void TQV_80TrasformaOggetti::OnStop()
{
    // The preview must be taken back before FreeParam, since Objects lives in the parameter.
    TakePreviewBack();
    if (TQVScene* view = ViewOf(CADPrg))
        view->ResetOverlay();
    CADPrg.RepaintAfterOperation();
    FreeParam();
}

TPoint2D TQV_80TrasformaOggetti::UpdateMatrix(TPoint2D Pt)
{
    // This applies only when the program is a TQV_00Prog. ApplyOrtho may alter Pt, and the altered
    // point is both what the matrix uses and what is returned.
    if (auto* prog = dynamic_cast<TQV_00Prog*>(&CADPrg))
        prog->ApplyOrtho(P().BasePoint, Pt);
    P().BuildMatrix(P().Matrix, P().BasePoint, Pt);
    return Pt;
}

void TQV_80TrasformaOggetti::ShowPreview()
{
    TQV_80TransformObjectsParam& p = P();
    // The preview sets each object's model transform; ApplyToObjects later commits it or resets
    // it.
    for (TObject2D* o : p.Objects)
        o->SetModelTransform(p.Matrix);
    p.RubberLine->Points().SetPoint(0, p.BasePoint);
    p.RubberLine->Points().SetPoint(1, p.MovePoint);
    if (TQVScene* view = ViewOf(CADPrg)) {
        // The overlay is replaced by the previewed objects and the rubber line from the base point
        // to the moving point.
        view->OverlayObjects.assign(p.Objects.begin(), p.Objects.end());
        view->OverlayObjects.push_back(p.RubberLine.get());
        view->ShowOverlayObjectsOnly();
    }
}

void TQV_80TrasformaOggetti::ApplyToObjects()
{
    // The overlay is cleared before any change, so the preview does not stay drawn over the
    // result.
    if (TQVScene* view = ViewOf(CADPrg))
        view->ResetOverlay();
    TQV_01Cmp2D* drawing = DrawingOf(CADPrg);
    // Without a drawing, nothing is applied and no refusal is shown.
    if (!drawing)
        return;
    TEventsLock lock(CADPrg);
    // Pictures and texts have no copies: said, or the end would pass for copies made.
    if (!ApplyTransformToObjects(P(), *drawing))
        CADPrg.Refuse({{"EditNoCopy"}, TMsgIcon::Information});
    CADPrg.RepaintAfterOperation();
}

bool TQV_80TrasformaOggetti::Done(TCADStateClass& NextState)
{
    // Done always reports that the event was handled.
    LeaveWithParam(NextState);
    return true;
}

bool TQV_80TrasformaOggetti::Flattens() const
{
    const TQV_80TransformObjectsParam& p = P();
    if (p.Mode != 2)
        return false;
    // The mouse's factor is 0 on the base point itself, or along an axis for unequal factors; a
    // typed factor of 0 leaves the matrix of the one before.
    const std::array<double, 16>& m = p.Matrix.M;
    // m[0]·m[5] − m[1]·m[4] is the determinant of the 2D linear part. For factors (2,0) it is 2·0
    // − 0·0 = 0, so the objects would collapse onto a line. The comparison is exact.
    return m[0] * m[5] - m[1] * m[4] == 0 || (p.ValueTyped && p.Page && !TypedFactors(p));
}

bool TQV_80TrasformaOggetti::RefuseFlattening(TCADStateClass& NextState)
{
    // The objects get their placement back before the refusal is shown, and Cancel then ends the
    // task with nothing changed.
    TakePreviewBack();
    if (TQVScene* view = ViewOf(CADPrg))
        view->ResetOverlay();
    {
        TEventsLock lock(CADPrg);
        CADPrg.Refuse({{"EditScaleZero"}, TMsgIcon::Information});
    }
    Cancel(NextState);
    return true;
}

bool TQV_80TrasformaOggetti::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState,
                                     int32_t Key, TCADStateClass& NextState)
{
    // Events that arrive after the parameter is freed are ignored.
    if (!Param)
        return false;
    TQV_80TransformObjectsParam& p = P();
    const auto snapped = [this] { return SnappedCursor(CADPrg); };
    switch (Event) {
    case ceMouseDown: {
        if (MouseButton != cmbLeft)
            return false;
        const TPoint2D s = snapped();
        // The first left click only fixes the base point and clears any typed value. The task
        // stays in this state.
        if (p.ClickCount == 0) {
            p.BasePoint = p.MovePoint = s;
            SetDescription(StatePrompts[PromptSecond]);
            p.ClickCount = 1;
            // From the base point on the mouse gives the second point: the mirror's axis too.
            p.ValueTyped = false;
            if (p.Mode == 3 && p.Page) {
                TTransformReadout r;
                r.MirrorByPoints = true;
                p.Page->Show(r);
            }
            return false;
        }
        // A typed value keeps its matrix, so the second click applies it as it stands.
        if (!p.ValueTyped)
            UpdateMatrix(s);
        // Flattening is checked after the matrix is final and before anything is applied.
        if (Flattens())
            return RefuseFlattening(NextState);
        ApplyToObjects();
        return Done(NextState);
    }
    case ceMouseMove:
        // The preview follows the mouse only after a base point exists and while no value is
        // typed.
        if (p.ClickCount > 0 && !p.ValueTyped) {
            p.MovePoint = UpdateMatrix(snapped());
            ShowPreview();
            // What the mouse means, in the page's terms; the page's edits say nothing back.
            TEventsLock lock(CADPrg);
            if (p.Page)
                p.Page->Show(p.Readout(p.BasePoint, p.MovePoint));
        }
        return false;
    case ceUserDefined: {
        // Every user event repaints first, including those this switch ignores.
        CADPrg.RepaintAfterOperation();
        switch (Key) {
        case ueCancel:
            TakePreviewBack();
            if (TQVScene* view = ViewOf(CADPrg))
                view->ResetOverlay();
            Cancel(NextState);
            return true;
        case ueDone:
            if (Flattens())
                return RefuseFlattening(NextState);
            ApplyToObjects();
            return Done(NextState);
        case ueTranslateChanged: {
            // Either edit not a number: no offset.
            const TTransformValues typed = ValuesOf(p);
            const std::optional<double> dx = ParseUserNumber(typed.Dx), dy = ParseUserNumber(typed.Dy);
            const bool ok = dx && dy;
            p.ValueTyped = true;
            // For Dx "5" and Dy "x", the offset is (0,0), which gives an identity translation. The
            // point still goes through UpdateMatrix, so the orthogonal mode applies to it.
            p.MovePoint = UpdateMatrix({p.BasePoint.X + (ok ? *dx : 0), p.BasePoint.Y + (ok ? *dy : 0), 1});
            ShowPreview();
            return false;
        }
        case ueRotateChanged: {
            // A text being retyped keeps the preview as it is.
            const std::optional<double> a = ParseUserNumber(ValuesOf(p).Angle);
            if (!a)
                return false;
            const double r = *a * std::numbers::pi / 180;
            p.ValueTyped = true;
            // A point 10 units from the base in the typed direction lets BuildMatrix recover the
            // angle with atan2. For 90°, the point lies 10 above the base.
            p.MovePoint =
                UpdateMatrix({p.BasePoint.X + 10 * std::cos(r), p.BasePoint.Y + 10 * std::sin(r), 1});
            ShowPreview();
            return false;
        }
        case ueScaleChanged: {
            // The typed factors are the factors; a factor of 0 keeps the preview, and the task's
            // end refuses it.
            p.ValueTyped = true;
            const std::optional<std::pair<double, double>> f = TypedFactors(p);
            if (!f)
                return false;
            const auto [sx, sy] = *f;
            // MovePoint only places the rubber line: a factor of 1 gives a point ScalePixels world
            // units from the base.
            p.MovePoint = {p.BasePoint.X + sx * ScalePixels, p.BasePoint.Y + sy * ScalePixels, 1};
            // The matrix is built directly, because BuildMatrix would take the factors from a
            // point's distance rather than the typed texts.
            p.Matrix = ScaleAbout(p.BasePoint, sx, sy);
            ShowPreview();
            return false;
        }
        case ueMirrorChanged:
            p.ValueTyped = true;
            // The matrix comes from the page's axis alone and is not passed through About the base
            // point.
            p.Matrix = TMatrix4::CreateMirror(ValuesOf(p).MirrorAxis - 1);
            ShowPreview();
            return false;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

// ---- the two-point distance ----

TQV_70Sel2PuntiParam::TQV_70Sel2PuntiParam(TCADStateClass AfterState)
    : TQV_00CommonParam(AfterState),
      RubberLine(std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{0, 0, 1}))
{
}

// The destructor is defined here, out of line, because the header only forward-declares TLine2D,
// and unique_ptr needs the complete type to delete it.
TQV_70Sel2PuntiParam::~TQV_70Sel2PuntiParam() = default;

TQV_70Sel2Punti::TQV_70Sel2Punti(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                 TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    // Any other parameter class throws.
    if (!dynamic_cast<TQV_70Sel2PuntiParam*>(Param))
        throw ECADCoreException("TQV_70Sel2Punti: Invalid param");
    SetDescription(StatePrompts[PromptFirstPoint]);
}

void TQV_70Sel2Punti::HideRubberLine()
{
    if (TQVScene* view = ViewOf(CADPrg)) {
        // The view's rubber band is cleared only while it is this parameter's line, so another
        // task's rubber band is left alone.
        if (Param && view->RubberBandObject == P().RubberLine.get())
            view->RubberBandObject = nullptr;
        view->ResetOverlay();
    }
}

void TQV_70Sel2Punti::OnStop()
{
    // The rubber line must be hidden before FreeParam, because HideRubberLine reads it through
    // P().
    HideRubberLine();
    FreeParam();
}

bool TQV_70Sel2Punti::OnEvent(TCADPrgEvent Event, TCADMouseButton MouseButton, TShiftState, int32_t Key,
                              TCADStateClass& NextState)
{
    if (!Param)
        return false;
    TQV_70Sel2PuntiParam& p = P();
    const auto snapped = [this] { return SnappedCursor(CADPrg); };
    switch (Event) {
    case ceMouseDown:
        if (MouseButton != cmbLeft)
            return false;
        // A click after the first point starts over, so the measurement that was shown stays
        // visible until this click.
        if (p.FirstPicked) {
            // The measurement is done: the next click starts another.
            p.FirstPicked = false;
            SetDescription(StatePrompts[PromptFirstPoint]);
            HideRubberLine();
            return false;
        }
        // Both points start at the click, so the line has zero length until the mouse moves.
        p.FirstPoint = p.SecondPoint = snapped();
        p.RubberLine->Points().SetPoint(0, p.FirstPoint);
        p.RubberLine->Points().SetPoint(1, p.FirstPoint);
        p.FirstPicked = true;
        if (TQVScene* view = ViewOf(CADPrg)) {
            view->ShowControlPoints = false;
            view->SetRubberBandObject(p.RubberLine.get());
        }
        SetDescription(StatePrompts[PromptSecondPoint]);
        return false;
    case ceMouseMove:
        if (!p.FirstPicked)
            return false;
        // Each move updates the second point, the rubber line and, if present, the segment info
        // panel.
        p.SecondPoint = snapped();
        p.RubberLine->Points().SetPoint(1, p.SecondPoint);
        if (TQVScene* view = ViewOf(CADPrg))
            view->SetRubberBandObject(p.RubberLine.get());
        if (InfoEdit)
            InfoEdit->ShowSegmentInfo(p.FirstPoint, p.SecondPoint);
        return false;
    case ceUserDefined:
        if (Key == ueCancel) {
            HideRubberLine();
            Cancel(NextState);
            return true;
        }
        // Done also ends through Cancel, but repaints first. The parameter is never handed on.
        if (Key == ueDone) {
            HideRubberLine();
            CADPrg.RepaintAfterOperation();
            Cancel(NextState);
            return true;
        }
        return false;
    default:
        return false;
    }
}

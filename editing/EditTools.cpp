/*
 * Runs the editing tools on the drawing. Most tool constructors run once, on the selection held in
 * their parameter. They read the picked objects into plain shapes with ReadEditShape, hand those
 * to the geometry routines and write the result back. Each edit fills an undo record and pushes it
 * while the objects still hold their old shapes, and only then deletes or rewrites them. A fault
 * comes back as a refusal for the host to show. The perpendicular and touching-circle tools take
 * two states: the first keeps the picked entity as the target of a point pick, and the second
 * builds at the snapped cursor.
 */
#include "EditTools.h"

#include "CADExceptions.h"
#include "QVCmp.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVInfoEdit.h"
#include "QVIntersect.h"
#include "QVLanguage.h"
#include "QVPrg2D.h"
#include "QVScene.h"
#include "QVServices.h"
#include "QVTasks.h"
#include "QVVariabili.h"
#include "UndoRecord.h"
#include "UndoRedo.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

// The radius used by the fillet and the tangent-circle construction, read each time RunCorner
// runs; a value of 0 or below makes Fillet report ZeroRadius, as the fault's meaning states.
double FilletRadius = 0;

namespace {

// The aperture that the point pick of the two-state point tools is created with.
constexpr uint16_t PickAperture = 5;

TPoint2D ToPoint(const TVector2D& V)
{
    return {V.X, V.Y, 1};
}
TVector2D ToVector(const TPoint2D& P)
{
    return {P.X, P.Y};
}

// Null when the program has no viewport; every caller then treats the tool as having nothing to
// do.
TQV_01Cmp2D* DrawingOf(const TQV_00State& S)
{
    TQVScene* view = S.CADPrg.ViewPort();
    return view ? view->Drawing : nullptr;
}

// The drawing's objects of the selection, in picking order, at most Max. The IDs are read first:
// the selection follows the drawing and must not be walked while the tool changes it.
std::vector<TObject2D*> SelectedObjects(const TQV_00State& S, size_t Max)
{
    std::vector<TObject2D*> objects;
    auto* sel = dynamic_cast<TQV_50SelectObjectsParam*>(S.Param);
    TQV_01Cmp2D* drawing = DrawingOf(S);
    if (!sel || !drawing)
        return objects;
    std::vector<int32_t> ids;
    {
        TGraphicObjIterator it = sel->SelectedObjects.GetIterator();
        // Max caps how many IDs are taken; the Divide and Extend tools pass SIZE_MAX to take them
        // all.
        for (TGraphicObject* obj = it.First(); obj && ids.size() < Max; obj = it.Next())
            ids.push_back(obj->ID);
    }
    // An ID that is no longer in the drawing is skipped, so the result can be shorter than the
    // selection.
    for (int32_t id : ids)
        if (TObject2D* obj = drawing->GetObject(id))
            objects.push_back(obj);
    return objects;
}

// Without an undo stack the record is dropped, but the edit still goes ahead.
void Push(TUndoRecord& Record)
{
    if (UndoRedo)
        Record.Push(*UndoRedo);
}

// ---- what the user is told ----

// A refusal for the program's host to show in a box rather than in the status bar, whose text the
// idle state's empty prompt replaces at once.
void TellWhy(TQV_00CADProg& Prg, TEditFault Fault)
{
    Prg.Refuse({{EditFaultKey(Fault)}, TMsgIcon::Information});
}

// The objects picked are not of a class the tool works on.
void TellWrongClass(TQV_00CADProg& Prg, TMsgIcon Icon = TMsgIcon::Information)
{
    // Both language keys are passed to the refusal; most tools use the Information icon, and
    // Divide, Extend, Join and the second point state use Warning.
    Prg.Refuse({{"431", "432"}, Icon});
}

// ---- entities in and out ----

bool IsCircle(const TObject2D& Obj)
{
    // ReadEditShape reads a circle as a full arc, so only the object's class tells a circle apart
    // from a whole-turn arc.
    return dynamic_cast<const TCerchio2D*>(&Obj) != nullptr;
}

// Pieces and replacements take the layer, width, layer-style flag and colour of the object they
// come from, so they look the same.
void CopyStyle(const TObject2D& From, TObject2D& To)
{
    To.Layer = From.Layer;
    To.LineWidth = From.LineWidth;
    To.UseLayerStyle = From.UseLayerStyle;
    To.Color = From.Color;
}

double EndAngle(const TEditArc& Arc)
{
    // A full turn is given as equal angles, which the arc reads as a whole circle exactly.
    return IsFullCircle(Arc) ? Arc.Start : Arc.Start + Arc.Sweep;
}

// A new object gets -1 as its ID. An arc is given by its centre, its start point, its start angle
// and its end angle.
std::unique_ptr<TObject2D> MakeObject(const TEditShape& S)
{
    if (!S.IsArc)
        return std::make_unique<TLine2D>(-1, ToPoint(S.A), ToPoint(S.B));
    return std::make_unique<TArco2D>(-1, ToPoint(S.Arc.Centre), ToPoint(ArcStartPoint(S.Arc)), S.Arc.Start,
                                     EndAngle(S.Arc));
}

// Rewrites a line or an arc of the drawing as S, in drawing coordinates without transforms.
void WriteShape(TObject2D& Obj, const TEditShape& S)
{
    // The shape is written only when the object's class matches its kind, so a circle handed an
    // arc is left unchanged; this is why RunCorner first replaces a circle it cuts open.
    if (auto* arc = dynamic_cast<TArco2D*>(&Obj); arc && S.IsArc) {
        arc->SetWorldArc(ToPoint(S.Arc.Centre), ToPoint(ArcStartPoint(S.Arc)), S.Arc.Start, EndAngle(S.Arc));
    } else if (auto* line = dynamic_cast<TLine2D*>(&Obj); line && !S.IsArc) {
        // The points are written in drawing coordinates, so the old transform is dropped first;
        // without this step it would apply a second time to the new ends.
        line->ResetTransform();
        line->Points().SetPoint(0, ToPoint(S.A));
        line->Points().SetPoint(1, ToPoint(S.B));
        // The bounding box is recomputed after the ends move.
        line->UpdateBox();
    }
}

// A new object of S on Source's layer in Source's style.
TObject2D* AddLike(TQV_01Cmp2D& Drawing, const TObject2D& Source, std::unique_ptr<TObject2D> Obj)
{
    CopyStyle(Source, *Obj);
    // The layer is passed explicitly, and the style was copied just before.
    return Drawing.AddObjectToLayer(-1, Source.Layer, std::move(Obj));
}

TObject2D* AddNew(TQV_01Cmp2D& Drawing, const TEditShape& S)
{
    // Unlike AddLike, this copies no style from any source.
    return Drawing.AddObject(-1, MakeObject(S));
}

// The object's points in drawing coordinates: a line's two, an outline's profile.
std::vector<TVector2D> WorldPolyline(TObject2D& Obj)
{
    // A line gives only its first two points; any other class gives an empty list, which RunBreak
    // refuses as a wrong class.
    std::vector<TVector2D> points;
    if (auto* line = dynamic_cast<TLine2D*>(&Obj)) {
        if (line->Points().Count() >= 2)
            for (int i = 0; i < 2; ++i)
                points.push_back(ObjectPointToWorld(line->Points().Get(i), *line));
    } else if (auto* outline = dynamic_cast<TOutline2D*>(&Obj)) {
        // Held for as long as the profile points are read.
        TProfileUse use(*outline);
        if (const TPointsSet2D* profile = outline->GetProfilePoints())
            for (int i = 0; i < outline->GetProfileCount(); ++i)
                points.push_back(ObjectPointToWorld(profile->Get(i), *outline));
    }
    return points;
}

// The end of a one-shot tool.
void Done(TQV_00State& S, TCADStateClass& NextState)
{
    // The parameter is freed last, so nothing may use it after Done.
    S.CADPrg.RepaintAfterOperation();
    NextState = S.CADPrg.DefaultState;
    S.FreeParam();
}

// ---- fillet, trim and the tangent circle ----

enum class TCornerTool : uint8_t { Fillet, Trim, Construct };

TUndoKind CornerKind(TCornerTool Tool, const TEditShape& S1, const TEditShape& S2)
{
    // The kind depends only on how many arcs there are, not on pick order: a line and an arc in
    // either order give the ObjectArc kind, and two arcs give ArcObject.
    const int arcs = int(S1.IsArc) + int(S2.IsArc);
    if (Tool == TCornerTool::Fillet)
        return arcs == 0   ? TUndoKind::FilletLines
               : arcs == 1 ? TUndoKind::FilletObjectArc
                           : TUndoKind::FilletArcObject;
    return arcs == 0 ? TUndoKind::TrimLines : arcs == 1 ? TUndoKind::TrimObjectArc : TUndoKind::TrimArcObject;
}

void RunCorner(TQV_00State& S, TCornerTool Tool)
{
    TQV_01Cmp2D* drawing = DrawingOf(S);
    // With fewer than two objects still in the drawing, the tool does nothing and says nothing.
    const std::vector<TObject2D*> objs = SelectedObjects(S, 2);
    if (!drawing || objs.size() < 2)
        return;
    // A line, an arc or a circle reads as a shape; any other class gets the wrong-class refusal.
    const std::optional<TEditShape> s1 = ReadEditShape(*objs[0]), s2 = ReadEditShape(*objs[1]);
    if (!s1 || !s2) {
        TellWrongClass(S.CADPrg);
        return;
    }
    // The two picks pair with the objects in picking order, so the first pick chooses the side of
    // the first entity.
    const TVector2D p1 = ToVector(PickPoints[0]), p2 = ToVector(PickPoints[1]);
    const TCornerResult r = Tool == TCornerTool::Trim
                                ? Trim(*s1, *s2, p1, p2)
                                : Fillet(*s1, *s2, p1, p2, FilletRadius, Tool == TCornerTool::Construct);
    if (r.Fault != TEditFault::None) {
        TellWhy(S.CADPrg, r.Fault);
        return;
    }
    // A construction adds only the tangent circle, in its own record, and touches neither entity.
    if (Tool == TCornerTool::Construct) {
        TUndoRecord record(TUndoKind::NewObjects);
        record.Added(*AddNew(*drawing, TEditShape::OfArc(r.Arc)));
        Push(record);
        return;
    }
    TUndoRecord record(CornerKind(Tool, *s1, *s2));
    // A circle that the edit cuts open is first a full arc of its layer and style, starting at
    // its angle-0 point, that takes its place; the record names the pair, so that one undo
    // brings the circle itself back.
    TObject2D* targets[2] = {objs[0], objs[1]};
    const bool changed[2] = {r.FirstChanged, r.SecondChanged};
    const TEditShape* shapes[2] = {&*s1, &*s2};
    for (size_t i = 0; i < 2; ++i)
        if (changed[i] && IsCircle(*objs[i])) {
            targets[i] = AddLike(*drawing, *objs[i], MakeObject(*shapes[i]));
            record.Replaced(*objs[i], *targets[i]);
        }
    // The line of a line and an arc comes first, as the record's kind names them.
    const bool arcFirst = s1->IsArc && !s2->IsArc;
    // For two lines or two arcs, the order is the picking order.
    record.Changed(*targets[arcFirst ? 1 : 0]).Changed(*targets[arcFirst ? 0 : 1]);
    if (Tool == TCornerTool::Fillet)
        record.Added(*AddNew(*drawing, TEditShape::OfArc(r.Arc)));
    Push(record);
    // The original circles leave the drawing only after the record naming them has been pushed.
    for (size_t i = 0; i < 2; ++i)
        if (targets[i] != objs[i])
            drawing->DeleteObject(objs[i]->ID);
    // The results are written to the targets, which for a cut circle are the new arcs, so
    // WriteShape finds a matching class.
    if (r.FirstChanged)
        WriteShape(*targets[0], r.First);
    if (r.SecondChanged)
        WriteShape(*targets[1], r.Second);
}

// ---- the point tools' first state ----

// Hands the picked entity on to a point pick whose after-state is Next.
void PickPointFor(TQV_00State& S, TCADStateClass Operation, TCADStateClass Next, const char* InvalidParam,
                  TCADStateClass& NextState)
{
    // Only the first selected object is used, and only if it is a primitive; otherwise the state
    // throws with the caller's message.
    auto* sel = dynamic_cast<TQV_50SelectObjectsParam*>(S.Param);
    TObject2D* obj = nullptr;
    if (sel) {
        TGraphicObjIterator it = sel->SelectedObjects.GetIterator();
        obj = dynamic_cast<TPrimitive2D*>(it.First());
    }
    if (!obj)
        throw ECADCoreException(InvalidParam);
    // The new parameter carries Next as the state to run once the point is picked.
    auto point = std::make_unique<TQV_50SelectObjectsParam>(PickAperture, Next);
    point->Target = obj;
    // Held in the selection too, which lets go of it when the drawing frees it meanwhile.
    point->SelectedObjects.Add(*obj);
    S.CADPrg.ReplaceParam(S, std::move(point));
    // The first state's own class is recorded as the current operation, while the program moves on
    // to the point selection.
    S.CADPrg.CurrentOperation = Operation;
    NextState = StateClass<TQV_50SelectPoint>();
}

// The entity the point pick kept, if it is still in the drawing.
TObject2D* PointTarget(const TQV_00State& S)
{
    // This goes through the selection by ID, so a target that the drawing has since freed gives
    // null.
    const std::vector<TObject2D*> objs = SelectedObjects(S, 1);
    return objs.empty() ? nullptr : objs[0];
}

// Adds the shape a construction made, on the current layer, with its record.
void AddConstruction(TQV_00State& S, const TConstructResult& R)
{
    TQV_01Cmp2D* drawing = DrawingOf(S);
    if (!drawing)
        return;
    // The fault is checked before anything is added, so a failed construction leaves neither an
    // object nor an undo step.
    if (R.Fault != TEditFault::None) {
        TellWhy(S.CADPrg, R.Fault);
        return;
    }
    TUndoRecord record(TUndoKind::NewObjects);
    record.Added(*AddNew(*drawing, R.Shape));
    Push(record);
}

// The second state of a point tool: Construct on the kept entity and the snapped point.
void ConstructAtPoint(TQV_00State& S, TConstructResult (*Construct)(const TEditShape&, const TVector2D&),
                      TCADStateClass& NextState)
{
    // With no target left, nothing is built, but the state still ends normally.
    if (TObject2D* obj = PointTarget(S)) {
        if (const std::optional<TEditShape> shape = ReadEditShape(*obj))
            AddConstruction(S, Construct(*shape, ToVector(SnappedCursor(S.CADPrg))));
        else
            TellWrongClass(S.CADPrg, TMsgIcon::Warning);
    }
    // The target is cleared whether or not anything was built, before Done frees the parameter.
    if (S.Param)
        S.Param->Target = nullptr;
    Done(S, NextState);
}

} // namespace

std::optional<TEditShape> ReadEditShape(const TObject2D& Obj)
{
    // Each read gives drawing coordinates, so the shape ignores the object's own transform.
    if (const auto* line = dynamic_cast<const TLine2D*>(&Obj)) {
        if (line->Points().Count() < 2)
            return std::nullopt;
        return TEditShape::Line(ObjectPointToWorld(line->Points().Get(0), *line),
                                ObjectPointToWorld(line->Points().Get(1), *line));
    }
    if (const auto* arc = dynamic_cast<const TArco2D*>(&Obj)) {
        // An arc needs four stored points; with fewer, it reads as nothing.
        if (arc->Points().Count() < 4)
            return std::nullopt;
        const TIntersectArc a = IntersectArcOf(*arc);
        return TEditShape::OfArc(ArcFromEnds(a.Centre, a.Radius, a.Start, a.End));
    }
    if (const auto* circle = dynamic_cast<const TCerchio2D*>(&Obj)) {
        if (circle->Points().Count() < 2)
            return std::nullopt;
        const TVector2D c = ObjectPointToWorld(circle->Points().Get(0), *circle);
        const TVector2D p = ObjectPointToWorld(circle->Points().Get(1), *circle);
        // The radius is the distance from the centre to the stored point: centre (0,0) and point
        // (3,4) give radius 5. The circle starts at 0 and sweeps a full turn.
        return TEditShape::OfArc({c, std::hypot(p.X - c.X, p.Y - c.Y), 0, 2 * std::numbers::pi});
    }
    return std::nullopt;
}

// ---- the tools ----

TQV2D_Fillet::TQV2D_Fillet(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    RunCorner(*this, TCornerTool::Fillet);
    Done(*this, NextState);
}

TQV2D_Trim::TQV2D_Trim(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    RunCorner(*this, TCornerTool::Trim);
    Done(*this, NextState);
}

// The same corner path as the fillet, with Construct set, so only the tangent circle is added.
TMyArcoTan2::TMyArcoTan2(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    RunCorner(*this, TCornerTool::Construct);
    Done(*this, NextState);
}

namespace {

// Breaks the two selected objects; answers the crossing points, none when nothing was broken.
std::vector<TVector2D> RunBreak(TQV_00State& S)
{
    TQV_01Cmp2D* drawing = DrawingOf(S);
    const std::vector<TObject2D*> objs = SelectedObjects(S, 2);
    if (!drawing || objs.size() < 2)
        return {};
    std::vector<TVector2D> crossings;
    // The pieces, each with the object it comes from.
    std::vector<std::pair<std::unique_ptr<TObject2D>, const TObject2D*>> pieces;
    const std::optional<TEditShape> s1 = ReadEditShape(*objs[0]), s2 = ReadEditShape(*objs[1]);
    if (s1 && s2) {
        // Two lines, arcs or circles are cut at every crossing, and each shape is cut at the whole
        // list.
        crossings = ShapeCrossings(*s1, *s2);
        if (crossings.empty()) {
            TellWhy(S.CADPrg, TEditFault::NoCrossing);
            return {};
        }
        for (int k = 0; k < 2; ++k)
            for (const TEditShape& piece : CutShape(k == 0 ? *s1 : *s2, crossings))
                pieces.emplace_back(MakeObject(piece), objs[size_t(k)]);
    } else {
        // Any other outline is cut segment by segment, and so is its partner: the pieces are
        // polylines.
        const std::vector<TVector2D> p = WorldPolyline(*objs[0]), q = WorldPolyline(*objs[1]);
        if (p.size() < 2 || q.size() < 2) {
            TellWrongClass(S.CADPrg);
            return {};
        }
        std::vector<TCutPoint> cutsP, cutsQ;
        CrossPolylines(p, q, cutsP, cutsQ);
        // Whether anything crosses is judged by P's cuts alone.
        if (cutsP.empty()) {
            TellWhy(S.CADPrg, TEditFault::NoCrossing);
            return {};
        }
        // The marks are placed at P's cut points.
        for (const TCutPoint& cut : cutsP)
            crossings.push_back(cut.Point);
        for (int k = 0; k < 2; ++k)
            for (const std::vector<TVector2D>& piece : CutPolyline(k == 0 ? p : q, k == 0 ? cutsP : cutsQ)) {
                std::vector<TPoint2D> points;
                points.reserve(piece.size());
                for (const TVector2D& v : piece)
                    points.push_back(ToPoint(v));
                // Every piece on this path becomes a polyline, even when its source was a line.
                pieces.emplace_back(std::make_unique<TPolyline2D>(-1, points), objs[size_t(k)]);
            }
    }
    TUndoRecord record(TUndoKind::Break);
    // Both originals are removed and all pieces added, in one undo step.
    record.Removed(*objs[0]).Removed(*objs[1]);
    for (auto& [piece, source] : pieces)
        record.Added(*AddLike(*drawing, *source, std::move(piece)));
    Push(record);
    const int32_t id1 = objs[0]->ID, id2 = objs[1]->ID;
    drawing->DeleteObject(id1);
    drawing->DeleteObject(id2);
    return crossings;
}

// A small circle, 5 pixels in radius, at each crossing point in the view's highlight.
void MarkBreakPoints(TQVScene& View, const std::vector<TVector2D>& Points)
{
    if (!View.HighlightGroup)
        return;
    // The radius is 5 pixels in drawing units, so a mark keeps its screen size at any zoom: a
    // pixel size of 0.2 gives r = 1, and a box from (x-1, y-1) to (x+1, y+1).
    const double r = 5 * View.PixelSize();
    for (const TVector2D& p : Points) {
        TEllipse2D mark(-1, ToPoint({p.X - r, p.Y - r}), ToPoint({p.X + r, p.Y + r}));
        mark.BuildGLHighlightIn(*View.HighlightGroup);
    }
    View.Repaint();
}

void DivideOne(TQV_00CADProg& Prg, TQV_01Cmp2D& Drawing, TObject2D& Obj)
{
    const std::optional<TEditShape> shape = ReadEditShape(Obj);
    if (!shape) {
        TellWrongClass(Prg, TMsgIcon::Warning);
        return;
    }
    // The length must exceed twice the tolerance so that each half exceeds it. The negated test
    // also refuses a NaN length: with a tolerance of 0.001, a length of 0.0015 is refused.
    if (!(ShapeLength(*shape) > 2 * SystemTol())) {
        TellWhy(Prg, TEditFault::Degenerate);
        return;
    }
    const auto [first, second] = Divide(*shape);
    // A circle becomes two new arcs in its style and leaves the drawing, recorded as an explode.
    if (IsCircle(Obj)) {
        TUndoRecord record(TUndoKind::Explode);
        record.Removed(Obj);
        record.Added(*AddLike(Drawing, Obj, MakeObject(first)));
        record.Added(*AddLike(Drawing, Obj, MakeObject(second)));
        Push(record);
        Drawing.DeleteObject(Obj.ID);
        return;
    }
    // A line keeps its second half, an arc its first; the other half is new.
    const bool arc = shape->IsArc;
    TUndoRecord record(TUndoKind::Divide);
    // The half that the object does not keep becomes the new object.
    record.Changed(Obj).Added(*AddLike(Drawing, Obj, MakeObject(arc ? second : first)));
    Push(record);
    WriteShape(Obj, arc ? first : second);
}

} // namespace

TQV2D_Break::TQV2D_Break(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    // When RunBreak refuses or finds nothing, it returns no points, so the tool ends as any
    // one-shot tool does.
    const std::vector<TVector2D> crossings = RunBreak(*this);
    TQVScene* view = CADPrg.ViewPort();
    if (view)
        view->ResetOverlay();
    if (crossings.empty() || !view) {
        Done(*this, NextState);
        return;
    }
    // The view shows the pieces at once, and then the marks, which stay until it is next
    // rebuilt; the end of the tool rebuilds nothing more.
    view->RebuildAll(false);
    MarkBreakPoints(*view, crossings);
    // Done is not called here, so its repaint does not happen; only the state and the parameter
    // are reset.
    NextState = CADPrg.DefaultState;
    FreeParam();
}

TQV2D_Divide::TQV2D_Divide(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    TQV_01Cmp2D* drawing = DrawingOf(*this);
    std::vector<int32_t> ids;
    for (TObject2D* obj : SelectedObjects(*this, SIZE_MAX))
        ids.push_back(obj->ID);
    // By ID, since a divided circle leaves the drawing.
    for (int32_t id : ids)
        if (TObject2D* obj = drawing ? drawing->GetObject(id) : nullptr)
            DivideOne(CADPrg, *drawing, *obj);
    // The aperture box is hidden before Done repaints.
    if (TQVScene* view = CADPrg.ViewPort())
        view->HideApertureBox();
    Done(*this, NextState);
}

TQV2D_Join::TQV2D_Join(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    TQV_01Cmp2D* drawing = DrawingOf(*this);
    const std::vector<TObject2D*> objs = SelectedObjects(*this, 2);
    if (drawing && objs.size() == 2) {
        // Circles are excluded even though ReadEditShape reads them, so only lines and arcs join.
        const auto joinable = [](const TObject2D* O) {
            return dynamic_cast<const TLine2D*>(O) || dynamic_cast<const TArco2D*>(O);
        };
        const std::optional<TEditShape> s1 = ReadEditShape(*objs[0]), s2 = ReadEditShape(*objs[1]);
        // Both objects must be lines or both must be arcs.
        if (!joinable(objs[0]) || !joinable(objs[1]) || !s1 || !s2 || s1->IsArc != s2->IsArc) {
            TellWrongClass(CADPrg, TMsgIcon::Warning);
        } else if (const TJoinResult r = Join(*s1, *s2); r.Fault != TEditFault::None) {
            TellWhy(CADPrg, r.Fault);
        } else {
            TUndoRecord record(TUndoKind::Join);
            // The first picked object takes the joined shape, and the second leaves the drawing.
            record.Changed(*objs[0]).Removed(*objs[1]);
            Push(record);
            drawing->DeleteObject(objs[1]->ID);
            WriteShape(*objs[0], r.Joined);
        }
    }
    Done(*this, NextState);
}

namespace {

void ExtendPolyline(TQV_00CADProg& Prg, TPolyline2D& Poly, double Length, const TVector2D& Pick)
{
    // The checks run in order: too few points, then closed, then a zero length, each with its own
    // fault.
    const int n = Poly.Points().Count();
    if (n < 2) {
        TellWhy(Prg, TEditFault::Degenerate);
        return;
    }
    if (Poly.IsClosed()) {
        TellWhy(Prg, TEditFault::Closed);
        return;
    }
    if (Length == 0) {
        TellWhy(Prg, TEditFault::ZeroLength);
        return;
    }
    const TVector2D first = ObjectPointToWorld(Poly.Points().Get(0), Poly);
    const TVector2D last = ObjectPointToWorld(Poly.Points().Get(n - 1), Poly);
    // The nearer end is extended. On a tie the comparison is false, so the last end moves, not the
    // first.
    const bool atFirst =
        std::hypot(first.X - Pick.X, first.Y - Pick.Y) < std::hypot(last.X - Pick.X, last.Y - Pick.Y);
    const int end = atFirst ? 0 : n - 1, next = atFirst ? 1 : n - 2;
    // Measured in drawing units; the vertex goes back into the polyline's own coordinates, so it
    // keeps its transform.
    const std::optional<TVector2D> q =
        ExtendPoint(atFirst ? first : last, ObjectPointToWorld(Poly.Points().Get(next), Poly), Length);
    // A neighbour that coincides with the end gives no direction.
    if (!q) {
        TellWhy(Prg, TEditFault::Degenerate);
        return;
    }
    TUndoRecord record(TUndoKind::Extend);
    record.Changed(Poly);
    Push(record);
    // Only the end vertex changes; the rest of the polyline keeps its points.
    Poly.Points().SetPoint(end, Poly.WorldToObject(ToPoint(*q)));
    Poly.UpdateBox();
}

void ExtendOne(TQV_00CADProg& Prg, TObject2D& Obj, double Length, const TVector2D& Pick)
{
    // A polyline is handled before ReadEditShape, which would refuse it.
    if (auto* poly = dynamic_cast<TPolyline2D*>(&Obj)) {
        ExtendPolyline(Prg, *poly, Length, Pick);
        return;
    }
    const std::optional<TEditShape> shape = ReadEditShape(Obj);
    if (!shape) {
        TellWrongClass(Prg, TMsgIcon::Warning);
        return;
    }
    // A circle reads as a full arc, and it is refused here before Extend is asked.
    if (IsCircle(Obj)) {
        TellWhy(Prg, TEditFault::FullCircle);
        return;
    }
    const TExtendResult r = Extend(*shape, Length, Pick);
    if (r.Fault != TEditFault::None) {
        TellWhy(Prg, r.Fault);
        return;
    }
    TUndoRecord record(TUndoKind::Extend);
    record.Changed(Obj);
    Push(record);
    WriteShape(Obj, r.Shape);
}

} // namespace

TQV2D_Extend::TQV2D_Extend(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    // The length is the first field of the edit box, or 0 without one, which makes every object
    // report ZeroLength. A single snapped point serves as the pick for all selected objects.
    const double length = InfoEdit ? InfoEdit->GetValue(0) : 0;
    const TVector2D pick = ToVector(SnappedCursor(CADPrg));
    for (TObject2D* obj : SelectedObjects(*this, SIZE_MAX))
        ExtendOne(CADPrg, *obj, length, pick);
    Done(*this, NextState);
}

// ---- constructions ----

TLineaPerpend::TLineaPerpend(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    // The first state passes its own class as the operation and the perpendicular-at-point state
    // as the one that follows the point pick.
    PickPointFor(*this, StateClass<TLineaPerpend>(), StateClass<TMyLineaPerPunto>(),
                 "TLinePerpend: Invalid param", NextState);
}

TMyLineaPerPunto::TMyLineaPerPunto(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                   TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    ConstructAtPoint(*this, PerpendicularLine, NextState);
}

TMyArcoTan1::TMyArcoTan1(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    PickPointFor(*this, StateClass<TMyArcoTan1>(), StateClass<TMyArcoTan1Punto>(), "TArcTan1: Invalid param",
                 NextState);
}

TMyArcoTan1Punto::TMyArcoTan1Punto(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                   TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    ConstructAtPoint(*this, TouchingCircle, NextState);
}

TMyLineaTan2A::TMyLineaTan2A(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    const std::vector<TObject2D*> objs = SelectedObjects(*this, 2);
    if (objs.size() == 2) {
        const std::optional<TEditShape> s1 = ReadEditShape(*objs[0]), s2 = ReadEditShape(*objs[1]);
        // Arcs and circles both read as arcs, so either may be used; a line gets the wrong-class
        // refusal.
        if (s1 && s2 && s1->IsArc && s2->IsArc)
            AddConstruction(*this, TangentLine2Circles(s1->Arc, s2->Arc, ToVector(PickPoints[0]),
                                                       ToVector(PickPoints[1])));
        else
            TellWrongClass(CADPrg);
    }
    if (TQVScene* view = CADPrg.ViewPort())
        view->ResetOverlay();
    Done(*this, NextState);
}

TMyLineaTanAngle::TMyLineaTanAngle(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam,
                                   TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    const std::vector<TObject2D*> objs = SelectedObjects(*this, 1);
    if (!objs.empty()) {
        const std::optional<TEditShape> shape = ReadEditShape(*objs[0]);
        if (shape && shape->IsArc) {
            // The first field gives the length and the second gives the angle in degrees.
            const double length = InfoEdit ? InfoEdit->GetValue(0) : 0;
            const double angle = InfoEdit ? InfoEdit->GetValue(1) : 0;
            AddConstruction(*this,
                            TangentLineAtAngle(shape->Arc, length, angle, ToVector(SnappedCursor(CADPrg))));
        } else {
            TellWrongClass(CADPrg);
        }
    }
    if (TQVScene* view = CADPrg.ViewPort())
        view->ResetOverlay();
    Done(*this, NextState);
}

TSelez1Ent::TSelez1Ent(TQV_00CADProg& CADPrg, TQV_00CADPrgParam* StateParam, TCADStateClass& NextState)
    : TQV_00State(CADPrg, StateParam, NextState)
{
    if (TQVScene* view = CADPrg.ViewPort())
        view->HideApertureBox();
    // This state changes nothing: it shows the picked primitive in the edit box, or throws when
    // there is none, and it returns to the default state without Done's repaint.
    const std::vector<TObject2D*> objs = SelectedObjects(*this, 1);
    auto* obj = objs.empty() ? nullptr : dynamic_cast<TPrimitive2D*>(objs[0]);
    if (!obj)
        throw ECADCoreException("TS1E: Invalid param");
    if (InfoEdit)
        InfoEdit->ShowPicked(*obj);
    NextState = CADPrg.DefaultState;
    FreeParam();
}

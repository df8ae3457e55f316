/*
 * Turns a label's text rows into stroke polylines and places them either as the label's own
 * Geometry (in an operation, or with no drawing) or as a container in the drawing that takes the
 * place of the last Apply's container, with undo. WriteRows strokes the rows through the shared
 * Testo2Container settings and puts those settings back afterwards. Placed is a slot shared with a
 * listener on the drawing, which nulls it when the drawing frees that container, so BuildGeometry
 * never deletes a container the drawing has already dropped. MakeChains turns the label's Geometry
 * into chains for the current operation, and StartPlacingRow lets the user carry one row into
 * place.
 */
#include "UnitEtichetta.h"

#include "CADExceptions.h"
#include "DocumentContext.h"
#include "MachiningHook.h"
#include "QVCmp.h"
#include "QVContainer.h"
#include "QVDrawTasks.h"
#include "QVEntity.h"
#include "QVFonts.h"
#include "QVRegistry.h"
#include "QVScene.h"
#include "QVServices.h"
#include "QVStream.h"
#include "StreamEx.h"
#include "UndoRecord.h"
#include "UndoRedo.h"
#include "UnitCatena.h"
#include "UnitTesto2.h"

#include <algorithm>

namespace {
// The smallest row record: an empty text's count and four Singles.
constexpr size_t MinRowBytes = 4 + 4 * 4;
// The rows' strokes, each row from its own X and Y, in the label's own font whatever the text
// pages chose last (an index that names no font falls back to the first); the text settings are
// left as they were.
void WriteRows(int32_t FontIndex, const std::vector<TDatiEtichetta>& Rows,
               std::vector<std::unique_ptr<TPolyline2D>>& Strokes)
{
    // The shared text settings are saved so that the label's font, height and spacing do not leak
    // to the text pages; restore runs on both the normal and the throwing path.
    const int16_t keptFont = Testo2Container.CurrentFont;
    const double keptHeight = Testo2Container.Height, keptSpacing = Testo2Container.CharSpacing;
    const auto restore = [&] {
        Testo2Container.CurrentFont = keptFont;
        Testo2Container.Height = keptHeight;
        Testo2Container.CharSpacing = keptSpacing;
    };
    // Registry slots count from 1 and FontIndex from 0, so index 3 gives slot 4; a negative index
    // clamps to slot 1, and an index past the table clamps to slot FontRegistrySlots - 1.
    int16_t slot = static_cast<int16_t>(std::clamp(FontIndex, 0, FontRegistrySlots - 2) + 1);
    try {
        // Used only as a probe: a slot with no font throws, and slot 1 is taken instead.
        CADCoreFindFontByIndex(slot);
    } catch (const ECADObjClassNotFound&) {
        slot = 1;
    }
    Testo2Container.CurrentFont = slot;
    try {
        for (const TDatiEtichetta& r : Rows) {
            Testo2Container.Height = r.Height;
            Testo2Container.CharSpacing = r.CharSpacing;
            // The strokes of all rows accumulate in the one vector, in row order.
            Testo2Container.StrokeTextToPolylines(r.Text, r.X, r.Y, Strokes);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

} // namespace

TEtichetta::TEtichetta(int32_t id) : TObject2D(id)
{
    // A new label starts with one empty row.
    Rows.emplace_back();
}

std::unique_ptr<TEtichetta> TEtichetta::Create(bool InOperation)
{
    auto label = std::make_unique<TEtichetta>(-1);
    label->InOperation = InOperation ? 1 : 0;
    return label;
}

TEtichetta::TEtichetta(TStreamReader& stream, const std::string& versionTag) : TObject2D(stream, versionTag)
{
    // The streamed ID is dropped (-1), and a label that is read is marked as belonging to an
    // operation.
    ID = -1;
    const uint32_t rows = stream.ReadCount(MinRowBytes, "label rows");
    Rows.resize(rows);
    for (TDatiEtichetta& r : Rows) {
        r.Text = TStreamEx::ReadString(stream);
        r.X = stream.ReadSingle();
        r.Y = stream.ReadSingle();
        r.Height = stream.ReadSingle();
        r.CharSpacing = stream.ReadSingle();
    }
    FontIndex = stream.ReadInt32();
    InOperation = 1;
}

TEtichetta::~TEtichetta() = default;

std::unique_ptr<TGraphicObject> TEtichetta::CreateSameClass(int32_t id) const
{
    return std::make_unique<TEtichetta>(id);
}

void TEtichetta::SaveToStream(TStreamWriter& stream)
{
    TObject2D::SaveToStream(stream);
    // Written in the order the reading constructor reads back: the count, then each row's text and
    // four Singles, then the font index.
    stream.WriteInt32(RowCount());
    for (const TDatiEtichetta& r : Rows) {
        TStreamEx::WriteString(stream, r.Text);
        stream.WriteSingle(r.X);
        stream.WriteSingle(r.Y);
        stream.WriteSingle(r.Height);
        stream.WriteSingle(r.CharSpacing);
    }
    stream.WriteInt32(FontIndex);
}

void TEtichetta::Assign(const TGraphicObject& source)
{
    TObject2D::Assign(source);
    // Rows, font and InOperation are copied only from another label; any other source gives just
    // the base object's data.
    if (const auto* label = dynamic_cast<const TEtichetta*>(&source)) {
        Rows = label->Rows;
        FontIndex = label->FontIndex;
        InOperation = label->InOperation;
    }
}

void TEtichetta::AddRow()
{
    Rows.emplace_back();
}

void TEtichetta::DeleteRow()
{
    // Does nothing on an empty list; the last row can be removed, which leaves none.
    if (!Rows.empty())
        Rows.pop_back();
}

void TEtichetta::FontChanged(int32_t ItemIndex)
{
    // Also sets the shared current font, so the text pages follow the label's pick; WriteRows sets
    // its own slot regardless.
    Testo2Container.CurrentFont = static_cast<int16_t>(ItemIndex + 1);
    FontIndex = ItemIndex;
}

TContainer2D* TEtichetta::PlacedContainer() const
{
    return *Placed;
}

void TEtichetta::BuildGeometry(TQV_01Cmp2D* Drawing)
{
    // The last Apply's container, or null when there was none or when the drawing has freed it.
    TContainer2D* old = *Placed;
    std::vector<std::unique_ptr<TPolyline2D>> strokes;
    WriteRows(FontIndex, Rows, strokes);
    auto container = std::make_unique<TContainer2D>(-1);
    for (auto& s : strokes)
        container->Objects.Add(std::move(s));
    // In an operation or with no drawing, the strokes stay with the label as Geometry, and a
    // container it placed earlier is removed from the drawing that holds it.
    if (InOperation || !Drawing) {
        if (old && PlacedIn)
            PlacedIn->DeleteObject(old->ID);
        *Placed = nullptr;
        if (DrawingView)
            DrawingView->RebuildAll(false);
        Geometry = std::move(container);
        Geometry->UpdateBox();
        return;
    }
    TContainer2D* added = Drawing->AddObject(-1, std::move(container));
    // On the first Apply to a drawing, or on moving to another one, the container in the previous
    // drawing is deleted without undo and the free listener is hooked once on the new drawing.
    if (PlacedIn != Drawing) {
        if (old && PlacedIn)
            PlacedIn->DeleteObject(old->ID);
        old = nullptr;
        // The drawing tells the label when it frees the container (delete, undo, New, Open); the
        // listener outlives a label that goes first and then does nothing.
        PlacedIn = Drawing;
        Drawing->AddFreeListener([slot = std::weak_ptr<TContainer2D*>(Placed)](TGraphicObject& Obj) {
            if (auto s = slot.lock(); s && *s == &Obj)
                *s = nullptr;
        });
    }
    *Placed = added;
    // An Apply is one edit of the drawing: the new strokes, in place of the last Apply's while the
    // drawing holds them. An undo takes the new ones away and brings the old ones back as they
    // were, as drawing content of their own that the label no longer replaces.
    const bool replaces = old && Drawing->GetObject(old->ID) == old;
    // replaces is false when the old container has already left the drawing, so the Apply is then
    // recorded only as new objects.
    if (UndoRedo) {
        TUndoRecord record(replaces ? TUndoKind::TransformReplace : TUndoKind::NewObjects);
        if (replaces)
            record.Replaced(*old, *added);
        else
            record.Added(*added);
        record.Push(*UndoRedo);
    }
    // The old container is deleted only after the undo record has taken it.
    if (replaces)
        Drawing->DeleteObject(old->ID);
    if (DrawingView)
        DrawingView->RebuildAll(false);
}

void TEtichetta::MakeChains(TListaCatene& List) const
{
    // The list is emptied first, even when there is no Geometry to chain.
    List.DeleteAll();
    if (!Geometry)
        return;
    TGraphicObjIterator it = Geometry->Objects.GetIterator();
    for (TGraphicObject* obj = it.First(); obj; obj = it.Next()) {
        const auto* poly = dynamic_cast<const TPolyline2D*>(obj);
        if (!poly)
            continue;
        auto chain = std::make_unique<TCatena>();
        // Each stroke polyline becomes one chain, with its points copied as vertices in stroke
        // order; objects that are not polylines are skipped.
        for (const TPoint2D& p : poly->Points().Points())
            chain->AddVertex(TAVertice::CreatePoint({p.X, p.Y}, 0));
        List.AddChain(std::move(chain));
    }
    List.Redraw(false);
    // The marks are cleared after Redraw has drawn them, so the label's chains show their paths
    // without direction marks.
    ClearChainMarks(List);
}

void TEtichetta::ApplyLabel(TQV_01Cmp2D* Drawing)
{
    BuildGeometry(Drawing);
    // Chains are remade only when an operation is current and has a chain list.
    if (TCurrentOperation* op = Machining().CurrentOp(); op && op->Chains())
        MakeChains(*op->Chains());
}

bool StartPlacingRow(TQV_00CADProg& Prog, const TEtichetta& Label, int32_t Row,
                     std::function<void(double X, double Y)> ShowPosition, std::function<void()> Apply)
{
    // Any running operation is cancelled first, even when the row is then refused.
    Prog.SendUserEvent(ueCancel);
    if (Row < 0 || Row >= Label.RowCount() || Label.Rows[static_cast<size_t>(Row)].Text.empty())
        return false;
    TDatiEtichetta row = Label.Rows[static_cast<size_t>(Row)];
    // The row is stroked at the origin, so the carried container does not depend on where the row
    // currently sits.
    row.X = row.Y = 0;
    std::vector<std::unique_ptr<TPolyline2D>> strokes;
    WriteRows(Label.FontIndex, {row}, strokes);
    if (strokes.empty())
        return false;
    auto text = std::make_unique<TContainer2D>(-1);
    for (auto& s : strokes)
        text->Objects.Add(std::move(s));
    text->UpdateBox();
    // The row's start (its origin) is the point the cursor carries.
    text->SetBasePoint(text->Box.First.X, text->Box.First.Y);
    auto param = std::make_unique<TQV_40PositionContainerParam>(nullptr, std::move(text));
    param->ShowPosition = std::move(ShowPosition);
    param->Apply = std::move(Apply);
    Prog.StartOperation(StateClass<TQV_40PosizionaContainer>(), std::move(param));
    return true;
}

void RegisterLabel()
{
    RegisterLabelClass(GraphicClassOf<TEtichetta>("TEtichetta"));
    HookDrawingLabel(DocumentContext());
}

void HookDrawingLabel(TDocumentContext& Context)
{
    // Reading a drawing label stores it in DrawingLabel; a later read replaces it.
    Context.OnDrawingLabelRead = [](TGraphicObject& Label) { DrawingLabel = &Label; };
}

#include "UndoRedo.h"

#include "CADExceptions.h"
#include "QVBitmap2D.h"
#include "QVContainer.h"
#include "QVCurves.h"
#include "QVEntity.h"
#include "QVVariabili.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

TUndoRedo* UndoRedo = nullptr;

namespace {

constexpr int16_t NoObject = -1;
// What a record of a transform in place keeps of a run of objects after its count: whether a
// matrix follows (their placement), or there is none (the identity), or the objects have no
// placement to put back.
constexpr uint8_t Unplaced = 0, Placed = 1, NoPlacement = 2;
// The most a push reserves ahead for its images.
constexpr size_t MaxReserve = size_t(1) << 30;
// The room made before each image: most fit, so the bytes of a run of small records (a delete
// pushes one per object) grow in large steps.
constexpr size_t ImageRoom = size_t(64) << 10;

// The first Count points of Saved replace those of D.
void CopyPoints(TPrimitive2D& D, const TPrimitive2D& Saved, int Count)
{
    const int n = std::min(Count, Saved.Points().Count());
    for (int i = 0; i < n; ++i)
        D.Points().SetPoint(i, Saved.Points().Get(i));
}

// The control points a class of fixed shape keeps, in the order its rows are matched; 0 for the
// classes whose points all count (polylines, other curves, images, texts).
int FixedPointCount(const TPrimitive2D& Saved)
{
    if (dynamic_cast<const TPunto2D*>(&Saved))
        return 1;
    if (dynamic_cast<const TLine2D*>(&Saved))
        return 2;
    if (dynamic_cast<const TArco2D*>(&Saved) || dynamic_cast<const TEllipseOpen2D*>(&Saved))
        return 4;
    if (dynamic_cast<const TEllipse2D*>(&Saved) || dynamic_cast<const TCerchio2D*>(&Saved) ||
        dynamic_cast<const TFrame2D*>(&Saved))
        return 2;
    return 0;
}

// D's points become exactly Saved's.
void ReplacePoints(TPrimitive2D& D, const TPrimitive2D& Saved)
{
    D.Points().Clear();
    for (const TPoint2D& p : Saved.Points().Points())
        D.Points().Add(p);
}

} // namespace

// A record's bytes, read image by image. Once an image cannot be read, no later one can be found
// (images carry no length), so every following read gives nothing.
class TUndoRedo::TRecordReader {
public:
    TRecordReader(const std::vector<uint8_t>& Bytes, size_t Position, int32_t Written)
        : Stream(Bytes.data() + Position, Bytes.size() - Position), Left(Written)
    {
    }
    TStreamReader Stream;
    int32_t Left;
};

TUndoRedo::TUndoRedo() = default;

TUndoRedo::~TUndoRedo()
{
    if (FDrawing)
        FDrawing->RemoveObserver(*this);
}

void TUndoRedo::AttachDrawing(TQV_01Cmp2D* Drawing)
{
    if (FDrawing)
        FDrawing->RemoveObserver(*this);
    Clear();
    FDrawing = Drawing;
    if (FDrawing)
        FDrawing->AddObserver(*this);
}

void TUndoRedo::ObjectsCleared()
{
    // The IDs start again at 0: a record kept now would name the next drawing's objects.
    Clear();
    ++Clears;
}

void TUndoRedo::Clear()
{
    // Nothing refers to the old records and bytes any more: the memory goes back too.
    Records = {};
    RecordTotal = 0;
    NextIDs = {};
    Kept = decltype(Kept)();
    static_cast<void>(Stream.TakeBytes());
}

TUndoRedo::TTakenRecords TUndoRedo::TakeRecords()
{
    TTakenRecords taken;
    taken.Records = std::exchange(Records, {});
    taken.RecordTotal = std::exchange(RecordTotal, 0);
    taken.NextIDs = std::exchange(NextIDs, {});
    taken.Kept = std::exchange(Kept, {});
    taken.Bytes = Stream.TakeBytes();
    taken.ClearsBefore = Clears;
    return taken;
}

void TUndoRedo::PutBack(TTakenRecords&& Taken)
{
    Clear();
    Records = std::move(Taken.Records);
    RecordTotal = Taken.RecordTotal;
    NextIDs = std::move(Taken.NextIDs);
    Kept = std::move(Taken.Kept);
    Stream.WriteBytes(Taken.Bytes.data(), Taken.Bytes.size());
    Taken = {};
}

void TUndoRedo::MakeRoom(size_t More)
{
    const size_t size = Stream.Size();
    if (Stream.Capacity() - size < More)
        Stream.Reserve(std::max(size + More, 2 * Stream.Capacity()));
}

void TUndoRedo::ExpectRecords(size_t Count)
{
    Expected = Count;
    // A run of records that hold their objects is one entry of the log: the entries grow as
    // they come.
    NextIDs.reserve(NextIDs.size() + Count);
    Kept.reserve(Kept.size() + Count);
}

void TUndoRedo::DropFrom(const TUndoObj& Rec)
{
    Stream.Truncate(static_cast<size_t>(Rec.Position));
    NextIDs.resize(Rec.NextAt);
    Kept.resize(Rec.KeptAt);
}

namespace {

// Record I of a log entry.
TUndoObj RecordOfEntry(const TUndoObj& Entry, uint32_t I)
{
    TUndoObj rec = Entry;
    rec.KeptAt += I;
    rec.NextAt += I;
    rec.Repeat = 1;
    return rec;
}

} // namespace

TUndoObj TUndoRedo::Record(int32_t Index) const
{
    RASTREL_ASSERT(Index >= 0 && Index < RecordCount());
    auto left = static_cast<size_t>(Index);
    for (const TUndoObj& entry : Records) {
        if (left < entry.Repeat)
            return RecordOfEntry(entry, static_cast<uint32_t>(left));
        left -= entry.Repeat;
    }
    return {};
}

TUndoObj TUndoRedo::LastRecord() const
{
    return RecordOfEntry(Records.back(), Records.back().Repeat - 1);
}

void TUndoRedo::DropLast()
{
    DropFrom(LastRecord());
    if (--Records.back().Repeat == 0)
        Records.pop_back();
    --RecordTotal;
}

template <class TWrite> void TUndoRedo::Push(uint8_t Kind, size_t Count, TWrite Write)
{
    if (!FDrawing && ::Drawing)
        AttachDrawing(::Drawing);
    TUndoObj rec;
    rec.Kind = Kind;
    rec.Count = static_cast<int32_t>(Count);
    rec.Position = static_cast<int64_t>(Stream.Size());
    rec.NextAt = static_cast<uint32_t>(NextIDs.size());
    rec.KeptAt = static_cast<uint32_t>(Kept.size());
    try {
        Write(rec);
        Records.push_back(rec);
        ++RecordTotal;
    } catch (...) {
        // Nothing is pushed: the next record writes where this one would have begun.
        DropFrom(rec);
        throw;
    }
}

void TUndoRedo::AddUndo(uint8_t Kind, std::span<const int32_t> IDs)
{
    RASTREL_ASSERT(Kind <= LastKind);
    Push(Kind, IDs.size(), [&](TUndoObj& rec) {
        if (Kind == 18) {
            // Pairs of object ID and old layer; an odd last ID has no layer and is left out.
            MakeRoom(IDs.size() * 4);
            for (size_t i = 0; i + 1 < IDs.size(); i += 2) {
                Stream.WriteInt32(IDs[i]);
                Stream.WriteInt32(IDs[i + 1]);
                ++rec.Written;
            }
        } else if (Kind == 20) {
            MakeRoom(IDs.size() * 8);
            for (const int32_t id : IDs) {
                Stream.WriteInt32(id);
                Stream.WriteInt32(id);
                ++rec.Written;
            }
        } else if (FDrawing && OnlyAdded(Kind)) {
            WriteAdded(rec, IDs.size(), [&](size_t i) { return FDrawing->TQV_01Cmp::GetObject(IDs[i]); });
        } else if (FDrawing && Kind == 14) {
            WritePlacements(
                rec, IDs.size(), [&](size_t i) { return FDrawing->TQV_01Cmp::GetObject(IDs[i]); }, true);
        } else if (FDrawing) {
            WriteImages(rec, IDs);
        }
    });
}

void TUndoRedo::DeleteObject(TQV_01Cmp2D& Drawing, TGraphicObject& Obj)
{
    if (!FDrawing && ::Drawing)
        AttachDrawing(::Drawing);
    const int32_t id = Obj.ID;
    const TImageKind kind = KindOf(Obj);
    if (FDrawing != &Drawing || FDrawing->TQV_01Cmp::GetObject(id) != &Obj ||
        StreamIndexOf(Obj) == NoObject || !kind.Drawable || kind.RefersToBlocks) {
        AddUndo(0, {id});
        Drawing.DeleteObject(id);
        return;
    }
    TUndoObj rec;
    rec.Count = rec.Written = 1;
    rec.Position = static_cast<int64_t>(Stream.Size());
    rec.NextAt = static_cast<uint32_t>(NextIDs.size());
    rec.HoldsObjects = true;
    rec.KeptAt = static_cast<uint32_t>(Kept.size());
    // The record joins the run of such records that the log ends with: a delete of many objects
    // writes an entry for each object and a next ID, not a record too.
    TUndoObj* run = nullptr;
    if (!Records.empty()) {
        TUndoObj& last = Records.back();
        if (last.Kind == 0 && last.HoldsObjects && last.Position == rec.Position &&
            last.NextAt + last.Repeat == rec.NextAt && last.KeptAt + last.Repeat == rec.KeptAt)
            run = &last;
    }
    bool pushed = false;
    try {
        // The room first, so that the object once taken is the record's.
        NextIDs.push_back(-1);
        Kept.emplace_back();
        if (run)
            ++run->Repeat;
        else
            Records.push_back(rec);
        ++RecordTotal;
        pushed = true;
        // A drawable object is a 2D object (KindOf).
        if (auto& placed = static_cast<TObject2D&>(Obj); placed.ModelTransform())
            placed.ApplyTransform();
        if (Obj.HasOnChange())
            Obj.SetOnChange(nullptr);
        int32_t next = -1;
        Kept.back() = FDrawing->TakeObject(Obj, next);
        NextIDs.back() = next;
    } catch (...) {
        if (pushed) {
            --RecordTotal;
            if (run)
                --run->Repeat;
            else
                Records.pop_back();
        }
        DropFrom(rec);
        throw;
    }
}

void TUndoRedo::AddPlacements(std::span<TObject2D* const> Objects, bool More)
{
    const auto write = [&](TUndoObj& rec) {
        if (FDrawing)
            WritePlacements(
                rec, Objects.size(), [&](size_t i) { return Objects[i]; }, false);
    };
    if (!More || Records.empty() || Records.back().Kind != 14) {
        Push(14, Objects.size(), write);
        return;
    }
    TUndoObj& rec = Records.back();
    // A record that ended at an object it could not write takes no more: its undo reads no
    // further.
    if (rec.Written < rec.Count)
        return;
    rec.Count += static_cast<int32_t>(Objects.size());
    // Should this fail part way, the run being written keeps its count of 0, where the undo
    // stops: the objects of the record before it are those already placed anew.
    write(rec);
}

int16_t TUndoRedo::StreamIndexOf(const TGraphicObject& Obj)
{
    // A large record holds long runs of one class: its index is looked up once per run.
    if (const std::type_info& type = typeid(Obj); &type != WrittenType) {
        WrittenType = &type;
        const std::string_view name = Obj.ClassName();
        WrittenIndex = QV_00HasClassIndex(name) ? QV_00FindClassIndex(name) : NoObject;
    }
    return WrittenIndex;
}

bool TUndoRedo::OnlyAdded(uint8_t Kind)
{
    return Kind == 13 || Kind == 17 || Kind == 21;
}

template <class TObjectAt> void TUndoRedo::WriteAdded(TUndoObj& Rec, size_t Count, TObjectAt ObjectAt)
{
    MakeRoom(Count * 8);
    for (size_t i = 0; i < Count; ++i) {
        const TGraphicObject* obj = ObjectAt(i);
        // Ends where an image could not be written either.
        if (!obj || StreamIndexOf(*obj) == NoObject)
            break;
        Stream.WriteInt32(obj->ID);
        Stream.WriteInt32(obj->ID);
        ++Rec.Written;
    }
}

void TUndoRedo::AddAdded(uint8_t Kind, std::span<const TGraphicObject* const> Objects)
{
    RASTREL_ASSERT(OnlyAdded(Kind));
    Push(Kind, Objects.size(), [&](TUndoObj& rec) {
        if (FDrawing)
            WriteAdded(rec, Objects.size(), [&](size_t i) -> const TGraphicObject* {
                // Many new objects are out of the cache by now: those a few ahead are asked for.
                if (i + 16 < Objects.size())
                    __builtin_prefetch(Objects[i + 16]);
                return Objects[i]->Owner == FDrawing ? Objects[i] : nullptr;
            });
    });
}

namespace {

// An ID of a transform in place's run, as its difference from the ID before it in the run (from
// 0 for the first), zigzag-coded into 7-bit groups, low first, the high bit set on all but the
// last: a selection taken in the drawing's order then costs a byte or two an object, not four.
void WriteIDStep(TStreamWriter& Stream, int32_t Previous, int32_t ID)
{
    const auto step = static_cast<int64_t>(ID) - Previous;
    auto zigzag = static_cast<uint64_t>(step < 0 ? -2 * step - 1 : 2 * step);
    for (; zigzag >= 0x80; zigzag >>= 7)
        Stream.WriteByte(static_cast<uint8_t>(zigzag | 0x80));
    Stream.WriteByte(static_cast<uint8_t>(zigzag));
}

int32_t ReadIDStep(TStreamReader& Stream, int32_t Previous)
{
    uint64_t zigzag = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        const uint8_t b = Stream.ReadByte();
        zigzag |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    const auto step = static_cast<int64_t>(zigzag & 1 ? ~(zigzag >> 1) : zigzag >> 1);
    return static_cast<int32_t>(Previous + step);
}

const TObject2D* Placed2D(const TObject2D* Obj)
{
    return Obj;
}
const TObject2D* Placed2D(const TGraphicObject* Obj)
{
    return dynamic_cast<const TObject2D*>(Obj);
}

} // namespace

template <class TObjectAt>
void TUndoRedo::WritePlacements(TUndoObj& Rec, size_t Count, TObjectAt ObjectAt, bool WithPreview)
{
    // A run's head: its count, what its placement is and the matrix when there is one.
    constexpr size_t runHead = 4 + 1 + 16 * 8;
    size_t countAt = 0;
    int32_t run = 0, previousID = 0;
    bool runPlaced2D = false;
    const TMatrix4 *runBase = nullptr, *runModel = nullptr;
    for (size_t i = 0; i < Count; ++i) {
        const auto* obj = ObjectAt(i);
        // The objects lie far apart: those a few ahead are asked for while this one is written.
        if (i + 16 < Count)
            PrefetchObject(ObjectAt(i + 16));
        // Ends where an image could not be written either.
        if (!obj || StreamIndexOf(*obj) == NoObject)
            break;
        const TObject2D* placed = Placed2D(obj);
        const TMatrix4* base = placed ? placed->BaseTransform() : nullptr;
        const TMatrix4* model = placed && WithPreview ? placed->ModelTransform() : nullptr;
        // Objects that share a placement share its matrices, so a run goes on while they do.
        if (run == 0 || (placed != nullptr) != runPlaced2D || base != runBase || model != runModel) {
            if (run > 0)
                Stream.PatchInt32(countAt, run);
            MakeRoom(runHead + (Count - i) * 2);
            countAt = Stream.Size();
            Stream.WriteInt32(0);
            if (!placed) {
                Stream.WriteByte(NoPlacement);
            } else if (base || model) {
                // As an image stores it when the preview counts: baked into the base.
                Stream.WriteByte(Placed);
                (model ? placed->GetModelTransform() : *base).SaveToStream(Stream);
            } else {
                Stream.WriteByte(Unplaced);
            }
            run = 0;
            previousID = 0;
            runPlaced2D = placed != nullptr;
            runBase = base;
            runModel = model;
        }
        WriteIDStep(Stream, previousID, obj->ID);
        previousID = obj->ID;
        ++run;
        ++Rec.Written;
    }
    if (run > 0)
        Stream.PatchInt32(countAt, run);
}

void TUndoRedo::WriteImages(TUndoObj& Rec, std::span<const int32_t> IDs)
{
    for (const int32_t id : IDs) {
        TGraphicObject* obj = FDrawing->TQV_01Cmp::GetObject(id);
        if (!obj)
            break;
        const int16_t index = StreamIndexOf(*obj);
        // A class without a stream index (an auxiliary object) ends the record as a missing
        // object does.
        if (index == NoObject)
            break;
        MakeRoom(ImageRoom);
        const size_t at = Stream.Size();
        SaveIndexedObject(Stream, *obj, index);
        const TGraphicObject* next = FDrawing->Objects.NextAfter(id);
        NextIDs.push_back(next ? next->ID : -1);
        // The images to come: this record's, or those of the records a tool said it will push.
        const size_t ahead = Rec.Written++ == 0 ? std::max(IDs.size(), std::exchange(Expected, 0)) : 0;
        if (ahead > 1) {
            // Room for as many images of the first one's size: a large edit then fills its
            // records without copying them over and over as they grow. Pages not written are
            // never taken, so a guess too large costs nothing but address space.
            MakeRoom(std::min((Stream.Size() - at) * ahead, MaxReserve) + ImageRoom);
            NextIDs.reserve(NextIDs.size() + ahead);
        }
    }
}

// Pairs of an object replaced and its replacement: the first comes back, the second goes; an
// odd last ID has no partner.
TUndoRedo::TStep TUndoRedo::ReplacedStep(int32_t Count, int32_t Index)
{
    if (Index >= Count / 2 * 2)
        return TStep::Skip;
    return Index % 2 == 0 ? TStep::ReAdd : TStep::Delete;
}

TUndoRedo::TStep TUndoRedo::StepOf(uint8_t Kind, int32_t Count, int32_t Index)
{
    switch (Kind) {
    case 0:
        return TStep::ReAdd;
    case 1:
        return TStep::Restore;
    case 2:
    case 3:
        // The two objects, then the pairs of a circle cut open and the arc it became.
        return Index < 2 ? TStep::Restore : ReplacedStep(Count - 2, Index - 2);
    case 4:
        return Index < 2 ? TStep::Restore : Index == 2 ? TStep::Delete : TStep::Skip;
    case 5:
    case 6:
        return Index < 2 ? TStep::Restore : Index == 2 ? TStep::Delete : ReplacedStep(Count - 3, Index - 3);
    case 7:
        return Index < 2 ? TStep::ReAdd : TStep::Delete;
    case 8:
        return Index == 0 ? TStep::Restore : Index == 1 ? TStep::Delete : TStep::Skip;
    case 9:
        return Index == 0 ? TStep::Restore : Index == 1 ? TStep::ReAdd : TStep::Skip;
    case 10:
    case 12:
        return Index == 0 ? TStep::Restore : TStep::Skip;
    case 11:
        return Index == 0 ? TStep::ReAdd : TStep::Delete;
    case 13:
    case 17:
    case 21:
        return TStep::DeleteID;
    case 15:
    case 19:
        return ReplacedStep(Count, Index);
    case 16:
        return Index < Count - 1 ? TStep::Delete : TStep::ReAdd;
    case 18:
        return TStep::MoveLayer;
    case 20:
        return TStep::DeleteID;
    default:
        return TStep::Skip;
    }
}

std::unique_ptr<TGraphicObject> TUndoRedo::ReadObject(TRecordReader& Reader)
{
    if (Reader.Left <= 0)
        return nullptr;
    --Reader.Left;
    try {
        const int16_t index = Reader.Stream.ReadInt16();
        if (index == NoObject)
            return nullptr;
        const TGraphicClass* cls = nullptr;
        try {
            cls = &QV_00FindClassByIndex(index);
        } catch (const ECADObjClassNotFound&) {
            Reader.Stream.Report({MsgClassNotFound, "", TMsgIcon::None});
            Reader.Left = 0;
            return nullptr;
        }
        return cls->CreateFromStream(Reader.Stream, CurrentVersionTag);
    } catch (const ECADCoreException&) {
        // A record this log wrote and cannot read back (the class was registered anew since):
        // what follows cannot be found.
        Reader.Left = 0;
        return nullptr;
    }
}

TUndoID TUndoRedo::ReadUndoID(TRecordReader& Reader)
{
    RASTREL_ASSERT(Reader.Left > 0);
    --Reader.Left;
    TUndoID pair;
    pair.ID1 = Reader.Stream.ReadInt32();
    pair.ID2 = Reader.Stream.ReadInt32();
    return pair;
}

void TUndoRedo::RestoreObject(const TObject2D& Saved)
{
    auto* d = dynamic_cast<TObject2D*>(FDrawing->TQV_01Cmp::GetObject(Saved.ID));
    // Only the object the image was taken from, as far as the drawing can tell.
    if (!d || typeid(*d) != typeid(Saved))
        return;
    if (auto* saved = dynamic_cast<const TPrimitive2D*>(&Saved)) {
        auto& prim = static_cast<TPrimitive2D&>(*d);
        const int fixed = FixedPointCount(*saved);
        if (fixed > 0) {
            CopyPoints(prim, *saved, fixed);
        } else if (dynamic_cast<const TCurve2D*>(saved)) {
            TProfileUse use(static_cast<TCurve2D&>(prim));
            ReplacePoints(prim, *saved);
        } else {
            // Polylines, images, texts and any later primitive: all their control points.
            ReplacePoints(prim, *saved);
        }
    }
    // The property panel sets an image's opacity with its corners, in one edit.
    if (const auto* image = dynamic_cast<const TBitmap2D*>(&Saved))
        static_cast<TBitmap2D&>(*d).Alpha = image->Alpha;
    d->ResetTransform();
    d->SetModelTransform(Saved.GetModelTransform());
    // The placement as it was stored: the base transform, with no preview left on top.
    d->ApplyTransform();
    d->UpdateBox();
}

void TUndoRedo::RestorePlacements(TRecordReader& Reader)
{
    while (Reader.Left > 0) {
        const int32_t count = Reader.Stream.ReadInt32();
        const uint8_t placed = Reader.Stream.ReadByte();
        TMatrix4 placement;
        if (placed == Placed)
            placement.LoadFromStream(Reader.Stream);
        if (count <= 0)
            return; // not a run this log wrote
        int32_t id = 0;
        for (int32_t i = 0; i < count && Reader.Left > 0; ++i) {
            --Reader.Left;
            id = ReadIDStep(Reader.Stream, id);
            auto* d = dynamic_cast<TObject2D*>(FDrawing->TQV_01Cmp::GetObject(id));
            if (!d || placed == NoPlacement)
                continue;
            // As an image brings it back: that placement as the base, no preview left on top.
            if (placed == Placed) {
                d->SetBaseTransform(placement);
                d->UpdateBox();
            } else {
                d->ResetTransform();
            }
        }
    }
}

TUndoRedo::TImageKind TUndoRedo::KindOf(const TGraphicObject& Obj)
{
    // A large undo brings back long runs of one class: the casts are made once per class.
    const std::type_info& type = typeid(Obj);
    if (LastType != &type) {
        LastType = &type;
        LastImageKind.Drawable =
            dynamic_cast<const TObject2D*>(&Obj) && !dynamic_cast<const TSourceBlock2D*>(&Obj);
        LastImageKind.RefersToBlocks =
            dynamic_cast<const TContainer2D*>(&Obj) || dynamic_cast<const TBlock2D*>(&Obj);
    }
    return LastImageKind;
}

void TUndoRedo::ReAddObject(std::unique_ptr<TGraphicObject> Obj, int32_t NextID)
{
    // Another object holds the ID: bringing this one back would make two of one ID.
    if (FDrawing->TQV_01Cmp::GetObject(Obj->ID))
        return;
    const TImageKind kind = KindOf(*Obj);
    if (!kind.Drawable)
        return;
    if (kind.RefersToBlocks) {
        TBlockIndex blocks;
        auto it = FDrawing->SourceBlocksIterator();
        blocks.AddAll(it);
        try {
            if (auto* container = dynamic_cast<TContainer2D*>(Obj.get()))
                ResolveBlockReferences(*container, blocks);
            else
                static_cast<TBlock2D&>(*Obj).UpdateReference(blocks);
        } catch (const ECADListObjNotFound&) {
            // Its block definition has gone since: there is nothing to show it by.
            return;
        }
    }
    const int32_t id = Obj->ID;
    const uint8_t layer = Obj->Layer;
    TGraphicObject* added = FDrawing->AddObjectToLayer(id, layer, std::move(Obj));
    if (NextID < 0)
        return; // it was the last
    // Straight into the hole it left, when that is still there; the list does not grow then.
    if (TGraphicObject* before = FDrawing->Objects.Find(NextID)) {
        const TGraphicObjList::TPlacement place{added, before};
        if (FDrawing->Objects.PlaceInHoles({&place, 1}))
            return;
    }
    Placing.emplace_back(id, NextID);
}

void TUndoRedo::DeleteIfPresent(int32_t ID)
{
    if (FDrawing->TQV_01Cmp::GetObject(ID))
        FDrawing->DeleteObject(ID);
}

void TUndoRedo::MoveToLayer(const TUndoID& Pair)
{
    TGraphicObject* obj = FDrawing->TQV_01Cmp::GetObject(Pair.ID1);
    if (!obj)
        return;
    obj->Layer = static_cast<uint8_t>(Pair.ID2 & 0xFF);
    if (FDrawing->TreeGeo)
        FDrawing->TreeGeo->MoveGeoTreeObjectNode(*obj);
}

void TUndoRedo::PlaceAll()
{
    std::vector<TGraphicObjList::TPlacement> places;
    bool anyBefore = false;
    for (const auto& [id, nextID] : Placing) {
        TGraphicObject* obj = FDrawing->Objects.Find(id);
        if (!obj)
            continue; // deleted again by the same record
        TGraphicObject* before = nextID >= 0 ? FDrawing->Objects.Find(nextID) : nullptr;
        anyBefore = anyBefore || before;
        places.push_back({obj, before});
    }
    Placing.clear();
    // Objects that were last are already where they belong.
    if (anyBefore)
        FDrawing->Objects.PlaceBefore(places);
}

void TUndoRedo::RunRecord(const TUndoObj& Rec, TUserReports& Reports)
{
    TRecordReader reader(Stream.Bytes(), static_cast<size_t>(Rec.Position), Rec.Written);
    reader.Stream.Reports = &Reports;
    if (Rec.Kind == 14) {
        RestorePlacements(reader);
        return;
    }
    Placing.clear();
    for (int32_t i = 0; i < Rec.Written; ++i) {
        const TStep step = StepOf(Rec.Kind, Rec.Count, i);
        if (step == TStep::Skip)
            break;
        switch (step) {
        case TStep::Restore:
            if (const auto obj = ReadObject(reader))
                if (const auto* saved = dynamic_cast<const TObject2D*>(obj.get()))
                    RestoreObject(*saved);
            break;
        case TStep::ReAdd:
            if (auto obj = Rec.HoldsObjects ? std::move(Kept[Rec.KeptAt + static_cast<size_t>(i)])
                                            : ReadObject(reader))
                ReAddObject(std::move(obj), NextIDs[Rec.NextAt + static_cast<size_t>(i)]);
            break;
        case TStep::Delete:
            if (const auto obj = ReadObject(reader))
                DeleteIfPresent(obj->ID);
            break;
        case TStep::DeleteID:
            DeleteIfPresent(ReadUndoID(reader).ID1);
            break;
        case TStep::MoveLayer:
            MoveToLayer(ReadUndoID(reader));
            break;
        case TStep::Skip:
            break;
        }
    }
    PlaceAll();
}

TUserReports TUndoRedo::Undo()
{
    if (OnUndo)
        OnUndo();
    if (Records.empty())
        return {};
    if (!FDrawing) {
        // Pushed with no drawing to name: nothing to take back.
        DropLast();
        return {};
    }
    if (FDrawing->IsBlocked())
        throw ECADListBlocked("TUndoRedo.Undo: The drawing's objects are in use.");
    const TUndoObj rec = LastRecord();
    TUserReports reports;
    {
        TTreeUpdate update(FDrawing->TreeGeo);
        try {
            RunRecord(rec, reports);
        } catch (...) {
            // The record stays whole for another try: a step done already is passed over then
            // (its object is back, or gone).
            Placing.clear();
            FDrawing->RepaintViews();
            throw;
        }
    }
    // The next push writes where this record began.
    DropLast();
    FDrawing->RepaintViews();
    return reports;
}

#pragma once
// The undo log: a stack of records, one per edit, each naming the drawing objects the edit
// concerned and holding, in one shared byte stream, what takes the edit back. An edit tool pushes
// a record of its fixed kind (0 to 21) right before or after it changes the drawing; an undo pops
// the last record and restores the drawing from it. There is no redo.
//
// Saved objects are stored as the drawing file stores them: class index, then the object's own
// record. Moves to another layer and new objects store pairs of IDs instead, and so do the copies
// an edit made (kinds 13, 17 and 21: their undo only deletes them). A transform in place (14)
// keeps each object's ID and placement, the one thing it changes, in runs of objects placed alike
// (a count, the placement, the IDs as steps from one to the next): a large edit then writes a
// byte or two an object, not its whole image. An edit tool does not
// order the IDs itself: it names its objects by their part in the edit through TUndoRecord
// (UndoRecord.h), which pushes them in the order of the record's kind.
//
// A record restores only what it holds: objects its push could not write, objects no longer in
// the drawing and IDs already taken are passed over, so an undo never reads another record's
// bytes, never touches a missing object and never makes two objects of one ID. Objects that come
// back go onto their own layer and to their old place in the drawing's order, so the drawing is
// drawn and saved as it was before the edit.
#include "ObjectMemory.h"
#include "QVCmp.h"
#include "QVStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <typeinfo>
#include <vector>

class TObject2D;

// A pair of IDs in the stream: ID1 then ID2, Int32 each.
struct TUndoID {
    int32_t ID1 = 0;
    int32_t ID2 = 0;
};

// One record of the log.
struct TUndoObj {
    uint8_t Kind = 0;
    // The record holds its objects themselves, not their images (a delete's, TUndoRedo::
    // DeleteObject): they are the log's entries from KeptAt on.
    bool HoldsObjects = false;
    // The number of IDs the tool passed.
    int32_t Count = 0;
    // Where the record's images begin in the log's stream.
    int64_t Position = 0;
    // The images (or ID pairs) actually written: a push stops at the first object it cannot find.
    int32_t Written = 0;
    uint32_t KeptAt = 0;
    // Where the record's entries begin in the log's list of next IDs: for each object image, the
    // ID of the object that followed it in the drawing when it was pushed (-1 at the tail), which
    // is where an object that comes back goes.
    uint32_t NextAt = 0;
    // The records the log keeps as this one entry: 1, or a run of a delete's records that hold
    // their objects, one object each, the Ith with its entries at KeptAt + I and NextAt + I. A
    // delete of many objects then writes their entries alone, not a record each.
    uint32_t Repeat = 1;
};

class TUndoRedo : private TDrawingObserver {
    // A large edit pushes a record per object (a delete of half a million): the records and
    // their next IDs are kept in arrays of their own, not one allocation each.
    template <class T> using TArray = std::vector<T, TLargeArrayAllocator<T>>;

public:
    // The kinds of record; an edit tool always pushes the same one.
    static constexpr uint8_t LastKind = 21;

    TUndoRedo();
    ~TUndoRedo() override;
    TUndoRedo(const TUndoRedo&) = delete;
    TUndoRedo& operator=(const TUndoRedo&) = delete;

    // The drawing the records name (not owned; null detaches). It must stay alive while
    // attached. When the drawing empties itself, every record goes: the IDs they name start
    // again. Until one is attached, the first push attaches the program's drawing.
    void AttachDrawing(TQV_01Cmp2D* Drawing);
    TQV_01Cmp2D* AttachedDrawing() const { return FDrawing; }

    // Pushes a record of Kind for the IDs (a tool's UndoIdList). The record ends before the
    // first ID that is not in the drawing, or whose class has no stream index (an auxiliary
    // object). Anything else that fails (memory) passes on and pushes nothing.
    void AddUndo(uint8_t Kind, std::span<const int32_t> IDs);
    void AddUndo(uint8_t Kind, std::initializer_list<int32_t> IDs)
    {
        AddUndo(Kind, std::span<const int32_t>(IDs.begin(), IDs.size()));
    }
    // A transform in place's record (kind 14) of Objects, all in the attached drawing, taken
    // from them without looking their IDs up: what a transform of many objects pushes before it
    // places them anew. Each is recorded as it is placed without a preview, which the edit drops.
    // More adds them to the last record when that is one of a transform in place: an edit of
    // many objects records them block by block, each right before it changes, while the block
    // is in the cache.
    void AddPlacements(std::span<TObject2D* const> Objects, bool More = false);
    // A record of objects an edit has just added to the attached drawing (kinds 13, 17 and 21),
    // named by the objects rather than by IDs to look up one by one: the record AddUndo makes of
    // their IDs. It ends before the first object that the drawing does not hold (its Owner is
    // another) or whose class has no stream index.
    void AddAdded(uint8_t Kind, std::span<const TGraphicObject* const> Objects);
    // Deletes Obj from the attached drawing, which is Drawing, with a delete record (kind 0) of
    // it, as AddUndo(0, {its ID}) and the drawing's DeleteObject would: only the record holds the
    // object itself rather than its image, and its undo puts that very object back. An image of
    // a delete of many objects costs more than the delete itself, in bytes written and in the
    // memory they take. The object is baked as an image bakes it (its preview into its
    // placement) and loses its change handler as an image does. Objects that refer to block
    // definitions are stored as images all the same: a definition may go while they are away.
    void DeleteObject(TQV_01Cmp2D& Drawing, TGraphicObject& Obj);
    // A tool about to push Count records of one object each (a delete) says so first: the room
    // for them is made once (for images, guessed from the first image), and not as they come.
    void ExpectRecords(size_t Count);
    // Takes back the last record, then repaints; OnUndo is told first, even when the log is empty.
    // The record leaves the log once it has run: while the drawing's objects are being walked
    // (ECADListBlocked) and when a step fails part way, the exception passes on and the record
    // stays. Answers what the undo could not bring back (an object of a class no longer
    // registered), for the command to show.
    TUserReports Undo();
    // Told at the start of every undo. The property panel's owner hides the panel, which leaves
    // its live values: they may name an object the undo takes away.
    std::function<void()> OnUndo;
    // Drops every record.
    void Clear();

    // Every record, taken out of the log whole: kept aside while the drawing they name is
    // replaced, and put back when it comes back as it was, with the same IDs (an open that
    // failed). Only the log reads them.
    class TTakenRecords {
    private:
        friend class TUndoRedo;
        TArray<TUndoObj> Records;
        size_t RecordTotal = 0;
        TArray<int32_t> NextIDs;
        TArray<std::unique_ptr<TGraphicObject>> Kept;
        std::vector<uint8_t> Bytes;
        uint64_t ClearsBefore = 0;
    };
    // Takes every record out; the log is left empty, as Clear leaves it.
    TTakenRecords TakeRecords();
    // The drawing has emptied itself since Taken was taken out: its records would name the
    // objects of another drawing.
    bool ClearedSince(const TTakenRecords& Taken) const { return Clears != Taken.ClearsBefore; }
    // Taken's records become the log's, in place of whatever it holds.
    void PutBack(TTakenRecords&& Taken);

    int32_t RecordCount() const { return static_cast<int32_t>(RecordTotal); }
    // Record Index (from 0, the oldest) as it was pushed, with a Repeat of 1; found by walking
    // the log's entries.
    TUndoObj Record(int32_t Index) const;
    // The bytes the records hold.
    size_t StreamSize() const { return Stream.Size(); }
    // The bytes the records hold, as the log wrote them.
    const std::vector<uint8_t>& StreamBytes() const { return Stream.Bytes(); }

private:
    class TRecordReader;
    enum class TStep { Restore, ReAdd, Delete, DeleteID, MoveLayer, Skip };
    // What image Index of a record of Kind with Count IDs does.
    static TStep StepOf(uint8_t Kind, int32_t Count, int32_t Index);
    static TStep ReplacedStep(int32_t Count, int32_t Index);

    // The objects of the step's image, each read in turn.
    std::unique_ptr<TGraphicObject> ReadObject(TRecordReader& Reader);
    TUndoID ReadUndoID(TRecordReader& Reader);
    // The drawing object with Saved's ID takes Saved's points and placement; nothing when there
    // is no such object of Saved's class.
    void RestoreObject(const TObject2D& Saved);
    // A transform in place's objects take back the placements its record keeps.
    void RestorePlacements(TRecordReader& Reader);
    // Obj goes back with its ID on its own layer, unless another object holds the ID now; its
    // place is remembered for PlaceAll.
    void ReAddObject(std::unique_ptr<TGraphicObject> Obj, int32_t NextID);
    void DeleteIfPresent(int32_t ID);
    // What bringing an image back needs to know of its class.
    struct TImageKind {
        bool Drawable = false;       // a drawing object, not a block definition
        bool RefersToBlocks = false; // a container or a block reference
    };
    TImageKind KindOf(const TGraphicObject& Obj);
    void MoveToLayer(const TUndoID& Pair);
    // Puts the objects ReAddObject brought back at their old places.
    void PlaceAll();
    void RunRecord(const TUndoObj& Rec, TUserReports& Reports);
    // The images of the objects of IDs, up to the first that cannot be written, with their next
    // IDs.
    void WriteImages(TUndoObj& Rec, std::span<const int32_t> IDs);
    // The kinds whose objects are all ones the edit made: their undo only deletes them, by ID.
    static bool OnlyAdded(uint8_t Kind);
    // Their IDs, as pairs, up to the first that an image could not be written of.
    template <class TObjectAt> void WriteAdded(TUndoObj& Rec, size_t Count, TObjectAt ObjectAt);
    // For a transform in place: each object's ID and placement, all that the edit changes; the
    // placement with the preview baked in (as an image stores it) or without it.
    // ObjectAt(I) is the Ith object, or null to end the record there.
    template <class TObjectAt>
    void WritePlacements(TUndoObj& Rec, size_t Count, TObjectAt ObjectAt, bool WithPreview);
    // The record of Kind begun here, written by Write, is pushed; on an error nothing is.
    template <class TWrite> void Push(uint8_t Kind, size_t Count, TWrite Write);
    // The stream index of Obj's class, NoObject (-1) for a class without one.
    int16_t StreamIndexOf(const TGraphicObject& Obj);
    // Room for at least More bytes past the stream's end, made in steps that at least double it.
    void MakeRoom(size_t More);
    // A record's end: its bytes and next IDs go, and the next push writes where it began.
    void DropFrom(const TUndoObj& Rec);
    // The last record, the last of a run when the last entry is one.
    TUndoObj LastRecord() const;
    // The last record leaves the log with its bytes and entries (DropFrom).
    void DropLast();

    // ---- the drawing's events
    void ObjectAdded(TGraphicObject&) override {}
    void ObjectBoxChanged(TGraphicObject&) override {}
    void ObjectRemoved(TGraphicObject&) override {}
    void ObjectsCleared() override;

    TQV_01Cmp2D* FDrawing = nullptr;
    // How often the drawing has emptied itself.
    uint64_t Clears = 0;
    // The log's entries, each one record or a run of them (TUndoObj::Repeat), and the records
    // they stand for.
    TArray<TUndoObj> Records;
    size_t RecordTotal = 0;
    TArray<int32_t> NextIDs;
    // The objects the records that hold their objects keep, in the records' order.
    TArray<std::unique_ptr<TGraphicObject>> Kept;
    TStreamWriter Stream;
    // The images a tool said are coming (ExpectRecords), until the next one is written.
    size_t Expected = 0;
    // The IDs of the objects brought back by the undo running now, and of those they went in
    // front of.
    std::vector<std::pair<int32_t, int32_t>> Placing;
    const std::type_info* LastType = nullptr;
    TImageKind LastImageKind;
    // The class whose stream index was looked up last, and the index.
    const std::type_info* WrittenType = nullptr;
    int16_t WrittenIndex = -1;
};

// The program's undo log, made by the main window at start (after the language texts, before the
// drawing's view) and freed when it closes; null before and after. Not owned.
extern TUndoRedo* UndoRedo;

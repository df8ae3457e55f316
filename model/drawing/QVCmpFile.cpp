// The native drawing stream and the block library: writing, reading, merging, and the files.
#include "QVBitmap2D.h"
#include "QVCmp.h"

#include "CADExceptions.h"
#include "DocumentContext.h"
#include "FileRead.h"
#include "FileReplace.h"
#include "QVLanguage.h"
#include "QVServices.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <typeinfo>

namespace {

constexpr uint8_t MarkerBlocks = 2;
constexpr uint8_t MarkerObjects = 3;
constexpr uint8_t MarkerOperations = 4;
constexpr int16_t EndOfObjects = -1;
constexpr size_t TagSize = 6;

// A record left out while the read goes on is reported on the stream, for its owner to show.
void ReportLeftOut(TStreamReader& stream, const std::string& text)
{
    stream.Report({text, GetLangString(450), TMsgIcon::Warning});
}

// The class of a stored index. An empty slot cannot be skipped, since records carry no length:
// the load stops there instead of reading on at a wrong offset, and the one message that the
// file is damaged says why. An index beyond the table raises ECADOutOfBound as the registry does.
// Where: the part of the file the record lies in, as the message names it ("its objects").
const TGraphicClass& ClassForRecord(int16_t index, const char* where)
{
    try {
        return QV_00FindClassByIndex(index);
    } catch (const ECADCoreException&) {
        // Not registered, or beyond the table.
        throw ECADFileNotValid(std::string("Among ") + where +
                               " is one of a kind this program does not know (kind number " +
                               std::to_string(index) + ").");
    }
}

// A record whose nested objects name an empty registry slot stops the load the same way.
std::unique_ptr<TGraphicObject> ReadRecord(const TGraphicClass& cls, TStreamReader& stream,
                                           const std::string& versionTag, const char* where)
{
    try {
        return cls.CreateFromStream(stream, versionTag);
    } catch (const ECADObjClassNotFound&) {
        throw ECADFileNotValid(std::string("Among ") + where +
                               " is one holding a part of a kind this program does not know.");
    }
}

// What the object reader must know of a record's object. It depends on the dynamic type only,
// and a drawing holds few types in long runs, so the casts are made once per change of type.
struct TRecordKind {
    bool Is2D = false;
    bool IsContainer = false;
    bool IsBlockReference = false;
    bool IsBitmap = false;
};

class TRecordKinds {
public:
    TRecordKind Of(const TGraphicObject& obj)
    {
        const std::type_info& type = typeid(obj);
        if (!Type || *Type != type) {
            Type = &type;
            Kind = {dynamic_cast<const TObject2D*>(&obj) != nullptr,
                    dynamic_cast<const TContainer2D*>(&obj) != nullptr,
                    dynamic_cast<const TBlock2D*>(&obj) != nullptr,
                    dynamic_cast<const TBitmap2D*>(&obj) != nullptr};
        }
        return Kind;
    }

private:
    const std::type_info* Type = nullptr;
    TRecordKind Kind;
};

std::string ReadTag(TStreamReader& stream) { return stream.ReadChars(TagSize); }

std::string ErrnoText(int err) { return std::strerror(err); }

// The reason alone (a record cut short, a picture damaged, a class index beyond the table) would
// not say that it is this drawing file that is at fault.
std::string DamagedFileText(const std::string& fileName, const std::string& reason)
{
    const std::string name = fileName.substr(fileName.find_last_of('/') + 1);
    return "The drawing file \"" + name + "\" is damaged and cannot be opened.\n" + reason;
}

}  // namespace

// ---- whole streams ----

void TQV_01Cmp::SaveToStream(TStreamWriter& Stream)
{
    RASTREL_ASSERT(VersionTag.size() == TagSize);
    Stream.WriteChars(VersionTag);
    Layers.SaveToStream(Stream);
    Stream.WriteByte(MarkerBlocks);
    SaveBlocksToStream(Stream, false);
    Stream.WriteByte(MarkerObjects);
    SaveObjectsToStream(Stream);
    Stream.WriteByte(MarkerOperations);
    if (OpsStreamWriter)
        OpsStreamWriter(Stream);
}

bool TQV_01Cmp::AcceptVersion(TStreamReader& Stream, TStreamType Type, bool Accepted)
{
    if (!Accepted && OnInvalidFileVersion) {
        bool resume = false;
        OnInvalidFileVersion(*this, Type, Stream, resume);
        Accepted = resume;
    }
    return Accepted;
}

void TQV_01Cmp::MergeFromStream(TStreamReader& Stream)
{
    FileVersionTag = ReadTag(Stream);
    if (!AcceptVersion(Stream, TStreamType::stDrawing, FileVersionTag <= VersionTag))
        throw ECADFileTooNew("The drawing file was saved by a newer version of this program (file version " +
                             FileVersionTag.substr(3, 3) + "): update the program to open it.");
    Layers.LoadFromStream(Stream, FileVersionTag);
    if (Stream.AtEnd() || Stream.ReadByte() != MarkerBlocks)
        throw ECADFileNotValid("Its block definitions are missing.");
    LoadBlocksFromStream(Stream, FileVersionTag);
    if (Stream.AtEnd() || Stream.ReadByte() != MarkerObjects)
        throw ECADFileNotValid("Its objects are missing.");
    LoadObjectsFromStream(Stream, FileVersionTag);
}

void TQV_01Cmp::LoadFromStream(TStreamReader& Stream, bool Merge)
{
    if (!Merge) {
        DeleteAllObjects();
        DeleteDrawingBlocks();
    }
    MergeFromStream(Stream);
    // The end of the stream may end the drawing here: files of old versions stop after the
    // objects, and files saved without the machining part stop after the marker.
    const bool operations = !Stream.AtEnd() && Stream.ReadByte() == MarkerOperations && !Stream.AtEnd();
    if (OpsStreamReader)
        OpsStreamReader(operations ? &Stream : nullptr, FileVersionTag, Merge);
}

void TQV_01Cmp::LoadLibrary(TStreamReader& Stream)
{
    const std::string tag = ReadTag(Stream);
    if (!AcceptVersion(Stream, TStreamType::stLibrary, tag == VersionTag))
        throw ECADFileTooNew("The block library was saved by another version of this program (file version " +
                             tag.substr(3, 3) + ") and cannot be read.");
    if (Stream.AtEnd() || Stream.ReadByte() != MarkerBlocks)
        throw ECADFileNotValid("The block library holds no block definitions.");
    LoadBlocksFromStream(Stream, tag);
}

void TQV_01Cmp::SaveToFile(const std::string& FileName)
{
    // The stream goes to a new file beside the old one in pieces as it is made. Whatever stops
    // the save (an object that cannot be written, a full disk) removes the new file and leaves
    // the old one as it was.
    try {
        TFileReplace file(FileName);
        TStreamWriter stream(file);
        SaveToStream(stream);
        stream.Flush();
        file.Commit();
    } catch (const EFileReplace& e) {
        throw ECADCoreException("Cannot save the drawing to \"" + FileName + "\": " + ErrnoText(e.Err));
    }
}

void TQV_01Cmp::LoadFromFile(const std::string& FileName, bool Merge, TUserReports* Reports)
{
    try {
        ReadFileThrough(FileName, [&](TStreamReader& Stream) {
            Stream.Reports = Reports;
            LoadFromStream(Stream, Merge);
        });
    } catch (const ECADFileTooNew&) {
        throw;
    } catch (const ECADFileNotValid& e) {
        throw ECADFileNotValid(DamagedFileText(FileName, e.what()));
    } catch (const ECADOutOfBound&) {
        // A count or an index beyond what its record may hold; the routine that found it is no
        // concern of the user's.
        throw ECADFileNotValid(DamagedFileText(FileName, InvalidStream));
    }
    RepaintViews();
}

// ---- sections ----

void TQV_01Cmp2D::SaveBlocksToStream(TStreamWriter& Stream, bool Library)
{
    auto it = SourceBlocks.GetForcedExclusiveIterator();
    const size_t countAt = Stream.Size();
    Stream.WriteInt32(it.Count());
    int32_t written = 0;
    for (TGraphicObject* obj = it.First(); obj; obj = it.Next()) {
        auto* block = static_cast<TSourceBlock2D*>(obj);
        if (!block->ToBeSaved || block->IsLibrary != Library)
            continue;
        SaveIndexedObject(Stream, *block);
        ++written;
    }
    Stream.PatchInt32(countAt, written);
}

void TQV_01Cmp2D::SaveObjectsToStream(TStreamWriter& Stream)
{
    auto it = Objects.GetForcedExclusiveIterator();
    const int32_t n = it.Count();
    const int32_t step = n > 0 ? 100 / n : 0;
    int32_t remaining = n;
    Stream.WriteInt32(n);
    for (TGraphicObject* obj = it.First(); obj; obj = it.Next()) {
        if (!Layers.GetLayer(obj->Layer).Streamable || !obj->ToBeSaved)
            continue;
        SaveIndexedObject(Stream, *obj);
        if (OnSaveProgress)
            OnSaveProgress(*this, static_cast<uint8_t>(100 - step * remaining));
        --remaining;
    }
    if (remaining > 0)
        Stream.WriteInt16(EndOfObjects);
}

TFileWeights TQV_01Cmp2D::WeightsOfRead() const
{
    return TFileWeights([first = FirstReadBlockID](const TSourceBlock2D& b) { return b.ID >= first; });
}

void TQV_01Cmp2D::IndexBlocksForReading(TBlockIndex& Read, TBlockIndex& Held)
{
    auto it = SourceBlocks.GetIterator();
    for (TGraphicObject* obj = it.First(); obj; obj = it.Next()) {
        auto* block = static_cast<TSourceBlock2D*>(obj);
        (block->ID >= FirstReadBlockID ? Read : Held).Add(*block);
    }
}

namespace {

// Display, picking and the overlay walk as deep as an object nests.
void RefuseTooDeep(const TGraphicObject& Obj, const char* where)
{
    if (NestingDepth(Obj) > MaxNestingDepth)
        throw ECADFileNotValid(std::string("In ") + where +
                               ", groups and block references nest deeper than " +
                               std::to_string(MaxNestingDepth) + " levels.");
}

// Showing Weight objects must fit what a file of the stream's size may show; a file that
// would show more is refused before any of it is shown.
void RefuseTooHeavy(uint64_t Weight, const TExpansionBudget& Budget, const char* where)
{
    if (!Budget.Fits(Weight))
        throw ECADFileNotValid(
            std::string("The block references in ") + where +
            ", nested in one another, would show more objects than a file of this size can "
            "hold (at most " +
            std::to_string(Budget.Total()) + ").");
}

} // namespace

void TQV_01Cmp2D::LoadBlocksFromStream(TStreamReader& Stream, const std::string& VersionTag)
{
    // A count of 0 or below means no blocks. Each record holds at least its class index and the
    // graphic-object record.
    const int32_t n = Stream.ReadInt32();
    if (n > 0)
        Stream.CheckCount(static_cast<uint32_t>(n), 2 + 6, "source blocks");
    // Definitions that keep their IDs come back into a drawing emptied first: all are read ones.
    FirstReadBlockID = ReadKeepsIDs ? 0 : NextSourceBlockID;
    // Each definition on its own must fit; what the objects show is taken from the budget
    // when they are read.
    const TExpansionBudget budget(Stream.Size());
    TFileWeights weights = WeightsOfRead();
    TBlockIndex held;
    TBlockIndex read(&held);
    IndexBlocksForReading(read, held);
    for (int32_t i = 0; i < n; ++i) {
        const int16_t index = Stream.ReadInt16();
        const TGraphicClass& cls = ClassForRecord(index, "its block definitions");
        std::unique_ptr<TGraphicObject> obj = ReadRecord(cls, Stream, VersionTag, "its block definitions");
        std::unique_ptr<TSourceBlock2D> block(dynamic_cast<TSourceBlock2D*>(obj.get()));
        if (!block)
            throw ECADFileNotValid("Among its block definitions is an object that is not one.");
        static_cast<void>(obj.release());
        try {
            ResolveBlockReferences(*block, read);
        } catch (const ECADListObjNotFound&) {
            ReportLeftOut(Stream, MsgSourceBlockNotFound);
            continue;
        }
        RefuseTooDeep(*block, "its block definitions");
        RefuseTooHeavy(weights.Of(*block), budget, "its block definitions");
        const int32_t id = ReadKeepsIDs ? block->ID : -1;
        read.Add(*AddSourceBlock(id, std::move(block)));
    }
}

void TQV_01Cmp2D::LoadObjectsFromStream(TStreamReader& Stream, const std::string& VersionTag)
{
    TBlockIndex held;
    TBlockIndex read(&held);
    IndexBlocksForReading(read, held);
    auto blocks = SourceBlocks.GetExclusiveIterator();
    // The count is that of the objects the drawing held when it was written; fewer records may
    // follow, ended by index -1. Room is made only for as many records as the bytes left can
    // hold (a class index and a graphic-object record each).
    int32_t n = Stream.ReadInt32();
    const TBulkAdd bulk(*this, n > 0 ? std::min<size_t>(n, Stream.Remaining() / 8) : 0);
    const uint8_t step = n > 0 ? static_cast<uint8_t>(100 / n) : 0;
    TRecordKinds kinds;
    TExpansionBudget budget(Stream.Size());
    TFileWeights weights = WeightsOfRead();
    while (n > 0) {
        const int16_t index = Stream.ReadInt16();
        if (index == EndOfObjects)
            break;
        --n;
        const TGraphicClass& cls = ClassForRecord(index, "its objects");
        std::unique_ptr<TGraphicObject> obj = ReadRecord(cls, Stream, VersionTag, "its objects");
        if (OnLoadProgress)
            OnLoadProgress(*this, step);
        const TRecordKind kind = kinds.Of(*obj);
        if (!kind.Is2D) {
            ReportLeftOut(Stream, MsgNot2DObject);
            continue;
        }
        try {
            if (kind.IsContainer)
                ResolveBlockReferences(static_cast<TContainer2D&>(*obj), read);
            else if (kind.IsBlockReference)
                static_cast<TBlock2D&>(*obj).UpdateReference(read);
        } catch (const ECADListObjNotFound&) {
            ReportLeftOut(Stream, MsgSourceBlockNotFound);
            continue;
        }
        if (kind.IsContainer || kind.IsBlockReference) {
            RefuseTooDeep(*obj, "its objects");
            const uint64_t weight = weights.Of(*obj);
            RefuseTooHeavy(weight, budget, "its objects");
            static_cast<void>(budget.Take(weight));
        }
        CurrentLayer = obj->Layer;
        const int32_t id = ReadKeepsIDs ? obj->ID : -1;
        TGraphicObject* added = AddObject(id, std::move(obj));
        if (index == LabelClassIndex && DocumentContext().OnDrawingLabelRead)
            DocumentContext().OnDrawingLabelRead(*added);
        // The image read last is the one tracing works on.
        if (kind.IsBitmap)
            CurrentBitmap = static_cast<TBitmap2D*>(added);
    }
}

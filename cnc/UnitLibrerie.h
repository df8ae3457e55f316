#pragma once
// Tool libraries: files of tool records back to back, with no header and no count, listed in the
// tool window's library pages. Three kinds: mill tools ("*.tlb", records in their library form of
// 124 bytes), lathe tools ("*.rlb", records in their drawing form) and laser settings ("*.llb",
// the laser record's one form).
//
// The library owns its records in list order; the page's list view shows them and is filled again
// from here after each change, so that list and records never part.
#include "ObjectMemory.h"
#include "QVTypes.h"
#include "UnitUtensili.h"
#include "UserReport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TAppConfig;
class TStreamReader;

// How a library's file fared: whole, or refused with the library as it was.
// TooLarge: the file is larger than any tool library (SmallFileLimit) or than the memory there is.
enum class TLibraryLoad { Loaded, NotOpened, Damaged, TooLarge };

class TLibreriaUtBase {
public:
    virtual ~TLibreriaUtBase() = default;
    TLibreriaUtBase(const TLibreriaUtBase&) = delete;
    TLibreriaUtBase& operator=(const TLibreriaUtBase&) = delete;

    virtual int32_t Count() const = 0;
    // The record at Index, which must be in the list.
    virtual const TDatiUtBase& Record(int32_t Index) const = 0;

    virtual void Clear() = 0;
    // Nothing for an index out of the list.
    virtual void Delete(int32_t Index) = 0;
    // Rec's values at the end of the list; a record of another kind gives the shared fields only.
    virtual void AddRecord(std::unique_ptr<TDatiUtBase> Rec) = 0;
    // Rec's values in place of the record at Index (which must be in the list).
    virtual void Replace(int32_t Index, std::unique_ptr<TDatiUtBase> Rec) = 0;
    // The drop of a drag: the record at From goes before the record at To. Nothing when either
    // index is out of the list (a drag that started or ended on no item).
    virtual void MoveBefore(int32_t From, int32_t To) = 0;

    // A new, all-zero record of the library's kind.
    virtual std::unique_ptr<TDatiUtBase> NewRecord() const = 0;
    // The list item's caption and picture (-1: none).
    virtual std::string Caption(const TDatiUtBase& Rec) const = 0;
    virtual int32_t ImageIndex(const TDatiUtBase&) const { return -1; }
    // The configuration's file name of this kind (ToolsLib, LatheLib, LaserLib).
    virtual std::string& ConfiguredName(TAppConfig& Config) const = 0;

    // Reads FileName in place of the list. A file that cannot be opened, or holds a record cut by
    // the end of the file or holding what no record can (a name count past the end, a number
    // that is no number), leaves the list as it was: what the page lists and what is saved
    // stay the records the user saw. Either failure is added to Reports (caption 450) for the
    // caller to show and answers false with the configuration unchanged. On success the
    // configuration's name of the kind becomes FileName and, for a lathe library with CopyFirst,
    // the first record is copied into Target.
    bool LoadFile(const std::string& FileName, TDatiUtBase* Target, bool CopyFirst, TUserReports& Reports);
    // The same without the report and the configuration: what the reading found.
    virtual TLibraryLoad ReadFile(const std::string& FileName) = 0;
    // Reads records from Stream until its end, appending them; raises ECADFileNotValid at the
    // first record that cannot be whole (the records before it stay, the cut one is dropped).
    virtual void ReadRecords(TStreamReader& Stream) = 0;
    // Writes the records in list order, replacing the file only once the whole write succeeded;
    // the configuration's name of the kind becomes FileName. Failures reach the caller.
    void SaveFile(const std::string& FileName);

    // The record form of the kind's file, and the fewest bytes a record of it takes.
    virtual TToolForm FileForm() const = 0;
    virtual size_t MinRecordBytes() const = 0;

protected:
    TLibreriaUtBase() = default;
    // Lathe libraries copy their first record into the operation's tool when asked.
    virtual void CopyFirstInto(TDatiUtBase&) const {}
};

// The records of one kind, side by side in one array: a library of many records is read with one
// allocation for all of them, in huge pages once it is large (their first touches cost as much as
// the reading otherwise).
template <class TRec> class TToolLibrary : public TLibreriaUtBase {
public:
    int32_t Count() const override { return static_cast<int32_t>(Records.size()); }
    const TDatiUtBase& Record(int32_t Index) const override { return Records.at(static_cast<size_t>(Index)); }
    void Clear() override { Records.clear(); }
    void Delete(int32_t Index) override;
    void AddRecord(std::unique_ptr<TDatiUtBase> Rec) override;
    void Replace(int32_t Index, std::unique_ptr<TDatiUtBase> Rec) override;
    void MoveBefore(int32_t From, int32_t To) override;
    std::unique_ptr<TDatiUtBase> NewRecord() const override { return std::make_unique<TRec>(); }
    TLibraryLoad ReadFile(const std::string& FileName) override;
    void ReadRecords(TStreamReader& Stream) override { ReadInto(Records, Stream); }

protected:
    using TRecords = std::vector<TRec, TLargeArrayAllocator<TRec>>;
    TRecords Records;

private:
    void ReadInto(TRecords& Into, TStreamReader& Stream) const;
};

class TFresaLib : public TToolLibrary<TDatiUtFresa> {
public:
    // Name + "(" cut at 51 characters, then the text 752, a space, the diameter and ")".
    std::string Caption(const TDatiUtBase& Rec) const override;
    int32_t ImageIndex(const TDatiUtBase& Rec) const override { return Rec.ToolType; }
    std::string& ConfiguredName(TAppConfig& Config) const override;
    TToolForm FileForm() const override { return TToolForm::Library; }
    size_t MinRecordBytes() const override { return 124; }
};

class TTornioLib : public TToolLibrary<TDatiUtTornio> {
public:
    // Name + " (" cut at 52 characters, then the text 751, a space, the nose radius and ")".
    std::string Caption(const TDatiUtBase& Rec) const override;
    std::string& ConfiguredName(TAppConfig& Config) const override;
    TToolForm FileForm() const override { return TToolForm::Drawing; }
    // With an empty name.
    size_t MinRecordBytes() const override { return 137; }

protected:
    void CopyFirstInto(TDatiUtBase& Target) const override;
};

class TLaserLib : public TToolLibrary<TDatiLaser> {
public:
    // As the mill caption, with the spot diameter.
    std::string Caption(const TDatiUtBase& Rec) const override;
    std::string& ConfiguredName(TAppConfig& Config) const override;
    TToolForm FileForm() const override { return TToolForm::Drawing; }
    size_t MinRecordBytes() const override { return 108; }
};

// The lathe tool's summary on the page's geometry button: the insert's name, shape, nose radius
// and side, one to a line.
std::string LatheToolSummary(const TDatiUtTornio& Tool);
// The text of the insert's shape (3104 + shape) and of its side (3115 and 3116 or 3117).
std::string LatheShapeText(const TDatiUtTornio& Tool);
std::string LatheSideText(const TDatiUtTornio& Tool);
// The insert's outline in tool coordinates, the nose centre at the origin: the nose arc from the
// second edge round to the first, then the far corners of the two edges and back to the start.
std::vector<TVector2D> InsertOutline(const TDatiUtTornio& Tool, double ChordTolerance);

// The library of an operation type's kind: mill for 1, 2, 3 and 5, lathe for 7 and 11, laser for
// 8, 9 and 13; none for the other types.
std::unique_ptr<TLibreriaUtBase> MakeLibrary(uint8_t OpType);
// The file a library of that kind loads: the configured one, or, when it does not exist, the same
// file name in the tools folder (the configuration then names that one). Empty when no file is
// configured.
std::string LibraryFileToLoad(TLibreriaUtBase& Library, TAppConfig& Config);

/*
 * Keeps each kind's tool records in one vector and moves them between that vector and library
 * files. The editing calls (add, replace, delete, move) work on the vector in place. ReadFile
 * instead builds a separate vector through ReadInto and swaps it in only when the whole file was
 * read, so a failed read leaves the list untouched. LoadFile turns ReadFile's outcome into a user
 * report or into the configuration's file name, and SaveFile writes through a replacing file that
 * is committed last. The rest picks a library by operation type, finds the file it loads, and
 * builds a lathe insert's texts and outline.
 */
#include "UnitLibrerie.h"

#include "CADExceptions.h"
#include "Cp1252.h"
#include "FileRead.h"
#include "FileReplace.h"
#include "QVFormat.h"
#include "QVLanguage.h"
#include "QVPointsSet.h"
#include "QVStream.h"
#include "UnitConfig.h"
#include "UnitParametri.h"

#include <cmath>
#include <filesystem>
#include <new>

namespace {

// The bracket is joined to the name before the cut, so Cut limits name and bracket together.
std::string NameBracket(const TDatiUtBase& Rec, const char* Bracket, size_t Cut)
{
    return std::string(Utf8Prefix(Rec.Name + Bracket, Cut));
}

} // namespace

// ---- the records of one kind

template <class TRec> void TToolLibrary<TRec>::Delete(int32_t Index)
{
    // An index outside the list is ignored; the records after the erased one each move down one
    // place.
    if (Index >= 0 && Index < Count())
        Records.erase(Records.begin() + Index);
}

namespace {
// Rec's values as a record of kind TRec: itself when it is one, else its shared fields.
template <class TRec> TRec ValuesOf(std::unique_ptr<TDatiUtBase> Rec)
{
    // Rec must not be null, since it is dereferenced. A record of the same kind is moved out
    // whole; any other kind fills a default TRec's shared fields through AssignShared and leaves
    // the rest as the default constructor made them.
    if (auto* same = dynamic_cast<TRec*>(Rec.get()))
        return std::move(*same);
    TRec shared;
    shared.AssignShared(*Rec);
    return shared;
}
} // namespace

template <class TRec> void TToolLibrary<TRec>::AddRecord(std::unique_ptr<TDatiUtBase> Rec)
{
    Records.push_back(ValuesOf<TRec>(std::move(Rec)));
}

template <class TRec> void TToolLibrary<TRec>::Replace(int32_t Index, std::unique_ptr<TDatiUtBase> Rec)
{
    // The right side runs first, then at() checks the index: a negative Index becomes a huge
    // size_t and, like any index past the end, throws std::out_of_range with the list unchanged.
    Records.at(static_cast<size_t>(Index)) = ValuesOf<TRec>(std::move(Rec));
}

// Example with six records, From 1 and To 4: after the erase, the record that stood at 4 stands at
// 3, so the insert at 3 puts the moved record just before it. From 4 and To 1 inserts at 1. Since
// To must be in the list, no move puts a record after the last one.
template <class TRec> void TToolLibrary<TRec>::MoveBefore(int32_t From, int32_t To)
{
    if (From < 0 || From >= Count() || To < 0 || To >= Count() || From == To)
        return;
    TRec moved = std::move(Records[static_cast<size_t>(From)]);
    Records.erase(Records.begin() + From);
    // The target moved up by one when the source stood before it.
    const int32_t at = From < To ? To - 1 : To;
    Records.insert(Records.begin() + at, std::move(moved));
}

// No record takes fewer than MinRecordBytes, so this is the most records the remaining bytes can
// hold; 1240 bytes of 124-byte mill records reserve ten places.
template <class TRec> void TToolLibrary<TRec>::ReadInto(TRecords& Into, TStreamReader& Stream) const
{
    // Room for as many records as the bytes can hold at the most.
    Into.reserve(Into.size() + Stream.Remaining() / MinRecordBytes());
    while (!Stream.AtEnd()) {
        // Read in place: the record is never copied or moved.
        TRec& rec = Into.emplace_back();
        try {
            rec.LoadFromStream(Stream, FileForm());
            // A record that loads but holds a number that is not finite is treated like a cut one.
            if (!ToolNumbersFinite(rec))
                throw ECADFileNotValid(InvalidStream);
        } catch (const ECADFileNotValid&) {
            // Only the half-read record goes; the records read before it stay in Into, and the
            // exception reaches the caller.
            Into.pop_back();
            throw;
        }
    }
}

namespace {
// Thrown only from the reading lambda, to leave ReadFileThrough when the file is larger than
// SmallFileLimit.
struct TTooLarge {};
} // namespace

// Each failure maps to one outcome: ECADFileNotValid, caught first, to Damaged; other
// ECADCoreException failures to NotOpened; the size limit and a failed allocation, such as a large
// reservation in ReadInto, to TooLarge.
template <class TRec> TLibraryLoad TToolLibrary<TRec>::ReadFile(const std::string& FileName)
{
    // A new list, which takes the place of the old one only when the whole file is read.
    TRecords read;
    try {
        ReadFileThrough(FileName, [&](TStreamReader& Stream) {
            // Room is made for as many records as the bytes can hold: a huge file is no tool
            // library, and is refused before that.
            if (Stream.Size() > SmallFileLimit)
                throw TTooLarge{};
            ReadInto(read, Stream);
        });
    } catch (const ECADFileNotValid&) {
        return TLibraryLoad::Damaged;
    } catch (const ECADCoreException&) {
        return TLibraryLoad::NotOpened;
    } catch (const TTooLarge&) {
        return TLibraryLoad::TooLarge;
    } catch (const std::bad_alloc&) {
        return TLibraryLoad::TooLarge;
    }
    // Reached only when the whole file was read; the old records are released here.
    Records = std::move(read);
    return TLibraryLoad::Loaded;
}

// The template's members are defined in this file, so each record kind the three libraries use is
// instantiated here.
template class TToolLibrary<TDatiUtFresa>;
template class TToolLibrary<TDatiUtTornio>;
template class TToolLibrary<TDatiLaser>;

// ---- files

bool TLibreriaUtBase::LoadFile(const std::string& FileName, TDatiUtBase* Target, bool CopyFirst,
                               TUserReports& Reports)
{
    const TLibraryLoad result = ReadFile(FileName);
    if (result != TLibraryLoad::Loaded) {
        // Shifting by 20 divides by 1048576, so a limit of 67108864 shows as 64.
        const std::string why =
            result == TLibraryLoad::TooLarge
                ? "is larger than any tool library (" + std::to_string(SmallFileLimit >> 20) +
                      " MB) or than the memory there is: it was not read."
                : GetLangString(result == TLibraryLoad::NotOpened ? "LibNotOpened" : "LibDamaged");
        Reports.push_back({FileName + " " + why, GetLangString(450), TMsgIcon::Warning});
        return false;
    }
    // The base CopyFirstInto does nothing, so only a lathe library copies; an empty list or a null
    // Target copies nothing.
    if (CopyFirst && Target && Count() > 0)
        CopyFirstInto(*Target);
    // The configured name changes only after a successful read.
    if (AppConfig)
        ConfiguredName(*AppConfig) = FileName;
    return true;
}

void TLibreriaUtBase::SaveFile(const std::string& FileName)
{
    // The inner scope destroys the writer, after its Flush, before Commit; a throw while writing
    // skips both Commit and the configuration update.
    TFileReplace file(FileName);
    {
        TStreamWriter stream(file);
        for (int32_t i = 0; i < Count(); ++i)
            Record(i).SaveToStream(stream, FileForm());
        stream.Flush();
    }
    file.Commit();
    if (AppConfig)
        ConfiguredName(*AppConfig) = FileName;
}

// ---- the three kinds

std::string TFresaLib::Caption(const TDatiUtBase& Rec) const
{
    return NameBracket(Rec, "(", 51) + GetLangString(752) + " " + FormatCoord2(Rec.Diameter) + ")";
}

std::string& TFresaLib::ConfiguredName(TAppConfig& Config) const
{
    return Config.ToolsLib;
}

std::string TTornioLib::Caption(const TDatiUtBase& Rec) const
{
    // The lathe caption opens its bracket with a space, and its cut is one longer.
    return NameBracket(Rec, " (", 52) + GetLangString(751) + " " + FormatCoord2(Rec.Diameter) + ")";
}

std::string& TTornioLib::ConfiguredName(TAppConfig& Config) const
{
    return Config.LatheLib;
}

void TTornioLib::CopyFirstInto(TDatiUtBase& Target) const
{
    // A Target of another kind is left as it was; LoadFile calls this only when the list has
    // records, as front() requires.
    if (auto* lathe = dynamic_cast<TDatiUtTornio*>(&Target))
        *lathe = Records.front();
}

std::string TLaserLib::Caption(const TDatiUtBase& Rec) const
{
    return NameBracket(Rec, "(", 51) + GetLangString(752) + " " + FormatCoord2(Rec.Diameter) + ")";
}

std::string& TLaserLib::ConfiguredName(TAppConfig& Config) const
{
    return Config.LaserLib;
}

// Any other operation type gives nullptr, which callers must test before use.
std::unique_ptr<TLibreriaUtBase> MakeLibrary(uint8_t OpType)
{
    switch (OpType) {
    case otContour:
    case otPocket:
    case otDrill:
    case otParallel:
        return std::make_unique<TFresaLib>();
    case otLatheFinish:
    case otLatheRough:
        return std::make_unique<TTornioLib>();
    case otLaserEngrave:
    case otLaserCut:
    case otLaserPocket:
        return std::make_unique<TLaserLib>();
    default:
        return nullptr;
    }
}

std::string LibraryFileToLoad(TLibreriaUtBase& Library, TAppConfig& Config)
{
    // name refers into Config, so the fallback below changes the configured name as well.
    std::string& name = Library.ConfiguredName(Config);
    std::error_code ec;
    // A name with no file part, such as an empty one, loads nothing.
    if (std::filesystem::path(name).filename().empty())
        return {};
    // A check that fails with an error counts as a missing file. ToolsDir is joined as text with
    // no separator added: "D:/old/mill.tlb" becomes ToolsDir followed by "mill.tlb", whether or
    // not that file exists.
    if (!std::filesystem::exists(name, ec))
        name = Config.ToolsDir + std::filesystem::path(name).filename().string();
    return name;
}

std::string LatheShapeText(const TDatiUtTornio& Tool)
{
    return GetLangString(3104 + Tool.ToolType);
}

std::string LatheSideText(const TDatiUtTornio& Tool)
{
    // Bit 2 of Flags picks text 3117, otherwise text 3116.
    return GetLangString(3115) + " " + GetLangString((Tool.Flags & 2) ? 3117 : 3116);
}

std::string LatheToolSummary(const TDatiUtTornio& Tool)
{
    return GetLangString(3100) + "\n\n" + GetLangString(3103) + " " + Tool.Name + "\n" + GetLangString(3109) +
           " " + LatheShapeText(Tool) + "\n" + GetLangString(3110) + " " + FormatCoord2(Tool.Diameter) +
           "\n" + LatheSideText(Tool);
}

std::vector<TVector2D> InsertOutline(const TDatiUtTornio& Tool, double ChordTolerance)
{
    // The record's Diameter serves as the nose radius. With A1 and A2 both 0, a2 is 180 degrees
    // and a1 is 270, so P1 is (-r, 0) and P2 is (0, -r).
    constexpr double Rad = 3.14159265358979323846 / 180;
    const double r = Tool.Diameter;
    const double a2 = (180 - Tool.A2) * Rad, a1 = (Tool.A1 + 270) * Rad;
    const TVector2D p1{r * std::cos(a2), r * std::sin(a2)}, p2{r * std::cos(a1), r * std::sin(a1)};
    // P1, the nose arc's points round to P2, the far corners, P1 again: a closed outline.
    std::vector<TVector2D> out{p1};
    // With no radius or no tolerance the arc adds no points, and P1 leads straight to the corners.
    if (r > 0 && ChordTolerance > 0) {
        const auto arc = ArcToPointsSet2D({0, 0}, p1, p2, false, ChordTolerance);
        // A point equal to the last one kept, such as an arc start equal to P1, is dropped.
        for (const TPoint2D& p : arc->Points())
            if (std::hypot(p.X - out.back().X, p.Y - out.back().Y) > 0)
                out.push_back({p.X, p.Y});
    }
    // With A1 and A2 both 0 the corners are about (W1 - r, -r), (W1 - r, W2 - r) and (-r, W2 - r),
    // closing at P1: a rectangle whose (-r, -r) corner the nose arc rounds.
    out.push_back({Tool.W1 - r, Tool.W1 * std::cos(a1) - r});
    out.push_back({Tool.W1 - r, Tool.W2 - r});
    out.push_back({Tool.W2 * std::sin(a2) - r, Tool.W2 - r});
    out.push_back(p1);
    return out;
}

/*
 * Reads and writes the three tool records field by field, in the order the header lays out. Mill
 * and lathe records go through WriteName and ReadName, which pick between the library's fixed
 * 51-byte name and the drawing form's counted string; they also add 80 zero bytes in the drawing
 * form. Each LoadFromStream reads exactly what its SaveToStream writes, so a field added to one
 * must go in the same place in the other. The laser record ignores the form. ToolNumbersFinite
 * checks a record's floating-point fields, so that a read of garbage can be told from a real tool.
 */
#include "UnitUtensili.h"

#include "CADExceptions.h"
#include "Cp1252.h"
#include "QVStream.h"
#include "StreamEx.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

constexpr size_t ReservedBytes = 80;
constexpr size_t LaserReservedBytes = 52;
constexpr size_t LibraryNameBytes = 51;

void WriteZeros(TStreamWriter& Stream, size_t Count)
{
    // The buffer is ReservedBytes long, so Count must not exceed 80; the callers pass 80 and 52.
    static const uint8_t zeros[ReservedBytes] = {};
    Stream.WriteBytes(zeros, Count);
}

std::string FirstCharacters(const std::string& Name)
{
    // Cuts the name to NameLength (50) with Utf8Prefix, for the counted-string form.
    return std::string(Utf8Prefix(Name, TDatiUtBase::NameLength));
}

// The library form's name: a length byte and 50 character bytes, the bytes past the name zero.
void WriteLibraryName(TStreamWriter& Stream, const std::string& Name)
{
    // The conversion comes before the cut, so the 50-byte limit counts Windows-1252 bytes. For
    // example, a 60-character name keeps 50 bytes and gets length byte 50.
    std::string bytes = Utf8ToWindows1252(Name);
    bytes.resize(std::min(bytes.size(), TDatiUtBase::NameLength));
    uint8_t field[LibraryNameBytes] = {};
    // The length is at most 50, so it fits the byte. The bytes past the name stay zero from the
    // initializer.
    field[0] = static_cast<uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), field + 1);
    Stream.WriteBytes(field, sizeof field);
}

// A length byte above 50 cannot be: the field holds 50 characters, so it is cut there.
std::string ReadLibraryName(TStreamReader& Stream)
{
    uint8_t field[LibraryNameBytes];
    Stream.ReadBytes(field, sizeof field);
    // The whole 51-byte field is always consumed, so the next field starts in the same place
    // whatever the length byte says. A byte of 200 reads 50 characters.
    const size_t length = std::min<size_t>(field[0], TDatiUtBase::NameLength);
    return Windows1252ToUtf8(std::string_view(reinterpret_cast<const char*>(field + 1), length));
}

void WriteName(TStreamWriter& Stream, const std::string& Name, TToolForm Form)
{
    if (Form == TToolForm::Library)
        WriteLibraryName(Stream, Name);
    else
        TStreamEx::WriteString(Stream, FirstCharacters(Name));
}

std::string ReadName(TStreamReader& Stream, TToolForm Form)
{
    if (Form == TToolForm::Library)
        return ReadLibraryName(Stream);
    // The stored count is read in full, and only then cut to 50 characters.
    return FirstCharacters(TStreamEx::ReadString(Stream));
}

bool AllFinite(std::initializer_list<double> Values)
{
    // Stops at the first NaN or infinity; an empty list counts as finite.
    for (double v : Values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

bool ToolNumbersFinite(const TDatiUtBase& Rec)
{
    // The shared fields are checked first, then the fields of the kind that dynamic_cast finds. A
    // record of any other kind is judged on the shared fields alone. Integer fields cannot be
    // non-finite, so they are not checked.
    if (!AllFinite({Rec.Feed, Rec.Feed2, Rec.Diameter}))
        return false;
    if (const auto* m = dynamic_cast<const TDatiUtFresa*>(&Rec))
        return AllFinite({m->CornerRadius, m->Angle, m->FlatDiameter, m->PassZ, m->Length});
    if (const auto* t = dynamic_cast<const TDatiUtTornio*>(&Rec))
        return AllFinite({t->W1, t->A1, t->W2, t->A2});
    if (const auto* l = dynamic_cast<const TDatiLaser*>(&Rec))
        return AllFinite({l->Dwell1, l->Dwell2, l->GasValue, l->GasDelay});
    return true;
}

void TDatiUtFresa::SaveToStream(TStreamWriter& Stream, TToolForm Form) const
{
    Stream.WriteInt32(ToolNumber);
    Stream.WriteInt32(Speed);
    Stream.WriteInt32(Spindle);
    Stream.WriteDouble(Feed);
    Stream.WriteDouble(Feed2);
    Stream.WriteByte(Coolant);
    WriteName(Stream, Name, Form);
    Stream.WriteInt32(ToolType);
    Stream.WriteDouble(Diameter);
    Stream.WriteDouble(CornerRadius);
    Stream.WriteDouble(Angle);
    Stream.WriteDouble(FlatDiameter);
    // PassZ and Length are floats and go out as 4-byte singles.
    Stream.WriteSingle(PassZ);
    Stream.WriteSingle(Length);
    // Only the drawing form carries the reserved tail. The library record ends here: 12 + 16 + 1 +
    // 51 + 4 + 32 + 8 = 124 bytes.
    if (Form == TToolForm::Drawing)
        WriteZeros(Stream, ReservedBytes);
}

void TDatiUtFresa::LoadFromStream(TStreamReader& Stream, TToolForm Form)
{
    ToolNumber = Stream.ReadInt32();
    Speed = Stream.ReadInt32();
    Spindle = Stream.ReadInt32();
    Feed = Stream.ReadDouble();
    Feed2 = Stream.ReadDouble();
    Coolant = Stream.ReadByte();
    Name = ReadName(Stream, Form);
    ToolType = Stream.ReadInt32();
    Diameter = Stream.ReadDouble();
    CornerRadius = Stream.ReadDouble();
    Angle = Stream.ReadDouble();
    FlatDiameter = Stream.ReadDouble();
    PassZ = Stream.ReadSingle();
    Length = Stream.ReadSingle();
    if (Form == TToolForm::Drawing)
        Stream.Skip(ReservedBytes);
}

void TDatiUtTornio::SaveToStream(TStreamWriter& Stream, TToolForm Form) const
{
    Stream.WriteInt32(ToolNumber);
    Stream.WriteInt32(Speed);
    Stream.WriteInt32(Spindle);
    Stream.WriteDouble(Feed);
    // The lathe record has Flags where the mill record has Feed2, so the two layouts differ from
    // the fifth field on.
    Stream.WriteInt32(Flags);
    Stream.WriteByte(Coolant);
    WriteName(Stream, Name, Form);
    Stream.WriteInt32(ToolType);
    Stream.WriteDouble(Diameter);
    // W1 and A1 are doubles in memory but are stored as singles, so after a reload they keep only
    // float precision.
    Stream.WriteSingle(static_cast<float>(W1));
    Stream.WriteSingle(W2);
    Stream.WriteSingle(static_cast<float>(A1));
    Stream.WriteSingle(A2);
    if (Form == TToolForm::Drawing)
        WriteZeros(Stream, ReservedBytes);
}

void TDatiUtTornio::LoadFromStream(TStreamReader& Stream, TToolForm Form)
{
    ToolNumber = Stream.ReadInt32();
    Speed = Stream.ReadInt32();
    Spindle = Stream.ReadInt32();
    Feed = Stream.ReadDouble();
    Flags = Stream.ReadInt32();
    Coolant = Stream.ReadByte();
    Name = ReadName(Stream, Form);
    ToolType = Stream.ReadInt32();
    Diameter = Stream.ReadDouble();
    W1 = Stream.ReadSingle();
    W2 = Stream.ReadSingle();
    A1 = Stream.ReadSingle();
    A2 = Stream.ReadSingle();
    if (Form == TToolForm::Drawing)
        Stream.Skip(ReservedBytes);
}

// There is one layout for both forms: the name is always a counted string cut to 50 characters,
// and the record always ends in 52 zero bytes.
void TDatiLaser::SaveToStream(TStreamWriter& Stream, TToolForm) const
{
    Stream.WriteDouble(Feed);
    Stream.WriteSingle(Dwell1);
    Stream.WriteSingle(Dwell2);
    TStreamEx::WriteString(Stream, FirstCharacters(Name));
    Stream.WriteDouble(Diameter);
    Stream.WriteInt32(Speed);
    Stream.WriteInt32(Spindle);
    Stream.WriteDouble(Feed2);
    Stream.WriteInt32(Gas);
    Stream.WriteSingle(GasValue);
    Stream.WriteSingle(GasDelay);
    WriteZeros(Stream, LaserReservedBytes);
}

void TDatiLaser::LoadFromStream(TStreamReader& Stream, TToolForm)
{
    Feed = Stream.ReadDouble();
    Dwell1 = Stream.ReadSingle();
    Dwell2 = Stream.ReadSingle();
    Name = FirstCharacters(TStreamEx::ReadString(Stream));
    Diameter = Stream.ReadDouble();
    Speed = Stream.ReadInt32();
    Spindle = Stream.ReadInt32();
    Feed2 = Stream.ReadDouble();
    Gas = Stream.ReadInt32();
    GasValue = Stream.ReadSingle();
    GasDelay = Stream.ReadSingle();
    Stream.Skip(LaserReservedBytes);
}

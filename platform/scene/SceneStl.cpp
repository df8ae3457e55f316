/*
 * Reads and writes STL triangle meshes in binary and ASCII form. A binary block is an 80-byte
 * header, a UInt32 count and 50-byte records, read from a TStreamReader and written to a
 * TStreamWriter. For a whole file, StlKind picks binary or ASCII from the total size and the first
 * StlHeadBytes bytes, and ReadStlFile applies the same test while the file is being read. ASCII
 * text is parsed word by word by TStlWords. Writing drops each triangle's stored normal and writes
 * one computed from its corners.
 */
#include "SceneStl.h"

#include "CADExceptions.h"
#include "FileRead.h"
#include "FileReplace.h"
#include "QVStream.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <string_view>

namespace {
constexpr size_t StlHeaderSize = 80;
// Each record is twelve floats (a normal and three corners, 48 bytes) plus 2 attribute bytes.
constexpr size_t StlRecordSize = 50;

TVector3f ReadVector(TStreamReader& R)
{
    TVector3f v;
    v.X = R.ReadSingle();
    v.Y = R.ReadSingle();
    v.Z = R.ReadSingle();
    return v;
}

void WriteVector(TStreamWriter& W, const TVector3f& V)
{
    W.WriteSingle(V.X);
    W.WriteSingle(V.Y);
    W.WriteSingle(V.Z);
}

// Whitespace-separated words of an ASCII STL file.
class TStlWords {
public:
    TStlWords(const char* Data, size_t Size) : P(Data), End(Data + Size) {}

    // Returns an empty view once the data is used up, and callers take an empty word as the end of
    // the text.
    std::string_view Next()
    {
        while (P < End && std::isspace(static_cast<unsigned char>(*P)))
            ++P;
        const char* start = P;
        while (P < End && !std::isspace(static_cast<unsigned char>(*P)))
            ++P;
        return {start, size_t(P - start)};
    }

    // Stops on the '\n' without consuming it; the next call to Next skips it as whitespace.
    void SkipLine()
    {
        while (P < End && *P != '\n')
            ++P;
    }

    void Expect(std::string_view Word)
    {
        const std::string_view w = Next();
        if (w != Word)
            Fail(std::string("\"").append(Word).append("\" expected, found \"").append(w.substr(0, 40)).append("\""));
    }

    // The whole word must parse: "1.5x" stops early at 'x' and is refused, as are an empty word
    // and values that are not finite.
    float Number()
    {
        const std::string_view w = Next();
        float v = 0;
        const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        if (w.empty() || r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(v))
            Fail("number expected, found \"" + std::string(w.substr(0, 40)) + "\"");
        return v;
    }

    TVector3f Vector()
    {
        TVector3f v;
        v.X = Number();
        v.Y = Number();
        v.Z = Number();
        return v;
    }

    // Static so that ReadAsciiStl can report errors that do not come from one expected word.
    [[noreturn]] static void Fail(const std::string& Why)
    {
        throw ECADFileNotValid("Invalid ASCII STL data: " + Why);
    }

private:
    const char* P;
    const char* End;
};

std::vector<TMeshTriangle> ReadAsciiStl(const char* Data, size_t Size)
{
    TStlWords words(Data, Size);
    std::vector<TMeshTriangle> out;
    std::string_view w = words.Next();
    if (w != "solid")
        TStlWords::Fail("\"solid\" expected");
    // The name may be empty or missing, and everything up to the end of the line is ignored.
    words.SkipLine(); // the solid's name
    for (;;) {
        w = words.Next();
        if (w == "facet") {
            TMeshTriangle t;
            words.Expect("normal");
            t.Normal = words.Vector();
            words.Expect("outer");
            words.Expect("loop");
            for (auto& v : t.V) {
                words.Expect("vertex");
                v = words.Vector();
            }
            words.Expect("endloop");
            words.Expect("endfacet");
            // The normal is kept exactly as the text gives it and is not checked against the
            // corners.
            out.push_back(t);
        } else if (w == "endsolid") {
            // After a solid ends, the end of the text returns the facets of every solid read so
            // far; otherwise another "solid" must follow.
            words.SkipLine();
            w = words.Next();
            if (w.empty())
                return out;
            if (w != "solid") // several solids follow one another
                TStlWords::Fail("\"solid\" expected after \"endsolid\"");
            words.SkipLine();
        } else if (w.empty()) {
            TStlWords::Fail("\"endsolid\" missing");
        } else {
            TStlWords::Fail("\"facet\" or \"endsolid\" expected, found \"" + std::string(w.substr(0, 40)) +
                            "\"");
        }
    }
}

bool StartsWithSolid(const uint8_t* Data, size_t Size)
{
    size_t i = 0;
    while (i < Size && std::isspace(Data[i]))
        ++i;
    // i never exceeds Size, so the subtraction cannot wrap; at least five bytes must be left for
    // "solid".
    return Size - i >= 5 && std::string_view(reinterpret_cast<const char*>(Data) + i, 5) == "solid";
}
} // namespace

TVector3f TriangleNormal(const TVector3f& A, const TVector3f& B, const TVector3f& C)
{
    // The edge vectors AB and AC are taken in double, and their cross product gives the normal.
    const double ux = double(B.X) - A.X, uy = double(B.Y) - A.Y, uz = double(B.Z) - A.Z;
    const double vx = double(C.X) - A.X, vy = double(C.Y) - A.Y, vz = double(C.Z) - A.Z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Coincident or collinear corners give a zero length, and a length that overflowed is not
    // finite; both return the zero vector.
    if (len == 0 || !std::isfinite(len))
        return {};
    return {float(nx / len), float(ny / len), float(nz / len)};
}

std::vector<TMeshTriangle> ReadStlBlock(TStreamReader& R)
{
    R.SetContext("STL block");
    R.Skip(StlHeaderSize);
    const uint32_t n = R.ReadUInt32();
    // The count is checked against the bytes that remain before the vector is sized.
    R.CheckCount(n, StlRecordSize, "STL triangles");
    std::vector<TMeshTriangle> out(n);
    for (auto& t : out) {
        t.Normal = ReadVector(R);
        for (auto& v : t.V)
            v = ReadVector(R);
        // The attribute bytes are skipped and not kept.
        R.Skip(2); // attribute bytes
    }
    return out;
}

namespace {

// What the first bytes and the size of a whole STL file say: binary when its size is exactly that
// of the triangles its count announces, text when it starts with "solid" and holds no NUL byte in
// its first bytes (a binary header may begin with "solid" too); anything else cannot be an STL
// file, and the reason is given.
enum class TStlKind { Binary, Ascii, Neither };

TStlKind StlKind(const uint8_t* Head, size_t HeadSize, uint64_t Size, std::string& Why)
{
    uint32_t n = 0;
    // The count can only be read when the header and the count are both present, which takes 84
    // bytes.
    if (HeadSize >= StlHeaderSize + 4) {
        TStreamReader probe(Head, HeadSize);
        probe.Skip(StlHeaderSize);
        n = probe.ReadUInt32();
        // The product is computed in 64 bits, so even a count of 0xFFFFFFFF cannot wrap. For
        // example, n = 2 gives 84 + 100 = 184 bytes.
        if (StlHeaderSize + 4 + uint64_t(n) * StlRecordSize == Size)
            return TStlKind::Binary;
    }
    // Checked only after the size test, so a binary file whose header begins with "solid" is still
    // read as binary when its size matches.
    if (StartsWithSolid(Head, HeadSize) &&
        std::string_view(reinterpret_cast<const char*>(Head), HeadSize).find('\0') == std::string_view::npos)
        return TStlKind::Ascii;
    // When HeadSize is below 84 there was no count to read, and n stays 0.
    if (Size < StlHeaderSize + 4)
        Why = "it is too short for a binary STL file and does not start with \"solid\"";
    else
        Why = "its triangle count, " + std::to_string(n) + ", needs " +
              std::to_string(StlHeaderSize + 4 + uint64_t(n) * StlRecordSize) +
              " bytes, and the file holds " + std::to_string(Size);
    return TStlKind::Neither;
}

// The bytes looked at to tell the kind.
constexpr size_t StlHeadBytes = 512;

} // namespace

std::vector<TMeshTriangle> ReadStlBytes(const uint8_t* Data, size_t Size)
{
    std::string why;
    // Only the first StlHeadBytes bytes are searched for "solid" and NUL, while the size test uses
    // the full Size.
    switch (StlKind(Data, std::min(Size, StlHeadBytes), Size, why)) {
    case TStlKind::Binary: {
        TStreamReader r(Data, Size);
        std::vector<TMeshTriangle> triangles = ReadStlBlock(r);
        // As in a text file, a corner must be a number: one that is not would leave the surface
        // without a size to show or place. Drawing files keep what they hold, as they were saved.
        for (size_t i = 0; i < triangles.size(); ++i)
            for (const TVector3f& v : triangles[i].V)
                if (!std::isfinite(v.X) || !std::isfinite(v.Y) || !std::isfinite(v.Z))
                    throw ECADFileNotValid("Invalid binary STL data: a corner of triangle " +
                                           std::to_string(i + 1) + " is not a number.");
        return triangles;
    }
    case TStlKind::Ascii:
        // The ASCII parser reads all Size bytes, not just the head.
        return ReadAsciiStl(reinterpret_cast<const char*>(Data), Size);
    case TStlKind::Neither:
        break;
    }
    throw ECADFileNotValid("Not an STL file: " + why + ".");
}

std::vector<TMeshTriangle> ReadStlFile(const std::string& FileName)
{
    std::string bytes;
    try {
        // The callback sees the start of the file and its size, and it throws to refuse a file
        // that is of no STL kind.
        bytes = ReadWholeFile(FileName, StlHeadBytes, [](const TFileStart& Start) {
            std::string why;
            if (StlKind(reinterpret_cast<const uint8_t*>(Start.Head.data()), Start.Head.size(), Start.Size,
                        why) == TStlKind::Neither)
                throw ECADFileNotValid("\"" + Start.Name + "\" is not an STL file: " + why + ".");
        });
    } catch (const ECADFileNotValid&) {
        // Errors that already say the file is not valid pass through unchanged. Other core errors
        // are rewrapped, so callers only need to catch one type.
        throw;
    } catch (const ECADCoreException& e) {
        throw ECADFileNotValid(e.what());
    }
    try {
        return ReadStlBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } catch (const std::bad_alloc&) {
        throw ECADFileNotValid("\"" + FileName +
                               "\" holds more triangles than the memory there is can take.");
    }
}

void WriteStlBlock(TStreamWriter& W, const std::vector<TMeshTriangle>& Triangles, const std::string& Header)
{
    // Zero-initialised, so a short Header is padded with zero bytes.
    char header[StlHeaderSize] = {};
    size_t n = 0;
    // Characters outside the printable ASCII range are dropped, not replaced, and anything past 80
    // characters is cut off.
    for (char c : Header)
        if (n < StlHeaderSize && static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127)
            header[n++] = c;
    W.WriteBytes(header, StlHeaderSize);
    // The count is cast to 32 bits, the width of the format's count field.
    W.WriteUInt32(uint32_t(Triangles.size()));
    for (const auto& t : Triangles) {
        // Any normal stored in the triangle is ignored.
        WriteVector(W, TriangleNormal(t.V[0], t.V[1], t.V[2]));
        for (const auto& v : t.V)
            WriteVector(W, v);
        W.WriteUInt16(0);
    }
}

void WriteStlFile(const std::string& FileName, const std::vector<TMeshTriangle>& Triangles)
{
    TStreamWriter w;
    WriteStlBlock(w, Triangles, "Rastrel STL");
    try {
        // The writer's bytes are complete before the file is touched. Failures to replace it are
        // reported as ECADFileNotValid naming the file.
        ReplaceFileContents(FileName, w.Bytes().data(), w.Size());
    } catch (const EFileReplace&) {
        throw ECADFileNotValid("Cannot write the STL file \"" + FileName + "\"");
    }
}

// The STL codec: the block inside a stream, binary and text files, and refused input.
#include "CADExceptions.h"
#include "QVStream.h"
#include "SceneStl.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {
// A cube of 12 triangles spanning (0, 0, 0)-(10, 20, 5).
std::vector<TMeshTriangle> Cube()
{
    TScene scene;
    auto* box = scene.Root().Add<TBoxNode>();
    box->SetSize(10, 20, 5);
    std::vector<TMeshTriangle> out;
    const float x = 10, y = 20, z = 5;
    const TVector3f c[8] = {{0, 0, 0}, {x, 0, 0}, {x, y, 0}, {0, y, 0},
                            {0, 0, z}, {x, 0, z}, {x, y, z}, {0, y, z}};
    // Each row lists one face's four corner indices into c, wound so the face's normal points out
    // of the cube: for the bottom row 0, 3, 2, 1 the cross product of (c3 - c0) and (c2 - c0) is
    // (0, 0, -200), pointing down.
    const int f[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {3, 0, 4, 7}};
    for (const auto& q : f) {
        // Each quad is split into two triangles that share corner q[0]. The normal is left zero;
        // the round-trip test expects the stored normal to follow from the corners.
        out.push_back({{}, {c[q[0]], c[q[1]], c[q[2]]}});
        out.push_back({{}, {c[q[0]], c[q[2]], c[q[3]]}});
    }
    return out;
}

// Exact comparison holds because every corner is a small whole number, exactly representable as a
// float, so a pass through 32-bit storage returns it unchanged.
bool Same(const TVector3f& A, const TVector3f& B)
{
    return A.X == B.X && A.Y == B.Y && A.Z == B.Z;
}
} // namespace

TEST(Stl, BlockInTheMiddleOfAStreamRoundTrips)
{
    const auto cube = Cube();
    TStreamWriter w;
    w.WriteInt32(1234);
    WriteStlBlock(w, cube, "nomefile.stl");
    // The 4 bytes subtracted are the leading 1234 written before the block.
    const size_t blockSize = w.Size() - 4;
    w.WriteInt32(5678);
    EXPECT_EQ(blockSize, 684u); // 84 + 12 x 50

    TStreamReader r(w.Bytes());
    EXPECT_EQ(r.ReadInt32(), 1234);
    const auto back = ReadStlBlock(r);
    // The sentinel after the block proves the reader consumed exactly 684 bytes, no more and no
    // fewer.
    EXPECT_EQ(r.ReadInt32(), 5678); // exactly the block was read
    ASSERT_EQ(back.size(), cube.size());
    for (size_t i = 0; i < cube.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(Same(back[i].V[k], cube[i].V[k]));
    // The stored normal is the plane's: the bottom face looks down.
    EXPECT_EQ(back[0].Normal.Z, -1);
    // The header is the text, padded with zeros.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.Bytes().data()) + 4, 12), "nomefile.stl");
    // The byte right after the 12 characters of the name must be zero.
    EXPECT_EQ(w.Bytes()[4 + 12], 0);
}

TEST(Stl, ACountTheDataCannotHoldIsRefusedBeforeAllocating)
{
    TStreamWriter w;
    WriteStlBlock(w, Cube(), "x");
    std::vector<uint8_t> bytes = w.Bytes();
    // Bytes 80 to 83 hold the little-endian triangle count. Setting them to 0x7FFFFFFF asks for
    // over two thousand million 50-byte triangles, while only 600 bytes follow, so the count must
    // be refused.
    bytes[80] = 0xFF, bytes[81] = 0xFF, bytes[82] = 0xFF, bytes[83] = 0x7F;
    TStreamReader r(bytes);
    EXPECT_THROW(ReadStlBlock(r), ECADFileNotValid);
    // With 83 bytes the count field itself lacks its last byte.
    bytes.resize(83);
    TStreamReader shortReader(bytes);
    EXPECT_THROW(ReadStlBlock(shortReader), ECADFileNotValid);
}

TEST(Stl, FilesAreReadInEitherForm)
{
    // Two solids in one text. The second sits on one line, so words are split on any whitespace.
    // The first solid's third vertex, 1.5e1, must read as 15.
    const std::string ascii =
        "solid part\n"
        " facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1.5e1 0\n"
        "  endloop\n endfacet\nendsolid part\n"
        "solid second\n facet normal 0 0 1\n outer loop vertex 0 0 2 vertex 1 0 2 vertex 0 1 2 endloop "
        "endfacet\n"
        "endsolid\n";
    const auto* data = reinterpret_cast<const uint8_t*>(ascii.data());
    const auto tris = ReadStlBytes(data, ascii.size());
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_EQ(tris[0].V[2].Y, 15);
    // The second solid's triangle comes after the first, so both solids are joined into one list.
    EXPECT_EQ(tris[1].V[0].Z, 2);

    // A binary file whose header begins with "solid" is still binary: its size says so.
    TStreamWriter w;
    // 684 bytes is exactly 84 + 12 x 50, which is what marks the file as binary.
    WriteStlBlock(w, Cube(), "solid made by another program");
    EXPECT_EQ(ReadStlBytes(w.Bytes().data(), w.Size()).size(), 12u);

    TTempFolder folder;
    const std::string path = folder.Path() + "/cube.stl";
    WriteStlFile(path, Cube());
    EXPECT_EQ(std::filesystem::file_size(path), 684u);
    EXPECT_EQ(ReadStlFile(path).size(), 12u);
}

namespace {

// Returned as a string so a case can append bytes to it or cut it.
std::string Binary(const std::vector<TMeshTriangle>& Triangles, const std::string& Header)
{
    TStreamWriter w;
    WriteStlBlock(w, Triangles, Header);
    return std::string(w.Bytes().begin(), w.Bytes().end());
}

// The cube with one corner of its last triangle moved to Value.
std::vector<TMeshTriangle> WithCorner(float Value)
{
    std::vector<TMeshTriangle> cube = Cube();
    cube.back().V[1].Y = Value;
    return cube;
}

} // namespace

TEST(Stl, BadFilesRaiseClearErrors)
{
    struct TCase {
        const char* Name;
        std::string Text;
    };
    // 90 bytes of letters do not begin with "solid". After the 84-byte start only 6 bytes remain,
    // fewer than one 50-byte triangle. A cut of 600 bytes fits neither form.
    const std::vector<TCase> cases = {
        {"no endsolid",
         "solid a\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet\n"},
        {"bad number", "solid a\nfacet normal 0 0 x\n"},
        {"infinite number", "solid a\nfacet normal 0 0 1 outer loop vertex inf 0 0"},
        {"unknown word", "solid a\nfacets\n"},
        {"short binary", std::string(90, 'A')},
        {"binary with a byte more than its count says", Binary(Cube(), "box") + "x"},
        {"binary of a header that starts with solid, cut", Binary(Cube(), "solid").substr(0, 600)},
        {"binary with a corner that is not a number", Binary(WithCorner(NAN), "box")},
        {"binary with an infinite corner", Binary(WithCorner(-INFINITY), "box")},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message, since all cases share one loop.
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(ReadStlBytes(reinterpret_cast<const uint8_t*>(c.Text.data()), c.Text.size()),
                     ECADFileNotValid);
    }
    TTempFolder folder;
    try {
        ReadStlFile(folder.Path() + "/missing.stl");
        // Reached only if no exception was thrown.
        ADD_FAILURE();
    } catch (const ECADFileNotValid& e) {
        // A missing file raises the same exception type, and its message names the path.
        EXPECT_NE(std::string(e.what()).find("missing.stl"), std::string::npos);
    }
}

TEST(Stl, MeshExtentsCoverAllTriangles)
{
    TMesh mesh;
    TVector3D lo, hi;
    // An empty mesh reports that it has no extents.
    EXPECT_FALSE(mesh.Extents(lo, hi));
    mesh.SetTriangles(Cube());
    // This triangle reaches past the cube to X = -1 and Z = 9, while Y stays within the cube's 20.
    mesh.AddTriangle({{}, {{-1, 0, 0}, {0, 0, 9}, {0, 0, 0}}});
    ASSERT_TRUE(mesh.Extents(lo, hi));
    EXPECT_EQ(lo.X, -1);
    EXPECT_EQ(hi.Y, 20);
    EXPECT_EQ(hi.Z, 9);
}

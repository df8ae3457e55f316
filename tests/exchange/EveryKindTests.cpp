// Objects of every kind the program makes and reads: DXF fixtures of each version family,
// bulged polylines, primitives whose points carry a homogeneous W other than 1, curves, splines,
// 3D lines and containers.
// - The bytes a drawing file and an undo record of them hold. The expected bytes are files under
//   tests/data/saved, written by the program before its objects were stored leaner; how objects
//   are held in memory must never show in them. RASTREL_WRITE_SAVED_FORMS=1 writes the files
//   anew (only for a deliberate change of format).
// - A copy in place (copy to a layer, a transform's copies) has the box its geometry gives,
//   which the drawing takes as it stands.
#include "FakeServices.h"
#include "QVCmp.h"
#include "QVCmpOps.h"
#include "QVContainer.h"
#include "QVCurves.h"
#include "QVDXFImport.h"
#include "QVEntity.h"
#include "QVRegistry.h"
#include "QVSplines.h"
#include "QVSurf3D.h"
#include "SavedBytes.h"
#include "UndoRecord.h"
#include "UndoRedo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string SavedForm(const std::string& Name)
{
    return std::string(RASTREL_TEST_DATA) + "/saved/" + Name;
}

std::vector<uint8_t> ReadFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes equal the file's; with RASTREL_WRITE_SAVED_FORMS set they become the file.
void ExpectSavedForm(const std::vector<uint8_t>& Bytes, const std::string& Name)
{
    const std::string path = SavedForm(Name);
    if (const char* write = std::getenv("RASTREL_WRITE_SAVED_FORMS"); write && *write == '1') {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
        return;
    }
    const std::vector<uint8_t> expected = ReadFile(path);
    ASSERT_FALSE(expected.empty()) << path;
    ASSERT_EQ(Bytes.size(), expected.size()) << Name;
    size_t first = 0;
    while (first < Bytes.size() && Bytes[first] == expected[first])
        ++first;
    EXPECT_EQ(first, Bytes.size()) << Name << ": first differing byte";
}

void Import(TQV_01Cmp2D& D, const std::string& Text)
{
    auto imp = TDXF2DImport::FromText(Text, &D);
    imp->Import();
}

void ImportFile(TQV_01Cmp2D& D, const std::string& Name)
{
    TDXF2DImport imp(std::string(RASTREL_TEST_DATA) + "/dxf/" + Name, &D);
    imp.Import();
}

std::string BulgedPolylines()
{
    std::string s = "0\nSECTION\n2\nENTITIES\n";
    // An LWPOLYLINE closed with a bulge on every segment, one open with a few, and an old
    // POLYLINE with VERTEX records.
    s += "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n"
         "10\n0\n20\n0\n42\n0.25\n10\n10\n20\n0\n42\n-0.5\n10\n10\n20\n10\n42\n1\n10\n0\n20\n10\n42\n0.1\n";
    s += "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n10\n20\n20\n0\n10\n30\n20\n5\n42\n0.75\n10\n40\n20\n0\n";
    s += "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n"
         "0\nVERTEX\n8\n0\n10\n50\n20\n0\n42\n0.4\n0\nVERTEX\n8\n0\n10\n60\n20\n0\n"
         "0\nVERTEX\n8\n0\n10\n55\n20\n8\n42\n-0.3\n0\nSEQEND\n";
    return s + "0\nENDSEC\n0\nEOF\n";
}

// A drawing of every kind of object; some points carry a W other than 1.
void FillEveryKind(TQV_01Cmp2D& D)
{
    for (const char* name : {"entities_r12.dxf", "entities_2000.dxf", "entities_2013.dxf", "r12_other.dxf"})
        ImportFile(D, name);
    Import(D, BulgedPolylines());
    D.CurrentLayer = 3;
    D.AddObject(-1, std::make_unique<TPunto2D>(-1, TPoint2D{1, 2, 1}));
    D.AddObject(-1, std::make_unique<TPunto2D>(-1, TPoint2D{4, 6, 2}));
    D.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{3, 4, 1}));
    D.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D{2, 2, 2}, TPoint2D{3, 4, 0.5}));
    const std::vector<TPoint2D> poly{{0, 0, 1}, {1, 0, 1}, {1, 1, 4}, {0, 1, 1}, {-1, 0.5, 1}};
    D.AddObject(-1, std::make_unique<TPolyline2D>(-1, poly));
    D.AddObject(-1, std::make_unique<TPolygon2D>(-1, poly));
    auto placed = std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{1, 1, 1});
    placed->SetBaseTransform(TMatrix4::CreateRotation(true, 30));
    D.AddObject(-1, std::move(placed));
    D.AddObject(-1, std::make_unique<TCerchio2D>(-1, TPoint2D{5, 5, 1}, TPoint2D{7, 5, 1}));
    D.AddObject(-1, std::make_unique<TFilledCerchio2D>(-1, TPoint2D{5, 5, 1}, TPoint2D{8, 5, 1}));
    D.AddObject(-1, std::make_unique<TArco2D>(-1, TPoint2D{1, 1, 1}, TPoint2D{3, 1, 1}, 0.5, 2.5));
    D.AddObject(-1, std::make_unique<TFrame2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{4, 3, 1}));
    D.AddObject(-1, std::make_unique<TRectangle2D>(-1, TPoint2D{1, 1, 1}, TPoint2D{4, 3, 1}));
    D.AddObject(-1, std::make_unique<TEllipse2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{6, 2, 1}));
    D.AddObject(-1, std::make_unique<TFilledEllipse2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{2, 6, 1}));
    D.AddObject(-1, std::make_unique<TEllipseOpen2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{6, 2, 1}, 0.2, 1.7));
    D.AddObject(-1, std::make_unique<TBSpline2D>(-1, poly));
    D.AddObject(-1, std::make_unique<TQVBSpline2D>(-1, poly));
    D.AddObject(-1, std::make_unique<TLine3D>(-1, TPoint3D{0, 0, 1, 1}, TPoint3D{1, 2, 3, 1}));
    std::vector<std::unique_ptr<TGraphicObject>> group;
    group.push_back(std::make_unique<TLine2D>(-1, TPoint2D{0, 0, 1}, TPoint2D{1, 1, 3}));
    group.push_back(std::make_unique<TPunto2D>(-1, TPoint2D{2, 2, 1}));
    D.AddObject(-1, std::make_unique<TContainer2D>(-1, std::move(group)));
}

// The file's bytes after a save, a load of them and a save again: what a file read back holds,
// W of its points among it, is written as it was read.
std::vector<uint8_t> SavedAndReadBack(TQV_01Cmp2D& D)
{
    const std::vector<uint8_t> first = Saved(D);
    TQV_01Cmp2D back;
    TStreamReader r(first);
    back.LoadFromStream(r, false);
    std::vector<uint8_t> second = Saved(back);
    EXPECT_EQ(second, first);
    return second;
}

class EveryKind : public testing::Test {
protected:
    void SetUp() override { RegisterDrawingClasses(); }
    void TearDown() override { QV_00ClearClassRegistry(); }
    TFakeMainWindow Window;
    TInstalledServices Installed{&Window};
};

} // namespace

TEST_F(EveryKind, ADrawingOfEveryKindWritesTheSameBytes)
{
    TQV_01Cmp2D d;
    FillEveryKind(d);
    ASSERT_GT(d.ObjectsCount(), 40);
    ExpectSavedForm(SavedAndReadBack(d), "every-kind.pnc");
}

TEST_F(EveryKind, AnUndoRecordOfEveryKindHoldsTheSameBytes)
{
    TQV_01Cmp2D d;
    FillEveryKind(d);
    TQV_01Cmp2D back;
    const std::vector<uint8_t> bytes = Saved(d);
    TStreamReader r(bytes);
    back.LoadFromStream(r, false);

    TUndoRedo log;
    log.AttachDrawing(&back);
    TUndoRecord record(TUndoKind::Delete);
    auto it = back.ObjectsIterator();
    for (TGraphicObject* o = it.First(); o; o = it.Next())
        record.Removed(*o);
    record.Push(log);
    ASSERT_EQ(log.RecordCount(), 1);
    ExpectSavedForm(log.StreamBytes(), "every-kind.undo");
    log.AttachDrawing(nullptr);
}

TEST_F(EveryKind, ACopyInPlaceHasTheBoxItsGeometryGives)
{
    TQV_01Cmp2D d;
    FillEveryKind(d);
    std::vector<TObject2D*> sources;
    {
        auto it = d.ObjectsIterator();
        for (TGraphicObject* o = it.First(); o; o = it.Next())
            sources.push_back(static_cast<TObject2D*>(o));
    }
    // Some shown through a preview's move, as a transform's copies are made.
    for (size_t i = 0; i < sources.size(); i += 3)
        sources[i]->SetModelTransform(TMatrix4::CreateTranslation(2, -1, 0));
    int copies = 0;
    for (TObject2D* source : sources) {
        auto* copy = dynamic_cast<TObject2D*>(AddTransformedCopyObject(d, *source));
        if (!copy)
            continue;
        ++copies;
        const TBox2D kept = copy->Box;
        copy->UpdateBox();
        EXPECT_EQ(std::memcmp(&kept, &copy->Box, sizeof kept), 0) << source->ClassName() << " " << source->ID;
    }
    EXPECT_GT(copies, 30);
}

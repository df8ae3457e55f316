/*
 * Tests of the layer table TQV_20Layers and the single layer TQV_21Layer: what a save writes, how
 * names are cut and converted, and how a record is read under each file version tag. A saved
 * section is a 16-bit 1, then each modified layer as a 16-bit index and its record, then a 16-bit
 * 256. ShapeOf maps a tag to the optional fields its records carry, and RecordFor writes a record
 * of that shape field by field, so each loading test states its exact bytes.
 */
#include "CADExceptions.h"
#include "ExpectError.h"
#include "QVLayers.h"
#include "SavedBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Which optional fields a record of a given tag carries.
struct TRecordShape {
    bool Obsolete, Dashes, Visible, Streamable, Name;
};

TRecordShape ShapeOf(const std::string& tag)
{
    // For "CAD3  " only Streamable holds; for "CAD4  " Obsolete, Visible and Name hold but not
    // Dashes; from "CAD422" on the obsolete field is gone and dash bits are present.
    return {TagBelow(tag, "CAD422"), TagAtLeast(tag, "CAD41"), TagAtLeast(tag, "CAD4"),
            tag == "CAD3  " || TagAtLeast(tag, "CAD33"), TagAtLeast(tag, "CAD33") && tag != "CAD3  "};
}

// A record written field by field as a file of that tag holds it: colour 0x123456, width 3,
// dash bits 1 0 1, inactive, hidden, reserved, not streamable, name "Wall".
std::vector<uint8_t> RecordFor(const TRecordShape& s)
{
    TStreamWriter w;
    w.WriteInt32(0x123456);
    w.WriteByte(2);  // pen style
    w.WriteByte(7);  // pen mode
    w.WriteInt32(3);
    w.WriteInt32(0x00FF00);
    w.WriteByte(1);  // brush style
    // 99 lands in no field checked later, so the reader must consume it without it showing
    // anywhere.
    if (s.Obsolete)
        w.WriteInt32(99);
    if (s.Dashes) {
        // The dash count, followed by that many bytes.
        w.WriteInt32(3);
        for (uint8_t b : {1, 0, 1})
            w.WriteByte(b);
    }
    w.WriteBool(false);  // Active
    if (s.Visible)
        w.WriteBool(false);
    w.WriteBool(true);  // Reserved
    if (s.Streamable)
        w.WriteBool(false);
    if (s.Name) {
        // A length byte and a fixed 31-byte field padded with zeros: 32 bytes in all.
        w.WriteByte(4);
        std::string name = "Wall";
        name.resize(31, '\0');
        w.WriteChars(name);
    }
    return w.TakeBytes();
}

}  // namespace

TEST(Layers, NewTableWritesOnlyTheSectionBounds)
{
    TQV_20Layers layers;
    // 1 and 256 as little-endian 16-bit values are the whole section when no layer is modified.
    EXPECT_EQ(Saved(layers), (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x01}));
    EXPECT_EQ(layers.GetLayer(7).Name, "Layer_7");
    EXPECT_FALSE(layers.GetLayer(7).Modified);
}

TEST(Layers, ChangedPenWidthWritesThatLayerWithItsRecord)
{
    TQV_20Layers layers;
    layers.GetLayer(5).Pen.SetWidth(1);  // unchanged value: no mark
    EXPECT_FALSE(layers.GetLayer(5).Modified);
    layers.GetLayer(5).Pen.SetWidth(2);
    const std::vector<uint8_t> bytes = Saved(layers);
    // Start, index, 55-byte record without dash bits, end.
    ASSERT_EQ(bytes.size(), 2u + 2u + 55u + 2u);
    TStreamReader r(bytes);
    EXPECT_EQ(r.ReadInt16(), 1);
    EXPECT_EQ(r.ReadInt16(), 5);
    // Defaults are colour 0, solid, copy mode, with the width 2 just set; the brush colour that
    // follows is white.
    EXPECT_EQ(r.ReadInt32(), 0);  // pen colour
    EXPECT_EQ(r.ReadByte(), PenStyleSolid);
    EXPECT_EQ(r.ReadByte(), PenModeCopy);
    EXPECT_EQ(r.ReadInt32(), 2);
    EXPECT_EQ(r.ReadInt32(), 0xFFFFFF);
    // The end marker sits in the last two bytes.
    r.Seek(bytes.size() - 2);
    EXPECT_EQ(r.ReadInt16(), 256);
}

TEST(Layers, SetNameKeeps31CharactersAndIgnoresAnEqualName)
{
    TQV_21Layer fresh(3);
    // Giving a layer the name it already has leaves it unmodified; a 40-character name is cut to
    // 31.
    fresh.SetName("Layer_3");
    EXPECT_FALSE(fresh.Modified);
    fresh.SetName(std::string(40, 'x'));
    EXPECT_EQ(fresh.Name, std::string(31, 'x'));
    EXPECT_TRUE(fresh.Modified);
    // Characters, not UTF-8 bytes, count: "é" is one byte on disk.
    TQV_21Layer accented(4);
    accented.SetName(std::string(30, 'a') + "éé");
    // 30 'a' and two 'é' make 32 characters, so the second 'é' is cut, though the string is 34
    // bytes in memory.
    EXPECT_EQ(accented.Name, std::string(30, 'a') + "é");
}

// Names went through Windows-1252 as soon as they were set, so "Ω" became "?" in memory.
TEST(Layers, NamesKeepEveryCharacterInMemoryAndConvertInTheFile)
{
    TQV_20Layers layers;
    const std::string name = "Ω-Bohrungen 中 €";
    layers.GetLayer(5).SetName(name);
    EXPECT_EQ(layers.GetLayer(5).Name, name);
    layers.GetLayer(6).SetName(std::string(29, 'x') + "中文字");
    // 29 'x' and three CJK characters make 32, so the last is dropped.
    EXPECT_EQ(layers.GetLayer(6).Name, std::string(29, 'x') + "中文");
    TStreamWriter w;
    layers.SaveToStream(w);
    const std::vector<uint8_t> bytes = w.TakeBytes();
    TStreamReader r(bytes);
    TQV_20Layers back;
    // Names are converted only when written, so the loaded copy shows each character without a
    // Windows-1252 form as one '?'.
    back.LoadFromStream(r, "QV-3.6");
    // "€" is in Windows-1252; "Ω" and "中" are not.
    EXPECT_EQ(back.GetLayer(5).Name, "?-Bohrungen ? €");
    EXPECT_EQ(back.GetLayer(6).Name, std::string(29, 'x') + "??");
}

TEST(Layers, RecordFieldsFollowTheVersionTag)
{
    const char* tags[] = {"CAD3  ", "CAD4  ", "CAD422", "QV-001", "QV-002", "QV-3.2", "QV-3.6"};
    for (const char* tag : tags) {
        SCOPED_TRACE(tag);
        const TRecordShape shape = ShapeOf(tag);
        const std::vector<uint8_t> bytes = RecordFor(shape);
        TStreamReader r(bytes);
        TQV_21Layer layer(7);
        // Fields the record lacks keep the layer's defaults; RecordFor writes false flags, so a
        // written flag reads false and an absent one keeps its true default, and an absent name
        // gives "Layer 7".
        layer.LoadFromStream(r, tag);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(layer.Pen.Color(), 0x123456);
        EXPECT_EQ(layer.Pen.Width(), 3);
        EXPECT_EQ(layer.Brush.Color(), 0x00FF00);
        EXPECT_EQ(layer.DecorativePen.GetPatternLength(), shape.Dashes ? 3 : 0);
        EXPECT_FALSE(layer.Active);
        EXPECT_EQ(layer.Visible, !shape.Visible);
        EXPECT_TRUE(layer.Reserved);
        EXPECT_EQ(layer.Streamable, !shape.Streamable);
        EXPECT_EQ(layer.Name, shape.Name ? "Wall" : "Layer 7");
        // A loaded layer is marked modified.
        EXPECT_TRUE(layer.Modified);
    }
    // The table above in the terms of the oldest tags.
    EXPECT_TRUE(ShapeOf("CAD3  ").Streamable && !ShapeOf("CAD3  ").Name && !ShapeOf("CAD3  ").Visible);
    EXPECT_TRUE(ShapeOf("CAD4  ").Obsolete && !ShapeOf("CAD4  ").Dashes && ShapeOf("CAD4  ").Name);
    EXPECT_TRUE(!ShapeOf("CAD422").Obsolete && ShapeOf("CAD422").Dashes);
    // 15 bytes of pen and brush, the 4-byte dash count with 3 dash bytes, four flags and the
    // 32-byte name make 58.
    EXPECT_EQ(RecordFor(ShapeOf("QV-3.6")).size(), 55u + 3u);
}

TEST(Layers, SaveLoadSaveIsBitExact)
{
    TQV_20Layers a;
    a.GetLayer(0).Pen.SetColor(0x0000FF);
    a.GetLayer(9).SetName("Contour");
    a.GetLayer(9).DecorativePen.SetPatternBit(4, true);
    a.GetLayer(255).Streamable = false;
    // Streamable is set directly, so Changed() is called to mark the layer.
    a.GetLayer(255).Changed();
    const std::vector<uint8_t> first = Saved(a);
    TQV_20Layers b;
    TStreamReader r(first);
    b.LoadFromStream(r, "QV-3.6");
    EXPECT_TRUE(r.AtEnd());
    // Saving the reloaded table gives the same bytes, so only the layers the file listed are
    // marked; layer 1 stays unmodified.
    EXPECT_EQ(Saved(b), first);
    EXPECT_FALSE(b.GetLayer(1).Modified);
}

TEST(Layers, SectionEndsAtTheEndOfTheStreamWithoutTheClosingIndex)
{
    TStreamWriter w;
    w.WriteInt16(1);
    w.WriteInt16(2);
    for (uint8_t b : RecordFor(ShapeOf("QV-3.6")))
        w.WriteByte(b);
    TQV_20Layers layers;
    TStreamReader r(w.Bytes());
    // The section names layer 2 and stops; the end of the stream is taken as the end of the
    // section.
    layers.LoadFromStream(r, "QV-3.6");
    EXPECT_EQ(layers.GetLayer(2).Name, "Wall");
}

TEST(Layers, DamagedSectionsAreRefused)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::string Error;  // empty: any ECADFileNotValid of the stream reader
    };
    // Start value 2 instead of 1.
    std::vector<uint8_t> badStart = {0x02, 0x00, 0x00, 0x01};
    // Index 0x0101, which is 257.
    std::vector<uint8_t> highIndex = {0x01, 0x00, 0x01, 0x01};
    // Layer 3 with only two bytes of its record.
    std::vector<uint8_t> cutRecord = {0x01, 0x00, 0x03, 0x00, 0x11, 0x22};
    TStreamWriter hugeDash;
    hugeDash.WriteInt16(1);
    hugeDash.WriteInt16(3);
    hugeDash.WriteBytes(std::vector<uint8_t>(14, 0).data(), 14);
    hugeDash.WriteInt32(0x7FFFFFFF);
    const std::vector<TCase> cases = {
        {"start other than 1", badStart, "Its layer table is missing."},
        {"empty", {}, "Its layer table is missing."},
        {"index 257", highIndex, "Its layer table names layer 257, and the layers are numbered 0 to 255."},
        {"record cut short", cutRecord, ""},
        {"dash count beyond the data", hugeDash.TakeBytes(), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQV_20Layers layers;
        TStreamReader r(c.Bytes);
        if (c.Error.empty())
            EXPECT_THROW(layers.LoadFromStream(r, "QV-3.6"), ECADFileNotValid);
        else
            ExpectError<ECADFileNotValid>([&] { layers.LoadFromStream(r, "QV-3.6"); }, c.Error);
        // A record that could not be read whole changes nothing.
        EXPECT_FALSE(layers.GetLayer(3).Modified);
    }
}

TEST(Layers, NameLengthBeyondTheFieldIsClamped)
{
    std::vector<uint8_t> bytes = RecordFor(ShapeOf("QV-3.6"));
    // The length byte is the first of the last 32 bytes.
    const size_t nameAt = bytes.size() - 32;
    // 200 exceeds the 31-byte field, so only 31 characters are kept.
    bytes[nameAt] = 200;
    for (size_t i = 1; i < 32; ++i)
        bytes[nameAt + i] = 'n';
    TStreamReader r(bytes);
    TQV_21Layer layer(0);
    layer.LoadFromStream(r, "QV-3.6");
    EXPECT_EQ(layer.Name, std::string(31, 'n'));
}

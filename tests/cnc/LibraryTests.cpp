// Tool library files of the three kinds: what a file holds comes back in order, and a file that
// is cut, holds garbage or does not exist is refused with a message, the list left as it was.
#include "CADExceptions.h"
#include "EnglishTexts.h"
#include "FakeServices.h"
#include "QVStream.h"
#include "TempFolder.h"
#include "UnitConfig.h"
#include "UnitGCodeOutput.h"
#include "UnitLibrerie.h"
#include "UnitParametri.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

namespace {

class LibraryFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("RASTREL_DATA_DIR", Dir.Path().c_str(), 1);
        Config = std::make_unique<TAppConfig>();
        AppConfig = Config.get();
    }
    void TearDown() override
    {
        AppConfig = nullptr;
        ::unsetenv("RASTREL_DATA_DIR");
    }
    std::string File(const std::string& Name) const { return Dir.Path() + "/" + Name; }
    void WriteBytes(const std::string& Name, const std::vector<uint8_t>& Bytes) const
    {
        std::ofstream(File(Name), std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    }

    TTempFolder Dir;
    std::unique_ptr<TAppConfig> Config;
    TEnglishTexts Texts;
    TFakeMainWindow Window;
    TInstalledServices Installed{&Window};
    // What the loads refused, for the command to show.
    TUserReports Reports;
};

std::unique_ptr<TDatiUtFresa> Mill(const std::string& Name, double Diameter, int32_t Type = mtFlat)
{
    auto m = std::make_unique<TDatiUtFresa>();
    m->Name = Name;
    m->Diameter = Diameter;
    m->ToolType = Type;
    m->ToolNumber = 7;
    m->Speed = 12000;
    m->Spindle = 2;
    m->Feed = 800;
    m->Feed2 = 200;
    m->Coolant = 1;
    m->CornerRadius = 0.5;
    m->Angle = 30;
    m->FlatDiameter = 1;
    m->PassZ = 0.25f;
    m->Length = 22;
    return m;
}

std::vector<uint8_t> MillFileBytes(int Records)
{
    TStreamWriter w;
    for (int i = 0; i < Records; ++i)
        Mill("T" + std::to_string(i), i + 1)->SaveToStream(w, TToolForm::Library);
    return w.Bytes();
}

std::vector<std::string> Names(const TLibreriaUtBase& Lib)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < Lib.Count(); ++i)
        names.push_back(Lib.Record(i).Name);
    return names;
}

TEST_F(LibraryFiles, EveryKindKeepsItsRecordsInOrder)
{
    TFresaLib mill;
    mill.AddRecord(Mill("first", 6, mtSferico));
    mill.AddRecord(Mill("second", 3));
    mill.SaveFile(File("m.tlb"));
    EXPECT_EQ(std::filesystem::file_size(File("m.tlb")), 2u * 124u);
    TFresaLib millBack;
    ASSERT_TRUE(millBack.LoadFile(File("m.tlb"), nullptr, true, Reports));
    ASSERT_EQ(Names(millBack), (std::vector<std::string>{"first", "second"}));
    const auto& m = static_cast<const TDatiUtFresa&>(millBack.Record(0));
    EXPECT_EQ(m.ToolType, mtSferico);
    EXPECT_EQ(m.Diameter, 6);
    EXPECT_EQ(m.Spindle, 2);
    EXPECT_EQ(m.Feed2, 200);
    EXPECT_EQ(m.PassZ, 0.25f);
    EXPECT_EQ(m.Length, 22);
    EXPECT_EQ(Config->ToolsLib, File("m.tlb"));

    TTornioLib lathe;
    auto t = std::make_unique<TDatiUtTornio>();
    t->Name = "insert";
    t->W1 = 0.1;
    t->A1 = 55.3;
    t->Flags = 3;
    lathe.AddRecord(std::move(t));
    lathe.SaveFile(File("l.rlb"));
    TTornioLib latheBack;
    ASSERT_TRUE(latheBack.LoadFile(File("l.rlb"), nullptr, false, Reports));
    const auto& tb = static_cast<const TDatiUtTornio&>(latheBack.Record(0));
    // W1 and A1 pass through the file as Singles.
    EXPECT_EQ(tb.W1, static_cast<double>(0.1f));
    EXPECT_EQ(tb.A1, static_cast<double>(55.3f));
    EXPECT_EQ(tb.Flags, 3);
    EXPECT_EQ(Config->LatheLib, File("l.rlb"));

    TLaserLib laser;
    auto l = std::make_unique<TDatiLaser>();
    l->Name = "";
    l->Gas = 1;
    l->GasDelay = 0.5f;
    laser.AddRecord(std::move(l));
    laser.SaveFile(File("s.llb"));
    TLaserLib laserBack;
    ASSERT_TRUE(laserBack.LoadFile(File("s.llb"), nullptr, true, Reports));
    EXPECT_EQ(laserBack.Record(0).Name, "");
    EXPECT_EQ(static_cast<const TDatiLaser&>(laserBack.Record(0)).GasDelay, 0.5f);
    EXPECT_TRUE(Reports.empty());
}

struct TBadFileCase {
    const char* Name;
    std::function<std::vector<uint8_t>()> Bytes; // no function: the file does not exist
    bool Loaded;
    int32_t Records;     // what the list holds afterwards (it held the one record "kept" before)
    const char* Message; // the message's key, after the file name; null for none
};

TEST_F(LibraryFiles, BadFilesAreReportedAndKeepWhatTheyMust)
{
    const std::vector<TBadFileCase> cases = {
        {"empty file", [] { return std::vector<uint8_t>(); }, true, 0, nullptr},
        {"one 124-byte record", [] { return MillFileBytes(1); }, true, 1, nullptr},
        {"length not a multiple of 124",
         [] {
             auto b = MillFileBytes(3);
             b.resize(2 * 124 + 50);
             return b;
         },
         false, 1, "LibDamaged"},
        {"garbage numbers",
         [] {
             auto b = MillFileBytes(2);
             const double nan = std::numeric_limits<double>::quiet_NaN();
             std::memcpy(b.data() + 124 + 12, &nan, sizeof nan); // the second record's feed
             return b;
         },
         false, 1, "LibDamaged"},
        {"missing file", nullptr, false, 1, "LibNotOpened"},
    };
    for (const TBadFileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Reports.clear();
        Config->ToolsLib = "before.tlb";
        const std::string name = File(std::string(c.Name) + ".tlb");
        if (c.Bytes)
            WriteBytes(std::string(c.Name) + ".tlb", c.Bytes());
        TFresaLib lib;
        lib.AddRecord(Mill("kept", 1));
        EXPECT_EQ(lib.LoadFile(name, nullptr, true, Reports), c.Loaded);
        EXPECT_EQ(lib.Count(), c.Records);
        if (c.Message) {
            // The list the user saw stays, with nothing of the bad file in it.
            EXPECT_EQ(Names(lib), std::vector<std::string>{"kept"});
            ASSERT_EQ(Reports.size(), 1u);
            EXPECT_EQ(Reports[0].Text, name + " " + GetLangString(c.Message));
            EXPECT_EQ(Reports[0].Caption, GetLangString(450));
            EXPECT_EQ(Config->ToolsLib, "before.tlb");
        } else {
            EXPECT_TRUE(Reports.empty());
            EXPECT_EQ(Config->ToolsLib, name);
        }
    }
}

// A huge file made room for as many records as its bytes could hold, and the allocation's failure
// escaped: it is refused by its size. The file is sparse and takes no room on the disk.
TEST_F(LibraryFiles, AFileLargerThanAnyLibraryIsRefusedByItsSize)
{
    const std::string name = File("huge.tlb");
    WriteBytes("huge.tlb", {});
    std::filesystem::resize_file(name, uintmax_t(2) << 30);
    Reports.clear();
    TFresaLib lib;
    lib.AddRecord(Mill("kept", 1));
    EXPECT_FALSE(lib.LoadFile(name, nullptr, true, Reports));
    EXPECT_EQ(Names(lib), std::vector<std::string>{"kept"});
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].Text,
              name +
                  " is larger than any tool library (16 MB) or than the memory there is: it was not read.");
}

TEST_F(LibraryFiles, NameCountsPastTheEndAreRefused)
{
    for (auto* lib : std::initializer_list<TLibreriaUtBase*>{new TTornioLib, new TLaserLib}) {
        std::unique_ptr<TLibreriaUtBase> owned(lib);
        TStreamWriter w;
        owned->NewRecord()->SaveToStream(w, owned->FileForm());
        std::vector<uint8_t> bytes = w.Bytes();
        TStreamWriter second;
        auto rec = owned->NewRecord();
        rec->Name = "abc";
        rec->SaveToStream(second, owned->FileForm());
        std::vector<uint8_t> cut = second.Bytes();
        // The name's byte count says two gigabytes.
        const size_t countAt = dynamic_cast<TTornioLib*>(lib) ? 25 : 16;
        cut[countAt + 3] = 0x7F;
        bytes.insert(bytes.end(), cut.begin(), cut.end());
        WriteBytes("n.lib", bytes);
        EXPECT_EQ(owned->ReadFile(File("n.lib")), TLibraryLoad::Damaged);
        EXPECT_EQ(owned->Count(), 0);
        // Read from the stream, the whole record before the bad one stays.
        TStreamReader stream(bytes);
        EXPECT_THROW(owned->ReadRecords(stream), ECADFileNotValid);
        EXPECT_EQ(owned->Count(), 1);
    }
}

TEST_F(LibraryFiles, LongNamesAreStoredWithTheirFirstFifty)
{
    TFresaLib lib;
    lib.AddRecord(Mill(std::string(60, 'x'), 6));
    lib.SaveFile(File("long.tlb"));
    TFresaLib back;
    ASSERT_TRUE(back.LoadFile(File("long.tlb"), nullptr, true, Reports));
    EXPECT_EQ(back.Record(0).Name, std::string(50, 'x'));
    // The caption cuts the name with its bracket at 51 characters.
    EXPECT_EQ(lib.Caption(back.Record(0)), std::string(50, 'x') + "(D 6)");
    EXPECT_EQ(lib.Caption(*Mill("D6", 6)), "D6(D 6)");
    EXPECT_EQ(TTornioLib().Caption(*Mill("N", 0.4)), "N (R 0.4)");
}

// The library form's name field holds a count byte and 50 characters: a count above 50 (which no
// program writes) reads as the whole field, and the records behind it stay in step.
TEST_F(LibraryFiles, NameCountsAboveFiftyReadTheFieldsFiftyCharacters)
{
    constexpr size_t CountAt = 29; // after number, speed, spindle, feed, plunge rate and coolant
    for (const uint8_t count : {uint8_t(51), uint8_t(200), uint8_t(255)}) {
        SCOPED_TRACE(int(count));
        TStreamWriter w;
        Mill(std::string(50, 'n'), 6)->SaveToStream(w, TToolForm::Library);
        Mill("next", 8)->SaveToStream(w, TToolForm::Library);
        std::vector<uint8_t> bytes = w.Bytes();
        bytes[CountAt] = count;
        WriteBytes("count.tlb", bytes);
        TFresaLib lib;
        ASSERT_EQ(lib.ReadFile(File("count.tlb")), TLibraryLoad::Loaded);
        EXPECT_EQ(Names(lib), (std::vector<std::string>{std::string(50, 'n'), "next"}));
        EXPECT_EQ(lib.Record(0).Diameter, 6);
        EXPECT_EQ(lib.Record(1).Diameter, 8);
    }
}

TEST_F(LibraryFiles, LatheCopyFirstReplacesTheOperationsToolOnlyWhenAsked)
{
    TTornioLib lib;
    auto first = std::make_unique<TDatiUtTornio>();
    first->Name = "lib";
    first->Diameter = 0.8;
    lib.AddRecord(std::move(first));
    lib.SaveFile(File("c.rlb"));
    for (bool copy : {false, true}) {
        TDatiUtTornio target;
        target.Name = "op";
        TTornioLib load;
        ASSERT_TRUE(load.LoadFile(File("c.rlb"), &target, copy, Reports));
        EXPECT_EQ(target.Name, copy ? "lib" : "op");
    }
    // A laser library never changes the operation's record.
    TLaserLib laser;
    laser.AddRecord(std::make_unique<TDatiLaser>());
    laser.SaveFile(File("c.llb"));
    TDatiLaser own;
    own.Name = "own";
    ASSERT_TRUE(TLaserLib().LoadFile(File("c.llb"), &own, true, Reports));
    EXPECT_EQ(own.Name, "own");
}

TEST(LibraryOrder, DropPutsTheDraggedRecordBeforeTheTarget)
{
    struct TCase {
        const char* Name;
        int32_t From, To;
        std::vector<std::string> Order;
    };
    const std::vector<TCase> cases = {
        {"third onto first", 2, 0, {"c", "a", "b"}}, {"first onto third", 0, 2, {"b", "a", "c"}},
        {"onto itself", 1, 1, {"a", "b", "c"}},      {"onto no item", 0, 3, {"a", "b", "c"}},
        {"from no item", -1, 0, {"a", "b", "c"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFresaLib lib;
        for (const char* n : {"a", "b", "c"})
            lib.AddRecord(Mill(n, 1));
        lib.MoveBefore(c.From, c.To);
        EXPECT_EQ(Names(lib), c.Order);
    }
}

TEST_F(LibraryFiles, AMissingConfiguredFileIsLookedForInTheToolsFolder)
{
    Config->ToolsDir = Dir.Path() + "/tools/";
    Config->ToolsLib = "/nowhere/Tools_mm.tlb";
    TFresaLib lib;
    EXPECT_EQ(LibraryFileToLoad(lib, *Config), Dir.Path() + "/tools/Tools_mm.tlb");
    EXPECT_EQ(Config->ToolsLib, Dir.Path() + "/tools/Tools_mm.tlb");
    EXPECT_EQ(MakeLibrary(otLabel), nullptr);
    EXPECT_NE(dynamic_cast<TTornioLib*>(MakeLibrary(otLatheRough).get()), nullptr);
}

} // namespace

namespace {

TEST(LatheInsert, OutlineOfASquareInsertWithItsNoseRounded)
{
    TDatiUtTornio tool;
    tool.Diameter = 0.4;
    tool.W1 = 10;
    tool.W2 = 10;
    const std::vector<TVector2D> outline = InsertOutline(tool, 0.001);
    ASSERT_GE(outline.size(), 7u);
    // The nose arc from (-0.4, 0) round the lower left to (0, -0.4), each point on the radius.
    EXPECT_NEAR(outline.front().X, -0.4, 1e-12);
    EXPECT_NEAR(outline.front().Y, 0, 1e-12);
    for (size_t i = 0; i + 4 < outline.size(); ++i) {
        EXPECT_NEAR(std::hypot(outline[i].X, outline[i].Y), 0.4, 1e-9);
        EXPECT_LE(outline[i].X, 1e-12);
        EXPECT_LE(outline[i].Y, 1e-12);
    }
    const size_t n = outline.size();
    const std::vector<std::pair<double, double>> corners = {{9.6, -0.4}, {9.6, 9.6}, {-0.4, 9.6}, {-0.4, 0}};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(outline[n - 4 + k].X, corners[k].first, 1e-12);
        EXPECT_NEAR(outline[n - 4 + k].Y, corners[k].second, 1e-12);
    }
}

TEST(LatheInsert, SummaryAndSpindleDirection)
{
    TEnglishTexts texts;
    TDatiUtTornio tool;
    tool.Name = "VNMG";
    tool.ToolType = 1;
    tool.Diameter = 0.4;
    tool.Flags = 2;
    const std::string summary = LatheToolSummary(tool);
    EXPECT_NE(summary.find(GetLangString(3105)), std::string::npos);
    EXPECT_EQ(summary.substr(summary.size() - GetLangString(3117).size()), GetLangString(3117));
    // The lathe modes Off, CW RPM, CW CSS, CCW RPM, CCW CSS as the writer reads a direction.
    const std::vector<int32_t> direction = {0, 1, 1, 2, 2};
    for (int32_t mode = 0; mode < 5; ++mode) {
        tool.Spindle = mode;
        EXPECT_EQ(SpindleDirection(tool, otLatheFinish), direction[size_t(mode)]) << mode;
    }
    TDatiUtFresa mill;
    mill.Spindle = 2;
    EXPECT_EQ(SpindleDirection(mill, otContour), 2);
}

} // namespace

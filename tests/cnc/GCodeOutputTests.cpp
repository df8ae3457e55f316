// The drawing's operations written by the program's G-code writer: each operation's tool and
// heights reach the program, a program the writer refuses writes no file and says why, and the
// post editor's test program is the expected one.
#include "UnitGCodeOutput.h"

#include "CncFakes.h"
#include "EnglishTexts.h"
#include "FakeServices.h"
#include "FileSizeLimit.h"
#include "GcodePeers.h"
#include "IniFile.h"
#include "JobProgress.h"
#include "QVLanguage.h"
#include "TempFolder.h"
#include "UnitConfig.h"
#include "UnitOpManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An operation of Type over (0,0,-1) to (10,0,-1), with a tool that can cut.
std::unique_ptr<TOpManagerField> MakeOp(uint8_t Type, const std::string& Description = "op")
{
    auto op = std::make_unique<TOpManagerField>(Type);
    op->Description = Description;
    op->Params->ZRapid = 2;
    op->Params->Tool->Feed = 100;
    op->Params->Tool->Feed2 = 50;
    auto curve = std::make_unique<TCurvaNci3d>();
    curve->AddVertex(TAVertice3d::CreateFull(0, {0, 0, -1}, {0, 0, 0}, 0));
    curve->AddVertex(TAVertice3d::CreateFull(0, {10, 0, -1}, {0, 0, 0}, 0));
    op->Curves.push_back(std::move(curve));
    return op;
}

struct GCodeOutput : testing::Test {
    TEnglishTexts Texts;
    TFakeMainWindow Window;
    TInstalledServices Installed{&Window};
    // What the outputs and the post's loads refused, for the command to show.
    TUserReports Reports;
    TOpGCodeWriter Writer;
    TInstalledWriter InstalledWriter{&Writer};
    TTempFolder Dir;

    void Post(const std::string& Text)
    {
        TMemIniFile ini;
        ini.Parse(Text);
        Writer.Writer.ReadPost(ini, "test", 1);
    }
    // The lines the start of a program writes for Op.
    TStringList StartLines(TOpManagerField& Op)
    {
        Writer.Clear();
        EXPECT_TRUE(Writer.BeginProgram(Op));
        return Writer.Writer.Output;
    }
};

// The spindle turns the way the tool's record says: mill records hold 1 clockwise and 2
// counter-clockwise, lathe records the item of their list (off, clockwise at a speed or a cutting
// speed, counter-clockwise at either); anything else starts no spindle.
TEST_F(GCodeOutput, SpindleChoicesOfEachToolKind)
{
    struct TCase {
        uint8_t Type;
        int32_t Spindle;
        TStringList Lines;
    };
    const TCase cases[] = {
        {otContour, 0, {}},         {otContour, 1, {"M3"}},    {otContour, 2, {"M4"}},
        {otContour, 3, {}},         {otContour, -1, {}},       {otLatheFinish, 0, {}},
        {otLatheFinish, 1, {"M3"}}, {otLatheRough, 2, {"M3"}}, {otLatheFinish, 3, {"M4"}},
        {otLatheRough, 4, {"M4"}},  {otLatheFinish, 5, {}},    {otDrill, 2, {"M4"}},
    };
    Post("[Start_of_file]\n1=[spindle_on]\n");
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Type) + " spindle " + std::to_string(c.Spindle));
        auto op = MakeOp(c.Type);
        op->Params->Tool->Spindle = c.Spindle;
        EXPECT_EQ(StartLines(*op), c.Lines);
    }
}

// The keywords read the operation's heights and its own kind of tool record.
TEST_F(GCodeOutput, KeywordsReadTheOperationAndItsTool)
{
    Post("[Start_of_file]\n1=([tool][toolname])\n2=[op_comment]\n3=[ref_height][depth][retract_height]\n"
         "4=[cutviewer_ltool]\n5=[dwell1][dwell2][gas_value][gas_delay][power1][power2]\n");
    auto mill = MakeOp(otContour, "outer");
    TParametriOperazione& p = *mill->Params;
    p.ZRapid = 5;
    p.ZDepthTot = -3;
    p.RetractOn = true;
    p.ZRetract = 1.5;
    auto& cutter = dynamic_cast<TDatiUtFresa&>(*p.Tool);
    cutter.ToolNumber = 3;
    cutter.Name = "v bit";
    cutter.Diameter = 6;
    cutter.Angle = 30;
    cutter.CornerRadius = 0.5;
    EXPECT_EQ(StartLines(*mill), (TStringList{"(T3 V BIT)", "(outer)", "R5.000 Z-3.000 Q1.500",
                                              "(TOOL/STANDARD, 30, 60, 6, 0.5,3)", "P0.0 P0.0 S0.0 S0.0"}));

    auto lathe = MakeOp(otLatheFinish, "");
    auto& insert = dynamic_cast<TDatiUtTornio&>(*lathe->Params->Tool);
    insert.ToolNumber = 2;
    insert.Name = "VNMG";
    insert.Diameter = 0.4;
    insert.A1 = 35;
    insert.A2 = 20;
    EXPECT_EQ(StartLines(*lathe), (TStringList{"(T2 VNMG)", "R2.000 Z0.000",
                                               "(TOOL/STANDARD, 35, 35, 0.4, 0,3)", "P0.0 P0.0 S0.0 S0.0"}));

    auto cut = MakeOp(otLaserCut, "");
    auto& laser = dynamic_cast<TDatiLaser&>(*cut->Params->Tool);
    laser.Dwell1 = 0.5f;
    laser.Dwell2 = 1.5f;
    laser.Gas = 1;
    laser.GasValue = 2;
    laser.GasDelay = 0.25f;
    laser.Speed = 80;
    laser.Spindle = 10; // the minimum power
    EXPECT_EQ(StartLines(*cut), (TStringList{"(T0)", "R2.000 Z0.000", "(TOOL/STANDARD, 0, 90, 0, 0,3)",
                                             "P0.5 P1.5 P2.0 P0.2 S80.0 S10.0"}));
}

// An operation repeated on a grid is written once for each copy, on the pages that repeat it;
// a repetition that is off, or stored on an operation no page repeats, writes one copy.
TEST_F(GCodeOutput, RepetitionReachesTheProgram)
{
    struct TCase {
        uint8_t Type;
        bool Enabled;
        int Copies;
    };
    const TCase cases[] = {
        {otContour, true, 6},  {otPocket, true, 6}, {otLaserCut, true, 6},    {otLaserPocket, true, 6},
        {otContour, false, 1}, {otDrill, true, 1},  {otLatheFinish, true, 1},
    };
    Post("[Default]\nXYZModal=1\n");
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Type) + (c.Enabled ? " on" : " off"));
        auto op = MakeOp(c.Type);
        op->Params->Enabled = c.Enabled ? 1 : 0;
        op->Params->CountX = 3;
        op->Params->CountY = 2;
        op->Params->DeltaX = 20;
        op->Params->DeltaY = 5;
        Writer.Clear();
        ASSERT_TRUE(Writer.BeginProgram(*op));
        Writer.WriteContour(*op);
        int copies = 0;
        for (const std::string& line : Writer.Writer.Output)
            copies += line.find(c.Type == otLatheFinish ? "Z10.000" : "X10.000") != std::string::npos ||
                      line.find("X30.000") != std::string::npos || line.find("X50.000") != std::string::npos;
        EXPECT_EQ(copies, c.Type == otLatheFinish ? 1 : c.Copies)
            << testing::PrintToString(Writer.Writer.Output);
    }
}

// A laser cut that is the first operation written runs [BeforeLaserRapidMove], also after a
// switched-off operation; one written after another does not.
TEST_F(GCodeOutput, TheFirstLaserCutWrittenRunsItsSection)
{
    Post("[BeforeLaserRapidMove]\n1=M3 S0\n");
    Writer.Writer.SetFileName(Dir.Path() + "/part.nc");
    for (const bool firstOn : {false, true}) {
        SCOPED_TRACE(firstOn ? "after a laser cut" : "after a switched-off laser cut");
        TOpManager manager;
        manager.AddOperation(MakeOp(otLaserCut)).Disabled = !firstOn;
        manager.AddOperation(MakeOp(otLaserCut));
        ASSERT_TRUE(manager.WriteAllGCode(false, Reports));
        const std::string program = ReadFile(Dir.Path() + "/part.nc");
        size_t runs = 0;
        for (size_t at = program.find("M3 S0"); at != std::string::npos; at = program.find("M3 S0", at + 1))
            ++runs;
        EXPECT_EQ(runs, 1u) << program;
    }
}

// The writer refuses what a machine would run wrongly, and a file that cannot be written: the
// user is told why, and no program is left behind.
TEST_F(GCodeOutput, ARefusedProgramWritesNoFileAndSaysWhy)
{
    struct TCase {
        const char* Name;
        double Feed;
        const char* Folder; // under the test folder
        const char* Said;
        bool DiskFull = false;    // an old program is there and the new one does not fit
        bool BadTemplate = false; // a post line whose keyword has no number to write
    };
    const TCase cases[] = {
        {"feed 0", 0, "",
         "\"Contour T0 D0 () refused\" cannot be written: its feed must be a number above 0."},
        {"no such folder", 100, "/missing", "Cannot write"},
        {"a full disk", 100, "", "Cannot write", true},
        {"a failing template line", 100, "", "The post's line \"[cutviewer_ltool]\" cannot be written", false,
         true},
    };
    const std::string old = "G0 X1\r\nM30\r\n";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Dir.Path() + c.Folder + "/part.nc";
        if (c.BadTemplate)
            Post("[Start_of_file]\n1=[cutviewer_ltool]\n");
        Writer.Writer.SetFileName(file);
        for (const bool all : {true, false}) {
            if (c.DiskFull)
                std::ofstream(file, std::ios::binary) << old;
            else
                std::filesystem::remove(file);
            TOpManager manager;
            TOpManagerField& op = manager.AddOperation(MakeOp(otContour, "refused"));
            op.Params->Tool->Feed = c.Feed;
            if (c.BadTemplate)
                op.Params->Tool->Diameter = std::nan("");
            CurrentOp = &op;
            Reports.clear();
            {
                const std::optional<TFileSizeLimit> limit =
                    c.DiskFull ? std::optional<TFileSizeLimit>(std::in_place, 20) : std::nullopt;
                EXPECT_FALSE(all ? manager.WriteAllGCode(false, Reports)
                                 : manager.WriteCurrentGCode(false, Reports));
            }
            CurrentOp = nullptr;
            ASSERT_EQ(Reports.size(), 1u);
            EXPECT_NE(Reports[0].Text.find(c.Said), std::string::npos) << Reports[0].Text;
            if (c.DiskFull)
                EXPECT_EQ(ReadFile(file), old);
            else
                EXPECT_FALSE(std::filesystem::exists(file));
        }
    }
}

// A post file that is there but cannot be read leaves the writer on the defaults, which are not
// the machine's dialect: no program is written, the old one is kept, and the user is told which
// file could not be read and why, until a post is read again.
TEST_F(GCodeOutput, AnUnreadablePostWritesNoProgramAndSaysWhy)
{
    const std::string pst = Dir.Path() + "/data/pst/";
    std::filesystem::create_directories(pst + "Folder.pst");
    std::ofstream(pst + "Huge.pst").flush();
    std::filesystem::resize_file(pst + "Huge.pst", uintmax_t(2) << 30); // sparse: takes no room
    std::filesystem::copy_file(ProgramFolder() + "/pst/ISO.pst", pst + "ISO.pst");
    ::setenv("RASTREL_DATA_DIR", (Dir.Path() + "/data").c_str(), 1);
    TAppConfig config;
    ::unsetenv("RASTREL_DATA_DIR");
    AppConfig = &config;
    struct TCase {
        const char* Post;
        const char* Why;
    };
    const TCase cases[] = {
        {"Folder", "Folder.pst\" is not a file."},
        {"Huge", "Huge.pst\" holds 2048 MB"},
    };
    const std::string file = Dir.Path() + "/part.nc";
    const std::string old = "G0 X1\r\nM30\r\n";
    Writer.Writer.SetFileName(file);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Post);
        config.Pst = c.Post;
        Reports.clear();
        EXPECT_THROW(Writer.Writer.LoadPost(config.DataDir, Reports), EPostFileError);
        for (const uint8_t type : {otContour, otLaserEngrave})
            for (const bool all : {true, false}) {
                SCOPED_TRACE(std::to_string(type) + (all ? " all" : " current"));
                std::ofstream(file, std::ios::binary) << old;
                TOpManager manager;
                TOpManagerField& op = manager.AddOperation(MakeOp(type));
                op.Curves.front()->Code = type == otLaserEngrave ? 78 : 0;
                CurrentOp = &op;
                Reports.clear();
                EXPECT_FALSE(all ? manager.WriteAllGCode(false, Reports)
                                 : manager.WriteCurrentGCode(false, Reports));
                CurrentOp = nullptr;
                // The post's fault, not the engraving the defaults cannot write.
                ASSERT_EQ(Reports.size(), 1u);
                EXPECT_EQ(Reports[0].Icon, TMsgIcon::Error);
                EXPECT_EQ(Reports[0].Text.rfind(GetLangString(783) + "\n", 0), 0u) << Reports[0].Text;
                EXPECT_NE(Reports[0].Text.find(pst + c.Why), std::string::npos) << Reports[0].Text;
                EXPECT_NE(Reports[0].Text.find("No G-code is written"), std::string::npos) << Reports[0].Text;
                EXPECT_EQ(ReadFile(file), old);
            }
        // Nor by the writer when asked directly.
        auto op = MakeOp(otContour);
        EXPECT_THROW(Writer.Writer.BeginProgram(GCodeOperationOf(*op)), EGCodeError);
    }
    // A post read again writes programs again.
    config.Pst = "ISO";
    Reports.clear();
    Writer.Writer.LoadPost(config.DataDir, Reports);
    EXPECT_EQ(Writer.PostFault(), "");
    TOpManager manager;
    manager.AddOperation(MakeOp(otContour));
    EXPECT_TRUE(manager.WriteAllGCode(false, Reports));
    EXPECT_TRUE(Reports.empty());
    EXPECT_NE(ReadFile(file), old);
    AppConfig = nullptr;
}

// A laser engraving the user breaks off writes nothing and says nothing more: the progress has
// asked already.
TEST_F(GCodeOutput, ABrokenOffEngravingWritesNothing)
{
    struct TBreaking : TJobProgress {
        void Begin() override {}
        void Report(int64_t, int64_t) override { throw EUserBreak(); }
        void End() override {}
    } breaking;
    Post("[Default]\nDialect=LASER\n[LaserEngFeedMove]\n1=[gcode][x][y][laser_power]\n");
    Writer.Writer.Progress = &breaking;
    const std::string file = Dir.Path() + "/part.nc";
    Writer.Writer.SetFileName(file);
    TOpManager manager;
    TOpManagerField& op = manager.AddOperation(MakeOp(otLaserEngrave));
    op.Curves.front()->Code = 78;
    EXPECT_FALSE(manager.WriteAllGCode(false, Reports));
    EXPECT_TRUE(Reports.empty());
    EXPECT_FALSE(std::filesystem::exists(file));
    Writer.Writer.Progress = &NoProgress();
}

// The post editor's test: the contour, or the holes of drilling cycle 1, of the saved post, with
// the writer's own output file kept.
TEST_F(GCodeOutput, PostTestWritesTheExpectedProgram)
{
    std::filesystem::create_directories(Dir.Path() + "/data/pst");
    std::filesystem::copy_file(ProgramFolder() + "/pst/ISO.pst", Dir.Path() + "/data/pst/ISO.pst");
    ::setenv("RASTREL_DATA_DIR", (Dir.Path() + "/data").c_str(), 1);
    TAppConfig config;
    ::unsetenv("RASTREL_DATA_DIR");
    config.Pst = "ISO";
    AppConfig = &config;
    Writer.Writer.SetFileName("/machine/part.nc");
    for (const bool cycle : {false, true}) {
        SCOPED_TRACE(cycle ? "cycle" : "contour");
        const std::string written = WritePostTest(Writer, cycle, config.DataDir, Dir.Path() + "/", Reports);
        EXPECT_EQ(written, Dir.Path() + "/test.nc");
        const std::string expected =
            std::string(RASTREL_TEST_DATA) + "/cnc/post-test-iso" + (cycle ? "-cycle" : "") + ".nc";
        const std::string program = ReadFile(written);
        EXPECT_EQ(program, ReadFile(expected));
        std::string lines = program;
        lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
        const TPeerReading rs274 = ReadWithRs274(lines, TArcCentres::Absolute);
        EXPECT_TRUE(rs274.Accepted) << rs274.Error;
        EXPECT_EQ(Writer.OutputFileName(), "/machine/part.nc");
        EXPECT_EQ(GCodeWriter, &Writer);
    }
    // A test that cannot be written says so and names no file.
    EXPECT_EQ(WritePostTest(Writer, false, config.DataDir, Dir.Path() + "/missing/", Reports), "");
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_NE(Reports[0].Text.find("Cannot write"), std::string::npos);
    EXPECT_EQ(Writer.OutputFileName(), "/machine/part.nc");
    AppConfig = nullptr;
}

} // namespace

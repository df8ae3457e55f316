/*
 * Checks how TPostProcessor reads post-processor settings. ReadText parses a text into an
 * in-memory ini file and calls ReadPost on it, so most tests state keys and then check the fields
 * set, the defaults kept for absent or refused values, and the Warnings those values raise.
 * TNumberFormat is held to snprintf's output with the same spec, and to the C form of numbers
 * under a German numeric locale. The shipped ISO and GRBL posts and the section help file are read
 * from the program folder. LoadPostTest gives each test a temporary data folder and a fresh global
 * TAppConfig, writes post and language files there, and checks what LoadPost does to the config,
 * the page hooks, the reports and LoadFault.
 */
#include "UnitPst.h"

#include "FakeServices.h"
#include "IniFile.h"
#include "QVLanguage.h"
#include "TempFolder.h"
#include "UnitConfig.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Parses Text into an in-memory ini and reads it as the post named "Test". Units 1 selects the MM
// keys and formats, and 0 the INCH ones. Returns Post so a case's Check can take it directly.
TPostProcessor& ReadText(TPostProcessor& Post, const std::string& Text, uint8_t Units = 1)
{
    TMemIniFile ini;
    ini.Parse(Text);
    Post.ReadPost(ini, "Test", Units);
    return Post;
}

// The posts installed beside the executables.
std::string ShippedPost(const std::string& Name)
{
    return ProgramFolder() + "/pst/" + Name;
}

} // namespace

TEST(PostFile, NoFileIsAWorkingIsoPost)
{
    TPostProcessor post;
    // An empty text stands for a missing file: every field takes its default, which together make
    // a complete ISO post.
    ReadText(post, "");
    EXPECT_EQ(post.Dialect, pdISO);
    EXPECT_FALSE(post.OutputSeq);
    EXPECT_EQ(post.Separator, " ");
    EXPECT_EQ(post.FileExtension, "nc");
    EXPECT_EQ(post.StartComment, "(");
    EXPECT_EQ(post.EndComment, ")");
    EXPECT_EQ(post.MotionCode, (std::array<std::string, 4>{"G0", "G1", "G2", "G3"}));
    EXPECT_EQ(post.AxisFormat.Format(10.0), "10.000");
    EXPECT_EQ(post.FeedFormat.Format(50.0), "50.0");
    EXPECT_EQ(post.AxisFormat.Spec, "%1.3f");
    EXPECT_EQ(post.ToolFormat.Spec, "%1.1d");
    EXPECT_EQ(post.ArcCenter, 1);
    EXPECT_EQ(post.MaxLinesSection, 20);
    EXPECT_EQ(post.UnitPrefix, "MM");
    EXPECT_TRUE(post.CycleExploded[0]);

    // The same post is read again in inches: the prefix turns to INCH, and the defaults take four
    // axis decimals and two feed decimals.
    ReadText(post, "", 0);
    EXPECT_EQ(post.UnitPrefix, "INCH");
    EXPECT_EQ(post.AxisFormat.Format(1.0), "1.0000");
    EXPECT_EQ(post.FeedFormat.Format(1.0), "1.00");
}

// Each case: the file's text and what must hold after reading it.
TEST(PostFile, KeysReadByTheProfileRules)
{
    struct TCase {
        const char* Name;
        const char* Text;
        std::function<void(const TPostProcessor&)> Check;
    };
    // Each case reads a fresh TPostProcessor, so no value carries over. Section and key names
    // match regardless of case, as "[default]" and "dialect" show, but the dialect value must
    // match exactly, so "iso" gives pdOther.
    const TCase cases[] = {
        {"dialect compared exactly", "[Default]\nDialect=iso\n",
         [](const auto& p) { EXPECT_EQ(p.Dialect, pdOther); }},
        {"each dialect", "[Default]\nDialect=SBO\n", [](const auto& p) { EXPECT_EQ(p.Dialect, pdSBO); }},
        {"lathe wins over the dialect", "[default]\ndialect=HEI\nMachineType=Lathe\n",
         [](const auto& p) { EXPECT_EQ(p.Dialect, pdLathe); }},
        {"extension lower-cased", "[Default]\nFile_extension=TAP\n",
         [](const auto& p) { EXPECT_EQ(p.FileExtension, "tap"); }},
        {"arc codes modal alone", "[Default]\nG2-G3Modal=1\n",
         [](const auto& p) {
             // ModalG follows MotionCode's order G0, G1, G2, G3, so the arc key sets only the last
             // two.
             EXPECT_EQ(p.ModalG, (std::array<bool, 4>{false, false, true, true}));
         }},
        {"GModal is the default of the three", "[Default]\nGModal=1\nG1Modal=0\n",
         [](const auto& p) {
             // GModal=1 is taken where no key of its own is given, and the explicit G1Modal=0
             // overrides it for G1 alone.
             EXPECT_EQ(p.ModalG, (std::array<bool, 4>{true, false, true, true}));
         }},
        {"numbered lines with gaps, up to MaxLinesSection",
         "[Default]\nMaxLinesSection=3\n[Start_of_file]\n1=a\n3=b\n4=c\n",
         [](const auto& p) {
             // With MaxLinesSection=3 only keys 1 to 3 are tried: the missing 2 is passed over, 3
             // is kept, and 4 lies past the limit.
             EXPECT_EQ(p.Section(psStartOfFile), (TStringList{"a", "b"}));
         }},
        {"comment stops at the first gap", "[Post Comment]\n1=one\n2=two\n4=four\n",
         [](const auto& p) {
             // Unlike a section, the comment is read from 1 up to the first missing key, so 4 is
             // never reached after the missing 3.
             EXPECT_EQ(p.PostComment, (TStringList{"one", "two"}));
         }},
        {"no spaces", "[Default]\nSpaces=0\n", [](const auto& p) { EXPECT_EQ(p.Separator, ""); }},
        {"a word is not a Boolean", "[Default]\nSpaces=False\n",
         [](const auto& p) { EXPECT_EQ(p.Separator, " "); }},
        {"hexadecimal integers", "[Block Numbering]\nSeqStart=0x10\n",
         [](const auto& p) { EXPECT_EQ(p.SeqCounter, 16); }},
        {"blanks and quotes around values", "[MCode]\nSpindleCW = \" M03 \" \nSpindleOff='M05'\n",
         [](const auto& p) {
             // Blanks around a value are trimmed and then double or single quotes are removed;
             // blanks inside the quotes are kept.
             EXPECT_EQ(p.SpindleCW, " M03 ");
             EXPECT_EQ(p.SpindleOff, "M05");
         }},
        {"one scale sets ScaleActive", "[X Axis]\nScale=2\n",
         [](const auto& p) {
             // A scale on one axis is enough to set ScaleActive, and the other axes keep 1.0.
             EXPECT_TRUE(p.ScaleActive);
             EXPECT_EQ(p.YScale, 1.0);
         }},
        {"unit keys by prefix", "[Units]\nMM_FormatAxis=2.2\nMM_GCode=G21\nINCH_GCode=G20\n",
         [](const auto& p) {
             // With Units 1 only MM_ keys count, so INCH_GCode is ignored. "2.2" gives two
             // decimals, so 1.0 is written as "1.00".
             EXPECT_EQ(p.AxisFormat.Format(1.0), "1.00");
             EXPECT_EQ(p.UnitGCode, "G21");
         }},
        {"feed-move sections flagged", "[BeforeLastFeedMove]\n2=M7\n",
         [](const auto& p) {
             EXPECT_EQ(p.HasFeedMoveSection, (std::array<bool, 4>{false, false, true, false}));
         }},
        {"cycle lists", "[Cycle_2]\nExploded=0\nCycle_def=G83\nCycle_move=[x][y]\nAfterCycle_cancel=G80\n",
         [](const auto& p) {
             // [Cycle_2] fills index 1 of the cycle arrays, and index 0 stays empty.
             EXPECT_FALSE(p.CycleExploded[1]);
             EXPECT_EQ(p.CycleDef[1], (TStringList{"G83"}));
             EXPECT_EQ(p.CycleMove[1], (TStringList{"[x][y]"}));
             EXPECT_EQ(p.CycleCancel[1], (TStringList{"G80"}));
             EXPECT_TRUE(p.CycleMove[0].empty());
         }},
        {"diameter mode and home", "[X Axis]\nX_Mode=Diameter\n[HomePosition]\nX=7.5\n",
         [](const auto& p) {
             // With only X given under [HomePosition], HomeZ keeps its default 1.0.
             EXPECT_TRUE(p.DiameterMode);
             EXPECT_EQ(p.HomeX, 7.5);
             EXPECT_EQ(p.HomeZ, 1.0);
         }},
        {"rapid word", "[Feed]\nRapid=FMAX\n", [](const auto& p) { EXPECT_TRUE(p.HasRapidWord); }},
        {"Windows-1252 text", "[Post Comment]\n1=\xB0 Grad\n",
         [](const auto& p) { EXPECT_EQ(p.PostComment, (TStringList{"\xC2\xB0 Grad"})); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPostProcessor post;
        c.Check(ReadText(post, c.Text));
    }
}

// Values that would inject into a number format, allocate without bound, probe keys for ever or
// drop arc centres read as their defaults; the arc keys, which change how arcs are written, are
// said in a warning.
TEST(PostFile, BadValuesReadAsDefaults)
{
    struct TCase {
        const char* Text;
        std::function<void(const TPostProcessor&)> Check;
        const char* Warning = nullptr;
    };
    // Format specs with letters, a nine-digit width, a precision of 99, a negative value or a
    // missing part are refused and leave the default spec. MaxLinesSection 2147483648 does not fit
    // an int32 and falls back to 20, while 2147483647 is held to 999.
    const TCase cases[] = {
        {"[Units]\nMM_FormatAxis=1.3s%s\n", [](const auto& p) { EXPECT_EQ(p.AxisFormat.Spec, "%1.3f"); }},
        {"[Units]\nMM_FormatF=999999999.3\n", [](const auto& p) { EXPECT_EQ(p.FeedFormat.Spec, "%1.1f"); }},
        {"[Units]\nMM_FormatDwell=1.99\n", [](const auto& p) { EXPECT_EQ(p.DwellFormat.Spec, "%1.1f"); }},
        {"[Tool]\nFormat=-1\n", [](const auto& p) { EXPECT_EQ(p.ToolFormat.Spec, "%1.1d"); }},
        {"[Rotary Axis]\nFormat=1.\n", [](const auto& p) { EXPECT_EQ(p.RotaryFormat.Spec, "%1.3f"); }},
        {"[Rotary Axis]\nFormat=.3\n", [](const auto& p) { EXPECT_EQ(p.RotaryFormat.Spec, "%1.3f"); }},
        {"[Default]\nMaxLinesSection=2147483648\n", [](const auto& p) { EXPECT_EQ(p.MaxLinesSection, 20); }},
        {"[Default]\nMaxLinesSection=2147483647\n", [](const auto& p) { EXPECT_EQ(p.MaxLinesSection, 999); }},
        // Below 0 would empty every section, the start's arc mode too.
        {"[Default]\nMaxLinesSection=-5\n[Start_of_file]\n1=G90.1\n",
         [](const auto& p) {
             EXPECT_EQ(p.MaxLinesSection, 20);
             EXPECT_EQ(p.Section(psStartOfFile), TStringList{"G90.1"});
         },
         "MaxLinesSection=-5 "},
        {"[Block Numbering]\nSeqInc=0\n", [](const auto& p) { EXPECT_EQ(p.SeqInc, 1); }, "SeqInc=0 "},
        {"[Block Numbering]\nSeqInc=-10\n", [](const auto& p) { EXPECT_EQ(p.SeqInc, 1); }, "SeqInc=-10 "},
        {"[Block Numbering]\nSeqStart=-3\n", [](const auto& p) { EXPECT_EQ(p.SeqStart, 1); }, "SeqStart=-3 "},
        {"[Block Numbering]\nSeqStart=2147483000\nSeqInc=1000\n",
         [](const auto& p) { EXPECT_EQ(p.SeqStart, 2147483000); }},
        // Brackets that do not pair: the section and the line are named.
        {"[Tool_change]\n3=M5\n4=[tool M6\n", [](const auto&) {}, "[Tool_change] 4=[tool M6:"},
        {"[End_of_file]\n1=tool] M6 [speed\n", [](const auto&) {}, "[End_of_file] 1=tool] M6 [speed:"},
        {"[Start_of_file]\n1=[[tool]]\n", [](const auto&) {}, "[Start_of_file] 1=[[tool]]:"},
        {"[Cycle_2]\nCycle_def=G83[x][y\n", [](const auto&) {}, "[Cycle_2] Cycle_def=G83[x][y:"},
        {"[Start_of_file]\n1=[tool] M6 [speed][spindle_on]\n", [](const auto&) {}},
        // No comment form a controller reads: texts from files are left out, and the user told.
        {"[Default]\nStartComment=\nEndComment=\n", [](const auto& p) { EXPECT_FALSE(p.HasCommentForm()); },
         "StartComment= EndComment= "},
        {"[Default]\nStartComment=(\nEndComment=\n", [](const auto& p) { EXPECT_FALSE(p.HasCommentForm()); },
         "StartComment=( EndComment= "},
        {"[Default]\nStartComment=;\nEndComment=\n", [](const auto& p) { EXPECT_TRUE(p.HasCommentForm()); }},
        {"[ArcDef]\nArcCenter=9\n", [](const auto& p) { EXPECT_EQ(p.ArcCenter, 1); }, "ArcCenter=9 "},
        {"[ArcDef]\nArcCenter=0\n", [](const auto& p) { EXPECT_EQ(p.ArcCenter, 1); }, "ArcCenter=0 "},
        {"[ArcDef]\nArcOutput=3\n", [](const auto& p) { EXPECT_EQ(p.ArcOutput, 0); }, "ArcOutput=3 "},
        {"[ArcDef]\nArcOutput=-1\n", [](const auto& p) { EXPECT_EQ(p.ArcOutput, 0); }, "ArcOutput=-1 "},
        {"[ArcDef]\nArcOutput=2\nArcCenter=4\n",
         [](const auto& p) {
             // Inside their ranges the arc values stand without a warning: ArcOutput 2 and
             // ArcCenter 4 pass, while ArcCenter 0 or 9 and ArcOutput -1 or 3 fall back.
             EXPECT_EQ(p.ArcOutput, 2);
             EXPECT_EQ(p.ArcCenter, 4);
         }},
        {"[X Axis]\nScale=nan\n", [](const auto& p) { EXPECT_FALSE(p.ScaleActive); }},
        {"[Default]\nEndComment=)\rG0 Z-5\n", [](const auto& p) { EXPECT_EQ(p.EndComment, ")"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TPostProcessor post;
        c.Check(ReadText(post, c.Text));
        // A case without Warning must raise none. A case with one must raise exactly one warning
        // holding that text, matched as a substring because the warning carries more.
        if (!c.Warning) {
            EXPECT_TRUE(post.Warnings.empty());
            continue;
        }
        ASSERT_EQ(post.Warnings.size(), 1u);
        EXPECT_NE(post.Warnings[0].find(c.Warning), std::string::npos) << post.Warnings[0];
    }
}

TEST(PostFile, LongValuesAreCut)
{
    // A 5000-character line is kept but cut to MaxPstValueLength characters.
    TPostProcessor post;
    ReadText(post, "[Start_of_file]\n1=" + std::string(5000, 'M') + "\n");
    ASSERT_EQ(post.Section(psStartOfFile).size(), 1u);
    EXPECT_EQ(post.Section(psStartOfFile)[0].size(), MaxPstValueLength);
}

// The formats behave as printf's in the C locale, which other programs' posts were written for.
TEST(PostFile, NumberFormatsAsPrintf)
{
    // Each spec is checked against snprintf with the same spec. At three decimals, 0.0005 and
    // 0.00049 sit on either side of half the last digit, and at zero decimals 2.5 and 3.5 lie
    // exactly halfway.
    const char* formats[] = {"1.3", "1.4", "1.1", "0.0", "8.3", "08.3", "1", "12.12", "3.0"};
    const double values[] = {0.0, 10.0, 0.5, -2.25, 0.0005, 0.00049, 1e6, 123.456789, -7.0, 2.5, 3.5};
    for (const char* text : formats) {
        TNumberFormat f;
        ASSERT_TRUE(TNumberFormat::Parse(text, false, f)) << text;
        for (double v : values) {
            char expected[64];
            std::snprintf(expected, sizeof expected, f.Spec.c_str(), v);
            EXPECT_EQ(f.Format(v), expected) << text << " " << v;
        }
    }
    const char* intFormats[] = {"1.1", "2.2", "3", "03"};
    for (const char* text : intFormats) {
        TNumberFormat f;
        ASSERT_TRUE(TNumberFormat::Parse(text, true, f)) << text;
        for (int v : {0, 1, 7, 12, 123, -4}) {
            char expected[64];
            std::snprintf(expected, sizeof expected, f.Spec.c_str(), v);
            EXPECT_EQ(f.Format(static_cast<int64_t>(v)), expected) << text << " " << v;
        }
    }
    // A value that rounds to zero is written without a minus.
    TNumberFormat f;
    // printf writes -0.0004 as "-0.000", but Format drops the sign once the value rounds to zero.
    TNumberFormat::Parse("1.3", false, f);
    EXPECT_EQ(f.Format(-0.0004), "0.000");
    EXPECT_EQ(f.Format(-0.0), "0.000");
}

TEST(PostFile, NumbersIgnoreTheLocale)
{
    // The returned string may be overwritten by the next setlocale call, so it is copied before
    // the locale changes.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // A German numeric locale uses a comma as its decimal mark, so a parse or format that followed
    // the locale would fail on "2.5" or give "1,500".
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_FAIL() << "the German locale is missing (scripts/install-deps makes it)";
    TPostProcessor post;
    ReadText(post, "[X Axis]\nScale=2.5\n");
    EXPECT_EQ(post.XScale, 2.5);
    EXPECT_EQ(post.AxisFormat.Format(1.5), "1.500");
    // Restored last. An EXPECT failure does not return early, so this line still runs.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// The shipped posts: their arcs must be read the way they are written, and the GRBL post may
// hold no word a GRBL controller refuses.
TEST(PostFile, ShippedPosts)
{
    // The ISO post needs ArcCenter 1 together with a G90.1 line somewhere in its start section,
    // and a post format version of at least 3.
    TMemIniFile iso(ShippedPost("ISO.pst"));
    ASSERT_TRUE(iso.Load());
    TPostProcessor p;
    p.ReadPost(iso, "ISO", 1);
    EXPECT_EQ(p.ArcCenter, 1);
    EXPECT_EQ(p.Dialect, pdISO);
    EXPECT_GE(p.PstVersion, 3);
    bool absoluteCentres = false;
    for (const std::string& line : p.Section(psStartOfFile))
        absoluteCentres |= line.find("G90.1") != std::string::npos;
    EXPECT_TRUE(absoluteCentres);

    TMemIniFile grblIni(ShippedPost("GRBL.pst"));
    ASSERT_TRUE(grblIni.Load());
    // The GRBL post needs ArcCenter 2 and no cutter compensation words. Spindle and coolant must
    // be the separate M3 and M8 rather than M13, no section may hold M6 or [progn], and the end
    // section must close with M2.
    TPostProcessor g;
    g.ReadPost(grblIni, "GRBL", 1);
    EXPECT_EQ(g.ArcCenter, 2);
    EXPECT_EQ(g.CCompLeft, "");
    EXPECT_EQ(g.CCompRight, "");
    EXPECT_EQ(g.SpindleCWCoolOn.find("M13"), std::string::npos);
    EXPECT_EQ(g.SpindleCW, "M3");
    EXPECT_EQ(g.CoolantOn, "M8");
    for (const TStringList& section : g.Sections)
        for (const std::string& line : section) {
            EXPECT_EQ(line.find("M6"), std::string::npos) << line;
            EXPECT_EQ(line.find("[progn]"), std::string::npos) << line;
        }
    ASSERT_FALSE(g.Section(psEndOfFile).empty());
    EXPECT_EQ(g.Section(psEndOfFile).back(), "M2");

    // The section help file must hold a nonempty Desc for every name in PstSectionNames.
    TMemIniFile help(ShippedPost("PstComment.txt"));
    ASSERT_TRUE(help.Load());
    for (const char* name : PstSectionNames)
        EXPECT_FALSE(help.ReadString(name, "Desc", "").empty()) << name;
}

namespace {

class LoadPostTest : public ::testing::Test {
protected:
    // RASTREL_DATA_DIR points at the temporary folder before the config is made, and the global
    // AppConfig points at that config. The hooks record the caption each translation reads ("?" if
    // absent) and the extension each loaded post shows.
    void SetUp() override
    {
        ::setenv("RASTREL_DATA_DIR", Dir.Path().c_str(), 1);
        Config = std::make_unique<TAppConfig>();
        AppConfig = Config.get();
        std::filesystem::create_directories(Dir.Path() + "/pst");
        PageHooks.Translate = [this](const TMemIniFile& texts) {
            Translated.push_back(texts.ReadString("frmToolWin", "lblPstExt.Caption", "?"));
        };
        PageHooks.Loaded = [this](const TPostProcessor& p) { Shown.push_back(p.FileExtension); };
    }
    void TearDown() override
    {
        // The global is cleared here because Config, which owns the object, is destroyed after
        // TearDown.
        AppConfig = nullptr;
        ::unsetenv("RASTREL_DATA_DIR");
    }
    void Write(const std::string& Name, const std::string& Text) const
    {
        // Written in binary, so the text reaches the file byte for byte.
        std::ofstream(Dir.Path() + "/pst/" + Name, std::ios::binary) << Text;
    }

    TTempFolder Dir;
    std::unique_ptr<TAppConfig> Config;
    std::vector<std::string> Translated, Shown;
    // What the loads tell the post page.
    TPostPageHooks PageHooks;
    // What the loads reported, for the command to show.
    TUserReports Reports;
};

} // namespace

TEST_F(LoadPostTest, ReadsTheConfiguredPostAndItsTexts)
{
    // Mill.lng beside Mill.pst carries the post's own texts, read here as the translation
    // "Endung". MachineType=Lathe turns on the config's LatheMode.
    Write("Mill.pst", "[Default]\nFile_extension=TAP\nMachineType=Lathe\n");
    Write("Mill.lng", "[frmToolWin]\nlblPstExt.Caption=Endung\n");
    Write("Plain.pst", "[Default]\nFile_extension=ngc\n");
    Config->Pst = "Mill";
    TPostProcessor post;
    post.PageHooks = &PageHooks;
    post.LoadPost(Dir.Path(), Reports);
    EXPECT_EQ(post.PostName, "Mill");
    EXPECT_EQ(post.FileExtension, "tap");
    EXPECT_TRUE(Config->LatheMode);
    EXPECT_TRUE(Config->PostLangApplied);
    EXPECT_EQ(Translated, (std::vector<std::string>{"Endung"}));
    EXPECT_EQ(Shown, (std::vector<std::string>{"tap"}));

    // A post without texts of its own brings the configured language back, once.
    Config->Pst = "Plain";
    // Plain has no .lng, so PostLangApplied is cleared. The third load, of the same post, still
    // calls Loaded, so Shown holds one entry per load.
    post.LoadPost(Dir.Path(), Reports);
    EXPECT_FALSE(Config->LatheMode);
    EXPECT_FALSE(Config->PostLangApplied);
    EXPECT_EQ(post.FileExtension, "ngc");
    post.LoadPost(Dir.Path(), Reports);
    EXPECT_EQ(Shown.size(), 3u);
}

// A post whose arcs are read otherwise than written is loaded and used, and the user told so.
TEST_F(LoadPostTest, UnknownArcValuesAreShownWhenLoaded)
{
    Write("Odd.pst", "[Default]\nFile_extension=ngc\n[ArcDef]\nArcCenter=9\n");
    Config->Pst = "Odd";
    TFakeMainWindow window;
    TInstalledServices installed(&window);
    TPostProcessor post;
    post.PageHooks = &PageHooks;
    // ArcCenter=9 falls back to 1 and the post is still shown; one warning report names both the
    // file and the key.
    post.LoadPost(Dir.Path(), Reports);
    EXPECT_EQ(post.ArcCenter, 1);
    EXPECT_EQ(Shown, (std::vector<std::string>{"ngc"}));
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].Icon, TMsgIcon::Warning);
    EXPECT_NE(Reports[0].Text.find("Odd.pst"), std::string::npos);
    EXPECT_NE(Reports[0].Text.find("ArcCenter=9"), std::string::npos);

    // Mended, the post loads without a word.
    Write("Odd.pst", "[ArcDef]\nArcCenter=2\n");
    // Reports is not cleared between loads, so its size staying at 1 shows the mended post added
    // nothing.
    post.LoadPost(Dir.Path(), Reports);
    EXPECT_EQ(Reports.size(), 1u);
}

// A huge post file was read whole, and the allocation's failure escaped: it is refused by its
// size, naming the file. The file is sparse and takes no room on the disk.
TEST_F(LoadPostTest, UnreadablePostIsReported)
{
    // A directory named Broken.pst stands where a post file is looked for.
    std::filesystem::create_directories(Dir.Path() + "/pst/Broken.pst");
    const std::string huge = Dir.Path() + "/pst/Huge.pst";
    std::ofstream(huge).flush();
    // 2 << 30 bytes is 2048 MB, past the 16 MB limit the report names.
    std::filesystem::resize_file(huge, uintmax_t(2) << 30);
    struct TCase {
        const char* Post;
        std::string Said;
    };
    const TCase cases[] = {
        {"Broken", "\"" + Dir.Path() + "/pst/Broken.pst\" is not a file."},
        {"Huge",
         "\"" + huge +
             "\" holds 2048 MB, more than any settings, language or post-processor file (at most 16 MB): it "
             "was not read."},
    };
    TFakeMainWindow window;
    TInstalledServices installed(&window);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Post);
        Reports.clear();
        Config->Pst = c.Post;
        TPostProcessor post;
        post.PageHooks = &PageHooks;
        // Both cases throw EPostFileError after one report made of a language text, a newline and
        // the detail. The post keeps its ISO defaults, and LoadFault holds the report's text.
        EXPECT_THROW(post.LoadPost(Dir.Path(), Reports), EPostFileError);
        ASSERT_EQ(Reports.size(), 1u);
        EXPECT_EQ(Reports[0].Text, GetLangString(783) + "\n" + c.Said);
        EXPECT_EQ(post.Dialect, pdISO);
        EXPECT_EQ(post.LoadFault, Reports[0].Text);
    }

    // A post that does not exist is the default post, silently.
    Reports.clear();
    Config->Pst = "Missing";
    TPostProcessor post;
    post.PageHooks = &PageHooks;
    // With no file by that name, the defaults load with no report and LoadFault stays empty.
    post.LoadPost(Dir.Path(), Reports);
    EXPECT_TRUE(Reports.empty());
    EXPECT_EQ(post.FileExtension, "nc");
    EXPECT_EQ(post.LoadFault, "");
}

#include "QVServices.h"

#include "FakeServices.h"
#include "OwnFolder.h"
#include "QVTBase.h"
#include "QVVariabili.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

TEST(Services, StandInsAnswerSafelyWhenNothingIsInstalled)
{
    TWindowPlacement p;
    // With no window installed, GetPlacement reports failure and p is left unused.
    EXPECT_FALSE(MainWindow().GetPlacement(p));
    // Without a window nobody can answer: the cautious choice.
    EXPECT_EQ(MainWindow().MessageBox("t", "c", TMsgIcon::Question, TMsgButtons::YesNo), TMsgResult::No);
    EXPECT_EQ(MainWindow().MessageBox("t", "c", TMsgIcon::Question, TMsgButtons::YesNoCancel), TMsgResult::Cancel);
    EXPECT_EQ(MainWindow().MessageBox("t", "c", TMsgIcon::Warning, TMsgButtons::Ok), TMsgResult::Ok);
    EXPECT_FALSE(ToolWindow().IsShowing());
    EXPECT_EQ(ToolWindow().ControlText("txtTransDx"), "");
    EXPECT_EQ(ToolWindow().ControlItemIndex("cboLayerTo"), -1);
    EXPECT_EQ(DlgOpenGeo, nullptr);
    EXPECT_FALSE(OpsStreamWriter);  // the drawing writes nothing after byte 4
    EXPECT_FALSE(OpsStreamReader);
}

TEST(Services, InstalledImplementationIsUsedUntilRemoved)
{
    TFakeMainWindow window;
    window.Answer = TMsgResult::Yes;
    {
        // The fake window is installed only for this block; leaving the block removes it, which
        // the call at the end of the test checks.
        TInstalledServices installed(&window);
        EXPECT_EQ(MainWindow().MessageBox("dense", "450", TMsgIcon::Warning, TMsgButtons::YesNo), TMsgResult::Yes);
    }
    // Boxes records each box shown, so exactly one call reached the fake.
    ASSERT_EQ(window.Boxes.size(), 1u);
    EXPECT_EQ(window.Boxes[0].Text, "dense");
    EXPECT_EQ(MainWindow().MessageBox("t", "c", TMsgIcon::Warning, TMsgButtons::YesNo), TMsgResult::No);
}

TEST(DecorativePen, GrowsWhenABitBeyondTheEndIsSet)
{
    TDecorativePen pen;
    EXPECT_EQ(pen.GetPatternLength(), 0);
    // On an empty pattern, setting bit 9 extends the length to 10, with bits 0 to 8 left off.
    pen.SetPatternBit(9, true);
    EXPECT_EQ(pen.GetPatternLength(), 10);
    for (uint16_t i = 0; i < 9; ++i)
        EXPECT_FALSE(pen.GetPatternBit(i)) << i;
    EXPECT_TRUE(pen.GetPatternBit(9));
    EXPECT_FALSE(pen.GetPatternBit(500));  // beyond the end reads as off
    // 40001 is above 32767 but below 65535, so the length must be held unsigned or wider.
    pen.SetPatternBit(40000, true);
    EXPECT_EQ(pen.GetPatternLength(), 40001);  // not cut to 16 signed bits
}

TEST(TempFolder, IsPrivateAndRemovedWithItsFiles)
{
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    // The process id keeps the base folder apart from other runs of the same test.
    const std::string base = std::filesystem::temp_directory_path().string() + "/rastrel-tmpbase-" +
                             std::to_string(::getpid());
    std::filesystem::create_directories(base);
    ::setenv("TMPDIR", (base + "/").c_str(), 1);
    // Clears any folder cached by an earlier test, so InitTempPath builds a new one under the
    // TMPDIR just set.
    RemoveTempPath();
    const std::string path = InitTempPath();
    ASSERT_FALSE(path.empty());
    // TMPDIR was given with a trailing '/', and the folder must still be joined with a single '/'.
    EXPECT_EQ(path.rfind(base + "/rastrel-", 0), 0u) << path;
    EXPECT_EQ(path.back(), '/');
    EXPECT_EQ(InitTempPath(), path);  // made once per run
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A file inside the folder checks that removal takes the contents too.
    std::ofstream(path + "csq.bmp") << "x";
    RemoveTempPath();
    EXPECT_TRUE(TempPath.empty());
    EXPECT_FALSE(std::filesystem::exists(path));
    std::filesystem::remove_all(base);
    // Puts TMPDIR back as it was, or removes it if it was unset.
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// A cleaner of the temporary folder removed it while the program ran, and every trace failed
// until a restart. It is made again in its place; whatever someone else put there is not used,
// nor emptied at the close.
TEST(TempFolder, IsMadeAgainInItsPlaceAndNeverThroughALink)
{
    const std::string base =
        std::filesystem::temp_directory_path().string() + "/rastrel-tmpagain-" + std::to_string(::getpid());
    const std::string elsewhere = base + "-elsewhere";
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    struct TCase {
        const char* Name;
        std::function<void(const std::string& Path)> PutInPlace; // the folder, without its '/'
        // Whether InitTempPath is expected to make the folder again at the same path.
        bool MadeAgain;
    };
    const TCase cases[] = {
        {"removed", [](const std::string&) {}, true},
        {"a link to another folder",
         [&](const std::string& Path) { std::filesystem::create_directory_symlink(elsewhere, Path); }, false},
        {"a file", [](const std::string& Path) { std::ofstream(Path) << "x"; }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The "theirs" file in elsewhere must survive every case, including the link pointing at
        // it.
        std::filesystem::create_directories(elsewhere);
        std::ofstream(elsewhere + "/csq.bmp") << "theirs";
        ::setenv("TMPDIR", base.c_str(), 1);
        std::filesystem::create_directories(base);
        RemoveTempPath();
        const std::string path = InitTempPath();
        ASSERT_FALSE(path.empty());
        // path ends in '/'; for example ".../rastrel-x/" gives the folder ".../rastrel-x".
        const std::string folder = path.substr(0, path.size() - 1);
        std::filesystem::remove_all(folder);
        c.PutInPlace(folder);

        // The second call must check that the folder still exists and is a directory, not trust
        // the cached path.
        const std::string again = InitTempPath();
        struct stat st {};
        if (c.MadeAgain) {
            EXPECT_EQ(again, path);
            // lstat does not follow links, so a directory here is a real folder, not a link to
            // one.
            ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        } else {
            EXPECT_EQ(again, "");
            // MakeOwnFolder, asked directly, also returns a non-empty result for a path taken by a
            // link or a file.
            EXPECT_NE(MakeOwnFolder(path), "");
        }
        RemoveTempPath();
        EXPECT_TRUE(TempPath.empty());
        // Removal must neither follow the link into elsewhere nor delete another's file.
        EXPECT_TRUE(std::filesystem::exists(elsewhere + "/csq.bmp"));
        std::filesystem::remove_all(base);
        std::filesystem::remove_all(elsewhere);
    }
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

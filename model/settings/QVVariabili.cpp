/*
 * Defines the program-wide globals and the folder helpers behind them. The tolerance pointers
 * start at file-scope millimetre values, so SystemTol() and its siblings can be read before any
 * configuration exists, and ResetToleranceRefs aims them back there. InitTempPath makes this run's
 * private folder once, and remakes it through MakeOwnFolder when it has gone. RemoveTempPath
 * empties and removes that folder at close.
 */
#include "QVVariabili.h"

#include "OwnFolder.h"

#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
double DefaultSystemTol = 0.0001;
double DefaultChainTol = 0.0025;
double DefaultSimulTol = 0.025;
int32_t DefaultMaxCurveSeg = 200;

std::string EnvValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeFolder()
{
    std::string home = EnvValue("HOME");
    if (!home.empty())
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

void StripTrailingSlashes(std::string& path)
{
    // A lone "/" is kept so the root stays a path: "/tmp//" becomes "/tmp", while "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
}
}  // namespace

double* SystemTolRef = &DefaultSystemTol;
double* ChainTolRef = &DefaultChainTol;
double* SimulTolRef = &DefaultSimulTol;
int32_t* MaxCurveSegRef = &DefaultMaxCurveSeg;

void ResetToleranceRefs()
{
    SystemTolRef = &DefaultSystemTol;
    ChainTolRef = &DefaultChainTol;
    SimulTolRef = &DefaultSimulTol;
    MaxCurveSegRef = &DefaultMaxCurveSeg;
}

TQV_01Cmp2D* Drawing = nullptr;
TQV_00Prog* CADProgram = nullptr;
std::vector<int32_t> UndoIdList;
TFormatCoordFunc FormatCoordFunc = nullptr;
TPelcFile CurrentFile;
bool UserBreak = false;
std::string AppTitle;
bool Tlp2DXF = false;
bool SelectChainPoints = false;
bool LayerOpDone = false;
bool LayerOpPending = false;
bool ControlsReady = true;
std::string TempPath;

const std::string& InitTempPath()
{
    static const std::string none;
    if (!TempPath.empty())
        // A cleaner of the temporary folder may have removed it while the program runs.
        return MakeOwnFolder(TempPath).empty() ? TempPath : none;
    std::string base = EnvValue("TMPDIR");
    if (base.empty() || base.front() != '/')
        base = "/tmp";
    StripTrailingSlashes(base);
    // With base "/" the pattern is "/rastrel-XXXXXX" rather than "//rastrel-XXXXXX". mkdtemp
    // rewrites the six X in place, which is why it is handed the string's own buffer. When it
    // fails, TempPath stays empty and the empty string is returned.
    std::string pattern = (base == "/" ? std::string() : base) + "/rastrel-XXXXXX";
    // mkdtemp makes the folder with mode 0700, so other users cannot plant or read our files.
    if (::mkdtemp(pattern.data()))
        TempPath = pattern + "/";
    return TempPath;
}

void RemoveTempPath()
{
    if (TempPath.empty())
        return;
    std::string path = TempPath;
    StripTrailingSlashes(path);
    // TempPath is cleared before any removal is tried, so even when a step below gives up, the
    // name is gone and a later InitTempPath makes a new folder.
    TempPath.clear();
    // Only from our own folder, never through a link that someone put in its place once it had
    // gone.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    // A folder whose owner is not the effective user is closed and left untouched.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            ::unlinkat(::dirfd(dir), e->d_name, 0);
    }
    ::closedir(dir);
    ::rmdir(path.c_str());
}

void GetCommonAppDataPath(std::string& Path)
{
    // The XDG rules ignore a relative $XDG_DATA_HOME.
    Path = EnvValue("XDG_DATA_HOME");
    if (Path.empty() || Path.front() != '/') {
        const std::string home = HomeFolder();
        Path = home.empty() ? std::string() : home + "/.local/share";
    }
    StripTrailingSlashes(Path);
}

#include "OwnFolder.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

std::string MakeOwnFolder(const std::string& Folder)
{
    std::string path = Folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return std::strerror(errno);
        // mkdir follows no link: one put in the folder's place meanwhile makes it fail, and the
        // look below tells what stands there.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return std::strerror(errno);
        if (::lstat(path.c_str(), &st) != 0)
            return std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return "Something that is not a folder of this user's stands in its place.";
    return {};
}

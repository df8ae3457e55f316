#pragma once
// A folder of this user's own for the program's temporary files: made again in its place when a
// cleaner of the temporary folder has removed it, never through a link someone put there.
#include <string>

// Makes Folder (mode 0700) when it is not there, following no link. Answers why it is not a folder
// of this user's now (a link, a file or another user's folder in its place, or the system's
// reason), or an empty string when it is one.
std::string MakeOwnFolder(const std::string& Folder);

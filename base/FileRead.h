#pragma once
// Reading a file's bytes through a stream reader, without holding them all in memory.
#include <functional>
#include <string>

class TStreamReader;

// Opens FileName and gives Read a reader of its bytes. A regular file is read through a window of
// its bytes that moves along as the reading goes on: a large file goes at the speed of a plain
// sequential read, and its bytes are never held whole in memory beside what is made of them. A
// pipe or a device, which tells no size, is read to its end first. A file that cannot be opened
// or read raises ECADCoreException ("Cannot open file ...", "Cannot read file ..."); a read past
// the end raises ECADFileNotValid, as every stream reader does; whatever Read raises reaches the
// caller.
void ReadFileThrough(const std::string& FileName, const std::function<void(TStreamReader&)>& Read);

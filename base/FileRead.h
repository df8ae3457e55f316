#pragma once
// Reading a file's bytes through a stream reader, without holding them all in memory; and reading
// a file whole only once its size and first bytes say that it can be of its kind.
#include <cstddef>
#include <cstdint>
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

// Raises as the readers do when FileName cannot be opened for reading or is a folder ("Cannot open
// file ...", "Cannot read file ..."): a command can refuse a name before it gives anything up for it.
void CheckCanRead(const std::string& FileName);

// Up to Size bytes of an open file from Offset on, fewer only at its end; the count read. A read
// error raises ECADCoreException naming the file ("Cannot read file ...").
size_t ReadFileAt(int Fd, uint64_t Offset, void* To, size_t Size, const std::string& FileName);

// What is known of a file before it is read whole: its size and its first bytes.
struct TFileStart {
    std::string Name;
    uint64_t Size = 0;
    std::string Head; // at most the HeadBytes asked for
};

// Reads a whole file once Check has seen its start and raised for one that cannot be of its kind
// (see RefuseLargerThan), so that a huge file of another kind costs nothing. A file that cannot be
// opened or read, or a directory, raises ECADCoreException ("Cannot open file ..."); a file too
// large for the memory there is raises ECADFileNotValid with its name, never std::bad_alloc.
std::string ReadWholeFile(const std::string& FileName, size_t HeadBytes,
                          const std::function<void(const TFileStart&)>& Check);

// Raises ECADFileNotValid naming the file when it is larger than MaxBytes, which no file of the
// kind Kind ("tool library") comes near.
void RefuseLargerThan(const TFileStart& Start, uint64_t MaxBytes, const std::string& Kind);

// The bound of RefuseLargerThan for the small text files: settings, post-processors, tool libraries.
constexpr uint64_t SmallFileLimit = uint64_t(16) << 20;

// True when the bytes hold a NUL, which no text file does.
bool HoldsNul(const std::string& Bytes);

#include "FileRead.h"

#include "CADExceptions.h"
#include "QVStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ErrnoText(int err)
{
    return std::strerror(err);
}

// A file that closes itself.
class TFd {
public:
    explicit TFd(int fd) : Fd(fd) {}
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return Fd; }

private:
    int Fd;
};

std::vector<uint8_t> ReadToEnd(const std::string& fileName, int fd)
{
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ECADCoreException("Cannot read file \"" + fileName + "\". " + ErrnoText(errno));
        }
        if (n == 0)
            return bytes;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

} // namespace

size_t ReadFileAt(int Fd, uint64_t Offset, void* To, size_t Size, const std::string& FileName)
{
    size_t got = 0;
    while (got < Size) {
        const ssize_t n =
            ::pread(Fd, static_cast<char*>(To) + got, Size - got, static_cast<off_t>(Offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ECADCoreException("Cannot read file \"" + FileName + "\". " + ErrnoText(errno));
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}

namespace {

// Opens a file for reading, with the open flags Flags besides, and tells what it is; errors name
// the file.
int OpenForReading(const std::string& FileName, struct stat& St, int Flags = 0)
{
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | Flags);
    if (fd < 0)
        throw ECADCoreException("Cannot open file \"" + FileName + "\". " + ErrnoText(errno));
    if (::fstat(fd, &St) != 0) {
        const int err = errno;
        ::close(fd);
        throw ECADCoreException("Cannot read file \"" + FileName + "\". " + ErrnoText(err));
    }
    return fd;
}

// As OpenForReading, and refuses a folder, which opens but holds no bytes to read.
int OpenFileForReading(const std::string& FileName, struct stat& St, int Flags = 0)
{
    const int fd = OpenForReading(FileName, St, Flags);
    if (S_ISDIR(St.st_mode)) {
        ::close(fd);
        throw ECADCoreException("Cannot read file \"" + FileName + "\". " + ErrnoText(EISDIR));
    }
    return fd;
}

// A file read through a window of its bytes that moves along. A file that shrinks while it is
// read ends early and is refused like a short one.
class TFileStreamReader final : public TStreamReader {
public:
    TFileStreamReader(const std::string& fileName, int fd, size_t size)
        : TStreamReader(size), FileName(fileName), Fd(fd)
    {
    }

protected:
    void Refill(size_t size) override
    {
        const size_t base = Position();
        const size_t want = std::min(std::max(size, WindowSize), Remaining());
        if (Capacity < want) {
            Window = std::make_unique_for_overwrite<uint8_t[]>(want);
            Capacity = want;
        }
        const size_t got = ReadFileAt(Fd, base, Window.get(), want, FileName);
        SetWindow(base, Window.get(), got);
        if (got < size)
            FailShort(size);
    }

private:
    static constexpr size_t WindowSize = size_t(1) << 20;

    const std::string& FileName;
    int Fd;
    std::unique_ptr<uint8_t[]> Window;
    size_t Capacity = 0;
};

} // namespace

void ReadFileThrough(const std::string& FileName, const std::function<void(TStreamReader&)>& Read)
{
    struct stat st {};
    const TFd fd(OpenForReading(FileName, st));
    if (S_ISREG(st.st_mode)) {
        TFileStreamReader stream(FileName, fd.Get(), static_cast<size_t>(std::max<off_t>(st.st_size, 0)));
        Read(stream);
    } else {
        const std::vector<uint8_t> bytes = ReadToEnd(FileName, fd.Get());
        TStreamReader stream(bytes);
        Read(stream);
    }
}

namespace {

// The file size in megabytes for messages, rounded up.
std::string Megabytes(uint64_t Bytes)
{
    return std::to_string((Bytes + (uint64_t(1) << 20) - 1) >> 20) + " MB";
}

[[noreturn]] void TooLargeForMemory(const std::string& FileName, uint64_t Size)
{
    throw ECADFileNotValid("\"" + FileName + "\" (" + Megabytes(Size) +
                           ") is too large to be read into the memory there is.");
}

} // namespace

std::string ReadWholeFile(const std::string& FileName, size_t HeadBytes,
                          const std::function<void(const TFileStart&)>& Check)
{
    struct stat st {};
    const TFd fd(OpenFileForReading(FileName, st));
    TFileStart start{FileName, 0, {}};
    std::string bytes;
    try {
        if (!S_ISREG(st.st_mode)) {
            // A pipe or a device tells no size: it is read first and looked at after.
            const std::vector<uint8_t> all = ReadToEnd(FileName, fd.Get());
            start.Size = all.size();
            start.Head.assign(all.begin(),
                              all.begin() + static_cast<ptrdiff_t>(std::min(all.size(), HeadBytes)));
            Check(start);
            return std::string(all.begin(), all.end());
        }
        start.Size = static_cast<uint64_t>(std::max<off_t>(st.st_size, 0));
        // The head is read as the start of the whole; a file that shrinks meanwhile is read as
        // far as it goes, one that grows up to the size seen.
        bytes.resize(static_cast<size_t>(std::min<uint64_t>(start.Size, HeadBytes)));
        bytes.resize(ReadFileAt(fd.Get(), 0, bytes.data(), bytes.size(), FileName));
        start.Head = bytes;
        Check(start);
        if (start.Size > bytes.max_size())
            TooLargeForMemory(FileName, start.Size);
        const size_t head = bytes.size();
        bytes.resize(static_cast<size_t>(start.Size));
        bytes.resize(head + ReadFileAt(fd.Get(), head, bytes.data() + head, bytes.size() - head, FileName));
    } catch (const std::bad_alloc&) {
        TooLargeForMemory(FileName, start.Size);
    } catch (const std::length_error&) {
        TooLargeForMemory(FileName, start.Size);
    }
    return bytes;
}

void CheckCanRead(const std::string& FileName)
{
    struct stat st {};
    // Without waiting: a named pipe opened for reading would wait for a writer.
    const TFd fd(OpenFileForReading(FileName, st, O_NONBLOCK));
}

void RefuseLargerThan(const TFileStart& Start, uint64_t MaxBytes, const std::string& Kind)
{
    if (Start.Size > MaxBytes)
        throw ECADFileNotValid("\"" + Start.Name + "\" holds " + Megabytes(Start.Size) + ", more than any " +
                               Kind + " (at most " + Megabytes(MaxBytes) + "): it was not read.");
}

bool HoldsNul(const std::string& Bytes)
{
    return Bytes.find('\0') != std::string::npos;
}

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
        size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(Fd, Window.get() + got, want - got, static_cast<off_t>(base + got));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw ECADCoreException("Cannot read file \"" + FileName + "\". " + ErrnoText(errno));
            }
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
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
    TFd fd(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        throw ECADCoreException("Cannot open file \"" + FileName + "\". " + ErrnoText(errno));
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        throw ECADCoreException("Cannot read file \"" + FileName + "\". " + ErrnoText(errno));
    if (S_ISREG(st.st_mode)) {
        TFileStreamReader stream(FileName, fd.Get(), static_cast<size_t>(std::max<off_t>(st.st_size, 0)));
        Read(stream);
    } else {
        const std::vector<uint8_t> bytes = ReadToEnd(FileName, fd.Get());
        TStreamReader stream(bytes);
        Read(stream);
    }
}

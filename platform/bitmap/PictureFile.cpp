#include "PictureFile.h"

#include "BmpDecoder.h"
#include "CADExceptions.h"
#include "FileRead.h"
#include "JpegDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TFd {
    int Fd;
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

[[noreturn]] void FileError(const char* What, const std::string& FileName, int Err)
{
    throw ECADCoreException(std::string(What) + " \"" + FileName + "\": " + std::strerror(Err));
}

// The header's first bytes of a JPEG file: the start-of-image marker and the first marker after.
bool StartsLikeJpeg(const std::string& Head)
{
    return Head.size() >= 3 && static_cast<unsigned char>(Head[0]) == 0xFF &&
           static_cast<unsigned char>(Head[1]) == 0xD8 && static_cast<unsigned char>(Head[2]) == 0xFF;
}

} // namespace

std::vector<uint8_t> ReadFileBytes(const std::string& FileName)
{
    const std::string bytes = ReadWholeFile(FileName, 0, [](const TFileStart&) {});
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::unique_ptr<TBitmap32> ReadBmpFile(const std::string& FileName, const TPictureProgress& Progress)
{
    // The headers tell the picture's size before any of its rows is read: a regular file is read
    // where the decoder asks, so a file that is not a BMP picture costs its first bytes only, and
    // the rows are never held beside the bitmap made of them.
    const TFd fd{::open(FileName.c_str(), O_RDONLY | O_CLOEXEC)};
    if (fd.Fd < 0)
        FileError("Cannot open the file", FileName, errno);
    struct stat st {};
    if (::fstat(fd.Fd, &st) != 0)
        FileError("Cannot read the file", FileName, errno);
    if (S_ISDIR(st.st_mode))
        FileError("Cannot read the file", FileName, EISDIR);
    std::vector<uint8_t> bytes;
    TBmpReadAt readAt;
    uint64_t available = 0;
    if (S_ISREG(st.st_mode)) {
        available = static_cast<uint64_t>(std::max<off_t>(st.st_size, 0));
        readAt = [&fd, &FileName](uint64_t Offset, void* Dest, size_t Size) {
            if (ReadFileAt(fd.Fd, Offset, Dest, Size, FileName) < Size)
                throw ECADFileNotValid("invalid BMP file: cut short");
        };
    } else {
        // A pipe or a device tells no size and cannot be read out of order.
        bytes = ReadFileBytes(FileName);
        available = bytes.size();
        readAt = [&bytes](uint64_t Offset, void* Dest, size_t Size) {
            if (Offset > bytes.size() || Size > bytes.size() - Offset)
                throw ECADFileNotValid("invalid BMP file: cut short");
            std::memcpy(Dest, bytes.data() + Offset, Size);
        };
    }
    const TBmpDecoder bmp(readAt, available);
    std::unique_ptr<TBitmap32> bitmap;
    try {
        bitmap = NewBitmap32(bmp.Width(), bmp.Height());
    } catch (const std::bad_alloc&) {
        throw ECADFileNotValid("the picture of " + std::to_string(bmp.Width()) + " x " +
                               std::to_string(bmp.Height()) + " pixels is too large for the memory there is");
    }
    int done = 0;
    bmp.ReadRows([&](int Row, const uint8_t* Stored) {
        bmp.DecodeRow(Stored, bitmap->ScanLine(Row));
        if (Progress && (++done % 64 == 0 || done == bmp.Height()))
            Progress(done, bmp.Height());
    });
    return bitmap;
}

std::unique_ptr<TBitmap32> ReadJpegFile(const std::string& FileName, const TPictureProgress& Progress)
{
    const std::string bytes = ReadWholeFile(FileName, 3, [](const TFileStart& Start) {
        if (!StartsLikeJpeg(Start.Head))
            throw ECADFileNotValid(
                "invalid JPEG file: it does not start with the marker every JPEG file starts with");
    });
    try {
        return DecodeJpeg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), Progress);
    } catch (const std::bad_alloc&) {
        throw ECADFileNotValid("the picture is too large for the memory there is");
    }
}

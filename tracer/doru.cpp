// doru: traces the black shapes of a BMP into DXF polylines.
//   doru -et E -fi F -ct C -outfile OUT [-cline] INPUT.bmp
#include "BmpReader.h"
#include "CADExceptions.h"
#include "DoruExitCodes.h"
#include "DoruOptions.h"
#include "DxfWriter.h"
#include "ObjectMemory.h"
#include "Tracer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>

#if defined(__GLIBC__)
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

namespace {

#if defined(__GLIBC__)
// Memory the C library keeps when freed, rather than handing it back to the system.
constexpr size_t KeepBytes = size_t{64} << 20;
// The outline trace's polygons, fits and traced points take the heap to about this many times the
// picture's bytes (two to eight on pages of line art and scans).
constexpr size_t TraceHeapPerPictureByte = 4;
// The centre-line trace takes about this many times the picture's bytes (its copies of the
// picture, the thinning's tiles, the skeleton's points), and no less than CentreLineHeapMinBytes
// however small the picture.
constexpr size_t CentreLineHeapPerPictureByte = 8;
constexpr size_t CentreLineHeapMinBytes = size_t{4} << 20;
// From LargeArrayMinBytes on, the picture-sized arrays of a centre-line trace (the thinning's
// tiles, the marks of shapes looked at for dots) are mapped apart from the heap, and so are the
// skeleton's points on a page of line art: the heap then takes about this many times the
// picture's bytes (1.4 to 1.9 on pages at 600 dpi), and making more of it resident costs the
// kernel's time for nothing.
constexpr size_t CentreLineHeapPerLargePictureByte = 2;

// The heap bytes to make resident for a trace of a picture of width x height, the picture's own
// words included where they come from the heap.
size_t TraceHeapBytes(int width, int height, bool centreLine)
{
    const size_t pictureBytes = size_t((width + 63) / 64) * sizeof(uint64_t) * size_t(height);
    size_t bytes = TraceHeapPerPictureByte * pictureBytes;
    if (centreLine && pictureBytes >= LargeArrayMinBytes)
        bytes = CentreLineHeapPerLargePictureByte * pictureBytes;
    else if (centreLine)
        bytes = std::max(CentreLineHeapPerPictureByte * pictureBytes, CentreLineHeapMinBytes);
    if (pictureBytes < LargeArrayMinBytes)
        bytes += pictureBytes;
    return std::min(bytes, KeepBytes / 2);
}

// The next bytes of the heap made resident in one call, for the trace to take in many small
// pieces: the first touch of each 4 KiB page traps on its own, some ten microseconds on some
// (virtual) machines. The block freed stays the heap's, being below KeepBytes. Kernels before
// 5.14 refuse the advice, and the pages are taken as they are used.
void PrefaultHeap(size_t bytes)
{
    constexpr size_t Page = 4096;
    void* block = std::malloc(bytes);
    if (!block)
        return;
    // The whole pages within the block: its first and last are shared with other blocks.
    const size_t head = (Page - reinterpret_cast<uintptr_t>(block) % Page) % Page;
    if (bytes >= head + Page)
        madvise(static_cast<char*>(block) + head, (bytes - head) / Page * Page, MADV_POPULATE_WRITE);
    std::free(block);
}
#endif

int Fail(int code, const std::string& message)
{
    std::cerr << "doru: " << message << '\n';
    return code;
}

} // namespace

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // One picture, then the program ends: memory freed on the way is kept for the next
    // allocation instead of going back to the system, to be faulted in again page by page.
    mallopt(M_MMAP_THRESHOLD, int(KeepBytes));
    mallopt(M_TRIM_THRESHOLD, int(KeepBytes));
#endif
    TDoruOptions options;
    std::string error;
    if (!ParseDoruOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
        return Fail(DoruExitBadOption,
                    error + " (usage: doru -et E -fi F -ct C -outfile OUT [-cline] INPUT.bmp)");
    try {
        TMonoBitmap bitmap;
        {
            std::error_code ec;
            if (std::filesystem::is_directory(options.InFile, ec))
                return Fail(DoruExitInputUnreadable, "cannot read " + options.InFile + ": " + std::strerror(EISDIR));
            std::ifstream in(options.InFile, std::ios::binary);
            if (!in)
                return Fail(DoruExitInputUnreadable, "cannot read " + options.InFile + ": " + std::strerror(errno));
            // The heap the trace will take, made resident at once rather than page by page as
            // it grows, and before the picture's own words are taken and cleared.
            std::function<void(int, int)> beforeBits;
#if defined(__GLIBC__)
            beforeBits = [&options](int width, int height) {
                PrefaultHeap(TraceHeapBytes(width, height, options.Params.CentreLine));
            };
#endif
            try {
                bitmap = ReadBmp(in, beforeBits);
            } catch (const ECADFileNotValid& e) {
                return Fail(DoruExitInputUnsupported, options.InFile + ": " + e.what());
            }
        }
        const TTraceResult result = Trace(bitmap, options.Params);
        error = SaveDxfFile(options.OutFile, result);
        if (!error.empty())
            return Fail(DoruExitOutputFailed, error);
    } catch (const std::bad_alloc&) {
        return Fail(DoruExitInternal, "out of memory");
    } catch (const std::exception& e) {
        return Fail(DoruExitInternal, e.what());
    }
    return DoruExitOk;
}

// doru: traces the black shapes of a BMP into DXF polylines.
//   doru -et E -fi F -ct C -outfile OUT [-cline] INPUT.bmp
#include "BmpReader.h"
#include "CADExceptions.h"
#include "DoruExitCodes.h"
#include "DoruOptions.h"
#include "DxfWriter.h"
#include "Tracer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>

#if defined(__GLIBC__)
#include "ObjectMemory.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#endif

namespace {

int Fail(int code, const std::string& message)
{
    std::cerr << "doru: " << message << '\n';
    return code;
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// The heap grown by Room at once, advised as huge pages before anything touches it, and what
// comes next taken from the first whole huge page on: a page of small marks touches about two
// MiB, and taking them 4 KiB at a time costs more than a tenth of its trace on some machines.
// The room below that page stays allocated and untouched; room not used is never touched.
void HeapInHugePages()
{
    constexpr size_t HugePage = size_t(2) << 20, Room = size_t(32) << 20;
    void* room = std::malloc(Room);
    if (!room)
        return;
    AdviseHugePages(room, Room);
    const auto at = reinterpret_cast<std::uintptr_t>(room);
    const std::uintptr_t page = (at + HugePage - 1) & ~std::uintptr_t(HugePage - 1);
    std::free(room);
    // Held to the end. The block's header lies just below the address it answers: the heap's
    // next block then starts at the page.
    [[maybe_unused]] void* const below = std::malloc(page - at + sizeof(size_t));
}
#endif

} // namespace

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // One picture, then the program ends: memory freed on the way is kept for the next
    // allocation instead of going back to the system, to be faulted in again page by page.
    constexpr int KeepBytes = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, KeepBytes);
    mallopt(M_TRIM_THRESHOLD, KeepBytes);
#if !defined(__SANITIZE_ADDRESS__)
    // Not under the sanitizer, whose heap is its own.
    HeapInHugePages();
#endif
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
            try {
                bitmap = ReadBmp(in);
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

// Opening large files through the Open command beside the plain readers of the same files, each
// run the first in a new process: a 10,000 x 10,000 scan as a JPEG (the command decodes it into
// the program's own bitmap kind, places it and makes the image) beside a plain libjpeg decode
// into memory and `djpeg`; a DXF file of 100 MB through the command beside the plain import;
// and a DXF file of a few kilobytes imported beside a plain read of its bytes.
#include "FileCommands.h"
#include "FreshProcess.h"
#include "QVCmp.h"
#include "QVDXFImport.h"
#include "QVRegistry.h"
#include "QtBitmap32.h"
#include "VecRasInfo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

namespace {

// Each large-file timing is taken this many times; with 3 runs, Median returns the middle one of
// the sorted times.
constexpr int Runs = 3;
constexpr int JpegW = 10'000, JpegH = 10'000;
// WriteDxf checks this only after each batch of 1000 lines, so the file ends a little above it.
constexpr long DxfBytes = 100'000'000;

// Uses TMPDIR when it is set and not empty, else /tmp. The process id keeps runs apart. Name is
// appended as given, so it carries its own separator, as ".jpg" does.
std::string PathOf(const char* Name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/rastrel-bench-open-" + std::to_string(getpid()) + Name;
}

// A scan-like page: paper with a little noise and dark strokes, so the file is of a real scan's
// size, not a flat picture's.
void WriteScan(const std::string& Name)
{
    std::FILE* f = std::fopen(Name.c_str(), "wb");
    if (!f)
        std::abort();
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // With libjpeg's standard error manager, a libjpeg error ends the process instead of
    // returning.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JpegW;
    c.image_height = JpegH;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so it must follow it; the quality and density set
    // after it override its defaults.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    // Unit 1 is dots per inch, so the file records 600 dpi.
    c.density_unit = 1;
    c.X_density = c.Y_density = 600;
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(JpegW) * 3);
    // The fixed seed makes every run write the same picture and so the same file size.
    uint32_t seed = 12345;
    for (int y = 0; y < JpegH; ++y) {
        for (int x = 0; x < JpegW; ++x) {
            // A linear congruential step; only the top bits are used below, as noise.
            seed = seed * 1664525u + 1013904223u;
            // Ink is 6-pixel-wide vertical strokes where (x / 40 + y / 60) % 7 is 0, plus 4-row
            // bands every 120 rows in alternate 300-pixel spans. For example, x = 0..5 at y = 0 is
            // ink.
            const bool ink = ((x / 40 + y / 60) % 7 == 0 && (x % 40) < 6) || ((y % 120) < 4 && (x / 300) % 2);
            // seed >> 28 is 0..15 and seed >> 29 is 0..7, so ink runs 30..45 and paper 235..242.
            const int v = ink ? 30 + int(seed >> 28) : 235 + int(seed >> 29);
            row[size_t(x) * 3] = JSAMPLE(v);
            row[size_t(x) * 3 + 1] = JSAMPLE(v);
            // Blue is 5 higher, capped at 255; the paper's top value of 242 gives 247.
            row[size_t(x) * 3 + 2] = JSAMPLE(std::min(255, v + 5));
        }
        JSAMPROW p = row.data();
        // One row is written at a time, so only one row's buffer is ever held.
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// Lines until the file holds DxfBytes; answers their number.
int WriteDxf(const std::string& Name)
{
    std::FILE* f = std::fopen(Name.c_str(), "wb");
    if (!f)
        std::abort();
    std::fputs("0\nSECTION\n2\nENTITIES\n", f);
    int lines = 0;
    // ftell counts bytes still in stdio's buffer, so the size is right without a flush.
    while (std::ftell(f) < DxfBytes) {
        for (int n = 0; n < 1000; ++n, ++lines)
            std::fprintf(f, "0\nLINE\n8\n0\n10\n%.4f\n20\n%.4f\n11\n%.4f\n21\n%.4f\n", lines * 0.01,
                         (lines % 1000) * 0.5, lines * 0.01 + 3.25, (lines % 1000) * 0.5 + 1.75);
    }
    std::fputs("0\nENDSEC\n0\nEOF\n", f);
    std::fclose(f);
    return lines;
}

// A hand-made drawing's size: a header, three layers and sixty lines.
void WriteSmallDxf(const std::string& Name)
{
    std::FILE* f = std::fopen(Name.c_str(), "wb");
    if (!f)
        std::abort();
    std::fputs(
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\n"
        "LAYER\n",
        f);
    for (const char* layer : {"0", "WALLS", "DOORS"})
        std::fprintf(f, "0\nLAYER\n2\n%s\n70\n0\n62\n7\n6\nCONTINUOUS\n", layer);
    std::fputs("0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n", f);
    // Odd i go to WALLS and even i to DOORS, so layer 0 holds no lines. i = 2 runs from (5, 2.5)
    // to (15, 7.5).
    for (int i = 0; i < 60; ++i)
        std::fprintf(f, "0\nLINE\n8\n%s\n10\n%.4f\n20\n%.4f\n11\n%.4f\n21\n%.4f\n", i % 2 ? "WALLS" : "DOORS",
                     i * 2.5, i * 1.25, i * 2.5 + 10, i * 1.25 + 5);
    std::fputs("0\nENDSEC\n0\nEOF\n", f);
    std::fclose(f);
}

// The file's bytes read into memory, and nothing more.
TFirstUse PlainFileRead(const std::string& Name)
{
    // Only the read in the child is timed. The abort on an empty result keeps a failed read from
    // being reported as a fast one.
    return InFreshProcess([&Name] {
        return MeasureFirstUse([&] {
            std::FILE* f = std::fopen(Name.c_str(), "rb");
            if (!f)
                std::abort();
            std::string bytes;
            char piece[4096];
            size_t n = 0;
            while ((n = std::fread(piece, 1, sizeof piece, f)) > 0)
                bytes.append(piece, n);
            std::fclose(f);
            if (bytes.empty())
                std::abort();
        });
    });
}

// The command's window: no questions, a panel without controls, the progress bar counted.
class TBenchHost : public TFileCommandsHost {
public:
    // The Ask answers open no dialog: empty names, and clearing always agreed to with its flag
    // left as it is.
    std::string AskOpenFileName(bool, const std::string&) override { return {}; }
    std::string AskSaveFileName(const std::string&) override { return {}; }
    bool AskClear(bool&) override { return true; }
    // The host owns the panel, so it outlives this call; each call replaces the one before.
    TVecRasPlacement& NewPlacementPanel(TQV_01Cmp2D& Drawing) override
    {
        Panel = std::make_unique<TVecRasPlacement>(Drawing);
        return *Panel;
    }
    void SetCaption(const std::string&) override {}
    void SetBusy(bool) override {}
    TJobProgress& Progress() override { return Counter; }
    void Tell(const TUserReport&) override {}
    std::unique_ptr<TVecRasPlacement> Panel;
    // Every Report of the progress adds one here; OpenThroughCommand needs at least 2.
    int Steps = 0;

private:
    class TCounter : public TJobProgress {
    public:
        explicit TCounter(int& Steps) : Steps(Steps) {}
        void Begin() override {}
        void Report(int64_t, int64_t) override { ++Steps; }
        void End() override {}

    private:
        // Steps is declared before Counter, so it is set to 0 before this reference is bound.
        int& Steps;
    } Counter{Steps};
};

TFirstUse OpenThroughCommand(const std::string& Name)
{
    return InFreshProcess([&Name] {
        // Registration and the bitmap setup happen in the child before timing, so each fresh
        // process pays them outside the measure.
        RegisterDrawingClasses();
        InstallQtBitmap32();
        auto drawing = std::make_unique<TQV_01Cmp2D>();
        TBenchHost host;
        TFileCommands commands(*drawing, host);
        bool opened = false;
        const TFirstUse r = MeasureFirstUse([&] { opened = commands.OpenGeo(Name, false); });
        // An open that fails, or that reports progress fewer than twice, aborts the child instead
        // of giving a time.
        if (!opened || host.Steps < 2)
            std::abort();
        // Release skips destroying the drawing; the child ends right after, and its memory goes
        // back with it.
        static_cast<void>(drawing.release());
        return r;
    });
}

// libjpeg alone: the rows decoded into one buffer of the picture's size.
TFirstUse PlainJpegDecode(const std::string& Name)
{
    return InFreshProcess([&Name] {
        return MeasureFirstUse([&] {
            std::FILE* f = std::fopen(Name.c_str(), "rb");
            if (!f)
                std::abort();
            jpeg_decompress_struct d{};
            jpeg_error_mgr err{};
            d.err = jpeg_std_error(&err);
            jpeg_create_decompress(&d);
            jpeg_stdio_src(&d, f);
            jpeg_read_header(&d, TRUE);
            // Set after the header and before start, so output is 3 bytes a pixel, as the buffer
            // assumes.
            d.out_color_space = JCS_RGB;
            jpeg_start_decompress(&d);
            // The buffer is made inside the timed part: 300,000,000 bytes for 10,000 x 10,000.
            std::vector<JSAMPLE> pixels(size_t(d.output_width) * d.output_height * 3);
            while (d.output_scanline < d.output_height) {
                // Row k lands at k * width * 3, so the rows fill the buffer in order.
                JSAMPROW p = pixels.data() + size_t(d.output_scanline) * d.output_width * 3;
                jpeg_read_scanlines(&d, &p, 1);
            }
            jpeg_finish_decompress(&d);
            jpeg_destroy_decompress(&d);
            std::fclose(f);
        });
    });
}

TFirstUse PlainDxfImport(const std::string& Name)
{
    return InFreshProcess([&Name] {
        RegisterDrawingClasses();
        auto drawing = std::make_unique<TQV_01Cmp2D>();
        const TFirstUse r = MeasureFirstUse([&] {
            // The importer lives only inside the lambda, so its destruction is timed too.
            TDXF2DImport import(Name, drawing.get());
            import.Import();
        });
        static_cast<void>(drawing.release());
        return r;
    });
}

double Djpeg(const std::string& Name)
{
    // Output goes to /dev/null and errors are hidden; the time covers starting the shell as well.
    const std::string command = "djpeg -outfile /dev/null '" + Name + "' 2>/dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    // A nonzero status, djpeg missing for example, gives 0, which main takes as no djpeg result.
    if (std::system(command.c_str()) != 0)
        return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long FileSizeOf(const std::string& Name)
{
    std::FILE* f = std::fopen(Name.c_str(), "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n;
}

// Takes a copy, so sorting leaves the caller's order. It returns the upper middle: index 1 of 3,
// index 10 of 21.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Print(const char* What, const std::vector<double>& Seconds)
{
    // The name is left-aligned in 28 columns, so the times line up.
    std::printf("%-28s", What);
    for (const double s : Seconds)
        std::printf(" %7.0f ms", s * 1e3);
    std::printf("   median %7.0f ms\n", Median(Seconds) * 1e3);
}

} // namespace

namespace {

// Imports of a small file beside plain reads of it, each in a new process, the file cached (a
// small file just saved or opened before is).
void SmallDxf()
{
    constexpr int SmallRuns = 21;
    const std::string small = PathOf("-small.dxf");
    WriteSmallDxf(small);
    std::vector<double> import, plain;
    // Import and read alternate in each run, and nothing evicts the file, so both meet it cached
    // after it was just written.
    for (int run = 0; run < SmallRuns; ++run) {
        import.push_back(PlainDxfImport(small).Seconds);
        plain.push_back(PlainFileRead(small).Seconds);
    }
    std::printf("small DXF of %ld bytes, each run in a new process, the file cached:\n", FileSizeOf(small));
    std::printf("  DXF import %.2f ms, plain read %.3f ms (medians of %d): import / plain read %.0fx\n",
                Median(import) * 1e3, Median(plain) * 1e3, SmallRuns, Median(import) / Median(plain));
    std::remove(small.c_str());
}

} // namespace

// With "jpeg" or "dxf" only that open runs, once, for profiling; with "small" only the small DXF.
int main(int argc, char** argv)
{
    const std::string jpeg = PathOf(".jpg"), dxf = PathOf(".dxf");
    // Only the first argument counts; any other value runs the full set.
    const std::string only = argc > 1 ? argv[1] : "";
    if (only == "small") {
        SmallDxf();
        return 0;
    }
    if (only == "jpeg" || only == "dxf") {
        const std::string& file = only == "jpeg" ? jpeg : dxf;
        if (only == "jpeg")
            WriteScan(jpeg);
        else
            WriteDxf(dxf);
        // Evicting before the single open means the command reads the file uncached, as in the
        // full run.
        Evict(file);
        std::printf("open %s (command) %.0f ms\n", only.c_str(), OpenThroughCommand(file).Seconds * 1e3);
        std::remove(file.c_str());
        return 0;
    }
    WriteScan(jpeg);
    const int dxfLines = WriteDxf(dxf);
    std::vector<double> command, plain, djpeg, dxfCommand, dxfImport;
    // Each of the five measurements is preceded by its own eviction, so no run reads a file the
    // previous one left cached.
    for (int run = 0; run < Runs; ++run) {
        Evict(jpeg);
        command.push_back(OpenThroughCommand(jpeg).Seconds);
        Evict(jpeg);
        plain.push_back(PlainJpegDecode(jpeg).Seconds);
        Evict(jpeg);
        djpeg.push_back(Djpeg(jpeg));
        Evict(dxf);
        dxfCommand.push_back(OpenThroughCommand(dxf).Seconds);
        Evict(dxf);
        dxfImport.push_back(PlainDxfImport(dxf).Seconds);
    }
    // The command's bitmap takes 4 bytes a pixel, against the 3 of the plain decode.
    const size_t pictureBytes = size_t(JpegW) * JpegH * 4;
    std::printf("JPEG %d x %d, %ld bytes; DXF of %d lines, %ld bytes; each run the first in a new process, "
                "the file not cached\n",
                JpegW, JpegH, FileSizeOf(jpeg), dxfLines, FileSizeOf(dxf));
    Print("open JPEG (command)", command);
    Print("libjpeg decode", plain);
    // When djpeg could not run, its median is 0 and its lines are left out.
    if (Median(djpeg) > 0)
        Print("djpeg", djpeg);
    std::printf("touching the picture's %zu MB of new memory in 4 KiB pages: %.0f ms\n", pictureBytes >> 20,
                FreshMemorySeconds(pictureBytes) * 1e3);
    Print("open DXF (command)", dxfCommand);
    Print("DXF import", dxfImport);
    std::printf("JPEG command / libjpeg decode: %.2fx\n", Median(command) / Median(plain));
    if (Median(djpeg) > 0)
        std::printf("JPEG command / djpeg: %.2fx (goal <= 1.5x)\n", Median(command) / Median(djpeg));
    std::printf("DXF command / import: %.2fx (goal <= 1.2x)\n", Median(dxfCommand) / Median(dxfImport));
    // The small-file comparison comes last, after the large files and their results.
    SmallDxf();
    std::remove(jpeg.c_str());
    std::remove(dxf.c_str());
    return 0;
}

#include "DxfWriter.h"

#include "FileReplace.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <streambuf>
#include <string_view>
#include <vector>

namespace {

// Room for a number of any size as four decimals, and its line end.
constexpr size_t NumberRoom = 330;

// "00" to "99": a number's digits are written two at a time.
constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[size_t(2 * i)] = char('0' + i / 10);
        pairs[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
}();

// The decimal digits of v; answers the end of what it wrote.
char* PutWhole(char* at, unsigned long long v)
{
    // The whole part of a pixel's place has four digits at most: told by comparisons, and
    // written as two pairs at most.
    if (v < 100) {
        if (v < 10) {
            *at = char('0' + v);
            return at + 1;
        }
        std::memcpy(at, DigitPairs.data() + 2 * v, 2);
        return at + 2;
    }
    if (v < 10000) {
        const unsigned high = unsigned(v) / 100, low = unsigned(v) % 100;
        if (high < 10) {
            *at++ = char('0' + high);
        } else {
            std::memcpy(at, DigitPairs.data() + 2 * high, 2);
            at += 2;
        }
        std::memcpy(at, DigitPairs.data() + 2 * low, 2);
        return at + 2;
    }
    int digits = 5;
    for (unsigned long long rest = v / 10000; rest >= 10; rest /= 10)
        ++digits;
    char* end = at + digits;
    for (; v >= 100; v /= 100) {
        end -= 2;
        std::memcpy(end, DigitPairs.data() + 2 * (v % 100), 2);
    }
    if (v >= 10)
        std::memcpy(end - 2, DigitPairs.data() + 2 * v, 2);
    else
        end[-1] = char('0' + v);
    return at + digits;
}

// Locale-free: four decimals, trailing zeros dropped, then a line end; answers the end of
// what it wrote. A traced drawing writes millions of them: those in pixel range whose fourth
// decimal is no near tie are written from a whole number of ten-thousandths, the rest as the
// standard library rounds them (the same digits).
char* PutNumber(char* at, double v)
{
    const double scaled = v * 10000;
    // In this range the whole number below is the truncation, one less where that lies above.
    const bool inRange = std::abs(scaled) < 1e9;
    long long below = inRange ? static_cast<long long>(scaled) : 0;
    below -= inRange && double(below) > scaled;
    const double fraction = scaled - double(below);
    char* end;
    if (inRange && std::abs(fraction - 0.5) > 1e-6) {
        // Rounded to the nearest, which no tie leaves in doubt.
        long long q = below + (fraction > 0.5 ? 1 : 0);
        if (q < 0) {
            *at++ = '-';
            q = -q;
        }
        at = PutWhole(at, static_cast<unsigned long long>(q / 10000));
        if (const int decimals = int(q % 10000); decimals != 0) {
            // The point and four digits from two pairs, then the end moved back over the
            // trailing zeros.
            const int high = decimals / 100, low = decimals % 100;
            *at = '.';
            std::memcpy(at + 1, DigitPairs.data() + 2 * high, 2);
            std::memcpy(at + 3, DigitPairs.data() + 2 * low, 2);
            at += low != 0 ? (low % 10 != 0 ? 5 : 4) : (high % 10 != 0 ? 3 : 2);
        }
        end = at;
    } else {
        char* const start = at;
        end = std::to_chars(at, at + NumberRoom - 1, v, std::chars_format::fixed, 4).ptr;
        while (end > start && end[-1] == '0')
            --end;
        if (end > start && end[-1] == '.')
            --end;
    }
    if (end - at == 2 && at[0] == '-' && at[1] == '0') // a negative rounded to nothing
        at[0] = '0', end = at + 1;
    *end++ = '\n';
    return end;
}

// Appends text to the line buffer at.
char* PutText(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// The stream WriteDxf writes into: it gathers the many small pieces and hands them to the new
// file in large runs.
class TFileReplaceBuf : public std::streambuf {
public:
    explicit TFileReplaceBuf(TFileReplace& file) : File(file)
    {
        setp(Buffer.data(), Buffer.data() + Buffer.size());
    }

    // Hands over what is gathered.
    void Drain()
    {
        File.Write(pbase(), size_t(pptr() - pbase()));
        setp(Buffer.data(), Buffer.data() + Buffer.size());
    }

protected:
    // A run as large as the buffer goes to the file as it is: gathered first, it would only be
    // copied twice.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (size_t(n) < Buffer.size())
            return std::streambuf::xsputn(s, n);
        Drain();
        File.Write(s, size_t(n));
        return n;
    }

    int_type overflow(int_type c) override
    {
        Drain();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

private:
    TFileReplace& File;
    std::array<char, 1 << 16> Buffer;
};

} // namespace

void WriteDxf(std::ostream& out, const TTraceResult& result)
{
    out << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    // The lines of many entities and vertices gathered and written at once: a stream write for
    // each vertex costs more than its numbers. Runs of more than 64 KiB reach a file unbuffered.
    constexpr size_t PieceRoom = 64 + 2 * NumberRoom; // one vertex's lines, or a head or tail
    std::vector<char> lines(128 * PieceRoom);
    char* at = lines.data();
    auto room = [&] {
        if (size_t(lines.data() + lines.size() - at) < PieceRoom) {
            out.write(lines.data(), at - lines.data());
            at = lines.data();
        }
    };
    auto point = [&](std::string_view head, TVector2D p, std::string_view tail) {
        room();
        at = PutText(at, head);
        at = PutNumber(at, p.X);
        at = PutText(at, "20\n");
        at = PutText(PutNumber(at, p.Y), tail);
    };
    for (const TTracedPolyline& pl : result.Polylines) {
        if (pl.Points.size() == 1) {
            point("0\nPOINT\n8\n0\n10\n", pl.Points[0], "30\n0\n");
            continue;
        }
        room();
        at = PutText(at, pl.Closed ? "0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n1\n"
                                   : "0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n0\n");
        for (const TVector2D& v : pl.Points)
            point("0\nVERTEX\n8\n0\n10\n", v, "");
        room();
        at = PutText(at, "0\nSEQEND\n8\n0\n");
    }
    out.write(lines.data(), at - lines.data());
    out << "0\nENDSEC\n0\nEOF\n";
}

std::string SaveDxfFile(const std::string& path, const TTraceResult& result)
{
    try {
        TFileReplace file(path);
        TFileReplaceBuf buffer(file);
        std::ostream out(&buffer);
        // A failed write comes out of the stream as the helper's own exception.
        out.exceptions(std::ios::badbit);
        WriteDxf(out, result);
        buffer.Drain();
        file.Commit();
    } catch (const EFileReplace& e) {
        return "cannot write " + path + ": " + std::strerror(e.Err);
    }
    return "";
}

#pragma once
// A black-and-white picture packed one bit per pixel, rows of 64-bit words, bit x % 64 of word
// x / 64 holding pixel x. Row 0 is the top row. Set bits are ink. Padding bits stay clear, so
// whole words can be compared and scanned.
#include "ObjectMemory.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// The words of a picture. A page-sized picture is mapped in huge pages and starts as zero pages
// that nothing writes: a centre-line trace makes several such pictures, and on some machines
// the first touch of each 4 KiB page costs as much as the thinning's work on it.
using TMonoWords = std::vector<uint64_t, TZeroedArrayAllocator<uint64_t>>;

class TMonoBitmap {
public:
    TMonoBitmap() = default;
    TMonoBitmap(int width, int height);
    // Takes over rows of words laid out as above (padding bits clear); words may be longer than
    // the picture needs and is cut to size, which spares a large picture a second allocation.
    TMonoBitmap(int width, int height, TMonoWords&& words);

    int Width() const { return W; }
    int Height() const { return H; }
    int WordsPerRow() const { return Words; }

    // Outside the picture every pixel is background.
    bool Ink(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= W || y >= H)
            return false;
        return (Bits[size_t(y) * Words + (x >> 6)] >> (x & 63)) & 1u;
    }
    void Set(int x, int y, bool ink)
    {
        uint64_t& w = Bits[size_t(y) * Words + (x >> 6)];
        const uint64_t m = uint64_t(1) << (x & 63);
        w = ink ? (w | m) : (w & ~m);
    }
    uint64_t* Row(int y) { return Bits.data() + size_t(y) * Words; }
    const uint64_t* Row(int y) const { return Bits.data() + size_t(y) * Words; }

    // The 3x3 block around (x, y): 9 bits, row by row from the top-left.
    unsigned Block(int x, int y) const
    {
        const int bit = x & 63;
        if (bit >= 1 && bit <= 62 && y >= 1 && y + 1 < H) {
            const uint64_t* mid = Row(y) + (x >> 6);
            const int shift = bit - 1;
            return (unsigned(mid[-Words] >> shift) & 7u) | (unsigned(mid[0] >> shift) & 7u) << 3 |
                   (unsigned(mid[Words] >> shift) & 7u) << 6;
        }
        unsigned m = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Ink(x + dx, y + dy))
                    m |= 1u << ((dy + 1) * 3 + dx + 1);
        return m;
    }

    // The eight neighbours of (x, y) as bits 0 to 7: north, then clockwise on screen.
    unsigned Neighbours(int x, int y) const { return NeighboursOfBlock(Block(x, y)); }

    // The eight neighbours in a 3x3 block as above.
    static unsigned NeighboursOfBlock(unsigned block)
    {
        static constexpr std::array<uint8_t, 512> Table = [] {
            constexpr int BitOf[8] = {1, 2, 5, 8, 7, 6, 3, 0};  // N, NE, E, SE, S, SW, W, NW
            std::array<uint8_t, 512> t{};
            for (unsigned b = 0; b < 512; ++b)
                for (int k = 0; k < 8; ++k)
                    if (b >> BitOf[k] & 1u)
                        t[b] |= uint8_t(1u << k);
            return t;
        }();
        return Table[block];
    }

    // Calls f(x, y) for every ink pixel, row by row. f may clear the pixel it is given.
    template <class F>
    void ForEachInk(F f) const
    {
        for (int y = 0; y < H; ++y)
            for (int w = 0; w < Words; ++w)
                for (uint64_t bits = Row(y)[w]; bits; bits &= bits - 1)
                    f(w * 64 + std::countr_zero(bits), y);
    }

    size_t InkCount() const;
    // Ink pixels of row y from x = from to x = to, both inside the picture; 0 when to < from.
    // Inline, as centre lines count short runs some million times a page.
    int InkCountInRow(int y, int from, int to) const
    {
        if (to < from)
            return 0;
        const uint64_t* row = Row(y);
        const int first = from >> 6, last = to >> 6;
        const uint64_t head = ~uint64_t(0) << (from & 63), tail = ~uint64_t(0) >> (63 - (to & 63));
        if (first == last)
            return SetBits(row[first] & head & tail);
        int n = SetBits(row[first] & head) + SetBits(row[last] & tail);
        for (int w = first + 1; w < last; ++w)
            n += SetBits(row[w]);
        return n;
    }

    // Set bits of a word: the target may lack a population count instruction, and a call for
    // each word cost more than these few steps.
    static int SetBits(uint64_t w)
    {
        w -= (w >> 1) & 0x5555555555555555u;
        w = (w & 0x3333333333333333u) + ((w >> 2) & 0x3333333333333333u);
        w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return int((w * 0x0101010101010101u) >> 56);
    }
    bool operator==(const TMonoBitmap& other) const = default;

private:
    int W = 0, H = 0, Words = 0;
    TMonoWords Bits;
};

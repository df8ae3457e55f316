#include "MonoBitmap.h"

#include "CADExceptions.h"

#include <bit>

TMonoBitmap::TMonoBitmap(int width, int height)
{
    RASTREL_ASSERT(width >= 0 && height >= 0);
    W = width;
    H = height;
    Words = (width + 63) / 64;
    Bits.resize(size_t(Words) * size_t(height)); // zero words, not written
}

TMonoBitmap::TMonoBitmap(int width, int height, TMonoWords&& words)
    : W(width), H(height), Words((width + 63) / 64), Bits(std::move(words))
{
    RASTREL_ASSERT(width >= 0 && height >= 0 && Bits.size() >= size_t(Words) * size_t(height));
    Bits.resize(size_t(Words) * size_t(height));
}

size_t TMonoBitmap::InkCount() const
{
    // Most words of a skeleton are empty, and without a population count instruction each
    // count is a call.
    size_t n = 0;
    for (uint64_t w : Bits)
        if (w)
            n += size_t(std::popcount(w));
    return n;
}

int TMonoBitmap::InkCountInRow(int y, int from, int to) const
{
    if (to < from)
        return 0;
    RASTREL_ASSERT(y >= 0 && y < H && from >= 0 && to < W);
    const uint64_t* row = Row(y);
    const int first = from >> 6, last = to >> 6;
    const uint64_t head = ~uint64_t(0) << (from & 63), tail = ~uint64_t(0) >> (63 - (to & 63));
    if (first == last)
        return std::popcount(row[first] & head & tail);
    int n = std::popcount(row[first] & head) + std::popcount(row[last] & tail);
    for (int w = first + 1; w < last; ++w)
        n += std::popcount(row[w]);
    return n;
}

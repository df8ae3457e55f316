/*
 * Sizes a bitmap to whole 64-bit words per row, from zeroed or handed-over words, and counts its
 * ink as the set bits of each non-empty word.
 */
#include "MonoBitmap.h"

#include "CADExceptions.h"

#include <bit>

TMonoBitmap::TMonoBitmap(int width, int height)
{
    RASTREL_ASSERT(width >= 0 && height >= 0);
    W = width;
    H = height;
    // Rounded up: a width of 65 takes two words a row.
    Words = (width + 63) / 64;
    Bits.resize(size_t(Words) * size_t(height)); // zero words, not written
}

TMonoBitmap::TMonoBitmap(int width, int height, TMonoWords&& words)
    : W(width), H(height), Words((width + 63) / 64), Bits(std::move(words))
{
    RASTREL_ASSERT(width >= 0 && height >= 0 && Bits.size() >= size_t(Words) * size_t(height));
    // Only cuts: the assertion above makes the words at least this many.
    Bits.resize(size_t(Words) * size_t(height));
}

size_t TMonoBitmap::InkCount() const
{
    // Most words of a skeleton are empty.
    size_t n = 0;
    for (uint64_t w : Bits)
        if (w)
            n += size_t(TMonoBitmap::SetBits(w));
    return n;
}

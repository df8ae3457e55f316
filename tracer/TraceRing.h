#pragma once

// An index into a closed outline of n points (n > 0) that has run at most once round past
// either end, brought back onto the outline: the outlines' stages look a few points either way
// of every point, millions of times a page, where a division per look would cost more than
// the look itself.
constexpr int RingIndex(int i, int n)
{
    return i < 0 ? i + n : i >= n ? i - n : i;
}

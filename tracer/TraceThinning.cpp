// Thinning is the two-subiteration parallel algorithm of Guo and Hall (1989), which unlike
// Zhang-Suen keeps two-pixel-thick diagonals and 2x2 blocks. It runs on tiles of 8x8 pixels
// held in one word each, 64 pixels at a time in bitwise logic (two tiles to a register), and
// only on the tiles near the current border: after a change around it a tile is examined by
// both kinds of pass, then left alone until the next change; a tile that has lost all its ink
// is not examined again.
// Square tiles matter for thick ink: a border of any direction crosses a tile within about
// eight passes, where in a row of 64 pixels a steep border stayed for 64 passes while one
// pixel went per pass. The result is the same as running the rule on every pixel.
// Afterwards elbow pixels of staircases are dropped, so that every pixel of a branch has
// exactly two neighbours.
#include "TraceThinning.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint64_t Column0 = 0x0101010101010101u, Column7 = 0x8080808080808080u;
constexpr uint64_t Row0 = 0xFFu, Row7 = Row0 << 56;

// Pixels (8 tx + c, 8 ty + r) of a picture as one tile: bit 8 r + c. Nothing outside the picture.
uint64_t GatherTile(const TMonoBitmap& b, int tx, int ty)
{
    if (tx < 0 || ty < 0 || tx >= b.WordsPerRow() * 8)
        return 0;
    const int word = tx >> 3, shift = (tx & 7) * 8;
    uint64_t t = 0;
    for (int r = 0; r < 8 && 8 * ty + r < b.Height(); ++r)
        t |= ((b.Row(8 * ty + r)[word] >> shift) & 0xFFu) << (8 * r);
    return t;
}

// Eight words as an 8x8 matrix of bytes, word r holding row r with column k in byte k,
// transposed in place: byte k of the eight row words of a band of eight picture rows is one
// row of tile k, and back.
void TransposeBytes(uint64_t (&a)[8])
{
    for (int i = 0; i < 4; ++i) {
        const uint64_t t = ((a[i] >> 32) ^ a[i + 4]) & 0x00000000FFFFFFFFu;
        a[i] ^= t << 32;
        a[i + 4] ^= t;
    }
    for (int i : {0, 1, 4, 5}) {
        const uint64_t t = ((a[i] >> 16) ^ a[i + 2]) & 0x0000FFFF0000FFFFu;
        a[i] ^= t << 16;
        a[i + 2] ^= t;
    }
    for (int i : {0, 2, 4, 6}) {
        const uint64_t t = ((a[i] >> 8) ^ a[i + 1]) & 0x00FF00FF00FF00FFu;
        a[i] ^= t << 8;
        a[i + 1] ^= t;
    }
}

// The picture as tiles, with a frame of empty tiles around it so that every tile of the
// picture reads its eight neighbours without bounds checks; a word after the frame, as the
// frame tile east of the last one is read beside it, neighbours and all.
class TTiles {
public:
    explicit TTiles(const TMonoBitmap& b)
        : W(b.Width()), H(b.Height()), TilesX(b.WordsPerRow() * 8), TilesY((b.Height() + 7) / 8),
          Tiles(size_t(TilesX + 2) * size_t(TilesY + 2) + 1)
    {
        uint64_t a[8];
        for (int ty = 0; ty < TilesY; ++ty)
            for (int word = 0; word < TilesX / 8; ++word) {
                uint64_t any = 0;
                for (int r = 0; r < 8; ++r) {
                    a[r] = 8 * ty + r < H ? b.Row(8 * ty + r)[word] : 0;
                    any |= a[r];
                }
                // Most of a page is paper: its tiles stay as they were made, empty.
                if (!any)
                    continue;
                TransposeBytes(a);
                std::copy_n(a, 8, Tiles.begin() + ptrdiff_t(Index(8 * word, ty)));
            }
    }

    int Stride() const { return TilesX + 2; }
    size_t Index(int tx, int ty) const { return size_t(ty + 1) * size_t(Stride()) + size_t(tx + 1); }
    TMonoWords& Words() { return Tiles; }

    // The tiles as a picture, rearranged within their own memory: the rows of tile row ty go
    // where that row's tiles start no earlier than the frame and the rows before it, so each
    // tile row is read before its place is written.
    TMonoBitmap ToBitmap() &&
    {
        const size_t words = size_t(TilesX) / 8;
        std::vector<uint64_t> band(static_cast<size_t>(TilesX));
        uint64_t a[8];
        for (int ty = 0; ty < TilesY; ++ty) {
            std::copy_n(Tiles.begin() + ptrdiff_t(Index(0, ty)), TilesX, band.begin());
            for (size_t word = 0; word < words; ++word) {
                std::copy_n(band.begin() + ptrdiff_t(8 * word), 8, a);
                if (a[0] | a[1] | a[2] | a[3] | a[4] | a[5] | a[6] | a[7])
                    TransposeBytes(a);
                for (int r = 0; r < 8 && 8 * ty + r < H; ++r)
                    Tiles[size_t(8 * ty + r) * words + word] = a[r];
            }
        }
        return TMonoBitmap(W, H, std::move(Tiles));
    }

private:
    int W, H, TilesX, TilesY;
    TMonoWords Tiles;
};

// Two tiles in one register: a pass decides the tiles it examines two at a time, in about
// half the instructions of one at a time.
using TTilePair = uint64_t __attribute__((vector_size(16)));

// The Guo-Hall deletion rule for 64 pixels at once (or twice that as a pair), given the words
// of their neighbours P2..P9 (north, then clockwise on screen) shifted onto them.
template <int Pass, class T>
[[gnu::always_inline]] inline T GuoHallDeletable(T p, T p2, T p3, T p4, T p5, T p6, T p7, T p8, T p9)
{
    auto twoOrMore = [](T a, T b, T c, T d) { return (a & b) | (c & d) | ((a | b) & (c | d)); };
    const T t1 = ~p2 & (p3 | p4), t2 = ~p4 & (p5 | p6), t3 = ~p6 & (p7 | p8), t4 = ~p8 & (p9 | p2);
    // Exactly one of the four: one pair holds an odd count and neither pair holds two.
    const T connectsOnce = ((t1 ^ t2) ^ (t3 ^ t4)) & ~((t1 & t2) | (t3 & t4));
    const T a1 = p9 | p2, a2 = p3 | p4, a3 = p5 | p6, a4 = p7 | p8;
    const T b1 = p2 | p3, b2 = p4 | p5, b3 = p6 | p7, b4 = p8 | p9;
    const T notFourA = ~(a1 & a2 & a3 & a4), notFourB = ~(b1 & b2 & b3 & b4);
    const T fewNeighbours = twoOrMore(a1, a2, a3, a4) & twoOrMore(b1, b2, b3, b4) & (notFourA | notFourB);
    const T keep = Pass == 0 ? ((p2 | p3 | ~p5) & p4) : ((p6 | p7 | ~p9) & p8);
    return p & connectsOnce & fewNeighbours & ~keep;
}

// The pixels that the pass removes from a pair of tiles, whose neighbours at offset k (stride
// apart row to row) at(k) gives as a pair. Inlined into the scan, which otherwise passed
// every pair through memory.
template <int Pass, class At>
[[gnu::always_inline]] inline TTilePair DeletableInTiles(At at, ptrdiff_t stride)
{
    using T = TTilePair;
    // Each tile shifted so that every bit holds its west, east, north or south neighbour,
    // with the edge column or row taken from the tile beside it.
    auto west = [](T mid, T left) { return ((mid << 1) & ~Column0) | ((left >> 7) & Column0); };
    auto east = [](T mid, T right) { return ((mid >> 1) & ~Column7) | ((right << 7) & Column7); };
    auto north = [](T mid, T up) { return (mid << 8) | (up >> 56); };
    auto south = [](T mid, T down) { return (mid >> 8) | (down << 56); };
    // The diagonal neighbours: the row shifted in from the tile above or below, taken with
    // its end bit from the tile beside that one, in fewer steps than shifting whole tiles.
    auto northEast = [](T eastOfMid, T up, T upRight) {
        return (eastOfMid << 8) | (up >> 57) | ((upRight >> 49) & 0x80u);
    };
    auto southEast = [](T eastOfMid, T down, T downRight) {
        return (eastOfMid >> 8) | ((down & 0xFEu) << 55) | (downRight << 63);
    };
    auto northWest = [](T westOfMid, T up, T upLeft) {
        return (westOfMid << 8) | ((up >> 55) & 0xFEu) | (upLeft >> 63);
    };
    auto southWest = [](T westOfMid, T down, T downLeft) {
        return (westOfMid >> 8) | (down << 57) | ((downLeft & 0x80u) << 49);
    };
    auto none = [](T x) { return (x[0] | x[1]) == 0; };
    const T c = at(0), n = at(-stride), s = at(stride);
    // A third of the tiles examined have no pixel the pass may take at all: the neighbours
    // that decide that come first, and the rest is skipped where that holds for both of a pair.
    T p2, p3, p4, p5, p6, p7, p8, p9;
    if constexpr (Pass == 0) {
        p4 = east(c, at(1));
        p2 = north(c, n);
        p3 = northEast(p4, n, at(-stride + 1));
        p5 = southEast(p4, s, at(stride + 1));
        if (none(c & ~((p2 | p3 | ~p5) & p4)))
            return T{};
        p8 = west(c, at(-1));
        p6 = south(c, s);
        p7 = southWest(p8, s, at(stride - 1));
        p9 = northWest(p8, n, at(-stride - 1));
    } else {
        p8 = west(c, at(-1));
        p6 = south(c, s);
        p7 = southWest(p8, s, at(stride - 1));
        p9 = northWest(p8, n, at(-stride - 1));
        if (none(c & ~((p6 | p7 | ~p9) & p8)))
            return T{};
        p4 = east(c, at(1));
        p2 = north(c, n);
        p3 = northEast(p4, n, at(-stride + 1));
        p5 = southEast(p4, s, at(stride + 1));
    }
    return GuoHallDeletable<Pass>(c, p2, p3, p4, p5, p6, p7, p8, p9);
}

// A tile and the one east of it, whose words lie side by side: each neighbour pair is one load.
template <int Pass> TTilePair DeletableInTileAndNext(const uint64_t* tile, ptrdiff_t stride)
{
    return DeletableInTiles<Pass>(
        [tile](ptrdiff_t k) {
            TTilePair pair;
            std::memcpy(&pair, tile + k, sizeof pair);
            return pair;
        },
        stride);
}

// The tiles of the row above or below a tile that see a change in its top or bottom row of
// pixels, by that row: bits 0 to 2 for the tile west of it, the one itself and the one east.
constexpr auto RowMarks = [] {
    std::array<uint8_t, 256> t{};
    for (unsigned row = 1; row < 256; ++row)
        t[row] = uint8_t((row & 1u) | 2u | (row >> 7) << 2);
    return t;
}();

} // namespace

// Elbows: a pixel joining two 4-neighbours that touch each other diagonally, with nothing on
// its other side, carries no connection of its own. Pixels are decided in row order, each on
// the picture as the ones before it left it: a word of 64 at a time, where only a pixel's
// west neighbour, earlier in the same word, may have gone since the word was read.
void DropElbows(TMonoBitmap& img)
{
    const int words = img.WordsPerRow(), h = img.Height();
    const std::vector<uint64_t> none(size_t(words), 0);
    for (int y = 0; y < h; ++y) {
        const uint64_t* up = y > 0 ? img.Row(y - 1) : none.data();
        const uint64_t* down = y + 1 < h ? img.Row(y + 1) : none.data();
        uint64_t* mid = img.Row(y);
        for (int w = 0; w < words; ++w) {
            const uint64_t c = mid[w];
            if (!c)
                continue;
            // Every turn of the rule needs a 4-neighbour above or below and one beside in the
            // row: few pixels of a skeleton have both, and the rest are ruled out a word at a
            // time. The word's end bits are kept, as their neighbour beside lies in the next word.
            constexpr uint64_t Ends = uint64_t(1) | uint64_t(1) << 63;
            if (!(c & (up[w] | down[w]) & ((c << 1) | (c >> 1) | Ends)))
                continue;
            // Each bit given its neighbour to the west or east, across the word's ends.
            auto west = [&](const uint64_t* r) { return (r[w] << 1) | (w > 0 ? r[w - 1] >> 63 : 0); };
            auto east = [&](const uint64_t* r) { return (r[w] >> 1) | (w + 1 < words ? r[w + 1] << 63 : 0); };
            const uint64_t n = up[w], ne = east(up), nw = west(up), e = east(mid), s = down[w],
                           se = east(down), sw = west(down), wst = west(mid);
            // The rule's four turns, with the west neighbour as read and as gone.
            const uint64_t withoutWest = (n & e & ~ne & ~s & ~sw) | (e & s & ~se & ~nw & ~n);
            const uint64_t withWest =
                (withoutWest & ~wst) | (s & wst & ~sw & ~n & ~ne & ~e) | (wst & n & ~nw & ~e & ~se & ~s);
            const uint64_t gone0 = c & withoutWest, gone1 = c & withWest;
            uint64_t gone = 0;
            for (uint64_t maybe = gone0 | gone1; maybe; maybe &= maybe - 1) {
                const int bit = std::countr_zero(maybe);
                const bool westGone = bit > 0 && (gone >> (bit - 1) & 1u);
                gone |= ((westGone ? gone0 : gone1) >> bit & 1u) << bit;
            }
            mid[w] = c & ~gone;
        }
    }
}

bool ThinningRemoves(unsigned block, int pass)
{
    const unsigned m = TMonoBitmap::NeighboursOfBlock(block);
    auto bit = [&](int k) { return uint64_t(m >> k & 1u); };
    const uint64_t p = (block >> 4) & 1u;
    return (pass == 0
                ? GuoHallDeletable<0>(p, bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), bit(7))
                : GuoHallDeletable<1>(p, bit(0), bit(1), bit(2), bit(3), bit(4), bit(5), bit(6), bit(7))) &
           1u;
}

bool ThinningRemovesAt(const TMonoBitmap& b, int x, int y, int pass)
{
    uint64_t around[9];
    for (int k = 0; k < 9; ++k)
        around[k] = GatherTile(b, (x >> 3) + k % 3 - 1, (y >> 3) + k / 3 - 1);
    auto at = [&](ptrdiff_t k) { return TTilePair{around[4 + k], around[4 + k]}; };
    const TTilePair d = pass == 0 ? DeletableInTiles<0>(at, 3) : DeletableInTiles<1>(at, 3);
    return (d[0] >> (8 * (y & 7) + (x & 7))) & 1u;
}

TMonoBitmap ThinToSkeleton(const TMonoBitmap& src, const std::function<void(double)>& progress)
{
    TTiles tiles(src);
    TMonoWords& t = tiles.Words();
    const ptrdiff_t stride = tiles.Stride();
    // A pass examines the tiles that saw a change nearby in one of the two passes before it,
    // as they have not yet been examined by both kinds of pass since; the others cannot change
    // any more. Sets of tiles are one bit per tile.
    // Tiles that lose their last pixel leave inked and are not examined again.
    // A word more than the tiles need: a run of three tiles marked at once may spill into it,
    // always with nothing.
    const size_t setWords = (t.size() + 63) / 64;
    std::vector<uint64_t> nearBefore(setWords + 1, 0), nearLast(setWords + 1, 0);
    auto add = [](std::vector<uint64_t>& set, size_t i, bool yes) { set[i >> 6] |= uint64_t(yes) << (i & 63); };
    size_t total = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        add(nearLast, i, t[i] != 0);
        total += t[i] != 0;
    }
    nearBefore = nearLast;
    std::vector<uint64_t> inked = nearLast;
    struct TDeletion {
        size_t Tile;
        uint64_t Pixels;
    };
    // The deletions waiting to be made, up to waiting: no tile is listed twice in a pass, so
    // room for every inked tile is room enough, and each is written without a test of the room.
    const auto dels = std::make_unique_for_overwrite<TDeletion[]>(total);
    size_t waiting = 0;
    double changed = 0;  // tiles changed so far, for progress only
    auto make = [&](const TDeletion& del) {
        const auto [i, d] = del;
        t[i] &= ~d;
        if (!t[i])
            inked[i >> 6] &= ~(uint64_t(1) << (i & 63));
        // The tiles around it only see a change at their shared edge or corner. Three tiles
        // of a row are marked at once, as bits 0 to 2 of three from the first on: they lie
        // within two bytes of the set, written as one.
        static_assert(std::endian::native == std::endian::little, "the sets' bytes in bit order");
        auto addThree = [&](size_t first, uint64_t three) {
            unsigned char* const at = reinterpret_cast<unsigned char*>(nearLast.data()) + (first >> 3);
            uint16_t two;
            std::memcpy(&two, at, sizeof two);
            two = uint16_t(two | (three << (first & 7)));
            std::memcpy(at, &two, sizeof two);
        };
        addThree(i - 1, uint64_t(bool(d & Column0)) | 2u | uint64_t(bool(d & Column7)) << 2);
        if (!(d & (Row0 | Row7)))
            return;
        addThree(i - stride - 1, RowMarks[d & 0xFFu]);
        addThree(i + stride - 1, RowMarks[d >> 56]);
    };
    // Words of the sets outside [from, to) are empty: thin parts of the picture are done after
    // a few passes, and thick ones need not make every pass scan the whole picture.
    size_t from = 0, to = setWords;
    for (int pass = 0;; pass ^= 1) {
        // Every deletion of the pass is decided on the picture as it was before the pass. One
        // is made once the scan has passed every tile that reads its tile, and every word of
        // the sets that it marks: the list of those waiting stays short.
        waiting = 0;
        size_t made = 0, deleted = 0, firstTile = 0, lastTile = 0;
        bool any = false;
        size_t nextFrom = setWords, nextTo = 0;
        auto wait = [&](size_t tile, uint64_t pixels) {
            if (deleted++ == 0)
                firstTile = tile;
            lastTile = tile;
            dels[waiting++] = {tile, pixels};
        };
        for (size_t w = from; w < to; ++w) {
            // The waiting deletions are looked at every eighth word only: a test at every word
            // was mispredicted at every burst of them.
            if (w % 8 == 0) {
                for (; made < waiting && ((dels[made].Tile + size_t(stride) + 1) >> 6) < w; ++made)
                    make(dels[made]);
                if (made == waiting) {
                    waiting = 0;
                    made = 0;
                }
            }
            // Most words of the range saw no change in either pass: nothing to examine or move.
            const uint64_t before = nearBefore[w], last = nearLast[w];
            if (!(before | last))
                continue;
            uint64_t examine = (before | last) & inked[w];
            any = any || examine;
            nearBefore[w] = last;
            nearLast[w] = 0;
            nextFrom = std::min(nextFrom, last ? w : setWords);
            nextTo = last ? w + 1 : nextTo;
            // A tile and the one east of it at a time, the east one's pixels taken only where
            // it is to be examined too: borders run along rows of tiles, and two tiles side by
            // side are read in half the loads of two apart.
            while (examine) {
                const int bit = std::countr_zero(examine);
                const size_t i = w * 64 + size_t(bit);
                const bool both = examine >> bit & 2u;
                examine &= ~(uint64_t(3) << bit);
                const TTilePair d = pass == 0 ? DeletableInTileAndNext<0>(t.data() + i, stride)
                                              : DeletableInTileAndNext<1>(t.data() + i, stride);
                if (d[0])
                    wait(i, d[0]);
                if (both && d[1])
                    wait(i + 1, d[1]);
            }
        }
        if (!any)
            break;
        for (; made < waiting; ++made)
            make(dels[made]);
        if (deleted > 0) { // in the order of the scan
            nextFrom = std::min(nextFrom, (firstTile - size_t(stride) - 1) >> 6);
            nextTo = std::max(nextTo, ((lastTile + size_t(stride) + 1) >> 6) + 1);
        }
        from = nextFrom;
        to = nextTo;
        changed += double(deleted);
        if (progress)
            progress(0.8 * std::min(1.0, changed / (4.0 * double(std::max<size_t>(total, 1)))));
    }
    TMonoBitmap img = std::move(tiles).ToBitmap();
    DropElbows(img);
    return img;
}

// Decoding of bit-plane layouts into turned element bitmaps and pen masks.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/common.h"
#include "core/tests/gfx/gfxkit.h"

using namespace gfxkit;

namespace {

// Offsets are in bits from the start of a tile. Two planes of eight one-byte rows take 2 x 64 =
// 128 bits, so tile n begins at byte 16 x n.
GfxLayout nes_layout() {
    GfxLayout l{};
    l.width = 8;
    l.height = 8;
    l.total = 512;
    l.planes = 2;
    // The first plane listed gives the high bit of the pen: bytes 8-15 add 2 and bytes 0-7 add 1.
    l.planeoffset[0] = 64;
    l.planeoffset[1] = 0;
    for (int i = 0; i < 8; ++i) {
        l.xoffset[i] = static_cast<uint32_t>(i);
        l.yoffset[i] = static_cast<uint32_t>(i * 8);
    }
    l.charincrement = 128;
    return l;
}

// Two hand-made tiles; tile 1's pens are written out for the unrotated case.
constexpr std::array<unsigned char, 16> tile0 = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01,
                                                 0xF0, 0x00, 0x0F, 0x00, 0xFF, 0x00, 0x00, 0x81};
constexpr std::array<unsigned char, 16> tile1 = {0xC3, 0x00, 0xFF, 0x18, 0x00, 0x00, 0xAA, 0x01,
                                                 0x00, 0xFF, 0xFF, 0x18, 0x3C, 0x00, 0x55, 0x80};
// Indexed [row][column]. Row 6 combines 0xAA from the low plane with 0x55 from the high one, hence
// 1, 2, 1, 2 and so on.
constexpr unsigned char tile1_pens[8][8] = {
    {1, 1, 0, 0, 0, 0, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}, {3, 3, 3, 3, 3, 3, 3, 3}, {0, 0, 0, 3, 3, 0, 0, 0},
    {0, 0, 2, 2, 2, 2, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 1, 2, 1, 2, 1, 2}, {2, 0, 0, 0, 0, 0, 0, 1},
};

// Holds exactly 512 tiles of 16 bytes. Tiles 2 to 511 stay zero, which the mask checks on empty
// tiles rely on.
std::vector<unsigned char> nes_source() {
    std::vector<unsigned char> src(512 * 16, 0);
    std::copy(tile0.begin(), tile0.end(), src.begin());
    std::copy(tile1.begin(), tile1.end(), src.begin() + 16);
    return src;
}

// The tests set the global Machine->orientation and leave it set, so reset() runs before each of
// them.
struct DecodeFixture : ::testing::Test {
    void SetUp() override { reset(); }
};

TEST_F(DecodeFixture, NesTilesInEveryOrientation) {
    const GfxLayout layout = nes_layout();
    const auto src = nes_source();
    for (int orient = 0; orient < 8; ++orient) {
        Machine->orientation = orient;
        GfxSet* set = decodegfx(src.data(), &layout);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->total_elements, 512);
        EXPECT_EQ(set->color_granularity, 4);
        EXPECT_EQ(set->gfxdata->width, 8);
        // Elements are stacked downwards in one bitmap: row y of element n is line[n * 8 + y].
        EXPECT_EQ(set->gfxdata->height, 8 * 512);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Maps a turned pixel back to its source: the flips are undone first, then the
                // swap. With swap and flip y, pixel (2, 1) gives c = 2, r = 6, and after the swap
                // column 6, row 2.
                int c = (orient & ORIENT_FLIP_X) ? 7 - x : x;
                int r = (orient & ORIENT_FLIP_Y) ? 7 - y : y;
                if (orient & ORIENT_SWAP_XY)
                    std::swap(c, r);
                // pen = 2 x bit(byte 8 + row) + bit(byte row), MSB first
                const int bit = 7 - c;
                // For row 0 the bytes are 0x80 and 0xF0, so column 0 gives 2 + 1 = 3, column 1
                // gives 2 and column 4 gives 0.
                const int pen0 = 2 * ((tile0[8 + r] >> bit) & 1) + ((tile0[r] >> bit) & 1);
                EXPECT_EQ(set->gfxdata->line[y][x], pen0) << orient << " " << x << "," << y;
                EXPECT_EQ(set->gfxdata->line[8 + y][x], tile1_pens[r][c]) << orient << " " << x << "," << y;
            }
        // Bit n of the mask stands for pen n. Tile 1 uses pens 0 to 3 and turning it moves pixels
        // without changing that set.
        EXPECT_EQ(set->pen_usage[1], 0xFu);
        EXPECT_EQ(set->pen_usage[2], 0x1u); // an empty tile uses pen 0 only
        freegfx(set);
    }
}

// A non-square element shows that the swap exchanges width and height as well as pixels: 8 x 16
// becomes 16 x 8, and four of them stack to 32 rows.
TEST_F(DecodeFixture, SwapTurnsTheSetShape) {
    GfxLayout l{};
    l.width = 8;
    l.height = 16;
    l.total = 4;
    l.planes = 1;
    for (int i = 0; i < 8; ++i)
        l.xoffset[i] = static_cast<uint32_t>(i);
    for (int i = 0; i < 16; ++i)
        l.yoffset[i] = static_cast<uint32_t>(i * 8);
    l.charincrement = 128;
    std::vector<unsigned char> src(64, 0);
    src[16 + 3] = 0x20; // element 1, row 3, column 2
    Machine->orientation = ORIENT_SWAP_XY;
    GfxSet* set = decodegfx(src.data(), &l);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->width, 16);
    EXPECT_EQ(set->height, 8);
    EXPECT_EQ(set->gfxdata->width, 16);
    EXPECT_EQ(set->gfxdata->height, 32);
    // Source row 3, column 2 becomes x = 3, y = 2, and element 1 now starts at row 8, not 16,
    // because the turned height is 8.
    EXPECT_EQ(set->gfxdata->line[8 + 2][3], 1);
    freegfx(set);
}

// A usage mask has 32 bits, one per pen. Five planes make 32 pens and just fit; six make 64, so
// the set carries no masks.
TEST_F(DecodeFixture, MasksOnlyUpTo32Pens) {
    GfxLayout l{};
    l.width = 1;
    l.height = 1;
    l.total = 2;
    const unsigned char src[8] = {0x90, 0};
    // The planes are consecutive bits of one byte. The top five bits of 0x90 are 10010, which is
    // pen 0x12 with the first plane as the highest bit.
    for (int planes : {5, 6}) {
        l.planes = static_cast<uint16_t>(planes);
        for (int p = 0; p < planes; ++p)
            l.planeoffset[p] = static_cast<uint32_t>(p);
        l.charincrement = 8;
        GfxSet* set = decodegfx(src, &l);
        ASSERT_NE(set, nullptr);
        if (planes == 5) {
            ASSERT_NE(set->pen_usage, nullptr);
            EXPECT_EQ(set->gfxdata->line[0][0], 0x12); // bits 1,0,0,1,0
            EXPECT_EQ(set->pen_usage[0], 1u << 0x12);
        } else {
            EXPECT_EQ(set->pen_usage, nullptr);
        }
        freegfx(set);
    }
}

TEST_F(DecodeFixture, PensZeroAndThreeGiveMaskNine) {
    const GfxLayout layout = nes_layout();
    auto src = nes_source();
    src[16 * 5 + 4] = 0x01; // tile 5, row 4, last column: pen 1 of plane 1 ...
    src[16 * 5 + 12] = 0x01; // ... and plane 0: pen 3
    GfxSet* set = decodegfx(src.data(), &layout);
    ASSERT_NE(set, nullptr);
    // Pen 0 fills the other 63 pixels, so the mask is (1 << 0) | (1 << 3) = 9.
    EXPECT_EQ(set->pen_usage[5], 9u);
    freegfx(set);
}

TEST_F(DecodeFixture, RedecodingChangesOnlyItsElement) {
    const GfxLayout layout = nes_layout();
    auto src = nes_source();
    for (int orient : {0, ORIENT_SWAP_XY | ORIENT_FLIP_Y}) {
        Machine->orientation = orient;
        GfxSet* set = decodegfx(src.data(), &layout);
        ASSERT_NE(set, nullptr);
        // decodechar writes into the set in place, so pixels and masks are copied first. Row r of
        // the copy starts at r * 8.
        std::vector<unsigned char> before;
        for (int r = 0; r < set->gfxdata->height; ++r)
            before.insert(before.end(), set->gfxdata->line[r], set->gfxdata->line[r] + 8);
        std::vector<uint32_t> masks(set->pen_usage, set->pen_usage + 512);
        auto changed = src;
        // Tiles 0 and 2 change in the source too, so a decode that strayed into a neighbour would
        // show up in the comparison.
        for (int i = 0; i < 48; ++i)
            changed[i] = 0xFF; // tiles 0, 1 and 2 all become pen 3
        decodechar(set, 1, changed.data(), &layout);
        for (int r = 0; r < set->gfxdata->height; ++r)
            for (int x = 0; x < 8; ++x) {
                const bool inside = r >= 8 && r < 16;
                EXPECT_EQ(set->gfxdata->line[r][x], inside ? 3 : before[static_cast<size_t>(r) * 8 + x]) << r;
            }
        // The new mask is 1 << 3 = 8: the bits of the pens tile 1 used before must be cleared, not
        // merged.
        for (int n = 0; n < 512; ++n)
            EXPECT_EQ(set->pen_usage[n], n == 1 ? 8u : masks[n]) << n;
        freegfx(set);
    }
}

// A refused layout yields a null set. The layout is rebuilt before each change, so a single field
// is the cause of each refusal.
TEST_F(DecodeFixture, RefusesLayoutsItCannotDecode) {
    GfxLayout l = nes_layout();
    const auto src = nes_source();
    l.total = 0;
    EXPECT_EQ(decodegfx(src.data(), &l), nullptr);
    l = nes_layout();
    l.width = 33;
    EXPECT_EQ(decodegfx(src.data(), &l), nullptr);
    l = nes_layout();
    l.planes = 9;
    EXPECT_EQ(decodegfx(src.data(), &l), nullptr);
    EXPECT_EQ(decodegfx(src.data(), nullptr), nullptr);
    // Freeing a null set must be harmless, as that is what a refused decode returns.
    freegfx(nullptr);
}

}  // namespace

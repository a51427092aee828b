// Work bitmaps far past 16 bits on a side, as a cartridge's whole tile set
// needs, and the sizes no allocation can hold.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>

#include "core/driver.h"
#include "host/osdepend.h"

namespace {

// A cartridge's whole tile set is one bitmap: 8 pixels wide and far more
// than 65,536 rows high, or the other way round on a turned screen. Only a
// size past what any allocation can hold is refused.
TEST(Bitmaps, TileSetsBeyondSixteenBitsAreMadeAndSizesPastAnyAllocationRefused) {
    const struct {
        int width, height, orientation;
        int want_width, want_height, row_bytes;
    } cases[] = {
        {8, 8 * 512 * 32, 0, 8, 8 * 512 * 32, 8},
        {8, 8 * 512 * 127, 0, 8, 8 * 512 * 127, 8},
        {8, 8 * 512 * 33, ORIENT_SWAP_XY, 8 * 512 * 33, 8, 8 * 512 * 33 + 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " o" << c.orientation);
        Machine->orientation = c.orientation;
        OsdBitmap* b = osd_new_bitmap(c.width, c.height, 8);
        Machine->orientation = 0;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->width, c.want_width);
        EXPECT_EQ(b->height, c.want_height);
        EXPECT_EQ(b->line[1] - b->line[0], c.row_bytes);
        // The last row is the bitmap's own, zeroed, with its spare pixels.
        const int last = b->height - 1;
        b->line[last][c.row_bytes - 1] = 0x5A;
        EXPECT_EQ(b->line[last][0], 0);
        EXPECT_EQ(b->line[last] - b->line[0], static_cast<std::ptrdiff_t>(last) * c.row_bytes);
        osd_free_bitmap(b);
    }
    // About 2^63 bytes: more than any allocation may be.
    for (int orientation : {0, ORIENT_SWAP_XY}) {
        Machine->orientation = orientation;
        EXPECT_EQ(osd_new_bitmap(INT_MAX, INT_MAX, 16), nullptr) << orientation;
        Machine->orientation = 0;
    }
}

} // namespace

// The fast element cores test and store several pixels as one word. Their
// faults show only where the case table of draw_test cannot reach: pens at
// byte-lane boundaries (0x7F, 0x80, 0xFF), pens above 255 in 16-bit sources,
// skipped pens and colours no pixel can hold, and widths that are not a
// multiple of four or eight. Every case is compared with the per-pixel
// reference over the whole allocation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/common.h"
#include "core/tests/gfx/gfxkit.h"

using namespace gfxkit;

namespace {

uint32_t next(uint32_t& s) {
    s = s * 1103515245u + 12345u;
    return s >> 16;
}

// The sanitizer build walks every 8th case: the same table, a fraction of
// the time.
#ifdef KIVO_GFX_SANITIZED
constexpr int stride = 8;
#else
constexpr int stride = 1;
#endif

struct Mode {
    int mode, value;
};
constexpr Mode modes[] = {{0, 0},    {1, 0},     {1, 1},     {1, 0x7F}, {1, 0x80}, {1, 0xFF}, {1, 300},
                          {1, -1},   {1, 0x101}, {2, 1},     {2, 2},    {2, 3},    {2, 4},    {3, 1},
                          {3, 4},    {3, 3},     {4, 0x3},   {4, static_cast<int>(0x80000001u)}, {4, -1}};
constexpr ClipRect clips[] = {{4, 30, 3, 28}, {-5, 12, 20, 50}, {41, 60, 0, 35}, {7, 7, 5, 9}};
constexpr int xs[] = {10, -3, 36, 37, -9, 5};
constexpr int ys[] = {12, 14, -4, 33, 0};
constexpr unsigned char lanes[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFE, 0x81};

// Source rows of four kinds: random, one lane value, groups of four that
// alternate between the two, and lane values with bit 8 set in 16-bit sets.
void fill_source(OsdBitmap* data, int rows, int cols, int depth, uint32_t& seed) {
    for (int r = 0; r < rows; ++r) {
        const int kind = static_cast<int>(next(seed) % 5);
        for (int c = 0; c < cols; ++c) {
            unsigned v;
            if (kind == 0) v = next(seed) & (depth == 16 ? 0xFFFF : 0xFF);
            else if (kind == 1) v = lanes[r % 7];
            else if (kind == 2) v = ((c / 4) & 1) ? lanes[(r + c) % 7] : next(seed) & 0xFF;
            else v = lanes[next(seed) % 7] | (depth == 16 && kind == 4 ? 0x100u : 0u);
            put(data, c, r, v);
        }
    }
}

}  // namespace

TEST(WidePens, EveryCoreMatchesTheReference) {
    reset();
    unsigned short pens[256];
    for (int i = 0; i < 256; ++i) pens[i] = static_cast<unsigned short>(i * 0x0101 ^ 0x2300);
    pens[1] = 0x80;
    pens[2] = 0x7F;
    pens[3] = 0x1FF;
    pens[4] = 0xFF;
    Machine->pens = pens;
    uint32_t seed = 99;
    std::vector<unsigned short> table(256 * 3);
    for (auto& t : table) t = static_cast<unsigned short>(next(seed) & 0x3FF);
    table[256 + 0x80] = 0x80;
    table[256 + 0x7F] = 0x1FF;
    table[256 + 1] = 0xFF;

    int cases = 0;
    for (int orient = 0; orient < 8; ++orient) {
        Machine->orientation = orient;
        for (int w : {8, 13, 16, 3, 4, 12, 24})
            for (int sdepth : {8, 16}) {
                const int h = 5, total = 3;
                // Elements are stored turned: under a swap they are h wide.
                const bool swap = orient & ORIENT_SWAP_XY;
                const int ew = swap ? h : w, eh = swap ? w : h;
                OsdBitmap* data = swap ? osd_new_bitmap(w * total, h, sdepth) : osd_new_bitmap(w, h * total, sdepth);
                fill_source(data, eh * total, ew, sdepth, seed);
                // Pen-usage masks describe pens below 32 only: a copy cut to them,
                // with one row of element 1 all pen 0.
                OsdBitmap* small = swap ? osd_new_bitmap(w * total, h, 8) : osd_new_bitmap(w, h * total, 8);
                std::vector<uint32_t> usage(total);
                for (int n = 0; n < total; ++n)
                    for (int r = 0; r < eh; ++r)
                        for (int c = 0; c < ew; ++c) {
                            const unsigned p = sdepth == 16 || (r == 1 && n == 1) ? 0 : get(data, c, n * eh + r) & 31;
                            put(small, c, n * eh + r, p);
                            usage[n] |= 1u << p;
                        }
                for (int ddepth : {8, 16}) {
                    // One background pattern, copied whole into both bitmaps before each case.
                    OsdBitmap* pattern = osd_new_bitmap(40, 36, ddepth);
                    OsdBitmap* fast = osd_new_bitmap(40, 36, ddepth);
                    OsdBitmap* slow = osd_new_bitmap(40, 36, ddepth);
                    for (int yy = 0; yy < pattern->height; ++yy)
                        for (int xx = 0; xx < pattern->width; ++xx)
                            put(pattern, xx, yy, lanes[(xx * 3 + yy) % 7] | (ddepth == 16 && (xx & 1) ? 0x100u : 0u));
                    const Span from = allocation(pattern);
                    for (bool ct : {true, false})
                        for (bool use_usage : {false, true}) {
                            if (ct && sdepth == 16) continue;
                            if (!ct && sdepth != ddepth) continue;
                            if (use_usage && (ct || sdepth == 16)) continue;
                            GfxSet set{ew, eh, use_usage ? small : data, total, 256, ct ? table.data() : nullptr, 3,
                                       use_usage ? usage.data() : nullptr};
                            // Placement and clipping have their own table in draw_test: here
                            // each position meets one clip, in turn.
                            for (const Mode& m : modes)
                                for (int flips = 0; flips < 4; ++flips)
                                    for (int xi = 0; xi < 6; ++xi, ++cases) {
                                        if (cases % stride) continue;
                                        const int x = xs[xi], y = ys[(xi + flips) % 5];
                                        const int ci = (xi + flips + m.mode) % 5 - 1;
                                        for (OsdBitmap* b : {fast, slow})
                                            std::memcpy(const_cast<unsigned char*>(allocation(b).base), from.base, from.bytes);
                                        const ClipRect* c = ci < 0 ? nullptr : &clips[ci];
                                        const unsigned code = static_cast<unsigned>(cases % 4);
                                        const unsigned colour = 1 + cases % 2;
                                        drawgfx(fast, &set, code, colour, flips & 1, flips & 2, x, y, c, m.mode, m.value);
                                        reference_drawgfx(slow, &set, code, colour, flips & 1, flips & 2, x, y, c, m.mode,
                                                          m.value);
                                        ASSERT_EQ(crc_all(fast), crc_all(slow))
                                            << "orientation " << orient << " width " << w << " source " << sdepth
                                            << " destination " << ddepth << " colour table " << ct << " masks "
                                            << use_usage << " mode " << m.mode << " value " << m.value << " flips "
                                            << flips << " clip " << ci << " at " << x << "," << y;
                                        ASSERT_TRUE(spare_clear(fast));
                                    }
                        }
                    osd_free_bitmap(pattern);
                    osd_free_bitmap(fast);
                    osd_free_bitmap(slow);
                }
                osd_free_bitmap(data);
                osd_free_bitmap(small);
            }
    }
}

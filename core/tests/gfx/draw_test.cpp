// Element drawing against a slow per-pixel drawer over a table of modes,
// colour tables, flips, orientations, clips and positions, and the exact
// answers of the edge cases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/common.h"
#include "core/tests/gfx/gfxkit.h"

using namespace gfxkit;

namespace {

// 3 elements of 8 x 6 pixels, 3 planes, packed one byte per row and plane.
GfxLayout packed_layout(int total = 3) {
    GfxLayout l{};
    l.width = 8;
    l.height = 6;
    l.total = static_cast<uint16_t>(total);
    l.planes = 3;
    for (int p = 0; p < 3; ++p)
        l.planeoffset[p] = static_cast<uint32_t>(p * 48);
    for (int x = 0; x < 8; ++x)
        l.xoffset[x] = static_cast<uint32_t>(x);
    for (int y = 0; y < 6; ++y)
        l.yoffset[y] = static_cast<uint32_t>(y * 8);
    l.charincrement = 144;
    return l;
}

std::vector<unsigned char> pseudo_bytes(size_t n, uint32_t seed) {
    std::vector<unsigned char> v(n);
    for (auto& b : v) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    return v;
}

// Fills the bitmap's own pixels (never its spare area) with a pattern in
// which every low byte occurs.
void pattern(OsdBitmap* b) {
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            const unsigned v = static_cast<unsigned>(x * 7 + y * 13);
            if (b->depth == 16)
                px<uint16_t>(b, x, y) = static_cast<uint16_t>(0x0300 + (v & 0xFF));
            else
                px<uint8_t>(b, x, y) = static_cast<uint8_t>(v);
        }
}

struct DrawFixture : ::testing::Test {
    void SetUp() override {
        reset();
        for (int i = 0; i < 16; ++i)
            pens[i] = static_cast<unsigned short>(i * 17 + 3);
        pens[3] = 5;
        pens[6] = 0x0350;
        Machine->pens = pens;
        for (int i = 0; i < 24; ++i)
            table[i] = static_cast<unsigned short>(0x0400 + i * 9);
        table[8 + 3] = pens[2]; // colour code 1, pen 3 is the colour skipped through pens[2]
    }
    unsigned short pens[16]{};
    unsigned short table[24]{};
};

struct Clip {
    const char* name;
    bool present;
    ClipRect r;
};

TEST_F(DrawFixture, MatchesReferenceOverTheCaseTable) {
    const auto src = pseudo_bytes(3 * 18, 7);
    const GfxLayout layout = packed_layout();
    // Bitmap 40 x 36 unrotated, so that it has spare rows and columns.
    const Clip clips[] = {
        {"none", false, {}},
        {"inside", true, {4, 30, 3, 28}},
        {"partly outside", true, {-5, 12, 20, 50}},
        {"wholly outside", true, {41, 60, 0, 35}},
    };
    struct Pos {
        int x, y;
    };
    // Inside, across each edge of the bitmap, and across the edges of the
    // inside clip.
    const Pos positions[] = {{10, 12}, {-3, 14}, {36, 9}, {17, -4}, {20, 33}, {27, 1}, {1, 25}};
    struct Mode {
        int mode, value;
    };
    // Mode 2 through pens[2] skips a colour of the table and through pens[3]
    // a pen of a set without one; mode 3 through pens[7] matches 8-bit
    // destinations and through pens[6] 16-bit ones.
    const Mode modes[] = {{0, 0}, {1, 2}, {2, 2}, {2, 3}, {3, 7}, {3, 6}, {4, 0x05}};
    int cases = 0;
    for (int orient = 0; orient < 8; ++orient) {
        Machine->orientation = orient;
        GfxSet* set = decodegfx(src.data(), &layout);
        ASSERT_NE(set, nullptr);
        set->total_colors = 3;
        for (int depth : {8, 16})
            for (bool ct : {true, false}) {
                if (depth == 16 && !ct)
                    continue; // a decoded set without a colour table draws only at depth 8
                set->colortable = ct ? table : nullptr;
                for (const Mode& m : modes)
                    for (int flips = 0; flips < 4; ++flips)
                        for (const Clip& clip : clips)
                            for (const Pos& pos : positions) {
                                OsdBitmap* fast = osd_new_bitmap(40, 36, depth);
                                OsdBitmap* slow = osd_new_bitmap(40, 36, depth);
                                pattern(fast);
                                pattern(slow);
                                const ClipRect* c = clip.present ? &clip.r : nullptr;
                                const unsigned code = static_cast<unsigned>(cases % 3);
                                drawgfx(fast, set, code, 1, flips & 1, flips & 2, pos.x, pos.y, c, m.mode, m.value);
                                reference_drawgfx(slow, set, code, 1, flips & 1, flips & 2, pos.x, pos.y, c, m.mode,
                                                  m.value);
                                EXPECT_EQ(crc_all(fast), crc_all(slow))
                                    << "orient " << orient << " depth " << depth << " ct " << ct << " mode "
                                    << m.mode << " flips " << flips << " clip " << clip.name << " at " << pos.x
                                    << "," << pos.y;
                                EXPECT_TRUE(spare_clear(fast));
                                osd_free_bitmap(fast);
                                osd_free_bitmap(slow);
                                ++cases;
                            }
            }
        freegfx(set);
    }
}

// A one-element 8 x 8 set whose pixel (x, y) holds x, for the position answers.
struct ColumnSet {
    explicit ColumnSet(int pens_used = 8) {
        bitmap = osd_new_bitmap(8, 8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                bitmap->line[y][x] = static_cast<unsigned char>(x % pens_used);
        set = GfxSet{8, 8, bitmap, 1, 8, nullptr, 1, nullptr};
    }
    ~ColumnSet() { osd_free_bitmap(bitmap); }
    OsdBitmap* bitmap;
    GfxSet set;
};

// Columns of row y that hold value v.
std::vector<int> columns_with(OsdBitmap* b, int y, unsigned v) {
    std::vector<int> out;
    for (int x = 0; x < b->width; ++x)
        if (get(b, x, y) == v)
            out.push_back(x);
    return out;
}

TEST_F(DrawFixture, OrientationAnswers) {
    ColumnSet cs;
    // Under a flip of x, an 8-wide element at 0 lands at 248-255, and a clip
    // of 0-15 becomes 240-255 (the element lies inside it).
    Machine->orientation = ORIENT_FLIP_X;
    OsdBitmap* b = osd_new_bitmap(256, 16, 8);
    std::memset(b->line[0], 0xEE, 256);
    const ClipRect clip{0, 15, 0, 15};
    drawgfx(b, &cs.set, 0, 0, 0, 0, 0, 0, &clip, DRAWMODE_OPAQUE, 0);
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(b->line[0][x], x >= 248 ? x - 248 : 0xEE) << x;
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].x1, 248);
    EXPECT_EQ(marks[0].x2, 255);
    // The mirrored clip cuts at 240: an element at unrotated 12 spans 236-243.
    marks.clear();
    drawgfx(b, &cs.set, 0, 0, 0, 0, 12, 0, &clip, DRAWMODE_OPAQUE, 0);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].x1, 240);
    EXPECT_EQ(marks[0].x2, 243);
    osd_free_bitmap(b);

    // Under a swap, (10, 20) lands at physical (20, 10), and flipx mirrors
    // the physical y direction.
    Machine->orientation = ORIENT_SWAP_XY;
    b = osd_new_bitmap(64, 48, 8); // physically 48 x 64
    drawgfx(b, &cs.set, 0, 0, 0, 0, 10, 20, nullptr, DRAWMODE_OPAQUE, 0);
    EXPECT_EQ(get(b, 20, 10), 0u);
    EXPECT_EQ(get(b, 27, 10), 7u);
    EXPECT_EQ(marks.back().x1, 20);
    EXPECT_EQ(marks.back().y1, 10);
    osd_free_bitmap(b);
    b = osd_new_bitmap(64, 48, 8);
    pattern(b);
    drawgfx(b, &cs.set, 0, 0, 1, 0, 10, 20, nullptr, DRAWMODE_OPAQUE, 0);
    // flipx became flipy: every row is the same, left to right 0..7.
    EXPECT_EQ(get(b, 20, 17), 0u);
    EXPECT_EQ(get(b, 27, 10), 7u);
    osd_free_bitmap(b);

    // With flipx at sx -3, source columns 4..0 land at x 0..4.
    Machine->orientation = 0;
    b = osd_new_bitmap(64, 16, 8);
    std::memset(b->line[2], 0xEE, 64);
    drawgfx(b, &cs.set, 0, 0, 1, 0, -3, 0, nullptr, DRAWMODE_OPAQUE, 0);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(get(b, x, 2), static_cast<unsigned>(4 - x));
    EXPECT_EQ(get(b, 5, 2), 0xEEu);
    osd_free_bitmap(b);
}

TEST_F(DrawFixture, CodesAndColoursWrap) {
    const auto src = pseudo_bytes(3 * 18, 11);
    const GfxLayout layout = packed_layout();
    GfxSet* set = decodegfx(src.data(), &layout);
    ASSERT_NE(set, nullptr);
    set->colortable = table;
    set->total_colors = 3;
    OsdBitmap* a = osd_new_bitmap(40, 40, 16);
    OsdBitmap* b = osd_new_bitmap(40, 40, 16);
    drawgfx(a, set, 3 + 3, 3, 0, 0, 5, 5, nullptr, DRAWMODE_OPAQUE, 0);
    drawgfx(b, set, 0, 0, 0, 0, 5, 5, nullptr, DRAWMODE_OPAQUE, 0);
    EXPECT_EQ(crc_all(a), crc_all(b));
    drawgfx(a, set, 3 + 1, 0, 0, 0, 5, 5, nullptr, DRAWMODE_OPAQUE, 0);
    EXPECT_NE(crc_all(a), crc_all(b));
    drawgfx(b, set, 1, 0, 0, 0, 5, 5, nullptr, DRAWMODE_OPAQUE, 0);
    EXPECT_EQ(crc_all(a), crc_all(b));
    osd_free_bitmap(a);
    osd_free_bitmap(b);
    freegfx(set);
}

TEST_F(DrawFixture, PenUsageShortcut) {
    // Element 0 uses only pen 0, element 1 pens 1-3: masks 0x1 and 0xE.
    OsdBitmap* data = osd_new_bitmap(8, 16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            data->line[8 + y][x] = static_cast<unsigned char>(1 + (x + y) % 3);
    uint32_t usage[2] = {0x1, 0xE};
    GfxSet set{8, 8, data, 2, 4, table, 2, usage};
    OsdBitmap* b = osd_new_bitmap(40, 40, 8);
    pattern(b);
    const uint32_t before = crc_all(b);

    // All pens skipped: nothing drawn and nothing reported, in every skip mode.
    drawgfx(b, &set, 0, 0, 0, 0, 4, 4, nullptr, DRAWMODE_SKIP_PEN, 0);
    drawgfx(b, &set, 0, 0, 0, 0, 4, 4, nullptr, DRAWMODE_SKIP_PEN_MASK, 0x0001);
    EXPECT_EQ(crc_all(b), before);
    EXPECT_TRUE(marks.empty());
    // Mask 0x0001 skips pen 0 only: element 1 draws whole.
    drawgfx(b, &set, 1, 0, 0, 0, 4, 4, nullptr, DRAWMODE_SKIP_PEN_MASK, 0x0001);
    EXPECT_EQ(marks.size(), 1u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(get(b, 4 + x, 4 + y), static_cast<unsigned>(table[data->line[8 + y][x]] & 0xFF));

    // Only-on-colour is never turned into opaque: an element without pen T
    // still draws only where the destination holds pens[value].
    OsdBitmap* c = osd_new_bitmap(40, 40, 8);
    pattern(c);
    const unsigned target = pens[4] & 0xFF;
    drawgfx(c, &set, 1, 0, 0, 0, 0, 0, nullptr, DRAWMODE_ONLY_ON_COLOR, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const unsigned was = static_cast<unsigned>(x * 7 + y * 13) & 0xFF;
            EXPECT_EQ(get(c, x, y), was == target ? (table[data->line[8 + y][x]] & 0xFFu) : was);
        }
    osd_free_bitmap(c);
    osd_free_bitmap(b);
    osd_free_bitmap(data);
}

TEST_F(DrawFixture, LineMatchesReference) {
    const auto src = pseudo_bytes(3 * 18, 5);
    const GfxLayout layout = packed_layout();
    const ClipRect clips[] = {{0, 39, 0, 35}, {5, 20, 10, 12}, {-10, 100, -10, 100}};
    for (int orient : {0, ORIENT_FLIP_X}) {
        Machine->orientation = orient;
        GfxSet* set = decodegfx(src.data(), &layout);
        ASSERT_NE(set, nullptr);
        set->total_colors = 3;
        for (bool ct : {true, false}) {
            set->colortable = ct ? table : nullptr;
            for (int mode = 0; mode < 4; ++mode)
                for (int flipx = 0; flipx < 2; ++flipx)
                    for (const ClipRect& clip : clips)
                        for (int line : {0, 5, 7, 17})
                            for (int sx : {-4, 9, 36})
                                for (int sy : {-1, 11, 35}) {
                                    OsdBitmap* b = osd_new_bitmap(40, 36, 8);
                                    pattern(b);
                                    OsdBitmap* r = osd_new_bitmap(40, 36, 8);
                                    pattern(r);
                                    const int value = mode == 1 ? 2 : 3;
                                    drawgfx_line(b, set, 1, 2, flipx, line, sx, sy, &clip, mode, value);
                                    // Reference: the row is line's row of the element bitmap.
                                    const int srow = 1 * set->height + line;
                                    int x0 = sx;
                                    ClipRect c = clip;
                                    if (orient & ORIENT_FLIP_X) {
                                        x0 = 40 - set->width - sx;
                                        c = {39 - clip.max_x, 39 - clip.min_x, clip.min_y, clip.max_y};
                                    }
                                    const long long T = mode >= 2 ? pens[value] : value;
                                    if (srow < 3 * set->height && sy >= 0 && sy < 36 && sy >= c.min_y &&
                                        sy <= c.max_y)
                                        for (int x = 0; x < 40; ++x) {
                                            if (x < x0 || x >= x0 + set->width || x < c.min_x || x > c.max_x)
                                                continue;
                                            const int col = flipx ? set->width - 1 - (x - x0) : x - x0;
                                            const unsigned p = set->gfxdata->line[srow][col];
                                            const unsigned v = ct ? table[8 * 2 + p] : p;
                                            const unsigned d = get(r, x, sy);
                                            if (mode == 0 || (mode == 1 && p != T) || (mode == 2 && v != T) ||
                                                (mode == 3 && d == T))
                                                put(r, x, sy, v);
                                        }
                                    EXPECT_EQ(crc_all(b), crc_all(r))
                                        << orient << " " << ct << " " << mode << " " << flipx << " line " << line
                                        << " at " << sx << "," << sy;
                                    osd_free_bitmap(b);
                                    osd_free_bitmap(r);
                                }
        }
        freegfx(set);
    }
}

TEST_F(DrawFixture, ZoomMatchesReference) {
    const auto src = pseudo_bytes(3 * 18, 9);
    const GfxLayout layout = packed_layout();
    GfxSet* set = decodegfx(src.data(), &layout);
    ASSERT_NE(set, nullptr);
    set->colortable = table;
    set->total_colors = 3;
    const ClipRect clip{3, 30, 2, 33};
    for (int depth : {8, 16})
        for (int scale : {0x8000, 0x10000, 0x18000, 0x30000})
            for (int flips = 0; flips < 4; ++flips)
                for (bool clipped : {false, true})
                    for (int sx : {-5, 6, 30}) {
                        const int sy = sx / 2;
                        OsdBitmap* b = osd_new_bitmap(40, 36, depth);
                        OsdBitmap* r = osd_new_bitmap(40, 36, depth);
                        pattern(b);
                        pattern(r);
                        drawgfxzoom(b, set, 2, 1, flips & 1, flips & 2, sx, sy, clipped ? &clip : nullptr, scale,
                                    scale);
                        const int zw = (8 * scale) >> 16, zh = (6 * scale) >> 16;
                        const int transparent = depth == 16 ? 0 : pens[0];
                        for (int y = 0; y < zh; ++y)
                            for (int x = 0; x < zw; ++x) {
                                const int dx = sx + x, dy = sy + y;
                                if (dx < 0 || dx >= 40 || dy < 0 || dy >= 36)
                                    continue;
                                if (clipped && (dx < clip.min_x || dx > clip.max_x || dy < clip.min_y ||
                                                dy > clip.max_y))
                                    continue;
                                const int fx = (flips & 1) ? zw - 1 - x : x;
                                const int fy = (flips & 2) ? zh - 1 - y : y;
                                const int col = static_cast<int>((static_cast<long long>(fx) * ((8 << 16) / zw)) >> 16);
                                const int row = static_cast<int>((static_cast<long long>(fy) * ((6 << 16) / zh)) >> 16);
                                const unsigned p = set->gfxdata->line[2 * 6 + row][col];
                                if (static_cast<int>(p) != transparent)
                                    put(r, dx, dy, table[8 + p]);
                            }
                        EXPECT_EQ(crc_all(b), crc_all(r)) << depth << " " << scale << " " << flips << " "
                                                          << clipped << " " << sx;
                        EXPECT_TRUE(spare_clear(b));
                        osd_free_bitmap(b);
                        osd_free_bitmap(r);
                    }
    EXPECT_TRUE(marks.empty());
    freegfx(set);
}

TEST_F(DrawFixture, ZoomHalfTakesEverySecondPixel) {
    ColumnSet cs;
    unsigned short ident[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    cs.set.colortable = ident;
    pens[0] = 0xEE; // no pen of the element is transparent
    OsdBitmap* b = osd_new_bitmap(16, 16, 8);
    for (int y = 0; y < 16; ++y)
        std::memset(b->line[y], 0xAA, 16);
    drawgfxzoom(b, &cs.set, 0, 0, 0, 0, 0, 0, nullptr, 0x8000, 0x8000);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(columns_with(b, y, 0xAA).size(), y < 4 ? 12u : 16u) << y;
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(get(b, x, 3), static_cast<unsigned>(2 * x));
    osd_free_bitmap(b);
}

// Inputs that used to be able to write outside, divide by zero or read past
// a source: every one draws nothing outside the clip or the bitmap.
TEST_F(DrawFixture, BadInputStaysInside) {
    ColumnSet cs;
    cs.set.colortable = table;
    OsdBitmap* b = osd_new_bitmap(40, 36, 8);
    OsdBitmap* deep = osd_new_bitmap(40, 36, 16);
    pattern(b);
    pattern(deep);
    const uint32_t before = crc_all(b), before_deep = crc_all(deep);
    const ClipRect outside{50, 60, 40, 50};
    drawgfxzoom(b, &cs.set, 0, 0, 0, 0, 4, 4, nullptr, 0, 0x10000);
    drawgfxzoom(b, &cs.set, 0, 0, 0, 0, 4, 4, nullptr, 0x10000, 0x1000);
    drawgfxzoom(b, &cs.set, 0, 0, 0, 0, 4, 4, nullptr, -0x10000, 0x10000);
    drawgfx_line(b, &cs.set, 0, 0, 0, 8, 4, 4, nullptr, DRAWMODE_OPAQUE, 0);
    drawgfx_line(b, &cs.set, 0, 0, 0, -1, 4, 4, nullptr, DRAWMODE_OPAQUE, 0);
    drawgfx(b, &cs.set, 0, 0, 0, 0, 4, 4, &outside, DRAWMODE_OPAQUE, 0);
    drawgfx(b, &cs.set, 0, 0, 0, 0, 0x7FFFFFF0, -0x7FFFFFF0, nullptr, DRAWMODE_OPAQUE, 0);
    drawgfx(b, &cs.set, 0, 0, 1, 1, -0x7FFFFFFF, 0x7FFFFFFF, nullptr, DRAWMODE_OPAQUE, 0);
    drawgfx(b, &cs.set, 0, 0, 0, 0, 4, 4, nullptr, 7, 0);
    drawgfxzoom(b, &cs.set, 0, 0, 0, 0, -0x7FFFFFF0, 0x7FFFFFF0, nullptr, 0x7FFFFFFF, 0x7FFFFFFF);
    // Without a colour table the source is read at the destination's depth;
    // a 16-bit destination of an 8-bit set draws nothing.
    cs.set.colortable = nullptr;
    drawgfx(deep, &cs.set, 0, 0, 0, 0, 4, 4, nullptr, DRAWMODE_OPAQUE, 0);
    copybitmap(deep, b, 0, 0, 0, 0, nullptr, DRAWMODE_OPAQUE, 0);
    copybitmap(b, deep, 0, 0, 0, 0, nullptr, DRAWMODE_OPAQUE, 0);
    const ClipRect all{0, 39, 0, 35};
    const int scroll[1] = {3};
    copyscrollbitmap(b, deep, 1, scroll, 1, scroll, &all, DRAWMODE_OPAQUE, 0);
    EXPECT_EQ(crc_all(b), before);
    EXPECT_EQ(crc_all(deep), before_deep);
    // An oversized zoom is cut at the bitmap's edges.
    cs.set.colortable = table;
    drawgfxzoom(b, &cs.set, 0, 0, 0, 0, -20, -20, nullptr, 0x100000, 0x100000);
    EXPECT_TRUE(spare_clear(b));
    osd_free_bitmap(b);
    osd_free_bitmap(deep);
}

}  // namespace

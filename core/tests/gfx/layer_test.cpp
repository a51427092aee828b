// Tile layers: geometry, the dirty grid, attributes, meta-tiles and drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/gfxlayer.h"
#include "core/tests/gfx/gfxkit.h"

using namespace gfxkit;

namespace {

struct LayerFixture : ::testing::Test {
    void SetUp() override {
        reset();
        drv = MachineDriver{};
        Machine->drv = &drv;
        // The default screen hides its first 16 rows, so the dirty area starts at block row 2.
        screen(256, 240, 0, 255, 16, 239);
    }
    void TearDown() override {
        // Slots that a test left empty hold null and are passed on too. Clearing the pointer keeps
        // Machine, which outlives the fixture, from holding a freed layer.
        for (TileLayer*& l : Machine->layer) {
            free_tile_layer(l);
            l = nullptr;
        }
        free_tile_layer(Machine->screenlayer);
        Machine->screenlayer = nullptr;
    }
    // The limits are inclusive. Call this before make(), as the layer's geometry is taken from the
    // driver when it is created.
    void screen(int w, int h, int x0, int x1, int y0, int y1) {
        drv.screen_width = w;
        drv.screen_height = h;
        drv.visible_area[0] = x0;
        drv.visible_area[1] = x1;
        drv.visible_area[2] = y0;
        drv.visible_area[3] = y1;
    }
    // The description is a member, so its address stays good for the whole test. A second call
    // overwrites it.
    TileLayer* make(int w, int h, const TileSetDecodeEntry* sets = nullptr, const MetaTileDesc* meta = nullptr) {
        desc = TileLayerDesc{1, static_cast<int16_t>(w), static_cast<int16_t>(h), sets, meta, {}};
        return create_tile_layer(&desc);
    }
    // The grid holds one byte per 8 by 8 block, and its rows are a power of two apart: with shift
    // 5, column 1 of row 2 is byte 65.
    uint8_t block_at(TileLayer* l, int col, int row) { return l->dirty[(row << layer_dirty_shift) + col]; }
    MachineDriver drv;
    TileLayerDesc desc{};
};

TEST_F(LayerFixture, Geometry) {
    // The first line holds the screen, its visible limits and the orientation. The second holds
    // the dirty grid expected from them.
    struct Case {
        int w, h, x0, x1, y0, y1, orient;
        int shift, size, minx, maxx, miny, maxy;
    };
    // A width of 256 is 32 blocks, so the shift is 5, and 30 rows make 960 bytes. A width of 320
    // is 40 blocks, rounded up to 64. The upper limits name the start of the last block: 255 gives
    // 248. Flipping y turns rows 16 to 239 into 0 to 223, hence 216.
    const Case cases[] = {
        {256, 240, 0, 255, 16, 239, 0, 5, 960, 0, 248, 16, 232},
        {320, 240, 0, 319, 0, 239, 0, 6, 30 * 64, 0, 312, 0, 232},
        {256, 240, 0, 255, 16, 239, ORIENT_SWAP_XY, 5, 32 * 32, 16, 232, 0, 248},
        {256, 240, 0, 255, 16, 239, ORIENT_FLIP_Y, 5, 960, 0, 248, 0, 216},
        {256, 224, 8, 247, 0, 223, ORIENT_FLIP_X, 5, 28 * 32, 8, 240, 0, 216},
    };
    for (const Case& c : cases) {
        Machine->orientation = c.orient;
        screen(c.w, c.h, c.x0, c.x1, c.y0, c.y1);
        const bool swap = c.orient & ORIENT_SWAP_XY;
        TileLayer* l = make(c.w, c.h);
        ASSERT_NE(l, nullptr) << c.w;
        EXPECT_EQ(layer_dirty_shift, c.shift);
        EXPECT_EQ(layer_dirty_size, c.size);
        EXPECT_EQ(layer_dirty_minx, c.minx);
        EXPECT_EQ(layer_dirty_maxx, c.maxx);
        EXPECT_EQ(layer_dirty_miny, c.miny);
        EXPECT_EQ(layer_dirty_maxy, c.maxy);
        EXPECT_EQ(l->width, swap ? 240 : c.w);
        // These layers are not put into Machine, so TearDown would not free them.
        free_tile_layer(l);
    }
    // Too small for the dirty area: refused.
    Machine->orientation = 0;
    screen(256, 240, 0, 255, 16, 239);
    EXPECT_EQ(make(248, 240), nullptr);
}

TEST_F(LayerFixture, MarkingAndCounting) {
    TileLayer* l = make(256, 240);
    ASSERT_NE(l, nullptr);
    // A new layer is all dirty with its line flags set.
    EXPECT_EQ(block_at(l, 0, 2), 1);
    EXPECT_EQ(l->lines[29], 1);
    // The run covers a whole row: 256 pixels are 32 blocks.
    EXPECT_EQ(layer_count_blocks_dirty(l, 0, 16), 32);

    layer_mark_all_dirty(l, 0);
    // The 8 by 8 square at 13, 20 spans x 13 to 20 and y 20 to 27, so it touches columns 1 and 2
    // in rows 2 and 3.
    layer_mark_block_dirty(l, 13, 20, 1);
    for (int row = 0; row < 30; ++row)
        for (int col = 0; col < 32; ++col) {
            const bool hit = (col == 1 || col == 2) && (row == 2 || row == 3);
            EXPECT_EQ(block_at(l, col, row), hit ? 1 : 0) << col << "," << row;
        }
    for (int row = 0; row < 30; ++row)
        EXPECT_EQ(l->lines[row], row == 2 || row == 3) << row;
    EXPECT_TRUE(layer_is_line_dirty(l, 20));
    EXPECT_TRUE(layer_is_line_dirty(l, 12)); // clamped to the area's first row
    EXPECT_FALSE(layer_is_line_dirty(l, 40));
    EXPECT_TRUE(layer_is_line_dirty(l, 8 * 3 + 4) == 1);

    layer_mark_all_dirty(l, 0);
    layer_mark_block_dirty(l, -8, 40, 1); // minx - 8: nothing
    EXPECT_EQ(l->lines[5], 0);
    layer_mark_block_dirty(l, -3, 40, 1); // minx - 3: the block at minx
    EXPECT_EQ(block_at(l, 0, 5), 1);
    // The square spans x -3 to 4, which stops short of column 1.
    EXPECT_EQ(block_at(l, 1, 5), 0);

    // Mode 3 promotes only covered blocks.
    layer_mark_all_dirty(l, 0);
    // Column 8 is given 2, column 10 is given 1 and column 9 stays 0. Marking all with mode 4 then
    // clears the 1 and keeps the 2, so mode 3 finds only column 8 to promote.
    layer_mark_block_dirty(l, 64, 64, 2);
    layer_mark_block_dirty(l, 80, 64, 1);
    layer_mark_all_dirty(l, 4);
    for (int x : {64, 72, 80})
        layer_mark_block_dirty(l, x, 64, 3);
    EXPECT_EQ(block_at(l, 8, 8), 1);
    EXPECT_EQ(block_at(l, 9, 8), 0);
    EXPECT_EQ(block_at(l, 10, 8), 0);
    // A promotion has to raise the line flag too, since mode 4 had lowered it.
    EXPECT_EQ(l->lines[8], 1);

    // Mode 4 after mode 2 leaves 2 everywhere and clears the line flags.
    layer_mark_all_dirty(l, 2);
    layer_mark_all_dirty(l, 4);
    // The check starts at row 2, where the visible area begins.
    for (int row = 2; row < 30; ++row) {
        EXPECT_EQ(l->lines[row], 0);
        for (int col = 0; col < 32; ++col)
            ASSERT_EQ(block_at(l, col, row), 2);
    }

    // Runs: aligned over 1, 1, 0, 1 gives 2; at x 3 over 0, 1, 0, 0 gives 2.
    layer_mark_all_dirty(l, 0);
    for (int col : {0, 1, 3})
        layer_mark_block_dirty(l, col * 8, 48, 1);
    EXPECT_EQ(layer_count_blocks_dirty(l, 0, 48), 2);
    layer_mark_all_dirty(l, 0);
    layer_mark_block_dirty(l, 8, 48, 1);
    // From x 3 a tile straddles two columns and counts if either is dirty. Columns 0 and 1 give
    // one, columns 1 and 2 another, and columns 2 and 3 are clean, so the run ends at 2.
    EXPECT_EQ(layer_count_blocks_dirty(l, 3, 48), 2);
    // The scan ends at maxx's column.
    layer_mark_all_dirty(l, 1);
    EXPECT_EQ(layer_count_blocks_dirty(l, 240, 48), 2);
    // The tile at 244 covers columns 30 and 31 and the next one reaches only column 31, so the run
    // is again 2.
    EXPECT_EQ(layer_count_blocks_dirty(l, 244, 48), 2);

    // Rectangles, unrotated and turned.
    layer_mark_all_dirty(l, 0);
    // The arguments are both x limits, then both y limits. 20 to 40 covers columns 2 to 5, and 30
    // to 33 covers rows 3 and 4.
    layer_mark_rectangle_dirty(l, 20, 40, 30, 33);
    EXPECT_EQ(block_at(l, 2, 3), 1);
    EXPECT_EQ(block_at(l, 5, 4), 1);
    EXPECT_EQ(block_at(l, 6, 4), 0);
    free_tile_layer(l);
}

TEST_F(LayerFixture, FullScreenMarksTheHindmostLayer) {
    Machine->layer[0] = make(256, 240);
    Machine->layer[1] = make(256, 240);
    for (TileLayer* l : {Machine->layer[0], Machine->layer[1]})
        layer_mark_all_dirty(l, 0);
    // The layer with the higher index lies further back, so only layer 1 receives the marks.
    layer_mark_full_screen_dirty();
    EXPECT_EQ(block_at(Machine->layer[0], 4, 4), 0);
    EXPECT_EQ(block_at(Machine->layer[1], 4, 4), 1);
}

// A 64 x 48 screen and layers with one set of four 2-plane tiles: tile 0
// all pen 1, tile 1 all pen 0, tile 2 pens 0 and 2 in columns, tile 3 all 3.
struct SceneFixture : LayerFixture {
    void SetUp() override {
        // The base set-up has to run first: it resets Machine, and would wipe the region and
        // colour table set below.
        LayerFixture::SetUp();
        screen(64, 48, 0, 63, 0, 47);
        // A tile takes 16 bytes, eight rows of the low plane and then eight of the high one. 0xAA
        // in the high plane alone gives pens 2, 0, 2, 0 across a row.
        for (int t = 0; t < 4; ++t)
            for (int r = 0; r < 8; ++r) {
                const int lo = t == 0 || t == 3 ? 0xFF : 0;
                const int hi = t == 3 ? 0xFF : (t == 2 ? 0xAA : 0);
                rom[t * 16 + r] = static_cast<unsigned char>(lo);
                rom[t * 16 + 8 + r] = static_cast<unsigned char>(hi);
            }
        Machine->memory_region[0] = rom;
        // The values encode their own index: with four pens to a colour, pen 2 of colour 1 is
        // entry 6 and shows as 0x46.
        for (int i = 0; i < 16; ++i)
            colortable[i] = static_cast<unsigned short>(0x40 + i);
        Machine->colortable = colortable;
        // Offsets are in bits. The high plane is listed first and starts 64 bits in, and 128 bits
        // separate one tile from the next.
        layout = TileLayout{4, 2, {64, 0}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 16, 24, 32, 40, 48, 56}, 128};
        sets[0] = TileSetDecodeEntry{0, 0, &layout, 0, 4, 0, 0x0001};
        sets[1] = TileSetDecodeEntry{-1, 0, nullptr, 0, 0, 0, 0};
        bitmap = osd_new_bitmap(64, 48, 8);
    }
    void TearDown() override {
        osd_free_bitmap(bitmap);
        // The ROM is a member of the fixture while Machine lives on, so the pointer is dropped.
        Machine->memory_region[0] = nullptr;
        LayerFixture::TearDown();
    }
    TileLayer* layer(int n, const MetaTileDesc* meta = nullptr) {
        desc_n[n] = TileLayerDesc{1, 64, 48, sets, meta, {}};
        Machine->layer[n] = create_tile_layer(&desc_n[n]);
        // create_tile_layer is not told which slot the layer goes into, so the index is filled in
        // here.
        Machine->layer[n]->index = n;
        return Machine->layer[n];
    }
    // Writes the same word to every group. The tests follow it with set_tile_layer_attributes,
    // which carries the words over into the cells.
    void fill_all(int n, uint32_t word) {
        TileLayer* l = Machine->layer[n];
        for (int g = 0; g < l->group_columns * l->group_rows; ++g)
            set_tile_attributes_fast(n, g, word);
    }
    // Packs an attribute word: the tile code in the upper 16 bits, class and flip bits below it,
    // and the colour at the bottom.
    static uint32_t cell(int tile, uint32_t cls, int color = 0) {
        return (static_cast<uint32_t>(tile) << 16) | cls | static_cast<uint32_t>(color);
    }
    int count_value(unsigned v) {
        int n = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                n += get(bitmap, x, y) == v;
        return n;
    }
    void clear(unsigned v) {
        for (int y = 0; y < 48; ++y)
            std::memset(bitmap->line[y], static_cast<int>(v), 64);
    }
    unsigned char rom[64]{};
    unsigned short colortable[16]{};
    TileLayout layout{};
    TileSetDecodeEntry sets[2]{};
    TileLayerDesc desc_n[4]{};
    OsdBitmap* bitmap = nullptr;
};

TEST_F(SceneFixture, DecodedTilesAndClasses) {
    TileLayer* l = layer(0);
    const TileSet* set = l->tilesets[0];
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 4);
    EXPECT_EQ(set->colors_per_tile, 4);
    // One bit stands for each pen used: tile 0 has only pen 1, giving 2, and tile 2 has pens 0 and
    // 2, giving 5.
    EXPECT_EQ(set->tiles[0].pen_usage, 0x2u);
    EXPECT_EQ(set->tiles[2].pen_usage, 0x5u);
    EXPECT_EQ(set->tiles[2].pens[0], 2);
    EXPECT_EQ(set->tiles[2].rowmask[0], 0x55); // pen 0 is transparent

    // Class 2 over a tile of transparent pens only becomes invisible; an
    // invisible cell that stays invisible marks nothing.
    set_tile_layer_attributes(0, bitmap, 0, 0, 0, 0, 0, 0);
    // Two updates are needed before the grid is clean, because a change is drawn on two successive
    // frames.
    update_tile_layer(0, bitmap);
    update_tile_layer(0, bitmap);
    set_tile_attributes_fast(0, 0, cell(1, TILE_ROWMASK));
    set_tile_layer_attributes(0, bitmap, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(l->cells[0] & TILE_CLASS_MASK, 0u);
    EXPECT_EQ(layer_count_blocks_dirty(l, 0, 0), 0);
    // Class 1 always gives an opaque cell, class 2 over a mixed tile stays 2.
    set_tile_attributes_fast(0, 1, cell(1, TILE_OPAQUE));
    set_tile_attributes_fast(0, 2, cell(2, TILE_ROWMASK));
    set_tile_attributes_fast(0, 3, cell(0, TILE_ROWMASK));
    set_tile_layer_attributes(0, bitmap, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(l->cells[1] & TILE_CLASS_MASK, TILE_OPAQUE);
    EXPECT_EQ(l->cells[2] & TILE_CLASS_MASK, TILE_ROWMASK);
    EXPECT_EQ(l->cells[3] & TILE_CLASS_MASK, TILE_OPAQUE); // pen 1 is never transparent
    // Cells 1, 2 and 3 changed and cell 4 did not, so the run from x 8 is three blocks long.
    EXPECT_EQ(layer_count_blocks_dirty(l, 8, 0), 3);

    // The same group word twice flags the group once.
    set_tile_attributes_fast(0, 5, cell(3, TILE_OPAQUE));
    // The flag is lowered by hand, so a second write that raised it again would show.
    l->group_changed[5] = 0;
    set_tile_attributes_fast(0, 5, cell(3, TILE_OPAQUE));
    EXPECT_EQ(l->group_changed[5], 0);
}

TEST_F(SceneFixture, MetaTiles) {
    // A group is two by two tiles. Its code is multiplied by 4, then the column and row offsets
    // are added: code 3 gives 12 and 13 above 28 and 29.
    MetaTileDesc meta{2, 2, 4, {0, 1}, {0, 16}};
    TileLayer* l = layer(0, &meta);
    EXPECT_EQ(l->group_columns, 4);
    EXPECT_EQ(l->group_rows, 3);
    set_tile_attributes_fast(0, 0, 3u << 16 | TILE_OPAQUE);
    // The flip applies to the group as a whole, so its columns change places: 13 comes before 12.
    set_tile_attributes_fast(0, 1, 3u << 16 | TILE_OPAQUE | TILE_FLIPX);
    set_tile_layer_attributes(0, bitmap, 0, 0, 0, 0, 0, 0);
    auto code = [&](int col, int row) { return static_cast<int32_t>(l->cells[col + row * 8]) >> 16; };
    EXPECT_EQ(code(0, 0), 12);
    EXPECT_EQ(code(1, 0), 13);
    EXPECT_EQ(code(0, 1), 28);
    EXPECT_EQ(code(1, 1), 29);
    EXPECT_EQ(code(2, 0), 13);
    EXPECT_EQ(code(3, 0), 12);
}

TEST_F(SceneFixture, UpdateCleansTheGrid) {
    TileLayer* l = layer(0);
    fill_all(0, cell(2, TILE_ROWMASK, 1));
    set_tile_layer_attributes(0, bitmap, -10, 0, 0, 0, 0, 0);
    // A negative scroll wraps by the layer's width, so -10 is stored as 54.
    EXPECT_EQ(l->scrollx, 64 - 10);
    clear(0xEE);
    update_tile_layer(0, bitmap);
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(l->lines[row], 0);
        for (int col = 0; col < 8; ++col) {
            const uint8_t b = block_at(l, col, row);
            // An update may leave blocks at 0 or 2, but none at 1.
            EXPECT_TRUE(b == 0 || b == 2) << col << "," << row;
        }
    }
    // Tile 2 has pen 2 in even columns (colour code 1: 0x46) and transparent
    // pen 0 in odd ones; the scroll moves the pattern by 54.
    for (int x = 0; x < 64; ++x)
        EXPECT_EQ(get(bitmap, x, 5), ((x - 54) & 1) ? 0xEEu : 0x46u) << x;
}

TEST_F(SceneFixture, OpaqueFrontHidesTheBack) {
    layer(0);
    layer(1);
    fill_all(0, cell(0, TILE_OPAQUE));
    fill_all(1, cell(3, TILE_OPAQUE));
    // One front cell is invisible, so exactly one back tile shows.
    set_tile_attributes_fast(0, 9, cell(1, 0));
    // Both layers are prepared before either is drawn, because what the back layer draws depends
    // on the front layer's cells.
    for (int n : {0, 1})
        set_tile_layer_attributes(n, bitmap, 0, 0, 0, 0, 0, 0);
    clear(0xEE);
    update_tile_layer(1, bitmap);
    EXPECT_EQ(count_value(0x43), 64); // only the tile under the hole
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            EXPECT_EQ(get(bitmap, x, y), 0x43u);
    update_tile_layer(0, bitmap);
    // The front fills the remaining 3072 - 64 = 3008 pixels and must leave the hole untouched.
    EXPECT_EQ(count_value(0x41), 64 * 48 - 64);
    EXPECT_EQ(count_value(0x43), 64);
}

TEST_F(SceneFixture, MarksAfterAnUpdateAreDrawnNext) {
    layer(0);
    fill_all(0, cell(0, TILE_OPAQUE));
    set_tile_layer_attributes(0, bitmap, 0, 0, 0, 0, 0, 0);
    update_tile_layer(0, bitmap);
    update_tile_layer(0, bitmap);
    update_tile_layer(0, bitmap); // both buffers drawn, nothing left dirty
    // 0xEE is not among the table's colours 0x40 to 0x4F, so pixels still holding it were not
    // drawn.
    clear(0xEE);
    update_tile_layer(0, bitmap);
    EXPECT_EQ(count_value(0xEE), 64 * 48);

    set_tile_attributes_fast(0, 10, cell(3, TILE_OPAQUE));
    set_tile_layer_attributes(0, bitmap, 0, 0, 0, 0, 0, 0);
    update_tile_layer(0, bitmap);
    EXPECT_EQ(count_value(0x43), 64);
    EXPECT_EQ(count_value(0xEE), 64 * 48 - 64);
    // The other display buffer gets the change on the next frame as well.
    clear(0xEE);
    update_tile_layer(0, bitmap);
    EXPECT_EQ(count_value(0x43), 64);
    clear(0xEE);
    update_tile_layer(0, bitmap);
    EXPECT_EQ(count_value(0xEE), 64 * 48);
}

TEST_F(SceneFixture, ScrollChangeMarksAllAndPromotesTheBack) {
    TileLayer* front = layer(0);
    TileLayer* back = layer(1);
    fill_all(0, cell(2, TILE_ROWMASK));
    fill_all(1, cell(3, TILE_OPAQUE));
    for (int n : {1, 0})
        set_tile_layer_attributes(n, bitmap, 0, 0, 0, 0, 0, 0);
    // Several rounds let both layers settle, so that the marks checked below come from the scroll
    // alone.
    for (int i = 0; i < 3; ++i) {
        update_tile_layer(1, bitmap);
        update_tile_layer(0, bitmap);
    }
    layer_mark_all_dirty(back, 2);
    layer_mark_all_dirty(front, 0);
    // Scrolling by 8 moves the whole front layer, so its eight blocks per row become dirty. The
    // covered blocks behind it must be redrawn with it.
    set_tile_layer_attributes(0, bitmap, 8, 0, 0, 0, 0, 0);
    EXPECT_EQ(layer_count_blocks_dirty(front, 0, 0), 8);
    EXPECT_EQ(layer_count_blocks_dirty(back, 0, 0), 8); // 2 promoted to 1
}

TEST_F(SceneFixture, DrawsIntoSixteenBitBitmaps) {
    layer(0);
    // The value does not fit in a byte, so a drawer that wrote 8-bit pixels would fail.
    colortable[1] = 0x1234;
    fill_all(0, cell(0, TILE_OPAQUE));
    // The scroll makes tiles cross the bitmap's edges. Since the tiles are alike the picture stays
    // uniform, and spare_clear() shows whether anything spilled over.
    set_tile_layer_attributes(0, bitmap, 3, 5, 0, 0, 0, 0);
    OsdBitmap* deep = osd_new_bitmap(64, 48, 16);
    update_tile_layer(0, deep);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(get(deep, x, y), 0x1234u);
    EXPECT_TRUE(spare_clear(deep));
    osd_free_bitmap(deep);
}

}  // namespace

// Palette: default colours, fixed palettes, the PROM hook, shrinking to 256
// pens, 16-bit colour and colour changes, against recorded host calls.
#include <gtest/gtest.h>

#include <string>

#include "core/palette.h"
#include "core/tests/gfx/gfxkit.h"

using namespace gfxkit;

namespace {

int prom_calls;
// SetUp does not reset this. A test that reaches the hook must set it to a nonzero value before
// start(), because the hook divides by it.
int distinct_colors; // the PROM hook gives colour j the RGB of j modulo this

void prom(unsigned char* palette, unsigned short* colortable, const unsigned char*) {
    ++prom_calls;
    for (int j = 0; j < Machine->drv->total_colors; ++j) {
        const int d = j % distinct_colors;
        // The number is split over red and green, so more than 256 colours can differ. The
        // constant blue keeps them from being black, which sets them apart from the fill of unused
        // pens.
        palette[3 * j] = static_cast<unsigned char>(d);
        palette[3 * j + 1] = static_cast<unsigned char>(d >> 8);
        palette[3 * j + 2] = 7;
    }
    // Entry 0 names the last of 300 colours, so a test can follow a table entry through the
    // shrinking.
    colortable[0] = 299;
}

struct PaletteFixture : ::testing::Test {
    void SetUp() override {
        reset();
        prom_calls = 0;
        drv = MachineDriver{};
        game = SystemDriver{};
        Machine->drv = &drv;
        Machine->gamedrv = &game;
        screen = osd_new_bitmap(64, 64, 8);
        Machine->scrbitmap = screen;
    }
    void TearDown() override {
        // The second call checks that stopping an already stopped palette does no harm.
        palette_stop();
        palette_stop();
        osd_free_bitmap(screen);
    }
    // Driver fields and the log capture must be in place before this call. A failed assertion here
    // leaves only this helper; the test itself goes on.
    void start(int colors, int table) {
        drv.total_colors = colors;
        drv.color_table_len = table;
        ASSERT_EQ(palette_start(), 0);
        palette_init();
    }
    static int count(const std::string& text, const std::string& line) {
        int n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    }
    MachineDriver drv;
    SystemDriver game;
    OsdBitmap* screen = nullptr;
};

TEST_F(PaletteFixture, DefaultColoursAndTable) {
    start(16, 32);
    ASSERT_EQ(allocations.size(), 1u);
    const auto& a = allocations[0];
    EXPECT_EQ(a.count, 16u);
    // Byte 15 is the red of colour 5. Bits 0, 1 and 2 of the number switch red, green and blue, so
    // 5 is red and blue, and 8 has none of them and is black.
    EXPECT_EQ(a.rgb[15], 255);
    EXPECT_EQ(a.rgb[16], 0);
    EXPECT_EQ(a.rgb[17], 255); // colour 5
    EXPECT_EQ(a.rgb[24] | a.rgb[25] | a.rgb[26], 0); // colour 8
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Machine->pens[i], 1000 + i);
    EXPECT_EQ(Machine->colortable[20], Machine->pens[4]); // entry 20 is colour 4
}

TEST_F(PaletteFixture, FixedPaletteWinsOverThePromHook) {
    static const unsigned char fixed[4 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    static const unsigned short table[3] = {3, 1, 2};
    game.palette = fixed;
    game.colortable = table;
    drv.convert_color_prom = prom;
    start(4, 3);
    EXPECT_EQ(prom_calls, 0);
    EXPECT_EQ(allocations[0].rgb, std::vector<unsigned char>(fixed, fixed + 12));
    // The table given by the game holds colour numbers, which are turned into pens: entry 0 names
    // colour 3 and becomes pen 1003.
    EXPECT_EQ(Machine->colortable[0], Machine->pens[3]);
    EXPECT_EQ(Machine->colortable[2], Machine->pens[2]);
}

TEST_F(PaletteFixture, ShrinksToDistinctColours) {
    LogCapture log;
    drv.convert_color_prom = prom;
    // Colours 200 to 299 repeat 0 to 99, so 300 colours need only 200 pens.
    distinct_colors = 200;
    start(300, 1);
    EXPECT_EQ(prom_calls, 1);
    const std::string text = log.text();
    EXPECT_EQ(text, "shrinking 300 colors palette...\nshrinked palette uses 200 colors\n");
    ASSERT_EQ(allocations.size(), 1u);
    EXPECT_EQ(allocations[0].count, 256u); // the black fill is allocated too
    for (int i = 200; i < 256; ++i)
        EXPECT_EQ(allocations[0].rgb[3 * i] | allocations[0].rgb[3 * i + 1] | allocations[0].rgb[3 * i + 2], 0);
    // Colour 250 has the same RGB as colour 50, since 250 modulo 200 is 50, and so gets the same
    // pen.
    EXPECT_EQ(Machine->pens[250], Machine->pens[50]);
    EXPECT_NE(Machine->pens[150], Machine->pens[50]);
    EXPECT_EQ(Machine->colortable[0], Machine->pens[99]); // entry 0 named colour 299
}

TEST_F(PaletteFixture, RunsOutOfPens) {
    LogCapture log;
    drv.convert_color_prom = prom;
    // With 300 different colours and 256 pens, 44 are left over. Each logs a message and falls
    // back to the pen of colour 0.
    distinct_colors = 300;
    start(300, 0);
    const std::string text = log.text();
    EXPECT_EQ(count(text, "error: ran out of free pens to shrink the palette.\n"), 44);
    EXPECT_NE(text.find("shrinked palette uses 256 colors\n"), std::string::npos);
    for (int i = 256; i < 300; ++i)
        EXPECT_EQ(Machine->pens[i], Machine->pens[0]) << i;
}

TEST_F(PaletteFixture, ChangeColor) {
    LogCapture log;
    start(16, 0);
    // 16 is the first number out of range. It is logged and reaches no pen.
    palette_change_color(16, 1, 2, 3);
    EXPECT_EQ(log.text(), "error: palette_change_color() called with color 16, but only 16 allocated.\n");
    EXPECT_TRUE(pen_changes.empty());
    palette_change_color(-1, 1, 2, 3);
    EXPECT_TRUE(pen_changes.empty());
    palette_change_color(15, 10, 20, 30);
    ASSERT_EQ(pen_changes.size(), 1u);
    // The host is given the pen, 1015 here, and not the colour number 15.
    EXPECT_EQ(pen_changes[0].pen, Machine->pens[15]);
    EXPECT_EQ(pen_changes[0].r, 10);
    EXPECT_EQ(pen_changes[0].g, 20);
    EXPECT_EQ(pen_changes[0].b, 30);
}

TEST_F(PaletteFixture, ChangeColorAbove256DoesNothing) {
    drv.convert_color_prom = prom;
    distinct_colors = 10;
    start(300, 0);
    // The capture starts after start(), so the messages about shrinking are not in it.
    LogCapture log;
    // Colour 5 is in range, yet nothing may change: after shrinking, several colours can share a
    // pen. Neither call logs anything.
    palette_change_color(5, 1, 2, 3);
    palette_change_color(400, 1, 2, 3);
    EXPECT_TRUE(pen_changes.empty());
    EXPECT_EQ(log.text(), "");
}

TEST_F(PaletteFixture, SixteenBitColour) {
    drv.video_attributes = VIDEO_ATTR_16BIT;
    start(256, 600);
    const auto& rgb = allocations[0].rgb;
    ASSERT_EQ(rgb.size(), 256u * 3);
    // On an 8-bit screen the palette is a fixed one with three bits of red, three of green and two
    // of blue. 0xE0 is pure red, and 0x01 is one third of full blue, 0x55.
    EXPECT_EQ(rgb[3 * 0xFF], 255);
    EXPECT_EQ(rgb[3 * 0xFF + 2], 255);
    EXPECT_EQ(rgb[3 * 0xE0], 255);
    EXPECT_EQ(rgb[3 * 0xE0 + 1], 0);
    EXPECT_EQ(rgb[3 * 0x01 + 2], 0x55);
    // Every colour-table entry reads a pen that was filled.
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(Machine->colortable[i], Machine->pens[i % 256]) << i;
}

TEST_F(PaletteFixture, SixteenBitScreenTakesAllColours) {
    // The 8-bit screen is replaced before the palette starts. The new one goes into the same
    // member, so TearDown frees it.
    osd_free_bitmap(screen);
    screen = osd_new_bitmap(64, 64, 16);
    Machine->scrbitmap = screen;
    drv.video_attributes = VIDEO_ATTR_16BIT;
    start(256, 4);
    ASSERT_EQ(allocations.size(), 1u);
    // 15 bits of colour give 32768 pens. They are requested without a palette, so the recorded RGB
    // list is empty.
    EXPECT_EQ(allocations[0].count, 32768u);
    EXPECT_TRUE(allocations[0].rgb.empty());
}

}  // namespace

// The renderer against the reference composer, on small VRAM set-ups made
// without a CPU: sprites, cell priorities, the scroll modes and plane
// sizes, the narrow screen, the backdrop and a turned screen.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "core/driver.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "systems/genesis/genesis_vdp.h"
#include "systems/genesis/genesis_video.h"
#include "systems/genesis/tests/compose.h"
#include "systems/genesis/tests/fixture.h"

namespace {

// VRAM byte addresses. The base registers hold them in whole units, so plane A and the scroll
// table must be multiples of 0x400, plane B of 0x2000 and the sprite table of 0x200.
constexpr int PLANE_A = 0xC000, PLANE_B = 0xA000, SPRITES = 0xF800, HSCROLL = 0xFC00;

// The setup the VDP's registers hold now.
gentest::VdpSetup current_setup() {
    // The values go in by position, so their order must be that of VdpSetup's fields. The mask
    // keeps the backdrop within colours 0 to 63.
    return {vdp_vram,          vdp_vsram,        vdp_pattern_scroll_a, vdp_pattern_scroll_b, vdp_pattern_sprite,
            vdp_h_scroll_addr, vdp_h_scrollmode, vdp_v_scrollmode,     vdp_h_width,          vdp_h_scrollsize,
            vdp_v_scrollsize,  vdp_background_colour & 0x3F};
}

// A word of 0x8000 or more with its top bits 100 sets a register: 0x8C81 puts 0x81 in register 12.
// Going through the port lets the VDP code work out its own variables, which current_setup() then
// reads.
void ctrl(int word) { cpu_writemem24_word(0xC00004, word); }
// Stores straight into VRAM, high byte first, past the VDP's ports; addresses wrap at 64 KB.
void put16(int a, unsigned w) {
    vdp_vram[a & 0xFFFF] = static_cast<uint8_t>(w >> 8);
    vdp_vram[(a + 1) & 0xFFFF] = static_cast<uint8_t>(w);
}
// A fixed hash, so every run draws the same picture. Each step can be undone, so different inputs
// give different results, and 0 gives 0.
uint32_t mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return v ^ (v >> 16);
}

// Writes one eight-byte list entry. Positions count from 128 outside the screen, so x 140 is
// column 12; w and h are 1 to 4 cells, and link names the next entry, with 0 ending the list.
void sprite(int n, int x, int y, int w, int h, unsigned attr, int link) {
    const int a = SPRITES + 8 * n;
    put16(a, static_cast<unsigned>(y));
    // Both sizes are stored less one: 2 x 3 cells gives 1 << 2 | 2, or 6.
    vdp_vram[a + 2] = static_cast<uint8_t>((w - 1) << 2 | (h - 1));
    vdp_vram[a + 3] = static_cast<uint8_t>(link);
    put16(a + 4, attr);
    put16(a + 6, static_cast<unsigned>(x));
}

class GenesisRender : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(gentest::start(gentest::numbered_image(0x1000)), 0);
        gentest::start_video();
        // Patterns 1-63: pens from a hash with about one pixel in four
        // empty; pattern 0 stays empty.
        for (int p = 1; p < 64; p++)
            for (int i = 0; i < 32; i++) {
                // Each byte holds two pixels, drawn from separate bits of the hash. With low bits
                // 0x5A31, both tests are nonzero and the pens are 3 and 5, so the byte is 0x35.
                const uint32_t h = mix(static_cast<uint32_t>(p * 32 + i));
                vdp_vram[p * 32 + i] = static_cast<uint8_t>((h & 3 ? (h >> 4 & 15) : 0) << 4 | (h & 0x300 ? (h >> 12 & 15) : 0));
            }
        ctrl(0x8C81); // 320 columns
        // 0xC000 / 0x400 is 0x30, so the word sent is 0x8230.
        ctrl(0x8200 | PLANE_A / 0x400);
        ctrl(0x8400 | PLANE_B / 0x2000);
        ctrl(0x8500 | SPRITES / 0x200);
        ctrl(0x8D00 | HSCROLL / 0x400);
        ctrl(0x9001); // 64 x 32 cells
        ctrl(0x8705);
        put16(SPRITES, 0); // an empty list: entry 0, link 0, off screen
    }
    // Googletest calls this even when the assertion in SetUp fails.
    void TearDown() override { gentest::stop(); }

    // Fills both planes' name tables (their whole possible size) from the
    // hash; `bits` chooses which of priority, palette and flips vary.
    void fill_planes(uint32_t seed, unsigned bits = 0xF800) {
        // 0x2000 words are 0x4000 bytes, so plane A's run goes up to 0xFFFF, over the sprite and
        // h-scroll tables. Call this before sprite() or any write to HSCROLL.
        for (int i = 0; i < 0x2000; i++) {
            // The pattern is 1 to 63, never the empty one, and does not depend on the seed; the
            // seed changes only the attribute bits let through by the mask.
            put16(PLANE_A + 2 * i, (mix(seed + static_cast<uint32_t>(i)) & bits) | (mix(static_cast<uint32_t>(i)) % 63 + 1));
            put16(PLANE_B + 2 * i, (mix(seed * 3 + static_cast<uint32_t>(i)) & bits) | (mix(static_cast<uint32_t>(i) + 99) % 63 + 1));
        }
    }

    // The screen against the composer; a turned screen is read back
    // through the turn.
    void expect_composed(const char* what) {
        const std::vector<int> want = gentest::compose(current_setup());
        genesis_vh_screenrefresh(Machine->scrbitmap);
        const OsdBitmap* b = Machine->scrbitmap;
        const int orient = Machine->orientation;
        int wrong = 0;
        for (int y = 0; y < gentest::SCREEN_H; y++)
            for (int x = 0; x < gentest::SCREEN_W; x++) {
                int bx = x, by = y;
                if (orient & ORIENT_SWAP_XY) std::swap(bx, by);
                if (orient & ORIENT_FLIP_X) bx = b->width - 1 - bx;
                if (orient & ORIENT_FLIP_Y) by = b->height - 1 - by;
                const int got = b->line[by][bx];
                const int expected = want[static_cast<size_t>(y * gentest::SCREEN_W + x)];
                // A negative entry is a pixel the composer gives no colour, so a test that cares
                // about it must check it itself.
                if (expected < 0) continue;
                // Every wrong pixel is counted, but only the first five are printed.
                if (got != expected && wrong++ < 5)
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << got << ", composed " << expected;
            }
        EXPECT_EQ(wrong, 0) << what;
    }
};

TEST_F(GenesisRender, ScenesMatchTheComposer) {
    const struct {
        const char* what;
        std::function<void()> setup;
    } scenes[] = {
        {"planes alone, every priority and flip", [] {}},
        {"flipped 2 x 3 sprites, overlapping",
         [] {
             sprite(0, 140, 140, 2, 3, 0x0010, 1);
             // 0x2810 is palette 1, the h flip bit 0x800 and pattern 0x10.
             sprite(1, 150, 150, 2, 3, 0x2810, 2);              // h flip
             sprite(2, 200, 140, 2, 3, 0x5010, 3);              // v flip
             sprite(3, 210, 146, 2, 3, 0x7820, 4);              // both
             sprite(4, 250, 300, 2, 3, 0x9830, 5);              // priority, both flips
             sprite(5, 120, 120, 4, 4, 0x0001, 6);              // across the top-left corner
             // From 310,210 the 24 x 16 pixels reach 333,225, so 14 columns and two lines fall off
             // the screen.
             sprite(6, 128 + 310, 128 + 210, 3, 2, 0xA005, 0);  // across the bottom-right
         }},
        {"a later priority sprite over a plain one",
         [] {
             // The two share a square of 22 pixels, where list order and priority disagree.
             sprite(0, 160, 160, 4, 4, 0x0008, 1);
             sprite(1, 170, 170, 4, 4, 0x8020, 0);
         }},
        {"h-scroll mode 2 (eight lines) and v-scroll mode 1",
         [] {
             // The low two bits, 2, are the h-scroll mode and bit 2 is the v-scroll mode.
             ctrl(0x8B06);
             for (int i = 0; i < 2 * 224; i++) put16(HSCROLL + 2 * i, mix(static_cast<uint32_t>(i)) & 0x3FF);
             for (int i = 0; i < 64; i++) {
                 vdp_vsram[i] = static_cast<uint8_t>(mix(static_cast<uint32_t>(i) + 7) & 3);
             }
             sprite(0, 180, 180, 2, 2, 0x4002, 0);
         }},
        {"h-scroll mode 3 (line)",
         [] {
             ctrl(0x8B03);
             // Values run from -0x400 to 0x3FF, and put16 keeps their low 16 bits: the first hash
             // is 0, which is stored as 0xFC00.
             for (int i = 0; i < 2 * 224; i++) put16(HSCROLL + 2 * i, (mix(static_cast<uint32_t>(i)) & 0x7FF) - 0x400);
             vdp_vsram[0] = 0xFF, vdp_vsram[1] = 0xF0, vdp_vsram[3] = 0x21; // A -16, B 33
         }},
        {"h-scroll mode 0 (screen)",
         [] {
             put16(HSCROLL, 0x0123);
             put16(HSCROLL + 2, 0xFFFD);
         }},
        {"planes of 32 cells", [] { ctrl(0x9000); put16(HSCROLL, 5); vdp_vsram[1] = 9; }},
        {"planes of 128 x 32 cells", [] { ctrl(0x9003); put16(HSCROLL + 2, 77); }},
        {"planes of 32 x 128 cells", [] { ctrl(0x9030); vdp_vsram[0] = 3; vdp_vsram[1] = 0x10; }},
        {"planes of 2 cells", [] { ctrl(0x9022); put16(HSCROLL, 3); }},
        {"the size before register 16 is written", [] { vdp_h_scrollsize = vdp_v_scrollsize = 0; put16(HSCROLL, 100); }},
        {"table bases past 64 KB", [] { ctrl(0x82FF); ctrl(0x84FF); ctrl(0x85FF); }},
        {"the link loop 0 -> 1 -> 0",
         [] {
             sprite(0, 130, 130, 1, 1, 0x0001, 1);
             sprite(1, 300, 200, 2, 2, 0x0002, 0); // back to 0: the end
         }},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.what);
        std::memset(vdp_vsram, 0, sizeof vdp_vsram);
        std::memset(&vdp_vram[HSCROLL], 0, 0x400);
        std::memset(&vdp_vram[SPRITES], 0, 0x400);
        ctrl(0x8B00);
        ctrl(0x9001);
        // The name's length is the seed, so renaming a scene can change its picture.
        fill_planes(static_cast<uint32_t>(std::strlen(scene.what)));
        // Must follow the fill, which writes over the sprite and scroll tables.
        scene.setup();
        expect_composed(scene.what);
    }
}

// A list that never reaches a link of 0 (1 -> 2 -> 1 ...) ends all the
// same, with every entry it names drawn.
TEST_F(GenesisRender, ALinkLoopEndsAndDrawsEachEntry) {
    // With no attribute bits each cell has low priority, so no plane hides a sprite and a missed
    // entry shows.
    fill_planes(1, 0);
    sprite(0, 130, 130, 1, 1, 0x0001, 1);
    sprite(1, 300, 200, 2, 2, 0x0002, 2);
    sprite(2, 200, 180, 1, 2, 0x8003, 1);
    expect_composed("loop 1 -> 2 -> 1");
}

TEST_F(GenesisRender, TheNarrowScreenLeavesItsLastColumnsAlone) {
    ctrl(0x8C00);
    fill_planes(5);
    // Covers columns 250 to 281, so a renderer that did not clip at 256 would write into the
    // columns checked below.
    sprite(0, 128 + 250, 140, 4, 1, 0x0003, 0); // past column 255
    OsdBitmap* b = Machine->scrbitmap;
    // 0x77 is above 63, the highest colour number, so a pixel drawn here cannot pass for an
    // untouched one.
    for (int y = 0; y < 224; y++) std::memset(b->line[y], 0x77, 320);
    expect_composed("256 columns");
    for (int y = 0; y < 224; y++)
        for (int x = 256; x < 320; x++) ASSERT_EQ(b->line[y][x], 0x77) << x << "," << y;
}

TEST_F(GenesisRender, PenZeroShowsTheColourTheBackgroundRegisterNames) {
    fill_planes(2, 0);
    // Clears everything from 0xA000 up, the sprite and scroll tables too, so only the backdrop is
    // left to see.
    for (int i = 0; i < 0x2000; i++) put16(PLANE_A + 2 * i, 0), put16(PLANE_B + 2 * i, 0);
    auto cram = [](int colour, unsigned w) {
        // A colour takes two bytes and the address takes two control words: colour 33 is at 0x42,
        // so the first word is 0xC042.
        ctrl(0xC000 | (2 * colour));
        ctrl(0x0000);
        cpu_writemem24_word(0xC00000, static_cast<int>(w));
    };
    cram(33, 0x0E42);
    cram(0, 0x0222);
    ctrl(0x8721);
    expect_composed("backdrop 0x21");
    // The pixel holds the backdrop's own number, 33, and not 0.
    EXPECT_EQ(Machine->scrbitmap->line[100][100], 33);
    EXPECT_EQ(gentest::pen_rgb[0], gentest::cram_rgb(0x0E42)) << "pen 0 takes colour 33";
    cram(0, 0x0888);
    genesis_vh_screenrefresh(Machine->scrbitmap);
    EXPECT_EQ(gentest::pen_rgb[0], gentest::cram_rgb(0x0E42)) << "rewriting colour 0 changes nothing";
    EXPECT_EQ(gentest::pen_rgb[33], gentest::cram_rgb(0x0E42));
    // Three bits a primary land at the top of each byte, so full white is 0xE0 and not 0xFF.
    EXPECT_EQ(gentest::cram_rgb(0x0EEE), 0xE0E0E0u);
}

TEST_F(GenesisRender, ATurnedScreenShowsTheSamePictureTurned) {
    for (int orient : {ORIENT_FLIP_X, ORIENT_SWAP_XY | ORIENT_FLIP_X, ORIENT_SWAP_XY | ORIENT_FLIP_Y}) {
        SCOPED_TRACE(orient);
        osd_free_bitmap(Machine->scrbitmap);
        // Set before the new bitmap is made, which is asked for by its unturned size whatever the
        // turn.
        Machine->orientation = orient;
        Machine->scrbitmap = osd_new_bitmap(320, 224, 8);
        fill_planes(static_cast<uint32_t>(orient));
        sprite(0, 150, 150, 2, 3, 0x2810, 1);
        sprite(1, 300, 250, 3, 3, 0x9020, 0);
        expect_composed("turned");
    }
}

TEST(GenesisColours, EachOfTheSixtyFourColoursTakesItsPrimariesFromThreeBits) {
    // One colour more than the 64, filled with a marker that shows a write past the end.
    std::array<unsigned char, 64 * 3 + 3> palette;
    palette.fill(0x55);
    std::array<unsigned short, 4> colortable{1, 2, 3, 4};
    genesis_vh_convert_color_prom(palette.data(), colortable.data(), nullptr);
    // Bits 0, 1 and 2 are red, green and blue; the upper three have no effect. 13 is binary
    // 001101, so its low bits, 5, give red and blue.
    const struct {
        int colour;
        unsigned char r, g, b;
    } cases[] = {{0, 0, 0, 0}, {1, 255, 0, 0}, {2, 0, 255, 0}, {4, 0, 0, 255}, {7, 255, 255, 255},
                 {13, 255, 0, 255}, {62, 0, 255, 255}, {63, 255, 255, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(palette[3 * c.colour + 0], c.r) << c.colour;
        EXPECT_EQ(palette[3 * c.colour + 1], c.g) << c.colour;
        EXPECT_EQ(palette[3 * c.colour + 2], c.b) << c.colour;
    }
    EXPECT_EQ(palette[64 * 3], 0x55) << "colour 64 is past the machine's colours";
    EXPECT_EQ(colortable, (std::array<unsigned short, 4>{1, 2, 3, 4}));
}

} // namespace

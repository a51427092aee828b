// What the chip draws, against the composed picture: each mode after every
// kind of change a program makes (a missed mark leaves an old cell behind),
// the sprites' edge cases and the collision bit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chips/TMS9928A.h"
#include "chips/tests/tms9928a/doubles.h"
#include "core/driver.h"
#include "core/kivo.h"

namespace {

using tmstest::Chip;

// The table addresses repeat what the registers say and must be changed with them: R2 = 0x06 puts
// the names at 0x1800, R3 = 0x80 the Graphic 1 colours at 0x2000.
struct ModeCase {
    const char* name;
    int regs[8];
    int name_table, pattern_table, colour_table; // colour_table -1: none
};

// The low two bits of R1 differ in each mode, so the four rows also cover both sprite sizes, plain
// and magnified. R5 and R6 are the same throughout, which lets noise() end the sprite list at one
// fixed address.
const ModeCase modes[] = {
    {"Graphic 1", {0x00, 0xC1, 0x06, 0x80, 0x00, 0x36, 0x07, 0x14}, 0x1800, 0x0000, 0x2000},
    {"Graphic 2", {0x02, 0xC2, 0x06, 0xFF, 0x03, 0x36, 0x07, 0x15}, 0x1800, 0x0000, 0x2000},
    {"Text 1", {0x00, 0xD0, 0x02, 0x00, 0x00, 0x36, 0x07, 0xF4}, 0x0800, 0x0000, -1},
    {"Multicolor", {0x00, 0xCB, 0x06, 0x00, 0x01, 0x36, 0x07, 0x13}, 0x1800, 0x0800, -1},
};

// Video memory of pseudo-random bytes: every table holds every kind of
// value, colour 0 included; the sprite table ends after ten entries.
std::vector<uint8_t> noise() {
    std::vector<uint8_t> v(0x4000);
    uint32_t x = 12345;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat after short periods, so the byte is taken
        // from higher up. The fixed seed gives the same memory on every run.
        b = static_cast<uint8_t>(x >> 16);
    }
    v[0x1B00 + 4 * 10] = 0xD0;
    return v;
}

void set_up(Chip& chip, const ModeCase& m) {
    chip.write(0, noise());
    for (int r = 0; r < 8; r++) chip.reg(r, m.regs[r]);
}

// The parameter is the orientation of the screen.
class Redraw : public ::testing::TestWithParam<int> {};

// Each step changes one thing, draws and compares the whole picture, so a failure names the kind
// of change that was missed. The steps build on each other and share one chip.
TEST_P(Redraw, EveryModeMatchesTheComposerAfterEachKindOfChange) {
    for (const ModeCase& m : modes) {
        SCOPED_TRACE(m.name);
        Chip chip(GetParam());
        set_up(chip, m);
        chip.refresh();
        EXPECT_EQ(chip.differences("first frame"), 0);
        // Nothing has changed since the last frame, so this one must leave the picture as it was,
        // sprites included.
        chip.refresh();
        EXPECT_EQ(chip.differences("same again"), 0);

        // Cell 37 is row 1, column 5 with 32 columns, and row 0, column 37 in Text 1. The
        // exclusive or makes sure that the new name differs from the old.
        const int name_at = m.name_table + 37;
        chip.write(name_at, chip.vram[static_cast<size_t>(name_at)] ^ 0x5A);
        chip.refresh();
        EXPECT_EQ(chip.differences("a name"), 0);

        // A pattern byte of a name that is on the screen.
        const int shown = chip.vram[static_cast<size_t>(m.name_table + 100)];
        const int pattern_at = m.pattern_table + shown * 8 + 3;
        chip.write(pattern_at, chip.vram[static_cast<size_t>(pattern_at)] ^ 0xF0);
        chip.refresh();
        EXPECT_EQ(chip.differences("a pattern byte"), 0);

        if (m.colour_table >= 0) {
            // Graphic 2 has a colour byte for each pattern row, Graphic 1 one for eight names:
            // name 20 uses byte 162 in the first and byte 2 in the second.
            const int colour_at = m.colour_table + (m.regs[0] & 2 ? shown * 8 + 2 : shown >> 3);
            chip.write(colour_at, 0x30 | (chip.vram[static_cast<size_t>(colour_at)] & 0x0F));
            // The high nibble 0 makes the set bits transparent, so they must take the backdrop.
            chip.write(colour_at + 1, 0x07);
            chip.refresh();
            EXPECT_EQ(chip.differences("colour bytes"), 0);
        }
        // Changes the text colour to 8 and the backdrop to 12, so transparent pixels must be
        // redrawn although no cell was written.
        chip.reg(7, 0x8C);
        chip.refresh();
        EXPECT_EQ(chip.differences("R7"), 0);
        // 0x4E * 0x400 is 0x13800, which wraps to 0x3800 in 16 KB. The names then come from the
        // memory that also holds the sprite patterns.
        chip.reg(2, 0x4E);
        chip.refresh();
        EXPECT_EQ(chip.differences("R2 0x4E"), 0);
        // Cells 5 to 7 of the moved table, and at the same time rows 5 to 7 of sprite pattern 0.
        chip.write(0x3800 + 5, {1, 2, 3});
        chip.refresh();
        EXPECT_EQ(chip.differences("the moved name table"), 0);
        chip.reg(1, m.regs[1] & ~0x40);
        chip.refresh();
        EXPECT_EQ(chip.differences("display off"), 0);
    }
}

TEST_P(Redraw, AModeChangeDrawsTheWholeNewMode) {
    Chip chip(GetParam());
    set_up(chip, modes[0]);
    chip.refresh();
    // Only R0 and R1 are written, so the table addresses of Graphic 1 stay in force. The order
    // never draws a mode twice running, and it ends in Graphic 1 with R0 back at 0 for the last
    // check.
    for (const ModeCase& m : {modes[2], modes[1], modes[3], modes[0]}) {
        SCOPED_TRACE(m.name);
        chip.reg(0, m.regs[0]);
        chip.reg(1, m.regs[1]);
        chip.refresh();
        EXPECT_EQ(chip.differences("after the change"), 0);
    }
    chip.reg(1, 0xD8); // Text 1 and Multicolor at once: no picture
    chip.refresh();
    // The backdrop is 4 here, so colour 0 proves that this is not just a blank screen.
    EXPECT_EQ(chip.colour(10, 10), 0);
}

// GoogleTest takes only letters, digits and underscores in these names, so the flags are spelled
// as words.
std::string orientation_name(const ::testing::TestParamInfo<int>& info) {
    switch (info.param) {
    case ORIENT_FLIP_X | ORIENT_FLIP_Y: return "Flipped";
    case ORIENT_SWAP_XY | ORIENT_FLIP_X: return "RotatedRight";
    case ORIENT_SWAP_XY | ORIENT_FLIP_Y: return "RotatedLeft";
    default: return "Upright";
    }
}

INSTANTIATE_TEST_SUITE_P(Orientations, Redraw,
                         ::testing::Values(0, ORIENT_FLIP_X | ORIENT_FLIP_Y, ORIENT_SWAP_XY | ORIENT_FLIP_X,
                                           ORIENT_SWAP_XY | ORIENT_FLIP_Y),
                         orientation_name);

// ---- Sprites --------------------------------------------------------------------------

constexpr int ATTRIBUTES = 0x1B00, PATTERNS = 0x3800;

// Graphic 1 on a backdrop of colour 4, every sprite pattern solid but the
// 8 x 8 patterns 1 (one pixel, top left) and 2 (nothing); 16 x 16 sprites
// take solid ones from 4 on.
void sprite_screen(Chip& chip, int size) {
    // The name, pattern and colour tables stay zero, so the background is transparent everywhere
    // and shows colour 4.
    const int regs[8] = {0x00, 0xC0 | size, 0x06, 0x80, 0x00, ATTRIBUTES / 0x80, PATTERNS / 0x800, 0x04};
    for (int r = 0; r < 8; r++) chip.reg(r, regs[r]);
    chip.fill(PATTERNS, 0x800, 0xFF);
    chip.fill(PATTERNS + 8, 16, 0);
    chip.write(PATTERNS + 8, 0x80);
    // Lies just after the last of the 32 entries.
    chip.write(ATTRIBUTES + 4 * 32, 0xD0);
}

// Colours worked out by hand, which check the composer as well as the chip.
struct Pixel {
    int x, y, colour;
};

struct SpriteCase {
    const char* name;
    int size; // R1 & 3
    // Sprite entries from number 0 on, four bytes each: Y, X, pattern, then colour with the early
    // clock in bit 7. A last lone 0xD0 is the Y byte that ends the list.
    std::vector<uint8_t> attributes;
    std::vector<Pixel> pixels;
};

TEST(TmsSprites, EdgeCasesDrawAsTheComposerDoes) {
    // Early clock moves X 20 to -12, so a sprite 16 wide covers columns up to 3 and leaves 4
    // alone. The magnified 16 x 16 at X 200, Y 100 covers 32 pixels each way, up to 231 and 131.
    const SpriteCase cases[] = {
        {"Y 208 first ends the list", 0, {0xD0, 10, 0, 15, 40, 40, 0, 15}, {{40, 40, 4}, {10, 10, 4}}},
        {"Y 0 hides the sprite", 0, {0, 10, 0, 15, 0xD0}, {{10, 0, 4}, {10, 1, 4}}},
        {"Y 255 starts on line 0", 0, {255, 10, 0, 15, 0xD0}, {{10, 0, 15}, {17, 7, 15}, {10, 8, 4}}},
        {"Y 191 shows one line", 0, {191, 10, 0, 15, 0xD0}, {{10, 191, 15}}},
        {"early clock at X 20", 2, {40, 20, 0x80, 0x8F, 0xD0}, {{0, 40, 15}, {3, 55, 15}, {4, 40, 4}}},
        {"magnified pixel at 10, 10", 1, {10, 10, 1, 9, 0xD0}, {{10, 10, 9}, {11, 10, 9}, {10, 11, 9}, {11, 11, 9},
                                                              {12, 10, 4}, {10, 12, 4}}},
        {"the lower number on top", 0, {50, 50, 0, 2, 50, 54, 0, 8, 0xD0}, {{55, 50, 2}, {58, 50, 8}, {53, 57, 2}}},
        {"colour 0 is transparent, colour 1 is not", 0, {60, 60, 0, 0, 60, 64, 0, 1, 0xD0},
         {{60, 60, 4}, {64, 60, 1}}},
        {"a magnified block needs its whole 2 x 2", 1, {189, 241, 0, 6, 0xD0},
         {{254, 189, 6}, {255, 189, 4}, {241, 190, 6}, {241, 191, 4}}},
        {"16 x 16 from the pattern number less its low bits", 2, {100, 100, 7, 12, 0xD0}, {{100, 100, 12}, {115, 115, 12}}},
        {"16 x 16 magnified", 3, {100, 200, 4, 13, 0xD0}, {{200, 100, 13}, {255, 131, 4}, {231, 131, 13}}},
        {"entries after a terminator", 0, {30, 30, 0, 3, 0xD0, 0, 0, 0, 80, 80, 0, 5}, {{30, 30, 3}, {80, 80, 4}}},
    };
    for (const SpriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chip for each case, so no entry or pattern of the last one remains.
        Chip chip;
        sprite_screen(chip, c.size);
        chip.write(ATTRIBUTES, c.attributes);
        chip.refresh();
        EXPECT_EQ(chip.differences(c.name), 0);
        for (const Pixel& p : c.pixels) EXPECT_EQ(chip.colour(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

struct CollisionCase {
    const char* name;
    int size;
    std::vector<uint8_t> attributes;
    int status; // bit 5 after a drawn frame
};

// Shared by two tests. The first entry must stay a pair that collides, because the skipped-frame
// test takes it by position.
const std::vector<CollisionCase>& collision_cases() {
    static const std::vector<CollisionCase> cases = {
        {"8 x 8 on top of each other", 0, {50, 50, 0, 15, 50, 50, 0, 2, 0xD0}, 0x20},
        {"8 x 8 at dx 7", 0, {50, 50, 0, 15, 50, 57, 0, 2, 0xD0}, 0x20},
        {"8 x 8 at dx -7", 0, {50, 57, 0, 15, 50, 50, 0, 2, 0xD0}, 0x20},
        {"8 x 8 at dy 7", 0, {50, 50, 0, 15, 57, 50, 0, 2, 0xD0}, 0x20},
        {"8 x 8 at dx 8", 0, {50, 50, 0, 15, 50, 58, 0, 2, 0xD0}, 0x00},
        {"8 x 8 at dy 8", 0, {50, 50, 0, 15, 58, 50, 0, 2, 0xD0}, 0x00},
        {"magnified 16 x 16 at dx 31", 3, {50, 50, 4, 15, 50, 81, 4, 2, 0xD0}, 0x20},
        {"magnified 16 x 16 at dx 32", 3, {50, 50, 4, 15, 50, 82, 4, 2, 0xD0}, 0x00},
        {"colour 0 on one", 0, {50, 50, 0, 0, 50, 50, 0, 2, 0xD0}, 0x00},
        {"Y byte 0 on one", 0, {0, 50, 0, 15, 0, 50, 0, 2, 0xD0}, 0x00},
        {"a terminator before the pair", 0, {0xD0, 0, 0, 0, 50, 50, 0, 15, 50, 50, 0, 2}, 0x00},
        {"a pair parked below the screen", 0, {0xD1, 50, 0, 1, 0xD1, 50, 0, 1, 0xD0}, 0x00},
        {"a pair at X 0 with early clock", 0, {50, 0, 0, 0x8F, 50, 0, 0, 0x82, 0xD0}, 0x00},
        {"blank patterns do not collide", 0, {50, 50, 2, 15, 50, 50, 2, 2, 0xD0}, 0x00},
        {"five on one line apart", 0,
         {90, 10, 0, 15, 90, 30, 0, 15, 90, 50, 0, 15, 90, 70, 0, 15, 90, 90, 0, 15, 0xD0}, 0x00},
    };
    return cases;
}

TEST(TmsSprites, CollisionBitOnDrawnFrames) {
    for (const CollisionCase& c : collision_cases()) {
        SCOPED_TRACE(c.name);
        Chip chip;
        sprite_screen(chip, c.size);
        chip.write(ATTRIBUTES, c.attributes);
        // Reading the status clears it, so the bit seen below can only come from this frame.
        TMS9928A_register_r();
        chip.refresh();
        EXPECT_EQ(TMS9928A_register_r() & 0x20, c.status);
    }
}

TEST(TmsSprites, SkippedFramesTestCollisionsOnlyWhereSpritesShow) {
    const CollisionCase& pair = collision_cases()[0];
    struct {
        const char* name;
        int r1;
        int status;
    } screens[] = {
        {"Graphic 1", 0xC0, 0x20},
        {"Text 1", 0xD0, 0x00},
        {"display off", 0x80, 0x00},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        Chip chip;
        sprite_screen(chip, 0);
        chip.write(ATTRIBUTES, pair.attributes);
        chip.reg(1, s.r1);
        TMS9928A_register_r();
        // A count unlike frameskip makes this a skipped frame: no refresh follows, so the
        // interrupt itself has to find the collision.
        framecount = 0;
        frameskip = 2;
        TMS9928A_interrupt();
        EXPECT_EQ(TMS9928A_register_r(), 0x80 | s.status);
        // Equal counts mean a drawn frame. No refresh is called here, so the bit must stay clear
        // even for the overlapping pair.
        framecount = frameskip;
        TMS9928A_interrupt();
        EXPECT_EQ(TMS9928A_register_r(), 0x80) << "a drawn frame's test comes with its refresh";
        // These are globals that other tests use as well.
        framecount = frameskip = 0;
    }
}

} // namespace

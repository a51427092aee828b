// The three homebrew programs as whole headless runs with sound on: each
// picture after the start-up banner is checked against the image's own
// font, palettes and drawing loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "systems/genesis/tests/compose.h"
#include "systems/genesis/tests/run.h"

namespace {

using gentest::Picture;

std::string homebrew(const std::string& name) { return KIVO_TESTDATA "/genesis/namalgo-" + name + ".gen"; }

// Big-endian, as the 68000 stores words: bytes 0x0E, 0xEE give 0x0EEE. The caller checks that a +
// 1 is inside the image.
unsigned word_at(const std::vector<uint8_t>& image, size_t a) { return static_cast<unsigned>(image[a]) << 8 | image[a + 1]; }

// Hand-overs 400 and 430 of a 460-frame run.
void two_pictures(const std::string& image, Picture& a, Picture& b) {
    const std::string pa = gentest::scratch("a.png"), pb = gentest::scratch("b.png");
    // Pictures left by an earlier run are removed first, so a run that writes none cannot pass on
    // old files.
    std::remove(pa.c_str());
    std::remove(pb.c_str());
    ASSERT_EQ(gentest::run_kivo("--frames 460 --png 400:'" + pa + "' --png 430:'" + pb + "'", image), 0);
    ASSERT_TRUE(gentest::read_png(pa, a) && gentest::read_png(pb, b));
    ASSERT_EQ(a.width, 320);
    ASSERT_EQ(a.height, 224);
}

TEST(GenesisHomebrew, HelloWritesHelloWorldOnEveryRowInItsFontAndCyclesTheBackground) {
    const std::vector<uint8_t> image = gentest::read_file(homebrew("hello"));
    // The last byte read below is the low half of colour 15 in the second palette: 0x1408 + 0x20 +
    // 30 + 1 = 0x1447.
    ASSERT_GE(image.size(), 0x1448u);
    Picture pics[2];
    two_pictures(homebrew("hello"), pics[0], pics[1]);
    const std::string text = "HELLO WORLD";
    uint32_t background[2];
    for (int k = 0; k < 2; k++) {
        const Picture& p = pics[k];
        // The colours seen where the font gives pen 0, and in all columns right of the text. They
        // must come to exactly one, whatever it is, since the background cycles and its value at a
        // given frame is not predicted.
        std::set<uint32_t> others;
        for (int y = 0; y < 224; y++)
            for (int x = 0; x < 320; x++) {
                const int row = y / 8, column = x / 8;
                int pen = 0;
                if (row < 28 && column < static_cast<int>(text.size())) {
                    const size_t glyph = 0x7E8 + 32 * static_cast<size_t>(text[static_cast<size_t>(column)] - ' ');
                    const uint8_t byte = image[glyph + 4 * static_cast<size_t>(y % 8) + static_cast<size_t>(x % 8) / 2];
                    // Two pixels to a byte, the left one in the high four bits.
                    pen = x % 2 ? byte & 15 : byte >> 4;
                }
                if (pen) {
                    // Even rows use the palette at 0x1408 and odd rows the one at 0x1428, two
                    // bytes a colour.
                    const uint32_t want = gentest::cram_rgb(word_at(image, 0x1408 + 0x20 * static_cast<size_t>(row & 1) + 2 * static_cast<size_t>(pen)));
                    ASSERT_EQ(p.at(x, y), want) << "picture " << k << " pixel " << x << "," << y << " pen " << pen;
                } else {
                    others.insert(p.at(x, y));
                }
            }
        ASSERT_EQ(others.size(), 1u) << "picture " << k << ": the background is not one colour";
        background[k] = *others.begin();
    }
    EXPECT_NE(background[0], background[1]) << "colour 0 did not move";
}

TEST(GenesisHomebrew, VeryMinimalFillsTheScreenWithAColourThatChanges) {
    Picture pics[2];
    two_pictures(homebrew("very_minimal"), pics[0], pics[1]);
    uint32_t colour[2];
    for (int k = 0; k < 2; k++) {
        colour[k] = pics[k].at(0, 0);
        for (int y = 0; y < 224; y++)
            for (int x = 0; x < 320; x++) ASSERT_EQ(pics[k].at(x, y), colour[k]) << k << " " << x << "," << y;
        // A CRAM colour has three bits a channel, which cram_rgb puts in the top of each byte, so
        // the low five bits of each must be 0.
        for (int shift : {0, 8, 16}) EXPECT_EQ((colour[k] >> shift) & 0x1F, 0u) << std::hex << colour[k];
    }
    EXPECT_NE(colour[0], colour[1]);
}

// The program's loop, per pass over 16 blocks of 12 lines: every long of a
// block gains d0; d0 gains 0x11223344 after each block, and loses its low
// word after each pass.
std::vector<std::map<uint32_t, int>> framebuf_sums(int passes) {
    // For each block, every value it can hold and the pass that first gave it.
    std::vector<std::map<uint32_t, int>> sums(16);
    uint32_t d0 = 0x11111111, value[16] = {};
    // A block not yet drawn holds 0, which counts as pass 0.
    for (int k = 0; k < 16; k++) sums[static_cast<size_t>(k)][0] = 0;
    for (int n = 1; n <= passes; n++) {
        for (int k = 0; k < 16; k++) {
            // Wraps at 32 bits as the 68000's register does. In pass 1 block 0 becomes 0x11111111
            // and block 1 0x22334455; d0 ends the pass as 0x23344551 and is cut to 0x23340000, so
            // pass 2 makes block 0 0x34451111.
            value[k] += d0;
            d0 += 0x11223344;
            // emplace keeps the earlier pass if a sum comes up again.
            sums[static_cast<size_t>(k)].emplace(value[k], n);
        }
        d0 &= 0xFFFF0000u;
    }
    return sums;
}

TEST(GenesisHomebrew, FramebufDrawsTheSumsOfItsLoopAndKeepsOnDrawing) {
    const std::vector<uint8_t> image = gentest::read_file(homebrew("framebuf"));
    ASSERT_GT(image.size(), 0x332u);
    std::map<uint32_t, int> pen_of;
    for (int p = 0; p < 16; p++) pen_of[gentest::cram_rgb(word_at(image, 0x312 + 2 * static_cast<size_t>(p)))] = p;
    // The colours must all differ, or a pixel could not be turned back into its pen.
    ASSERT_EQ(pen_of.size(), 16u);
    // The bound on passes: a picture drawn after more than 4000 of them would hold sums the lookup
    // does not find.
    const auto sums = framebuf_sums(4000);
    Picture pics[2];
    two_pictures(homebrew("framebuf"), pics[0], pics[1]);
    // The earliest and latest pass found in each picture. They can differ within one picture, as
    // it may be taken while a pass is under way.
    int least[2] = {1 << 30, 1 << 30}, most[2] = {-1, -1};
    for (int k = 0; k < 2; k++) {
        const Picture& p = pics[k];
        for (int y = 0; y < 224; y++)
            for (int x = 0; x < 320; x++)
                if (y < 16 || y >= 208 || x >= 256) {
                    ASSERT_EQ(p.at(x, y), 0u) << k << " " << x << "," << y;
                }
        for (int y = 16; y < 208; y++)
            for (int x = 0; x < 256; x += 8) {
                // Eight pixels make one long, the leftmost in the top four bits: pens 2 2 3 3 4 4
                // 5 5 give 0x22334455.
                uint32_t v = 0;
                for (int c = 0; c < 8; c++) {
                    auto it = pen_of.find(p.at(x + c, y));
                    ASSERT_NE(it, pen_of.end()) << k << " " << x + c << "," << y << " is no colour of palette 0";
                    v = v << 4 | static_cast<uint32_t>(it->second);
                }
                const auto& block = sums[static_cast<size_t>((y - 16) / 12)];
                auto found = block.find(v);
                ASSERT_NE(found, block.end()) << k << " " << x << "," << y << ": " << std::hex << v << " is no sum";
                least[k] = std::min(least[k], found->second);
                most[k] = std::max(most[k], found->second);
            }
    }
    EXPECT_GT(least[0], 0) << "nothing drawn";
    // Stricter than a changed picture: the oldest block of the second must come from a later pass
    // than the newest block of the first.
    EXPECT_GT(least[1], most[0]) << "the pass count did not grow";
}

} // namespace

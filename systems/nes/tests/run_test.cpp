// Whole headless runs of the command-line program: the keys the front end
// taps reach the joypads through the input-port table, and what the cartridge
// draws comes back as a picture.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "systems/nes/nes.h"
#include "systems/nes/tests/testcart_picture.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return static_cast<uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    }
};

bool read_png(const std::string &path, Picture &out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

std::string scratch(const std::string &name) { return std::string(NES_RUN_SCRATCH) + "/" + name; }

// Runs kivo headless on `image` and returns its exit status. The four spaces
// answer the pages the run shows before the first frame.
int run_kivo(const std::string &args, const std::string &image) {
    const std::string cmd = std::string("'") + KIVO_EXE + "' --headless --nosound --datadir '" + scratch("data") +
                            "' " + args + " nes '" + image + "' >'" + scratch("run.log") + "' 2>&1";
    return std::system(cmd.c_str());
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// True when the 8 x 8 tile `tile` of the iNES image's first CHR page is drawn
// at (x, y): the pixels of one two-bit value share one colour, and no two
// values that occur share a colour.
bool tile_drawn_at(const Picture &pic, const std::vector<uint8_t> &chr, int tile, int x, int y) {
    uint32_t colour[4] = {};
    bool seen[4] = {};
    for (int row = 0; row < 8; row++) {
        const size_t at = static_cast<size_t>(tile) * 16 + static_cast<size_t>(row);
        for (int col = 0; col < 8; col++) {
            const int v = (chr[at] >> (7 - col) & 1) | (chr[at + 8] >> (7 - col) & 1) << 1;
            const uint32_t c = pic.at(x + col, y + row);
            if (!seen[v]) {
                for (int o = 0; o < 4; o++)
                    if (seen[o] && colour[o] == c) return false;
                colour[v] = c;
                seen[v] = true;
            } else if (colour[v] != c) {
                return false;
            }
        }
    }
    return seen[0] && (seen[1] || seen[2] || seen[3]);
}

// The top-left corner of the first place on the tile grid where `text` is
// drawn in the cartridge's own font (tile number = character code), or -1.
int find_text(const Picture &pic, const std::vector<uint8_t> &chr, const std::string &text, int &row_out) {
    for (int y = 0; y + 8 <= pic.height; y += 8)
        for (int x = 0; x + 8 * static_cast<int>(text.size()) <= pic.width; x += 8) {
            bool all = true;
            for (size_t i = 0; all && i < text.size(); i++)
                all = tile_drawn_at(pic, chr, static_cast<unsigned char>(text[i]), x + 8 * static_cast<int>(i), y);
            if (all) {
                row_out = y;
                return x;
            }
        }
    return -1;
}

class NesRun : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string mk = "mkdir -p '" + scratch("data") + "'";
        ASSERT_EQ(std::system(mk.c_str()), 0);
    }
};

// nestest's menu waits for Start with the first entry ("Run all tests")
// selected; Start runs it and prints "OK" on that entry's line when every
// test passed, or an error number there.
TEST_F(NesRun, StartOnNestestsMenuRunsTheTestsAndShowsOkBesideTheFirstEntry) {
    const std::string rom = KIVO_TESTDATA "/nes/nestest.nes";
    const std::vector<uint8_t> image = read_file(rom);
    ASSERT_GE(image.size(), 16u + 16384u + 8192u) << rom;
    const std::vector<uint8_t> chr(image.begin() + 16 + 16384, image.begin() + 16 + 16384 + 8192);

    {
        std::ofstream s(scratch("start.script"));
        s << "at 60 press ENTER\nat 64 release ENTER\n";
    }
    const std::string before = scratch("menu.png"), after = scratch("ok.png");
    std::remove(before.c_str());
    std::remove(after.c_str());
    ASSERT_EQ(run_kivo("--frames 200 --keys SPACE,SPACE,SPACE,SPACE --script '" + scratch("start.script") +
                           "' --png 59:'" + before + "' --png 199:'" + after + "'",
                       rom),
              0);
    Picture menu, done;
    ASSERT_TRUE(read_png(before, menu) && read_png(after, done));
    ASSERT_EQ(done.width, 256);

    int entry_row = -1;
    const int entry_x = find_text(menu, chr, "Run", entry_row);
    ASSERT_GE(entry_x, 0) << "the menu is not on the screen";
    int ok_row = -1;
    EXPECT_LT(find_text(menu, chr, "OK", ok_row), 0) << "OK before Start";

    const int ok_x = find_text(done, chr, "OK", ok_row);
    ASSERT_GE(ok_x, 0) << "no OK after Start";
    EXPECT_EQ(ok_row, entry_row);
}

// The test cartridge's still frame, written by the front end, shows the same
// picture the frame-by-frame run composes, in the system's own colours.
TEST_F(NesRun, TheTestCartridgesFrameFromTheCommandLineIsTheComposedPicture) {
    const std::vector<uint8_t> image = read_file(NES_TESTCART);
    ASSERT_EQ(image.size(), 16u + 16384u + 8192u) << NES_TESTCART;
    const std::string png = scratch("testcart.png");
    std::remove(png.c_str());
    ASSERT_EQ(run_kivo("--frames 10 --keys SPACE,SPACE,SPACE,SPACE --png 9:'" + png + "'", NES_TESTCART), 0);
    Picture got;
    ASSERT_TRUE(read_png(png, got));
    ASSERT_EQ(got.width, 256);
    ASSERT_EQ(got.height, 240);

    const nestest::Picture want = nestest::testcart_picture(&image[16 + 16384]);
    // The run draws its "BETA VERSION" line across the middle of every
    // frame, one font-height band from half the screen down.
    constexpr int BANNER_TOP = 120, BANNER_BOTTOM = 128;
    int wrong = 0, lo = 999, hi = -1;
    for (int y = 0; y < 240; y++)
        if (y < BANNER_TOP || y >= BANNER_BOTTOM)
            for (int x = 0; x < 256; x++) {
                const unsigned char *rgb = &nes_palette[3 * want[static_cast<size_t>(y)][static_cast<size_t>(x)]];
                const uint32_t expect = static_cast<uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
                if (got.at(x, y) != expect && (lo = std::min(lo, y), hi = std::max(hi, y), wrong++ < 5))
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got.at(x, y) << ", expected "
                                  << expect;
            }
    EXPECT_EQ(wrong, 0) << "rows " << std::dec << lo << "-" << hi;
}

} // namespace

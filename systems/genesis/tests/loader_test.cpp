// The cartridge loader: plain and interleaved images land alike in region
// 0, and images it cannot take end the load with their own line.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/driver.h"
#include "core/kivo.h"
#include "systems/genesis/genesis.h"
#include "systems/genesis/genesis_rom.h"
#include "systems/genesis/tests/fixture.h"

namespace {

constexpr size_t WINDOW = 0x400000;

class GenesisLoader : public ::testing::Test {
  protected:
    // Runs also when an ASSERT leaves a test early, so the next test does not meet this one's
    // regions, served files or rom_name.
    void TearDown() override { gentest::stop(); }

    // Loads `image` and returns what it printed.
    std::string load(const std::vector<uint8_t>& image, int& result) {
        testing::internal::CaptureStdout();
        // start() prints the loader's line, if any, while stdout is captured; its status goes out
        // through the reference because the text is the return value.
        result = gentest::start(image);
        return testing::internal::GetCapturedStdout();
    }
    // The 4 MB the 68000 sees, as loaded.
    std::vector<uint8_t> window() const {
        const unsigned char* r = Machine->memory_region[0];
        // A copy, since the next start() frees the region: a test can load a second image and
        // still compare it with the first.
        return std::vector<uint8_t>(r, r + WINDOW);
    }
};

TEST_F(GenesisLoader, ImagesItCannotTakeEndTheLoadWithTheirLineAndLeaveNothingBehind) {
    // Eleven bytes are the shortest image that can hold the mark, which lies in bytes 8 to 10. It
    // is past the "too short" limit, so the cut-short line is the one expected.
    std::vector<uint8_t> marked(11, 0);
    marked[8] = 0xAA, marked[9] = 0xBB, marked[10] = 0x06;
    // The first `size` bytes of a two-block interleaved image, 0x8200 bytes when whole; every size
    // used below is smaller.
    auto interleaved_of = [&](size_t size) {
        std::vector<uint8_t> v = gentest::interleave(gentest::numbered_image(0x8000));
        v.resize(size);
        return v;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        const char* line;
    } cases[] = {
        {"an empty file", {}, "Megadrive image is too short.\n"},
        {"seven bytes", std::vector<uint8_t>(7, 0x4E), "Megadrive image is too short.\n"},
        {"the interleaved mark and no more", marked, "Megadrive interleaved image is cut short.\n"},
        {"cut inside the header", interleaved_of(300), "Megadrive interleaved image is cut short.\n"},
        {"the header alone", interleaved_of(0x200), "Megadrive interleaved image is cut short.\n"},
        {"cut inside the first block", interleaved_of(0x200 + 0x2000), "Megadrive interleaved image is cut short.\n"},
        {"a block and a bit", interleaved_of(0x200 + 0x4000 + 100), "Megadrive interleaved image is cut short.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int result = 0;
        EXPECT_EQ(load(c.image, result), c.line);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(gentest::open_files(), 0);
        // Looked at before stop(), which frees the regions and clears genesis_soundram itself and
        // would hide what a failed load left.
        for (int r = 0; r < MAX_MEMORY_REGIONS; r++) EXPECT_EQ(Machine->memory_region[r], nullptr) << r;
        EXPECT_EQ(genesis_soundram, nullptr);
        gentest::stop();
    }
}

TEST_F(GenesisLoader, NoImageNamedIsSaidSo) {
    // Set up by hand, as start() would put "cart.gen" in rom_name. TearDown undoes it.
    Machine->drv = genesis_driver.drv;
    Machine->gamedrv = &genesis_driver;
    rom_name[0][0] = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(genesis_load_rom(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No Megadrive image given.\n");
    EXPECT_EQ(Machine->memory_region[0], nullptr);
}

// The interleaved copy of an image loads byte for byte as the image itself,
// whatever its length; past the image the window reads 0.
TEST_F(GenesisLoader, AnInterleavedCopyLoadsAsThePlainImage) {
    // The sizes are a tiny image that still loads, one whole block, one ending inside a block, and
    // the full window. 0x80000 + 6 bytes interleave to 33 blocks, the last nearly all padding.
    for (size_t size : {size_t{8}, size_t{0x4000}, size_t{0x80000} + 6, WINDOW}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> plain = gentest::numbered_image(size);
        int result = 1;
        EXPECT_EQ(load(plain, result), "");
        ASSERT_EQ(result, 0);
        const std::vector<uint8_t> direct = window();
        ASSERT_TRUE(std::equal(plain.begin(), plain.end(), direct.begin()));
        // At the full window size this loop has nothing to check.
        for (size_t a = plain.size(); a < WINDOW; a++) ASSERT_EQ(direct[a], 0) << a;
        EXPECT_EQ(Machine->memory_region_length[0], static_cast<int>(WINDOW));
        ASSERT_NE(genesis_soundram, nullptr) << "the Z80's RAM is its region";
        EXPECT_EQ(Machine->memory_region[2], genesis_soundram);

        // The 8-byte image is tried as a plain one only.
        if (size >= 0x4000) {
            // For the full window the copy is 0x400200 bytes, and it must load without the "longer
            // than 4 MB" line: the header does not count against the limit.
            EXPECT_EQ(load(gentest::interleave(plain), result), "");
            ASSERT_EQ(result, 0);
            EXPECT_TRUE(window() == direct);
        }
        EXPECT_EQ(gentest::open_files(), 0);
        gentest::stop();
    }
}

TEST_F(GenesisLoader, AnImageLongerThanTheWindowAndAHeaderLoadsItsFirstPart) {
    for (bool interleaved : {false, true}) {
        SCOPED_TRACE(interleaved ? "interleaved" : "plain");
        const std::vector<uint8_t> plain = gentest::numbered_image(WINDOW);
        std::vector<uint8_t> image = interleaved ? gentest::interleave(plain) : plain;
        // Both layouts end up 0x401434 bytes long. The interleaved one gains 0x1234 bytes, which
        // are no whole block, yet only the length line is expected and not the cut-short one. None
        // of the 0x77 filler may reach the window.
        image.resize(WINDOW + 0x200 + 0x1234, 0x77);
        int result = 1;
        EXPECT_EQ(load(image, result), "Megadrive image is longer than 4 MB; the rest is not loaded.\n");
        ASSERT_EQ(result, 0);
        const std::vector<uint8_t> got = window();
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), got.begin()));
        EXPECT_EQ(gentest::open_files(), 0);
        gentest::stop();
    }
}

TEST_F(GenesisLoader, IdentifiesEitherLayoutFromTheBytesItRead) {
    std::vector<uint8_t> short_marked(100, 0);
    // The file ends before 0x100, where "SEGA" would be, so the mark alone has to decide.
    short_marked[8] = 0xAA, short_marked[9] = 0xBB, short_marked[10] = 0x06;
    // Below 0x104 bytes numbered_image writes no "SEGA", so the two letters are put in by hand.
    std::vector<uint8_t> sega_cut = gentest::numbered_image(0x102); // "SE" and no more
    sega_cut[0x100] = 'S', sega_cut[0x101] = 'E';
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        int want;
    } cases[] = {
        {"plain", gentest::numbered_image(0x200), 1},
        {"interleaved", gentest::interleave(gentest::numbered_image(0x4000, false)), 1},
        {"neither", gentest::numbered_image(0x200, false), 0},
        {"100 bytes", std::vector<uint8_t>(100, 0), 0},
        {"100 bytes with the mark", short_marked, 1},
        {"cut inside SEGA", sega_cut, 0},
        {"empty", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gentest::serve("id.gen", c.image);
        EXPECT_EQ(genesis_id_rom("genesis", "id.gen"), c.want);
        EXPECT_EQ(gentest::open_files(), 0);
    }
    // A name that was never served cannot be opened, and that counts as not identified.
    EXPECT_EQ(genesis_id_rom("genesis", "missing.gen"), 0);
}

} // namespace

namespace {

// The interleaved copies of the test cartridge and the homebrews land byte
// for byte as the plain files.
TEST_F(GenesisLoader, InterleavedCopiesOfTheCartridgesLoadAsThePlainFiles) {
    for (const char* path : {GENESIS_TESTCART, KIVO_TESTDATA "/genesis/namalgo-hello.gen",
                             KIVO_TESTDATA "/genesis/namalgo-very_minimal.gen", KIVO_TESTDATA "/genesis/namalgo-framebuf.gen"}) {
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        // Reads the file's raw bytes to its end. The brackets around the first iterator keep the
        // line from being parsed as a function declaration.
        const std::vector<uint8_t> plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(plain.empty());
        int result = 1;
        // The printed text is dropped here; the status and the window are what count.
        load(plain, result);
        ASSERT_EQ(result, 0);
        const std::vector<uint8_t> direct = window();
        // This start() frees the plain image's region before loading the copy, so the comparison
        // rests on the bytes kept in direct.
        load(gentest::interleave(plain), result);
        ASSERT_EQ(result, 0);
        EXPECT_TRUE(window() == direct);
        gentest::stop();
    }
}

} // namespace

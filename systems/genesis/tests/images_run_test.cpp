// Whole runs on images the loader refuses, cuts or unpacks: each refusal
// prints its line and the run ends with status 2; an interleaved copy plays
// as the plain image does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "systems/genesis/tests/interleave.h"
#include "systems/genesis/tests/run.h"

namespace {

const std::string HELLO = KIVO_TESTDATA "/genesis/namalgo-hello.gen";

TEST(GenesisImages, RefusedImagesPrintTheirLineAndEndTheRunWithStatusTwo) {
    const std::vector<uint8_t> hello = gentest::read_file(HELLO);
    ASSERT_FALSE(hello.empty());
    std::vector<uint8_t> no_block = gentest::interleave(hello);
    // The header and 12 KB, short of the 16 KB a block needs.
    no_block.resize(0x200 + 0x3000);
    std::vector<uint8_t> ragged = gentest::interleave(hello);
    // Whole blocks followed by 1000 bytes that do not fill another.
    ragged.resize(ragged.size() + 1000);
    const struct {
        const char* what;
        std::vector<uint8_t> image;
        // False runs the program with an empty image name; the file is written all the same but
        // not passed.
        bool named;
        const char* line;
    } cases[] = {
        {"empty", {}, true, "Megadrive image is too short.\n"},
        {"seven bytes", std::vector<uint8_t>(hello.begin(), hello.begin() + 7), true, "Megadrive image is too short.\n"},
        {"no whole block", no_block, true, "Megadrive interleaved image is cut short.\n"},
        {"not ending on a block", ragged, true, "Megadrive interleaved image is cut short.\n"},
        {"no image", {}, false, "No Megadrive image given.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = gentest::scratch("bad.gen");
        gentest::write_file(path, c.image);
        std::string log;
        EXPECT_EQ(gentest::run_kivo("--frames 10", c.named ? path : "", &log), 2);
        // The two lines are searched for as one string, so the loader's reason must come directly
        // before the general failure line, with nothing printed between them.
        EXPECT_NE(log.find(std::string(c.line) + "Image load failed.\n"), std::string::npos) << log;
    }
}

TEST(GenesisImages, ALongImagePlaysItsFirstFourMegabytesAndSaysSo) {
    std::vector<uint8_t> image = gentest::read_file(HELLO);
    ASSERT_FALSE(image.empty());
    // Longer than the 4 MB window even with a 512-byte header allowed for. The filler is 0xFF, so
    // the window past the program differs from the plain run's, which reads 0 there, and the
    // picture must still be the same.
    image.resize(0x400200 + 0x10000, 0xFF);
    const std::string path = gentest::scratch("long.gen"), png = gentest::scratch("long.png"),
                      plain = gentest::scratch("plain.png");
    gentest::write_file(path, image);
    std::string log;
    ASSERT_EQ(gentest::run_kivo("--nosound --frames 310 --png 309:'" + png + "'", path, &log), 0);
    EXPECT_NE(log.find("Megadrive image is longer than 4 MB; the rest is not loaded.\n"), std::string::npos) << log;
    ASSERT_EQ(gentest::run_kivo("--nosound --frames 310 --png 309:'" + plain + "'", HELLO), 0);
    EXPECT_EQ(gentest::read_file(png), gentest::read_file(plain));
}

TEST(GenesisImages, AnInterleavedHomebrewWritesThePlainRunsPicture) {
    for (const char* name : {"hello", "framebuf"}) {
        SCOPED_TRACE(name);
        const std::string plain_image = std::string(KIVO_TESTDATA "/genesis/namalgo-") + name + ".gen";
        const std::string copy = gentest::scratch("interleaved.smd");
        // The copy is padded with zeros to a whole block, which changes nothing in the window, as
        // the loader leaves 0 past a plain image too.
        gentest::write_file(copy, gentest::interleave(gentest::read_file(plain_image)));
        const std::string a = gentest::scratch("plain.png"), b = gentest::scratch("interleaved.png");
        // Without this a picture from the pass before, or from an earlier run, could be compared
        // in place of a new one.
        std::remove(a.c_str());
        std::remove(b.c_str());
        ASSERT_EQ(gentest::run_kivo("--frames 320 --png 319:'" + a + "'", plain_image), 0);
        ASSERT_EQ(gentest::run_kivo("--frames 320 --png 319:'" + b + "'", copy), 0);
        const std::vector<uint8_t> pa = gentest::read_file(a);
        // Two empty reads would compare equal, so the plain picture must have content before the
        // bytes are matched.
        EXPECT_FALSE(pa.empty());
        EXPECT_EQ(pa, gentest::read_file(b));
    }
}

} // namespace

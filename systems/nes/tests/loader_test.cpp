// Cartridge images: what loads, what is refused, and what a refusal leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/driver.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "systems/nes/nes.h"
#include "systems/nes/tests/fixture.h"

namespace {

using nestest::numbered_image;

// Feeds made-up cartridge images to the loader and checks its return code, the exact text it
// prints and the global machine state it leaves. Most cases go through load(), which wraps
// nestest::start in a capture of standard output, so notices from the load and from the first
// reset both land in `out`. The results to inspect are globals such as Machine->memory_region,
// Mapper and CHR_Rom, so a test has to read them before it calls nestest::stop, which frees the
// regions and clears the pointers.
struct Loaded {
    int result;
    std::string out;
};

// Leaves the machine as start left it: the caller inspects it and then calls nestest::stop. The
// capture has ended on return, which matters because only one capture of standard output can be
// open at a time.
Loaded load(const std::vector<uint8_t>& image) {
    testing::internal::CaptureStdout();
    const int result = nestest::start(image);
    return {result, testing::internal::GetCapturedStdout()};
}

// Works on its own copy, so one good image can serve many cases. A length above the image's size
// would pad it with zeroes.
std::vector<uint8_t> cut(std::vector<uint8_t> image, size_t length) {
    image.resize(length);
    return image;
}

// Bit 2 of header byte 6 announces a 512-byte trainer, which sits between the 16-byte header and
// the PRG. The value 0x77 is higher than any bank number these images use, so it stands out
// wherever it is loaded.
std::vector<uint8_t> with_trainer(std::vector<uint8_t> image) {
    image[6] |= 4;
    image.insert(image.begin() + 16, 512, 0x77);
    return image;
}

const std::string SHORT = "NES image is shorter than its header says.\n";

// A refused image makes start return before it sets up the CPU or the dispatch, so what is checked
// here is the state the loader itself leaves behind.
TEST(Loader, MalformedImagesAreRefusedWithNothingLeftAllocated) {
    // 32 KB of PRG and 8 KB of CHR: 16 + 32768 + 8192 = 40976 bytes. The cuts below are measured
    // from these sizes.
    const auto good = numbered_image(0, 2, 1);
    const auto trained = with_trainer(good);
    auto not_nes = good;
    not_nes[1] = 'O';
    auto no_prg = good;
    no_prg[4] = 0;
    // The image still holds a single CHR page, yet the expected message is about too many pages
    // and not about a short file. The page count therefore has to be judged before the length.
    auto chr128 = good;
    chr128[5] = 128;
    auto chr255 = good;
    chr255[5] = 255;
    // An image too short to show its four-byte signature, or with a wrong one, is refused
    // silently; from fifteen bytes on, the signature is there and the refusal says why. Several
    // cuts stop one byte early, such as 16 + 32768 + 8191, to pin the exact limit.
    const struct {
        const char* name;
        std::vector<uint8_t> image;
        std::string out;
    } refused[] = {
        {"not NES", not_nes, ""},
        {"empty", {}, ""},
        {"three bytes", cut(good, 3), ""},
        {"fifteen bytes", cut(good, 15), SHORT},
        {"P = 0", no_prg, "NES image has no PRG-ROM.\n"},
        {"C = 128", chr128, "NES image has too many CHR-ROM pages.\n"},
        {"C = 255", chr255, "NES image has too many CHR-ROM pages.\n"},
        {"header only", cut(good, 16), SHORT},
        {"inside the trainer", cut(trained, 16 + 100), SHORT},
        {"inside the PRG", cut(good, 16 + 20000), SHORT},
        {"one PRG bank cut short", cut(numbered_image(0, 1, 1), 16 + 16383), SHORT},
        {"inside the CHR", cut(good, 16 + 32768 + 8191), SHORT},
        {"CHR missing", cut(good, 16 + 32768), SHORT},
    };
    for (const auto& c : refused) {
        const Loaded l = load(c.image);
        EXPECT_EQ(l.result, 1) << c.name;
        EXPECT_EQ(l.out, c.out) << c.name;
        // Checked before stop(), which would hide a file left open or a region left allocated.
        EXPECT_EQ(nestest::open_files(), 0) << c.name;
        for (int r = 0; r < MAX_MEMORY_REGIONS; r++) EXPECT_EQ(Machine->memory_region[r], nullptr) << c.name;
        EXPECT_EQ(ROM, nullptr) << c.name;
        nestest::stop();
    }
}

// Calls nes_load_rom directly, because start would serve an image under the name it loads. The
// stop() first removes served images and regions that an earlier test may have left.
TEST(Loader, MissingImageIsRefused) {
    nestest::stop();
    SystemDriver game{};
    game.name = "nes";
    Machine->gamedrv = &game;
    std::strcpy(rom_name[0], "absent.nes");
    EXPECT_EQ(nes_load_rom(), 1);
    EXPECT_EQ(Machine->memory_region[0], nullptr);
    // `game` lives on this test's stack, so the global pointer to it must be cleared before the
    // test returns.
    Machine->gamedrv = nullptr;
}

// Region 0 is 0x10000 bytes of CPU image, then the PRG, then 16 KB more: 65536 + 32768 + 16384 =
// 114688. The trainer fills 0x7000-0x71FF, and PRG bank 3 ends at 0x10000 + 4 * 8192 - 1.
TEST(Loader, RegionsHoldTheImageWhereTheMapUsesIt) {
    auto image = with_trainer(numbered_image(0, 2, 2));
    image.insert(image.end(), 100, 0xEE); // bytes after the CHR are ignored
    const Loaded l = load(image);
    ASSERT_EQ(l.result, 0);
    EXPECT_EQ(l.out, "");
    EXPECT_EQ(Machine->memory_region_length[0], 2 * 16384 + 81920);
    EXPECT_EQ(Machine->memory_region_length[1], 3 * 8192);
    EXPECT_EQ(Machine->memory_region_length[2], 8192);
    const unsigned char* r0 = Machine->memory_region[0];
    EXPECT_EQ(r0[0x7000], 0x77);
    EXPECT_EQ(r0[0x71FF], 0x77);
    EXPECT_EQ(r0[0x7200], 0);
    EXPECT_EQ(r0[0x10000], 0);
    EXPECT_EQ(r0[0x10000 + 3 * 8192 + 8191], 3);
    // Code running off the last slot reads zeroes, not the heap.
    EXPECT_EQ(r0[Machine->memory_region_length[0] + 8191], 0);
    EXPECT_EQ(Machine->memory_region[1][15 * 1024], 15);
    // The region has one 8 KB page beyond the two loaded. Its first byte would be 0xEE if the
    // bytes after the CHR had been copied too.
    EXPECT_EQ(Machine->memory_region[1][16 * 1024], 0);
    EXPECT_EQ(nes_chr_tiles, 2 * 512);
    EXPECT_EQ(use_vram[0], 0);
    EXPECT_EQ(nestest::open_files(), 0);
    nestest::stop();
}

TEST(Loader, HeaderFieldsAndTheirNotices) {
    // Bytes 6 and 7 together would give mapper 0x44, or 68. The non-zero byte 8 marks the header's
    // tail as text, so only the low nibble, 4, counts.
    auto text = numbered_image(0x41 >> 4, 2, 1);
    text[6] = 0x41;
    text[7] = 0x40;
    text[8] = 'R';
    // Bit 0 of the flags selects vertical mirroring, expected as 2, and bit 3 selects four
    // screens.
    auto four = numbered_image(1, 2, 1, 0x08 | 0x01);
    const struct {
        const char* name;
        std::vector<uint8_t> image;
        int mapper, mirroring, four_screen, chr_rom, chr_tiles;
        std::string out;
    } cases[] = {
        {"text in bytes 8-11 drops the high nibble", text, 4, 2, 0, 1, 512, ""},
        {"the high nibble", numbered_image(0x42, 2, 1), 66, 1, 0, 1, 512, ""},
        {"vertical, four screens", four, 1, 2, 1, 1, 512, ""},
        {"mapper 200", numbered_image(200, 2, 1), 0, 1, 0, 1, 512,
         "Mapper 200 is not yet supported, defaulting to no mapper.\n"},
        {"C = 33", numbered_image(0, 2, 33), 0, 1, 0, 33, 33 * 512, "Too many CHR-ROM pages!"},
        {"CHR-RAM", numbered_image(0, 2, 0), 0, 1, 0, 0, 512, ""},
        {"mapper 2 with CHR-ROM", numbered_image(2, 2, 1), 2, 1, 0, 0, 512,
         "Warning: VROM has been found in VRAM-based mapper. Either the mapper is set wrong or the ROM image is "
         "incorrect.\n"},
    };
    for (const auto& c : cases) {
        const Loaded l = load(c.image);
        ASSERT_EQ(l.result, 0) << c.name;
        EXPECT_EQ(l.out, c.out) << c.name;
        EXPECT_EQ(Mapper, c.mapper) << c.name;
        EXPECT_EQ(Mirroring, c.mirroring) << c.name;
        EXPECT_EQ(four_screen_vram, c.four_screen) << c.name;
        EXPECT_EQ(CHR_Rom, c.chr_rom) << c.name << " (after the reset)";
        EXPECT_EQ(nes_chr_tiles, c.chr_tiles) << c.name;
        nestest::stop();
    }
}

TEST(Loader, Mmc1CountsItsSizeFromPrgAndChr) {
    // The total of PRG and CHR decides: 16 * 16 + 16 * 8 = 384 KB gives 0, 24 * 16 + 16 * 8 = 512
    // KB gives 1, and 48 * 16 + 32 * 8 = 1024 KB gives 2.
    const struct {
        int prg16, chr8, extended;
    } cases[] = {{16, 16, 0}, {24, 16, 1}, {32, 0, 1}, {48, 32, 2}, {64, 0, 2}};
    for (const auto& c : cases) {
        ASSERT_EQ(load(numbered_image(1, c.prg16, c.chr8)).result, 0);
        EXPECT_EQ(MMC1_extended, c.extended) << c.prg16 << " " << c.chr8;
        nestest::stop();
    }
}

TEST(Loader, TheNoMapperNoticeComesOncePerReset) {
    ASSERT_EQ(load(numbered_image(0, 2, 1)).result, 0);
    testing::internal::CaptureStdout();
    cpu_writemem16(0x8000, 1);
    cpu_writemem16(0x9000, 1);
    const std::string first = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    // A reset without a reload must arm the notice again.
    nes_init_machine();
    cpu_writemem16(0x8000, 1);
    const std::string again = testing::internal::GetCapturedStdout();
    const std::string notice = "This game is writing to the mapper area but no mapper is set. You may get better "
                               "results by switching to a valid mapper.\n";
    EXPECT_EQ(first, notice);
    EXPECT_EQ(again, notice);
    nestest::stop();
}

// Identification is looser than loading: the bare three bytes pass here, while the loader refuses
// them.
TEST(Loader, IdentifiesImagesByTheirFirstThreeBytes) {
    nestest::serve("a.nes", {'N', 'E', 'S'});
    nestest::serve("b.nes", {'N', 'E'});
    nestest::serve("c.nes", {'N', 'E', 'Z', 0x1A});
    EXPECT_EQ(nes_id_rom("nes", "a.nes"), 1);
    EXPECT_EQ(nes_id_rom("nes", "b.nes"), 0);
    EXPECT_EQ(nes_id_rom("nes", "c.nes"), 0);
    EXPECT_EQ(nes_id_rom("nes", "none.nes"), 0);
    EXPECT_EQ(nestest::open_files(), 0);
    nestest::unserve_all();
}

} // namespace

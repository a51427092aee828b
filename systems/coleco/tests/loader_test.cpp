// The BIOS and cartridge loader and the image check, on files served from
// memory: what loads, what each failure prints, and that no file stays open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/driver.h"
#include "systems/coleco/coleco.h"
#include "systems/coleco/tests/fixture.h"

namespace {

using colecotest::serve;

// Test image whose bytes step by 7 modulo 256, so the pattern repeats only after 256 bytes and a
// copy shifted by less shows up. The two header bytes are set only where the size has room for
// them.
std::vector<uint8_t> numbered(size_t size, uint8_t h0 = 0x55, uint8_t h1 = 0xAA) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; i++) v[i] = static_cast<uint8_t>(i * 7 + 3);
    if (size > 0) v[0] = h0;
    if (size > 1) v[1] = h1;
    return v;
}

class ColecoLoader : public ::testing::Test {
  protected:
    // Runs after a failed ASSERT too, so served files and machine memory do not reach the next
    // test.
    void TearDown() override { colecotest::stop(); }
};

TEST_F(ColecoLoader, CartridgesUpTo32KBLoadAfterTheBiosAndLongerOrHeaderlessOnesDoNot) {
    // Both sides of each limit: 32768 bytes exactly fill 0x8000-0xFFFF and one more is refused.
    // The 32769-byte image has a valid header, so only its size can be the reason. Three bytes are
    // enough to load, as the header needs just two.
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        int result;
        const char* line;
    } cases[] = {
        {"8 KB, 55 AA", numbered(8192), 0, ""},
        {"32768 bytes, AA 55", numbered(32768, 0xAA, 0x55), 0, ""},
        {"short, 3 bytes", {0x55, 0xAA, 0x01}, 0, ""},
        {"32769 bytes", numbered(32769), 1, "Coleco - cartridge cart.rom is larger than 32 KB\n"},
        {"00 00", numbered(8192, 0, 0), 1, "Coleco - cart.rom is not a ColecoVision cartridge\n"},
        {"55 55", numbered(8192, 0x55, 0x55), 1, "Coleco - cart.rom is not a ColecoVision cartridge\n"},
        {"1 byte", {0x55}, 1, "Coleco - cart.rom is not a ColecoVision cartridge\n"},
        {"0 bytes", {}, 1, "Coleco - cart.rom is not a ColecoVision cartridge\n"},
    };
    // Starts with 31 00, which the loader would refuse in a cartridge, so a load that succeeds
    // also shows that the header check is not applied to the BIOS.
    const std::vector<uint8_t> bios = numbered(8192, 0x31, 0x00);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve("COLECO.ROM", bios);
        serve("cart.rom", c.image);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(colecotest::load("cart.rom"), c.result);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(colecotest::open_files(), 0);
        // Only a successful load has a memory image to look at. All three pointers must lead into
        // that one 64 KB region.
        if (c.result == 0) {
            const unsigned char* image = Machine->memory_region[0];
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(coleco_rom, image);
            EXPECT_EQ(coleco_cartridge_rom, image + 0x8000);
            EXPECT_EQ(coleco_ram, image + 0x6000);
            EXPECT_EQ(std::vector<uint8_t>(image, image + 8192), bios);
            EXPECT_EQ(std::vector<uint8_t>(image + 0x8000, image + 0x8000 + c.image.size()), c.image);
            // The rest of the cartridge space must be zero: the 3-byte image is checked from
            // 0x8003 on, while the 32768-byte one leaves nothing to check.
            for (size_t a = 0x8000 + c.image.size(); a < 0x10000; a++) ASSERT_EQ(image[a], 0) << a;
            for (size_t a = 0x2000; a < 0x8000; a++) ASSERT_EQ(image[a], 0) << a;
        }
        // Drops this case's memory and files, so the next case cannot pass on what this one left
        // behind.
        colecotest::stop();
    }
}

TEST_F(ColecoLoader, MissingFilesEndTheLoadWithTheirLineAndNoCartridgeIsAWarning) {
    ::testing::internal::CaptureStdout();
    // Neither a BIOS nor a cartridge is there, yet only the BIOS line may be printed: its absence
    // ends the load before the cartridge is considered.
    EXPECT_EQ(colecotest::load(""), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Coleco - Unable to locate COLECO.ROM\n");
    EXPECT_EQ(colecotest::open_files(), 0);

    serve("COLECO.ROM", numbered(8192));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(colecotest::load("absent.rom"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Coleco - Unable to locate cartridge: absent.rom\n");
    EXPECT_EQ(colecotest::open_files(), 0);

    // A BIOS shorter than 8 KB still loads.
    serve("COLECO.ROM", numbered(100));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(colecotest::load(""), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Coleco - warning: no cartridge specified!\n");
    EXPECT_EQ(colecotest::open_files(), 0);
    // Offset 99 is the last byte of the short BIOS, 99 * 7 + 3 = 696, or 0xB8 in a byte; offset
    // 100 is the first one past it and stays zero.
    EXPECT_EQ(Machine->memory_region[0][99], numbered(100)[99]);
    EXPECT_EQ(Machine->memory_region[0][100], 0);
}

TEST_F(ColecoLoader, TheImageCheckTakesEitherHeaderOrderAndAnEmptyName) {
    // Results run the other way from load: here 1 accepts the image and 0 refuses it.
    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {
        {"55aa.rom", {0x55, 0xAA, 0}, 1}, {"aa55.rom", {0xAA, 0x55}, 1}, {"0000.rom", {0, 0, 0}, 0},
        {"one.rom", {0x55}, 0},           {"none.rom", {}, 0},
    };
    for (const auto& c : cases) serve(c.name, c.bytes);
    for (const auto& c : cases) {
        EXPECT_EQ(coleco_id_rom("coleco", c.name), c.result) << c.name;
        EXPECT_EQ(colecotest::open_files(), 0) << c.name;
    }
    // An empty name passes because the machine may start without a cartridge; a name that cannot
    // be opened does not.
    EXPECT_EQ(coleco_id_rom("coleco", ""), 1);
    EXPECT_EQ(coleco_id_rom("coleco", "absent.rom"), 0);
}

// What cartridges and the 240p suite call in the stand-in BIOS: 8 KB (the
// suite sums 0x0000-0x1FFF), the RST and NMI jumps into the cartridge's
// table and the 60 Hz byte.
TEST(ColecoBios, TheBuiltBiosHasTheEntryPointsCartridgesUse) {
    const std::vector<uint8_t> bios = colecotest::built_bios();
    // Fatal, because the checks below index the image at fixed offsets.
    ASSERT_EQ(bios.size(), 8192u);
    const struct {
        int at, target;
    } jumps[] = {{0x08, 0x800C}, {0x10, 0x800F}, {0x18, 0x8012}, {0x20, 0x8015},
                 {0x28, 0x8018}, {0x30, 0x801B}, {0x38, 0x801E}, {0x66, 0x8021}};
    // Each entry is a Z80 JP, 0xC3 and then the address with its low byte first: 0C 80 after the
    // opcode at 0x08 gives 0x0C | 0x80 << 8 = 0x800C. The targets lie three bytes apart, room for
    // one JP each in the cartridge.
    for (const auto& j : jumps) {
        const auto at = static_cast<size_t>(j.at);
        EXPECT_EQ(bios[at], 0xC3) << std::hex << j.at;
        EXPECT_EQ(bios[at + 1] | bios[at + 2] << 8, j.target) << std::hex << j.at;
    }
    EXPECT_EQ(bios[0x69], 0x3C);
    EXPECT_NE(bios[0x1FD6], 0x00) << "no routine at 0x1FD6";
}

} // namespace

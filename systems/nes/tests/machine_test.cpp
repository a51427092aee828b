// The machine's own handlers: RAM mirrors, 0x4015, joypads, the frame's
// interrupts and the PPU registers, all through the bus.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory.h"
#include "systems/nes/nes.h"
#include "systems/nes/tests/fixture.h"

namespace {

class NesMachine : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(nestest::start(nestest::numbered_image(0, 2, 0)), 0); }
    void TearDown() override { nestest::stop(); }
};

TEST_F(NesMachine, RamRepeatsFourTimesAnd4015Alternates) {
    cpu_writemem16(0x1805, 0x5A);
    EXPECT_EQ(cpu_readmem16(0x0005), 0x5A);
    EXPECT_EQ(cpu_readmem16(0x0805), 0x5A);
    const int first = cpu_readmem16(0x4015);
    EXPECT_EQ(first ^ 0xFF, cpu_readmem16(0x4015));
    EXPECT_EQ(first, cpu_readmem16(0x4015));
}

TEST_F(NesMachine, JoypadsShiftEightBitsAndRestartOnAFallingStrobe) {
    std::vector<int> reads;
    for (int i = 0; i < 9; i++) reads.push_back(cpu_readmem16(0x4016));
    for (int r : reads) EXPECT_EQ(r & ~1, 0x40); // the ports read 0 here: only the 0x40 bit
    cpu_writemem16(0x4016, 0); // 0 -> 0: no restart
    EXPECT_EQ(RAM[0x4016], 0);
    // Nine reads made the count 9; a 1 -> 0 strobe makes it 0 again, which
    // shows in the byte a read leaves (bit of port 0 >> 0).
    cpu_writemem16(0x4016, 1);
    cpu_writemem16(0x4016, 0);
    cpu_readmem16(0x4016);
    EXPECT_EQ(RAM[0x4016], 0);
}

TEST_F(NesMachine, OneNmiPerFrameOnLine242OnlyWithBit7Set) {
    for (int control : {0x00, 0x80}) {
        cpu_writemem16(0x2000, control);
        std::vector<int> nmi_lines;
        for (int call = 0; call < 262; call++) {
            const int line = current_scanline;
            if (nes_interrupt() == 2) nmi_lines.push_back(line);
            if (line == 242) {
                EXPECT_EQ(PPU_Status & 0x80, 0x80);
            }
        }
        EXPECT_EQ(nmi_lines, control ? std::vector<int>{242} : std::vector<int>{}) << control;
        EXPECT_EQ(current_scanline, 0);
        EXPECT_EQ(PPU_Status & 0xC0, 0);
    }
}

TEST_F(NesMachine, StatusReadsKeepOnlyVerticalBlankAndBit4BlocksDataWrites) {
    PPU_Status = 0xC0;
    EXPECT_EQ(cpu_readmem16(0x2002), 0xC0);
    EXPECT_EQ(cpu_readmem16(0x200A), 0x80);
    EXPECT_EQ(cpu_readmem16(0x2002), 0x80);

    cpu_writemem16(0x2002, 0x10);
    cpu_writemem16(0x2006, 0x00);
    cpu_writemem16(0x2006, 0x10);
    cpu_writemem16(0x2007, 0x99);
    EXPECT_EQ(VRAM[0x10], 0);
    cpu_readmem16(0x2002); // keeps only bit 0x80
    cpu_writemem16(0x2007, 0x99);
    EXPECT_EQ(VRAM[0x10], 0x99);
}

TEST_F(NesMachine, FirstDataReadAfterAnAddressWriteIsZeroThenDirect) {
    cpu_writemem16(0x2006, 0x00);
    cpu_writemem16(0x2006, 0x20);
    for (int v : {1, 2, 3}) cpu_writemem16(0x2007, v);
    cpu_writemem16(0x2006, 0x00);
    cpu_writemem16(0x2006, 0x20);
    // Below 0x2000 without CHR-ROM the port reads the PPU image, which this
    // machine has not allocated (no video start): check the address steps.
    EXPECT_EQ(cpu_readmem16(0x2007), 0);
    EXPECT_EQ(PPU_Addr, 0x20);
    cpu_readmem16(0x2007);
    EXPECT_EQ(PPU_Addr, 0x21);
    cpu_writemem16(0x2000, 0x04);
    cpu_readmem16(0x2007);
    EXPECT_EQ(PPU_Addr, 0x41);
}

TEST_F(NesMachine, PaletteWritesSetTheBackdropOnlyAtEntry0And16) {
    const struct {
        int address, data, backdrop;
    } cases[] = {{0x3F00, 0x21, 0x21}, {0x3F10, 0x05, 0x05}, {0x3F04, 0x30, 0x05}, {0x3F30, 0x0F, 0x0F},
                 {0x3F01, 0x11, 0x0F}};
    for (const auto& c : cases) {
        PPU_Addr = c.address;
        Write_PPU(c.data);
        EXPECT_EQ(PPU_background_color, c.backdrop) << std::hex << c.address;
    }
}

TEST_F(NesMachine, YScrollWrittenInTheVisibleLinesIsDroppedButTheToggleFlips) {
    current_scanline = 100;
    cpu_writemem16(0x2005, 8);
    cpu_writemem16(0x2005, 16);
    EXPECT_EQ(PPU_Scroll_X, 8);
    EXPECT_EQ(PPU_Scroll_Y, 0);
    EXPECT_EQ(PPU_scroll_toggle, 0);
    current_scanline = 250;
    cpu_writemem16(0x2005, 8);
    cpu_writemem16(0x2005, 250);
    EXPECT_EQ(PPU_Scroll_Y, 250 - 256);
}

TEST_F(NesMachine, SpriteZeroAtY248NeverHits) {
    unsigned char sprites[256] = {};
    spriteram = sprites;
    for (int y : {0x10, 0xF8}) {
        sprites[0] = static_cast<unsigned char>(y);
        int hit_line = -1;
        for (int call = 0; call < 262; call++) {
            const int line = current_scanline;
            nes_interrupt();
            if (hit_line < 0 && (PPU_Status & 0x40)) hit_line = line;
        }
        EXPECT_EQ(hit_line, y == 0x10 ? 0x17 : -1) << y;
    }
    spriteram = nullptr;
}

} // namespace

namespace {

// A machine whose video has started, reset afterwards as a run does.
// A second machine in one process (the host may ask for several runs): its
// reset switches the PRG slots before the CPU's memory context is swapped in,
// while the opcode bank the first machine ran from is still recorded. The
// first machine's tables are gone by then; nothing may read them.
TEST(NesMachines, ASecondMachineResetsItsBanksWithoutTheFirstOnesTables) {
    ASSERT_EQ(nestest::start(nestest::numbered_image(0, 2, 0)), 0);
    memorycontextswap(0);
    cpu_setOPbase16(0xC000); // the first machine last ran code in slot 3
    nestest::stop();
    ASSERT_EQ(nestest::start(nestest::numbered_image(0, 2, 0), false), 0);
    memorycontextswap(0);
    EXPECT_EQ(nestest::prg_bank(3), 2);
    EXPECT_EQ(nestest::prg_bank(4), 3);
    nestest::stop();
}

class NesVideo : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(nestest::start(nestest::numbered_image(3, 2, 4)), 0);
        ASSERT_EQ(nes_vh_start(), 0);
        nes_init_machine();
    }
    void TearDown() override {
        nes_vh_stop();
        nestest::stop();
    }
};

TEST_F(NesVideo, NameTableBytesLandWhereTheMirroringPutsThem) {
    const struct {
        const char* name;
        int mirroring, four_screen, address;
        std::vector<int> lands;
    } cases[] = {
        {"vertical", 2, 0, 0x2405, {0x2405, 0x2C05}},
        {"horizontal", 1, 0, 0x2405, {0x2005, 0x2405}},
        {"four screens", 2, 1, 0x2405, {0x2405}},
        {"0x3405 also at 0x2405", 2, 0, 0x3405, {0x2405}},
    };
    for (const auto& c : cases) {
        std::memset(videoram + 0x2000, 0, 0x1000);
        Mirroring = c.mirroring;
        four_screen_vram = c.four_screen;
        cpu_writemem16(0x2006, c.address >> 8);
        cpu_writemem16(0x2006, c.address & 0xFF);
        cpu_writemem16(0x2007, 0xA5);
        std::vector<int> lands;
        for (int a = 0x2000; a < 0x3000; a++)
            if (videoram[a] == 0xA5) lands.push_back(a);
        EXPECT_EQ(lands, c.lands) << c.name;
    }
}

TEST_F(NesVideo, TileCacheFlagsFollowTileAndAttributeBytes) {
    for (int a = 0x2000; a < 0x3000; a++) videoram[a] = 0;
    std::memset(dirtybuffer, 0, 960);
    new_videoram_w(0x2005, 0);    // unchanged: no flag
    new_videoram_w(0x2006, 7);
    new_videoram_w(0x23F8, 0xFF); // the last row of attribute blocks: two tile rows
    std::vector<int> flagged;
    for (int i = 0; i < 960; i++)
        if (dirtybuffer[i]) flagged.push_back(i);
    EXPECT_EQ(flagged, (std::vector<int>{6, 896, 897, 898, 899, 928, 929, 930, 931}));
    EXPECT_EQ(videoram[0x23F8], 0xFF);
}

TEST_F(NesVideo, DataPortReadsCartridgeChrThroughTheWindows) {
    cpu_writemem16(0x8000, 1); // 8 KB CHR bank 1: 1 KB banks 8-15
    cpu_writemem16(0x2006, 0x04);
    cpu_writemem16(0x2006, 0x10);
    cpu_readmem16(0x2007);
    EXPECT_EQ(cpu_readmem16(0x2007), 9);
    // The first reset copied CHR bank 0 into the PPU image.
    EXPECT_EQ(videoram[0x1C00], 7);
}

TEST_F(NesVideo, SpriteDmaCopiesAPageOfTheCpuImage) {
    for (int i = 0; i < 256; i++) cpu_writemem16(0x0200 + i, i ^ 0x5A);
    cpu_writemem16(0x4014, 0x02);
    for (int i = 0; i < 256; i++) ASSERT_EQ(spriteram[i], i ^ 0x5A) << i;
}

} // namespace

// The TRS-80 machines on the real dispatch: the load and its failures, the
// two models' maps, the keyboard matrix, port 0xFF and the interrupt status.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cpuintrf.h"
#include "core/kivo.h"
#include "core/generic.h"
#include "core/memory.h"
#include "cpu/tests/errorlog_capture.h"
#include "cpu/z80/Z80.h"
#include "sound/sndintrf.h"
#include "systems/trs80/trs80.h"
#include "systems/trs80/tests/fixture.h"

namespace {

using trs80test::font;
using trs80test::stand_in_rom;

class Trs80 : public ::testing::Test {
  protected:
    void TearDown() override { trs80test::stop(); }
};

const SystemDriver* const models[] = {&trs80_driver, &trs80_m3_driver};

TEST_F(Trs80, TheStandInRomAndTheFontAreBuiltToTheirSizesAndTheResetJumpLeadsThem) {
    for (const SystemDriver* m : models) {
        SCOPED_TRACE(m->name);
        const std::vector<uint8_t> rom = stand_in_rom(*m);
        ASSERT_EQ(rom.size(), static_cast<size_t>(TRS80_ROM_SIZE));
        // DI, one one-byte instruction, JP: the CMD loader patches the jump.
        EXPECT_EQ(rom[0], 0xF3);
        EXPECT_EQ(rom[2], 0xC3);
        EXPECT_LT(rom[3] | rom[4] << 8, TRS80_ROM_SIZE);
    }
    const std::vector<uint8_t> fnt = font();
    ASSERT_EQ(fnt.size(), static_cast<size_t>(TRS80_FONT_SIZE));
    for (int a = 0; a < 256; a++)
        for (int b = a + 1; b < 256; b++)
            ASSERT_FALSE(std::equal(&fnt[12 * a], &fnt[12 * a + 12], &fnt[12 * b])) << a << " looks like " << b;
}

// The machine's set, which runs use: ASCII as in the tests' set, the 2 x 3
// blocks pixel for pixel (bit 0 top left, bit 5 bottom right, each 3 of the
// 6 pixels wide and 4 of the 12 bytes high), and the codes the Model I
// repeats drawn as the ones they repeat.
TEST_F(Trs80, TheMachinesCharacterSetDrawsExactBlocksAndTheRepeatedCodesAsTheirOriginals) {
    const std::vector<uint8_t> fnt = trs80test::machine_font(), distinct = font();
    ASSERT_EQ(fnt.size(), static_cast<size_t>(TRS80_FONT_SIZE));
    const auto glyph = [&fnt](int code) { return std::vector<uint8_t>(&fnt[12 * code], &fnt[12 * code + 12]); };
    for (int c = 0x20; c < 0x80; c++)
        EXPECT_TRUE(std::equal(&fnt[12 * c], &fnt[12 * c + 12], &distinct[12 * c])) << "code " << c;
    for (int c = 0x80; c < 0xC0; c++)
        for (int byte = 0; byte < 12; byte++)
            for (int x = 0; x < 8; x++) {
                const bool lit = (fnt[static_cast<size_t>(12 * c + byte)] >> (7 - x)) & 1;
                const bool block = x < 6 && ((c >> (2 * (byte / 4) + x / 3)) & 1);
                ASSERT_EQ(lit, block) << "code " << c << " byte " << byte << " pixel " << x;
            }
    for (int c = 0x00; c < 0x20; c++) EXPECT_EQ(glyph(c), glyph(c + 0x40)) << "code " << c;
    for (int c = 0xC0; c < 0x100; c++) EXPECT_EQ(glyph(c), glyph(c - 0x40)) << "code " << c;
    EXPECT_EQ(glyph(0x80), glyph(' '));
}

// Each failure names its file on standard output, frees what the load made
// and leaves no region behind for the run's end to free again.
TEST_F(Trs80, EachLoadFailureSaysWhichFileAndLeavesNothingBehind) {
    const std::vector<uint8_t> rom = stand_in_rom(trs80_driver), fnt = font();
    const std::vector<uint8_t> short_rom(rom.begin(), rom.end() - 1), short_fnt(fnt.begin(), fnt.end() - 1);
    const struct {
        const char* what;
        std::vector<uint8_t> rom, fnt;
        int code;
        const char* line;
        bool logged;
    } cases[] = {
        {"no ROM", {}, fnt, 2, "TRS80.ROM not found!\n", true},
        {"a 12287-byte ROM", short_rom, fnt, 3, "TRS80.ROM is shorter than 12 KB\n", false},
        {"no font", rom, {}, 5, "TRS80.FNT not found!\n", true},
        {"a 3071-byte font", rom, short_fnt, 6, "TRS80.FNT is shorter than 3 KB\n", false},
    };
    for (const SystemDriver* m : models)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(m->name) + ": " + c.what);
            cputest::ErrorLogCapture log;
            testing::internal::CaptureStdout();
            EXPECT_EQ(trs80test::start(*m, c.rom, c.fnt), c.code);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
            EXPECT_EQ(log.text().find(c.line) != std::string::npos, c.logged);
            for (int r = 0; r < MAX_MEMORY_REGIONS; r++) {
                EXPECT_EQ(Machine->memory_region[r], nullptr) << "region " << r;
                EXPECT_EQ(Machine->memory_region_length[r], 0) << "region " << r;
            }
            EXPECT_EQ(ROM, nullptr);
            EXPECT_EQ(trs80test::open_files(), 0);
        }
}

TEST_F(Trs80, TheLoadTakesTwelveKilobytesOfRomAndTheWholeFontAndClosesItsFiles) {
    std::vector<uint8_t> rom = stand_in_rom(trs80_m3_driver);
    rom.resize(0x3800, 0x99); // a 14 KB Model III ROM: the top 2 KB stay 0
    ASSERT_EQ(trs80test::start(trs80_m3_driver, rom, font()), 0);
    EXPECT_EQ(trs80test::open_files(), 0);
    EXPECT_EQ(Machine->memory_region_length[0], 0x10000);
    EXPECT_EQ(Machine->memory_region_length[1], TRS80_FONT_SIZE);
    EXPECT_EQ(cpu_readmem16(0x2FFF), rom[0x2FFF]);
    EXPECT_EQ(cpu_readmem16(0x3000), 0);
    EXPECT_EQ(cpu_readmem16(0x37FF), 0);
    const std::vector<uint8_t> fnt = font();
    EXPECT_TRUE(std::equal(fnt.begin(), fnt.end(), Machine->memory_region[1]));
}

// The test program's blocks at 0x3BF0 and 0xFFF0 each straddle a bound:
// below 0x3C00 nothing is stored, and past 0xFFFF the address wraps to the
// ROM, which keeps all but the reset jump's target.
TEST_F(Trs80, ACmdProgramLoadsAboveTheScreenBoundAndPatchesOnlyTheResetJump) {
    const std::vector<uint8_t> cmd = trs80test::build_file("systems/trs80/tests/trstest.cmd");
    ASSERT_FALSE(cmd.empty());
    for (const SystemDriver* m : models) {
        SCOPED_TRACE(m->name);
        const std::vector<uint8_t> rom = stand_in_rom(*m);
        trs80test::serve("trstest.cmd", cmd);
        ASSERT_EQ(trs80test::start(*m, rom, font(), "trstest.cmd"), 0);
        EXPECT_EQ(trs80test::open_files(), 0);
        const uint8_t* image = Machine->memory_region[0];
        const std::string top(image + 0xFFF0, image + 0x10000), screen(image + 0x3C00, image + 0x3C10);
        EXPECT_EQ(top, "TOP OF RAM BYTES");
        EXPECT_EQ(screen, "TOP LEFT OF SCRN");
        EXPECT_EQ(std::count(image + 0x3BF0, image + 0x3C00, 0), 16);
        for (int a = 0; a < 16; a++) {
            if (a == 3 || a == 4) continue;
            EXPECT_EQ(image[a], rom[static_cast<size_t>(a)]) << "ROM byte " << a;
        }
        EXPECT_EQ(image[3] | image[4] << 8, 0x5200);
    }
}

// Each range of each model, written and then read through the bus.
TEST_F(Trs80, EachRangeOfBothMapsReadsAndTakesWritesAsItsDeviceDoes) {
    enum Space { MEM, PORT };
    const struct {
        const SystemDriver* model;
        Space space;
        int address;
        int write;  // -1: nothing written
        int read;   // -2: the ROM byte there
    } cases[] = {
        {&trs80_driver, MEM, 0x0000, 0x55, -2},   {&trs80_driver, MEM, 0x06D2, 0x55, -2},
        {&trs80_driver, MEM, 0x2FFF, 0x55, -2},   {&trs80_driver, MEM, 0x3000, 0x55, 0},
        {&trs80_driver, MEM, 0x37DF, 0x55, 0},    {&trs80_driver, MEM, 0x37E4, 0x55, 0},
        {&trs80_driver, MEM, 0x37E8, 0x55, 0},    {&trs80_driver, MEM, 0x37EB, 0x55, 0},
        {&trs80_driver, MEM, 0x37ED, 0x22, 0x22}, {&trs80_driver, MEM, 0x37EE, 0x05, 0x05},
        {&trs80_driver, MEM, 0x37F0, 0x55, 0},    {&trs80_driver, MEM, 0x3900, 0x55, 0},
        {&trs80_driver, MEM, 0x3BFF, 0x55, 0},    {&trs80_driver, MEM, 0x3C00, 0x41, 0x41},
        {&trs80_driver, MEM, 0x3FFF, 0xBF, 0xBF}, {&trs80_driver, MEM, 0x4000, 0x5A, 0x5A},
        {&trs80_driver, MEM, 0xFFFF, 0xA5, 0xA5}, {&trs80_driver, PORT, 0x00, 0x55, 0xFF},
        {&trs80_driver, PORT, 0x37, -1, 0xFF},    {&trs80_driver, PORT, 0xFE, -1, 0xFF},
        {&trs80_m3_driver, MEM, 0x0000, 0x55, -2}, {&trs80_m3_driver, MEM, 0x3000, 0x55, 0},
        // The Model I's devices are ROM space on the Model III.
        {&trs80_m3_driver, MEM, 0x37E0, 0x55, 0}, {&trs80_m3_driver, MEM, 0x37ED, 0x22, 0},
        {&trs80_m3_driver, MEM, 0x3C00, 0x41, 0x41}, {&trs80_m3_driver, MEM, 0x4000, 0x5A, 0x5A},
        {&trs80_m3_driver, PORT, 0xF1, 0x22, 0x22}, {&trs80_m3_driver, PORT, 0xF2, 0x05, 0x05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model->name) + (c.space == MEM ? " memory " : " port ") + std::to_string(c.address));
        const std::vector<uint8_t> rom = stand_in_rom(*c.model);
        ASSERT_EQ(trs80test::start(*c.model, rom, font()), 0);
        if (c.write >= 0) {
            if (c.space == MEM) cpu_writemem16(c.address, c.write);
            else cpu_writeport(c.address, c.write);
        }
        const int want = c.read == -2 ? rom[static_cast<size_t>(c.address)] : c.read;
        EXPECT_EQ(c.space == MEM ? cpu_readmem16(c.address) : cpu_readport(c.address), want);
        if (c.space == MEM && c.address < TRS80_ROM_SIZE) {
            EXPECT_EQ(Machine->memory_region[0][c.address], rom[static_cast<size_t>(c.address)]) << "ROM changed";
        }
    }
}

// On the Model III, 0x3900-0x3BFF has no entry: the memory image answers,
// and the access is logged.
TEST_F(Trs80, ModelThreeAddressesWithoutAnEntryReachTheMemoryImageAndAreLogged) {
    ASSERT_EQ(trs80test::start(trs80_m3_driver, stand_in_rom(trs80_m3_driver), font()), 0);
    cputest::ErrorLogCapture log;
    cpu_writemem16(0x3A00, 0x77);
    EXPECT_EQ(cpu_readmem16(0x3A00), 0x77);
    EXPECT_EQ(Machine->memory_region[0][0x3A00], 0x77);
    EXPECT_NE(log.text(), "");
}

// Each set bit of the address's low byte adds its row.
TEST_F(Trs80, TheKeyboardReadsTheOrOfTheRowsItsAddressSelects) {
    for (const SystemDriver* m : models) {
        SCOPED_TRACE(m->name);
        ASSERT_EQ(trs80test::start(*m, stand_in_rom(*m), font()), 0);
        trs80test::set_port(1, 0x02); // A
        trs80test::set_port(2, 0x10); // L
        trs80test::set_port(8, 0x01); // SHIFT
        const struct {
            int address, value;
        } cases[] = {{0x3800, 0x00}, {0x3801, 0x02}, {0x3802, 0x10}, {0x3803, 0x12},
                     {0x3880, 0x01}, {0x38FF, 0x13}, {0x3804, 0x00}};
        for (const auto& c : cases) EXPECT_EQ(cpu_readmem16(c.address), c.value) << std::hex << c.address;
        cpu_writemem16(0x3801, 0xFF);
        EXPECT_EQ(cpu_readmem16(0x3801), 0x02) << "a write changed the keyboard";
    }
}

// The timer is not raised again until the status has been read; the read
// clears the timer and disc bits, and a drive-select write to the same
// Model I addresses leaves them.
TEST_F(Trs80, TheTimerWaitsForTheStatusReadWhichClearsBothSources) {
    for (const SystemDriver* m : models) {
        SCOPED_TRACE(m->name);
        ASSERT_EQ(trs80test::start(*m, stand_in_rom(*m), font()), 0);
        const bool model1 = m == &trs80_driver;
        auto status = [&] { return model1 ? cpu_readmem16(0x37E0) : cpu_readport(0xE0); };
        EXPECT_EQ(status(), 0);
        EXPECT_EQ(trs80_timer_interrupt(), 0);
        EXPECT_EQ(trs80_timer_interrupt(), Z80_CAUSE_NONE) << "raised again before the status read";
        trs80_fdc_callback(1);
        if (model1) cpu_writemem16(0x37E0, 0x01);
        else cpu_writeport(0xE0, 0xFF);
        EXPECT_EQ(status(), 0xC0);
        EXPECT_EQ(status(), 0x00);
        EXPECT_EQ(trs80_timer_interrupt(), 0) << "not re-armed by the read";
        trs80_fdc_callback(0);
        EXPECT_EQ(status(), 0x80) << "the disc line's drop took the timer bit";
    }
}

// Port 0xFF: bit 3 is the line width, read back as bit 6, and its change
// marks every cell; the output bits go to the DAC while the tape is off.
TEST_F(Trs80, PortFfWidthChangesRedrawAllAndReadBackAsBitSix) {
    for (const SystemDriver* m : models) {
        SCOPED_TRACE(m->name);
        ASSERT_EQ(trs80test::start(*m, stand_in_rom(*m), font()), 0);
        trs80test::open_video();
        const struct {
            int write, read;
            bool redraw;
        } steps[] = {{0x00, 0x00, false}, {0x08, 0x40, true}, {0x08, 0x40, false}, {0x09, 0x40, false},
                     {0x00, 0x00, true}};
        for (const auto& s : steps) {
            std::fill(dirtybuffer, dirtybuffer + TRS80_CELLS, 0);
            cpu_writeport(0xFF, s.write);
            EXPECT_EQ(cpu_readport(0xFF), s.read) << "after " << s.write;
            EXPECT_EQ(std::count(dirtybuffer, dirtybuffer + TRS80_CELLS, 1), s.redraw ? TRS80_CELLS : 0)
                << "after " << s.write;
        }
    }
}

// Each write at a frame's end holds its level through the next frame.
TEST_F(Trs80, WithTheTapeOffTheCassetteBitsSetTheDacLevel) {
    ASSERT_EQ(trs80test::start(trs80_driver, stand_in_rom(trs80_driver), font()), 0);
    trs80test::start_sound();
    const struct {
        int write, level;
    } steps[] = {{0x02, 85}, {0x03, 0}, {0x00, 46}, {0x01, 0}, {0x0A, 85}};
    constexpr int settle = 30; // the monitor's start-up writes come first
    trs80test::run_frames(settle + 2 * 5 + 1, [&](int frame) {
        if (frame >= settle && frame < settle + 2 * 5 && (frame - settle) % 2 == 0) cpu_writeport(0xFF, steps[(frame - settle) / 2].write);
    });
    const auto blocks = trs80test::sound_blocks();
    ASSERT_GE(blocks.size(), static_cast<size_t>(settle + 2 * 5 + 1));
    for (size_t i = 0; i < 5; i++) {
        const std::vector<int>& next = blocks[settle + 2 * i + 1];
        ASSERT_FALSE(next.empty());
        EXPECT_EQ(std::count(next.begin(), next.end(), steps[i].level - 128), static_cast<long>(next.size()))
            << "the frame after " << steps[i].write;
    }
}

// A run that ends in the middle of a playback lets go of the file: the host
// closes it, and the next run starts with no cassette.
TEST_F(Trs80, TheEndOfARunClosesAPlaybackFile) {
    std::vector<uint8_t> cas(256, 0);
    cas.insert(cas.end(), 1000, 0x5A);
    for (const SystemDriver* m : models) {
        SCOPED_TRACE(m->name);
        trs80test::serve("KIVOT1.cas", cas);
        ASSERT_EQ(trs80test::start(*m, stand_in_rom(*m), font()), 0);
        trs80test::open_video();
        trs80test::set_port(0, 0x80 | 0x20 | 0x08); // the tape on
        int opened = 0;
        trs80test::run_frames(60, [&](int frame) {
            trs80test::set_port(7, frame == 30 ? 0x20 : 0); // LEFT: load
            if (frame == 59) opened = trs80test::open_files();
        });
        EXPECT_EQ(opened, 1) << "no playback";
        trs80test::stop();
        EXPECT_EQ(trs80test::open_files(), 0);
    }
}

// The motor time-out counts frame interrupts: 300 of them, once a frame on
// the Model I and twice on the Model III.
TEST_F(Trs80, TheDriveMotorStopsAfterFiveSecondsOnTheModelOneAndHalfThatOnTheModelThree) {
    const struct {
        const SystemDriver* model;
        int frames;
    } cases[] = {{&trs80_driver, 300}, {&trs80_m3_driver, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model->name);
        trs80test::serve("drive0.dsk", std::vector<uint8_t>(35 * 10 * 256, 0xE5));
        ASSERT_EQ(trs80test::start(*c.model, stand_in_rom(*c.model), font()), 0);
        std::snprintf(floppy_name[0], NAME_FIELD, "drive0.dsk");
        constexpr int select = 20;
        std::vector<int> open(static_cast<size_t>(select + c.frames + 10));
        trs80test::run_frames(static_cast<int>(open.size()), [&](int frame) {
            if (frame == select) {
                if (c.model == &trs80_driver) cpu_writemem16(0x37E1, 0x01);
                else cpu_writeport(0xF4, 0x01);
            }
            open[static_cast<size_t>(frame)] = trs80test::open_files();
        });
        std::memset(floppy_name, 0, sizeof floppy_name);
        EXPECT_EQ(open[select], 1) << "the select opened no image";
        EXPECT_EQ(open[static_cast<size_t>(select + c.frames - 2)], 1) << "closed early";
        EXPECT_EQ(open[static_cast<size_t>(select + c.frames + 2)], 0) << "still open";
    }
}

// With the switch off the status reads 0, and the other registers work on.
TEST_F(Trs80, WithTheFloppySwitchOffTheStatusReadsZeroAndTheOtherRegistersStillWork) {
    for (const SystemDriver* m : models) {
        SCOPED_TRACE(m->name);
        ASSERT_EQ(trs80test::start(*m, stand_in_rom(*m), font()), 0);
        const bool model1 = m == &trs80_driver;
        auto rd = [&](int reg) { return model1 ? cpu_readmem16(0x37EC + reg) : cpu_readport(0xF0 + reg); };
        auto wr = [&](int reg, int v) { model1 ? cpu_writemem16(0x37EC + reg, v) : cpu_writeport(0xF0 + reg, v); };
        EXPECT_NE(rd(0), 0) << "track 0 after the machine init";
        trs80test::set_port(0, 0x08);
        EXPECT_EQ(rd(0), 0);
        wr(1, 0x11);
        wr(2, 0x07);
        EXPECT_EQ(rd(1), 0x11);
        EXPECT_EQ(rd(2), 0x07);
        wr(3, 0x05);
        wr(0, 0x10); // seek to track 5
        EXPECT_EQ(rd(1), 0x05);
        EXPECT_EQ(rd(0), 0);
    }
}

} // namespace

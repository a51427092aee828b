// The Colour Genie's loader, memory map, ports and interrupts, in process on
// the real memory dispatch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chips/m6845.h"
#include "chips/wd179x.h"
#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "cpu/tests/errorlog_capture.h"
#include "cpu/z80/Z80.h"
#include "host/osdepend.h"
#include "sound/ay8910.h"
#include "systems/cgenie/cgenie.h"
#include "systems/cgenie/cgenie_storage.h"
#include "systems/cgenie/tests/fixture.h"
#include "systems/cgenie/tests/picture.h"

namespace {

using cgfix::ports;

class Cgenie : public ::testing::Test {
  protected:
    void TearDown() override { cgfix::stop(); }
    void boot() {
        cgfix::serve_media();
        ASSERT_EQ(cgfix::start(), 0);
    }
    static int peek(int a) { return cpu_readmem16(a); }
    static void poke(int a, int v) { cpu_writemem16(a, v); }
    static void out(int port, int v) { cpu_writeport(port, v); }
    static int in(int port) { return cpu_readport(port); }
    static void crtc(int r, int v) {
        out(0xFA, r);
        out(0xFB, v);
    }
    // The monitor's 40 x 25 screen from video RAM 0x4400.
    static void monitor_screen() {
        const int regs[16] = {0x30, 40, 0x1E, 4, 0x20, 4, 25, 25, 0, 7, 0x20, 7, 0x04, 0x00, 0, 0};
        for (int r = 0; r < 16; r++) crtc(r, regs[r]);
    }
};

// Allocation n (from 0) of the loader fails.
int alloc_count = 0, alloc_fail_at = -1;
void* counting_malloc(size_t bytes) {
    if (alloc_count++ == alloc_fail_at) return nullptr;
    return std::malloc(bytes);
}

// Every failure gives its code and line and leaves no region behind (the
// sanitized build checks that nothing leaks); a missing DOS or extension ROM
// is no failure.
TEST_F(Cgenie, LoadCodesForMissingAndShortFilesAndNoMemory) {
    const std::vector<uint8_t> rom = cgtest::read_file(CGENIE_ROMS "/cgenie/cgenie.rom");
    const std::vector<uint8_t> font = cgtest::read_file(CGENIE_ROMS "/cgenie/cgenie1.fnt");
    ASSERT_EQ(rom.size(), 0x4000u);
    struct Case {
        const char* what;
        int rom_bytes, font_bytes; // -1: absent
        int failing_allocation;    // -1: none
        int code;
        const char* line;
    };
    const Case cases[] = {
        {"all there", 0x4000, 0x800, -1, 0, nullptr},
        {"no memory for the CPU's", 0x4000, 0x800, 0, 1, "CGENIE: out of memory\n"},
        {"no ROM", -1, 0x800, -1, 2, "CGENIE.ROM not found!\n"},
        {"a byte short of a ROM", 0x3FFF, 0x800, -1, 3, "CGENIE.ROM is shorter than 16 KB\n"},
        {"no memory for the characters", 0x4000, 0x800, 1, 4, "CGENIE: out of memory\n"},
        {"no font", 0x4000, -1, -1, 5, "CGENIE1.FNT not found!\n"},
        {"a byte short of a font", 0x4000, 0x7FF, -1, 6, "CGENIE1.FNT is shorter than 2 KB\n"},
        {"no memory for the graphics", 0x4000, 0x800, 2, 7, "CGENIE: out of memory\n"},
    };
    cgenie_malloc = counting_malloc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cgfix::stop();
        if (c.rom_bytes >= 0) cgfix::serve("cgenie.rom", {rom.begin(), rom.begin() + c.rom_bytes});
        if (c.font_bytes >= 0) cgfix::serve("cgenie1.fnt", {font.begin(), font.begin() + c.font_bytes});
        cputest::ErrorLogCapture log;
        alloc_count = 0;
        alloc_fail_at = c.failing_allocation;
        testing::internal::CaptureStdout();
        const int code = cgfix::start();
        alloc_fail_at = -1;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(cgfix::open_files(), 0);
        if (c.line) {
            EXPECT_EQ(printed, c.line);
            EXPECT_NE(log.text().find(c.line), std::string::npos);
            for (int r = 0; r < MAX_MEMORY_REGIONS; r++) EXPECT_EQ(Machine->memory_region[r], nullptr) << r;
            EXPECT_EQ(ROM, nullptr);
        } else {
            EXPECT_EQ(printed, "");
            EXPECT_EQ(peek(0x0000), rom[0]);
            EXPECT_EQ(peek(0x3FFF), rom[0x3FFF]);
        }
    }
    cgenie_malloc = std::malloc;
}

// The switches reach the load and the first init from the input table even
// though the port itself is not yet computed (here it reads 0, all off).
TEST_F(Cgenie, DosAndExtensionFollowTheSwitchesOfTheInputTable) {
    std::vector<uint8_t> dos(0x2000, 0x5A);
    dos[0] = 'D';
    cgfix::serve("cgdos.rom", dos);
    boot();
    EXPECT_EQ(peek(0xC000), 'D');
    EXPECT_EQ(peek(0xC001), 0x5A);
    EXPECT_EQ(peek(0xE000), 0xFF) << "a missing extension ROM reads as empty ROM";

    struct Case {
        int switches;
        int address;
        bool ram;
    };
    const Case cases[] = {
        {0xFF, 0xC123, false}, {0xFF, 0xE123, false}, {0xBF, 0xC123, true},
        {0xBF, 0xE123, false}, {0xDF, 0xE123, true},  {0xDF, 0xC123, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "switches " << c.switches << " at " << c.address);
        // The switch page changes the working table; the next reset applies it.
        for (InputPortEntry* e = Machine->input_ports + 1; (e->type & 0xFFFF) != IPT_PORT; e++)
            if ((e->type & 0xFFFF) == IPT_DIPSWITCH_NAME) e->default_value = static_cast<uint8_t>(c.switches & e->mask);
        cgenie_init_machine();
        ports[0] = static_cast<uint8_t>(c.switches);
        const int before = peek(c.address);
        EXPECT_EQ(before, c.ram ? 0 : c.address < 0xE000 ? 0x5A : 0xFF);
        poke(c.address, 0x3C);
        EXPECT_EQ(peek(c.address), c.ram ? 0x3C : before);
    }
}

// Switching a font bank redraws only the codes it moves.
TEST_F(Cgenie, PortFfBankChangesRedrawOnlyTheirCodes) {
    boot();
    monitor_screen();
    for (int i = 0; i < 1000; i++) poke(0x4400 + i, i & 0xFF);
    out(0xFF, 0x00);
    cgfix::refresh();
    struct Case {
        int value;
        int lo, hi; // codes redrawn; lo > hi: none
        int offset2, offset3;
    };
    const Case cases[] = {
        {0x10, 0x80, 0xBF, 0, 0x80},    {0x18, 0xC0, 0xFF, 0, 0},       {0x00, 0x80, 0xFF, 0x80, 0x80},
        {0x01, 1, 0, 0x80, 0x80},       {0x21, 0x00, 0xFF, 0x80, 0x80}, {0x61, 1, 0, 0x80, 0x80},
        {0x19, 0x00, 0xFF, 0, 0}, // mode and both banks at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "port 0xFF = 0x" << std::hex << c.value);
        out(0xFF, c.value);
        cgfix::refresh();
        std::vector<int> want;
        for (int i = 0; i < 1000; i++)
            if ((i & 0xFF) >= c.lo && (i & 0xFF) <= c.hi) want.push_back(i);
        EXPECT_EQ(cgfix::drawn(), want);
        EXPECT_EQ(m6845_font_offset[2], c.offset2);
        EXPECT_EQ(m6845_font_offset[3], c.offset3);
        EXPECT_EQ(in(0xFF) & 0xFE, c.value & 0xFE);
    }
}

TEST_F(Cgenie, PortFfSetsTheBackgroundPen) {
    boot();
    struct Case {
        int value;
        int r, g, b;
    };
    const Case cases[] = {
        {0x40, 0x70, 0x28, 0x20}, {0x80, 0x28, 0x70, 0x20}, {0xC0, 0x48, 0x48, 0x48},
        {0xC4, 0x70, 0x00, 0x70}, {0x00, 0x00, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        cgfix::pen_changes.clear();
        out(0xFF, c.value);
        ASSERT_FALSE(cgfix::pen_changes.empty());
        const auto& p = cgfix::pen_changes.back();
        EXPECT_EQ(p.pen, 0);
        EXPECT_EQ((std::vector<int>{p.r, p.g, p.b}), (std::vector<int>{c.r, c.g, c.b}));
    }
    cgfix::pen_changes.clear();
    out(0xFF, 0x01);
    EXPECT_TRUE(cgfix::pen_changes.empty()) << "the cassette bit moved the background";
}

// A font RAM byte becomes a row of characters 256-383, turned as the screen
// is, and the cells showing its code are drawn again.
TEST_F(Cgenie, FontRamWritesChangeTheirCharacterInEveryOrientation) {
    for (int orientation : {0, ORIENT_SWAP_XY | ORIENT_FLIP_Y}) {
        SCOPED_TRACE(orientation);
        cgfix::stop();
        cgfix::serve_media();
        ASSERT_EQ(cgfix::start("", orientation), 0);
        monitor_screen();
        out(0xFF, 0x00); // codes 0x80-0xBF from font RAM
        poke(0x4400 + 5, 0x81);
        poke(0x4400 + 77, 0x81);
        poke(0x4400 + 78, 0x82);
        cgfix::refresh();
        EXPECT_EQ(peek(0xF408), 0xFF) << "font RAM starts filled";
        poke(0xF408, 0x81);
        EXPECT_EQ(peek(0xF408), 0x81);
        EXPECT_EQ(Machine->memory_region[1][0x808], 0x81);
        cgfix::refresh();
        EXPECT_EQ(cgfix::drawn(), (std::vector<int>{5, 77}));
        // Row 0 of the unturned character: 1,0,0,0,0,0,0,1; the rows below
        // still 0xFF.
        const GfxSet* set = Machine->gfx[0];
        std::string row0, row1;
        for (int k = 0; k < 8; k++) {
            const bool turned = orientation & ORIENT_SWAP_XY;
            // Turned left, unturned row 0 is the element's column 0, read
            // from its bottom.
            const int x0 = turned ? 0 : k, y0 = turned ? 7 - k : 0;
            const int x1 = turned ? 1 : k, y1 = turned ? 7 - k : 1;
            row0 += static_cast<char>('0' + set->gfxdata->line[257 * 8 + y0][x0]);
            row1 += static_cast<char>('0' + set->gfxdata->line[257 * 8 + y1][x1]);
        }
        EXPECT_EQ(row0, "10000001");
        EXPECT_EQ(row1, "11111111");
        EXPECT_EQ(set->pen_usage ? set->pen_usage[257] : 3u, 3u);
    }
}

// After a reset font RAM is 0xFF again and so are its characters, so that
// writing 0xFF later is no change that would fail to show.
TEST_F(Cgenie, ResetRefillsFontRamAndItsCharacters) {
    boot();
    poke(0xF400, 0x00);
    EXPECT_EQ(Machine->gfx[0]->gfxdata->line[256 * 8][3], 0);
    poke(0xF000, 0x05);
    cgenie_init_machine();
    EXPECT_EQ(peek(0xF400), 0xFF);
    EXPECT_EQ(Machine->gfx[0]->gfxdata->line[256 * 8][3], 1);
    EXPECT_EQ(peek(0xF000), 0xF0) << "colour RAM is cleared (reads | 0xF0)";
}

// With the start address 0x0010, screen cell i shows video position 0x10 + i
// and the colour of cell (0x10 + i) & 0x3FF: a colour write redraws the
// cell that uses it.
TEST_F(Cgenie, ColourRamWriteRedrawsTheCellThatUsesIt) {
    boot();
    monitor_screen();
    crtc(12, 0x00);
    crtc(13, 0x10);
    cgfix::refresh();
    poke(0xF015, 0x13);
    EXPECT_EQ(peek(0xF015), 0xF3);
    cgfix::refresh();
    EXPECT_EQ(cgfix::drawn(), std::vector<int>{0x15 - 0x10});
    poke(0xF015, 0x03);
    EXPECT_EQ(cgfix::refresh(), 0) << "an unchanged colour";
}

// The keyboard: each set address bit adds one row, active high.
TEST_F(Cgenie, KeyboardRowsAreOredByAddressBits) {
    boot();
    for (int r = 1; r <= 8; r++) ports[r] = static_cast<uint8_t>(1 << (r - 1));
    EXPECT_EQ(peek(0xF801), 0x01);
    EXPECT_EQ(peek(0xF880), 0x80);
    EXPECT_EQ(peek(0xF805), 0x05);
    EXPECT_EQ(peek(0xF8FF), 0xFF);
    EXPECT_EQ(peek(0xF800), 0x00);
}

// Port B of the AY: sticks compared with port A below 0xD0, the keypads'
// half-rows from 0xD0 on, through the chip's own registers.
TEST_F(Cgenie, KeypadsAndSticksReadThroughTheAyPorts) {
    boot();
    struct Case {
        int port_a;
        std::vector<std::pair<int, int>> inputs; // port, value
        int port_b;
    };
    const Case cases[] = {
        {0xFE, {{13, 0x01}}, 0xFE},
        {0xFE, {{13, 0x10}}, 0xFF},
        {0xFD, {{13, 0x10}}, 0xFE},
        {0xFB, {{14, 0x08}}, 0xF7},
        {0xF7, {{14, 0x30}}, 0xFC},
        {0xEF, {{15, 0x05}}, 0xFA},
        {0xDF, {{15, 0x80}}, 0xF7},
        {0xFF, {{13, 0xFF}, {14, 0xFF}, {15, 0xFF}}, 0xFF},
        {0xD0, {{13, 0x21}, {14, 0x04}, {15, 0x40}}, 0xF8},
        {0x60, {{9, 0x61}, {10, 0x60}, {11, 0xCF}, {12, 0x00}}, 0xA0},
        {0x00, {{9, 0x01}, {10, 0x01}, {11, 0x01}, {12, 0x01}}, 0xF0},
        {0xCF, {{9, 0xCF}, {13, 0xFF}}, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "port A 0x" << std::hex << c.port_a);
        for (int p = 9; p <= 15; p++) ports[p] = 0;
        for (auto [p, v] : c.inputs) ports[p] = static_cast<uint8_t>(v);
        // Register writes through port 0xF9 bring the chip's stream up to
        // date, which needs a running frame; the chip takes them directly.
        AYWriteReg(0, 7, 0x7F); // port A out, port B in
        AYWriteReg(0, 14, c.port_a);
        out(0xF8, 15);
        EXPECT_EQ(in(0xF8), 15) << "the register number reads back";
        EXPECT_EQ(in(0xF9), c.port_b);
    }
}

// The timer asks again only once the status has been read; the controller's
// request only while its bit is clear.
TEST_F(Cgenie, TimerAndControllerInterruptsWaitForTheStatusRead) {
    boot();
    EXPECT_EQ(cgenie_timer_interrupt(), 0);
    EXPECT_EQ(cgenie_timer_interrupt(), Z80_CAUSE_NONE);
    EXPECT_EQ(cgenie_timer_interrupt(), Z80_CAUSE_NONE);
    EXPECT_EQ(peek(0xFFE1), 0x80);
    EXPECT_EQ(peek(0xFFE3), 0x00) << "the read cleared the bits";
    EXPECT_EQ(cgenie_timer_interrupt(), 0);
    cgenie_fdc_callback(1);
    EXPECT_EQ(peek(0xFFE0), 0xC0);
    cgenie_fdc_callback(1);
    cgenie_fdc_callback(0);
    EXPECT_EQ(peek(0xFFE0), 0x00);
}

// The machine has no shutdown: the end of its video undoes the wait state
// the first init added to the Z80's cycle tables (later Z80 runs in the
// process would be slowed) and closes the disc images.
TEST_F(Cgenie, EndOfRunRestoresTheCycleTablesAndClosesTheDiscs) {
    const int nop = z80::cycles_main[0x00], cb = z80::cycles_cb[0x00];
    std::vector<uint8_t> disc(40 * 10 * 256);
    cgfix::serve("drive0.dsk", disc);
    std::strcpy(floppy_name[0], "drive0.dsk");
    boot();
    EXPECT_EQ(z80::cycles_main[0x00], nop + 1);
    cgenie_init_machine(); // a reset adds nothing more
    EXPECT_EQ(z80::cycles_main[0x00], nop + 1);
    poke(0xFFE0, 0x01);
    ASSERT_NE(wd179x_drive(0)->image_file, nullptr);
    cgfix::stop();
    EXPECT_EQ(wd179x_drive(0)->image_file, nullptr);
    EXPECT_EQ(cgfix::open_files(), 0);
    EXPECT_EQ(z80::cycles_main[0x00], nop);
    EXPECT_EQ(z80::cycles_cb[0x00], cb);
    floppy_name[0][0] = 0;
    // The next run adds it again.
    boot();
    EXPECT_EQ(z80::cycles_main[0x00], nop + 1);
}

// A file still being played at the end of a run is closed with it.
TEST_F(Cgenie, EndOfRunClosesTheCassetteBeingPlayed) {
    cgfix::serve("KIVOCG.cas", std::vector<uint8_t>(64, 0x55));
    boot();
    ports[0] = 0xFF; // the cassette switch bit is always on
    for (int i = 0; i < 6; i++) poke(0x41E8 + i, "KIVOCG"[i]);
    for (int i = 0; i < 4; i++) in(0xFF);
    ASSERT_EQ(cgfix::open_files(), 1) << "the poll did not open the recording";
    cgfix::stop();
    EXPECT_EQ(cgfix::open_files(), 0);
}

} // namespace

// Whole headless runs of the command-line program on both models. Pictures
// are read back cell by cell through the tests' character set (every code
// drawn apart), and each must equal the picture composed from the codes read.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/driver.h"
#include "core/inptport.h"
#include "systems/tests/run_media.h"
#include "systems/trs80/tests/compose.h"
#include "systems/trs80/tests/fixture.h"
#include "systems/trs80/trs80.h"

namespace {

using runmedia::Picture;
using runmedia::read_file;
using runmedia::read_png;
using trs80test::Look;

constexpr int W = 768, H = 576, CELLS = 1024;
const char* const systems[] = {"trs80", "trs80_m3"};

// Each test has its own directory: ctest runs them side by side.
std::string test_dir = TRS80_RUN_SCRATCH;
std::string scratch(const std::string& name) { return test_dir + "/" + name; }

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

// Bytes no disc format recognises: a fixed sequence, so a failure repeats,
// with byte 1 kept off the system disc's mark.
std::vector<uint8_t> noise_disc(size_t size, uint32_t seed) {
    std::vector<uint8_t> noise(size);
    for (uint8_t& byte : noise) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    noise[1] = 0x55;
    return noise;
}

uint32_t pen_rgb(int pen) {
    const unsigned char* p = &trs80_palette[3 * pen];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}

// The screen read back: the code whose character each cell shows (-1: none
// does), and whether the whole picture is the one composed from them.
struct Screen {
    std::vector<int> codes = std::vector<int>(CELLS, -1);
    bool composed = false;
    std::string why;
    std::string row(int r, int from = 0, int length = 64) const {
        std::string s;
        for (int c = from; c < from + length && c < 64; c++) {
            const int code = codes[static_cast<size_t>(r * 64 + c)];
            s += code < 0 ? '?' : static_cast<char>(code);
        }
        return s;
    }
    std::string text() const {
        std::string s;
        for (int r = 0; r < 16; r++) s += row(r) + "\n";
        return s;
    }
};

// Reads each cell's character off the top row of each of its twelve
// three-row bands, then checks every pixel against the composition.
Screen read_screen(const std::string& png, const std::vector<uint8_t>& font, Look look) {
    Screen s;
    Picture pic;
    if (!read_png(png, pic) || pic.width != W || pic.height != H) {
        s.why = "no 768 x 576 picture in " + png;
        return s;
    }
    const uint32_t fg = pen_rgb(trs80_colortable[2 * look.pair + 1]);
    std::map<std::vector<uint8_t>, int> by_glyph;
    for (int c = 0; c < 256; c++)
        by_glyph[std::vector<uint8_t>(&font[static_cast<size_t>(12 * c)], &font[static_cast<size_t>(12 * c + 12)])] = c;
    const int step = look.double_width ? 2 : 1, pixel_w = look.double_width ? 4 : 2;
    for (int cell = 0; cell < CELLS; cell += step) {
        std::vector<uint8_t> glyph(12);
        const int x0 = (cell % 64) * 12, y0 = (cell / 64) * 36;
        for (int b = 0; b < 12; b++)
            for (int bit = 0; bit < 6; bit++)
                if (pic.at(x0 + bit * pixel_w, y0 + 3 * b) == fg) glyph[static_cast<size_t>(b)] |= static_cast<uint8_t>(0x80 >> bit);
        const auto it = by_glyph.find(glyph);
        s.codes[static_cast<size_t>(cell)] = it == by_glyph.end() ? -1 : it->second;
        if (look.double_width && cell + 1 < CELLS) s.codes[static_cast<size_t>(cell + 1)] = 0;
    }
    std::vector<uint8_t> vram(CELLS);
    for (int i = 0; i < CELLS; i++) vram[static_cast<size_t>(i)] = static_cast<uint8_t>(std::max(0, s.codes[static_cast<size_t>(i)]));
    Look plain = look;
    plain.seven_bit = false; // the codes read are the characters shown
    const std::vector<uint8_t> want = trs80test::compose(vram.data(), font, plain);
    int wrong = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (pic.at(x, y) != pen_rgb(want[static_cast<size_t>(y) * W + static_cast<size_t>(x)]) && wrong++ == 0)
                s.why = "pixel " + std::to_string(x) + "," + std::to_string(y) + " (cell " +
                        std::to_string((y / 36) * 64 + x / 12) + ") differs from the composition";
    s.composed = wrong == 0;
    return s;
}

// kivo's exit status, its output in run.log.
int run_kivo(const std::string& system, const std::string& args, const std::string& image = "",
             const std::string& rompath = TRS80_TEST_ROMS, const std::string& datadir = "data") {
    std::string cmd = std::string("'") + KIVO_EXE + "' --headless --datadir '" + scratch(datadir) + "'";
    if (!rompath.empty()) cmd += " --rompath '" + rompath + "'";
    cmd += " " + args + " " + system + (image.empty() ? "" : " '" + image + "'") + " >'" + scratch("run.log") + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
std::string run_log() {
    const std::vector<uint8_t> bytes = read_file(scratch("run.log"));
    return {bytes.begin(), bytes.end()};
}

constexpr const char* PAGES = "--keys SPACE,SPACE,SPACE,SPACE";

class Trs80Run : public ::testing::Test {
  protected:
    void SetUp() override {
        test_dir = std::string(TRS80_RUN_SCRATCH) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(std::system(("rm -rf '" + test_dir + "' && mkdir -p '" + scratch("data") + "'").c_str()), 0);
        font = read_file(TRS80_TEST_ROMS "/trs80/trs80.fnt");
        ASSERT_EQ(font.size(), static_cast<size_t>(TRS80_FONT_SIZE));
    }
    // A run that writes the pictures of the given hand-overs; their paths.
    std::vector<std::string> pictures(const std::string& system, const std::string& args, int frames,
                                      const std::vector<int>& at, const std::string& image = "",
                                      const std::string& rompath = TRS80_TEST_ROMS,
                                      const std::string& datadir = "data") {
        std::string pngs;
        std::vector<std::string> paths;
        for (int n : at) {
            paths.push_back(scratch(system + "_" + std::to_string(n) + ".png"));
            std::remove(paths.back().c_str());
            pngs += " --png " + std::to_string(n) + ":'" + paths.back() + "'";
        }
        EXPECT_EQ(run_kivo(system, std::string(PAGES) + " --frames " + std::to_string(frames) + " " + args + pngs,
                           image, rompath, datadir),
                  0)
            << run_log();
        return paths;
    }
    Screen screen(const std::string& png, Look look = {}) const {
        Screen s = read_screen(png, font, look);
        EXPECT_TRUE(s.composed) << png << ": " << s.why << "\n" << s.text();
        return s;
    }
    std::vector<uint8_t> font;
};

// ---- The stand-in monitor -------------------------------------------------------

// The boot lines, 40 timer ticks a second (the timer is re-armed by the
// status read), the port 0xFF read-backs, and typed keys on the echo line.
TEST_F(Trs80Run, TheMonitorShowsTheModelTheTimerAndTheReadBacksAndEchoesKeys) {
    write_text(scratch("keys.script"),
               "at 400 tap K\nat 403 tap I\nat 406 tap V\nat 409 tap O\n"
               "at 412 press LEFTSHIFT\nat 413 tap 1\nat 416 release LEFTSHIFT\n"
               "at 418 tap ENTER\nat 421 tap END\nat 424 tap SPACE\nat 427 tap SLASH\n");
    const struct {
        const char* system;
        const char* model;
    } models[] = {{"trs80", "MODEL I"}, {"trs80_m3", "MODEL III"}};
    for (const auto& m : models) {
        SCOPED_TRACE(m.system);
        const auto png = pictures(m.system, "--nosound --script '" + scratch("keys.script") + "'", 461, {399, 459, 440});
        const Screen a = screen(png[0]), b = screen(png[1]), keys = screen(png[2]);
        EXPECT_EQ(a.row(0, 0, 19), "KIVO TRS-80 MONITOR");
        EXPECT_EQ(a.row(1), std::string(m.model) + std::string(64 - std::strlen(m.model), ' '));
        EXPECT_EQ(a.row(3, 0, 13), "PORT FF 40 00");
        ASSERT_EQ(a.row(2, 0, 6), "TICKS ");
        ASSERT_EQ(b.row(2, 0, 6), "TICKS ");
        const int ticks = std::stoi(b.row(2, 6, 4), nullptr, 16) - std::stoi(a.row(2, 6, 4), nullptr, 16);
        EXPECT_NEAR(ticks, 40, 1) << "ticks over 60 frames";
        EXPECT_EQ(keys.row(5, 0, 11), "> KIVO!\r\x01 /");

        // Video RAM of an in-process run holds what the picture shows, but
        // for the count, which depends on where the run stands.
        const SystemDriver* model = std::string(m.system) == "trs80" ? &trs80_driver : &trs80_m3_driver;
        ASSERT_EQ(trs80test::start(*model, read_file(std::string(KIVO_BINARY_DIR "/roms/") + m.system + "/trs80.rom"), font), 0);
        trs80test::run_frames(390);
        const std::vector<int> vram(Machine->memory_region[0] + 0x3C00, Machine->memory_region[0] + 0x4000);
        trs80test::stop();
        for (int i = 0; i < CELLS; i++) {
            if (i >= 2 * 64 + 6 && i < 2 * 64 + 10) continue;
            ASSERT_EQ(vram[static_cast<size_t>(i)], a.codes[static_cast<size_t>(i)]) << "cell " << i;
        }
    }
}

// CLEAR switches to 32 columns: even cells only, each bit four pixels wide.
// A key typed meanwhile lands in an odd cell, drawn at the switch back.
TEST_F(Trs80Run, ThirtyTwoColumnsDrawEvenCellsAndTheOddOnesShowBackAtSixtyFour) {
    write_text(scratch("width.script"),
               "at 400 tap HOME\nat 410 tap A\nat 413 tap B\nat 416 tap C\nat 425 tap HOME\n");
    for (const char* system : systems) {
        SCOPED_TRACE(system);
        const auto png = pictures(system, "--nosound --script '" + scratch("width.script") + "'", 431, {405, 420, 430});
        const Screen wide = screen(png[0], {0, true, true, false});
        EXPECT_EQ(wide.codes[0], 'K');
        EXPECT_EQ(wide.codes[2], 'V');
        const Screen typed = screen(png[1], {0, true, true, false});
        EXPECT_EQ(typed.codes[5 * 64 + 2], 'A');
        EXPECT_EQ(typed.codes[5 * 64 + 4], 'C');
        const Screen back = screen(png[2]);
        EXPECT_EQ(back.row(5, 0, 5), "> ABC");
        EXPECT_EQ(back.row(0, 0, 19), "KIVO TRS-80 MONITOR");
    }
}

// ---- CMD programs -----------------------------------------------------------------------

// The program starts through the patched reset jump and finds the work area
// as the ROM would have left it; of its block at 0x3BF0 only the part from
// 0x3C00 on reaches the screen.
TEST_F(Trs80Run, ACmdProgramStartsThroughTheResetJumpAndFindsTheWorkArea) {
    for (const char* system : systems) {
        SCOPED_TRACE(system);
        const Screen s = screen(pictures(system, "--nosound", 400, {399}, TRS80_CMD)[0]);
        EXPECT_EQ(s.row(0, 0, 16), "TOP LEFT OF SCRN");
        EXPECT_EQ(s.row(2, 0, 6), "CMD OK") << s.text();
    }
}

// A file of 65536 bytes or more counts 0 in 16 bits: nothing loads, and the
// monitor starts as without a program.
TEST_F(Trs80Run, ACmdFileOfSeventyThousandBytesLoadsNothing) {
    std::vector<uint8_t> big;
    while (big.size() + 36 + 4 <= 70000) {
        const uint8_t block[4] = {0x01, 34, 0x00, 0x3C};
        big.insert(big.end(), block, block + 4);
        big.insert(big.end(), 32, 'X');
    }
    const uint8_t entry[4] = {0x02, 0x02, 0x00, 0x3C};
    big.insert(big.end(), entry, entry + 4);
    big.resize(70000, 0);
    write_file(scratch("big.cmd"), big);
    for (const char* system : systems) {
        SCOPED_TRACE(system);
        const Screen s = screen(pictures(system, "--nosound", 400, {399}, scratch("big.cmd"))[0]);
        EXPECT_EQ(s.row(0, 0, 19), "KIVO TRS-80 MONITOR");
        EXPECT_EQ(s.row(3, 0, 13), "PORT FF 40 00");
    }
}

// Interrupts counted over the 60 frames between two pictures: the timer's
// 40 a second.
int count_between(const Screen& a, const Screen& b, int row, int col) {
    return std::stoi(b.row(row, col, 4), nullptr, 16) - std::stoi(a.row(row, col, 4), nullptr, 16);
}

// The program finds the seven jump slots as the ROM leaves them, calls the
// six RSTs through them, puts its own handlers there and counts the
// interrupts that RST 38 passes to 0x4012.
TEST_F(Trs80Run, ACmdProgramCallsEveryRstThroughItsOwnSlotHandlersAndCountsTheInterrupts) {
    for (const char* system : systems) {
        SCOPED_TRACE(system);
        const auto png = pictures(system, "--nosound", 421, {360, 420}, TRS80_RST_CMD);
        const Screen a = screen(png[0]), b = screen(png[1]);
        EXPECT_EQ(a.row(0, 0, 8), "SLOTS OK") << a.text();
        EXPECT_EQ(a.row(1, 0, 21), "RST 08 10 18 20 28 30") << a.text();
        EXPECT_EQ(a.row(3, 0, 13), "40 INTERRUPTS") << a.text();
        ASSERT_EQ(a.row(2, 0, 5), "INTS ");
        EXPECT_NEAR(count_between(a, b, 2, 5), 40, 1);
    }
}

// ---- Discs --------------------------------------------------------------------------

// Taps of the keys, three hand-overs apart from `at`; the next free one.
int type_keys(std::string& script, int at, const std::vector<std::string>& keys) {
    for (const std::string& k : keys) {
        script += "at " + std::to_string(at) + " tap " + k + "\n";
        at += 3;
    }
    return at;
}

// A system disc: 35 tracks of 10 sectors, one side; its parameter record 0
// puts the directory on track 17 (2 granules, sectors 170-179). Track 0
// sector 0 carries text after the 0x00 0xFE mark.
std::vector<uint8_t> system_disc() {
    std::vector<uint8_t> disc(35 * 10 * 256, 0xE5);
    const std::string text = "KIVO SYSTEM DISC, TRACK 0 SECTOR 0";
    std::fill(disc.begin(), disc.begin() + 256, ' ');
    disc[0] = 0x00;
    disc[1] = 0xFE;
    std::copy(text.begin(), text.end(), disc.begin() + 2);
    const uint8_t record[16] = {17, 0, 0, 34, 10, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0};
    std::copy(record, record + 16, disc.begin() + 0x200);
    return disc;
}

// A sector-map image: its sectors are stored in the map's order, not the
// disc's; track 1 sector 0 is the third.
std::vector<uint8_t> sector_map_disc() {
    std::vector<uint8_t> disc(8704, 0xFF);
    const uint8_t map[] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 17, 0, 0x20};
    std::copy(map, map + sizeof map, disc.begin());
    for (int i = 0; i < 4; i++) {
        std::string text = "SECTOR MAP ENTRY " + std::to_string(i);
        text.resize(256, ' ');
        disc.insert(disc.end(), text.begin(), text.end());
    }
    return disc;
}

// BREAK down at power-on, and until the monitor runs: no boot. The machine's
// first frame takes the input of hand-over 4, the last of the PAGES; a key
// held earlier would stop the pages' key waits.
constexpr const char* HOLD_BREAK = "at 4 press END\nat 300 release END\n";

TEST_F(Trs80Run, TheMonitorReadsSectorsOfASystemDiscAndASectorMapImageAndLeavesBothUnchanged) {
    const std::vector<uint8_t> disc0 = system_disc(), disc1 = sector_map_disc();
    write_file(scratch("system.dsk"), disc0);
    write_file(scratch("map.dsk"), disc1);
    std::string script = HOLD_BREAK; // drive 0 holds a readable disc
    int at = type_keys(script, 400, {"0", "0", "0", "0", "UP"});
    const int first = at + 5;
    at = type_keys(script, first + 5, {"0", "1", "7", "0", "UP"});
    const int directory = at + 5;
    at = type_keys(script, directory + 5, {"1", "0", "1", "0", "UP"});
    const int mapped = at + 5;
    write_text(scratch("disc.script"), script);
    for (const char* system : systems) {
        SCOPED_TRACE(system);
        const auto png = pictures(system,
                                  "--nosound --disc0 '" + scratch("system.dsk") + "' --disc1 '" + scratch("map.dsk") +
                                      "' --script '" + scratch("disc.script") + "'",
                                  mapped + 1, {first, directory, mapped});
        const Screen a = screen(png[0]), b = screen(png[1]), c = screen(png[2]);
        EXPECT_EQ(a.row(7, 0, 14), "DISC STATUS 00") << a.text();
        for (int i = 0; i < 256; i++)
            ASSERT_EQ(a.codes[static_cast<size_t>(512 + i)], disc0[static_cast<size_t>(i)]) << "byte " << i;
        EXPECT_EQ(b.row(7, 0, 14), "DISC STATUS 20") << "a directory sector\n" << b.text();
        EXPECT_EQ(c.row(7, 0, 14), "DISC STATUS 00") << c.text();
        EXPECT_EQ(c.row(8, 0, 19), "SECTOR MAP ENTRY 2 ") << c.text();
        EXPECT_EQ(read_file(scratch("system.dsk")), disc0);
        EXPECT_EQ(read_file(scratch("map.dsk")), disc1);
    }
}

// Random bytes as a disc: the read ends with an error status and the
// monitor goes on.
TEST_F(Trs80Run, ARandomFileAsADiscEndsTheReadWithAnErrorAndTheRunGoesOn) {
    const std::vector<uint8_t> noise = noise_disc(100, 12345);
    write_file(scratch("noise.dsk"), noise);
    std::string script;
    int at = type_keys(script, 400, {"0", "0", "0", "0", "UP", "Z"});
    write_text(scratch("noise.script"), script);
    for (const char* system : systems) {
        SCOPED_TRACE(system);
        const auto png = pictures(system, "--nosound --disc0 '" + scratch("noise.dsk") + "' --script '" +
                                              scratch("noise.script") + "'",
                                  at + 5, {at + 4});
        const Screen s = screen(png[0]);
        ASSERT_EQ(s.row(7, 0, 12), "DISC STATUS ") << s.text();
        EXPECT_NE(s.row(7, 12, 2), "00") << s.text();
        EXPECT_EQ(s.row(5, 0, 3), "> Z") << "the monitor stopped";
        EXPECT_EQ(read_file(scratch("noise.dsk")), noise);
    }
}

// The boot sector, loaded where each model's ROM puts it, says where it
// runs and that it was entered with interrupts off, finds the jump slots the
// reset filled, and counts the interrupts through its handler at 0x4012.
TEST_F(Trs80Run, ADiscInDriveZeroBootsAtPowerOnAndItsSectorCountsTheInterruptsThroughTheSlot) {
    const struct {
        const char* system;
        const char* disc;
        const char* booted;
    } cases[] = {{"trs80", TRS80_BOOT_DISC1, "BOOTED AT 4200 DI"}, {"trs80_m3", TRS80_BOOT_DISC3, "BOOTED AT 4300 DI"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        const std::vector<uint8_t> disc = read_file(c.disc);
        ASSERT_EQ(disc.size(), 5120u) << c.disc;
        write_file(scratch("boot.dsk"), disc);
        const auto png = pictures(c.system, "--nosound --disc0 '" + scratch("boot.dsk") + "'", 421, {360, 420});
        const Screen a = screen(png[0]), b = screen(png[1]);
        EXPECT_EQ(a.row(0, 0, 17), c.booted) << a.text();
        EXPECT_EQ(a.row(1, 0, 8), "SLOTS OK") << a.text();
        EXPECT_EQ(a.row(3, 0, 15), "END OF SECTOR 0") << "the whole sector loaded\n" << a.text();
        ASSERT_EQ(a.row(2, 0, 6), "TICKS ");
        EXPECT_NEAR(count_between(a, b, 2, 6), 40, 1);
        EXPECT_EQ(read_file(scratch("boot.dsk")), disc);
    }
}

// Random bytes in drive 0 do not read as a sector; with BREAK held the boot
// disc is not read at all. Either way the monitor starts as without a disc,
// the held key not typed, and takes keys.
TEST_F(Trs80Run, TheMonitorStartsInsteadOfABootWithRandomBytesInDriveZeroOrBreakHeld) {
    const std::vector<uint8_t> noise = noise_disc(5120, 99);
    const struct {
        const char* system;
        const char* what;
        std::vector<uint8_t> disc;
        std::string script;
    } cases[] = {
        {"trs80", "random bytes", noise, ""},
        {"trs80_m3", "random bytes", noise, ""},
        {"trs80", "BREAK held", read_file(TRS80_BOOT_DISC1), HOLD_BREAK},
        {"trs80_m3", "BREAK held", read_file(TRS80_BOOT_DISC3), HOLD_BREAK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.system) + ": " + c.what);
        ASSERT_EQ(c.disc.size(), 5120u);
        write_file(scratch("start.dsk"), c.disc);
        write_text(scratch("start.script"), c.script + "at 400 tap Z\n");
        const auto png = pictures(c.system, "--nosound --disc0 '" + scratch("start.dsk") + "' --script '" +
                                                scratch("start.script") + "'",
                                  411, {399, 410});
        const Screen before = screen(png[0]), after = screen(png[1]);
        EXPECT_EQ(before.row(0, 0, 19), "KIVO TRS-80 MONITOR") << before.text();
        EXPECT_EQ(before.row(3, 0, 13), "PORT FF 40 00");
        EXPECT_EQ(before.row(5), "> " + std::string(62, ' '));
        EXPECT_EQ(after.row(5, 0, 4), "> Z ");
        EXPECT_EQ(read_file(scratch("start.dsk")), c.disc);
    }
}

// ---- Cassettes ----------------------------------------------------------------------

// What the monitor records after its leader, as its source lists it.
const std::string tape_record = std::string("\xA5\x55KIVOT1") + "THE QUICK BROWN FOX 0123456789";

// F2 turns "Virtual Tape" on, and the settings keep it: a save in one run
// is a file that the next run loads back.
TEST_F(Trs80Run, AVirtualTapeSavedInOneRunLoadsInTheNextAndNoneIsWrittenWithTheTapeOff) {
    write_text(scratch("save.script"), "at 400 tap F2\nat 410 tap DOWN\n");
    write_text(scratch("load.script"), "at 400 tap LEFT\n");
    write_text(scratch("off.script"), "at 410 tap DOWN\n");
    for (const char* system : systems) {
        SCOPED_TRACE(system);
        ASSERT_EQ(std::system(("rm -rf '" + scratch("tape") + "' '" + scratch("notape") + "'").c_str()), 0);
        const Screen saved = screen(pictures(system, "--nosound --script '" + scratch("save.script") + "'", 491, {490},
                                             "", TRS80_TEST_ROMS, "tape")[0]);
        EXPECT_EQ(saved.row(13, 0, 12), "SAVED KIVOT1");
        const std::vector<uint8_t> cas = read_file(scratch("tape/") + system + "/KIVOT1.cas");
        std::vector<uint8_t> want(256, 0);
        want.insert(want.end(), tape_record.begin(), tape_record.end());
        EXPECT_EQ(cas, want);

        const Screen loaded = screen(pictures(system, "--nosound --script '" + scratch("load.script") + "'", 721, {720},
                                              "", TRS80_TEST_ROMS, "tape")[0]);
        EXPECT_EQ(loaded.row(13, 0, 7), "LOAD OK") << loaded.text();
        EXPECT_EQ(loaded.row(14, 0, 30), tape_record.substr(8));

        const Screen off = screen(pictures(system, "--nosound --script '" + scratch("off.script") + "'", 491, {490}, "",
                                           TRS80_TEST_ROMS, "notape")[0]);
        EXPECT_EQ(off.row(13, 0, 12), "SAVED KIVOT1");
        EXPECT_TRUE(read_file(scratch("notape/") + system + "/KIVOT1.cas").empty());
    }
}

// ---- The public diagnostic ROM ------------------------------------------------------

// The diagnostic ROM stands in for the system ROM, padded to 12 KB, beside
// the generated font.
class DiagnosticRun : public Trs80Run {
  protected:
    void SetUp() override {
        Trs80Run::SetUp();
        diag = read_file(KIVO_TESTDATA "/trs80/trs80m13diag.bin");
        ASSERT_EQ(diag.size(), 1317u) << KIVO_TESTDATA "/trs80/trs80m13diag.bin";
        diag.resize(TRS80_ROM_SIZE, 0);
        for (const char* system : systems) {
            const std::string dir = scratch("diag/") + system;
            ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
            write_file(dir + "/trs80.rom", diag);
            write_file(dir + "/trs80.fnt", font);
        }
    }
    std::vector<std::string> run(const char* system, const std::string& args, const std::string& datadir = "data") {
        return pictures(system, args, 1900, {1899}, "", scratch("diag"), datadir);
    }
    // What the ROM reports: its banner, video RAM, the three 16 KB banks,
    // and its character set in order.
    static void expect_report(const Screen& s) {
        EXPECT_EQ(s.row(0, 0, 21), "TRS-80 M1/M3 TEST ROM");
        EXPECT_EQ(s.row(2, 0, 30), " 1K VRAM 3C00-3FFF OK! (8-BIT)");
        EXPECT_EQ(s.row(4, 0, 27), "16K DRAM 4000-7FFF ---OK---");
        EXPECT_EQ(s.row(5, 0, 27), "16K DRAM 8000-BFFF ---OK---");
        EXPECT_EQ(s.row(6, 0, 27), "16K DRAM C000-FFFF ---OK---");
        EXPECT_EQ(s.row(9, 24, 15), "-CHARACTER SET-");
        for (int code = 0; code < 256; code++) ASSERT_EQ(s.codes[static_cast<size_t>(640 + code)], code) << code;
        EXPECT_EQ(s.text().find("BIT ERRS"), std::string::npos) << s.text();
    }
    std::vector<uint8_t> diag;
};

// The picture is the one composed from what it reads back, and an
// in-process run shows the same text in video RAM.
TEST_F(DiagnosticRun, BothModelsPassTheirMemoryTestsAndShowTheCharacterSet) {
    for (const SystemDriver* model : {&trs80_driver, &trs80_m3_driver}) {
        SCOPED_TRACE(model->name);
        const Screen s = screen(run(model->name, "")[0]);
        expect_report(s);

        ASSERT_EQ(trs80test::start(*model, diag, font), 0);
        trs80test::run_frames(1890);
        std::vector<int> vram(Machine->memory_region[0] + 0x3C00, Machine->memory_region[0] + 0x4000);
        trs80test::stop();
        EXPECT_EQ(vram, s.codes);
    }
}

// The switches change the look and nothing else: "Video RAM" "7 bit" from
// the saved settings (translation table 1), and the F3 (scan lines) and F4
// (colours) hot keys.
TEST_F(DiagnosticRun, SavedSevenBitVideoRamAndTheScanLineAndColourKeysKeepThePictureComposed) {
    const Screen plain = screen(run("trs80", "--nosound")[0]);
    expect_report(plain);

    ASSERT_EQ(std::system(("rm -rf '" + scratch("seven") + "' '" + scratch("f3") + "' '" + scratch("f4") + "'").c_str()), 0);
    ASSERT_EQ(run_kivo("trs80", std::string(PAGES) + " --nosound --frames 10", "", scratch("diag"), "seven"), 0);
    const std::string cfg = scratch("seven/cfg/trs80.cfg");
    std::vector<uint8_t> saved = read_file(cfg);
    // Signature, entry count, the system's own entries, then the working
    // copy, 18 bytes an entry; the value is byte 5.
    constexpr size_t HEAD = 12, RECORD = 18;
    size_t n = 0, video_ram = SIZE_MAX;
    for (; trs80_input_ports[n].type != IPT_END; n++)
        if (trs80_input_ports[n].name && std::string(trs80_input_ports[n].name) == "Video RAM") video_ram = n;
    ASSERT_NE(video_ram, SIZE_MAX);
    ASSERT_GE(saved.size(), HEAD + 2 * n * RECORD) << cfg;
    saved[HEAD + (n + video_ram) * RECORD + 5] = 0x40;
    write_file(cfg, saved);
    const Screen seven = screen(run("trs80", "--nosound", "seven")[0]);
    for (int i = 0; i < CELLS; i++)
        ASSERT_EQ(seven.codes[static_cast<size_t>(i)], trs80test::seven_bit_code(plain.codes[static_cast<size_t>(i)]))
            << "cell " << i;

    // A toggled switch is saved with the settings: each key has a fresh data
    // directory.
    write_text(scratch("f3.script"), "at 1000 tap F3\n");
    const Screen no_lines = screen(run("trs80", "--nosound --script '" + scratch("f3.script") + "'", "f3")[0], {0, false, false, false});
    EXPECT_EQ(no_lines.codes, plain.codes);

    write_text(scratch("f4.script"), "at 1000 tap F4\n");
    const Screen gray = screen(run("trs80", "--nosound --script '" + scratch("f4.script") + "'", "f4")[0], {7, true, false, false});
    EXPECT_EQ(gray.codes, plain.codes);
}

// ---- Bad input ------------------------------------------------------------------

TEST_F(Trs80Run, AMissingOrShortFileEndsTheLoadWithItsLineAndStatusTwo) {
    const std::vector<uint8_t> fnt = font;
    for (const char* system : systems) {
        const std::vector<uint8_t> rom = read_file(std::string(KIVO_BINARY_DIR "/roms/") + system + "/trs80.rom");
        ASSERT_EQ(rom.size(), static_cast<size_t>(TRS80_ROM_SIZE));
        const struct {
            const char* what;
            std::vector<uint8_t> rom, fnt;
            const char* line;
            bool no_rompath;
        } cases[] = {
            {"no trs80.rom", {}, fnt, "TRS80.ROM not found!", false},
            {"a 12287-byte ROM", {rom.begin(), rom.end() - 1}, fnt, "TRS80.ROM is shorter than 12 KB", false},
            {"no trs80.fnt", rom, {}, "TRS80.FNT not found!", false},
            {"a 3071-byte font", rom, {fnt.begin(), fnt.end() - 1}, "TRS80.FNT is shorter than 3 KB", false},
            {"no ROM path", rom, fnt, "TRS80.ROM not found!", true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(system) + ": " + c.what);
            const std::string dir = scratch("bad/") + system;
            ASSERT_EQ(std::system(("rm -rf '" + scratch("bad") + "' && mkdir -p '" + dir + "'").c_str()), 0);
            if (!c.rom.empty()) write_file(dir + "/trs80.rom", c.rom);
            if (!c.fnt.empty()) write_file(dir + "/trs80.fnt", c.fnt);
            EXPECT_EQ(run_kivo(system, std::string(PAGES) + " --frames 10", "", c.no_rompath ? "" : scratch("bad")), 2);
            const std::string log = run_log();
            EXPECT_NE(log.find(std::string(c.line) + "\nImage load failed.\n"), std::string::npos) << log;
        }
    }
}

} // namespace

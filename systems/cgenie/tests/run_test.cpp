// Whole runs of the Colour Genie on the monitor ROM made at build time: the
// pictures of `kivo --headless` against pictures composed from the machine's
// state at the same hand-over of a run inside the test, and what the monitor
// shows of the timer, keys and keypad; and the load failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/osdepend.h"
#include "systems/cgenie/tests/inprocess.h"
#include "systems/cgenie/tests/picture.h"

namespace {

using namespace cgtest;

const std::string roms = CGENIE_ROMS;          // build/roms
const std::string media = CGENIE_ROMS "/cgenie"; // the files made at build time
// The tests' font, found before the runs' own: pictures are read back code
// by code, so no two of its characters look alike.
const std::string testfonts = CGENIE_TESTFONTS;
const std::string rompaths = "--rompath '" + testfonts + "' --rompath '" + roms + "'";

// Each test has its own scratch directory: CTest runs them side by side.
std::string scratch(const std::string& name) {
    return std::string(CGENIE_RUN_SCRATCH) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           "/" + name;
}

// kivo headless with the pages answered; its output in run.log.
int run_kivo(const std::string& args, const std::string& tail = "cgenie") {
    const std::string cmd = std::string("'") + KIVO_EXE + "' --headless --nosound --datadir '" + scratch("data") +
                            "' --keys SPACE,SPACE,SPACE,SPACE " + args + " " + tail + " >'" + scratch("run.log") +
                            "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string run_log() {
    const std::vector<uint8_t> bytes = read_file(scratch("run.log"));
    return {bytes.begin(), bytes.end()};
}

void write_script(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

class CgenieRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(std::system(("mkdir -p '" + scratch("data") + "'").c_str()), 0);
        font = read_file(testfonts + "/cgenie/cgenie1.fnt");
        ASSERT_EQ(font.size(), 2048u);
    }
    // Every pixel of the PNG equals the composed picture.
    void expect_composed(const std::string& png, const Snapshot& s) {
        Picture got;
        ASSERT_TRUE(read_png(png, got)) << png;
        ASSERT_EQ(got.width, W);
        ASSERT_EQ(got.height, H);
        const Picture want = compose(s, font);
        int wrong = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (got.at(x, y) != want.at(x, y) && wrong++ < 5)
                    ADD_FAILURE() << png << " pixel " << x << "," << y << ": " << std::hex << got.at(x, y)
                                  << ", composed " << want.at(x, y);
        EXPECT_EQ(wrong, 0) << png;
    }
    std::vector<uint8_t> font;
};

// The monitor's screen after the banner; its lines and the font-RAM
// character read back by their glyphs; the timer's 40 interrupts a second.
TEST_F(CgenieRun, BootPictureIsTheComposedScreenWithTheMonitorsLines) {
    const std::string boot = scratch("boot.png"), early = scratch("boot339.png");
    std::remove(boot.c_str());
    ASSERT_EQ(run_kivo(rompaths + " --frames 400 --png 339:'" + early + "' --png 399:'" + boot + "'"), 0)
        << run_log();

    InProcessRun run;
    run.rompaths = {testfonts, roms};
    run.datadir = scratch("data");
    run.frames = 400;
    run.snapshot_at = {339, 399};
    Snapshot at339, at399;
    run.at_frame = [&](int index, const Snapshot& s) { (index == 339 ? at339 : at399) = s; };
    ASSERT_EQ(run_in_process(run), 0);
    ASSERT_EQ(at399.video.size(), 0x4000u);
    expect_composed(boot, at399);
    expect_composed(early, at339);

    Picture pic;
    ASSERT_TRUE(read_png(boot, pic));
    EXPECT_EQ(read_cells(pic, font, 0, 0, 25), "KIVO COLOUR GENIE MONITOR");
    EXPECT_EQ(read_cells(pic, font, 0, 1, 9), "FONT RAM ");
    EXPECT_TRUE(cell_shows(pic, at399.font.data(), 9, 1)) << "code 0x80 does not show font RAM's first character";
    EXPECT_EQ(read_cells(pic, font, 0, 23, 38), "CLEAR GFX DOWN DISC UP SAVE RIGHT LOAD");

    Picture before;
    ASSERT_TRUE(read_png(early, before));
    const std::string t0 = read_cells(before, font, 0, 2, 10), t1 = read_cells(pic, font, 0, 2, 10);
    ASSERT_EQ(t0.substr(0, 6), "TIMER ");
    const int ticks = std::stoi(t1.substr(6), nullptr, 16) - std::stoi(t0.substr(6), nullptr, 16);
    EXPECT_NEAR(ticks, 40, 1) << t0 << " then " << t1;
}

// CLEAR switches to graphics rendering: every byte shows four double-width
// pixels of pens 0, 9, 7 and 6.
TEST_F(CgenieRun, GraphicsCommandShowsTheComposedGraphicsPicture) {
    write_script(scratch("gfx.script"), "at 330 tap HOME\n");
    const std::string png = scratch("gfx.png");
    std::remove(png.c_str());
    ASSERT_EQ(run_kivo(rompaths + " --frames 360 --script '" + scratch("gfx.script") + "' --png 359:'" +
                       png + "'"),
              0)
        << run_log();
    InProcessRun run;
    run.rompaths = {testfonts, roms};
    run.datadir = scratch("data");
    run.frames = 360;
    run.taps.insert({330, OSD_KEY_HOME});
    run.snapshot_at = {359};
    Snapshot s;
    run.at_frame = [&](int, const Snapshot& got) { s = got; };
    ASSERT_EQ(run_in_process(run), 0);
    ASSERT_TRUE(s.port_ff & 0x20) << "still text rendering";
    expect_composed(png, s);
}

// Letters, SHIFT with a digit and ENTER are echoed; keypad 1's [3] (key
// #103) held while port A is 0xFE reads back on port B.
TEST_F(CgenieRun, KeysAreEchoedAndTheKeypadReadsThroughTheAy) {
    write_script(scratch("keys.script"),
                 "at 310 tap K\nat 314 tap I\nat 318 press LEFTSHIFT\nat 320 tap 1\nat 324 release LEFTSHIFT\n"
                 "at 328 tap ENTER\nat 332 tap V\nat 340 press #103\nat 350 release #103\n");
    const std::string png = scratch("keys.png"), held = scratch("keypad.png");
    ASSERT_EQ(run_kivo(rompaths + " --frames 360 --script '" + scratch("keys.script") + "' --png 347:'" +
                       held + "' --png 359:'" + png + "'"),
              0)
        << run_log();
    Picture pic, pad;
    ASSERT_TRUE(read_png(png, pic));
    ASSERT_TRUE(read_png(held, pad));
    EXPECT_EQ(read_cells(pic, font, 0, 6, 5), "KI!\rV");
    EXPECT_EQ(read_cells(pad, font, 0, 3, 9), "PORT B FE");
    EXPECT_EQ(read_cells(pic, font, 0, 3, 9), "PORT B FF");

    // The cursor has moved along the echo line, leaving no trace.
    InProcessRun run;
    run.rompaths = {testfonts, roms};
    run.datadir = scratch("data");
    run.frames = 360;
    for (auto [at, key] : {std::pair{310, OSD_KEY_K}, {314, OSD_KEY_I}, {320, OSD_KEY_1}, {328, OSD_KEY_ENTER},
                           {332, OSD_KEY_V}})
        run.taps.insert({at, key});
    run.keys.insert({318, {OSD_KEY_LEFTSHIFT, true}});
    run.keys.insert({324, {OSD_KEY_LEFTSHIFT, false}});
    run.keys.insert({340, {103, true}});
    run.keys.insert({350, {103, false}});
    run.snapshot_at = {347, 359};
    Snapshot at347, at359;
    run.at_frame = [&](int index, const Snapshot& s) { (index == 347 ? at347 : at359) = s; };
    ASSERT_EQ(run_in_process(run), 0);
    expect_composed(held, at347);
    expect_composed(png, at359);
}

// The font the runs use shows codes 0x80-0xBF as the 2 x 3 blocks and
// nothing else (rows 0-2, 3-4, 5-7; bit 0 top left, bit 5 bottom right);
// 0x00-0x1F repeat the capitals and 0xC0-0xFF the blocks. The tests' font
// keeps every character different from every other.
TEST(CgenieFonts, RunsFontDrawsPlainBlocksAndTheTestFontTellsEveryCodeApart) {
    const std::vector<uint8_t> runs = read_file(media + "/cgenie1.fnt"), tests = read_file(testfonts + "/cgenie/cgenie1.fnt");
    ASSERT_EQ(runs.size(), 2048u);
    ASSERT_EQ(tests.size(), 2048u);
    auto glyph = [](const std::vector<uint8_t>& f, int code) {
        return std::vector<uint8_t>(f.begin() + 8 * code, f.begin() + 8 * code + 8);
    };
    for (int code = 0x80; code < 0x100; code++) {
        SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << code);
        std::vector<uint8_t> want(8);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                const int bit = 2 * (y < 3 ? 0 : y < 5 ? 1 : 2) + (x < 4 ? 0 : 1);
                if (code & (1 << bit)) want[static_cast<size_t>(y)] |= static_cast<uint8_t>(0x80 >> x);
            }
        EXPECT_EQ(glyph(runs, code), want);
    }
    for (int code = 0; code < 0x20; code++) EXPECT_EQ(glyph(runs, code), glyph(runs, code + 0x40)) << code;
    EXPECT_EQ(glyph(runs, 'A'), glyph(tests, 'A'));
    for (int a = 0; a < 256; a++)
        for (int b = a + 1; b < 256; b++) ASSERT_NE(glyph(tests, a), glyph(tests, b)) << a << " and " << b;
}

// Each missing or short file ends the load with its own line, before the
// run's own report.
TEST_F(CgenieRun, MissingOrShortFilesEndTheLoadWithTheirOwnLine) {
    const std::vector<uint8_t> rom = read_file(media + "/cgenie.rom");
    ASSERT_EQ(rom.size(), 16384u);
    struct Case {
        const char* what;
        int rom_bytes, font_bytes; // -1: no file
        const char* line;
    };
    const Case cases[] = {
        {"no ROM", -1, 2048, "CGENIE.ROM not found!"},
        {"a 16383-byte ROM", 16383, 2048, "CGENIE.ROM is shorter than 16 KB"},
        {"no font", 16384, -1, "CGENIE1.FNT not found!"},
        {"a 2047-byte font", 16384, 2047, "CGENIE1.FNT is shorter than 2 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = scratch("bad"), sys = dir + "/cgenie";
        ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + sys + "'").c_str()), 0);
        if (c.rom_bytes >= 0) {
            ASSERT_TRUE(write_file(sys + "/cgenie.rom", {rom.begin(), rom.begin() + c.rom_bytes}));
        }
        if (c.font_bytes >= 0) {
            ASSERT_TRUE(write_file(sys + "/cgenie1.fnt", {font.begin(), font.begin() + c.font_bytes}));
        }
        EXPECT_EQ(run_kivo("--rompath '" + dir + "' --frames 10"), 2);
        const std::string log = run_log();
        const size_t line = log.find(std::string(c.line) + "\n"), failed = log.find("Image load failed.\n");
        EXPECT_NE(line, std::string::npos) << log;
        EXPECT_NE(failed, std::string::npos) << log;
        EXPECT_LT(line, failed) << log;
    }
    SCOPED_TRACE("no ROM path");
    EXPECT_EQ(run_kivo("--frames 10"), 2);
    EXPECT_NE(run_log().find("CGENIE.ROM not found!\nImage load failed.\n"), std::string::npos) << run_log();
}

} // namespace

namespace {

// The scratch copy of a file made at build time.
std::string copy_of(const std::string& file) {
    const std::string to = scratch(file);
    EXPECT_TRUE(write_file(to, read_file(media + "/" + file)));
    return to;
}

// The CMD program is entered through the patch at 0x0115 after the
// monitor's set-up, and shows its marker; its block across the end of the
// ROM lands only from 0x4000, where reset has since put the jump slots.
TEST_F(CgenieRun, CmdProgramIsEnteredThroughTheResetPatch) {
    const std::string cmd = copy_of("cgtest.cmd"), png = scratch("cmd.png");
    ASSERT_EQ(run_kivo(rompaths + " --frames 320 --png 319:'" + png + "'", "cgenie '" + cmd + "'"), 0)
        << run_log();
    Picture pic;
    ASSERT_TRUE(read_png(png, pic));
    EXPECT_EQ(read_cells(pic, font, 0, 14, 19), "CMD PROGRAM RUNNING");
    EXPECT_EQ(read_cells(pic, font, 0, 0, 4), "    ") << "the monitor went on after the patch";

    InProcessRun run;
    run.rompaths = {testfonts, roms};
    run.datadir = scratch("data");
    run.image = cmd;
    run.frames = 320;
    run.snapshot_at = {319};
    Snapshot s;
    run.at_frame = [&](int, const Snapshot& got) { s = got; };
    ASSERT_EQ(run_in_process(run), 0);
    expect_composed(png, s);
    const std::vector<uint8_t> rom = read_file(media + "/cgenie.rom");
    ASSERT_EQ(s.memory.size(), 0x10000u);
    EXPECT_EQ(s.memory[0x0115], 0xC3);
    EXPECT_EQ(s.memory[0x0116] | s.memory[0x0117] << 8, 0x9000);
    EXPECT_TRUE(std::equal(rom.begin() + 0x3FF0, rom.end(), s.memory.begin() + 0x3FF0)) << "the ROM was written";
    for (int slot = 0x4000; slot < 0x4015; slot += 3) EXPECT_EQ(s.memory[slot], 0xC3) << std::hex << slot;
    for (int i = 0x15; i < 0x20; i++) EXPECT_EQ(s.memory[0x4000 + i], 0xB0 + i) << i;
}

// A program that finds the seven slots as reset left them, calls RST 08-30
// through them, then puts its own handlers there, calls RST 08-38 one to
// seven times each, and counts the timer through its own interrupt handler.
TEST_F(CgenieRun, ProgramTakesEveryRstAndTheInterruptThroughTheRamSlots) {
    const std::string cmd = copy_of("cgslots.cmd"), early = scratch("slots339.png"), late = scratch("slots399.png");
    ASSERT_EQ(run_kivo(rompaths + " --frames 400 --png 339:'" + early + "' --png 399:'" + late + "'",
                       "cgenie '" + cmd + "'"),
              0)
        << run_log();
    Picture before, pic;
    ASSERT_TRUE(read_png(early, before));
    ASSERT_TRUE(read_png(late, pic));
    EXPECT_EQ(read_cells(pic, font, 0, 14, 8), "SLOTS 07") << "a slot that is no jump into the ROM";
    EXPECT_EQ(read_cells(pic, font, 0, 15, 24), "RST 01 02 03 04 05 06 07");
    const std::string t0 = read_cells(before, font, 0, 16, 10), t1 = read_cells(pic, font, 0, 16, 10);
    ASSERT_EQ(t0.substr(0, 6), "TIMER ");
    const int ticks = std::stoi(t1.substr(6), nullptr, 16) - std::stoi(t0.substr(6), nullptr, 16);
    EXPECT_NEAR(ticks, 40, 1) << t0 << " then " << t1;
}

// The monitor, with keys typed, the disc command run without a disc and a
// load tried, has written RAM only in the slots, the cassette's name and
// timing, its own 128 bytes below the screen, and the screen: nothing a
// DOS or a program loaded from 0x4800 on would use. The slots for RST
// 08-30 jump to a plain return.
TEST_F(CgenieRun, MonitorWritesNoRamOutsideTheSlotsAndItsWorkArea) {
    InProcessRun run;
    run.rompaths = {testfonts, roms};
    run.datadir = scratch("data");
    run.frames = 360;
    for (auto [at, key] : {std::pair{310, OSD_KEY_K}, {314, OSD_KEY_DOWN}, {318, OSD_KEY_RIGHT}, {322, OSD_KEY_A}})
        run.taps.insert({at, key});
    run.snapshot_at = {359};
    Snapshot s;
    run.at_frame = [&](int, const Snapshot& got) { s = got; };
    ASSERT_EQ(run_in_process(run), 0);
    ASSERT_EQ(s.memory.size(), 0x10000u);
    for (int slot = 0x4000; slot < 0x4015; slot += 3) {
        SCOPED_TRACE(testing::Message() << std::hex << "slot " << slot);
        EXPECT_EQ(s.memory[static_cast<size_t>(slot)], 0xC3);
        const int target = s.memory[static_cast<size_t>(slot) + 1] | s.memory[static_cast<size_t>(slot) + 2] << 8;
        ASSERT_LT(target, 0x4000) << "not into the ROM";
        if (slot < 0x4012) {
            EXPECT_EQ(s.memory[static_cast<size_t>(target)], 0xC9) << "not a plain return";
        }
    }
    EXPECT_EQ(read_cells(compose(s, font), font, 0, 6, 2), "KA") << "the keys were not taken";
    auto monitors = [](int a) {
        return (a >= 0x41E8 && a < 0x41EE) || (a >= 0x4310 && a < 0x4313) || (a >= 0x4380 && a < 0x4800);
    };
    int written = 0;
    for (int a = 0x4015; a < 0xC000; a++) {
        if (!monitors(a) && s.memory[static_cast<size_t>(a)] != 0xFF && written++ < 5) {
            ADD_FAILURE() << std::hex << "0x" << a << " holds 0x" << int{s.memory[static_cast<size_t>(a)]};
        }
    }
    EXPECT_EQ(written, 0);
}

// DOWN selects drive 0 and reads track 0 sector 0: the DOS disc's text and
// its drive record; an unknown disc reads as record not found; without a
// disc the status is an error and the monitor goes on. No image changes.
TEST_F(CgenieRun, DiscCommandReadsTheFirstSectorOfDriveZero) {
    write_script(scratch("disc.script"), "at 310 tap DOWN\nat 330 tap K\n");
    struct Case {
        const char* what;
        const char* image; // or nullptr
        const char* status;
    };
    const Case cases[] = {
        {"a DOS disc", "pdrive0.dsk", "00"},
        {"an unknown disc", "unknown.dsk", "10"},
        {"no disc", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string disc, args = rompaths + " --frames 340 --script '" + scratch("disc.script") +
                                 "' --png 339:'" + scratch("disc.png") + "'";
        std::vector<uint8_t> before;
        if (c.image) {
            disc = copy_of(c.image);
            before = read_file(disc);
            args += " --disc0 '" + disc + "'";
        }
        ASSERT_EQ(run_kivo(args), 0) << run_log();
        Picture pic;
        ASSERT_TRUE(read_png(scratch("disc.png"), pic));
        const std::string line = read_cells(pic, font, 0, 8, 7);
        ASSERT_EQ(line.substr(0, 5), "DISC ");
        if (c.status) {
            EXPECT_EQ(line.substr(5), c.status);
        } else {
            EXPECT_NE(line.substr(5), "00");
        }
        EXPECT_EQ(read_cells(pic, font, 0, 6, 1), "K") << "the monitor stopped";
        if (c.image) {
            EXPECT_EQ(read_file(disc), before) << "the image changed";
        }
        if (c.image && std::string(c.status) == "00") {
            EXPECT_EQ(read_cells(pic, font, 0, 9, 26), "KIVO DISC TRACK 0 SECTOR 0");
            // Entry 0 of the drive records, as the probe left it at 0x5A71.
            EXPECT_EQ(read_cells(pic, font, 0, 10, 27), "PDRIVE 142807280A0200000502");
        }
    }
}

// UP records "KIVOCG" and the run ends straight after, with no edge to
// close the recording; RIGHT plays it back, also from a copy that begins
// with the header text, and compares it with the monitor's payload.
TEST_F(CgenieRun, CassetteSaveAndLoadGoThroughTheVirtualTape) {
    const std::string data = "tape";
    ASSERT_EQ(std::system(("rm -rf '" + scratch(data) + "' && mkdir -p '" + scratch(data) + "'").c_str()), 0);
    write_script(scratch("save.script"), "at 310 tap UP\n");
    const std::string cmd = std::string("'") + KIVO_EXE + "' --headless --nosound --keys SPACE,SPACE,SPACE,SPACE --datadir '" +
                            scratch(data) + "' " + rompaths + " ";
    auto run = [&](const std::string& args) {
        return std::system((cmd + args + " cgenie >'" + scratch("run.log") + "' 2>&1").c_str());
    };
    ASSERT_EQ(run("--frames 345 --script '" + scratch("save.script") + "' --png 344:'" + scratch("saved.png") + "'"), 0)
        << run_log();
    Picture pic;
    ASSERT_TRUE(read_png(scratch("saved.png"), pic));
    EXPECT_EQ(read_cells(pic, font, 0, 12, 10), "TAPE SAVED");

    // The payload the monitor lists at 0x3F00, its length first.
    const std::vector<uint8_t> rom = read_file(media + "/cgenie.rom");
    std::vector<uint8_t> want = {0x66, 0x55, 'K', 'I', 'V', 'O', 'C', 'G', 0x3C};
    want.insert(want.end(), rom.begin() + 0x3F01, rom.begin() + 0x3F01 + rom[0x3F00]);
    const std::string cas = scratch(data + "/cgenie/KIVOCG.cas");
    ASSERT_EQ(read_file(cas), want);

    write_script(scratch("load.script"), "at 310 tap RIGHT\n");
    std::vector<uint8_t> with_header;
    const std::string text = "Colour Genie - Virtual Tape File";
    with_header.insert(with_header.end(), text.begin(), text.end());
    with_header.insert(with_header.end(), {'\r', '\n', 0x1A, 0x00});
    with_header.insert(with_header.end(), want.begin(), want.end());
    for (const auto& file : {want, with_header}) {
        SCOPED_TRACE(file.size() == want.size() ? "as saved" : "with the header text");
        ASSERT_TRUE(write_file(cas, file));
        ASSERT_EQ(run("--frames 420 --script '" + scratch("load.script") + "' --png 419:'" + scratch("loaded.png") + "'"),
                  0)
            << run_log();
        ASSERT_TRUE(read_png(scratch("loaded.png"), pic));
        EXPECT_EQ(read_cells(pic, font, 0, 12, 12), "TAPE LOAD OK");
    }
    // A recording that differs is told apart.
    std::vector<uint8_t> wrong = want;
    wrong.back() ^= 0x10;
    ASSERT_TRUE(write_file(cas, wrong));
    ASSERT_EQ(run("--frames 420 --script '" + scratch("load.script") + "' --png 419:'" + scratch("loaded.png") + "'"), 0);
    ASSERT_TRUE(read_png(scratch("loaded.png"), pic));
    EXPECT_EQ(read_cells(pic, font, 0, 12, 13), "TAPE LOAD BAD");
}

// The DOS image is in place from the first emulated frame with the default
// switches; set to RAM in the saved settings, the area is cleared (writes
// in both modes: the machine tests); a missing DOS ROM is no error.
TEST_F(CgenieRun, DosSwitchSelectsRomOrRamFromTheFirstFrame) {
    const std::string data = scratch("dos");
    ASSERT_EQ(std::system(("rm -rf '" + data + "'").c_str()), 0);
    const std::vector<uint8_t> dos = read_file(media + "/cgdos.rom");
    ASSERT_EQ(dos.size(), 0x2000u);
    struct Seen {
        int first = -1;   // the first emulated hand-over seen
        std::vector<uint8_t> c000;
    };
    auto run_once = [&](const std::vector<std::string>& paths) {
        Seen seen;
        bool cleared = false;
        InProcessRun run;
        run.rompaths = paths;
        run.datadir = data;
        run.frames = 20;
        for (int i = 0; i < 20; i++) run.snapshot_at.push_back(i);
        run.at_frame = [&](int index, const Snapshot& s) {
            // The pages come first: the video start has cleared the 6845's
            // registers, and the monitor sets them in the first frame.
            if (s.reg[1] == 0) cleared = true;
            if (seen.first >= 0 || !cleared || s.reg[1] == 0) return;
            seen.first = index;
            seen.c000.assign(s.memory.begin() + 0xC000, s.memory.begin() + 0xE000);
        };
        EXPECT_EQ(run_in_process(run), 0);
        return seen;
    };
    Seen rom = run_once({roms});
    EXPECT_GT(rom.first, 0) << "no page before the first frame";
    EXPECT_EQ(rom.c000, dos) << "the DOS image is not at 0xC000";

    // The settings file: signature, count, then the system's entries and the
    // working copy, 18 bytes each, the value at byte 5.
    const std::string cfg = data + "/cfg/cgenie.cfg";
    std::vector<uint8_t> saved = read_file(cfg);
    constexpr size_t HEAD = 12, RECORD = 18, DOS_ENTRY = 4; // after PORT_START, floppy name and its two settings
    ASSERT_GE(saved.size(), HEAD) << cfg;
    const size_t n = static_cast<size_t>(saved[8] << 24 | saved[9] << 16 | saved[10] << 8 | saved[11]);
    ASSERT_GE(saved.size(), HEAD + 2 * n * RECORD);
    uint8_t& value = saved[HEAD + (n + DOS_ENTRY) * RECORD + 5];
    ASSERT_EQ(value, 0x40) << "not the DOS switch, or not on";
    value = 0;
    ASSERT_TRUE(write_file(cfg, saved));
    Seen ram = run_once({roms});
    EXPECT_EQ(ram.c000, std::vector<uint8_t>(0x2000, 0));

    // Without the DOS ROM in the path the area is empty ROM.
    const std::string bare = scratch("bare"), sys = bare + "/cgenie";
    ASSERT_EQ(std::system(("rm -rf '" + bare + "' '" + data + "' && mkdir -p '" + sys + "'").c_str()), 0);
    ASSERT_TRUE(write_file(sys + "/cgenie.rom", read_file(media + "/cgenie.rom")));
    ASSERT_TRUE(write_file(sys + "/cgenie1.fnt", font));
    Seen none = run_once({bare});
    EXPECT_EQ(none.c000, std::vector<uint8_t>(0x2000, 0xFF));
}

// The graphics viewer (F5 in the run), stepped to set 1 and through every
// colour code it declares, ends with the run; each viewer key is one wait.
TEST_F(CgenieRun, GraphicsViewerStepsThroughBothSets) {
    write_script(scratch("f5.script"), "at 20 tap F5\n");
    auto key_waits = [&](const std::string& script) {
        const std::string trace = scratch("trace.txt");
        std::remove(trace.c_str());
        const std::string cmd = std::string("'") + KIVO_EXE + "' --headless --nosound --datadir '" + scratch("data") +
                                "' --rompath '" + roms + "' --trace '" + trace +
                                "' --keys SPACE,SPACE,SPACE,SPACE,RIGHT,UP,UP,UP,UP,DOWN,F5 --frames 60 " + script +
                                " cgenie >'" + scratch("run.log") + "' 2>&1";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run_log();
        const std::vector<uint8_t> bytes = read_file(trace);
        const std::string text(bytes.begin(), bytes.end());
        int waits = 0;
        for (size_t at = text.find("MSG_INPUT_UPDATE"); at != std::string::npos;
             at = text.find("MSG_INPUT_UPDATE", at + 1))
            waits++;
        return waits;
    };
    const int pages = key_waits("");
    const int with_viewer = key_waits("--script '" + scratch("f5.script") + "'");
    EXPECT_GE(with_viewer - pages, 7) << "the viewer did not take its keys";
}

} // namespace

// Whole runs of the Colour Genie on the monitor ROM made at build time: the
// pictures of `kivo --headless` against pictures composed from the machine's
// state at the same hand-over of a run inside the test, and what the monitor
// shows of the timer, keys and keypad; and the load failures.
#include <gtest/gtest.h>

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

std::string scratch(const std::string& name) { return std::string(CGENIE_RUN_SCRATCH) + "/" + name; }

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
        font = read_file(media + "/cgenie1.fnt");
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
    ASSERT_EQ(run_kivo("--rompath '" + roms + "' --frames 400 --png 339:'" + early + "' --png 399:'" + boot + "'"), 0)
        << run_log();

    InProcessRun run;
    run.rompaths = {roms};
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
    ASSERT_EQ(run_kivo("--rompath '" + roms + "' --frames 360 --script '" + scratch("gfx.script") + "' --png 359:'" +
                       png + "'"),
              0)
        << run_log();
    InProcessRun run;
    run.rompaths = {roms};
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
    ASSERT_EQ(run_kivo("--rompath '" + roms + "' --frames 360 --script '" + scratch("keys.script") + "' --png 347:'" +
                       held + "' --png 359:'" + png + "'"),
              0)
        << run_log();
    Picture pic, pad;
    ASSERT_TRUE(read_png(png, pic));
    ASSERT_TRUE(read_png(held, pad));
    EXPECT_EQ(read_cells(pic, font, 0, 6, 5), "KI!\rV");
    EXPECT_EQ(read_cells(pad, font, 0, 3, 9), "PORT B FE");
    EXPECT_EQ(read_cells(pic, font, 0, 3, 9), "PORT B FF");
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

// Whole headless runs of the command-line program on the test cartridges:
// every pixel of their pictures against the composer's, their tones, and
// the lines and exit status of images that cannot run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "systems/coleco/tests/scene.h"
#include "systems/tests/run_media.h"

namespace {

using runmedia::Picture;

std::string scratch(const std::string& name) { return std::string(COLECO_RUN_SCRATCH) + "/" + name; }
std::string cart(const std::string& name) { return std::string(COLECO_CARTS) + "/" + name; }

// The keys that answer the notice and information pages before the first
// frame.
constexpr const char* PAGES = " --keys SPACE,SPACE,SPACE,SPACE";

struct Outcome {
    int status;
    std::string output;
};

// Runs kivo headless (with the built BIOS unless `rompath` is false) and
// returns its exit status and what it printed.
Outcome run_kivo(const std::string& args, const std::string& image, bool rompath = true) {
    const std::string log = scratch("run.log");
    const std::string cmd = std::string("'") + KIVO_EXE + "' --headless --datadir '" + scratch("data") + "' " +
                            (rompath ? std::string("--rompath '") + COLECO_ROMPATH + "' " : "") + args + " coleco" +
                            (image.empty() ? "" : " '" + image + "'") + " >'" + log + "' 2>&1";
    const int raw = std::system(cmd.c_str());
    const std::vector<uint8_t> out = runmedia::read_file(log);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(out.begin(), out.end())};
}

class ColecoRun : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(std::system(("mkdir -p '" + scratch("data") + "'").c_str()), 0); }
};

// How the screen is turned: picture pixel (x, y), flipped as asked, then
// with its axes swapped, is the screen pixel it shows.
struct Turn {
    const char* option;
    bool swap;
    bool flip_x, flip_y;
};

// Every pixel of `png` equals the composed picture turned as `turn` asks;
// before the start-up banner has gone, its band (one font height from half
// the picture down) is not compared.
void expect_composed(const std::string& png, const tmscompose::Picture& want, const Turn& turn, bool banner) {
    Picture got;
    ASSERT_TRUE(runmedia::read_png(png, got)) << png;
    const int w = turn.swap ? 192 : 256, h = turn.swap ? 256 : 192;
    ASSERT_EQ(got.width, w) << png;
    ASSERT_EQ(got.height, h) << png;
    int wrong = 0;
    for (int y = 0; y < h; y++) {
        if (banner && y >= h / 2 && y < h / 2 + 8) continue;
        for (int x = 0; x < w; x++) {
            const int px = turn.flip_x ? w - 1 - x : x, py = turn.flip_y ? h - 1 - y : y;
            const int sx = turn.swap ? py : px, sy = turn.swap ? px : py;
            const uint32_t rgb = tmscompose::rgb(want[static_cast<size_t>(sy)][static_cast<size_t>(sx)]);
            if (got.at(x, y) != rgb && wrong++ < 5)
                ADD_FAILURE() << png << " pixel " << x << "," << y << " (screen " << sx << "," << sy << "): " << std::hex
                              << got.at(x, y) << ", composed " << rgb << std::dec;
        }
    }
    EXPECT_EQ(wrong, 0) << png << ": pixels unlike the composed picture";
}

struct ModeCart {
    const char* name;
    const char* file;
};

const ModeCart mode_carts[] = {
    {"Graphic 1", "graphic1"},
    {"Graphic 2", "graphic2"},
    {"Text 1", "text1"},
    {"Multicolor", "multicolor"},
};

// The cartridge's first scene, then the second on top of it; each picture
// composed from what the cartridge's image says it writes.
void compose_scenes(const std::string& file, tmscompose::Picture& first, tmscompose::Picture& second) {
    const std::vector<uint8_t> image = runmedia::read_file(cart(file + ".rom"));
    const auto labels = colecotest::read_labels(cart(file + ".lbl"));
    ASSERT_FALSE(image.empty()) << file;
    ASSERT_TRUE(labels.count("scene1") && labels.count("scene2")) << file;
    colecotest::Vdp vdp;
    colecotest::play(vdp, image, labels.at("scene1"));
    first = vdp.compose();
    colecotest::play(vdp, image, labels.at("scene2"));
    second = vdp.compose();
}

// Each cartridge's picture a while after it starts and after its later
// change (which comes 240 frames in), drawn on every frame or every third.
TEST_F(ColecoRun, EachModeCartridgeShowsTheComposedPictureBeforeAndAfterItsChange) {
    struct Pace {
        const char* option;
        int frames, early, late; // hand-overs
    } paces[] = {{"", 400, 150, 399}, {"--frameskip 2 ", 140, 40, 139}};
    for (const ModeCart& m : mode_carts) {
        SCOPED_TRACE(m.name);
        tmscompose::Picture first{}, second{};
        compose_scenes(m.file, first, second);
        for (const Pace& p : paces) {
            SCOPED_TRACE(std::string("pace '") + p.option + "'");
            const std::string a = scratch(std::string(m.file) + "_a.png"), b = scratch(std::string(m.file) + "_b.png");
            std::remove(a.c_str());
            std::remove(b.c_str());
            const Outcome run = run_kivo(std::string(p.option) + "--nosound --frames " + std::to_string(p.frames) + PAGES +
                                         " --png " + std::to_string(p.early) + ":'" + a + "' --png " +
                                         std::to_string(p.late) + ":'" + b + "'",
                                     cart(std::string(m.file) + ".rom"));
            ASSERT_EQ(run.status, 0) << run.output;
            expect_composed(a, first, {"", false, false, false}, true);
            expect_composed(b, second, {"", false, false, false}, false);
        }
    }
}

TEST_F(ColecoRun, GraphicTwoIsTurnedAsAsked) {
    tmscompose::Picture first{}, second{};
    compose_scenes("graphic2", first, second);
    const Turn turns[] = {
        // Clockwise: the screen's left column becomes the picture's top row.
        {"--rotate-right", true, true, false},
        {"--rotate-left", true, false, true},
        {"--flipx --flipy", false, true, true},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.option);
        const std::string a = scratch("turned_a.png"), b = scratch("turned_b.png");
        std::remove(a.c_str());
        std::remove(b.c_str());
        const Outcome run = run_kivo(std::string(turn.option) + " --nosound --frames 400" + PAGES + " --png 150:'" + a +
                                     "' --png 399:'" + b + "'",
                                 cart("graphic2.rom"));
        ASSERT_EQ(run.status, 0) << run.output;
        expect_composed(a, first, turn, true);
        expect_composed(b, second, turn, false);
    }
}

} // namespace

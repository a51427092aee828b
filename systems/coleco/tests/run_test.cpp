// Whole headless runs of the command-line program on the test cartridges:
// every pixel of their pictures against the composer's, their tones, and
// the lines and exit status of images that cannot run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <array>
#include <fstream>
#include <map>
#include <string>
#include <utility>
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
// Each test has its own log and settings, as ctest runs them side by side.
Outcome run_kivo(const std::string& args, const std::string& image, bool rompath = true) {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string log = scratch(test + ".log");
    const std::string cmd = std::string("'") + KIVO_EXE + "' --headless --datadir '" + scratch(test) + "' " +
                            (rompath ? std::string("--rompath '") + COLECO_ROMPATH + "' " : "") + args + " coleco" +
                            (image.empty() ? "" : " '" + image + "'") + " >'" + log + "' 2>&1";
    const int raw = std::system(cmd.c_str());
    const std::vector<uint8_t> out = runmedia::read_file(log);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(out.begin(), out.end())};
}

class ColecoRun : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(std::system(("mkdir -p '" + scratch(test) + "'").c_str()), 0);
    }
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

// ---- Images that cannot run, and a run without one ------------------------------------

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A cartridge of `size` bytes that starts with the two given bytes, enters
// at 0x8024 and jumps there forever; its NMI returns at once.
std::vector<uint8_t> cartridge(size_t size, uint8_t h0 = 0x55, uint8_t h1 = 0xAA) {
    std::vector<uint8_t> c(size, 0);
    if (size > 0) c[0] = h0;
    if (size > 1) c[1] = h1;
    if (size >= 0x27) {
        const uint8_t code[][2] = {{0x0A, 0x24}, {0x0B, 0x80},                            // entry
                                   {0x21, 0xED}, {0x22, 0x45},                            // RETN
                                   {0x24, 0xC3}, {0x25, 0x24}, {0x26, 0x80}};             // JP 0x8024
        for (const auto& b : code) c[b[0]] = b[1];
    }
    return c;
}

TEST_F(ColecoRun, ImagesThatCannotBeCartridgesEndTheLoadWithTheirLine) {
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        const char* line; // %s: the image's path
        int status;
    } cases[] = {
        {"32769 bytes", cartridge(32769), "Coleco - cartridge %s is larger than 32 KB\n", 2},
        {"32768 bytes", cartridge(32768), nullptr, 0},
        {"8 KB, AA 55", cartridge(8192, 0xAA, 0x55), nullptr, 0},
        {"0 bytes", {}, "Coleco - %s is not a ColecoVision cartridge\n", 2},
        {"1 byte", {0x55}, "Coleco - %s is not a ColecoVision cartridge\n", 2},
        {"a 00 00 header", cartridge(8192, 0, 0), "Coleco - %s is not a ColecoVision cartridge\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch("bad.rom");
        write_file(path, c.image);
        const Outcome run = run_kivo("--nosound --frames 5" + std::string(PAGES), path);
        EXPECT_EQ(run.status, c.status) << run.output;
        if (c.line) {
            char line[512];
            std::snprintf(line, sizeof line, c.line, "bad.rom"); // the name the run was given
            EXPECT_NE(run.output.find(std::string(line) + "Image load failed.\n"), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.output.find("Image load failed."), std::string::npos) << run.output;
        }
    }
    const std::string missing = scratch("missing.rom");
    std::remove(missing.c_str());
    const Outcome no_bios = run_kivo("--nosound --frames 5", cart("graphic1.rom"), false);
    EXPECT_EQ(no_bios.status, 2);
    EXPECT_NE(no_bios.output.find("Coleco - Unable to locate COLECO.ROM\nImage load failed.\n"), std::string::npos)
        << no_bios.output;
}

// A glyph table of the stand-in BIOS: a character code, its eight rows; 0
// ends it.
std::map<int, std::array<uint8_t, 8>> bios_font(const std::vector<uint8_t>& bios, int at) {
    std::map<int, std::array<uint8_t, 8>> font;
    for (size_t i = static_cast<size_t>(at); i + 9 <= bios.size() && bios[i]; i += 9)
        for (size_t r = 0; r < 8; r++) font[bios[i]][r] = bios[i + 1 + r];
    return font;
}

// True when `text` is drawn at (x, y) in 8 x 8 cells of `font`: set bits
// one colour, clear bits another.
bool text_at(const Picture& pic, const std::map<int, std::array<uint8_t, 8>>& font, const std::string& text, int x,
             int y) {
    uint32_t on = 0, off = 0;
    bool seen_on = false, seen_off = false;
    for (size_t i = 0; i < text.size(); i++) {
        const auto glyph = font.find(static_cast<unsigned char>(text[i]));
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++) {
                const bool bit = glyph != font.end() && (glyph->second[static_cast<size_t>(r)] & (0x80 >> c));
                const uint32_t p = pic.at(x + 8 * static_cast<int>(i) + c, y + r);
                uint32_t& want = bit ? on : off;
                bool& seen = bit ? seen_on : seen_off;
                if (!seen) want = p, seen = true;
                else if (want != p) return false;
            }
    }
    return seen_on && seen_off && on != off;
}

TEST_F(ColecoRun, WithoutACartridgeTheBiosShowsItsLineInItsOwnFont) {
    const std::string png = scratch("bios.png");
    std::remove(png.c_str());
    const Outcome run = run_kivo("--nosound --frames 400" + std::string(PAGES) + " --png 399:'" + png + "'", "");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Coleco - warning: no cartridge specified!\n"), std::string::npos) << run.output;

    const std::vector<uint8_t> bios = runmedia::read_file(std::string(COLECO_ROMPATH) + "/COLECO.ROM");
    ASSERT_EQ(bios.size(), 8192u);
    const auto labels = colecotest::read_labels(std::string(COLECO_ROMPATH) + "/COLECO.lbl");
    ASSERT_TRUE(labels.count("font") && labels.count("message"));
    std::string message;
    for (size_t i = static_cast<size_t>(labels.at("message")); i < bios.size() && bios[i]; i++)
        message += static_cast<char>(bios[i]);
    ASSERT_FALSE(message.empty());
    const auto font = bios_font(bios, labels.at("font"));
    Picture pic;
    ASSERT_TRUE(runmedia::read_png(png, pic));
    bool found = false;
    for (int y = 0; y + 8 <= pic.height && !found; y += 8)
        for (int x = 0; x + 8 * static_cast<int>(message.size()) <= pic.width && !found; x += 8)
            found = text_at(pic, font, message, x, y);
    EXPECT_TRUE(found) << "\"" << message << "\" is not on the screen";
}

// ---- Sound ------------------------------------------------------------------------------

// The Graphic 1 cartridge plays tones 0, 1 and 2 a second each, alone, then
// nothing; frame skipping changes what is drawn, not what is heard.
TEST_F(ColecoRun, TheGraphicOneCartridgePlaysItsThreeTonesInTuneWhateverTheFrameSkip) {
    constexpr double CLOCK = 3579545.0;
    const std::string wav = scratch("tones.wav"), skipped = scratch("tones_fs2.wav");
    std::remove(wav.c_str());
    std::remove(skipped.c_str());
    const Outcome run = run_kivo("--frames 300" + std::string(PAGES) + " --wav '" + wav + "'", cart("graphic1.rom"));
    ASSERT_EQ(run.status, 0) << run.output;
    int rate = 0;
    std::vector<int16_t> s;
    ASSERT_TRUE(runmedia::read_wav(wav, rate, s)) << wav;
    ASSERT_EQ(rate, 48000);
    size_t onset = 0;
    while (onset < s.size() && s[onset] == s[0]) onset++;
    const size_t second = static_cast<size_t>(rate);
    ASSERT_LT(onset, second / 2) << "no tone in the first half second";
    ASSERT_LE(onset + 3 * second + second / 10, s.size());
    const int dividers[] = {254, 508, 127};
    for (size_t k = 0; k < 3; k++) {
        SCOPED_TRACE("tone " + std::to_string(k));
        const double want = CLOCK / (32.0 * dividers[k]);
        const size_t start = onset + k * second;
        EXPECT_NEAR(runmedia::frequency(s, start + second / 10, start + second - second / 10, rate), want,
                    want * 0.005);
    }
    for (size_t i = onset + 3 * second + second / 30; i < s.size(); i++)
        ASSERT_EQ(s[i], s[s.size() - 1]) << "sound after the third tone, sample " << i;

    const Outcome fs2 =
        run_kivo("--frameskip 2 --frames 100" + std::string(PAGES) + " --wav '" + skipped + "'", cart("graphic1.rom"));
    ASSERT_EQ(fs2.status, 0) << fs2.output;
    std::vector<int16_t> k;
    ASSERT_TRUE(runmedia::read_wav(skipped, rate, k)) << skipped;
    size_t k_onset = 0;
    while (k_onset < k.size() && k[k_onset] == k[0]) k_onset++;
    ASSERT_LE(k_onset + 3 * second, k.size());
    // From the first tone on, the two mixes are the same but for the last
    // samples of a frame's block, which an unskipped run draws before the
    // next block is handed over.
    const size_t frame = second / 60;
    size_t differ = 0;
    for (size_t i = 0; i < 3 * second + frame; i++) {
        const int d = std::abs(s[onset + i] - k[k_onset + i]);
        if (d > 1 && (onset + i) % frame < frame - 2 && differ++ < 5)
            ADD_FAILURE() << "sample " << i << " after the first tone: " << s[onset + i] << " unskipped, "
                          << k[k_onset + i] << " skipped";
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(run_kivo("--nosound --frames 100" + std::string(PAGES), cart("graphic1.rom")).status, 0);
}

// ---- The controllers, as the machine cartridge shows them ------------------------------

// The value of the two hex digits the machine cartridge draws at cell
// (column, row) in its own font, or -1 when they are not there.
int hex_at(const Picture& pic, const std::vector<uint8_t>& image, int font, int column, int row) {
    std::map<int, std::array<uint8_t, 8>> glyphs;
    for (int d = 0; d < 16; d++)
        for (size_t r = 0; r < 8; r++) glyphs[d][r] = image[static_cast<size_t>(font - 0x8000 + 8 * d) + r];
    int value = 0;
    for (int k = 0; k < 2; k++) {
        int digit = -1;
        for (int d = 0; d < 16 && digit < 0; d++) {
            std::map<int, std::array<uint8_t, 8>> one{{'0', glyphs[d]}};
            if (text_at(pic, one, "0", 8 * (column + k), 8 * row)) digit = d;
        }
        if (digit < 0) return -1;
        value = value << 4 | digit;
    }
    return value;
}

TEST_F(ColecoRun, TheMachineCartridgeShowsWhatEachControllerAnswersInBothModes) {
    struct Hold {
        std::vector<const char*> keys;
        int keypad1, keypad2, joystick1, joystick2;
    } holds[] = {
        {{}, 0xFF, 0xFF, 0xFF, 0xFF},
        {{"3"}, 0xFC, 0xFF, 0xFF, 0xFF},
        {{"3", "8"}, 0xFC, 0xFF, 0xFF, 0xFF},
        {{"MINUS"}, 0xF6, 0xFF, 0xFF, 0xFF},
        {{"EQUAL"}, 0xF9, 0xFF, 0xFF, 0xFF},
        {{"CONTROL"}, 0xBF, 0xFF, 0xFF, 0xFF},
        {{"UP"}, 0xFF, 0xFF, 0xFE, 0xFF},
        {{"Z"}, 0xFF, 0xFA, 0xFF, 0xFF},
    };
    const std::string script = scratch("keys.script");
    std::string pngs;
    {
        std::ofstream out(script);
        for (size_t h = 0; h < std::size(holds); h++) {
            const int at = 60 + 25 * static_cast<int>(h);
            for (const char* key : holds[h].keys) out << "at " << at << " press " << key << "\n";
            for (const char* key : holds[h].keys) out << "at " << at + 8 << " release " << key << "\n";
            pngs += " --png " + std::to_string(at + 4) + ":'" + scratch("keys" + std::to_string(h) + ".png") + "'";
        }
    }
    const int frames = 60 + 25 * static_cast<int>(std::size(holds));
    const Outcome run = run_kivo("--nosound --frames " + std::to_string(frames) + PAGES + " --script '" + script +
                                     "'" + pngs,
                                 cart("machine.rom"));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<uint8_t> image = runmedia::read_file(cart("machine.rom"));
    const int font = colecotest::read_labels(cart("machine.lbl")).at("font");
    for (size_t h = 0; h < std::size(holds); h++) {
        std::string keys;
        for (const char* key : holds[h].keys) keys += std::string(key) + " ";
        SCOPED_TRACE("holding " + keys);
        Picture pic;
        ASSERT_TRUE(runmedia::read_png(scratch("keys" + std::to_string(h) + ".png"), pic));
        const int want[4] = {holds[h].keypad1, holds[h].keypad2, holds[h].joystick1, holds[h].joystick2};
        const char* what[4] = {"keypad mode, controller 1", "keypad mode, controller 2", "joystick mode, controller 1",
                               "joystick mode, controller 2"};
        for (int k = 0; k < 4; k++) EXPECT_EQ(hex_at(pic, image, font, 8 + 4 * k, 10), want[k]) << what[k];
    }
}

// ---- The 240p suite ----------------------------------------------------------------------

// The suite's 6 x 8 font: 8 bytes a character from 0x20, the top row of
// each left clear on the screen. Of the places in its image whose letters
// and digits all draw within six columns, the one that draws `probe` on
// `pic`.
struct SuiteFont {
    std::vector<uint8_t> image;
    size_t at = 0;

    bool draws(const Picture& pic, const std::string& text, int x0, int y0) const {
        uint32_t on = 0, off = 0;
        bool seen_on = false, seen_off = false;
        for (size_t i = 0; i < text.size(); i++) {
            if (text[i] == ' ') continue;
            const size_t g = at + 8 * static_cast<size_t>(static_cast<unsigned char>(text[i]) - 0x20);
            for (int r = 0; r < 8; r++)
                for (int c = 0; c < 6; c++) {
                    const bool bit = r > 0 && (image[g + static_cast<size_t>(r)] & (0x80 >> c));
                    const uint32_t p = pic.at(x0 + 6 * static_cast<int>(i) + c, y0 + r);
                    uint32_t& want = bit ? on : off;
                    bool& seen = bit ? seen_on : seen_off;
                    if (!seen) want = p, seen = true;
                    else if (want != p) return false;
                }
        }
        return seen_on && seen_off && on != off;
    }
    // The top-left corner of `text`, or y -1.
    std::pair<int, int> find(const Picture& pic, const std::string& text) const {
        for (int y = 0; y + 8 <= pic.height; y++)
            for (int x = 0; x + 6 * static_cast<int>(text.size()) <= pic.width; x++)
                if (draws(pic, text, x, y)) return {x, y};
        return {0, -1};
    }
    bool locate(const Picture& pic, const std::string& probe) {
        const std::string glyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (at = 0; at + 96 * 8 <= image.size(); at++) {
            bool fits = true;
            for (size_t i = 0; fits && i < glyphs.size(); i++) {
                const size_t g = at + 8 * static_cast<size_t>(glyphs[i] - 0x20);
                uint8_t any = 0;
                for (size_t r = 1; r < 8; r++) {
                    any |= image[g + r];
                    fits = fits && (image[g + r] & 3) == 0;
                }
                fits = fits && any;
            }
            if (fits && find(pic, probe).second >= 0) return true;
        }
        return false;
    }
};

std::string suite() { return std::string(KIVO_TESTDATA) + "/coleco/suitecv.rom"; }

// Script lines that hold each key four hand-overs, 30 apart, from `at`.
std::string presses(std::vector<const char*> keys, int at) {
    std::string s;
    for (const char* key : keys) {
        s += "at " + std::to_string(at) + " press " + key + "\nat " + std::to_string(at + 4) + " release " + key + "\n";
        at += 30;
    }
    return s;
}

TEST_F(ColecoRun, TheSuiteShowsItsMenuThenTheBuiltBiosCrc) {
    const std::string script = scratch("suite.script"), menu = scratch("menu.png"), crc = scratch("crc.png");
    {
        std::ofstream(script) << presses({"DOWN", "DOWN", "DOWN", "CONTROL", "DOWN", "CONTROL"}, 420);
    }
    std::remove(menu.c_str());
    std::remove(crc.c_str());
    const Outcome run = run_kivo("--nosound --frames 700" + std::string(PAGES) + " --script '" + script +
                                     "' --png 399:'" + menu + "' --png 699:'" + crc + "'",
                                 suite());
    ASSERT_EQ(run.status, 0) << run.output;
    Picture pic;
    ASSERT_TRUE(runmedia::read_png(menu, pic));
    SuiteFont font{runmedia::read_file(suite())};
    ASSERT_TRUE(font.locate(pic, "Test Patterns")) << "the menu is not on the screen";
    const auto first = font.find(pic, "Test Patterns");
    int row = first.second;
    for (const char* entry : {"Video Tests", "Audio Tests", "Hardware Tests", "Credits"}) {
        const auto at = font.find(pic, entry);
        EXPECT_GT(at.second, row) << entry;
        EXPECT_EQ((at.second - first.second) % 8, 0) << entry;
        EXPECT_EQ(at.first, first.first) << entry;
        row = at.second;
    }

    const std::vector<uint8_t> bios = runmedia::read_file(std::string(COLECO_ROMPATH) + "/COLECO.ROM");
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08lX", crc32(0L, bios.data(), static_cast<uInt>(bios.size())));
    ASSERT_TRUE(runmedia::read_png(crc, pic));
    for (const char* line : {"BIOS CRC32:", static_cast<const char*>(sum), "Unrecognized BIOS"})
        EXPECT_GE(font.find(pic, line).second, 0) << "\"" << line << "\" is not on the screen";
}

TEST_F(ColecoRun, TheSuitesSoundTestHoldsItsToneUntilAButtonStopsIt) {
    const std::string script = scratch("sound.script"), wav = scratch("suite.wav");
    {
        std::ofstream(script) << presses({"DOWN", "DOWN", "CONTROL"}, 420) << presses({"CONTROL"}, 520)
                              << presses({"CONTROL"}, 700);
    }
    std::remove(wav.c_str());
    const Outcome run = run_kivo("--frames 800" + std::string(PAGES) + " --script '" + script + "' --wav '" + wav + "'",
                                 suite());
    ASSERT_EQ(run.status, 0) << run.output;
    int rate = 0;
    std::vector<int16_t> s;
    ASSERT_TRUE(runmedia::read_wav(wav, rate, s)) << wav;
    ASSERT_EQ(rate, 48000);
    // A hand-over carries a frame: 800 samples.
    size_t onset = 520 * 800;
    while (onset < s.size() && s[onset] == s[onset - 1]) onset++;
    ASSERT_LT(onset, 560u * 800u) << "no tone after the button";
    const double want = 3579545.0 / (32 * 112);
    EXPECT_NEAR(runmedia::frequency(s, onset + 800, 700 * 800, rate), want, want * 0.005);
    for (size_t i = 720 * 800; i < s.size(); i++) ASSERT_EQ(s[i], s[s.size() - 1]) << "sound at sample " << i;
}

} // namespace

// Whole headless runs of the command-line program: the keys the front end
// taps reach the joypads through the input-port table, and what the cartridge
// draws comes back as a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "core/driver.h"
#include "core/inptport.h"
#include "systems/nes/nes.h"
#include "systems/nes/tests/testcart_picture.h"
#include "systems/tests/run_media.h"

namespace {

using runmedia::Picture;
using runmedia::read_file;
using runmedia::read_png;
using runmedia::read_wav;
using runmedia::frequency;

std::string scratch(const std::string &name) { return std::string(NES_RUN_SCRATCH) + "/" + name; }

// Runs kivo headless on `image` (none when empty), its settings in the
// scratch directory `datadir`, its output in the scratch file `log`, and
// returns its exit status.
int run_kivo(const std::string &args, const std::string &image, const std::string &datadir = "data",
             const std::string &log = "run.log") {
    const std::string cmd = std::string("'") + KIVO_EXE + "' --headless --datadir '" + scratch(datadir) + "' " +
                            args + " nes" + (image.empty() ? "" : " '" + image + "'") + " >'" + scratch(log) +
                            "' 2>&1";
    return std::system(cmd.c_str());
}

// True when the 8 x 8 tile `tile` of the iNES image's first CHR page is drawn
// at (x, y): the pixels of one two-bit value share one colour, and no two
// values that occur share a colour.
bool tile_drawn_at(const Picture &pic, const std::vector<uint8_t> &chr, int tile, int x, int y) {
    uint32_t colour[4] = {};
    bool seen[4] = {};
    for (int row = 0; row < 8; row++) {
        const size_t at = static_cast<size_t>(tile) * 16 + static_cast<size_t>(row);
        for (int col = 0; col < 8; col++) {
            const int v = (chr[at] >> (7 - col) & 1) | (chr[at + 8] >> (7 - col) & 1) << 1;
            const uint32_t c = pic.at(x + col, y + row);
            if (!seen[v]) {
                for (int o = 0; o < 4; o++)
                    if (seen[o] && colour[o] == c) return false;
                colour[v] = c;
                seen[v] = true;
            } else if (colour[v] != c) {
                return false;
            }
        }
    }
    return seen[0] && (seen[1] || seen[2] || seen[3]);
}

// The top-left corner of the first place on the tile grid where `text` is
// drawn in the cartridge's own font (tile number = character code), or -1.
int find_text(const Picture &pic, const std::vector<uint8_t> &chr, const std::string &text, int &row_out) {
    for (int y = 0; y + 8 <= pic.height; y += 8)
        for (int x = 0; x + 8 * static_cast<int>(text.size()) <= pic.width; x += 8) {
            bool all = true;
            for (size_t i = 0; all && i < text.size(); i++)
                all = tile_drawn_at(pic, chr, static_cast<unsigned char>(text[i]), x + 8 * static_cast<int>(i), y);
            if (all) {
                row_out = y;
                return x;
            }
        }
    return -1;
}

class NesRun : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string mk = "mkdir -p '" + scratch("data") + "'";
        ASSERT_EQ(std::system(mk.c_str()), 0);
    }
};

// nestest's menu waits for Start with the first entry ("Run all tests")
// selected; Start runs it and prints "OK" on that entry's line when every
// test passed, or an error number there.
TEST_F(NesRun, StartOnNestestsMenuRunsTheTestsAndShowsOkBesideTheFirstEntry) {
    const std::string rom = KIVO_TESTDATA "/nes/nestest.nes";
    const std::vector<uint8_t> image = read_file(rom);
    ASSERT_GE(image.size(), 16u + 16384u + 8192u) << rom;
    const std::vector<uint8_t> chr(image.begin() + 16 + 16384, image.begin() + 16 + 16384 + 8192);

    {
        std::ofstream s(scratch("start.script"));
        s << "at 60 press ENTER\nat 64 release ENTER\n";
    }
    const std::string before = scratch("menu.png"), after = scratch("ok.png");
    std::remove(before.c_str());
    std::remove(after.c_str());
    ASSERT_EQ(run_kivo("--nosound --frames 200 --keys SPACE,SPACE,SPACE,SPACE --script '" + scratch("start.script") +
                           "' --png 59:'" + before + "' --png 199:'" + after + "'",
                       rom),
              0);
    Picture menu, done;
    ASSERT_TRUE(read_png(before, menu) && read_png(after, done));
    ASSERT_EQ(done.width, 256);

    int entry_row = -1;
    const int entry_x = find_text(menu, chr, "Run", entry_row);
    ASSERT_GE(entry_x, 0) << "the menu is not on the screen";
    int ok_row = -1;
    EXPECT_LT(find_text(menu, chr, "OK", ok_row), 0) << "OK before Start";

    const int ok_x = find_text(done, chr, "OK", ok_row);
    ASSERT_GE(ok_x, 0) << "no OK after Start";
    EXPECT_EQ(ok_row, entry_row);
}

// The test cartridge's golden picture in RGB, and the checks of a written
// frame against it.
class TestCartRun : public NesRun {
  protected:
    void SetUp() override {
        NesRun::SetUp();
        image = read_file(NES_TESTCART);
        ASSERT_EQ(image.size(), 16u + 16384u + 8192u) << NES_TESTCART;
        golden = nestest::testcart_picture(&image[16 + 16384]);
    }

    uint32_t golden_rgb(int x, int y) const {
        const unsigned char *rgb = &nes_palette[3 * golden[static_cast<size_t>(y)][static_cast<size_t>(x)]];
        return static_cast<uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    }

    // How the screen is turned: picture pixel (x, y), flipped as asked,
    // then with its axes swapped, is the screen pixel it shows.
    struct Turn {
        const char *option;
        bool swap;
        bool flip_x, flip_y; // the picture's axes, before the swap
    };

    // Every pixel of `png` equals the golden turned as `turn` asks, except
    // for the band where the run draws its "BETA VERSION" line over the
    // first seconds of frames: one font height down from half the picture,
    // in the picture's own rows whatever the turn.
    void expect_golden(const std::string &png, const Turn &turn) const {
        Picture got;
        ASSERT_TRUE(read_png(png, got)) << png;
        const int w = turn.swap ? 240 : 256, h = turn.swap ? 256 : 240;
        ASSERT_EQ(got.width, w) << png;
        ASSERT_EQ(got.height, h) << png;
        const int banner_top = h / 2, banner_bottom = h / 2 + 8;
        int wrong = 0;
        for (int y = 0; y < h; y++) {
            if (y >= banner_top && y < banner_bottom) continue;
            for (int x = 0; x < w; x++) {
                const int px = turn.flip_x ? w - 1 - x : x, py = turn.flip_y ? h - 1 - y : y;
                const int sx = turn.swap ? py : px, sy = turn.swap ? px : py;
                const uint32_t want = golden_rgb(sx, sy);
                if (got.at(x, y) != want && wrong++ < 5)
                    ADD_FAILURE() << png << " pixel " << x << "," << y << " (screen " << sx << "," << sy
                                  << "): " << std::hex << got.at(x, y) << ", expected " << want << std::dec;
            }
        }
        EXPECT_EQ(wrong, 0) << png << ": pixels unlike the golden";
    }

    std::vector<uint8_t> image;
    nestest::Picture golden;
};

// The keys that answer the notice and information pages before the first
// frame.
constexpr const char *PAGES = " --keys SPACE,SPACE,SPACE,SPACE";

// The still frame the front end writes is the composed picture, turned as
// the command line asks.
TEST_F(TestCartRun, FrameFromTheCommandLineIsTheGoldenTurnedAsAsked) {
    const Turn turns[] = {
        {"", false, false, false},
        {"--flipx", false, true, false},
        {"--flipy", false, false, true},
        {"--flipx --flipy", false, true, true},
        // Clockwise: the screen's left column becomes the picture's top row.
        {"--rotate-right", true, true, false},
        {"--rotate-left", true, false, true},
        {"--rotate-right --flipx", true, false, false},
    };
    for (const Turn &turn : turns) {
        SCOPED_TRACE(std::string("options '") + turn.option + "'");
        const std::string png = scratch("turned.png");
        std::remove(png.c_str());
        ASSERT_EQ(run_kivo(std::string("--nosound --frames 240 ") + turn.option + PAGES + " --png 239:'" + png + "'",
                           NES_TESTCART),
                  0);
        expect_golden(png, turn);
    }
}

// Given no image, the NES plays the test cartridge it carries.
TEST_F(TestCartRun, ARunWithoutAnImagePlaysTheBuiltInTestCartridge) {
    const std::vector<uint8_t> built_in(nes_testcart_image, nes_testcart_image + nes_testcart_size);
    EXPECT_EQ(built_in, image) << "the built-in cartridge is not the one assembled";
    const std::string png = scratch("builtin.png");
    std::remove(png.c_str());
    ASSERT_EQ(run_kivo(std::string("--nosound --frames 240") + PAGES + " --png 239:'" + png + "'", ""), 0);
    expect_golden(png, {"", false, false, false});
}

// The "Renderer" switch set to "Experimental" in the settings a first run
// saved, as a user's change on the switch page would leave them: the whole-
// frame tile cache draws the same picture as the line renderer.
TEST_F(TestCartRun, TheTileCacheRendererSetInTheSavedSettingsDrawsTheGolden) {
    ASSERT_EQ(std::system(("rm -rf '" + scratch("tilecache") + "'").c_str()), 0);
    ASSERT_EQ(run_kivo(std::string("--nosound --frames 10") + PAGES, NES_TESTCART, "tilecache"), 0);
    const std::string cfg = scratch("tilecache/cfg/nes.cfg");
    std::vector<uint8_t> saved = read_file(cfg);

    // Signature, entry count, the system's own entries, then the working
    // copy, 18 bytes an entry: type, mask, default value, key, joystick, arg.
    constexpr size_t HEAD = 12, RECORD = 18;
    const InputPortEntry *ports = nes_driver.input_ports;
    size_t n = 0, renderer = SIZE_MAX;
    for (; ports[n].type != IPT_END; n++)
        if (ports[n].name && ports[n].name != IP_NAME_DEFAULT && std::string(ports[n].name) == "Renderer")
            renderer = n;
    ASSERT_NE(renderer, SIZE_MAX);
    ASSERT_GE(saved.size(), HEAD + 2 * n * RECORD) << cfg;
    ASSERT_EQ(saved[8] << 24 | saved[9] << 16 | saved[10] << 8 | saved[11], static_cast<int>(n));
    uint8_t &value = saved[HEAD + (n + renderer) * RECORD + 5];
    ASSERT_EQ(value, 0) << "the first run did not save \"Scanline\"";
    value = 1;
    {
        std::ofstream out(cfg, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(saved.data()), static_cast<std::streamsize>(saved.size()));
    }

    const std::string png = scratch("tilecache.png");
    std::remove(png.c_str());
    ASSERT_EQ(run_kivo(std::string("--nosound --frames 240") + PAGES + " --png 239:'" + png + "'", NES_TESTCART,
                       "tilecache"),
              0);
    expect_golden(png, {"", false, false, false});
    // The run keeps the user's choice when it saves the settings again.
    EXPECT_EQ(read_file(cfg)[HEAD + (n + renderer) * RECORD + 5], 1);
}

// Cartridges with more CHR-ROM than 16 banks: images built here around the
// last PRG bank the build assembles (a count of banks to show and the
// palette in the five bytes before the vectors), the rest of the PRG unused
// and the CHR-ROM noise.
class LargeChrRun : public NesRun {
  protected:
    std::vector<uint8_t> build(const char *program, int mapper, int prg16, int chr8, int shown = 0) {
        std::vector<uint8_t> last = read_file(program);
        EXPECT_EQ(last.size(), 8192u) << program;
        if (last.size() != 8192u) last.resize(8192);
        if (shown) last[0x1FF5] = static_cast<uint8_t>(shown);
        palette.assign(last.begin() + 0x1FF6, last.begin() + 0x1FFA);
        std::vector<uint8_t> image = {'N', 'E', 'S', 0x1A, static_cast<uint8_t>(prg16), static_cast<uint8_t>(chr8),
                                      static_cast<uint8_t>((mapper & 0x0F) << 4), static_cast<uint8_t>(mapper & 0xF0),
                                      0, 0, 0, 0, 0, 0, 0, 0};
        image.resize(16 + static_cast<size_t>(prg16) * 16384 - 8192, 0xFF);
        image.insert(image.end(), last.begin(), last.end());
        uint32_t noise = 12345;
        chr.resize(static_cast<size_t>(chr8) * 8192);
        for (uint8_t &b : chr) {
            noise = noise * 1103515245u + 12345u;
            b = static_cast<uint8_t>(noise >> 16);
        }
        return image;
    }
    // Writes the image with its CHR-ROM and runs it; the output in `log`.
    // The files are the test's own: the tests run side by side.
    int run(std::vector<uint8_t> image, const std::string &args, std::string &log) {
        image.insert(image.end(), chr.begin(), chr.end());
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::string path = scratch(name + ".nes");
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
        }
        const int status = run_kivo(args, path, "data_" + name, name + ".log");
        const std::vector<uint8_t> out = read_file(scratch(name + ".log"));
        log.assign(out.begin(), out.end());
        return status;
    }
    uint32_t rgb(int pen) const {
        const unsigned char *c = &nes_palette[3 * palette[static_cast<size_t>(pen)]];
        return static_cast<uint32_t>(c[0] << 16 | c[1] << 8 | c[2]);
    }
    // The pen of pixel (col, row) of the tile at byte `at` of the CHR-ROM.
    int pen(size_t at, int col, int row) const {
        const size_t r = at + static_cast<size_t>(row);
        return (chr[r] >> (7 - col) & 1) | (chr[r + 8] >> (7 - col) & 1) << 1;
    }

    std::vector<uint8_t> chr, palette;
};

// 256 KB of PRG and 256 KB of CHR, the size of many MMC3 cartridges: the
// program maps the last 2 KB of CHR at 0x0000 and fills the screen with the
// last tile of all.
TEST_F(LargeChrRun, AnMmc3ImageWith32ChrBanksShowsTheLastTileOfItsLastBank) {
    const std::vector<uint8_t> image = build(NES_CHRBANKS_MMC3, 4, 16, 32);
    const std::string png = scratch("mmc3_chr32.png");
    std::remove(png.c_str());
    std::string log;
    ASSERT_EQ(run(image, std::string("--nosound --frames 340") + PAGES + " --png 330:'" + png + "'", log), 0) << log;
    Picture got;
    ASSERT_TRUE(read_png(png, got)) << png;
    ASSERT_EQ(got.width, 256);
    ASSERT_EQ(got.height, 240);
    const size_t tile = chr.size() - 16;
    bool pens[4] = {};
    int wrong = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 256; x++) {
            const int p = pen(tile, x % 8, y % 8);
            pens[p] = true;
            if (got.at(x, y) != rgb(p) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got.at(x, y) << ", the tile's pen "
                              << p << " is " << rgb(p) << std::dec;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(pens[0] && pens[1] && pens[2] && pens[3]) << "the tile does not tell its pens apart";
}

// 17, 33 and 127 banks load, the last two with the loader's warning (above
// 32). SunSoft 4's 2 KB registers reach the first 64 banks; the program
// shows tile 1 of each bank in turn, four frames apiece, and every bank's
// tile 1 holds its number (plane 0 the number, plane 1 its complement).
TEST_F(LargeChrRun, ImagesOf17To127BanksLoadAndShowEveryBankTheMapperReaches) {
    const struct {
        int banks, shown;
        bool warned;
    } cases[] = {{17, 17, false}, {33, 33, true}, {127, 64, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.banks) + " banks");
        const std::vector<uint8_t> image = build(NES_CHRBANKS_SUNSOFT4, 68, 2, c.banks, c.shown);
        for (int b = 0; b < c.banks; b++)
            for (int row = 0; row < 8; row++) {
                chr[static_cast<size_t>(b) * 8192 + 16 + static_cast<size_t>(row)] = static_cast<uint8_t>(b);
                chr[static_cast<size_t>(b) * 8192 + 24 + static_cast<size_t>(row)] = static_cast<uint8_t>(~b);
            }
        // Every two frames over more than one round of the banks.
        const int first = 330, count = 2 * c.shown + 4;
        std::string pngs;
        for (int k = 0; k < count; k++) {
            const std::string png = scratch("banks_" + std::to_string(k) + ".png");
            std::remove(png.c_str());
            pngs += " --png " + std::to_string(first + 2 * k) + ":'" + png + "'";
        }
        std::string log;
        ASSERT_EQ(run(image, "--nosound --frames " + std::to_string(first + 2 * count) + PAGES + pngs, log), 0) << log;
        // The warning has no line end of its own.
        EXPECT_EQ(log.find("Too many CHR-ROM pages!") != std::string::npos, c.warned) << log;
        EXPECT_EQ(log.find("Too many CHR-ROM pages!\n"), std::string::npos) << log;

        // The bank number the cell at (x, y) shows, or -1 when it is no
        // bank's tile 1.
        auto bank_at = [&](const Picture &pic, int x, int y) {
            int number = 0;
            for (int col = 0; col < 8; col++) {
                const uint32_t colour = pic.at(x + col, y);
                if (colour != rgb(1) && colour != rgb(2)) return -1;
                for (int row = 1; row < 8; row++)
                    if (pic.at(x + col, y + row) != colour) return -1;
                number = number << 1 | (colour == rgb(1));
            }
            return number;
        };
        std::set<int> seen;
        for (int k = 0; k < count; k++) {
            Picture pic;
            ASSERT_TRUE(read_png(scratch("banks_" + std::to_string(k) + ".png"), pic)) << k;
            const int top = bank_at(pic, 0, 0), bottom = bank_at(pic, 248, 232);
            ASSERT_GE(top, 0) << "picture " << k << " shows no bank's tile 1";
            EXPECT_EQ(bottom, top) << "picture " << k;
            seen.insert(top);
        }
        ASSERT_EQ(seen.size(), static_cast<size_t>(c.shown));
        EXPECT_EQ(*seen.begin(), 0);
        EXPECT_EQ(*seen.rbegin(), c.shown - 1);
    }
}

// 128 banks would wrap the 16-bit tile count of the CHR decode to 0: the
// image is refused with one line, before anything runs.
TEST_F(LargeChrRun, An128BankImageIsRefusedWithOneLineAndStatusTwo) {
    const std::vector<uint8_t> image = build(NES_CHRBANKS_MMC3, 4, 2, 128);
    std::string log;
    const int status = run(image, std::string("--nosound --frames 10") + PAGES, log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status << " " << log;
    EXPECT_NE(log.find("NES image has too many CHR-ROM pages.\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("vh_open failed!"), std::string::npos) << log;
}

// The share of the span's samples at its two commonest levels: nearly all
// for one pulse alone (only its edges fall between samples), far less for
// two pulses together or for the triangle's steps.
double two_level_share(const std::vector<int16_t> &s, size_t from, size_t to) {
    std::map<int16_t, size_t> count;
    for (size_t i = from; i < to; i++) count[s[i]]++;
    size_t first = 0, second = 0;
    for (const auto &[level, times] : count) {
        if (times > first) second = first, first = times;
        else if (times > second) second = times;
    }
    return static_cast<double>(first + second) / static_cast<double>(to - from);
}

// One second each of pulse 1, pulse 2 and the triangle, each on its own and
// in tune, then silence; frame skipping changes what is drawn, not what is
// heard; and a run without sound still ends as asked.
TEST_F(TestCartRun, TheWavHoldsASecondOfEachToneInTuneAndFrameSkipKeepsItAndThePicture) {
    constexpr double CPU = 21477270.0 / 12;
    constexpr int T = 253;
    const std::string wav = scratch("tones.wav"), skipped_wav = scratch("tones_fs2.wav");
    std::remove(wav.c_str());
    std::remove(skipped_wav.c_str());
    ASSERT_EQ(run_kivo(std::string("--frames 240") + PAGES + " --wav '" + wav + "'", NES_TESTCART), 0);

    int rate = 0;
    std::vector<int16_t> s;
    ASSERT_TRUE(read_wav(wav, rate, s)) << wav;
    ASSERT_EQ(rate, 48000);
    ASSERT_EQ(s.size(), 240u * 800u) << "four seconds of mix";
    size_t onset = 0;
    while (onset < s.size() && s[onset] == s[0]) onset++;
    ASSERT_LT(onset, static_cast<size_t>(rate / 2)) << "no tone in the first half second";
    ASSERT_LE(onset + 3u * 48000u + 800u, s.size());

    struct Tone {
        const char *channel;
        double hz;
        bool square;
    };
    const Tone tones[] = {
        {"pulse 1", CPU / (16 * (T + 1)), true},
        {"pulse 2", CPU / (16 * (T + 1)), true},
        {"triangle", CPU / (32 * (T + 1)), false},
    };
    const size_t second = static_cast<size_t>(rate), frame = second / 60;
    for (size_t k = 0; k < 3; k++) {
        SCOPED_TRACE(tones[k].channel);
        const size_t start = onset + k * second;
        const double hz = frequency(s, start + second / 4, start + 3 * second / 4, rate);
        EXPECT_NEAR(hz, tones[k].hz, tones[k].hz * 0.005);
        const double share = two_level_share(s, start + second / 4, start + 3 * second / 4);
        if (tones[k].square) EXPECT_GT(share, 0.9) << "not one square wave alone";
        else EXPECT_LT(share, 0.5) << "not the triangle alone";
        // Sounding through its whole second: no frame of it is still.
        for (size_t f = start + frame; f + frame <= start + second - frame; f += frame) {
            bool moves = false;
            for (size_t i = f + 1; i < f + frame && !moves; i++) moves = s[i] != s[f];
            ASSERT_TRUE(moves) << "silent at sample " << f;
        }
    }
    for (size_t i = onset + 3 * second + frame; i < s.size(); i++)
        ASSERT_EQ(s[i], s[0]) << "sound after the triangle's second, sample " << i;

    // Frame skip 2: each hand-over carries three frames; 80 of them are the
    // same four seconds of emulation. The first hand-overs show the pages.
    std::string pngs;
    for (int n : {20, 40, 79}) pngs += " --png " + std::to_string(n) + ":'" + scratch("fs2_" + std::to_string(n) + ".png") + "'";
    ASSERT_EQ(run_kivo(std::string("--frameskip 2 --frames 80") + PAGES + " --wav '" + skipped_wav + "'" + pngs,
                       NES_TESTCART),
              0);
    for (int n : {20, 40, 79}) expect_golden(scratch("fs2_" + std::to_string(n) + ".png"), {"", false, false, false});
    std::vector<int16_t> k;
    ASSERT_TRUE(read_wav(skipped_wav, rate, k)) << skipped_wav;
    ASSERT_EQ(k.size(), s.size());
    size_t k_onset = 0;
    while (k_onset < k.size() && k[k_onset] == k[0]) k_onset++;
    // The notice and information pages before the first frame also stand
    // for three frames each, so the tones come later in the file; from their
    // start on the two mixes are the same. Where a frame's block of the
    // stream ends, an unskipped run has not yet handed over the next block,
    // and the last two output samples of each frame may be drawn from it
    // differently.
    ASSERT_GE(k_onset, onset);
    size_t differ = 0;
    for (size_t i = 0; i + k_onset < k.size(); i++) {
        const int d = std::abs(s[onset + i] - k[k_onset + i]);
        const size_t in_frame = (onset + i) % frame;
        if (d > 1 && in_frame < frame - 2 && differ++ < 5)
            ADD_FAILURE() << "sample " << i << " after the first tone: " << s[onset + i] << " unskipped, "
                          << k[k_onset + i] << " skipped";
    }
    EXPECT_EQ(differ, 0u);

    const std::string quiet = scratch("quiet.png");
    std::remove(quiet.c_str());
    ASSERT_EQ(run_kivo(std::string("--nosound --frames 240") + PAGES + " --png 239:'" + quiet + "'", NES_TESTCART),
              0);
    expect_golden(quiet, {"", false, false, false});
}

} // namespace

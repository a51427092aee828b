// The test cartridge as whole headless runs: its picture equals the one the
// composer builds from the cartridge's own tables (found through the link
// map), turned as asked; each pad button lights its own cell; its pad page
// finds a three-button pad; its two tones are in tune; an interleaved copy
// plays alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "systems/genesis/tests/compose.h"
#include "systems/genesis/tests/interleave.h"
#include "systems/genesis/tests/run.h"

namespace {

using gentest::Picture;

class TestCart : public ::testing::Test {
  protected:
    void SetUp() override {
        rom = gentest::read_file(GENESIS_TESTCART);
        ASSERT_GT(rom.size(), 0x200u);
        std::ifstream map(GENESIS_TESTCART_MAP);
        const std::regex line(R"(^\s+0x([0-9a-fA-F]+)\s+([A-Za-z_]\w*)\s*$)");
        std::string text;
        std::smatch m;
        while (std::getline(map, text))
            if (std::regex_match(text, m, line)) symbol[m[2]] = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
        for (const char* name : {"vdp_regs", "dma_palette", "dma_tiles", "dma_sprites", "sprite_src", "fill_spec",
                                 "vram_words", "vsram_words", "pad_cells", "pad_page_text", "font", "font_end"})
            ASSERT_TRUE(symbol.count(name)) << name << " is not in the link map";
    }

    unsigned u16(uint32_t a) const { return static_cast<unsigned>(rom.at(a)) << 8 | rom.at(a + 1); }
    uint32_t u32(uint32_t a) const { return static_cast<uint32_t>(u16(a)) << 16 | u16(a + 2); }
    uint32_t at(const char* name) const { return symbol.at(name); }

    // The VDP's memories as the program leaves them, with pad cell `lit`
    // (0 up, 1 down, 2 left, 3 right, 4-7 buttons 2, 3, 1, 4) lit.
    void build(int lit) {
        vram.assign(0x10000, 0);
        cram.assign(0x80, 0);
        vsram.assign(0x80, 0);
        int reg[24] = {};
        for (uint32_t a = at("vdp_regs"); u16(a) != 0; a += 2)
            if ((u16(a) & 0xE000) == 0x8000) reg[u16(a) >> 8 & 0x1F] = static_cast<int>(u16(a) & 0xFF);
        // A transfer record: length in words, source, then the two command
        // words. Work RAM holds a copy of the sprite table.
        for (const char* record : {"dma_palette", "dma_tiles", "dma_sprites"}) {
            const uint32_t r = at(record);
            const unsigned words = u16(r);
            uint32_t source = u32(r + 2);
            if (source >= 0xFF0000) source = source - 0xFF0000 + at("sprite_src");
            const uint32_t command = u32(r + 6);
            unsigned address = (command >> 16 & 0x3FFF) | (command & 3) << 14;
            std::vector<uint8_t>& target = (command >> 30) == 3 ? cram : vram;
            for (unsigned w = 0; w < words; w++, address += static_cast<unsigned>(reg[15])) {
                target[address % target.size()] = rom.at(source + 2 * w);
                target[(address + 1) % target.size()] = rom.at(source + 2 * w + 1);
            }
        }
        const uint32_t fill = at("fill_spec");
        for (unsigned w = 0; w < u16(fill + 2); w++) put(u16(fill) + 2 * w, u16(fill + 4));
        for (uint32_t a = at("vram_words"); u16(a) != 0xFFFF; a += 4) put(u16(a), u16(a + 2));
        const uint32_t pad = at("pad_cells");
        for (int k = 0; k < 8; k++) put(u16(pad) + 2 * static_cast<unsigned>(k), k == lit ? u16(pad + 2) : u16(pad + 4));
        for (int i = 0; i < 4; i++) vsram[static_cast<size_t>(i)] = rom.at(at("vsram_words") + static_cast<uint32_t>(i));

        auto cells = [](int bits) { return bits == 0 ? 32 : bits == 1 ? 64 : bits == 3 ? 128 : 2; };
        setup = {vram.data(),   vsram.data(), reg[2] * 0x400,  reg[4] * 0x2000, reg[5] * 0x200, reg[13] * 0x400,
                 reg[11] & 3,   reg[11] >> 2 & 1, reg[12] & 1 ? 320 : 256, cells(reg[16] & 3), cells(reg[16] >> 4 & 3),
                 reg[7] & 0x3F};
    }
    void put(unsigned a, unsigned w) {
        vram[a & 0xFFFF] = static_cast<uint8_t>(w >> 8);
        vram[(a + 1) & 0xFFFF] = static_cast<uint8_t>(w);
    }
    uint32_t rgb(int colour) const {
        // Pen 0 shows the colour the background register names.
        const int c = colour == 0 ? setup.backdrop : colour;
        return gentest::cram_rgb(static_cast<unsigned>(cram[static_cast<size_t>(2 * c)]) << 8 | cram[static_cast<size_t>(2 * c + 1)]);
    }

    struct Turn {
        const char* option;
        bool swap, flip_x, flip_y; // the picture's axes, before the swap
    };
    // Every pixel of `png` is the composed picture turned as asked.
    void expect_picture(const std::string& png, const Turn& turn, int lit = -1) {
        build(lit);
        expect_composed(png, turn);
    }
    // The pad page over what the program left before it: VRAM from 0xC000
    // up and the vertical scroll cleared, the font widened to pen 1, and its
    // two lines: what the port was found to be, and each held name in its
    // place (blanks while it is up).
    void expect_pad_page(const std::string& png, const std::string& found, const std::set<std::string>& held) {
        build(-1);
        std::fill(vram.begin() + 0xC000, vram.end(), 0);
        std::fill(vsram.begin(), vsram.end(), 0);
        const uint32_t text = at("pad_page_text");
        const unsigned font_tile = u16(text + 4);
        for (uint32_t a = at("font"); a < at("font_end"); a++) {
            const unsigned row = rom.at(a);
            unsigned w[2] = {};
            for (int x = 0; x < 8; x++)
                if (row >> (7 - x) & 1) w[x / 4] |= 1u << (4 * (3 - x % 4));
            const unsigned v = font_tile * 32 + 4 * (a - at("font"));
            put(v, w[0]);
            put(v + 2, w[1]);
        }
        std::string line;
        for (const char* name : {"UP", "DOWN", "LEFT", "RIGHT", "B", "C", "A", "START"})
            line += (held.count(name) ? std::string(name) : std::string(std::strlen(name), ' ')) + " ";
        const std::string lines[2] = {found, line};
        for (int k = 0; k < 2; k++)
            for (size_t i = 0; i < lines[k].size(); i++)
                put(u16(text + 2 * static_cast<uint32_t>(k)) + 2 * static_cast<unsigned>(i),
                    font_tile + static_cast<unsigned char>(lines[k][i]) - 0x20);
        expect_composed(png, {"", false, false, false});
    }
    void expect_composed(const std::string& png, const Turn& turn) {
        const std::vector<int> want = gentest::compose(setup);
        Picture got;
        ASSERT_TRUE(gentest::read_png(png, got)) << png;
        const int w = turn.swap ? 224 : 320, h = turn.swap ? 320 : 224;
        ASSERT_EQ(got.width, w) << png;
        ASSERT_EQ(got.height, h) << png;
        int wrong = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const int px = turn.flip_x ? w - 1 - x : x, py = turn.flip_y ? h - 1 - y : y;
                const int sx = turn.swap ? py : px, sy = turn.swap ? px : py;
                const uint32_t expected = rgb(want[static_cast<size_t>(sy * gentest::SCREEN_W + sx)]);
                if (got.at(x, y) != expected && wrong++ < 5)
                    ADD_FAILURE() << png << " pixel " << x << "," << y << " (screen " << sx << "," << sy
                                  << "): " << std::hex << got.at(x, y) << ", composed " << expected << std::dec;
            }
        EXPECT_EQ(wrong, 0) << png;
    }

    std::vector<uint8_t> rom, vram, cram, vsram;
    std::map<std::string, uint32_t> symbol;
    gentest::VdpSetup setup{};
};

TEST_F(TestCart, ThePictureIsTheComposedOneTurnedAsAsked) {
    const Turn turns[] = {
        {"", false, false, false},
        {"--flipx", false, true, false},
        // Clockwise: the screen's left column becomes the picture's top row.
        {"--rotate-right", true, true, false},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(std::string("options '") + turn.option + "'");
        const std::string png = gentest::scratch("turned.png");
        std::remove(png.c_str());
        ASSERT_EQ(gentest::run_kivo(std::string("--frames 402 ") + turn.option + " --png 400:'" + png + "'", GENESIS_TESTCART), 0);
        expect_picture(png, turn);
    }
}

TEST_F(TestCart, EachPadButtonLightsItsOwnCellWhileItIsDown) {
    const struct {
        const char* press;
        const char* release;
        int cell;
    } presses[] = {
        {"press RIGHT", "release RIGHT", 3},
        {"press SPACE", "release SPACE", 5},
        {"press LEFTSHIFT", "release LEFTSHIFT", 7},
        {"joy 1 b1 1", "joy 1 b1 0", 6},
    };
    const std::string script = gentest::scratch("pad.script");
    std::string pngs;
    {
        std::ofstream s(script);
        for (int i = 0; i < 4; i++) {
            const int from = 340 + 20 * i;
            s << "at " << from << " " << presses[i].press << "\nat " << from + 10 << " " << presses[i].release << "\n";
            for (int n : {from + 4, from + 9, from + 15})
                pngs += " --png " + std::to_string(n) + ":'" + gentest::scratch("pad" + std::to_string(n) + ".png") + "'";
        }
    }
    ASSERT_EQ(gentest::run_kivo("--nosound --frames 430 --script '" + script + "'" + pngs, GENESIS_TESTCART), 0);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(presses[i].press);
        const int from = 340 + 20 * i;
        expect_picture(gentest::scratch("pad" + std::to_string(from + 4) + ".png"), {"", false, false, false}, presses[i].cell);
        expect_picture(gentest::scratch("pad" + std::to_string(from + 9) + ".png"), {"", false, false, false}, presses[i].cell);
        expect_picture(gentest::scratch("pad" + std::to_string(from + 15) + ".png"), {"", false, false, false});
    }
}

// A, B and C together open the pad page. It reads the port as pad-detection
// code does and finds a three-button pad; each step's held directions and
// buttons are named.
TEST_F(TestCart, ThePadPageFindsAThreeButtonPadAndNamesWhatIsHeld) {
    const struct {
        int at;
        const char* hold[2];
        std::set<std::string> names;
    } steps[] = {
        {345, {}, {}},
        {355, {"up"}, {"UP"}},
        {370, {"down"}, {"DOWN"}},
        {385, {"b1", "b4"}, {"A", "START"}},
    };
    const std::string script = gentest::scratch("pad_page.script");
    std::string pngs;
    {
        std::ofstream s(script);
        for (const char* b : {"b1", "b2", "b3"}) s << "at 330 joy 1 " << b << " 1\nat 334 joy 1 " << b << " 0\n";
        for (const auto& step : steps) {
            for (const char* field : step.hold)
                if (field) s << "at " << step.at - 5 << " joy 1 " << field << " 1\nat " << step.at + 3 << " joy 1 " << field << " 0\n";
            pngs += " --png " + std::to_string(step.at) + ":'" + gentest::scratch("page" + std::to_string(step.at) + ".png") + "'";
        }
    }
    ASSERT_EQ(gentest::run_kivo("--nosound --frames 390 --script '" + script + "'" + pngs, GENESIS_TESTCART), 0);
    for (const auto& step : steps) {
        SCOPED_TRACE("hand-over " + std::to_string(step.at));
        expect_pad_page(gentest::scratch("page" + std::to_string(step.at) + ".png"), "3 BUTTON PAD", step.names);
    }
}

// The strength of `hz` over samples [from, to) (Goertzel).
double power(const std::vector<int16_t>& s, size_t from, size_t to, int rate, double hz) {
    const double w = 2 * M_PI * hz / rate, k = 2 * std::cos(w);
    double a = 0, b = 0;
    for (size_t i = from; i < to; i++) {
        const double c = s[i] + k * a - b;
        b = a;
        a = c;
    }
    return a * a + b * b - k * a * b;
}

// The strongest frequency within 3 % of `near`, in steps of 0.05 %.
double peak(const std::vector<int16_t>& s, size_t from, size_t to, int rate, double near) {
    double best = 0, best_hz = 0;
    for (double f = near * 0.97; f <= near * 1.03; f += near * 0.0005)
        if (const double p = power(s, from, to, rate, f); p > best) best = p, best_hz = f;
    return best_hz;
}

TEST_F(TestCart, TheWavHoldsBothTonesInTuneAndFrameSkipKeepsThem) {
    constexpr double CLOCK = 4289772.0;
    const double tones[] = {CLOCK / (32 * 305), CLOCK / (32 * 203)};
    const std::string wav = gentest::scratch("tones.wav"), skipped = gentest::scratch("tones_fs2.wav");
    std::remove(wav.c_str());
    std::remove(skipped.c_str());
    ASSERT_EQ(gentest::run_kivo("--frames 240 --wav '" + wav + "'", GENESIS_TESTCART), 0);
    int rate = 0;
    std::vector<int16_t> s;
    ASSERT_TRUE(gentest::read_wav(wav, rate, s)) << wav;
    ASSERT_EQ(s.size(), 240u * static_cast<size_t>(rate) / 60);
    const size_t from = s.size() / 2, to = s.size();
    for (double hz : tones) {
        EXPECT_NEAR(peak(s, from, to, rate, hz), hz, hz * 0.005);
        // Far above what lies between the tones.
        EXPECT_GT(power(s, from, to, rate, hz), 100 * power(s, from, to, rate, (tones[0] + tones[1]) / 2)) << hz;
    }

    // Frame skip 2: three frames a hand-over, the same emulated time and tones.
    ASSERT_EQ(gentest::run_kivo("--frameskip 2 --frames 80 --wav '" + skipped + "'", GENESIS_TESTCART), 0);
    std::vector<int16_t> k;
    ASSERT_TRUE(gentest::read_wav(skipped, rate, k)) << skipped;
    ASSERT_EQ(k.size(), s.size());
    for (double hz : tones) EXPECT_NEAR(peak(k, from, to, rate, hz), hz, hz * 0.005);
    // As loud as the unskipped mix.
    auto level = [&](const std::vector<int16_t>& v) {
        double sum = 0;
        for (size_t i = from; i < to; i++) sum += static_cast<double>(v[i]) * v[i];
        return std::sqrt(sum / static_cast<double>(to - from));
    };
    EXPECT_NEAR(level(k), level(s), level(s) * 0.05);
    // Sample for sample: the tones start in the first frame, so the skipped
    // run's first hand-over, which holds fewer frames of stream than it
    // stands for, is heard. The pages before the run last three frames each
    // in the skipped run, so its tones start later in the file. The last two
    // samples of each unskipped frame are drawn across a block's end and may
    // differ.
    const size_t frame = static_cast<size_t>(rate) / 60;
    size_t onset = 0, k_onset = 0;
    while (onset < s.size() && s[onset] == s[0]) onset++;
    while (k_onset < k.size() && k[k_onset] == k[0]) k_onset++;
    ASSERT_LT(onset, from);
    ASSERT_GE(k_onset, onset);
    size_t differ = 0;
    for (size_t i = 0; i + k_onset < k.size(); i++) {
        const int d = std::abs(s[onset + i] - k[k_onset + i]);
        if (d > 1 && (onset + i) % frame < frame - 2 && differ++ < 5)
            ADD_FAILURE() << "sample " << i << " after the onset: " << s[onset + i] << " unskipped, " << k[k_onset + i]
                          << " skipped";
    }
    EXPECT_EQ(differ, 0u);

    const std::string quiet = gentest::scratch("quiet.png");
    ASSERT_EQ(gentest::run_kivo("--nosound --frames 402 --png 400:'" + quiet + "'", GENESIS_TESTCART), 0);
    expect_picture(quiet, {"", false, false, false});
}

TEST_F(TestCart, AnInterleavedCopyWritesTheSamePicture) {
    const std::string copy = gentest::scratch("testcart.smd");
    gentest::write_file(copy, gentest::interleave(rom));
    const std::string a = gentest::scratch("plain.png"), b = gentest::scratch("interleaved.png");
    ASSERT_EQ(gentest::run_kivo("--nosound --frames 402 --png 400:'" + a + "'", GENESIS_TESTCART), 0);
    ASSERT_EQ(gentest::run_kivo("--nosound --frames 402 --png 400:'" + b + "'", copy), 0);
    const std::vector<uint8_t> pa = gentest::read_file(a);
    EXPECT_FALSE(pa.empty());
    EXPECT_EQ(pa, gentest::read_file(b));
}

} // namespace

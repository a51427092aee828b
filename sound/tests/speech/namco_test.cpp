// Wave-table sound: pitch in both register layouts, the gain table's
// levels, voices standing still, enables and the byte layout's volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "sound/namco.h"
#include "sound/sndintrf.h"
#include "sound/tests/harness.h"

namespace {

constexpr int FRAME = 400; // 24000 Hz / 60

// Waveform w: low nibble 15 - w for its first 16 steps, then 0; the high
// nibble holds w, which the generator must ignore.
std::array<uint8_t, 256> waveforms() {
    // For w = 3 the first 16 bytes are 0x3C and the last 16 are 0x30. A single voice at volume 15
    // and gain 16 then swings between (12 - 8) × 15 = 60 and (0 - 8) × 15 = -120.
    std::array<uint8_t, 256> d{};
    for (int w = 0; w < 8; ++w)
        for (int i = 0; i < 32; ++i)
            d[w * 32 + i] = static_cast<uint8_t>((w << 4) | (i < 16 ? 15 - w : 0));
    return d;
}

// The register globals, Machine and the driver table all point into this object, so it must
// outlive the sound it starts, and a newer Wave takes them over. The constructor does not call
// sound_start(), which lets a test change voices or gain in intf first.
struct Wave {
    std::array<uint8_t, 256> data = waveforms();
    std::array<uint8_t, 32> nibble_regs{};
    std::array<uint8_t, 64> byte_regs{};
    SystemDriver system{};
    NamcoInterface intf{24000, 1, 16, 150};
    explicit Wave(int sample_rate = 22000, bool with_data = true) {
        harness::reset(sample_rate);
        system.sound_data = with_data ? data.data() : nullptr;
        Machine->gamedrv = &system;
        harness::driver().sound[0] = {SOUND_NAMCO, &intf};
        namco_nibble_soundregs = nibble_regs.data();
        namco_byte_soundregs = byte_regs.data();
    }
    // This also runs after a start that failed, and after a test that has already called
    // sound_stop() itself.
    ~Wave() { sound_stop(); }
    void nibble(std::vector<std::pair<int, int>> writes) {
        for (auto [r, v] : writes)
            namco_nibble_sound_w(r, v);
    }
    void bytes(std::vector<std::pair<int, int>> writes) {
        for (auto [r, v] : writes)
            namco_byte_sound_w(r, v);
    }
    // The result holds every sample of channel 0 so far, not just those of the last n frames.
    // Tests that look at a later stretch skip the earlier ones with an offset of FRAME samples per
    // frame.
    std::vector<int> frames(int n) {
        for (int f = 0; f < n; ++f)
            sound_update();
        return harness::channel_samples(0);
    }
};

// The nibble layout spreads the frequency over registers, lowest nibble first: 8 + 1 × 16 + 11 ×
// 256 + 4 × 4096 = 19224. The byte layout gives the same from 0x18 + 0x4B × 256. Voices 1 and 2
// have no register for the lowest nibble, so their sum lacks the 8 and is 19216.
TEST(WaveTable, PitchIsFreqTimesRateOver2To20InBothLayouts) {
    struct Case {
        const char* name;
        bool byte_layout;
        std::vector<std::pair<int, int>> writes;
        int freq;
    } cases[] = {
        {"nibble voice 0", false, {{16, 8}, {17, 1}, {18, 11}, {19, 4}, {20, 0}, {21, 15}}, 19224},
        {"byte voice 0", true, {{4, 0x18}, {5, 0x4B}, {6, 0x00}, {3, 15}}, 19224},
        {"nibble voice 1 without its lowest nibble", false, {{22, 1}, {23, 11}, {24, 4}, {25, 0}, {26, 15}}, 19216},
        {"nibble voice 2 on waveform 3", false, {{15, 3}, {27, 1}, {28, 11}, {29, 4}, {30, 0}, {31, 15}}, 19216},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wave w;
        w.intf.voices = 3;
        ASSERT_EQ(sound_start(), 0);
        if (c.byte_layout)
            w.bytes(c.writes);
        else
            w.nibble(c.writes);
        std::vector<int> s = w.frames(30);
        const double want = c.freq * 24000.0 / (1 << 20);
        EXPECT_NEAR(measured_frequency(s, 24000), want, want * 0.005);
    }
    EXPECT_NEAR(19224 * 24000.0 / (1 << 20), 440.0, 0.1);
}

TEST(WaveTable, StreamsFramesOfItsOwnRate) {
    Wave w;
    ASSERT_EQ(sound_start(), 0);
    w.frames(2);
    ASSERT_EQ(harness::blocks().size(), 2u);
    for (const Block& b : harness::blocks()) {
        EXPECT_EQ(b.channel, 0);
        EXPECT_EQ(b.length, FRAME);
        EXPECT_EQ(b.rate, 24000);
        EXPECT_EQ(b.volume, 150);
    }
}

// A sample is (low nibble - 8) × volume, summed over the voices. Waveform 0 gives 7 × 15 = 105 and
// -8 × 15 = -120, and waveform 5 peaks at 2 × 15 = 30. Gain 32 doubles these to 210 and -240,
// which are limited to ±127. With three voices configured the levels are divided by three, even
// though only one sounds: 35 and -40.
TEST(WaveTable, GainTableLevelsAndWaveformSelection) {
    struct Case {
        const char* name;
        int voices, gain, waveform;
        int lo, hi;
    } cases[] = {
        {"gain 16, one voice: levels as summed", 1, 16, 0, -120, 105},
        {"waveform 5", 1, 16, 5, -120, 30},
        {"gain 32, one voice: doubled and limited", 1, 32, 0, -127, 127},
        {"three voices share the table", 3, 16, 0, -40, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wave w;
        w.intf.voices = c.voices;
        w.intf.gain = c.gain;
        ASSERT_EQ(sound_start(), 0);
        w.nibble({{5, c.waveform}, {16, 8}, {17, 1}, {18, 11}, {19, 4}, {21, 15}});
        std::vector<int> s = w.frames(3);
        auto [lo, hi] = std::minmax_element(s.begin(), s.end());
        EXPECT_EQ(*lo, c.lo);
        EXPECT_EQ(*hi, c.hi);
    }
}

// If a still voice moved through its waveform, the tone that follows would begin at another step.
// The frame rendered after the tone is switched on must therefore match, sample for sample, the
// first frame of a chip that played it from the start.
TEST(WaveTable, AVoiceWithoutVolumeOrFrequencyStandsStill) {
    const std::vector<std::pair<int, int>> tone = {{4, 0x18}, {5, 0x4B}, {3, 15}};
    Wave fresh;
    ASSERT_EQ(sound_start(), 0);
    fresh.bytes(tone);
    const std::vector<int> first = fresh.frames(1);
    sound_stop();

    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> still;
    } cases[] = {
        {"volume 0", {{4, 0x18}, {5, 0x4B}, {3, 0}}},
        {"frequency 0", {{3, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wave w;
        ASSERT_EQ(sound_start(), 0);
        w.bytes(c.still);
        std::vector<int> s = w.frames(1);
        EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int v) { return v == 0; }));
        w.bytes(tone);
        s = w.frames(1);
        // s holds the silent frame and then the tone, so the comparison begins at FRAME.
        EXPECT_EQ(std::vector<int>(s.begin() + FRAME, s.end()), first);
    }
}

TEST(WaveTable, WritesRenderUpToTheirPlace) {
    Wave w;
    ASSERT_EQ(sound_start(), 0);
    w.bytes({{4, 0x18}, {5, 0x4B}});
    // Half of the 400-sample frame has passed, so the volume write must first render 200 samples
    // with the old volume of 0. Sample 200 is then the first step of waveform 0 at full volume,
    // (15 - 8) × 15 = 105.
    harness::set_position(200, FRAME);
    w.bytes({{3, 15}});
    harness::set_position(0, 1);
    std::vector<int> s = w.frames(1);
    EXPECT_TRUE(std::all_of(s.begin(), s.begin() + 200, [](int v) { return v == 0; }));
    EXPECT_EQ(s[200], 105);
}

TEST(WaveTable, ByteEnableTakesItsStateFromTheOffset) {
    Wave w;
    ASSERT_EQ(sound_start(), 0);
    w.bytes({{4, 0x18}, {5, 0x4B}, {3, 15}});
    // Offset and data disagree on purpose here and in the call with (1, 0): the sound goes off
    // with data 1 and comes back with data 0, so only the offset can be deciding.
    namco_byte_sound_enable_w(0, 1);
    std::vector<int> s = w.frames(1);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int v) { return v == 0; }));
    namco_byte_sound_enable_w(1, 0);
    s = w.frames(2);
    EXPECT_EQ(*std::max_element(s.begin() + FRAME, s.end()), 105);
    namco_nibble_sound_enable_w(0, 0);
    // Three frames are already in the stream, so the silence to check starts at 3 × FRAME.
    s = w.frames(3);
    EXPECT_TRUE(std::all_of(s.begin() + 3 * FRAME, s.end(), [](int v) { return v == 0; }));
}

TEST(WaveTable, ByteVolumeKeepsItsLowNibble) {
    Wave w;
    w.intf.voices = 8;
    ASSERT_EQ(sound_start(), 0);
    // The byte layout puts voices 8 registers apart. Writing 0xFF must count as volume 15: eight
    // equal voices sum to 8 × 105 = 840, and the table for eight voices brings that back to 105. A
    // volume that kept its high nibble would go beyond these levels.
    for (int v = 0; v < 8; ++v)
        w.bytes({{8 * v + 4, 0x18}, {8 * v + 5, 0x4B}, {8 * v + 3, 0xFF}});
    std::vector<int> s = w.frames(2);
    auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    EXPECT_EQ(*lo, -120);
    EXPECT_EQ(*hi, 105);
}

TEST(WaveTable, StartFails) {
    struct Case {
        const char* name;
        int voices;
        bool with_data;
    } cases[] = {{"no sound data", 1, false}, {"no voices", 0, true}, {"nine voices", 9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wave w(22000, c.with_data);
        w.intf.voices = c.voices;
        EXPECT_EQ(sound_start(), 1);
    }
}

TEST(WaveTable, SoundOffStreamsNothing) {
    // A sample rate of 0 turns sound off. The start still succeeds, and register writes in
    // mid-frame, before and after updates, must not produce a block.
    Wave w(0);
    ASSERT_EQ(sound_start(), 0);
    harness::set_position(1, 2);
    w.bytes({{4, 0x18}, {5, 0x4B}, {3, 15}});
    w.frames(3);
    w.bytes({{3, 14}});
    EXPECT_TRUE(harness::blocks().empty());
}

} // namespace

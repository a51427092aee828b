// NES PSG pitch of the pulse and triangle channels, level, length counter,
// catch-up and the register diagnostics, measured from the streamed blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound/nes_psg.h"
#include "sound/tests/harness.h"

namespace {

constexpr int NES_CLOCK = 21477270;

struct NesRun {
    NESInterface intf{1, NES_CLOCK, {255, 0}};
    NesRun() {
        harness::reset(22000);
        EXPECT_EQ(NESPSG_sh_start(&intf), 0);
    }
    ~NesRun() { NESPSG_sh_stop(); }
    // Period t and length field `len` on the register pair starting at `lo`.
    void tone(int lo, int t, int len) {
        NESPSG_0_w(lo, t & 0xFF);
        NESPSG_0_w(lo + 1, (len << 3) | (t >> 8));
    }
    std::vector<int> frames(int n) {
        for (int f = 0; f < n; ++f)
            NESPSG_sh_update();
        return harness::channel_samples(0);
    }
};

TEST(NESPSG, PulsesSoundAtTheirPitchAndTheTriangleAnOctaveBelow) {
    struct Case {
        int lo, t;
        double hz;
    } cases[] = {
        {2, 253, 440.4},  // pulse A: clock / (192 (t + 1))
        {6, 253, 440.4},  // pulse B
        {10, 253, 220.2}, // triangle: clock / (384 (t + 1))
        {2, 0x7FF, 54.62},
        {10, 100, 553.81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "register " << c.lo << ", t " << c.t);
        NesRun nes;
        nes.tone(c.lo, c.t, 31);
        std::vector<int> s = nes.frames(30);
        ASSERT_EQ(s.size(), 30u * 366);
        EXPECT_NEAR(measured_frequency(s, 21960), c.hz, c.hz * 0.005);
        for (const Block& b : harness::blocks()) {
            EXPECT_EQ(b.length, 366);
            EXPECT_EQ(b.rate, 21960);
            EXPECT_EQ(b.volume, 255);
        }
    }
}

TEST(NESPSG, TriangleStepsThroughSixteenLevelsUpAndDown) {
    NesRun nes;
    nes.tone(10, 0x7FF, 31); // 25 samples per step, 800 per period
    std::vector<int> s = nes.frames(6);
    std::vector<int> levels;
    for (int v : s)
        if (levels.empty() || levels.back() != v)
            levels.push_back(v);
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 42) << "the peak of a square";
    EXPECT_EQ(*std::min_element(s.begin(), s.end()), 0);
    // Between two peaks: down through every level to 0 and back up.
    auto peak = std::find(levels.begin(), levels.end(), 42);
    ASSERT_NE(peak, levels.end());
    auto next = std::find(peak + 1, levels.end(), 42);
    ASSERT_NE(next, levels.end());
    EXPECT_GE(next - peak, 2 * 14) << "more than a square's two levels";
    EXPECT_TRUE(std::is_sorted(peak, std::find(peak, next, 0), std::greater<int>()));
}

TEST(NESPSG, LoneChannelHighForAWholeSampleGives42) {
    NesRun nes;
    nes.tone(2, 0x7FF, 31);
    std::vector<int> s = nes.frames(3);
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 42);
    EXPECT_EQ(*std::min_element(s.begin(), s.end()), 0);
}

TEST(NESPSG, ChannelSoundsForItsLengthInSamples) {
    struct Case {
        int len, samples;
    } cases[] = {{1, 2144}, {2, 4288}, {5, 10721}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length field " << c.len);
        NesRun nes;
        nes.tone(2, 0, c.len); // fastest pulse: every sample near half level
        std::vector<int> s = nes.frames(32);
        for (size_t i = 0; i < s.size(); ++i) {
            if (static_cast<int>(i) < c.samples)
                ASSERT_TRUE(s[i] >= 16 && s[i] <= 26) << "sample " << i << " is " << s[i];
            else
                ASSERT_EQ(s[i], 0) << "sample " << i;
        }
    }
}

// A silent channel's wave runs on: given a length again two frames later, it
// goes on exactly where a channel that never stopped is, however many steps
// a sample its period takes.
TEST(NESPSG, ASilencedChannelSoundsAgainInPhaseWithOneThatNeverStopped) {
    struct Case {
        int lo, t;
    } cases[] = {{2, 0}, {2, 5}, {6, 253}, {2, 0x7FF}, {10, 0}, {10, 3}, {10, 253}, {10, 0x7FF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "register " << c.lo << ", t " << c.t);
        std::vector<int> always, again;
        {
            NesRun nes;
            nes.tone(c.lo, c.t, 31);
            always = nes.frames(4);
        }
        {
            NesRun nes;
            nes.tone(c.lo, c.t, 0);
            nes.frames(2);
            harness::set_position(0, 1);
            nes.tone(c.lo, c.t, 31);
            again = nes.frames(2);
        }
        ASSERT_EQ(again.size(), 4u * 366);
        for (size_t i = 0; i < 2 * 366; ++i)
            ASSERT_EQ(again[i], 0) << "sample " << i << " of the silent frames";
        for (size_t i = 2 * 366; i < 4 * 366; ++i)
            ASSERT_EQ(again[i], always[i]) << "sample " << i;
    }
}

TEST(NESPSG, WritingTheLowByteRestartsTheLength) {
    NesRun nes;
    nes.tone(2, 0, 1);
    nes.frames(2);
    harness::set_position(0, 1);
    NESPSG_0_w(2, 0); // 732 samples in: the length counts from here again
    std::vector<int> s = nes.frames(10);
    EXPECT_NE(s[732 + 2143], 0);
    EXPECT_EQ(s[732 + 2144], 0);
}

TEST(NESPSG, WritesFewerThanTenSamplesApartRenderTogether) {
    NesRun nes;
    nes.tone(2, 0x7FF, 31); // high for the first 201 samples
    harness::set_position(9, 366);
    nes.tone(2, 0x7FF, 0); // 9 pending: not rendered, silent from sample 0
    harness::set_position(19, 366);
    nes.tone(2, 0x7FF, 31); // 19 pending: samples 0 to 18 silent
    harness::set_position(29, 366);
    nes.tone(2, 0x7FF, 0); // 10 pending: samples 19 to 28 sound
    std::vector<int> s = nes.frames(1);
    for (int i = 0; i < 366; ++i)
        ASSERT_EQ(s[i], (i >= 19 && i < 29) ? 42 : 0) << "sample " << i;
}

TEST(NESPSG, RegistersAndChipsOutOfRangeAreReported) {
    NesRun nes;
    harness::set_position(1, 2);
    NESPSG_0_w(21, 0x1F); // stored, no sound
    EXPECT_EQ(NESPSG_0_r(21), 0x1F);
    NESPSG_0_w(24, 1);
    NESPSG_1_w(3, 0x08); // chip 1 was not started
    EXPECT_EQ(NESPSG_0_r(30), 0);
    EXPECT_EQ(NESPSG_1_r(3), 0);
    EXPECT_EQ(harness::log(),
              "error: write to NES PSG #0 register #24\n"
              "error: write to NES PSG #1, allocated only 1\n"
              "error: read from NES PSG #0 register #30\n"
              "error: read from NES PSG #1, allocated only 1\n");
    std::vector<int> s = nes.frames(1);
    EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](int v) { return v == 0; }));
}

TEST(NESPSG, StartRefusesMoreThanTwoChips) {
    harness::reset(22000);
    NESInterface intf{3, NES_CLOCK, {255, 255}};
    EXPECT_EQ(NESPSG_sh_start(&intf), 1);
}

} // namespace

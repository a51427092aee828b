// SN76496 pitch, attenuation levels, noise shift periods, the clamped sum
// and the per-write catch-up, measured from the streamed blocks.
#include <gtest/gtest.h>

#include <initializer_list>
#include <numeric>
#include <vector>

#include "sound/sn76496.h"
#include "sound/tests/harness.h"

namespace {

// One period unit (16 clock cycles) is exactly one sample at 21960 Hz.
constexpr int SLOW_CLOCK = 21960 * 16;

struct SnRun {
    SN76496Interface intf{};
    SnRun(int clock, int volume = 255, int bits = 8) {
        harness::reset(22000, bits);
        intf.num = 1;
        intf.clock = clock;
        intf.volume[0] = volume;
        EXPECT_EQ(SN76496_sh_start(&intf), 0);
    }
    ~SnRun() { SN76496_sh_stop(); }
    void w(std::initializer_list<int> bytes) {
        for (int b : bytes)
            SN76496_0_w(0, b);
    }
    std::vector<int> frames(int n) {
        for (int f = 0; f < n; ++f)
            SN76496_sh_update();
        return harness::channel_samples(0);
    }
};

TEST(SN76496, ToneSoundsAtClockOverThirtyTwoTimesThePeriod) {
    struct Case {
        int clock, period;
        double hz;
    } cases[] = {
        {3579545, 254, 440.4},
        {3579545, 1023, 109.35}, // 0x8F then 0x3F: every period bit set
        {4289772, 100, 1340.55},
        {3579545, 20, 5592.98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " Hz, period " << c.period);
        SnRun sn(c.clock);
        sn.w({0x80 | (c.period & 0x0F), c.period >> 4, 0x90});
        std::vector<int> s = sn.frames(30);
        ASSERT_EQ(s.size(), 30u * 366);
        EXPECT_NEAR(measured_frequency(s, 21960), c.hz, c.hz * 0.005);
        for (const Block& b : harness::blocks()) {
            EXPECT_EQ(b.length, 366);
            EXPECT_EQ(b.rate, 21960);
            EXPECT_EQ(b.volume, 255);
        }
    }
}

TEST(SN76496, LevelsFollowTheAttenuationTable) {
    struct Case {
        int volume, bits;
        std::vector<int> bytes;
        int level;
    } cases[] = {
        // Period 0 holds the level: tone 0 sounds +volume.
        {255, 16, {0x90}, 8191},
        {255, 16, {0x91}, 8191},
        {255, 16, {0x92}, 6506},
        {255, 16, {0x97}, 2057},
        {255, 16, {0x9E}, 410},
        {255, 16, {0x9F}, 0},
        {510, 16, {0x90}, 16383},
        {510, 16, {0x91}, 16383},
        {255, 8, {0x90}, 31},
        // Noise held by mode 3 and a silent tone 2: its sign follows bit 0
        // of the reset register 0x0F35, so it sounds -volume.
        {255, 16, {0xE3, 0xF0}, -8191},
        {255, 8, {0xE3, 0xF0}, -32},
        // A data byte after a volume command only changes the stored register.
        {255, 16, {0x90, 0x0F}, 8191},
        // Three loud channels would wrap past 32767 with the raised table.
        {510, 16, {0x90, 0xB0, 0xD0}, 32767},
        {510, 8, {0x90, 0xB0, 0xD0}, 127},
        {510, 16, {0x90, 0xB0, 0xD0, 0xE3, 0xF0}, 16383 * 3 - 16383},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", " << c.bits << " bits, first byte "
                                        << c.bytes[0] << ", " << c.bytes.size() << " bytes");
        SnRun sn(3579545, c.volume, c.bits);
        for (int b : c.bytes)
            SN76496_0_w(0, b);
        std::vector<int> s = sn.frames(2);
        for (const Block& b : harness::blocks()) {
            ASSERT_EQ(b.bits, c.bits);
            ASSERT_EQ(b.volume, 255);
        }
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_EQ(s[i], c.level) << "sample " << i;
    }
}

// Noise alone at the slow clock: where its level changes, and the samples.
std::vector<int> noise(std::initializer_list<int> bytes, int frames) {
    SnRun sn(SLOW_CLOCK);
    sn.w(bytes);
    return sn.frames(frames);
}

TEST(SN76496, NoiseShiftsAtItsRateAndPeriodicNoiseRepeatsEverySixteenShifts) {
    struct Case {
        std::vector<int> bytes;
        int shift; // samples at this clock
    } cases[] = {
        {{0xE4, 0xF0}, 32},  // n = 0: 512 clock cycles
        {{0xE5, 0xF0}, 64},  // n = 1: 1024
        {{0xE6, 0xF0}, 128}, // n = 2: 2048
        {{0xC5, 0x00, 0xE7, 0xF0}, 10},  // n = 3: tone 2's rate (period 5)
        {{0xE7, 0xC3, 0x00, 0xF0}, 6},   // a later tone 2 write moves it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift every " << c.shift << " samples");
        SnRun sn(SLOW_CLOCK);
        for (int b : c.bytes)
            SN76496_0_w(0, b);
        std::vector<int> s = sn.frames(60);
        int spacing = 0, changes = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            if (s[i] != s[i - 1]) {
                ASSERT_EQ(i % c.shift, 0u) << "level change at sample " << i;
                spacing = std::gcd(spacing, static_cast<int>(i));
                ++changes;
            }
        }
        EXPECT_EQ(spacing, c.shift);
        EXPECT_GT(changes, static_cast<int>(s.size()) / c.shift / 8);
    }
    // The same rates with periodic noise: the pattern comes back after 16
    // shifts and not after 8.
    std::vector<int> s = noise({0xE0, 0xF0}, 60);
    const size_t period = 16 * 32;
    bool differs_at_half = false;
    for (size_t i = 0; i + period < s.size(); ++i) {
        ASSERT_EQ(s[i], s[i + period]) << "sample " << i;
        differs_at_half = differs_at_half || s[i] != s[i + period / 2];
    }
    EXPECT_TRUE(differs_at_half);
}

TEST(SN76496, EveryPendingSampleIsRenderedBeforeAWrite) {
    SnRun sn(3579545, 255, 16);
    // A new attenuation at every sample position: no write may be gathered
    // with the next one. Two writes at one position leave no sample between.
    for (int k = 0; k < 40; ++k) {
        harness::set_position(k, 366);
        if (k == 20)
            sn.w({0x90}); // rendered nothing before the next write at 20
        sn.w({k % 2 ? 0x9F : 0x90});
    }
    std::vector<int> s = sn.frames(1);
    for (int k = 0; k < 40; ++k)
        ASSERT_EQ(s[k], k % 2 ? 0 : 8191) << "sample " << k;
    EXPECT_EQ(s[365], 0);
}

TEST(SN76496, SampleRateZeroOnlyChangesRegisters) {
    harness::reset(0);
    SN76496Interface intf{1, 3579545, {255, 0, 0, 0}};
    ASSERT_EQ(SN76496_sh_start(&intf), 0);
    harness::set_position(1, 2);
    SN76496_0_w(0, 0x90);
    SN76496_1_w(0, 0x90); // chip 1 was not started
    SN76496_sh_update();
    EXPECT_TRUE(harness::blocks().empty());
    SN76496_sh_stop();
}

TEST(SN76496, StartRefusesMoreThanFourChips) {
    harness::reset(22000);
    SN76496Interface intf{5, 3579545, {255, 255, 255, 255}};
    EXPECT_EQ(SN76496_sh_start(&intf), 1);
}

} // namespace

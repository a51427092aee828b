// POKEY: tone periods in every clock and join mode, steady levels, period
// changes mid-run, the register reads and the frame streaming.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "sound/pokey_intf.h"
#include "sound/sndintrf.h"
#include "sound/tests/harness.h"

namespace {

// A frame is 22000 / 60 rounded down to 366 samples, and the stream's real rate follows from it:
// 366 × 60 = 21960.
constexpr int FRAME = 366;
constexpr int RATE = 21960;
constexpr int CLOCK = 1789790;

std::vector<int> pot_calls;
// The result carries the offset and the call is recorded, so a test can tell a read that reached
// this function from one answered with 0 elsewhere.
int pot_read(int offset) {
    pot_calls.push_back(offset);
    return 0x40 + offset;
}

// The driver table points at intf, so tests fill in its read functions after construction and
// before start(). The fixed seed makes whatever draws on std::rand() repeat from run to run.
struct PokeyRun {
    POKEYInterface intf{};
    explicit PokeyRun(int num = 1, int gain = 16, int clip = 1, int sample_rate = 22000) {
        intf.num = num;
        intf.clock = CLOCK;
        intf.volume = 200;
        intf.gain = gain;
        intf.clip = clip;
        harness::reset(sample_rate);
        harness::driver().sound[0] = {SOUND_POKEY, &intf};
        std::srand(1);
    }
    int start() { return sound_start(); }
    ~PokeyRun() { sound_stop(); }
    // As the whole stream of channel 0 is returned, a second call would include the samples of the
    // first.
    std::vector<int> frames(int n) {
        for (int f = 0; f < n; ++f)
            sound_update();
        return harness::channel_samples(0);
    }
};

// Indices where the sample differs from the one before.
std::vector<int> changes(const std::vector<int>& s) {
    std::vector<int> out;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] != s[i - 1])
            out.push_back(static_cast<int>(i));
    return out;
}

// The divider gives the clocks between two toggles. With 0x50 = 80 it is 81 × 28 = 2268 at the 64
// kHz base and 81 × 114 = 9234 at 15 kHz. At the chip clock one channel adds 4 (255 + 4 = 259) and
// a joined pair adds 7 (0x0FE0 + 7 = 4071). A pair at 64 kHz gives (0x0100 + 1) × 28 = 7196.
TEST(Pokey, PureTonesFollowTheDividerOfEveryClockAndJoinMode) {
    struct Case {
        const char* name;
        int audctl;
        std::vector<std::pair<int, int>> writes; // register, value after AUDCTL
        int period;
    } cases[] = {
        {"64 kHz base", 0x00, {{0, 0x50}, {1, 0xAF}}, 2268},
        {"15 kHz base", 0x01, {{0, 0x50}, {1, 0xAF}}, 9234},
        {"channel 1 at the chip clock", 0x40, {{0, 0xFF}, {1, 0xAF}}, 259},
        {"1+2 joined at the chip clock", 0x50, {{0, 0xE0}, {2, 0x0F}, {3, 0xAF}}, 4071},
        {"1+2 joined at 64 kHz", 0x10, {{0, 0x00}, {2, 0x01}, {3, 0xAF}}, 7196},
        {"3+4 joined at the chip clock", 0x28, {{4, 0xE0}, {6, 0x0F}, {7, 0xAF}}, 4071},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PokeyRun run;
        ASSERT_EQ(run.start(), 0);
        pokey1_w(8, c.audctl);
        for (auto [reg, value] : c.writes)
            pokey1_w(reg, value);
        std::vector<int> s = run.frames(60);
        // A full wave needs two toggles, hence the factor 2: a period of 2268 clocks sounds at
        // about 394.6 Hz.
        const double want = CLOCK / (2.0 * c.period);
        EXPECT_NEAR(measured_frequency(s, RATE), want, want * 0.005);
        auto [lo, hi] = std::minmax_element(s.begin(), s.end());
        EXPECT_EQ(*lo, -120);
        EXPECT_EQ(*hi, 120);
    }
}

TEST(Pokey, StreamsOneChannelOfFrameBlocksForAllChips) {
    PokeyRun run(2);
    ASSERT_EQ(run.start(), 0);
    pokey2_w(1, 0x1F); // chip 1 steady at 15 × 16
    run.frames(2);
    ASSERT_EQ(harness::blocks().size(), 2u);
    for (const Block& b : harness::blocks()) {
        EXPECT_EQ(b.channel, 0);
        EXPECT_EQ(b.length, FRAME);
        EXPECT_EQ(b.rate, RATE);
        EXPECT_EQ(b.volume, 200);
        EXPECT_EQ(b.samples.back(), 120);
    }
    EXPECT_EQ(get_play_channels(0), 1);
}

// A steady channel's amplitude is volume × gain, less half of it rounded down: 7 × 5 = 35 gives
// 18. Two channels at 120 sum to 240, which clips to 127 or wraps to -16. With gain 18 the product
// 270 no longer fits in a byte and becomes 14, which leaves a level of 7.
TEST(Pokey, SteadyChannelsAddHalfTheirAmplitudeAndTheSumClipsOrWraps) {
    struct Case {
        const char* name;
        int gain, clip;
        std::vector<std::pair<int, int>> writes;
        int level;
    } cases[] = {
        {"odd amplitude 35", 5, 1, {{1, 0x17}}, 35 - 17},
        {"volume 0 is silent", 16, 1, {{1, 0xA0}, {0, 0x10}}, 0},
        {"two loud channels clip", 16, 1, {{1, 0x1F}, {3, 0x1F}}, 127},
        {"two loud channels wrap", 16, 0, {{1, 0x1F}, {3, 0x1F}}, static_cast<int8_t>(240)},
        {"a gain above 17 wraps AUDV", 18, 1, {{1, 0x1F}}, static_cast<uint8_t>(15 * 18) - (static_cast<uint8_t>(15 * 18) >> 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PokeyRun run(1, c.gain, c.clip);
        ASSERT_EQ(run.start(), 0);
        for (auto [reg, value] : c.writes)
            pokey1_w(reg, value);
        for (int s : run.frames(3))
            ASSERT_EQ(s, c.level);
    }
}

// One sample per chip clock, so every toggle lands on a known sample.
TEST(Pokey, AShorterPeriodCutsInAtOnceALongerOneAtTheReload) {
    ASSERT_EQ(Pokey_sound_init(64000, 64000, 1, 1), 0);
    std::vector<int> s;
    auto render = [&](int n) {
        std::vector<int8_t> buf(static_cast<size_t>(n));
        Pokey_process(buf.data(), static_cast<uint16_t>(n));
        s.insert(s.end(), buf.begin(), buf.end());
    };
    // The clock mode is set first because it decides how the AUDF1 values that follow turn into
    // periods.
    Update_pokey_sound(8, 0x40, 0, 16); // channel 1: period AUDF1 + 4
    Update_pokey_sound(0, 96, 0, 16);
    Update_pokey_sound(1, 0xAF, 0, 16);
    render(30);
    Update_pokey_sound(0, 6, 0, 16); // period 10, 71 clocks were left
    render(14);
    Update_pokey_sound(0, 46, 0, 16); // period 50, 5 clocks left
    render(120);
    // This test drives the core directly, without a PokeyRun whose destructor would stop the
    // sound, so it must shut the core down itself.
    Pokey_sound_exit();
    EXPECT_EQ(s[0], 120);
    EXPECT_EQ(changes(s), (std::vector<int>{39, 49, 99, 149}));
}

// A write 9 samples into the frame renders nothing beforehand, so its steady level covers the
// frame from sample 0. At 10 samples the old state is rendered first, and the level starts exactly
// at the write's position.
TEST(Pokey, WritesCatchUpOnlyPastNineSamples) {
    struct Case {
        int position;
        int first_tone_sample;
    } cases[] = {{9, 0}, {10, 10}, {200, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        PokeyRun run;
        ASSERT_EQ(run.start(), 0);
        harness::set_position(c.position, FRAME);
        pokey1_w(1, 0x1F);
        std::vector<int> s = run.frames(1);
        for (int i = 0; i < FRAME; ++i)
            ASSERT_EQ(s[i], i < c.first_tone_sample ? 0 : 120) << i;
    }
}

// A quad offset holds the chip in bits 3 and 4, the low three register bits in bits 0 to 2, and
// the register's bit 3 in bit 5. So 0x25 is chip 0, register 5 + 8 = 13, and 0x28 is chip 1,
// register 8.
TEST(Pokey, RegisterReads) {
    PokeyRun run(4);
    for (int chip = 0; chip < 4; ++chip) {
        run.intf.pot0_r[chip] = pot_read;
        run.intf.pot7_r[chip] = pot_read;
    }
    run.intf.allpot_r[1] = pot_read;
    ASSERT_EQ(run.start(), 0);
    pot_calls.clear();

    struct Case {
        const char* name;
        int (*read)(int);
        int offset;
        int result;
        std::vector<int> calls;
        std::string log;
    } cases[] = {
        {"POT0", pokey1_r, 0, 0x40, {0}, ""},
        {"POT7 of chip 3", pokey4_r, 7, 0x47, {7}, ""},
        {"POT3 without a function", pokey1_r, 3, 0, {}, ""},
        {"ALLPOT of chip 1", pokey2_r, 8, 0x48, {8}, ""},
        {"ALLPOT without a function", pokey1_r, 8, 0, {}, ""},
        {"register 9", pokey1_r, 9, 0, {}, "Pokey #0 read from register 09\n"},
        {"register 15 of chip 2", pokey3_r, 15, 0, {}, "Pokey #2 read from register 0f\n"},
        {"quad 0x25: chip 0 register 13", quad_pokey_r, 0x25, 0, {}, "Pokey #0 read from register 0d\n"},
        {"quad 0x1F: chip 3 POT7", quad_pokey_r, 0x1F, 0x47, {7}, ""},
        {"quad 0x28: chip 1 ALLPOT", quad_pokey_r, 0x28, 0x48, {8}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pot_calls.clear();
        // The log grows over all cases of this run, so only the text added by this read is
        // compared.
        const std::string before = harness::log();
        EXPECT_EQ(c.read(c.offset), c.result);
        EXPECT_EQ(pot_calls, c.calls);
        EXPECT_EQ(harness::log().substr(before.size()), c.log);
    }
}

TEST(Pokey, RandomRunsOnlyWhileSkctlEnablesIt) {
    PokeyRun run;
    ASSERT_EQ(run.start(), 0);
    int prev = pokey1_r(10);
    for (int i = 0; i < 8; ++i) {
        const int next = pokey1_r(10);
        // Between two reads the generator moves on by four bits, so the high nibble of one value
        // is the low nibble of the next: after 0xA3 comes a value ending in A.
        EXPECT_EQ(next & 0x0F, prev >> 4);
        prev = next;
    }
    EXPECT_NE(harness::log().find("RNG #0 data: "), std::string::npos);
    pokey1_w(15, 0x00);
    const int held = pokey1_r(10);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pokey1_r(10), held);
    pokey1_w(15, 0x02);
    // Any one value may equal the held one by chance, so one difference in eight reads is enough.
    int changed = 0;
    for (int i = 0; i < 8; ++i)
        changed += pokey1_r(10) != held;
    EXPECT_GT(changed, 0);
}

TEST(Pokey, QuadWindowWritesReachTheirChipAndIgnoreOffsetsPastIt) {
    PokeyRun run(4);
    ASSERT_EQ(run.start(), 0);
    quad_pokey_w(0x19, 0x1F); // chip 3 AUDC1: steady 120
    // If the offset were reduced to the window it would hit chip 0's AUDC1 and add a second steady
    // level, and the last sample would no longer be 120.
    quad_pokey_w(0x41, 0x1F); // past the window
    quad_pokey_w(0x2F, 0x00); // chip 1 SKCTL: RANDOM holds
    std::vector<int> s = run.frames(1);
    EXPECT_EQ(s.back(), 120);
    const int held = pokey2_r(10);
    EXPECT_EQ(pokey2_r(10), held);
}

TEST(Pokey, StartFailsOutsideOneToFourChips) {
    for (int num : {0, 5, -1}) {
        SCOPED_TRACE(num);
        PokeyRun run(num);
        EXPECT_EQ(run.start(), 1);
    }
}

// With sound off no block may appear, yet the SKCTL write must still take effect: RANDOM stands
// still afterwards.
TEST(Pokey, SoundOffStreamsNothingButWritesStillWork) {
    PokeyRun run(1, 16, 1, 0);
    ASSERT_EQ(run.start(), 0);
    harness::set_position(1, 2);
    pokey1_w(1, 0x1F);
    pokey1_w(15, 0x00);
    run.frames(3);
    EXPECT_TRUE(harness::blocks().empty());
    const int held = pokey1_r(10);
    EXPECT_EQ(pokey1_r(10), held);
}

} // namespace

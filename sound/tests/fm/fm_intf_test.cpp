// The YM2151 interface, the YM2203 through the AY-3-8910 interface and the
// YM3812 pass-through, started from literal records and driven only through
// their handlers, at 22000 Hz and 60 frames a second.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "sound/2151intf.h"
#include "sound/ay8910.h"
#include "sound/fm.h"
#include "sound/sndintrf.h"
#include "sound/tests/harness.h"
#include "sound/ym2151.h"
#include "sound/ym3812.h"

namespace {

int (*const status_r[3])(int) = {YM2151_status_port_0_r, YM2151_status_port_1_r, YM2151_status_port_2_r};
void (*const register_w[3])(int, int) = {YM2151_register_port_0_w, YM2151_register_port_1_w,
                                          YM2151_register_port_2_w};
void (*const data_w[3])(int, int) = {YM2151_data_port_0_w, YM2151_data_port_1_w, YM2151_data_port_2_w};

// The data port writes to the register number latched last, so the number must go first. The latch
// stays on r afterwards; a later bare data write therefore reaches the same register.
void opm_w(int chip, int r, int v) {
    register_w[chip](0, r);
    data_w[chip](0, v);
}

// C2 of channel 0 alone, algorithm 7, both sides, at KC 0x4A.
void play_note(int chip) {
    // 0xC0 switches on both sides and the low bits pick algorithm 7, where each operator is heard
    // directly. The three others therefore need TL 0x7F to be silent.
    opm_w(chip, 0x20, 0xC7);
    for (int r : {0x60, 0x68, 0x70})
        opm_w(chip, r, 0x7F);
    opm_w(chip, 0x78, 0);
    opm_w(chip, 0x58, 0x01);
    opm_w(chip, 0x98, 0x1F);
    opm_w(chip, 0xB8, 0);
    opm_w(chip, 0xD8, 0);
    opm_w(chip, 0xF8, 0x0F);
    opm_w(chip, 0x28, 0x4A);
    opm_w(chip, 0x30, 0);
    // The key on comes last so that the note starts with its level, rates and pitch already in
    // place. Bit 6 is operator 4, and the low bits select channel 0.
    opm_w(chip, 0x08, 0x40);
}

int irq_calls = 0;
void irq() { ++irq_calls; }

// Allocation n (from 0) made through the FM allocation hook fails.
int alloc_count = 0, alloc_fail_at = -1;
void* counting_calloc(size_t n, size_t size) {
    if (alloc_count++ == alloc_fail_at)
        return nullptr;
    return std::calloc(n, size);
}

class FmInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::reset(22000, 16);
        fm_calloc = counting_calloc;
        alloc_count = 0;
        alloc_fail_at = -1;
        irq_calls = 0;
    }
    // Both stops run after every test, whichever of the two was used, so each must tolerate having
    // nothing to stop. The level tables must then be gone, which catches a start or stop that
    // leaves one allocated.
    void TearDown() override {
        YM2151_sh_stop();
        sound_stop();
        EXPECT_EQ(TL_TABLE, nullptr);
        EXPECT_EQ(TL_TAB, nullptr);
    }
};

// First in the file: the register latches start at 0 only once per program.
TEST_F(FmInterfaceTest, ReadsAndWritesOutsideTheChips) {
    static const YM2151Interface one = {1, 3579545, {255}, {irq}};
    EXPECT_EQ(YM2151_status_port_0_r(0), 0) << "not started";
    ASSERT_EQ(YM2151_sh_start(&one, 1), 0);
    // The first data write goes to register 0, which the alternate core logs.
    YM2151_data_port_0_w(0, 0x5A);
    EXPECT_NE(harness::log().find("Write to non emulated register 00 value 5a"), std::string::npos);
    opm_w(0, 0x12, 0xFF);
    opm_w(0, 0x14, 0x02);
    // No update is called here: the status read itself has to bring the chip up to the end of the
    // frame. Timer B at 0xFF lasts 1024 / 3579545 s, about 6 samples, so its countdown runs out on
    // the way.
    harness::set_position(1, 1);
    EXPECT_EQ(YM2151_status_port_0_r(0), 2) << "the countdown raised timer B";
    YM2151_data_port_1_w(0, 0x14);  // no chip 1: ignored
    EXPECT_EQ(YM2151_status_port_1_r(0), 0);
    EXPECT_EQ(YM2151_status_port_2_r(0), 0);
}

// Mode 0 takes two channels per chip, left and right, and mode 1 takes one. In mode 0 a chip
// volume above 255 makes all of them be halved: 255, 510 and 100 become 127, 255 and 50. Mode 1
// passes them on as they are.
TEST_F(FmInterfaceTest, ChannelsAndVolumesByMode) {
    static const YM2151Interface three = {3, 3579545, {255, 510, 100}, {nullptr, nullptr, nullptr}};
    struct { int mode, channels; int volumes[3]; } cases[] = {
        {0, 6, {127, 255, 50}},
        {1, 3, {255, 510, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        harness::reset(22000, 16);
        ASSERT_EQ(YM2151_sh_start(&three, c.mode), 0);
        // Asking for one more channel returns the number of the next free one, which equals the
        // count taken so far.
        EXPECT_EQ(get_play_channels(1), c.channels) << "channels taken";
        play_note(1);
        YM2151_sh_update();
        const auto& blocks = harness::blocks();
        ASSERT_EQ(int(blocks.size()), c.channels);
        for (int ch = 0; ch < c.channels; ++ch) {
            const Block& b = blocks[ch];
            EXPECT_EQ(b.channel, ch);
            EXPECT_EQ(b.length, 366);
            EXPECT_EQ(b.rate, 21960);
            EXPECT_EQ(b.bits, 16);
            int chip = c.mode == 0 ? ch / 2 : ch;
            EXPECT_EQ(b.volume, c.volumes[chip]);
            int p = 0;
            for (int v : b.samples)
                p = std::max(p, std::abs(v));
            // Chip 1 alone was given a note, so sound on another chip's channel would mean that
            // ports or buffers are crossed.
            EXPECT_EQ(p > 0, chip == 1) << "channel " << ch;
        }
        if (c.mode == 0) {
            EXPECT_EQ(blocks[2].samples, blocks[3].samples) << "both sides alike";
        }
        YM2151_sh_stop();
    }
}

// The largest volume among the started chips decides whether mode 0 halves them. If the 999 in the
// third slot were counted although only two chips exist, the blocks would carry 20 and 127 instead
// of 40 and 255.
TEST_F(FmInterfaceTest, VolumesAtMost255PassUnchanged) {
    static const YM2151Interface two = {2, 3579545, {40, 255, 999}, {nullptr, nullptr, nullptr}};
    ASSERT_EQ(YM2151_sh_start(&two, 0), 0);
    YM2151_sh_update();
    std::set<int> volumes;
    for (const Block& b : harness::blocks())
        volumes.insert(b.volume);
    EXPECT_EQ(volumes, (std::set<int>{40, 255})) << "the third volume is not one of the chips'";
}

TEST_F(FmInterfaceTest, CatchUpPlacesWritesInTheFrame) {
    static const YM2151Interface one = {1, 3579545, {255}, {nullptr}};
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        harness::reset(22000, 16);
        ASSERT_EQ(YM2151_sh_start(&one, mode), 0);
        harness::set_position(1, 2);  // sample 183
        play_note(0);
        YM2151_sh_update();
        const auto& s = harness::blocks().front().samples;
        for (int i = 0; i < 183; ++i)
            ASSERT_EQ(s[i], 0) << i;
        int p = 0;
        for (size_t i = 183; i < s.size(); ++i)
            p = std::max(p, std::abs(s[i]));
        EXPECT_GT(p, 0);
        // Within 43 samples nothing is rendered before a write.
        harness::set_position(40, 366);
        // Register 0x08 is still latched from the note, so this is a key off. It falls on sample
        // 40 of the new frame, and the position must stay at 0 because so short a stretch is left
        // for later rendering.
        data_w[0](0, 0x00);
        EXPECT_EQ(mode == 0 ? FMOPM[0].ST.position : YMPSG[0].position, 0);
        YM2151_sh_stop();
    }
}

// With no output rate the timers, interrupts and status must still work, since a game may depend
// on them, while no block reaches the mixer. Mode 0 keeps an internal rate of 960 Hz, which is 16
// samples a frame.
TEST_F(FmInterfaceTest, SampleRateZeroRunsTheChipsWithoutHandingOver) {
    static const YM2151Interface one = {1, 3580000, {255}, {irq}};
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        harness::reset(0, 16);
        irq_calls = 0;
        ASSERT_EQ(YM2151_sh_start(&one, mode), 0);
        opm_w(0, 0x14, 0x05);
        ASSERT_EQ(harness::timers().size(), 1u);
        const double ta0 = mode == 0 ? 0.018307 : TimerATime[0];
        EXPECT_NEAR(harness::timers()[0].duration, ta0, 1e-6);
        harness::set_position(1, 2);
        harness::timers()[0].callback(harness::timers()[0].param);
        EXPECT_EQ(irq_calls, 1);
        EXPECT_EQ(YM2151_status_port_0_r(0), 1);
        if (mode == 0) {
            EXPECT_EQ(FMOPM[0].ST.rate, 960);
        }
        YM2151_sh_update();
        EXPECT_TRUE(harness::blocks().empty());
        YM2151_sh_stop();
    }
}

// Each allocation of a start is made to fail in turn. The failing start must return 1 and undo
// itself, because the next start follows without a stop in between.
TEST_F(FmInterfaceTest, FailedStartsLeakNothingAndTheNextSucceeds) {
    static const YM2151Interface two = {2, 3579545, {255, 255}, {nullptr, nullptr}};
    // Mode 0: four buffers, the chip array, the level table; mode 1: two
    // buffers, the chip array, its level table, its mix buffer.
    struct { int mode, allocations; } cases[] = {{0, 6}, {1, 5}};
    for (auto c : cases) {
        for (int n = 0; n < c.allocations; ++n) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << " allocation " << n);
            alloc_count = 0;
            alloc_fail_at = n;
            EXPECT_EQ(YM2151_sh_start(&two, c.mode), 1);
            alloc_fail_at = -1;
            ASSERT_EQ(YM2151_sh_start(&two, c.mode), 0);
            YM2151_sh_stop();
        }
        // Counting the allocations of a full start proves that the loop above reached all of them.
        // A start that gains an allocation fails here until the case table is raised.
        alloc_count = 0;
        ASSERT_EQ(YM2151_sh_start(&two, c.mode), 0);
        EXPECT_EQ(alloc_count, c.allocations);
        YM2151_sh_stop();
    }
    static const YM2151Interface four = {4, 3579545, {255, 255, 255}, {nullptr, nullptr, nullptr}};
    EXPECT_EQ(YM2151_sh_start(&four, 0), 1);
}

AY8910Interface ym2203_pair() {
    // The braces zero the remaining fields, so no interrupt handler is set unless a test fills one
    // in.
    AY8910Interface in{};
    in.num = 2;
    in.clock = 3000000;
    in.volume[0] = in.volume[1] = 0x00FF00FF;
    return in;
}

TEST_F(FmInterfaceTest, Ym2203TakesAyThenFmChannels) {
    static AY8910Interface in = ym2203_pair();
    // A first slot takes channels 0 and 1.
    static const CustomSoundInterface two_channels = {[] { return get_play_channels(2) == 0 ? 0 : 1; }, nullptr,
                                                      nullptr};
    // The slots are started in order, so the custom sound has to come first; its start fails
    // unless it is given channel 0.
    harness::driver().sound[0] = {SOUND_CUSTOM, &two_channels};
    harness::driver().sound[1] = {SOUND_YM2203, &in};
    ASSERT_EQ(sound_start(), 0);
    // Chip 1's FM channel 1: C2 alone at F-number 1384, block 4.
    auto w = [](int r, int v) {
        PSG_control_port_1_w(0, r);
        PSG_write_port_1_w(0, v);
    };
    w(0xB0, 7);
    for (int r : {0x40, 0x44, 0x48})
        w(r, 0x7F);
    w(0x4C, 0);
    w(0x3C, 1);
    w(0x5C, 0x1F);
    w(0x8C, 0x0F);
    w(0xA4, 4 << 3 | 5);
    w(0xA0, 1384 & 0xFF);
    w(0x28, 0x80);
    for (int f = 0; f < 30; ++f)
        sound_update();
    std::set<int> channels;
    for (const Block& b : harness::blocks())
        channels.insert(b.channel);
    // Channels 2 and 3 belong to the AY parts of the two chips and 4 and 5 to their FM parts. The
    // FM part of chip 1, where the note plays, is thus channel 5.
    EXPECT_EQ(channels, (std::set<int>{2, 3, 4, 5}));
    EXPECT_NEAR(measured_frequency(harness::channel_samples(5), 21960), 439.9, 0.1);
    int p = 0;
    for (int v : harness::channel_samples(4))
        p = std::max(p, std::abs(v));
    EXPECT_EQ(p, 0) << "chip 0 is silent";
}

TEST_F(FmInterfaceTest, Ym2203StartsAtSampleRateZeroWithItsTimers) {
    static AY8910Interface in = ym2203_pair();
    in.handler[0] = irq;
    // The second pass checks that a stop at rate zero leaves a state from which the same record
    // can be started again.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        harness::reset(0, 16);
        harness::driver().sound[0] = {SOUND_YM2203, &in};
        ASSERT_EQ(sound_start(), 0);
        PSG_control_port_0_w(0, 0x27);
        PSG_write_port_0_w(0, 0x05);
        ASSERT_EQ(harness::timers().size(), 1u);
        // Timer A with a count of 0 runs 1024 steps of 72 clocks, which is 0.024576 s at 3 MHz.
        EXPECT_NEAR(harness::timers()[0].duration, 72.0 * 1024 / 3000000, 1e-9);
        harness::timers()[0].callback(harness::timers()[0].param);
        EXPECT_EQ(YM2203_status_port_0_r(0), 1);
        sound_update();
        EXPECT_TRUE(harness::blocks().empty());
        sound_stop();
    }
}

TEST_F(FmInterfaceTest, Ym2203FailedFmStartsLeakNothing) {
    static AY8910Interface in = ym2203_pair();
    harness::driver().sound[0] = {SOUND_YM2203, &in};
    for (int n = 0; n < 2; ++n) {  // the chip array, the level table
        SCOPED_TRACE(n);
        alloc_count = 0;
        alloc_fail_at = n;
        EXPECT_EQ(sound_start(), 1);
        EXPECT_EQ(FMOPN, nullptr);
        alloc_fail_at = -1;
        harness::reset(22000, 16);
        harness::driver().sound[0] = {SOUND_YM2203, &in};
        ASSERT_EQ(sound_start(), 0);
        sound_stop();
        // The good start is followed by another reset and the slot is filled again, ready for the
        // next failing round.
        harness::reset(22000, 16);
        harness::driver().sound[0] = {SOUND_YM2203, &in};
    }
}

TEST_F(FmInterfaceTest, Ym3812StartsWithoutAChannelAndReadsZero) {
    static const int32_t record[2] = {1, 3600000};  // count and clock, for the information page
    harness::driver().sound[0] = {SOUND_YM3812, record};
    ASSERT_EQ(sound_start(), 0);
    // The first channel is still free after the start, so the chip has taken none.
    EXPECT_EQ(get_play_channels(1), 0);
    YM3812_control_port_0_w(0, 0x01);
    YM3812_write_port_0_w(0, 0x20);
    EXPECT_EQ(YM3812_status_port_0_r(0), 0);
    EXPECT_EQ(YM3812_read_port_0_r(0), 0);
    sound_update();
    EXPECT_TRUE(harness::blocks().empty());
}

} // namespace

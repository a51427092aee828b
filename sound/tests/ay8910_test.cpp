// AY-3-8910 pitch, levels, noise, envelope shapes, catch-up and the port
// and register diagnostics, measured from the streamed blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "sound/ay8910.h"
#include "sound/tests/harness.h"

namespace {

// A clock at which one period unit (8 clock cycles) is exactly one sample
// at 21960 Hz, so that every event falls on a sample boundary.
constexpr int SLOW_CLOCK = 21960 * 8;

using Writes = std::vector<std::pair<int, int>>;

void write(int r, int v) {
    PSG_control_port_0_w(0, r);
    PSG_write_port_0_w(0, v);
}

struct AyRun {
    AY8910Interface intf{};
    explicit AyRun(int clock, int bits = 8) {
        harness::reset(22000, bits);
        intf.num = 1;
        intf.clock = clock;
        intf.volume[0] = 255;
        EXPECT_EQ(AY8910_sh_start(&intf), 0);
    }
    ~AyRun() { PSG_sh_stop(); }
    std::vector<int> frames(int n) {
        for (int f = 0; f < n; ++f)
            PSG_sh_update();
        return harness::channel_samples(0);
    }
};

TEST(AY8910, ToneSoundsAtClockOverSixteenTimesThePeriod) {
    struct Case {
        int clock, period;
        double hz;
    } cases[] = {
        {2000000, 0x100, 488.28},
        {2000000, 0x0FF0, 30.64},
        {1000000, 0x123, 214.78},
        {20000, 1, 1250.0},
        {20000, 0, 1250.0}, // period 0 plays as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " Hz, period " << c.period);
        AyRun ay(c.clock);
        write(0, c.period & 0xFF);
        write(1, c.period >> 8);
        write(7, 0x3E); // tone A only
        write(8, 15);
        std::vector<int> s = ay.frames(30);
        ASSERT_EQ(s.size(), 30u * 366);
        EXPECT_NEAR(measured_frequency(s, 21960), c.hz, c.hz * 0.005);
        for (const Block& b : harness::blocks()) {
            EXPECT_EQ(b.length, 366);
            EXPECT_EQ(b.rate, 21960);
        }
    }
}

TEST(AY8910, AmplitudeAloneIsAConstantLevelFromTheVolumeTable) {
    struct Case {
        int bits, amplitude, level;
    } cases[] = {
        {16, 15, 10922}, {16, 14, 7732}, {16, 8, 973}, {16, 1, 86}, {16, 0, 0},
        {8, 15, 42}, {8, 1, 0}, {8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, amplitude " << c.amplitude);
        AyRun ay(2000000, c.bits);
        write(0, 0x10); // a tone period that must not be heard
        write(7, 0x3F); // tone and noise disabled
        write(8, c.amplitude);
        std::vector<int> s = ay.frames(30);
        for (const Block& b : harness::blocks())
            ASSERT_EQ(b.bits, c.bits);
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_EQ(s[i], c.level) << "sample " << i;
    }
}

TEST(AY8910, ThreeLoudChannelsStayInsideTheSampleRange) {
    AyRun ay(2000000);
    write(7, 0x3F);
    for (int r = 8; r <= 10; ++r)
        write(r, 15);
    std::vector<int> s = ay.frames(2);
    EXPECT_EQ(s.front(), 127);
    EXPECT_EQ(s.back(), 127);
}

TEST(AY8910, NoiseShiftsOnceEveryEightTimesItsPeriodInClockCycles) {
    for (int np : {1, 3, 7, 31, 0}) {
        SCOPED_TRACE(testing::Message() << "noise period " << np);
        AyRun ay(SLOW_CLOCK);
        write(6, np);
        write(7, 0x37); // noise on A, every tone disabled
        write(8, 15);
        std::vector<int> s = ay.frames(30);
        const int shift = np == 0 ? 1 : np; // in samples at this clock
        int changes = 0, spacing = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            if (s[i] != s[i - 1]) {
                ASSERT_EQ(i % shift, 0u) << "level change at sample " << i;
                spacing = std::gcd(spacing, static_cast<int>(i));
                ++changes;
            }
            ASSERT_TRUE(s[i] == 0 || s[i] == 42);
        }
        EXPECT_GT(changes, static_cast<int>(s.size()) / shift / 8) << "the noise hardly moves";
        EXPECT_EQ(spacing, shift);
    }
}

// The envelope after one shape write, cut into ramps; each ramp is named
// F (falling), R (rising), 0 (held silent) or T (held at the top).
std::string envelope_shape(int shape) {
    AyRun ay(SLOW_CLOCK, 16);
    write(7, 0x3F);
    write(8, 0x10);
    write(11, 1); // one sample per envelope step
    write(12, 0);
    write(13, shape);
    std::vector<int> s = ay.frames(1);
    std::string classes;
    // The first ramp has one step fewer: the first step falls on sample 0.
    for (int start : {0, 31, 63, 95, 127}) {
        int end = start == 0 ? 31 : start + 32;
        bool fall = true, rise = true, zero = true, top = true;
        for (int i = start; i < end; ++i) {
            if (i > start) {
                fall = fall && s[i] < s[i - 1];
                rise = rise && s[i] > s[i - 1];
            }
            zero = zero && s[i] == 0;
            top = top && s[i] == 10922;
        }
        classes += fall ? 'F' : rise ? 'R' : zero ? '0' : top ? 'T' : '?';
    }
    return classes;
}

TEST(AY8910, EnvelopeShapesFollowTheirClass) {
    const char* expected[16] = {
        "F0000", "F0000", "F0000", "F0000", "R0000", "R0000", "R0000", "R0000",
        "FFFFF", "F0000", "FRFRF", "FTTTT", "RRRRR", "RTTTT", "RFRFR", "R0000",
    };
    for (int shape = 0; shape < 16; ++shape)
        EXPECT_EQ(envelope_shape(shape), expected[shape]) << "shape " << shape;
}

TEST(AY8910, OneEnvelopeRampLasts256TimesThePeriodInClockCycles) {
    struct Case {
        int clock, period;
        double samples;
    } cases[] = {
        {SLOW_CLOCK, 1, 32},
        {SLOW_CLOCK, 0, 16}, // half of period 1
        {SLOW_CLOCK, 3, 96},
        {2000000, 0x100, 256.0 * 0x100 * 21960 / 2000000},
        {2000000, 0x0203, 256.0 * 0x203 * 21960 / 2000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clock << " Hz, period " << c.period);
        AyRun ay(c.clock);
        write(7, 0x3F);
        write(8, 0x10);
        write(11, c.period & 0xFF);
        write(12, c.period >> 8);
        write(13, 8); // repeated falling ramps: each restart is a jump up
        std::vector<int> s = ay.frames(60);
        std::vector<size_t> jumps;
        for (size_t i = 1; i < s.size(); ++i)
            if (s[i] > s[i - 1] + 20)
                jumps.push_back(i);
        ASSERT_GE(jumps.size(), 3u);
        double mean = static_cast<double>(jumps.back() - jumps.front()) / (jumps.size() - 1);
        EXPECT_NEAR(mean, c.samples, c.samples * 0.005);
    }
}

TEST(AY8910, WritesFewerThanTenSamplesApartRenderTogether) {
    AyRun ay(2000000);
    write(7, 0x3F);
    write(8, 15);
    harness::set_position(9, 366);
    write(8, 0); // 9 pending: not rendered, so 0 covers samples 0 to 8 too
    harness::set_position(19, 366);
    write(8, 15); // 19 pending: samples 0 to 18 rendered silent
    harness::set_position(29, 366);
    write(8, 0); // 10 pending: samples 19 to 28 rendered loud
    std::vector<int> s = ay.frames(1);
    for (int i = 0; i < 366; ++i)
        ASSERT_EQ(s[i], (i >= 19 && i < 29) ? 42 : 0) << "sample " << i;
}

TEST(AY8910, RegistersKeepOnlyTheirBits) {
    AyRun ay(2000000);
    struct Case {
        int r, written, read;
    } cases[] = {{1, 0xFF, 0x0F}, {3, 0xFF, 0x0F}, {6, 0xFF, 0x1F}, {8, 0xFF, 0x1F},
                 {13, 0xFF, 0x0F}, {0, 0xFF, 0xFF}, {7, 0xFF, 0xFF}};
    for (const Case& c : cases) {
        write(c.r, c.written);
        PSG_control_port_0_w(0, c.r);
        EXPECT_EQ(PSG_read_port_0_r(0), c.read) << "register " << c.r;
    }
}

// Port callbacks that record what reaches them.
std::vector<std::string> port_calls;
int read_a(int port) {
    port_calls.push_back("readA" + std::to_string(port));
    return 0x1A5;
}
void write_b(int port, int data) { port_calls.push_back("writeB" + std::to_string(port) + ":" + std::to_string(data)); }

TEST(AY8910, PortsReachTheirCallbacksWhateverTheirDirection) {
    harness::reset(22000);
    AY8910Interface intf{};
    intf.num = 1;
    intf.clock = 2000000;
    intf.volume[0] = 255;
    intf.portAread[0] = read_a;
    intf.portBwrite[0] = write_b;
    ASSERT_EQ(AY8910_sh_start(&intf), 0);
    harness::set_pc(0x1234);
    port_calls.clear();
    write(7, 0x40); // A output, B input
    PSG_control_port_0_w(0, 14);
    EXPECT_EQ(PSG_read_port_0_r(0), 0xA5);
    write(15, 0x5A);
    write(14, 0x11); // no port A write callback
    PSG_control_port_0_w(0, 15);
    EXPECT_EQ(PSG_read_port_0_r(0), 0); // no port B read callback
    write(7, 0x80);
    PSG_control_port_0_w(0, 14);
    PSG_read_port_0_r(0);
    write(16, 0x22); // not an FM register on a plain AY
    EXPECT_EQ(port_calls, (std::vector<std::string>{"readA0", "writeB1:90", "readA0"}));
    EXPECT_EQ(harness::log(),
              "warning: read from 8910 #0 Port A set as output\n"
              "warning: write to 8910 #0 Port B set as input\n"
              "PC 1234: warning - write 11 to 8910 #0 Port A\n"
              "PC 1234: warning - read 8910 #0 Port B\n"
              "warning: write to 8910 #0 register #16. It could be a 2203 or another compatible chip.\n");
    PSG_sh_stop();
}

TEST(AY8910, ChipsThatWereNotStartedAreReportedAndLeftAlone) {
    AyRun ay(2000000);
    harness::set_position(1, 2);
    PSG_control_port_3_w(0, 8);
    PSG_write_port_3_w(0, 15);
    EXPECT_EQ(PSG_read_port_3_r(0), 0);
    EXPECT_EQ(YM2203_status_port_4_r(0), 0);
    EXPECT_EQ(harness::log(),
              "error: write to 8910 #3, allocated only 1\n"
              "error: read from 8910 #3, allocated only 1\n"
              "error: read from 8910 #4, allocated only 1\n");
}

TEST(AY8910, StartRefusesMoreThanFiveChips) {
    harness::reset(22000);
    AY8910Interface intf{};
    intf.num = 6;
    intf.clock = 2000000;
    EXPECT_EQ(AY8910_sh_start(&intf), 1);
}

} // namespace

// DAC samples from writes placed at exact positions inside the frame.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sound/dac.h"
#include "sound/tests/harness.h"

namespace {

// The harness runs at 22000 Hz and 60 frames a second; 22000 / 60 rounds down to 366 samples, and
// 366 x 60 gives the 21960 Hz that the blocks are handed over at.
constexpr int FRAME = 366;
constexpr int SUB = 32768; // write positions in 1/32768 of a sample

struct DacRun {
    DACInterface intf{1, 11025, {160, 0}, {0, 0}};
    explicit DacRun(int bits = 8) {
        // The sample rate and width must be set before the start, because the blocks are checked
        // against them later. The start is checked with EXPECT because a fatal ASSERT cannot be
        // used in a constructor.
        harness::reset(22000, bits);
        EXPECT_EQ(DAC_sh_start(&intf), 0);
    }
    ~DacRun() { DAC_sh_stop(); }
    // The result holds everything channel 0 has played since the constructor's reset, so a second
    // call would return the earlier frames again in front of the new ones.
    std::vector<int> frames(int n) {
        for (int f = 0; f < n; ++f)
            DAC_sh_update();
        return harness::channel_samples(0);
    }
};

// Writes (position in 1/32768 sample, byte) in one frame.
using Writes = std::vector<std::pair<int, int>>;

void apply(const Writes& writes) {
    for (auto [pos, data] : writes) {
        harness::set_position(pos, static_cast<int64_t>(FRAME) * SUB);
        DAC_data_w(0, data);
    }
}

// A byte b stands for the level b - 0x80, and a sample that contains writes is the average of the
// levels, weighted by time and cut towards zero. Two writes in sample 3 give 1/4 x -128 + 1/2 x
// 127 + 1/4 x 0 = 31.5, so 31. At 16 bits the levels are 256 times larger before averaging, so the
// halfway case gives -128 rather than 0.
TEST(DAC, SamplesAreTheTimeWeightedLevelsOfTheWrites) {
    struct Case {
        const char* name;
        int bits;
        Writes writes;
        // (first sample, value) runs up to the next run; the last to the frame's end
        std::vector<std::pair<int, int>> runs;
    } cases[] = {
        {"0xFF halfway through sample 5", 8, {{0, 0x00}, {5 * SUB + SUB / 2, 0xFF}},
         {{0, -128}, {5, 0}, {6, 127}}},
        {"two writes inside sample 3", 8, {{0, 0x00}, {3 * SUB + SUB / 4, 0xFF}, {3 * SUB + 3 * SUB / 4, 0x80}},
         {{0, -128}, {3, 31}, {4, 0}}},
        {"a write at the very end of the frame", 8, {{0, 0x00}, {FRAME * SUB, 0xFF}}, {{0, -128}}},
        {"a write inside the last sample", 8, {{0, 0x00}, {FRAME * SUB - SUB / 4, 0xFF}},
         {{0, -128}, {FRAME - 1, -64}}},
        {"the level already held", 8, {{100 * SUB, 0x80}}, {{0, 0}}},
        {"16 bits", 16, {{0, 0x00}, {5 * SUB + SUB / 2, 0xFF}}, {{0, -128 * 256}, {5, -128}, {6, 127 * 256}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DacRun dac(c.bits);
        apply(c.writes);
        std::vector<int> s = dac.frames(1);
        ASSERT_EQ(s.size(), static_cast<size_t>(FRAME));
        const Block& b = harness::blocks().at(0);
        EXPECT_EQ(b.bits, c.bits);
        EXPECT_EQ(b.rate, 21960);
        EXPECT_EQ(b.volume, 160);
        for (size_t r = 0; r < c.runs.size(); ++r) {
            int end = r + 1 < c.runs.size() ? c.runs[r + 1].first : FRAME;
            for (int i = c.runs[r].first; i < end; ++i)
                ASSERT_EQ(s[i], c.runs[r].second) << "sample " << i;
        }
    }
}

TEST(DAC, TheHeldLevelCarriesIntoFramesWithoutWrites) {
    DacRun dac;
    // The second write lands exactly on the frame's end, so frame 0 stays at -128 throughout and
    // the new level, 0xC0 - 0x80 = 64, first shows in sample 366.
    apply({{0, 0x00}, {FRAME * SUB, 0xC0}});
    std::vector<int> s = dac.frames(3);
    ASSERT_EQ(s.size(), 3u * FRAME);
    for (int i = 0; i < 3 * FRAME; ++i)
        ASSERT_EQ(s[i], i < FRAME ? -128 : 64) << "sample " << i;
}

TEST(DAC, ToggledLevelGivesASquareWaveAtTheToggleRate) {
    // k evenly spaced toggles per frame sound at k / 2 x 60 Hz.
    DacRun dac;
    // k has to be even: each frame then ends on 0x00 and the next begins with 0xFF, which keeps
    // the toggling unbroken. 24 toggles make 12 cycles a frame, or 720 Hz.
    const int k = 24;
    for (int f = 0; f < 30; ++f) {
        for (int i = 0; i < k; ++i) {
            harness::set_position(i, k);
            DAC_data_w(0, i % 2 ? 0x00 : 0xFF);
        }
        DAC_sh_update();
    }
    EXPECT_NEAR(measured_frequency(harness::channel_samples(0), 21960), k / 2 * 60.0, k / 2 * 60.0 * 0.005);
}

TEST(DAC, NumbersOutsideTheStartedDacsAreIgnored) {
    DacRun dac;
    harness::set_position(1, 2);
    DAC_data_w(1, 0xFF);
    DAC_data_w(-1, 0xFF);
    DAC_volume(1, 255);
    DAC_volume(0, 128);
    std::vector<int> s = dac.frames(1);
    EXPECT_EQ(s[FRAME - 1], 0);
    // The volume given here scales the 160 of the start record in integers: 128 x 160 / 255 = 80.
    // The 255 sent to DAC 1 leaves no trace.
    EXPECT_EQ(harness::blocks().at(0).volume, 128 * 160 / 255);
}

TEST(DAC, StartRefusesMoreThanTwoDacs) {
    harness::reset(22000);
    DACInterface intf{3, 0, {255, 255}, {0, 0}};
    EXPECT_EQ(DAC_sh_start(&intf), 1);
}

} // namespace

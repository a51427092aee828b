// The host's mixer: command words to channel state, resampling, volumes,
// the queue bound and the repeat of a looped channel's last block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/mixer.h"

namespace {

// Feeds hand-built command buffers to the mixer and checks the channel state and the samples that
// come out. Buffers holds the sound channels and the data areas they point into, so a copy of one
// would still point at the original's areas. A test fills a channel, usually through set(), has
// Mixer::take turn the command into queued blocks, and then compares the output of Mixer::mix. At
// full volume a data byte comes out multiplied by 256.
struct Buffers {
    ChannelBuffer buffer{};
    SoundChannel channel[SOUND_CHANNELS]{};
    int8_t area[SOUND_CHANNELS][SOUND_CHANNEL_DATA]{};
    Buffers() {
        buffer.channel = channel;
        for (int c = 0; c < SOUND_CHANNELS; ++c)
            channel[c].own_data = area[c];
    }
    // One command on channel 0, its data a ramp starting at `first`.
    void set(int32_t command, int length, int first = 0, int32_t freq = 48000, int32_t volume = 100) {
        // Old commands are wiped first, so a Buffers can be used again and take() sees a command
        // on channel 0 alone.
        for (SoundChannel& c : channel)
            c.command = 0;
        channel[0].command = command;
        channel[0].length = length;
        channel[0].frequency = freq;
        channel[0].volume = volume;
        // The data stops at the area's end even when the stated length goes further.
        for (int i = 0; i < length && i < SOUND_CHANNEL_DATA; ++i)
            area[0][i] = static_cast<int8_t>(first + i);
    }
};

// One mixer takes the commands in order; the remaining fields describe channel 0 after the last of
// them.
struct CommandCase {
    const char* name;
    std::vector<std::pair<int32_t, int>> commands; // (command, first byte), each with 10 bytes
    size_t queued;
    bool looped;
    int front_first; // first byte of the front block, -1: none
};

TEST(Mixer, CommandWordsToChannelState) {
    // In these words 31 streams a block, 30 plays one once, 64 stops, and 6 changes frequency and
    // volume without data.
    const CommandCase cases[] = {
        {"one streamed block", {{31, 0}}, 1, true, 0},
        {"five streamed blocks keep the last four", {{31, 0}, {31, 10}, {31, 20}, {31, 30}, {31, 40}}, 4, true, 10},
        {"stop empties the queue", {{31, 0}, {31, 10}, {64, 0}}, 0, false, -1},
        {"a one-shot replaces what plays", {{31, 0}, {31, 10}, {30, 50}}, 1, false, 50},
        {"streaming after a one-shot starts afresh", {{30, 50}, {31, 60}}, 1, true, 60},
        {"frequency and volume alone", {{31, 0}, {6, 0}}, 1, true, 0},
        {"stop, then new data in one word", {{31, 0}, {31 | 64, 70}}, 1, true, 70},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer m;
        Buffers b;
        for (auto [command, first] : c.commands) {
            b.set(command, 10, first, 1234, 55);
            ASSERT_TRUE(m.take(b.buffer));
        }
        const MixChannel& ch = m.channel[0];
        EXPECT_EQ(ch.queue.size(), c.queued);
        EXPECT_EQ(ch.looped, c.looped);
        EXPECT_EQ(ch.frequency, 1234);
        EXPECT_EQ(ch.volume, 55);
        // Rows with -1 expect an empty queue, where front() would be undefined.
        if (c.front_first >= 0) {
            ASSERT_FALSE(ch.queue.empty());
            // In the five-block row the block starting at 0 has been dropped, so the front one
            // starts at 10.
            EXPECT_EQ(ch.queue.front().front(), c.front_first);
        }
        for (int other = 1; other < SOUND_CHANNELS; ++other)
            EXPECT_TRUE(m.channel[static_cast<size_t>(other)].queue.empty());
    }
}

TEST(Mixer, NewDataThatWasNotCopiedIsRefused) {
    Mixer m;
    Buffers b;
    // These two bits are only part of command 31; without the rest the word does not say that the
    // data was copied, and take() returns false.
    b.set(SOUND_CMD_NEW_DATA | SOUND_CMD_LOOP, 10);
    EXPECT_FALSE(m.take(b.buffer));
}

TEST(Mixer, MasterVolumeOnlyWithItsFlag) {
    Mixer m;
    Buffers b;
    b.buffer.master_volume = 10;
    // The volume is already 10 here but its flag is not set, so the master stays at 100.
    ASSERT_TRUE(m.take(b.buffer));
    EXPECT_EQ(m.master, 100);
    b.buffer.flags = CHANNEL_FLAG_VOLUME;
    ASSERT_TRUE(m.take(b.buffer));
    EXPECT_EQ(m.master, 10);
}

TEST(Mixer, ResamplesLinearlyAndScalesByVolumeAndMaster) {
    Mixer m;
    Buffers b;
    // At 24000 Hz each input sample covers two output samples: even ones are exact and odd ones
    // lie halfway to the next. For k = 3 that is 768 and 896.
    b.set(31, 100, 0, 24000, 100);
    ASSERT_TRUE(m.take(b.buffer));
    std::vector<int16_t> out(150);
    m.mix(out.data(), out.size());
    for (int k = 0; k < 75; ++k) {
        EXPECT_EQ(out[static_cast<size_t>(2 * k)], k * 256) << k;
        EXPECT_EQ(out[static_cast<size_t>(2 * k + 1)], k * 256 + 128) << k;
    }
    // Volume 50 and master 50 give a quarter.
    Mixer q;
    b.set(31, 10, 100, 48000, 50);
    b.buffer.flags = CHANNEL_FLAG_VOLUME;
    b.buffer.master_volume = 50;
    // A second mixer starts with an empty queue, so the ramp above cannot leak into the result:
    // 25600 / 4 = 6400.
    ASSERT_TRUE(q.take(b.buffer));
    q.mix(out.data(), 1);
    EXPECT_EQ(out[0], 100 * 256 / 4);
}

TEST(Mixer, ChannelsAddWithSaturation) {
    Mixer m;
    Buffers b;
    for (int c = 0; c < 3; ++c) {
        b.channel[c].command = 31;
        b.channel[c].length = 4;
        b.channel[c].frequency = 48000;
        b.channel[c].volume = 100;
        // Two channels at 127 and one at -128 sum to 65024 - 32768 = 32256, which fits. Clamping
        // after each channel would give 32767 - 32768 = -1 instead, so this pins the clamp to the
        // final sum.
        std::memset(b.area[c], c == 2 ? -128 : 127, 4);
    }
    ASSERT_TRUE(m.take(b.buffer));
    int16_t out[4];
    m.mix(out, 4);
    EXPECT_EQ(out[0], 127 * 256 * 2 - 128 * 256);
    Mixer n;
    // Without the negative channel the sum stays at 65024 and is clamped to 32767.
    b.channel[2].command = 0;
    ASSERT_TRUE(n.take(b.buffer));
    n.mix(out, 1);
    EXPECT_EQ(out[0], 32767);
}

TEST(Mixer, ALoopedChannelRepeatsItsLastBlockAndAOneShotEnds) {
    for (int32_t command : {31, 30}) {
        SCOPED_TRACE(command);
        Mixer m;
        Buffers b;
        b.set(command, 10, 1, 48000, 100);
        ASSERT_TRUE(m.take(b.buffer));
        // 25 samples are two and a half passes over the block of 10: out[12] is 3 * 256 when
        // looped and 0 after a one-shot.
        std::vector<int16_t> out(25);
        m.mix(out.data(), out.size());
        for (size_t i = 0; i < out.size(); ++i) {
            const int want = command == 31 || i < 10 ? static_cast<int>(i % 10 + 1) * 256 : 0;
            ASSERT_EQ(out[i], want) << i;
        }
    }
}

TEST(Mixer, AHostSampleIsPlayedByItsReference) {
    Mixer m;
    HostHeldSample held{{5, 6, 7}, 48000};
    m.sample = [&](intptr_t ref) { return ref == 3 ? &held : nullptr; };
    Buffers b;
    b.set(SOUND_CMD_HOST_SAMPLE | SOUND_CMD_FREQUENCY | SOUND_CMD_VOLUME, 0, 0, 48000, 100);
    // For a host sample the data field carries a reference for the sample callback, and the length
    // stays 0 because the block comes from the host.
    b.channel[0].data = 3;
    ASSERT_TRUE(m.take(b.buffer));
    int16_t out[4];
    m.mix(out, 4);
    EXPECT_EQ(out[0], 5 * 256);
    EXPECT_EQ(out[2], 7 * 256);
    EXPECT_EQ(out[3], 0);
    b.channel[0].data = 4; // a reference the host does not know plays nothing
    ASSERT_TRUE(m.take(b.buffer));
    m.mix(out, 1);
    EXPECT_EQ(out[0], 0);
}

} // namespace

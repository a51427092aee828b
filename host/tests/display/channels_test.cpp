// The sound channel services with the frame-skip mend, and the sample loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/mainppc.h"
#include "host/osdepend.h"
#include "host/tests/display/fakehost.h"

namespace {

// The record one case must leave in channel 3, in the form the services store it. The volume is a
// percentage of 255 with the fraction dropped: 128 gives 12800 / 255 = 50, and 51 gives 20. A data
// value of zero or more is compared as a plain number; for a held sample that is the negative
// length argument turned positive, so -7 is stored as 7.
struct ChannelState {
    int32_t command, length, volume, frequency;
    intptr_t data; // -1: the channel's own area
};

// Values count up from first and wrap at the cast, so the run repeats every 256 bytes. Blocks made
// with different first values let memcmp catch one that is lost or joined in the wrong order.
std::vector<signed char> bytes(int n, int first = 0) {
    std::vector<signed char> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<signed char>(first + i);
    return v;
}

struct ChannelCase {
    const char* name;
    std::function<void()> calls; // on channel 3 of the current buffer
    ChannelState want;
    const char* printed;
};

// A play or a stop replaces the waiting command word, while an adjust ORs 6 into it, so the 64 of
// a stop becomes 70. Looping adds 1, as in 38 against 39. Fields that a call does not set keep
// their values: a stop after a play leaves length, volume and frequency as they were.
TEST(Channels, CommandWordsAndFieldsOfEachService) {
    // big is one byte longer than a channel's area takes, so its case loses the last byte and
    // prints the clipping notice. seven equals the first seven bytes of big, which lets the one
    // comparison with big below serve both.
    const std::vector<signed char> big = bytes(2049), seven = bytes(7);
    const ChannelCase cases[] = {
        {"streamed 2049 bytes", [&] { osd_play_streamed_sample(3, big.data(), 2049, 22000, 255); },
         {31, 2048, 100, 22000, -1}, "audio clipping\n"},
        {"a held sample", [&] { osd_play_sample(3, nullptr, -7, 22000, 128, 0); }, {38, 0, 50, 22000, 7}, ""},
        {"a looped held sample", [&] { osd_play_sample(3, nullptr, -7, 11025, 255, 1); }, {39, 0, 100, 11025, 7}, ""},
        {"one-shot", [&] { osd_play_sample(3, seven.data(), 7, 8000, 128, 0); }, {30, 7, 50, 8000, -1}, ""},
        {"adjust on nothing", [] { osd_adjust_sample(3, 1000, 255); }, {6, 0, 100, 1000, 0}, ""},
        {"adjust ORs into a stop", [] { osd_stop_sample(3); osd_adjust_sample(3, 1000, 51); }, {70, 0, 20, 1000, 0}, ""},
        {"adjust ORs into a restart", [] { osd_restart_sample(3); osd_adjust_sample(3, 1, 0); }, {134, 0, 0, 1, 0}, ""},
        {"stop, then play", [&] { osd_stop_sample(3); osd_play_streamed_sample(3, seven.data(), 7, 100, 255); },
         {31, 7, 100, 100, -1}, ""},
        {"play, then stop", [&] { osd_play_streamed_sample(3, seven.data(), 7, 100, 255); osd_stop_sample(3); },
         {64, 7, 100, 100, -1}, ""},
        {"length 0 does nothing", [&] { osd_play_sample(3, seven.data(), 0, 100, 255, 1); }, {0, 0, 0, 0, 0}, ""},
        {"a held sample keeps the length word",
         [&] { osd_play_sample(3, seven.data(), 7, 100, 255, 0); osd_play_sample(3, nullptr, -2, 50, 0, 0); },
         {38, 7, 0, 50, 2}, ""},
    };
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case starts with zeroed records and buffer 0 current, so an adjust
        // finds no command of an earlier case to OR into.
        DisplayHost host;
        testing::internal::CaptureStdout();
        c.calls();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        const SoundChannel& s = host.records[0][3];
        EXPECT_EQ(s.command, c.want.command);
        EXPECT_EQ(s.length, c.want.length);
        EXPECT_EQ(s.volume, c.want.volume);
        EXPECT_EQ(s.frequency, c.want.frequency);
        EXPECT_EQ(s.data, c.want.data < 0 ? reinterpret_cast<intptr_t>(s.own_data) : c.want.data);
        if (c.want.data < 0 && c.want.length > 0) {
            EXPECT_EQ(std::memcmp(s.own_data, big.data(), static_cast<size_t>(c.want.length)), 0);
        }
        // A wrong channel index would show up here as a command in a neighbouring record.
        for (int other = 0; other < SOUND_CHANNELS; ++other)
            if (other != 3) {
                EXPECT_EQ(host.records[0][other].command, 0);
            }
    }
}

// A hand-over stands for frameskip + 1 frames; a stream that holds fewer
// (it began within them) is handed over with silence in front, so that it
// ends with the hand-over as a whole one does.
TEST(Channels, AStreamThatBeganWithinAHandOverStartsLate) {
    // At 21960 bytes a second and 60 frames a second, one frame takes 366 bytes, so frame skip 2
    // needs 3 * 366 = 1098 bytes in a hand-over. Two blocks fall 366 bytes short, and silence in
    // front makes up the difference; one block at skip 3 falls 1098 short.
    struct Case {
        const char* name;
        int skip, blocks;
        int lead; // zero bytes in front of the blocks
        bool streamed = true; // else one looped sample
    } cases[] = {
        {"every frame streamed", 2, 3, 0},
        {"the first frame without", 2, 2, 366},
        {"only the last frame", 3, 1, 3 * 366},
        {"frame skip 0 never waits", 0, 1, 0},
        {"a looped sample is no stream", 2, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayHost host;
        ASSERT_NE(host.open(), nullptr);
        frameskip = c.skip;
        std::vector<signed char> all;
        for (int b = 0; b < c.blocks; ++b) {
            // The first block starts with 1, not 0, so its first byte cannot pass for one more
            // byte of silence.
            const std::vector<signed char> block = bytes(366, 1 + b * 50);
            all.insert(all.end(), block.begin(), block.end());
            if (c.streamed)
                osd_play_streamed_sample(0, block.data(), 366, 21960, 255);
            else
                osd_play_sample(0, block.data(), 366, 21960, 255, 1);
            osd_update_audio();
        }
        // The record is checked after the hand-over, when no further block can join it. Filling
        // has moved on to buffer 1 by then, so buffer 0 stays as it was handed over.
        osd_update_display();
        const SoundChannel& s = host.records[0][0];
        // A looped sample played from the caller's bytes carries 31 just as a stream does, so the
        // command word alone cannot decide which of the two gets silence in front.
        EXPECT_EQ(host.frames[0].commands[0], 31);
        ASSERT_EQ(s.length, c.lead + 366 * c.blocks);
        EXPECT_EQ(std::count(s.own_data, s.own_data + c.lead, 0), c.lead);
        EXPECT_EQ(std::memcmp(s.own_data + c.lead, all.data(), all.size()), 0);
        // frameskip is a global, so it goes back to 0 before the next case sets up its own host.
        frameskip = 0;
    }
}

// Each streamed play adds to the block already waiting in the same buffer, so four frames at skip
// 3 give 4 * 366 = 1464 bytes under a single command 31. Every frame brings a block, so no silence
// is needed.
TEST(Channels, SkippedFramesJoinTheWaitingBlock) {
    DisplayHost host;
    ASSERT_NE(host.open(), nullptr);
    frameskip = 3;
    std::vector<signed char> all;
    for (int frame = 0; frame < 4; ++frame) {
        const std::vector<signed char> block = bytes(366, frame * 50);
        all.insert(all.end(), block.begin(), block.end());
        osd_play_streamed_sample(0, block.data(), 366, 21960, 255);
        osd_update_audio();
    }
    const SoundChannel& s = host.records[0][0];
    EXPECT_EQ(s.command, 31);
    EXPECT_EQ(s.length, 1464);
    EXPECT_EQ(std::memcmp(s.own_data, all.data(), all.size()), 0);
    osd_update_display();
    EXPECT_EQ(host.frames[0].commands[0], 31);
    // In the next buffer the first block starts afresh; a stop in between
    // leaves only what follows it; past 2048 bytes the rest is cut.
    const std::vector<signed char> a = bytes(1000, 1), b = bytes(1000, 2), c = bytes(100, 3);
    // The stop discards a, so b lands at 0 and again at 1000, and c at 2000, where only 2048 -
    // 2000 = 48 of its 100 bytes fit.
    osd_play_streamed_sample(0, a.data(), 1000, 21960, 255);
    osd_stop_sample(0);
    osd_play_streamed_sample(0, b.data(), 1000, 21960, 255);
    osd_play_streamed_sample(0, b.data(), 1000, 21960, 255);
    testing::internal::CaptureStdout();
    osd_play_streamed_sample(0, c.data(), 100, 21960, 255);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "audio clipping\n");
    const SoundChannel& t = host.records[1][0];
    EXPECT_EQ(t.command, 31);
    EXPECT_EQ(t.length, 2048);
    // The length would be 2048 even if a had stayed, since the area fills up either way. Only the
    // contents prove that it went: b starts with 2, a with 1.
    EXPECT_EQ(std::memcmp(t.own_data, b.data(), 1000), 0);
    EXPECT_EQ(std::memcmp(t.own_data + 2000, c.data(), 48), 0);
}

// Two separate guards are tested: channel numbers out of range while the buffers exist, then good
// channel numbers while they do not.
TEST(Channels, WithoutBothBuffersOrOutsideZeroToFifteenNothingIsTouched) {
    const std::vector<signed char> data = bytes(16);
    auto every_service = [&](int ch) {
        osd_play_sample(ch, data.data(), 16, 100, 255, 0);
        osd_play_streamed_sample(ch, data.data(), 16, 100, 255);
        osd_play_sample(ch, nullptr, -3, 100, 255, 1);
        osd_adjust_sample(ch, 5, 5);
        osd_stop_sample(ch);
        osd_restart_sample(ch);
        // The 16-bit services get a null pointer with length 4, so they must not read the data
        // here either.
        osd_play_sample_16(ch, nullptr, 4, 100, 255, 0);
        osd_play_streamed_sample_16(ch, nullptr, 4, 100, 255);
    };
    {
        DisplayHost host;
        ASSERT_NE(host.open(), nullptr);
        // All the records are compared, not just one, because a write for channel 16 or -1 could
        // land anywhere around the array.
        const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(host.records),
                                          reinterpret_cast<uint8_t*>(host.records) + sizeof host.records);
        for (int ch : {16, -1, 1000})
            every_service(ch);
        EXPECT_EQ(std::memcmp(before.data(), host.records, sizeof host.records), 0);
        EXPECT_EQ(osd_get_sample_status(0), -1);
    }
    DisplayHost host(false); // the run brought no channel buffers
    // The 0x5A pattern makes even a stored zero visible. It is laid down before the display opens,
    // so a write made by the opening counts as well.
    std::memset(host.records, 0x5A, sizeof host.records);
    std::memset(&host.channels[0], 0x5A, sizeof host.channels);
    ASSERT_NE(host.open(), nullptr);
    for (int ch : {0, 3, 15})
        every_service(ch);
    // These three calls take no channel number, so the range check cannot stop them; they have to
    // notice the missing buffers themselves.
    osd_set_mastervolume(40);
    osd_update_audio();
    osd_update_display();
    for (size_t i = 0; i < sizeof host.records; ++i)
        ASSERT_EQ(reinterpret_cast<uint8_t*>(host.records)[i], 0x5A) << i;
    for (size_t i = 0; i < sizeof host.channels; ++i)
        ASSERT_EQ(reinterpret_cast<uint8_t*>(host.channels)[i], 0x5A) << i;
    const char* names[] = {"a.wav", nullptr};
    EXPECT_EQ(readsamples(names, "nes"), nullptr);
    // The lookup never starts, so no file is opened that would need closing.
    EXPECT_TRUE(host.opened.empty());
}

// The buffers take turns, so the first and third hand-overs use the same one. Checking the third
// shows what became of the flag in the very buffer where it was set.
TEST(Channels, MasterVolumeWordAndFlag) {
    DisplayHost host;
    ASSERT_NE(host.open(), nullptr);
    osd_set_mastervolume(40);
    osd_update_display();
    EXPECT_EQ(host.frames[0].flags, CHANNEL_FLAG_VOLUME);
    EXPECT_EQ(host.frames[0].master, 40);
    osd_update_display();
    osd_update_display();
    EXPECT_EQ(host.frames[2].flags, 0) << "the flag is cleared in the buffer filled next";
    EXPECT_EQ(host.frames[2].master, 40) << "the word keeps its value";
}

TEST(Samples, LoadedMissingAndLookedUpUnderTheSharedSetsName) {
    DisplayHost host;
    HostFile files[3]{};
    HostSampleInfo infos[3]{};
    // File i has handle 10 + i, which lets read_sound get from a handle back to infos[i]. The
    // reference 100 + i is a different number, so a handle stored in its place would be noticed.
    for (int i = 0; i < 3; ++i) {
        files[i].handle = 10 + i;
        files[i].kind = HOSTFILE_PLAIN;
        infos[i].reference = 100 + i;
        infos[i].frequency = 8000 * (i + 1);
        infos[i].volume = static_cast<uint8_t>(200 + i);
    }
    // The system itself has a.wav; the shared set "base" has b.wav; c.wav is
    // found but the host does not load it; d.wav is nowhere.
    host.open_file = [&](const OpenFileRequest& r) -> HostFile* {
        const std::string key = std::string(r.game) + "/" + r.file;
        EXPECT_EQ(r.type, FILETYPE_SAMPLE);
        EXPECT_EQ(r.mode, MODE_OLDFILE);
        if (key == "nes/a.wav")
            return &files[0];
        if (key == "base/b.wav")
            return &files[1];
        if (key == "nes/c.wav")
            return &files[2];
        return nullptr;
    };
    host.read_sound = [&](int32_t handle) -> HostSampleInfo* {
        // Handle 12 is c.wav: it opens but yields no sample, a different failure from d.wav, which
        // never opens.
        return handle == 12 ? nullptr : &infos[handle - 10];
    };
    // "*base" names the shared set and takes no slot, so five entries remain. The empty name keeps
    // a null slot without any lookup, and the samples after it stay at their expected indexes.
    const char* names[] = {"*base", "a.wav", "b.wav", "", "c.wav", "d.wav", nullptr};
    SampleSet* set = readsamples(names, "nes");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->total, 5);
    ASSERT_NE(set->sample[0], nullptr);
    // The host holds the sound data, so the entry carries minus its reference in place of a byte
    // count. This is the form that osd_play_sample accepts together with a null pointer.
    EXPECT_EQ(set->sample[0]->length, -100);
    EXPECT_EQ(set->sample[0]->frequency, 8000);
    EXPECT_EQ(set->sample[0]->resolution, 8);
    EXPECT_EQ(set->sample[0]->volume, 200);
    ASSERT_NE(set->sample[1], nullptr);
    EXPECT_EQ(set->sample[1]->length, -101);
    EXPECT_EQ(set->sample[2], nullptr);
    EXPECT_EQ(set->sample[3], nullptr);
    EXPECT_EQ(set->sample[4], nullptr);
    // The system's own name is tried first, and the shared set only when that finds nothing. c.wav
    // is found under "nes", so its failed load does not lead to a second try under "base".
    EXPECT_EQ(host.opened, (std::vector<std::string>{"nes/a.wav", "nes/b.wav", "base/b.wav", "nes/c.wav",
                                                      "nes/d.wav", "base/d.wav"}));
    // Every file found was given back.
    int closes = 0;
    for (uint32_t id : host.ids)
        closes += id == MSG_CLOSE_FILE;
    EXPECT_EQ(closes, 3);
    // The caller owns the entries as well as the set. The entries go first, while the set's table
    // can still be read; the null ones are harmless to free.
    for (int i = 0; i < set->total; ++i)
        std::free(set->sample[i]);
    std::free(set);
    const char* none[] = {nullptr};
    EXPECT_EQ(readsamples(none, "nes"), nullptr);
    EXPECT_EQ(readsamples(nullptr, "nes"), nullptr);
    // A shared set's name alone asks for no sample, so it counts as an empty list.
    const char* only_set[] = {"*base", nullptr};
    EXPECT_EQ(readsamples(only_set, "nes"), nullptr);
}

} // namespace

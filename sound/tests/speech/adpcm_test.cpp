// ADPCM player, OKIM6295 and MSM5205: the decoder's table and outputs, the
// command protocols, region bounds, sound off and failed starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "sound/adpcm.h"
#include "sound/sndintrf.h"
#include "sound/tests/harness.h"
#include "sound/tests/speech/speech_harness.h"

namespace {

// Used by the ADPCM and OKIM6295 records below, and the number that the expected "lies outside
// region 1" messages print.
constexpr int REGION = 1;

// Global because fill_list is passed as a plain function pointer and can carry no state. It keeps
// its entries from one test to the next, so a test that depends on the list sets it before the
// start.
std::vector<ADPCMsample> list_entries;
// Each entry is a trigger value, a byte offset into the region and a length in nibbles. Playback
// runs one nibble past the length: 7 gives eight samples. No more than max entries are written,
// whatever list_entries holds.
void fill_list(const ADPCMInterface*, ADPCMsample* list, int max) {
    for (size_t i = 0; i < list_entries.size() && static_cast<int>(i) < max; ++i)
        list[i] = list_entries[i];
}

// A machine with one sound slot and region 1 of 0x800 bytes.
struct Chip {
    // Tests change these bytes after the constructor has registered the region, and the players
    // must see the change.
    std::vector<uint8_t> region = std::vector<uint8_t>(0x800, 0);
    ADPCMInterface adpcm{3, 8000, REGION, fill_list, {100, 101, 102}};
    // Two chips of four voices each; a chip's volume applies to all four of its voices, giving
    // eight channels.
    OKIM6295Interface oki{2, 8000, REGION, {150, 151}};
    // The null is vclk. Tests concerned with the pulse timer set it before the start.
    MSM5205Interface msm{2, 8000, nullptr, {90, 91}};
    // Sets up the machine but starts nothing, so a test can still alter the records, the region
    // and the sample list before it calls start.
    explicit Chip(int bits = 8, int sample_rate = 22000) {
        harness::reset(sample_rate, bits);
        
        speech_harness::set_region(REGION, region);
    }
    // Returns the result of sound_start, 0 for success. The slot points into this object, so the
    // Chip must live as long as the sound runs. Types other than ADPCM and OKIM6295 get the
    // MSM5205 record.
    int start(int type) {
        const void* intf = type == SOUND_ADPCM ? static_cast<const void*>(&adpcm)
                           : type == SOUND_OKIM6295 ? static_cast<const void*>(&oki)
                                                    : static_cast<const void*>(&msm);
        harness::driver().sound[0] = {type, intf};
        return sound_start();
    }
    // Runs before the members are destroyed, so the players stop while their region and records
    // still exist. It also runs after a failed start and when no start was made, which sound_stop
    // has to tolerate.
    ~Chip() { sound_stop(); }
    // Writes in place and never grows the region, so at plus the number of bytes must stay within
    // its size.
    void put(int at, std::vector<uint8_t> bytes) {
        for (size_t i = 0; i < bytes.size(); ++i)
            region[at + i] = bytes[i];
    }
    // A sample table entry of the OKIM6295.
    void entry(int number, int start, int end) {
        // Entries are 8 bytes apart: start and end as 24-bit numbers, high byte first, then two
        // zero bytes. entry(1, 0x400, 0x403) writes 00 04 00 00 04 03 00 00 at offset 8. The end
        // is the address of the last byte, not one past it.
        put(number * 8, {uint8_t(start >> 16), uint8_t(start >> 8), uint8_t(start), uint8_t(end >> 16),
                         uint8_t(end >> 8), uint8_t(end), 0, 0});
    }
};

// Needs at least n elements in s, since the end iterator is computed without a check.
std::vector<int> head(const std::vector<int>& s, size_t n) { return {s.begin(), s.begin() + n}; }

TEST(Adpcm, StepTableAndStepZeroDifferences) {
    Chip chip;
    ASSERT_EQ(chip.start(SOUND_ADPCM), 0);
    // Recovers the step size from two differences: code 4 adds the whole step to the small part
    // that code 0 already has. For step 0 that is 18 - 2 = 16.
    auto stepval = [](int s) { return adpcm_difference(s, 4) - adpcm_difference(s, 0); };
    EXPECT_EQ((std::vector<int>{stepval(0), stepval(1), stepval(2), stepval(3), stepval(47), stepval(48)}),
              (std::vector<int>{16, 17, 19, 21, 1411, 1552}));
    for (int n = 0; n < 8; ++n) {
        // With a step of 16, the three low bits of the code add 16, 8 and 4 to a constant 2, so
        // code 7 gives 30. Bit 3 only turns the sign.
        EXPECT_EQ(adpcm_difference(0, n), 2 + 4 * n);
        EXPECT_EQ(adpcm_difference(0, n + 8), -(2 + 4 * n));
    }
}

TEST(Adpcm, ChannelsAndBlocksOfEachFrontEnd) {
    struct Case {
        int type;
        int channels;
        std::vector<int> volumes;
    } cases[] = {
        {SOUND_ADPCM, 3, {100, 101, 102}},
        {SOUND_OKIM6295, 8, {150, 150, 150, 150, 151, 151, 151, 151}},
        {SOUND_MSM5205, 2, {90, 91}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(soundnames[c.type]);
        Chip chip;
        ASSERT_EQ(chip.start(c.type), 0);
        EXPECT_EQ(get_play_channels(0), c.channels);
        sound_update();
        ASSERT_EQ(harness::blocks().size(), static_cast<size_t>(c.channels));
        for (int i = 0; i < c.channels; ++i) {
            const Block& b = harness::blocks()[i];
            EXPECT_EQ(b.channel, i);
            EXPECT_EQ(b.length, 133);
            // At 8000 Hz a frame holds 133 whole samples, and 133 * 60 = 7980.
            EXPECT_EQ(b.rate, 7980);
            EXPECT_EQ(b.volume, c.volumes[i]);
        }
    }
}

TEST(Adpcm, TriggeredSamplesDecodeHighNibbleFirstAndStop) {
    struct Case {
        const char* name;
        int bits;
        std::vector<uint8_t> bytes;
        int length;
        // The decoder works on a 12-bit signal; 16-bit output is that value times 16, 8-bit output
        // is it divided by 16. The first code 7 takes the signal from -2 to 28, heard as 448 or 1.
        // In the limited case, the first F at step 1552 takes 2910 from 2047, and -863 / 16 is cut
        // toward zero to -53.
        std::vector<int> samples; // then 0
    } cases[] = {
        {"8-bit", 8, {0x77, 0x77, 0x08, 0x80}, 7, {1, 5, 14, 32, 35, 32, 30, 32}},
        {"16-bit", 16, {0x77, 0x77, 0x08, 0x80}, 7, {448, 1456, 3632, 8320, 8992, 8384, 7840, 8336}},
        {"signal limited to 12 bits", 8, {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0xFF, 0xFF}, 15,
         {1, 5, 14, 32, 71, 127, 127, 127, 127, 127, 127, 127, -53, -128, -128, -128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chip chip(c.bits);
        chip.put(0x400, c.bytes);
        // The wanted sample is second in the list, after one with another trigger value, so it has
        // to be found by its value and not by its position.
        list_entries = {{0x21, 0x000, 3}, {0x22, 0x400, c.length}};
        ASSERT_EQ(chip.start(SOUND_ADPCM), 0);
        ADPCM_trigger(1, 0x22);
        EXPECT_EQ(ADPCM_playing(1), 1);
        sound_update();
        std::vector<int> s = harness::channel_samples(1);
        ASSERT_EQ(s.size(), 133u);
        EXPECT_EQ(head(s, c.samples.size()), c.samples);
        for (size_t i = c.samples.size(); i < s.size(); ++i)
            ASSERT_EQ(s[i], 0) << i;
        // The sample is shorter than the 133 samples of the frame, so the voice must have ended by
        // itself during the update.
        EXPECT_EQ(ADPCM_playing(1), 0);
    }
}

TEST(Adpcm, TriggerRestartsAtTheWritePointAndStopSilences) {
    Chip chip;
    chip.put(0x400, {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77});
    list_entries = {{7, 0x400, 15}};
    ASSERT_EQ(chip.start(SOUND_ADPCM), 0);
    ADPCM_trigger(0, 7);
    harness::set_position(3, 133);
    // The three pending samples are rendered before the restart, which must also reset the signal
    // and step: the output begins again at 1, 5, 14.
    ADPCM_trigger(0, 7); // restarts from the start at sample 3
    harness::set_position(10, 133);
    // Seven samples of the second run, 3 to 9, are kept, and silence begins exactly at sample 10.
    ADPCM_stop(0);
    sound_update();
    std::vector<int> s = harness::channel_samples(0);
    EXPECT_EQ(head(s, 12), (std::vector<int>{1, 5, 14, 1, 5, 14, 32, 71, 127, 127, 0, 0}));
}

TEST(Adpcm, DiagnosticsOfBadCalls) {
    struct Case {
        const char* name;
        int type;
        std::function<void()> call;
        std::string line;
    } cases[] = {
        {"trigger voice 3 of 3", SOUND_ADPCM, [] { ADPCM_trigger(3, 7); },
         "error: ADPCM_trigger() called with channel = 3, but only 3 channels allocated\n"},
        {"trigger voice -1", SOUND_ADPCM, [] { ADPCM_trigger(-1, 7); },
         "error: ADPCM_trigger() called with channel = -1, but only 3 channels allocated\n"},
        {"unknown trigger", SOUND_ADPCM, [] { ADPCM_trigger(0, 0x1234); },
         "warning: ADPCM_trigger() called with unknown trigger = 00001234\n"},
        {"stop voice 5", SOUND_ADPCM, [] { ADPCM_stop(5); },
         "error: ADPCM_stop() called with channel = 5, but only 3 channels allocated\n"},
        {"playing voice 4", SOUND_ADPCM, [] { EXPECT_EQ(ADPCM_playing(4), 0); },
         "error: ADPCM_playing() called with channel = 4, but only 3 channels allocated\n"},
        {"OKIM6295 status of chip 2", SOUND_OKIM6295, [] { EXPECT_EQ(OKIM6295_status_r(2), 15); },
         "error: OKIM6295_status_r() called with chip = 2, but only 2 chips allocated\n"},
        {"OKIM6295 write to chip 2", SOUND_OKIM6295, [] { OKIM6295_data_w(2, 0x81); },
         "error: OKIM6295_data_w() called with chip = 2, but only 2 chips allocated\n"},
        {"MSM5205 reset of chip 2", SOUND_MSM5205, [] { MSM5205_reset_w(2, 0); },
         "error: MSM5205_reset_w() called with chip = 2, but only 2 chips allocated\n"},
        {"MSM5205 data to chip 2", SOUND_MSM5205, [] { MSM5205_data_w(2, 5); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chip chip;
        // Trigger 7 is listed, so the bad voice number is the only thing wrong with the first two
        // calls.
        list_entries = {{7, 0x400, 3}};
        ASSERT_EQ(chip.start(c.type), 0);
        c.call();
        // The whole log is compared, so a bad call writes its one line and nothing else. The
        // MSM5205 data write is ignored without a line.
        EXPECT_EQ(harness::log(), c.line);
    }
}

TEST(Adpcm, OkimStatusOfAChipNotStarted) {
    Chip chip;
    EXPECT_EQ(OKIM6295_status_r(0), 15);
    // The count must be 0 even when an earlier test in the same process had started two chips.
    EXPECT_EQ(harness::log(), "error: OKIM6295_status_r() called with chip = 0, but only 0 chips allocated\n");
}

TEST(Adpcm, OkimStartsStopsAndReportsItsVoices) {
    Chip chip;
    chip.entry(1, 0x400, 0x403);
    chip.put(0x400, {0x77, 0x77, 0x08, 0x80});
    ASSERT_EQ(chip.start(SOUND_OKIM6295), 0);
    // A play command takes two bytes: bit 7 set with the sample number, then the voices in the
    // high nibble. 0x10 picks voice 0, which is bit 0 of that chip's status.
    OKIM6295_data_w(1, 0x81);
    OKIM6295_data_w(1, 0x10); // chip 1 voice 0 = voice 4
    EXPECT_EQ(OKIM6295_status_r(1), 0x01);
    EXPECT_EQ(OKIM6295_status_r(0), 0x00);
    sound_update();
    std::vector<int> s = harness::channel_samples(4);
    // Addresses 0x400 to 0x403 hold eight nibbles, but the length comes out as 2 * 3 = 6, which
    // plays seven. The last nibble is not heard, and the eighth sample is already silent.
    EXPECT_EQ(head(s, 8), (std::vector<int>{1, 5, 14, 32, 35, 32, 30, 0}));
    EXPECT_EQ(OKIM6295_status_r(1), 0x00);

    // A long sample on voices 1 and 3, then a stop of voice 1 only.
    chip.entry(2, 0x500, 0x5FF);
    OKIM6295_data_w(0, 0x82);
    // 0xA0 has bits 5 and 7 set, so voices 1 and 3 start together and the status reads 0x0A.
    OKIM6295_data_w(0, 0xA0);
    EXPECT_EQ(OKIM6295_status_r(0), 0x0A);
    OKIM6295_data_w(0, 0x10); // bits 3-6 clear but bit 4: voice 1 stops
    EXPECT_EQ(OKIM6295_status_r(0), 0x08);
    OKIM6295_data_w(0, 0x07); // no voice bits: nothing
    EXPECT_EQ(OKIM6295_status_r(0), 0x08);
    OKIM6295_data_w(0, 0x82);
    OKIM6295_data_w(0, 0x0F); // start without voice bits only clears the latch
    // Were sample 2 still latched, this byte would start voice 2. Since the latch is clear, it is
    // read as a stop, where bits 3 to 6 stand for voices 0 to 3, and bit 6 stops voice 3.
    OKIM6295_data_w(0, 0x40); // a stop byte again: voice 3 stops
    EXPECT_EQ(OKIM6295_status_r(0), 0x00);
    EXPECT_EQ(harness::log(), "");
}

TEST(Adpcm, MsmRingFollowsTheWriterAndHoldsItsLastOutput) {
    Chip chip;
    chip.msm.vclk = [](int) {};
    ASSERT_EQ(chip.start(SOUND_MSM5205), 0);
    // One pulse timer serves both chips, running at the 8000 Hz of the record.
    ASSERT_EQ(harness::pulses().size(), 1u);
    EXPECT_DOUBLE_EQ(harness::pulses()[0].period, 1.0 / 8000);
    EXPECT_EQ(harness::pulses()[0].param, 0);

    MSM5205_data_w(1, 7); // not playing: dropped
    // Writing 0 to the reset line starts the voice; data written before that, such as the 7 above,
    // must not show up in the output.
    MSM5205_reset_w(1, 0);
    for (int n : {7, 7, 7, 7, 0, 8, 8, 0})
        MSM5205_data_w(1, n);
    harness::set_position(8, 133);
    MSM5205_reset_w(1, 0); // already playing: no restart
    harness::set_position(0, 1);
    sound_update();
    std::vector<int> s = harness::channel_samples(1);
    // Nine nibbles: the eight written, then the next ring nibble (0), held.
    std::vector<int> want = {1, 5, 14, 32, 35, 32, 30, 32, 34};
    EXPECT_EQ(head(s, 9), want);
    for (size_t i = 9; i < s.size(); ++i)
        ASSERT_EQ(s[i], 34) << i;
    // Running out of fresh nibbles does not end an MSM5205 voice; only the reset line does.
    EXPECT_EQ(ADPCM_playing(1), 1);

    MSM5205_reset_w(1, 1);
    sound_update();
    std::vector<int> after = harness::channel_samples(1);
    // channel_samples joins the blocks of both frames, so the second frame starts at index 133.
    for (size_t i = 133; i < after.size(); ++i)
        ASSERT_EQ(after[i], 0) << i;
    EXPECT_EQ(harness::log(), "");
}

// The region is a vector of exactly its length, so ASan sees any read past it.
TEST(Adpcm, RegionDataPointingOutsideStartsNothing) {
    struct Case {
        const char* name;
        int type;
        int sample; // OKIM6295 sample number or ADPCM trigger value
        // Runs on a Chip that is already built but not started. Resizing to 0x3FC leaves only half
        // of entry 0x7F, which begins at 0x7F * 8 = 0x3F8.
        std::function<void(Chip&)> setup;
        // When false, the region is registered without its length. With no bound to check against,
        // even a sample well inside the data must be refused.
        bool record_length;
        std::string line;
    } cases[] = {
        {"OKIM6295 entry past the region", SOUND_OKIM6295, 0x7F, [](Chip& c) { c.region.resize(0x3FC); }, true,
         "error: OKIM6295 #0 sample 127 lies outside region 1\n"},
        {"OKIM6295 start above end", SOUND_OKIM6295, 3, [](Chip& c) { c.entry(3, 0x500, 0x4FF); }, true,
         "error: OKIM6295 #0 sample 3 lies outside region 1\n"},
        {"OKIM6295 end at the length", SOUND_OKIM6295, 3, [](Chip& c) { c.entry(3, 0x700, 0x800); }, true,
         "error: OKIM6295 #0 sample 3 lies outside region 1\n"},
        {"OKIM6295 region without a length", SOUND_OKIM6295, 3, [](Chip& c) { c.entry(3, 0x400, 0x403); }, false,
         "error: OKIM6295 #0 sample 3 lies outside region 1\n"},
        {"ADPCM last byte past the region", SOUND_ADPCM, 9, [](Chip&) { list_entries = {{9, 0x7F0, 32}}; }, true,
         "error: ADPCM_trigger() sample 00000009 lies outside region 1\n"},
        {"ADPCM negative offset", SOUND_ADPCM, 9, [](Chip&) { list_entries = {{9, -4, 2}}; }, true,
         "error: ADPCM_trigger() sample 00000009 lies outside region 1\n"},
        {"ADPCM region without a length", SOUND_ADPCM, 9, [](Chip&) { list_entries = {{9, 0x10, 2}}; }, false,
         "error: ADPCM_trigger() sample 00000009 lies outside region 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chip chip;
        list_entries = {};
        c.setup(chip);
        // Registered again because setup may have changed the size, and to apply the case's choice
        // about the length.
        speech_harness::set_region(REGION, chip.region, c.record_length);
        ASSERT_EQ(chip.start(c.type), 0);
        if (c.type == SOUND_OKIM6295) {
            OKIM6295_data_w(0, 0x80 | c.sample);
            // Asks for all four voices at once, yet the log may hold only one line for the refused
            // sample.
            OKIM6295_data_w(0, 0xF0);
            EXPECT_EQ(OKIM6295_status_r(0), 0);
        } else {
            ADPCM_trigger(0, c.sample);
            EXPECT_EQ(ADPCM_playing(0), 0);
        }
        EXPECT_EQ(harness::log(), c.line);
        // Renders a frame after the refusal, so a voice that had started anyway would read its
        // data here and be heard or caught.
        sound_update();
        for (int s : harness::channel_samples(0))
            ASSERT_EQ(s, 0);
    }
}

TEST(Adpcm, SoundOffStillEndsOkimSamplesAndStreamsNothing) {
    Chip chip(8, 0);
    chip.entry(1, 0x400, 0x403);
    list_entries = {{7, 0x400, 3}};
    ASSERT_EQ(chip.start(SOUND_OKIM6295), 0);
    OKIM6295_data_w(0, 0x81);
    OKIM6295_data_w(0, 0x10);
    EXPECT_EQ(OKIM6295_status_r(0), 1);
    sound_update();
    // The status bit must clear though nothing is streamed, or a program waiting for the voice to
    // finish would wait forever.
    EXPECT_EQ(OKIM6295_status_r(0), 0);
    // Later frames keep rendering inside the chip's own buffer.
    OKIM6295_data_w(0, 0x81);
    OKIM6295_data_w(0, 0x10);
    sound_update();
    sound_update();
    EXPECT_EQ(OKIM6295_status_r(0), 0);
    EXPECT_TRUE(harness::blocks().empty());
}

TEST(Adpcm, TriggersAreIgnoredWithSoundOff) {
    Chip chip(8, 0);
    chip.put(0x400, {0x77});
    list_entries = {{7, 0x400, 1}};
    ASSERT_EQ(chip.start(SOUND_ADPCM), 0);
    ADPCM_trigger(0, 7);
    // Unlike the OKIM6295 voices above, an ADPCM voice does not start at all at sample rate 0,
    // although trigger 7 is listed. The call is dropped without a log line.
    EXPECT_EQ(ADPCM_playing(0), 0);
    EXPECT_EQ(harness::log(), "");
}

// Number of allocations that still succeed. Once it reaches 0 it stays there, so each later
// request fails too; the initial -1 lets requests through.
int allocations_left = -1;
void* failing_alloc(size_t bytes) {
    if (allocations_left == 0)
        return nullptr;
    --allocations_left;
    return std::malloc(bytes);
}

// Every allocation fails in turn; LeakSanitizer reports what a failed start
// would keep.
TEST(Adpcm, FailedStartsReleaseWhatTheyTook) {
    struct Case {
        int type;
        // Pins the exact count: the start must fail for each budget from 0 to one less than this,
        // and succeed with exactly this many. A player that gains or loses an allocation needs its
        // number changed here.
        int allocations; // taken by a start that succeeds
    } cases[] = {{SOUND_ADPCM, 9}, {SOUND_OKIM6295, 8}, {SOUND_MSM5205, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(soundnames[c.type]);
        for (int k = 0; k < c.allocations; ++k) {
            SCOPED_TRACE(k);
            Chip chip;
            chip.msm.vclk = [](int) {};
            list_entries = {};
            allocations_left = k;
            adpcm_alloc = failing_alloc;
            EXPECT_EQ(chip.start(c.type), 1);
            // Restored straight after the start, so nothing that runs later meets the failing
            // allocator.
            adpcm_alloc = std::malloc;
            // vclk is set, so an MSM5205 start that succeeds would create a pulse timer; a failed
            // one must leave none behind.
            EXPECT_TRUE(harness::pulses().empty());
        }
        Chip chip;
        allocations_left = c.allocations;
        adpcm_alloc = failing_alloc;
        EXPECT_EQ(chip.start(c.type), 0);
        adpcm_alloc = std::malloc;
    }
}

TEST(Adpcm, StartFailsOutsideTheVoiceLimits) {
    struct Case {
        const char* name;
        int type;
        int num;
    } cases[] = {
        {"ADPCM 0", SOUND_ADPCM, 0},   {"ADPCM 9", SOUND_ADPCM, 9},         {"OKIM6295 3", SOUND_OKIM6295, 3},
        {"OKIM6295 0", SOUND_OKIM6295, 0}, {"MSM5205 9", SOUND_MSM5205, 9}, {"MSM5205 -1", SOUND_MSM5205, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chip chip;
        // All three records get the count, though only the one chosen by c.type is read. For the
        // OKIM6295 it counts chips, so 3 would mean twelve voices.
        chip.adpcm.num = chip.oki.num = chip.msm.num = c.num;
        EXPECT_EQ(chip.start(c.type), 1);
    }
}

} // namespace

// Sample channels and phoneme speech: what reaches the host's channels and
// the diagnostics of calls outside the reserved channels and the set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/osdepend.h"
#include "sound/samples.h"
#include "sound/sndintrf.h"
#include "sound/tests/harness.h"
#include "sound/tms5220_intf.h"

namespace harness {

// The third member, given as nullptr in the expected calls, is left out of the comparison. The
// operator sits in the namespace of SampleCall so that argument-dependent lookup finds it when
// vectors of calls are compared.
bool operator==(const SampleCall& a, const SampleCall& b) {
    return a.kind == b.kind && a.channel == b.channel && a.length == b.length && a.freq == b.freq &&
           a.volume == b.volume && a.loop == b.loop;
}
// GoogleTest finds this through the argument's namespace and uses it to print calls when a
// comparison fails.
void PrintTo(const SampleCall& c, std::ostream* os) {
    *os << "{kind " << c.kind << ", ch " << c.channel << ", len " << c.length << ", freq " << c.freq << ", vol "
        << c.volume << ", loop " << c.loop << "}";
}

} // namespace harness

namespace {

using Call = harness::SampleCall;

// The null entry ends the list. "gone" is never loaded, so sample 2 is an empty slot that still
// counts towards the set's total of 3.
const char* names[] = {"shot", "boom", "gone", nullptr};

// The samples go before the set that holds their pointers. An empty slot needs no check, since
// std::free() accepts null.
void free_set(SampleSet* set) {
    if (!set)
        return;
    for (int i = 0; i < set->total; ++i)
        std::free(set->sample[i]);
    std::free(set);
}

// A speech chip in slot 0 takes channel 0, so the sample channels start at 1.
struct Channels {
    TMS5220Interface speech{640000, 255, nullptr};
    SamplesInterface intf{3};
    // The named samples must be loaded before readsamples() asks for them. EXPECT_EQ is used
    // because the ASSERT macros return from the function, which a constructor does not allow.
    explicit Channels(int sample_rate = 22000) {
        harness::reset(sample_rate);
        harness::load_samples({"shot", "boom"});
        Machine->samples = readsamples(names, "game");
        harness::driver().sound[0] = {SOUND_TMS5220, &speech};
        harness::driver().sound[1] = {SOUND_SAMPLES, &intf};
        EXPECT_EQ(sound_start(), 0);
    }
    // The sound stops while the sample set still exists. The set is taken from Machine->samples,
    // so a test may free it early if it also sets that pointer to null.
    ~Channels() {
        sound_stop();
        free_set(Machine->samples);
        Machine->samples = nullptr;
    }
};

// Host channels are one above the sample channels, and sample n is recognised by the length -(n +
// 1), so sample 1 on channel 0 arrives as channel 1, length -2. The cases also fix the order of
// checks in sample_start(): an empty slot ends the call silently, then the channel is checked, and
// the sample number last.
TEST(Samples, CallsReachTheirHostChannelOrLogTheirError) {
    struct Case {
        const char* name;
        std::function<void()> call;
        std::vector<Call> calls;
        std::string log;
    } cases[] = {
        {"start", [] { sample_start(0, 1, 1); }, {{Call::PLAY, 1, nullptr, -2, 11025, 200, 1}}, ""},
        {"adjust", [] { sample_adjust(2, 9000, 100); }, {{Call::ADJUST, 3, nullptr, 0, 9000, 100, 0}}, ""},
        {"stop", [] { sample_stop(1); }, {{Call::STOP, 2, nullptr, 0, 0, 0, 0}}, ""},
        {"a missing sample, even on a bad channel", [] { sample_start(7, 2, 0); }, {}, ""},
        {"start on channel 3", [] { sample_start(3, 0, 0); }, {},
         "error: sample_start() called with channel = 3, but only 3 channels allocated\n"},
        {"the channel error comes first", [] { sample_start(-1, 9, 0); }, {},
         "error: sample_start() called with channel = -1, but only 3 channels allocated\n"},
        {"start of sample 3", [] { sample_start(0, 3, 0); }, {},
         "error: sample_start() called with samplenum = 3, but only 3 samples available\n"},
        {"start of sample -1", [] { sample_start(0, -1, 0); }, {},
         "error: sample_start() called with samplenum = -1, but only 3 samples available\n"},
        {"adjust on channel -1", [] { sample_adjust(-1, 1, 1); }, {},
         "error: sample_adjust() called with channel = -1, but only 3 channels allocated\n"},
        {"stop on channel 3", [] { sample_stop(3); }, {},
         "error: sample_stop() called with channel = 3, but only 3 channels allocated\n"},
        {"playing on channel 4", [] { EXPECT_EQ(sample_playing(4), 0); }, {},
         "error: sample_playing() called with channel = 4, but only 3 channels allocated\n"},
        {"playing follows the host's -1", [] { sample_start(0, 0, 1); EXPECT_EQ(sample_playing(0), 0); },
         {{Call::PLAY, 1, nullptr, -1, 11025, 200, 1}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new setup, so the call list and the log hold only what that case
        // caused.
        Channels ch;
        EXPECT_EQ(get_play_channels(0), 4);
        c.call();
        EXPECT_EQ(harness::sample_calls(), c.calls);
        EXPECT_EQ(harness::log(), c.log);
    }
}

TEST(Samples, SoundOffOrNoSetReachesNothing) {
    {
        // The inner scope ends this setup before the next begins, because both own
        // Machine->samples and the running sound. Even the call on channel 9 must leave the log
        // empty while sound is off.
        Channels ch(0);
        sample_start(0, 0, 0);
        sample_adjust(0, 1, 1);
        sample_stop(0);
        sample_start(9, 0, 0);
        EXPECT_EQ(sample_playing(0), 0);
        EXPECT_TRUE(harness::sample_calls().empty());
        EXPECT_EQ(harness::log(), "");
    }
    Channels ch;
    free_set(Machine->samples);
    Machine->samples = nullptr;
    sample_start(0, 0, 0);
    sample_adjust(0, 1, 1);
    EXPECT_TRUE(harness::sample_calls().empty());
}

// The top two bits of a byte are the intonation and the low six the phoneme: 0xC0 is phoneme 0 at
// intonation 3. That raises the frequency from 8000 to 8768 and the volume from 230 to 254.
// Phoneme 63 (0x3F) first stops the channel and then plays its own sample, of length -64; the
// missing A1 is only logged.
TEST(Samples, PhonemesPlayAtTheirIntonation) {
    harness::reset(22000);
    harness::load_samples({"EH3", "STOP"});
    sh_votrax_start(5);
    EXPECT_EQ(harness::samples_game(), "votrax");
    votrax_w(0xC0);
    votrax_w(0x05); // A1, not loaded
    votrax_w(0x3F);
    EXPECT_EQ(votrax_status_r(), -1);
    sh_votrax_stop();
    EXPECT_EQ(harness::log(), "Speech : EH3 at intonation 3\nSpeech : A1 at intonation 0\nSpeech : STOP at intonation 0\n");
    EXPECT_EQ(harness::sample_calls(), (std::vector<Call>{{Call::PLAY, 5, nullptr, -1, 8768, 254, 0},
                                                          {Call::STOP, 5, nullptr, 0, 0, 0, 0},
                                                          {Call::PLAY, 5, nullptr, -64, 8000, 230, 0}}));
}

// 0x40 is phoneme 0 without a sample and reaches nothing. 0x7F is phoneme 63 at intonation 1,
// which still stops the channel, so exactly one call is expected.
TEST(Samples, PhonemesWithoutLoadedSamplesOnlyStop) {
    harness::reset(22000);
    harness::load_samples({}, true);
    sh_votrax_start(2);
    votrax_w(0x40);
    votrax_w(0x7F);
    sh_votrax_stop();
    EXPECT_EQ(harness::sample_calls(), (std::vector<Call>{{Call::STOP, 2, nullptr, 0, 0, 0, 0}}));
}

} // namespace

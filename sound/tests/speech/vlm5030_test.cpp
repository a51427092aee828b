// VLM5030: phrases from a speech ROM fed to the TMS5220 core, phrases as
// samples without one, the pins, and phrase tables pointing outside the ROM.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/osdepend.h"
#include "sound/sndintrf.h"
#include "sound/tests/harness.h"
#include "sound/tests/speech/speech_harness.h"
#include "sound/tms5220_intf.h"
#include "sound/vlm5030.h"

namespace {

constexpr int ROM_REGION = 2;
constexpr int SPEECH_FRAME = 133;

// The utterance of the TMS5220 tests without its Speak External byte.
const std::vector<uint8_t> phrase = {0x47, 0xE9, 0x32, 0xCC, 0xCD, 0x6C, 0x4F, 0x2F, 0x00, 0xC5, 0x68, 0xC2, 0x03};

struct Speech {
    std::vector<uint8_t> rom = std::vector<uint8_t>(0x200, 0);
    VLM5030Interface intf{0, 0, ROM_REGION, 0};
    explicit Speech(int sample_rate = 22000) {
        harness::reset(sample_rate);
        // Phrases 2 and 3: 0x0100 up to 0x010D.
        rom[2] = 0x01;
        rom[3] = 0x00;
        rom[4] = 0x01;
        rom[5] = 0x0D;
        std::copy(phrase.begin(), phrase.end(), rom.begin() + 0x100);
        harness::driver().sound[0] = {SOUND_VLM5030, &intf};
    }
    int start() {
        speech_harness::set_region(ROM_REGION, rom);
        return sound_start();
    }
    ~Speech() { sound_stop(); }
    void say(int p, double fraction = 0.1) {
        VLM5030_data_w(0, p);
        harness::set_position(0, 1);
        VLM5030_ST(1);
        harness::set_position(static_cast<int64_t>(fraction * 1000), 1000);
        VLM5030_ST(0);
    }
    std::vector<int> frames(int n) {
        harness::set_position(0, 1);
        for (int f = 0; f < n; ++f)
            sound_update();
        return harness::channel_samples(0);
    }
};

TEST(Vlm5030, RomPhrasesSpeakThroughTheTms5220Channel) {
    for (int p : {2, 3}) {
        SCOPED_TRACE(p);
        Speech chip;
        ASSERT_EQ(chip.start(), 0);
        EXPECT_EQ(get_play_channels(0), 2);
        VLM5030_data_w(0, p);
        VLM5030_ST(1);
        EXPECT_EQ(VLM5030_BSY(), 1);
        harness::set_position(1, 10);
        VLM5030_ST(0);
        EXPECT_EQ(VLM5030_BSY(), 0); // every byte went to the FIFO
        std::vector<int> s = chip.frames(8);
        ASSERT_EQ(s.size(), 8u * SPEECH_FRAME);
        EXPECT_EQ(std::vector<int>(s.begin() + 1, s.begin() + 5), (std::vector<int>{13, -14, 15, -25}));
        EXPECT_EQ(std::vector<int>(s.begin() + 36, s.begin() + 40), (std::vector<int>{12, -14, 15, -25}));
        for (size_t i = 800; i < s.size(); ++i)
            ASSERT_EQ(s[i], 0) << i;
        EXPECT_TRUE(harness::channel_samples(1).empty());
        EXPECT_EQ(harness::log(), "");
    }
}

TEST(Vlm5030, FeedingWaitsForTenSamplesAndForTheFifo) {
    Speech chip;
    // Phrase 4 runs on from phrase 2's end: 40 bytes of silent frames, more
    // than the FIFO holds.
    chip.rom[6] = 0x01;
    chip.rom[7] = 0x35;
    ASSERT_EQ(chip.start(), 0);
    chip.say(4, 0.02); // 7 samples in: 0x60 only
    EXPECT_EQ(VLM5030_BSY(), 1);
    EXPECT_EQ(tms5220_ready_r(0), 1);
    harness::set_position(1, 10);
    EXPECT_EQ(VLM5030_BSY(), 1); // the FIFO filled before the phrase ended
    EXPECT_EQ(tms5220_ready_r(0), 0);
    int f = 0;
    for (; f < 120 && VLM5030_BSY(); ++f) {
        chip.frames(1);
        harness::set_position(1, 2);
    }
    EXPECT_EQ(VLM5030_BSY(), 0);
    // A silent frame takes 4 bits, so a byte leaves the FIFO every 400 speech
    // samples: the 25 bytes after the first 15 need about 75 video frames.
    EXPECT_GE(f, 70);
    EXPECT_LE(f, 76);
}

TEST(Vlm5030, AnEndNotAboveTheStartFeedsOneByte) {
    Speech chip;
    chip.rom[4] = 0x00;
    chip.rom[5] = 0x80; // end 0x0080 below start 0x0100
    ASSERT_EQ(chip.start(), 0);
    chip.say(2);
    EXPECT_EQ(VLM5030_BSY(), 0);
    EXPECT_EQ(harness::log(), "");
}

TEST(Vlm5030, ResetWhileBusyClearsBsyAndStopsItsChannel) {
    Speech chip;
    ASSERT_EQ(chip.start(), 0);
    VLM5030_ST(1);
    EXPECT_EQ(VLM5030_BSY(), 1);
    VLM5030_RST(1);
    EXPECT_EQ(VLM5030_BSY(), 0);
    VLM5030_RST(0);
    ASSERT_EQ(harness::sample_calls().size(), 1u);
    EXPECT_EQ(harness::sample_calls()[0].kind, harness::SampleCall::STOP);
    EXPECT_EQ(harness::sample_calls()[0].channel, 1);
    VLM5030_VCU(1);
    EXPECT_EQ(VLM5030_vcu_level(), 1);
}

TEST(Vlm5030, WithoutARomPhrasesAreSamples) {
    const char* names[] = {"a", "b", "c", nullptr};
    Speech chip;
    chip.intf.region = -1;
    harness::load_samples({"a", "b", "c"});
    Machine->samples = readsamples(names, "game");
    ASSERT_EQ(sound_start(), 0);
    EXPECT_EQ(get_play_channels(0), 1);
    chip.say(5);
    ASSERT_EQ(harness::sample_calls().size(), 1u);
    const harness::SampleCall& c = harness::sample_calls()[0];
    EXPECT_EQ(c.kind, harness::SampleCall::PLAY);
    EXPECT_EQ(c.channel, 0);
    EXPECT_EQ(c.length, -3); // sample 2
    EXPECT_EQ(c.loop, 0);
    EXPECT_EQ(VLM5030_BSY(), 0); // the host's -1 status ends it at once
    chip.say(7);                 // sample 3 is past the set: nothing plays
    EXPECT_EQ(harness::sample_calls().size(), 1u);
    chip.frames(1);
    EXPECT_TRUE(harness::blocks().empty());
    for (int i = 0; i < Machine->samples->total; ++i)
        std::free(Machine->samples->sample[i]);
    std::free(Machine->samples);
    Machine->samples = nullptr;
}

TEST(Vlm5030, PhraseTablesPointingOutsideTheRomFeedNothing) {
    struct Case {
        const char* name;
        std::function<void(Speech&)> setup;
        int phrase;
        bool record_length;
    } cases[] = {
        {"table entry past the ROM", [](Speech& c) { c.rom.resize(5); }, 2, true},
        {"odd phrase, entry past the ROM", [](Speech& c) { c.rom.resize(0x40); }, 0x3F, true},
        {"start past the ROM", [](Speech& c) { c.rom.resize(0x100); }, 2, true},
        {"end past the ROM", [](Speech& c) { c.rom.resize(0x10C); }, 2, true},
        {"ROM without a recorded length", [](Speech&) {}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Speech chip;
        c.setup(chip);
        speech_harness::set_region(ROM_REGION, chip.rom, c.record_length);
        ASSERT_EQ(sound_start(), 0);
        chip.say(c.phrase);
        EXPECT_EQ(VLM5030_BSY(), 0);
        EXPECT_EQ(harness::log(),
                  "error: VLM5030 phrase " + std::to_string(c.phrase) + " lies outside the speech ROM\n");
        EXPECT_EQ(tms5220_status_r(0), 0x40); // no Speak External reached it
        for (int v : chip.frames(2))
            ASSERT_EQ(v, 0);
    }
}

TEST(Vlm5030, ARomStillBusyAtItsEndStopsFeeding) {
    Speech chip;
    chip.rom.resize(0x10D); // the phrase ends with the ROM
    ASSERT_EQ(chip.start(), 0);
    chip.say(2);
    EXPECT_EQ(VLM5030_BSY(), 0);
    VLM5030_ST(1); // busy again with the address at the ROM's end
    harness::set_position(9, 10);
    EXPECT_EQ(VLM5030_BSY(), 0);
}

TEST(Vlm5030, StartFailsForARegionNotRecorded) {
    Speech chip;
    chip.intf.region = 5;
    EXPECT_EQ(sound_start(), 1);
}

TEST(Vlm5030, SoundOffDropsBsyAtStFalling) {
    Speech chip(0);
    ASSERT_EQ(chip.start(), 0);
    chip.say(2);
    EXPECT_EQ(VLM5030_BSY(), 0);
    chip.frames(2);
    EXPECT_TRUE(harness::blocks().empty());
    EXPECT_TRUE(harness::sample_calls().empty());
}

} // namespace

// TMS5220 speech: one utterance of every frame kind, rendered through the
// sound interface, checked at its samples, its silence and its interrupts.
#include <gtest/gtest.h>

#include <vector>

#include "sound/sndintrf.h"
#include "sound/tests/harness.h"
#include "sound/tms5220.h"
#include "sound/tms5220_intf.h"

namespace {

constexpr int FRAME = 133; // 640 kHz / 80 / 60

// Speak External, then a voiced frame (energy 321, pitch 35), a repeat
// frame (161, 47), an unvoiced frame (40), a silent frame and a stop frame.
const std::vector<int> utterance = {0x60, 0x47, 0xE9, 0x32, 0xCC, 0xCD, 0x6C,
                                    0x4F, 0x2F, 0x00, 0xC5, 0x68, 0xC2, 0x03};

int irqs = 0;
void count_irq() { ++irqs; }

struct Speech {
    TMS5220Interface intf{640000, 180, count_irq};
    explicit Speech(int sample_rate = 22000) {
        harness::reset(sample_rate);
        harness::driver().sound[0] = {SOUND_TMS5220, &intf};
        irqs = 0;
        EXPECT_EQ(sound_start(), 0);
    }
    ~Speech() { sound_stop(); }
    void write(const std::vector<int>& bytes) {
        for (int b : bytes)
            tms5220_data_w(0, b);
    }
    // Status read at sample `at` of the frame.
    int status_at(int at) {
        harness::set_position(at, FRAME);
        return tms5220_status_r(0);
    }
    void end_frame() {
        harness::set_position(0, 1);
        sound_update();
    }
};

TEST(Tms5220, UtteranceSamplesChirpRepeatAndSilence) {
    Speech chip;
    chip.write(utterance);
    for (int f = 0; f < 8; ++f)
        chip.end_frame();
    ASSERT_EQ(harness::blocks().size(), 8u);
    for (const Block& b : harness::blocks()) {
        EXPECT_EQ(b.length, FRAME);
        EXPECT_EQ(b.rate, FRAME * 60);
        EXPECT_EQ(b.volume, 180);
    }
    std::vector<int> s = harness::channel_samples(0);
    EXPECT_EQ(std::vector<int>(s.begin() + 1, s.begin() + 5), (std::vector<int>{13, -14, 15, -25}));
    EXPECT_EQ(s[12], 31);
    // The next pitch period starts the chirp again 35 samples on.
    EXPECT_EQ(std::vector<int>(s.begin() + 36, s.begin() + 40), (std::vector<int>{12, -14, 15, -25}));
    for (size_t i = 800; i < s.size(); ++i)
        ASSERT_EQ(s[i], 0) << i;
    int loud = 0;
    for (int i = 400; i < 600; ++i)
        loud += s[i] != 0;
    EXPECT_GT(loud, 100); // the unvoiced frame's noise
}

// Reads the status at sample `at` of the utterance, in the frame it falls in.
void check_interrupts(int sample_rate) {
    Speech chip(sample_rate);
    chip.write(utterance);
    EXPECT_EQ(irqs, 0);
    EXPECT_EQ(chip.status_at(1), 0xC0); // sample 0 rendered
    EXPECT_EQ(irqs, 2);                 // Speak External taken, FIFO at 7 bytes
    EXPECT_EQ(tms5220_int_r(0), 0);
    const int stop = 1000;
    for (int sample = 2; sample <= stop + 1; ++sample) {
        const int at = sample % FRAME;
        if (at == 0) {
            chip.end_frame();
            continue;
        }
        SCOPED_TRACE(sample);
        const int status = chip.status_at(at);
        if (sample <= stop) {
            ASSERT_EQ(status, 0xC0);
            ASSERT_EQ(irqs, 2);
        } else {
            ASSERT_EQ(status, 0x40);
            ASSERT_EQ(irqs, 3);
        }
    }
}

TEST(Tms5220, InterruptsAndTalkStatusFallAtTheStopFrame) { check_interrupts(22000); }

TEST(Tms5220, SoundOffStillSpeaksOnStatusReadsAndStreamsNothing) {
    check_interrupts(0);
    EXPECT_TRUE(harness::blocks().empty());
}

TEST(Tms5220, SoundOffFrameUpdatesAloneDrainTheFifo) {
    Speech chip(0);
    chip.write(utterance);
    for (int f = 0; f < 8; ++f)
        chip.end_frame();
    EXPECT_EQ(irqs, 3);
    EXPECT_EQ(tms5220_status_r(0), 0x40);
    EXPECT_TRUE(harness::blocks().empty());
}

TEST(Tms5220, FifoAndReadyLine) {
    Speech chip;
    for (int i = 0; i < 14; ++i)
        tms5220_data_w(0, 0x00);
    EXPECT_EQ(tms5220_ready_r(0), 1);
    tms5220_data_w(0, 0x00);
    EXPECT_EQ(tms5220_ready_r(0), 0);
    tms5220_data_w(0, 0x00);
    tms5220_data_w(0, 0x60); // the FIFO is full: dropped
    // Idle: every byte is taken as a command without effect.
    EXPECT_EQ(chip.status_at(0), 0x40);
    EXPECT_EQ(irqs, 1); // the FIFO fell below 8 bytes
    chip.end_frame();
    EXPECT_TRUE(std::all_of(harness::blocks()[0].samples.begin(), harness::blocks()[0].samples.end(),
                            [](int v) { return v == 0; }));
}

TEST(Tms5220, SpeakExternalWaitsForNineBytesThenUnderrunEndsSpeech) {
    Speech chip;
    chip.write({0x60, 0x47, 0xE9, 0x32, 0xCC, 0xCD, 0x6C, 0x4F, 0x2F});
    EXPECT_EQ(chip.status_at(0), 0x20); // waiting, 8 bytes queued
    EXPECT_EQ(irqs, 1);
    chip.end_frame();
    for (int v : harness::channel_samples(0))
        ASSERT_EQ(v, 0);
    // A ninth queued byte lets it talk, until the data runs out mid-frame.
    chip.write({0x00, 0x00});
    for (int f = 0; f < 6; ++f)
        chip.end_frame();
    EXPECT_EQ(tms5220_status_r(0), 0x60); // talk status fell at the underrun
    EXPECT_EQ(tms5220_int_r(0), 0);
    std::vector<int> s = harness::channel_samples(0);
    EXPECT_EQ(std::vector<int>(s.begin() + FRAME + 1, s.begin() + FRAME + 5), (std::vector<int>{13, -14, 15, -25}));
}

} // namespace

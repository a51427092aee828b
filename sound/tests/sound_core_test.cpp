// The sound core's walks, channel hand-out and failure release, and the
// sound latches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/ay8910.h"
#include "sound/dac.h"
#include "sound/nes_psg.h"
#include "sound/sn76496.h"
#include "sound/sndintrf.h"
#include "sound/soundlatch.h"
#include "sound/tests/harness.h"

namespace {

// The interface records of the six systems, as their drivers hold them.
const NESInterface nes_psg = {1, 21477270, {255, 0}};
// Every slot in this file goes through sound_start, which hands out mixer channels in slot order.
// Paired with nes_psg in slot 0, this DAC is therefore expected on channel 1.
const DACInterface nes_dac = {1, 441000, {255, 255}, {1, 1}};
const AY8910Interface cgenie_ay = {1, 2000000, {255}, {}, {}, {}, {}, {}};
const DACInterface cgenie_dac = {1, 11025, {160, 0}, {0, 0}};
const DACInterface trs80_dac = {1, 22450, {255, 0}, {0, 0}};
const SN76496Interface coleco_sn = {1, 3579545, {255, 0, 0, 0}};
// The volume of 510 is not expected at the mixer: the systems table wants 255 for this block. The
// SN76496 tests show where the excess goes, with the loudest 16-bit level rising from 8191 to
// 16383.
const SN76496Interface megadrive_sn = {1, 4289772, {510, 510, 0, 0}};

struct SystemSound {
    const char* name;
    std::vector<MachineSound> slots;
    // Entry i describes block i of one frame as channel number, then volume. Its size doubles as
    // the number of channels the start must have taken.
    std::vector<std::pair<int, int>> channel_volume; // per block of a frame
};

const std::vector<SystemSound> systems = {
    {"NES", {{SOUND_NES, &nes_psg}, {SOUND_DAC, &nes_dac}}, {{0, 255}, {1, 255}}},
    {"ColecoVision", {{SOUND_SN76496, &coleco_sn}}, {{0, 255}}},
    {"Megadrive", {{SOUND_SN76496, &megadrive_sn}}, {{0, 255}}},
    {"Colour Genie", {{SOUND_AY8910, &cgenie_ay}, {SOUND_DAC, &cgenie_dac}}, {{0, 255}, {1, 160}}},
    {"TRS-80 Model I", {{SOUND_DAC, &trs80_dac}}, {{0, 255}}},
    {"TRS-80 Model III", {{SOUND_DAC, &trs80_dac}}, {{0, 255}}},
};

// Entries past MAX_SOUND are dropped, and driver slots beyond the list are left as they are. Each
// test calls harness::reset before it installs, and sound_start must come after it.
void install(const std::vector<MachineSound>& slots) {
    for (size_t i = 0; i < slots.size() && i < MAX_SOUND; ++i)
        harness::driver().sound[i] = slots[i];
}

TEST(SoundCore, SystemRecordsTakeTheirChannelsAndStreamFullFrames) {
    for (const SystemSound& sys : systems) {
        SCOPED_TRACE(sys.name);
        harness::reset(22000);
        install(sys.slots);
        ASSERT_EQ(sound_start(), 0);
        sound_update();
        const auto& b = harness::blocks();
        ASSERT_EQ(b.size(), sys.channel_volume.size());
        for (size_t i = 0; i < b.size(); ++i) {
            EXPECT_EQ(b[i].channel, sys.channel_volume[i].first);
            EXPECT_EQ(b[i].volume, sys.channel_volume[i].second);
            // A request for 22000 Hz streams at 21960 Hz because a frame holds a whole number of
            // samples: 22000 / 60 is cut to 366, and 366 * 60 = 21960.
            EXPECT_EQ(b[i].length, 366);
            EXPECT_EQ(b[i].rate, 21960);
            EXPECT_EQ(b[i].bits, 8);
        }
        EXPECT_EQ(harness::audio_updates(), 1);
        // Asking for 0 channels returns the next free number without taking one, so after a start
        // from 0 it equals the count handed out.
        EXPECT_EQ(get_play_channels(0), static_cast<int>(sys.channel_volume.size()));
        sound_stop();
    }
}

TEST(SoundCore, SampleRateZeroStartsEverythingAndHandsNothingOver) {
    for (const SystemSound& sys : systems) {
        SCOPED_TRACE(sys.name);
        harness::reset(0);
        install(sys.slots);
        ASSERT_EQ(sound_start(), 0);
        // Half a frame is pending here, so a write that caught up its stream before changing a
        // register would have samples to render.
        harness::set_position(1, 2);
        // Writes to every chip of the record change registers only.
        SN76496_0_w(0, 0x80 | 0x05);
        SN76496_0_w(0, 0x90);
        // The handlers are called in every pass, whatever the record holds. The ColecoVision pass,
        // for instance, also writes to a DAC, a NES PSG and an AY that it did not start.
        DAC_data_w(0, 0xFF);
        NESPSG_0_w(3, 0x08);
        PSG_control_port_0_w(0, 8);
        PSG_write_port_0_w(0, 15);
        for (int f = 0; f < 3; ++f)
            sound_update();
        EXPECT_TRUE(harness::blocks().empty());
        // The host is still updated once a frame with sound off; only the sample blocks disappear.
        EXPECT_EQ(harness::audio_updates(), 3);
        sound_stop();
    }
}

TEST(SoundCore, AnOddSampleWidthStreamsWholeEightBitBlocks) {
    // Buffers sized from a width below 8 bits would be overrun by the
    // renders (ASan), so every width but 16 gets one byte a sample.
    for (const SystemSound& sys : systems) {
        SCOPED_TRACE(sys.name);
        harness::reset(22000, 4);
        install(sys.slots);
        ASSERT_EQ(sound_start(), 0);
        sound_update();
        for (const Block& b : harness::blocks()) {
            EXPECT_EQ(b.bits, 8);
            EXPECT_EQ(b.length, 366);
        }
        sound_stop();
    }
}

// No sound_stop follows, because a failed start has to release its own work, as
// FailedStartReleasesWhatStartedBefore checks.
TEST(SoundCore, NegativeSampleRateFailsTheStart) {
    harness::reset(-22000);
    install({{SOUND_DAC, &trs80_dac}});
    EXPECT_EQ(sound_start(), 1);
}

// Custom slots that record the order of the calls made to them.
std::vector<std::string> calls;
// Logs before it returns 1, the failure value, so the expected lists can show how far a start got.
int fail_start() { calls.push_back("fail.start"); return 1; }
int a_start() { calls.push_back("a.start"); return 0; }
void a_stop() { calls.push_back("a.stop"); }
void a_update() { calls.push_back("a.update"); }
int b_start() { calls.push_back("b.start"); return 0; }
void b_stop() { calls.push_back("b.stop"); }
void b_update() { calls.push_back("b.update"); }
int m_start() { calls.push_back("sh_start"); return 0; }
void m_stop() { calls.push_back("sh_stop"); }
void m_update() { calls.push_back("sh_update"); }
const CustomSoundInterface custom_a = {a_start, a_stop, a_update};
const CustomSoundInterface custom_b = {b_start, b_stop, b_update};
// Its stop hook is b_stop on purpose: a "b.stop" in the log would show that the slot whose start
// failed had been stopped as well.
const CustomSoundInterface custom_fail = {fail_start, b_stop, b_update};
const CustomSoundInterface custom_none = {nullptr, nullptr, nullptr};

TEST(SoundCore, WalksCallHooksInSlotOrderAroundTheMachineHooks) {
    harness::reset(22000);
    MachineDriver& d = harness::driver();
    d.sh_start = m_start;
    d.sh_stop = m_stop;
    d.sh_update = m_update;
    // Between the two recording slots sit an unknown type, 99, with no interface and a custom slot
    // with null hooks. Both must be passed over without ending the walk or failing the start, so b
    // is still reached.
    install({{SOUND_CUSTOM, &custom_a}, {99, nullptr}, {SOUND_CUSTOM, &custom_none}, {SOUND_CUSTOM, &custom_b}});
    calls.clear();
    ASSERT_EQ(sound_start(), 0);
    sound_update();
    sound_stop();
    // The machine hook runs first on start and update but last on stop. The slots themselves stop
    // in ascending order, a before b, not in reverse.
    EXPECT_EQ(calls, (std::vector<std::string>{"sh_start", "a.start", "b.start", "sh_update", "a.update",
                                               "b.update", "a.stop", "b.stop", "sh_stop"}));
    EXPECT_EQ(harness::audio_updates(), 1);
}

TEST(SoundCore, FirstSlotOfTypeZeroOnlyUpdatesTheHost) {
    harness::reset(22000);
    install({{0, nullptr}, {SOUND_CUSTOM, &custom_a}});
    calls.clear();
    ASSERT_EQ(sound_start(), 0);
    sound_update();
    sound_stop();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(harness::blocks().empty());
    EXPECT_EQ(harness::audio_updates(), 1);
    // No channel was taken, so the first one asked for is 0.
    EXPECT_EQ(get_play_channels(1), 0);
}

TEST(SoundCore, FailedStartReleasesWhatStartedBefore) {
    // The AY allocates a buffer; under LeakSanitizer a missing release fails.
    struct Case {
        std::vector<MachineSound> slots;
        // Slots before the failing one are stopped and then the machine hook; the failing slot
        // gets no stop, and the slot after it is neither started nor stopped.
        std::vector<std::string> calls;
    } cases[] = {
        {{{SOUND_AY8910, &cgenie_ay}, {SOUND_CUSTOM, &custom_fail}, {SOUND_CUSTOM, &custom_b}},
         {"sh_start", "fail.start", "sh_stop"}},
        {{{SOUND_CUSTOM, &custom_a}, {SOUND_AY8910, &cgenie_ay}, {SOUND_CUSTOM, &custom_fail},
          {SOUND_CUSTOM, &custom_b}},
         {"sh_start", "a.start", "fail.start", "a.stop", "sh_stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots.size());
        harness::reset(22000);
        MachineDriver& d = harness::driver();
        d.sh_start = m_start;
        d.sh_stop = m_stop;
        install(c.slots);
        calls.clear();
        EXPECT_EQ(sound_start(), 1);
        EXPECT_EQ(calls, c.calls);
        // The AY was stopped too: its handlers no longer reach a buffer.
        PSG_control_port_0_w(0, 0);
        PSG_write_port_0_w(0, 1);
        // The log is searched, not compared whole, so other lines may stand beside this one.
        EXPECT_NE(harness::log().find("error: write to 8910 #0, allocated only 1\n"), std::string::npos);
    }
}

TEST(SoundCore, FailingMachineHookStartsNoChip) {
    harness::reset(22000);
    harness::driver().sh_start = fail_start;
    install({{SOUND_CUSTOM, &custom_a}});
    calls.clear();
    EXPECT_EQ(sound_start(), 1);
    // The machine hook runs before the first slot, so its failure ends the start with a.start
    // never logged.
    EXPECT_EQ(calls, (std::vector<std::string>{"fail.start"}));
}

TEST(SoundCore, TypesWithoutAnEmulationFailTheirStart) {
    for (int type : {SOUND_SAMPLES, SOUND_YM2151, SOUND_YM2151_ALT, SOUND_YM3812, SOUND_POKEY, SOUND_NAMCO,
                     SOUND_TMS5220, SOUND_VLM5030, SOUND_ADPCM, SOUND_OKIM6295, SOUND_MSM5205, SOUND_YM2203}) {
        SCOPED_TRACE(soundnames[type]);
        harness::reset(22000);
        install({{type, &cgenie_ay}});
        EXPECT_EQ(sound_start(), 1);
    }
}

TEST(SoundCore, ChannelCounterRestartsOnlyWithTheNextStart) {
    harness::reset(22000);
    install({{SOUND_DAC, &nes_dac}});
    ASSERT_EQ(sound_start(), 0);
    // The DAC took channel 0, so asking for 3 returns 1 and moves the counter to 4. The stop
    // leaves it there, and the next request gets 4. The second start counts from 0 again, gives
    // the DAC channel 0 and leaves 1 as the next.
    EXPECT_EQ(get_play_channels(3), 1);
    sound_stop();
    EXPECT_EQ(get_play_channels(1), 4);
    ASSERT_EQ(sound_start(), 0);
    EXPECT_EQ(get_play_channels(1), 1);
    sound_stop();
}

// ---- latches -------------------------------------------------------------------

struct LatchHandlers {
    void (*w)(int, int);
    int (*r)(int);
    // A printf format taking the previous value, then the new one; warning() fills it in.
    const char* text;
};
const LatchHandlers latch_table[] = {
    {soundlatch_w, soundlatch_r, "Warning: sound latch written before being read. Previous: %02x, new: %02x\n"},
    {soundlatch2_w, soundlatch2_r, "Warning: sound latch 2 written before being read. Previous: %02x, new: %02x\n"},
    {soundlatch3_w, soundlatch3_r, "Warning: sound latch 3 written before being read. Previous: %02x, new: %02x\n"},
    {soundlatch4_w, soundlatch4_r, "Warning: sound latch 4 written before being read. Previous: %02x, new: %02x\n"},
};

std::string warning(const char* fmt, int prev, int next) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, prev, next);
    return buf;
}

TEST(SoundLatch, ValueLandsAtTheNextSchedulingPointAndOverwritesWarn) {
    harness::reset(22000);
    // Give each latch its own previous value so a warning must name its own.
    for (int n = 0; n < 4; ++n) {
        // Reading first marks whatever an earlier test left in the latch as read, so the write
        // below cannot warn and the log stays empty.
        latch_table[n].r(0);
        latch_table[n].w(0, 0x10 + n);
    }
    harness::fire_timers();
    EXPECT_EQ(harness::log(), "");
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n + 1);
        const LatchHandlers& l = latch_table[n];
        l.w(0, 0x34);
        // This read also counts as reading 0x10 + n, which is why 0x34 lands without a warning.
        // The read after the timers does the same for 0x34, so 0x56 lands quietly too.
        EXPECT_EQ(l.r(0), 0x10 + n) << "the writer's own slice still sees the old value";
        harness::fire_timers();
        EXPECT_EQ(l.r(0), 0x34);
        // Unread and overwritten: warns with this latch's previous value.
        l.w(0, 0x56);
        harness::fire_timers();
        l.w(0, 0x78);
        harness::fire_timers();
        // The same value again does not warn.
        l.w(0, 0x78);
        harness::fire_timers();
        EXPECT_EQ(l.r(0), 0x78);
    }
    std::string expected;
    for (int n = 0; n < 4; ++n)
        expected += warning(latch_table[n].text, 0x56, 0x78);
    // The whole log must match: one line for each latch, in latch order, all from 0x78 landing on
    // the unread 0x56.
    EXPECT_EQ(harness::log(), expected);
}

TEST(SoundLatch, WriteWithoutAFreeTimerIsLost) {
    harness::reset(22000);
    soundlatch_w(0, 0x21);
    harness::fire_timers();
    harness::refuse_timers(true);
    // The value travels only with its timer, so when none can be had the latch keeps 0x21 and
    // nothing is retried.
    soundlatch_w(0, 0x99);
    harness::fire_timers();
    EXPECT_EQ(soundlatch_r(0), 0x21);
}

} // namespace

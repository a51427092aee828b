/*
 * Plays recorded samples on host channels along two separate paths. The sample calls take a
 * channel relative to the block reserved by samples_sh_start, check it against that count and add
 * firstchannel before calling the host. The speech path owns its phoneme set: sh_votrax_start
 * loads it, votrax_w plays one entry per byte written, and sh_votrax_stop frees it.
 */
#include "sound/samples.h"

#include <cstdio>
#include <cstdlib>

#include "core/driver.h"
#include "host/osdepend.h"
#include "sound/sndintrf.h"

namespace {

int numchannels = 0;
int firstchannel = 0;

// Null until sh_votrax_start and again after sh_votrax_stop; votrax_w then plays nothing.
SampleSet* VotraxSamples = nullptr;
// A host channel number used as given, without firstchannel added, unlike the channel argument of
// sample_start.
int VotraxChannel = 0;
int VotraxBaseFrequency = 8000;
int VotraxBaseVolume = 230;

// Phoneme names by code; also the names of the phoneme sample files.
const char* VotraxTable[65] = {
    "EH3", "EH2", "EH1", "PA0", "DT", "A1",  "A2",  "ZH",  "AH2", "I3",  "I2",  "I1",  "M",  "N",  "B",   "V",
    "CH",  "SH",  "Z",   "AW1", "NG", "AH1", "OO1", "OO",  "L",   "K",   "J",   "H",   "G",  "F",  "D",   "S",
    "A",   "AY",  "Y1",  "UH3", "AH", "P",   "O",   "I",   "U",   "Y",   "T",   "R",   "E",  "W",  "AE",  "AE1",
    "AW2", "UH2", "UH1", "UH",  "O2", "O1",  "IU",  "U1",  "THV", "TH",  "ER",  "EH",  "E1", "AW", "PA1", "STOP",
    nullptr};
constexpr int STOP_PHONEME = 63;

bool channel_ok(int channel, const char* what) {
    if (channel >= 0 && channel < numchannels)
        return true;
    if (errorlog)
        std::fprintf(errorlog, "error: %s() called with channel = %d, but only %d channels allocated\n", what, channel,
                     numchannels);
    return false;
}

// The phoneme set is this unit's own, so it releases it itself.
void free_sample_set(SampleSet* set) {
    if (!set)
        return;
    // Entries may be null, which free accepts; the set itself goes last because its array is read
    // here.
    for (int i = 0; i < set->total; ++i)
        std::free(set->sample[i]);
    std::free(set);
}

} // namespace

int samples_sh_start(const SamplesInterface* intf) {
    numchannels = intf->channels;
    firstchannel = get_play_channels(numchannels);
    return 0;
}

void samples_sh_stop() {}
void samples_sh_update() {}

void sample_start(int channel, int samplenum, int loop) {
    const SampleSet* set = Machine->samples;
    if (Machine->sample_rate == 0 || !set)
        return;
    // An empty entry within range is skipped silently and before the channel check, so it logs
    // nothing even with a bad channel. An index out of range falls through to the logged check
    // below.
    if (samplenum >= 0 && samplenum < set->total && !set->sample[samplenum])
        return;
    if (!channel_ok(channel, "sample_start"))
        return;
    if (samplenum < 0 || samplenum >= set->total) {
        if (errorlog)
            std::fprintf(errorlog, "error: sample_start() called with samplenum = %d, but only %d samples available\n",
                         samplenum, set->total);
        return;
    }
    const SampleEntry* e = set->sample[samplenum];
    osd_play_sample(firstchannel + channel, e->data, e->length, e->frequency, e->volume, loop);
}

void sample_adjust(int channel, int freq, int volume) {
    if (Machine->sample_rate == 0 || !Machine->samples)
        return;
    if (!channel_ok(channel, "sample_adjust"))
        return;
    osd_adjust_sample(firstchannel + channel, freq, volume);
}

void sample_stop(int channel) {
    if (Machine->sample_rate == 0)
        return;
    if (!channel_ok(channel, "sample_stop"))
        return;
    osd_stop_sample(firstchannel + channel);
}

int sample_playing(int channel) {
    if (Machine->sample_rate == 0)
        return 0;
    if (!channel_ok(channel, "sample_playing"))
        return 0;
    // The host reports 0 for a channel that plays.
    return osd_get_sample_status(firstchannel + channel) == 0 ? 1 : 0;
}

void sh_votrax_start(int channel) {
    // Releases the set of an earlier start, so repeated starts hold only one.
    free_sample_set(VotraxSamples);
    VotraxSamples = readsamples(VotraxTable, "votrax");
    VotraxBaseFrequency = 8000;
    VotraxBaseVolume = 230;
    VotraxChannel = channel;
}

void sh_votrax_stop() {
    free_sample_set(VotraxSamples);
    VotraxSamples = nullptr;
}

void votrax_w(int data) {
    // Bits 0-5 pick the phoneme and bits 6-7 the intonation: 0xC1 is phoneme 1, EH2, at intonation
    // 3, played at frequency 8000 + 768 = 8768 and volume 230 + 24 = 254.
    const int phoneme = data & 0x3F;
    const int intonation = (data >> 6) & 3;
    if (errorlog)
        std::fprintf(errorlog, "Speech : %s at intonation %d\n", VotraxTable[phoneme], intonation);
    if (phoneme == STOP_PHONEME)
        osd_stop_sample(VotraxChannel);
    if (VotraxSamples && phoneme < VotraxSamples->total && VotraxSamples->sample[phoneme]) {
        const SampleEntry* e = VotraxSamples->sample[phoneme];
        osd_play_sample(VotraxChannel, e->data, e->length, VotraxBaseFrequency + 256 * intonation,
                        VotraxBaseVolume + 8 * intonation, 0);
    }
}

// Returns the raw host status, so 0 means playing, the opposite sense of sample_playing.
int votrax_status_r() { return osd_get_sample_status(VotraxChannel); }

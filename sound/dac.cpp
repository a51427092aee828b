/*
 * Converts timed level writes to one or two DACs into one buffer per frame. A write first extends
 * the samples up to the current moment with the old level, then stores the new one, so a level
 * change inside a sample is averaged by time. DAC_sh_update fills the frame to its end, rewinds
 * the position and plays it, while the level carries over into the next frame. Writes before a
 * completed DAC_sh_start are ignored.
 */
#include "sound/dac.h"

#include <cstdlib>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "sound/sndintrf.h"

namespace {

constexpr int SUBSAMPLES = 32768; // write times in 1/32768 of a sample

const DACInterface* intf = nullptr;
int dacs_started = 0;
int buffer_len = 0;
int buffer_step = 0; // the frame in 1/32768-sample units
int emulation_rate = 0;
int sample_16bit = 0;
int channel = 0;
void* dac_buffer[MAX_DAC];
int sample_pos[MAX_DAC];
int sample_step[MAX_DAC];
int current_count[MAX_DAC];
int amplitude_DAC[MAX_DAC];
int volume[MAX_DAC];

void store(int num, int index, int value) {
    if (sample_16bit)
        static_cast<int16_t*>(dac_buffer[num])[index] = static_cast<int16_t>(value);
    else
        static_cast<int8_t*>(dac_buffer[num])[index] = static_cast<int8_t>(value);
}

// Brings DAC num's samples up to `position` (in 1/32768-sample units).
void DAC_update(int num, int position) {
    if (position > buffer_step)
        position = buffer_step;
    const int end = position / SUBSAMPLES;
    const int part = position & (SUBSAMPLES - 1);
    const int level = amplitude_DAC[num];
    // Still inside the same sample: just add level times elapsed time. Positions must not go back
    // within a frame, as the other branch takes `end` to lie ahead.
    if (end == sample_pos[num]) {
        current_count[num] += level * (part - sample_step[num]);
    } else {
        current_count[num] += level * (SUBSAMPLES - sample_step[num]);
        // Finishes the open sample. Level 100 for half of it sums to 100 * 16384 = 1638400, stored
        // as 12800 in 16 bits or 50 in 8; a full sample gives level * 256 or the level itself.
        store(num, sample_pos[num], sample_16bit ? current_count[num] / 128 : current_count[num] / SUBSAMPLES);
        for (int i = sample_pos[num] + 1; i < end; ++i)
            store(num, i, sample_16bit ? level * 256 : level);
        current_count[num] = part * level;
        sample_pos[num] = end;
    }
    sample_step[num] = part;
}

void free_buffers() {
    for (void*& b : dac_buffer) {
        std::free(b);
        b = nullptr;
    }
}

} // namespace

int DAC_sh_start(const DACInterface* in) {
    const int fps = Machine->drv->frames_per_second;
    intf = in;
    dacs_started = 0;
    buffer_len = Machine->sample_rate / fps;
    buffer_step = buffer_len * SUBSAMPLES;
    emulation_rate = buffer_len * fps;
    sample_16bit = Machine->sample_bits == 16;
    if (in->num > MAX_DAC)
        return 1;
    channel = get_play_channels(in->num);
    for (int n = 0; n < in->num; ++n) {
        bool failed = false;
        dac_buffer[n] = sound_alloc_buffer(buffer_len, sample_16bit ? 16 : 8, &failed);
        if (failed) {
            free_buffers();
            return 1;
        }
        current_count[n] = sample_step[n] = sample_pos[n] = 0;
        amplitude_DAC[n] = 0;
        volume[n] = in->volume[n];
    }
    // Set last, so that a failed start leaves no DAC open to writes.
    dacs_started = in->num;
    return 0;
}

void DAC_sh_stop() {
    dacs_started = 0;
    free_buffers();
}

void DAC_sh_update() {
    if (Machine->sample_rate == 0)
        return;
    for (int n = 0; n < dacs_started; ++n) {
        DAC_update(n, buffer_step);
        current_count[n] = sample_step[n] = sample_pos[n] = 0;
        sound_play_block(channel + n, dac_buffer[n], buffer_len, emulation_rate, volume[n],
                         sample_16bit ? 16 : 8);
    }
}

void DAC_data_w(int num, int data) {
    if (num < 0 || num >= dacs_started)
        return;
    const int level = data - 128;
    // An unchanged level needs no update, as the next one covers the whole stretch.
    if (level == amplitude_DAC[num])
        return;
    DAC_update(num, cpu_scalebyfcount(buffer_step));
    amplitude_DAC[num] = level;
}

void DAC_volume(int num, int vol) {
    if (num < 0 || num >= dacs_started)
        return;
    // Scales the configured volume, not the current one: 128 on a configured 200 gives 100.
    volume[num] = vol * intf->volume[num] / 255;
}

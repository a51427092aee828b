/*
 * Decodes 4-bit ADPCM into one buffer per voice and frame, with a shared voice engine under three
 * front ends. ADPCM_trigger plays entries of a sample list, the OKIM6295 functions play samples
 * from a table in a memory region, and the MSM5205 functions write nibbles into a ring that the
 * voice reads. Starting, stopping or querying a voice first renders up to the current moment; the
 * update then completes the buffer, plays it and rewinds. All share one voice array, so only one
 * front end can run at a time.
 */
#include "sound/adpcm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/timer.h"
#include "host/osdepend.h"
#include "sound/sndintrf.h"

// Source of the sample list, buffers and rings. They are released with std::free, so a replacement
// must return memory that free accepts, or null for failure.
void* (*adpcm_alloc)(size_t bytes) = std::malloc;

namespace {

constexpr int MAX_LIST = 256;
constexpr int STEPS = 49;

// State of one decoder; the next byte read is data[(nibble / 2) & mask], high half first.
struct ADPCMVoice {
    int32_t playing;
    int32_t channel;
    const uint8_t* data;
    uint8_t* ring;
    void* buffer;
    int32_t position;
    int32_t mask;
    int32_t nibble;
    // Last nibble index to play, inclusive; for a ring, the number of nibbles written since the
    // voice started.
    int32_t end;
    int32_t signal;
    int32_t step;
    int32_t volume;
};

// Step change by nibble magnitude: 0 to 3 lower the step by one, 4 to 7 raise it by 2, 4, 6 or 8.
constexpr int index_shift[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int diff_lookup[STEPS][16];

const ADPCMInterface* adpcm_intf = nullptr;
ADPCMsample* sample_list = nullptr;
bool list_owned = false;
ADPCMVoice adpcm[MAX_ADPCM];
int channel = 0;
int buffer_len = 0;
int emulation_rate = 0;
bool sample_16bit = false;

const OKIM6295Interface* okim6295_interface = nullptr;
int okim6295_command[MAX_OKIM6295];
const MSM5205Interface* msm5205_interface = nullptr;
// The engine keeps a pointer to its interface, so these translated copies need static lifetime.
ADPCMInterface okim_generic_interface;
ADPCMInterface msm_generic_interface;

// Precomputes the signal change for each step and nibble. Bits 2, 1 and 0 add the whole, half and
// quarter step, an eighth is always added, and bit 3 negates: at step 0 the size is 16, so nibble
// 7 gives 16 + 8 + 4 + 2 = 30 and nibble 15 gives -30.
void ComputeTables() {
    for (int s = 0; s < STEPS; ++s) {
        const int stepval = static_cast<int>(std::floor(16.0 * std::pow(1.1, s)));
        for (int n = 0; n < 16; ++n) {
            const int sign = n & 8 ? -1 : 1;
            diff_lookup[s][n] = sign * (stepval * ((n >> 2) & 1) + stepval / 2 * ((n >> 1) & 1) +
                                        stepval / 4 * (n & 1) + stepval / 8);
        }
    }
}

// A missing region counts as size 0, so the callers' bounds checks reject it before using a null
// base.
int region_size(int region) {
    if (region < 0 || region >= MAX_MEMORY_REGIONS || !Machine->memory_region[region])
        return 0;
    return Machine->memory_region_length[region];
}

const uint8_t* region_base(int region) {
    if (region < 0 || region >= MAX_MEMORY_REGIONS)
        return nullptr;
    return Machine->memory_region[region];
}

// Scales the 12-bit signal to the output width: 2047 becomes 32752 or 127, while -2048 becomes
// -32767 after limiting, or -128.
void store(ADPCMVoice& v, int index, int signal) {
    if (sample_16bit) {
        int out = signal * 16;
        out = out > 32767 ? 32767 : out < -32767 ? -32767 : out;
        static_cast<int16_t*>(v.buffer)[index] = static_cast<int16_t>(out);
    } else {
        int out = signal / 16;
        out = out > 127 ? 127 : out < -128 ? -128 : out;
        static_cast<int8_t*>(v.buffer)[index] = static_cast<int8_t>(out);
    }
}

void store_raw(ADPCMVoice& v, int from, int to, int value_index) {
    // Copies the sample at value_index (or 0 when it is -1) over [from, to).
    for (int i = from; i < to; ++i) {
        if (sample_16bit) {
            int16_t* b = static_cast<int16_t*>(v.buffer);
            b[i] = value_index < 0 ? 0 : b[value_index];
        } else {
            int8_t* b = static_cast<int8_t*>(v.buffer);
            b[i] = value_index < 0 ? 0 : b[value_index];
        }
    }
}

// Fills the buffer from position up to end, one nibble per output sample; an end at or before
// position changes nothing.
void ADPCM_update(ADPCMVoice& v, int end) {
    if (end > buffer_len)
        end = buffer_len;
    if (end <= v.position)
        return;
    int i = v.position;
    if (v.playing) {
        while (i < end) {
            const uint8_t byte = v.data[(v.nibble / 2) & v.mask];
            // From a fresh start, nibble 7 moves the signal from -2 to 28 and the step from 0 to
            // 8, and is stored as 448 in 16-bit or 1 in 8-bit.
            const int n = (v.nibble & 1) ? byte & 0x0F : byte >> 4;
            ++v.nibble;
            v.signal += diff_lookup[v.step][n];
            // The chip's decoder keeps a 12-bit value; unlimited, one
            // overshoot would offset the rest of the sample.
            v.signal = v.signal > 2047 ? 2047 : v.signal < -2048 ? -2048 : v.signal;
            v.step += index_shift[n & 7];
            v.step = v.step < 0 ? 0 : v.step > STEPS - 1 ? STEPS - 1 : v.step;
            store(v, i, v.signal);
            ++i;
            // nibble has already advanced, so index end itself is played: an end of 10 decodes
            // eleven nibbles.
            if (v.nibble > v.end) {
                if (v.ring && v.data == v.ring) {
                    // A ring voice holds its last level and stays playing, while a plain sample
                    // falls silent and stops. The sample just stored is at i - 1, which is never
                    // negative here.
                    store_raw(v, i, end, i - 1);
                } else {
                    store_raw(v, i, end, -1);
                    v.playing = 0;
                }
                i = end;
                break;
            }
        }
    } else {
        store_raw(v, i, end, -1);
    }
    v.position = end;
}

void catch_up(ADPCMVoice& v) { ADPCM_update(v, cpu_scalebyfcount(buffer_len)); }

// Leaves position alone, so the sound begins where the buffer is filled to; callers run catch_up
// first to make that the current moment.
void start_voice(ADPCMVoice& v, const uint8_t* data, int end) {
    v.playing = 1;
    v.data = data;
    v.nibble = 0;
    v.end = end;
    v.signal = -2;
    v.step = 0;
}

// Also cleans up a half-finished start, and can run twice, because freed pointers become null. A
// list taken from the game driver is not freed.
void release_all() {
    if (list_owned)
        std::free(sample_list);
    sample_list = nullptr;
    list_owned = false;
    for (ADPCMVoice& v : adpcm) {
        std::free(v.ring);
        std::free(v.buffer);
        v.ring = nullptr;
        v.buffer = nullptr;
    }
    adpcm_intf = nullptr;
}

void log_line(const char* format, int a, int b) {
    if (errorlog)
        std::fprintf(errorlog, format, a, b);
}

bool voice_ok(int voice, const char* what) {
    if (voice >= 0 && voice < adpcm_intf->num)
        return true;
    if (errorlog)
        std::fprintf(errorlog, "error: %s() called with channel = %d, but only %d channels allocated\n", what,
                     voice, adpcm_intf->num);
    return false;
}

} // namespace

// The table holds zeros until ADPCM_sh_start fills it; s must be 0 to 48 and n 0 to 15.
int adpcm_difference(int s, int n) { return diff_lookup[s][n]; }

int ADPCM_sh_start(const ADPCMInterface* intf) {
    if (intf->num < 1 || intf->num > MAX_ADPCM)
        return 1;
    // Must come before the memset of adpcm below, which would wipe the only pointers to the
    // earlier buffers.
    release_all();
    ComputeTables();
    adpcm_intf = intf;
    if (intf->init) {
        // init is offered MAX_LIST entries and the extra one is the terminator; zeroing also ends
        // a shorter list after its last entry.
        sample_list = static_cast<ADPCMsample*>(adpcm_alloc((MAX_LIST + 1) * sizeof(ADPCMsample)));
        if (!sample_list) {
            release_all();
            return 1;
        }
        std::memset(sample_list, 0, (MAX_LIST + 1) * sizeof(ADPCMsample));
        list_owned = true;
        intf->init(intf, sample_list, MAX_LIST);
        sample_list[MAX_LIST].length = 0; // the list always ends
    } else if (Machine->gamedrv) {
        sample_list = static_cast<ADPCMsample*>(const_cast<void*>(Machine->gamedrv->sound_data));
    }
    channel = get_play_channels(intf->num);
    const int fps = Machine->drv->frames_per_second;
    // Whole samples per frame: a frequency of 8000 at 60 frames gives 133 samples and an actual
    // rate of 7980.
    buffer_len = intf->frequency / fps;
    if (buffer_len < 0)
        buffer_len = 0;
    emulation_rate = buffer_len * fps;
    sample_16bit = Machine->sample_bits == 16;
    std::memset(adpcm, 0, sizeof adpcm);
    for (int i = 0; i < MAX_ADPCM; ++i) {
        ADPCMVoice& v = adpcm[i];
        v.mask = -1;
        v.signal = -2;
        v.channel = channel + i;
        v.volume = intf->volume[i];
        const size_t bytes = static_cast<size_t>(buffer_len) * (sample_16bit ? 2 : 1);
        v.buffer = adpcm_alloc(bytes ? bytes : 1);
        if (!v.buffer) {
            release_all();
            return 1;
        }
        std::memset(v.buffer, 0, bytes);
    }
    return 0;
}

void ADPCM_sh_stop() { release_all(); }

void ADPCM_sh_update() {
    if (!adpcm_intf)
        return;
    const bool sound_on = Machine->sample_rate != 0;
    for (int i = 0; i < adpcm_intf->num; ++i) {
        ADPCMVoice& v = adpcm[i];
        // With sound off the voices still run, so that status bits fall
        // when their samples end.
        ADPCM_update(v, buffer_len);
        if (sound_on)
            sound_play_block(v.channel, v.buffer, buffer_len, emulation_rate, v.volume, sample_16bit ? 16 : 8);
        v.position = 0;
    }
}

void ADPCM_trigger(int voice, int which) {
    if (!adpcm_intf || Machine->sample_rate == 0)
        return;
    if (!voice_ok(voice, "ADPCM_trigger"))
        return;
    if (sample_list) {
        for (const ADPCMsample* s = sample_list; s->length > 0; ++s) {
            if (s->num != which)
                continue;
            const int region = adpcm_intf->region;
            // length counts nibbles, so this is the last byte the decoder reads: offset 256 with
            // length 512 reaches byte 512. The 64-bit sum cannot overflow.
            const int64_t last = static_cast<int64_t>(s->offset) + s->length / 2;
            if (s->offset < 0 || last >= region_size(region)) {
                if (errorlog)
                    std::fprintf(errorlog, "error: ADPCM_trigger() sample %08x lies outside region %d\n", which,
                                 region);
                return;
            }
            ADPCMVoice& v = adpcm[voice];
            catch_up(v);
            start_voice(v, region_base(region) + s->offset, s->length);
            return;
        }
    }
    if (errorlog)
        std::fprintf(errorlog, "warning: ADPCM_trigger() called with unknown trigger = %08x\n", which);
}

void ADPCM_stop(int voice) {
    if (!adpcm_intf || Machine->sample_rate == 0)
        return;
    if (!voice_ok(voice, "ADPCM_stop"))
        return;
    catch_up(adpcm[voice]);
    adpcm[voice].playing = 0;
}

int ADPCM_playing(int voice) {
    if (!adpcm_intf || Machine->sample_rate == 0)
        return 0;
    if (!voice_ok(voice, "ADPCM_playing"))
        return 0;
    // The sample may have ended since the last render, so the flag is current only after this.
    catch_up(adpcm[voice]);
    return adpcm[voice].playing;
}

// ---- OKIM6295 --------------------------------------------------------------------

int OKIM6295_sh_start(const OKIM6295Interface* intf) {
    if (intf->num < 1 || intf->num > MAX_OKIM6295)
        return 1;
    okim6295_interface = intf;
    okim_generic_interface = ADPCMInterface{};
    // Chip c owns engine voices c * 4 to c * 4 + 3, all at that chip's volume.
    okim_generic_interface.num = intf->num * 4;
    okim_generic_interface.frequency = intf->frequency;
    okim_generic_interface.region = intf->region;
    for (int i = 0; i < intf->num * 4; ++i)
        okim_generic_interface.volume[i] = intf->volume[i / 4];
    for (int& c : okim6295_command)
        c = -1;
    const int result = ADPCM_sh_start(&okim_generic_interface);
    if (result)
        okim6295_interface = nullptr;
    return result;
}

void OKIM6295_sh_stop() {
    ADPCM_sh_stop();
    okim6295_interface = nullptr;
}

void OKIM6295_sh_update() { ADPCM_sh_update(); }

int OKIM6295_status_r(int chip) {
    if (!okim6295_interface || chip < 0 || chip >= okim6295_interface->num) {
        log_line("error: OKIM6295_status_r() called with chip = %d, but only %d chips allocated\n", chip,
                 okim6295_interface ? okim6295_interface->num : 0);
        return 15;
    }
    // Bit i is set while voice i plays: voices 0 and 2 give 5.
    int result = 0;
    for (int i = 0; i < 4; ++i) {
        ADPCMVoice& v = adpcm[chip * 4 + i];
        catch_up(v);
        if (v.playing)
            result |= 1 << i;
    }
    return result;
}

void OKIM6295_data_w(int chip, int data) {
    if (!okim6295_interface || chip < 0 || chip >= okim6295_interface->num) {
        log_line("error: OKIM6295_data_w() called with chip = %d, but only %d chips allocated\n", chip,
                 okim6295_interface ? okim6295_interface->num : 0);
        return;
    }
    // With no command pending, a set bit 7 latches a sample number and the next byte completes the
    // command. Otherwise bits 3 to 6 stop voices 0 to 3, so 0x28 stops voices 0 and 2.
    if (okim6295_command[chip] == -1) {
        if (data & 0x80) {
            okim6295_command[chip] = data & 0x7F;
        } else {
            for (int i = 0; i < 4; ++i) {
                if (data & (0x08 << i)) {
                    ADPCMVoice& v = adpcm[chip * 4 + i];
                    catch_up(v);
                    v.playing = 0;
                }
            }
        }
        return;
    }
    const int number = okim6295_command[chip];
    // Cleared before the checks, so a rejected second byte still ends the command.
    okim6295_command[chip] = -1;
    if ((data & 0xF0) == 0)
        return;
    const int region = okim6295_interface->region;
    const int size = region_size(region);
    const uint8_t* base = region_base(region);
    // The region begins with 8-byte entries whose first six bytes are the start and end addresses,
    // high byte first. Sample 5 sits at byte 40 and needs at least 48 bytes.
    bool inside = number * 8 + 8 <= size;
    int start = 0, end = 0;
    if (inside) {
        const uint8_t* e = base + number * 8;
        start = (e[0] << 16) | (e[1] << 8) | e[2];
        end = (e[3] << 16) | (e[4] << 8) | e[5];
        inside = start <= end && end < size;
    }
    if (!inside) {
        if (errorlog)
            std::fprintf(errorlog, "error: OKIM6295 #%d sample %d lies outside region %d\n", chip, number, region);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        // Bits 4 to 7 select voices 0 to 3: 0x85 followed by 0x20 starts sample 5 on voice 1.
        if (data & (0x10 << i)) {
            ADPCMVoice& v = adpcm[chip * 4 + i];
            catch_up(v);
            // From 0x400 to 0x4FF the last nibble index is 510, which lies in the byte at end, so
            // the end < size test covers it.
            start_voice(v, base + start, (end - start) * 2);
        }
    }
}

// ---- MSM5205 ---------------------------------------------------------------------

int MSM5205_sh_start(const MSM5205Interface* intf) {
    if (intf->num < 1 || intf->num > MAX_MSM5205)
        return 1;
    msm5205_interface = intf;
    msm_generic_interface = ADPCMInterface{};
    msm_generic_interface.num = intf->num;
    msm_generic_interface.frequency = intf->frequency;
    msm_generic_interface.region = 0;
    for (int i = 0; i < intf->num; ++i)
        msm_generic_interface.volume[i] = intf->volume[i];
    if (ADPCM_sh_start(&msm_generic_interface) != 0) {
        msm5205_interface = nullptr;
        return 1;
    }
    // A power of two lets size - 1 serve as the wrap mask: 8000 gives 8192 bytes and mask 8191.
    // Rings must follow ADPCM_sh_start, which clears the voice array.
    size_t size = 1;
    while (size < static_cast<size_t>(intf->frequency > 0 ? intf->frequency : 1))
        size <<= 1;
    for (int i = 0; i < intf->num; ++i) {
        adpcm[i].ring = static_cast<uint8_t*>(adpcm_alloc(size));
        if (!adpcm[i].ring) {
            release_all();
            msm5205_interface = nullptr;
            return 1;
        }
        std::memset(adpcm[i].ring, 0, size);
        adpcm[i].mask = static_cast<int32_t>(size - 1);
    }
    // The timer starts last, so that a failed start leaves nothing running.
    if (intf->vclk && intf->frequency > 0)
        timer_pulse(1.0 / intf->frequency, 0, intf->vclk);
    return 0;
}

void MSM5205_sh_stop() {
    ADPCM_sh_stop();
    msm5205_interface = nullptr;
}

void MSM5205_sh_update() { ADPCM_sh_update(); }

void MSM5205_reset_w(int chip, int data) {
    if (!msm5205_interface || chip < 0 || chip >= msm5205_interface->num) {
        log_line("error: MSM5205_reset_w() called with chip = %d, but only %d chips allocated\n", chip,
                 msm5205_interface ? msm5205_interface->num : 0);
        return;
    }
    ADPCMVoice& v = adpcm[chip];
    // Only a change acts: zero starts an idle voice on its ring, nonzero stops a running one, and
    // repeating a value does nothing.
    if (data == 0 && !v.playing) {
        catch_up(v);
        start_voice(v, v.ring, 0);
    } else if (data != 0 && v.playing) {
        catch_up(v);
        v.playing = 0;
    }
}

void MSM5205_data_w(int chip, int data) {
    if (!msm5205_interface || chip < 0 || chip >= msm5205_interface->num)
        return;
    ADPCMVoice& v = adpcm[chip];
    if (!v.playing)
        return;
    // Nibbles are packed in the order the decoder reads them: 0xA then 0x5 makes the byte 0xA0,
    // then 0xA5. The first of each pair also clears the low half left from an earlier pass round
    // the ring.
    const int index = (v.end / 2) & v.mask;
    if ((v.end & 1) == 0)
        v.ring[index] = static_cast<uint8_t>((data & 0x0F) << 4);
    else
        v.ring[index] = static_cast<uint8_t>((v.ring[index] & 0xF0) | (data & 0x0F));
    ++v.end;
}

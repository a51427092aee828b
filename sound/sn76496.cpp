/*
 * Synthesises the tones and noise of up to four chips into one buffer per chip and streams each
 * buffer to its own host channel once a frame. A register write first renders the samples up to
 * the current point of the frame with the old settings, then changes the chip state. The frame
 * update renders the rest, plays the buffer and starts again at sample 0. Time is kept in fixed
 * point, so a level change between two samples is blended by its share of the sample.
 */
#include "sound/sn76496.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "sound/sndintrf.h"

namespace {

constexpr int SAMPLE_UNITS = 65536; // counts and periods: 1/65536 of a sample
constexpr uint32_t NOISE_RESET = 0x0F35;
constexpr int FB_WNOISE = 0x12000;
constexpr int FB_PNOISE = 0x10000;

struct SN76496 {
    int clock;
    // Length of 16 chip clocks in SAMPLE_UNITS. With a 2000000 Hz clock and a 22020 Hz rate it is
    // 11544, so a tone register of 254 gives a period of 2932176 units, about 44.7 samples per
    // half wave or 246 Hz.
    int step;
    int volume[4]; // tone 0, tone 1, tone 2, noise
    int noise_fb;
    int regs[8];   // period/attenuation pairs, then noise control and attenuation
    int last_register;
    // Units left until the channel's next level change; render leaves it at 0 or above.
    int count[4];
    int period[4];
    // Phase of each tone, 0 for +volume and 1 for -volume, kept between renders; the noise phase
    // is bit 0 of rng.
    int output[3];
    int vol_table[16];
    uint32_t rng;
};

SN76496 sn[MAX_76496];

const SN76496Interface* intf = nullptr;
int chips_started = 0;
int buffer_len = 0;
int emulation_rate = 0;
int sample_16bit = 0;
int channel = 0;
void* output_buffer[MAX_76496];
int sample_pos[MAX_76496];
int volume[MAX_76496];

void set_volume_table(SN76496& R, int vol) {
    // Up to 255 the top level is 8191, so four channels in phase add up to 32764 and fit 16 bits.
    // Above that it grows, 300 giving 9637, until the cap of 16383 is reached at 510.
    const int top = vol > 255 ? vol * 257 / 8 : 8191;
    const int cap = vol > 255 ? 16383 : 8191;
    R.vol_table[0] = top;
    double d = 1.0;
    for (int i = 1; i < 15; ++i) {
        R.vol_table[i] = static_cast<int>(top / d);
        d *= 1.258925412; // 2 dB
    }
    R.vol_table[15] = 0;
    for (int& v : R.vol_table)
        v = std::min(v, cap);
}

void reset(SN76496& R) {
    R.step = static_cast<int>(static_cast<double>(emulation_rate) * 65536.0 * 16.0 / R.clock);
    for (int i = 0; i < 4; ++i)
        R.volume[i] = 0;
    R.last_register = 0;
    for (int i = 0; i < 8; i += 2) {
        R.regs[i] = 0;
        R.regs[i + 1] = 0x0F;
    }
    for (int i = 0; i < 4; ++i) {
        R.count[i] = 0;
        R.period[i] = 0;
    }
    for (int& o : R.output)
        o = 0;
    R.noise_fb = FB_PNOISE;
    R.rng = NOISE_RESET;
}

void set_tone(SN76496& R, int r) {
    R.period[r / 2] = R.step * R.regs[r];
    // Noise mode 3 follows tone 2 at half its pitch.
    if (r == 4 && (R.regs[6] & 3) == 3)
        R.period[3] = 2 * R.period[2];
}

void write(SN76496& R, int data) {
    if (data & 0x80) {
        int r = (data & 0x70) >> 4;
        R.last_register = r;
        // This byte replaces the low four bits, and a following byte without bit 7 the upper six:
        // 0x8E, then 0x0F, sets tone 0 to 0x0FE, or 254.
        R.regs[r] = (R.regs[r] & 0x3F0) | (data & 0x0F);
        switch (r) {
        case 0:
        case 2:
        case 4:
            set_tone(R, r);
            break;
        case 1:
        case 3:
        case 5:
        case 7:
            R.volume[r / 2] = R.vol_table[data & 0x0F];
            break;
        case 6: {
            R.noise_fb = (data & 4) ? FB_WNOISE : FB_PNOISE;
            int n = data & 3;
            // Modes 0 to 2 shift the noise every 32, 64 or 128 steps, that is 512, 1024 or 2048
            // chip clocks.
            R.period[3] = n == 3 ? 2 * R.period[2] : R.step << (5 + n);
            R.rng = NOISE_RESET;
            break;
        }
        }
    } else {
        int r = R.last_register;
        R.regs[r] = (R.regs[r] & 0x0F) | ((data & 0x3F) << 4);
        if (r == 0 || r == 2 || r == 4)
            set_tone(R, r);
    }
}

void render(SN76496& R, void* buffer, int start, int end) {
    if (end - start <= 0)
        return;
    int amp[4];
    for (int i = 0; i < 3; ++i)
        amp[i] = R.output[i] ? -R.volume[i] : R.volume[i];
    amp[3] = (R.rng & 1) ? -R.volume[3] : R.volume[3];
    // A silent or stopped channel does not change level in this render; a
    // period of 0 must never be looped on.
    for (int i = 0; i < 4; ++i)
        if (amp[i] == 0 || R.period[i] == 0)
            R.count[i] += (end - start) * SAMPLE_UNITS;

    for (int n = start; n < end; ++n) {
        int s = amp[0] + amp[1] + amp[2] + amp[3];
        for (int i = 0; i < 3; ++i) {
            R.count[i] -= SAMPLE_UNITS;
            while (R.count[i] < 0 && R.period[i] > 0) {
                // The sample began with the old level, so a flip adds twice the new level times
                // the fraction left. From -8000 to 8000 with count -16384, a quarter sample, s
                // gains 8000 * 16384 / 32768 = 4000 and ends at -4000.
                amp[i] = -amp[i];
                R.output[i] ^= 1;
                // The new level holds for -count of the sample.
                s -= (amp[i] * R.count[i]) >> 15;
                R.count[i] += R.period[i];
            }
        }
        R.count[3] -= SAMPLE_UNITS;
        while (R.count[3] < 0 && R.period[3] > 0) {
            // The feedback bits land one place lower after the shift. With FB_PNOISE bit 0 returns
            // as bit 15, so the pattern repeats after 16 shifts; the first turns 0x0F35 into
            // 0x879A.
            if (R.rng & 1)
                R.rng ^= static_cast<uint32_t>(R.noise_fb);
            if ((R.rng + 1) & 2) { // bits 0 and 1 differ: bit 0 changes
                amp[3] = -amp[3];
                s -= (amp[3] * R.count[3]) >> 15;
            }
            R.rng >>= 1;
            R.count[3] += R.period[3];
        }
        // Clamped: with the raised table three loud channels in phase would
        // otherwise wrap into a crackle.
        s = std::clamp(s, -32768, 32767);
        if (sample_16bit)
            static_cast<int16_t*>(buffer)[n] = static_cast<int16_t>(s);
        else
            static_cast<int8_t*>(buffer)[n] = static_cast<int8_t>(s >> 8);
    }
}

void free_buffers() {
    for (void*& b : output_buffer) {
        std::free(b);
        b = nullptr;
    }
}

void write_handler(int chip, int data) {
    if (chip >= chips_started)
        return;
    // The elapsed part of the frame is rendered before the write, or the new setting would also
    // sound in samples already past.
    int target = cpu_scalebyfcount(buffer_len);
    if (target - sample_pos[chip] > 0) {
        render(sn[chip], output_buffer[chip], sample_pos[chip], target);
        sample_pos[chip] = target;
    }
    write(sn[chip], data);
}

} // namespace

int SN76496_sh_start(const SN76496Interface* in) {
    const int fps = Machine->drv->frames_per_second;
    intf = in;
    chips_started = 0;
    buffer_len = Machine->sample_rate / fps;
    // Follows the whole number of samples per frame: 22050 at 60 frames gives 367 samples and a
    // rate of 22020.
    emulation_rate = buffer_len * fps;
    sample_16bit = Machine->sample_bits == 16;
    channel = get_play_channels(in->num);
    for (int i = 0; i < MAX_76496; ++i) {
        sample_pos[i] = 0;
        output_buffer[i] = nullptr;
    }
    if (in->num > MAX_76496)
        return 1;
    const int bits = sample_16bit ? 16 : 8;
    for (int chip = 0; chip < in->num; ++chip) {
        bool failed = false;
        output_buffer[chip] = sound_alloc_buffer(buffer_len, bits, &failed);
        if (failed) {
            free_buffers();
            return 1;
        }
        std::memset(output_buffer[chip], 0, static_cast<size_t>(buffer_len) * (bits / 8));
        SN76496& R = sn[chip];
        R.clock = in->clock;
        reset(R);
        int v = in->volume[chip];
        volume[chip] = v > 255 ? 255 : v;
        set_volume_table(R, v);
    }
    chips_started = in->num;
    return 0;
}

void SN76496_sh_stop() {
    // Cleared first, so late writes find no chip and never reach a freed buffer.
    chips_started = 0;
    free_buffers();
}

void SN76496_sh_update() {
    if (Machine->sample_rate == 0)
        return;
    const int bits = sample_16bit ? 16 : 8;
    for (int chip = 0; chip < chips_started; ++chip) {
        render(sn[chip], output_buffer[chip], sample_pos[chip], buffer_len);
        sample_pos[chip] = 0;
        sound_play_block(channel + chip, output_buffer[chip], buffer_len, emulation_rate, volume[chip], bits);
    }
}

void SN76496_0_w(int, int data) { write_handler(0, data); }
void SN76496_1_w(int, int data) { write_handler(1, data); }
void SN76496_2_w(int, int data) { write_handler(2, data); }
void SN76496_3_w(int, int data) { write_handler(3, data); }

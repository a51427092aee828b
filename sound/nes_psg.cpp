#include "sound/nes_psg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "sound/sndintrf.h"

namespace {

constexpr int SAMPLE_UNITS = 65536; // counts and periods: 1/65536 of a sample
constexpr int LEVEL = 10922;
// The triangle walks 32 steps per period of the square wave; its counter
// runs 16 times finer so that a step is a whole number of units.
constexpr int TRI_UNITS = 16 * SAMPLE_UNITS;

struct NESChip {
    unsigned char regs[24];
    void* buffer;
    int pos;
    uint32_t step;       // length unit
    uint32_t pulse_step; // half period of a pulse channel per unit of t + 1
    uint32_t tri_step;   // half period of the triangle channel per unit of t + 1
    int period[3];
    int length[3];
    int count[3];
    unsigned char output[2];
    int tri_phase;       // 0-31
};

NESChip NESPSG[MAX_NESPSG];
int NESNumChips = 0;
int NESBufSize = 0;
int sample_16bit = 0;

const NESInterface* intf = nullptr;
int buffer_len = 0;
int emulation_rate = 0;
int sample_bits = 8;
void* buffer[MAX_NESPSG];
int sample_pos[MAX_NESPSG];
int volume[MAX_NESPSG];
int channel = 0;

void free_buffers() {
    for (void*& b : buffer) {
        std::free(b);
        b = nullptr;
    }
}

// Time high during one sample of a square wave with half period `period`.
int square(int& count, int period, unsigned char& out) {
    int h = 0;
    if (out)
        h += count;
    count -= SAMPLE_UNITS;
    while (count <= 0) {
        count += period;
        if (count > 0) {
            out ^= 1;
            if (out)
                h += period;
            break;
        }
        count += period;
        h += period;
    }
    if (out)
        h -= count;
    return h;
}

// A silent channel's square wave over one sample: the same count and output
// as square(), the half periods counted at once rather than one at a time,
// since a short period would otherwise cost many steps a sample for nothing
// heard.
void square_skip(int& count, int period, unsigned char& out, int samples = 1) {
    // Over several samples at once the count ends where it would one sample
    // at a time, the half periods having brought it back above 0.
    const int64_t c = count - static_cast<int64_t>(samples) * SAMPLE_UNITS;
    if (c > 0) {
        count = static_cast<int>(c);
        return;
    }
    const int64_t halves = -c / period + 1;
    count = static_cast<int>(c + halves * period);
    out ^= static_cast<unsigned char>(halves & 1);
}

// Level 15 down to 0, then 0 up to 15.
inline int tri_level(int phase) { return phase < 16 ? 15 - phase : phase - 16; }

// The triangle's level over one sample, weighted by time, on the scale of a
// square's high time (65536 for the peak held for the whole sample).
int triangle(NESChip& p) {
    const int per = p.period[2];
    if (per <= 0)
        return tri_level(p.tri_phase) * SAMPLE_UNITS / 15;
    int64_t acc = 0;
    int left = TRI_UNITS;
    while (left > 0) {
        if (p.count[2] <= 0) {
            p.tri_phase = (p.tri_phase + 1) & 31;
            p.count[2] += per;
            continue;
        }
        int dt = std::min(p.count[2], left);
        acc += static_cast<int64_t>(tri_level(p.tri_phase)) * dt;
        p.count[2] -= dt;
        left -= dt;
    }
    return static_cast<int>(acc / (15 * 16));
}

// A silent triangle over one sample: the same count and step as triangle().
// A step falls due at a count of 0 or below and is taken when more time is
// left to run, so the count ends at the least value not below 0.
void triangle_skip(NESChip& p, int samples = 1) {
    const int per = p.period[2];
    if (per <= 0)
        return;
    int64_t count = p.count[2];
    if (count <= 0) { // due from the last sample, and time is left
        const int64_t steps = -count / per + 1;
        count += steps * per;
        p.tri_phase = static_cast<int>((p.tri_phase + steps) & 31);
    }
    // A count that ends a sample at 0 takes its step at the next one, where
    // the steps of several samples at once take it as well.
    count -= static_cast<int64_t>(samples) * TRI_UNITS;
    if (count < 0) {
        const int64_t steps = (-count + per - 1) / per;
        count += steps * per;
        p.tri_phase = static_cast<int>((p.tri_phase + steps) & 31);
    }
    p.count[2] = static_cast<int>(count);
}

void write_handler(int chip, int offset, int data) {
    if (chip >= NESNumChips || !buffer[chip]) {
        if (errorlog)
            std::fprintf(errorlog, "error: write to NES PSG #%d, allocated only %d\n", chip, NESNumChips);
        return;
    }
    int target = cpu_scalebyfcount(buffer_len);
    if (target - sample_pos[chip] > 9) {
        NESUpdateOne(chip, target);
        sample_pos[chip] = target;
    }
    NESWriteReg(chip, offset, data);
}

} // namespace

void NESSetClock(int chip, int clock, int rate) {
    NESChip& p = NESPSG[chip];
    const double base = static_cast<double>(rate) * 65536.0 / clock;
    p.step = static_cast<uint32_t>(base * 128.0);
    // The pulses run at CPU / (16 (t + 1)) and the triangle at half that;
    // the clock is 12 x the CPU clock.
    p.pulse_step = static_cast<uint32_t>(base * 96.0);
    p.tri_step = static_cast<uint32_t>(base * 192.0);
}

void NESWriteReg(int chip, int r, int v) {
    if (chip >= NESNumChips || chip < 0) {
        if (errorlog)
            std::fprintf(errorlog, "error: write to NES PSG #%d, allocated only %d\n", chip, NESNumChips);
        return;
    }
    if (r > 23 || r < 0) {
        if (errorlog)
            std::fprintf(errorlog, "error: write to NES PSG #%d register #%d\n", chip, r);
        return;
    }
    NESChip& p = NESPSG[chip];
    p.regs[r] = static_cast<unsigned char>(v);
    int ch;
    switch (r) {
    case 2: case 3: ch = 0; break;
    case 6: case 7: ch = 1; break;
    case 10: case 11: ch = 2; break;
    default: return;
    }
    const int lo = p.regs[2 + 4 * ch];
    const int hi = p.regs[3 + 4 * ch];
    const uint32_t t1 = static_cast<uint32_t>(lo + ((hi & 7) << 8) + 1);
    // The triangle's counter runs 16 times finer, so the same half period
    // gives one of its 32 steps.
    p.period[ch] = static_cast<int>((ch == 2 ? p.tri_step : p.pulse_step) * t1);
    p.length[ch] = static_cast<int>((static_cast<uint32_t>(hi >> 3) * p.step) >> 2);
}

int NESReadReg(int chip, int r) {
    if (chip >= NESNumChips || chip < 0) {
        if (errorlog)
            std::fprintf(errorlog, "error: read from NES PSG #%d, allocated only %d\n", chip, NESNumChips);
        return 0;
    }
    if (r > 23 || r < 0) {
        if (errorlog)
            std::fprintf(errorlog, "error: read from NES PSG #%d register #%d\n", chip, r);
        return 0;
    }
    return NESPSG[chip].regs[r];
}

void NESResetChip(int chip) {
    NESChip& p = NESPSG[chip];
    p.output[0] = p.output[1] = 0;
    p.tri_phase = 0;
    p.pos = 0;
    for (int r = 0; r < 22; ++r)
        NESWriteReg(chip, r, 0);
}

int NESInit(int num, int clock, int rate, int bits, int frame_length, void** buffers) {
    if (num > MAX_NESPSG)
        return -1;
    NESNumChips = num;
    NESBufSize = frame_length;
    sample_16bit = bits == 16;
    for (int chip = 0; chip < num; ++chip) {
        std::memset(&NESPSG[chip], 0, sizeof(NESChip));
        NESSetClock(chip, clock, rate);
        NESPSG[chip].buffer = buffers[chip];
        NESResetChip(chip);
    }
    return 0;
}

void NESShutdown() { NESBufSize = 0; }

void NESUpdateOne(int chip, int end) {
    NESChip& p = NESPSG[chip];
    end = std::min(end, NESBufSize);
    if (end - p.pos <= 0)
        return;
    if (p.length[0] <= 0 && p.length[1] <= 0 && p.length[2] <= 0) {
        // Nothing is heard until a register changes: the waves move on at
        // once and the block is silence.
        const int n = end - p.pos;
        for (int ch = 0; ch < 2; ++ch)
            square_skip(p.count[ch], p.period[ch], p.output[ch], n);
        triangle_skip(p, n);
        const size_t width = sample_16bit ? sizeof(int16_t) : sizeof(int8_t);
        std::memset(static_cast<char*>(p.buffer) + static_cast<size_t>(p.pos) * width, 0, static_cast<size_t>(n) * width);
        p.pos = end;
        return;
    }
    for (int s = p.pos; s < end; ++s) {
        // A channel whose length ran out is silent, but its wave runs on.
        int64_t w = 0;
        for (int ch = 0; ch < 2; ++ch) {
            if (p.length[ch] > 0) {
                --p.length[ch];
                w += static_cast<int64_t>(square(p.count[ch], p.period[ch], p.output[ch])) * LEVEL;
            } else {
                square_skip(p.count[ch], p.period[ch], p.output[ch]);
            }
        }
        if (p.length[2] > 0) {
            --p.length[2];
            w += static_cast<int64_t>(triangle(p)) * LEVEL;
        } else {
            triangle_skip(p);
        }
        if (sample_16bit)
            static_cast<int16_t*>(p.buffer)[s] = static_cast<int16_t>(w / 65536);
        else
            static_cast<int8_t*>(p.buffer)[s] = static_cast<int8_t>(w / (1 << 24));
    }
    p.pos = end;
}

void NESUpdate() {
    for (int chip = 0; chip < NESNumChips; ++chip) {
        NESUpdateOne(chip, NESBufSize);
        NESPSG[chip].pos = 0;
    }
}

int NESPSG_sh_start(const NESInterface* in) {
    const int fps = Machine->drv->frames_per_second;
    intf = in;
    buffer_len = Machine->sample_rate / fps;
    emulation_rate = buffer_len * fps;
    sample_bits = Machine->sample_bits;
    for (int i = 0; i < MAX_NESPSG; ++i) {
        sample_pos[i] = 0;
        buffer[i] = nullptr;
    }
    if (in->num > MAX_NESPSG)
        return 1; // NESInit refuses it
    for (int i = 0; i < in->num; ++i) {
        bool failed = false;
        buffer[i] = sound_alloc_buffer(buffer_len, sample_bits, &failed);
        if (failed) {
            free_buffers();
            return 1;
        }
    }
    if (NESInit(in->num, in->clock, emulation_rate, sample_bits, buffer_len, buffer) != 0) {
        free_buffers();
        return 1;
    }
    channel = get_play_channels(in->num);
    for (int i = 0; i < in->num; ++i)
        volume[i] = in->volume[i] & 0xFF;
    return 0;
}

void NESPSG_sh_stop() {
    NESShutdown();
    free_buffers();
}

void NESPSG_sh_update() {
    if (Machine->sample_rate == 0)
        return;
    NESUpdate();
    for (int chip = 0; chip < NESNumChips; ++chip) {
        sample_pos[chip] = 0;
        sound_play_block(channel + chip, buffer[chip], buffer_len, emulation_rate, volume[chip], sample_bits);
    }
}

void NESPSG_0_w(int offset, int data) { write_handler(0, offset, data); }
void NESPSG_1_w(int offset, int data) { write_handler(1, offset, data); }
int NESPSG_0_r(int offset) { return NESReadReg(0, offset) & 0xFF; }
int NESPSG_1_r(int offset) { return NESReadReg(1, offset) & 0xFF; }

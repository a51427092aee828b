/*
 * Synthesises FM sound for one or more chips, each with eight channels of four operators, into
 * buffers the caller supplies. YMInit allocates the chips and fills the pitch, rate, level and
 * timer tables that rendering depends on. Register writes mostly store settings; YM2151UpdateOne
 * turns them into per-sample steps, renders from the chip's position to the requested point and
 * mixes the channels. YM2151Update completes a frame and rewinds the positions. Rendering uses the
 * settings in force when it is called, so a caller has to render up to the present before writing
 * a register.
 */
#include "sound/ym2151.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/timer.h"
#include "sound/fm.h"  // fm_calloc

YMChip* YMPSG = nullptr;
int32_t* TL_TAB = nullptr;
int32_t attack_curve[1024];
uint32_t A_DELTAS[95];
uint32_t D_DELTAS[95];
int32_t TimerA[1024];
double TimerATime[1024];
int32_t TimerB[256];
double TimerBTime[256];

namespace {

int YMNumChips = 0;
int YM2151_CLOCK = 0;
int YM2151_SAMPFREQ = 0;
bool sample_16bit = false;
int YMBufSize = 0;
int32_t* BuffTemp = nullptr;

constexpr uint8_t FEED[8] = {0, 7, 6, 5, 4, 3, 2, 1};
// Offsets into deltas, where 768 steps make an octave: 384 raises the pitch by half an octave.
constexpr int32_t DT2Tab[4] = {0, 384, 500, 608};

// DT1 in Hz at 3,579,545 Hz by (key code >> 2) and DT1 0-3.
constexpr float DT1Tab[32][4] = {
    {0, 0, 0.053f, 0.107f},         {0, 0, 0.053f, 0.107f},         {0, 0, 0.053f, 0.107f},
    {0, 0, 0.053f, 0.107f},         {0, 0.053f, 0.107f, 0.107f},    {0, 0.053f, 0.107f, 0.160f},
    {0, 0.053f, 0.107f, 0.160f},    {0, 0.053f, 0.107f, 0.160f},    {0, 0.053f, 0.107f, 0.213f},
    {0, 0.053f, 0.160f, 0.213f},    {0, 0.053f, 0.160f, 0.213f},    {0, 0.053f, 0.160f, 0.267f},
    {0, 0.107f, 0.213f, 0.267f},    {0, 0.107f, 0.213f, 0.320f},    {0, 0.107f, 0.213f, 0.320f},
    {0, 0.107f, 0.267f, 0.373f},    {0, 0.107f, 0.267f, 0.427f},    {0, 0.160f, 0.320f, 0.427f},
    {0, 0.160f, 0.320f, 0.480f},    {0, 0.160f, 0.373f, 0.533f},    {0, 0.213f, 0.427f, 0.587f},
    {0, 0.213f, 0.427f, 0.640f},    {0, 0.213f, 0.480f, 0.693f},    {0, 0.267f, 0.533f, 0.747f},
    {0, 0.267f, 0.587f, 0.853f},    {0, 0.320f, 0.640f, 0.907f},    {0, 0.320f, 0.693f, 1.013f},
    {0, 0.373f, 0.747f, 1.067f},    {0, 0.427f, 0.853f, 1.173f},    {0, 0.427f, 0.907f, 1.173f},
    {0, 0.480f, 1.013f, 1.173f},    {0, 0.533f, 1.067f, 1.173f},
};

// Phase steps in 16.16 sine-table positions per sample, nine octaves of 12 notes by 64 fractions.
// The ninth takes the overshoot of detuned high notes: the highest index is 7 * 768 + 768 + 63 +
// 608 = 6815, below 6912.
uint32_t deltas[9 * 768];
int32_t DT1deltas[32][8];
uint16_t KC_TO_INDEX[128];
int32_t sin_tab[1024];
int32_t decib45[16];

// Steps above this finish any envelope phase in one sample; capping them
// keeps the 16.16 envelope arithmetic inside 32 bits at low render rates.
constexpr double STEP_CAP = 536870912.0;  // 2^29

void hertz() {
    const double scale = YM2151_CLOCK / 3579545.0;
    const double rate = YM2151_SAMPFREQ;
    for (int i = 0; i < 768; ++i) {
        // These are half the sounding pitch, since a multiple of 1 doubles them in refresh_chip.
        // At 3,579,545 Hz key code 0x4A has note offset 512, which gives 13.75 Hz here, 220 Hz in
        // octave 4 and 440 Hz after doubling.
        double f = scale * 6.875 * std::pow(2.0, (i + 256) / 768.0);
        uint32_t base = static_cast<uint32_t>(static_cast<int32_t>(f * 1024.0 / rate * 65536.0 * 16.0));
        for (int b = 0; b < 9; ++b)
            deltas[b * 768 + i] = b < 4 ? base >> (4 - b) : base << (b - 4);
    }
    for (int k = 0; k < 32; ++k) {
        for (int j = 0; j < 4; ++j) {
            int32_t v = static_cast<int32_t>(scale * DT1Tab[k][j] * 1024.0 / rate * 65536.0);
            DT1deltas[k][j] = v;
            DT1deltas[k][j + 4] = -v;
        }
    }
    // Key codes ending in binary 11 are gaps in the note numbering and share the place of the code
    // after them: 3 and 4 both give 3 * 64 = 192.
    for (int kc = 0; kc < 128; ++kc) {
        int n = 0;
        for (int below = kc & ~15; below < kc; ++below)
            if ((below & 3) != 3)
                ++n;
        KC_TO_INDEX[kc] = static_cast<uint16_t>((kc >> 4) * 768 + n * 64);
    }
    for (int r = 0; r < 64; ++r) {
        uint32_t divid, divia;
        if (r < 4) {
            // Rates 0 to 3 stand still: delta turns the value 1 into a step of 0.
            divid = divia = 1;
        } else {
            // Decay steps double every four rates, with quarters between: rates 4, 5, 6, 7 and 8
            // give 32, 40, 48, 56 and 64. Attack follows the same pattern at 14 times the size up
            // to rate 59.
            divid = r >= 60 ? 524288u : static_cast<uint32_t>((4 + (r & 3)) << ((r >> 2) + 2));
            divia = r == 63 ? 153293296u : r >= 60 ? 6422528u : static_cast<uint32_t>((4 + (r & 3)) * (56 << (r >> 2)));
        }
        auto delta = [&](uint32_t mul) -> uint32_t {
            if (mul == 1)
                return 0;
            double v = scale * 1024.0 * 65536.0 / (rate * (YM2151_CLOCK / 1000.0) / mul);
            return static_cast<uint32_t>(std::min(v, STEP_CAP));
        };
        D_DELTAS[r] = delta(divid);
        A_DELTAS[r] = delta(divia);
    }
    // Key scaling can add 31 to a register rate of at most 62, so lookups reach index 93; entries
    // past 63 repeat the fastest step.
    for (int r = 64; r < 95; ++r) {
        D_DELTAS[r] = D_DELTAS[63];
        A_DELTAS[r] = A_DELTAS[63];
    }
    for (int n = 0; n < 1024; ++n) {
        // Times are in seconds for the host timer, counts in 16.16 output samples for
        // YM2151UpdateOne. A register value of 0 is the longest period: 65536 clocks for timer A
        // and 262144 for timer B.
        TimerATime[n] = static_cast<float>(64.0 * (1024 - n) / YM2151_CLOCK);
        TimerA[n] = static_cast<int32_t>(TimerATime[n] * rate * 65536.0);
    }
    for (int n = 0; n < 256; ++n) {
        TimerBTime[n] = static_cast<float>(1024.0 * (256 - n) / YM2151_CLOCK);
        TimerB[n] = static_cast<int32_t>(TimerBTime[n] * rate * 65536.0);
    }
}

void sin_init() {
    // The sine is kept as attenuation, and its negative half-wave adds 4096 to reach the negated
    // half of TL_TAB. Near a zero crossing the logarithm would grow without limit, so those
    // entries take 1023 instead.
    for (int i = 0; i < 1024; ++i) {
        float s = static_cast<float>(std::sin(static_cast<float>(i * 6.283 / 1024)));
        if (std::fabs(s) < 0.0001f)
            sin_tab[i] = 1023;
        else if (s > 0)
            sin_tab[i] = static_cast<int32_t>(20.0 * std::log10(1.0 / s) / 0.09375);
        else
            sin_tab[i] = static_cast<int32_t>(20.0 * std::log10(-1.0 / s) / 0.09375) + 4096;
    }
    for (int i = 0; i < 64; ++i)
        TL_TAB[i] = static_cast<int32_t>(4095.0 / std::pow(10.0, i * 0.09375 / 20.0));
    // 64 steps of 0.09375 dB make 6 dB, close to a halving.
    for (int i = 64; i < 1024; ++i)
        TL_TAB[i] = TL_TAB[i - 64] / 2;
    for (int i = 1024; i < 4096; ++i)
        TL_TAB[i] = 0;
    for (int i = 0; i < 4096; ++i)
        TL_TAB[i + 4096] = -TL_TAB[i];
    // Read with a falling counter: entry 1023 is attenuation 1023 and entry 0 is about 4, so an
    // attack rises steeply at first and flattens near full level.
    for (int i = 0; i < 1024; ++i) {
        float v = 1023.0f / static_cast<float>(std::pow(10.0f, static_cast<float>(i) * 0.046875f / 20.0f)) * 65536.0f;
        attack_curve[1023 - i] = static_cast<int32_t>(v);
    }
    // Sustain levels are 32 * 0.09375 = 3 dB apart, but the last jumps to 31 * 32 steps, 93 dB.
    for (int i = 0; i < 15; ++i)
        decib45[i] = (i * 32) << 16;
    decib45[15] = (31 * 32) << 16;
}

void log_line(const char* fmt, int a, int b) {
    if (errorlog)
        std::fprintf(errorlog, fmt, a, b);
}

// ---- envelopes ----------------------------------------------------------

void envelope_attack(YMOperator* op) {
    // The counter falls in a straight line and the curve shapes it into the envelope. Passing
    // below 0 ends the attack at full level.
    op->attack_counter -= static_cast<int32_t>(op->attack_step);
    if (op->attack_counter < 0) {
        op->envelope = 0;
        op->state = 1;
    } else {
        // A step of 0 holds the counter at silence, one past the curve.
        op->envelope = attack_curve[std::min(op->attack_counter >> 16, 1023)];
    }
}

// An envelope is attenuation, so decay adds to it and a larger value is quieter.
void envelope_decay(YMOperator* op) {
    op->envelope += op->decay_step;
    if (op->envelope > op->sustain_level)
        op->state = 2;
}

void envelope_sustain(YMOperator* op) {
    op->envelope += op->sustain_step;
    // This is attenuation 1023 in 16.16; past it the operator goes idle and its envelope stops
    // moving.
    if (op->envelope > 0x3FF0000) {
        op->envelope = YM_SILENCE;
        op->state = YM_IDLE;
    }
}

void envelope_release(YMOperator* op) {
    op->envelope += op->release_step;
    if (op->envelope > 0x3FF0000) {
        op->envelope = YM_SILENCE;
        op->state = YM_IDLE;
    }
}

void envelope_nothing(YMOperator*) {}

// Indexed by the operator's state: 0 attack, 1 decay, 2 sustain, 3 release, then idle. The order
// must match the numbers the envelope functions and key writes store.
void (*const envelope_calc[5])(YMOperator*) = {envelope_attack, envelope_decay, envelope_sustain,
                                                envelope_release, envelope_nothing};

// Advances the phase and looks up one output, so it must run once per operator and sample or the
// pitch changes. Modulation is in 1024ths of a cycle; a level of 4095 shifts the phase by nearly
// four cycles. Leaving out the sign offset, the index is at most 1023 + 1016 + 1024 = 3063, so it
// stays within its own half of TL_TAB.
inline int32_t op_out(YMOperator* op, int32_t modulation) {
    op->phase += op->phase_step;
    int index = (static_cast<int32_t>(op->phase >> 16) + modulation) & 1023;
    // Beyond 1024 steps every level of the table is 0; the cap keeps a long
    // decay step from reaching past the table.
    int att = std::min(op->envelope >> 16, 1024);
    return TL_TAB[sin_tab[index] + op->total_level + att];
}

// ---- register writes ----------------------------------------------------

void key_on(YMOperator* op) {
    op->envelope = YM_SILENCE;
    op->attack_counter = YM_SILENCE;
    op->phase = 0;
    op->feedback = 0;
    op->state = 0;
}

void write_YM_NON_EMULATED(YMChip*, int r, int v) {
    log_line("Write to non emulated register %02x value %02x\n", r, v);
}

// Bits 3 to 6 are the keys for M1, C1, M2 and C2, while operators are stored as M1, M2, C1, C2,
// hence the swapped offsets. 0x0B starts M1 of channel 3 and releases the other three.
void write_YM_KON(YMChip* c, int, int v) {
    int ch = v & 7;
    const int slots[4] = {ch, ch + 16, ch + 8, ch + 24};  // M1, C1, M2, C2
    for (int k = 0; k < 4; ++k) {
        YMOperator* op = &c->op[slots[k]];
        if (v & (8 << k))
            key_on(op);
        else
            op->state = 3;
    }
}

void write_stored(YMChip* c, int r, int v) { c->regs[r] = static_cast<uint8_t>(v); }

// Timer A has a 10-bit value; keeping two bits here holds its table index to at most (0xFF << 2) |
// 3 = 1023.
void write_YM_CLOCKA2(YMChip* c, int r, int v) { c->regs[r] = static_cast<uint8_t>(v & 3); }

// A write reloads both timers: pending host timers are removed, then those whose bits are set
// start again from the stored periods. With a handler installed a host timer is set as well as the
// sample counter; without one, the counter alone sets the status bit during rendering.
void write_YM_CLOCKSET(YMChip* c, int, int v) {
    int num = static_cast<int>(c - YMPSG);
    if (c->timer_a)
        timer_remove(c->timer_a);
    if (c->timer_b)
        timer_remove(c->timer_b);
    c->timer_a = c->timer_b = nullptr;
    if (v & 1) {
        int na = (c->regs[0x10] << 2) | c->regs[0x11];
        c->timer_a_running = 1;
        c->timer_a_counter = TimerA[na];
        if (c->handler)
            c->timer_a = timer_set(TimerATime[na], num, timer_callback_a);
    } else {
        c->timer_a_running = 0;
    }
    if (v & 2) {
        int nb = c->regs[0x12];
        c->timer_b_running = 1;
        c->timer_b_counter = TimerB[nb];
        if (c->handler)
            c->timer_b = timer_set(TimerBTime[nb], num, timer_callback_b);
    } else {
        c->timer_b_running = 0;
    }
    if (v & 0x10)
        c->status &= ~1;
    if (v & 0x20)
        c->status &= ~2;
}

void write_YM_CT1_CT2_W(YMChip* c, int r, int v) { c->regs[r] = static_cast<uint8_t>(v); }

void write_YM_CONNECT_BASE(YMChip* c, int r, int v) {
    c->algorithm[r - 0x20] = static_cast<uint8_t>(v & 7);
    // FEED turns the feedback level into a right shift: 7 gives 1, the strongest, 1 gives 7, and 0
    // stays 0, which render_sample takes as off.
    c->feedback_shift[r - 0x20] = FEED[(v >> 3) & 7];
}

void write_YM_KC_BASE(YMChip* c, int r, int v) { c->key_code[r - 0x28] = static_cast<uint8_t>(v & 0x7F); }

void write_YM_KF_BASE(YMChip* c, int r, int v) { c->key_fraction[r - 0x30] = static_cast<uint8_t>(v >> 2); }

void write_YM_PMS_AMS_BASE(YMChip* c, int r, int v) {
    c->regs[r] = static_cast<uint8_t>(v);
    if (v >> 4)
        log_line("PMS CHN %02x =%02x\n", r - 0x38, v >> 4);
    if (v & 3)
        log_line("AMS CHN %02x =%02x\n", r - 0x38, v & 3);
}

void write_YM_TL_BASE(YMChip* c, int r, int v) { c->op[r & 0x1F].total_level = (v & 0x7F) * 8; }

void write_YM_KS_AR_BASE(YMChip* c, int r, int v) {
    // The shift sets how far high notes speed up the envelope: at key code 127 a setting of 0 adds
    // 31 >> 3 = 3 to the rates, and a setting of 3 adds 31.
    c->ks_shift[r & 0x1F] = static_cast<uint8_t>(3 - (v >> 6));
    c->op[r & 0x1F].attack_rate = static_cast<uint8_t>((v & 0x1F) * 2);
}

void write_YM_AMS_D1R_BASE(YMChip* c, int r, int v) {
    c->op[r & 0x1F].decay_rate = static_cast<uint8_t>((v & 0x1F) * 2);
    if ((v & 0x80) && errorlog)
        std::fprintf(errorlog, "AMS ON oper%02x\n", r & 0x1F);
}

void write_YM_DT2_D2R_BASE(YMChip* c, int r, int v) {
    c->regs[r] = static_cast<uint8_t>(v);
    c->op[r & 0x1F].sustain_rate = static_cast<uint8_t>((v & 0x1F) * 2);
}

void write_YM_D1L_RR_BASE(YMChip* c, int r, int v) {
    YMOperator* op = &c->op[r & 0x1F];
    op->sustain_level = decib45[v >> 4];
    // Four bits are spread over the 64-rate scale, 0 giving 2 and 15 giving 62.
    op->release_rate = static_cast<uint8_t>((v & 0x0F) * 4 + 2);
}

using RegisterWrite = void (*)(YMChip*, int, int);

constexpr auto build_register_writes() {
    std::array<RegisterWrite, 256> w{};
    // The fallback goes in first, so no entry is null and YMWriteReg can call through the table
    // for any register number.
    for (auto& e : w)
        e = write_YM_NON_EMULATED;
    w[0x08] = write_YM_KON;
    w[0x10] = write_stored;
    w[0x11] = write_YM_CLOCKA2;
    w[0x12] = write_stored;
    w[0x14] = write_YM_CLOCKSET;
    w[0x1B] = write_YM_CT1_CT2_W;
    for (int i = 0; i < 8; ++i) {
        w[0x20 + i] = write_YM_CONNECT_BASE;
        w[0x28 + i] = write_YM_KC_BASE;
        w[0x30 + i] = write_YM_KF_BASE;
        w[0x38 + i] = write_YM_PMS_AMS_BASE;
    }
    for (int i = 0; i < 32; ++i) {
        w[0x40 + i] = write_stored;  // DT1 and MUL
        w[0x60 + i] = write_YM_TL_BASE;
        w[0x80 + i] = write_YM_KS_AR_BASE;
        w[0xA0 + i] = write_YM_AMS_D1R_BASE;
        w[0xC0 + i] = write_YM_DT2_D2R_BASE;
        w[0xE0 + i] = write_YM_D1L_RR_BASE;
    }
    return w;
}

constexpr std::array<RegisterWrite, 256> register_writes = build_register_writes();

// ---- rendering ----------------------------------------------------------

void refresh_chip(YMChip* c) {
    // Steps are rebuilt from the stored settings at each render call, so a register write takes
    // effect at the next one.
    for (int ch = 7; ch >= 0; --ch) {
        int kc = c->key_code[ch];
        for (int g = 0; g < 4; ++g) {
            int slot = ch + 8 * g;
            YMOperator* op = &c->op[slot];
            int dt1_mul = c->regs[0x40 + slot];
            int mul = dt1_mul & 15;
            int dt2 = c->regs[0xC0 + slot] >> 6;
            uint16_t index = static_cast<uint16_t>(KC_TO_INDEX[kc] + c->key_fraction[ch] + DT2Tab[dt2]);
            uint32_t step = deltas[index];
            // A multiple of 0 leaves the half-pitch step as it is. Detune is added after the
            // multiplication and so is not scaled by it; a negative one wraps as unsigned and
            // subtracts.
            if (mul)
                step *= static_cast<uint32_t>(mul * 2);
            step += static_cast<uint32_t>(DT1deltas[kc >> 2][(dt1_mul >> 4) & 7]);
            op->phase_step = step;
            int offset = (kc >> 2) >> c->ks_shift[slot];
            op->attack_step = static_cast<int32_t>(A_DELTAS[op->attack_rate + offset]);
            op->decay_step = static_cast<int32_t>(D_DELTAS[op->decay_rate + offset]);
            op->sustain_step = static_cast<int32_t>(D_DELTAS[op->sustain_rate + offset]);
            op->release_step = static_cast<int32_t>(D_DELTAS[op->release_rate + offset]);
        }
    }
}

int32_t render_sample(YMChip* c, int ch) {
    YMOperator* m1 = &c->op[ch];
    YMOperator* m2 = &c->op[ch + 8];
    YMOperator* c1 = &c->op[ch + 16];
    YMOperator* c2 = &c->op[ch + 24];
    envelope_calc[m1->state](m1);
    envelope_calc[m2->state](m2);
    envelope_calc[c1->state](c1);
    envelope_calc[c2->state](c2);
    // M1 is modulated by its own previous output, so the new feedback is stored after this lookup.
    int32_t o1 = op_out(m1, m1->feedback);
    uint8_t fb = c->feedback_shift[ch];
    m1->feedback = fb ? o1 >> fb : 0;
    int32_t o2, o3;
    // An output passed to op_out bends the next operator's phase, while outputs summed in the
    // return value are heard. Algorithm 0 chains the four operators and 7 just adds them.
    switch (c->algorithm[ch]) {
    case 0:
        o2 = op_out(c1, o1);
        o3 = op_out(m2, o2);
        return op_out(c2, o3);
    case 1:
        o2 = op_out(c1, 0);
        o3 = op_out(m2, o1 + o2);
        return op_out(c2, o3);
    case 2:
        o2 = op_out(c1, 0);
        o3 = op_out(m2, o2);
        return op_out(c2, o1 + o3);
    case 3:
        o2 = op_out(c1, o1);
        o3 = op_out(m2, 0);
        return op_out(c2, o2 + o3);
    case 4:
        o2 = op_out(c1, o1);
        o3 = op_out(m2, 0);
        return o2 + op_out(c2, o3);
    case 5:
        o2 = op_out(c1, o1);
        o3 = op_out(m2, o1);
        return o2 + o3 + op_out(c2, o1);
    case 6:
        o2 = op_out(c1, o1);
        o3 = op_out(m2, 0);
        return o2 + o3 + op_out(c2, 0);
    default:
        o2 = op_out(c1, 0);
        o3 = op_out(m2, 0);
        return o1 + o2 + o3 + op_out(c2, 0);
    }
}

void timer_fired(int num, int which) {
    // YMShutdown does not remove host timers, so one may still fire after it and must find out
    // here that the chips are gone.
    if (!YMPSG || num < 0 || num >= YMNumChips)
        return;
    YMChip* c = &YMPSG[num];
    // Samples up to now are rendered before the handler runs, so register writes made from it
    // apply from this point on.
    YM2151UpdateOne(num, cpu_scalebyfcount(YMBufSize));
    if (c->handler)
        c->handler();
    if (which == 0) {
        c->timer_a_running = 0;
        c->timer_a = nullptr;
        c->status |= 1;
    } else {
        c->timer_b_running = 0;
        c->timer_b = nullptr;
        c->status |= 2;
    }
}

void release_all() {
    std::free(YMPSG);
    std::free(TL_TAB);
    std::free(BuffTemp);
    YMPSG = nullptr;
    TL_TAB = nullptr;
    BuffTemp = nullptr;
    YMBufSize = 0;
    YM2151_SAMPFREQ = 0;
    YMNumChips = 0;
}

} // namespace

// Returns -1 while already started, so YMShutdown must come first, and 1 on bad arguments or lack
// of memory.
int YMInit(int num, int clock, int rate, int sample_bits, int bufsiz, void** buffers) {
    if (YMPSG)
        return -1;
    if (num <= 0 || clock <= 0 || rate <= 0 || bufsiz < 0)
        return 1;
    YMNumChips = num;
    YM2151_CLOCK = clock;
    YM2151_SAMPFREQ = rate;
    sample_16bit = sample_bits == 16;
    YMBufSize = bufsiz;
    YMPSG = static_cast<YMChip*>(fm_calloc(static_cast<size_t>(num), sizeof(YMChip)));
    TL_TAB = YMPSG ? static_cast<int32_t*>(fm_calloc(8192, sizeof(int32_t))) : nullptr;
    // A failed allocation skips the later ones, so this last pointer tells whether all three
    // succeeded. At least one element is requested, because a null from a zero-size request would
    // look like a failure.
    BuffTemp = TL_TAB ? static_cast<int32_t*>(fm_calloc(static_cast<size_t>(std::max(bufsiz, 1)), sizeof(int32_t)))
                      : nullptr;
    if (!BuffTemp) {
        release_all();
        return 1;
    }
    hertz();
    sin_init();
    for (int i = 0; i < num; ++i) {
        YMPSG[i].buffer = buffers[i];
        YMPSG[i].position = 0;
        YMResetChip(i);
    }
    return 0;
}

void YMShutdown() {
    if (YMPSG)
        release_all();
}

// Silences the chip but leaves its buffer, handler and position as they are.
void YMResetChip(int num) {
    YMChip* c = &YMPSG[num];
    if (c->buffer && YMBufSize > 0)
        std::memset(c->buffer, 0, static_cast<size_t>(YMBufSize) * (sample_16bit ? 2 : 1));
    c->timer_a = c->timer_b = nullptr;
    std::memset(c->regs, 0, sizeof c->regs);
    for (auto& op : c->op) {
        op = YMOperator{};
        op.envelope = YM_SILENCE;
        op.state = YM_IDLE;
    }
    for (int ch = 0; ch < 8; ++ch)
        c->algorithm[ch] = c->feedback_shift[ch] = 0;
    c->timer_a_running = c->timer_b_running = 0;
    c->timer_a_counter = c->timer_b_counter = 0;
    c->status = 0;
}

void YMWriteReg(int num, int r, int v) {
    register_writes[r & 0xFF](&YMPSG[num], r & 0xFF, v & 0xFF);
}

uint8_t YMReadReg(int num) {
    return YMPSG[num].status;
}

void YMSetIrqHandler(int num, void (*handler)()) {
    YMPSG[num].handler = handler;
}

void* YMBuffer(int num) {
    return YMPSG[num].buffer;
}

void YM2151UpdateOne(int num, int endp) {
    YMChip* c = &YMPSG[num];
    refresh_chip(c);
    if (endp > YMBufSize)
        endp = YMBufSize;
    const int from = c->position;
    if (endp > from) {
        const int32_t elapsed = (endp - from) * 65536;
        if (c->timer_a_running) {
            c->timer_a_counter -= elapsed;
            if (c->timer_a_counter <= 0) {
                c->timer_a_running = 0;
                c->status |= 1;
            }
        }
        if (c->timer_b_running) {
            c->timer_b_counter -= elapsed;
            if (c->timer_b_counter <= 0) {
                c->timer_b_running = 0;
                c->status |= 2;
            }
        }
        for (int ch = 0; ch < 8; ++ch) {
            for (int i = from; i < endp; ++i) {
                int32_t out = render_sample(c, ch);
                // Channel 0 overwrites what the last render left, so the mix needs no clearing;
                // that is why it must come first.
                BuffTemp[i] = ch == 0 ? out : BuffTemp[i] + out;
            }
        }
        for (int i = from; i < endp; ++i) {
            int32_t v = BuffTemp[i];
            // One operator at full level gives 4095 * 4 = 16380, so a few loud ones together pass
            // the 16-bit range and are clamped instead of wrapping.
            if (sample_16bit)
                static_cast<int16_t*>(c->buffer)[i] = static_cast<int16_t>(std::clamp(v * 4, -32768, 32767));
            else
                static_cast<int8_t*>(c->buffer)[i] = static_cast<int8_t>(std::clamp(v >> 7, -128, 127));
        }
    }
    c->position = endp;
}

void YM2151Update() {
    for (int i = 0; i < YMNumChips; ++i) {
        if (YMPSG[i].position < YMBufSize)
            YM2151UpdateOne(i, YMBufSize);
        YMPSG[i].position = 0;
    }
}

void timer_callback_a(int num) { timer_fired(num, 0); }
void timer_callback_b(int num) { timer_fired(num, 1); }

void envelope_KON(YMOperator* op) { key_on(op); }
void envelope_KOFF(YMOperator* op) { op->state = 3; }

/*
 * Turns register writes to up to five AY-3-8910 chips into sample buffers and plays them once a
 * frame, together with an optional FM half. A control port latches a register number; the data
 * port then sends the value to the AY core, the software FM core or the host's FM device. Before a
 * write takes effect, a chip that lags far enough is rendered up to the current point of the
 * frame, so the change lands near its proper time. PSG_sh_update renders the rest, rewinds the
 * positions and plays the buffers. PSG_sh_start has to come first, as it sets the lengths, buffers
 * and mode shared by the rest.
 */
#include "sound/ay8910.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "host/osdepend.h"
#include "sound/pending_chips.h"
#include "sound/sndintrf.h"

namespace {

// Counts and periods are in 1/65536 of an output sample.
constexpr int SAMPLE_UNITS = 65536;
constexpr int TOP_LEVEL = 10922; // a third of full scale, so three channels fit

// State of one chip. A tone counter holds the time left to the next edge of its output, so a tone
// period here is half a wave. vol_a to vol_c are the levels in use, and follow vol_e while the
// matching env flag is set.
struct AYChip {
    unsigned char regs[16];
    void* buffer;
    int pos;
    // Length of eight chip clocks in 1/65536 of an output sample; a register period is multiplied
    // by it.
    uint32_t step;
    int period_a, period_b, period_c, period_n, period_e;
    int count_a, count_b, count_c, count_n, count_e;
    int vol_a, vol_b, vol_c, vol_e;
    unsigned char env_a, env_b, env_c;
    unsigned char out_a, out_b, out_c, out_n;
    signed char count_env;
    unsigned char hold, alternate, attack, holding;
    int rng;
    int vol_table[32];
};

AYChip AYPSG[MAX_8910];
int AYNumChips = 0;
int AYBufSize = 0;
int sample_16bit = 0;

// Interface layer, one set per run.
const AY8910Interface* intf = nullptr;
// 1: AY alone. 2: FM rendered by the OPN code. 3: FM writes passed on to the host.
int FMMode = 1;
int buffer_lenAY = 0, buffer_lenFM = 0;
int emulation_rateAY = 0, emulation_rateFM = 0;
int sample_bits = 8;
void* bufferAY[MAX_8910];
void* bufferFM[MAX_8910];
int sample_posAY[MAX_8910];
int sample_posFM[MAX_8910];
int volumeAY[MAX_8910];
int volumeFM[MAX_8910];
int channelAY = 0, channelFM = 0;
// The register number latched for each chip (lastreg0 to lastreg4); kept
// from run to run.
int lastreg[MAX_8910];

enum { AY_AFINE, AY_ACOARSE, AY_BFINE, AY_BCOARSE, AY_CFINE, AY_CCOARSE, AY_NOISEPER,
       AY_ENABLE, AY_AVOL, AY_BVOL, AY_CVOL, AY_EFINE, AY_ECOARSE, AY_ESHAPE, AY_PORTA, AY_PORTB };

// A period change shifts the pending event by the difference, so that a
// running tone keeps its phase.
void adjust_period(int& period, int& count, int fresh) {
    // With period 100 and count 30, 70 units have passed, so a new period of 150 leaves 80. A new
    // period of 50 would leave -20 and is raised to 1: AYUpdateOne takes count_n as a slice
    // length, which must be above 0.
    int old = period;
    period = fresh;
    count += fresh - old;
    if (count <= 0)
        count = 1;
}

void set_tone_period(AYChip& p, int fine_reg, int& period, int& count) {
    // The period has 12 bits, and a write to either half recomputes it whole. Value 0 sounds like
    // value 1, because run_tone would loop without end on a zero period. With a step of 16384,
    // value 4 makes a half wave of 65536 units, one sample.
    p.regs[fine_reg + 1] &= 0x0F;
    int v = static_cast<int>(static_cast<uint32_t>(p.regs[fine_reg] + 256 * p.regs[fine_reg + 1]) * p.step);
    if (v == 0)
        v = static_cast<int>(p.step);
    adjust_period(period, count, v);
}

void set_amplitude(AYChip& p, int r, unsigned char& env_flag, int& vol) {
    // Bit 4 hands the level to the envelope. Otherwise the 4-bit volume picks odd table entries, 3
    // dB apart: 15 takes entry 31, 1 takes entry 3, and 0 is silence instead of entry 1.
    p.regs[r] &= 0x1F;
    env_flag = p.regs[r] & 0x10;
    if (env_flag)
        vol = p.vol_e;
    else
        vol = p.regs[r] ? p.vol_table[p.regs[r] * 2 + 1] : 0;
}

void free_buffers(void** buffers) {
    for (int i = 0; i < MAX_8910; ++i) {
        std::free(buffers[i]);
        buffers[i] = nullptr;
    }
}

void play(int channel, void* buffer, int volume) {
    sound_play_block(channel, buffer, buffer_lenAY, emulation_rateAY, volume, sample_bits);
}

} // namespace

// ---- chip core ---------------------------------------------------------------

void AYSetClock(int chip, int clock, int rate) {
    // A half wave lasts 8 clocks per period unit. At 1536000 Hz and 48000 samples per second the
    // step is 48000 * 65536 * 8 / 1536000 = 16384, a quarter of a sample. Stored periods take a
    // new step at their next write.
    AYPSG[chip].step = static_cast<uint32_t>(static_cast<double>(rate) * 65536.0 * 8.0 / clock);
}

void AYSetGain(int chip, int gain) {
    AYChip& p = AYPSG[chip];
    gain &= 0xFF;
    // The gain raises the top, and the table is then built downwards and cut at TOP_LEVEL. Gain 0
    // gives 10922 in entry 31 and 9189 in entry 30. Gain 15 adds 3 dB, two table steps, so both of
    // these saturate and quieter entries grow louder.
    double out = TOP_LEVEL;
    while (gain-- > 0)
        out *= 1.023292992; // 0.2 dB
    for (int i = 31; i > 0; --i) {
        p.vol_table[i] = static_cast<int>(std::min(out, static_cast<double>(TOP_LEVEL)));
        out /= 1.188502227; // 1.5 dB
    }
    p.vol_table[0] = 0;
}

void AYWriteReg(int chip, int r, int v) {
    if (chip >= AYNumChips || chip < 0) {
        if (errorlog)
            std::fprintf(errorlog, "error: write to 8910 #%d, allocated only %d\n", chip, AYNumChips);
        return;
    }
    if (r > 15 || r < 0)
        return;
    AYChip& p = AYPSG[chip];
    p.regs[r] = static_cast<unsigned char>(v);
    switch (r) {
    case AY_AFINE:
    case AY_ACOARSE:
        set_tone_period(p, AY_AFINE, p.period_a, p.count_a);
        break;
    case AY_BFINE:
    case AY_BCOARSE:
        set_tone_period(p, AY_BFINE, p.period_b, p.count_b);
        break;
    case AY_CFINE:
    case AY_CCOARSE:
        set_tone_period(p, AY_CFINE, p.period_c, p.count_c);
        break;
    case AY_NOISEPER: {
        p.regs[r] &= 0x1F;
        int fresh = static_cast<int>(static_cast<uint32_t>(p.regs[r]) * p.step);
        if (fresh == 0)
            fresh = static_cast<int>(p.step);
        adjust_period(p.period_n, p.count_n, fresh);
        break;
    }
    case AY_ENABLE:
        break;
    case AY_AVOL:
        set_amplitude(p, r, p.env_a, p.vol_a);
        break;
    case AY_BVOL:
        set_amplitude(p, r, p.env_b, p.vol_b);
        break;
    case AY_CVOL:
        set_amplitude(p, r, p.env_c, p.vol_c);
        break;
    case AY_EFINE:
    // One envelope step lasts the 16-bit value times 8 clocks, and a ramp has 32 steps. Value 0
    // runs twice as fast as value 1.
    case AY_ECOARSE: {
        int fresh = static_cast<int>(static_cast<uint32_t>(p.regs[AY_EFINE] + 256 * p.regs[AY_ECOARSE]) * p.step);
        if (fresh == 0)
            fresh = static_cast<int>(p.step / 2);
        adjust_period(p.period_e, p.count_e, fresh);
        break;
    }
    case AY_ESHAPE:
        p.regs[r] &= 0x0F;
        // attack is an XOR mask on the 5-bit step: 0x1F turns the countdown from 31 to 0 into
        // levels 0 to 31, while 0 leaves a falling ramp.
        p.attack = (p.regs[r] & 0x04) ? 0x1F : 0x00;
        if ((p.regs[r] & 0x08) == 0) {
            // With bit 3 clear, a single ramp ends in silence. Copying attack to alternate
            // achieves that: a rising ramp flips its mask at the end, so step 0 gives level 0, as
            // it does after a falling ramp.
            p.hold = 1;
            p.alternate = p.attack;
        } else {
            p.hold = p.regs[r] & 0x01;
            p.alternate = p.regs[r] & 0x02;
        }
        p.count_e = p.period_e;
        p.count_env = 31;
        p.holding = 0;
        p.vol_e = p.vol_table[p.count_env ^ p.attack];
        if (p.env_a) p.vol_a = p.vol_e;
        if (p.env_b) p.vol_b = p.vol_e;
        if (p.env_c) p.vol_c = p.vol_e;
        break;
    case AY_PORTA:
        if ((p.regs[AY_ENABLE] & 0x40) == 0 && errorlog)
            std::fprintf(errorlog, "warning: write to 8910 #%d Port A set as input\n", chip);
        AYPortHandler(chip, 0, 1, v);
        break;
    case AY_PORTB:
        if ((p.regs[AY_ENABLE] & 0x80) == 0 && errorlog)
            std::fprintf(errorlog, "warning: write to 8910 #%d Port B set as input\n", chip);
        AYPortHandler(chip, 1, 1, v);
        break;
    }
}

unsigned char AYReadReg(int chip, int r) {
    if (chip >= AYNumChips || chip < 0) {
        if (errorlog)
            std::fprintf(errorlog, "error: read from 8910 #%d, allocated only %d\n", chip, AYNumChips);
        return 0;
    }
    if (r > 15 || r < 0)
        return 0;
    AYChip& p = AYPSG[chip];
    // A port read asks the handler and overwrites the stored value; other registers return their
    // last written value, already masked.
    if (r == AY_PORTA) {
        if ((p.regs[AY_ENABLE] & 0x40) && errorlog)
            std::fprintf(errorlog, "warning: read from 8910 #%d Port A set as output\n", chip);
        p.regs[AY_PORTA] = static_cast<unsigned char>(AYPortHandler(chip, 0, 0, 0));
    } else if (r == AY_PORTB) {
        if ((p.regs[AY_ENABLE] & 0x80) && errorlog)
            std::fprintf(errorlog, "warning: read from 8910 #%d Port B set as output\n", chip);
        p.regs[AY_PORTB] = static_cast<unsigned char>(AYPortHandler(chip, 1, 0, 0));
    }
    return p.regs[r];
}

int AYPortHandler(int chip, int port, int write, int data) {
    const char name = port == 0 ? 'A' : 'B';
    if (write) {
        void (*cb)(int, int) = intf ? (port == 0 ? intf->portAwrite[chip] : intf->portBwrite[chip]) : nullptr;
        if (cb)
            cb(port, data & 0xFF);
        else if (errorlog)
            std::fprintf(errorlog, "PC %04x: warning - write %02x to 8910 #%d Port %c\n", cpu_getpc(),
                         data & 0xFF, chip, name);
        return 0;
    }
    int (*cb)(int) = intf ? (port == 0 ? intf->portAread[chip] : intf->portBread[chip]) : nullptr;
    if (cb)
        return cb(port) & 0xFF;
    if (errorlog)
        std::fprintf(errorlog, "PC %04x: warning - read 8910 #%d Port %c\n", cpu_getpc(), chip, name);
    return 0;
}

void AYResetChip(int chip) {
    // The noise register needs a set bit, since 0 would shift to 0 for ever. The register loop
    // stops at the envelope shape: it comes last to restart the envelope with the new period, and
    // ports A and B are left out so that a reset calls no port handler.
    AYChip& p = AYPSG[chip];
    p.rng = 1;
    p.out_a = p.out_b = p.out_c = 0;
    p.out_n = 0xFF;
    p.pos = 0;
    // Through the register writes, so that every period and the envelope
    // volume take their reset values.
    for (int r = 0; r <= AY_ESHAPE; ++r)
        AYWriteReg(chip, r, 0);
}

int AYInit(int num, int clock, int rate, int bits, int frame_length, void** buffers) {
    if (num > MAX_8910)
        return -1;
    // The count comes first, as AYWriteReg rejects chips beyond it. Step and volume table must be
    // ready before the reset, whose register writes derive periods and the envelope level from
    // them. The buffers stay the caller's.
    AYNumChips = num;
    AYBufSize = frame_length;
    sample_16bit = bits == 16;
    for (int chip = 0; chip < num; ++chip) {
        std::memset(&AYPSG[chip], 0, sizeof(AYChip));
        AYSetClock(chip, clock, rate);
        AYPSG[chip].buffer = buffers[chip];
        AYSetGain(chip, 0);
        AYResetChip(chip);
    }
    return 0;
}

// With a frame size of 0, AYUpdateOne returns before it touches a buffer.
void AYShutdown() { AYBufSize = 0; }

namespace {

// One tone channel over `next` count units: with the gate open the time
// spent high is added to `high`. A period shorter than the step toggles
// several times and is integrated exactly.
inline void run_tone(int& count, int period, unsigned char& out, int& high, bool gate, int next) {
    // `high` starts with the time left in a high half wave, gains a period at a rising edge and
    // finally loses what lies beyond the slice. Output low, count 10, period 30, next 20: the
    // count goes to -10, then 20, the output rises, and 30 - 20 = 10 units were high.
    if (gate) {
        if (out)
            high += count;
        count -= next;
        while (count <= 0) {
            count += period;
            if (count > 0) {
                out ^= 1;
                if (out)
                    high += period;
                break;
            }
            // A second edge puts the output back where it was, and one of the two half waves is
            // high, hence one period more.
            count += period;
            high += period;
        }
        if (out)
            high -= count;
    } else {
        count -= next;
        while (count <= 0) {
            count += period;
            if (count > 0) {
                out ^= 1;
                break;
            }
            count += period;
        }
    }
}

// Adding the span keeps the counter above 0 for the whole call, so no edge occurs: 20000 with a
// span of 655360 becomes 675360 and is back at 20000 at the end.
inline void hold_if_idle(int& count, int span) {
    if (count <= span)
        count += span;
}

} // namespace

void AYUpdateOne(int chip, int end) {
    AYChip& p = AYPSG[chip];
    end = std::min(end, AYBufSize);
    int length = end - p.pos;
    if (length <= 0)
        return;
    const int span = length * SAMPLE_UNITS;
    // A disabled tone holds its output high so that its amplitude alone is
    // heard; a silent one needs no toggling. Either way its counter keeps
    // pace with the time that passes.
    if (p.regs[AY_ENABLE] & 0x01) {
        hold_if_idle(p.count_a, span);
        p.out_a = 1;
    } else if (p.regs[AY_AVOL] == 0) {
        hold_if_idle(p.count_a, span);
    }
    if (p.regs[AY_ENABLE] & 0x02) {
        hold_if_idle(p.count_b, span);
        p.out_b = 1;
    } else if (p.regs[AY_BVOL] == 0) {
        hold_if_idle(p.count_b, span);
    }
    if (p.regs[AY_ENABLE] & 0x04) {
        hold_if_idle(p.count_c, span);
        p.out_c = 1;
    } else if (p.regs[AY_CVOL] == 0) {
        hold_if_idle(p.count_c, span);
    }
    // With noise off on the three channels the counter is kept from running out, so the inner loop
    // takes one pass per sample.
    if ((p.regs[AY_ENABLE] & 0x38) == 0x38)
        hold_if_idle(p.count_n, span);

    // Enable bits 3 to 5 switch noise off per channel. out_n is 0 or 0xFF, so a gate bit is set
    // when the noise is high or unused there.
    int gate = p.out_n | p.regs[AY_ENABLE];
    for (int s = p.pos; s < end; ++s) {
        int a = 0, b = 0, c = 0;
        int left = SAMPLE_UNITS;
        do {
            // Slices end at noise edges, so the gate is constant within one; a, b and c collect
            // high time, at most 65536 per sample.
            int next = std::min(p.count_n, left);
            run_tone(p.count_a, p.period_a, p.out_a, a, gate & 0x08, next);
            run_tone(p.count_b, p.period_b, p.out_b, b, gate & 0x10, next);
            run_tone(p.count_c, p.period_c, p.out_c, c, gate & 0x20, next);
            p.count_n -= next;
            if (p.count_n <= 0) {
                if ((p.rng + 1) & 2) { // bits 0 and 1 differ
                    p.out_n = static_cast<unsigned char>(~p.out_n);
                    gate = p.out_n | p.regs[AY_ENABLE];
                }
                // A 17-bit shift register that feeds the bit shifted out back into bits 16 and 14:
                // 1 becomes 0x28001, then 0x14000.
                if (p.rng & 1)
                    p.rng ^= 0x28000;
                p.rng >>= 1;
                p.count_n += p.period_n;
            }
            left -= next;
        } while (left > 0);

        if (!p.holding) {
            // Unlike the tones, the envelope moves once per sample; a short period takes several
            // steps here and the last level counts.
            p.count_e -= SAMPLE_UNITS;
            if (p.count_e <= 0) {
                do {
                    p.count_env = static_cast<signed char>(p.count_env - 1);
                    p.count_e += p.period_e;
                } while (p.count_e <= 0);
                if (p.count_env < 0) {
                    // A held envelope rests at step 0 under its mask: shape 0x0D rises and stays
                    // at level 31, while 0x0B falls, flips the mask and jumps to 31.
                    if (p.hold) {
                        if (p.alternate)
                            p.attack ^= 0x1F;
                        p.holding = 1;
                        p.count_env = 0;
                    } else {
                        // Bit 5 of the negative step tells whether an odd number of ramps ended:
                        // -1 has it set and flips the direction, -33 has it clear, as two flips
                        // cancel out.
                        if (p.alternate && (p.count_env & 0x20))
                            p.attack ^= 0x1F;
                        p.count_env &= 0x1F;
                    }
                }
                p.vol_e = p.vol_table[p.count_env ^ p.attack];
                if (p.env_a) p.vol_a = p.vol_e;
                if (p.env_b) p.vol_b = p.vol_e;
                if (p.env_c) p.vol_c = p.vol_e;
            }
        }

        // Full level gives 3 * 65536 * 10922 = 2147352576, just inside an int, and comes out as
        // 32766 in 16 bits or 127 in 8. The signal lies above 0, not around it.
        int w = a * p.vol_a + b * p.vol_b + c * p.vol_c;
        if (sample_16bit)
            static_cast<int16_t*>(p.buffer)[s] = static_cast<int16_t>(w / 65536);
        else
            static_cast<int8_t*>(p.buffer)[s] = static_cast<int8_t>(w / (1 << 24));
    }
    p.pos = end;
}

void AYUpdate() {
    for (int chip = 0; chip < AYNumChips; ++chip) {
        AYUpdateOne(chip, AYBufSize);
        AYPSG[chip].pos = 0;
    }
}

// ---- interface layer -----------------------------------------------------------

int PSG_sh_start(const AY8910Interface* in, int mode, int rate) {
    const int fps = Machine->drv->frames_per_second;
    // The frame is cut to whole samples and the rate recomputed from it: 22050 Hz at 60 frames
    // gives 367 samples and 22020 Hz.
    buffer_lenAY = buffer_lenFM = rate / fps;
    emulation_rateAY = emulation_rateFM = buffer_lenAY * fps;
    intf = in;
    FMMode = mode;
    sample_bits = Machine->sample_bits;
    for (int i = 0; i < MAX_8910; ++i) {
        sample_posAY[i] = sample_posFM[i] = 0;
        bufferAY[i] = bufferFM[i] = nullptr;
    }
    if (in->num > MAX_8910)
        return 1; // AYInit refuses it; nothing to allocate for it first
    bool failed = false;
    for (int i = 0; i < in->num; ++i) {
        bufferAY[i] = sound_alloc_buffer(buffer_lenAY, sample_bits, &failed);
        if (failed) {
            free_buffers(bufferAY);
            return 1;
        }
    }
    // This has to precede OPNInit, which replaces each chip's step through AYSetClock; AYInit
    // clears the chips and would wipe that out.
    if (AYInit(in->num, in->clock, emulation_rateAY, sample_bits, buffer_lenAY, bufferAY) != 0) {
        free_buffers(bufferAY);
        return 1;
    }
    channelAY = get_play_channels(in->num);
    for (int i = 0; i < in->num; ++i) {
        // A volume of 0x00400AFF splits into host volume 255, gain 10 (2 dB) and FM volume 64. The
        // gain is set after AYInit, which starts from gain 0. The FM part is capped at 255 but has
        // no lower limit.
        volumeAY[i] = in->volume[i] & 0xFF;
        AYSetGain(i, (in->volume[i] >> 8) & 0xFF);
        int fm = static_cast<int16_t>(static_cast<uint32_t>(in->volume[i]) >> 16);
        volumeFM[i] = fm > 255 ? 255 : fm;
    }
    if (mode == 1)
        return 0;
    for (int i = 0; i < in->num; ++i) {
        bufferFM[i] = sound_alloc_buffer(buffer_lenFM, sample_bits, &failed);
        if (failed) {
            free_buffers(bufferFM);
            free_buffers(bufferAY);
            AYShutdown();
            return 1;
        }
    }
    if (OPNInit(in->num, in->clock, emulation_rateFM, sample_bits, buffer_lenFM, bufferFM) != 0) {
        free_buffers(bufferFM);
        free_buffers(bufferAY);
        AYShutdown();
        return 1;
    }
    channelFM = get_play_channels(in->num);
    // Set after OPNInit, which clears the handlers; without a handler the FM timers are not armed.
    for (int i = 0; i < in->num; ++i)
        OPNSetIrqHandler(i, in->handler[i]);
    return 0;
}

int AY8910_sh_start(const AY8910Interface* in) { return PSG_sh_start(in, 1, Machine->sample_rate); }
int YM2203_sh_start(const AY8910Interface* in) { return PSG_sh_start(in, No_FM ? 2 : 3, Machine->sample_rate); }

void PSG_sh_stop() {
    AYShutdown();
    free_buffers(bufferAY);
    if (FMMode == 2 || FMMode == 3) {
        OPNShutdown();
        free_buffers(bufferFM);
    }
}

void PSG_sh_update() {
    if (Machine->sample_rate == 0)
        return;
    AYUpdate();
    if (FMMode == 2) {
        OPNUpdate();
        for (int i = 0; i < AYNumChips; ++i) {
            sample_posAY[i] = sample_posFM[i] = 0;
            play(channelAY + i, bufferAY[i], volumeAY[i]);
            play(channelFM + i, bufferFM[i], volumeFM[i]);
        }
        return;
    }
    if (FMMode == 3)
        osd_ym2203_update();
    for (int i = 0; i < AYNumChips; ++i) {
        sample_posAY[i] = 0;
        play(channelAY + i, bufferAY[i], volumeAY[i]);
    }
}

namespace {

// A chip that was not started has no buffer to render into.
bool started(int chip, const char* what) {
    // The buffer test also turns down accesses after PSG_sh_stop, which leaves AYNumChips
    // unchanged. `what` is a format taking the chip, then the number of chips.
    if (chip >= 0 && chip < AYNumChips && bufferAY[chip])
        return true;
    if (errorlog)
        std::fprintf(errorlog, what, chip, AYNumChips);
    return false;
}

void control_w(int chip, int data) { lastreg[chip] = data; }

void write_w(int chip, int data) {
    if (!started(chip, "error: write to 8910 #%d, allocated only %d\n"))
        return;
    int r = lastreg[chip];
    if (r >= 0 && r <= 15) {
        // Samples up to now belong to the old registers, so rendering comes before AYWriteReg. A
        // lag of 9 samples or less is let pass, which avoids many tiny renders and shifts the
        // change by no more than that.
        int target = cpu_scalebyfcount(buffer_lenAY);
        if (target - sample_posAY[chip] > 9) {
            AYUpdateOne(chip, target);
            sample_posAY[chip] = target;
        }
        AYWriteReg(chip, r, data);
    } else if (FMMode == 2) {
        int target = cpu_scalebyfcount(buffer_lenFM);
        if (target - sample_posFM[chip] > 43) {
            OPNUpdateOne(chip, target);
            sample_posFM[chip] = target;
        }
        OPNWriteReg(chip, r, data);
    } else if (FMMode == 3) {
        osd_ym2203_write(chip, r, data);
    } else if (errorlog) {
        std::fprintf(errorlog,
                     "warning: write to 8910 #%d register #%d. It could be a 2203 or another compatible chip.\n",
                     chip, r);
    }
}

int read_r(int chip) {
    if (!started(chip, "error: read from 8910 #%d, allocated only %d\n"))
        return 0;
    int r = lastreg[chip];
    if (r >= 0 && r <= 15)
        return AYReadReg(chip, r);
    if (FMMode == 2)
        return OPNReadStatus(chip) & 0xFF;
    return 0;
}

int status_r(int chip) {
    if (!started(chip, "error: read from 8910 #%d, allocated only %d\n"))
        return 0;
    if (FMMode != 2)
        return 0;
    int target = cpu_scalebyfcount(buffer_lenFM);
    if (target - sample_posFM[chip] > 43) {
        OPNUpdateOne(chip, target);
        sample_posFM[chip] = target;
    }
    return OPNReadStatus(chip) & 0xFF;
}

} // namespace

void PSG_control_port_0_w(int, int data) { control_w(0, data); }
void PSG_control_port_1_w(int, int data) { control_w(1, data); }
void PSG_control_port_2_w(int, int data) { control_w(2, data); }
void PSG_control_port_3_w(int, int data) { control_w(3, data); }
void PSG_control_port_4_w(int, int data) { control_w(4, data); }
void PSG_write_port_0_w(int, int data) { write_w(0, data); }
void PSG_write_port_1_w(int, int data) { write_w(1, data); }
void PSG_write_port_2_w(int, int data) { write_w(2, data); }
void PSG_write_port_3_w(int, int data) { write_w(3, data); }
void PSG_write_port_4_w(int, int data) { write_w(4, data); }
int PSG_read_port_0_r(int) { return read_r(0); }
int PSG_read_port_1_r(int) { return read_r(1); }
int PSG_read_port_2_r(int) { return read_r(2); }
int PSG_read_port_3_r(int) { return read_r(3); }
int PSG_read_port_4_r(int) { return read_r(4); }
int YM2203_status_port_0_r(int) { return status_r(0); }
int YM2203_status_port_1_r(int) { return status_r(1); }
int YM2203_status_port_2_r(int) { return status_r(2); }
int YM2203_status_port_3_r(int) { return status_r(3); }
int YM2203_status_port_4_r(int) { return status_r(4); }

/*
 * Turns register writes into divider periods, and the periods into one mixed stream of samples.
 * Update_pokey_sound stores a register and reworks the channels it affects; Pokey_process counts
 * the dividers and the sample clock down together, flipping outputs and emitting samples. Both
 * share the file's arrays, indexed by chip * 4 + channel, so a write is heard from the next
 * rendered sample on, and a caller renders up to the present before writing. Pokey_sound_init
 * comes first, as it resets the state and builds the noise table.
 */
#include "sound/pokey.h"

#include <cstdlib>

uint8_t rng[MAX_POKEYS];

namespace {

// Parks a channel that has no level change to schedule. It lies far above the longest period the
// registers can give, 65536 * 114 = 7471104 clocks.
constexpr uint32_t NEVER = 0x7FFFFFFF;
constexpr int POLY4_SIZE = 15;
constexpr int POLY5_SIZE = 31;
constexpr int POLY9_SIZE = 511;
constexpr int POLY17_SIZE = 131071;

// AUDC bits.
constexpr uint8_t NOTPOLY5 = 0x80;
constexpr uint8_t POLY4 = 0x40;
constexpr uint8_t PURE = 0x20;
constexpr uint8_t VOL_ONLY = 0x10;
constexpr uint8_t VOLUME_MASK = 0x0F;

// AUDCTL bits.
constexpr uint8_t POLY9 = 0x80;
constexpr uint8_t CH1_179 = 0x40;
constexpr uint8_t CH3_179 = 0x20;
constexpr uint8_t CH1_CH2 = 0x10;
constexpr uint8_t CH3_CH4 = 0x08;
constexpr uint8_t CLOCK_15 = 0x01;

constexpr uint8_t bit4[POLY4_SIZE] = {1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0};
constexpr uint8_t bit5[POLY5_SIZE] = {0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 1,
                                      0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1};

// Random bits shared by both long noises: P9 walks the first 511 entries, P17 the whole table.
// Null means not initialised.
uint8_t* bit17 = nullptr;

uint8_t AUDF[MAX_POKEYS * 4];
uint8_t AUDC[MAX_POKEYS * 4];
uint8_t AUDV[MAX_POKEYS * 4];
uint8_t Outvol[MAX_POKEYS * 4];
uint32_t Div_n_cnt[MAX_POKEYS * 4];
uint32_t Div_n_max[MAX_POKEYS * 4];
uint8_t AUDCTL[MAX_POKEYS];
uint32_t Base_mult[MAX_POKEYS];

uint32_t Samp_n_max = 0;
uint32_t Samp_n_cnt = 0; // chip clocks with 8 fraction bits
uint32_t Poly_adjust = 0;
uint32_t P4 = 0, P5 = 0, P9 = 0, P17 = 0;
uint8_t Num_pokeys = 0;
uint8_t clip_output = 0;

void set_period(int ch, uint32_t period) {
    if (period == Div_n_max[ch])
        return;
    Div_n_max[ch] = period;
    // A shorter period cuts the running one short; a longer one waits for
    // the next reload.
    if (Div_n_cnt[ch] > period)
        Div_n_cnt[ch] = period;
}

} // namespace

int Pokey_sound_init(uint32_t clock, uint16_t rate, uint8_t num_pokeys, uint8_t clip) {
    std::free(bit17);
    bit17 = static_cast<uint8_t*>(std::malloc(POLY17_SIZE));
    if (!bit17)
        return 1;
    for (int i = 0; i < POLY17_SIZE; ++i)
        bit17[i] = static_cast<uint8_t>(std::rand() & 1);
    Poly_adjust = P4 = P5 = P9 = P17 = 0;
    Samp_n_cnt = 0;
    // At 1750000 Hz and a rate of 44100 this is 10158, or 39.68 clocks a sample. The shift is done
    // in 32 bits, so the clock must stay below 1 << 24 Hz.
    Samp_n_max = rate ? (clock << 8) / rate : 0;
    for (int ch = 0; ch < MAX_POKEYS * 4; ++ch) {
        Outvol[ch] = AUDC[ch] = AUDF[ch] = AUDV[ch] = 0;
        // A count of 0 makes an unwritten channel fire once in the first render, unheard because
        // its volume is 0, and then reload with NEVER.
        Div_n_cnt[ch] = 0;
        Div_n_max[ch] = NEVER;
    }
    for (int chip = 0; chip < MAX_POKEYS; ++chip) {
        AUDCTL[chip] = 0;
        rng[chip] = 1;
        Base_mult[chip] = 28;
    }
    Num_pokeys = num_pokeys > MAX_POKEYS ? MAX_POKEYS : num_pokeys;
    clip_output = clip;
    return 0;
}

void Pokey_sound_exit() {
    std::free(bit17);
    bit17 = nullptr;
}

void Update_pokey_sound(uint16_t addr, uint8_t value, uint8_t chip, uint8_t gain) {
    if (chip >= MAX_POKEYS)
        return;
    const int c = chip * 4;
    bool recompute[4] = {false, false, false, false};
    auto set_control = [&](int ch) {
        AUDC[ch] = value;
        // The product is kept in 8 bits, so a gain above 17 wraps at full volume (15 * 17 = 255).
        AUDV[ch] = static_cast<uint8_t>((value & VOLUME_MASK) * gain);
    };
    switch (addr & 0x0F) {
    case 0:
        AUDF[c] = value;
        recompute[0] = true;
        // In a joined pair the second channel's period contains the first one's AUDF as its low
        // byte, so it changes too.
        recompute[1] = (AUDCTL[chip] & CH1_CH2) != 0;
        break;
    case 1: set_control(c); recompute[0] = true; break;
    case 2: AUDF[c + 1] = value; recompute[1] = true; break;
    case 3: set_control(c + 1); recompute[1] = true; break;
    case 4:
        AUDF[c + 2] = value;
        recompute[2] = true;
        recompute[3] = (AUDCTL[chip] & CH3_CH4) != 0;
        break;
    case 5: set_control(c + 2); recompute[2] = true; break;
    case 6: AUDF[c + 3] = value; recompute[3] = true; break;
    case 7: set_control(c + 3); recompute[3] = true; break;
    case 8:
        AUDCTL[chip] = value;
        Base_mult[chip] = (value & CLOCK_15) ? 114 : 28;
        recompute[0] = recompute[1] = recompute[2] = recompute[3] = true;
        break;
    case 15: rng[chip] = (value & 3) ? 1 : 0; return;
    default: return;
    }

    const uint8_t ctl = AUDCTL[chip];
    const uint32_t mult = Base_mult[chip];
    const uint32_t f1 = AUDF[c], f2 = AUDF[c + 1], f3 = AUDF[c + 2], f4 = AUDF[c + 3];
    if (recompute[0])
        set_period(c, (ctl & CH1_179) ? f1 + 4 : (f1 + 1) * mult);
    if (recompute[1]) {
        uint32_t p;
        // Joined channels count 16 bits: f2 = 1 and f1 = 44 give 301 * 28 = 8428 clocks on the
        // 28-clock base, or 307 clocks when the pair runs undivided.
        if (ctl & CH1_CH2)
            p = (ctl & CH1_179) ? f2 * 256 + f1 + 7 : (f2 * 256 + f1 + 1) * mult;
        else
            p = (f2 + 1) * mult;
        set_period(c + 1, p);
    }
    if (recompute[2])
        set_period(c + 2, (ctl & CH3_179) ? f3 + 4 : (f3 + 1) * mult);
    if (recompute[3]) {
        uint32_t p;
        if (ctl & CH3_CH4)
            p = (ctl & CH3_179) ? f4 * 256 + f3 + 7 : (f4 * 256 + f3 + 1) * mult;
        else
            p = (f4 + 1) * mult;
        set_period(c + 3, p);
    }
    // A steady channel never changes level, so it never needs an event.
    for (int i = 0; i < 4; ++i) {
        const int ch = c + i;
        if (recompute[i] && ((AUDC[ch] & VOL_ONLY) || (AUDC[ch] & VOLUME_MASK) == 0)) {
            // Held high, a volume-only channel adds its AUDV as a constant level. The next write
            // that gives it a real period cuts the parked count down through set_period.
            Outvol[ch] = 1;
            Div_n_cnt[ch] = Div_n_max[ch] = NEVER;
        }
    }
}

void Pokey_process(int8_t* buffer, uint16_t n) {
    if (!bit17)
        return;
    const int channels = Num_pokeys * 4;
    int16_t level = 0;
    // Each channel swings around zero: a volume of 60 counts as +30 when high and -30 when low.
    // The sum is rebuilt on every call because register writes change AUDV and Outvol in between.
    for (int ch = 0; ch < channels; ++ch)
        level = static_cast<int16_t>(level + (Outvol[ch] ? AUDV[ch] : 0) - (AUDV[ch] >> 1));

    while (n > 0) {
        // Each pass handles the nearest event. The <= below lets a channel due on the same clock
        // go before the sample, which then carries the new level. With 10158 in Samp_n_cnt and
        // channels due at 20 and 39, the passes advance 20, 19 and 0 clocks, the last one emitting
        // the sample.
        uint32_t min = Samp_n_cnt >> 8;
        int event = -1; // the output sample
        for (int ch = 0; ch < channels; ++ch) {
            if (Div_n_cnt[ch] <= min) {
                min = Div_n_cnt[ch];
                event = ch;
            }
        }
        for (int ch = 0; ch < channels; ++ch)
            Div_n_cnt[ch] -= min;
        // The fraction stays behind: the 174 left in that example plus 10158 makes the next sample
        // 40 clocks long, so rounding does not build up.
        Samp_n_cnt -= min << 8;
        Poly_adjust += min;

        if (event >= 0) {
            // The noise positions move only when a channel needs them, by all clocks since the
            // last channel event: P4 = 10 and 40 clocks give 50 % 15 = 5.
            P4 = (P4 + Poly_adjust) % POLY4_SIZE;
            P5 = (P5 + Poly_adjust) % POLY5_SIZE;
            P9 = (P9 + Poly_adjust) % POLY9_SIZE;
            P17 = (P17 + Poly_adjust) % POLY17_SIZE;
            Poly_adjust = 0;
            Div_n_cnt[event] += Div_n_max[event];
            const uint8_t audc = AUDC[event];
            bool toggle;
            // A 0 bit here swallows the event, and the output holds its level for another period.
            if (!(audc & NOTPOLY5) && bit5[P5] == 0) {
                toggle = false;
            } else if (audc & PURE) {
                toggle = true;
            } else {
                uint8_t noise;
                if (audc & POLY4)
                    noise = bit4[P4];
                else if (AUDCTL[event >> 2] & POLY9)
                    noise = bit17[P9];
                else
                    noise = bit17[P17];
                // Flipping only on a difference makes the output take the value of the noise bit.
                toggle = noise != Outvol[event];
            }
            if (toggle) {
                Outvol[event] ^= 1;
                if (Outvol[event])
                    level = static_cast<int16_t>(level + AUDV[event]);
                else
                    level = static_cast<int16_t>(level - AUDV[event]);
            }
        } else {
            Samp_n_cnt += Samp_n_max;
            int out = level;
            // Without clipping the cast below wraps, so 130 comes out as -126.
            if (clip_output) {
                if (out > 127)
                    out = 127;
                else if (out < -128)
                    out = -128;
            }
            *buffer++ = static_cast<int8_t>(out);
            --n;
        }
    }
}

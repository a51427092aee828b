/*
 * Synthesises four-operator FM sound for the YM2151 (eight channels, stereo) and the FM half of
 * the YM2203 (three channels, mono). Register writes change channel parameters at once but leave
 * pitch to a dirty flag, which the update functions resolve before they render from the chip's
 * position up to a given sample. Both kinds share the level and sine tables, the envelope code and
 * the timer logic. An expired timer first renders its chip up to the present, then raises its flag
 * and may key a channel. Callers must render before writing a register if the write is to take
 * effect at its proper time.
 */
#include "sound/fm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/timer.h"
#include "sound/ay8910.h"  // the SSG half of a YM2203, whose clock follows the prescaler

// A replacement must return zeroed memory that std::free accepts: chips and the level table count
// on the zeros, and both are released with std::free.
void* (*fm_calloc)(size_t count, size_t size) = std::calloc;

// Linear output by attenuation, positive values in the first 8192 entries and negative ones in the
// second. In both halves the entries from 4095 on stay 0, so a sine offset plus an attenuation
// that runs past the audible part reads silence.
int32_t* TL_TABLE = nullptr;
// Points into TL_TABLE at the attenuation of each of 512 sine phases. Indexing such a pointer with
// the envelope adds decibels, which multiplies levels: at the peak, attenuation 256 is 6 dB and
// gives about half of full output.
int32_t* SIN_TABLE[512];
// Maps the linear attack countdown to an attenuation, following an eighth power. Halfway, at index
// 2048, it gives 16 steps, just 0.375 dB below full level.
int32_t AR_CURVE[4096];

namespace {

constexpr int TL_MAX = 4096;      // attenuation steps in one half of TL_TABLE
constexpr int TL_HALF = 8192;
// End of the envelope: 4095 attenuation steps above a 16-bit fraction, so a value shifted right by
// 16 is in steps.
constexpr int32_t EG_END = 0x0FFFFFFF;
constexpr double EG_STEP = 0.0234375;  // dB per attenuation step

constexpr uint8_t KSL[32] = {};
// Sustain levels are 128 steps, or 3 dB, apart; the last one jumps to 3968 steps, which is 93 dB.
constexpr int32_t SL_TABLE[16] = {
    0 * 0x800000, 1 * 0x800000, 2 * 0x800000,  3 * 0x800000,  4 * 0x800000,
    5 * 0x800000, 6 * 0x800000, 7 * 0x800000,  8 * 0x800000,  9 * 0x800000,
    10 * 0x800000, 11 * 0x800000, 12 * 0x800000, 13 * 0x800000, 14 * 0x800000,
    0x0F800000};
// Multipliers are doubled so that the factor one half of entry 0 stays whole; the pitch tables are
// halved to match.
constexpr int32_t MUL_TABLE[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30};
// Rate 0 means no movement. It needs 32 entries because the key scale value that indexes a rate
// row can reach 31.
constexpr int32_t RATE_0[32] = {};

constexpr int AR_CONST = 399128;
constexpr int DR_CONST = 5514396;

// The level table is shared by both kinds: the first start builds it and
// the last stop frees it.
int table_users = 0;

// Accumulators of the channel being rendered.
int32_t feedback2, feedback3, feedback4, carrier;

inline int32_t op_sin(uint32_t x, int32_t att) {
    return SIN_TABLE[(x >> 15) & 511][att];
}

void release_tables() {
    if (table_users > 0 && --table_users == 0) {
        std::free(TL_TABLE);
        TL_TABLE = nullptr;
    }
}

bool acquire_tables() {
    if (table_users == 0 && !FMInitTable())
        return false;
    ++table_users;
    return true;
}

// A mix of one side or one channel into the frame buffer.
inline void store_sample(void* buf, int i, bool bits16, int64_t v) {
    // The limits match the shift: 0x7FFF000 >> 12 is 32767. One operator at full level gives
    // 67108863 >> 12 = 16383, half the range, so louder mixes are clipped here.
    if (v > 0x7FFF000)
        v = 0x7FFF000;
    else if (v < -0x8000000)
        v = -0x8000000;
    if (bits16)
        static_cast<int16_t*>(buf)[i] = static_cast<int16_t>(v >> 12);
    else
        static_cast<int8_t*>(buf)[i] = static_cast<int8_t>(v >> 20);
}

// ---- operator parameters ------------------------------------------------

void set_det_mul(FmState* st, FmChannel* ch, int s, int v) {
    ch->DT[s] = st->DT_TABLE[(v >> 4) & 7];
    ch->mul[s] = MUL_TABLE[v & 15];
    ch->dirty = true;
}

void set_tl(FmChannel* ch, int s, int v, bool csm_held) {
    int tl = v & 0x7F;
    // Spreads 7 bits over 12: 1 becomes 32 steps (0.75 dB) and 127 becomes 4095. While CSM mode
    // holds the channel, the new level waits in TL until csm_key_on copies it.
    ch->TL[s] = (tl << 5) | (tl >> 2);
    if (!csm_held)
        ch->TLL[s] = ch->TL[s] + KSL[ch->kcode];
}

void set_ar_ksr(FmState* st, FmChannel* ch, int s, int v) {
    // KSR is a shift for the key code, so the register's 0 gives the weakest scaling, a shift of
    // 3. The cached rate is reloaded right here because refresh_slot reloads it only when the key
    // scale value changes.
    ch->KSR[s] = static_cast<uint8_t>(3 - (v >> 6));
    int ar = v & 0x1F;
    ch->AR[s] = ar ? &st->AR_TABLE[ar * 2] : RATE_0;
    ch->evsa[s] = ch->AR[s][ch->ksr[s]];
    ch->dirty = true;
}

void set_dr(FmState* st, FmChannel* ch, int s, int v) {
    int dr = v & 0x1F;
    ch->DR[s] = dr ? &st->DR_TABLE[dr * 2] : RATE_0;
    ch->evsd[s] = ch->DR[s][ch->ksr[s]];
}

void set_sr(FmState* st, FmChannel* ch, int s, int v) {
    int sr = v & 0x1F;
    ch->SR[s] = sr ? &st->DR_TABLE[sr * 2] : RATE_0;
    ch->evss[s] = ch->SR[s][ch->ksr[s]];
}

void set_sl_rr(FmState* st, FmChannel* ch, int s, int v) {
    ch->SL[s] = SL_TABLE[(v >> 4) & 15];
    int rr = v & 15;
    // The 4-bit release rate acts like the 5-bit rate 2 * rr + 1: rr 15 starts at entry 62, as
    // decay rate 31 does.
    ch->RR[s] = rr ? &st->DR_TABLE[rr * 4 + 2] : RATE_0;
    ch->evsr[s] = ch->RR[s][ch->ksr[s]];
}

// Key on and off of one slot.
void key_on(FmChannel* ch, int s) {
    // States above ENV_RELEASE count as keyed, so a repeated key-on does not restart the note; the
    // order of the state values matters. A real start resets phase, attack countdown and operator
    // 1's feedback memory.
    if (ch->evm[s] > ENV_RELEASE)
        return;
    ch->Cnt[s] = 0;
    if (s == 0)
        ch->op1_out = 0;
    ch->evm[s] = ENV_ATTACK;
    ch->arc[s] = EG_END;
    ch->evc[s] = 0;
}

void key_off(FmChannel* ch, int s) {
    // With a release rate of 0 the slot goes to ENV_HELD instead of a release that would not move.
    if (ch->evm[s] > ENV_RELEASE)
        ch->evm[s] = ch->evsr[s] ? ENV_RELEASE : ENV_HELD;
}

// Bits 0-3 of `keys` key operators 1, 2, 3 and 4 (slots 0, 2, 1, 3).
void key_write(FmChannel* ch, int keys) {
    static constexpr int slot_of_operator[4] = {0, 2, 1, 3};
    for (int op = 0; op < 4; ++op) {
        int s = slot_of_operator[op];
        if (keys & (1 << op))
            key_on(ch, s);
        else
            key_off(ch, s);
    }
}

void csm_key_on(FmChannel* ch) {
    for (int s = 0; s < 4; ++s)
        ch->TLL[s] = ch->TL[s] + KSL[ch->kcode];
    key_write(ch, 0x0F);
}

void refresh_slot(FmChannel* ch, int s, uint32_t pitch, int kc) {
    // The detune may be negative; converted to unsigned it wraps, and the sum still comes out
    // lower. The key code shifted by KSR then shifts the rate rows: code 20 with a shift of 1
    // reads entry 10.
    ch->Incr[s] = pitch * static_cast<uint32_t>(ch->mul[s]) + static_cast<uint32_t>(ch->DT[s][kc]);
    uint8_t v = static_cast<uint8_t>(kc >> ch->KSR[s]);
    if (v != ch->ksr[s]) {
        ch->ksr[s] = v;
        ch->evsa[s] = ch->AR[s][v];
        ch->evsd[s] = ch->DR[s][v];
        ch->evss[s] = ch->SR[s][v];
        ch->evsr[s] = ch->RR[s][v];
    }
    ch->TLL[s] = ch->TL[s] + KSL[kc];
}

// A channel straight after a chip reset, before its registers are written.
void clear_channel(FmState* st, FmChannel* ch) {
    // The pointers must be valid before the first update, since envelope rates, detune and outputs
    // are read through them without a null test.
    ch->fc = 0;
    for (int s = 0; s < 4; ++s) {
        ch->TLL_att[s] = TL_MAX - 1;
        ch->evm[s] = ENV_OFF;
        ch->DT[s] = st->DT_TABLE[0];
        ch->AR[s] = ch->DR[s] = ch->SR[s] = ch->RR[s] = RATE_0;
    }
    ch->connect1 = &carrier;
    ch->connect2 = &carrier;
    ch->connect3 = &carrier;
}

// ---- rendering ----------------------------------------------------------

// Advances one slot's phase and envelope; true when it sounds this sample.
inline bool envelope(FmChannel* ch, int s) {
    // Phase advances even while the slot is silent. States with bit 0 clear have no moving
    // envelope: they sound at the attenuation worked out last, or not at all if the low four bits
    // are zero.
    ch->Cnt[s] += ch->Incr[s];
    uint8_t ph = ch->evm[s];
    if (!(ph & 1))
        return (ph & 0x0F) != 0;
    switch (ph) {
    case ENV_ATTACK:
        // arc falls in a straight line from EG_END and AR_CURVE bends it. A rate of EG_END ends
        // the attack within the first sample.
        ch->arc[s] -= ch->evsa[s];
        if (ch->arc[s] > 0) {
            ch->evc[s] = AR_CURVE[ch->arc[s] >> 16];
        } else {
            ch->evm[s] = ENV_DECAY;
            ch->evc[s] = 0;
        }
        break;
    case ENV_DECAY:
        ch->evc[s] += ch->evsd[s];
        if (ch->evc[s] >= ch->SL[s]) {
            ch->evm[s] = ENV_SUSTAIN;
            ch->evc[s] = ch->SL[s];
        }
        break;
    case ENV_SUSTAIN:
        ch->evc[s] += ch->evss[s];
        if (ch->evc[s] > EG_END - 1) {
            ch->evc[s] = EG_END;
            ch->evm[s] = ENV_SUSTAIN_END;
        }
        break;
    case ENV_RELEASE:
        ch->evc[s] += ch->evsr[s];
        if (ch->evc[s] > EG_END - 1) {
            ch->evc[s] = EG_END;
            ch->evm[s] = ENV_RELEASE_END;
        }
        break;
    default:
        break;
    }
    // Total level and envelope add up in steps. From 4095 on the slot reports silence, which also
    // keeps the sum with a sine offset inside one half of TL_TABLE.
    int32_t att = ch->TLL[s] + (ch->evc[s] >> 16);
    if (att > TL_MAX - 2) {
        ch->TLL_att[s] = TL_MAX - 1;
        return false;
    }
    ch->TLL_att[s] = att;
    return true;
}

int32_t render_channel(FmChannel* ch) {
    // The four envelopes run first so that silent operators move on too. Operators 1 to 4 then
    // follow in order (slots 0, 2, 1, 3), because each may modulate a later one.
    bool on1 = envelope(ch, 0);
    bool on3 = envelope(ch, 1);
    bool on2 = envelope(ch, 2);
    bool on4 = envelope(ch, 3);
    feedback2 = feedback3 = feedback4 = carrier = 0;
    if (on1) {
        int32_t out;
        // Self-feedback bends the phase by the previous output and emits the mean of the last two.
        // Register value 7 gives a shift of 1 and 1 a shift of 7. Full output is about four cycles
        // of phase, so a shift of 1 allows two.
        if (ch->FB) {
            int32_t y = op_sin(ch->Cnt[0] + static_cast<uint32_t>(ch->op1_out >> ch->FB), ch->TLL_att[0]);
            out = (ch->op1_out + y) / 2;
            ch->op1_out = y;
        } else {
            out = op_sin(ch->Cnt[0], ch->TLL_att[0]);
        }
        // A null route marks algorithm 5, where operator 1 modulates the other three alike.
        if (ch->connect1)
            *ch->connect1 = out;
        else
            feedback2 = feedback3 = feedback4 = out;
    }
    if (on2)
        *ch->connect2 += op_sin(ch->Cnt[2] + static_cast<uint32_t>(feedback2), ch->TLL_att[2]);
    if (on3)
        *ch->connect3 += op_sin(ch->Cnt[1] + static_cast<uint32_t>(feedback3), ch->TLL_att[1]);
    if (on4)
        carrier += op_sin(ch->Cnt[3] + static_cast<uint32_t>(feedback4), ch->TLL_att[3]);
    return carrier;
}

// ---- timers -------------------------------------------------------------

// Seconds until a timer count runs out; negative when it can never fire.
double timer_seconds(const FmState* st, int32_t count) {
    // freqbase times rate equals clock * 4096 / divisor, and timer A's count is (1024 - TA) << 12.
    // With a divisor of 64 at 4 MHz, TA = 0 thus lasts 1024 * 64 / 4000000 = 16.384 ms. With an
    // output rate of 0, freqbase is 0 and the clock is used directly.
    double per_second;
    if (st->freqbase != 0)
        per_second = static_cast<double>(st->freqbase) * st->rate;
    else
        per_second = static_cast<double>(st->clock) * 4096.0 / st->timer_divisor;
    if (!(per_second > 0.0))
        return -1.0;
    double t = count / per_second;
    return std::isfinite(t) && t >= 0.0 ? t : -1.0;
}

void arm(FmState* st, TimerEntry** handle, int32_t count, int num, void (*cb)(int)) {
    double t = timer_seconds(st, count);
    if (t >= 0.0)
        *handle = timer_set(t, num, cb);
}

void mode_write(FmState* st, int num, int v, void (*cb_a)(int), void (*cb_b)(int)) {
    st->mode = v;
    // Stop bits are handled before load bits, so a write with both clears the flag and starts the
    // timer afresh.
    if (v & 0x20) {
        st->status &= ~2;
        if (st->timer_b) {
            timer_remove(st->timer_b);
            st->timer_b = nullptr;
        }
    }
    if (v & 0x10) {
        st->status &= ~1;
        if (st->timer_a) {
            timer_remove(st->timer_a);
            st->timer_a = nullptr;
        }
    }
    // A running timer ignores the load bit. An expired one has had its handle cleared and starts
    // again on the next write with this bit. Without a handler no host timer is set.
    if ((v & 0x02) && !st->timer_b) {
        st->TBC = (256 - st->TB) << 16;
        if (st->handler)
            arm(st, &st->timer_b, st->TBC, num, cb_b);
    }
    if ((v & 0x01) && !st->timer_a) {
        st->TAC = (1024 - st->TA) << 12;
        if (st->handler)
            arm(st, &st->timer_a, st->TAC, num, cb_a);
    }
}

// Steps 3-5 of a timer overflow, after the chip has caught up.
void timer_over(FmState* st, int which, FmChannel* csm_channel) {
    if ((st->mode & (which == 0 ? 0x04 : 0x08)) && st->handler)
        st->handler();
    if (which == 0) {
        st->TAC = 0;
        st->status |= 1;
        if (st->mode & 0x80)
            csm_key_on(csm_channel);
    } else {
        st->TBC = 0;
        st->status |= 2;
    }
}

// Timer A's count high bits, its low bits, then timer B's count.
void timer_count_write(FmState* st, int which, int v) {
    // Timer A has 10 bits: high byte 0x80 and low bits 2 make 0x202, and either half can change
    // alone.
    if (which == 0)
        st->TA = (v << 2) | (st->TA & 3);
    else if (which == 1)
        st->TA = (st->TA & 0x3FC) | (v & 3);
    else
        st->TB = static_cast<uint8_t>(v);
}

// ---- state shared by both kinds of chip -----------------------------------

// One chip's timers and channels as a reset leaves them, before the
// register writes that follow.
template <typename Chip>
void reset_state(Chip* c) {
    FmState* st = &c->ST;
    st->mode = 0;
    st->status = 0;
    st->position = 0;
    st->TA = st->TAC = 0;
    st->TB = 0;
    st->TBC = 0;
    st->timer_a = st->timer_b = nullptr;
    for (auto& ch : c->CH)
        clear_channel(st, &ch);
}

// Zeroed chips holding a use of the shared tables; null when either fails.
template <typename Chip>
Chip* allocate_chips(int num) {
    Chip* chips = static_cast<Chip*>(fm_calloc(static_cast<size_t>(num), sizeof(Chip)));
    if (!chips)
        return nullptr;
    if (!acquire_tables()) {
        std::free(chips);
        return nullptr;
    }
    return chips;
}

// Renders what is left of the frame on every chip and starts the next one.
template <typename Chip>
void finish_frame(Chip* chips, int count, int bufsize, void (*update_one)(int, int)) {
    for (int i = 0; i < count; ++i) {
        if (chips[i].ST.position < bufsize)
            update_one(i, bufsize);
        chips[i].ST.position = 0;
    }
}

// A timer's expiry: catch the chip up to now, then overflow. `csm` is the
// channel that timer A keys in CSM mode.
template <typename Chip>
void timer_fired(Chip* chips, int count, int num, int which, int bufsize,
                 void (*update_one)(int, int), int csm) {
    // The null test covers a timer that outlives its chips. The handle is cleared first because
    // the entry is spent and must not be removed later. Rendering up to now precedes the overflow,
    // so a CSM key-on starts at the right sample.
    if (!chips || num < 0 || num >= count)
        return;
    FmState* st = &chips[num].ST;
    (which == 0 ? st->timer_a : st->timer_b) = nullptr;
    update_one(num, cpu_scalebyfcount(bufsize));
    timer_over(st, which, which == 0 ? &chips[num].CH[csm] : nullptr);
}

// ---- OPM module state ----------------------------------------------------

int opm_num = 0;
int opm_bufsize = 0;
bool opm_16bit = false;

// Pitch is in 1/64 semitone, 768 to the octave. Twelve notes are spread over 16 codes: 3, 7 and 11
// equal the code after them, and 15 is the next octave's first note.
constexpr int32_t KC_TO_SEMITONE[16] = {0,   64,  128, 192, 192, 256, 320, 384,
                                        384, 448, 512, 576, 576, 640, 704, 768};
// Coarse detune in the same units: 0, 600, 781 and 950 cents.
constexpr int32_t DT2_TABLE[4] = {0, 384, 500, 608};

// The chip whose channel routing to the output buckets is loaded.
OpmChip* cur_chip = nullptr;
// Buckets indexed by the two pan bits: 0 is discarded, 1 goes left, 2 right and 3 to both sides.
// pan[] holds one chip's routing, so switching chips reloads it.
int64_t outd[4];
int64_t* pan[8];

// ---- OPN module state ----------------------------------------------------

int opn_num = 0;
int opn_bufsize = 0;
bool opn_16bit = false;

constexpr uint8_t OPN_FKTABLE[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};

} // namespace

const uint8_t OPN_DTTABLE[4][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

OpmChip* FMOPM = nullptr;
OpnChip* FMOPN = nullptr;

int FMInitTable() {
    // The new table is complete before the old one is freed, so a failed allocation leaves the
    // existing tables usable. SIN_TABLE must be rebuilt afterwards because it points into the
    // table.
    int32_t* tl = static_cast<int32_t*>(fm_calloc(2 * TL_HALF, sizeof(int32_t)));
    if (!tl)
        return 0;
    for (int i = 0; i < TL_MAX - 1; ++i) {
        double v = 67108863.0 / std::pow(10.0, i * EG_STEP / 20.0);
        int32_t a = static_cast<int32_t>(static_cast<float>(v));
        tl[i] = a;
        tl[TL_HALF + i] = -a;
    }
    std::free(TL_TABLE);
    TL_TABLE = tl;

    // Phases 0 and 256 are zero crossings and point at a zero entry, since the logarithm of 0 has
    // no value. The loop works out a quarter wave and mirrors it into the other three.
    SIN_TABLE[0] = SIN_TABLE[256] = &TL_TABLE[TL_MAX - 1];
    for (int i = 1; i <= 128; ++i) {
        float sine = std::sin(static_cast<float>(i * 6.283 / 512));
        float recip = 1.0f / sine;
        float db = static_cast<float>(20.0 * std::log10(static_cast<double>(recip)));
        int a = static_cast<int>(db / EG_STEP);
        SIN_TABLE[i] = SIN_TABLE[256 - i] = &TL_TABLE[a];
        SIN_TABLE[256 + i] = SIN_TABLE[512 - i] = &TL_TABLE[TL_HALF + a];
    }

    for (int i = 0; i < 4096; ++i) {
        float x = static_cast<float>(i) / 4096.0f;
        float curve = static_cast<float>(std::pow(static_cast<double>(x), 8.0) * 4096.0);
        float level = curve * 65536.0f;
        int64_t v = static_cast<int64_t>(level);
        AR_CURVE[i] = static_cast<int32_t>(v > EG_END ? EG_END : v);
    }
    return 1;
}

void init_timetables(FmState* st, const uint8_t (*dttable)[32], int ar_const, int dr_const) {
    for (int d = 0; d < 4; ++d) {
        for (int kc = 0; kc < 32; ++kc) {
            float v = static_cast<float>(dttable[d][kc]) * static_cast<float>(st->freqbase) / 4096.0f * 8.0f;
            st->DT_TABLE[d][kc] = static_cast<int32_t>(v);
            st->DT_TABLE[d + 4][kc] = static_cast<int32_t>(-v);
        }
    }
    for (int i = 0; i < 4; ++i)
        st->AR_TABLE[i] = st->DR_TABLE[i] = 0;
    // Four entries make one doubling, with steps of a quarter in between: entry 10 is 1.5 * 2 = 3
    // times entry 4. From 60 on the quarter steps are dropped. freqbase must be set beforehand.
    for (int i = 4; i < 64; ++i) {
        float r = static_cast<float>(st->freqbase / 4096.0);
        if (i <= 59)
            r = static_cast<float>(r * (1.0 + (i & 3) * 0.25));
        r = r * static_cast<float>(std::ldexp(1.0, (i >> 2) - 1)) * 268435456.0f;
        st->AR_TABLE[i] = static_cast<int32_t>(r / static_cast<float>(ar_const));
        st->DR_TABLE[i] = static_cast<int32_t>(r / static_cast<float>(dr_const));
    }
    // Makes the fastest attack finish in one sample. The entries from 64 up repeat the last rate,
    // because a row start of up to 62 plus a key scale value of up to 31 reaches 93.
    st->AR_TABLE[63] = EG_END;
    for (int i = 64; i < 94; ++i) {
        st->AR_TABLE[i] = st->AR_TABLE[63];
        st->DR_TABLE[i] = st->DR_TABLE[63];
    }
}

// Bits 0 to 2 choose which accumulator operators 1, 2 and 3 write to; operator 4 goes straight to
// the carrier. Algorithm 0 chains 1, 2, 3 and 4, algorithm 4 forms the pairs 1-2 and 3-4, and 7
// adds up four carriers. Bits 3 to 5 set the feedback, and its memory is cleared.
void set_algorythm(FmChannel* ch, int data) {
    struct Routes {
        int32_t* r1;
        int32_t* r2;
        int32_t* r3;
    };
    const Routes routes[8] = {
        {&feedback2, &feedback3, &feedback4}, {&feedback3, &feedback3, &feedback4},
        {&feedback4, &feedback3, &feedback4}, {&feedback2, &feedback4, &feedback4},
        {&feedback2, &carrier, &feedback4},   {nullptr, &carrier, &carrier},
        {&feedback2, &carrier, &carrier},     {&carrier, &carrier, &carrier},
    };
    const Routes& r = routes[data & 7];
    ch->connect1 = r.r1;
    ch->connect2 = r.r2;
    ch->connect3 = r.r3;
    int fb = (data >> 3) & 7;
    ch->FB = static_cast<uint8_t>(fb ? 8 - fb : 0);
    ch->op1_out = 0;
}

// ==== YM2151 ===============================================================

int OPMSetBuffer(int num, void** buffers) {
    OpmChip* c = &FMOPM[num];
    for (int side = 0; side < 2; ++side) {
        // An empty frame has nothing to write, so its buffer may be missing.
        if (!buffers[side] && opm_bufsize > 0)
            return -1;
        (side == 0 ? c->bufL : c->bufR) = buffers[side];
    }
    if (cur_chip == c)
        cur_chip = nullptr;
    return 0;
}

void* OPMBuffer(int num, int side) {
    return side == 0 ? FMOPM[num].bufL : FMOPM[num].bufR;
}

void OPMSetIrqHandler(int num, void (*handler)()) {
    FMOPM[num].ST.handler = handler;
}

void OPMInitTable(int num) {
    OpmChip* c = &FMOPM[num];
    // The pitches hold for a 3.58 MHz clock, and other clocks shift them in proportion. A cycle is
    // 2^24 phase units, but the factor below is 2^23 because MUL_TABLE is doubled.
    float k = static_cast<float>(3580000.0 / c->ST.clock * c->ST.rate);
    for (int i = 0; i < OPM_PITCH_TABLE_SIZE; ++i) {
        // Pitch index 0 is C#0: 13.75 Hz raised by four semitones.
        float f = static_cast<float>(13.75 * std::pow(2.0, (i + 256) * 1.5625 / 1200.0));
        c->KC_TABLE[i] = static_cast<uint32_t>(f / k * 8388608.0f);
    }
    init_timetables(&c->ST, OPN_DTTABLE, AR_CONST, DR_CONST);
}

void OPMResetChip(int num) {
    OpmChip* c = &FMOPM[num];
    OPMInitTable(num);
    reset_state(c);
    OPMWriteReg(num, 0x1B, 0);
    for (int r = 0xFF; r >= 0x20; --r)
        OPMWriteReg(num, r, 0);
}

int OPMInit(int num, int clock, int rate, int sample_bits, int bufsiz, void** buffers) {
    // A second start is refused until OPMShutdown. Unlike OPNInit, a rate of 0 is refused too,
    // since freqbase divides by it.
    if (FMOPM)
        return -1;
    if (num <= 0 || rate <= 0 || clock <= 0)
        return -1;
    OpmChip* chips = allocate_chips<OpmChip>(num);
    if (!chips)
        return -1;
    FMOPM = chips;
    opm_num = num;
    opm_bufsize = bufsiz;
    opm_16bit = sample_bits == 16;
    cur_chip = nullptr;
    for (int i = 0; i < num; ++i) {
        OpmChip* c = &FMOPM[i];
        c->ST.clock = clock;
        c->ST.rate = rate;
        // Chip steps per output sample, times 4096: a 3584000 Hz clock makes 56000 steps a second,
        // so an output rate of 28000 gives 8192.
        c->ST.freqbase = static_cast<int32_t>(static_cast<double>(static_cast<float>(clock)) * 4096.0 / rate / 64.0);
        c->ST.timer_divisor = 64;
        c->bufL = c->bufR = nullptr;
        if (OPMSetBuffer(i, &buffers[2 * i]) < 0) {
            OPMShutdown();
            return -1;
        }
        c->ST.handler = nullptr;
        OPMResetChip(i);
    }
    return 0;
}

void OPMShutdown() {
    if (!FMOPM)
        return;
    std::free(FMOPM);
    FMOPM = nullptr;
    cur_chip = nullptr;
    opm_num = 0;
    opm_bufsize = 0;
    release_tables();
}

void OPMWriteReg(int num, int r, int v) {
    OpmChip* c = &FMOPM[num];
    FmState* st = &c->ST;
    r &= 0xFF;
    v &= 0xFF;
    if (r < 0x20) {
        switch (r) {
        case 0x08: {
            int n = v & 7;
            // In CSM mode timer A keys channel 7, so direct key writes to it are dropped.
            if (n == 7 && (st->mode & 0x80))
                return;
            key_write(&c->CH[n], (v >> 3) & 0x0F);
            break;
        }
        case 0x0F:
            if ((v & 0x80) && errorlog)
                std::fprintf(errorlog, "OPM Noise mode sel ( not supported )\n");
            break;
        case 0x10:
        case 0x11:
        case 0x12:
            timer_count_write(st, r - 0x10, v);
            break;
        case 0x14:
            mode_write(st, num, v, timer_callback_A_OPM, timer_callback_B_OPM);
            break;
        default:
            break;
        }
        return;
    }
    int n = r & 7;
    int s = (r >> 3) & 3;
    FmChannel* ch = &c->CH[n];
    switch (r & 0xE0) {
    case 0x20:
        switch (r & 0x18) {
        case 0x00:
            set_algorythm(ch, v & 0x3F);
            ch->PAN = static_cast<uint8_t>((v >> 6) & 3);
            // For another chip the bucket is picked up when OPMUpdateOne next switches to it.
            if (cur_chip == c)
                pan[n] = &outd[ch->PAN];
            break;
        case 0x08:
            ch->kcode = static_cast<uint8_t>((v >> 2) & 31);
            // Octave, note and fraction form one table index: 0x4A is octave 4, code 10, so 4 *
            // 768 + 512 = 3584 plus the fraction. The largest index, with coarse detune, is 5376 +
            // 768 + 63 + 608 = 6815, which KC_TABLE must cover.
            ch->fc = static_cast<uint32_t>(((v >> 4) & 7) * 768 + KC_TO_SEMITONE[v & 15] + ch->fn_h);
            ch->dirty = true;
            break;
        case 0x10: {
            uint8_t kf = static_cast<uint8_t>(v >> 2);
            // Swaps the old fraction for the new, so key code and fraction may be written in
            // either order.
            ch->fc = ch->fc - ch->fn_h + kf;
            ch->fn_h = kf;
            ch->dirty = true;
            break;
        }
        default:
            break;  // LFO sensitivities
        }
        break;
    case 0x40:
        set_det_mul(st, ch, s, v);
        break;
    case 0x60:
        set_tl(ch, s, v, n == 7 && (st->mode & 0x80));
        break;
    case 0x80:
        set_ar_ksr(st, ch, s, v);
        break;
    case 0xA0:
        set_dr(st, ch, s, v);
        break;
    case 0xC0:
        ch->DT2[s] = DT2_TABLE[v >> 6];
        set_sr(st, ch, s, v);
        ch->dirty = true;
        break;
    case 0xE0:
        set_sl_rr(st, ch, s, v);
        break;
    }
}

uint8_t OPMReadStatus(int num) {
    return FMOPM[num].ST.status;
}

void OPMUpdateOne(int num, int endp) {
    OpmChip* c = &FMOPM[num];
    if (cur_chip != c) {
        cur_chip = c;
        for (int n = 0; n < 8; ++n)
            pan[n] = &outd[c->CH[n].PAN];
    }
    for (auto& ch : c->CH) {
        // Several pitch writes between two renders cost one recalculation, and take effect from
        // the next sample rendered.
        if (!ch.dirty)
            continue;
        ch.dirty = false;
        for (int s : {0, 2, 1, 3})
            refresh_slot(&ch, s, c->KC_TABLE[ch.fc + ch.DT2[s]], ch.kcode);
    }
    if (endp > opm_bufsize)
        endp = opm_bufsize;
    for (int i = c->ST.position; i < endp; ++i) {
        outd[0] = outd[1] = outd[2] = outd[3] = 0;
        for (int n = 0; n < 8; ++n)
            *pan[n] += render_channel(&c->CH[n]);
        store_sample(c->bufL, i, opm_16bit, outd[3] + outd[1]);
        store_sample(c->bufR, i, opm_16bit, outd[3] + outd[2]);
    }
    c->ST.position = endp;
}

void OPMUpdate() {
    finish_frame(FMOPM, opm_num, opm_bufsize, OPMUpdateOne);
}

void timer_callback_A_OPM(int num) {
    timer_fired(FMOPM, opm_num, num, 0, opm_bufsize, OPMUpdateOne, 7);
}

void timer_callback_B_OPM(int num) {
    timer_fired(FMOPM, opm_num, num, 1, opm_bufsize, OPMUpdateOne, 7);
}

// ==== YM2203 FM part =======================================================

int OPNSetBuffer(int num, void* buffer) {
    // An empty frame has nothing to write, so its buffer may be missing.
    if (!buffer && opn_bufsize > 0)
        return -1;
    FMOPN[num].buf = buffer;
    return 0;
}

void* OPNBuffer(int num) {
    return FMOPN[num].buf;
}

void OPNSetIrqHandler(int num, void (*handler)()) {
    FMOPN[num].ST.handler = handler;
}

void OPNSetPris(int num, int pris, int SSGpris) {
    OpnChip* c = &FMOPN[num];
    FmState* st = &c->ST;
    // Chip steps per output sample, times 4096, with 12 * pris clocks to a step, so 72 after a
    // reset. Rate 0 gives 0, which makes timer_seconds fall back to the clock.
    st->freqbase = st->rate
        ? static_cast<int32_t>(static_cast<double>(static_cast<float>(st->clock)) * 4096.0 / st->rate / 12.0 / pris)
        : 0;
    c->fm_prescaler = pris;
    st->timer_divisor = 12 * pris;
    // The AY half runs from the same crystal: SSGpris 4 gives it half the clock, 2 the full and 1
    // twice the clock. The AY chip of the same number must already be initialised.
    AYSetClock(num, st->clock * 2 / SSGpris, st->rate);
    init_timetables(st, OPN_DTTABLE, AR_CONST, DR_CONST);
    for (int f = 0; f < 2048; ++f) {
        // Phase step for block 7, halved because of the doubled multipliers; lower blocks shift it
        // right.
        float step = static_cast<float>(f) * static_cast<float>(st->freqbase) / 4096.0f * 8.0f * 128.0f / 2.0f;
        c->FN_TABLE[f] = static_cast<uint32_t>(step);
    }
}

void OPNResetChip(int num) {
    OpnChip* c = &FMOPN[num];
    // After reset the chip divides by 6 for FM and by 4 for the SSG.
    OPNSetPris(num, 6, 4);
    reset_state(c);
    OPNWriteReg(num, 0x27, 0x30);
    for (int r = 0xB6; r >= 0x30; --r)
        OPNWriteReg(num, r, 0);
    // Registers 0x28 to 0x2F are left out: a write to 0x2D, 0x2E or 0x2F switches the prescaler
    // whatever its value, which would undo the setting above.
    for (int r = 0x27; r >= 0x20; --r)
        OPNWriteReg(num, r, 0);
}

int OPNInit(int num, int clock, int rate, int sample_bits, int bufsiz, void** buffers) {
    if (FMOPN)
        return -1;
    if (num <= 0 || rate < 0 || clock <= 0)
        return -1;
    OpnChip* chips = allocate_chips<OpnChip>(num);
    if (!chips)
        return -1;
    FMOPN = chips;
    opn_num = num;
    opn_bufsize = bufsiz;
    opn_16bit = sample_bits == 16;
    for (int i = 0; i < num; ++i) {
        OpnChip* c = &FMOPN[i];
        c->ST.clock = clock;
        c->ST.rate = rate;
        c->ST.handler = nullptr;
        if (OPNSetBuffer(i, buffers[i]) < 0) {
            OPNShutdown();
            return -1;
        }
        OPNResetChip(i);
    }
    return 0;
}

void OPNShutdown() {
    if (!FMOPN)
        return;
    std::free(FMOPN);
    FMOPN = nullptr;
    opn_num = 0;
    opn_bufsize = 0;
    release_tables();
}

namespace {

void opn_fnum_low(OpnChip* c, uint8_t fn_h, int v, uint32_t* fc, uint8_t* kcode) {
    // Joins an 11-bit frequency number and a 3-bit block. High byte 0x22 with low byte 0x69 gives
    // block 4 and number 617; 617 >> 7 is 4, so the key code is 16 and the table value is shifted
    // right by 3.
    int fn = ((fn_h & 7) << 8) + v;
    int blk = fn_h >> 3;
    *kcode = static_cast<uint8_t>((blk << 2) | OPN_FKTABLE[fn >> 7]);
    *fc = c->FN_TABLE[fn] >> (7 - blk);
}

} // namespace

void OPNWriteReg(int num, int r, int v) {
    OpnChip* c = &FMOPN[num];
    FmState* st = &c->ST;
    r &= 0xFF;
    v &= 0xFF;
    if (r < 0x30) {
        switch (r) {
        case 0x24:
        case 0x25:
        case 0x26:
            timer_count_write(st, r - 0x24, v);
            break;
        case 0x27:
            mode_write(st, num, v, timer_callback_A_OPN, timer_callback_B_OPN);
            break;
        case 0x28: {
            int n = v & 3;
            if (n == 3 || (n == 2 && (st->mode & 0x80)))
                return;
            key_write(&c->CH[n], (v >> 4) & 0x0F);
            break;
        }
        case 0x2D:
            OPNSetPris(num, 6, 4);
            break;
        case 0x2E:
            OPNSetPris(num, 3, 2);
            break;
        case 0x2F:
            OPNSetPris(num, 2, 1);
            break;
        default:
            break;
        }
        return;
    }
    int n = r & 3;
    if (n == 3)
        return;
    int s = (r >> 2) & 3;
    FmChannel* ch = &c->CH[n];
    switch (r & 0xF0) {
    case 0x30:
        set_det_mul(st, ch, s, v);
        break;
    case 0x40:
        set_tl(ch, s, v, n == 2 && (st->mode & 0x80));
        break;
    case 0x50:
        set_ar_ksr(st, ch, s, v);
        break;
    case 0x60:
        set_dr(st, ch, s, v);
        break;
    case 0x70:
        set_sr(st, ch, s, v);
        break;
    case 0x80:
        set_sl_rr(st, ch, s, v);
        break;
    case 0x90:
        if ((v & 0x08) && errorlog)
            std::fprintf(errorlog, "OPN %d,%d,%d :SSG-TYPE envelope selected (not supported )\n", num, n, s);
        break;
    case 0xA0:
        switch (r & 0x0C) {
        case 0x00:
            // The low byte commits the pitch together with the latched high byte, so the high byte
            // has to be written first.
            opn_fnum_low(c, ch->fn_h, v, &ch->fc, &ch->kcode);
            ch->dirty = true;
            break;
        case 0x04:
            ch->fn_h = static_cast<uint8_t>(v & 0x3F);
            break;
        case 0x08:
            // These are separate pitches for three operators of channel 2, so that channel is
            // marked whatever the low address bits say.
            opn_fnum_low(c, c->SL3_fn_h[n], v, &c->SL3_fc[n], &c->SL3_kcode[n]);
            c->CH[2].dirty = true;
            break;
        case 0x0C:
            c->SL3_fn_h[n] = static_cast<uint8_t>(v & 0x3F);
            break;
        }
        break;
    case 0xB0:
        if (r < 0xB4)
            set_algorythm(ch, v);
        break;
    default:
        break;
    }
}

uint8_t OPNReadStatus(int num) {
    return FMOPN[num].ST.status;
}

void OPNUpdateOne(int num, int endp) {
    OpnChip* c = &FMOPN[num];
    bool three_slot = (c->ST.mode & 0x40) != 0;
    for (int n = 0; n < 3; ++n) {
        FmChannel* ch = &c->CH[n];
        if (!ch->dirty)
            continue;
        ch->dirty = false;
        if (n == 2 && three_slot) {
            // Operators 1, 2 and 3 take entries 1, 2 and 0; operator 4 the channel's own.
            refresh_slot(ch, 0, c->SL3_fc[1], c->SL3_kcode[1]);
            refresh_slot(ch, 2, c->SL3_fc[2], c->SL3_kcode[2]);
            refresh_slot(ch, 1, c->SL3_fc[0], c->SL3_kcode[0]);
            refresh_slot(ch, 3, ch->fc, ch->kcode);
        } else {
            for (int s : {0, 2, 1, 3})
                refresh_slot(ch, s, ch->fc, ch->kcode);
        }
    }
    if (endp > opn_bufsize)
        endp = opn_bufsize;
    for (int i = c->ST.position; i < endp; ++i) {
        int64_t mix = render_channel(&c->CH[0]);
        mix += render_channel(&c->CH[1]);
        mix += render_channel(&c->CH[2]);
        store_sample(c->buf, i, opn_16bit, mix);
    }
    c->ST.position = endp;
}

void OPNUpdate() {
    finish_frame(FMOPN, opn_num, opn_bufsize, OPNUpdateOne);
}

void timer_callback_A_OPN(int num) {
    timer_fired(FMOPN, opn_num, num, 0, opn_bufsize, OPNUpdateOne, 2);
}

void timer_callback_B_OPN(int num) {
    timer_fired(FMOPN, opn_num, num, 1, opn_bufsize, OPNUpdateOne, 2);
}

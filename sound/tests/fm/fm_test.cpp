// The FM generator with its two chip kinds, driven through their entry
// points at 21960 Hz in 366-sample frames (22000 Hz at 60 frames a second).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "sound/fm.h"
#include "sound/ym2151.h"
#include "sound/tests/fm/fm_doubles.h"

extern FILE* errorlog;

namespace {

// 366 samples x 60 frames. The chips get this rate, not 22000, so that a second of output is a
// whole number of frames.
constexpr int RATE = 21960;
constexpr int FRAME = 366;

// The register map of one emulation, channel 0, for a test that plays one
// note with its own operator settings.
struct Emu {
    const char* name;
    int clock;
    bool (*start)(int clock);
    void (*stop)();
    void (*write)(int r, int v);
    // First register of each operator parameter and the slot stride.
    int dt_mul, tl, ks_ar, dr, sr, sl_rr, slot_stride;
    void (*algorithm)(int alg, int fb);
    void (*note)();
    void (*key)(int operators);  // bit 0 operator 1 .. bit 3 operator 4
    std::vector<int> (*render)(int frames);
    uint8_t (*status)();
};

// The OPM writes left and right here. The buffers are overwritten on each update, so the render
// helpers copy a frame out before asking for the next.
int16_t bufL[FRAME], bufR[FRAME];
// Shared by the OPN and the alternate core; rendering both at once would leave only the output of
// the one updated last.
int16_t bufM[FRAME];

bool opm_start(int clock) {
    void* b[2] = {bufL, bufR};
    return OPMInit(1, clock, RATE, 16, FRAME, b) == 0;
}
void opm_write(int r, int v) { OPMWriteReg(0, r, v); }
void opm_algorithm(int alg, int fb) { OPMWriteReg(0, 0x20, 0xC0 | (fb << 3) | alg); }
void opm_note() {
    OPMWriteReg(0, 0x28, 0x4A);
    OPMWriteReg(0, 0x30, 0);
}
// Key bits run in operator order 1, 2, 3, 4 from bit 3 upwards, unlike the slot registers, where
// operators 2 and 3 change places. The low bits stay 0 for channel 0.
void opm_key(int ops) { OPMWriteReg(0, 0x08, ops << 3); }
// Collects the left side alone; the voices from opm_algorithm drive both sides alike.
std::vector<int> opm_render(int frames) {
    std::vector<int> out;
    for (int f = 0; f < frames; ++f) {
        OPMUpdate();
        out.insert(out.end(), bufL, bufL + FRAME);
    }
    return out;
}
uint8_t opm_status() { return OPMReadStatus(0); }

bool opn_start(int clock) {
    void* b[1] = {bufM};
    return OPNInit(1, clock, RATE, 16, FRAME, b) == 0;
}
void opn_write(int r, int v) { OPNWriteReg(0, r, v); }
void opn_algorithm(int alg, int fb) { OPNWriteReg(0, 0xB0, (fb << 3) | alg); }
// The register with the block and upper bits goes first, as the chip applies the pitch when the
// low byte is written. For 1384 in block 4 the two bytes are 0x25 and 0x68.
void opn_fnum(int fnum, int block) {
    OPNWriteReg(0, 0xA4, (block << 3) | (fnum >> 8));
    OPNWriteReg(0, 0xA0, fnum & 0xFF);
}
void opn_note() { opn_fnum(1384, 4); }
void opn_key(int ops) { OPNWriteReg(0, 0x28, ops << 4); }
std::vector<int> opn_render(int frames) {
    std::vector<int> out;
    for (int f = 0; f < frames; ++f) {
        OPNUpdate();
        out.insert(out.end(), bufM, bufM + FRAME);
    }
    return out;
}
uint8_t opn_status() { return OPNReadStatus(0); }

bool alt_start(int clock) {
    // The alternate core is mono and takes one buffer per chip, where the OPM takes two.
    void* b[1] = {bufM};
    return YMInit(1, clock, RATE, 16, FRAME, b) == 0;
}
void alt_write(int r, int v) { YMWriteReg(0, r, v); }
void alt_algorithm(int alg, int fb) { YMWriteReg(0, 0x20, 0xC0 | (fb << 3) | alg); }
void alt_note() {
    YMWriteReg(0, 0x28, 0x4A);
    YMWriteReg(0, 0x30, 0);
}
void alt_key(int ops) { YMWriteReg(0, 0x08, ops << 3); }
std::vector<int> alt_render(int frames) {
    std::vector<int> out;
    for (int f = 0; f < frames; ++f) {
        YM2151Update();
        out.insert(out.end(), bufM, bufM + FRAME);
    }
    return out;
}
uint8_t alt_status() { return YMReadReg(0); }

const Emu ALT = {"alternate", 3579545, alt_start, YMShutdown, alt_write,
                 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xE0, 8,
                 alt_algorithm, alt_note, alt_key, alt_render, alt_status};
const Emu OPM = {"OPM", 3580000, opm_start, OPMShutdown, opm_write,
                 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xE0, 8,
                 opm_algorithm, opm_note, opm_key, opm_render, opm_status};
const Emu OPN = {"OPN", 3000000, opn_start, OPNShutdown, opn_write,
                 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 4,
                 opn_algorithm, opn_note, opn_key, opn_render, opn_status};

// Slot of operator 1..4 in the register layout.
constexpr int SLOT_OF_OPERATOR[5] = {0, 0, 2, 1, 3};

void op_write(const Emu& e, int base, int op, int v) {
    // Operators 2 and 3 are swapped in the register layout. The TL of operator 2 is 0x60 + 2 x 8 =
    // 0x70 on the OPM and 0x40 + 2 x 4 = 0x48 on the OPN.
    e.write(base + SLOT_OF_OPERATOR[op] * e.slot_stride, v);
}

// Every operator at full rates, MUL 1, TL 127; operators in `loud` at TL 0.
void setup_voice(const Emu& e, int alg, int fb, int loud) {
    // Leaves the voice unkeyed, so a test can still change single registers before calling key.
    // With both decay rates at 0 a keyed operator stays at full level until key off.
    e.algorithm(alg, fb);
    for (int op = 1; op <= 4; ++op) {
        op_write(e, e.dt_mul, op, 0x01);
        op_write(e, e.tl, op, (loud & (1 << (op - 1))) ? 0 : 0x7F);
        op_write(e, e.ks_ar, op, 0x1F);
        op_write(e, e.dr, op, 0);
        op_write(e, e.sr, op, 0);
        op_write(e, e.sl_rr, op, 0x0F);
    }
    e.note();
}

// Rising zero crossings, interpolated, as a frequency.
double frequency(const std::vector<int>& s, int skip = 0) {
    double first = -1, last = -1;
    // Starts at -1 because the first crossing only opens the first cycle; n crossings enclose n -
    // 1 cycles.
    int cycles = -1;
    for (size_t i = skip + 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            // Places the crossing between the two samples by a straight line: from -10 to 30 it
            // lies 0.25 of a sample after the first. Whole samples would be too coarse for the
            // tolerances used below.
            double t = (i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0)
                first = t;
            last = t;
            ++cycles;
        }
    }
    // Fewer than two crossings, as in silence, give 0 instead of a division by zero.
    return cycles > 0 ? cycles * RATE / (last - first) : 0.0;
}

// Looks at the half-open range from..to, cut to the length of s; an empty range gives 0.
int peak(const std::vector<int>& s, size_t from = 0, size_t to = SIZE_MAX) {
    int p = 0;
    for (size_t i = from; i < s.size() && i < to; ++i)
        p = std::max(p, std::abs(s[i]));
    return p;
}

class FmTest : public ::testing::Test {
protected:
    void SetUp() override { fmd::reset(); }
    // Stops all three emulations whatever the test started. The OPM and OPN share the level table,
    // so it must be gone once both are shut down.
    void TearDown() override {
        OPMShutdown();
        OPNShutdown();
        YMShutdown();
        EXPECT_EQ(TL_TABLE, nullptr);
    }
};

// ---- tables -----------------------------------------------------------------

TEST_F(FmTest, SharedTablesAndRateStepsMatchTheirFormulas) {
    ASSERT_TRUE(opm_start(3580000));
    // The table starts at 2^26 and falls by 96 / 4096 dB per entry, so entry 4094 lies 95.95 dB
    // down at 1069. Entry 4095 is exactly 0, and the entries from 8192 on repeat the levels with a
    // minus sign.
    EXPECT_EQ(TL_TABLE[0], 67108864);
    EXPECT_EQ(TL_TABLE[4094], 1069);
    EXPECT_EQ(TL_TABLE[8192 + 4094], -1069);
    EXPECT_EQ(TL_TABLE[4095], 0);
    // Sine entries are pointers into the level table, so their distance from its start is the
    // attenuation in its steps. At position 64, an eighth of a wave, the sine is 3.01 dB down,
    // which makes 128 steps. The second half wave points 8192 entries further, to the negative
    // levels.
    struct { int pos, att; } sine[] = {{1, 1630}, {16, 605}, {64, 128}, {127, 0}, {128, 0}, {129, 0}};
    for (auto c : sine) {
        EXPECT_EQ(SIN_TABLE[c.pos] - TL_TABLE, c.att) << c.pos;
        EXPECT_EQ(SIN_TABLE[c.pos + 256] - TL_TABLE, 8192 + c.att) << c.pos;
    }
    // The sine is zero here and has no finite attenuation, so both crossings point at the silent
    // entry.
    EXPECT_EQ(SIN_TABLE[0] - TL_TABLE, 4095);
    EXPECT_EQ(SIN_TABLE[256] - TL_TABLE, 4095);
    // Entry i is 2^28 x (i / 4096)^8. Halfway that is 2^28 / 256 = 2^20.
    EXPECT_EQ(AR_CURVE[2048], 0x100000);
    EXPECT_EQ(AR_CURVE[4095], 267911616);

    const FmState& st = FMOPM[0].ST;
    // The base is clock / 64 / rate in units of 1/4096: 3580000 / 64 / 21960 x 4096 = 10433.
    ASSERT_EQ(st.freqbase, 10433);
    // Rates double every four entries, 1713 to 3426 here and 123 to 247 for the decay. Entry 3 is
    // zero and holds the envelope still, while the attack from entry 63 up is large enough to
    // finish in one step.
    EXPECT_EQ(st.AR_TABLE[4], 1713);
    EXPECT_EQ(st.AR_TABLE[8], 3426);
    EXPECT_EQ(st.AR_TABLE[62], 28067058);
    EXPECT_EQ(st.AR_TABLE[63], 0xFFFFFFF);
    EXPECT_EQ(st.AR_TABLE[93], 0xFFFFFFF);
    EXPECT_EQ(st.DR_TABLE[4], 123);
    EXPECT_EQ(st.DR_TABLE[8], 247);
    EXPECT_EQ(st.DR_TABLE[63], 2031473);
    EXPECT_EQ(st.DR_TABLE[93], 2031473);
    EXPECT_EQ(st.AR_TABLE[3], 0);
}

TEST_F(FmTest, OpmPitchTableStartsAtCSharp) {
    ASSERT_TRUE(opm_start(3580000));
    EXPECT_EQ(FMOPM[0].KC_TABLE[0], 6617u);
    // The table has 64 entries per semitone and 768 per octave. KC 0x4A is octave 4, code 10, the
    // eighth semitone above C sharp because every fourth code is skipped: 4 x 768 + 8 x 64 = 3584.
    EXPECT_EQ(FMOPM[0].KC_TABLE[3584], 168077u);
    setup_voice(OPM, 7, 0, 8);
    OPMUpdateOne(0, 1);
    // Twice the table value, because a multiple of 0 stands for one half and a multiple of 1
    // therefore counts double.
    EXPECT_EQ(FMOPM[0].CH[0].Incr[3], 336154u);
}

// The prescaler divides the clock by 72, 36 or 24 for the FM part, and the base grows to match:
// 3000000 / 36 / 21960 x 4096 = 15543. An F-number n then steps by n x base / 8, so 1 gives 1942.
// The SSG clock goes from half the chip clock to once and twice it.
TEST_F(FmTest, OpnPrescalerSetsFrequencyBaseAndSsgClock) {
    ASSERT_TRUE(opn_start(3000000));
    struct { int reg, base; uint32_t step1, step1024; int ssg; } rows[] = {
        {0, 7771, 971, 994688, 1500000},
        {0x2E, 15543, 1942, 1989504, 3000000},
        {0x2F, 23315, 2914, 2984320, 6000000},
        {0x2D, 7771, 971, 994688, 1500000},
    };
    for (auto r : rows) {
        if (r.reg)
            OPNWriteReg(0, r.reg, 0);
        EXPECT_EQ(FMOPN[0].ST.freqbase, r.base) << r.reg;
        EXPECT_EQ(FMOPN[0].FN_TABLE[1], r.step1) << r.reg;
        EXPECT_EQ(FMOPN[0].FN_TABLE[1024], r.step1024) << r.reg;
        ASSERT_FALSE(fmd::ssg_clocks().empty());
        EXPECT_EQ(fmd::ssg_clocks().back().clock, r.ssg) << r.reg;
    }
}

// ---- pitch ------------------------------------------------------------------

struct PitchCase {
    int kc, dt2, mul;
    double hz;
    int kf = 0;
};

TEST_F(FmTest, Ym2151NotesSoundAtTheirPitch) {
  for (const Emu* e : {&OPM, &ALT}) {
    ASSERT_TRUE(e->start(3579545));
    // The OPM's pitch table is scaled to a 3,580,000 Hz clock.
    const double a4 = e == &OPM ? 440.0 * 3579545.0 / 3580000.0 : 440.0;
    // Key codes 0x43 and 0x44 name the same semitone, since code 3 of each four repeats the next
    // one. The fraction counts 64ths of a semitone, so 48 adds 0.75 to the three semitones of
    // 0x4E. The dt2 settings raise the pitch by 6, 7.8125 and 9.5 semitones.
    const PitchCase cases[] = {
        {0x4A, 0, 1, a4},
        {0x40, 0, 1, a4 * std::pow(2.0, -8 / 12.0)},
        {0x3E, 0, 1, a4 * std::pow(2.0, -9 / 12.0)},
        {0x44, 0, 1, a4 * std::pow(2.0, -5 / 12.0)},
        {0x43, 0, 1, a4 * std::pow(2.0, -5 / 12.0)},
        {0x4F, 0, 1, a4 * std::pow(2.0, 4 / 12.0)},
        {0x4A, 0, 0, a4 / 2},
        {0x4A, 1, 1, a4 * std::pow(2.0, 6 / 12.0)},
        {0x4A, 2, 1, a4 * std::pow(2.0, 7.8125 / 12.0)},
        {0x4A, 3, 1, a4 * std::pow(2.0, 9.5 / 12.0)},
        {0x4A, 0, 1, a4 * std::pow(2.0, 0.5 / 12.0), 32},
        {0x4E, 0, 1, a4 * std::pow(2.0, 3.75 / 12.0), 48},
    };
    for (const auto& c : cases) {
        setup_voice(*e, 7, 0, 8);
        e->write(0x58, c.mul);
        e->write(0xD8, c.dt2 << 6);
        e->write(0x30, 17 << 2);  // a KC write keeps the key fraction, a KF write replaces it
        e->write(0x28, c.kc);
        e->write(0x30, c.kf << 2);
        // The last case left the key held, and the OPM ignores a key on for a held key. The key
        // off with a frame rendered after it lets every case start from a fresh attack.
        e->key(0);
        e->render(1);
        e->key(8);
        double f = frequency(e->render(30), 100);
        EXPECT_NEAR(f, c.hz, c.hz * 0.001)
            << e->name << std::hex << " kc " << c.kc << " dt2 " << c.dt2 << " mul " << c.mul;
    }
    // Without this stop a later start of the same emulation would be refused.
    e->stop();
  }
}

TEST_F(FmTest, OpnNoteFollowsPrescalerAtTheNextFNumberWrite) {
    ASSERT_TRUE(opn_start(3000000));
    setup_voice(OPN, 7, 0, 8);
    opn_key(8);
    EXPECT_NEAR(frequency(opn_render(30), 100), 439.9, 0.1);
    // The write changes the base at once, but the channel keeps the step computed from the old
    // one. The next F-number write picks up the doubled base, and after 0x2F the tripled one.
    OPNWriteReg(0, 0x2E, 0);
    EXPECT_NEAR(frequency(opn_render(30)), 439.9, 0.1) << "pitch kept until the F-number is written";
    opn_note();
    EXPECT_NEAR(frequency(opn_render(30), 100), 879.9, 0.2);
    OPNWriteReg(0, 0x2F, 0);
    opn_note();
    EXPECT_NEAR(frequency(opn_render(30), 100), 1319.9, 0.3);
}

TEST_F(FmTest, OpmOutputSelectRoutesEachSide) {
    ASSERT_TRUE(opm_start(3579545));
    setup_voice(OPM, 7, 0, 8);
    opm_key(8);
    // The top two bits of register 0x20 are switches, bit 6 for left and bit 7 for right. They are
    // changed while the note sounds, so each update shows the new routing without another key on.
    struct { int select; bool left, right; } cases[] = {
        {0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (auto c : cases) {
        OPMWriteReg(0, 0x20, (c.select << 6) | 7);
        OPMUpdate();
        EXPECT_EQ(peak(std::vector<int>(bufL, bufL + FRAME)) > 0, c.left) << c.select;
        EXPECT_EQ(peak(std::vector<int>(bufR, bufR + FRAME)) > 0, c.right) << c.select;
        if (c.select == 3) {
            for (int i = 0; i < FRAME; ++i) {
                ASSERT_EQ(bufL[i], bufR[i]);
            }
        }
    }
}

TEST_F(FmTest, OpnThreeSlotModeGivesEachOperatorItsOwnPitch) {
    ASSERT_TRUE(opn_start(3000000));
    // Channel 3, algorithm 7; only operator 3 (slot 1, entry 0) is loud.
    OPNWriteReg(0, 0xB2, 7);
    // The four slots lie 4 registers apart. Loop index 1 is operator 3, because operators 2 and 3
    // are swapped in this order.
    for (int s = 0; s < 4; ++s) {
        OPNWriteReg(0, 0x32 + 4 * s, 1);
        OPNWriteReg(0, 0x42 + 4 * s, s == 1 ? 0 : 0x7F);
        OPNWriteReg(0, 0x52 + 4 * s, 0x1F);
        OPNWriteReg(0, 0x82 + 4 * s, 0x0F);
    }
    OPNWriteReg(0, 0x27, 0x40);
    OPNWriteReg(0, 0xA6, 4 << 3 | 5);  // channel: F 1384, block 4
    OPNWriteReg(0, 0xA2, 1384 & 0xFF);
    OPNWriteReg(0, 0xAC, 3 << 3 | 5);  // entry 0: an octave lower
    OPNWriteReg(0, 0xA8, 1384 & 0xFF);
    // Entry 1 is set an octave above the channel as a decoy: if operator 3 took its pitch from
    // there, the note would sound near 880 Hz instead of 220.
    OPNWriteReg(0, 0xAD, 5 << 3 | 5);  // entry 1: an octave higher
    OPNWriteReg(0, 0xA9, 1384 & 0xFF);
    OPNWriteReg(0, 0x28, 0xF2);
    EXPECT_NEAR(frequency(opn_render(30), 100), 219.95, 0.1);
    // Out of three-slot mode the channel's own pitch applies again.
    OPNWriteReg(0, 0x27, 0x00);
    // The low byte is written again after the mode change so that the step comes from the
    // channel's own pitch. Its block and upper bits are not repeated and must still hold from
    // before.
    OPNWriteReg(0, 0xA2, 1384 & 0xFF);
    EXPECT_NEAR(frequency(opn_render(30), 100), 439.9, 0.1);
}

// ---- algorithms ----------------------------------------------------------------

const Emu* const EMUS[] = {&OPM, &ALT, &OPN};

// Starts and stops the emulation around a single note, so two calls begin from the same state and
// their samples can be compared directly. All four operators are keyed, even muted ones, which
// leaves the total level as the difference between runs.
std::vector<int> play(const Emu& e, int alg, int fb, int loud) {
    EXPECT_TRUE(e.start(e.clock));
    setup_voice(e, alg, fb, loud);
    e.key(0x0F);
    auto out = e.render(4);
    e.stop();
    return out;
}

TEST_F(FmTest, AlgorithmsHaveTheirCarriersAndModulationEdges) {
    // Carriers by algorithm, as operator bit masks.
    const int carriers[8] = {8, 8, 8, 8, 2 | 8, 2 | 4 | 8, 2 | 4 | 8, 15};
    // Edges k -> j as (k, j) pairs.
    const std::vector<std::pair<int, int>> edges[8] = {
        {{1, 2}, {2, 3}, {3, 4}}, {{1, 3}, {2, 3}, {3, 4}}, {{1, 4}, {2, 3}, {3, 4}},
        {{1, 2}, {2, 4}, {3, 4}}, {{1, 2}, {3, 4}},         {{1, 2}, {1, 3}, {1, 4}},
        {{1, 2}},                 {}};
    for (const Emu* e : EMUS) {
        for (int alg = 0; alg < 8; ++alg) {
            for (int op = 1; op <= 4; ++op) {
                bool heard = peak(play(*e, alg, 0, 1 << (op - 1))) > 0;
                EXPECT_EQ(heard, (carriers[alg] >> (op - 1)) & 1) << e->name << " alg " << alg << " op " << op;
            }
            // With j and everything downstream of it audible, unmuting k changes
            // the output exactly when k feeds one of those operators.
            for (int k = 1; k <= 4; ++k) {
                for (int j = 1; j <= 4; ++j) {
                    if (j == k)
                        continue;
                    int audible = 0;
                    // j and the operators j feeds, transitively.
                    std::vector<int> todo = {j};
                    // Collects every operator that j reaches. The edges run from lower to higher
                    // operator numbers, so the walk ends, and one reached twice merely sets its
                    // bit again.
                    while (!todo.empty()) {
                        int x = todo.back();
                        todo.pop_back();
                        audible |= 1 << (x - 1);
                        for (auto [a, b] : edges[alg])
                            if (a == x)
                                todo.push_back(b);
                    }
                    if ((audible | carriers[alg]) & (1 << (k - 1)))
                        continue;  // k itself is heard: not an edge test
                    // In algorithm 0 with j = 2, operators 2, 3 and 4 are audible and unmuting 1
                    // changes the sound through 2. With j = 3, operator 2 is muted, so operator 1
                    // has no path to the output and nothing may change.
                    bool is_edge = false;
                    for (auto [a, b] : edges[alg])
                        is_edge |= a == k && (audible & (1 << (b - 1)));
                    bool changed = play(*e, alg, 0, audible) != play(*e, alg, 0, audible | (1 << (k - 1)));
                    EXPECT_EQ(changed, is_edge) << e->name << " alg " << alg << " " << k << "->" << j;
                }
            }
        }
    }
}

// Magnitude of one frequency in a Hann-windowed block, by the Goertzel recurrence.
double goertzel(const std::vector<int>& s, double hz) {
    // The result is not scaled to the block length, so it is meaningful only as a ratio between
    // two frequencies of the same block.
    double w = 2 * M_PI * hz / RATE, c = 2 * std::cos(w), s1 = 0, s2 = 0;
    const double n = double(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The block seldom holds a whole number of cycles. The window fades both ends to keep the
        // fundamental from leaking into the bin of its second harmonic.
        double window = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / n);
        double s0 = s[i] * window + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2);
}

TEST_F(FmTest, FeedbackAddsHarmonicsToOperatorOne) {
    for (const Emu* e : EMUS) {
        for (int fb : {0, 7}) {
            auto out = play(*e, 7, fb, 1);
            // Drops the start of the note, leaving 4 x 366 - 200 = 1264 samples, and measures the
            // pitch from them because the emulations differ slightly in theirs.
            std::vector<int> tail(out.begin() + 200, out.end());
            double f0 = frequency(tail);
            double ratio = goertzel(tail, 2 * f0) / goertzel(tail, f0);
            if (fb == 0)
                EXPECT_LT(20 * std::log10(ratio), -40) << e->name;
            else
                EXPECT_GT(20 * std::log10(ratio), -40) << e->name;
        }
    }
}

TEST_F(FmTest, LoneCarrierPeaksAtHalfScale) {
    for (const Emu* e : EMUS) {
        // The alternate core peaks at 4 x 4095 = 16380, as its level table begins at 4095 and not
        // at a power of two.
        EXPECT_EQ(peak(play(*e, 7, 0, 8)), e == &ALT ? 16380 : 16384) << e->name;
    }
    {
        int8_t m8[FRAME];
        void* b[1] = {m8};
        ASSERT_EQ(YMInit(1, 3579545, RATE, 8, FRAME, b), 0);
        setup_voice(ALT, 7, 0, 8);
        alt_key(8);
        int hi = 0, lo = 0;
        for (int f = 0; f < 3; ++f) {
            YM2151Update();
            for (int i = 0; i < FRAME; ++i) {
                hi = std::max(hi, int(m8[i]));
                lo = std::min(lo, int(m8[i]));
            }
        }
        // The figures are those of an arithmetic shift by 9: 16380 / 512 = 31.99 becomes 31, and
        // its negative becomes -32. The OPM's 64 further down is 16384 / 256, so this core is half
        // as loud at 8 bits.
        EXPECT_EQ(hi, 31);
        EXPECT_EQ(lo, -32);
        YMShutdown();
    }
    // At 8 bits the same note peaks at 64.
    int8_t l8[FRAME], r8[FRAME];
    void* b[2] = {l8, r8};
    ASSERT_EQ(OPMInit(1, 3579545, RATE, 8, FRAME, b), 0);
    setup_voice(OPM, 7, 0, 8);
    opm_key(8);
    int p = 0;
    for (int f = 0; f < 3; ++f) {
        OPMUpdate();
        for (int i = 0; i < FRAME; ++i)
            p = std::max(p, std::abs(int(l8[i])));
    }
    EXPECT_EQ(p, 64);
}

// Twelve carriers in phase, each peaking at 16384, add up to six times the 16-bit range. Without
// the clamp the sum would wrap round and change sign.
TEST_F(FmTest, FullChannelsClampAtTheSampleRange) {
    ASSERT_TRUE(opn_start(3000000));
    for (int c = 0; c < 3; ++c) {
        OPNWriteReg(0, 0xB0 + c, 7);
        for (int s = 0; s < 4; ++s) {
            OPNWriteReg(0, 0x30 + 4 * s + c, 1);
            OPNWriteReg(0, 0x40 + 4 * s + c, 0);
            OPNWriteReg(0, 0x50 + 4 * s + c, 0x1F);
        }
        OPNWriteReg(0, 0xA4 + c, 4 << 3 | 5);
        OPNWriteReg(0, 0xA0 + c, 1384 & 0xFF);
        OPNWriteReg(0, 0x28, 0xF0 | c);
    }
    auto out = opn_render(2);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
}

// ---- envelopes ----------------------------------------------------------------

// Peak of each waveform period (at the A4 note, 50 samples).
std::vector<double> period_peaks_db(const std::vector<int>& s) {
    std::vector<double> db;
    // At 21960 Hz a 440 Hz wave lasts 49.9 samples, so each step of 50 contains a full positive
    // and negative peak. A shorter remainder is left out, as it might miss both.
    for (size_t i = 0; i + 50 <= s.size(); i += 50) {
        int p = peak(s, i, i + 50);
        // Levels are relative to the full single-operator peak of 16384. Silence has no logarithm
        // and is entered as -200, below any level the tests look for.
        db.push_back(p > 0 ? 20 * std::log10(p / 16384.0) : -200);
    }
    return db;
}

// dB per second of the period peaks between two levels.
double slope(const std::vector<double>& db, double from, double to) {
    // Finds the first period at or below each level and returns the fall between them as a
    // positive number. At 187 dB a second, the 37 dB from -3 to -40 take about 87 periods, well
    // inside the 219 that 30 frames provide.
    int a = -1, b = -1;
    for (size_t i = 0; i < db.size(); ++i) {
        if (a < 0 && db[i] <= from)
            a = int(i);
        if (a >= 0 && db[i] <= to) {
            b = int(i);
            break;
        }
    }
    EXPECT_GE(b, 0);
    return (db[a] - db[b]) / ((b - a) * 50.0 / RATE);
}

struct EnvelopeCase {
    const Emu* e;
    int attack_samples;
    double decay_db_s, release_db_s;
};

TEST_F(FmTest, EnvelopeRatesMatchTheirFigures) {
    const EnvelopeCase cases[] = {
        {&OPM, 1910, 187.0, 249.3}, {&ALT, 3649, 164.8, 219.7}, {&OPN, 2564, 139.3, 185.7}};
    for (const auto& c : cases) {
        const Emu& e = *c.e;
        // Attack at AR 10: -6 dB from the first sample.
        ASSERT_TRUE(e.start(e.clock));
        setup_voice(e, 7, 0, 8);
        op_write(e, e.ks_ar, 4, 10);
        e.key(8);
        // 20 frames are 7320 samples, twice the slowest attack in the table. The note reaches its
        // peak every half wave, about 25 samples, which is why the onset is allowed 50 samples
        // either way.
        auto out = e.render(20);
        int at = -1;
        for (size_t i = 0; i < out.size(); ++i)
            if (std::abs(out[i]) >= 8192) {
                at = int(i);
                break;
            }
        EXPECT_NEAR(at, c.attack_samples, 50) << e.name;

        // First decay at D1R 16 towards D1L 15.
        op_write(e, e.ks_ar, 4, 0x1F);
        op_write(e, e.dr, 4, 16);
        op_write(e, e.sl_rr, 4, 0xF0);
        e.key(0);
        e.render(1);
        e.key(8);
        double d = slope(period_peaks_db(e.render(30)), -3, -40);
        EXPECT_NEAR(d, c.decay_db_s, c.decay_db_s * 0.02) << e.name;

        // Release at RR 8 after key off.
        op_write(e, e.dr, 4, 0);
        op_write(e, e.sl_rr, 4, 0x08);
        e.key(0);
        e.render(1);
        e.key(8);
        // Two frames at full level with no decay set, so that the fall seen after the key off
        // comes from the release rate alone.
        e.render(2);
        e.key(0);
        double r = slope(period_peaks_db(e.render(30)), -3, -40);
        EXPECT_NEAR(r, c.release_db_s, c.release_db_s * 0.02) << e.name;
        e.stop();
    }
}

// Operator 4 sits in slot 3, hence index 3 and the registers 0xD8 and 0xF8. The voice has no first
// decay and a sustain level of 0, so the second decay rate decides how the held note fades.
TEST_F(FmTest, EnvelopeStateRules) {
    ASSERT_TRUE(opm_start(3579545));
    setup_voice(OPM, 7, 0, 8);
    const FmChannel& ch = FMOPM[0].CH[0];
    // Sustain ended in silence with the key held: a key on does not restart.
    OPMWriteReg(0, 0xD8, 0x1F);
    opm_key(8);
    opm_render(10);
    EXPECT_EQ(ch.evm[3], ENV_SUSTAIN_END);
    opm_key(8);
    EXPECT_EQ(peak(opm_render(1)), 0);
    // Key off then on restarts it.
    opm_key(0);
    opm_key(8);
    EXPECT_GT(peak(opm_render(1)), 0);
    // Key off with RR 0 holds the level and keeps sounding.
    OPMWriteReg(0, 0xD8, 0);
    OPMWriteReg(0, 0xF8, 0x00);
    opm_key(0);
    opm_key(8);
    opm_render(1);
    opm_key(0);
    // A release rate of 0 leaves the envelope where it is. The peak of 16384 ten frames later
    // shows that the level has not moved at all.
    EXPECT_EQ(ch.evm[3], ENV_HELD);
    EXPECT_EQ(peak(opm_render(10)), 16384);
}

// ---- timers ------------------------------------------------------------------

int irq_calls = 0;
int status_seen_in_irq = -1;
const Emu* irq_emu = nullptr;
// Reads the status from inside the handler to show whether the flag rises before or after the
// call. irq_emu must point at the running emulation before a callback can get here.
void irq() {
    ++irq_calls;
    status_seen_in_irq = irq_emu->status();
}

struct TimerCase {
    const Emu* e;
    int ta_lo, ta_hi, tb, mode_reg;
    double ta0, ta200, tb0;
};

TEST_F(FmTest, TimerDurations) {
    const TimerCase cases[] = {
        {&OPM, 0x10, 0x11, 0x12, 0x14, 0.018307, 0.0091535, 0.0732282},
        {&OPN, 0x24, 0x25, 0x26, 0x27, 0.0245782, 0.0122891, 0.0983129},
    };
    for (const auto& c : cases) {
        fmd::reset();
        const Emu& e = *c.e;
        ASSERT_TRUE(e.start(e.clock));
        (&e == &OPM ? OPMSetIrqHandler : OPNSetIrqHandler)(0, irq);
        // Loads both timers with a count of 0. The handler set just before is needed, as no timer
        // is armed without one. Timer B is armed first, so it is entry 0 and timer A entry 1.
        e.write(c.mode_reg, 0x03);
        ASSERT_EQ(fmd::armed().size(), 2u);
        EXPECT_NEAR(fmd::armed()[0].duration, c.tb0, c.tb0 * 1e-5) << e.name;
        EXPECT_NEAR(fmd::armed()[1].duration, c.ta0, c.ta0 * 1e-5) << e.name;
        e.write(c.mode_reg, 0x30);
        EXPECT_EQ(fmd::removed().size(), 2u);
        // The first register holds the upper eight of timer A's ten bits, so 0x80 means 512. That
        // leaves 1024 - 512 steps, half the duration at 0.
        e.write(c.ta_lo, 0x80);
        e.write(c.ta_hi, 0x00);
        e.write(c.mode_reg, 0x01);
        ASSERT_EQ(fmd::armed().size(), 3u);
        EXPECT_NEAR(fmd::armed()[2].duration, c.ta200, c.ta200 * 1e-5) << e.name;
        if (&e == &OPN) {
            EXPECT_NEAR(c.ta0, 72.0 * 1024 / 3000000, c.ta0 * 1e-4);
            EXPECT_NEAR(c.tb0, 1152.0 * 256 / 3000000, c.tb0 * 1e-4);
        }
        e.stop();
    }
}

TEST_F(FmTest, TimersAreOneShotAndRaiseStatusAfterTheHandler) {
    for (const Emu* ep : {&OPM, &OPN}) {
        fmd::reset();
        const Emu& e = *ep;
        int mode = &e == &OPM ? 0x14 : 0x27;
        ASSERT_TRUE(e.start(e.clock));
        irq_emu = &e;
        irq_calls = 0;
        status_seen_in_irq = -1;
        (&e == &OPM ? OPMSetIrqHandler : OPNSetIrqHandler)(0, irq);
        e.write(mode, 0x05);  // load A, IRQ on A
        ASSERT_EQ(fmd::armed().size(), 1u);
        e.write(mode, 0x05);  // already armed: nothing
        EXPECT_EQ(fmd::armed().size(), 1u);
        e.write(mode, 0x04);  // load bit clear: the timer stays
        EXPECT_TRUE(fmd::removed().empty());
        fmd::set_position(1, 2);
        // The timer doubles never fire by themselves, so the test calls the recorded callback with
        // its recorded parameter, here halfway through a frame.
        fmd::armed()[0].callback(fmd::armed()[0].param);
        EXPECT_EQ(irq_calls, 1) << e.name;
        EXPECT_EQ(status_seen_in_irq, 0) << e.name;
        EXPECT_EQ(e.status(), 1) << e.name;
        EXPECT_EQ(e.status(), 1) << "reading clears nothing";
        EXPECT_EQ(fmd::armed().size(), 1u) << "one-shot";
        e.write(mode, 0x05);
        EXPECT_EQ(fmd::armed().size(), 2u) << "a new load arms again";
        // Resetting the flag also removes the armed timer. The handle must be that of the second
        // load, because the first timer has already expired.
        e.write(mode, 0x10);
        EXPECT_EQ(e.status(), 0);
        ASSERT_EQ(fmd::removed().size(), 1u);
        EXPECT_EQ(fmd::removed()[0], fmd::armed()[1].handle);
        e.stop();
    }
}

TEST_F(FmTest, WithoutHandlerNoTimerIsArmed) {
    for (const Emu* e : {&OPM, &OPN}) {
        fmd::reset();
        ASSERT_TRUE(e->start(e->clock));
        // Loads and enables both timers. Ten rendered frames must leave the status at 0, unlike
        // the alternate core, whose countdown raises it even without a handler.
        e->write(e == &OPM ? 0x14 : 0x27, 0x0F);
        e->render(10);
        EXPECT_TRUE(fmd::armed().empty()) << e->name;
        EXPECT_EQ(e->status(), 0) << e->name;
        e->stop();
    }
}

TEST_F(FmTest, CsmKeysTheLastChannelOnEachTimerAOverflow) {
    struct { const Emu* e; int mode_reg, key_value, tl_reg, alg_reg, kc_reg; } cases[] = {
        {&OPM, 0x14, 0x7F, 0x7F, 0x27, 0},
        {&OPN, 0x27, 0xF2, 0x4E, 0xB2, 0},
    };
    for (auto c : cases) {
        fmd::reset();
        const Emu& e = *c.e;
        ASSERT_TRUE(e.start(e.clock));
        (&e == &OPM ? OPMSetIrqHandler : OPNSetIrqHandler)(0, irq);
        // The mode keys the highest channel, number 7 on the OPM and number 2 on the OPN.
        FmChannel& last = &e == &OPM ? FMOPM[0].CH[7] : FMOPN[0].CH[2];
        e.write(c.mode_reg, 0x81);
        // The two chips have different key registers, told apart here by the key value: 0x7F is
        // all operators of channel 7, and 0xF2 all operators of channel 2.
        e.write(c.key_value == 0x7F ? 0x08 : 0x28, c.key_value);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(last.evm[s], ENV_OFF) << e.name << " key writes ignored";
        ASSERT_EQ(fmd::armed().size(), 1u);
        // The overflow does what the ignored key writes could not: all four operators enter their
        // attack together.
        fmd::armed()[0].callback(fmd::armed()[0].param);
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(last.evm[s], ENV_ATTACK) << e.name;
        e.stop();
    }
}

TEST_F(FmTest, OpnAtSampleRateZeroArmsTimersWithTheirDurations) {
    // A started OPM with a longer frame must not lend the OPN its frame length.
    static int16_t l[16], r[16];
    void* opm_bufs[2] = {l, r};
    ASSERT_EQ(OPMInit(1, 3579545, 960, 16, 16, opm_bufs), 0);
    // At the end of the frame a catch-up asks for the full frame length. The OPN's own is 0, so
    // nothing is rendered; with the OPM's 16 it would write through the null buffer.
    fmd::set_position(1, 1);
    ASSERT_EQ(OPNInit(1, 3000000, 0, 16, 0, std::vector<void*>{nullptr}.data()), 0);
    EXPECT_EQ(FMOPN[0].ST.freqbase, 0);
    OPNSetIrqHandler(0, irq);
    OPNWriteReg(0, 0x27, 0x03);
    ASSERT_EQ(fmd::armed().size(), 2u);
    EXPECT_NEAR(fmd::armed()[1].duration, 0.0245782, 0.0245782 * 1e-4);
    EXPECT_NEAR(fmd::armed()[0].duration, 0.0983129, 0.0983129 * 1e-4);
    irq_emu = &OPN;
    fmd::armed()[1].callback(fmd::armed()[1].param);
    EXPECT_EQ(OPNReadStatus(0), 1);
    OPNUpdate();
}

// ---- life cycle ----------------------------------------------------------------

TEST_F(FmTest, FailedStartsReleaseEverythingAndTheNextStartSucceeds) {
    for (const Emu* e : {&OPM, &OPN}) {
        for (int n = 0; n < 2; ++n) {
            fmd::reset();
            // The failure has to be set after the reset, which would cancel it. Allocations 0 and
            // 1 are the chip array and the level table.
            fmd::fail_allocation(n);
            EXPECT_FALSE(e->start(e->clock)) << e->name << " allocation " << n;
            EXPECT_EQ(TL_TABLE, nullptr);
            fmd::reset();
            EXPECT_TRUE(e->start(e->clock)) << e->name;
            // A second start is refused and must leave the running chip intact, so that the stop
            // after it still releases everything.
            EXPECT_FALSE(e->start(e->clock)) << "already started";
            e->stop();
        }
    }
    // A missing buffer fails; a missing empty buffer does not.
    void* none[2] = {nullptr, nullptr};
    EXPECT_EQ(OPMInit(1, 3579545, RATE, 16, FRAME, none), -1);
    EXPECT_EQ(FMOPM, nullptr);
    EXPECT_EQ(OPNInit(1, 3000000, RATE, 16, FRAME, none), -1);
    EXPECT_EQ(OPNInit(1, 3000000, 0, 16, 0, none), 0);
}

TEST_F(FmTest, KindsKeepTheirOwnChipCountAndFrame) {
    // A one-chip OPN, then a three-chip OPM with a longer frame.
    ASSERT_TRUE(opn_start(3000000));
    // Three chips with two sides need six buffers, here of 732 samples. If the OPN took over that
    // length, its update would run past the 366 samples of its own buffer.
    static int16_t big[6][FRAME * 2];
    void* b[6] = {big[0], big[1], big[2], big[3], big[4], big[5]};
    ASSERT_EQ(OPMInit(3, 3579545, RATE, 16, FRAME * 2, b), 0);
    setup_voice(OPN, 7, 0, 8);
    opn_key(8);
    OPNUpdate();
    // The position is back at 0, so the OPN regarded its frame as complete after its own 366
    // samples.
    EXPECT_EQ(FMOPN[0].ST.position, 0);
    EXPECT_GT(peak(std::vector<int>(bufM, bufM + FRAME)), 0);
    OPNShutdown();
    EXPECT_NE(TL_TABLE, nullptr) << "the OPM still uses the level table";
    OPMUpdate();
}

TEST_F(FmTest, FeaturesNotEmulatedLeaveALogLine) {
    errorlog = std::tmpfile();
    ASSERT_TRUE(opm_start(3579545));
    ASSERT_TRUE(opn_start(3000000));
    ASSERT_TRUE(alt_start(3579545));
    OPMWriteReg(0, 0x0F, 0x80);
    OPMWriteReg(0, 0x0F, 0x7F);  // noise off: nothing
    // 0x95 is register group 0x90 plus 4 for slot 1 plus 1 for channel 1. Bit 3 is the enable, so
    // 0x08 leaves a line and 0x07 none.
    OPNWriteReg(0, 0x95, 0x08);  // channel 2, slot 1
    OPNWriteReg(0, 0x95, 0x07);
    // This single write leaves two lines: 0x52 carries 5 in its upper half and 2 in its lower
    // half, both for channel 1.
    YMWriteReg(0, 0x39, 0x52);
    YMWriteReg(0, 0xA3, 0x80);
    YMWriteReg(0, 0x18, 0x12);
    std::fflush(errorlog);
    // Switching a stream from writing to reading needs a flush or a reposition in between, and the
    // text is read from the start.
    std::rewind(errorlog);
    std::string text;
    // The character is kept in an int so that the end marker differs from every byte value.
    for (int ch; (ch = std::fgetc(errorlog)) != EOF;)
        text += char(ch);
    std::fclose(errorlog);
    // The FM units write to this global, so it must not be left pointing at the closed file when
    // the next test runs.
    errorlog = nullptr;
    EXPECT_EQ(text,
              "OPM Noise mode sel ( not supported )\n"
              "OPN 0,1,1 :SSG-TYPE envelope selected (not supported )\n"
              "PMS CHN 01 =05\n"
              "AMS CHN 01 =02\n"
              "AMS ON oper03\n"
              "Write to non emulated register 18 value 12\n");
}

// ---- the alternate core ------------------------------------------------------

TEST_F(FmTest, AlternateTablesMatchTheirFormulas) {
    ASSERT_TRUE(alt_start(3579545));
    EXPECT_EQ(attack_curve[0], 268348);
    EXPECT_EQ(attack_curve[1023], 0x3FF0000);
    // Every 64 entries halve the level, 4095 to 2047, and the negative copy starts at 4096. From
    // the values checked, entry 1024, which is 16 halvings down, is already 0.
    EXPECT_EQ(TL_TAB[0], 4095);
    EXPECT_EQ(TL_TAB[64], 2047);
    EXPECT_EQ(TL_TAB[4096 + 64], -2047);
    EXPECT_EQ(TL_TAB[1024], 0);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(A_DELTAS[r], 0u) << r;
    EXPECT_EQ(A_DELTAS[4], 382u);
    // Timer A's period in samples, times 65536: 64 x 1024 / 3579545 s x 21960 Hz is 402.05
    // samples.
    EXPECT_EQ(TimerA[0], 26349013);
    EXPECT_NEAR(TimerATime[0], 64.0 * 1024 / 3579545, 1e-9);
    EXPECT_NEAR(TimerBTime[0], 1024.0 * 256 / 3579545, 1e-8);
    setup_voice(ALT, 7, 0, 8);
    YM2151UpdateOne(0, 1);
    // The step is 440 x 2^26 / 21960. Index 24 is slot 3 x 8 channels plus channel 0, the carrier
    // that setup_voice made loud.
    EXPECT_EQ(YMPSG[0].op[24].phase_step, 1344622u);
}

TEST_F(FmTest, AlternateKeyOnRestartsOnEverySetBit) {
    ASSERT_TRUE(alt_start(3579545));
    setup_voice(ALT, 7, 0, 8);
    alt_key(8);
    alt_render(1);
    YMOperator& c2 = YMPSG[0].op[24];
    EXPECT_EQ(c2.state, 1);
    // The bit was set already, yet the operator goes back to attack with its phase and envelope
    // cleared. The OPM core ignores the same write, so the two must not be given a common key
    // rule.
    alt_key(8);
    EXPECT_EQ(c2.state, 0);
    EXPECT_EQ(c2.phase, 0u);
    EXPECT_EQ(c2.envelope, YM_SILENCE);
    // Key off reaches release from any state, and idle again at once.
    alt_key(0);
    EXPECT_EQ(c2.state, 3);
    alt_render(1);
    EXPECT_EQ(c2.state, YM_IDLE);
    alt_key(0);
    EXPECT_EQ(c2.state, 3);
    alt_render(1);
    EXPECT_EQ(c2.state, YM_IDLE);
}

TEST_F(FmTest, AlternateAttackAtStepZeroHoldsSilent) {
    ASSERT_TRUE(alt_start(3579545));
    setup_voice(ALT, 7, 0, 8);
    YMWriteReg(0, 0x98, 0x00);  // AR 0
    // The attack step is 0, so the envelope stays at its quietest, 1023 x 65536, and the operator
    // remains in attack without a sound.
    alt_key(8);
    EXPECT_EQ(peak(alt_render(3)), 0);
    EXPECT_EQ(YMPSG[0].op[24].state, 0);
    EXPECT_EQ(YMPSG[0].op[24].envelope, 0x3FF0000);
}

TEST_F(FmTest, AlternateTimers) {
    ASSERT_TRUE(alt_start(3579545));
    // Without a handler the render countdown still raises the status.
    YMWriteReg(0, 0x12, 0xFF);  // timer B: 1024 / clock, under one frame
    YMWriteReg(0, 0x14, 0x02);
    EXPECT_TRUE(fmd::armed().empty());
    // At 0xFF timer B lasts 1024 / 3579545 s, about 6 samples, so one frame of 366 is more than
    // enough.
    alt_render(1);
    EXPECT_EQ(alt_status(), 2);
    YMWriteReg(0, 0x14, 0x20);
    EXPECT_EQ(alt_status(), 0);

    // With one, each 0x14 write removes both timers and restarts those loaded.
    irq_emu = &ALT;
    irq_calls = 0;
    YMSetIrqHandler(0, irq);
    YMWriteReg(0, 0x10, 0x80);
    YMWriteReg(0, 0x11, 0xFF);  // only its low two bits count
    YMWriteReg(0, 0x14, 0x03);
    ASSERT_EQ(fmd::armed().size(), 2u);
    // The ten-bit count is 0x80 x 4 plus the low bits 3, hence 0x203. Timer A is armed first here,
    // the reverse of the OPM and OPN, so the entries change places.
    EXPECT_DOUBLE_EQ(fmd::armed()[0].duration, TimerATime[0x203]);
    EXPECT_DOUBLE_EQ(fmd::armed()[1].duration, TimerBTime[0xFF]);
    YMWriteReg(0, 0x14, 0x01);
    ASSERT_EQ(fmd::removed().size(), 2u);
    ASSERT_EQ(fmd::armed().size(), 3u);
    status_seen_in_irq = -1;
    // Entry 2 is the timer A restarted by the last write; the two before it have been removed.
    fmd::armed()[2].callback(fmd::armed()[2].param);
    EXPECT_EQ(irq_calls, 1);
    EXPECT_EQ(status_seen_in_irq, 0) << "the handler runs before the bit rises";
    EXPECT_EQ(alt_status(), 1);
    EXPECT_EQ(YMPSG[0].timer_a_running, 0);
}

TEST_F(FmTest, AlternateFailedStartsReleaseEverything) {
    for (int n = 0; n < 3; ++n) {
        fmd::reset();
        fmd::fail_allocation(n);
        // A failed allocation returns 1, while starting a core that is already running returns -1,
        // as checked below. The three allocations are the chip array, the level table and the mix
        // buffer.
        EXPECT_EQ(YMInit(1, 3579545, RATE, 16, FRAME, std::vector<void*>{bufM}.data()), 1) << n;
        EXPECT_EQ(YMPSG, nullptr);
        fmd::reset();
        EXPECT_TRUE(alt_start(3579545));
        EXPECT_EQ(YMInit(1, 3579545, RATE, 16, FRAME, std::vector<void*>{bufM}.data()), -1);
        YMShutdown();
    }
}

} // namespace

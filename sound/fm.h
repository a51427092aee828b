// The FM generator: one four-operator engine behind two chip kinds, the
// YM2151 (OPM, eight stereo channels) and the FM part of the YM2203 (OPN,
// three mono channels). Each kind keeps its own chip count, frame length
// and sample width; the level and sine tables are shared between them.
#pragma once

#include <cstddef>
#include <cstdint>

struct TimerEntry;

// Every allocation of the FM units goes through this hook, so that tests
// can make any one of them fail.
extern void* (*fm_calloc)(size_t count, size_t size);

struct FmState {
    int32_t position;  // samples of the current frame already rendered
    int32_t clock;
    int32_t rate;
    int32_t freqbase;  // 0 when the rate is 0
    uint8_t status;    // bit 0 timer A, bit 1 timer B
    int32_t mode;      // last mode-register byte
    int32_t TA;
    int32_t TAC;
    uint8_t TB;
    int32_t TBC;
    void (*handler)();
    TimerEntry* timer_a;
    TimerEntry* timer_b;
    // Timer count per second when the frequency base is 0: clock * 4096 / divisor.
    int32_t timer_divisor;
    int32_t DT_TABLE[8][32];
    int32_t AR_TABLE[94];
    int32_t DR_TABLE[94];
};

// Slots: 0 operator 1 (M1), 1 operator 3 (M2), 2 operator 2 (C1), 3 operator 4 (C2).
struct FmChannel {
    const int32_t* DT[4];
    int32_t DT2[4];
    int32_t TL[4];
    int32_t TLL[4];
    uint8_t KSR[4];
    const int32_t* AR[4];
    const int32_t* DR[4];
    const int32_t* SR[4];
    int32_t SL[4];
    const int32_t* RR[4];
    uint8_t PAN;
    uint8_t FB;
    int32_t* connect1;  // nullptr: all three modulation inputs
    int32_t* connect2;
    int32_t* connect3;
    uint32_t fc;
    uint8_t fn_h;
    uint8_t kcode;
    uint8_t ksr[4];
    int32_t mul[4];
    uint32_t Cnt[4];
    uint32_t Incr[4];
    int32_t op1_out;
    uint8_t evm[4];
    int32_t TLL_att[4];  // attenuation as last computed
    int32_t evc[4];
    int32_t arc[4];
    int32_t evsa[4], evsd[4], evss[4], evsr[4];
    bool dirty;  // phase and envelope steps wait for the next render call
};

// Envelope phases; odd ones run every sample.
enum : uint8_t {
    ENV_ATTACK = 0x43,
    ENV_DECAY = 0x35,
    ENV_SUSTAIN = 0x25,
    ENV_RELEASE = 0x15,
    ENV_HELD = 0x14,
    ENV_SUSTAIN_END = 0x20,
    ENV_RELEASE_END = 0x10,
    ENV_OFF = 0x00,
};

constexpr int OPM_PITCH_TABLE_SIZE = 8 * 12 * 64 + 950;

struct OpmChip {
    void* bufL;
    void* bufR;
    FmState ST;
    FmChannel CH[8];
    uint32_t KC_TABLE[OPM_PITCH_TABLE_SIZE];
};

struct OpnChip {
    void* buf;
    FmState ST;
    FmChannel CH[3];
    uint32_t SL3_fc[3];
    uint8_t SL3_fn_h[3];
    uint8_t SL3_kcode[3];
    uint32_t FN_TABLE[2048];
    int32_t fm_prescaler;
};

// Shared tables, valid while either kind is started.
extern int32_t* TL_TABLE;         // 16384 entries, the upper half negated
extern int32_t* SIN_TABLE[512];   // into TL_TABLE
extern int32_t AR_CURVE[4096];
extern const uint8_t OPN_DTTABLE[4][32];

int FMInitTable();
void init_timetables(FmState* st, const uint8_t (*dttable)[32], int ar_const, int dr_const);
void set_algorythm(FmChannel* ch, int data);

// YM2151.
extern OpmChip* FMOPM;
int OPMInit(int num, int clock, int rate, int sample_bits, int bufsiz, void** buffers);
void OPMShutdown();
void OPMResetChip(int num);
void OPMInitTable(int num);
void OPMWriteReg(int num, int r, int v);
uint8_t OPMReadStatus(int num);
void OPMUpdateOne(int num, int endp);
void OPMUpdate();
int OPMSetBuffer(int num, void** buffers);
void* OPMBuffer(int num, int side);
void OPMSetIrqHandler(int num, void (*handler)());
void timer_callback_A_OPM(int num);
void timer_callback_B_OPM(int num);

// YM2203 FM part.
extern OpnChip* FMOPN;
int OPNInit(int num, int clock, int rate, int sample_bits, int bufsiz, void** buffers);
void OPNShutdown();
void OPNResetChip(int num);
void OPNSetPris(int num, int pris, int SSGpris);
void OPNWriteReg(int num, int r, int v);
uint8_t OPNReadStatus(int num);
void OPNUpdateOne(int num, int endp);
void OPNUpdate();
int OPNSetBuffer(int num, void* buffer);
void* OPNBuffer(int num);
void OPNSetIrqHandler(int num, void (*handler)());
void timer_callback_A_OPN(int num);
void timer_callback_B_OPN(int num);

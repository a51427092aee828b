// The alternate YM2151 core: eight channels of four operators rendered in
// mono, with its own log-sine and envelope tables, and the two timers
// counted down both by the render calls and by machine-core timers.
#pragma once

#include <cstdint>

struct TimerEntry;

struct YMOperator {
    uint32_t phase_step;
    uint32_t phase;
    int32_t total_level;  // TL * 8
    int32_t envelope;     // 16.16 attenuation steps
    int32_t attack_counter;
    int32_t feedback;     // M1 only
    int32_t sustain_level;
    uint8_t attack_rate, decay_rate, sustain_rate, release_rate;
    int32_t attack_step, decay_step, sustain_step, release_step;
    uint8_t state;  // 0 attack, 1 decay, 2 sustain, 3 release, 4 idle
};

struct YMChip {
    void* buffer;
    int32_t position;
    YMOperator op[32];  // slot = channel + 8 * group (M1, M2, C1, C2)
    uint8_t regs[256];
    uint8_t feedback_shift[8];
    uint8_t algorithm[8];
    uint8_t key_code[8];
    uint8_t key_fraction[8];
    uint8_t ks_shift[32];
    uint8_t timer_a_running, timer_b_running;
    uint8_t status;
    int32_t timer_a_counter, timer_b_counter;
    TimerEntry* timer_a;
    TimerEntry* timer_b;
    void (*handler)();
};

constexpr int32_t YM_SILENCE = 0x4000000;
constexpr uint8_t YM_IDLE = 4;

extern YMChip* YMPSG;
// Tables built by YMInit, exposed for their checkpoints.
extern int32_t* TL_TAB;
extern int32_t attack_curve[1024];
extern uint32_t A_DELTAS[95];
extern uint32_t D_DELTAS[95];
extern int32_t TimerA[1024];
extern double TimerATime[1024];
extern int32_t TimerB[256];
extern double TimerBTime[256];

int YMInit(int num, int clock, int rate, int sample_bits, int bufsiz, void** buffers);
void YMShutdown();
void YMResetChip(int num);
void YMWriteReg(int num, int r, int v);
uint8_t YMReadReg(int num);
void YM2151UpdateOne(int num, int endp);
void YM2151Update();
void YMSetIrqHandler(int num, void (*handler)());
void* YMBuffer(int num);
void timer_callback_a(int num);
void timer_callback_b(int num);
void envelope_KON(YMOperator* op);
void envelope_KOFF(YMOperator* op);

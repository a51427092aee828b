// The 68000 core as the machine core and the drivers see it: the register
// record, the saved context and the seven operations of its cpuintf row.
#pragma once

#include <cstdint>

#include "core/cpu_decls.h"
#include "core/cpuintrf.h"

struct MC68000_RegisterSet {
    uint32_t D[8];          // data registers (signed where an instruction says so)
    uint32_t A[8];          // address registers; A7 is the active stack pointer
    uint32_t USP;           // user stack pointer while in supervisor mode
    uint32_t ISP;           // supervisor stack pointer while in user mode
    uint32_t MSP;           // shown by the register dump only
    uint16_t SR;            // packed image, refreshed only when packed
    uint8_t T1, T0, S, M, X, Stopped;
    int32_t IMASK;          // 0-7
    uint32_t PC;            // all 32 bits; only the low 24 address memory
    uint32_t VBR;
    uint32_t reserved[2];
    double FP[8];
    uint32_t FPCR, FPSR, FPIAR;
};

struct MC68000_Context {
    MC68000_RegisterSet regs;
    int32_t pending_interrupts;
};
static_assert(sizeof(MC68000_Context) == 192, "the context keeps its native layout");
static_assert(sizeof(MC68000_Context) <= CPU_CONTEXT_SIZE, "the context fits the save area");

constexpr int32_t MC68000_STOP_FLAG = 0x10;
constexpr int MC68000_INT_NONE = 0;
constexpr int MC68000_IRQ = -1;
constexpr int MC68000_NMI = -1;

extern int MC68000_ICount;

void MC68000_Reset();
int MC68000_Execute(int cycles);
void MC68000_SetRegs(const MC68000_Context* c);
void MC68000_GetRegs(MC68000_Context* c);
int MC68000_GetPC(); // all 32 bits
void MC68000_Cause_Interrupt(int level);
void MC68000_Clear_Pending_Interrupts();

// Motorola 6809 interpreter, CPU type 7 of the cpuintf table.
#pragma once

#include <cstdint>

#include "core/cpu_decls.h"

// Bits of the pending word: requests, wait states and the CWAI frame mark.
constexpr int M6809_INT_NONE = 0;
constexpr int M6809_PENDING_IRQ = 0x01;
constexpr int M6809_PENDING_FIRQ = 0x02;
constexpr int M6809_PENDING_NMI = 0x04;
constexpr int M6809_WAIT_CWAI = 0x08;
constexpr int M6809_WAIT_SYNC = 0x10;
// CWAI has already pushed the entire state; the interrupt that ends the wait
// pushes nothing more.
constexpr int M6809_CWAI_STACKED = 0x20;

// Option bits of m6809_Flags, read at reset: the S and U stack accessors
// index RAM directly (only taken when the CPU's region spans 64 KB).
constexpr int M6809_FAST_S = 0x02;
constexpr int M6809_FAST_U = 0x04;

struct M6809_RegisterSet {
    uint16_t pc;
    uint16_t u;
    uint16_t s;
    uint16_t x;
    uint16_t y;
    uint8_t dp;
    uint8_t a;
    uint8_t b;
    uint8_t cc;
    int32_t pending_interrupts;
};
static_assert(sizeof(M6809_RegisterSet) == 20);

extern int m6809_Flags;

// The 6800/6808 core (CPU type 5, shown as "6803"): a 6800 with the
// 6801/6803 and HD6301 additions. Its cpuintf row names the operations
// declared in core/cpu_decls.h.
#pragma once

#include <cstdint>

#include "core/cpu_decls.h"

constexpr int M6808_PENDING_IRQ = 1;
constexpr int M6808_PENDING_NMI = 2;
constexpr int M6808_PENDING_OCI = 4; // output compare
constexpr int M6808_WAIT_WAI = 8;

constexpr int M6808_FAST_STACK = 2; // m6808_Flags: stack straight in RAM

struct M6808_RegisterSet {
    uint16_t pc;
    uint16_t s;
    uint16_t x;
    uint8_t a;
    uint8_t b;
    uint8_t cc;
    int32_t pending_interrupts; // request bits and the wait bit
};
static_assert(sizeof(M6808_RegisterSet) == 16);

extern int m6808_Flags;

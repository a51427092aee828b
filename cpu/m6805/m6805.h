// The HMOS 6805 core (CPU type 6): 11-bit address space, 32-byte stack in
// 0x60-0x7F. Its cpuintf row names the operations declared in
// core/cpu_decls.h.
#pragma once

#include <cstdint>

#include "core/cpu_decls.h"

constexpr int M6805_PENDING_IRQ = 1;

constexpr int M6805_FAST_STACK = 2; // m6805_Flags: stack straight in RAM

struct M6805_RegisterSet {
    uint16_t pc; // all 16 bits as counted; fetches use the low 11
    uint8_t s;
    uint8_t x;
    uint8_t a;
    uint8_t cc;
    int32_t pending_interrupts;
};
static_assert(sizeof(M6805_RegisterSet) == 12);

extern int m6805_Flags;

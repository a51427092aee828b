// 8086 core (with the 80186 additions): the operations of row 3 of cpuintf,
// its register record and its cycle counter.
#pragma once

#include <cstdint>

#include "core/cpu_decls.h"

// The operations themselves, i86_SetOPBase among them, are declared in
// core/cpu_decls.h with the other cores' entry points.
struct I86_RegisterSet {
    uint16_t AX, CX, DX, BX, SP, BP, SI, DI;
    int32_t IP;
    uint16_t FLAGS;
    uint16_t ES, CS, SS, DS;
    int32_t pending;
    // Execution state that must survive a swap between two 8086s of a machine.
    uint8_t halted;  // HLT ran and no interrupt has been entered since
    uint8_t shadow;  // interrupts held for one instruction (I86_SHADOW_* bits)
    uint8_t trap;    // single-step trap armed by POPF or IRET
    uint8_t spare;
};

// Bits of I86_RegisterSet::shadow.
constexpr uint8_t I86_SHADOW_MASKABLE = 1; // after STI: maskable requests wait
constexpr uint8_t I86_SHADOW_ALL = 2;      // after an SS load: the NMI waits too

namespace i86 {
using Handler = void (*)();
// The handler of every opcode byte, in opcode order.
extern const Handler instruction[256];
} // namespace i86

// Intel 8039 (MCS-48) interpreter, row 4 of cpuintf. The register record is
// the block the machine core saves and restores whole; everything else of the
// core lives in namespace i8039.
#pragma once

#include <cstdint>

#include "core/cpu_decls.h"

// Interrupt causes, as given to I8039_Cause_Interrupt.
constexpr int I8039_CAUSE_EXT = -1;
constexpr int I8039_CAUSE_TIMER = -2;
constexpr int I8039_CAUSE_COUNTER = -3;

struct I8039_RegisterSet {
    uint16_t PC;               // always below 0x1000
    uint8_t A;
    uint8_t SP;                // stack bytes in use, 0-15
    uint8_t PSW;               // C AC F0 BS 1 stack-level(3)
    uint8_t InternalRam[128];  // R0-R7 bank 0, stack 8-23, R0-R7 bank 1 at 24
    uint8_t Bus;
    uint8_t F1;
    int32_t PendingCause;      // 0 or an I8039_CAUSE_ code
    int32_t CauseInService;    // 0, -1 external, -2 timer/counter
    int32_t PrescalerCount;
    int32_t BankOffset;        // 0 or 24, follows PSW bit 4
    uint8_t TimerFlag;
    uint8_t Timer;
    uint8_t TimerOn;
    uint8_t CounterOn;
    uint8_t ExtIrqEnable;
    uint8_t TimerIrqEnable;
    uint16_t CodeBank;         // 0 or 0x800
    uint16_t CodeBankLatch;    // 0 or 0x800
    uint8_t TimerPending;      // a timer/counter request held while another is in service
};

namespace i8039 {

constexpr int PORT_P1 = 0x101;
constexpr int PORT_P2 = 0x102;
constexpr int PORT_P4 = 0x104;
constexpr int PORT_T0 = 0x110;
constexpr int PORT_T1 = 0x111;
constexpr int PORT_BUS = 0x120;

// Machine cycles charged per opcode.
extern const int cycles_main[256];

// PSW bit operations for outside callers; the handlers do their own.
void CLR(int mask);
void SET(int mask);

} // namespace i8039

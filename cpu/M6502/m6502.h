// NMOS 6502 interpreter. The core keeps no state of its own: every operation
// works on the register record it is given (M6502_RegisterSet, laid out in
// core/cpu_decls.h because the machine core owns the running record), so the
// machine core can run several 6502s by swapping records.
#pragma once

#include "core/cpu_decls.h"

// Interrupt request codes of M6502_Cause_Interrupt (0 asks for nothing).
constexpr int M6502_CAUSE_IRQ = 1;
constexpr int M6502_CAUSE_NMI = 2;

// A CPU slot flagged CPU_FLAG_NO_DECIMAL (core/driver.h) has no decimal mode:
// m6502_Reset sets NoDecimal, and ADC and SBC then work in binary whatever D
// says.

// Also declared in core/cpu_decls.h:
// Reset6502: A, X, Y 0, P 0x26, S 0xFF, PC from the vector at 0xFFFC, requests
//   dropped; ICount, OwnerId, ReportBadOps and NoDecimal stay as they are.
// Run6502: runs at least one instruction; returns the cycles run, overrun
//   included, as an unsigned 16-bit number.

// Interrupt entry: takes a waiting NMI, or a waiting IRQ while I is clear.
void Int6502(M6502_RegisterSet* regs);

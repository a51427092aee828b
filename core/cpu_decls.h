// The entry points of every CPU core that the cpuintf table names, declared
// here so that the machine core builds without any CPU core's own header.
// Each core defines exactly these signatures (its own header may include
// this one).
//
// Register records are opaque to the machine core. Every set-registers
// operation only reads its record (const pointer), every get-registers
// operation fills it. A record must fit CPU_CONTEXT_SIZE bytes
// (core/cpuintrf.h); each core static_asserts that.
#pragma once

#include <cstdint>

// ---- Z80 (row 1) -----------------------------------------------------------
struct Z80_RegisterSet;
struct Z80_DaisyEntry;

void Z80_Reset(const Z80_DaisyEntry* daisy_chain); // daisy list or NULL
int Z80_Execute(int cycles);
void Z80_SetRegs(const Z80_RegisterSet* regs);
void Z80_GetRegs(Z80_RegisterSet* regs);
int Z80_GetPC();
void Z80_Cause_Interrupt(int code);
void Z80_Clear_Pending_Interrupts();
extern int Z80_ICount;

// Hooks the Z80 core calls into the machine core (defined in core/cpuintrf).
void Z80_Patch(Z80_RegisterSet* regs);
void Z80_Reti();
void Z80_Retn();

// ---- 6502 (row 2) ----------------------------------------------------------
// The machine core owns the one record the 6502 runs on (Current6502), so the
// record's layout lives here; the 6502 core works on it through the pointer
// its operations take.
struct M6502_RegisterSet {
    uint8_t A;
    uint8_t P;
    uint8_t X;
    uint8_t Y;
    uint8_t S;
    uint16_t PC;
    int32_t ICount;
    uint8_t IrqPending;
    uint8_t NmiPending;
    uint8_t IrqDelay;
    int32_t OwnerId;
    uint8_t ReportBadOps;
    uint8_t NoDecimal; // from CPU_FLAG_NO_DECIMAL at m6502_Reset: ADC and SBC ignore D
};

void Reset6502(M6502_RegisterSet* regs);
uint16_t Run6502(M6502_RegisterSet* regs, int cycles); // cycles run, 16 bits
void M6502_Cause_Interrupt(M6502_RegisterSet* regs, int code);
void M6502_Clear_Pending_Interrupts(M6502_RegisterSet* regs);

// ---- 8086 (row 3) ----------------------------------------------------------
struct I86_RegisterSet;

void i86_Reset();
int i86_Execute(int cycles);
void i86_SetRegs(const I86_RegisterSet* regs);
void i86_GetRegs(I86_RegisterSet* regs);
int i86_GetPC();
void i86_Cause_Interrupt(int number);
void i86_Clear_Pending_Interrupts();
void i86_SetOPBase(int pc); // does nothing: the core fetches by physical address
extern int i86_ICount;

// ---- 8039 (row 4) ----------------------------------------------------------
struct I8039_RegisterSet;

void I8039_Reset();
int I8039_Execute(int cycles);
void I8039_SetRegs(const I8039_RegisterSet* regs);
void I8039_GetRegs(I8039_RegisterSet* regs);
int I8039_GetPC();
void I8039_Cause_Interrupt(int code);
void I8039_Clear_Pending_Interrupts();
extern int I8039_ICount;

// ---- 6800/6808 (row 5) -----------------------------------------------------
struct M6808_RegisterSet;

void m6808_reset();
int m6808_execute(int cycles);
void m6808_SetRegs(const M6808_RegisterSet* regs);
void m6808_GetRegs(M6808_RegisterSet* regs);
int m6808_GetPC();
void m6808_Cause_Interrupt(int code);
void m6808_Clear_Pending_Interrupts();
extern int m6808_ICount;

// ---- 6805 (row 6) ----------------------------------------------------------
struct M6805_RegisterSet;

void m6805_reset();
int m6805_execute(int cycles);
void m6805_SetRegs(const M6805_RegisterSet* regs);
void m6805_GetRegs(M6805_RegisterSet* regs);
int m6805_GetPC();
void m6805_Cause_Interrupt(int code);
void m6805_Clear_Pending_Interrupts();
extern int m6805_ICount;

// ---- 6809 (row 7) ----------------------------------------------------------
struct M6809_RegisterSet;

void m6809_reset();
int m6809_execute(int cycles);
void m6809_SetRegs(const M6809_RegisterSet* regs);
void m6809_GetRegs(M6809_RegisterSet* regs);
int m6809_GetPC();
void m6809_Cause_Interrupt(int code);
void m6809_Clear_Pending_Interrupts();
extern int m6809_ICount;

// ---- 68000 (row 8) ---------------------------------------------------------
struct MC68000_Context;

void MC68000_Reset();
int MC68000_Execute(int cycles);
void MC68000_SetRegs(const MC68000_Context* context);
void MC68000_GetRegs(MC68000_Context* context);
int MC68000_GetPC(); // all 32 bits; the scheduler masks it to 24
void MC68000_Cause_Interrupt(int level);
void MC68000_Clear_Pending_Interrupts();
extern int MC68000_ICount;

// The 68000 core's debugging aid: the register dump and a one-line listing
// driven by the decode table. Both print on standard output and may run only
// between instructions, once the tables are built.
#pragma once

#include <cstdint>

namespace m68k {

extern const char* const ccnames[16];

void m68k_dumpstate();
// Lists count instructions from address; stores the address after the last
// one in *next when next is not NULL. regs and the opcode base are kept.
void MC68000_disasm(uint32_t address, uint32_t* next, int count);
// Prints one operand, taking its extension words at regs.PC; returns the
// value of an immediate or quick operand, else 0.
int32_t ShowEA(int reg, int mode, int size);

} // namespace m68k

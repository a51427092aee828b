// Stand-in for the Z80 core until it lands: it behaves as the empty CPU
// (execute consumes its whole budget, everything else does nothing or
// answers 0). Deleted when the core arrives.
#include "core/cpu_decls.h"

void Z80_Reset(const Z80_DaisyEntry*) {}
int Z80_Execute(int cycles) { return cycles; }
void Z80_SetRegs(const Z80_RegisterSet*) {}
void Z80_GetRegs(Z80_RegisterSet*) {}
int Z80_GetPC() { return 0; }
void Z80_Cause_Interrupt(int) {}
void Z80_Clear_Pending_Interrupts() {}
int Z80_ICount = 0;

// Stand-in for the 8086 core until it lands: it behaves as the empty CPU
// (execute consumes its whole budget, everything else does nothing or
// answers 0). Deleted when the core arrives.
#include "core/cpu_decls.h"

void i86_Reset() {}
int i86_Execute(int cycles) { return cycles; }
void i86_SetRegs(const I86_RegisterSet*) {}
void i86_GetRegs(I86_RegisterSet*) {}
int i86_GetPC() { return 0; }
void i86_Cause_Interrupt(int) {}
void i86_Clear_Pending_Interrupts() {}
int i86_ICount = 0;

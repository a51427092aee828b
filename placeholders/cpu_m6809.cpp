// Stand-in for the 6809 core until it lands: it behaves as the empty CPU
// (execute consumes its whole budget, everything else does nothing or
// answers 0). Deleted when the core arrives.
#include "core/cpu_decls.h"

void m6809_reset() {}
int m6809_execute(int cycles) { return cycles; }
void m6809_SetRegs(const M6809_RegisterSet*) {}
void m6809_GetRegs(M6809_RegisterSet*) {}
int m6809_GetPC() { return 0; }
void m6809_Cause_Interrupt(int) {}
void m6809_Clear_Pending_Interrupts() {}
int m6809_ICount = 50000;

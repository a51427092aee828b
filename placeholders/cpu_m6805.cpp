// Stand-in for the 6805 core until it lands: it behaves as the empty CPU
// (execute consumes its whole budget, everything else does nothing or
// answers 0). Deleted when the core arrives.
#include "core/cpu_decls.h"

void m6805_reset() {}
int m6805_execute(int cycles) { return cycles; }
void m6805_SetRegs(const M6805_RegisterSet*) {}
void m6805_GetRegs(M6805_RegisterSet*) {}
int m6805_GetPC() { return 0; }
void m6805_Cause_Interrupt(int) {}
void m6805_Clear_Pending_Interrupts() {}
int m6805_ICount = 50000;

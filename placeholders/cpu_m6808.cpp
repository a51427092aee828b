// Stand-in for the 6800/6808 core until it lands: it behaves as the empty CPU
// (execute consumes its whole budget, everything else does nothing or
// answers 0). Deleted when the core arrives.
#include "core/cpu_decls.h"

void m6808_reset() {}
int m6808_execute(int cycles) { return cycles; }
void m6808_SetRegs(const M6808_RegisterSet*) {}
void m6808_GetRegs(M6808_RegisterSet*) {}
int m6808_GetPC() { return 0; }
void m6808_Cause_Interrupt(int) {}
void m6808_Clear_Pending_Interrupts() {}
int m6808_ICount = 50000;

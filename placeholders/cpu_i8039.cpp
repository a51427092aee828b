// Stand-in for the 8039 core until it lands: it behaves as the empty CPU
// (execute consumes its whole budget, everything else does nothing or
// answers 0). Deleted when the core arrives.
#include "core/cpu_decls.h"

void I8039_Reset() {}
int I8039_Execute(int cycles) { return cycles; }
void I8039_SetRegs(const I8039_RegisterSet*) {}
void I8039_GetRegs(I8039_RegisterSet*) {}
int I8039_GetPC() { return 0; }
void I8039_Cause_Interrupt(int) {}
void I8039_Clear_Pending_Interrupts() {}
int I8039_ICount = 0;

// Stand-in for the 68000 core until it lands: it behaves as the empty CPU
// (execute consumes its whole budget, everything else does nothing or
// answers 0). Deleted when the core arrives.
#include "core/cpu_decls.h"

void MC68000_Reset() {}
int MC68000_Execute(int cycles) { return cycles; }
void MC68000_SetRegs(const MC68000_Context*) {}
void MC68000_GetRegs(MC68000_Context*) {}
int MC68000_GetPC() { return 0; }
void MC68000_Cause_Interrupt(int) {}
void MC68000_Clear_Pending_Interrupts() {}
int MC68000_ICount = 0;

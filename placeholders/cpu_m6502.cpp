// Stand-in for the 6502 core until it lands: it behaves as the empty CPU
// (execute consumes its whole budget, everything else does nothing or
// answers 0). Deleted when the core arrives.
#include "core/cpu_decls.h"

void Reset6502(M6502_RegisterSet*) {}
uint16_t Run6502(M6502_RegisterSet*, int cycles) { return static_cast<uint16_t>(cycles); }
void M6502_Cause_Interrupt(M6502_RegisterSet*, int) {}
void M6502_Clear_Pending_Interrupts(M6502_RegisterSet*) {}

// Z80 CPU core: a table-driven interpreter working on one global register
// record. Only the cpuintf operations and a few counters are global; the
// state, tables and handlers live in namespace z80.
#pragma once

#include <array>
#include <cstdint>

#include "core/cpu_decls.h"

// One interrupting device of a daisy chain; a list ends with param == -1.
struct Z80_DaisyEntry {
    void (*reset)(int param);
    int (*interrupt_entry)(int param); // acknowledge: returns the vector
    void (*interrupt_reti)(int param); // called by RETI while in service
    int param;
};

// Register slots are 32 bits with the 16-bit value in the low half; the
// field order is fixed because the machine core and the Megadrive read SP and
// PC from copies of this record.
struct Z80_RegisterSet {
    uint32_t AF, BC, DE, HL, IX, IY, PC, SP;
    uint32_t AF2, BC2, DE2, HL2;
    int32_t IFF1, IFF2, HALT, IM, I;
    int32_t R;        // refresh counter, never masked
    int32_t RWritten; // last LD R,A; supplies bit 7 of LD A,R
    int32_t IrqVector;
    int32_t PendingIrqNmi; // bit 0 IRQ, bit 1 NMI
    int32_t DaisyCount;
    int32_t RequestingDevice;
    int32_t ServicedDevice;
    int32_t DeviceState[4];
    Z80_DaisyEntry DaisyDevices[4];
};

constexpr int Z80_CAUSE_NONE = -1;
constexpr int Z80_CAUSE_NMI = -2;
constexpr int Z80_CAUSE_IRQ = -1000;
constexpr int DAISY_REQUEST = 1;
constexpr int DAISY_IN_SERVICE = 2;

// The operations of the Z80 row of cpuintf are declared in core/cpu_decls.h.
void Z80_SetWaitStates(int n);
void Z80_RegisterDump();

extern int Z80_Running;

namespace z80 {

using Handler = void (*)();

extern Z80_RegisterSet R;

extern std::array<int32_t, 256> cycles_main, cycles_cb, cycles_ed, cycles_xx, cycles_xx_cb;
extern const std::array<Handler, 256> opcode_main, opcode_cb, opcode_dd, opcode_ed, opcode_fd,
    opcode_dd_cb, opcode_fd_cb;

extern uint8_t PTable[512], ZSTable[512], ZSPTable[512];
extern const std::array<uint16_t, 2048> DAATable;
void InitTables();

} // namespace z80

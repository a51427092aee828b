// Table rows for the Z80 core: a program, the state before, and what one
// call of Z80_Execute must leave behind, written as short assignments:
//
//   registers  A F B C D E H L AF BC DE HL IX IY SP PC I IM IFF1 IFF2 HALT
//              AF' BC' DE' HL' R RW PEND (PendingIrqNmi) VEC (IrqVector)
//   memory     [1234]=56
//   before     in=XX   the byte every port read returns
//   after      cyc=N   cycles returned;  icount=N   Z80_ICount afterwards
//              dR=N    refresh counter advance;  LR=XX  what LD A,R would read
//              PPC=XXXX  the previous PC the machine core reports
//              io="r1234 w0110=05"   the port accesses in order
//
// The program is stored at the PC of the "before" state (0x1000 unless set).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cpu/z80/Z80.h"

namespace z80test {

struct Row {
    const char* name;
    std::vector<uint8_t> program;
    const char* before;
    int budget;
    const char* after;
};

// Runs every row on a fresh test machine and reports each mismatch.
void run_rows(const std::vector<Row>& rows);

// Port log of the row machine, "r1234 w0110=05" style.
extern std::string io_log;
extern int io_in_value;

} // namespace z80test

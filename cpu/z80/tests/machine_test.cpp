// The Z80 on the machine core: programs that must not hang or leave the
// address space, and the two opcode images.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "cpu/z80/tests/testmachine.h"

using namespace z80test;

// ---------------------------------------------------------------------------
// Bad programs: each must end its slice and stay inside the 64 KB space.

TEST(Z80BadPrograms, ZeroCostStreamsEndTheSlice) {
    struct Fill {
        const char* name;
        std::vector<uint8_t> pattern; // repeated over all of memory
    } fills[] = {{"DD", {0xDD}}, {"FD", {0xFD}}, {"ED 00", {0xED, 0x00}}, {"ED FE", {0xED, 0xFE}},
                 {"DD ED 00", {0xDD, 0xED, 0x00}}};
    machine_start(0, nullptr, nullptr);
    for (const Fill& f : fills) {
        SCOPED_TRACE(f.name);
        uint8_t* mem = ram();
        for (int a = 0; a < 0x10000; ++a) mem[a] = f.pattern[a % f.pattern.size()];
        Z80_RegisterSet r{};
        r.PC = 0xFFF0; // crosses the top of memory on the way
        r.RequestingDevice = r.ServicedDevice = -1;
        set_regs(r);
        for (int slice = 0; slice < 3; ++slice) {
            int ran = Z80_Execute(10000);
            EXPECT_EQ(ran, 10000); // a zero-cost stream counts the whole slice as run
            EXPECT_LE(get_regs().PC, 0xFFFFu);
        }
    }
    machine_stop();
}

TEST(Z80BadPrograms, EveryAddressWraps) {
    // Random bytes everywhere with every pointer register near the top: the
    // sanitizer build checks that no access leaves the 64 KB image.
    machine_start(CPU_FLAG_16BIT_PORTS, nullptr, nullptr);
    uint8_t* mem = ram();
    uint32_t seed = 12345;
    for (int a = 0; a < 0x10000; ++a) {
        seed = seed * 1103515245 + 12345;
        mem[a] = static_cast<uint8_t>(seed >> 16);
    }
    Z80_RegisterSet r{};
    r.PC = 0xFFFE;
    r.SP = 0x0001;
    r.HL = r.BC = r.DE = r.IX = r.IY = 0xFFFF;
    r.RequestingDevice = r.ServicedDevice = -1;
    set_regs(r);
    for (int slice = 0; slice < 200; ++slice) {
        Z80_Execute(5000);
        Z80_RegisterSet g = get_regs();
        ASSERT_LE(g.PC | g.SP | g.HL | g.BC | g.DE | g.IX | g.IY | g.AF, 0xFFFFu);
        if (g.HALT) {
            g.HALT = 0;
            g.PC = (g.PC + 1) & 0xFFFF;
            set_regs(g);
        }
    }
    machine_stop();
}

// ---------------------------------------------------------------------------
// Opcode fetches come from OP_ROM, operands and DD CB's last byte from OP_RAM.

TEST(Z80Images, OpcodesAndOperandsComeFromTheirOwnImages) {
    machine_start(0, nullptr, nullptr);
    static uint8_t opcodes[0x10000];
    uint8_t* data = ram();
    struct Row {
        const char* name;
        std::vector<uint8_t> op_image; // at 0x1000 in OP_ROM
        std::vector<uint8_t> ram_image; // at 0x1000 in RAM
        uint32_t bc, ix, pc;
        uint8_t mem2000;
    } rows[] = {
        // LD BC,nn: opcode from OP_ROM, the word from OP_RAM.
        {"operand word", {0x01, 0x11, 0x11}, {0x00, 0x34, 0x12}, 0x1234, 0, 0x1003, 0},
        // CB's second byte is an opcode: SET 0,B from OP_ROM, not RES in RAM.
        {"byte after CB", {0xCB, 0xC0}, {0x00, 0x80}, 0x0100, 0, 0x1002, 0},
        // DD CB d op: d and op from OP_RAM: SET 1,(IX+0) rather than RES 1,(IX+5).
        {"DD CB displacement and last byte", {0xDD, 0xCB, 0x05, 0x8E}, {0x00, 0x00, 0x00, 0xCE}, 0, 0x2000, 0x1004, 0x02},
        // EI runs its follower from OP_ROM.
        {"EI's follower", {0xFB, 0x03}, {0x00, 0x0B}, 0x0001, 0, 0x1002, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::memset(opcodes, 0, sizeof opcodes);
        std::memset(data, 0, 0x10000);
        std::memcpy(opcodes + 0x1000, row.op_image.data(), row.op_image.size());
        std::memcpy(data + 0x1000, row.ram_image.data(), row.ram_image.size());
        ROM = opcodes;
        OP_ROM = opcodes;
        OP_RAM = RAM;
        Z80_RegisterSet r{};
        r.PC = 0x1000;
        r.IX = row.ix;
        r.RequestingDevice = r.ServicedDevice = -1;
        set_regs(r);
        Z80_Execute(1);
        Z80_RegisterSet g = get_regs();
        EXPECT_EQ(g.PC, row.pc);
        if (row.ix) {
            EXPECT_EQ(data[0x2000], row.mem2000);
            EXPECT_EQ(data[0x2005], 0);
        } else {
            EXPECT_EQ(g.BC, row.bc);
        }
    }
    ROM = OP_ROM = RAM;
    machine_stop();
}

TEST(Z80Images, CutOffReadsTheTargetFromOpRom) {
    machine_start(0, nullptr, nullptr);
    static uint8_t opcodes[0x10000];
    std::memset(opcodes, 0, sizeof opcodes);
    uint8_t* data = ram();
    std::memset(data, 0, 0x10000);
    // 0x1000 NOP in OP_ROM but LD SP,nn's 0x31 in RAM; 0x1001 JP 0x1000.
    const uint8_t jp[] = {0xC3, 0x00, 0x10};
    std::memcpy(opcodes + 0x1001, jp, 3);
    std::memcpy(data + 0x1001, jp, 3);
    data[0x1000] = 0x31;
    ROM = OP_ROM = opcodes;
    Z80_RegisterSet r{};
    r.PC = 0x1001;
    r.RequestingDevice = r.ServicedDevice = -1;
    set_regs(r);
    EXPECT_EQ(Z80_Execute(1000), 1000);
    EXPECT_EQ(Z80_ICount, 0); // the NOP test matched, not the LD SP test
    ROM = OP_ROM = RAM;
    machine_stop();
}

// Without CPU_FLAG_16BIT_PORTS the machine core keeps the low 8 bits of the
// port number the core forms.
TEST(Z80Ports, EightBitPortsWithoutTheFlag) {
    static int seen;
    machine_start(0, [](int port) { return seen = port, 0x5A; }, nullptr);
    uint8_t* mem = ram();
    std::memset(mem, 0, 0x10000);
    mem[0x1000] = 0xDB; // IN A,(0x34)
    mem[0x1001] = 0x34;
    Z80_RegisterSet r{};
    r.PC = 0x1000;
    r.AF = 0x1200;
    r.RequestingDevice = r.ServicedDevice = -1;
    set_regs(r);
    Z80_Execute(1);
    EXPECT_EQ(seen, 0x34);
    EXPECT_EQ(get_regs().AF >> 8, 0x5Au);
    machine_stop();
}

// ---------------------------------------------------------------------------
// A memory or port handler called from inside an instruction sees the core
// as of that access: PC, SP, the cycle count, R and the instruction's start;
// and a handler that zeroes the budget ends the slice with that instruction.

struct HandlerCase {
    const char* name;
    std::vector<uint8_t> code; // at 0x1000, NOPs after it
    const char* setup;         // 'S' SP 0x2012, 'X' IX 0x200B, 'L' LDIR 2 bytes, 'I' IM 1 IRQ
    char kind;
    uint32_t address;
    uint32_t pc, sp;
    int charged;     // cycles charged before the access
    uint32_t dr;     // refresh count before the access
    int previous_pc; // previouspc as the handler sees it
    int ended_slice; // what Z80_Execute(1000) returns when the handler zeroes Z80_ICount
};
const HandlerCase handler_cases[] = {
    {"LD (HL),A", {0x77}, "", 'w', 0x2010, 0x1001, 0xF000, 7, 1, 0x1000, 1000},
    {"LD A,(HL)", {0x7E}, "", 'r', 0x2010, 0x1001, 0xF000, 7, 1, 0x1000, 1000},
    {"PUSH BC", {0xC5}, "S", 'w', 0x2010, 0x1001, 0x2010, 11, 1, 0x1000, 1000},
    // The call's extra 7 comes after its push.
    {"CALL nn", {0xCD, 0x00, 0x30}, "S", 'w', 0x2010, 0x1003, 0x2010, 10, 1, 0x1000, 1007},
    {"OUT (n),A", {0xD3, 0x34}, "", 'o', 0x1234, 0x1002, 0xF000, 11, 1, 0x1000, 1000},
    {"IN A,(C)", {0xED, 0x78}, "", 'i', 0x5678, 0x1002, 0xF000, 12, 2, 0x1000, 1000},
    {"LD (IX+5),B", {0xDD, 0x70, 0x05}, "X", 'w', 0x2010, 0x1003, 0xF000, 19, 2, 0x1000, 1000},
    // The last byte of DD CB d op is taken after the access.
    {"SET 0,(IX+5)", {0xDD, 0xCB, 0x05, 0xC6}, "X", 'r', 0x2010, 0x1003, 0xF000, 23, 2, 0x1000, 1000},
    // The repeat's 5 and its step back come after the write.
    {"LDIR", {0xED, 0xB0}, "L", 'w', 0x2010, 0x1002, 0xF000, 16, 2, 0x1000, 1005},
    {"EI; LD (HL),A", {0xFB, 0x77}, "", 'w', 0x2010, 0x1002, 0xF000, 11, 2, 0x1001, 1000},
    // Mode 1 acceptance pushes the PC of the interrupted instruction; the
    // instruction at 0x0038 (a NOP) still runs.
    {"IM 1 acceptance", {0x00}, "SI", 'w', 0x2010, 0x1000, 0x2010, 11, 0, -1, 1004},
};

TEST(Z80Handlers, HandlersSeeTheCoreAtTheAccess) {
    for (const HandlerCase& c : handler_cases) {
        SCOPED_TRACE(c.name);
        machine_start(CPU_FLAG_16BIT_PORTS, nullptr, nullptr, nullptr, true);
        uint8_t* mem = ram();
        std::memset(mem, 0, 0x10000);
        std::memcpy(mem + 0x1000, c.code.data(), c.code.size());
        Z80_RegisterSet r{};
        r.PC = 0x1000;
        r.SP = 0xF000;
        r.AF = 0x1200;
        r.BC = 0x5678;
        r.HL = 0x2010;
        r.RequestingDevice = r.ServicedDevice = -1;
        const std::string setup = c.setup;
        if (setup.find('S') != std::string::npos) r.SP = 0x2012;
        if (setup.find('X') != std::string::npos) r.IX = 0x200B;
        if (setup.find('L') != std::string::npos) {
            r.HL = 0x3000;
            r.DE = 0x2010;
            r.BC = 2;
        }
        if (setup.find('I') != std::string::npos) {
            r.IFF1 = r.IFF2 = 1;
            r.IM = 1;
            r.PendingIrqNmi = 1;
            r.IrqVector = 0xFF;
        }
        for (bool end_slice : {false, true}) {
            SCOPED_TRACE(end_slice ? "zeroing the budget" : "plain");
            int seen = 0, pc = -1, count = 0, previous = -2;
            Z80_RegisterSet at{};
            observe([&](const Access& a) {
                if (a.kind != c.kind || seen++) return;
                EXPECT_EQ(a.address, c.address);
                pc = Z80_GetPC();
                count = Z80_ICount;
                previous = previouspc;
                Z80_GetRegs(&at);
                if (end_slice) Z80_ICount = 0;
            });
            set_regs(r);
            const int budget = end_slice ? 1000 : 100;
            const int ran = Z80_Execute(budget);
            ASSERT_GE(seen, 1);
            EXPECT_EQ(pc, static_cast<int>(c.pc));
            EXPECT_EQ(at.PC, c.pc);
            EXPECT_EQ(at.SP, c.sp);
            EXPECT_EQ(count, budget - c.charged);
            EXPECT_EQ(static_cast<uint32_t>(at.R), c.dr);
            EXPECT_EQ(previous, c.previous_pc);
            if (end_slice) {
                EXPECT_EQ(ran, c.ended_slice);
            }
        }
        machine_stop();
    }
}

// The handler tables stay usable on their own: an entry runs its slot on the
// state in R and charges only the handler's extras, as the dispatchers charge
// the slot's cost.
TEST(Z80Tables, EachEntryRunsItsSlot) {
    struct Row {
        const char* name;
        const std::array<z80::Handler, 256>* page;
        int op;
        std::vector<uint8_t> operands; // at PC 0x1000
        uint32_t af, bc, ix, iy;       // before
        uint32_t want_af, want_bc, want_ix, want_iy, want_pc;
        int extra;
        uint8_t want3005; // memory at 0x3005 after
    } rows[] = {
        {"INC B", &z80::opcode_main, 0x04, {}, 0, 0x1200, 0, 0, 0x0000, 0x1300, 0, 0, 0x1000, 0, 0},
        {"JR e", &z80::opcode_main, 0x18, {0x10}, 0, 0, 0, 0, 0, 0, 0, 0, 0x1011, 5, 0},
        {"SET 0,B", &z80::opcode_cb, 0xC0, {}, 0, 0x1200, 0, 0, 0, 0x1300, 0, 0, 0x1000, 0, 0},
        {"NEG", &z80::opcode_ed, 0x44, {}, 0x0100, 0, 0, 0, 0xFF93, 0, 0, 0, 0x1000, 0, 0},
        {"LD IX,nn", &z80::opcode_dd, 0x21, {0x34, 0x12}, 0, 0, 0, 0, 0, 0, 0x1234, 0, 0x1002, 0, 0},
        {"INC IY", &z80::opcode_fd, 0x23, {}, 0, 0, 0, 0x00FF, 0, 0, 0, 0x0100, 0x1000, 0, 0},
        {"undefined DD slot steps back", &z80::opcode_dd, 0x00, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0x0FFF, 0, 0},
        // The DD CB dispatcher steps over the last byte; the entry does not.
        {"SET 0,(IX+5)", &z80::opcode_dd_cb, 0xC6, {0x05, 0xC6}, 0, 0, 0x3000, 0, 0, 0, 0x3000, 0, 0x1001, 0, 0x01},
        {"SET 1,(IY+5)", &z80::opcode_fd_cb, 0xCE, {0x05, 0xCE}, 0, 0, 0, 0x3000, 0, 0, 0, 0x3000, 0x1001, 0, 0x02},
    };
    machine_start(0, nullptr, nullptr);
    z80::InitTables(); // as Z80_Execute does before its first instruction
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint8_t* mem = ram();
        std::memset(mem, 0, 0x10000);
        if (!row.operands.empty()) std::memcpy(mem + 0x1000, row.operands.data(), row.operands.size());
        Z80_RegisterSet r{};
        r.PC = 0x1000;
        r.SP = 0xF000;
        r.AF = row.af;
        r.BC = row.bc;
        r.IX = row.ix;
        r.IY = row.iy;
        r.RequestingDevice = r.ServicedDevice = -1;
        set_regs(r);
        Z80_ICount = 100;
        (*row.page)[row.op]();
        Z80_RegisterSet g = get_regs();
        EXPECT_EQ(g.AF, row.want_af);
        EXPECT_EQ(g.BC, row.want_bc);
        EXPECT_EQ(g.IX, row.want_ix);
        EXPECT_EQ(g.IY, row.want_iy);
        EXPECT_EQ(g.PC, row.want_pc);
        EXPECT_EQ(Z80_ICount, 100 - row.extra);
        EXPECT_EQ(mem[0x3005], row.want3005);
    }
    machine_stop();
}

// The run-time of the 68000 core: reset, the execute loop, exceptions,
// interrupts and STOP; the core under the scheduler; and programs that run
// where no image covers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/cpuintrf.h"
#include "cpu/m68000/tests/m68k/cpucase.h"

namespace {

// Each test pokes opcode words into the shared test machine, loads a register context, points the
// opcode base at the PC, runs a cycle budget and checks the context or memory afterwards. The CPU
// state is global to the core, so the machine is set up first, then the registers, then the opcode
// base. An instruction counts 12 cycles whatever it does, so a budget of 1 runs one instruction
// and 12 * n runs n. Later groups drive the same core through the frame scheduler, and then
// through memory maps with gaps, handlers and banks.
constexpr uint16_t NOP = 0x4E71;

// A supervisor machine with code at 0x1000 and every vector at its own
// address, where ORI.B #0,D0 (4 bytes of zeros) runs; the CPU state comes
// from SetRegs.
struct Cpu {
    // Holds the state to load and later the last state read back: regs() overwrites it.
    MC68000_Context c{};

    // The supervisor stack starts at 0x8000, so a six-byte exception frame puts SR at 0x7FFA and
    // PC at 0x7FFC. A user-mode test has to set A7 and ISP itself afterwards.
    explicit Cpu(std::vector<uint16_t> code, uint32_t sr = 0x2700, uint32_t pc = 0x1000) {
        case_machine();
        c.regs.A[7] = 0x8000;
        c.regs.USP = 0x7000;
        c.regs.PC = pc;
        set_sr(sr);
        for (uint16_t w : code) {
            tm_poke16(pc, w);
            pc += 2;
        }
        MC68000_SetRegs(&c);
        // The loop has moved pc past the code, so the start address is taken from the context.
        tm_set_opbase(c.regs.PC);
    }
    // The context keeps S, X and the mask in fields of their own beside SR, so all must agree
    // before SetRegs. For 0x2700 this gives S = 1, X = 0 and IMASK = 7.
    void set_sr(uint32_t sr) {
        c.regs.SR = static_cast<uint16_t>(sr);
        c.regs.S = (sr >> 13) & 1;
        c.regs.X = (sr >> 4) & 1;
        c.regs.IMASK = static_cast<int32_t>((sr >> 8) & 7);
    }
    // Returns a reference to the member, so a result held across a later regs(), pc() or stopped()
    // call changes with it; copy it to keep a snapshot.
    const MC68000_Context& regs() {
        MC68000_GetRegs(&c);
        return c;
    }
    uint32_t pc() { return regs().regs.PC; }
    // The STOP state is a flag in the same word as the requested levels, so tests can compare both
    // at once.
    bool stopped() { return (regs().pending_interrupts & MC68000_STOP_FLAG) != 0; }
};

TEST(Runtime, ResetLoadsTheVectorsAndMasksAll) {
    case_machine();
    tm_poke32(0, 0x00123456);
    tm_poke32(4, 0x00002000);
    // X is the one flag that survives the reset: with x = 1 the new SR is 0x2710 instead of
    // 0x2700.
    for (uint32_t x : {0u, 1u}) {
        MC68000_Context c{};
        MC68000_GetRegs(&c);
        c.regs.X = static_cast<uint8_t>(x);
        // Level n is requested by bit 24 + n, so level 3 is bit 27.
        c.pending_interrupts = 1 << 27; // a level 3 request before the reset
        MC68000_SetRegs(&c);
        MC68000_Reset();
        MC68000_GetRegs(&c);
        EXPECT_EQ(c.regs.SR, x ? 0x2710 : 0x2700);
        EXPECT_EQ(c.regs.A[7], 0x00123456u);
        EXPECT_EQ(c.regs.PC, 0x2000u);
        EXPECT_EQ(c.pending_interrupts, 0);
    }
    // Requests of levels 1-6 wait until the program lowers the mask.
    tm_poke16(0x2000, NOP);
    tm_poke16(0x2002, 0x46FC); // MOVE #0x2000,SR
    tm_poke16(0x2004, 0x2000);
    tm_poke16(0x2006, NOP);
    tm_set_opbase(0x2000);
    // The mask is 7 after the reset, so the NOP runs first. The next call still sees mask 7 when
    // it starts and runs the MOVE; only the third call takes level 6, through vector 24 + 6 = 30.
    MC68000_Cause_Interrupt(6);
    MC68000_Execute(1);
    EXPECT_EQ(MC68000_GetPC(), 0x2002);
    MC68000_Execute(1);
    EXPECT_EQ(MC68000_GetPC(), 0x2006);
    MC68000_Execute(1);
    EXPECT_EQ(static_cast<uint32_t>(MC68000_GetPC()), vec(30) + 4); // taken, then one ORI.B #0,D0 there
}

TEST(Runtime, ExecuteRunsAtLeastOneInstructionAndCountsTwelve) {
    Cpu cpu(std::vector<uint16_t>(20, NOP));
    EXPECT_EQ(MC68000_Execute(0), 12);
    EXPECT_EQ(cpu.pc(), 0x1002u);
    // The budget is checked between instructions: eight NOPs use 96 of the 100 cycles, so a ninth
    // starts and the call returns 108. previouspc is then the address of that ninth NOP.
    EXPECT_EQ(MC68000_Execute(100), 108);
    EXPECT_EQ(cpu.pc(), 0x1002u + 9 * 2);
    EXPECT_EQ(previouspc, 0x1002 + 8 * 2);
}

// The mask is 3, so level 5 is taken and raises it to 5, while level 2 stays requested as bit 26.
// The frame at 0x7FFA holds the old SR and the address of the NOP that has not run yet.
TEST(Runtime, HigherLevelFirstAndTheLowerWaits) {
    Cpu cpu(std::vector<uint16_t>(8, NOP), 0x2300);
    MC68000_Cause_Interrupt(2);
    MC68000_Cause_Interrupt(5);
    MC68000_Execute(1);
    const MC68000_Context& c = cpu.regs();
    EXPECT_EQ(c.regs.PC, vec(29) + 4);
    EXPECT_EQ(c.regs.IMASK, 5);
    EXPECT_EQ(c.pending_interrupts, 1 << 26);
    EXPECT_EQ(tm_peek16(0x8000 - 6), 0x2300u);
    EXPECT_EQ(tm_peek32(0x8000 - 4), 0x1000u);
}

TEST(Runtime, LevelSevenIsTakenAtMaskSevenOncePerRequest) {
    Cpu cpu(std::vector<uint16_t>(8, NOP), 0x2700);
    MC68000_Cause_Interrupt(7);
    MC68000_Execute(1);
    EXPECT_EQ(cpu.pc(), vec(31) + 4);
    EXPECT_EQ(cpu.regs().regs.IMASK, 7);
    EXPECT_EQ(cpu.regs().pending_interrupts, 0);
    // If the request were still pending, this call would enter the vector again and end at + 4;
    // ending at + 8 shows that it was used up.
    MC68000_Execute(1);
    EXPECT_EQ(cpu.pc(), vec(31) + 8);
}

TEST(Runtime, LevelSevenWakesAStop) {
    Cpu cpu({0x4E72, 0x2700, NOP});
    MC68000_Execute(100);
    ASSERT_TRUE(cpu.stopped());
    MC68000_Cause_Interrupt(7);
    // The 12 cycles are those of the one handler instruction; waking and taking the interrupt add
    // nothing to the count.
    EXPECT_EQ(MC68000_Execute(1), 12);
    EXPECT_FALSE(cpu.stopped());
    EXPECT_EQ(cpu.pc(), vec(31) + 4);
}

TEST(Runtime, InterruptInUserModeSwapsStacks) {
    Cpu cpu(std::vector<uint16_t>(8, NOP), 0x0000);
    MC68000_Context c = cpu.regs();
    // In user mode A7 is the user stack and ISP the waiting supervisor stack. The interrupt must
    // save A7 in USP and push its frame from ISP, leaving A7 at 0x7FFA.
    c.regs.A[7] = 0x7000;
    c.regs.ISP = 0x8000;
    MC68000_SetRegs(&c);
    MC68000_Cause_Interrupt(3);
    MC68000_Execute(1);
    c = cpu.regs();
    EXPECT_EQ(c.regs.USP, 0x7000u);
    EXPECT_EQ(c.regs.A[7], 0x8000u - 6);
    EXPECT_EQ(c.regs.S, 1);
    EXPECT_EQ(tm_peek16(0x7FFA), 0x0000u); // the stacked SR has S clear
    EXPECT_EQ(tm_peek32(0x7FFC), 0x1000u);
}

TEST(Runtime, StopWaitsForALevelAboveTheMask) {
    Cpu cpu({0x4E72, 0x2000, NOP, NOP});
    // 500 is not a multiple of 12: after STOP has run, the rest of the budget is consumed at once,
    // so the result is exactly the budget.
    EXPECT_EQ(MC68000_Execute(500), 500);
    EXPECT_TRUE(cpu.stopped());
    EXPECT_EQ(cpu.pc(), 0x1004u);
    MC68000_ICount = 77;
    EXPECT_EQ(MC68000_Execute(300), 300);
    EXPECT_EQ(MC68000_ICount, 77); // untouched while stopped
    EXPECT_EQ(cpu.pc(), 0x1004u);
    // Clearing drops requested levels but must keep the STOP flag, or the program would run on
    // without an interrupt.
    MC68000_Clear_Pending_Interrupts();
    EXPECT_TRUE(cpu.stopped());
    MC68000_Cause_Interrupt(1);
    // 24 cycles are two ORI.B of 4 bytes in the handler, hence vec(25) + 8. The stacked PC is the
    // instruction after STOP, where an RTE resumes.
    EXPECT_EQ(MC68000_Execute(24), 24);
    EXPECT_FALSE(cpu.stopped());
    EXPECT_EQ(cpu.pc(), vec(25) + 8);
    EXPECT_EQ(tm_peek32(0x8000 - 4), 0x1004u);
}

// A level below the mask must neither wake the CPU nor get lost while it waits.
TEST(Runtime, StopAtMaskFiveWaitsForSix) {
    Cpu cpu({0x4E72, 0x2500, NOP});
    MC68000_Execute(100);
    MC68000_Cause_Interrupt(4);
    EXPECT_EQ(MC68000_Execute(100), 100);
    EXPECT_EQ(MC68000_Execute(100), 100);
    EXPECT_EQ(cpu.pc(), 0x1004u);
    MC68000_Cause_Interrupt(6);
    MC68000_Execute(1);
    EXPECT_EQ(cpu.pc(), vec(30) + 4);
    EXPECT_EQ(cpu.regs().pending_interrupts, 1 << 28); // level 4 still requested
}

TEST(Runtime, CauseInterruptOutsideOneToSevenChangesNothing) {
    Cpu cpu({0x4E72, 0x2000});
    MC68000_Execute(1);
    const MC68000_Context before = cpu.regs();
    for (int level : {0, 8, -1, -1000}) MC68000_Cause_Interrupt(level);
    const MC68000_Context after = cpu.regs();
    EXPECT_EQ(after.pending_interrupts, before.pending_interrupts);
    // A result of exactly 40 shows that the CPU is still stopped; a running one would execute four
    // instructions and return 48.
    EXPECT_EQ(MC68000_Execute(40), 40);
}

TEST(Runtime, ExceptionVectorsAndStackedAddresses) {
    struct Row {
        std::vector<uint16_t> code;
        uint32_t sr;
        int vector;
        uint32_t stacked;
    };
    // TRAP #15 uses vector 32 + 15 = 47 and stacks the next address, 0x1002. The others stack the
    // address of the instruction itself; the last row is a MOVE to SR in user mode, a privilege
    // violation.
    const Row rows[] = {
        {{0x4AFC}, 0x2700, 4, 0x1000},
        {{0xA123}, 0x2700, 10, 0x1000},
        {{0xF000}, 0x2700, 11, 0x1000},
        {{0x4E4F}, 0x2700, 47, 0x1002},
        {{0x46FC, 0x2700}, 0x0000, 8, 0x1000},
    };
    for (const Row& r : rows) {
        Cpu cpu(r.code, r.sr);
        // Gives the user-mode row the same supervisor stack, so its frame lands at 0x7FFA like the
        // others.
        if (!(r.sr & 0x2000)) {
            MC68000_Context c = cpu.regs();
            c.regs.A[7] = 0x7000;
            c.regs.ISP = 0x8000;
            MC68000_SetRegs(&c);
        }
        // The faulting instruction uses up the budget, so PC is the vector's address itself,
        // without the + 4 seen after an interrupt.
        MC68000_Execute(1);
        const MC68000_Context& c = cpu.regs();
        EXPECT_EQ(c.regs.PC, vec(r.vector)) << r.vector;
        EXPECT_EQ(tm_peek32(0x7FFC), r.stacked) << r.vector;
        EXPECT_EQ(tm_peek16(0x7FFA), r.sr) << r.vector;
        EXPECT_EQ(c.regs.IMASK, static_cast<int>((r.sr >> 8) & 7)) << r.vector; // not changed
    }
}

// The short address 0x8000 is sign-extended to 0xFFFF8000. PC keeps all 32 bits, while the fetch
// uses the low 24, 0xFF8000, where the NOPs are.
TEST(Runtime, HighPcBitsAreKeptAndIgnoredForFetches) {
    Cpu cpu({0x4EF8, 0x8000}); // JMP (0x8000).W
    tm_poke16(0xFF8000, NOP);
    tm_poke16(0xFF8002, NOP);
    MC68000_Execute(1);
    EXPECT_EQ(static_cast<uint32_t>(MC68000_GetPC()), 0xFFFF8000u);
    MC68000_Execute(1);
    EXPECT_EQ(static_cast<uint32_t>(previouspc), 0xFFFF8000u);
    EXPECT_EQ(static_cast<uint32_t>(MC68000_GetPC()), 0xFFFF8002u);
}

TEST(Runtime, ContextRoundTripKeepsAStopAndPendingLevels) {
    Cpu cpu({0x44FC, 0x0015, 0x4E72, 0x2600}); // MOVE #0x15,CCR; STOP #0x2600
    MC68000_Execute(12);
    // Level 2 is below both the mask of 7 now and the 6 that STOP loads, so it stays pending
    // throughout and appears in the context with the STOP flag.
    MC68000_Cause_Interrupt(2);
    MC68000_Execute(12);
    MC68000_Context a{};
    MC68000_GetRegs(&a);
    ASSERT_EQ(a.pending_interrupts, MC68000_STOP_FLAG | (1 << 26));
    MC68000_SetRegs(&a);
    MC68000_Context b{};
    MC68000_GetRegs(&b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(b.regs.SR & 0xF, 0u); // STOP replaced the flags; only N, Z, V, C fold in
    EXPECT_EQ(MC68000_Execute(50), 50);
}

// ORI makes SR 0x2B00. Only bits 8-10 form the mask, so it stays 3 and level 4 is taken; with bit
// 11 counted in, it would be 11 and block the request.
TEST(Runtime, MaskBitElevenDoesNotBlock) {
    Cpu cpu({0x007C, 0x0800, NOP, NOP}, 0x2300); // ORI #0x0800,SR
    MC68000_Execute(1);
    MC68000_Cause_Interrupt(4);
    MC68000_Execute(1);
    EXPECT_EQ(cpu.pc(), vec(28) + 4);
}

// ---- under the scheduler ------------------------------------------------------

int frames = 0;
int vblank_level6() { return 6; }
// Returns true on the 60th frame, which ends cpu_run().
int count_frames() { return ++frames == 60; }

// Each frame's level 6 wakes the STOP, the handler adds 1 to D0, and RTE returns to the JMP that
// leads back to STOP. D0 equal to the frame count means no interrupt was lost or taken twice.
TEST(Scheduler, StopIsWokenByEveryFrame) {
    tm_start();
    tm_poke32(0, 0x8000);
    tm_poke32(4, 0x1000);
    tm_poke32(4 * 30, 0x2000);
    const uint16_t main_loop[] = {0x4E72, 0x2000, 0x4EF8, 0x1000}; // STOP #0x2000; JMP (0x1000).W
    const uint16_t handler[] = {0x0680, 0x0000, 0x0001, 0x4E73};  // ADDI.L #1,D0; RTE
    for (int i = 0; i < 4; ++i) tm_poke16(0x1000 + 2u * static_cast<uint32_t>(i), main_loop[i]);
    for (int i = 0; i < 4; ++i) tm_poke16(0x2000 + 2u * static_cast<uint32_t>(i), handler[i]);
    MachineDriver* d = tm_driver();
    d->cpu[0].vblank_interrupt = vblank_level6;
    d->cpu[0].vblank_interrupts_per_frame = 1;
    d->frames_per_second = 60;
    d->vblank_duration = 2500;
    d->cpu_slices_per_frame = 1;
    frames = 0;
    tm_frame_hook = count_frames;
    MC68000_Context c{};
    MC68000_GetRegs(&c);
    // The program never initialises D0, so its count has to start from zero here.
    c.regs.D[0] = 0;
    MC68000_SetRegs(&c);
    cpu_init();
    cpu_run();
    // The hook is global; later tests must not inherit this one.
    tm_frame_hook = nullptr;
    MC68000_GetRegs(&c);
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(c.regs.D[0], 60u);
    EXPECT_TRUE(c.pending_interrupts & MC68000_STOP_FLAG);
}

// ---- code where no image covers it ---------------------------------------------

const MemoryMapEntry rom64k[] = {
    {0x000000, 0x00FFFF, MAP_ROM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

// Beyond 0xFFFF each fetch gives 0, which decodes as ORI.B #0,D0. The low byte of D0 is 0, so the
// ORs leave D0 alone and set only Z, the 0x4 in SR.
TEST(BadPrograms, RunningOffTheImageReadsZeroWords) {
    case_machine();
    tm_start(rom64k, rom64k, 0x10000);
    for (uint32_t a = 0xFF00; a < 0x10000; a += 2) tm_poke16(a, NOP);
    MC68000_Context c{};
    c.regs.S = 1;
    c.regs.IMASK = 7;
    c.regs.SR = 0x2700;
    c.regs.PC = 0xFF00;
    c.regs.D[0] = 0x12345600;
    MC68000_SetRegs(&c);
    tm_set_opbase(0xFF00);
    MC68000_Execute(12 * 200); // 128 NOPs, then 72 ORI.B #0,D0 of 4 bytes
    MC68000_GetRegs(&c);
    EXPECT_EQ(c.regs.PC, 0x10000u + 72 * 4);
    EXPECT_EQ(c.regs.D[0], 0x12345600u);
    EXPECT_EQ(c.regs.SR & 0xF, 0x4u);
}

std::vector<int> handler_reads;
// Answers each word read with a whole NOP and records the offset from the start of the range, not
// the address.
int nop_handler_r(int offset) {
    handler_reads.push_back(offset);
    return NOP;
}

const MemoryMapEntry io_read[] = {
    {0x000000, 0x00FFFF, MAP_RAM, nullptr, nullptr},
    {0x100000, 0x10FFFF, nop_handler_r, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
const MemoryMapEntry io_write[] = {
    {0x000000, 0x00FFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

TEST(BadPrograms, JumpIntoAHandlerRangeFetchesThroughTheHandler) {
    case_machine();
    tm_start(io_read, io_write, 0x10000);
    tm_poke16(0x1000, 0x4EF9); // JMP (0x100000).L
    tm_poke32(0x1002, 0x100000);
    MC68000_Context c{};
    c.regs.S = 1;
    c.regs.SR = 0x2700;
    c.regs.IMASK = 7;
    c.regs.PC = 0x1000;
    MC68000_SetRegs(&c);
    tm_set_opbase(0x1000);
    handler_reads.clear();
    // The JMP and three NOPs: one handler read per opcode, with no word fetched ahead.
    MC68000_Execute(12 * 4);
    EXPECT_EQ(MC68000_GetPC(), 0x100006);
    EXPECT_EQ(handler_reads, (std::vector<int>{0, 2, 4}));
}

int io_reads = 0;
std::vector<int> io_writes;
int counting_r(int) {
    ++io_reads;
    return 0xFFFF;
}
// Stores two entries per write, offset then data, so a single write of 0 to 0x100010 leaves {0x10,
// 0}.
void counting_w(int offset, int data) {
    io_writes.push_back(offset);
    io_writes.push_back(data);
}
const MemoryMapEntry count_read[] = {
    {0x000000, 0x00FFFF, MAP_RAM, nullptr, nullptr},
    {0x100000, 0x10FFFF, counting_r, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};
const MemoryMapEntry count_write[] = {
    {0x000000, 0x00FFFF, MAP_RAM, nullptr, nullptr},
    {0x100000, 0x10FFFF, counting_w, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

// A real 68000 reads the operand of CLR before writing it. This core only writes, which matters
// for handlers where a read has effects.
TEST(BadPrograms, ClearWritesAHandlerWordWithoutReadingIt) {
    case_machine();
    tm_start(count_read, count_write, 0x10000);
    tm_poke16(0x1000, 0x4279); // CLR.W (0x100010).L
    tm_poke32(0x1002, 0x100010);
    MC68000_Context c{};
    c.regs.S = 1;
    c.regs.SR = 0x2700;
    c.regs.IMASK = 7;
    c.regs.PC = 0x1000;
    MC68000_SetRegs(&c);
    tm_set_opbase(0x1000);
    io_reads = 0;
    io_writes.clear();
    MC68000_Execute(1);
    EXPECT_EQ(io_reads, 0);
    EXPECT_EQ(io_writes, (std::vector<int>{0x10, 0}));
}

// Banks 1 and 2 are neighbours in the address space but lie in separate host buffers, so a fetch
// pointer cannot simply run on from 0x23FF to 0x2400.
const MemoryMapEntry two_banks[] = {
    {0x000000, 0x001FFF, MAP_RAM, nullptr, nullptr},
    {0x002000, 0x0023FF, MAP_BANK1, nullptr, nullptr},
    {0x002400, 0x0027FF, MAP_BANK2, nullptr, nullptr},
    {MAP_END, 0, MAP_NOP, nullptr, nullptr},
};

// cpu_bankbase holds raw pointers into the two vectors, so they must not be resized while a
// program runs.
struct Banks {
    std::vector<uint8_t> one = std::vector<uint8_t>(0x400), two = std::vector<uint8_t>(0x400);
    Banks() {
        case_machine();
        tm_start(two_banks, two_banks, 0x2000);
        cpu_bankbase[1] = one.data();
        cpu_bankbase[2] = two.data();
    }
    // Starts from a fresh context with all data registers zero; a test that needs other values
    // loads its own context.
    void run(uint32_t pc, int instructions) {
        MC68000_Context c{};
        c.regs.S = 1;
        c.regs.SR = 0x2700;
        c.regs.IMASK = 7;
        c.regs.PC = pc;
        MC68000_SetRegs(&c);
        tm_set_opbase(pc);
        MC68000_Execute(12 * instructions);
    }
};

// The NOP at 0x23FE ends bank 1, and the MOVE must come from the start of bank 2. Its 4 bytes take
// PC from 0x2400 to 0x2404.
TEST(BadPrograms, StraightLineIntoTheNextBankReadsThatBank) {
    Banks b;
    b.one[0x3FE] = 0x4E; // NOP at the top of bank 1
    b.one[0x3FF] = 0x71;
    const uint8_t move[] = {0x30, 0x3C, 0x12, 0x34}; // MOVE.W #0x1234,D0
    std::copy(std::begin(move), std::end(move), b.two.begin());
    b.run(0x23FE, 2);
    MC68000_Context c{};
    MC68000_GetRegs(&c);
    EXPECT_EQ(c.regs.D[0] & 0xFFFF, 0x1234u);
    EXPECT_EQ(c.regs.PC, 0x2404u);
}

TEST(BadPrograms, DbccFromTheTopOfABankReadsTheNextBank) {
    Banks b;
    const uint8_t dbf[] = {0x51, 0xC8, 0x00, 0x04}; // DBF D0 from 0x23FA: to 0x23FC + 4
    std::copy(std::begin(dbf), std::end(dbf), b.one.begin() + 0x3FA);
    const uint8_t move[] = {0x32, 0x3C, 0x9A, 0xBC}; // MOVE.W #0x9ABC,D1
    std::copy(std::begin(move), std::end(move), b.two.begin());
    MC68000_Context c{};
    c.regs.S = 1;
    c.regs.SR = 0x2700;
    c.regs.IMASK = 7;
    c.regs.PC = 0x23FA;
    // With 1 the counter drops to 0 and the branch is taken; from 0 it would reach -1 and fall
    // through.
    c.regs.D[0] = 1;
    MC68000_SetRegs(&c);
    tm_set_opbase(0x23FA);
    MC68000_Execute(12 * 2);
    MC68000_GetRegs(&c);
    EXPECT_EQ(c.regs.D[0], 0u);
    EXPECT_EQ(c.regs.D[1] & 0xFFFF, 0x9ABCu);
    EXPECT_EQ(c.regs.PC, 0x2404u);
}

TEST(BadPrograms, JumpIntoABankRepointsTheOpcodeBase) {
    Banks b;
    tm_poke16(0x1000, 0x4EF9); // JMP (0x2400).L
    tm_poke32(0x1002, 0x2400);
    const uint8_t move[] = {0x30, 0x3C, 0x56, 0x78}; // MOVE.W #0x5678,D0
    std::copy(std::begin(move), std::end(move), b.two.begin());
    b.run(0x1000, 2);
    MC68000_Context c{};
    MC68000_GetRegs(&c);
    // The current opcode element must be that of bank 2, not just the fetched data right.
    EXPECT_EQ(ophw, ELEM_BANK1 + 1);
    EXPECT_EQ(c.regs.D[0] & 0xFFFF, 0x5678u);
}

// The core checks no alignment, so the word at 0x23FF takes its high byte from the end of bank 1
// and its low byte from the start of bank 2. Together they make 0x4E71, and PC moves on to 0x2401.
TEST(BadPrograms, OddFetchInTheLastByteOfABlockStaysInside) {
    Banks b;
    b.one[0x3FF] = 0x4E; // a NOP split over the two blocks
    b.two[0x000] = 0x71;
    b.run(0x23FF, 1);
    EXPECT_EQ(MC68000_GetPC(), 0x2401);
}

} // namespace

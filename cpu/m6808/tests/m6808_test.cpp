// The 6800/6808 core on a test machine whose every access goes through the
// machine core's dispatch: RAM over 0x0000-0x7FFF, ROM over 0x8000-0xFFFF.
#include "cpu/m6808/m6808.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/tests/testkit.h"
#include "cpu/m6808/tests/asm_source.h"
#include "cpu/tests/one_cpu_fixture.h"

namespace {

// Runs small hand-assembled programs, a dasm-built program and a dasm-built opcode stream on one
// 6800/6808 CPU and compares registers, memory, cycle counts and log lines with worked-out
// results. A typical test writes code through mem, loads the whole CPU state with set_regs, runs a
// slice with m6808_execute and reads the state back with regs. Booting comes first, because it
// replaces the machine and the memory mem points at. The last test leaves the slicing to cpu_run
// and looks only at the memory afterwards.
const MemoryMapEntry m6800_read[] = {
    {0x0000, 0x7FFF, MAP_RAM, nullptr, nullptr},
    {0x8000, 0xFFFF, MAP_ROM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
// The tests fill 0x8000 and up through mem, which points straight into region 0, so loading code
// and vectors there does not depend on this table.
const MemoryMapEntry m6800_write[] = {
    {0x0000, 0x7FFF, MAP_RAM, nullptr, nullptr},
    {0x8000, 0xFFFF, MAP_ROM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
// For the cases that stack across the top of the address space.
const MemoryMapEntry all_ram[] = {
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

// A stack page behind a handler, so that a test sees whether pushes go
// through the dispatch; the rest is plain memory or, above a short region,
// a handler that stands in for ROM.
std::vector<int> stack_page_writes;
// Holds what the CPU reads at 0x8000-0xFFFF when region 0 may be only 0x8000 bytes long. The index
// is the address less 0x8000, so the reset vector at 0xFFFE sits at 0x7FFE.
uint8_t high_rom[0x8000];
int stack_page_r(int offset) { return offset & 0xFF; }
// Offsets count from the start of the map entry, so 0x7F00 is added back to record the CPU
// address. The value is dropped and mem is left alone, which lets a test tell a push through this
// handler from one straight into RAM.
void stack_page_w(int offset, int) { stack_page_writes.push_back(0x7F00 + offset); }
int high_rom_r(int offset) { return high_rom[offset]; }
const MemoryMapEntry short_read[] = {
    {0x0000, 0x7EFF, MAP_RAM, nullptr, nullptr},
    {0x7F00, 0x7FFF, stack_page_r, nullptr, nullptr},
    {0x8000, 0xFFFF, high_rom_r, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
// Only 0x7F00-0x7FFF has a recording handler, so a test must keep S inside that page for its
// pushes to be noticed.
const MemoryMapEntry short_write[] = {
    {0x0000, 0x7EFF, MAP_RAM, nullptr, nullptr},
    {0x7F00, 0x7FFF, stack_page_w, nullptr, nullptr},
    {0x8000, 0xFFFF, MAP_ROM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

constexpr uint8_t C = 0x01, V = 0x02, Z = 0x04, N = 0x08, I = 0x10, H = 0x20;
// Bits 6 and 7 of CC, which the core holds at 1. Each expected CC value has to include them: a CC
// loaded as 0x15 reads back as 0xD5.
constexpr uint8_t FIXED = 0xC0;

// Wraps the shared one-CPU fixture with this core's type number and its register record.
class M6808 : public cputest::OneCpuTest {
protected:
    // Each test starts on the plain RAM/ROM machine. One that needs another map calls boot again,
    // and anything it had put in mem before that is gone.
    void SetUp() override { boot(); }
    void TearDown() override {
        machine.reset();
        // The flag is a global outside the machine, so without this a fast-stack setting would
        // carry over into the next test.
        m6808_Flags = 0;
    }

    void boot(const MemoryMapEntry* rd = m6800_read, const MemoryMapEntry* wr = m6800_write,
              int region_size = 0x10000, int (*vblank)() = nullptr) {
        boot_cpu(CPU_M6808, rd, wr, region_size, vblank);
    }

    static M6808_RegisterSet regs() {
        M6808_RegisterSet r{};
        m6808_GetRegs(&r);
        return r;
    }
    // Replaces the whole state. With pending left at 0 it also drops a wait or a request left by
    // an earlier case, so cases in a loop do not affect each other. Wider arguments are cut to the
    // register's width.
    static void set_regs(int pc, int s, int x, int a, int b, int cc, int pending = 0) {
        M6808_RegisterSet r{};
        r.pc = static_cast<uint16_t>(pc);
        r.s = static_cast<uint16_t>(s);
        r.x = static_cast<uint16_t>(x);
        r.a = static_cast<uint8_t>(a);
        r.b = static_cast<uint8_t>(b);
        r.cc = static_cast<uint8_t>(cc);
        r.pending_interrupts = pending;
        m6808_SetRegs(&r);
    }
};

// ---- Flags --------------------------------------------------------------------

struct FlagCase {
    const char* name;
    std::vector<int> code;
    int a, b, x, cc;
    int want_a, want_b, want_cc;
};

TEST_F(M6808, FlagRules) {
    // Flags that must be cleared start out set, and flags that must be set start out clear, in
    // many of these rows. In "cpx", 0x1000 - 0x2000 gives 0xF000 with a borrow: N and C come on
    // while the Z and V given at the start go off. In "daa keeps c", the incoming C adds 0x60 to
    // 0x12, giving 0x72, and C stays.
    const FlagCase cases[] = {
        // Logic: V cleared, C and H kept.
        {"anda", {0x84, 0x8F}, 0xF0, 0, 0, FIXED | H | V | C, 0x80, 0, FIXED | H | N | C},
        {"tsta 0", {0x4D}, 0x00, 0, 0, FIXED | N | V | C, 0x00, 0, FIXED | Z | C},
        {"clra", {0x4F}, 0x55, 0, 0, FIXED | N | V | C, 0x00, 0, FIXED | Z},
        {"coma", {0x43}, 0x00, 0, 0, FIXED | V, 0xFF, 0, FIXED | N | C},
        // Subtract.
        {"nega 80", {0x40}, 0x80, 0, 0, FIXED, 0x80, 0, FIXED | N | V | C},
        {"nega 00", {0x40}, 0x00, 0, 0, FIXED | C, 0x00, 0, FIXED | Z},
        {"nega 01", {0x40}, 0x01, 0, 0, FIXED, 0xFF, 0, FIXED | N | C},
        {"suba 0-1", {0x80, 0x01}, 0x00, 0, 0, FIXED, 0xFF, 0, FIXED | N | C},
        {"cmpa 80-1", {0x81, 0x01}, 0x80, 0, 0, FIXED, 0x80, 0, FIXED | V},
        {"sbca borrow", {0x82, 0x05}, 0x10, 0, 0, FIXED | C, 0x0A, 0, FIXED},
        {"sba", {0x10}, 0x05, 0x06, 0, FIXED, 0xFF, 0x06, FIXED | N | C},
        {"cpx", {0x8C, 0x20, 0x00}, 0, 0, 0x1000, FIXED | Z | V, 0, 0, FIXED | N | C},
        {"subd", {0x83, 0x00, 0x01}, 0x80, 0x00, 0, FIXED, 0x7F, 0xFF, FIXED | V},
        // Add, with H from bit 4.
        {"adda 0f+1", {0x8B, 0x01}, 0x0F, 0, 0, FIXED, 0x10, 0, FIXED | H},
        {"adda 7f+1", {0x8B, 0x01}, 0x7F, 0, 0, FIXED, 0x80, 0, FIXED | H | N | V},
        {"adda ff+1", {0x8B, 0x01}, 0xFF, 0, 0, FIXED, 0x00, 0, FIXED | H | Z | C},
        {"adca carry", {0x89, 0x00}, 0x41, 0, 0, FIXED | C, 0x42, 0, FIXED},
        {"aba", {0x1B}, 0x0F, 0x01, 0, FIXED, 0x10, 0x01, FIXED | H},
        {"addd", {0xC3, 0x80, 0x00}, 0x80, 0x00, 0, FIXED | H, 0x00, 0x00, FIXED | H | Z | V | C},
        // Shifts and rotates: V = N ^ C, right shifts included.
        {"lsra 01", {0x44}, 0x01, 0, 0, FIXED, 0x00, 0, FIXED | Z | V | C},
        {"lsra 02", {0x44}, 0x02, 0, 0, FIXED | V | C, 0x01, 0, FIXED},
        {"asra 81", {0x47}, 0x81, 0, 0, FIXED, 0xC0, 0, FIXED | N | C},
        {"rora 02 c", {0x46}, 0x02, 0, 0, FIXED | C, 0x81, 0, FIXED | N | V},
        {"asla 40", {0x48}, 0x40, 0, 0, FIXED | C, 0x80, 0, FIXED | N | V},
        {"rola 80", {0x49}, 0x80, 0, 0, FIXED, 0x00, 0, FIXED | Z | V | C},
        {"lsrd 0001", {0x04}, 0x00, 0x01, 0, FIXED, 0x00, 0x00, FIXED | Z | V | C},
        {"asld 4000", {0x05}, 0x40, 0x00, 0, FIXED | C, 0x80, 0x00, FIXED | N | V},
        // INC and DEC at the sign boundary; C untouched.
        {"inca 7f", {0x4C}, 0x7F, 0, 0, FIXED | C, 0x80, 0, FIXED | N | V | C},
        {"inca ff", {0x4C}, 0xFF, 0, 0, FIXED, 0x00, 0, FIXED | Z},
        {"deca 80", {0x4A}, 0x80, 0, 0, FIXED | C, 0x7F, 0, FIXED | V | C},
        {"decb 00", {0x5A}, 0, 0x00, 0, FIXED, 0, 0xFF, FIXED | N},
        // DAA: never clears C.
        {"daa 0a", {0x19}, 0x0A, 0, 0, FIXED, 0x10, 0, FIXED},
        {"daa 9a", {0x19}, 0x9A, 0, 0, FIXED, 0x00, 0, FIXED | Z | C},
        {"daa keeps c", {0x19}, 0x12, 0, 0, FIXED | C, 0x72, 0, FIXED | C},
        {"daa h", {0x19}, 0x40, 0, 0, FIXED | H, 0x46, 0, FIXED | H},
        // MUL: Z and C only.
        {"mul", {0x3D}, 0x0F, 0x09, 0, FIXED | N | V, 0x00, 0x87, FIXED | N | V | C},
        {"mul 0", {0x3D}, 0x00, 0x09, 0, FIXED | C, 0x00, 0x00, FIXED | Z},
        // The unused bits of CC always read as 1.
        {"tap 00", {0x06}, 0x00, 0, 0, FIXED | I, 0x00, 0, FIXED},
        {"tpa", {0x07}, 0x00, 0, 0, FIXED | H | N, FIXED | H | N, 0, FIXED | H | N},
    };
    for (const FlagCase& c : cases) {
        std::vector<int> code = c.code;
        code.push_back(0x20); // BRA *, so that zero-cost forms stop too
        // The offset 0xFE is -2, counted from the byte after the branch, so it leads back to the
        // branch itself. The loop changes no register or flag the case checks.
        code.push_back(0xFE);
        for (size_t i = 0; i < code.size(); i++) mem[0x1000 + i] = static_cast<uint8_t>(code[i]);
        set_regs(0x1000, 0x7000, c.x, c.a, c.b, c.cc);
        // A budget of one cycle ends after the first instruction that costs more than that. A free
        // one leaves the budget whole, and the run goes on into the BRA.
        m6808_execute(1);
        const M6808_RegisterSet r = regs();
        EXPECT_EQ(r.a, c.want_a) << c.name;
        EXPECT_EQ(r.b, c.want_b) << c.name;
        EXPECT_EQ(r.cc, c.want_cc) << c.name << std::hex << " cc " << int(r.cc);
    }
}

// ---- Addressing and memory forms ------------------------------------------------

TEST_F(M6808, AddressingWrapsAndMemoryFormsReadOnceWriteOnce) {
    // Indexed X = 0xFFF0 + 0x20 reaches 0x0010.
    mem[0x0010] = 0x5A;
    poke(mem, 0x1000, {0xA6, 0x20});
    set_regs(0x1000, 0x7000, 0xFFF0, 0, 0, FIXED);
    m6808_execute(1);
    EXPECT_EQ(regs().a, 0x5A);

    // A 16-bit operand at 0x7FFF takes its low byte from 0x8000.
    mem[0x7FFF] = 0x12;
    // The operand lies across the border of two map entries: 0x12 comes from RAM and 0x34 from
    // ROM, high byte first.
    mem[0x8000] = 0x34;
    poke(mem, 0x1000, {0xFE, 0x7F, 0xFF}); // LDX extended
    set_regs(0x1000, 0x7000, 0, 0, 0, FIXED);
    m6808_execute(1);
    EXPECT_EQ(regs().x, 0x1234);

    // ASL of memory 0x80 writes 0x00 and sets C; AIM direct; TIM writes nothing.
    mem[0x0040] = 0x80;
    mem[0x0041] = 0xF3;
    mem[0x0042] = 0xF3;
    // AIM and TIM carry the immediate byte before the direct address, so 0x71 0x0F 0x41 ands the
    // byte at 0x41 with 0x0F: 0xF3 becomes 0x03. TIM forms the same result at 0x42 for the flags
    // only.
    poke(mem, 0x1000, {0x78, 0x00, 0x40, 0x71, 0x0F, 0x41, 0x7B, 0x0F, 0x42, 0x20, 0xFE});
    set_regs(0x1000, 0x7000, 0, 0, 0, FIXED);
    // Enough cycles for all three instructions; the closing BRA * uses up the rest without
    // touching the results.
    m6808_execute(100);
    EXPECT_EQ(mem[0x0040], 0x00);
    EXPECT_EQ(mem[0x0041], 0x03);
    EXPECT_EQ(mem[0x0042], 0xF3);
    EXPECT_EQ(regs().cc, FIXED | C); // TIM of 0x03: N, Z and V clear; C from the ASL

    // Store-immediate forms write into their own operand field (and cost
    // nothing, so a BRA * stops each run).
    poke(mem, 0x1000, {0x87, 0x00, 0x20, 0xFE});
    set_regs(0x1000, 0x7000, 0xBEEF, 0x77, 0, FIXED);
    m6808_execute(1);
    EXPECT_EQ(mem[0x1001], 0x77);
    // PC must step over the operand byte just written, or 0x77 would be run as an opcode.
    EXPECT_EQ(regs().pc, 0x1002);
    poke(mem, 0x1000, {0xCF, 0x00, 0x00, 0x20, 0xFE});
    set_regs(0x1000, 0x7000, 0xBEEF, 0x77, 0, FIXED);
    m6808_execute(1);
    // X is stored high byte first over the two operand bytes. N is then set because bit 15 of
    // 0xBEEF is set.
    EXPECT_EQ(mem[0x1001], 0xBE);
    EXPECT_EQ(mem[0x1002], 0xEF);
    EXPECT_EQ(regs().pc, 0x1003);
    EXPECT_EQ(regs().cc, FIXED | N);
}

// Each case puts a BRA * at both places the branch can lead to, so PC stays on the chosen one even
// when the branch itself costs nothing.
TEST_F(M6808, BranchesCostTheSameTakenOrNotAndBrnSkipsItsOffset) {
    struct Case {
        int op, cc, want_pc;
    } cases[] = {
        {0x27, FIXED, 0x1002},          // BEQ not taken
        {0x27, FIXED | Z, 0x1012},      // BEQ taken
        {0x21, FIXED | Z, 0x1002},      // BRN
        {0x2C, FIXED | N | V, 0x1012},  // BGE: N = V
        {0x2D, FIXED | N, 0x1012},      // BLT
        {0x2E, FIXED | N | V, 0x1012},  // BGT
        {0x2F, FIXED | Z, 0x1012},      // BLE
        {0x22, FIXED | C, 0x1002},      // BHI
    };
    for (const Case& c : cases) {
        // The offset counts from the byte after the two-byte branch: 0x1002 + 0x10 = 0x1012.
        poke(mem, 0x1000, {c.op, 0x10});
        poke(mem, 0x1002, {0x20, 0xFE});
        poke(mem, 0x1012, {0x20, 0xFE});
        set_regs(0x1000, 0x7000, 0, 0, 0, c.cc);
        const int ran = m6808_execute(1);
        EXPECT_EQ(regs().pc, c.want_pc) << std::hex << c.op;
        // BRN charges nothing, so its run goes on into the BRA * and the count would not be its
        // own.
        if (c.op != 0x21) {
            EXPECT_EQ(ran, 4) << std::hex << c.op;
        }
    }
}

// ---- Stack ----------------------------------------------------------------------

TEST_F(M6808, StackPointsAtTheNextFreeByte) {
    poke(mem, 0x1000, {0x36, 0x30}); // PSHA; TSX
    set_regs(0x1000, 0x01FF, 0, 0xAB, 0, FIXED);
    m6808_execute(2);
    EXPECT_EQ(mem[0x01FF], 0xAB);
    EXPECT_EQ(regs().s, 0x01FE);
    m6808_execute(1);
    // TSX gives S + 1, the address of the last byte pushed: 0x01FE + 1 = 0x01FF.
    EXPECT_EQ(regs().x, 0x01FF);

    poke(mem, 0x2000, {0xBD, 0x30, 0x00}); // JSR $3000
    poke(mem, 0x3000, {0x39});             // RTS
    set_regs(0x2000, 0x0200, 0, 0, 0, FIXED);
    m6808_execute(1);
    // The return address 0x2003 goes down low byte first, 0x03 at the old S and 0x20 below it, so
    // it reads high byte first in memory. RTS then brings S back to 0x0200.
    EXPECT_EQ(mem[0x0200], 0x03);
    EXPECT_EQ(mem[0x01FF], 0x20);
    EXPECT_EQ(regs().s, 0x01FE);
    EXPECT_EQ(regs().pc, 0x3000);
    m6808_execute(1);
    EXPECT_EQ(regs().pc, 0x2003);
    EXPECT_EQ(regs().s, 0x0200);

    // PSHX / PULB PULA: the low byte sits at the old S.
    poke(mem, 0x1000, {0x3C, 0x33, 0x32});
    set_regs(0x1000, 0x0300, 0x1234, 0, 0, FIXED);
    m6808_execute(20);
    // Pulling only reads the stack, so the bytes PSHX wrote can still be checked after both pulls.
    EXPECT_EQ(mem[0x0300], 0x34);
    EXPECT_EQ(mem[0x02FF], 0x12);
}

TEST_F(M6808, FrameWrapsAcrossTheTopOfMemory) {
    // The frame reaches 0xFFFD-0xFFFF, which is ROM in the default map, so this case needs RAM
    // everywhere. The vector and code are written after this call because it replaces mem.
    boot(all_ram, all_ram);
    vector(0xFFFA, 0x4000);
    poke(mem, 0x1000, {0x3F}); // SWI
    poke(mem, 0x4000, {0x20, 0xFE});
    // Seven pushes from S = 0x0003 fill 3, 2, 1, 0, 0xFFFF, 0xFFFE and 0xFFFD and leave S at
    // 0xFFFC. The SWI vector at 0xFFFA lies just below the frame and survives.
    set_regs(0x1000, 0x0003, 0x5678, 0x12, 0x34, FIXED);
    m6808_execute(1);
    // From S + 1 upwards: CC, B, A, X high, X low, PC high, PC low.
    const int want[] = {FIXED, 0x34, 0x12, 0x56, 0x78, 0x10, 0x01};
    for (int i = 0; i < 7; i++) EXPECT_EQ(mem[(0xFFFD + i) & 0xFFFF], want[i]) << i;
    EXPECT_EQ(regs().s, 0xFFFC);
    EXPECT_EQ(regs().pc, 0x4000);
    EXPECT_EQ(regs().cc, FIXED | I);
}

// ---- Execute loop -----------------------------------------------------------------

TEST_F(M6808, ExecuteCountsCyclesAndEndsSlicesEarly) {
    poke(mem, 0x1000, {0x08}); // INX: 4
    set_regs(0x1000, 0x7000, 0, 0, 0, FIXED);
    // Even a budget of 0 runs one instruction, as the count is looked at after it.
    EXPECT_EQ(m6808_execute(0), 4);

    poke(mem, 0x1000, {0x20, 0xFE});
    set_regs(0x1000, 0x7000, 0, 0, 0, FIXED);
    // 250 branches of 4 cycles bring the count to exactly 0, and one more still runs. A slice ends
    // only when the count falls below 0.
    EXPECT_EQ(m6808_execute(1000), 1004);

    poke(mem, 0x1000, {0x3E, 0x08}); // WAI
    set_regs(0x1000, 0x7000, 0, 0, 0, FIXED | I);
    // The wait uses up the 50 cycles of the slice and WAI's own 9 come on top. The INX behind it
    // must not run.
    EXPECT_EQ(m6808_execute(50), 59);
    EXPECT_EQ(regs().pc, 0x1001);
    EXPECT_EQ(regs().pending_interrupts, M6808_WAIT_WAI);
    // A slice that begins in the wait runs no instruction and reports its whole budget, leaving
    // the count at 0.
    EXPECT_EQ(m6808_execute(100), 100);
    EXPECT_EQ(m6808_ICount, 0);
    EXPECT_EQ(regs().pc, 0x1001);
}

TEST_F(M6808, UndefinedOpcodesAreLoggedAndSkipped) {
    poke(mem, 0x1000, {0x00, 0x01, 0x08}); // 0 cycles, 2 cycles, INX
    set_regs(0x1000, 0x7000, 0, 0, 0, FIXED);
    // The first opcode leaves the budget at 1 and the second takes it to -1, so the run stops in
    // front of the INX.
    EXPECT_EQ(m6808_execute(1), 2);
    EXPECT_EQ(regs().pc, 0x1002);
    EXPECT_EQ(log_lines("M6808: illegal opcode\n"), 2);
}

// Every opcode outside the stream is undefined to the core, and only those.
TEST_F(M6808, CoreRejectsExactlyTheOpcodesTheStreamLeavesOut) {
    const std::set<int> defined =
        asm_source::read_op_stream(OPS_BIN, OPS_SYM, OPS_SOURCE).opcodes();
    // Guards the loop below against an empty or cut-off stream, and fixes the number of rejected
    // opcodes at 256 - 233 = 23.
    ASSERT_EQ(defined.size(), 233u);
    for (int op = 0; op < 256; op++) {
        // INX everywhere else: wherever the opcode sends the CPU, the next
        // instruction is a defined one that ends the run.
        std::memset(mem, 0x08, 0x10000);
        mem[0x1000] = static_cast<uint8_t>(op);
        // The fill covers vectors and stack as well: SWI fetches 0x0808 from its vector and RTS
        // pulls 0x0808, and both find an INX there.
        set_regs(0x1000, 0x7000, 0x2000, 0, 0, FIXED | I);
        // The log is emptied for each opcode, so the count below belongs to this one alone.
        machine->clear_log();
        m6808_execute(1);
        EXPECT_EQ(log_lines("M6808: illegal opcode\n"), defined.count(op) ? 0 : 1) << std::hex << op;
    }
}

// ---- Interrupts -------------------------------------------------------------------

TEST_F(M6808, InterruptEntry) {
    struct Case {
        const char* name;
        int code;
        int cc;
        bool waiting;
        int vector; // 0: not entered
    } cases[] = {
        {"nmi", M6808_PENDING_NMI, FIXED, false, 0xFFFC},
        {"nmi masked", M6808_PENDING_NMI, FIXED | I, false, 0xFFFC},
        {"irq", M6808_PENDING_IRQ, FIXED, false, 0xFFF8},
        {"irq masked", M6808_PENDING_IRQ, FIXED | I, false, 0},
        {"oci", M6808_PENDING_OCI, FIXED, false, 0xFFF4},
        {"oci masked", M6808_PENDING_OCI, FIXED | I, false, 0},
        {"wai nmi", M6808_PENDING_NMI, FIXED, true, 0xFFFC},
        {"wai nmi masked", M6808_PENDING_NMI, FIXED | I, true, 0xFFFC},
        {"wai irq", M6808_PENDING_IRQ, FIXED, true, 0xFFF8},
        {"wai irq masked", M6808_PENDING_IRQ, FIXED | I, true, 0},
        {"wai oci", M6808_PENDING_OCI, FIXED, true, 0xFFF4},
        {"wai oci masked", M6808_PENDING_OCI, FIXED | I, true, 0},
    };
    vector(0xFFFC, 0x2000);
    vector(0xFFF8, 0x2100);
    vector(0xFFF4, 0x2200);
    for (int target : {0x2000, 0x2100, 0x2200}) poke(mem, target, {0x08}); // INX
    poke(mem, 0x1000, {0x08});
    for (const Case& c : cases) {
        // Clears the bytes around the stack top, so a frame left by the previous case cannot pass
        // for a new one.
        std::memset(mem + 0x6FF0, 0, 0x20);
        set_regs(0x1000, 0x7000, 0x5678, 0x12, 0x34, c.cc, c.waiting ? M6808_WAIT_WAI : 0);
        // The request comes after set_regs, which would otherwise overwrite the pending bits.
        m6808_Cause_Interrupt(c.code);
        const int ran = m6808_execute(1);
        const M6808_RegisterSet r = regs();
        if (c.vector == 0) {
            if (c.waiting) {
                // A masked request does not end the wait: no instruction runs, the one-cycle
                // budget is reported and both bits stay.
                EXPECT_EQ(ran, 1) << c.name;
                EXPECT_EQ(r.pc, 0x1000) << c.name;
                EXPECT_EQ(r.pending_interrupts, c.code | M6808_WAIT_WAI) << c.name;
            } else {
                // Running code goes on past a masked request: the INX runs for 4 cycles and the
                // request stays for later.
                EXPECT_EQ(ran, 4) << c.name;
                EXPECT_EQ(r.pc, 0x1001) << c.name;
                EXPECT_EQ(r.pending_interrupts, c.code) << c.name;
            }
            EXPECT_EQ(r.s, 0x7000) << c.name;
            continue;
        }
        const int target = (mem[c.vector] << 8) | mem[c.vector + 1];
        // Entry costs 19 whether or not the CPU was waiting, and one instruction of the handler
        // runs even though the budget is already spent.
        EXPECT_EQ(ran, 19 + 4) << c.name; // entry, then the handler's first instruction
        EXPECT_EQ(r.pc, target + 1) << c.name;
        EXPECT_EQ(r.s, 0x7000 - 7) << c.name;
        EXPECT_EQ(r.cc, c.cc | I) << c.name;
        EXPECT_EQ(r.pending_interrupts, 0) << c.name;
        // The pushed CC is the one from before entry set I. The seven bytes lie at 0x6FFA-0x7000,
        // with S one below at 0x6FF9.
        const int frame[] = {c.cc, 0x34, 0x12, 0x56, 0x78, 0x10, 0x00};
        for (int i = 0; i < 7; i++) EXPECT_EQ(mem[0x7000 - 6 + i], frame[i]) << c.name << " " << i;
    }
}

TEST_F(M6808, InterruptPriorityAndRequestsThatChangeNothing) {
    vector(0xFFFC, 0x2000);
    vector(0xFFF8, 0x2100);
    poke(mem, 0x2000, {0x08});
    poke(mem, 0x2100, {0x08});

    // NMI first; its I then blocks the IRQ, which stays pending.
    set_regs(0x1000, 0x7000, 0, 0, 0, FIXED, M6808_PENDING_NMI | M6808_PENDING_IRQ);
    m6808_execute(1);
    EXPECT_EQ(regs().pc, 0x2001);
    EXPECT_EQ(regs().pending_interrupts, M6808_PENDING_IRQ);
    // IRQ before OCI.
    set_regs(0x1000, 0x7000, 0, 0, 0, FIXED, M6808_PENDING_IRQ | M6808_PENDING_OCI);
    m6808_execute(1);
    EXPECT_EQ(regs().pc, 0x2101);
    EXPECT_EQ(regs().pending_interrupts, M6808_PENDING_OCI);

    // Code 0 leaves a wait alone, even with I clear.
    set_regs(0x1000, 0x7000, 0, 0, 0, FIXED, M6808_WAIT_WAI);
    m6808_Cause_Interrupt(0);
    EXPECT_EQ(regs().pending_interrupts, M6808_WAIT_WAI);
    // The wait is still on: the 30 cycles are used up and nothing runs.
    EXPECT_EQ(m6808_execute(30), 30);

    // Reset ends the wait and clears every request.
    vector(0xFFFE, 0x1000);
    poke(mem, 0x1000, {0x08});
    set_regs(0x1234, 0x7000, 0x4321, 1, 2, FIXED, M6808_WAIT_WAI | M6808_PENDING_IRQ);
    // Reset takes PC from the vector at 0xFFFE, clears A and B and sets I, but keeps S and X.
    m6808_reset();
    M6808_RegisterSet r = regs();
    EXPECT_EQ(r.pending_interrupts, 0);
    EXPECT_EQ(r.cc, FIXED | I);
    EXPECT_EQ(r.pc, 0x1000);
    EXPECT_EQ(r.s, 0x7000);
    EXPECT_EQ(r.x, 0x4321);
    EXPECT_EQ(r.a, 0);
    EXPECT_EQ(r.b, 0);
    EXPECT_EQ(m6808_execute(1), 4);
}

TEST_F(M6808, WaitEndsOnlyForWhatTheMaskLetsThrough) {
    vector(0xFFFC, 0x2000);
    poke(mem, 0x1000, {0x3E});       // WAI
    poke(mem, 0x2000, {0x08});       // NMI handler: INX
    set_regs(0x1000, 0x7000, 0, 0, 0, FIXED | I);
    m6808_execute(50);
    m6808_Cause_Interrupt(M6808_PENDING_IRQ);
    EXPECT_EQ(regs().pending_interrupts, M6808_WAIT_WAI | M6808_PENDING_IRQ);
    EXPECT_EQ(m6808_execute(100), 100);
    m6808_Cause_Interrupt(M6808_PENDING_NMI);
    // The wait bit is already gone when m6808_Cause_Interrupt returns, before the next slice
    // starts.
    EXPECT_EQ(regs().pending_interrupts & M6808_WAIT_WAI, 0);
    EXPECT_EQ(m6808_execute(1), 19 + 4);
    EXPECT_EQ(regs().pc, 0x2001);
    EXPECT_EQ(mem[0x7000], 0x01); // return address: the byte after WAI
    EXPECT_EQ(mem[0x6FFF], 0x10);
}

TEST_F(M6808, RegisterRecordRoundTrips) {
    // No instruction runs between setting and reading, so each field must come back as given,
    // apart from the fixed bits of CC.
    set_regs(0x1234, 0x5678, 0x9ABC, 0xDE, 0xF0, 0x15, M6808_WAIT_WAI | M6808_PENDING_OCI);
    const M6808_RegisterSet r = regs();
    EXPECT_EQ(r.pc, 0x1234);
    EXPECT_EQ(r.s, 0x5678);
    EXPECT_EQ(r.x, 0x9ABC);
    EXPECT_EQ(r.a, 0xDE);
    EXPECT_EQ(r.b, 0xF0);
    EXPECT_EQ(r.cc, 0x15 | FIXED);
    EXPECT_EQ(r.pending_interrupts, M6808_WAIT_WAI | M6808_PENDING_OCI);
    EXPECT_EQ(m6808_GetPC(), 0x1234);
}

// ---- Programs that would never charge a cycle ------------------------------------

TEST_F(M6808, ZeroCostProgramsStillEndTheSlice) {
    // These programs never lower the cycle count, so a loop that waited for it to run out would
    // not return. The third jumps to 0x0050 from 0x0050 and pushes a return address each time
    // round.
    struct Case {
        const char* name;
        int fill;
        std::vector<int> at_0050;
    } cases[] = {
        {"0x00 fill", 0x00, {}},
        {"BRN pairs", 0x21, {}},
        {"JSR direct to itself", 0x00, {0x9D, 0x50}},
    };
    for (const Case& c : cases) {
        std::memset(mem, c.fill, 0x10000);
        for (size_t i = 0; i < c.at_0050.size(); i++) mem[0x50 + i] = static_cast<uint8_t>(c.at_0050[i]);
        set_regs(0x0050, 0x7000, 0, 0, 0, FIXED | I);
        // The full budget has to be reported although nothing was charged, so that a caller adding
        // up cycles still moves on.
        EXPECT_EQ(m6808_execute(10000), 10000) << c.name;
        EXPECT_EQ(m6808_execute(10000), 10000) << c.name; // counts again each call
    }
}

// ---- Stack accessors --------------------------------------------------------------

TEST_F(M6808, FastStackOnlyOverAWholeAddressSpaceRegion) {
    // The reset below reads its vector through high_rom_r, since region 0 may end at 0x7FFF.
    high_rom[0x7FFE] = 0x10; // reset vector 0x1000
    high_rom[0x7FFF] = 0x00;
    for (int region_size : {0x8000, 0x10000}) {
        boot(short_read, short_write, region_size);
        // The flag is in place before the reset and the run. It only asks for the fast stack; the
        // size of region 0 decides whether pushes really bypass the handler.
        m6808_Flags = M6808_FAST_STACK;
        m6808_reset();
        stack_page_writes.clear();
        poke(mem, 0x1000, {0x36}); // PSHA
        set_regs(0x1000, 0x7F80, 0, 0x42, 0, FIXED | I);
        m6808_execute(1);
        // With a 0x8000-byte region the push still goes through stack_page_w, despite the flag.
        if (region_size < 0x10000) {
            EXPECT_EQ(stack_page_writes, std::vector<int>{0x7F80}) << "slow stack expected";
        } else {
            EXPECT_TRUE(stack_page_writes.empty()) << "fast stack expected";
            EXPECT_EQ(mem[0x7F80], 0x42);
        }
    }
}

// ---- The test program ----------------------------------------------------------------

TEST_F(M6808, ProgramRunsThroughRowFiveToItsEnd) {
    const auto image = asm_source::read_binary(PROG_BIN);
    const auto symbols = asm_source::read_symbols(PROG_SYM);
    ASSERT_EQ(image.size(), 0x2000u);
    // The 0x2000 bytes fill 0xE000-0xFFFF, vectors included, so they must be in place before
    // row.reset fetches the start address.
    std::memcpy(mem + 0xE000, image.data(), image.size());
    const CpuInterface& row = cpuintf[CPU_M6808];
    row.reset();
    const int done = symbols.at("done");
    bool nmi_sent = false;
    M6808_RegisterSet r{};
    // At most 1000 slices of 500 cycles, so a program that goes astray fails the checks below and
    // does not hang the test.
    for (int slice = 0; slice < 1000; slice++) {
        row.execute(500);
        row.get_regs(&r);
        if (r.pending_interrupts & M6808_WAIT_WAI) {
            // One NMI is sent, at the first wait. A second wait ends the loop with the wait bit
            // still set, which the check on pending_interrupts then reports.
            if (nmi_sent) break;
            row.cause_interrupt(row.int_nmi);
            nmi_sent = true;
        } else if (nmi_sent && row.get_pc() == done) {
            break;
        }
    }
    ASSERT_TRUE(nmi_sent) << "never waited";
    ASSERT_EQ(r.pending_interrupts, 0);
    ASSERT_EQ(row.get_pc(), done);

    EXPECT_EQ(mem[0x10], 0x25 + 0x17);
    const int after_swi = symbols.at("after_swi");
    // SWI's frame as the program copied it: CC 0xD0 is FIXED with I, then B, A, X and the address
    // after the SWI, high byte first.
    const int frame[] = {0xD0, 0x34, 0x12, 0x56, 0x78, after_swi >> 8, after_swi & 0xFF};
    for (int i = 0; i < 7; i++) EXPECT_EQ(mem[0x11 + i], frame[i]) << "frame byte " << i;
    EXPECT_EQ(mem[0x18], 0x12);
    EXPECT_EQ(mem[0x19], 0x99);

    const int table = symbols.at("table") - 0xE000;
    const uLong crc = crc32(0L, image.data() + table, 256);
    // The program's CRC lies high byte first. The unsigned mask keeps the value at 32 bits: a top
    // byte of 0x80 or more makes the int negative, and it would be widened with its sign for the
    // compare.
    EXPECT_EQ((mem[0x20] << 24 | mem[0x21] << 16 | mem[0x22] << 8 | mem[0x23]) & 0xFFFFFFFFu, crc);

    auto bcd_value = [](const unsigned char* p) {
        long v = 0;
        // Each byte holds two decimal digits, so 0x12 0x34 0x56 0x78 gives 12345678.
        for (int i = 0; i < 4; i++) v = v * 100 + (p[i] >> 4) * 10 + (p[i] & 15);
        return v;
    };
    const long sum = bcd_value(&image[symbols.at("bcd1") - 0xE000]) +
                     bcd_value(&image[symbols.at("bcd2") - 0xE000]);
    EXPECT_EQ(bcd_value(mem + 0x24), sum % 100000000);
    // The carry out of the eight digits goes into a byte of its own. It can be 1 at most, since
    // 99999999 + 99999999 = 199999998.
    EXPECT_EQ(mem[0x28], sum / 100000000);

    auto word = [&](int a) { return mem[a] << 8 | mem[a + 1]; };
    EXPECT_EQ(word(0x2A), 0x0F * 0x09);
    EXPECT_EQ(word(0x2C), (0x1234 + 0x8765) & 0xFFFF);
    // The difference is negative and wraps to 16 bits: 0x1234 - 0x2345 = 0xEEEF.
    EXPECT_EQ(word(0x2E), (0x1234 - 0x2345) & 0xFFFF);
    EXPECT_EQ(word(0x30), (0x4321 << 1) & 0xFFFF);
    EXPECT_EQ(word(0x32), 0xABCD);
    EXPECT_EQ(word(0x34), 0x1357);
    EXPECT_EQ(word(0x36), 0x10F0 + 0x20);
    EXPECT_EQ(mem[0x38], 0xF5 & 0x3C);
    EXPECT_EQ(mem[0x39], 0xF5 | 0x0A);
    EXPECT_EQ(mem[0x3A], 0xF5 ^ 0xFF);
    EXPECT_EQ(mem[0x3B], 0xF5);
    EXPECT_EQ(mem[0x3C], FIXED | I | N);
    // LSRA 0x01, ASRA 0x81, RORA 0x02 with C, then TAP of 0.
    EXPECT_EQ(mem[0x40], FIXED | I | Z | V | C);
    // V is N ^ C after a shift. ASRA of 0x81 gives 0xC0 with both set, so V is clear; the LSRA
    // before and the RORA after set just one of the two.
    EXPECT_EQ(mem[0x41], FIXED | I | N | C);
    EXPECT_EQ(mem[0x42], FIXED | I | N | V);
    EXPECT_EQ(mem[0x43], FIXED);
    EXPECT_EQ(mem[0x50], 1);
}

// ---- The opcode stream ----------------------------------------------------------------

TEST_F(M6808, EachInstructionOfTheStreamEndsOnTheNextLabel) {
    const auto stream = asm_source::read_op_stream(OPS_BIN, OPS_SYM, OPS_SOURCE);
    const auto& image = stream.image;
    const auto& lines = stream.lines;
    const int origin = stream.origin;
    ASSERT_EQ(lines.size(), 234u); // 233 opcodes and the end label
    constexpr int top = 0x7F00;
    // Stops one short, as the end label only gives the last instruction its next address.
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        std::memset(mem, 0, 0x10000);
        // The image is copied afresh on each pass, because the instruction may write to memory and
        // the BRA * covers the start of the one after it.
        std::memcpy(mem + origin, image.data(), image.size());
        const int at = stream.address(i);
        const int next = stream.address(i + 1);
        const int op = mem[at];
        // A BRA * at the next label stops zero-cost instructions there too.
        poke(mem, next, {0x20, 0xFE});
        int x = 0x4000;
        if (op == 0x6E || op == 0xAD) x = next; // indexed jump and call, offset 0
        int s = top;
        if (op == 0x39) { // RTS
            // RTS pulls from S + 1 upwards, high byte first, so S starts two below the address
            // bytes.
            s = top - 2;
            mem[top - 1] = static_cast<uint8_t>(next >> 8);
            mem[top] = static_cast<uint8_t>(next);
        }
        if (op == 0x3B) { // RTI: CC, B, A, X, PC
            s = top - 7;
            const int frame[] = {FIXED | I, 0, 0, 0x40, 0x00, next >> 8, next & 0xFF};
            // The first pull reads top - 6, one above S. The X bytes are 0x40 and 0x00, the same
            // 0x4000 that X starts with.
            for (int k = 0; k < 7; k++) mem[top - 6 + k] = static_cast<uint8_t>(frame[k]);
        }
        // Sends SWI to the next label too. Jumps and branches that take their target from their
        // own operand get no such help, so the source has to aim them there.
        vector(0xFFFA, next); // SWI
        set_regs(at, s, x, 0, 0, FIXED | I);
        m6808_execute(1);
        EXPECT_EQ(regs().pc, next) << lines[i].label << " " << lines[i].mnemonic;
    }
}

// ---- Under the scheduler ------------------------------------------------------------------

TEST_F(M6808, SchedulerDeliversOneNmiPerFrameToAWaitLoop) {
    boot(m6800_read, m6800_write, 0x10000, nmi_interrupt);
    // The offset 0xFD is -3, from 0x8004 back to the WAI at 0x8001. SEI does not matter to the
    // NMI, which the mask does not hold back.
    poke(mem, 0x8000, {0x0F, 0x3E, 0x20, 0xFD}); // SEI; loop: WAI; BRA loop
    // RTI returns to the BRA behind the WAI, so each NMI adds one to 0x0010 and the CPU waits
    // again.
    poke(mem, 0x8100, {0x7C, 0x00, 0x10, 0x3B}); // INC $0010; RTI
    // This test sets no registers, so the CPU gets its start address from this vector.
    vector(0xFFFE, 0x8000);
    vector(0xFFFC, 0x8100);
    double_frames_to_run = 60;
    cpu_run();
    // A global, put back so that later tests in the same process do not see it.
    double_frames_to_run = 0;
    // A lost NMI or one taken twice in a frame would move the count away from 60.
    EXPECT_EQ(mem[0x10], 60);
}

} // namespace

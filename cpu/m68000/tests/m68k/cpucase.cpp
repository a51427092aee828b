/*
 * Runs one table row on the emulated CPU and compares the outcome. The checker calls the runner,
 * which prepares the vectors, lays the row's registers over the defaults, writes code and then
 * data into memory, and executes step by step. CPU registers and machine memory are shared by all
 * rows, so each run loads a complete context before executing.
 */
#include "cpu/m68000/tests/m68k/cpucase.h"

#include <cstdio>

namespace {

void poke(uint32_t a, uint32_t v, int bytes) {
    uint8_t* m = tm_memory();
    // Big-endian, last byte first: 0x1234 at 0x1000 puts 0x34 at 0x1001, then 0x12 at 0x1000.
    // Addresses wrap at 24 bits.
    for (int i = bytes - 1; i >= 0; --i) {
        m[(a + static_cast<uint32_t>(i)) & 0xFFFFFF] = static_cast<uint8_t>(v);
        v >>= 8;
    }
}

uint32_t peek(uint32_t a, int bytes) {
    const uint8_t* m = tm_memory();
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | m[(a + static_cast<uint32_t>(i)) & 0xFFFFFF];
    return v;
}

// X comes from its own field; N, Z, V and C come from the stored word, so GetRegs must have filled
// the context.
uint32_t composed_sr(const MC68000_Context& c) {
    return static_cast<uint32_t>(c.regs.T1 << 15 | c.regs.T0 << 14 | c.regs.S << 13 | c.regs.M << 12 |
                                 (c.regs.IMASK & 7) << 8 | c.regs.X << 4) |
           (c.regs.SR & 0xFu);
}

uint32_t reg_of(const MC68000_Context& c, int r) {
    if (r <= D7) return c.regs.D[r];
    if (r <= A7) return c.regs.A[r - A0];
    switch (r) {
    case SR: return composed_sr(c);
    case SRWORD: return c.regs.SR;
    case USP: return c.regs.USP;
    case ISP: return c.regs.ISP;
    case PC: return c.regs.PC;
    case PENDING: return static_cast<uint32_t>(c.pending_interrupts);
    default: return 0;
    }
}

} // namespace

uint32_t ccr_of(const MC68000_Context& c) { return composed_sr(c) & 0x1F; }

void case_machine() {
    static bool ready = false;
    tm_start();
    // Vectors 0 and 1 are skipped because reset takes the stack pointer and PC from them.
    for (int n = 2; n < 256; ++n) tm_poke32(4u * static_cast<uint32_t>(n), vec(n));
    tm_poke32(0, 0x8000);
    tm_poke32(4, 0x1000);
    if (!ready) {
        MC68000_Reset();
        ready = true;
    }
}

MC68000_Context run_case(const Case& cs) {
    case_machine();
    MC68000_Context c{};
    c.regs.A[7] = 0x8000;
    c.regs.USP = 0x7000;
    uint32_t sr = 0x2700;
    c.regs.PC = cs.pc;
    for (const RegVal& r : cs.regs) {
        if (r.reg <= D7) c.regs.D[r.reg] = r.value;
        else if (r.reg <= A7) c.regs.A[r.reg - A0] = r.value;
        else if (r.reg == SR) sr = r.value;
        else if (r.reg == USP) c.regs.USP = r.value;
        else if (r.reg == ISP) c.regs.ISP = r.value;
        else if (r.reg == PC) c.regs.PC = r.value;
        else if (r.reg == PENDING) c.pending_interrupts = static_cast<int32_t>(r.value);
    }
    c.regs.SR = static_cast<uint16_t>(sr);
    c.regs.T1 = (sr >> 15) & 1;
    c.regs.S = (sr >> 13) & 1;
    c.regs.X = (sr >> 4) & 1;
    c.regs.IMASK = static_cast<int32_t>((sr >> 8) & 7);
    // Read after the overrides, so a PC given in the row also moves the code.
    uint32_t a = c.regs.PC;
    for (uint16_t w : cs.code) {
        poke(a, w, 2);
        a += 2;
    }
    // Written after the code, so overlapping data wins.
    for (const MemVal& m : cs.mem) poke(m.addr, m.value, m.bytes);
    MC68000_SetRegs(&c);
    for (int i = 0; i < cs.steps; ++i) {
        MC68000_GetRegs(&c);
        // The previous step may have jumped, so the fetch base follows the PC each time.
        tm_set_opbase(c.regs.PC);
        MC68000_Execute(1);
    }
    MC68000_GetRegs(&c);
    return c;
}

void check_case(const Case& cs) {
    SCOPED_TRACE(cs.what);
    const MC68000_Context c = run_case(cs);
    for (const RegVal& r : cs.want) {
        char name[16];
        std::snprintf(name, sizeof name, "reg %d", r.reg);
        EXPECT_EQ(reg_of(c, r.reg), r.value) << name;
    }
    for (const MemVal& m : cs.want_mem)
        EXPECT_EQ(peek(m.addr, m.bytes), m.value) << "memory at " << std::hex << m.addr;
    if (cs.vector >= 0) {
        EXPECT_EQ(c.regs.PC, vec(cs.vector)) << "vector";
    } else {
        // 256 vectors of four bytes span 0x400.
        EXPECT_FALSE(c.regs.PC >= VEC_BASE && c.regs.PC < VEC_BASE + 0x400) << "took a vector";
    }
}

// Motorola 6809 interpreter: registers, reset, interrupt entry, the execute
// loop, the instruction set and the indexed postbyte.
#include "cpu/M6809/m6809.h"

#include <array>
#include <cstdio>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"

// The register set has to fit the space reserved for a CPU's context, so a field added to it is
// checked here at build time.
static_assert(sizeof(M6809_RegisterSet) <= CPU_CONTEXT_SIZE);

// Cycles left in the current slice. m6809_execute loads it, instructions and interrupt entries
// take their cost from it, and waiting or idle instructions set it to 0 to end the slice early.
int m6809_ICount = 50000;
int m6809_Flags = 0;

namespace {

constexpr uint8_t CC_C = 0x01;
constexpr uint8_t CC_V = 0x02;
constexpr uint8_t CC_Z = 0x04;
constexpr uint8_t CC_N = 0x08;
constexpr uint8_t CC_I = 0x10;
constexpr uint8_t CC_H = 0x20;
constexpr uint8_t CC_F = 0x40;
constexpr uint8_t CC_E = 0x80;

// A pass of the loop that costs nothing this many times in a row ends the
// slice, so that memory full of undefined opcodes cannot hang the scheduler.
constexpr int FREE_PASS_LIMIT = 256;

// The live registers. A and B exist only as the high and low byte of dbreg, so a 16-bit write
// changes both. eaddr carries the effective address from the decoding step to the instruction that
// uses it.
uint16_t pcreg, ureg, sreg, xreg, yreg, dbreg, eaddr;
uint8_t dpreg, cc;
// Holds requests (IRQ, FIRQ, NMI), the two wait states and the mark that CWAI has already stacked
// its frame. The loop calls Interrupt whenever it is not zero.
int32_t pending_interrupts;

// ---- Cycle tables ----------------------------------------------------------
// 0xFF: prefix; bit 7: an indexed postbyte follows; bits 0-6: cycles.
constexpr uint8_t cycles1[256] = {
    0x06,0x00,0x00,0x06,0x06,0x00,0x06,0x06,0x06,0x06,0x06,0x00,0x06,0x06,0x03,0x06,
    0xFF,0xFF,0x02,0x02,0x00,0x00,0x05,0x09,0x00,0x02,0x03,0x00,0x03,0x02,0x08,0x07,
    0x03,0x03,0x03,0x03,0x03,0x03,0x03,0x03,0x03,0x03,0x03,0x03,0x03,0x03,0x03,0x03,
    0x84,0x84,0x84,0x84,0x05,0x05,0x05,0x05,0x00,0x05,0x03,0x06,0x00,0x0B,0x00,0x13,
    0x02,0x00,0x00,0x02,0x02,0x00,0x02,0x02,0x02,0x02,0x02,0x00,0x02,0x02,0x00,0x02,
    0x02,0x00,0x00,0x02,0x02,0x00,0x02,0x02,0x02,0x02,0x02,0x00,0x02,0x02,0x00,0x02,
    0x86,0x80,0x80,0x86,0x86,0x80,0x86,0x86,0x86,0x86,0x86,0x80,0x86,0x86,0x83,0x86,
    0x07,0x00,0x00,0x07,0x07,0x00,0x07,0x07,0x07,0x07,0x07,0x00,0x07,0x07,0x04,0x07,
    0x02,0x02,0x02,0x04,0x02,0x02,0x02,0x02,0x02,0x02,0x02,0x02,0x04,0x07,0x03,0x00,
    0x04,0x04,0x04,0x06,0x04,0x04,0x04,0x04,0x04,0x04,0x04,0x04,0x06,0x07,0x05,0x05,
    0x84,0x84,0x84,0x86,0x84,0x84,0x84,0x84,0x84,0x84,0x84,0x84,0x86,0x87,0x85,0x85,
    0x05,0x05,0x05,0x07,0x05,0x05,0x05,0x05,0x05,0x05,0x05,0x05,0x07,0x08,0x06,0x06,
    0x02,0x02,0x02,0x04,0x02,0x02,0x02,0x02,0x02,0x02,0x02,0x02,0x03,0x00,0x03,0x03,
    0x04,0x04,0x04,0x06,0x04,0x04,0x04,0x04,0x04,0x04,0x04,0x04,0x05,0x05,0x05,0x05,
    0x84,0x84,0x84,0x86,0x84,0x84,0x84,0x84,0x84,0x84,0x84,0x84,0x85,0x85,0x85,0x85,
    0x05,0x05,0x05,0x07,0x05,0x05,0x05,0x05,0x05,0x05,0x05,0x05,0x06,0x06,0x06,0x06,
};

// The second byte after 0x10 or 0x11.
constexpr uint8_t cycles2[256] = {
    0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,
    0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,
    0x00,0x05,0x06,0x06,0x06,0x06,0x06,0x06,0x06,0x06,0x06,0x06,0x06,0x06,0x06,0x06,
    0x80,0x80,0x80,0x80,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x14,
    0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,
    0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,
    0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,
    0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,
    0x00,0x00,0x00,0x05,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x05,0x00,0x04,0x00,
    0x00,0x00,0x00,0x07,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x07,0x00,0x06,0x06,
    0x80,0x80,0x80,0x87,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x87,0x80,0x86,0x86,
    0x00,0x00,0x00,0x08,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x08,0x00,0x07,0x07,
    0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x04,0x00,
    0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x06,0x06,
    0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x86,0x86,
    0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x00,0x07,0x07,
};

// N, Z and V after an 8-bit increment and decrement, by result.
constexpr auto make_flags8(bool increment) {
    std::array<uint8_t, 256> t{};
    for (int r = 0; r < 256; r++) {
        uint8_t f = 0;
        if (r == 0) f |= CC_Z;
        if (r & 0x80) f |= CC_N;
        // Signed overflow shows in the result alone: an increment gives 0x80 only from 0x7F, and a
        // decrement gives 0x7F only from 0x80.
        if (increment ? r == 0x80 : r == 0x7F) f |= CC_V;
        t[r] = f;
    }
    return t;
}
constexpr auto flags8i = make_flags8(true);
constexpr auto flags8d = make_flags8(false);

// ---- Stack accessors -------------------------------------------------------
int rd_slow(int a) { return cpu_readmem16(a & 0xFFFF); }
// Words are big-endian and each byte address wraps separately, so a word at 0xFFFF takes its low
// byte from 0x0000.
int rd_slow_wd(int a) { return (cpu_readmem16(a & 0xFFFF) << 8) | cpu_readmem16((a + 1) & 0xFFFF); }
void wr_slow(int a, int v) { cpu_writemem16(a & 0xFFFF, v & 0xFF); }
void wr_slow_wd(int a, int v) {
    cpu_writemem16(a & 0xFFFF, (v >> 8) & 0xFF);
    cpu_writemem16((a + 1) & 0xFFFF, v & 0xFF);
}
// The fast versions index RAM directly and so bypass the memory handlers; select_accessors decides
// when they may be used.
int rd_fast(int a) { return RAM[a & 0xFFFF]; }
int rd_fast_wd(int a) { return (RAM[a & 0xFFFF] << 8) | RAM[(a + 1) & 0xFFFF]; }
void wr_fast(int a, int v) { RAM[a & 0xFFFF] = static_cast<unsigned char>(v); }
void wr_fast_wd(int a, int v) {
    RAM[a & 0xFFFF] = static_cast<unsigned char>(v >> 8);
    RAM[(a + 1) & 0xFFFF] = static_cast<unsigned char>(v);
}

// One set per stack pointer, so S and U can be switched to direct RAM access independently. The
// slow versions are in place until a reset selects others.
int (*rd_s_handler)(int) = rd_slow;
int (*rd_s_handler_wd)(int) = rd_slow_wd;
void (*wr_s_handler)(int, int) = wr_slow;
void (*wr_s_handler_wd)(int, int) = wr_slow_wd;
int (*rd_u_handler)(int) = rd_slow;
int (*rd_u_handler_wd)(int) = rd_slow_wd;
void (*wr_u_handler)(int, int) = wr_slow;
void (*wr_u_handler_wd)(int, int) = wr_slow_wd;

// The stack pointer is lowered before the write and raised after the read, so it points at the
// last byte pushed. A word goes in with its high byte at the lower address.
void push_s8(int v) { sreg -= 1; wr_s_handler(sreg, v); }
void push_s16(int v) { sreg -= 2; wr_s_handler_wd(sreg, v); }
int pull_s8() { int v = rd_s_handler(sreg); sreg += 1; return v; }
int pull_s16() { int v = rd_s_handler_wd(sreg); sreg += 2; return v; }

// ---- Register and memory helpers ---------------------------------------------
uint8_t areg() { return static_cast<uint8_t>(dbreg >> 8); }
uint8_t breg() { return static_cast<uint8_t>(dbreg); }
void set_a(int v) { dbreg = static_cast<uint16_t>((dbreg & 0x00FF) | ((v & 0xFF) << 8)); }
void set_b(int v) { dbreg = static_cast<uint16_t>((dbreg & 0xFF00) | (v & 0xFF)); }

// Jumps go through here because the opcode base has to follow PC into another memory area. The
// plain pcreg++ of operand fetches leaves the base as it is.
void set_pc(int v) {
    pcreg = static_cast<uint16_t>(v);
    update_opbase16(pcreg);
}

// Operands, and the indexed postbyte with them, are read from OP_RAM, while the loop takes opcodes
// from OP_ROM; the two may point at different images.
int imm8() { return OP_RAM[pcreg++]; }
// Two statements, because the order of two pcreg++ within one expression would not be fixed and
// the high byte has to come first.
int imm16() {
    int hi = OP_RAM[pcreg++];
    return (hi << 8) | OP_RAM[pcreg++];
}

int rd8(int a) { return cpu_readmem16(a & 0xFFFF); }
int rd16(int a) { return (cpu_readmem16(a & 0xFFFF) << 8) | cpu_readmem16((a + 1) & 0xFFFF); }
void wr8(int a, int v) { cpu_writemem16(a & 0xFFFF, v & 0xFF); }
void wr16(int a, int v) {
    cpu_writemem16(a & 0xFFFF, (v >> 8) & 0xFF);
    cpu_writemem16((a + 1) & 0xFFFF, v & 0xFF);
}

int read_vector(int a) { return rd16(a); }

void illegal() {
    if (errorlog) fprintf(errorlog, "M6809: illegal opcode at %04x\n", pcreg);
}

// ---- Flags -------------------------------------------------------------------
void set_nz8(int r) {
    cc &= static_cast<uint8_t>(~(CC_N | CC_Z));
    if (r & 0x80) cc |= CC_N;
    if ((r & 0xFF) == 0) cc |= CC_Z;
}
void set_nz16(int r) {
    cc &= static_cast<uint8_t>(~(CC_N | CC_Z));
    if (r & 0x8000) cc |= CC_N;
    if ((r & 0xFFFF) == 0) cc |= CC_Z;
}
// Logic operations, loads and stores: N and Z from the value, V cleared.
void set_logic8(int r) { set_nz8(r); cc &= static_cast<uint8_t>(~CC_V); }
void set_logic16(int r) { set_nz16(r); cc &= static_cast<uint8_t>(~CC_V); }

// N, Z, V and C of an 8-bit addition or subtraction r (computed wide) of a and b.
void set_nzvc8(int a, int b, int r) {
    cc &= static_cast<uint8_t>(~(CC_N | CC_Z | CC_V | CC_C));
    set_nz8(r);
    // Bit 7 of a ^ b ^ r is the carry into bit 7, and r >> 1 brings the carry out of it (bit 8) to
    // the same place; V is set when they differ. 0x7F + 0x01 = 0x80 carries in but not out, so V
    // is set. r has to arrive unmasked, or bit 8 is lost.
    if ((a ^ b ^ r ^ (r >> 1)) & 0x80) cc |= CC_V;
    // For a subtraction, bit 8 of the wide result is the borrow: 0x00 - 0x01 is -1, which has it
    // set, so C is set.
    if (r & 0x100) cc |= CC_C;
}
void set_nzvc16(int a, int b, int r) {
    cc &= static_cast<uint8_t>(~(CC_N | CC_Z | CC_V | CC_C));
    set_nz16(r);
    if ((a ^ b ^ r ^ (r >> 1)) & 0x8000) cc |= CC_V;
    if (r & 0x10000) cc |= CC_C;
}
// Bit 4 of a ^ b ^ r is the carry out of the low nibble, which daa needs later: 0x0F + 0x01 = 0x10
// gives 0x1E, so H is set. The additions call this; the subtractions leave H alone.
void set_h(int a, int b, int r) {
    cc &= static_cast<uint8_t>(~CC_H);
    if ((a ^ b ^ r) & 0x10) cc |= CC_H;
}

int op_sub8(int a, int b) { int r = a - b; set_nzvc8(a, b, r); return r & 0xFF; }
int op_sbc8(int a, int b) { int r = a - b - (cc & CC_C); set_nzvc8(a, b, r); return r & 0xFF; }
int op_add8(int a, int b) { int r = a + b; set_nzvc8(a, b, r); set_h(a, b, r); return r & 0xFF; }
int op_adc8(int a, int b) {
    int r = a + b + (cc & CC_C);
    set_nzvc8(a, b, r);
    set_h(a, b, r);
    return r & 0xFF;
}
int op_sub16(int a, int b) { int r = a - b; set_nzvc16(a, b, r); return r & 0xFFFF; }
int op_add16(int a, int b) { int r = a + b; set_nzvc16(a, b, r); return r & 0xFFFF; }

// The read-modify-write operations by low opcode nibble; b is the operand.
int rmw(int nibble, int b) {
    int r;
    switch (nibble) {
    case 0x0: // NEG
        r = -b;
        // Treated as 0 - b, so 0x80 stays 0x80 with V set, and C is set for every operand but 0.
        set_nzvc8(0, b, r);
        return r & 0xFF;
    case 0x3: // COM
        r = ~b & 0xFF;
        set_logic8(r);
        cc |= CC_C;
        return r;
    case 0x4: // LSR
        cc &= static_cast<uint8_t>(~(CC_N | CC_Z | CC_C));
        // CC_C is bit 0, so the bit shifted out of b can go into cc without a shift. N stays clear
        // because bit 7 of the result is always 0.
        cc |= b & CC_C;
        r = b >> 1;
        if (r == 0) cc |= CC_Z;
        return r;
    case 0x6: // ROR
        // The old carry has to be read into bit 7 before the next line clears it: b = 0x01 with C
        // set gives 0x80 and leaves C set.
        r = (b >> 1) | ((cc & CC_C) << 7);
        cc &= static_cast<uint8_t>(~(CC_N | CC_Z | CC_C));
        cc |= b & CC_C;
        set_nz8(r);
        return r;
    case 0x7: // ASR
        r = (b >> 1) | (b & 0x80);
        cc &= static_cast<uint8_t>(~(CC_N | CC_Z | CC_C));
        cc |= b & CC_C;
        set_nz8(r);
        return r;
    case 0x8: // ASL
    case 0x9: // ROL
        r = (b << 1) | (nibble == 0x9 ? (cc & CC_C) : 0);
        cc &= static_cast<uint8_t>(~(CC_N | CC_Z | CC_V | CC_C));
        set_nz8(r);
        // V is set when the shift changes the sign, that is when bits 7 and 8 of r differ. 0x40
        // becomes 0x80 and sets V; 0xC0 becomes 0x180, which sets C but not V.
        if (((r >> 7) ^ (r >> 8)) & 1) cc |= CC_V;
        if (r & 0x100) cc |= CC_C;
        return r & 0xFF;
    case 0xA: // DEC
        r = (b - 1) & 0xFF;
        // DEC and INC leave C alone, so a loop can count with them between the steps of a
        // multi-byte addition.
        cc = static_cast<uint8_t>((cc & ~(CC_N | CC_Z | CC_V)) | flags8d[r]);
        return r;
    case 0xC: // INC
        r = (b + 1) & 0xFF;
        cc = static_cast<uint8_t>((cc & ~(CC_N | CC_Z | CC_V)) | flags8i[r]);
        return r;
    case 0xD: // TST
        // The operand comes back unchanged. For memory, exec_page1_low skips the write after this
        // nibble.
        set_logic8(b);
        return b;
    default: // CLR
        cc = static_cast<uint8_t>((cc & ~(CC_N | CC_V | CC_C)) | CC_Z);
        return 0;
    }
}

// Defined read-modify-write nibbles (JMP, 0xE, is handled apart).
constexpr bool rmw_defined(int nibble) {
    return nibble != 0x1 && nibble != 0x2 && nibble != 0x5 && nibble != 0xB && nibble != 0xE;
}

// Used for the short branches and for the long ones of page 2, whose low nibbles mean the same.
// The conditions come in pairs, the odd nibble being the opposite of the even one before it.
bool branch_taken(int op) {
    bool c = cc & CC_C, z = cc & CC_Z, v = cc & CC_V, n = cc & CC_N;
    switch (op & 0x0F) {
    case 0x0: return true;
    case 0x1: return false;
    case 0x2: return !c && !z;
    case 0x3: return c || z;
    case 0x4: return !c;
    case 0x5: return c;
    case 0x6: return !z;
    case 0x7: return z;
    case 0x8: return !v;
    case 0x9: return v;
    case 0xA: return !n;
    case 0xB: return n;
    // N equal to V means greater or equal in a signed comparison. After comparing 0x80 with 0x01
    // the result is 0x7F: N is clear but V is set, so -128 counts as less than 1.
    case 0xC: return n == v;
    case 0xD: return n != v;
    case 0xE: return n == v && !z;
    default: return n != v || z;
    }
}

// ---- Indexed addressing --------------------------------------------------------
uint16_t* index_register(int postbyte) {
    switch ((postbyte >> 5) & 3) {
    case 0: return &xreg;
    case 1: return &yreg;
    case 2: return &ureg;
    default: return &sreg;
    }
}

// Runs before the instruction proper, for opcodes whose cycle entry has bit 7 set. It takes the
// postbyte and any offset bytes from the instruction stream, applies the auto-increment or
// decrement, and leaves the address in eaddr. Doing so twice for one instruction would move both
// PC and the index register too far.
void fetch_effective_address() {
    int p = imm8();
    uint16_t& r = *index_register(p);
    if (!(p & 0x80)) {
        // A five-bit signed offset from -16 to 15: 0x1F becomes 0x1F - 0x20 = -1. Bits 5 and 6
        // name the register, so this form has no room for an indirect bit.
        int off = p & 0x1F;
        if (off & 0x10) off -= 0x20;
        eaddr = static_cast<uint16_t>(r + off);
        return;
    }
    int ea;
    switch (p & 0x0F) {
    // An increment takes effect after the address is taken, a decrement before it, so one register
    // can serve as a stack or walk a table.
    case 0x0: ea = r; r += 1; break;
    case 0x1: ea = r; r += 2; break;
    case 0x2: r -= 1; ea = r; break;
    case 0x3: r -= 2; ea = r; break;
    case 0x4: ea = r; break;
    case 0x5: ea = r + static_cast<int8_t>(breg()); break;
    case 0x6: ea = r + static_cast<int8_t>(areg()); break;
    case 0x8: ea = r + static_cast<int8_t>(imm8()); break;
    // The 16-bit offset is read unsigned, and the mask after the switch makes it wrap: 0xFFFE
    // added to 0x1000 gives 0x10FFE, which becomes 0x0FFE, the same as -2.
    case 0x9: ea = r + imm16(); break;
    case 0xB: ea = r + dbreg; break;
    // The offset is fetched in a statement of its own because the fetch moves pcreg, and the
    // address counts from the byte after the offset.
    case 0xC: { int off = static_cast<int8_t>(imm8()); ea = pcreg + off; break; }
    case 0xD: { int off = imm16(); ea = pcreg + off; break; }
    case 0xF: ea = imm16(); break;
    default: // 7, A and E: no mode
        eaddr = 0;
        return;
    }
    ea &= 0xFFFF;
    // Indirect: the address formed so far holds the real one. The register has already been
    // stepped by then.
    if (p & 0x10) ea = rd16(ea);
    eaddr = static_cast<uint16_t>(ea);
}

// ---- Interrupts ------------------------------------------------------------
void push_entire_state() {
    // Twelve bytes, PC first and CC last. CC ends up on top, so RTI pulls it first and learns from
    // E whether the rest of the frame is there.
    push_s16(pcreg);
    push_s16(ureg);
    push_s16(yreg);
    push_s16(xreg);
    push_s8(dpreg);
    push_s8(breg());
    push_s8(areg());
    push_s8(cc);
}

// Enters an interrupt whose frame is the entire state (or was pushed by CWAI).
void enter_full(uint8_t mask, int vector, int cost) {
    // After CWAI the frame is already on the stack, so the mark is used up instead of pushing a
    // second one. Otherwise E has to be set before the push, because RTI goes by the stacked copy.
    if (pending_interrupts & M6809_CWAI_STACKED) {
        pending_interrupts &= ~M6809_CWAI_STACKED;
    } else {
        cc |= CC_E;
        push_entire_state();
    }
    // The masks change only after CC has been stacked, so RTI brings back the old ones.
    cc |= mask;
    set_pc(read_vector(vector));
    m6809_ICount -= cost;
}

// FIRQ is tested before IRQ, as on the chip: its entry sets I, so a pending
// IRQ waits for the FIRQ routine's RTI.
void Interrupt() {
    // At most one request is entered per call, and its bit is cleared, so it is served once. NMI
    // comes first and asks no mask; a masked FIRQ or IRQ stays pending until the program clears
    // its bit in CC.
    if (pending_interrupts & M6809_PENDING_NMI) {
        pending_interrupts &= ~M6809_PENDING_NMI;
        enter_full(CC_E | CC_F | CC_I, 0xFFFC, 19);
    } else if ((pending_interrupts & M6809_PENDING_FIRQ) && !(cc & CC_F)) {
        pending_interrupts &= ~M6809_PENDING_FIRQ;
        // CWAI stacked the entire state with E set, so the RTI of this FIRQ routine pulls all of
        // it. Without CWAI only PC and CC go on the stack, with E cleared to say so.
        if (pending_interrupts & M6809_CWAI_STACKED) {
            pending_interrupts &= ~M6809_CWAI_STACKED;
        } else {
            push_s16(pcreg);
            cc &= static_cast<uint8_t>(~CC_E);
            push_s8(cc);
        }
        cc |= CC_F | CC_I;
        set_pc(read_vector(0xFFF6));
        m6809_ICount -= 10;
    } else if ((pending_interrupts & M6809_PENDING_IRQ) && !(cc & CC_I)) {
        pending_interrupts &= ~M6809_PENDING_IRQ;
        enter_full(CC_E | CC_I, 0xFFF8, 19);
    } else if (pending_interrupts & M6809_CWAI_STACKED) {
        // The request that woke CWAI was withdrawn before its entry: wait on.
        pending_interrupts |= M6809_WAIT_CWAI;
    }
}

bool interrupt_can_enter() {
    return ((pending_interrupts & M6809_PENDING_IRQ) && !(cc & CC_I)) ||
           ((pending_interrupts & M6809_PENDING_FIRQ) && !(cc & CC_F));
}

// ---- Instructions ------------------------------------------------------------
unsigned get_reg(int code) {
    switch (code) {
    case 0: return dbreg;
    case 1: return xreg;
    case 2: return yreg;
    case 3: return ureg;
    case 4: return sreg;
    case 5: return pcreg;
    case 8: return areg();
    case 9: return breg();
    case 10: return cc;
    case 11: return dpreg;
    default: return 0;
    }
}

void set_reg(int code, unsigned v) {
    switch (code) {
    case 0: dbreg = static_cast<uint16_t>(v); break;
    case 1: xreg = static_cast<uint16_t>(v); break;
    case 2: yreg = static_cast<uint16_t>(v); break;
    case 3: ureg = static_cast<uint16_t>(v); break;
    case 4: sreg = static_cast<uint16_t>(v); break;
    // PC goes through set_pc, so a TFR or EXG into it is a jump and updates the opcode base.
    case 5: set_pc(static_cast<int>(v & 0xFFFF)); break;
    case 8: set_a(static_cast<int>(v)); break;
    case 9: set_b(static_cast<int>(v)); break;
    case 10: cc = static_cast<uint8_t>(v); break;
    case 11: dpreg = static_cast<uint8_t>(v); break;
    default: break;
    }
}

// PSHS/PSHU and PULS/PULU: `other` is the stack pointer that bit 6 names.
void push_regs(int post, uint16_t& sp, uint16_t other, void (*wr)(int, int),
               void (*wr_wd)(int, int)) {
    // sp is a reference to sreg or ureg and is lowered before each write. PC goes first and CC
    // last, so in a full push the layout matches push_entire_state.
    auto p16 = [&](int v) { sp -= 2; wr_wd(sp, v); };
    auto p8 = [&](int v) { sp -= 1; wr(sp, v); };
    if (post & 0x80) p16(pcreg);
    if (post & 0x40) p16(other);
    if (post & 0x20) p16(yreg);
    if (post & 0x10) p16(xreg);
    if (post & 0x08) p8(dpreg);
    if (post & 0x04) p8(breg());
    if (post & 0x02) p8(areg());
    if (post & 0x01) p8(cc);
}

void pull_regs(int post, uint16_t& sp, uint16_t& other, int (*rd)(int), int (*rd_wd)(int)) {
    auto l16 = [&]() { int v = rd_wd(sp); sp += 2; return static_cast<uint16_t>(v); };
    auto l8 = [&]() { int v = rd(sp); sp += 1; return v; };
    // The exact reverse of push_regs, lowest bit first. PC comes last, so PULS with bit 7 set also
    // works as a return.
    if (post & 0x01) cc = static_cast<uint8_t>(l8());
    if (post & 0x02) set_a(l8());
    if (post & 0x04) set_b(l8());
    if (post & 0x08) dpreg = static_cast<uint8_t>(l8());
    if (post & 0x10) xreg = l16();
    if (post & 0x20) yreg = l16();
    if (post & 0x40) other = l16();
    if (post & 0x80) set_pc(l16());
}

void software_interrupt(int vector, bool mask) {
    // Set before the push, so that RTI takes back the entire state.
    cc |= CC_E;
    push_entire_state();
    if (mask) cc |= CC_I | CC_F;
    set_pc(read_vector(vector));
}

void daa() {
    int a = areg();
    int lsn = a & 0x0F, msn = a & 0xF0, corr = 0;
    // The low digit needs 6 when it is above 9 or when the addition carried out of it. 0x19 + 0x28
    // gives 0x41 with H set; adding 0x06 makes it 0x47, the decimal sum.
    if (lsn > 9 || (cc & CC_H)) corr = 0x06;
    // Here the 6 added to the low digit will carry into a high digit of 9 and push it past 9. 0x9A
    // gets 0x66 and becomes 0x100: A is 0x00 with C set.
    if (msn > 0x80 && lsn > 9) corr |= 0x60;
    if (msn > 0x90 || (cc & CC_C)) corr |= 0x60;
    int t = (a + corr) & 0xFFFF;
    cc &= static_cast<uint8_t>(~(CC_N | CC_Z | CC_V));
    set_nz8(t);
    // C is only ever set here, not cleared, so a carry from the addition itself survives.
    if (t & 0x100) cc |= CC_C;
    set_a(t);
}

// Effective address of the memory modes of the 0x80-0xFF rows (and of pages
// 2 and 3): mode 1 direct, 2 indexed (already decoded), 3 extended.
void form_ea(int mode) {
    // Mode 2 falls through both tests, because the loop has already put the indexed address in
    // eaddr.
    if (mode == 1) eaddr = static_cast<uint16_t>((dpreg << 8) | imm8());
    else if (mode == 3) eaddr = static_cast<uint16_t>(imm16());
}

// The undocumented immediate stores write the register over their own
// operand bytes.
void store_immediate8(int v) {
    set_logic8(v);
    // PC still points at the operand, so that is where the register goes; PC is then moved past
    // it.
    eaddr = pcreg;
    wr8(pcreg, v);
    pcreg += 1;
}
void store_immediate16(int v) {
    set_logic16(v);
    eaddr = pcreg;
    wr16(pcreg, v);
    pcreg += 2;
}

void long_branch(bool taken) {
    // The offset is read whether or not the branch is taken, since PC has to pass it either way.
    int off = imm16();
    if (taken) set_pc(pcreg + off);
}

// Rows 0x80-0xFF of page 1.
void exec_two_operand(int op) {
    // Bits 4 and 5 give the addressing mode, with 0 for immediate. Bit 6 picks the second register
    // set: B, D or U instead of A or X, and for nibble 3 the addition instead of the subtraction.
    int mode = (op >> 4) & 3;
    bool b_side = op & 0x40;
    int nib = op & 0x0F;
    // 16-bit operations: 3 SUBD/ADDD, C CMPX/LDD, E LDX/LDU.
    if (nib == 0x3 || nib == 0xC || nib == 0xE) {
        int v;
        if (mode == 0) v = imm16();
        else { form_ea(mode); v = rd16(eaddr); }
        if (nib == 0x3) dbreg = static_cast<uint16_t>(b_side ? op_add16(dbreg, v) : op_sub16(dbreg, v));
        else if (nib == 0xC) {
            if (b_side) { dbreg = static_cast<uint16_t>(v); set_logic16(v); }
            else op_sub16(xreg, v);
        } else {
            set_logic16(v);
            if (b_side) ureg = static_cast<uint16_t>(v); else xreg = static_cast<uint16_t>(v);
        }
        return;
    }
    if (nib == 0xD && !b_side) { // BSR, JSR
        if (mode == 0) {
            int off = static_cast<int8_t>(imm8());
            // By now the offset has been read, so the pushed PC is the address of the next
            // instruction, where RTS returns to.
            push_s16(pcreg);
            set_pc(pcreg + off);
        } else {
            // The address is formed before the push for two reasons: the operand bytes have to be
            // passed for the return address to be right, and an address based on S has to use S as
            // it was before the call.
            form_ea(mode);
            push_s16(pcreg);
            set_pc(eaddr);
        }
        return;
    }
    if (nib == 0xD || nib == 0xF) { // STD, STX, STU
        int v = nib == 0xD ? dbreg : (b_side ? ureg : xreg);
        if (mode == 0) { store_immediate16(v); return; }
        form_ea(mode);
        set_logic16(v);
        wr16(eaddr, v);
        return;
    }
    int reg = b_side ? breg() : areg();
    if (nib == 0x7) { // STA, STB
        if (mode == 0) { store_immediate8(reg); return; }
        form_ea(mode);
        set_logic8(reg);
        wr8(eaddr, reg);
        return;
    }
    int v;
    if (mode == 0) v = imm8();
    else { form_ea(mode); v = rd8(eaddr); }
    // CMP and BIT leave r as the unchanged register, so the common write-back at the end does
    // nothing for them.
    int r = reg;
    switch (nib) {
    case 0x0: r = op_sub8(reg, v); break;
    case 0x1: op_sub8(reg, v); break;
    case 0x2: r = op_sbc8(reg, v); break;
    case 0x4: r = reg & v; set_logic8(r); break;
    case 0x5: set_logic8(reg & v); break;
    case 0x6: r = v; set_logic8(r); break;
    case 0x8: r = reg ^ v; set_logic8(r); break;
    case 0x9: r = op_adc8(reg, v); break;
    case 0xA: r = reg | v; set_logic8(r); break;
    case 0xB: r = op_add8(reg, v); break;
    default: break;
    }
    if (b_side) set_b(r); else set_a(r);
}

// Page 2 (prefix 0x10); false when the byte names no instruction.
bool exec_page2(int op) {
    if (op >= 0x21 && op <= 0x2F) { long_branch(branch_taken(op)); return true; }
    if (op == 0x3F) { software_interrupt(0xFFF4, false); return true; }
    if (op < 0x80) return false;
    int mode = (op >> 4) & 3;
    int nib = op & 0x0F;
    bool b_side = op & 0x40;
    if (!b_side && nib == 0x3) { // CMPD
        // The comma makes form_ea finish before rd16 reads the eaddr it sets. The same form is
        // used for the other loads and compares of pages 2 and 3.
        int v = mode == 0 ? imm16() : (form_ea(mode), rd16(eaddr));
        op_sub16(dbreg, v);
        return true;
    }
    if (!b_side && nib == 0xC) { // CMPY
        int v = mode == 0 ? imm16() : (form_ea(mode), rd16(eaddr));
        op_sub16(yreg, v);
        return true;
    }
    if (nib == 0xE) { // LDY, LDS
        int v = mode == 0 ? imm16() : (form_ea(mode), rd16(eaddr));
        set_logic16(v);
        if (b_side) sreg = static_cast<uint16_t>(v); else yreg = static_cast<uint16_t>(v);
        return true;
    }
    if (nib == 0xF) { // STY, STS
        int v = b_side ? sreg : yreg;
        if (mode == 0) { store_immediate16(v); return true; }
        form_ea(mode);
        set_logic16(v);
        wr16(eaddr, v);
        return true;
    }
    return false;
}

// Page 3 (prefix 0x11).
bool exec_page3(int op) {
    if (op == 0x3F) { software_interrupt(0xFFF2, false); return true; }
    // The rows from 0xC0 up hold no page 3 instruction; below them nibble 3 is CMPU and nibble C
    // is CMPS.
    if (op < 0x80 || (op & 0x40)) return false;
    int nib = op & 0x0F;
    if (nib != 0x3 && nib != 0xC) return false;
    int mode = (op >> 4) & 3;
    int v = mode == 0 ? imm16() : (form_ea(mode), rd16(eaddr));
    op_sub16(nib == 0x3 ? ureg : sreg, v);
    return true;
}

// Page 1 below 0x80; false when the opcode is undefined.
bool exec_page1_low(int op) {
    int row = op >> 4;
    // Rows 0 (direct), 4 (A), 5 (B), 6 (indexed) and 7 (extended) share one set of operations by
    // low nibble, so rmw serves them all.
    if (row == 0 || row >= 4) {
        int nib = op & 0x0F;
        if (nib == 0xE && (row == 0 || row == 6 || row == 7)) { // JMP
            if (row == 0) eaddr = static_cast<uint16_t>((dpreg << 8) | imm8());
            else if (row == 7) eaddr = static_cast<uint16_t>(imm16());
            set_pc(eaddr);
            return true;
        }
        if (!rmw_defined(nib)) return false;
        if (row == 4) { set_a(rmw(nib, areg())); return true; }
        if (row == 5) { set_b(rmw(nib, breg())); return true; }
        if (row == 0) eaddr = static_cast<uint16_t>((dpreg << 8) | imm8());
        else if (row == 7) eaddr = static_cast<uint16_t>(imm16());
        if (nib == 0xF) { rmw(nib, 0); wr8(eaddr, 0); return true; }
        int r = rmw(nib, rd8(eaddr));
        // 0xD is TST, which only looks at the operand; writing it back could set off a memory
        // handler.
        if (nib != 0xD) wr8(eaddr, r);
        return true;
    }
    if (row == 2) {
        int off = static_cast<int8_t>(imm8());
        if (branch_taken(op)) {
            set_pc(pcreg + off);
            // BRA to itself: the instruction is two bytes long, so -2 leads back to its own
            // opcode. Only an interrupt can leave such a loop, so the rest of the slice is given
            // up instead of being run through.
            if (op == 0x20 && off == -2) m6809_ICount = 0;
        }
        return true;
    }
    switch (op) {
    case 0x12: return true; // NOP
    case 0x13:              // SYNC
        // The cost charged after this takes the count below 0, so the slice ends with this pass.
        // Later slices return at once until m6809_Cause_Interrupt clears the bit.
        pending_interrupts |= M6809_WAIT_SYNC;
        m6809_ICount = 0;
        return true;
    case 0x16: { // LBRA
        int off = imm16();
        set_pc(pcreg + off);
        // The same self-branch as in BRA, three bytes long here, so the offset is -3. imm16
        // returns it unsigned, hence 0xFFFD.
        if (off == 0xFFFD) m6809_ICount = 0;
        return true;
    }
    case 0x17: { // LBSR
        int off = imm16();
        push_s16(pcreg);
        set_pc(pcreg + off);
        return true;
    }
    case 0x19: daa(); return true;
    case 0x1A: cc |= static_cast<uint8_t>(imm8()); return true;
    case 0x1C: cc &= static_cast<uint8_t>(imm8()); return true;
    case 0x1D: // SEX
        // The signed cast copies bit 7 of B through all of A: B = 0x80 makes D 0xFF80.
        dbreg = static_cast<uint16_t>(static_cast<int8_t>(breg()));
        set_logic16(dbreg);
        return true;
    case 0x1E: { // EXG
        int post = imm8();
        // Both registers are read before either is written, or the second would get its own value
        // back.
        unsigned first = get_reg(post >> 4), second = get_reg(post & 0x0F);
        set_reg(post >> 4, second);
        set_reg(post & 0x0F, first);
        return true;
    }
    case 0x1F: { // TFR
        int post = imm8();
        set_reg(post & 0x0F, get_reg(post >> 4));
        return true;
    }
    // LEAX and LEAY set Z, so they can count a loop; LEAS and LEAU below leave the flags alone.
    case 0x30: xreg = eaddr; cc &= static_cast<uint8_t>(~CC_Z); if (!xreg) cc |= CC_Z; return true;
    case 0x31: yreg = eaddr; cc &= static_cast<uint8_t>(~CC_Z); if (!yreg) cc |= CC_Z; return true;
    case 0x32: sreg = eaddr; return true;
    case 0x33: ureg = eaddr; return true;
    case 0x34: { int p = imm8(); push_regs(p, sreg, ureg, wr_s_handler, wr_s_handler_wd); return true; }
    case 0x35: { int p = imm8(); pull_regs(p, sreg, ureg, rd_s_handler, rd_s_handler_wd); return true; }
    case 0x36: { int p = imm8(); push_regs(p, ureg, sreg, wr_u_handler, wr_u_handler_wd); return true; }
    case 0x37: { int p = imm8(); pull_regs(p, ureg, sreg, rd_u_handler, rd_u_handler_wd); return true; }
    case 0x39: set_pc(pull_s16()); return true; // RTS
    case 0x3A: xreg = static_cast<uint16_t>(xreg + breg()); return true;
    case 0x3B: // RTI
        cc = static_cast<uint8_t>(pull_s8());
        // The table charges 6 cycles, enough for the short frame of CC and PC. With E set the nine
        // further bytes cost one cycle each, 15 in all.
        if (cc & CC_E) {
            m6809_ICount -= 9;
            set_a(pull_s8());
            set_b(pull_s8());
            dpreg = static_cast<uint8_t>(pull_s8());
            xreg = static_cast<uint16_t>(pull_s16());
            yreg = static_cast<uint16_t>(pull_s16());
            ureg = static_cast<uint16_t>(pull_s16());
        }
        set_pc(pull_s16());
        return true;
    case 0x3C: // CWAI: the entire state goes on the stack before the wait
        cc &= static_cast<uint8_t>(imm8());
        cc |= CC_E;
        push_entire_state();
        pending_interrupts |= M6809_CWAI_STACKED;
        // If a pending IRQ or FIRQ can enter already, no wait begins. The next pass calls
        // Interrupt, which sees the mark and does not stack the state again.
        if (!interrupt_can_enter()) {
            pending_interrupts |= M6809_WAIT_CWAI;
            m6809_ICount = 0;
        }
        return true;
    case 0x3D: { // MUL
        dbreg = static_cast<uint16_t>(areg() * breg());
        cc &= static_cast<uint8_t>(~(CC_Z | CC_C));
        if (dbreg == 0) cc |= CC_Z;
        // C copies bit 7 of the low byte, so ADCA #0 rounds the product to its high byte: 0x0C *
        // 0x64 = 0x04B0 sets C and A becomes 0x05.
        if (dbreg & 0x80) cc |= CC_C;
        return true;
    }
    case 0x3F: software_interrupt(0xFFFA, true); return true;
    default: return false;
    }
}

void select_accessors() {
    // The slow set is restored first, so every early return below leaves both stacks on the memory
    // handlers. This runs from m6809_reset only, so a change to m6809_Flags takes effect at the
    // next reset.
    rd_s_handler = rd_u_handler = rd_slow;
    rd_s_handler_wd = rd_u_handler_wd = rd_slow_wd;
    wr_s_handler = wr_u_handler = wr_slow;
    wr_s_handler_wd = wr_u_handler_wd = wr_slow_wd;
    if (!(m6809_Flags & (M6809_FAST_S | M6809_FAST_U))) return;
    // The fast accessors index RAM with any 16-bit address, so they are taken
    // only when the CPU's memory spans the whole address space.
    const MachineDriver* drv = Machine->drv;
    if (drv == nullptr) return;
    int region = drv->cpu[cpu_getactivecpu()].memory_region;
    if (region < 0 || region >= MAX_MEMORY_REGIONS) return;
    if (Machine->memory_region[region] == nullptr || RAM == nullptr ||
        Machine->memory_region_length[region] < 0x10000)
        return;
    if (m6809_Flags & M6809_FAST_S) {
        rd_s_handler = rd_fast;
        rd_s_handler_wd = rd_fast_wd;
        wr_s_handler = wr_fast;
        wr_s_handler_wd = wr_fast_wd;
    }
    if (m6809_Flags & M6809_FAST_U) {
        rd_u_handler = rd_fast;
        rd_u_handler_wd = rd_fast_wd;
        wr_u_handler = wr_fast;
        wr_u_handler_wd = wr_fast_wd;
    }
}

} // namespace

// ---- Row 7 operations ---------------------------------------------------------

void m6809_reset() {
    // The vector is read over the bus, so this CPU's memory has to be mapped in before the reset.
    set_pc(read_vector(0xFFFE));
    dpreg = 0;
    cc = CC_F | CC_I;
    dbreg = 0;
    // The chip restarts at the reset vector whatever it waited for, so the
    // wait bits and the CWAI frame mark go with the requests.
    pending_interrupts = 0;
    select_accessors();
}

void m6809_SetRegs(const M6809_RegisterSet* regs) {
    // Goes through set_pc so that the opcode base fits the restored PC, not the one that ran
    // before.
    set_pc(regs->pc);
    ureg = regs->u;
    sreg = regs->s;
    xreg = regs->x;
    yreg = regs->y;
    dpreg = regs->dp;
    dbreg = static_cast<uint16_t>((regs->a << 8) | regs->b);
    cc = regs->cc;
    // The wait states and the CWAI mark travel with the requests, so a CPU saved while waiting
    // goes on waiting once its registers are set again.
    pending_interrupts = regs->pending_interrupts;
}

void m6809_GetRegs(M6809_RegisterSet* regs) {
    regs->pc = pcreg;
    regs->u = ureg;
    regs->s = sreg;
    regs->x = xreg;
    regs->y = yreg;
    regs->dp = dpreg;
    regs->a = areg();
    regs->b = breg();
    regs->cc = cc;
    regs->pending_interrupts = pending_interrupts;
}

int m6809_GetPC() { return pcreg; }

void m6809_Cause_Interrupt(int code) {
    pending_interrupts |= code;
    if (!(code & (M6809_PENDING_IRQ | M6809_PENDING_FIRQ | M6809_PENDING_NMI))) return;
    // SYNC ends on any request, masked or not. If it is masked, the program just goes on with the
    // instruction after SYNC.
    pending_interrupts &= ~M6809_WAIT_SYNC;
    // CWAI is harder to wake: it takes an NMI, or an IRQ or FIRQ that CC lets through. A masked
    // request stays pending and the wait goes on.
    if ((pending_interrupts & M6809_WAIT_CWAI) &&
        ((pending_interrupts & M6809_PENDING_NMI) || interrupt_can_enter()))
        pending_interrupts &= ~(M6809_WAIT_CWAI | M6809_WAIT_SYNC);
}

void m6809_Clear_Pending_Interrupts() {
    // The wait bits and the CWAI mark stay. If CWAI had already been woken by the request now
    // withdrawn, Interrupt finds the mark alone and puts it back to waiting.
    pending_interrupts &= ~(M6809_PENDING_IRQ | M6809_PENDING_FIRQ | M6809_PENDING_NMI);
}

int m6809_execute(int cycles) {
    m6809_ICount = cycles;
    // A waiting CPU reports the whole slice as used, so time moves on for the scheduler. Nothing
    // inside the slice could wake it, as no instruction runs.
    if (pending_interrupts & (M6809_WAIT_CWAI | M6809_WAIT_SYNC)) {
        m6809_ICount = 0;
        return cycles;
    }
    int free_passes = 0;
    do {
        int before = m6809_ICount;
        if (pending_interrupts != 0) {
            Interrupt();
            // Interrupt has put CWAI back to waiting, so no opcode may be fetched: PC still points
            // behind the CWAI.
            if (pending_interrupts & M6809_WAIT_CWAI) {
                m6809_ICount = 0;
                break;
            }
        }
        int op = OP_ROM[pcreg++];
        int c = cycles1[op];
        bool defined;
        // The prefix test has to come first, because 0xFF also has bit 7 set and would otherwise
        // be taken for an indexed opcode.
        if (c == 0xFF) {
            int op2 = OP_ROM[pcreg++];
            c = cycles2[op2];
            // The postbyte is decoded here, ahead of the instruction, which then finds its address
            // in eaddr. An undefined opcode in an indexed row takes its postbyte too.
            if (c & 0x80) fetch_effective_address();
            defined = op == 0x10 ? exec_page2(op2) : exec_page3(op2);
        } else {
            if (c & 0x80) fetch_effective_address();
            // exec_two_operand handles every opcode from 0x80 up, so the comma expression counts
            // them all as defined.
            defined = op >= 0x80 ? (exec_two_operand(op), true) : exec_page1_low(op);
        }
        if (!defined) illegal();
        m6809_ICount -= c & 0x7F;
        // Undefined opcodes with a zero entry leave the count as it was. Any pass that costs
        // something, an interrupt entry included, starts the tally again.
        if (m6809_ICount == before) {
            if (++free_passes >= FREE_PASS_LIMIT && m6809_ICount > 0) m6809_ICount = 0;
        } else {
            free_passes = 0;
        }
    } while (m6809_ICount > 0);
    // The last instruction is run in full, so the result may exceed the request: with 1 cycle
    // left, a 7-cycle instruction leaves -6 and 6 cycles more than asked for are returned.
    return cycles - m6809_ICount;
}

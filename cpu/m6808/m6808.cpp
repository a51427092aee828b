// 6800/6808 interpreter. The registers of the one active CPU live here; the
// machine core swaps them through M6808_RegisterSet when a machine has more
// than one. Opcodes come from OP_ROM, operand bytes from OP_RAM, data through
// the memory dispatch, and the stack through accessors chosen at reset.
#include "cpu/m6808/m6808.h"

#include <array>
#include <cstdio>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "cpu/fast_stack.h"

static_assert(sizeof(M6808_RegisterSet) <= CPU_CONTEXT_SIZE);

int m6808_ICount = 50000;
int m6808_Flags = 0;

namespace {

constexpr uint8_t CC_C = 0x01, CC_V = 0x02, CC_Z = 0x04, CC_N = 0x08, CC_I = 0x10, CC_H = 0x20;
// The chip reads bits 6 and 7 of CC as 1 whatever is stored.
constexpr uint8_t CC_FIXED = 0xC0;

uint16_t pcreg, sreg, xreg, eaddr;
uint8_t areg, breg, cc;
int pending_interrupts;

// Passes in a row that charged nothing; a run of them ends the slice so that
// a program of zero-cost opcodes cannot hold execute forever.
constexpr int IDLE_PASS_LIMIT = 256;

constexpr std::array<uint8_t, 256> make_flags8i() {
    std::array<uint8_t, 256> t{};
    t[0x00] = CC_Z;
    t[0x80] = CC_N | CC_V;
    for (int i = 0x81; i < 0x100; i++) t[i] = CC_N;
    return t;
}
constexpr std::array<uint8_t, 256> make_flags8d() {
    std::array<uint8_t, 256> t{};
    t[0x00] = CC_Z;
    t[0x7F] = CC_V;
    for (int i = 0x80; i < 0x100; i++) t[i] = CC_N;
    return t;
}
constexpr auto flags8i = make_flags8i();
constexpr auto flags8d = make_flags8d();

constexpr uint8_t cycles1[256] = {
    0, 2, 0, 0, 0, 0, 2, 2, 4, 4, 2, 2, 2, 2, 2, 2,
    2, 2, 0, 0, 0, 0, 2, 2, 0, 2, 0, 2, 0, 0, 0, 0,
    4, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 0, 5, 0, 19, 0, 0, 9, 12,
    2, 0, 0, 2, 2, 0, 2, 2, 2, 2, 2, 0, 2, 2, 0, 2,
    2, 0, 0, 2, 2, 0, 2, 2, 2, 2, 2, 0, 2, 2, 0, 2,
    7, 0, 0, 7, 7, 0, 7, 7, 7, 7, 7, 0, 7, 7, 4, 7,
    6, 0, 0, 6, 6, 0, 6, 6, 6, 6, 6, 0, 6, 6, 3, 6,
    2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 2, 3, 8, 3, 0,
    3, 3, 3, 0, 3, 3, 3, 4, 3, 3, 3, 3, 4, 0, 4, 5,
    5, 5, 5, 0, 5, 5, 5, 6, 5, 5, 5, 5, 6, 8, 6, 7,
    4, 4, 4, 0, 4, 4, 4, 5, 4, 4, 4, 4, 5, 9, 5, 6,
    2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 2, 0, 0, 3, 0,
    3, 3, 3, 0, 3, 3, 3, 4, 3, 3, 3, 3, 0, 0, 4, 5,
    5, 5, 5, 0, 5, 5, 5, 6, 5, 5, 5, 5, 4, 0, 6, 7,
    4, 4, 4, 0, 4, 4, 4, 5, 4, 4, 4, 4, 0, 0, 5, 6,
};

constexpr uint8_t undefined_list[] = {0x00, 0x01, 0x02, 0x03, 0x12, 0x13, 0x14, 0x15,
                                     0x1A, 0x1C, 0x1D, 0x1E, 0x1F, 0x41, 0x42, 0x45,
                                     0x4B, 0x4E, 0x51, 0x52, 0x55, 0x5B, 0x5E};
constexpr std::array<bool, 256> make_undefined() {
    std::array<bool, 256> t{};
    for (uint8_t op : undefined_list) t[op] = true;
    return t;
}
constexpr auto undefined_op = make_undefined();

// ---- Stack accessors --------------------------------------------------------

int rd_slow(int address) { return cpu_readmem16(address & 0xFFFF); }
int rd_slow_wd(int address) {
    int hi = cpu_readmem16(address & 0xFFFF);
    return (hi << 8) | cpu_readmem16((address + 1) & 0xFFFF);
}
void wr_slow(int address, int value) { cpu_writemem16(address & 0xFFFF, value & 0xFF); }
void wr_slow_wd(int address, int value) {
    cpu_writemem16(address & 0xFFFF, (value >> 8) & 0xFF);
    cpu_writemem16((address + 1) & 0xFFFF, value & 0xFF);
}
int rd_fast(int address) { return RAM[address & 0xFFFF]; }
int rd_fast_wd(int address) {
    return (RAM[address & 0xFFFF] << 8) | RAM[(address + 1) & 0xFFFF];
}
void wr_fast(int address, int value) { RAM[address & 0xFFFF] = static_cast<uint8_t>(value); }
void wr_fast_wd(int address, int value) {
    RAM[address & 0xFFFF] = static_cast<uint8_t>(value >> 8);
    RAM[(address + 1) & 0xFFFF] = static_cast<uint8_t>(value);
}

int (*rd_s_handler)(int) = rd_slow;
int (*rd_s_handler_wd)(int) = rd_slow_wd;
void (*wr_s_handler)(int, int) = wr_slow;
void (*wr_s_handler_wd)(int, int) = wr_slow_wd;

// S points at the next free byte: a push writes, then decrements.
void push8(int v) {
    wr_s_handler(sreg, v);
    sreg = static_cast<uint16_t>(sreg - 1);
}
int pull8() {
    sreg = static_cast<uint16_t>(sreg + 1);
    return rd_s_handler(sreg);
}
void push16(int v) {
    wr_s_handler_wd(sreg - 1, v);
    sreg = static_cast<uint16_t>(sreg - 2);
}
int pull16() {
    int v = rd_s_handler_wd(sreg + 1);
    sreg = static_cast<uint16_t>(sreg + 2);
    return v;
}

void push_frame() {
    push16(pcreg);
    push16(xreg);
    push8(areg);
    push8(breg);
    push8(cc);
}

// ---- Operand fetch and memory -----------------------------------------------

int imm8() { return OP_RAM[pcreg++]; }
int imm16() {
    int hi = OP_RAM[pcreg++];
    return (hi << 8) | OP_RAM[pcreg++];
}
void ea_direct() { eaddr = static_cast<uint16_t>(imm8()); }
void ea_extended() { eaddr = static_cast<uint16_t>(imm16()); }
void ea_indexed() { eaddr = static_cast<uint16_t>(xreg + OP_ROM[pcreg++]); }

int rm(int a) { return cpu_readmem16(a & 0xFFFF); }
void wm(int a, int v) { cpu_writemem16(a & 0xFFFF, v & 0xFF); }
int rm16(int a) {
    int hi = rm(a);
    return (hi << 8) | rm(a + 1);
}
void wm16(int a, int v) {
    wm(a, v >> 8);
    wm(a + 1, v);
}

int read_vector(int a) {
    int hi = cpu_readmem16(a);
    return (hi << 8) | cpu_readmem16(a + 1);
}

void jump(int target) {
    pcreg = static_cast<uint16_t>(target);
    update_opbase16(pcreg);
}

// ---- Flag rules ---------------------------------------------------------------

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
int logic8(int r) {
    set_nz8(r);
    cc &= static_cast<uint8_t>(~CC_V);
    return r & 0xFF;
}
int logic16(int r) {
    set_nz16(r);
    cc &= static_cast<uint8_t>(~CC_V);
    return r & 0xFFFF;
}
void nzvc8(int a, int b, int r) {
    cc &= static_cast<uint8_t>(~(CC_N | CC_Z | CC_V | CC_C));
    set_nz8(r);
    if ((a ^ b ^ r ^ (r >> 1)) & 0x80) cc |= CC_V;
    if (r & 0x100) cc |= CC_C;
}
int sub8(int a, int b, int carry = 0) {
    int r = (a - b - carry) & 0xFFFF;
    nzvc8(a, b, r);
    return r & 0xFF;
}
int add8(int a, int b, int carry = 0) {
    int r = a + b + carry;
    nzvc8(a, b, r);
    cc &= static_cast<uint8_t>(~CC_H);
    if ((a ^ b ^ r) & 0x10) cc |= CC_H;
    return r & 0xFF;
}
int arith16(int a, int b, bool subtract) {
    uint32_t r = subtract ? static_cast<uint32_t>(a - b) : static_cast<uint32_t>(a + b);
    cc &= static_cast<uint8_t>(~(CC_N | CC_Z | CC_V | CC_C));
    set_nz16(static_cast<int>(r & 0xFFFF));
    if ((static_cast<uint32_t>(a ^ b) ^ r ^ (r >> 1)) & 0x8000) cc |= CC_V;
    if (r & 0x10000) cc |= CC_C;
    return static_cast<int>(r & 0xFFFF);
}
// Every shift and rotate leaves V = N XOR C.
void shift_v() {
    cc &= static_cast<uint8_t>(~CC_V);
    if (((cc & CC_N) != 0) != ((cc & CC_C) != 0)) cc |= CC_V;
}
int shift_right(int v, int r) {
    cc &= static_cast<uint8_t>(~CC_C);
    if (v & 1) cc |= CC_C;
    set_nz8(r);
    shift_v();
    return r & 0xFF;
}
int shift_left(int r) {
    cc &= static_cast<uint8_t>(~CC_C);
    if (r & 0x100) cc |= CC_C;
    set_nz8(r);
    shift_v();
    return r & 0xFF;
}

// The read-modify-write operations by low nibble; TST, CLR and the HD6301
// mask operations are handled apart.
int rmw(int nibble, int v) {
    switch (nibble) {
    case 0x0: return sub8(0, v); // NEG: C set unless v is 0
    case 0x3:
        cc = static_cast<uint8_t>((cc & ~(CC_N | CC_Z | CC_V)) | CC_C);
        set_nz8(v ^ 0xFF);
        return (v ^ 0xFF) & 0xFF;
    case 0x4: return shift_right(v, v >> 1);
    case 0x6: return shift_right(v, (v >> 1) | ((cc & CC_C) << 7));
    case 0x7: return shift_right(v, (v >> 1) | (v & 0x80));
    case 0x8: return shift_left(v << 1);
    case 0x9: return shift_left((v << 1) | (cc & CC_C));
    case 0xA: {
        int r = (v - 1) & 0xFF;
        cc = static_cast<uint8_t>((cc & ~(CC_N | CC_Z | CC_V)) | flags8d[r]);
        return r;
    }
    case 0xC: {
        int r = (v + 1) & 0xFF;
        cc = static_cast<uint8_t>((cc & ~(CC_N | CC_Z | CC_V)) | flags8i[r]);
        return r;
    }
    default: return v;
    }
}
void clr_flags() { cc = static_cast<uint8_t>((cc & ~(CC_N | CC_V | CC_C)) | CC_Z); }

void daa() {
    int correction = 0;
    int lo = areg & 0x0F, hi = areg & 0xF0;
    if (lo > 9 || (cc & CC_H)) correction |= 0x06;
    if (hi > 0x80 && lo > 9) correction |= 0x60;
    if (hi > 0x90 || (cc & CC_C)) correction |= 0x60;
    int t = areg + correction;
    areg = static_cast<uint8_t>(t);
    logic8(areg);
    if (t & 0x100) cc |= CC_C;
}

void branch(bool taken) {
    int offset = imm8();
    if (taken) jump(pcreg + static_cast<int8_t>(offset));
}

void illegal() {
    if (errorlog) std::fprintf(errorlog, "M6808: illegal opcode\n");
}

void Interrupt() {
    int vector;
    if (pending_interrupts & M6808_PENDING_NMI) {
        pending_interrupts &= ~M6808_PENDING_NMI;
        vector = 0xFFFC;
    } else if (cc & CC_I) {
        return;
    } else if (pending_interrupts & M6808_PENDING_IRQ) {
        pending_interrupts &= ~M6808_PENDING_IRQ;
        vector = 0xFFF8;
    } else if (pending_interrupts & M6808_PENDING_OCI) {
        pending_interrupts &= ~M6808_PENDING_OCI;
        vector = 0xFFF4;
    } else {
        return;
    }
    push_frame();
    cc |= CC_I;
    jump(read_vector(vector));
    m6808_ICount -= 19;
}

// The register and memory group (0x80-0xFF). The operand is read only by
// the instructions that use it, so stores and JSR touch memory once.
void reg_mem(int op) {
    const int row = op >> 4, nibble = op & 0x0F;
    const bool b_side = row >= 0xC;
    const int mode = row & 3; // 0 immediate, 1 direct, 2 indexed, 3 extended
    const bool wide = nibble == 0x3 || nibble == 0xC || nibble == 0xE;

    if (mode == 0) {
        // Immediate: BSR and the store-immediate forms have their own shape.
        if (op == 0x8D) {
            int offset = imm8();
            push16(pcreg);
            jump(pcreg + static_cast<int8_t>(offset));
            return;
        }
        if (nibble == 0x7 || nibble == 0xF || op == 0xCD) {
            // The stored value lands in the operand field itself.
            eaddr = pcreg;
            if (nibble == 0x7) {
                pcreg = static_cast<uint16_t>(pcreg + 1);
                wm(eaddr, logic8(b_side ? breg : areg));
            } else {
                pcreg = static_cast<uint16_t>(pcreg + 2);
                int v = op == 0x8F ? sreg : op == 0xCD ? (areg << 8) | breg : xreg;
                wm16(eaddr, logic16(v));
            }
            return;
        }
    } else if (mode == 1) {
        ea_direct();
    } else if (mode == 2) {
        ea_indexed();
    } else {
        ea_extended();
    }

    int m = 0;
    auto operand = [&]() {
        if (mode == 0) return wide ? imm16() : imm8();
        return wide ? rm16(eaddr) : rm(eaddr);
    };
    uint8_t& acc = b_side ? breg : areg;
    switch (nibble) {
    case 0x0: m = operand(); acc = static_cast<uint8_t>(sub8(acc, m)); break;
    case 0x1: m = operand(); sub8(acc, m); break;
    case 0x2: m = operand(); acc = static_cast<uint8_t>(sub8(acc, m, cc & CC_C)); break;
    case 0x3: {
        m = operand();
        int d = arith16((areg << 8) | breg, m, !b_side);
        areg = static_cast<uint8_t>(d >> 8);
        breg = static_cast<uint8_t>(d);
        break;
    }
    case 0x4: m = operand(); acc = static_cast<uint8_t>(logic8(acc & m)); break;
    case 0x5: m = operand(); logic8(acc & m); break;
    case 0x6: m = operand(); acc = static_cast<uint8_t>(logic8(m)); break;
    case 0x7: wm(eaddr, logic8(acc)); break;
    case 0x8: m = operand(); acc = static_cast<uint8_t>(logic8(acc ^ m)); break;
    case 0x9: m = operand(); acc = static_cast<uint8_t>(add8(acc, m, cc & CC_C)); break;
    case 0xA: m = operand(); acc = static_cast<uint8_t>(logic8(acc | m)); break;
    case 0xB: m = operand(); acc = static_cast<uint8_t>(add8(acc, m)); break;
    case 0xC:
        m = operand();
        if (b_side) {
            int d = logic16(m);
            areg = static_cast<uint8_t>(d >> 8);
            breg = static_cast<uint8_t>(d);
        } else {
            arith16(xreg, m, true);
        }
        break;
    case 0xD:
        if (b_side) {
            wm16(eaddr, logic16((areg << 8) | breg));
        } else {
            push16(pcreg);
            jump(eaddr);
        }
        break;
    case 0xE:
        m = operand();
        if (b_side) xreg = static_cast<uint16_t>(logic16(m));
        else sreg = static_cast<uint16_t>(logic16(m));
        break;
    case 0xF: wm16(eaddr, logic16(b_side ? xreg : sreg)); break;
    }
}

// The read-modify-write group (0x40-0x7F).
void rmw_group(int op) {
    const int row = op >> 4, nibble = op & 0x0F;
    if (row < 6) {
        uint8_t& r = row == 4 ? areg : breg;
        switch (nibble) {
        case 0xD: logic8(r); break;
        case 0xF: r = 0; clr_flags(); break;
        default: r = static_cast<uint8_t>(rmw(nibble, r)); break;
        }
        return;
    }
    const bool hd6301 = nibble == 0x1 || nibble == 0x2 || nibble == 0x5 || nibble == 0xB;
    if (hd6301) {
        // Mask first, then the address byte (direct, or an indexed offset).
        int mask = OP_RAM[pcreg];
        uint16_t next = static_cast<uint16_t>(pcreg + 1);
        eaddr = row == 7 ? OP_RAM[next] : static_cast<uint16_t>(xreg + OP_ROM[next]);
        pcreg = static_cast<uint16_t>(pcreg + 2);
        int v = rm(eaddr);
        switch (nibble) {
        case 0x1: wm(eaddr, logic8(v & mask)); break;
        case 0x2: wm(eaddr, logic8(v | mask)); break;
        case 0x5: wm(eaddr, logic8(v ^ mask)); break;
        default: logic8(v & mask); break;
        }
        return;
    }
    if (row == 6) ea_indexed();
    else ea_extended();
    switch (nibble) {
    case 0xD: logic8(rm(eaddr)); break;
    case 0xE: jump(eaddr); break;
    case 0xF: wm(eaddr, 0); clr_flags(); break;
    default: wm(eaddr, rmw(nibble, rm(eaddr))); break;
    }
}

void execute_one(int op) {
    if (op >= 0x80) {
        reg_mem(op);
        return;
    }
    if (op >= 0x40) {
        if (undefined_op[op]) {
            illegal();
            return;
        }
        rmw_group(op);
        return;
    }
    switch (op) {
    case 0x04: {
        int d = (areg << 8) | breg;
        cc &= static_cast<uint8_t>(~CC_C);
        if (d & 1) cc |= CC_C;
        d >>= 1;
        set_nz16(d);
        shift_v();
        areg = static_cast<uint8_t>(d >> 8);
        breg = static_cast<uint8_t>(d);
        break;
    }
    case 0x05: {
        int d = ((areg << 8) | breg) << 1;
        cc &= static_cast<uint8_t>(~CC_C);
        if (d & 0x10000) cc |= CC_C;
        set_nz16(d);
        shift_v();
        areg = static_cast<uint8_t>(d >> 8);
        breg = static_cast<uint8_t>(d);
        break;
    }
    case 0x06: cc = areg | CC_FIXED; break;
    case 0x07: areg = cc; break;
    case 0x08:
        xreg++;
        cc = static_cast<uint8_t>((cc & ~CC_Z) | (xreg == 0 ? CC_Z : 0));
        break;
    case 0x09:
        xreg--;
        cc = static_cast<uint8_t>((cc & ~CC_Z) | (xreg == 0 ? CC_Z : 0));
        break;
    case 0x0A: cc &= static_cast<uint8_t>(~CC_V); break;
    case 0x0B: cc |= CC_V; break;
    case 0x0C: cc &= static_cast<uint8_t>(~CC_C); break;
    case 0x0D: cc |= CC_C; break;
    case 0x0E: cc &= static_cast<uint8_t>(~CC_I); break;
    case 0x0F: cc |= CC_I; break;
    case 0x10: areg = static_cast<uint8_t>(sub8(areg, breg)); break;
    case 0x11: sub8(areg, breg); break;
    case 0x16: breg = static_cast<uint8_t>(logic8(areg)); break;
    case 0x17: areg = static_cast<uint8_t>(logic8(breg)); break;
    case 0x18: {
        uint16_t d = static_cast<uint16_t>((areg << 8) | breg);
        areg = static_cast<uint8_t>(xreg >> 8);
        breg = static_cast<uint8_t>(xreg);
        xreg = d;
        break;
    }
    case 0x19: daa(); break;
    case 0x1B: areg = static_cast<uint8_t>(add8(areg, breg)); break;
    case 0x20: {
        int offset = OP_RAM[pcreg];
        branch(true);
        if (offset == 0xFE) m6808_ICount = 0; // a branch to itself: idle
        break;
    }
    case 0x21: pcreg++; break;
    case 0x22: branch(!(cc & (CC_C | CC_Z))); break;
    case 0x23: branch(cc & (CC_C | CC_Z)); break;
    case 0x24: branch(!(cc & CC_C)); break;
    case 0x25: branch(cc & CC_C); break;
    case 0x26: branch(!(cc & CC_Z)); break;
    case 0x27: branch(cc & CC_Z); break;
    case 0x28: branch(!(cc & CC_V)); break;
    case 0x29: branch(cc & CC_V); break;
    case 0x2A: branch(!(cc & CC_N)); break;
    case 0x2B: branch(cc & CC_N); break;
    case 0x2C: branch(!(cc & CC_N) == !(cc & CC_V)); break;
    case 0x2D: branch(!(cc & CC_N) != !(cc & CC_V)); break;
    case 0x2E: branch(!(cc & CC_Z) && !(cc & CC_N) == !(cc & CC_V)); break;
    case 0x2F: branch((cc & CC_Z) || !(cc & CC_N) != !(cc & CC_V)); break;
    case 0x30: xreg = static_cast<uint16_t>(sreg + 1); break;
    case 0x31: sreg++; break;
    case 0x32: areg = static_cast<uint8_t>(pull8()); break;
    case 0x33: breg = static_cast<uint8_t>(pull8()); break;
    case 0x34: sreg--; break;
    case 0x35: sreg = static_cast<uint16_t>(xreg - 1); break;
    case 0x36: push8(areg); break;
    case 0x37: push8(breg); break;
    case 0x38: xreg = static_cast<uint16_t>(pull16()); break;
    case 0x39: jump(pull16()); break;
    case 0x3A: xreg = static_cast<uint16_t>(xreg + breg); break;
    case 0x3B:
        cc = static_cast<uint8_t>(pull8() | CC_FIXED);
        breg = static_cast<uint8_t>(pull8());
        areg = static_cast<uint8_t>(pull8());
        xreg = static_cast<uint16_t>(pull16());
        jump(pull16());
        break;
    case 0x3C: push16(xreg); break;
    case 0x3D: {
        int d = areg * breg;
        areg = static_cast<uint8_t>(d >> 8);
        breg = static_cast<uint8_t>(d);
        cc &= static_cast<uint8_t>(~(CC_Z | CC_C));
        if (d == 0) cc |= CC_Z;
        if (d & 0x80) cc |= CC_C;
        break;
    }
    case 0x3E:
        pending_interrupts |= M6808_WAIT_WAI;
        m6808_ICount = 0;
        break;
    case 0x3F:
        push_frame();
        cc |= CC_I;
        jump(read_vector(0xFFFA));
        break;
    default: illegal(); break;
    }
}

} // namespace

void m6808_reset() {
    pcreg = static_cast<uint16_t>(read_vector(0xFFFE));
    update_opbase16(pcreg);
    cc = CC_I | CC_FIXED;
    areg = breg = 0;
    // A reset also ends a WAI.
    pending_interrupts = 0;
    const bool fast = (m6808_Flags & M6808_FAST_STACK) && active_region_covers(0x10000);
    rd_s_handler = fast ? rd_fast : rd_slow;
    rd_s_handler_wd = fast ? rd_fast_wd : rd_slow_wd;
    wr_s_handler = fast ? wr_fast : wr_slow;
    wr_s_handler_wd = fast ? wr_fast_wd : wr_slow_wd;
}

void m6808_SetRegs(const M6808_RegisterSet* regs) {
    pcreg = regs->pc;
    update_opbase16(pcreg);
    sreg = regs->s;
    xreg = regs->x;
    areg = regs->a;
    breg = regs->b;
    pending_interrupts = regs->pending_interrupts;
    cc = regs->cc | CC_FIXED;
}

void m6808_GetRegs(M6808_RegisterSet* regs) {
    regs->pc = pcreg;
    regs->s = sreg;
    regs->x = xreg;
    regs->a = areg;
    regs->b = breg;
    regs->cc = cc;
    regs->pending_interrupts = pending_interrupts;
}

int m6808_GetPC() { return pcreg; }

void m6808_Cause_Interrupt(int code) {
    pending_interrupts |= code;
    if (!(code & (M6808_PENDING_IRQ | M6808_PENDING_NMI | M6808_PENDING_OCI))) return;
    if ((pending_interrupts & M6808_WAIT_WAI) &&
        ((pending_interrupts & M6808_PENDING_NMI) || !(cc & CC_I)))
        pending_interrupts &= ~M6808_WAIT_WAI;
}

void m6808_Clear_Pending_Interrupts() {
    pending_interrupts &= ~(M6808_PENDING_IRQ | M6808_PENDING_NMI | M6808_PENDING_OCI);
}

int m6808_execute(int cycles) {
    m6808_ICount = cycles;
    if (pending_interrupts & M6808_WAIT_WAI) {
        m6808_ICount = 0;
        return cycles;
    }
    int idle_passes = 0;
    do {
        const int before = m6808_ICount;
        if (pending_interrupts) Interrupt();
        const int op = OP_ROM[pcreg];
        pcreg++;
        execute_one(op);
        m6808_ICount -= cycles1[op];
        if (m6808_ICount != before) {
            idle_passes = 0;
        } else if (++idle_passes >= IDLE_PASS_LIMIT && m6808_ICount > 0) {
            m6808_ICount = 0;
        }
    } while (m6808_ICount > 0);
    return cycles - m6808_ICount;
}

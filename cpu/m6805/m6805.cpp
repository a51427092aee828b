// HMOS 6805 interpreter. PC counts 16 bits but every fetch and data address
// is cut to 11, so the core never re-points the opcode base: a 6805 machine
// maps 0x000-0x7FF from one region readable at every address. The stack is
// the 32 bytes at 0x60-0x7F, reached through accessors chosen at reset.
#include "cpu/m6805/m6805.h"

#include <array>
#include <cstdio>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "cpu/fast_stack.h"

static_assert(sizeof(M6805_RegisterSet) <= CPU_CONTEXT_SIZE);

// Cycles left in the current slice. A branch that counts as idle sets it to 0, which makes
// m6805_execute stop after the running instruction.
int m6805_ICount = 50000;
int m6805_Flags = 0;

namespace {

constexpr uint8_t CC_C = 0x01, CC_Z = 0x02, CC_N = 0x04, CC_I = 0x08, CC_H = 0x10;
// The chip reads bits 5 to 7 of CC as 1 whatever is stored.
constexpr uint8_t CC_FIXED = 0xE0;
constexpr int ADDRESS_MASK = 0x7FF;

uint16_t pcreg, eaddr;
uint8_t sreg, xreg, areg, cc;
// A bit mask. Only the M6805_PENDING_IRQ bit is ever acted on or cleared here; other bits stay
// until SetRegs replaces the whole value.
int pending_interrupts;

constexpr int IDLE_PASS_LIMIT = 256;

constexpr std::array<uint8_t, 256> make_nz_table() {
    std::array<uint8_t, 256> t{};
    t[0x00] = CC_Z;
    for (int i = 0x80; i < 0x100; i++) t[i] = CC_N;
    return t;
}
constexpr auto flags8i = make_nz_table();
constexpr auto flags8d = make_nz_table();

constexpr uint8_t cycles1[256] = {
    10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    4, 0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    6, 0, 0, 6, 6, 0, 6, 6, 6, 6, 6, 0, 6, 6, 0, 6,
    4, 0, 0, 4, 4, 0, 4, 4, 4, 4, 4, 0, 4, 4, 0, 4,
    4, 0, 0, 4, 4, 0, 4, 4, 4, 4, 4, 0, 4, 4, 0, 4,
    7, 0, 0, 7, 7, 0, 7, 7, 7, 7, 7, 0, 7, 7, 0, 7,
    6, 0, 0, 6, 6, 0, 6, 6, 6, 6, 6, 0, 6, 6, 0, 6,
    9, 6, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 0, 2,
    2, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 0, 8, 2, 0,
    4, 4, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 3, 7, 4, 5,
    5, 5, 5, 5, 5, 5, 5, 6, 5, 5, 5, 5, 4, 8, 5, 6,
    6, 6, 6, 6, 6, 6, 6, 7, 6, 6, 6, 6, 5, 9, 6, 7,
    5, 5, 5, 5, 5, 5, 5, 6, 5, 5, 5, 5, 4, 8, 5, 6,
    4, 4, 4, 4, 4, 4, 4, 5, 4, 4, 4, 4, 3, 7, 4, 5,
};

// Marks 49 opcodes: 25 in rows 3 to 7, then 0x82, the 19 from 0x84 to 0x96, and four more. That
// leaves 207 defined ones. Marking 0xA7, 0xAC and 0xAF matters because reg_mem computes no address
// in row A, so a store or jump there would use the eaddr of an earlier instruction.
constexpr std::array<bool, 256> make_undefined() {
    std::array<bool, 256> t{};
    for (int row = 3; row <= 7; row++)
        for (int nibble : {0x1, 0x2, 0x5, 0xB, 0xE}) t[(row << 4) | nibble] = true;
    t[0x82] = true;
    for (int op = 0x84; op <= 0x96; op++) t[op] = true;
    t[0x9E] = t[0xA7] = t[0xAC] = t[0xAF] = true;
    return t;
}
constexpr auto undefined_op = make_undefined();

// ---- Stack accessors ------------------------------------------------------

int rd_slow(int address) { return cpu_readmem16(address & ADDRESS_MASK); }
void wr_slow(int address, int value) { cpu_writemem16(address & ADDRESS_MASK, value & 0xFF); }
// The fast pair indexes RAM with no dispatch, so handlers mapped over the stack are not called.
// m6805_reset selects it only when the active region spans all 0x800 addresses.
int rd_fast(int address) { return RAM[address & ADDRESS_MASK]; }
void wr_fast(int address, int value) {
    RAM[address & ADDRESS_MASK] = static_cast<uint8_t>(value);
}

int (*rd_s_handler)(int) = rd_slow;
void (*wr_s_handler)(int, int) = wr_slow;

// S points at the next free byte and wraps inside 0x60-0x7F; 16-bit values
// are two byte pushes, low byte first, so a wrap splits them cleanly.
void push8(int v) {
    // Store first, then step down. From 0x60 the step gives 0x5F, whose low five bits are 0x1F, so
    // S becomes 0x7F.
    wr_s_handler(sreg, v);
    sreg = static_cast<uint8_t>(((sreg - 1) & 0x1F) | 0x60);
}
int pull8() {
    // Step up first, the mirror of push8: 0x7F + 1 is 0x80, whose low five bits are 0, so S
    // becomes 0x60.
    sreg = static_cast<uint8_t>(((sreg + 1) & 0x1F) | 0x60);
    return rd_s_handler(sreg);
}
void push16(int v) {
    push8(v & 0xFF);
    push8((v >> 8) & 0xFF);
}
int pull16() {
    // The high byte was pushed last and comes off first. It needs its own statement because C++
    // does not fix the order in which the two sides of | are evaluated.
    int hi = pull8();
    return (hi << 8) | pull8();
}

// ---- Operand fetch and memory ---------------------------------------------

int imm8() { return OP_RAM[pcreg++ & ADDRESS_MASK]; }
int imm16() {
    int hi = imm8();
    return (hi << 8) | imm8();
}
int rm(int a) { return cpu_readmem16(a & ADDRESS_MASK); }
void wm(int a, int v) { cpu_writemem16(a & ADDRESS_MASK, v & 0xFF); }
// The address is passed on unmasked, so callers must give one inside the 11-bit space. The high
// byte comes first.
int read_vector(int a) {
    int hi = cpu_readmem16(a);
    return (hi << 8) | cpu_readmem16(a + 1);
}

// ---- Flag rules -------------------------------------------------------------

void set_nz(int r) {
    cc &= static_cast<uint8_t>(~(CC_N | CC_Z));
    if (r & 0x80) cc |= CC_N;
    if ((r & 0xFF) == 0) cc |= CC_Z;
}
int logic(int r) {
    set_nz(r);
    return r & 0xFF;
}
void set_c(bool c) {
    cc &= static_cast<uint8_t>(~CC_C);
    if (c) cc |= CC_C;
}
int sub(int a, int b, int carry = 0) {
    // A borrow leaves bit 8 set in the 16-bit difference: 0x00 - 0x01 gives 0xFFFF, so C is set
    // and 0xFF is returned. H is untouched.
    int r = (a - b - carry) & 0xFFFF;
    set_nz(r);
    set_c(r & 0x100);
    return r & 0xFF;
}
int add(int a, int b, int carry = 0) {
    int r = a + b + carry;
    set_nz(r);
    set_c(r & 0x100);
    cc &= static_cast<uint8_t>(~CC_H);
    // Bit 4 of a ^ b ^ r is the carry out of the low nibble. For 0x0F + 0x01 = 0x10 the XOR is
    // 0x1E, so H is set.
    if ((a ^ b ^ r) & 0x10) cc |= CC_H;
    return r & 0xFF;
}

// Read-modify-write operations by low nibble (TST and CLR apart).
int rmw(int nibble, int v) {
    switch (nibble) {
    case 0x0: {
        int r = (0 - v) & 0xFF;
        set_nz(r);
        // Negating anything but 0 borrows. 0x80 negates to itself, with N and C set.
        set_c(v != 0);
        return r;
    }
    case 0x3: set_c(true); return logic(v ^ 0xFF);
    case 0x4: set_c(v & 1); return logic(v >> 1);
    case 0x6: {
        // The old carry must enter bit 7 before set_c replaces it. With C set, 0x02 rotates to
        // 0x81 and C ends clear.
        int r = (v >> 1) | ((cc & CC_C) << 7);
        set_c(v & 1);
        return logic(r);
    }
    case 0x7: set_c(v & 1); return logic((v >> 1) | (v & 0x80));
    case 0x8: set_c(v & 0x80); return logic(v << 1);
    case 0x9: {
        int r = (v << 1) | (cc & CC_C);
        set_c(v & 0x80);
        return logic(r);
    }
    case 0xA: {
        int r = (v - 1) & 0xFF;
        // Decrement and increment leave C alone, so a loop counter can step between the parts of a
        // multi-byte addition.
        cc = static_cast<uint8_t>((cc & ~(CC_N | CC_Z)) | flags8d[r]);
        return r;
    }
    case 0xC: {
        int r = (v + 1) & 0xFF;
        cc = static_cast<uint8_t>((cc & ~(CC_N | CC_Z)) | flags8i[r]);
        return r;
    }
    default: return v;
    }
}
void clr_flags() { cc = static_cast<uint8_t>((cc & ~(CC_N | CC_C)) | CC_Z); }

void branch(bool taken) {
    // The offset byte is consumed whether or not the branch is taken, and the jump counts from the
    // byte after it. At 0x100, 20 FE reaches 0x102 and goes back 2 to 0x100.
    int offset = imm8();
    if (taken) pcreg = static_cast<uint16_t>(pcreg + static_cast<int8_t>(offset));
}

void illegal() {
    if (errorlog) std::fprintf(errorlog, "M6805: illegal opcode\n");
}

void push_frame(int pc) {
    push16(pc);
    push8(xreg);
    push8(areg);
    push8(cc);
}

void Interrupt() {
    // A masked request stays pending and is looked at again before the next instruction.
    if (!(pending_interrupts & M6805_PENDING_IRQ) || (cc & CC_I)) return;
    pending_interrupts &= ~M6805_PENDING_IRQ;
    // The five address bits above the 11-bit space are stacked as ones, so 0x123 is saved as
    // 0xF923. After RTI pcreg holds that value, which the fetch mask makes harmless.
    push_frame(pcreg | 0xF800);
    cc |= CC_I;
    pcreg = static_cast<uint16_t>(read_vector(0x7FA));
    m6805_ICount -= 11;
}

void bit_op(int op) {
    // Bits 1 to 3 of the opcode number the bit and bit 0 picks the sense: 0x1A sets bit 5, 0x11
    // clears bit 0.
    const int n = (op >> 1) & 7;
    const int address = imm8();
    if (op < 0x10) {
        const int v = rm(address);
        const int offset = imm8();
        const bool bit = (v >> n) & 1;
        set_c(bit); // the tested bit, taken or not
        const bool taken = (op & 1) ? !bit : bit;
        if (taken) pcreg = static_cast<uint16_t>(pcreg + static_cast<int8_t>(offset));
        else if (offset == 0xFD) m6805_ICount = 0; // polling its own port: idle
        return;
    }
    const int v = rm(address);
    wm(address, (op & 1) ? v & ~(1 << n) : v | (1 << n));
}

void rmw_group(int op) {
    const int row = op >> 4, nibble = op & 0x0F;
    if (row == 4 || row == 5) {
        uint8_t& r = row == 4 ? areg : xreg;
        switch (nibble) {
        // The test form updates N and Z and drops the value, so neither the register nor, in the
        // memory form below, the operand is written.
        case 0xD: logic(r); break;
        case 0xF: r = 0; clr_flags(); break;
        default: r = static_cast<uint8_t>(rmw(nibble, r)); break;
        }
        return;
    }
    // An indexed address may pass 0xFF, since 0xFF + 0xFF gives 0x1FE; rm and wm cut it to 11
    // bits.
    if (row == 3) eaddr = static_cast<uint16_t>(imm8());
    else if (row == 6) eaddr = static_cast<uint16_t>(imm8() + xreg);
    else eaddr = xreg;
    switch (nibble) {
    case 0xD: logic(rm(eaddr)); break;
    case 0xF: wm(eaddr, 0); clr_flags(); break;
    default: wm(eaddr, rmw(nibble, rm(eaddr))); break;
    }
}

void control(int op) {
    switch (op) {
    case 0x80:
        // Pulls in the reverse order of push_frame: CC, A, X, then PC.
        cc = static_cast<uint8_t>(pull8() | CC_FIXED);
        areg = static_cast<uint8_t>(pull8());
        xreg = static_cast<uint8_t>(pull8());
        pcreg = static_cast<uint16_t>(pull16());
        break;
    case 0x81: pcreg = static_cast<uint16_t>(pull16()); break;
    case 0x83:
        push_frame(pcreg);
        cc |= CC_I;
        pcreg = static_cast<uint16_t>(read_vector(0x7FC));
        break;
    case 0x97: xreg = areg; break;
    case 0x98: cc &= static_cast<uint8_t>(~CC_C); break;
    case 0x99: cc |= CC_C; break;
    case 0x9A: cc &= static_cast<uint8_t>(~CC_I); break;
    case 0x9B: cc |= CC_I; break;
    case 0x9C: sreg = 0x7F; break;
    case 0x9D: break;
    case 0x9F: areg = xreg; break;
    }
}

void reg_mem(int op) {
    const int row = op >> 4, nibble = op & 0x0F;
    // This opcode is a relative call sitting in the immediate row. It must leave before the decode
    // below, which would fetch its offset as data and jump to a stale eaddr.
    if (op == 0xAD) {
        int offset = imm8();
        // The offset has been fetched by now, so the stacked address is that of the next
        // instruction.
        push16(pcreg);
        pcreg = static_cast<uint16_t>(pcreg + static_cast<int8_t>(offset));
        return;
    }
    int m = 0;
    switch (row) {
    case 0xA: m = imm8(); break;
    case 0xB: eaddr = static_cast<uint16_t>(imm8()); break;
    case 0xC: eaddr = static_cast<uint16_t>(imm16()); break;
    case 0xD: eaddr = static_cast<uint16_t>(imm16() + xreg); break;
    case 0xE: eaddr = static_cast<uint16_t>(imm8() + xreg); break;
    default: eaddr = xreg; break;
    }
    // Memory is read only when a case calls this. Stores and jumps do not call it, so they cause
    // no stray read on a mapped handler.
    auto operand = [&]() { return row == 0xA ? m : rm(eaddr); };
    switch (nibble) {
    case 0x0: areg = static_cast<uint8_t>(sub(areg, operand())); break;
    case 0x1: sub(areg, operand()); break;
    case 0x2: areg = static_cast<uint8_t>(sub(areg, operand(), cc & CC_C)); break;
    case 0x3: sub(xreg, operand()); break;
    case 0x4: areg = static_cast<uint8_t>(logic(areg & operand())); break;
    case 0x5: logic(areg & operand()); break;
    case 0x6: areg = static_cast<uint8_t>(logic(operand())); break;
    case 0x7: wm(eaddr, logic(areg)); break;
    case 0x8: areg = static_cast<uint8_t>(logic(areg ^ operand())); break;
    case 0x9: areg = static_cast<uint8_t>(add(areg, operand(), cc & CC_C)); break;
    case 0xA: areg = static_cast<uint8_t>(logic(areg | operand())); break;
    case 0xB: areg = static_cast<uint8_t>(add(areg, operand())); break;
    case 0xC: pcreg = eaddr; break;
    case 0xD:
        push16(pcreg);
        pcreg = eaddr;
        break;
    case 0xE: xreg = static_cast<uint8_t>(logic(operand())); break;
    case 0xF: wm(eaddr, logic(xreg)); break;
    }
}

void execute_one(int op) {
    // Only the opcode byte is consumed; what follows is run as the next instruction.
    if (undefined_op[op]) {
        illegal();
        return;
    }
    switch (op >> 4) {
    case 0x0:
    case 0x1: bit_op(op); break;
    case 0x2:
        switch (op) {
        case 0x20: {
            // The offset is peeked before branch moves pcreg. 0xFE is a branch to itself, which
            // nothing but an interrupt can leave, so the rest of the slice is given up.
            int offset = OP_RAM[pcreg & ADDRESS_MASK];
            branch(true);
            if (offset == 0xFE) m6805_ICount = 0;
            break;
        }
        case 0x21: pcreg++; break;
        case 0x22: branch(!(cc & (CC_C | CC_Z))); break;
        case 0x23: branch(cc & (CC_C | CC_Z)); break;
        case 0x24: branch(!(cc & CC_C)); break;
        case 0x25: branch(cc & CC_C); break;
        case 0x26: branch(!(cc & CC_Z)); break;
        case 0x27: branch(cc & CC_Z); break;
        case 0x28: branch(!(cc & CC_H)); break;
        case 0x29: branch(cc & CC_H); break;
        case 0x2A: branch(!(cc & CC_N)); break;
        case 0x2B: branch(cc & CC_N); break;
        case 0x2C: branch(!(cc & CC_I)); break;
        case 0x2D: branch(cc & CC_I); break;
        // These two test the request bit itself and ignore I. Interrupt clears the bit on entry,
        // so a handler no longer sees the request that started it.
        case 0x2E: branch(pending_interrupts & M6805_PENDING_IRQ); break;
        case 0x2F: branch(!(pending_interrupts & M6805_PENDING_IRQ)); break;
        }
        break;
    case 0x8:
    case 0x9: control(op); break;
    default:
        if (op < 0x80) rmw_group(op);
        else reg_mem(op);
        break;
    }
}

} // namespace

void m6805_reset() {
    pcreg = static_cast<uint16_t>(read_vector(0x7FE));
    cc = CC_I | CC_FIXED;
    areg = xreg = 0;
    sreg = 0x7F;
    m6805_Clear_Pending_Interrupts();
    // The choice is made here only, so m6805_Flags and the memory context must be in place before
    // reset.
    const bool fast = (m6805_Flags & M6805_FAST_STACK) && active_region_covers(0x800);
    rd_s_handler = fast ? rd_fast : rd_slow;
    wr_s_handler = fast ? wr_fast : wr_slow;
}

void m6805_SetRegs(const M6805_RegisterSet* regs) {
    pcreg = regs->pc;
    sreg = regs->s;
    xreg = regs->x;
    areg = regs->a;
    pending_interrupts = regs->pending_interrupts;
    cc = regs->cc | CC_FIXED;
}

void m6805_GetRegs(M6805_RegisterSet* regs) {
    regs->pc = pcreg;
    regs->s = sreg;
    regs->x = xreg;
    regs->a = areg;
    regs->cc = cc;
    regs->pending_interrupts = pending_interrupts;
}

// The machine core sets the opcode base from this, so it must name an
// address the CPU can fetch from, not the bits an interrupt stacked.
int m6805_GetPC() { return pcreg & ADDRESS_MASK; }

// Codes are ORed in: -1 sets all bits, and after the interrupt is entered ~1 remains.
void m6805_Cause_Interrupt(int code) { pending_interrupts |= code; }

void m6805_Clear_Pending_Interrupts() { pending_interrupts &= ~M6805_PENDING_IRQ; }

int m6805_execute(int cycles) {
    m6805_ICount = cycles;
    int idle_passes = 0;
    do {
        const int before = m6805_ICount;
        // Runs ahead of the fetch, so the handler's first instruction executes in this same pass
        // and its cycles add to the 11 for entry.
        if (pending_interrupts) Interrupt();
        const int op = OP_ROM[pcreg & ADDRESS_MASK];
        pcreg++;
        execute_one(op);
        // Charged after execution, so a branch to itself that zeroed the budget ends at -4 and a
        // slice of 1000 returns 1004.
        m6805_ICount -= cycles1[op];
        // Some opcodes cost 0 cycles, and memory full of them would never use up the budget. After
        // 256 such passes in a row the slice is ended as if fully used.
        if (m6805_ICount != before) {
            idle_passes = 0;
        } else if (++idle_passes >= IDLE_PASS_LIMIT && m6805_ICount > 0) {
            m6805_ICount = 0;
        }
    } while (m6805_ICount > 0);
    return cycles - m6805_ICount;
}

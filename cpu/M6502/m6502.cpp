// NMOS 6502 interpreter: one switch on the opcode byte, fixed cycle costs
// per opcode, N and Z from a table. Opcodes come from OP_ROM, operand bytes
// from OP_RAM, everything else through the 16-bit memory dispatch.
#include "cpu/M6502/m6502.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"

namespace {

// The bit positions matter to the code below: C is bit 0, so it can be added as a number, and V
// and N are bits 6 and 7, so BIT can copy them straight from its operand.
constexpr uint8_t FLAG_C = 0x01;
constexpr uint8_t FLAG_Z = 0x02;
constexpr uint8_t FLAG_I = 0x04;
constexpr uint8_t FLAG_D = 0x08;
constexpr uint8_t FLAG_B = 0x10;
constexpr uint8_t FLAG_R = 0x20; // always reads as 1 on the chip
constexpr uint8_t FLAG_V = 0x40;
constexpr uint8_t FLAG_N = 0x80;

// Holds the N and Z bits for each result byte: 0x00 gives FLAG_Z, 0x80 to 0xFF give FLAG_N, the
// rest 0. Callers clear both flags and OR the entry in.
constexpr std::array<uint8_t, 256> make_zn_table() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = i == 0 ? FLAG_Z : (i & 0x80) ? FLAG_N : 0;
    return t;
}
constexpr std::array<uint8_t, 256> ZNTable = make_zn_table();

// Cost of each opcode byte, charged before it runs; no page-cross penalty.
constexpr uint8_t Cycles[256] = {
    7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6, // 0x
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7, // 1x
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6, // 2x
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7, // 3x
    6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6, // 4x
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7, // 5x
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6, // 6x
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7, // 7x
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, // 8x
    2, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5, // 9x
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4, // Ax
    2, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 5, 4, 4, 4, 4, // Bx
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, // Cx
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7, // Dx
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6, // Ex
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7, // Fx
};

// Bytes taken by an opcode outside the documented set, so that the code
// after it stays aligned. The JAM bytes (x2 of rows 0-7, 9, B, D, F) halt
// the chip; here they are one-byte no-ops.
constexpr int bad_op_length(int op) {
    // The low digit of the opcode mostly decides the length. Documented opcodes get a value here
    // too, but the main switch handles them before the table is consulted.
    const int row = op >> 4, col = op & 0x0F;
    switch (col) {
    case 0x0: case 0x9: return 2;                 // 80, 89
    case 0x2: return (op == 0x82 || op == 0xC2 || op == 0xE2) ? 2 : 1;
    case 0x3: case 0x4: case 0x7: return 2;
    case 0xA: return 1;
    // Odd rows take a 16-bit address and even rows one byte: 0x9B is 3 long, 0x8B is 2.
    case 0xB: return (row & 1) ? 3 : 2;
    case 0xC: case 0xE: case 0xF: return 3;      // xC, 9E, xF
    default: return 1;
    }
}
constexpr std::array<uint8_t, 256> make_bad_op_lengths() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<uint8_t>(bad_op_length(i));
    return t;
}
constexpr std::array<uint8_t, 256> BadOpLength = make_bad_op_lengths();

// PC, the cycle count and P, the values nearly every instruction touches,
// live outside the record so that they can stay in host registers: a byte
// stored to RAM could alias the record and force a reload. They go back to
// the record (and are read again) around each call that leaves the core,
// since a memory handler may read PC, end the slice through ICount or switch
// the opcode base. The opcode bases, RAM and the element tables are copied
// for the same reason and read again after each such call, the only place
// they can change.
struct Ctx {
    // A, X, Y, S and the interrupt requests have no copy here and are used in the record directly.
    M6502_RegisterSet* h;
    uint16_t PC;
    // Cycles left in the slice. It may drop below 0, since an instruction is charged in full and
    // not cut short.
    int32_t ICount;
    uint8_t P;
    // op_rom and op_ram are indexed with the full 16-bit PC, without subtracting a start address.
    const unsigned char* op_rom;
    const unsigned char* op_ram;
    unsigned char* ram;
    // One element per 16 addresses, so 0x1234 looks at entry 0x123. An entry of 0 means plain RAM;
    // mwhard says the same for writes.
    const unsigned char* mrhard;
    const unsigned char* mwhard;
};

// Has to follow each call that leaves the core. Without it the next store() would put the old PC,
// ICount and P over whatever a handler had changed.
[[gnu::always_inline]] inline void load(Ctx& r) {
    r.PC = r.h->PC;
    r.ICount = r.h->ICount;
    r.P = r.h->P;
    r.op_rom = OP_ROM;
    r.op_ram = OP_RAM;
    r.ram = RAM;
    r.mrhard = cur_mrhard;
    r.mwhard = cur_mwhard;
}

// Writes back just the three values the core itself changes; the pointers are copies it only
// reads.
[[gnu::always_inline]] inline void store(const Ctx& r) {
    r.h->PC = r.PC;
    r.h->ICount = r.ICount;
    r.h->P = r.P;
}

// Data accesses. A RAM element is served in line; anything else goes
// through the dispatch function.
[[gnu::always_inline]] inline uint8_t rd(Ctx& r, uint16_t a) {
    if (r.mrhard[a >> 4] == 0) [[likely]]
        return r.ram[a];
    store(r);
    const uint8_t v = static_cast<uint8_t>(cpu_readmem16(a));
    load(r);
    return v;
}
[[gnu::always_inline]] inline void wr(Ctx& r, uint16_t a, uint8_t v) {
    if (r.mwhard[a >> 4] == 0) [[likely]] {
        r.ram[a] = v;
        return;
    }
    // The handler must find the current PC, cycle count and P in the record, which is out of date
    // while instructions run.
    store(r);
    cpu_writemem16(a, v);
    load(r);
}

// Must follow each jump, branch, return or vector load, before the next opcode is read. If the
// element at the new PC is the one in use (ophw), the bases still fit and nothing is called.
[[gnu::always_inline]] inline void opbase(Ctx& r, uint16_t pc) {
    if (r.mrhard[pc >> 4] == ophw) [[likely]]
        return;
    store(r);
    cpu_setOPbase16(pc);
    load(r);
}

[[gnu::always_inline]] inline void set_zn(Ctx& r, uint8_t v) {
    r.P = static_cast<uint8_t>((r.P & ~(FLAG_N | FLAG_Z)) | ZNTable[v]);
}

// The stack stays in page 1 because S is a byte: with S = 0x00 the write goes to 0x0100 and S
// becomes 0xFF. S changes after the write, so a handler sees the old value.
[[gnu::always_inline]] inline void push(Ctx& r, uint8_t v) {
    wr(r, static_cast<uint16_t>(0x100 + r.h->S), v);
    --r.h->S;
}
[[gnu::always_inline]] inline uint8_t pull(Ctx& r) {
    // S points at the next free byte, so it moves up before the read; from 0xFF it wraps to 0x00
    // and reads 0x0100.
    ++r.h->S;
    return rd(r, static_cast<uint16_t>(0x100 + r.h->S));
}

// Operand fetches: every byte after the opcode comes from OP_RAM.
[[gnu::always_inline]] inline uint8_t fetch(Ctx& r) { return r.op_ram[r.PC++]; }
[[gnu::always_inline]] inline uint16_t fetch16(Ctx& r) {
    // The low byte is fetched in a statement of its own because C++ does not fix the order in
    // which the operands of | are evaluated. Bytes 0x34, 0x12 give 0x1234.
    const uint8_t lo = fetch(r);
    return static_cast<uint16_t>(lo | (fetch(r) << 8));
}

// Effective addresses.
[[gnu::always_inline]] inline uint16_t ea_zp(Ctx& r) { return fetch(r); }
// The byte cast keeps the sum in page 0: operand 0xF0 with X = 0x20 gives 0x0010, not 0x0110.
[[gnu::always_inline]] inline uint16_t ea_zpx(Ctx& r) { return static_cast<uint8_t>(fetch(r) + r.h->X); }
[[gnu::always_inline]] inline uint16_t ea_zpy(Ctx& r) { return static_cast<uint8_t>(fetch(r) + r.h->Y); }
[[gnu::always_inline]] inline uint16_t ea_abs(Ctx& r) { return fetch16(r); }
// Wraps at 64K: 0xFFFF with X = 2 gives 0x0001.
[[gnu::always_inline]] inline uint16_t ea_absx(Ctx& r) { return static_cast<uint16_t>(fetch16(r) + r.h->X); }
[[gnu::always_inline]] inline uint16_t ea_absy(Ctx& r) { return static_cast<uint16_t>(fetch16(r) + r.h->Y); }
// The chip keeps both pointer bytes in page 0.
[[gnu::always_inline]] inline uint16_t zp_pointer(Ctx& r, uint8_t z) {
    // The low byte is read first, as either read may run a handler. For z = 0xFF the high byte
    // comes from 0x0000.
    const uint8_t lo = rd(r, z);
    return static_cast<uint16_t>(lo | (rd(r, static_cast<uint8_t>(z + 1)) << 8));
}
// X is added to the pointer's own address, which wraps in page 0, before the pointer is read.
[[gnu::always_inline]] inline uint16_t ea_indx(Ctx& r) {
    return zp_pointer(r, static_cast<uint8_t>(fetch(r) + r.h->X));
}
// Y is added after the pointer is read, to all 16 bits, so the result can move into the next page.
[[gnu::always_inline]] inline uint16_t ea_indy(Ctx& r) {
    const uint8_t z = fetch(r);
    return static_cast<uint16_t>(zp_pointer(r, z) + r.h->Y);
}

// Adds the operand and C to A. With D set the two digits are added separately, unless the record's
// NoDecimal turns that off and the binary path runs.
[[gnu::always_inline]] inline void op_adc(Ctx& r, uint8_t v) {
    const unsigned a = r.h->A, carry = r.P & FLAG_C;
    unsigned p = r.P & ~(FLAG_N | FLAG_V | FLAG_Z | FLAG_C);
    if ((r.P & FLAG_D) && !r.h->NoDecimal) {
        // Z from the binary sum, N and V from the high digit before its
        // adjustment, C after it.
        if (((a + v + carry) & 0xFF) == 0)
            p |= FLAG_Z;
        // For 0x58 + 0x46 with C set: lo = 8 + 6 + 1 = 15, corrected to 0x15; hi = 5 + 4 + 1 = 10,
        // which sets N and V; corrected to 0x10 it sets C. A becomes 0x05, the last two digits of
        // 105.
        unsigned lo = (a & 0x0F) + (v & 0x0F) + carry;
        if (lo > 9)
            lo += 6;
        // Bit 4 of the corrected low digit is its carry into the high one.
        unsigned hi = (a >> 4) + (v >> 4) + ((lo >> 4) & 1);
        // Bit 3 of the high digit will be bit 7 of the result, where N is taken from.
        if (hi & 0x08)
            p |= FLAG_N;
        if (~(a ^ v) & (a ^ (hi << 4)) & 0x80)
            p |= FLAG_V;
        if (hi > 9)
            hi += 6;
        if (hi & 0x10)
            p |= FLAG_C;
        r.P = static_cast<uint8_t>(p);
        r.h->A = static_cast<uint8_t>(((hi & 0x0F) << 4) | (lo & 0x0F));
        return;
    }
    const unsigned s = a + v + carry;
    p |= ZNTable[s & 0xFF];
    if (s > 0xFF)
        p |= FLAG_C;
    // Overflow: both operands have the same sign and the sum has the other. 0x50 + 0x50 = 0xA0
    // sets V.
    if (~(a ^ v) & (a ^ s) & 0x80)
        p |= FLAG_V;
    r.P = static_cast<uint8_t>(p);
    r.h->A = static_cast<uint8_t>(s);
}

// C works as an inverted borrow: C set subtracts v alone, C clear subtracts one more.
[[gnu::always_inline]] inline void op_sbc(Ctx& r, uint8_t v) {
    const unsigned a = r.h->A, borrow = (r.P & FLAG_C) ^ 1;
    const unsigned d = a - v - borrow; // bits 8 and up are set on a borrow
    unsigned p = (r.P & ~(FLAG_N | FLAG_V | FLAG_Z | FLAG_C)) | ZNTable[d & 0xFF];
    // Without a borrow the difference fits in a byte, and C is set to say so. 0x10 - 0x20 wraps
    // far above 0xFF and leaves C clear.
    if (d < 0x100)
        p |= FLAG_C;
    // Overflow: the operands differ in sign and the result's sign is not A's. 0x80 - 0x01 = 0x7F
    // sets V.
    if ((a ^ v) & (a ^ d) & 0x80)
        p |= FLAG_V;
    if ((r.P & FLAG_D) && !r.h->NoDecimal) {
        // The flags are the binary ones; only A is adjusted.
        unsigned lo = ((a & 0x0F) - (v & 0x0F) - borrow) & 0xFF;
        // Bit 4 is set when the low digit went below 0. For decimal digits the lowest value is
        // -10, corrected to -16 or 0xF0, so the bit is still there as the borrow for the high
        // digit. 0x42 - 0x15 gives lo = 0xFD, then 0xF7, hi = 4 - 1 - 1 = 2, and A = 0x27.
        if (lo & 0x10)
            lo = (lo - 6) & 0xFF;
        unsigned hi = ((a >> 4) - (v >> 4) - ((lo >> 4) & 1)) & 0xFF;
        if (hi & 0x10)
            hi -= 6;
        r.h->A = static_cast<uint8_t>(((hi & 0x0F) << 4) | (lo & 0x0F));
    } else {
        r.h->A = static_cast<uint8_t>(d);
    }
    r.P = static_cast<uint8_t>(p);
}

// Like a subtraction without borrow in, except that A and V are not changed. Equal values set Z
// and C; 0x10 against 0x20 gives 0xF0, so N is set and C clear.
[[gnu::always_inline]] inline void op_cmp(Ctx& r, uint8_t reg, uint8_t v) {
    const unsigned d = static_cast<unsigned>(reg) - v;
    unsigned p = (r.P & ~(FLAG_N | FLAG_Z | FLAG_C)) | ZNTable[d & 0xFF];
    if (reg >= v)
        p |= FLAG_C;
    r.P = static_cast<uint8_t>(p);
}

// N and V come from the operand itself; just Z depends on A, which is kept.
[[gnu::always_inline]] inline void op_bit(Ctx& r, uint8_t v) {
    unsigned p = (r.P & ~(FLAG_N | FLAG_V | FLAG_Z)) | (v & (FLAG_N | FLAG_V));
    if ((r.h->A & v) == 0)
        p |= FLAG_Z;
    r.P = static_cast<uint8_t>(p);
}

[[gnu::always_inline]] inline uint8_t op_asl(Ctx& r, uint8_t v) {
    // C takes the bit about to be shifted out, so it must be read before v changes: 0x81 becomes
    // 0x02 with C set.
    r.P = static_cast<uint8_t>((r.P & ~FLAG_C) | (v >> 7));
    v = static_cast<uint8_t>(v << 1);
    set_zn(r, v);
    return v;
}
// Bit 7 of the result is 0, so N ends up clear.
[[gnu::always_inline]] inline uint8_t op_lsr(Ctx& r, uint8_t v) {
    r.P = static_cast<uint8_t>((r.P & ~FLAG_C) | (v & 1));
    v = static_cast<uint8_t>(v >> 1);
    set_zn(r, v);
    return v;
}
[[gnu::always_inline]] inline uint8_t op_rol(Ctx& r, uint8_t v) {
    // The old C has to be saved first, because the next line replaces it with bit 7: 0x80 with C
    // set becomes 0x01, and C stays set.
    const uint8_t carry = r.P & FLAG_C;
    r.P = static_cast<uint8_t>((r.P & ~FLAG_C) | (v >> 7));
    v = static_cast<uint8_t>((v << 1) | carry);
    set_zn(r, v);
    return v;
}
[[gnu::always_inline]] inline uint8_t op_ror(Ctx& r, uint8_t v) {
    const uint8_t carry = r.P & FLAG_C;
    r.P = static_cast<uint8_t>((r.P & ~FLAG_C) | (v & 1));
    // The old C becomes bit 7, so N afterwards equals the C from before.
    v = static_cast<uint8_t>((v >> 1) | (carry << 7));
    set_zn(r, v);
    return v;
}
// Wraps from 0xFF to 0x00, which sets Z; C and V are left alone, as in op_dec.
[[gnu::always_inline]] inline uint8_t op_inc(Ctx& r, uint8_t v) {
    ++v;
    set_zn(r, v);
    return v;
}
[[gnu::always_inline]] inline uint8_t op_dec(Ctx& r, uint8_t v) {
    --v;
    set_zn(r, v);
    return v;
}

[[gnu::always_inline]] inline void branch(Ctx& r, bool taken) {
    // Fetched even when the branch is not taken, so that PC moves past it. The offset counts from
    // the next instruction: at 0x1000 an offset of 0xFE (-2) leads from 0x1002 back to 0x1000.
    const int8_t off = static_cast<int8_t>(fetch(r));
    if (taken) {
        // A taken branch costs one cycle more than its table entry, with no extra charge for
        // leaving the page.
        r.ICount -= 1;
        r.PC = static_cast<uint16_t>(r.PC + off);
        // A branch may cross into another bank block.
        opbase(r, r.PC);
    }
}

// Goes through rd, so a vector may lie in RAM or behind a handler.
[[gnu::always_inline]] inline uint16_t read_vector(Ctx& r, uint16_t a) {
    const uint8_t lo = rd(r, a);
    return static_cast<uint16_t>(lo | (rd(r, static_cast<uint16_t>(a + 1)) << 8));
}

// The chip has no B flag: whatever is pulled, P holds B clear and bit 5 set.
[[gnu::always_inline]] inline uint8_t pulled_status(uint8_t v) {
    return static_cast<uint8_t>((v & ~FLAG_B) | FLAG_R);
}

// Reports an opcode outside the documented set and returns the PC after it.
[[gnu::noinline, gnu::cold]] uint16_t bad_op(const M6502_RegisterSet* rec, uint16_t pc, uint8_t op) {
    // The caller has already stepped past the opcode, so its address is one back. The length
    // counts from there: 0xFF at 0x2000 returns 0x2003.
    const uint16_t at = static_cast<uint16_t>(pc - 1);
    if (errorlog)
        std::fprintf(errorlog, "M6502 Unrecognized instruction: $%02X at PC=$%04X\n", op, at);
    if (rec->ReportBadOps)
        std::printf("[M6502 %lX] Unrecognized instruction: $%02X at PC=$%04X\n",
                    static_cast<unsigned long>(static_cast<uint32_t>(rec->OwnerId)), op, at);
    return static_cast<uint16_t>(at + BadOpLength[op]);
}

[[gnu::always_inline]] inline void brk(Ctx& r) {
    if (errorlog)
        std::fprintf(errorlog, "BRK executed, pc: %04x\n", r.PC);
    // Skips the byte after the opcode, so the address pushed is the opcode's plus 2.
    ++r.PC;
    push(r, static_cast<uint8_t>(r.PC >> 8));
    push(r, static_cast<uint8_t>(r.PC));
    // B is set in the pushed copy, which lets a handler at the shared vector 0xFFFE tell BRK from
    // an IRQ.
    push(r, r.P | FLAG_B | FLAG_R);
    r.P |= FLAG_I;
    r.PC = read_vector(r, 0xFFFE);
    opbase(r, r.PC);
}

// Takes at most one request. NMI goes first and ignores I; an IRQ that is masked, or comes second
// to an NMI, stays pending for a later call.
[[gnu::always_inline]] inline void enter_interrupt(Ctx& r) {
    uint16_t vector;
    if (r.h->NmiPending) {
        // Cleared as it is accepted, or the same request would be taken again after the next
        // instruction.
        r.h->NmiPending = 0;
        vector = 0xFFFA;
    } else if (r.h->IrqPending && !(r.P & FLAG_I)) {
        r.h->IrqPending = 0;
        vector = 0xFFFE;
    } else {
        return;
    }
    // Charged here because no opcode, and so no table entry, stands for the sequence. ICount may
    // fall below 0.
    r.ICount -= 7;
    push(r, static_cast<uint8_t>(r.PC >> 8));
    push(r, static_cast<uint8_t>(r.PC));
    // The same frame as BRK's, with B clear; PC is not moved first, so RTI resumes at the
    // instruction not yet run.
    push(r, static_cast<uint8_t>((r.P & ~FLAG_B) | FLAG_R));
    r.P |= FLAG_I;
    r.PC = read_vector(r, vector);
    opbase(r, r.PC);
}

} // namespace

void Reset6502(M6502_RegisterSet* regs) {
    Ctx r;
    r.h = regs;
    // Needed before the vector is read, since rd uses the element table and RAM pointer copied
    // here.
    load(r);
    r.h->A = r.h->X = r.h->Y = 0;
    r.P = FLAG_I | FLAG_Z | FLAG_R;
    r.h->S = 0xFF;
    r.PC = read_vector(r, 0xFFFC);
    opbase(r, r.PC);
    // Requests made before or during the reset are dropped.
    r.h->IrqPending = r.h->NmiPending = r.h->IrqDelay = 0;
    store(r);
}

// Just records the request; Run6502 looks at it after an instruction, Int6502 at once. Other codes
// do nothing, and a repeated request counts once.
void M6502_Cause_Interrupt(M6502_RegisterSet* regs, int code) {
    if (code == M6502_CAUSE_IRQ)
        regs->IrqPending = 1;
    else if (code == M6502_CAUSE_NMI)
        regs->NmiPending = 1;
}

void M6502_Clear_Pending_Interrupts(M6502_RegisterSet* regs) {
    regs->IrqPending = 0;
    regs->NmiPending = 0;
}

// Takes a pending request straight away, without looking at IrqDelay. With none pending, or just a
// masked IRQ, PC, P and the stack stay as they are.
void Int6502(M6502_RegisterSet* regs) {
    Ctx r;
    r.h = regs;
    load(r);
    enter_interrupt(r);
    store(r);
}

static_assert(sizeof(M6502_RegisterSet) <= CPU_CONTEXT_SIZE);
static_assert(offsetof(M6502_RegisterSet, NmiPending) == offsetof(M6502_RegisterSet, IrqPending) + 1,
              "the interrupt check reads both request bytes at once");

// Runs whole instructions until the budget is used up, at least one even if cycles is 0.
uint16_t Run6502(M6502_RegisterSet* regs, int cycles) {
    Ctx r;
    r.h = regs;
    load(r);
    // Must follow load(), which would put the record's old count over it.
    r.ICount = cycles;
    // The opcode bases are shared, not part of the record, so they may not fit this PC when a
    // slice starts.
    opbase(r, r.PC);
    do {
        // Keeps the address of the current instruction visible outside the core, as PC moves on
        // while operands are fetched.
        previouspc = r.PC;
        const uint8_t op = r.op_rom[r.PC];
        ++r.PC;
        // Charged before the instruction runs, so a handler that reads or changes ICount works on
        // the count with this cost taken off.
        r.ICount -= Cycles[op];
        switch (op) {
        // Loads.
        case 0xA9: r.h->A = fetch(r); set_zn(r, r.h->A); break;
        // The address is formed before rd runs, so PC is past the operand by the time a handler
        // could read it.
        case 0xA5: r.h->A = rd(r, ea_zp(r)); set_zn(r, r.h->A); break;
        case 0xB5: r.h->A = rd(r, ea_zpx(r)); set_zn(r, r.h->A); break;
        case 0xAD: r.h->A = rd(r, ea_abs(r)); set_zn(r, r.h->A); break;
        case 0xBD: r.h->A = rd(r, ea_absx(r)); set_zn(r, r.h->A); break;
        case 0xB9: r.h->A = rd(r, ea_absy(r)); set_zn(r, r.h->A); break;
        case 0xA1: r.h->A = rd(r, ea_indx(r)); set_zn(r, r.h->A); break;
        case 0xB1: r.h->A = rd(r, ea_indy(r)); set_zn(r, r.h->A); break;
        case 0xA2: r.h->X = fetch(r); set_zn(r, r.h->X); break;
        case 0xA6: r.h->X = rd(r, ea_zp(r)); set_zn(r, r.h->X); break;
        // Indexed by Y, since X is the register being loaded; STX at 0x96 does the same.
        case 0xB6: r.h->X = rd(r, ea_zpy(r)); set_zn(r, r.h->X); break;
        case 0xAE: r.h->X = rd(r, ea_abs(r)); set_zn(r, r.h->X); break;
        case 0xBE: r.h->X = rd(r, ea_absy(r)); set_zn(r, r.h->X); break;
        case 0xA0: r.h->Y = fetch(r); set_zn(r, r.h->Y); break;
        case 0xA4: r.h->Y = rd(r, ea_zp(r)); set_zn(r, r.h->Y); break;
        case 0xB4: r.h->Y = rd(r, ea_zpx(r)); set_zn(r, r.h->Y); break;
        case 0xAC: r.h->Y = rd(r, ea_abs(r)); set_zn(r, r.h->Y); break;
        case 0xBC: r.h->Y = rd(r, ea_absx(r)); set_zn(r, r.h->Y); break;

        // Stores.
        case 0x85: wr(r, ea_zp(r), r.h->A); break;
        // Stores leave the flags alone.
        case 0x95: wr(r, ea_zpx(r), r.h->A); break;
        case 0x8D: wr(r, ea_abs(r), r.h->A); break;
        case 0x9D: wr(r, ea_absx(r), r.h->A); break;
        case 0x99: wr(r, ea_absy(r), r.h->A); break;
        case 0x81: wr(r, ea_indx(r), r.h->A); break;
        case 0x91: wr(r, ea_indy(r), r.h->A); break;
        case 0x86: wr(r, ea_zp(r), r.h->X); break;
        case 0x96: wr(r, ea_zpy(r), r.h->X); break;
        case 0x8E: wr(r, ea_abs(r), r.h->X); break;
        case 0x84: wr(r, ea_zp(r), r.h->Y); break;
        case 0x94: wr(r, ea_zpx(r), r.h->Y); break;
        case 0x8C: wr(r, ea_abs(r), r.h->Y); break;

        // Arithmetic and logic.
#define KIVO_ALU(base_imm, base_zp, base_zpx, base_abs, base_absx, base_absy, base_indx, base_indy, apply) \
        case base_imm: apply(fetch(r)); break;                                                       \
        case base_zp: apply(rd(r, ea_zp(r))); break;                                                    \
        case base_zpx: apply(rd(r, ea_zpx(r))); break;                                                  \
        case base_abs: apply(rd(r, ea_abs(r))); break;                                                  \
        case base_absx: apply(rd(r, ea_absx(r))); break;                                                \
        case base_absy: apply(rd(r, ea_absy(r))); break;                                                \
        case base_indx: apply(rd(r, ea_indx(r))); break;                                                \
        case base_indy: apply(rd(r, ea_indy(r))); break;
// Each macro names v once because the argument is a whole fetch or rd: a second use would take
// another operand byte and could run a handler twice.
#define KIVO_ORA(v) (r.h->A |= (v), set_zn(r, r.h->A))
#define KIVO_AND(v) (r.h->A &= (v), set_zn(r, r.h->A))
#define KIVO_EOR(v) (r.h->A ^= (v), set_zn(r, r.h->A))
#define KIVO_ADC(v) op_adc(r, (v))
#define KIVO_SBC(v) op_sbc(r, (v))
#define KIVO_CMP(v) op_cmp(r, r.h->A, (v))
        KIVO_ALU(0x09, 0x05, 0x15, 0x0D, 0x1D, 0x19, 0x01, 0x11, KIVO_ORA)
        KIVO_ALU(0x29, 0x25, 0x35, 0x2D, 0x3D, 0x39, 0x21, 0x31, KIVO_AND)
        KIVO_ALU(0x49, 0x45, 0x55, 0x4D, 0x5D, 0x59, 0x41, 0x51, KIVO_EOR)
        KIVO_ALU(0x69, 0x65, 0x75, 0x6D, 0x7D, 0x79, 0x61, 0x71, KIVO_ADC)
        KIVO_ALU(0xE9, 0xE5, 0xF5, 0xED, 0xFD, 0xF9, 0xE1, 0xF1, KIVO_SBC)
        KIVO_ALU(0xC9, 0xC5, 0xD5, 0xCD, 0xDD, 0xD9, 0xC1, 0xD1, KIVO_CMP)
#undef KIVO_ALU
#undef KIVO_ORA
#undef KIVO_AND
#undef KIVO_EOR
#undef KIVO_ADC
#undef KIVO_SBC
#undef KIVO_CMP
        case 0xE0: op_cmp(r, r.h->X, fetch(r)); break;
        case 0xE4: op_cmp(r, r.h->X, rd(r, ea_zp(r))); break;
        case 0xEC: op_cmp(r, r.h->X, rd(r, ea_abs(r))); break;
        case 0xC0: op_cmp(r, r.h->Y, fetch(r)); break;
        case 0xC4: op_cmp(r, r.h->Y, rd(r, ea_zp(r))); break;
        case 0xCC: op_cmp(r, r.h->Y, rd(r, ea_abs(r))); break;
        case 0x24: op_bit(r, rd(r, ea_zp(r))); break;
        case 0x2C: op_bit(r, rd(r, ea_abs(r))); break;

        // Read-modify-write: one read, one write.
#define KIVO_RMW(base_zp, base_zpx, base_abs, base_absx, fn)                         \
        case base_zp: { const uint16_t ea = ea_zp(r); wr(r, ea, fn(r, rd(r, ea))); } break;   \
        case base_zpx: { const uint16_t ea = ea_zpx(r); wr(r, ea, fn(r, rd(r, ea))); } break; \
        case base_abs: { const uint16_t ea = ea_abs(r); wr(r, ea, fn(r, rd(r, ea))); } break; \
        case base_absx: { const uint16_t ea = ea_absx(r); wr(r, ea, fn(r, rd(r, ea))); } break;
        // The address is kept in ea because forming it again would fetch the operand again. The
        // operation runs before wr, so a write handler already sees the new flags in P.
        KIVO_RMW(0xE6, 0xF6, 0xEE, 0xFE, op_inc)
        KIVO_RMW(0xC6, 0xD6, 0xCE, 0xDE, op_dec)
        KIVO_RMW(0x06, 0x16, 0x0E, 0x1E, op_asl)
        KIVO_RMW(0x46, 0x56, 0x4E, 0x5E, op_lsr)
        KIVO_RMW(0x26, 0x36, 0x2E, 0x3E, op_rol)
        KIVO_RMW(0x66, 0x76, 0x6E, 0x7E, op_ror)
#undef KIVO_RMW
        case 0x0A: r.h->A = op_asl(r, r.h->A); break;
        case 0x4A: r.h->A = op_lsr(r, r.h->A); break;
        case 0x2A: r.h->A = op_rol(r, r.h->A); break;
        case 0x6A: r.h->A = op_ror(r, r.h->A); break;

        // Register transfers, increments and decrements.
        case 0xAA: r.h->X = r.h->A; set_zn(r, r.h->X); break;
        case 0xA8: r.h->Y = r.h->A; set_zn(r, r.h->Y); break;
        case 0x8A: r.h->A = r.h->X; set_zn(r, r.h->A); break;
        case 0x98: r.h->A = r.h->Y; set_zn(r, r.h->A); break;
        case 0xBA: r.h->X = r.h->S; set_zn(r, r.h->X); break;
        // Sets no flags, unlike TSX above it.
        case 0x9A: r.h->S = r.h->X; break;
        case 0xE8: ++r.h->X; set_zn(r, r.h->X); break;
        case 0xC8: ++r.h->Y; set_zn(r, r.h->Y); break;
        case 0xCA: --r.h->X; set_zn(r, r.h->X); break;
        case 0x88: --r.h->Y; set_zn(r, r.h->Y); break;

        // Flags.
        case 0x18: r.P &= ~FLAG_C; break;
        case 0x38: r.P |= FLAG_C; break;
        case 0x58:
            if (r.h->IrqPending && (r.P & FLAG_I))
                r.h->IrqDelay = 1;
            r.P &= ~FLAG_I;
            break;
        case 0x78: r.P |= FLAG_I; break;
        case 0xB8: r.P &= ~FLAG_V; break;
        case 0xD8: r.P &= ~FLAG_D; break;
        case 0xF8: r.P |= FLAG_D; break;

        // Stack.
        case 0x48: push(r, r.h->A); break;
        case 0x08: push(r, r.P | FLAG_B | FLAG_R); break;
        case 0x68: r.h->A = pull(r); set_zn(r, r.h->A); break;
        case 0x28: {
            const uint8_t v = pull(r);
            if (r.h->IrqPending && (r.P & FLAG_I) && !(v & FLAG_I))
                r.h->IrqDelay = 1;
            r.P = pulled_status(v);
        } break;

        // Branches.
        case 0x10: branch(r, !(r.P & FLAG_N)); break;
        case 0x30: branch(r, r.P & FLAG_N); break;
        case 0x50: branch(r, !(r.P & FLAG_V)); break;
        case 0x70: branch(r, r.P & FLAG_V); break;
        case 0x90: branch(r, !(r.P & FLAG_C)); break;
        case 0xB0: branch(r, r.P & FLAG_C); break;
        case 0xD0: branch(r, !(r.P & FLAG_Z)); break;
        case 0xF0: branch(r, r.P & FLAG_Z); break;

        // Jumps, subroutines, returns.
        case 0x4C:
            // Both operand bytes are fetched with the old bases before PC changes; opbase then
            // picks those for the target.
            r.PC = fetch16(r);
            opbase(r, r.PC);
            break;
        case 0x6C: {
            const uint16_t ptr = fetch16(r);
            // The pointer's high byte comes from the same page.
            const uint8_t lo = rd(r, ptr);
            // Just the low half of the pointer is stepped: for 0x12FF the low byte comes from
            // 0x12FF and the high byte from 0x1200.
            const uint8_t hi = rd(r, static_cast<uint16_t>((ptr & 0xFF00) | ((ptr + 1) & 0xFF)));
            r.PC = static_cast<uint16_t>(lo | (hi << 8));
            opbase(r, r.PC);
        } break;
        case 0x20: {
            const uint8_t lo = fetch(r);
            // PC is at the last byte of the instruction; the chip pushes it
            // before it reads the target's high byte.
            push(r, static_cast<uint8_t>(r.PC >> 8));
            push(r, static_cast<uint8_t>(r.PC));
            // Reads op_ram after the pushes, so it uses the pointer as reloaded if a push went
            // through a handler. PC need not step past this byte because it is replaced.
            r.PC = static_cast<uint16_t>(lo | (r.op_ram[r.PC] << 8));
            opbase(r, r.PC);
        } break;
        case 0x60: {
            const uint8_t lo = pull(r);
            const uint8_t hi = pull(r);
            // JSR at 0x1000 pushed 0x1002, its own last byte, so 1 is added to return to 0x1003.
            r.PC = static_cast<uint16_t>((lo | (hi << 8)) + 1);
            opbase(r, r.PC);
        } break;
        case 0x40: {
            // P was pushed last and so comes off first. The address is used as it is, without the
            // 1 that RTS adds.
            r.P = pulled_status(pull(r));
            const uint8_t lo = pull(r);
            const uint8_t hi = pull(r);
            r.PC = static_cast<uint16_t>(lo | (hi << 8));
            opbase(r, r.PC);
            if (r.h->IrqPending && !(r.P & FLAG_I))
                r.h->IrqDelay = 1;
        } break;
        case 0x00: brk(r); break;
        case 0xEA: break;

        // 0xFF has a case of its own so that the cases fill the byte and the
        // switch indexes its table without a range check.
        case 0xFF: r.PC = bad_op(regs, r.PC, 0xFF); break;
        default: r.PC = bad_op(regs, r.PC, op); break;
        }

        uint16_t requests;
        // Copies IrqPending and the NmiPending byte after it. The value is just tested against 0,
        // so the byte order of the host does not matter.
        std::memcpy(&requests, &r.h->IrqPending, sizeof requests);
        if ((requests | r.h->IrqDelay) != 0) [[unlikely]] {
            // A delay is used up by skipping one check, which holds back an NMI as well. A masked
            // IRQ also gets here after each instruction, and enter_interrupt then leaves it
            // pending.
            if (r.h->IrqDelay)
                r.h->IrqDelay = 0;
            else
                enter_interrupt(r);
        }
    } while (r.ICount > 0);
    store(r);
    // The last instruction may overrun: with cycles = 3 and a first opcode costing 7, ICount ends
    // at -4 and 7 is returned. A handler that sets ICount to 0 makes the slice count as used up to
    // that point.
    return static_cast<uint16_t>(cycles - r.ICount);
}

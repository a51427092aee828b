// 8086 interpreter (with the 80186 additions): state, execution loop,
// interrupts and every instruction handler.
#include "cpu/I86/i86.h"

#include "core/cpuintrf.h"
#include "cpu/I86/ea.h"
#include "cpu/I86/state.h"

// Cycles left in the current slice. While i86_Execute runs, the live count is Core::icount; this
// global is current only after Core::out, which is when memory and port handlers see it.
int i86_ICount;

static_assert(sizeof(I86_RegisterSet) <= CPU_CONTEXT_SIZE, "the record must fit the save area");

namespace i86 {

// form_ea adds regs[NONE] for a register that a form lacks, so that slot must stay zero for forms
// such as [SI] or a bare address to come out right.
uint16_t regs[9];
int32_t sregs[4];
// Segment values shifted left by four, one for each entry of sregs. Both arrays are written
// together by load_sreg; changing sregs alone would leave memory accesses on the old segment.
int32_t base[4];
uint16_t ip;
int32_t EA;
uint8_t seg_prefix;
int32_t prefix_base;
// The arithmetic flags are kept as values from the last operation and not as bits. A nonzero
// CarryVal, AuxVal or OverVal means the flag is set, a negative SignVal means SF, and a zero
// ZeroVal means ZF. Handlers store whatever nonzero value falls out, so these must be tested and
// not compared with 1.
int32_t CarryVal, AuxVal, OverVal, SignVal, ZeroVal, ParityVal;
uint8_t TF, IF, DF;
// Everything that has to pull the loop off its fast path: a pending interrupt, a halt, an
// interrupt shadow, a trap and an open prefix. The loop tests them together through att.any()
// after each instruction.
Attention att;

namespace {

// Set by a prefix byte: the next opcode belongs to the same instruction.
// The execution loop runs it, so that prefix chains never nest host calls.
uint8_t chain;
// Prefix bytes seen in the current instruction; a run of this many ends it.
int prefix_run;
// The opcodes after a prefix run without a budget check, so memory filled with 0x26 would keep the
// loop inside one instruction for good if nothing cut the run off.
constexpr int prefix_cap = 256;
// REP bytes in the current instruction that came before no string opcode.
// They cost nothing, so an instruction that the cap ends charges 2 for each,
// as the chip does: memory full of REP bytes then still uses up the budget.
int idle_reps;

// Trap states: armed by POPF or IRET, then due after one more instruction.
constexpr uint8_t trap_armed = 2;
constexpr uint8_t trap_due = 1;

// ---------------------------------------------------------------- basics

I86_INLINE void load_sreg(int n, unsigned v) {
    // The value is cut to 16 bits before the shift, so a base is at most 0xFFFF0. For example
    // 0x1234 gives the base 0x12340.
    sregs[n] = static_cast<int32_t>(v & 0xFFFF);
    base[n] = sregs[n] << 4;
}

// Bits 12 to 15 are left at zero here. PUSHF and interrupt entry OR in 0xF000 for the image on the
// stack, while i86_GetRegs stores the plain value.
unsigned pack_flags() {
    return (CF() ? 0x001u : 0) | (PF() ? 0x004u : 0) | (AF() ? 0x010u : 0) | (ZF() ? 0x040u : 0) |
           (SF() ? 0x080u : 0) | (TF ? 0x100u : 0) | (IF ? 0x200u : 0) | (DF ? 0x400u : 0) |
           (OF() ? 0x800u : 0);
}

// The inverse of pack_flags: it picks a stored value that makes each flag read back as given. ZF
// and PF are inverted, since a zero result is what sets ZF and a zero byte has even parity.
// Setting TF here does not start a trap by itself; POPF and IRET arm that separately.
void unpack_flags(unsigned w) {
    CarryVal = static_cast<int32_t>(w & 0x1);
    ParityVal = (w & 0x4) ? 0 : 1;
    AuxVal = static_cast<int32_t>(w & 0x10);
    ZeroVal = (w & 0x40) ? 0 : 1;
    SignVal = (w & 0x80) ? -1 : 0;
    TF = (w >> 8) & 1;
    IF = (w >> 9) & 1;
    DF = (w >> 10) & 1;
    OverVal = static_cast<int32_t>(w & 0x800);
}

// The first bit above the operand, where a carry or borrow shows up in 32-bit arithmetic.
// Subtracting 1 gives the operand mask: 0xFF for bytes, 0xFFFF for words.
template <bool W> constexpr uint32_t carry_bit = W ? 0x10000u : 0x100u;
template <bool W> constexpr uint32_t sign_bit = W ? 0x8000u : 0x80u;

// The execution state that the handlers touch on every instruction: IP, the
// cycle counter, the segment bases, the operand of the current ModRM byte,
// the prefix and the memory tables. An execution loop keeps it in one local
// record, so that byte stores into emulated memory, which may alias any
// global, do not force it back to memory; the globals hold it between calls
// and across every call that leaves the core (memory and port handlers),
// which may read or change it. Every member is forced inline: a single call
// that took the record's address out of line would put it back in memory.
struct Core {
    unsigned ip;
    int icount;
    int32_t base[4];
    int32_t ea_base;
    uint32_t ea_off;
    unsigned seg_prefix;
    int32_t prefix_base;
    const unsigned char* op_rom;
    unsigned char* ram;
    const unsigned char* mr;
    const unsigned char* mw;

    // Reloads the record after a call that left the core, since a handler may have switched memory
    // tables, moved IP or changed the cycle count. ea_base and ea_off are left alone on purpose: a
    // read-modify-write instruction still needs them for its write after the read went through a
    // handler.
    I86_INLINE void in() {
        ip = i86::ip;
        icount = i86_ICount;
        base[ES] = i86::base[ES];
        base[CS] = i86::base[CS];
        base[SS] = i86::base[SS];
        base[DS] = i86::base[DS];
        seg_prefix = i86::seg_prefix;
        prefix_base = i86::prefix_base;
        op_rom = OP_ROM;
        ram = RAM;
        mr = cur_mrhard;
        mw = cur_mwhard;
    }
    // Only members that can differ from their globals are written back. The segment bases are
    // missing because load_sreg updates both copies at once, and the memory tables because the
    // core only reads them.
    I86_INLINE void out() const {
        i86::ip = static_cast<uint16_t>(ip);
        i86_ICount = icount;
        i86::seg_prefix = static_cast<uint8_t>(seg_prefix);
        i86::prefix_base = prefix_base;
    }

    I86_INLINE void ea(unsigned m) { form_ea(*this, m); }
    // Only the segment and offset are kept, one value fewer to carry from
    // one instruction to the next; the address is formed where it is used.
    I86_INLINE int32_t operand_at(int32_t seg, uint32_t off) const { return phys(seg, off); }

    // Both copies must change together: the local one serves the next access, and the global one
    // is what Core::in reads back after the next handler call.
    I86_INLINE void load_sreg(int n, unsigned v) {
        i86::load_sreg(n, v);
        base[n] = i86::base[n];
    }

    // Code bytes come straight from op_rom and not through the memory handlers. Two wraps apply:
    // IP stays within 16 bits, and the linear address within 20. With CS = 0xFFFF and IP = 0x0010
    // the sum 0x100000 becomes address 0.
    I86_INLINE unsigned fetch() {
        unsigned b = op_rom[(base[CS] + ip) & 0xFFFFF];
        ip = (ip + 1) & 0xFFFF;
        return b;
    }
    I86_INLINE unsigned fetch_word() {
        unsigned lo = op_rom[(base[CS] + ip) & 0xFFFFF];
        // The high byte's offset wraps on its own: at IP = 0xFFFF the low byte is the last of the
        // segment and the high byte comes from offset 0.
        unsigned hi = op_rom[(base[CS] + ((ip + 1) & 0xFFFF)) & 0xFFFFF];
        ip = (ip + 2) & 0xFFFF;
        return lo | (hi << 8);
    }

    // The element-table index of a 20-bit address, shifted unsigned so that
    // it needs no sign extension.
    static I86_INLINE uint32_t page(int32_t a) { return static_cast<uint32_t>(a) >> 8; }

    // RAM elements are read and written in place; everything else goes
    // through the dispatch, with the state where the handlers can see it.
    // A word's two bytes are read through one pointer, which the compiler
    // turns into one load.
    I86_INLINE unsigned read_byte(int32_t a) {
        // One table entry covers 256 bytes. Only ELEM_RAM is handled inline, so changing an
        // element's type takes effect here once Core::in has reloaded the table pointer.
        if (mr[page(a)] == ELEM_RAM) return ram[a];
        out();
        unsigned v = static_cast<unsigned>(cpu_readmem20(a)) & 0xFF;
        in();
        return v;
    }
    I86_INLINE void write_byte(int32_t a, unsigned v) {
        if (mw[page(a)] == ELEM_RAM) {
            ram[a] = static_cast<unsigned char>(v);
            return;
        }
        out();
        cpu_writemem20(a, static_cast<int>(v & 0xFF));
        in();
    }
    I86_INLINE unsigned read_word(int32_t seg, uint32_t off) {
        const int32_t a = phys(seg, off);
        // The direct path needs both bytes in the same element, because only the first byte's
        // element is looked up. Otherwise each byte is read on its own, low byte first, and the
        // second address is formed again from the segment and off + 1 so that it gets its own
        // element lookup.
        if (word_in_page(a, off) && mr[page(a)] == ELEM_RAM) {
            const unsigned char* p = ram + a;
            return p[0] | (p[1] << 8);
        }
        unsigned lo = read_byte(a);
        return lo | (read_byte(phys(seg, off + 1)) << 8);
    }
    I86_INLINE void write_word(int32_t seg, uint32_t off, unsigned v) {
        const int32_t a = phys(seg, off);
        // Same condition as in read_word. On the slow path the low byte is written first, and each
        // byte may go to RAM or to a handler independently of the other.
        if (word_in_page(a, off) && mw[page(a)] == ELEM_RAM) {
            unsigned char* p = ram + a;
            p[0] = static_cast<unsigned char>(v);
            p[1] = static_cast<unsigned char>(v >> 8);
            return;
        }
        write_byte(a, v & 0xFF);
        write_byte(phys(seg, off + 1), (v >> 8) & 0xFF);
    }
    // Port handlers may look at or change the CPU's state, so the record is stored before the call
    // and reloaded after it. The result is cut to a byte, so callers can combine two reads into a
    // word directly.
    I86_INLINE unsigned readport(unsigned p) {
        out();
        unsigned v = static_cast<unsigned>(cpu_readport(static_cast<int>(p))) & 0xFF;
        in();
        return v;
    }
    I86_INLINE void writeport(unsigned p, unsigned v) {
        out();
        cpu_writeport(static_cast<int>(p), static_cast<int>(v));
        in();
    }

    // SP moves before the write and wraps within 16 bits: from 0x0000 it goes to 0xFFFE. The
    // argument is evaluated before SP moves, so push(regs[SP]) would store the old SP; PUSH SP
    // therefore does not use this method.
    I86_INLINE void push(unsigned v) {
        regs[SP] = static_cast<uint16_t>(regs[SP] - 2);
        write_word(base[SS], regs[SP], v);
    }
    // The word is read at the old SP and SP then moves up, wrapping from 0xFFFE to 0x0000.
    I86_INLINE unsigned pop() {
        unsigned v = read_word(base[SS], regs[SP]);
        regs[SP] = static_cast<uint16_t>(regs[SP] + 2);
        return v;
    }

    // The segment for operands that default to DS; an override prefix replaces it. String
    // destinations do not go through here, they use ES whatever the prefix says.
    I86_INLINE int32_t src_seg() { return seg_prefix ? prefix_base : base[DS]; }
    I86_INLINE int step(int size) { return DF ? -size : size; }

    // Common entry for software interrupts, divide errors, traps and external requests. It charges
    // 56 cycles in all (14 + 10 + 10 + 11 + 11); INT n and its relatives add their own part before
    // calling. The stack receives flags, CS and IP in that order, which is the reverse of what
    // IRET pops.
    I86_INLINE void interrupt(unsigned number) {
        unsigned n = number & 0xFF; // a vector number is a byte on the bus
        icount -= 14;
        push(pack_flags() | 0xF000);
        icount -= 10;
        // A vector takes four bytes, offset first: number 3 has its IP at address 0x0C and its CS
        // at 0x0E.
        unsigned dest_ip = read_byte(n * 4) | (read_byte(n * 4 + 1) << 8);
        icount -= 10;
        unsigned dest_cs = read_byte(n * 4 + 2) | (read_byte(n * 4 + 3) << 8);
        icount -= 11;
        push(static_cast<unsigned>(sregs[CS]));
        icount -= 11;
        push(static_cast<unsigned>(ip));
        ip = dest_ip;
        load_sreg(CS, dest_cs);
        // The flags are cleared only now, after pack_flags has put their old values on the stack,
        // so that IRET brings them back.
        IF = 0;
        TF = 0;
        // Entering a handler is what wakes a halted CPU. IP was already past the HLT, so the
        // handler returns to the instruction after it.
        att.halted = 0;
    }

    // ---------------------------------------------------------------- operands

    // Register or memory operand named by the r/m field of m. A memory operand
    // adds its effective-address cycles and 6/10 to read, 7/11 to write.
    I86_INLINE void decode(unsigned m) {
        // Must run right after the ModRM byte is fetched and before any immediate, because a
        // displacement sits between the two. It fills ea_base and ea_off, which the rm_ methods
        // use; register forms need no address and cost nothing here.
        if (m < 0xC0) ea(m);
    }
    // For a memory form, decode(m) must have run for this same byte. The tables are indexed with
    // the whole ModRM byte, so no field has to be extracted first.
    I86_INLINE unsigned rm_read_b(unsigned m) {
        if (m >= 0xC0) return getb(Mod_RM.rm_b[m]);
        icount -= 6;
        return read_byte(phys(ea_base, ea_off));
    }
    I86_INLINE unsigned rm_read_w(unsigned m) {
        if (m >= 0xC0) return regs[Mod_RM.rm_w[m]];
        icount -= 10;
        return read_word(ea_base, ea_off);
    }
    // Uses the address that decode left behind, so a read followed by this write hits the same
    // location and consumes no displacement twice.
    I86_INLINE void rm_write_b(unsigned m, unsigned v) {
        if (m >= 0xC0) {
            setb(Mod_RM.rm_b[m], v);
        } else {
            icount -= 7;
            write_byte(phys(ea_base, ea_off), v);
        }
    }
    I86_INLINE void rm_write_w(unsigned m, unsigned v) {
        if (m >= 0xC0) {
            regs[Mod_RM.rm_w[m]] = static_cast<uint16_t>(v);
        } else {
            icount -= 11;
            write_word(ea_base, ea_off, v);
        }
    }

    template <bool W> I86_INLINE unsigned rm_read(unsigned m) {
        if constexpr (W) return rm_read_w(m);
        else return rm_read_b(m);
    }
    template <bool W> I86_INLINE void rm_write(unsigned m, unsigned v) {
        if constexpr (W) rm_write_w(m, v);
        else rm_write_b(m, v);
    }
    template <bool W> I86_INLINE unsigned reg_read(unsigned m) {
        if constexpr (W) return regs[Mod_RM.reg_w[m]];
        else return getb(Mod_RM.reg_b[m]);
    }
    template <bool W> I86_INLINE void reg_write(unsigned m, unsigned v) {
        if constexpr (W) regs[Mod_RM.reg_w[m]] = static_cast<uint16_t>(v);
        else setb(Mod_RM.reg_b[m], v);
    }
    template <bool W> I86_INLINE void set_szp(unsigned r) {
        if constexpr (W) set_szp_word(r);
        else set_szp_byte(r);
    }

    // ---------------------------------------------------------------- ALU

    enum { ADD, OR, ADC, SBB, AND, SUB, XOR, CMP };

    // Computes in 32 bits, sets the six arithmetic flags and returns the result cut to the operand
    // size. Arguments must already be within that size, or the carry bit would be wrong. CMP works
    // as SUB here; leaving the destination alone is up to the caller.
    template <int Op, bool W> I86_INLINE unsigned alu(uint32_t d, uint32_t s) {
        constexpr uint32_t M = carry_bit<W>, H = sign_bit<W>;
        uint32_t r;
        if constexpr (Op == ADD || Op == ADC) {
            uint32_t c = (Op == ADC && CF()) ? 1 : 0;
            r = d + s + c;
            CarryVal = static_cast<int32_t>(r & M);
            // Signed overflow: the result's sign differs from both operands' signs. For bytes,
            // 0x7F + 0x01 = 0x80 gives 0xFF & 0x81 & 0x80, which is nonzero, while no carry
            // reaches bit 8.
            OverVal = static_cast<int32_t>((r ^ d) & (r ^ s) & H);
            AuxVal = static_cast<int32_t>((d ^ s ^ r) & 0x10);
        } else if constexpr (Op == SUB || Op == SBB || Op == CMP) {
            uint32_t c = (Op == SBB && CF()) ? 1 : 0;
            r = d - s - c;
            // A borrow wraps the unsigned difference, which sets the bit above the operand: 0x00 -
            // 0x01 is 0xFFFFFFFF, so bit 8 is set and the byte result is 0xFF.
            CarryVal = static_cast<int32_t>(r & M);
            // Overflow needs operands of different sign and a result whose sign differs from the
            // minuend. For 0x80 - 0x01 = 0x7F both XORs have bit 7 set, so OF is set.
            OverVal = static_cast<int32_t>((d ^ s) & (d ^ r) & H);
            AuxVal = static_cast<int32_t>((d ^ s ^ r) & 0x10);
        } else {
            r = Op == OR ? (d | s) : Op == AND ? (d & s) : (d ^ s);
            CarryVal = OverVal = AuxVal = 0;
        }
        set_szp<W>(r);
        return r & (M - 1);
    }

    // The six encodings: r/m,reg; reg,r/m; accumulator,immediate.
    template <int Op, bool W> I86_INLINE void alu_rm_reg() {
        unsigned m = fetch();
        decode(m);
        // The operand cycles come from rm_read and rm_write, so this method adds just its own 3.
        // ADD [BX+SI],AL costs 7 for the address, 6 to read, 3 here and 7 to write, 23 in all; the
        // register form costs 3.
        unsigned r = alu<Op, W>(rm_read<W>(m), reg_read<W>(m));
        icount -= 3;
        // Compares skip the write, which also spares the write cycles and keeps a memory handler
        // from seeing a store.
        if constexpr (Op != CMP) rm_write<W>(m, r);
    }
    template <int Op, bool W> I86_INLINE void alu_reg_rm() {
        unsigned m = fetch();
        decode(m);
        unsigned r = alu<Op, W>(reg_read<W>(m), rm_read<W>(m));
        icount -= 3;
        if constexpr (Op != CMP) reg_write<W>(m, r);
    }
    template <int Op> I86_INLINE void alu_ald8() {
        unsigned r = alu<Op, false>(regs[AX] & 0xFF, fetch());
        icount -= 4;
        if constexpr (Op != CMP) setb(AX, r);
    }
    template <int Op> I86_INLINE void alu_axd16() {
        unsigned r = alu<Op, true>(regs[AX], fetch_word());
        icount -= 4;
        if constexpr (Op != CMP) regs[AX] = static_cast<uint16_t>(r);
    }

    // Relies on the enum above running in the order of the 8086's three-bit operation field: field
    // 5 is SUB and 7 is CMP. Reordering the enum would silently change the group opcodes.
    template <bool W> I86_INLINE unsigned alu_by_field(unsigned op, unsigned d, unsigned s) {
        switch (op & 7) {
        case ADD: return alu<ADD, W>(d, s);
        case OR: return alu<OR, W>(d, s);
        case ADC: return alu<ADC, W>(d, s);
        case SBB: return alu<SBB, W>(d, s);
        case AND: return alu<AND, W>(d, s);
        case SUB: return alu<SUB, W>(d, s);
        case XOR: return alu<XOR, W>(d, s);
        default: return alu<CMP, W>(d, s);
        }
    }

    // Groups 80, 81 and 83. The immediate follows the displacement.
    template <bool W, bool SignExtend> I86_INLINE void alu_group(int own) {
        unsigned m = fetch();
        decode(m);
        unsigned s;
        // The immediate is fetched before the operand is read, so a memory handler called for the
        // read sees IP at the end of the instruction. Opcode 83 widens its byte with sign: 0xFE
        // becomes 0xFFFE, which adds -2.
        if constexpr (!W) s = fetch();
        else if constexpr (SignExtend) s = static_cast<uint16_t>(static_cast<int8_t>(fetch()));
        else s = fetch_word();
        unsigned d = rm_read<W>(m);
        icount -= own;
        unsigned op = (m >> 3) & 7;
        unsigned r = alu_by_field<W>(op, d, s);
        if (op != CMP) rm_write<W>(m, r);
    }

#define I86_ALU_HANDLERS(name, op)                                                                 \
    I86_INLINE void i_##name##_br8() { alu_rm_reg<op, false>(); }                                  \
    I86_INLINE void i_##name##_wr16() { alu_rm_reg<op, true>(); }                                  \
    I86_INLINE void i_##name##_r8b() { alu_reg_rm<op, false>(); }                                  \
    I86_INLINE void i_##name##_r16w() { alu_reg_rm<op, true>(); }                                  \
    I86_INLINE void i_##name##_ald8() { alu_ald8<op>(); }                                          \
    I86_INLINE void i_##name##_axd16() { alu_axd16<op>(); }
    I86_ALU_HANDLERS(add, ADD)
    I86_ALU_HANDLERS(or, OR)
    I86_ALU_HANDLERS(adc, ADC)
    I86_ALU_HANDLERS(sbb, SBB)
    I86_ALU_HANDLERS(and, AND)
    I86_ALU_HANDLERS(sub, SUB)
    I86_ALU_HANDLERS(xor, XOR)
    I86_ALU_HANDLERS(cmp, CMP)
#undef I86_ALU_HANDLERS

    I86_INLINE void i_80pre() { alu_group<false, false>(4); }
    I86_INLINE void i_81pre() { alu_group<true, false>(2); }
    I86_INLINE void i_83pre() { alu_group<true, true>(2); }

    template <bool W> I86_INLINE void test_rm_reg() {
        unsigned m = fetch();
        decode(m);
        // The result is dropped; only the flags matter. No write follows, so a memory operand pays
        // for the read alone.
        alu<AND, W>(rm_read<W>(m), reg_read<W>(m));
        icount -= 3;
    }
    I86_INLINE void i_test_br8() { test_rm_reg<false>(); }
    I86_INLINE void i_test_wr16() { test_rm_reg<true>(); }
    I86_INLINE void i_test_ald8() {
        alu<AND, false>(regs[AX] & 0xFF, fetch());
        icount -= 4;
    }
    I86_INLINE void i_test_axd16() {
        alu<AND, true>(regs[AX], fetch_word());
        icount -= 4;
    }

    // CarryVal is not touched, because INC and DEC keep CF. This is why they cannot go through
    // alu. 0x7FFF becomes 0x8000 and sets OF: the result differs in sign from both the old value
    // and 1.
    I86_INLINE unsigned inc_word(unsigned v) {
        unsigned r = (v + 1) & 0xFFFF;
        OverVal = static_cast<int32_t>((r ^ v) & (r ^ 1) & 0x8000);
        AuxVal = static_cast<int32_t>((r ^ 1 ^ v) & 0x10);
        set_szp_word(r);
        return r;
    }
    I86_INLINE unsigned dec_word(unsigned v) {
        unsigned r = (v - 1) & 0xFFFF;
        // OF is set for one input only, 0x8000, where the sign bit was set before and is clear in
        // 0x7FFF.
        OverVal = static_cast<int32_t>(v & ~r & 0x8000);
        AuxVal = static_cast<int32_t>((v ^ r) & 0x10);
        set_szp_word(r);
        return r;
    }
    template <int R> I86_INLINE void inc_r() {
        regs[R] = static_cast<uint16_t>(inc_word(regs[R]));
        icount -= 3;
    }
    template <int R> I86_INLINE void dec_r() {
        regs[R] = static_cast<uint16_t>(dec_word(regs[R]));
        icount -= 3;
    }

    // CarryVal may hold 0x100 or 0x10000 from an addition, so it is tested for zero and replaced;
    // flipping bit 0 would leave CF set.
    I86_INLINE void i_cmc() { CarryVal = CarryVal ? 0 : 1; icount -= 2; }
    I86_INLINE void i_clc() { CarryVal = 0; icount -= 2; }
    I86_INLINE void i_stc() { CarryVal = 1; icount -= 2; }

    // Decimal adjustment: the carry test looks at AL as it was before the low
    // digit was adjusted, as the chip does (99 + 61 gives AL = 0xFA -> 0x60, CF).
    template <bool Sub> I86_INLINE void decimal_adjust() {
        unsigned al = regs[AX] & 0xFF, old = al;
        if (AF() || (al & 0x0F) > 9) {
            al = (Sub ? al - 6 : al + 6) & 0xFF;
            AuxVal = 1;
        }
        // No else branch is needed: if this is skipped, CF was already clear and stays so. The
        // same holds for AF in the step before.
        if (CF() || old > 0x99) {
            al = (Sub ? al - 0x60 : al + 0x60) & 0xFF;
            CarryVal = 1;
        }
        setb(AX, al);
        set_szp_byte(al);
        icount -= 4;
    }
    I86_INLINE void i_daa() { decimal_adjust<false>(); }
    I86_INLINE void i_das() { decimal_adjust<true>(); }

    template <bool Sub> I86_INLINE void ascii_adjust() {
        unsigned al = regs[AX] & 0xFF, ah = regs[AX] >> 8;
        // The low digit is corrected and a ten is carried into or borrowed from AH. AX = 0x000B
        // gives AL = 0x11 and AH = 1; the mask below keeps the digit, so AX ends as 0x0101. SF, ZF
        // and PF are left as they were.
        if (AF() || (al & 0x0F) > 9) {
            al = Sub ? al - 6 : al + 6;
            ah = Sub ? ah - 1 : ah + 1;
            AuxVal = CarryVal = 1;
        } else {
            AuxVal = CarryVal = 0;
        }
        regs[AX] = static_cast<uint16_t>(((ah & 0xFF) << 8) | (al & 0x0F));
        icount -= 8;
    }
    I86_INLINE void i_aaa() { ascii_adjust<false>(); }
    I86_INLINE void i_aas() { ascii_adjust<true>(); }

    // ---------------------------------------------------------------- shifts

    template <bool W> I86_INLINE void rotate_shift(unsigned m, unsigned count) {
        constexpr uint32_t M = carry_bit<W>, H = sign_bit<W>;
        constexpr unsigned width = W ? 16 : 8;
        // The operand is read before the count is looked at, so even a count of zero pays for a
        // memory read. That case then leaves all flags and the operand alone and writes nothing.
        // Counts are used in full, up to 255, and not cut to five bits, as on the 8086.
        uint32_t v = rm_read<W>(m);
        if (count == 0) {
            icount -= 8;
            return;
        }
        unsigned op = (m >> 3) & 7;
        uint32_t r = v;
        if (count == 1) {
            icount -= 2;
            switch (op) {
            case 0: r = (v << 1) | (v >> (width - 1)); CarryVal = static_cast<int32_t>(v & H); break;
            case 1: r = (v >> 1) | ((v & 1) << (width - 1)); CarryVal = static_cast<int32_t>(v & 1); break;
            // r takes the old CF, so it has to be computed before CarryVal is overwritten. With CF
            // set, rotating 0x80 gives 0x101; the cut below leaves 0x01, and the 0x100 bit becomes
            // the new CF.
            case 2: r = (v << 1) | (CF() ? 1 : 0); CarryVal = static_cast<int32_t>((v << 1) & M); break;
            case 3: r = (v >> 1) | ((CF() ? 1u : 0u) << (width - 1)); CarryVal = static_cast<int32_t>(v & 1); break;
            case 4:
            case 6: r = v << 1; CarryVal = static_cast<int32_t>(r & M); break;
            case 5: r = v >> 1; CarryVal = static_cast<int32_t>(v & 1); break;
            // The sign bit is kept: for bytes, 0x81 becomes 0xC0 and CF takes the 1 shifted out.
            default: r = (v >> 1) | (v & H); CarryVal = static_cast<int32_t>(v & 1); break;
            }
            r &= M - 1;
            // For rotates and left shifts OF tells whether the sign changed. SHR puts a zero on
            // top, so its OF is simply the old sign bit; SAR keeps the sign and clears OF.
            if (op < 4 || op == 4 || op == 6) OverVal = static_cast<int32_t>((v ^ r) & H);
            else if (op == 5) OverVal = static_cast<int32_t>(v & H);
            else OverVal = 0;
            // Operations 0 to 3 are rotates and leave SF, ZF, PF and AF as they were; only the
            // shifts set them.
            if (op >= 4) {
                AuxVal = 1;
                set_szp<W>(r);
            }
        } else {
            // A count of 3 charges 20 cycles. This branch leaves OF at its old value, as it is
            // defined for single-bit shifts only.
            icount -= 8 + 4 * static_cast<int>(count);
            switch (op) {
            case 0:
                for (unsigned i = 0; i < count; i++) {
                    // CF gets the bit about to leave the top, so it must be taken before r is
                    // rotated. After the loop it holds the last bit moved.
                    CarryVal = static_cast<int32_t>(r & H);
                    r = ((r << 1) | (r >> (width - 1))) & (M - 1);
                }
                break;
            case 1:
                for (unsigned i = 0; i < count; i++) {
                    CarryVal = static_cast<int32_t>(r & 1);
                    r = (r >> 1) | ((r & 1) << (width - 1));
                }
                break;
            case 2:
                for (unsigned i = 0; i < count; i++) {
                    // CF is one more digit of the rotation, 9 or 17 bits in all, so its old value
                    // must be saved before the outgoing bit replaces it.
                    uint32_t c = CF() ? 1 : 0;
                    CarryVal = static_cast<int32_t>((r << 1) & M);
                    r = ((r << 1) | c) & (M - 1);
                }
                break;
            case 3:
                for (unsigned i = 0; i < count; i++) {
                    uint32_t c = CF() ? 1 : 0;
                    CarryVal = static_cast<int32_t>(r & 1);
                    r = (r >> 1) | (c << (width - 1));
                }
                break;
            case 4:
            case 6:
                // At count equal to the width the result is zero, yet the last bit shifted out
                // still sits in the carry position: byte 0x81 shifted by 8 is 0x8100, so CF is
                // set. Beyond that both are zero. The test also keeps the shift below 32, where
                // C++ leaves it undefined.
                r = count <= width ? v << count : 0;
                CarryVal = static_cast<int32_t>(r & M);
                break;
            case 5: {
                // Shifts by one less than asked, so that bit 0 of t is the last bit to go out.
                // 0x0C by 3 gives t = 3: CF is 1 and the result is 1.
                uint32_t t = count - 1 < width ? v >> (count - 1) : 0;
                CarryVal = static_cast<int32_t>(t & 1);
                r = t >> 1;
                break;
            }
            default: {
                int32_t sv = W ? static_cast<int16_t>(v) : static_cast<int8_t>(v);
                // Works on the sign-extended value and stops at 31, after which nothing but sign
                // copies is left. Byte 0x80 by 10 gives t = -1, so CF is set and the result is
                // 0xFF.
                int32_t t = sv >> (count - 1 < 31 ? count - 1 : 31);
                CarryVal = t & 1;
                r = static_cast<uint32_t>(t >> 1);
                break;
            }
            }
            r &= M - 1;
            if (op >= 4) {
                AuxVal = 1;
                set_szp<W>(r);
            }
        }
        // Both branches join here, so a memory operand pays its write cycles once whatever the
        // count.
        rm_write<W>(m, r);
    }

    I86_INLINE void i_rotshft_b() { unsigned m = fetch(); decode(m); rotate_shift<false>(m, 1); }
    I86_INLINE void i_rotshft_w() { unsigned m = fetch(); decode(m); rotate_shift<true>(m, 1); }
    I86_INLINE void i_rotshft_bcl() { unsigned m = fetch(); decode(m); rotate_shift<false>(m, regs[CX] & 0xFF); }
    I86_INLINE void i_rotshft_wcl() { unsigned m = fetch(); decode(m); rotate_shift<true>(m, regs[CX] & 0xFF); }
    I86_INLINE void i_rotshft_bd8() {
        unsigned m = fetch();
        decode(m);
        // The count byte follows the displacement, so it can be fetched only after decode.
        unsigned count = fetch();
        rotate_shift<false>(m, count);
    }
    I86_INLINE void i_rotshft_wd8() {
        unsigned m = fetch();
        decode(m);
        unsigned count = fetch();
        rotate_shift<true>(m, count);
    }

    // ---------------------------------------------------------------- F6, F7, FE

    // Divide error: the instruction is complete, so the pushed IP is the next one.
    I86_INLINE void divide_error() { interrupt(0); }

    template <bool W> I86_INLINE void unary_group() {
        constexpr uint32_t M = carry_bit<W>, H = sign_bit<W>;
        unsigned m = fetch();
        decode(m);
        unsigned op = (m >> 3) & 7;
        // Fields 0 and 1 both act as TEST. They are split off first because they alone carry an
        // immediate, which has to be consumed before the operand is read.
        if (op <= 1) {
            unsigned imm = W ? fetch_word() : fetch();
            alu<AND, W>(rm_read<W>(m), imm);
            icount -= W ? 3 : 5;
            return;
        }
        uint32_t v = rm_read<W>(m);
        switch (op) {
        // NOT changes no flags, so it does not go through alu.
        case 2:
            icount -= 3;
            rm_write<W>(m, ~v & (M - 1));
            break;
        case 3: {
            // Any nonzero operand borrows and sets CF; zero does not. OF is set only when the
            // operand equals its own negation with the sign bit set: 0x80 for bytes, 0x8000 for
            // words.
            uint32_t r = (0u - v);
            CarryVal = static_cast<int32_t>(r & M);
            r &= M - 1;
            OverVal = static_cast<int32_t>(v & r & H);
            AuxVal = static_cast<int32_t>((r ^ v) & 0x10);
            set_szp<W>(r);
            icount -= 3;
            rm_write<W>(m, r);
            break;
        }
        case 4:
            if constexpr (W) {
                icount -= 129;
                uint32_t old = regs[AX];
                // The largest product, 0xFFFF * 0xFFFF = 0xFFFE0001, still fits in 32 unsigned
                // bits. SF and PF are taken from the old accumulator and ZF from the whole
                // product, so old has to be saved before AX is overwritten.
                uint32_t p = old * v;
                regs[AX] = static_cast<uint16_t>(p);
                regs[DX] = static_cast<uint16_t>(p >> 16);
                SignVal = static_cast<int16_t>(old);
                ParityVal = static_cast<int32_t>(old);
                ZeroVal = regs[AX] | regs[DX];
                // CF and OF report that the upper half carries information; for the unsigned form
                // that means DX is not zero.
                CarryVal = OverVal = regs[DX] != 0;
            } else {
                icount -= 77;
                uint32_t old = regs[AX] & 0xFF;
                uint32_t p = old * v;
                regs[AX] = static_cast<uint16_t>(p);
                SignVal = static_cast<int8_t>(old);
                ParityVal = static_cast<int32_t>(old);
                ZeroVal = static_cast<int32_t>(p & 0xFFFF);
                CarryVal = OverVal = (p >> 8) != 0;
            }
            break;
        case 5:
            if constexpr (W) {
                icount -= 150;
                uint32_t old = regs[AX];
                int32_t p = static_cast<int16_t>(old) * static_cast<int16_t>(v);
                regs[AX] = static_cast<uint16_t>(p);
                regs[DX] = static_cast<uint16_t>(static_cast<uint32_t>(p) >> 16);
                SignVal = static_cast<int16_t>(old);
                ParityVal = static_cast<int32_t>(old);
                ZeroVal = regs[AX] | regs[DX];
                // For the signed form CF and OF say that the low half alone does not represent the
                // product.
                CarryVal = OverVal = (p < -32768 || p > 32767);
            } else {
                icount -= 80;
                uint32_t old = regs[AX] & 0xFF;
                // -128 * -1 is 128, outside the signed byte range, so AX becomes 0x0080 and CF and
                // OF are set.
                int32_t p = static_cast<int8_t>(old) * static_cast<int8_t>(v);
                regs[AX] = static_cast<uint16_t>(p);
                SignVal = static_cast<int8_t>(old);
                ParityVal = static_cast<int32_t>(old);
                ZeroVal = regs[AX];
                CarryVal = OverVal = (p < -128 || p > 127);
            }
            break;
        case 6:
            if constexpr (W) {
                icount -= 158;
                uint32_t n = (static_cast<uint32_t>(regs[DX]) << 16) | regs[AX];
                // Zero is tested first, which keeps n / v defined. DX = 1, AX = 0 divided by 1
                // gives 0x10000, too big for AX, so the error is raised. AX and DX are still
                // unchanged at that point, and the cycles of the division have been charged on top
                // of the interrupt's.
                if (v == 0 || n / v > 0xFFFF) return divide_error();
                regs[AX] = static_cast<uint16_t>(n / v);
                regs[DX] = static_cast<uint16_t>(n % v);
            } else {
                icount -= 90;
                uint32_t n = regs[AX];
                if (v == 0 || n / v > 0xFF) return divide_error();
                // The quotient goes to AL and the remainder to AH. 0x0107 / 0x10 gives AL = 0x10
                // and AH = 0x07.
                regs[AX] = static_cast<uint16_t>(((n % v) << 8) | (n / v));
            }
            break;
        default:
            // Quotients beyond -127..127 (-32767..32767) raise the divide error,
            // as on the 8086; 64-bit arithmetic keeps 0x80000000 / -1 defined.
            if constexpr (W) {
                icount -= 180;
                int64_t n = static_cast<int32_t>((static_cast<uint32_t>(regs[DX]) << 16) | regs[AX]);
                int64_t d = static_cast<int16_t>(v);
                if (d == 0) return divide_error();
                int64_t q = n / d, rem = n % d;
                if (q < -32767 || q > 32767) return divide_error();
                regs[AX] = static_cast<uint16_t>(q);
                regs[DX] = static_cast<uint16_t>(rem);
            } else {
                icount -= 106;
                int64_t n = static_cast<int16_t>(regs[AX]);
                int64_t d = static_cast<int8_t>(v);
                if (d == 0) return divide_error();
                // C++ division rounds toward zero and gives the remainder the dividend's sign, as
                // IDIV does. -7 / 2 gives q = -3 and rem = -1, so AL = 0xFD and AH = 0xFF.
                int64_t q = n / d, rem = n % d;
                if (q < -127 || q > 127) return divide_error();
                regs[AX] = static_cast<uint16_t>(((rem & 0xFF) << 8) | (q & 0xFF));
            }
            break;
        }
    }
    I86_INLINE void i_f6pre() { unary_group<false>(); }
    I86_INLINE void i_f7pre() { unary_group<true>(); }

    I86_INLINE void i_fepre() {
        unsigned m = fetch();
        decode(m);
        unsigned v = rm_read_b(m), r;
        icount -= 3;
        // Field 0 increments and every other value decrements. CF is left alone in both cases, as
        // for the word forms.
        if (((m >> 3) & 7) == 0) {
            r = (v + 1) & 0xFF;
            OverVal = static_cast<int32_t>(r & ~v & 0x80);
        } else {
            r = (v - 1) & 0xFF;
            OverVal = static_cast<int32_t>(v & ~r & 0x80);
        }
        AuxVal = static_cast<int32_t>((r ^ v) & 0x10);
        set_szp_byte(r);
        rm_write_b(m, r);
    }

    template <bool Imm16> I86_INLINE void imul_imm() {
        unsigned m = fetch();
        decode(m);
        // The immediate is fetched ahead of the operand read, since the code bytes come in that
        // order and a handler may look at IP.
        int32_t imm = Imm16 ? static_cast<int16_t>(fetch_word()) : static_cast<int8_t>(fetch());
        int32_t v = static_cast<int16_t>(rm_read_w(m));
        int32_t p = v * imm;
        icount -= 150;
        regs[Mod_RM.reg_w[m]] = static_cast<uint16_t>(p);
        // Only the low 16 bits are stored in the register, so CF and OF are how a program learns
        // that the rest was lost. The product of two 16-bit values fits in p. The other flags keep
        // their values.
        CarryVal = OverVal = (p < -32768 || p > 32767);
    }
    I86_INLINE void i_imul_d16() { imul_imm<true>(); }
    I86_INLINE void i_imul_d8() { imul_imm<false>(); }

    I86_INLINE void i_aam() {
        unsigned b = fetch();
        icount -= 83;
        // The divisor is an operand byte and not fixed at ten, so zero can occur and raises the
        // divide error before AX changes. AL = 63 with divisor 10 gives AH = 6 and AL = 3.
        if (b == 0) return divide_error();
        unsigned al = regs[AX] & 0xFF;
        regs[AX] = static_cast<uint16_t>(((al / b) << 8) | (al % b));
        set_szp_byte(al % b);
    }
    I86_INLINE void i_aad() {
        unsigned b = fetch();
        icount -= 60;
        // The reverse of AAM: AH = 6, AL = 3 and base 10 give 63. The sum is cut to a byte, and
        // storing it in the whole of AX clears AH.
        unsigned al = ((regs[AX] & 0xFF) + (regs[AX] >> 8) * b) & 0xFF;
        regs[AX] = static_cast<uint16_t>(al);
        set_szp_byte(al);
    }

    // ---------------------------------------------------------------- moves

    template <bool W> I86_INLINE void mov_rm_reg() {
        unsigned m = fetch();
        decode(m);
        // The operand cycles are added by the rm_ methods, so a register move costs 2 and a store
        // to [BX+SI] costs 7 + 2 + 11 for a word.
        icount -= 2;
        rm_write<W>(m, reg_read<W>(m));
    }
    template <bool W> I86_INLINE void mov_reg_rm() {
        unsigned m = fetch();
        decode(m);
        icount -= 2;
        reg_write<W>(m, rm_read<W>(m));
    }
    I86_INLINE void i_mov_br8() { mov_rm_reg<false>(); }
    I86_INLINE void i_mov_wr16() { mov_rm_reg<true>(); }
    I86_INLINE void i_mov_r8b() { mov_reg_rm<false>(); }
    I86_INLINE void i_mov_r16w() { mov_reg_rm<true>(); }

    I86_INLINE void i_mov_wsreg() {
        unsigned m = fetch();
        decode(m);
        icount -= 2;
        // The chip decodes only two bits of the field.
        rm_write_w(m, static_cast<unsigned>(sregs[(m >> 3) & 3]));
    }
    I86_INLINE void i_mov_sregw() {
        unsigned m = fetch();
        decode(m);
        unsigned v = rm_read_w(m);
        icount -= 2;
        // Fields other than ES, SS and DS load nothing, which includes CS. The operand has still
        // been read and paid for.
        switch ((m >> 3) & 7) {
        case ES: load_sreg(ES, v); break;
        case DS: load_sreg(DS, v); break;
        case SS:
            load_sreg(SS, v);
            // Holds off traps of the pending kind, NMI included, for one instruction. A program
            // sets SS and then SP; an interrupt between the two would push onto a stack made of
            // the new segment and the old pointer.
            att.shadow = I86_SHADOW_ALL;
            break;
        default: break;
        }
    }

    I86_INLINE void i_lea() {
        unsigned m = fetch();
        icount -= 2;
        // A register has no address, so the destination keeps its value and the form costs just
        // the 2 cycles.
        if (m >= 0xC0) return;
        ea(m);
        // Takes the offset alone. A segment override therefore has no effect on the result, and no
        // memory is read.
        regs[Mod_RM.reg_w[m]] = static_cast<uint16_t>(ea_off);
    }
    // The two words at the memory operand, ten cycles each: the far pointer of an
    // indirect far call or jump, or the limits BOUND checks against.
    I86_INLINE void read_word_pair(unsigned& first, unsigned& second) {
        icount -= 10;
        first = read_word(ea_base, ea_off);
        icount -= 10;
        second = read_word(ea_base, ea_off + 2);
    }
    template <int Seg> I86_INLINE void load_far_pointer() {
        unsigned m = fetch();
        if (m >= 0xC0) {
            icount -= 2;
            return;
        }
        ea(m);
        icount -= 10;
        unsigned off = read_word(ea_base, ea_off);
        // The register is written before the second word is read, even when it was part of the
        // address, as in LES BX,[BX]. That works because ea_base and ea_off were fixed by ea and
        // are not computed again.
        regs[Mod_RM.reg_w[m]] = static_cast<uint16_t>(off);
        icount -= 10;
        load_sreg(Seg, read_word(ea_base, ea_off + 2));
        icount -= 4;
    }
    I86_INLINE void i_les_dw() { load_far_pointer<ES>(); }
    I86_INLINE void i_lds_dw() { load_far_pointer<DS>(); }

    I86_INLINE void i_mov_bd8() {
        unsigned m = fetch();
        decode(m);
        unsigned v = fetch();
        icount -= 4;
        rm_write_b(m, v);
    }
    I86_INLINE void i_mov_wd16() {
        unsigned m = fetch();
        decode(m);
        unsigned v = fetch_word();
        icount -= 4;
        rm_write_w(m, v);
    }
    template <int R> I86_INLINE void mov_b_imm() {
        setb(R, fetch());
        icount -= 4;
    }
    template <int R> I86_INLINE void mov_w_imm() {
        regs[R] = static_cast<uint16_t>(fetch_word());
        icount -= 4;
    }

    I86_INLINE void i_mov_aldisp() {
        unsigned a = fetch_word();
        // This form has no ModRM byte: the two bytes after the opcode are the offset itself. DS is
        // the default, and an override applies through src_seg.
        setb(AX, read_byte(phys(src_seg(), a)));
        icount -= 10;
    }
    I86_INLINE void i_mov_axdisp() {
        unsigned a = fetch_word();
        regs[AX] = static_cast<uint16_t>(read_word(src_seg(), a));
        icount -= 16;
    }
    I86_INLINE void i_mov_dispal() {
        unsigned a = fetch_word();
        write_byte(phys(src_seg(), a), regs[AX] & 0xFF);
        icount -= 10;
    }
    I86_INLINE void i_mov_dispax() {
        unsigned a = fetch_word();
        write_word(src_seg(), a, regs[AX]);
        icount -= 17;
    }

    I86_INLINE void i_xchg_br8() {
        unsigned m = fetch();
        decode(m);
        // Both old values must be in hand before either is replaced: v holds the r/m side, the
        // register side is read as the argument of the write, and only then does the register take
        // v.
        unsigned v = rm_read_b(m);
        icount -= 4;
        unsigned r = Mod_RM.reg_b[m];
        rm_write_b(m, getb(r));
        setb(r, v);
    }
    I86_INLINE void i_xchg_wr16() {
        unsigned m = fetch();
        decode(m);
        unsigned v = rm_read_w(m);
        icount -= 4;
        unsigned r = Mod_RM.reg_w[m];
        rm_write_w(m, regs[r]);
        regs[r] = static_cast<uint16_t>(v);
    }
    I86_INLINE void i_nop() { icount -= 3; }
    template <int R> I86_INLINE void xchg_ax() {
        uint16_t t = regs[AX];
        regs[AX] = regs[R];
        regs[R] = t;
        icount -= 3;
    }
    I86_INLINE void i_cbw() {
        // Conversion through int8_t copies bit 7 into the upper half: AL = 0x80 gives AX = 0xFF80.
        regs[AX] = static_cast<uint16_t>(static_cast<int8_t>(regs[AX] & 0xFF));
        icount -= 2;
    }
    I86_INLINE void i_cwd() {
        regs[DX] = (regs[AX] & 0x8000) ? 0xFFFF : 0;
        icount -= 5;
    }
    I86_INLINE void i_xlat() {
        // The table offset wraps within the segment: BX = 0xFFF0 and AL = 0x20 read offset 0x0010.
        unsigned off = (regs[BX] + (regs[AX] & 0xFF)) & 0xFFFF;
        setb(AX, read_byte(phys(src_seg(), off)));
        icount -= 11;
    }

    // ---------------------------------------------------------------- flags

    I86_INLINE void i_pushf() {
        icount -= 14;
        push(pack_flags() | 0xF000);
    }
    I86_INLINE void i_popf() {
        icount -= 12;
        unpack_flags(pop());
        // A trap is not due at once. Arming it lets the instruction after POPF run first;
        // Core::boundary does the counting.
        if (TF) att.trap = trap_armed;
    }
    I86_INLINE void i_sahf() {
        // The mask 0xD5 picks SF, ZF, AF, PF and CF from AH. The upper half is packed and unpacked
        // again so that OF, DF, IF and TF keep their values.
        unpack_flags((pack_flags() & 0xFF00) | ((regs[AX] >> 8) & 0xD5));
        icount -= 4;
    }
    I86_INLINE void i_lahf() {
        // Byte register 4 is AH, as in opcode B4.
        setb(4, pack_flags() & 0xFF);
        icount -= 4;
    }

    // ---------------------------------------------------------------- stack

    template <int R> I86_INLINE void push_r() {
        icount -= 15;
        // The chip pushes SP as it is after the decrement.
        regs[SP] = static_cast<uint16_t>(regs[SP] - 2);
        // regs[R] is read here, after SP has moved, which is what makes push_r<SP> store the new
        // value. For the other registers the result is the same as that of push.
        write_word(base[SS], regs[SP], regs[R]);
    }
    template <int R> I86_INLINE void pop_r() {
        icount -= 12;
        unsigned v = pop();
        regs[R] = static_cast<uint16_t>(v); // POP SP keeps the popped value
    }
    template <int S> I86_INLINE void push_sreg() {
        icount -= 14;
        push(static_cast<unsigned>(sregs[S]));
    }
    template <int S> I86_INLINE void pop_sreg() {
        icount -= 12;
        load_sreg(S, pop());
        // POP SS opens the same one-instruction window as MOV SS, so that SP can be loaded before
        // an interrupt uses the stack.
        if (S == SS) att.shadow = I86_SHADOW_ALL;
    }
    I86_INLINE void i_popw() {
        unsigned v = pop();
        unsigned m = fetch();
        decode(m);
        icount -= 14;
        // The write comes last, so a register form that names SP ends with the popped value and
        // not with the incremented pointer.
        rm_write_w(m, v);
    }
    I86_INLINE void i_push_d16() {
        unsigned v = fetch_word();
        icount -= 14;
        push(v);
    }
    I86_INLINE void i_push_d8() {
        // Pushes a full word with the sign extended: 0x80 is pushed as 0xFF80.
        unsigned v = static_cast<uint16_t>(static_cast<int8_t>(fetch()));
        icount -= 14;
        push(v);
    }
    I86_INLINE void i_pusha() {
        // SP has to be saved before the first push, because the fifth word stored is SP as it was
        // at the start.
        unsigned old_sp = regs[SP];
        icount -= 17 + 8 * 11;
        push(regs[AX]);
        push(regs[CX]);
        push(regs[DX]);
        push(regs[BX]);
        push(old_sp);
        push(regs[BP]);
        push(regs[SI]);
        push(regs[DI]);
    }
    I86_INLINE void i_popa() {
        icount -= 29 + 7 * 10;
        regs[DI] = static_cast<uint16_t>(pop());
        regs[SI] = static_cast<uint16_t>(pop());
        regs[BP] = static_cast<uint16_t>(pop());
        // The stored SP is skipped: loading it would move the stack in the middle of the sequence.
        // SP ends 16 above its starting point through the eight pops alone.
        pop();
        regs[BX] = static_cast<uint16_t>(pop());
        regs[DX] = static_cast<uint16_t>(pop());
        regs[CX] = static_cast<uint16_t>(pop());
        regs[AX] = static_cast<uint16_t>(pop());
    }
    I86_INLINE void i_enter() {
        unsigned size = fetch_word();
        unsigned level = fetch();
        icount -= 11;
        icount -= 11;
        push(regs[BP]);
        // Address of the BP just pushed, which becomes the new BP. It is set aside because the
        // copies below still index through the old BP.
        unsigned frame = regs[SP];
        // An override applies only to reading the outer frame pointers; the copies are written
        // through SS in any case.
        int32_t s = seg_prefix ? prefix_base : base[SS];
        // Copies level - 1 frame pointers of the enclosing procedures. Level 3 reads the words at
        // BP-2 and BP-4 and then pushes the new frame's own address below; levels 0 and 1 copy
        // none.
        for (unsigned i = 1; i < level; i++) {
            // Each byte that the push writes is read afresh, low and high byte
            // both times.
            unsigned off = (regs[BP] - 2 * i) & 0xFFFF;
            icount -= 59;
            regs[SP] = static_cast<uint16_t>(regs[SP] - 2);
            unsigned lo = read_byte(phys(s, off));
            read_byte(phys(s, off + 1));
            write_byte(phys(base[SS], regs[SP]), lo);
            read_byte(phys(s, off));
            unsigned hi = read_byte(phys(s, off + 1));
            write_byte(phys(base[SS], regs[SP] + 1u), hi);
        }
        if (level >= 1) {
            icount -= 11;
            push(frame);
        }
        // The local area is reserved last, so it lies below the copied frame pointers. LEAVE
        // undoes all of it by going back to BP.
        regs[BP] = static_cast<uint16_t>(frame);
        regs[SP] = static_cast<uint16_t>(regs[SP] - size);
    }
    I86_INLINE void i_leave() {
        // Discards the locals and any copied frame pointers in one move, which leaves SP at the
        // saved BP.
        regs[SP] = regs[BP];
        regs[BP] = static_cast<uint16_t>(pop());
        icount -= 15;
    }
    I86_INLINE void i_bound() {
        // The opcode byte has been fetched already, so stepping back by one gives its offset. It
        // must be taken before the ModRM byte moves IP on.
        unsigned opcode_ip = (static_cast<unsigned>(ip) - 1) & 0xFFFF;
        unsigned m = fetch();
        if (m >= 0xC0) {
            icount -= 2;
            return;
        }
        ea(m);
        unsigned first, second;
        read_word_pair(first, second);
        int32_t low = static_cast<int16_t>(first);
        int32_t high = static_cast<int16_t>(second);
        int32_t v = static_cast<int16_t>(regs[Mod_RM.reg_w[m]]);
        // Both limits are inclusive and signed: with limits -1 and 5, the values -1 and 5 pass and
        // 6 does not.
        if (v < low || v > high) {
            // Unlike a divide error, this interrupt pushes the address of the instruction itself,
            // so that the check runs again after the handler returns.
            ip = opcode_ip;
            interrupt(5);
        }
    }

    // ---------------------------------------------------------------- strings

    I86_INLINE void step_si(int size) { regs[SI] = static_cast<uint16_t>(regs[SI] + step(size)); }
    I86_INLINE void step_di(int size) { regs[DI] = static_cast<uint16_t>(regs[DI] + step(size)); }

    I86_INLINE void i_movsb() {
        unsigned v = read_byte(phys(src_seg(), regs[SI]));
        // The source honours an override, the destination is fixed to ES. Both indexes move only
        // after the transfer.
        write_byte(phys(base[ES], regs[DI]), v);
        step_si(1);
        step_di(1);
        icount -= 18;
    }
    I86_INLINE void i_movsw() {
        unsigned v = read_word(src_seg(), regs[SI]);
        write_word(base[ES], regs[DI], v);
        step_si(2);
        step_di(2);
        icount -= 52;
    }
    I86_INLINE void i_cmpsb() {
        unsigned d = read_byte(phys(base[ES], regs[DI]));
        unsigned s = read_byte(phys(src_seg(), regs[SI]));
        // The flags describe source minus destination, [SI] - ES:[DI], although the destination is
        // read first. Swapping the arguments would turn the meaning of JB and JL after CMPS
        // around.
        alu<SUB, false>(s, d);
        step_si(1);
        step_di(1);
        icount -= 22;
    }
    I86_INLINE void i_cmpsw() {
        unsigned d = read_word(base[ES], regs[DI]);
        unsigned s = read_word(src_seg(), regs[SI]);
        alu<SUB, true>(s, d);
        step_si(2);
        step_di(2);
        icount -= 54;
    }
    I86_INLINE void i_stosb() {
        write_byte(phys(base[ES], regs[DI]), regs[AX] & 0xFF);
        step_di(1);
        icount -= 11;
    }
    I86_INLINE void i_stosw() {
        write_word(base[ES], regs[DI], regs[AX]);
        step_di(2);
        icount -= 18;
    }
    I86_INLINE void i_lodsb() {
        setb(AX, read_byte(phys(src_seg(), regs[SI])));
        step_si(1);
        icount -= 12;
    }
    I86_INLINE void i_lodsw() {
        regs[AX] = static_cast<uint16_t>(read_word(src_seg(), regs[SI]));
        step_si(2);
        icount -= 28;
    }
    I86_INLINE void i_scasb() {
        // The accumulator is the minuend, so a following JB means AL is below the byte in memory.
        alu<SUB, false>(regs[AX] & 0xFF, read_byte(phys(base[ES], regs[DI])));
        step_di(1);
        icount -= 15;
    }
    I86_INLINE void i_scasw() {
        alu<SUB, true>(regs[AX], read_word(base[ES], regs[DI]));
        step_di(2);
        icount -= 31;
    }
    I86_INLINE void i_insb() {
        unsigned v = readport(regs[DX]) & 0xFF;
        write_byte(phys(base[ES], regs[DI]), v);
        step_di(1);
        icount -= 12;
    }
    I86_INLINE void i_insw() {
        // A word transfer is two byte-wide port accesses, DX and then DX + 1, each stored before
        // the next is read. A device with side effects sees them in this order.
        unsigned lo = readport(regs[DX]) & 0xFF;
        write_byte(phys(base[ES], regs[DI]), lo);
        unsigned hi = readport(regs[DX] + 1u) & 0xFF;
        write_byte(phys(base[ES], regs[DI] + 1u), hi);
        step_di(2);
        icount -= 19;
    }
    I86_INLINE void i_outsb() {
        writeport(regs[DX], read_byte(phys(src_seg(), regs[SI])));
        step_si(1);
        icount -= 11;
    }
    I86_INLINE void i_outsw() {
        writeport(regs[DX], read_byte(phys(src_seg(), regs[SI])));
        writeport(regs[DX] + 1u, read_byte(phys(src_seg(), regs[SI] + 1u)));
        step_si(2);
        icount -= 17;
    }

    // Segment prefixes, LOCK and a REP before any other opcode leave the next
    // opcode to the execution loop, which runs it as part of this instruction.
    template <int S> I86_INLINE void seg_override() {
        seg_prefix = 1;
        // The base is copied at the time of the prefix. If several overrides precede one opcode,
        // the last one wins.
        prefix_base = base[S];
        icount -= 2;
        prefix_run++;
        att.prefixed = 1;
        chain = 1;
    }
    I86_INLINE void i_es() { seg_override<ES>(); }
    I86_INLINE void i_cs() { seg_override<CS>(); }
    I86_INLINE void i_ss() { seg_override<SS>(); }
    I86_INLINE void i_ds() { seg_override<DS>(); }

    // One element of a repeated string operation.
    I86_INLINE void string_element(unsigned op) {
        switch (op) {
        case 0x6C: i_insb(); break;
        case 0x6D: i_insw(); break;
        case 0x6E: i_outsb(); break;
        case 0x6F: i_outsw(); break;
        case 0xA4: i_movsb(); break;
        case 0xA5: i_movsw(); break;
        case 0xA6: i_cmpsb(); break;
        case 0xA7: i_cmpsw(); break;
        case 0xAA: i_stosb(); break;
        case 0xAB: i_stosw(); break;
        case 0xAC: i_lodsb(); break;
        case 0xAD: i_lodsw(); break;
        case 0xAE: i_scasb(); break;
        default: i_scasw(); break;
        }
    }
    // Looks ahead for the opcode to repeat. condition is the ZF value that keeps a compare or scan
    // going: 1 for REPE, 0 for REPNE; the transfer instructions ignore it.
    I86_INLINE void rep(int condition) {
        prefix_run++;
        att.prefixed = 1;
        for (;;) {
            unsigned op = fetch();
            unsigned count = regs[CX];
            switch (op) {
            case 0x26: case 0x2E: case 0x36: case 0x3E:
                // An override between REP and the string opcode is handled here. Returning to the
                // loop for it would lose the fact that a repeat is in progress.
                seg_prefix = 1;
                prefix_base = op == 0x26   ? base[ES]
                              : op == 0x2E ? base[CS]
                              : op == 0x36 ? base[SS]
                                           : base[DS];
                icount -= 2;
                // Returning with chain clear makes the loop treat the instruction as finished, so
                // a run of overrides cannot keep it here.
                if (++prefix_run >= prefix_cap) return;
                continue;
            case 0x6C: case 0x6D: case 0x6E: case 0x6F:
            case 0xA4: case 0xA5: case 0xAA: case 0xAB:
                // Adding count back makes each element one cycle cheaper than the same instruction
                // without REP. Five STOSB cost 9 - 5 + 5 * 11 = 59, which is 9 plus 10 for each
                // element.
                icount -= 9 - static_cast<int>(count);
                // The whole run is one instruction: no interrupt is taken between elements, and a
                // long run may drive icount far below zero. CX is written only afterwards, so
                // handlers called on the way see its starting value.
                for (; count; count--) string_element(op);
                regs[CX] = 0;
                return;
            case 0xAC: case 0xAD:
                icount -= 9;
                for (; count; count--) string_element(op);
                regs[CX] = 0;
                return;
            case 0xA6: case 0xA7: case 0xAE: case 0xAF:
                icount -= 9;
                while (count) {
                    string_element(op);
                    count--;
                    // The element that ends the run is already counted. With CX = 5 and REPE
                    // failing on the third element, CX ends as 2. A starting count of zero
                    // compares nothing and leaves the flags alone.
                    if (ZF() != (condition != 0)) break;
                }
                regs[CX] = static_cast<uint16_t>(count);
                return;
            default:
                // Gives the opcode back so the loop can dispatch it as a normal instruction
                // without repeating. An override seen on the way stays in force for it.
                ip = (ip - 1) & 0xFFFF;
                idle_reps++;
                chain = 1;
                return;
            }
        }
    }
    I86_INLINE void i_repne() { rep(0); }
    I86_INLINE void i_repe() { rep(1); }

    // ---------------------------------------------------------------- control

    I86_INLINE void jump_rel8(bool taken) {
        // The displacement counts from the following instruction, which is where IP stands after
        // this fetch. The sum wraps in 16 bits: from 0x0002, -4 leads to 0xFFFE. The byte must be
        // fetched even when the jump is not taken.
        int32_t d = static_cast<int8_t>(fetch());
        if (taken) {
            ip = (ip + d) & 0xFFFF;
            icount -= 16;
        } else {
            icount -= 4;
        }
    }
    I86_INLINE void i_jo() { jump_rel8(OF()); }
    I86_INLINE void i_jno() { jump_rel8(!OF()); }
    I86_INLINE void i_jb() { jump_rel8(CF()); }
    I86_INLINE void i_jnb() { jump_rel8(!CF()); }
    I86_INLINE void i_jz() { jump_rel8(ZF()); }
    I86_INLINE void i_jnz() { jump_rel8(!ZF()); }
    I86_INLINE void i_jbe() { jump_rel8(CF() || ZF()); }
    I86_INLINE void i_jnbe() { jump_rel8(!CF() && !ZF()); }
    I86_INLINE void i_js() { jump_rel8(SF()); }
    I86_INLINE void i_jns() { jump_rel8(!SF()); }
    I86_INLINE void i_jp() { jump_rel8(PF()); }
    I86_INLINE void i_jnp() { jump_rel8(!PF()); }
    // After a signed comparison the true sign of the difference is SF corrected by OF, so "less"
    // is the case where the two differ. 0x80 compared with 0x01 leaves SF clear and OF set: -128
    // is less than 1.
    I86_INLINE void i_jl() { jump_rel8(SF() != OF()); }
    I86_INLINE void i_jnl() { jump_rel8(SF() == OF()); }
    I86_INLINE void i_jle() { jump_rel8(ZF() || SF() != OF()); }
    I86_INLINE void i_jnle() { jump_rel8(!ZF() && SF() == OF()); }

    I86_INLINE void loop_rel8(bool taken, int yes, int no) {
        int32_t d = static_cast<int8_t>(fetch());
        if (taken) {
            ip = (ip + d) & 0xFFFF;
            icount -= yes;
        } else {
            icount -= no;
        }
    }
    I86_INLINE void i_loopne() {
        // CX is decremented before it is tested and no flag changes, so the ZF tested below is the
        // one from the loop body. A starting CX of 0 becomes 0xFFFF and makes the loop run 65536
        // times.
        regs[CX] = static_cast<uint16_t>(regs[CX] - 1);
        loop_rel8(regs[CX] != 0 && !ZF(), 19, 5);
    }
    I86_INLINE void i_loope() {
        regs[CX] = static_cast<uint16_t>(regs[CX] - 1);
        loop_rel8(regs[CX] != 0 && ZF(), 18, 6);
    }
    I86_INLINE void i_loop() {
        regs[CX] = static_cast<uint16_t>(regs[CX] - 1);
        loop_rel8(regs[CX] != 0, 17, 5);
    }
    I86_INLINE void i_jcxz() { loop_rel8(regs[CX] == 0, 18, 6); }

    I86_INLINE void i_call_d16() {
        unsigned d = fetch_word();
        icount -= 11;
        // The displacement has been fetched, so IP is the address of the next instruction, both as
        // the return address and as the base of the jump.
        push(static_cast<unsigned>(ip));
        ip = (ip + d) & 0xFFFF;
        icount -= 12;
    }
    I86_INLINE void i_jmp_d16() {
        unsigned d = fetch_word();
        ip = (ip + d) & 0xFFFF;
        icount -= 15;
    }
    I86_INLINE void i_jmp_d8() {
        int32_t d = static_cast<int8_t>(fetch());
        ip = (ip + d) & 0xFFFF;
        icount -= 15;
    }
    I86_INLINE void i_jmp_far() {
        unsigned off = fetch_word();
        unsigned seg = fetch_word();
        // Both words must be fetched before CS changes, because the fetch itself goes through CS.
        ip = off;
        load_sreg(CS, seg);
        icount -= 15;
    }
    I86_INLINE void i_call_far() {
        unsigned off = fetch_word();
        unsigned seg = fetch_word();
        icount -= 11;
        // CS is pushed before IP so that RETF finds the offset on top.
        push(static_cast<unsigned>(sregs[CS]));
        icount -= 11;
        push(static_cast<unsigned>(ip));
        ip = off;
        load_sreg(CS, seg);
        icount -= 14;
    }
    I86_INLINE void i_ret() {
        ip = pop();
        icount -= 20;
    }
    I86_INLINE void i_ret_d16() {
        // The count comes from the code after RET, so it has to be fetched while IP still points
        // there. It is added to SP after the return address is popped and drops the caller's
        // arguments.
        unsigned n = fetch_word();
        ip = pop();
        regs[SP] = static_cast<uint16_t>(regs[SP] + n);
        icount -= 24;
    }
    I86_INLINE void i_retf() {
        ip = pop();
        load_sreg(CS, pop());
        icount -= 34;
    }
    I86_INLINE void i_retf_d16() {
        unsigned n = fetch_word();
        ip = pop();
        load_sreg(CS, pop());
        regs[SP] = static_cast<uint16_t>(regs[SP] + n);
        icount -= 33;
    }
    I86_INLINE void i_int3() {
        icount -= 16;
        interrupt(3);
    }
    I86_INLINE void i_int() {
        unsigned n = fetch();
        icount -= 15;
        interrupt(n);
    }
    I86_INLINE void i_into() {
        // The jump to vector 4 is taken only with OF set; otherwise the instruction costs 4 cycles
        // and does nothing.
        if (OF()) {
            icount -= 17;
            interrupt(4);
        } else {
            icount -= 4;
        }
    }
    I86_INLINE void i_iret() {
        icount -= 22;
        ip = pop();
        icount -= 10;
        load_sreg(CS, pop());
        icount -= 12;
        unpack_flags(pop());
        // When TF comes back set, one instruction of the interrupted program runs before the next
        // trap. That is what lets a debugger step through a program by returning from its handler.
        if (TF) att.trap = trap_armed;
    }

    I86_INLINE void i_ffpre() {
        unsigned m = fetch();
        decode(m);
        switch ((m >> 3) & 7) {
        case 0: {
            icount -= 3;
            unsigned r = inc_word(rm_read_w(m));
            rm_write_w(m, r);
            break;
        }
        case 1: {
            icount -= 3;
            unsigned r = dec_word(rm_read_w(m));
            rm_write_w(m, r);
            break;
        }
        case 2: {
            icount -= 9;
            // The target is read before the push, which may overwrite the operand if it lies on
            // the stack. The pushed IP is past any displacement, since decode consumed it.
            unsigned target = rm_read_w(m);
            icount -= 11;
            push(static_cast<unsigned>(ip));
            ip = target;
            break;
        }
        case 3: {
            // A far target needs two words in memory. The register form has none, so it does
            // nothing but cost 2 cycles.
            if (m >= 0xC0) {
                icount -= 2;
                break;
            }
            unsigned off, seg;
            read_word_pair(off, seg);
            icount -= 22;
            // The old CS and IP are pushed after the new pair has been read and before either is
            // replaced.
            push(static_cast<unsigned>(sregs[CS]));
            icount -= 11;
            push(static_cast<unsigned>(ip));
            ip = off;
            load_sreg(CS, seg);
            break;
        }
        case 4:
            icount -= 11;
            ip = rm_read_w(m);
            break;
        case 5: {
            if (m >= 0xC0) {
                icount -= 2;
                break;
            }
            icount -= 4;
            unsigned off, seg;
            read_word_pair(off, seg);
            ip = off;
            load_sreg(CS, seg);
            break;
        }
        case 6: {
            icount -= 3;
            if (m >= 0xC0) {
                // PUSH SP pushes the decremented value, as opcode 54 does.
                regs[SP] = static_cast<uint16_t>(regs[SP] - 2);
                write_word(base[SS], regs[SP], regs[Mod_RM.rm_w[m]]);
                icount -= 11;
                break;
            }
            // The operand is read before SP moves and before the stack word is written, so an
            // operand that lies where the push will go is still read with its old value.
            unsigned v = rm_read_w(m);
            icount -= 11;
            push(v);
            break;
        }
        default:
            // Undefined: the operand is decoded and nothing else happens. It still
            // costs cycles, so that memory full of this form cannot stall a slice.
            icount -= 2;
            break;
        }
    }

    I86_INLINE void i_inal() { unsigned p = fetch(); setb(AX, readport(p)); icount -= 10; }
    I86_INLINE void i_inax() {
        unsigned p = fetch();
        // A word access is two byte accesses at neighbouring ports, the low one first.
        unsigned lo = readport(p) & 0xFF;
        unsigned hi = readport(p + 1) & 0xFF;
        regs[AX] = static_cast<uint16_t>(lo | (hi << 8));
        icount -= 14;
    }
    I86_INLINE void i_outal() { unsigned p = fetch(); writeport(p, regs[AX] & 0xFF); icount -= 10; }
    I86_INLINE void i_outax() {
        unsigned p = fetch();
        writeport(p, regs[AX] & 0xFF);
        writeport(p + 1, regs[AX] >> 8);
        icount -= 14;
    }
    I86_INLINE void i_inaldx() { setb(AX, readport(regs[DX])); icount -= 8; }
    I86_INLINE void i_inaxdx() {
        unsigned lo = readport(regs[DX]) & 0xFF;
        unsigned hi = readport(regs[DX] + 1u) & 0xFF;
        regs[AX] = static_cast<uint16_t>(lo | (hi << 8));
        icount -= 12;
    }
    I86_INLINE void i_outdxal() { writeport(regs[DX], regs[AX] & 0xFF); icount -= 8; }
    I86_INLINE void i_outdxax() {
        writeport(regs[DX], regs[AX] & 0xFF);
        writeport(regs[DX] + 1u, regs[AX] >> 8);
        icount -= 12;
    }

    I86_INLINE void i_hlt() {
        // Gives up the rest of the slice. The flag stays set across slices, and Core::boundary
        // then refuses to run anything until an interrupt is accepted.
        att.halted = 1;
        icount = 0;
    }
    I86_INLINE void i_wait() { icount -= 4; }
    I86_INLINE void i_lock() {
        icount -= 2;
        prefix_run++;
        att.prefixed = 1;
        chain = 1;
    }
    I86_INLINE void i_escape() {
        unsigned m = fetch();
        icount -= 2;
        if (m < 0xC0) {
            ea(m);
            icount -= 6;
            // The byte is read and dropped: the chip puts the operand on the bus for a
            // coprocessor. A memory handler therefore sees the access.
            read_byte(phys(ea_base, ea_off));
        }
    }
    I86_INLINE void i_cli() { IF = 0; icount -= 2; }
    I86_INLINE void i_sti() {
        // Maskable interrupts stay off for one more instruction, so that STI followed by RET or
        // HLT runs both before a handler starts. If IF was already set there is no such delay. The
        // OR keeps a stronger shadow in place.
        if (!IF) att.shadow |= I86_SHADOW_MASKABLE;
        IF = 1;
        icount -= 2;
    }
    I86_INLINE void i_cld() { DF = 0; icount -= 2; }
    I86_INLINE void i_std() { DF = 1; icount -= 2; }

    I86_INLINE void i_invalid() {
        // IP goes back to the opcode, so the CPU stays on it. The charge makes the slice end all
        // the same, and an interrupt can still be accepted between two rounds.
        ip = (ip - 1) & 0xFFFF;
        icount -= 10;
    }

    // Interrupt checks at an instruction boundary. Returns false when the core
    // is halted and nothing woke it.
    I86_INLINE bool boundary() {
        // The shadow is taken and cleared at once, so it covers exactly one boundary: the one
        // straight after the instruction that set it.
        uint8_t hold = att.shadow;
        att.shadow = 0;
        bool entered = false;
        if (att.trap) {
            // With TF restored by IRET, the first boundary turns armed into due, one instruction
            // runs, and the second boundary enters vector 1. Entry clears TF, so the handler
            // itself is not traced.
            if (att.trap == trap_due) {
                att.trap = 0;
                interrupt(1);
                entered = true;
            } else {
                att.trap = trap_due;
            }
        }
        // A trap goes first; a request stays in att.pending and is looked at again at a later
        // boundary.
        if (!entered && att.pending) {
            bool nmi = att.pending == 2;
            // Request 2 is the NMI: IF does not matter to it, and only the full shadow set by
            // loading SS holds it off. Other numbers need IF and no shadow of either kind.
            bool allowed = nmi ? !(hold & I86_SHADOW_ALL) : (IF && !hold);
            if (allowed) {
                int n = att.pending;
                interrupt(static_cast<unsigned>(n));
                att.pending = 0;
            }
        }
        // Either interrupt entry above clears halted, so this becomes true as soon as one was
        // accepted.
        return !att.halted;
    }
};


// ---------------------------------------------------------------- opcode map

#define I86_REG8(X, prefix, fn)                                                                    \
    X(prefix##0, fn<AX>) X(prefix##1, fn<CX>) X(prefix##2, fn<DX>) X(prefix##3, fn<BX>)           \
    X(prefix##4, fn<SP>) X(prefix##5, fn<BP>) X(prefix##6, fn<SI>) X(prefix##7, fn<DI>)
// lo may be empty and then pastes to nothing: hi = 1 with an empty lo gives opcodes 0x10 to 0x15.
#define I86_ALU6(X, hi, lo, name)                                                                  \
    X(0x##hi##lo##0, i_##name##_br8) X(0x##hi##lo##1, i_##name##_wr16)                            \
    X(0x##hi##lo##2, i_##name##_r8b) X(0x##hi##lo##3, i_##name##_r16w)                            \
    X(0x##hi##lo##4, i_##name##_ald8) X(0x##hi##lo##5, i_##name##_axd16)

// One list drives the order check, the handler table, the label table and the handler bodies in
// the loop. X receives an opcode and a method of Core, so a change to an entry reaches all of them
// together.
#define I86_OPCODES(X)                                                                             \
    I86_ALU6(X, 0, , add) X(0x06, push_sreg<ES>) X(0x07, pop_sreg<ES>)                            \
    X(0x08, i_or_br8) X(0x09, i_or_wr16) X(0x0A, i_or_r8b) X(0x0B, i_or_r16w) X(0x0C, i_or_ald8)    \
    X(0x0D, i_or_axd16) X(0x0E, push_sreg<CS>) X(0x0F, i_invalid)                                  \
    I86_ALU6(X, 1, , adc) X(0x16, push_sreg<SS>) X(0x17, pop_sreg<SS>)                            \
    X(0x18, i_sbb_br8) X(0x19, i_sbb_wr16) X(0x1A, i_sbb_r8b) X(0x1B, i_sbb_r16w)                  \
    X(0x1C, i_sbb_ald8) X(0x1D, i_sbb_axd16) X(0x1E, push_sreg<DS>) X(0x1F, pop_sreg<DS>)         \
    I86_ALU6(X, 2, , and) X(0x26, i_es) X(0x27, i_daa)                                             \
    X(0x28, i_sub_br8) X(0x29, i_sub_wr16) X(0x2A, i_sub_r8b) X(0x2B, i_sub_r16w)                  \
    X(0x2C, i_sub_ald8) X(0x2D, i_sub_axd16) X(0x2E, i_cs) X(0x2F, i_das)                          \
    I86_ALU6(X, 3, , xor) X(0x36, i_ss) X(0x37, i_aaa)                                             \
    X(0x38, i_cmp_br8) X(0x39, i_cmp_wr16) X(0x3A, i_cmp_r8b) X(0x3B, i_cmp_r16w)                  \
    X(0x3C, i_cmp_ald8) X(0x3D, i_cmp_axd16) X(0x3E, i_ds) X(0x3F, i_aas)                          \
    I86_REG8(X, 0x4, inc_r)                                                                        \
    X(0x48, dec_r<AX>) X(0x49, dec_r<CX>) X(0x4A, dec_r<DX>) X(0x4B, dec_r<BX>)                    \
    X(0x4C, dec_r<SP>) X(0x4D, dec_r<BP>) X(0x4E, dec_r<SI>) X(0x4F, dec_r<DI>)                    \
    I86_REG8(X, 0x5, push_r)                                                                       \
    X(0x58, pop_r<AX>) X(0x59, pop_r<CX>) X(0x5A, pop_r<DX>) X(0x5B, pop_r<BX>)                    \
    X(0x5C, pop_r<SP>) X(0x5D, pop_r<BP>) X(0x5E, pop_r<SI>) X(0x5F, pop_r<DI>)                    \
    X(0x60, i_pusha) X(0x61, i_popa) X(0x62, i_bound) X(0x63, i_invalid) X(0x64, i_invalid)        \
    X(0x65, i_invalid) X(0x66, i_invalid) X(0x67, i_invalid) X(0x68, i_push_d16)                  \
    X(0x69, i_imul_d16) X(0x6A, i_push_d8) X(0x6B, i_imul_d8) X(0x6C, i_insb) X(0x6D, i_insw)      \
    X(0x6E, i_outsb) X(0x6F, i_outsw)                                                              \
    X(0x70, i_jo) X(0x71, i_jno) X(0x72, i_jb) X(0x73, i_jnb) X(0x74, i_jz) X(0x75, i_jnz)         \
    X(0x76, i_jbe) X(0x77, i_jnbe) X(0x78, i_js) X(0x79, i_jns) X(0x7A, i_jp) X(0x7B, i_jnp)       \
    X(0x7C, i_jl) X(0x7D, i_jnl) X(0x7E, i_jle) X(0x7F, i_jnle)                                    \
    X(0x80, i_80pre) X(0x81, i_81pre) X(0x82, i_invalid) X(0x83, i_83pre) X(0x84, i_test_br8)      \
    X(0x85, i_test_wr16) X(0x86, i_xchg_br8) X(0x87, i_xchg_wr16) X(0x88, i_mov_br8)               \
    X(0x89, i_mov_wr16) X(0x8A, i_mov_r8b) X(0x8B, i_mov_r16w) X(0x8C, i_mov_wsreg)               \
    X(0x8D, i_lea) X(0x8E, i_mov_sregw) X(0x8F, i_popw)                                            \
    X(0x90, i_nop) X(0x91, xchg_ax<CX>) X(0x92, xchg_ax<DX>) X(0x93, xchg_ax<BX>)                  \
    X(0x94, xchg_ax<SP>) X(0x95, xchg_ax<BP>) X(0x96, xchg_ax<SI>) X(0x97, xchg_ax<DI>)            \
    X(0x98, i_cbw) X(0x99, i_cwd) X(0x9A, i_call_far) X(0x9B, i_wait) X(0x9C, i_pushf)             \
    X(0x9D, i_popf) X(0x9E, i_sahf) X(0x9F, i_lahf)                                                \
    X(0xA0, i_mov_aldisp) X(0xA1, i_mov_axdisp) X(0xA2, i_mov_dispal) X(0xA3, i_mov_dispax)        \
    X(0xA4, i_movsb) X(0xA5, i_movsw) X(0xA6, i_cmpsb) X(0xA7, i_cmpsw) X(0xA8, i_test_ald8)       \
    X(0xA9, i_test_axd16) X(0xAA, i_stosb) X(0xAB, i_stosw) X(0xAC, i_lodsb) X(0xAD, i_lodsw)      \
    X(0xAE, i_scasb) X(0xAF, i_scasw)                                                              \
    X(0xB0, mov_b_imm<0>) X(0xB1, mov_b_imm<1>) X(0xB2, mov_b_imm<2>) X(0xB3, mov_b_imm<3>)        \
    X(0xB4, mov_b_imm<4>) X(0xB5, mov_b_imm<5>) X(0xB6, mov_b_imm<6>) X(0xB7, mov_b_imm<7>)        \
    X(0xB8, mov_w_imm<AX>) X(0xB9, mov_w_imm<CX>) X(0xBA, mov_w_imm<DX>) X(0xBB, mov_w_imm<BX>)    \
    X(0xBC, mov_w_imm<SP>) X(0xBD, mov_w_imm<BP>) X(0xBE, mov_w_imm<SI>) X(0xBF, mov_w_imm<DI>)    \
    X(0xC0, i_rotshft_bd8) X(0xC1, i_rotshft_wd8) X(0xC2, i_ret_d16) X(0xC3, i_ret)               \
    X(0xC4, i_les_dw) X(0xC5, i_lds_dw) X(0xC6, i_mov_bd8) X(0xC7, i_mov_wd16) X(0xC8, i_enter)    \
    X(0xC9, i_leave) X(0xCA, i_retf_d16) X(0xCB, i_retf) X(0xCC, i_int3) X(0xCD, i_int)            \
    X(0xCE, i_into) X(0xCF, i_iret)                                                                \
    X(0xD0, i_rotshft_b) X(0xD1, i_rotshft_w) X(0xD2, i_rotshft_bcl) X(0xD3, i_rotshft_wcl)        \
    X(0xD4, i_aam) X(0xD5, i_aad) X(0xD6, i_invalid) X(0xD7, i_xlat) X(0xD8, i_escape)             \
    X(0xD9, i_escape) X(0xDA, i_escape) X(0xDB, i_escape) X(0xDC, i_escape) X(0xDD, i_escape)      \
    X(0xDE, i_escape) X(0xDF, i_escape)                                                            \
    X(0xE0, i_loopne) X(0xE1, i_loope) X(0xE2, i_loop) X(0xE3, i_jcxz) X(0xE4, i_inal)             \
    X(0xE5, i_inax) X(0xE6, i_outal) X(0xE7, i_outax) X(0xE8, i_call_d16) X(0xE9, i_jmp_d16)       \
    X(0xEA, i_jmp_far) X(0xEB, i_jmp_d8) X(0xEC, i_inaldx) X(0xED, i_inaxdx) X(0xEE, i_outdxal)    \
    X(0xEF, i_outdxax)                                                                             \
    X(0xF0, i_lock) X(0xF1, i_invalid) X(0xF2, i_repne) X(0xF3, i_repe) X(0xF4, i_hlt)             \
    X(0xF5, i_cmc) X(0xF6, i_f6pre) X(0xF7, i_f7pre) X(0xF8, i_clc) X(0xF9, i_stc) X(0xFA, i_cli)  \
    X(0xFB, i_sti) X(0xFC, i_cld) X(0xFD, i_std) X(0xFE, i_fepre) X(0xFF, i_ffpre)

// The list above must run in opcode order: it also fills `instruction`.
constexpr bool opcodes_in_order() {
    const int ops[] = {
#define I86_OPCODE_NUMBER(op, fn) op,
        I86_OPCODES(I86_OPCODE_NUMBER)
#undef I86_OPCODE_NUMBER
    };
    // Each entry must hold its own index. A swapped or missing opcode fails the build here and
    // does not end up as a wrong dispatch.
    for (int i = 0; i < 256; i++)
        if (ops[i] != i) return false;
    return sizeof(ops) / sizeof(ops[0]) == 256;
}
static_assert(opcodes_in_order());

} // namespace

// Runs single handlers from outside the loop: each entry loads a fresh Core from the globals,
// executes one method and stores the result. The opcode byte must have been fetched by the caller.
// No boundary checks happen, and a prefix entry only leaves chain set without running the opcode
// after it.
const Handler instruction[256] = {
#define I86_ARRAY_ENTRY(op, fn)                                                                    \
    +[] {                                                                                          \
        Core c{};                                                                                  \
        c.in();                                                                                    \
        c.fn();                                                                                    \
        c.out();                                                                                   \
    },
    I86_OPCODES(I86_ARRAY_ENTRY)
#undef I86_ARRAY_ENTRY
};

} // namespace i86

using namespace i86;

void i86_Reset() {
    att.pending = 0;
    load_sreg(ES, 0);
    // With IP zero, the first fetch comes from 0xFFFF0, the 8086's start address.
    load_sreg(CS, 0xFFFF);
    load_sreg(SS, 0);
    load_sreg(DS, 0);
    for (auto& r : regs) r = 0;
    ip = 0;
    DF = IF = TF = 0;
    OverVal = AuxVal = CarryVal = SignVal = 0;
    // The value 1 means clear for these two: a nonzero result has ZF off, and a single set bit is
    // odd parity.
    ParityVal = ZeroVal = 1;
    att.halted = att.shadow = att.trap = 0;
}

// Runs until the budget is used up and returns the cycles spent, which may be more than asked
// because an instruction is completed once begun. If 10 are asked and the last instruction leaves
// icount at -3, the result is 13. A request of zero or less runs nothing.
int i86_Execute(int cycles) {
    i86_ICount = cycles;
    if (cycles <= 0) return 0;
    // Each handler is inlined behind its own label and ends with its own
    // dispatch of the next opcode; everything that is not the plain next
    // instruction goes the slow way.
    static void* const targets[256] = {
#define I86_TARGET(op, fn) &&op_##op,
        I86_OPCODES(I86_TARGET)
#undef I86_TARGET
    };
    // From here to the return, the live state is in c. The globals are brought up to date on the
    // way out and around calls to memory and port handlers.
    Core c{};
    c.in();
// Joining the tests with | makes the usual case a single branch to the next opcode. Anything
// unusual, including the end of the budget, is sorted out at slow.
#define I86_NEXT()                                                                                 \
    do {                                                                                           \
        if ((c.icount <= 0) | att.any()) goto slow;                                                \
        goto* targets[c.fetch()];                                                                  \
    } while (0)

    // An interrupt may have been requested since the last slice, so the checks come before the
    // first instruction. No prefix can be open here, as a slice ends only between complete
    // instructions.
    goto boundary_check;
#define I86_BODY(op, fn)                                                                           \
    op_##op : c.fn();                                                                              \
    I86_NEXT();
    I86_OPCODES(I86_BODY)
#undef I86_BODY

slow:
    if (att.prefixed) {
        // The opcodes after a prefix belong to the same instruction, past
        // the budget and without interrupt checks: each comes back here
        // until one sets no new chain.
        if (chain) {
            // Cleared before the next opcode runs, so that only a further prefix can set it again.
            chain = 0;
            if (prefix_run < prefix_cap) goto* targets[c.fetch()];
            // Ends a capped run. 256 REP bytes in a row have charged nothing so far and now cost
            // 512 cycles.
            c.icount -= 2 * idle_reps;
        }
        // The override must last until the opcode it belongs to has run, so it is dropped here and
        // not in the handlers.
        c.seg_prefix = 0;
        prefix_run = 0;
        att.prefixed = 0;
        idle_reps = 0;
    }
boundary_check:
    // The budget is checked ahead of interrupts: a request that arrives with the last instruction
    // stays pending and is taken when the next slice starts.
    if (c.icount <= 0) {
        c.out();
        return cycles - c.icount;
    }
    if (att.any()) {
        // The core is halted and nothing woke it, so the whole slice counts as spent. Returning
        // less could make the caller's timing stand still.
        if (!c.boundary()) {
            c.icount = 0;
            c.out();
            return cycles;
        }
    }
    // An accepted interrupt may have used up the budget already; the first instruction of its
    // handler still runs before the next check.
    goto* targets[c.fetch()];
#undef I86_NEXT
}

void i86_SetRegs(const I86_RegisterSet* r) {
    regs[AX] = r->AX;
    regs[CX] = r->CX;
    regs[DX] = r->DX;
    regs[BX] = r->BX;
    regs[SP] = r->SP;
    regs[BP] = r->BP;
    regs[SI] = r->SI;
    regs[DI] = r->DI;
    ip = r->IP & 0xFFFF;
    // Turns the flag word into the values the handlers work with. It does not arm a trap even if
    // TF is set; the trap state comes from its own field below.
    unpack_flags(r->FLAGS);
    // Goes through load_sreg so that the bases follow the restored segments.
    load_sreg(ES, r->ES);
    load_sreg(CS, r->CS);
    load_sreg(SS, r->SS);
    load_sreg(DS, r->DS);
    att.pending = r->pending;
    att.halted = r->halted ? 1 : 0;
    att.shadow = r->shadow & (I86_SHADOW_MASKABLE | I86_SHADOW_ALL);
    // The boundary check treats any nonzero state other than due as armed, so values outside 0 to
    // 2 are turned into no trap.
    att.trap = r->trap <= trap_armed ? r->trap : 0;
}

// Reads the globals, so during a slice the IP is right only inside memory and port handlers, where
// Core::out has just stored it. Together with i86_SetRegs it saves and restores the CPU between
// slices; an open prefix needs no field, because a slice does not end inside an instruction.
void i86_GetRegs(I86_RegisterSet* r) {
    r->AX = regs[AX];
    r->CX = regs[CX];
    r->DX = regs[DX];
    r->BX = regs[BX];
    r->SP = regs[SP];
    r->BP = regs[BP];
    r->SI = regs[SI];
    r->DI = regs[DI];
    r->IP = ip;
    r->FLAGS = static_cast<uint16_t>(pack_flags());
    r->ES = static_cast<uint16_t>(sregs[ES]);
    r->CS = static_cast<uint16_t>(sregs[CS]);
    r->SS = static_cast<uint16_t>(sregs[SS]);
    r->DS = static_cast<uint16_t>(sregs[DS]);
    r->pending = att.pending;
    r->halted = att.halted;
    r->shadow = att.shadow;
    r->trap = att.trap;
    r->spare = 0;
}

// Gives the offset within CS, not a linear address. Inside a handler it is the position after the
// code bytes fetched so far, not the start of the instruction.
int i86_GetPC() { return ip; }
// There is one slot: a new request replaces one that has not been accepted yet. The number is used
// as the vector, with 2 treated as the NMI, and 0 means no request. It is acted on at the next
// instruction boundary that allows it.
void i86_Cause_Interrupt(int number) { att.pending = number; }
void i86_Clear_Pending_Interrupts() { att.pending = 0; }
void i86_SetOPBase(int) {}

// Opcode line 0: the immediate forms (ORI, ANDI, SUBI, ADDI, EORI, CMPI and
// their CCR and SR forms), the bit instructions and MOVEP.
#include "cpu/m68000/m68kops.h"

namespace m68k {
namespace {

enum ImmOp { OP_OR, OP_AND, OP_EOR, OP_ADD, OP_SUB, OP_CMP };

// The <ea> operand is the left side d and the immediate the right side s, which matters for SUB
// and CMP: SUBI.B #5 on a byte holding 3 computes 3 - 5, giving 0xFE with a borrow.
template <ImmOp OP, int S, int DM> inline void imm_op(unsigned opcode) {
    // The immediate sits directly after the opcode, ahead of any displacement or absolute address
    // of the operand, so this fetch must come before read_ea. Swapped, ORI.W #1,(d16,A0) would
    // take the 1 as its displacement.
    const uint32_t s = read_imm<S>();
    const unsigned r = opcode & 7;
    uint32_t addr = 0;
    // read_ea hands back the address it used through addr, so that write_back can reuse it;
    // forming the address again would step An twice in the (An)+ and -(An) modes and fetch
    // extension words twice.
    const uint32_t d = read_ea<DM, S>(r, addr);
    uint32_t res;
    // The bitwise cases compute the result here and pass it to logic_flags, while add_flags and
    // sub_flags both set the flags and return the result. CMP leaves before write_back, so res is
    // never read on that path.
    if constexpr (OP == OP_OR) { res = d | s; logic_flags<S>(res); }
    else if constexpr (OP == OP_AND) { res = d & s; logic_flags<S>(res); }
    else if constexpr (OP == OP_EOR) { res = d ^ s; logic_flags<S>(res); }
    else if constexpr (OP == OP_ADD) res = add_flags<S>(d, s);
    else if constexpr (OP == OP_SUB) res = sub_flags<S>(d, s);
    else { cmp_flags<S>(d, s); return; }
    write_back<DM, S>(r, addr, res);
}

// These wrappers give the handlers the uniform <S, SM, DM> shape that the table rows use. SM is
// Immd in the rows and is dropped, because imm_op always takes its source from the instruction
// stream.
template <int S, int SM, int DM> void h_ori(unsigned o) { imm_op<OP_OR, S, DM>(o); }
template <int S, int SM, int DM> void h_andi(unsigned o) { imm_op<OP_AND, S, DM>(o); }
template <int S, int SM, int DM> void h_eori(unsigned o) { imm_op<OP_EOR, S, DM>(o); }
template <int S, int SM, int DM> void h_addi(unsigned o) { imm_op<OP_ADD, S, DM>(o); }
template <int S, int SM, int DM> void h_subi(unsigned o) { imm_op<OP_SUB, S, DM>(o); }
// Of the immediate arithmetic and logic forms, this one alone has PC-relative rows in the table;
// that works because CMP returns before anything is written.
template <int S, int SM, int DM> void h_cmpi(unsigned o) { imm_op<OP_CMP, S, DM>(o); }

// Size B is the CCR form, W the privileged SR form.
template <ImmOp OP, int S> inline void status_op() {
    if constexpr (S == SW) {
        // The privilege test comes before the immediate is fetched and before SR is touched, so a
        // refused instruction changes neither the flags nor the system byte here.
        if (!supervisor_or_trap()) return;
        // The condition codes live in regflags and regs.X between instructions, so regs.SR has to
        // be rebuilt from them before it is used as an operand. Without this the operation would
        // start from old flag bits.
        sr_compose();
        const uint32_t v = next_word();
        uint32_t sr = regs.SR;
        if constexpr (OP == OP_OR) sr |= v;
        else if constexpr (OP == OP_AND) sr &= v;
        else sr ^= v;
        // The whole word goes through sr_apply because the system byte may change too. For
        // example, SR 0x2704 with ANDI #0xF8FF becomes 0x2004, which lowers the interrupt mask
        // from 7 to 0 and keeps Z.
        sr_apply(sr);
    } else {
        sr_compose();
        // The byte immediate occupies a full word of the instruction stream, so a word is fetched
        // and its upper half dropped. PC therefore advances as far as in the word form.
        const uint32_t v = next_word() & 0xFF;
        uint32_t sr = regs.SR;
        // OR and EOR leave the system byte alone because v has no bits above 7. AND needs those
        // bits forced to 1: SR 0x2715 with immediate 0x1E is masked by 0xFF1E and gives 0x2714,
        // clearing only C.
        if constexpr (OP == OP_OR) sr |= v;
        else if constexpr (OP == OP_AND) sr &= v | 0xFF00;
        else sr ^= v;
        ccr_apply(sr);
    }
}

template <int S, int SM, int DM> void h_orsr(unsigned) { status_op<OP_OR, S>(); }
template <int S, int SM, int DM> void h_andsr(unsigned) { status_op<OP_AND, S>(); }
template <int S, int SM, int DM> void h_eorsr(unsigned) { status_op<OP_EOR, S>(); }

enum BitOp { B_TST, B_CHG, B_CLR, B_SET };

// SM is Dreg for the dynamic form, imm1 for the static one; the operand is DM.
template <BitOp OP, int SM, int DM> inline void bit_op(unsigned opcode) {
    // Holds the raw bit number, which may be any 32-bit value in the dynamic form; each operand
    // kind below reduces it to its own width before the shift.
    uint32_t bit;
    // In the static form the bit number is the first extension word, so it has to be taken before
    // the operand's own extension words are read by next_word or ea_addr.
    if constexpr (SM == Dreg) bit = regs.D[(opcode >> 9) & 7];
    else bit = next_word();
    const unsigned r = opcode & 7;
    uint32_t v, addr = 0;
    if constexpr (DM == Dreg) {
        // A data register is tested as 32 bits and every other operand as a byte, whatever S the
        // table row carries. Bit number 40 thus means bit 8 of a register (40 & 31) but bit 0 of a
        // memory byte (40 & 7). The reduction also keeps the shift count below 32.
        bit &= 31;
        v = regs.D[r];
    } else if constexpr (DM == Immd) {
        bit &= 7;
        // An immediate operand has no address, so addr stays 0 here. Only BTST rows use Immd as
        // the operand; a writing operation instantiated with it would store to address 0.
        v = next_word() & 0xFF;
    } else {
        bit &= 7;
        // The address is kept for the write at the end, so an (An)+ or -(An) operand is stepped
        // once for the whole read-modify-write.
        addr = ea_addr<DM, SB>(r);
        v = rd<SB>(addr);
    }
    const uint32_t m = 1u << bit;
    // Z reports the bit as it was before any change and is its inverse: with v = 0x05, bit 1 gives
    // Z = 1 and bit 2 gives Z = 0. It must be set before v is modified below, and no other flag is
    // touched.
    regflags.Z = (v & m) == 0;
    if constexpr (OP == B_TST) return;
    else {
        if constexpr (OP == B_CHG) v ^= m;
        else if constexpr (OP == B_CLR) v &= ~m;
        else v |= m;
        // The register form stores all 32 bits back, which is right because v was loaded from the
        // full register; the memory form writes only the one byte it read.
        if constexpr (DM == Dreg) regs.D[r] = v;
        else wr<SB>(addr, v);
    }
}

// S is not passed on, since bit_op derives the operand width from DM. SL in a register row and SB
// in a memory row only describe the instruction.
template <int S, int SM, int DM> void h_btst(unsigned o) { bit_op<B_TST, SM, DM>(o); }
template <int S, int SM, int DM> void h_bchg(unsigned o) { bit_op<B_CHG, SM, DM>(o); }
template <int S, int SM, int DM> void h_bclr(unsigned o) { bit_op<B_CLR, SM, DM>(o); }
template <int S, int SM, int DM> void h_bset(unsigned o) { bit_op<B_SET, SM, DM>(o); }

// MOVEP: every second byte, each address masked on its own.
template <int S, int SM, int DM> void h_mvpmr(unsigned opcode) {
    const unsigned dx = (opcode >> 9) & 7;
    const uint32_t base = regs.A[opcode & 7];
    // The displacement is a signed word, so 0xFFFE addresses two bytes below the base. Additions
    // wrap at 32 bits.
    const uint32_t a = base + sext16(next_word());
    if constexpr (S == SW) {
        // The high byte comes from the lower address. Bytes 0x12 at a and 0x34 at a + 2 give
        // 0x1234 in the low half of Dx, and the upper half is kept. No flags change in either
        // direction of MOVEP.
        const uint32_t hi = rd<SB>(a);
        const uint32_t lo = rd<SB>(a + 2);
        regs.D[dx] = (regs.D[dx] & 0xFFFF0000u) | hi << 8 | lo;
    } else {
        uint32_t v = 0;
        // Four bytes from a, a + 2, a + 4 and a + 6 are shifted in, the first ending up in bits
        // 31-24. The bytes between them are never read, which matters when they belong to a
        // device.
        for (uint32_t i = 0; i < 8; i += 2) v = v << 8 | rd<SB>(a + i);
        regs.D[dx] = v;
    }
}

template <int S, int SM, int DM> void h_mvprm(unsigned opcode) {
    // The mirror of h_mvpmr: here the data register is the source and the bytes go out high part
    // first. With D = 0x11223344, the word form writes 0x33 then 0x44, and the long form writes
    // 0x11, 0x22, 0x33, 0x44.
    const uint32_t v = regs.D[(opcode >> 9) & 7];
    const uint32_t base = regs.A[opcode & 7];
    const uint32_t a = base + sext16(next_word());
    if constexpr (S == SW) {
        wr<SB>(a, v >> 8);
        wr<SB>(a + 2, v);
    } else {
        wr<SB>(a, v >> 24);
        wr<SB>(a + 2, v >> 16);
        wr<SB>(a + 4, v >> 8);
        wr<SB>(a + 6, v);
    }
}

} // namespace

// Each row gives the opcode in hex with its register fields zero, then the handler, size, source
// mode and destination mode. Handlers take register numbers from the opcode they receive, so one
// instantiation can serve every register. Mode 7 uses the low three bits to select the mode
// instead, hence separate rows such as 38 for absw and 39 for absl. A new row must match what its
// handler expects: bit_op, for instance, treats every SM other than Dreg as a bit number in the
// instruction stream.
M68K_HANDLER(0, h_ori, SB, Immd, Dreg)
M68K_HANDLER(10, h_ori, SB, Immd, Aind)
M68K_HANDLER(18, h_ori, SB, Immd, Aipi)
M68K_HANDLER(20, h_ori, SB, Immd, Apdi)
M68K_HANDLER(28, h_ori, SB, Immd, Ad16)
M68K_HANDLER(30, h_ori, SB, Immd, Ad8r)
M68K_HANDLER(38, h_ori, SB, Immd, absw)
M68K_HANDLER(39, h_ori, SB, Immd, absl)
M68K_HANDLER(3c, h_orsr, SB, imm1, none)
M68K_HANDLER(40, h_ori, SW, Immd, Dreg)
M68K_HANDLER(50, h_ori, SW, Immd, Aind)
M68K_HANDLER(58, h_ori, SW, Immd, Aipi)
M68K_HANDLER(60, h_ori, SW, Immd, Apdi)
M68K_HANDLER(68, h_ori, SW, Immd, Ad16)
M68K_HANDLER(70, h_ori, SW, Immd, Ad8r)
M68K_HANDLER(78, h_ori, SW, Immd, absw)
M68K_HANDLER(79, h_ori, SW, Immd, absl)
M68K_HANDLER(7c, h_orsr, SW, imm1, none)
M68K_HANDLER(80, h_ori, SL, Immd, Dreg)
M68K_HANDLER(90, h_ori, SL, Immd, Aind)
M68K_HANDLER(98, h_ori, SL, Immd, Aipi)
M68K_HANDLER(a0, h_ori, SL, Immd, Apdi)
M68K_HANDLER(a8, h_ori, SL, Immd, Ad16)
M68K_HANDLER(b0, h_ori, SL, Immd, Ad8r)
M68K_HANDLER(b8, h_ori, SL, Immd, absw)
M68K_HANDLER(b9, h_ori, SL, Immd, absl)
M68K_HANDLER(100, h_btst, SL, Dreg, Dreg)
M68K_HANDLER(108, h_mvpmr, SW, Ad16, Dreg)
M68K_HANDLER(110, h_btst, SB, Dreg, Aind)
M68K_HANDLER(118, h_btst, SB, Dreg, Aipi)
M68K_HANDLER(120, h_btst, SB, Dreg, Apdi)
M68K_HANDLER(128, h_btst, SB, Dreg, Ad16)
M68K_HANDLER(130, h_btst, SB, Dreg, Ad8r)
M68K_HANDLER(138, h_btst, SB, Dreg, absw)
M68K_HANDLER(139, h_btst, SB, Dreg, absl)
M68K_HANDLER(13a, h_btst, SB, Dreg, PC16)
M68K_HANDLER(13b, h_btst, SB, Dreg, PC8r)
M68K_HANDLER(13c, h_btst, SB, Dreg, Immd)
M68K_HANDLER(140, h_bchg, SL, Dreg, Dreg)
M68K_HANDLER(148, h_mvpmr, SL, Ad16, Dreg)
M68K_HANDLER(150, h_bchg, SB, Dreg, Aind)
M68K_HANDLER(158, h_bchg, SB, Dreg, Aipi)
M68K_HANDLER(160, h_bchg, SB, Dreg, Apdi)
M68K_HANDLER(168, h_bchg, SB, Dreg, Ad16)
M68K_HANDLER(170, h_bchg, SB, Dreg, Ad8r)
M68K_HANDLER(178, h_bchg, SB, Dreg, absw)
M68K_HANDLER(179, h_bchg, SB, Dreg, absl)
M68K_HANDLER(17a, h_bchg, SB, Dreg, PC16)
M68K_HANDLER(17b, h_bchg, SB, Dreg, PC8r)
M68K_HANDLER(180, h_bclr, SL, Dreg, Dreg)
M68K_HANDLER(188, h_mvprm, SW, Dreg, Ad16)
M68K_HANDLER(190, h_bclr, SB, Dreg, Aind)
M68K_HANDLER(198, h_bclr, SB, Dreg, Aipi)
M68K_HANDLER(1a0, h_bclr, SB, Dreg, Apdi)
M68K_HANDLER(1a8, h_bclr, SB, Dreg, Ad16)
M68K_HANDLER(1b0, h_bclr, SB, Dreg, Ad8r)
M68K_HANDLER(1b8, h_bclr, SB, Dreg, absw)
M68K_HANDLER(1b9, h_bclr, SB, Dreg, absl)
M68K_HANDLER(1ba, h_bclr, SB, Dreg, PC16)
M68K_HANDLER(1bb, h_bclr, SB, Dreg, PC8r)
M68K_HANDLER(1c0, h_bset, SL, Dreg, Dreg)
M68K_HANDLER(1c8, h_mvprm, SL, Dreg, Ad16)
M68K_HANDLER(1d0, h_bset, SB, Dreg, Aind)
M68K_HANDLER(1d8, h_bset, SB, Dreg, Aipi)
M68K_HANDLER(1e0, h_bset, SB, Dreg, Apdi)
M68K_HANDLER(1e8, h_bset, SB, Dreg, Ad16)
M68K_HANDLER(1f0, h_bset, SB, Dreg, Ad8r)
M68K_HANDLER(1f8, h_bset, SB, Dreg, absw)
M68K_HANDLER(1f9, h_bset, SB, Dreg, absl)
M68K_HANDLER(1fa, h_bset, SB, Dreg, PC16)
M68K_HANDLER(1fb, h_bset, SB, Dreg, PC8r)
M68K_HANDLER(200, h_andi, SB, Immd, Dreg)
M68K_HANDLER(210, h_andi, SB, Immd, Aind)
M68K_HANDLER(218, h_andi, SB, Immd, Aipi)
M68K_HANDLER(220, h_andi, SB, Immd, Apdi)
M68K_HANDLER(228, h_andi, SB, Immd, Ad16)
M68K_HANDLER(230, h_andi, SB, Immd, Ad8r)
M68K_HANDLER(238, h_andi, SB, Immd, absw)
M68K_HANDLER(239, h_andi, SB, Immd, absl)
M68K_HANDLER(23c, h_andsr, SB, imm1, none)
M68K_HANDLER(240, h_andi, SW, Immd, Dreg)
M68K_HANDLER(250, h_andi, SW, Immd, Aind)
M68K_HANDLER(258, h_andi, SW, Immd, Aipi)
M68K_HANDLER(260, h_andi, SW, Immd, Apdi)
M68K_HANDLER(268, h_andi, SW, Immd, Ad16)
M68K_HANDLER(270, h_andi, SW, Immd, Ad8r)
M68K_HANDLER(278, h_andi, SW, Immd, absw)
M68K_HANDLER(279, h_andi, SW, Immd, absl)
M68K_HANDLER(27c, h_andsr, SW, imm1, none)
M68K_HANDLER(280, h_andi, SL, Immd, Dreg)
M68K_HANDLER(290, h_andi, SL, Immd, Aind)
M68K_HANDLER(298, h_andi, SL, Immd, Aipi)
M68K_HANDLER(2a0, h_andi, SL, Immd, Apdi)
M68K_HANDLER(2a8, h_andi, SL, Immd, Ad16)
M68K_HANDLER(2b0, h_andi, SL, Immd, Ad8r)
M68K_HANDLER(2b8, h_andi, SL, Immd, absw)
M68K_HANDLER(2b9, h_andi, SL, Immd, absl)
M68K_HANDLER(400, h_subi, SB, Immd, Dreg)
M68K_HANDLER(410, h_subi, SB, Immd, Aind)
M68K_HANDLER(418, h_subi, SB, Immd, Aipi)
M68K_HANDLER(420, h_subi, SB, Immd, Apdi)
M68K_HANDLER(428, h_subi, SB, Immd, Ad16)
M68K_HANDLER(430, h_subi, SB, Immd, Ad8r)
M68K_HANDLER(438, h_subi, SB, Immd, absw)
M68K_HANDLER(439, h_subi, SB, Immd, absl)
M68K_HANDLER(440, h_subi, SW, Immd, Dreg)
M68K_HANDLER(450, h_subi, SW, Immd, Aind)
M68K_HANDLER(458, h_subi, SW, Immd, Aipi)
M68K_HANDLER(460, h_subi, SW, Immd, Apdi)
M68K_HANDLER(468, h_subi, SW, Immd, Ad16)
M68K_HANDLER(470, h_subi, SW, Immd, Ad8r)
M68K_HANDLER(478, h_subi, SW, Immd, absw)
M68K_HANDLER(479, h_subi, SW, Immd, absl)
M68K_HANDLER(480, h_subi, SL, Immd, Dreg)
M68K_HANDLER(490, h_subi, SL, Immd, Aind)
M68K_HANDLER(498, h_subi, SL, Immd, Aipi)
M68K_HANDLER(4a0, h_subi, SL, Immd, Apdi)
M68K_HANDLER(4a8, h_subi, SL, Immd, Ad16)
M68K_HANDLER(4b0, h_subi, SL, Immd, Ad8r)
M68K_HANDLER(4b8, h_subi, SL, Immd, absw)
M68K_HANDLER(4b9, h_subi, SL, Immd, absl)
M68K_HANDLER(600, h_addi, SB, Immd, Dreg)
M68K_HANDLER(610, h_addi, SB, Immd, Aind)
M68K_HANDLER(618, h_addi, SB, Immd, Aipi)
M68K_HANDLER(620, h_addi, SB, Immd, Apdi)
M68K_HANDLER(628, h_addi, SB, Immd, Ad16)
M68K_HANDLER(630, h_addi, SB, Immd, Ad8r)
M68K_HANDLER(638, h_addi, SB, Immd, absw)
M68K_HANDLER(639, h_addi, SB, Immd, absl)
M68K_HANDLER(640, h_addi, SW, Immd, Dreg)
M68K_HANDLER(650, h_addi, SW, Immd, Aind)
M68K_HANDLER(658, h_addi, SW, Immd, Aipi)
M68K_HANDLER(660, h_addi, SW, Immd, Apdi)
M68K_HANDLER(668, h_addi, SW, Immd, Ad16)
M68K_HANDLER(670, h_addi, SW, Immd, Ad8r)
M68K_HANDLER(678, h_addi, SW, Immd, absw)
M68K_HANDLER(679, h_addi, SW, Immd, absl)
M68K_HANDLER(680, h_addi, SL, Immd, Dreg)
M68K_HANDLER(690, h_addi, SL, Immd, Aind)
M68K_HANDLER(698, h_addi, SL, Immd, Aipi)
M68K_HANDLER(6a0, h_addi, SL, Immd, Apdi)
M68K_HANDLER(6a8, h_addi, SL, Immd, Ad16)
M68K_HANDLER(6b0, h_addi, SL, Immd, Ad8r)
M68K_HANDLER(6b8, h_addi, SL, Immd, absw)
M68K_HANDLER(6b9, h_addi, SL, Immd, absl)
M68K_HANDLER(800, h_btst, SL, imm1, Dreg)
M68K_HANDLER(810, h_btst, SB, imm1, Aind)
M68K_HANDLER(818, h_btst, SB, imm1, Aipi)
M68K_HANDLER(820, h_btst, SB, imm1, Apdi)
M68K_HANDLER(828, h_btst, SB, imm1, Ad16)
M68K_HANDLER(830, h_btst, SB, imm1, Ad8r)
M68K_HANDLER(838, h_btst, SB, imm1, absw)
M68K_HANDLER(839, h_btst, SB, imm1, absl)
M68K_HANDLER(83a, h_btst, SB, imm1, PC16)
M68K_HANDLER(83b, h_btst, SB, imm1, PC8r)
M68K_HANDLER(83c, h_btst, SB, imm1, Immd)
M68K_HANDLER(840, h_bchg, SL, imm1, Dreg)
M68K_HANDLER(850, h_bchg, SB, imm1, Aind)
M68K_HANDLER(858, h_bchg, SB, imm1, Aipi)
M68K_HANDLER(860, h_bchg, SB, imm1, Apdi)
M68K_HANDLER(868, h_bchg, SB, imm1, Ad16)
M68K_HANDLER(870, h_bchg, SB, imm1, Ad8r)
M68K_HANDLER(878, h_bchg, SB, imm1, absw)
M68K_HANDLER(879, h_bchg, SB, imm1, absl)
M68K_HANDLER(87a, h_bchg, SB, imm1, PC16)
M68K_HANDLER(87b, h_bchg, SB, imm1, PC8r)
M68K_HANDLER(880, h_bclr, SL, imm1, Dreg)
M68K_HANDLER(890, h_bclr, SB, imm1, Aind)
M68K_HANDLER(898, h_bclr, SB, imm1, Aipi)
M68K_HANDLER(8a0, h_bclr, SB, imm1, Apdi)
M68K_HANDLER(8a8, h_bclr, SB, imm1, Ad16)
M68K_HANDLER(8b0, h_bclr, SB, imm1, Ad8r)
M68K_HANDLER(8b8, h_bclr, SB, imm1, absw)
M68K_HANDLER(8b9, h_bclr, SB, imm1, absl)
M68K_HANDLER(8ba, h_bclr, SB, imm1, PC16)
M68K_HANDLER(8bb, h_bclr, SB, imm1, PC8r)
M68K_HANDLER(8c0, h_bset, SL, imm1, Dreg)
M68K_HANDLER(8d0, h_bset, SB, imm1, Aind)
M68K_HANDLER(8d8, h_bset, SB, imm1, Aipi)
M68K_HANDLER(8e0, h_bset, SB, imm1, Apdi)
M68K_HANDLER(8e8, h_bset, SB, imm1, Ad16)
M68K_HANDLER(8f0, h_bset, SB, imm1, Ad8r)
M68K_HANDLER(8f8, h_bset, SB, imm1, absw)
M68K_HANDLER(8f9, h_bset, SB, imm1, absl)
M68K_HANDLER(8fa, h_bset, SB, imm1, PC16)
M68K_HANDLER(8fb, h_bset, SB, imm1, PC8r)
M68K_HANDLER(a00, h_eori, SB, Immd, Dreg)
M68K_HANDLER(a10, h_eori, SB, Immd, Aind)
M68K_HANDLER(a18, h_eori, SB, Immd, Aipi)
M68K_HANDLER(a20, h_eori, SB, Immd, Apdi)
M68K_HANDLER(a28, h_eori, SB, Immd, Ad16)
M68K_HANDLER(a30, h_eori, SB, Immd, Ad8r)
M68K_HANDLER(a38, h_eori, SB, Immd, absw)
M68K_HANDLER(a39, h_eori, SB, Immd, absl)
M68K_HANDLER(a3c, h_eorsr, SB, imm1, none)
M68K_HANDLER(a40, h_eori, SW, Immd, Dreg)
M68K_HANDLER(a50, h_eori, SW, Immd, Aind)
M68K_HANDLER(a58, h_eori, SW, Immd, Aipi)
M68K_HANDLER(a60, h_eori, SW, Immd, Apdi)
M68K_HANDLER(a68, h_eori, SW, Immd, Ad16)
M68K_HANDLER(a70, h_eori, SW, Immd, Ad8r)
M68K_HANDLER(a78, h_eori, SW, Immd, absw)
M68K_HANDLER(a79, h_eori, SW, Immd, absl)
M68K_HANDLER(a7c, h_eorsr, SW, imm1, none)
M68K_HANDLER(a80, h_eori, SL, Immd, Dreg)
M68K_HANDLER(a90, h_eori, SL, Immd, Aind)
M68K_HANDLER(a98, h_eori, SL, Immd, Aipi)
M68K_HANDLER(aa0, h_eori, SL, Immd, Apdi)
M68K_HANDLER(aa8, h_eori, SL, Immd, Ad16)
M68K_HANDLER(ab0, h_eori, SL, Immd, Ad8r)
M68K_HANDLER(ab8, h_eori, SL, Immd, absw)
M68K_HANDLER(ab9, h_eori, SL, Immd, absl)
M68K_HANDLER(c00, h_cmpi, SB, Immd, Dreg)
M68K_HANDLER(c10, h_cmpi, SB, Immd, Aind)
M68K_HANDLER(c18, h_cmpi, SB, Immd, Aipi)
M68K_HANDLER(c20, h_cmpi, SB, Immd, Apdi)
M68K_HANDLER(c28, h_cmpi, SB, Immd, Ad16)
M68K_HANDLER(c30, h_cmpi, SB, Immd, Ad8r)
M68K_HANDLER(c38, h_cmpi, SB, Immd, absw)
M68K_HANDLER(c39, h_cmpi, SB, Immd, absl)
M68K_HANDLER(c3a, h_cmpi, SB, Immd, PC16)
M68K_HANDLER(c3b, h_cmpi, SB, Immd, PC8r)
M68K_HANDLER(c40, h_cmpi, SW, Immd, Dreg)
M68K_HANDLER(c50, h_cmpi, SW, Immd, Aind)
M68K_HANDLER(c58, h_cmpi, SW, Immd, Aipi)
M68K_HANDLER(c60, h_cmpi, SW, Immd, Apdi)
M68K_HANDLER(c68, h_cmpi, SW, Immd, Ad16)
M68K_HANDLER(c70, h_cmpi, SW, Immd, Ad8r)
M68K_HANDLER(c78, h_cmpi, SW, Immd, absw)
M68K_HANDLER(c79, h_cmpi, SW, Immd, absl)
M68K_HANDLER(c7a, h_cmpi, SW, Immd, PC16)
M68K_HANDLER(c7b, h_cmpi, SW, Immd, PC8r)
M68K_HANDLER(c80, h_cmpi, SL, Immd, Dreg)
M68K_HANDLER(c90, h_cmpi, SL, Immd, Aind)
M68K_HANDLER(c98, h_cmpi, SL, Immd, Aipi)
M68K_HANDLER(ca0, h_cmpi, SL, Immd, Apdi)
M68K_HANDLER(ca8, h_cmpi, SL, Immd, Ad16)
M68K_HANDLER(cb0, h_cmpi, SL, Immd, Ad8r)
M68K_HANDLER(cb8, h_cmpi, SL, Immd, absw)
M68K_HANDLER(cb9, h_cmpi, SL, Immd, absl)
M68K_HANDLER(cba, h_cmpi, SL, Immd, PC16)
M68K_HANDLER(cbb, h_cmpi, SL, Immd, PC8r)

} // namespace m68k

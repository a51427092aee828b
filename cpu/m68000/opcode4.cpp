// Opcode line 4: the single-operand group, the status-register moves, CHK,
// LEA and PEA, MOVEM and program control.
#include "cpu/m68000/m68kops.h"

namespace m68k {
namespace {

// ---- single operand (the operand is the source field) ---------------------

template <int S, int SM, int DM> void h_negx(unsigned opcode) {
    const unsigned r = opcode & 7;
    uint32_t addr = 0;
    const uint32_t d = read_ea<SM, S>(r, addr);
    // Computes 0 - d - X in unsigned arithmetic and cuts it to the operand size. The incoming X is
    // used here, so it must not be replaced before this line.
    const uint32_t res = (0u - d - regs.X) & smask<S>;
    const bool sd = (d & sbit<S>) != 0, sr = (res & sbit<S>) != 0;
    regflags.N = sr;
    // Overflow needs both operand and result negative: byte 0x80 with X = 0 gives 0x80 again and
    // sets V, while with X = 1 it gives 0x7F and does not.
    regflags.V = sd && sr;
    // A borrow occurs unless d and X are both 0. The sign bits are enough to tell: byte 0x01 gives
    // 0xFF (result negative), and 0xFF with X = 1 gives 0x00 (operand negative).
    regflags.C = sd || sr;
    regs.X = regflags.C;
    // Z is only ever cleared, never set, so that a chain over several words ends with Z = 1 only
    // if every part was zero. The program has to set Z before the chain starts.
    if (res) regflags.Z = 0;
    write_back<SM, S>(r, addr, res);
}

template <int S, int SM, int DM> void h_clr(unsigned opcode) {
    // The flags are constants because the result is known to be zero. X is left as it was, unlike
    // in NEG and NEGX.
    write_ea<SM, S>(opcode & 7, 0);
    regflags.N = 0;
    regflags.Z = 1;
    regflags.V = 0;
    regflags.C = 0;
}

template <int S, int SM, int DM> void h_neg(unsigned opcode) {
    const unsigned r = opcode & 7;
    uint32_t addr = 0;
    const uint32_t d = read_ea<SM, S>(r, addr);
    const uint32_t res = (0u - d) & smask<S>;
    // Z, V and C are decided from the operand, so d must carry no bits above the operand size. V
    // is set for the one value with no positive counterpart: byte 0x80 negates to 0x80. C and X
    // are set for everything except zero.
    regflags.Z = d == 0;
    regflags.V = d == sbit<S>;
    regflags.C = d != 0;
    regs.X = regflags.C;
    regflags.N = (res & sbit<S>) != 0;
    write_back<SM, S>(r, addr, res);
}

template <int S, int SM, int DM> void h_not(unsigned opcode) {
    const unsigned r = opcode & 7;
    uint32_t addr = 0;
    // The complement also sets the bits above the operand size, so it has to be masked: for a byte
    // 0x0F, ~ gives 0xFFFFFFF0 and the mask leaves 0xF0.
    const uint32_t res = ~read_ea<SM, S>(r, addr) & smask<S>;
    logic_flags<S>(res);
    write_back<SM, S>(r, addr, res);
}

// Decimal negation on 16-bit intermediates.
template <int S, int SM, int DM> void h_nbcd(unsigned opcode) {
    // Computes 0 - d - X digit by digit, which is the ten's complement when X is 0 and the nine's
    // complement when X is 1. Traced for d = 0x25 and X = 0: lo becomes 0xFFFB, is corrected to
    // 0xFFF5, and hi goes from 0xFFE0 to 0xFFD0; C is set, 0xFFD5 - 0x60 = 0xFF75, and the result
    // is 0x75, as 100 - 25 = 75.
    const unsigned r = opcode & 7;
    uint32_t addr = 0;
    const uint32_t d = read_ea<SM, SB>(r, addr);
    uint16_t lo = static_cast<uint16_t>(0u - (d & 0x0F) - regs.X);
    uint16_t hi = static_cast<uint16_t>(0u - (d & 0xF0));
    // lo is unsigned, so a borrow shows up as a value near 0xFFFF and this one test catches it.
    // The correction takes 6 from the low digit and carries the borrow into the high one.
    if (lo > 9) {
        lo = static_cast<uint16_t>(lo - 6);
        hi = static_cast<uint16_t>(hi - 0x10);
    }
    // Bit 8 is part of the mask so that a borrow out of the high digit also counts as above 0x90.
    // C is set on any nonzero operand or incoming X, and the 0x60 taken off below turns the high
    // digit back into a decimal one.
    regflags.C = (hi & 0x1F0) > 0x90;
    regs.X = regflags.C;
    uint16_t res = static_cast<uint16_t>(hi + (lo & 0x0F));
    if (regflags.C) res = static_cast<uint16_t>(res - 0x60);
    const uint32_t b = res & 0xFF;
    // As in NEGX, Z can only be cleared, so multi-byte decimal chains accumulate it.
    if (b) regflags.Z = 0;
    regflags.N = (b & 0x80) != 0;
    write_back<SM, SB>(r, addr, b);
}

template <int S, int SM, int DM> void h_tst(unsigned opcode) {
    // Nothing is written back, which is why the table can also offer this for immediate and
    // PC-relative operands.
    logic_flags<S>(read_ea<SM, S>(opcode & 7));
}

template <int S, int SM, int DM> void h_tas(unsigned opcode) {
    const unsigned r = opcode & 7;
    uint32_t addr = 0;
    const uint32_t v = read_ea<SM, SB>(r, addr);
    // The flags describe the byte as it was found, before bit 7 is set, so the program can tell
    // whether it was already marked. A byte of 0x00 gives Z = 1 and is stored as 0x80.
    logic_flags<SB>(v);
    write_back<SM, SB>(r, addr, v | 0x80);
}

template <int S, int SM, int DM> void h_swap(unsigned opcode) {
    uint32_t& d = regs.D[opcode & 7];
    // The halves trade places, and the flags then cover all 32 bits although the table row says
    // SW: 0x12348000 becomes 0x80001234 and sets N.
    d = d >> 16 | d << 16;
    logic_flags<SL>(d);
}

// Size W is EXT.W, L is EXT.L and B is EXTB.L.
template <int S, int SM, int DM> void h_ext(unsigned opcode) {
    uint32_t& d = regs.D[opcode & 7];
    if constexpr (S == SW) {
        // Only the low word changes: 0xABCD1280 becomes 0xABCDFF80. The other two forms replace
        // the whole register, so 0x12348000 becomes 0xFFFF8000 in the SL case.
        d = (d & 0xFFFF0000u) | (sext8(d) & 0xFFFF);
        logic_flags<SW>(d);
    } else if constexpr (S == SL) {
        d = sext16(d);
        logic_flags<SL>(d);
    } else {
        d = sext8(d);
        logic_flags<SL>(d);
    }
}

// ---- status register, CHK, LEA, PEA ------------------------------------------

template <int S, int SM, int DM> void h_mvsr2(unsigned opcode) {
    const unsigned r = opcode & 7;
    if constexpr (SM == Dreg) {
        // regs.SR is only current after sr_compose has gathered the separate flags, so each path
        // calls it just before reading. There is no privilege test on this instruction.
        sr_compose();
        set_dreg<SW>(r, regs.SR);
    } else {
        const uint32_t a = ea_addr<SM, SW>(r);
        sr_compose();
        wr<SW>(a, regs.SR);
    }
}

// Size B is MOVE to CCR, W the privileged MOVE to SR; both read a word.
template <int S, int SM, int DM> void h_mv2sr(unsigned opcode) {
    if constexpr (S == SW) {
        // Checking privilege before read_ea means a refused instruction does not step An or fetch
        // extension words.
        if (!supervisor_or_trap()) return;
        sr_apply(read_ea<SM, SW>(opcode & 7));
    } else {
        // The source is a word even for the CCR form, so (An)+ steps by the word size although the
        // table row says SB.
        ccr_apply(read_ea<SM, SW>(opcode & 7));
    }
}

template <int S, int SM, int DM> void h_chk(unsigned opcode) {
    // The bound is read first and unconditionally, so any step of An and all extension words are
    // done with before an exception can be raised; PC is then past the instruction.
    const int32_t bound = as_signed<S>(read_ea<SM, S>(opcode & 7));
    const int32_t dn = as_signed<S>(regs.D[(opcode >> 9) & 7]);
    // The negative test comes first, so a negative Dn sets N even if the bound is negative too.
    // The accepted range is 0 to bound inclusive: with bound 10, Dn = 10 passes, 11 traps with N =
    // 0 and -1 traps with N = 1. When it passes, no flag is changed here.
    if (dn < 0) {
        regflags.N = 1;
        Exception(6);
    } else if (dn > bound) {
        regflags.N = 0;
        Exception(6);
    }
}

template <int S, int SM, int DM> void h_lea(unsigned opcode) {
    // Only the address is used; the operand itself is not read and no flags change.
    regs.A[(opcode >> 9) & 7] = ea_addr<SM, SL>(opcode & 7);
}

template <int S, int SM, int DM> void h_pea(unsigned opcode) {
    // The address must be formed before A7 moves, so that PEA (A7) pushes the stack pointer's
    // value from before the push.
    const uint32_t a = ea_addr<SM, SL>(opcode & 7);
    regs.A[7] -= 4;
    wr<SL>(regs.A[7], a);
}

// ---- MOVEM ---------------------------------------------------------------------

template <int S> inline void movem_store(uint32_t a, uint32_t v) { wr<S>(a, v); }
// Word loads are sign-extended to 32 bits, and callers assign the whole register, data registers
// included. A stored word 0x8000 therefore comes back as 0xFFFF8000, with the former upper half
// gone.
template <int S> inline uint32_t movem_load(uint32_t a) {
    if constexpr (S == SW) return sext16(rd<SW>(a));
    else return rd<SL>(a);
}

template <int S, int SM, int DM> void h_mvmle(unsigned opcode) {
    constexpr uint32_t n = S == SW ? 2 : 4;
    // The register mask is the first extension word and must be fetched before ea_addr reads a
    // displacement or absolute address.
    const unsigned mask = next_word();
    const unsigned r = opcode & 7;
    if constexpr (DM == Apdi) {
        // An itself is stored with its old value: it changes only at the end.
        uint32_t a = regs.A[r];
        // In the predecrement form the mask is reversed: bit 0 is A7 and bit 15 is D0, so the low
        // byte selects address registers through movem_index2. Each pass handles one register, and
        // movem_next supplies the remaining mask until it is 0. Storing downwards from A7 leaves
        // D0 at the lowest address, the same layout as the ascending forms. For longs with A0 =
        // 0x1000 and mask 0x8001, A7 goes to 0xFFC, D0 to 0xFF8, and A0 ends as 0xFF8.
        for (int m = mask & 0xFF; m; m = movem_next[m]) {
            a -= n;
            movem_store<S>(a, regs.A[movem_index2[m]]);
        }
        for (int m = (mask >> 8) & 0xFF; m; m = movem_next[m]) {
            a -= n;
            movem_store<S>(a, regs.D[movem_index2[m]]);
        }
        regs.A[r] = a;
    } else {
        // The other modes store upwards, D0 to D7 and then A0 to A7, with bit 0 of the mask
        // meaning D0. The base register is never modified on this path.
        uint32_t a = ea_addr<DM, S>(r);
        for (int m = mask & 0xFF; m; m = movem_next[m]) {
            movem_store<S>(a, regs.D[movem_index1[m]]);
            a += n;
        }
        for (int m = (mask >> 8) & 0xFF; m; m = movem_next[m]) {
            movem_store<S>(a, regs.A[movem_index1[m]]);
            a += n;
        }
    }
}

template <int S, int SM, int DM> void h_mvmel(unsigned opcode) {
    constexpr uint32_t n = S == SW ? 2 : 4;
    const unsigned mask = next_word();
    const unsigned r = opcode & 7;
    uint32_t a;
    // The running address is kept in a local, so loading the base register itself partway through
    // the list does not disturb the loads that follow. For PC-relative modes, the mask has already
    // been consumed when the displacement is fetched.
    if constexpr (DM == Aipi) a = regs.A[r];
    else a = ea_addr<DM, S>(r);
    for (int m = mask & 0xFF; m; m = movem_next[m]) {
        regs.D[movem_index1[m]] = movem_load<S>(a);
        a += n;
    }
    for (int m = (mask >> 8) & 0xFF; m; m = movem_next[m]) {
        regs.A[movem_index1[m]] = movem_load<S>(a);
        a += n;
    }
    // Written after the loops, so if An is also in the register list, the final address replaces
    // the value loaded into it. An empty mask leaves An unchanged.
    if constexpr (DM == Aipi) regs.A[r] = a;
}

// ---- program control --------------------------------------------------------

template <int S, int SM, int DM> void h_trap(unsigned opcode) { Exception(32 + static_cast<int>(opcode & 15)); }

template <int S, int SM, int DM> void h_link(unsigned opcode) {
    const unsigned r = opcode & 7;
    // Traced for LINK A6,#-8 with A7 = 0x1000: the old A6 is saved at 0xFFC, A6 becomes 0xFFC, and
    // A7 ends at 0xFF4 with eight bytes of locals below the frame pointer. Because A7 is lowered
    // first, LINK with A7 as its own register saves the lowered value.
    regs.A[7] -= 4;
    wr<SL>(regs.A[7], regs.A[r]);
    regs.A[r] = regs.A[7];
    regs.A[7] += sext16(next_word());
}

template <int S, int SM, int DM> void h_unlk(unsigned opcode) {
    const unsigned r = opcode & 7;
    // Discards the locals by moving A7 back to the frame, then pops the saved register. The popped
    // value is assigned last, so with r = 7 it wins over the increment.
    regs.A[7] = regs.A[r];
    const uint32_t v = rd<SL>(regs.A[7]);
    regs.A[7] += 4;
    regs.A[r] = v;
}

template <int S, int SM, int DM> void h_mvr2usp(unsigned opcode) {
    if (!supervisor_or_trap()) return;
    // In supervisor mode A7 is the supervisor stack pointer, so the user's one is reached through
    // regs.USP. Its counterpart below reads the same field.
    regs.USP = regs.A[opcode & 7];
}

template <int S, int SM, int DM> void h_mvusp2r(unsigned opcode) {
    if (!supervisor_or_trap()) return;
    regs.A[opcode & 7] = regs.USP;
}

// The privilege check is the whole effect: its result is not needed, since nothing follows it.
template <int S, int SM, int DM> void h_reset(unsigned) { supervisor_or_trap(); }

template <int S, int SM, int DM> void h_nop(unsigned) {}

template <int S, int SM, int DM> void h_stop(unsigned) {
    if (!supervisor_or_trap()) return;
    // The immediate is the complete new SR and is fetched only once privilege is confirmed.
    sr_apply(next_word());
    MC68000_ICount = 0;
    // The flag is ORed in so that other bits already pending are kept.
    pending_interrupts |= MC68000_STOP_FLAG;
}

template <int S, int SM, int DM> void h_rte(unsigned) {
    if (!supervisor_or_trap()) return;
    // The frame is six bytes, the SR word below the PC long. Both are popped before sr_apply,
    // because the restored SR may leave supervisor mode, after which A7 means the user stack. With
    // A7 = 0x1000, SR comes from 0x1000, PC from 0x1002, and the supervisor pointer ends at
    // 0x1006.
    const uint32_t sr = rd<SW>(regs.A[7]);
    regs.A[7] += 2;
    regs.PC = rd<SL>(regs.A[7]);
    regs.A[7] += 4;
    // Each handler here that assigns regs.PC calls this afterwards so that instruction fetching
    // follows the new address; a new jump or return handler needs the same step.
    update_opbase24();
    sr_apply(sr);
}

template <int S, int SM, int DM> void h_rtd(unsigned) {
    const uint32_t ret = rd<SL>(regs.A[7]);
    regs.A[7] += 4;
    // The displacement lies in the instruction stream, so it must be read while PC still points
    // into this instruction; regs.PC takes the return address only afterwards. With A7 = 0x1000
    // and a displacement of 8, A7 ends at 0x100C.
    const uint32_t d = sext16(next_word());
    regs.PC = ret;
    regs.A[7] += d;
    update_opbase24();
}

template <int S, int SM, int DM> void h_rts(unsigned) {
    regs.PC = rd<SL>(regs.A[7]);
    regs.A[7] += 4;
    update_opbase24();
}

template <int S, int SM, int DM> void h_trapv(unsigned) {
    // Vector 7 is taken only when V is set; otherwise the instruction does nothing.
    if (regflags.V) Exception(7);
}

template <int S, int SM, int DM> void h_rtr(unsigned) {
    // The system byte of regs.SR is kept and merged with the popped flags below, so the register
    // has to be up to date first.
    sr_compose();
    const uint32_t ccr = rd<SW>(regs.A[7]);
    regs.A[7] += 2;
    regs.PC = rd<SL>(regs.A[7]);
    regs.A[7] += 4;
    // Only the five condition-code bits come from the stack; the upper byte of the popped word is
    // ignored. This is why no privilege test is needed: with SR = 0x0000, a popped 0x2715 yields
    // 0x0015, and the mode stays the same.
    const uint32_t sr = (regs.SR & 0xFF00u) | (ccr & 0x1Fu);
    update_opbase24();
    sr_apply(sr);
}

template <int S, int SM, int DM> void h_jsr(unsigned opcode) {
    // Forming the target first does two things: it consumes the extension words, so that regs.PC
    // is the return address by the time it is pushed, and it uses A7 before the push when A7 is
    // the base register.
    const uint32_t target = ea_addr<SM, SL>(opcode & 7);
    regs.A[7] -= 4;
    wr<SL>(regs.A[7], regs.PC);
    regs.PC = target;
    update_opbase24();
}

template <int S, int SM, int DM> void h_jmp(unsigned opcode) {
    // Like JSR but with nothing pushed; the operand's address itself becomes the new PC, and no
    // memory is read at that address here.
    regs.PC = ea_addr<SM, SL>(opcode & 7);
    update_opbase24();
}

} // namespace

// The size column is not always an operand width. For h_ext and h_mv2sr it selects the variant, so
// 49c0 with SB is EXTB.L and 44c0 with SB is the CCR form that reads a word. A size of 0 marks
// handlers that never use S, such as h_trap and h_rts. In the MOVEM rows DM is the memory operand
// in both directions, and imm1 stands for the mask word.
M68K_HANDLER(4000, h_negx, SB, Dreg, none)
M68K_HANDLER(4010, h_negx, SB, Aind, none)
M68K_HANDLER(4018, h_negx, SB, Aipi, none)
M68K_HANDLER(4020, h_negx, SB, Apdi, none)
M68K_HANDLER(4028, h_negx, SB, Ad16, none)
M68K_HANDLER(4030, h_negx, SB, Ad8r, none)
M68K_HANDLER(4038, h_negx, SB, absw, none)
M68K_HANDLER(4039, h_negx, SB, absl, none)
M68K_HANDLER(4040, h_negx, SW, Dreg, none)
M68K_HANDLER(4050, h_negx, SW, Aind, none)
M68K_HANDLER(4058, h_negx, SW, Aipi, none)
M68K_HANDLER(4060, h_negx, SW, Apdi, none)
M68K_HANDLER(4068, h_negx, SW, Ad16, none)
M68K_HANDLER(4070, h_negx, SW, Ad8r, none)
M68K_HANDLER(4078, h_negx, SW, absw, none)
M68K_HANDLER(4079, h_negx, SW, absl, none)
M68K_HANDLER(4080, h_negx, SL, Dreg, none)
M68K_HANDLER(4090, h_negx, SL, Aind, none)
M68K_HANDLER(4098, h_negx, SL, Aipi, none)
M68K_HANDLER(40a0, h_negx, SL, Apdi, none)
M68K_HANDLER(40a8, h_negx, SL, Ad16, none)
M68K_HANDLER(40b0, h_negx, SL, Ad8r, none)
M68K_HANDLER(40b8, h_negx, SL, absw, none)
M68K_HANDLER(40b9, h_negx, SL, absl, none)
M68K_HANDLER(40c0, h_mvsr2, SW, Dreg, none)
M68K_HANDLER(40d0, h_mvsr2, SW, Aind, none)
M68K_HANDLER(40d8, h_mvsr2, SW, Aipi, none)
M68K_HANDLER(40e0, h_mvsr2, SW, Apdi, none)
M68K_HANDLER(40e8, h_mvsr2, SW, Ad16, none)
M68K_HANDLER(40f0, h_mvsr2, SW, Ad8r, none)
M68K_HANDLER(40f8, h_mvsr2, SW, absw, none)
M68K_HANDLER(40f9, h_mvsr2, SW, absl, none)
M68K_HANDLER(4100, h_chk, SL, Dreg, Dreg)
M68K_HANDLER(4110, h_chk, SL, Aind, Dreg)
M68K_HANDLER(4118, h_chk, SL, Aipi, Dreg)
M68K_HANDLER(4120, h_chk, SL, Apdi, Dreg)
M68K_HANDLER(4128, h_chk, SL, Ad16, Dreg)
M68K_HANDLER(4130, h_chk, SL, Ad8r, Dreg)
M68K_HANDLER(4138, h_chk, SL, absw, Dreg)
M68K_HANDLER(4139, h_chk, SL, absl, Dreg)
M68K_HANDLER(413a, h_chk, SL, PC16, Dreg)
M68K_HANDLER(413b, h_chk, SL, PC8r, Dreg)
M68K_HANDLER(413c, h_chk, SL, Immd, Dreg)
M68K_HANDLER(4180, h_chk, SW, Dreg, Dreg)
M68K_HANDLER(4190, h_chk, SW, Aind, Dreg)
M68K_HANDLER(4198, h_chk, SW, Aipi, Dreg)
M68K_HANDLER(41a0, h_chk, SW, Apdi, Dreg)
M68K_HANDLER(41a8, h_chk, SW, Ad16, Dreg)
M68K_HANDLER(41b0, h_chk, SW, Ad8r, Dreg)
M68K_HANDLER(41b8, h_chk, SW, absw, Dreg)
M68K_HANDLER(41b9, h_chk, SW, absl, Dreg)
M68K_HANDLER(41ba, h_chk, SW, PC16, Dreg)
M68K_HANDLER(41bb, h_chk, SW, PC8r, Dreg)
M68K_HANDLER(41bc, h_chk, SW, Immd, Dreg)
M68K_HANDLER(41d0, h_lea, SL, Aind, Areg)
M68K_HANDLER(41e8, h_lea, SL, Ad16, Areg)
M68K_HANDLER(41f0, h_lea, SL, Ad8r, Areg)
M68K_HANDLER(41f8, h_lea, SL, absw, Areg)
M68K_HANDLER(41f9, h_lea, SL, absl, Areg)
M68K_HANDLER(41fa, h_lea, SL, PC16, Areg)
M68K_HANDLER(41fb, h_lea, SL, PC8r, Areg)
M68K_HANDLER(4200, h_clr, SB, Dreg, none)
M68K_HANDLER(4210, h_clr, SB, Aind, none)
M68K_HANDLER(4218, h_clr, SB, Aipi, none)
M68K_HANDLER(4220, h_clr, SB, Apdi, none)
M68K_HANDLER(4228, h_clr, SB, Ad16, none)
M68K_HANDLER(4230, h_clr, SB, Ad8r, none)
M68K_HANDLER(4238, h_clr, SB, absw, none)
M68K_HANDLER(4239, h_clr, SB, absl, none)
M68K_HANDLER(4240, h_clr, SW, Dreg, none)
M68K_HANDLER(4250, h_clr, SW, Aind, none)
M68K_HANDLER(4258, h_clr, SW, Aipi, none)
M68K_HANDLER(4260, h_clr, SW, Apdi, none)
M68K_HANDLER(4268, h_clr, SW, Ad16, none)
M68K_HANDLER(4270, h_clr, SW, Ad8r, none)
M68K_HANDLER(4278, h_clr, SW, absw, none)
M68K_HANDLER(4279, h_clr, SW, absl, none)
M68K_HANDLER(4280, h_clr, SL, Dreg, none)
M68K_HANDLER(4290, h_clr, SL, Aind, none)
M68K_HANDLER(4298, h_clr, SL, Aipi, none)
M68K_HANDLER(42a0, h_clr, SL, Apdi, none)
M68K_HANDLER(42a8, h_clr, SL, Ad16, none)
M68K_HANDLER(42b0, h_clr, SL, Ad8r, none)
M68K_HANDLER(42b8, h_clr, SL, absw, none)
M68K_HANDLER(42b9, h_clr, SL, absl, none)
M68K_HANDLER(4400, h_neg, SB, Dreg, none)
M68K_HANDLER(4410, h_neg, SB, Aind, none)
M68K_HANDLER(4418, h_neg, SB, Aipi, none)
M68K_HANDLER(4420, h_neg, SB, Apdi, none)
M68K_HANDLER(4428, h_neg, SB, Ad16, none)
M68K_HANDLER(4430, h_neg, SB, Ad8r, none)
M68K_HANDLER(4438, h_neg, SB, absw, none)
M68K_HANDLER(4439, h_neg, SB, absl, none)
M68K_HANDLER(4440, h_neg, SW, Dreg, none)
M68K_HANDLER(4450, h_neg, SW, Aind, none)
M68K_HANDLER(4458, h_neg, SW, Aipi, none)
M68K_HANDLER(4460, h_neg, SW, Apdi, none)
M68K_HANDLER(4468, h_neg, SW, Ad16, none)
M68K_HANDLER(4470, h_neg, SW, Ad8r, none)
M68K_HANDLER(4478, h_neg, SW, absw, none)
M68K_HANDLER(4479, h_neg, SW, absl, none)
M68K_HANDLER(4480, h_neg, SL, Dreg, none)
M68K_HANDLER(4490, h_neg, SL, Aind, none)
M68K_HANDLER(4498, h_neg, SL, Aipi, none)
M68K_HANDLER(44a0, h_neg, SL, Apdi, none)
M68K_HANDLER(44a8, h_neg, SL, Ad16, none)
M68K_HANDLER(44b0, h_neg, SL, Ad8r, none)
M68K_HANDLER(44b8, h_neg, SL, absw, none)
M68K_HANDLER(44b9, h_neg, SL, absl, none)
M68K_HANDLER(44c0, h_mv2sr, SB, Dreg, none)
M68K_HANDLER(44d0, h_mv2sr, SB, Aind, none)
M68K_HANDLER(44d8, h_mv2sr, SB, Aipi, none)
M68K_HANDLER(44e0, h_mv2sr, SB, Apdi, none)
M68K_HANDLER(44e8, h_mv2sr, SB, Ad16, none)
M68K_HANDLER(44f0, h_mv2sr, SB, Ad8r, none)
M68K_HANDLER(44f8, h_mv2sr, SB, absw, none)
M68K_HANDLER(44f9, h_mv2sr, SB, absl, none)
M68K_HANDLER(44fa, h_mv2sr, SB, PC16, none)
M68K_HANDLER(44fb, h_mv2sr, SB, PC8r, none)
M68K_HANDLER(44fc, h_mv2sr, SB, Immd, none)
M68K_HANDLER(4600, h_not, SB, Dreg, none)
M68K_HANDLER(4610, h_not, SB, Aind, none)
M68K_HANDLER(4618, h_not, SB, Aipi, none)
M68K_HANDLER(4620, h_not, SB, Apdi, none)
M68K_HANDLER(4628, h_not, SB, Ad16, none)
M68K_HANDLER(4630, h_not, SB, Ad8r, none)
M68K_HANDLER(4638, h_not, SB, absw, none)
M68K_HANDLER(4639, h_not, SB, absl, none)
M68K_HANDLER(4640, h_not, SW, Dreg, none)
M68K_HANDLER(4650, h_not, SW, Aind, none)
M68K_HANDLER(4658, h_not, SW, Aipi, none)
M68K_HANDLER(4660, h_not, SW, Apdi, none)
M68K_HANDLER(4668, h_not, SW, Ad16, none)
M68K_HANDLER(4670, h_not, SW, Ad8r, none)
M68K_HANDLER(4678, h_not, SW, absw, none)
M68K_HANDLER(4679, h_not, SW, absl, none)
M68K_HANDLER(4680, h_not, SL, Dreg, none)
M68K_HANDLER(4690, h_not, SL, Aind, none)
M68K_HANDLER(4698, h_not, SL, Aipi, none)
M68K_HANDLER(46a0, h_not, SL, Apdi, none)
M68K_HANDLER(46a8, h_not, SL, Ad16, none)
M68K_HANDLER(46b0, h_not, SL, Ad8r, none)
M68K_HANDLER(46b8, h_not, SL, absw, none)
M68K_HANDLER(46b9, h_not, SL, absl, none)
M68K_HANDLER(46c0, h_mv2sr, SW, Dreg, none)
M68K_HANDLER(46d0, h_mv2sr, SW, Aind, none)
M68K_HANDLER(46d8, h_mv2sr, SW, Aipi, none)
M68K_HANDLER(46e0, h_mv2sr, SW, Apdi, none)
M68K_HANDLER(46e8, h_mv2sr, SW, Ad16, none)
M68K_HANDLER(46f0, h_mv2sr, SW, Ad8r, none)
M68K_HANDLER(46f8, h_mv2sr, SW, absw, none)
M68K_HANDLER(46f9, h_mv2sr, SW, absl, none)
M68K_HANDLER(46fa, h_mv2sr, SW, PC16, none)
M68K_HANDLER(46fb, h_mv2sr, SW, PC8r, none)
M68K_HANDLER(46fc, h_mv2sr, SW, Immd, none)
M68K_HANDLER(4800, h_nbcd, SB, Dreg, none)
M68K_HANDLER(4810, h_nbcd, SB, Aind, none)
M68K_HANDLER(4818, h_nbcd, SB, Aipi, none)
M68K_HANDLER(4820, h_nbcd, SB, Apdi, none)
M68K_HANDLER(4828, h_nbcd, SB, Ad16, none)
M68K_HANDLER(4830, h_nbcd, SB, Ad8r, none)
M68K_HANDLER(4838, h_nbcd, SB, absw, none)
M68K_HANDLER(4839, h_nbcd, SB, absl, none)
M68K_HANDLER(4840, h_swap, SW, Dreg, none)
M68K_HANDLER(4850, h_pea, SL, Aind, none)
M68K_HANDLER(4868, h_pea, SL, Ad16, none)
M68K_HANDLER(4870, h_pea, SL, Ad8r, none)
M68K_HANDLER(4878, h_pea, SL, absw, none)
M68K_HANDLER(4879, h_pea, SL, absl, none)
M68K_HANDLER(487a, h_pea, SL, PC16, none)
M68K_HANDLER(487b, h_pea, SL, PC8r, none)
M68K_HANDLER(4880, h_ext, SW, Dreg, none)
M68K_HANDLER(4890, h_mvmle, SW, imm1, Aind)
M68K_HANDLER(48a0, h_mvmle, SW, imm1, Apdi)
M68K_HANDLER(48a8, h_mvmle, SW, imm1, Ad16)
M68K_HANDLER(48b0, h_mvmle, SW, imm1, Ad8r)
M68K_HANDLER(48b8, h_mvmle, SW, imm1, absw)
M68K_HANDLER(48b9, h_mvmle, SW, imm1, absl)
M68K_HANDLER(48c0, h_ext, SL, Dreg, none)
M68K_HANDLER(48d0, h_mvmle, SL, imm1, Aind)
M68K_HANDLER(48e0, h_mvmle, SL, imm1, Apdi)
M68K_HANDLER(48e8, h_mvmle, SL, imm1, Ad16)
M68K_HANDLER(48f0, h_mvmle, SL, imm1, Ad8r)
M68K_HANDLER(48f8, h_mvmle, SL, imm1, absw)
M68K_HANDLER(48f9, h_mvmle, SL, imm1, absl)
M68K_HANDLER(49c0, h_ext, SB, Dreg, none)
M68K_HANDLER(4a00, h_tst, SB, Dreg, none)
M68K_HANDLER(4a10, h_tst, SB, Aind, none)
M68K_HANDLER(4a18, h_tst, SB, Aipi, none)
M68K_HANDLER(4a20, h_tst, SB, Apdi, none)
M68K_HANDLER(4a28, h_tst, SB, Ad16, none)
M68K_HANDLER(4a30, h_tst, SB, Ad8r, none)
M68K_HANDLER(4a38, h_tst, SB, absw, none)
M68K_HANDLER(4a39, h_tst, SB, absl, none)
M68K_HANDLER(4a3a, h_tst, SB, PC16, none)
M68K_HANDLER(4a3b, h_tst, SB, PC8r, none)
M68K_HANDLER(4a3c, h_tst, SB, Immd, none)
M68K_HANDLER(4a40, h_tst, SW, Dreg, none)
M68K_HANDLER(4a48, h_tst, SW, Areg, none)
M68K_HANDLER(4a50, h_tst, SW, Aind, none)
M68K_HANDLER(4a58, h_tst, SW, Aipi, none)
M68K_HANDLER(4a60, h_tst, SW, Apdi, none)
M68K_HANDLER(4a68, h_tst, SW, Ad16, none)
M68K_HANDLER(4a70, h_tst, SW, Ad8r, none)
M68K_HANDLER(4a78, h_tst, SW, absw, none)
M68K_HANDLER(4a79, h_tst, SW, absl, none)
M68K_HANDLER(4a7a, h_tst, SW, PC16, none)
M68K_HANDLER(4a7b, h_tst, SW, PC8r, none)
M68K_HANDLER(4a7c, h_tst, SW, Immd, none)
M68K_HANDLER(4a80, h_tst, SL, Dreg, none)
M68K_HANDLER(4a88, h_tst, SL, Areg, none)
M68K_HANDLER(4a90, h_tst, SL, Aind, none)
M68K_HANDLER(4a98, h_tst, SL, Aipi, none)
M68K_HANDLER(4aa0, h_tst, SL, Apdi, none)
M68K_HANDLER(4aa8, h_tst, SL, Ad16, none)
M68K_HANDLER(4ab0, h_tst, SL, Ad8r, none)
M68K_HANDLER(4ab8, h_tst, SL, absw, none)
M68K_HANDLER(4ab9, h_tst, SL, absl, none)
M68K_HANDLER(4aba, h_tst, SL, PC16, none)
M68K_HANDLER(4abb, h_tst, SL, PC8r, none)
M68K_HANDLER(4abc, h_tst, SL, Immd, none)
M68K_HANDLER(4ac0, h_tas, SB, Dreg, none)
M68K_HANDLER(4ad0, h_tas, SB, Aind, none)
M68K_HANDLER(4ad8, h_tas, SB, Aipi, none)
M68K_HANDLER(4ae0, h_tas, SB, Apdi, none)
M68K_HANDLER(4ae8, h_tas, SB, Ad16, none)
M68K_HANDLER(4af0, h_tas, SB, Ad8r, none)
M68K_HANDLER(4af8, h_tas, SB, absw, none)
M68K_HANDLER(4af9, h_tas, SB, absl, none)
M68K_HANDLER(4c90, h_mvmel, SW, imm1, Aind)
M68K_HANDLER(4c98, h_mvmel, SW, imm1, Aipi)
M68K_HANDLER(4ca8, h_mvmel, SW, imm1, Ad16)
M68K_HANDLER(4cb0, h_mvmel, SW, imm1, Ad8r)
M68K_HANDLER(4cb8, h_mvmel, SW, imm1, absw)
M68K_HANDLER(4cb9, h_mvmel, SW, imm1, absl)
M68K_HANDLER(4cba, h_mvmel, SW, imm1, PC16)
M68K_HANDLER(4cbb, h_mvmel, SW, imm1, PC8r)
M68K_HANDLER(4cd0, h_mvmel, SL, imm1, Aind)
M68K_HANDLER(4cd8, h_mvmel, SL, imm1, Aipi)
M68K_HANDLER(4ce8, h_mvmel, SL, imm1, Ad16)
M68K_HANDLER(4cf0, h_mvmel, SL, imm1, Ad8r)
M68K_HANDLER(4cf8, h_mvmel, SL, imm1, absw)
M68K_HANDLER(4cf9, h_mvmel, SL, imm1, absl)
M68K_HANDLER(4cfa, h_mvmel, SL, imm1, PC16)
M68K_HANDLER(4cfb, h_mvmel, SL, imm1, PC8r)
M68K_HANDLER(4e40, h_trap, 0, immi, none)
M68K_HANDLER(4e50, h_link, SW, Areg, imm1)
M68K_HANDLER(4e58, h_unlk, SL, Areg, none)
M68K_HANDLER(4e60, h_mvr2usp, SL, Areg, none)
M68K_HANDLER(4e68, h_mvusp2r, SL, Areg, none)
M68K_HANDLER(4e70, h_reset, 0, none, none)
M68K_HANDLER(4e71, h_nop, 0, none, none)
M68K_HANDLER(4e72, h_stop, 0, imm1, none)
M68K_HANDLER(4e73, h_rte, 0, none, none)
M68K_HANDLER(4e74, h_rtd, 0, imm1, none)
M68K_HANDLER(4e75, h_rts, 0, none, none)
M68K_HANDLER(4e76, h_trapv, 0, none, none)
M68K_HANDLER(4e77, h_rtr, 0, none, none)
M68K_HANDLER(4e90, h_jsr, SL, Aind, none)
M68K_HANDLER(4ea8, h_jsr, SL, Ad16, none)
M68K_HANDLER(4eb0, h_jsr, SL, Ad8r, none)
M68K_HANDLER(4eb8, h_jsr, SL, absw, none)
M68K_HANDLER(4eb9, h_jsr, SL, absl, none)
M68K_HANDLER(4eba, h_jsr, SL, PC16, none)
M68K_HANDLER(4ebb, h_jsr, SL, PC8r, none)
M68K_HANDLER(4ed0, h_jmp, SL, Aind, none)
M68K_HANDLER(4ee8, h_jmp, SL, Ad16, none)
M68K_HANDLER(4ef0, h_jmp, SL, Ad8r, none)
M68K_HANDLER(4ef8, h_jmp, SL, absw, none)
M68K_HANDLER(4ef9, h_jmp, SL, absl, none)
M68K_HANDLER(4efa, h_jmp, SL, PC16, none)
M68K_HANDLER(4efb, h_jmp, SL, PC8r, none)

} // namespace m68k

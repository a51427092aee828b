// The two-operand families shared by lines 8, 9, B, C and D: a data register
// with an effective address in either direction, the address-register forms,
// the X chains and the decimal pair.
#pragma once

#include "cpu/m68000/m68kops.h"

namespace m68k {

enum AluOp { ALU_OR, ALU_AND, ALU_EOR, ALU_ADD, ALU_SUB, ALU_CMP };

template <AluOp OP, int S> inline uint32_t alu(uint32_t d, uint32_t s) {
    if constexpr (OP == ALU_OR) { const uint32_t r = (d | s) & smask<S>; logic_flags<S>(r); return r; }
    else if constexpr (OP == ALU_AND) { const uint32_t r = (d & s) & smask<S>; logic_flags<S>(r); return r; }
    else if constexpr (OP == ALU_EOR) { const uint32_t r = (d ^ s) & smask<S>; logic_flags<S>(r); return r; }
    else if constexpr (OP == ALU_ADD) return add_flags<S>(d, s);
    else if constexpr (OP == ALU_SUB) return sub_flags<S>(d, s);
    else return cmp_flags<S>(d, s);
}

// <ea> op Dn -> Dn (CMP stores nothing).
template <AluOp OP, int S, int SM> inline void alu_to_dreg(unsigned opcode) {
    const uint32_t s = read_ea<SM, S>(opcode & 7);
    const unsigned dn = (opcode >> 9) & 7;
    const uint32_t r = alu<OP, S>(regs.D[dn], s);
    if constexpr (OP != ALU_CMP) set_dreg<S>(dn, r);
}

// Dn op <ea> -> <ea>: one read and one write at the same address.
template <AluOp OP, int S, int DM> inline void alu_to_ea(unsigned opcode) {
    const uint32_t s = regs.D[(opcode >> 9) & 7];
    const unsigned r = opcode & 7;
    uint32_t addr = 0;
    const uint32_t d = read_ea<DM, S>(r, addr);
    write_back<DM, S>(r, addr, alu<OP, S>(d, s));
}

// The source of the address-register forms, a word sign-extended; read
// before An, so that a step of An by the source is seen.
template <int S, int SM> inline uint32_t addr_source(unsigned opcode) {
    const uint32_t s = read_ea<SM, S>(opcode & 7);
    return S == SW ? sext16(s) : s;
}

// The operands of the X chains and the decimal pair: Dy and Dx, or -(Ay)
// then -(Ax); addr receives the destination address of the memory form.
template <int S, int SM> inline void x_operands(unsigned opcode, uint32_t& s, uint32_t& d, uint32_t& addr) {
    const unsigned y = opcode & 7, x = (opcode >> 9) & 7;
    if constexpr (SM == Dreg) {
        s = regs.D[y] & smask<S>;
        d = regs.D[x] & smask<S>;
    } else {
        regs.A[y] -= step<S>(y);
        s = rd<S>(regs.A[y]);
        regs.A[x] -= step<S>(x);
        addr = regs.A[x];
        d = rd<S>(addr);
    }
}

template <int S, int SM> inline void x_result(unsigned opcode, uint32_t addr, uint32_t r) {
    if constexpr (SM == Dreg) set_dreg<S>((opcode >> 9) & 7, r);
    else wr<S>(addr, r);
}

template <int S, int SM> inline void addx(unsigned opcode) {
    uint32_t s, d, addr = 0;
    x_operands<S, SM>(opcode, s, d, addr);
    const uint32_t r = (s + d + regs.X) & smask<S>;
    const bool sm = (s & sbit<S>) != 0, dm = (d & sbit<S>) != 0, rm = (r & sbit<S>) != 0;
    regflags.V = (sm && dm && !rm) || (!sm && !dm && rm);
    regflags.C = (sm && dm) || (!rm && (sm || dm));
    regs.X = regflags.C;
    if (r) regflags.Z = 0;
    regflags.N = rm;
    x_result<S, SM>(opcode, addr, r);
}

template <int S, int SM> inline void subx(unsigned opcode) {
    uint32_t s, d, addr = 0;
    x_operands<S, SM>(opcode, s, d, addr);
    const uint32_t r = (d - s - regs.X) & smask<S>;
    regflags.N = (r & sbit<S>) != 0;
    if (r) regflags.Z = 0;
    regflags.V = (((s ^ d) & (r ^ d)) & sbit<S>) != 0;
    regflags.C = static_cast<uint64_t>(s) + regs.X > d;
    regs.X = regflags.C;
    x_result<S, SM>(opcode, addr, r);
}

// Decimal add and subtract on signed intermediates; operands that are not
// decimal digits give what these steps give.
template <int SM> inline void abcd(unsigned opcode) {
    uint32_t s, d, addr = 0;
    x_operands<SB, SM>(opcode, s, d, addr);
    int lo = static_cast<int>((s & 0x0F) + (d & 0x0F) + regs.X);
    if (lo > 9) lo += 6;
    int v = (static_cast<int>(s & 0xF0) + static_cast<int>(d & 0xF0) + lo) & 0xFFFF;
    regflags.C = (v & 0x1F0) > 0x90;
    regs.X = regflags.C;
    if (regflags.C) v = (v + 0x60) & 0xFFFF;
    const uint32_t r = static_cast<uint32_t>(v) & 0xFF;
    if (r) regflags.Z = 0;
    regflags.N = (r & 0x80) != 0;
    regflags.V = (((s ^ d) & (r ^ d)) & 0x80) != 0;
    x_result<SB, SM>(opcode, addr, r);
}

template <int SM> inline void sbcd(unsigned opcode) {
    uint32_t s, d, addr = 0;
    x_operands<SB, SM>(opcode, s, d, addr);
    int lo = static_cast<int>(d & 0x0F) - static_cast<int>(s & 0x0F) - static_cast<int>(regs.X);
    int hi = static_cast<int>(d & 0xF0) - static_cast<int>(s & 0xF0);
    if (lo > 9 || lo < 0) {
        lo -= 6;
        hi -= 0x10;
    }
    regflags.C = (hi & 0x1F0) > 0x90;
    regs.X = regflags.C;
    int v = hi | (lo & 0x0F);
    if (regflags.C) v -= 0x60;
    const uint32_t r = static_cast<uint32_t>(v) & 0xFF;
    if (r) regflags.Z = 0;
    regflags.N = (r & 0x80) != 0;
    regflags.V = (((s ^ d) & (r ^ d)) & 0x80) != 0;
    x_result<SB, SM>(opcode, addr, r);
}

} // namespace m68k

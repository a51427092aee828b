// MOVE and MOVEA: every handler is its source mode composed with its
// destination mode. The destination field is reversed (register in bits
// 11-9, mode in 8-6), but both register numbers sit where the others have them.
#pragma once

#include "cpu/m68000/m68kops.h"

namespace m68k {
namespace {

template <int S, int SM, int DM> void h_move(unsigned opcode) {
    const uint32_t v = read_ea<SM, S>(opcode & 7);
    logic_flags<S>(v);
    write_ea<DM, S>((opcode >> 9) & 7, v);
}

template <int S, int SM, int DM> void h_movea(unsigned opcode) {
    uint32_t v = read_ea<SM, S>(opcode & 7);
    if constexpr (S == SW) v = sext16(v);
    regs.A[(opcode >> 9) & 7] = v;
}

} // namespace
} // namespace m68k

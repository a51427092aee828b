// The 8086 effective-address family: one routine per ModRM mod and r/m pair.
// Each charges its cycles, consumes its displacement and returns the physical
// address of the operand, which it also leaves in EA.
#pragma once

#include <array>
#include <cstdint>

#include "cpu/I86/state.h"

namespace i86 {
#define I86_EA_DECLARE(m)                                                                          \
    int32_t EA_##m##0();                                                                           \
    int32_t EA_##m##1();                                                                           \
    int32_t EA_##m##2();                                                                           \
    int32_t EA_##m##3();                                                                           \
    int32_t EA_##m##4();                                                                           \
    int32_t EA_##m##5();                                                                           \
    int32_t EA_##m##6();                                                                           \
    int32_t EA_##m##7();
I86_EA_DECLARE(00)
I86_EA_DECLARE(10)
I86_EA_DECLARE(20)
#undef I86_EA_DECLARE

// What a memory form of the ModRM byte adds up: two registers (NONE for an
// absent one), a displacement of 0, 1 or 2 bytes, the default segment and
// the data-book time. Four bytes, so that the table index is a shift.
struct EAShape {
    uint8_t first, second;
    uint8_t cycles;
    uint8_t kind; // the displacement's bytes, plus ea_stack
};
constexpr uint8_t ea_stack = 4; // the default segment is SS
constexpr std::array<EAShape, 192> make_ea_shapes() {
    constexpr uint8_t first[8] = {BX, BX, BP, BP, SI, DI, BP, BX};
    constexpr uint8_t second[8] = {SI, DI, SI, DI, NONE, NONE, NONE, NONE};
    // Mods 1 and 2 share a row of times.
    constexpr uint8_t cycles_mod0[8] = {7, 8, 8, 7, 5, 5, 6, 5};
    constexpr uint8_t cycles_disp[8] = {11, 12, 12, 11, 9, 9, 9, 9};
    std::array<EAShape, 192> t{};
    for (int m = 0; m < 192; m++) {
        const int mod = m >> 6, rm = m & 7;
        EAShape& s = t[m];
        s.first = first[rm];
        s.second = second[rm];
        s.cycles = mod == 0 ? cycles_mod0[rm] : cycles_disp[rm];
        const bool stack = rm == 2 || rm == 3 || (rm == 6 && mod != 0);
        int disp = mod;
        if (mod == 0 && rm == 6) {
            // A bare 16-bit address.
            s.first = NONE;
            disp = 2;
        }
        s.kind = static_cast<uint8_t>(disp | (stack ? ea_stack : 0));
    }
    return t;
}
inline constexpr std::array<EAShape, 192> ea_shapes = make_ea_shapes();

// The one routine behind every form, over a state S that provides the
// cycle counter, the opcode fetch, the segment bases, the prefix, the operand
// fields and operand_at, which forms the physical address: the family runs it
// on the core's globals, the execution loop on its own copy of them.
template <class S> I86_INLINE int32_t form_ea(S& s, unsigned m) {
    const EAShape& e = ea_shapes[m];
    s.icount -= e.cycles;
    uint32_t off = static_cast<uint32_t>(regs[e.first]) + regs[e.second];
    const unsigned disp = e.kind & 3;
    if (disp == 1) off += static_cast<uint32_t>(static_cast<int8_t>(s.fetch()));
    else if (disp == 2) off += s.fetch_word();
    off &= 0xFFFF;
    const int32_t seg = s.seg_prefix ? s.prefix_base : (e.kind & ea_stack) ? s.base[SS] : s.base[DS];
    s.ea_base = seg;
    s.ea_off = off;
    return s.operand_at(seg, off);
}
} // namespace i86

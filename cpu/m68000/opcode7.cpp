// Opcode line 7: MOVEQ.
#include "cpu/m68000/m68kops.h"

namespace m68k {
namespace {

template <int S, int SM, int DM> void h_moveq(unsigned opcode) {
    const uint32_t v = sext8(opcode);
    logic_flags<SL>(v);
    regs.D[(opcode >> 9) & 7] = v;
}

} // namespace

M68K_HANDLER(7000, h_moveq, SL, immi, Dreg)

} // namespace m68k

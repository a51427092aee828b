// Opcode line 8: OR in both directions, DIVU, DIVS and SBCD.
#include "cpu/m68000/oparith.h"

namespace m68k {
namespace {

// The data register is the destination, so only the source mode SM is passed on.
template <int S, int SM, int DM> void h_or_dreg(unsigned o) { alu_to_dreg<ALU_OR, S, SM>(o); }
// The reverse direction: DM names the memory operand that is both read and written, and the data
// register is the source.
template <int S, int SM, int DM> void h_or_ea(unsigned o) { alu_to_ea<ALU_OR, S, DM>(o); }
// SM alone selects the variant, since both operands share one mode: two data registers, or two
// predecremented memory bytes.
template <int S, int SM, int DM> void h_sbcd(unsigned o) { sbcd<SM>(o); }

// The divisor is the source word, taken only after the source is fully
// evaluated. The 68000 clears C on a zero divide, and the trap handler sees
// it in the stacked SR.
template <int S, int SM, int DM> void h_divu(unsigned opcode) {
    const uint32_t src = read_ea<SM, SW>(opcode & 7);
    // Tested before the division, which would otherwise be undefined on the host. Vector 5 is the
    // 68000's zero-divide exception, and the destination register keeps its value.
    if (src == 0) {
        regflags.C = 0;
        Exception(5);
        return;
    }
    uint32_t& d = regs.D[(opcode >> 9) & 7];
    const uint32_t q = d / src, rem = d % src;
    // The quotient must fit 16 bits. 0x00100000 / 1 does not, so the register stays whole, V
    // reports the overflow and Z is left as it was.
    if (q > 0xFFFF) {
        regflags.N = 1;
        regflags.V = 1;
        regflags.C = 0;
        return;
    }
    // The remainder is below the 16-bit divisor, so it fits the upper half. 100003 / 10 gives
    // quotient 0x2710 and remainder 3, stored as 0x00032710.
    d = rem << 16 | q;
    // N copies bit 15 of the quotient even though the division is unsigned, so a quotient of
    // 0x8000 sets it.
    regflags.N = (q >> 15) & 1;
    // Only the quotient counts: 5 / 10 stores 0x00050000 and still sets Z.
    regflags.Z = q == 0;
    regflags.V = 0;
    regflags.C = 0;
}

// The quotient is formed in 64 bits: 0x80000000 / -1 is an overflow here,
// never a host trap.
template <int S, int SM, int DM> void h_divs(unsigned opcode) {
    const uint32_t src = read_ea<SM, SW>(opcode & 7);
    if (src == 0) {
        regflags.C = 0;
        Exception(5);
        return;
    }
    uint32_t& d = regs.D[(opcode >> 9) & 7];
    // The cast to a signed 32-bit value must come before the widening; otherwise 0xFFFFFFFF would
    // enter as 4294967295 instead of -1. The divisor needs the same treatment at 16 bits.
    const int64_t dividend = static_cast<int32_t>(d);
    const int64_t divisor = static_cast<int16_t>(src);
    // C++ division truncates toward zero and the remainder takes the dividend's sign, which
    // matches DIVS: -7 / 2 gives -3 and -1.
    const int64_t q = dividend / divisor, rem = dividend % divisor;
    // The range is that of a signed word, so -32768 is still valid while 32768 overflows. As in
    // h_divu, overflow leaves the register and Z alone.
    if (q < -32768 || q > 32767) {
        regflags.N = 1;
        regflags.V = 1;
        regflags.C = 0;
        return;
    }
    // Without the mask, the sign bits of a negative quotient would overwrite the remainder's half.
    // For -7 / 2 the halves are 0xFFFF and 0xFFFD, stored as 0xFFFFFFFD.
    const uint32_t uq = static_cast<uint32_t>(q) & 0xFFFF;
    d = (static_cast<uint32_t>(rem) & 0xFFFF) << 16 | uq;
    regflags.N = (uq >> 15) & 1;
    regflags.Z = uq == 0;
    regflags.V = 0;
    regflags.C = 0;
}

} // namespace

// Bit 8 gives the direction of OR. PC-relative and immediate modes appear only as sources, since
// they cannot be written. In the to-memory direction, the byte slots for data and address
// registers, 8100 and 8108, belong to SBCD. Size value 3 in bits 6-7 selects DIVU, or DIVS with
// bit 8 set.
M68K_HANDLER(8000, h_or_dreg, SB, Dreg, Dreg)
M68K_HANDLER(8010, h_or_dreg, SB, Aind, Dreg)
M68K_HANDLER(8018, h_or_dreg, SB, Aipi, Dreg)
M68K_HANDLER(8020, h_or_dreg, SB, Apdi, Dreg)
M68K_HANDLER(8028, h_or_dreg, SB, Ad16, Dreg)
M68K_HANDLER(8030, h_or_dreg, SB, Ad8r, Dreg)
M68K_HANDLER(8038, h_or_dreg, SB, absw, Dreg)
M68K_HANDLER(8039, h_or_dreg, SB, absl, Dreg)
M68K_HANDLER(803a, h_or_dreg, SB, PC16, Dreg)
M68K_HANDLER(803b, h_or_dreg, SB, PC8r, Dreg)
M68K_HANDLER(803c, h_or_dreg, SB, Immd, Dreg)
M68K_HANDLER(8040, h_or_dreg, SW, Dreg, Dreg)
M68K_HANDLER(8050, h_or_dreg, SW, Aind, Dreg)
M68K_HANDLER(8058, h_or_dreg, SW, Aipi, Dreg)
M68K_HANDLER(8060, h_or_dreg, SW, Apdi, Dreg)
M68K_HANDLER(8068, h_or_dreg, SW, Ad16, Dreg)
M68K_HANDLER(8070, h_or_dreg, SW, Ad8r, Dreg)
M68K_HANDLER(8078, h_or_dreg, SW, absw, Dreg)
M68K_HANDLER(8079, h_or_dreg, SW, absl, Dreg)
M68K_HANDLER(807a, h_or_dreg, SW, PC16, Dreg)
M68K_HANDLER(807b, h_or_dreg, SW, PC8r, Dreg)
M68K_HANDLER(807c, h_or_dreg, SW, Immd, Dreg)
M68K_HANDLER(8080, h_or_dreg, SL, Dreg, Dreg)
M68K_HANDLER(8090, h_or_dreg, SL, Aind, Dreg)
M68K_HANDLER(8098, h_or_dreg, SL, Aipi, Dreg)
M68K_HANDLER(80a0, h_or_dreg, SL, Apdi, Dreg)
M68K_HANDLER(80a8, h_or_dreg, SL, Ad16, Dreg)
M68K_HANDLER(80b0, h_or_dreg, SL, Ad8r, Dreg)
M68K_HANDLER(80b8, h_or_dreg, SL, absw, Dreg)
M68K_HANDLER(80b9, h_or_dreg, SL, absl, Dreg)
M68K_HANDLER(80ba, h_or_dreg, SL, PC16, Dreg)
M68K_HANDLER(80bb, h_or_dreg, SL, PC8r, Dreg)
M68K_HANDLER(80bc, h_or_dreg, SL, Immd, Dreg)
M68K_HANDLER(80c0, h_divu, SW, Dreg, Dreg)
M68K_HANDLER(80d0, h_divu, SW, Aind, Dreg)
M68K_HANDLER(80d8, h_divu, SW, Aipi, Dreg)
M68K_HANDLER(80e0, h_divu, SW, Apdi, Dreg)
M68K_HANDLER(80e8, h_divu, SW, Ad16, Dreg)
M68K_HANDLER(80f0, h_divu, SW, Ad8r, Dreg)
M68K_HANDLER(80f8, h_divu, SW, absw, Dreg)
M68K_HANDLER(80f9, h_divu, SW, absl, Dreg)
M68K_HANDLER(80fa, h_divu, SW, PC16, Dreg)
M68K_HANDLER(80fb, h_divu, SW, PC8r, Dreg)
M68K_HANDLER(80fc, h_divu, SW, Immd, Dreg)
M68K_HANDLER(8100, h_sbcd, SB, Dreg, Dreg)
M68K_HANDLER(8108, h_sbcd, SB, Apdi, Apdi)
M68K_HANDLER(8110, h_or_ea, SB, Dreg, Aind)
M68K_HANDLER(8118, h_or_ea, SB, Dreg, Aipi)
M68K_HANDLER(8120, h_or_ea, SB, Dreg, Apdi)
M68K_HANDLER(8128, h_or_ea, SB, Dreg, Ad16)
M68K_HANDLER(8130, h_or_ea, SB, Dreg, Ad8r)
M68K_HANDLER(8138, h_or_ea, SB, Dreg, absw)
M68K_HANDLER(8139, h_or_ea, SB, Dreg, absl)
M68K_HANDLER(8150, h_or_ea, SW, Dreg, Aind)
M68K_HANDLER(8158, h_or_ea, SW, Dreg, Aipi)
M68K_HANDLER(8160, h_or_ea, SW, Dreg, Apdi)
M68K_HANDLER(8168, h_or_ea, SW, Dreg, Ad16)
M68K_HANDLER(8170, h_or_ea, SW, Dreg, Ad8r)
M68K_HANDLER(8178, h_or_ea, SW, Dreg, absw)
M68K_HANDLER(8179, h_or_ea, SW, Dreg, absl)
M68K_HANDLER(8190, h_or_ea, SL, Dreg, Aind)
M68K_HANDLER(8198, h_or_ea, SL, Dreg, Aipi)
M68K_HANDLER(81a0, h_or_ea, SL, Dreg, Apdi)
M68K_HANDLER(81a8, h_or_ea, SL, Dreg, Ad16)
M68K_HANDLER(81b0, h_or_ea, SL, Dreg, Ad8r)
M68K_HANDLER(81b8, h_or_ea, SL, Dreg, absw)
M68K_HANDLER(81b9, h_or_ea, SL, Dreg, absl)
M68K_HANDLER(81c0, h_divs, SW, Dreg, Dreg)
M68K_HANDLER(81d0, h_divs, SW, Aind, Dreg)
M68K_HANDLER(81d8, h_divs, SW, Aipi, Dreg)
M68K_HANDLER(81e0, h_divs, SW, Apdi, Dreg)
M68K_HANDLER(81e8, h_divs, SW, Ad16, Dreg)
M68K_HANDLER(81f0, h_divs, SW, Ad8r, Dreg)
M68K_HANDLER(81f8, h_divs, SW, absw, Dreg)
M68K_HANDLER(81f9, h_divs, SW, absl, Dreg)
M68K_HANDLER(81fa, h_divs, SW, PC16, Dreg)
M68K_HANDLER(81fb, h_divs, SW, PC8r, Dreg)
M68K_HANDLER(81fc, h_divs, SW, Immd, Dreg)

} // namespace m68k

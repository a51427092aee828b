// Opcode line C: AND in both directions, MULU, MULS, ABCD and EXG.
#include "cpu/m68000/oparith.h"

namespace m68k {
namespace {

// Carries out AND, the two multiplies, decimal add and register exchange. The rows at the end bind
// an opcode pattern to a handler with its size and modes as template arguments; register numbers
// are taken from the opcode at run time. AND and ABCD go straight to shared helpers, while the
// multiplies and EXG work on the register file here. The multiplies read the source operand before
// they replace the destination register, so both operands may name the same register.
template <int S, int SM, int DM> void h_and_dreg(unsigned o) { alu_to_dreg<ALU_AND, S, SM>(o); }
// No row gives this a data register destination: c100 belongs to ABCD and c140 to EXG.
template <int S, int SM, int DM> void h_and_ea(unsigned o) { alu_to_ea<ALU_AND, S, DM>(o); }
// SM alone selects the form: Dreg for register to register, Apdi for memory to memory with both
// addresses predecremented. The size is a byte in both rows.
template <int S, int SM, int DM> void h_abcd(unsigned o) { abcd<SM>(o); }

// Only the low words take part; the product fills the register.
template <int S, int SM, int DM> void h_mulu(unsigned opcode) {
    const uint32_t s = read_ea<SM, SW>(opcode & 7);
    uint32_t& d = regs.D[(opcode >> 9) & 7];
    // The old high word of d must be masked off or it would leak into the product. Two 16-bit
    // factors cannot overflow 32 bits: 0xFFFF * 0xFFFF = 0xFFFE0001.
    d = (d & 0xFFFF) * s;
    // Flags come from the long product, so N is bit 31 and not bit 15.
    logic_flags<SL>(d);
}

// Signed counterpart of h_mulu: both factors are sign-extended from 16 bits before they are
// multiplied.
template <int S, int SM, int DM> void h_muls(unsigned opcode) {
    // The cast to int16_t makes bit 15 the sign, so 0xFFFF enters the product as -1.
    const int32_t s = static_cast<int16_t>(read_ea<SM, SW>(opcode & 7));
    uint32_t& d = regs.D[(opcode >> 9) & 7];
    // The product is formed in int and cannot overflow there: the largest case, -32768 * -32768,
    // is 0x40000000. With 0x1234FFFF in d and -1 in s the result is 1, the high word being
    // ignored.
    d = static_cast<uint32_t>(static_cast<int16_t>(d) * s);
    logic_flags<SL>(d);
}

// Dx,Dy; Ax,Ay; Dx,Ay.
template <int S, int SM, int DM> void h_exg(unsigned opcode) {
    // Both names are references to the registers themselves, so the swap below changes the
    // register file. For c188 the data register is the one in bits 11-9 and the address register
    // the one in bits 2-0.
    uint32_t& a = SM == Dreg ? regs.D[(opcode >> 9) & 7] : regs.A[(opcode >> 9) & 7];
    uint32_t& b = DM == Dreg ? regs.D[opcode & 7] : regs.A[opcode & 7];
    // The full 32 bits are swapped and no flag is touched. When both fields name one register, its
    // value survives.
    const uint32_t t = a;
    a = b;
    b = t;
}

} // namespace

// Byte and word-or-long rows alike leave out an address register source for AND. The slots c100,
// c108, c140, c148 and c188, where AND to memory has no valid destination, carry ABCD and EXG.
M68K_HANDLER(c000, h_and_dreg, SB, Dreg, Dreg)
M68K_HANDLER(c010, h_and_dreg, SB, Aind, Dreg)
M68K_HANDLER(c018, h_and_dreg, SB, Aipi, Dreg)
M68K_HANDLER(c020, h_and_dreg, SB, Apdi, Dreg)
M68K_HANDLER(c028, h_and_dreg, SB, Ad16, Dreg)
M68K_HANDLER(c030, h_and_dreg, SB, Ad8r, Dreg)
M68K_HANDLER(c038, h_and_dreg, SB, absw, Dreg)
M68K_HANDLER(c039, h_and_dreg, SB, absl, Dreg)
M68K_HANDLER(c03a, h_and_dreg, SB, PC16, Dreg)
M68K_HANDLER(c03b, h_and_dreg, SB, PC8r, Dreg)
M68K_HANDLER(c03c, h_and_dreg, SB, Immd, Dreg)
M68K_HANDLER(c040, h_and_dreg, SW, Dreg, Dreg)
M68K_HANDLER(c050, h_and_dreg, SW, Aind, Dreg)
M68K_HANDLER(c058, h_and_dreg, SW, Aipi, Dreg)
M68K_HANDLER(c060, h_and_dreg, SW, Apdi, Dreg)
M68K_HANDLER(c068, h_and_dreg, SW, Ad16, Dreg)
M68K_HANDLER(c070, h_and_dreg, SW, Ad8r, Dreg)
M68K_HANDLER(c078, h_and_dreg, SW, absw, Dreg)
M68K_HANDLER(c079, h_and_dreg, SW, absl, Dreg)
M68K_HANDLER(c07a, h_and_dreg, SW, PC16, Dreg)
M68K_HANDLER(c07b, h_and_dreg, SW, PC8r, Dreg)
M68K_HANDLER(c07c, h_and_dreg, SW, Immd, Dreg)
M68K_HANDLER(c080, h_and_dreg, SL, Dreg, Dreg)
M68K_HANDLER(c090, h_and_dreg, SL, Aind, Dreg)
M68K_HANDLER(c098, h_and_dreg, SL, Aipi, Dreg)
M68K_HANDLER(c0a0, h_and_dreg, SL, Apdi, Dreg)
M68K_HANDLER(c0a8, h_and_dreg, SL, Ad16, Dreg)
M68K_HANDLER(c0b0, h_and_dreg, SL, Ad8r, Dreg)
M68K_HANDLER(c0b8, h_and_dreg, SL, absw, Dreg)
M68K_HANDLER(c0b9, h_and_dreg, SL, absl, Dreg)
M68K_HANDLER(c0ba, h_and_dreg, SL, PC16, Dreg)
M68K_HANDLER(c0bb, h_and_dreg, SL, PC8r, Dreg)
M68K_HANDLER(c0bc, h_and_dreg, SL, Immd, Dreg)
M68K_HANDLER(c0c0, h_mulu, SW, Dreg, Dreg)
M68K_HANDLER(c0d0, h_mulu, SW, Aind, Dreg)
M68K_HANDLER(c0d8, h_mulu, SW, Aipi, Dreg)
M68K_HANDLER(c0e0, h_mulu, SW, Apdi, Dreg)
M68K_HANDLER(c0e8, h_mulu, SW, Ad16, Dreg)
M68K_HANDLER(c0f0, h_mulu, SW, Ad8r, Dreg)
M68K_HANDLER(c0f8, h_mulu, SW, absw, Dreg)
M68K_HANDLER(c0f9, h_mulu, SW, absl, Dreg)
M68K_HANDLER(c0fa, h_mulu, SW, PC16, Dreg)
M68K_HANDLER(c0fb, h_mulu, SW, PC8r, Dreg)
M68K_HANDLER(c0fc, h_mulu, SW, Immd, Dreg)
M68K_HANDLER(c100, h_abcd, SB, Dreg, Dreg)
M68K_HANDLER(c108, h_abcd, SB, Apdi, Apdi)
M68K_HANDLER(c110, h_and_ea, SB, Dreg, Aind)
M68K_HANDLER(c118, h_and_ea, SB, Dreg, Aipi)
M68K_HANDLER(c120, h_and_ea, SB, Dreg, Apdi)
M68K_HANDLER(c128, h_and_ea, SB, Dreg, Ad16)
M68K_HANDLER(c130, h_and_ea, SB, Dreg, Ad8r)
M68K_HANDLER(c138, h_and_ea, SB, Dreg, absw)
M68K_HANDLER(c139, h_and_ea, SB, Dreg, absl)
M68K_HANDLER(c140, h_exg, SL, Dreg, Dreg)
M68K_HANDLER(c148, h_exg, SL, Areg, Areg)
M68K_HANDLER(c150, h_and_ea, SW, Dreg, Aind)
M68K_HANDLER(c158, h_and_ea, SW, Dreg, Aipi)
M68K_HANDLER(c160, h_and_ea, SW, Dreg, Apdi)
M68K_HANDLER(c168, h_and_ea, SW, Dreg, Ad16)
M68K_HANDLER(c170, h_and_ea, SW, Dreg, Ad8r)
M68K_HANDLER(c178, h_and_ea, SW, Dreg, absw)
M68K_HANDLER(c179, h_and_ea, SW, Dreg, absl)
M68K_HANDLER(c188, h_exg, SL, Dreg, Areg)
M68K_HANDLER(c190, h_and_ea, SL, Dreg, Aind)
M68K_HANDLER(c198, h_and_ea, SL, Dreg, Aipi)
M68K_HANDLER(c1a0, h_and_ea, SL, Dreg, Apdi)
M68K_HANDLER(c1a8, h_and_ea, SL, Dreg, Ad16)
M68K_HANDLER(c1b0, h_and_ea, SL, Dreg, Ad8r)
M68K_HANDLER(c1b8, h_and_ea, SL, Dreg, absw)
M68K_HANDLER(c1b9, h_and_ea, SL, Dreg, absl)
M68K_HANDLER(c1c0, h_muls, SW, Dreg, Dreg)
M68K_HANDLER(c1d0, h_muls, SW, Aind, Dreg)
M68K_HANDLER(c1d8, h_muls, SW, Aipi, Dreg)
M68K_HANDLER(c1e0, h_muls, SW, Apdi, Dreg)
M68K_HANDLER(c1e8, h_muls, SW, Ad16, Dreg)
M68K_HANDLER(c1f0, h_muls, SW, Ad8r, Dreg)
M68K_HANDLER(c1f8, h_muls, SW, absw, Dreg)
M68K_HANDLER(c1f9, h_muls, SW, absl, Dreg)
M68K_HANDLER(c1fa, h_muls, SW, PC16, Dreg)
M68K_HANDLER(c1fb, h_muls, SW, PC8r, Dreg)
M68K_HANDLER(c1fc, h_muls, SW, Immd, Dreg)

} // namespace m68k

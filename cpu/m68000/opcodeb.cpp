// Opcode line B: CMP, CMPA, CMPM and EOR.
#include "cpu/m68000/oparith.h"

namespace m68k {
namespace {

// Carries out the compare and exclusive-or opcodes. Each table row at the end fixes a size and a
// pair of addressing modes as template arguments, and the handler takes its register numbers from
// opcode bits 2-0 and 11-9 at run time. The compares leave their outcome in the flags alone, while
// EOR also writes its result back. Registers and flags are shared state, so the order in which a
// handler reads and steps an address register shows in the result.
template <int S, int SM, int DM> void h_cmp(unsigned o) { alu_to_dreg<ALU_CMP, S, SM>(o); }
// EOR runs only from a data register to the effective address, so DM is the mode passed on; SM is
// Dreg in each of its rows.
template <int S, int SM, int DM> void h_eor(unsigned o) { alu_to_ea<ALU_EOR, S, DM>(o); }

// All 32 bits of An against the (sign-extended) source.
template <int S, int SM, int DM> void h_cmpa(unsigned opcode) {
    // The source comes first because its mode may step the same An. With A0 = 0x1800, a long (A0)+
    // leaves A0 at 0x1804, and that stepped value is what gets compared.
    const uint32_t s = addr_source<S, SM>(opcode);
    // The compare is long even for a word source: 0xFFFF is extended to 0xFFFFFFFF, which differs
    // from an An of 0x0000FFFF.
    cmp_flags<SL>(regs.A[(opcode >> 9) & 7], s);
}

// Ay is read and stepped before Ax is read, so one register gives two
// consecutive elements.
template <int S, int SM, int DM> void h_cmpm(unsigned opcode) {
    const unsigned y = opcode & 7, x = (opcode >> 9) & 7;
    const uint32_t s = rd<S>(regs.A[y]);
    // step needs the register number because a byte access moves A7 by 2, not 1, which keeps the
    // stack pointer even.
    regs.A[y] += step<S>(y);
    const uint32_t d = rd<S>(regs.A[x]);
    regs.A[x] += step<S>(x);
    // Destination minus source: 1 at (Ax) against 2 at (Ay) borrows, so N and C are set.
    cmp_flags<S>(d, s);
}

} // namespace

// The hex value is the opcode with its variable register fields at zero. An address register
// source exists for words and longs (b048, b088) but not for bytes. CMPM takes the slots b108,
// b148 and b188 among the EOR rows.
M68K_HANDLER(b000, h_cmp, SB, Dreg, Dreg)
M68K_HANDLER(b010, h_cmp, SB, Aind, Dreg)
M68K_HANDLER(b018, h_cmp, SB, Aipi, Dreg)
M68K_HANDLER(b020, h_cmp, SB, Apdi, Dreg)
M68K_HANDLER(b028, h_cmp, SB, Ad16, Dreg)
M68K_HANDLER(b030, h_cmp, SB, Ad8r, Dreg)
M68K_HANDLER(b038, h_cmp, SB, absw, Dreg)
M68K_HANDLER(b039, h_cmp, SB, absl, Dreg)
M68K_HANDLER(b03a, h_cmp, SB, PC16, Dreg)
M68K_HANDLER(b03b, h_cmp, SB, PC8r, Dreg)
M68K_HANDLER(b03c, h_cmp, SB, Immd, Dreg)
M68K_HANDLER(b040, h_cmp, SW, Dreg, Dreg)
M68K_HANDLER(b048, h_cmp, SW, Areg, Dreg)
M68K_HANDLER(b050, h_cmp, SW, Aind, Dreg)
M68K_HANDLER(b058, h_cmp, SW, Aipi, Dreg)
M68K_HANDLER(b060, h_cmp, SW, Apdi, Dreg)
M68K_HANDLER(b068, h_cmp, SW, Ad16, Dreg)
M68K_HANDLER(b070, h_cmp, SW, Ad8r, Dreg)
M68K_HANDLER(b078, h_cmp, SW, absw, Dreg)
M68K_HANDLER(b079, h_cmp, SW, absl, Dreg)
M68K_HANDLER(b07a, h_cmp, SW, PC16, Dreg)
M68K_HANDLER(b07b, h_cmp, SW, PC8r, Dreg)
M68K_HANDLER(b07c, h_cmp, SW, Immd, Dreg)
M68K_HANDLER(b080, h_cmp, SL, Dreg, Dreg)
M68K_HANDLER(b088, h_cmp, SL, Areg, Dreg)
M68K_HANDLER(b090, h_cmp, SL, Aind, Dreg)
M68K_HANDLER(b098, h_cmp, SL, Aipi, Dreg)
M68K_HANDLER(b0a0, h_cmp, SL, Apdi, Dreg)
M68K_HANDLER(b0a8, h_cmp, SL, Ad16, Dreg)
M68K_HANDLER(b0b0, h_cmp, SL, Ad8r, Dreg)
M68K_HANDLER(b0b8, h_cmp, SL, absw, Dreg)
M68K_HANDLER(b0b9, h_cmp, SL, absl, Dreg)
M68K_HANDLER(b0ba, h_cmp, SL, PC16, Dreg)
M68K_HANDLER(b0bb, h_cmp, SL, PC8r, Dreg)
M68K_HANDLER(b0bc, h_cmp, SL, Immd, Dreg)
M68K_HANDLER(b0c0, h_cmpa, SW, Dreg, Areg)
M68K_HANDLER(b0c8, h_cmpa, SW, Areg, Areg)
M68K_HANDLER(b0d0, h_cmpa, SW, Aind, Areg)
M68K_HANDLER(b0d8, h_cmpa, SW, Aipi, Areg)
M68K_HANDLER(b0e0, h_cmpa, SW, Apdi, Areg)
M68K_HANDLER(b0e8, h_cmpa, SW, Ad16, Areg)
M68K_HANDLER(b0f0, h_cmpa, SW, Ad8r, Areg)
M68K_HANDLER(b0f8, h_cmpa, SW, absw, Areg)
M68K_HANDLER(b0f9, h_cmpa, SW, absl, Areg)
M68K_HANDLER(b0fa, h_cmpa, SW, PC16, Areg)
M68K_HANDLER(b0fb, h_cmpa, SW, PC8r, Areg)
M68K_HANDLER(b0fc, h_cmpa, SW, Immd, Areg)
M68K_HANDLER(b100, h_eor, SB, Dreg, Dreg)
M68K_HANDLER(b108, h_cmpm, SB, Aipi, Aipi)
M68K_HANDLER(b110, h_eor, SB, Dreg, Aind)
M68K_HANDLER(b118, h_eor, SB, Dreg, Aipi)
M68K_HANDLER(b120, h_eor, SB, Dreg, Apdi)
M68K_HANDLER(b128, h_eor, SB, Dreg, Ad16)
M68K_HANDLER(b130, h_eor, SB, Dreg, Ad8r)
M68K_HANDLER(b138, h_eor, SB, Dreg, absw)
M68K_HANDLER(b139, h_eor, SB, Dreg, absl)
M68K_HANDLER(b140, h_eor, SW, Dreg, Dreg)
M68K_HANDLER(b148, h_cmpm, SW, Aipi, Aipi)
M68K_HANDLER(b150, h_eor, SW, Dreg, Aind)
M68K_HANDLER(b158, h_eor, SW, Dreg, Aipi)
M68K_HANDLER(b160, h_eor, SW, Dreg, Apdi)
M68K_HANDLER(b168, h_eor, SW, Dreg, Ad16)
M68K_HANDLER(b170, h_eor, SW, Dreg, Ad8r)
M68K_HANDLER(b178, h_eor, SW, Dreg, absw)
M68K_HANDLER(b179, h_eor, SW, Dreg, absl)
M68K_HANDLER(b180, h_eor, SL, Dreg, Dreg)
M68K_HANDLER(b188, h_cmpm, SL, Aipi, Aipi)
M68K_HANDLER(b190, h_eor, SL, Dreg, Aind)
M68K_HANDLER(b198, h_eor, SL, Dreg, Aipi)
M68K_HANDLER(b1a0, h_eor, SL, Dreg, Apdi)
M68K_HANDLER(b1a8, h_eor, SL, Dreg, Ad16)
M68K_HANDLER(b1b0, h_eor, SL, Dreg, Ad8r)
M68K_HANDLER(b1b8, h_eor, SL, Dreg, absw)
M68K_HANDLER(b1b9, h_eor, SL, Dreg, absl)
M68K_HANDLER(b1c0, h_cmpa, SL, Dreg, Areg)
M68K_HANDLER(b1c8, h_cmpa, SL, Areg, Areg)
M68K_HANDLER(b1d0, h_cmpa, SL, Aind, Areg)
M68K_HANDLER(b1d8, h_cmpa, SL, Aipi, Areg)
M68K_HANDLER(b1e0, h_cmpa, SL, Apdi, Areg)
M68K_HANDLER(b1e8, h_cmpa, SL, Ad16, Areg)
M68K_HANDLER(b1f0, h_cmpa, SL, Ad8r, Areg)
M68K_HANDLER(b1f8, h_cmpa, SL, absw, Areg)
M68K_HANDLER(b1f9, h_cmpa, SL, absl, Areg)
M68K_HANDLER(b1fa, h_cmpa, SL, PC16, Areg)
M68K_HANDLER(b1fb, h_cmpa, SL, PC8r, Areg)
M68K_HANDLER(b1fc, h_cmpa, SL, Immd, Areg)

} // namespace m68k

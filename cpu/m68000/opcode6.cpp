// Opcode line 6: Bcc, BRA and BSR.
#include "cpu/m68000/opcond.h"

namespace m68k {
namespace {

// S is the displacement form: B in the opcode, W one extension word, L two.
// Condition 1 is BSR. Only a taken word or long form moves the opcode base.
template <int CC, int S, int SM, int DM> void h_bcc(unsigned opcode) {
    // Saved before any extension word is fetched, because the displacement counts from just after
    // the opcode word in all three forms.
    const uint32_t p = regs.PC;
    uint32_t disp;
    // The short displacement is the opcode's low byte. 0x60FE gives -2, which from p leads back to
    // the branch itself, an endless loop.
    if constexpr (S == SB) disp = sext8(opcode);
    else if constexpr (S == SW) disp = sext16(next_word());
    else disp = next_long();
    // BSR is unconditional and never reaches cond, where condition 1 would mean false. BRA needs
    // no case of its own because condition 0 is true.
    if constexpr (CC == 1) {
        // The return address is the current PC, already past the displacement, so the push has to
        // follow the fetch and precede the jump. A BSR.W at 0x2000 has p at 0x2002 but pushes
        // 0x2004.
        regs.A[7] -= 4;
        wr<SL>(regs.A[7], regs.PC);
    } else if (!cond<CC>()) {
        // PC is already beyond any extension words, so an untaken branch continues with the next
        // instruction.
        return;
    }
    // Unsigned addition wraps, so a sign-extended displacement moves backwards.
    regs.PC = p + disp;
    if constexpr (S != SB) update_opbase24();
}

} // namespace

// Each condition has three entries: low byte 00 selects the word form, ff the long form, and 01
// stands for the short form, whose low byte is the displacement itself. A short branch therefore
// cannot encode a displacement of 0.
M68K_CC_HANDLER(6000, h_bcc, 0, SW, imm1, none)
M68K_CC_HANDLER(6001, h_bcc, 0, SB, immi, none)
M68K_CC_HANDLER(60ff, h_bcc, 0, SL, imm2, none)
M68K_CC_HANDLER(6100, h_bcc, 1, SW, imm1, none)
M68K_CC_HANDLER(6101, h_bcc, 1, SB, immi, none)
M68K_CC_HANDLER(61ff, h_bcc, 1, SL, imm2, none)
M68K_CC_HANDLER(6200, h_bcc, 2, SW, imm1, none)
M68K_CC_HANDLER(6201, h_bcc, 2, SB, immi, none)
M68K_CC_HANDLER(62ff, h_bcc, 2, SL, imm2, none)
M68K_CC_HANDLER(6300, h_bcc, 3, SW, imm1, none)
M68K_CC_HANDLER(6301, h_bcc, 3, SB, immi, none)
M68K_CC_HANDLER(63ff, h_bcc, 3, SL, imm2, none)
M68K_CC_HANDLER(6400, h_bcc, 4, SW, imm1, none)
M68K_CC_HANDLER(6401, h_bcc, 4, SB, immi, none)
M68K_CC_HANDLER(64ff, h_bcc, 4, SL, imm2, none)
M68K_CC_HANDLER(6500, h_bcc, 5, SW, imm1, none)
M68K_CC_HANDLER(6501, h_bcc, 5, SB, immi, none)
M68K_CC_HANDLER(65ff, h_bcc, 5, SL, imm2, none)
M68K_CC_HANDLER(6600, h_bcc, 6, SW, imm1, none)
M68K_CC_HANDLER(6601, h_bcc, 6, SB, immi, none)
M68K_CC_HANDLER(66ff, h_bcc, 6, SL, imm2, none)
M68K_CC_HANDLER(6700, h_bcc, 7, SW, imm1, none)
M68K_CC_HANDLER(6701, h_bcc, 7, SB, immi, none)
M68K_CC_HANDLER(67ff, h_bcc, 7, SL, imm2, none)
M68K_CC_HANDLER(6800, h_bcc, 8, SW, imm1, none)
M68K_CC_HANDLER(6801, h_bcc, 8, SB, immi, none)
M68K_CC_HANDLER(68ff, h_bcc, 8, SL, imm2, none)
M68K_CC_HANDLER(6900, h_bcc, 9, SW, imm1, none)
M68K_CC_HANDLER(6901, h_bcc, 9, SB, immi, none)
M68K_CC_HANDLER(69ff, h_bcc, 9, SL, imm2, none)
M68K_CC_HANDLER(6a00, h_bcc, 10, SW, imm1, none)
M68K_CC_HANDLER(6a01, h_bcc, 10, SB, immi, none)
M68K_CC_HANDLER(6aff, h_bcc, 10, SL, imm2, none)
M68K_CC_HANDLER(6b00, h_bcc, 11, SW, imm1, none)
M68K_CC_HANDLER(6b01, h_bcc, 11, SB, immi, none)
M68K_CC_HANDLER(6bff, h_bcc, 11, SL, imm2, none)
M68K_CC_HANDLER(6c00, h_bcc, 12, SW, imm1, none)
M68K_CC_HANDLER(6c01, h_bcc, 12, SB, immi, none)
M68K_CC_HANDLER(6cff, h_bcc, 12, SL, imm2, none)
M68K_CC_HANDLER(6d00, h_bcc, 13, SW, imm1, none)
M68K_CC_HANDLER(6d01, h_bcc, 13, SB, immi, none)
M68K_CC_HANDLER(6dff, h_bcc, 13, SL, imm2, none)
M68K_CC_HANDLER(6e00, h_bcc, 14, SW, imm1, none)
M68K_CC_HANDLER(6e01, h_bcc, 14, SB, immi, none)
M68K_CC_HANDLER(6eff, h_bcc, 14, SL, imm2, none)
M68K_CC_HANDLER(6f00, h_bcc, 15, SW, imm1, none)
M68K_CC_HANDLER(6f01, h_bcc, 15, SB, immi, none)
M68K_CC_HANDLER(6fff, h_bcc, 15, SL, imm2, none)

} // namespace m68k

// Opcode line 5: ADDQ and SUBQ, Scc and DBcc.
#include "cpu/m68000/opcond.h"

namespace m68k {
namespace {

// Handles the byte, word and long forms for data registers and memory, while address registers go
// to h_addqa, which leaves the flags alone. The operand comes from DM, and SM is unused because
// the source value sits inside the opcode.
template <int S, int SM, int DM> void h_addq(unsigned opcode) {
    // Bits 9-11 hold the quick value. The instruction set encodes 1 to 7 as themselves and 8 as 0,
    // so the field goes through a table instead of being used directly. In 0x5240, (0x5240 >> 9) &
    // 7 is 1, giving ADDQ.W #1,D0; in 0x5040 the field is 0, which stands for 8.
    const uint32_t q = static_cast<uint32_t>(imm8_table[(opcode >> 9) & 7]);
    const unsigned r = opcode & 7;
    // Carries the effective address from the read to the write, so the operand is located once.
    // Working it out again for the write would repeat a postincrement or predecrement, or consume
    // extension words a second time.
    uint32_t addr = 0;
    const uint32_t d = read_ea<DM, S>(r, addr);
    // add_flags both forms the sum and sets the condition codes at size S, so this handler touches
    // no flag itself. The result goes back to the place it was read from, with the same mode, size
    // and register.
    write_back<DM, S>(r, addr, add_flags<S>(d, q));
}

// Mirrors h_addq step for step, differing only in the arithmetic helper. A change to operand
// handling in one normally belongs in the other too.
template <int S, int SM, int DM> void h_subq(unsigned opcode) {
    const uint32_t q = static_cast<uint32_t>(imm8_table[(opcode >> 9) & 7]);
    const unsigned r = opcode & 7;
    uint32_t addr = 0;
    // The read has to come first because it fills in addr, which the write below depends on.
    const uint32_t d = read_ea<DM, S>(r, addr);
    // Argument order matters here, unlike in the addition: the destination is the minuend and the
    // quick value is subtracted from it. A byte operand of 0x00 less 1 becomes 0xFF with a borrow.
    write_back<DM, S>(r, addr, sub_flags<S>(d, q));
}

// On an address register the word form works on all 32 bits, and no flag
// changes.
template <int S, int SM, int DM> void h_addqa(unsigned opcode) {
    // S is ignored, so the word and long table entries behave alike. With A0 at 0x0000FFFF, ADDQ.W
    // #1,A0 gives 0x00010000; a 16-bit addition would lose the carry into the upper half. The
    // unsigned sum wraps at 32 bits.
    regs.A[opcode & 7] += static_cast<uint32_t>(imm8_table[(opcode >> 9) & 7]);
}

// Counterpart of h_addqa. It must stay free of flag updates, since 68000 code may adjust a pointer
// or the stack between a compare and the branch that tests it.
template <int S, int SM, int DM> void h_subqa(unsigned opcode) {
    // The borrow runs through the whole register: 0x00010000 less 1 is 0x0000FFFF. Below zero the
    // value wraps, so 0 less 1 is 0xFFFFFFFF.
    regs.A[opcode & 7] -= static_cast<uint32_t>(imm8_table[(opcode >> 9) & 7]);
}

// Written without being read.
template <int CC, int S, int SM, int DM> void h_scc(unsigned opcode) {
    // The effective address is in SM here, not in DM as for the quick arithmetic, because the
    // table entries pass it in that position. The operand is a byte, set to all ones when the
    // condition holds and to zero otherwise. The condition codes are only tested, so a later
    // instruction can test them again.
    write_ea<SM, SB>(opcode & 7, cond<CC>() ? 0xFFu : 0u);
}

// The branch base is the displacement word's address. No opcode-base check:
// the fetch guard reads a target in another block through the bus.
template <int CC, int S, int SM, int DM> void h_dbcc(unsigned opcode) {
    // Must be saved before next_word moves PC on. For a DBcc at 0x1000, base is 0x1002; taken
    // after the fetch it would be 0x1004, and each loop would branch two bytes too far.
    const uint32_t base = regs.PC;
    // The displacement is fetched even when no branch follows, so that both fall-through paths
    // resume after it and not on it. Sign extension lets the unsigned addition below go backwards:
    // 0xFFFA becomes 0xFFFFFFFA, and 0x1002 plus that wraps to 0x0FFC.
    const uint32_t disp = sext16(next_word());
    // A true condition ends the loop before the counter is touched, so the register still shows
    // how many passes were left. Condition 0 is always true and therefore never loops; condition 1
    // is always false and leaves the counter as the only exit.
    if (cond<CC>()) return;
    uint32_t& d = regs.D[opcode & 7];
    // Only the low word counts. The old value is kept because the branch decision below depends on
    // it and not on the decremented one.
    const uint32_t count = d & 0xFFFF;
    // The upper half of the register is preserved and the borrow is masked off. 0x00050003 becomes
    // 0x00050002, and 0x00050000 becomes 0x0005FFFF, not 0x0004FFFF.
    d = (d & 0xFFFF0000u) | ((count - 1) & 0xFFFF);
    // Testing for an old count of 0 is the same as testing for a new count of 0xFFFF. An old count
    // of 1 still branches, so a loop entered with N in the counter runs its body N + 1 times if
    // the condition never becomes true.
    if (count != 0) regs.PC = base + disp;
}

} // namespace

// Each number is an opcode with its variable fields at their lowest value; the handlers extract
// the register and quick value at run time. Bits 6-7 give the size, and the value 3 there marks
// Scc and DBcc instead. Bit 8 separates ADDQ from SUBQ, while for Scc and DBcc bits 8-11 are the
// condition, which must match the CC argument: 57c8 goes with 7. Address registers have word and
// long entries but no byte entry, and DBcc takes the slot an address register would have in Scc.
M68K_HANDLER(5000, h_addq, SB, immi, Dreg)
M68K_HANDLER(5010, h_addq, SB, immi, Aind)
M68K_HANDLER(5018, h_addq, SB, immi, Aipi)
M68K_HANDLER(5020, h_addq, SB, immi, Apdi)
M68K_HANDLER(5028, h_addq, SB, immi, Ad16)
M68K_HANDLER(5030, h_addq, SB, immi, Ad8r)
M68K_HANDLER(5038, h_addq, SB, immi, absw)
M68K_HANDLER(5039, h_addq, SB, immi, absl)
M68K_HANDLER(5040, h_addq, SW, immi, Dreg)
M68K_HANDLER(5048, h_addqa, SW, immi, Areg)
M68K_HANDLER(5050, h_addq, SW, immi, Aind)
M68K_HANDLER(5058, h_addq, SW, immi, Aipi)
M68K_HANDLER(5060, h_addq, SW, immi, Apdi)
M68K_HANDLER(5068, h_addq, SW, immi, Ad16)
M68K_HANDLER(5070, h_addq, SW, immi, Ad8r)
M68K_HANDLER(5078, h_addq, SW, immi, absw)
M68K_HANDLER(5079, h_addq, SW, immi, absl)
M68K_HANDLER(5080, h_addq, SL, immi, Dreg)
M68K_HANDLER(5088, h_addqa, SL, immi, Areg)
M68K_HANDLER(5090, h_addq, SL, immi, Aind)
M68K_HANDLER(5098, h_addq, SL, immi, Aipi)
M68K_HANDLER(50a0, h_addq, SL, immi, Apdi)
M68K_HANDLER(50a8, h_addq, SL, immi, Ad16)
M68K_HANDLER(50b0, h_addq, SL, immi, Ad8r)
M68K_HANDLER(50b8, h_addq, SL, immi, absw)
M68K_HANDLER(50b9, h_addq, SL, immi, absl)
M68K_CC_HANDLER(50c0, h_scc, 0, SB, Dreg, none)
M68K_CC_HANDLER(50c8, h_dbcc, 0, SW, Dreg, imm1)
M68K_CC_HANDLER(50d0, h_scc, 0, SB, Aind, none)
M68K_CC_HANDLER(50d8, h_scc, 0, SB, Aipi, none)
M68K_CC_HANDLER(50e0, h_scc, 0, SB, Apdi, none)
M68K_CC_HANDLER(50e8, h_scc, 0, SB, Ad16, none)
M68K_CC_HANDLER(50f0, h_scc, 0, SB, Ad8r, none)
M68K_CC_HANDLER(50f8, h_scc, 0, SB, absw, none)
M68K_CC_HANDLER(50f9, h_scc, 0, SB, absl, none)
M68K_HANDLER(5100, h_subq, SB, immi, Dreg)
M68K_HANDLER(5110, h_subq, SB, immi, Aind)
M68K_HANDLER(5118, h_subq, SB, immi, Aipi)
M68K_HANDLER(5120, h_subq, SB, immi, Apdi)
M68K_HANDLER(5128, h_subq, SB, immi, Ad16)
M68K_HANDLER(5130, h_subq, SB, immi, Ad8r)
M68K_HANDLER(5138, h_subq, SB, immi, absw)
M68K_HANDLER(5139, h_subq, SB, immi, absl)
M68K_HANDLER(5140, h_subq, SW, immi, Dreg)
M68K_HANDLER(5148, h_subqa, SW, immi, Areg)
M68K_HANDLER(5150, h_subq, SW, immi, Aind)
M68K_HANDLER(5158, h_subq, SW, immi, Aipi)
M68K_HANDLER(5160, h_subq, SW, immi, Apdi)
M68K_HANDLER(5168, h_subq, SW, immi, Ad16)
M68K_HANDLER(5170, h_subq, SW, immi, Ad8r)
M68K_HANDLER(5178, h_subq, SW, immi, absw)
M68K_HANDLER(5179, h_subq, SW, immi, absl)
M68K_HANDLER(5180, h_subq, SL, immi, Dreg)
M68K_HANDLER(5188, h_subqa, SL, immi, Areg)
M68K_HANDLER(5190, h_subq, SL, immi, Aind)
M68K_HANDLER(5198, h_subq, SL, immi, Aipi)
M68K_HANDLER(51a0, h_subq, SL, immi, Apdi)
M68K_HANDLER(51a8, h_subq, SL, immi, Ad16)
M68K_HANDLER(51b0, h_subq, SL, immi, Ad8r)
M68K_HANDLER(51b8, h_subq, SL, immi, absw)
M68K_HANDLER(51b9, h_subq, SL, immi, absl)
M68K_CC_HANDLER(51c0, h_scc, 1, SB, Dreg, none)
M68K_CC_HANDLER(51c8, h_dbcc, 1, SW, Dreg, imm1)
M68K_CC_HANDLER(51d0, h_scc, 1, SB, Aind, none)
M68K_CC_HANDLER(51d8, h_scc, 1, SB, Aipi, none)
M68K_CC_HANDLER(51e0, h_scc, 1, SB, Apdi, none)
M68K_CC_HANDLER(51e8, h_scc, 1, SB, Ad16, none)
M68K_CC_HANDLER(51f0, h_scc, 1, SB, Ad8r, none)
M68K_CC_HANDLER(51f8, h_scc, 1, SB, absw, none)
M68K_CC_HANDLER(51f9, h_scc, 1, SB, absl, none)
M68K_CC_HANDLER(52c0, h_scc, 2, SB, Dreg, none)
M68K_CC_HANDLER(52c8, h_dbcc, 2, SW, Dreg, imm1)
M68K_CC_HANDLER(52d0, h_scc, 2, SB, Aind, none)
M68K_CC_HANDLER(52d8, h_scc, 2, SB, Aipi, none)
M68K_CC_HANDLER(52e0, h_scc, 2, SB, Apdi, none)
M68K_CC_HANDLER(52e8, h_scc, 2, SB, Ad16, none)
M68K_CC_HANDLER(52f0, h_scc, 2, SB, Ad8r, none)
M68K_CC_HANDLER(52f8, h_scc, 2, SB, absw, none)
M68K_CC_HANDLER(52f9, h_scc, 2, SB, absl, none)
M68K_CC_HANDLER(53c0, h_scc, 3, SB, Dreg, none)
M68K_CC_HANDLER(53c8, h_dbcc, 3, SW, Dreg, imm1)
M68K_CC_HANDLER(53d0, h_scc, 3, SB, Aind, none)
M68K_CC_HANDLER(53d8, h_scc, 3, SB, Aipi, none)
M68K_CC_HANDLER(53e0, h_scc, 3, SB, Apdi, none)
M68K_CC_HANDLER(53e8, h_scc, 3, SB, Ad16, none)
M68K_CC_HANDLER(53f0, h_scc, 3, SB, Ad8r, none)
M68K_CC_HANDLER(53f8, h_scc, 3, SB, absw, none)
M68K_CC_HANDLER(53f9, h_scc, 3, SB, absl, none)
M68K_CC_HANDLER(54c0, h_scc, 4, SB, Dreg, none)
M68K_CC_HANDLER(54c8, h_dbcc, 4, SW, Dreg, imm1)
M68K_CC_HANDLER(54d0, h_scc, 4, SB, Aind, none)
M68K_CC_HANDLER(54d8, h_scc, 4, SB, Aipi, none)
M68K_CC_HANDLER(54e0, h_scc, 4, SB, Apdi, none)
M68K_CC_HANDLER(54e8, h_scc, 4, SB, Ad16, none)
M68K_CC_HANDLER(54f0, h_scc, 4, SB, Ad8r, none)
M68K_CC_HANDLER(54f8, h_scc, 4, SB, absw, none)
M68K_CC_HANDLER(54f9, h_scc, 4, SB, absl, none)
M68K_CC_HANDLER(55c0, h_scc, 5, SB, Dreg, none)
M68K_CC_HANDLER(55c8, h_dbcc, 5, SW, Dreg, imm1)
M68K_CC_HANDLER(55d0, h_scc, 5, SB, Aind, none)
M68K_CC_HANDLER(55d8, h_scc, 5, SB, Aipi, none)
M68K_CC_HANDLER(55e0, h_scc, 5, SB, Apdi, none)
M68K_CC_HANDLER(55e8, h_scc, 5, SB, Ad16, none)
M68K_CC_HANDLER(55f0, h_scc, 5, SB, Ad8r, none)
M68K_CC_HANDLER(55f8, h_scc, 5, SB, absw, none)
M68K_CC_HANDLER(55f9, h_scc, 5, SB, absl, none)
M68K_CC_HANDLER(56c0, h_scc, 6, SB, Dreg, none)
M68K_CC_HANDLER(56c8, h_dbcc, 6, SW, Dreg, imm1)
M68K_CC_HANDLER(56d0, h_scc, 6, SB, Aind, none)
M68K_CC_HANDLER(56d8, h_scc, 6, SB, Aipi, none)
M68K_CC_HANDLER(56e0, h_scc, 6, SB, Apdi, none)
M68K_CC_HANDLER(56e8, h_scc, 6, SB, Ad16, none)
M68K_CC_HANDLER(56f0, h_scc, 6, SB, Ad8r, none)
M68K_CC_HANDLER(56f8, h_scc, 6, SB, absw, none)
M68K_CC_HANDLER(56f9, h_scc, 6, SB, absl, none)
M68K_CC_HANDLER(57c0, h_scc, 7, SB, Dreg, none)
M68K_CC_HANDLER(57c8, h_dbcc, 7, SW, Dreg, imm1)
M68K_CC_HANDLER(57d0, h_scc, 7, SB, Aind, none)
M68K_CC_HANDLER(57d8, h_scc, 7, SB, Aipi, none)
M68K_CC_HANDLER(57e0, h_scc, 7, SB, Apdi, none)
M68K_CC_HANDLER(57e8, h_scc, 7, SB, Ad16, none)
M68K_CC_HANDLER(57f0, h_scc, 7, SB, Ad8r, none)
M68K_CC_HANDLER(57f8, h_scc, 7, SB, absw, none)
M68K_CC_HANDLER(57f9, h_scc, 7, SB, absl, none)
M68K_CC_HANDLER(58c0, h_scc, 8, SB, Dreg, none)
M68K_CC_HANDLER(58c8, h_dbcc, 8, SW, Dreg, imm1)
M68K_CC_HANDLER(58d0, h_scc, 8, SB, Aind, none)
M68K_CC_HANDLER(58d8, h_scc, 8, SB, Aipi, none)
M68K_CC_HANDLER(58e0, h_scc, 8, SB, Apdi, none)
M68K_CC_HANDLER(58e8, h_scc, 8, SB, Ad16, none)
M68K_CC_HANDLER(58f0, h_scc, 8, SB, Ad8r, none)
M68K_CC_HANDLER(58f8, h_scc, 8, SB, absw, none)
M68K_CC_HANDLER(58f9, h_scc, 8, SB, absl, none)
M68K_CC_HANDLER(59c0, h_scc, 9, SB, Dreg, none)
M68K_CC_HANDLER(59c8, h_dbcc, 9, SW, Dreg, imm1)
M68K_CC_HANDLER(59d0, h_scc, 9, SB, Aind, none)
M68K_CC_HANDLER(59d8, h_scc, 9, SB, Aipi, none)
M68K_CC_HANDLER(59e0, h_scc, 9, SB, Apdi, none)
M68K_CC_HANDLER(59e8, h_scc, 9, SB, Ad16, none)
M68K_CC_HANDLER(59f0, h_scc, 9, SB, Ad8r, none)
M68K_CC_HANDLER(59f8, h_scc, 9, SB, absw, none)
M68K_CC_HANDLER(59f9, h_scc, 9, SB, absl, none)
M68K_CC_HANDLER(5ac0, h_scc, 10, SB, Dreg, none)
M68K_CC_HANDLER(5ac8, h_dbcc, 10, SW, Dreg, imm1)
M68K_CC_HANDLER(5ad0, h_scc, 10, SB, Aind, none)
M68K_CC_HANDLER(5ad8, h_scc, 10, SB, Aipi, none)
M68K_CC_HANDLER(5ae0, h_scc, 10, SB, Apdi, none)
M68K_CC_HANDLER(5ae8, h_scc, 10, SB, Ad16, none)
M68K_CC_HANDLER(5af0, h_scc, 10, SB, Ad8r, none)
M68K_CC_HANDLER(5af8, h_scc, 10, SB, absw, none)
M68K_CC_HANDLER(5af9, h_scc, 10, SB, absl, none)
M68K_CC_HANDLER(5bc0, h_scc, 11, SB, Dreg, none)
M68K_CC_HANDLER(5bc8, h_dbcc, 11, SW, Dreg, imm1)
M68K_CC_HANDLER(5bd0, h_scc, 11, SB, Aind, none)
M68K_CC_HANDLER(5bd8, h_scc, 11, SB, Aipi, none)
M68K_CC_HANDLER(5be0, h_scc, 11, SB, Apdi, none)
M68K_CC_HANDLER(5be8, h_scc, 11, SB, Ad16, none)
M68K_CC_HANDLER(5bf0, h_scc, 11, SB, Ad8r, none)
M68K_CC_HANDLER(5bf8, h_scc, 11, SB, absw, none)
M68K_CC_HANDLER(5bf9, h_scc, 11, SB, absl, none)
M68K_CC_HANDLER(5cc0, h_scc, 12, SB, Dreg, none)
M68K_CC_HANDLER(5cc8, h_dbcc, 12, SW, Dreg, imm1)
M68K_CC_HANDLER(5cd0, h_scc, 12, SB, Aind, none)
M68K_CC_HANDLER(5cd8, h_scc, 12, SB, Aipi, none)
M68K_CC_HANDLER(5ce0, h_scc, 12, SB, Apdi, none)
M68K_CC_HANDLER(5ce8, h_scc, 12, SB, Ad16, none)
M68K_CC_HANDLER(5cf0, h_scc, 12, SB, Ad8r, none)
M68K_CC_HANDLER(5cf8, h_scc, 12, SB, absw, none)
M68K_CC_HANDLER(5cf9, h_scc, 12, SB, absl, none)
M68K_CC_HANDLER(5dc0, h_scc, 13, SB, Dreg, none)
M68K_CC_HANDLER(5dc8, h_dbcc, 13, SW, Dreg, imm1)
M68K_CC_HANDLER(5dd0, h_scc, 13, SB, Aind, none)
M68K_CC_HANDLER(5dd8, h_scc, 13, SB, Aipi, none)
M68K_CC_HANDLER(5de0, h_scc, 13, SB, Apdi, none)
M68K_CC_HANDLER(5de8, h_scc, 13, SB, Ad16, none)
M68K_CC_HANDLER(5df0, h_scc, 13, SB, Ad8r, none)
M68K_CC_HANDLER(5df8, h_scc, 13, SB, absw, none)
M68K_CC_HANDLER(5df9, h_scc, 13, SB, absl, none)
M68K_CC_HANDLER(5ec0, h_scc, 14, SB, Dreg, none)
M68K_CC_HANDLER(5ec8, h_dbcc, 14, SW, Dreg, imm1)
M68K_CC_HANDLER(5ed0, h_scc, 14, SB, Aind, none)
M68K_CC_HANDLER(5ed8, h_scc, 14, SB, Aipi, none)
M68K_CC_HANDLER(5ee0, h_scc, 14, SB, Apdi, none)
M68K_CC_HANDLER(5ee8, h_scc, 14, SB, Ad16, none)
M68K_CC_HANDLER(5ef0, h_scc, 14, SB, Ad8r, none)
M68K_CC_HANDLER(5ef8, h_scc, 14, SB, absw, none)
M68K_CC_HANDLER(5ef9, h_scc, 14, SB, absl, none)
M68K_CC_HANDLER(5fc0, h_scc, 15, SB, Dreg, none)
M68K_CC_HANDLER(5fc8, h_dbcc, 15, SW, Dreg, imm1)
M68K_CC_HANDLER(5fd0, h_scc, 15, SB, Aind, none)
M68K_CC_HANDLER(5fd8, h_scc, 15, SB, Aipi, none)
M68K_CC_HANDLER(5fe0, h_scc, 15, SB, Apdi, none)
M68K_CC_HANDLER(5fe8, h_scc, 15, SB, Ad16, none)
M68K_CC_HANDLER(5ff0, h_scc, 15, SB, Ad8r, none)
M68K_CC_HANDLER(5ff8, h_scc, 15, SB, absw, none)
M68K_CC_HANDLER(5ff9, h_scc, 15, SB, absl, none)

} // namespace m68k

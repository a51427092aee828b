// Opcode line E: the shifts and rotates, on a data register by an immediate
// or register count and on a memory word by one.
#include <array>

#include "cpu/m68000/m68kops.h"

namespace m68k {

namespace {

// Entry k has the top k + 1 bits of the size set: the bits that pass through
// the sign during a left shift by k.
template <typename T, int N> constexpr std::array<T, N> asl_masks() {
    // The braces set the array to zero first, which lets the loop fill it during constant
    // evaluation.
    std::array<T, N> m{};
    // Entry 0 shifts by N - 1 and keeps only the sign bit; the last entry shifts by 0 and keeps
    // all bits. For bytes, k = 2 shifts by 5 and gives 0xE0. The outer cast cuts the promoted
    // value back to the size.
    for (int k = 0; k < N; ++k) m[static_cast<size_t>(k)] = static_cast<T>(~T(0) << (N - 1 - k));
    return m;
}

} // namespace

// The index is the shift count itself, so it must stay below the operand width: 0-7, 0-15 and 0-31
// for the three tables.
const std::array<uint8_t, 8> aslmask_ubyte = asl_masks<uint8_t, 8>();
const std::array<uint16_t, 16> aslmask_uword = asl_masks<uint16_t, 16>();
const std::array<uint32_t, 32> aslmask_ulong = asl_masks<uint32_t, 32>();

namespace {

// Used only as a template argument, so the choice of operation in shift is settled at compile
// time.
enum ShiftOp { S_ASR, S_ASL, S_LSR, S_LSL, S_ROXR, S_ROXL, S_ROR, S_ROL };

template <int S> constexpr unsigned nbits = S == SB ? 8u : S == SW ? 16u : 32u;

// k must be below nbits<S>. shift meets this by calling it only after counts of n or more have
// been handled.
template <int S> inline uint32_t aslmask(unsigned k) {
    if constexpr (S == SB) return aslmask_ubyte[k];
    else if constexpr (S == SW) return aslmask_uword[k];
    else return aslmask_ulong[k];
}

// v is the operand at the size and k the count, 0 to 63. Counts of n or more
// take their own branches: no C++ shift ever reaches the width of its type.
template <ShiftOp OP, int S> inline uint32_t shift(uint32_t v, unsigned k) {
    constexpr unsigned n = nbits<S>;
    constexpr uint32_t m = smask<S>, msb = sbit<S>;
    // Starting from v means that a count of 0 returns the operand unchanged, with N and Z still
    // set from it at the end.
    uint32_t r = v;
    // V is cleared up front for all eight operations; only ASL can set it again below.
    regflags.V = 0;
    if constexpr (OP == S_ASR) {
        // A count of 0 clears C but leaves X as it was. The other shift branches below follow the
        // same rule.
        if (k == 0) {
            regflags.C = 0;
        } else if (k >= n) {
            // From n steps on, the bits leaving are copies of the sign, so C, X and the whole
            // result follow it: byte 0x80 by 63 gives 0xFF with C and X set.
            regflags.C = regs.X = (v & msb) != 0;
            r = (v & msb) ? m : 0;
        } else {
            // The last bit to leave is bit k - 1. The zero case was taken above, so this shift
            // count cannot wrap.
            regflags.C = regs.X = (v >> (k - 1)) & 1;
            r = v >> k;
            // The shift brought in zeros, so the top k bits are filled by hand. For byte 0x80 and
            // k = 2, v >> k is 0x20, the fill is 0xC0 and the result is 0xE0.
            if (v & msb) r |= m & ~(m >> k);
        }
    } else if constexpr (OP == S_LSR) {
        if (k == 0) {
            regflags.C = 0;
        } else if (k >= n) {
            // With exactly n steps the old top bit is the last one out; with more, a zero brought
            // in from the left is.
            regflags.C = regs.X = k == n && (v & msb) != 0;
            r = 0;
        } else {
            regflags.C = regs.X = (v >> (k - 1)) & 1;
            r = v >> k;
        }
    } else if constexpr (OP == S_ASL || OP == S_LSL) {
        if (k == 0) {
            regflags.C = 0;
        } else if (k >= n) {
            // Once n steps are done the value is 0, so any set bit has passed through the sign and
            // left it, which is a sign change. A long 1 shifted by 33 sets V and Z.
            if constexpr (OP == S_ASL) regflags.V = v != 0;
            // Exactly n steps push bit 0 out last; further steps push out only zeros.
            regflags.C = regs.X = k == n && (v & 1) != 0;
            r = 0;
        } else {
            if constexpr (OP == S_ASL) {
                const uint32_t mk = aslmask<S>(k);
                // V is set if the bits that pass through the sign are not all alike. For word
                // 0x4000 and k = 1 the mask is 0xC000 and gives 0x4000, neither 0 nor the mask, so
                // V is set; 0xC000 would leave it clear.
                regflags.V = (v & mk) != 0 && (v & mk) != mk;
            }
            regflags.C = regs.X = (v >> (n - k)) & 1;
            r = (v << k) & m;
        }
    } else if constexpr (OP == S_ROXR) {
        // X acts as one more bit of the rotated value, which makes a ring of n + 1 bits. Stepping
        // bit by bit avoids a count modulo n + 1: a byte is back where it began after 9 steps.
        uint32_t x = regs.X;
        for (unsigned i = 0; i < k; ++i) {
            const uint32_t out = r & 1;
            r = (r >> 1) | (x ? msb : 0);
            x = out;
        }
        // With a count of 0 the loop does not run, so X keeps its value and C becomes a copy of
        // it, unlike the plain shifts, which clear C.
        regs.X = static_cast<uint8_t>(x);
        regflags.C = regs.X;
    } else if constexpr (OP == S_ROXL) {
        uint32_t x = regs.X;
        for (unsigned i = 0; i < k; ++i) {
            const uint32_t out = (r & msb) != 0;
            // x is 0 or 1 here, so OR puts it straight into the freed bit 0. The mask drops the
            // bit that moved above the size.
            r = ((r << 1) & m) | x;
            x = out;
        }
        regs.X = static_cast<uint8_t>(x);
        regflags.C = regs.X;
    } else if constexpr (OP == S_ROR) {
        const unsigned j = k % n;
        // j = 0 is skipped because n - j would then be a shift by the full 32 bits for longs.
        if (j) r = ((v >> j) | (v << (n - j))) & m;
        // The bit that left on the right has arrived at the top, so C is read from the result. The
        // test is on k, not j: word 0x8001 by 16 is unchanged but still sets C. X is not touched.
        regflags.C = k ? (r & msb) != 0 : 0;
    } else {
        const unsigned j = k % n;
        if (j) r = ((v << j) | (v >> (n - j))) & m;
        // Rotating left brings the last bit out round to bit 0, so C is read there.
        regflags.C = k ? (r & 1) : 0;
    }
    set_nz<S>(r);
    return r;
}

// Register forms: SM is immi for a count in the opcode, Dreg for a count
// register (taken modulo 64).
template <ShiftOp OP, int S, int SM> inline void shift_reg(unsigned opcode) {
    unsigned k;
    // The mask takes 64 to 0 and 65 to 1, and it keeps the count within the range shift expects.
    if constexpr (SM == Dreg) k = regs.D[(opcode >> 9) & 7] & 63;
    else k = static_cast<unsigned>(imm8_table[(opcode >> 9) & 7]);
    const unsigned y = opcode & 7;
    // shift needs the operand with nothing above its size, and set_dreg puts back only that part,
    // leaving the upper bits of the register alone.
    set_dreg<S>(y, shift<OP, S>(regs.D[y] & smask<S>, k));
}

// Memory forms: one word, one bit.
template <ShiftOp OP, int SM> inline void shift_mem(unsigned opcode) {
    // The address is worked out once because (An)+ and -(An) step the register; the read and the
    // write below then use the same word.
    const uint32_t a = ea_addr<SM, SW>(opcode & 7);
    wr<SW>(a, shift<OP, SW>(rd<SW>(a), 1));
}

// These wrappers give each operation the size, source, destination parameter list that the rows
// use. DM is dropped, as the operand is always the data register in bits 2-0.
template <int S, int SM, int DM> void h_asr(unsigned o) { shift_reg<S_ASR, S, SM>(o); }
template <int S, int SM, int DM> void h_asl(unsigned o) { shift_reg<S_ASL, S, SM>(o); }
template <int S, int SM, int DM> void h_lsr(unsigned o) { shift_reg<S_LSR, S, SM>(o); }
template <int S, int SM, int DM> void h_lsl(unsigned o) { shift_reg<S_LSL, S, SM>(o); }
template <int S, int SM, int DM> void h_roxr(unsigned o) { shift_reg<S_ROXR, S, SM>(o); }
template <int S, int SM, int DM> void h_roxl(unsigned o) { shift_reg<S_ROXL, S, SM>(o); }
template <int S, int SM, int DM> void h_ror(unsigned o) { shift_reg<S_ROR, S, SM>(o); }
template <int S, int SM, int DM> void h_rol(unsigned o) { shift_reg<S_ROL, S, SM>(o); }
// The memory wrappers drop S as well, since shift_mem works on words only.
template <int S, int SM, int DM> void h_asrw(unsigned o) { shift_mem<S_ASR, SM>(o); }
template <int S, int SM, int DM> void h_aslw(unsigned o) { shift_mem<S_ASL, SM>(o); }
template <int S, int SM, int DM> void h_lsrw(unsigned o) { shift_mem<S_LSR, SM>(o); }
template <int S, int SM, int DM> void h_lslw(unsigned o) { shift_mem<S_LSL, SM>(o); }
template <int S, int SM, int DM> void h_roxrw(unsigned o) { shift_mem<S_ROXR, SM>(o); }
template <int S, int SM, int DM> void h_roxlw(unsigned o) { shift_mem<S_ROXL, SM>(o); }
template <int S, int SM, int DM> void h_rorw(unsigned o) { shift_mem<S_ROR, SM>(o); }
template <int S, int SM, int DM> void h_rolw(unsigned o) { shift_mem<S_ROL, SM>(o); }

} // namespace

// Bit 8 is the direction: e0xx rows shift right and e1xx rows left. In the register rows bit 5
// tells a count register from an immediate. The memory rows hold the operation in bits 10-9
// instead, so they run on through e2xx to e7xx.
M68K_HANDLER(e000, h_asr, SB, immi, Dreg)
M68K_HANDLER(e008, h_lsr, SB, immi, Dreg)
M68K_HANDLER(e010, h_roxr, SB, immi, Dreg)
M68K_HANDLER(e018, h_ror, SB, immi, Dreg)
M68K_HANDLER(e020, h_asr, SB, Dreg, Dreg)
M68K_HANDLER(e028, h_lsr, SB, Dreg, Dreg)
M68K_HANDLER(e030, h_roxr, SB, Dreg, Dreg)
M68K_HANDLER(e038, h_ror, SB, Dreg, Dreg)
M68K_HANDLER(e040, h_asr, SW, immi, Dreg)
M68K_HANDLER(e048, h_lsr, SW, immi, Dreg)
M68K_HANDLER(e050, h_roxr, SW, immi, Dreg)
M68K_HANDLER(e058, h_ror, SW, immi, Dreg)
M68K_HANDLER(e060, h_asr, SW, Dreg, Dreg)
M68K_HANDLER(e068, h_lsr, SW, Dreg, Dreg)
M68K_HANDLER(e070, h_roxr, SW, Dreg, Dreg)
M68K_HANDLER(e078, h_ror, SW, Dreg, Dreg)
M68K_HANDLER(e080, h_asr, SL, immi, Dreg)
M68K_HANDLER(e088, h_lsr, SL, immi, Dreg)
M68K_HANDLER(e090, h_roxr, SL, immi, Dreg)
M68K_HANDLER(e098, h_ror, SL, immi, Dreg)
M68K_HANDLER(e0a0, h_asr, SL, Dreg, Dreg)
M68K_HANDLER(e0a8, h_lsr, SL, Dreg, Dreg)
M68K_HANDLER(e0b0, h_roxr, SL, Dreg, Dreg)
M68K_HANDLER(e0b8, h_ror, SL, Dreg, Dreg)
M68K_HANDLER(e0d0, h_asrw, SW, Aind, none)
M68K_HANDLER(e0d8, h_asrw, SW, Aipi, none)
M68K_HANDLER(e0e0, h_asrw, SW, Apdi, none)
M68K_HANDLER(e0e8, h_asrw, SW, Ad16, none)
M68K_HANDLER(e0f0, h_asrw, SW, Ad8r, none)
M68K_HANDLER(e0f8, h_asrw, SW, absw, none)
M68K_HANDLER(e0f9, h_asrw, SW, absl, none)
M68K_HANDLER(e100, h_asl, SB, immi, Dreg)
M68K_HANDLER(e108, h_lsl, SB, immi, Dreg)
M68K_HANDLER(e110, h_roxl, SB, immi, Dreg)
M68K_HANDLER(e118, h_rol, SB, immi, Dreg)
M68K_HANDLER(e120, h_asl, SB, Dreg, Dreg)
M68K_HANDLER(e128, h_lsl, SB, Dreg, Dreg)
M68K_HANDLER(e130, h_roxl, SB, Dreg, Dreg)
M68K_HANDLER(e138, h_rol, SB, Dreg, Dreg)
M68K_HANDLER(e140, h_asl, SW, immi, Dreg)
M68K_HANDLER(e148, h_lsl, SW, immi, Dreg)
M68K_HANDLER(e150, h_roxl, SW, immi, Dreg)
M68K_HANDLER(e158, h_rol, SW, immi, Dreg)
M68K_HANDLER(e160, h_asl, SW, Dreg, Dreg)
M68K_HANDLER(e168, h_lsl, SW, Dreg, Dreg)
M68K_HANDLER(e170, h_roxl, SW, Dreg, Dreg)
M68K_HANDLER(e178, h_rol, SW, Dreg, Dreg)
M68K_HANDLER(e180, h_asl, SL, immi, Dreg)
M68K_HANDLER(e188, h_lsl, SL, immi, Dreg)
M68K_HANDLER(e190, h_roxl, SL, immi, Dreg)
M68K_HANDLER(e198, h_rol, SL, immi, Dreg)
M68K_HANDLER(e1a0, h_asl, SL, Dreg, Dreg)
M68K_HANDLER(e1a8, h_lsl, SL, Dreg, Dreg)
M68K_HANDLER(e1b0, h_roxl, SL, Dreg, Dreg)
M68K_HANDLER(e1b8, h_rol, SL, Dreg, Dreg)
M68K_HANDLER(e1d0, h_aslw, SW, Aind, none)
M68K_HANDLER(e1d8, h_aslw, SW, Aipi, none)
M68K_HANDLER(e1e0, h_aslw, SW, Apdi, none)
M68K_HANDLER(e1e8, h_aslw, SW, Ad16, none)
M68K_HANDLER(e1f0, h_aslw, SW, Ad8r, none)
M68K_HANDLER(e1f8, h_aslw, SW, absw, none)
M68K_HANDLER(e1f9, h_aslw, SW, absl, none)
M68K_HANDLER(e2d0, h_lsrw, SW, Aind, none)
M68K_HANDLER(e2d8, h_lsrw, SW, Aipi, none)
M68K_HANDLER(e2e0, h_lsrw, SW, Apdi, none)
M68K_HANDLER(e2e8, h_lsrw, SW, Ad16, none)
M68K_HANDLER(e2f0, h_lsrw, SW, Ad8r, none)
M68K_HANDLER(e2f8, h_lsrw, SW, absw, none)
M68K_HANDLER(e2f9, h_lsrw, SW, absl, none)
M68K_HANDLER(e3d0, h_lslw, SW, Aind, none)
M68K_HANDLER(e3d8, h_lslw, SW, Aipi, none)
M68K_HANDLER(e3e0, h_lslw, SW, Apdi, none)
M68K_HANDLER(e3e8, h_lslw, SW, Ad16, none)
M68K_HANDLER(e3f0, h_lslw, SW, Ad8r, none)
M68K_HANDLER(e3f8, h_lslw, SW, absw, none)
M68K_HANDLER(e3f9, h_lslw, SW, absl, none)
M68K_HANDLER(e4d0, h_roxrw, SW, Aind, none)
M68K_HANDLER(e4d8, h_roxrw, SW, Aipi, none)
M68K_HANDLER(e4e0, h_roxrw, SW, Apdi, none)
M68K_HANDLER(e4e8, h_roxrw, SW, Ad16, none)
M68K_HANDLER(e4f0, h_roxrw, SW, Ad8r, none)
M68K_HANDLER(e4f8, h_roxrw, SW, absw, none)
M68K_HANDLER(e4f9, h_roxrw, SW, absl, none)
M68K_HANDLER(e5d0, h_roxlw, SW, Aind, none)
M68K_HANDLER(e5d8, h_roxlw, SW, Aipi, none)
M68K_HANDLER(e5e0, h_roxlw, SW, Apdi, none)
M68K_HANDLER(e5e8, h_roxlw, SW, Ad16, none)
M68K_HANDLER(e5f0, h_roxlw, SW, Ad8r, none)
M68K_HANDLER(e5f8, h_roxlw, SW, absw, none)
M68K_HANDLER(e5f9, h_roxlw, SW, absl, none)
M68K_HANDLER(e6d0, h_rorw, SW, Aind, none)
M68K_HANDLER(e6d8, h_rorw, SW, Aipi, none)
M68K_HANDLER(e6e0, h_rorw, SW, Apdi, none)
M68K_HANDLER(e6e8, h_rorw, SW, Ad16, none)
M68K_HANDLER(e6f0, h_rorw, SW, Ad8r, none)
M68K_HANDLER(e6f8, h_rorw, SW, absw, none)
M68K_HANDLER(e6f9, h_rorw, SW, absl, none)
M68K_HANDLER(e7d0, h_rolw, SW, Aind, none)
M68K_HANDLER(e7d8, h_rolw, SW, Aipi, none)
M68K_HANDLER(e7e0, h_rolw, SW, Apdi, none)
M68K_HANDLER(e7e8, h_rolw, SW, Ad16, none)
M68K_HANDLER(e7f0, h_rolw, SW, Ad8r, none)
M68K_HANDLER(e7f8, h_rolw, SW, absw, none)
M68K_HANDLER(e7f9, h_rolw, SW, absl, none)

} // namespace m68k

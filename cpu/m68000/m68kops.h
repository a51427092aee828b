// Building blocks of the instruction handlers: the guarded fetch, effective
// addresses, sized register and memory access, the flag rules and the SR.
#pragma once

#include "cpu/m68000/m68kcore.h"

namespace m68k {

// The lookup element for which OP_ROM may be read directly. It is refreshed
// whenever the opcode base moves; an element that names a handler range is
// never direct, so such code is fetched through the bus.
extern unsigned fetch_hw;
void refresh_fetch_hw();
uint16_t fetch_slow(uint32_t address);

inline void update_opbase24() {
    if (cur_mrhard[(regs.PC & 0xFFFFFF) >> 10] != ophw) cpu_setOPbase24(regs.PC & 0xFFFFFF);
    refresh_fetch_hw();
}

inline uint16_t fetch_at(uint32_t pc) {
    const uint32_t a = pc & 0xFFFFFF;
    // A word at the last byte of a block belongs half to the next one.
    if (cur_mrhard[a >> 10] == fetch_hw && (a & 0x3FF) != 0x3FF)
        return static_cast<uint16_t>(OP_ROM[a] << 8 | OP_ROM[a + 1]);
    return fetch_slow(a);
}

inline uint32_t next_word() {
    const uint32_t w = fetch_at(regs.PC);
    regs.PC += 2;
    return w;
}

inline uint32_t next_long() {
    const uint32_t hi = next_word();
    const uint32_t lo = next_word();
    return hi << 16 | lo;
}

// ---- sizes ----------------------------------------------------------------

enum : int { SB = 1, SW = 2, SL = 3 };

template <int S> constexpr uint32_t smask = S == SB ? 0xFFu : S == SW ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr uint32_t sbit = S == SB ? 0x80u : S == SW ? 0x8000u : 0x80000000u;

template <int S> inline unsigned step(unsigned reg) {
    if constexpr (S == SB) return static_cast<unsigned>(areg_byteinc[reg]);
    else if constexpr (S == SW) return 2;
    else return 4;
}

inline uint32_t sext8(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v))); }
inline uint32_t sext16(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))); }

template <int S> inline int32_t as_signed(uint32_t v) {
    if constexpr (S == SB) return static_cast<int8_t>(v);
    else if constexpr (S == SW) return static_cast<int16_t>(v);
    else return static_cast<int32_t>(v);
}

inline uint32_t& rn(unsigned n) { return n < 8 ? regs.D[n] : regs.A[n - 8]; }

// ---- bus --------------------------------------------------------------------

template <int S> inline uint32_t rd(uint32_t a) {
    a &= 0xFFFFFF;
    if constexpr (S == SB) return static_cast<uint32_t>(cpu_readmem24(static_cast<int>(a))) & 0xFF;
    else if constexpr (S == SW) return static_cast<uint32_t>(cpu_readmem24_word(static_cast<int>(a))) & 0xFFFF;
    else return static_cast<uint32_t>(cpu_readmem24_dword(static_cast<int>(a)));
}

template <int S> inline void wr(uint32_t a, uint32_t v) {
    a &= 0xFFFFFF;
    if constexpr (S == SB) cpu_writemem24(static_cast<int>(a), static_cast<int>(v & 0xFF));
    else if constexpr (S == SW) cpu_writemem24_word(static_cast<int>(a), static_cast<int>(v & 0xFFFF));
    else cpu_writemem24_dword(static_cast<int>(a), static_cast<int>(v));
}

// ---- effective addresses -------------------------------------------------

// The brief index word; bits 10-8 (scale, full format) are not looked at.
inline uint32_t indexed(uint32_t base) {
    const uint32_t ext = next_word();
    uint32_t idx = rn(ext >> 12);
    if (!(ext & 0x800)) idx = sext16(idx);
    return base + sext8(ext) + idx;
}

// The address of a memory operand, with its extension words taken and its
// register stepped: (An)+ here already, since the step falls between the read
// and the write, which both use the address returned.
template <int M, int S> inline uint32_t ea_addr(unsigned r) {
    if constexpr (M == Aind) {
        return regs.A[r];
    } else if constexpr (M == Aipi) {
        const uint32_t a = regs.A[r];
        regs.A[r] += step<S>(r);
        return a;
    } else if constexpr (M == Apdi) {
        regs.A[r] -= step<S>(r);
        return regs.A[r];
    } else if constexpr (M == Ad16) {
        const uint32_t base = regs.A[r];
        return base + sext16(next_word());
    } else if constexpr (M == Ad8r) {
        return indexed(regs.A[r]);
    } else if constexpr (M == absw) {
        return sext16(next_word());
    } else if constexpr (M == absl) {
        return next_long();
    } else if constexpr (M == PC16) {
        const uint32_t base = regs.PC;
        return base + sext16(next_word());
    } else if constexpr (M == PC8r) {
        return indexed(regs.PC);
    } else {
        static_assert(M == Aind, "no memory address for this mode");
        return 0;
    }
}

template <int S> inline uint32_t read_imm() {
    if constexpr (S == SB) return next_word() & 0xFF;
    else if constexpr (S == SW) return next_word();
    else return next_long();
}

// Reads an operand; addr receives the memory address for a later write back.
template <int M, int S> inline uint32_t read_ea(unsigned r, uint32_t& addr) {
    if constexpr (M == Dreg) return regs.D[r] & smask<S>;
    else if constexpr (M == Areg) return regs.A[r] & smask<S>;
    else if constexpr (M == Immd) return read_imm<S>();
    else {
        addr = ea_addr<M, S>(r);
        return rd<S>(addr);
    }
}

template <int M, int S> inline uint32_t read_ea(unsigned r) {
    uint32_t addr = 0;
    return read_ea<M, S>(r, addr);
}

template <int S> inline void set_dreg(unsigned r, uint32_t v) {
    if constexpr (S == SL) regs.D[r] = v;
    else regs.D[r] = (regs.D[r] & ~smask<S>) | (v & smask<S>);
}

// Writes the result of a read-modify-write operand.
template <int M, int S> inline void write_back(unsigned r, uint32_t addr, uint32_t v) {
    if constexpr (M == Dreg) set_dreg<S>(r, v);
    else wr<S>(addr, v);
}

// Forms a destination and writes it, without reading it.
template <int M, int S> inline void write_ea(unsigned r, uint32_t v) {
    if constexpr (M == Dreg) set_dreg<S>(r, v);
    else wr<S>(ea_addr<M, S>(r), v);
}

// ---- flags ------------------------------------------------------------------

template <int S> inline void set_nz(uint32_t r) {
    regflags.N = (r & sbit<S>) != 0;
    regflags.Z = (r & smask<S>) == 0;
}

template <int S> inline void logic_flags(uint32_t r) {
    set_nz<S>(r);
    regflags.V = 0;
    regflags.C = 0;
}

template <int S> inline uint32_t add_flags(uint32_t d, uint32_t s) {
    d &= smask<S>;
    s &= smask<S>;
    const uint32_t r = (d + s) & smask<S>;
    set_nz<S>(r);
    regflags.V = (((s ^ r) & (d ^ r)) & sbit<S>) != 0;
    regflags.C = ((~d & smask<S>) < s);
    regs.X = regflags.C;
    return r;
}

template <int S> inline uint32_t cmp_flags(uint32_t d, uint32_t s) {
    d &= smask<S>;
    s &= smask<S>;
    const uint32_t r = (d - s) & smask<S>;
    set_nz<S>(r);
    regflags.V = (((s ^ d) & (r ^ d)) & sbit<S>) != 0;
    regflags.C = s > d;
    return r;
}

template <int S> inline uint32_t sub_flags(uint32_t d, uint32_t s) {
    const uint32_t r = cmp_flags<S>(d, s);
    regs.X = regflags.C;
    return r;
}

// ---- status register -------------------------------------------------------

// The bits of the status word that the 68000 implements.
constexpr uint16_t SR_IMPLEMENTED = 0xA71F;

inline void sr_compose() {
    regs.SR = static_cast<uint16_t>(regs.T1 << 15 | regs.T0 << 14 | regs.S << 13 | regs.M << 12 |
                                    (regs.IMASK & 7) << 8 | regs.X << 4 | regflags.N << 3 |
                                    regflags.Z << 2 | regflags.V << 1 | regflags.C);
}

inline void sr_apply(uint32_t value) {
    const uint16_t v = static_cast<uint16_t>(value & SR_IMPLEMENTED);
    const uint8_t old_s = regs.S;
    regs.SR = v;
    regs.T1 = (v >> 15) & 1;
    regs.T0 = (v >> 14) & 1;
    regs.S = (v >> 13) & 1;
    regs.M = (v >> 12) & 1;
    regs.IMASK = (v >> 8) & 7;
    regs.X = (v >> 4) & 1;
    regflags.N = (v >> 3) & 1;
    regflags.Z = (v >> 2) & 1;
    regflags.V = (v >> 1) & 1;
    regflags.C = v & 1;
    if (old_s && !regs.S) {
        regs.ISP = regs.A[7];
        regs.A[7] = regs.USP;
    } else if (!old_s && regs.S) {
        regs.USP = regs.A[7];
        regs.A[7] = regs.ISP;
    }
}

// A condition-code write keeps the high byte and takes bits 4-0.
inline void ccr_apply(uint32_t value) {
    sr_compose();
    sr_apply((regs.SR & 0xFF00u) | (value & 0x1Fu));
}

// The privilege check: true when the handler may go on.
inline bool supervisor_or_trap() {
    if (regs.S) return true;
    regs.PC -= 2;
    Exception(8);
    return false;
}

} // namespace m68k

// Defines one handler from its row: name, family template, size, source and
// destination mode.
#define M68K_HANDLER(hex, family, sz, sm, dm) \
    void op_##hex(unsigned int opcode) { family<sz, sm, dm>(opcode); }

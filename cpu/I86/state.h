// The 8086 core's state between calls and the small helpers that every part
// of the core shares: fetch, addresses, registers, lazy flags.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "cpu/I86/i86.h"

#if defined(__GNUC__)
#define I86_INLINE inline __attribute__((always_inline))
#else
#define I86_INLINE inline
#endif

namespace i86 {

// NONE names regs[8], which stays 0: the absent register of an address.
enum { AX, CX, DX, BX, SP, BP, SI, DI, NONE };
enum { ES, CS, SS, DS };

extern uint16_t regs[9];
extern int32_t sregs[4];
extern int32_t base[4];
extern uint16_t ip;
extern int32_t EA;
// The segment base and 16-bit offset that EA was formed from: the bytes of a
// word operand wrap inside that segment.
extern int32_t ea_base;
extern uint32_t ea_off;
extern uint8_t seg_prefix;
extern int32_t prefix_base;
extern int32_t CarryVal, AuxVal, OverVal, SignVal, ZeroVal, ParityVal;
extern uint8_t TF, IF, DF;
// Everything besides the budget that sends the execution loop the slow way,
// kept together so that one load tests it all.
struct alignas(8) Attention {
    // The interrupt number to enter before the next instruction; 0 for none.
    // 2 is the NMI; any other number waits while IF is clear.
    int32_t pending;
    uint8_t halted;   // HLT ran and no interrupt has been entered since
    uint8_t shadow;   // I86_SHADOW_* bits: interrupts held for one instruction
    uint8_t trap;     // single-step trap armed or due
    uint8_t prefixed; // the current instruction has a prefix byte
    I86_INLINE bool any() const {
        uint64_t w;
        std::memcpy(&w, this, sizeof w);
        return w != 0;
    }
};
static_assert(sizeof(Attention) == 8);
extern Attention att;

constexpr std::array<uint8_t, 256> make_parity_table() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; i++) {
        int bits = 0;
        for (int v = i; v; v >>= 1) bits += v & 1;
        t[i] = (bits & 1) ? 0 : 1;
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> parity_table = make_parity_table();

// ModRM decoding: register numbers named by the reg and r/m fields. The r/m
// tables are meaningful only for bytes 0xC0 and above.
struct ModRMTables {
    std::array<uint8_t, 256> reg_w, reg_b, rm_w, rm_b;
};
constexpr ModRMTables make_modrm_tables() {
    ModRMTables t{};
    for (int m = 0; m < 256; m++) {
        t.reg_w[m] = t.reg_b[m] = (m >> 3) & 7;
        t.rm_w[m] = t.rm_b[m] = m >= 0xC0 ? (m & 7) : 0;
    }
    return t;
}
inline constexpr ModRMTables Mod_RM = make_modrm_tables();

using EAFunc = int32_t (*)();
extern const std::array<EAFunc, 192> GetEA;

I86_INLINE int32_t phys(int32_t seg, uint32_t off) { return (seg + (off & 0xFFFF)) & 0xFFFFF; }

I86_INLINE unsigned fetch() {
    unsigned b = OP_ROM[(base[CS] + ip) & 0xFFFFF];
    ip = static_cast<uint16_t>(ip + 1);
    return b;
}
// Both bytes are read before IP moves: a byte load may alias any global, so
// two plain fetches would store and reload IP in between.
I86_INLINE unsigned fetch_word() {
    const int32_t cs = base[CS];
    const uint16_t at = ip;
    unsigned lo = OP_ROM[(cs + at) & 0xFFFFF];
    unsigned hi = OP_ROM[(cs + static_cast<uint16_t>(at + 1)) & 0xFFFFF];
    ip = static_cast<uint16_t>(at + 2);
    return lo | (hi << 8);
}

// A word whose two bytes follow each other in one 256-byte page of RAM takes
// one element check; one that wraps its segment or crosses a page goes byte
// by byte.
I86_INLINE bool word_in_page(int32_t a, uint32_t off) {
    return (off & 0xFFFF) != 0xFFFF && (a & 0xFF) != 0xFF;
}
I86_INLINE unsigned getb(unsigned r) { return r < 4 ? regs[r] & 0xFF : regs[r - 4] >> 8; }
I86_INLINE void setb(unsigned r, unsigned v) {
    if (r < 4)
        regs[r] = static_cast<uint16_t>((regs[r] & 0xFF00) | (v & 0xFF));
    else
        regs[r - 4] = static_cast<uint16_t>((regs[r - 4] & 0x00FF) | ((v & 0xFF) << 8));
}

I86_INLINE void set_szp_byte(unsigned r) { SignVal = ZeroVal = ParityVal = static_cast<int8_t>(r); }
I86_INLINE void set_szp_word(unsigned r) { SignVal = ZeroVal = ParityVal = static_cast<int16_t>(r); }

I86_INLINE bool CF() { return CarryVal != 0; }
I86_INLINE bool AF() { return AuxVal != 0; }
I86_INLINE bool OF() { return OverVal != 0; }
I86_INLINE bool SF() { return SignVal < 0; }
I86_INLINE bool ZF() { return ZeroVal == 0; }
I86_INLINE bool PF() { return parity_table[ParityVal & 0xFF] != 0; }

} // namespace i86

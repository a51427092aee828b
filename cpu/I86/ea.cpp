/*
 * Gives each memory form of the ModRM byte its own callable routine and a table to find it by.
 * Every routine binds the core's globals into a GlobalState and runs the shared form_ea on it, so
 * cycles, fetched displacement bytes and the resulting address all land in those globals.
 */
#include "cpu/I86/ea.h"

#include "cpu/I86/state.h"

namespace i86 {

int32_t ea_base;
uint32_t ea_off;

namespace {

// The core's globals in the shape form_ea reads and writes.
struct GlobalState {
    int& icount;
    uint8_t& seg_prefix;
    int32_t& prefix_base;
    int32_t (&base)[4];
    int32_t& EA;
    int32_t& ea_base;
    uint32_t& ea_off;
    // form_ea returns what this returns, so storing the address here is what leaves it in EA for
    // the caller.
    I86_INLINE int32_t operand_at(int32_t seg, uint32_t off) {
        EA = phys(seg, off);
        return EA;
    }
    I86_INLINE unsigned fetch() { return i86::fetch(); }
    I86_INLINE unsigned fetch_word() { return i86::fetch_word(); }
};

// M is a ModRM byte with its reg field zero, mod * 64 + r/m; form_ea becomes specialised for that
// one form.
template <int M> int32_t ea_form() {
    GlobalState s{i86_ICount, seg_prefix, prefix_base, base, EA, ea_base, ea_off};
    return form_ea(s, M);
}

} // namespace

#define I86_EA_DEFINE(m, mod)                                                                      \
    int32_t EA_##m##0() { return ea_form<mod * 64 + 0>(); }                                        \
    int32_t EA_##m##1() { return ea_form<mod * 64 + 1>(); }                                        \
    int32_t EA_##m##2() { return ea_form<mod * 64 + 2>(); }                                        \
    int32_t EA_##m##3() { return ea_form<mod * 64 + 3>(); }                                        \
    int32_t EA_##m##4() { return ea_form<mod * 64 + 4>(); }                                        \
    int32_t EA_##m##5() { return ea_form<mod * 64 + 5>(); }                                        \
    int32_t EA_##m##6() { return ea_form<mod * 64 + 6>(); }                                        \
    int32_t EA_##m##7() { return ea_form<mod * 64 + 7>(); }
I86_EA_DEFINE(00, 0)
I86_EA_DEFINE(10, 1)
I86_EA_DEFINE(20, 2)
#undef I86_EA_DEFINE

namespace {
constexpr EAFunc family[3][8] = {
    {EA_000, EA_001, EA_002, EA_003, EA_004, EA_005, EA_006, EA_007},
    {EA_100, EA_101, EA_102, EA_103, EA_104, EA_105, EA_106, EA_107},
    {EA_200, EA_201, EA_202, EA_203, EA_204, EA_205, EA_206, EA_207},
};
constexpr std::array<EAFunc, 192> make_get_ea() {
    std::array<EAFunc, 192> t{};
    // Bits 3 to 5, the reg field, are ignored: 0x46 has mod 1 and r/m 6 and maps to EA_106, as do
    // 0x4E and 0x56.
    for (int m = 0; m < 192; m++) t[m] = family[m >> 6][m & 7];
    return t;
}
} // namespace

const std::array<EAFunc, 192> GetEA = make_get_ea();

} // namespace i86

#include "cpu/I86/ea.h"

#include "cpu/I86/state.h"

namespace i86 {

int32_t ea_base;
uint32_t ea_off;

namespace {

// Data-book effective-address times by r/m; mods 1 and 2 share a row.
constexpr int ea_cycles_mod0[8] = {7, 8, 8, 7, 5, 5, 6, 5};
constexpr int ea_cycles_disp[8] = {11, 12, 12, 11, 9, 9, 9, 9};

template <int Mod, int Rm> I86_INLINE int32_t ea_form() {
    i86_ICount -= Mod == 0 ? ea_cycles_mod0[Rm] : ea_cycles_disp[Rm];
    uint32_t off;
    if constexpr (Mod == 0 && Rm == 6) {
        off = fetch_word();
    } else {
        switch (Rm) {
        case 0: off = regs[BX] + regs[SI]; break;
        case 1: off = regs[BX] + regs[DI]; break;
        case 2: off = regs[BP] + regs[SI]; break;
        case 3: off = regs[BP] + regs[DI]; break;
        case 4: off = regs[SI]; break;
        case 5: off = regs[DI]; break;
        case 6: off = regs[BP]; break;
        default: off = regs[BX]; break;
        }
        if constexpr (Mod == 1) off += static_cast<uint32_t>(static_cast<int8_t>(fetch()));
        if constexpr (Mod == 2) off += fetch_word();
    }
    off &= 0xFFFF;
    constexpr bool uses_bp = Rm == 2 || Rm == 3 || (Rm == 6 && Mod != 0);
    int32_t seg = seg_prefix ? prefix_base : base[uses_bp ? SS : DS];
    ea_base = seg;
    ea_off = off;
    EA = (seg + static_cast<int32_t>(off)) & 0xFFFFF;
    return EA;
}

} // namespace

#define I86_EA_DEFINE(m, mod)                                                                      \
    int32_t EA_##m##0() { return ea_form<mod, 0>(); }                                              \
    int32_t EA_##m##1() { return ea_form<mod, 1>(); }                                              \
    int32_t EA_##m##2() { return ea_form<mod, 2>(); }                                              \
    int32_t EA_##m##3() { return ea_form<mod, 3>(); }                                              \
    int32_t EA_##m##4() { return ea_form<mod, 4>(); }                                              \
    int32_t EA_##m##5() { return ea_form<mod, 5>(); }                                              \
    int32_t EA_##m##6() { return ea_form<mod, 6>(); }                                              \
    int32_t EA_##m##7() { return ea_form<mod, 7>(); }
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
    for (int m = 0; m < 192; m++) t[m] = family[m >> 6][m & 7];
    return t;
}
} // namespace

const std::array<EAFunc, 192> GetEA = make_get_ea();

} // namespace i86

// The sixteen conditions of Scc, DBcc and Bcc. Each handler is made for one
// condition, so the selection below folds to the flag reads of that one.
#pragma once

#include "cpu/m68000/m68kops.h"

namespace m68k {

template <int CC> inline bool cond() {
    const Flags& f = regflags;
    if constexpr (CC == 0) return true;
    else if constexpr (CC == 1) return false;
    else if constexpr (CC == 2) return !f.C && !f.Z;
    else if constexpr (CC == 3) return f.C || f.Z;
    else if constexpr (CC == 4) return !f.C;
    else if constexpr (CC == 5) return f.C;
    else if constexpr (CC == 6) return !f.Z;
    else if constexpr (CC == 7) return f.Z;
    else if constexpr (CC == 8) return !f.V;
    else if constexpr (CC == 9) return f.V;
    else if constexpr (CC == 10) return !f.N;
    else if constexpr (CC == 11) return f.N;
    else if constexpr (CC == 12) return f.N == f.V;
    else if constexpr (CC == 13) return f.N != f.V;
    else if constexpr (CC == 14) return !f.Z && f.N == f.V;
    else return f.Z || f.N != f.V;
}

// The same test with the condition known only at run time (the listing).
inline bool cond_at(int cc) {
    const Flags& f = regflags;
    switch (cc & 15) {
    case 0: return true;
    case 1: return false;
    case 2: return !f.C && !f.Z;
    case 3: return f.C || f.Z;
    case 4: return !f.C;
    case 5: return f.C;
    case 6: return !f.Z;
    case 7: return f.Z;
    case 8: return !f.V;
    case 9: return f.V;
    case 10: return !f.N;
    case 11: return f.N;
    case 12: return f.N == f.V;
    case 13: return f.N != f.V;
    case 14: return !f.Z && f.N == f.V;
    default: return f.Z || f.N != f.V;
    }
}

} // namespace m68k

// A handler row of a condition family: the condition is a template argument.
#define M68K_CC_HANDLER(hex, family, cc, sz, sm, dm) \
    void op_##hex(unsigned int opcode) { family<cc, sz, sm, dm>(opcode); }

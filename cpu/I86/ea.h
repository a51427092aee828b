// The 8086 effective-address family: one routine per ModRM mod and r/m pair.
// Each charges its cycles, consumes its displacement and returns the physical
// address of the operand, which it also leaves in EA.
#pragma once

#include <cstdint>

namespace i86 {
#define I86_EA_DECLARE(m)                                                                          \
    int32_t EA_##m##0();                                                                           \
    int32_t EA_##m##1();                                                                           \
    int32_t EA_##m##2();                                                                           \
    int32_t EA_##m##3();                                                                           \
    int32_t EA_##m##4();                                                                           \
    int32_t EA_##m##5();                                                                           \
    int32_t EA_##m##6();                                                                           \
    int32_t EA_##m##7();
I86_EA_DECLARE(00)
I86_EA_DECLARE(10)
I86_EA_DECLARE(20)
#undef I86_EA_DECLARE
} // namespace i86

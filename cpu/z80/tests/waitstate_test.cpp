// One wait state on every page but DD CB and FD CB. The tables stay changed
// for the rest of the process, which is why this test has its own.
#include <gtest/gtest.h>

#include "cpu/z80/tests/z80_rows.h"

using namespace z80test;

TEST(Z80WaitStates, OneWaitState) {
    Z80_SetWaitStates(1);
    run_rows({
        {"NOP", {0x00}, "", 1, "cyc=5"},
        {"CB 00: both slots", {0xCB, 0x00}, "", 1, "cyc=10"},
        {"CB 46", {0xCB, 0x46}, "", 1, "cyc=14"},
        {"LD B,(IX+d)", {0xDD, 0x46, 0x00}, "", 1, "cyc=21"},
        {"DD CB d 06: the DD and CB slots", {0xDD, 0xCB, 0x00, 0x06}, "", 1, "cyc=25"},
        {"DD CB d 46", {0xDD, 0xCB, 0x00, 0x46}, "", 1, "cyc=22"},
        {"ignored DD before NOP", {0xDD, 0x00}, "", 3, "cyc=7 PC=1002"},
        {"undefined ED pair", {0xED, 0x00}, "", 0, "cyc=2 PC=1002"},
        {"ED 44 NEG", {0xED, 0x44}, "", 1, "cyc=10"},
        {"taken JR keeps its extra", {0x18, 0x00}, "", 1, "cyc=13"},
        {"IM 1 acceptance charges the RST 38 slot", {0x00}, "IFF1=1 IM=1 PEND=1", 0, "cyc=17 PC=0039"},
    });
}

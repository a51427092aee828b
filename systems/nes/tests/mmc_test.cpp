// Every mapper of the table: its reset layout and a script of register
// writes through the bus, each followed by the PRG banks the four slots show,
// the eight CHR windows (as 1 KB bank numbers), the mirroring and the single
// name table.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "core/memory.h"
#include "systems/nes/nes.h"
#include "systems/nes/tests/fixture.h"

namespace {

// Plays register writes into a freshly reset machine for each mapper and compares the whole
// banking state after every one. Images whose bytes equal their bank numbers make the PRG slots
// readable through the bus, while the CHR windows, mirroring and name table come from the
// emulator's globals. The steps of a case share one machine, so their order matters. Further tests
// cover a register inside battery RAM and the scanline counters, which are run by calling
// nes_interrupt for one frame. This flag lies just above the 16-bit address range, so it can be
// combined with an address and masked off again.
constexpr int SERIAL = 0x10000; // the address takes the data as five MMC1 serial bits

// One write and the complete state expected after it, so a step also proves that the slots and
// windows it does not name stayed put. `prg` holds 8 KB bank numbers for the slots at 0x8000,
// 0xA000, 0xC000 and 0xE000; `chr` holds 1 KB bank numbers for the windows from PPU address 0 up.
struct Step {
    int address;  // -1: the reset layout
    int data;
    std::array<int, 4> prg;
    std::array<int, 8> chr;
    int mirroring;
    int one_screen;
};

// Sizes are in header units, while the steps count smaller banks: 8 PRG units make 8 KB banks 0 to
// 15, and 4 CHR units make 1 KB banks 0 to 31. The last banks a mapper fixes at reset follow from
// these sizes.
struct MapperCase {
    const char* name;
    int mapper, prg16, chr8;
    std::vector<Step> steps;
};

// The windows in plain order, as they stand after a reset. With CHR-RAM the same numbers apply,
// since there is only one 8 KB page.
constexpr std::array<int, 8> CHR0{0, 1, 2, 3, 4, 5, 6, 7};
// Spreads one 8 KB page over the eight windows: page 2 becomes 1 KB banks 16 to 23.
constexpr std::array<int, 8> chr8k(int b) { return {8 * b, 8 * b + 1, 8 * b + 2, 8 * b + 3, 8 * b + 4, 8 * b + 5, 8 * b + 6, 8 * b + 7}; }

// Steps add up within a case, so inserting or moving one changes what every later row must expect.
// Bank numbers too large for the image wrap: mapper 3 with four CHR pages takes 5 as page 1, which
// is banks 8 to 15. Register units differ from table units: on MMC1, 5 sent to 0xA000 picks the 4
// KB bank 5, so the first four windows show 20 to 23. Two cases have no reset row and start with a
// write.
const MapperCase cases[] = {
    {"mapper 0 and its 0xFFDE switch", 0, 4, 1, {
        {-1, 0, {0, 1, 2, 3}, CHR0, 1, 0},
        {0xFFDE, 3, {0, 1, 6, 7}, CHR0, 1, 0},
        {0xFFDE, 5, {0, 1, 2, 3}, CHR0, 1, 0},
        {0x8000, 1, {0, 1, 2, 3}, CHR0, 1, 0}}},
    {"unknown mapper 200 runs as mapper 0", 200, 4, 1, {
        {-1, 0, {0, 1, 2, 3}, CHR0, 1, 0},
        {0xFFDE, 3, {0, 1, 6, 7}, CHR0, 1, 0}}},
    {"mapper 0 with one PRG bank sees it twice", 0, 1, 1, {
        {-1, 0, {0, 1, 0, 1}, CHR0, 1, 0}}},
    {"MMC1", 1, 8, 4, {
        {-1, 0, {0, 1, 14, 15}, CHR0, 1, 0},
        {0x8000 | SERIAL, 0x1E, {0, 1, 14, 15}, CHR0, 2, 0},
        {0xE000 | SERIAL, 3, {6, 7, 14, 15}, CHR0, 2, 0},
        {0xA000 | SERIAL, 5, {6, 7, 14, 15}, {20, 21, 22, 23, 4, 5, 6, 7}, 2, 0},
        {0xC000 | SERIAL, 2, {6, 7, 14, 15}, {20, 21, 22, 23, 8, 9, 10, 11}, 2, 0},
        // Four bits, then bit 7: the count restarts and only the PRG mode returns to 16 KB at 0x8000.
        {0x8000, 1, {6, 7, 14, 15}, {20, 21, 22, 23, 8, 9, 10, 11}, 2, 0},
        {0x8000, 1, {6, 7, 14, 15}, {20, 21, 22, 23, 8, 9, 10, 11}, 2, 0},
        {0x8000, 0, {6, 7, 14, 15}, {20, 21, 22, 23, 8, 9, 10, 11}, 2, 0},
        {0x8000, 1, {6, 7, 14, 15}, {20, 21, 22, 23, 8, 9, 10, 11}, 2, 0},
        {0x8000, 0x80, {6, 7, 14, 15}, {20, 21, 22, 23, 8, 9, 10, 11}, 2, 0},
        {0xE000 | SERIAL, 1, {2, 3, 14, 15}, {20, 21, 22, 23, 8, 9, 10, 11}, 2, 0},
        // 32 KB mode ignores the low bit of the bank number.
        {0x8000 | SERIAL, 0x00, {2, 3, 14, 15}, {20, 21, 22, 23, 8, 9, 10, 11}, 2, 0x2000},
        {0xE000 | SERIAL, 5, {8, 9, 10, 11}, {20, 21, 22, 23, 8, 9, 10, 11}, 2, 0x2000},
        {0xA000 | SERIAL, 3, {8, 9, 10, 11}, {12, 13, 14, 15, 16, 17, 18, 19}, 2, 0x2000},
        {0x8000 | SERIAL, 0x09, {8, 9, 10, 11}, {12, 13, 14, 15, 16, 17, 18, 19}, 1, 0x2000},
        {0xE000 | SERIAL, 2, {0, 1, 4, 5}, {12, 13, 14, 15, 16, 17, 18, 19}, 1, 0x2000}}},
    {"MMC1 at 512 KB: no switch at 0xC000, the 256 KB block from register 1", 1, 32, 0, {
        {-1, 0, {0, 1, 30, 31}, CHR0, 1, 0},
        {0x8000 | SERIAL, 0x0A, {0, 1, 30, 31}, CHR0, 2, 0},
        {0xE000 | SERIAL, 2, {0, 1, 30, 31}, CHR0, 2, 0},
        {0xA000 | SERIAL, 0x10, {32, 33, 62, 63}, CHR0, 2, 0}}},
    {"MMC1 at 1024 KB: the first register-1 write arms the swap", 1, 64, 0, {
        {-1, 0, {0, 1, 30, 31}, CHR0, 1, 0},
        {0x8000 | SERIAL, 0x1C, {0, 1, 30, 31}, CHR0, 2, 0x2000},
        {0xA000 | SERIAL, 0x10, {0, 1, 30, 31}, CHR0, 2, 0x2000},
        {0xA000 | SERIAL, 0x10, {32, 33, 62, 63}, CHR0, 2, 0x2000}}},
    {"mapper 2 runs from CHR-RAM", 2, 8, 1, {
        {-1, 0, {0, 1, 14, 15}, CHR0, 1, 0},
        {0x8000, 3, {6, 7, 14, 15}, CHR0, 1, 0},
        {0x9000, 0x0B, {6, 7, 14, 15}, CHR0, 1, 0}}},
    {"mapper 2 with three PRG banks", 2, 3, 0, {
        {-1, 0, {0, 1, 4, 5}, CHR0, 1, 0},
        {0x8000, 3, {4, 5, 4, 5}, CHR0, 1, 0},
        {0x8000, 1, {0, 1, 4, 5}, CHR0, 1, 0}}}, // 1 & (P - 1) is 0
    {"mapper 3", 3, 2, 4, {
        {-1, 0, {0, 1, 2, 3}, CHR0, 1, 0},
        {0x8000, 2, {0, 1, 2, 3}, chr8k(2), 1, 0},
        {0xFFFF, 5, {0, 1, 2, 3}, chr8k(1), 1, 0}}},
    {"mapper 3 with CHR-RAM stays in its 8 KB", 3, 2, 0, {
        {0x8000, 5, {0, 1, 2, 3}, CHR0, 1, 0}}},
    {"MMC3", 4, 8, 4, {
        {-1, 0, {14, 15, 14, 15}, CHR0, 1, 0},
        {0x8000, 0x46, {14, 15, 14, 15}, CHR0, 1, 0},
        {0x8001, 3, {14, 15, 3, 15}, CHR0, 1, 0},
        {0x8000, 0x06, {14, 15, 14, 15}, CHR0, 1, 0},
        {0x8001, 5, {5, 15, 14, 15}, CHR0, 1, 0},
        {0x8001, 7, {5, 15, 14, 15}, CHR0, 1, 0},
        {0x8000, 7, {5, 15, 14, 15}, CHR0, 1, 0},
        {0x8001, 9, {5, 9, 14, 15}, CHR0, 1, 0},
        {0x8000, 0x80, {5, 9, 14, 15}, CHR0, 1, 0},
        {0x8001, 6, {5, 9, 14, 15}, {0, 1, 2, 3, 6, 7, 6, 7}, 1, 0},
        {0x8000, 0x82, {5, 9, 14, 15}, {0, 1, 2, 3, 6, 7, 6, 7}, 1, 0},
        {0x8001, 0x1F, {5, 9, 14, 15}, {31, 1, 2, 3, 6, 7, 6, 7}, 1, 0},
        {0x8000, 0x01, {5, 9, 14, 15}, {31, 1, 2, 3, 6, 7, 6, 7}, 1, 0},
        {0x8001, 0x0B, {5, 9, 14, 15}, {31, 1, 10, 11, 6, 7, 6, 7}, 1, 0},
        {0x8000, 0x05, {5, 9, 14, 15}, {31, 1, 10, 11, 6, 7, 6, 7}, 1, 0},
        {0x8001, 0x45, {5, 9, 14, 15}, {31, 1, 10, 11, 6, 7, 6, 5}, 1, 0},
        {0xA000, 1, {5, 9, 14, 15}, {31, 1, 10, 11, 6, 7, 6, 5}, 1, 0},
        {0xA000, 0, {5, 9, 14, 15}, {31, 1, 10, 11, 6, 7, 6, 5}, 2, 0}}},
    {"MMC5", 5, 8, 1, {
        {-1, 0, {12, 13, 14, 15}, CHR0, 1, 0},
        {0x5114, 3, {3, 13, 14, 15}, CHR0, 1, 0},
        {0x5115, 0x13, {3, 4, 14, 15}, CHR0, 1, 0},
        {0x5116, 0x20, {3, 4, 0, 15}, CHR0, 1, 0},
        {0x5105, 1, {3, 4, 0, 15}, CHR0, 2, 0}}},
    {"MMC5 with one PRG bank", 5, 1, 1, {
        {-1, 0, {0, 1, 0, 1}, CHR0, 1, 0}}},
    {"mapper 7", 7, 8, 0, {
        {-1, 0, {0, 1, 14, 15}, CHR0, 1, 0x2000},
        {0x8000, 0x12, {8, 9, 10, 11}, CHR0, 1, 0x2400},
        {0x8000, 0x07, {12, 13, 14, 15}, CHR0, 1, 0x2000}}},
    {"mapper 7 with one PRG bank", 7, 1, 0, {
        {0x8000, 0x13, {0, 1, 0, 1}, CHR0, 1, 0x2400}}},
    {"mapper 8", 8, 8, 4, {
        {-1, 0, {0, 1, 2, 3}, CHR0, 1, 0},
        {0x8000, 0x1B, {6, 7, 2, 3}, chr8k(3), 1, 0}}},
    {"MMC2", 9, 8, 4, {
        {-1, 0, {0, 13, 14, 15}, CHR0, 1, 0},
        {0xA000, 5, {5, 13, 14, 15}, CHR0, 1, 0},
        {0xB000, 3, {5, 13, 14, 15}, {12, 13, 14, 15, 4, 5, 6, 7}, 1, 0},
        {0xD000, 2, {5, 13, 14, 15}, {12, 13, 14, 15, 4, 5, 6, 7}, 1, 0},
        {0xE000, 1, {5, 13, 14, 15}, {12, 13, 14, 15, 4, 5, 6, 7}, 1, 0},
        {0x2007, 0xFD, {5, 13, 14, 15}, {12, 13, 14, 15, 0, 1, 2, 3}, 1, 0},
        {0xD000, 6, {5, 13, 14, 15}, {12, 13, 14, 15, 24, 25, 26, 27}, 1, 0},
        {0x2007, 0xFE, {5, 13, 14, 15}, {12, 13, 14, 15, 4, 5, 6, 7}, 1, 0},
        {0x2007, 0xFD, {5, 13, 14, 15}, {12, 13, 14, 15, 24, 25, 26, 27}, 1, 0},
        {0xF000, 1, {5, 13, 14, 15}, {12, 13, 14, 15, 24, 25, 26, 27}, 2, 0}}},
    {"MMC4", 10, 8, 4, {
        {-1, 0, {12, 13, 14, 15}, CHR0, 1, 0},
        {0xA000, 2, {2, 13, 14, 15}, CHR0, 1, 0},
        {0xB000, 3, {2, 13, 14, 15}, CHR0, 1, 0},
        {0xF000, 1, {2, 13, 14, 15}, CHR0, 2, 0},
        {0x2007, 0xFD, {2, 13, 14, 15}, CHR0, 2, 0}}},
    {"mapper 11", 11, 8, 4, {
        {-1, 0, {0, 1, 14, 15}, CHR0, 1, 0},
        {0x8000, 0x31, {4, 5, 6, 7}, chr8k(3), 1, 0}}},
    {"mapper 15", 15, 8, 0, {
        {-1, 0, {0, 1, 2, 3}, CHR0, 1, 0},
        {0x8000, 0x02, {4, 5, 6, 7}, CHR0, 2, 0},
        {0x8000, 0x42, {4, 5, 6, 7}, CHR0, 1, 0},
        {0x8004, 0x00, {4, 5, 6, 7}, CHR0, 1, 0},
        {0x8002, 0x83, {7, 7, 7, 7}, CHR0, 1, 0},
        {0x8001, 0x01, {7, 7, 2, 3}, CHR0, 1, 0},
        {0x8003, 0x80, {7, 7, 1, 0}, CHR0, 2, 0}}},
    {"mapper 16", 16, 8, 4, {
        {-1, 0, {0, 1, 14, 15}, CHR0, 1, 0},
        {0x8000, 0x23, {8, 9, 14, 15}, chr8k(3), 1, 0}}},
    {"mapper 18", 18, 16, 16, {
        {-1, 0, {0, 1, 30, 31}, CHR0, 1, 0},
        {0x8000, 5, {5, 1, 30, 31}, CHR0, 1, 0},
        {0x8001, 1, {21, 1, 30, 31}, CHR0, 1, 0},
        {0x8002, 3, {21, 3, 30, 31}, CHR0, 1, 0},
        {0x9000, 0x0A, {21, 3, 10, 31}, CHR0, 1, 0},
        {0x9003, 0x0F, {21, 3, 10, 31}, CHR0, 1, 0},
        {0xA000, 7, {21, 3, 10, 31}, {7, 1, 2, 3, 4, 5, 6, 7}, 1, 0},
        {0xA001, 1, {21, 3, 10, 31}, {23, 1, 2, 3, 4, 5, 6, 7}, 1, 0},
        {0xD003, 2, {21, 3, 10, 31}, {23, 1, 2, 3, 4, 5, 6, 0}, 1, 0},
        {0xD002, 9, {21, 3, 10, 31}, {23, 1, 2, 3, 4, 5, 6, 9}, 1, 0},
        {0xF002, 3, {21, 3, 10, 31}, {23, 1, 2, 3, 4, 5, 6, 9}, 1, 0x2000},
        {0xF002, 0, {21, 3, 10, 31}, {23, 1, 2, 3, 4, 5, 6, 9}, 2, 0}}},
    {"mapper 25", 25, 8, 4, {
        {-1, 0, {0, 1, 14, 15}, CHR0, 1, 0},
        {0x8000, 3, {3, 1, 14, 15}, CHR0, 1, 0},
        {0xA000, 0x14, {3, 4, 14, 15}, CHR0, 1, 0},
        {0xB000, 5, {3, 4, 14, 15}, {5, 1, 2, 3, 4, 5, 6, 7}, 1, 0},
        {0xE003, 1, {3, 4, 14, 15}, {5, 1, 2, 3, 4, 5, 6, 0}, 1, 0},
        {0xE002, 6, {3, 4, 14, 15}, {5, 1, 2, 3, 4, 5, 6, 6}, 1, 0},
        {0xB004, 2, {3, 4, 14, 15}, {5, 1, 2, 3, 4, 5, 6, 6}, 1, 0},
        {0x9000, 2, {3, 4, 14, 15}, {5, 1, 2, 3, 4, 5, 6, 6}, 1, 0}}},
    {"mapper 33", 33, 8, 4, {
        {-1, 0, {0, 1, 14, 15}, CHR0, 1, 0},
        {0x8000, 2, {2, 1, 14, 15}, CHR0, 1, 0},
        {0x8001, 0x13, {2, 3, 14, 15}, CHR0, 1, 0},
        {0x8002, 5, {2, 3, 14, 15}, {4, 5, 2, 3, 4, 5, 6, 7}, 1, 0},
        {0x8003, 8, {2, 3, 14, 15}, {4, 5, 8, 9, 4, 5, 6, 7}, 1, 0},
        {0xA002, 31, {2, 3, 14, 15}, {4, 5, 8, 9, 4, 5, 31, 7}, 1, 0},
        {0xA003, 33, {2, 3, 14, 15}, {4, 5, 8, 9, 4, 5, 31, 1}, 1, 0}}},
    {"mapper 34", 34, 8, 4, {
        {-1, 0, {0, 1, 2, 3}, CHR0, 1, 0},
        {0x8000, 1, {4, 5, 6, 7}, CHR0, 1, 0},
        {0x7FFE, 3, {4, 5, 6, 7}, {12, 13, 14, 15, 4, 5, 6, 7}, 1, 0},
        {0x7FFD, 0, {0, 1, 2, 3}, {12, 13, 14, 15, 4, 5, 6, 7}, 1, 0},
        {0x7FFF, 9, {0, 1, 2, 3}, {12, 13, 14, 15, 4, 5, 6, 7}, 1, 0},
        {0x7FFF, 2, {0, 1, 2, 3}, {12, 13, 14, 15, 8, 9, 10, 11}, 1, 0}}},
    {"Rambo", 64, 8, 4, {
        {-1, 0, {15, 15, 15, 15}, CHR0, 1, 0},
        {0x8000, 0x46, {14, 15, 15, 15}, CHR0, 1, 0},
        {0x8001, 3, {14, 3, 15, 15}, CHR0, 1, 0},
        {0x8000, 0x0F, {14, 3, 14, 15}, CHR0, 1, 0},
        {0x8001, 5, {14, 3, 5, 15}, CHR0, 1, 0},
        {0x8000, 0x08, {14, 3, 5, 15}, CHR0, 1, 0},
        {0x8001, 9, {14, 3, 5, 15}, {0, 9, 2, 3, 4, 5, 6, 7}, 1, 0},
        {0x8001, 2, {14, 3, 5, 15}, {0, 9, 2, 3, 4, 5, 6, 7}, 1, 0},
        {0xA000, 0, {14, 3, 5, 15}, {0, 9, 2, 3, 4, 5, 6, 7}, 2, 0}}},
    {"mapper 65", 65, 8, 4, {
        {-1, 0, {0, 1, 14, 15}, CHR0, 1, 0},
        {0x8000, 2, {2, 1, 14, 15}, CHR0, 1, 0},
        {0xA000, 3, {2, 3, 14, 15}, CHR0, 1, 0},
        {0xB005, 17, {2, 3, 14, 15}, {0, 1, 2, 3, 4, 17, 6, 7}, 1, 0}}},
    {"mapper 66", 66, 8, 4, {
        {-1, 0, {0, 1, 2, 3}, CHR0, 1, 0},
        {0x8000, 0x12, {4, 5, 6, 7}, chr8k(2), 1, 0}}},
    {"mapper 68", 68, 8, 4, {
        {-1, 0, {0, 1, 14, 15}, CHR0, 1, 0},
        {0x8000, 3, {0, 1, 14, 15}, {6, 7, 2, 3, 4, 5, 6, 7}, 1, 0},
        {0xB000, 1, {0, 1, 14, 15}, {6, 7, 2, 3, 4, 5, 2, 3}, 1, 0},
        {0xE000, 0x11, {0, 1, 14, 15}, {6, 7, 2, 3, 4, 5, 2, 3}, 2, 0x2000},
        {0xE000, 0x10, {0, 1, 14, 15}, {6, 7, 2, 3, 4, 5, 2, 3}, 1, 0x2400},
        {0xE000, 0x01, {0, 1, 14, 15}, {6, 7, 2, 3, 4, 5, 2, 3}, 2, 0},
        {0xF000, 3, {6, 7, 14, 15}, {6, 7, 2, 3, 4, 5, 2, 3}, 2, 0}}},
    {"mapper 69", 69, 8, 4, {
        {-1, 0, {0, 1, 14, 15}, CHR0, 1, 0},
        {0x8000, 3, {0, 1, 14, 15}, CHR0, 1, 0},
        {0xFFDE, 2, {0, 1, 4, 5}, CHR0, 1, 0}}},
    {"mapper 71", 71, 8, 4, {
        {-1, 0, {0, 1, 14, 15}, CHR0, 1, 0},
        {0xC000, 2, {4, 5, 14, 15}, CHR0, 1, 0}}},
    {"mapper 78", 78, 8, 4, {
        {-1, 0, {0, 1, 14, 15}, CHR0, 1, 0},
        {0x8000, 0x21, {2, 3, 14, 15}, chr8k(2), 1, 0}}},
    {"mapper 79", 79, 2, 4, {
        {-1, 0, {0, 1, 2, 3}, CHR0, 1, 0},
        {0x6000, 3, {0, 1, 2, 3}, CHR0, 1, 0},
        {0x6100, 2, {0, 1, 2, 3}, chr8k(2), 1, 0},
        {0x8000, 1, {0, 1, 2, 3}, chr8k(2), 1, 0}}},
};

// Must not be called for a reset row: -1 has every bit set, SERIAL included, and would be sent as
// five writes to 0xFFFF. The caller filters these out.
void write_step(const Step& s) {
    const int address = s.address & 0xFFFF;
    if (s.address & SERIAL) {
        // The lowest bit goes first, and the fifth write completes the value: 0x1E is sent as 0,
        // 1, 1, 1, 1. Each byte written is 0 or 1, so bit 7, which restarts the count, stays
        // clear.
        for (int bit = 0; bit < 5; bit++) cpu_writemem16(address, (s.data >> bit) & 1);
    } else {
        // The MMC1 rows without SERIAL also come here, one bit at a time, to build a sequence that
        // a write of 0x80 then breaks off.
        cpu_writemem16(address, s.data);
    }
}

// Each case gets a new machine, but its steps do not. Failed comparisons are EXPECTs, so one wrong
// step does not hide the later ones; only an image that fails to load ends the whole test.
TEST(Mappers, EveryMapperSwitchesPrgSlotsAndChrWindowsAsItsRegistersSay) {
    for (const MapperCase& c : cases) {
        // The loader's and the no-mapper notices are checked with the loader.
        testing::internal::CaptureStdout();
        // start also runs the machine's reset, so a row with address -1 sees the layout before any
        // register has been touched.
        const int loaded = nestest::start(nestest::numbered_image(c.mapper, c.prg16, c.chr8));
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(loaded, 0) << c.name;
        int n = 0;
        for (const Step& s : c.steps) {
            char where[96];
            // Names the case, the step counted from 0 and the write in hexadecimal, since a bare
            // array mismatch would not tell which row failed. A reset row appears as ffff <- 00,
            // and an overlong name is cut to fit the buffer.
            std::snprintf(where, sizeof where, "%s, step %d (%04x <- %02x)", c.name, n++, s.address & 0xFFFF,
                          s.data);
            // A write may print a notice, as mapper 0 does for one to 0x8000. The capture is
            // closed before the comparisons, so that their failure messages are not swallowed with
            // it.
            testing::internal::CaptureStdout();
            if (s.address >= 0) write_step(s);
            testing::internal::GetCapturedStdout();
            std::array<int, 4> prg;
            // Reads the first byte of each 8 KB slot, which is the bank's own number. The largest
            // image here has 64 * 2 = 128 banks, so the numbers fit in a byte.
            for (int slot = 1; slot <= 4; slot++) prg[slot - 1] = nestest::prg_bank(slot);
            std::array<int, 8> chr;
            // nes_vram counts in tiles of 16 bytes, and 1 KB holds 64 of them: a window starting
            // at tile 1280 shows 1 KB bank 20. Only the start of each window is compared, not the
            // CHR bytes behind it.
            for (int k = 0; k < 8; k++) chr[k] = nes_vram[k] / 64;
            EXPECT_EQ(prg, s.prg) << where;
            EXPECT_EQ(chr, s.chr) << where;
            EXPECT_EQ(Mirroring, s.mirroring) << where;
            EXPECT_EQ(PPU_one_screen, s.one_screen) << where;
        }
        nestest::stop();
    }
}

// The address lies below the PRG slots, in RAM that the program can read back, so the handler has
// to do both jobs: keep the byte and switch the window. A handler that only switched banks would
// pass the mapper 34 case above and fail here.
TEST(Mappers, ABatteryWindowRegisterAlsoStoresTheByte) {
    ASSERT_EQ(nestest::start(nestest::numbered_image(34, 8, 4)), 0);
    cpu_writemem16(0x7FFE, 3);
    EXPECT_EQ(cpu_readmem16(0x7FFE), 3);
    // The register selects 4 KB banks of 256 tiles, so 3 starts at tile 768, which is 1 KB bank 12
    // in the table's units.
    EXPECT_EQ(nes_vram[0], 3 * 256);
    nestest::stop();
}

// The lines (of one frame's 262 calls) on which nes_interrupt asks for an IRQ.
std::vector<int> irq_lines() {
    std::vector<int> lines;
    // One whole frame, which brings current_scanline back to where it began. A counter that needs
    // more than 262 lines therefore shows as no line at all.
    for (int call = 0; call < 262; call++) {
        // Read before the call, because nes_interrupt moves current_scanline on; reading it
        // afterwards would report each IRQ one line late.
        const int line = current_scanline;
        // A return of 1 asks for an IRQ and 2 for the NMI of vertical blank, which must not be
        // counted here.
        if (nes_interrupt() == 1) lines.push_back(line);
    }
    return lines;
}

// Each row lists every line on which an IRQ is expected, so a counter that fired a second time in
// the frame would fail too.
TEST(Mappers, ScanlineCountersRaiseTheIrqOnTheLineTheyReachZero) {
    const struct {
        const char* name;
        int mapper;
        std::vector<std::pair<int, int>> writes;
        std::vector<int> lines;
    } counters[] = {
        {"MMC3 at 1: the end of the next line", 4, {{0xC000, 1}, {0xE001, 0}}, {0}},
        {"MMC3 at 2", 4, {{0xC000, 2}, {0xE001, 0}}, {1}},
        {"MMC3 at 0 goes negative and never fires", 4, {{0xC000, 0}, {0xE001, 0}}, {}},
        {"MMC3 latch copied by 0xE000, which disables", 4, {{0xC001, 5}, {0xE000, 0}}, {}},
        {"MMC3 latch then enable", 4, {{0xC001, 5}, {0xE000, 0}, {0xE001, 0}}, {4}},
        {"mapper 18 after 16 lines", 18, {{0xE000, 0x10}, {0xE001, 0x00}, {0xF001, 1}}, {15}},
        {"mapper 18 high byte", 18, {{0xE000, 0x00}, {0xE001, 0x01}, {0xF000, 1}}, {}},
        {"mapper 18 disabled", 18, {{0xE000, 0x10}, {0xF001, 0}}, {}},
    };
    for (const auto& c : counters) {
        // A new machine for each row puts the scanline back at 0 and drops the counter, latch and
        // enable state of the row before.
        ASSERT_EQ(nestest::start(nestest::numbered_image(c.mapper, 8, 4)), 0) << c.name;
        // The order of the writes is part of the case. For MMC3, 0xE000 copies the latch but also
        // disables the counter, so 0xE001 has to follow it before an IRQ can come.
        for (auto [address, data] : c.writes) cpu_writemem16(address, data);
        EXPECT_EQ(irq_lines(), c.lines) << c.name;
        nestest::stop();
    }
}

} // namespace

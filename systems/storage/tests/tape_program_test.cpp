// A Z80 program saves a named recording on each home computer's cassette,
// once as it is and once reading the port after every byte: both runs leave
// the one file the recording names, byte for byte the same.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/driver.h"
#include "cpu/z80/tests/testmachine.h"
#include "systems/cgenie/cgenie_storage.h"
#include "systems/storage/cassette.h"
#include "systems/storage/tests/hostfiles.h"
#include "systems/trs80/trs80_storage.h"

using storagetest::Bytes;

namespace {

// The program runs in slices of this many cycles; program_clock needs the same number to tell how
// far into a slice the processor is.
constexpr int SLICE = 10000;
int clock_base;
// Cycles since the run began: whole finished slices plus the part of the current one already used,
// as Z80_ICount counts down from SLICE. With clock_base at 20000 and 9400 cycles left, the time is
// 20600.
int program_clock() { return clock_base + (SLICE - Z80_ICount); }

bool trs80_deck;
uint8_t cgenie_level;

int port_in(int port) {
    // Only the low byte of the port address is decoded, so the upper half the Z80 puts on the bus
    // doesn't matter. Ports other than 0xFF read as 0xFF.
    if ((port & 0xFF) == 0xFF) return trs80_deck ? trs80::tape_port_ff_r() : cgenie::tape_get_bit();
    return 0xFF;
}

void port_out(int port, int value) {
    if ((port & 0xFF) != 0xFF) return;
    if (trs80_deck) {
        // The TRS-80 side gets each write as it is, while the Colour Genie side is told only of
        // changes of bit 0. Writing 1, 1, 0 from level 0 therefore gives two tape_put_bit calls,
        // not three.
        trs80::tape_port_ff_w(value);
    } else if ((value & 1) != cgenie_level) {
        cgenie_level = static_cast<uint8_t>(value & 1);
        cgenie::tape_put_bit();
    }
}

Bytes program() { return storagetest::read_file(std::string(STORAGE_PROGRAMS) + "/tapeprog.bin"); }

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The files the program leaves in the system's data directory.
struct Saved {
    std::vector<std::string> names;
    Bytes file;
};

// Runs the program once on a fresh host directory and returns what it saved. The parameters go
// into RAM at 0x5000-0x5005 and the bytes to send at 0x6000, so both must be there before the
// first slice. `polls` is the only difference between the two runs the test compares.
Saved save(const char* system, const Bytes& sent, int polls) {
    storagetest::HostFiles host(system);
    SystemDriver game{};
    game.name = system;
    z80test::machine_start(0, port_in, port_out);
    Machine->gamedrv = &game;
    trs80_deck = std::strcmp(system, "trs80") == 0;
    cgenie_level = 0;
    uint8_t* ram = z80test::ram();
    const Bytes code = program();
    EXPECT_FALSE(code.empty());
    std::memcpy(ram, code.data(), code.size());
    // The Colour Genie's short/full line: (25 + 25) x 12 = 600 cycles.
    ram[0x4310] = 25;
    ram[0x4311] = 25;
    const int half = trs80_deck ? 48 : 11; // about 1310 and 350 cycles a half-bit
    ram[0x5000] = trs80_deck ? 1 : 0;
    ram[0x5001] = static_cast<uint8_t>(polls);
    ram[0x5002] = static_cast<uint8_t>(half);
    ram[0x5003] = 0;
    // The length goes in low byte first. The TRS-80 case sends 32 + 2 + 6 + 40 = 80 bytes, stored
    // as 0x50, 0x00.
    ram[0x5004] = static_cast<uint8_t>(sent.size());
    ram[0x5005] = static_cast<uint8_t>(sent.size() >> 8);
    std::memcpy(ram + 0x6000, sent.data(), sent.size());

    tape_clock = program_clock;
    clock_base = 0;
    Z80_Reset(nullptr);
    Z80_RegisterSet r = z80test::get_regs();
    r.RequestingDevice = r.ServicedDevice = -1;
    z80test::set_regs(r);
    // The bound of 5000 slices, 50 million cycles, ends the loop if the program never halts; the
    // check below then reports it. clock_base moves on only after a slice, because program_clock
    // adds the running slice's share itself.
    for (int slice = 0; slice < 5000 && !z80test::get_regs().HALT; ++slice) {
        Z80_Execute(SLICE);
        clock_base += SLICE;
    }
    EXPECT_TRUE(z80test::get_regs().HALT) << "the program ran to its end";
    // The end of the run closes both sides.
    if (trs80_deck)
        trs80::tape_put_close();
    else
        cgenie::tape_put_close();
    EXPECT_EQ(host.open_now, 0);
    z80test::machine_stop();
    Machine->gamedrv = nullptr;
    Saved s{host.names(), {}};
    // The contents are read only when exactly one file was left. Otherwise `file` stays empty and
    // the comparison with the expected bytes fails as well as the one of the names.
    if (s.names.size() == 1) s.file = host.get(s.names[0]);
    return s;
}

TEST(TapeProgram, ReadingThePortWhileSavingLeavesTheRecordingWhole) {
    Bytes data(40);
    // The step 37 is odd, so the 40 values all differ even after the cut to a byte (i = 7 gives
    // 264, stored as 8), and a lost or swapped byte shows.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 5);
    const Bytes name = {'H', 'V', 'T', 'E', 'S', 'T'};
    struct Case {
        const char* system;
        Bytes sent;
        Bytes file;
    } cases[] = {
        {"cgenie", cat(cat(cat(Bytes(16, 0xAA), {0x66, 'U'}), name), cat({'<'}, data)),
         cat(cat(cat({0x66, 'U'}, name), {'<'}), data)},
        {"trs80", cat(cat(cat(Bytes(32, 0x00), {0xA5, 0x55}), name), data),
         cat(cat(cat(Bytes(256, 0x00), {0xA5, 0x55}), name), data)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        const Saved plain = save(c.system, c.sent, 0);
        const Saved polled = save(c.system, c.sent, 2);
        EXPECT_EQ(plain.names, std::vector<std::string>{"HVTEST.cas"});
        EXPECT_EQ(plain.file, c.file);
        EXPECT_EQ(polled.names, plain.names);
        EXPECT_EQ(polled.file, plain.file);
    }
}

} // namespace

// The CMD loaders of both home computers: a program assembled here runs on
// the Z80 test machine over stand-in ROMs, and a table of record cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "cpu/z80/tests/testmachine.h"
#include "host/osdepend.h"
#include "systems/cgenie/cgenie_storage.h"
#include "systems/storage/tests/hostfiles.h"
#include "systems/trs80/trs80_storage.h"

using storagetest::Bytes;

namespace {

enum System { CGENIE, TRS80 };

// Every byte of memory numbered, then the stand-in ROM: the TRS-80's starts
// DI, XOR A, JP 0x3000 and has known bytes where the work area comes from;
// the Colour Genie's jumps to 0x0115, where a program is patched in.
Bytes base_image(System s) {
    Bytes m(0x10000);
    // Neighbouring bytes differ by 13 and the same offset one page up differs by 1 (0x0001 holds
    // 0x0D, 0x0101 holds 0x0E), so a store that lands a byte or a page off shows in a comparison.
    for (size_t a = 0; a < m.size(); ++a) m[a] = static_cast<uint8_t>(a * 13 + (a >> 8));
    if (s == TRS80) {
        const uint8_t start[] = {0xF3, 0xAF, 0xC3, 0x00, 0x30};
        std::memcpy(m.data(), start, sizeof start);
        // A HALT where the reset jump leads: unless the loader patches the entry, the CPU stops
        // here.
        m[0x3000] = 0x76;
        for (int i = 0; i < 54; ++i) m[0x06D2 + i] = static_cast<uint8_t>(0xA0 + i);
        for (int i = 0; i < 39; ++i) m[0x18F7 + i] = static_cast<uint8_t>(0x10 + i);
    } else {
        const uint8_t start[] = {0xC3, 0x15, 0x01};
        std::memcpy(m.data(), start, sizeof start);
        m[0x0115] = 0x76;
    }
    return m;
}

// The TRS-80's BASIC work area, as the ROM would have left it.
void work_area(Bytes& m) {
    for (int i = 0; i < 54; ++i) m[0x4000 + i] = m[0x06D2 + i];
    for (int i = 0; i < 39; ++i) m[0x4036 + i] = 0;
    for (int i = 0; i < 39; ++i) m[0x4080 + i] = m[0x18F7 + i];
    m[0x41E5] = 0x3A;
    m[0x41E6] = 0x00;
    m[0x41E7] = 0x2C;
    // Low byte first: the pointer 0x41E8.
    m[0x40A7] = 0xE8;
    m[0x40A8] = 0x41;
    // 28 entries of JP 0x012D fill 0x4152 to 0x41A5; the 21 RET entries after them run from 0x41A6
    // to 0x41E4, just below the three bytes set at 0x41E5.
    for (int i = 0; i < 28; ++i) {
        m[0x4152 + 3 * i] = 0xC3;
        m[0x4153 + 3 * i] = 0x2D;
        m[0x4154 + 3 * i] = 0x01;
    }
    for (int i = 0; i < 21; ++i) {
        m[0x41A6 + 3 * i] = 0xC9;
        m[0x41A7 + 3 * i] = 0x00;
        m[0x41A8 + 3 * i] = 0x00;
    }
}

class Cmd : public ::testing::Test {
protected:
    void SetUp() override { z80test::machine_start(0, nullptr, nullptr); }
    void TearDown() override {
        z80test::machine_stop();
        EXPECT_EQ(host.open_now, 0);
    }
    // Loads `file` over the system's base image; the loader's result.
    int load(System s, const Bytes& file) {
        // The whole 64 KB is rewritten before each load, so nothing stored by an earlier case can
        // satisfy a later one.
        const Bytes base = base_image(s);
        std::memcpy(z80test::ram(), base.data(), base.size());
        host.serve_memory("prog.cmd", file);
        HostFile* f = osd_fopen(s == TRS80 ? "trs80" : "cgenie", "prog.cmd", 6, 0);
        EXPECT_NE(f, nullptr);
        const int result = s == TRS80 ? trs80_cmd_load(f) : cgenie_cmd_load(f);
        // Closed whatever the loader returned, since TearDown expects no file left open.
        osd_fclose(f);
        return result;
    }
    Bytes memory() const { return Bytes(z80test::ram(), z80test::ram() + 0x10000); }

    storagetest::HostFiles host;
};

TEST_F(Cmd, AnAssembledProgramLoadsAndRunsOnBothSystems) {
    const Bytes program = storagetest::read_file(STORAGE_PROGRAMS "/cmdprog.bin");
    ASSERT_FALSE(program.empty());
    for (System s : {TRS80, CGENIE}) {
        SCOPED_TRACE(s == TRS80 ? "trs80" : "cgenie");
        ASSERT_EQ(load(s, program), 0);
        const Bytes loaded = memory();
        Bytes expected = base_image(s);
        if (s == TRS80) {
            work_area(expected);
            // These two bytes are the operand of the JP at 0x0002, low byte first, so the jump now
            // leads to 0x5200 instead of 0x3000.
            expected[3] = 0x00; // the reset jump goes to the program
            expected[4] = 0x52;
            for (int i = 0; i < 8; ++i) expected[0x3C00 + i] = static_cast<uint8_t>(0xC8 + i);
        } else {
            // The HALT at 0x0115 becomes JP 0x5200.
            expected[0x0115] = 0xC3;
            expected[0x0116] = 0x00;
            expected[0x0117] = 0x52;
        }
        // The lowest address a load block may change on each system. The TRS-80 comparison goes
        // eight bytes further, to take in the bytes 0xC8 to 0xCF expected at 0x3C00.
        const uint32_t bound = s == TRS80 ? 0x3C00 : 0x4000;
        EXPECT_TRUE(std::equal(loaded.begin(), loaded.begin() + bound + (s == TRS80 ? 8 : 0), expected.begin()))
            << "memory below the bound is the ROM's, patched only at the entry";
        for (int i = 0; i < 256; ++i) EXPECT_EQ(loaded[0x5300 + i], i);
        EXPECT_EQ(loaded[0x5400], 0x5A);
        if (s == TRS80) {
            EXPECT_TRUE(std::equal(loaded.begin() + 0x4000, loaded.begin() + 0x4200, expected.begin() + 0x4000))
                << "the BASIC work area";
        }

        Z80_Reset(nullptr);
        Z80_RegisterSet r = z80test::get_regs();
        r.RequestingDevice = r.ServicedDevice = -1;
        z80test::set_regs(r);
        // A sixtieth of a second at 1.796 MHz, 29933 cycles, in which the program must have
        // written its OK.
        Z80_Execute(1796000 / 60);
        EXPECT_EQ(z80test::ram()[0x5500], 'O');
        EXPECT_EQ(z80test::ram()[0x5501], 'K');
    }
}

// The first address where two images differ, or -1.
long first_difference(const Bytes& a, const Bytes& b) {
    // The four-iterator form stops at the shorter image, so when one is a prefix of the other the
    // result is the shorter length, not -1.
    auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return m.first == a.end() && m.second == b.end() ? -1 : m.first - a.begin();
}

// Bytes expected in memory from `address` on, laid over the base image.
struct Store {
    uint32_t address;
    Bytes bytes;
};

struct RecordCase {
    const char* name;
    System system;
    Bytes file;
    std::vector<Store> stores; // beyond the work area
};

// `length` goes into the record as given and `data` is the number of bytes that really follow, so
// the two can disagree to make a block cut short. The data counts up from `first`, wrapping after
// 255.
Bytes block(uint8_t type, uint8_t length, uint16_t address, size_t data, uint8_t first = 1) {
    Bytes b = {type, length, static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(address >> 8)};
    for (size_t i = 0; i < data; ++i) b.push_back(static_cast<uint8_t>(first + i));
    return b;
}
// The same sequence as a block's data: run_of(16, 17) is the second half of a 32-byte block that
// starts at 1.
Bytes run_of(size_t n, uint8_t first) {
    Bytes b;
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(first + i));
    return b;
}
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Cmd, RecordsOfEveryKind) {
    // A load block's length byte counts its two address bytes as well, modulo 256: 34 means 32
    // data bytes, 2 means 256 and 0 means 254. A cassette block's length is the data alone. From
    // 0x3FF0, 16 of 32 bytes fall below 0x4000, so the first one kept is number 17.
    const RecordCase cases[] = {
        {"length byte 2 carries 256 bytes", CGENIE, block(0x01, 0x02, 0x6000, 256), {{0x6000, run_of(256, 1)}}},
        {"length byte 0 carries 254", TRS80, block(0x07, 0x00, 0x6000, 254), {{0x6000, run_of(254, 1)}}},
        {"an empty cassette block skips its checksum", TRS80,
         cat(cat(block(0x3C, 0, 0x6000, 0), {0xEE}), block(0x01, 3, 0x6100, 1)), {{0x6100, {1}}}},
        {"a Colour Genie block from 0x3FF0 keeps what lies above 0x4000", CGENIE, block(0x01, 34, 0x3FF0, 32),
         {{0x4000, run_of(16, 17)}}},
        {"a Colour Genie block past 0xFFFF stores nothing beyond", CGENIE, block(0x01, 34, 0xFFF0, 32),
         {{0xFFF0, run_of(16, 1)}}},
        {"a TRS-80 block past 0xFFFF wraps below its bound", TRS80, block(0x01, 34, 0xFFF0, 32),
         {{0xFFF0, run_of(16, 1)}}},
        {"an entry record on the Colour Genie", CGENIE, {0x78, 0x00, 0x52, 0x00}, {{0x0115, {0xC3, 0x00, 0x52}}}},
        {"an entry record on the TRS-80", TRS80, {0x78, 0x00, 0x52, 0x00}, {{0x0003, {0x00, 0x52}}}},
        {"every entry record patches again", TRS80, {0x78, 0x00, 0x52, 0x02, 0x09, 0x34, 0x12},
         {{0x0003, {0x34, 0x12}}}},
        {"a cassette block cut by the end of the file", TRS80, block(0x3C, 20, 0x6000, 5), {{0x6000, run_of(5, 1)}}},
        {"a cassette block whose data ends the file", TRS80, block(0x3C, 5, 0x6000, 5), {{0x6000, run_of(5, 1)}}},
        {"a load block cut short", CGENIE, block(0x01, 10, 0x6000, 3), {{0x6000, run_of(3, 1)}}},
        {"three bytes are no record", TRS80, {0x78, 0x00, 0x52}, {}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Files cut in the middle of a record must also report 0, keeping what was stored before
        // the cut.
        ASSERT_EQ(load(c.system, c.file), 0);
        Bytes expected = base_image(c.system);
        if (c.system == TRS80) work_area(expected);
        for (const Store& st : c.stores) std::memcpy(expected.data() + st.address, st.bytes.data(), st.bytes.size());
        // All 64 KB are compared, so a store outside the listed places fails the case too, and the
        // failure prints its address.
        EXPECT_EQ(first_difference(memory(), expected), -1);
    }
}

TEST_F(Cmd, ATrs80FileOfSixtyFourKilobytesLoadsNothing) {
    Bytes file;
    while (file.size() < 0x10000) file = cat(file, block(0x01, 0x02, 0x6000, 256));
    // A block is 260 bytes, so the loop stops at 253 blocks, 65780 bytes. The cut leaves 252 whole
    // blocks and 16 bytes of the last; the size, 65536, is 0 when held in 16 bits.
    file.resize(0x10000);
    ASSERT_EQ(load(TRS80, file), 0);
    Bytes expected = base_image(TRS80);
    work_area(expected);
    EXPECT_EQ(first_difference(memory(), expected), -1);
    // The Colour Genie counts in 32 bits and loads it.
    ASSERT_EQ(load(CGENIE, file), 0);
    // Each block starts its data with 1, while the base image has 0x60 here, so the value can only
    // come from the load.
    EXPECT_EQ(memory()[0x6000], 1);
}

} // namespace

/*
 * Checks the Z80 core against table rows. The row's "before" text is split into key and value
 * pairs that fill a register record, memory and the port input; after one Z80_Execute call the
 * "after" pairs are compared with what the core left. field_of resolves register names for both
 * sides, so setting and checking agree on the bits a name covers. The rows of one run_rows call
 * share a machine, which is why memory, registers and the port log are reset before each.
 */
#include "cpu/z80/tests/z80_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/driver.h"
#include "core/memory.h"
#include "cpu/z80/tests/testmachine.h"

namespace z80test {

std::string io_log;
int io_in_value;

namespace {

// Entries are separated by one space with none in front of the first, so the log can be compared
// directly with the text of an io="..." check.
int row_in(int port) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%sr%04X", io_log.empty() ? "" : " ", port);
    io_log += buf;
    return io_in_value;
}
void row_out(int port, int value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%sw%04X=%02X", io_log.empty() ? "" : " ", port, value & 0xFF);
    io_log += buf;
}

// The slot of a register name in the record, with the width of the field.
struct Field {
    uint32_t* slot;
    int shift; // 8 for the high byte, 0 for the low byte or a whole slot
    uint32_t mask;
};

// Finds the bits a register name stands for by trying the byte, word and integer tables in turn.
// The tables hold pointers to members, so they work on whichever record is passed. An unknown name
// returns false and leaves f untouched.
bool field_of(Z80_RegisterSet& r, const std::string& k, Field& f) {
    // The integer fields are signed, but Field handles one slot type; C++ allows an int32_t to be
    // accessed as uint32_t.
    auto u = [](int32_t& x) { return reinterpret_cast<uint32_t*>(&x); };
    struct Byte {
        const char* name;
        uint32_t Z80_RegisterSet::*slot;
        int shift;
    };
    static const Byte bytes[] = {{"A", &Z80_RegisterSet::AF, 8}, {"F", &Z80_RegisterSet::AF, 0},
                                 {"B", &Z80_RegisterSet::BC, 8}, {"C", &Z80_RegisterSet::BC, 0},
                                 {"D", &Z80_RegisterSet::DE, 8}, {"E", &Z80_RegisterSet::DE, 0},
                                 {"H", &Z80_RegisterSet::HL, 8}, {"L", &Z80_RegisterSet::HL, 0},
                                 {"IXH", &Z80_RegisterSet::IX, 8}, {"IXL", &Z80_RegisterSet::IX, 0},
                                 {"IYH", &Z80_RegisterSet::IY, 8}, {"IYL", &Z80_RegisterSet::IY, 0}};
    for (const auto& b : bytes)
        if (k == b.name) {
            // Byte registers share a slot with their partner: "A" is bits 8-15 of AF, "F" bits
            // 0-7.
            f = {&(r.*b.slot), b.shift, 0xFF};
            return true;
        }
    struct Word {
        const char* name;
        uint32_t Z80_RegisterSet::*slot;
    };
    static const Word words[] = {{"AF", &Z80_RegisterSet::AF},   {"BC", &Z80_RegisterSet::BC},
                                 {"DE", &Z80_RegisterSet::DE},   {"HL", &Z80_RegisterSet::HL},
                                 {"IX", &Z80_RegisterSet::IX},   {"IY", &Z80_RegisterSet::IY},
                                 {"SP", &Z80_RegisterSet::SP},   {"PC", &Z80_RegisterSet::PC},
                                 {"AF'", &Z80_RegisterSet::AF2}, {"BC'", &Z80_RegisterSet::BC2},
                                 {"DE'", &Z80_RegisterSet::DE2}, {"HL'", &Z80_RegisterSet::HL2}};
    for (const auto& w : words)
        if (k == w.name) {
            f = {&(r.*w.slot), 0, 0xFFFF};
            return true;
        }
    struct Int {
        const char* name;
        int32_t Z80_RegisterSet::*slot;
    };
    static const Int ints[] = {{"I", &Z80_RegisterSet::I},          {"IM", &Z80_RegisterSet::IM},
                               {"IFF1", &Z80_RegisterSet::IFF1},    {"IFF2", &Z80_RegisterSet::IFF2},
                               {"HALT", &Z80_RegisterSet::HALT},    {"R", &Z80_RegisterSet::R},
                               {"RW", &Z80_RegisterSet::RWritten},  {"PEND", &Z80_RegisterSet::PendingIrqNmi},
                               {"VEC", &Z80_RegisterSet::IrqVector}};
    for (const auto& i : ints)
        if (k == i.name) {
            f = {u(r.*i.slot), 0, 0xFFFFFFFF};
            return true;
        }
    return false;
}

// Splits "IFF1=1 IM=1" into {IFF1, 1} and {IM, 1}, keeping the order of the text. Null or blank
// text gives an empty list. Each item must contain an '=', and an opening quote needs its closing
// one.
std::vector<std::pair<std::string, std::string>> assignments(const char* text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::string s = text ? text : "";
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        if (i >= s.size()) break;
        size_t eq = s.find('=', i);
        std::string key = s.substr(i, eq - i), value;
        i = eq + 1;
        // Quotes let a value hold spaces and further '=' signs, as in io="r1234 w0110=05".
        if (i < s.size() && s[i] == '"') {
            size_t end = s.find('"', i + 1);
            value = s.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            size_t end = s.find(' ', i);
            if (end == std::string::npos) end = s.size();
            value = s.substr(i, end - i);
            i = end;
        }
        out.push_back({key, value});
    }
    return out;
}

// Register, memory and port values are hexadecimal without a prefix; the counts (cyc, icount, dR)
// go through std::stoi and are decimal.
uint32_t hex(const std::string& v) { return static_cast<uint32_t>(std::stoul(v, nullptr, 16)); }

} // namespace

void run_rows(const std::vector<Row>& rows) {
    machine_start(CPU_FLAG_16BIT_PORTS, row_in, row_out);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint8_t* mem = ram();
        // Bytes left by the previous row would otherwise be visible to this one.
        std::memset(mem, 0, 0x10000);
        io_log.clear();
        io_in_value = 0;
        Z80_RegisterSet r{};
        r.PC = 0x1000;
        r.SP = 0xF000;
        r.RequestingDevice = r.ServicedDevice = -1;
        // A register assignment replaces just the bits under its mask: with AF at 0x0034, A=12
        // gives 0x1234. Byte halves can therefore be set in either order, while a later AF=
        // overwrites both. For memory, the brackets are stripped from the key and the address
        // inside is parsed as hex.
        for (auto& [k, v] : assignments(row.before)) {
            Field f;
            if (k == "in") io_in_value = static_cast<int>(hex(v));
            else if (k[0] == '[') mem[hex(k.substr(1, k.size() - 2)) & 0xFFFF] = static_cast<uint8_t>(hex(v));
            else if (field_of(r, k, f)) *f.slot = (*f.slot & ~(f.mask << f.shift)) | ((hex(v) & f.mask) << f.shift);
            else ADD_FAILURE() << "unknown field " << k;
        }
        // Stored after the assignments, so a PC given there is honoured and program bytes win over
        // a memory assignment to the same address. Addresses wrap from 0xFFFF to 0.
        for (size_t i = 0; i < row.program.size(); ++i) mem[(r.PC + i) & 0xFFFF] = row.program[i];
        // Kept so that dR can report the advance of R and not its final value.
        const int32_t r0 = r.R;
        set_regs(r);
        int cycles = Z80_Execute(row.budget);
        Z80_RegisterSet g = get_regs();
        // Keys with a meaning of their own are tried before the register names. LR joins the low
        // seven bits of R with bit 7 of RWritten: R=05 and RW=80 give 85.
        for (auto& [k, v] : assignments(row.after)) {
            Field f;
            if (k == "cyc") EXPECT_EQ(cycles, std::stoi(v)) << "cycles";
            else if (k == "icount") EXPECT_EQ(Z80_ICount, std::stoi(v)) << "Z80_ICount";
            else if (k == "dR") EXPECT_EQ(g.R - r0, std::stoi(v)) << "refresh counter advance";
            else if (k == "LR") EXPECT_EQ(static_cast<uint32_t>((g.R & 0x7F) | (g.RWritten & 0x80)), hex(v)) << "LD A,R view";
            else if (k == "io") EXPECT_EQ(io_log, v) << "port accesses";
            else if (k == "PPC") EXPECT_EQ(previouspc, static_cast<int>(hex(v))) << "previouspc";
            else if (k[0] == '[') EXPECT_EQ(mem[hex(k.substr(1, k.size() - 2)) & 0xFFFF], hex(v)) << "memory " << k;
            else if (field_of(g, k, f)) EXPECT_EQ((*f.slot >> f.shift) & f.mask, hex(v)) << k;
            else ADD_FAILURE() << "unknown field " << k;
        }
    }
    machine_stop();
}

} // namespace z80test

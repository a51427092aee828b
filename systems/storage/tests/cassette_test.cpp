// The virtual cassettes on a cycle counter of the test's own: recordings
// composed as edges from the half-bit code, files played back by polling at a
// fixed period and decoded here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/tests/testkit.h"
#include "systems/cgenie/cgenie_storage.h"
#include "systems/storage/cassette.h"
#include "systems/storage/tests/fixtures.h"
#include "systems/storage/tests/hostfiles.h"
#include "systems/trs80/trs80_storage.h"

using storagefix::Bytes;

namespace {

uint32_t now;
int fake_clock() { return static_cast<int>(now); }

constexpr uint32_t CG_HALF = 200;    // RAM 0x4312 = 20
constexpr uint32_t TRS_HALF = 1400;  // the TRS-80 writer's short/full line is 2000
constexpr uint32_t TRS_PULSE = 50;   // the output falls back this long after each edge

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes payload() {
    Bytes p(300);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + 3);
    return p;
}

class Cassette : public ::testing::Test {
protected:
    void start(const char* system) {
        machine = std::make_unique<TestMachine>(test_machine_with(test_cpu(CPU_Z80, 2216800)));
        machine->game.name = system;
        host = std::make_unique<storagetest::HostFiles>(system);
        ram = machine->region(0);
        ram[0x4310] = 12; // Colour Genie: short below (12 + 13) x 12 = 300 cycles
        ram[0x4311] = 13;
        ram[0x4312] = 20; // and plays 200 cycles a half-bit
        std::memcpy(ram + 0x41E8, "GAME  ", 6);
        tape_clock = fake_clock;
        now += 1000000; // never back: each reader sees a pause since its last poll
    }
    void TearDown() override {
        cgenie::tape_put_close();
        trs80::tape_put_close();
        // A long pause stops both readers.
        now += 100000;
        cgenie::tape_get_bit();
        trs80::tape_port_ff_r();
        if (host) {
            EXPECT_EQ(host->null_calls, 0);
            EXPECT_EQ(host->open_now, 0);
        }
        host.reset();
        machine.reset();
    }

    // A recording: a pause, then the bytes' edges.
    void record_cgenie(const Bytes& bytes) {
        now += 10000;
        for (uint32_t t : storagefix::tape_edges(bytes, now, CG_HALF)) {
            now = t;
            cgenie::tape_put_bit();
        }
    }
    // With `poll`, the input is read twice after each pulse, as a program
    // that watches the port while it saves does.
    void record_trs80(const Bytes& bytes, size_t cut_half_bits = 0, bool poll = false) {
        now += 10000;
        std::vector<uint32_t> edges = storagefix::tape_edges(bytes, now, TRS_HALF);
        if (cut_half_bits) edges.resize(cut_half_bits);
        for (uint32_t t : edges) {
            now = t;
            trs80::tape_port_ff_w(0x01);
            now = t + TRS_PULSE;
            trs80::tape_port_ff_w(0x00);
            for (int i = 0; poll && i < 2; ++i) {
                now += 20;
                trs80::tape_port_ff_r();
            }
        }
    }
    // The next edge after a pause ends the recording.
    void end_trs80_recording() {
        now += 10000;
        trs80::tape_port_ff_w(0x01);
        trs80::tape_port_ff_w(0x00);
    }
    // Polls every `period` cycles, after a pause unless asked not to; the
    // bytes in the half-bits the reader gives. After the pause the first
    // half-bit comes at the first poll and half-bit k at `half` x k cycles.
    Bytes play(int (*poll)(), uint32_t period, uint32_t half, size_t count, bool pause = true) {
        if (pause) {
            now += 10000;
            poll(); // the pause stops the tape; the next poll starts it
            polls = 0;
            half_bits = 0;
        }
        const size_t per = half / period;
        auto next_half_bit = [&]() {
            const size_t due = half_bits == 0 ? 1 : half_bits * per;
            int value = 0;
            while (polls < due) {
                now += period;
                const int t = poll();
                if (++polls == due)
                    value = t;
                else
                    EXPECT_EQ(t, 0) << "a half-bit between half-bit times, poll " << polls;
            }
            ++half_bits;
            return value;
        };
        Bytes out;
        for (size_t b = 0; b < count; ++b) {
            uint8_t byte = 0;
            for (int k = 7; k >= 0; --k) {
                EXPECT_EQ(next_half_bit(), 1) << "the clock of byte " << b << " bit " << k;
                byte = static_cast<uint8_t>(byte | next_half_bit() << k);
            }
            out.push_back(byte);
        }
        return out;
    }
    size_t polls = 0;
    size_t half_bits = 0;

    std::unique_ptr<TestMachine> machine;
    std::unique_ptr<storagetest::HostFiles> host;
    uint8_t* ram = nullptr;
};

TEST_F(Cassette, ColourGenieRecordsAndPlaysBack) {
    start("cgenie");
    const Bytes header = cat({0x66, 'U'}, cat(bytes_of("GAME  "), {'<'}));
    record_cgenie(cat(cat(Bytes(40, 0xAA), header), payload()));
    cgenie::tape_put_close(); // the machine's shutdown
    const Bytes file = cat(header, payload());
    EXPECT_EQ(host->names(), std::vector<std::string>{"GAME  .cas"});
    EXPECT_EQ(host->get("GAME  .cas"), file);

    // Played back: a synthesised leader, the file, then zeros.
    const Bytes played = play(cgenie::tape_get_bit, 50, CG_HALF, 32 + file.size() + 2);
    EXPECT_EQ(played, cat(cat(Bytes(32, 0xAA), file), {0, 0}));
}

TEST_F(Cassette, Trs80RecordsAndPlaysBack) {
    start("trs80");
    const Bytes header = cat({0xA5, 0x55}, bytes_of("GAME  "));
    // Reading the port while saving leaves the recording whole.
    record_trs80(cat(cat(Bytes(32, 0x00), header), payload()), 0, true);
    EXPECT_FALSE(host->has("GAME  .cas"));
    end_trs80_recording();
    const Bytes file = cat(cat(Bytes(256, 0x00), header), payload());
    EXPECT_EQ(host->names(), std::vector<std::string>{"GAME  .cas"});
    const Bytes played = play(trs80::tape_port_ff_r, 157, 1570, file.size());
    EXPECT_EQ(host->get("GAME  .cas"), file);
    EXPECT_EQ(played, file);
    // At its end the tape gives a 0 and closes, and the next byte opens it
    // again from the start.
    const auto opens = std::count(host->asked.begin(), host->asked.end(), "r:GAME  .cas");
    EXPECT_EQ(play(trs80::tape_port_ff_r, 157, 1570, 1, false), Bytes{0});
    EXPECT_EQ(host->open_now, 0);
    EXPECT_EQ(play(trs80::tape_port_ff_r, 157, 1570, 1, false), Bytes{0});
    EXPECT_EQ(std::count(host->asked.begin(), host->asked.end(), "r:GAME  .cas"), opens + 1);
}

TEST_F(Cassette, RecordingNames) {
    struct Case {
        const char* name;
        bool cgenie;
        Bytes bytes; // from the sync byte on
        const char* file; // null: none made
        size_t leader;    // zero bytes a TRS-80 file begins with
    };
    const Case cases[] = {
        {"Colour Genie BASIC", true, {0x66, 'A', 1, 2, 3, 4, 5, 6, 7, 8}, "basicA.cas", 0},
        {"Colour Genie name with a slash and a NUL", true, {0x66, 'U', 'a', '/', 'b', 0, 'c', 'd', '<', 9},
         "a_b   .cas", 0},
        {"Colour Genie name of dots", true, {0x66, 'U', '.', '.', 0x7F, '\\', ' ', ' ', '<', 9}, "_.__  .cas", 0}, // the host makes a leading dot "_"
        {"Colour Genie BASIC named by a NUL", true, {0x66, 0, 1, 2, 3, 4, 5, 6, 7, 8}, "basic_.cas", 0},
        {"TRS-80 BASIC", false, {0xA5, 0xD3, 0xD3, 0xD3, 'X', 1, 2, 3, 4}, "basicX.cas", 256},
        {"TRS-80 system tape", false, {0xA5, 0x55, 'S', 'Y', 'S', '/', '.', '.', 7}, "SYS_...cas", 256},
        {"TRS-80 neither kind", false, {0xA5, 0x12, 1, 2, 3, 4, 5, 6, 7, 8}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.cgenie ? "cgenie" : "trs80");
        if (c.cgenie) {
            record_cgenie(cat(Bytes(8, 0xAA), c.bytes));
            cgenie::tape_put_close();
        } else {
            record_trs80(cat(Bytes(8, 0x00), c.bytes));
            trs80::tape_put_close();
        }
        if (!c.file) {
            EXPECT_TRUE(host->names().empty());
        } else {
            EXPECT_EQ(host->names(), std::vector<std::string>{c.file});
            EXPECT_EQ(host->get(c.file), cat(Bytes(c.leader, 0), c.bytes));
        }
        TearDown();
    }
}

TEST_F(Cassette, ARecordingEndingMidByteIsPaddedWithZeroHalfBits) {
    start("trs80");
    const Bytes header = cat({0xA5, 0x55}, bytes_of("PAD   "));
    const Bytes sent = cat(cat(Bytes(4, 0x00), header), {0xFF, 0xFF});
    // All of the header, then the first four bits of 0xFF: eight half-bits.
    size_t edges = 0;
    for (uint8_t b : cat(Bytes(4, 0x00), header))
        for (int k = 0; k < 8; ++k) edges += (b >> k) & 1 ? 2 : 1;
    record_trs80(sent, edges + 8 + 1);
    trs80::tape_put_close();
    EXPECT_EQ(host->get("PAD   .cas"), cat(cat(Bytes(256, 0), header), {0xF0}));
}

TEST_F(Cassette, APauseBetweenPollsClosesTheInput) {
    start("cgenie");
    host->put("GAME  .cas", cat(bytes_of("Colour Genie - Virtual Tape File"), {'x', 'y', 0, 0x66, 0x42}));
    const Bytes played = play(cgenie::tape_get_bit, 50, CG_HALF, 34);
    EXPECT_EQ(Bytes(played.begin() + 32, played.end()), (Bytes{0x66, 0x42})) << "the header text is skipped";
    EXPECT_EQ(host->open_now, 1);
    now += 3999;
    cgenie::tape_get_bit();
    EXPECT_EQ(host->open_now, 1) << "3999 cycles are no pause";
    now += 4000;
    cgenie::tape_get_bit();
    EXPECT_EQ(host->open_now, 0);
    // Played again from the start.
    EXPECT_EQ(play(cgenie::tape_get_bit, 50, CG_HALF, 33).back(), 0x66);
}

// The host frees what a run leaves open, so the end-of-run hook must close a
// tape still playing; the next run plays it from its start.
TEST_F(Cassette, TheEndOfARunClosesATapeBeingPlayed) {
    struct Case {
        const char* system;
        int (*poll)();
        void (*end_run)();
        uint32_t period, half;
        size_t leader; // bytes the reader gives ahead of the file
    };
    const Case cases[] = {
        {"cgenie", cgenie::tape_get_bit, cgenie::tape_put_close, 50, CG_HALF, 32},
        {"trs80", trs80::tape_port_ff_r, trs80::tape_put_close, 157, 1570, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        start(c.system);
        host->put("GAME  .cas", {0x11, 0x22, 0x33});
        EXPECT_EQ(play(c.poll, c.period, c.half, c.leader + 2).back(), 0x22);
        EXPECT_EQ(host->open_now, 1);
        c.end_run();
        EXPECT_EQ(host->open_now, 0);
        EXPECT_EQ(play(c.poll, c.period, c.half, c.leader + 1).back(), 0x11);
        c.end_run();
        EXPECT_EQ(host->open_now, 0);
        host.reset();
        machine.reset();
    }
}

TEST_F(Cassette, TheColourGeniesHeaderTextIsSkippedUpToItsNul) {
    const Bytes text = bytes_of("Colour Genie - Virtual Tape File");
    struct Case {
        const char* name;
        Bytes file;
        Bytes played; // after the leader
    };
    const Case cases[] = {
        {"the NUL right after the text", cat(cat(text, {0}), {0x66, 0x42}), {0x66, 0x42}},
        {"more bytes before the NUL", cat(cat(text, {'v', '1', 0}), {0x66, 0x42}), {0x66, 0x42}},
        {"no header", bytes_of("Colour"), bytes_of("Co")},
        {"the text and no NUL", cat(text, {'v'}), {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("cgenie");
        host->put("GAME  .cas", c.file);
        const Bytes played = play(cgenie::tape_get_bit, 50, CG_HALF, 32 + c.played.size());
        EXPECT_EQ(Bytes(played.begin() + 32, played.end()), c.played);
        TearDown();
    }
}

TEST_F(Cassette, ACycleCounterBackAtZeroReadsAsAGap) {
    start("cgenie");
    const Bytes header = cat({0x66, 'U'}, cat(bytes_of("RESET "), {'<'}));
    record_cgenie(cat(Bytes(4, 0xAA), header));
    EXPECT_FALSE(host->has("RESET .cas")) << "still recording";
    now = 10; // the machine was reset: its counter starts again
    cgenie::tape_put_bit();
    EXPECT_EQ(host->names(), std::vector<std::string>{"RESET .cas"});
}

} // namespace

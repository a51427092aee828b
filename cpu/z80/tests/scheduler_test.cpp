// The Z80 under the machine core's scheduler: one per-frame interrupt, 60
// frames through cpu_run, counted by the program's own handler.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "cpu/z80/tests/testmachine.h"

using namespace z80test;

namespace {

int frames;

std::vector<uint8_t> load_program(const char* name) {
    std::string path = std::string(Z80_PROGRAMS) + "/" + name;
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return out;
}

// The program hands the IM 2 vector to the machine core through port 0x10.
void vector_port(int port, int value) {
    if ((port & 0xFF) == 0x10) interrupt_vector_w(0, value);
}

} // namespace

// The run unit's and the input and sound units' hooks, as this machine needs
// them: the run ends after 60 frames.
int updatescreen() { return ++frames >= 60; }
void update_input_ports() {}
void inputport_vblank_end() {}
void sound_update() {}

TEST(Z80Scheduler, SixtyFramesSixtyInterrupts) {
    std::vector<uint8_t> prog = load_program("scheduler.bin");
    ASSERT_GT(prog.size(), 0x1240u);
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        machine_start(0, nullptr, vector_port, interrupt);
        std::memcpy(ram(), prog.data(), prog.size());
        ram()[0x80] = static_cast<uint8_t>(mode);
        frames = 0;
        cpu_run();
        EXPECT_EQ(frames, 60);
        EXPECT_EQ(ram()[0x90], 60);
        machine_stop();
    }
}

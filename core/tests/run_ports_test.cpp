// Input ports inside whole frames of the CPU loop: the test system's stub CPU
// reads its ports through the memory map once per frame interrupt, and each
// frame's values are checked against the keys held for that frame.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/inptport.h"
#include "core/tests/testkit.h"
#include "host/osdepend.h"

// ---- Doubles of the run unit, the sound core and the host ------------------------

int double_frames_to_run = 0;
int double_frames_seen = 0;
void (*double_vblank_start_hook)() = nullptr;

namespace {

std::set<int> held;
struct FrameLine { int frame; uint8_t p0, p1, p2; };
std::vector<FrameLine> frame_lines;
std::vector<std::set<int>> keys_for_frame; // keys held from the start of frame k + 1's blank

} // namespace

int updatescreen() {
    double_frames_seen++;
    const unsigned char* ram = Machine->memory_region[0];
    frame_lines.push_back({double_frames_seen, ram[0x7000], ram[0x7001], ram[0x7002]});
    size_t k = static_cast<size_t>(double_frames_seen);
    held = k < keys_for_frame.size() ? keys_for_frame[k] : std::set<int>{};
    return double_frames_seen >= double_frames_to_run;
}
void sound_update() {}

int osd_key_pressed(int code) { return held.count(code) ? 1 : 0; }
int osd_joy_pressed(int) { return 0; }
void osd_trak_read(int* dx, int* dy) { *dx = *dy = 0; }
int osd_analogjoy_read(int) { return 1000000; }
HostFile* osd_fopen(const char*, const char*, int, int) { return nullptr; }
int osd_fread(HostFile*, void*, int) { return 0; }
int osd_fwrite(HostFile*, const void*, int length) { return length; }
int osd_fseek(HostFile*, int, int) { return -1; }
void osd_fclose(HostFile*) {}

namespace {

constexpr int LOOP = 0x100, HANDLER = 0x200;
constexpr int UP = 72, CTRL = 29, ENTER = 28, RIGHT = 77;

const MemoryMapEntry port_readmem[] = {
    {0x0000, 0x7FFF, MAP_RAM, nullptr, nullptr},
    {0x8000, 0x8000, input_port_0_r, nullptr, nullptr},
    {0x8001, 0x8001, input_port_1_r, nullptr, nullptr},
    {0x8002, 0x8002, input_port_2_r, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
const MemoryMapEntry port_writemem[] = {
    {0x0000, 0x7FFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

const InputPortEntry ports[] = {
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0x01, 0, IPT_JOYSTICK_UP, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x10, 0, IPT_BUTTON1 | IPF_IMPULSE, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 3},
    {0x20, 0, IPT_START1 | IPF_TOGGLE, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x80, 0, IPT_VBLANK, nullptr, IP_KEY_NONE, IP_JOY_NONE, 0},
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0x03, 0x01, IPT_DIPSWITCH_NAME, "Lives", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x00, IPT_DIPSWITCH_SETTING, "2", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x01, IPT_DIPSWITCH_SETTING, "3", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0xFF, 128, IPT_PADDLE, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 100 | 255 << 24},
    {0, 0, IPT_END, nullptr, 0, 0, 0},
};

TEST(RunPorts, FramesReadThePortsComputedAtTheirBlankStart) {
    StubRow z80{CPU_Z80};
    MachineDriver drv = test_machine();
    drv.cpu[0] = test_cpu(CPU_Z80, 3579545);
    drv.cpu[0].readmem = port_readmem;
    drv.cpu[0].writemem = port_writemem;
    drv.cpu[0].vblank_interrupt = test_vblank_interrupt;
    drv.cpu[0].vblank_interrupts_per_frame = 1;
    TestMachine m(drv);
    // Read the three ports into 0x7000-0x7002 once, then wait for the next
    // interrupt, which starts over.
    set_vectors(m.region(0), LOOP, HANDLER);
    poke(m.region(0), LOOP, {OP_LD, 0x00, 0x80, 0, OP_STA, 0x00, 0x70, 0, OP_LD, 0x01, 0x80, 0, OP_STA, 0x01, 0x70, 0,
                             OP_LD, 0x02, 0x80, 0, OP_STA, 0x02, 0x70, 0, OP_SPIN, OP_JMP, LOOP & 0xFF, LOOP >> 8, 0});
    poke(m.region(0), HANDLER, {OP_JMP, LOOP & 0xFF, LOOP >> 8, 0});

    std::vector<InputPortEntry> work(std::begin(ports), std::end(ports));
    Machine->input_ports = work.data();
    nocheat = 1;
    record = playback = nullptr;
    load_input_port_settings();

    struct Frame { std::set<int> keys; uint8_t p0, p1, p2; };
    const std::vector<Frame> script = {
        {{}, 0x80, 0x01, 128},
        {{UP, CTRL, RIGHT}, 0x91, 0x01, 132}, // the vertical-blank bit reads set: the CPU runs inside the blank
        {{CTRL, RIGHT}, 0x90, 0x01, 136},
        {{CTRL}, 0x90, 0x01, 136},
        {{CTRL, ENTER}, 0xA0, 0x01, 136},     // the impulse has run out; the toggle flips
        {{}, 0xA0, 0x01, 136},
        {{ENTER}, 0x80, 0x01, 136},
    };
    keys_for_frame.clear();
    for (const Frame& f : script) keys_for_frame.push_back(f.keys);
    held = keys_for_frame[0];
    frame_lines.clear();
    double_frames_to_run = static_cast<int>(script.size());
    cpu_run();

    ASSERT_EQ(frame_lines.size(), script.size());
    for (size_t i = 0; i < script.size(); i++) {
        EXPECT_EQ(frame_lines[i].p0, script[i].p0) << "frame " << i + 1;
        EXPECT_EQ(frame_lines[i].p1, script[i].p1) << "frame " << i + 1;
        EXPECT_EQ(frame_lines[i].p2, script[i].p2) << "frame " << i + 1;
    }
    EXPECT_EQ(count_events("vblank_int"), static_cast<int>(script.size()));
    // Outside the blank the vertical-blank bit is back to its default.
    EXPECT_EQ(readinputport(0) & 0x80, 0);
    Machine->input_ports = nullptr;
    double_frames_to_run = 0;
}

} // namespace

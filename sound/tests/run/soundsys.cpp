// A whole system for the sound chips' headless runs: an AY-3-8910, an
// SN76496, a NES PSG and a DAC in the four sound slots, and a stub CPU whose
// frame interrupt programs them so that each sounds alone for one second, in
// that order, before all fall silent. The DAC flips between its extremes at
// every one of the interrupts of a frame, so its tone is a square wave of
// DAC_CALLS / 2 periods a frame. A line "second N" on standard output marks
// where each second's writes begin.
#include <cstdio>
#include <cstdlib>

#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/inptport.h"
#include "core/tests/testkit.h"
#include "sound/ay8910.h"
#include "sound/dac.h"
#include "sound/nes_psg.h"
#include "sound/sn76496.h"
#include "sound/sndintrf.h"

// The test kit's event log counts frames through this; the real per-frame
// hook runs here, so nothing advances it.
int double_frames_seen = 0;

namespace {

constexpr int FPS = 60;
constexpr int DAC_CALLS = 10; // interrupts a frame, each one a DAC write
constexpr int PROGRAM = 0x100, HANDLER = 0x200, REGION = 0x10000;

// The tones; the driver script holds the same numbers.
constexpr int AY_CLOCK = 2000000, AY_PERIOD = 0x100;     // 488.3 Hz
constexpr int SN_CLOCK = 3579545, SN_PERIOD = 254;       // 440.4 Hz
constexpr int NES_CLOCK = 21477270, NES_PERIOD = 200;    // pulse: 556.5 Hz
constexpr int NES_LENGTH = 31;                           // the longest, renewed every frame
enum Second { AY_SECOND, SN_SECOND, NES_SECOND, DAC_SECOND, SILENT };

const AY8910Interface ay_intf = {1, AY_CLOCK, {255}, {}, {}, {}, {}, {}};
const SN76496Interface sn_intf = {1, SN_CLOCK, {255}};
const NESInterface nes_intf = {1, NES_CLOCK, {255}};
const DACInterface dac_intf = {1, 0, {255}, {0, 0}};

int calls = 0; // interrupts since the machine started

void ay_write(int reg, int value) {
    PSG_control_port_0_w(0, reg);
    PSG_write_port_0_w(0, value);
}

// Every frame each chip is given its whole state again, sounding or silent,
// as a game's sound driver would: writes of unchanged values must not be
// heard.
void program_chips(int second) {
    const bool ay = second == AY_SECOND;
    ay_write(0, AY_PERIOD & 0xFF);
    ay_write(1, AY_PERIOD >> 8);
    ay_write(7, 0x3E); // tone A only; disabled tones of B and C at amplitude 0
    ay_write(8, ay ? 15 : 0);

    const bool sn = second == SN_SECOND;
    SN76496_0_w(0, 0x80 | (SN_PERIOD & 0x0F));
    SN76496_0_w(0, SN_PERIOD >> 4);
    SN76496_0_w(0, sn ? 0x90 : 0x9F);
    SN76496_0_w(0, 0xBF);
    SN76496_0_w(0, 0xDF);
    SN76496_0_w(0, 0xFF);

    // A length of 0 silences the pulse channel; its triangle stays at reset.
    const int length = second == NES_SECOND ? NES_LENGTH : 0;
    NESPSG_0_w(2, NES_PERIOD & 0xFF);
    NESPSG_0_w(3, length << 3 | NES_PERIOD >> 8);
}

int frame_interrupt() {
    const int frame = calls / DAC_CALLS;
    const int call = calls % DAC_CALLS;
    const int second = frame / FPS;
    calls++;
    if (call == 0) {
        if (frame % FPS == 0) {
            std::printf("second %d\n", second);
            std::fflush(stdout);
        }
        program_chips(second);
    }
    DAC_data_w(0, second != DAC_SECOND ? 0x80 : call & 1 ? 0xFF : 0x00);
    return ignore_interrupt();
}

void machine_init() { calls = 0; }

const MemoryMapEntry cpu_mem[] = {
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

const InputPortEntry ports[] = {
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0x80, 0, IPT_VBLANK, nullptr, IP_KEY_NONE, IP_JOY_NONE, 0},
    {0, 0, IPT_END, nullptr, 0, 0, 0},
};

unsigned char palette[16 * 3];
unsigned short colortable[16];

void vh_update(OsdBitmap*) {}

int load_rom() {
    // The stub stands in for the Z80's row for the whole program.
    static StubRow row{CPU_Z80};
    auto* ram = static_cast<unsigned char*>(std::calloc(REGION, 1));
    if (ram == nullptr) return 1;
    set_vectors(ram, PROGRAM, HANDLER);
    loop_program(ram, PROGRAM);
    poke(ram, HANDLER, {OP_JMP, PROGRAM & 0xFF, PROGRAM >> 8, 0});
    new_memory_region(0, ram, REGION);
    calls = 0;
    return 0;
}

MachineDriver make_machine() {
    MachineDriver m = test_machine();
    m.cpu[0] = test_cpu(CPU_Z80, 1000000, 0);
    m.cpu[0].readmem = cpu_mem;
    m.cpu[0].writemem = cpu_mem;
    m.cpu[0].readport = nullptr;
    m.cpu[0].writeport = nullptr;
    m.cpu[0].vblank_interrupt = frame_interrupt;
    m.cpu[0].vblank_interrupts_per_frame = DAC_CALLS;
    m.frames_per_second = FPS;
    m.machine_init = machine_init;
    m.total_colors = 16;
    m.color_table_len = 16;
    m.vh_update = vh_update;
    m.sound[0] = {SOUND_AY8910, &ay_intf};
    m.sound[1] = {SOUND_SN76496, &sn_intf};
    m.sound[2] = {SOUND_NES, &nes_intf};
    m.sound[3] = {SOUND_DAC, &dac_intf};
    return m;
}

const MachineDriver machine = make_machine();

const SystemDriver soundsys = [] {
    SystemDriver d{};
    d.description = "Sound test system";
    d.name = "soundsys";
    d.credits = "The kivo developers\n";
    d.drv = &machine;
    d.load_rom = load_rom;
    d.input_ports = ports;
    d.palette = palette;
    d.colortable = colortable;
    return d;
}();

} // namespace

const SystemDriver* const drivers[] = {&soundsys, nullptr};

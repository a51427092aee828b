// A whole system for the run unit's tests: a stub CPU in the Z80's row that
// reads four input ports through its map once per frame and writes them to
// video RAM, an audio CPU that must never run without sound, and switches in
// the image that make each stage of the start fail. One line per emulated
// frame on standard output gives the frame, the interrupts taken in it and
// the port values the CPU read.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/inptport.h"
#include "core/kivo.h"
#include "core/tests/testkit.h"
#include "host/osdepend.h"

// The test kit's event log counts frames through this; the real per-frame
// hook runs here, so nothing advances it.
int double_frames_seen = 0;

namespace {

constexpr int PROGRAM = 0x100, HANDLER = 0x200, STORE = 0x7000;
constexpr int REGION = 0x10000;

// The image's switches, read by the loader.
struct Switches {
    bool sh_init, vh_start, sh_start;
} fail{};

int frame = 0;
int vblank_ints = 0;
int timed_ints = 0;

int frame_interrupt() {
    // The line is for the frame that ends here: what the CPU read in it.
    const unsigned char* ram = Machine->memory_region[0];
    // The audio CPU's cycle count shows whether it ran at all.
    std::printf("frame %d int %d timed %d ports %02X %02X %02X %02X audio %lld resets %d %d\n", frame,
                vblank_ints, timed_ints, ram[STORE], ram[STORE + 1], ram[STORE + 2], ram[STORE + 3],
                static_cast<long long>(stub_regs(CPU_M6502).counted), stub_regs(CPU_Z80).resets,
                stub_regs(CPU_M6502).resets);
    std::fflush(stdout);
    frame++;
    vblank_ints = 1;
    timed_ints = 0;
    return interrupt();
}

int timed_interrupt() {
    timed_ints++;
    return ignore_interrupt();
}

int audio_interrupt() { return interrupt(); }

void machine_init() { std::printf("machine_init\n"); }

const MemoryMapEntry readmem[] = {
    {0x0000, 0x7FFF, MAP_RAM, nullptr, nullptr},
    {0x8000, 0x8000, input_port_0_r, nullptr, nullptr},
    {0x8001, 0x8001, input_port_1_r, nullptr, nullptr},
    {0x8002, 0x8002, input_port_2_r, nullptr, nullptr},
    {0x8003, 0x8003, input_port_3_r, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
const MemoryMapEntry writemem[] = {
    {0x0000, 0x7FFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};
const MemoryMapEntry audio_mem[] = {
    {0x0000, 0xFFFF, MAP_RAM, nullptr, nullptr},
    {MAP_END, 0, 0, nullptr, nullptr},
};

const InputPortEntry ports[] = {
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0x01, 0, IPT_JOYSTICK_UP | IPF_4WAY, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x02, 0, IPT_JOYSTICK_DOWN | IPF_4WAY, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x04, 0, IPT_JOYSTICK_LEFT | IPF_4WAY, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x08, 0, IPT_JOYSTICK_RIGHT | IPF_4WAY, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x10, 0, IPT_BUTTON1 | IPF_IMPULSE, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 3},
    {0x20, 0, IPT_START1 | IPF_TOGGLE, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x80, 0, IPT_VBLANK, nullptr, IP_KEY_NONE, IP_JOY_NONE, 0},
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0x01, 0x01, IPT_UNKNOWN | IPF_UNUSED, nullptr, IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x02, 0x00, IPT_BUTTON2 | IPF_CHEAT, "Cheat", IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0x03, 0x01, IPT_DIPSWITCH_NAME, "Lives", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x00, IPT_DIPSWITCH_SETTING, "2", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x01, IPT_DIPSWITCH_SETTING, "3", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x02, IPT_DIPSWITCH_SETTING, "5", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0xFF, 128, IPT_PADDLE, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 100 | 255 << 24},
    {0, 0, IPT_END, nullptr, 0, 0, 0},
};

// Two sets over one graphics region: 8 x 8 two-plane characters, and 16 x 16
// one-plane sprites after them.
constexpr int GFX_REGION = 2, CHARS = 64, SPRITES = 16;
constexpr int CHAR_BYTES = 16, SPRITE_BYTES = 32;
constexpr int GFX_BYTES = CHARS * CHAR_BYTES + SPRITES * SPRITE_BYTES;
const GfxLayout charlayout = {8, 8, CHARS, 2, {0, 64}, {0, 1, 2, 3, 4, 5, 6, 7},
                              {0, 8, 16, 24, 32, 40, 48, 56}, CHAR_BYTES * 8};
const GfxLayout spritelayout = {16, 16, SPRITES, 1, {0},
                                {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                                {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240},
                                SPRITE_BYTES * 8};
const GfxDecodeEntry gfxdecode[] = {
    {GFX_REGION, 0, &charlayout, 0, 4},
    {GFX_REGION, CHARS * CHAR_BYTES, &spritelayout, 0, 8},
    {-1, 0, nullptr, 0, 0},
};

unsigned char palette[16 * 3];
unsigned short colortable[16];

void vh_update(OsdBitmap*) {}
int vh_start() { return fail.vh_start ? 1 : 0; }
void vh_stop() {}
int sh_init(const char*) { return fail.sh_init ? 1 : 0; }
int sh_start() { return fail.sh_start ? 1 : 0; }
void sh_stop() {}

int hiscore_load() {
    std::printf("hiscore load\n");
    return 1;
}
void hiscore_save() { std::printf("hiscore save\n"); }

unsigned char* program_region(bool audio) {
    auto* ram = static_cast<unsigned char*>(calloc(REGION, 1));
    if (ram == nullptr) return nullptr;
    set_vectors(ram, PROGRAM, HANDLER);
    if (audio) {
        loop_program(ram, PROGRAM);
    } else {
        // Read the four ports into STORE once, then wait for the next frame
        // interrupt, which starts over.
        int a = PROGRAM;
        for (int p = 0; p < 4; p++) {
            poke(ram, a, {OP_LD, p, 0x80, 0, OP_STA, (STORE + p) & 0xFF, STORE >> 8, 0});
            a += 8;
        }
        poke(ram, a, {OP_SPIN, OP_JMP, PROGRAM & 0xFF, PROGRAM >> 8, 0});
    }
    poke(ram, HANDLER, {OP_JMP, PROGRAM & 0xFF, PROGRAM >> 8, 0});
    return ram;
}

int load_rom() {
    // The stub stands in for both rows for the whole program.
    static StubRow main_row{CPU_Z80};
    static StubRow audio_row{CPU_M6502};
    char text[256] = {};
    HostFile* f = osd_fopen(Machine->gamedrv->name, rom_name[0], FILETYPE_IMAGE, 0);
    if (f == nullptr) return 1;
    int n = osd_fread(f, text, sizeof text - 1);
    osd_fclose(f);
    if (n < 0) return 1;
    text[n] = 0;
    if (std::strstr(text, "fail load")) return 1;
    fail.sh_init = std::strstr(text, "fail sh_init") != nullptr;
    fail.vh_start = std::strstr(text, "fail vh_start") != nullptr;
    fail.sh_start = std::strstr(text, "fail sh_start") != nullptr;
    // "short gfx" records the graphics one byte short of the sprites' end,
    // "no gfx" not at all.
    bool short_gfx = std::strstr(text, "short gfx") != nullptr;
    frame = vblank_ints = timed_ints = 0;
    for (int r = 0; r < 2; r++) {
        unsigned char* ram = program_region(r == 1);
        if (ram == nullptr) return 1;
        new_memory_region(r, ram, REGION);
    }
    if (std::strstr(text, "no gfx")) return 0;
    auto* gfx = static_cast<unsigned char*>(calloc(GFX_BYTES, 1));
    if (gfx == nullptr) return 1;
    for (int i = 0; i < GFX_BYTES; i++) gfx[i] = static_cast<unsigned char>(i * 37);
    new_memory_region(GFX_REGION, gfx, short_gfx ? GFX_BYTES - 1 : GFX_BYTES);
    return 0;
}

MachineDriver make_machine() {
    MachineDriver m = test_machine();
    m.cpu[0] = test_cpu(CPU_Z80, 3579545, 0);
    m.cpu[0].readmem = readmem;
    m.cpu[0].writemem = writemem;
    m.cpu[0].vblank_interrupt = frame_interrupt;
    m.cpu[0].vblank_interrupts_per_frame = 1;
    m.cpu[0].timed_interrupt = timed_interrupt;
    m.cpu[0].timed_interrupts_per_second = 40;
    m.cpu[1] = test_cpu(CPU_M6502 | CPU_FLAG_AUDIO, 1000000, 1);
    m.cpu[1].readmem = audio_mem;
    m.cpu[1].writemem = audio_mem;
    m.cpu[1].vblank_interrupt = audio_interrupt;
    m.cpu[1].vblank_interrupts_per_frame = 1;
    m.machine_init = machine_init;
    m.screen_height = 224;
    m.gfxdecodeinfo = gfxdecode;
    m.total_colors = 16;
    m.color_table_len = 16;
    m.vh_start = vh_start;
    m.vh_stop = vh_stop;
    m.vh_update = vh_update;
    m.sh_init = sh_init;
    m.sh_start = sh_start;
    m.sh_stop = sh_stop;
    return m;
}

const MachineDriver machine = make_machine();

const SystemDriver testsys = [] {
    SystemDriver d{};
    d.description = "Test system";
    d.name = "testsys";
    d.credits = "The kivo developers\n";
    d.drv = &machine;
    d.load_rom = load_rom;
    d.input_ports = ports;
    d.palette = palette;
    d.colortable = colortable;
    d.hiscore_load = hiscore_load;
    d.hiscore_save = hiscore_save;
    return d;
}();

} // namespace

const SystemDriver* const drivers[] = {&testsys, nullptr};

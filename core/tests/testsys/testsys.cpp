// A whole system for the run unit's tests: a stub CPU in the Z80's row that
// reads four input ports through its map once per frame and writes them to
// video RAM, an audio CPU that must never run without sound, a character-map
// screen drawn from that video RAM, and switches in the image that make each
// stage of the start fail. One line per emulated frame on standard output
// gives the frame, the interrupts taken in it, the port values the CPU wrote,
// the resets and the master volume.
//
// The image text "lives" gives the program a lives byte at 0x0040 for the
// cheat runs: 5 at the start, one less per press of button 1 (never below
// 0), shown in cell 4 every frame and printed as "lives N".
//
// With KIVO_TESTSYS_TEXT naming a file, every list of on-screen text is
// appended to it, so that the run's tests can read the pages and messages
// that never reach standard output.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/generic.h"
#include "core/inptport.h"
#include "core/kivo.h"
#include "core/tests/testkit.h"
#include "host/mainppc.h"
#include "host/osdepend.h"
#include "ui/usrintrf.h"

// The test kit's event log counts frames through this; the real per-frame
// hook runs here, so nothing advances it.
int double_frames_seen = 0;

namespace {

constexpr int PROGRAM = 0x100, HANDLER = 0x200;
constexpr int REGION = 0x10000;
// Video RAM: one character code per 8 x 8 cell of the 256 x 224 screen.
constexpr int VRAM = 0x9000, COLS = 32, ROWS = 28;

// The image's switches, read by the loader.
struct Switches {
    bool sh_init, vh_start, sh_start;
} fail{};
bool lives = false;
constexpr int LIVES = 0x0040, LIVES_CELL = 4, BUTTON1 = 0x10;
int button_before = 0;

int frame = 0;
int vblank_ints = 0;
int timed_ints = 0;

int frame_interrupt() {
    // The line is for the frame that ends here: what the CPU read in it,
    // as it wrote it to the first four cells.
    // The audio CPU's cycle count shows whether it ran at all.
    std::printf("frame %d int %d timed %d ports %02X %02X %02X %02X audio %lld resets %d %d volume %d\n", frame,
                vblank_ints, timed_ints, videoram[0], videoram[1], videoram[2], videoram[3],
                static_cast<long long>(stub_regs(CPU_M6502).counted), stub_regs(CPU_Z80).resets,
                stub_regs(CPU_M6502).resets, CurrentVolume);
    std::fflush(stdout);
    if (lives) {
        // A press is the button's bit coming on in the port value the
        // program stored in cell 0 this frame.
        unsigned char* ram = Machine->memory_region[0];
        const int button = videoram[0] & BUTTON1;
        if (button && !button_before && ram[LIVES] > 0) ram[LIVES]--;
        button_before = button;
        videoram_w(LIVES_CELL, ram[LIVES]);
        std::printf("lives %d\n", ram[LIVES]);
    }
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
    {VRAM, VRAM + COLS * ROWS - 1, videoram_w, &videoram, &videoram_size},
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

// Two sets over one graphics region: 8 x 8 two-plane characters, one for
// every byte value (character 0 blank), and 16 x 16 one-plane sprites after
// them.
constexpr int GFX_REGION = 2, CHARS = 256, SPRITES = 16;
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

// Black, white, red and blue first, the colours the on-screen text looks for.
const unsigned char palette[16 * 3] = {
    0,   0,   0,   255, 255, 255, 255, 0,   0,   0,   0,   255, 0,   255, 0,   255, 255, 0,
    0,   255, 255, 255, 0,   255, 128, 0,   0,   0,   128, 0,   0,   0,   128, 128, 128, 0,
    0,   128, 128, 128, 0,   128, 192, 192, 192, 128, 128, 128,
};
// Every colour code draws pen 0 black, so blank cells stay black, and its
// other three pens in colours of its own.
const unsigned short colortable[16] = {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12};

// Only the cells written since the last drawn frame are drawn again; the
// whole picture is then copied, since pages and messages draw over the
// screen between frames.
void vh_update(OsdBitmap* bitmap) {
    for (int i = 0; i < videoram_size; i++) {
        if (!dirtybuffer[i]) continue;
        dirtybuffer[i] = 0;
        drawgfx(tmpbitmap, Machine->gfx[0], videoram[i], static_cast<unsigned>(i % 4), 0, 0, 8 * (i % COLS),
                8 * (i / COLS), nullptr, DRAWMODE_OPAQUE, 0);
    }
    const int* v = Machine->drv->visible_area;
    const ClipRect visible = {v[0], v[1], v[2], v[3]};
    copybitmap(bitmap, tmpbitmap, 0, 0, 0, 0, &visible, DRAWMODE_OPAQUE, 0);
}
int vh_start() { return fail.vh_start ? 1 : generic_vh_start(); }
void vh_stop() { generic_vh_stop(); }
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
        // Read the four ports into the first four cells once, then wait for
        // the next frame interrupt, which starts over.
        int a = PROGRAM;
        for (int p = 0; p < 4; p++) {
            poke(ram, a, {OP_LD, p, 0x80, 0, OP_STA, (VRAM + p) & 0xFF, (VRAM + p) >> 8, 0});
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
    lives = std::strstr(text, "lives") != nullptr;
    button_before = 0;
    frame = vblank_ints = timed_ints = 0;
    for (int r = 0; r < 2; r++) {
        unsigned char* ram = program_region(r == 1);
        if (ram == nullptr) return 1;
        if (r == 0 && lives) ram[LIVES] = 5;
        new_memory_region(r, ram, REGION);
    }
    if (std::strstr(text, "no gfx")) return 0;
    auto* gfx = static_cast<unsigned char*>(calloc(GFX_BYTES, 1));
    if (gfx == nullptr) return 1;
    // Every character differs from every other; character 0 stays blank.
    for (int i = CHAR_BYTES; i < GFX_BYTES; i++) gfx[i] = static_cast<unsigned char>(i * 37 + (i >> 4) * 101);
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

// ---- Text trace -------------------------------------------------------------------

// One record per list: "list clock C frame F erase E", then one "text COLOR X
// Y TEXT" line per entry with the text escaped (\n, \\ and \xHH). C is the
// host's clock answered last, which names the hand-over before the one this
// list is drawn into; F counts the frame lines printed so far.
FILE* text_trace = nullptr;

void put_escaped(const char* s) {
    for (; *s; s++) {
        const auto c = static_cast<unsigned char>(*s);
        if (c == '\n') std::fputs("\\n", text_trace);
        else if (c == '\\') std::fputs("\\\\", text_trace);
        else if (c < 0x20 || c >= 0x7F) std::fprintf(text_trace, "\\x%02X", c);
        else std::fputc(c, text_trace);
    }
}

void trace_text(const DisplayTextLine* lines, int erase) {
    std::fprintf(text_trace, "list clock %d frame %d erase %d\n", uclock(), frame, erase);
    for (const DisplayTextLine* l = lines; l && l->text; l++) {
        std::fprintf(text_trace, "text %d %d %d ", l->color, l->x, l->y);
        put_escaped(l->text);
        std::fputc('\n', text_trace);
    }
    std::fflush(text_trace);
}

struct TextTrace {
    TextTrace() {
        const char* path = std::getenv("KIVO_TESTSYS_TEXT");
        if (path == nullptr || *path == 0) return;
        text_trace = std::fopen(path, "w");
        if (text_trace == nullptr) {
            std::fprintf(stderr, "testsys: cannot write %s\n", path);
            std::exit(2);
        }
        displaytext_hook = trace_text;
    }
    ~TextTrace() {
        if (text_trace == nullptr) return;
        displaytext_hook = nullptr;
        std::fclose(text_trace);
    }
} text_trace_file;

} // namespace

const SystemDriver* const drivers[] = {&testsys, nullptr};

// Static records that describe an emulated system: the driver list, each
// system's machine description, its CPU and sound slots, and the per-run
// option record handed from the host link to the run unit.
#pragma once

#include <cstdint>
#include <cstdio>

struct MemoryMapEntry;
struct PortMapEntry;
struct InputPortEntry;
struct GfxDecodeEntry;
struct TileLayerDesc;
struct OsdBitmap;
struct HostFile;
struct GfxSet;
struct TileLayer;
struct SampleSet;

// CPU type codes: the low byte of MachineCpu::cpu_type, and the row of cpuintf.
enum {
    CPU_DUMMY = 0,
    CPU_Z80 = 1,
    CPU_M6502 = 2,
    CPU_I86 = 3,
    CPU_I8039 = 4,
    CPU_M6808 = 5,
    CPU_M6805 = 6,
    CPU_M6809 = 7,
    CPU_MC68000 = 8,
};
constexpr int CPU_FLAG_AUDIO = 0x8000;       // suspended while the run has no sound
constexpr int CPU_FLAG_16BIT_PORTS = 0x4000; // a Z80 keeps its full port number
constexpr int CPU_TYPE_ROW_MASK = static_cast<int>(0xFFFF00FFu);

// Orientation bits.
constexpr int ORIENT_FLIP_X = 1;
constexpr int ORIENT_FLIP_Y = 2;
constexpr int ORIENT_SWAP_XY = 4;

// Video attribute bits of MachineDriver::video_attributes.
constexpr int VIDEO_ATTR_VECTOR = 0x01;
constexpr int VIDEO_ATTR_16BIT = 0x08;
constexpr int VIDEO_ATTR_DRAW_AT_VBLANK_START = 0x10;

constexpr int MAX_CPU = 4;
constexpr int MAX_SOUND = 4;
constexpr int MAX_MEMORY_REGIONS = 10;

struct MachineCpu {
    int cpu_type;          // type code in the low byte, flags above; 0 ends the slots
    int cpu_clock;         // Hz
    int memory_region;     // 0-9
    const MemoryMapEntry* readmem;
    const MemoryMapEntry* writemem;
    const PortMapEntry* readport;   // or NULL
    const PortMapEntry* writeport;  // or NULL
    int (*vblank_interrupt)();
    int vblank_interrupts_per_frame;
    int (*timed_interrupt)();
    int timed_interrupts_per_second; // 1-49999 per second, 50000+ a period in ns
};

struct MachineSound {
    int sound_type;              // 0 ends the slots
    const void* sound_interface; // the chip's interface record
};

struct MachineDriver {
    MachineCpu cpu[MAX_CPU];
    int frames_per_second;
    int vblank_duration;      // microseconds
    int cpu_slices_per_frame;
    void (*machine_init)();
    int screen_width;
    int screen_height;
    int visible_area[4];      // min x, max x, min y, max y (ClipRect layout)
    const GfxDecodeEntry* gfxdecodeinfo;
    int total_colors;
    int color_table_len;
    void (*convert_color_prom)(unsigned char* palette, unsigned short* colortable,
                               const unsigned char* color_prom);
    int video_attributes;
    const TileLayerDesc* tile_layers;
    int (*vh_start)();
    void (*vh_stop)();
    void (*vh_update)(OsdBitmap* bitmap);
    int (*sh_init)(const char* gamename);
    int (*sh_start)();
    void (*sh_stop)();
    void (*sh_update)();
    MachineSound sound[MAX_SOUND];
};

struct SystemDriver {
    const char* description;
    const char* name;
    const char* credits;
    const MachineDriver* drv;
    int (*load_rom)();
    int (*id_rom)(const char* name, const char* gamename);
    int host_values[6];       // passed to the host untouched
    const char** samplenames;
    const void* sound_data;
    const InputPortEntry* input_ports;
    const unsigned char* color_prom;
    const unsigned char* palette;
    const unsigned short* colortable;
    int orientation;
    int (*hiscore_load)();
    void (*hiscore_save)();
};

// The systems, in the order of run-request indexes; NULL ends the list.
extern const SystemDriver* const drivers[];

constexpr int NAME_FIELD = 32; // each image name holds 31 characters and a NUL

// Options of one run, built by StartGame and read by run_game.
struct RunOptions {
    FILE* errorlog;
    HostFile* record;
    HostFile* playback;
    int32_t debug;
    int32_t frameskip;
    int32_t cheat;
    int32_t sample_rate;
    int32_t sample_bits;
    int32_t no_rotate;
    int32_t rotate_right;
    int32_t rotate_left;
    int32_t flip_x;
    int32_t flip_y;
    char rom_name[2][NAME_FIELD];
    char floppy_name[4][NAME_FIELD];
    char hard_name[2][NAME_FIELD];
    char cassette_name[2][NAME_FIELD];
};

// Runs system `game` of drivers to the end: 0 when the run went through.
int run_game(int game, RunOptions* options);

constexpr int MAX_GFX_ELEMENTS = 32;
constexpr int MAX_LAYERS = 4;

// The running system, reached through Machine for the whole program. It is
// not cleared between runs; every run sets the fields it uses first.
struct MachineState {
    unsigned char* memory_region[MAX_MEMORY_REGIONS];
    GfxSet* gfx[MAX_GFX_ELEMENTS];
    OsdBitmap* scrbitmap;
    TileLayer* screenlayer;
    TileLayer* layer[MAX_LAYERS];
    unsigned short* pens;
    unsigned short* colortable;
    const SystemDriver* gamedrv;
    const MachineDriver* drv;
    int32_t sample_rate;     // 0: no sound
    int32_t sample_bits;
    SampleSet* samples;
    InputPortEntry* input_ports;
    int32_t orientation;
    GfxSet* uifont;
    int32_t uiwidth;
    int32_t uiheight;
    int32_t uixmin;
    int32_t uiymin;
    // Bytes of each region, so that lookups by outside addresses (cheats)
    // stay inside it; 0 for a region recorded without a length.
    int32_t memory_region_length[MAX_MEMORY_REGIONS];
};

extern MachineState* Machine;
extern FILE* errorlog; // diagnostics, or NULL

// Records `data` (malloc'd, `length` bytes) as memory region `region`.
void new_memory_region(int region, unsigned char* data, int length);
// Forgets region `region` (pointer and length) without freeing it.
void clear_memory_region(int region);
// Frees and forgets all ten regions.
void free_memory_regions();

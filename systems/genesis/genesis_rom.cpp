// The Megadrive's cartridge image. The file lands 0x2000 bytes into region
// 0, so that an interleaved image can be unpacked in place: each output
// block trails its input by the header and one 8 KB half.
#include "systems/genesis/genesis_rom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/driver.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "systems/genesis/genesis.h"

namespace {

constexpr int REGION_SIZE = 0x405000;
constexpr int CART_WINDOW = 0x400000; // what the 68000 sees of region 0
constexpr int LOAD_AT = 0x2000;
constexpr int HEADER = 0x200;
constexpr int BLOCK = 0x4000;
constexpr int MOST = CART_WINDOW + HEADER; // the longest image read
constexpr int SOUND_RAM = 0x10000;

bool interleaved(const unsigned char* file) { return file[8] == 0xAA && file[9] == 0xBB && file[10] == 0x06; }

void unpack_blocks(unsigned char* region) {
    for (int k = 0; k < CART_WINDOW / BLOCK; k++) {
        const unsigned char* in = region + LOAD_AT + HEADER + BLOCK * k;
        unsigned char* out = region + BLOCK * k;
        for (int j = 0; j < BLOCK / 2; j++) {
            out[2 * j] = in[BLOCK / 2 + j];
            out[2 * j + 1] = in[j];
        }
    }
}

int refuse(HostFile* f, unsigned char* region, const char* why) {
    if (why) std::printf("%s", why);
    osd_fclose(f);
    std::free(region);
    for (int r = 0; r < MAX_MEMORY_REGIONS; r++) clear_memory_region(r);
    RAM = ROM = nullptr;
    genesis_soundram = nullptr;
    return 1;
}

} // namespace

int genesis_load_rom() {
    if (!rom_name[0][0]) {
        std::printf("No Megadrive image given.\n");
        return 1;
    }
    HostFile* f = osd_fopen(Machine->gamedrv->name, rom_name[0], FILETYPE_IMAGE, 0);
    return f ? genesis_load_image(f) : 1;
}

int genesis_load_image(HostFile* f) {
    for (int r = 0; r < MAX_MEMORY_REGIONS; r++) clear_memory_region(r);
    auto* region = static_cast<unsigned char*>(std::calloc(REGION_SIZE, 1));
    // The Z80 fetches from its own region wherever its PC lies, so it is
    // the sound RAM itself, never empty.
    auto* sound = static_cast<unsigned char*>(std::calloc(SOUND_RAM, 1));
    if (!region || !sound) {
        std::free(sound);
        return refuse(f, region, "Memory allocation failed reading roms!\n");
    }
    // One byte more than is kept tells a long file from one of just the size.
    int got = osd_fread(f, region + LOAD_AT, MOST + 1);
    if (got < 0) got = 0;
    if (got > MOST) {
        std::printf("Megadrive image is longer than 4 MB; the rest is not loaded.\n");
        got = MOST;
        std::memset(region + LOAD_AT + MOST, 0, 1);
    }
    const unsigned char* file = region + LOAD_AT;
    if (got >= 11 && interleaved(file)) {
        if (got < HEADER + BLOCK || (got - HEADER) % BLOCK != 0) {
            std::free(sound);
            return refuse(f, region, "Megadrive interleaved image is cut short.\n");
        }
        unpack_blocks(region);
    } else {
        if (got < 8) {
            std::free(sound);
            return refuse(f, region, "Megadrive image is too short.\n");
        }
        std::memmove(region, region + LOAD_AT, CART_WINDOW + LOAD_AT);
    }
    osd_fclose(f);
    new_memory_region(0, region, CART_WINDOW);
    new_memory_region(2, sound, SOUND_RAM);
    RAM = ROM = region;
    genesis_soundram = sound;
    return 0;
}

int genesis_id_rom(const char* name, const char* gamename) {
    HostFile* f = osd_fopen(name, gamename, FILETYPE_IMAGE, 0);
    if (f == nullptr) return 0;
    unsigned char head[272] = {};
    const int got = osd_fread(f, head, sizeof head);
    osd_fclose(f);
    if (got >= 11 && interleaved(head)) return 1;
    return got >= 260 && std::memcmp(head + 256, "SEGA", 4) == 0 ? 1 : 0;
}

// libFuzzer entry for the cartridge loader: each input is an image file, of
// either layout or none; a load either succeeds with the 4 MB window in
// region 0 and the Z80's RAM in region 2, or leaves no region behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/driver.h"
#include "core/kivo.h"
#include "systems/genesis/genesis.h"
#include "systems/genesis/genesis_rom.h"
#include "systems/genesis/tests/fixture.h"

namespace {
volatile unsigned sink; // keeps the reads of the loaded window
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every refusal is reported on stdout; the fuzzer itself reports on stderr.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x500000) return 0;
    // Served by the fixture's host double, which counts what is left open.
    gentest::serve("fuzz.gen", std::vector<uint8_t>(data, data + size));
    std::strcpy(rom_name[0], "fuzz.gen");
    Machine->drv = genesis_driver.drv;
    Machine->gamedrv = &genesis_driver;
    const int result = genesis_load_rom();
    if (gentest::open_files() != 0) std::abort();
    if (result == 0) {
        if (!Machine->memory_region[0] || Machine->memory_region[2] != genesis_soundram) std::abort();
        sink = sink + Machine->memory_region[0][0] + Machine->memory_region[0][0x3FFFFF] + genesis_soundram[0xFFFF];
    } else {
        for (int r = 0; r < MAX_MEMORY_REGIONS; r++)
            if (Machine->memory_region[r]) std::abort();
    }
    free_memory_regions();
    genesis_soundram = nullptr;
    Machine->drv = nullptr;
    Machine->gamedrv = nullptr;
    return 0;
}

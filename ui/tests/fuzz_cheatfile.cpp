// libFuzzer target: any input as CHEAT.DAT, loaded on a 16-bit machine and on
// a Megadrive-shaped one; every accepted cheat must name one of the
// machine's CPUs and an address with something behind it, and all of them
// are applied for a few frames. Like a running system's, each machine's
// memory backs every bank its maps name (the 16-bit one's region spans its
// whole map, the Megadrive's work RAM is switched in), since the cheats read
// through the buses.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/memory.h"
#include "core/tests/testkit.h"
#include "ui/cheat.h"
#include "ui/tests/cheat_fixture.h"

namespace {

std::vector<unsigned char> work_ram(0x10000);

void load_and_apply(const MachineDriver& driver, const char* name, int region_size, bool bank) {
    TestMachine machine(driver, region_size);
    machine.game.name = name;
    InitCheat();
    if (bank) cpu_bankbase[2] = work_ram.data();
    for (int i = 0; i < LoadedCheatTotal; i++) {
        const CheatEntry& e = LoadedCheatTable[i];
        if (e.cpu < 0 || e.cpu >= cpu_gettotalcpu()) std::abort();
        if (static_cast<uint32_t>(e.address) > cheat_address_mask(e.cpu)) std::abort();
        if (bank && cheat_byte(e.cpu, e.address) == nullptr) std::abort();
    }
    CheatTotal = 0;
    for (int i = 0; i < LoadedCheatTotal && CheatTotal < MAX_ACTIVE_CHEATS; i++) {
        CheatTable[CheatTotal] = LoadedCheatTable[i];
        CheatTable[CheatTotal++].count = 0;
    }
    CheatEnabled = 1;
    for (int f = 0; f < 8; f++) DoCheat(100);
    StopCheat();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // CHEAT.DAT lives in the current directory; the skip lines are noise here.
    char dir[] = "/tmp/fuzz_cheatfile_XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::abort();
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen("CHEAT.DAT", "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    load_and_apply(cheat_machine16(), "t", 0x10000, false);
    load_and_apply(cheat_megadrive_shaped(), "md", 0x100000, true);
    return 0;
}

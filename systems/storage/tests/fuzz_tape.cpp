// Cassettes as outside input: both readers play the input as a file, polled
// at a period the input chooses, and both writers take the input's bytes as
// the intervals between edges.
#include <cstdint>
#include <cstring>

#include "systems/cgenie/cgenie_storage.h"
#include "systems/storage/cassette.h"
#include "systems/storage/tests/fuzz_support.h"
#include "systems/trs80/trs80_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    storagefuzz::reset();
    uint8_t* ram = storagefuzz::memory();
    std::memcpy(ram + 0x41E8, data, 6); // the name to play, bad bytes and all
    ram[0x4310] = data[6];
    ram[0x4311] = data[7];
    ram[0x4312] = static_cast<uint8_t>(data[6] ^ data[7]);
    char name[TAPE_NAME_MAX];
    tape_name_six(data, name);
    storagefuzz::put(name, data, size);
    uint32_t now = 100000;
    const uint32_t period = 20 + data[7] % 200;
    for (size_t i = 0; i < 4 * size && i < 40000; ++i) {
        now += period;
        storagefuzz::set_clock(now);
        cgenie::tape_get_bit();
        trs80::tape_port_ff_r();
    }
    for (size_t i = 8; i < size; ++i) {
        now += 16u * data[i];
        storagefuzz::set_clock(now);
        cgenie::tape_put_bit();
        trs80::tape_port_ff_w((i & 1) ? 0x01 : 0x02);
    }
    cgenie::tape_put_close();
    trs80::tape_put_close();
    now += 100000;
    storagefuzz::set_clock(now);
    cgenie::tape_get_bit();
    trs80::tape_port_ff_r();
    return 0;
}

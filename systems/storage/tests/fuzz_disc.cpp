// The disc image as outside input: a sector map read, both systems' probes,
// then a bounded script of register accesses. The first 64 bytes are the
// script, the rest the image.
#include <cstdint>
#include <cstring>

#include "chips/wd179x.h"
#include "core/kivo.h"
#include "systems/cgenie/cgenie_storage.h"
#include "systems/storage/tests/fuzz_support.h"
#include "systems/trs80/trs80_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t SCRIPT = 64;
    // An input of exactly 64 bytes goes on, with an empty image.
    if (size < SCRIPT) return 0;
    storagefuzz::reset();
    storagefuzz::put("d0.dsk", data + SCRIPT, size - SCRIPT);
    std::memset(floppy_name, 0, sizeof floppy_name);
    std::strcpy(floppy_name[0], "d0.dsk");
    // Drives 0 and 2 share one image, so accesses through either reach the same bytes.
    std::strcpy(floppy_name[2], "d0.dsk");
    wd179x_init(1);

    uint8_t t, h, s;
    wd179x_select_drive(0, 0, nullptr, floppy_name[0]);
    wd179x_read_sectormap(0, &t, &h, &s);
    wd179x_init(1);
    trs80_probe_at_next_select();
    trs80_motor_w(0, 0x01);
    wd179x_stop_drive();
    cgenie_probe_at_next_select();
    // The script's first byte serves twice: its bit 4 goes into this select, and the loop below
    // takes the whole byte as the first op.
    cgenie_motor_w(0, 0x04 | (data[0] & 0x10));

    for (size_t i = 0; i + 1 < SCRIPT; i += 2) {
        const uint8_t op = data[i], value = data[i + 1];
        // Bits 0 to 2 of op pick the access and bits 3 to 5, when all are set, repeat it: 0x3B
        // reads the data register 6200 times, more than the 6144 bytes of a double density track.
        const int repeat = (op & 0x38) == 0x38 ? 6200 : 1; // enough for a whole track
        for (int r = 0; r < repeat; ++r) {
            switch (op & 0x07) {
            case 0: wd179x_status_r(); break;
            case 1: wd179x_track_r(); break;
            case 2: wd179x_sector_r(); break;
            case 3: wd179x_data_r(); break;
            case 4: wd179x_command_w(0, value); break;
            case 5: wd179x_track_w(0, value); break;
            case 6: wd179x_sector_w(0, value); break;
            default: wd179x_data_w(0, value + r); break;
            }
        }
        // 0xFF first makes 6200 data writes in the loop above and then changes the geometry; value
        // 0x49 passes 73, 2 and 18 ahead of the 256.
        if (op == 0xFF) wd179x_set_geometry(0, value, 1 + (value & 1), value >> 2, 256, value, value);
    }
    for (int i = 0; i < 300; ++i) trs80_frame_interrupt();
    wd179x_stop_drive();
    wd179x_init(0);
    return 0;
}

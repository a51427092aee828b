// A CMD file as outside input, through both systems' loaders.
#include <cstdint>

#include "host/osdepend.h"
#include "systems/cgenie/cgenie_storage.h"
#include "systems/storage/tests/fuzz_support.h"
#include "systems/trs80/trs80_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    storagefuzz::reset();
    storagefuzz::put("prog.cmd", data, size);
    for (int system = 0; system < 2; ++system) {
        // Each loader gets a handle of its own, at position 0 however far the first one read;
        // region 0 is not cleared in between, so the second starts on what the first left there.
        HostFile* f = osd_fopen("trs80", "prog.cmd", 6, 0);
        if (!f) return 0;
        if (system == 0)
            trs80_cmd_load(f);
        else
            cgenie_cmd_load(f);
        osd_fclose(f);
    }
    return 0;
}

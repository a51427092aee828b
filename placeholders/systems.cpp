// Stand-in for the system drivers until they are built: no image loads.
#include "placeholders/systems.h"
#include "systems/trs80/trs80_storage.h"

int coleco_load_rom() { return 1; }
int genesis_load_rom() { return 1; }
int trs80_rom_load() { return 1; }

// The disc controller's interrupt line, until the machines take it.
void trs80_fdc_callback(int) {}

void genesis_vh_convert_color_prom(unsigned char* palette, unsigned short*, const unsigned char*) {
    constexpr int total_colors = 64;
    for (int i = 0; i < total_colors; ++i) {
        palette[3 * i + 0] = (i & 1) ? 255 : 0;
        palette[3 * i + 1] = (i & 2) ? 255 : 0;
        palette[3 * i + 2] = (i & 4) ? 255 : 0;
    }
}


// The NES system record: one 6502 without decimal mode, paced by 262
// scanline interrupts a frame, with the PSG and a DAC.
#include "core/common.h"
#include "core/driver.h"
#include "sound/dac.h"
#include "sound/nes_psg.h"
#include "sound/sndintrf.h"
#include "systems/nes/nes.h"

namespace {

const NESInterface nes_interface = {1, 21477270, {255}};
const DACInterface nes_dac_interface = {1, 0, {255}, {0, 0}};

const MachineDriver nes_machine = {
    {
        {CPU_M6502 | CPU_FLAG_NO_DECIMAL, 1789000, 0, nes_readmem, nes_writemem, nullptr, nullptr, nes_interrupt,
         262, nullptr, 0},
    },
    60,
    0,
    1,
    nes_init_machine,
    256,
    240,
    {0, 255, 0, 239},
    nes_gfxdecodeinfo,
    NES_COLORS,
    32,
    nullptr,
    0,
    nullptr,
    nes_vh_start,
    nes_vh_stop,
    nes_vh_screenrefresh,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    {
        {SOUND_NES, &nes_interface},
        {SOUND_DAC, &nes_dac_interface},
    },
};

// The people who wrote this system's emulation; no one else's.
const char nes_credits[] = "NES/Famicom driver:\n    the kivo developers\n";

} // namespace

const SystemDriver nes_driver = {
    "NES/Famicom",
    "nes",
    nes_credits,
    &nes_machine,
    nes_load_rom,
    nes_id_rom,
    {1, 0, 0, 0, 0, 0},
    nullptr,
    nullptr,
    nullptr, // the input port table comes with the input-port unit
    nullptr,
    nes_palette,
    nes_colortable,
    0,
    nullptr,
    nullptr,
};

// The NES system record: one 6502 without decimal mode, paced by 262
// scanline interrupts a frame, with the PSG and a DAC.
#include "core/common.h"
#include "core/driver.h"
#include "core/inptport.h"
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

// The joypads shift these bytes out a bit at a time, button A first.
#define NES_JOYPAD(player)                                                                                      \
    {0, 0, PORT_START, nullptr, 0, 0, 0},                                                                       \
    {0x01, 0, IPT_BUTTON1 | (player), IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},                     \
    {0x02, 0, IPT_BUTTON2 | (player), IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},                     \
    {0x04, 0, ((player) ? IPT_SELECT2 : IPT_SELECT1), IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},     \
    {0x08, 0, ((player) ? IPT_START2 : IPT_START1), IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},       \
    {0x10, 0, IPT_JOYSTICK_UP | (player), IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},                 \
    {0x20, 0, IPT_JOYSTICK_DOWN | (player), IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},               \
    {0x40, 0, IPT_JOYSTICK_LEFT | (player), IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},               \
    {0x80, 0, IPT_JOYSTICK_RIGHT | (player), IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0}

#define NES_SWITCH(name, off, on)                                                                               \
    {0, 0, PORT_START, nullptr, 0, 0, 0},                                                                       \
    {0x01, 0x00, IPT_DIPSWITCH_NAME, name, IP_KEY_NONE, IP_JOY_NONE, 0},                                        \
    {0x01, 0x00, IPT_DIPSWITCH_SETTING, off, IP_KEY_NONE, IP_JOY_NONE, 0},                                      \
    {0x01, 0x01, IPT_DIPSWITCH_SETTING, on, IP_KEY_NONE, IP_JOY_NONE, 0}

// Ports 0 and 1 are the joypads; 2 picks the renderer (line by line, or the
// whole-frame tile cache) and 3 lets mid-frame address writes move the
// scroll origin, which a few split-screen games need.
const InputPortEntry nes_input_ports[] = {
    NES_JOYPAD(IPF_PLAYER1),
    NES_JOYPAD(IPF_PLAYER2),
    NES_SWITCH("Renderer", "Scanline", "Experimental"),
    NES_SWITCH("Split-Screen Fix", "Off", "On"),
    {0, 0, IPT_END, nullptr, 0, 0, 0},
};

#undef NES_JOYPAD
#undef NES_SWITCH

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
    nes_input_ports,
    nullptr,
    nes_palette,
    nes_colortable,
    0,
    nullptr,
    nullptr,
};

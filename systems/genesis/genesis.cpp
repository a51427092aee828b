// The Megadrive system record: a 68000 with a Z80 beside it for sound, the
// VDP, and the SN76489 part of the sound board (the FM chip is not played).
#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "core/memory.h"
#include "sound/2151intf.h"
#include "sound/sn76496.h"
#include "sound/sndintrf.h"
#include "systems/genesis/genesis.h"
#include "systems/genesis/genesis_rom.h"
#include "systems/genesis/genesis_vdp.h"
#include "systems/genesis/genesis_video.h"

namespace {

const PortMapEntry writeport[] = {
    {0x00, 0x00, interrupt_vector_w},
    {0x7F, 0x7F, SN76496_0_w},
    {MAP_END, 0, nullptr},
};

const SN76496Interface sn76496_interface = {1, 4289772, {510}};
// The FM chip's record; no sound slot plays it.
[[maybe_unused]] const YM2151Interface ym2151_interface = {1, 7580000, {255}, {nullptr}};

const MachineDriver genesis_machine = {
    {
        {CPU_MC68000, 8000000, 0, genesis_readmem, genesis_writemem, nullptr, nullptr, genesis_interrupt, 1,
         nullptr, 0},
        {CPU_Z80 | CPU_FLAG_AUDIO, 3500000, 2, genesis_s_readmem, genesis_s_writemem, nullptr, writeport,
         genesis_s_interrupt, 1, nullptr, 0},
    },
    60,
    2500,
    10,
    genesis_init_machine,
    320,
    224,
    {0, 319, 0, 223},
    nullptr,
    VDP_COLOURS,
    32,
    genesis_vh_convert_color_prom,
    0x4,
    nullptr,
    genesis_vh_start,
    genesis_vh_stop,
    genesis_vh_screenrefresh,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    {
        {SOUND_SN76496, &sn76496_interface},
    },
};

#define PAD_BIT(bit, kind) {bit, bit, kind, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0}

// Every bit is active low. Pad 1 shows port 0 or port 1 by the last byte
// written to its data port; port 2 (a second pad) is read by nothing.
const InputPortEntry genesis_input_ports[] = {
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    PAD_BIT(0x01, IPT_JOYSTICK_UP),
    PAD_BIT(0x02, IPT_JOYSTICK_DOWN),
    PAD_BIT(0x04, IPT_JOYSTICK_LEFT),
    PAD_BIT(0x08, IPT_JOYSTICK_RIGHT),
    PAD_BIT(0x10, IPT_BUTTON2),
    PAD_BIT(0x20, IPT_BUTTON3),

    {0, 0, PORT_START, nullptr, 0, 0, 0},
    PAD_BIT(0x10, IPT_BUTTON1),
    PAD_BIT(0x20, IPT_BUTTON4),

    {0, 0, PORT_START, nullptr, 0, 0, 0},
    PAD_BIT(0x01, IPT_JOYSTICK_UP | IPF_PLAYER2),
    PAD_BIT(0x02, IPT_JOYSTICK_DOWN | IPF_PLAYER2),
    PAD_BIT(0x04, IPT_JOYSTICK_LEFT | IPF_PLAYER2),
    PAD_BIT(0x08, IPT_JOYSTICK_RIGHT | IPF_PLAYER2),
    PAD_BIT(0x10, IPT_BUTTON1 | IPF_PLAYER2),
    PAD_BIT(0x20, IPT_BUTTON2 | IPF_PLAYER2),
    PAD_BIT(0x40, IPT_UNKNOWN),
    PAD_BIT(0x80, IPT_UNKNOWN),

    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0x03, 0x00, IPT_DIPSWITCH_NAME, "Country", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x00, IPT_DIPSWITCH_SETTING, "Auto", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x01, IPT_DIPSWITCH_SETTING, "USA", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x02, IPT_DIPSWITCH_SETTING, "Japan", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x03, IPT_DIPSWITCH_SETTING, "Europe", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0, 0, IPT_END, nullptr, 0, 0, 0},
};

#undef PAD_BIT

// The people who wrote this system's emulation; no one else's.
const char genesis_credits[] = "Megadrive/Genesis driver:\n    the kivo developers\n";

} // namespace

const SystemDriver genesis_driver = {
    "Sega Megadrive/Genesis",
    "genesis",
    genesis_credits,
    &genesis_machine,
    genesis_load_rom,
    genesis_id_rom,
    {1, 0, 0, 0, 0, 0},
    nullptr,
    nullptr,
    genesis_input_ports,
    nullptr,
    nullptr,
    nullptr,
    0,
    nullptr,
    nullptr,
};

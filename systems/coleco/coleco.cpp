// The ColecoVision system record: one Z80 woken by the video processor's
// NMI once a frame, with the SN76496 and two controllers.
#include "chips/TMS9928A.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "host/osdepend.h"
#include "sound/sn76496.h"
#include "sound/sndintrf.h"
#include "systems/coleco/coleco.h"

namespace {

// One chip, clocked at the same 3579545 Hz as the Z80 in the machine record.
const SN76496Interface sn76496_interface = {1, 3579545, {255}};

// At 60 frames a second the Z80 gets about 3579545 / 60 = 59659 cycles a frame, and
// coleco_interrupt is called once in each. The visible area has inclusive bounds, so 0-255 by
// 0-191 covers the whole 256 by 192 bitmap. The two 16s size the palette and colour table that
// coleco_driver supplies, so they must agree with those arrays.
const MachineDriver coleco_machine = {
    {
        {CPU_Z80, 3579545, 0, coleco_readmem, coleco_writemem, coleco_readport, coleco_writeport, coleco_interrupt,
         1, nullptr, 0},
    },
    60,
    2500,
    1,
    nullptr,
    256,
    192,
    {0, 255, 0, 191},
    nullptr,
    16,
    16,
    nullptr,
    0,
    nullptr,
    coleco_vh_start,
    coleco_vh_stop,
    coleco_vh_screenrefresh,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    {
        {SOUND_SN76496, &sn76496_interface},
    },
};

// Every bit reads 0 while its key or button is down.
#define COLECO_KEY(bit, name, key) {(bit), (bit), IPT_UNKNOWN, (name), (key), IP_JOY_NONE, 0}
// Mask and default are equal and no key or joystick is attached, so these bits stay 1. They fill
// the unused places of a port: 0x0F for the inputs, 0x40 for the button and 0xB0 here make an idle
// port read 0xFF.
#define COLECO_FIXED(mask) {(mask), (mask), IPT_UNKNOWN, IP_NAME_DEFAULT, IP_KEY_NONE, IP_JOY_NONE, 0}
// Key and joystick are left to the defaults of the input type, unlike COLECO_KEY, which names its
// key.
#define COLECO_INPUT(bit, type) {(bit), (bit), (type), IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0}
// Opens its own port, so it must follow the two keypad ports of the same controller:
// coleco_paddle_r finds the joystick at the controller's first port + 2. With up and right held
// the port reads 0xFF - 0x01 - 0x02 = 0xFC.
#define COLECO_JOYSTICK(player)                                                                                 \
    {0, 0, PORT_START, nullptr, 0, 0, 0},                                                                       \
    COLECO_INPUT(0x01, IPT_JOYSTICK_UP | (player)),                                                             \
    COLECO_INPUT(0x02, IPT_JOYSTICK_RIGHT | (player)),                                                          \
    COLECO_INPUT(0x04, IPT_JOYSTICK_DOWN | (player)),                                                           \
    COLECO_INPUT(0x08, IPT_JOYSTICK_LEFT | (player)),                                                           \
    COLECO_INPUT(0x40, IPT_BUTTON2 | (player)),                                                                 \
    COLECO_FIXED(0xB0)

// Ports 0-2 are controller 1 (keypad, keypad and side button, joystick),
// ports 3-5 controller 2.
const InputPortEntry coleco_input_ports[] = {
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    COLECO_KEY(0x01, "0", OSD_KEY_0),
    COLECO_KEY(0x02, "1", OSD_KEY_1),
    COLECO_KEY(0x04, "2", OSD_KEY_2),
    COLECO_KEY(0x08, "3", OSD_KEY_3),
    COLECO_KEY(0x10, "4", OSD_KEY_4),
    COLECO_KEY(0x20, "5", OSD_KEY_5),
    COLECO_KEY(0x40, "6", OSD_KEY_6),
    COLECO_KEY(0x80, "7", OSD_KEY_7),
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    COLECO_KEY(0x01, "8", OSD_KEY_8),
    COLECO_KEY(0x02, "9", OSD_KEY_9),
    COLECO_KEY(0x04, "#", OSD_KEY_MINUS),
    COLECO_KEY(0x08, ".", OSD_KEY_EQUAL),
    COLECO_INPUT(0x40, IPT_BUTTON1),
    COLECO_FIXED(0xB0),
    COLECO_JOYSTICK(IPF_PLAYER1),
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    COLECO_KEY(0x01, "2 0", OSD_KEY_Z),
    COLECO_KEY(0x02, "2 1", OSD_KEY_X),
    COLECO_KEY(0x04, "2 2", OSD_KEY_C),
    COLECO_KEY(0x08, "2 3", OSD_KEY_V),
    COLECO_KEY(0x10, "2 4", OSD_KEY_B),
    COLECO_KEY(0x20, "2 5", OSD_KEY_N),
    COLECO_KEY(0x40, "2 6", OSD_KEY_M),
    COLECO_KEY(0x80, "2 7", OSD_KEY_COMMA),
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    COLECO_KEY(0x01, "2 8", OSD_KEY_STOP),
    COLECO_KEY(0x02, "2 9", OSD_KEY_SLASH),
    COLECO_KEY(0x04, "2 #", OSD_KEY_H),
    COLECO_KEY(0x08, "2 .", OSD_KEY_J),
    COLECO_INPUT(0x40, IPT_BUTTON1 | IPF_PLAYER2),
    COLECO_FIXED(0xB0),
    COLECO_JOYSTICK(IPF_PLAYER2),
    {0, 0, IPT_END, nullptr, 0, 0, 0},
};

#undef COLECO_KEY
#undef COLECO_FIXED
#undef COLECO_INPUT
#undef COLECO_JOYSTICK

const char coleco_credits[] = "ColecoVision driver:\n    the kivo developers\n";

} // namespace

// The header's extern declaration gives this const object external linkage; without that include
// it would be private to the file. The tables above are reached from outside only through this
// record.
const SystemDriver coleco_driver = {
    "Colecovision",
    "coleco",
    coleco_credits,
    &coleco_machine,
    coleco_load_rom,
    coleco_id_rom,
    {1, 0, 0, 0, 0, 0},
    nullptr,
    nullptr,
    coleco_input_ports,
    nullptr,
    TMS9928A_palette,
    TMS9928A_colortable,
    0,
    nullptr,
    nullptr,
};

// The TRS-80 Model I and Model III system records: one Z80 with a 40 Hz
// timer, the DAC on the cassette output, the switches and the keyboard
// matrix.
#include "core/common.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "host/osdepend.h"
#include "sound/dac.h"
#include "sound/sndintrf.h"
#include "systems/trs80/trs80.h"
#include "systems/trs80/trs80_storage.h"

namespace {

// Builds the two machines as constant tables: machine_driver makes a hardware record from four
// maps and a frame interrupt count, and system_driver joins that record to the loader, the input
// ports and the colours. The records hold pointers to callbacks in the machine, interrupt and
// video units, so the work is done there and not here. The tables depend on one another by
// position: a "Colors" setting numbers a pair in trs80_colortable, whose entries number colours in
// trs80_palette, and the order of the port starts fixes which input port holds the switches.
const DACInterface trs80_DAC_interface = {1, 22450, {255, 0}, {0, 0}};

// Takes only what differs between the models: the four maps and the number that goes with
// trs80_frame_interrupt. Since it is constexpr and receives addresses and plain numbers, the
// records can be made at compile time and do not depend on the order in which the units' statics
// are set up.
constexpr MachineDriver machine_driver(const MemoryMapEntry* readmem, const MemoryMapEntry* writemem,
                                       const PortMapEntry* readport, const PortMapEntry* writeport,
                                       int frame_interrupts) {
    // The screen size follows from the text grid: 64 columns of 12 pixels make 768, and 16 lines
    // of 36 make 576, which accounts for all 1024 cells. The visible area gives inclusive limits,
    // hence 767 and 575. The 9 and the 16 must stay equal to the number of colours in
    // trs80_palette and of entries in trs80_colortable.
    return {
        {
            {CPU_Z80, 1796000, 0, readmem, writemem, readport, writeport, trs80_frame_interrupt, frame_interrupts,
             trs80_timer_interrupt, 40},
        },
        60,
        0,
        1,
        trs80_init_machine,
        768,
        576,
        {0, 767, 0, 575},
        trs80_gfxdecodeinfo,
        9,
        16,
        nullptr,
        2,
        nullptr,
        trs80_vh_start,
        trs80_vh_stop,
        trs80_vh_screenrefresh,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        {
            {SOUND_DAC, &trs80_DAC_interface},
        },
    };
}

// Fixes the default at 0, so a switch that starts in another position, such as "Scanlines" with
// 0x08, is written out in full instead. The mask has to agree with the code that reads port 0:
// 0x20 for "Virtual Tape" is SWITCH_TAPE in the machine unit.
#define SWITCH(mask, name, key)                                                                                  \
    {mask, 0, IPT_DIPSWITCH_NAME | IPF_TOGGLE, name, key, IP_JOY_NONE, 0}
// Belongs to the switch entry before it and repeats that switch's mask; the value has to lie
// within the mask. "Colors" has the three-bit mask 0x07 and so lists eight settings, 0x00 to 0x07.
#define SETTING(mask, value, name) {mask, value, IPT_DIPSWITCH_SETTING, name, IP_KEY_NONE, IP_JOY_NONE, 0}
// Takes a bit number and makes the mask: KEY(5, ...) gives 0x20. The default of 0 means "not
// pressed", as the active high matrix needs. Two entries may name one bit, as left and backspace
// do in row 6, giving one matrix position two host keys.
#define KEY(bit, name, key) {1 << (bit), 0, IPT_UNKNOWN, name, key, IP_JOY_NONE, 0}
// Starts a new input port, so position counts. The first one opens port 0 with the switches, and
// the eight after it open ports 1 to 8 for matrix rows 0 to 7. Row 6, with ENTER as "6.0", is
// therefore port 7; another start placed in between would shift each row behind it.
#define ROW {0, 0, PORT_START, nullptr, 0, 0, 0}

} // namespace

// The switch entries' own default values are the ones the settings pages
// start from; the matrix is active high.
const InputPortEntry trs80_input_ports[] = {
    ROW,
    {0x80, 0x80, IPT_DIPSWITCH_NAME | IPF_TOGGLE, "Floppy Disc Drives", IP_KEY_NONE, IP_JOY_NONE, 0},
    SETTING(0x80, 0x80, "On"),
    SETTING(0x80, 0x00, "Off"),
    {0x40, 0x00, IPT_DIPSWITCH_NAME | IPF_TOGGLE, "Video RAM", IP_KEY_NONE, IP_JOY_NONE, 0},
    SETTING(0x40, 0x40, "7 bit"),
    SETTING(0x40, 0x00, "8 bit"),
    SWITCH(0x20, "Virtual Tape", OSD_KEY_F2),
    SETTING(0x20, 0x20, "On"),
    SETTING(0x20, 0x00, "Off"),
    {0x08, 0x08, IPT_DIPSWITCH_NAME | IPF_TOGGLE, "Scanlines", OSD_KEY_F3, IP_JOY_NONE, 0},
    SETTING(0x08, 0x08, "On"),
    SETTING(0x08, 0x00, "Off"),
    SWITCH(0x07, "Colors", OSD_KEY_F4),
    SETTING(0x07, 0x00, "green/black"),
    SETTING(0x07, 0x01, "black/green"),
    SETTING(0x07, 0x02, "white/black"),
    SETTING(0x07, 0x03, "black/white"),
    SETTING(0x07, 0x04, "yellow/blue"),
    SETTING(0x07, 0x05, "white/blue"),
    SETTING(0x07, 0x06, "white/gray"),
    SETTING(0x07, 0x07, "gray/white"),
    ROW,
    KEY(0, "0.0: @   ", OSD_KEY_ASTERISK),
    KEY(1, "0.1: A  a", OSD_KEY_A),
    KEY(2, "0.2: B  b", OSD_KEY_B),
    KEY(3, "0.3: C  c", OSD_KEY_C),
    KEY(4, "0.4: D  d", OSD_KEY_D),
    KEY(5, "0.5: E  e", OSD_KEY_E),
    KEY(6, "0.6: F  f", OSD_KEY_F),
    KEY(7, "0.7: G  g", OSD_KEY_G),
    ROW,
    KEY(0, "1.0: H  h", OSD_KEY_H),
    KEY(1, "1.1: I  i", OSD_KEY_I),
    KEY(2, "1.2: J  j", OSD_KEY_J),
    KEY(3, "1.3: K  k", OSD_KEY_K),
    KEY(4, "1.4: L  l", OSD_KEY_L),
    KEY(5, "1.5: M  m", OSD_KEY_M),
    KEY(6, "1.6: N  n", OSD_KEY_N),
    KEY(7, "1.7: O  o", OSD_KEY_O),
    ROW,
    KEY(0, "2.0: P  p", OSD_KEY_P),
    KEY(1, "2.1: Q  q", OSD_KEY_Q),
    KEY(2, "2.2: R  r", OSD_KEY_R),
    KEY(3, "2.3: S  s", OSD_KEY_S),
    KEY(4, "2.4: T  t", OSD_KEY_T),
    KEY(5, "2.5: U  u", OSD_KEY_U),
    KEY(6, "2.6: V  v", OSD_KEY_V),
    KEY(7, "2.7: W  w", OSD_KEY_W),
    ROW,
    KEY(0, "3.0: X  x", OSD_KEY_X),
    KEY(1, "3.1: Y  y", OSD_KEY_Y),
    KEY(2, "3.2: Z  z", OSD_KEY_Z),
    KEY(3, "3.3: [  {", OSD_KEY_OPENBRACE),
    KEY(4, "3.4: \\  |", OSD_KEY_F1),
    KEY(5, "3.5: ]  }", OSD_KEY_CLOSEBRACE),
    KEY(6, "3.6: ^  ~", OSD_KEY_TILDE),
    KEY(7, "3.7: _   ", OSD_KEY_EQUAL),
    ROW,
    KEY(0, "4.0: 0   ", OSD_KEY_0),
    KEY(1, "4.1: 1  !", OSD_KEY_1),
    KEY(2, "4.2: 2  \"", OSD_KEY_2),
    KEY(3, "4.3: 3  #", OSD_KEY_3),
    KEY(4, "4.4: 4  $", OSD_KEY_4),
    KEY(5, "4.5: 5  %", OSD_KEY_5),
    KEY(6, "4.6: 6  &", OSD_KEY_6),
    KEY(7, "4.7: 7  '", OSD_KEY_7),
    ROW,
    KEY(0, "5.0: 8  (", OSD_KEY_8),
    KEY(1, "5.1: 9  )", OSD_KEY_9),
    KEY(2, "5.2: :  *", OSD_KEY_COLON),
    KEY(3, "5.3: ;  +", OSD_KEY_QUOTE),
    KEY(4, "5.4: ,  <", OSD_KEY_COMMA),
    KEY(5, "5.5: -  =", OSD_KEY_MINUS),
    KEY(6, "5.6: .  >", OSD_KEY_STOP),
    KEY(7, "5.7: /  ?", OSD_KEY_SLASH),
    ROW,
    KEY(0, "6.0: ENTER", OSD_KEY_ENTER),
    KEY(1, "6.1: CLEAR", OSD_KEY_HOME),
    KEY(2, "6.2: BREAK", OSD_KEY_END),
    KEY(3, "6.3: UP", OSD_KEY_UP),
    KEY(4, "6.4: DOWN", OSD_KEY_DOWN),
    KEY(5, "6.5: LEFT", OSD_KEY_LEFT),
    KEY(5, "6.5: (BSP)", OSD_KEY_BACKSPACE),
    KEY(6, "6.6: RIGHT", OSD_KEY_RIGHT),
    KEY(7, "6.7: SPACE", OSD_KEY_SPACE),
    ROW,
    KEY(0, "7.0: SHIFT", OSD_KEY_LEFTSHIFT),
    KEY(1, "7.1: (ALT)", OSD_KEY_ALT),
    KEY(2, "7.2: (PGUP)", OSD_KEY_PGUP),
    KEY(3, "7.3: (PGDN)", OSD_KEY_PGDN),
    KEY(4, "7.4: (INS)", OSD_KEY_INS),
    KEY(5, "7.5: (DEL)", OSD_KEY_DEL),
    KEY(6, "7.6: (CTRL)", OSD_KEY_CONTROL),
    KEY(7, "7.7: (ALTGR)", OSD_KEY_F12),
    {0, 0, IPT_END, nullptr, 0, 0, 0},
};

#undef SWITCH
#undef SETTING
#undef KEY
#undef ROW

// Three bytes a colour, red first, so colour n starts at byte 3 * n: colour 8, the gray, is the
// last three bytes, from 24 on. The header declares the same bound, and machine_driver states the
// count of 9 again, so a new colour means a change in all three places. Pair p of the table below
// is entries 2p and 2p + 1: "yellow/blue" is setting 4, entries 8 and 9, which hold 4 (blue, the
// background) and 3 (yellow, the foreground).
const unsigned char trs80_palette[9 * 3] = {
    0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00,
    0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0x3F, 0x3F,
};

// One {background, foreground} pair for each "Colors" setting.
const unsigned short trs80_colortable[16] = {0, 2, 2, 0, 0, 7, 7, 0, 4, 3, 4, 7, 8, 7, 7, 8};

// Differs from the Model III record in its maps, which place the disc controller in memory at
// 0x37EC-0x37EF, and in its single frame interrupt.
const MachineDriver machine_driver_model1 = machine_driver(trs80_readmem_model1, trs80_writemem_model1,
                                                           trs80_readport_model1, trs80_writeport_model1, 1);
const MachineDriver machine_driver_model3 = machine_driver(trs80_readmem_model3, trs80_writemem_model3,
                                                           trs80_readport_model3, trs80_writeport_model3, 2);

namespace {
// The people who wrote this system's emulation; no one else's.
const char trs80_credits[] = "TRS-80 Model I and Model III driver:\n    the kivo developers\n";

// The two models share the loader, the switches, the keyboard and the colours.
constexpr SystemDriver system_driver(const char* description, const char* name, const MachineDriver* drv) {
    // The name is more than a label: the loader passes the running driver's name to osd_fopen with
    // each file it opens. The drv pointer is stored as it is, so the machine record has to last as
    // long as this one, which the two namespace-scope constants do.
    return {
        description,
        name,
        trs80_credits,
        drv,
        trs80_rom_load,
        trs80_rom_id,
        {1, 4, 0, 1, 0, 0},
        nullptr,
        nullptr,
        trs80_input_ports,
        nullptr,
        trs80_palette,
        trs80_colortable,
        0,
        nullptr,
        nullptr,
    };
}
} // namespace

// Opens its files under the name "trs80".
const SystemDriver trs80_driver = system_driver("Tandy TRS-80 Model I", "trs80", &machine_driver_model1);
const SystemDriver trs80_m3_driver = system_driver("Tandy TRS-80 Model III", "trs80_m3", &machine_driver_model3);

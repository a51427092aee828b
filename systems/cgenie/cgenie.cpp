// The Colour Genie system record: one Z80 with a 40 Hz timer, the 6845's
// character screen with 128 programmable characters, an AY-3-8910 whose
// ports read the sticks and keypads, and a one-bit DAC.
#include "chips/m6845.h"
#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/inptport.h"
#include "core/memory.h"
#include "host/osdepend.h"
#include "sound/ay8910.h"
#include "sound/dac.h"
#include "sound/sndintrf.h"
#include "systems/cgenie/cgenie.h"
#include "systems/cgenie/cgenie_storage.h"

// Region 1 holds eight bytes per character, so 384 characters take 384 * 8 = 0xC00 bytes, which is
// CGENIE_CHARGEN. Characters 0 to 255 come from the font file and 256 to 383 belong to font RAM,
// so character 256 starts at byte 0x800.
const GfxLayout cgenie_charlayout = {
    8, 8, 384, 1, {0}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8, 16, 24, 32, 40, 48, 56}, 64};
// Each byte shows four double-width pixels of two bits.
const GfxLayout cgenie_gfxlayout = {
    8, 8, 256, 2, {0, 1}, {0, 0, 2, 2, 4, 4, 6, 6}, {0, 8, 16, 24, 32, 40, 48, 56}, 64};

// One colour code for the graphics set: the colour table ends four entries
// after its start, so further codes would read past it.
const GfxDecodeEntry cgenie_gfxdecodeinfo[] = {
    {1, 0, &cgenie_charlayout, 0, 16},
    {2, 0, &cgenie_gfxlayout, 32, 1},
    {-1, 0, nullptr, 0, 0},
};

// Pen n starts at byte 3 * n. The colour table refers to pens up to 16, so all 17 entries are
// needed.
const unsigned char cgenie_palette[CGENIE_COLORS * 3] = {
    0x00, 0x00, 0x00, 0x3C, 0x3C, 0x3C, 0x00, 0xC0, 0xC0, 0xF0, 0x00, 0x00, 0xBC, 0xBC, 0xBC, 0xDC,
    0xDC, 0x00, 0x00, 0xE0, 0x00, 0xA8, 0x80, 0x00, 0xFC, 0xFC, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x60,
    0xFC, 0xF0, 0x00, 0x98, 0x98, 0x00, 0xF0, 0x7C, 0x7C, 0x7C, 0x00, 0xFC, 0xFC, 0xE8, 0x00, 0xE8,
    0xFC, 0xFC, 0xFC,
};

// Text colour c draws pen c + 1 on the background, pen 0; the graphics
// set's four pixel values follow.
const unsigned short cgenie_colortable[36] = {
    0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12,
    0, 13, 0, 14, 0, 15, 0, 16, 0, 9, 7, 6,
};

namespace {

// The handlers stand in the order read A, read B, write A, write B. They work as a pair: what the
// program writes to port A decides what cgenie_psg_port_b_r answers on port B.
const AY8910Interface ay8910_interface = {
    1, 2000000, {255}, {cgenie_psg_port_a_r}, {cgenie_psg_port_b_r}, {cgenie_psg_port_a_w},
    {cgenie_psg_port_b_w}, {nullptr},
};
const DACInterface dac_interface = {1, 11025, {160}, {0, 0}};

// The frame interrupt comes once per frame, while the timer interrupt runs at its own rate of 40 a
// second, one every 2216800 / 40 = 55420 CPU cycles. The visible area's limits are inclusive, so 0
// to 383 is the full width of 384. The 36 colour table entries are 16 text codes of two pens plus
// one graphics code of four; a change to either decode entry must change this count too.
const MachineDriver cgenie_machine = {
    {
        {CPU_Z80, 2216800, 0, cgenie_readmem, cgenie_writemem, cgenie_readport, cgenie_writeport,
         cgenie_frame_interrupt, 1, cgenie_timer_interrupt, 40},
    },
    60,
    0,
    4,
    cgenie_init_machine,
    384,
    256,
    {0, 383, 0, 255},
    cgenie_gfxdecodeinfo,
    CGENIE_COLORS,
    36,
    nullptr,
    2,
    nullptr,
    m6845_vh_start,
    cgenie_vh_stop,
    m6845_vh_screenrefresh,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    {
        {SOUND_AY8910, &ay8910_interface},
        {SOUND_DAC, &dac_interface},
    },
};

// The 0x00 is the level at rest, so a held key reads as a set bit. This form takes a finished key
// code, which lets ROW build the code itself.
#define KEYCODE(mask, name, code) {mask, 0x00, IPT_KEYBOARD, name, code, IP_JOY_NONE, 0}
// Two entries may share a mask: LEFT and BSP both drive bit 0x20 of the same port.
#define KEY(mask, name, key) KEYCODE(mask, name, OSD_KEY_##key)
// One ROW is one whole port: the start marker and eight keys from bit 0 to bit 7. Ports are
// numbered by their start markers, so adding or moving a ROW shifts the sticks from ports 9 to 12
// and the keypads from 13 to 15, which cgenie_psg_port_b_r reads by number. The code names are
// pasted here, not through KEY, because an argument handed on would be expanded first, and the
// NULL of the backslash key would no longer form OSD_KEY_NULL.
#define ROW(n1, k1, n2, k2, n3, k3, n4, k4, n5, k5, n6, k6, n7, k7, n8, k8)                                \
    {0, 0, PORT_START, nullptr, 0, 0, 0}, KEYCODE(0x01, n1, OSD_KEY_##k1), KEYCODE(0x02, n2, OSD_KEY_##k2),  \
        KEYCODE(0x04, n3, OSD_KEY_##k3), KEYCODE(0x08, n4, OSD_KEY_##k4), KEYCODE(0x10, n5, OSD_KEY_##k5),   \
        KEYCODE(0x20, n6, OSD_KEY_##k6), KEYCODE(0x40, n7, OSD_KEY_##k7), KEYCODE(0x80, n8, OSD_KEY_##k8)
// A stick rests at 0x60 and moves between 0x00 and 0xCF, the limits packed into the top two bytes
// of the last field. The upper limit stays just under 0xD0, where port A stops being a comparison
// level and starts to scan the keypads.
#define STICK(kind, name) \
    {0, 0, PORT_START, nullptr, 0, 0, 0}, {0xFF, 0x60, kind, name, 0, 0, 40 | 0x00 << 16 | 0xCF << 24}
// Each group of four masks, 0x01 to 0x08 or 0x10 to 0x80, is one half-row of a keypad. Across the
// three ports the first three halves belong to Joy 1 and the last three to Joy 2, and
// cgenie_psg_port_b_r relies on that order.
#define PAD(mask, type, name, key, joy) {mask, 0x00, type, name, key, joy, 0}

// The keypads answer key codes above the host's named keys: scripts press
// them by number, and the setup page can give them other keys.
const InputPortEntry cgenie_input_ports[] = {
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0x80, 0x80, IPT_DIPSWITCH_NAME | IPF_TOGGLE, "Floppy Disc Drives", 0, IP_JOY_NONE, 0},
    {0x80, 0x80, IPT_DIPSWITCH_SETTING, "On", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x80, 0x00, IPT_DIPSWITCH_SETTING, "Off", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x40, 0x40, IPT_DIPSWITCH_NAME | IPF_TOGGLE, "DOS C000-DFFF", 0, IP_JOY_NONE, 0},
    {0x40, 0x40, IPT_DIPSWITCH_SETTING, "ROM Enabled", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x40, 0x00, IPT_DIPSWITCH_SETTING, "RAM", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x20, 0x20, IPT_DIPSWITCH_NAME | IPF_TOGGLE, "Extension E000-EFFF", 0, IP_JOY_NONE, 0},
    {0x20, 0x20, IPT_DIPSWITCH_SETTING, "ROM Enabled", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x20, 0x00, IPT_DIPSWITCH_SETTING, "RAM", IP_KEY_NONE, IP_JOY_NONE, 0},
    // Bit 4 keeps the virtual cassette on.
    {0x1F, 0x1F, IPT_UNKNOWN | IPF_UNUSED, IP_NAME_DEFAULT, IP_KEY_NONE, IP_JOY_NONE, 0},
    ROW("@", ASTERISK, "A", A, "B", B, "C", C, "D", D, "E", E, "F", F, "G", G),
    ROW("H", H, "I", I, "J", J, "K", K, "L", L, "M", M, "N", N, "O", O),
    ROW("P", P, "Q", Q, "R", R, "S", S, "T", T, "U", U, "V", V, "W", W),
    ROW("X", X, "Y", Y, "Z", Z, "[", OPENBRACE, "\\", NULL, "]", CLOSEBRACE, "~", TILDE, "_", EQUAL),
    ROW("0", 0, "1", 1, "2", 2, "3", 3, "4", 4, "5", 5, "6", 6, "7", 7),
    ROW("8", 8, "9", 9, ":", COLON, ";", QUOTE, ",", COMMA, "-", MINUS, ".", STOP, "/", SLASH),
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    KEY(0x01, "ENTER", ENTER),
    KEY(0x02, "CLEAR", HOME),
    KEY(0x04, "BREAK", END),
    KEY(0x08, "UP", UP),
    KEY(0x10, "DOWN", DOWN),
    KEY(0x20, "LEFT", LEFT),
    KEY(0x20, "BSP", BACKSPACE),
    KEY(0x40, "RIGHT", RIGHT),
    KEY(0x80, "SPACE", SPACE),
    ROW("SHIFT", LEFTSHIFT, "(ALT)", ALT, "(PGUP)", PGUP, "(PGDN)", PGDN, "(INS)", INS, "(DEL)", DEL, "(CTRL)",
        CONTROL, "(ALTGR)", F12),
    STICK(IPT_AD_STICK_X | IPF_PLAYER1, "Joy 1 X"),
    STICK(IPT_AD_STICK_Y | IPF_PLAYER1 | IPF_REVERSE, "Joy 1 Y"),
    STICK(IPT_AD_STICK_X | IPF_PLAYER2, "Joy 2 X"),
    STICK(IPT_AD_STICK_Y | IPF_PLAYER2 | IPF_REVERSE, "Joy 2 Y"),
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    PAD(0x01, IPT_UNKNOWN, "Joy 1 [3]", 103, 7),
    PAD(0x02, IPT_UNKNOWN, "Joy 1 [6]", 106, 10),
    PAD(0x04, IPT_UNKNOWN, "Joy 1 [9]", 109, 13),
    PAD(0x08, IPT_BUTTON2, "Joy 1 [#]", 113, 15),
    PAD(0x10, IPT_UNKNOWN, "Joy 1 [2]", 102, 6),
    PAD(0x20, IPT_UNKNOWN, "Joy 1 [5]", OSD_KEY_5_PAD, 9),
    PAD(0x40, IPT_UNKNOWN, "Joy 1 [8]", 108, 12),
    PAD(0x80, IPT_UNKNOWN, "Joy 1 [0]", 110, 14),
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    PAD(0x01, IPT_UNKNOWN, "Joy 1 [1]", 101, 7),
    PAD(0x02, IPT_UNKNOWN, "Joy 1 [4]", 104, 10),
    PAD(0x04, IPT_UNKNOWN, "Joy 1 [7]", 107, 13),
    PAD(0x08, IPT_BUTTON1, "Joy 1 [*]", 114, 15),
    PAD(0x10, IPT_UNKNOWN | IPF_PLAYER2, "Joy 2 [3]", IP_KEY_NONE, 21),
    PAD(0x20, IPT_UNKNOWN | IPF_PLAYER2, "Joy 2 [6]", IP_KEY_NONE, 24),
    PAD(0x40, IPT_UNKNOWN | IPF_PLAYER2, "Joy 2 [9]", IP_KEY_NONE, 27),
    PAD(0x80, IPT_UNKNOWN | IPF_PLAYER2, "Joy 2 [#]", IP_KEY_NONE, 30),
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    PAD(0x01, IPT_UNKNOWN | IPF_PLAYER2, "Joy 2 [2]", IP_KEY_NONE, 21),
    PAD(0x02, IPT_UNKNOWN | IPF_PLAYER2, "Joy 2 [5]", IP_KEY_NONE, 24),
    PAD(0x04, IPT_UNKNOWN | IPF_PLAYER2, "Joy 2 [8]", IP_KEY_NONE, 27),
    PAD(0x08, IPT_UNKNOWN | IPF_PLAYER2, "Joy 2 [0]", IP_KEY_NONE, 29),
    PAD(0x10, IPT_UNKNOWN | IPF_PLAYER2, "Joy 2 [1]", IP_KEY_NONE, 20),
    PAD(0x20, IPT_UNKNOWN | IPF_PLAYER2, "Joy 2 [4]", IP_KEY_NONE, 23),
    PAD(0x40, IPT_UNKNOWN | IPF_PLAYER2, "Joy 2 [7]", IP_KEY_NONE, 26),
    PAD(0x80, IPT_UNKNOWN | IPF_PLAYER2, "Joy 2 [*]", IP_KEY_NONE, 30),
    {0, 0, IPT_END, nullptr, 0, 0, 0},
};

#undef KEYCODE
#undef KEY
#undef ROW
#undef STICK
#undef PAD

// The people who wrote this system's emulation; no one else's.
const char cgenie_credits[] = "Colour Genie driver:\n    the kivo developers\n";

} // namespace

// Accepts whatever names it is given, without opening a file.
int cgenie_rom_id(const char*, const char*) { return 1; }

// The short name "cgenie" is also what the loader hands to osd_fopen for each of its files, so
// changing it changes where they are looked up. The palette and colour table given here must keep
// the sizes stated in cgenie_machine.
const SystemDriver cgenie_driver = {
    "EACA Colour Genie 2000",
    "cgenie",
    cgenie_credits,
    &cgenie_machine,
    cgenie_rom_load,
    cgenie_rom_id,
    {1, 4, 0, 1, 0, 0},
    nullptr,
    nullptr,
    cgenie_input_ports,
    nullptr,
    cgenie_palette,
    cgenie_colortable,
    0,
    nullptr,
    nullptr,
};

// Input ports: computes the 16 port values once per frame from the host's
// keys and joysticks, refreshes analog ports on every read, records the
// values to a log or plays them back, and keeps the user's settings for each
// system in the input settings file.
#include "core/inptport.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "host/osdepend.h"

// Turns the working table at Machine->input_ports into port bytes. update_input_ports builds the
// bytes from the entries' defaults, flips the bits of active inputs and notes the analog entries;
// readinputport moves a noted entry on as it is read, unless its flags forbid that, and
// inputport_vblank_end takes the vblank bits back and samples the mouse. load_input_port_settings
// belongs before the first computation, because it sets the flags that start the analog positions.
// A log holds a block per computation and a byte per analog update, so playback must repeat the
// same reads in the same order.
HostFile* record = nullptr;
HostFile* playback = nullptr;
int nocheat = 0;

uint8_t input_port_value[MAX_INPUT_PORTS];
// Nonzero asks the next update_input_ports to start the port's analog position from the entry's
// default value.
uint8_t input_analog_init[MAX_INPUT_PORTS];
// Positions are kept in units of 100 / sensitivity, so small movements add up before they change
// the port. At sensitivity 50 a port value of 128 is held as 256.
int input_analog_value[MAX_INPUT_PORTS];

// Bits flipped for the vertical blank, remembered so that inputport_vblank_end can flip exactly
// these back.
static uint8_t input_vblank[MAX_INPUT_PORTS];
// Points into the working table and is rebuilt on each computation. A port has one slot, so the
// last analog entry of a port is the one in use.
static InputPortEntry* input_analog[MAX_INPUT_PORTS];
// Both arrays go by the running entry number of update_input_ports, which leaves out the
// PORT_START entries. They carry over from frame to frame.
static int impulsecount[MAX_INPUT_ENTRIES];
static int waspressed[MAX_INPUT_ENTRIES];
// Running totals of the mouse motion: current and previous are the last two samples, and last is
// the position that the latest analog update on that axis has already used.
static int mouse_current_x, mouse_current_y;
static int mouse_previous_x, mouse_previous_y;
static int mouse_last_x, mouse_last_y;
// Set when the playback log ran short: the rest of the run keeps the values
// computed from the live keys.
static bool playback_ended = false;

// ---- Default rows ----------------------------------------------------------------

namespace {

constexpr int32_t K_UP = 72, K_DOWN = 80, K_LEFT = 75, K_RIGHT = 77;
// Analog codes pack three bytes: the decrease code, the increase code and the step.
// update_analog_port takes the step from the key word for keys and joystick alike.
constexpr int32_t ANALOG_LR = K_LEFT | K_RIGHT << 8 | 4 << 16; // 0x44D4B
constexpr int32_t ANALOG_UD = K_UP | K_DOWN << 8 | 4 << 16;    // 0x45048
constexpr int32_t ANALOG_STEP_ONLY = 4 << 16;
constexpr int32_t JOY_LR = 1 | 2 << 8 | 4 << 16;
constexpr int32_t JOY_UD = 3 | 4 << 8 | 4 << 16;

// Rows are appended in order and n counts them. Each group passed to four relies on its four types
// having consecutive values.
constexpr std::array<InputPortDefault, INPUT_PORT_DEFAULTS> build_defaults() {
    std::array<InputPortDefault, INPUT_PORT_DEFAULTS> t{};
    int n = 0;
    auto row = [&](uint32_t type, const char* name, int32_t key, int32_t joy) { t[n++] = {type, name, key, joy}; };
    auto four = [&](uint32_t first, const char* const* names, const int32_t* keys, const int32_t* joys) {
        for (uint32_t i = 0; i < 4; i++) row(first + i, names[i], keys ? keys[i] : 0, joys ? joys[i] : 0);
    };
    const char* const dirs[4][4] = {{"Up", "Down", "Left", "Right"},
                                    {"2 Up", "2 Down", "2 Left", "2 Right"},
                                    {"3 Up", "3 Down", "3 Left", "3 Right"},
                                    {"4 Up", "4 Down", "4 Left", "4 Right"}};
    const int32_t dirkeys[3][4] = {{K_UP, K_DOWN, K_LEFT, K_RIGHT}, {19, 33, 32, 34}, {23, 37, 36, 38}};
    // In the order up, down, left, right; the same host codes as JOY_LR and JOY_UD, where 1 and 3
    // decrease and 2 and 4 increase.
    const int32_t dirjoy[4] = {3, 4, 1, 2};
    four(IPT_JOYSTICK_UP, dirs[0], dirkeys[0], dirjoy);
    for (uint32_t p = 1; p < 4; p++) four(p << 16 | IPT_JOYSTICK_UP, dirs[p], p < 3 ? dirkeys[p] : nullptr, nullptr);

    const char* const right[4] = {"Right/Up", "Right/Down", "Right/Left", "Right/Right"};
    const int32_t rightkeys[4] = {23, 37, 36, 38}, rightjoy[4] = {6, 7, 5, 8};
    four(IPT_JOYSTICKRIGHT_UP, right, rightkeys, rightjoy);
    const char* const left[4] = {"Left/Up", "Left/Down", "Left/Left", "Left/Right"};
    const int32_t leftkeys[4] = {18, 32, 31, 33};
    four(IPT_JOYSTICKLEFT_UP, left, leftkeys, dirjoy);
    const char* const right2[4] = {"2 Right/Up", "2 Right/Down", "2 Right/Left", "2 Right/Right"};
    const char* const left2[4] = {"2 Left/Up", "2 Left/Down", "2 Left/Left", "2 Left/Right"};
    four(IPF_PLAYER2 | IPT_JOYSTICKRIGHT_UP, right2, nullptr, nullptr);
    four(IPF_PLAYER2 | IPT_JOYSTICKLEFT_UP, left2, nullptr, nullptr);

    const char* const buttons[8] = {"Button 1", "Button 2", "Button 3", "Button 4",
                                    "Button 5", "Button 6", "Button 7", "Button 8"};
    const int32_t buttonkeys[8] = {29, 56, 57, 42, 44, 45, 46, 47};
    // Button 1 gets joystick code 5 and button 8 gets 12, so the first four share codes 5 to 8
    // with the right stick's directions.
    for (uint32_t i = 0; i < 8; i++) row(IPT_BUTTON1 + i, buttons[i], buttonkeys[i], 5 + static_cast<int32_t>(i));
    const char* const pbuttons[3][4] = {{"2 Button 1", "2 Button 2", "2 Button 3", "2 Button 4"},
                                        {"3 Button 1", "3 Button 2", "3 Button 3", "3 Button 4"},
                                        {"4 Button 1", "4 Button 2", "4 Button 3", "4 Button 4"}};
    const int32_t pbuttonkeys[2][4] = {{30, 31, 16, 17}, {84, 54, 28, 0}};
    // The fourth player has no key list, so its codes become 0, which update_input_ports takes as
    // not assigned.
    for (uint32_t p = 1; p < 4; p++) four(p << 16 | IPT_BUTTON1, pbuttons[p - 1], p < 3 ? pbuttonkeys[p - 1] : nullptr, nullptr);

    const char* const selects[4] = {"P1 Select", "P2 Select", "P3 Select", "P4 Select"};
    const int32_t selectkeys[4] = {2, 3, 4, 5}, nojoy[4] = {-2, -2, -2, -2};
    four(IPT_SELECT1, selects, selectkeys, nojoy);
    row(IPT_TILT, "Tilt", 20, -2);
    const char* const starts[4] = {"1 Player Start", "2 Players Start", "3 Players Start", "4 Players Start"};
    const int32_t startkeys[4] = {28, 7, 8, 9};
    four(IPT_START1, starts, startkeys, nojoy);

    struct Analog { uint32_t kind; const char* names[4]; int32_t key; int32_t joy; };
    const Analog analogs[6] = {
        {IPT_PADDLE, {"Paddle", "Paddle 2", "Paddle 3", "Paddle 4"}, ANALOG_LR, JOY_LR},
        {IPT_DIAL, {"Dial", "Dial 2", "Dial 3", "Dial 4"}, ANALOG_LR, JOY_LR},
        {IPT_TRAK_X, {"Trak X", "Track X 2", "Track X 3", "Track X 4"}, ANALOG_LR, JOY_LR},
        {IPT_TRAK_Y, {"Trak Y", "Track Y 2", "Track Y 3", "Track Y 4"}, ANALOG_UD, JOY_UD},
        {IPT_AD_STICK_X, {"AD Stick X", "AD Stick X 2", "AD Stick X 3", "AD Stick X 4"}, ANALOG_LR, JOY_LR},
        // The player rows of the Y stick carry the X names.
        {IPT_AD_STICK_Y, {"AD Stick Y", "AD Stick X 2", "AD Stick X 3", "AD Stick X 4"}, ANALOG_UD, JOY_UD},
    };
    for (const Analog& a : analogs) {
        row(a.kind, a.names[0], a.key, a.joy);
        for (uint32_t p = 1; p < 4; p++) row(p << 16 | a.kind, a.names[p], ANALOG_STEP_ONLY, ANALOG_STEP_ONLY);
    }
    row(IPT_UNKNOWN, "UNKNOWN", -2, -2);
    // Must stay last: default_row hands out this row, with its null name, for a type that has no
    // row of its own.
    row(IPT_END, nullptr, -2, -2);
    // The table is a compile-time constant, so reaching this throw stops the build. One row too
    // many fails earlier, at the write past the end of the array. The row count and
    // INPUT_PORT_DEFAULTS therefore have to change together.
    if (n != INPUT_PORT_DEFAULTS) throw "the default rows do not fill the table";
    return t;
}

uint32_t kind_of(const InputPortEntry* in) { return in->type & IPT_KIND_MASK; }

// The default row of each player's kinds below 64, looked up once: the
// input ports ask for rows on every frame. A type without a row of its own
// has the last one.
constexpr uint32_t INDEXED_KINDS = 64;
// Runs at compile time, so the search costs nothing per frame. The result is stored in a byte,
// which limits the table to 256 rows.
constexpr std::array<std::array<uint8_t, INDEXED_KINDS>, 4> build_index() {
    const std::array<InputPortDefault, INPUT_PORT_DEFAULTS> rows = build_defaults();
    std::array<std::array<uint8_t, INDEXED_KINDS>, 4> index{};
    for (uint32_t player = 0; player < 4; player++)
        for (uint32_t kind = 0; kind < INDEXED_KINDS; kind++) {
            int found = INPUT_PORT_DEFAULTS - 1;
            // Going downwards lets the lowest matching row win, the same choice as the forward
            // search in default_row.
            for (int r = INPUT_PORT_DEFAULTS - 1; r >= 0; r--)
                if (rows[static_cast<size_t>(r)].type == (player << 16 | kind)) found = r;
            index[player][kind] = static_cast<uint8_t>(found);
        }
    return index;
}
constexpr std::array<std::array<uint8_t, INDEXED_KINDS>, 4> default_index = build_index();

// Kinds below 64 go through the index and higher ones through a linear search. key >> 16 serves as
// the player number and has to stay below 4.
const InputPortDefault& default_row(uint32_t type) {
    const uint32_t key = type & IPT_DEFAULT_MASK;
    if ((key & IPT_KIND_MASK) < INDEXED_KINDS) return inputport_defaults[default_index[key >> 16][key & IPT_KIND_MASK]];
    for (const InputPortDefault& row : inputport_defaults)
        if (row.type == key) return row;
    return inputport_defaults[INPUT_PORT_DEFAULTS - 1];
}

// The nearest entry at or before `in` whose field is not IP_KEY_PREVIOUS.
// The walk stops at the start of the working table; a chain reaching it
// means no code at all.
const InputPortEntry* resolve_previous(const InputPortEntry* in, int32_t InputPortEntry::*field) {
    const InputPortEntry* first = Machine->input_ports;
    while (in->*field == IP_KEY_PREVIOUS) {
        // Tested before stepping back, so that nothing in front of the table is read. The
        // comparison only makes sense for entries of the working table.
        if (first == nullptr || in <= first) return nullptr;
        in--;
    }
    return in;
}

// Serves keys and joysticks alike, which relies on both using the same special values. The default
// row is chosen by the entry where the walk ended, not by the one asked about: an entry set to
// previous behind a player 1 joystick-up entry with default keys gets key 72.
int resolve_code(const InputPortEntry* in, int32_t InputPortEntry::*field, int32_t InputPortDefault::*def) {
    const InputPortEntry* at = resolve_previous(in, field);
    if (at == nullptr) return IP_KEY_NONE;
    if (at->*field == IP_KEY_DEFAULT) return default_row(at->type).*def;
    return at->*field;
}

// The low byte of arg, a percentage. It is used as a divisor, so it must not be 0 for an analog
// entry.
int sensitivity(const InputPortEntry* in) { return in->arg & 0xFF; }

} // namespace

constexpr std::array<InputPortDefault, INPUT_PORT_DEFAULTS> inputport_defaults = build_defaults();

const char* default_name(const InputPortEntry* in) {
    if (in->name != IP_NAME_DEFAULT) return in->name;
    return default_row(in->type).name;
}

int default_key(const InputPortEntry* in) {
    return resolve_code(in, &InputPortEntry::keyboard, &InputPortDefault::keyboard);
}

int default_joy(const InputPortEntry* in) {
    return resolve_code(in, &InputPortEntry::joystick, &InputPortDefault::joystick);
}

// Counts PORT_START entries but not the closing IPT_END. A null table counts as empty, which the
// settings code uses for runs without a working copy.
int input_port_count(const InputPortEntry* table) {
    int n = 0;
    if (table)
        while (kind_of(&table[n]) != IPT_END) n++;
    return n;
}

// ---- Logs --------------------------------------------------------------------------

// The port values of one computation: from the log when playing back (a
// short read ends playback and keeps what was computed), else recorded.
static void log_frame() {
    // Playback takes precedence: while a playback log is set nothing is recorded, even after that
    // log has run out.
    if (playback != nullptr) {
        if (playback_ended) return;
        // A separate buffer keeps the bytes of a short read out of the computed values.
        uint8_t frame[MAX_INPUT_PORTS];
        if (osd_fread(playback, frame, sizeof frame) == static_cast<int>(sizeof frame))
            std::memcpy(input_port_value, frame, sizeof frame);
        else
            playback_ended = true;
    } else if (record != nullptr) {
        osd_fwrite(record, input_port_value, sizeof input_port_value);
    }
}

// Adds or takes one byte for each analog update, between the frame blocks. The byte replaces the
// whole port value, while the live position in input_analog_value carries on by itself.
static void log_analog(int port) {
    if (playback != nullptr) {
        if (playback_ended) return;
        uint8_t value;
        if (osd_fread(playback, &value, 1) == 1)
            input_port_value[port] = value;
        else
            playback_ended = true;
    } else if (record != nullptr) {
        osd_fwrite(record, &input_port_value[port], 1);
    }
}

// ---- Port computation ------------------------------------------------------------

void update_input_ports() {
    std::memset(input_port_value, 0, sizeof input_port_value);
    std::memset(input_vblank, 0, sizeof input_vblank);
    std::memset(input_analog, 0, sizeof input_analog);
    // Directions seen so far, by player, stick and direction. It covers all ports of one
    // computation, so opposite directions are caught even when they sit in different ports.
    bool joystick[4][3][4] = {};

    InputPortEntry* in = Machine->input_ports;
    if (in == nullptr || kind_of(in) == IPT_END) return;
    if (kind_of(in) != PORT_START) {
        if (errorlog) fprintf(errorlog, "Error in InputPort definition: expecting PORT_START\n");
        return;
    }
    in++;

    int c = 0;
    for (int port = 0; port < MAX_INPUT_PORTS; port++) {
        InputPortEntry* start = in;
        uint8_t value = 0;
        // A first pass gathers all defaults before any input is applied, because inputs flip bits
        // instead of setting them. A bit with default 1 reads 0 while pressed, and one with
        // default 0 reads 1. Where masks overlap, the later entry wins.
        for (InputPortEntry* e = start; kind_of(e) != IPT_END && kind_of(e) != PORT_START; e++)
            if (kind_of(e) != IPT_DIPSWITCH_SETTING)
                value = static_cast<uint8_t>((value & ~e->mask) | (e->default_value & e->mask));

        // c also advances for skipped entries, so an entry keeps its slot in the memory arrays
        // when nocheat changes.
        for (; kind_of(in) != IPT_END && kind_of(in) != PORT_START; in++, c++) {
            uint32_t kind = kind_of(in);
            if (kind == IPT_DIPSWITCH_SETTING || (in->type & IPF_UNUSED) ||
                (nocheat && (in->type & IPF_CHEAT)))
                continue;
            if (kind == IPT_VBLANK) {
                // Exclusive or on both sides means that two entries with the same mask cancel out
                // here and in the later restore.
                input_vblank[port] ^= in->mask;
                value ^= in->mask;
                if (errorlog && Machine->drv && Machine->drv->vblank_duration == 0)
                    fprintf(errorlog, "Warning: you are using IPT_VBLANK with vblank_duration = 0. You need to "
                                      "increase vblank_duration for IPT_VBLANK to work.\n");
                continue;
            }
            if (ip_is_analog(in->type)) {
                input_analog[port] = in;
                // Done here and not at load time, since the entry that drives the port is only
                // known now. Default 128 at sensitivity 50 starts at 12800 / 50 = 256.
                if (input_analog_init[port]) {
                    input_analog_init[port] = 0;
                    input_analog_value[port] = in->default_value * 100 / sensitivity(in);
                }
                continue;
            }
            // Entries past the tracked count still read, without impulse memory.
            bool tracked = c < MAX_INPUT_ENTRIES;
            int key = default_key(in), joy = default_joy(in);
            bool pressed = (key != 0 && key != IP_KEY_NONE && osd_key_pressed(key)) ||
                           (joy != 0 && joy != IP_JOY_NONE && osd_joy_pressed(joy));
            bool was = tracked && waspressed[c];
            if (pressed) {
                if (in->type & IPF_IMPULSE) {
                    if (in->arg == 0 && errorlog)
                        fprintf(errorlog, "error in input port definition: IPF_IMPULSE with length = 0\n");
                    // Only a new press starts the pulse; the countdown below then runs whether or
                    // not the key stays down.
                    if (!was && tracked) impulsecount[c] = in->arg;
                } else if (in->type & IPF_TOGGLE) {
                    if (!was) {
                        // Flipping the default in the working table keeps the switch in its new
                        // position on later frames, and save_input_port_settings stores it. The
                        // port value needs its own flip because the defaults were gathered before.
                        in->default_value ^= in->mask;
                        value ^= in->mask;
                    }
                } else if (kind >= IPT_JOYSTICK_UP && kind <= IPT_JOYSTICKLEFT_RIGHT) {
                    int player = (in->type >> 16) & 3;
                    // The twelve direction kinds run up, down, left, right for each of three
                    // sticks, so dir ^ 1 is the opposite direction: 0 pairs with 1, and 2 with 3.
                    int stick = (kind - IPT_JOYSTICK_UP) / 4, dir = (kind - IPT_JOYSTICK_UP) % 4;
                    bool* marks = joystick[player][stick];
                    uint8_t bits = in->mask;
                    // With opposite directions held, the entry that comes first in the table wins.
                    // With IPF_4WAY the first held direction of the stick shuts out the others,
                    // diagonals included.
                    if (marks[dir ^ 1]) bits = 0;
                    if ((in->type & IPF_4WAY) && (marks[0] || marks[1] || marks[2] || marks[3])) bits = 0;
                    // Marked even when the bits were suppressed, so a blocked direction still
                    // blocks later ones.
                    marks[dir] = true;
                    value ^= bits;
                } else {
                    value ^= in->mask;
                }
            }
            if (tracked) {
                waspressed[c] = pressed;
                // With arg 3 the bit is flipped in three successive computations, the one of the
                // press included. Forcing waspressed to 1 keeps a second press during the pulse
                // from restarting it, and a key held past the end does not start another.
                if ((in->type & IPF_IMPULSE) && impulsecount[c] > 0) {
                    impulsecount[c]--;
                    waspressed[c] = 1;
                    value ^= in->mask;
                }
            }
        }
        input_port_value[port] = value;
        // Ports the table does not describe keep the 0 set at the start.
        if (kind_of(in) == IPT_END) break;
        in++; // the PORT_START of the next port
    }
    // Logged before any analog update, so analog bits in the frame block still hold their
    // defaults. The early returns above log nothing.
    log_frame();
}

// Clearing each mask after the flip makes a second call leave the ports alone. The mouse sample
// taken here becomes the end point between which and the previous one update_analog_port works out
// positions.
void inputport_vblank_end() {
    for (int port = 0; port < MAX_INPUT_PORTS; port++) {
        if (input_vblank[port]) {
            input_port_value[port] ^= input_vblank[port];
            input_vblank[port] = 0;
        }
    }
    mouse_previous_x = mouse_current_x;
    mouse_previous_y = mouse_current_y;
    int dx = 0, dy = 0;
    osd_trak_read(&dx, &dy);
    mouse_current_x += dx;
    mouse_current_y += dy;
}

// Moves the port's analog position by mouse, keys and joystick, then writes it into the entry's
// mask bits. Every call counts as a step: a held key moves the position once per call, not once
// per frame.
void update_analog_port(int port) {
    if (port < 0 || port >= MAX_INPUT_PORTS) return;
    InputPortEntry* in = input_analog[port];
    if (in == nullptr) return;
    if (nocheat && (in->type & IPF_CHEAT)) return;

    int keys = default_key(in), joys = default_joy(in);
    // The default 0x44D4B gives decrease key 75, increase key 77 and step 4.
    int deckey = keys & 0xFF, inckey = (keys >> 8) & 0xFF, step = (keys >> 16) & 0xFF;
    int decjoy = joys & 0xFF, incjoy = (joys >> 8) & 0xFF;

    // clip_range holds paddles and sticks between min and max. Dials and trackballs run on freely
    // and wrap through the mask.
    bool axis_y = false, is_stick = false, clip_range = false;
    switch (kind_of(in)) {
    case IPT_PADDLE: clip_range = true; break;
    case IPT_DIAL: case IPT_TRAK_X: break;
    case IPT_TRAK_Y: axis_y = true; break;
    case IPT_AD_STICK_X: is_stick = clip_range = true; break;
    case IPT_AD_STICK_Y: axis_y = is_stick = clip_range = true; break;
    default:
        if (errorlog) fprintf(errorlog, "Oops, polling non analog device in update_analog_port()????\n");
        break;
    }

    int sens = sensitivity(in);
    int clip = (in->arg >> 8) & 0xFF;
    int min = (in->arg >> 16) & 0xFF, max = (in->arg >> 24) & 0xFF;
    // A minimum above the maximum stands for a negative number: bytes 192 and 64 give the range
    // -64 to 64.
    if (min > max) min -= 256;
    int def = in->default_value;
    int defscaled = def * 100 / sens;

    // Takes out the whole distance from the default before new movement is added. At sensitivity
    // 50 and default 128, position 300 reads 150, which is 22 too far; 44 is subtracted and 256,
    // the default, remains.
    if (!is_stick && (in->type & IPF_CENTER))
        input_analog_value[port] -= ((input_analog_value[port] * sens / 100) - def) * 100 / sens;
    int cur = input_analog_value[port];

    int delta;
    if (!axis_y) {
        // Only the change since the last used position counts, so several reads in a frame do not
        // add the same motion twice. mouse_last_x is shared by the X kinds of all ports, so motion
        // used by one is not seen again by the next.
        int pos = cpu_scalebyfcount(mouse_current_x - mouse_previous_x) + mouse_previous_x;
        delta = pos - mouse_last_x;
        mouse_last_x = pos;
    } else {
        int pos = cpu_scalebyfcount(mouse_current_y - mouse_previous_y) + mouse_previous_y;
        delta = pos - mouse_last_y;
        mouse_last_y = pos;
    }
    if (osd_key_pressed(deckey)) delta -= step;
    if (osd_key_pressed(inckey)) delta += step;
    if (osd_joy_pressed(decjoy)) delta -= step;
    if (osd_joy_pressed(incjoy)) delta += step;

    // Limits the movement per call, measured in port units; 0 means no limit. With clip 10 and
    // sensitivity 50, a delta of 30 would move the port by 15, so it is cut to 20.
    if (clip != 0) {
        if (delta * sens / 100 < -clip) delta = -clip * 100 / sens;
        else if (delta * sens / 100 > clip) delta = clip * 100 / sens;
    }
    if (in->type & IPF_REVERSE) delta = -delta;

    if (is_stick) {
        // An idle stick creeps back to its default by 100 / sens per call. This comes after the
        // reversal, since the way back does not depend on IPF_REVERSE.
        if (delta == 0 && (in->type & IPF_CENTER)) {
            if (cur > defscaled) delta = -100 / sens;
            if (cur < defscaled) delta = 100 / sens;
        }
        int a = osd_analogjoy_read(axis_y ? 2 : 1);
        // The value 1000000 leaves the mouse and key movement in force. Any other reading sets the
        // position outright and discards delta.
        if (a != 1000000) {
            if (in->type & IPF_REVERSE) a = -a;
            delta = 0;
            // Sensitivity bends the response curve. With default 128, maximum 255 and reading 64,
            // sensitivity 100 gives 0.5 * 127 + 128, which ends as 191; sensitivity 50 squares the
            // 0.5 and ends as 159.
            double power = 100.0 / sens;
            if (a > 0)
                cur = static_cast<int>((std::pow(a / 128.0, power) * (max - def) + def) * 100 / sens);
            else
                cur = static_cast<int>((std::pow(-a / 128.0, power) * (min - def) + def) * 100 / sens);
        }
    }

    cur += delta;
    // Clamping the stored position, not just the output, lets movement the other way take effect
    // at once. At sensitivity 50 and maximum 255, position 600 becomes 510.
    if (clip_range) {
        if (cur * sens / 100 < min) cur = min * 100 / sens;
        if (cur * sens / 100 > max) cur = max * 100 / sens;
    }
    input_analog_value[port] = cur;
    // Bits outside the mask belong to other entries of the port and are kept.
    input_port_value[port] =
        static_cast<uint8_t>((input_port_value[port] & ~in->mask) | ((cur * sens / 100) & in->mask));
    log_analog(port);
}

// Reading has side effects on an analog port: it advances the position and adds or uses a log
// byte. With IPF_NO_READ_UPDATE the port keeps its computed value until update_analog_port is
// called directly. A port number out of range reads 0.
int readinputport(int port) {
    if (port < 0 || port >= MAX_INPUT_PORTS) return 0;
    InputPortEntry* in = input_analog[port];
    if (in != nullptr && !(in->type & IPF_NO_READ_UPDATE)) update_analog_port(port);
    return input_port_value[port];
}

// The argument of these handlers is ignored; each one reads its fixed port, analog update
// included.
int input_port_0_r(int) { return readinputport(0); }
int input_port_1_r(int) { return readinputport(1); }
int input_port_2_r(int) { return readinputport(2); }
int input_port_3_r(int) { return readinputport(3); }
int input_port_4_r(int) { return readinputport(4); }
int input_port_5_r(int) { return readinputport(5); }
int input_port_6_r(int) { return readinputport(6); }
int input_port_7_r(int) { return readinputport(7); }
int input_port_8_r(int) { return readinputport(8); }
int input_port_9_r(int) { return readinputport(9); }
int input_port_10_r(int) { return readinputport(10); }
int input_port_11_r(int) { return readinputport(11); }
int input_port_12_r(int) { return readinputport(12); }
int input_port_13_r(int) { return readinputport(13); }
int input_port_14_r(int) { return readinputport(14); }
int input_port_15_r(int) { return readinputport(15); }

// ---- Settings file ---------------------------------------------------------------

namespace {

constexpr uint8_t signature[8] = {'R', 'U', 'V', 'A', 'C', 'F', 'G', 0x02};
// Type 4, mask 1, default value 1, then keyboard, joystick and arg with 4 bytes each. Changing
// this size or order makes existing files unreadable, so the signature has to change too.
constexpr int RECORD_BYTES = 18;

// Numbers are stored with the highest byte first, whatever the host's byte order: 0x44D4B becomes
// 00 04 4D 4B.
void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool read_exact(HostFile* f, uint8_t* buf, int n) { return osd_fread(f, buf, n) == n; }
bool read32(HostFile* f, uint32_t* v) {
    uint8_t b[4];
    if (!read_exact(f, b, 4)) return false;
    *v = get32(b);
    return true;
}
void write32(HostFile* f, uint32_t v) {
    uint8_t b[4];
    put32(b, v);
    osd_fwrite(f, b, 4);
}

void encode(const InputPortEntry& e, uint8_t* r) {
    put32(r, e.type);
    r[4] = e.mask;
    r[5] = e.default_value;
    put32(r + 6, static_cast<uint32_t>(e.keyboard));
    put32(r + 10, static_cast<uint32_t>(e.joystick));
    put32(r + 14, static_cast<uint32_t>(e.arg));
}

// The name is not in the file and stays empty, so a decoded record is only good for comparing and
// copying fields.
InputPortEntry decode(const uint8_t* r) {
    InputPortEntry e{};
    e.type = get32(r);
    e.mask = r[4];
    e.default_value = r[5];
    e.keyboard = static_cast<int32_t>(get32(r + 6));
    e.joystick = static_cast<int32_t>(get32(r + 10));
    e.arg = static_cast<int32_t>(get32(r + 14));
    return e;
}

// An analog code is checked byte by byte for its decrease and increase parts, with the step left
// free. As a plain number 0x44D4B would be far out of the range of a single key.
bool code_ok(int32_t code, bool analog) {
    if (code == IP_KEY_DEFAULT || code == IP_KEY_NONE || code == IP_KEY_PREVIOUS) return true;
    if (!analog) return code >= 0 && code <= OSD_MAX_KEY;
    return (code & 0xFF) <= OSD_MAX_KEY && ((code >> 8) & 0xFF) <= OSD_MAX_KEY;
}

// A working record from the file may only change what the setup pages can
// change; anything else would move the table's end or divide by zero.
bool working_record_ok(const InputPortEntry& rec, const InputPortEntry& entry, bool first) {
    if (((rec.type ^ entry.type) & ~IPF_REVERSE) != 0 || rec.mask != entry.mask) return false;
    bool analog = ip_is_analog(entry.type);
    if (!code_ok(rec.keyboard, analog) || !code_ok(rec.joystick, analog)) return false;
    // Entry 0 has nothing before it to take a code from.
    if (first && (rec.keyboard == IP_KEY_PREVIOUS || rec.joystick == IP_JOY_PREVIOUS)) return false;
    if (analog && (rec.arg & 0xFF) == 0) return false;
    return true;
}

bool same_record(const InputPortEntry& a, const InputPortEntry& b) {
    return a.type == b.type && a.mask == b.mask && a.default_value == b.default_value &&
           a.keyboard == b.keyboard && a.joystick == b.joystick && a.arg == b.arg;
}

// File order: signature, entry count, the system's own entries, the working entries, the coin
// counters and the tickets. Everything up to the system's entries is checked before anything is
// changed, so a file written for a different table has no effect.
void read_settings(HostFile* f) {
    const InputPortEntry* table = Machine->gamedrv ? Machine->gamedrv->input_ports : nullptr;
    InputPortEntry* work = Machine->input_ports;
    uint8_t sig[8];
    if (!read_exact(f, sig, 8) || std::memcmp(sig, signature, 8) != 0) return;
    int n = input_port_count(table);
    uint32_t filen;
    if (!read32(f, &filen) || filen != static_cast<uint32_t>(n)) return;
    uint8_t r[RECORD_BYTES];
    for (int i = 0; i < n; i++)
        if (!read_exact(f, r, RECORD_BYTES) || !same_record(decode(r), table[i])) return;
    int worklen = input_port_count(work);
    for (int i = 0; i < n; i++) {
        // A file that ends here keeps the entries applied so far and leaves the counters alone.
        if (!read_exact(f, r, RECORD_BYTES)) return;
        // The record has been read all the same, which keeps the file position right for the
        // counters that follow.
        if (i >= worklen) continue;
        InputPortEntry rec = decode(r);
        if (!working_record_ok(rec, work[i], i == 0)) {
            const char* name = kind_of(&work[i]) == PORT_START ? nullptr : default_name(&work[i]);
            printf("Input settings: entry %d (%s) ignored\n", i, name ? name : "unnamed");
            continue;
        }
        work[i].type = rec.type;
        work[i].default_value = rec.default_value;
        work[i].keyboard = rec.keyboard;
        work[i].joystick = rec.joystick;
        work[i].arg = rec.arg;
    }
    // Cleared first, so that a file that ends among the counters leaves the remaining ones at 0
    // and not at old values.
    std::memset(coins, 0, sizeof coins);
    std::memset(lastcoin, 0, sizeof lastcoin);
    dispensed_tickets = 0;
    uint32_t v;
    for (int& coin : coins) {
        if (!read32(f, &v)) return;
        coin = static_cast<int>(v);
    }
    if (read32(f, &v)) dispensed_tickets = static_cast<int>(v);
}

} // namespace

void load_input_port_settings() {
    // A run's playback log starts here, before its first port computation.
    playback_ended = false;
    if (Machine->gamedrv != nullptr) {
        HostFile* f = osd_fopen(Machine->gamedrv->name, nullptr, FILETYPE_INPUT_SETTINGS, 0);
        if (f != nullptr) {
            read_settings(f);
            osd_fclose(f);
        }
    }
    // Set whether or not a file was found. The next computation then starts the analog positions
    // from the default values and sensitivities just loaded.
    std::memset(input_analog_init, 1, sizeof input_analog_init);
}

void save_input_port_settings() {
    if (Machine->gamedrv == nullptr) return;
    HostFile* f = osd_fopen(Machine->gamedrv->name, nullptr, FILETYPE_INPUT_SETTINGS, 1);
    if (f == nullptr) return;
    const InputPortEntry* table = Machine->gamedrv->input_ports;
    const InputPortEntry* work = Machine->input_ports;
    // The count comes from the system's table and holds for both lists, as read_settings expects.
    int n = input_port_count(table);
    osd_fwrite(f, signature, sizeof signature);
    write32(f, static_cast<uint32_t>(n));
    uint8_t r[RECORD_BYTES];
    for (int i = 0; i < n; i++) {
        // The system's own entries go in first so that a later load can tell whether the table has
        // changed since.
        encode(table[i], r);
        osd_fwrite(f, r, RECORD_BYTES);
    }
    int worklen = input_port_count(work);
    for (int i = 0; i < n; i++) {
        // A run without a working copy stores the system's own entries.
        encode(i < worklen ? work[i] : table[i], r);
        osd_fwrite(f, r, RECORD_BYTES);
    }
    for (int coin : coins) write32(f, static_cast<uint32_t>(coin));
    write32(f, static_cast<uint32_t>(dispensed_tickets));
    osd_fclose(f);
}

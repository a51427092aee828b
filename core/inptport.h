// Input ports: the 16 eight-bit ports the emulated machines read, computed
// once per frame from the host's keys and joysticks, the user's saved input
// settings, and the record and playback logs of a run.
#pragma once

#include <array>
#include <cstdint>

struct HostFile;

struct InputPortEntry {
    uint8_t mask;          // the port bits the entry drives
    uint8_t default_value; // their value when nothing is pressed
    uint32_t type;         // kind (bits 0-15), player - 1 (bits 16-17), flags
    const char* name;      // or IP_NAME_DEFAULT
    int32_t keyboard;      // key code or IP_KEY_*; analog: dec | inc << 8 | step << 16
    int32_t joystick;      // joystick code or IP_JOY_*; analog: dec | inc << 8
    int32_t arg;           // analog: sens | clip << 8 | min << 16 | max << 24; impulse: frames
};

// Kinds.
enum : uint32_t {
    IPT_END = 1,
    IPT_PORT = 2, // PORT_START
    IPT_JOYSTICK_UP, IPT_JOYSTICK_DOWN, IPT_JOYSTICK_LEFT, IPT_JOYSTICK_RIGHT,
    IPT_JOYSTICKRIGHT_UP, IPT_JOYSTICKRIGHT_DOWN, IPT_JOYSTICKRIGHT_LEFT, IPT_JOYSTICKRIGHT_RIGHT,
    IPT_JOYSTICKLEFT_UP, IPT_JOYSTICKLEFT_DOWN, IPT_JOYSTICKLEFT_LEFT, IPT_JOYSTICKLEFT_RIGHT,
    IPT_BUTTON1, IPT_BUTTON2, IPT_BUTTON3, IPT_BUTTON4,
    IPT_BUTTON5, IPT_BUTTON6, IPT_BUTTON7, IPT_BUTTON8,
    IPT_ANALOG_START, // 23: first analog-range marker, not a kind of its own
    IPT_PADDLE = 24, IPT_DIAL, IPT_TRAK_X, IPT_TRAK_Y, IPT_AD_STICK_X, IPT_AD_STICK_Y,
    IPT_ANALOG_END, // 30
    IPT_SELECT1 = 31, IPT_SELECT2, IPT_SELECT3, IPT_SELECT4,
    IPT_KEYBOARD = 35,
    IPT_START1 = 36, IPT_START2, IPT_START3, IPT_START4,
    IPT_TILT = 41,
    IPT_DIPSWITCH_NAME = 42,
    IPT_DIPSWITCH_SETTING = 43,
    IPT_VBLANK = 44,
    IPT_UNKNOWN = 45,
};
constexpr uint32_t PORT_START = IPT_PORT;

constexpr uint32_t IPF_PLAYER1 = 0;
constexpr uint32_t IPF_PLAYER2 = 0x10000;
constexpr uint32_t IPF_PLAYER3 = 0x20000;
constexpr uint32_t IPF_PLAYER4 = 0x30000;
constexpr uint32_t IPF_4WAY = 0x80000;
constexpr uint32_t IPF_IMPULSE = 0x100000;
constexpr uint32_t IPF_TOGGLE = 0x200000;
constexpr uint32_t IPF_REVERSE = 0x400000;
constexpr uint32_t IPF_CENTER = 0x800000;
constexpr uint32_t IPF_NO_READ_UPDATE = 0x1000000;
constexpr uint32_t IPF_CHEAT = 0x40000000;
constexpr uint32_t IPF_UNUSED = 0x80000000;

constexpr uint32_t IPT_KIND_MASK = 0xFFFF;
constexpr uint32_t IPT_DEFAULT_MASK = 0x3FFFF; // kind and player: the default row's key

inline const char* const IP_NAME_DEFAULT = reinterpret_cast<const char*>(-1);
constexpr int32_t IP_KEY_DEFAULT = -1;
constexpr int32_t IP_KEY_NONE = -2;
constexpr int32_t IP_KEY_PREVIOUS = -3;
constexpr int32_t IP_JOY_DEFAULT = -1;
constexpr int32_t IP_JOY_NONE = -2;
constexpr int32_t IP_JOY_PREVIOUS = -3;

constexpr int MAX_INPUT_PORTS = 16;
constexpr int MAX_INPUT_ENTRIES = 1024;

constexpr bool ip_is_analog(uint32_t type) {
    uint32_t kind = type & IPT_KIND_MASK;
    return kind > IPT_ANALOG_START && kind < IPT_ANALOG_END;
}

struct InputPortDefault {
    uint32_t type;
    const char* name;
    int32_t keyboard;
    int32_t joystick;
};
constexpr int INPUT_PORT_DEFAULTS = 87;
extern const std::array<InputPortDefault, INPUT_PORT_DEFAULTS> inputport_defaults;

// Shared with the run unit, the pages and the statistics.
extern int coins[4];
extern int lastcoin[4];
extern int dispensed_tickets;
extern HostFile* record;   // the run's input logs, or NULL
extern HostFile* playback;
extern int nocheat;        // 1 when the run does not allow cheats

void load_input_port_settings();
void save_input_port_settings();

void update_input_ports();    // at every vertical-blank start and machine start
void inputport_vblank_end();  // at every vertical-blank end
int readinputport(int port);
void update_analog_port(int port);

int input_port_0_r(int offset);
int input_port_1_r(int offset);
int input_port_2_r(int offset);
int input_port_3_r(int offset);
int input_port_4_r(int offset);
int input_port_5_r(int offset);
int input_port_6_r(int offset);
int input_port_7_r(int offset);
int input_port_8_r(int offset);
int input_port_9_r(int offset);
int input_port_10_r(int offset);
int input_port_11_r(int offset);
int input_port_12_r(int offset);
int input_port_13_r(int offset);
int input_port_14_r(int offset);
int input_port_15_r(int offset);

// The resolved name and codes of an entry of the working table.
const char* default_name(const InputPortEntry* in);
int default_key(const InputPortEntry* in);
int default_joy(const InputPortEntry* in);

// Entries before the table's IPT_END.
int input_port_count(const InputPortEntry* table);

// Port state, for the setup pages and the tests.
extern uint8_t input_port_value[MAX_INPUT_PORTS];
extern uint8_t input_analog_init[MAX_INPUT_PORTS];
extern int input_analog_value[MAX_INPUT_PORTS];

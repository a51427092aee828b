// Input ports against doubles of the host's keys, joysticks and files: port
// bytes per frame from held keys, analog refreshes, the record and playback
// logs, and the input settings file with its corrupt forms.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/driver.h"
#include "core/inptport.h"
#include "host/osdepend.h"

// ---- Host doubles ------------------------------------------------------------------

namespace {

// The key codes that osd_key_pressed reports as down. Tests replace the set between frames;
// nothing is released by itself.
std::set<int> held_keys;
std::set<int> held_joy;

// pos is the read cursor alone. Writes append to bytes and leave it where it is.
struct MemFile {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};
// A HostFile serves here only as a unique address; the contents live in this map under that
// address.
std::map<HostFile*, MemFile> open_files;
std::map<std::string, std::vector<uint8_t>> stored; // settings files by system name

// The handle must go back through close_file or osd_fclose exactly once, since both erase the map
// entry and delete the object.
HostFile* new_file(std::vector<uint8_t> bytes) {
    auto* f = new HostFile{};
    open_files[f] = MemFile{std::move(bytes), 0};
    return f;
}
std::vector<uint8_t> close_file(HostFile* f) {
    // The bytes are copied out before the erase, so a test can look at a finished log after its
    // handle is gone.
    std::vector<uint8_t> bytes = open_files[f].bytes;
    open_files.erase(f);
    delete f;
    return bytes;
}

// Maps a write handle to its game name, which is how osd_fclose tells a file to store from one
// that was only read.
std::map<HostFile*, std::string> writing; // settings files being written

} // namespace

int osd_key_pressed(int code) { return held_keys.count(code) ? 1 : 0; }
int osd_joy_pressed(int code) { return held_joy.count(code) ? 1 : 0; }
void osd_trak_read(int* dx, int* dy) { *dx = *dy = 0; }
int osd_analogjoy_read(int) { return 1000000; }
// With no scaling by frame count, a held key moves an analog port by its plain step on each read,
// so the tests can state exact values.
int cpu_scalebyfcount(int value) { return value; }

HostFile* osd_fopen(const char* game, const char*, int filetype, int write) {
    // Any other file type fails to open. A settings write starts from an empty file, and a read
    // works on a copy of the stored bytes.
    if (filetype != FILETYPE_INPUT_SETTINGS) return nullptr;
    if (write) {
        HostFile* f = new_file({});
        writing[f] = game;
        return f;
    }
    auto it = stored.find(game);
    return it == stored.end() ? nullptr : new_file(it->second);
}
int osd_fread(HostFile* file, void* buffer, int length) {
    MemFile& m = open_files.at(file);
    // Past the end the count shrinks, down to 0, instead of failing. The cut settings files and
    // the short playback log rely on this partial count.
    size_t n = std::min(static_cast<size_t>(length), m.bytes.size() - m.pos);
    if (n > 0) std::memcpy(buffer, m.bytes.data() + m.pos, n);
    m.pos += n;
    return static_cast<int>(n);
}
int osd_fwrite(HostFile* file, const void* buffer, int length) {
    auto* p = static_cast<const uint8_t*>(buffer);
    open_files.at(file).bytes.insert(open_files.at(file).bytes.end(), p, p + length);
    return length;
}
int osd_fseek(HostFile*, int, int) { return -1; }
// Written bytes reach stored only here, so a settings file that is never closed is never seen by a
// later load. The name is copied before its map entry is erased.
void osd_fclose(HostFile* file) {
    auto it = writing.find(file);
    std::string game = it != writing.end() ? it->second : "";
    if (it != writing.end()) writing.erase(it);
    std::vector<uint8_t> bytes = close_file(file);
    if (!game.empty()) stored[game] = bytes;
}

namespace {

// ---- Fixture -----------------------------------------------------------------------

constexpr int32_t PADDLE_ARG = 100 | 0 << 8 | 0 << 16 | 255 << 24;

// Port 0: joystick bits, an impulse button, a toggle and a vertical-blank
// bit. Port 1: a dip switch, an unused entry, a cheat entry and unknown bits.
// Port 2: a paddle.
const InputPortEntry game_ports[] = {
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0x01, 0, IPT_JOYSTICK_UP, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x02, 0, IPT_JOYSTICK_DOWN, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x04, 0, IPT_JOYSTICK_UP | IPF_PLAYER2 | IPF_4WAY, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x08, 0, IPT_JOYSTICK_LEFT | IPF_PLAYER2 | IPF_4WAY, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x10, 0, IPT_BUTTON1 | IPF_IMPULSE, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 3},
    {0x20, 0, IPT_START1 | IPF_TOGGLE, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x80, 0, IPT_VBLANK, nullptr, IP_KEY_NONE, IP_JOY_NONE, 0},
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0x03, 0x01, IPT_DIPSWITCH_NAME, "Lives", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x00, IPT_DIPSWITCH_SETTING, "2", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x01, IPT_DIPSWITCH_SETTING, "3", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x03, 0x02, IPT_DIPSWITCH_SETTING, "4", IP_KEY_NONE, IP_JOY_NONE, 0},
    {0x04, 0x04, IPT_BUTTON2 | IPF_UNUSED, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x08, 0, IPT_BUTTON3 | IPF_CHEAT, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0x40, 0x40, IPT_UNKNOWN, IP_NAME_DEFAULT, IP_KEY_NONE, IP_JOY_NONE, 0},
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0xFF, 128, IPT_PADDLE, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, PADDLE_ARG},
    {0, 0, IPT_END, nullptr, 0, 0, 0},
};
// The count leaves out the IPT_END row, so it is 18: entries 0-7 are port 0, 8-15 port 1, and
// 16-17 port 2.
constexpr int GAME_N = sizeof game_ports / sizeof game_ports[0] - 1;
constexpr int TOGGLE_ENTRY = 6;

MachineDriver test_machine{};
SystemDriver test_game{};

class InputPorts : public ::testing::Test {
protected:
    // The module writes toggles and loaded settings into its table, so it gets this copy, while
    // game_ports stays constant as the reference to compare and reset with.
    std::vector<InputPortEntry> work;

    void SetUp() override {
        test_machine.vblank_duration = 2500;
        test_game.name = "inptest";
        test_game.drv = &test_machine;
        test_game.input_ports = game_ports;
        Machine->gamedrv = &test_game;
        Machine->drv = &test_machine;
        work.assign(std::begin(game_ports), std::end(game_ports));
        Machine->input_ports = work.data();
        held_keys.clear();
        held_joy.clear();
        stored.clear();
        // The logs are detached before the updates below, which would otherwise write to or read
        // from a handle left by an earlier test.
        record = playback = nullptr;
        nocheat = 1;
        // Clears the impulse and press memory the module keeps across runs.
        for (int i = 0; i < 6; i++) update_input_ports();
        // stored is empty at this point, so the load finds no file. It still restarts the analog
        // values, which puts the paddle back at its default of 128.
        load_input_port_settings();
    }
    void TearDown() override {
        Machine->input_ports = nullptr;
        Machine->gamedrv = nullptr;
        Machine->drv = nullptr;
        record = playback = nullptr;
    }
    void hold(std::set<int> keys) { held_keys = std::move(keys); }
};

// ---- Digital entries ---------------------------------------------------------------

TEST_F(InputPorts, PortBytesFollowTheHeldKeysFrameByFrame) {
    // These are the default codes of the entries in game_ports. ALT and SPACE belong to the unused
    // Button 2 and the cheat Button 3 of port 1.
    constexpr int UP = 72, DOWN = 80, P2UP = 19, P2LEFT = 32, CTRL = 29, ENTER = 28, ALT = 56, SPACE = 57;
    struct Frame {
        std::set<int> keys;
        int cheats;  // 1 allows IPF_CHEAT entries
        uint8_t p0;  // during the vertical blank (0x80 inverted)
        uint8_t p1;
    };
    // The rows form one sequence, not separate cases: the impulse count and the toggle carry over
    // from row to row, so a row added or moved changes what later rows expect. Port 1 rests at
    // 0x45, which is the switch's 0x01, the unused entry's 0x04 and the unknown bit 0x40. In the
    // second impulse the key is released after one frame, yet the bit stays up for all three.
    const std::vector<Frame> frames = {
        {{}, 0, 0x80, 0x45},                 // defaults; the settings of the switch do not apply
        {{UP, DOWN}, 0, 0x81, 0x45},         // the earlier of two opposite directions wins
        {{P2LEFT, P2UP}, 0, 0x84, 0x45},     // 4-way: only the first listed direction
        {{ALT, SPACE}, 0, 0x80, 0x45},       // unused entry keeps its default; cheat entry off
        {{SPACE}, 1, 0x80, 0x4D},            // cheat entry with cheats allowed
        // An impulse of 3 frames, held for 5, then pressed again.
        {{CTRL}, 0, 0x90, 0x45},
        {{CTRL}, 0, 0x90, 0x45},
        {{CTRL}, 0, 0x90, 0x45},
        {{CTRL}, 0, 0x80, 0x45},
        {{CTRL}, 0, 0x80, 0x45},
        {{}, 0, 0x80, 0x45},
        {{CTRL}, 0, 0x90, 0x45},
        {{}, 0, 0x90, 0x45},
        {{}, 0, 0x90, 0x45},
        {{}, 0, 0x80, 0x45},
        // A toggle flips on each new press only.
        {{ENTER}, 0, 0xA0, 0x45},
        {{ENTER}, 0, 0xA0, 0x45},
        {{}, 0, 0xA0, 0x45},
        {{ENTER}, 0, 0x80, 0x45},
        {{}, 0, 0x80, 0x45},
        {{ENTER}, 0, 0xA0, 0x45},
    };
    for (size_t i = 0; i < frames.size(); i++) {
        hold(frames[i].keys);
        nocheat = frames[i].cheats ? 0 : 1;
        update_input_ports();
        EXPECT_EQ(readinputport(0), frames[i].p0) << "frame " << i;
        EXPECT_EQ(input_port_1_r(0), frames[i].p1) << "frame " << i;
        // The first reads must come before this call, which drops the vertical-blank bit 0x80 from
        // port 0 without computing the ports again.
        inputport_vblank_end();
        EXPECT_EQ(input_port_0_r(0), frames[i].p0 & 0x7F) << "frame " << i << " after the blank";
    }
    // The toggled state lives in the working table, which the settings save.
    EXPECT_EQ(work[TOGGLE_ENTRY].default_value, 0x20);
    // Three presses leave the toggle on in the working copy, while the game's own table must not
    // have changed.
    EXPECT_EQ(game_ports[TOGGLE_ENTRY].default_value, 0);
}

TEST_F(InputPorts, JoystickCodesPressEntriesToo) {
    // No key is held here, so the bit can come only from the joystick code.
    held_joy = {5}; // button A: Button 1's default
    update_input_ports();
    EXPECT_EQ(readinputport(0) & 0x10, 0x10);
}

TEST_F(InputPorts, TablesThatDoNotOpenWithAPortStayZero) {
    InputPortEntry bad[] = {
        {0x01, 0x01, IPT_BUTTON1, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
        {0, 0, IPT_END, nullptr, 0, 0, 0},
    };
    // The entry has a default of 0x01, but no PORT_START stands before it, so the value belongs to
    // no port and port 0 reads 0. The local tables are safe to point at because TearDown clears
    // the pointer.
    Machine->input_ports = bad;
    update_input_ports();
    EXPECT_EQ(readinputport(0), 0);
    InputPortEntry empty[] = {{0, 0, IPT_END, nullptr, 0, 0, 0}};
    Machine->input_ports = empty;
    update_input_ports();
    EXPECT_EQ(readinputport(0), 0);
    EXPECT_EQ(readinputport(99), 0);
}

// ---- Names and codes ---------------------------------------------------------------

TEST_F(InputPorts, NamesAndCodesResolveThroughPreviousAndDefaultRows) {
    InputPortEntry t[] = {
        {0, 0, PORT_START, nullptr, IP_KEY_PREVIOUS, IP_JOY_PREVIOUS, 0},
        {0x01, 0, IPT_BUTTON1, IP_NAME_DEFAULT, IP_KEY_PREVIOUS, IP_JOY_PREVIOUS, 0},
        {0x02, 0, IPT_BUTTON2 | IPF_PLAYER2, "Fire", IP_KEY_DEFAULT, 9, 0},
        {0x04, 0, IPT_BUTTON3, IP_NAME_DEFAULT, IP_KEY_PREVIOUS, IP_JOY_PREVIOUS, 0},
        {0x08, 0, IPT_KEYBOARD, "Q", 16, IP_JOY_NONE, 0},
        {0, 0, IPT_END, nullptr, 0, 0, 0},
    };
    Machine->input_ports = t;
    struct Case { int entry; const char* name; int key; int joy; };
    // Entry 2 mixes both forms: its key comes from the default row (31) and its joystick code 9 is
    // its own. Entry 3 asks for the previous codes and must get 31 and 9, not the marker values
    // stored in entry 2.
    const Case cases[] = {
        {1, "Button 1", IP_KEY_NONE, IP_JOY_NONE}, // a chain back to the table's start is none
        {2, "Fire", 31, 9},                      // -1 takes the player-2 row's key
        {3, "Button 3", 31, 9},                  // -3 takes the earlier entry's resolved codes
        {4, "Q", 16, IP_JOY_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(default_name(&t[c.entry]), c.name) << c.entry;
        EXPECT_EQ(default_key(&t[c.entry]), c.key) << c.entry;
        EXPECT_EQ(default_joy(&t[c.entry]), c.joy) << c.entry;
    }
    // A kind without a row takes the end row.
    InputPortEntry odd = {0x01, 0, 40, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0};
    // This table is a single entry with no IPT_END, so only the lookups that take an entry may run
    // on it, not a walk such as update_input_ports.
    Machine->input_ports = &odd;
    EXPECT_EQ(default_name(&odd), nullptr);
    EXPECT_EQ(default_key(&odd), IP_KEY_NONE);
}

TEST(InputPortDefaults, RowsKeepTheirOrderAndCodes) {
    EXPECT_EQ(inputport_defaults[0].type, IPT_JOYSTICK_UP);
    EXPECT_EQ(inputport_defaults[INPUT_PORT_DEFAULTS - 1].type, IPT_END);
    EXPECT_EQ(inputport_defaults[INPUT_PORT_DEFAULTS - 2].type, IPT_UNKNOWN);
    struct Case { uint32_t type; const char* name; int key; int joy; };
    // Analog rows pack several codes into one number. The paddle's 0x44D4B holds key 0x4B (75,
    // down) in the low byte, key 0x4D (77, up) in the next, and the step 4 above them.
    const Case cases[] = {
        {IPT_JOYSTICK_LEFT, "Left", 75, 1},
        {IPF_PLAYER3 | IPT_JOYSTICK_RIGHT, "3 Right", 38, 0},
        {IPT_JOYSTICKRIGHT_LEFT, "Right/Left", 36, 5},
        {IPF_PLAYER2 | IPT_JOYSTICKLEFT_RIGHT, "2 Left/Right", 0, 0},
        {IPT_BUTTON8, "Button 8", 47, 12},
        {IPF_PLAYER3 | IPT_BUTTON3, "3 Button 3", 28, 0},
        {IPT_SELECT4, "P4 Select", 5, -2},
        {IPT_START2, "2 Players Start", 7, -2},
        {IPT_PADDLE, "Paddle", 0x44D4B, 0x40201},
        {IPT_TRAK_Y, "Trak Y", 0x45048, 0x40403},
        {IPF_PLAYER2 | IPT_AD_STICK_Y, "AD Stick X 2", 0x40000, 0x40000},
        {IPF_PLAYER4 | IPT_TRAK_X, "Track X 4", 0x40000, 0x40000},
    };
    for (const Case& c : cases) {
        // The search does not stop at a match, so of two rows with one type the last would be
        // compared. The ASSERT below ends the test before a missing row is dereferenced.
        const InputPortDefault* row = nullptr;
        for (const InputPortDefault& r : inputport_defaults)
            if (r.type == c.type) row = &r;
        ASSERT_NE(row, nullptr) << std::hex << c.type;
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->keyboard, c.key) << c.name;
        EXPECT_EQ(row->joystick, c.joy) << c.name;
    }
}

// ---- Analog ------------------------------------------------------------------------

TEST_F(InputPorts, PaddleMovesByItsStepPerReadAndStopsAtItsRange) {
    update_input_ports();
    EXPECT_EQ(readinputport(2), 128);
    hold({77});
    // Reading is what moves the paddle, so the number of reads matters. Read 31 gives 128 + 124 =
    // 252, and read 32 would give 256 but stops at 255.
    for (int i = 1; i <= 40; i++) ASSERT_EQ(readinputport(2), std::min(128 + 4 * i, 255)) << i;
    hold({75});
    // From 255 in steps of 4 the value reaches 0 on the 64th read; the remaining reads show that
    // it stays there.
    for (int i = 0; i < 80; i++) readinputport(2);
    EXPECT_EQ(readinputport(2), 0);
    // The value survives the next computation; only a settings load restarts it.
    hold({});
    update_input_ports();
    EXPECT_EQ(readinputport(2), 0);
    load_input_port_settings();
    update_input_ports();
    EXPECT_EQ(readinputport(2), 128);
}

TEST_F(InputPorts, AnalogValuesKeepUnitsOfTheSensitivity) {
    // Sensitivity 50: a key step of 4 moves the port by 2; min > max counts
    // the minimum below zero, so the value can fall under 0x10.
    InputPortEntry t[] = {
        {0, 0, PORT_START, nullptr, 0, 0, 0},
        {0x7F, 0x10, IPT_PADDLE | IPF_REVERSE, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT,
         50 | 0 << 8 | 0xF0 << 16 | 0x20 << 24},
        {0, 0, IPT_END, nullptr, 0, 0, 0},
    };
    Machine->input_ports = t;
    // The load makes the analog value start again from this table's default 0x10, not from the
    // paddle that SetUp prepared.
    load_input_port_settings();
    update_input_ports();
    EXPECT_EQ(readinputport(0), 0x10);
    hold({77}); // reversed: the increment key lowers the value
    // The stored value counts in units of the sensitivity: 0x10 is kept as 16 * 100 / 50 = 32, one
    // step takes it to 28, and 28 * 50 / 100 = 14.
    EXPECT_EQ(readinputport(0), 0x0E);
    for (int i = 0; i < 20; i++) readinputport(0);
    // Twenty more steps of 4 would go far below the minimum, so the stored value stops at -32,
    // which is -16 on the port. The port then shows that cut to its mask, 0x70.
    EXPECT_EQ(input_analog_value[0] * 50 / 100, -16); // min 0xF0 - 256
    EXPECT_EQ(readinputport(0), (-16) & 0x7F);
}

// ---- Logs --------------------------------------------------------------------------

TEST_F(InputPorts, RecordWritesEachComputationAndEachAnalogRefresh) {
    HostFile* log = new_file({});
    record = log;
    hold({72});
    update_input_ports();
    hold({77});
    readinputport(2);
    readinputport(2);
    update_input_ports();
    // The log is detached before its handle is deleted, so that no later computation writes to it.
    record = nullptr;
    std::vector<uint8_t> bytes = close_file(log);
    // Each update_input_ports writes one byte for each of 16 ports, and each read of the analog
    // port writes one more. The second frame therefore starts at offset 18, and its port 2 is at
    // 20.
    ASSERT_EQ(bytes.size(), 16u + 2 + 16);
    EXPECT_EQ(bytes[0], 0x81);
    EXPECT_EQ(bytes[1], 0x45);
    EXPECT_EQ(bytes[2], 128);
    EXPECT_EQ(bytes[16], 132);
    EXPECT_EQ(bytes[17], 136);
    EXPECT_EQ(bytes[18], 0x80);
    EXPECT_EQ(bytes[20], 128); // an analog port shows its default until it is read
}

TEST_F(InputPorts, PlaybackReplacesComputedValuesUntilTheLogRunsShort) {
    std::vector<uint8_t> log(16, 0x11);
    log.push_back(0x99);                // one analog refresh
    for (int i = 0; i < 10; i++) log.push_back(0x22); // a part-filled frame
    // The log is laid out in the order it is consumed: 16 bytes for the first update, one for the
    // paddle read, then 10 bytes where the second update needs 16.
    HostFile* f = new_file(log);
    playback = f;
    hold({28}); // the toggle still flips under playback
    update_input_ports();
    EXPECT_EQ(input_port_value[0], 0x11);
    EXPECT_EQ(work[TOGGLE_ENTRY].default_value, 0x20);
    EXPECT_EQ(readinputport(2), 0x99);
    hold({72});
    update_input_ports(); // the short frame ends playback; live values stand
    // UP gives 0x81 with the blank bit, and the toggle set during playback adds 0x20, so the live
    // value is 0xA1.
    EXPECT_EQ(input_port_value[0], 0x81 ^ 0x20);
    hold({77});
    // The replayed 0x99 did not become the paddle's position: the live value is still 128, and one
    // step makes it 132.
    EXPECT_EQ(readinputport(2), 132);
    update_input_ports();
    EXPECT_EQ(input_port_value[1], 0x45);
    playback = nullptr;
    // The handle still belongs to the test after playback has ended. If the module had closed it
    // too, it would be deleted twice.
    close_file(f);
}

// ---- Settings file -----------------------------------------------------------------

void put32(std::vector<uint8_t>& v, uint32_t x) {
    // The most significant byte goes first, whatever the host's byte order: 0x01020304 is stored
    // as 01 02 03 04.
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}
// A record takes 4 + 1 + 1 + 4 + 4 + 4 = 18 bytes, with the mask at offset 4 and the default value
// at offset 5. The offsets in the tests below depend on this. The name is not stored.
void put_record(std::vector<uint8_t>& v, const InputPortEntry& e) {
    put32(v, e.type);
    v.push_back(e.mask);
    v.push_back(e.default_value);
    put32(v, static_cast<uint32_t>(e.keyboard));
    put32(v, static_cast<uint32_t>(e.joystick));
    put32(v, static_cast<uint32_t>(e.arg));
}
// Builds the expected file independently of the module: 8 header bytes, the entry count, the
// game's own records, the working records, four coin counts and the tickets. The first set of
// records lets a load see whether the file was made for the same table.
std::vector<uint8_t> settings_file(const std::vector<InputPortEntry>& working, const int (&c)[4], int tickets) {
    std::vector<uint8_t> v = {'R', 'U', 'V', 'A', 'C', 'F', 'G', 0x02};
    put32(v, GAME_N);
    for (int i = 0; i < GAME_N; i++) put_record(v, game_ports[i]);
    for (int i = 0; i < GAME_N; i++) put_record(v, working[i]);
    for (int x : c) put32(v, static_cast<uint32_t>(x));
    put32(v, static_cast<uint32_t>(tickets));
    return v;
}

constexpr int DIP_ENTRY = 9;
constexpr int PADDLE_ENTRY = 17;
// The offset of the first working record: 12 + 18 * 18 = 336. Damage before it makes a load reject
// the file, while damage after it costs only the records it touches.
constexpr size_t WORK_AT = 12 + 18 * GAME_N;

TEST_F(InputPorts, SettingsSaveMatchesTheLayoutAndLoadRestoresIt) {
    work[DIP_ENTRY].default_value = 0x02;
    work[TOGGLE_ENTRY].default_value = 0x20;
    work[1].keyboard = 16;
    // Only the low byte, the sensitivity, is replaced; the range in the upper bytes stays as it
    // was.
    work[PADDLE_ENTRY].arg = (PADDLE_ARG & ~0xFF) | 40;
    // 0x01020304 would show a wrong byte order, and -1 shows that the sign survives the trip
    // through unsigned bytes.
    const int c[4] = {1, 0x01020304, 0, -1};
    std::memcpy(coins, c, sizeof c);
    dispensed_tickets = 7;
    // The copy is taken now because work is reset to the game's table before the load is checked.
    std::vector<InputPortEntry> expected = work;
    save_input_port_settings();
    // 32 is the 12 bytes before the records plus five 4-byte counters after them; 36 is one
    // default and one working record per entry. That makes 680 bytes.
    ASSERT_EQ(stored["inptest"].size(), 32u + 36 * GAME_N);
    EXPECT_EQ(stored["inptest"], settings_file(expected, c, 7));

    work.assign(std::begin(game_ports), std::end(game_ports));
    Machine->input_ports = work.data();
    std::memset(coins, 0, sizeof coins);
    // lastcoin is not in the file, but a load must clear it all the same.
    lastcoin[2] = 5;
    dispensed_tickets = 0;
    load_input_port_settings();
    for (int i = 0; i < GAME_N; i++) {
        EXPECT_EQ(work[i].default_value, expected[i].default_value) << i;
        EXPECT_EQ(work[i].keyboard, expected[i].keyboard) << i;
        EXPECT_EQ(work[i].arg, expected[i].arg) << i;
    }
    EXPECT_EQ(std::vector<int>(coins, coins + 4), std::vector<int>(c, c + 4));
    EXPECT_EQ(lastcoin[2], 0);
    EXPECT_EQ(dispensed_tickets, 7);
    update_input_ports();
    // The loaded switch value 0x02 replaces 0x01 in the resting 0x45, giving 0x46.
    EXPECT_EQ(readinputport(1), 0x46);
}

TEST_F(InputPorts, StructuralMismatchesKeepTheDefaultsSilently) {
    std::vector<InputPortEntry> changed = work;
    changed[DIP_ENTRY].default_value = 0x02;
    const int c[4] = {3, 3, 3, 3};
    const std::vector<uint8_t> good = settings_file(changed, c, 1);
    struct Case { const char* what; std::vector<uint8_t> file; };
    std::vector<Case> cases;
    // Each case changes one byte of a valid file, so a rejection can be put down to that byte
    // alone.
    auto mutated = [&](size_t at, uint8_t v) { std::vector<uint8_t> f = good; f[at] = v; return f; };
    cases.push_back({"eighth byte", mutated(7, 0x03)});
    // Byte 11 is the low byte of the big-endian entry count.
    cases.push_back({"N + 1", mutated(11, GAME_N + 1)});
    cases.push_back({"N - 1", mutated(11, GAME_N - 1)});
    // This is the default value of the switch in the first set of records, 0x01 in the game's
    // table. A difference there means the file belongs to another table.
    cases.push_back({"default record", mutated(12 + 18 * DIP_ENTRY + 5, 0x03)});
    // Cuts before the working records, at their boundaries and inside one.
    for (size_t cut : {size_t{0}, size_t{5}, size_t{8}, size_t{12}, size_t{12 + 18}, WORK_AT - 1})
        cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut))});
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.what) + " " + std::to_string(k.file.size()));
        work.assign(std::begin(game_ports), std::end(game_ports));
        Machine->input_ports = work.data();
        // A marker value: the file carries 3, so a 9 after the load shows that the counters were
        // not touched either.
        coins[0] = 9;
        stored["inptest"] = k.file;
        testing::internal::CaptureStdout();
        load_input_port_settings();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(work[DIP_ENTRY].default_value, 0x01);
        EXPECT_EQ(coins[0], 9);
    }
}

TEST_F(InputPorts, ACutInTheWorkingRecordsKeepsWhatWasRead) {
    std::vector<InputPortEntry> changed = work;
    // Flipping the masked bits makes every entry with a mask differ from its default, so each one
    // shows whether its record was loaded.
    for (InputPortEntry& e : changed) e.default_value ^= e.mask;
    const int c[4] = {3, 3, 3, 3};
    const std::vector<uint8_t> good = settings_file(changed, c, 1);
    // Half a record per step, so the cuts fall in turn on a record boundary and in the middle of a
    // record.
    for (size_t cut = WORK_AT; cut <= good.size(); cut += 9) {
        SCOPED_TRACE(cut);
        work.assign(std::begin(game_ports), std::end(game_ports));
        Machine->input_ports = work.data();
        coins[0] = 9;
        stored["inptest"] = std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut));
        load_input_port_settings();
        // A record counts only when all of its 18 bytes are there: a cut 27 bytes into the working
        // records gives one whole record, and the second entry keeps its default.
        size_t whole = (cut - WORK_AT) / 18;
        for (int i = 0; i < GAME_N; i++)
            EXPECT_EQ(work[i].default_value,
                      static_cast<size_t>(i) < whole ? changed[i].default_value : game_ports[i].default_value)
                << i;
        // There are three outcomes. With records missing the coins are left at 9; with all 18
        // records but no counter they are cleared to 0, as at cut 660; from 664 bytes on the first
        // counter is read as 3.
        EXPECT_EQ(coins[0], cut >= WORK_AT + 18 * GAME_N + 4 ? 3 : (whole >= GAME_N ? 0 : 9));
    }
}

TEST_F(InputPorts, BadWorkingRecordsAreSkippedWithOneLine) {
    struct Case { const char* what; int entry; void (*change)(InputPortEntry&); };
    // In the packed key 0x4C84B the middle byte is 0xC8, or 200, while the bytes around it keep
    // their normal values. The check must therefore look inside the packed number.
    const Case cases[] = {
        {"sensitivity 0", PADDLE_ENTRY, [](InputPortEntry& e) { e.arg &= ~0xFF; }},
        {"key code 200", 1, [](InputPortEntry& e) { e.keyboard = 200; }},
        {"analog key byte 200", PADDLE_ENTRY, [](InputPortEntry& e) { e.keyboard = 0x4C84B; }},
        {"changed type", DIP_ENTRY, [](InputPortEntry& e) { e.type = IPT_END; }},
        {"changed mask", DIP_ENTRY, [](InputPortEntry& e) { e.mask = 0xFF; }},
        {"-3 on the first entry", 0, [](InputPortEntry& e) { e.keyboard = IP_KEY_PREVIOUS; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<InputPortEntry> changed = work;
        changed[TOGGLE_ENTRY].default_value = 0x20; // a good record beside the bad one
        k.change(changed[k.entry]);
        const int c[4] = {3, 4, 5, 6};
        stored["inptest"] = settings_file(changed, c, 2);
        work.assign(std::begin(game_ports), std::end(game_ports));
        Machine->input_ports = work.data();
        testing::internal::CaptureStdout();
        load_input_port_settings();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find("entry " + std::to_string(k.entry)), std::string::npos) << out;
        // The whole entry is compared, so a bad record may not be taken in part, for instance its
        // key without its type.
        EXPECT_EQ(std::memcmp(&work[k.entry], &game_ports[k.entry], sizeof(InputPortEntry)), 0);
        EXPECT_EQ(work[TOGGLE_ENTRY].default_value, 0x20);
        // The last counter is right only if the skipped record was still read in full; otherwise
        // everything after it would be shifted.
        EXPECT_EQ(coins[3], 6);
        update_input_ports(); // the table still ends where it did
        // The paddle comes after the switch in the table. Had the changed type IPT_END been
        // accepted at entry 9, port 2 would never be reached and would read 0.
        EXPECT_EQ(readinputport(2), 128);
    }
    // The analog page may reverse an entry: that record is taken.
    std::vector<InputPortEntry> reversed = work;
    reversed[PADDLE_ENTRY].type |= IPF_REVERSE;
    const int c[4] = {};
    stored["inptest"] = settings_file(reversed, c, 0);
    load_input_port_settings();
    EXPECT_EQ(work[PADDLE_ENTRY].type, IPT_PADDLE | IPF_REVERSE);
}

TEST_F(InputPorts, MutatedSettingsFilesNeverMoveTheTableEnd) {
    const int c[4] = {1, 2, 3, 4};
    const std::vector<uint8_t> good = settings_file(work, c, 5);
    // The seed is fixed, so the round number printed by a failure is enough to repeat it.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 300; round++) {
        std::vector<uint8_t> f = good;
        // The changes stay behind WORK_AT, because a hit in front of it would reject the whole
        // file and leave the record checks untested.
        for (int k = 0; k < 4; k++) f[WORK_AT + next() % (f.size() - WORK_AT)] = static_cast<uint8_t>(next() >> 16);
        // Up to 39 bytes are cut off. The counters take 20, so the longest cuts also reach into
        // the last two records.
        f.resize(f.size() - next() % 40);
        stored["inptest"] = f;
        work.assign(std::begin(game_ports), std::end(game_ports));
        Machine->input_ports = work.data();
        testing::internal::CaptureStdout();
        load_input_port_settings();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(input_port_count(work.data()), GAME_N) << round;
        for (int i = 0; i < GAME_N; i++) {
            // IPF_REVERSE is masked out because a load may change that one flag; the rest of the
            // type must equal the game's.
            ASSERT_EQ(work[i].type & ~IPF_REVERSE, game_ports[i].type) << round;
            ASSERT_EQ(work[i].mask, game_ports[i].mask) << round;
        }
        ASSERT_NE(work[PADDLE_ENTRY].arg & 0xFF, 0) << round;
        update_input_ports();
        // The results are not compared. The reads run the analog arithmetic on whatever keys,
        // range and sensitivity the load accepted.
        for (int i = 0; i < 8; i++) readinputport(2);
    }
}

TEST_F(InputPorts, NoSettingsFileStillRestartsAnalogValues) {
    // The flags are cleared first, so a 1 below can come only from the load, which finds no file
    // because SetUp emptied stored.
    std::memset(input_analog_init, 0, sizeof input_analog_init);
    load_input_port_settings();
    for (int p = 0; p < MAX_INPUT_PORTS; p++) EXPECT_EQ(input_analog_init[p], 1) << p;
}

} // namespace

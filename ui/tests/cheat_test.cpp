// The cheat engine on fixture machines: the cheat file's lines, the engine's
// frames per cheat type, the lookups on Megadrive-shaped maps, the search
// methods and the pages' keys. Every test runs in a scratch directory of its
// own, since CHEAT.DAT is opened in the current one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/common.h"
#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"
#include "core/tests/glyphs/glyphfont.h"
#include "core/tests/testkit.h"
#include "host/osdepend.h"
#include "ui/cheat.h"
#include "ui/tests/cheat_fixture.h"
#include "ui/tests/uidoubles.h"
#include "ui/usrintrf.h"

namespace {

// Counted by count_vh_update, which machine16 puts into the driver. SetUp sets it back to 0, so a
// test can check that a toggle redraws the game screen exactly once.
int vh_updates = 0;
void count_vh_update(OsdBitmap*) { vh_updates++; }

// ---- Fixture ------------------------------------------------------------------------

// A scratch working directory, a screen of 256 x 224 with the UI font, the
// pages' lists recorded, and a machine set up by each test.
class Cheats : public ::testing::Test {
protected:
    // The directory the test started in; TearDown goes back there before it deletes the scratch
    // one, so that the process does not sit in a removed directory.
    std::filesystem::path home, scratch;
    std::unique_ptr<TestMachine> tm;
    // Owned by the fixture and freed in TearDown. A test that wants another size frees this one
    // first, stores the new bitmap here and points Machine->scrbitmap at it.
    OsdBitmap* screen = nullptr;
    // Stays null until start() builds it, which is why TearDown tests it before the free.
    GfxSet* font = nullptr;

    // Sets up what does not depend on the machine. The key script, the lists and the counters are
    // globals shared by the tests of the process, so they are emptied here; a test then calls
    // machine16 or start, and InitCheat after that.
    void SetUp() override {
        home = std::filesystem::current_path();
        // A writable array, because mkdtemp replaces the six X in place; a string literal would
        // not do.
        char pattern[] = "/tmp/kivo_cheat_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        std::filesystem::current_path(scratch);
        screen = osd_new_bitmap(256, 224, 8);
        Machine->scrbitmap = screen;
        Machine->orientation = 0;
        set_ui_visarea(0, 0, 255, 223);
        key_script.clear();
        keys_down.clear();
        keys_held.clear();
        lists.clear();
        frames_handed = clears = vh_updates = 0;
    }
    // Stops the cheat engine while machine, font and screen still exist, then takes these down.
    // The pointers in Machine are cleared so that the next test does not start with freed objects.
    void TearDown() override {
        StopCheat();
        displaytext_hook = nullptr;
        if (font) freegfx(font);
        Machine->uifont = nullptr;
        tm.reset();
        osd_free_bitmap(screen);
        Machine->scrbitmap = nullptr;
        std::filesystem::current_path(home);
        std::filesystem::remove_all(scratch);
    }

    // Two 16-bit CPUs of the test maps (RAM 0-0x7FFF behind 32 KiB regions).
    void machine16(const char* name = "testsys") {
        // The default name is the one the test files' lines begin with. The CPUs get 32 KiB of
        // memory each, so addresses from 0x8000 up have no plain RAM of the region behind them.
        MachineDriver d = cheat_machine16();
        d.vh_update = count_vh_update;
        start(d, name, 0x8000);
    }
    // Call it before InitCheat: the game name set here decides which lines of CHEAT.DAT belong to
    // the machine. The hook goes in last, so the recording begins once the machine and its font
    // stand.
    void start(const MachineDriver& d, const char* name, int region_size) {
        tm = std::make_unique<TestMachine>(d, region_size);
        tm->game.name = name;
        font = builduifont();
        Machine->uifont = font;
        displaytext_hook = record_list;
    }
    // Replaces the file. Binary mode keeps CR LF pairs and a missing final newline as the test
    // wrote them.
    static void write_file(const std::string& text) {
        std::ofstream f("CHEAT.DAT", std::ios::binary);
        f << text;
    }
    // A missing file reads as an empty string, the same as an empty one.
    static std::string read_file() {
        std::ifstream f("CHEAT.DAT", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // InitCheat with `text` as the file; returns what it printed.
    static std::string init_with(const std::string& text) {
        // The file has to be there before InitCheat reads it. The capture holds just that one
        // call, so the text returned is the skip messages of this file.
        write_file(text);
        testing::internal::CaptureStdout();
        InitCheat();
        return testing::internal::GetCapturedStdout();
    }
    // Replaces the script instead of adding to it, so keys left over from an earlier page are
    // dropped.
    static void keys(std::initializer_list<int> k) { key_script.assign(k); }
    // Every text drawn since the last call, empty ones aside.
    static std::set<std::string> drawn_texts() {
        std::set<std::string> out;
        for (const auto& l : lists)
            for (const Line& line : l)
                if (!line.text.empty()) out.insert(line.text);
        lists.clear();
        return out;
    }
    // Compares whole texts, not parts, over the lists recorded since the last clear. It leaves the
    // lists alone, so several checks can follow one another; clear them first when a text may come
    // from an earlier page.
    static bool drew(const std::string& text) {
        for (const auto& l : lists)
            for (const Line& line : l)
                if (line.text == text) return true;
        return false;
    }
    // Puts an entry straight into the active table, past the pages and their limit of ten, and
    // turns the cheats on. There is no bounds check here; a test that reuses the table sets
    // CheatTotal back to 0 first.
    static void add_active(int cpu, int address, int data, int type) {
        CheatEntry& e = CheatTable[CheatTotal++];
        // Clears the slot, so that a name or noted value of the entry that stood here before does
        // not reach the new one.
        e = CheatEntry{};
        e.cpu = cpu;
        e.address = address;
        e.data = data;
        e.type = type;
        CheatEnabled = 1;
    }
};

// ---- Cheat file --------------------------------------------------------------------------

struct Loaded { int cpu, address, data, type; std::string name; };
// Compares the five fields a file line carries. The noted value, backup, is left out, since it
// does not come from the file.
bool operator==(const Loaded& a, const CheatEntry& b) {
    return a.cpu == b.cpu && a.address == b.address && a.data == b.data && a.type == b.type && a.name == b.name;
}

std::string many_lines(int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += "testsys:0:" + std::to_string(1000 + i) + ":1:0:n\n";
    return s;
}

// One file, the exact text InitCheat prints for it, and the entries it loads, in file order.
struct FileCase {
    const char* what;
    std::string file;
    std::string printed;
    std::vector<Loaded> loaded;
};

TEST_F(Cheats, EachFileLineGivesItsEntryOrItsSkipLine) {
    machine16();
    const std::string long_name(181, 'n');
    // Several cases stand on either side of a limit. Eight address digits pass and nine fail,
    // though both spell 0x40; 0FF passes as a value and 100 does not; type -2147483648 just fits
    // an int and 2147483648 does not. Type 12 loads, although the engine does nothing with it.
    const FileCase cases[] = {
        {"others and comments", "nes:0:0040:5:0:x\ntestsysx:0:0040:5:0:x\n;testsys:0:0040:5:0:x\ntestsy:0:1:1:0:x\n",
         "", {}},
        {"a good line", "testsys:1:7fFf:Ff:-3:Lives\n", "", {{1, 0x7FFF, 0xFF, -3, "Lives"}}},
        {"five fields", "testsys:0:0040:5:0\n", "CHEAT.DAT line 1 skipped: fields missing\n", {}},
        {"an empty field", "testsys:0::0040:5:0\n", "CHEAT.DAT line 1 skipped: fields missing\n", {}},
        {"CPU not a number", "testsys:x:0040:5:0:n\n", "CHEAT.DAT line 1 skipped: bad CPU\n", {}},
        {"CPU not the machine's", "\ntestsys:2:0040:5:0:n\ntestsys:-1:0040:5:0:n\n",
         "CHEAT.DAT line 2 skipped: bad CPU\nCHEAT.DAT line 3 skipped: bad CPU\n", {}},
        {"address not hex", "testsys:0:00G0:5:0:n\ntestsys:0:0x40:5:0:n\n",
         "CHEAT.DAT line 1 skipped: bad address\nCHEAT.DAT line 2 skipped: bad address\n", {}},
        {"nine digits", "testsys:0:000000040:5:0:n\ntestsys:0:00000040:5:0:n\n",
         "CHEAT.DAT line 1 skipped: bad address\n", {{0, 0x40, 5, 0, "n"}}},
        {"above the mask", "testsys:0:10000:5:0:n\n", "CHEAT.DAT line 1 skipped: bad address\n", {}},
        {"outside memory", "testsys:0:A000:5:0:n\ntestsys:0:8000:5:0:n\n",
         "CHEAT.DAT line 1 skipped: bad address\nCHEAT.DAT line 2 skipped: bad address\n", {}},
        {"a bank counts by the map", "testsys:0:9FFF:5:0:n\n", "", {{0, 0x9FFF, 5, 0, "n"}}},
        {"values", "testsys:0:1:100:0:n\ntestsys:0:1:0FF:0:n\ntestsys:0:1:G:0:n\ntestsys:0:1:-1:0:n\n",
         "CHEAT.DAT line 1 skipped: bad value\nCHEAT.DAT line 3 skipped: bad value\n"
         "CHEAT.DAT line 4 skipped: bad value\n",
         {{0, 1, 0xFF, 0, "n"}}},
        {"types", "testsys:0:1:1:2147483648:n\ntestsys:0:1:1:-2147483648:n\ntestsys:0:1:1:4x:n\ntestsys:0:1:1:12:n\n",
         "CHEAT.DAT line 1 skipped: bad type\nCHEAT.DAT line 3 skipped: bad type\n",
         {{0, 1, 1, INT32_MIN, "n"}, {0, 1, 1, 12, "n"}}},
        {"a colon in the name", "testsys:0:40:5:0:ab:cd\n", "", {{0, 0x40, 5, 0, "ab"}}},
        {"CR LF", "testsys:0:40:5:0:name\r\n", "", {{0, 0x40, 5, 0, "name"}}},
        {"no final newline", "testsys:0:40:5:0:name", "", {{0, 0x40, 5, 0, "name"}}},
        {"a 200-character line",
         "testsys:0:40:5:0:" + long_name.substr(0, 62) + "testsys:0:0050:7:0:bad" + long_name.substr(0, 100) +
             "\ntestsys:9:0:0:0:x\ntestsys:0:41:6:0:y\n",
         "CHEAT.DAT line 2 skipped: bad CPU\n", {{0, 0x40, 5, 0, long_name.substr(0, 62)}, {0, 0x41, 6, 0, "y"}}},
    };
    // The cases share one machine and the file is loaded anew for each, so a case that expects no
    // entries also checks that InitCheat drops those of the case before.
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(init_with(c.file), c.printed);
        // An ASSERT, because the loop below indexes the table by the expected count.
        ASSERT_EQ(LoadedCheatTotal, static_cast<int>(c.loaded.size()));
        for (size_t i = 0; i < c.loaded.size(); i++) EXPECT_TRUE(c.loaded[i] == LoadedCheatTable[i]) << i;
    }
}

// The 21 lines past the limit are dropped without a message. The file stops at 99 although the
// list holds 100, which leaves room for an entry added by hand.
TEST_F(Cheats, TheFileFillsNinetyNineEntriesAndAMissingFileNone) {
    machine16();
    EXPECT_EQ(init_with(many_lines(120)), "");
    EXPECT_EQ(LoadedCheatTotal, 99);
    EXPECT_EQ(LoadedCheatTable[98].address, 0x1098);
    // With the file gone, the 99 entries loaded before must go too, again without a message.
    std::filesystem::remove("CHEAT.DAT");
    testing::internal::CaptureStdout();
    InitCheat();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(LoadedCheatTotal, 0);
}

// The saved address has as many digits as the CPU's address needs: 0040 for 16 bits, 0ABCD for 20
// and 00BEEF for 24. Lower-case digits load as well, but the save writes upper case, so both files
// are expected to come back as the upper one.
TEST_F(Cheats, SavedLinesOfEachAddressWidthLoadBackAndSaveTheSameBytes) {
    MachineDriver d = test_machine();
    d.cpu[0] = test_cpu(CPU_Z80, 1000000, 0);
    d.cpu[1] = test_cpu(CPU_I86, 1000000, 1);
    d.cpu[2] = test_cpu24(1000000, 2);
    start(d, "rt", 0x10000);
    const std::string upper = "rt:0:0040:5:0:a b\nrt:1:0ABCD:FF:3:x\nrt:2:00BEEF:0:11:y\n";
    const std::string lower = "rt:0:0040:5:0:a b\nrt:1:0abcd:ff:3:x\nrt:2:00beef:0:11:y\n";
    for (const std::string& file : {upper, lower}) {
        EXPECT_EQ(init_with(file), "");
        ASSERT_EQ(LoadedCheatTotal, 3);
        // SaveCheat appends, so the file just loaded has to go or its lines would stand before the
        // saved ones.
        std::filesystem::remove("CHEAT.DAT");
        for (int i = 0; i < 3; i++) ASSERT_EQ(SaveCheat(LoadedCheatTable[i]), 1);
        EXPECT_EQ(read_file(), upper);
    }
}

// The entry keeps CPU 0 and type 0 from its cleared fields, so with address 0x41, value 6 and name
// b its line reads testsys:0:0041:6:0:b.
TEST_F(Cheats, TheAppendKeepsTheLastLineWholeAndReportsAFailedWrite) {
    machine16();
    CheatEntry e{};
    e.address = 0x41;
    e.data = 6;
    std::snprintf(e.name, sizeof e.name, "b");
    // A file whose last line has no newline (written by hand) keeps that line.
    for (const std::string& before : {std::string("testsys:0:0040:5:0:a"), std::string()}) {
        SCOPED_TRACE(before);
        std::filesystem::remove("CHEAT.DAT");
        // The empty string stands for no file at all, so that pass checks that the save creates
        // it.
        if (!before.empty()) write_file(before);
        ASSERT_EQ(SaveCheat(e), 1);
        // The newline goes in before the new entry just where the old last line lacks one. Without
        // it the two would run together into one line, and the reload below would find one entry
        // instead of two.
        EXPECT_EQ(read_file(), before + (before.empty() ? "" : "\n") + "testsys:0:0041:6:0:b\n");
        init_with(read_file());
        EXPECT_EQ(LoadedCheatTotal, before.empty() ? 1 : 2);
    }
    // A file that opens but takes no bytes is no save.
    std::filesystem::remove("CHEAT.DAT");
    // /dev/full can be opened, but writes to it fail for lack of space. With buffered output that
    // error may appear only at the flush or close, so a check of the open alone, or of the print
    // call, would not be enough to return 0 here.
    std::filesystem::create_symlink("/dev/full", "CHEAT.DAT");
    EXPECT_EQ(SaveCheat(e), 0);
}

// ---- Engine --------------------------------------------------------------------------

struct EngineCase {
    const char* what;
    // data is the cheat's value and start the byte in RAM before frame 0. The restoring types
    // start with the two equal, so the byte counts as right until the program changes it.
    int type, data, start;
    // Bytes the program stores before the cheats run in frame f.
    std::vector<std::pair<int, int>> program;
    int frames;
    std::vector<int> writes; // frames in which the cheat wrote
};

TEST_F(Cheats, EachTypeWritesInItsFrames) {
    machine16();
    InitCheat();
    unsigned char* ram = tm->region(0);
    // Type 5 undoes the change of frame 10 in frame 71, 61 frames on. Types 8 to 11 look again two
    // frames after a change and let a further drop of 1, 2, 3 or 4 pass: 5 then 4 is left alone by
    // type 8, 5 then 3 is written over in frame 12. The 13-frame cases end with frame 12, so they
    // show just that no write came at the second look.
    const EngineCase cases[] = {
        {"type 0, every frame", 0, 9, 0, {}, 4, {0, 1, 2, 3}},
        {"type 2 every 61 frames", 2, 9, 0, {}, 130, {0, 61, 122}},
        {"type 3 every 121", 3, 9, 0, {}, 250, {0, 121, 242}},
        {"type 4 every 301", 4, 9, 0, {}, 310, {0, 301}},
        {"type 5 restores 61 frames after a change", 5, 9, 9, {{10, 3}}, 80, {71}},
        {"type 6 restores after 121", 6, 9, 9, {{10, 3}}, 140, {131}},
        {"type 7 restores after 301", 7, 9, 9, {{10, 3}}, 320, {311}},
        {"type 8, a change that stays", 8, 9, 9, {{10, 5}}, 20, {12}},
        {"type 8, one less two frames on", 8, 9, 9, {{10, 5}, {11, 4}}, 13, {}},
        {"type 8, two less", 8, 9, 9, {{10, 5}, {11, 3}}, 20, {12}},
        {"type 9, two less", 9, 9, 9, {{10, 5}, {12, 3}}, 13, {}},
        {"type 10, three less", 10, 9, 9, {{10, 5}, {12, 2}}, 13, {}},
        {"type 11, four less", 11, 9, 9, {{10, 5}, {11, 1}}, 13, {}},
        {"type 8 sees the kept change again", 8, 9, 9, {{10, 5}, {11, 4}}, 20, {15}},
        {"type 8, noted 0 always comes back", 8, 9, 9, {{10, 0}, {11, 0xFF}}, 20, {12}},
        {"type 12 does nothing", 12, 9, 0, {}, 10, {}},
        {"type -1 does nothing", -1, 9, 0, {}, 10, {}},
    };
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the next case's entry back into slot 0, where add_active clears it.
        CheatTotal = 0;
        add_active(0, 0x40, c.data, c.type);
        ram[0x40] = static_cast<unsigned char>(c.start);
        std::vector<int> writes;
        for (int f = 0; f < c.frames; f++) {
            for (auto [at, value] : c.program)
                if (at == f) ram[0x40] = static_cast<unsigned char>(value);
            // Without a program, a marker that only the cheat's write replaces.
            if (c.program.empty()) ram[0x40] = 0x55;
            // Taken after the program's store or the marker. A frame counts as a write only if the
            // byte was not yet the cheat's value, so frames 0 to 9 of a restoring case, where it
            // already is 9, do not count.
            const int before = ram[0x40];
            DoCheat(100);
            if (ram[0x40] == c.data && before != c.data) writes.push_back(f);
        }
        EXPECT_EQ(writes, c.writes);
    }
}

// A type-1 entry writes once and leaves the table, and the entries behind it move down a slot. The
// second one lands in slot 0, which this frame has already passed, so it writes a frame later; the
// third lands in slot 1 and is still reached.
TEST_F(Cheats, TypeOneEntriesWriteOnceAndTheOneMovingInWaitsAFrame) {
    machine16();
    InitCheat();
    unsigned char* ram = tm->region(0);
    add_active(0, 0x40, 1, 1);
    add_active(1, 0x41, 2, 1);
    add_active(0, 0x42, 3, 0);
    // A mark on slot 1, not on its entry: after the move that slot holds the cheat for 0x42, and
    // 77 has to be there still.
    CheatTable[1].backup = 77;
    DoCheat(100);
    EXPECT_EQ(ram[0x40], 1);
    EXPECT_EQ(tm->region(1)[0x41], 0);
    EXPECT_EQ(ram[0x42], 3); // the type-0 entry moved down and is handled
    ASSERT_EQ(CheatTotal, 2);
    EXPECT_EQ(CheatTable[0].address, 0x41);
    EXPECT_EQ(CheatTable[1].backup, 77); // the noted value stays with the slot
    // Now the entry for 0x41 writes and leaves, so the type-0 cheat remains alone.
    DoCheat(100);
    EXPECT_EQ(tm->region(1)[0x41], 2);
    EXPECT_EQ(CheatTotal, 1);
}

// With no active cheat F7 does nothing: no frame goes out and the game screen is not redrawn. With
// one, each press flips CheatEnabled and shows a message.
TEST_F(Cheats, F7TogglesOnlyWithActiveCheats) {
    machine16();
    InitCheat();
    unsigned char* ram = tm->region(0);
    keys_down = {OSD_KEY_F7};
    DoCheat(100);
    EXPECT_EQ(frames_handed, 0);
    EXPECT_EQ(vh_updates, 0);
    // Drops the first F7, so that it cannot act on the cheat added next.
    keys_down.clear();
    add_active(0, 0x40, 7, 0);
    keys_down = {OSD_KEY_F7};
    DoCheat(100); // writes, then turns off
    EXPECT_EQ(CheatEnabled, 0);
    ASSERT_EQ(lists.size(), 1u);
    // Ten characters of 8 pixels are 80 wide, so the text starts at x 88 on the 256-pixel screen;
    // y 108 is (224 - 8) / 2.
    EXPECT_EQ(lists[0][0], (Line{"Cheats Off", 0, (256 - 80) / 2, 108}));
    EXPECT_EQ(vh_updates, 1);
    // With the cheats off the byte must keep what the program stores.
    ram[0x40] = 0;
    DoCheat(100);
    EXPECT_EQ(ram[0x40], 0);
    keys_down = {OSD_KEY_F7};
    DoCheat(100);
    EXPECT_EQ(lists.back()[0].text, "Cheats On");
    // One more frame before the byte is checked, so the test does not ask for a write in the very
    // frame that switches the cheats back on.
    DoCheat(100);
    EXPECT_EQ(ram[0x40], 7);
}

TEST_F(Cheats, WatchesReadThroughTheHandlersAndDrawTheirBytes) {
    machine16();
    InitCheat();
    tm->region(0)[0x10] = 0x3C;
    // Watch 1 is left as InitCheat set it and draws nothing, so the bytes of watches 0 and 2 stand
    // side by side with no gap.
    Watches[0] = 0x8005;  // handler a: 0xA5
    Watches[2] = 0x10;
    WatchesFlag = 1;
    WatchX = 16;
    WatchY = 40;
    // A font whose glyphs can be told apart in the bitmap. The watches are not in the recorded
    // lists, so what they draw has to be read back from the pixels.
    GfxSet* glyphs = glyphfont_make();
    Machine->uifont = glyphs;
    handler_calls().clear();
    DoCheat(100);
    // Put back before the checks: a failed ASSERT leaves the test at once, and Machine must then
    // point at the fixture's font again.
    Machine->uifont = font;
    // One call, as a read through a handler can have side effects in a real machine and a watch
    // must not repeat it.
    EXPECT_EQ(handler_calls().size(), 1u);
    const std::vector<Glyph> drawn = glyphs_in(screen->line, screen->width, screen->height);
    const std::string text = "A5 3C ";
    ASSERT_EQ(drawn.size(), text.size());
    for (size_t i = 0; i < text.size(); i++)
        EXPECT_EQ(drawn[i], (Glyph{static_cast<unsigned>(text[i]), 0, 16 + 8 * static_cast<int>(i), 40}));
    EXPECT_TRUE(lists.empty()); // not part of the text log
    glyphfont_free(glyphs);
}

// ---- Megadrive-shaped maps -----------------------------------------------------------

class MegadriveMaps : public Cheats {
protected:
    // 64 KiB, the size of the range 0xFF0000-0xFFFFFF, so that 0xFF1234 is work[0x1234]. It starts
    // as zeros.
    std::vector<unsigned char> work = std::vector<unsigned char>(0x10000);
    // The bank is left out on purpose: a test calls bank_in itself, at the point where the
    // machine's memory should appear.
    void SetUp() override {
        Cheats::SetUp();
        start(cheat_megadrive_shaped(), "md", 0x100000);
    }
    // What the machine start does: work RAM behind bank 2.
    void bank_in() { cpu_bankbase[2] = work.data(); }
};

TEST_F(MegadriveMaps, ACheatOnWorkRamLoadsAndChangesTheBank) {
    // Loaded before bank_in: the address is judged by the memory map, and the bank behind it may
    // be set later. The write in DoCheat then goes through the bank as it stands in that frame.
    EXPECT_EQ(init_with("md:0:FF1234:5A:0:x\n"), "");
    ASSERT_EQ(LoadedCheatTotal, 1);
    bank_in();
    CheatTable[0] = LoadedCheatTable[0];
    CheatTotal = 1;
    CheatEnabled = 1;
    DoCheat(100);
    EXPECT_EQ(work[0x1234], 0x5A);
}

TEST_F(MegadriveMaps, AddressesWithNothingBehindThemAndOtherCpusAreRefused) {
    // In order: an address with handlers, one in no range of the map, one above 24 bits, a CPU the
    // machine lacks, a good Z80 address, and one above the Z80's 16 bits. The last must not be cut
    // down to 0x1234, which would change a byte nobody named.
    EXPECT_EQ(init_with("md:0:C00000:1:0:x\nmd:0:500000:1:0:x\nmd:0:1000000:1:0:x\nmd:2:0:1:0:x\n"
                        "md:1:FF12:1:0:x\nmd:1:FF1234:1:0:x\n"),
              "CHEAT.DAT line 1 skipped: bad address\nCHEAT.DAT line 2 skipped: bad address\n"
              "CHEAT.DAT line 3 skipped: bad address\nCHEAT.DAT line 4 skipped: bad CPU\n"
              "CHEAT.DAT line 6 skipped: bad address\n");
    EXPECT_EQ(LoadedCheatTotal, 1); // the Z80's own RAM, not wrapped
    // The lookup refuses the address as well, so an entry that did not come through the file
    // cannot wrap either.
    EXPECT_EQ(cheat_byte(1, 0xFF1234), nullptr);
    // Without the bank set, a write finds nothing rather than memory 0.
    EXPECT_EQ(cheat_byte(0, 0xFF1234), nullptr);
}

// The bank is switched in before the tables are built, because a range with no memory behind it is
// left out. A null buffer marks the end of the table.
TEST_F(MegadriveMaps, TheSearchReadsTheBankThroughTheBank) {
    bank_in();
    InitCheat();
    ASSERT_EQ(build_tables(), 0);
    ASSERT_NE(StartRam[0].buffer, nullptr);
    EXPECT_EQ(StartRam[0].start, 0xFF0000);
    EXPECT_EQ(StartRam[0].end, 0xFFFFFF);
    EXPECT_EQ(StartRam[1].buffer, nullptr); // ROM is no search range
    // The one byte that is not 0. The search for 0 copies it into the snapshot but clears its
    // flag, while its neighbour 0x4320 keeps 0xFF and stays a candidate.
    work[0x4321] = 0x99;
    keys({OSD_KEY_ENTER, OSD_KEY_ENTER, OSD_KEY_SPACE}); // method 1, value 0
    StartCheat();
    EXPECT_EQ(StartRam[0].buffer[0x4321], 0x99);
    EXPECT_EQ(FlagTable[0].buffer[0x4321], 0);
    EXPECT_EQ(FlagTable[0].buffer[0x4320], 0xFF);
}

TEST_F(Cheats, UnbackedRangesAreDroppedAndNoRangeReadsPastItsMemory) {
    MachineDriver d = test_machine();
    d.cpu[0] = test_cpu24(1000000, 0);
    start(d, "t24", 0x10000);
    InitCheat();
    // 0xFFFF is the last byte of the 64 KiB region and loads; 0xFF0000 is RAM by the map, but
    // nothing backs it.
    EXPECT_EQ(init_with("t24:0:FF0000:1:0:x\nt24:0:FFFF:1:0:x\n"), "CHEAT.DAT line 1 skipped: bad address\n");
    ASSERT_EQ(build_tables(), 0);
    // The bank at 0x200000 lies past the region and is not switched in, and
    // the RAM at 0xFF0000 has nothing behind it: only 0-0xFFFF remains.
    ASSERT_NE(StartRam[0].buffer, nullptr);
    EXPECT_EQ(StartRam[0].start, 0);
    EXPECT_EQ(StartRam[0].end, 0xFFFF);
    EXPECT_EQ(StartRam[1].buffer, nullptr);
    EXPECT_EQ(cheat_byte(0, 0x200000), nullptr);
    // Four DOWN from the first method reach the fifth; ENTER takes it and SPACE closes the page
    // after it.
    keys({OSD_KEY_DOWN, OSD_KEY_DOWN, OSD_KEY_DOWN, OSD_KEY_DOWN, OSD_KEY_ENTER, OSD_KEY_SPACE});
    StartCheat(); // snapshots under the sanitizers
    EXPECT_EQ(CurrentMethod, 5);
}

TEST_F(Cheats, ABankLeftPastTheMemoryTakesNoWrite) {
    // Both CPUs map bank 1 at 0x9000 past their 32 KiB, and nothing has
    // switched it in.
    machine16();
    // Both lines load, since a bank counts by the map, yet the lookup gives null until memory is
    // switched in. The engine has to take that null as no write.
    EXPECT_EQ(init_with("testsys:0:9112:1:0:n\ntestsys:1:9112:1:0:n\n"), "");
    ASSERT_EQ(LoadedCheatTotal, 2);
    EXPECT_EQ(cheat_byte(0, 0x9112), nullptr);
    EXPECT_EQ(cheat_byte(1, 0x9112), nullptr);
    for (int i = 0; i < 2; i++) CheatTable[CheatTotal++] = LoadedCheatTable[i];
    CheatEnabled = 1;
    DoCheat(100); // under the sanitizers: no write past either region
    ASSERT_EQ(build_tables(), 0);
    // Just the RAM from 0 is left as a range. CPU 1 has RAM of its own too, but the search tables
    // cover CPU 0.
    EXPECT_EQ(StartRam[0].start, 0);
    EXPECT_EQ(StartRam[1].buffer, nullptr);
}

// ---- Search ----------------------------------------------------------------------------

// The test map's bank at 0x9000 over memory of its own and RAM from 0;
// every byte 0x77 but those a case sets.
class Search : public Cheats {
protected:
    // 4 KiB for 0x9000-0x9FFF, the range of bank 1 in the test map.
    std::vector<unsigned char> bank = std::vector<unsigned char>(0x1000, 0x77);
    // The background 0x77 is none of the values the tests look for, so bytes a test did not set do
    // not turn up as matches of a value search. The bank goes in after the machine is built and
    // before StartCheat takes its ranges.
    void SetUp() override {
        Cheats::SetUp();
        machine16();
        std::memset(tm->region(0), 0x77, 0x8000);
        InitCheat();
        cpu_bankbase[1] = bank.data();
    }
    // Takes addresses of CPU 0's RAM below 0x8000 or of the bank from 0x9000 to 0x9FFF. Others
    // would fall outside the two buffers, and nothing here checks for them.
    void set(int address, int value) {
        if (address >= 0x9000) bank[address - 0x9000] = static_cast<unsigned char>(value);
        else tm->region(0)[address] = static_cast<unsigned char>(value);
    }
    static std::vector<std::string> match_lines() {
        // The match list: the lines at the list's x between the title and the hints.
        std::vector<std::string> out;
        // A match such as 0401 = 05 has nine characters, 72 pixels, so it is centred at x 92 with
        // the equals sign at index 5. The lines come back in drawing order with repeats, as a page
        // may be drawn more than once.
        for (const auto& l : lists)
            for (const Line& line : l)
                if (line.x == (256 - 72) / 2 && line.text.size() == 9 && line.text[5] == '=') out.push_back(line.text);
        return out;
    }
    // Which of `addresses` are still candidates.
    static std::vector<int> flagged(const std::vector<std::pair<int, int>>& addresses) {
        // The values in the pairs are ignored; they are there so that a case's start bytes can be
        // passed as they are. The result keeps the order of the argument.
        std::vector<int> out;
        for (auto [a, v] : addresses)
            for (int r = 0; FlagTable[r].buffer; r++)
                if (FlagTable[r].start <= a && a <= FlagTable[r].end && FlagTable[r].buffer[a - FlagTable[r].start])
                    out.push_back(a);
        return out;
    }
};

struct Check {
    std::vector<std::pair<int, int>> bytes; // stored before the check
    std::vector<int> keys;                  // the check's page
    // Compared against the addresses of the case's start bytes, so an address that a check alone
    // names would not show up here.
    std::vector<int> flagged;
    // Left empty, the title is not checked.
    std::string title;
};
struct SearchCase {
    const char* what;
    std::vector<std::pair<int, int>> bytes;
    std::vector<int> start_keys;
    // Without checks, the start itself is the test, and 0x100 is expected to be the one address
    // left.
    std::vector<Check> checks;
};

// Short names for the key lists; ENTER, RIGHT, LEFT, DOWN and SPACE.
constexpr int E = OSD_KEY_ENTER, R = OSD_KEY_RIGHT, L = OSD_KEY_LEFT, D = OSD_KEY_DOWN, X = OSD_KEY_SPACE;

TEST_F(Search, EachMethodKeepsTheBytesThatMeetItsCondition) {
    // In the energy case 200 must count as greater than 4, so bytes compare unsigned. In the
    // status case 0x0F turns to 0x0E and back at 0x100, while 0x101 stays 0x0E and drops out when
    // the start state is asked for; a last 0x0E then leaves nothing. In the value case LEFT lowers
    // the 5 of the start to 4.
    const SearchCase cases[] = {
        {"value 0 keeps only 0", {{0x100, 0}, {0x101, 1}, {0x102, 0xFF}}, {E, E, X}, {}},
        {"value 5, then 4", {{0x100, 5}, {0x101, 4}, {0x9010, 6}}, {E, R, R, R, R, R, E, X},
         {{{{0x100, 4}, {0x101, 9}}, {L, E}, {0x100}, "Here Is The List:"}}},
        {"difference 0 and its moving baseline", {{0x100, 5}, {0x101, 5}}, {D, E, X},
         {{{{0x100, 6}}, {E}, {0x101}, ""}, {{{0x101, 7}}, {R, R, E}, {0x101}, "Here Is The List:"}}},
        {"energy: less, then greater", {{0x100, 5}, {0x101, 5}, {0x102, 5}}, {D, D, E, X},
         {{{{0x100, 4}, {0x101, 6}, {0x102, 4}}, {E}, {0x100, 0x102}, ""},
          {{{0x100, 200}, {0x102, 3}}, {D, D, E}, {0x100}, ""}}},
        {"status over three checks", {{0x100, 0x0F}, {0x101, 0x0F}}, {D, D, D, E, X},
         {{{{0x100, 0x0E}, {0x101, 0x0E}}, {D, E}, {0x100, 0x101}, ""},
          {{{0x100, 0x0F}, {0x101, 0x0E}}, {E}, {0x100}, ""},
          {{{0x100, 0x0E}}, {E}, {}, "(No Matches Found)"}}},
        {"changed or not", {{0x100, 1}}, {D, D, D, D, E, X}, {{{{0x100, 2}}, {D, E}, {0x100}, "Here Is The List:"}}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both memories go back to the background, or bytes of the case before would still be
        // there when the new snapshot is taken.
        std::fill(bank.begin(), bank.end(), 0x77);
        std::memset(tm->region(0), 0x77, 0x8000);
        for (auto [a, v] : c.bytes) set(a, v);
        key_script.assign(c.start_keys.begin(), c.start_keys.end());
        StartCheat();
        if (c.checks.empty()) {
            EXPECT_EQ(flagged(c.bytes), (std::vector<int>{0x100}));
            continue;
        }
        for (const Check& k : c.checks) {
            // Bytes a check does not name keep their value from the check before, so a case lists
            // just what changes.
            for (auto [a, v] : k.bytes) set(a, v);
            // Makes the title check below see this check's pages alone.
            lists.clear();
            key_script.assign(k.keys.begin(), k.keys.end());
            // Leaves the page that follows the check, be it the match list or the message of no
            // matches.
            key_script.push_back(OSD_KEY_ESC);
            ContinueCheat();
            EXPECT_EQ(flagged(c.bytes), k.flagged);
            if (!k.title.empty()) {
                EXPECT_TRUE(drew(k.title)) << k.title;
            }
        }
    }
}

TEST_F(Search, PromptsFollowTheFirstCheckAndTheMatchesShowTheirStartBytes) {
    set(0x200, 5);
    // DOWN picks method 2, the search by difference; its first check compares with the start, the
    // later ones with the check before, and the prompt says which.
    keys({D, E, X});
    StartCheat();
    EXPECT_EQ(iCheatInitialized, 1);
    keys({E, OSD_KEY_ESC});
    ContinueCheat();
    EXPECT_TRUE(drew("Has Changed Since You"));
    EXPECT_TRUE(drew("+000  (0x00)"));
    // Nothing has changed, so far more than ten bytes still match; the number is that of the
    // matches on the page.
    EXPECT_TRUE(drew("Here Are 10 Matches:"));
    EXPECT_EQ(iCheatInitialized, 0);
    set(0x200, 3);
    lists.clear();
    // Two LEFT lower the difference from 0 to -2, shown as 0xFE in a byte, which is what 0x200 did
    // from 5 to 3. The list then shows 05, the byte of the start, not the 03 now in memory.
    keys({L, L, E, OSD_KEY_ESC});
    ContinueCheat();
    EXPECT_TRUE(drew("Has Changed Since The"));
    EXPECT_TRUE(drew("-002  (0xFE)"));
    EXPECT_EQ(match_lines(), (std::vector<std::string>{"0200 = 05"})); // the byte at the start
    EXPECT_EQ(StartValue, -2);
}

TEST_F(Search, PagesWalkOneRegionAndHomeReturns) {
    // Twelve matches in the bank, 0x9000 to 0x9021 in steps of 3. The first one is changed before
    // the check and drops out, so eleven remain: ten fill a page and 0x9021 gets one for itself.
    for (int i = 0; i < 12; i++) set(0x9000 + 3 * i, 5);
    for (int i = 0; i < 5; i++) set(0x300 + i, 5);
    keys({E, R, R, R, R, R, E, X});
    StartCheat();
    // Nine DOWN go from the first line to the tenth; one more has to turn the page.
    std::vector<int> down(10, D);
    key_script.assign({E});
    key_script.insert(key_script.end(), down.begin(), down.end()); // the last DOWN turns the page
    key_script.insert(key_script.end(), {OSD_KEY_PGDN, OSD_KEY_HOME, OSD_KEY_ESC});
    lists.clear();
    set(0x9000, 9);
    ContinueCheat();
    auto line = [](int a) {
        char t[16];
        std::snprintf(t, sizeof t, "%04X = 05", a);
        return std::string(t);
    };
    std::vector<std::string> first;
    for (int i = 1; i <= 10; i++) first.push_back(line(0x9000 + 3 * i));
    // Drawn pages: the first (once per key on it), the rest of the bank, the
    // RAM region from 0, and the first page again.
    std::vector<std::string> pages = match_lines();
    // Moving the cursor draws the page again, so repeats are dropped while the order of first
    // appearance is kept.
    std::vector<std::string> distinct;
    for (const std::string& s : pages)
        if (std::find(distinct.begin(), distinct.end(), s) == distinct.end()) distinct.push_back(s);
    std::vector<std::string> expect = first;
    // The page holds this line alone: the RAM matches start a page of their own instead of filling
    // up the bank's.
    expect.push_back(line(0x9000 + 33));
    for (int i = 0; i < 5; i++) expect.push_back(line(0x300 + i));
    EXPECT_EQ(distinct, expect);
    EXPECT_EQ(pages.back(), first.back()); // HOME drew the first page again
}

TEST_F(Search, EnterAndF2AddUpToTheHundredthCheat) {
    for (int i = 0; i < 4; i++) set(0x400 + i, 5);
    keys({E, R, R, R, R, R, E, X});
    StartCheat();
    // Leaves three free slots of the hundred. What stands in the entries before is of no interest
    // here.
    LoadedCheatTotal = 97;
    keys({E, D, E, OSD_KEY_F2, OSD_KEY_ENTER, OSD_KEY_ESC});
    ContinueCheat();
    // ENTER takes one slot and F2 the last two, although four matches are listed. F2 does not look
    // for duplicates: 0x401 is now in slots 97 and 99.
    ASSERT_EQ(LoadedCheatTotal, 100);
    EXPECT_EQ(LoadedCheatTable[97].address, 0x401); // ENTER on the second line
    EXPECT_EQ(std::string(LoadedCheatTable[97].name), "0401 = 05");
    EXPECT_EQ(LoadedCheatTable[97].data, 5);
    EXPECT_EQ(LoadedCheatTable[98].address, 0x400); // F2 from the first match, until full
    EXPECT_EQ(LoadedCheatTable[99].address, 0x401);
    EXPECT_TRUE(drew("0401 = 05 Added"));
    EXPECT_TRUE(drew("2 Added"));
    EXPECT_TRUE(drew("(Cheat List Is Full.)"));
    EXPECT_TRUE(drew("Not Added: Cheat List Is Full."));
}

// ---- Pages --------------------------------------------------------------------------

TEST_F(Cheats, TheListPageTogglesDeletesAndAdds) {
    // Entries a and b share CPU and address but not the value, which is what the toggling and the
    // deleting below depend on; c is on CPU 1.
    machine16();
    init_with("testsys:0:40:5:0:a\ntestsys:0:40:6:0:b\ntestsys:1:41:7:0:c\n");
    // ENTER a, ENTER b (same address: a goes), ENTER b again (on), DOWN DOWN
    // F2 (CPU 1: no watch), UP UP DEL (a: removes no active cheat, since the
    // value differs), INS.
    keys({E, D, E, E, D, OSD_KEY_F2, OSD_KEY_UP, OSD_KEY_UP, OSD_KEY_DEL, OSD_KEY_INS, OSD_KEY_ESC});
    SelectCheat();
    ASSERT_EQ(CheatTotal, 1);
    EXPECT_STREQ(CheatTable[0].name, "b");
    EXPECT_EQ(he_did_cheat, 1);
    EXPECT_EQ(WatchesFlag, 0);
    ASSERT_EQ(LoadedCheatTotal, 3);
    // With a deleted, b has moved up to slot 0 and c to slot 1, and the new entry went to the end.
    EXPECT_STREQ(LoadedCheatTable[0].name, "b");
    EXPECT_STREQ(LoadedCheatTable[2].name, "---- New Cheat ----");
    // DEL on b takes its active copy too; F2 on CPU 0 watches it.
    keys({OSD_KEY_F2, OSD_KEY_DEL, OSD_KEY_ESC});
    SelectCheat();
    EXPECT_EQ(CheatTotal, 0);
    EXPECT_EQ(Watches[0], 0x40);
    EXPECT_EQ(WatchesFlag, 1);
    EXPECT_TRUE(drew("(Watch)"));
}

TEST_F(Cheats, TheListHoldsTenActiveCheatsAndAHundredEntries) {
    machine16();
    init_with(many_lines(99));
    std::vector<int> k;
    // ENTER and DOWN on eleven entries: ten become active and the eleventh is refused. Their
    // addresses differ, so none replaces another.
    for (int i = 0; i < 11; i++) k.insert(k.end(), {E, D});
    // The first INS makes the hundredth entry, the second finds the list full.
    k.insert(k.end(), {OSD_KEY_INS, OSD_KEY_INS, OSD_KEY_ESC});
    key_script.assign(k.begin(), k.end());
    SelectCheat();
    EXPECT_EQ(CheatTotal, 10);
    EXPECT_TRUE(drew("(Limit Of 10 Active Cheats)"));
    EXPECT_EQ(LoadedCheatTotal, 100);
    EXPECT_TRUE(drew("(Cheat List Is Full.)"));
}

struct EditCase {
    const char* what;
    int cpu;
    int address, data, type;
    std::vector<int> keys; // from the name line
    // The fields after ESC; those a case does not touch are expected unchanged, so a key that acts
    // on the wrong line shows up.
    int want_cpu, want_address, want_data, want_type;
};

TEST_F(Cheats, TheEditorWrapsEachFieldAndRaisesDigits) {
    // One CPU of 16 bits and one of 24, so that the address mask changes when the CPU field does.
    MachineDriver d = test_machine();
    d.cpu[0] = test_cpu(CPU_Z80, 1000000, 0);
    d.cpu[1] = test_cpu24(1000000, 1);
    start(d, "ed", 0x10000);
    InitCheat();
    const int U = OSD_KEY_UP;
    // The lines run name, CPU, address, value, type, and UP from the name wraps to the type. Digit
    // key n raises the nth hex digit from the left with no carry: key 1 makes F123 into 0123, key
    // 4 makes 123F into 1230. Moving from the 24-bit CPU to the other cuts 0xABCDEF to 0xCDEF.
    const EditCase cases[] = {
        {"value 255 + 1, type 11 + 1", 0, 0, 255, 11, {D, D, D, R, D, R}, 0, 0, 0, 0},
        {"value 0 - 1, type 0 - 1", 0, 0, 0, 0, {U, L, U, L}, 0, 0, 255, 11},
        {"a type below 0 becomes 11", 0, 0, 0, -5, {U, L}, 0, 0, 0, 11},
        {"a type above 11 becomes 0", 0, 0, 0, 40, {U, R}, 0, 0, 0, 0},
        {"address wraps at the mask", 0, 0xFFFF, 0, 0, {D, D, R}, 0, 0, 0, 0},
        {"address 0 - 1", 0, 0, 0, 0, {D, D, L}, 0, 0xFFFF, 0, 0},
        {"digit 1 of F123", 0, 0xF123, 0, 0, {D, D, OSD_KEY_1}, 0, 0x0123, 0, 0},
        {"digit 4 of 123F", 0, 0x123F, 0, 0, {D, D, OSD_KEY_4}, 0, 0x1230, 0, 0},
        {"digits 5 and 6 on 16 bits", 0, 0x1234, 0, 0, {D, D, OSD_KEY_5, OSD_KEY_6}, 0, 0x1234, 0, 0},
        {"digits 5 and 6 on 24 bits", 1, 0x123456, 0, 0, {D, D, OSD_KEY_5, OSD_KEY_6}, 1, 0x123467, 0, 0},
        {"digit keys off the address line", 0, 0x1234, 0, 0, {D, OSD_KEY_1}, 0, 0x1234, 0, 0},
        {"the CPU wraps and masks the address", 1, 0xABCDEF, 0, 0, {D, R}, 0, 0xCDEF, 0, 0},
        {"CPU 0 - 1", 0, 0x1234, 0, 0, {D, L}, 1, 0x1234, 0, 0},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedCheatTotal = 1;
        LoadedCheatTable[0] = CheatEntry{};
        // A reference into the table, since the editor changes the entry in place.
        CheatEntry& e = LoadedCheatTable[0];
        e.cpu = c.cpu;
        e.address = c.address;
        e.data = c.data;
        e.type = c.type;
        key_script.assign(c.keys.begin(), c.keys.end());
        key_script.push_back(OSD_KEY_ESC);
        EditCheat(0);
        EXPECT_EQ(e.cpu, c.want_cpu);
        EXPECT_EQ(e.address, c.want_address);
        EXPECT_EQ(e.data, c.want_data);
        EXPECT_EQ(e.type, c.want_type);
    }
}

TEST_F(Cheats, TheNameEditorTypesWithShiftAndStopsAtTwentyFiveCharacters) {
    machine16();
    InitCheat();
    LoadedCheatTotal = 1;
    LoadedCheatTable[0] = CheatEntry{};
    std::snprintf(LoadedCheatTable[0].name, 80, "ab");
    // LEFT right after opening chooses the last ready-made name.
    keys({L, OSD_KEY_ESC});
    EditCheat(0);
    EXPECT_STREQ(LoadedCheatTable[0].name, "---> <ENTER> To Edit <---");
    struct NameCase {
        const char* what, *name;
        // A key that stays down while the name is typed, or 0 for none. CAPSLOCK shifts symbols
        // too: the slash key gives a question mark.
        int held;
        std::vector<int> keys; // in the name editor
        std::string want;
    };
    // Of thirty z the name takes 25. BACKSPACE leaves 24, the 1 fills the last place, and the key
    // after it finds no room, which gives 24 z and a 1.
    std::vector<int> thirty(30, OSD_KEY_Z);
    thirty.insert(thirty.end(), {OSD_KEY_BACKSPACE, OSD_KEY_1, OSD_KEY_COLON, E});
    const NameCase cases[] = {
        {"BACKSPACE past the start, then a capital", "ab", OSD_KEY_LEFTSHIFT,
         {OSD_KEY_BACKSPACE, OSD_KEY_BACKSPACE, OSD_KEY_BACKSPACE, OSD_KEY_Q, E}, "Q"},
        {"ESC keeps the name", "ab", 0, {OSD_KEY_Q, OSD_KEY_ESC}, "ab"},
        {"25 characters at most", "", 0, thirty, std::string(24, 'z') + "1"},
        {"the shifted row of symbols", "x", OSD_KEY_RIGHTSHIFT, {OSD_KEY_BACKSPACE, OSD_KEY_Q, OSD_KEY_1, OSD_KEY_QUOTE, E},
         "Q!\""},
        {"CAPSLOCK", "", OSD_KEY_CAPSLOCK, {OSD_KEY_SLASH, OSD_KEY_SPACE, E}, "? "},
        {"plain keys", "", 0, {OSD_KEY_SLASH, OSD_KEY_COLON, OSD_KEY_5_PAD, OSD_KEY_F1, E}, "/;5"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::snprintf(LoadedCheatTable[0].name, 80, "%s", c.name);
        // The first ENTER opens the name editor, the case's own last key closes it, and the ESC
        // added below leaves the entry editor.
        key_script.assign({E});
        key_script.insert(key_script.end(), c.keys.begin(), c.keys.end());
        key_script.push_back(OSD_KEY_ESC);
        // Held keys are not used up like scripted ones, so they are cleared around each case; a
        // shift left over would change what the next one types.
        keys_held.clear();
        if (c.held) keys_held.insert(c.held);
        EditCheat(0);
        keys_held.clear();
        EXPECT_EQ(std::string(LoadedCheatTable[0].name), c.want);
    }
}

TEST_F(Cheats, TheEditorsRowClearsStayInsideAShortScreen) {
    // On a 192-line screen the name editor's line (y 211) lies below the
    // bitmap; its clears must not write there.
    osd_free_bitmap(screen);
    screen = osd_new_bitmap(256, 192, 8);
    Machine->scrbitmap = screen;
    set_ui_visarea(0, 0, 255, 191);
    machine16();
    InitCheat();
    LoadedCheatTotal = 1;
    LoadedCheatTable[0] = CheatEntry{};
    // RIGHT chooses the first ready-made name, ENTER opens it for typing, and the A lands at its
    // end. The name shows that the editor ran; a write below the bitmap would be for a memory
    // checker to report.
    keys({R, E, OSD_KEY_A, E, OSD_KEY_ESC});
    EditCheat(0);
    EXPECT_STREQ(LoadedCheatTable[0].name, "Infinite Livesa");
}

struct WatchCase {
    const char* what;
    // Put into Watches[0] and Watches[1]. An address of 0 is a watch that is on; 0xFFFF is the one
    // that means off.
    int first, second;
    std::vector<int> keys; // on the second watch
    // want is Watches[1] afterwards. flag is WatchesFlag, 1 as long as some watch is on.
    int want, flag;
};

TEST_F(Cheats, TheWatchEditorStepsWrapsAndCopies) {
    machine16();
    InitCheat();
    // PGUP and PGDN step by 0x100 and wrap at 16 bits, so FF12 becomes 0012. Stepping passes
    // through 0xFFFF, which switches the watch off on the way; the flag stays 1 there because
    // watch 0 is still on. Digits 1 and 4 turn F00F into 000F and then 0000.
    const WatchCase cases[] = {
        {"PGUP on FF12", 0, 0xFF12, {OSD_KEY_PGUP}, 0x0012, 1},
        {"PGDN on 0012", 0, 0x0012, {OSD_KEY_PGDN}, 0xFF12, 1},
        {"RIGHT on FFFE: off, then 0", 0, 0xFFFE, {R}, 0xFFFF, 1},
        {"RIGHT twice on FFFE", 0, 0xFFFE, {R, R}, 0, 1},
        {"LEFT on 0", 0, 0, {L}, 0xFFFF, 1},
        {"ENTER copies the previous watch", 0x1234, 0x40, {E}, 0x1234, 1},
        {"DEL switches off", 0, 0x40, {OSD_KEY_DEL}, 0xFFFF, 1},
        {"all off", 0xFFFF, 0x40, {OSD_KEY_DEL}, 0xFFFF, 0},
        {"digits 1 and 4", 0, 0xF00F, {OSD_KEY_1, OSD_KEY_4}, 0x0000, 1},
        {"digit 5 on 16 bits", 0, 0x1234, {OSD_KEY_5}, 0x1234, 1},
    };
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        Watches[0] = c.first;
        Watches[1] = c.second;
        // DOWN moves from the first watch to the second, which the case's keys then change.
        key_script.assign({D});
        key_script.insert(key_script.end(), c.keys.begin(), c.keys.end());
        key_script.push_back(OSD_KEY_ESC);
        ChooseWatch();
        EXPECT_EQ(Watches[1], c.want);
        EXPECT_EQ(WatchesFlag, c.flag);
    }
}

TEST_F(Cheats, TheWatchDisplayMovesInsideTheScreen) {
    machine16();
    InitCheat();
    // A single watch, so the display is one byte wide: two digits and a space, 24 pixels.
    Watches[0] = 0x10;
    // J at 0, I at 0, then K down to the bottom and L to the right edge.
    std::vector<int> k = {OSD_KEY_J, OSD_KEY_I};
    // More presses than the way is long, 216 lines down and some 231 columns across, so the
    // display is pushed against both edges.
    for (int i = 0; i < 240; i++) k.push_back(OSD_KEY_K);
    for (int i = 0; i < 260; i++) k.push_back(OSD_KEY_L);
    k.push_back(OSD_KEY_ESC);
    key_script.assign(k.begin(), k.end());
    ChooseWatch(); // the row clears stay inside the bitmap at the bottom
    EXPECT_EQ(WatchY, 224 - 8);
    // L stops past the edge, and each pass pulls the display back inside.
    EXPECT_EQ(WatchX, 256 - 3 * 8 - 1);
    EXPECT_EQ(WatchesFlag, 1);
}

} // namespace

// The run unit's start, in process and without a host: every failure of the
// machine's set-up prints its lines and leaves nothing made behind, and the
// orientation options combine with the system's own orientation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/inptport.h"
#include "core/kivo.h"
#include "core/memory.h"

namespace {

// The three rows are copied one by one in load_rom, so this table and seen_entries must keep the
// same length. Row 1 carries the mask 0x01 and row 2 the end mark that the copy test looks for.
const InputPortEntry ports[] = {
    {0, 0, PORT_START, nullptr, 0, 0, 0},
    {0x01, 0, IPT_BUTTON1, IP_NAME_DEFAULT, IP_KEY_DEFAULT, IP_JOY_DEFAULT, 0},
    {0, 0, IPT_END, nullptr, 0, 0, 0},
};

// What the loader and sh_init saw, and whether they should fail.
int loads = 0;
// The drivers hold load_rom and sh_init as plain function pointers, which can carry no state, so a
// test steers them through these globals.
bool loader_fails = false;
bool sh_init_fails = false;
// -1 matches no expected orientation, so a start that stops before the loader cannot pass for a
// correct one.
int seen_orientation = -1;
const InputPortEntry* seen_ports = nullptr;
// Taken by value while the loader runs, because the working table is released before run_game
// returns from a failed start.
InputPortEntry seen_entries[3];

int load_rom() {
    loads++;
    seen_orientation = Machine->orientation;
    seen_ports = Machine->input_ports;
    if (seen_ports)
        for (int i = 0; i < 3; i++) seen_entries[i] = seen_ports[i];
    // Regions the loader made stay recorded when it fails: releasing them
    // is the run unit's job.
    new_memory_region(0, static_cast<unsigned char*>(calloc(0x100, 1)), 0x100);
    // Regions 1 and 2 stay empty, so a release that stopped at the first gap would leave region 3
    // for expect_nothing_left to find.
    new_memory_region(3, static_cast<unsigned char*>(calloc(0x10, 1)), 0x10);
    return loader_fails ? 1 : 0;
}

int sh_init(const char*) { return sh_init_fails ? 1 : 0; }

MachineDriver make_machine() {
    MachineDriver m{};
    m.frames_per_second = 60;
    m.screen_width = 256;
    m.screen_height = 224;
    m.sh_init = sh_init;
    return m;
}
// Lives at file scope because the system drivers keep its address.
const MachineDriver machine = make_machine();

SystemDriver make_system(int orientation) {
    SystemDriver d{};
    d.description = "Run unit test";
    d.name = "rununit";
    d.drv = &machine;
    d.load_rom = load_rom;
    d.input_ports = ports;
    d.orientation = orientation;
    return d;
}
const SystemDriver upright = make_system(0);
const SystemDriver swapped = make_system(ORIENT_SWAP_XY);

// Has malloc's signature so that it can take its place in kivo_alloc.
void* no_memory(size_t) { return nullptr; }

class RunStart : public testing::Test {
protected:
    // Also called by hand inside the table-driven tests, so that each case starts from the same
    // state. It does not touch kivo_alloc.
    void SetUp() override {
        loads = 0;
        loader_fails = sh_init_fails = false;
        seen_orientation = -1;
        seen_ports = nullptr;
        options = RunOptions{};
        options.cheat = 1;
    }
    // Runs even when an assertion ends a test early, so a failing allocator does not reach the
    // next test.
    void TearDown() override { kivo_alloc = malloc; }

    // Runs system `game` and returns what it printed.
    std::string start(int game, int* result = nullptr) {
        testing::internal::CaptureStdout();
        int r = run_game(game, &options);
        if (result) *result = r;
        return testing::internal::GetCapturedStdout();
    }

    // Checks pointer and length of every slot, since a released region must not keep its old size.
    static void expect_nothing_left() {
        for (int i = 0; i < MAX_MEMORY_REGIONS; i++) {
            EXPECT_EQ(Machine->memory_region[i], nullptr) << "region " << i;
            EXPECT_EQ(Machine->memory_region_length[i], 0) << "region " << i;
        }
        EXPECT_EQ(Machine->input_ports, nullptr);
        EXPECT_EQ(Machine->samples, nullptr);
        EXPECT_EQ(ROM, nullptr);
    }

    RunOptions options{};
};

} // namespace

// Outside the unnamed namespace, as the list of systems that run_game indexes. The null ends it,
// so 0 and 1 are the valid indices.
const SystemDriver* const drivers[] = {&upright, &swapped, nullptr};

// The cases fail one step later each time. The load count shows the order: 0 when the port copy
// fails, so the copy comes before the loader, and 1 when sh_init fails after it.
TEST_F(RunStart, EachSetUpFailurePrintsItsLinesAndReleasesEverything) {
    struct Case {
        const char* what;
        bool alloc_fails, loader_fails, sh_init_fails;
        int loads;
        const char* printed;
    };
    const Case cases[] = {
        {"input-port copy", true, false, false, 0,
         "Failed to allocate input ports\nUnable to initialize machine emulation\n"},
        {"image load", false, true, false, 1, "Image load failed.\nUnable to initialize machine emulation\n"},
        {"sh_init", false, false, true, 1, "Unable to initialize machine emulation\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        if (c.alloc_fails) kivo_alloc = no_memory;
        loader_fails = c.loader_fails;
        sh_init_fails = c.sh_init_fails;
        int result = 0;
        EXPECT_EQ(start(0, &result), c.printed);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(loads, c.loads);
        expect_nothing_left();
        // SetUp would leave the failing allocator in place for the next case.
        kivo_alloc = malloc;
    }
}

TEST_F(RunStart, TheLoaderSeesTheWorkingCopyOfThePortTable) {
    // A failing loader ends the start right after the table has been recorded, so no emulation
    // runs.
    loader_fails = true;
    start(0);
    ASSERT_NE(seen_ports, nullptr);
    EXPECT_NE(seen_ports, ports);
    EXPECT_EQ(seen_entries[1].mask, 0x01);
    EXPECT_EQ(seen_entries[2].type, static_cast<uint32_t>(IPT_END));
}

TEST_F(RunStart, AnIndexOutsideTheListIsRefused) {
    // -1 lies before the list, 2 is the position of its null end mark and 100 is far past it.
    for (int game : {-1, 2, 100}) {
        int result = 0;
        EXPECT_EQ(start(game, &result), "Unable to initialize machine emulation\n") << game;
        EXPECT_EQ(result, 1);
    }
    EXPECT_EQ(loads, 0);
}

// Swap is 4, flip x 1 and flip y 2. A rotation first exchanges the flips (^ 3) if swap is set,
// then applies 5 for right or 6 for left. Right then left from 0 gives 5, then 5 ^ 3 ^ 6 = 0.
TEST_F(RunStart, OrientationOptionsApplyInOrder) {
    struct Case {
        int game;
        int32_t no_rotate, right, left, flip_x, flip_y;
        int orientation;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, 0, ORIENT_SWAP_XY},
        {1, 0, 1, 0, 0, 0, ORIENT_FLIP_Y},        // 4 ^ 3 ^ 5: mirrored vertically, no swap
        {0, 0, 1, 0, 0, 0, ORIENT_SWAP_XY | ORIENT_FLIP_X},
        {0, 0, 0, 1, 0, 0, ORIENT_SWAP_XY | ORIENT_FLIP_Y},
        {1, 0, 0, 1, 0, 0, ORIENT_FLIP_X},        // 4 ^ 3 ^ 6
        {1, 1, 0, 0, 1, 1, ORIENT_FLIP_X | ORIENT_FLIP_Y}, // no rotation first, then both flips
        {0, 0, 1, 1, 0, 0, 0}, // right then left: upright again
    };
    for (const Case& c : cases) {
        SetUp();
        loader_fails = true;
        options.no_rotate = c.no_rotate;
        options.rotate_right = c.right;
        options.rotate_left = c.left;
        options.flip_x = c.flip_x;
        options.flip_y = c.flip_y;
        start(c.game);
        EXPECT_EQ(seen_orientation, c.orientation)
            << "game " << c.game << " options " << c.no_rotate << c.right << c.left << c.flip_x << c.flip_y;
    }
}

// The start fails on purpose, and the globals are read afterwards, so they must survive the
// release of the machine. The cheat option arrives inverted: 0 becomes nocheat 1.
TEST_F(RunStart, OptionsReachTheRunsGlobals) {
    loader_fails = true;
    options.frameskip = 3;
    options.cheat = 0;
    std::snprintf(options.rom_name[0], NAME_FIELD, "game.rom");
    std::snprintf(options.cassette_name[1], NAME_FIELD, "tape.cas");
    start(0);
    EXPECT_EQ(frameskip, 3);
    EXPECT_EQ(nocheat, 1);
    EXPECT_STREQ(rom_name[0], "game.rom");
    EXPECT_STREQ(cassette_name[1], "tape.cas");
    EXPECT_EQ(Machine->gamedrv, &upright);
    EXPECT_EQ(Machine->drv, &machine);
}

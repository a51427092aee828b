// Failed starts in the middle of a program's life. One program with the
// threaded host core gets three run requests for the test system: a good
// run, a run whose start fails at one stage, and a good run again. The
// failing run prints exactly its lines and sends only the display messages
// of the stages it reached; the last run prints and sends what the first
// did, so the failure left nothing behind that the next run could see. Under
// the sanitizers every case is its own process, and LeakSanitizer reports
// what a failing run did not release once the next run has replaced it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/cpuintrf.h"
#include "core/kivo.h"
#include "core/memory.h"
#include "core/palette.h"
#include "core/tests/testkit.h"
#include "host/osdepend.h"
#include "platform/finder.h"
#include "platform/hostcore.h"
#include "platform/ppcrt.h"

namespace {

namespace fs = std::filesystem;

// How the middle run is made to fail.
enum class Seam {
    NONE,
    PORT_COPY,     // the working input-port table cannot be allocated
    MEMORY_TABLES, // lookup-table allocation number `fail_at` of the run fails
    PALETTE,       // palette table allocation number `fail_at` fails
    BITMAPS,       // bitmap allocation number `fail_at` fails
    DISPLAY,       // the host refuses the display
};

struct Case {
    const char* name;
    const char* image; // the middle run's image: the test system's switches
    Seam seam;
    int fail_at;
    const char* first_key; // tapped at the middle run's first key wait
    const char* printed;
    int opens, closes, handovers; // display messages of the middle run
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const char MEMORY[] = "Failed on memory handler init.\nUnable to initialize machine emulation\n";
const char VH_OPEN[] = "vh_open failed!\nUnable to initialize display\nUnable to start machine emulation\n";

const Case cases[] = {
    {"port_copy", "ok\n", Seam::PORT_COPY, 0, "SPACE",
     "Failed to allocate input ports\nUnable to initialize machine emulation\n", 0, 0, 0},
    {"image_load", "fail load\n", Seam::NONE, 0, "SPACE",
     "Image load failed.\nUnable to initialize machine emulation\n", 0, 0, 0},
    // The first CPU's read table, its write table once the read table is
    // made, and the audio CPU's read table once the first CPU is complete.
    {"memory_tables_first", "ok\n", Seam::MEMORY_TABLES, 1, "SPACE", MEMORY, 0, 0, 0},
    {"memory_tables_write", "ok\n", Seam::MEMORY_TABLES, 2, "SPACE", MEMORY, 0, 0, 0},
    {"memory_tables_audio", "ok\n", Seam::MEMORY_TABLES, 3, "SPACE", MEMORY, 0, 0, 0},
    {"sh_init", "fail sh_init\n", Seam::NONE, 0, "SPACE", "Unable to initialize machine emulation\n", 0, 0, 0},
    // Each stage of the video open: the palette's last table once the others
    // are made, a decode set, the font (the third bitmap, after the two
    // decoded sets) and the display. Only the display is asked for, and the
    // close is sent all the same.
    {"palette", "ok\n", Seam::PALETTE, 5, "SPACE", VH_OPEN, 0, 1, 0},
    {"graphics_missing", "no gfx\n", Seam::NONE, 0, "SPACE", VH_OPEN, 0, 1, 0},
    {"font", "ok\n", Seam::BITMAPS, 3, "SPACE", VH_OPEN, 0, 1, 0},
    {"display_refused", "ok\n", Seam::DISPLAY, 0, "SPACE", VH_OPEN, 1, 1, 0},
    // The palette frame is handed over when the display opens.
    {"vh_start", "fail vh_start\n", Seam::NONE, 0, "SPACE",
     "Unable to start video emulation\nUnable to start machine emulation\n", 1, 1, 1},
    {"sound_start", "fail sh_start\n", Seam::NONE, 0, "SPACE",
     "Unable to start audio emulation\nUnable to start machine emulation\n", 1, 1, 1},
    // The palette frame and the notice, and no page after it.
    {"esc_at_notice", "ok\n", Seam::NONE, 0, "ESC", "", 1, 1, 2},
};

constexpr int RUNS = 3;
constexpr int HANDOVERS = 24; // of a good run, the quit asked for at the last

int key_code(const char* name) {
    for (int k = 1; k <= OSD_MAX_KEY; ++k)
        if (std::string(osd_key_name(k)) == name)
            return k;
    return 0;
}

// The failing allocations. Their counter is armed by the host between two
// runs, while the emulator waits for its next run request.
int allocations = 0;
int fail_at = 0;
void* no_memory(size_t) { return nullptr; }
void* counted(size_t bytes) { return ++allocations == fail_at ? nullptr : malloc(bytes); }
void* counted_calloc(size_t count, size_t size) { return ++allocations == fail_at ? nullptr : calloc(count, size); }

// Everything one program's life left to look at.
struct Life {
    HostOutcome outcome;
    std::string printed[RUNS];
    std::vector<std::string> trace[RUNS];
    bool settings_before[RUNS]; // the settings file existed when the run began
};

// A front end that taps a key at every key wait (the middle run's first one
// its own), releases it once the emulator has looked, and asks the run to
// end at the last of its hand-overs.
struct Front {
    const Case& c;
    fs::path dir;
    int run = 0;
    std::vector<int> tapped;
    bool fresh = false;
    int64_t tap_ms = 0;
    int waits = 0;
    long printed_until[RUNS] = {};
    bool settings_before[RUNS] = {};

    Front(const Case& kase, fs::path where) : c(kase), dir(std::move(where)) {}

    fs::path settings() const { return dir / "D" / "cfg" / "testsys.cfg"; }

    void write_image(const char* text) const { std::ofstream(dir / "image.tst") << text; }

    void tap(int code) {
        host_set_key(code, true);
        tapped.push_back(code);
        fresh = true;
        tap_ms = ppc_task_cpu_ms();
    }
    void release() {
        for (int code : tapped)
            host_set_key(code, false);
        tapped.clear();
    }

    // Runs in the host's thread while the emulator waits for its next run
    // request: the next run's image and seams take effect from here.
    void begin(int next) {
        run = next;
        waits = 0;
        settings_before[run] = fs::exists(settings());
        const bool middle = run == 1;
        write_image(middle ? c.image : "ok\n");
        kivo_alloc = middle && c.seam == Seam::PORT_COPY ? no_memory : malloc;
        allocations = 0;
        fail_at = c.fail_at;
        memory_table_alloc = middle && c.seam == Seam::MEMORY_TABLES ? counted : malloc;
        palette_alloc = middle && c.seam == Seam::PALETTE ? counted_calloc : calloc;
        osd_bitmap_alloc = middle && c.seam == Seam::BITMAPS ? counted_calloc : calloc;
        // The stub CPUs count their resets and cycles for the whole program;
        // the frame lines show one run's.
        for (int row : {CPU_Z80, CPU_M6502}) {
            stub_regs(row).resets = 0;
            stub_regs(row).counted = 0;
        }
    }

    void message(uint32_t id) {
        bool any = false;
        for (int k = 1; k <= OSD_MAX_KEY && !any; ++k)
            any = host_key(k) != 0;
        if (fresh)
            fresh = false;
        else if (!tapped.empty())
            release();
        if (id == MSG_INPUT_UPDATE && !any) {
            tap(key_code(run == 1 && waits == 0 ? c.first_key : "SPACE"));
            fresh = false;
            ++waits;
        }
        if (id == MSG_RUN_DONE) {
            std::fflush(stdout);
            printed_until[run] = lseek(STDOUT_FILENO, 0, SEEK_CUR);
            if (run + 1 < RUNS)
                begin(run + 1);
        }
    }

    void poll() {
        if (!tapped.empty() && ppc_task_cpu_ms() - tap_ms >= 20)
            release();
    }
};

Life live(const Case& c) {
    Life life;
    Front front(c, fs::path(KIVO_BINARY_DIR) / "runfail" / c.name);
    fs::remove_all(front.dir);
    fs::create_directories(front.dir);
    front.begin(0);

    HostSetup setup;
    setup.finder.rompaths = {front.dir.string()};
    setup.finder.datadir = (front.dir / "D").string();
    setup.finder.image.path = (front.dir / "image.tst").string();
    setup.finder.image.alias = finder_alias(setup.finder.image.path, "IMAGE");
    for (int i = 0; i < RUNS; ++i) {
        HostRunSpec spec;
        spec.system = "testsys";
        spec.nosound = 1;
        setup.runs.push_back(spec);
    }
    setup.watchdog_seconds = 30;
    const fs::path trace_path = front.dir / "trace.txt";
    setup.trace = std::fopen(trace_path.c_str(), "w");
    setup.front.frame = [](const HostFrame& f) {
        if (f.index == HANDOVERS - 1)
            host_set_key(0, true);
        return static_cast<int32_t>((f.index + 1) * 1000 / 60);
    };
    setup.front.message = [&front](uint32_t id) { front.message(id); };
    setup.front.poll_ms = 5;
    setup.front.poll = [&front] { front.poll(); };
    setup.front.accept_display = [&front](int, int) { return !(front.run == 1 && front.c.seam == Seam::DISPLAY); };

    // The emulator prints on standard output; it goes to a file for the
    // length of the program, and the host marks where each run ends.
    const fs::path out_path = front.dir / "stdout.txt";
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    std::FILE* out = std::fopen(out_path.c_str(), "w");
    dup2(fileno(out), STDOUT_FILENO);
    life.outcome = hostcore_run(setup);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(out);
    std::fclose(setup.trace);
    kivo_alloc = malloc;
    memory_table_alloc = malloc;
    palette_alloc = calloc;
    osd_bitmap_alloc = calloc;

    std::ifstream in(out_path);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    long from = 0;
    for (int r = 0; r < RUNS; ++r) {
        const long to = front.printed_until[r];
        life.printed[r] = to >= from && static_cast<size_t>(to) <= all.size() ? all.substr(from, to - from) : "?";
        from = to;
        life.settings_before[r] = front.settings_before[r];
    }
    // The trace, cut after each run's end; the first run begins after the
    // driver list.
    std::ifstream tin(trace_path);
    int r = 0;
    for (std::string l; std::getline(tin, l) && r < RUNS;) {
        if (l.rfind("> MSG_DRIVER_LIST", 0) == 0)
            continue;
        life.trace[r].push_back(l);
        if (l == "> MSG_RUN_DONE")
            ++r;
    }
    return life;
}

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : lines)
        n += l.rfind(prefix, 0) == 0;
    return n;
}

// File requests aside: the first run finds no settings and the last finds
// the first run's.
std::vector<std::string> without_files(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.find("FILE") == std::string::npos)
            out.push_back(l);
    return out;
}

class FailedStart : public testing::TestWithParam<Case> {};

TEST_P(FailedStart, PrintsItsLinesAndTheNextRunGoesAsTheFirst) {
    const Case& c = GetParam();
    const Life life = live(c);
    ASSERT_EQ(life.outcome.code, HOST_EXIT_OK);
    ASSERT_FALSE(life.outcome.task_running);

    // A good run emulates frames through to the high-score save.
    const std::string& good = life.printed[0];
    EXPECT_TRUE(good.starts_with("machine_init\nhiscore load\nframe 0 ")) << good;
    EXPECT_TRUE(good.ends_with("hiscore save\n")) << good;
    EXPECT_EQ(count_prefix(life.trace[0], "> MSG_PIXEL_FRAME"), HANDOVERS);

    EXPECT_EQ(life.printed[1], c.printed);
    const std::vector<std::string>& middle = life.trace[1];
    ASSERT_FALSE(middle.empty());
    EXPECT_EQ(middle.front().rfind("< RUN ", 0), 0u) << middle.front();
    EXPECT_EQ(middle.back(), "> MSG_RUN_DONE");
    EXPECT_EQ(count_prefix(middle, "> MSG_VIDEO_OPEN"), c.opens);
    EXPECT_EQ(count_prefix(middle, "> MSG_VIDEO_CLOSE"), c.closes);
    EXPECT_EQ(count_prefix(middle, "> MSG_PIXEL_FRAME"), c.handovers);
    if (c.seam == Seam::DISPLAY) {
        EXPECT_EQ(count_prefix(middle, "> MSG_VIDEO_OPEN 256x224 -> refused"), 1);
    }
    // Nothing of the settings is read or written by a run that never
    // reached the CPU loop.
    for (const std::string& l : middle)
        EXPECT_EQ(l.find("type=4"), std::string::npos) << l;

    EXPECT_FALSE(life.settings_before[0]);
    EXPECT_TRUE(life.settings_before[1]);
    EXPECT_EQ(life.printed[2], good);
    EXPECT_EQ(without_files(life.trace[2]), without_files(life.trace[0]));
}

INSTANTIATE_TEST_SUITE_P(Matrix, FailedStart, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace

// The host core with the real task thread and the stub machine core.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/hostcore.h"

namespace fs = std::filesystem;

namespace {

// Runs the host core end to end on its own task and checks the trace it leaves. Each test fills a
// HostSetup, points its trace at a temporary file, calls hostcore_run and reads the trace back
// through lines_of before closing the file. lines_of rewinds first, because the stream stands at
// its end after the run, and drops each newline; a line over 511 bytes would come back as two
// entries. The fixture gives every test its own scratch directory with one small image in it.
std::vector<std::string> lines_of(FILE* f) {
    std::rewind(f);
    std::vector<std::string> out;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        std::string s = line;
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        out.push_back(s);
    }
    return out;
}

struct HostCore : testing::Test {
    fs::path root;
    void SetUp() override {
        char tmpl[] = "/tmp/kivo-hostcore-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        std::ofstream(root / "game.rom") << "cartridge";
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_F(HostCore, AThousandRunsArriveInOrderNothingLostOrDoubled) {
    HostSetup setup;
    setup.finder.datadir = (root / "D").string();
    setup.finder.image = {"game.rom", (root / "game.rom").string(), "", false};
    const char* names[] = {"nes", "coleco", "genesis", "trs80", "trs80_m3", "cgenie"};
    constexpr int runs = 1000;
    for (int i = 0; i < runs; ++i) {
        HostRunSpec spec;
        // Systems repeat every 6 runs and frameskips every 4, so neighbouring runs always differ
        // and a swapped pair shows: run 7 is coleco with frameskip 3.
        spec.system = names[i % 6];
        spec.frameskip = i % 4;
        setup.runs.push_back(spec);
    }
    setup.trace = std::tmpfile();
    setup.watchdog_seconds = 60;
    testing::internal::CaptureStdout();
    HostOutcome out = hostcore_run(setup);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.code, HOST_EXIT_OK);
    EXPECT_FALSE(out.task_running);
    ASSERT_EQ(out.systems.size(), 6u);

    std::vector<std::string> lines = lines_of(setup.trace);
    std::fclose(setup.trace);
    // One line announces the systems, each run adds four and two close the trace: 1 + 4000 + 2 =
    // 4003.
    ASSERT_EQ(lines.size(), 1u + runs * 4u + 2u);
    EXPECT_EQ(lines.front(), "> MSG_DRIVER_LIST systems=6");
    for (int i = 0; i < runs; ++i) {
        SCOPED_TRACE(i);
        // Skips the announcement, then four lines per run: run 2 starts at index 9.
        const std::string* run = &lines[1 + i * 4];
        std::ostringstream want;
        want << "< RUN system=" << i % 6 << " (" << names[i % 6] << ") image=game.rom playback=- record=- "
             << "nosound=0 frameskip=" << i % 4 << " rotate-left=0 rotate-right=0 flipx=0 flipy=0 "
             << "disc0=- disc1=- disc2=- disc3=-";
        ASSERT_EQ(run[0], want.str());
        ASSERT_EQ(run[1], std::string("> MSG_OPEN_FILE game=") + names[i % 6] + " file=game.rom mode=1005 type=6 -> kind=1");
        ASSERT_EQ(run[2], "> MSG_CLOSE_FILE file=game.rom");
        ASSERT_EQ(run[3], "> MSG_RUN_DONE");
    }
    EXPECT_EQ(lines[lines.size() - 2], "< END");
    EXPECT_EQ(lines.back(), "! task ended");

    std::istringstream in(printed);
    std::string line;
    int images = 0;
    while (std::getline(in, line))
        images += line == "image game.rom: 9 bytes, CRC-32 E9648752";
    EXPECT_EQ(images, runs);
}

TEST_F(HostCore, ATaskWithBadStartupWordsEndsWithoutAWord) {
    HostSetup setup;
    // One wrong word is enough to end the task before its announcement; the queued run must then
    // leave no trace line.
    setup.startup_words[0] = 0;
    setup.trace = std::tmpfile();
    setup.runs.push_back({});
    testing::internal::CaptureStderr();
    HostOutcome out = hostcore_run(setup);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kivo: the emulator ended before announcing its systems\n");
    EXPECT_EQ(out.code, HOST_EXIT_STARTUP);
    EXPECT_EQ(lines_of(setup.trace), (std::vector<std::string>{"! task ended"}));
    std::fclose(setup.trace);
}

TEST_F(HostCore, AnUnknownSystemEndsTheTaskAndIsAUsageError) {
    HostSetup setup;
    HostRunSpec spec;
    spec.system = "nosuch";
    setup.runs.push_back(spec);
    setup.trace = std::tmpfile();
    testing::internal::CaptureStderr();
    HostOutcome out = hostcore_run(setup);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown system 'nosuch'"), std::string::npos);
    EXPECT_EQ(out.code, HOST_EXIT_USAGE);
    // No "< RUN" line appears: the name fails against the announced systems, and the task is told
    // to end instead.
    EXPECT_EQ(lines_of(setup.trace),
              (std::vector<std::string>{"> MSG_DRIVER_LIST systems=6", "< END", "! task ended"}));
    std::fclose(setup.trace);
}

} // namespace

// What a user keeps survives the runs that cannot write it: a whole run whose
// writes all fail (a file-size limit of 0 in the child that runs kivo) keeps
// the tape and settings a first run saved, and says so; an input record log
// is replaced only by a run that started, also when it is the log played back.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

#include "systems/cgenie/tests/picture.h"

namespace {

using namespace cgtest;

const std::string roms = CGENIE_ROMS;
const std::string scratch = CGENIE_RUN_SCRATCH "/files";

// Runs the shell command in a child, with writes limited to `fsize` bytes
// (none when negative); what it prints comes back through a pipe, which the
// limit does not reach.
int run_limited(const std::string& command, long fsize, std::string& said) {
    int out[2];
    if (pipe(out) != 0)
        return -1;
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        if (fsize >= 0) {
            // The signal keeps its default: kivo must ignore it itself to see
            // EFBIG rather than be killed at the first write past the limit.
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{static_cast<rlim_t>(fsize), static_cast<rlim_t>(fsize)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    said.clear();
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> leftovers(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).find(".tmp") != std::string::npos)
                out.emplace_back(e->d_name);
        closedir(d);
    }
    return out;
}

TEST(CgenieFiles, ARunThatCannotWriteKeepsTheSavedTapeAndSettings) {
    const std::string scratch = ::scratch + "/limited";
    ASSERT_EQ(std::system(("rm -rf '" + scratch + "' && mkdir -p '" + scratch + "/data'").c_str()), 0);
    std::ofstream(scratch + "/save.script") << "at 310 tap UP\n";
    const std::string command = std::string("'") + KIVO_EXE +
                                "' --headless --nosound --keys SPACE,SPACE,SPACE,SPACE --frames 345 --datadir '" +
                                scratch + "/data' --rompath '" + roms + "' --script '" + scratch + "/save.script' cgenie";
    std::string said;
    ASSERT_EQ(run_limited(command, -1, said), 0) << said;
    const std::string cas = scratch + "/data/cgenie/KIVOCG.cas", cfg = scratch + "/data/cfg/cgenie.cfg";
    const std::vector<uint8_t> tape = read_file(cas), settings = read_file(cfg);
    ASSERT_EQ(tape.size(), 33u);
    ASSERT_GT(settings.size(), 8u);

    // The same run again, now every write fails: exit code as before.
    EXPECT_EQ(run_limited(command, 0, said), 0) << said;
    EXPECT_EQ(read_file(cas), tape);
    EXPECT_EQ(read_file(cfg), settings);
    EXPECT_NE(said.find("kivo: could not write KIVOCG.cas: File too large; the old file is kept\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find("kivo: could not write " + cfg + ": File too large; the old file is kept\n"), std::string::npos)
        << said;
    EXPECT_EQ(leftovers(scratch + "/data/cgenie"), std::vector<std::string>{});
    EXPECT_EQ(leftovers(scratch + "/data/cfg"), std::vector<std::string>{});

    // A first save under the limit makes no file at all.
    ASSERT_EQ(std::system(("rm -rf '" + scratch + "/data' && mkdir -p '" + scratch + "/data'").c_str()), 0);
    EXPECT_EQ(run_limited(command, 0, said), 0) << said;
    EXPECT_NE(said.find("kivo: could not write KIVOCG.cas: File too large; no file is made\n"), std::string::npos)
        << said;
    EXPECT_NE(access(cas.c_str(), F_OK), 0);
    EXPECT_EQ(leftovers(scratch + "/data/cgenie"), std::vector<std::string>{});
}

std::string kivo(const std::string& data, const std::string& args) {
    return std::string("'") + KIVO_EXE + "' --headless --nosound --keys SPACE,SPACE,SPACE,SPACE --datadir '" + data +
           "' --rompath '" + roms + "' " + args;
}

// The monitor saves its tape when UP is tapped: a log that holds the tap
// saves it again when played back in a data directory of its own.
TEST(CgenieFiles, TheRecordLogIsReplacedOnlyByARunThatStarted) {
    const std::string dir = scratch + "/record";
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    std::ofstream(dir + "/save.script") << "at 310 tap UP\n";
    const std::string log = dir + "/same.inp";
    ASSERT_TRUE(write_file(log, std::vector<uint8_t>(4752, 0x5A)));
    std::string said;

    // A run that stops in its start leaves the log as it was.
    ASSERT_TRUE(write_file(dir + "/bad.nes", std::vector<uint8_t>(64, 0xEE)));
    EXPECT_EQ(run_limited(kivo(dir + "/d0", "--frames 10 --record '" + log + "' nes '" + dir + "/bad.nes'"), -1, said), 2)
        << said;
    EXPECT_EQ(read_file(log), std::vector<uint8_t>(4752, 0x5A));
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{});

    // A run that ends replaces it with what it recorded.
    ASSERT_EQ(run_limited(kivo(dir + "/d1", "--frames 345 --script '" + dir + "/save.script' --record '" + log + "' cgenie"),
                          -1, said),
              0)
        << said;
    const std::vector<uint8_t> recorded = read_file(log);
    EXPECT_GT(recorded.size(), 100u * 16);
    EXPECT_NE(recorded, std::vector<uint8_t>(4752, 0x5A));
    const std::vector<uint8_t> tape = read_file(dir + "/d1/cgenie/KIVOCG.cas");
    ASSERT_EQ(tape.size(), 33u);

    // Recorded over while it is played back: the whole log is played (the
    // tape is saved again, with no key tapped), then replaced by this run's
    // recording, the same as a run with a log of its own makes.
    ASSERT_TRUE(write_file(dir + "/copy.inp", recorded));
    ASSERT_EQ(run_limited(kivo(dir + "/d2", "--frames 345 --record '" + dir + "/other.inp' --playback '" + dir +
                                                "/copy.inp' cgenie"),
                          -1, said),
              0)
        << said;
    ASSERT_EQ(run_limited(kivo(dir + "/d3", "--frames 345 --record '" + log + "' --playback '" + log + "' cgenie"), -1,
                          said),
              0)
        << said;
    EXPECT_EQ(read_file(dir + "/d3/cgenie/KIVOCG.cas"), tape) << "the log was played back whole";
    EXPECT_EQ(read_file(log), read_file(dir + "/other.inp"));
    EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
}

} // namespace

/*
 * Starts the program through the shell in the running test's own directory and hands back its exit
 * status and output. Runs within one test share a data directory, emptied before each run, and a
 * log that the next run overwrites.
 */
#include "systems/genesis/tests/run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace gentest {

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test has its own directory: ctest runs them side by side.
std::string scratch(const std::string& name) {
    // Null when no test is running; the directory is then "none".
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir = std::string(GENESIS_RUN_SCRATCH) + "/" + (test ? test->name() : "none");
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

int run_kivo(const std::string& args, const std::string& image, std::string* log) {
    const std::string data = scratch("data");
    std::system(("rm -rf '" + data + "' && mkdir -p '" + data + "'").c_str());
    const std::string out = scratch("run.log");
    // args goes in unquoted, so callers quote the paths inside it themselves.
    const std::string cmd = std::string("'") + KIVO_EXE + "' --headless --datadir '" + data +
                            "' --keys SPACE,SPACE,SPACE,SPACE " + args + " genesis" +
                            (image.empty() ? "" : " '" + image + "'") + " >'" + out + "' 2>&1";
    const int status = std::system(cmd.c_str());
    if (log) {
        const std::vector<uint8_t> text = read_file(out);
        log->assign(text.begin(), text.end());
    }
    // -1 means that system() failed or the shell itself was ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace gentest

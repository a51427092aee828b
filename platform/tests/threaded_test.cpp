// The waits that send no message, against the real host core and task
// thread: the pause with its blinking "PAUSED", the TAB and F5 waits, and
// mouse motion taken while the host adds to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/mainppc.h"
#include "host/osdepend.h"
#include "platform/hostcore.h"
#include "platform/stub_picture.h"

namespace fs = std::filesystem;

namespace {

// Pixels of the picture that differ from the stub's pattern within a box.
int changed_in(const HostFrame& f, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            n += f.pixels[y * f.pitch + x] != stub_pattern_pen(x, y);
    return n;
}

TEST(ThreadedHost, PauseShowsPausedHalfOfEverySecondThenTabAndF5WaitsEnd) {
    char tmpl[] = "/tmp/kivo-threaded-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    std::ofstream(root / "pause.stub") << "#!kivo-stub\ndisplay 256 240\ncolors\npicture whole\n";

    HostSetup setup;
    setup.finder.datadir = (root / "D").string();
    setup.finder.image = {"pause.stub", (root / "pause.stub").string(), "", false};
    HostRunSpec spec;
    spec.system = "nes";
    setup.runs.push_back(spec);
    setup.watchdog_seconds = 30;
    constexpr int pause_at = 10, leave_at = pause_at + 1 + 130, tab_at = leave_at + 10, f5_at = tab_at + 10,
                  quit_at = f5_at + 10;
    std::vector<int> paused; // per hand-over: pixels changed where "PAUSED" goes
    // Keys pressed at a hand-over are let go when the emulator falls silent,
    // which is how each of these waits ends.
    setup.front.poll_ms = 20;
    setup.front.poll = [] {
        for (int k : {OSD_KEY_SCRLOCK, OSD_KEY_TAB, OSD_KEY_F5})
            host_set_key(k, false);
    };
    setup.front.frame = [&](const HostFrame& f) {
        paused.push_back(changed_in(f, (256 - 6 * 8) / 2, (240 - 8) / 2, 6 * 8, 8));
        if (f.index == pause_at || f.index == leave_at)
            host_set_key(OSD_KEY_SCRLOCK, true);
        if (f.index == tab_at)
            host_set_key(OSD_KEY_TAB, true);
        if (f.index == f5_at)
            host_set_key(OSD_KEY_F5, true);
        if (f.index == quit_at)
            host_set_key(0, true);
        return static_cast<int32_t>(f.index * 16);
    };
    testing::internal::CaptureStdout();
    HostOutcome out = hostcore_run(setup);
    testing::internal::GetCapturedStdout();
    fs::remove_all(root);
    EXPECT_EQ(out.code, HOST_EXIT_OK);
    ASSERT_EQ(paused.size(), static_cast<size_t>(quit_at + 1));
    for (int i = 1; i <= pause_at; ++i) // hand-over 0 holds no picture yet
        EXPECT_EQ(paused[static_cast<size_t>(i)], 0) << i;
    // The first paused hand-over is frame 0 of the pause.
    for (int i = 0; i < 130; ++i)
        EXPECT_EQ(paused[static_cast<size_t>(pause_at + 1 + i)] > 0, i % 60 < 30) << "pause frame " << i;
    for (int i = leave_at + 2; i <= quit_at; ++i)
        EXPECT_EQ(paused[static_cast<size_t>(i)], 0) << i;
}

TEST(ThreadedHost, MouseMotionAddedWhileTakenIsNeverLost) {
    PortState& port = host_input().port2;
    port = PortState{};
    port.device = 2;
    Port2 = &port;
    constexpr int moves = 1000000;
    std::thread host([] {
        for (int i = 0; i < moves; ++i)
            host_add_motion(1, -2);
    });
    long long x = 0, y = 0;
    while (x < moves) {
        int dx, dy;
        osd_trak_read(&dx, &dy);
        x += dx;
        y += dy;
    }
    host.join();
    int dx, dy;
    osd_trak_read(&dx, &dy);
    x += dx;
    y += dy;
    Port2 = nullptr;
    EXPECT_EQ(x, moves);
    EXPECT_EQ(y, -2LL * moves);
}

} // namespace

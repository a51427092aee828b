// The mix handed over per frame carries the fraction of a sample from one
// hand-over to the next, with a machine whose rate does not divide 48000.
#include <gtest/gtest.h>

#include <vector>

#include "core/driver.h"
#include "host/mainppc.h"
#include "host/osdepend.h"
#include "platform/hostcore.h"

namespace {
MachineDriver machine = [] {
    MachineDriver m{};
    m.frames_per_second = 70;
    return m;
}();
SystemDriver odd = [] {
    SystemDriver d{};
    d.name = "odd";
    d.description = "70 frames per second";
    d.drv = &machine;
    return d;
}();
constexpr int handovers = 200;
} // namespace

const SystemDriver* const drivers[] = {&odd, nullptr};
int frameskip = 0;
int updatescreen() { return 1; } // no CPU loop runs here

// Opens a display and hands over a fixed number of frames.
int run_game(int, RunOptions* options) {
    frameskip = options->frameskip;
    Machine->drv = &machine;
    OsdBitmap* screen = osd_create_display(16, 8, 0);
    for (int i = 0; screen && i < handovers; ++i)
        osd_update_display();
    osd_close_display();
    Machine->drv = nullptr;
    return 0;
}

namespace {

TEST(HostMix, EachHandOverCarriesTheFractionOfASample) {
    for (int fs = 0; fs < 4; ++fs) {
        SCOPED_TRACE(fs);
        HostSetup setup;
        HostRunSpec spec;
        spec.system = "odd";
        spec.frameskip = fs;
        setup.runs.push_back(spec);
        setup.watchdog_seconds = 30;
        std::vector<size_t> sizes;
        setup.front.frame = [&](const HostFrame& f) {
            sizes.push_back(f.audio_samples);
            return 0;
        };
        HostOutcome out = hostcore_run(setup);
        EXPECT_EQ(out.code, HOST_EXIT_OK);
        ASSERT_EQ(sizes.size(), static_cast<size_t>(handovers));
        long long total = 0;
        for (int k = 0; k < handovers; ++k) {
            total += static_cast<long long>(sizes[static_cast<size_t>(k)]);
            ASSERT_EQ(total, (k + 1LL) * (fs + 1) * 48000 / 70) << "after hand-over " << k;
        }
    }
}

} // namespace

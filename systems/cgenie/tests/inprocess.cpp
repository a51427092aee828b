/*
 * Sets up one run without sound and steers it through three front-end callbacks that share the
 * list of tapped keys. The message callback answers pages and lets taps go, the poll callback ends
 * taps that have been held too long, and the frame callback takes snapshots, presses the scheduled
 * keys and returns emulated time.
 */
#include "systems/cgenie/tests/inprocess.h"

#include <algorithm>
#include <cstring>

#include "chips/m6845.h"
#include "core/driver.h"
#include "host/osdepend.h"
#include "platform/hostcore.h"
#include "platform/ppcrt.h"
#include "systems/cgenie/cgenie.h"

namespace cgtest {

namespace {

Snapshot snapshot() {
    Snapshot s;
    const unsigned char* mem = Machine->memory_region[0];
    s.video.assign(mem + 0x4000, mem + 0x8000);
    s.colour.assign(mem + CGENIE_COLOUR_RAM, mem + CGENIE_COLOUR_RAM + 0x400);
    for (auto& c : s.colour) c &= 0x0F;
    s.font.assign(mem + CGENIE_FONT_RAM, mem + CGENIE_FONT_RAM + 0x400);
    for (int n = 0; n < 16; n++) s.reg[n] = m6845_get_register(n);
    s.port_ff = cgenie_port_ff_value();
    s.memory.assign(mem, mem + 0x10000);
    return s;
}

} // namespace

int run_in_process(const InProcessRun& run) {
    HostSetup setup;
    setup.finder.rompaths = run.rompaths;
    setup.finder.datadir = run.datadir;
    if (!run.image.empty()) setup.finder.image = {finder_alias(run.image, "IMAGE"), run.image, "", false};
    HostRunSpec spec;
    spec.system = "cgenie";
    spec.nosound = 1;
    setup.runs.push_back(spec);
    setup.watchdog_seconds = 30;
    setup.require_display = true;

    // The front end's key rules: a page's key wait that finds no key down
    // gets the next space; a tap is let go at the message after the next.
    int pages_left = 4;
    std::vector<int> tapped;
    bool fresh = false;
    int64_t tap_cpu = 0;
    auto tap = [&](int code) {
        host_set_key(code, true);
        tapped.push_back(code);
        fresh = true;
        tap_cpu = ppc_task_cpu_ms();
    };
    auto release = [&] {
        for (int code : tapped) host_set_key(code, false);
        tapped.clear();
    };
    setup.front.poll_ms = 20;
    setup.front.poll = [&] {
        if (!tapped.empty() && ppc_task_cpu_ms() - tap_cpu >= 200) release();
    };
    setup.front.message = [&](uint32_t id) {
        bool any = false;
        for (int k = 1; k <= OSD_MAX_KEY && !any; ++k) any = host_key(k) != 0;
        // A tap from the frame callback outlasts one message and goes at the second; the space
        // below clears the flag itself, so it goes at the next. `any` was read before the release,
        // so a message that lets a key go presses no space.
        if (fresh) fresh = false;
        else if (!tapped.empty()) release();
        if (id == MSG_INPUT_UPDATE && !any && pages_left > 0) {
            pages_left--;
            tap(OSD_KEY_SPACE);
            fresh = false;
        }
    };
    int64_t emulated = 0;
    setup.front.frame = [&](const HostFrame& f) {
        // The state is taken before this hand-over's keys go down, so a tap at 330 cannot show in
        // snapshot 330.
        if (std::find(run.snapshot_at.begin(), run.snapshot_at.end(), f.index) != run.snapshot_at.end() &&
            run.at_frame)
            run.at_frame(f.index, snapshot());
        for (auto [it, end] = run.taps.equal_range(f.index); it != end; ++it) tap(it->second);
        for (auto [it, end] = run.keys.equal_range(f.index); it != end; ++it)
            host_set_key(it->second.first, it->second.second);
        if (f.index == run.frames - 1) host_set_key(0, true);
        emulated += f.frameskip + 1;
        // With no frames skipped at 50 a second, the third hand-over returns 3 * 1000 / 50 = 60
        // ms.
        return static_cast<int32_t>(emulated * 1000 / f.frames_per_second);
    };
    const HostOutcome out = hostcore_run(setup);
    // Key 0 went down at the last hand-over and others may still be held; the next run in this
    // process must not start with them.
    for (int k = 0; k < 256; k++) host_set_key(k, false);
    return out.task_running ? -1 : out.code;
}

} // namespace cgtest

// The test double's driver list: the six systems under their real names, each
// with an empty machine at 60 frames per second.
#include "core/driver.h"

namespace {

// Run at compile time, so the machine is a constant. The rate must not be zero: stream_tones
// divides by it, so a 22050 Hz tone gets 22050 / 60 = 367 samples a frame.
constexpr MachineDriver stub_machine = [] {
    MachineDriver m{};
    m.frames_per_second = 60;
    return m;
}();

constexpr SystemDriver stub_driver(const char* description, const char* name, bool tandy_family) {
    SystemDriver d{};
    d.description = description;
    d.name = name;
    d.credits = "";
    // All six systems point at this one machine; run_script copies it before setting a size.
    d.drv = &stub_machine;
    if (tandy_family) {
        d.host_values[0] = 1;
        d.host_values[1] = 4;
        d.host_values[3] = 1;
    } else {
        d.host_values[0] = 1;
    }
    return d;
}

constexpr SystemDriver nes = stub_driver("NES/Famicom", "nes", false);
constexpr SystemDriver coleco = stub_driver("Colecovision", "coleco", false);
constexpr SystemDriver genesis = stub_driver("Sega Megadrive/Genesis", "genesis", false);
constexpr SystemDriver trs80 = stub_driver("Tandy TRS-80 Model I", "trs80", true);
constexpr SystemDriver trs80_m3 = stub_driver("Tandy TRS-80 Model III", "trs80_m3", true);
constexpr SystemDriver cgenie = stub_driver("EACA Colour Genie 2000", "cgenie", true);

} // namespace

// run_game indexes this list by game number, so order matters; the null pointer marks its end.
const SystemDriver* const drivers[] = {&nes, &coleco, &genesis, &trs80, &trs80_m3, &cgenie, nullptr};

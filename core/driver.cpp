// The driver list: the systems in the order of run-request indexes. Each
// system's record joins with its driver.
#include "core/driver.h"

extern const SystemDriver nes_driver;
extern const SystemDriver coleco_driver;
extern const SystemDriver genesis_driver;
extern const SystemDriver trs80_driver;
extern const SystemDriver trs80_m3_driver;
extern const SystemDriver cgenie_driver;

const SystemDriver* const drivers[] = {
    &nes_driver,
    &coleco_driver,
    &genesis_driver,
    &trs80_driver,
    &trs80_m3_driver,
    &cgenie_driver,
    nullptr,
};

// The driver list: the systems in the order of run-request indexes. Each
// system's record joins with its driver.
#include "core/driver.h"

extern const SystemDriver nes_driver;
extern const SystemDriver cgenie_driver;

const SystemDriver* const drivers[] = {
    &nes_driver,
    &cgenie_driver,
    nullptr,
};

// The driver list: the systems in the order of run-request indexes. Each
// system's record joins with its driver.
#include "core/driver.h"

const SystemDriver* const drivers[] = {
    nullptr,
};

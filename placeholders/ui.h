// What the host link and the machine core use of the user interface and the
// cheat engine.
#pragma once

#include "ui/cheat.h"
#include "ui/usrintrf.h"

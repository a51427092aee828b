// Timer system.
#include "core/timer.h"

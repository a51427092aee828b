#include <gtest/gtest.h>
#include "core/tests/testkit.h"

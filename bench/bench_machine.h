// A one-CPU machine for a benchmark: the given driver record becomes the
// running machine over a zeroed region 0 (RAM and ROM point at it) for the
// caller to fill; start() then brings up the CPUs and the memory dispatch,
// which read the reset vectors. Whatever ran before is back once the object
// is gone.
#pragma once

#include <cstdlib>

#include "core/cpuintrf.h"
#include "core/driver.h"
#include "core/memory.h"

class BenchMachine {
  public:
    BenchMachine(const MachineDriver& drv, int region_size, const char* name)
        : driver(drv), game{}, saved_drv_(Machine->drv), saved_game_(Machine->gamedrv) {
        game.name = name;
        game.drv = &driver;
        Machine->gamedrv = &game;
        Machine->drv = &driver;
        new_memory_region(0, static_cast<unsigned char*>(std::calloc(region_size, 1)), region_size);
        RAM = ROM = Machine->memory_region[0];
    }
    ~BenchMachine() {
        if (started_) shutdownmemoryhandler();
        free_memory_regions();
        RAM = ROM = OP_RAM = OP_ROM = nullptr;
        Machine->drv = saved_drv_;
        Machine->gamedrv = saved_game_;
    }
    BenchMachine(const BenchMachine&) = delete;
    BenchMachine& operator=(const BenchMachine&) = delete;

    unsigned char* memory() const { return Machine->memory_region[0]; }

    // False when the region or the memory dispatch could not be set up.
    bool start() {
        if (memory() == nullptr) return false;
        cpu_init();
        started_ = true;
        if (!initmemoryhandlers()) return false;
        memorycontextswap(0);
        return true;
    }

    MachineDriver driver;
    SystemDriver game;

  private:
    const MachineDriver* saved_drv_;
    const SystemDriver* saved_game_;
    bool started_ = false;
};

# The ColecoVision's cartridge loader and machine, seeded by the test
# cartridges the fuzz build assembles.
fuzz_target=fuzz_coleco
fuzz_seed() { cp build-fuzz/systems/coleco/cart/*.rom "$1"/; }

# The ColecoVision's cartridge loader and a few frames of the cartridge's
# program on the stand-in BIOS, seeded by the test cartridges.
fuzz_target=fuzz_coleco
fuzz_seed() {
  cmake --build build-fuzz --target coleco_roms >/dev/null
  cp build-fuzz/systems/coleco/cart/*.rom "$1"/
}

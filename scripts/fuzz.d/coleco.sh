# The ColecoVision's cartridge loader and a few frames of the cartridge's
# program on the stand-in BIOS, seeded by the test cartridges and one of them
# filled out to a whole 32 KB cartridge.
fuzz_target=fuzz_coleco
fuzz_max_len=$((0x8000 + 1)) # one byte past the largest cartridge
fuzz_seed() {
  cmake --build build-fuzz --target coleco_roms >/dev/null
  cp build-fuzz/systems/coleco/cart/*.rom "$1"/
  python3 - build-fuzz/systems/coleco/cart/graphic1.rom "$1/whole.rom" <<'PY'
import sys
cart = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(cart + b"\xFF" * (0x8000 - len(cart)))
PY
}

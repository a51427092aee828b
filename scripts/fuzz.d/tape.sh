# The storage units' tape input, seeded by the fixture generator.
fuzz_target=fuzz_tape
fuzz_max_len=65536 # a 64 KB tape
fuzz_seed() {
  cmake --build build-fuzz --target storage_seeds >/dev/null
  local tmp
  tmp=$(mktemp -d)
  build-fuzz/systems/storage/tests/storage_seeds "$tmp"
  cp "$tmp"/tape/* "$1"/
  rm -rf "$tmp"
}

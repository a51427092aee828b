# The storage units' disc input, seeded by the fixture generator.
fuzz_target=fuzz_disc
fuzz_seed() {
  cmake --build build-fuzz --target storage_seeds >/dev/null
  local tmp
  tmp=$(mktemp -d)
  build-fuzz/systems/storage/tests/storage_seeds "$tmp"
  cp "$tmp"/disc/* "$1"/
  rm -rf "$tmp"
}

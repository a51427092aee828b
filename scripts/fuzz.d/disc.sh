# The storage units' disc input, seeded by the fixture generator.
fuzz_target=fuzz_disc
# The script, then the largest sector-map image: the 8704-byte map and its
# 2901 sectors of 256 bytes.
fuzz_max_len=$((64 + 8704 + 2901 * 256))
fuzz_seed() {
  cmake --build build-fuzz --target storage_seeds >/dev/null
  local tmp
  tmp=$(mktemp -d)
  build-fuzz/systems/storage/tests/storage_seeds "$tmp"
  cp "$tmp"/disc/* "$1"/
  rm -rf "$tmp"
}

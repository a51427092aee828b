# The storage units' cmd input, seeded by the fixture generator.
fuzz_target=fuzz_cmd
fuzz_max_len=65537 # one byte past the loaders' 64 KB buffer
fuzz_seed() {
  cmake --build build-fuzz --target storage_seeds >/dev/null
  local tmp
  tmp=$(mktemp -d)
  build-fuzz/systems/storage/tests/storage_seeds "$tmp"
  cp "$tmp"/cmd/* "$1"/
  rm -rf "$tmp"
}

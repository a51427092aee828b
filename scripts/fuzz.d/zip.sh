# The archive reader, seeded by the archives its tests are built from and by
# one the size of a real set: a 128 KB image stored and a 256 KB one deflated.
fuzz_target=fuzz_zip
# A stored 4 MB image (the largest any system loads) with room for its
# headers, the central directory and a 64 KB comment.
fuzz_max_len=$((0x400000 + 0x20000))
fuzz_seed() {
  python3 host/tests/zip/make_fixtures.py "$1"
  python3 - "$1/whole.zip" <<'PY'
import sys, zipfile
rom = bytes((i * 7 + (i >> 9)) & 0xFF for i in range(0x20000))
game = b"".join(b"%06d kivo level data %s\n" % (i, b"#" * (i % 40)) for i in range(6000))[:0x40000]
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr(zipfile.ZipInfo("rom.bin", (2020, 1, 1, 0, 0, 0)), rom, zipfile.ZIP_STORED)
    z.writestr(zipfile.ZipInfo("game.dat", (2020, 1, 1, 0, 0, 0)), game, zipfile.ZIP_DEFLATED)
PY
}

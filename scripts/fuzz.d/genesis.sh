# The Megadrive's cartridge loader, seeded by the homebrews, an interleaved
# copy of one, images cut at the layouts' edges, and one of them filled out
# to a whole 4 MB cartridge in each layout and to one byte more than is kept
# (the whole ones reach no code the short ones do not, so the fuzzer would
# not keep them; the longer one takes the cut and stays).
fuzz_target=fuzz_genesis
fuzz_max_len=$((0x400000 + 0x200 + 1)) # one byte past a 4 MB image with its 512-byte header
fuzz_seed() {
  python3 - "$1" ../shared/testdata/genesis <<'PY'
import os, sys
out, data = sys.argv[1], sys.argv[2]
plain = open(os.path.join(data, "namalgo-hello.gen"), "rb").read()
def interleave(b):
    blocks = (len(b) + 0x3FFF) // 0x4000
    b = b + bytes(blocks * 0x4000 - len(b))
    o = bytearray(0x200)
    o[8:11] = b"\xAA\xBB\x06"
    for k in range(blocks):
        blk = b[k * 0x4000:(k + 1) * 0x4000]
        o += blk[1::2] + blk[0::2]
    return bytes(o)
seeds = {"hello.gen": plain, "hello.smd": interleave(plain),
         "cut_header.smd": interleave(plain)[:300], "cut_block.smd": interleave(plain)[:0x200 + 0x4000 + 7],
         "seven.gen": plain[:7], "empty.gen": b""}
whole = plain + b"\xFF" * (0x400000 - len(plain))
seeds["whole.gen"], seeds["whole.smd"] = whole, interleave(whole)
seeds["too_long.smd"] = interleave(whole) + b"\xFF"
for name in ("framebuf", "very_minimal"):
    seeds[name + ".gen"] = open(os.path.join(data, "namalgo-%s.gen" % name), "rb").read()
for name, b in seeds.items():
    open(os.path.join(out, name), "wb").write(b)
PY
}

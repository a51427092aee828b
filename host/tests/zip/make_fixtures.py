#!/usr/bin/env python3
"""Writes the ZIP archives the reader's tests and fuzzer start from.

Each archive is made with zipfile and then, where a case needs a fault that
no writer would make, patched byte by byte at the field concerned. Member
contents are fixed, so the tests can hold their lengths and CRC-32s.

usage: make_fixtures.py OUTDIR
"""
import io
import os
import struct
import sys
import zipfile

STAMP = (2020, 1, 1, 0, 0, 0)

# Member contents; the tests know their lengths and CRC-32s.
ROM = bytes(range(256)) * 4                                   # 1024 bytes, stored
GAME = b"kivo deflate test line\n" * 200                      # 4600 bytes, deflated
MIXED = bytes((i * 37 + 11) & 0xFF for i in range(3000))      # 3000 bytes, deflated
LONGNAME = b"thirty-one characters of name\n"                 # 30 bytes, stored

CD_VERSION, CD_OS, CD_FLAGS, CD_METHOD = 6, 7, 8, 10
CD_CSIZE, CD_USIZE, CD_NAMELEN, CD_DISK, CD_LOCAL = 20, 24, 28, 34, 42
LH_FLAGS, LH_METHOD, LH_CSIZE, LH_USIZE = 6, 8, 18, 22
ECD_DISK, ECD_ENTRIES_HERE, ECD_ENTRIES, ECD_CD_SIZE, ECD_CD_OFFSET, ECD_COMMENT = (
    4, 8, 10, 12, 16, 20)


def build(members, comment=b"", stream=False):
    """members: list of (name, data, method). Returns the archive's bytes."""
    out = io.BytesIO()
    target = out
    if stream:
        # A writer that cannot seek back puts sizes in a data descriptor.
        class Unseekable(io.RawIOBase):
            def writable(self):
                return True

            def write(self, b):
                return out.write(b)

        target = Unseekable()
    with zipfile.ZipFile(target, "w") as z:
        for name, data, method in members:
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = method
            z.writestr(info, data)
        z.comment = comment
    return bytearray(out.getvalue())


def ecd_at(a):
    return bytes(a).rindex(b"PK\x05\x06")


def entries(a):
    """(central entry offset, local header offset) for each member, in order."""
    e = ecd_at(a)
    count = struct.unpack_from("<H", a, e + ECD_ENTRIES)[0]
    pos = struct.unpack_from("<I", a, e + ECD_CD_OFFSET)[0]
    found = []
    for _ in range(count):
        nlen, xlen, clen = struct.unpack_from("<HHH", a, pos + CD_NAMELEN)
        found.append((pos, struct.unpack_from("<I", a, pos + CD_LOCAL)[0]))
        pos += 46 + nlen + xlen + clen
    return found


def put16(a, at, v):
    struct.pack_into("<H", a, at, v)


def put32(a, at, v):
    struct.pack_into("<I", a, at, v)


def get32(a, at):
    return struct.unpack_from("<I", a, at)[0]


S, D = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED


def fixtures():
    f = {}

    f["good.zip"] = build([
        ("ROM.BIN", ROM, S),
        ("GAME.DAT", GAME, D),
        ("sub/Dir/MixedCase.Rom", MIXED, D),
        ("EMPTY.BIN", b"", S),
        ("EMPTYD.BIN", b"", D),
        ("folder/", b"", S),
        ("PREFIXLONG.BIN", ROM, S),
        ("abcdefghijklmnopqrstuvwxyz01234", LONGNAME, S),
    ])

    f["tiny.zip"] = bytearray(b"PK\x05\x06 too short")
    f["empty.zip"] = build([])

    # The end record is searched in the last 4096 bytes only.
    f["comment4074.zip"] = build([("ROM.BIN", ROM, S)], comment=b"c" * 4074)
    f["comment4075.zip"] = build([("ROM.BIN", ROM, S)], comment=b"c" * 4075)

    # A comment length that runs past the end of the archive is never used.
    a = build([("ROM.BIN", ROM, S)])
    put16(a, ecd_at(a) + ECD_COMMENT, 0xFFFF)
    f["comment-lies.zip"] = a

    # A comment carrying a forged end record, found first from the end.
    forged = bytearray(b"PK\x05\x06" + bytes(18))
    put16(forged, ECD_ENTRIES_HERE, 1)
    put16(forged, ECD_ENTRIES, 1)
    put32(forged, ECD_CD_SIZE, 46)
    put32(forged, ECD_CD_OFFSET, 0x7FFFFF00)
    f["comment-forged.zip"] = build([("ROM.BIN", ROM, S)], comment=bytes(forged))

    # Entry checks: the first candidate is rejected, the search goes on.
    for tag, field, value in (("method6", CD_METHOD, 6), ("version", CD_VERSION, 0x2D),
                              ("os", CD_OS, 3), ("disk", CD_DISK, 1)):
        a = build([("A/ROM.BIN", ROM, S), ("B/ROM.BIN", GAME, D)])
        cd = entries(a)[0][0]
        if field == CD_METHOD or field == CD_DISK:
            put16(a, cd + field, value)
        else:
            a[cd + field] = value
        f[tag + ".zip"] = a

    a = build([("ROM.BIN", ROM, S)])
    put16(a, entries(a)[0][0] + CD_METHOD, 6)
    f["method6-only.zip"] = a

    a = build([("ROM.BIN", ROM, S)])
    e = ecd_at(a)
    put16(a, e + ECD_DISK, 1)
    f["spanned.zip"] = a

    # Local header faults behind a sound central entry.
    def local_patch(tag, member, patches):
        a = build([member])
        lh = entries(a)[0][1]
        for off, width, value in patches:
            (put16 if width == 2 else put32)(a, lh + off, value)
        f[tag] = a

    local_patch("local-method.zip", ("GAME.DAT", GAME, D), [(LH_METHOD, 2, 12)])
    local_patch("size-4g.zip", ("GAME.DAT", GAME, D), [(LH_USIZE, 4, 0xFFFFFFFF)])
    local_patch("size-64m1.zip", ("GAME.DAT", GAME, D), [(LH_USIZE, 4, (64 << 20) + 1)])
    local_patch("stored-differ.zip", ("ROM.BIN", ROM, S), [(LH_USIZE, 4, len(ROM) + 1)])
    local_patch("stored-past-end.zip", ("ROM.BIN", ROM, S),
                [(LH_CSIZE, 4, 1 << 20), (LH_USIZE, 4, 1 << 20)])
    local_patch("deflated-past-end.zip", ("GAME.DAT", GAME, D), [(LH_CSIZE, 4, 1 << 20)])
    a = build([("GAME.DAT", GAME, D)])
    lh = entries(a)[0][1]
    put32(a, lh + LH_CSIZE, get32(a, lh + LH_CSIZE) // 2)
    f["deflated-short.zip"] = a
    local_patch("deflated-long.zip", ("GAME.DAT", GAME, D), [(LH_USIZE, 4, len(GAME) - 1)])
    local_patch("deflated-under.zip", ("GAME.DAT", GAME, D), [(LH_USIZE, 4, len(GAME) + 1)])
    a = build([("GAME.DAT", GAME, D)])
    lh = entries(a)[0][1]
    a[lh + 30 + len("GAME.DAT")] |= 0x06  # block type 3 is reserved
    f["deflated-corrupt.zip"] = a

    # Directory and local-header offsets that leave the archive.
    a = build([("ROM.BIN", ROM, S)])
    put32(a, ecd_at(a) + ECD_CD_OFFSET, 0x7FFFFFF0)
    f["cd-past-end.zip"] = a
    a = build([("ROM.BIN", ROM, S)])
    put32(a, entries(a)[0][0] + CD_LOCAL, 0xFFFFFFF0)
    f["local-past-end.zip"] = a
    a = build([("ROM.BIN", ROM, S)])
    put32(a, entries(a)[0][0] + CD_LOCAL, len(a) - 10)
    f["local-near-end.zip"] = a

    # Lengths in the directory that overrun the bytes read.
    a = build([("ROM.BIN", ROM, S)])
    put16(a, entries(a)[0][0] + CD_NAMELEN, 0xFFFF)
    f["name-past-cd.zip"] = a
    a = build([("OTHER.BIN", ROM, S)])
    e = ecd_at(a)
    pad = 100 - struct.unpack_from("<I", a, e + ECD_CD_SIZE)[0]
    a[e:e] = bytes(pad)
    e += pad
    put16(a, e + ECD_ENTRIES_HERE, 0xFFFF)
    put16(a, e + ECD_ENTRIES, 0xFFFF)
    put32(a, e + ECD_CD_SIZE, 100)
    f["many-entries.zip"] = a

    # Only the first 4096 bytes of the directory are looked at.
    f["big-cd.zip"] = build([("%s/F%03d.BIN" % ("d" * 40, i), b"x", S) for i in range(60)])
    # Entry names are compared on their first 254 characters.
    f["long-entry.zip"] = build([("d" * 250 + "/ROM.BIN", ROM, S)])

    # Written by a streaming writer: local sizes 0, real ones in the directory.
    a = build([("ROM.BIN", ROM, S), ("GAME.DAT", GAME, D)], stream=True)
    for _, lh in entries(a):
        assert struct.unpack_from("<H", a, lh + LH_FLAGS)[0] & 8
        assert get32(a, lh + LH_USIZE) == 0
    f["descriptor.zip"] = a

    return f


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    for name, data in fixtures().items():
        with open(os.path.join(outdir, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()

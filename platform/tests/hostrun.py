#!/usr/bin/env python3
"""Drives the host executables for the scripted run and the exit codes.

  hostrun.py fixture DIR              make the ROM path, data directory and script
  hostrun.py scripted DIR EXE GOLDEN  the scripted run: exit 0, trace = GOLDEN,
                                      stdout = the CRCs computed here
  hostrun.py list EXE                 EXE --list names the six systems in order
  hostrun.py discs DIR EXE            --disc0..3 reach the run, are written in place,
                                      and read-only from a ZIP
  hostrun.py exit DIR CODE TEXT EXE ARGS...
                                      EXE ARGS ends with CODE and TEXT on stderr
"""
import os
import random
import shutil
import subprocess
import sys
import zipfile
import zlib

CAS_LINE = b'10 PRINT "HELLO"\n'

SCRIPT = """#!kivo-stub
open rom 6 0 COLECO.ROM
read rom
crc rom
open font 6 0 FONT.BIN
read font
crc font
open cas 7 2 GAME  .cas
write cas 10 PRINT "HELLO"
close cas
open back 7 0 GAME  .cas
read back
crc back
close back
close font
close rom
"""


def crc(data):
    return "%08X" % (zlib.crc32(data) & 0xFFFFFFFF)


def fixture(d):
    if os.path.isdir(d):
        shutil.rmtree(d)
    rng = random.Random(1982)
    bios = bytes(rng.randrange(256) for _ in range(8192))
    font = bytes(rng.randrange(256) for _ in range(2048))
    os.makedirs(os.path.join(d, "R", "coleco"))
    os.makedirs(os.path.join(d, "D"))
    with zipfile.ZipFile(os.path.join(d, "R", "coleco.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("COLECO.ROM", bios)
    with open(os.path.join(d, "R", "coleco", "font.bin"), "wb") as f:
        f.write(font)
    script = SCRIPT.encode()
    with open(os.path.join(d, "files.stub"), "wb") as f:
        f.write(script)
    for name, text in (("hang.stub", "#!kivo-stub\nhang\n"), ("unknown.stub", "#!kivo-stub\nsend 8\n"),
                       ("frame.stub", "#!kivo-stub\nsend 4\n"), ("vector.stub", "#!kivo-stub\nsend 5\n")):
        with open(os.path.join(d, name), "w") as f:
            f.write(text)
    expected = (
        "image files.stub: %d bytes, CRC-32 %s\n" % (len(script), crc(script))
        + "rom: opened\nrom: %d bytes, CRC-32 %s\n" % (len(bios), crc(bios))
        + "font: opened\nfont: %d bytes, CRC-32 %s\n" % (len(font), crc(font))
        + "cas: opened\ncas: wrote %d bytes\n" % len(CAS_LINE)
        + "back: opened\nback: %d bytes, CRC-32 %s\n" % (len(CAS_LINE), crc(CAS_LINE))
    )
    with open(os.path.join(d, "expected.stdout"), "w") as f:
        f.write(expected)
    return 0


def scripted(d, exe, golden):
    args = [exe, "--headless", "--rompath", "R", "--datadir", "D", "--record", "rec.inp",
            "--trace", "t.txt", "coleco", "files.stub"]
    run = subprocess.run(args, cwd=d, capture_output=True, timeout=60)
    ok = True
    if run.returncode != 0:
        print("exit code %d, stderr:\n%s" % (run.returncode, run.stderr.decode(errors="replace")))
        ok = False
    with open(os.path.join(d, "expected.stdout"), "rb") as f:
        if run.stdout != f.read():
            print("stdout differs:\n" + run.stdout.decode(errors="replace"))
            ok = False
    with open(golden, "rb") as g, open(os.path.join(d, "t.txt"), "rb") as t:
        got = t.read()
        if got != g.read():
            print("trace differs from %s:\n%s" % (golden, got.decode(errors="replace")))
            ok = False
    with open(os.path.join(d, "D", "coleco", "GAME  .cas"), "rb") as f:
        if f.read() != CAS_LINE:
            print("recording not in place")
            ok = False
    leftovers = [n for n in os.listdir(os.path.join(d, "D", "coleco")) if n.endswith(".tmp")]
    if leftovers:
        print("temporary files left: %s" % leftovers)
        ok = False
    return 0 if ok else 1


DISC_SCRIPT = """#!kivo-stub
open d 7 1 %s
seek d 256 0
write d SECTOR
close d
"""


def discs(d, exe):
    """Plain discs written in place at their size; a ZIP disc opens but takes no write."""
    work = os.path.join(d, "discs")
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(os.path.join(work, "sub"))
    disc = bytes(range(256)) * 16
    for name in ("a.dsk", os.path.join("sub", "b.dsk")):
        with open(os.path.join(work, name), "wb") as f:
            f.write(disc)
    with zipfile.ZipFile(os.path.join(work, "z.zip"), "w") as z:
        z.writestr("z.dsk", disc)
    with open(os.path.join(work, "z.zip"), "rb") as f:
        archive = f.read()
    with open(os.path.join(work, "t.cas"), "wb") as f:
        f.write(disc)
    ok = True

    def run(args, script, want_lines):
        nonlocal ok
        with open(os.path.join(work, "s.stub"), "w") as f:
            f.write(script)
        r = subprocess.run([exe, "--headless", "--datadir", "D", "trs80"] + args + ["s.stub"], cwd=work,
                           capture_output=True, timeout=60)
        out = r.stdout.decode(errors="replace")
        if r.returncode != 0 or any(line not in out.splitlines() for line in want_lines):
            print("%s: exit %d, stdout:\n%s\nstderr:\n%s" % (args, r.returncode, out, r.stderr.decode(errors="replace")))
            ok = False

    run(["--disc0", "a.dsk", "--disc3", "sub/b.dsk"], DISC_SCRIPT % "a.dsk",
        ["floppy 0: a.dsk", "floppy 3: b.dsk", "d: opened", "d: seek 0", "d: wrote 7 bytes"])
    with open(os.path.join(work, "a.dsk"), "rb") as f:
        if f.read() != disc[:256] + b"SECTOR\n" + disc[263:]:
            print("a.dsk is not the disc written in place")
            ok = False
    run(["--disc1", "z.zip"], DISC_SCRIPT % "z.dsk", ["floppy 1: z.dsk", "d: opened", "d: wrote -1 bytes"])
    with open(os.path.join(work, "z.zip"), "rb") as f:
        if f.read() != archive:
            print("the archive changed")
            ok = False
    # A disc whose own name would read as a recording goes by DISCn.dsk.
    run(["--disc2", "t.cas"], "#!kivo-stub\n", ["floppy 2: DISC2.dsk"])
    return 0 if ok else 1


def exit_code(d, code, text, exe, args):
    run = subprocess.run([exe] + args, cwd=d, capture_output=True, timeout=60)
    err = run.stderr.decode(errors="replace")
    if run.returncode != int(code) or text not in err:
        print("wanted exit %s with '%s' on stderr; got %d:\n%s" % (code, text, run.returncode, err))
        return 1
    return 0


SYSTEMS = [("nes", "NES/Famicom"), ("coleco", "Colecovision"), ("genesis", "Sega Megadrive/Genesis"),
           ("trs80", "Tandy TRS-80 Model I"), ("trs80_m3", "Tandy TRS-80 Model III"),
           ("cgenie", "EACA Colour Genie 2000")]


def listing(exe):
    run = subprocess.run([exe, "--list"], capture_output=True, timeout=60)
    got = [tuple(line.split(None, 1)) for line in run.stdout.decode().splitlines()]
    if run.returncode != 0 or got != SYSTEMS:
        print("exit %d, listing:\n%s" % (run.returncode, run.stdout.decode(errors="replace")))
        return 1
    return 0


def main(argv):
    if argv[1] == "fixture":
        return fixture(argv[2])
    if argv[1] == "scripted":
        return scripted(argv[2], argv[3], argv[4])
    if argv[1] == "list":
        return listing(argv[2])
    if argv[1] == "discs":
        return discs(argv[2], argv[3])
    if argv[1] == "exit":
        return exit_code(argv[2], argv[3], argv[4], argv[5], argv[6:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

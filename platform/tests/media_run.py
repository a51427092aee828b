#!/usr/bin/env python3
"""Runs the headless front end on stub scripts and checks its pictures, mix
and trace against what is computed here from the stub's own parameters.

  media_run.py CASE DIR EXE     CASE: pictures, carry, audio, bar, failed, keys, samples
"""
import os
import struct
import subprocess
import sys

from pngread import read_png

W, H = 256, 240


def pattern_pen(x, y):
    return ((x >> 3) * 3 + (y >> 3) * 17 + ((x ^ y) & 7)) & 0xFF


def palette_colour(i):
    return (i, 255 - i, (i * 7) & 0xFF)


def expected_picture(palette):
    return [[palette[pattern_pen(x, y)] for x in range(W)] for y in range(H)]


def read_wav(path):
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    channels, rate, bits = struct.unpack("<HIxxxxxxH", data[22:36])
    assert (channels, rate, bits) == (1, 48000, 16), (channels, rate, bits)
    n = struct.unpack("<I", data[40:44])[0]
    return list(struct.unpack("<%dh" % (n // 2), data[44:44 + n]))


def run(d, exe, script, *args, code=0):
    path = os.path.join(d, "run.stub")
    with open(path, "w") as f:
        f.write("#!kivo-stub\n" + script)
    p = subprocess.run([exe, "--headless", "--watchdog", "20", *args, "nes", path],
                       cwd=d, capture_output=True, text=True, timeout=120)
    if p.returncode != code:
        sys.exit("exit %d, wanted %d\nstdout: %s\nstderr: %s" % (p.returncode, code, p.stdout, p.stderr))
    return p


def check(ok, what):
    if not ok:
        sys.exit("FAILED: " + what)


def frame_lines(d):
    return [l.split() for l in open(os.path.join(d, "t.txt")) if l.startswith("> MSG_PIXEL_FRAME")]


def pictures(d, exe):
    run(d, exe, "display 256 240\ncolors\npicture whole\npen 7 10 20 30 at 50\n",
        "--frames", "120", "--png", "0:a.png", "--png", "99:b.png", "--trace", "t.txt")
    palette = [palette_colour(i) for i in range(256)]
    first = read_png(os.path.join(d, "a.png"))
    check(all(px == palette[0] for row in first for px in row), "hand-over 0 shows pen 0 only")
    palette[7] = (10, 20, 30)
    check(read_png(os.path.join(d, "b.png")) == expected_picture(palette), "b.png is the pattern, pen 7 changed")
    frames = frame_lines(d)
    check(len(frames) == 120, "120 hand-overs, not %d" % len(frames))
    for i, f in enumerate(frames):
        fields = dict(w.split("=", 1) for w in f[3:])
        check(fields["frame"] == ("0x100" if i % 2 == 0 else "0x101"), "frame value of %d" % i)
        want = 256 if i == 0 else 1 if i == 51 else 0
        check(fields["changed"] == str(want), "hand-over %d changed %s" % (i, fields["changed"]))
        check(fields["clock"] == str((i + 1) * 1000 // 60), "virtual clock of %d" % i)


def carry(d, exe):
    palette = [palette_colour(i) for i in range(256)]
    whole = expected_picture(palette)
    run(d, exe, "display 256 240\ncolors\npicture cells\n",
        "--frames", "40", "--png", "17:c17.png", "--png", "18:c18.png", "--png", "39:c39.png")
    for n in (17, 18, 39):
        check(read_png(os.path.join(d, "c%d.png" % n)) == whole, "cells drawn once all show at %d" % n)
    run(d, exe, "display 256 240\ncolors\npicture marked\nclear at 30\n",
        "--frames", "40", "--png", "31:m31.png", "--png", "32:m32.png", "--png", "33:m33.png")
    for n in (31, 32, 33):
        check(read_png(os.path.join(d, "m%d.png" % n)) == whole, "marked cells redrawn after a clear, %d" % n)


def crossings(samples):
    """Rising zero crossings, as fractional sample positions."""
    out = []
    for i in range(1, len(samples)):
        a, b = samples[i - 1], samples[i]
        if a < 0 <= b:
            out.append(i - 1 + (-a) / (b - a))
    return out


def frequency(samples):
    c = crossings(samples[4800:])
    check(len(c) > 10, "a tone is heard")
    return (len(c) - 1) * 48000 / (c[-1] - c[0])


def audio(d, exe):
    run(d, exe, "display 256 240\ncolors\ntone 0 21960 20 255\n", "--frames", "120", "--wav", "a.wav")
    s = read_wav(os.path.join(d, "a.wav"))
    check(len(s) == 120 * 800, "800 samples per hand-over, not %d" % len(s))
    f = frequency(s)
    check(abs(f - 1098) <= 1098 * 0.002, "1098 Hz, not %.2f" % f)
    loud = max(abs(x) for x in s[4800:])
    for fs in ("0", "2"):
        run(d, exe, "display 256 240\ncolors\ntone 0 21960 1464 255\n", "--frameskip", fs, "--frames", "300",
            "--wav", "slow.wav")
        s = read_wav(os.path.join(d, "slow.wav"))
        check(len(s) == 300 * 800 * (int(fs) + 1), "samples at frameskip %s: %d" % (fs, len(s)))
        f = frequency(s)
        check(abs(f - 15) <= 15 * 0.02, "15 Hz at frameskip %s, not %.3f" % (fs, f))
    run(d, exe, "display 256 240\ncolors\ntone 0 21960 20 128\n", "--frames", "60", "--wav", "half.wav")
    half = max(abs(x) for x in read_wav(os.path.join(d, "half.wav"))[4800:])
    check(abs(half / loud - 0.5) <= 0.01, "volume 128 gives half of 255: %d / %d" % (half, loud))


def bar(d, exe):
    with open(os.path.join(d, "keys.txt"), "w") as f:
        f.write("at 5 press MINUS PAD\nat 6 release #74\n")
    run(d, exe, "display 256 240\ncolors\npicture whole\n", "--frames", "20", "--script", "keys.txt",
        "--png", "10:bar.png")
    palette = [palette_colour(i) for i in range(256)]
    whole = expected_picture(palette)
    got = read_png(os.path.join(d, "bar.png"))
    x0, y = (256 - 24 * 8) // 2, 120
    inside = [(r, c) for r in range(H) for c in range(W) if got[r][c] != whole[r][c]]
    check(inside, "the bar is seen over a screen repainted every frame")
    check(all(y <= r < y + 8 and x0 <= c < x0 + 24 * 8 for r, c in inside), "the bar stays in its cells")


def failed(d, exe):
    p = run(d, exe, "fail\ndisplay 256 240\n", "--frames", "10", code=2)
    check("stub: run failed\n" in p.stdout, "the failure is printed: %r" % p.stdout)


def keys(d, exe):
    # Each wait for a key gets the next key of the list, released at the next
    # message; a tap from the script ends a wait that sends nothing.
    p = run(d, exe, "display 256 240\ncolors\nreadkey\nreadkey\nreadkey\n", "--keys", "Q,#30,MINUS PAD",
            "--frames", "3")
    check(p.stdout.endswith("key 16\nkey 30\nkey 74\n"), "keys read in turn: %r" % p.stdout)
    with open(os.path.join(d, "quit.txt"), "w") as f:
        f.write("at 0 quit\n")
    p = run(d, exe, "display 256 240\ncolors\nreadkey\n", "--script", "quit.txt", "--frames", "3")
    check(p.stdout.endswith("key 1\n"), "a quit request ends the key wait with ESC: %r" % p.stdout)


def write_wav(path, rate, channels, bits, frames):
    width = bits // 8
    data = bytearray()
    for i in range(frames):
        for c in range(channels):
            v = (i * 7 + c * 40) % 200 - 100
            data += bytes([(v + 128) & 0xFF]) if bits == 8 else struct.pack("<h", v * 256)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * width, channels * width, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def samples(d, exe):
    # Samples are looked for under the ROM path; the host loads each WAV and
    # answers with its reference, frequency and volume, or nothing.
    rom = os.path.join(d, "R", "nes")
    os.makedirs(rom, exist_ok=True)
    write_wav(os.path.join(rom, "stereo16.wav"), 22050, 2, 16, 300)
    write_wav(os.path.join(rom, "mono8.wav"), 11025, 1, 8, 77)
    with open(os.path.join(rom, "short.wav"), "wb") as f:
        f.write(b"RIFF\x10\x00\x00\x00WAVEfmt \xff\xff\xff\x7f")
    with open(os.path.join(rom, "text.wav"), "w") as f:
        f.write("not a sound\n")
    p = run(d, exe, "samples stereo16.wav missing.wav mono8.wav short.wav text.wav\n",
            "--rompath", os.path.join(d, "R"), "--trace", "t.txt")
    want = ("sample 0: length -1 frequency 22050 volume 255\nsample 1: missing\n"
            "sample 2: length -2 frequency 11025 volume 255\nsample 3: missing\nsample 4: missing\n")
    check(p.stdout.endswith(want), "samples: %r" % p.stdout)
    loads = [l.strip() for l in open(os.path.join(d, "t.txt")) if "MSG_READ_SOUND" in l]
    check(len(loads) == 4 and loads[0].endswith("reference=1 frequency=22050 length=300")
          and loads[1].endswith("reference=2 frequency=11025 length=77")
          and loads[2].endswith("-> none") and loads[3].endswith("-> none"), "host loads: %r" % loads)


def main():
    case, d, exe = sys.argv[1], sys.argv[2], sys.argv[3]
    d = os.path.join(d, case)
    os.makedirs(d, exist_ok=True)
    {"pictures": pictures, "carry": carry, "audio": audio, "bar": bar, "failed": failed, "keys": keys, "samples": samples}[case](d, exe)


if __name__ == "__main__":
    main()

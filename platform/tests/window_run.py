#!/usr/bin/env python3
"""The window front end under a virtual X server (run through xvfb-run):
the window's picture equals the headless picture, Escape and SIGINT end the
program with exit 0, and the disk audio file holds the stub's tone.

  window_run.py DIR EXE
"""
import os
import signal
import struct
import subprocess
import sys
import time

SCRIPT = "#!kivo-stub\ndisplay 256 240\ncolors\npicture whole\npen 7 10 20 30 at 50\ntone 0 21960 20 255\n"


def fail(what):
    sys.exit("FAILED: " + what)


def tool(*args, timeout=20):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout)


def start(d, exe, audio):
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=audio, SDL_RENDER_DRIVER="software")
    p = subprocess.Popen([exe, "--scale", "1", "nes", "pattern.stub"], cwd=d, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    found = tool("xdotool", "search", "--sync", "--onlyvisible", "--name", "^kivo$")
    ids = found.stdout.split()
    if not ids:
        p.kill()
        fail("no window: %s %s" % (found.stderr, p.stderr.read() if p.poll() is not None else ""))
    return p, ids[0]


def ended(p, how):
    try:
        code = p.wait(timeout=20)
    except subprocess.TimeoutExpired:
        p.kill()
        fail("%s did not end the program" % how)
    if code != 0:
        fail("%s: exit %d, %s" % (how, code, p.stderr.read()))


def frequency(raw):
    s = struct.unpack("<%dh" % (len(raw) // 2), raw[:len(raw) // 2 * 2])[9600:]
    c = []
    for i in range(1, len(s)):
        if s[i - 1] < 0 <= s[i]:
            c.append(i - 1 + (-s[i - 1]) / (s[i] - s[i - 1]))
    if len(c) < 100:
        fail("no tone in the disk audio file (%d crossings)" % len(c))
    return (len(c) - 1) * 48000 / (c[-1] - c[0])


def main():
    d, exe = sys.argv[1], sys.argv[2]
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "pattern.stub"), "w") as f:
        f.write(SCRIPT)
    h = subprocess.run([exe, "--headless", "--frames", "120", "--png", "99:b.png", "nes", "pattern.stub"],
                       cwd=d, capture_output=True, timeout=60)
    if h.returncode != 0:
        fail("headless run: exit %d" % h.returncode)

    audio = os.path.join(d, "audio.raw")
    p, window = start(d, exe, audio)
    time.sleep(2)
    shot = os.path.join(d, "shot.png")
    r = tool("import", "-window", window, shot)
    if r.returncode != 0:
        fail("import: " + r.stderr)
    r = tool("compare", "-metric", "AE", shot, os.path.join(d, "b.png"), "null:")
    if r.stderr.strip() != "0":
        fail("the window differs from the headless picture in %s pixels" % r.stderr.strip())
    tool("xdotool", "windowfocus", "--sync", window)
    tool("xdotool", "key", "--clearmodifiers", "Escape")
    ended(p, "Escape")
    f = frequency(open(audio, "rb").read())
    if abs(f - 1098) > 1098 * 0.002:
        fail("the disk audio holds %.2f Hz, not 1098" % f)

    p, window = start(d, exe, os.path.join(d, "audio2.raw"))
    time.sleep(1)
    p.send_signal(signal.SIGINT)
    ended(p, "SIGINT")


if __name__ == "__main__":
    main()

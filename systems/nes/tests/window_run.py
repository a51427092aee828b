#!/usr/bin/env python3
"""`kivo nes` with no image, in the window front end under a virtual X
server (run through xvfb-run): once the pages are answered the window shows
the built-in test cartridge's picture, the same as a headless run's, and
Escape ends the program with exit 0.

  window_run.py DIR EXE
"""
import os
import subprocess
import sys
import time


def fail(what):
    sys.exit("FAILED: " + what)


def tool(*args, timeout=20):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout)


def main():
    d, exe = sys.argv[1], sys.argv[2]
    os.makedirs(d, exist_ok=True)
    # After five seconds of frames the run no longer draws its banner.
    h = subprocess.run([exe, "--headless", "--nosound", "--datadir", "data", "--keys", "SPACE,SPACE,SPACE,SPACE",
                        "--frames", "400", "--png", "399:headless.png", "nes"], cwd=d, capture_output=True,
                       timeout=60)
    if h.returncode != 0:
        fail("headless run: exit %d" % h.returncode)

    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(d, "audio.raw"),
               SDL_RENDER_DRIVER="software")
    p = subprocess.Popen([exe, "--scale", "1", "--datadir", "data", "nes"], cwd=d, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        found = tool("xdotool", "search", "--sync", "--onlyvisible", "--name", "^kivo$")
        ids = found.stdout.split()
        if not ids:
            fail("no window: " + found.stderr)
        window = ids[0]
        tool("xdotool", "windowfocus", "--sync", window)
        # The notice, credits and information pages each wait for a key,
        # held long enough for the emulator to look at it.
        for _ in range(4):
            time.sleep(0.5)
            tool("xdotool", "keydown", "--clearmodifiers", "space")
            time.sleep(0.3)
            tool("xdotool", "keyup", "--clearmodifiers", "space")
        time.sleep(7)
        shot = os.path.join(d, "shot.png")
        r = tool("import", "-window", window, shot)
        if r.returncode != 0:
            fail("import: " + r.stderr)
        r = tool("compare", "-metric", "AE", shot, os.path.join(d, "headless.png"), "null:")
        if r.stderr.strip() != "0":
            fail("the window differs from the headless picture in %s pixels" % r.stderr.strip())
        tool("xdotool", "key", "--clearmodifiers", "Escape")
        try:
            code = p.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("Escape did not end the program")
        if code != 0:
            fail("Escape: exit %d, %s" % (code, p.stderr.read()))
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Whole headless NES runs without a key list: the front end answers the
pages' key waits by itself, and a key list still comes first.

  headless_run.py DIR KIVO IMAGE
"""
import os
import subprocess
import sys

FRAMES = 300


def run(d, kivo, image, name, keys):
    trace, png = os.path.join(d, name + ".txt"), os.path.join(d, name + ".png")
    for f in (trace, png):
        if os.path.exists(f):
            os.remove(f)
    args = [kivo, "--headless", "--watchdog", "20", "--datadir", os.path.join(d, "data"), "--frames", str(FRAMES),
            "--trace", trace, "--png", "%d:%s" % (FRAMES - 1, png)] + keys + ["nes", image]
    p = subprocess.run(args, capture_output=True, timeout=120)
    frames = [l for l in open(trace) if l.startswith("> MSG_PIXEL_FRAME")] if os.path.exists(trace) else []
    picture = open(png, "rb").read() if os.path.exists(png) else None
    return p, frames, picture


def main():
    d, kivo, image = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(d, exist_ok=True)
    failures = []
    p, own, own_png = run(d, kivo, image, "own", [])
    if p.returncode != 0 or len(own) != FRAMES or own_png is None:
        failures.append("no keys: exit %d, %d hand-overs, wanted 0 and %d\n%s"
                        % (p.returncode, len(own), FRAMES, p.stderr.decode(errors="replace")))
    # The same run with the pages answered from the list reaches the same
    # game: every hand-over and the last picture alike.
    p, listed, listed_png = run(d, kivo, image, "listed", ["--keys", "SPACE,SPACE,SPACE,SPACE"])
    if p.returncode != 0 or listed != own or listed_png != own_png:
        failures.append("--keys SPACE x4: exit %d; hand-overs alike %s, last pictures alike %s"
                        % (p.returncode, listed == own, listed_png == own_png))
    # A listed ESC at the notice ends the run there: the palette's frame and
    # the notice are all that is handed over.
    p, escaped, _ = run(d, kivo, image, "escaped", ["--keys", "ESC"])
    if p.returncode != 0 or len(escaped) != 2:
        failures.append("--keys ESC: exit %d and %d hand-overs, wanted 0 and 2" % (p.returncode, len(escaped)))
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

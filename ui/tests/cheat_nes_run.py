"""The cheat engine on the NES, as a user drives it: the tests' cartridge
keeps a lives byte at $0040 (9 at the start, one less per new press of A,
which is CONTROL) and shows tile number `lives` in one name-table cell.

  cheat_nes_run.py KIVO CART DIR

Run 1 searches for the byte with 9, 8 and 7 and saves the one match; run 2
loads it, activates it, and after three presses the picture equals one
composed from the cartridge's tiles with tile 9 in the cell; run 3, without
the cheat, shows tile 6.
"""
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "platform", "tests"))
from pngread import read_png  # noqa: E402

PAGES = ["SPACE"] * 4                     # the notice and information pages
TO_CHEAT = ["UP", "UP", "ENTER"]          # the setup menu's CHEAT item, from the first
LEAVE = ["ESC", "ESC"]
CELL_X, CELL_Y = 16 * 8, 5 * 8
BACKDROP, WHITE = 0x0F, 0x30


def check(cond, what):
    if not cond:
        raise SystemExit("FAIL: " + what)


def nes_palette():
    """The machine's colours, read from its source."""
    with open(os.path.join(HERE, "..", "..", "systems", "nes", "nes_video.cpp")) as f:
        text = f.read()
    body = text[text.index("nes_palette[NES_COLORS * 3] = {"):]
    body = body[body.index("{") + 1:body.index("};")]
    values = [int(v) for v in re.findall(r"\d+", body)]
    return [tuple(values[i:i + 3]) for i in range(0, len(values), 3)]


def composed(chr_data, tile):
    """Every cell blank but the one showing `tile` in colour 1."""
    palette = nes_palette()
    rows = [[palette[BACKDROP]] * 256 for _ in range(240)]
    for y in range(8):
        for x in range(8):
            low = chr_data[16 * tile + y] >> (7 - x) & 1
            high = chr_data[16 * tile + 8 + y] >> (7 - x) & 1
            if low | high << 1:
                rows[CELL_Y + y][CELL_X + x] = palette[WHITE]
    return rows


def run(kivo, cart, d, keys, frames, script, png=None):
    with open(os.path.join(d, "script.txt"), "w") as f:
        f.write(script)
    args = [kivo, "--headless", "--datadir", os.path.join(d, "D"), "--frames", str(frames), "--keys",
            ",".join(keys), "--script", os.path.join(d, "script.txt")]
    if png is not None:
        args += ["--png", "%d:%s" % (png, os.path.join(d, "shot.png"))]
    done = subprocess.run(args + ["nes", cart], cwd=d, capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
    check(done.returncode == 0 and b"Sanitizer" not in done.stderr, "exit %d: %s" % (done.returncode, done.stderr))
    return done


def presses(at):
    return "".join("at %d press CONTROL\nat %d release CONTROL\n" % (p, p + 6) for p in at)


def main(kivo, cart, d):
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    with open(cart, "rb") as f:
        chr_data = f.read()[16 + 16384:]

    start = TO_CHEAT + ["DOWN", "ENTER", "ENTER"] + ["RIGHT"] * 9 + ["ENTER", "SPACE"] + LEAVE
    again = TO_CHEAT + ["DOWN", "DOWN", "ENTER", "LEFT", "ENTER", "ESC"] + LEAVE
    last = TO_CHEAT + ["DOWN", "DOWN", "ENTER", "LEFT", "ENTER", "ENTER", "ESC", "UP", "UP", "ENTER", "F1", "ESC"] \
        + LEAVE
    script = "at 20 tap TAB\nat 400 tap TAB\nat 800 tap TAB\n" + presses([300, 700])
    run(kivo, cart, d, PAGES + start + again + last, 1100, script)
    with open(os.path.join(d, "CHEAT.DAT"), "rb") as f:
        saved = f.read()
    check(saved == b"nes:0:0040:9:0:0040 = 09\n", "CHEAT.DAT %r" % saved)

    for activate, tile in ((True, 9), (False, 6)):
        keys = PAGES + (TO_CHEAT + ["ENTER", "ENTER"] + ["ESC"] + LEAVE if activate else [])
        run(kivo, cart, d, keys, 800, "at 20 tap TAB\n" + presses([300, 400, 500]) if activate
            else presses([300, 400, 500]), png=700)
        rows = read_png(os.path.join(d, "shot.png"))
        want = composed(chr_data, tile)
        bad = [y for y in range(240) if rows[y] != want[y]]
        check(not bad, "%s: rows %s differ from tile %d in the cell" % ("cheat" if activate else "no cheat",
                                                                          bad[:8], tile))


if __name__ == "__main__":
    main(*sys.argv[1:4])

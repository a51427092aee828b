#!/usr/bin/env python3
"""What a newcomer meets first: scripts/run on every system, and the pages
before the first frame answered by headless taps.

  first_run.py scripts DIR SOURCE BUILD TESTDATA
        scripts/run SYSTEM [IMAGE], headless, on a fresh tree holding only the
        built program and its ROM stand-ins: each system starts and leaves its
        own picture; a ROM in a --rompath the user gives wins over the stand-in
  first_run.py readme DIR SOURCE BUILD TESTDATA
        every indented command of README.md runs as written, from a fresh
        tree whose ../shared/testdata is the test data (scripts/test aside:
        CI runs it on a fresh clone)
  first_run.py taps DIR KIVO
        the pages are answered by the same keys on a machine made slow on
        purpose, and a --script tap at a page's hand-over answers that page
"""
import os
import shutil
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngread import read_png  # noqa: E402

# What scripts/run adds when there is no display.
HEADLESS = ["--headless", "--keys", "SPACE,SPACE,SPACE,SPACE", "--frames", "360", "--png"]


def check(ok, what):
    if not ok:
        raise SystemExit("FAIL: " + what)


def executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def fresh_tree(d, source, build):
    """A checkout whose build is done: the real scripts/run, a setup and a
    cmake that have nothing left to do, the program, its built ROMs and the
    Megadrive test cartridge."""
    if os.path.isdir(d):
        shutil.rmtree(d)
    os.makedirs(os.path.join(d, "scripts"))
    os.makedirs(os.path.join(d, "build"))
    os.makedirs(os.path.join(d, "bin"))
    shutil.copy(os.path.join(source, "scripts", "run"), os.path.join(d, "scripts", "run"))
    executable(os.path.join(d, "scripts", "setup"), "#!/bin/sh\nexit 0\n")
    executable(os.path.join(d, "bin", "cmake"), "#!/bin/sh\nexit 0\n")
    os.symlink(os.path.join(build, "kivo"), os.path.join(d, "build", "kivo"))
    shutil.copytree(os.path.join(build, "roms"), os.path.join(d, "build", "roms"))
    shutil.copy(os.path.join(build, "genesis_testcart.gen"), os.path.join(d, "build"))
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["PATH"] = os.path.join(d, "bin") + os.pathsep + env.get("PATH", "")
    env["XDG_DATA_HOME"] = os.path.join(d, "data")
    return env


def direct(d, build, env, name, args):
    """The same headless run straight from the program, ROM path named."""
    png = os.path.join(d, name + ".png")
    done = subprocess.run([os.path.join(build, "kivo")] + HEADLESS + ["359:" + png] + args,
                          env=env, capture_output=True, timeout=120)
    check(done.returncode == 0, "%s: direct run exit %d: %s" % (name, done.returncode, done.stderr.decode()))
    return read_png(png)


def scripts(d, source, build, testdata):
    env = fresh_tree(d, source, build)
    roms = os.path.join(d, "build", "roms")
    # A user's ROM directory with a Model I ROM of its own (the public
    # diagnostic ROM) and no font: the font still comes from the stand-ins.
    user = os.path.join(d, "user")
    os.makedirs(os.path.join(user, "trs80"))
    with open(os.path.join(testdata, "trs80", "trs80m13diag.bin"), "rb") as f:
        diag = f.read()
    with open(os.path.join(user, "trs80", "trs80.rom"), "wb") as f:
        f.write(diag.ljust(12 * 1024, b"\xff"))
    # (name, scripts/run arguments, picture size)
    cases = [
        ("nes", ["nes"], (256, 240)),
        ("coleco", ["coleco"], (256, 192)),
        ("coleco_suite", ["coleco", os.path.join(testdata, "coleco", "suitecv.rom")], (256, 192)),
        ("genesis", ["genesis", os.path.join(build, "genesis_testcart.gen")], None),
        ("trs80", ["trs80"], (768, 576)),
        ("trs80_m3", ["trs80_m3"], (768, 576)),
        ("cgenie", ["cgenie"], None),
        ("cgenie_cmd", ["cgenie", os.path.join(roms, "cgenie", "cgtest.cmd")], None),
        ("trs80_user_rom", ["--rompath", user, "trs80"], (768, 576)),
    ]
    pictures = {}
    for name, args, size in cases:
        last = os.path.join(d, "build", "last-frame.png")
        if os.path.exists(last):
            os.remove(last)
        done = subprocess.run([os.path.join(d, "scripts", "run")] + args, env=env, capture_output=True,
                              timeout=120)
        err = done.stderr.decode() + done.stdout.decode()
        check(done.returncode == 0, "%s: exit %d: %s" % (name, done.returncode, err))
        for refusal in ("Image load failed", "not found", "Unable to locate"):
            check(refusal not in err, "%s: %s" % (name, err))
        check(os.path.exists(last), "%s: no build/last-frame.png" % name)
        picture = read_png(last)
        check(size is None or (len(picture[0]), len(picture)) == size,
              "%s: a %dx%d picture" % (name, len(picture[0]), len(picture)))
        check(len({p for row in picture for p in row}) > 1, "%s: a picture of one colour" % name)
        # The picture is the one the stand-ins give when named by hand (the
        # user's directory first where the user gave one).
        users = args[:2] if args[0] == "--rompath" else []
        named = users + ["--rompath", roms] + args[len(users):]
        check(picture == direct(d, build, env, name, named),
              "%s: not the picture of the same run with --rompath build/roms" % name)
        pictures[name] = picture
    check(pictures["trs80_user_rom"] != pictures["trs80"], "the user's ROM gives the monitor's picture")
    return 0


def readme_commands(path):
    """The indented blocks' commands, continuation lines joined, comments cut."""
    commands, block, previous_blank, inside = [], "", True, False
    with open(path) as f:
        lines = f.read().splitlines()
    for line in lines:
        if line.startswith("    ") and (inside or previous_blank) and line.strip():
            inside = True
            text = line.strip()
            if "  # " in text:
                text = text[:text.index("  # ")].rstrip()
            block += text
            if block.endswith("\\"):
                block = block[:-1].rstrip() + " "
            else:
                commands.append(block)
                block = ""
        else:
            inside = False
        previous_blank = not line.strip()
    return commands


def readme(d, source, build, testdata):
    tree = os.path.join(d, "checkout")
    if os.path.isdir(d):
        shutil.rmtree(d)
    env = fresh_tree(tree, source, build)
    os.makedirs(os.path.join(d, "shared"))
    os.symlink(testdata, os.path.join(d, "shared", "testdata"))
    commands = readme_commands(os.path.join(source, "README.md"))
    check(len(commands) > 5 and "scripts/run nes" in commands, "the commands read: %s" % commands)
    for command in commands:
        if command == "scripts/test":
            continue
        done = subprocess.run(["bash", "-c", command], cwd=tree, env=env, capture_output=True, timeout=300)
        err = done.stderr.decode() + done.stdout.decode()
        check(done.returncode == 0, "'%s': exit %d: %s" % (command, done.returncode, err))
        for refusal in ("Image load failed", "not found", "Unable to locate"):
            check(refusal not in err, "'%s': %s" % (command, err))
    return 0


def run_kivo(d, kivo, name, args, env_extra=None, script=None):
    env = dict(os.environ)
    env["XDG_DATA_HOME"] = os.path.join(d, name + ".data")  # no settings of an earlier run
    env.update(env_extra or {})
    trace = os.path.join(d, name + ".trace")
    png = os.path.join(d, name + ".png")
    extra = []
    if script is not None:
        path = os.path.join(d, name + ".script")
        with open(path, "w") as f:
            f.write(script)
        extra = ["--script", path]
    done = subprocess.run([kivo, "--headless", "--trace", trace, "--png", "9:" + png] + extra + args,
                          env=env, capture_output=True, timeout=120)
    check(done.returncode == 0, "%s: exit %d: %s" % (name, done.returncode, done.stderr.decode()))
    with open(trace) as f:
        lines = f.read().splitlines()
    return lines, read_png(png) if os.path.exists(png) else None


def frames_and_waits(lines):
    return (sum(l.startswith("> MSG_PIXEL_FRAME") for l in lines),
            sum(l.startswith("> MSG_INPUT_UPDATE") for l in lines))


def taps(d, kivo):
    if os.path.isdir(d):
        shutil.rmtree(d)
    os.makedirs(d)
    # SPACE for the notice, ESC for the credits page (which takes any key):
    # a tap let go before the notice saw it would make the notice ask again
    # and take the ESC, which ends the run there.
    args = ["--keys", "SPACE,ESC", "--frames", "10", "nes"]
    trace, picture = run_kivo(d, kivo, "idle", args)
    check(frames_and_waits(trace) == (10, 3), "three key waits, ten hand-overs: %s" % (frames_and_waits(trace),))
    # Every read of the keys takes 0.3 ms: a scan of the keys takes longer
    # than any fixed wait a host could choose, and the run stays the same.
    slow_trace, slow_picture = run_kivo(d, kivo, "slow", args, {"KIVO_KEY_READ_DELAY_US": "300"})
    check(slow_trace == trace, "the slow machine's trace differs")
    check(slow_picture == picture, "the slow machine's picture differs")

    # Hand-over 1 is the notice. (name, script, --keys, hand-overs, key waits)
    cases = [
        # The script's SPACE answers the notice; the ESC of --keys then goes
        # to the credits page, and the run goes on.
        ("script_space", "at 1 tap SPACE\n", "ESC", 10, 4),
        # The script's ESC at the notice ends the run there.
        ("script_esc", "at 1 tap ESC\n", "SPACE", 2, 2),
        # Without the script the ESC of --keys answers the notice.
        ("keys_esc", None, "ESC", 2, 1),
    ]
    for name, script, keys, frames, waits in cases:
        lines, _ = run_kivo(d, kivo, name, ["--keys", keys, "--frames", "10", "nes"], script=script)
        got = frames_and_waits(lines)
        check(got == (frames, waits), "%s: %d hand-overs and %d key waits, not %d and %d" %
              (name, got[0], got[1], frames, waits))
    return 0


def main(argv):
    if len(argv) == 6 and argv[1] == "scripts":
        return scripts(*argv[2:])
    if len(argv) == 6 and argv[1] == "readme":
        return readme(*argv[2:])
    if len(argv) == 4 and argv[1] == "taps":
        return taps(argv[2], argv[3])
    print(__doc__, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""Headless runs of the sound test system through kivo_soundsys, listened to
in the WAV file the front end writes (48000 Hz, 16-bit mono).

  soundruns.py tones EXE DIR      each second's chip at its own pitch, then silence
  soundruns.py frameskip EXE DIR  frame skip 2 keeps every sample of the same run
  soundruns.py nosound EXE DIR    without sound the run ends normally and is silent
"""
import array
import os
import shutil
import subprocess
import sys
import wave

RATE = 48000
FPS = 60
PAGES = ["SPACE"] * 3  # the notice, the credits and the information page
PRE_RUN = 5            # hand-overs before the first emulated frame
SECONDS = 4            # one for each chip; the fifth is silent
RUN_FRAMES = 315       # emulated frames, a multiple of 3 for frame skip 2
FRAME = RATE // FPS    # mixed samples a frame

DAC_CALLS = 10
# (chip, frequency by its formula), in the order the system sounds them.
TONES = [
    ("AY-3-8910", 2000000 / (16 * 0x100)),
    ("SN76496", 3579545 / (32 * 254)),
    ("NES PSG", 21477270 / (192 * (200 + 1))),
    ("DAC", DAC_CALLS / 2 * FPS),
]
# Edges of each second left out of the measurement: the writes reach the
# chips a fraction of a frame after the second starts.
MARGIN = RATE // 10
HEARD = 4000     # peak-to-peak of a sounding chip, well above any residue


def check(cond, what):
    if not cond:
        raise SystemExit("FAIL: " + what)


def run(exe, d, name, frameskip=0, nosound=False):
    """Runs the system for RUN_FRAMES emulated frames; returns the WAV's
    samples from the first emulated frame on."""
    wav = os.path.join(d, name + ".wav")
    handovers = PRE_RUN + RUN_FRAMES // (frameskip + 1)
    args = [exe, "--headless", "--datadir", os.path.join(d, "D"), "--frames", str(handovers),
            "--keys", ",".join(PAGES), "--frameskip", str(frameskip), "--wav", wav]
    if nosound:
        args.append("--nosound")
    args.append("soundsys")
    done = subprocess.run(args, cwd=d, capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
    err = done.stderr.decode()
    check(done.returncode == 0 and "Sanitizer" not in err, "%s: exit %d: %s" % (name, done.returncode, err))
    seconds = [l for l in done.stdout.decode().splitlines() if l.startswith("second ")]
    check(seconds == ["second %d" % s for s in range((RUN_FRAMES - 1) // FPS + 1)], "%s: the run reached %s" % (name, seconds))
    with wave.open(wav, "rb") as w:
        check((w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, RATE), "%s: WAV format" % name)
        samples = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        samples.byteswap()
    # The pages before the run stand for frameskip + 1 frames each, as
    # every hand-over does, and are silent.
    pages = PRE_RUN * (frameskip + 1) * FRAME
    check(not any(samples[:pages]), "%s: sound before the run" % name)
    samples = samples[pages:]
    check(len(samples) == RUN_FRAMES * FRAME, "%s: %d samples for %d frames" % (name, len(samples), RUN_FRAMES))
    return samples


def onset(samples):
    """Where the first chip starts to sound: the run's time 0."""
    for i, v in enumerate(samples):
        if abs(v) > HEARD // 2:
            return i
    raise SystemExit("FAIL: the WAV is silent")


def loud(samples):
    """Where the DAC first swings to its extreme."""
    for i, v in enumerate(samples):
        if abs(v) > 20000:
            return i
    raise SystemExit("FAIL: the DAC is never heard")


def rising_crossings(x):
    """Times (in samples, interpolated) where x, less its mean, rises through 0."""
    mean = sum(x) / len(x)
    t = []
    for i in range(1, len(x)):
        a, b = x[i - 1] - mean, x[i] - mean
        if a < 0 <= b:
            t.append(i - 1 + (-a) / (b - a))
    return t


def listen(name, samples):
    """Each second holds its chip's tone at the formula's pitch within 0.5 %,
    unbroken from edge to edge, and after the last one there is silence.
    Returns the measured frequencies."""
    start = onset(samples)
    check(len(samples) >= start + (SECONDS + 1) * RATE, "%s: the WAV ends early" % name)
    measured = []
    for s, (chip, want) in enumerate(TONES):
        x = samples[start + s * RATE + MARGIN:start + (s + 1) * RATE - MARGIN]
        check(max(x) - min(x) > HEARD, "%s: %s is not heard in second %d" % (name, chip, s))
        t = rising_crossings(x)
        check(len(t) > 10, "%s: %s has no tone" % (name, chip))
        got = (len(t) - 1) * RATE / (t[-1] - t[0])
        check(abs(got - want) <= want * 0.005, "%s: %s at %.2f Hz, not %.2f Hz" % (name, chip, got, want))
        # A lost, repeated or cut block shows as one period out of line.
        period = RATE / want
        worst = max(abs((b - a) - period) for a, b in zip(t, t[1:]))
        check(worst <= period * 0.1, "%s: %s has a period %.1f samples off %.1f" % (name, chip, worst, period))
        measured.append(got)
    tail = samples[start + SECONDS * RATE + MARGIN:start + (SECONDS + 1) * RATE - MARGIN]
    check(max(tail) - min(tail) < HEARD // 8, "%s: a chip still sounds after the last second" % name)
    return measured


def tones(exe, d):
    prepare(d)
    samples = run(exe, d, "tones")
    measured = listen("tones", samples)
    print(" ".join("%s %.2f Hz" % (chip, f) for (chip, _), f in zip(TONES, measured)))


def frameskip(exe, d):
    prepare(d)
    plain = run(exe, d, "plain")
    skipped = run(exe, d, "skipped", frameskip=2)
    measured = listen("skipped", skipped)
    print(" ".join("%s %.2f Hz" % (chip, f) for (chip, _), f in zip(TONES, measured)))
    # Beyond the pitch: the same emulated frames make the same mix, sample
    # for sample, once the skipped run's later hand-over is allowed for. The
    # DAC's first swing to its extreme, which no other chip reaches, marks
    # the same moment in both.
    lag = loud(skipped) - loud(plain)
    check(0 <= lag <= 2 * FRAME, "frame skip 2 moves the sound by %d samples" % lag)
    start = onset(plain)
    pairs = zip(plain[start:len(plain) - lag], skipped[start + lag:])
    differ = sum(1 for a, b in pairs if abs(a - b) > HEARD // 8)
    check(differ <= len(plain) // 1000, "frame skip 2 changes %d of %d samples" % (differ, len(plain)))


def nosound(exe, d):
    prepare(d)
    quiet = run(exe, d, "quiet", nosound=True)
    check(not any(quiet), "without sound the WAV is not silent")


def prepare(d):
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)


def main(argv):
    {"tones": tones, "frameskip": frameskip, "nosound": nosound}[argv[1]](os.path.abspath(argv[2]), argv[3])


if __name__ == "__main__":
    main(sys.argv)

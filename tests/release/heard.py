#!/usr/bin/env python3
"""Whether a recording of a run holds the tune from its beginning.

    heard.py RECORDING REFERENCE SECONDS

RECORDING is what the program's sound output wrote during a run of SECONDS ("-": a run whose
sound could not keep time, as under a sanitizer); REFERENCE is the tune rendered offline with
the same soundfont and gain. The recording must be of the reference's format, last about as
long as the run (when SECONDS is given), start sounding within its first second,
not clip, and follow the reference's loudness from the tune's beginning: the envelopes of the
two (RMS in 50 ms windows) correlate at a small delay, at the same level.
Exit status 0 when it does, 1 with the reason when not.
"""

import array
import math
import sys
import wave

WINDOW = 0.05


def envelope(path, upto=None):
    """Format, RMS levels of the windows, length in seconds and peak of the first upto seconds."""
    with wave.open(path) as w:
        rate, channels, width, frames = w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes()
        if upto is not None:
            frames = min(frames, int(upto * rate))
        samples = array.array("h", w.readframes(frames))
    if sys.byteorder == "big":
        samples.byteswap()
    step = int(rate * WINDOW) * channels
    levels = [math.sqrt(sum(x * x for x in samples[i:i + step]) / step) / 32768
              for i in range(0, len(samples) - step + 1, step)]
    peak = max(map(abs, samples)) if samples else 0
    return (rate, channels, width), levels, frames / rate, peak


def correlation(x, y):
    n = len(x)
    mx, my = sum(x) / n, sum(y) / n
    sxy = sum((p - mx) * (q - my) for p, q in zip(x, y))
    sx = math.sqrt(sum((p - mx) ** 2 for p in x))
    sy = math.sqrt(sum((q - my) ** 2 for q in y))
    return sxy / (sx * sy) if sx and sy else 0.0


def db(level):
    return 20 * math.log10(level + 1e-12)


def main(recording, reference, seconds):
    form, heard, length, peak = envelope(recording)
    rform, tune, _, _ = envelope(reference, upto=10.0)
    if form != rform:
        return f"format {form} (rate, channels, bytes), the reference's is {rform}"
    run = f"a run of {seconds:.2f} s" if seconds is not None else "a run not timed"
    print(f"recording: {length:.2f} s of {run}, peak {db(peak / 32768):.1f} dBFS")
    if seconds is not None and not seconds - 4 <= length <= seconds + 1:
        return f"{length:.2f} s of sound for a run of {seconds:.2f} s"
    if length < 3:
        return f"{length:.2f} s of sound, too little to follow the tune in"
    if peak >= 32767:
        return "the sound clips"
    first = [i for i, level in enumerate(heard) if db(level) > -60]
    if not first or first[0] * WINDOW > 1.0:
        return "no sound in the first second"
    span = int(min(7.0, length - 2.0) / WINDOW)
    best, lag = max((correlation(heard[lag:lag + span], tune[:span]), lag) for lag in range(int(1.5 / WINDOW)))
    part = sorted(heard[lag:lag + span])
    expected = sorted(tune[:span])
    difference = db(part[len(part) // 2]) - db(expected[len(expected) // 2])
    print(f"follows the tune's first {span * WINDOW:.1f} s at a delay of {lag * WINDOW:.2f} s: "
          f"correlation {best:.2f}, median level {db(part[len(part) // 2]):.1f} dBFS "
          f"({difference:+.1f} dB against the reference)")
    if best < 0.6:
        return f"the sound does not follow the tune's beginning (correlation {best:.2f})"
    if abs(difference) > 3:
        return f"the level differs from the reference's by {difference:+.1f} dB"
    return None


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    failure = main(sys.argv[1], sys.argv[2], None if sys.argv[3] == "-" else float(sys.argv[3]))
    if failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)

#!/usr/bin/env python3
"""Checks of the program's tune, res/tune.mid, read with a MIDI reader of its own.

    tunecheck.py format SOURCE_DIR   the file's facts: size, chunks, tracks, timing, notes, loop
    tunecheck.py render SOURCE_DIR   played offline through FluidSynth: it sounds, from its first
                                     second up to the end the score gives, and then ends
    tunecheck.py score SOURCE_DIR    the generator, run on the score, makes exactly this file

Exit status 0 when every check holds, 1 on the first failure, 77 when a tool the check needs
(the fluidsynth program, a General MIDI soundfont) is not on this machine.
"""

import array
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

SIZE = 83828
TRACKS = 20
DIVISION = 480
SKIP = 77


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)


# ---------------------------------------------------------------------------------------------
# Reading the file


def readvlq(data, at, end):
    value = 0
    for _ in range(4):
        check(at < end, "a number runs past the end of its track")
        byte = data[at]
        at += 1
        value = (value << 7) | (byte & 0x7F)
        if not byte & 0x80:
            return value, at
    raise Failed("a variable-length number longer than four bytes")


def readtrack(data, at, end, index):
    """Events of one track chunk as (tick, kind, fields); kind is "meta", "sysex" or the high
    nibble of a channel message."""
    events = []
    now = 0
    status = None
    while at < end:
        delta, at = readvlq(data, at, end)
        now += delta
        check(at < end, f"track {index}: an event without data")
        first = data[at]
        if first == 0xFF:
            check(at + 2 <= end, f"track {index}: a cut meta event")
            kind = data[at + 1]
            length, at = readvlq(data, at + 2, end)
            check(at + length <= end, f"track {index}: a meta event runs past its track")
            events.append((now, "meta", (kind, bytes(data[at:at + length]))))
            at += length
            status = None
            if kind == 0x2F:
                check(length == 0, f"track {index}: end of track with data")
                check(at == end, f"track {index}: events after the end of track")
                return events
            continue
        if first in (0xF0, 0xF7):
            length, at = readvlq(data, at + 1, end)
            check(at + length <= end, f"track {index}: a system exclusive message runs past its track")
            events.append((now, "sysex", bytes(data[at:at + length])))
            at += length
            status = None
            continue
        if first & 0x80:
            check(first < 0xF0, f"track {index}: system message {first:#x} inside a track")
            status = first
            at += 1
        else:
            check(status is not None, f"track {index}: running status without a status")
        size = 1 if status >> 4 in (0xC, 0xD) else 2
        check(at + size <= end, f"track {index}: a cut channel message")
        fields = tuple(data[at:at + size])
        check(all(b < 0x80 for b in fields), f"track {index}: a data byte above 127")
        events.append((now, status >> 4, (status & 0x0F,) + fields))
        at += size
    raise Failed(f"track {index}: no end of track")


def readmidi(data):
    check(data[:4] == b"MThd", "the file does not begin with MThd")
    length, fmt, ntracks, division = struct.unpack(">IHHH", data[4:14])
    check(length == 6, f"header length {length}, not 6")
    at = 8 + length
    tracks = []
    while at < len(data):
        check(data[at:at + 4] == b"MTrk", f"chunk {len(tracks) + 1} at byte {at} is not MTrk")
        check(at + 8 <= len(data), "a cut chunk header")
        size = struct.unpack(">I", data[at + 4:at + 8])[0]
        check(at + 8 + size <= len(data), f"track {len(tracks)} runs past the end of the file")
        tracks.append(readtrack(data, at + 8, at + 8 + size, len(tracks)))
        at += 8 + size
    check(at == len(data), "bytes after the last chunk")
    return fmt, ntracks, division, tracks


def seconds(tracks, division, upto):
    """Time of tick upto through the tempo map of the conductor track."""
    tempi = sorted((t, f[1]) for t, kind, f in tracks[0] if kind == "meta" and f[0] == 0x51)
    now, tempo, total = 0, 500000, 0.0
    for at, data in tempi:
        if at > upto:
            break
        total += (at - now) * tempo / division / 1e6
        now, tempo = at, int.from_bytes(data, "big")
    return total + (upto - now) * tempo / division / 1e6


def vlq(value):
    """A variable-length number's bytes."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def cut(data, upto):
    """The file's tune up to upto seconds: every track ends at the first tick at or past that
    time, its events up to there as they were. A reference to render offline costs no more than
    the part of the tune a check listens to."""
    fmt, ntracks, division, tracks = readmidi(data)
    lo, hi = 0, max(e[0] for t in tracks for e in t)
    while lo < hi:
        mid = (lo + hi) // 2
        if seconds(tracks, division, mid) < upto:
            lo = mid + 1
        else:
            hi = mid
    out = bytearray(data[:14])
    for events in tracks:
        body, now = bytearray(), 0
        kept = [e for e in events if e[0] <= lo and not (e[1] == "meta" and e[2][0] == 0x2F)]
        # Notes still sounding at the cut are let go (the sustain pedal too): FluidSynth's
        # player would otherwise never finish the tune.
        channels = sorted({e[2][0] for e in kept if e[1] != "meta" and e[1] != "sysex"})
        ending = [(lo, 0xB, (c, 64, 0)) for c in channels] + [(lo, 0xB, (c, 123, 0)) for c in channels]
        for tick, kind, fields in kept + ending + [(lo, "meta", (0x2F, b""))]:
            body += vlq(tick - now)
            now = tick
            if kind == "meta":
                body += bytes([0xFF, fields[0]]) + vlq(len(fields[1])) + fields[1]
            elif kind == "sysex":
                body += b"\xF0" + vlq(len(fields)) + fields
            else:
                body += bytes([kind << 4 | fields[0]]) + bytes(fields[1:])
        out += b"MTrk" + struct.pack(">I", len(body)) + body
    return bytes(out)


def scoreseconds(source):
    out = subprocess.run([sys.executable, os.path.join(source, "tools", "gen-tune"), "--print-facts"],
                         capture_output=True, text=True, check=True).stdout
    facts = dict(line.split(" ", 1) for line in out.splitlines())
    return float(facts["seconds"])


# ---------------------------------------------------------------------------------------------
# The checks


def checkformat(source):
    with open(os.path.join(source, "res", "tune.mid"), "rb") as f:
        data = f.read()
    check(len(data) == SIZE, f"{len(data)} bytes, not {SIZE}")
    fmt, ntracks, division, tracks = readmidi(data)
    check(fmt == 1, f"format {fmt}, not 1")
    check(ntracks == TRACKS, f"the header counts {ntracks} tracks, not {TRACKS}")
    check(len(tracks) == TRACKS, f"{len(tracks)} track chunks, not {TRACKS}")
    check(division == DIVISION, f"{division} ticks per quarter note, not {DIVISION}")

    conductor = tracks[0]
    check(all(kind == "meta" for _, kind, _ in conductor), "the conductor track holds channel messages")
    check(any(f[0] == 0x51 for _, kind, f in conductor), "no tempo")
    meters = [f[1] for _, kind, f in conductor if f[0] == 0x58]
    check(meters, "no time signature")
    beatsperbar = meters[0][0] * 4 / (1 << meters[0][1])

    ends = {events[-1][0] for events in tracks}
    check(len(ends) == 1, f"the tracks end at different ticks: {sorted(ends)}")
    end = ends.pop()
    check(end % int(beatsperbar * division) == 0, "the piece does not end on a bar line")
    length = seconds(tracks, division, end)
    check(60 <= length <= 180, f"{length:.1f} s long, not 1 to 3 minutes")
    check(abs(length - scoreseconds(source)) < 0.01, "the file does not last as long as the score")

    channels = set()
    for index, events in enumerate(tracks[1:], 1):
        notes = [(t, f) for t, kind, f in events if kind == 0x9 and f[2] > 0]
        check(notes, f"track {index} plays no note")
        used = {f[0] for t, kind, f in events if isinstance(kind, int)}
        check(len(used) == 1, f"track {index} plays on more than one channel")
        channels |= used
        # Every note ends inside the piece and no note starts again while it sounds, so that
        # nothing hangs over when the loop starts again.
        sounding = {}
        for t, kind, f in events:
            if kind == 0x9 and f[2] > 0:
                check((f[0], f[1]) not in sounding, f"track {index}: note {f[1]} starts again at tick {t} while it sounds")
                sounding[(f[0], f[1])] = t
            elif kind == 0x8 or (kind == 0x9 and f[2] == 0):
                check(sounding.pop((f[0], f[1]), None) is not None, f"track {index}: note {f[1]} ends at tick {t} without a start")
        check(not sounding, f"track {index}: notes still sound at the end: {sorted(sounding)}")
        # Curves that run through the whole piece come back to where they began.
        for number in (10, "bend"):
            if number == "bend":
                points = [f[1] | f[2] << 7 for t, kind, f in events if kind == 0xE]
                tolerance = 64
            else:
                points = [f[2] for t, kind, f in events if kind == 0xB and f[1] == number]
                tolerance = 2
            if len(points) > 2:
                check(abs(points[-1] - points[0]) <= tolerance,
                      f"track {index}: controller {number} ends at {points[-1]}, begins at {points[0]}")
    check(9 in channels, "no percussion on channel 10")
    melodic = channels - {9}
    programs = {f[0] for events in tracks[1:] for t, kind, f in events if kind == 0xC}
    check(programs == melodic, "a melodic channel without its program")
    print(f"tune.mid: {len(data)} bytes, {len(tracks)} tracks, {division} ticks per quarter note, "
          f"{length:.2f} s, {len(channels)} channels")


def findsoundfont():
    named = os.environ.get("RVK_SOUNDFONT")
    candidates = [named] if named else [
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/default.sf2"]
    return next((c for c in candidates if os.path.isfile(c)), None)


def windows(path, width):
    """RMS level (0 to 1) of the mixed channels in windows of width seconds."""
    with wave.open(path) as w:
        check(w.getsampwidth() == 2, "the rendering is not 16-bit")
        rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
        samples = array.array("h", w.readframes(frames))
    if sys.byteorder == "big":
        samples.byteswap()
    step = int(rate * width) * channels
    levels = []
    for at in range(0, len(samples) - step + 1, step):
        part = samples[at:at + step]
        levels.append(math.sqrt(sum(x * x for x in part) / len(part)) / 32768)
    return levels, frames / rate, max(map(abs, samples)) if samples else 0


def checkrender(source):
    fluidsynth = shutil.which("fluidsynth")
    font = findsoundfont()
    if not fluidsynth or not font:
        print("skipped: no fluidsynth program or no General MIDI soundfont")
        return SKIP
    expected = scoreseconds(source)
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "tune.wav")
        subprocess.run([fluidsynth, "-n", "-i", "-q", "-r", "44100", "-F", out, font,
                        os.path.join(source, "res", "tune.mid")],
                       stdin=subprocess.DEVNULL, capture_output=True, check=True)
        width = 0.5
        levels, total, peak = windows(out, width)
    check(total >= expected, f"the rendering lasts {total:.1f} s, less than the score's {expected:.1f} s")
    check(peak < 32767, "the rendering clips")
    playing = levels[:int(expected / width)]
    typical = sorted(playing)[len(playing) // 2]
    check(typical > 10 ** (-50 / 20), f"the music is all but silent: typical level {20 * math.log10(typical + 1e-12):.1f} dBFS")
    # Sound from the first window to the last one of the score: no silent start, no hole.
    quiet = [i * width for i, level in enumerate(playing) if level < typical / 10]
    check(not quiet, f"near silence at {quiet[:5]} s")
    # After the score's end only the last notes ring out and die away.
    sounding = [i for i, level in enumerate(levels) if level >= typical / 10]
    last = (sounding[-1] + 1) * width
    check(last <= expected + 5, f"sound until {last:.1f} s, the score ends at {expected:.1f} s")
    print(f"rendered: {total:.1f} s of audio, sound up to {last:.1f} s for a score of {expected:.2f} s, "
          f"typical level {20 * math.log10(typical):.1f} dBFS, peak {20 * math.log10(peak / 32768):.1f} dBFS")
    return 0


def checkscore(source):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "tune.mid")
        subprocess.run([sys.executable, os.path.join(source, "tools", "gen-tune"), "--output", out],
                       capture_output=True, check=True)
        with open(out, "rb") as made, open(os.path.join(source, "res", "tune.mid"), "rb") as kept:
            check(made.read() == kept.read(), "res/tune.mid is not what the score makes; run tools/gen-tune")
    print("res/tune.mid is the rendering of tools/tune/score.txt")


def main(argv):
    if len(argv) != 2 or argv[0] not in ("format", "render", "score"):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        return {"format": checkformat, "render": checkrender, "score": checkscore}[argv[0]](argv[1]) or 0
    except Failed as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""Testers' files for the end-to-end cases of the converter and of test mode: random tester's
tables with awkward lines, the game's form of a table by the model (tools/convertmodel.py, the
one model that tools/check-data uses too, kept apart from the program's code), the header lines
and the engine's length record, and the bytes an asset file must hold after a test-mode install."""
import importlib.util
import os
import random
import struct

import endtoend

HEADER = b'"NumberId","StringId","Text","CharacterId","FabricEventString","FabricFilePath"'  # the export's
PIECES = ["a", "Z", "0", "9", " ", ",", ",,", "_", "\\n", "你", "好", "说", "\u3000", "é", "\t"]

_spec = importlib.util.spec_from_file_location("convertmodel", os.path.join(endtoend.SOURCE, "tools",
                                                                           "convertmodel.py"))
convertmodel = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(convertmodel)

GAMEHEADER = convertmodel.HEADER  # the game's form's, ended by LF as the converter writes it


def record(length):
    """The engine's record of a text asset's length: four bytes, little-endian."""
    return struct.pack("<I", length)


def model(table):
    """The game's form (bytes) of the tester's table (bytes, or the path of a file)."""
    if not isinstance(table, bytes):
        with open(table, "rb") as f:
            table = f.read()
    return convertmodel.convert(table)


def refusedrows(table):
    """The rows (row, kind) test mode refuses the tester's table (bytes) for: see
    convertmodel.check."""
    return convertmodel.check(table)[1]


def randomfield(rng, text):
    n = rng.choice([0, 0, 1, 2, 3, 5, 8, 13, 40, 200])
    s = "".join(rng.choice(PIECES + (['""'] if text else [])) for _ in range(n))
    return s.encode("utf-8")


def quoted(fields):
    return b",".join(b'"' + f + b'"' for f in fields)


def randomtable(seed, rows, awkward=True):
    """A tester's table of the header and rows lines, the same for the same seed: a byte-order
    mark or none, CR LF and LF ends mixed, voice-over rows and their near misses, now and then a
    blank line, and with awkward now and then a line cut short, stray bytes after the last field
    or another separator (rows not in the export form, which refuse the table)."""
    rng = random.Random(seed)
    parts = []
    if rng.random() < 0.5:
        parts.append(b"\xef\xbb\xbf")
    parts.append(HEADER)
    parts.append(rng.choice([b"\r\n", b"\n"]))
    for i in range(rows):
        r = rng.random()
        sid = rng.choice([b"UI_", b"DLG_", b"ID_CORE_VO_", b"ID_CORE_VO_", b"ID_CORE_vo_", b"ID_CORE_VO", b""])
        fields = [str(i).encode(), sid + str(i).encode(), randomfield(rng, True),
                  rng.choice([b"", b"", b"HERO", b"NPC,2"]), randomfield(rng, False), randomfield(rng, False)]
        line = quoted(fields)
        if r < 0.04:
            line = b""  # a blank line
        elif not awkward:
            pass
        elif r < 0.08:
            # Cut short, between two characters: a table must stay UTF-8.
            cut = rng.randrange(len(line))
            while cut > 0 and 0x80 <= line[cut] < 0xC0:
                cut -= 1
            line = line[:cut]
        elif r < 0.11:
            line += b"junk\",\"x"  # stray bytes after the last field
        elif r < 0.13:
            line = line.replace(b'","', b'";"')  # another separator
        parts.append(line)
        if i + 1 < rows or rng.random() < 0.7:
            parts.append(rng.choice([b"\r\n", b"\n"]))
    return b"".join(parts)


def installed(before, start, end, text):
    """The asset file's bytes before, as they must be after text is written at start with zeros
    up to end."""
    assert 0 <= start <= end <= len(before) and len(text) <= end - start
    return before[:start] + text + bytes(end - start - len(text)) + before[end:]


def difference(got, want):
    """None when the bytes are alike; else where they first differ, in words."""
    if got == want:
        return None
    at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    return (f"{len(got)} bytes found, {len(want)} expected; first difference at byte {at} (0x{at:x}): "
            f"found {got[at:at + 16]!r}, expected {want[at:at + 16]!r}")

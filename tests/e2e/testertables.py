#!/usr/bin/env python3
"""Tester's folders for the end-to-end runs of test mode: random tester's tables with awkward
lines, and the asset file a test-mode install must leave. The conversion itself is
tools/convertmodel.py, the one model that tools/check-data uses too.

  testertables.py random SEED ROWS OUT         a random tester's table with awkward lines
  testertables.py expect ASSET START END TEXT OUT
                                               the asset file as it must be after TEXT is
                                               written at START with zeros up to END
"""
import random
import sys

PIECES = ["a", "Z", "0", "9", " ", ",", ",,", "_", "\\n", "你", "好", "说", "\u3000", "é", "\t", "\r"]


def randomfield(rng, text):
    n = rng.choice([0, 0, 1, 2, 3, 5, 8, 13, 40, 200])
    s = "".join(rng.choice(PIECES + (['""'] if text else [])) for _ in range(n))
    return s.encode("utf-8")


def quoted(fields):
    return b",".join(b'"' + f + b'"' for f in fields)


def randomtable(seed, rows):
    rng = random.Random(seed)
    parts = []
    if rng.random() < 0.5:
        parts.append(b"\xef\xbb\xbf")
    parts.append(quoted([b"NumberId", b"StringId", b"Text", b"CharacterId", b"FabricEventString", b"FabricFilePath"]))
    parts.append(rng.choice([b"\r\n", b"\n"]))
    for i in range(rows):
        r = rng.random()
        sid = rng.choice([b"UI_", b"DLG_", b"ID_CORE_VO_", b"ID_CORE_VO_", b"ID_CORE_vo_", b"ID_CORE_VO", b""])
        fields = [str(i).encode(), sid + str(i).encode(), randomfield(rng, True),
                  rng.choice([b"", b"", b"HERO", b"NPC,2"]), randomfield(rng, False), randomfield(rng, False)]
        line = quoted(fields)
        if r < 0.04:
            line = b""  # a blank line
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


def main(argv):
    if argv[1] == "random":
        with open(argv[4], "wb") as f:
            f.write(randomtable(int(argv[2]), int(argv[3])))
    elif argv[1] == "expect":
        asset, start, end = argv[2], int(argv[3], 0), int(argv[4], 0)
        with open(asset, "rb") as f:
            data = bytearray(f.read())
        with open(argv[5], "rb") as f:
            text = f.read()
        assert 0 <= start <= end <= len(data) and len(text) <= end - start
        data[start:end] = text + bytes(end - start - len(text))
        with open(argv[6], "wb") as f:
            f.write(data)
    else:
        sys.exit("unknown command " + argv[1])


if __name__ == "__main__":
    main(sys.argv)

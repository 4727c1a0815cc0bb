#!/usr/bin/env python3
"""A model of the installer's conversion of a tester's table into the game's form, written apart
from the installer's own code. tools/check-data checks the project's tables with it and the
end-to-end scripts compare the program's test-mode installs with it.

usage: tools/convertmodel.py TABLE OUT    write the game's form of the tester's table TABLE

The tester's form: a header line, then rows of six fields, each in double quotes, separated by
commas, lines ended by LF or CR LF. The game's form: the game's header, then one LF-ended line
per row that is not a voice-over row (StringId starting ID_CORE_VO_), the Text of a spoken row
(one with a CharacterId) padded with blanks by a third of its length, and a Text that holds a
comma or a double quote wrapped in double quotes.
"""
import sys

HEADER = b"NumberId,StringId,Text,CharacterId,FabricEventString,FabricFilePath\n"
VO_PREFIX = b"ID_CORE_VO_"
QUOTE = ord('"')


def scan(line):
    """The six fields of a tester's line: a quote ends a field, except a doubled quote inside
    Text, which stays doubled; after a closing quote the comma and the next opening quote are
    passed over. None when the line ends before the sixth field closes."""
    fields, field, pos = [], bytearray(), 1
    while True:
        if pos >= len(line):
            return None
        c = line[pos]
        if c == QUOTE:
            if len(fields) == 2 and pos + 1 < len(line) and line[pos + 1] == QUOTE:
                field += b'""'
                pos += 2
                continue
            fields.append(bytes(field))
            if len(fields) == 6:
                return fields
            field = bytearray()
            pos += 3
            continue
        field.append(c)
        pos += 1


def convert(data):
    """The game's form (bytes) of a tester's table (bytes)."""
    out = [HEADER]
    nl = data.find(b"\n")
    if nl < 0:
        return HEADER
    lines = data[nl + 1:].split(b"\n")
    if lines[-1] == b"":
        lines.pop()  # a final LF starts no row; a last line without one is a row like the rest
    for line in lines:
        f = scan(line)
        if f is None or f[1].startswith(VO_PREFIX):
            continue
        text = f[2]
        if f[3]:
            text += b" " * (len(f[2]) // 3)
        if b'"' in text or b"," in text:
            text = b'"' + text + b'"'
        out.append(b",".join([f[0], f[1], text, f[3], f[4], f[5]]) + b"\n")
    return b"".join(out)


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: tools/convertmodel.py TABLE OUT")
    with open(argv[1], "rb") as f:
        data = f.read()
    with open(argv[2], "wb") as f:
        f.write(convert(data))


if __name__ == "__main__":
    main(sys.argv)

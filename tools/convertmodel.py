#!/usr/bin/env python3
"""A model of the installer's conversion of a tester's table into the game's form, written apart
from the installer's own code. tools/check-data checks the project's tables with it and the
end-to-end scripts compare the program's test-mode installs with it.

usage: tools/convertmodel.py TABLE OUT    write the game's form of the tester's table TABLE

The tester's form: a header line, then rows of six fields, each in double quotes, separated by
commas, lines ended by LF or CR LF. The game's form: the game's header, then one LF-ended line
per row that is not a voice-over row (StringId starting ID_CORE_VO_), the Text of a spoken row
(one with a CharacterId) padded with blanks by a third of its length, and a Text that holds a
comma or a double quote wrapped in double quotes. Rows not in that form, rows of six empty fields
and rows whose NumberId is no whole number are left out (test mode refuses a table that has
them: see check).
"""
import sys

HEADER = b"NumberId,StringId,Text,CharacterId,FabricEventString,FabricFilePath\n"
VO_PREFIX = b"ID_CORE_VO_"
QUOTE = ord('"')
BOM = b"\xef\xbb\xbf"


def records(text):
    """The rows of text as a spreadsheet reads CSV with commas: (fields, bytes, lineend, afterlf,
    quoted, exportform) for each, where a field in double quotes may hold commas, line breaks and
    doubled quotes, and a row ends at CR LF, LF or CR outside quotes. exportform: every field was
    in quotes with nothing after its closing quote, no quote but Text's doubled ones, no line
    break in a field, and the row began after an LF."""
    n, i, afterlf = len(text), 0, True
    while i < n:
        start, fields, export, quoted = i, [], afterlf, False
        while True:
            f = bytearray()
            inquotes = i < n and text[i] == QUOTE
            if inquotes:
                quoted = True
                i += 1
                while True:
                    if i >= n:
                        export = False  # the input ends inside the quotes
                        break
                    if text[i] == QUOTE:
                        if i + 1 < n and text[i + 1] == QUOTE:
                            f.append(QUOTE)
                            if len(fields) != 2:
                                export = False
                            i += 2
                            continue
                        i += 1
                        break
                    if text[i] in b"\r\n":
                        export = False
                    f.append(text[i])
                    i += 1
            bare = i
            while i < n and text[i] not in b",\r\n":
                if text[i] == QUOTE:
                    quoted = True
                f.append(text[i])
                i += 1
            if i > bare or not inquotes:
                export = False
            fields.append(bytes(f))
            if i < n and text[i] == ord(","):
                i += 1
                continue
            end = i
            if i >= n:
                lineend = True
            elif text[i] == ord("\n"):
                lineend, i = True, i + 1
            elif i + 1 < n and text[i + 1] == ord("\n"):
                lineend, i = True, i + 2
            else:
                lineend, i = i + 1 == n, i + 1  # a CR at the end of the input ends its line
            break
        yield fields, text[start:end], lineend, afterlf, quoted, export and lineend and len(fields) == 6
        afterlf = lineend


def check(data):
    """The game's form (bytes) of a tester's table (bytes), and the rows of the table that test
    mode refuses it for, as (row, kind) with kind one of "export" (not in the export form),
    "empty" (six empty fields), "number" (a NumberId that is not a whole number) and "bom" (a
    byte-order mark that is not the file's first character). Rows are numbered as a spreadsheet
    shows them, the header (the first line, whatever it holds) as row 1."""
    out, refused = [HEADER], []
    nl = data.find(b"\n")
    if BOM in data[1:nl if nl >= 0 else len(data)]:
        refused.append((1, "bom"))
    if nl < 0:
        return HEADER, refused
    row = 1
    for fields, raw, _, _, _, export in records(data[nl + 1:]):
        row += 1
        if BOM in raw:
            refused.append((row, "bom"))
        if raw == b"":
            continue
        if not export:
            refused.append((row, "export"))
            continue
        if not any(fields):
            refused.append((row, "empty"))
            continue
        if not fields[0].isdigit() or not fields[0].isascii():
            refused.append((row, "number"))
            continue
        if fields[1].startswith(VO_PREFIX):
            continue
        text = fields[2].replace(b'"', b'""')
        if fields[3]:
            text += b" " * (len(text) // 3)
        if b'"' in text or b"," in text:
            text = b'"' + text + b'"'
        out.append(b",".join([fields[0], fields[1], text, fields[3], fields[4], fields[5]]) + b"\n")
    return b"".join(out), refused


def convert(data):
    """The game's form (bytes) of a tester's table (bytes): its rows in the export form."""
    return check(data)[0]


def main(argv):
    if len(argv) != 3:
        sys.exit("usage: tools/convertmodel.py TABLE OUT")
    with open(argv[1], "rb") as f:
        data = f.read()
    with open(argv[2], "wb") as f:
        f.write(convert(data))


if __name__ == "__main__":
    main(sys.argv)

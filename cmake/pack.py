#!/usr/bin/env python3
"""Makes the release archives the same, byte for byte, on every build of a commit, and the
SHA256SUMS beside them. Called by the build's package target (cmake/package.cmake).

usage: pack.py MANIFEST

MANIFEST is a JSON file the build writes:
  sums      the SHA256SUMS to write beside the archives
  epoch     SOURCE_DATE_EPOCH: the time of every entry
  archives  [{"format": "zip" or "tar.gz", "output": the archive to write,
              "folder": the folder the entries sit in inside the archive ("" for none),
              "members": [{"source", "name", "program": bool, "text": null | "utf-8" | "utf-8-bom-crlf"}]}]

Every entry gets the same time, owner 0 and mode 0755 (programs) or 0644; entries are stored
sorted by name. A text member is checked to be UTF-8 and, for "utf-8-bom-crlf", written with a
byte-order mark and CR LF line ends (what Notepad reads right on every Windows, whatever its
code page). SHA256SUMS lists each archive and each
program in it under the name it has once unpacked beside SHA256SUMS, in the format of
sha256sum, so that `sha256sum -c SHA256SUMS` checks a download.
"""
import gzip
import hashlib
import io
import json
import os
import sys
import tarfile
import time
import zipfile


def content(member):
    with open(member["source"], "rb") as f:
        data = f.read()
    text = member.get("text")
    if text:
        try:
            decoded = data.decode("utf-8")
        except UnicodeDecodeError as e:
            sys.exit("pack.py: %s is not UTF-8: %s" % (member["source"], e))
        if text == "utf-8-bom-crlf":
            data = b"\xef\xbb\xbf" + decoded.lstrip("\ufeff").replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")
        elif text != "utf-8":
            sys.exit("pack.py: unknown text form %r" % text)
    return data


def writezip(out, entries, epoch, folder):
    # The zip format keeps local time from 1980 on, in two-second steps: the commit's time in UTC.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(out, "w") as z:
        if folder:
            info = zipfile.ZipInfo(folder + "/", date_time=stamp)
            info.create_system = 3
            info.external_attr = (0o040000 | 0o755) << 16 | 0x10  # a folder, for Unix and for Windows
            z.writestr(info, b"")
        for name, data, mode in entries:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.create_system = 3  # Unix, so that the mode below is read
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=9)


def writetargz(out, entries, epoch, folder):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as t:
        def add(name, kind, mode, data=b""):
            info = tarfile.TarInfo(name)
            info.type, info.mode, info.mtime, info.size = kind, mode, epoch, len(data)
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            t.addfile(info, io.BytesIO(data) if data else None)
        if folder:
            add(folder, tarfile.DIRTYPE, 0o755)
        for name, data, mode in entries:
            add(name, tarfile.REGTYPE, mode, data)
    # No file name in the gzip header, and the commit's time.
    with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=epoch) as g:
        g.write(raw.getvalue())


def pack(archive, epoch):
    """The bytes of one archive, and its programs as (name once unpacked, bytes)."""
    folder = archive["folder"].strip("/")
    prefix = folder + "/" if folder else ""
    entries, programs = [], []
    for member in archive["members"]:
        name = prefix + member["name"]
        data = content(member)
        entries.append((name, data, 0o755 if member.get("program") else 0o644))
        if member.get("program"):
            programs.append((name, data))
    entries.sort()

    out = io.BytesIO()
    if archive["format"] == "zip":
        writezip(out, entries, epoch, folder)
    elif archive["format"] == "tar.gz":
        writetargz(out, entries, epoch, folder)
    else:
        sys.exit("pack.py: unknown format %r" % archive["format"])
    print("%s: %d bytes, %d entries" % (archive["output"], len(out.getvalue()), len(entries) + bool(folder)))
    return out.getvalue(), sorted(programs)


def main(argv):
    if len(argv) != 2:
        sys.exit("usage: pack.py MANIFEST")
    with open(argv[1], encoding="utf-8") as f:
        m = json.load(f)
    epoch = int(m["epoch"])
    written, sums = [], []
    for archive in m["archives"]:
        data, programs = pack(archive, epoch)
        written.append((archive["output"], data))
        sums += [(os.path.basename(archive["output"]), data)] + programs
    lines = "".join("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name) for name, data in sums)
    for path, data in written + [(m["sums"], lines.encode("ascii"))]:
        part = path + ".part"
        with open(part, "wb") as f:
            f.write(data)
        os.replace(part, path)


if __name__ == "__main__":
    main(sys.argv)

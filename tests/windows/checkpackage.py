#!/usr/bin/env python3
"""Checks the release package: the program and the player's guide, readable by Notepad on
Chinese Windows (GBK, CR LF). usage: checkpackage.py ZIP EXE"""
import sys
import zipfile

zpath, exe = sys.argv[1], sys.argv[2]
problems = []
with zipfile.ZipFile(zpath) as z:
    names = sorted(z.namelist())
    if names != ["7rvk-installer.exe", "readme.txt"]:
        problems.append(f"package holds {names}")
    else:
        if z.read("7rvk-installer.exe") != open(exe, "rb").read():
            problems.append("the packaged program is not the one built")
        guide = z.read("readme.txt")
        try:
            text = guide.decode("gbk")
        except UnicodeDecodeError as e:
            problems.append(f"the guide is not GBK: {e}")
            text = ""
        if guide.count(b"\n") != guide.count(b"\r\n") or b"\n" not in guide:
            problems.append("the guide's lines do not end in CR LF")
        for word in ("7rvk-installer.exe", "Tarvessa", "（Y/N）", "还原"):
            if word not in text:
                problems.append(f"the guide does not mention {word}")
for p in problems:
    print("FAIL:", p, file=sys.stderr)
print("package:", zpath, "ok" if not problems else "FAILED")
sys.exit(1 if problems else 0)

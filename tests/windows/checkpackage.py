#!/usr/bin/env python3
"""Checks the Windows release package: the program as built and the player's guide, readable by
Notepad on Chinese Windows (GBK, CR LF), one time on every entry, and the SHA256SUMS beside the
zip checking both the zip and the unpacked program.

usage: checkpackage.py ZIP EXE FACTS (the build's generated/facts.json)"""
import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import downloadcheck  # noqa: E402
import zipfile

zpath, exe = sys.argv[1], sys.argv[2]
with open(sys.argv[3], encoding="utf-8") as f:
    facts = json.load(f)
problems = []
with zipfile.ZipFile(zpath) as z:
    infos = z.infolist()
    names = [i.filename for i in infos]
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
        for word in ("7rvk-installer.exe", "Tarvessa", "（Y/N）", "还原", facts["version_text"], "解压", "SmartScreen",
                     "更多信息", "仍要运行", "隔离", "找到游戏文件夹"):
            if word not in text:
                problems.append(f"the guide does not mention {word}")
    if len({i.date_time for i in infos}) != 1:
        problems.append(f"the entries carry different times: {[i.date_time for i in infos]}")
    for i in infos:
        mode = i.external_attr >> 16 & 0o777
        want = 0o755 if i.filename.endswith(".exe") else 0o644
        if mode != want:
            problems.append(f"{i.filename} has mode {mode:o}, not {want:o}")

# A download as a player checks it: the zip and SHA256SUMS in a folder, the zip unpacked there.
sums = os.path.join(os.path.dirname(zpath), "SHA256SUMS")
with tempfile.TemporaryDirectory() as tmp:
    shutil.copy(zpath, tmp)
    shutil.copy(sums, tmp)
    with zipfile.ZipFile(zpath) as z:
        z.extractall(tmp)
    downloadcheck.checksums(tmp, os.path.join(tmp, "SHA256SUMS"), [os.path.basename(zpath), "7rvk-installer.exe"],
                            problems)

downloadcheck.verdict(zpath, problems)

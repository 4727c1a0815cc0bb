#!/usr/bin/env python3
"""Checks the Windows release packages: the players' zip (the installer as built and the
player's guide) and the translators' zip (a folder named as the zip, holding the converter and
the digest tool as built and the testers' guide), every guide readable by Notepad on any
Windows (UTF-8 with a byte-order mark, CR LF), one time on every entry; and the SHA256SUMS beside them checking both zips
and every unpacked program.

usage: checkpackage.py ZIP EXE FACTS (the players' zip, the installer as built, the build's
       generated/facts.json; the translators' zip and programs lie beside those)"""
import json
import os
import shutil
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import downloadcheck  # noqa: E402

zpath, exe = sys.argv[1], sys.argv[2]
with open(sys.argv[3], encoding="utf-8") as f:
    facts = json.load(f)
built = os.path.dirname(os.path.abspath(exe))
problems = []


def check(path, folder, programs, words):
    """One zip: in folder (none for ""), the programs as built and readme.txt mentioning words.
    Returns the names of the programs once unpacked."""
    prefix = folder + "/" if folder else ""
    inside = [prefix + p for p in programs]
    with zipfile.ZipFile(path) as z:
        infos = z.infolist()
        names = [i.filename for i in infos]
        want = ([prefix] if folder else []) + sorted(inside + [prefix + "readme.txt"])
        if names != want:
            problems.append(f"{path} holds {names}, not {want}")
            return inside
        for p, name in zip(programs, inside):
            if z.read(name) != open(os.path.join(built, p), "rb").read():
                problems.append(f"the packaged {p} is not the one built")
        guide = z.read(prefix + "readme.txt")
        if not guide.startswith(b"\xef\xbb\xbf") or guide.startswith(b"\xef\xbb\xbf\xef\xbb\xbf"):
            problems.append(f"{path}: the guide does not begin with one UTF-8 byte-order mark: {guide[:8]!r}")
        try:
            text = guide[3:].decode("utf-8")
        except UnicodeDecodeError as e:
            problems.append(f"{path}: the guide is not UTF-8: {e}")
            text = ""
        if guide.count(b"\n") != guide.count(b"\r\n") or b"\n" not in guide:
            problems.append(f"{path}: the guide's lines do not end in CR LF")
        for word in words + [facts["version_text"]]:
            if word not in text:
                problems.append(f"{path}: the guide does not mention {word}")
        if len({i.date_time for i in infos}) != 1:
            problems.append(f"{path}: the entries carry different times: {[i.date_time for i in infos]}")
        for i in infos:
            mode = i.external_attr >> 16 & 0o777
            want = 0o755 if i.filename.endswith((".exe", "/")) else 0o644
            if mode != want:
                problems.append(f"{i.filename} has mode {mode:o}, not {want:o}")
    return inside


translators = os.path.join(os.path.dirname(zpath), facts["translator_package"])
listed = [os.path.basename(zpath), os.path.basename(translators)]
listed += check(zpath, "", facts["package_programs"],
                ["7rvk-installer.exe", "Tarvessa", "（Y/N）", "还原", "解压", "SmartScreen", "更多信息", "仍要运行", "隔离",
                 "找到游戏文件夹", "验证游戏文件的完整性", "（代码24）", "（代码25，系统错误 N）"])
listed += check(translators, os.path.basename(translators)[: -len(".zip")], facts["translator_programs"],
                ["7rvk-convert --locate", "7rvktest\\pos.txt", "English.csv", "UTF-8", "7rvk-digest", "代码15",
                 "代码16", "--all", "/?", "certutil", "验证游戏文件的完整性", facts["package"]])

# The downloads as a translator checks them: the zips and SHA256SUMS in a folder, the zips
# unpacked there side by side.
sums = os.path.join(os.path.dirname(zpath), "SHA256SUMS")
with tempfile.TemporaryDirectory() as tmp:
    for path in (zpath, translators, sums):
        shutil.copy(path, tmp)
    for path in (zpath, translators):
        with zipfile.ZipFile(path) as z:
            z.extractall(tmp)
    downloadcheck.checksums(tmp, os.path.join(tmp, "SHA256SUMS"), listed, problems)

downloadcheck.verdict(zpath, problems)

#!/usr/bin/env python3
"""Checks the Linux release packages: the players' and the translators', each one folder named
as its archive, holding the programs as built (executable once unpacked) and a guide in UTF-8,
every entry with one time and owner 0; and the SHA256SUMS beside them checking both archives
and every unpacked program.

usage: checktarball.py TARBALL PROGRAM FACTS (the players' archive, the installer as built, the
       build's generated/facts.json; the translators' archive and programs lie beside those)"""
import json
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import downloadcheck  # noqa: E402

tpath, program = sys.argv[1], sys.argv[2]
with open(sys.argv[3], encoding="utf-8") as f:
    facts = json.load(f)
built = os.path.dirname(os.path.abspath(program))
problems = []


def check(path, programs, words):
    """One archive: its folder with the programs (as built) and readme.txt mentioning words.
    Returns the names of the programs once unpacked."""
    folder = os.path.basename(path)[: -len(".tar.gz")]
    inside = [folder + "/" + p for p in programs]
    with tarfile.open(path, "r:gz") as t:
        members = t.getmembers()
        names = [m.name for m in members]
        want = [folder] + sorted(inside + [folder + "/readme.txt"])
        if names != want:
            problems.append(f"{path} holds {names}, not {want}")
            return inside
        kinds = {m.name: (m.type, m.mode) for m in members}
        for name in want:
            kind, mode = (tarfile.DIRTYPE, 0o755) if name == folder else (tarfile.REGTYPE, 0o644)
            if name in inside:
                mode = 0o755
            if kinds[name] != (kind, mode):
                problems.append(f"{name} is of type {kinds[name][0]!r} with mode {kinds[name][1]:o}, "
                                f"not {kind!r} with {mode:o}")
        for p, name in zip(programs, inside):
            if t.extractfile(name).read() != open(os.path.join(built, p), "rb").read():
                problems.append(f"the packaged {p} is not the one built")
        guide = t.extractfile(folder + "/readme.txt").read()
        try:
            text = guide.decode("utf-8")
        except UnicodeDecodeError as e:
            problems.append(f"{path}: the guide is not UTF-8: {e}")
            text = ""
        if b"\r" in guide or not guide.endswith(b"\n") or guide.startswith(b"\xef\xbb\xbf"):
            problems.append(f"{path}: the guide is not LF-ended text without a byte-order mark")
        for word in words + [facts["version_text"]]:
            if word not in text:
                problems.append(f"{path}: the guide does not mention {word}")
        if len({m.mtime for m in members}) != 1:
            problems.append(f"{path}: the entries carry different times: {sorted({m.mtime for m in members})}")
        for m in members:
            if (m.uid, m.gid) != (0, 0):
                problems.append(f"{m.name} belongs to {m.uid}:{m.gid}, not 0:0")
    return inside


translators = os.path.join(os.path.dirname(tpath), facts["translator_package"])
listed = [os.path.basename(tpath), os.path.basename(translators)]
listed += check(tpath, facts["package_programs"],
                ["./7rvk-installer", "steamapps/common/Tarvessa", "Data", "libfluidsynth", "SoundFont", "7rvktest",
                 "glibc 2.34", "Ubuntu 22.04", "libgcc_s.so.1", "找到游戏文件夹", "验证游戏文件的完整性", "（代码24）"])
listed += check(translators, facts["translator_programs"],
                ["7rvk-convert --locate", "7rvktest/pos.txt", "English.csv", "UTF-8", "7rvk-digest", "代码15",
                 "代码16", "--all", "验证游戏文件的完整性", facts["package"]])

# The downloads as a translator unpacks and checks them: with the system's tar, beside SHA256SUMS.
sums = os.path.join(os.path.dirname(tpath), "SHA256SUMS")
with tempfile.TemporaryDirectory() as tmp:
    for path in (tpath, translators, sums):
        shutil.copy(path, tmp)
    for path in (tpath, translators):
        p = subprocess.run(["tar", "-xzf", os.path.basename(path)], cwd=tmp, capture_output=True, text=True)
        if p.returncode != 0:
            problems.append(f"tar cannot unpack {path}: " + p.stderr.strip())
    for name in listed[2:]:
        unpacked = os.path.join(tmp, name)
        if not os.access(unpacked, os.X_OK) or open(unpacked, "rb").read() != open(
                os.path.join(built, os.path.basename(name)), "rb").read():
            problems.append(f"the unpacked {name} is not the executable built")
    downloadcheck.checksums(tmp, os.path.join(tmp, "SHA256SUMS"), listed, problems)

downloadcheck.verdict(tpath, problems)

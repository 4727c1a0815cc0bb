#!/usr/bin/env python3
"""Checks the Linux release package: one folder named as the archive, holding the program as
built (executable once unpacked) and the player's guide in UTF-8, every entry with one time and
owner 0, and the SHA256SUMS beside the archive checking both the archive and the unpacked
program.

usage: checktarball.py TARBALL PROGRAM FACTS (the build's generated/facts.json)"""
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
folder = os.path.basename(tpath)[: -len(".tar.gz")]
problems = []
built = open(program, "rb").read()

with tarfile.open(tpath, "r:gz") as t:
    members = t.getmembers()
    names = [m.name for m in members]
    want = [folder, folder + "/7rvk-installer", folder + "/readme.txt"]
    if names != want:
        problems.append(f"package holds {names}, not {want}")
    else:
        kinds = {m.name: (m.type, m.mode) for m in members}
        for name, kind, mode in ((folder, tarfile.DIRTYPE, 0o755), (want[1], tarfile.REGTYPE, 0o755),
                                 (want[2], tarfile.REGTYPE, 0o644)):
            if kinds[name] != (kind, mode):
                problems.append(f"{name} is of type {kinds[name][0]!r} with mode {kinds[name][1]:o}, "
                                f"not {kind!r} with {mode:o}")
        if t.extractfile(want[1]).read() != built:
            problems.append("the packaged program is not the one built")
        guide = t.extractfile(want[2]).read()
        try:
            text = guide.decode("utf-8")
        except UnicodeDecodeError as e:
            problems.append(f"the guide is not UTF-8: {e}")
            text = ""
        if b"\r" in guide or not guide.endswith(b"\n") or guide.startswith(b"\xef\xbb\xbf"):
            problems.append("the guide is not LF-ended text without a byte-order mark")
        for word in ("./7rvk-installer", "steamapps/common/Tarvessa", "Data", "libfluidsynth", "SoundFont",
                     "7rvktest", facts["version_text"], "glibc 2.34", "Ubuntu 22.04", "libgcc_s.so.1",
                     "找到游戏文件夹"):
            if word not in text:
                problems.append(f"the guide does not mention {word}")
    if len({m.mtime for m in members}) != 1:
        problems.append(f"the entries carry different times: {sorted({m.mtime for m in members})}")
    for m in members:
        if (m.uid, m.gid) != (0, 0):
            problems.append(f"{m.name} belongs to {m.uid}:{m.gid}, not 0:0")

# A download as a player unpacks and checks it: with the system's tar, beside SHA256SUMS.
sums = os.path.join(os.path.dirname(tpath), "SHA256SUMS")
with tempfile.TemporaryDirectory() as tmp:
    shutil.copy(tpath, tmp)
    shutil.copy(sums, tmp)
    p = subprocess.run(["tar", "-xzf", os.path.basename(tpath)], cwd=tmp, capture_output=True, text=True)
    unpacked = os.path.join(tmp, folder, "7rvk-installer")
    if p.returncode != 0:
        problems.append("tar cannot unpack it: " + p.stderr.strip())
    elif not os.access(unpacked, os.X_OK) or open(unpacked, "rb").read() != built:
        problems.append("the unpacked program is not the executable built")
    downloadcheck.checksums(tmp, os.path.join(tmp, "SHA256SUMS"), [os.path.basename(tpath), want[1]], problems)

downloadcheck.verdict(tpath, problems)

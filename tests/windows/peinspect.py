#!/usr/bin/env python3
"""Inspects the Windows program as a player's system would load it: its resources (type,
number, language, bytes), its manifest and its version record, against the facts of the build
that made it. (What it imports is imports.py's to check.)

Each of the three programs is checked for what it carries: the installer its data, manifest,
icon and version record; a translator's tool (7rvk-convert, 7rvk-digest) no data and no manifest,
the same icon and a version record of its own.

usage: peinspect.py EXE FACTS ICON (the build's generated/facts.json, res/icon.ico)"""
import json
import os
import struct
import sys

exe = sys.argv[1]
program = os.path.basename(exe)[: -len(".exe")]
DESCRIPTIONS = {
    "7rvk-installer": "《塔维萨》7RVK简体中文汉化包安装程序",
    "7rvk-convert": "《塔维萨》7RVK汉化测试表格的检查、转换与修复工具",
    "7rvk-digest": "《塔维萨》游戏文件摘要工具（按7RVK汉化包安装程序的方式计算MD5）",
}
installer = program == "7rvk-installer"
with open(sys.argv[2], encoding="utf-8") as f:
    facts = json.load(f)
version = facts["version_text"]
iconfile = open(sys.argv[3], "rb").read()
data = open(exe, "rb").read()
problems = []


def u16(o): return struct.unpack_from("<H", data, o)[0]
def u32(o): return struct.unpack_from("<I", data, o)[0]


pe = u32(0x3C)
assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
nsections = u16(pe + 6)
optsize = u16(pe + 20)
opt = pe + 24
assert u16(opt) == 0x20B, "not a 64-bit program"
datadirs = opt + 112
sections = []
for i in range(nsections):
    s = opt + optsize + 40 * i
    sections.append((u32(s + 12), u32(s + 8), u32(s + 20)))  # rva, size, file offset


def offset(rva):
    for start, size, raw in sections:
        if start <= rva < start + max(size, 1):
            return raw + rva - start
    raise ValueError(f"rva {rva:#x} outside every section")


# Resources: type -> name -> language -> data.
if u32(datadirs + 16) == 0:
    print(f"FAIL: {exe} carries no resources at all", file=sys.stderr)
    sys.exit(1)
rsrc = offset(u32(datadirs + 16))


def entries(table):
    named, ids = u16(table + 12), u16(table + 14)
    for i in range(named + ids):
        e = table + 16 + 8 * i
        name, target = u32(e), u32(e + 4)
        if name & 0x80000000:
            n = rsrc + (name & 0x7FFFFFFF)
            key = data[n + 2:n + 2 + 2 * u16(n)].decode("utf-16-le")
        else:
            key = name
        yield key, target


found = {}
for rtype, t in entries(rsrc):
    for name, n in entries(rsrc + (t & 0x7FFFFFFF)):
        for lang, leaf in entries(rsrc + (n & 0x7FFFFFFF)):
            d = rsrc + leaf
            found[(rtype, name, lang)] = data[offset(u32(d)):offset(u32(d)) + u32(d + 4)]

expected = {facts["res_" + kind]: facts[path] for kind, path in
            (("english", "english_csv"), ("banner", "banner_txt"), ("chinese", "chinese_csv"), ("tune", "tune_mid"))}
if not installer:
    expected = {}
    data_resources = sorted(k for k in found if k[0] == "TXT")
    if data_resources:
        problems.append(f"a tool carries data resources: {data_resources}")
for num, path in expected.items():
    want = open(path, "rb").read()
    got = found.get(("TXT", num, 2052))
    if got is None:
        problems.append(f"no resource TXT {num} in language 2052")
    elif got != want:
        problems.append(f"resource TXT {num} differs from {path} ({len(got)} bytes, {len(want)} expected)")
    else:
        print(f"TXT {num} (2052): {len(got)} bytes, equal to {path}")

# The version numbers of project(), in the manifest and in the version record's fixed part.
numbers = facts["version_numbers"]
dotted = ".".join(str(n) for n in numbers)

manifest = [v for (t, _, _), v in found.items() if t == 24]
if not installer:
    if manifest:
        problems.append("a tool carries a manifest")
elif len(manifest) != 1 or b'level="asInvoker"' not in manifest[0]:
    problems.append("no manifest that asks for asInvoker")
elif f'version="{dotted}"'.encode() not in manifest[0]:
    problems.append(f"the manifest does not name version {dotted}")
else:
    print(f"manifest: asInvoker, version {dotted}")

versions = [v for (t, _, _), v in found.items() if t == 16]
if len(versions) != 1 or version.encode("utf-16-le") not in versions[0]:
    problems.append(f"no version record carrying {version}")
else:
    record = versions[0]
    fixed = record.find(struct.pack("<I", 0xFEEF04BD))
    if fixed < 0:
        problems.append("the version record has no fixed file information")
    else:
        fms, fls, pms, pls = struct.unpack_from("<4I", record, fixed + 8)
        got = [fms >> 16, fms & 0xFFFF, fls >> 16, fls & 0xFFFF]
        product = [pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF]
        if got != numbers or product != numbers:
            problems.append(f"the version record's numbers are {got} and {product}, not {numbers}")
        else:
            print(f"version record: {version}, {dotted}")



def versionblocks(record, at=0, end=None):
    """The blocks of a version record: (key, value bytes, value type, children) each."""
    end = len(record) if end is None else end
    while at + 6 <= end:
        length, valuelength, vtype = struct.unpack_from("<HHH", record, at)
        if length == 0:
            break
        k = at + 6
        key_end = k
        while record[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = record[k:key_end].decode("utf-16-le")
        v = (key_end + 2 + 3) & ~3
        vbytes = valuelength * 2 if vtype == 1 else valuelength
        value = record[v:v + vbytes]
        children = (v + vbytes + 3) & ~3
        yield key, value, vtype, list(versionblocks(record, children, at + length))
        at = (at + length + 3) & ~3


# The texts of the version record, in Chinese as the player's Windows shows them in the file's
# properties.
if len(versions) == 1:
    strings = {}
    for _, _, _, top in versionblocks(versions[0]):
        for name, _, _, tables in top:
            if name == "StringFileInfo":
                for table, _, _, entries_ in tables:
                    for key, value, _, _ in entries_:
                        strings[(table, key)] = value.decode("utf-16-le").rstrip("\0")
    wanted = {
        "CompanyName": "7RVK汉化组",
        "FileDescription": DESCRIPTIONS[program],
        "ProductName": "《塔维萨》7RVK简体中文汉化包",
        "LegalCopyright": "版权所有 © 7RVK汉化组",
        "FileVersion": version,
        "ProductVersion": version,
        "OriginalFilename": program + ".exe",
    }
    if not installer:
        wanted["InternalName"] = program
    for key, want in wanted.items():
        got = strings.get(("080403a8", key))
        if got != want:
            problems.append(f"the version record's {key} is {got!r}, not {want!r}")
    if not any(p.startswith("the version record's") for p in problems):
        print("version texts:", ", ".join(f"{k}={strings[('080403a8', k)]}" for k in ("CompanyName", "ProductName")))

# The icon: one group, the first, whose images are those of the icon file, size for size.
groups = sorted((name, lang, v) for (t, name, lang), v in found.items() if t == 14)
icons = {name: v for (t, name, _), v in found.items() if t == 3}
count = struct.unpack_from("<H", iconfile, 4)[0]
wantimages = []
for i in range(count):
    w, _, _, _, _, bits, size, at = struct.unpack_from("<BBBBHHII", iconfile, 6 + 16 * i)
    wantimages.append((w or 256, bits, iconfile[at:at + size]))
if len(groups) != 1:
    problems.append(f"{len(groups)} icon groups, not one")
else:
    group = groups[0][2]
    n = struct.unpack_from("<H", group, 4)[0]
    got = []
    for i in range(n):
        w, _, _, _, _, bits, size, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        got.append((w or 256, bits, icons.get(ident, b"")))
    if got != wantimages:
        problems.append("the icon's images are not those of " + sys.argv[3] +
                        f" (sizes {[g[0] for g in got]}, expected {[w[0] for w in wantimages]})")
    else:
        print("icon:", ", ".join(f"{w}x{w}" for w, _, _ in got), "equal to", sys.argv[3])

for p in problems:
    print("FAIL:", p, file=sys.stderr)
sys.exit(1 if problems else 0)

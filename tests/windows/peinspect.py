#!/usr/bin/env python3
"""Inspects the Windows program as a player's system would load it: its resources (type,
number, language, bytes), its manifest and its version record, against the facts of the build
that made it. (What it imports is imports.py's to check.)

usage: peinspect.py EXE FACTS (the build's generated/facts.json)"""
import json
import struct
import sys

exe = sys.argv[1]
with open(sys.argv[2], encoding="utf-8") as f:
    facts = json.load(f)
version = facts["version_text"]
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
if len(manifest) != 1 or b'level="asInvoker"' not in manifest[0]:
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

for p in problems:
    print("FAIL:", p, file=sys.stderr)
sys.exit(1 if problems else 0)

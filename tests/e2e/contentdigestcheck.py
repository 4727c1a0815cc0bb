#!/usr/bin/env python3
"""contentdigest.py gives every file the MD5 digest of its own bytes, however it is stored and
whatever it was asked for before: files alike in content but not in holes share one computed
digest; a byte changed anywhere (in a hole, in the last short block, at the end) is another
content. Usage: contentdigestcheck.py SOURCE_DIR"""
import hashlib
import os
import subprocess
import sys
import tempfile

tool = os.path.join(sys.argv[1], "tests", "e2e", "contentdigest.py")
failures = []


def sparse(path, size, writes):
    """A file of $size bytes, holes but for the (offset, bytes) writes."""
    with open(path, "wb") as f:
        f.truncate(size)
        for at, data in writes:
            f.seek(at)
            f.write(data)


def dense(path, like):
    with open(like, "rb") as f, open(path, "wb") as g:
        g.write(f.read())


with tempfile.TemporaryDirectory() as work:
    cache = os.path.join(work, "cache")
    size = 64 << 20
    base = [(0, b"head"), (5 << 20, os.urandom(9000)), (size - 10, b"0123456789")]
    cases = {
        "sparse": (size, base),
        "also sparse": (size, base),
        "byte in a hole": (size, base + [(40 << 20, b"\x01")]),
        "byte in the last block": (size, base[:2] + [(size - 10, b"0123456788")]),
        "one byte longer": (size + 1, base),
        "the same bytes elsewhere": (size, [(4096, b"head")] + base[1:]),
        "zeros written, not holes": (size, base + [(20 << 20, bytes(1 << 20))]),
        "short": (4097, [(4096, b"x")]),
        "empty": (0, []),
    }
    for name, (length, writes) in cases.items():
        sparse(os.path.join(work, name), length, writes)
    dense(os.path.join(work, "dense"), os.path.join(work, "sparse"))

    names = sorted(os.listdir(work))  # the cache comes with the first digest
    for name in names + names:  # the second time every digest comes from the cache
        path = os.path.join(work, name)
        want = hashlib.md5(open(path, "rb").read()).hexdigest().upper()
        got = subprocess.run([sys.executable, tool, path, cache], capture_output=True, text=True).stdout.strip()
        if got != want:
            failures.append("%s: %s, expected %s" % (name, got, want))

    # sparse, also sparse, dense and "zeros written" hold the same bytes: one content among them.
    contents = len([n for n in os.listdir(cache) if "." not in n])
    if contents != len(names) - 3:
        failures.append("%d contents kept for %d files of which 4 are alike" % (contents, len(names)))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)

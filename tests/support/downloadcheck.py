"""What both release packages' checks share: a download checked as a player checks it, with
SHA256SUMS beside it, and the verdict."""
import os
import subprocess
import sys


def checksums(folder, sums, names, problems):
    """SHA256SUMS (copied into folder, where the download lies unpacked) must list exactly names
    and check every one of them."""
    listed = open(sums, encoding="ascii").read().split("\n")[:-1]
    if sorted(line.split("  ", 1)[1] for line in listed) != sorted(names):
        problems.append(f"SHA256SUMS lists {listed}")
    p = subprocess.run(["sha256sum", "--strict", "-c", os.path.basename(sums)], cwd=folder, capture_output=True,
                       text=True)
    if p.returncode != 0:
        problems.append("sha256sum -c SHA256SUMS fails: " + (p.stdout + p.stderr).strip())


def verdict(path, problems):
    for p in problems:
        print("FAIL:", p, file=sys.stderr)
    print("package:", path, "ok" if not problems else "FAILED")
    sys.exit(1 if problems else 0)

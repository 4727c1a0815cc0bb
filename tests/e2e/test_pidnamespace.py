"""The installer in a PID namespace of its own whose /proc is still the one outside it (unshare
--pid without a /proc of its own, a sandbox that shares the host's /proc): there its own number
is not the one /proc lists it by. The look for other processes that hold the game file must
still know itself, or it finds its own descriptor and refuses every write as in use."""
import os
import shutil
import subprocess

import pytest

INNAMESPACE = ["unshare", "--pid", "--fork"]


def namespaced():
    """The launcher that runs a program in a new PID namespace with the outer /proc, skipping
    the case where that cannot be had (not root, no unshare, a container that forbids it).
    Checked to be such a namespace: inside, the program is process 1 while /proc/self names
    another number, the one the outer /proc knows it by."""
    if os.geteuid() != 0:
        pytest.skip("a PID namespace of its own needs root")
    if not shutil.which("unshare"):
        pytest.skip("no unshare")
    seen = subprocess.run(INNAMESPACE + ["sh", "-c", 'echo "$$"; exec readlink /proc/self'],
                          capture_output=True, text=True, timeout=30)
    if seen.returncode != 0:
        pytest.skip(f"no PID namespace to be had here: {seen.stderr.strip()}")
    inside, outside = seen.stdout.split()
    assert inside == "1", f"not the first process of a namespace of its own: {inside}"
    assert outside != "1", "the namespace has a /proc of its own: nothing would be tested"
    return INNAMESPACE


@pytest.mark.posix
def test_installer_in_a_pid_namespace_does_not_hold_itself(game, run, console, facts):
    """The install goes through: the installer's own hold on the game file is not taken for
    another program's."""
    launcher = namespaced()
    g = game()
    r = run(g, "1\n", launcher=launcher)
    assert console("（7rvk-installer）占用") not in r.out, "the installer was refused by its own hold on the file"
    assert console("（代码20") not in r.out, "the game file was told as in use"
    assert r.status == 0
    assert console("@texts/done") in r.out
    assert r.asset.digest == facts.restore_digest, "not installed"

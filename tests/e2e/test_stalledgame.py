"""A game folder on a mount that stops answering while the installer reads the game file for its
check, as a network drive whose connection is gone or a FUSE server gone quiet does: the player
is told within the bound that the disk does not answer (code 28) instead of waiting for good, and
nothing is written; Ctrl-C ends the run at any time. The mount is the tests' own FUSE server
(tests/support/stallfs), as in test_stalled.py; needs root and /dev/fuse.

The call that the server took and never answers waits in the kernel, where not even the
process's end frees it: the installer's last thread goes only with the mount's answer (here, the
server's end). What the player sees is the run ending: the message, the exit prompt, the key."""
import signal
import time

import pytest

from endtoend import sparsecopy
import test_stalled

pytestmark = pytest.mark.posix

stallfs = test_stalled.stallfs  # the mounts' fixture

MENU = "\t键入相应的选项编号并回车："
BOUND = 15  # seconds the installer gives its disk to answer a call


def gameon(nas, standin, facts):
    """The stand-in game in the mount's files: the run is started in the mount."""
    facts.asset(nas.files).parent.mkdir()
    sparsecopy(standin, facts.asset(nas.files))


def inmount(nas):
    """The words that start the installer in the mount's namespace with the mount as its working
    folder (entered once the namespace is, where the mount is there to enter)."""
    return nas.enter("/") + ["sh", "-c", 'cd "$0" && exec "$@"', str(nas.point)]


def stallwhilereading(nas, r):
    """The mount stops answering once the digest's reading has begun (the dedication's reads)."""
    time.sleep(1.0)
    assert r.proc.poll() is None, "the run ended before the mount stopped answering"
    nas.stall()


def test_a_digest_that_stops_is_told_within_the_bound(stallfs, standin, start, console, facts):
    nas = stallfs("nas")
    gameon(nas, standin, facts)
    began = time.monotonic()
    r = start(nas.point, launcher=inmount(nas))
    stallwhilereading(nas, r)
    assert r.waitfor(MENU, timeout=6.5 + BOUND + 20), "no menu: the dedication waited on the mount"
    r.send("1\n")
    told = console("@texts/message-28", "（代码28）", "@texts/exit-prompt")
    assert r.waitfor(told, timeout=BOUND + 20), "the disk that stopped answering was never told"
    waited = time.monotonic() - began
    # Two bounds at most: the read the dedication was waiting on, then the check's own.
    assert waited < 6.5 + 2 * BOUND + 20, f"told only after {waited:.0f} s"
    assert console("@texts/done") not in r.sofar()
    nas.end()  # the call left behind comes back; the process's last thread goes with it
    r = r.finish(30)
    assert r.status == 1


def test_ctrl_c_while_the_disk_does_not_answer_ends_the_run(stallfs, standin, start, console, facts):
    """The check waits on the mount after the choice: Ctrl-C ends the run then and there, by the
    signal (a run that took no interrupt would go on to a message once the mount was gone)."""
    nas = stallfs("nas")
    gameon(nas, standin, facts)
    r = start(nas.point, launcher=inmount(nas))  # nsenter and sh run the installer in their place
    assert r.waitfor(MENU, timeout=60), "the menu never came"
    nas.stall()
    r.send("1\n")
    assert r.waitfor(console("@texts/checking"), timeout=30)
    time.sleep(1.0)
    r.proc.send_signal(signal.SIGINT)
    time.sleep(2.0)
    nas.end()
    r = r.finish(30)
    assert r.status == -signal.SIGINT, f"status {r.status}: Ctrl-C did not end the run"
    assert console("@texts/message-28") not in r.out
    assert console("@texts/message-25") not in r.out

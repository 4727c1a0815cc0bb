"""A game folder on a mount that stops answering while the installer reads the game file for its
check, as a network drive whose connection is gone or a FUSE server gone quiet does: the player
is told within the bound that the disk does not answer (code 28) instead of waiting for good, and
nothing is written; Ctrl-C ends the run at any time. The mount is the tests' own FUSE server
(tests/support/stallfs), as in test_stalled.py; needs root and /dev/fuse.

The mount stops by itself at the first read that goes past a mark part-way through the game file
(stallfs --stall-after): before the choice nothing but the digest reads that file, which it
cannot digest whole without that read, so it is the digest that stops, mid-file, however fast
the machine reads and whenever the installer opens the file.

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
STALLAT = 64 << 20  # bytes of the game file the mount gives before it stops: a part of the file


def gameon(nas, standin, facts):
    """The stand-in game in the mount's files: the run is started in the mount."""
    facts.asset(nas.files).parent.mkdir()
    sparsecopy(standin, facts.asset(nas.files))


def inmount(nas):
    """The words that start the installer in the mount's namespace with the mount as its working
    folder (entered once the namespace is, where the mount is there to enter)."""
    return nas.enter("/") + ["sh", "-c", 'cd "$0" && exec "$@"', str(nas.point)]


def digeststops(nas, r, facts):
    """Waits for the mount to stop at the digest's read past its first STALLAT bytes of the game
    file, and gives the moment the case saw it. The read held must be the game file's, inside
    the file: the digest has stopped mid-file, with the run still on."""
    nas.expect(b"stalled", timeout=30)
    seen = time.monotonic()
    held = [line[5:].decode() for line in nas.said.splitlines() if line.startswith(b"held ")]
    assert held, f"the mount stopped without a read held (it said {nas.said!r})"
    path, offset, served = held[0].rsplit(" ", 2)
    size = facts.asset(nas.files).stat().st_size
    print(f"\nthe mount held the read of {path} at {int(offset)} of {size} bytes, "
          f"{int(served)} bytes served before it")
    assert path == "/" + facts.asset().as_posix(), f"the read held is {path}'s, not the game file's"
    assert int(offset) <= STALLAT < size, f"the read held starts at {offset}: not part-way through the file"
    assert r.proc.poll() is None, "the run ended before the digest's read was held"
    return seen


def mainthread(pid):
    """The state letter of the process's main thread (S or D while it waits)."""
    with open(f"/proc/{pid}/task/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def test_a_digest_that_stops_is_told_within_the_bound(stallfs, standin, start, console, facts):
    nas = stallfs("nas", stallafter=STALLAT)
    gameon(nas, standin, facts)
    r = start(nas.point, launcher=inmount(nas))
    stopped = digeststops(nas, r, facts)
    # Nothing waits on the digest before the choice: the menu comes after the dedication.
    assert r.waitfor(MENU, timeout=6.5 + 10), "no menu: the dedication waited on the mount"
    r.send("1\n")
    told = console("@texts/message-28", "（代码28）", "@texts/exit-prompt")
    assert r.waitfor(told, timeout=BOUND + 20), "the disk that stopped answering was never told"
    waited = time.monotonic() - stopped
    print(f"told {waited:.1f} s after the digest's read was held")
    # The bound runs from the digest's held read, not from the choice some 6.5 s later: a check
    # that waited on a call of its own after the choice (as once the digest is whole) would tell
    # only a bound after the choice.
    assert waited < BOUND + 4, f"told only {waited:.1f} s after the digest's read was held"
    assert console("@texts/done") not in r.sofar()
    nas.end()  # the call left behind comes back; the process's last thread goes with it
    r = r.finish(30)
    assert r.status == 1


def test_ctrl_c_while_the_disk_does_not_answer_ends_the_run(stallfs, standin, start, console, facts):
    """The check waits on the digest's held read after the choice: Ctrl-C ends the run then and
    there, by the signal (a run that took no interrupt would go on to a message once the bound
    had passed or the mount was gone)."""
    nas = stallfs("nas", stallafter=STALLAT)
    gameon(nas, standin, facts)
    r = start(nas.point, launcher=inmount(nas))  # nsenter and sh run the installer in their place
    stopped = digeststops(nas, r, facts)
    assert r.waitfor(MENU, timeout=60), "the menu never came"
    r.send("1\n")
    assert r.waitfor(console("@texts/checking"), timeout=30)
    # Past the checking line the main thread has nothing to wait for but the check.
    assert test_stalled.until(lambda: mainthread(r.pid) in ("S", "D"), 10), "the check never waited"
    signalled = time.monotonic() - stopped
    r.proc.send_signal(signal.SIGINT)
    # The run ends then and there, all but the thread whose read the mount holds: its main
    # thread is a zombie until that one goes with the mount.
    ended = test_stalled.until(lambda: mainthread(r.pid) == "Z", 5)
    nas.end()
    r = r.finish(30)
    assert signalled < BOUND - 2, f"the signal came {signalled:.1f} s after the read was held: the wait was over"
    assert r.status == -signal.SIGINT, f"status {r.status}: Ctrl-C did not end the run"
    assert ended, "the run ended by the signal only once the mount was gone"
    assert console("@texts/message-28") not in r.out
    assert console("@texts/message-25") not in r.out

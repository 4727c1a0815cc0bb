"""Mounts that stop answering, as a dead sshfs, NFS or SMB share does: a FUSE server of the
tests' own (tests/support/stallfs) that answers nothing from a moment on. Neither a library on
such a mount nor a file another process holds there may stop the run: it goes on and installs in
the healthy folder.

Each mount lives in a mount namespace of its own, made for it (unshare -m) and entered by the
runs that must see it (nsenter), so that no mount is left behind on the machine: the server is
killed at the end of the case whatever its outcome, which ends every call still waiting on the
mount, and the namespace goes with its last process. Needs root and /dev/fuse, as CI has them."""
import ctypes
import os
import select
import signal
import subprocess
import time

import pytest

import endtoend

pytestmark = pytest.mark.posix


def diewithparent():
    """In the child: killed when the case's process goes, so a server never outlives a run that
    was itself killed."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class mount:
    """One stallfs mount: .point (what it serves at), .files (what it serves), .enter(folder)
    (the words that start a command in its namespace, in folder), .stall(), and processes of the
    case's own that hold files there (.hold)."""

    def __init__(self, server, files, point, stalled):
        self.files, self.point = files, point
        self.proc = subprocess.Popen(
            ["unshare", "-m", "--propagation", "private", server, *(["--stalled"] if stalled else []), str(files),
             str(point)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=diewithparent)
        self.holders = []
        self.expect(b"mounted")

    def expect(self, line, timeout=20):
        """Waits for the server to say line."""
        deadline = time.monotonic() + timeout
        said = b""
        while line + b"\n" not in said:
            left = deadline - time.monotonic()
            if left <= 0 or self.proc.poll() is not None:
                err = self.proc.stderr.read() if self.proc.poll() is not None else b""
                raise AssertionError(f"stallfs never said {line!r} (said {said!r}; {err!r})")
            if select.select([self.proc.stdout], [], [], left)[0]:
                said += os.read(self.proc.stdout.fileno(), 4096)

    def enter(self, folder):
        return ["nsenter", f"--mount=/proc/{self.proc.pid}/ns/mnt", f"--wd={folder}", "--"]

    def stall(self):
        self.proc.send_signal(signal.SIGUSR1)
        self.expect(b"stalled")

    def hold(self, path):
        """A process that holds path open (as a shell's 3< does) until the case ends."""
        p = subprocess.Popen(self.enter("/") + ["sh", "-c", 'exec 3<"$1" && echo held && exec sleep 600', "sh",
                                                str(path)], stdout=subprocess.PIPE, preexec_fn=diewithparent)
        self.holders.append(p)
        assert p.stdout.readline() == b"held\n", f"the holder of {path} never held it"
        return p

    def end(self):
        # The server first: its end fails every call waiting on the mount, the holders' last
        # close among them.
        for p in [self.proc] + self.holders:
            if p.poll() is None:
                p.kill()
            p.wait()


@pytest.fixture
def stallfs(tmp_path, program):
    """stallfs(name, stalled=False) -> mount: a FUSE mount at tmp_path/name serving the folder
    tmp_path/name.files, answering until its .stall() (stalled: never after it is mounted)."""
    server = os.path.join(os.path.dirname(program.installer), "tests", "support", "stallfs")
    if not os.path.exists("/dev/fuse") or os.geteuid() != 0:
        pytest.skip("no FUSE here: needs /dev/fuse and root")
    if not os.access(server, os.X_OK):
        pytest.skip(f"no {server}: the build found no libfuse3 (tools/install-deps installs it)")
    made = []

    def make(name, stalled=False):
        files, point = tmp_path / (name + ".files"), tmp_path / name
        files.mkdir()
        point.mkdir()
        m = mount(server, files, point, stalled)
        made.append(m)
        return m

    yield make
    for m in made:
        m.end()


def ended(r, m, within=60):
    """The result of the run r, which must end within its time although m has stopped
    answering. A run that waits on m is freed by m's end (the server killed), then fails the
    case: without that, a process waiting in the kernel could not even be killed."""
    deadline = time.monotonic() + within
    while r.proc.poll() is None and time.monotonic() < deadline:
        time.sleep(0.1)
    if r.proc.poll() is None:
        m.end()
        r.finish(60)
        pytest.fail(f"the run waited on the mount that stopped answering: not ended within {within} s")
    return r.finish(30)


def librarylist(*paths):
    """A libraryfolders.vdf as Steam writes it, naming the paths."""
    blocks = "".join(f'\t"{i}"\n\t{{\n\t\t"path"\t\t"{p}"\n\t}}\n' for i, p in enumerate(paths))
    return '"libraryfolders"\n{\n' + blocks + "}\n"


def steamhome(runenv, *libraries):
    """The run's home with the native Steam, its list naming the libraries."""
    steam = os.path.join(runenv["HOME"], ".local", "share", "Steam")
    os.makedirs(os.path.join(steam, "steamapps"))
    with open(os.path.join(steam, "steamapps", "libraryfolders.vdf"), "w", encoding="utf-8") as f:
        f.write(librarylist(*libraries))


def test_a_library_that_stops_answering_is_passed_over(tmp_path, game, start, console, stallfs, runenv, facts,
                                                      digest):
    """The list names a healthy library that holds the game, then one on a mount that answers
    nothing: the healthy game is offered within the dedication's time, and installed."""
    nas = stallfs("nas", stalled=True)
    healthy = tmp_path / "library"
    folder = game("library/steamapps/common/Tarvessa")
    steamhome(runenv, healthy, nas.point)
    work = game("work", asset=False)
    r = ended(start(work, "y\n1\n", launcher=nas.enter(work)), nas)
    assert r.status == 0
    assert console(f"找到游戏文件夹：{folder}\n") in r.out
    assert console("@texts/done") in r.out
    asset = folder / "Data" / "sharedassets0.assets"
    assert endtoend.installed(asset, facts), "the healthy library's game does not hold the whole table"
    if facts.standin_digests:
        assert digest(asset) == facts.restore_digest, "the healthy library's game is not as an install leaves it"


def test_a_library_that_stops_answering_is_named(tmp_path, game, start, console, stallfs, runenv):
    """Nothing found elsewhere: the list of places looked at names the stalled library as not
    answering, and the run ends with the no-game message."""
    nas = stallfs("nas", stalled=True)
    steamhome(runenv, nas.point)
    work = game("work", asset=False)
    r = ended(start(work, "", launcher=nas.enter(work)), nas)
    assert r.status == 1
    assert console(f"\t{nas.point}/steamapps/common/Tarvessa（没有响应，已跳过）\n") in r.out
    assert console("没有找到游戏文件Data\\sharedassets0.assets。") in r.out


def test_a_file_held_on_a_mount_that_stops_answering_stops_nothing(tmp_path, game, start, console, stallfs, digest,
                                                                  standin, facts):
    """Another process holds a file on the mount when it stops answering: the look for the
    game file's holders reads only what the kernel says of that process, so the install in a
    normal game folder goes on."""
    nas = stallfs("nas")
    (nas.files / "save.dat").write_bytes(b"a saved game")
    nas.hold(nas.point / "save.dat")
    nas.stall()
    g = game()
    r = ended(start(g, "1\n"), nas)
    assert r.status == 0
    assert console("@texts/checking") in r.out
    assert console("@texts/done") in r.out
    assert r.asset.digest != digest(standin), "the game file was not written"

"""Mounts that stop answering, as a dead sshfs, NFS or SMB share does: a FUSE server of the
tests' own (tests/support/stallfs) that answers nothing from a moment on. Neither a library on
such a mount nor a file another process holds there may stop the run: it goes on and installs in
the healthy folder.

Each look of the search is a probe, the program started again in a process group of its own;
the run is started in a session of its own, which its probes keep, so that the processes of a run
are those of its session however their parents have changed. A probe that does not answer is
killed and reaped, and an interrupt ends every probe with the run: none stays behind but the one
whose request the mount's server has taken, which the kernel holds until the server answers or
ends (it is killed already, and goes with the server).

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
    (the words that start a command in its namespace, in folder), .stall(), .said (all the
    server has said), and processes of the case's own that hold files there (.hold)."""

    def __init__(self, server, files, point, stalled, stallafter=None):
        self.files, self.point = files, point
        how = ["--stalled"] if stalled else ["--stall-after", str(stallafter)] if stallafter is not None else []
        self.proc = subprocess.Popen(
            ["unshare", "-m", "--propagation", "private", server, *how, str(files), str(point)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=diewithparent)
        self.holders = []
        self.said = b""
        self.expect(b"mounted")

    def expect(self, line, timeout=20):
        """Waits for the server to say line (at once when it has said it already)."""
        deadline = time.monotonic() + timeout
        while line + b"\n" not in self.said:
            left = deadline - time.monotonic()
            if left <= 0 or self.proc.poll() is not None:
                err = self.proc.stderr.read() if self.proc.poll() is not None else b""
                raise AssertionError(f"stallfs never said {line!r} (said {self.said!r}; {err!r})")
            if select.select([self.proc.stdout], [], [], left)[0]:
                self.said += os.read(self.proc.stdout.fileno(), 4096)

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
    """stallfs(name, stalled=False, stallafter=None) -> mount: a FUSE mount at tmp_path/name
    serving the folder tmp_path/name.files, answering until its .stall() (stalled: never after it
    is mounted; stallafter: or until a read would take a file past that many bytes, the read it
    then holds said as "held PATH OFFSET SERVED")."""
    server = os.path.join(os.path.dirname(program.installer), "tests", "support", "stallfs")
    if not os.path.exists("/dev/fuse") or os.geteuid() != 0:
        pytest.skip("no FUSE here: needs /dev/fuse and root")
    if not os.access(server, os.X_OK):
        pytest.skip(f"no {server}: the build found no libfuse3 (tools/install-deps installs it)")
    made = []

    def make(name, stalled=False, stallafter=None):
        files, point = tmp_path / (name + ".files"), tmp_path / name
        files.mkdir()
        point.mkdir()
        m = mount(server, files, point, stalled, stallafter)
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


def processes(session):
    """The processes of the session, by pid: (state letter, parent, killed) for each, killed
    being whether SIGKILL is on its way to it (pending, as for one the kernel holds)."""
    found = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if int(fields[3]) != session:
                continue
            pending = 0
            with open(f"/proc/{name}/status") as f:
                for line in f:
                    if line.startswith(("SigPnd:", "ShdPnd:")):
                        pending |= int(line.split()[1], 16)
        except (OSError, IndexError, ValueError):
            continue  # gone meanwhile
        found[int(name)] = (fields[0], int(fields[1]), bool(pending & (1 << (signal.SIGKILL - 1))))
    return found


def until(holds, within):
    """Whether holds() comes true within the seconds given, asked every 50 ms."""
    deadline = time.monotonic() + within
    while not holds():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


@pytest.fixture
def subreaper():
    """The case's process takes the run's orphans (prctl PR_SET_CHILD_SUBREAPER) and reaps those
    of them that end, as a desktop's init does: a probe of a run that has ended is counted while
    it runs, not once it is a zombie that this machine's init may never reap. reap() reaps the
    ended orphans of the session given; the case's end reaps them all and lets go."""
    libc = ctypes.CDLL(None, use_errno=True)
    assert libc.prctl(36, 1, 0, 0, 0) == 0, "no PR_SET_CHILD_SUBREAPER"
    sessions = []

    def reap(session):
        if session not in sessions:
            sessions.append(session)
        for pid, (state, parent, _) in processes(session).items():
            if state == "Z" and parent == os.getpid():
                try:
                    os.waitpid(pid, os.WNOHANG)
                except ChildProcessError:
                    pass
    yield reap
    libc.prctl(36, 0, 0, 0, 0)
    for session in sessions:
        reap(session)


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
    asset = facts.asset(folder)
    assert endtoend.installed(asset, facts), "the healthy library's game does not hold the whole table"
    if facts.standin_digests:
        assert digest(asset) == facts.restore_digest, "the healthy library's game is not as an install leaves it"


def test_a_library_that_stops_answering_is_named(tmp_path, game, start, console, stallfs, runenv, facts):
    """Nothing found elsewhere: the list of places looked at names the stalled library as not
    answering, and the run ends with the no-game message."""
    nas = stallfs("nas", stalled=True)
    steamhome(runenv, nas.point)
    work = game("work", asset=False)
    r = ended(start(work, "", launcher=nas.enter(work)), nas)
    assert r.status == 1
    assert console(f"\t{nas.point}/steamapps/common/Tarvessa（没有响应，已跳过）\n") in r.out
    assert console(f"没有找到游戏文件{facts.assetpath}。") in r.out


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


# Libraries enough to fill Steam's list, all on the one mount that does not answer.
MANY = 63


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM, signal.SIGHUP], ids=lambda s: s.name)
def test_a_signal_during_a_stalled_search_leaves_no_probe_behind(sig, tmp_path, game, start, stallfs, runenv,
                                                                  subreaper):
    """The list names 63 libraries on a mount that answers nothing; the signal comes while the
    search waits on all of them. The run ends by the signal, and of its processes none runs on:
    what is left is killed and held by the kernel on the mount (one at most: the one whose request
    the server has taken; the others' requests it never read), and goes when the server does."""
    nas = stallfs("nas", stalled=True)
    steamhome(runenv, *(nas.point / f"library{n}" for n in range(MANY)))
    work = game("work", asset=False)
    r = start(work, None, launcher=nas.enter(work))
    waiting = until(lambda: len(processes(r.pid)) > MANY, 30)
    probes = {pid for pid in processes(r.pid) if pid != r.pid}
    time.sleep(0.5)  # each probe at the mount, its request with the server or queued
    os.kill(r.pid, sig)
    status = ended(r, nas, within=20).status
    assert waiting, f"the search never waited on the {MANY} libraries: {len(probes)} probes"
    assert status == -sig, f"status {status}, expected death by {sig.name}"

    def left():
        subreaper(r.pid)
        return {pid: p for pid, p in processes(r.pid).items() if p[0] != "Z"}
    until(lambda: len(left()) <= 1, 10)
    remaining = left()
    print(f"\n{sig.name}: {len(probes)} probes waiting; {len(remaining)} left after the run's end "
          f"({sum(1 for p in remaining.values() if p[2])} of them killed, held by the kernel)")
    running = {pid: p for pid, p in remaining.items() if not p[2]}
    assert not running, f"probes that run on after the run's end (pid: state, parent): {running}"
    assert len(remaining) <= 1, f"{len(remaining)} probes held after the run's end, one at most can be"
    nas.end()
    assert until(lambda: not left(), 20), f"probes left once the mount's server had ended: {left()}"


def test_no_probe_is_a_zombie_while_the_question_waits(tmp_path, game, start, console, stallfs, runenv):
    """A healthy library holds the game, eight others sit on a mount that answers nothing: while
    the question waits, every probe that did not answer has been killed, and each that has ended
    has been reaped (the one the kernel holds on the mount is killed, not ended)."""
    nas = stallfs("nas", stalled=True)
    healthy = tmp_path / "library"
    folder = game("library/steamapps/common/Tarvessa")
    steamhome(runenv, healthy, *(nas.point / f"library{n}" for n in range(8)))
    work = game("work", asset=False)
    r = start(work, None, launcher=nas.enter(work))
    asked = r.waitfor(f"找到游戏文件夹：{folder}\n是否使用这个文件夹？（Y/N）:")

    def children():
        return {pid: p for pid, p in processes(r.pid).items() if p[1] == r.pid}
    # A probe killed at the bound may take a moment to end and be reaped; a zombie that stays is
    # one nobody reaps.
    reaped = until(lambda: not any(p[0] == "Z" for p in children().values()), 5)
    seen = children()
    r.send("n\n")
    result = ended(r, nas)
    assert asked, "the question for the healthy library never came"
    assert reaped, f"zombies while the question waits (pid: state, parent, killed): {seen}"
    running = {pid: p for pid, p in seen.items() if not p[2]}
    assert not running, f"probes not killed while the question waits: {running}"
    assert result.status == 1

"""The end-to-end suite: the real programs of a build run on stand-in game folders.

Run it (the native build by default; each case is named and runs alone):

    /usr/bin/python3 -m pytest tests/e2e                       # every case, the native build
    /usr/bin/python3 -m pytest tests/e2e -n auto               # side by side
    /usr/bin/python3 -m pytest tests/e2e -k NAME               # the cases whose name holds NAME
    /usr/bin/python3 -m pytest tests/e2e --program build/windows/7rvk-installer.exe   # under wine

Options: --program PATH (the installer under test; a .exe runs under wine), --facts FILE (the
build's generated/facts.json; by default those of the program's build, else $RVK_FACTS, else
build/native's), --wine CMD (what starts a .exe, "wine"). Under wine the runs share the prefix
$WINEPREFIX (else the build's wineprefix folder, made when it is missing).

Every case runs in folders of its own (its tmp_path): each run gets a home folder and a
temporary folder there (HOME, TMPDIR, temp, XDG_RUNTIME_DIR), and the C locale (LC_ALL=C, LANG
and the other LC_ names unset) unless the case sets a locale. Cases never share a name outside
their tmp_path; what the cases of a session share is the stand-in (read-only) and the cache of
content digests (see digest). A case marked @pytest.mark.posix runs for the native build only,
one marked @pytest.mark.windows for the .exe only (skipped for the other). With -n auto a case
gets a worker of its own (a wait of 6.5 s is most of a case); a file whose cases are short (no
dedication) says how many workers it needs at most: pytestmark = pytest.mark.workers(8).

A failing case shows the assertion, with the expected and the found bytes and a diff of both as
text where a console text was compared (== and in on a run's output), and a section "runs" with
every run of the case: its folder, command, status, the end of its output and of its standard
error.

The fixtures, their contracts (kept stable: new cases are written against them):

    facts     the build's facts: facts.region_start, facts["restore_digest"], ...;
              facts.asset(folder) the game file in a game's folder (facts.asset(): its path
              relative to the folder), facts.assetpath that path as the installer's texts name it
    program   the program under test: .installer (path), .windows (a .exe under wine),
              .system ("windows" or "posix", as the golden texts of two forms are named),
              .tool("7rvk-convert") (a program built beside it), .command(exe, args, temp)
              (the argv that starts one), .winpath(path), .env (wine's settings)
    console   console(*pieces) -> the expected console bytes (see endtoend.consolebytes)
    digest    digest(path) -> the MD5 digest of the file, in capitals, memoised by content
    standin   the path of a pristine stand-in asset file (the worker's own; never write it)
    game      game(name="game", asset=True) -> a new folder tmp_path/name holding a sparse copy
              of the stand-in as its game file, facts.asset(folder) (asset=False: an empty folder)
    othersgame  othersgame(name) -> a new game folder outside the case's own (which is
              private to this user) that another user may read and not write, run by him with
              launcher=endtoend.ASNOBODY; removed when the case ends; skips the case unless root
    runenv    the environment every run of the case starts from (a dict; see above)
    start     start(folder, input=None, args=(), env=None, exe=None, asset=None, temp=None,
              launcher=(), preexec=None) -> a run under way (endtoend.running): .send(data),
              .close(), .waitfor(*pieces, timeout=60) -> bool, .finish(timeout=180) -> result,
              .pid. input None keeps the input open for send; bytes or str (UTF-8) are
              written and the input closed, as a pipe from printf.
    run       run(folder, input=b"", ...) -> result, as start(...).finish(): the whole run
              (input None: the input is /dev/null).
              result: .status (-N for death by signal N), .out (stdout bytes), .err (stderr
              bytes), .asset (the asset file's state at the end: .exists, .regular, .size,
              .mtime_ns, .ctime_ns, .ino, .digest), .has(*pieces) -> bool, .folder.
    terminal  terminal(folder, cols=130, env=None, probe=True, codepage=None) -> a run of the
              installer on a pseudo-terminal of its own, cols wide (terminal.session):
              .expect(text, encoding="utf-8", timeout=60) -> bool, .until(holds, timeout)
              -> bool (holds(session) came true), .send(bytes), .drain(seconds),
              .alive(), .captured(encoding) -> str, .finish(timeout=60) -> status (-N for
              signal N), .modes() and after finish .endmodes (termios' lflag), .probed()
              -> (line mode, echo, input left) from the probe run after a native program,
              .leftover() (the names in its temporary folder, temp and TMPDIR; XDG_RUNTIME_DIR
              stays the case's). codepage: under wine, the console's code page set first (chcp).

For start and run: folder is the working folder; args the program's arguments; env changes to
runenv (a value None removes the name); exe another program than the installer (program.tool);
asset the file whose state the result keeps (the game file, facts.asset(folder), by default); temp
the run's temporary folder (temp, TMPDIR, XDG_RUNTIME_DIR; by default a new one in tmp_path;
False: the case's own, and a .exe started by wine directly, without the command processor that
names it); launcher words put before the command (["setpriv", ...]); preexec a function run in
the child before it starts. Every run ends within its timeout or is killed and fails the case.
A run that leaves the tune's file in its temporary folder (where none was before it) fails the
case.
"""
import fcntl
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

import pytest

import contentdigest
import endtoend
import terminal as terminalmodule

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = endtoend.SOURCE
pytest_plugins = ["pytester"]  # the suite's own checks run a suite of their own


def pytest_addoption(parser):
    group = parser.getgroup("rvk", "the program under test")
    group.addoption("--program", help="the installer under test (a .exe runs under wine)")
    group.addoption("--facts", help="the build's generated/facts.json")
    group.addoption("--wine", default="wine", help="the command that starts a .exe")


# --- where the cases' folders are -------------------------------------------------------------

# A case's game is a sparse copy of the stand-in, 714 MB nearly all holes, and a run in normal
# mode reads all of it for its digest. Read from a disk's file system, the holes fill the page
# cache with zeros: over a second of the kernel's time per run, and gigabytes of cache pushed out
# over a suite. A memory file system hands out zeros for holes and keeps nothing. So the folders
# of a session given --basetemp (as CTest gives each file) go to a private folder of /dev/shm
# where that is a tmpfs, with a link to it at the --basetemp path. The folder goes when the
# session passes; a failed session's stays (behind the link) until that file runs again.
# RVK_CASES_ON_DISK=1 keeps them at the --basetemp path. What is large and never read whole (a
# wine prefix) stays on the disk: see diskfolder.
MEMORY = "/dev/shm"
MEMORYPREFIX = "rvk-cases-"
MEMORYROOM = 2 << 30  # free room enough for a file's cases, where the suites run side by side


def inmemory():
    """Whether MEMORY is a tmpfs this user can make folders in, with room (a container's is
    often 64 MB)."""
    if os.environ.get("RVK_CASES_ON_DISK") == "1" or not os.access(MEMORY, os.W_OK | os.X_OK):
        return False
    try:
        with open("/proc/mounts") as f:
            if not any(line.split()[1:3] == [MEMORY, "tmpfs"] for line in f):
                return False
        room = os.statvfs(MEMORY)
        return room.f_bavail * room.f_frsize >= MEMORYROOM
    except OSError:
        return False


def ownmemoryfolder(path):
    """Whether path is a folder this user made for a session's cases in MEMORY (not a link)."""
    try:
        st = os.lstat(path)
    except OSError:
        return False
    return (os.path.dirname(path) == MEMORY and os.path.basename(path).startswith(MEMORYPREFIX)
            and stat.S_ISDIR(st.st_mode) and st.st_uid == os.getuid())


def movetomemory(config):
    """The session's --basetemp made a link to a new private folder in MEMORY, the last
    session's folder there removed."""
    asked = config.option.basetemp
    if not asked or hasattr(config, "workerinput") or not inmemory():
        return  # workers take the controller's folder
    asked = os.path.abspath(asked)
    if os.path.realpath(os.path.dirname(asked)).startswith(MEMORY + os.sep):
        return  # in memory already (a session a case runs)
    disk = asked + ".disk"
    if os.path.islink(asked):
        last = os.path.realpath(asked)
        if ownmemoryfolder(last):
            shutil.rmtree(last, ignore_errors=True)
        os.unlink(asked)
    elif os.path.isdir(asked):
        shutil.rmtree(asked)
    shutil.rmtree(disk, ignore_errors=True)
    os.makedirs(disk, mode=0o700)
    folder = tempfile.mkdtemp(prefix=MEMORYPREFIX, dir=MEMORY)  # mode 0700, a new name
    os.symlink(disk, os.path.join(folder, "disk"))
    os.symlink(folder, asked)
    config.rvkmemory = (asked, folder, disk)
    config.option.basetemp = os.path.join(folder, "cases")


def pytest_sessionfinish(session, exitstatus):
    session.config.rvkstatus = exitstatus


def pytest_unconfigure(config):
    memory = getattr(config, "rvkmemory", None)
    if memory and getattr(config, "rvkstatus", 1) in (0, 5):  # passed, or nothing to run
        asked, folder, disk = memory
        if os.path.islink(asked) and os.path.realpath(asked) == folder:
            os.unlink(asked)
        shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(disk, ignore_errors=True)


@pytest.hookimpl(tryfirst=True)  # before the folder of the session is made
def pytest_configure(config):
    movetomemory(config)
    config.addinivalue_line("markers", "posix: a case the Windows build has no part in")
    config.addinivalue_line("markers", "windows: a case for the Windows build only")
    config.addinivalue_line("markers", "workers(n): the file's cases need no more than n workers side by side")


def paths(config):
    """(facts, installer) as the options, the environment and the defaults give them."""
    program, facts = config.getoption("--program"), config.getoption("--facts")
    if not facts and program:
        facts = os.path.join(os.path.dirname(os.path.abspath(program)), "generated", "facts.json")
    if not facts:
        facts = os.environ.get("RVK_FACTS")
    facts = facts or os.path.join(SOURCE, "build", "native", "generated", "facts.json")
    if not program:
        build = os.path.dirname(os.path.dirname(os.path.abspath(facts)))
        program = os.path.join(build, "7rvk-installer")
        if not os.path.exists(program) and os.path.exists(program + ".exe"):
            program += ".exe"
    return facts, program


def pytest_collection_modifyitems(config, items):
    windows = paths(config)[1].endswith(".exe")
    for item in items:
        if windows and item.get_closest_marker("posix"):
            item.add_marker(pytest.mark.skip(reason="a case of the native build"))
        if not windows and item.get_closest_marker("windows"):
            item.add_marker(pytest.mark.skip(reason="a case of the Windows build"))


@pytest.hookimpl(tryfirst=True, optionalhook=True)  # (a hook of xdist, which may be off)
def pytest_xdist_auto_num_workers(config):
    """-n auto: a worker per case to run (most of a case is the installer's dedication, a
    wait), at most as many for a file as its workers mark allows (cases without a dedication
    want few), at most twice the machine's processors in all. The cases are counted by a
    collection of their own (see pytest_collection_finish), cheaper than workers started for
    nothing; the machine's count when that fails."""
    most = 2 * (os.cpu_count() or 1)
    args, skip = [], False
    for a in config.invocation_params.args:
        if skip:
            skip = False
        elif a in ("-n", "--numprocesses"):
            skip = True
        elif not (a.startswith("-n") or a.startswith("--numprocesses=")):
            args.append(a)
    counted = subprocess.run([sys.executable, "-m", "pytest", "--collect-only", "-q", "-n", "0", *args],
                             capture_output=True, text=True, cwd=str(config.invocation_params.dir),
                             env=dict(os.environ, RVK_COUNTWORKERS="1"))
    wanted = re.search(r"^rvk-workers: (\d+)$", counted.stdout, re.M)
    return max(1, min(int(wanted.group(1)), most)) if wanted else most


def pytest_collection_finish(session):
    """For the count of workers: the cases to run, each file's at most its workers mark."""
    if not os.environ.get("RVK_COUNTWORKERS"):
        return
    files = {}
    for item in session.items:
        if item.get_closest_marker("skip"):
            continue
        cap = item.get_closest_marker("workers")
        count, _ = files.get(item.path, (0, None))
        files[item.path] = (count + 1, cap.args[0] if cap else None)
    print(f"rvk-workers: {sum(min(n, cap or n) for n, cap in files.values())}")


# --- the build -----------------------------------------------------------------------------


@pytest.fixture(scope="session")
def facts(pytestconfig):
    path = paths(pytestconfig)[0]
    if not os.path.isfile(path):
        pytest.exit(f"no build facts at {path}: configure a build, or name its facts with --facts", 2)
    return endtoend.loadfacts(path)


@pytest.fixture(scope="session")
def program(pytestconfig, facts):
    installer = paths(pytestconfig)[1]
    if not os.path.isfile(installer):
        pytest.exit(f"no program at {installer}: build it, or name it with --program", 2)
    p = endtoend.theprogram(installer, pytestconfig.getoption("--wine"))
    if p.windows:
        makeprefix(p)
    return p


def makeprefix(p):
    """The suite's wine prefix, made once when it is missing (the workers race for it: a lock)."""
    prefix = p.env["WINEPREFIX"]
    if os.path.isdir(os.path.join(prefix, "drive_c")):
        return
    os.makedirs(os.path.dirname(prefix), exist_ok=True)
    with open(prefix + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.isdir(os.path.join(prefix, "drive_c")):
            env = dict(os.environ, **p.env)
            subprocess.run(["wineboot", "-i"], env=env, capture_output=True)
            subprocess.run(["wineserver", "-w"], env=env, capture_output=True)


@pytest.fixture(scope="session")
def console(program):
    """console(*pieces): the console bytes of the pieces as this build writes them; see
    endtoend.consolebytes (raises ValueError when the pieces make no bytes)."""
    return lambda *pieces: endtoend.consolebytes(program.windows, *pieces)


def sessionroot(tmp_path_factory):
    """The folder shared by the workers of one session (their own folders are inside it)."""
    base = tmp_path_factory.getbasetemp()
    return base.parent if os.environ.get("PYTEST_XDIST_WORKER") else base


def diskroot(tmp_path_factory):
    """The session's folder on the disk's file system: beside the --basetemp path when the
    cases' folders are in memory, else the session's folder itself. For what is large and never
    read whole, such as a wine prefix, which would fill memory."""
    root = sessionroot(tmp_path_factory)
    disk = root.parent / "disk"  # the link movetomemory makes
    return disk if disk.is_symlink() and disk.is_dir() else root


def diskfolder(tmp_path_factory, name):
    """A new folder in diskroot, name-N with N the first number free."""
    base = diskroot(tmp_path_factory)
    for n in range(1, 10000):
        folder = base / f"{name}-{n}"
        try:
            folder.mkdir(mode=0o700)
            return folder
        except FileExistsError:
            continue
    raise RuntimeError(f"no free name for {name} in {base}")


@pytest.fixture(scope="session")
def digestcache(tmp_path_factory):
    """The folder of content digests, shared by the workers of one session."""
    cache = sessionroot(tmp_path_factory) / "digests"
    cache.mkdir(exist_ok=True)
    return str(cache)


@pytest.fixture(scope="session")
def digest(digestcache):
    """digest(path): the MD5 digest of the file's bytes in capitals, each content hashed once."""
    return lambda path: contentdigest.digestof(str(path), digestcache)


@pytest.fixture(scope="session")
def standin(tmp_path_factory, facts):
    """The stand-in game's asset file, made once per session (the first worker to need it makes
    it, the others wait on the lock) and read-only from then on."""
    root = sessionroot(tmp_path_factory)
    path = facts.asset(root / "standin")
    with open(root / "standin.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not path.exists():
            part = root / "standin.part"
            made = subprocess.run([os.path.join(SOURCE, "tools", "make-standin-game"), "--facts", facts.file, str(part)],
                                  capture_output=True, text=True)
            assert made.returncode == 0, f"make-standin-game: {made.stderr}"
            os.chmod(facts.asset(part), 0o444)
            os.rename(part, root / "standin")
    return str(path)


# --- a case's folders and runs -------------------------------------------------------------


@pytest.fixture
def game(tmp_path, standin, facts):
    def make(name="game", asset=True):
        folder = tmp_path / name
        folder.mkdir(parents=True)
        if asset:
            facts.asset(folder).parent.mkdir()
            endtoend.sparsecopy(standin, facts.asset(folder))
            os.chmod(facts.asset(folder), 0o644)
        return folder
    return make


@pytest.fixture
def othersgame(standin, facts):
    """Makes games that belong to this user (root) in a folder outside the case's own, which is
    private to this user, where another user may read them and not write them; they go when the
    case ends. The case is skipped where no other user can be taken on."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        pytest.skip("needs root and setpriv")
    if subprocess.run(["id", "nobody"], capture_output=True).returncode != 0:
        pytest.skip("no user nobody to run as")
    folder = tempfile.mkdtemp(prefix="rvk-theirs.")
    os.chmod(folder, 0o711)

    def make(name):
        game = os.path.join(folder, name)
        asset = str(facts.asset(game))
        os.makedirs(os.path.dirname(asset), mode=0o755)
        os.chmod(game, 0o755)
        endtoend.sparsecopy(standin, asset)
        os.chmod(asset, 0o644)
        return game
    yield make
    shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture
def runenv(tmp_path, program):
    home, tmp = tmp_path / "home", tmp_path / "tmp"
    home.mkdir(mode=0o700)
    tmp.mkdir(mode=0o700)
    return dict(endtoend.baseenv(str(home), str(tmp)), **program.env)


@pytest.fixture
def start(request, tmp_path, program, runenv, console, digestcache, facts):
    runs = request.node.__dict__.setdefault("rvkruns", [])

    def begin(folder, input=None, args=(), env=None, exe=None, asset=None, temp=None, launcher=(), preexec=None):
        number = len(runs) + 1
        own = tmp_path / "runs" / str(number)
        own.mkdir(parents=True)
        if temp is None:
            temp = own / "temp"
            temp.mkdir(mode=0o700)
        if temp is False:
            temp = None  # the case's own folder, and under wine no command processor
            environ = dict(runenv)
        else:
            temp = str(temp)
            environ = endtoend.merged(runenv, {} if program.windows else {"temp": temp, "TMPDIR": temp,
                                                                           "XDG_RUNTIME_DIR": temp})
        environ = endtoend.merged(environ, env)
        command = list(launcher) + program.command(exe and str(exe), [str(a) for a in args], temp)
        asset = str(asset or facts.asset(folder))
        tunebefore = temp is None or os.path.lexists(os.path.join(temp, endtoend.TUNE))
        stdin = subprocess.DEVNULL if input is nothing else subprocess.PIPE
        r = endtoend.running(f"run {number}", str(folder), command, environ, stdin,
                             (str(own / "out"), str(own / "err")), console, asset, digestcache, preexec)
        r.temp, r.tunebefore = temp, tunebefore
        runs.append(r)
        if input is not None and input is not nothing:
            r.feeders = [endtoend.feed(r.proc, input.encode("utf-8") if isinstance(input, str) else input)]
        finish = r.finish

        def checked(timeout=180):
            res = finish(timeout)
            runs[runs.index(r)] = res
            assert not res.timedout, f"{res.name} did not end within {timeout} s and was stopped"
            assert tunebefore or not os.path.lexists(os.path.join(temp, endtoend.TUNE)), \
                f"{res.name} left its tune file in {temp}"
            return res
        r.finish = checked
        return r

    yield begin
    for r in runs:
        if isinstance(r, endtoend.running) and r.proc.poll() is None:
            r.kill()
            r.proc.wait()


@pytest.fixture
def run(start):
    def whole(folder, input=b"", timeout=180, **kw):
        return start(folder, input=input if input is not None else nothing, **kw).finish(timeout)
    return whole


nothing = object()  # start's input: /dev/null


@pytest.fixture
def terminal(request, tmp_path, program, runenv):
    runs = request.node.__dict__.setdefault("rvkruns", [])
    sessions = []

    def begin(folder, cols=130, env=None, probe=True, codepage=None):
        number = len(runs) + 1
        temp = tmp_path / "runs" / str(number) / "temp"
        temp.mkdir(parents=True, mode=0o700)
        # (XDG_RUNTIME_DIR stays the case's: the sound server's library keeps a folder there.)
        environ = endtoend.merged(runenv, {} if program.windows else {"temp": str(temp), "TMPDIR": str(temp)})
        environ = endtoend.merged(environ, env)
        command = program.command(temp=str(temp))
        if program.windows and codepage:
            command[-1] = f"chcp {codepage}>nul& " + command[-1]
        s = terminalmodule.session(f"terminal run {number}", command, folder, environ, cols, str(temp),
                                   probe and not program.windows)
        runs.append(s)
        sessions.append(s)
        return s

    yield begin
    for s in sessions:
        s.kill()


# --- failure reports -----------------------------------------------------------------------


# The whole explanation of the last comparison of console bytes in the case under way: pytest
# cuts an explanation to a few lines, so the report shows it whole in a section of its own.
explained = []


def pytest_runtest_setup(item):
    explained.clear()


def pytest_assertrepr_compare(config, op, left, right):
    """A console text compared with a run's output: the bytes and a diff as text."""
    lines = None
    if op == "==" and isinstance(left, endtoend.output) and isinstance(right, bytes):
        lines = endtoend.explain(right, left, "==")
    elif op == "==" and isinstance(right, endtoend.output) and isinstance(left, bytes):
        lines = endtoend.explain(left, right, "==")
    elif op in ("in", "not in") and isinstance(right, endtoend.output) and isinstance(left, bytes):
        lines = endtoend.explain(left, right, op)
    if lines is None:
        return None
    explained[:] = lines
    return [f"console bytes {op} {left if isinstance(left, endtoend.output) else right!r}", *lines]


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    runs = getattr(item, "rvkruns", None)
    if report.failed and explained and call.when == "call":
        report.sections.append(("console bytes", "\n".join(explained)))
    if report.failed and runs:
        shown = []
        for r in runs:
            if isinstance(r, endtoend.running):
                shown.append(f"{r.name}: in {r.folder}, still running or never finished\n  command: {r.command}")
            else:
                shown.append(r.describe())
        report.sections.append(("runs", "\n".join(shown)))

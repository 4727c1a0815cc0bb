"""The pieces of the end-to-end suite that its fixtures hand out (see conftest.py for the
contracts): the build's facts, the program under test and how it is started, the expected
console bytes, runs and their results, and the explanation of a difference in bytes."""
import difflib
import json
import os
import pathlib
import signal
import stat
import subprocess
import threading
import time

import contentdigest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
GOLDEN = os.path.join(SOURCE, "tests", "golden")

# The locale settings a run starts without; LC_ALL=C is set unless a case names a locale.
LOCALE = ("LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LC_COLLATE", "LC_NUMERIC", "LC_TIME",
          "LC_MONETARY")
TUNE = "zem_chinese_bgm.tmp"


class buildfacts(dict):
    """The facts of a build (its generated/facts.json), as facts["region_start"] or
    facts.region_start; .file is the file they were read from."""

    def __getattr__(self, name):
        try:
            return self[name]
        except KeyError:
            raise AttributeError(f"no build fact {name!r}") from None

    def asset(self, folder=""):
        """The game file in a game's folder, as a path (without a folder: the path relative to
        the game's folder, as a command takes it)."""
        return pathlib.Path(folder, self.asset_folder, self.asset_name)

    @property
    def assetpath(self):
        """The game file's path as the installer's texts name it: a backslash between the parts."""
        return self.asset_folder + "\\" + self.asset_name


def loadfacts(path):
    with open(path, encoding="utf-8") as f:
        facts = buildfacts(json.load(f))
    facts.file = os.path.abspath(path)
    return facts


# --- console bytes -------------------------------------------------------------------------


class consoletext(bytes):
    """Console bytes made from pieces; remembers the pieces to name them in a failure."""

    pieces = ()

    def named(self):
        return " + ".join(repr(p) for p in self.pieces)


def consolebytes(windows, *pieces):
    """The console bytes of the pieces, one after the other, as the build writes them. A piece
    "@NAME" is the stored golden file tests/golden/NAME.gbk ("@normal-screen", "@texts/done");
    any other str is a text, written in GBK; bytes are taken as they are. The Windows build
    writes its console in text mode, so there every LF leaves the program as CR LF (the banner
    art's own CR LF as CR CR LF, as a Windows console gets it too): this is the one place where
    the stored bytes get that form. Raises ValueError for a golden file that does not exist, a
    text GBK cannot hold, and pieces that make no bytes at all: a check of nothing proves
    nothing."""
    want = b""
    for piece in pieces:
        if isinstance(piece, bytes):
            want += piece
        elif piece.startswith("@"):
            path = os.path.join(GOLDEN, piece[1:] + ".gbk")
            if not os.path.isfile(path):
                raise ValueError(f"no golden file {piece[1:]} ({path})")
            with open(path, "rb") as f:
                want += f.read()
        else:
            try:
                want += piece.encode("gbk")
            except UnicodeEncodeError as e:
                raise ValueError(f"the text {piece!r} has no GBK form: {e}") from None
    if not want:
        raise ValueError(f"no console bytes in the pieces {pieces!r}: nothing to look for")
    if windows:
        want = want.replace(b"\n", b"\r\n")
    text = consoletext(want)
    text.pieces = pieces
    return text


def astext(data):
    """Console bytes as a reader sees them: GBK, undecodable bytes escaped, CR shown."""
    return data.decode("gbk", "backslashreplace").replace("\r", "\\r")


def explain(want, got, op="=="):
    """Lines that show how the bytes got differ from the expected bytes want, for op "==",
    "in", "not in" or "endswith": the pieces, both in bytes where short, the first differing
    byte and a diff of both as text."""
    name = want.named() if isinstance(want, consoletext) else repr(bytes(want)[:80])
    lines = []
    if op == "==":
        at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
        lines.append(f"the output differs from {name} at byte {at} ({len(got)} bytes found, {len(want)} expected)")
        lines.append(f"  expected there: {bytes(want[at:at + 40])!r}")
        lines.append(f"  found there:    {bytes(got[at:at + 40])!r}")
    elif op == "in":
        lines.append(f"the output ({len(got)} bytes) lacks {name}: {bytes(want)[:200]!r}")
    elif op == "not in":
        at = got.find(want)
        lines.append(f"the output holds {name} at byte {at}, which it must not")
    elif op == "endswith":
        lines.append(f"the output ({len(got)} bytes) does not end with {name}")
        lines.append(f"  expected end: {bytes(want)[-120:]!r}")
        lines.append(f"  found end:    {bytes(got)[-120:]!r}")
    if op in ("==", "endswith", "in"):
        found = got[-len(want) - 200 :] if op == "endswith" else got
        diff = difflib.unified_diff(astext(want).splitlines(), astext(found).splitlines(), "expected", "output",
                                    n=1, lineterm="")
        lines += ["  " + line for line in list(diff)[:80]]
    return lines


def goldentext(name):
    """The stored golden file tests/golden/NAME.gbk as text ("texts/done", "normal-screen")."""
    with open(os.path.join(GOLDEN, name + ".gbk"), "rb") as f:
        return f.read().decode("gbk")


# The words that run a program as another user, who may not write this user's files.
ASNOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def refused(r, console, *pieces):
    """Asserts that the run r was refused: status 1, its output ending with the console bytes of
    the pieces and the exit prompt, and no completion text."""
    want = console(*pieces, "@texts/exit-prompt")
    assert r.status == 1, f"{r!r}: status {r.status}, expected 1 (refused)"
    assert r.out.endswith(want), "\n".join(explain(want, r.out, "endswith"))
    assert console("完成！") not in r.out, "a refused run says it is done"


# --- the program under test ----------------------------------------------------------------


class theprogram:
    """The installer under test and the tools built beside it, and how they are started: a
    native program as it is, a .exe under wine with the suite's prefix."""

    def __init__(self, installer, wine="wine", prefix=None):
        self.installer = os.path.abspath(installer)
        self.windows = self.installer.endswith(".exe")
        self.system = "windows" if self.windows else "posix"
        self.folder = os.path.dirname(self.installer)
        self.wine = wine
        self.env = {}
        if self.windows:
            self.env = {
                "WINEDEBUG": os.environ.get("WINEDEBUG", "-all"),
                "WINEPREFIX": prefix or os.environ.get("WINEPREFIX") or os.path.join(self.folder, "wineprefix"),
                "WINEDLLOVERRIDES": os.environ.get("WINEDLLOVERRIDES", "mscoree,mshtml="),
            }
        self.drive = None  # what wine calls "/", asked once
        # The sanitizer the program was built with: "address", "thread" or None.
        libraries = b"" if self.windows else subprocess.run(["ldd", self.installer], capture_output=True).stdout
        self.sanitizer = "address" if b"libasan" in libraries else "thread" if b"libtsan" in libraries else None

    def tool(self, name):
        """The path of the program name ("7rvk-convert") as this build makes it."""
        return os.path.join(self.folder, name + (".exe" if self.windows else ""))

    def winpath(self, path):
        """The Windows name of a path under wine: the prefix maps a drive to "/" (read from its
        dosdevices, which costs no wine process; winepath's answer where none is found)."""
        if self.drive is None:
            devices = os.path.join(self.env["WINEPREFIX"], "dosdevices")
            drives = [d for d in sorted(os.listdir(devices)) if len(d) == 2 and d[1] == ":"
                      and os.path.islink(os.path.join(devices, d)) and os.readlink(os.path.join(devices, d)) == "/"
                      ] if os.path.isdir(devices) else []
            if drives:
                self.drive = drives[0].upper()
            else:
                answer = subprocess.run([self.wine, "winepath", "-w", "/"], capture_output=True, text=True,
                                        env=dict(os.environ, **self.env))
                self.drive = answer.stdout.strip().rstrip("\\") or "Z:"
        return self.drive + os.path.abspath(path).replace("/", "\\")

    def command(self, exe=None, args=(), temp=None):
        """The argv that starts exe (the installer by default) with args. Wine sets TEMP and TMP
        from its registry when it starts a program, which hides the "temp" of the environment:
        given temp, a command processor sets "temp" and then starts the program, which inherits
        it."""
        exe = exe or self.installer
        if not self.windows:
            return [exe, *args]
        if temp is None:
            return [self.wine, exe, *args]
        words = "".join(" " + (f'"{a}"' if " " in a else a) for a in args)
        return [self.wine, "cmd", "/c", f"set temp={self.winpath(temp)}&& {self.winpath(exe)}{words}"]


def baseenv(home, tmp):
    """The environment of every run: the C locale, and a home and temporary folder of the test's
    own (started outside a game folder, the Linux program looks for the game in the home folder's
    Steam libraries, and must not find the machine's own)."""
    env = {k: v for k, v in os.environ.items() if k not in LOCALE and not k.startswith("PYTEST_")}
    env.update(LC_ALL="C", HOME=home, TMPDIR=tmp, temp=tmp, XDG_RUNTIME_DIR=tmp)
    return env


def merged(env, changes):
    """env with changes: a value None removes the name."""
    env = dict(env)
    for k, v in (changes or {}).items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v
    return env


# --- the asset file and its digest ---------------------------------------------------------


class assetstate:
    """What a file was when it was looked at: whether it is there, a regular file, its size and
    times, and the name of its content, from which its digest is known (see contentdigest)."""

    def __init__(self, path, cache):
        self.path, self.cache = path, cache
        self.name = None
        try:
            st = os.stat(path)
        except OSError:
            self.exists, self.regular, self.size, self.mtime_ns, self.ctime_ns, self.ino = False, False, None, None, None, None
            return
        self.exists, self.regular = True, stat.S_ISREG(st.st_mode)
        self.size, self.mtime_ns, self.ctime_ns, self.ino = st.st_size, st.st_mtime_ns, st.st_ctime_ns, st.st_ino
        if self.regular:
            try:
                fd = os.open(path, os.O_RDONLY)
            except OSError:
                return  # unreadable: no content to name
            try:
                self.name = contentdigest.contentname(fd, st.st_size)
            finally:
                os.close(fd)

    @property
    def digest(self):
        """The MD5 digest (capitals) of the bytes the file held when it was looked at; None for
        no regular readable file. Raises AssertionError when the file has changed since and its
        digest was never computed."""
        if self.name is None:
            return None
        known = contentdigest.known(self.cache, self.name)
        if known:
            return known
        fd = os.open(self.path, os.O_RDONLY)
        try:
            if contentdigest.contentname(fd, os.fstat(fd).st_size) != self.name:
                raise AssertionError(f"{self.path} changed after it was looked at: its digest then is not known")
            digest = contentdigest.md5of(fd)
        finally:
            os.close(fd)
        contentdigest.keep(self.cache, self.name, digest)
        return digest

    def __repr__(self):
        if not self.exists:
            return f"<{self.path}: none>"
        return f"<{self.path}: {self.size} bytes{'' if self.regular else ', not a regular file'}>"


def installed(path, facts):
    """Whether the file holds the build's whole Chinese table at the region's start (its first
    line, the header, is the English table's too: a part of it proves nothing)."""
    with open(facts.chinese_csv, "rb") as f:
        table = f.read()
    return readat(path, facts.region_start, len(table)) == table


def altered(path):
    """Changes one byte of the file outside the text region (at offset 100): a stand-in so
    changed is in no state the installer knows, and the install asks."""
    with open(path, "r+b") as f:
        f.seek(100)
        f.write(b"X")


def readat(path, offset, count):
    with open(path, "rb") as f:
        f.seek(offset)
        return f.read(count)


def sparsecopy(source, target):
    """A copy of the file source at target, with the holes of the source."""
    with open(source, "rb") as f, open(target, "wb") as g:
        size = os.fstat(f.fileno()).st_size
        for start, end in contentdigest.dataparts(f.fileno(), size):
            at = start
            while at < end:
                chunk = os.pread(f.fileno(), min(contentdigest.CHUNK, end - at), at)
                if not chunk:
                    break
                os.pwrite(g.fileno(), chunk, at)
                at += len(chunk)
        g.truncate(size)


def preloaded(program, library):
    """LD_PRELOAD for a library of the tests loaded into the native program: after the
    AddressSanitizer runtime where the program has one (it wants to be first among them)."""
    assert os.path.isfile(library), f"no library at {library}: build it"
    libraries = subprocess.run(["ldd", program.installer], capture_output=True, text=True).stdout.split()
    asan = [libraries[i + 2] for i, word in enumerate(libraries[:-2]) if word.startswith("libasan") and libraries[i + 1] == "=>"]
    return " ".join(asan[:1] + [library])


# --- runs ----------------------------------------------------------------------------------


class output(bytes):
    """A run's standard output, bytes that know their run (for failure reports)."""

    run = None

    def __repr__(self):
        return f"<output of {self.run.name}: {len(self)} bytes>" if self.run else bytes.__repr__(self)


class result:
    """A finished run: status, out (stdout bytes), err (stderr bytes), asset (the asset file's
    state at the run's end), folder, and the console maker of its program."""

    def __init__(self, name, folder, command, status, out, err, asset, console, timedout=False):
        self.name, self.folder, self.command = name, folder, command
        self.status, self.err, self.asset, self.timedout = status, err, asset, timedout
        self.out = output(out)
        self.out.run = self
        self.console = console

    def has(self, *pieces):
        return self.console(*pieces) in self.out

    def describe(self):
        """The run in a few lines: where, what, status, the end of its output and of stderr."""
        lines = [f"{self.name}: in {self.folder}", f"  command: {self.command}",
                 f"  status: {self.status}{' (stopped: it did not end in time)' if self.timedout else ''}",
                 f"  output: {len(self.out)} bytes; its end as text:"]
        lines += ["    | " + line for line in astext(self.out[-1200:]).splitlines()[-16:]]
        lines.append("  standard error, its end:")
        lines += ["    | " + line for line in self.err[-800:].decode("utf-8", "backslashreplace").splitlines()[-12:]]
        return "\n".join(lines)

    def __repr__(self):
        tail = self.err[-200:].decode("utf-8", "backslashreplace").replace("\n", " | ")
        return f"<{self.name}: status {self.status}, {len(self.out)} bytes out, stderr ends {tail!r}>"


class running:
    """A run under way: its input is a pipe the case writes to (send, close), its output a file
    that waitfor watches; finish ends it and gives the result."""

    def __init__(self, name, folder, command, env, stdin, files, console, asset, cache, preexec=None):
        self.name, self.folder, self.command, self.console = name, folder, command, console
        self.files, self.assetpath, self.cache = files, asset, cache
        self.outpath, self.errpath = files
        with open(self.outpath, "wb") as out, open(self.errpath, "wb") as err:
            self.proc = subprocess.Popen(command, cwd=folder, env=env, stdin=stdin, stdout=out, stderr=err,
                                         start_new_session=True, preexec_fn=preexec)
        self.pid = self.proc.pid
        self.feeders = []  # the threads that write a given input

    def send(self, data):
        """Writes data (bytes, or str in UTF-8) to the program's input; a program that has
        stopped reading is no error here (its result tells)."""
        if isinstance(data, str):
            data = data.encode("utf-8")
        try:
            self.proc.stdin.write(data)
            self.proc.stdin.flush()
        except (BrokenPipeError, ValueError):
            pass

    def close(self):
        if self.proc.stdin and not self.proc.stdin.closed:
            try:
                self.proc.stdin.close()
            except BrokenPipeError:
                pass

    def sofar(self):
        with open(self.outpath, "rb") as f:
            return f.read()

    def waitfor(self, *pieces, timeout=60):
        """Whether the output comes to hold the console bytes of the pieces within timeout
        seconds (False at once when the program ends without them)."""
        want = self.console(*pieces)
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if want in self.sofar():
                return True
            if self.proc.poll() is not None:
                return want in self.sofar()
            time.sleep(0.05)
        return False

    def finish(self, timeout=180):
        """Closes the input (or lets the writer of a given input finish it), waits for the end
        (a run that outlasts timeout is killed, and its result says so) and gives the result."""
        if not self.feeders:
            self.close()
        timedout = False
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            timedout = True
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            status = self.proc.wait()
        for t in self.feeders:
            t.join(10)
        with open(self.outpath, "rb") as f:
            out = f.read()
        with open(self.errpath, "rb") as f:
            err = f.read()
        return result(self.name, self.folder, self.command, status, out, err, assetstate(self.assetpath, self.cache),
                      self.console, timedout)

    def kill(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def feed(proc, data):
    """Writes data to the program's input in a thread of its own and closes it, as a pipe from
    printf does: a program that stops reading ends the writer, not the case."""
    def write():
        try:
            proc.stdin.write(data)
        except (BrokenPipeError, ValueError):
            pass
        try:
            proc.stdin.close()
        except BrokenPipeError:
            pass
    t = threading.Thread(target=write, daemon=True)
    t.start()
    return t

#!/usr/bin/env python3
"""The installer as a terminal shows it: runs of the real program on pseudo-terminals.

usage: terminal.py SRC WORK WINDOWS INSTALLER...

SRC is the source folder, WORK a scratch folder of the caller's, WINDOWS 1 when INSTALLER
is "wine path.exe". Every run gets a fresh stand-in game and a temporary folder of its own,
and the runs go side by side (each waits out the dedication). The screen is checked twice:
as the text that reaches the terminal, and as the rows a terminal of that width shows, from
a small terminal model (so that a wrapped row, or a row the console wrapped before it drew
it, is seen).
"""

import fcntl
import json
import os
import pty
import re
import signal
import struct
import subprocess
import sys
import termios
import threading
import time
import unicodedata

SRC, WORK, WINDOWS = sys.argv[1], sys.argv[2], sys.argv[3] == "1"
INSTALLER = sys.argv[4:]
FACTS = json.load(open(os.path.join(os.path.dirname(INSTALLER[-1]), "generated", "facts.json")))
GOLDEN = os.path.join(SRC, "tests", "golden")

failures = []
lock = threading.Lock()


def fail(label, what):
    with lock:
        failures.append(f"{label}: {what}")
        print(f"FAIL: {label}: {what}", file=sys.stderr)


def golden(name):
    return open(os.path.join(GOLDEN, name), "rb").read().decode("gbk")


def text(name):
    return golden(os.path.join("texts", name))


DEDICATION = golden("dedication.gbk")
NORMAL = golden("normal-screen.gbk")
PROMPT = NORMAL[NORMAL.rindex("\n") + 1 :]
DONE = text("done.gbk").strip("\n")
CSI = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")

# Leaves what the installer did not read of the terminal's input on standard output, and the
# modes the installer left the terminal in.
PROBE = r"""
import os, select, sys, termios
modes = termios.tcgetattr(0)
left = modes[3]
raw = termios.tcgetattr(0)
raw[3] &= ~(termios.ICANON | termios.ECHO)
raw[6][termios.VMIN] = 0
raw[6][termios.VTIME] = 0
termios.tcsetattr(0, termios.TCSANOW, raw)
data = b""
while select.select([0], [], [], 0.5)[0]:
    d = os.read(0, 100)
    if not d:
        break
    data += d
termios.tcsetattr(0, termios.TCSANOW, modes)
print("PROBE icanon=%d echo=%d left=[%s]" % (bool(left & termios.ICANON), bool(left & termios.ECHO), data.hex()))
"""


# --- a terminal of a given width, as far as these screens need one ------------------------


class screen:
    """Rows of cells. A character written past the last column goes on at the next row (a
    wrap, counted); CR, LF, tab and the cursor and erase sequences the runs use are followed;
    other sequences change nothing. Wide characters take two cells."""

    def __init__(self, cols):
        self.cols, self.rows, self.row, self.col, self.wraps = cols, [[]], 0, 0, 0

    def cell(self, ch):
        line = self.rows[self.row]
        while len(line) <= self.col:
            line.append(" ")
        line[self.col] = ch

    def down(self):
        self.row += 1
        while len(self.rows) <= self.row:
            self.rows.append([])

    def feed(self, s):
        i = 0
        while i < len(s):
            m = CSI.match(s, i)
            if m:
                self.sequence(m.group(0))
                i = m.end()
                continue
            ch = s[i]
            i += 1
            if ch == "\r":
                self.col = 0
            elif ch == "\n":
                self.down()
            elif ch == "\t":
                self.col = min(self.cols - 1, (self.col // 8 + 1) * 8)
            elif ch >= " ":
                width = 2 if unicodedata.east_asian_width(ch) in "WF" else 1
                if self.col + width > self.cols:
                    self.wraps += 1
                    self.down()
                    self.col = 0
                self.cell(ch)
                if width == 2:
                    self.col += 1
                    self.cell("")
                self.col += 1
        return self

    def sequence(self, seq):
        args = [int(a) if a.isdigit() else 0 for a in seq[2:-1].lstrip("?").split(";")]
        final = seq[-1]
        if seq.startswith("\x1b[?"):
            return
        if final in "Hf":
            self.row, self.col = max(args[0], 1) - 1, (max(args[1], 1) - 1 if len(args) > 1 else 0)
            while len(self.rows) <= self.row:
                self.rows.append([])
        elif final == "C":
            self.col = min(self.cols - 1, self.col + max(args[0], 1))
        elif final == "K":
            del self.rows[self.row][self.col :]
        elif final == "J" and args[0] == 2:
            self.rows, self.row, self.col = [[]], 0, 0

    def lines(self):
        return ["".join(r).rstrip() for r in self.rows]


def expectedrows(cols):
    """The rows of the menu screen on a terminal of cols columns: the banner's rows cut one
    column short of the width, everything else as it is."""
    whole = screen(10**6).feed(NORMAL.replace("\n", "\r\n")).lines()
    banner = NORMAL.count("\n", 0, NORMAL.index("\n\t\t\t\t")) + 1
    return [r[: cols - 1] if i < banner else r for i, r in enumerate(whole)]


def showsscreen(label, captured, cols):
    """Whether the terminal's rows hold the menu screen as a terminal of cols columns should."""
    rows = screen(cols).feed(captured).lines()
    want = expectedrows(cols)
    title = want.index(next(r for r in want if "7RVK" in r and "-" + FACTS["version_text"] in r))
    found = [i for i, r in enumerate(rows) if r == want[title]]
    if not found:
        return fail(label, "the title row is not on the screen")
    start = found[0] - title
    if start != 0:
        # The clear leaves the screen at the top row: nothing else is shown above it (a command
        # processor's complaint, say).
        return fail(label, f"the screen starts at row {start}, below {rows[:max(start, 0)]!r}")
    got = rows[start : start + len(want)]
    if got != want:
        diff = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
        fail(label, f"screen row {diff} is {got[diff] if diff < len(got) else None!r}, expected {want[diff]!r}")


# --- runs ---------------------------------------------------------------------------------


class run:
    """The installer (then the probe, natively) on a new pseudo-terminal of cols columns."""

    def __init__(self, label, cols, env, probe=True, codepage=None):
        self.label = label
        self.dir = os.path.join(WORK, label)
        self.game, self.temp = os.path.join(self.dir, "game"), os.path.join(self.dir, "temp")
        os.makedirs(self.temp)
        subprocess.run([os.path.join(SRC, "tools", "make-standin-game"), self.game], check=True, stdout=subprocess.DEVNULL)
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 60, cols, 0, 0))
        environ = dict(os.environ, **ownfolder(self.temp), **env)
        command = installercommand(self.temp, codepage)
        if probe and not WINDOWS:
            command = ["sh", "-c", '"$@"; status=$?; python3 -c "$PROBE"; exit $status', "sh"] + command
            environ["PROBE"] = PROBE

        def controlling():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen(command, cwd=self.game, env=environ, stdin=slave, stdout=slave, stderr=slave, preexec_fn=controlling)
        os.close(slave)
        self.master, self.out, self.closed = master, b"", False
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                data = b""
            if not data:
                self.closed = True
                return
            with lock:
                self.out += data

    def captured(self, encoding="utf-8"):
        with lock:
            return self.out.decode(encoding, errors="replace")

    def waitfor(self, what, encoding="utf-8", timeout=60):
        end = time.time() + timeout
        while time.time() < end:
            if what in self.captured(encoding):
                return True
            if self.closed:
                break
            time.sleep(0.05)
        fail(self.label, f"{what!r} did not appear")
        return False

    def send(self, data):
        os.write(self.master, data)

    def finish(self, timeout=60):
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            fail(self.label, "the program did not end")
            os.killpg(self.proc.pid, signal.SIGKILL)
            status = self.proc.wait()
        self.reader.join(10)
        os.close(self.master)
        with open(os.path.join(self.dir, "capture"), "wb") as f:
            f.write(self.out)
        if os.listdir(self.temp):
            fail(self.label, f"left in its temporary folder: {os.listdir(self.temp)}")
        return status

    def probe(self):
        m = re.search(r"PROBE icanon=(\d) echo=(\d) left=\[([0-9a-f]*)\]", self.captured())
        if not m:
            return fail(self.label, "the probe after the program did not report")
        if m.group(1, 2) != ("1", "1"):
            fail(self.label, f"terminal left without line mode or echo ({m.group(0)})")
        if m.group(3):
            fail(self.label, f"input left for the shell: {bytes.fromhex(m.group(3))!r}")

    def installed(self):
        """Whether the Chinese table is at the region's start."""
        table = open(FACTS["chinese_csv"], "rb").read()
        with open(os.path.join(self.game, "Data", "sharedassets0.assets"), "rb") as f:
            f.seek(FACTS["region_start"])
            if f.read(len(table)) != table:
                fail(self.label, "the Chinese table was not written")


def ownfolder(temp):
    """The environment that gives a run the temporary folder temp. Wine keeps TMPDIR for its
    own files and sets the program's "temp" itself (see installercommand)."""
    return {} if WINDOWS else {"TMPDIR": temp, "temp": temp}


def installercommand(temp, codepage=None):
    if not WINDOWS:
        return list(INSTALLER)
    # Wine sets TEMP from its registry; a command processor names the run's own folder, and
    # sets the console's code page first when asked to.
    winpath = lambda p: subprocess.run(["winepath", "-w", p], capture_output=True, text=True).stdout.strip()
    chcp = f"chcp {codepage}>nul& " if codepage else ""
    return [INSTALLER[0], "cmd", "/c", f"{chcp}set temp={winpath(temp)}&& {winpath(INSTALLER[-1])}"]


def cells(row):
    """The columns a row takes on the terminal."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in row)


def plain(captured):
    """The text that reached the terminal, without its control sequences and with LF for the
    terminal's CR LF."""
    return CSI.sub("", captured).replace("\r\n", "\n")


def expect(label, ok, what):
    if not ok:
        fail(label, what)


# --- the cases ----------------------------------------------------------------------------


def clocale():
    """LANG=C on a wide terminal: the text in UTF-8, whole; two Enters typed at the menu do not
    end the final wait, and a key of three bytes there is taken whole."""
    r = run("clocale", 130, {"LANG": "C", "LC_ALL": "C"})
    if r.waitfor(PROMPT):
        expect(r.label, plain(r.captured()).startswith(DEDICATION + NORMAL), "the screen differs from the stored one in UTF-8")
        showsscreen(r.label, r.captured(), 130)
        r.send(b"1\r\r")
        if r.waitfor(DONE):
            time.sleep(1.5)
            expect(r.label, "PROBE" not in r.captured(), "type-ahead ended the final wait")
            r.send("中".encode("utf-8"))
    expect(r.label, r.finish() == 0, "exit status not 0")
    r.probe()
    r.installed()


def narrow():
    """A 100-column terminal: the banner rows cut at 99 columns, nothing wraps, the rest of the
    screen as it is; an arrow key ends the final wait and nothing of it is left."""
    r = run("narrow", 100, {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    if r.waitfor(PROMPT):
        captured = r.captured()
        showsscreen(r.label, captured, 100)
        upto = captured[: captured.index(PROMPT)]
        expect(r.label, screen(100).feed(upto).wraps == 0, "a row wrapped")
        expect(r.label, plain(upto).endswith(NORMAL[NORMAL.index("\n\t\t\t\t") : -len(PROMPT)]), "the texts under the banner changed")
        r.send(b"1\r")
        if r.waitfor(DONE):
            time.sleep(0.5)
            r.send(b"\x1b[A")
    expect(r.label, r.finish() == 0, "exit status not 0")
    r.probe()
    r.installed()
    with lock:
        excerpt = screen(100).feed(r.out.decode("utf-8", "replace")).lines()
    return excerpt


def ownlocale(label, name, codec):
    """A locale with a charset of its own keeps the conversion to that charset: GBK passes
    unchanged, a charset without Chinese shows each character it lacks as "?"."""
    locales = os.path.join(WORK, "locales")
    r = run(label, 130, {"LOCPATH": locales, "LANG": name, "LC_ALL": name})
    inlocale = lambda t: t.encode(codec, errors="replace").decode(codec)
    if r.waitfor(inlocale(PROMPT), encoding=codec):
        # In a charset without Chinese the prompt is a tab and question marks, which an earlier
        # line of the screen holds too: the screen is whole once it shows all of itself.
        want = inlocale(DEDICATION + NORMAL)
        end = time.time() + 30
        while not plain(r.captured(codec)).startswith(want) and time.time() < end:
            time.sleep(0.05)
        expect(r.label, plain(r.captured(codec)).startswith(want), f"the screen is not as {name} shows it")
        r.send(b"\x04")  # the input ends at the menu
    expect(r.label, r.finish() == 1, "exit status not 1 at the end of the input")
    r.probe()


def wine(label="wine", codepage=None, cols=100):
    """The .exe on a 100-column terminal with a UTF-8 locale: wine's console gets the text as
    wide characters and shows it in UTF-8, whatever the console's code page; the banner is cut
    to the width wine reports. A Chinese character typed at the menu is read as a character
    (and refused), not as the end of the input; an Enter typed ahead does not end the final
    wait. On a terminal wide enough for the screens the console takes their size, and the
    banner is whole."""
    r = run(label, cols, {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}, probe=False, codepage=codepage)
    if r.waitfor(PROMPT.replace("\t", "")):
        time.sleep(1)
        captured = r.captured()
        showsscreen(r.label, captured, cols)
        expect(r.label, DEDICATION.strip("\n\t") in plain(captured), "the dedication is not shown in UTF-8")
        r.send("中\r".encode("utf-8"))
        if r.waitfor(text("menu-reprompt.gbk").strip("\t")):
            r.send(b"1\r\r")
            if r.waitfor(DONE):
                time.sleep(1.5)
                expect(r.label, r.proc.poll() is None, "type-ahead ended the final wait")
                r.send(b"x")
    expect(r.label, r.finish() == 0, "exit status not 0")
    r.installed()
    with lock:
        excerpt = screen(cols).feed(r.out.decode("utf-8", "replace")).lines()
    return excerpt


def closedoutput():
    """Output into a pipe that closes after ten bytes, and into a closed descriptor: the run
    goes on, installs, removes the tune's file and ends with 0."""
    for label, shell in (("pipe", '"$@" <"$IN" | head -c 10 >"$HEAD"; exit ${PIPESTATUS[0]}'), ("closed", '"$@" <"$IN" >&-')):
        d = os.path.join(WORK, label)
        game, temp = os.path.join(d, "game"), os.path.join(d, "temp")
        os.makedirs(temp)
        subprocess.run([os.path.join(SRC, "tools", "make-standin-game"), game], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(d, "in"), "w") as f:
            f.write("1\n")
        env = dict(os.environ, **ownfolder(temp), IN=os.path.join(d, "in"), HEAD=os.path.join(d, "head"))
        p = subprocess.run(["bash", "-c", shell, "bash"] + installercommand(temp), cwd=game, env=env, stderr=subprocess.PIPE, timeout=120)
        expect(label, p.returncode == 0, f"exit status {p.returncode}: {p.stderr[-300:]!r}")
        expect(label, not os.listdir(temp), "the tune's file was left")
        if label == "pipe":
            head = open(os.path.join(d, "head"), "rb").read()
            expect(label, head == DEDICATION.encode("gbk").replace(b"\n", b"\r\n" if WINDOWS else b"\n")[:10], f"the pipe got {head!r}")
        table = open(FACTS["chinese_csv"], "rb").read()
        with open(os.path.join(game, "Data", "sharedassets0.assets"), "rb") as f:
            f.seek(FACTS["region_start"])
            expect(label, f.read(len(table)) == table, "the Chinese table was not written")


def main():
    cases = [closedoutput]
    if WINDOWS:
        cases += [wine, lambda: wine("wine65001", 65001), lambda: wine("wine130", cols=130)]
    else:
        locales = os.path.join(WORK, "locales")
        os.makedirs(locales)
        for source, charset in (("zh_CN", "GBK"), ("en_US", "ISO-8859-1")):
            # Private locales, so that the test needs none installed on the machine.
            made = subprocess.run(["localedef", "-i", source, "-f", charset, os.path.join(locales, f"{source}.{charset}")], capture_output=True)
            if made.returncode != 0:
                fail("locales", f"localedef {source}.{charset}: {made.stderr[-300:]!r}")
        cases += [clocale, narrow, lambda: ownlocale("gbklocale", "zh_CN.GBK", "gbk"), lambda: ownlocale("latin1locale", "en_US.ISO-8859-1", "latin-1")]
    results = {}

    def go(case):
        try:
            results[case] = case()
        except Exception as e:  # a broken case is a failure, not a silent pass
            fail(getattr(case, "__name__", "case"), f"{type(e).__name__}: {e}")

    threads = [threading.Thread(target=go, args=(c,)) for c in cases]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for case in (narrow, wine):
        if results.get(case):
            rows = results[case]
            top = next((i for i, r in enumerate(rows) if "####" in r), 1)
            print(f"{case.__name__}: rows {top - 1} to {top + 4} of a 100-column terminal:")
            for r in rows[top - 1 : top + 5]:
                print("|" + r + " " * (99 - cells(r)) + "|")
    sys.exit(1 if failures else 0)


main()

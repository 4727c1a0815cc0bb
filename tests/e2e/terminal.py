"""The installer as a terminal shows it: a run on a pseudo-terminal of its own (pexpect), and a
small model of a terminal of a given width that turns what reached it into the rows it shows
(so that a wrapped row, or a row the console wrapped before it drew it, is seen)."""
import io
import os
import re
import sys
import termios
import time
import unicodedata

import pexpect

CSI = re.compile(r"\x1b\[[0-9;?]*[A-Za-z]")

# Run after the program on the same terminal: reports what the program did not read of the
# terminal's input, and the modes it left the terminal in.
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


def plain(captured):
    """The text that reached the terminal, without its control sequences and with LF for the
    terminal's CR LF."""
    return CSI.sub("", captured).replace("\r\n", "\n")


def expectedrows(menu, cols):
    """The rows of the menu screen menu (the text of normal-screen) on a terminal of cols
    columns: the banner's rows cut one column short of the width, everything else as it is."""
    whole = screen(10**6).feed(menu.replace("\n", "\r\n")).lines()
    banner = menu.count("\n", 0, menu.index("\n\t\t\t\t")) + 1
    return [r[: cols - 1] if i < banner else r for i, r in enumerate(whole)]


def screenproblem(captured, menu, cols, title):
    """None when the terminal's rows hold the menu screen as a terminal of cols columns should
    show it from its top row on, else what is wrong; title picks the screen's title row."""
    rows = screen(cols).feed(captured).lines()
    want = expectedrows(menu, cols)
    top = want.index(next(r for r in want if title(r)))
    found = [i for i, r in enumerate(rows) if r == want[top]]
    if not found:
        return "the title row is not on the screen"
    start = found[0] - top
    if start != 0:
        # The clear leaves the screen at the top row: nothing else is shown above it (a command
        # processor's complaint, say).
        return f"the screen starts at row {start}, below {rows[:max(start, 0)]!r}"
    got = rows[start : start + len(want)]
    if got != want:
        at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
        return f"screen row {at} is {got[at] if at < len(got) else None!r}, expected {want[at]!r}"
    return None


class session:
    """A program on a new pseudo-terminal of cols columns and 60 rows, its session leader with
    the terminal as its controlling one. Natively the probe (PROBE) runs after it on the same
    terminal when probe is set. Everything that reaches the terminal is kept (captured)."""

    def __init__(self, name, command, folder, env, cols, temp, probe=True):
        self.name, self.command, self.folder, self.cols, self.temp = name, command, folder, cols, temp
        if probe:
            command = ["sh", "-c", '"$@"; status=$?; "$PROBEPYTHON" -c "$PROBE"; exit $status', "sh", *command]
            env = dict(env, PROBE=PROBE, PROBEPYTHON=sys.executable)
        self.log = io.BytesIO()
        self.child = pexpect.spawn(command[0], command[1:], cwd=str(folder), env=env, dimensions=(60, cols),
                                   timeout=60)
        self.child.logfile_read = self.log
        self.status = None

    def captured(self, encoding="utf-8"):
        return self.log.getvalue().decode(encoding, errors="replace")

    def expect(self, text, encoding="utf-8", timeout=60):
        """Whether the text (in encoding) reaches the terminal within timeout seconds."""
        if text in self.captured(encoding):
            return True
        try:
            self.child.expect_exact(text.encode(encoding, errors="replace"), timeout=timeout)
            return True
        except (pexpect.EOF, pexpect.TIMEOUT):
            return text in self.captured(encoding)

    def until(self, holds, timeout=30):
        """Reads until holds(self) is true, at most timeout seconds; whether it came true."""
        end = time.monotonic() + timeout
        while not holds(self):
            if time.monotonic() >= end:
                return False
            try:
                self.child.read_nonblocking(65536, timeout=min(0.2, max(0.01, end - time.monotonic())))
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                return holds(self)
        return True

    def drain(self, seconds):
        """Reads what reaches the terminal for the seconds given."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            try:
                self.child.read_nonblocking(65536, timeout=max(0.01, end - time.monotonic()))
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                time.sleep(max(0, end - time.monotonic()))
                return

    def alive(self):
        return self.child.isalive()

    def send(self, data):
        self.child.send(data)

    def modes(self):
        """The terminal's local modes (termios' lflag: ECHO, ICANON, ...) as they are now."""
        return termios.tcgetattr(self.child.child_fd)[3]

    def finish(self, timeout=60):
        """Waits for the end of everything on the terminal (a run that outlasts timeout is
        killed, and raises AssertionError) and gives the exit status (-N for death by signal
        N); endmodes keeps the terminal's local modes as the program left them."""
        try:
            self.child.expect(pexpect.EOF, timeout=timeout)
        except pexpect.TIMEOUT:
            self.child.close(force=True)
            raise AssertionError(f"{self.name} did not end within {timeout} s and was stopped") from None
        try:
            self.endmodes = self.modes()
        except termios.error:
            self.endmodes = None
        self.child.close()
        self.status = self.child.exitstatus if self.child.exitstatus is not None else -self.child.signalstatus
        return self.status

    def probed(self):
        """What the probe saw: (line mode, echo, the input left), or None when it did not report."""
        m = re.search(r"PROBE icanon=(\d) echo=(\d) left=\[([0-9a-f]*)\]", self.captured())
        if not m:
            return None
        return m.group(1) == "1", m.group(2) == "1", bytes.fromhex(m.group(3))

    def describe(self):
        text = plain(self.captured())
        lines = [f"{self.name}: on a terminal of {self.cols} columns, in {self.folder}", f"  command: {self.command}",
                 f"  status: {self.status}", "  the end of what reached the terminal, as UTF-8:"]
        lines += ["    | " + line for line in text[-1500:].splitlines()[-20:]]
        return "\n".join(lines)

    def kill(self):
        if self.child.isalive():
            self.child.close(force=True)

    def leftover(self):
        """What the run left in its temporary folder."""
        return sorted(os.listdir(self.temp))

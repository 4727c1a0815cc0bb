"""A double-click on the Linux program in a desktop's file manager: it is started with its
standard input on the null device (or closed) and its output no terminal, so nobody could
answer it; it starts itself again in the first terminal of its list that exists, in the same
folder. A stand-in terminal takes the place of one of the list's paths: it notes how it was
started and runs the program it was given, with the case's input. Input from a pipe or a file is
never taken for a double-click.

Each run is in a mount namespace of its own (unshare -m) whose /usr/bin is the machine's under a
layer of the case's own: every terminal of the list is taken out there, and the stand-in
bind-mounted over the path the case names. Needs root, as CI has it."""
import os
import shutil
import subprocess

import pytest

pytestmark = pytest.mark.posix

TERMINALS = ["konsole", "gnome-terminal", "kgx", "ptyxis", "xfce4-terminal", "x-terminal-emulator", "xterm"]

# The desktop's /usr/bin for the command after the words: $1 the terminals to put there (the
# stand-in at each), $2 how standard input is left: null, closed, pipe (as it came), or the path
# of a file to read it from.
DESKTOP = r"""
set -e
terminals=$1 input=$2 layer=$3 standin=$4
shift 4
mount -t tmpfs tmpfs "$layer"
mkdir "$layer/upper" "$layer/work"
mount -t overlay overlay -o "lowerdir=/usr/bin,upperdir=$layer/upper,workdir=$layer/work" /usr/bin
for t in konsole gnome-terminal kgx ptyxis xfce4-terminal x-terminal-emulator xterm; do rm -f "/usr/bin/$t"; done
for t in $terminals; do
    : >"/usr/bin/$t"
    mount --bind "$standin" "/usr/bin/$t"
done
case $input in
null) exec "$@" </dev/null ;;
closed) exec "$@" <&- ;;
pipe) exec "$@" ;;
*) exec "$@" <"$input" ;;
esac
"""

# Notes its words and folder, then runs the program (its last word) with the case's input.
STANDIN = """#!/bin/sh
printf '%s\\n' "$@" >"{record}/words"
pwd >"{record}/folder"
for last; do :; done
exec "$last" <"{record}/input"
"""


@pytest.fixture
def desktop(tmp_path):
    """desktop(terminals, input) -> (launcher words, record folder)."""
    if os.geteuid() != 0 or not shutil.which("unshare"):
        pytest.skip("needs root and unshare for a mount namespace")
    record = tmp_path / "terminal"
    record.mkdir()
    (record / "input").write_bytes(b"1\n")
    standin = tmp_path / "standin"
    standin.write_text(STANDIN.format(record=record))
    standin.chmod(0o755)
    layer = tmp_path / "layer"
    layer.mkdir()
    probe = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c", DESKTOP, "sh", "", "pipe", str(layer),
                            str(standin), "true"], capture_output=True)
    if probe.returncode != 0:
        pytest.skip(f"no layer over /usr/bin in a mount namespace here: {probe.stderr[-200:]!r}")

    def make(terminals, input="null"):
        return (["unshare", "-m", "--propagation", "private", "sh", "-c", DESKTOP, "sh", " ".join(terminals), input,
                 str(layer), str(standin)], record)
    return make


def words(terminal, program, folder):
    """How the program starts each terminal."""
    return {
        "konsole": ["--workdir", folder, "-e", program],
        "gnome-terminal": [f"--working-directory={folder}", "--", program],
        "kgx": [f"--working-directory={folder}", "--", program],
        "ptyxis": [f"--working-directory={folder}", "--", program],
        "xfce4-terminal": [f"--working-directory={folder}", "-x", program],
        "x-terminal-emulator": ["-e", program],
        "xterm": ["-e", program],
    }[terminal]


@pytest.mark.parametrize("terminals, taken, input, env", [
    pytest.param(["konsole"], "konsole", "null", {"DISPLAY": ":0"}, id="konsole"),
    pytest.param(["gnome-terminal"], "gnome-terminal", "null", {"DISPLAY": ":0"}, id="gnome-terminal"),
    pytest.param(["kgx"], "kgx", "null", {"WAYLAND_DISPLAY": "wayland-0", "DISPLAY": None}, id="kgx-wayland"),
    pytest.param(["ptyxis"], "ptyxis", "closed", {"DISPLAY": ":0"}, id="ptyxis-input-closed"),
    pytest.param(["xfce4-terminal"], "xfce4-terminal", "null", {"DISPLAY": ":0"}, id="xfce4-terminal"),
    pytest.param(["x-terminal-emulator"], "x-terminal-emulator", "null", {"DISPLAY": ":0"}, id="x-terminal-emulator"),
    pytest.param(["xterm", "konsole"], "konsole", "null", {"DISPLAY": ":0"}, id="the-first-of-the-list"),
    pytest.param(["xterm"], "xterm", "null", {"DISPLAY": ":0"}, id="xterm"),
])
def test_a_double_click_opens_a_terminal(game, run, console, facts, desktop, terminals, taken, input, env, program):
    """The terminal runs the program by its absolute path in the folder double-clicked in,
    and the run there is a player's: the install completes."""
    folder = game()
    launcher, record = desktop(terminals, input)
    r = run(folder, b"", launcher=launcher, env=env)
    assert (record / "words").read_text().splitlines() == words(taken, os.path.realpath(program.installer),
                                                                  os.path.realpath(folder))
    assert (record / "folder").read_text().strip() == os.path.realpath(folder)
    assert r.status == 0
    assert r.out == console("@dedication", "@normal-screen", "@texts/checking", "@texts/done")


@pytest.mark.parametrize("terminals, input, env", [
    pytest.param(["xterm"], "pipe", {"DISPLAY": ":0"}, id="input-from-a-pipe"),
    pytest.param(["xterm"], "file", {"DISPLAY": ":0"}, id="input-from-a-file"),
    pytest.param(["xterm"], "null", {"DISPLAY": None, "WAYLAND_DISPLAY": None}, id="no-desktop"),
    pytest.param([], "null", {"DISPLAY": ":0"}, id="no-terminal"),
])
def test_otherwise_the_run_goes_on_as_it_is(game, run, console, desktop, terminals, input, env, tmp_path):
    """A script's input is never taken for a double-click; without a desktop or a terminal the
    run goes on as it is (here with nothing to read at the menu: it ends with status 1)."""
    folder = game()
    typed = b"1\n" if input in ("pipe", "file") else b""
    if input == "file":
        (tmp_path / "typed").write_bytes(typed)
        input = str(tmp_path / "typed")
    launcher, record = desktop(terminals, input)
    r = run(folder, typed, launcher=launcher, env=env)
    assert not (record / "words").exists(), "a terminal was started"
    if typed:
        assert r.status == 0
        assert r.out == console("@dedication", "@normal-screen", "@texts/checking", "@texts/done")
    else:
        assert r.status == 1
        assert r.out == console("@dedication", "@normal-screen", "\n")

"""The music in real runs and the temporary folder. On Windows, where MCI plays files only, the
tune's file is there while the program runs, with the tune's bytes (or, left by an earlier run,
as it was), and gone after every ending: completed, failed and declined. Elsewhere the tune
plays from memory: no file is made, read or removed, in the folder that temp, TMPDIR and
XDG_RUNTIME_DIR name or anywhere else, and whatever another user plants at the old name (a FIFO,
a file, a link) neither holds the run nor is touched. Each run gets a temporary folder of its
own."""
import os
import shutil
import socket
import stat
import subprocess
import tempfile
import time

import pytest

from endtoend import TUNE

MENU = "\t键入相应的选项编号并回车："


def heard():
    """Whether a run's tune is heard here: FluidSynth and a General MIDI soundfont."""
    libraries = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout
    return (any(f"libfluidsynth.so.{n} " in libraries for n in (2, 3))
            and any(os.path.exists(f"/usr/share/sounds/sf2/{n}") for n in ("FluidR3_GM.sf2", "default-GM.sf2")))


def grows(path, size, timeout=60):
    """Whether the file path comes to hold more than size bytes within timeout seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if os.path.exists(path) and os.path.getsize(path) > size:
            return True
        time.sleep(0.1)
    return False


def listing(folder):
    """What a folder holds, links not followed: the name, kind and size of each entry."""
    entries = []
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            entries.append((os.path.relpath(path, folder), stat.S_IFMT(st.st_mode), st.st_size))
    return sorted(entries)


@pytest.fixture
def tune(start, program, facts, tmp_path):
    """tune(folder, temp, input, expected=None) -> result: a whole run in folder with the
    temporary folder temp, the tune heard as this system's build lets a test hear it, input
    typed at the menu.

    Under wine, temp is named by "temp" alone (TMPDIR names the case's own folder, so a run that
    took TMPDIR instead would leave no file where it is looked for): once the program waits at
    its menu the tune's file there must hold the bytes expected (the tune by default), and once
    the program has ended the file must be gone.

    Here temp, TMPDIR and XDG_RUNTIME_DIR all name temp and the sound goes to a file: at the
    menu, once the tune has been heard where FluidSynth and a soundfont are there, and again
    once the program has ended, temp must hold what it held before; the run must end within
    60 s of the input and write nothing to standard error."""
    with open(facts.tune_mid, "rb") as f:
        tunebytes = f.read()
    audible = None if program.windows else heard()

    def go(folder, temp, input, expected=None):
        os.makedirs(temp, exist_ok=True)
        if program.windows:
            r = start(folder, temp=temp)
            file = os.path.join(temp, TUNE)
            assert r.waitfor(MENU), "the menu did not appear"
            assert os.path.exists(file), "no temporary file while the program runs"
            with open(file, "rb") as f:
                assert f.read() == (tunebytes if expected is None else expected), \
                    "the temporary file does not hold the tune's bytes"
            r.send(input)
            result = r.finish()
            assert not os.path.lexists(file), "the temporary file is still there after the run"
            return result
        sound = str(tmp_path / f"{os.path.basename(temp)}.wav")
        before = listing(temp)
        r = start(folder, temp=temp, env={"RVK_AUDIODRIVER": "file", "RVK_AUDIOFILE": sound})
        assert r.waitfor(MENU), "the menu did not appear"
        if audible:
            assert grows(sound, 200000), "the tune was not heard"
        assert listing(temp) == before, "the temporary folder changed while the tune played"
        r.send(input)
        result = r.finish(timeout=60)
        assert listing(temp) == before, "the temporary folder changed"
        assert result.err == b"", "the program wrote to standard error"
        return result
    return go


def unopenable(game, facts, name):
    """A game folder whose asset file cannot be opened, a folder standing at its name: the run
    shows the menu and fails at the choice."""
    folder = game(name, asset=False)
    os.makedirs(facts.asset(folder))
    return folder


def test_completed(tune, game, console, tmp_path):
    g = game()
    r = tune(g, tmp_path / "t1", "1\n")
    assert r.status == 0
    assert console("@texts/done") in r.out


def test_declined(tune, game, console, tmp_path, facts):
    """The game file changed outside the text: the install asks, and "n" ends the run."""
    g = game()
    with open(facts.asset(g), "r+b") as f:
        os.pwrite(f.fileno(), b"X", 100)
    r = tune(g, tmp_path / "t2", "1\nn\n")
    assert r.status == 0
    assert console("（Y/N）:") in r.out
    assert console("完成！") not in r.out


def test_failed(tune, game, console, tmp_path, facts):
    """The game file cannot be opened."""
    folder = unopenable(game, facts, "failed")
    r = tune(folder, tmp_path / "t3", "1\n")
    assert r.status == 1
    assert console("访问游戏文件失败") in r.out


@pytest.mark.windows
def test_file_of_an_earlier_run(tune, game, tmp_path, facts):
    """A file of that name left by a run that was killed: played as it is, never rewritten, and
    deleted at the end. The folder is the user's own, which no other user can write."""
    folder = unopenable(game, facts, "earlier")
    temp = tmp_path / "t4"
    temp.mkdir()
    left = b"left behind by a run that was killed"
    (temp / TUNE).write_bytes(left)
    assert tune(folder, temp, "1\n", expected=left).status == 1


@pytest.mark.windows
def test_folder_with_a_blank(tune, game, tmp_path, facts):
    """A temporary folder with a blank in its name: the file is made and removed there all the
    same."""
    folder = unopenable(game, facts, "blank")
    assert tune(folder, tmp_path / "my temp", "1\n").status == 1


@pytest.mark.posix
@pytest.mark.parametrize("plant", ["fifo", "file", "link"])
def test_planted(tune, game, tmp_path, plant, facts):
    """Planted at the old name by another user of the machine. A FIFO held every run at its end
    (the music thread waited to open it, and the driver for the music thread); a file was played
    and deleted; a link was followed. Now each stays as it was, and the run ends as usual."""
    folder = unopenable(game, facts, f"plant-{plant}")
    temp = tmp_path / f"plant-{plant}-temp"
    temp.mkdir()
    target = tmp_path / "target.txt"
    if plant == "fifo":
        os.mkfifo(temp / TUNE)
    elif plant == "file":
        (temp / TUNE).write_bytes(b"another user's file")
    else:
        target.write_bytes(b"not the player's")
        os.symlink(target, temp / TUNE)
    assert tune(folder, temp, "1\n").status == 1
    if plant == "file":
        assert (temp / TUNE).read_bytes() == b"another user's file", "the planted file's contents changed"
    if plant == "link":
        assert target.read_bytes() == b"not the player's", "the file the planted link names changed"


@pytest.mark.posix
def test_no_temporary_variables(run, game, tmp_path, facts):
    """With none of the variables set (sudo, su, ssh without a login manager, containers) the
    shared /tmp was taken. Its name is never reached now, nor any other name of the tune's: seen
    in the file calls the program makes, where strace can watch them."""
    strace = shutil.which("strace")
    if not strace or subprocess.run([strace, "-f", "-o", "/dev/null", "true"], capture_output=True).returncode:
        pytest.skip("strace cannot watch a program here: the run without the variables is not traced")
    folder = unopenable(game, facts, "unset")
    trace = tmp_path / "unset.trace"
    r = run(folder, "1\n", env={"temp": None, "TMPDIR": None, "XDG_RUNTIME_DIR": None, "RVK_AUDIODRIVER": "file",
                                "RVK_AUDIOFILE": str(tmp_path / "unset.wav")},
            launcher=[strace, "-f", "-qq", "-e", "trace=%file", "-o", str(trace)])
    assert r.status == 1
    calls = trace.read_text(errors="replace")
    assert facts.asset_name in calls, "strace saw none of the program's file calls"
    reached = [line for line in calls.splitlines() if TUNE in line]
    assert not reached, f"the program reached the tune's old name: {reached}"


@pytest.mark.posix
def test_sound_server_that_never_answers(run, game, console):
    """A sound server that takes the connection and never answers, as a hung PulseAudio does:
    the tune is still being made when the run ends (the library gives up after 30 s), on a
    thread the program leaves to it at its exit. The run installs and ends as usual all the
    same, silent, with nothing on standard error. (How long the exit waits for that thread is
    the device's unit tests' to check, on a clock of their own.)"""
    if not heard():
        pytest.skip("no FluidSynth and soundfont here: no sound server is ever asked")
    # A socket's path holds 107 bytes at most, fewer than a case's folder may take.
    with tempfile.TemporaryDirectory(prefix="rvk-pulse-") as folder, socket.socket(socket.AF_UNIX) as server:
        path = os.path.join(folder, "pulse")
        server.bind(path)
        server.listen(16)  # a connection waits here, never taken up and never answered
        r = run(game(), "1\n", env={"PULSE_SERVER": f"unix:{path}", "RVK_AUDIODRIVER": None})
        server.setblocking(False)
        try:
            server.accept()[0].close()
            asked = True
        except BlockingIOError:
            asked = False
    assert asked, "the run never asked the sound server"
    assert r.status == 0
    assert console("@texts/done") in r.out
    assert r.err == b"", "the program wrote to standard error"

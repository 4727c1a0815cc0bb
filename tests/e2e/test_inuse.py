"""A game file in use: a second installer on the same game folder while the first waits at its
question, and (native) another process that has the file open or mapped, as the game running
under wine or Proton has. Neither is written over; once free, the file installs."""
import os
import subprocess

import pytest

from endtoend import refused


def test_two_installers_on_one_game(game, tmp_path, start, run, console, program, digest, facts):
    """The first waits at its question, holding the game file; the second, started meanwhile
    by another name of the same folder, is told the file is in use (the lock's error:
    EWOULDBLOCK, on Windows ERROR_LOCK_VIOLATION) and writes nothing; the first then goes on."""
    g = game("two")
    with open(facts.asset(g), "r+b") as f:
        f.seek(100)
        f.write(b"X")  # outside the text region: the install asks
    altered = digest(facts.asset(g))
    first = start(g)
    first.send("1\n")
    assert first.waitfor("（Y/N）:"), "the first installer never asked"
    second = tmp_path / "second"
    second.mkdir()
    facts.asset(second).parent.symlink_to(facts.asset(g).parent)
    r = run(second, "1y\n")
    refused(r, console, "@texts/message-20", f"（代码20，系统错误 {33 if program.windows else 11}）")
    assert digest(facts.asset(g)) == altered
    first.send("y\n")
    done = first.finish()
    assert done.status == 0, "the first installer did not finish"
    assert console("完成！") in done.out, "the first installer did not complete"


def mapholder(program):
    """The stand-in game that holds a file by a mapping alone (tests/support/mapholder.c, named
    by $RVK_MAPHOLDER, else found in the program's build)."""
    path = os.environ.get("RVK_MAPHOLDER") or os.path.join(program.folder, "tests", "support", "rvk-mapholder")
    assert os.path.isfile(path), f"no mapping holder at {path}: build it"
    return path


def descriptors(pid, held):
    """The descriptors of process pid that are of the file whose stat is held, as its /proc
    folder shows them."""
    found = []
    folder = f"/proc/{pid}/fd"
    for fd in os.listdir(folder):
        try:
            st = os.stat(os.path.join(folder, fd))
        except OSError:
            continue  # closed meanwhile
        if (st.st_dev, st.st_ino) == (held.st_dev, held.st_ino):
            found.append(fd)
    return found


def mappings(pid, path):
    """The lines of process pid's maps that map the file at path."""
    held = os.stat(path)
    real = os.path.realpath(path)
    with open(f"/proc/{pid}/maps") as f:
        lines = [line.split(maxsplit=5) for line in f]
    return [line for line in lines if len(line) == 6 and int(line[4]) == held.st_ino and line[5].rstrip("\n") == real]


@pytest.mark.posix
@pytest.mark.parametrize("holder", ["open", "mapped"])
def test_another_process_holds_the_file(holder, game, run, console, digest, standin, facts, program):
    """Linux has no share modes, so the installer looks for such a process before its first
    byte, refuses with the "in use" message and writes nothing. (The Windows build meets the
    game through share modes; under wine, a Linux process is no Windows program.) A holder with
    the file open, another with it only mapped (its descriptor closed), each started before the
    installer and ready once it has said so; each is checked to hold the file as it says."""
    g = game()
    asset = facts.asset(g)
    # Each is named by its command name, as ps shows it.
    if holder == "open":
        with open(asset, "rb") as f:
            p = subprocess.Popen(["sleep", "600"], stdin=f)
        name = "sleep"
    else:
        p = subprocess.Popen([mapholder(program), str(asset)], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        assert p.stdout.readline() == b"mapped\n", "the mapping holder never started"
        name = "rvk-mapholder"
    try:
        held = os.stat(asset)
        if holder == "open":
            assert descriptors(p.pid, held), "the open holder has no descriptor of the file"
        else:
            assert not descriptors(p.pid, held), "the mapping holder keeps a descriptor of the file: it is an open one"
            assert mappings(p.pid, asset), "the mapping holder does not map the file"
        r = run(g, "1\n")
    finally:
        p.kill()
        p.wait()
        for pipe in (p.stdin, p.stdout):
            if pipe:
                pipe.close()
    assert r.status == 1
    assert console("@texts/checking", f"游戏文件正被其他程序（{name}）占用，游戏文件未作任何修改。请先退出游戏（通过Steam或Proton运行时，"
                   "请等Steam显示游戏已经停止运行），并关闭其他可能打开了游戏文件的程序（例如另一个正在运行的本程序），然后重新运行本程序。"
                   "（代码20，系统错误 16）", "@texts/exit-prompt") in r.out
    assert console("完成！") not in r.out
    assert r.asset.digest == digest(standin), "written while another process had it"
    # Once the holder is gone the same folder installs.
    r = run(g, "1\n")
    assert r.status == 0
    assert r.asset.digest == facts.restore_digest, "not installed once free"

"""A game file in use: a second installer on the same game folder while the first waits at its
question, and (native) another process that has the file open or mapped, as the game running
under wine or Proton has. Neither is written over; once free, the file installs."""
import os
import subprocess
import sys

import pytest

from endtoend import refused


def test_two_installers_on_one_game(game, tmp_path, start, run, console, program, digest):
    """The first waits at its question, holding the game file; the second, started meanwhile
    by another name of the same folder, is told the file is in use (the lock's error:
    EWOULDBLOCK, on Windows ERROR_LOCK_VIOLATION) and writes nothing; the first then goes on."""
    g = game("two")
    with open(g / "Data" / "sharedassets0.assets", "r+b") as f:
        f.seek(100)
        f.write(b"X")  # outside the text region: the install asks
    altered = digest(g / "Data" / "sharedassets0.assets")
    first = start(g)
    first.send("1\n")
    assert first.waitfor("（Y/N）:"), "the first installer never asked"
    second = tmp_path / "second"
    second.mkdir()
    (second / "Data").symlink_to(g / "Data")
    r = run(second, "1y\n")
    refused(r, console, "@texts/message-20", f"（代码20，系统错误 {33 if program.windows else 11}）")
    assert digest(g / "Data" / "sharedassets0.assets") == altered
    first.send("y\n")
    done = first.finish()
    assert done.status == 0, "the first installer did not finish"
    assert console("完成！") in done.out, "the first installer did not complete"


MAPPER = """
import mmap, sys, time
with open(sys.argv[1], "rb") as f:
    m = mmap.mmap(f.fileno(), 4096, access=mmap.ACCESS_READ)
print("mapped", flush=True)
time.sleep(600)
"""


@pytest.mark.posix
@pytest.mark.parametrize("holder", ["open", "mapped"])
def test_another_process_holds_the_file(holder, game, run, console, digest, standin, facts):
    """Linux has no share modes, so the installer looks for such a process before its first
    byte, refuses with the "in use" message and writes nothing. (The Windows build meets the
    game through share modes; under wine, a Linux process is no Windows program.) A holder with
    the file open, another with it only mapped (its descriptor closed), each started before the
    installer and ready once it has said so."""
    g = game()
    asset = g / "Data" / "sharedassets0.assets"
    if holder == "open":
        with open(asset, "rb") as f:
            p = subprocess.Popen(["sleep", "600"], stdin=f)
    else:
        p = subprocess.Popen([sys.executable, "-c", MAPPER, str(asset)], stdout=subprocess.PIPE)
        assert p.stdout.readline() == b"mapped\n", "the mapping holder never started"
    try:
        r = run(g, "1\n")
    finally:
        p.kill()
        p.wait()
    # The holder is named by its command name, as ps shows it.
    name = "sleep" if holder == "open" else os.path.basename(sys.executable)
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

"""The game file on a slow disk (an SD card, a network drive), made so by a small library loaded
into the real program (tests/verify/slowread.c, found in the program's build; POSIX only). The
check reads on from the start through the menu; on a terminal, a wait for its rest shows how far
it has come on one line that is cleared when it is done, and output to a pipe is as on a fast
disk; a game that has the file open is told right after the choice, not after the check."""
import os
import subprocess

import pytest

import endtoend
from terminal import plain, screen

pytestmark = pytest.mark.posix

CHECKING = "正在校验游戏文件完整性，请稍候..."
DONE = "完成！按任意键退出！"


@pytest.fixture(scope="module")
def slowread(program):
    return endtoend.preloaded(program, os.path.join(program.folder, "tests", "verify", "rvk-slowread.so"))


def slow(library, bytespersecond):
    return {"LD_PRELOAD": library, "RVK_SLOWREAD": str(bytespersecond)}


def test_the_wait_shows_its_progress_on_a_terminal(game, terminal, slowread):
    """At 50 MB/s the 714 MB check outlasts the dedication by several seconds: the line after the
    checking line counts up, in place; once done, the line is cleared and the completion text
    follows the checking line as it would without it."""
    t = terminal(game(), 130, dict(slow(slowread, 50_000_000), LANG="C.UTF-8", LC_ALL="C.UTF-8"))
    assert t.expect("键入相应的选项编号并回车："), "the menu never came"
    t.send(b"1\r")
    assert t.expect(CHECKING)
    assert t.expect("已校验", timeout=60), "no progress was shown while the player waited"
    assert t.expect(DONE, timeout=120), "the install never finished"
    t.send(b"x")
    assert t.finish() == 0
    after = t.captured()[t.captured().index(CHECKING):]
    # Written over in place: no line end among the progress lines.
    shown = after[len(CHECKING) + 2 : after.index(DONE)]
    assert "\n" not in shown.strip("\r\n"), f"the progress went onto several lines: {shown!r}"
    assert shown.count("已校验") >= 2, "the progress was not written over as it went on"
    # On the screen, the row after the checking line is empty, then the completion text.
    rows = screen(130).feed(t.captured()).lines()
    at = max(i for i, r in enumerate(rows) if r == CHECKING)
    assert rows[at + 1 : at + 3] == ["", DONE], rows[at : at + 4]
    assert "已校验" not in plain(after[after.index(DONE):])


def test_a_pipe_gets_no_progress(game, run, console, slowread):
    """The same wait on a pipe: the output is byte for byte a fast disk's."""
    r = run(game(), "1\n", env=slow(slowread, 50_000_000))
    assert r.status == 0
    assert r.out == console("@dedication", "@normal-screen", "@texts/checking", "@texts/done")


def test_a_game_that_has_the_file_is_told_at_once(game, start, console, digest, standin, slowread, facts):
    """At 1 MB/s the check would take twelve minutes: a process that has the file open (the game)
    is told right after the choice, within the case's minute, and nothing is written."""
    g = game()
    asset = facts.asset(g)
    with open(asset, "rb") as f:
        holder = subprocess.Popen(["sleep", "600"], stdin=f)
    try:
        r = start(g, env=slow(slowread, 1_000_000))
        assert r.waitfor("\t键入相应的选项编号并回车："), "the menu never came"
        r.send("1\n")
        told = console("@texts/checking", "游戏文件正被其他程序（sleep）占用")
        assert r.waitfor(told, timeout=60), "the game that has the file was not told right after the choice"
        r = r.finish(60)
    finally:
        holder.kill()
        holder.wait()
    assert r.status == 1
    assert r.asset.digest == digest(standin)

"""What the Linux programs write to a pipe or a file: UTF-8 when the locale's character set is
UTF-8, so that a report stored on a UTF-8 desktop reads there, and GBK bytes under any other
locale (the C locale included); a terminal gets UTF-8 either way. The Windows build writes GBK
bytes to a pipe whatever the locale."""
import os
import pty
import select
import subprocess

import pytest

from endtoend import merged

# The locale settings of a run, and whether its character set is UTF-8. LC_ALL decides over
# LC_CTYPE, which decides over LANG.
LOCALES = [
    pytest.param({"LC_ALL": "C"}, False, id="C"),
    pytest.param({"LC_ALL": "C.UTF-8"}, True, id="C.UTF-8"),
    pytest.param({"LC_ALL": None, "LANG": "C.UTF-8"}, True, id="LANG"),
    pytest.param({"LC_ALL": None, "LANG": "C", "LC_CTYPE": "C.UTF-8"}, True, id="LC_CTYPE"),
    pytest.param({"LC_ALL": "C", "LANG": "C.UTF-8"}, False, id="LC_ALL-over-LANG"),
    pytest.param({"LC_ALL": "POSIX"}, False, id="POSIX"),
]


def expected(console, program, utf8, *pieces):
    want = console(*pieces)
    return want.decode("gbk").encode("utf-8") if utf8 and not program.windows else bytes(want)


@pytest.mark.parametrize("env, utf8", LOCALES)
def test_pipes_follow_the_locale(env, utf8, tmp_path, run, console, program):
    """Standard output and standard error of the three programs."""
    convert, digest = program.tool("7rvk-convert"), program.tool("7rvk-digest")
    r = run(tmp_path, args=["--help"], exe=convert, env=env)
    assert r.status == 0
    assert r.out == expected(console, program, utf8, "@texts/convert-usage")

    r = run(tmp_path, args=["--locate", "nothing"], exe=convert, env=env)
    assert r.status == 1
    assert r.err == expected(console, program, utf8, "@texts/convert-locate-unreadable")

    r = run(tmp_path, args=["--help"], env=env)
    assert r.status == 0
    assert "用法：7rvk-installer".encode("utf-8" if utf8 and not program.windows else "gbk") in r.out

    if program.windows and not utf8:
        return  # wine takes a Chinese argument from a UTF-8 locale only
    (tmp_path / "游戏文件.bin").write_bytes(b"abc")
    r = run(tmp_path, args=["游戏文件.bin", "没有.bin"], exe=digest, env=env)
    assert r.status == 1
    assert r.out == expected(console, program, utf8, "900150983CD24FB0D6963F7D28E17F72  游戏文件.bin\n")
    assert r.err == expected(console, program, utf8, "7rvk-digest：没有.bin：没有这个文件\n")


@pytest.mark.posix
@pytest.mark.parametrize("env, utf8", LOCALES)
def test_a_file_follows_the_locale(env, utf8, tmp_path, program, runenv, console):
    """Standard output redirected to a file, as "7rvk-convert t.csv > report.txt" does."""
    report = tmp_path / "report.txt"
    environ = merged(runenv, env)
    with open(report, "wb") as f:
        done = subprocess.run([program.tool("7rvk-convert"), "--help"], stdout=f, env=environ, timeout=60)
    assert done.returncode == 0
    assert report.read_bytes() == expected(console, program, utf8, "@texts/convert-usage")


@pytest.mark.posix
@pytest.mark.parametrize("env", [{"LC_ALL": "C"}, {"LC_ALL": "C.UTF-8"}], ids=["C", "C.UTF-8"])
def test_a_terminal_keeps_its_rule(env, tmp_path, program, runenv, console):
    """A terminal whose locale is plain ASCII (the C locale) cannot show Chinese in its own
    charset and gets UTF-8, as it always has; a UTF-8 one gets UTF-8."""
    environ = dict(runenv, **env)
    leader, follower = pty.openpty()
    p = subprocess.Popen([program.tool("7rvk-convert"), "--help"], stdin=follower, stdout=follower,
                         stderr=follower, env=environ, cwd=str(tmp_path))
    os.close(follower)
    seen = b""
    try:
        while select.select([leader], [], [], 30)[0]:
            try:
                chunk = os.read(leader, 65536)
            except OSError:  # the terminal's other end is closed: the program has ended
                break
            if not chunk:
                break
            seen += chunk
    finally:
        os.close(leader)
        assert p.wait(timeout=30) == 0
    usage = bytes(console("@texts/convert-usage")).decode("gbk").encode("utf-8")
    assert seen.replace(b"\r\n", b"\n") == usage

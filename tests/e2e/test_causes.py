"""Why the game file cannot be had, told by its cause with the system's error number, on real
files: no file, a read-only file, and (native, as root) a player without the rights to it.
Nothing is written and nothing is created."""
import os

import pytest

from endtoend import ASNOBODY
from remedies import remedy


def accesserror(program):
    """What an open for writing gets without the rights: ERROR_ACCESS_DENIED, EACCES."""
    return 5 if program.windows else 13


def test_no_file(tmp_path, run, console, facts):
    """A tester's folder with the Data folder but without the file: no such file on either
    system, told in test mode's words. (A player's folder without it is not taken for the
    game's: the game is looked for elsewhere.)"""
    folder = tmp_path / "nofile"
    facts.asset(folder).parent.mkdir(parents=True)
    (folder / "7rvktest").mkdir()
    (folder / "7rvktest" / "English.csv").write_text('h\n"1","UI_1","x","","",""\n')
    r = run(folder, "1\n")
    assert r.status == 1
    assert console("@texts/message-19-test", "（代码19，系统错误 2）", "@texts/exit-prompt") in r.out
    assert not r.asset.exists, "a missing asset file was created"


def test_read_only_file(game, run, console, program, digest, standin, facts):
    """The file without any write permission (on Windows its read-only mark): the write is
    refused with what an open for writing gets, after the check."""
    g = game()
    asset = facts.asset(g)
    os.chmod(asset, 0o444)
    r = run(g, "1\n")
    os.chmod(asset, 0o644)
    assert r.status == 1
    assert console("@texts/checking", remedy(22, program, asset), f"（代码22，系统错误 {accesserror(program)}）",
                   "@texts/exit-prompt") in r.out
    assert r.asset.digest == digest(standin), "the read-only file was written"


@pytest.mark.posix
def test_another_users_game(othersgame, run, console, program, digest, standin, facts):
    """Another user's game folder, run by a player who may read it and not write it: no rights,
    EACCES."""
    theirs = othersgame("game")
    asset = str(facts.asset(theirs))
    r = run(theirs, "1\n", launcher=ASNOBODY, temp=False)
    assert r.status == 1
    assert console("@texts/checking", remedy(21, program, asset), "（代码21，系统错误 13）", "@texts/exit-prompt") in r.out
    assert r.asset.digest == digest(standin), "another user's file was written"

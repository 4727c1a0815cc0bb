"""A disk that fails a read of the game file during its digest, made so by a small library loaded
into the real program (tests/verify/readfault.c, found in the program's build; POSIX only): at
the start, in the middle, in the last block, or reads that end before the file's length. The run
ends with code 25 and the system's error, asks nothing and writes nothing, whichever the choice:
a digest of part of the file is never taken for another release."""
import errno
import os

import pytest

import endtoend

pytestmark = pytest.mark.posix


@pytest.fixture(scope="module")
def readfault(program):
    return endtoend.preloaded(program, os.path.join(program.folder, "tests", "verify", "rvk-readfault.so"))


def where(facts, standin):
    size = os.path.getsize(standin)
    return {"start": 0, "middle": facts.region_start + 1000, "lastblock": size - 100}


@pytest.mark.parametrize("choice", ["1\ny\n", "2\ny\n"], ids=["install", "restore"])
@pytest.mark.parametrize("at", ["start", "middle", "lastblock"])
def test_a_failed_read_is_a_read_error(at, choice, game, run, console, facts, digest, standin, readfault):
    g = game()
    env = {"LD_PRELOAD": readfault, "RVK_READFAULT_AT": str(where(facts, standin)[at])}
    r = run(g, choice, env=env)
    assert r.status == 1
    assert r.out == console("@dedication", "@normal-screen", "@texts/checking", "@texts/message-25",
                            f"（代码25，系统错误 {errno.EIO}）", "@texts/exit-prompt")
    assert r.asset.digest == digest(standin), "written after a failed read"


def test_reads_that_end_early_are_a_read_error(game, run, console, facts, digest, standin, readfault):
    """No error of the system's: the code alone."""
    g = game()
    r = run(g, "1\ny\n", env={"LD_PRELOAD": readfault, "RVK_READFAULT_END": str(facts.region_end)})
    assert r.status == 1
    assert r.out.endswith(console("@texts/checking", "@texts/message-25", "（代码25）", "@texts/exit-prompt"))
    assert console("（Y/N）:") not in r.out
    assert r.asset.digest == digest(standin)


def test_another_error_number_is_shown_as_it_is(game, run, console, standin, readfault):
    r = run(game(), "1\n", env={"LD_PRELOAD": readfault, "RVK_READFAULT_AT": "4096",
                                "RVK_READFAULT_ERRNO": str(errno.ENOTCONN)})
    assert r.status == 1
    assert console("@texts/message-25", f"（代码25，系统错误 {errno.ENOTCONN}）") in r.out

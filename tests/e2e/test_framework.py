"""The suite's own checks, on data made here: a check of nothing fails, a case cut short fails,
and the content digest is the digest of the file's own bytes however the file is stored."""
import hashlib
import os
import shutil
import stat
import time

import pytest

import conftest
import contentdigest
import endtoend

HERE = os.path.dirname(os.path.abspath(__file__))


@pytest.mark.parametrize("pieces", [(), ("",), (b"",), ("", b""), ("@no-such-golden-file",), ("\udcff",)],
                         ids=["none", "empty text", "empty bytes", "both empty", "no such golden file", "no GBK form"])
def test_console_bytes_of_nothing_are_refused(pieces):
    """Pieces that make no bytes would let `in` pass on any output and `not in` fail on none."""
    with pytest.raises(ValueError):
        endtoend.consolebytes(False, *pieces)


@pytest.mark.parametrize("windows", [False, True])
def test_console_bytes_are_gbk_and_the_systems_line_ends(windows):
    held = "-- 选项 -x\n".encode("gbk").replace(b"\n", b"\r\n" if windows else b"\n")
    assert endtoend.consolebytes(windows, "-- 选项") in held  # a text beginning with a dash is a text
    assert endtoend.consolebytes(windows, "-x\n") in held
    assert endtoend.consolebytes(windows, "-x 其他") not in held
    golden = open(os.path.join(endtoend.GOLDEN, "texts", "done.gbk"), "rb").read()
    assert endtoend.consolebytes(windows, "@texts/done") == (golden.replace(b"\n", b"\r\n") if windows else golden)


@pytest.mark.posix
def test_a_run_that_does_not_end_fails_and_is_stopped(tmp_path, start):
    r = start(tmp_path, exe="/bin/sleep", args=["600"])
    began = time.monotonic()
    with pytest.raises(AssertionError, match="did not end"):
        r.finish(timeout=1)
    assert time.monotonic() - began < 30
    assert r.proc.poll() is not None, "the run was not stopped"


def test_a_case_cut_short_fails(pytester):
    """Cases side by side: one whose worker dies half way, one that raises after a part of its
    checks, one that passes. Only the last passes."""
    for name in os.listdir(HERE):  # the suite's own modules, its conftest.py among them
        if name.endswith(".py") and not name.startswith("test_"):
            shutil.copy(os.path.join(HERE, name), pytester.path / name)
    pytester.makepyfile(test_inner="""
        import os
        def test_dies():
            os._exit(3)
        def test_raises():
            assert True
            raise RuntimeError("cut short")
        def test_passes():
            assert True
        """)
    result = pytester.runpytest_subprocess("-n", "2", "-p", "xdist", "-p", "no:cacheprovider")
    result.assert_outcomes(passed=1, failed=2)


@pytest.mark.skipif(not conftest.inmemory(), reason="no tmpfs with room at /dev/shm")
def test_a_sessions_folders_go_to_memory_and_go_when_it_passes(pytester, tmp_path_factory, tmp_path, monkeypatch):
    """A session given --basetemp on the disk makes its cases' folders in a private folder of
    /dev/shm behind a link at that path. The folder and the link go when the session passes; a
    failed session's stay, until the next session there removes them."""
    for name in os.listdir(HERE):
        if name.endswith(".py") and not name.startswith("test_"):
            shutil.copy(os.path.join(HERE, name), pytester.path / name)
    note = tmp_path / "where"
    pytester.makepyfile(test_inner="""
        import os
        def test_where(tmp_path):
            with open(os.environ["RVK_INNER_NOTE"], "w") as f:
                f.write(os.path.realpath(tmp_path))
            assert not os.environ.get("RVK_INNER_FAIL")
        """)
    basetemp = conftest.diskfolder(tmp_path_factory, "inner") / "cases"
    monkeypatch.setenv("RVK_INNER_NOTE", str(note))
    monkeypatch.delenv("RVK_CASES_ON_DISK", raising=False)

    def session(fail):
        if fail:
            monkeypatch.setenv("RVK_INNER_FAIL", "1")
        else:
            monkeypatch.delenv("RVK_INNER_FAIL", raising=False)
        result = pytester.runpytest_subprocess("-p", "no:cacheprovider", f"--basetemp={basetemp}")
        result.assert_outcomes(passed=0 if fail else 1, failed=1 if fail else 0)
        where = note.read_text()
        memory = os.path.join(conftest.MEMORY, os.path.relpath(where, conftest.MEMORY).split(os.sep)[0])
        assert where.startswith(os.path.join(conftest.MEMORY, conftest.MEMORYPREFIX)), f"the case ran in {where}"
        return where, memory

    where, memory = session(fail=False)
    assert not os.path.lexists(basetemp), "the link stays after a session that passed"
    assert not os.path.exists(memory), "the folder in memory stays after a session that passed"
    where, memory = session(fail=True)
    assert os.path.islink(basetemp) and os.path.realpath(basetemp) == memory, "no link to a failed session's folder"
    assert os.path.isdir(where), "a failed session's case folder is gone"
    assert stat.S_IMODE(os.stat(memory).st_mode) == 0o700, "the folder in memory is open to others"
    session(fail=False)
    assert not os.path.exists(memory), "the folder of the failed session before stays"
    assert not os.path.lexists(basetemp)


def sparse(path, size, writes):
    """A file of size bytes, holes but for the (offset, bytes) writes."""
    with open(path, "wb") as f:
        f.truncate(size)
        for at, data in writes:
            f.seek(at)
            f.write(data)


# Files of many of the digest's 1 MiB reads, with holes between their data.
SIZE = 16 << 20
BASE = [(0, b"head"), (5 << 20, bytes(range(256)) * 35), (SIZE - 10, b"0123456789")]
FILES = {
    "sparse": (SIZE, BASE),
    "also sparse": (SIZE, BASE),
    "byte in a hole": (SIZE, BASE + [(12 << 20, b"\x01")]),
    "byte in the last block": (SIZE, BASE[:2] + [(SIZE - 10, b"0123456788")]),
    "one byte longer": (SIZE + 1, BASE),
    "the same bytes elsewhere": (SIZE, [(4096, b"head")] + BASE[1:]),
    "zeros written, not holes": (SIZE, BASE + [(9 << 20, bytes(1 << 20))]),
    "short": (4097, [(4096, b"x")]),
    "empty": (0, []),
}


def test_content_digest_is_the_digest_of_the_files_own_bytes(tmp_path):
    """Files alike in content but not in holes share one computed digest; a byte changed
    anywhere (in a hole, in the last short block, at the end) is another content; every digest,
    computed or kept, is that of the file's bytes."""
    files, cache = tmp_path / "files", str(tmp_path / "cache")
    files.mkdir()
    for name, (size, writes) in FILES.items():
        sparse(files / name, size, writes)
    (files / "dense").write_bytes((files / "sparse").read_bytes())
    names = sorted(os.listdir(files))
    for name in names + names:  # the second time every digest comes from the cache
        path = files / name
        assert contentdigest.digestof(str(path), cache) == hashlib.md5(path.read_bytes()).hexdigest().upper(), name
    # sparse, also sparse, dense and "zeros written" hold the same bytes: one content among them.
    assert len([n for n in os.listdir(cache) if "." not in n]) == len(names) - 3


def test_a_kept_digest_is_of_the_bytes_seen(tmp_path):
    """The state of a file taken after a run gives the digest of the bytes it held then, or,
    when the file has changed since and that content was never digested, no digest at all."""
    path, cache = tmp_path / "f", str(tmp_path / "cache")
    sparse(path, SIZE, BASE)
    seen = endtoend.assetstate(str(path), cache)
    sparse(path, SIZE, BASE + [(7 << 20, b"later")])
    with pytest.raises(AssertionError, match="changed"):
        seen.digest
    sparse(path, SIZE, BASE)
    assert seen.digest == hashlib.md5(path.read_bytes()).hexdigest().upper()
    assert endtoend.assetstate(str(tmp_path / "none"), cache).digest is None


def test_a_game_folder_is_a_sparse_copy_of_the_standin(game, standin, digest, facts):
    asset = facts.asset(game())
    assert digest(asset) == digest(standin)
    assert os.stat(asset).st_blocks * 512 < 64 << 20, "the copy is not sparse"
    assert os.access(asset, os.W_OK)

"""What a careless player has for a game file and what a hostile tester puts in the test
folder, on real files: another release of the game, a folder or (POSIX only) a pipe at the asset
file's path, a pos.txt that names no text table, tables that convert to no row, a table that is a
folder or a device. Every case is refused with its own message before anything is written, and
none hangs the program. A write that fails halfway is reported as a partial write."""
import errno
import os
import resource

import pytest

import testertables
from endtoend import explain, readat, refused


def test_another_release(game, run, console, facts, digest):
    """Normal mode on another release: the text asset lies 4096 bytes further on. The digest
    does not match, and the installer finds no table where it would write: refused before the
    question."""
    g = game()
    asset = facts.asset(g)
    n = facts.region_end - facts.region_start
    region = readat(asset, facts.region_start, n)
    with open(asset, "r+b") as f:
        f.seek(facts.region_start + 4096)
        f.write(region)
        f.seek(facts.region_start)
        f.write(bytes(4096))
    before = digest(asset)
    r = run(g, "1\ny\n")
    refused(r, console, "@texts/message-11-normal")
    assert console("（Y/N）:") not in r.out
    assert r.asset.digest == before


def test_a_folder_at_the_assets_path(tmp_path, run, console, facts):
    """Code 2 at once, no digest, no question."""
    (facts.asset(tmp_path / "game")).mkdir(parents=True)
    r = run(tmp_path / "game", "1\n")
    refused(r, console, "@texts/message-2")
    assert console("（Y/N）:") not in r.out


@pytest.mark.posix
def test_a_pipe_at_the_assets_path(tmp_path, run, console, facts):
    """It must not hang the program (a run that has not ended in 60 s fails)."""
    facts.asset(tmp_path / "game").parent.mkdir(parents=True)
    os.mkfifo(facts.asset(tmp_path / "game"))
    r = run(tmp_path / "game", "1\n", timeout=60)
    refused(r, console, "@texts/message-2")


@pytest.mark.posix
def test_a_write_that_fails_halfway(game, run, console, facts, digest, standin):
    """The file size limit ends the Chinese table's write 100 KiB in: reported as a partial
    write with the system's error (EFBIG), and a restore puts the English table back."""
    g = game()
    limit = (facts.region_start + 102400) // 1024 * 1024
    r = run(g, "1\n", preexec=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit)))
    stored = console("@texts/message-14-normal")
    code = console("（代码14）")
    assert stored.endswith(code)
    want = stored[: -len(code)] + console(f"（代码14，系统错误 {errno.EFBIG}）", "@texts/exit-prompt")
    assert r.status == 1
    assert r.out.endswith(want), "\n".join(explain(want, r.out, "endswith"))
    r = run(g, "2\ny\n")
    assert r.status == 0
    assert r.asset.digest == digest(standin)


ROW = '"1","UI_1","x","","",""\r\n'
HEADER = testertables.HEADER.decode() + "\r\n"

# The tester's table (text, or a kind of file) and pos.txt (text or bytes; None: no file), and
# what the refusal says: a stored message, or a text the message holds. {start}: the built-in
# region's start in decimal.
TABLES = {
    # pos.txt in decimal, saved as UTF-16, or naming a region where no text table lies.
    "decimal": (HEADER + ROW, "{start}\n{end}\n",
                "pos.txt的内容不符合格式，游戏文件未作任何修改。第1行：起始位置应以0x开头，这里却是“{start}”。"),
    "utf16": (HEADER + ROW, b"\xff\xfe0\0x\0" b"1\0" b"0\0\n\0", "pos.txt的内容不符合格式，游戏文件未作任何修改。该文件是UTF-16编码"),
    "elsewhere": (HEADER + ROW, "0x1000\n0x300000\n", "pos.txt给出的区域不是游戏的文本，游戏文件未作任何修改：起始位置之前记录的文本长度是"),
    # Tables that convert to no row: empty, header alone, CR-only line ends (one line).
    "empty": ("", None, "@texts/message-12"),
    "headeronly": (HEADER, None, "@texts/message-12"),
    "cronly": (HEADER[:-1] + ROW[:-1], None, "@texts/message-12-crlines"),  # the line ends named as the cause
    "tablefolder": ("folder", None, "@texts/message-13"),
    # POSIX only: a device as the tester's table, one that never ends.
    "zero": ("/dev/zero", None, "@texts/message-13"),
}


@pytest.mark.parametrize("case", TABLES)
def test_a_testers_files_that_are_refused(case, game, run, console, facts, digest, standin, program):
    table, pos, message = TABLES[case]
    if case == "zero" and program.windows:
        pytest.skip("no devices on Windows")
    g = game()
    (g / "7rvktest").mkdir()
    csv = g / "7rvktest" / "English.csv"
    if table == "folder":
        csv.mkdir()
    elif table == "/dev/zero":
        csv.symlink_to("/dev/zero")
    else:
        csv.write_bytes(table.encode())
    if pos is not None:
        (g / "7rvktest" / "pos.txt").write_bytes(pos if isinstance(pos, bytes) else
                                                 pos.format(start=facts.region_start, end=facts.region_end).encode())
    r = run(g, "1\n")
    if message.startswith("@"):
        refused(r, console, message)
    else:
        # Refused with what was wrong in pos.txt, or with the length record found before the
        # region.
        assert r.status == 1
        assert console(message.format(start=facts.region_start)) in r.out
        assert r.out.endswith(console("@texts/exit-prompt")), "the output does not end with the exit prompt"
        assert console("完成！") not in r.out
    assert r.asset.digest == digest(standin)

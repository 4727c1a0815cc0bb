"""Test mode as a tester uses it: a folder 7rvktest with English.csv and pos.txt beside the
program, choice "1". The written region is compared byte for byte with the model's conversion
(tools/convertmodel.py), kept apart from the program; refused tables and regions must leave the
asset file as it was."""
import os
import random
import re

import pytest

import contentdigest
import endtoend
import testertables
from testertables import model, record

DATA = os.path.join(endtoend.SOURCE, "res", "chinese-tester.csv")
CHINESE = os.path.join(endtoend.SOURCE, "res", "chinese.csv")

# The game's old table that a region must begin with: its header line and a row.
OLDTABLE = testertables.GAMEHEADER.replace(b"\n", b"\r\n") + b"1,OLD_1,old,,,\r\n"

# Seed 3's random table is the small table of the refusals and the region files.
SMALL = testertables.randomtable(3, (3 * 3 * 3 * 37) % 9000, awkward=False)
SMALLOUT = len(model(SMALL))

# The region of the region-file cases: a text asset at PSTART, with room for the small table.
PSTART = 4096
PEND = PSTART + SMALLOUT + 100
PSIZE = PEND + 0x20000
HS, HE = f"{PSTART:x}", f"{PEND:x}"
PEND4 = PSTART + (PEND - PSTART + 3) // 4 * 4  # the end of the asset padded to four bytes


def read(path):
    with open(path, "rb") as f:
        return f.read()


def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def makefolder(facts, folder, size, table=None, pos=None, at=None, length=None):
    """A tester's folder: an asset file of size random bytes (the same for the same folder name)
    with the old table at offset at (none if None) and the record of a text asset of length
    bytes before it (none if None), English.csv holding table and pos.txt holding pos (each
    none if None; a str is written as UTF-8). Gives the asset file's bytes."""
    asset = bytearray(random.Random(os.path.basename(folder)).randbytes(size))
    if at is not None:
        asset[at:at + len(OLDTABLE)] = OLDTABLE
        if length is not None:
            asset[at - 4:at] = record(length)
    asset = bytes(asset[:size])
    put(str(facts.asset(folder)), asset)
    os.makedirs(os.path.join(folder, "7rvktest"), exist_ok=True)
    for name, data in (("English.csv", table), ("pos.txt", pos)):
        if data is not None:
            put(os.path.join(folder, "7rvktest", name), data.encode("utf-8") if isinstance(data, str) else data)
    return asset


def expect_installed(r, before, table, start, end):
    """The run wrote the model's conversion of table at start, zeros up to end, nothing else."""
    assert r.status == 0
    assert r.has("@texts/done")
    problem = testertables.difference(read(r.asset.path), testertables.installed(before, start, end, model(table)))
    assert problem is None, f"the asset file differs from the model: {problem}"


def expect_refused(r, before, *pieces):
    """The run was refused with status 1 and the console text of pieces right before the exit
    prompt, and the asset file is as it was."""
    assert r.status == 1
    assert r.console(*pieces, "@texts/exit-prompt") in r.out
    assert r.console("完成！") not in r.out
    assert read(r.asset.path) == before, "a refused install changed the asset file"


def expect_refused_with(r, before, text):
    """The run was refused with status 1, a message holding text and the exit prompt, and the
    asset file is as it was."""
    assert r.status == 1
    assert r.console(text) in r.out
    assert r.console("@texts/exit-prompt") in r.out
    assert r.console("完成！") not in r.out
    assert read(r.asset.path) == before, "a refused install changed the asset file"


FORMS = ["\t\t0x%x\n\t\t0x%x\n", "0X%X\n0X%X", "0x%x 0x%x\r\n"]  # regions as testers write them


@pytest.mark.parametrize("seed", [1, 2, 3, 4, 5, 6])
def test_random_table(run, tmp_path, seed, facts):
    """Random tables at regions given in the forms testers write. Seed 1 is a table of no row:
    refused, the game's table is not replaced by a header; seed 2 converts to exactly its
    region's length; seeds 5 and 6 have rows not in the export form, which refuse the table."""
    awkward = seed >= 5
    table = testertables.randomtable(seed, 0 if seed == 1 else (seed * seed * seed * 37) % 9000, awkward)
    start = 4096 + seed * 1000 + 3
    end = start + len(model(table)) + (0 if seed == 2 else seed * 9973)
    folder = tmp_path / f"random{seed}"
    before = makefolder(facts, folder, end + 5000, table, FORMS[seed % 3] % (start, end), start, end - start)
    r = run(folder, "1\n")
    if seed == 1:
        expect_refused(r, before, "@texts/message-12")
    elif awkward:
        assert testertables.refusedrows(table), "the awkward table holds no row to refuse"
        expect_refused_with(r, before, "（代码30）")
    else:
        assert not testertables.refusedrows(table)
        expect_installed(r, before, table, start, end)


def test_big_table(run, tmp_path, facts):
    """A table whose converted form is longer than one read of the program: about 4 MB."""
    table = testertables.randomtable(77, 40000, awkward=False)
    end = 100 + len(model(table)) + 123
    before = makefolder(facts, tmp_path / "big", end + 10, table, f"0x64\n0x{end:x}\n", 100, end - 100)
    expect_installed(run(tmp_path / "big", "1\n"), before, table, 100, end)


def test_empty_table(run, tmp_path, facts):
    """An empty table file converts to no row: refused, the game's table is not replaced by a
    header."""
    before = makefolder(facts, tmp_path / "emptytable", 9000, b"", "0x100\n0x1100\n", 256, 4096)
    expect_refused(run(tmp_path / "emptytable", "1\n"), before, "@texts/message-12")


def fullsize(path, facts):
    """A full-size sparse asset file at path, ending 100 bytes after the build's text region,
    with the old table at the region and the English table's record before it, as the supported
    release keeps it."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.truncate(facts.region_end + 100)
        os.pwrite(f.fileno(), OLDTABLE, facts.region_start)
        os.pwrite(f.fileno(), record(facts.region_end - facts.region_start - 1), facts.region_start - 4)


def test_own_data(run, facts, tmp_path):
    """The project's own data, at the default region of a full-size (sparse) asset file without
    a pos.txt: the tester's form of the Chinese table becomes the Chinese table with LF line
    ends, and what will be written is shown first."""
    folder = tmp_path / "data"
    asset = facts.asset(folder)
    start, end = facts.region_start, facts.region_end
    size = end - start
    marks = os.urandom(100)
    fullsize(asset, facts)
    with open(asset, "r+b") as f:
        os.pwrite(f.fileno(), marks, start - 100)
        os.pwrite(f.fileno(), marks, end)
        os.pwrite(f.fileno(), record(size - 1), start - 4)
    marksbefore = endtoend.readat(asset, start - 100, 100)
    data = read(DATA)
    put(folder / "7rvktest" / "English.csv", data)
    r = run(folder, "1\n")

    assert r.status == 0
    chinese = read(CHINESE)
    converted = model(data)
    assert converted == chinese.replace(b"\r\n", b"\n"), \
        "the model's conversion of the tester's data is not the Chinese table with LF ends"
    rows = chinese.count(b"\n") + (not chinese.endswith(b"\n")) - 1
    vo = len(re.findall(rb'(?m)^"[0-9]*","ID_CORE_VO_', data))
    n = len(converted)
    assert r.has("\n测试模式将把转换后的表格写入游戏文件：\n",
                 f"文本区域：0x{start:x}至0x{end:x}（内置区域），共{size}字节\n",
                 f"保留的行：{rows}\n丢弃的配音行（StringId以ID_CORE_VO_开头）：{vo}\n",
                 f"转换后的大小：{n}字节\n可以放入文本区域，还剩{size - n}字节。\n", "@texts/testmode-wayback",
                 "@texts/done")
    assert endtoend.readat(asset, start, size) == converted + bytes(size - n), \
        "the default region does not hold the converted data table and zeros"
    assert endtoend.readat(asset, start - 100, 100) == marksbefore, "the bytes before the region changed"
    assert endtoend.readat(asset, end, 100) == marks, "the bytes after the region changed"
    assert r.asset.size == end + 100, "the data run changed the asset file's length"


# Refusals before anything is written: a region too short for the table, outside the file or
# backwards, no table, a folder for a table.
ASIZE = SMALLOUT + 50000
REFUSALS = [
    pytest.param(SMALL, f"0x10\n0x{16 + SMALLOUT - 1:x}\n", 16, SMALLOUT - 1, "message-10-test", id="toolong"),
    pytest.param(SMALL, f"0x10\n0x{ASIZE + 1:x}\n", 16, None, "message-9-test", id="outside"),
    pytest.param(SMALL, "0x4000\n0x3000\n", 16384, None, "message-9-test", id="backwards"),
    pytest.param(None, "0x10\n0x4000\n", 16, None, "message-13", id="notable"),
    pytest.param("folder", "0x10\n0x4000\n", 16, None, "message-13", id="tablefolder"),
]


@pytest.mark.parametrize("table, pos, at, length, message", REFUSALS)
def test_refused(run, tmp_path, table, pos, at, length, message, facts):
    folder = tmp_path / "refused"
    before = makefolder(facts, folder, ASIZE, None if table == "folder" else table, pos, at, length)
    if table == "folder":
        (folder / "7rvktest" / "English.csv").mkdir()
    expect_refused(run(folder, "1\n"), before, f"@texts/{message}")


def test_huge_table(run, digest, facts, tmp_path):
    """A huge table at the default region is refused as too long, without converting it all,
    and nothing is written."""
    folder = tmp_path / "huge"
    row = b'"1","UI_1","' + b"x" * 1000 + b'","HERO","",""\r\n'
    put(folder / "7rvktest" / "English.csv", testertables.HEADER + b"\r\n" + row * 60000)
    asset = facts.asset(folder)
    fullsize(asset, facts)
    before = digest(asset)
    r = run(folder, "1\n")
    assert r.status == 1
    assert r.has("@texts/message-10-test")
    assert r.asset.size == facts.region_end + 100 and r.asset.digest == before, \
        "the refused huge table wrote into the asset file"


# pos.txt in the forms testers get wrong, against a region that is the text asset: refused
# before anything is written, saying what was wrong where it can.
POSREFUSED = [
    pytest.param(f"0x{HS} - 0x{HE}", f"第1行：终止位置应以0x开头，这里却是“- 0x{HE}”。", id="dash"),
    pytest.param(f"0x{HS},0x{HE}\r\n", f"第1行：起始位置之后应是空格或换行，这里却是“,0x{HE}”。", id="comma"),
    pytest.param(f"0x{HS} # start\n0x{HE}\n", None, id="comment"),
    pytest.param(f"0x{HS}\r\n", "文件在起始位置之后就结束了，缺少终止位置。", id="one"),
    pytest.param(f"{HS}\n{HE}\n", None, id="noprefix"),
    pytest.param(f"0x{HS}\n0x10000000000000000\n", None, id="overflow"),
    pytest.param(f"0x{HS}\n0x{HE}\n0x{HE}\n", None, id="three"),
    pytest.param(f"0x{HS}\r\n0x{HE}\r\n".encode("utf-16"), "该文件是UTF-16编码", id="utf16"),
]


@pytest.mark.parametrize("pos, why", POSREFUSED)
def test_region_file_refused(run, tmp_path, pos, why, facts):
    folder = tmp_path / "pos"
    before = makefolder(facts, folder, PSIZE, SMALL, pos, PSTART, PEND - PSTART)
    r = run(folder, "1\n")
    expect_refused_with(r, before, "pos.txt的内容不符合格式，游戏文件未作任何修改。")
    if why:
        assert r.console(why) in r.out


@pytest.mark.parametrize("pos", [
    pytest.param(b"\xef\xbb\xbf" + f"0x{HS}\r\n0x{HE}\r\n".encode(), id="bom"),
    pytest.param(f"0X{PSTART:X}\t0x{HE}", id="tab"),
])
def test_region_file_taken(run, tmp_path, pos, facts):
    """Forms that are right: a byte-order mark, capitals, a tab and no line end at the end."""
    folder = tmp_path / "pos"
    before = makefolder(facts, folder, PSIZE, SMALL, pos, PSTART, PEND - PSTART)
    expect_installed(run(folder, "1\n"), before, SMALL, PSTART, PEND)


# The region is not the text asset its length record gives: an end far off, a little short, a
# little long; and a start that is no asset's at all.
NOTASSET = (f"pos.txt给出的区域不是游戏的文本，游戏文件未作任何修改：起始位置之前记录的文本长度是{PEND - PSTART}"
            f"字节，由此终止位置应为0x{PEND4:x}。")
RECORDS = [
    pytest.param(f"0x{HS}\n0x{PEND + 0x10000:x}\n", NOTASSET, id="far"),
    pytest.param(f"0x{HS}\n0x{PEND - 3:x}\n", NOTASSET, id="short"),
    pytest.param(f"0x{HS}\n0x{PEND + 4:x}\n", NOTASSET, id="long"),
    pytest.param(f"0x{PSTART + 64:x}\n0x{HE}\n", "pos.txt给出的区域不是游戏的文本，游戏文件未作任何修改：起始位置之前记录的文本长度是",
                 id="none"),
]


@pytest.mark.parametrize("pos, text", RECORDS)
def test_region_not_the_asset(run, tmp_path, pos, text, facts):
    folder = tmp_path / "record"
    before = makefolder(facts, folder, PSIZE, SMALL, pos, PSTART, PEND - PSTART)
    expect_refused_with(run(folder, "1\n"), before, text)


def test_region_padded(run, tmp_path, facts):
    """The region may run to the asset's length rounded up to four bytes."""
    folder = tmp_path / "padded"
    before = makefolder(facts, folder, PSIZE, SMALL, f"0x{HS}\n0x{PEND4:x}\n", PSTART, PEND4 - PSTART - 3)
    expect_installed(run(folder, "1\n"), before, SMALL, PSTART, PEND4)


def test_table_in_gbk(run, tmp_path, facts):
    """A table saved as GBK, not as the platform exports it: refused, naming the first line
    that is not UTF-8."""
    table = b"".join(line + b"\n" for line in read(DATA).split(b"\n")[:40]).decode("utf-8").encode("gbk")
    folder = tmp_path / "gbk"
    before = makefolder(facts, folder, PSIZE, table, f"0x{HS}\n0x{PSTART + 20000:x}\n", PSTART, 20000)
    # The row as the spreadsheet shows it, and its StringId.
    sid = read(DATA).split(b"\n")[1].split(b'","')[1].decode()
    expect_refused_with(run(folder, "1\n"), before, f"English.csv不是UTF-8编码的文本（从第2行（{sid}）起），游戏文件未作任何修改。")


def test_table_without_header(run, tmp_path, facts):
    folder = tmp_path / "noheader"
    table = SMALL.split(b"\n", 1)[1]
    before = makefolder(facts, folder, PSIZE, table, f"0x{HS}\n0x{HE}\n", PSTART, PEND - PSTART)
    expect_refused(run(folder, "1\n"), before, "@texts/message-18")


def test_no_asset_file(run, program, tmp_path):
    """A tester's folder where there is no game (where the testers' guide's words may lead):
    code 19 in its test-mode words, that 7rvktest belongs in the game's folder beside Data, with
    the system's error number; nothing is created."""
    folder = tmp_path / "noasset"
    put(folder / "7rvktest" / "English.csv", SMALL)
    r = run(folder, "1\n")
    assert r.status == 1
    assert r.has("@texts/message-19-test", f"（代码19，系统错误 {3 if program.windows else 2}）", "@texts/exit-prompt")
    assert not r.asset.exists, "a missing asset file was created"


def samecontent(a, b):
    """Whether the files a and b hold the same bytes, known by their content (see contentdigest:
    the data parts of sparse files only are read); else where they first differ."""
    names = []
    for path in (a, b):
        fd = os.open(path, os.O_RDONLY)
        try:
            names.append(contentdigest.contentname(fd, os.fstat(fd).st_size))
        finally:
            os.close(fd)
    if names[0] == names[1]:
        return None
    with open(a, "rb") as f, open(b, "rb") as g:
        at = 0
        while True:
            x, y = f.read(1 << 20), g.read(1 << 20)
            if x != y or not x:
                return f"from byte {at}: {testertables.difference(x, y)}"
            at += len(x)


def test_moved_release(run, program, game, facts):
    """A new game release with its text asset elsewhere: the group finds the region with
    7rvk-convert --locate, stores what it prints as pos.txt, and test mode installs there
    exactly."""
    folder = game("moved")
    asset = facts.asset(folder)
    start, end = facts.region_start, facts.region_end
    movedstart = 0x10000000
    movedend = movedstart + end - start
    # The text asset (its record, its table, its padding) moved, and zeros where it was.
    with open(asset, "r+b") as f:
        data = os.pread(f.fileno(), end - start + 4, start - 4)
        os.pwrite(f.fileno(), bytes(len(data)), start - 4)
        os.pwrite(f.fileno(), data, movedstart - 4)
    located = run(folder, args=["--locate", facts.asset()], exe=program.tool("7rvk-convert"))
    assert located.status == 0, "--locate on the moved release"
    assert located.out.replace(b"\r", b"") == b"0x%x\n0x%x\n" % (movedstart, movedend)
    put(folder / "7rvktest" / "pos.txt", located.out)
    data = read(DATA)
    put(folder / "7rvktest" / "English.csv", data)
    expected = folder / "expected.assets"
    endtoend.sparsecopy(asset, expected)
    converted = model(data)
    with open(expected, "r+b") as f:
        os.pwrite(f.fileno(), converted + bytes(movedend - movedstart - len(converted)), movedstart)

    r = run(folder, "1\n")
    assert r.status == 0
    assert r.has(f"文本区域：0x{movedstart:x}至0x{movedend:x}（7rvktest\\pos.txt）")
    problem = samecontent(asset, expected)
    assert problem is None, f"the moved release is not its located region holding the converted table: {problem}"


# Tables as spreadsheets save them, each refused before anything is written: LibreOffice's "quote
# all text cells" (the numbers bare, and a real line break in a cell), pandas' default read and
# write (every NumberId a float, and bare).
SAVES = os.path.join(endtoend.SOURCE, "tests", "fixtures", "spreadsheets")
SAVEDREFUSED = [
    pytest.param("lo-quoteall.csv", "（代码30）", "第2行（ID_UI_MENU_TITLE）", id="quote-all-text-cells"),
    pytest.param("pandas-default.csv", "（代码30）", "第2行（ID_UI_MENU_TITLE）", id="pandas-floats"),
]


@pytest.mark.parametrize("saved, code, row", SAVEDREFUSED)
def test_spreadsheet_save_refused(run, tmp_path, saved, code, row, facts):
    """The save in 7rvktest: refused naming its first row as the spreadsheet shows it, the game
    file unchanged, no "完成！"."""
    folder = tmp_path / "saved"
    table = read(os.path.join(SAVES, saved))
    before = makefolder(facts, folder, PSIZE, table, f"0x{HS}\n0x{HE}\n", PSTART, PEND - PSTART)
    r = run(folder, "1\n")
    expect_refused_with(r, before, code)
    assert r.console(row) in r.out

"""7rvk-convert as a translator runs it on a table before any install: the stand-in tester's
table, a table with known bad lines, the refusals of test mode, wrong command lines, and outputs
that cannot be written. Its output file is compared with the model's conversion
(tools/convertmodel.py), its report with the stored texts."""
import os
import resource
import re

import pexpect
import pytest

import endtoend
import testertables
from testertables import HEADER

SOURCE = endtoend.SOURCE
BADLINES = os.path.join(SOURCE, "tests", "textpatch", "badlines.csv")

# A table without its header line, and a region file, which several cases take.
NOHEADER = ('"1","UI_1","Start","","",""\r\n"2","ID_CORE_VO_2","voice","HERO","e","vo.wav"\r\n'
            '"3","D_3","你好","HERO","",""\r\n').encode("utf-8")
NOHEADERPOS = b"0x1000\n0x1050\n"


@pytest.fixture
def convert(run, program):
    """convert(folder, *args, **run's options): a run of 7rvk-convert in folder (made when
    missing), names relative to it, its input empty. The converter plays no tune: it keeps the
    case's temporary folder, and under wine it is started directly, its arguments as given,
    with no command processor between."""
    tool = program.tool("7rvk-convert")
    assert os.path.isfile(tool), f"no converter beside {program.installer}"

    def go(folder, *args, **kw):
        os.makedirs(folder, exist_ok=True)
        return run(folder, args=args, exe=tool, temp=False, **kw)
    return go


def put(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def parts(folder):
    """The temporary files a conversion left anywhere below folder."""
    return [os.path.join(d, n) for d, _, names in os.walk(folder) for n in names if n.endswith(".part")]


def expect_model(output, table):
    """The file output is the model's conversion of the file table."""
    problem = testertables.difference(read(output), testertables.model(table))
    assert problem is None, f"{output} is not the model's conversion of {table}: {problem}"


def test_tester_table_of_the_data(convert, console, facts, tmp_path):
    """The stand-in tester's table in the built-in region becomes the Chinese table with LF line
    ends; the report's counts are found here from the two tables themselves."""
    folder = tmp_path / "data"
    table = read(os.path.join(SOURCE, "res", "chinese-tester.csv"))
    put(folder / "table.csv", table)
    r = convert(folder, "table.csv", "out.csv")
    assert r.status == 0
    out = read(folder / "out.csv")
    assert out == read(os.path.join(SOURCE, "res", "chinese.csv")).replace(b"\r\n", b"\n"), \
        "the tester's table did not convert to the Chinese table with LF line ends"
    rows = out.count(b"\n") - 1
    vo = len(re.findall(rb'(?m)^"[0-9]*","ID_CORE_VO_', table))
    room = facts.region_end - facts.region_start
    assert r.out == console(
        f"第一行（测试模式总把它当作表头丢弃）：{HEADER.decode()}\n",
        f"保留的行：{rows}\n丢弃的配音行（StringId以ID_CORE_VO_开头）：{vo}\n"
        "丢弃的行（在第六个字段的右引号之前就已结束）：0\n",
        f"转换后的大小：{len(out)}字节\n",
        f"文本区域：0x{facts.region_start:x}至0x{facts.region_end:x}（内置区域），共{room}字节\n",
        f"可以放入文本区域，还剩{room - len(out)}字节。\n转换后的表格已写入输出文件。\n",
        "@texts/convert-accepted")
    assert r.err == b"", "the converter wrote to standard error"


def test_bad_lines(convert, console, tmp_path):
    """The table with known bad lines against the region of a pos.txt: the report, then the
    output (with --pos after the table) is the model's conversion."""
    folder = tmp_path / "badlines"
    put(folder / "table.csv", read(BADLINES))
    put(folder / "pos.txt", b"0x1000\r\n0x2000\r\n")
    r = convert(folder, "--pos", "pos.txt", "table.csv")
    assert r.status == 0
    assert r.out == console("@texts/convert-report-badlines")
    r = convert(folder, "table.csv", "--pos", "pos.txt", "out.csv")
    assert r.status == 0
    expect_model(folder / "out.csv", folder / "table.csv")


# Tables test mode refuses whose report is stored whole: one of no row (saved with CR line ends
# only), a table that is not there (no output is made for it), a folder, a device that never
# ends, a pipe. Each is refused at once, with status 1.
CRONLY = (HEADER + b'\r"1","UI_1","Start","","",""\r"2","UI_2","Quit","","",""\r')
REFUSED = [
    pytest.param("cronly", ["--pos", "pos.txt", "table.csv"], "convert-report-cronly", id="cronly"),
    pytest.param("missing", ["nothere.csv", "out.csv"], "convert-report-unreadable", id="missing"),
    pytest.param("folder", ["table.csv"], "convert-report-unreadable", id="folder"),
    pytest.param(None, ["/dev/zero"], "convert-report-unreadable", id="device"),
    # (Native only: wine's open of a pipe blocks until a writer comes, before any check can run.)
    pytest.param("fifo", ["table.csv"], "convert-report-unreadable", id="fifo", marks=pytest.mark.posix),
]


@pytest.mark.parametrize("table, args, report", REFUSED)
def test_refused_table(convert, console, tmp_path, table, args, report):
    folder = tmp_path / "refused"
    folder.mkdir()
    if table == "cronly":
        put(folder / "table.csv", CRONLY)
        put(folder / "pos.txt", b"0x1000\n0x1100\n")
    elif table == "folder":
        (folder / "table.csv").mkdir()
    elif table == "fifo":
        os.mkfifo(folder / "table.csv")
    r = convert(folder, *args, timeout=20)
    assert r.status == 1
    assert r.out == console(f"@texts/{report}")
    assert not os.path.lexists(folder / "out.csv"), "an output was made for a table that cannot be read"


def test_table_without_header(convert, console, tmp_path):
    """The first line is a row: noted, and refused with code 18; the output is still written,
    the model's conversion, and told as too long for the small region."""
    folder = tmp_path / "noheader"
    put(folder / "table.csv", NOHEADER)
    put(folder / "pos.txt", NOHEADERPOS)
    r = convert(folder, "--pos", "pos.txt", "table.csv", "out.csv")
    assert r.status == 1
    assert console('第一行（测试模式总把它当作表头丢弃）："1","UI_1","Start","","",""\n注意：第一行不是游戏导出的表头') in r.out
    assert console("放不下：比文本区域长10字节。\n转换后的表格已写入输出文件。\n"
                   "测试模式会拒绝写入（代码18）：该表格的第一行不是游戏导出的表头。\n") in r.out
    expect_model(folder / "out.csv", folder / "table.csv")


def test_region_backwards(convert, console, tmp_path):
    folder = tmp_path / "backwards"
    put(folder / "table.csv", NOHEADER)
    put(folder / "pos.txt", b"0x2000\n0x1000\n")
    r = convert(folder, "--pos", "pos.txt", "table.csv")
    assert r.status == 1
    assert console("文本区域：0x2000至0x1000（--pos给出的文件）\n测试模式会拒绝写入（代码9）：") in r.out


def test_region_file_missing(convert, console, facts, tmp_path):
    """A region file that cannot be read: the built-in region, as test mode takes it."""
    folder = tmp_path / "nopos"
    put(folder / "table.csv", read(BADLINES))
    r = convert(folder, "--pos", "nothere.txt", "table.csv")
    assert r.status == 0
    assert console("@texts/convert-posunreadable", f"文本区域：0x{facts.region_start:x}") in r.out


@pytest.mark.posix
def test_report_on_terminal(program, runenv, tmp_path):
    """On a terminal the report comes in the terminal's charset: UTF-8 for the C locale (the
    console writer of the Windows build is tested under wine by the unit tests)."""
    folder = tmp_path / "terminal"
    put(folder / "table.csv", NOHEADER)
    put(folder / "pos.txt", NOHEADERPOS)
    env = dict(runenv, LANG="C", LC_ALL="C")
    child = pexpect.spawn(program.tool("7rvk-convert"), ["--pos", "pos.txt", "table.csv"], cwd=str(folder),
                          env=env, timeout=30)
    shown = child.read()
    child.close()
    assert child.exitstatus == 1, f"status {child.exitstatus}, shown {shown!r}"
    assert "测试模式会拒绝写入（代码18）：该表格的第一行不是游戏导出的表头。\r\n" in shown.decode("utf-8")


# The command lines that print the usage or the version and read and write nothing: the wrong
# ones with status 2 (an option the tool does not know named first), the asked-for ones with 0.
COMMANDLINES = [
    pytest.param([], 2, "@texts/convert-usage", id="nothing"),
    pytest.param(["a.csv", "b.csv", "c.csv"], 2, "@texts/convert-usage", id="three-names"),
    pytest.param(["--pos"], 2, "@texts/convert-usage", id="pos-alone"),
    pytest.param(["-x", "table.csv"], 2, ("无法识别的选项：-x\n", "@texts/convert-usage"), id="unknown-option"),
    pytest.param(["table.csv", "--pos"], 2, "@texts/convert-usage", id="pos-last"),
    pytest.param(["--help"], 0, "@texts/convert-usage", id="help"),
    # Windows programs take /? for the usage too.
    pytest.param(["/?"], 0, "@texts/convert-usage", id="slash-question", marks=pytest.mark.windows),
    pytest.param(["--version"], 0, None, id="version"),
]


@pytest.mark.parametrize("args, status, text", COMMANDLINES)
def test_command_line(convert, console, facts, tmp_path, args, status, text):
    folder = tmp_path / "usage"
    put(folder / "table.csv", NOHEADER)
    r = convert(folder, *args)
    assert r.status == status
    pieces = text if isinstance(text, tuple) else (text or f"7rvk-convert {facts.version_text}\n",)
    assert r.out == console(*pieces)
    assert sorted(os.listdir(folder)) == ["table.csv"]
    assert read(folder / "table.csv") == NOHEADER


# Outputs that cannot be written, each with its own report and status 2: the table itself, by
# its name, a link, a hard link, another letter case or a backslash spelling (names the table
# lookup folds as Windows does); the game file of the working folder by its name, another case
# or a link; from inside the test folder the game file of another folder, which is no table; the
# region file that --pos names; a folder; a file in a folder that does not exist.
OUTPUTS = [
    pytest.param("", ["7rvktest/english.csv", "7rvktest/English.csv"], "outputistable", id="table"),
    pytest.param("", ["7rvktest/english.csv", "link.csv"], "outputistable", id="table-link"),
    pytest.param("", ["7rvktest/english.csv", "hard.csv"], "outputistable", id="table-hardlink"),
    pytest.param("", ["7rvktest/english.csv", "7rvktest/english.csv"], "outputistable", id="table-case"),
    pytest.param("", ["7rvktest/english.csv", "7rvktest\\English.csv"], "outputistable", id="table-backslash"),
    pytest.param("", ["7rvktest/English.csv", "Data/sharedassets0.assets"], "outputisgame", id="game"),
    pytest.param("", ["7rvktest/English.csv", "data/SharedAssets0.assets"], "outputisgame", id="game-case"),
    pytest.param("", ["7rvktest/English.csv", "game.link"], "outputisgame", id="game-link"),
    pytest.param("7rvktest", ["English.csv", "../Data/sharedassets0.assets"], "outputnottable", id="other-game"),
    pytest.param("", ["--pos", "pos.txt", "7rvktest/English.csv", "pos.txt"], "outputispos", id="pos"),
    pytest.param("", ["7rvktest/English.csv", "Data"], "outputnotfile", id="folder"),
    pytest.param("", ["7rvktest/English.csv", "nofolder/out.csv"], "outputfailed", id="no-folder"),
]


@pytest.mark.parametrize("inside, args, report", OUTPUTS)
def test_output_refused(convert, console, game, digest, standin, tmp_path, inside, args, report):
    """Each refused, and nothing changes: the table, the game file, the region file; no
    temporary file is left."""
    folder = game("same")
    put(folder / "7rvktest" / "English.csv", NOHEADER)
    put(folder / "pos.txt", b"0x1000\n0x2000\n")
    os.symlink("7rvktest/English.csv", folder / "link.csv")
    os.link(folder / "7rvktest" / "English.csv", folder / "hard.csv")
    os.symlink("Data/sharedassets0.assets", folder / "game.link")
    r = convert(folder / inside, *args, asset=folder / "Data" / "sharedassets0.assets")
    assert r.status == 2
    assert r.out == console(f"@texts/convert-{report}")
    assert read(folder / "7rvktest" / "English.csv") == NOHEADER, "the table was overwritten"
    assert r.asset.digest == digest(standin), "the converter wrote into the game file"
    assert read(folder / "pos.txt") == b"0x1000\n0x2000\n", "the converter wrote over its region file"
    assert parts(folder) == [], "a refused output left a file behind"


def test_output_replaced(convert, tmp_path):
    """An output that is there (a table) is replaced as a whole, once the conversion is done: a
    hard link to the old file still holds the old bytes; a second conversion replaces the
    first."""
    folder = tmp_path / "replace"
    put(folder / "table.csv", read(BADLINES))
    old = testertables.GAMEHEADER + b"old\n"
    put(folder / "out.csv", old)
    os.link(folder / "out.csv", folder / "old.csv")
    r = convert(folder, "table.csv", "out.csv")
    assert r.status == 0
    expect_model(folder / "out.csv", folder / "table.csv")
    assert read(folder / "old.csv") == old, "the old output was written over instead of replaced"
    r = convert(folder, "table.csv", "out.csv")
    assert r.status == 0
    expect_model(folder / "out.csv", folder / "table.csv")
    assert parts(folder) == [], "the conversion left its temporary file behind"


@pytest.mark.posix
@pytest.mark.parametrize("output", ["pipe", "/dev/null"])
def test_output_special(convert, console, tmp_path, output):
    """A pipe or a device as the output: refused at once, no hang."""
    folder = tmp_path / "special"
    put(folder / "table.csv", read(BADLINES))
    os.mkfifo(folder / "pipe")
    r = convert(folder, "table.csv", output, timeout=20)
    assert r.status == 2
    assert r.out == console("@texts/convert-outputnotfile")


@pytest.mark.posix
def test_output_writes_fail(convert, console, tmp_path):
    """A conversion whose writes fail (here at the file size limit) leaves the old output whole
    and no file behind."""
    folder = tmp_path / "failing"
    put(folder / "table.csv", testertables.randomtable(9, 3000))
    put(folder / "out.csv", b"")

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (8192, 8192))
    r = convert(folder, "table.csv", "out.csv", preexec=limit)
    assert r.status == 2
    assert console("@texts/convert-outputfailed") in r.out
    assert read(folder / "out.csv") == b"", "a failed conversion changed the old output"
    assert parts(folder) == [], "a failed conversion left its temporary file behind"


def test_chinese_names(convert, console, program, tmp_path):
    """Chinese names for the table, the region file and the output, on a system whose ANSI code
    page is not 936 (wine takes 1252 for the C.UTF-8 locale): the program takes its arguments as
    wide characters and opens the files by wide names. Windows names are spelled with
    backslashes."""
    folder = tmp_path / "names"
    put(folder / "译文" / "英文表.csv", read(BADLINES))
    put(folder / "译文" / "位置.txt", b"0x1000\r\n0x2000\r\n")
    sep = "\\" if program.windows else "/"
    r = convert(folder, "--pos", f"译文{sep}位置.txt", f"译文{sep}英文表.csv", f"译文{sep}转换后.csv",
                env={"LC_ALL": "C.UTF-8"})
    assert r.status == 0
    want = console("@texts/convert-report-badlines-written")
    if not program.windows:
        want = want.decode("gbk").encode("utf-8")  # a pipe under a UTF-8 locale gets UTF-8
    assert r.out == want
    expect_model(folder / "译文" / "转换后.csv", folder / "译文" / "英文表.csv")


def test_locate(convert, game, facts, program):
    """The region of the text asset in a game file, on standard output alone (the Windows program
    ends its lines with CR LF), a report on standard error."""
    folder = game("locate")
    r = convert(folder, "--locate", "Data/sharedassets0.assets")
    assert r.status == 0
    newline = b"\r\n" if program.windows else b"\n"
    assert r.out == b"0x%x%s0x%x%s" % (facts.region_start, newline, facts.region_end, newline)
    assert r.err.strip(), "--locate reported nothing on standard error"


def test_locate_nothing(convert, tmp_path):
    """A file without a text asset: status 1, nothing on standard output."""
    folder = tmp_path / "locate"
    put(folder / "empty.assets", bytes(1000000))
    r = convert(folder, "--locate", "empty.assets")
    assert r.status == 1
    assert r.out == b"", "--locate printed a region for a file without a text asset"


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_random_table(convert, tmp_path, seed):
    """Random tables with awkward lines: the output is the model's conversion, whatever the
    verdict."""
    folder = tmp_path / f"random{seed}"
    put(folder / "table.csv", testertables.randomtable(seed, seed * 700))
    r = convert(folder, "table.csv", "out.csv")
    assert r.status in (0, 1)
    expect_model(folder / "out.csv", folder / "table.csv")

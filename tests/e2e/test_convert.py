"""7rvk-convert as a translator runs it on a table before any install: the stand-in tester's
table, a table with known bad lines, the refusals of test mode, wrong command lines, and outputs
that cannot be written. Its output file is compared with the model's conversion
(tools/convertmodel.py), its report with the stored texts."""
import os
import pathlib
import resource
import re
import shutil
import socket
import stat
import subprocess

import pexpect
import pytest

import endtoend
import testertables
from testertables import HEADER

SOURCE = endtoend.SOURCE
BADLINES = os.path.join(SOURCE, "tests", "textpatch", "badlines.csv")
# A table in the export form that test mode takes, and a region file for it: the check's report
# of it is stored (texts/convert-report-fits).
GOOD = ('"NumberId","StringId","Text","CharacterId","FabricEventString","FabricFilePath"\r\n'
        '"1","UI_1","开始","","",""\r\n"2","ID_CORE_VO_2","voice","HERO","e","vo.wav"\r\n'
        '"3","D_3","你好","HERO","",""\r\n').encode("utf-8")
GOODPOS = b"0x1000\r\n0x1100\r\n"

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


def privatemounts():
    """Whether this run may mount file systems in a mount namespace of its own."""
    if os.geteuid() != 0 or not shutil.which("unshare"):
        return False
    return subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode == 0


# A /dev of the run's own, for the cases that name what is in /dev as the output: as root, a
# converter that replaced what it should refuse would replace the machine's /dev/stdout or
# /dev/null. In a mount namespace of its own the run gets a memory file system as /dev, with the
# links of the real one and its null and full mounted on their names (which no rename can
# replace), and /dev/shm, where the cases' folders are, as it is; what that /dev holds after the
# run is written to dev.after in the case's folder. The script takes the folder it keeps its
# mount points in, then the command.
PRIVATEDEV = r"""
set -e
keep=$0; here=$(pwd)
cd "$keep"
mkdir shm; touch null full
mount --bind /dev/null null
mount --bind /dev/full full
if [ -d /dev/shm ]; then mount --rbind /dev/shm shm; fi
mount -t tmpfs rvk-dev /dev
mkdir /dev/shm; touch /dev/null /dev/full
mount --rbind shm /dev/shm
mount --bind null /dev/null
mount --bind full /dev/full
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr
cd "$here"
set +e
"$@"
status=$?
stat -c '%n %F' /dev/stdout /dev/stderr /dev/fd /dev/null /dev/full > dev.after
exit $status
"""
DEVAFTER = ("/dev/stdout symbolic link\n/dev/stderr symbolic link\n/dev/fd symbolic link\n"
            "/dev/null character special file\n/dev/full character special file\n")


def devguard(tmp_path):
    """The launcher that gives a run its own /dev (see PRIVATEDEV), or none for a user who cannot
    change /dev anyway; a case as root where no mount namespace can be had is skipped."""
    if os.geteuid() != 0:
        return []
    if not privatemounts():
        pytest.skip("as root, a run naming /dev gets a /dev of its own, and no mount namespace can be had here")
    keep = tmp_path / "dev"
    keep.mkdir()
    return ["unshare", "-m", "sh", "-c", PRIVATEDEV, str(keep)]


def devkept(folder, launcher):
    """That the run's /dev still holds its links and devices as they were."""
    if launcher:
        assert read(folder / "dev.after").decode() == DEVAFTER, "the run replaced what is in /dev"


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
        "不是导出格式的行（测试模式不写入它们）：0\n",
        f"转换后的大小：{len(out)}字节\n",
        f"文本区域：0x{facts.region_start:x}至0x{facts.region_end:x}（内置区域），共{room}字节\n",
        f"可以放入文本区域，还剩{room - len(out)}字节。\n转换后的表格已写入输出文件。\n",
        "@texts/convert-accepted")
    assert r.err == b"", "the converter wrote to standard error"


def test_bad_lines(convert, console, tmp_path):
    """The table with known bad lines against the region of a pos.txt: the report names its rows
    and refuses it (code 30); with an output (and --pos after the table) nothing is written."""
    folder = tmp_path / "badlines"
    put(folder / "table.csv", read(BADLINES))
    put(folder / "pos.txt", b"0x1000\n0x2000\n")
    r = convert(folder, "--pos", "pos.txt", "table.csv")
    assert r.status == 1
    assert r.out == console("@texts/convert-report-badlines")
    r = convert(folder, "table.csv", "--pos", "pos.txt", "out.csv")
    assert r.status == 1
    assert r.out == console("@texts/convert-report-badlines-output")
    assert not os.path.lexists(folder / "out.csv"), "rows not understood were written"
    assert parts(folder) == [], "the dropped output left its temporary file behind"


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
    put(folder / "table.csv", GOOD)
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
# region file that --pos names; a folder; a file in a folder that does not exist. {asset} is the
# game file's path in the game's folder, {assetcase} the same in other letter cases and {data} its
# folder.
OUTPUTS = [
    pytest.param("", ["7rvktest/english.csv", "7rvktest/English.csv"], "outputistable", id="table"),
    pytest.param("", ["7rvktest/english.csv", "link.csv"], "outputistable", id="table-link"),
    pytest.param("", ["7rvktest/english.csv", "hard.csv"], "outputistable", id="table-hardlink"),
    pytest.param("", ["7rvktest/english.csv", "7rvktest/english.csv"], "outputistable", id="table-case"),
    pytest.param("", ["7rvktest/english.csv", "7rvktest\\English.csv"], "outputistable", id="table-backslash"),
    pytest.param("", ["7rvktest/English.csv", "{asset}"], "outputisgame", id="game"),
    pytest.param("", ["7rvktest/English.csv", "{assetcase}"], "outputisgame", id="game-case"),
    pytest.param("", ["7rvktest/English.csv", "game.link"], "outputisgame", id="game-link"),
    pytest.param("7rvktest", ["English.csv", "../{asset}"], "outputnottable", id="other-game"),
    pytest.param("", ["--pos", "pos.txt", "7rvktest/English.csv", "pos.txt"], "outputispos", id="pos"),
    pytest.param("", ["7rvktest/English.csv", "{data}"], "outputnotfile", id="folder"),
    pytest.param("", ["7rvktest/English.csv", "nofolder/out.csv"], None, id="no-folder"),
]

# The text of an output whose folder is not there: ENOENT, or Windows' ERROR_PATH_NOT_FOUND.
NOFOLDER = "无法写入输出文件：输出文件所在的文件夹不存在（系统错误 {}）。输出文件未作任何修改。\n"


@pytest.mark.parametrize("inside, args, report", OUTPUTS)
def test_output_refused(convert, console, program, game, digest, standin, tmp_path, inside, args, report, facts):
    """Each refused, and nothing changes: the table, the game file, the region file; no
    temporary file is left."""
    folder = game("same")
    put(folder / "7rvktest" / "English.csv", NOHEADER)
    put(folder / "pos.txt", b"0x1000\n0x2000\n")
    os.symlink("7rvktest/English.csv", folder / "link.csv")
    os.link(folder / "7rvktest" / "English.csv", folder / "hard.csv")
    os.symlink(facts.asset(), folder / "game.link")
    names = {"asset": facts.asset(), "assetcase": pathlib.Path(facts.asset_folder.lower(), facts.asset_name.title()),
             "data": facts.asset_folder}
    r = convert(folder / inside, *[a.format(**names) for a in args], asset=facts.asset(folder))
    assert r.status == 2
    assert r.out == console(f"@texts/convert-{report}" if report else NOFOLDER.format(3 if program.windows else 2))
    assert read(folder / "7rvktest" / "English.csv") == NOHEADER, "the table was overwritten"
    assert r.asset.digest == digest(standin), "the converter wrote into the game file"
    assert read(folder / "pos.txt") == b"0x1000\n0x2000\n", "the converter wrote over its region file"
    assert parts(folder) == [], "a refused output left a file behind"


def test_output_replaced(convert, tmp_path):
    """An output that is there (a table) is replaced as a whole, once the conversion is done: a
    hard link to the old file still holds the old bytes; a second conversion replaces the
    first."""
    folder = tmp_path / "replace"
    put(folder / "table.csv", GOOD)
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


# What is no regular file, each refused at once, with no hang and nothing replaced: a pipe, a
# socket, devices; on Windows the names that stand for a device in any folder and with any
# extension (wine's own devices included: its /dev/null is one).
DEVICES = [
    pytest.param("pipe", id="pipe", marks=pytest.mark.posix),
    pytest.param("socket", id="socket", marks=pytest.mark.posix),
    pytest.param("/dev/null", id="dev-null", marks=pytest.mark.posix),
    pytest.param("/dev/full", id="dev-full", marks=pytest.mark.posix),
    pytest.param("NUL", id="nul", marks=pytest.mark.windows),
    pytest.param("con", id="con", marks=pytest.mark.windows),
    pytest.param("sub\\COM1.csv", id="com1", marks=pytest.mark.windows),
    pytest.param("Lpt3 .txt", id="lpt3", marks=pytest.mark.windows),
]


@pytest.mark.parametrize("output", DEVICES)
def test_output_special(convert, console, program, tmp_path, output):
    """A pipe, a socket or a device as the output: refused at once, no hang, nothing replaced."""
    folder = tmp_path / "special"
    put(folder / "table.csv", read(BADLINES))
    (folder / "sub").mkdir()
    os.mkfifo(folder / "pipe")
    if output == "socket":
        with socket.socket(socket.AF_UNIX) as s:
            here = os.getcwd()
            os.chdir(folder)  # a socket's name is short: a path of a case's folder may be too long
            try:
                s.bind("socket")
            finally:
                os.chdir(here)
    launcher = devguard(tmp_path) if output.startswith("/dev/") and not program.windows else []
    before = sorted(os.listdir(folder))
    r = convert(folder, "table.csv", output, timeout=20, launcher=launcher)
    assert r.status == 2
    assert r.out == console("@texts/convert-outputnotfile")
    devkept(folder, launcher)
    assert sorted(n for n in os.listdir(folder) if n != "dev.after") == before, "a refused output changed the folder"


# The file the report itself goes to, which the table must never replace: standard output is a
# file here (the run's out file, the first run's), named as Linux names an open file's
# descriptor, by its path, and by a link to it. On Linux a link /proc makes for an open file is
# refused as that, whatever it leads to; the file itself by what it is, on both systems.
REPORTS = [
    pytest.param("/dev/stdout", "outputsystemlink", id="dev-stdout", marks=pytest.mark.posix),
    pytest.param("/dev/fd/1", "outputsystemlink", id="dev-fd-1", marks=pytest.mark.posix),
    pytest.param("/proc/self/fd/1", "outputsystemlink", id="proc-self-fd-1", marks=pytest.mark.posix),
    pytest.param("/dev/stderr", "outputsystemlink", id="dev-stderr", marks=pytest.mark.posix),
    pytest.param("report", "outputisconsole", id="report"),
    pytest.param("report-link", "outputisconsole", id="report-link"),
    pytest.param("report-hardlink", "outputisconsole", id="report-hardlink"),
]


@pytest.mark.parametrize("output, report", REPORTS)
def test_output_is_the_report(convert, console, program, tmp_path, output, report):
    """Refused, and nothing is replaced: /dev/stdout stays the system's link, the report's file
    holds the report (the refusal), the table is as it was."""
    folder = tmp_path / "report"
    put(folder / "table.csv", read(BADLINES))
    out = tmp_path / "runs" / "1" / "out"  # where the harness puts the first run's standard output
    name, launcher = output, []
    if output.startswith("/"):
        launcher = devguard(tmp_path)
    elif output == "report":
        name = program.winpath(out) if program.windows else str(out)
    elif output == "report-link":
        os.symlink(out, folder / "report.csv")
        name = "report.csv"
    elif output == "report-hardlink":
        # Linked once the harness has made the file, right before the program starts.
        launcher = ["sh", "-c", 'ln "$0" report.csv && exec "$@"', str(out)]
        name = "report.csv"
    r = convert(folder, "table.csv", name, launcher=launcher)
    assert r.status == 2
    assert r.out == console(f"@texts/convert-{report}"), "the report's file holds something else"
    if output.startswith("/"):
        devkept(folder, launcher)
    assert read(folder / "table.csv") == read(BADLINES)
    assert parts(tmp_path) == [], "a refused output left a file behind"


def test_output_link(convert, program, tmp_path):
    """An output that is a link, or a chain of links (relative, absolute): the file at its end
    gets the table (and on Linux keeps its permissions); every link stays the link it was."""
    folder = tmp_path / "link"
    put(folder / "table.csv", GOOD)
    put(folder / "tables" / "old.csv", testertables.GAMEHEADER + b"old\n")
    os.chmod(folder / "tables" / "old.csv", 0o600)
    os.symlink("tables/old.csv", folder / "out.csv")
    os.symlink("../out.csv", folder / "tables" / "again.csv")
    os.symlink(folder / "tables" / "again.csv", folder / "chain.csv")
    for name in ["out.csv", "chain.csv"]:
        r = convert(folder, "table.csv", name)
        assert r.status == 0, name
        expect_model(folder / "tables" / "old.csv", folder / "table.csv")
        assert os.readlink(folder / "out.csv") == "tables/old.csv", "the link was replaced"
        assert os.readlink(folder / "tables" / "again.csv") == "../out.csv", "a link of the chain was replaced"
        assert os.readlink(folder / "chain.csv") == str(folder / "tables" / "again.csv")
        if not program.windows:
            assert stat.S_IMODE(os.stat(folder / "tables" / "old.csv").st_mode) == 0o600, "it lost its permissions"
        os.truncate(folder / "tables" / "old.csv", 0)
    assert parts(folder) == [], "the conversion left its temporary file behind"


# Links whose end cannot be checked, or must not be replaced, as the system sees them: each
# refused, and every link stays. (Wine shows no link whose end is missing: it sees no name at all
# there, as Windows shows the link itself; a loop it tells.)
LINKS = [
    pytest.param("nothere.csv", "outputunresolved", id="dangling", marks=pytest.mark.posix),
    pytest.param("loop.csv", "outputunresolved", id="loop"),
    pytest.param("table.link", "outputistable", id="to-the-table"),
    pytest.param("notes.link", "outputnottable", id="to-a-document"),
    pytest.param("folder.link", "outputnotfile", id="to-a-folder"),
    pytest.param("null.link", "outputnotfile", id="to-a-device", marks=pytest.mark.posix),
]


@pytest.mark.parametrize("output, report", LINKS)
def test_output_link_refused(convert, console, tmp_path, output, report):
    folder = tmp_path / "links"
    put(folder / "table.csv", read(BADLINES))
    put(folder / "notes.txt", b"notes\n")
    (folder / "folder").mkdir()
    os.symlink("gone/out.csv", folder / "nothere.csv")
    os.symlink("loop2.csv", folder / "loop.csv")
    os.symlink("loop.csv", folder / "loop2.csv")
    os.symlink("table.csv", folder / "table.link")
    os.symlink("notes.txt", folder / "notes.link")
    os.symlink("folder", folder / "folder.link")
    os.symlink("/dev/null", folder / "null.link")
    links = {n: os.readlink(folder / n) for n in os.listdir(folder) if os.path.islink(folder / n)}
    launcher = devguard(tmp_path) if output == "null.link" else []
    r = convert(folder, "table.csv", output, launcher=launcher)
    assert r.status == 2
    assert r.out == console(f"@texts/convert-{report}")
    devkept(folder, launcher)
    assert {n: os.readlink(folder / n) for n in links if os.path.islink(folder / n)} == links, "a link was replaced"
    assert read(folder / "table.csv") == read(BADLINES) and read(folder / "notes.txt") == b"notes\n"
    assert not os.path.lexists(folder / "gone"), "a folder was made at a link's end"
    assert parts(folder) == [], "a refused output left a file behind"


# Names as long as a name may be: 250 and 255 bytes of ASCII, and Chinese of 250 bytes (82
# characters and ".csv"; on Windows 86 UTF-16 units).
LONGNAMES = [
    pytest.param("a" * 246 + ".csv", id="ascii-250"),
    pytest.param("b" * 251 + ".csv", id="ascii-255"),
    pytest.param("译" * 82 + ".csv", id="chinese-250"),
]


@pytest.mark.parametrize("name", LONGNAMES)
def test_output_long_name(convert, tmp_path, name):
    """A new output and one that is there (replaced): the table is written, nothing left beside.
    (Under a UTF-8 locale, so that wine passes the Chinese name on whole, as test_chinese_names.)"""
    assert len(name.encode("utf-8")) in (250, 255)
    folder = tmp_path / "long"
    put(folder / "table.csv", GOOD)
    for _ in range(2):
        r = convert(folder, "table.csv", name, env={"LC_ALL": "C.UTF-8"})
        assert r.status == 0
        expect_model(folder / name, folder / "table.csv")
    assert sorted(os.listdir(folder)) == sorted(["table.csv", name]), "the conversion left a file behind"


# Where a full disk makes the writes fail (a small tmpfs, in a mount namespace of the run's own,
# holding the old output), and where the final rename fails (a file mounted over the old output:
# it cannot be replaced). The script runs the command it is given after its own words, and puts
# what the mount holds after the run beside its folder, for the case to see. (Native only: under
# wine the files are opened by wine's server, which runs outside the run's mount namespace.)
DISKFULL = r"""
set -e
mnt=$1; size=$2; fill=$3; shift 3
mount -t tmpfs -o size="$size" rvk-full "$mnt"
cp "$mnt.old" "$mnt/out.csv"
if [ "$fill" = all ]; then cat /dev/zero > "$mnt/fill" 2>/dev/null || true; fi
set +e
"$@"
status=$?
ls -A "$mnt" > "$mnt.after"
cp "$mnt/out.csv" "$mnt.kept"
exit $status
"""
BUSY = r"""
set -e
old=$1; shift
mount --bind "$old.mounted" "$old"
set +e
exec "$@"
"""
FAILURES = [
    pytest.param("all", "磁盘空间不足（系统错误 28）", id="full-at-first-byte"),
    pytest.param("room", "磁盘空间不足（系统错误 28）", id="full-later"),
    pytest.param("busy", "输出文件正被系统或其他程序占用（系统错误 16）", id="rename"),
]


@pytest.mark.posix
@pytest.mark.parametrize("where, cause", FAILURES)
def test_output_write_fails(convert, console, tmp_path, where, cause):
    """A disk that is full from the first byte, or fills up during the write (the stand-in
    tester's table, 590 kB converted, into 256 kB), and an old output that cannot be replaced:
    the report, then the cause with the system's number; the old output as it was, no file left
    beside it, status 2."""
    if not privatemounts():
        pytest.skip("no mount namespace of its own for this run (needs root and unshare -m)")
    folder = tmp_path / "failing"
    put(folder / "table.csv", read(os.path.join(SOURCE, "res", "chinese-tester.csv")))
    old = testertables.GAMEHEADER + b"old\n"
    if where == "busy":
        put(folder / "out.csv", old)
        put(folder / "out.csv.mounted", b"")
        launcher = ["unshare", "-m", "sh", "-c", BUSY, "sh", str(folder / "out.csv")]
        output = "out.csv"
    else:
        (folder / "disk").mkdir()
        put(folder / "disk.old", old)
        launcher = ["unshare", "-m", "sh", "-c", DISKFULL, "sh", str(folder / "disk"),
                    "1m" if where == "all" else "256k", where]
        output = "disk/out.csv"
    r = convert(folder, "table.csv", output, launcher=launcher)
    plain = convert(folder, "table.csv")
    assert r.status == 2
    assert r.out == plain.out + console(f"无法写入输出文件：{cause}。输出文件未作任何修改。\n")
    if where == "busy":
        assert read(folder / "out.csv") == old, "the old output was changed"
        assert parts(folder) == [], "the failed conversion left its temporary file behind"
    else:
        assert read(folder / "disk.kept") == old, "the old output was changed"
        left = read(folder / "disk.after").decode().split()
        assert sorted(left) == sorted(["out.csv"] + (["fill"] if where == "all" else [])), \
            f"the failed conversion left {left} on the full disk"


@pytest.mark.posix
def test_output_writes_fail(convert, console, tmp_path):
    """A conversion whose writes fail (here at the file size limit) leaves the old output whole
    and no file behind."""
    folder = tmp_path / "failing"
    put(folder / "table.csv", testertables.randomtable(9, 3000, awkward=False))
    put(folder / "out.csv", b"")

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (8192, 8192))
    r = convert(folder, "table.csv", "out.csv", preexec=limit)
    assert r.status == 2
    assert r.out.endswith(console("无法写入输出文件：文件超过了系统或磁盘允许的大小（系统错误 27）。输出文件未作任何修改。\n"))
    assert read(folder / "out.csv") == b"", "a failed conversion changed the old output"
    assert parts(folder) == [], "a failed conversion left its temporary file behind"


def test_chinese_names(convert, console, program, tmp_path):
    """Chinese names for the table, the region file and the output, on a system whose ANSI code
    page is not 936 (wine takes 1252 for the C.UTF-8 locale): the program takes its arguments as
    wide characters and opens the files by wide names. Windows names are spelled with
    backslashes."""
    folder = tmp_path / "names"
    put(folder / "译文" / "英文表.csv", GOOD)
    put(folder / "译文" / "位置.txt", GOODPOS)
    sep = "\\" if program.windows else "/"
    r = convert(folder, "--pos", f"译文{sep}位置.txt", f"译文{sep}英文表.csv", f"译文{sep}转换后.csv",
                env={"LC_ALL": "C.UTF-8"})
    assert r.status == 0
    want = console("@texts/convert-report-fits")
    if not program.windows:
        want = want.decode("gbk").encode("utf-8")  # a pipe under a UTF-8 locale gets UTF-8
    assert r.out == want
    expect_model(folder / "译文" / "转换后.csv", folder / "译文" / "英文表.csv")


def test_locate(convert, game, facts, program):
    """The region of the text asset in a game file, on standard output alone (the Windows program
    ends its lines with CR LF), a report on standard error."""
    folder = game("locate")
    r = convert(folder, "--locate", facts.asset())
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
    """Random tables, with awkward lines and without: the output is the model's conversion of a
    table in the export form; a table with rows not in it is refused and nothing is written."""
    folder = tmp_path / f"random{seed}"
    table = testertables.randomtable(seed, seed * 700, awkward=seed != 2)
    put(folder / "table.csv", table)
    r = convert(folder, "table.csv", "out.csv")
    if testertables.refusedrows(table):
        assert r.status == 1
        assert not os.path.lexists(folder / "out.csv"), "rows not understood were written"
    else:
        assert r.status == 0
        expect_model(folder / "out.csv", folder / "table.csv")


def test_against_names_a_changed_id_and_a_deleted_row(convert, console, tmp_path):
    """A saved table with a changed StringId and a deleted row, repaired --against the export:
    both named, status 2, the output not made."""
    folder = tmp_path / "against"
    saves = os.path.join(SOURCE, "tests", "fixtures", "spreadsheets")
    english = read(os.path.join(saves, "english.csv"))
    lines = read(os.path.join(saves, "lo-utf8.csv")).split(b"\n")
    lines[3] = lines[3].replace(b"ID_UI_MENU_CONTINUE_118", b"ID_UI_MENU_CONTINUE")
    del lines[5]
    put(folder / "saved.csv", b"\n".join(lines))
    put(folder / "english.csv", english)
    r = convert(folder, "--repair", "saved.csv", "out.csv", "--against", "english.csv")
    assert r.status == 2
    assert console("  第4行（ID_UI_MENU_CONTINUE_118）的StringId：导出时是“ID_UI_MENU_CONTINUE_118”，"
                   "现在是“ID_UI_MENU_CONTINUE”\n  第6行之前：少了导出表格的第6行（ID_UI_MENU_SAVE_120），这一行被删除了\n") in r.out
    assert not os.path.lexists(folder / "out.csv")

"""Started outside the game's folder: the game found in a Steam library (on Linux in the home
folder, under wine by the registry's SteamPath and InstallPath), beside the program, several at
once, or nowhere; and the run going on in the folder taken as if started there."""
import os
import shutil
import subprocess

import pytest

from conftest import diskfolder
from endtoend import goldentext, readat

def notfound(facts):
    """What the installer says first when the working folder holds no game file."""
    return f"当前文件夹中没有游戏文件{facts.assetpath}。\n"
# The game in the second library (below the case's folder), its folder named in capitals: found
# in any case on Linux.
INLIBRARY = "sdcard/steamapps/common/TARVESSA"


@pytest.fixture(scope="module")
def steamprefix(program, tmp_path_factory):
    """Under wine, a prefix of this worker's own for the cases here: the Steam values a case
    writes to its registry must not reach the runs of other cases, which share the suite's
    prefix. A copy of the suite's prefix, made in a moment where a wineboot takes twenty seconds:
    the system's programs and libraries, which wine only reads once a prefix is made, are hard
    links (630 MB), everything else (the registry above all) is copied."""
    if not program.windows:
        yield None
        return
    suite = program.env["WINEPREFIX"]
    prefix = diskfolder(tmp_path_factory, "steamprefix") / "prefix"  # links to the suite's need its disk
    shared = tuple(os.path.join(suite, "drive_c", "windows", d) + os.sep for d in ("system32", "syswow64", "winsxs"))

    def copy(source, target):
        if source.startswith(shared):
            try:
                return os.link(source, target)
            except OSError:
                pass  # another file system: a copy
        try:
            shutil.copy2(source, target)
        except FileNotFoundError:
            pass  # a temporary file of a run in the suite's prefix, gone while the copy was made
    shutil.copytree(suite, prefix, symlinks=True, copy_function=copy)
    yield str(prefix)
    subprocess.run(["wineserver", "-k"], env={**os.environ, **program.env, "WINEPREFIX": str(prefix)},
                   capture_output=True)
    shutil.rmtree(prefix, ignore_errors=True)


class steamsetup:
    """Steam on this machine as a case sees it: Steam's folder, which is a library itself, and a
    second library (an SD card) that Steam's libraryfolders.vdf lists. On Linux Steam is the
    home folder's usual folder, with its old name ~/.steam/steam a link to it; under wine the
    registry's SteamPath names it (or, with installpath, the machine's InstallPath alone)."""

    def __init__(self, program, runenv, prefix, root, facts):
        self.program, self.prefix, self.facts = program, prefix, facts
        self.sdcard = root / "sdcard"
        if program.windows:
            self.folder = root / "Steam"
        else:
            self.folder = root / "home" / ".local" / "share" / "Steam"
            assert runenv["HOME"] == str(root / "home")
        self.game = root / INLIBRARY
        self.env = {"WINEPREFIX": prefix} if program.windows else {}
        libraries = [self.folder, self.sdcard]
        for library in libraries:
            (library / "steamapps" / "common").mkdir(parents=True)
        lines = ['"libraryfolders"', "{"]
        for n, library in enumerate(libraries):
            lines += [f'\t"{n}"', "\t{", '\t\t"path"\t\t"%s"' % self.shown(library).replace("\\", "\\\\")]
            if n:
                lines += ['\t\t"apps"', "\t\t{", '\t\t\t"2415010"\t\t"1"', "\t\t}"]
            lines.append("\t}")
        lines.append("}")
        (self.folder / "steamapps" / "libraryfolders.vdf").write_text("\n".join(lines) + "\n")
        if program.windows:
            # As Steam writes it: forward slashes, lower case.
            self.registry(steampath=self.shown(self.folder).replace("\\", "/").lower())
        else:
            (root / "home" / ".steam").mkdir()
            os.symlink(self.folder, root / "home" / ".steam" / "steam")

    def shown(self, folder):
        """A folder as the program shows it: the real name, under wine the Windows path."""
        real = os.path.realpath(folder)
        return self.program.winpath(real) if self.program.windows else real

    def libgame(self, library):
        """Where a library keeps the game, as the program names it."""
        if self.program.windows:
            return self.shown(library) + "\\steamapps\\common\\Tarvessa"
        return os.path.realpath(library) + "/steamapps/common/Tarvessa"

    def registry(self, steampath=None, installpath=None):
        """Sets the two values in the case's prefix, each removed when None."""
        def value(v):
            return "-" if v is None else '"%s"' % v.replace("\\", "\\\\")
        regfile = self.folder.parent / "steam.reg"
        regfile.write_text("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Valve\\Steam]\r\n"
                           f'"SteamPath"={value(steampath)}\r\n\r\n'
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Valve\\Steam]\r\n"
                           f'"InstallPath"={value(installpath)}\r\n')
        done = subprocess.run([self.program.wine, "reg", "import", self.program.winpath(regfile)],
                              env={**os.environ, **self.program.env, "WINEPREFIX": self.prefix},
                              capture_output=True)
        assert done.returncode == 0, f"the Steam values could not be written: {done.stderr[-300:]!r}"

    def question(self, folder):
        """The question for the one folder found."""
        return f"{notfound(self.facts)}找到游戏文件夹：{self.shown(folder)}\n是否使用这个文件夹？（Y/N）:"


@pytest.fixture
def steam(program, runenv, steamprefix, tmp_path, facts):
    return steamsetup(program, runenv, steamprefix, tmp_path, facts)


def installed(folder, facts):
    """Whether the game in folder holds the Chinese table at its region (the whole table: the
    English one begins with the same header line)."""
    with open(facts.chinese_csv, "rb") as f:
        table = f.read()
    return readat(facts.asset(folder), facts.region_start, len(table)) == table


def test_nowhere(run, steam, program, console, facts, tmp_path):
    """Nothing anywhere: code 23 before the menu, naming the folder started in, the program's
    folder and both libraries, each once; status 1 after the key."""
    folder = tmp_path / "nowhere"
    folder.mkdir()
    r = run(folder, "1\n", env=steam.env)
    assert r.status == 1
    looked = [steam.shown(folder), steam.shown(program.folder), steam.libgame(steam.folder), steam.libgame(steam.sdcard)]
    assert console(f"没有找到游戏文件{facts.assetpath}。已经找过以下文件夹：\n",
                   *(f"\t{f}\n" for f in looked), "请把本程序放到Tarvessa文件夹") in r.out
    assert console("@texts/exit-prompt") in r.out
    assert console("请选择功能") not in r.out
    assert not r.asset.exists, "a missing asset file was created"


def test_found(run, steam, game, console, facts, tmp_path):
    """The game in the second library, its folder named in capitals: one folder found, "y", and
    the install goes on there; once installed, the same run says so and writes nothing."""
    game(INLIBRARY)
    folder = tmp_path / "found"
    folder.mkdir()
    r = run(folder, "y\n1\n", env=steam.env)
    assert r.status == 0
    assert console("@dedication", steam.question(steam.game)) in r.out
    # The menu screen names the folder the run writes to, above the menu.
    screen = goldentext("normal-screen")
    menu = screen.index("\t请选择功能：")
    screen = screen[:menu] + f"\t游戏文件夹：{steam.shown(steam.game)}\n" + screen[menu:]
    assert console(screen, "@texts/checking", "@texts/done") in r.out
    assert installed(steam.game, facts), "the game found in the Steam library was not installed"
    assert os.listdir(folder) == [], "something was written where the program was started"

    r = run(folder, "y\n1\n", env=steam.env)
    assert r.status == 0
    assert console("@texts/checking", "@texts/already-installed") in r.out


def declined(*folders):
    """The message that the folders found were not used (code 26)."""
    return ["没有使用找到的游戏文件夹，游戏文件未作任何修改：\n", *(f"\t{f}\n" for f in folders),
            "要使用找到的文件夹，请重新运行本程序"]


def test_declined(run, steam, game, console, tmp_path):
    """"n": the folder found is named as not used, with how to use one, never told as not
    finding one; status 1 after the key."""
    game(INLIBRARY)
    folder = tmp_path / "declined"
    folder.mkdir()
    r = run(folder, "n\n", env=steam.env)
    assert r.status == 1
    assert console(steam.question(steam.game), *declined(steam.shown(steam.game))) in r.out
    assert console("（代码26）", "@texts/exit-prompt") in r.out
    assert console("没有找到游戏文件") not in r.out
    assert console("请选择功能") not in r.out


@pytest.fixture
def beside(game, program):
    """The program in a game folder of its own, to be started by its full path from another
    folder: the path of that copy."""
    folder = game("beside")
    copy = folder / os.path.basename(program.installer)
    shutil.copy2(program.installer, copy)
    return copy


def test_beside_first(run, steam, game, beside, console, facts, tmp_path):
    """Started by its full path from another folder, the program's own folder comes first, the
    Steam library second; "1" takes the program's."""
    game(INLIBRARY)
    folder = tmp_path / "besidefirst"
    folder.mkdir()
    r = run(folder, "1\n1\n", env=steam.env, exe=beside)
    assert r.status == 0
    assert console(f"{notfound(facts)}找到了以下几个游戏文件夹：\n\t1：{steam.shown(beside.parent)}\n"
                   f"\t2：{steam.shown(steam.game)}\n") in r.out
    assert console("@texts/done") in r.out
    assert installed(beside.parent, facts), "the game beside the program was not installed"
    assert not installed(steam.game, facts), "the game in the library was installed instead"


def test_beside_none(run, steam, game, beside, console, tmp_path):
    """0 takes none: both are named as not used."""
    game(INLIBRARY)
    folder = tmp_path / "besidenone"
    folder.mkdir()
    r = run(folder, "0\n", env=steam.env, exe=beside)
    assert r.status == 1
    assert console(*declined(steam.shown(beside.parent), steam.shown(steam.game))) in r.out
    assert console("没有找到游戏文件") not in r.out


@pytest.mark.windows
def test_install_path(run, steam, game, console, tmp_path):
    """The machine's InstallPath alone leads to Steam as well."""
    game(INLIBRARY)
    steam.registry(installpath=steam.shown(steam.folder))
    folder = tmp_path / "installpath"
    folder.mkdir()
    r = run(folder, "n\n", env=steam.env)
    assert console(steam.question(steam.game)) in r.out


def librarylist(*paths):
    """A libraryfolders.vdf naming the paths, written as Steam writes them (a backslash, a line
    feed and a tab escaped)."""
    def quoted(p):
        return str(p).replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t").replace('"', '\\"')
    blocks = "".join(f'\t"{n}"\n\t{{\n\t\t"path"\t\t"{quoted(p)}"\n\t}}\n' for n, p in enumerate(paths))
    return '"libraryfolders"\n{\n' + blocks + "}\n"


@pytest.mark.posix
def test_names_are_shown_safely(run, steam, game, console, facts, tmp_path):
    """A library whose name holds an escape sequence, a line feed and a tab: shown with them
    escaped, so it can neither steer the terminal nor draw a row of its own; taken, the run
    goes on there."""
    name = "lib\x1b]0;pwned\x07\x1b[2J\n\tend"
    library = tmp_path / name
    found = game(f"{name}/steamapps/common/Tarvessa")
    (steam.folder / "steamapps" / "libraryfolders.vdf").write_text(librarylist(library), encoding="utf-8")
    folder = tmp_path / "names"
    folder.mkdir()
    r = run(folder, "y\n1\n", env=steam.env)
    assert r.status == 0
    shown = str(library.parent) + "/lib\\x1B]0;pwned\\x07\\x1B[2J\\n\\tend/steamapps/common/Tarvessa"
    assert console(f"找到游戏文件夹：{shown}\n是否使用这个文件夹？（Y/N）:") in r.out
    assert b"\x1b" not in r.out and b"\x07" not in r.out, "a control byte of the name reached the terminal"
    assert console("@texts/done") in r.out
    assert installed(found, facts), "the game in the library so named was not installed"


@pytest.mark.posix
def test_snap_steam(run, game, console, runenv, facts, tmp_path):
    """Steam installed by Snap keeps its folder in ~/snap/steam/common."""
    found = game("home/snap/steam/common/.local/share/Steam/steamapps/common/Tarvessa")
    assert runenv["HOME"] == str(tmp_path / "home")
    folder = tmp_path / "snap"
    folder.mkdir()
    r = run(folder, "n\n")
    assert console(f"{notfound(facts)}找到游戏文件夹：{os.path.realpath(found)}\n") in r.out


@pytest.mark.posix
def test_backslash_is_a_character_of_a_linux_path(run, steam, game, console, facts, tmp_path):
    """A library named "my\\games" is that folder; its look-alike "my/games" is not looked in."""
    library = tmp_path / "my\\games"
    found = game("my\\games/steamapps/common/Tarvessa")
    game("my/games/steamapps/common/Tarvessa")
    (steam.folder / "steamapps" / "libraryfolders.vdf").write_text(librarylist(library), encoding="utf-8")
    folder = tmp_path / "backslash"
    folder.mkdir()
    r = run(folder, "y\n1\n", env=steam.env)
    assert r.status == 0
    assert console(steam.question(found)) in r.out
    assert installed(found, facts)
    assert not installed(tmp_path / "my" / "games" / "steamapps" / "common" / "Tarvessa", facts)


@pytest.mark.windows
def test_default_steam_folder(run, steam, game, console, tmp_path):
    """No Steam in the registry (a copied Steam, a cleaned registry): Steam's default folder
    under Program Files (x86) is looked in, and its list."""
    game(INLIBRARY)
    steam.registry()
    default = os.path.join(steam.prefix, "drive_c", "Program Files (x86)", "Steam")
    assert not os.path.lexists(default), "the prefix has a Steam of its own"
    os.symlink(steam.folder, default)
    try:
        folder = tmp_path / "default"
        folder.mkdir()
        r = run(folder, "n\n", env=steam.env)
    finally:
        os.remove(default)
    assert console(steam.question(steam.game)) in r.out

"""The Windows build and a game that is running: a program holding the game file by any share
mode, mapped, or running from the game folder with the file closed, stops the install with code
20 naming it, and the file stays as it was; once it has gone the same folder installs.

The stand-in for the game is rvk-holder.exe (built beside the installer): it holds the file as it
is told, writes its process id to a file once it does, and runs until that file is gone. Wine's
Restart Manager names nobody, so there only the programs running from the game folder are seen
beyond share mode 1; the cases that need the Restart Manager's list run in a wine prefix of
their own whose rstrtmgr.dll is rvk-fakerm.dll, which lists the processes it is given."""
import fcntl
import os
import shutil
import subprocess
import time

import pytest

from conftest import diskroot

pytestmark = pytest.mark.windows

NAMED = "@texts/message-20-named"  # code 20 naming Tarvessa.exe


class holder:
    """rvk-holder.exe under way, started as start() starts a program; .pid is its Windows
    process id, once it holds what it was told to."""

    def __init__(self, start, program, folder, exe, args, env=None):
        self.ready = folder / f"ready-{time.monotonic_ns()}"
        self.run = start(folder, exe=exe, args=[program.winpath(self.ready), *args], env=env)
        for _ in range(600):
            if self.ready.exists():
                break
            assert self.run.proc.poll() is None, f"the holder ended with status {self.run.proc.returncode}"
            time.sleep(0.05)
        else:
            pytest.fail("the holder never came to hold the file")
        self.pid = int(self.ready.read_text())

    def stop(self):
        self.ready.unlink()
        assert self.run.finish(60).status == 0


def hold(program, asset, how):
    """The holder's arguments after its ready file: nothing, a share mode, or mapped."""
    if how == "runs":
        return []
    if how == "mapped":
        return [program.winpath(asset), "1", "map"]
    return [program.winpath(asset), how.removeprefix("share")]


def refused(r, console, digest, standin, name=NAMED):
    assert r.status == 1
    assert console("@texts/checking") in r.out
    assert console(name) in r.out
    assert console("@texts/exit-prompt") in r.out
    assert console("@texts/done") not in r.out
    assert r.asset.digest == digest(standin), "written while the game was running"


def installed(r, console, facts):
    assert r.status == 0
    assert console("@texts/done") in r.out
    if facts.standin_digests:
        assert r.asset.digest == facts.restore_digest, "not installed once the game had gone"


@pytest.mark.parametrize("how", ["runs", "share1", "share3", "share7", "mapped"])
@pytest.mark.parametrize("where", ["Tarvessa.exe", "Tarvessa_Data/Tarvessa.exe"])
def test_a_program_in_the_game_folder_stops_the_install(game, start, run, program, console, digest, standin,
                                                        facts, how, where):
    """The game's own program, in the game folder or a folder below it, holding the file in
    each way or not at all."""
    g = game()
    exe = g / where
    exe.parent.mkdir(exist_ok=True)
    shutil.copy(program.tool("rvk-holder"), exe)
    h = holder(start, program, g, exe, hold(program, g / "Data" / "sharedassets0.assets", how))
    refused(run(g, "1\n"), console, digest, standin)
    h.stop()
    installed(run(g, "1\n"), console, facts)


def test_a_name_from_outside_is_shown_in_gbk(game, start, run, program, console, digest, standin):
    g = game()
    exe = g / "塔维萨.exe"
    shutil.copy(program.tool("rvk-holder"), exe)
    # Wine takes the command line in the locale's character set: a Chinese name needs UTF-8.
    h = holder(start, program, g, exe, [], {"LC_ALL": "C.UTF-8"})
    refused(run(g, "1\n"), console, digest, standin, "（塔维萨.exe）占用")
    h.stop()


def test_neighbours_and_the_installer_itself_do_not_count(game, tmp_path, start, run, program, console, facts):
    """A program running from a folder whose name only begins with the game folder's, and the
    installer run from the game folder itself, as players run it: the install goes ahead."""
    g = game("Tarvessa")
    neighbour = tmp_path / "Tarvessa2"
    neighbour.mkdir()
    shutil.copy(program.tool("rvk-holder"), neighbour / "Tarvessa.exe")
    h = holder(start, program, neighbour, neighbour / "Tarvessa.exe", [])
    shutil.copy(program.installer, g / "7rvk-installer.exe")
    installed(run(g, "1\n", exe=g / "7rvk-installer.exe"), console, facts)
    h.stop()


def test_a_holder_elsewhere_that_shares_no_writing_stops_the_install(game, start, run, program, console, digest,
                                                                     standin):
    """Outside the game folder, share mode 1 keeps the write out by itself: code 20, named
    where the Restart Manager names the holder (Windows' does; wine's names nobody)."""
    g = game()
    h = holder(start, program, g, program.tool("rvk-holder"), ["Data\\sharedassets0.assets", "1"])
    r = run(g, "1\n")
    named = console("（rvk-holder.exe）占用") in r.out
    refused(r, console, digest, standin, "（rvk-holder.exe）占用" if named else "@texts/message-20")
    h.stop()


# --- the Restart Manager's list --------------------------------------------------------------


@pytest.fixture(scope="session")
def fakermprefix(tmp_path_factory, program):
    """A wine prefix whose rstrtmgr.dll in the system folder is rvk-fakerm.dll, made once for
    all the workers of a session (the first makes it, under a lock)."""
    prefix = diskroot(tmp_path_factory) / "fakerm-prefix"
    with open(str(prefix) + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        system = prefix / "drive_c" / "windows" / "system32"
        if not (system / "rstrtmgr.dll.fake").exists():
            env = dict(os.environ, **dict(program.env, WINEPREFIX=str(prefix)))
            subprocess.run(["wineboot", "-i"], env=env, capture_output=True)
            subprocess.run(["wineserver", "-w"], env=env, capture_output=True)
            assert system.is_dir(), "wineboot made no prefix"
            shutil.copy(os.path.join(program.folder, "rvk-fakerm.dll"), system / "rstrtmgr.dll")
            (system / "rstrtmgr.dll.fake").write_text("")
    return prefix


@pytest.fixture
def fakerm(fakermprefix, program, tmp_path):
    """The settings of a run in the fake's prefix, with the fake's log in the case's folder."""
    log = tmp_path / "registered.log"
    return {
        "WINEPREFIX": str(fakermprefix),
        "WINEDLLOVERRIDES": program.env["WINEDLLOVERRIDES"] + ";rstrtmgr=n",
        "RVK_FAKERM_LOG": program.winpath(log),
    }, log


@pytest.mark.parametrize("share", ["3", "7", "mapped"])
def test_a_holder_the_restart_manager_lists_stops_the_install(game, start, run, program, console, digest, standin,
                                                              fakerm, share):
    """A program elsewhere that shares writing (or only maps the file) is seen only through the
    Restart Manager: code 20 names its program file, not the name the list gives it."""
    env, log = fakerm
    g = game()
    asset = g / "Data" / "sharedassets0.assets"
    h = holder(start, program, g, program.tool("rvk-holder"),
               hold(program, asset, "mapped" if share == "mapped" else "share" + share), env)
    r = run(g, "1\n", env=dict(env, RVK_FAKERM_PIDS=str(h.pid)))
    refused(r, console, digest, standin, "（rvk-holder.exe）占用")
    assert console("Fake App Name") not in r.out
    assert log.read_text(encoding="utf-8").splitlines() == [program.winpath(asset)], \
        "the Restart Manager was not asked about the game file by its full path"
    h.stop()


def test_the_installer_that_the_restart_manager_lists_is_itself(game, run, console, facts, fakerm):
    """The list holds the installer too, for its own handle: that is no reason to refuse."""
    env, log = fakerm
    g = game()
    installed(run(g, "1\n", env=env), console, facts)
    assert log.read_text(encoding="utf-8").strip(), "the Restart Manager was never asked"


def test_a_failing_restart_manager_leaves_the_look_at_the_game_folder(game, start, run, program, console, digest,
                                                                      standin, fakerm):
    env, log = fakerm
    env = dict(env, RVK_FAKERM_FAIL="1")
    g = game()
    shutil.copy(program.tool("rvk-holder"), g / "Tarvessa.exe")
    h = holder(start, program, g, g / "Tarvessa.exe", [], env)
    refused(run(g, "1\n", env=env), console, digest, standin)
    assert log.read_text(encoding="utf-8").strip(), "the Restart Manager was never asked"
    h.stop()

"""The Windows build and a game that is running: a program running from the game folder, with
the file open by any share mode, mapped, or closed, stops the install with code 20 naming it, and
the file stays as it was; once it has gone the same folder installs. The write takes the file for
itself (it shares nothing), so a program elsewhere that has the file open by any share mode, or
mapped, stops it too, once it has been waited for about 2 s: one that lets go within that time
(a virus scanner, the search indexer) is waited for, and the install completes.

The stand-in for the game is rvk-holder.exe (built beside the installer): it holds the file as it
is told, writes its process id to a file once it does, and runs until that file is gone; told
so, it lets go of the file a while after the installer has let go of its own hold to write.
Wine's Restart Manager names nobody, so there only the programs running from the game folder are
named; the cases that need the Restart Manager's list run in a wine prefix of their own whose
rstrtmgr.dll is rvk-fakerm.dll, which lists the processes it is given."""
import fcntl
import os
import shutil
import subprocess
import time

import pytest

from conftest import diskroot

pytestmark = pytest.mark.windows

NAMED = "@texts/message-20-named"  # code 20 naming Tarvessa.exe
UNNAMED = "@texts/message-20"  # code 20 naming nobody: "another program"
HOLDERNAMED = "（rvk-holder.exe）占用"
MENU = "\t键入相应的选项编号并回车："


class holder:
    """rvk-holder.exe under way, started as start() starts a program; .pid is its Windows
    process id, once it holds what it was told to."""

    def __init__(self, start, program, folder, exe, args, env=None):
        self.ready = folder / f"ready-{time.monotonic_ns()}"
        # Started by wine itself, not through the command processor: it needs no temporary
        # folder, and a loaded machine's cmd has failed now and then to start a program whose
        # name is not ASCII ("ShellExecuteEx failed").
        self.run = start(folder, exe=exe, args=[program.winpath(self.ready), *args], env=env, temp=False)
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
    """The holder's arguments after its ready file for how it holds the file: "runs" (not at
    all), "shareN" (open with share mode N), "viewN" (so, and a view of it), "mappedN" (a view
    of it left from a handle with share mode N, since closed; "mapped" with 1)."""
    if how == "runs":
        return []
    for word, mode in (("view", "view"), ("mapped", "map")):
        if how.startswith(word):
            return [program.winpath(asset), how.removeprefix(word) or "1", mode]
    return [program.winpath(asset), how.removeprefix("share")]


def choose(start, folder, env=None):
    """The installer in folder at its menu (holding the file since it began), then told 1:
    its result and the seconds from the choice to its end."""
    r = start(folder, env=env)
    assert r.waitfor(MENU), "the menu never came"
    began = time.monotonic()
    r.send("1\n")
    result = r.finish()
    return result, time.monotonic() - began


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
    h = holder(start, program, g, exe, hold(program, facts.asset(g), how))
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


@pytest.mark.parametrize("how", ["share1", "share3", "share7", "view1", "view3", "view7"])
def test_a_holder_elsewhere_stops_the_install_after_the_wait(game, start, program, console, digest, standin, how,
                                                             facts):
    """Outside the game folder, open by any share mode, mapped or not: the write, which shares
    nothing, cannot have the file; after about 2 s of trying it is refused with code 20, named
    where the Restart Manager names the holder (Windows' does; wine's names nobody). (A view
    left without its handle is met by no share mode: only the Restart Manager sees it, below.)"""
    g = game()
    h = holder(start, program, g, program.tool("rvk-holder"), hold(program, facts.asset(g), how))
    r, took = choose(start, g)
    named = console(HOLDERNAMED) in r.out
    refused(r, console, digest, standin, HOLDERNAMED if named else UNNAMED)
    assert took >= 1.9, f"refused {took:.2f} s after the choice: the holder was not waited for"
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
                                                              fakerm, share, facts):
    """A program elsewhere that shares writing (or only maps the file) is named through the
    Restart Manager: code 20 names its program file, not the name the list gives it."""
    env, log = fakerm
    g = game()
    asset = facts.asset(g)
    h = holder(start, program, g, program.tool("rvk-holder"),
               hold(program, asset, "mapped" if share == "mapped" else "share" + share), env)
    r = run(g, "1\n", env=dict(env, RVK_FAKERM_PIDS=str(h.pid)))
    refused(r, console, digest, standin, HOLDERNAMED)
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


@pytest.mark.parametrize("failing", [False, True], ids=["lists-the-installer", "fails"])
def test_a_holder_the_restart_manager_does_not_name_is_another_program(game, start, run, program, console, digest,
                                                                       standin, fakerm, failing, facts):
    """A holder the list leaves out (the list holds the installer only) is no reason to name
    the installer; a Restart Manager that fails names nobody either. Either way the install is
    stopped."""
    env, log = fakerm
    if failing:
        env = dict(env, RVK_FAKERM_FAIL="1")
    g = game()
    asset = facts.asset(g)
    h = holder(start, program, g, program.tool("rvk-holder"), hold(program, asset, "share3"), env)
    r = run(g, "1\n", env=env)
    refused(r, console, digest, standin, UNNAMED)
    assert console("7rvk-installer.exe") not in r.out
    assert log.read_text(encoding="utf-8").splitlines() == [program.winpath(asset)], \
        "the Restart Manager was never asked"
    h.stop()


def test_a_failing_restart_manager_leaves_the_look_at_the_game_folder(game, start, run, program, console, digest,
                                                                      standin, fakerm):
    """The game running from its folder is found by the processes' places alone."""
    env, log = fakerm
    env = dict(env, RVK_FAKERM_FAIL="1")
    g = game()
    shutil.copy(program.tool("rvk-holder"), g / "Tarvessa.exe")
    h = holder(start, program, g, g / "Tarvessa.exe", [], env)
    refused(run(g, "1\n", env=env), console, digest, standin)
    h.stop()


# --- a holder that lets go --------------------------------------------------------------------


@pytest.mark.parametrize("how, after, listed, installs", [
    ("share3", 500, False, True),
    ("view7", 500, False, True),
    # Windows' Restart Manager lists a virus scanner as it lists a game: while the scanner has
    # the file, and not once it has let go (the fake lists it while the holder's GO file is there).
    ("share7", 500, True, True),
    # The wait has an end: a holder still there then stops the install.
    ("share3", 6000, False, False),
])
def test_a_holder_that_lets_go_within_the_wait_is_waited_for(request, game, tmp_path, start, program, console, digest,
                                                             standin, facts, how, after, listed, installs):
    """A program elsewhere that lets go of the file a while after the installer wanted it for
    its write (seen by the holder as the installer letting go of its own hold): within about
    2 s the install waits for it and completes; later, it is refused and the file unchanged."""
    env = request.getfixturevalue("fakerm")[0] if listed else None
    g = game()
    go = tmp_path / "go"
    args = hold(program, facts.asset(g), how) + ["after", program.winpath(go), str(after)]
    h = holder(start, program, g, program.tool("rvk-holder"), args, env)
    r = start(g, env=dict(env, RVK_FAKERM_PIDS=f"{h.pid}:{program.winpath(go)}") if listed else None)
    assert r.waitfor(MENU), "the menu never came"
    go.touch()
    r.send("1\n")
    r = r.finish()
    if installs:
        installed(r, console, facts)
    else:
        refused(r, console, digest, standin, UNNAMED)
    h.stop()
    assert not go.exists(), "the holder never let go"

"""Programs planted in a game folder, as a mod loader or another user leaves them there: a
winmm.dll and an rstrtmgr.dll (loaded by wine when a native override asks for it, as Windows
loads a DLL beside a program that imports it) and mode.bat, mode.com and mode.exe (which a
command processor runs for "mode con" from the current folder). Each leaves a mark beside itself
when it runs. A whole install, and runs of the other two programs, leave no mark; the installer's
winmm comes from the system folder when the music starts, and its Restart Manager from there
when it looks for the running game. The planted programs are built in tests/windows and named
by $RVK_PLANTED_DLL, $RVK_MARKER and $RVK_IMPORTER (else found in the program's build)."""
import os
import re
import shutil

import pytest

from endtoend import SOURCE

pytestmark = pytest.mark.windows


@pytest.fixture(scope="module")
def planted(program):
    built = os.path.join(program.folder, "tests", "windows")
    found = {"dll": os.environ.get("RVK_PLANTED_DLL") or os.path.join(built, "planted", "winmm.dll"),
             "marker": os.environ.get("RVK_MARKER") or os.path.join(built, "rvk-marker.exe"),
             "importer": os.environ.get("RVK_IMPORTER") or os.path.join(built, "rvk-winmmimporter.exe")}
    for path in found.values():
        assert os.path.isfile(path), f"no {path}: build the windows tests"
    return found


@pytest.fixture
def plantedgame(game, planted, program):
    """A game folder with the three programs beside the game and everything planted."""
    g = game()
    for name in ("7rvk-installer", "7rvk-convert", "7rvk-digest"):
        shutil.copy(program.tool(name), g / f"{name}.exe")
    shutil.copy(planted["dll"], g / "winmm.dll")
    shutil.copy(planted["dll"], g / "rstrtmgr.dll")
    shutil.copy(planted["marker"], g / "mode.exe")
    shutil.copy(planted["marker"], g / "mode.com")
    (g / "mode.bat").write_bytes(b'@echo ran>"%~dp0mode.bat.ran"\r\n')
    return g


def marks(folder):
    """The marks left in the folder, whatever the case of their names."""
    return sorted(n for n in os.listdir(folder) if n.lower().endswith(".ran"))


def overrides(program):
    return {"WINEDLLOVERRIDES": program.env["WINEDLLOVERRIDES"] + ";winmm=n,b;rstrtmgr=n,b"}


def test_this_wine_loads_a_planted_dll(plantedgame, planted, run, program):
    """The planted DLL is loaded here into a program that imports winmm; without that, this
    wine could not show the fault at all. (Whether this wine's command processor runs a
    planted mode.com is only reported.)"""
    shutil.copy(planted["importer"], plantedgame / "importer.exe")
    run(plantedgame, "", exe=plantedgame / "importer.exe", temp=False, env=overrides(program))
    assert "winmm.dll.ran" in [m.lower() for m in marks(plantedgame)], \
        "the planted winmm.dll is not loaded even into a program that imports winmm: this wine cannot show the fault"
    for m in marks(plantedgame):
        os.remove(plantedgame / m)
    run(plantedgame, "", exe=plantedgame / "importer.exe", args=["mode con cols=123 lines=40"], temp=False,
        env=overrides(program))
    print(f'note: a command processor\'s "mode con" here leaves: {marks(plantedgame)}')


def loadedfrom(err, dll):
    """The loader's records of loading dll: (from the system folder, from elsewhere)."""
    lines = [line for line in err.splitlines() if dll in line.lower() and "loaded" in line.lower()]
    system = [line for line in lines if re.search(r"system32\\\\+" + dll, line, re.I)]
    return system, [line for line in lines if "system32" not in line.lower()]


def test_a_whole_install_runs_nothing_planted(plantedgame, run, console, program, facts):
    """With the loader's record of every DLL it loads."""
    r = run(plantedgame, "1\n", exe=plantedgame / "7rvk-installer.exe", temp=False,
            env=dict(overrides(program), WINEDEBUG="-all,+loaddll"))
    assert r.status == 0
    assert console("@texts/done") in r.out
    assert r.asset.digest == facts.restore_digest, "the install did not write the Chinese table"
    assert marks(plantedgame) == [], "the installer ran what was planted"
    err = r.err.decode("utf-8", "backslashreplace")
    for dll, when in (("winmm.dll", "when the music started"), ("rstrtmgr.dll", "before the write")):
        system, elsewhere = loadedfrom(err, dll)
        assert system, f"the installer did not load the system's {dll} {when}"
        assert elsewhere == [], f"the installer loaded another {dll}: {elsewhere}"


def test_the_tools_run_nothing_planted(plantedgame, run, program, digest, standin, facts):
    shutil.copy(os.path.join(SOURCE, "res", "chinese-tester.csv"), plantedgame / "table.csv")
    r = run(plantedgame, None, exe=plantedgame / "7rvk-digest.exe", args=[facts.assetpath], temp=False,
            env=overrides(program))
    assert digest(standin).encode() in r.out + r.err, "7rvk-digest did not run"
    r = run(plantedgame, None, exe=plantedgame / "7rvk-convert.exe", args=["table.csv"], temp=False,
            env=overrides(program))
    assert r.out + r.err != b"", "7rvk-convert did not run"
    assert marks(plantedgame) == [], "7rvk-digest or 7rvk-convert ran what was planted"

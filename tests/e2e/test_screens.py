"""The screens as a player and a tester see them, compared byte for byte with the stored golden
bytes: tests/golden/dedication.gbk, then normal-screen.gbk (the banner rows, a line end and the
menu) or test-screen.gbk, in the Windows build's CR LF form there."""
import pytest


def quiet(program, r):
    """Nothing goes to standard error. Under wine one thing differs from Windows, and is
    allowed: wine's sound driver reports that this machine has no sound card (lines "ALSA lib
    ..."; Windows has its own drivers, and the music is silent either way). The program starts
    no command processor, so nothing may come from one."""
    err = r.err.decode("utf-8", "backslashreplace")
    if program.windows:
        err = "".join(line for line in err.replace("\r", "").splitlines(True) if not line.startswith("ALSA lib "))
    return err == ""


@pytest.mark.parametrize("mode", ["normal", "test"])
def test_screen(mode, tmp_path, run, console, program, facts):
    """The input ends at the menu. A player's folder holds the game file (any bytes); a
    tester's a region file, which is read after the screen: the screen shows the built-in
    positions."""
    folder = tmp_path / mode
    folder.mkdir()
    if mode == "normal":
        facts.asset(folder).parent.mkdir()
        facts.asset(folder).write_text("x\n")
    else:
        (folder / "7rvktest").mkdir()
        (folder / "7rvktest" / "pos.txt").write_text("0x10\n0x20\n")
    r = run(folder, "")
    assert r.out == console("@dedication", f"@{mode}-screen", "\n")
    assert r.status == 1
    assert quiet(program, r), f"standard error: {r.err!r}"


def test_a_file_named_7rvktest_is_test_mode(tmp_path, run, console):
    folder = tmp_path / "file"
    folder.mkdir()
    (folder / "7rvktest").write_text("x\n")
    r = run(folder, "2\n")
    assert r.out == console("@dedication", "@test-screen", "@texts/menu-reprompt", "\n")

"""--help and --version (-h; /? on Windows) print at once and end with status 0, without the
dedication or any question, wherever the program is started; other arguments are ignored."""
import os

import pytest

ASKS = ["--help", "-h", "/?", "--version"]


def asks(program, arg):
    return arg != "/?" or program.windows


@pytest.mark.parametrize("arg", ASKS)
def test_an_argument_that_asks(arg, tmp_path, run, console, program, facts):
    """Started outside a game folder: no search for the game. "/?" is an option on Windows
    only."""
    if not asks(program, arg):
        pytest.skip("/? is a path on POSIX (see test_other_arguments_are_ignored)")
    r = run(tmp_path, "", args=[arg], temp=False)
    assert r.status == 0
    assert console("@dedication") not in r.out
    assert console("没有找到游戏文件") not in r.out
    if arg == "--version":
        assert r.out == console(f"7rvk-installer {facts.version_text}\n")
    else:
        assert console(f"7rvk-installer：《塔维萨》7RVK简体中文汉化包-{facts.version_text}\n") in r.out
        for text in ("1.安装游戏汉化", "2.还原游戏英文", "7rvktest"):
            assert console(text) in r.out
        if program.windows:
            assert console("\t--help、-h、/?\t") in r.out
        else:
            assert console("/?") not in r.out
    # The first argument that asks decides; any before it is ignored.
    first = run(tmp_path, "", args=["game", arg, "--version"], temp=False)
    assert first.status == 0
    assert first.out == r.out


@pytest.mark.parametrize("arg", ["--install", "1", "-v", "/?"])
def test_other_arguments_are_ignored(arg, game, run, console, program):
    """The run is a run: here it ends at the menu, the input closed. On POSIX "/?" is a path,
    not an option."""
    if arg == "/?" and program.windows:
        pytest.skip("/? asks for the usage on Windows")
    r = run(game(), None, args=[arg], temp=False)
    assert r.status == 1
    assert r.out == console("@dedication", "@normal-screen", "\n")


@pytest.mark.parametrize("arg,want", [("--version", "7rvk-digest {version}\n"), ("-h", "用法：7rvk-digest [--] 文件...")])
def test_the_digest_tool_takes_the_same_two(arg, want, tmp_path, run, console, program, facts):
    digest = program.tool("7rvk-digest")
    assert os.path.isfile(digest), f"no 7rvk-digest beside the installer ({digest})"
    r = run(tmp_path, "", args=[arg], exe=digest, temp=False)
    assert r.status == 0
    want = console(want.format(version=facts.version_text))
    if arg == "--version":
        assert r.out == want
    else:
        assert want in r.out

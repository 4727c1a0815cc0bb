"""A later game release that a Steam update made: an object before the text asset grew, so the
text asset lies further on in a longer file, though not a byte of the text changed
(tools/make-standin-game --moved). The pack finds its text there by its bytes: it says so and
asks, installs there, knows the install there, restores the English text there to a file byte for
byte as before, and knows that too. A release whose text changed as well is refused (code 24),
nothing written, naming the build Steam installed beside the pack's when the game lies in a
Steam library."""
import os
import subprocess

import pytest

from endtoend import SOURCE, readat, refused

MOVED = 1 << 20  # what the object before the text grew by


def hexregion(start, end):
    return f"0x{start:x}至0x{end:x}"


def movedgame(tmp_path, facts, name, changed=False):
    folder = tmp_path / name
    made = subprocess.run([os.path.join(SOURCE, "tools", "make-standin-game"), "--facts", facts.file, "--moved",
                           str(MOVED), *(["--changed-text"] if changed else []), str(folder)],
                          capture_output=True, text=True)
    assert made.returncode == 0, f"make-standin-game: {made.stderr}"
    return folder


def test_a_text_moved_by_an_update_is_installed_and_restored_there(tmp_path, facts, run, console, digest):
    g = movedgame(tmp_path, facts, "moved")
    asset = facts.asset(g)
    released = digest(asset)
    start, end = facts.region_start + MOVED, facts.region_end + MOVED
    with open(facts.chinese_csv, "rb") as f:
        chinese = f.read()

    r = run(g, "1\ny\n")
    assert r.status == 0, r
    assert console("@texts/checking",
                   f"游戏已经更新过了，但游戏文件中的英文文本与本汉化包对应的版本一字不差，只是随着更新移到了文件中的另一个位置（{hexregion(start, end)}），汉化包会安装到那里。\n",
                   "@texts/install-prompt", "@texts/done") in r.out
    assert readat(asset, start, len(chinese)) == chinese, "the Chinese table is not where the text lies now"
    assert readat(asset, start + len(chinese), end - start - len(chinese)) == bytes(end - start - len(chinese))
    assert readat(asset, facts.region_start, 64) != chinese[:64], "written at the built-in region"

    r = run(g, "1\n")
    assert r.status == 0
    assert console("@texts/checking", "@texts/already-installed") in r.out

    r = run(g, "2\ny\n")
    assert r.status == 0, r
    assert console("@texts/checking",
                   f"游戏已经更新过了，本汉化包安装的中文文本随着更新移到了游戏文件中的另一个位置（{hexregion(start, end)}），英文文本会还原到那里。\n",
                   "@texts/restore-prompt", "@texts/done") in r.out
    assert digest(asset) == released, "the restore did not give back the release's file byte for byte"

    r = run(g, "2\n")
    assert r.status == 0
    assert console("@texts/checking", "@texts/already-english") in r.out


@pytest.mark.parametrize("choice", ["1\ny\n", "2\ny\n"], ids=["install", "restore"])
def test_a_moved_text_that_changed_is_refused(choice, tmp_path, facts, run, console, digest):
    g = movedgame(tmp_path, facts, "changed", changed=True)
    asset = facts.asset(g)
    before = digest(asset)
    r = run(g, choice)
    refused(r, console, "（代码24）")
    assert console("（Y/N）:") not in r.out
    assert digest(asset) == before


def test_a_changed_release_in_a_steam_library_is_named_by_its_build(tmp_path, facts, run, console, digest):
    """The game where Steam keeps it, its library's manifest naming its build and the day of its
    update: the refusal names both, and the build the pack was made for."""
    library = tmp_path / "SteamLibrary" / "steamapps"
    g = movedgame(tmp_path, facts, "SteamLibrary/steamapps/common/Tarvessa", changed=True)
    (library / "appmanifest_2415010.acf").write_text(
        '"AppState"\n{\n\t"appid"\t\t"2415010"\n\t"installdir"\t\t"Tarvessa"\n'
        '\t"LastUpdated"\t\t"1767225600"\n\t"buildid"\t\t"16823317"\n}\n')
    before = digest(facts.asset(g))
    r = run(g, "1\ny\n")
    refused(r, console, "（代码24）")
    assert console(f"（已安装的是Steam版本16823317，2026年1月1日更新；本汉化包对应的是版本{facts.game_buildid}）") in r.out
    assert digest(facts.asset(g)) == before

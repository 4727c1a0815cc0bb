"""The players' guides work as written: the Linux guide's first way (unpack the download in the
Downloads folder, go into the folder it made, run the program there) typed as the guide has it,
with the game in a Steam library, finds the game and installs; and what the guides quote of the
screen is what the program shows."""
import os
import re
import tarfile

import pytest

from endtoend import SOURCE, goldentext, installed, sparsecopy


def guide(system, facts):
    """The players' guide of a system as the package fills it in."""
    with open(os.path.join(SOURCE, "docs", f"player-guide-{system}.txt.in"), encoding="utf-8") as f:
        text = f.read()
    return (text.replace("@RVK_PACKAGE_FILE@", facts.package)
            .replace("@RVK_PACKAGE_NAME@", facts.package[: -len(".tar.gz")])
            .replace("@RVK_VERSION_TEXT@", facts.version_text))


def firstway(text):
    """The commands of the Linux guide's first way, in their order: the indented lines between its
    heading and the second way's that are commands (cd, tar, ./)."""
    part = text[text.index("方法一（") : text.index("方法二：")]
    return [line.strip() for line in part.splitlines() if re.match(r"\s+(cd |tar |\./)", line)]


@pytest.mark.posix
def test_the_linux_guides_first_way(tmp_path, runenv, standin, program, facts, run, console):
    commands = firstway(guide("linux", facts))
    assert [c.split()[0] for c in commands] == ["cd", "tar", "cd", "./7rvk-installer"], commands
    home = tmp_path / "home"
    assert runenv["HOME"] == str(home)
    # The download, in the release's layout (tests/e2e/checktarball.py holds the real one to it).
    downloads = home / "Downloads"
    downloads.mkdir()
    folder = facts.package[: -len(".tar.gz")]
    with tarfile.open(downloads / facts.package, "w:gz") as t:
        t.add(program.installer, f"{folder}/7rvk-installer")
    # The game in the Steam folder's own library.
    game = home / ".local" / "share" / "Steam" / "steamapps" / "common" / "Tarvessa"
    facts.asset(game).parent.mkdir(parents=True)
    sparsecopy(standin, facts.asset(game))
    os.chmod(facts.asset(game), 0o644)
    script = " && ".join(commands)
    r = run(home, "y\n1\n", launcher=["sh", "-c", script])
    assert r.status == 0, r
    assert console(f"找到游戏文件夹：{os.path.realpath(game)}\n") in r.out
    assert console("@texts/done") in r.out
    assert installed(facts.asset(game), facts), "the game was not installed"
    assert os.access(downloads / folder / "7rvk-installer", os.X_OK)


@pytest.mark.parametrize("system", ["linux", "windows"])
def test_the_guides_quote_the_screen(system, facts, standin):
    """The key wait as the screen words it, and the check's line and its progress in the form the
    program shows them, of the game file's size (the stand-in's is the release's)."""
    text = guide(system, facts)
    assert "按任意键" in text and "按回车键" not in text
    assert goldentext("texts/done").strip("\n") in text
    assert goldentext("texts/checking").strip("\n") in text
    shown = re.findall(r"已校验(\d+)%（(\d+) MB / (\d+) MB）", text)
    assert shown, "the guide shows no progress line"
    size = os.path.getsize(standin)
    for share, done, whole in shown:
        assert int(whole) == size // 1000000, f"the guide's file has {whole} MB, the game's {size // 1000000}"
        # The share of some count of bytes that shows as done MB.
        low, high = int(done) * 1000000 * 100 // size, ((int(done) + 1) * 1000000 - 1) * 100 // size
        assert low <= int(share) <= high, (share, done, whole)

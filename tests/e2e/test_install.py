"""A player's runs: install, restore, a game file already in the state a choice asks for, and
input that ends at the menu."""
import os

from endtoend import readat


def stamp(path):
    st = os.stat(path)
    return st.st_size, st.st_mtime_ns, st.st_ctime_ns


def test_install_then_restore(game, run, console, facts, digest, standin):
    """The stand-in is the supported release, so no question is asked; the restore finds this
    version's Chinese table and asks none either, and gives back the original file."""
    g = game()
    asset = facts.asset(g)
    r = run(g, "1\n")
    assert r.status == 0
    assert console("@texts/checking") in r.out
    assert console("（Y/N）:") not in r.out
    assert console("@texts/done") in r.out
    with open(facts.chinese_csv, "rb") as f:
        table = f.read()  # whole: its header line is the English table's too
    assert readat(asset, facts.region_start, len(table)) == table, "the Chinese table is not at the region's start"
    assert r.asset.size == os.path.getsize(standin), "the install changed the file's length"
    assert readat(asset, facts.region_end - 1, 1) == b"\0", "the region's last byte is not zero"

    r = run(g, "2\n")
    assert r.status == 0
    assert console("（Y/N）:") not in r.out
    assert console("@texts/done") in r.out
    assert r.asset.digest == digest(standin), "the restore did not give back the original file"


def test_restore_on_english_writes_nothing(game, run, console, facts):
    """Restore on the game as released: it is English already. The "y" after the choice is
    never read as an answer; the file is not written (its times stay)."""
    g = game()
    before = stamp(facts.asset(g))
    r = run(g, "2y\n")
    assert r.status == 0
    assert r.out == console("@dedication", "@normal-screen", "@texts/checking", "@texts/already-english")
    assert stamp(facts.asset(g)) == before, "restoring an English file wrote to it"


def test_install_twice_writes_nothing(game, run, console, facts):
    """The second install finds the installed file, says so and writes nothing; the "n" after
    the choice is never read as an answer."""
    g = game()
    first = run(g, "1\n")
    assert first.status == 0
    assert console("@texts/done") in first.out
    if facts.standin_digests:
        assert first.asset.digest == facts.restore_digest, "the install did not leave the restore digest"
    before = stamp(facts.asset(g))
    r = run(g, "1n\n")
    assert r.status == 0
    assert r.out == console("@dedication", "@normal-screen", "@texts/checking", "@texts/already-installed")
    assert stamp(facts.asset(g)) == before, "installing on an installed file wrote to it"
    assert r.asset.digest == first.asset.digest, "a second install changed the file"


def test_input_ending_at_the_menu_writes_nothing(game, run, console, digest, standin):
    g = game()
    r = run(g, "abc\n")
    assert r.status == 1
    assert console("@texts/menu-reprompt") in r.out
    assert r.asset.digest == digest(standin)

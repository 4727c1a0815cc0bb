"""Stand-ins of a game release after a Steam update, which this pack does not know: the text asset
shorter or longer than the pack's release, moved on in the file, or its length record changed by
hand. Their digests are none the installer expects, so it would ask; the player answers Y, as
players do after an update. Each is refused before the question with code 24 (the game's text has
another length), whichever the choice, and the file stays byte for byte as it was."""
import json
import os
import subprocess

import pytest

from endtoend import SOURCE, readat
from testertables import record

CHOICES = {"install": "1\ny\n", "restore": "2\ny\n"}

# The number of bytes of the English table the shorter release keeps: the length the stored
# message-24 names.
SHORTER = 1324707


def release(tmp_path, facts, name, start=0, length=None, edited=False):
    """A game folder holding a stand-in of another release: the build's region moved by start
    bytes, holding the first length bytes of the English table (all of it and some more when
    length is larger; edited: with a byte of it changed), its length recorded before it as the
    engine keeps it."""
    with open(facts.english_csv, "rb") as f:
        english = f.read()
    length = len(english) if length is None else length
    table = (english * 2)[:length]
    if edited:
        table = table[: length // 2] + bytes([table[length // 2] ^ 1]) + table[length // 2 + 1 :]
    other = dict(facts)
    other["region_start"] = facts.region_start + start
    other["region_end"] = other["region_start"] + length + 1
    work = tmp_path / name
    work.mkdir()
    (work / "facts.json").write_text(json.dumps(other), encoding="utf-8")
    (work / "english.csv").write_bytes(table)
    made = subprocess.run([os.path.join(SOURCE, "tools", "make-standin-game"), "--facts", str(work / "facts.json"),
                           "--english", str(work / "english.csv"), str(work / "game")], capture_output=True, text=True)
    assert made.returncode == 0, f"make-standin-game: {made.stderr}"
    return work / "game"


def byhand(game, facts, recorded):
    """The supported release with the length record before the region set to recorded."""
    g = game()
    with open(facts.asset(g), "r+b") as f:
        f.seek(facts.region_start - 4)
        f.write(record(recorded))
    return g


RELEASES = {
    "shorter": lambda tmp_path, game, facts: release(tmp_path, facts, "shorter", length=SHORTER),
    "longer": lambda tmp_path, game, facts: release(tmp_path, facts, "longer",
                                                    length=facts.region_end - facts.region_start + 30000),
    # (Moved with its text unchanged, it is the pack's text, found where it lies: test_movedtext.py.)
    "moved": lambda tmp_path, game, facts: release(tmp_path, facts, "moved", start=4096, edited=True),
    "recordbyhand": lambda tmp_path, game, facts: byhand(game, facts, 1000000),
}


@pytest.mark.parametrize("choice", CHOICES)
@pytest.mark.parametrize("kind", RELEASES)
def test_an_updated_game_is_refused_before_the_question(kind, choice, tmp_path, game, run, console, facts, digest):
    g = RELEASES[kind](tmp_path, game, facts)
    asset = facts.asset(g)
    before = digest(asset)
    r = run(g, CHOICES[choice])
    assert r.status == 1
    assert console("（Y/N）:") not in r.out, "the question was put"
    assert console("完成！") not in r.out
    assert r.out.endswith(console("（代码24）", "@texts/exit-prompt"))
    assert r.asset.digest == before, "the updated game file was written"
    if kind == "shorter":
        # What the player sees, whole.
        assert r.out == console("@dedication", "@normal-screen", "@texts/checking", "@texts/message-24",
                                "@texts/exit-prompt")


def test_the_record_of_the_supported_release_lets_the_question_be_put(game, run, console, facts, digest, standin):
    """The control: the supported release with one byte outside the region changed matches no
    digest either, but its record fits the region; the question is put and Y installs."""
    g = game()
    asset = facts.asset(g)
    with open(asset, "r+b") as f:
        f.seek(100)
        f.write(b"X")
    r = run(g, "1\ny\n")
    assert r.status == 0
    assert console("@texts/checking", "@texts/install-prompt", "@texts/done") in r.out
    with open(facts.chinese_csv, "rb") as f:
        table = f.read()
    assert readat(asset, facts.region_start, len(table)) == table

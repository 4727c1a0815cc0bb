"""The game file changed under the installer while it waits, on real files: at its menu, renamed
away with another put in its place (what rsync and editors that save by rename do), a link to
another file put in its place, a byte changed with the time of the last write set back; and at
the question, rewritten in place by an update (the same file, its length record now another
release's, or a byte in the middle), or replaced. The file checked is the file written, as it was
checked, or nothing is written, and the player is told that another program changed it."""
import os

import pytest

from endtoend import refused, sparsecopy
from testertables import record

MENU = "\t键入相应的选项编号并回车："
QUESTION = "（Y/N）:"
CHANGED = ("@texts/message-27", "（代码27）")


def atmenu(start, folder):
    """The installer in folder, its input open, at its menu: the early digest is done by then."""
    r = start(folder)
    assert r.waitfor(MENU), "the menu never came"
    return r


# What is put at the path once the file checked is renamed away: a copy of it (rsync, an editor
# that saves by rename), or a link to a copy elsewhere.
PUTTHERE = {
    "a copy": lambda g, asset, standin: sparsecopy(standin, asset),
    "a link": lambda g, asset, standin: (sparsecopy(standin, g / "other.assets"), asset.symlink_to("../other.assets")),
}


@pytest.mark.parametrize("there", PUTTHERE)
def test_renamed_away_and_another_put_there(there, game, start, console, digest, standin, facts):
    """Neither the file renamed away nor the one at the path now (the one a link there leads to)
    is written."""
    g = game(there.replace(" ", "-"))
    asset = facts.asset(g)
    r = atmenu(start, g)
    os.rename(asset, g / "old.assets")
    PUTTHERE[there](g, asset, standin)
    r.send("1\n")
    r = r.finish()
    refused(r, console, *CHANGED)
    assert digest(g / "old.assets") == digest(standin), "the file renamed away was written"
    assert digest(asset) == digest(standin), "the file now at the path was written"


def test_a_byte_changed_and_the_time_set_back(game, start, console, digest, facts):
    """The file no longer matches, so the question is asked; "n" leaves it as the change left
    it."""
    g = game("timeback")
    asset = facts.asset(g)
    r = atmenu(start, g)
    before = os.stat(asset)
    with open(asset, "r+b") as f:
        f.seek(100)
        f.write(b"X")
    os.utime(asset, ns=(before.st_atime_ns, before.st_mtime_ns))
    assert os.stat(asset).st_mtime_ns == before.st_mtime_ns, "the time was not set back"
    changed = digest(asset)
    r.send("1\nn\n")
    r = r.finish()
    assert r.status == 0
    assert console("@texts/checking", "@texts/install-prompt") in r.out
    assert console("完成！") not in r.out
    assert r.asset.digest == changed, "the declined install wrote"


def rewrite(path, at, data):
    """Bytes written into the file in place, as an update that patches it does: the same file."""
    inode = os.stat(path).st_ino
    with open(path, "r+b") as f:
        f.seek(at)
        f.write(data)
    assert os.stat(path).st_ino == inode


# What Steam does to the game while the question is on the screen. The file is in no state the
# installer knows (a byte outside the region changed), so the question is put; its length record
# still fits the region then.
DURING = {
    "the record rewritten in place": lambda g, facts, standin: rewrite(
        facts.asset(g), facts.region_start - 4, record(facts.region_end - facts.region_start + 4096)),
    "a byte in the middle rewritten": lambda g, facts, standin: rewrite(
        facts.asset(g), facts.region_start // 2, b"Y"),
    "replaced": lambda g, facts, standin: (os.rename(facts.asset(g), g / "old.assets"),
                                           sparsecopy(standin, facts.asset(g))),
}


@pytest.mark.parametrize("choice", ["1", "2"])
@pytest.mark.parametrize("change", DURING)
def test_changed_during_the_question(change, choice, game, start, console, digest, facts, standin):
    """"y" after the change writes nothing: not into the file at the path, nor into the one
    renamed away."""
    g = game(f"{change.replace(' ', '-')}-{choice}")
    rewrite(facts.asset(g), 100, b"X")
    r = atmenu(start, g)
    r.send(f"{choice}\n")
    assert r.waitfor(QUESTION), "the question was not put"
    DURING[change](g, facts, standin)
    after = {p: digest(p) for p in (facts.asset(g), g / "old.assets") if p.exists()}
    r.send("y\n")
    r = r.finish()
    refused(r, console, *CHANGED)
    for path, was in after.items():
        assert digest(path) == was, f"{path.name} was written"

"""The game file changed under the installer while it waits at its menu, on real files:
renamed away with another put in its place (what rsync and editors that save by rename do), a
link to another file put in its place, and a byte changed with the time of the last write set
back. The file checked is the file written, or nothing is written."""
import os

from endtoend import refused, sparsecopy

MENU = "\t键入相应的选项编号并回车："


def atmenu(start, folder):
    """The installer in folder, its input open, at its menu: the early digest is done by then."""
    r = start(folder)
    assert r.waitfor(MENU), "the menu never came"
    return r


def test_renamed_away_and_a_copy_put_there(game, start, console, digest, standin):
    """Neither file is written."""
    g = game("renamed")
    asset = g / "Data" / "sharedassets0.assets"
    r = atmenu(start, g)
    os.rename(asset, g / "old.assets")
    sparsecopy(standin, asset)
    r.send("1\n")
    r = r.finish()
    refused(r, console, "@texts/message-2")
    assert digest(g / "old.assets") == digest(standin), "the file renamed away was written"
    assert r.asset.digest == digest(standin), "the file now at the path was written"


def test_renamed_away_and_a_link_put_there(game, start, console, digest, standin):
    g = game("linked")
    asset = g / "Data" / "sharedassets0.assets"
    r = atmenu(start, g)
    os.rename(asset, g / "old.assets")
    sparsecopy(standin, g / "other.assets")
    asset.symlink_to("../other.assets")
    r.send("1\n")
    r = r.finish()
    refused(r, console, "@texts/message-2")
    assert digest(g / "old.assets") == digest(standin), "the file renamed away was written"
    assert digest(g / "other.assets") == digest(standin), "the file the link leads to was written"


def test_a_byte_changed_and_the_time_set_back(game, start, console, digest):
    """The file no longer matches, so the question is asked; "n" leaves it as the change left
    it."""
    g = game("timeback")
    asset = g / "Data" / "sharedassets0.assets"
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

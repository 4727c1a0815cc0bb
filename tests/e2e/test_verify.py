"""The check of the game file and the confirmation on a mismatch, driven with piped answers:
altered and unchanged stand-in files, declined and accepted installs and restores."""
import os

import pytest

from endtoend import altered, installed, readat
from remedies import remedy


def alteredchinese(asset, facts):
    """The same with this version's Chinese table in the text region, as an install leaves it."""
    altered(asset)
    with open(facts.chinese_csv, "rb") as f:
        table = f.read()
    with open(asset, "r+b") as f:
        f.seek(facts.region_start)
        f.write(table + bytes(facts.region_end - facts.region_start - len(table)))


def unchanged(asset, standin, facts):
    """The installer writes nowhere but in the text region and keeps the length: a file whose
    region and length are those of the stand-in was left alone."""
    n = facts.region_end - facts.region_start
    return (readat(asset, facts.region_start, n) == readat(standin, facts.region_start, n)
            and os.path.getsize(asset) == os.path.getsize(standin))


# (input, what the run does with the question, how many re-prompts). The rest of the menu line is
# no answer: the question reads the line after it (and does not judge the rest of the menu line);
# input that ends at the question never writes and is no success (status 1, without the failure
# message or a key wait); one re-prompt per other line, none for blanks and empty
# lines; words that begin with y are no yes, the whole word yes in any case is; a pasted line
# of 50,000 bytes is one line, and so is a double-byte character.
ANSWERS = {
    "yes": ("1\ny\n", "accepted", 0),
    "no": ("1\nn\n", "declined", None),
    "upperno": ("1\nN\n", "declined", None),
    "sameline": ("1yes\n", "ended", None),
    "samelineno": ("1 y\nn\n", "declined", 0),
    "eof": ("1\n", "ended", None),
    "eofblank": ("1\n\n  \n", "ended", None),
    "others": ("1\nabc\n\n  \t\nY\n", "accepted", 1),
    "words": ("1\nwhy\nokay\nmaybe\n YES \n", "accepted", 3),
    "notyes": ("1\nwhy\nokay\nmaybe\nn\n", "declined", 3),
    "paste": ("1\n" + "y" * 50000 + "\nn\n", "declined", 1),
    "doublebyte": (b"1\n\xd6\xd0\nn\n", "declined", 1),
}


@pytest.mark.parametrize("answer", ANSWERS)
def test_answer_to_the_install_question(answer, game, run, console, facts, standin):
    typed, outcome, reprompts = ANSWERS[answer]
    g = game()
    asset = facts.asset(g)
    altered(asset)
    r = run(g, typed)
    assert console("@texts/checking", "@texts/install-prompt") in r.out
    if outcome == "accepted":
        assert r.status == 0
        assert console("@texts/done") in r.out
        assert installed(asset, facts), "the Chinese table was not written"
    else:
        assert r.status == (0 if outcome == "declined" else 1)
        assert console("完成！") not in r.out
        assert console("按任意键退出程序") not in r.out
        assert unchanged(asset, standin, facts), "the asset file was changed"
    if reprompts is not None:
        assert r.out.count(console("@texts/answer-reprompt")) == reprompts
    if answer == "others":
        assert console("@texts/menu-reprompt") not in r.out, "the confirmation re-prompted with the menu's tab"
        assert r.out.count(console("@texts/install-prompt")) == 1, "the prompt was repeated"


# The restore's question, on a file in no state the installer knows: (input, the file's region,
# what the run does with the question). A Chinese region is what a restore that wrote would
# change; the English one with a byte changed outside it is the release's but for that byte. As at
# the install, the rest of the menu line ("2n") is no answer.
RESTORES = {
    "yes": ("2\ny\n", "chinese", "accepted"),
    "no": ("2\nn\n", "chinese", "declined"),
    "sameline": ("2n\ny\n", "english", "accepted"),
}


@pytest.mark.parametrize("answer", RESTORES)
def test_answer_to_the_restore_question(answer, game, run, console, facts, digest):
    typed, region, outcome = RESTORES[answer]
    g = game()
    asset = facts.asset(g)
    if region == "chinese":
        alteredchinese(asset, facts)
    else:
        altered(asset)
    before = digest(asset)
    r = run(g, typed)
    assert r.status == 0
    assert console("@texts/checking", "@texts/restore-prompt") in r.out
    if outcome == "accepted":
        assert console("@texts/done") in r.out
        english = facts.asset(game("alteredenglish"))
        altered(english)
        assert r.asset.digest == digest(english), "the English table was not written back"
    else:
        assert console("完成！") not in r.out
        assert console("按任意键退出程序") not in r.out
        assert r.asset.digest == before, "the declined restore wrote"


def test_the_release_asks_nothing(game, run, console, facts):
    """The stand-in as released: no question, so the "y" after the choice is never read as an
    answer."""
    g = game()
    r = run(g, "1y\n")
    assert r.status == 0
    assert console("@texts/checking") in r.out
    assert console("（Y/N）:") not in r.out
    assert installed(facts.asset(g), facts)


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads any file")
def test_an_unreadable_file(game, run, console, facts, standin, program):
    g = game()
    asset = facts.asset(g)
    os.chmod(asset, 0)
    r = run(g, "1\ny\n")
    os.chmod(asset, 0o644)
    assert r.status == 1
    assert console("@texts/checking", remedy(21, program, asset),
                   f"（代码21，系统错误 {5 if program.windows else 13}）") in r.out
    assert console("（Y/N）:") not in r.out
    assert unchanged(asset, standin, facts)

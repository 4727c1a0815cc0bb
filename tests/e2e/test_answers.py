"""Only an answer typed after the question is shown counts, on a terminal (native) and in wine's
console: a "y" typed ahead, while the dedication is shown, or on the menu's own line, never
answers the question that follows; the question waits for a line of its own. Keys typed during
the dedication answer neither the menu nor the question for a game folder found elsewhere."""
import os
import termios

import pytest

from endtoend import goldentext, installed, sparsecopy


PROMPT = goldentext("texts/install-prompt")
QUESTION = PROMPT[PROMPT.rindex("？") + 1 :]  # "（Y/N）:", the end of the question
DONE = goldentext("texts/done").strip("\n")
MENU = goldentext("normal-screen")
MENU = MENU[MENU.rindex("\n") + 1 :].strip("\t")


def altered(g, facts):
    """The stand-in with one byte outside the region changed: a state the installer does not know,
    whose text asset is as the pack's release has it, so the question is put."""
    asset = facts.asset(g)
    with open(asset, "r+b") as f:
        f.seek(100)
        f.write(b"X")
    return asset


# What is typed before the question: at the menu, the answer's line typed right after the
# choice's; or on the choice's own line.
TYPEDAHEAD = {
    "a line ahead at the menu": b"1\ry\r",
    "on the menu's line": b"1y\r",
}


def readsconsole(t, program):
    """Under wine, waits until wine's console reads the terminal: it takes the keys from the
    terminal once the program reads the console (it then puts the terminal in raw mode); keys typed
    before that are the terminal's own line discipline's, which echoes them and makes Enter a line
    feed that wine's console never takes for Enter. On a loaded machine a question can be on the
    screen a while before the read."""
    if program.windows:
        assert t.until(lambda s: not s.modes() & termios.ICANON), "wine's console never read the terminal"


@pytest.mark.parametrize("kind", TYPEDAHEAD)
def test_an_answer_typed_ahead_does_not_answer(kind, game, terminal, digest, program, facts):
    g = game()
    asset = altered(g, facts)
    before = digest(asset)
    t = terminal(g, 130, {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    assert t.expect(MENU), "the menu prompt did not appear"
    readsconsole(t, program)
    t.send(TYPEDAHEAD[kind])
    assert t.expect(QUESTION), "the question was not put"
    t.drain(1.5)
    assert t.alive(), "the run ended without an answer typed after the question"
    assert DONE not in t.captured(), "the typed-ahead y answered the question"
    t.send(b"n\r")
    assert t.finish() == 0
    assert digest(asset) == before, "the file was written"


@pytest.mark.posix  # wine's console takes no keys before the program reads it
def test_keys_typed_during_the_dedication_choose_nothing(game, terminal, digest, facts):
    """A choice and an answer typed while the dedication is shown: the menu waits for a choice
    typed once it is shown, and the question for its own answer."""
    g = game()
    asset = altered(g, facts)
    before = digest(asset)
    t = terminal(g, 130, {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    t.send(b"1\ry\r")
    assert t.expect(MENU), "the menu prompt did not appear"
    t.drain(1.5)
    assert t.alive(), "the run ended on keys typed before the menu"
    assert QUESTION not in t.captured(), "keys typed during the dedication chose at the menu"
    t.send(b"1\r")
    assert t.expect(QUESTION), "the question was not put"
    t.drain(1.5)
    assert DONE not in t.captured(), "the y typed during the dedication answered the question"
    t.send(b"n\r")
    assert t.finish() == 0
    assert digest(asset) == before, "the file was written"


FOUNDONE = goldentext("texts/found-one")
FOUNDONE = FOUNDONE[FOUNDONE.rindex("\n") + 1 :]  # the question for the one folder found
FOUNDSEVERAL = goldentext("texts/found-several")
FOUNDSEVERAL = FOUNDSEVERAL[FOUNDSEVERAL.rindex("\n") + 1 :]  # the question for the number


@pytest.mark.posix  # the home folder's Steam libraries are the native program's
@pytest.mark.parametrize("several", [False, True], ids=["one found", "several found"])
def test_keys_typed_during_the_dedication_take_no_folder(several, tmp_path, standin, terminal, runenv, digest, facts):
    """Started outside the game, a "y" (or a number) and a choice typed during the dedication
    take no folder found in the Steam libraries: the question waits for what is typed after it,
    and a "no" then leaves every game as it was."""
    steam = tmp_path / "home" / ".local" / "share" / "Steam"
    libraries = [steam] + ([tmp_path / "sdcard"] if several else [])
    assets = []
    for library in libraries:
        asset = facts.asset(library / "steamapps" / "common" / "Tarvessa")
        asset.parent.mkdir(parents=True)
        sparsecopy(standin, asset)
        os.chmod(asset, 0o644)
        assets.append(asset)
    entries = "".join(f'\t"{n}"\n\t{{\n\t\t"path"\t\t"{lib}"\n\t}}\n' for n, lib in enumerate(libraries))
    (steam / "steamapps" / "libraryfolders.vdf").write_text('"libraryfolders"\n{\n' + entries + "}\n")
    before = [digest(a) for a in assets]
    work = tmp_path / "work"
    work.mkdir()
    assert runenv["HOME"] == str(tmp_path / "home")
    t = terminal(work, 130, {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    t.send(b"2\r1\r" if several else b"y\r1\r")
    assert t.expect(FOUNDSEVERAL if several else FOUNDONE), "the folder question was not put"
    t.drain(1.5)
    assert t.alive(), "the run ended on keys typed before the question"
    assert MENU not in t.captured(), "keys typed during the dedication took a folder"
    t.send(b"0\r" if several else b"n\r")
    assert t.expect(goldentext("texts/exit-prompt").strip("\n")), "the declined folder was not told"
    t.send(b"x")
    assert t.finish() == 1
    assert [digest(a) for a in assets] == before, "a game was written"


# Full-width input as a Chinese input method types it: "１" at the menu and "Ｙ" at the question.
# On a terminal it comes in the terminal's encoding (UTF-8 here, GBK through wine's console);
# piped, as the bytes are, GBK or UTF-8.
FULLWIDTH = {
    "GBK": ("１".encode("gbk"), "Ｙ".encode("gbk"), "ｎ".encode("gbk")),
    "UTF-8": ("１".encode("utf-8"), "ｙ".encode("utf-8"), "Ｎ".encode("utf-8")),
}


@pytest.mark.parametrize("answer", ["yes", "no"])
def test_full_width_input_on_a_terminal(answer, game, terminal, digest, facts, program):
    """Typed on a UTF-8 terminal: a full-width "Ｘ" is refused as any other key, "１" chooses
    and the full-width letter answers the question after it."""
    g = game()
    asset = altered(g, facts)
    before = digest(asset)
    one, yes, no = FULLWIDTH["UTF-8"]
    t = terminal(g, 130, {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    assert t.expect(MENU), "the menu prompt did not appear"
    readsconsole(t, program)
    t.send("Ｘ\r".encode("utf-8"))
    assert t.expect(goldentext("texts/menu-reprompt").strip("\t")), "a full-width X was taken"
    t.send(one + b"\r")
    assert t.expect(QUESTION), "the full-width 1 did not choose"
    t.send((yes if answer == "yes" else no) + b"\r")
    if answer == "yes":
        assert t.expect(DONE), "the full-width Y did not answer the question"
        t.send(b"x")
        assert t.finish() == 0
        assert installed(asset, facts), "the table was not installed"
    else:
        assert t.finish() == 0
        assert DONE not in t.captured(), "the full-width N wrote"
        assert digest(asset) == before, "the file was written"


@pytest.mark.parametrize("encoding", FULLWIDTH)
def test_full_width_input_piped(encoding, game, run, console, facts):
    """Piped in either encoding: a full-width "Ｘ" re-prompts at the menu and at the question,
    "１" chooses and the full-width yes answers."""
    g = game()
    asset = altered(g, facts)
    one, yes, _ = FULLWIDTH[encoding]
    x = "Ｘ".encode(encoding.lower())
    r = run(g, x + b"\n" + one + b"\n" + x + b"\n" + yes + b"\n")
    assert r.status == 0, r
    assert console("@texts/menu-reprompt") in r.out
    assert console("@texts/install-prompt", "@texts/answer-reprompt") in r.out
    assert console("@texts/done") in r.out
    assert installed(asset, facts), "the table was not installed"

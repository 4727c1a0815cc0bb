"""Only an answer typed after the question is shown counts, on a terminal (native) and in wine's
console: a "y" typed ahead, while the dedication is shown, or on the menu's own line, never
answers the question that follows; the question waits for a line of its own."""
import termios

import pytest

from endtoend import goldentext


PROMPT = goldentext("texts/install-prompt")
QUESTION = PROMPT[PROMPT.rindex("？") + 1 :]  # "（Y/N）:", the end of the question
DONE = goldentext("texts/done").strip("\n")
MENU = goldentext("normal-screen")
MENU = MENU[MENU.rindex("\n") + 1 :].strip("\t")


def altered(g):
    """The stand-in with one byte outside the region changed: a state the installer does not know,
    whose text asset is as the pack's release has it, so the question is put."""
    asset = g / "Data" / "sharedassets0.assets"
    with open(asset, "r+b") as f:
        f.seek(100)
        f.write(b"X")
    return asset


# What is typed before the question: during the dedication, before the menu is shown (not under
# wine, whose console takes keys as they come only once a program reads them); at the menu, the
# answer's line typed right after the choice's; or on the choice's own line.
TYPEDAHEAD = {
    "during the dedication": (b"1\ry\r", False),
    "a line ahead at the menu": (b"1\ry\r", True),
    "on the menu's line": (b"1y\r", True),
}


@pytest.mark.parametrize("kind", [pytest.param(k, marks=[pytest.mark.posix] if not atmenu else [])
                                  for k, (_, atmenu) in TYPEDAHEAD.items()])
def test_an_answer_typed_ahead_does_not_answer(kind, game, terminal, digest, program):
    typed, atmenu = TYPEDAHEAD[kind]
    g = game()
    asset = altered(g)
    before = digest(asset)
    t = terminal(g, 130, {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    if atmenu:
        assert t.expect(MENU), "the menu prompt did not appear"
        if program.windows:
            # Wine's console takes the keys from the terminal once the program reads the console
            # (it then puts the terminal in raw mode); keys typed before that are the terminal's
            # own line discipline's, which echoes them and makes Enter a line feed that wine's
            # console never takes for Enter. On a loaded machine the menu can be on the screen
            # a while before the read.
            assert t.until(lambda s: not s.modes() & termios.ICANON), "wine's console never read the terminal"
    t.send(typed)
    assert t.expect(QUESTION), "the question was not put"
    t.drain(1.5)
    assert t.alive(), "the run ended without an answer typed after the question"
    assert DONE not in t.captured(), "the typed-ahead y answered the question"
    t.send(b"n\r")
    assert t.finish() == 0
    assert digest(asset) == before, "the file was written"

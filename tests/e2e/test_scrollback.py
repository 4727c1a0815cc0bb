"""The screen clears on a terminal keep the terminal's scrollback: what the player had on the
terminal before the run, and what the run printed before a clear (the dedication, the folder
found), can still be scrolled back to. The screen is cleared all the same."""
import pytest

from endtoend import goldentext

DEDICATION = goldentext("dedication").strip().splitlines()[0].strip()
MENU = goldentext("normal-screen")
MENU = MENU[MENU.rindex("\n") + 1 :].strip("\t")

CLEAR = b"\x1b[2J"  # the screen
ERASESAVED = b"\x1b[3J"  # xterm's "erase saved lines": the scrollback
RESET = b"\x1bc"  # a full reset, which loses it too


@pytest.mark.posix  # the Windows program clears its console through the console's own calls
def test_the_clear_keeps_the_scrollback(game, terminal):
    g = game()
    t = terminal(g, 130, {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    assert t.expect(MENU), "the menu prompt did not appear"
    t.send(b"\x04")  # the input ends: the run ends without a key
    assert t.finish() == 1
    out = t.log.getvalue()
    assert CLEAR in out, "the screen was never cleared"
    assert ERASESAVED not in out, "a clear erased the scrollback"
    assert RESET not in out, "the terminal was reset"
    # The dedication stays above the menu in the scrollback: nothing between them erases it.
    before = out[: out.index(CLEAR)]
    assert DEDICATION.encode("utf-8") in before, "the dedication never reached the terminal"

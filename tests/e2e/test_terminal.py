"""The installer on pseudo-terminals as players' terminals show it: the text in the terminal's
charset (UTF-8 for the C locale), the banner cut on a narrow terminal, key waits that take
neither type-ahead nor a part of a key, and an output that closes early. The screen is checked
twice: as the text that reaches the terminal, and as the rows a terminal of that width shows."""
import os
import subprocess

import pytest

from endtoend import goldentext, installed
from terminal import plain, screen, screenproblem


DEDICATION = goldentext("dedication")
NORMAL = goldentext("normal-screen")
PROMPT = NORMAL[NORMAL.rindex("\n") + 1 :]
DONE = goldentext("texts/done").strip("\n")
REPROMPT = goldentext("texts/menu-reprompt")


def showsscreen(t, facts):
    """None when the terminal shows the menu screen as one of its width should."""
    return screenproblem(t.captured(), NORMAL, t.cols, lambda r: "7RVK" in r and "-" + facts.version_text in r)


def wellleft(t):
    """The probe after the program found the terminal in line mode with echo, and no input left."""
    probed = t.probed()
    assert probed is not None, "the probe after the program did not report"
    linemode, echo, left = probed
    assert linemode and echo, "the terminal was left without line mode or echo"
    assert left == b"", f"input left for the shell: {left!r}"


@pytest.mark.posix
def test_c_locale(game, terminal, facts):
    """LANG=C on a wide terminal: the text in UTF-8, whole; two Enters typed at the menu do not
    end the final wait, and a key of three bytes there is taken whole."""
    g = game()
    t = terminal(g, 130, {"LANG": "C", "LC_ALL": "C"})
    assert t.expect(PROMPT), "the menu prompt did not appear"
    assert plain(t.captured()).startswith(DEDICATION + NORMAL), "the screen differs from the stored one in UTF-8"
    assert showsscreen(t, facts) is None, showsscreen(t, facts)
    t.send(b"1\r\r")
    assert t.expect(DONE), "the install did not complete"
    t.drain(1.5)
    assert "PROBE" not in t.captured(), "type-ahead ended the final wait"
    t.send("中".encode("utf-8"))
    assert t.finish() == 0
    wellleft(t)
    assert t.leftover() == []
    assert installed(facts.asset(g), facts), "the Chinese table was not written"


@pytest.mark.posix
def test_narrow_terminal(game, terminal, facts):
    """A 100-column terminal: the banner rows cut at 99 columns, nothing wraps, the rest of the
    screen as it is; an arrow key ends the final wait and nothing of it is left."""
    g = game()
    t = terminal(g, 100, {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    assert t.expect(PROMPT), "the menu prompt did not appear"
    captured = t.captured()
    assert showsscreen(t, facts) is None, showsscreen(t, facts)
    upto = captured[: captured.index(PROMPT)]
    assert screen(100).feed(upto).wraps == 0, "a row wrapped"
    assert plain(upto).endswith(NORMAL[NORMAL.index("\n\t\t\t\t") : -len(PROMPT)]), "the texts under the banner changed"
    t.send(b"1\r")
    assert t.expect(DONE), "the install did not complete"
    t.drain(0.5)
    t.send(b"\x1b[A")
    assert t.finish() == 0
    wellleft(t)
    assert installed(facts.asset(g), facts), "the Chinese table was not written"


@pytest.fixture(scope="module")
def locales(tmp_path_factory):
    """Private locales, so that the cases need none installed on the machine."""
    folder = tmp_path_factory.mktemp("locales")
    for source, charset in (("zh_CN", "GBK"), ("en_US", "ISO-8859-1")):
        made = subprocess.run(["localedef", "-i", source, "-f", charset, str(folder / f"{source}.{charset}")],
                              capture_output=True, text=True)
        # localedef warns (status 1) on some sources and still writes the locale.
        assert (folder / f"{source}.{charset}").is_dir(), f"localedef {source}.{charset}: {made.stderr[-300:]}"
    return folder


@pytest.mark.posix
@pytest.mark.parametrize("name,codec", [("zh_CN.GBK", "gbk"), ("en_US.ISO-8859-1", "latin-1")], ids=["gbk", "latin1"])
def test_own_locale(name, codec, game, terminal, locales):
    """A locale with a charset of its own keeps the conversion to that charset: GBK passes
    unchanged, a charset without Chinese shows each character it lacks as "?"."""
    t = terminal(game(), 130, {"LOCPATH": str(locales), "LANG": name, "LC_ALL": name})
    inlocale = lambda text: text.encode(codec, errors="replace").decode(codec)
    assert t.expect(inlocale(PROMPT), encoding=codec), "the menu prompt did not appear"
    # In a charset without Chinese the prompt is a tab and question marks, which an earlier
    # line of the screen holds too: the screen is whole once it shows all of itself.
    want = inlocale(DEDICATION + NORMAL)
    shown = lambda t: plain(t.captured(codec)).startswith(want)
    assert t.until(shown, timeout=30), f"the screen is not as {name} shows it"
    t.send(b"\x04")  # the input ends at the menu
    assert t.finish() == 1, "exit status not 1 at the end of the input"
    wellleft(t)


@pytest.mark.windows
@pytest.mark.parametrize("codepage,cols", [(None, 100), (65001, 100), (None, 130)], ids=["wine", "wine65001", "wine130"])
def test_wine_console(codepage, cols, game, terminal, facts):
    """The .exe on a terminal with a UTF-8 locale: wine's console gets the text as wide
    characters and shows it in UTF-8, whatever the console's code page; the banner is cut to
    the width wine reports (100 columns), and whole on a terminal wide enough for the screens
    (130). A Chinese character typed at the menu is read as a character (and refused), not as
    the end of the input; an Enter typed ahead does not end the final wait."""
    g = game()
    t = terminal(g, cols, {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}, codepage=codepage)
    assert t.expect(PROMPT.replace("\t", "")), "the menu prompt did not appear"
    t.drain(1)
    assert showsscreen(t, facts) is None, showsscreen(t, facts)
    assert DEDICATION.strip("\n\t") in plain(t.captured()), "the dedication is not shown in UTF-8"
    t.send("中\r".encode("utf-8"))
    assert t.expect(REPROMPT.strip("\t")), "a Chinese character at the menu was not refused"
    t.send(b"1\r\r")
    assert t.expect(DONE), "the install did not complete"
    t.drain(1.5)
    assert t.alive(), "type-ahead ended the final wait"
    t.send(b"x")
    assert t.finish() == 0
    assert t.leftover() == []
    assert installed(facts.asset(g), facts), "the Chinese table was not written"


@pytest.mark.parametrize("how", ["pipe", "closed"])
def test_output_that_closes(how, game, run, tmp_path, facts, program, console):
    """Output into a pipe that closes after ten bytes, and into a closed descriptor: the run
    goes on, installs, removes the tune's file and ends with 0."""
    g = game()
    head = tmp_path / "head"
    shell = {"pipe": '"$@" | head -c 10 >"$HEAD"; exit ${PIPESTATUS[0]}', "closed": '"$@" >&-'}[how]
    temp = tmp_path / "temp"
    temp.mkdir()
    # (XDG_RUNTIME_DIR the case's own: the sound server's library keeps a folder there.)
    r = run(g, "1\n", launcher=["bash", "-c", shell, "bash"], temp=temp,
            env={"HEAD": str(head), "XDG_RUNTIME_DIR": str(tmp_path / "tmp")})
    assert r.status == 0
    assert os.listdir(temp) == [], "the run left files in its temporary folder"
    if how == "pipe":
        assert head.read_bytes() == console("@dedication")[:10]
    assert installed(facts.asset(g), facts), "the Chinese table was not written"

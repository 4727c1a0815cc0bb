"""The screen is the program's own: the libraries under the sound (FluidSynth, the sound
server's client, the audio back ends) print what they please to standard error, and none of it
may reach the player's screen, where a home folder that cannot be written makes the sound
server's client say "Failed to create secure directory" in the middle of the screens."""
import pytest

from test_music import heard

pytestmark = pytest.mark.posix


@pytest.mark.parametrize("home", [
    pytest.param({"HOME": None, "XDG_RUNTIME_DIR": None}, id="home-unset"),
    # No one can make a folder in /proc, root neither.
    pytest.param({"HOME": "/proc", "XDG_RUNTIME_DIR": "/proc"}, id="home-unwritable"),
])
def test_sound_libraries_say_nothing(game, run, console, home):
    """A whole install with the sound set up as a player's is (its driver and font found by
    the program): nothing on standard error, and the screens as they are."""
    if not heard():
        pytest.skip("no FluidSynth or no General MIDI soundfont here: no sound library speaks")
    g = game()
    r = run(g, "1\n", env={**home, "RVK_AUDIODRIVER": None, "RVK_SOUNDFONT": None})
    assert r.status == 0
    assert r.err == b"", "a library's words reached standard error"
    assert b"secure directory" not in r.out
    assert r.out == console("@dedication", "@normal-screen", "@texts/checking", "@texts/done")

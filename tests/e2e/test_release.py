"""The Linux program as players download it, and its sound: what it needs at start-up, the
symbol versions it asks for, a whole install with FluidSynth out of sight, and one whose sound is
written to a file and compared with the tune. CTest runs each as a release check
(tests/release); a case skips where this machine cannot run it."""
import os
import re
import shutil
import subprocess
import sys
import time

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "music"))
import tunecheck  # noqa: E402  (the tune's reader, beside the tune's checks)

pytestmark = pytest.mark.posix
HEARD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "release", "heard.py")
MENU = "\t键入相应的选项编号并回车："
PLAYED = 9.0  # seconds of sound before the choice: heard.py follows the tune's first 7
STARTUP = re.compile(r"(libc\.so\.6|libm\.so\.6|ld-linux-.*\.so\.2|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|libgcc_s\.so\.1)")


def vkey(version):
    return [int(p) for p in version.split("_", 1)[1].split(".")]


def test_needed(program):
    """What the program needs at start-up: the C library, the loader and libgcc_s (libm,
    libdl, libpthread, librt at most)."""
    dynamic = subprocess.run(["readelf", "-d", program.installer], capture_output=True, text=True, check=True).stdout
    needed = re.findall(r"\(NEEDED\).*\[(.*)\]", dynamic)
    assert "libc.so.6" in needed, "the program does not name the C library: is it the dynamic program?"
    assert [n for n in needed if not STARTUP.fullmatch(n)] == [], f"the program needs more at start-up: {needed}"


@pytest.mark.parametrize("name", ["7rvk-installer", "7rvk-digest", "7rvk-convert"])
def test_versions(name, program):
    """Every versioned symbol the dynamic table asks for: glibc's no newer than 2.34 (Ubuntu
    22.04 and its family, Debian 12, Fedora 35, SteamOS), libgcc_s's no newer than GCC 7's
    (every system named has a later one), and none of a C++ runtime, which is linked in."""
    table = subprocess.run(["objdump", "-T", program.tool(name)], capture_output=True, text=True, check=True).stdout
    asked = sorted(set(re.findall(r"\(([A-Z][A-Z0-9]*_[0-9][0-9.]*)\)", table)))
    assert any(v.startswith("GLIBC_") for v in asked), "no glibc symbol version: is it the dynamic program?"
    limits = {"GLIBC": vkey("GLIBC_2.34"), "GCC": vkey("GCC_7.0.0")}
    for v in asked:
        family = v.split("_", 1)[0]
        assert family in limits, f"{name} asks for {v}"
        assert vkey(v) <= limits[family], f"{name} asks for {v}: " + " ".join(
            line.split()[-1] for line in table.splitlines() if f"({v})" in line)


def fluidsynthlibraries():
    listed = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout
    return sorted({os.path.realpath(m) for m in re.findall(r"libfluidsynth\.so\.[23] .*=> (\S+)", listed)})


def installed(r, console, facts):
    """The run installed the Chinese table as a player's would, and said nothing on standard
    error."""
    assert r.status == 0
    assert console("\n完成！按任意键退出！\n") in r.out
    if facts.standin_digests:
        assert r.asset.digest == facts.restore_digest, "the game file does not hold the Chinese table"
    assert r.err == b"", "the program wrote to standard error"


def test_hidden(game, run, console, facts, program, tmp_path):
    """A whole install with each folder of a FluidSynth library covered by a folder that holds
    only the program's own libraries (those of them that live there) and the loader: FluidSynth,
    its sound libraries and the C++ runtime of the system are all out of sight. It installs,
    silently, and prints the same bytes as a run with FluidSynth in sight."""
    if subprocess.run(["unshare", "-m", "--propagation", "private", "true"], capture_output=True).returncode != 0:
        pytest.skip("no private mount namespace here")
    stage = tmp_path / "stage"
    ldd = subprocess.run(["ldd", program.installer], capture_output=True, text=True).stdout
    own = re.findall(r"=> (\S+)", ldd)
    loader = re.findall(r"interpreter: (.*)\]", subprocess.run(["readelf", "-l", program.installer],
                                                               capture_output=True, text=True).stdout)
    mounts = ""
    for folder in sorted({os.path.dirname(lib) for lib in fluidsynthlibraries()}):
        os.makedirs(f"{stage}{folder}", exist_ok=True)
        for path in own + loader:
            real = os.path.realpath(path)
            if os.path.dirname(real) == folder:
                shutil.copy(real, f"{stage}{folder}/{os.path.basename(path)}")
                shutil.copy(real, f"{stage}{folder}/{os.path.basename(real)}")
        mounts += f"mount --bind '{stage}{folder}' '{folder}' && "
    # The mounts last only as long as the namespace, which ends with the program.
    hide = ["unshare", "-m", "--propagation", "private", "sh", "-c", mounts + 'exec "$0"']
    hidden = run(game("hidden"), "1\n", launcher=hide,
                 env={"RVK_AUDIODRIVER": "file", "RVK_AUDIOFILE": str(tmp_path / "hidden.wav")})
    installed(hidden, console, facts)
    assert not (tmp_path / "hidden.wav").exists(), "sound was made without FluidSynth"
    control = run(game("control"), "1\n", env={"RVK_AUDIODRIVER": "file", "RVK_AUDIOFILE": str(tmp_path / "control.wav")})
    installed(control, console, facts)
    assert hidden.out == control.out, "the run without FluidSynth printed other bytes than the run with it"


def test_rendered(game, start, console, facts, program, tmp_path):
    """A whole install with FluidSynth and a soundfont, the sound to a file: the tune is heard
    from its beginning, as the same soundfont renders it offline, for as long as the sound was
    on. The choice waits at the menu until the tune has played for a while, so a soundfont that
    loads slowly on a busy machine leaves enough of it to follow."""
    if not fluidsynthlibraries():
        pytest.skip("no FluidSynth library on this machine")
    fonts = [os.environ.get("RVK_SOUNDFONT")] + [f"/usr/share/sounds/sf2/{n}.sf2" for n in
                                                  ("default-GM", "FluidR3_GM", "TimGM6mb")]
    font = next((f for f in fonts if f and os.path.exists(f)), None)
    if not font:
        pytest.skip("no General MIDI soundfont on this machine")
    if not shutil.which("fluidsynth"):
        pytest.skip("no fluidsynth program to render the reference with")
    heard = tmp_path / "heard.wav"
    r = start(game(), input=None, env={"RVK_AUDIODRIVER": "file", "RVK_AUDIOFILE": str(heard), "RVK_SOUNDFONT": font})
    # The sound is on from the moment FluidSynth's file driver makes its file until the run ends.
    end = time.monotonic() + 120
    while not heard.exists() and r.proc.poll() is None and time.monotonic() < end:
        time.sleep(0.01)
    began = time.monotonic()
    assert heard.exists(), "no sound was written"
    assert r.waitfor(MENU), "the menu did not appear"
    time.sleep(max(0.0, began + PLAYED - time.monotonic()))
    r.send("1\n")
    result = r.finish()
    seconds = time.monotonic() - began
    installed(result, console, facts)
    assert heard.stat().st_size > 0, "no sound was written"
    # The tune's first seconds only: heard.py follows the first 10, and the whole tune (two
    # minutes) takes a loaded machine minutes to render.
    beginning = tmp_path / "beginning.mid"
    with open(facts.tune_mid, "rb") as f:
        beginning.write_bytes(tunecheck.cut(f.read(), 12.0))
    reference = tmp_path / "reference.wav"
    rendered = subprocess.run(["fluidsynth", "-n", "-i", "-q", "-g", "0.5", "-r", "44100", "-F", str(reference), font,
                               str(beginning)], stdin=subprocess.DEVNULL, capture_output=True)
    assert rendered.returncode == 0, "the reference rendering failed"
    # Under ThreadSanitizer FluidSynth's threads run too slowly to keep time with the run (the
    # recording is short, though of the tune all the same): its length is not compared there.
    timed = str(seconds) if program.sanitizer != "thread" else "-"
    compared = subprocess.run([sys.executable, HEARD, str(heard), str(reference), timed], capture_output=True,
                              text=True)
    assert compared.returncode == 0, f"the tune was not heard: {compared.stdout}{compared.stderr}"

"""The tune's temporary file in the temporary folder a Windows program really gets (wine's
TEMP, C:\\users\\<user>\\Temp), through a whole run of the .exe: there while it runs, holding the
tune, gone when it has ended. A prefix of its own, so that no other case's run uses the same
folder at the same time."""
import os
import subprocess
import time

import pytest

from conftest import diskfolder

pytestmark = pytest.mark.windows


def test_the_tune_file_in_wines_own_temporary_folder(game, start, console, program, facts, tmp_path_factory):
    prefix = str(diskfolder(tmp_path_factory, "prefix"))
    env = dict(os.environ, **dict(program.env, WINEPREFIX=prefix))
    subprocess.run(["wineboot", "-i"], env=env, capture_output=True)
    subprocess.run(["wineserver", "-w"], env=env, capture_output=True)
    temp = subprocess.run([program.wine, "cmd", "/c", "echo %TEMP%"], env=env, capture_output=True,
                          text=True).stdout.strip()
    unixtemp = subprocess.run([program.wine, "winepath", "-u", temp], env=env, capture_output=True,
                              text=True).stdout.strip()
    assert unixtemp and os.path.isdir(unixtemp), f"wine's temporary folder {temp!r} ({unixtemp!r}) does not exist"
    tune = os.path.join(unixtemp, "zem_chinese_bgm.tmp")
    r = start(game(), temp=False, env={"WINEPREFIX": prefix})
    with open(facts.tune_mid, "rb") as g:
        tunebytes = g.read()
    # The file is made, then written: until the bytes are all there it is seen empty or short.
    held = None
    end = time.monotonic() + 30
    while held != tunebytes and time.monotonic() < end:
        time.sleep(0.1)
        try:
            with open(tune, "rb") as f:
                held = f.read()
        except FileNotFoundError:
            pass
    assert held is not None, f"no {temp}\\zem_chinese_bgm.tmp while the program runs"
    assert held == tunebytes, "the temporary file does not hold the tune"
    r.send("1\n")
    r = r.finish()
    assert r.status == 0
    assert console("@texts/done") in r.out
    assert not os.path.exists(tune), "the temporary file is still there after the run"

"""The game's names in other letter cases, as a game folder copied from Windows or a tester's
files named there may have them: found as Windows finds them, on both builds."""
import os

import pytest

from endtoend import readat, sparsecopy
from testertables import GAMEHEADER, HEADER


def test_normal_mode(tmp_path, run, console, standin, facts):
    """The game file's folder in lower case and its name in title case ("data/Sharedassets0.Assets")
    is the asset file."""
    g = tmp_path / "game"
    (g / facts.asset_folder.lower()).mkdir(parents=True)
    asset = g / facts.asset_folder.lower() / facts.asset_name.title()
    sparsecopy(standin, asset)
    r = run(g, "1\n", asset=asset)
    assert r.status == 0
    assert console("@texts/checking", "@texts/done") in r.out
    assert r.asset.digest == facts.restore_digest, f"the install did not find {asset}"
    assert not (g / facts.asset_folder).exists(), "a folder in the game file's own case was made beside the other"


def test_test_mode(tmp_path, run, console, standin, facts):
    """"7RVKTest/english.csv" and "7RVKTest/POS.TXT", the game file's folder in upper case and its
    name with its extension in upper case ("DATA/sharedassets0.ASSETS")."""
    g = tmp_path / "tester"
    (g / facts.asset_folder.upper()).mkdir(parents=True)
    (g / "7RVKTest").mkdir()
    stem, extension = os.path.splitext(facts.asset_name)
    asset = g / facts.asset_folder.upper() / (stem + extension.upper())
    sparsecopy(standin, asset)
    (g / "7RVKTest" / "english.csv").write_bytes(
        HEADER + b'\r\n"1","UI_1","x","","",""\r\n')
    (g / "7RVKTest" / "POS.TXT").write_text(f"0x{facts.region_start:x}\n0x{facts.region_end:x}\n")
    r = run(g, "1\n", asset=asset)
    assert r.status == 0
    assert console("@test-screen") in r.out
    assert console("@texts/done") in r.out
    assert readat(asset, facts.region_start, 80) == \
        GAMEHEADER + b"1,UI_1,x,,,\n", \
        f"test mode did not write english.csv's table into {asset}"


@pytest.mark.posix
def test_two_names_in_other_cases(tmp_path, run, console, standin, facts):
    """Two names that differ from the asked one only in case, and none exact: neither is taken,
    so the folder holds no game file. (A Windows folder cannot hold both names.)"""
    g = tmp_path / "both"
    for data in (facts.asset_folder.lower(), facts.asset_folder.upper()):
        (g / data).mkdir(parents=True)
        sparsecopy(standin, g / data / facts.asset_name)
    r = run(g, "1\n")
    assert r.status == 1
    assert console("没有找到游戏文件") in r.out

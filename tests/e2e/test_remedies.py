"""The remedies the refusals show work where they are shown: the commands of codes 21 and 22
name the game file by its absolute path, quoted for the shell, wherever the program was started
(run as written, the command mends the file); code 23 names a library that Steam's list names
but that is not there, and tells a program put in the game's Data folder to move one folder up
(which then finds the game)."""
import os
import shutil
import subprocess

import pytest

from endtoend import ASNOBODY, installed, sparsecopy
from remedies import remedy, shellword, shownpath

MISSING = "（不存在，可能是SD卡或移动硬盘没有插入）"
INDATA = "（本程序在游戏的Data文件夹中，请把它移到上一级文件夹中再运行）"


def steamwith(tmp_path, runenv, *libraries):
    """Steam in the case's home folder, its libraryfolders.vdf naming itself and the libraries
    (which need not exist): the Steam folder."""
    steam = tmp_path / "home" / ".local" / "share" / "Steam"
    assert runenv["HOME"] == str(tmp_path / "home")
    (steam / "steamapps" / "common").mkdir(parents=True)
    entries = "".join(f'\t"{n}"\n\t{{\n\t\t"path"\t\t"{lib}"\n\t}}\n' for n, lib in enumerate([steam, *libraries]))
    (steam / "steamapps" / "libraryfolders.vdf").write_text('"libraryfolders"\n{\n' + entries + "}\n")
    return steam


def commandlines(out):
    """The lines of a run's output that are commands to type (after a tab, beginning with ls or
    chmod), as text."""
    return [line[1:] for line in out.decode("gbk").split("\n") if line.startswith(("\tls ", "\tchmod "))]


@pytest.mark.posix
def test_read_only_game_found_elsewhere(tmp_path, runenv, standin, run, console, program, facts):
    """The game found in a Steam library whose path holds a blank and a quote, started from
    another folder: code 22's chmod names the file by its absolute path, quoted; run as shown,
    from yet another folder, it makes the file writable, and the next run installs."""
    library = tmp_path / "my games" / "Bob's library"
    game = library / "steamapps" / "common" / "Tarvessa"
    asset = facts.asset(game)
    asset.parent.mkdir(parents=True)
    sparsecopy(standin, asset)
    os.chmod(asset, 0o444)
    steamwith(tmp_path, runenv, library)
    downloads = tmp_path / "Downloads"
    downloads.mkdir()
    r = run(downloads, "y\n1\n")
    assert r.status == 1, r
    assert console(remedy(22, program, asset), "（代码22，系统错误 13）", "@texts/exit-prompt") in r.out
    commands = commandlines(r.out)
    assert commands == [f"chmod u+w {shellword(shownpath(asset))}"], commands
    done = subprocess.run(["sh", "-c", commands[0]], cwd=runenv["HOME"], capture_output=True)
    assert done.returncode == 0, done.stderr
    assert os.stat(asset).st_mode & 0o200, "the command did not make the file writable"
    r = run(downloads, "y\n1\n")
    assert r.status == 0, r
    assert installed(asset, facts), "the mended file was not installed"


@pytest.mark.posix
def test_no_rights_names_the_file(othersgame, run, console, program, digest, standin, facts):
    """Another user's game in a folder whose name holds a blank and a quote, run by a player who
    may read it and not write it: code 21 names the file by its absolute path, quoted, in both
    commands, and the command to look at it works as shown."""
    theirs = othersgame("it's a game")
    asset = str(facts.asset(theirs))
    r = run(theirs, "1\n", launcher=ASNOBODY, temp=False)
    assert r.status == 1, r
    assert console(remedy(21, program, asset), "（代码21，系统错误 13）", "@texts/exit-prompt") in r.out
    word = shellword(shownpath(asset))
    assert commandlines(r.out) == [f"ls -l {word}", f"chmod u+rw {word}"]
    looked = subprocess.run(["sh", "-c", f"ls -l {word}"], cwd="/", capture_output=True, text=True)
    assert looked.returncode == 0 and looked.stdout.rstrip().endswith(asset), looked
    assert r.asset.digest == digest(standin), "another user's file was written"


@pytest.mark.posix  # the home folder's Steam libraries are the native program's
def test_missing_library_is_named(tmp_path, runenv, run, console):
    """Steam's list names a library on an SD card that is not inserted: code 23 names it as
    missing, after the libraries that are there."""
    sdcard = tmp_path / "run" / "media" / "deck" / "SD card"
    there = tmp_path / "games"
    (there / "steamapps").mkdir(parents=True)
    steam = steamwith(tmp_path, runenv, sdcard, there)
    folder = tmp_path / "nowhere"
    folder.mkdir()
    r = run(folder, "1\n")
    assert r.status == 1, r
    game = "steamapps/common/Tarvessa"
    assert console(f"\t{os.path.realpath(steam)}/{game}\n", f"\t{sdcard}{MISSING}\n",
                   f"\t{os.path.realpath(there)}/{game}\n", "请把本程序放到Tarvessa文件夹") in r.out
    assert console("（代码23）", "@texts/exit-prompt") in r.out


@pytest.mark.parametrize("where", ["elsewhere", "in Data"])
def test_program_in_the_data_folder_is_told_to_move_up(where, game, program, run, console, facts, tmp_path):
    """The program put in the Data folder of a copy of the game, started by its path from
    another folder or in the Data folder itself (a double click): code 23 names that folder
    with the word to move the program one folder up; moved so, it finds the game and installs."""
    g = game("copy")
    asset = facts.asset(g)
    data = asset.parent
    copy = data / os.path.basename(program.installer)
    shutil.copy2(program.installer, copy)
    started = data if where == "in Data" else tmp_path / "elsewhere"
    started.mkdir(exist_ok=True)
    shown = program.winpath(os.path.realpath(data)) if program.windows else os.path.realpath(data)
    r = run(started, "1\n", exe=copy, asset=asset)
    assert r.status == 1, r
    assert console(f"\t{shown}{INDATA}\n") in r.out
    assert console("（代码23）", "@texts/exit-prompt") in r.out
    up = g / copy.name
    os.rename(copy, up)
    r = run(started, "y\n1\n", exe=up, asset=asset)
    assert r.status == 0, r
    assert installed(asset, facts), "the game one folder up was not installed"

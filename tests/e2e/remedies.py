"""The remedies of codes 21 and 22 as a build shows them for a given game file: on Windows the
stored texts; on Linux the stored texts for an example path, with the file's own absolute path
in its place, quoted for the shell as the program quotes it."""
import os
import pathlib

from endtoend import goldentext

# The game folder of the path the stored Linux texts name (tests/golden/texts/message-2N-posix-path.gbk):
# the game file is below it as it is below the case's own.
EXAMPLEGAME = "/home/玩家/My Games/Bob's/Tarvessa"


def shellword(path):
    """A path as one word for a POSIX shell: in single quotes, a quote inside written '\\''."""
    return "'" + path.replace("'", "'\\''") + "'"


def shownpath(asset):
    """The asset file's absolute path as the Linux program names it: its folders' real names (the
    working folder, a folder found elsewhere, as the system gives them) and its own name."""
    asset = os.fspath(asset)
    return os.path.join(os.path.realpath(os.path.dirname(asset)), os.path.basename(asset))


def remedy(code, program, asset):
    """The message of code 21 or 22 without its code, for console(): a golden piece on Windows,
    the text on Linux."""
    if program.windows:
        return f"@texts/message-{code}-windows"
    text = goldentext(f"texts/message-{code}-posix-path")
    example = shellword(os.path.join(EXAMPLEGAME, *pathlib.PurePath(asset).parts[-2:]))
    assert text.count(example) == (2 if code == 21 else 1), f"the stored text of code {code} names no example path"
    return text.replace(example, shellword(shownpath(asset)))

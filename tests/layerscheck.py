#!/usr/bin/env python3
"""The layer check on small trees that break each rule once, and on one that keeps them all."""
import os
import subprocess
import sys
import tempfile

tool = os.path.join(sys.argv[1], "tools", "check-layers")

cases = [
    # (what, files, faults expected in the output, or none)
    ("every include one way down", {
        "errortype.h": "#include <cstdint>\n",
        "programs/installer.cpp": '#include "app/driver.h"\n#include "buildconfig.h"\n',
        "app/driver.cpp": '#include "texts/messages.h"\n#include "verify/md5.h"\n#include "errortype.h"\n',
        "texts/report.cpp": '#include "textpatch/gamelayout.h"\n#include "texts/report.h"\n',
        "textpatch/repair.cpp": '#include "textpatch/gbk.h"\n#include "platform/files.h"\n',
        "verify/md5.cpp": '#include "verify/md5.h"\n#include "platform/files.h"\n',
        "music/musicloop.cpp": '#include "music/bgmplayer.h"\n#include "platform/clock.h"\n',
        "platform/files.cpp": '#include "platform/files.h"\n',
        "platform/CMakeLists.txt": "add_library(x STATIC files.cpp)  # not ../music\n",
    }, []),
    ("an include of a layer above", {"textpatch/a.cpp": '#include "texts/messages.h"\n'},
     ['textpatch/a.cpp:1: textpatch/ includes "texts/messages.h" of texts/, a layer above it']),
    ("the bottom reaching up", {"platform/a.cpp": '#include "music/musicloop.h"\n'},
     ["platform/a.cpp:1: platform/ includes"]),
    ("a shared header including a folder", {"errortype.h": '#include "platform/files.h"\n'},
     ['src/errortype.h:1: a header below every folder includes "platform/files.h"']),
    ("a folder with no place", {"extras/a.cpp": "\n"}, ["extras: a folder that is no layer"]),
    ("a header of no folder", {"verify/a.cpp": '#include "helpers.h"\n'}, ['"helpers.h" names no folder']),
    ("a folder building another's source", {"music/CMakeLists.txt": "add_library(m ../platform/x.cpp)\n"},
     ["music/CMakeLists.txt:1: builds a source of another folder"]),
]

# The three siblings of one layer, each reaching for another's header: every pair, both ways.
SIBLINGS = {"textpatch": "textpatch/gamelayout.h", "verify": "verify/md5.h", "music": "music/musicloop.h"}
cases += [(f"{mine} including {theirs}", {f"{mine}/a.cpp": f'#include "{header}"\n'},
           [f'{mine}/a.cpp:1: {mine}/ includes "{header}" of {theirs}/, a sibling'])
          for mine in SIBLINGS for theirs, header in SIBLINGS.items() if theirs != mine]

failed = 0
for what, files, expected in cases:
    with tempfile.TemporaryDirectory() as top:
        src = os.path.join(top, "src")
        for name, text in files.items():
            path = os.path.join(src, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        run = subprocess.run([sys.executable, tool, src], capture_output=True, text=True)
        ok = (run.returncode == 0) == (not expected) and all(e in run.stdout for e in expected)
        if not ok:
            failed += 1
            print(f"FAIL {what}: status {run.returncode}\n{run.stdout}{run.stderr}")
        else:
            print(f"ok   {what}")
sys.exit(1 if failed else 0)
